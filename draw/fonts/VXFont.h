#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "draw/VXFont.h"
#include "draw/VXFontRenderer.h"
#include "draw/fonts/FontFusionFontData.h"
#include "text/KJChar.h"
#include "text/KJString.h"

// One font file at one size and style: its glyph caches, metrics, antialiasing table and palettes, and
// the conversion of text in its code page to UTF-16 with Thai glyph substitution.
//
// Each character is rendered through the kit once per cache (monochrome, or antialiased for modes 2
// and 3) into an 8-bit coverage strip. Details handed out point into the cache's map and stay valid
// until the cache is cleared; pointers into the strip stay valid only until the next glyph is cached.
// One thread at a time; the reference count is a plain count.
//
// Measuring, line fitting, text areas, ellipsis and drawing are in VXFontLayout.cpp.
class cVXFont : public cIVXFont {
public:
    static constexpr uint32_t kCLSID = 0x1AA404AC;
    static constexpr uint32_t kMaximumSize = 2048;
    static constexpr uint32_t kDefaultCharacter = 32;
    static constexpr uint32_t kPaletteEntries = 128;
    static constexpr size_t kMaximumPalettes = 4;

    // One glyph in a strip: its rectangle there (right and bottom exclusive), where it sits relative to
    // the pen and the line top, and how far the pen moves.
    struct CachedBitmapDataDetail {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        int16_t xOffset = 0;
        int16_t yOffset = 0;
        int16_t advance = 0;
    };

    // One 8-bit coverage strip with the glyphs side by side from x 0, each at row 0. The allocation
    // keeps two zero rows above row 0 and two below the last row.
    struct CachedBitmapData {
        std::unique_ptr<uint8_t[]> memory;
        uint8_t* row0 = nullptr;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t stride = 0;
        uint32_t nextFreeX = 0;
        std::unordered_map<uint32_t, CachedBitmapDataDetail> details;

        void Clear();
    };

    using Palette = std::array<uint32_t, kPaletteEntries>;

    // Scratch slots of the text operations (each its own, so nested operations keep their text).
    enum eScratchSlot : int32_t {
        kSlotParagraph = 0, // DrawTextParagraph, PreloadChars, IsCharAvailable
        kSlotLine = 1,
        kSlotWordsToFit = 2,
        kSlotVisibleWidth = 3,
        kSlotStringWidth = 4,
        kSlotSaraAm = 5,
        kSlotCount = 6,
    };

    cVXFont();
    cVXFont(const cVXFont&) = delete;
    cVXFont& operator=(const cVXFont&) = delete;
    virtual ~cVXFont();

    // Answers 1 and cIVXFont::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    void GetName(cIVXString& name) override;
    uint32_t GetStyle() override;
    bool GetStyle(uint32_t bits) override;
    bool SetStyle(uint32_t bits, bool on) override;
    uint32_t GetType() override;
    uint32_t GetSize() override;
    bool SetSize(uint32_t size) override;
    uint32_t GetFontColor() override;
    uint32_t GetFontBackgroundColor() override;
    bool SetFontColor(uint32_t foreground, uint32_t background) override;
    int32_t GetAntialiasing() override;
    bool SetAntialiasing(int32_t mode) override;
    float GetAntialiasingGammaCorrection() override;
    bool SetAntialiasingGammaCorrection(float gamma) override;
    float GetAntialiasingSharpness() override;
    bool SetAntialiasingSharpness(float sharpness) override;
    void GetFilePath(cIVXString& path) override;
    void SetFilePath(const cIVXString& path) override;
    bool GetCodePage(int32_t& codePage) override;
    bool SetCodePage(int32_t codePage) override;
    bool IsCodePageAvailable(int32_t codePage) override;
    bool IsCharEncodingAvailable(int32_t encoding) override;
    bool IsCharAvailable(const void* text, uint32_t length) override;
    bool PreloadChars(const void* text, uint32_t length) override;
    void GetScaling(float& x, float& y) override;
    bool SetScaling(float x, float y) override;
    void GetAdvanceScaling(float& x, float& y) override;
    bool SetAdvanceScaling(float x, float y) override;
    void GetSpacingAdjustment(int32_t& horizontal, int32_t& vertical) override;
    bool SetSpacingAdjustment(int32_t horizontal, int32_t vertical) override;
    int32_t GetLineHeight() override;
    int32_t CharWidth(const void* text, uint32_t length) override;
    int32_t CharHeight(const void* text, uint32_t length) override;
    int32_t GetSizeAboveBaseline() override;
    int32_t GetSizeBelowBaseline() override;
    int32_t GetAdvanceWidth(const void* text, uint32_t length) override;
    cIVXFontRenderer* GetRenderer() override;
    bool SetRenderer(cIVXFontRenderer* renderer) override;
    bool LockSurfaceForFontUse(cIVXUnknown* target) override;
    bool UnlockSurfaceForFontUse(cIVXUnknown* target) override;

    uint32_t CalculateWordsToFitInWidth(const void* text, uint32_t length, int32_t width, int32_t* widthOut,
                                        WordWrapMode mode) override;
    uint32_t CalculateCharsToFitInWidth(const void* text, uint32_t length, int32_t width,
                                        int32_t* widthOut) override;
    uint32_t CalculateNumberOfLines(const void* text, uint32_t length, int32_t width) override;
    uint32_t CalculateNumberOfLines(const void* text, uint32_t length, int32_t width, bool breakWords,
                                    bool* overflow) override;
    int32_t CalculateWidthOfLines(const void* text, uint32_t length, int32_t height) override;
    void CalculateTextArea(const void* text, uint32_t length, cKJRect& area, bool wrap,
                           bool fixedWidth) override;
    bool CalculateTextArea(const void* text, uint32_t length, cKJRect& area, int32_t preferredWidth,
                           int32_t maximumWidth, int32_t maximumHeight) override;
    void TextArea(const void* text, uint32_t length, cKJRect& area) override;
    int32_t GetStringWidth(const void* text, uint32_t length) override;
    int32_t GetStringVisibleWidth(const void* text, uint32_t length, uint32_t& visibleLength) override;
    uint32_t FormatForEllipsis(cIVXString& text, const cIVXString& ellipsis, const cKJRect& area,
                               bool paragraph) override;
    bool DrawTextLine(cIVXUnknown* target, int32_t x, int32_t y, const void* text, uint32_t length,
                      uint32_t foreground, uint32_t background, const cKJRect* clip, cKJPoint* pen) override;
    bool DrawTextParagraph(cIVXUnknown* target, const cKJRect& area, const void* text, uint32_t length,
                           int32_t alignment, uint32_t foreground, uint32_t background, const cKJRect* clip,
                           cKJPoint* pen) override;

    virtual int32_t GetXOffset(const void* text, uint32_t length);
    // The text cut into the lines that fit the area, the last one shortened with the ellipsis; the
    // ellipsis follows only text that was cut off. 1.
    virtual uint32_t FormatForEllipsisParagraph(cIVXString& text, const cIVXString& ellipsis,
                                                const cKJRect& area);
    virtual CachedBitmapData& GetAppropriateCachedBitmapData();
    virtual const CachedBitmapDataDetail* GetCharData(uint32_t character);
    virtual const CachedBitmapDataDetail* AddCharData(uint32_t character, CachedBitmapData& cache);
    // False, with an empty detail, when the strip cannot grow to hold the glyph.
    virtual bool CopyGlyphToSourceData(CachedBitmapData& cache, CachedBitmapDataDetail& detail, uint32_t x,
                                       uint32_t y, const uint8_t* source, uint32_t width, uint32_t height,
                                       uint32_t sourceRowBytes, uint32_t levels);
    // False, the strip unchanged, when the memory cannot be had or would pass 512 MiB.
    virtual bool ReallocateSourceData(CachedBitmapData& cache, uint32_t width, uint32_t height);

    // The rendering mode of an antialiasing mode: 2 and 3 are themselves, anything else 1.
    static cIVXFontRenderer::eRenderingMode AntialiasModeToRenderMode(int32_t antialiasing);

    // Palettes: the current one holds `background` in its first entry and `foreground` in its last.
    // False (no current palette) while no screen colour conversions are installed.
    bool SetCurrentPalette(uint32_t foreground, uint32_t background);
    const Palette* GetCurrentPalette() const { return mCurrentPalette; }
    size_t GetPaletteCount() const { return mPalettes.size(); }
    const std::vector<uint8_t>& GetAntialiasingTable() const { return mAntialiasingTable; }
    CachedBitmapData& GetMonochromeCache() { return mMonochromeCache; }
    CachedBitmapData& GetAntialiasedCache() { return mAntialiasedCache; }
    FontFusionFontData& GetFontData() { return *mFontData; }

    // Text in the font's code page. ConvertCharToUnicode: the character at the start; `bytes` (may be
    // null) receives its length in the caller's units (2 for a UTF-16 unit).
    uint32_t ConvertCharToUnicode(const void* text, uint32_t length, uint32_t* bytes);
    // Converts into `units` with its current size as the room; returns the units produced.
    uint32_t ConvertStringToUnicode(const void* text, uint32_t length, std::vector<KJUnicodeChar>& units);
    // The text as UTF-16 with Thai substitution, in the given scratch slot or, for UTF-16 text that
    // needs no substitution, the caller's text itself. With `fillIndexMap` the index map is rebuilt.
    void GetTextAsUnicode(const void* text, uint32_t length, const KJUnicodeChar*& units, uint32_t& count,
                          eScratchSlot slot, bool fillIndexMap);
    void MakeSubstitutedString(KJUnicodeChar* units, uint32_t count, const KJUnicodeChar*& unitsOut,
                               uint32_t& countOut, bool fillIndexMap);
    // The byte offset of the first character equal to `character`, or -1.
    int32_t Find(const void* text, uint32_t length, uint32_t character);
    const std::vector<uint32_t>& GetIndexMap() const { return mIndexMap; }

    static uint32_t GetSubstitutionChar(uint32_t character, int32_t form);
    static uint32_t GetSubstitutionCharCount(uint32_t character);
    static bool IsSubstitutableCharPresent(const KJUnicodeChar* units, uint32_t count);

protected:
    void BuildAntialiasingLookupArray();
    // GetCharData, or that of the default character when the character has none.
    const CachedBitmapDataDetail* CharDetail(uint32_t character);
    bool ApplyTransformation(bool updateLineMetrics);
    bool IsInitialised() const { return mInitialised; }

    bool mInitialised = false;
    cKJString mFilePath;
    cKJString mName;
    uint32_t mType = 0;
    uint32_t mSize = 16;
    uint32_t mLineHeight = 16;
    uint32_t mStyle = 0;
    uint32_t mFontColor = 0;
    uint32_t mBackgroundColor = 0;
    int32_t mAntialiasing = kAntialiasNone;
    int32_t mDefaultBackgroundMode = 2;
    float mGamma = 1.0f;
    float mSharpness = 0.0f;
    std::vector<uint8_t> mAntialiasingTable;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mAdvanceScale = 1.0f;
    int32_t mHorizontalSpacing = 0;
    int32_t mVerticalSpacing = 0;
    int32_t mCodePage = 0;
    int32_t mLockCount = 0;
    int32_t mSizeAboveBaseline = 0;
    int32_t mLineGap = 0;
    cIVXFontRenderer* mRenderer = nullptr;
    std::array<std::vector<KJUnicodeChar>, kSlotCount> mScratch;
    std::vector<uint32_t> mIndexMap;
    uint32_t mDefaultChar = kDefaultCharacter;
    uint32_t mDefaultGlyph = 0;
    std::unique_ptr<FontFusionFontData> mFontData;
    std::vector<cIVXFontRenderer::sGlyphInfo> mGlyphInfos;
    // The strip detail of each glyph info, read once all glyphs of the line are cached.
    std::vector<const CachedBitmapDataDetail*> mGlyphDetails;
    Palette* mCurrentPalette = nullptr;
    std::list<std::unique_ptr<Palette>> mPalettes;
    CachedBitmapData mMonochromeCache;
    CachedBitmapData mAntialiasedCache;

private:
    int32_t mRefCount = 0;
};
