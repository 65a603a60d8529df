#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "draw/fonts/FontFusionFontData.h"

// The FreeType objects behind one FontFusionFontData. Only the font-data sources include this file.
struct FontFusionFontData::sScaler {
    // Every allocation of this font's FreeType library goes through `memory`, which refuses to hold more
    // than kMemoryLimit bytes at once, so a hostile file cannot make the kit allocate without bound.
    static constexpr size_t kMemoryLimit = size_t(64) << 20;

    FT_MemoryRec_ memory{};
    size_t memoryInUse = 0;
    FT_Library library = nullptr;
    FT_StreamRec_ stream{};
    FT_Face face = nullptr;
    // Bitmaps converted to the grey level the caller asked for.
    std::vector<uint8_t> converted;

    sScaler();
    ~sScaler();
    sScaler(const sScaler&) = delete;
    sScaler& operator=(const sScaler&) = delete;

    bool ready() const { return library != nullptr; }
};

namespace nVXFontKit {

// The font types the detection tells apart.
constexpr int32_t kTypeType1 = 1;
constexpr int32_t kTypeTrueType = 2;
constexpr int32_t kTypeOpenTypeCFF = 7;
constexpr int32_t kTypeBareCFF = 22;

// Reads the first bytes of the payload: 7 for an sfnt with a CFF table, 2 for TrueType outlines or a
// collection, 22 for a bare CFF font, 1 for Type 1 ("%!" within the first 14 bytes), else 0.
int32_t FontTypeFromFile(QDFFile& file);
// Removes the segment headers of a PC Type 1 file in place; `length` becomes the plain font's length.
// A buffer that does not start with a segment header is left as it is. False for a segment that runs
// past the end or has an unknown type.
bool ExtractPureT1FromPCType1(uint8_t* buffer, uint32_t& length);

} // namespace nVXFontKit
