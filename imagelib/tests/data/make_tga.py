# Writes TGA fixtures and the pixels they show:
#   python3 make_tga.py TYPE DEPTH MAPSIZE ORIGIN ATTRIBUTES OUT
# TYPE 1, 2, 3, 9, 10 or 11; DEPTH the pixel depth; MAPSIZE the colour-map entry size (colour-mapped
# types); ORIGIN bl, tl, br or tr; ATTRIBUTES the descriptor's attribute bits. OUT.rgba receives the
# image as R, G, B, A bytes, top row first, left to right, as a reader should show it. Run-length data
# is packed over the whole pixel stream, so packets cross row ends where two rows are equal.
import struct
import sys

W, H = 13, 7
kind, depth, mapsize, origin, attributes, out = sys.argv[1:7]
kind, depth, mapsize, attributes = int(kind), int(depth), int(mapsize), int(attributes)
low = kind & 7
COLOURS = 20


def colour(x, y):
    if y in (2, 3):
        return (100, 100, 100, 200)  # two equal rows of one colour
    return ((x // 3) * 60 % 256, (y * 36) % 256, 200 if (x + y) % 5 else 10, (x * 20 + y * 30) % 256)


def index(x, y):
    if y in (2, 3):
        return 4
    return (x // 3 + y * 2) % COLOURS


def palette(i):
    return ((i * 13) % 256, 255 - i * 12, (i * 50) % 256, 0 if i % 4 == 0 else 255)


def widen(c):
    return c * 255 // 31


def pack16(r, g, b, a):
    return (0x8000 if a >= 128 else 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3


def shown16(v, with_alpha):
    a = (255 if v & 0x8000 else 0) if with_alpha else 255
    return (widen(v >> 10 & 31), widen(v >> 5 & 31), widen(v & 31), a)


def entry(rgba, size):
    r, g, b, a = rgba
    if size in (15, 16):
        return struct.pack("<H", pack16(r, g, b, a))
    if size == 24:
        return bytes([b, g, r])
    return bytes([b, g, r, a])


def shown_entry(rgba, size):
    r, g, b, a = rgba
    if size in (15, 16):
        return shown16(pack16(r, g, b, a), attributes == 1)
    if size == 24:
        return (r, g, b, 255)
    return rgba


pixels = {}  # display (x, y) -> (file bytes, shown RGBA)
for y in range(H):
    for x in range(W):
        if low == 1:
            i = index(x, y)
            pixels[x, y] = (bytes([i]), shown_entry(palette(i), mapsize))
        elif low == 3:
            r, g, _, _ = colour(x, y)
            v = r ^ g
            pixels[x, y] = (bytes([v]), (v, v, v, 255))
        else:
            r, g, b, a = colour(x, y)
            if depth in (15, 16):
                v = pack16(r, g, b, a)
                pixels[x, y] = (struct.pack("<H", v), shown16(v, attributes == 1))
            elif depth == 24:
                pixels[x, y] = (bytes([b, g, r]), (r, g, b, 255))
            else:
                pixels[x, y] = (bytes([b, g, r, a]), (r, g, b, a))

top = origin[0] == "t"
right = origin[1] == "r"
stream = []
for row in range(H):
    y = row if top else H - 1 - row
    for col in range(W):
        x = W - 1 - col if right else col
        stream.append(pixels[x, y][0])

if kind & 8:
    data = bytearray()
    i = 0
    while i < len(stream):
        n = 1
        while i + n < len(stream) and n < 128 and stream[i + n] == stream[i]:
            n += 1
        if n >= 2:
            data += bytes([0x80 | (n - 1)]) + stream[i]
            i += n
            continue
        n = 1
        while i + n < len(stream) and n < 128 and not (i + n + 1 < len(stream) and stream[i + n] == stream[i + n + 1]):
            n += 1
        data += bytes([n - 1]) + b"".join(stream[i:i + n])
        i += n
else:
    data = b"".join(stream)

colour_map = b""
if low == 1:
    colour_map = b"".join(entry(palette(i), mapsize) for i in range(COLOURS))
ident = b"fixture"
descriptor = attributes | (0x20 if top else 0) | (0x10 if right else 0)
header = struct.pack("<BBBHHBHHHHBB", len(ident), 1 if low == 1 else 0, kind, 0, COLOURS if low == 1 else 0,
                     mapsize if low == 1 else 0, 0, 0, W, H, depth, descriptor)
with open(out, "wb") as f:
    f.write(header + ident + colour_map + bytes(data))
with open(out + ".rgba", "wb") as f:
    f.write(b"".join(bytes(pixels[x, y][1]) for y in range(H) for x in range(W)))
