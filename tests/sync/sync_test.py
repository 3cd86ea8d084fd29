#!/usr/bin/python3
"""piptub --sync against real CalDAV servers: Radicale and Xandikos, started by
the tests on 127.0.0.1 (support/private_calendar_server.py); the tests that do
not depend on a server's own ways run against both. Work files in folders of
their own stand for machines, each with its own home (its ~/.netrc and its
state folder); plain HTTP requests of the tests' own stand for another
calendar client.

    sync_test.py PIPTUB [radicale|xandikos] [unittest's arguments]

With a server named, only the tests against that server run.
"""
import datetime
import fcntl
import os
import pty
import random
import re
import signal
import subprocess
import sys
import time
import unittest
import uuid

import icalendar

# The server module is imported from the source tree, which stays as it is:
# no compiled copy of it is written beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_calendar_server import FaultProxy, PrivateCalendarServer, XandikosServer  # noqa: E402
import sync_state_file  # noqa: E402
from work_machine import WorkMachine  # noqa: E402

PIPTUB = sys.argv.pop(1) if __name__ == "__main__" else os.environ["PIPTUB"]
ONLY = sys.argv.pop(1) if __name__ == "__main__" and sys.argv[1:2] in (["radicale"], ["xandikos"]) else None
SUMMARY = re.compile(rb"^(\S+): (\d+) to-dos? sent, (\d+) entr(?:y|ies) added, (\d+) entr(?:y|ies) changed, "
                     rb"(\d+) removed, (\d+) kept twice\n$")


def record(job, dated="12-01-2026", due="", reference="", comments=()):
    fields = [job, dated, due, reference, ""] + list(comments) + [""] * (5 - len(comments))
    return b",".join(b'"' + field.encode("latin-1") + b'"' for field in fields) + b"\r\n"


class Machine(WorkMachine):
    """A folder with a work file and a home of its own."""

    def __init__(self, server, password=None):
        netrc = None if server is None else server.netrc(password) if password else server.netrc()
        super().__init__("piptub-sync-", netrc)
        self.extra_environment = {}

    def entries(self):
        """The work file's entries: each a tuple of its ten fields."""
        with open(self.path, "rb") as work:
            data = work.read()
        entries = []
        for line in data.split(b"\r\n")[:-1]:
            fields = re.findall(rb'"([^"]*)"', line)
            assert len(fields) == 10, line
            entries.append(tuple(field.decode("latin-1") for field in fields))
        return entries

    def jobs(self):
        return [entry[0] for entry in self.entries()]

    def environment(self):
        return {**super().environment(), **self.extra_environment}

    def start(self, url, *arguments, **options):
        return subprocess.Popen([PIPTUB, "--sync", url, *arguments], cwd=self.folder, env=self.environment(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **options)

    def sync_on_terminal(self, url, timeout=120):
        """A sync whose standard error is a terminal: its exit status, what the
        terminal showed and its standard output."""
        controller, terminal = pty.openpty()
        process = subprocess.Popen([PIPTUB, "--sync", url], cwd=self.folder, env=self.environment(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=terminal)
        os.close(terminal)
        shown = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        os.close(controller)
        out, _ = process.communicate(timeout=timeout)
        return process.returncode, shown, out

    def sync(self, url, *arguments):
        result = subprocess.run([PIPTUB, "--sync", url, *arguments], cwd=self.folder, env=self.environment(),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        return result

    def state_files(self):
        folder = os.path.join(self.home, ".local", "state", "piptub")
        return [os.path.join(folder, name) for name in os.listdir(folder)] if os.path.isdir(folder) else []


def counts(result):
    """The numbers of the summary line: sent, added, changed, removed, kept twice."""
    match = SUMMARY.match(result.stdout)
    assert match, result.stdout + result.stderr
    return tuple(int(number) for number in match.groups()[1:])


def todo_text(summary, description="", uid=None, status=None, extra=()):
    calendar = icalendar.Calendar()
    calendar.add("version", "2.0")
    calendar.add("prodid", "-//another client//EN")
    todo = icalendar.Todo()
    todo.add("uid", uid or str(uuid.uuid4()))
    todo.add("dtstamp", datetime.datetime(2026, 12, 1, 9, 0, tzinfo=datetime.timezone.utc))
    todo.add("created", datetime.datetime(2026, 12, 1, 9, 0, tzinfo=datetime.timezone.utc))
    todo.add("summary", summary)
    if description:
        todo.add("description", description)
    if status:
        todo.add("status", status)
    for name, value in extra:
        todo.add(name, value)
    calendar.add_component(todo)
    return calendar.to_ical().decode()


class Client:
    """Another calendar client, on plain HTTP requests."""

    def __init__(self, server, name):
        self.server = server
        self.name = name

    def todos(self):
        """href -> (etag, the VTODO) of every item."""
        result = {}
        for href, (etag, text) in self.server.items(self.name).items():
            calendar = icalendar.Calendar.from_ical(text)
            for component in calendar.walk("VTODO"):
                result[href] = (etag, component, calendar)
        return result

    def open_summaries(self):
        return sorted(str(todo.get("summary", "")) for _, todo, _ in self.todos().values()
                      if str(todo.get("status", "NEEDS-ACTION")) not in ("COMPLETED", "CANCELLED"))

    def find(self, summary):
        """The open to-do of that summary."""
        for href, (etag, todo, calendar) in self.todos().items():
            if str(todo.get("summary")) == summary and str(todo.get("status")) not in ("COMPLETED", "CANCELLED"):
                return href, etag, todo, calendar
        raise KeyError(summary)

    def add(self, summary, description=""):
        href = f"{self.server.path(self.name)}{uuid.uuid4()}.ics"
        assert self.server.put(href, todo_text(summary, description)) == 201
        return href

    def change(self, summary, **properties):
        """Sets properties of the to-do of that summary (None removes one)."""
        href, etag, todo, calendar = self.find(summary)
        for name, value in properties.items():
            name = name.replace("_", "-")
            if name in todo:
                del todo[name]
            if value is not None:
                todo.add(name, value)
        assert self.server.put(href, calendar.to_ical().decode(), etag) in (201, 204), summary

    def remove(self, summary):
        href, etag, _, _ = self.find(summary)
        assert self.server.delete(href, etag) in (200, 204)


class ServerTest(unittest.TestCase):
    """A test class's own server, started once for the class: Radicale unless
    server_class names another."""
    server_class = PrivateCalendarServer

    @classmethod
    def setUpClass(cls):
        cls.server = cls.server_class()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()


class SyncTest(ServerTest):
    """Against Radicale; the classes named in both_servers run against Xandikos too."""

    def setUp(self):
        self.name = "c" + uuid.uuid4().hex[:12]
        self.url = self.server.make_calendar(self.name)
        self.client = Client(self.server, self.name)

    def machine(self, **options):
        machine = Machine(self.server, **options)
        self.addCleanup(machine.close)
        return machine

    def synced(self, machine, *arguments, expect=(0,), url=None):
        result = machine.sync(url or self.url, *arguments)
        self.assertIn(result.returncode, expect, result.stderr.decode() + result.stdout.decode())
        return result

    def through_proxy(self):
        proxy = FaultProxy(self.server.port)
        self.addCleanup(proxy.close)
        return proxy, self.url.replace(str(self.server.port), str(proxy.port))

    def assertNoDoubles(self, machine):
        entries = machine.entries()
        self.assertEqual(len(entries), len(set(entries)), entries)
        self.assertEqual(sorted(machine.jobs()), self.client.open_summaries())


class EachKindOfChangeTest(SyncTest):
    def test_each_change_on_each_side(self):
        here = self.machine()
        here.write(*(record(f"Job {n}", comments=[f"note {n}"]) for n in range(1, 9)))
        self.assertEqual(counts(self.synced(here)), (8, 0, 0, 0, 0))
        self.assertEqual(self.client.open_summaries(), [f"Job {n}" for n in range(1, 9)])
        # Properties the work file does not hold, set by another client, change no entry.
        self.client.change("Job 3", priority=1, categories=["Office"], x_other_program="kept")
        self.assertEqual(counts(self.synced(here)), (0, 0, 0, 0, 0))

        entries = here.entries()
        kept = [e for e in entries if e[0] not in ("Job 1", "Job 2")]
        kept = [e if e[0] != "Job 3" else e[:5] + ("replaced here",) + e[6:] for e in kept]
        kept = [e if e[0] != "Job 8" else e[:5] + ("changed here",) + e[6:] for e in kept]
        here.write(*(record(e[0], e[1], e[2], e[3], e[5:]) for e in kept), record("Job 9", comments=["new here"]))
        self.client.change("Job 2", description="changed there")       # deleted here: comes back
        self.client.add("Job 10", "added there")
        self.client.change("Job 4", description="changed there")       # changed where it stands
        self.client.change("Job 5", status="COMPLETED")
        self.client.remove("Job 6")
        self.client.change("Job 7", status="CANCELLED")
        self.client.change("Job 8", description="changed there too")   # changed on both sides

        result = self.synced(here)
        # Sent: Job 9 and Job 3's comments; added: Job 10 and Job 2; changed: Job 4;
        # removed: Job 1 there and Jobs 5, 6, 7 here; kept twice: Job 8.
        self.assertEqual(counts(result), (2, 2, 1, 4, 1))
        self.assertEqual(result.stdout.split(b":")[0], b"JOB.DAT")
        jobs = here.jobs()
        self.assertEqual(jobs[:3], ["Job 3", "Job 4", "Job 8"])
        self.assertEqual(sorted(jobs[3:]), ["Job 10", "Job 2", "Job 8", "Job 9"])
        by_comment = {(e[0], e[5]) for e in here.entries()}
        self.assertTrue({("Job 3", "replaced here"), ("Job 4", "changed there"), ("Job 8", "changed here"),
                         ("Job 8", "changed there too"), ("Job 2", "changed there"), ("Job 10", "added there"),
                         ("Job 9", "new here")} <= by_comment, by_comment)
        # The server: Job 1 deleted; Job 3 updated keeping its other properties; Job 8 twice.
        self.assertEqual(self.client.open_summaries(), sorted(jobs))
        _, _, job3, _ = self.client.find("Job 3")
        self.assertEqual(str(job3["description"]), "replaced here")
        self.assertEqual(int(job3["priority"]), 1)
        self.assertEqual(str(job3["x-other-program"]), "kept")
        self.assertIn("Office", job3.to_ical().decode())
        self.assertNoDoubles(here)
        # In step: another sync does nothing.
        self.assertEqual(counts(self.synced(here)), (0, 0, 0, 0, 0))

    def test_a_sync_with_nothing_new_makes_one_request(self):
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.synced(here)
        proxy = FaultProxy(self.server.port)
        self.addCleanup(proxy.close)
        url = self.url.replace(str(self.server.port), str(proxy.port))
        # The first sync through the proxy has another URL, so no state: it pairs by content.
        self.assertEqual(counts(self.synced(here, url=url)), (0, 0, 0, 0, 0))
        self.synced(here, url=url)  # after a sync's writes the next one lists the tags
        before = len(proxy.requests)
        self.assertEqual(counts(self.synced(here, url=url)), (0, 0, 0, 0, 0))
        self.assertEqual(proxy.methods()[before:], ["PROPFIND"])


class ListingTest(SyncTest):
    def test_what_one_machine_sent_and_another_deleted_is_deleted_on_the_first(self):
        a, b = self.machine(), self.machine()
        a.write(record("Start"))
        self.synced(a)
        b.write()
        self.synced(b)
        # A sends two entries; B takes them and deletes one, and the other
        # client deletes the other, before A syncs again: A's own writes
        # must not hide what the others did since.
        a.write(record("Start"), record("Job 1"), record("Job 2", comments=["edited later"]))
        self.assertEqual(counts(self.synced(a)), (2, 0, 0, 0, 0))
        self.assertEqual(counts(self.synced(b)), (0, 2, 0, 0, 0))
        b.write(*(record(e[0], e[1], e[2], e[3], e[5:]) for e in b.entries() if e[0] != "Job 1"))
        self.assertEqual(counts(self.synced(b)), (0, 0, 0, 1, 0))
        self.client.remove("Job 2")
        # A edited Job 2 meanwhile: the edit goes back as a new to-do; Job 1 goes.
        a.write(record("Start"), record("Job 1"), record("Job 2", comments=["edited here"]))
        self.assertEqual(counts(self.synced(a)), (1, 0, 0, 1, 0))
        self.assertEqual(a.jobs(), ["Start", "Job 2"])
        self.assertEqual(counts(self.synced(a)), (0, 0, 0, 0, 0))
        self.assertEqual(self.client.open_summaries(), ["Job 2", "Start"])

    def test_a_to_do_deleted_between_the_listing_and_its_fetch_is_deleted_there(self):
        proxy, url = self.through_proxy()
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.synced(here, url=url)
        self.client.change("Job 1", description="changed there")

        def delete_before_the_fetch(line, body):
            if b"calendar-multiget" not in body:
                return True  # the listing: wait for the fetch
            self.client.remove("Job 1")
            return False

        proxy.before = {"REPORT": delete_before_the_fetch}
        self.assertEqual(counts(self.synced(here, url=url)), (0, 0, 0, 1, 0))
        self.assertEqual(here.jobs(), ["Job 2"])
        self.assertEqual(counts(self.synced(here, url=url)), (0, 0, 0, 0, 0))

    def test_a_change_taken_in_is_written_to_the_work_file(self):
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.synced(here)
        self.client.change("Job 2", description="from there", due=datetime.date(2027, 2, 3))
        self.assertEqual(counts(self.synced(here)), (0, 0, 1, 0, 0))
        self.assertEqual([(e[0], e[2], e[5]) for e in here.entries()], [("Job 1", "", ""),
                                                                       ("Job 2", "020327", "from there")])

    def test_a_first_sync_of_a_big_calendar_takes_few_requests_and_no_event(self):
        todos = [todo_text(f"Todo {n}", f"note {n}") for n in range(300)]
        events = []
        for n in range(1000):
            calendar = icalendar.Calendar()
            calendar.add("version", "2.0")
            calendar.add("prodid", "-//another client//EN")
            event = icalendar.Event()
            event.add("uid", f"event-{n}")
            event.add("dtstamp", datetime.datetime(2026, 12, 1, 9, 0, tzinfo=datetime.timezone.utc))
            event.add("dtstart", datetime.datetime(2026, 12, 2, 9, 0, tzinfo=datetime.timezone.utc))
            event.add("summary", f"Event {n}")
            calendar.add_component(event)
            events.append(calendar.to_ical().decode())
        self.server.fill(self.name, todos + events)
        proxy, url = self.through_proxy()
        here = self.machine()
        returncode, shown, out = here.sync_on_terminal(url)
        self.assertEqual(returncode, 0, shown)
        self.assertEqual(counts(subprocess.CompletedProcess([], 0, out, b"")), (0, 300, 0, 0, 0))
        self.assertLessEqual(len(proxy.requests), 10, proxy.requests)
        self.assertNotIn("GET", proxy.methods())
        self.assertIn(b"piptub: 300 of 300 items fetched", shown)
        self.assertEqual(sorted(here.jobs()), sorted(f"Todo {n}" for n in range(300)))
        # In step: nothing is fetched again.
        before = len(proxy.requests)
        self.assertEqual(counts(self.synced(here, url=url)), (0, 0, 0, 0, 0))
        self.assertEqual(proxy.methods()[before:], ["PROPFIND"])


class FullWorkFileTest(SyncTest):
    def test_a_to_do_left_out_of_a_full_work_file_comes_in_once_there_is_room(self):
        here = self.machine()
        here.write(*(record(f"Job {n}") for n in range(499)))
        self.synced(here)
        self.client.add("There 1")
        self.client.add("There 2")
        result = self.synced(here, expect=(1,))
        self.assertIn(b"not taken in: a work file holds at most 500 entries", result.stderr)
        self.assertEqual(len(here.entries()), 500)
        # Two entries deleted here make room: the to-do left out comes in,
        # though nothing changed on the server since.
        here.write(*(record(e[0], e[1], e[2], e[3], e[5:]) for e in here.entries()[2:]))
        self.assertEqual(counts(self.synced(here)), (0, 1, 0, 2, 0))
        self.assertNoDoubles(here)
        self.assertEqual(sorted(here.jobs()[-2:]), ["There 1", "There 2"])


class FirstSyncTest(SyncTest):
    def test_a_second_machine_and_a_lost_state_make_no_duplicate(self):
        first = self.machine()
        first.write(record("Job 1", comments=["a"]), record("Job 2", due="121526", reference="R-7"))
        self.synced(first)
        # Another machine with the same entries and no state.
        second = self.machine()
        second.write(record("Job 1", comments=["a"]), record("Job 2", due="121526", reference="R-7"),
                     record("Job 3"))
        self.assertEqual(counts(self.synced(second)), (1, 0, 0, 0, 0))
        self.assertNoDoubles(second)
        # The first machine loses its state folder.
        for file in first.state_files():
            os.remove(file)
        self.assertEqual(counts(self.synced(first)), (0, 1, 0, 0, 0))
        self.assertNoDoubles(first)
        # An empty work file without state takes every to-do.
        third = self.machine()
        third.write()
        self.assertEqual(counts(self.synced(third)), (0, 3, 0, 0, 0))
        self.assertEqual(sorted(third.entries()), sorted(first.entries()))

    def test_a_sync_token_the_server_no_longer_knows(self):
        here = self.machine()
        here.write(record("Job 1"))
        self.synced(here)
        self.client.add("Job 2")
        for state in here.state_files():  # the state and its copy
            sync_state_file.rewrite(state, lambda text: re.sub(r"(?m)^token\t.*$",
                                                               "token\thttp://radicale.org/ns/sync/0000", text))
        self.assertEqual(counts(self.synced(here)), (0, 1, 0, 0, 0))
        self.assertNoDoubles(here)

    def test_the_state_lives_in_the_state_folder(self):
        here = self.machine()
        here.write(record("Job 1"))
        state_home = os.path.join(here.home, "elsewhere")
        here.extra_environment["XDG_STATE_HOME"] = state_home
        self.synced(here)
        self.assertEqual(len(os.listdir(os.path.join(state_home, "piptub"))), 2)  # the state and its copy
        self.assertEqual(sorted(os.listdir(here.folder)), ["JOB.DAT"])
        self.assertEqual(os.stat(os.path.join(state_home, "piptub")).st_mode & 0o777, 0o700)


class SafetyStopTest(SyncTest):
    def test_an_emptied_collection_removes_no_entry_unless_confirmed(self):
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.synced(here)
        for summary in ("Job 1", "Job 2"):
            self.client.remove(summary)
        before = here.bytes()
        result = self.synced(here, expect=(2,))
        self.assertIn(b"holds no to-dos, though the last sync saw 2", result.stderr)
        self.assertIn(b"remove 2 entries", result.stderr)
        self.assertIn(b"--sync-accept-empty", result.stderr)
        self.assertEqual(here.bytes(), before)
        self.assertEqual(counts(self.synced(here, "--sync-accept-empty")), (0, 0, 0, 2, 0))
        self.assertEqual(here.entries(), [])

    def test_a_replaced_side_removes_nothing_unless_confirmed(self):
        # A wiped collection that another client has added to since, and a
        # work file replaced by another: neither holds anything the last
        # sync saw, so the other side is not emptied to match.
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.synced(here)
        for summary in ("Job 1", "Job 2"):
            self.client.remove(summary)
        self.client.add("New there")
        before = here.bytes()
        result = self.synced(here, expect=(2,))
        self.assertIn(b"holds none of the 2 to-dos the last sync saw", result.stderr)
        self.assertIn(b"remove 2 entries", result.stderr)
        self.assertEqual(here.bytes(), before)
        self.assertEqual(counts(self.synced(here, "--sync-accept-empty")), (0, 1, 0, 2, 0))
        self.assertEqual(here.jobs(), ["New there"])

        here.write(record("Other 1"))
        result = self.synced(here, expect=(2,))
        self.assertIn(b"holds none of the 1 entry the last sync saw", result.stderr)
        self.assertEqual(self.client.open_summaries(), ["New there"])
        self.assertEqual(counts(self.synced(here, "--sync-accept-empty")), (1, 0, 0, 1, 0))
        self.assertEqual(self.client.open_summaries(), ["Other 1"])

    def test_completing_every_to_do_is_no_emptied_collection(self):
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.synced(here)
        for summary in ("Job 1", "Job 2"):
            self.client.change(summary, status="COMPLETED")
        self.assertEqual(counts(self.synced(here)), (0, 0, 0, 2, 0))
        self.assertEqual(here.entries(), [])

    def test_an_emptied_work_file_deletes_no_to_do_unless_confirmed(self):
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.synced(here)
        here.write()
        result = self.synced(here, expect=(2,))
        self.assertIn(b"holds no entries, though the last sync saw 2", result.stderr)
        self.assertEqual(self.client.open_summaries(), ["Job 1", "Job 2"])
        self.assertEqual(counts(self.synced(here, "--sync-accept-empty")), (0, 0, 0, 2, 0))
        self.assertEqual(self.client.open_summaries(), [])


class RandomRoundsTest(SyncTest):
    def test_two_machines_and_another_client_converge(self):
        seed = int(os.environ.get("PIPTUB_SYNC_SEED", random.randrange(1 << 30)))
        generator = random.Random(seed)
        note = f" (seed {seed}; run again with PIPTUB_SYNC_SEED={seed})"
        a, b = self.machine(), self.machine()
        a.write(*(record(f"Start {n}") for n in range(4)))
        self.synced(a)
        b.write()
        self.synced(b)
        serial = 0
        for round_number in range(6):
            # What each party did last to each job's comments, and the jobs
            # someone deleted or completed (which may go, or come back
            # when another party changed them).
            doomed, expected_notes, alive = set(), {}, set(a.jobs())
            for party in ("a", "b", "client"):
                for _ in range(generator.randint(1, 3)):
                    serial += 1
                    jobs = (a if party == "a" else b).jobs() if party != "client" else self.client.open_summaries()
                    kind = generator.choice(["add", "delete", "comment", "comment"] +
                                            (["complete"] if party == "client" else []))
                    # Emptying a side whole is what the safety stop is for
                    # (SafetyStopTest): one job stays, whatever else goes.
                    jobs = [job for job in jobs if job != "Start 0"] if kind in ("delete", "complete") else jobs
                    if kind == "add" or not jobs:
                        job = f"New {serial}"
                        if party == "client":
                            self.client.add(job, f"n{serial}")
                        else:
                            machine = a if party == "a" else b
                            machine.write(*(record(e[0], e[1], e[2], e[3], e[5:]) for e in machine.entries()),
                                          record(job, comments=[f"n{serial}"]))
                        expected_notes[(party, job)] = f"n{serial}"
                        continue
                    job = generator.choice(jobs)
                    if kind in ("delete", "complete"):
                        doomed.add(job)
                        if party == "client":
                            if kind == "delete":
                                self.client.remove(job)
                            else:
                                self.client.change(job, status="COMPLETED")
                        else:
                            machine = a if party == "a" else b
                            entries = machine.entries()
                            entries.remove(next(e for e in entries if e[0] == job))
                            machine.write(*(record(e[0], e[1], e[2], e[3], e[5:]) for e in entries))
                    else:
                        text = f"r{serial}"
                        if party == "client":
                            self.client.change(job, description=text)
                        else:
                            machine = a if party == "a" else b
                            entries = machine.entries()
                            index = next(i for i, e in enumerate(entries) if e[0] == job)
                            entries[index] = entries[index][:5] + (text,) + entries[index][6:]
                            machine.write(*(record(e[0], e[1], e[2], e[3], e[5:]) for e in entries))
                        expected_notes[(party, job)] = text  # the party's own last word on it
            # Both machines sync at the same moment first, as two timers may.
            running = [machine.start(self.url) for machine in (a, b)]
            for process in running:
                out, err = process.communicate(timeout=120)
                self.assertIn(process.returncode, (0, 1), (out + err).decode() + note)
            for machine in (a, b, a):
                self.synced(machine)
            result = self.synced(b)
            self.assertEqual(counts(result), (0, 0, 0, 0, 0), f"round {round_number} does not settle" + note)
            self.assertEqual(sorted(a.entries()), sorted(b.entries()), f"round {round_number}" + note)
            self.assertEqual(sorted(a.jobs()), self.client.open_summaries(), f"round {round_number}" + note)
            entries = a.entries()
            self.assertEqual(len(entries), len(set(entries)), f"doubled in round {round_number}" + note)
            notes = {e[5]: e[0] for e in entries}
            for (_, job), text in expected_notes.items():
                if job not in doomed:
                    self.assertEqual(notes.get(text), job, f"{text} of {job} lost in round {round_number}" + note)
            for job in alive - doomed:
                self.assertIn(job, a.jobs(), f"{job} lost in round {round_number}" + note)


class FaultTest(SyncTest):
    def test_server_errors_and_dropped_connections_lose_nothing(self):
        # Request 1 is PROPFIND and 2 the report: a fault on a later one hits a write.
        for fault, request in (("500", 4), ("503", 3), ("drop", 4), ("lost", 6)):
            with self.subTest(fault=fault):
                self.setUp()
                proxy, url = self.through_proxy()
                here = self.machine()
                here.write(*(record(f"Job {n}") for n in range(6)))
                proxy.fail_at = {request: fault}
                result = self.synced(here, expect=(1,), url=url)
                self.assertRegex(result.stderr, rb"entry \d \"Job \d\": ")
                proxy.fail_at = {}
                self.assertEqual(self.synced(here, url=url).returncode, 0)
                self.assertNoDoubles(here)
                self.assertEqual(len(here.entries()), 6)

    def test_a_server_that_refuses_the_query_is_listed_whole(self):
        proxy, url = self.through_proxy()
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.synced(here, url=url)
        self.client.add("Job 3")
        self.client.change("Job 1", description="changed there")
        self.client.remove("Job 2")
        proxy.fail_first = {"REPORT": "500"}  # the to-do query: PROPFIND lists the members
        before = len(proxy.requests)
        self.assertEqual(counts(self.synced(here, url=url)), (0, 1, 1, 1, 0))
        self.assertEqual(proxy.methods()[before:], ["PROPFIND", "REPORT", "PROPFIND", "REPORT"])
        self.assertEqual(sorted((e[0], e[5]) for e in here.entries()), [("Job 1", "changed there"), ("Job 3", "")])
        self.assertNoDoubles(here)

    def test_an_update_names_the_version_it_writes_over(self):
        # Another client changes the to-do after the listing, before the
        # update reaches the server: the server refuses it (412), and the
        # other client's change is kept beside this one.
        proxy, url = self.through_proxy()
        here = self.machine()
        here.write(record("Job 1", comments=["first"]))
        self.synced(here, url=url)
        here.write(record("Job 1", comments=["second"]))
        proxy.before = {"PUT": lambda line, body: self.client.change("Job 1", description="there")}
        result = self.synced(here, expect=(1,), url=url)
        self.assertIn(b"changed on the server meanwhile", result.stderr)
        self.assertEqual(str(self.client.find("Job 1")[2]["description"]), "there")
        self.assertEqual(counts(self.synced(here, url=url)), (0, 0, 0, 0, 1))
        descriptions = sorted(str(todo.get("description")) for _, todo, _ in self.client.todos().values())
        self.assertEqual(descriptions, ["second", "there"])
        self.assertEqual(sorted(e[5] for e in here.entries()), ["second", "there"])

    def test_a_deletion_names_the_version_it_deletes(self):
        # Another client changes the to-do after the listing, before the
        # deletion reaches the server: the server refuses it (412), and the
        # other client's change comes back here as the entry.
        proxy, url = self.through_proxy()
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.synced(here, url=url)
        here.write(record("Job 2"))
        proxy.before = {"DELETE": lambda line, body: self.client.change("Job 1", description="there")}
        result = self.synced(here, expect=(1,), url=url)
        self.assertIn(b"changed on the server meanwhile", result.stderr)
        self.assertEqual(str(self.client.find("Job 1")[2]["description"]), "there")
        self.assertEqual(counts(self.synced(here, url=url)), (0, 1, 0, 0, 0))
        self.assertEqual(sorted((e[0], e[5]) for e in here.entries()), [("Job 1", "there"), ("Job 2", "")])
        self.assertEqual(self.client.open_summaries(), ["Job 1", "Job 2"])

    def test_a_name_taken_meanwhile_is_this_entry_only_when_it_reads_the_same(self):
        def same(body):
            return body
        def completed(body):
            body = re.sub(rb"STATUS:[^\r]*\r\n", b"", body)
            return body.replace(b"END:VTODO", b"STATUS:COMPLETED\r\nEND:VTODO")
        def other(body):
            return re.sub(rb"SUMMARY:[^\r]*", b"SUMMARY:Other there", body)
        for change, open_there in ((same, ["Job 1"]), (completed, ["Job 1"]), (other, ["Job 1", "Other there"])):
            with self.subTest(change=change.__name__):
                self.setUp()
                proxy, url = self.through_proxy()

                def take_the_name(line, body):
                    path = line.split(" ")[1]
                    path = path[path.index("/", path.index("//") + 2):] if "//" in path else path
                    assert self.server.put(path, change(body).decode()) == 201

                proxy.before = {"PUT": take_the_name}
                here = self.machine()
                here.write(record("Job 1", comments=["mine"]))
                self.assertEqual(self.synced(here, url=url).returncode, 0)
                self.assertEqual(counts(self.synced(here, url=url)), (0, len(open_there) - 1, 0, 0, 0))
                self.assertEqual(self.client.open_summaries(), open_there)
                self.assertNoDoubles(here)
                self.assertEqual(len(self.client.todos()), 2 if change is not same else 1)

    def test_kills_and_interrupts_at_any_moment_lose_nothing(self):
        seed = int(os.environ.get("PIPTUB_SYNC_SEED", random.randrange(1 << 30)))
        generator = random.Random(seed)
        here = self.machine()
        here.write(*(record(f"Job {n}", comments=[f"c{n}"]) for n in range(40)))
        for attempt in range(6):
            for n in range(3):
                self.client.add(f"There {attempt}-{n}")
            signal_number = signal.SIGKILL if attempt % 2 == 0 else signal.SIGINT
            process = here.start(self.url)
            time.sleep(generator.uniform(0.0, 0.6))
            process.send_signal(signal_number)
            process.communicate(timeout=60)
        self.synced(here)
        self.assertEqual(counts(self.synced(here)), (0, 0, 0, 0, 0), f"seed {seed}")
        self.assertNoDoubles(here)
        self.assertEqual(len(here.entries()), 40 + 18, f"seed {seed}")


class HostileListingTest(SyncTest):
    """A server (here the proxy, rewriting the real server's answers) that
    names hrefs outside the collection, members it cannot give and members
    that are no iCalendar: each is named, none is read or written, and the
    rest of the sync goes on."""

    OUTSIDE = ["/victim/secret.ics", "{collection}../../other/b.ics", "{collection}%2e%2e/other/b.ics",
               "{collection}..%2fother%2fb.ics", "http://evil.example{collection}x.ics", "file:///etc/passwd",
               "//evil.example/x.ics", "{collection}sub/deeper.ics"]

    @staticmethod
    def response(href, status="HTTP/1.1 200 OK", data=None):
        href = href.replace("&", "&amp;")
        if status != "HTTP/1.1 200 OK" and data is None:
            return f'<response xmlns="DAV:"><href>{href}</href><status>{status}</status></response>'.encode()
        inner = f'<getetag>"planted"</getetag>'
        if data is not None:
            inner += f'<calendar-data xmlns="urn:ietf:params:xml:ns:caldav">{data}</calendar-data>'
        return (f'<response xmlns="DAV:"><href>{href}</href><propstat><prop>{inner}</prop>'
                f'<status>{status}</status></propstat></response>').encode()

    def test_hrefs_outside_the_collection_are_refused_and_never_written_to(self):
        collection = self.server.path(self.name)
        victim_name = self.name + "x"
        self.server.make_calendar(victim_name)
        victim = Client(self.server, victim_name)
        victim.add("Not yours")
        victim_items = self.server.items(victim_name)
        outside = [href.format(collection=collection) for href in self.OUTSIDE]
        hostile_text = todo_text("Hostile").replace("\r\n", "&#13;\n")

        def plant(request, answer):
            planted = b"".join(self.response(href, data=hostile_text) for href in outside)
            if b"calendar-multiget" not in request:
                planted += self.response(collection + "broken.ics", "HTTP/1.1 500 Internal Server Error")
                planted += self.response(collection + "garbage.ics")
            else:
                planted += self.response(collection + "garbage.ics", data="this is no calendar")
            end = answer.index(b">", answer.index(b"multistatus")) + 1
            return answer[:end] + planted + answer[end:]

        proxy, url = self.through_proxy()
        proxy.rewrite = {"REPORT": plant}
        here = self.machine()
        here.write(record("Mine"))
        self.client.add("Theirs")
        result = self.synced(here, expect=(1,), url=url)
        stderr = result.stderr.decode()
        for href in outside:
            self.assertIn(f'"{href}": refused: it is not inside the collection', stderr)
        self.assertIn(collection + "broken.ics: the server lists it with status 500", stderr)
        self.assertIn(collection + "garbage.ics: not iCalendar", stderr)
        # The rest went on: this side's entry went there, the other client's came here.
        self.assertEqual(sorted(here.jobs()), ["Mine", "Theirs"])
        self.assertEqual(self.client.open_summaries(), ["Mine", "Theirs"])
        # Entries deleted here delete nothing but their own to-dos.
        here.write()
        self.synced(here, "--sync-accept-empty", expect=(1,), url=url)
        self.assertEqual(self.client.open_summaries(), [])
        for line in proxy.requests:
            path = line.split(" ")[1]
            self.assertTrue(path == collection or (path.startswith(collection) and path.endswith(".ics")
                                                   and "/" not in path[len(collection):]
                                                   and "%" not in path), line)
        self.assertEqual(self.server.items(victim_name), victim_items)
        for state in here.state_files():
            with open(state, "rb") as file:
                text = file.read()
            for word in (b"victim", b"evil", b"passwd", b"other", b"%2", b"sub/", b"broken", b"garbage"):
                self.assertNotIn(word, text)


class WriteOrderTest(SyncTest):
    def unwritable_folder(self, here):
        """A folder for the work file where no new file can be made: a full
        small file system as root, a folder without write permission as any
        other user."""
        folder = os.path.join(here.folder, "disk")
        os.makedirs(folder)
        if os.geteuid() != 0:
            here.folder = folder
            return lambda: os.chmod(folder, 0o555), lambda: os.chmod(folder, 0o755)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder],
                          capture_output=True).returncode:
            self.skipTest("no tmpfs can be mounted here")
        self.addCleanup(subprocess.run, ["umount", "-l", folder], capture_output=True)
        here.folder = folder
        filler = os.path.join(folder, "filler")

        def fill():
            with open(filler, "wb") as file:
                try:
                    file.write(b"x" * (len(here.bytes()) + (64 << 10)))
                except OSError:
                    pass
        return fill, lambda: os.remove(filler)

    def test_a_work_file_not_written_leaves_the_state_and_the_next_sync_completes(self):
        here = self.machine()
        block, unblock = self.unwritable_folder(here)
        here.write(*(record(f"Job {n}") for n in range(3)))
        self.synced(here)
        for n in range(20):
            self.client.add(f"There {n}", "a long description " * 20)
        block()
        before = here.bytes()
        result = self.synced(here, expect=(2,))
        self.assertIn(b"The work file is as it was", result.stderr)
        unblock()
        self.assertEqual(here.bytes(), before)
        self.assertEqual(counts(self.synced(here)), (0, 20, 0, 0, 0))
        self.assertNoDoubles(here)


class RefusalTest(SyncTest):
    def test_what_stops_a_sync_before_it_starts(self):
        here = self.machine()
        here.write(record("Job 1"))
        wrong = self.machine(password="wrong")
        wrong.write(record("Job 1"))
        cases = [
            (wrong, self.url, b"refused the login (401)"),
            (here, self.server.url("missing" + self.name), b"no collection at this URL (404)"),
            (here, f"http://127.0.0.1:{self.server.port + 0}/".replace(str(self.server.port), "1"),
             b"cannot be reached"),
        ]
        for machine, url, message in cases:
            with self.subTest(url=url):
                before = machine.bytes()
                result = machine.sync(url)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(machine.bytes(), before)
        self.assertEqual(self.client.open_summaries(), [])

    def test_a_login_only_in_the_netrc(self):
        here = self.machine()
        here.write(record("Job 1"))
        result = here.sync(self.url.replace("http://", "http://jobs:pw@"))
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"~/.netrc", result.stderr)
        os.chmod(os.path.join(here.home, ".netrc"), 0o644)
        result = here.sync(self.url)
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"warning: other users can read", result.stderr)
        os.remove(os.path.join(here.home, ".netrc"))
        result = here.sync(self.url)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"refused the login", result.stderr)

    def test_a_work_file_held_by_another_copy(self):
        here = self.machine()
        here.write(record("Job 1"))
        with open(here.path, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            result = here.sync(self.url)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"70 - 800", result.stderr)
        self.assertEqual(self.client.open_summaries(), [])

    def test_a_missing_work_file_is_a_new_one(self):
        self.client.add("There")
        here = self.machine()
        self.assertEqual(counts(self.synced(here)), (0, 1, 0, 0, 0))
        self.assertEqual(here.jobs(), ["There"])
        result = here.sync(self.url, "MISSING/JOB")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"76 - 800", result.stderr)


class LoadingTest(SyncTest):
    def test_the_program_is_not_linked_with_the_sync_libraries(self):
        needed = subprocess.run(["readelf", "-d", PIPTUB], capture_output=True, check=True).stdout
        for library in (b"libcurl", b"libxml2", b"libical"):
            self.assertNotIn(library, needed)

    def test_a_terminal_shows_the_progress(self):
        here = self.machine()
        here.write(*(record(f"Job {n}") for n in range(5)))
        returncode, shown, out = here.sync_on_terminal(self.url)
        self.assertEqual(returncode, 0, shown)
        self.assertIn(b"piptub: 5 of 5 items sent", shown)
        self.assertTrue(shown.endswith(b"\r\x1b[K"), shown)
        self.assertEqual(counts(subprocess.CompletedProcess([], 0, out, b"")), (5, 0, 0, 0, 0))


class HttpsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = PrivateCalendarServer(https=True)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def test_the_certificate_is_verified(self):
        url = self.server.make_calendar()
        here = Machine(self.server)
        self.addCleanup(here.close)
        here.write(record("Job 1"))
        result = here.sync(url)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"certificate cannot be verified", result.stderr)
        self.assertIn(b"SSL_CERT_FILE", result.stderr)
        for variable in ("SSL_CERT_FILE", "CURL_CA_BUNDLE"):
            here.extra_environment = {variable: self.server.ca}
            result = here.sync(url)
            self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(Client(self.server, "jobs").open_summaries(), ["Job 1"])


class CalendarProgramsTodosTest(SyncTest):
    """To-dos as other calendar programs write them (the proxy adds their
    lines to what the real server gives, since a server may refuse to store
    them): a property the mapping does not read refuses nothing; one it
    reads that cannot be read leaves that to-do alone, named, and never costs
    the entry paired with it."""

    @staticmethod
    def with_lines(uid, *lines):
        """An answer's rewrite that adds `lines` to the to-do of UID `uid`."""
        added = b"".join(b"\r\n" + line.encode() for line in lines)
        return lambda request, answer: answer.replace(f"UID:{uid}".encode(), f"UID:{uid}".encode() + added)

    def odd_server(self, *rewrites):
        proxy, url = self.through_proxy()

        def rewrite(request, answer):
            for each in rewrites:
                answer = each(request, answer)
            return answer
        proxy.rewrite = {"REPORT": rewrite, "GET": rewrite}
        return url

    def test_an_odd_property_refuses_nothing_and_an_unreadable_due_only_its_to_do(self):
        here = self.machine()
        self.server.put(f"{self.server.path(self.name)}odd.ics", todo_text("With odd properties", uid="odd-1",
                                                                       extra=[("due", datetime.date(2027, 2, 3))]))
        bad = f"{self.server.path(self.name)}bad.ics"
        self.server.put(bad, todo_text("With a bad due", uid="bad-1"))
        url = self.odd_server(self.with_lines("odd-1", "LAST-MOD:20261201T090000Z", "PRIORITY:", "DTSTART:not a time"),
                              self.with_lines("bad-1", "DUE:20271345T250000Z"))
        result = self.synced(here, expect=(1,), url=url)
        self.assertIn(bad.encode() + b": its to-do cannot be read", result.stderr)
        self.assertEqual([(e[0], e[2]) for e in here.entries()], [("With odd properties", "020327")])
        # Named again on the next sync, and nothing doubled or written.
        before = self.server.items(self.name)
        result = self.synced(here, expect=(1,), url=url)
        self.assertIn(bad.encode() + b": its to-do cannot be read", result.stderr)
        self.assertEqual(counts(result), (0, 0, 0, 0, 0))
        self.assertEqual(self.server.items(self.name), before)
        self.assertEqual([(e[0], e[2]) for e in here.entries()], [("With odd properties", "020327")])

    def test_a_paired_to_do_made_unreadable_keeps_its_entry_and_is_not_written(self):
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.synced(here)
        # Another program changes Job 2's to-do into one with a DUE that is no date.
        self.client.change("Job 2", location="elsewhere")
        href, _, todo, _ = self.client.find("Job 2")
        url = self.odd_server(self.with_lines(str(todo["uid"]), "DUE:20271345T250000Z"))
        before = self.server.items(self.name)[href]
        # The entry is edited here; its to-do cannot take the change.
        here.write(record("Job 1"), record("Job 2", comments=("edited here",)))
        for _ in range(2):
            result = self.synced(here, expect=(1,), url=url)
            self.assertIn(href.encode(), result.stderr)
            self.assertEqual(self.server.items(self.name)[href], before)
            self.assertEqual([(e[0], e[5]) for e in here.entries()], [("Job 1", ""), ("Job 2", "edited here")])


# The tests that hold for any server run against Xandikos too.
both_servers = [EachKindOfChangeTest, ListingTest, FullWorkFileTest, FirstSyncTest, SafetyStopTest,
                RandomRoundsTest, FaultTest, HostileListingTest, WriteOrderTest, CalendarProgramsTodosTest]
for test_class in both_servers:
    name = test_class.__name__ + "OnXandikos"
    globals()[name] = type(name, (test_class,), {"server_class": XandikosServer})
if ONLY:
    for name, value in list(globals().items()):
        if isinstance(value, type) and issubclass(value, unittest.TestCase) and value not in (ServerTest, SyncTest):
            on_xandikos = getattr(value, "server_class", None) is XandikosServer
            if on_xandikos != (ONLY == "xandikos"):
                del globals()[name]


if __name__ == "__main__":
    unittest.main()
