"""What the Python test scripts share: failures counted and shown as they
happen, the environment the program runs in, gradient files in the editor's
layout, folders to convert in, readers of strace logs and of POV-Ray's
pictures.

A script finds this module beside its own folder:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
    import harness  # noqa: E402
"""
import os
import re
import shutil
import subprocess

BANNER = "Tintgrove 0.2  orlavex 03.20.2026"
OLD = b"// the old include\r\n"               # an include a run may replace
SKIP = 77                                     # the exit code CTest counts as skipped
ROOT = os.geteuid() == 0                      # for mounts and runs as another user
STRACE = shutil.which("strace") is not None   # for traces and injected faults

failures = []


def fail(*what):
    """One failure, shown at once: "FAIL case: message", or "FAIL message"."""
    failures.append(what)
    print("FAIL " + ": ".join(what), flush=True)


def finish(passed):
    """The script's exit code; `passed` is printed when nothing failed."""
    if failures:
        print("%d failures" % len(failures))
        return 1
    print(passed)
    return 0


def environment(leak_check=True, **extra):
    """The program's environment: no display, so it works in the terminal;
    the system's messages untranslated. No leak check for runs under strace
    (LeakSanitizer cannot work under ptrace). `extra` is set on top."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["LC_ALL"] = "C"
    if not leak_check:
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    env.update(extra)
    return env


# ---- The editor's layout ----

def editor_gradient(stops, name=None, kind=None, newline="\r\n"):
    """A gradient file's text in the editor's layout (as data/*.json): one
    member per line, every key indented by four spaces. Each stop is
    (position, colour) or (position, colour, opacity): the position and the
    opacity as JSON text, the colour as RRGGBB; a member given as None is
    left out."""
    lines = ["{"]
    if name is not None:
        lines.append('    "name": "%s",' % name)
    if kind is not None:
        lines.append('    "type": "%s",' % kind)
    lines.append('    "stops": [')
    for i, stop in enumerate(stops):
        position, color = stop[:2]
        opacity = stop[2] if len(stop) > 2 else None
        members = []
        if position is not None:
            members.append('    "position": %s' % position)
        if color is not None:
            members.append('    "color": "#%s"' % color)
        if opacity is not None:
            members.append('    "opacity": %s' % opacity)
        lines += ["    {"] + [m + "," for m in members[:-1]] + members[-1:]
        lines.append("    }" + ("," if i + 1 < len(stops) else ""))
    lines += ["    ]", "}"]
    return newline.join(lines) + newline


def varied_gradient(count):
    """The bytes of a gradient of `count` stops in the editor's layout whose
    entries differ in length: positions padded or not, codes found in
    hex-bin.txt and not found."""
    positions = ["1", "0.5", "0.25", "0.125", "100", "-1", "0.333333"]
    colors = ["000000", "FF8000", "-9-9-9", "0000-9", "808080", "1A2B3C"]
    stops = [(positions[i % len(positions)], colors[(i * 5) % len(colors)], "1.000000")
             for i in range(count)]
    return editor_gradient(stops, name="g", kind="linear").encode("ascii")


def editor_stops(path):
    """The (position text, RRGGBB) of the stops of a file in the editor's
    layout, in order, read by its lines."""
    stops, position = [], None
    for line in open(path, encoding="latin-1"):
        if line.startswith('    "position": '):
            position = line.split(":")[1].strip().rstrip(",")
        elif line.startswith('    "color": "#'):
            stops.append((position, line[15:21]))
    return stops


# ---- Folders to convert in ----

class Folder:
    """A folder with hex-bin.txt, a gradient g.json of `stops` stops
    (varied_gradient) and, unless told not to, an old include g.inc."""

    def __init__(self, path, source, stops, old=True):
        self.path = path
        os.makedirs(self.path)
        os.chmod(self.path, 0o755)
        shutil.copy(os.path.join(source, "data", "hex-bin.txt"), self.path)
        self.write("g.json", varied_gradient(stops))
        if old:
            self.write("g.inc", OLD)

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        with open(self.file(name), "wb") as f:
            f.write(data)

    def read(self, name):
        """The file's bytes; None when it is missing."""
        try:
            with open(self.file(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def left(self):
        """The temporary files a run left."""
        return sorted(n for n in os.listdir(self.path) if n.startswith(".tintgrove"))


# ---- strace logs ----

def nth(log, call, pattern):
    """The number, among the `call`s of a trace, of the first that matches
    `pattern`, or None."""
    count = 0
    for line in open(log, encoding="utf-8", errors="replace"):
        line = re.sub(r"^\d+ +", "", line)
        if line.startswith(call + "("):
            count += 1
            if re.search(pattern, line):
                return count
    return None


def nth_on_new_file(log, call):
    """The number, among the `call`s of a trace, of the first one made on the
    include's new file (unnamed, or named .tintgrove-*), or None."""
    fd, count = None, 0
    for line in open(log, encoding="utf-8", errors="replace"):
        line = re.sub(r"^\d+ +", "", line)
        opened = re.search(r'(O_TMPFILE|"[^"]*\.tintgrove-[^"]*").* = (\d+)$', line)
        if opened:
            fd = opened.group(2)
        if line.startswith(call + "("):
            count += 1
            if fd is not None and re.match(r"%s\(%s[,)]" % (call, fd), line):
                return count
    return None


# ---- POV-Ray's pictures (binary PPM, +FP8 or +FP16) ----

def ppm_header(data):
    """The four header fields of a P6 picture (a comment may stand before
    any of them) and where its pixels start."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":  # a comment runs to the end of its line
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return fields, at + 1  # one blank after the last field


def read_ppm16(path):
    """Rows of (r, g, b) tuples from 0 to 1 of a 16-bit picture."""
    data = open(path, "rb").read()
    fields, at = ppm_header(data)
    width, height = int(fields[1]), int(fields[2])
    assert fields[0] == b"P6" and fields[3] == b"65535", fields
    pixels = data[at:]
    return [[tuple(int.from_bytes(pixels[o + 2 * c:o + 2 * c + 2], "big") / 65535
                   for c in range(3))
             for o in ((y * width + x) * 6 for x in range(width))]
            for y in range(height)]


def povray(folder, name, width, height, file_gamma, timeout=120):
    """Renders folder/NAME.pov into NAME.ppm, 16 bits a channel, without
    anti-aliasing or a window: POV-Ray's result and the picture's rows (None
    when POV-Ray failed or wrote none)."""
    picture = os.path.join(folder, name + ".ppm")
    result = subprocess.run(
        ["povray", "+I%s.pov" % name, "+O%s.ppm" % name, "+W%d" % width, "+H%d" % height,
         "-A", "-D", "+FP16", "File_Gamma=%s" % file_gamma],
        cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    if result.returncode != 0 or not os.path.exists(picture):
        return result, None
    return result, read_ppm16(picture)
