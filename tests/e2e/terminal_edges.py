#!/usr/bin/env python3
"""The terminal run at its edges: a standard output whose reader is gone
(which a shell pipeline cannot set up without a race), a chosen path in the
root folder or under a regular file.

Each case runs the program as a process in terminal mode (no DISPLAY) and
checks its standard output, standard error and exit code."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import harness  # noqa: E402
from harness import BANNER, environment, fail  # noqa: E402

PROMPT = b"Open .json file - v.02: "


def run(program, answer, cwd=None, stdout=subprocess.PIPE):
    """The program with `answer` on standard input. subprocess gives the child
    the default action for SIGPIPE, as a shell does."""
    return subprocess.run([program], cwd=cwd, input=answer, stdout=stdout,
                          stderr=subprocess.PIPE, env=environment(), timeout=60)


def notice(*lines):
    return ("\n".join((BANNER,) + lines) + "\n").encode()


def expect(case, result, code, stdout=None, stderr_has=(), prompts=None):
    if result.returncode != code:
        how = ("killed by %s" % signal.Signals(-result.returncode).name
               if result.returncode < 0 else "exit %d" % result.returncode)
        fail(case, "%s, want exit %d; stderr %r" % (how, code, result.stderr[-500:]))
    if stdout is not None and result.stdout != stdout:
        fail(case, "standard output %r, want %r" % (result.stdout, stdout))
    for text in stderr_has:
        if text not in result.stderr:
            fail(case, "no %r on standard error: %r" % (text, result.stderr[-500:]))
    if prompts is not None and result.stderr.count(PROMPT) != prompts:
        fail(case, "%d prompts, want %d" % (result.stderr.count(PROMPT), prompts))


def broken_pipe(program, data):
    """Standard output is a pipe nobody reads any more: the notice cannot be
    written, and the run must say so and end with 1, not die of SIGPIPE."""
    for case, answer, written in (("cancel, reader gone", b"\n", False),
                                  ("converted, reader gone", b"sunset.json\n", True)):
        include = os.path.join(data, "sunset.inc")
        if os.path.exists(include):
            os.remove(include)
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = run(program, answer, cwd=data, stdout=write_end)
        finally:
            os.close(write_end)
        expect(case, result, 1,
               stderr_has=[b"cannot write the notice to standard output: Broken pipe\n"])
        if os.path.exists(include) != written:
            fail(case, "include file %s" % ("missing" if written else "written"))


def paths(program, data):
    # A file right in the root folder: its folder is "/", which exists.
    absent = "/tintgrove-absent-%d.json" % os.getpid()
    expect("a path in the root folder",
           run(program, (absent + "\n").encode(), cwd=data), 1,
           stdout=notice(absent[1:-5] + ".inc not created ", "0 colors in gradient",
                         "cannot open %s: not found" % absent),
           prompts=1)
    # A regular file is no folder: asked again.
    under = os.path.join(data, "sunset.json", "x.json")
    expect("a path under a regular file",
           run(program, (under + "\n\n").encode(), cwd=data), 0,
           stdout=b"canceled\n",
           stderr_has=[("folder not found: %s\n" % os.path.join(data, "sunset.json")).encode()],
           prompts=2)


def pasted_nothing(program, data):
    """Quotes around nothing, as a paste of an empty selection gives, are an
    empty answer: a cancel at once, not a path to refuse and ask again."""
    include = os.path.join(data, "sunset.inc")
    if os.path.exists(include):
        os.remove(include)
    for answer in (b"''\n", b'""\n', b"  ''  \n"):
        expect("pasted %r" % answer, run(program, answer + b"sunset.json\n", cwd=data), 0,
               stdout=b"canceled\n", prompts=1)
    if os.path.exists(include):
        fail("pasted nothing", "the answer after the cancel was read")


def reason_in_the_users_language(program, data, work):
    """When the notice cannot be written, the system's reason comes in the
    user's language. The reference is what the C library itself says for the
    same error under the same locale. A German locale is built for the test;
    where the system has no means to, the case is skipped."""
    locales = os.path.join(work, "locales")
    os.mkdir(locales)
    # localedef may warn and exit 1 with a usable locale: what counts is
    # whether the library then speaks German.
    try:
        subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                        os.path.join(locales, "de_DE.UTF-8")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    except OSError:
        pass
    env = environment()
    env.update(LOCPATH=locales, LC_ALL="de_DE.UTF-8")
    reference = subprocess.run(
        [sys.executable, "-c", "import errno, locale, os; locale.setlocale(locale.LC_ALL, '');"
         "print(os.strerror(errno.ENOSPC))"], env=env, stdout=subprocess.PIPE)
    reason = reference.stdout.strip()
    if reference.returncode != 0 or reason in (b"", b"No space left on device"):
        print("SKIP reason in the user's language: no German locale or messages here")
        return
    with open("/dev/full", "wb") as full:
        result = subprocess.run([program], cwd=data, input=b"\n", stdout=full,
                                stderr=subprocess.PIPE, env=env, timeout=60)
    expect("reason in the user's language", result, 1,
           stderr_has=[b"cannot write the notice to standard output: " + reason + b"\n"])


def main():
    program, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp()
    try:
        data = os.path.join(work, "data")
        os.mkdir(data)
        shutil.copy(os.path.join(root, "data", "hex-bin.txt"), data)
        shutil.copy(os.path.join(root, "tests", "e2e", "fixtures", "sunset.json"), data)
        broken_pipe(program, data)
        paths(program, data)
        pasted_nothing(program, data)
        reason_in_the_users_language(program, data, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return harness.finish("terminal edges: all cases passed")


if __name__ == "__main__":
    sys.exit(main())
