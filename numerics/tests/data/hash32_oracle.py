#!/usr/bin/env python3
"""Expected values of the 32-bit hashes, computed step by step in plain integer arithmetic.

Prints one case per line:
  u32 KEY HASH
  u64 KEY HASH
  mix A B C HASH
  bytes SEED HEXBYTES HASH      (HEXBYTES is "-" for the empty string)
All numbers are hexadecimal. The byte strings cover every tail length and several whole blocks.
"""
M32 = 0xFFFFFFFF
M64 = 0xFFFFFFFFFFFFFFFF


def wang32(k):
    k = (k + (~(k << 15) & M32)) & M32
    k ^= k >> 10
    k = (k + (k << 3)) & M32
    k ^= k >> 6
    k = (k + (~(k << 11) & M32)) & M32
    k ^= k >> 16
    return k


def wang64(k):
    k = (k + (~(k << 32) & M64)) & M64
    k ^= k >> 22
    k = (k + (~(k << 13) & M64)) & M64
    k ^= k >> 8
    k = (k + (k << 3)) & M64
    k ^= k >> 15
    k = (k + (~(k << 27) & M64)) & M64
    k ^= k >> 31
    return k & M32


def mix(a, b, c):
    def sub(x, y):
        return (x - y) & M32

    a = sub(sub(a, b), c) ^ (c >> 13)
    b = sub(sub(b, c), a) ^ ((a << 8) & M32)
    c = sub(sub(c, a), b) ^ (b >> 13)
    a = sub(sub(a, b), c) ^ (c >> 12)
    b = sub(sub(b, c), a) ^ ((a << 16) & M32)
    c = sub(sub(c, a), b) ^ (b >> 5)
    a = sub(sub(a, b), c) ^ (c >> 3)
    b = sub(sub(b, c), a) ^ ((a << 10) & M32)
    c = sub(sub(c, a), b) ^ (b >> 15)
    return a, b, c


def lookup2(data, seed):
    a = b = 0x9E3779B9
    c = seed
    pos = 0
    while len(data) - pos >= 12:
        a = (a + int.from_bytes(data[pos:pos + 4], "little")) & M32
        b = (b + int.from_bytes(data[pos + 4:pos + 8], "little")) & M32
        c = (c + int.from_bytes(data[pos + 8:pos + 12], "little")) & M32
        a, b, c = mix(a, b, c)
        pos += 12
    c = (c + len(data)) & M32
    tail = data[pos:]
    for i, byte in enumerate(tail):
        if i < 4:
            a = (a + (byte << (8 * i))) & M32
        elif i < 8:
            b = (b + (byte << (8 * (i - 4)))) & M32
        else:
            c = (c + (byte << (8 * (i - 8 + 1)))) & M32
    a, b, c = mix(a, b, c)
    return c


def main():
    keys32 = [0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xDEADBEEF, 0x12345678]
    for k in keys32:
        print(f"u32 {k:x} {wang32(k):x}")
    keys64 = [0, 1, 0xFFFFFFFF, 0x100000000, 0xFFFFFFFFFFFFFFFF, 0x8000000000000000, 0x0123456789ABCDEF]
    for k in keys64:
        print(f"u64 {k:x} {wang64(k):x}")
    triples = [(0, 0, 0), (0x9E3779B9, 0x9E3779B9, 0), (1, 2, 3), (0xFFFFFFFF, 0, 0x80000000)]
    for a, b, c in triples:
        print(f"mix {a:x} {b:x} {c:x} {mix(a, b, c)[2]:x}")
    # Bytes with the high bit set too, so that sign extension would show.
    pattern = bytes((i * 37 + 11) & 0xFF for i in range(64))
    for seed in (0, 0x7F3A21C5):
        for length in list(range(0, 37)) + [48, 63, 64]:
            data = pattern[:length]
            text = data.hex() if data else "-"
            print(f"bytes {seed:x} {text} {lookup2(data, seed):x}")
    print(f"bytes 0 {b'hello world'.hex()} {lookup2(b'hello world', 0):x}")


if __name__ == "__main__":
    main()
