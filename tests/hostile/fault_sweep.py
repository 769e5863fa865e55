#!/usr/bin/env python3
"""Every file call of a conversion failing in turn: with strace's fault
injection, each read, write, close, rename, openat, fsync, fchmod, linkat and
ftruncate of a 2,000-stop conversion that replaces an old include fails once,
one run per call. After each run the include is the old one byte for byte or
the complete new one, no temporary file is left, and the notice and the exit
code say which.

    fault_sweep.py TINTGROVE SOURCE-ROOT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from file_calls import gradient  # noqa: E402

# Each call with the errors it meets in life. An openat refused by
# permission sends the include to the in-place write; EOPNOTSUPP is a file
# system without unnamed files.
ERRORS = {
    "read": ["EIO"],
    "write": ["ENOSPC", "EIO"],
    "close": ["EIO"],
    "rename": ["EBUSY"],
    "openat": ["EIO", "EMFILE", "EACCES", "EOPNOTSUPP"],
    "fsync": ["EIO"],
    "fchmod": ["EPERM"],
    "linkat": ["ENOSPC"],
    "ftruncate": ["EIO"],
}
OLD = b"// the old include\r\n"


def environment():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env["LC_ALL"] = "C"
    # LeakSanitizer cannot work under ptrace.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


def fresh(folder, root, json_bytes):
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    shutil.copy(os.path.join(root, "data", "hex-bin.txt"), folder)
    with open(os.path.join(folder, "g.json"), "wb") as f:
        f.write(json_bytes)
    with open(os.path.join(folder, "g.inc"), "wb") as f:
        f.write(OLD)
    # A mode the creation mask of these runs cuts: the new file's mode is then
    # set again (fchmod) to be the old one.
    os.chmod(os.path.join(folder, "g.inc"), 0o644)


def calls_after_start(log, call):
    """How many `call`s the process makes in all, how many of them come
    before it opens hex-bin.txt (start-up: the loader's, not the program's),
    the numbers of those that work on the new include: a failure of one of
    these must leave the old include; and of writes that are none of the
    program's (a sanitizer's own pipe), which are left alone."""
    total = before = 0
    started = False
    include_fd = None
    bound, foreign = set(), set()
    for line in open(log, encoding="utf-8", errors="replace"):
        line = re.sub(r"^\d+ +", "", line)
        # The table's open, by whatever folder it is named ("./hex-bin.txt").
        if 'hex-bin.txt"' in line and "openat" in line:
            started = True
        name = re.match(r"(\w+)\((\d*)", line)
        if not name:
            continue
        if name.group(1) == "openat" and "O_TMPFILE" in line:
            include_fd = line.rsplit("=", 1)[1].strip()
        if name.group(1) != call:
            continue
        total += 1
        if not started:
            before += 1
        on_include = name.group(2) == include_fd and call in ("write", "close")
        if on_include or "O_TMPFILE" in line or call in ("fsync", "fchmod", "linkat", "rename"):
            bound.add(total)
        if on_include and call == "close":
            include_fd = None  # the number may come back for another file
        if call == "write" and started and not on_include and name.group(2) not in ("1", "2"):
            foreign.add(total)
    return total, before, bound, foreign


def main():
    program, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("strace") is None:
        print("SKIP: strace is not installed")
        return SKIP
    env = environment()
    json_bytes = gradient(2000)
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "f")
        os.mkdir(folder)
        # The clean run: the new include, and every call it makes.
        fresh(folder, root, json_bytes)
        log = os.path.join(work, "trace.log")
        clean = subprocess.run(
            ["strace", "-f", "-o", log, "-e", "trace=" + ",".join(ERRORS), program, "g.json"],
            cwd=folder, capture_output=True, env=env, timeout=60,
                        preexec_fn=lambda: os.umask(0o077))
        if clean.returncode != 0:
            print("FAIL: the clean run: exit %d %r" % (clean.returncode, clean.stdout))
            return 1
        with open(os.path.join(folder, "g.inc"), "rb") as f:
            new = f.read()
        if new == OLD:
            print("FAIL: the clean run left the old include")
            return 1
        probe = subprocess.run(["strace", "-e", "inject=read:error=EIO:when=65535",
                                "true"], capture_output=True)
        if probe.returncode != 0:
            print("SKIP: this strace cannot inject faults")
            return SKIP
        runs = 0
        for call, errors in ERRORS.items():
            total, before, bound, foreign = calls_after_start(log, call)
            if not bound and call not in ("read", "ftruncate"):
                print("FAIL: no %s on the new include in the clean run" % call)
                failures += 1
            for error in errors:
                for when in range(before + 1, total + 1):
                    if when in foreign:
                        continue
                    fresh(folder, root, json_bytes)
                    run = subprocess.run(
                        ["strace", "-f", "-o", "/dev/null", "-e", "trace=" + call,
                         "-e", "inject=%s:error=%s:when=%d" % (call, error, when),
                         program, "g.json"],
                        cwd=folder, capture_output=True, env=env, timeout=60,
                        preexec_fn=lambda: os.umask(0o077))
                    runs += 1
                    case = "%s #%d %s" % (call, when, error)
                    # Where the folder refuses new files, or has no unnamed
                    # ones, the include is still written.
                    must_fail = when in bound and error not in ("EACCES", "EOPNOTSUPP")
                    problems = check(folder, new, run, must_fail)
                    for problem in problems:
                        print("FAIL %s: %s" % (case, problem))
                    failures += bool(problems)
        if runs == 0:
            # A sweep that found nothing to fail has tested nothing.
            print("FAIL: no call of the conversion found in the clean run's trace")
            failures += 1
        print("%d runs, %d failed" % (runs, failures))
    return 1 if failures else 0


def check(folder, new, run, must_fail):
    """What is wrong with the outcome of one run."""
    problems = []
    with open(os.path.join(folder, "g.inc"), "rb") as f:
        include = f.read()
    left = sorted(set(os.listdir(folder)) - {"g.json", "g.inc", "hex-bin.txt"})
    if left:
        problems.append("files left: %s" % left)
    out = run.stdout.decode("utf-8", "replace")
    if include == new and must_fail:
        problems.append("the failing call was ignored: %r (exit %d)" % (out, run.returncode))
    elif include == new:
        mode = os.stat(os.path.join(folder, "g.inc")).st_mode & 0o7777
        if mode != 0o644:
            problems.append("the new include has mode %o, not the old one's" % mode)
        # Created, and told so; unless the notice itself could not be
        # written, which the run then says on standard error, with exit 1.
        if "g.inc created" in out:
            if run.returncode != 0:
                problems.append("created, but exit %d" % run.returncode)
        elif b"cannot write the notice" not in run.stderr or run.returncode != 1:
            problems.append("new include, but the notice says %r (exit %d)"
                            % (out, run.returncode))
    elif include == OLD:
        if run.returncode != 1 or "g.inc not created" not in out:
            problems.append("old include kept, but exit %d: %r" % (run.returncode, out))
        elif not re.search(r"^cannot (open|read|write) .*: \S", out, re.M):
            problems.append("no reason given: %r" % out)
    else:
        problems.append("the include is neither old nor new (%d bytes): %r"
                        % (len(include), out))
    return problems


if __name__ == "__main__":
    sys.exit(main())
