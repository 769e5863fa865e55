#!/usr/bin/env python3
"""Writes a gradient in the editor's layout again as JSON on one line, the
members of each stop in another order (color, position, opacity) and the
stops under another key, so that only a JSON reading finds them.

    bench/minify.py EDITOR.json OUT.json
"""
import json
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8-sig") as f:
        document = json.load(f)
    stops = [{"color": s["color"], "position": s["position"], "opacity": s["opacity"]}
             for s in document["stops"]]
    out = {"name": document["name"], "gradient": {"type": document["type"], "stops": stops}}
    with open(sys.argv[2], "w", encoding="ascii", newline="") as f:
        json.dump(out, f, separators=(",", ":"))


if __name__ == "__main__":
    main()
