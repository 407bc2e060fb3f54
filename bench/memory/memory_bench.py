#!/usr/bin/python3
"""Peak resident memory of zozevor-find, for a while, against servers that would make it hold
more and more, and against an honest large tree:

    wide-dirs          a million subfolders in every listing, at every depth
    wide-dirs-8000     the same with names of 8,000 bytes
    fresh-ids          a tree without end over MLSD, a thousand subfolders in every folder,
                       each with a new unique fact of 8,000 bytes
    sort-endless       --sort on a listing that never ends
    honest-tree        vsftpd serving 5,000 folders and 50,000 files (walked to its end)

The hostile servers are badftpd.py scenarios (tests/fixtures); the honest tree is made as
bench/walk makes it. Each hostile run lasts --seconds (60 by default) and is then stopped with
SIGINT; memory is sampled all along, and the peak is the kernel's high-water mark. A run that
grows past --kill-above-mb is killed there, so that a broken bound cannot take the machine down.
Targets: under 256 MB whatever a server sends, and under 50 MB on the honest tree.

    bench/memory/run.sh [--seconds N] [--cases a,b] [--find BIN]
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
BADFTPD = os.path.join(ROOT, "tests", "fixtures", "badftpd.py")
PYTHON = "/usr/bin/python3"

HOSTILE_LIMIT_MB = 256
HONEST_LIMIT_MB = 50

# name: (badftpd scenario, its options, zozevor-find options)
HOSTILE = {
    "wide-dirs": ("wide-dirs", [], []),
    "wide-dirs-8000": ("wide-dirs", ["--name-length", "8000"], []),
    "fresh-ids": ("fresh-ids", ["--width", "1000", "--id-length", "8000"], []),
    "sort-endless": ("endless-listing", [], ["--sort", "files"]),
}
CASES = list(HOSTILE) + ["honest-tree"]


def kib_of(pid, field):
    """A VmRSS-like field of /proc/pid/status in KiB, or None once the process is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


class Counter(threading.Thread):
    """Counts the lines of a stream without keeping them."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream = stream
        self.lines = 0
        self.start()

    def run(self):
        while True:
            chunk = self.stream.read(1 << 20)
            if not chunk:
                return
            self.lines += chunk.count(b"\n")


def measure(command, seconds, kill_above_kib):
    """Runs command for at most seconds, then SIGINT. Returns a dict of figures."""
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    rows = Counter(proc.stdout)
    messages = Counter(proc.stderr)

    def reap(block):
        """(status, usage) once the process has ended; the usage holds its own peak."""
        pid, status, usage = os.wait4(proc.pid, 0 if block else os.WNOHANG)
        return (status, usage) if pid == proc.pid else None

    began = time.monotonic()
    samples = []  # (seconds, resident KiB)
    figures = {"peak": 0, "killed": None}

    def sample_until(deadline, keep=True):
        """Samples until the process ends or deadline; (status, usage) if it ended."""
        while time.monotonic() < deadline:
            now = time.monotonic() - began
            rss = kib_of(proc.pid, "VmRSS")
            if rss is not None:
                if keep:
                    samples.append((now, rss))
                figures["peak"] = max(figures["peak"], kib_of(proc.pid, "VmHWM") or rss)
            if figures["peak"] > kill_above_kib:
                os.kill(proc.pid, signal.SIGKILL)
                figures["killed"] = now
                return reap(True)
            time.sleep(0.25 if keep else 0.05)
            reaped = reap(False)
            if reaped is not None:
                return reaped
        return None

    reaped = sample_until(began + seconds)
    ended = reaped is not None and figures["killed"] is None
    stop_took = None
    if reaped is None:
        stopped_at = time.monotonic()
        os.kill(proc.pid, signal.SIGINT)
        reaped = sample_until(stopped_at + 30, keep=False)
        if reaped is None:
            os.kill(proc.pid, signal.SIGKILL)
            stop_took = float("inf")
        elif figures["killed"] is None:
            stop_took = time.monotonic() - stopped_at
    status, usage = reaped or reap(True)
    proc.returncode = os.waitstatus_to_exitcode(status)
    rows.join(10)
    messages.join(10)
    return {"peak": max(figures["peak"], usage.ru_maxrss), "samples": samples,
            "killed": figures["killed"], "stop": stop_took, "ran": time.monotonic() - began,
            "rows": rows.lines, "ended": ended, "status": proc.returncode}


def start_badftpd(scenario, options):
    # The server ends when its stdin closes, so it gets a pipe of its own.
    server = subprocess.Popen([PYTHON, BADFTPD, "--scenario", scenario] + options,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    line = server.stdout.readline().decode().split()
    if len(line) != 2 or line[0] != "PORT":
        raise SystemExit("badftpd.py --scenario %s did not start" % scenario)
    return server, int(line[1])


def hostile(find, name, seconds, kill_above_kib):
    scenario, server_options, find_options = HOSTILE[name]
    server, port = start_badftpd(scenario, server_options)
    try:
        return measure([find, "--pattern", "*", "--port", str(port)] + find_options +
                       ["127.0.0.1"], seconds, kill_above_kib)
    finally:
        server.terminate()
        server.wait()


def honest(find):
    sys.path.insert(0, os.path.join(ROOT, "bench", "walk"))
    import walk_bench  # the tree and the vsftpd of the walk benchmark

    work = tempfile.mkdtemp(prefix="zozevor-memory-")
    os.chmod(work, 0o755)
    try:
        root = os.path.join(work, "tree")
        folders, files = walk_bench.make_tree(root, 50, 9, 10, 10)
        server = walk_bench.Vsftpd(root, work)
        try:
            figures = measure([find, "--pattern", "*", "--port", str(server.port),
                               "127.0.0.1"], 600, 2048 * 1024)
        finally:
            server.stop()
        figures["tree"] = "%d folders, %d files" % (folders, files)
        if figures["rows"] != files:
            figures["warning"] = "found %d rows of %d files" % (figures["rows"], files)
        return figures
    finally:
        shutil.rmtree(work, ignore_errors=True)


def report(name, figures, limit_mb):
    peak = (figures["peak"] or 0) / 1024
    if figures["killed"] is not None:
        verdict = "OVER (killed at %.0f s, above the safety cap)" % figures["killed"]
    else:
        verdict = "under %d MB" % limit_mb if peak < limit_mb else "OVER %d MB" % limit_mb
    how = "walked to its end" if figures["ended"] else "ran %.0f s" % figures["ran"]
    if figures["stop"] == float("inf"):
        how += ", still running 30 s after SIGINT (killed)"
    elif figures["stop"] is not None:
        how += ", SIGINT to exit %.2f s" % figures["stop"]
    print("%-15s peak %7.1f MB  %-22s %s; %d rows" % (name, peak, verdict, how, figures["rows"]))
    if figures["samples"]:
        step = max(1, len(figures["samples"]) // 12)
        print("                resident MB over time: %s" % " ".join(
            "%.0fs:%.0f" % (t, kib / 1024) for t, kib in figures["samples"][::step]))
    for key in ("tree", "warning"):
        if key in figures:
            print("                %s: %s" % (key, figures[key]))
    return figures["killed"] is None and peak < limit_mb


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--find", required=True, help="the zozevor-find binary")
    parser.add_argument("--seconds", type=float, default=60,
                        help="how long each hostile server is searched (default 60)")
    parser.add_argument("--cases", default=",".join(CASES), help="of: " + ", ".join(CASES))
    parser.add_argument("--kill-above-mb", type=int, default=2048,
                        help="a run that grows past this is killed (default 2048)")
    arguments = parser.parse_args()
    cases = arguments.cases.split(",")
    unknown = [case for case in cases if case not in CASES]
    if unknown:
        parser.error("unknown cases: %s" % ", ".join(unknown))

    print("== peak resident memory of %s ==" % arguments.find)
    held = True
    for name in cases:
        if name == "honest-tree":
            if os.geteuid() != 0:
                print("%-15s skipped: vsftpd needs root" % name)
                continue
            held = report(name, honest(arguments.find), HONEST_LIMIT_MB) and held
        else:
            figures = hostile(arguments.find, name, arguments.seconds,
                              arguments.kill_above_mb * 1024)
            held = report(name, figures, HOSTILE_LIMIT_MB) and held
        sys.stdout.flush()
    print("every bound held" if held else "a bound did not hold")
    return 0 if held else 1


if __name__ == "__main__":
    sys.exit(main())
