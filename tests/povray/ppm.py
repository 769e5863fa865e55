"""Reads the binary PPM pictures POV-Ray writes (+FP8 or +FP16)."""


def header(data):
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
    fields, at = header(data)
    width, height = int(fields[1]), int(fields[2])
    assert fields[0] == b"P6" and fields[3] == b"65535", fields
    pixels = data[at:]
    return [[tuple(int.from_bytes(pixels[o + 2 * c:o + 2 * c + 2], "big") / 65535
                   for c in range(3))
             for o in ((y * width + x) * 6 for x in range(width))]
            for y in range(height)]
