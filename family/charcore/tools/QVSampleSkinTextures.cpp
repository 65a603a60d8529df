/*
 * Generates the sample's skin textures from formulas and writes them, with the materials that use
 * them, into one package. WriteSkinTextures opens the package, initialises an image for each row
 * of the texture table, has Fill paint its mip levels and stores it; then it writes one material
 * per skin name. The two halves meet only through names: a material refers to "<name>-base", which
 * the table must contain. The pixels depend on nothing but the texture's name, format and
 * position, so repeated runs paint the same images. The first failure ends the writing, but the
 * opened package is still closed.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "text/KJString.h"

namespace nQVSampleGame {

namespace {

using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cImageData;
using F = cIImageData;

// The name's seed of its gradient.
uint32_t Seed(const std::string& name) {
    // Unsigned arithmetic wraps on long names, which is harmless here. For example, "a" gives 17 *
    // 31 + 97 = 624.
    uint32_t seed = 17;
    for (char c : name) {
        seed = seed * 31 + static_cast<uint8_t>(c);
    }
    return seed;
}

// Packs 5 bits of red, 6 of green and 5 of blue. The masks wrap each channel separately, so any
// coordinate is valid: x = 1, y = 1, seed = 0 gives r 2, g 3, b 2, packed as 0x1062.
uint16_t Color565(uint32_t x, uint32_t y, uint32_t seed) {
    const uint32_t r = (x * 2 + seed) & 31;
    const uint32_t g = (y * 3 + (seed >> 5)) & 63;
    const uint32_t b = (x + y + (seed >> 11)) & 31;
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// Widens the channels to 8 bits by repeating their high bits at the bottom, so that full intensity
// stays full: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132. The top byte stays 0,
// leaving room for an alpha.
uint32_t Expand(uint16_t c) {
    const uint32_t r = c >> 11 & 31;
    const uint32_t g = c >> 5 & 63;
    const uint32_t b = c & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Stores the low byte first whatever the machine's byte order, as the block formats require.
void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A colour part of block (bx, by): four-colour (colour 0 above colour 1) unless `threeColour`.
void ColorPart(uint8_t* at, uint32_t bx, uint32_t by, uint32_t seed, bool threeColour, uint32_t indices) {
    uint16_t c0 = Color565(bx, by, seed);
    uint16_t c1 = Color565(bx + 5, by + 3, seed + 7);
    if (c0 == c1) {
        c1 = static_cast<uint16_t>(c0 ^ 0x0841);
    }
    // A DXT1 decoder takes the mode from the order of the two colours: first above second means
    // four colours, otherwise three plus transparent. With bx, by and seed all 0 the colours are
    // 0x0000 and 0x8928, so a four-colour block swaps them. The indices are not adjusted for the
    // swap.
    if ((c0 < c1) != threeColour) {
        std::swap(c0, c1);
    }
    Put16(at, c0);
    Put16(at + 2, c1);
    Put32(at + 4, indices);
}

struct tTexture {
    const char* name;
    uint32_t size;
    F::tFormat format;
    uint32_t levels;
};

// What a texture's formula gives: the alpha of a pixel row (DXT3, DXT5 and ARGB), 255 by default.
uint8_t RowAlpha(const std::string& name, uint32_t row) {
    // Rows are counted in the full-size image, not in the mip level. The tee is opaque down to row
    // 95, half transparent from 96 to 159 and clear from 160.
    if (name == "kvtop_tee-base") {
        return row < 96 ? 255 : row >= 160 ? 0 : 128;
    }
    if (name == "kvbottom_jeans-base") {
        return row >= 128 ? 255 : 0;
    }
    if (name == "kvover_eyes_blue-base" || name == "kvover_eyes_brown-base") {
        return row >= 96 && row < 128 ? 255 : 0;
    }
    return 255;
}

// Paints all levels of an initialised image. Block and pixel positions are multiplied by `scale`
// to find their place in level 0, so smaller levels sample the same pattern: at level 2 of a 256
// image the scale is 4, and block 1 takes the colours of block 4 of level 0.
void Fill(cImageData& image, const std::string& name) {
    const uint32_t seed = Seed(name);
    for (uint32_t level = 0; level < image.NumMipLevels(); ++level) {
        const uint32_t w = image.Width(level);
        const uint32_t h = image.Height(level);
        const uint32_t pitch = image.Pitch(level);
        const uint32_t scale = image.Width(0) / w;
        uint8_t* data = image.PixelData(level);
        // Clearing matters beyond tidiness: the DXT5 branch writes only the two alpha end points
        // and relies on the index bytes being 0.
        std::memset(data, 0, image.LevelDataSize(level));
        switch (image.Format()) {
        case F::kFormatDXT1:
        case F::kFormatDXT3:
        case F::kFormatDXT5: {
            const uint32_t size = image.Format() == F::kFormatDXT1 ? 8 : 16;
            // Rounding up gives levels of 2 x 2 and 1 x 1 pixels the one whole block they still
            // occupy. For these formats the pitch is the size of a row of blocks.
            for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
                for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
                    uint8_t* at = data + static_cast<size_t>(by) * pitch + static_cast<size_t>(bx) * size;
                    const uint32_t row = by * 4 * scale;
                    if (image.Format() == F::kFormatDXT1) {
                        // The index word is stored low byte first, one byte per pixel row.
                        // 0xFFFF9A40 therefore gives rows 0x40, 0x9A, 0xFF and 0xFF, and index 3
                        // in the last two is the transparent entry of a three-colour block.
                        if (name == "kvover_beard-base") {
                            // Three-colour blocks: the chin (the lower half) with its two bottom rows
                            // transparent, clear above.
                            ColorPart(at, bx, by, seed, true,
                                      row >= h * scale / 2 ? 0xFFFF9A40u : 0xFFFFFFFFu);
                        } else {
                            // The multiplication copies bx into all four row bytes, so
                            // neighbouring blocks differ. In block 0 a row byte 0xE4 reads as
                            // indices 0, 1, 2, 3; in block 1 it becomes 0xE5 and its first pixel
                            // takes index 1.
                            ColorPart(at, bx * scale, by * scale, seed, false,
                                      0x1B1BE4E4u ^ (bx * 0x01010101u));
                        }
                        continue;
                    }
                    // DXT3 and DXT5 blocks hold 8 bytes of alpha followed by the 8 bytes of
                    // colour.
                    ColorPart(at + 8, bx * scale, by * scale, seed, false, 0xE4E41B1Bu ^ (by << 8));
                    if (image.Format() == F::kFormatDXT3) {
                        for (uint32_t r = 0; r < 4; ++r) {
                            // DXT3 keeps 4 bits of alpha per pixel, two bytes to a row. The nibble
                            // is doubled to cover two pixels, and the byte repeated for the other
                            // two.
                            const uint8_t nibble = RowAlpha(name, row + r * scale) >> 4;
                            at[r * 2] = static_cast<uint8_t>(nibble | nibble << 4);
                            at[r * 2 + 1] = at[r * 2];
                        }
                    } else {
                        // With equal end points and zero indices, all 16 pixels get this alpha.
                        // One sample per block is enough at full size because the limits in
                        // RowAlpha are multiples of 4.
                        at[0] = RowAlpha(name, row);
                        at[1] = at[0];
                    }
                }
            }
            break;
        }
        case F::kFormatARGB8888: {
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    uint32_t alpha = RowAlpha(name, y * scale);
                    if (name == "kvover_blush-base") {
                        const bool inside =
                            y >= 96 && y < 128 && ((x >= 64 && x < 96) || (x >= 160 && x < 192));
                        alpha = inside ? 128 : 0;
                    }
                    // Dividing by 4 gives each 4 x 4 square of pixels one colour. Stored low byte
                    // first, the bytes in memory are blue, green, red, alpha.
                    Put32(data + static_cast<size_t>(y) * pitch + x * 4,
                          alpha << 24 | Expand(Color565(x * scale / 4, y * scale / 4, seed)));
                }
            }
            break;
        }
        case F::kFormatA8:
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    data[static_cast<size_t>(y) * pitch + x] = static_cast<uint8_t>(x + 2 * y + seed);
                }
            }
            break;
        case F::kFormatNormalMap888:
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    uint8_t* at = data + static_cast<size_t>(y) * pitch + x * 3;
                    // The first byte stays within 192 to 255 and the other two within 128 to 159.
                    at[0] = static_cast<uint8_t>(255 - (x & 63));
                    at[1] = static_cast<uint8_t>(128 + ((x + seed) & 31));
                    at[2] = static_cast<uint8_t>(128 + ((y + seed) & 31));
                }
            }
            break;
        default:
            break;
        }
    }
}

// Nine levels take a 256 image down to 1 x 1 (256, 128, 64, and so on).
const tTexture kTextures[] = {
    {"kvbody_naked-base", 256, F::kFormatDXT1, 9},
    {"kvbody_naked-spec", 256, F::kFormatA8, 1},
    {"kvbody_naked-bump", 256, F::kFormatNormalMap888, 1},
    {"kvbody_fat-base", 256, F::kFormatDXT1, 1},
    {"kvface_naked-base", 256, F::kFormatDXT1, 1},
    {"kvhair_short-base", 256, F::kFormatDXT1, 1},
    {"kvhair_short_dk-base", 256, F::kFormatDXT1, 1},
    {"kvtop_tee-base", 256, F::kFormatDXT5, 1},
    {"kvbottom_jeans-base", 256, F::kFormatDXT3, 1},
    {"kvbody_suit-base", 512, F::kFormatARGB8888, 1},
    {"kvover_blush-base", 256, F::kFormatARGB8888, 1},
    {"kvover_eyes_blue-base", 256, F::kFormatDXT5, 1},
    {"kvover_eyes_brown-base", 256, F::kFormatDXT5, 1},
    {"kvover_beard-base", 256, F::kFormatDXT1, 1},
    {"kvglasses-base", 64, F::kFormatDXT1, 1},
};

} // namespace

bool WriteSkinTextures(const tLayout& layout) {
    // The two parts are joined as they are, with no separator added.
    const std::string path = layout.resDir + kSkinTexturePackage;
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenSceneGraphPackage(path);
    if (package == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    bool ok = true;
    for (const tTexture& texture : kTextures) {
        cKJAutoRefCount<cImageData> image(new cImageData());
        ok = ok && image->Init(texture.size, texture.size, texture.levels, texture.format, 1.0f, 1);
        if (!ok) {
            break;
        }
        Fill(*image, texture.name);
        ok = WriteSceneGraphResource(segment, image->AsISGResource(), image->Resource(),
                                     std::string(texture.name) + "_txtr", cImageData::kCLSID, true);
    }
    // The value selects the material: "std" is a StandardMaterial, anything else a KivoSkin, and
    // "full" adds the "-spec" and "-bump" textures, which the table has for kvbody_naked alone.
    const std::map<std::string, std::string> kivoSkins = {
        {"kvbody_fat", ""},   {"kvface_naked", ""},     {"kvtop_tee", ""},        {"kvbottom_jeans", ""},
        {"kvbody_suit", ""},  {"kvover_blush", ""},     {"kvover_eyes_blue", ""}, {"kvover_eyes_brown", ""},
        {"kvover_beard", ""}, {"kvbody_naked", "full"}, {"kvhair_short", "std"},  {"kvhair_short_dk", "std"},
        {"kvglasses", "std"},
    };
    for (const auto& [name, kind] : kivoSkins) {
        if (!ok) {
            break;
        }
        cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> material(
            new nVXSceneGraph::cMaterialDefinition());
        material->SetMaterialName(name.c_str());
        material->SetDefinition(kind == "std" ? "StandardMaterial" : "KivoSkin");
        material->SetParameter("stdMatBaseTextureName", (name + "-base").c_str());
        if (kind == "full") {
            material->SetParameter("stdMatSpecMaskTextureName", (name + "-spec").c_str());
            material->SetParameter("stdMatNormalMapTextureName", (name + "-bump").c_str());
        }
        // Definitions are read through the persistence system's scene-graph factory.
        ok = WriteSceneGraphResource(segment, material->AsISGResource(), material->Resource(), name + "_txmt",
                                     nVXSceneGraph::cMaterialDefinition::kCLSID, true);
    }
    // Closed before the result is combined, so that a failed write cannot skip it; a failed close
    // also makes the result false.
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

} // namespace nQVSampleGame
