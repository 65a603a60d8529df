#!/usr/bin/python3
"""Writes the tiny test fonts of this folder (run with the system python, which has python3-fonttools).

styled.ttf  TrueType outlines, family "Times Italic", style "Condensed Bold"; glyphs A and B, no space
tiny.otf    CFF outlines in an sfnt; glyphs A and uni0416, no space
tiny.cff    the CFF table of tiny.otf alone (a bare CFF font)
"""
import io
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen

HERE = os.path.dirname(os.path.abspath(__file__))


def box(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def names(family, style):
    return {"familyName": family, "styleName": style, "uniqueFontIdentifier": family + " " + style,
            "fullName": family + " " + style, "psName": (family + "-" + style).replace(" ", ""),
            "version": "Version 1.0"}


def styled_ttf():
    fb = FontBuilder(1000, isTTF=True)
    order = [".notdef", "A", "B"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x41: "A", 0x42: "B"})
    glyphs = {}
    for name, shape in ((".notdef", (100, 0, 500, 700)), ("A", (50, 0, 550, 700)), ("B", (100, 0, 400, 500))):
        pen = TTGlyphPen(None)
        box(pen, *shape)
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (600, 50) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable(names("Times Italic", "Condensed Bold"))
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200, fsSelection=0x40)
    fb.setupPost()
    fb.save(os.path.join(HERE, "styled.ttf"))


def tiny_otf():
    fb = FontBuilder(1000, isTTF=False)
    order = [".notdef", "A", "uni0416"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x41: "A", 0x416: "uni0416"})
    charstrings = {}
    for name, shape in ((".notdef", (100, 0, 500, 700)), ("A", (50, 0, 550, 700)), ("uni0416", (0, 0, 700, 700))):
        pen = T2CharStringPen(600, None)
        box(pen, *shape)
        charstrings[name] = pen.getCharString()
    fb.setupCFF("TinyCFF-Regular", {"FullName": "Tiny CFF", "FamilyName": "Tiny CFF", "Weight": "Regular"},
                charstrings, {})
    fb.setupHorizontalMetrics({name: (600, 0) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable(names("Tiny CFF", "Regular"))
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.save(os.path.join(HERE, "tiny.otf"))
    cff = io.BytesIO()
    fb.font["CFF "].cff.compile(cff, fb.font)
    with open(os.path.join(HERE, "tiny.cff"), "wb") as out:
        out.write(cff.getvalue())


if __name__ == "__main__":
    styled_ttf()
    tiny_otf()
    sys.exit(0)
