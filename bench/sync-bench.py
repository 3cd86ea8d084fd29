#!/usr/bin/python3
"""Times piptub --sync sending 500 new entries to the tests' Radicale server
beside what that server needs for 500 single writes of the same to-dos
(one PUT each, from a client that does nothing else), and counts the
requests of a sync with nothing to do.

    bench/sync-bench.py [build/src] [runs]

Each run uses a fresh server and collection; the figures are the medians.
"""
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
from private_calendar_server import FaultProxy, PrivateCalendarServer  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "src")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
piptub = os.path.abspath(os.path.join(build, "piptub"))
ENTRIES = 500


def record(n):
    fields = [f"Bench job {n}", "12-01-2026", "123126", f"R{n}", "", f"Comment line one of {n}",
              "and a second line", "", "", ""]
    return b",".join(b'"' + field.encode() + b'"' for field in fields) + b"\r\n"


def one_run():
    server = PrivateCalendarServer()
    try:
        with tempfile.TemporaryDirectory(prefix="piptub-bench-") as folder:
            home = os.path.join(folder, "home")
            work = os.path.join(folder, "work")
            os.makedirs(home)
            os.makedirs(work)
            with open(os.path.join(home, ".netrc"), "w") as netrc:
                netrc.write(server.netrc())
            with open(os.path.join(work, "JOB.DAT"), "wb") as file:
                file.write(b"".join(record(n) for n in range(ENTRIES)))
            environment = {"PATH": "/usr/bin:/bin", "HOME": home, "LC_ALL": "C.UTF-8", "TZ": "UTC"}

            # The same to-dos piptub writes, put one by one by a plain client.
            url = server.make_calendar("sent")
            subprocess.run([piptub, "--sync", url], cwd=work, env=environment, check=True, capture_output=True)
            texts = [text for _, text in server.items("sent").values()]
            single = server.make_calendar("single")
            start = time.monotonic()
            for n, text in enumerate(texts):
                assert server.put(f"/jobs/single/{n}.ics", text) == 201
            singles = time.monotonic() - start

            url = server.make_calendar("synced")
            os.remove(os.path.join(work, "JOB.DAT"))
            with open(os.path.join(work, "JOB.DAT"), "wb") as file:
                file.write(b"".join(record(n) for n in range(ENTRIES)))
            start = time.monotonic()
            subprocess.run([piptub, "--sync", url], cwd=work, env=environment, check=True, capture_output=True)
            synced = time.monotonic() - start

            proxy = FaultProxy(server.port)
            quiet = url.replace(str(server.port), str(proxy.port))
            for _ in range(3):  # pairs by content, then settles the token
                subprocess.run([piptub, "--sync", quiet], cwd=work, env=environment, check=True,
                               capture_output=True)
            before = len(proxy.requests)
            start = time.monotonic()
            subprocess.run([piptub, "--sync", quiet], cwd=work, env=environment, check=True, capture_output=True)
            idle = time.monotonic() - start
            requests = proxy.methods()[before:]
            proxy.close()
            return singles, synced, idle, requests
    finally:
        server.close()


results = [one_run() for _ in range(runs)]
singles = statistics.median(r[0] for r in results)
synced = statistics.median(r[1] for r in results)
idle = statistics.median(r[2] for r in results)
print(f"{ENTRIES} single PUTs by a plain client: {singles:.2f} s")
print(f"piptub --sync sending {ENTRIES} new entries: {synced:.2f} s ({synced / singles:.3f} times the single PUTs)")
print(f"a sync with nothing to do: {idle * 1000:.0f} ms, requests: {' '.join(results[-1][3])}")
