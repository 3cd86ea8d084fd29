#!/usr/bin/python3
"""Times piptub --sync against each of the tests' servers (Radicale and
Xandikos): the first sync of a collection of 300 to-dos and 1,000 events
into an empty work file, with the requests it made; and a sync with nothing
to do on either side, beside the server's own answer to the one request
that sync makes (the same PROPFIND, from a plain client).

    bench/sync-listing-bench.py [build/src] [runs]

The first sync runs `runs` times, each against a fresh collection; the
sync with nothing to do 10 times as many; the figures are the medians.
"""
import datetime
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
# The server module is imported from the source tree, which stays as it is:
# no compiled copy of it is written beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(here, "..", "tests", "support"))
from private_calendar_server import FaultProxy, PrivateCalendarServer, XandikosServer  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "src")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
piptub = os.path.abspath(os.path.join(build, "piptub"))
TODOS, EVENTS = 300, 1000
FACTS = (b'<?xml version="1.0" encoding="utf-8"?><d:propfind xmlns:d="DAV:" '
         b'xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/"><d:prop>'
         b'<d:resourcetype/><c:supported-calendar-component-set/><d:sync-token/><cs:getctag/></d:prop>'
         b'</d:propfind>')


def item(kind, n):
    stamp = "20261201T090000Z"
    when = f"DTSTART:20261202T{9 + n % 8:02d}0000Z\r\n" if kind == "VEVENT" else f"DESCRIPTION:note {n}\r\n"
    return (f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:{kind}\r\n"
            f"UID:{kind.lower()}-{n}@bench\r\nDTSTAMP:{stamp}\r\nCREATED:{stamp}\r\n{when}"
            f"SUMMARY:{kind.title()} {n}\r\nEND:{kind}\r\nEND:VCALENDAR\r\n")


def sync(url, folder, environment):
    start = time.monotonic()
    subprocess.run([piptub, "--sync", url], cwd=folder, env=environment, check=True, capture_output=True)
    return time.monotonic() - start


def bench(server_class):
    server = server_class()
    texts = [item("VTODO", n) for n in range(TODOS)] + [item("VEVENT", n) for n in range(EVENTS)]
    first, requests = [], []
    try:
        with tempfile.TemporaryDirectory(prefix="piptub-bench-") as folder:
            home = os.path.join(folder, "home")
            os.makedirs(home)
            with open(os.path.join(home, ".netrc"), "w") as netrc:
                netrc.write(server.netrc())
            os.chmod(os.path.join(home, ".netrc"), 0o600)
            environment = {"PATH": "/usr/bin:/bin", "HOME": home, "LC_ALL": "C.UTF-8", "TZ": "UTC"}
            proxy = FaultProxy(server.port)
            for run in range(runs):
                name = f"big{run}"
                server.make_calendar(name)
                server.fill(name, texts)
                work = os.path.join(folder, f"work{run}")
                os.makedirs(work)
                url = server.url(name).replace(str(server.port), str(proxy.port))
                before = len(proxy.requests)
                first.append(sync(url, work, environment))
                requests.append(proxy.methods()[before:])
            # Settled: the next sync lists once more, then nothing is new.
            sync(url, work, environment)
            url = server.url(name)
            idle = [sync(url, work, environment) for _ in range(10 * runs)]
            answer = []
            for _ in range(10 * runs):
                start = time.monotonic()
                status, _, _ = server.request("PROPFIND", server.path(name), FACTS,
                                              {"Depth": "0", "Content-Type": "application/xml"})
                answer.append(time.monotonic() - start)
                assert status == 207, status
            before = len(proxy.requests)
            sync(url.replace(str(server.port), str(proxy.port)), work, environment)
            idle_requests = proxy.methods()[before:]
            proxy.close()
    finally:
        server.close()
    print(f"{server_class.name}: first sync of {TODOS} to-dos and {EVENTS} events: "
          f"{statistics.median(first):.2f} s, {len(requests[-1])} requests ({' '.join(requests[-1])})")
    print(f"{server_class.name}: a sync with nothing to do: {statistics.median(idle) * 1000:.0f} ms "
          f"({' '.join(idle_requests)}); the server's own answer to that PROPFIND: "
          f"{statistics.median(answer) * 1000:.1f} ms")


for server_class in (PrivateCalendarServer, XandikosServer):
    bench(server_class)
