#!/usr/bin/env python3
"""The same gradient in other JSON layouts gives the same include file.

For the shipped gradients (data/*.json) and a 300-stop one in the editor's
layout, each written anew here in other layouts (indents, tabs, one line,
member orders, line ends, a byte-order mark, stops under other keys, numbers
written in other ways), the program's include must equal, byte for byte,
the one it makes of the editor's layout itself. Python's json module reads
the stops; the layouts are written by this script.

    json_layouts.py TINTGROVE SOURCE_ROOT
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import harness  # noqa: E402
from harness import environment, fail  # noqa: E402


def convert(program, folder, name, options=()):
    """Runs the program on folder/name; its output and the include's bytes."""
    done = subprocess.run([program, *options, os.path.join(folder, name)], cwd=folder,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=environment(), timeout=60)
    include = os.path.join(folder, name[:-len(".json")] + ".inc")
    data = open(include, "rb").read() if os.path.exists(include) else None
    return done.returncode, done.stdout.decode("utf-8", "replace"), data


def number_forms(value, index, form):
    """A position's number: as Python writes it, or in turn as an integer,
    with a lower-case and an upper-case exponent."""
    if form == "plain":
        return repr(value)
    kind = index % 4
    if kind == 0 and value == int(value):
        return str(int(value))
    if kind == 1:
        return "%e" % value          # 5.000000e-01
    if kind == 2:
        text = "%E" % value          # 5.000000E-01, then 5E-1 where it can be
        mantissa, exponent = text.split("E")
        mantissa = mantissa.rstrip("0").rstrip(".")
        return "%sE%d" % (mantissa, int(exponent))
    return repr(value)


def write(value, indent, newline, order, form, depth=0, counter=None):
    """JSON text of `value`: `indent` None for one line; stop objects with
    their members in `order`; positions in the number `form`."""
    if counter is None:
        counter = [0]
    pad = lambda d: "" if indent is None else newline + indent * d
    colon = ":" if indent is None else ": "
    if isinstance(value, dict):
        keys = list(value)
        if "position" in value and "color" in value:
            keys = [k for k in order if k in value] + [k for k in keys if k not in order]
        items = []
        for key in keys:
            item = value[key]
            if key == "position" and isinstance(item, float):
                text = number_forms(item, counter[0], form)
                counter[0] += 1
            else:
                text = write(item, indent, newline, order, form, depth + 1, counter)
            items.append(pad(depth + 1) + json.dumps(key) + colon + text)
        return "{" + ",".join(items) + pad(depth) + "}" if items else "{}"
    if isinstance(value, list):
        items = [pad(depth + 1) + write(v, indent, newline, order, form, depth + 1, counter)
                 for v in value]
        return "[" + ",".join(items) + pad(depth) + "]" if items else "[]"
    return json.dumps(value)


EDITOR_ORDER = ["position", "color", "opacity"]
LAYOUTS = {
    # name: (indent, newline, member order, number form, nesting, mark)
    "indent 2": ("  ", "\n", EDITOR_ORDER, "plain", False, False),
    "indent 4": ("    ", "\n", EDITOR_ORDER, "plain", False, False),
    "tabs": ("\t", "\n", EDITOR_ORDER, "plain", False, False),
    "one line": (None, "\n", EDITOR_ORDER, "plain", False, False),
    "color first": ("  ", "\n", ["color", "position", "opacity"], "plain", False, False),
    "opacity first": ("  ", "\n", ["opacity", "color", "position"], "plain", False, False),
    "CR LF": ("  ", "\r\n", EDITOR_ORDER, "plain", False, False),
    "byte-order mark": ("  ", "\n", EDITOR_ORDER, "plain", False, True),
    "mark, CR LF, one line": (None, "\r\n", EDITOR_ORDER, "plain", False, True),
    "nested": ("  ", "\n", EDITOR_ORDER, "plain", True, False),
    "numbers 1, 5e-1, 1E0": ("  ", "\n", EDITOR_ORDER, "forms", False, False),
    "numbers, one line, nested": (None, "\n", ["color", "position"], "forms", True, False),
}


# The default, and the opacity as transmit (the JSON's "opacity" members).
MODES = [(), ("--srgb", "--opacity")]


def main():
    program, root = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="tintgrove-json-")
    try:
        table = os.path.join(root, "data", "hex-bin.txt")
        reference = os.path.join(work, "reference")
        os.mkdir(reference)
        shutil.copy(table, reference)
        names = sorted(n for n in os.listdir(os.path.join(root, "data")) if n.endswith(".json"))
        for name in names:
            shutil.copy(os.path.join(root, "data", name), reference)
        subprocess.run([sys.executable, os.path.join(root, "bench", "generate.py"), "300",
                        os.path.join(reference, "stops300.json")], check=True)
        names.append("stops300.json")
        # Opacities that differ from stop to stop, one of them no number.
        stops = [("0.000000", "1B1B3A", "0.250000"), ("0.500000", "FF8000", "1.000000"),
                 ("0.750000", "00FF00", "\"half\""), ("1.000000", "FFFFFF", "0.000000")]
        with open(os.path.join(reference, "glass.json"), "w", newline="") as f:
            f.write(harness.editor_gradient(stops, name="Glass"))
        names.append("glass.json")

        for name, options in [(n, o) for n in names for o in MODES]:
            code, out, expected = convert(program, reference, name, options)
            if code != 0 or expected is None or "read as JSON" in out:
                fail(name, "the editor's layout did not convert by its columns: %r" % out)
                continue
            with open(os.path.join(reference, name), "rb") as f:
                document = json.loads(f.read().decode("utf-8-sig"))
            for layout, (indent, newline, order, form, nested, mark) in LAYOUTS.items():
                case = "%s, %s%s" % (name, layout, "".join(" " + o for o in options))
                value = {"gradient": {"meta": [1, 2], "data": document}} if nested else document
                text = write(value, indent, newline, order, form) + newline
                folder = os.path.join(work, "%s-%d-%d" % (name, list(LAYOUTS).index(layout),
                                                         MODES.index(options)))
                os.mkdir(folder)
                shutil.copy(table, folder)
                with open(os.path.join(folder, name), "wb") as f:
                    f.write((b"\xef\xbb\xbf" if mark else b"") + text.encode("utf-8"))
                code, out, got = convert(program, folder, name, options)
                if code != 0 or "read as JSON" not in out:
                    fail(case, "exit %d, output %r" % (code, out))
                elif got != expected:
                    fail(case, "the include differs from the editor layout's")
                else:
                    print("ok %s" % case)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    total = len(names) * len(LAYOUTS) * len(MODES)
    failed = len(harness.failures)
    print("%d passed, %d failed" % (total - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
