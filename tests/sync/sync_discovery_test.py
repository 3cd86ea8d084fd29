#!/usr/bin/python3
"""piptub --sync and --sync-list from a calendar server's own address, a
principal's or a calendar home's: the collection for to-dos is found (RFC
6764, RFC 5397, RFC 4791), several are listed, one is made with
--sync-make. Against Radicale and Xandikos, each started by the tests on
127.0.0.1 (support/private_calendar_server.py), a fresh one for each test so
that the user's calendar home holds only what the test puts in it; and
stand-in servers of the test's own that redirect or answer with hostile XML.

    sync_discovery_test.py PIPTUB
"""
import http.server
import os
import subprocess
import sys
import threading
import unittest
import uuid
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from private_calendar_server import (CALDAV, DAV, FaultProxy, PrivateCalendarServer,  # noqa: E402
                                     PrivateXandikosServer, USER)
from work_machine import WorkMachine  # noqa: E402

PIPTUB = sys.argv.pop(1) if __name__ == "__main__" else os.environ["PIPTUB"]
WELL_KNOWN = "/.well-known/caldav"


def record(job):
    fields = [job, "12-01-2026", "", "", ""] + [""] * 5
    return b",".join(b'"' + field.encode("latin-1") + b'"' for field in fields) + b"\r\n"


def todo_text(summary):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//another client//EN\r\nBEGIN:VTODO\r\n"
            f"UID:{uuid.uuid4()}\r\nDTSTAMP:20261201T090000Z\r\nSUMMARY:{summary}\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")


class Server:
    """What the cases ask of either server (`server`, started by a subclass):
    its login, requests of another client's and the requests it served."""

    def netrc(self):
        return self.server.netrc()

    def request(self, method, path, body=b"", headers=None):
        return self.server.request(method, path, body, headers)


class Radicale(Server):
    """Radicale behind the tests' fault proxy, which counts the requests."""
    keeps_component_sets = True

    def __init__(self):
        self.server = PrivateCalendarServer()
        self.proxy = FaultProxy(self.server.port)
        self.origin = f"http://127.0.0.1:{self.proxy.port}"
        self.principal = self.home = f"/{USER}/"

    def close(self):
        self.proxy.close()
        self.server.close()

    def requests(self):
        return list(self.proxy.requests)


class Xandikos(Server):
    # Its calendars all take events, to-dos, journal entries and free-busy
    # times, whatever MKCALENDAR asks for.
    keeps_component_sets = False

    def __init__(self):
        self.server = PrivateXandikosServer()
        self.origin = self.server.origin
        self.principal, self.home = self.server.principal, self.server.home
        # The calendar --defaults makes: the home holds only the test's own.
        status, _, _ = self.server.request("DELETE", self.home + "calendar/")
        assert status in (200, 204), status

    def close(self):
        self.server.close()

    def requests(self):
        return self.server.requests()


class Machine(WorkMachine):
    """A folder for the work file and a home of its own (~/.netrc, the state)."""

    def __init__(self, netrc):
        super().__init__("piptub-discovery-", netrc)

    def run(self, *arguments):
        return subprocess.run([PIPTUB, *arguments], cwd=self.folder, env=self.environment(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)

    def state_files(self):
        folder = os.path.join(self.home, ".local", "state", "piptub")
        return os.listdir(folder) if os.path.isdir(folder) else []


class StandIn:
    """A server of the test's own that answers each path as `answers` says
    (path -> (status, headers, body); "*" for every other path) and counts
    the requests: a server's /.well-known/caldav pointing elsewhere, or a
    hostile server."""

    def __init__(self, answers):
        seen = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self):
                seen.append(f"{self.command} {self.path}")
                self.rfile.read(int(self.headers.get("Content-Length", 0)))
                status, headers, body = answers.get(self.path) or answers["*"]
                self.send_response(status)
                for name, value in {**headers, "Content-Length": str(len(body))}.items():
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)
            do_PROPFIND = do_GET = do_REPORT = answer

            def log_message(self, *arguments):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def redirect(target):
    return 301, {"Location": target}, b""


def multistatus(*responses, doctype=""):
    """A 207 answer of `responses`, each (href, the XML of its properties)."""
    body = "".join(f"<d:response><d:href>{href}</d:href><d:propstat><d:prop>{props}</d:prop>"
                   "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>" for href, props in responses)
    return 207, {"Content-Type": "application/xml"}, (
        f'<?xml version="1.0"?>{doctype}<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">'
        f"{body}</d:multistatus>").encode()


def principal(href):
    return f"<d:current-user-principal><d:href>{href}</d:href></d:current-user-principal>"


def homes(*hrefs):
    return "<c:calendar-home-set>" + "".join(f"<d:href>{href}</d:href>" for href in hrefs) + "</c:calendar-home-set>"


CALENDAR = "<d:resourcetype><d:collection/><c:calendar/></d:resourcetype>"
NOT_FOUND = (404, {}, b"")


class DiscoveryCases:
    """The cases, run against each server (see the classes at the end)."""

    def setUp(self):
        self.server = self.start_server()
        self.addCleanup(self.server.close)

    def machine(self):
        machine = Machine(self.server.netrc())
        self.addCleanup(machine.close)
        return machine

    def url(self, path):
        return self.server.origin + path

    def make_calendar(self, segment, name, components):
        body = ('<?xml version="1.0" encoding="utf-8"?><c:mkcalendar xmlns:d="DAV:" '
                'xmlns:c="urn:ietf:params:xml:ns:caldav"><d:set><d:prop>'
                f'<d:displayname>{name}</d:displayname><c:supported-calendar-component-set>'
                + "".join(f'<c:comp name="{component}"/>' for component in components)
                + '</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>')
        path = self.server.home + segment + "/"
        status, _, _ = self.server.request("MKCALENDAR", path, body.encode(), {"Content-Type": "application/xml"})
        self.assertEqual(status, 201)
        return self.url(path)

    def make_events_calendar(self):
        """A calendar for events only (not offered), where the server keeps what MKCALENDAR asks for."""
        if self.server.keeps_component_sets:
            self.make_calendar("meetings", "Meetings", ["VEVENT"])
            return 1
        return 0

    def put_todo(self, collection, summary):
        status, _, _ = self.server.request("PUT", collection.replace(self.server.origin, "") + f"{uuid.uuid4()}.ics",
                                           todo_text(summary).encode(),
                                           {"Content-Type": "text/calendar", "If-None-Match": "*"})
        self.assertEqual(status, 201)

    def calendars(self):
        """The calendars of the home: path -> (display name, components, number of items)."""
        body = (b'<?xml version="1.0"?><d:propfind xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:prop>'
                b'<d:resourcetype/><d:displayname/><c:supported-calendar-component-set/></d:prop></d:propfind>')
        status, _, data = self.server.request("PROPFIND", self.server.home, body,
                                              {"Depth": "1", "Content-Type": "application/xml"})
        self.assertEqual(status, 207)
        found = {}
        for response in ElementTree.fromstring(data).iter(DAV + "response"):
            href = response.find(DAV + "href").text
            if response.find(f".//{DAV}resourcetype/{CALDAV}calendar") is None:
                continue
            name = response.find(f".//{DAV}displayname")
            components = [comp.get("name") for comp in response.iter(CALDAV + "comp")]
            status, _, items = self.server.request("PROPFIND", href, body, {"Depth": "1",
                                                                            "Content-Type": "application/xml"})
            count = len(ElementTree.fromstring(items).findall(DAV + "response")) - 1
            found[href] = (name.text if name is not None else None, sorted(components), count)
        return found

    def assertRan(self, result, status=0):
        self.assertEqual(result.returncode, status, result.stderr.decode() + result.stdout.decode())

    # ---- The cases ----

    def test_the_one_collection_for_to_dos_is_found_from_the_servers_address(self):
        jobs = self.make_calendar("jobs", "Jobs", ["VTODO"])
        self.make_events_calendar()
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        before = len(self.server.requests())
        result = here.run("--sync", self.url("/"))
        self.assertRan(result)
        self.assertEqual(result.stdout, b"JOB.DAT: 2 to-dos sent, 0 entries added, 0 entries changed, 0 removed, "
                                        b"0 kept twice\n")
        self.assertEqual(result.stderr.decode(), f'piptub: syncing with "Jobs": {jobs}\n')
        jobs_path = jobs.replace(self.server.origin, "")
        first = self.server.requests()[before:]
        self.assertEqual([line.rsplit(" ", 1)[0] for line in first[:5]],
                         ["PROPFIND " + WELL_KNOWN, "PROPFIND /", "PROPFIND " + self.server.principal,
                          "PROPFIND " + self.server.home, "PROPFIND " + jobs_path])
        print(f"\n{type(self).__name__}: the first sync from {self.url('/')}:\n  " + "\n  ".join(first),
              file=sys.stderr)
        self.assertEqual(self.calendars()[jobs_path][2], 2)
        # What was found is kept: a sync from the address costs what one with
        # the collection's URL costs, one request when nothing changed.
        self.assertRan(here.run("--sync", self.url("/")))
        before = len(self.server.requests())
        result = here.run("--sync", self.url("/"))
        self.assertRan(result)
        self.assertEqual(result.stderr, b"")
        self.assertEqual([line.rsplit(" ", 1)[0] for line in self.server.requests()[before:]],
                         ["PROPFIND " + jobs_path])

    def test_a_collection_found_before_and_gone_since_is_looked_for_again(self):
        jobs = self.make_calendar("jobs", "Jobs", ["VTODO"])
        here = self.machine()
        here.write(record("Job 1"), record("Job 2"))
        self.assertRan(here.run("--sync", self.url("/")))
        status, _, _ = self.server.request("DELETE", jobs.replace(self.server.origin, ""))
        self.assertIn(status, (200, 204))
        tasks = self.make_calendar("tasks", "Tasks", ["VTODO"])
        result = here.run("--sync", self.url("/"))
        self.assertRan(result)
        self.assertIn(f"{jobs}, which the last sync from {self.url('/')} used, is no calendar collection for "
                      f"to-dos any more; looking for one again".encode(), result.stderr)
        self.assertIn(f'syncing with "Tasks": {tasks}'.encode(), result.stderr)
        # A first sync with the new one: every entry is sent, none removed.
        self.assertEqual(result.stdout, b"JOB.DAT: 2 to-dos sent, 0 entries added, 0 entries changed, 0 removed, "
                                        b"0 kept twice\n")
        self.assertEqual(here.bytes(), record("Job 1") + record("Job 2"))

    def test_several_are_listed_and_nothing_is_written(self):
        jobs = self.make_calendar("jobs", "Jobs", ["VTODO"])
        home = self.make_calendar("home", "Home\tjobs", ["VEVENT", "VTODO"])
        events = self.make_events_calendar()
        self.put_todo(home, "There")
        here = self.machine()
        here.write(record("Job 1"))
        before = here.bytes()
        result = here.run("--sync", self.url("/"))
        self.assertRan(result, 2)
        self.assertEqual(result.stdout.decode(), f"Home jobs\t{home}\nJobs\t{jobs}\n")
        self.assertIn(b"2 calendars hold to-dos; nothing was done", result.stderr)
        # The login file is checked as for --sync: a warning when others can read it.
        os.chmod(os.path.join(here.home, ".netrc"), 0o644)
        listing = here.run("--sync-list", self.url("/"))
        self.assertRan(listing)
        self.assertEqual(listing.stdout.decode(), f"Home jobs\t{home}\t1 to-do\nJobs\t{jobs}\t0 to-dos\n")
        self.assertIn(b"warning: other users can read", listing.stderr)
        self.assertEqual((here.bytes(), here.state_files()), (before, []))
        self.assertEqual(sorted(count for _, _, count in self.calendars().values()), [0] * (events + 1) + [1])
        # The user picks one from the list.
        result = here.run("--sync", result.stdout.decode().splitlines()[1].split("\t")[1])
        self.assertRan(result)
        self.assertEqual(self.calendars()[jobs.replace(self.server.origin, "")][2], 1)

    def test_none_names_the_making_option_which_makes_one_only_once(self):
        events = self.make_events_calendar()
        here = self.machine()
        result = here.run("--sync", self.url("/"))
        self.assertRan(result, 2)
        others = b" (1 calendar holds only other kinds of item)" if events else b""
        self.assertIn(b"has no calendar for to-dos" + others + b"; nothing was done. --sync-make NAME makes one",
                      result.stderr)
        self.assertEqual((result.stdout, os.listdir(here.folder), here.state_files()), (b"", [], []))
        if events:
            refused = here.run("--sync", self.url("/"), "--sync-make", "Meetings")
            self.assertRan(refused, 2)
            self.assertIn(b"holds only other kinds of item than to-dos", refused.stderr)

        here.write(record("Job 1"))
        made = here.run("--sync", self.url("/"), "--sync-make", "Job list & more")
        self.assertRan(made)
        self.assertIn(b'made the calendar "Job list & more" for to-dos', made.stderr)
        calendars = self.calendars()
        components = ["VTODO"] if self.server.keeps_component_sets else ["VEVENT", "VFREEBUSY", "VJOURNAL", "VTODO"]
        self.assertEqual(calendars[self.server.home + "job-list-more/"], ("Job list & more", components, 1))
        self.assertEqual(len(calendars), events + 1)
        # Made once: a second run, from another machine too, uses it.
        for machine in (here, self.machine()):
            again = machine.run("--sync", self.url(self.server.principal), "--sync-make", "Job list & more")
            self.assertRan(again)
            self.assertNotIn(b"made", again.stderr)
        self.assertEqual(self.calendars(), calendars)
        self.assertEqual(here.bytes(), record("Job 1"))

    def test_a_name_of_any_text_is_made_once(self):
        names = {'Jobs / "home" \u00e9t\u00e9': "jobs-home-t/", "it's <b>&amp;": "it-s-b-amp/"}
        for name, segment in names.items():
            with self.subTest(name=name):
                for run in range(2):
                    result = self.machine().run("--sync", self.url("/"), "--sync-make", name)
                    self.assertRan(result)
                    self.assertEqual(b"made the calendar" in result.stderr, run == 0)
                self.assertEqual(self.calendars()[self.server.home + segment][0], name)
        self.assertEqual(len(self.calendars()), 2)

    def test_a_principal_or_home_url_finds_it_and_a_collection_url_is_taken_as_before(self):
        jobs = self.make_calendar("jobs", "Jobs", ["VTODO"])
        for path in (self.server.principal, self.server.home):
            with self.subTest(path=path):
                result = self.machine().run("--sync", self.url(path))
                self.assertRan(result)
                self.assertIn(b'syncing with "Jobs"', result.stderr)
        here = self.machine()
        here.write(record("Job 1"))
        before = len(self.server.requests())
        result = here.run("--sync", jobs)
        self.assertRan(result)
        self.assertEqual(result.stderr, b"")
        jobs_path = jobs.replace(self.server.origin, "")
        self.assertEqual([line.split(" ")[0:2] for line in self.server.requests()[before:]][:2],
                         [["PROPFIND", jobs_path], ["REPORT", jobs_path]])


class RadicaleDiscoveryTest(DiscoveryCases, unittest.TestCase):
    start_server = staticmethod(Radicale)

    def test_redirects_are_followed_on_the_same_host_only(self):
        self.make_calendar("jobs", "Jobs", ["VTODO"])
        port = self.server.proxy.port
        for target, status in ((f"http://localhost:{port}/", 2), (f"http://127.0.0.1:{port}/", 0)):
            with self.subTest(target=target):
                stand_in = StandIn({"*": redirect(target)})
                self.addCleanup(stand_in.close)
                here = self.machine()
                here.write(record("Job 1"))
                before = len(self.server.requests())
                result = here.run("--sync", stand_in.origin + "/")
                self.assertRan(result, status)
                self.assertEqual(stand_in.requests, ["PROPFIND " + WELL_KNOWN])
                if status:
                    self.assertIn(f"redirects to {target}, which is not followed".encode(), result.stderr)
                    self.assertEqual(self.server.requests()[before:], [])
                    self.assertEqual((here.bytes(), here.state_files()), (record("Job 1"), []))
                else:
                    self.assertEqual(self.server.requests()[before].rsplit(" ", 1)[0], "PROPFIND /")


class StandInServerTest(unittest.TestCase):
    """Servers that answer discovery as neither server started here does."""

    def machine(self):
        machine = Machine("machine 127.0.0.1 login jobs password secret\n")
        self.addCleanup(machine.close)
        return machine

    def test_a_calendar_without_a_display_name_goes_by_the_last_part_of_its_path(self):
        server = StandIn({"/": multistatus(("/", homes("/h/"))),
                          "/h/": multistatus(("/h/", ""), ("/h/plain/", CALENDAR)),
                          "/h/plain/": multistatus(("/h/plain/", CALENDAR)), "*": NOT_FOUND})
        self.addCleanup(server.close)
        here = self.machine()
        listing = here.run("--sync-list", server.origin + "/")
        self.assertEqual((listing.returncode, listing.stdout.decode()),
                         (0, f"plain\t{server.origin}/h/plain/\t0 to-dos\n"), listing.stderr)
        # --sync-make with that name uses it: nothing is made.
        made = here.run("--sync", server.origin + "/", "--sync-make", "plain")
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertNotIn("MKCALENDAR", " ".join(server.requests))

    def test_hostile_answers_are_each_refused_and_nothing_is_written(self):
        """Each is refused with a message, in a few requests."""
        entity = '<!DOCTYPE d:multistatus [<!ENTITY a "' + "x" * 10000 + '">]>'
        cases = [
            # A home on another server before one on this server: the one here is used.
            ("several homes", {"/": multistatus(("/", homes("http://other.example/h/", "/h/"))),
                               "/h/": multistatus(("/h/", "<d:resourcetype><d:collection/></d:resourcetype>")),
                               "*": NOT_FOUND},
             "the calendar home {origin}/h/ has no calendar for to-dos", ["PROPFIND /", "PROPFIND /h/"]),
            ("a principal elsewhere", {"/": multistatus(("/", principal("http://other.example/p/"))), "*": NOT_FOUND},
             "names its principal on another server: http://other.example/p/", ["PROPFIND /"]),
            ("principals naming each other", {"/": multistatus(("/", principal("/a/"))),
                                              "/a/": multistatus(("/a/", principal("/b/"))),
                                              "/b/": multistatus(("/b/", principal("/a/"))), "*": NOT_FOUND},
             "no calendar home found: the user's principal {origin}/a/ names no calendar-home-set",
             ["PROPFIND /", "PROPFIND /a/"]),
            ("entities", {"/": multistatus(("/", "<d:displayname>" + "&a;" * 10000 + "</d:displayname>"
                                            + principal("/p/")), doctype=entity), "*": NOT_FOUND},
             "no calendar home found", ["PROPFIND /"]),
            ("calendars outside the home", {"/": multistatus(("/", homes("/h/"))),
                                            "/h/": multistatus(("/h/", ""), ("http://other.example/h/a/", CALENDAR),
                                                               ("/elsewhere/b/", CALENDAR)), "*": NOT_FOUND},
             "the calendar home {origin}/h/ has no calendar for to-dos", ["PROPFIND /", "PROPFIND /h/"]),
            ("a redirect to itself", {WELL_KNOWN: redirect(WELL_KNOWN), "*": NOT_FOUND},
             "the server redirects more than 5 times", []),
        ]
        for name, answers, message, asked in cases:
            with self.subTest(name):
                server = StandIn(answers)
                self.addCleanup(server.close)
                machine = self.machine()
                machine.write(record("Job 1"))
                result = machine.run("--sync", server.origin + "/")
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message.format(origin=server.origin), result.stderr.decode())
                requests = [line for line in server.requests if not line.endswith(WELL_KNOWN)]
                self.assertEqual(requests, asked)
                self.assertEqual((machine.bytes(), machine.state_files()), (record("Job 1"), []))


class XandikosDiscoveryTest(DiscoveryCases, unittest.TestCase):
    start_server = staticmethod(Xandikos)


if __name__ == "__main__":
    unittest.main()
