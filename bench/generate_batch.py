#!/usr/bin/env python3
"""Writes a library of COUNT gradients of 2 to 40 stops into FOLDER, in the
editor's layout that bench/generate.py writes (one key per line, CR LF,
six-decimal positions, random upper-case colours): FOLDER/g000001.json and
on. The same count and seed give the same bytes. Files of an earlier,
larger library beyond COUNT are removed, so the folder holds exactly COUNT.

    bench/generate_batch.py COUNT FOLDER [SEED]
"""
import os
import random
import sys


def gradient(name, stops, rng):
    parts = ['{\r\n    "name": "%s",\r\n    "type": "linear",\r\n'
             '    "stops": [\r\n' % name]
    last = stops - 1
    for i in range(stops):
        parts.append(
            '    {\r\n    "position": %.6f,\r\n    "color": "#%06X",\r\n'
            '    "opacity": 1.000000\r\n    }%s\r\n'
            % (i / last, rng.getrandbits(24), "," if i + 1 < stops else ""))
    parts.append("    ]\r\n}\r\n")
    return "".join(parts)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    count = int(sys.argv[1])
    folder = sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) == 4 else 1)
    os.makedirs(folder, exist_ok=True)
    for i in range(1, count + 1):
        name = "g%06d" % i
        text = gradient(name, rng.randint(2, 40), rng)
        with open(os.path.join(folder, name + ".json"), "w",
                  encoding="ascii", newline="") as f:
            f.write(text)
    for entry in os.listdir(folder):
        stem, dot, ext = entry.partition(".")
        if (ext in ("json", "inc") and stem.startswith("g") and stem[1:].isdigit()
                and int(stem[1:]) > count):
            os.remove(os.path.join(folder, entry))


if __name__ == "__main__":
    main()
