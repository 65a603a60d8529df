#pragma once

#include <cstdint>
#include <vector>

#include "draw/KJPoint.h"
#include "draw/VXFontRenderer.h"
#include "framework/VXCOMFactory.h"

class cIVXDrawContext;

// The font renderer of draw contexts. A target that is a draw context's buffer face over memory (its
// context's Lock succeeds) is drawn by a buffer font renderer made through the COM object (class
// 0x08CDA30B), with the glyphs moved by the context's origin; a plain buffer goes there too. A context
// over the device back buffer would take the glyphs from a texture page of glyph images drawn as blits
// of that page; that path needs the device's texture pages and is not part of this renderer yet, so
// DrawBegin refuses such a target and nothing is drawn.
//
// Plain reference count starting at 0; the object is deleted when Release takes it to 0. One thread at
// a time, like the fonts that use it.
class cVXDrawFontRenderer : public cIVXFontRenderer {
public:
    static constexpr uint32_t kCLSID = 0x8B3255F9;
    static constexpr uint32_t kBufferFontRendererCLSID = 0x08CDA30B;
    static constexpr uint32_t kDefaultPageSize = 256;

    cVXDrawFontRenderer();
    cVXDrawFontRenderer(const cVXDrawFontRenderer&) = delete;
    cVXDrawFontRenderer& operator=(const cVXDrawFontRenderer&) = delete;
    virtual ~cVXDrawFontRenderer();

    // Answers 1 and cIVXFontRenderer::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init(cIVXFont* font) override;
    bool Shutdown(cIVXFont* font) override;
    bool DrawBegin(cIVXFont* font, cIVXUnknown* target, eRenderingMode mode) override;
    bool DrawEnd(cIVXFont* font, cIVXUnknown* target, eRenderingMode mode) override;
    bool DrawChars(cIVXFont* font, cIVXUnknown* target, const sGlyphInfo* glyphs, uint32_t count,
                   eRenderingMode mode, const uint32_t* color, const cKJRect* clip) override;

    // Does nothing; true.
    virtual bool PrepChar(uint32_t character, const uint8_t* coverage, const cKJRect& rect, uint32_t rowStep);
    // The size of the glyph page.
    virtual void SetGlyphCacheDimensionsHint(uint32_t width, uint32_t height);

    uint32_t GetPageWidth() const { return mPageWidth; }
    uint32_t GetPageHeight() const { return mPageHeight; }
    // The buffer renderer of the surface path; borrowed, null when the COM object could not make one.
    cIVXFontRenderer* GetFallback() const { return mFallback; }
    bool IsSurfacePath() const { return mSurfacePath; }

private:
    uint32_t mRefCount = 0;
    uint32_t mPageWidth = kDefaultPageSize;
    uint32_t mPageHeight = kDefaultPageSize;
    cIVXFontRenderer* mFallback = nullptr;
    // The context of the current draw (held) when it goes through the device.
    cIVXDrawContext* mContext = nullptr;
    bool mSurfacePath = true;
    cKJPoint mOrigin;
    // The glyphs of a surface-path call, moved by the origin.
    std::vector<sGlyphInfo> mMoved;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXDrawFontRenderer);
