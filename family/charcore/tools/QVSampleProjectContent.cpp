/*
 * Generates sample character content and stores it in three packages: item entries, bins with
 * their fragments, and materials with generated textures and swatches. WriteProjectContent runs
 * these stages in that order and stops at the first that fails. The stages pass no objects to each
 * other; they are joined by matching names and numbers. A material name from the table comes back
 * in the item overrides with "_txmt" added, and an item's number comes back in its bin fragment
 * and swatch key. Pixels are computed from position, name and fixed colours, so no image files are
 * read.
 */
#include "family/charcore/tools/QVSampleProjectContent.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/charcore/tools/internal/QVSampleRecords.h"
#include "imagelib/VXPixov.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace nQVSampleGame {

namespace {

using namespace nSampleRecords;
using nVXSceneGraph::cIImageData;
using F = cIImageData;

// Ages and genders are single bits, so they can be combined: the eye colours below pass ages 0x3F,
// which includes both kAdult and kElder, and genders 3, which is kFemale | kMale.
constexpr uint8_t kAdult = 0x08;
constexpr uint8_t kElder = 0x10;
constexpr uint8_t kFemale = 0x01;
constexpr uint8_t kMale = 0x02;
// Fill depends on this value. It must be a multiple of 4 for the block formats, and at 64 each
// gradient still fits a byte: x * 4 ends at 252, 17 * by at 255 and 2 * x + y at 189. At 128, x *
// 4 would reach 508 and green would spill into red.
constexpr uint32_t kTextureSide = 64;
constexpr uint32_t kSwatchSide = 16;
constexpr int32_t kCodecPNG = 4;

cQVLID Id(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

// The texture parameters of one material: (parameter, texture suffix, format).
struct tTextureParameter {
    const char* parameter;
    const char* suffix;
    F::tFormat format;
};

// The name is a stem: the material record adds "_txmt" to it, and each texture adds its suffix and
// then "_txtr".
struct tMaterial {
    const char* name;
    const char* definition;
    std::vector<tTextureParameter> textures;
};

const char* const kBase = "stdMatBaseTextureName";
const char* const kNormal = "stdMatNormalMapTextureName";
const char* const kSpecMask = "stdMatSpecMaskTextureName";

// Built on the first call and shared afterwards. PutItems spells these names out again in its
// overrides, so renaming a material here means renaming it there too.
const std::vector<tMaterial>& Materials() {
    static const std::vector<tMaterial> materials = {
        {"kvproj_top",
         "KivoSkin",
         {{kBase, "-base", F::kFormatDXT5}, {kNormal, "-bump", F::kFormatNormalMap888}}},
        {"kvproj_topbody", "KivoSkin", {{kBase, "-base", F::kFormatDXT1}}},
        {"kvproj_face_f", "KivoSkin", {{kBase, "-base", F::kFormatARGB8888}}},
        {"kvproj_face_m", "KivoSkin", {{kBase, "-base", F::kFormatARGB8888}}},
        {"kvproj_body_f", "KivoSkin", {{kBase, "-base", F::kFormatDXT1}}},
        {"kvproj_body_m", "KivoSkin", {{kBase, "-base", F::kFormatDXT1}}},
        {"kvproj_nakedtop", "KivoSkin", {{kBase, "-base", F::kFormatDXT1}}},
        {"kvproj_nakedbottom", "KivoSkin", {{kBase, "-base", F::kFormatDXT1}}},
        {"kvproj_eyes_default",
         "KivoSkin",
         {{kBase, "-base", F::kFormatDXT1}, {kSpecMask, "-mask", F::kFormatARGB8888}}},
        {"kvproj_eyes_green",
         "KivoSkin",
         {{kBase, "-base", F::kFormatDXT1}, {kSpecMask, "-mask", F::kFormatARGB8888}}},
        {"kvproj_makeup_f", "KivoSkin", {{kBase, "-base", F::kFormatDXT5}}},
        {"kvproj_makeup_m", "KivoSkin", {{kBase, "-base", F::kFormatDXT5}}},
        {"kvproj_glasses",
         "StandardMaterial",
         {{kBase, "-base", F::kFormatDXT5}, {kNormal, "-bump", F::kFormatL8}}},
    };
    return materials;
}

// A multiply-by-31 hash whose unsigned arithmetic wraps on overflow: "a" gives 23 * 31 + 97 = 810.
// The cast to uint8_t keeps the result the same whether char is signed or not.
uint32_t Seed(const std::string& name) {
    uint32_t seed = 23;
    for (char c : name) {
        seed = seed * 31 + static_cast<uint8_t>(c);
    }
    return seed;
}

// Stores the low byte first whatever the host's byte order, and drops everything above bit 15:
// 0x1234 becomes 34 12.
void Put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A four-colour block of the gradient at block (bx, by): colour 0 above colour 1.
void ColourBlock(uint8_t* at, uint32_t bx, uint32_t by, uint32_t seed) {
    // Packs red, green and blue into 5, 6 and 5 bits. The masks keep each channel in its own
    // field, so the gradient wraps instead of carrying over: red runs from 16 at bx 0 to 30 at bx
    // 7, then restarts at 0 at bx 8.
    const uint32_t high =
        ((bx * 2 + 16) & 31) << 11 | ((by * 4 + (seed & 15)) & 63) << 5 | ((seed >> 4) & 31);
    // The second end point is the neighbouring 565 value, so the two always differ. Zero has no
    // lower neighbour and takes 1 instead, which is why the larger one is picked again below.
    const uint32_t low = high > 0 ? high - 1 : 1;
    // In DXT1 the order of the end points selects the mode: colour 0 must be the greater for four
    // opaque colours, otherwise index 3 means transparent black.
    Put16(at, high > low ? high : low);
    Put16(at + 2, high > low ? low : high);
    // Each byte is one row of four texels with two bits each, lowest bits first. 0xE4 is 11 10 01
    // 00, so every row uses indices 0, 1, 2, 3 from left to right.
    Put32(at + 4, 0xE4E4E4E4u);
}

// A 64 x 64 gradient in the format, one level, seeded by the name; DXT5 alpha ramps down the block rows.
void Fill(cIImageData& image, const std::string& name) {
    const uint32_t seed = Seed(name);
    uint8_t* data = image.PixelData(0);
    const uint32_t pitch = image.Pitch(0);
    // Needed by the DXT5 case, which writes only the two alpha end points and relies on the six
    // index bytes after them being zero. A format without a case below stays all zero.
    std::memset(data, 0, image.LevelDataSize(0));
    const uint32_t blocks = kTextureSide / 4;
    switch (image.Format()) {
    case F::kFormatDXT1:
    case F::kFormatDXT5: {
        // A DXT5 block is 16 bytes, 8 of alpha followed by 8 of colour, while a DXT1 block is the
        // colour half alone. For block formats the pitch is used as the bytes in one row of
        // blocks, so DXT5 block (3, 2) starts at 2 * pitch + 48 and gets alpha 34.
        const bool alpha = image.Format() == F::kFormatDXT5;
        for (uint32_t by = 0; by < blocks; ++by) {
            for (uint32_t bx = 0; bx < blocks; ++bx) {
                uint8_t* at =
                    data + static_cast<size_t>(by) * pitch + static_cast<size_t>(bx) * (alpha ? 16 : 8);
                if (alpha) {
                    // Both end points the ramp's value with all indices 0: the block's alpha.
                    at[0] = static_cast<uint8_t>(17 * by);
                    at[1] = at[0];
                    // Steps over the alpha half so that ColourBlock writes the same 8 bytes for
                    // both formats.
                    at += 8;
                }
                ColourBlock(at, bx, by, seed);
            }
        }
        break;
    }
    case F::kFormatARGB8888:
        for (uint32_t y = 0; y < kTextureSide; ++y) {
            for (uint32_t x = 0; x < kTextureSide; ++x) {
                // Written low byte first, the pixel lies in memory as blue, green, red, alpha.
                // Only blue depends on the name, so textures of this format share the same red and
                // green ramps.
                Put32(data + static_cast<size_t>(y) * pitch + x * 4,
                      0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | (seed & 0xFF));
            }
        }
        break;
    case F::kFormatNormalMap888:
        for (uint32_t y = 0; y < kTextureSide; ++y) {
            for (uint32_t x = 0; x < kTextureSide; ++x) {
                uint8_t* at = data + static_cast<size_t>(y) * pitch + x * 3;
                at[0] = 255;
                // Both ramps run from 96 to 159 and pass 128 at position 32, so the slope changes
                // direction around the middle of the texture. The seed is not used here or in the
                // L8 case.
                at[1] = static_cast<uint8_t>(96 + x);
                at[2] = static_cast<uint8_t>(96 + y);
            }
        }
        break;
    case F::kFormatL8:
        for (uint32_t y = 0; y < kTextureSide; ++y) {
            for (uint32_t x = 0; x < kTextureSide; ++x) {
                data[static_cast<size_t>(y) * pitch + x] = static_cast<uint8_t>(2 * x + y);
            }
        }
        break;
    default:
        break;
    }
}

// Each texture is written before the material that refers to it. A failure returns at once and
// leaves the earlier records in the segment; WriteResources still closes the package and reports
// the failure.
bool WriteMaterials(cIVXPersistDBSegment* segment) {
    for (const tMaterial& material : Materials()) {
        cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> definition(
            new nVXSceneGraph::cMaterialDefinition());
        definition->SetMaterialName(material.name);
        definition->SetDefinition(material.definition);
        for (const tTextureParameter& texture : material.textures) {
            const std::string textureName = std::string(material.name) + texture.suffix;
            // The parameter holds the bare texture name, such as "kvproj_top-base", while the
            // record below is stored as "kvproj_top-base_txtr".
            definition->SetParameter(texture.parameter, textureName.c_str());
            cKJAutoRefCount<nVXSceneGraph::cImageData> image(new nVXSceneGraph::cImageData());
            if (!image->Init(kTextureSide, kTextureSide, 1, texture.format, 1.0F, 1)) {
                return false;
            }
            Fill(*image, textureName);
            // In the scene-graph factory's form, which the persistence system's factory reads back.
            if (!WriteSceneGraphResource(segment, image->AsISGResource(), image->Resource(),
                                         textureName + "_txtr", nVXSceneGraph::cImageData::kCLSID, true)) {
                return false;
            }
        }
        if (!WriteSceneGraphResource(segment, definition->AsISGResource(), definition->Resource(),
                                     std::string(material.name) + "_txmt",
                                     nVXSceneGraph::cMaterialDefinition::kCLSID, true)) {
            return false;
        }
    }
    return true;
}

// A swatch: a 16 x 16 32-bit image of one colour with a lighter top half, stored as PNG.
bool WriteSwatch(cIVXPersistDBSegment* segment, uint32_t number, uint32_t colour) {
    cKJAutoRefCount<cIVXBuffer> buffer;
    *buffer.AsPPTypeParam() = cVXPixovFactory::CreateBuffer();
    if (buffer == nullptr ||
        !buffer->Init(kSwatchSide, kSwatchSide,
                      cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)) ||
        !buffer->Lock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite)) {
        return false;
    }
    for (int32_t y = 0; y < int32_t(kSwatchSide); ++y) {
        for (int32_t x = 0; x < int32_t(kSwatchSide); ++x) {
            // OR sets one bit per channel and cannot carry into the next, but a channel that
            // already has the bit stays as it is: 0xFFB08060 becomes 0xFFB0A060, with only green
            // changed. Alpha is untouched.
            buffer->SetPixel(x, y, y < int32_t(kSwatchSide / 2) ? (colour | 0x00202020u) : colour);
        }
    }
    // Drawing ends here: the write lock is given back before the buffer is handed to the encoder.
    buffer->Unlock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite);
    cKJAutoRefCount<cVXPixovFactory> images(new cVXPixovFactory());
    cIVXPersistDBRecord* record = nullptr;
    // The number is the record's instance and must equal that of the item it pictures; PutBins
    // builds the same key for number 60 to use as an icon.
    const Key key(kSwatchType, kCharacterGroup, number);
    if (!segment->CreateNewRecord(key, &record) || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam());
    const bool written = serial != nullptr && images->SaveToSerialRecord(serial, kCodecPNG, buffer, 100);
    // Drops the serial interface before the record is closed or aborted, so no reference obtained
    // through it is still held at that point.
    serial = nullptr;
    // A failed encoding aborts the record instead of closing it. The abort may itself succeed, so
    // the result below also requires written.
    const bool closed = written ? segment->CloseRecord(record) : segment->AbortRecord(record);
    // The record is a raw pointer, so its reference is released by hand on both the closed and the
    // aborted path.
    record->Release();
    return written && closed;
}

bool WriteResources(const std::string& path) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenSceneGraphPackage(path);
    if (package == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    // The swatches belong to skin tone 51, green eyes 59 and make-up 60. The chain stops at the
    // first failure.
    const bool ok = WriteMaterials(segment) && WriteSwatch(segment, 51, 0xFFB08060u) &&
                    WriteSwatch(segment, 59, 0xFF20A040u) && WriteSwatch(segment, 60, 0xFFC04070u);
    // Closed outside the condition, so that it happens even when writing failed; a failed close
    // makes the whole result false.
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

// Sets what the clothing and the naked parts have in common; the caller still adds the resource
// key and the overrides. The top passes an empty tone, the naked parts C(51).
cKJAutoRefCount<cQVSkinEntry> Skin(uint32_t number, uint8_t gender, uint8_t outfit, uint16_t category,
                                   const cQVLID& tone) {
    cKJAutoRefCount<cQVSkinEntry> entry = Make<cQVSkinEntry>(number, kAdult, gender);
    entry->SetOutfit(outfit);
    entry->SetCategory(category);
    entry->SetSkinTone(tone);
    return entry;
}

void PutItems(cEntryWriter& writer) {
    cKJAutoRefCount<cQVSkinEntry> top = Skin(50, kFemale, 4, 0x001, {});
    top->SetFamilyId(C(50));
    top->SetResourceKey(K("kvtop_tee_cres"));
    top->AddOverride(Override("top", K("kvproj_top_txmt")));
    top->AddOverride(Override("body", K("kvproj_topbody_txmt")));
    writer.Put(*top);

    cKJAutoRefCount<cQVSkinToneEntry> tone = Make<cQVSkinToneEntry>(51);
    tone->SetFamilyId(C(51));
    writer.Put(*tone);

    // These six parts take their tone from entry 51, written just above. Both faces share one
    // resource, as do both bodies, and differ only by gender and override material.
    const struct {
        uint32_t number;
        uint8_t gender;
        uint8_t outfit;
        const char* subset;
        const char* resource;
        const char* material;
    } naked[] = {
        {52, kFemale, 2, "face", "kvface_naked_cres", "kvproj_face_f"},
        {53, kMale, 2, "face", "kvface_naked_cres", "kvproj_face_m"},
        {54, kFemale, 8, "body", "kvbody_naked_cres", "kvproj_body_f"},
        {55, kMale, 8, "body", "kvbody_naked_cres", "kvproj_body_m"},
        {56, kFemale, 4, "body", "kvtop_tee_cres", "kvproj_nakedtop"},
        {57, kFemale, 16, "body", "kvbottom_jeans_cres", "kvproj_nakedbottom"},
    };
    for (const auto& item : naked) {
        cKJAutoRefCount<cQVSkinEntry> entry = Skin(item.number, item.gender, item.outfit, 0x080, C(51));
        entry->SetResourceKey(K(item.resource));
        entry->AddOverride(Override(item.subset, K(std::string(item.material) + "_txmt")));
        writer.Put(*entry);
    }

    // Entries 60 to 62 share family C(60), which makes them one make-up in three age and gender
    // variants. The default eye colour uses the fixed id kDefaultEyeColor instead of one made from
    // its number.
    const struct {
        uint32_t number;
        cQVLID family;
        uint32_t subType;
        uint8_t ages;
        uint8_t genders;
        uint32_t bin;
        const char* material;
    } overlays[] = {
        {58, Id(kDefaultEyeColor), 3, 0x3F, 3, 2, "kvproj_eyes_default"},
        {59, C(59), 3, 0x3F, 3, 2, "kvproj_eyes_green"},
        {60, C(60), 1, kAdult, kFemale, 1, "kvproj_makeup_f"},
        {61, C(60), 1, kAdult, kMale, 1, "kvproj_makeup_m"},
        {62, C(60), 1, kElder, kFemale, 1, "kvproj_makeup_f"},
    };
    for (const auto& item : overlays) {
        cKJAutoRefCount<cQVTextureOverlayEntry> entry =
            Make<cQVTextureOverlayEntry>(item.number, item.ages, item.genders);
        entry->SetSubType(item.subType);
        entry->SetFamilyId(item.family);
        entry->SetLayerIdx(1);
        entry->SetBinIdx(item.bin);
        entry->SetMaterial(K(std::string(item.material) + "_txmt"));
        writer.Put(*entry);
    }

    for (const auto& [number, gender] : {std::pair<uint32_t, uint8_t>{63, kFemale}, {64, kMale}}) {
        cKJAutoRefCount<cQVMeshOverlayEntry> glasses = Make<cQVMeshOverlayEntry>(number, kAdult, gender);
        glasses->SetSubType(5);
        glasses->SetFamilyId(C(63));
        glasses->SetBinIdx(4);
        glasses->SetResourceKey(K("kvglasses_cres"));
        glasses->SetShapeResourceKey(K("kvglasses_shpe"));
        glasses->SetMaskResourceKey(K("kvglasses_mask_cres"));
        glasses->SetMaskShapeResourceKey(K("kvglasses_mask_shpe"));
        glasses->AddOverride(Override("glasses", K("kvproj_glasses_txmt")));
        writer.Put(*glasses);
    }
}

// The bin types the sample's own bins package already has (QVSampleCharacterData.h).
bool HasBinType(uint32_t type) {
    for (uint32_t present :
         {uint32_t(kBITypeGameKivo), uint32_t(kBITypeClothing), uint32_t(kBITypeCollection)}) {
        if (present == type) {
            return true;
        }
    }
    return false;
}

void PutBins(cEntryWriter& writer) {
    // Advances only when a bin is written, so skipped types leave no gap. With 0x80 already
    // present, type 0x08 gets 4 and 0x10 gets 5. kCosmeticsBin relies on that 5: reordering
    // kProjectBinTypes, or skipping an earlier type, would make the fragments point at the wrong
    // bin or at none.
    uint32_t number = 4;
    for (uint32_t type : kProjectBinTypes) {
        if (HasBinType(type)) {
            continue;
        }
        cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
        bin->SetKey(Key(cQVBinInfo::kCLSID, kBinGroup, number));
        bin->SetBinType(type);
        bin->SetSortIndex(number);
        writer.Put(*bin);
        ++number;
    }
    const Key cosmetics(cQVBinInfo::kCLSID, kBinGroup, kCosmeticsBin);
    // The type must be that of the entry PutItems writes under the same number, since the object
    // key is built from both.
    const struct {
        uint32_t number;
        uint32_t type;
    } items[] = {{60, kTextureOverlayResourceType},
                 {61, kTextureOverlayResourceType},
                 {62, kTextureOverlayResourceType},
                 {63, kMeshOverlayResourceType},
                 {64, kMeshOverlayResourceType}};
    for (const auto& item : items) {
        cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
        fragment->SetKey(Key(cQVKivoFragment::kCLSID, kBinGroup, item.number));
        fragment->SetBinKey(cosmetics);
        fragment->SetObjectKey(Key(item.type, kCharacterGroup, item.number));
        fragment->SetSortIndex(item.number);
        // All three make-up variants show the one swatch numbered 60; the glasses get no icon key.
        if (item.type == kTextureOverlayResourceType) {
            fragment->SetIconKey(Key(kSwatchType, kCharacterGroup, 60));
        }
        writer.Put(*fragment);
    }
}

} // namespace

// False as soon as one package fails; packages finished before that stay on disk.
bool WriteProjectContent(const tLayout& layout) {
    // Plain concatenation adds no separator, so both folder strings must already end with one.
    const std::string items = layout.localeDir + kProjectItemsPackage;
    const std::string bins = layout.resDir + kBinsPackage;
    std::error_code error;
    // The error_code overload does not throw, and the code is not examined; a folder that could
    // not be made shows up only when the writer fails to finish.
    std::filesystem::create_directories(std::filesystem::path(items).parent_path(), error);
    std::filesystem::create_directories(std::filesystem::path(bins).parent_path(), error);
    cEntryWriter itemWriter(items);
    PutItems(itemWriter);
    if (!itemWriter.Finish()) {
        return false;
    }
    // Opened with the extra argument because bins are added to an existing package, whereas
    // WriteResources replaces its file.
    cEntryWriter binWriter(bins, true);
    PutBins(binWriter);
    return binWriter.Finish() && WriteResources(layout.resDir + kProjectResourcesPackage);
}

} // namespace nQVSampleGame
