#!/usr/bin/python3
"""Writes the small font families of families/ (run with the system python, which has python3-fonttools).

Each file holds the glyphs space and A; the family and style names are those the font system chooses by.

helvetica.ttf          family "Helvetica", Regular
times.ttf              family "Times", Regular
fixture-regular.ttf    family "Fixture", Regular
fixture-bold.ttf       family "Fixture", Bold
fixture-bolditalic.ttf family "Fixture", Bold Italic
"""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "families")

# fsSelection bits: italic 0x01, bold 0x20, regular 0x40; macStyle bits: bold 1, italic 2.
STYLES = {"Regular": (0x40, 0), "Bold": (0x20, 1), "Bold Italic": (0x21, 3)}


def family_font(file_name, family, style):
    fb = FontBuilder(1000, isTTF=True)
    order = [".notdef", "space", "A"]
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x20: "space", 0x41: "A"})
    glyphs = {}
    for name in order:
        pen = TTGlyphPen(None)
        if name != "space":
            pen.moveTo((50, 0))
            pen.lineTo((50, 700))
            pen.lineTo((550, 700))
            pen.lineTo((550, 0))
            pen.closePath()
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (600, 50) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": style, "uniqueFontIdentifier": family + " " + style,
                       "fullName": family + " " + style, "psName": (family + "-" + style).replace(" ", ""),
                       "version": "Version 1.0"})
    selection, mac_style = STYLES[style]
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200, fsSelection=selection)
    fb.font["head"].macStyle = mac_style
    fb.setupPost()
    fb.save(os.path.join(HERE, file_name))


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    family_font("helvetica.ttf", "Helvetica", "Regular")
    family_font("times.ttf", "Times", "Regular")
    family_font("fixture-regular.ttf", "Fixture", "Regular")
    family_font("fixture-bold.ttf", "Fixture", "Bold")
    family_font("fixture-bolditalic.ttf", "Fixture", "Bold Italic")
    sys.exit(0)
