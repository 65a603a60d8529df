#!/usr/bin/python3
"""Writes the reference images of the text drawing tests into data/textrefs/ (run with the system python,
which has python3-freetype: `/usr/bin/python3 make_text_refs.py`).

Each image is drawn here from FreeType's own glyph bitmaps, placed by the font's pen rules:
- a font of size S is set to S x S points at 72 dpi; its line height is the truncated ascender plus line
  gap minus the truncated descender, the glyph's top sits (height + descender) / 64 - bitmap_top below
  the line top, its left bitmap_left right of the pen, and the pen moves by the truncated advance;
- a character without a glyph is drawn with the glyph of the space;
- monochrome text (mode 1) is rendered by FreeType in its mono mode and sets every covered pixel to the
  colour; blended text (mode 3) is rendered in grey levels v and mixes each 8-bit channel as
  (colour * v + target * (256 - v) + 128) >> 8, and each 5-bit channel of RGB565 (the green's top five
  bits) as int(colour * a / 32 + target * (1 - a / 32)) with a = v / 8;
- underlined text fills, in each glyph's cell (as wide as its advance, starting at the pen when the glyph
  starts right of it), the rows thickness + ascent to 2 * thickness + ascent - 1 below the line top,
  never below the line, the thickness being 1, 2, 3 or 4 from sizes 16, 26 and 36 on;
- paragraphs are wrapped greedily at words (letters and the spaces after them) whose width without the
  trailing spaces fits, a line break ending a line; lines step down by the line height and are aligned
  left, centred (left + W / 2 - width / 2) or right (right - width), trailing spaces not counted.

The manifest cases.txt lists each case for the test, one per line, fields separated by "|":
name|font|size|mode|format|underline|kind|x|y|right|bottom|alignment|foreground|background|text (UTF-16 hex)
where kind is "line" (drawn at x, y) or "paragraph" (the rectangle x, y, right, bottom). Every image file
<name>.ref is "VXTR", width, height and bits per pixel (32-bit little-endian each), then the pixels as
little-endian words, compressed with zlib.
"""
import os
import struct
import sys
import zlib

import freetype

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "data", "textrefs")

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LIBERATION = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
GARUDA = "/usr/share/fonts/truetype/tlwg/Garuda.ttf"

# Thai as the font draws it: mai ek after the tall po pla takes its lowered, left-shifted form (U+F705)
# and sara am is drawn as nikhahit and sara aa.
THAI_SOURCE = "\u0E1B\u0E48\u0E32\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E01\u0E33"
THAI_DRAWN = "\u0E1B\uF705\u0E32\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E01\u0E4D\u0E32"

PARAGRAPH = "Alpha beta gamma delta epsilon zeta eta theta iota"


def tdiv(a, b):
    """Integer division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


class Font:
    def __init__(self, path, size, mono, underline):
        self.face = freetype.Face(path)
        for charmap in self.face.charmaps:
            if charmap.platform_id == 3 and charmap.encoding_id == 1:
                self.face.set_charmap(charmap)
                break
        self.face.set_char_size(size * 64, size * 64, 72, 72)
        self.size = size
        self.mono = mono
        self.underline = underline
        metrics = self.face.size
        ascender = metrics.ascender * 1024
        descender = metrics.descender * 1024
        gap = (metrics.height - (metrics.ascender - metrics.descender)) * 1024
        self.above = tdiv(gap, 65536) + tdiv(ascender, 65536)
        self.line_height = max(1, self.above - tdiv(descender, 65536))
        self.glyph_top = tdiv(gap + ascender, 65536)
        self.cache = {}

    def glyph(self, unit):
        """(x offset, y offset, advance, width, height, coverage rows) of a UTF-16 unit."""
        if unit in self.cache:
            return self.cache[unit]
        index = self.face.get_char_index(unit)
        if index == 0:
            index = self.face.get_char_index(32)
        flags = freetype.FT_LOAD_TARGET_MONO if self.mono else freetype.FT_LOAD_TARGET_NORMAL
        self.face.load_glyph(index, flags)
        slot = self.face.glyph
        if slot.format != freetype.FT_GLYPH_FORMAT_BITMAP:
            slot.render(freetype.FT_RENDER_MODE_MONO if self.mono else freetype.FT_RENDER_MODE_NORMAL)
        bitmap = slot.bitmap
        width, height, pitch = bitmap.width, bitmap.rows, bitmap.pitch
        data = bitmap.buffer
        rows = []
        for y in range(height):
            row = []
            for x in range(width):
                if self.mono:
                    row.append(255 if data[y * pitch + x // 8] & (0x80 >> (x % 8)) else 0)
                else:
                    row.append(data[y * pitch + x])
            rows.append(row)
        x_offset = slot.bitmap_left
        y_offset = self.glyph_top - slot.bitmap_top
        advance = tdiv(slot.advance.x * 1024, 65536)
        if self.underline:
            cell = max(width, advance) if advance > 0 else width
            shift = 0
            if x_offset > 0:
                shift = x_offset
                cell += x_offset
                x_offset = 0
            cell_rows = [[0] * cell for _ in range(height)]
            for y in range(height):
                cell_rows[y][shift:shift + width] = rows[y]
            thickness = 1 if self.size < 16 else 2 if self.size < 26 else 3 if self.size < 36 else 4
            first = thickness + self.above - y_offset
            if 0 <= first < self.line_height:
                last = first
                for k in range(thickness):
                    row = first + k
                    if row >= self.line_height:
                        break
                    while len(cell_rows) <= row:
                        cell_rows.append([0] * cell)
                    cell_rows[row] = [255] * cell
                    last = row
                height = max(height, last + 1)
            width, rows = cell, cell_rows[:height]
        entry = (x_offset, y_offset, advance, width, height, rows)
        self.cache[unit] = entry
        return entry

    def width(self, units):
        return sum(self.glyph(u)[2] for u in units)


class Image:
    def __init__(self, width, height, fmt, background):
        self.width, self.height, self.fmt = width, height, fmt
        self.pixels = [background] * (width * height)

    def put(self, x, y, v, color, mode):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return
        k = y * self.width + x
        d = self.pixels[k]
        if mode == 1:
            if v >= 128:
                self.pixels[k] = color
            return
        if self.fmt == "argb8888":
            out = 0
            for shift in (0, 8, 16, 24):
                c = (color >> shift) & 0xFF
                t = (d >> shift) & 0xFF
                out |= ((c * v + t * (256 - v) + 128) >> 8) << shift
            self.pixels[k] = out
        elif v > 0:
            a = v // 8

            def mix(i, j):
                return int(i * a / 32 + j * (1 - a / 32))

            red = mix((color >> 11) & 31, (d >> 11) & 31)
            green = mix((color >> 6) & 31, (d >> 6) & 31)
            blue = mix(color & 31, d & 31)
            self.pixels[k] = (red << 11) | (green << 6) | blue

    def save(self, name):
        bits = 32 if self.fmt == "argb8888" else 16
        word = "<I" if bits == 32 else "<H"
        body = b"".join(struct.pack(word, p) for p in self.pixels)
        with open(os.path.join(OUT, name + ".ref"), "wb") as out:
            out.write(zlib.compress(b"VXTR" + struct.pack("<III", self.width, self.height, bits) + body, 9))


def draw_line(image, font, x, y, units, color, mode):
    for unit in units:
        x_offset, y_offset, advance, width, height, rows = font.glyph(unit)
        if width and height:
            left, top = x + x_offset, y + y_offset
            for gy in range(height):
                for gx in range(width):
                    image.put(left + gx, top + gy, rows[gy][gx], color, mode)
        x += advance
    return x


def wrap(font, units, width):
    """The lines of a paragraph: (units taken, units drawn)."""
    lines = []
    position = 0
    while position < len(units):
        taken, total = 0, 0
        while position + taken < len(units):
            if units[position + taken] == 0x0A:
                taken += 1
                break
            word = 0
            while position + taken + word < len(units) and units[position + taken + word] not in (0x20, 0x0A):
                word += 1
            while position + taken + word < len(units) and units[position + taken + word] == 0x20:
                word += 1
            piece = units[position + taken:position + taken + word]
            visible = list(piece)
            while visible and visible[-1] == 0x20:
                visible.pop()
            if total + font.width(visible) > width:
                break
            total += font.width(piece)
            taken += word
        assert taken > 0, "a word wider than the paragraph"
        line = units[position:position + taken]
        drawn = list(line)
        while drawn and drawn[-1] in (0x20, 0x0A):
            drawn.pop()
        lines.append(drawn)
        position += taken
    return lines


CASES = [
    # name, font, size, mode, format, underline, kind, x, y, right, bottom, alignment, text
    ("line_dejavu9_mono_argb", DEJAVU, 9, 1, "argb8888", False, "line", 3, 2, 0, 0, 0, "Hello, world! 0123"),
    ("line_dejavu12_blend_argb", DEJAVU, 12, 3, "argb8888", False, "line", 3, 2, 0, 0, 0, "Hello, world! 0123"),
    ("line_dejavu16_mono_565", DEJAVU, 16, 1, "rgb565", False, "line", 3, 2, 0, 0, 0, "The quick brown fox"),
    ("line_dejavu16_blend_565", DEJAVU, 16, 3, "rgb565", False, "line", 3, 2, 0, 0, 0, "The quick brown fox"),
    ("line_dejavu24_blend_argb_underline", DEJAVU, 24, 3, "argb8888", True, "line", 3, 2, 0, 0, 0, "Jumpy fig, 42"),
    ("line_dejavu33_mono_argb_underline", DEJAVU, 33, 1, "argb8888", True, "line", 3, 2, 0, 0, 0, "Ty jag"),
    ("line_dejavu48_blend_argb", DEJAVU, 48, 3, "argb8888", False, "line", 3, 2, 0, 0, 0, "Ag fy"),
    ("line_dejavu48_mono_565", DEJAVU, 48, 1, "rgb565", False, "line", 3, 2, 0, 0, 0, "Wq!"),
    ("line_liberation20_blend_565_underline", LIBERATION, 20, 3, "rgb565", True, "line", 3, 2, 0, 0, 0,
     "Liberation: jig"),
    ("line_garuda24_blend_argb_thai", GARUDA, 24, 3, "argb8888", False, "line", 3, 2, 0, 0, 0, THAI_SOURCE),
    ("line_garuda16_mono_565_thai", GARUDA, 16, 1, "rgb565", False, "line", 3, 2, 0, 0, 0, THAI_SOURCE),
    ("para_dejavu14_blend_argb_left", DEJAVU, 14, 3, "argb8888", False, "paragraph", 4, 3, 134, 120, 0, PARAGRAPH),
    ("para_dejavu14_mono_565_centre", DEJAVU, 14, 1, "rgb565", False, "paragraph", 4, 3, 134, 120, 1, PARAGRAPH),
    ("para_dejavu14_blend_565_right", DEJAVU, 14, 3, "rgb565", False, "paragraph", 4, 3, 134, 120, 2, PARAGRAPH),
    ("para_dejavu11_mono_argb_right_underline", DEJAVU, 11, 1, "argb8888", True, "paragraph", 4, 3, 104, 90, 2,
     PARAGRAPH),
    ("para_dejavu20_blend_argb_breaks", DEJAVU, 20, 3, "argb8888", False, "paragraph", 2, 2, 182, 64, 0,
     "First line\nand the second one that wraps"),
]

COLORS = {"argb8888": (0xFF2050A0, 0xFFF0E8D0), "rgb565": (0x2A54, 0xF75A)}


def main():
    os.makedirs(OUT, exist_ok=True)
    manifest = []
    for name, path, size, mode, fmt, underline, kind, x, y, right, bottom, alignment, text in CASES:
        font = Font(path, size, mode == 1, underline)
        drawn_text = THAI_DRAWN if text == THAI_SOURCE else text
        units = [ord(c) for c in drawn_text]
        foreground, background = COLORS[fmt]
        if kind == "line":
            image = Image(x + font.width(units) + 6, y + font.line_height + 6, fmt, background)
            draw_line(image, font, x, y, units, foreground, mode)
        else:
            image = Image(right + 6, bottom + 4, fmt, background)
            width = right - x
            top = y
            for line in wrap(font, units, width):
                if top >= bottom:
                    break
                line_width = font.width(line)
                if alignment == 0:
                    left = x
                elif alignment == 1:
                    left = x + tdiv(width, 2) - tdiv(line_width, 2)
                else:
                    left = right - line_width
                if line:
                    draw_line(image, font, left, top, line, foreground, mode)
                top += font.line_height
        image.save(name)
        source = "".join("%04X" % ord(c) for c in text)
        manifest.append("|".join(str(v) for v in (name, path, size, mode, fmt, int(underline), kind, x, y, right,
                                                   bottom, alignment, "%08X" % foreground, "%08X" % background,
                                                   source)))
    with open(os.path.join(OUT, "cases.txt"), "w") as out:
        out.write("\n".join(manifest) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
