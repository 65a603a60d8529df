#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "draw/fonts/QDFFile.h"
#include "text/KJString.h"

// One font file opened in the font kit (FreeType): its kind, names, style bits, glyph indexes, and the
// size transformation and glyph rendering that cVXFont builds its caches from. The kit's objects stay
// behind this class; no kit header reaches its users.
//
// A font file is outside input: every size and offset is checked against the file, and a kit error
// leaves the object without a scaler. Used by one thread at a time.
class FontFusionFontData {
public:
    enum eKind : int32_t {
        kKindNone = 0,
        kKindTrueType = 1,
        kKindType1 = 2,
        kKindCFF = 3,         // a bare CFF font
        kKindOpenTypeCFF = 4, // an sfnt with CFF outlines
    };

    // Name ids of the name table.
    static constexpr int32_t kNameFamily = 1;
    static constexpr int32_t kNameStyle = 2;
    static constexpr int32_t kNameFull = 4;

    // Bits of GetStyleFlags.
    static constexpr int32_t kStyleBold = 1;
    static constexpr int32_t kStyleItalic = 2;

    // Font-wide metrics in 16.16 pixels after NewTransformation; the descender is negative below the
    // baseline.
    struct sMetrics {
        int32_t ascender = 0;
        int32_t descender = 0;
        int32_t lineGap = 0;
        int32_t maxAdvance = 0;
    };

    // The last rendered glyph. `bits` (null when the glyph has no image) holds `height` rows of
    // `rowBytes` bytes: 1 bit per pixel, most significant first, at grey level 0; one coverage byte from
    // 0 to 255 per pixel at grey level 3. Valid until the next render or PurgeMemory.
    struct sGlyphBitmap {
        const uint8_t* bits = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        int32_t rowBytes = 0;
        int32_t top = 0;     // 26.6, from the pen up to the top row
        int32_t left = 0;    // 26.6, from the pen to the left column
        int32_t advance = 0; // 16.16, hinted
    };

    static constexpr int32_t kGreyLevelMonochrome = 0;
    static constexpr int32_t kGreyLevelCoverage = 3;

    FontFusionFontData();
    FontFusionFontData(const FontFusionFontData&) = delete;
    FontFusionFontData& operator=(const FontFusionFontData&) = delete;
    ~FontFusionFontData();

    // Fonts whose payload is at most this long are read into memory when opened, which the kit reads
    // faster; longer ones (and Type 1 fonts, which are always read whole) go through the file as the
    // kit asks. Tests set 0 to read every sfnt and CFF font through the file. Main thread, before fonts
    // are opened.
    static constexpr uint32_t kDefaultLargestFontInMemory = 32u << 20;
    static void SetLargestFontInMemory(uint32_t bytes);

    // Opens the font; true exactly when a scaler exists afterwards. Calls Shutdown first.
    bool Init(const cKJString& path);
    // Releases the kit's objects and the file. True.
    bool Shutdown();

    // The name from the name table (family, style or full name; four tries, see the source). Family and
    // style names lose their style words. True when the result is not empty; without a scaler `name` is
    // left unchanged.
    bool GetNameString(cKJString& name, int32_t nameId);
    // kStyleBold and kStyleItalic from the font's style bits and its style name; 0 without a scaler.
    int32_t GetStyleFlags();
    // The glyph a Type 1 or CFF font names for the character, through the PostScript glyph names; 0
    // when none.
    uint32_t GetPostscriptGlyphIndexFromUnicode(uint32_t character);
    // Fills the shared map from code points to PostScript glyph names (done once).
    static void BuildPostscriptNameMap();
    // The shared map's name for a code point; null when it has none.
    static const char* PostscriptName(uint32_t character);

    // What the font object reads of the kit.
    bool HasScaler() const;
    eKind Kind() const { return mKind; }
    uint16_t RenderFlags() const { return mRenderFlags; }
    bool IsFixedPitch() const;
    // The character map's glyph; 0 when the character has none or without a scaler.
    uint32_t GetGlyphIndex(uint16_t character);
    bool GlyphExists(uint16_t character);
    // Sets the size transformation: 72 dpi, the 2x2 matrix in 16.16 (xx, yy scale; xy = yx = 0). False on a
    // kit error; `metrics` is written only on success.
    bool NewTransformation(int32_t xx, int32_t yy, sMetrics& metrics);
    // The metrics of the last successful transformation.
    const sMetrics& Metrics() const { return mMetrics; }
    // Renders a glyph by index at the current transformation. False on a kit error, and for images the
    // font code cannot take (colour bitmaps, bitmaps that flow upwards).
    bool RenderGlyph(uint32_t glyphIndex, int32_t greyLevel, sGlyphBitmap& bitmap);

    // The kit's objects; defined by the font-data sources only.
    struct sScaler;

private:
    bool OpenScaler();
    bool LookUpName(int32_t language, int32_t nameId, int32_t encoding, cKJString& name);
    uint32_t GlyphIndexFromName(const char* glyphName);

    std::unique_ptr<sScaler> mScaler;
    std::unique_ptr<QDFFile> mFile;
    // The whole payload of a Type 1 font, or of another font read into memory.
    std::vector<uint8_t> mType1Buffer;
    uint16_t mRenderFlags = 10;
    eKind mKind = kKindNone;
    sMetrics mMetrics;
    std::unordered_map<uint16_t, uint32_t> mGlyphCache;
};
