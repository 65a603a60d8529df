#pragma once

#include <cstdint>

#include "draw/VXFontRenderer.h"
#include "framework/VXCOMFactory.h"

class cIVXBuffer;

// Writes glyph coverage straight into the pixels of a lockable buffer (cIVXBuffer) of 16, 24 or 32
// bits per pixel, in the three rendering modes. It keeps no state besides its reference count (plain;
// the object is deleted when Release finds it below 2) and the blend table all instances share.
class cVXBufferFontRenderer : public cIVXFontRenderer {
public:
    static constexpr uint32_t kCLSID = 0x08CDA30B;
    // The lock DrawBegin takes and DrawEnd gives back: pixels, for writing.
    static constexpr uint32_t kDrawLockFlags = 0x8080;

    cVXBufferFontRenderer();
    cVXBufferFontRenderer(const cVXBufferFontRenderer&) = delete;
    cVXBufferFontRenderer& operator=(const cVXBufferFontRenderer&) = delete;
    virtual ~cVXBufferFontRenderer() = default;

    // Answers 1 and cIVXFontRenderer::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init(cIVXFont* font) override;
    bool Shutdown(cIVXFont* font) override;
    // Locks the target buffer; false when it is no buffer or cannot be locked.
    bool DrawBegin(cIVXFont* font, cIVXUnknown* target, eRenderingMode mode) override;
    bool DrawEnd(cIVXFont* font, cIVXUnknown* target, eRenderingMode mode) override;
    // Draws each glyph whose character is above 31. The target must be locked (DrawBegin).
    bool DrawChars(cIVXFont* font, cIVXUnknown* target, const sGlyphInfo* glyphs, uint32_t count,
                   eRenderingMode mode, const uint32_t* color, const cKJRect* clip) override;

    // One glyph, cut to the clip (may be null) and to the target; `source` is the part of the coverage
    // to draw.
    void DrawChar(cIVXBuffer& target, const cKJRect& destination, const uint8_t* coverage,
                  const cKJRect& source, uint32_t rowStep, eRenderingMode mode, const uint32_t* color,
                  const cKJRect* clip);

    // The shared table: a 5-bit component i blended over j with weight a/32, for i, j, a below 32.
    static uint8_t Blend(uint32_t foreground, uint32_t destination, uint32_t weight);

private:
    uint32_t mRefCount = 0;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXBufferFontRenderer);
