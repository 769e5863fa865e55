#!/usr/bin/env python3
"""The colour modes rendered with the real POV-Ray, as a user's scene shows
them.

One gradient of nine stops (dark, mid and light colours and the three
primaries) is converted twice, by default and with --srgb, and its strip is
rendered in three pairings of include and scene, written as an sRGB image
(File_Gamma=sRGB, what a screen shows and what the editor's hex colours
mean):

- the srgb include (linear light, for assumed_gamma 1.0) under
  assumed_gamma 1.0: each stop's colour, sampled at its position, must be
  its hex colour within 3 levels of 255 per channel;
- the default include under assumed_gamma 2.2: the worst error is printed
  (2.2 is not quite the sRGB curve: the dark end is a few levels off);
- the default include under assumed_gamma 1.0: far off, more than 30 levels
  somewhere (the test can tell a right pairing from a wrong one).

The expected colours are the hex colours themselves. The default include's
numbers are the table's line numbers times 0.0039, so they differ from
hex / 255 by at most one level (+0.99 at 00, -0.4 at FF); the srgb pairing
is also held to the include's own numbers (its stops' linear light, taken
back to sRGB levels) within one level.

A second scene puts a gradient with a half-transparent stop (--opacity)
over a checkered plane: where the stop is, the plane's black and white
checks show through the map; where the stops are opaque they do not. The
same gradient without --opacity hides the plane everywhere.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import harness  # noqa: E402
from harness import fail  # noqa: E402

STOPS = [  # (position text, hex colour)
    ("0.0", "0A0A0A"),    # near black
    ("0.125", "1B1B3A"),  # dark
    ("0.25", "FF0000"),
    ("0.375", "00FF00"),
    ("0.5", "0000FF"),
    ("0.625", "808080"),  # mid grey
    ("0.75", "3C6E8C"),   # mid colour
    ("0.875", "E0C890"),  # light
    ("1.0", "F4F4F4"),    # near white
]
# The strip spans x from -1/16 to 17/16 in 9 * ODD columns, so that a
# column's centre lies on every stop's position (column 9k + 4 on k / 8).
COLUMNS_PER_STOP = 9
WIDTH = len(STOPS) * COLUMNS_PER_STOP
SRGB_LIMIT = 3      # levels of 255, against the hex colour
INCLUDE_LIMIT = 1   # levels of 255, against the include's numbers
FAR_OFF = 30        # levels of 255 the wrong pairing must exceed somewhere


def gradient_text(stops, opacities=None):
    """The editor's layout, opaque stops unless told otherwise."""
    opacities = opacities or ["1.000000"] * len(stops)
    return harness.editor_gradient([(p, c, o) for (p, c), o in zip(stops, opacities)],
                                   name="strip")


def convert(program, folder, name, text, flags):
    path = os.path.join(folder, name + ".json")
    with open(path, "w", newline="") as f:
        f.write(text)
    result = subprocess.run([program] + flags + [path], cwd=folder, capture_output=True,
                            timeout=30, env=harness.environment(), stdin=subprocess.DEVNULL)
    include = path[:-5] + ".inc"
    if result.returncode != 0 or not os.path.exists(include):
        fail("%s %s: exit %d: %s" % (name, " ".join(flags), result.returncode,
                                     result.stdout.decode(errors="replace")))
        return None
    return include


def include_colors(include):
    """The numbers of each entry, as written, by position."""
    colors = {}
    for line in open(include, "rb").read().split(b"\r\n"):
        if line.startswith(b"    ["):
            vector = line[line.index(b"<") + 1:line.index(b">")]
            colors[float(line[5:line.index(b" ", 5)])] = tuple(float(v) for v in vector.split(b","))
    return colors


def srgb_level(linear):
    """The sRGB level of 255 of a linear light value."""
    code = linear * 12.92 if linear <= 0.0031308 else 1.055 * linear ** (1 / 2.4) - 0.055
    return code * 255


def render(folder, name, scene, width, height, file_gamma):
    with open(os.path.join(folder, name + ".pov"), "w") as f:
        f.write(scene)
    result, image = harness.povray(folder, name, width, height, file_gamma)
    if image is None:
        fail("%s: POV-Ray exit code %d:\n%s" % (name, result.returncode,
                                                result.stderr.decode(errors="replace")[-2000:]))
    return image


def strip_scene(include, gamma):
    return "\n".join([
        "#version 3.7;",
        "global_settings { assumed_gamma %s }" % gamma,
        '#include "%s"' % include,
        "camera { orthographic location <0.5, 0.5, -1> look_at <0.5, 0.5, 0>"
        " right 1.125*x up y }",
        "box { <-1, 0, 0>, <2, 1, 1> pigment { function { min(max(x,0),1) }"
        " color_map { strip } } finish { ambient 1 diffuse 0 } }",
    ]) + "\n"


def stop_samples(row):
    """The rendered colour at each stop's position, in levels of 255."""
    return [tuple(c * 255 for c in row[k * COLUMNS_PER_STOP + COLUMNS_PER_STOP // 2])
            for k in range(len(STOPS))]


def worst(samples, targets):
    """The largest channel error and where."""
    errors = [(abs(s - t), k) for k, (sample, target) in enumerate(zip(samples, targets))
              for s, t in zip(sample, target)]
    return max(errors)


def fmt(levels):
    return "(" + ", ".join("%.1f" % c for c in levels) + ")"


def check_gamma(program, work):
    default = convert(program, work, "strip", gradient_text(STOPS), [])
    if default is None:
        return
    srgb_folder = os.path.join(work, "srgb")
    os.mkdir(srgb_folder)
    shutil.copy(os.path.join(work, "hex-bin.txt"), srgb_folder)
    srgb = convert(program, srgb_folder, "strip", gradient_text(STOPS), ["--srgb"])
    if srgb is None:
        return
    hexes = [tuple(int(c[i:i + 2], 16) for i in (0, 2, 4)) for _, c in STOPS]
    # The srgb include writes linear light, with entries between the stops.
    entries = include_colors(srgb)
    written = [tuple(srgb_level(v) for v in entries[float(p)]) for p, _ in STOPS]

    pairings = [("srgb include, assumed_gamma 1.0", srgb, "1.0"),
                ("default include, assumed_gamma 2.2", default, "2.2"),
                ("default include, assumed_gamma 1.0", default, "1.0")]
    measured = {}
    for index, (label, include, gamma) in enumerate(pairings):
        image = render(work, "gamma%d" % index, strip_scene(include, gamma), WIDTH, 1, "sRGB")
        if image is None:
            continue
        samples = stop_samples(image[0])
        measured[label] = samples
        error, stop = worst(samples, hexes)
        print("%-36s worst error %5.1f levels of 255 (stop %s: rendered %s)"
              % (label, error, STOPS[stop][1], fmt(samples[stop])), flush=True)

    label = pairings[0][0]
    if label in measured:
        samples = measured[label]
        for k, (sample, hex_levels) in enumerate(zip(samples, hexes)):
            if any(abs(s - h) > SRGB_LIMIT for s, h in zip(sample, hex_levels)):
                fail("%s: stop %s rendered %s, more than %d levels off"
                     % (label, STOPS[k][1], fmt(sample), SRGB_LIMIT))
        error, stop = worst(samples, written)
        print("%-36s worst error %5.1f levels against the include's numbers"
              % (label, error), flush=True)
        if error > INCLUDE_LIMIT:
            fail("%s: stop %s rendered %s, the include says %s"
                 % (label, STOPS[stop][1], fmt(samples[stop]), fmt(written[stop])))
    label = pairings[2][0]
    if label in measured and worst(measured[label], hexes)[0] <= FAR_OFF:
        fail("%s: no more than %d levels off anywhere: the pairings cannot be told apart"
             % (label, FAR_OFF))


def check_opacity(program, work):
    """A half-transparent stop over black and white checks."""
    folder = os.path.join(work, "opacity")
    os.mkdir(folder)
    shutil.copy(os.path.join(work, "hex-bin.txt"), folder)
    stops = [("0.0", "3060C0"), ("0.5", "3060C0"), ("1.0", "3060C0")]
    text = gradient_text(stops, ["1.000000", "0.500000", "1.000000"])
    results = {}
    for flags in (["--opacity", "--srgb"], ["--srgb"]):
        for old in os.listdir(folder):
            if old.endswith(".inc"):
                os.remove(os.path.join(folder, old))
        include = convert(program, folder, "strip", text, flags)
        if include is None:
            return
        # The strip over a plane of checks one unit wide, their edge at
        # y = 0.5: the upper half of the picture lies over white, the lower
        # over black.
        scene = "\n".join([
            "#version 3.7;",
            "global_settings { assumed_gamma 1.0 }",
            '#include "%s"' % include,
            "camera { orthographic location <0.5, 0.5, -1> look_at <0.5, 0.5, 0>"
            " right 1.125*x up y }",
            "plane { z, 0 pigment { function { min(max(x,0),1) } color_map { strip } }"
            " finish { ambient 1 diffuse 0 } }",
            "plane { z, 1 pigment { checker color rgb 0 color rgb 1 translate <0, 0.5, 0> }"
            " finish { ambient 1 diffuse 0 } }",
        ]) + "\n"
        image = render(folder, "opacity", scene, WIDTH, 2, "1.0")
        if image is None:
            return
        # Linear light: over white minus over black, at each stop.
        # Positions 0, 0.5 and 1 are the columns of stops 0, 4 and 8 above.
        top, bottom = stop_samples(image[0]), stop_samples(image[1])
        results[" ".join(flags)] = [max(t - b for t, b in zip(top[k], bottom[k])) / 255
                                    for k in (0, 4, 8)]
    through = results["--opacity --srgb"]
    print("checks showing through the map at positions 0, 0.5, 1: %s with --opacity, %s without"
          % (", ".join("%.3f" % d for d in through),
             ", ".join("%.3f" % d for d in results["--srgb"])), flush=True)
    # Transmit 0.5 lets half the light behind through: white minus black.
    if not abs(through[1] - 0.5) <= 0.01:
        fail("the half-transparent stop lets %.3f of the plane through, not 0.5" % through[1])
    if max(abs(through[0]), abs(through[2]), *map(abs, results["--srgb"])) > 0.002:
        fail("an opaque stop lets the plane through")


def main():
    program, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(root, "data", "hex-bin.txt"), work)
        check_gamma(program, work)
        check_opacity(program, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return harness.finish(
        "POV-Ray shows the srgb include under assumed_gamma 1.0 as the editor's colours")


if __name__ == "__main__":
    sys.exit(main())
