#!/usr/bin/env python3
"""Every gradient named after a word POV-Ray knows gives an include that
POV-Ray itself parses and whose map a scene can use.

The words come from pov_words.txt (POV-Ray's own vocabulary, not the
program's list); for each, tintgrove converts WORD.json in terminal mode,
and one scene includes every include file and uses every declared map. The
judge is the real POV-Ray: its parse error names the word it stopped at,
and the scene is tried again without that one. Further arguments (such as
--srgb) go to tintgrove: the includes of each colour mode must parse.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import harness  # noqa: E402
from harness import fail  # noqa: E402

GRADIENT = harness.editor_gradient([("0.0", "102030"), ("1.0", "F0E0D0")], newline="\n")


def words(root):
    with open(os.path.join(root, "tests", "povray", "pov_words.txt")) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def convert(program, work, word, flags):
    """The include's path and its declared name, or None with a message."""
    path = os.path.join(work, word + ".json")
    with open(path, "w") as f:
        f.write(GRADIENT)
    result = subprocess.run([program] + flags, cwd=work, input=(path + "\n").encode(),
                            capture_output=True, timeout=30, env=harness.environment())
    include = os.path.join(work, word + ".inc")
    if result.returncode != 0 or not os.path.exists(include):
        return None, "exit %d: %s" % (result.returncode, result.stdout.decode(errors="replace"))
    lines = open(include, "rb").read().split(b"\r\n")
    keyword = b"   rgb <"  # --srgb too: its colours are linear light
    if keyword not in lines[7]:
        return None, "line 8 is %r, not an entry of %r" % (lines[7], keyword)
    declare = lines[5].decode()
    prefix, suffix = "#declare ", " = "
    if not (declare.startswith(prefix) and declare.endswith(suffix)):
        return None, "line 6 is %r" % declare
    return (include, declare[len(prefix):-len(suffix)]), None


ERROR = re.compile(r"File '([^']*)' line (\d+): (Parse Error: .*)")


def first_refusal(work, entries):
    """None when POV-Ray parses one scene that includes every include and
    uses every map; otherwise the index of the entry it stopped at (None as
    the index when that cannot be told) and its message."""
    lines = ["#version 3.7;", "global_settings { assumed_gamma 1.0 }"]
    for i, (include, name) in enumerate(entries):
        lines.append('#include "%s"' % include)
        lines.append("#declare Used_%d = pigment { gradient x color_map { %s } }" % (i, name))
    with open(os.path.join(work, "scene.pov"), "w") as f:
        f.write("\n".join(lines) + "\n")
    result = subprocess.run(["povray", "+Iscene.pov", "-D", "-F", "+W8", "+H8"],
                            cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=300)
    if result.returncode == 0:
        return None
    messages = result.stderr.decode(errors="replace")
    match = ERROR.search(messages)
    if match is None:
        return (None, messages[-400:])
    where, line = match.group(1), int(match.group(2))
    # POV-Ray wraps its message over lines; it ends at a blank one.
    message = " ".join(messages[match.start(3):].split("\n\n")[0].split())[:200]
    for i, (include, _) in enumerate(entries):
        if where == include:
            return (i, message)
    if os.path.basename(where) == "scene.pov" and line >= 3:
        return ((line - 3) // 2, message)
    return (None, match.group(0))


def main():
    program, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    flags = sys.argv[3:]
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(root, "data", "hex-bin.txt"), work)
        converted = []
        for word in words(root):
            entry, problem = convert(program, work, word, flags)
            if entry is None:
                fail(word, problem)
            else:
                converted.append((word, entry))
        # Each refusal names the word it stopped at: that one fails, and the
        # scene is tried again without it.
        remaining = converted
        while remaining:
            refusal = first_refusal(work, [entry for _, entry in remaining])
            if refusal is None:
                break
            index, message = refusal
            if index is None:
                fail("POV-Ray refuses the scene", message)
                break
            word, (_, name) = remaining[index]
            fail("%s.json declares %s" % (word, name), message)
            remaining = remaining[:index] + remaining[index + 1:]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return harness.finish("POV-Ray parses the includes of %d gradients named after its words%s"
                          % (len(converted), " (%s)" % " ".join(flags) if flags else ""))


if __name__ == "__main__":
    sys.exit(main())
