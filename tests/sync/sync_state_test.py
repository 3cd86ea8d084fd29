#!/usr/bin/python3
"""piptub --sync's own state against a real CalDAV server (Radicale or
Xandikos, started by the tests on 127.0.0.1): a state copy damaged or lost,
machines in other time zones without state, and the files only the user may
touch.

    sync_state_test.py PIPTUB [radicale|xandikos]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import uuid

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
if __name__ == "__main__":
    os.environ["PIPTUB"] = sys.argv.pop(1)
SERVER = sys.argv.pop(1) if __name__ == "__main__" and sys.argv[1:2] in (["radicale"], ["xandikos"]) else "radicale"
from private_calendar_server import PrivateCalendarServer, XandikosServer  # noqa: E402
from sync_test import Client, Machine, ServerTest, counts, record  # noqa: E402
import sync_state_file  # noqa: E402

PIPTUB = os.environ["PIPTUB"]
NOBODY = 65534
CONFLICT = b"are one item that differs on the two sides"


class StateTest(ServerTest):
    server_class = XandikosServer if SERVER == "xandikos" else PrivateCalendarServer

    def collection(self):
        name = "c" + uuid.uuid4().hex[:12]
        return self.server.make_calendar(name), Client(self.server, name)

    def machine(self):
        machine = Machine(self.server)
        self.addCleanup(machine.close)
        return machine

    def synced(self, machine, url, *arguments, expect=0):
        result = machine.sync(url, *arguments)
        self.assertEqual(result.returncode, expect, result.stderr.decode() + result.stdout.decode())
        return result

    def assertInStep(self, machine, client):
        entries = machine.entries()
        self.assertEqual(len(entries), len(set(entries)), entries)
        self.assertEqual(sorted(machine.jobs()), client.open_summaries())


def rename(client, summary, new):
    href, etag, todo, calendar = client.find(summary)
    todo["summary"] = new
    assert client.server.put(href, calendar.to_ical().decode(), etag) in (201, 204)


def state_folder(machine):
    return os.path.join(machine.home, ".local", "state", "piptub")


def delete(path):
    os.remove(path)


def empty(path):
    open(path, "w").close()


def cut_in_half(path):
    os.truncate(path, os.path.getsize(path) // 2)


def garble(path):
    with open(path, "r+b") as file:
        file.seek(os.path.getsize(path) // 2)
        file.write(b"#garbled#garbled#garbled#")


class LostStateTest(StateTest):
    """30 entries in step, then changes on both sides: here 5 edited, 5
    deleted and 10 added; there 3 edited, 3 deleted and 5 added."""

    def changed_on_both_sides(self):
        url, client = self.collection()
        here = self.machine()
        here.write(*(record(f"Job {n:02}", comments=[f"note {n}"]) for n in range(1, 31)))
        self.assertEqual(counts(self.synced(here, url)), (30, 0, 0, 0, 0))
        kept = []
        for entry in here.entries():
            n = int(entry[0][4:])
            if n <= 5:
                kept.append(entry[:5] + (f"edited here {n}",) + entry[6:])
            elif n > 10:
                kept.append(entry)
        here.write(*(record(e[0], e[1], e[2], e[3], e[5:]) for e in kept),
                   *(record(f"Here {n:02}") for n in range(1, 11)))
        client.change("Job 11", description="edited there 11")
        client.change("Job 12", description="edited there 12")
        rename(client, "Job 13", "Job 13 renamed there")
        for n in (14, 15, 16):
            client.remove(f"Job {n}")
        for n in range(1, 6):
            client.add(f"There {n}")
        return url, client, here

    def test_one_damaged_copy_is_replaced_from_the_other_and_nothing_is_lost(self):
        for damage, kind in ((delete, b"missing"), (empty, b"empty"), (cut_in_half, b"cut short"),
                             (garble, b"garbled")):
            for copy in (0, 1):
                with self.subTest(damage=damage.__name__, copy=copy):
                    url, client, here = self.changed_on_both_sides()
                    files = sync_state_file.copies(state_folder(here))
                    self.assertEqual(len(files), 2)
                    damage(files[copy])
                    result = self.synced(here, url)
                    # Sent: 5 edits and 10 new; added 5; changed 3; removed 5 there and 3 here.
                    self.assertEqual(counts(result), (15, 5, 3, 8, 0))
                    self.assertIn(os.path.basename(files[copy]).encode() + b" was " + kind +
                                  b"; it is written again from", result.stderr)
                    self.assertInStep(here, client)
                    self.assertNotIn("Job 06", here.jobs())
                    self.assertNotIn("Job 14", here.jobs())
                    self.assertIn("Job 13 renamed there", here.jobs())
                    with open(files[0], "rb") as first, open(files[1], "rb") as second:
                        self.assertEqual(first.read(), second.read())
                    self.assertEqual(counts(self.synced(here, url)), (0, 0, 0, 0, 0))

    def test_a_lost_state_doubles_nothing_names_the_conflicts_and_the_option_settles_them(self):
        def both(damage):
            return lambda folder: [damage(path) for path in sync_state_file.copies(folder)]
        cases = (("both copies deleted", both(delete), b"is missing", "here"),
                 ("both emptied", both(empty), b"is damaged", "there"),
                 ("both cut in half", both(cut_in_half), b"is damaged", "both"),
                 ("both garbled", both(garble), b"is damaged", "here"),
                 ("the state folder deleted", shutil.rmtree, b"is missing", "there"))
        for what, damage, said, keep in cases:
            with self.subTest(what):
                url, client, here = self.changed_on_both_sides()
                damage(state_folder(here))
                result = self.synced(here, url, expect=1)
                # Sent: 10 new and the 3 deleted there; added: 5 new and the 5 deleted here.
                self.assertEqual(counts(result), (13, 10, 0, 0, 0))
                self.assertIn(b"the state of the last sync of JOB.DAT with " + url.encode() + b" " + said,
                              result.stderr)
                self.assertIn(b"8 entries differ from their to-dos", result.stderr)
                self.assertIn(b"10 to-dos that no entry stands for come in and 13 entries", result.stderr)
                conflicts = [line for line in result.stderr.splitlines() if CONFLICT in line]
                self.assertEqual(len(conflicts), 8, result.stderr)
                for job in ("Job 01", "Job 05", "Job 11", "Job 13"):
                    self.assertTrue(any(f'"{job}"'.encode() in line for line in conflicts), job)
                # Neither side written: the edits stay where they were made.
                self.assertEqual(len(here.entries()), 45)
                self.assertEqual(len(set(here.jobs())), 45)
                self.assertIn(("Job 01", "edited here 1"), [(e[0], e[5]) for e in here.entries()])
                self.assertIn("Job 13 renamed there", client.open_summaries())
                self.assertEqual(len(client.open_summaries()), 45)
                # A sync without the option names them again and writes nothing.
                again = self.synced(here, url, expect=1)
                self.assertEqual(counts(again), (0, 0, 0, 0, 0))
                self.assertEqual(len([line for line in again.stderr.splitlines() if CONFLICT in line]), 8)

                settled = self.synced(here, url, "--sync-keep", keep)
                comments = {(e[0], e[5]) for e in here.entries()}
                if keep == "here":
                    self.assertEqual(counts(settled), (8, 0, 0, 0, 0))
                    self.assertIn(("Job 01", "edited here 1"), comments)
                    self.assertIn(("Job 11", "note 11"), comments)
                    self.assertNotIn("Job 13 renamed there", client.open_summaries())
                elif keep == "there":
                    self.assertEqual(counts(settled), (0, 0, 8, 0, 0))
                    self.assertIn(("Job 01", "note 1"), comments)
                    self.assertIn(("Job 11", "edited there 11"), comments)
                    self.assertIn("Job 13 renamed there", here.jobs())
                    self.assertNotIn("Job 13", here.jobs())
                else:
                    self.assertEqual(counts(settled), (0, 0, 0, 0, 8))
                    self.assertTrue({("Job 01", "edited here 1"), ("Job 01", "note 1"), ("Job 11", "note 11"),
                                     ("Job 11", "edited there 11")} <= comments, comments)
                    self.assertTrue({"Job 13", "Job 13 renamed there"} <= set(here.jobs()))
                self.assertNotIn(CONFLICT, settled.stderr)
                entries = here.entries()
                self.assertEqual(len(entries), len(set(entries)), entries)
                self.assertEqual(sorted(here.jobs()), client.open_summaries())
                self.assertEqual(len(entries), 53 if keep == "both" else 45)
                self.assertEqual(counts(self.synced(here, url)), (0, 0, 0, 0, 0))


class TimeZoneTest(StateTest):
    """Two machines with copies of one work file and no state, in time zones
    on either side of the date line, one after the other."""

    ENTRIES = (record("Call the bank", "01-03-2027"), record("Pay the rent", "12-31-2026", due="010527"),
               record("Water the plants", "02-28-2026", comments=["weekly"]))

    def test_machines_in_tokyo_and_new_york_double_nothing(self):
        for first_zone, second_zone in (("Asia/Tokyo", "America/New_York"), ("America/New_York", "Asia/Tokyo")):
            with self.subTest(first=first_zone, second=second_zone):
                url, client = self.collection()
                first, second, third = self.machine(), self.machine(), self.machine()
                for machine, zone in ((first, first_zone), (second, second_zone), (third, second_zone)):
                    machine.extra_environment["TZ"] = zone
                first.write(*self.ENTRIES)
                second.write(*self.ENTRIES)
                self.assertEqual(counts(self.synced(first, url)), (3, 0, 0, 0, 0))
                result = second.sync(url)
                # Never doubled: one to-do for each entry, on both sides.
                self.assertEqual(len(client.open_summaries()), 3, result.stderr)
                self.assertEqual(second.bytes(), b"".join(self.ENTRIES))
                self.assertEqual((result.returncode, counts(result)), (0, (0, 0, 0, 0, 0)), result.stderr)
                # A third machine there with no file takes each as typed.
                self.assertEqual(counts(self.synced(third, url)), (0, 3, 0, 0, 0))
                self.assertEqual(sorted(third.entries()), sorted(first.entries()))
                self.assertEqual(counts(self.synced(first, url)), (0, 0, 0, 0, 0))


class PrivateFilesTest(StateTest):
    def run_sync(self, machine, url, umask=None):
        return subprocess.run([PIPTUB, "--sync", url], cwd=machine.folder, env=machine.environment(),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                              preexec_fn=(lambda: os.umask(umask)) if umask is not None else None)

    def test_the_state_is_private_whatever_the_umask(self):
        url, _ = self.collection()
        here = self.machine()
        here.write(record("Job 1"))
        result = self.run_sync(here, url, umask=0)
        self.assertEqual(result.returncode, 0, result.stderr)
        folder = state_folder(here)
        self.assertEqual(os.stat(folder).st_mode & 0o7777, 0o700)
        files = sync_state_file.copies(folder)
        self.assertEqual(len(files), 2)
        for path in files:
            self.assertEqual(os.stat(path).st_mode & 0o7777, 0o600, path)

    def test_what_others_could_change_is_refused(self):
        elsewhere = tempfile.TemporaryDirectory(prefix="piptub-elsewhere-")
        self.addCleanup(elsewhere.cleanup)
        victim = os.path.join(elsewhere.name, "victim")

        def linked_folder(folder):
            shutil.rmtree(folder)
            os.symlink(elsewhere.name, folder)

        def open_folder(folder):
            os.chmod(folder, 0o1777)

        def linked_file(folder):
            for path in sync_state_file.copies(folder)[:1]:
                os.remove(path)
                os.symlink(victim, path)

        def writable_file(folder):
            os.chmod(sync_state_file.copies(folder)[1], 0o666)

        def others_folder(folder):
            os.chown(folder, NOBODY, NOBODY)

        def others_file(folder):
            os.chown(sync_state_file.copies(folder)[0], NOBODY, NOBODY)

        def others_netrc(folder):
            os.chown(os.path.join(folder, "..", "..", "..", ".netrc"), NOBODY, NOBODY)

        cases = ((linked_folder, b"is a symbolic link", False), (open_folder, b"can be written by other users", False),
                 (linked_file, b"is a symbolic link", False), (writable_file, b"can be written by other users", False),
                 (others_folder, b"belongs to another user (uid 65534)", True),
                 (others_file, b"belongs to another user (uid 65534)", True),
                 (others_netrc, b".netrc belongs to another user (uid 65534)", True))
        for plant, message, needs_root in cases:
            with self.subTest(plant.__name__):
                if needs_root and os.geteuid() != 0:
                    self.skipTest("giving a file to another user needs root")
                url, client = self.collection()
                here = self.machine()
                here.write(record("Job 1"))
                self.synced(here, url)
                with open(victim, "w") as file:
                    file.write("untouched")
                here.write(record("Job 1"), record("Job 2"))
                plant(state_folder(here))
                result = here.sync(url)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(client.open_summaries(), ["Job 1"])
                with open(victim) as file:
                    self.assertEqual(file.read(), "untouched")
                self.assertEqual(sorted(os.listdir(elsewhere.name)), ["victim"])


if __name__ == "__main__":
    unittest.main()
