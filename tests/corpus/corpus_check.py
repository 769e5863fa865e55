#!/usr/bin/env python3
"""The corpus of real gradient files (tests/corpus/, sources in SOURCES.md),
converted one by one by the program and checked against what each file means,
worked out here by readers of this script's own, one per layout.

Usage: corpus_check.py PROGRAM SOURCE_TREE

Every include written (exit code 0) must declare the file's gradients, in
order, and each map, blended linearly as POV-Ray blends it, must stay within
3 levels of 255 of the gradient wherever the gradient is continuous; a file
that means no gradient must not be converted; at least 90% of the files must
convert. Where POV-Ray is installed, it parses every include.
"""
import colorsys
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import harness  # noqa: E402
from harness import fail  # noqa: E402

PROGRAM, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
CORPUS = os.path.join(SOURCE, "tests", "corpus")
TOLERANCE = 3 / 255  # levels: positions are kept to three decimals
STEP_MARGIN = 0.003  # around a discontinuity no colour is compared
SCALE = 0.0039       # a channel is its table line number times this


class Gradient:
    """Stops as (position, (r, g, b)) in 0..1, blended linearly in RGB, or
    a function of the position with the places where it jumps."""

    def __init__(self, stops=None, function=None, jumps=()):
        self.stops = stops
        self.function = function
        self.jumps = list(jumps)
        if stops is not None:
            for a, b in zip(stops, stops[1:]):
                if abs(a[0] - b[0]) < 1e-9 and max(abs(x - y) for x, y in zip(a[1], b[1])) > 1e-6:
                    self.jumps.append(a[0])

    def at(self, t):
        if self.function is not None:
            return self.function(t)
        return blend(self.stops, t)


def blend(stops, t):
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            f = 0 if p1 <= p0 else (t - p0) / (p1 - p0)
            return tuple(a + (b - a) * f for a, b in zip(c0, c1))
    return stops[-1][1]


# --- colours ---------------------------------------------------------------

NAMES = {
    "black": (0, 0, 0), "white": (255, 255, 255), "red": (255, 0, 0), "lime": (0, 255, 0),
    "blue": (0, 0, 255), "cyan": (0, 255, 255), "yellow": (255, 255, 0),
    "magenta": (255, 0, 255), "green": (0, 128, 0), "royalblue": (65, 105, 225),
    "lightgrey": (211, 211, 211),
}


# --- colour spaces of visualisation presets (CIELAB, D65; Moreland's Msh) ---

def to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(c):
    c = min(max(c, 0.0), 1.0)
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


WHITE = (0.95047, 1.0, 1.08883)


def lab(rgb):
    r, g, b = (to_linear(c) for c in rgb)
    xyz = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b,
           0.2126729 * r + 0.7151522 * g + 0.0721750 * b,
           0.0193339 * r + 0.1191920 * g + 0.9503041 * b)
    f = [v ** (1 / 3) if v > 0.008856 else 7.787 * v + 16 / 116
         for v in (x / w for x, w in zip(xyz, WHITE))]
    return (116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2]))


def rgb_of_lab(l, a, b):
    fy = (l + 16) / 116
    f = (fy + a / 500, fy, fy - b / 200)
    x, y, z = ((v ** 3 if v ** 3 > 0.008856 else (v - 16 / 116) / 7.787) * w for v, w in zip(f, WHITE))
    return tuple(to_srgb(v) for v in (3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                                       -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                                       0.0556434 * x - 0.2040259 * y + 1.0572252 * z))


def msh(rgb):
    l, a, b = lab(rgb)
    m = math.sqrt(l * l + a * a + b * b)
    s = math.acos(max(-1, min(1, l / m))) if m > 0.001 else 0
    return [m, s, math.atan2(b, a) if s > 0.001 else 0]


def preset_blend(space, c0, c1, f):
    if space in ("lab", "cielab"):
        p, q = lab(c0), lab(c1)
        return rgb_of_lab(*(x + (y - x) * f for x, y in zip(p, q)))
    if space == "hsv":
        h0, s0, v0 = colorsys.rgb_to_hsv(*c0)
        h1, s1, v1 = colorsys.rgb_to_hsv(*c1)
        if h1 - h0 > 0.5:
            h0 += 1
        if h0 - h1 > 0.5:
            h1 += 1
        return colorsys.hsv_to_rgb((h0 + (h1 - h0) * f) % 1.0, s0 + (s1 - s0) * f, v0 + (v1 - v0) * f)
    if space == "diverging":
        a, b = msh(c0), msh(c1)
        gap = abs(a[2] - b[2])
        gap = min(gap, 2 * math.pi - gap)
        if a[1] > 0.05 and b[1] > 0.05 and gap > math.pi / 3:
            middle = [max(a[0], b[0], 88), 0, 0]
            if f < 0.5:
                b, f = middle, 2 * f
            else:
                a, f = middle, 2 * f - 1

        def turned(sat, m):
            if sat[0] >= m - 0.1:
                return sat[2]
            spin = sat[1] * math.sqrt(m * m - sat[0] ** 2) / (sat[0] * math.sin(sat[1]))
            return sat[2] + spin if sat[2] > -math.pi / 3 else sat[2] - spin
        if a[1] < 0.05 and b[1] > 0.05:
            a[2] = turned(b, a[0])
        elif b[1] < 0.05 and a[1] > 0.05:
            b[2] = turned(a, b[0])
        m, s, h = (x + (y - x) * f for x, y in zip(a, b))
        return rgb_of_lab(m * math.cos(s), m * math.sin(s) * math.cos(h), m * math.sin(s) * math.sin(h))
    return tuple(x + (y - x) * f for x, y in zip(c0, c1))


def css_color(text):
    text = text.strip().lower()
    if text.startswith("#"):
        h = text[1:]
        if len(h) in (3, 4):
            h = "".join(c * 2 for c in h)
        return tuple(int(h[i:i + 2], 16) / 255 for i in (0, 2, 4))
    m = re.fullmatch(r"rgba?\(([^)]*)\)", text)
    if m:
        parts = [p for p in re.split(r"[,\s/]+", m.group(1)) if p]
        return tuple(float(p.rstrip("%")) / (100 if p.endswith("%") else 255) for p in parts[:3])
    if text in NAMES:
        return tuple(c / 255 for c in NAMES[text])
    raise ValueError("colour not known to the check: " + text)


# --- the readers of each layout ----------------------------------------------

def read_ggr(text):
    lines = text.splitlines()
    assert lines[0] in ("GIMP Gradient", "LIGMA Gradient")
    at = 2 if lines[1].startswith("Name:") else 1
    count = int(lines[at])
    segments = [list(map(float, line.split()))[:13] for line in lines[at + 1:at + 1 + count]]

    def factor(kind, t, m):
        def lin(x):
            if x <= m:
                return 0.0 if m < 1e-10 else 0.5 * x / m
            return 1.0 if 1 - m < 1e-10 else 0.5 + 0.5 * (x - m) / (1 - m)
        if kind == 1:
            if t <= 0:
                return 0.0
            return t ** (math.log(0.5) / math.log(m)) if 1e-10 < m < 1 - 1e-10 else lin(t)
        if kind == 2:
            return (math.sin(-math.pi / 2 + math.pi * lin(t)) + 1) / 2
        if kind == 3:
            return math.sqrt(max(0, 1 - (lin(t) - 1) ** 2))
        if kind == 4:
            return 1 - math.sqrt(max(0, 1 - lin(t) ** 2))
        if kind == 5:
            return 1.0 if t >= m else 0.0
        return lin(t)

    def color(x):
        for s in segments:
            if x <= s[2] or s is segments[-1]:
                break
        left, mid, right = s[0], s[1], s[2]
        width = right - left
        t = 0 if width <= 0 else min(max((x - left) / width, 0), 1)
        m = 0.5 if width <= 0 else (mid - left) / width
        kind = int(s[11]) if len(s) > 11 else 0
        coloring = int(s[12]) if len(s) > 12 else 0
        f = factor(kind, t, m)
        c0, c1 = s[3:6], s[7:10]
        if coloring == 0:
            return tuple(a + (b - a) * f for a, b in zip(c0, c1))
        h0, s0, v0 = colorsys.rgb_to_hsv(*c0)
        h1, s1, v1 = colorsys.rgb_to_hsv(*c1)
        if coloring == 1:
            h = h0 + ((h1 - h0) if h1 > h0 else 1 - (h0 - h1)) * f
        else:
            h = h0 - ((h0 - h1) if h1 < h0 else 1 - (h1 - h0)) * f
        return colorsys.hsv_to_rgb(h % 1.0, s0 + (s1 - s0) * f, v0 + (v1 - v0) * f)

    jumps = [a[2] for a, b in zip(segments, segments[1:])
             if max(abs(x - y) for x, y in zip(a[7:10], b[3:6])) > 1e-6]
    jumps += [s[0] + (s[2] - s[0]) * ((s[1] - s[0]) / (s[2] - s[0])) for s in segments
              if len(s) > 11 and int(s[11]) == 5]
    return [Gradient(function=color, jumps=jumps)]


def read_cpt(text):
    hsv = False
    slices = []
    for line in text.splitlines():
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            hsv = hsv or ("COLOR_MODEL" in line and "hsv" in line.lower())
            continue
        if stripped[0] in "BFN" and stripped[1:2] in (" ", "\t"):
            continue
        tokens = stripped.split(";")[0].split()
        if len(tokens) != 4:
            return None  # a categorical table: no gradient
        slices.append((float(tokens[0]), tokens[1], float(tokens[2]), tokens[3]))

    def model(token):
        if "-" in token[1:] and not hsv or (hsv and "-" in token[1:]):
            h, s, v = map(float, token.split("-"))
            return (h / 360, s, v)
        if "/" in token:
            rgb = [float(x) / 255 for x in token.split("/")]
        else:
            rgb = list(css_color(token))
        return colorsys.rgb_to_hsv(*rgb) if hsv else tuple(rgb)

    low = min(min(s[0], s[2]) for s in slices)
    high = max(max(s[0], s[2]) for s in slices)

    def color(x):
        z = low + x * (high - low)
        for s in slices:
            if z <= s[2] or s is slices[-1]:
                break
        f = 0 if s[2] == s[0] else min(max((z - s[0]) / (s[2] - s[0]), 0), 1)
        a, b = model(s[1]), model(s[3])
        c = tuple(p + (q - p) * f for p, q in zip(a, b))
        return colorsys.hsv_to_rgb(c[0] % 1.0, c[1], c[2]) if hsv else c

    def rgb(token):
        c = model(token)
        return colorsys.hsv_to_rgb(c[0] % 1.0, c[1], c[2]) if hsv else c
    jumps = [(a[2] - low) / (high - low) for a, b in zip(slices, slices[1:])
             if max(abs(p - q) for p, q in zip(rgb(a[3]), rgb(b[1]))) > 1e-6]
    return [Gradient(function=color, jumps=jumps)]


def read_svg(text):
    root = ET.fromstring(text)
    gradients = []
    for element in root.iter():
        tag = element.tag.split("}")[-1]
        if tag not in ("linearGradient", "radialGradient"):
            continue
        href = element.get("{http://www.w3.org/1999/xlink}href") or element.get("href") or ""
        stops = []
        for stop in element:
            if stop.tag.split("}")[-1] != "stop":
                continue
            style = dict(p.split(":", 1) for p in (stop.get("style") or "").split(";") if ":" in p)
            style = {k.strip(): v.strip() for k, v in style.items()}
            offset = style.get("offset", stop.get("offset", "0")).strip()
            position = float(offset[:-1]) / 100 if offset.endswith("%") else float(offset)
            position = min(max(position, 0), 1)
            if stops:
                position = max(position, stops[-1][0])
            color = css_color(style.get("stop-color", stop.get("stop-color", "black")))
            stops.append((position, color))
        gradients.append((element.get("id", ""), href.lstrip("#"), stops))
    by_id = {g[0]: g for g in gradients}
    out, seen = [], []
    for gid, href, stops in gradients:
        source, hops = (gid, href, stops), 0
        while not source[2] and source[1] in by_id and hops < len(gradients):
            source, hops = by_id[source[1]], hops + 1
        if not source[2]:
            continue
        key = [(round(p, 9), tuple(round(x, 9) for x in c)) for p, c in source[2]]
        if key in seen:
            continue
        seen.append(key)
        out.append(Gradient(stops=source[2]))
    return out


def read_lottie(document):
    found = []

    def walk(v):
        if isinstance(v, dict):
            if v.get("ty") in ("gf", "gs"):
                n = v["g"]["p"]
                k = v["g"]["k"]["k"]
                found.append(Gradient(stops=[(k[4 * i], tuple(k[4 * i + 1:4 * i + 4]))
                                             for i in range(n)]))
                return
            for x in v.values():
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)
    walk(document)
    return found


def read_interpolate(document):
    found = []

    def walk(v):
        if isinstance(v, list) and v and v[0] == "interpolate" and isinstance(v[3], (int, float)):
            pairs = [(v[i], css_color(v[i + 1])) for i in range(3, len(v), 2)]
            low, high = pairs[0][0], pairs[-1][0]
            found.append(Gradient(stops=[((p - low) / (high - low), c) for p, c in pairs]))
            return
        for x in (v.values() if isinstance(v, dict) else v if isinstance(v, list) else []):
            walk(x)
    walk(document)
    return found


def read_color_lists(document):
    return [Gradient(stops=[(i / (len(g["colors"]) - 1), css_color(c))
                            for i, c in enumerate(g["colors"])])
            if len(g["colors"]) > 1 else Gradient(stops=[(0, css_color(g["colors"][0]))])
            for g in document]


def read_percent_stops(document):
    out = []
    for g in document:
        stops = sorted(((s["pos"] / 100, css_color(s["color"])) for s in g["gradient"]),
                       key=lambda s: s[0])
        # A stop past 100% is cut off at 1, its colour there kept.
        if stops[-1][0] > 1:
            stops = [s for s in stops if s[0] <= 1] + [(1.0, blend(stops, 1.0))]
        out.append(Gradient(stops=stops))
    return out


def read_rgbpoints(document):
    out = []
    for preset in document:
        points = preset.get("RGBPoints")
        if not points:
            continue
        xs = points[0::4]
        low, high = min(xs), max(xs)
        # A point at the place of an earlier one replaces it.
        by_place = {}
        for i, x in zip(range(0, len(points), 4), xs):
            by_place[(x - low) / (high - low) if high > low else 0] = tuple(points[i + 1:i + 4])
        stops = sorted(by_place.items())
        space = (preset.get("ColorSpace") or "rgb").lower()

        def color(t, stops=stops, space=space):
            for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
                if t <= p1:
                    return preset_blend(space, c0, c1, 0 if p1 <= p0 else (t - p0) / (p1 - p0))
            return stops[-1][1]
        out.append(Gradient(function=color, jumps=[a[0] for a, b in zip(stops, stops[1:])
                                                   if a[0] == b[0]]))
    return out


def read_style_sheet(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    out = []
    for body in re.findall(r"\{([^}]*)\}", text):
        for inside in re.findall(r"gradient\(((?:[^()]|\([^()]*\))*)\)", body):
            args = [a.strip() for a in re.split(r",(?![^(]*\))", inside)]
            stops = []
            for a in args:
                m = re.fullmatch(r"(#[0-9a-fA-F]+|rgba?\([^)]*\)|[a-z]+)((?:\s+-?[\d.]+%)*)", a)
                if not m:
                    continue
                try:
                    color = css_color(m.group(1))
                except ValueError:
                    continue
                positions = [float(p[:-1]) / 100 for p in m.group(2).split()]
                for p in positions or [None]:
                    stops.append([p, color])
            if not stops:
                continue
            if stops[0][0] is None:
                stops[0][0] = 0.0
            if stops[-1][0] is None:
                stops[-1][0] = 1.0
            highest = stops[0][0]
            for s in stops:
                if s[0] is not None:
                    s[0] = max(s[0], highest)
                    highest = s[0]
            i = 1
            while i < len(stops):
                if stops[i][0] is None:
                    j = i
                    while stops[j][0] is None:
                        j += 1
                    for k in range(i, j):
                        stops[k][0] = stops[i - 1][0] + (stops[j][0] - stops[i - 1][0]) * (k - i + 1) / (j - i + 1)
                    i = j
                i += 1
            clipped = [(min(max(p, 0), 1), c) for p, c in stops]
            out.append(Gradient(stops=sorted(clipped, key=lambda s: s[0])))
    return out


def expected(name):
    path = os.path.join(CORPUS, name)
    text = open(path, encoding="utf-8").read()
    if name.startswith("gimp_"):
        return read_ggr(text)
    if name.endswith(".cpt"):
        return read_cpt(text)
    if name.endswith(".svg"):
        return read_svg(text)
    if name.endswith(".css"):
        return read_style_sheet(text)
    document = json.loads(text)
    if name.startswith("lottie_"):
        return read_lottie(document)
    if name.startswith("maplibre_"):
        return read_interpolate(document)
    if name.startswith("uigradients"):
        return read_color_lists(document)
    if name.startswith("webgradients"):
        return read_percent_stops(document)
    if name.startswith("vtk_"):
        return read_rgbpoints(document)
    raise ValueError("no reader for " + name)


# --- the include, as POV-Ray blends it ---------------------------------------

ENTRY = re.compile(r"    \[(\S+)\s+rgb <(-?[\d.]+), (-?[\d.]+), (-?[\d.]+)>\]")


def include_maps(text):
    maps = []
    for line in text.split("\r\n"):
        if line.startswith("#declare "):
            maps.append([])
        m = ENTRY.fullmatch(line)
        if m:
            # Channel k of the shipped table is code k - 1: the colour byte.
            color = tuple((round(float(x) / SCALE) - 1) / 255 for x in m.group(2, 3, 4))
            maps[-1].append((float(m.group(1)), color))
    return maps


def compare(gradient, stops):
    """The most the include misses the gradient by, a position of the
    include being good to the half thousandth its three decimals hold."""
    worst = 0.0
    for i in range(1001):
        t = i / 1000
        if any(abs(t - j) < STEP_MARGIN for j in gradient.jumps):
            continue
        near = [gradient.at(min(max(t + d, 0), 1)) for d in (-0.0005, 0, 0.0005)]
        got = blend(stops, t)
        for k in range(3):
            low = min(c[k] for c in near)
            high = max(c[k] for c in near)
            worst = max(worst, low - got[k], got[k] - high)
    return worst


def main():
    work = tempfile.mkdtemp(prefix="tintgrove-corpus-")
    shutil.copy(os.path.join(SOURCE, "data", "hex-bin.txt"), work)
    povray = shutil.which("povray")
    names = sorted(n for n in os.listdir(CORPUS) if n not in ("SOURCES.md", "corpus_check.py"))
    converted = 0
    for name in names:
        shutil.copy(os.path.join(CORPUS, name), work)
        run = subprocess.run([PROGRAM, name], cwd=work, capture_output=True, timeout=60,
                             env=harness.environment())
        want = expected(name)
        base = re.sub(r"\.[^.]*$", "", name) if "." in name else name
        include = os.path.join(work, base + ".inc")
        if run.returncode != 0:
            if want:
                print("not converted: %s: %s" % (name, run.stdout.decode(errors="replace").strip()))
            else:
                print("refused as it should be: %s" % name)
            continue
        if not want:
            fail(name, "converted, but it holds no gradient")
            continue
        maps = include_maps(open(include, encoding="latin-1", newline="").read())
        if len(maps) != len(want):
            fail(name, "%d maps, the file has %d gradients" % (len(maps), len(want)))
            continue
        worst = max(compare(g, m) for g, m in zip(want, maps))
        if worst > TOLERANCE:
            fail(name, "off by %.1f levels" % (worst * 255))
            continue
        if povray:
            identifiers = re.findall(r"^#declare (\S+) = ", open(include, encoding="latin-1").read(), re.M)
            scene = os.path.join(work, "scene.pov")
            with open(scene, "w") as f:
                f.write('#version 3.7;\nglobal_settings { assumed_gamma 2.2 }\n#include "%s"\n' % (base + ".inc"))
                for identifier in identifiers:
                    f.write("#declare P_%s = pigment { gradient x color_map { %s } }\n" % (identifier, identifier))
                f.write("camera { location <0, 0, -1> look_at 0 }\nplane { z, 0 pigment { P_%s } }\n" % identifiers[0])
            render = subprocess.run([povray, "-D", "+W8", "+H8", "-GA", "+O" + os.path.join(work, "scene.png"),
                                     "+I" + scene], cwd=work, capture_output=True, timeout=120)
            if render.returncode != 0:
                fail(name, "POV-Ray refused the include: %s" % render.stderr.decode(errors="replace")[-300:])
                continue
        converted += 1
        print("ok: %s (%d maps, within %.1f levels)" % (name, len(maps), worst * 255))
    shutil.rmtree(work, ignore_errors=True)
    share = converted / len(names)
    print("%d of %d files converted and checked (%.0f%%)" % (converted, len(names), share * 100))
    if share < 0.9:
        fail("fewer than 90% of the files convert")
    return 1 if harness.failures or len(names) < 40 else 0


if __name__ == "__main__":
    sys.exit(main())
