#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "draw/KJPoint.h"
#include "draw/VXFontRenderer.h"
#include "framework/VXCOMFactory.h"

class cIVXBuffer;
class cIVXDrawContext;

// The font renderer of draw contexts. A target that is a draw context's buffer face over memory (its
// context's Lock succeeds) is drawn by a buffer font renderer made through the COM object (class
// 0x08CDA30B), with the glyphs moved by the context's origin; a plain buffer goes there too. A context
// that cannot be locked as memory (the device back buffer) gets its glyphs from one page of glyph images
// (a 4-4-4-4 buffer made through the COM object: white with the coverage in alpha), each drawn as a
// modulated, blended blit of the page in the text colour, in batches of up to 64. Glyphs already on the
// page are drawn before new images are made, and the page is emptied only when a glyph fits nowhere else.
//
// Plain reference count starting at 0; the object is deleted when Release takes it to 0. One thread at
// a time, like the fonts that use it.
class cVXDrawFontRenderer : public cIVXFontRenderer {
public:
    static constexpr uint32_t kCLSID = 0x8B3255F9;
    static constexpr uint32_t kBufferFontRendererCLSID = 0x08CDA30B;
    static constexpr uint32_t kDefaultPageSize = 256;
    // The class of the page buffer, made through the COM object.
    static constexpr uint32_t kPageCLSID = 0xC470D325;
    static constexpr size_t kBatchSize = 64;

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
    // The page of glyph images; borrowed, null before the first texture-path draw.
    cIVXBuffer* GetPage() const { return mPage; }
    // How many times the page was emptied to make room (creating a page counts once).
    uint32_t GetFlushCount() const { return mFlushCount; }

private:
    struct cCachedGlyphImgInfo {
        int32_t x = 0;
        int32_t y = 0;
    };
    using GlyphImages = std::unordered_map<uint32_t, cCachedGlyphImgInfo>;
    enum class eImage { kMade, kNoRoom, kTooLarge };

    void CreateTexturePages();
    void FlushTexturePages();
    eImage CreateCachedGlyphImg(cIVXFont* font, const sGlyphInfo& glyph, bool mayFlush,
                                cCachedGlyphImgInfo& info);
    bool DrawCharsOnPage(cIVXFont* font, cIVXUnknown* target, const sGlyphInfo* glyphs, uint32_t count,
                         eRenderingMode mode, const uint32_t* color, const cKJRect* clip);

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
    cIVXBuffer* mPage = nullptr;
    int32_t mNextX = 0;
    int32_t mRowTop = 0;
    int32_t mRowHeight = 0;
    std::unordered_map<const cIVXFont*, GlyphImages> mGlyphImages;
    // The images of the font being drawn on the texture path; null otherwise.
    GlyphImages* mCurrentFont = nullptr;
    // Page pixel for each coverage value.
    uint32_t mPixelTable[256] = {};
    uint32_t mFlushCount = 0;
    // Working lists of the texture path.
    std::vector<const sGlyphInfo*> mPending;
    std::vector<std::pair<const sGlyphInfo*, cCachedGlyphImgInfo>> mBatch;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXDrawFontRenderer);
