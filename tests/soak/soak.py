#!/usr/bin/python3
"""The soak: ten FTP servers searched at once, over and over, by zozevor-find and by the window.

Real servers (pyftpdlib and vsftpd on large generated trees) and misbehaving ones of our own
(badftpd.py scenarios) all listen on one port, each on an address of its own in 127.0.0.0/8, so
one --port reaches all ten of a search. Four parts:

  find    zozevor-find over ten servers, stopped by SIGINT after a random delay or left to
          finish: a sane exit status, exactly one final line and it is the last, as many rows as
          it reports, every server's lines in order, and a finished run's rows equal to the trees.
  window  window_soak drives the real window offscreen through a plan of Search and Stop at
          random moments drawn here: one final box per run that reached its end, none for a run
          replaced by the next, and a finished run's rows equal to the trees.
  exits   window_soak closes the window (Exit) in the middle of a search: the process ends with
          status 0 within two seconds.
  chaos   zozevor-find against badftpd.py's protocol chaos, a seed of its own each run, now and
          then stopped by SIGINT: every chaotic session ends within seconds, so the run must
          too, with a sane exit status and exactly one final line, the last, counting the rows.

Every program under test is the sanitizer build: any AddressSanitizer, LeakSanitizer or
UndefinedBehaviorSanitizer report fails the soak. A program that outlives its deadline is a hang:
its threads' stacks are taken with gdb (when installed) before it is killed.

    soak.py --find BIN --window BIN [--runs N] [--find-runs N] [--exits N] [--chaos-runs N]
            [--seed N] ...

Run by scripts/soak.sh. Standard library only; must run as root (vsftpd chroots). Exit status 0
when every check held, 1 otherwise; the figures are printed either way.
"""

import argparse
import collections
import ctypes
import os
import random
import re
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures")
PYTHON = "/usr/bin/python3"  # Debian's: it has pyftpdlib
VSFTPD = "/usr/sbin/vsftpd"

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: AddressSanitizer", "SUMMARY: UndefinedBehaviorSanitizer",
                   "AddressSanitizer:DEADLYSIGNAL", "ThreadSanitizer", "==ABORTING")

FINAL_LINE = re.compile(r"^Search finished, (\d+) files found!$")
SORT_FULL = "Too many rows to sort "  # zozevor-find --sort kept all the rows it may keep

# --- the servers ---------------------------------------------------------------------------------

# The small fixed tree every badftpd scenario serves.
BAD_TREE = {"c.mp3": 5, "pub/a.txt": 100, "pub/sub/b.zip": 2048}

# name: (kind, tree, rows of a finished run). Rows "exact": equal to the tree; "subset": only
# rows the tree holds (the scenario spoils listings); "none": no row at all; "endless": names
# that the endless listing makes up.
SERVERS = {
    "pyftpdlib-a": ("pyftpdlib", "A", "exact"),
    "vsftpd-a": ("vsftpd", "A", "exact"),
    "pyftpdlib-b": ("pyftpdlib", "B", "exact"),
    "vsftpd-b": ("vsftpd", "B", "exact"),
    "hang-in-listing": ("badftpd", "bad", "subset"),
    "endless-listing": ("badftpd", "bad", "endless"),
    "reset-listing": ("badftpd", "bad", "subset"),
    "silent": ("badftpd", "bad", "none"),
    "slow-reply": ("badftpd", "bad", "exact"),
    "refuse-login": ("badftpd", "bad", "none"),
    "close-on-list": ("badftpd", "bad", "subset"),
    "mlsd": ("badftpd", "bad", "exact"),
    "multiline": ("badftpd", "bad", "exact"),
    "226-before-data": ("badftpd", "bad", "subset"),
    "dos-listing": ("badftpd", "bad", "exact"),
    "unreachable": ("nothing", "bad", "none"),
}
# pyftpdlib-b takes only a named account: its entries carry credentials, and so its locations.
NAMED_ACCOUNT = ("soak", "s3cret")

# Ten servers per search. "mixed" never ends by itself (endless-listing), so it is always
# stopped; the others end in seconds with zozevor-find's timeouts ("find-*") or with the short
# ones window_soak is given ("window-finite": silent and hang-in-listing end by timeout).
REAL = ["pyftpdlib-a", "vsftpd-a", "pyftpdlib-b", "vsftpd-b"]
SETS = {
    "mixed": REAL + ["hang-in-listing", "endless-listing", "reset-listing", "silent",
                     "slow-reply", "refuse-login"],
    "find-faulty": REAL + ["reset-listing", "close-on-list", "mlsd", "multiline", "refuse-login",
                           "unreachable"],
    "find-clean": REAL + ["reset-listing", "close-on-list", "mlsd", "multiline",
                          "226-before-data", "dos-listing"],
    "window-finite": REAL + ["hang-in-listing", "silent", "reset-listing", "close-on-list",
                             "refuse-login", "unreachable"],
}
NEVER_LOGS_IN = {"silent", "refuse-login", "unreachable"}

# Patterns: "*.*" needs a dot; the narrow ones keep a finished window run's rows few enough
# that the walk, not the window, sets its pace.
PATTERNS = ["*.*", "*", "*.mp3", "file0?1*", "*a*.t?t"]
NARROW_PATTERNS = ["*.mp3", "file0?1*", "*.tar.gz", "IMG_??1?.JPG"]


def address_of(index):
    return "127.0.0.%d" % (2 + index)


# --- generated trees -----------------------------------------------------------------------------

DIR_NAMES = ["dir%04d", "area %04d", "v1.%d", "Música %d", "x_%d-y", "CAPS%d"]
FILE_NAMES = [("file%05d.txt", 30), ("file%05d.mp3", 10), ("file%05d.zip", 10),
              ("file%05d.tar.gz", 8), ("IMG_%04d.JPG", 8), ("Report %d final.pdf", 8),
              ("README%d", 6), ("café-%d.mp3", 5), ("a+b=c %d.html", 5), ("%d.iso", 5),
              ("setup%d.exe", 5)]


def draw_size(rnd):
    roll = rnd.random()
    if roll < 0.80:
        return rnd.randrange(0, 1024)
    if roll < 0.95:
        return rnd.randrange(1024, 1 << 20)
    if roll < 0.99:
        return rnd.randrange(1 << 20, 512 << 20)
    return rnd.randrange(4 << 30, 9 << 30)  # beyond 32 bits


def make_tree(root, seed, folders, files, max_depth):
    """folders folders and files files below root, drawn from seed; every file is sparse, so a
    tree of any size costs little disk. Returns {relative path: size}."""
    rnd = random.Random(seed)
    os.makedirs(root)
    dirs = [""]
    open_dirs = [""]  # those that may still get subfolders
    depth = {"": 0}
    for number in range(folders):
        parent = rnd.choice(open_dirs)
        name = rnd.choice(DIR_NAMES) % number
        path = parent + "/" + name if parent else name
        os.mkdir(os.path.join(root, path))
        dirs.append(path)
        depth[path] = depth[parent] + 1
        if depth[path] < max_depth:
            open_dirs.append(path)
    names, weights = zip(*FILE_NAMES)
    tree = {}
    for number in range(files):
        folder = rnd.choice(dirs)
        name = rnd.choices(names, weights)[0] % number
        path = folder + "/" + name if folder else name
        size = draw_size(rnd)
        with open(os.path.join(root, path), "wb") as out:
            out.truncate(size)
        tree[path] = size
    for folder, _, _ in os.walk(root):
        os.chmod(folder, 0o755)
    return tree


def wildcard(pattern):
    """The product's match: whole name, bytes, case-sensitive, "*" any run, "?" one byte."""
    parts = []
    for byte in pattern.encode():
        char = bytes([byte])
        parts.append(b".*" if char == b"*" else b"." if char == b"?" else re.escape(char))
    return re.compile(b"".join(parts), re.DOTALL)


def size_text(size):
    if size < 1024:
        return "%d bytes" % size
    if size < 1048576:
        return "%d Kbytes" % (size >> 10)
    return "%d Mbytes" % (size >> 20)


# --- processes -----------------------------------------------------------------------------------

_libc = ctypes.CDLL(None, use_errno=True)


def die_with_us():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: no server outlives the soak


def sanitizer_report(text):
    return next((mark for mark in SANITIZER_MARKS if mark in text), None)


def thread_stacks(pid):
    if not shutil.which("gdb"):
        return "(gdb is not installed: no stacks)"
    try:
        done = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=180)
        return done.stdout.decode(errors="replace")
    except (OSError, subprocess.TimeoutExpired) as error:
        return "(gdb failed: %s)" % error


class LineReader(threading.Thread):
    """Reads a stream line by line as it comes, noting when each line arrived."""

    def __init__(self, stream, handle=None):
        super().__init__(daemon=True)
        self.stream = stream
        self.handle = handle
        self.lines = []
        self.first = threading.Event()
        self.changed = threading.Condition()
        self.start()

    def run(self):
        for raw in self.stream:
            line = raw.decode("utf-8", "surrogateescape").rstrip("\n")
            if self.handle:
                self.handle(line)
            else:
                with self.changed:
                    self.lines.append((time.monotonic(), line))
                    self.changed.notify_all()
            self.first.set()
        self.first.set()
        with self.changed:
            self.changed.notify_all()

    def wait_for(self, predicate, timeout):
        """The first line for which predicate holds, or None when none came in time."""
        deadline = time.monotonic() + timeout
        seen = 0
        with self.changed:
            while True:
                for stamp, line in self.lines[seen:]:
                    if predicate(line):
                        return stamp, line
                seen = len(self.lines)
                left = deadline - time.monotonic()
                if left <= 0 or not self.is_alive():
                    return None
                self.changed.wait(min(left, 1.0))


def sanitizer_env(work):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=1:exitcode=86:" + env.get("ASAN_OPTIONS", "")
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:exitcode=87:" + env.get(
        "UBSAN_OPTIONS", "")
    env["QT_QPA_PLATFORM"] = "offscreen"
    runtime = os.path.join(work, "xdg-runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = runtime
    return env


# --- the fleet -----------------------------------------------------------------------------------


class Fleet:
    """Every server of SERVERS, each on its own loopback address, all on one port."""

    def __init__(self, work, roots):
        self.work = work
        self.roots = roots
        self.procs = []
        self.port = None
        self.address = {name: address_of(i) for i, name in enumerate(SERVERS)}

    def entry(self, name):
        if name == "pyftpdlib-b":
            return "%s:%s@%s" % (NAMED_ACCOUNT[0], NAMED_ACCOUNT[1], self.address[name])
        return self.address[name]

    def shown(self, name):
        """How lines and rows name the server: its entry without the password."""
        if name == "pyftpdlib-b":
            return "%s@%s" % (NAMED_ACCOUNT[0], self.address[name])
        return self.address[name]

    def start(self):
        for _ in range(5):
            try:
                self._start_all()
                return
            except RuntimeError as error:
                self.stop()
                print("  servers did not start (%s); again" % error, flush=True)
        raise SystemExit("soak: the servers would not start")

    def _start_all(self):
        self.port = self._free_port()
        for name, (kind, tree, _) in SERVERS.items():
            if kind == "pyftpdlib":
                argv = [PYTHON, os.path.join(FIXTURES, "pyftpd.py"), "--root", self.roots[tree]]
                if name == "pyftpdlib-b":
                    argv += ["--no-anonymous", "--user", NAMED_ACCOUNT[0], "--password",
                             NAMED_ACCOUNT[1]]
                self._start_script(name, argv)
            elif kind == "badftpd":
                self._start_script(name, [PYTHON, os.path.join(FIXTURES, "badftpd.py"),
                                          "--scenario", name])
            elif kind == "vsftpd":
                self._start_vsftpd(name, self.roots[tree])
        self._check_unreachable()

    def _free_port(self):
        """A port that every address can listen on, below the kernel's range for ephemeral
        ports: thousands of passive data connections leave TIME_WAIT sockets on ephemeral
        ports of the servers' addresses, and a listener on one of those would be refused."""
        low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
        rnd = random.SystemRandom()
        for _ in range(100):
            port = rnd.randrange(10000, max(low, 10001))
            try:
                for address in self.address.values():
                    with socket.socket() as probe:
                        probe.bind((address, port))
                return port
            except OSError:
                continue
        raise RuntimeError("no port is free on every address")

    def _log(self, name):
        return open(os.path.join(self.work, "server-%s.log" % name), "ab")

    def _start_script(self, name, argv):
        argv = argv + ["--host", self.address[name], "--port", str(self.port)]
        with self._log(name) as log:
            proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=log, preexec_fn=die_with_us)
        self.procs.append(proc)
        ready, _, _ = select.select([proc.stdout], [], [], 20)
        line = proc.stdout.readline().decode() if ready else ""
        if line.split() != ["PORT", str(self.port)]:
            raise RuntimeError("%s did not start" % name)

    def _start_vsftpd(self, name, root):
        os.makedirs("/var/run/vsftpd/empty", exist_ok=True)
        conf = os.path.join(self.work, "vsftpd-%s.conf" % name)
        with open(conf, "w") as out:
            out.write("\n".join([
                "listen=YES", "listen_ipv6=NO", "listen_address=%s" % self.address[name],
                "listen_port=%d" % self.port, "background=NO", "anonymous_enable=YES",
                "anon_root=%s" % root, "no_anon_password=YES", "local_enable=NO",
                "write_enable=NO", "seccomp_sandbox=NO", "isolate=NO", "isolate_network=NO",
                "pasv_enable=YES", "connect_from_port_20=NO",
                "secure_chroot_dir=/var/run/vsftpd/empty", "xferlog_enable=NO",
                "dirlist_enable=YES", "hide_ids=NO", "max_clients=1000", "max_per_ip=1000",
                ""]))
        with self._log(name) as log:
            proc = subprocess.Popen([VSFTPD, conf], stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=log, preexec_fn=die_with_us)
        self.procs.append(proc)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and proc.poll() is None:
            try:
                with socket.create_connection((self.address[name], self.port), timeout=2) as c:
                    if c.recv(4).startswith(b"220"):
                        return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("%s did not start" % name)

    def _check_unreachable(self):
        try:
            socket.create_connection((self.address["unreachable"], self.port), timeout=2).close()
        except OSError:
            return
        raise RuntimeError("something answers on %s" % self.address["unreachable"])

    def stop(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.terminate()
        for proc in self.procs:
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.procs = []


# --- what a search must show ----------------------------------------------------------------------


class Expectations:
    """The rows each server may show, and must show when a search of it ran to its end."""

    ENDLESS_ROW = re.compile(r"^file\d{9}\.txt$")

    def __init__(self, fleet, trees):
        self.fleet = fleet
        self.trees = trees
        self.server_of_text = {}  # server text (entry without directory) -> name
        for name in SERVERS:
            self.server_of_text[fleet.shown(name)] = name
        self._cache = {}

    def rows(self, name, pattern):
        """{location: size text} of every file of the server's tree that matches pattern."""
        key = (name, pattern)
        if key not in self._cache:
            match = wildcard(pattern)
            tree = self.trees[SERVERS[name][1]] if SERVERS[name][2] != "none" else {}
            prefix = self.fleet.shown(name) + "/"
            self._cache[key] = {
                prefix + path: size_text(size) for path, size in tree.items()
                if match.fullmatch(path.rsplit("/", 1)[-1].encode())}
        return self._cache[key]

    def check_rows(self, rows, servers, pattern, finished):
        """Problems with rows [(location, size text)] of one search of servers: a row of no
        server searched, a row no tree holds, a row twice; and when the search finished, a row
        missing from a server whose rows are exact."""
        problems = []
        by_server = collections.defaultdict(list)
        for location, text in rows:
            name = self.server_of_text.get(location.split("/", 1)[0])
            if name not in servers:
                problems.append("a row of no server searched: %s" % location)
                continue
            by_server[name].append((location, text))
        match = wildcard(pattern)
        for name in servers:
            shown = by_server.get(name, [])
            rule = SERVERS[name][2]
            counted = collections.Counter(location for location, _ in shown)
            twice = [location for location, n in counted.items() if n > 1]
            if twice:
                problems.append("%s: %d locations shown more than once, e.g. %s"
                                % (name, len(twice), twice[0]))
            if rule == "endless":
                for location, text in shown:
                    leaf = location.rsplit("/", 1)[-1]
                    if not (self.ENDLESS_ROW.match(leaf) and text == "10 bytes"
                            and match.fullmatch(leaf.encode())):
                        problems.append("%s: a row it never listed: %s" % (name, location))
                        break
                continue
            expected = self.rows(name, pattern)
            wrong = [(l, t) for l, t in shown if expected.get(l) != t]
            if wrong:
                problems.append("%s: %d rows the tree does not hold, e.g. %s %s (tree: %s)"
                                % (name, len(wrong), wrong[0][0], wrong[0][1],
                                   expected.get(wrong[0][0], "no such file")))
            if finished and rule == "exact":
                missing = set(expected) - set(counted)
                if missing:
                    problems.append("%s: finished with %d of %d rows; missing e.g. %s"
                                    % (name, len(set(counted)), len(expected), min(missing)))
        return problems


class Tally:
    """How the workers ended, per server: the faults the product survived."""

    KINDS = ("finished", "aborted", "can't connect", "refused")

    def __init__(self, fleet):
        self.counts = collections.defaultdict(collections.Counter)
        self.name_of_entry = {fleet.shown(name): name for name in SERVERS}
        self.refusals = collections.Counter()

    def classify(self, line):
        """(kind, server text) for a line that ends a worker, else (None, None)."""
        for kind, form in (("finished", r"^Search finished on server (.*)!$"),
                           ("aborted", r"^Search aborted on server (.*)!$"),
                           ("can't connect", r"^Can't connect to (.*)!$")):
            found = re.match(form, line)
            if found:
                return kind, found.group(1)
        return None, None

    def add(self, kind, name):
        self.counts[name][kind] += 1


# --- part 1: zozevor-find -------------------------------------------------------------------------


class Part:
    """What both parts share: the plan's options, the servers, what the trees hold, the tallies."""

    def __init__(self, options, fleet, expectations, tally, figures, failures, env, rnd):
        self.options = options
        self.fleet = fleet
        self.expect = expectations
        self.tally = tally
        self.figures = figures
        self.failures = failures
        self.env = env
        self.rnd = rnd


class FindPart(Part):
    def __init__(self, *args):
        super().__init__(*args)
        self.durations = collections.defaultdict(list)  # set -> seconds of finished runs
        self.slowest_stop = ""

    def horizon(self):
        """How long a search of ten servers takes to finish: stops are drawn within it."""
        done = [seconds for runs in self.durations.values() for seconds in runs]
        return statistics.median(done) if done else 8.0

    def plan(self, index):
        set_name = ("mixed", "find-faulty", "find-clean")[index % 3]
        pattern = self.rnd.choice(PATTERNS)
        first = set_name != "mixed" and not self.durations.get(set_name)
        if first or (set_name != "mixed" and self.rnd.random() < self.options.finish_share):
            return set_name, pattern, None
        if self.rnd.random() < 0.15:
            delay = self.rnd.uniform(0, 0.4)  # while workers connect and log in
        else:
            delay = self.rnd.uniform(0, self.horizon())
        return set_name, pattern, delay

    def run(self, count):
        started = time.monotonic()
        for index in range(count):
            set_name, pattern, delay = self.plan(index)
            self.one(index, set_name, pattern, delay)
            if (index + 1) % 10 == 0 or index + 1 == count:
                print("  find: %d of %d runs, %d failures, %.0f s" % (
                    index + 1, count, len(self.failures), time.monotonic() - started),
                    flush=True)
        self.figures["find seconds"] = time.monotonic() - started
        print("  find: longest SIGINT to exit: %s" % (self.slowest_stop or "none"), flush=True)
        done = [seconds for runs in self.durations.values() for seconds in runs]
        if done:
            self.figures["find finished median"] = statistics.median(done)
            self.figures["find finished max"] = max(done)

    def one(self, index, set_name, pattern, delay):
        servers = SETS[set_name]
        entries = [self.fleet.entry(name) for name in servers]
        command = [self.options.find, "--pattern", pattern, "--port", str(self.fleet.port)]
        # Now and then active data connections, and rows sorted once the run is over.
        if self.rnd.random() < 0.2:
            command.append("--active")
            self.figures["find runs active"] += 1
        sort = self.rnd.choice([None, None, "files", "size"])
        if sort:
            command += ["--sort", sort]
            self.figures["find runs sorted"] += 1
        command += entries
        label = "find #%d (%s, pattern %s, %s)" % (
            index, set_name, pattern, "left to finish" if delay is None
            else "SIGINT after %.2f s" % delay)
        rows = []
        endless_rows = [0]
        endless_text = self.fleet.shown("endless-listing") + "/"

        def take_row(line):
            fields = line.split("\t")
            if line.startswith(endless_text) and len(fields) == 3:
                # Counted, not kept: there may be millions. Their form is checked on a sample.
                endless_rows[0] += 1
                if endless_rows[0] % 1000 != 1:
                    return
            rows.append(tuple(fields))

        begun = time.monotonic()
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env)
        out = LineReader(proc.stdout, take_row)
        err = LineReader(proc.stderr)
        interrupted_at = None
        problems = []
        if delay is not None:
            if not err.first.wait(60):
                problems.append("no line on standard error within 60 s")
            try:
                proc.wait(timeout=delay)
            except subprocess.TimeoutExpired:
                proc.send_signal(signal.SIGINT)
                interrupted_at = time.monotonic()
        deadline = self.options.stop_deadline if delay is not None else self.options.finish_deadline
        try:
            proc.wait(timeout=deadline)
        except subprocess.TimeoutExpired:
            stacks = thread_stacks(proc.pid)
            proc.kill()
            proc.wait()
            out.join(10)
            err.join(10)
            self.fail(label, "HANG: still running %g s after %s" % (
                deadline, "SIGINT" if delay is not None else "its start"), command, err,
                stacks)
            self.figures["find hangs"] += 1
            return
        ended = time.monotonic()
        out.join(30)
        err.join(30)
        lines = [line for _, line in err.lines]
        status = proc.returncode

        self.figures["find runs"] += 1
        self.figures["servers searched"] += len(servers)
        if interrupted_at is not None and ended - interrupted_at > self.figures[
                "find SIGINT-to-exit max"]:
            self.figures["find SIGINT-to-exit max"] = ended - interrupted_at
            self.slowest_stop = label
        report = sanitizer_report("\n".join(lines))
        if report:
            self.figures["sanitizer reports"] += 1
            problems.append("sanitizer report (%s)" % report)

        finals = [i for i, line in enumerate(lines) if FINAL_LINE.match(line)]
        if len(finals) != 1:
            problems.append("%d final lines" % len(finals))
        elif finals[0] != len(lines) - 1:
            problems.append("the final line is not the last: %r follows" % lines[-1])
        row_count = len(rows) - len([r for r in rows if r[0].startswith(endless_text)]) \
            + endless_rows[0]
        if finals:
            reported = int(FINAL_LINE.match(lines[finals[-1]]).group(1))
            if reported != row_count:
                problems.append("the final line says %d files, standard output has %d rows"
                                % (reported, row_count))
        malformed = [r for r in rows if len(r) != 3]
        if malformed:
            problems.append("%d rows not of three fields, e.g. %r" % (len(malformed),
                                                                       malformed[0]))

        ends = self.worker_lines(lines, servers, entries, problems)
        aborted = any(kind == "aborted" for kind in ends.values())
        # A SIGINT that comes once the search has ended and its last line is out may end the
        # program the default way, as it would any program.
        late_interrupt = (status == -signal.SIGINT and interrupted_at is not None
                          and len(finals) == 1)
        if status == 130 and interrupted_at is not None:
            finished = False
            self.figures["find runs stopped"] += 1
        elif status == 1 and sort and any(line.startswith(SORT_FULL) for line in lines):
            # The rows kept for sorting reached their bound: the search stopped itself there.
            finished = False
            self.figures["find runs stopped at the sort bound"] += 1
        elif (status in (0, 1) or late_interrupt) and not aborted and len(ends) == len(servers):
            finished = True
            self.figures["find runs finished"] += 1
            self.figures["find SIGINTs after the end"] += interrupted_at is not None
            logged_in = not any(name in NEVER_LOGS_IN for name in servers)
            if not late_interrupt and status != (0 if logged_in else 1):
                problems.append("exit status %d after a search where %s" % (
                    status, "every server logged in" if logged_in else "a log-in failed"))
            if interrupted_at is None:
                self.durations[set_name].append(ended - begun)
        else:
            finished = False
            problems.append("exit status %d (%s, %d of %d servers ended, %s)" % (
                status, "SIGINT sent" if interrupted_at else "no SIGINT", len(ends),
                len(servers), "some aborted" if aborted else "none aborted"))

        checked = [(r[0], r[1]) for r in rows if len(r) == 3]
        problems += self.expect.check_rows(checked, servers, pattern, finished)
        self.figures["rows"] += row_count
        if finished:
            self.figures["rows checked exactly"] += sum(
                1 for location, _ in checked
                if SERVERS.get(self.expect.server_of_text.get(location.split("/", 1)[0]),
                               ("", "", ""))[2] == "exact")
        if problems:
            self.fail(label, "; ".join(problems), command, err)

    def worker_lines(self, lines, servers, entries, problems):
        """Each server's worker: at most one start, and exactly one end line once started, in
        order. Returns {server: how it ended}."""
        started = {}
        ends = {}
        refusals = []
        for line in lines:
            if line.startswith("Connecting to the ") and line.endswith("..."):
                entry = line[len("Connecting to the "):-3]
                name = self.tally.name_of_entry.get(entry)
                if name not in servers or name in started:
                    problems.append("unexpected %r" % line)
                started[name] = True
                continue
            if (line.startswith("Login OK! Searching on ") or FINAL_LINE.match(line)
                    or line.startswith(SORT_FULL)):
                continue
            kind, text = self.tally.classify(line)
            if kind is None:
                refusals.append(line)
                continue
            name = self.tally.name_of_entry.get(text)
            if name not in started or name in ends:
                problems.append("%r out of order" % line)
                continue
            ends[name] = kind
        # A refusal is the server's own text and does not name it: it belongs to the servers
        # that started and said nothing else.
        silent = [name for name in started if name not in ends]
        if len(refusals) > len(silent):
            problems.append("lines of no server: %r" % refusals)
        for name, text in zip(sorted(silent, key=lambda n: n != "refuse-login"), refusals):
            ends[name] = "refused"
            self.tally.refusals[text] += 1
        for name in started:
            if name not in ends:
                problems.append("%s started and never ended" % name)
        for name, kind in ends.items():
            self.tally.add(kind, name)
        return ends

    def fail(self, label, what, command, err, stacks=None):
        keep = os.path.join(self.options.work, "failures")
        os.makedirs(keep, exist_ok=True)
        stem = os.path.join(keep, re.sub(r"[^\w.-]+", "_", label.split(" (")[0]))
        with open(stem + ".stderr", "w", errors="replace") as out:
            out.write("\n".join(line for _, line in err.lines) + "\n")
        if stacks:
            with open(stem + ".stacks", "w") as out:
                out.write(stacks)
        self.failures.append("%s: %s\n    reproduce (servers of this soak running): %s\n"
                             "    standard error: %s.stderr%s" % (
                                 label, what, " ".join(repr(a) if " " in a or "*" in a or "?" in a
                                                       else a for a in command), stem,
                                 "\n    stacks: %s.stacks" % stem if stacks else ""))
        print("  FAIL %s: %s" % (label, what), flush=True)


# --- part 2: the window, Search and Stop ----------------------------------------------------------


class WindowPart(Part):
    def __init__(self, *args):
        super().__init__(*args)
        self.out = os.path.join(self.options.work, "window")
        os.makedirs(self.out, exist_ok=True)
        self.lists = {}
        for set_name in ("mixed", "window-finite"):
            path = os.path.join(self.out, set_name + ".fsl")
            with open(path, "w") as out:
                out.write("".join(self.fleet.entry(name) + "\n" for name in SETS[set_name]))
            self.lists[set_name] = path

    def draw_plan(self, count):
        plan = []
        for index in range(count):
            set_name = self.rnd.choice(("mixed", "window-finite"))
            first_finite = set_name == "window-finite" and not any(
                p[0] == "window-finite" and p[2] == "finish" for p in plan)
            if set_name == "window-finite" and (
                    first_finite or self.rnd.random() < self.options.window_finish_share):
                plan.append((set_name, self.rnd.choice(NARROW_PATTERNS), "finish", 0))
                continue
            end = self.rnd.choice(("stop-wait", "stop-replace"))
            if self.rnd.random() < 0.2:
                delay = self.rnd.randrange(0, 1200)  # while the workers are still being started
            else:
                delay = self.rnd.randrange(0, self.options.window_max_delay_ms)
            plan.append((set_name, self.rnd.choice(PATTERNS), end, delay))
        return plan

    def run(self, count):
        started = time.monotonic()
        plan = self.draw_plan(count)
        plan_file = os.path.join(self.out, "plan.tsv")
        with open(plan_file, "w") as out:
            for set_name, pattern, end, delay in plan:
                out.write("%s\t%s\t%s\t%s\t%d\n" % (set_name, self.lists[set_name], pattern, end,
                                                    delay))
        command = [self.options.window, "--port", str(self.fleet.port), "--timeout-ms",
                   str(self.options.window_timeout_ms), "--plan", plan_file, "--out", self.out,
                   "--finish-deadline-ms", str(int(self.options.finish_deadline * 1000)),
                   "--stop-deadline-ms", str(int(self.options.stop_deadline * 1000))]
        proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env)
        out = LineReader(proc.stdout)
        err = LineReader(proc.stderr)
        # Silence longer than the longest single wait window_soak may make is a hang.
        quiet_limit = self.options.finish_deadline + 60
        seen = 0
        last_line = time.monotonic()
        hang = None
        while proc.poll() is None:
            with out.changed:
                out.changed.wait(1.0)
                fresh = out.lines[seen:]
                seen = len(out.lines)
            for _, line in fresh:
                last_line = time.monotonic()
                if line.startswith("END ") and int(line.split()[1]) % 25 == 24:
                    print("  window: %d of %d runs, %.0f s" % (
                        int(line.split()[1]) + 1, count, time.monotonic() - started), flush=True)
                if line.startswith("HANG "):
                    hang = line
            if hang or time.monotonic() - last_line > quiet_limit:
                hang = hang or "HANG: no word from window_soak for %d s" % quiet_limit
                stacks = thread_stacks(proc.pid)
                with open(os.path.join(self.out, "hang.stacks"), "w") as keep:
                    keep.write(stacks)
                proc.stdin.close()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
                break
        proc.wait()
        out.join(10)
        err.join(10)
        self.figures["window seconds"] = time.monotonic() - started
        lines = [line for _, line in out.lines]
        errors = "\n".join(line for _, line in err.lines)
        with open(os.path.join(self.out, "window_soak.stderr"), "w", errors="replace") as keep:
            keep.write(errors)
        with open(os.path.join(self.out, "window_soak.stdout"), "w", errors="replace") as keep:
            keep.write("\n".join(lines) + "\n")
        reproduce = " ".join(command)

        problems = [line for line in lines if line.startswith("FAIL ")]
        if hang:
            self.figures["window hangs"] += 1
            problems.append(hang + " (stacks: %s)" % os.path.join(self.out, "hang.stacks"))
        report = sanitizer_report(errors)
        if report:
            self.figures["sanitizer reports"] += 1
            problems.append("sanitizer report (%s); see %s" % (
                report, os.path.join(self.out, "window_soak.stderr")))
        if proc.returncode != 0 and not problems:
            problems.append("window_soak ended with status %d" % proc.returncode)
        if not any(line.startswith("DONE ") for line in lines) and not hang:
            problems.append("window_soak did not finish its plan")

        for line in lines:
            if not line.startswith("END "):
                continue
            fields = line.split()
            index, outcome = int(fields[1]), fields[2]
            values = dict(field.split("=", 1) for field in fields[3:])
            self.figures["window runs"] += 1
            self.figures["window runs " + outcome] += 1
            self.figures["servers searched"] += len(SETS[plan[index][0]])
            self.figures["rows"] += int(values["rows"])
            if outcome == "stopped":
                self.figures["window Stop-to-box max"] = max(
                    self.figures["window Stop-to-box max"], int(values["stop_to_box_ms"]) / 1000)
            if outcome == "completed":
                set_name, pattern = plan[index][0], plan[index][1]
                rows = self.read_rows(index)
                found = self.expect.check_rows(rows, SETS[set_name], pattern, True)
                if found:
                    problems.append("run %d (%s, pattern %s): %s" % (index, set_name, pattern,
                                                                     "; ".join(found)))
                self.figures["rows checked exactly"] += sum(
                    1 for location, _ in rows
                    if SERVERS[self.expect.server_of_text.get(location.split("/", 1)[0],
                                                              "unreachable")][2] == "exact")
        self.tally_messages()
        for problem in problems:
            self.failures.append("window: %s\n    plan and output: %s\n    reproduce (servers "
                                 "of this soak running): %s" % (problem, self.out, reproduce))
            print("  FAIL window: %s" % problem, flush=True)

    def read_rows(self, index):
        rows = []
        with open(os.path.join(self.out, "rows-%d.tsv" % index), "rb") as found:
            for raw in found:
                location, _, text = raw.decode("utf-8", "surrogateescape").rstrip(
                    "\n").partition("\t")
                rows.append((location, text))
        return rows

    def tally_messages(self):
        path = os.path.join(self.out, "messages.txt")
        if not os.path.exists(path):
            return
        with open(path, "rb") as lines:
            for raw in lines:
                line = raw.decode("utf-8", "surrogateescape").rstrip("\n")
                kind, text = self.tally.classify(line)
                if kind:
                    self.tally.add(kind, self.tally.name_of_entry.get(text, text))
                elif not (line.startswith("Connecting to the ") or
                          line.startswith("Login OK! Searching on ") or line == "Search started"):
                    self.tally.add("refused", "refuse-login" if "530" in line else line)
                    self.tally.refusals[line] += 1


# --- part 3: Exit in the middle of a search -------------------------------------------------------


class ExitPart:
    def __init__(self, options, fleet, figures, failures, env, rnd, lists):
        self.options = options
        self.fleet = fleet
        self.figures = figures
        self.failures = failures
        self.env = env
        self.rnd = rnd
        self.lists = lists

    def run(self, count):
        started = time.monotonic()
        for index in range(count):
            set_name = ("mixed", "window-finite")[index % 2]
            after = self.rnd.randrange(0, 200) if self.rnd.random() < 0.2 else \
                self.rnd.randrange(0, self.options.window_max_delay_ms)
            self.one(index, set_name, after)
            if (index + 1) % 10 == 0 or index + 1 == count:
                print("  exits: %d of %d, %d failures, %.0f s" % (
                    index + 1, count, len(self.failures), time.monotonic() - started), flush=True)
        self.figures["exit seconds"] = time.monotonic() - started

    def one(self, index, set_name, after):
        command = [self.options.window, "--port", str(self.fleet.port), "--timeout-ms",
                   str(self.options.window_timeout_ms), "--list", self.lists[set_name],
                   "--exit-after-ms", str(after), "--pattern", self.rnd.choice(PATTERNS)]
        label = "exit #%d (%s, Exit after %d ms)" % (index, set_name, after)
        proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env)
        out = LineReader(proc.stdout)
        err = LineReader(proc.stderr)
        problems = []
        exit_line = out.wait_for(lambda line: line.startswith("EXIT "), 60 + after / 1000)
        if exit_line is None:
            problems.append("no Exit within %d s" % (60 + after / 1000))
        limit = self.options.exit_limit
        try:
            proc.wait(timeout=limit + 20)
        except subprocess.TimeoutExpired:
            stacks = thread_stacks(proc.pid)
            proc.kill()
            proc.wait()
            self.figures["exit hangs"] += 1
            problems.append("HANG: still running %g s after Exit" % (limit + 20))
            path = os.path.join(self.options.work, "failures", "exit-%d.stacks" % index)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as keep:
                keep.write(stacks)
            problems.append("stacks: %s" % path)
        gone = time.monotonic()
        out.join(10)
        err.join(10)
        lines = [line for _, line in out.lines]
        errors = "\n".join(line for _, line in err.lines)
        self.figures["exits"] += 1
        if exit_line is not None:
            took = gone - exit_line[0]
            self.figures["Exit-to-end max"] = max(self.figures["Exit-to-end max"], took)
            if took > limit:
                problems.append("the process ended %.2f s after Exit (limit %.1f s)" % (took,
                                                                                     limit))
            if "searching=1" in exit_line[1]:
                self.figures["exits during a search"] += 1
        if proc.returncode != 0:
            problems.append("exit status %d" % proc.returncode)
        problems += [line for line in lines if line.startswith("FAIL ")]
        if not any(line.startswith("CLOSED ") for line in lines):
            problems.append("no CLOSED line")
        report = sanitizer_report(errors)
        if report:
            self.figures["sanitizer reports"] += 1
            problems.append("sanitizer report (%s)" % report)
        if problems:
            path = os.path.join(self.options.work, "failures", "exit-%d.stderr" % index)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", errors="replace") as keep:
                keep.write(errors)
            self.failures.append("%s: %s\n    reproduce (servers of this soak running): %s\n"
                                 "    standard error: %s" % (label, "; ".join(problems),
                                                             " ".join(command), path))
            print("  FAIL %s: %s" % (label, "; ".join(problems)), flush=True)


# --- part 4: protocol chaos -----------------------------------------------------------------------

# Entries of one chaotic server; a run takes one to four of them, each a session of its own.
CHAOS_ENTRIES = ["127.0.0.1", "127.0.0.1/pub", "u:p@127.0.0.1", "127.0.0.1/pub/sub"]


class ChaosPart:
    def __init__(self, options, figures, failures, env, rnd):
        self.options = options
        self.figures = figures
        self.failures = failures
        self.env = env
        self.rnd = rnd

    def run(self, count):
        started = time.monotonic()
        for index in range(count):
            self.one(index, self.options.seed * 1000 + index)
            if (index + 1) % 10 == 0 or index + 1 == count:
                print("  chaos: %d of %d runs, %d failures, %.0f s" % (
                    index + 1, count, len(self.failures), time.monotonic() - started),
                    flush=True)
        self.figures["chaos seconds"] = time.monotonic() - started

    def start_server(self, seed):
        argv = [PYTHON, os.path.join(FIXTURES, "badftpd.py"), "--scenario", "chaos", "--seed",
                str(seed), "--session-seconds", str(self.options.chaos_session_seconds)]
        with open(os.path.join(self.options.work, "server-chaos.log"), "ab") as log:
            server = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=log, preexec_fn=die_with_us)
        ready, _, _ = select.select([server.stdout], [], [], 20)
        line = server.stdout.readline().decode().split() if ready else []
        if len(line) != 2 or line[0] != "PORT":
            server.kill()
            server.wait()
            raise SystemExit("soak: badftpd.py --scenario chaos did not start")
        return server, argv, int(line[1])

    def one(self, index, seed):
        server, server_argv, port = self.start_server(seed)
        entries = self.rnd.sample(CHAOS_ENTRIES, self.rnd.randint(1, len(CHAOS_ENTRIES)))
        command = [self.options.find, "--pattern", self.rnd.choice(PATTERNS), "--port", str(port)]
        if self.rnd.random() < 0.2:
            command += ["--sort", self.rnd.choice(["files", "size"])]
        command += entries
        delay = None
        if self.rnd.random() < 0.3:
            delay = self.rnd.uniform(0, self.options.chaos_session_seconds)
        label = "chaos #%d (seed %d, %d servers, %s)" % (
            index, seed, len(entries), "left to finish" if delay is None
            else "SIGINT after %.2f s" % delay)
        problems = []
        try:
            begun = time.monotonic()
            proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, env=self.env)
            out = LineReader(proc.stdout)
            err = LineReader(proc.stderr)
            interrupted = False
            if delay is not None:
                try:
                    proc.wait(timeout=delay)
                except subprocess.TimeoutExpired:
                    proc.send_signal(signal.SIGINT)
                    interrupted = True
            try:
                proc.wait(timeout=self.options.chaos_bound)
            except subprocess.TimeoutExpired:
                stacks = thread_stacks(proc.pid)
                proc.kill()
                proc.wait()
                self.figures["chaos hangs"] += 1
                problems.append("HANG: still running %g s after its start" %
                                self.options.chaos_bound)
                self.keep(index, "stacks", stacks)
            took = time.monotonic() - begun
            out.join(30)
            err.join(30)
        finally:
            server.terminate()
            server.wait()
        lines = [line for _, line in err.lines]
        rows = [line for _, line in out.lines]
        status = proc.returncode
        self.figures["chaos runs"] += 1
        self.figures["chaos longest run"] = max(self.figures["chaos longest run"], took)
        report = sanitizer_report("\n".join(lines))
        if report:
            self.figures["sanitizer reports"] += 1
            problems.append("sanitizer report (%s)" % report)
        finals = [i for i, line in enumerate(lines) if FINAL_LINE.match(line)]
        if len(finals) != 1 or finals[0] != len(lines) - 1:
            problems.append("%d final lines, the last of %d lines at %s" % (
                len(finals), len(lines), finals[-1] if finals else "none"))
        elif int(FINAL_LINE.match(lines[-1]).group(1)) != len(rows):
            problems.append("the final line says %s, standard output has %d rows" % (
                lines[-1], len(rows)))
        # A SIGINT after the last line may end the program the default way.
        if status == 130 and interrupted:
            self.figures["chaos runs stopped"] += 1
        elif status in (0, 1) or (status == -signal.SIGINT and interrupted and finals):
            self.figures["chaos runs ended %s" % status] += 1
        else:
            problems.append("exit status %d" % status)
        if problems:
            path = self.keep(index, "stderr", "\n".join(lines) + "\n")
            self.failures.append("%s: %s\n    reproduce: %s (prints its port), then %s\n"
                                 "    standard error: %s" % (
                                     label, "; ".join(problems), " ".join(server_argv),
                                     " ".join(repr(a) if " " in a or "*" in a or "?" in a
                                              else a for a in command), path))
            print("  FAIL %s: %s" % (label, "; ".join(problems)), flush=True)

    def keep(self, index, kind, text):
        path = os.path.join(self.options.work, "failures", "chaos-%d.%s" % (index, kind))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", errors="replace") as out:
            out.write(text)
        return path


# --- the whole soak -------------------------------------------------------------------------------


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--find", required=True, help="zozevor-find of the sanitizer build")
    parser.add_argument("--window", required=True, help="window_soak of the sanitizer build")
    parser.add_argument("--runs", type=int, default=300,
                        help="Search/Stop runs of the window (default 300)")
    parser.add_argument("--find-runs", type=int, default=None,
                        help="zozevor-find runs (default: a third of --runs, at least 3)")
    parser.add_argument("--exits", type=int, default=50, help="Exits during a search (50)")
    parser.add_argument("--chaos-runs", type=int, default=200,
                        help="zozevor-find runs against protocol chaos (200)")
    parser.add_argument("--chaos-session-seconds", type=float, default=2.0,
                        help="a chaotic session ends this long after it began")
    parser.add_argument("--chaos-bound", type=float, default=40,
                        help="seconds a chaos run may take before it is a hang")
    parser.add_argument("--seed", type=int, default=None, help="default: drawn and printed")
    parser.add_argument("--folders", type=int, default=2000,
                        help="folders of the larger tree (the other has half)")
    parser.add_argument("--files", type=int, default=20000,
                        help="files of the larger tree (the other has half)")
    parser.add_argument("--work", default=None, help="default: a new folder under /tmp")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--finish-share", type=float, default=0.35,
                        help="share of finite zozevor-find runs left to finish")
    parser.add_argument("--window-finish-share", type=float, default=0.07,
                        help="share of finite window runs left to finish")
    parser.add_argument("--window-max-delay-ms", type=int, default=3000)
    parser.add_argument("--window-timeout-ms", type=int, default=5000,
                        help="the window's connect, reply and data timeouts")
    parser.add_argument("--finish-deadline", type=float, default=600,
                        help="seconds a run left to finish may take before it is a hang")
    parser.add_argument("--stop-deadline", type=float, default=30,
                        help="seconds from Stop (SIGINT) to the end before it is a hang")
    parser.add_argument("--exit-limit", type=float, default=2.0,
                        help="seconds from Exit to the end of the process")
    parser.add_argument("--parts", default="find,window,exits,chaos")
    options = parser.parse_args()
    if options.find_runs is None:
        options.find_runs = max(3, options.runs // 3)
    return options


def print_figures(options, fleet, trees, figures, tally, failures, total):
    print("\n== Soak figures (seed %d) ==" % options.seed)
    print("servers: %d on port %d, one loopback address each (%s..%s); ten per search" % (
        len(SERVERS), fleet.port or 0, address_of(0), address_of(len(SERVERS) - 1)))
    print("  trees: A %d folders, %d files (pyftpdlib-a, vsftpd-a); B %d folders, %d files "
          "(pyftpdlib-b with a named account, vsftpd-b)" % (
              options.folders, len(trees["A"]), options.folders // 2, len(trees["B"])))
    print("zozevor-find: %d runs: %d finished (median %.1f s, longest %.1f s; %d of them with "
          "a SIGINT that came too late to stop them), %d stopped by SIGINT; longest SIGINT to "
          "exit %.2f s; %.0f s" % (
              figures["find runs"], figures["find runs finished"],
              figures["find finished median"], figures["find finished max"],
              figures["find SIGINTs after the end"], figures["find runs stopped"],
              figures["find SIGINT-to-exit max"], figures["find seconds"]))
    print("  %d of them with active data connections, %d with rows sorted at the end (%d "
          "stopped at the bound of rows kept)" % (
              figures["find runs active"], figures["find runs sorted"],
              figures["find runs stopped at the sort bound"]))
    print("window: %d runs: %d finished, %d stopped (a final box each), %d replaced by the next "
          "Search (no box); longest Stop to final box %.2f s; %.0f s" % (
              figures["window runs"], figures["window runs completed"],
              figures["window runs stopped"], figures["window runs replaced"],
              figures["window Stop-to-box max"], figures["window seconds"]))
    print("exits: %d, %d of them during a search; longest Exit to process end %.2f s; %.0f s" % (
        figures["exits"], figures["exits during a search"], figures["Exit-to-end max"],
        figures["exit seconds"]))
    print("chaos: %d runs: %d ended with status 0, %d with status 1, %d stopped by SIGINT; "
          "longest run %.2f s; %.0f s" % (
              figures["chaos runs"], figures["chaos runs ended 0"],
              figures["chaos runs ended 1"], figures["chaos runs stopped"],
              figures["chaos longest run"], figures["chaos seconds"]))
    print("servers searched: %d; rows: %d, of which %d checked exactly against the trees" % (
        figures["servers searched"], figures["rows"], figures["rows checked exactly"]))
    print("faults survived (how each server's workers ended, both parts):")
    print("  %-18s %9s %9s %14s %8s" % ("server", "finished", "aborted", "can't connect",
                                         "refused"))
    for name in SERVERS:
        counts = tally.counts.get(name)
        if counts:
            print("  %-18s %9d %9d %14d %8d" % (name, *(counts[k] for k in Tally.KINDS)))
    for text, count in tally.refusals.most_common():
        print("  refusal line %r: %d" % (text, count))
    print("sanitizer reports: %d; hangs: %d; failures: %d" % (
        figures["sanitizer reports"],
        figures["find hangs"] + figures["window hangs"] + figures["exit hangs"] +
        figures["chaos hangs"], len(failures)))
    print("time: %.0f s in all" % total)


def main():
    options = parse_arguments()
    if options.seed is None:
        options.seed = random.SystemRandom().randrange(1 << 31)
    if os.geteuid() != 0:
        raise SystemExit("soak: run as root (vsftpd chroots)")
    for program in (options.find, options.window):
        if not os.access(program, os.X_OK):
            raise SystemExit("soak: %s is not an executable" % program)
    own_work = options.work is None
    options.work = options.work or tempfile.mkdtemp(prefix="zozevor-soak-")
    os.makedirs(options.work, exist_ok=True)
    os.chmod(options.work, 0o755)  # vsftpd's user must reach the trees
    print("soak: seed %d, work folder %s" % (options.seed, options.work), flush=True)
    rnd = random.Random(options.seed)
    began = time.monotonic()
    figures = collections.Counter()
    failures = []

    parts = options.parts.split(",")
    # The chaos part brings its own server: the trees and the fleet only serve the others.
    fleet_needed = any(part in parts for part in ("find", "window", "exits"))
    roots = {"A": os.path.join(options.work, "tree-a"), "B": os.path.join(options.work, "tree-b")}
    trees = {"A": {}, "B": {}, "bad": BAD_TREE}
    if fleet_needed:
        print("generating trees...", flush=True)
        trees["A"] = make_tree(roots["A"], options.seed, options.folders, options.files, 5)
        trees["B"] = make_tree(roots["B"], options.seed + 1, options.folders // 2,
                               options.files // 2, 9)
        print("  %.0f s" % (time.monotonic() - began), flush=True)

    fleet = Fleet(options.work, roots)
    tally = Tally(fleet)
    env = sanitizer_env(options.work)
    try:
        if fleet_needed:
            print("starting %d servers..." % len(SERVERS), flush=True)
            fleet.start()
            print("  port %d" % fleet.port, flush=True)
        expectations = Expectations(fleet, trees)
        window = None
        if "find" in parts and options.find_runs:
            print("zozevor-find: %d runs over ten servers each" % options.find_runs, flush=True)
            FindPart(options, fleet, expectations, tally, figures, failures, env, rnd).run(
                options.find_runs)
        if "window" in parts or "exits" in parts:
            window = WindowPart(options, fleet, expectations, tally, figures, failures, env, rnd)
        if "window" in parts and options.runs:
            print("window: %d runs of Search and Stop" % options.runs, flush=True)
            window.run(options.runs)
        if "exits" in parts and options.exits:
            print("window: %d Exits during a search" % options.exits, flush=True)
            ExitPart(options, fleet, figures, failures, env, rnd, window.lists).run(options.exits)
        if "chaos" in parts and options.chaos_runs:
            print("zozevor-find: %d runs against protocol chaos" % options.chaos_runs, flush=True)
            ChaosPart(options, figures, failures, env, rnd).run(options.chaos_runs)
    finally:
        fleet.stop()
    print_figures(options, fleet, trees, figures, tally, failures, time.monotonic() - began)
    if failures:
        print("\n== %d failures ==" % len(failures))
        for failure in failures:
            print("- " + failure)
        print("\nwork folder kept: %s" % options.work)
        return 1
    if own_work and not options.keep:
        shutil.rmtree(options.work, ignore_errors=True)
    else:
        print("work folder kept: %s" % options.work)
    print("\nsoak passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
