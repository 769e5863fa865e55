#!/usr/bin/env python3
"""A hostile user, a busy file server and a failing disk against the real
process: runs side by side in a read-only folder, an include that appears
while a run works, names made to forge the notice, SIGKILL where the system
has no unnamed files, leases, hard links where the include is written in
place, a NUL in JSON, an open out of memory; then the small faults each of
which would otherwise go unseen (strace's fault injection holds or fails the
one call that matters). Cases that need root or strace are skipped without
them.

    hostile_user.py TINTGROVE SOURCE-ROOT
"""
import fcntl
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import harness  # noqa: E402
from harness import (BANNER, OLD, ROOT, STRACE, environment, fail, nth,  # noqa: E402
                     nth_on_new_file)

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


class Folder(harness.Folder):
    """WORK/NAME with hex-bin.txt, a gradient g.json and, unless told not
    to, an old include g.inc."""

    def __init__(self, name, stops=200, old=True):
        super().__init__(os.path.join(WORK, name), SOURCE, stops, old)


def run(args, folder, prefix=(), **kwargs):
    env = kwargs.pop("env") if "env" in kwargs else environment(leak_check=False)
    return subprocess.run(list(prefix) + [PROGRAM] + list(args), cwd=folder.path,
                          capture_output=True, env=env, timeout=120, **kwargs)


def out(result):
    return result.stdout.decode("utf-8", "replace")


EXPECTED = {}


def expected_include(stops, options=()):
    """The include a run makes of varied_gradient(stops), in a folder of its own."""
    key = (stops,) + tuple(options)
    if key not in EXPECTED:
        folder = Folder("expected-%d-%d" % (stops, len(EXPECTED)), stops=stops, old=False)
        run(list(options) + ["g.json"], folder)
        EXPECTED[key] = folder.read("g.inc")
    return EXPECTED[key]


def trace(folder, calls, args=("g.json",), prefix=(), inject=()):
    """The program's calls of `calls` in a run in `folder`, as strace logs them."""
    log = os.path.join(WORK, "trace.log")
    subprocess.run(["strace", "-f", "-o", log, "-e", "trace=" + calls] + list(inject) +
                   list(prefix) + [PROGRAM] + list(args), cwd=folder.path,
                   capture_output=True, env=environment(leak_check=False), timeout=120)
    return log


def program_in(folder):
    """The process of the program that works in `folder`, or None: found by
    its working folder, whatever strace started in between."""
    deadline = time.time() + 30
    while time.time() < deadline:
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink("/proc/%s/cwd" % pid) == folder.path and \
                        os.readlink("/proc/%s/exe" % pid) == os.path.realpath(PROGRAM):
                    return int(pid)
            except OSError:
                pass
        time.sleep(0.01)
    return None


def calls_in(log):
    return [re.sub(r"^\d+ +", "", line).rstrip("\n") for line in open(log, errors="replace")]


def unnamed_open(folder):
    """The number of the openat that makes the include's unnamed file."""
    return nth(trace(folder, "openat"), "openat", "O_TMPFILE")


def without_unnamed_files(folder):
    """strace arguments that make the system refuse unnamed files, as FUSE
    and many network file systems do."""
    return ["-e", "inject=openat:error=EOPNOTSUPP:when=%d" % unnamed_open(folder)]


# ---- 1. Runs side by side in a read-only folder ----

def runs_side_by_side():
    """Runs that replace one include each leave it complete, in a folder
    that takes new files and in one where it is rewritten in place."""
    for locked in (False, True):
        if locked and not ROOT:
            print("SKIP runs side by side in a read-only folder: not root")
            return
        side_by_side(locked)


def side_by_side(locked):
    # Two kinds of run, whose includes differ in length: a torn include is
    # then neither.
    kinds = ([], ["--srgb"])
    expected = [expected_include(5000, kind) for kind in kinds]
    folder = Folder("together-%s" % locked, stops=5000)
    case = "four runs side by side" + (" in a read-only folder" if locked else "")
    os.chmod(folder.file("g.inc"), 0o666)
    if locked:
        os.chmod(folder.path, 0o555)
    try:
        for round in range(10):
            runs = [subprocess.Popen((NOBODY if locked else []) + [PROGRAM] + kinds[i % 2] +
                                     ["g.json"],
                                     cwd=folder.path, env=environment(leak_check=False),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    for i in range(4)]
            for process in runs:
                text, _ = process.communicate(timeout=120)
                if process.returncode != 0 or b"g.inc created" not in text:
                    fail(case, "exit %d: %r" % (process.returncode, text))
            if folder.read("g.inc") not in expected:
                fail(case, "round %d left a torn include (%d bytes)"
                     % (round, len(folder.read("g.inc"))))
                break
    finally:
        os.chmod(folder.path, 0o755)


# ---- 2. An include that appears while a run works ----

def include_appears():
    if not STRACE:
        print("SKIP an include that appears: no strace")
        return
    expected = expected_include(200)
    for named in (False, True):
        probe = Folder("appear-probe-%s" % named, old=False)
        inject = without_unnamed_files(probe) if named else []
        when = nth_on_new_file(trace(probe, "openat,write", inject=inject), "write")
        folder = Folder("appear-%s" % named, old=False)
        case = "an include that appears (%s)" % ("named file" if named else "unnamed file")
        log = os.path.join(WORK, "appear.log")
        # The run is held in its first write to the new file while another
        # program puts an include of its own at the name.
        tracer = subprocess.Popen(
            ["strace", "-f", "-o", log, "-e", "trace=openat,write,fsync,rename,linkat"] + inject +
            ["-e", "inject=write:delay_enter=2000000:when=%d" % when, PROGRAM, "g.json"],
            cwd=folder.path, env=environment(leak_check=False), stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        time.sleep(0.5)
        folder.write("g.inc", OLD)
        os.chmod(folder.file("g.inc"), 0o640)
        text, _ = tracer.communicate(timeout=60)
        if tracer.returncode != 0 or b"g.inc created" not in text:
            fail(case, "exit %d: %r" % (tracer.returncode, text))
        if folder.read("g.inc") != expected:
            fail(case, "the include is not the new one")
        mode = stat.S_IMODE(os.stat(folder.file("g.inc")).st_mode)
        if mode != 0o640:
            fail(case, "mode %o, not the one of the include it replaced" % mode)
        calls = [c.split("(")[0] for c in calls_in(log)
                 if c.startswith(("fsync", "rename", "linkat"))]
        # The one linkat that finds the name taken may come first.
        renamed = calls.index("rename") if "rename" in calls else -1
        if renamed < 0 or "fsync" not in calls[:renamed]:
            fail(case, "calls %s: not flushed before it replaced the other include" % calls)
        if folder.left():
            fail(case, "left %s" % folder.left())


# ---- 3. Names that would forge the notice ----

def forged_names():
    folder = Folder("names", old=False)
    name = "ok.inc created \nx\x1b[2J\x1b]0;title\x07\x9b2J \U0001F305"
    shown = "ok.inc created _x_[2J_]0;title__2J \U0001F305"
    os.rename(folder.file("g.json"), folder.file(name + ".json"))
    result = run([name + ".json", "missing\n.json"], folder)
    lines = out(result).split("\n")
    second = lines.index(BANNER, 1) if BANNER in lines[1:] else -1
    if result.returncode != 1 or lines[:3] != [BANNER, shown + ".inc created ",
                                               "200 colors in gradient"] or \
            lines[second:second + 4] != [BANNER, "missing_.inc not created ",
                                         "0 colors in gradient", "cannot open %s/missing_.json:"
                                         " not found" % folder.path] or \
            re.search("[\x00-\x09\x0b-\x1f\x7f-\x9f]", out(result)):
        fail("names in the terminal notice", "exit %d\n%s" % (result.returncode, out(result)))
    # The same names in zenity's box, the character beyond the BMP whole.
    stand_in = os.path.join(WORK, "bin")
    os.makedirs(stand_in, exist_ok=True)
    record = os.path.join(WORK, "zenity-args")
    with open(os.path.join(stand_in, "zenity"), "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\0" "$@" > "%s"\n' % record)
    os.chmod(os.path.join(stand_in, "zenity"), 0o755)
    env = environment(leak_check=False, DISPLAY=":97", PATH=stand_in + ":" + os.environ["PATH"])
    run(["--desktop", name + ".json"], folder, env=env)
    try:
        with open(record, "rb") as f:
            args = f.read().decode("utf-8").split("\0")
    except (OSError, UnicodeDecodeError) as error:
        fail("names in zenity's box", "no readable call: %s" % error)
        return
    text = [a for a in args if a.startswith("--text=")]
    if not text or (shown + ".inc created ") not in text[0] or "\x1b" in text[0]:
        fail("names in zenity's box", "%r" % text)


# ---- 4. SIGKILL where the system has no unnamed files ----

def killed_without_unnamed_files():
    """What SIGKILL leaves there is what the README says it may leave: the
    old include as it was, and at most one .tintgrove-* file."""
    if not STRACE:
        print("SKIP killed without unnamed files: no strace")
        return
    probe = Folder("kill-named-probe")
    inject = without_unnamed_files(probe)
    when = nth_on_new_file(trace(probe, "openat,write", inject=inject), "write")
    folder = Folder("kill-named")
    tracer = subprocess.Popen(
        ["strace", "-f", "-o", "/dev/null", "-e", "trace=openat,write"] + inject +
        ["-e", "inject=write:delay_enter=3000000:when=%d" % when, PROGRAM, "g.json"],
        cwd=folder.path, env=environment(leak_check=False), stdout=subprocess.PIPE,
        stderr=subprocess.PIPE)
    deadline = time.time() + 30
    while not folder.left() and time.time() < deadline:
        time.sleep(0.01)
    program = program_in(folder)
    if program is None or not folder.left():
        fail("killed without unnamed files", "the run never made its file")
        tracer.kill()
        tracer.communicate()
        return
    os.kill(program, signal.SIGKILL)
    tracer.communicate(timeout=60)
    if folder.read("g.inc") != OLD:
        fail("killed without unnamed files", "the old include changed")
    if len(folder.left()) > 1:
        fail("killed without unnamed files", "left %s" % folder.left())
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = " ".join(f.read().split())
    said = re.search(r"SIGKILL[^.]*`\.tintgrove-", readme)
    if not said:
        fail("killed without unnamed files", "the README does not say SIGKILL can leave it")


# ---- 5. Leases ----

def leases():
    """A file server's lease on the gradient or the table is given up when
    the run asks: the run waits for that rather than failing."""
    for name in ("g.json", "hex-bin.txt"):
        folder = Folder("lease-" + name)
        holder = subprocess.Popen(
            [sys.executable, "-c", LEASE_HOLDER, folder.file(name)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready = holder.stdout.readline().strip()
        if ready != b"held":
            holder.kill()
            holder.communicate()
            print("SKIP leases: %r" % ready)
            return
        result = run(["g.json"], folder)
        holder.kill()
        holder.communicate()
        case = "a lease on " + name
        if result.returncode != 0 or "g.inc created" not in out(result):
            fail(case, "exit %d: %r" % (result.returncode, out(result)))


LEASE_HOLDER = r"""
import fcntl, os, signal, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY)
signal.signal(signal.SIGIO, lambda *_: fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_UNLCK))
try:
    fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)
except OSError as error:
    print("no lease: %s" % error, flush=True)
    sys.exit(0)
print("held", flush=True)
time.sleep(60)
"""


# ---- 6. A hard link where the include is written in place ----

def hard_link_in_place():
    if not ROOT:
        print("SKIP a hard link in a read-only folder: not root")
        return
    folder = Folder("locked-link")
    os.chmod(folder.file("g.inc"), 0o666)
    os.link(folder.file("g.inc"), os.path.join(WORK, "other-name.inc"))
    os.chmod(folder.path, 0o555)
    try:
        result = run(["g.json"], folder, prefix=NOBODY)
    finally:
        os.chmod(folder.path, 0o755)
    case = "a hard link in a read-only folder"
    if result.returncode != 1 or "cannot write %s: has other hard links" % folder.file(
            "g.inc") not in out(result):
        fail(case, "exit %d: %r" % (result.returncode, out(result)))
    with open(os.path.join(WORK, "other-name.inc"), "rb") as f:
        if f.read() != OLD or folder.read("g.inc") != OLD:
            fail(case, "written through the link")


# ---- 7. A NUL in JSON ----

def nul_in_json():
    folder = Folder("nul", old=False)
    folder.write("g.json", b'{"stops":[{"position":0.5,\0"color":"#ABCDEF"}]}')
    result = run(["g.json"], folder)
    want = "\n".join([BANNER, "g.inc not created ", "0 colors in gradient",
                      "no color stops found in g.json: not JSON (line 1, column 27: "
                      "missing member name)"]) + "\n"
    if out(result) != want or result.returncode != 1:
        fail("a NUL outside a JSON string", "exit %d: %r" % (result.returncode, out(result)))


# ---- 8. An open out of memory ----

def open_out_of_memory():
    if not STRACE:
        print("SKIP an open out of memory: no strace")
        return
    folder = Folder("enomem")
    for name, line in (("g.json", "cannot open %s: not enough memory" % folder.file("g.json")),
                       ("hex-bin.txt", "cannot open hex-bin.txt: not enough memory")):
        when = nth(trace(folder, "openat", args=[folder.file("g.json")]), "openat",
                   r'/%s"' % re.escape(name))
        result = subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", "trace=openat", "-e",
                                 "inject=openat:error=ENOMEM:when=%d" % when, PROGRAM,
                                 folder.file("g.json")], cwd=folder.path, capture_output=True,
                                env=environment(leak_check=False), timeout=120)
        if result.returncode != 1 or line not in out(result):
            fail("ENOMEM opening " + name, "exit %d: %r" % (result.returncode, out(result)))


# ---- The small faults ----

def strace_run(folder, inject, args=("g.json",), prefix=(), **kwargs):
    return subprocess.run(["strace", "-f", "-o", "/dev/null"] + list(inject) + list(prefix) +
                          [PROGRAM] + list(args), cwd=folder.path, capture_output=True,
                          env=environment(leak_check=False), timeout=120, **kwargs)


def refused_unnamed_files():
    """The unnamed file refused in the ways a file system says it has none
    (EOPNOTSUPP, EISDIR, EINVAL) or by permission (EACCES, EPERM: an
    immutable folder), with and without an old include: the include is
    still written, through a named file or in place, and nothing is left."""
    if not STRACE:
        print("SKIP refused unnamed files: no strace")
        return
    expected = expected_include(200)
    for old in (True, False):
        for error in ("EOPNOTSUPP", "EISDIR", "EINVAL", "EACCES", "EPERM"):
            when = unnamed_open(Folder("refused-probe-%s-%s" % (error, old), old=old))
            folder = Folder("refused-%s-%s" % (error, old), old=old)
            if old:
                os.chmod(folder.file("g.inc"), 0o640)
            result = strace_run(folder, ["-e", "trace=openat", "-e",
                                         "inject=openat:error=%s:when=%d" % (error, when)],
                                preexec_fn=lambda: os.umask(0o022))
            case = "unnamed file refused with %s, %s" % (error, "old include" if old else "none")
            if not old and error in ("EACCES", "EPERM"):
                # Nothing to write in place: the folder's refusal is the reason.
                if result.returncode != 1 or "cannot write %s: permission denied" % folder.file(
                        "g.inc") not in out(result) or folder.read("g.inc") is not None:
                    fail(case, "exit %d: %r" % (result.returncode, out(result)))
                continue
            if result.returncode != 0 or "g.inc created" not in out(result):
                fail(case, "exit %d: %r" % (result.returncode, out(result)))
            if folder.read("g.inc") != expected:
                fail(case, "the include is not the new one")
                continue
            mode = stat.S_IMODE(os.stat(folder.file("g.inc")).st_mode)
            if mode != (0o640 if old else 0o644):
                fail(case, "mode %o" % mode)
            if folder.left():
                fail(case, "left %s" % folder.left())


def failed_closes():
    """A close that fails keeps no new include and never says "created":
    a brand-new include's name is taken back, and one written in place (a
    read-only folder) is reported as not written."""
    if not STRACE:
        print("SKIP failed closes: no strace")
        return
    for named in (False, True):
        probe = Folder("close-new-probe-%s" % named, old=False)
        inject = without_unnamed_files(probe) if named else []
        when = nth_on_new_file(trace(probe, "openat,close", inject=inject), "close")
        folder = Folder("close-new-%s" % named, old=False)
        result = strace_run(folder, ["-e", "trace=openat,close"] + inject +
                            ["-e", "inject=close:error=EIO:when=%d" % when])
        case = "the close of a new include fails (%s)" % ("named" if named else "unnamed")
        if result.returncode != 1 or "g.inc not created" not in out(result) or \
                "input/output error" not in out(result):
            fail(case, "exit %d: %r" % (result.returncode, out(result)))
        if folder.read("g.inc") is not None or folder.left():
            fail(case, "left %s" % os.listdir(folder.path))
    if not ROOT:
        print("SKIP a failed close in place: not root")
        return
    folder = Folder("close-in-place")
    os.chmod(folder.file("g.inc"), 0o666)
    os.chmod(folder.path, 0o555)
    try:
        log = trace(folder, "openat,close", prefix=NOBODY)
        fd, count, when = None, 0, None
        for line in calls_in(log):
            opened = re.search(r'["/]g\.inc", O_WRONLY.* = (\d+)$', line)
            if opened:
                fd = opened.group(1)
            if line.startswith("close("):
                count += 1
                if fd is not None and line.startswith("close(%s)" % fd) and when is None:
                    when = count
        if when is None:
            fail("a failed close in place", "no close of the include in the trace")
            return
        result = strace_run(folder, ["-e", "trace=openat,close", "-e",
                                     "inject=close:error=EIO:when=%d" % when], prefix=NOBODY)
    finally:
        os.chmod(folder.path, 0o755)
    if result.returncode != 1 or "g.inc not created" not in out(result) or \
            "cannot write %s: input/output error" % folder.file("g.inc") not in out(result):
        fail("a failed close in place", "exit %d: %r" % (result.returncode, out(result)))


def held_at_close(folder, nth_close, sig, preexec=None, args=("g.json",)):
    """Runs the program with its `nth_close` close held for a while, sends
    it `sig` meanwhile, and gives the finished strace process."""
    tracer = subprocess.Popen(
        ["strace", "-f", "-o", "/dev/null", "-e", "trace=openat,close", "-e",
         "inject=close:delay_exit=5000000:when=%d" % nth_close, PROGRAM] + list(args),
        cwd=folder.path, env=environment(leak_check=False), stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        preexec_fn=preexec)
    # The held close keeps its temporary name in the folder; an earlier
    # include's name passes in a moment, though a loaded machine can let a
    # poll see it: the name must still be there a little later.
    deadline = time.time() + 30
    while time.time() < deadline:
        if folder.left():
            time.sleep(0.3)
            if folder.left():
                break
        time.sleep(0.01)
    program = program_in(folder)
    if program is not None and folder.left():
        os.kill(program, sig)
    text, _ = tracer.communicate(timeout=60)
    return tracer, text


def ignored_hangup():
    """Started under nohup (SIGHUP ignored), a run goes on through a hangup."""
    if not STRACE:
        print("SKIP an ignored hangup: no strace")
        return
    probe = Folder("nohup-probe")
    when = nth_on_new_file(trace(probe, "openat,close"), "close")
    folder = Folder("nohup")
    tracer, text = held_at_close(folder, when, signal.SIGHUP,
                                 preexec=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    if tracer.returncode != 0 or folder.read("g.inc") == OLD:
        fail("SIGHUP ignored by the caller", "exit %d %r" % (tracer.returncode, text))


def fifth_of_five():
    """SIGTERM while the fifth of five includes of one run is renamed: no
    temporary file is left, however many came before."""
    if not STRACE:
        print("SKIP the fifth of five: no strace")
        return
    names = ["g%d.json" % i for i in range(5)]

    def five(name):
        folder = Folder(name)
        for n in names:
            shutil.copy(folder.file("g.json"), folder.file(n))
            folder.write(n.replace(".json", ".inc"), OLD)
        return folder
    log = trace(five("five-probe"), "openat,close", args=names)
    fd, count, closes = None, 0, []
    for line in calls_in(log):
        opened = re.search(r"O_TMPFILE.* = (\d+)$", line)
        if opened:
            fd = opened.group(1)
        if line.startswith("close("):
            count += 1
            if fd is not None and line.startswith("close(%s)" % fd):
                closes.append(count)
                fd = None
    if len(closes) != 5:
        fail("SIGTERM at the fifth of five", "closes of new files %s" % closes)
        return
    folder = five("five")
    tracer, _ = held_at_close(folder, closes[4], signal.SIGTERM, args=names)
    if tracer.returncode not in (-signal.SIGTERM, 128 + signal.SIGTERM):
        fail("SIGTERM at the fifth of five", "exit %d" % tracer.returncode)
    if folder.left():
        fail("SIGTERM at the fifth of five", "left %s" % folder.left())
    if folder.read("g4.inc") != OLD:
        fail("SIGTERM at the fifth of five", "the fifth include changed")


def second_thread_faults():
    """A long gradient is read, and its include written, on a second
    thread; a read or a write that fails there fails the run as on the
    first: the old include as it was, nothing left, and the reason said.
    strace counts each thread's calls on its own, so the 100th is the
    second thread's. The first makes fewer writes; its reads past the
    first 64 are made at offsets (pread64), shared with the second, and
    its own 100th of those may fail too, once at most, and first."""
    if not STRACE:
        print("SKIP faults on the second thread: no strace")
        return
    for call, error, said in (("pread64", "EIO", "cannot read %s: input/output error"),
                              ("write", "ENOSPC", "cannot write %s: disk full")):
        case = "a %s failing on the second thread" % call
        # The first failed read ends the sharing, and on a busy machine the
        # first thread's 100th may come first: the second thread's own 100th
        # is then never made. Tried again until it is, each try checked.
        for attempt in range(8):
            folder = Folder("second-thread-%s-%d" % (call, attempt), stops=20000)
            log = os.path.join(WORK, "second-thread.log")
            result = subprocess.run(
                ["strace", "-f", "-o", log, "-e", "trace=%s,clone,clone3" % call,
                 "-e", "inject=%s:error=%s:when=100" % (call, error), PROGRAM, "g.json"],
                cwd=folder.path, capture_output=True, env=environment(leak_check=False),
                timeout=120)
            lines = open(log, errors="replace").read().splitlines()
            threads = {line.split()[0] for line in lines if re.match(r"\d+ +%s\(" % call, line)}
            # The first thread is the one that starts the others.
            first = next((line.split()[0] for line in lines
                          if re.match(r"\d+ +clone3?\(", line)), "")
            failed = [line.split()[0] for line in lines if "INJECTED" in line]
            if len(threads) < 2 or not failed or len(failed) != len(set(failed)) or \
                    (call == "write" and len(failed) != 1):
                fail(case, "the calls were not made on two threads: %d threads, %d failed"
                     % (len(threads), len(failed)))
            file = folder.file("g.json" if call == "pread64" else "g.inc")
            if result.returncode != 1 or "g.inc not created" not in out(result) or \
                    said % file not in out(result):
                fail(case, "exit %d: %r" % (result.returncode, out(result)))
            if folder.read("g.inc") != OLD or folder.left():
                fail(case, "the old include changed, or left %s" % folder.left())
            if any(thread != first for thread in failed):
                break
        else:
            fail(case, "in eight tries, no failure on the second thread")


def main():
    global PROGRAM, SOURCE, WORK
    PROGRAM, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    WORK = tempfile.mkdtemp()
    os.chmod(WORK, 0o755)
    # Runs as another user need a program that user can reach: a clone in a
    # home folder of mode 0700 is closed to them.
    copy = os.path.join(WORK, "bin", "tintgrove")
    os.makedirs(os.path.dirname(copy), mode=0o755)
    shutil.copy(PROGRAM, copy)
    os.chmod(copy, 0o755)
    PROGRAM = copy
    try:
        for check in (runs_side_by_side, include_appears, forged_names,
                      killed_without_unnamed_files, leases, hard_link_in_place, nul_in_json,
                      open_out_of_memory, refused_unnamed_files, failed_closes, ignored_hangup,
                      fifth_of_five, second_thread_faults):
            check()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    return harness.finish("hostile user: all cases passed")


if __name__ == "__main__":
    sys.exit(main())
