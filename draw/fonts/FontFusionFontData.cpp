/*
 * Opens a font file with FreeType and turns its glyphs into bitmaps and metrics in fixed point.
 * Init finds the kind of font, chooses whether FreeType reads it from memory or through the file,
 * and has OpenScaler open the face. NewTransformation then sets the pixel size on that face, and
 * RenderGlyph uses whatever size was set last. The scaler holds the stream and the face, which
 * depend on the file or the memory buffer staying in place. Without an open face the queries and
 * the renderer answer 0 or false.
 */
#include "draw/fonts/FontFusionFontData.h"

#include <algorithm>
#include <climits>

#include "draw/fonts/internal/FontFusionKit.h"

namespace {

constexpr uint16_t kRenderOutlineScan = 128;
constexpr uint16_t kRenderGlyphIndexes = 1;
constexpr uint32_t kNoLimit = 0xFFFFFFFF;
// Fonts up to this size are read into memory; larger ones are read through the file as needed.
uint32_t sLargestFontInMemory = FontFusionFontData::kDefaultLargestFontInMemory;

// FreeType's read callback, which returns the number of bytes delivered. For a seek the meaning
// flips, and a nonzero result is an error.
unsigned long ReadFromFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count) {
    // A count of 0 is a seek: 0 means it is allowed.
    if (count == 0) {
        return offset <= stream->size ? 0 : 1;
    }
    if (offset >= stream->size) {
        return 0;
    }
    // Cuts the request at the end of the data: with size 1000, offset 990 and count 64, 10 bytes
    // are read. A failed read reports 0, never a partial count.
    const unsigned long available = std::min<unsigned long>(count, stream->size - offset);
    return QDFFile::ReadStatic(stream->descriptor.pointer, buffer, static_cast<uint32_t>(offset),
                               static_cast<int32_t>(available))
               ? available
               : 0;
}

int32_t Saturate(long value) {
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// 26.6 to 16.16 without overflowing.
int32_t ToFixed16(FT_Pos value) {
    // Going from 6 to 16 fraction bits multiplies by 1024: 12.5 pixels are 800 in 26.6 and 819200
    // in 16.16. The range is tested first because signed overflow is undefined; values beyond it
    // end at the 32-bit limits.
    return Saturate(value > (LONG_MAX >> 10) ? LONG_MAX : value < (LONG_MIN >> 10) ? LONG_MIN : value * 1024);
}

} // namespace

FontFusionFontData::FontFusionFontData() = default;

void FontFusionFontData::SetLargestFontInMemory(uint32_t bytes) {
    sLargestFontInMemory = bytes;
}

FontFusionFontData::~FontFusionFontData() {
    Shutdown();
}

bool FontFusionFontData::Shutdown() {
    // The face reads through the stream and the stream through the file: the scaler goes first.
    mScaler.reset();
    mFile.reset();
    return true;
}

// Init can fail after creating the scaler but before a face is open, so both are tested.
bool FontFusionFontData::HasScaler() const {
    return mScaler != nullptr && mScaler->face != nullptr;
}

bool FontFusionFontData::Init(const cKJString& path) {
    Shutdown();
    // Glyph indexes found for another file would name the wrong glyphs.
    mGlyphCache.clear();
    // Only possible after Shutdown, since the old face may have been reading straight from this
    // buffer.
    mType1Buffer.clear();
    mKind = kKindNone;
    mRenderFlags = 10;
    mMetrics = sMetrics{};

    mScaler = std::make_unique<sScaler>();
    if (!mScaler->ready()) {
        return false;
    }
    mFile = std::make_unique<QDFFile>(path);
    // The stream starts out on the file; the in-memory cases below replace it before the face is
    // opened.
    FT_StreamRec_& stream = mScaler->stream;
    stream.descriptor.pointer = mFile.get();
    stream.size = mFile->PayloadLength();
    stream.read = ReadFromFile;

    const int32_t kitType = nVXFontKit::FontTypeFromFile(*mFile);
    switch (kitType) {
    case nVXFontKit::kTypeTrueType:
        mKind = kKindTrueType;
        break;
    case nVXFontKit::kTypeType1:
        mKind = kKindType1;
        break;
    case nVXFontKit::kTypeBareCFF:
        mKind = kKindCFF;
        break;
    case nVXFontKit::kTypeOpenTypeCFF:
        mKind = kKindOpenTypeCFF;
        break;
    default:
        return false;
    }

    // Type 1 fonts are read whole whatever their size, because the PC wrapping is removed in
    // memory. If the read fails, the stream stays on the file.
    if (mKind == kKindType1 && mFile->ReadFileIntoBuffer(mType1Buffer, kNoLimit)) {
        uint32_t length = static_cast<uint32_t>(mType1Buffer.size());
        if (!nVXFontKit::ExtractPureT1FromPCType1(mType1Buffer.data(), length)) {
            return false;
        }
        // The extraction works in place and lowers length to what is left. The resize comes before
        // the address is taken, and the buffer must not change while the face is open.
        mType1Buffer.resize(length);
        // Resetting the record drops the read callback; without one, FreeType takes the data
        // directly from base.
        stream = FT_StreamRec_{};
        stream.base = mType1Buffer.data();
        stream.size = length;
    } else if (mKind != kKindType1 && mFile->PayloadLength() <= sLargestFontInMemory &&
               mFile->ReadFileIntoBuffer(mType1Buffer, sLargestFontInMemory)) {
        // The kit reads a font in memory without copying each table and glyph it touches, which makes
        // rendering a glyph the first time about twice as fast as through the file.
        stream = FT_StreamRec_{};
        stream.base = mType1Buffer.data();
        stream.size = static_cast<unsigned long>(mType1Buffer.size());
    }

    if (!OpenScaler()) {
        return false;
    }
    // The starting value 10 becomes 138 for TrueType and OpenType CFF, and 11 for Type 1 and bare
    // CFF.
    mRenderFlags |= (kitType == nVXFontKit::kTypeTrueType || kitType == nVXFontKit::kTypeOpenTypeCFF)
                        ? kRenderOutlineScan
                        : kRenderGlyphIndexes;
    return true;
}

bool FontFusionFontData::OpenScaler() {
    FT_Open_Args arguments{};
    arguments.flags = FT_OPEN_STREAM;
    // FreeType keeps this pointer for as long as the face lives, so the record sits in the scaler
    // and not on the stack.
    arguments.stream = &mScaler->stream;
    FT_Face face = nullptr;
    if (FT_Open_Face(mScaler->library, &arguments, 0, &face) != 0) {
        return false;
    }
    if (face->num_glyphs <= 0) {
        // The scaler does not hold the face yet, so nothing else would free it.
        FT_Done_Face(face);
        return false;
    }
    // Windows Unicode is the preferred character map; FreeType has already chosen a Unicode one when
    // the font has no such table.
    for (FT_Int k = 0; k < face->num_charmaps; ++k) {
        FT_CharMap charmap = face->charmaps[k];
        if (charmap->platform_id == 3 && charmap->encoding_id == 1) {
            FT_Set_Charmap(face, charmap);
            break;
        }
    }
    mScaler->face = face;
    return true;
}

bool FontFusionFontData::IsFixedPitch() const {
    return HasScaler() && FT_IS_FIXED_WIDTH(mScaler->face);
}

// Index 0 is the font's missing-glyph entry, so the result is the same for an unmapped character
// and for no open font.
uint32_t FontFusionFontData::GetGlyphIndex(uint16_t character) {
    return HasScaler() ? FT_Get_Char_Index(mScaler->face, character) : 0;
}

bool FontFusionFontData::GlyphExists(uint16_t character) {
    return GetGlyphIndex(character) != 0;
}

// Sizes are 16.16 pixels and must be positive: 12 pixels are 786432, and shifted right by 10 they
// give 768, or 12 * 64. On failure neither metrics nor mMetrics is changed.
bool FontFusionFontData::NewTransformation(int32_t xx, int32_t yy, sMetrics& metrics) {
    if (!HasScaler() || xx <= 0 || yy <= 0) {
        return false;
    }
    FT_Face face = mScaler->face;
    // 16.16 pixels at 72 dpi are 26.6 points.
    if (FT_Set_Char_Size(face, xx >> 10, yy >> 10, 72, 72) != 0) {
        return false;
    }
    const FT_Size_Metrics& size = face->size->metrics;
    metrics.ascender = ToFixed16(size.ascender);
    metrics.descender = ToFixed16(size.descender);
    // The descender is negative below the baseline, so the subtraction adds its depth. Height 15,
    // ascender 11 and descender -3 leave a gap of 1.
    metrics.lineGap = ToFixed16(size.height - (size.ascender - size.descender));
    metrics.maxAdvance = ToFixed16(size.max_advance);
    mMetrics = metrics;
    return true;
}

bool FontFusionFontData::RenderGlyph(uint32_t glyphIndex, int32_t greyLevel, sGlyphBitmap& bitmap) {
    if (!HasScaler()) {
        return false;
    }
    const bool monochrome = greyLevel == kGreyLevelMonochrome;
    FT_Face face = mScaler->face;
    if (FT_Load_Glyph(face, glyphIndex, monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL) != 0) {
        return false;
    }
    FT_GlyphSlot slot = face->glyph;
    // Embedded bitmaps arrive ready from the load; only outlines need rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) {
        return false;
    }
    const FT_Bitmap& source = slot->bitmap;
    // A negative pitch means rows stored bottom up, while callers and the conversion below walk
    // from the top row down.
    if (source.pitch < 0 || source.width > INT32_MAX || source.rows > INT32_MAX) {
        return false;
    }
    const bool sourceMono = source.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!sourceMono && !(source.pixel_mode == FT_PIXEL_MODE_GRAY && source.num_grays == 256)) {
        return false;
    }
    bitmap.width = static_cast<int32_t>(source.width);
    bitmap.height = static_cast<int32_t>(source.rows);
    bitmap.rowBytes = source.pitch;
    // The pixels belong to the face's glyph slot, and the next load overwrites them. An empty
    // glyph such as a space gives null here but still succeeds, because its advance matters.
    bitmap.bits = (source.width == 0 || source.rows == 0) ? nullptr : source.buffer;
    // An embedded bitmap may come in the other depth; it is converted to the one asked for.
    if (bitmap.bits != nullptr && sourceMono != monochrome) {
        const uint32_t width = source.width;
        const uint32_t rowBytes = monochrome ? (width + 7) / 8 : width;
        std::vector<uint8_t>& converted = mScaler->converted;
        // The buffer is reused between glyphs and the monochrome branch only sets bits, so it has
        // to start at zero.
        converted.assign(size_t(rowBytes) * source.rows, 0);
        for (uint32_t y = 0; y < source.rows; ++y) {
            const uint8_t* row = source.buffer + size_t(y) * uint32_t(source.pitch);
            uint8_t* out = converted.data() + size_t(y) * rowBytes;
            for (uint32_t x = 0; x < width; ++x) {
                if (monochrome) {
                    // The leftmost pixel is the highest bit: pixel 10 goes to byte 1 under mask
                    // 0x20. Grey of 128 or more counts as ink.
                    out[x / 8] |= row[x] >= 128 ? uint8_t(0x80 >> (x % 8)) : 0;
                } else {
                    out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
                }
            }
        }
        bitmap.bits = converted.data();
        bitmap.rowBytes = static_cast<int32_t>(rowBytes);
    }
    // Top and left are whole pixels and become 26.6, so 2 gives 128. The advance is 26.6 already
    // and becomes 16.16, so the fields differ in scale.
    bitmap.top = Saturate(long(slot->bitmap_top) * 64);
    bitmap.left = Saturate(long(slot->bitmap_left) * 64);
    bitmap.advance = ToFixed16(slot->advance.x);
    return true;
}
