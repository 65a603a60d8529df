#pragma once

#include <cstdint>

#include "draw/KJRect.h"
#include "framework/VXUnknown.h"

class cIVXFont;

// Puts the glyph coverage a font prepared onto a drawing target. A font holds one renderer; the
// renderer is used by one thread at a time, like the font that owns it.
class cIVXFontRenderer : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA8BC2A75;

    enum eRenderingMode : int32_t {
        kRenderingModeMonochrome = 1, // coverage 128 and above draws the colour
        kRenderingModePalette = 2,    // coverage / 2 picks one of 128 palette entries
        kRenderingModeBlend = 3,      // the colour blended over the target by coverage
    };

    // One glyph to draw: its place on the target and its coverage, one byte per pixel (0 none, 255 full).
    struct sGlyphInfo {
        cKJRect destination;               // target pixels, right and bottom exclusive
        const uint8_t* coverage = nullptr; // the glyph's first coverage byte
        uint32_t rowStep = 0;              // bytes from one coverage row to the next
        int32_t width = 0;
        int32_t height = 0;
        uint32_t character = 0; // the UTF-16 unit drawn; control characters (below 32) are not drawn
    };

    virtual bool Init(cIVXFont* font) = 0;
    virtual bool Shutdown(cIVXFont* font) = 0;
    // False refuses the draw: nothing is to be drawn until the next DrawBegin.
    virtual bool DrawBegin(cIVXFont* font, cIVXUnknown* target, eRenderingMode mode) = 0;
    virtual bool DrawEnd(cIVXFont* font, cIVXUnknown* target, eRenderingMode mode) = 0;
    // `color` points at one native colour of the target (modes 1 and 3; 16-bit targets use its low 16
    // bits) or at a palette of 128 native colours (mode 2). `clip` may be null.
    virtual bool DrawChars(cIVXFont* font, cIVXUnknown* target, const sGlyphInfo* glyphs, uint32_t count,
                           eRenderingMode mode, const uint32_t* color, const cKJRect* clip) = 0;

protected:
    ~cIVXFontRenderer() = default;
};
