"""Writes the bitmap and Targa images of the image resource tests into the folder given as argument.

Every image is 13 x 7 pixels (an odd width, so rows carry padding) of a fixed pattern; the file name
says the layout. The files are written byte by byte here, so that each layout is exactly the one named.
"""
import os
import struct
import sys

WIDTH, HEIGHT = 13, 7


def rgba(x, y):
    return ((x * 19 + y * 7) & 255, (x * 5 + y * 31) & 255, ((x * 11) ^ (y * 13)) & 255, (x * 17 + y * 23) & 255)


def index(x, y, count):
    return (x + y * WIDTH) % count


def palette_entry(i):
    return (i, 255 - i, (i * 3) & 255)


def bmp(bits, rows_bottom_first, palette, compression=0, top_down=False, colors_used=0, image_size=None):
    pixel_offset = 54 + 4 * len(palette)
    data = b"".join(rows_bottom_first)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, -HEIGHT if top_down else HEIGHT, 1, bits, compression,
                       len(data) if image_size is None else image_size, 2835, 2835, colors_used, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    header = struct.pack("<2sIHHI", b"BM", pixel_offset + len(data), 0, 0, pixel_offset)
    return header + info + pal + data


def pad(row):
    return row + b"\0" * ((-len(row)) % 4)


def rows(fn, top_down=False):
    order = range(HEIGHT) if top_down else range(HEIGHT - 1, -1, -1)
    return [pad(fn(y)) for y in order]


def rle8(indices_row):
    """Runs for repeats, absolute mode for the rest, one end-of-line per row."""
    out = bytearray()
    x = 0
    n = len(indices_row)
    while x < n:
        run = 1
        while x + run < n and run < 255 and indices_row[x + run] == indices_row[x]:
            run += 1
        if run >= 2:
            out += bytes((run, indices_row[x]))
            x += run
            continue
        end = x
        while end < n and end - x < 255 and (end + 1 >= n or indices_row[end + 1] != indices_row[end]):
            end += 1
        literal = indices_row[x:end]
        if len(literal) >= 3:
            out += bytes((0, len(literal))) + bytes(literal) + (b"\0" if len(literal) % 2 else b"")
        else:
            for value in literal:
                out += bytes((1, value))
        x = end
    return bytes(out + b"\0\0")


def tga(image_type, depth, top_first, alpha_bits):
    descriptor = alpha_bits | (0x20 if top_first else 0)
    header = struct.pack("<BBBHHBHHHHBB", 3, 0, image_type, 0, 0, 0, 0, 0, WIDTH, HEIGHT, depth, descriptor)
    ident = b"id!"
    order = range(HEIGHT) if top_first else range(HEIGHT - 1, -1, -1)
    pixels = []
    for y in order:
        for x in range(WIDTH):
            # Runs of equal pixels in every row so that run-length packets appear.
            r, g, b, a = rgba(x // 3 * 3, y)
            if depth == 16:
                value = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3) | (0x8000 if a >= 128 else 0)
                pixels.append(struct.pack("<H", value))
            elif depth == 24:
                pixels.append(bytes((b, g, r)))
            else:
                pixels.append(bytes((b, g, r, a)))
    if image_type == 2:
        body = b"".join(pixels)
    else:
        body = bytearray()
        i = 0
        while i < len(pixels):
            run = 1
            while i + run < len(pixels) and run < 128 and pixels[i + run] == pixels[i]:
                run += 1
            if run >= 2:
                body += bytes((0x80 | (run - 1),)) + pixels[i]
                i += run
            else:
                start = i
                while i < len(pixels) and i - start < 128 and (i + 1 >= len(pixels) or pixels[i + 1] != pixels[i]):
                    i += 1
                body += bytes((i - start - 1,)) + b"".join(pixels[start:i])
        body = bytes(body)
    return header + ident + body


def main(folder):
    files = {}
    files["bmp24.bmp"] = bmp(24, rows(lambda y: b"".join(bytes(rgba(x, y)[2::-1]) for x in range(WIDTH))), [])
    files["bmp24_topdown.bmp"] = bmp(
        24, rows(lambda y: b"".join(bytes(rgba(x, y)[2::-1]) for x in range(WIDTH)), top_down=True), [], top_down=True)
    full = [palette_entry(i) for i in range(256)]
    files["bmp8.bmp"] = bmp(8, rows(lambda y: bytes(index(x, y, 200) for x in range(WIDTH))), full)
    small = [palette_entry(i * 16) for i in range(16)]
    files["bmp8_small.bmp"] = bmp(8, rows(lambda y: bytes(index(x, y, 16) for x in range(WIDTH))), small,
                                  colors_used=16)

    def nibbles(y):
        values = [index(x, y, 16) for x in range(WIDTH)] + [0]
        return bytes((values[i] << 4) | values[i + 1] for i in range(0, WIDTH, 2))

    files["bmp4.bmp"] = bmp(4, rows(nibbles), small)
    rle_rows = [rle8([index(x // 4 * 4, y, 200) for x in range(WIDTH)]) for y in range(HEIGHT - 1, -1, -1)]
    rle_rows[-1] = rle_rows[-1][:-2] + b"\0\1"
    files["bmp_rle8.bmp"] = bmp(8, rle_rows, full, compression=1)
    for image_type in (2, 10):
        for depth in (16, 24, 32):
            for top_first in (True, False):
                alpha = {16: 1, 24: 0, 32: 8}[depth]
                name = "tga%d_%d_%s.tga" % (image_type, depth, "top" if top_first else "bottom")
                files[name] = tga(image_type, depth, top_first, alpha)
    files["tga1.tga"] = struct.pack("<BBBHHBHHHHBB", 0, 1, 1, 0, 2, 24, 0, 0, 2, 2, 8, 0) + b"\0" * 10
    files["tga3.tga"] = struct.pack("<BBBHHBHHHHBB", 0, 0, 3, 0, 0, 0, 0, 0, 2, 2, 8, 0) + b"\0" * 4
    # A flat mid grey, which an ARGB4444 buffer can only show dithered.
    grey = b"".join(pad(bytes((136, 136, 136)) * 16) for _ in range(16))
    files["grey24.bmp"] = struct.pack("<2sIHHI", b"BM", 54 + len(grey), 0, 0, 54) + struct.pack(
        "<IiiHHIIiiII", 40, 16, 16, 1, 24, 0, len(grey), 0, 0, 0, 0) + grey
    files["grey32.tga"] = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 16, 16, 32, 0x28) + bytes(
        (136, 136, 136, 136)) * 256
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
