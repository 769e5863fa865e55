#!/usr/bin/env python3
"""What POV-Ray renders of a --srgb include, pixel by pixel, against the
editor's own blend: a straight line between the stops' 8-bit sRGB colours,
computed here from each gradient's own stops.

A table of gradients (black to white, the shipped ones, complementary
colours, near-black ramps, stops not at 0 and 1, a sharp edge, a smooth
sampled map of 600 stops, a rough one of 2,000 random stops) is converted
with --srgb, and every map is rendered by the real POV-Ray as two rows of a
2000-pixel strip (File_Gamma=sRGB, 16 bits: what a screen shows, finer than a
level), in a scene with assumed_gamma 1.0 and in one without assumed_gamma.
The pixels' centres lie on every 0.0005 of the map, a hair (1e-7) to the
right of it in the first row and to the left in the second, so that both
sides of every stop of the rough gradient (on a 0.001 grid) are seen.

Every pixel must be within 1 level of 255, worst channel, of the editor's
blend, except for the rough gradient, which cannot be fitted into 256 entries
that closely: the deviation its summary reports must be what the render
shows, within 1 level. Every include must hold at most 256 entries. The
gradients of more than 256 stops converted with --fit must parse too.

    srgb_blend_check.py TINTGROVE SOURCE-ROOT
"""
import bisect
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import harness  # noqa: E402
from harness import fail  # noqa: E402

WIDTH = 2000            # pixels of the strip, one every STEP of the map
STEP = 0.0005
HAIR = 1e-7             # the two rows' offsets from the pixel's centre
LIMIT = 1.0             # levels of 255, worst channel
MOST_ENTRIES = 256      # POV-Ray 3.7's color_map limit
FITTED = re.compile(r"^(\d+) stops fitted into (\d+) entries, within ([0-9.]+) levels$")

def levels(hex_color):
    return tuple(int(hex_color[i:i + 2], 16) for i in (0, 2, 4))


def smooth_color(f):
    """A smooth map sampled at f from 0 to 1: dark blue through teal and
    green to yellow, as sampled colour maps go."""
    r = 68 + f * (-60 + f * 240) if f < 1 else 248
    g = 1 + f * 230
    b = 84 + f * (170 - f * 230)
    return "%02X%02X%02X" % tuple(max(0, min(255, round(v))) for v in (r, g, b))


def gradients(root):
    table = [
        ("black_white", [("0.0", "000000"), ("1.0", "FFFFFF")]),
        ("complementary", [("0.0", "FF0000"), ("0.333", "00FFFF"), ("0.667", "0000FF"),
                           ("1.0", "FFFF00")]),
        ("near_black", [("0.0", "000000"), ("0.5", "202020"), ("1.0", "000000")]),
        ("dark_ramp", [("0.0", "0A0005"), ("0.3", "1E1410"), ("0.6", "03060C"),
                       ("1.0", "2A0A00")]),
        ("inner_stops", [("0.2", "3060C0"), ("0.7", "F0E020")]),
        ("sharp_edge", [("0.0", "102030"), ("0.5", "000000"), ("0.5", "FF8000"),
                        ("1.0", "FFFFFF")]),
        ("smooth600", [("%.6f" % (round(i / 599, 3)), smooth_color(i / 599))
                       for i in range(600)]),
    ]
    rng = random.Random(26)
    table.append(("rough2000", [("%.6f" % (round(i / 1999, 3)), "%06X" % rng.getrandbits(24))
                                for i in range(2000)]))
    for name in ("forest", "ocean", "sunset"):
        table.append((name, harness.editor_stops(os.path.join(root, "data", name + ".json"))))
    return table


def gradient_text(stops):
    return harness.editor_gradient([(p, c, "1.000000") for p, c in stops], name="strip")


class EditorBlend:
    """The editor's colour at x: straight between the stops' levels; past
    the ends, the end colour; at a sharp edge, the side x lies on."""

    def __init__(self, stops):
        self.positions = [float(p) for p, _ in stops]
        self.colors = [levels(c) for _, c in stops]

    def at(self, x):
        if x <= self.positions[0]:
            return self.colors[0]
        if x >= self.positions[-1]:
            return self.colors[-1]
        k = bisect.bisect_right(self.positions, x) - 1
        p0, p1 = self.positions[k], self.positions[k + 1]
        f = (x - p0) / (p1 - p0)
        return tuple(a + (b - a) * f for a, b in zip(self.colors[k], self.colors[k + 1]))


def convert(program, work, name, stops, flag="--srgb"):
    path = os.path.join(work, name + ".json")
    with open(path, "w", newline="") as f:
        f.write(gradient_text(stops))
    result = subprocess.run([program, flag, path], cwd=work, capture_output=True,
                            timeout=60, env=harness.environment(), stdin=subprocess.DEVNULL)
    summary = result.stdout.decode(errors="replace").splitlines()
    if result.returncode != 0:
        fail("%s: exit %d: %s" % (name, result.returncode, summary))
        return None, None
    include = path[:-5] + ".inc"
    entries = sum(1 for line in open(include, "rb") if line.startswith(b"    ["))
    if entries > MOST_ENTRIES:
        fail("%s: %d entries, more than POV-Ray 3.7 takes" % (name, entries))
    reported = None
    for line in summary:
        match = FITTED.match(line.strip())
        if match:
            reported = float(match.group(3))
            if int(match.group(1)) != len(stops) or int(match.group(2)) != entries:
                fail("%s: the summary says %r; %d stops, %d entries written"
                     % (name, line, len(stops), entries))
    return include, reported


def scene(includes, with_gamma):
    rows = 2 * len(includes)
    lines = ["#version 3.7;"]
    if with_gamma:
        lines.append("global_settings { assumed_gamma 1.0 }")
    lines += ['#include "%s"' % include for _, include in includes]
    # Pixel i's centre on x = i * STEP; row r on y = rows - r - 0.5.
    left = -STEP / 2
    lines.append("camera { orthographic location <%r, %r, -1> look_at <%r, %r, 0>"
                 " right %r*x up %d*y }"
                 % (left + WIDTH * STEP / 2, rows / 2, left + WIDTH * STEP / 2, rows / 2,
                    WIDTH * STEP, rows))
    for g, (name, _) in enumerate(includes):
        for side, offset in ((0, HAIR), (1, -HAIR)):
            top = rows - 2 * g - side
            lines.append("box { <-1, %d, 0>, <2, %d, 1> pigment { function"
                         " { min(max(x + (%r), 0), 1) } color_map { %s } }"
                         " finish { ambient 1 diffuse 0 } }" % (top - 1, top, offset, name))
    return "\n".join(lines) + "\n"


def render(work, label, text, rows):
    with open(os.path.join(work, label + ".pov"), "w") as f:
        f.write(text)
    result, image = harness.povray(work, label, WIDTH, rows, "sRGB", timeout=300)
    # "Possible Parse Error" is the warning of a scene without
    # assumed_gamma; a fatal one stops the render.
    if image is None or b"Fatal error" in result.stderr:
        fail("%s: POV-Ray exit code %d:\n%s" % (label, result.returncode,
                                                result.stderr.decode(errors="replace")[-2000:]))
        return None
    return image


def check(label, image, table, includes, reported):
    for g, (name, _) in enumerate(includes):
        blend = EditorBlend(dict(table)[name])
        worst, where = 0.0, None
        for side, offset in ((0, HAIR), (1, -HAIR)):
            for i, pixel in enumerate(image[2 * g + side]):
                x = i * STEP + offset
                want = blend.at(x)
                for c in range(3):
                    error = abs(pixel[c] * 255 - want[c])
                    if error > worst:
                        worst, where = error, (x, tuple(round(v * 255, 2) for v in pixel),
                                               tuple(round(v, 2) for v in want))
        said = reported.get(name)
        print("%-28s %-14s worst %6.2f levels%s" % (label, name, worst,
              "" if said is None else ", reported %.1f" % said), flush=True)
        if name == "rough2000":
            if said is None:
                fail("%s: no fitted line in the summary" % name)
            elif abs(worst - said) > LIMIT:
                fail("%s %s: the render strays %.2f levels, the summary says %.1f"
                     % (label, name, worst, said))
        elif worst > LIMIT:
            fail("%s %s: %.2f levels off at x=%.7f: rendered %s, the editor shows %s"
                 % (label, name, worst, where[0], where[1], where[2]))


def check_fit(program, work, table):
    """--fit: the default includes of the gradients with more than 256 stops
    parse in POV-Ray 3.7, under assumed_gamma 2.2 as the default colours
    want."""
    folder = os.path.join(work, "fit")
    os.mkdir(folder)
    shutil.copy(os.path.join(work, "hex-bin.txt"), folder)
    includes = []
    for name, stops in table:
        if len(stops) > MOST_ENTRIES:
            include, said = convert(program, folder, name, stops, "--fit")
            if include is not None:
                includes.append((name, include))
                print("--fit %-14s %s" % (name, "within %.1f levels" % said
                                          if said is not None else "no fitted line"))
    text = scene(includes, True).replace("assumed_gamma 1.0", "assumed_gamma 2.2")
    render(folder, "fit", text, 2 * len(includes))


def main():
    program, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(root, "data", "hex-bin.txt"), work)
        table = gradients(root)
        includes, reported = [], {}
        for name, stops in table:
            include, said = convert(program, work, name, stops)
            if include is not None:
                includes.append((name, include))
                if said is not None:
                    reported[name] = said
        for with_gamma in (True, False):
            label = "assumed_gamma 1.0" if with_gamma else "no assumed_gamma"
            image = render(work, "gamma" if with_gamma else "nogamma",
                           scene(includes, with_gamma), 2 * len(includes))
            if image is not None:
                check(label, image, table, includes, reported)
        check_fit(program, work, table)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return harness.finish(
        "POV-Ray renders every --srgb include within %g level of the editor's blend" % LIMIT)


if __name__ == "__main__":
    sys.exit(main())
