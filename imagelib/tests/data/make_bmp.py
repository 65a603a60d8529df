# Writes BMP fixtures that ImageMagick does not produce: python3 make_bmp.py KIND OUT
import struct
import sys


def bmp(width, height, bits, rows, compression=0, masks=None, palette=b"", header=40, colors=0):
    """rows: list of bytes objects, file order (bottom row first for positive height)."""
    data = b"".join(rows)
    extra = b""
    if header == 40 and masks is not None:
        extra = struct.pack("<III", *masks[:3])
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(data), 2835, 2835,
                       colors, 0)
    if header == 108:
        m = list(masks or [0, 0, 0, 0]) + [0] * 4
        info += struct.pack("<IIIII", m[0], m[1], m[2], m[3], 1) + bytes(48)
    offset = 14 + len(info) + len(extra) + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    return head + info + extra + palette + data


def pad(row):
    return row + bytes((-len(row)) % 4)


kind, out = sys.argv[1], sys.argv[2]
if kind == "rgb555":
    # One row: red 31, red 16, green 31, blue 31, white, black (bit 15 set on the black pixel).
    pixels = [31 << 10, 16 << 10, 31 << 5, 31, 0x7FFF, 0x8000]
    blob = bmp(len(pixels), 1, 16, [pad(b"".join(struct.pack("<H", p) for p in pixels))])
elif kind in ("topdown", "bottomup"):
    w, h = 5, 3
    rows = []
    for y in range(h):
        rows.append(pad(bytes(v for x in range(w) for v in (x * 50, y * 100, 7))))
    if kind == "bottomup":
        blob = bmp(w, h, 24, list(reversed(rows)))
    else:
        blob = bmp(w, -h, 24, rows)
elif kind == "zeroalpha":
    palette = bytes([0, 0, 255, 0, 0, 255, 0, 0])
    blob = bmp(4, 1, 8, [bytes([0, 1, 1, 0])], palette=palette, colors=2)
elif kind == "colors300":
    palette = b"".join(bytes([i, i, i, 0]) for i in range(256))
    blob = bmp(4, 1, 8, [bytes([0, 100, 200, 255])], palette=palette, colors=300)
elif kind == "rle4":
    palette = b"".join(bytes([i * 16, 0, 255 - i * 16, 0]) for i in range(16))
    # Row 0 (bottom): run of 5 alternating 1/2, absolute 3 pixels 3,4,5, end of row; row 1: run 8 of 7; end.
    data = bytes([5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 8, 0x77, 0, 1])
    blob = bmp(8, 2, 4, [data], compression=2, palette=palette, colors=16)
elif kind == "bitfields565":
    masks = [0xF800, 0x07E0, 0x001F]
    rows = []
    for y in range(3):
        rows.append(pad(b"".join(struct.pack("<H", (x * 3 + y) << 11 | (x * 9 + y * 5) << 5 | (31 - x * 4))
                                 for x in range(7))))
    blob = bmp(7, 3, 16, rows, compression=3, masks=masks)
elif kind == "argb32v4":
    masks = [0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000]
    row = b"".join(struct.pack("<I", (a << 24) | (r << 16) | (g << 8) | b)
                   for a, r, g, b in [(255, 255, 0, 0), (128, 0, 255, 0), (0, 0, 0, 255), (64, 10, 20, 30)])
    blob = bmp(4, 1, 32, [row], compression=3, masks=masks, header=108)
else:
    raise SystemExit("unknown kind " + kind)
open(out, "wb").write(blob)
