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

SKIP = 77


def gradient(stops):
    """A gradient in the editor's layout whose entries differ in length:
    positions padded or not, codes found and not found."""
    positions = ["1", "0.5", "0.25", "0.125", "100", "-1", "0.333333"]
    colors = ["000000", "FF8000", "-9-9-9", "0000-9", "808080", "1A2B3C"]
    out = ['{\r\n    "name": "g",\r\n    "type": "linear",\r\n    "stops": [\r\n']
    for i in range(stops):
        out.append('    {\r\n    "position": %s,\r\n    "color": "#%s",\r\n'
                   '    "opacity": 1.000000\r\n    }%s\r\n'
                   % (positions[i % len(positions)], colors[(i * 5) % len(colors)],
                      "," if i + 1 < stops else ""))
    out.append("    ]\r\n}\r\n")
    return "".join(out).encode("ascii")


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
        return SKIP
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(root, "data", "hex-bin.txt"), folder)
        for stops in (1, 95, 2000):
            with open(os.path.join(folder, "g.json"), "wb") as f:
                f.write(gradient(stops))
            log = os.path.join(folder, "trace.log")
            # LeakSanitizer cannot work under ptrace: a sanitized program
            # is traced with it off.
            env = dict(os.environ)
            env["ASAN_OPTIONS"] = ":".join(
                filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
            run = subprocess.run(
                ["strace", "-o", log, "-e", "trace=openat,open,read,write,close",
                 program, "g.json"], cwd=folder, capture_output=True, env=env)
            if run.returncode != 0:
                print("FAIL: %d stops: exit %d: %s" % (stops, run.returncode, run.stderr))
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
                print("FAIL: %d stops: reads %s" % (stops, reads))
                failures += 1
            want = expected_writes(include)
            if writes != want:
                print("FAIL: %d stops: writes %s, expected %s" % (stops, writes[:20], want[:20]))
                failures += 1
            else:
                print("ok: %d stops: %d reads, writes %s" % (stops, len(reads), writes[:6]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
