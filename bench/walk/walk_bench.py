#!/usr/bin/python3
"""Times a full walk of one FTP server by zozevor-find and by rclone with 8 connections and with
one, against vsftpd and pyftpdlib on loopback, interleaved, the median of three: a large tree on
plain loopback, then a 500-folder tree with added delay
(run inside a network namespace by netdelay), because round trips, not bandwidth, decide how
fast a real search is. Also reports zozevor-find's peak memory, and its memory over time during
a listing that never ends.

    bench/walk/run.sh            (builds zozevor-find, installs what is missing, runs this)
"""
import argparse
import hashlib
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def make_tree(root, top, mid, leaf, files_per_dir):
    """top x mid x leaf folders below the root (plus the top and mid levels themselves), every
    folder holding files_per_dir files of a few types."""
    dirs = 0
    files = 0
    exts = ["txt", "zip", "mp3", "c", "bin", "iso", "tar", "sh", "doc", "dat"]

    def fill(path):
        nonlocal dirs, files
        os.makedirs(path, exist_ok=True)
        dirs += 1
        for i in range(files_per_dir):
            with open(os.path.join(path, "file%03d.%s" % (i, exts[i % len(exts)])), "wb") as f:
                f.write(b"x" * (i * 37 % 1000))
            files += 1

    for a in range(top):
        pa = os.path.join(root, "area%02d" % a)
        fill(pa)
        for b in range(mid):
            pb = os.path.join(pa, "group%02d" % b)
            fill(pb)
            for c in range(leaf):
                fill(os.path.join(pb, "set%02d" % c))
    for root_dir, subdirs, names in os.walk(root):
        os.chmod(root_dir, 0o755)
    return dirs, files


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_banner(port, deadline):
    while time.time() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as c:
                if c.recv(4).startswith(b"220"):
                    return True
        except OSError:
            time.sleep(0.05)
    return False


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1; its "sha256:" fingerprint."""
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=Zozevor bench",
                    "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.chmod(key, 0o644)
    with open(cert) as pem:
        der = ssl.PEM_cert_to_DER_cert(pem.read())
    return cert, key, "sha256:" + hashlib.sha256(der).hexdigest()


class Vsftpd:
    def __init__(self, root, workdir, tls=False, one_process=False):
        self.port = free_port()
        self.fingerprint = None
        extra = []
        if tls:
            # Offered, not forced: the same server walks plain and over TLS.
            cert, key, self.fingerprint = make_certificate(workdir)
            extra = ["ssl_enable=YES", "allow_anon_ssl=YES", "ssl_ciphers=HIGH",
                     "rsa_cert_file=%s" % cert, "rsa_private_key_file=%s" % key]
        os.makedirs("/var/run/vsftpd/empty", exist_ok=True)
        conf = os.path.join(workdir, "vsftpd-%d.conf" % self.port)
        with open(conf, "w") as f:
            f.write("\n".join([
                "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1",
                "listen_port=%d" % self.port, "background=NO",
                "anonymous_enable=YES", "anon_root=%s" % root, "no_anon_password=YES",
                "local_enable=NO", "write_enable=NO", "seccomp_sandbox=NO",
                "isolate=NO", "isolate_network=NO", "pasv_enable=YES",
                "connect_from_port_20=NO", "secure_chroot_dir=/var/run/vsftpd/empty",
                "xferlog_enable=NO", "dirlist_enable=YES", "hide_ids=NO",
                "max_clients=200", "max_per_ip=200"] + extra +
                (["one_process_model=YES"] if one_process else []) + [""]))
        self.proc = subprocess.Popen(["vsftpd", conf])
        if not wait_banner(self.port, time.time() + 10):
            raise SystemExit("vsftpd did not start")

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def timed(cmd, env=None):
    """Wall time and the peak resident memory (KiB) of one command, from its own accounting."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    texts = {}

    def drain(name, stream):
        texts[name] = stream.read()

    readers = [threading.Thread(target=drain, args=(name, stream))
               for name, stream in (("out", proc.stdout), ("err", proc.stderr))]
    for reader in readers:
        reader.start()
    # Reaped here rather than by Popen, so that its own resource usage can be read.
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    for reader in readers:
        reader.join()
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.stderr.write("command failed (%d): %s\n%s\n" % (
            proc.returncode, " ".join(cmd), texts["err"].decode(errors="replace")[-2000:]))
    return elapsed, usage.ru_maxrss, texts["out"]


def rclone_remote(port):
    obscured = subprocess.run(["rclone", "obscure", "guest"], stdout=subprocess.PIPE,
                              check=True).stdout.decode().strip()
    return ":ftp,host=127.0.0.1,port=%d,user=anonymous,pass=%s:" % (port, obscured)


class Pyftpd:
    """The test suite's pyftpdlib server (MLSD over data connections), anonymous, read-only."""

    def __init__(self, root):
        script = os.path.join(HERE, "..", "..", "tests", "fixtures", "pyftpd.py")
        # It ends when its stdin closes, so it gets a pipe of its own.
        self.proc = subprocess.Popen(["/usr/bin/python3", script, "--root", root],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.proc.stdout.readline().decode()
        if not line.startswith("PORT "):
            raise SystemExit("pyftpdlib did not start")
        self.port = int(line.split()[1])

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def walk_all(find, servers, dirs, files, rtt_ms, label, rounds, slow_rounds):
    """Every tool on every server, interleaved round by round; the median of each."""
    print("\n== %s: %d folders, %d files%s; median of %d ==" % (
        label, dirs, files, ", %.0f ms round trip" % rtt_ms if rtt_ms else "", rounds))
    tools = [("zozevor-find", rounds,
              lambda port: [find, "--pattern", "*", "--port", str(port), "127.0.0.1"]),
             ("rclone --checkers 8", rounds,
              lambda port: ["rclone", "lsf", "-R", "--checkers", "8", rclone_remote(port)]),
             ("rclone --checkers 1", slow_rounds,
              lambda port: ["rclone", "lsf", "-R", "--checkers", "1", rclone_remote(port)])]
    times = {}
    peaks = {}
    for round_index in range(max(rounds, slow_rounds)):
        for name, server in servers:
            for tool, tool_rounds, command in tools:
                if round_index >= tool_rounds:
                    continue
                t, peak, out = timed(command(server.port))
                lines = out.count(b"\n")
                want = files if tool == "zozevor-find" else files + dirs
                if lines != want:
                    print("  WARNING: %s on %s gave %d lines, expected %d" % (tool, name, lines,
                                                                              want))
                times.setdefault((name, tool), []).append(t)
                if tool == "zozevor-find":
                    peaks[name] = max(peaks.get(name, 0), peak)
    for name, _ in servers:
        ours = median(times[(name, "zozevor-find")])
        print("%s:" % name)
        for tool, _, _ in tools:
            t = median(times[(name, tool)])
            extra = ""
            if tool == "zozevor-find":
                extra = "  peak %.1f MB" % (peaks.get(name, 0) / 1024)
                if rtt_ms:
                    extra += "  %.2f round trips per folder" % (t * 1000 / rtt_ms / dirs)
            else:
                extra = "  zozevor-find / this = %.2f" % (ours / t)
            print("  %-20s %8.2f s  (%s)%s" % (tool, t, " ".join("%.2f" % x for x in
                                                                times[(name, tool)]), extra))


def endless_listing_memory(find, seconds, options=("--pattern", "nothing-matches"),
                           label="endless listing"):
    """zozevor-find's resident memory while a server lists one folder forever."""
    bad = os.path.join(HERE, "..", "..", "tests", "fixtures", "badftpd.py")
    if not os.path.exists(bad):
        print("\n(no badftpd.py: endless listing skipped)")
        return
    # The server ends when its stdin closes, so it gets a pipe of its own.
    server = subprocess.Popen(["/usr/bin/python3", bad, "--scenario", "endless-listing"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    line = server.stdout.readline().decode()
    port = int(line.split()[1])
    proc = subprocess.Popen([find, *options, "--port", str(port), "127.0.0.1"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples = []
    peak = 0
    start = time.time()
    ended = False
    while time.time() - start < seconds:
        time.sleep(seconds / 10)
        # Looked at without reaping it, so that its own accounting can be read below.
        if os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None:
            ended = True
            break
        try:
            with open("/proc/%d/status" % proc.pid) as f:
                for l in f:
                    if l.startswith("VmRSS:"):
                        samples.append(int(l.split()[1]))
                    if l.startswith("VmHWM:"):
                        peak = int(l.split()[1])
        except OSError:
            break
    # With --sort the run ends by itself once the rows kept reach their bound; its own
    # accounting then gives the peak, sorting included.
    if ended:
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        peak = usage.ru_maxrss
        stopped = "ended by itself, status %d" % proc.returncode
    else:
        proc.send_signal(signal.SIGINT)
        try:
            proc.wait(timeout=5)
            stopped = "stopped by SIGINT"
        except subprocess.TimeoutExpired:
            proc.kill()
            stopped = "DID NOT STOP on SIGINT"
    server.terminate()
    server.wait()
    print("\n== %s, %d s ==" % (label, seconds))
    print("zozevor-find resident memory (MB): %s; peak %.1f; %s" % (
        " ".join("%.1f" % (s / 1024) for s in samples), peak / 1024, stopped))


def walk_tls(find, root, work, files, rtt_ms, label, rounds):
    """zozevor-find's walk over TLS against plain FTP, each on one vsftpd that offers both.

    Two vsftpd set-ups: the usual one, where a process of its own holds the control
    connection's TLS and the session's process asks it, over a socket pair, for every command
    line and every reply it writes; and one_process_model, where the session's process does
    its TLS itself. What TLS costs the client shows on the second; the first adds the
    server's own cost per command and reply."""
    print("\n== %s: TLS against plain on one vsftpd%s; median of %d ==" % (
        label, ", %.0f ms round trip" % rtt_ms if rtt_ms else "", rounds))
    for name, one_process in (("vsftpd", False), ("vsftpd one_process_model", True)):
        server = Vsftpd(root, work, tls=True, one_process=one_process)
        try:
            plain_cmd = [find, "--pattern", "*", "--tls", "off", "--port", str(server.port),
                         "127.0.0.1"]
            tls_cmd = [find, "--pattern", "*", "--trust", server.fingerprint,
                       "ftpes://127.0.0.1:%d" % server.port]
            times = {"plain": [], "TLS": []}
            for _ in range(rounds):
                for kind, cmd in (("plain", plain_cmd), ("TLS", tls_cmd)):
                    t, _, out = timed(cmd)
                    rows = out.count(b"\n")
                    if rows != files:
                        print("  WARNING: %s over %s found %d rows, the tree holds %d files"
                              % (name, kind, rows, files))
                    times[kind].append(t)
            plain, secure = median(times["plain"]), median(times["TLS"])
            print("%s:" % name)
            for kind in ("plain", "TLS"):
                print("  zozevor-find %-5s %8.2f s  (%s)" % (
                    kind, median(times[kind]), " ".join("%.2f" % x for x in times[kind])))
            print("  TLS / plain = %.2f" % (secure / plain))
            if rtt_ms:
                print("  TLS - plain = %.0f ms = %.1f round trips" % (
                    (secure - plain) * 1000, (secure - plain) * 1000 / rtt_ms))
        finally:
            server.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--find", required=True, help="the zozevor-find binary")
    ap.add_argument("--size", choices=["large", "medium", "small", "none"], default="large")
    ap.add_argument("--rtt-ms", type=float, default=0, help="the round trip the network adds")
    ap.add_argument("--rounds", type=int, default=3, help="timed runs of each tool; the median")
    ap.add_argument("--slow-rounds", type=int, default=0,
                    help="runs of rclone --checkers 1 (default: --rounds)")
    ap.add_argument("--servers", default="vsftpd,pyftpdlib",
                    help="servers the tools walk, or none (for --tls alone)")
    ap.add_argument("--endless-seconds", type=int, default=0)
    ap.add_argument("--tls", action="store_true",
                    help="also walk over TLS against plain FTP on a vsftpd that offers TLS")
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="zozevor-bench-")
    os.chmod(work, 0o755)
    try:
        root = os.path.join(work, "tree")
        if args.size == "large":
            dirs, files = make_tree(root, 50, 9, 10, 10)   # 5,000 folders, 50,000 files
        elif args.size == "medium":
            dirs, files = make_tree(root, 5, 9, 10, 10)    # 500 folders, 5,000 files
        elif args.size == "small":
            dirs, files = make_tree(root, 5, 4, 4, 10)     # 105 folders, 1,050 files
        if args.size != "none":
            servers = []
            try:
                for name in args.servers.split(",") if args.servers != "none" else []:
                    servers.append((name, Vsftpd(root, work) if name == "vsftpd"
                                    else Pyftpd(root)))
                if servers:
                    walk_all(args.find, servers, dirs, files, args.rtt_ms,
                             "%s tree" % args.size, args.rounds, args.slow_rounds or args.rounds)
            finally:
                for _, server in servers:
                    server.stop()
            if args.tls:
                walk_tls(args.find, root, work, files, args.rtt_ms, "%s tree" % args.size,
                         args.rounds)
        if args.endless_seconds:
            endless_listing_memory(args.find, args.endless_seconds)
            endless_listing_memory(args.find, args.endless_seconds,
                                   ("--pattern", "*", "--sort", "files"),
                                   "endless listing with --sort files")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
