#!/usr/bin/env python3
"""The file rules as the system sees them, traced with strace: every read of
the gradient and of hex-bin.txt asks for 4096 bytes, and the include file is
written in the calls that 4096-byte buffering gives, pending bytes passed on
only when the next piece (a line, or its CR LF) would make 4096 of them.

    file_calls.py TINTGROVE SOURCE-ROOT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import harness  # noqa: E402


def expected_writes(include):
    """The write calls for these lines: each line's bytes and then its CR LF
    are pieces; a piece that would make 4096 pending bytes sends the pending
    ones first, and one of 4096 bytes or more goes out by itself."""
    writes, pending = [], 0
    for line in include.split(b"\r\n")[:-1]:
        for piece in (len(line), 2):
            if pending + piece >= 4096:
                if pending:
                    writes.append(pending)
                pending = 0
            if piece >= 4096:
                writes.append(piece)
            else:
                pending += piece
    if pending:
        writes.append(pending)
    return writes


def main():
    program, root = sys.argv[1], sys.argv[2]
    if shutil.which("strace") is None:
        print("SKIP: strace is not installed")
        return harness.SKIP
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(root, "data", "hex-bin.txt"), folder)
        for stops in (1, 95, 2000):
            with open(os.path.join(folder, "g.json"), "wb") as f:
                f.write(harness.varied_gradient(stops))
            log = os.path.join(folder, "trace.log")
            run = subprocess.run(
                ["strace", "-o", log, "-e", "trace=openat,open,read,write,close",
                 program, "g.json"], cwd=folder, capture_output=True,
                env=harness.environment(leak_check=False))
            if run.returncode != 0:
                harness.fail("%d stops" % stops, "exit %d: %s" % (run.returncode, run.stderr))
                return 1
            names, reads, writes = {}, [], []
            for line in open(log, encoding="utf-8", errors="replace"):
                opened = re.match(r'(?:openat\(AT_FDCWD, |open\()"([^"]*)".* = (\d+)$', line)
                if opened:
                    # An unnamed file (O_TMPFILE) is opened by its folder.
                    names[opened.group(2)] = (".tintgrove (unnamed)" if "O_TMPFILE" in line
                                              else os.path.basename(opened.group(1)))
                    continue
                closed = re.match(r'close\((\d+)\)', line)
                if closed:
                    # The number may come back for another file or a pipe.
                    names.pop(closed.group(1), None)
                    continue
                call = re.match(r'(read|write)\((\d+), .*, (\d+)\) += (-?\d+)$', line)
                if not call:
                    continue
                name = names.get(call.group(2), "")
                if call.group(1) == "read" and name in ("g.json", "hex-bin.txt"):
                    reads.append((name, int(call.group(3))))
                elif call.group(1) == "write" and (name.startswith(".tintgrove")
                                                   or name == "g.inc"):
                    writes.append(int(call.group(3)))
            with open(os.path.join(folder, "g.inc"), "rb") as f:
                include = f.read()
            if not reads or any(size != 4096 for _, size in reads):
                harness.fail("%d stops" % stops, "reads %s" % reads)
            want = expected_writes(include)
            if writes != want:
                harness.fail("%d stops" % stops,
                             "writes %s, expected %s" % (writes[:20], want[:20]))
            else:
                print("ok: %d stops: %d reads, writes %s" % (stops, len(reads), writes[:6]))
    return harness.finish("file calls: all cases passed")


if __name__ == "__main__":
    sys.exit(main())
