#!/usr/bin/python3
"""Runs the built programs as a script or cron would: no terminal (standard
input from /dev/null, output into pipes, no TERM), in temporary folders.
Their iCalendar export is read back, and the import is given to-dos written,
with a real iCalendar library (python3-icalendar).

    run_programs_test.py PIPTUB TUB_INFO MAN_PAGE VERSION SAMPLE
"""
import datetime
import fcntl
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import zoneinfo

import quopri

import icalendar

PIPTUB, TUB_INFO, MAN_PAGE, VERSION, SAMPLE = sys.argv[1:6]
CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "icalendar", "corpus")


def record(job, dated="12-01-2026", due="", reference="", comments=()):
    fields = [job, dated, due, reference, ""] + list(comments) + [""] * (5 - len(comments))
    return b",".join(b'"' + field.encode("latin-1") + b'"' for field in fields) + b"\r\n"


def run(program, *arguments, folder=None, locale="C.UTF-8", zone="UTC", input=None):
    environment = {"PATH": "/usr/bin:/bin", "LC_ALL": locale, "TZ": zone}
    return subprocess.run([program, *arguments], stdin=subprocess.DEVNULL if input is None else None,
                          input=input, capture_output=True, cwd=folder, env=environment, timeout=30)


def work_file_fields(data):
    """The ten fields of each record of a work file the program wrote."""
    return [re.findall(r'"([^"]*)"', line) for line in data.decode("latin-1").split("\r\n") if line]


class Folder:
    def __init__(self):
        self._folder = tempfile.TemporaryDirectory(prefix="piptub-commandline-")
        self.path = self._folder.name

    def write(self, name, data):
        with open(os.path.join(self.path, name), "wb") as file:
            file.write(data)
        return os.path.join(self.path, name)

    def close(self):
        self._folder.cleanup()


class FolderTest(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()
        self.addCleanup(self.folder.close)

    def piptub(self, *arguments, locale="C.UTF-8", zone="UTC", input=None):
        return run(PIPTUB, *arguments, folder=self.folder.path, locale=locale, zone=zone, input=input)

    def export(self, *arguments):
        result = self.piptub("--export-ical", *arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        return result.stdout, icalendar.Calendar.from_ical(result.stdout)


class ArgumentsTest(unittest.TestCase):
    def test_help_version_and_bad_arguments_of_both_programs(self):
        for program, name in ((PIPTUB, "piptub"), (TUB_INFO, "tub-info")):
            with self.subTest(program=name):
                help = run(program, "--help")
                self.assertEqual(help.returncode, 0)
                self.assertEqual(help.stderr, b"")
                self.assertIn(b"man " + name.encode(), help.stdout)
                self.assertIn(b"JOB.DAT", help.stdout)
                version = run(program, "--version")
                self.assertEqual((version.returncode, version.stdout, version.stderr),
                                 (0, f"{name} {VERSION}\n".encode(), b""))
                for arguments in (["--no-such-option"], ["extra"], ["--version", "x"]):
                    bad = run(program, *arguments)
                    self.assertEqual(bad.returncode, 2, arguments)
                    self.assertEqual(bad.stdout, b"", arguments)
                    lines = bad.stderr.decode().splitlines()
                    self.assertEqual(len(lines), 2, bad.stderr)
                    self.assertTrue(lines[0].startswith(name + ": "), lines)
                    self.assertEqual(lines[1], f"Try '{name} --help' for more information.")
                # Without arguments the screen program starts as before, and
                # so refuses to run without a terminal.
                screen = run(program)
                self.assertEqual(screen.returncode, 1)
                self.assertIn(b"must be a terminal", screen.stderr)
        self.assertEqual(run(TUB_INFO, "--list").returncode, 2)
        self.assertIn(b"--export-ical", run(PIPTUB, "--help").stdout)
        self.assertEqual(run(PIPTUB, "--list", "A", "B").returncode, 2)


class ListTest(FolderTest):
    def test_list_prints_the_printed_lists_lines_in_the_locale(self):
        self.folder.write("WORK.DAT", record("call bob", due="063027", reference="Dept:7, 2")
                          + record("caf\x82 \xc9\xcd\xbb", due=""))
        expected = ("FILE: work.DAT" + " " * 5 + " JOB " + " " * 26 + "Reference" + " " * 8 + "Due-Date\n"
                    + "=" * 79 + "\n"
                    + "NUMBER 1 " + " " * 5 + "call bob" + " " * 28 + "Dept:7, 2" + " " * 8 + "06-30-27\n"
                    + "NUMBER 2 " + " " * 5 + "café ╔═╗" + " " * 45 + "--\n")
        result = self.piptub("--list", "work")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.decode("utf-8"), expected)
        # A path is read as it stands; the heading names the file alone.
        by_path = self.piptub("--list", os.path.join(self.folder.path, "WORK.DAT"))
        self.assertEqual(by_path.stdout.decode("utf-8"), expected.replace("work.DAT", "WORK.DAT"))
        ascii = self.piptub("--list", "work", locale="C")
        self.assertEqual(ascii.returncode, 0)
        self.assertEqual(ascii.stdout.decode("ascii"), expected.replace("é", "e").replace("╔═╗", "+-+"))

    def test_an_empty_work_file_lists_the_heading_and_rule(self):
        self.folder.write("JOB.DAT", b"")
        result = self.piptub("--list")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.decode().splitlines()[1], "=" * 79)
        self.assertEqual(len(result.stdout.splitlines()), 2)


class DueTest(FolderTest):
    def test_due_lists_the_entries_due_today_and_exits_1_when_none_is(self):
        # The program reads the clock after the file is made: keep midnight out of between.
        now = datetime.datetime.now(datetime.timezone.utc)
        left = 86400 - (now.hour * 3600 + now.minute * 60 + now.second)
        if left < 10:
            time.sleep(left + 1)
        today = datetime.datetime.now(datetime.timezone.utc).date()
        def mmddyy(day):
            return day.strftime("%m%d%y")
        self.folder.write("JOB.DAT",
                          record("due tomorrow", due=mmddyy(today + datetime.timedelta(days=1)))
                          + record("due today", due=mmddyy(today))
                          + record("no due date")
                          + record("due last week", due=mmddyy(today - datetime.timedelta(days=7)))
                          + record("due next year", due=mmddyy(today.replace(year=today.year + 1, day=1))))
        result = self.piptub("--due")
        lines = result.stdout.decode().splitlines()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([line[:9] for line in lines], ["NUMBER 2 ", "NUMBER 4 "])
        self.assertIn("due today", lines[0])
        listed = self.piptub("--list").stdout.decode().splitlines()
        self.assertEqual(lines, [listed[3], listed[5]])

        self.folder.write("NONE.DAT", record("due tomorrow", due=mmddyy(today + datetime.timedelta(days=1)))
                          + record("no due date"))
        none = self.piptub("--due", "NONE")
        self.assertEqual((none.returncode, none.stdout, none.stderr), (1, b"", b""))


class ExportTest(FolderTest):
    def test_text_is_escaped_folded_at_75_octets_without_splitting_a_character(self):
        long_comment = "\x82\xcd" * 25 + "x"  # 51 columns, 101 octets in UTF-8
        comments = ["a, b; c \\ d", long_comment, "", "\xc9" + "\xcd" * 49 + "\xbb"]
        self.folder.write("JOB.DAT", record("semi; comma, back\\slash", reference="R;1,2\\3", comments=comments)
                          + record("x" * 30 + "\x94" * 40, due="063095"))
        text, calendar = self.export()
        self.assertNotIn(b"\n", text.replace(b"\r\n", b""))
        self.assertTrue(text.endswith(b"\r\n"))
        physical = text.split(b"\r\n")
        self.assertGreater(sum(line.startswith(b" ") for line in physical), 2)
        for line in physical:
            self.assertLessEqual(len(line), 75, line)
            line.decode("utf-8")  # no character split at a fold
        todos = calendar.walk("VTODO")
        self.assertEqual(str(todos[0]["SUMMARY"]), "semi; comma, back\\slash")
        utf8 = lambda cp437: cp437.encode("latin-1").decode("cp437")
        self.assertEqual(str(todos[0]["DESCRIPTION"]),
                         "a, b; c \\ d\n" + utf8(long_comment) + "\n\n" + utf8(comments[3]) + "\nReference: R;1,2\\3")
        self.assertEqual(str(todos[0]["X-PIPTUB-REFERENCE"]), "R;1,2\\3")
        self.assertEqual(str(todos[1]["SUMMARY"]), "x" * 30 + "ö" * 40)

    def test_every_shape_of_due_text(self):
        cases = [("063095", datetime.date(1995, 6, 30)), ("123199", datetime.date(1999, 12, 31)),
                 ("010180", datetime.date(1980, 1, 1)), ("010100", datetime.date(2000, 1, 1)),
                 ("123179", datetime.date(2079, 12, 31)), ("022924", datetime.date(2024, 2, 29)),
                 ("", None), ("0630", None), ("06", None), ("043195", None), ("022925", None),
                 ("13019", None), ("ABCDEF", None)]
        self.folder.write("JOB.DAT", b"".join(record(f"job {due}", due=due) for due, _ in cases))
        _, calendar = self.export()
        todos = calendar.walk("VTODO")
        self.assertEqual(len(todos), len(cases))
        for todo, (due, date) in zip(todos, cases):
            with self.subTest(due=due):
                self.assertEqual(str(todo["SUMMARY"]), f"job {due}")
                self.assertEqual(str(todo["STATUS"]), "NEEDS-ACTION")
                self.assertEqual(todo.decoded("CREATED"), datetime.datetime(2026, 12, 1, tzinfo=datetime.timezone.utc))
                self.assertIn("DTSTAMP", todo)
                description = str(todo.get("DESCRIPTION", ""))
                if date:
                    self.assertEqual(todo["DUE"].params.get("VALUE"), "DATE")
                    self.assertEqual(todo.decoded("DUE"), date)
                    self.assertEqual(description, "")
                else:
                    self.assertNotIn("DUE", todo)
                    self.assertEqual(description, f"Due-Date: {due}" if due else "")

    def test_an_entered_date_a_calendar_cannot_hold_gives_no_created(self):
        cases = [("12-31-3000", datetime.datetime(3000, 12, 31, tzinfo=datetime.timezone.utc)),
                 ("01-01-3001", None), ("06-15-9999", None), ("13-45-2026", None), ("", None)]
        self.folder.write("JOB.DAT", b"".join(record(f"job {n}", dated=dated) for n, (dated, _) in enumerate(cases)))
        _, calendar = self.export()
        todos = calendar.walk("VTODO")
        self.assertEqual(len(todos), len(cases))
        for todo, (dated, created) in zip(todos, cases):
            with self.subTest(dated=dated):
                if created:
                    self.assertEqual(todo.decoded("CREATED"), created)
                else:
                    self.assertNotIn("CREATED", todo)

    def test_500_entries_in_file_order_with_uids_that_stay(self):
        entries = [record(f"task {n}", due="010127", comments=[f"comment {n}"]) for n in range(1, 501)]
        self.folder.write("JOB.DAT", b"".join(entries))
        _, first = self.export()
        todos = first.walk("VTODO")
        self.assertEqual([str(todo["SUMMARY"]) for todo in todos], [f"task {n}" for n in range(1, 501)])
        uids = [str(todo["UID"]) for todo in todos]
        self.assertEqual(len(set(uids)), 500)

        _, again = self.export()
        self.assertEqual([str(todo["UID"]) for todo in again.walk("VTODO")], uids)
        # Replaced comments keep an entry's UID; a deleted entry takes only its own.
        entries[9] = record("task 10", due="010127", comments=["replaced"])
        self.folder.write("JOB.DAT", b"".join(entries[1:]))
        _, changed = self.export()
        self.assertEqual([str(todo["UID"]) for todo in changed.walk("VTODO")], uids[1:])

    def test_the_export_is_utf8_in_any_locale(self):
        self.folder.write("JOB.DAT", record("caf\x82"))
        result = self.piptub("--export-ical", locale="C")
        self.assertEqual(result.returncode, 0)
        self.assertIn("SUMMARY:café\r\n".encode(), result.stdout)


def todo(summary, **properties):
    made = icalendar.Todo()
    made.add("UID", properties.pop("uid", summary + "@elsewhere"))
    made.add("DTSTAMP", datetime.datetime(2026, 12, 20, 9, 30, tzinfo=datetime.timezone.utc))
    made.add("SUMMARY", summary)
    for name, value in properties.items():
        made.add(name.replace("_", "-"), value)
    return made


def calendar_of(*todos):
    calendar = icalendar.Calendar()
    calendar.add("VERSION", "2.0")
    calendar.add("PRODID", "-//Elsewhere//Tasks 2.1//EN")
    for made in todos:
        calendar.add_component(made)
    return calendar.to_ical()


class ImportTest(FolderTest):
    def import_ical(self, *arguments, input=None, zone="UTC"):
        return self.piptub("--import-ical", *arguments, input=input, zone=zone)

    def assert_imported(self, result, line):
        self.assertEqual((result.returncode, result.stderr.decode(), result.stdout.decode()), (0, "", line + "\n"))

    def read(self, name="JOB.DAT"):
        with open(os.path.join(self.folder.path, name), "rb") as file:
            return file.read()

    def todos(self, text):
        return [{name: todo.get(name) and todo[name].to_ical() for name in ("UID", "SUMMARY", "DUE", "DESCRIPTION")}
                | {"CREATED": todo.decoded("CREATED").date() if "CREATED" in todo else None}
                for todo in icalendar.Calendar.from_ical(text).walk("VTODO")]

    def test_the_sample_exported_imported_into_an_empty_file_and_exported_again_gives_the_same_to_dos(self):
        with open(SAMPLE, "rb") as file:
            sample = file.read()
        os.mkdir(os.path.join(self.folder.path, "old"))
        self.folder.write("old/JOB.DAT", sample)
        exported = run(PIPTUB, "--export-ical", folder=os.path.join(self.folder.path, "old")).stdout
        self.folder.write("jobs.ics", exported)
        count = len(work_file_fields(sample))

        # Into an empty JOB.DAT: the same entries byte for byte, so the same to-dos, UIDs included.
        self.assert_imported(self.import_ical("jobs.ics"),
                             f"JOB.DAT: {count} to-dos added, 0 already there, 0 completed left out")
        self.assertEqual(self.read(), sample)
        again, _ = self.export()
        self.assertEqual(self.todos(again), self.todos(exported))
        # Twice in a row, and an export brought into its own file: nothing is added.
        before = os.stat(os.path.join(self.folder.path, "JOB.DAT"))
        self.assert_imported(self.import_ical("jobs.ics"),
                             f"JOB.DAT: 0 to-dos added, {count} already there, 0 completed left out")
        self.assert_imported(run(PIPTUB, "--import-ical", "../jobs.ics", folder=os.path.join(self.folder.path, "old")),
                             f"JOB.DAT: 0 to-dos added, {count} already there, 0 completed left out")
        after = os.stat(os.path.join(self.folder.path, "JOB.DAT"))
        self.assertEqual((before.st_ino, before.st_mtime_ns), (after.st_ino, after.st_mtime_ns))
        # Under another name the UIDs are that file's; the rest stays.
        self.assert_imported(self.import_ical("jobs.ics", "OTHER"),
                             f"OTHER.DAT: {count} to-dos added, 0 already there, 0 completed left out")
        other, _ = self.export("OTHER")
        strip = lambda todos: [dict(todo, UID=None) for todo in todos]
        self.assertEqual(strip(self.todos(other)), strip(self.todos(exported)))

    def test_an_export_of_fields_with_blanks_at_their_ends_adds_nothing_to_its_own_file(self):
        # Typed so: a blank after the task, a comment line of blanks alone.
        entries = (record("call Bob ", comments=("ring twice", "   ")) + record("   ", comments=("   ",))
                   + record("  indented", reference="7", comments=(" first",)))
        self.folder.write("JOB.DAT", entries)
        exported, _ = self.export()
        self.folder.write("jobs.ics", exported)
        self.assert_imported(self.import_ical("jobs.ics"),
                             "JOB.DAT: 0 to-dos added, 3 already there, 0 completed left out")
        self.assert_imported(self.import_ical("jobs.ics", "NEW"),
                             "NEW.DAT: 3 to-dos added, 0 already there, 0 completed left out")
        self.assertEqual(self.read("NEW.DAT"), entries)

    def test_to_dos_another_program_wrote_and_twins(self):
        berlin = datetime.datetime(2027, 3, 1, 23, 30, tzinfo=zoneinfo.ZoneInfo("Europe/Berlin"))
        text = calendar_of(
            todo("Kündigung schicken", due=berlin, created=datetime.datetime(2026, 11, 2, 8, 0, tzinfo=datetime.timezone.utc),
                 priority=1, categories=["home"]),
            todo("done already", status="COMPLETED"),
            todo("called off", status="CANCELLED"),
            todo("Ζήτα and a summary far longer than a task text can hold", status="IN-PROCESS",
                 description="\n".join(f"line {n}" for n in range(1, 9))),
            todo("twin", due=datetime.date(2085, 1, 2), uid="a"),
            todo("twin", due=datetime.date(2085, 1, 2), uid="b"))
        result = self.import_ical("-", input=text)
        self.assert_imported(result, "JOB.DAT: 4 to-dos added, 0 already there, 1 completed left out, "
                                     "1 cancelled left out, 1 cut to fit")
        # Code page 437 has ü, τ and α, not Ζ or ή (nor a letter without accent for them).
        self.assertEqual(work_file_fields(self.read()), [
            ["K\x81ndigung schicken", "11-02-2026", "030127", "", "", "", "", "", "", ""],
            ["??\xe7\xe0 and a summary far longer than", "12-20-2026", "", "", "", "a task text can hold",
             "line 1", "line 2", "line 3", "line 4"],
            ["twin", "12-20-2026", "", "", "", "Due-Date: 2085-01-02", "", "", "", ""],
            ["twin", "12-20-2026", "", "", "", "Due-Date: 2085-01-02", "", "", "", ""]])
        # The due date in local time: 23:30 in Berlin is 2 March in Tokyo.
        self.folder.write("JOB.DAT", b"")
        self.import_ical("-", input=text, zone="Asia/Tokyo")
        self.assertEqual(work_file_fields(self.read())[0][2], "030227")
        # Twins stay two, and come back as two.
        self.assert_imported(self.import_ical("-", input=text, zone="Asia/Tokyo"),
                             "JOB.DAT: 0 to-dos added, 4 already there, 1 completed left out, 1 cancelled left out")

    def test_a_file_that_does_not_exist_is_made_an_empty_calendar_adds_nothing_and_a_pipe_is_read(self):
        empty = calendar_of()
        self.assert_imported(self.import_ical("-", "NEW", input=empty),
                             "NEW.DAT: 0 to-dos added, 0 already there, 0 completed left out")
        self.assertEqual(self.read("NEW.DAT"), b"")
        # A pipe named as ICS, as a shell's <(...) names one, is read like standard input.
        self.folder.write("in.ics", calendar_of(todo("piped")))
        piped = subprocess.run(["/bin/bash", "-c", f"'{PIPTUB}' --import-ical <(cat in.ics) NEW"], cwd=self.folder.path,
                               capture_output=True, timeout=30, env={"PATH": "/usr/bin:/bin", "TZ": "UTC"})
        self.assert_imported(piped, "NEW.DAT: 1 to-do added, 0 already there, 0 completed left out")

    def test_a_work_file_another_copy_holds_is_not_written(self):
        path = self.folder.write("JOB.DAT", record("held"))
        ics = self.folder.write("in.ics", calendar_of(todo("new")))
        with open(path, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)  # as a copy that is adding tasks holds it
            result = self.import_ical(ics)
        self.assertEqual((result.returncode, result.stdout), (2, b""))
        self.assertRegex(result.stderr.decode(), r"^piptub: JOB\.DAT: error 70 - 800: Another copy .*\n$")
        self.assertEqual(self.read(), record("held"))
        self.assertEqual(sorted(os.listdir(self.folder.path)), ["JOB.DAT", "in.ics"])

    def test_an_import_that_would_pass_500_entries_writes_nothing(self):
        entries = b"".join(record(f"task {n}") for n in range(498))
        self.folder.write("JOB.DAT", entries)
        five = calendar_of(*(todo(f"new {n}") for n in range(5)))
        result = self.import_ical("-", input=five)
        self.assertEqual((result.returncode, result.stdout), (2, b""))
        self.assertEqual(result.stderr.decode(), "piptub: JOB.DAT: 3 to-dos too many: a work file holds at most 500 "
                                                 "entries, and it has 498 with 5 to-dos to add; nothing was written\n")
        self.assertEqual(self.read(), entries)
        self.assert_imported(self.import_ical("-", input=calendar_of(todo("new 1"), todo("new 2"))),
                             "JOB.DAT: 2 to-dos added, 0 already there, 0 completed left out")
        self.assertEqual(len(work_file_fields(self.read())), 500)

    def test_an_ics_that_is_no_calendar_is_refused_whole_with_its_line(self):
        self.folder.write("JOB.DAT", record("kept"))
        cases = [(record("a work file"), "line 1: not iCalendar: it does not begin with BEGIN:VCALENDAR"),
                 (b"BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\n", "line 2: the text ends inside VTODO: END:VTODO is missing")]
        for text, problem in cases:
            with self.subTest(problem=problem):
                result = self.import_ical("-", input=text)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertEqual(result.stderr.decode(), f"piptub: standard input: {problem}; nothing was imported\n")
                self.assertEqual(self.read(), record("kept"))
        missing = self.import_ical("missing.ics")
        self.assertEqual(missing.returncode, 2)
        self.assertTrue(missing.stderr.decode().startswith("piptub: missing.ics: error 53: "), missing.stderr)
        device = self.import_ical("/dev/zero")
        self.assertEqual((device.returncode, device.stdout), (2, b""))
        self.assertEqual(device.stderr.decode(), "piptub: /dev/zero: error 75: The name is not a regular file or a "
                                                 "pipe (a folder or a device), so it is not read.\n")
        self.assertEqual(sorted(os.listdir(self.folder.path)), ["JOB.DAT"])

    def test_an_unreadable_due_date_leaves_out_its_to_do_only_and_odd_properties_refuse_nothing(self):
        text = calendar_of(todo("first"), todo("fine"), todo("odd ones")).replace(
            b"SUMMARY:fine\r\n", b"SUMMARY:fine\r\nDUE:tomorrow\r\n").replace(
            b"SUMMARY:odd ones\r\n", b"SUMMARY:odd ones\r\nLAST-MOD:20260101T000000Z\r\nPRIORITY:\r\n"
                                   b"DTSTART:garbage\r\nDUE;VALUE=DATE:20270115\r\n")
        result = self.import_ical("-", input=text)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(), "piptub: standard input: line 12: DUE:tomorrow: Can't parse as "
                                                 "DATE-TIME value in DUE property: tomorrow; that to-do was not imported\n")
        self.assertEqual(result.stdout.decode(), "JOB.DAT: 2 to-dos added, 0 already there, 0 completed left out, "
                                                 "1 unreadable left out\n")
        self.assertEqual([fields[:3] for fields in work_file_fields(self.read())],
                         [["first", "12-20-2026", ""], ["odd ones", "12-20-2026", "011527"]])

    def test_a_to_do_that_differs_only_by_its_due_date_is_not_already_there(self):
        self.folder.write("JOB.DAT", record("pay", due="011527") + record("call", due="011527"))
        exported, _ = self.export()
        # Another client moved one due date by a day; a to-do written elsewhere differs by DUE alone.
        moved = exported.replace(b"DUE;VALUE=DATE:20270115\r\n", b"DUE;VALUE=DATE:20270116\r\n", 1)
        self.folder.write("moved.ics", moved)
        self.assert_imported(self.import_ical("moved.ics"),
                             "JOB.DAT: 1 to-do added, 1 already there, 0 completed left out")
        elsewhere = calendar_of(todo("call", due=datetime.date(2027, 1, 17),
                                      created=datetime.datetime(2026, 12, 1, 12, tzinfo=datetime.timezone.utc)))
        self.assert_imported(self.import_ical("-", input=elsewhere),
                             "JOB.DAT: 1 to-do added, 0 already there, 0 completed left out")
        self.assertEqual([fields[:3] for fields in work_file_fields(self.read())],
                         [["pay", "12-01-2026", "011527"], ["call", "12-01-2026", "011527"],
                          ["pay", "12-01-2026", "011627"], ["call", "12-01-2026", "011727"]])

    def test_every_work_file_comes_back_byte_for_byte_in_any_time_zone(self):
        # Comments that read like the export's own lines, empty comment lines
        # above others, fields a hand-made file holds, a Tab and an Esc typed.
        entries = (record("plain", due="011527", reference="R1", comments=("note",))
                   + record("looks like a reference", comments=("first", "Reference: ABC"))
                   + record("looks like a due text", comments=("Due-Date: 0115XX",))
                   + record("both, and real ones", due="0115XX", reference="ABC",
                            comments=("Reference: ABC", "Due-Date: 0115XX", "Reference: ABC"))
                   + record("gaps", comments=("", "two", "", "four"))
                   + record("far due", comments=("x", "Due-Date: 2100-01-01"))
                   + record("", dated="12-31-2026", comments=("no task",))
                   + record("odd date", dated="13-45-2026")
                   + record(" blank edges ", due=" 0115", reference=" R ", comments=("Reference:  R ",))
                   + record("", dated="", comments=("Reference: ABC",))
                   + record("a Tab\ttyped", due="\t0115", reference="R\x1b"))
        for export_zone, import_zone in (("Asia/Tokyo", "America/New_York"), ("America/New_York", "Asia/Tokyo")):
            with self.subTest(export_zone=export_zone):
                self.folder.write("JOB.DAT", entries)
                exported = self.piptub("--export-ical", zone=export_zone).stdout
                self.folder.write("jobs.ics", exported)
                self.assert_imported(self.import_ical("jobs.ics", zone=import_zone),
                                     "JOB.DAT: 0 to-dos added, 11 already there, 0 completed left out")
                os.remove(os.path.join(self.folder.path, "JOB.DAT"))
                self.assert_imported(self.import_ical("jobs.ics", zone=import_zone),
                                     "JOB.DAT: 11 to-dos added, 0 already there, 0 completed left out")
                self.assertEqual(self.read(), entries)
                # Other clients see CREATED at the start of the day where it was entered.
                created = icalendar.Calendar.from_ical(exported).walk("VTODO")[0].decoded("CREATED")
                self.assertEqual(created.astimezone(zoneinfo.ZoneInfo(export_zone)),
                                 datetime.datetime(2026, 12, 1, tzinfo=zoneinfo.ZoneInfo(export_zone)))
        # An export made before the marks still reads its lines as fields.
        old = calendar_of(todo("old", created=datetime.datetime(2026, 12, 1, 12, tzinfo=datetime.timezone.utc),
                               description="note\nReference: ABC\nDue-Date: 0115XX"))
        os.remove(os.path.join(self.folder.path, "JOB.DAT"))
        self.import_ical("-", input=old)
        self.assertEqual(work_file_fields(self.read()),
                         [["old", "12-01-2026", "0115XX", "ABC", "", "note", "", "", "", ""]])

def independent_text(data):
    """A corpus file as the independent reader is given it: what the
    standards leave to each reader read as the man page says the import reads
    it (CR alone ends a line; vCalendar 1.0's quoted-printable values and
    character sets decoded, its DCREATED taken for CREATED; a backslash
    before a character that needs no escape left out)."""
    text = re.sub(rb"\r(?!\n)", b"\r\n", data)
    if b"\r\nVERSION:1.0\r\n" in text:
        text = re.sub(rb"=\r\n", b"", text)  # soft line breaks
        text = re.sub(rb"(?m)^DCREATED([;:])", rb"CREATED\1", text)
        def decoded(match):
            name, parameters, value = match.group(1), match.group(2).split(b";"), match.group(3)
            charset = next((p[8:].decode() for p in parameters if p.upper().startswith(b"CHARSET=")), "utf-8")
            value = quopri.decodestring(value).decode(charset).replace("\r\n", "\n")
            value = value.replace("\\", "\\\\").replace(";", "\\;").replace(",", "\\,").replace("\n", "\\n")
            return name + b":" + value.encode()
        text = re.sub(rb"(?m)^([A-Z-]+);([^:\r\n]*QUOTED-PRINTABLE[^:\r\n]*):([^\r\n]*)", decoded, text)
    return re.sub(rb"(?m)^((?:SUMMARY|DESCRIPTION)[;:][^\r\n]*)",
                  lambda line: re.sub(rb"\\([^\\;,nN])", rb"\1", line.group(1)), text)


def independent_reading(data):
    """What python3-icalendar reads in a corpus file, as the entries the
    man page's mapping gives (in UTC, each text short enough for its field),
    and how many to-dos are completed, cancelled and unreadable."""
    icalendar.cal.Todo.ignore_exceptions = True  # an unreadable value noted, as the import does
    try:
        calendar = icalendar.Calendar.from_ical(independent_text(data))
    finally:
        icalendar.cal.Todo.ignore_exceptions = False
    day = lambda value: (value.astimezone(datetime.timezone.utc) if isinstance(value, datetime.datetime)
                         and value.tzinfo else value)
    entries, completed, cancelled, unreadable = [], 0, 0, 0
    for todo in calendar.walk("VTODO"):
        if "DUE" in {name for name, _ in todo.errors}:
            unreadable += 1
            continue
        status = str(todo.get("STATUS", "")).upper()
        if status == "CANCELLED":
            cancelled += 1
            continue
        if status == "COMPLETED" or (status not in ("NEEDS-ACTION", "IN-PROCESS") and "COMPLETED" in todo):
            completed += 1
            continue
        lines = str(todo.get("DESCRIPTION", "")).split("\n") if "DESCRIPTION" in todo else []
        job = str(todo["SUMMARY"]) if "SUMMARY" in todo else lines.pop(0)
        dated = day(todo.decoded("CREATED" if "CREATED" in todo else "DTSTAMP"))
        due = day(todo.decoded("DUE")) if "DUE" in todo else None
        fields = [job, dated.strftime("%m-%d-%Y"), due.strftime("%m%d%y") if due else "", "", ""]
        fields += lines + [""] * (5 - len(lines))
        entries.append([field.encode("cp437", "replace").decode("latin-1") for field in fields])
    return entries, completed, cancelled, unreadable


class CorpusTest(FolderTest):
    def test_each_to_do_file_of_the_corpus_gives_what_an_independent_reader_reads_in_it(self):
        names = sorted(os.listdir(CORPUS))
        self.assertGreater(len(names), 10)
        for name in names:
            with self.subTest(file=name), open(os.path.join(CORPUS, name), "rb") as file:
                data = file.read()
                entries, completed, cancelled, unreadable = independent_reading(data)
                work_file = os.path.join(self.folder.path, "JOB.DAT")
                if os.path.exists(work_file):
                    os.remove(work_file)
                result = self.piptub("--import-ical", os.path.join(CORPUS, name))
                line = (f"JOB.DAT: {len(entries)} to-do{'' if len(entries) == 1 else 's'} added, 0 already there, "
                        f"{completed} completed left out" + (f", {cancelled} cancelled left out" if cancelled else "")
                        + (f", {unreadable} unreadable left out" if unreadable else ""))
                self.assertEqual((result.returncode, result.stdout.decode()), (1 if unreadable else 0, line + "\n"))
                errors = result.stderr.decode().splitlines()
                self.assertEqual(sum(error.endswith("; that to-do was not imported") for error in errors), unreadable)
                try:
                    data.decode("utf-8")
                    self.assertEqual(len(errors), unreadable, errors)
                except UnicodeDecodeError:
                    self.assertEqual(sum("is not UTF-8" in error for error in errors), 1, errors)
                with open(work_file, "rb") as file:
                    self.assertEqual(work_file_fields(file.read()), entries)
                again = self.piptub("--import-ical", os.path.join(CORPUS, name))
                self.assertIn(f" 0 to-dos added, {len(entries)} already there,", again.stdout.decode())


class FailureTest(FolderTest):
    def man_page_text(self):
        with open(MAN_PAGE) as page:
            return " ".join(page.read().replace("\\-", "-").split())

    def test_a_work_file_that_cannot_be_read_is_one_line_and_status_2(self):
        self.folder.write("SHORT.DAT", record("one") + b'"two","12-01-2026"\r\n')
        os.mkdir(os.path.join(self.folder.path, "FOLDER.DAT"))
        manual = self.man_page_text()
        cases = [(["--list", "MISSING"], "MISSING.DAT", 53, 800), (["--due", "FOLDER"], "FOLDER.DAT", 75, 800),
                 (["--export-ical", "SHORT"], "SHORT.DAT", 62, 815), (["--list"], "JOB.DAT", 53, 800)]
        for arguments, name, code, location in cases:
            with self.subTest(arguments=arguments):
                result = self.piptub(*arguments)
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                match = re.fullmatch(r"piptub: (\S+): error (\d+) - (\d+): (.*)", lines[0])
                self.assertIsNotNone(match, lines[0])
                self.assertEqual(match.groups()[:3], (name, str(code), str(location)))
                self.assertIn(match.group(4).rstrip("."), manual)

    def test_reading_never_writes_the_file_nor_waits_for_a_copy_that_holds_it(self):
        path = self.folder.write("JOB.DAT", record("held", due="010100"))
        before = os.stat(path)
        with open(path, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)  # as a copy that is changing the file holds it
            for option in ("--list", "--due", "--export-ical"):
                self.assertEqual(self.piptub(option).returncode, 0, option)
        after = os.stat(path)
        self.assertEqual((before.st_mtime_ns, before.st_ino, before.st_size),
                         (after.st_mtime_ns, after.st_ino, after.st_size))
        self.assertEqual(sorted(os.listdir(self.folder.path)), ["JOB.DAT"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
