#!/usr/bin/env python3
"""Writes the cursor files of the cursor tests.

Every image is 32 x 32 with the same first row, top-left first:
  (0, 0) red, mask clear          -> opaque red
  (1, 0) black, mask set          -> transparent
  (2, 0) white, mask set          -> half transparent (Windows inverts it)
  (3, 0) black, mask clear        -> opaque black
and every other pixel black with the mask set (transparent).

  make_cursor.py cur OUT BITS HOTX HOTY   one image of 1, 4, 8, 16, 24 or 32 bits
  make_cursor.py multi OUT                a 4-bit image (hot spot 1, 1), then an 8-bit one (5, 7)
  make_cursor.py ani OUT                  an animated cursor: an odd-sized INFO list, "anih", then
                                          frames of the 8-bit cursor (5, 7) and a 24-bit one (9, 9)
  make_cursor.py png OUT                  the image as an RGBA PNG (alpha 0 where the mask is set)
"""
import struct
import sys
import zlib

SIZE = 32
RED, BLACK, WHITE = (255, 0, 0), (0, 0, 0), (255, 255, 255)


def pixel(x, y):
    """(colour, mask bit) of a pixel."""
    if y == 0 and x < 4:
        return [(RED, 0), (BLACK, 1), (WHITE, 1), (BLACK, 0)][x]
    return (BLACK, 1)


def image(bits):
    palette = [BLACK, WHITE, RED] if bits <= 8 else []
    if bits == 1:
        palette = [BLACK, WHITE]  # red becomes white in one bit
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, bits, 0, 0, 0, 0, len(palette), 0)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    stride = (SIZE * bits + 31) // 32 * 4
    mask_stride = (SIZE + 31) // 32 * 4
    colour_rows, mask_rows = [], []
    for y in reversed(range(SIZE)):  # rows bottom-up
        row, mask = bytearray(stride), bytearray(mask_stride)
        for x in range(SIZE):
            colour, masked = pixel(x, y)
            if masked:
                mask[x // 8] |= 0x80 >> (x % 8)
            if bits <= 8:
                index = palette.index(colour) if colour in palette else palette.index(WHITE)
                per = 8 // bits
                row[x // per] |= index << (8 - bits * (x % per + 1))
            elif bits == 16:
                r, g, b = (c >> 3 for c in colour)
                struct.pack_into('<H', row, x * 2, r << 10 | g << 5 | b)
            else:
                step = bits // 8
                row[x * step:x * step + 3] = bytes((colour[2], colour[1], colour[0]))
        colour_rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    return header + table + b''.join(colour_rows) + b''.join(mask_rows)


def cursor_file(images):
    """images: (hot x, hot y, data) each."""
    out = struct.pack('<HHH', 0, 2, len(images))
    offset = 6 + 16 * len(images)
    entries, datas = b'', b''
    for hot_x, hot_y, data in images:
        entries += struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, hot_x, hot_y, len(data), offset + len(datas))
        datas += data
    return out + entries + datas


def chunk(name, data):
    padded = data + (b'\0' if len(data) % 2 else b'')
    return name + struct.pack('<I', len(data)) + padded


def animated():
    info = chunk(b'LIST', b'INFO' + chunk(b'INAM', b'odd'))  # three bytes: padded
    anih = chunk(b'anih', struct.pack('<9I', 36, 2, 2, 0, 0, 0, 0, 10, 1))
    frames = chunk(b'LIST', b'fram' + chunk(b'icon', cursor_file([(5, 7, image(8))])) +
                   chunk(b'icon', cursor_file([(9, 9, image(24))])))
    body = b'ACON' + info + anih + frames
    return b'RIFF' + struct.pack('<I', len(body)) + body


def png():
    raw = b''
    for y in range(SIZE):
        raw += b'\0'
        for x in range(SIZE):
            colour, masked = pixel(x, y)
            raw += bytes(colour) + bytes((0 if masked else 255,))

    def part(name, data):
        return struct.pack('>I', len(data)) + name + data + struct.pack('>I', zlib.crc32(name + data))
    return (b'\x89PNG\r\n\x1a\n' + part(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)) +
            part(b'IDAT', zlib.compress(raw)) + part(b'IEND', b''))


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == 'cur':
        bits, hot_x, hot_y = (int(v) for v in sys.argv[3:6])
        data = cursor_file([(hot_x, hot_y, image(bits))])
    elif kind == 'multi':
        data = cursor_file([(1, 1, image(4)), (5, 7, image(8))])
    elif kind == 'ani':
        data = animated()
    elif kind == 'png':
        data = png()
    else:
        sys.exit('unknown kind ' + kind)
    with open(out, 'wb') as f:
        f.write(data)


main()
