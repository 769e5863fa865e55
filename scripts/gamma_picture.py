#!/usr/bin/env python3
"""Renders, with POV-Ray, one gradient three ways into one PNG (the README's
picture, docs/gamma.png):

1. the editor's colours, as flat swatches (srgb values of the hex colours);
2. the default include (rgb) in a scene with assumed_gamma 2.2;
3. the --srgb include in a scene with assumed_gamma 1.0.

Rows 2 and 3 should both look like row 1. Each row is its own scene (the
gamma is a scene setting), written as an sRGB image; the rows are put
together here. Needs povray and, for the labels, fonts-dejavu-core.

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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "povray"))
import ppm  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
WIDTH, LABEL, STRIP, GAP = 640, 26, 54, 4


def convert(program, work, gradient, flags):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    subprocess.run([program] + flags + [gradient], cwd=work, env=env, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    name = os.path.splitext(os.path.basename(gradient))[0]
    include = os.path.join(work, name + ".inc")
    # The declared name is on line 6: "#declare NAME = ".
    declared = open(include, "rb").read().split(b"\r\n")[5].decode().split()[1]
    return include, declared


def stops_of(gradient):
    """The hex colours of the gradient's colour lines, in order."""
    colors = []
    for line in open(gradient, encoding="latin-1"):
        if line[14:15] == "#":
            colors.append(line[15:21])
    return colors


def row_scene(label, gamma, body):
    text = ""
    if os.path.exists(FONT):
        # The label over the strip, in the upper part of the picture.
        text = ('text { ttf "%s" "%s" 0.01, 0 scale %g translate <0.01, %g, -0.1>'
                ' pigment { srgb 0.92 } finish { ambient 1 diffuse 0 } }'
                % (FONT, label, 0.6 * LABEL / WIDTH * 1.0, (STRIP + 0.28 * LABEL) / WIDTH))
    height = (LABEL + STRIP) / WIDTH
    return "\n".join([
        "#version 3.7;",
        "global_settings { assumed_gamma %s }" % gamma,
        "background { srgb 0.16 }",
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


def swatches(colors):
    boxes = []
    for i, c in enumerate(colors):
        rgb = ", ".join("%.6f" % (int(c[k:k + 2], 16) / 255) for k in (0, 2, 4))
        boxes.append("box { <%g, 0, 0>, <%g, %g, 1> pigment { srgb <%s> }"
                     " finish { ambient 1 diffuse 0 } }"
                     % (i / len(colors), (i + 1) / len(colors), STRIP / WIDTH, rgb))
    return "\n".join(boxes)


def render(work, name, scene):
    with open(os.path.join(work, name + ".pov"), "w") as f:
        f.write(scene)
    subprocess.run(["povray", "+I%s.pov" % name, "+O%s.ppm" % name, "+W%d" % WIDTH,
                    "+H%d" % (LABEL + STRIP), "+A0.05", "+R3", "-D", "+FP8",
                    "File_Gamma=sRGB"],
                   cwd=work, check=True, stdin=subprocess.DEVNULL, capture_output=True)
    data = open(os.path.join(work, name + ".ppm"), "rb").read()
    fields, at = ppm.header(data)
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
        rows = [
            ("the editor's colours", "1.0", swatches(stops_of(local))),
            ("default include, assumed_gamma 2.2", "2.2",
             strip(os.path.join(work, "default.inc"), name)),
            ("--srgb include, assumed_gamma 1.0", "1.0", strip(srgb, name)),
        ]
        lines = []
        gap = b"\xff" * (WIDTH * 3)  # white between the rows
        for i, (label, gamma, body) in enumerate(rows):
            pixels = render(work, "row%d" % i, row_scene(label, gamma, body))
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
