#!/usr/bin/env python3
"""Renders, with POV-Ray, one gradient four ways into one PNG (the README's
picture, docs/gamma.png):

1. the editor's blend: a straight line between the stops' sRGB colours,
   drawn as one swatch per pixel column;
2. the default include (rgb) in a scene with assumed_gamma 2.2;
3. the --srgb include in a scene with assumed_gamma 1.0;
4. the --srgb include in a scene that sets no assumed_gamma.

Rows 2 to 4 should all look like row 1. Each row is its own scene (the
gamma is a scene setting), written as an sRGB image; the rows are put
together here, and how far each strip is from the editor's blend (worst
channel, levels of 255, over every pixel of the strip) is printed. Needs
povray and, for the labels, fonts-dejavu-core.

    scripts/gamma_picture.py [TINTGROVE [GRADIENT.json [OUT.png]]]

The defaults: build/tintgrove, data/sunset.json, docs/gamma.png.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lib"))
import harness  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
WIDTH, LABEL, STRIP, GAP = 640, 26, 54, 4


def convert(program, work, gradient, flags):
    subprocess.run([program] + flags + [gradient], cwd=work, env=harness.environment(), check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    name = os.path.splitext(os.path.basename(gradient))[0]
    include = os.path.join(work, name + ".inc")
    # The declared name is on line 6: "#declare NAME = ".
    declared = open(include, "rb").read().split(b"\r\n")[5].decode().split()[1]
    return include, declared


def stops_of(gradient):
    """The (position, hex colour) of the gradient's stops, in order."""
    return [(float(p), c) for p, c in harness.editor_stops(gradient)]


def editor_blend(stops, x):
    """The editor's colour at x, in levels of 255: straight between the
    stops' codes."""
    levels = [(p, [int(c[k:k + 2], 16) for k in (0, 2, 4)]) for p, c in stops]
    if x <= levels[0][0]:
        return levels[0][1]
    for (p0, c0), (p1, c1) in zip(levels, levels[1:]):
        if x <= p1:
            f = (x - p0) / (p1 - p0) if p1 > p0 else 1.0
            return [a + (b - a) * f for a, b in zip(c0, c1)]
    return levels[-1][1]


# The label's and the background's greys as rgb in each scene's gamma (no
# srgb keyword, which a scene without assumed_gamma refuses): sRGB 0.92 and
# 0.16.
GREY_LIGHT = {"1.0": "0.8276", None: "0.8276", "2.2": "0.92"}
GREY_DARK = {"1.0": "0.0220", None: "0.0220", "2.2": "0.16"}


def row_scene(label, gamma, body):
    text = ""
    if os.path.exists(FONT):
        # The label over the strip, in the upper part of the picture.
        text = ('text { ttf "%s" "%s" 0.01, 0 scale %g translate <0.01, %g, -0.1>'
                ' pigment { rgb %s } finish { ambient 1 diffuse 0 } }'
                % (FONT, label, 0.6 * LABEL / WIDTH * 1.0, (STRIP + 0.28 * LABEL) / WIDTH,
                   GREY_LIGHT[gamma]))
    height = (LABEL + STRIP) / WIDTH
    return "\n".join([
        "#version 3.7;",
        "" if gamma is None else "global_settings { assumed_gamma %s }" % gamma,
        "background { rgb %s }" % GREY_DARK[gamma],
        "camera { orthographic location <0.5, %g, -1> look_at <0.5, %g, 0>"
        " right x up %g*y }" % (height / 2, height / 2, height),
        body,
        text,
    ]) + "\n"


def strip(include, name):
    return ('#include "%s"\n'
            'box { <0, 0, 0>, <1, %g, 1> pigment { function { min(max(x,0),1) }'
            ' color_map { %s } } finish { ambient 1 diffuse 0 } }'
            % (include, STRIP / WIDTH, name))


def swatches(stops):
    """The editor's blend, one swatch per pixel column."""
    boxes = []
    for i in range(WIDTH):
        levels = editor_blend(stops, (i + 0.5) / WIDTH)
        rgb = ", ".join("%.6f" % (v / 255) for v in levels)
        boxes.append("box { <%g, 0, 0>, <%g, %g, 1> pigment { srgb <%s> }"
                     " finish { ambient 1 diffuse 0 } }"
                     % (i / WIDTH, (i + 1) / WIDTH, STRIP / WIDTH, rgb))
    return "\n".join(boxes)


def worst_off(pixels, stops):
    """The largest channel difference, in levels of 255, between the strip's
    pixels (below the label) and the editor's blend."""
    worst = 0
    for y in range(LABEL, LABEL + STRIP):
        for x in range(WIDTH):
            want = editor_blend(stops, (x + 0.5) / WIDTH)
            at = (y * WIDTH + x) * 3
            worst = max(worst, max(abs(pixels[at + c] - want[c]) for c in range(3)))
    return worst


def render(work, name, scene):
    with open(os.path.join(work, name + ".pov"), "w") as f:
        f.write(scene)
    subprocess.run(["povray", "+I%s.pov" % name, "+O%s.ppm" % name, "+W%d" % WIDTH,
                    "+H%d" % (LABEL + STRIP), "+A0.05", "+R3", "-D", "+FP8",
                    "File_Gamma=sRGB"],
                   cwd=work, check=True, stdin=subprocess.DEVNULL, capture_output=True)
    data = open(os.path.join(work, name + ".ppm"), "rb").read()
    fields, at = harness.ppm_header(data)
    assert fields == [b"P6", b"%d" % WIDTH, b"%d" % (LABEL + STRIP), b"255"], fields
    return data[at:]


def write_png(path, width, rows):
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)))
        # sRGB, perceptual: the pixels are the sRGB values the rows meant.
        f.write(chunk(b"sRGB", b"\x00"))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                              else os.path.join(ROOT, "build", "tintgrove"))
    gradient = os.path.abspath(sys.argv[2] if len(sys.argv) > 2
                               else os.path.join(ROOT, "data", "sunset.json"))
    out = os.path.abspath(sys.argv[3] if len(sys.argv) > 3
                          else os.path.join(ROOT, "docs", "gamma.png"))
    if not os.access(program, os.X_OK):
        sys.exit("no program at %s: build it first (cmake -S . -B build && "
                 "cmake --build build)" % program)
    work = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(ROOT, "data", "hex-bin.txt"), work)
        local = os.path.join(work, os.path.basename(gradient))
        shutil.copy(gradient, local)
        default, name = convert(program, work, local, [])
        os.rename(default, os.path.join(work, "default.inc"))
        srgb, _ = convert(program, work, local, ["--srgb"])
        stops = stops_of(local)
        rows = [
            ("the editor's blend", "1.0", swatches(stops)),
            ("default include, assumed_gamma 2.2", "2.2",
             strip(os.path.join(work, "default.inc"), name)),
            ("--srgb include, assumed_gamma 1.0", "1.0", strip(srgb, name)),
            ("--srgb include, no assumed_gamma", None, strip(srgb, name)),
        ]
        lines = []
        gap = b"\xff" * (WIDTH * 3)  # white between the rows
        for i, (label, gamma, body) in enumerate(rows):
            pixels = render(work, "row%d" % i, row_scene(label, gamma, body))
            print("%-36s %5.1f levels off the editor's blend at worst"
                  % (label, worst_off(pixels, stops)))
            if i > 0:
                lines += [gap] * GAP
            lines += [pixels[y * WIDTH * 3:(y + 1) * WIDTH * 3] for y in range(LABEL + STRIP)]
        os.makedirs(os.path.dirname(out), exist_ok=True)
        write_png(out, WIDTH, lines)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("wrote %s" % out)


if __name__ == "__main__":
    main()
