#!/usr/bin/python3
"""Writes data/VNPassword.ttf, the sample game's password font (run with the system python, which has
python3-fonttools): family "VN Password", one round dot drawn for every character from U+0020 to U+24FF,
so that a password field shows how many characters were typed and nothing of what they are.

With a family name and a path it writes the same font under that family instead (the application's tests
use one as a font only a locale folder holds).
"""
import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

HERE = os.path.dirname(os.path.abspath(__file__))
FAMILY = "VN Password"
ADVANCE = 600
FIRST, LAST = 0x20, 0x24FF


def dot(pen, cx, cy, radius, corners=16):
    # Clockwise, as TrueType fills it.
    for step in range(corners):
        angle = -2.0 * math.pi * step / corners
        point = (round(cx + radius * math.cos(angle)), round(cy + radius * math.sin(angle)))
        if step == 0:
            pen.moveTo(point)
        else:
            pen.lineTo(point)
    pen.closePath()


def main(family=FAMILY, path=os.path.join(HERE, "data", "VNPassword.ttf")):
    fb = FontBuilder(1000, isTTF=True)
    order = [".notdef", "dot"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({code: "dot" for code in range(FIRST, LAST + 1)})
    glyphs = {}
    for name in order:
        pen = TTGlyphPen(None)
        dot(pen, ADVANCE // 2, 300, 180)
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (ADVANCE, 120) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular", "uniqueFontIdentifier": family,
                       "fullName": family, "psName": family.replace(" ", "") + "-Regular",
                       "version": "Version 1.0"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.save(path)


if __name__ == "__main__":
    main(*sys.argv[1:3])
    sys.exit(0)
