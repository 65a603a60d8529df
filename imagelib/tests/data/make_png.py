# Writes PNG fixtures chunk by chunk: python3 make_png.py KIND OUT
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, extra=b"", interlace=0):
    raw = b"".join(b"\x00" + row for row in rows)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


kind, out = sys.argv[1], sys.argv[2]
if kind == "gray2":
    blob = png(4, 1, 2, 0, [bytes([0b00011011])])
elif kind == "rgb16":
    rows = [struct.pack(">6H", 0xFFFF, 0x8000, 0x0100, 0x1234, 0xABCD, 0x00FF),
            struct.pack(">6H", 0, 0x7FFF, 0xFF00, 0x4000, 0x2000, 0x1000)]
    blob = png(2, 2, 16, 2, rows)
elif kind == "trns":
    palette = bytes([10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150])
    extra = chunk(b"PLTE", palette) + chunk(b"tRNS", bytes([0, 128, 255]))
    blob = png(5, 1, 8, 3, [bytes([0, 1, 2, 3, 4])], extra)
elif kind == "noplte":
    blob = png(2, 1, 8, 3, [bytes([0, 1])])
elif kind == "grayalpha":
    blob = png(2, 1, 8, 4, [bytes([200, 100, 50, 255])])
elif kind == "phys":
    extra = chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1))
    blob = png(1, 1, 8, 0, [bytes([7])], extra)
elif kind == "huge":
    ihdr = struct.pack(">IIBBBBB", 0x7FFFFFFF, 0x7FFFFFFF, 8, 6, 0, 0, 0)
    blob = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + chunk(b"IEND", b"")
elif kind == "badcrc":
    blob = bytearray(png(2, 2, 8, 2, [bytes(6), bytes(6)]))
    blob[30] ^= 0xFF
    blob = bytes(blob)
elif kind == "sig4":
    blob = b"\x89PNGxxxx" + bytes(20)
else:
    raise SystemExit("unknown kind " + kind)
open(out, "wb").write(blob)
