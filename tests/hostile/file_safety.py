#!/usr/bin/env python3
"""What a failing disk, a hostile folder, a signal or a second run does to
the include, through the real process in terminal mode: read errors are
reported as such, every reason is named, nothing is written through a link
or left behind, a replaced include reaches the disk first, and runs side by
side all succeed. Cases that need root (mounts, another user) or strace are
skipped without them.

    file_safety.py TINTGROVE SOURCE-ROOT
"""
import fcntl
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import harness  # noqa: E402
from harness import (BANNER, OLD, ROOT, STRACE, environment, fail, nth,  # noqa: E402
                     nth_on_new_file, varied_gradient)


def notice(base, count, *lines):
    return "\n".join([BANNER, base, "%d colors in gradient" % count] + list(lines)) + "\n"


class Folder(harness.Folder):
    """WORK/NAME with hex-bin.txt, a gradient g.json and an old include g.inc."""

    def __init__(self, work, name, stops=2000, old=True):
        super().__init__(os.path.join(work, name), SOURCE, stops, old)


def run(args, cwd, prefix=None, **kwargs):
    """The program with `args`; or, with a prefix, the prefix with `args`,
    which then name the program themselves."""
    command = list(prefix) + list(args) if prefix is not None else [PROGRAM] + list(args)
    return subprocess.run(command, cwd=cwd, capture_output=True,
                          env=environment(leak_check=False), timeout=120, **kwargs)


def expect(case, result, stdout, code):
    out = result.stdout.decode("utf-8", "replace")
    if out != stdout or result.returncode != code:
        fail(case, "exit %d (want %d)\n--- got\n%s--- want\n%s--- stderr\n%s"
             % (result.returncode, code, out, stdout, result.stderr.decode("utf-8", "replace")[-800:]))


def strace_log(folder, calls):
    log = os.path.join(WORK, "trace.log")
    subprocess.run(["strace", "-f", "-o", log, "-e", "trace=" + calls, PROGRAM, "g.json"],
                   cwd=folder.path, capture_output=True, env=environment(leak_check=False),
                   timeout=120)
    return log


# ---- Read errors are errors ----

def read_errors():
    case = "/proc/self/mem as the gradient"
    expect(case, run(["/proc/self/mem"], Folder(WORK, "mem").path),
           notice("mem.inc not created ", 0, "cannot read /proc/self/mem: input/output error"), 1)
    if not STRACE:
        print("SKIP injected read errors: no strace")
        return
    for name, pattern, line in (
            ("the gradient", r'^read\(4, "\{', "cannot read %s: input/output error"),
            ("hex-bin.txt", r'^read\(3, "00', "cannot read hex-bin.txt: input/output error")):
        folder = Folder(WORK, "read-" + name.replace(" ", "-"))
        path = folder.file("g.json")
        log = strace_log(folder, "read")
        folder.write("g.inc", OLD)
        # hex-bin.txt takes one read.
        for where in ("first", "later") if name == "the gradient" else ("first",):
            when = nth(log, "read", pattern)
            if when is None:
                fail("read error in " + name, "no read of it in the trace")
                break
            if where == "later":
                when += 5  # past the first refill: part of the file was read
            case = "%s read of %s fails" % (where, name)
            result = run(["-f", "-o", "/dev/null", "-e", "trace=read", "-e",
                          "inject=read:error=EIO:when=%d" % when, PROGRAM, path], folder.path,
                         prefix=["strace"])
            out = result.stdout.decode()
            if result.returncode != 1 or (line % path if "%s" in line else line) not in out \
                    or "g.inc not created" not in out:
                fail(case, "exit %d: %r" % (result.returncode, out))
            if folder.read("g.inc") != OLD:
                fail(case, "the old include changed")


def shared_read_errors():
    """A long gradient's reads past the first are made at offsets, shared by
    two threads: one of them failing ends the data there, as a plain read
    failing there would, and is an error all the same, whichever thread
    makes it and whatever the other has read past it."""
    if not STRACE:
        return
    folder = Folder(WORK, "read-shared", stops=20000)
    cut = Folder(WORK, "read-shared-cut", stops=0, old=False)
    data = folder.read("g.json")
    log = os.path.join(WORK, "shared.log")
    # A program linked to shared libraries has them read by the loader
    # first, with reads of other sizes: strace counts those too.
    loader = len(re.findall(r"pread64\(\d+, [^<\n]*?, (?!4096,)\d+, \d+\) =",
                            open(strace_log(folder, "pread64"), errors="replace").read()))
    folder.write("g.inc", OLD)
    for when in (1, 150):
        case = "shared read %d of the gradient fails" % when
        # strace counts each thread's calls on its own: the failed reads
        # are each thread's own, the second's and maybe the first's.
        result = run(["-f", "-o", log, "-e", "trace=pread64", "-e",
                      "inject=pread64:error=EIO:when=%d" % (loader + when), PROGRAM, "g.json"],
                     folder.path, prefix=["strace"])
        # With two threads, strace may show a call in two parts.
        failed = [int(offset) for offset in
                  re.findall(r"pread64.*, 4096, (\d+)\) = -1 EIO .*INJECTED",
                             open(log, errors="replace").read())]
        if not failed:
            fail(case, "no failed read in the trace")
            continue
        # The stops before the first failed read in the file: those of the
        # gradient cut there.
        cut.write("g.json", data[:min(failed)])
        colors = re.search(r"^(\d+) colors in gradient$",
                           run(["g.json"], cut.path).stdout.decode(), re.M)
        if colors is None or int(colors.group(1)) in (0, 20000):
            fail(case, "the gradient cut where the read failed: %r" % colors)
            continue
        expect(case, result, notice("g.inc not created ", int(colors.group(1)),
                                    "cannot read %s: input/output error" % folder.file("g.json")), 1)
        if folder.read("g.inc") != OLD:
            fail(case, "the old include changed")


def injected_reads(log):
    """(thread, file name) of each read a trace shows failed by injection,
    the file told by the descriptor it read (strace may show a call in two
    parts when threads interleave)."""
    names, opening, reading, failed = {}, {}, {}, []
    for line in open(log, encoding="utf-8", errors="replace"):
        match = re.match(r"(\d+) +(.*)", line)
        if not match:
            continue
        thread, call = match.groups()
        if call.startswith("<... openat resumed>"):
            call = opening.pop(thread, "") + call
        elif call.startswith("openat(") and "<unfinished ...>" in call:
            opening[thread] = call
            continue
        if call.startswith("read(") and "<unfinished ...>" in call:
            reading[thread] = call
            continue
        if call.startswith("<... read resumed>"):
            call = reading.pop(thread, "") + call
        opened = re.match(r'openat\(AT_FDCWD, "([^"]*)".* = (\d+)$', call)
        closed = re.match(r"close\((\d+)", call)
        read = re.match(r"read\((\d+),", call)
        if opened:
            names[opened.group(2)] = os.path.basename(opened.group(1))
        elif closed:
            names.pop(closed.group(1), None)
        elif read and "INJECTED" in call:
            failed.append((thread, names.get(read.group(1), "")))
    return failed


def batch_read_errors():
    """A long batch reads its next gradients on a second thread: a read
    failing there is that gradient's error all the same, told at its turn,
    and every other gradient is converted as in a run without the failure.
    strace counts each thread's reads on its own: the first thread's 7th
    read of its own (past the loader's) fails, one of the first files',
    and the second thread's read of the same number, one read ahead."""
    if not STRACE:
        return
    folder = os.path.join(WORK, "read-batch")
    os.makedirs(folder)
    shutil.copy(os.path.join(SOURCE, "data", "hex-bin.txt"), folder)
    # Enough files that the second thread's reads outnumber the loader's
    # (about 30 in the sanitizers' build) and the first thread's own seven.
    names = ["b%02d.json" % i for i in range(60)]
    for i, name in enumerate(names):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(varied_gradient(20 + 3 * i))
    includes = [name[:-len(".json")] + ".inc" for name in names]

    def clear():
        for include in includes:
            if os.path.exists(os.path.join(folder, include)):
                os.remove(os.path.join(folder, include))

    log = os.path.join(WORK, "batch.log")
    calls = ["-f", "-o", log, "-e", "trace=read,openat,close,clone,clone3"]
    clean = run(calls + [PROGRAM] + names, folder, prefix=["strace"])
    if clean.returncode != 0:
        fail("a batch", "the clean run: exit %d %r" % (clean.returncode, clean.stdout))
        return
    # The reads before the table's open are the loader's (a program linked
    # to shared libraries) and its sanitizer's.
    loader = 0
    for line in open(log, encoding="utf-8", errors="replace"):
        if 'hex-bin.txt"' in line and "openat" in line:
            break
        if re.match(r"\d+ +read\(", line):
            loader += 1
    new = {}
    for include in includes:
        with open(os.path.join(folder, include), "rb") as f:
            new[include] = f.read()
    clear()
    case = "a read failing in a long batch"
    result = run(calls + ["-e", "inject=read:error=EIO:when=%d" % (loader + 7), PROGRAM] + names,
                 folder, prefix=["strace"])
    lines = open(log, errors="replace").read().splitlines()
    first = next((line.split()[0] for line in lines if re.match(r"\d+ +clone3?\(", line)), None)
    failed = injected_reads(log)
    gradients = {name for _, name in failed if name in names}
    if first is None or not any(thread != first and name in names for thread, name in failed):
        fail(case, "no read of a gradient failed on a second thread: %s" % failed)
    out = result.stdout.decode("utf-8", "replace")
    told = set()
    for name, include in zip(names, includes):
        path = os.path.join(folder, include)
        if "cannot read %s: input/output error" % os.path.join(folder, name) in out:
            told.add(name)
            if "%s not created" % include not in out or os.path.exists(path):
                fail(case, "%s failed to read, but the include: %r" % (name, out))
        elif "%s created" % include not in out or not os.path.exists(path) or \
                open(path, "rb").read() != new[include]:
            fail(case, "%s: neither created as without the failure nor failed: %r" % (name, out))
    if told != gradients or result.returncode != 1:
        fail(case, "reads of %s failed, %s told, exit %d"
             % (sorted(gradients), sorted(told), result.returncode))
    clear()


def json_read_error():
    """A file in another JSON layout is read twice, by its columns and then
    as JSON: a failure of the second reading is an error all the same."""
    if not STRACE:
        return
    folder = Folder(WORK, "read-json")
    document = json.loads(folder.read("g.json").decode())
    folder.write("g.json", json.dumps(document, separators=(",", ":")).encode())
    log = strace_log(folder, "openat,read")
    folder.write("g.inc", OLD)
    # The reads after the second opening of the gradient, counted among all
    # reads as strace's `when` counts them.
    reads, opened, starts = 0, 0, []
    for line in open(log, errors="replace"):
        line = re.sub(r"^\d+ +", "", line)
        if line.startswith("openat(") and re.search(r'["/]g\.json"', line):
            opened += 1
        elif line.startswith("read("):
            reads += 1
            if opened == 2:
                starts.append(reads)
    starts = [None] + starts[:2]
    if len(starts) < 3:
        fail("JSON read error", "no second reading in the trace")
        return
    for when in starts[1:]:
        case = "read %d of the JSON reading fails" % (when - starts[1] + 1)
        result = run(["-f", "-o", "/dev/null", "-e", "trace=read", "-e",
                      "inject=read:error=EIO:when=%d" % when, PROGRAM, "g.json"], folder.path,
                     prefix=["strace"])
        expect(case, result, notice("g.inc not created ", 0,
                                    "cannot read %s: input/output error" % folder.file("g.json")), 1)
        if folder.read("g.inc") != OLD:
            fail(case, "the old include changed")


# ---- A reason for every error ----

def reasons():
    folder = Folder(WORK, "reasons")
    long_name = os.path.join(folder.path, "n" * 300 + ".json")
    os.symlink("loop.json", folder.file("loop.json"))
    for case, path, reason in (
            ("a name too long", long_name, "cannot open %s: name too long" % long_name),
            ("a link to itself", folder.file("loop.json"),
             "cannot open %s: too many links" % folder.file("loop.json"))):
        result = run([path], folder.path)
        if result.returncode != 1 or reason not in result.stdout.decode():
            fail(case, "exit %d: %r" % (result.returncode, result.stdout))
    # Standard descriptors, the table and the gradient: no room for the
    # new include's file.
    import resource

    def few_files():
        resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))
    result = run(["g.json"], folder.path, preexec_fn=few_files)
    out = result.stdout.decode()
    if not out and (b"Sanitizer" in result.stderr or b"runtime error" in result.stderr):
        print("SKIP too many open files: the sanitizer needs descriptors of its own")
    elif result.returncode != 1 or "too many open files" not in out:
        fail("too many open files", "exit %d: %r" % (result.returncode, out))
    if folder.read("g.inc") != OLD or folder.left():
        fail("too many open files", "the old include changed, or a file was left")


# ---- A temporary file that cannot be made is no licence to write in place ----

def full_file_system():
    if not ROOT:
        print("SKIP no free inodes: not root")
        return
    mount = os.path.join(WORK, "inodes")
    os.mkdir(mount)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m,nr_inodes=8", "tmpfs", mount],
                      capture_output=True).returncode != 0:
        print("SKIP no free inodes: cannot mount a tmpfs")
        return
    try:
        shutil.copy(os.path.join(SOURCE, "data", "hex-bin.txt"), mount)
        with open(os.path.join(mount, "g.json"), "wb") as f:
            f.write(varied_gradient(50))
        with open(os.path.join(mount, "g.inc"), "wb") as f:
            f.write(OLD)
        for i in range(100):  # every inode left taken
            try:
                open(os.path.join(mount, "filler%d" % i), "wb").close()
            except OSError:
                break
        result = run(["g.json"], mount)
        case = "no free inodes"
        expect(case, result, notice("g.inc not created ", 50,
                                    "cannot write %s/g.inc: disk full" % mount), 1)
        with open(os.path.join(mount, "g.inc"), "rb") as f:
            if f.read() != OLD:
                fail(case, "the old include changed")
    finally:
        subprocess.run(["umount", mount])


# ---- The new include reaches the disk before it replaces the old one ----

def flushed_before_replacing():
    if not STRACE:
        print("SKIP flush order: no strace")
        return
    for old in (True, False):
        folder = Folder(WORK, "flush-%s" % old, stops=20, old=old)
        log = strace_log(folder, "fsync,fdatasync,rename,linkat,renameat,renameat2")
        # A call that failed (a link refused because the name is taken)
        # changed nothing on the disk.
        calls = [re.sub(r"^\d+ +", "", line).split("(")[0] for line in open(log)
                 if not line.startswith("+++") and not re.search(r"= -1 E", line)]
        case = "replacing an old include" if old else "a new include"
        if old and (not calls or calls[0] != "fsync" or "rename" not in calls):
            fail(case, "calls %s: the new file is not flushed before the rename" % calls)
        if not old and "fsync" in calls:
            fail(case, "calls %s: a new include needs no flush" % calls)


def named_through_proc():
    """Where the system refuses to link a new file straight from its
    descriptor (ENOENT, before Linux 6.10 for all but root), it is named
    through /proc instead, and the direct way is not tried again."""
    if not STRACE:
        print("SKIP naming through /proc: no strace")
        return
    clean = Folder(WORK, "direct", stops=20, old=False)
    clean.write("h.json", varied_gradient(30))
    folder = Folder(WORK, "through-proc", stops=20, old=False)
    folder.write("h.json", varied_gradient(30))
    run(["g.json", "h.json"], clean.path)
    log = os.path.join(WORK, "trace.log")
    result = run(["strace", "-o", log, "-e", "trace=linkat",
                  "-e", "inject=linkat:error=ENOENT:when=1", PROGRAM, "g.json", "h.json"],
                 folder.path, prefix=[])
    case = "named through /proc"
    calls = [line for line in open(log) if line.startswith("linkat(")]
    direct = ["AT_EMPTY_PATH" in line for line in calls]
    if result.returncode != 0 or folder.left():
        fail(case, "exit %d, left %s: %s" % (result.returncode, folder.left(), result.stdout))
    for name in ("g.inc", "h.inc"):
        if folder.read(name) is None or folder.read(name) != clean.read(name):
            fail(case, "%s not as a run without the refusal writes it" % name)
    if direct != [True, False, False]:
        fail(case, "links %s: the direct way tried again, or not first" % calls)


# ---- Links never write outside the include ----

def links():
    folder = Folder(WORK, "links", stops=5)
    victim = os.path.join(WORK, "authorized_keys")
    with open(victim, "wb") as f:
        f.write(b"ssh-ed25519 AAAA the user's own key\n")
    os.remove(folder.file("g.inc"))
    os.symlink(victim, folder.file("g.inc"))
    result = run(["g.json"], folder.path)
    if result.returncode != 0:
        fail("a link as the include", "exit %d %r" % (result.returncode, result.stdout))
    with open(victim, "rb") as f:
        if f.read() != b"ssh-ed25519 AAAA the user's own key\n":
            fail("a link as the include", "the file it points to was written")
    if os.path.islink(folder.file("g.inc")) or not (folder.read("g.inc") or b"").startswith(b"//"):
        fail("a link as the include", "not replaced by the new include")


def nobody_program():
    """The program where another user can start it: a clone under a home
    folder of mode 0700 is closed to them, so they get a copy in WORK."""
    copy = os.path.join(WORK, "bin", "tintgrove")
    if not os.path.exists(copy):
        os.makedirs(os.path.dirname(copy), mode=0o755)
        shutil.copy(PROGRAM, copy)
        os.chmod(copy, 0o755)
    return copy


def as_nobody():
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)


def read_only_folder():
    if not ROOT:
        print("SKIP read-only folder: not root")
        return
    folder = Folder(WORK, "locked", stops=5)
    victim = os.path.join(WORK, "victim.inc")
    with open(victim, "wb") as f:
        f.write(OLD)
    os.chmod(victim, 0o666)
    os.chmod(folder.file("g.inc"), 0o666)
    os.symlink(victim, folder.file("link.inc"))
    shutil.copy(folder.file("g.json"), folder.file("link.json"))
    os.chmod(folder.path, 0o555)
    try:
        program = nobody_program()
        result = run([program, "g.json"], folder.path, prefix=[], preexec_fn=as_nobody)
        if result.returncode != 0 or not (folder.read("g.inc") or b"").startswith(b"//"):
            fail("read-only folder", "not written in place: %r" % result.stdout)
        result = run([program, "link.json"], folder.path, prefix=[], preexec_fn=as_nobody)
        with open(victim, "rb") as f:
            if f.read() != OLD:
                fail("read-only folder, a link as the include", "written through the link")
        if result.returncode != 1 or "cannot write %s: permission denied" % folder.file(
                "link.inc") not in result.stdout.decode():
            fail("read-only folder, a link as the include", "%r" % result.stdout)
        if STRACE:
            folder.write("g.inc", OLD)  # root writes where nobody may
            result = run(["-f", "-o", "/dev/null", "-e", "trace=ftruncate", "-e",
                          "inject=ftruncate:error=EIO", "setpriv", "--reuid=65534",
                          "--regid=65534", "--clear-groups", PROGRAM, "g.json"], folder.path,
                         prefix=["strace"])
            if result.returncode != 1 or "cannot write %s: input/output error" % folder.file(
                    "g.inc") not in result.stdout.decode():
                fail("read-only folder, emptying fails", "%r" % result.stdout)
    finally:
        os.chmod(folder.path, 0o755)


# ---- No litter ----

def child_of(pid):
    """The program strace started: the child of strace that runs it (strace
    forks short-lived children of its own at its start to probe the
    system). A loaded machine can take seconds to start it."""
    deadline = time.time() + 30
    while time.time() < deadline:
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                children = f.read().split()
            for child in children:
                try:
                    if os.readlink("/proc/%s/exe" % child) == os.path.realpath(PROGRAM):
                        return int(child)
                except OSError:
                    pass
        except OSError:
            pass
        time.sleep(0.01)
    return None


def signals():
    if not STRACE:
        print("SKIP signals: no strace")
        return
    for named in (False, True):
        probe = Folder(WORK, "signal-probe-%s" % named, stops=20)
        # Where the system has no unnamed files, opening one fails.
        inject = ["-e", "inject=openat:error=EOPNOTSUPP:when=%d" % nth(
            strace_log(probe, "openat"), "openat", "O_TMPFILE")] if named else []
        log = os.path.join(WORK, "trace.log")
        subprocess.run(["strace", "-f", "-o", log, "-e", "trace=openat,close"] + inject +
                       [PROGRAM, "g.json"], cwd=probe.path, env=environment(leak_check=False),
                       capture_output=True)
        # The close of the new file: after it comes the rename.
        when = nth_on_new_file(log, "close")
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            folder = Folder(WORK, "signal-%d-%s" % (sig, named), stops=20)
            # The run is held in that close, while the new file has a name.
            tracer = subprocess.Popen(
                ["strace", "-f", "-o", "/dev/null", "-e", "trace=openat,close"] + inject +
                ["-e", "inject=close:delay_exit=3000000:when=%d" % when, PROGRAM, "g.json"],
                cwd=folder.path, env=environment(leak_check=False), stdout=subprocess.PIPE,
                stderr=subprocess.PIPE)
            case = "%s before the rename (%s)" % (
                signal.Signals(sig).name, "named file" if named else "unnamed file")
            deadline = time.time() + 30
            while not folder.left() and time.time() < deadline:
                time.sleep(0.01)
            program = child_of(tracer.pid)
            if not folder.left() or program is None:
                fail(case, "the run never reached the rename")
                tracer.kill()
                tracer.communicate()
                continue
            os.kill(program, sig)
            tracer.communicate(timeout=60)
            if tracer.returncode not in (-sig, 128 + sig):
                fail(case, "the run did not end by the signal: %d" % tracer.returncode)
            if folder.left():
                fail(case, "left %s" % folder.left())
            if folder.read("g.inc") != OLD:
                fail(case, "the old include changed")


def killed_while_writing():
    """SIGKILL cannot be caught: where the new file has no name while it is
    written, even that leaves nothing behind."""
    if not STRACE:
        print("SKIP killed while writing: no strace")
        return
    probe = Folder(WORK, "kill-probe", stops=200)
    log = os.path.join(WORK, "trace.log")
    subprocess.run(["strace", "-f", "-o", log, "-e", "trace=openat,write", PROGRAM, "g.json"],
                   cwd=probe.path, env=environment(leak_check=False), capture_output=True)
    when = nth_on_new_file(log, "write")
    # The write to delay is found by its number in the probe's trace; on a
    # loaded machine a run can be caught elsewhere, so it is tried again.
    for attempt in range(3):
        folder = Folder(WORK, "killed-%d" % attempt, stops=200)
        tracer = subprocess.Popen(
            ["strace", "-f", "-o", "/dev/null", "-e", "trace=write", "-e",
             "inject=write:delay_enter=10000000:when=%d" % when, PROGRAM, "g.json"],
            cwd=folder.path, env=environment(leak_check=False), stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        program = child_of(tracer.pid)
        deadline = time.time() + 30
        writing = False
        while program is not None and not writing and time.time() < deadline:
            try:
                targets = [os.readlink("/proc/%d/fd/%s" % (program, n))
                           for n in os.listdir("/proc/%d/fd" % program)]
            except OSError:
                targets = []
            writing = any(t.startswith(folder.path + "/") and not t.endswith((".json", ".txt"))
                          for t in targets)
            time.sleep(0.01)
        if writing:
            os.kill(program, signal.SIGKILL)
            tracer.communicate(timeout=60)
            break
        tracer.kill()
        tracer.communicate(timeout=60)
    else:
        fail("killed while writing", "the run never started the new include")
        return
    if folder.left():
        fail("killed while writing", "left %s" % folder.left())
    if folder.read("g.inc") != OLD:
        fail("killed while writing", "the old include changed")


# ---- Readers share ----

def concurrent_runs():
    folder = Folder(WORK, "together", stops=300)
    expected_folder = Folder(WORK, "together-alone", stops=300)
    run(["g.json"], expected_folder.path)
    expected = expected_folder.read("g.inc")
    for i in range(20):
        shutil.copy(folder.file("g.json"), folder.file("g%d.json" % i))
    # Another program's lock on the table stops nobody.
    with open(folder.file("hex-bin.txt"), "rb") as table:
        fcntl.flock(table, fcntl.LOCK_EX)
        for case, names in (("twenty runs on one gradient", ["g.json"] * 20),
                            ("twenty runs on twenty gradients", ["g%d.json" % i for i in range(20)])):
            runs = [subprocess.Popen([PROGRAM, name], cwd=folder.path,
                                     env=environment(leak_check=False),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    for name in names]
            for process in runs:
                out, _ = process.communicate(timeout=120)
                if process.returncode != 0:
                    fail(case, "exit %d: %r" % (process.returncode, out))
            for name in set(names):
                include = folder.read(name.replace(".json", ".inc")) or b""
                # Only the names differ.
                base = name[:-5].encode()
                include = include.replace(b"from %s.json" % base, b"from g.json")
                include = include.replace(b"#declare %s " % base, b"#declare g ")
                if include != expected:
                    fail(case, "%s is not complete" % name)
            if folder.left():
                fail(case, "left %s" % folder.left())


# ---- Paths ----

def paths():
    folder = Folder(WORK, "paths", stops=5)
    gone = os.path.join(WORK, "gone")
    os.mkdir(gone)
    result = subprocess.run(["sh", "-c", 'cd "$1" && rmdir "$1" && exec "$2" sunset.json',
                             "sh", gone, PROGRAM], capture_output=True,
                            env=environment(leak_check=False))
    if "cannot open sunset.json: not found" not in result.stdout.decode() or \
            result.returncode != 1:
        fail("a deleted working folder", "%r" % result.stdout)
    relative = os.path.relpath(folder.file("missing.json"), "/")
    result = run([relative], "/")
    if "cannot open /%s: not found" % relative not in result.stdout.decode():
        fail("the root as working folder", "%r" % result.stdout)


def installed_at_root():
    """The program installed at / with /hex-bin.txt beside it, started from
    another folder: its own folder is /, and the table is found there."""
    if not ROOT or shutil.which("ldd") is None:
        print("SKIP installed at /: not root")
        return
    jail = os.path.join(WORK, "jail")
    os.makedirs(os.path.join(jail, "proc"))
    os.makedirs(os.path.join(jail, "work"))
    shutil.copy(PROGRAM, os.path.join(jail, "tintgrove"))
    shutil.copy(os.path.join(SOURCE, "data", "hex-bin.txt"), jail)
    with open(os.path.join(jail, "work", "g.json"), "wb") as f:
        f.write(varied_gradient(5))
    libraries = subprocess.run(["ldd", PROGRAM], capture_output=True, text=True).stdout
    for library in re.findall(r"(/\S+)", libraries):
        copy = os.path.join(jail, library.lstrip("/"))
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy(library, copy)
    proc = os.path.join(jail, "proc")
    if subprocess.run(["mount", "-t", "proc", "proc", proc], capture_output=True).returncode:
        print("SKIP installed at /: cannot mount /proc")
        return

    def enter():
        os.chroot(jail)
        os.chdir("/work")
    try:
        result = subprocess.run(["/tintgrove", "g.json"], capture_output=True,
                                env=environment(leak_check=False), preexec_fn=enter, timeout=60)
        expect("installed at /", result,
               notice("g.inc created ", 5, "4 color codes not found in hex-bin.txt (first in stop 4: #0000-9)"), 0)
        os.remove(os.path.join(jail, "hex-bin.txt"))
        result = subprocess.run(["/tintgrove", "g.json"], capture_output=True,
                                env=environment(leak_check=False), preexec_fn=enter, timeout=60)
        if "not found in the working folder, /" not in result.stdout.decode():
            fail("installed at /, no table", "%r" % result.stdout)
    finally:
        subprocess.run(["umount", proc])


def main():
    global PROGRAM, SOURCE, WORK
    PROGRAM, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    WORK = tempfile.mkdtemp()
    os.chmod(WORK, 0o755)
    try:
        for check in (read_errors, shared_read_errors, batch_read_errors, json_read_error, reasons, full_file_system,
                      flushed_before_replacing, named_through_proc, links,
                      read_only_folder, signals, killed_while_writing, concurrent_runs, paths, installed_at_root):
            check()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    return harness.finish("file safety: all cases passed")


if __name__ == "__main__":
    sys.exit(main())
