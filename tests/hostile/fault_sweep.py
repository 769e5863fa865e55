#!/usr/bin/env python3
"""Every file call of a conversion failing in turn: with strace's fault
injection, each read, write, close, rename, openat, fsync, fchmod, linkat and
ftruncate of a run fails once, one run per call. The runs: a 2,000-stop
conversion that replaces an old include; the same gradient in another JSON
layout, read as JSON; a batch of three gradients in one run; and one whose
include appears while it works (the look at the include at the start finds
none). The table's reads fail in each. After each run every include is the
old one byte for byte or the complete new one with the old one's mode, no
temporary file is left, and the notices and the exit code say which.

    fault_sweep.py TINTGROVE SOURCE-ROOT
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import harness  # noqa: E402
from harness import OLD, SKIP, varied_gradient  # noqa: E402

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


class Scenario:
    """A run to sweep: its gradients (each with an old include), its
    arguments, and what each run of it has injected besides the failing
    call (`fixed`, worked out from a trace of the clean run)."""

    def __init__(self, name, gradients, fixed=None):
        self.name = name
        self.gradients = gradients  # file name: bytes
        self.args = sorted(gradients)
        self.fixed = fixed
        self.inject = []

    def traced(self):
        """strace injects only into calls it traces."""
        return ",newfstatat" if self.inject else ""

    def includes(self):
        return [n[:-len(".json")] + ".inc" for n in self.args]


def fresh(folder, root, scenario):
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    shutil.copy(os.path.join(root, "data", "hex-bin.txt"), folder)
    for name, data in scenario.gradients.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    for include in scenario.includes():
        with open(os.path.join(folder, include), "wb") as f:
            f.write(OLD)
        # A mode the creation mask of these runs cuts: the new file's mode
        # is then set again (fchmod) to be the old one.
        os.chmod(os.path.join(folder, include), 0o644)


def look_at_include_fails(log):
    """The include's first lstat made to find nothing, as if the include
    were gone and came back around it (or, where the name is looked at
    before the new file is made, appeared only later): strace's argument
    for it."""
    count = 0
    for line in open(log, encoding="utf-8", errors="replace"):
        line = re.sub(r"^\d+ +", "", line)
        if line.startswith("newfstatat("):
            count += 1
            # Named from the root or, in the working folder, relative to it.
            if re.search(r'["/]g\.inc"', line) and "AT_SYMLINK_NOFOLLOW" in line:
                return ["-e", "inject=newfstatat:error=ENOENT:when=%d" % count]
    return None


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


def scenarios():
    editor = varied_gradient(2000)
    one_line = json.dumps(json.loads(editor.decode("ascii")), separators=(",", ":"))
    return [
        Scenario("the editor's layout", {"g.json": editor}),
        Scenario("read as JSON", {"g.json": one_line.encode("ascii")}),
        Scenario("a batch of three", {"a.json": varied_gradient(300),
                                      "b.json": one_line.encode(),
                                      "c.json": varied_gradient(40)}),
        Scenario("an include that appears", {"g.json": varied_gradient(300)},
                 look_at_include_fails),
    ]


def main():
    program, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("strace") is None:
        print("SKIP: strace is not installed")
        return SKIP
    probe = subprocess.run(["strace", "-e", "inject=read:error=EIO:when=65535",
                            "true"], capture_output=True)
    if probe.returncode != 0:
        print("SKIP: this strace cannot inject faults")
        return SKIP
    env = harness.environment(leak_check=False)
    failures = runs = 0
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "f")
        os.mkdir(folder)
        log = os.path.join(work, "trace.log")
        for scenario in scenarios():
            if scenario.fixed:
                fresh(folder, root, scenario)
                subprocess.run(["strace", "-f", "-o", log, "-e", "trace=newfstatat", program] +
                               scenario.args, cwd=folder, capture_output=True, env=env,
                               timeout=60)
                scenario.inject = scenario.fixed(log)
                if scenario.inject is None:
                    print("FAIL %s: the include's lstat not found" % scenario.name)
                    failures += 1
                    continue
            done, failed = sweep(scenario, program, root, folder, log, env)
            runs += done
            failures += failed
    print("%d runs, %d failed" % (runs, failures))
    return 1 if failures else 0


def sweep(scenario, program, root, folder, log, env):
    """Runs the scenario once clean, then once for each call failing; gives
    the number of runs and of failed ones."""
    failures = runs = 0
    # The clean run: the new includes, and every call it makes.
    fresh(folder, root, scenario)
    clean = subprocess.run(
        ["strace", "-f", "-o", log, "-e", "trace=" + ",".join(ERRORS) + scenario.traced()] +
        scenario.inject +
        [program] + scenario.args,
        cwd=folder, capture_output=True, env=env, timeout=60,
        preexec_fn=lambda: os.umask(0o077))
    new = {}
    for include in scenario.includes():
        with open(os.path.join(folder, include), "rb") as f:
            new[include] = f.read()
    problems = check(folder, scenario, new, clean, False)
    if clean.returncode != 0 or problems or OLD in new.values():
        print("FAIL %s, the clean run: exit %d %r %s"
              % (scenario.name, clean.returncode, clean.stdout, problems))
        return 1, 1
    for call, errors in ERRORS.items():
        total, before, bound, foreign = calls_after_start(log, call)
        if not bound and call not in ("read", "ftruncate"):
            print("FAIL %s: no %s on the new include in the clean run" % (scenario.name, call))
            failures += 1
        for error in errors:
            for when in range(before + 1, total + 1):
                if when in foreign:
                    continue
                fresh(folder, root, scenario)
                run = subprocess.run(
                    ["strace", "-f", "-o", "/dev/null", "-e", "trace=" + call + scenario.traced()] +
                    scenario.inject +
                    ["-e", "inject=%s:error=%s:when=%d" % (call, error, when), program] +
                    scenario.args,
                    cwd=folder, capture_output=True, env=env, timeout=60,
                    preexec_fn=lambda: os.umask(0o077))
                runs += 1
                case = "%s: %s #%d %s" % (scenario.name, call, when, error)
                # Where the folder refuses new files, or has no unnamed
                # ones, the include is still written.
                must_fail = when in bound and error not in ("EACCES", "EOPNOTSUPP")
                problems = check(folder, scenario, new, run, must_fail)
                for problem in problems:
                    print("FAIL %s: %s" % (case, problem))
                failures += bool(problems)
    if runs == 0:
        # A sweep that found nothing to fail has tested nothing.
        print("FAIL %s: no call of the conversion found in the clean run's trace"
              % scenario.name)
        failures += 1
    return runs + 1, failures


def check(folder, scenario, new, run, must_fail):
    """What is wrong with the outcome of one run."""
    problems = []
    left = sorted(set(os.listdir(folder)) - set(scenario.gradients) - set(scenario.includes()) -
                  {"hex-bin.txt"})
    if left:
        problems.append("files left: %s" % left)
    out = run.stdout.decode("utf-8", "replace")
    notice_failed = b"cannot write the notice" in run.stderr
    all_new = True
    for include, complete in new.items():
        with open(os.path.join(folder, include), "rb") as f:
            written = f.read()
        if written == complete:
            mode = os.stat(os.path.join(folder, include)).st_mode & 0o7777
            if mode != 0o644:
                problems.append("the new %s has mode %o, not the old one's" % (include, mode))
            # Created, and told so; unless the notice itself could not be
            # written, which the run then says on standard error.
            if "%s created" % include not in out and not notice_failed:
                problems.append("new %s, but the notice says %r" % (include, out))
        elif written == OLD:
            all_new = False
            if "%s not created" % include not in out and not notice_failed:
                problems.append("old %s kept, but the notice says %r" % (include, out))
        else:
            all_new = False
            problems.append("%s is neither old nor new (%d bytes): %r"
                            % (include, len(written), out))
    if all_new and must_fail:
        problems.append("the failing call was ignored: %r (exit %d)" % (out, run.returncode))
    want = 1 if notice_failed or not all_new else 0
    if run.returncode != want:
        problems.append("exit %d, want %d: %r" % (run.returncode, want, out))
    if not all_new and not notice_failed and \
            not re.search(r"^cannot (open|read|write) .*: \S", out, re.M):
        problems.append("no reason given: %r" % out)
    return problems


if __name__ == "__main__":
    sys.exit(main())
