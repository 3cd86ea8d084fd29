#!/usr/bin/python3
"""Measures what starting the screen program costs: the time from exec to its
first output and to its first screen (the title box, drawn after the title's
own pause) on an 80 x 25 pseudo-terminal, and its resident memory at that
point (VmRSS, and VmHWM, the peak), over several runs.

    bench/start-up.py [folder with piptub] [runs]

Each run starts piptub in a temporary folder with TERM=xterm-256color, waits
until the title screen has been drawn and the output has been quiet for a
moment, reads /proc/<pid>/status, then ends the program with SIGTERM.
"""
import fcntl, os, pty, select, signal, statistics, struct, sys, tempfile, termios, time

folder = sys.argv[1] if len(sys.argv) > 1 else "build/src"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
program = os.path.abspath(os.path.join(folder, "piptub"))


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def one_run(workdir):
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(workdir)
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", **({"LD_PRELOAD": os.environ["PRELOAD"]} if "PRELOAD" in os.environ else {})}
        os.execve(program, [program], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen = b""
    first_output = first_screen = None
    while True:
        ready, _, _ = select.select([fd], [], [], 0.3)
        if not ready:
            if first_screen is not None:
                break
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        seen += chunk
        if first_output is None:
            first_output = time.perf_counter() - start
        # The title box is drawn once the start-up question stands on it.
        if first_screen is None and b"MAKE A NEW WORK FILE" in seen:
            first_screen = time.perf_counter() - start
    rss, peak = status_kib(pid, "VmRSS"), status_kib(pid, "VmHWM")
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(fd)
    return first_screen, rss, peak, first_output


with tempfile.TemporaryDirectory() as workdir:
    results = [one_run(workdir) for _ in range(runs)]
times = [r[0] * 1000 for r in results if r[0] is not None]
outputs = [r[3] * 1000 for r in results if r[3] is not None]
print(f"{program}: {runs} runs")
print(f"  to the first output: median {statistics.median(outputs):.2f} ms, min {min(outputs):.2f} ms")
print(f"  to the first screen: median {statistics.median(times):.1f} ms, min {min(times):.1f} ms")
print(f"  resident memory there: median {statistics.median(r[1] for r in results):.0f} KiB, "
      f"peak median {statistics.median(r[2] for r in results):.0f} KiB")
