/*
 * Builds records for the editor's content: icons, fragments, caption sets, materials over
 * generated textures and the naked skins of a tone. WriteOverlayMaterial and WriteSkinMaterial are
 * two settings of one routine that paints the texture and writes the material over it. Naked skins
 * take two passes, WriteNakedSkinMaterials for the materials and PutNakedSkins for the entries.
 * The passes share nothing but the instance numbers, so both must be given the same first number
 * and the same choice of top and bottom.
 */
#include "family/charcore/tools/internal/QVSampleEditorItems.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/persist/QVStringSetFormat.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace nQVSampleGame::nEditorItems {

namespace {

constexpr uint32_t kIconSide = 16;
constexpr uint32_t kTextureSide = 64;

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

} // namespace

// `colour` is called once per pixel with the position and the unchanged `base`, so an icon can
// show a pattern and not just a flat colour.
void PutIcon(cEntryWriter& writer, const Key& key, uint32_t (*colour)(uint32_t x, uint32_t y, uint32_t base),
             uint32_t base) {
    constexpr uint32_t kHeaderSize = 54;
    // 48 bytes, a multiple of 4 as BMP requires of a row, so no padding follows the pixels.
    constexpr uint32_t kStride = kIconSide * 3;
    std::vector<uint8_t> bytes = {'B', 'M'};
    Put32(bytes, kHeaderSize + kStride * kIconSide);
    Put32(bytes, 0);
    Put32(bytes, kHeaderSize);
    Put32(bytes, 40);
    Put32(bytes, kIconSide);
    Put32(bytes, kIconSide);
    bytes.insert(bytes.end(), {1, 0, 24, 0});
    Put32(bytes, 0);
    Put32(bytes, kStride * kIconSide);
    Put32(bytes, 2835);
    Put32(bytes, 2835);
    Put32(bytes, 0);
    Put32(bytes, 0);
    // The height in the header is positive, which in a BMP means rows from the bottom up: y = 0 is
    // the lowest row of the picture.
    for (uint32_t y = 0; y < kIconSide; ++y) {
        for (uint32_t x = 0; x < kIconSide; ++x) {
            const uint32_t pixel = colour(x, y, base);
            bytes.insert(bytes.end(), {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16)});
        }
    }
    writer.PutBytes(key, bytes);
}

namespace {

// The material "<name>_txmt" over its 64 x 64 texture "<name>-base", of `colour` inside the square's
// ellipse and, outside it, of `colour` or transparent.
bool WriteMaterial(cIVXPersistDBSegment* segment, const std::string& name, uint32_t colour, bool filled,
                   bool face) {
    const std::string textureName = name + "-base";
    cKJAutoRefCount<nVXSceneGraph::cImageData> image(new nVXSceneGraph::cImageData());
    if (!image->Init(kTextureSide, kTextureSide, 1, nVXSceneGraph::cIImageData::kFormatARGB8888, 1.0F, 1)) {
        return false;
    }
    uint8_t* data = image->PixelData(0);
    const uint32_t pitch = image->Pitch(0);
    const int32_t half = int32_t(kTextureSide / 2);
    for (uint32_t y = 0; y < kTextureSide; ++y) {
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            const int32_t dx = int32_t(x) - half;
            // Doubling dy halves the height, giving an ellipse 32 texels from centre to side and
            // 16 from centre to top. At x = 32, y = 47 gives 30 x 30 = 900, below 32 x 32 = 1024
            // and inside; y = 48 gives 1024 and is outside.
            const int32_t dy = (int32_t(y) - half) * 2;
            const uint32_t texel =
                filled || dx * dx + dy * dy < half * half ? colour : (colour & 0x00FFFFFFu);
            uint8_t* at = data + std::size_t(y) * pitch + std::size_t(x) * 4;
            for (int byte = 0; byte < 4; ++byte) {
                // Stored as blue, green, red, alpha. A `colour` needs 0xFF in its top byte to come
                // out opaque.
                at[byte] = uint8_t(texel >> (8 * byte));
            }
        }
    }
    if (!WriteSceneGraphResource(segment, image->AsISGResource(), image->Resource(), textureName + "_txtr",
                                 nVXSceneGraph::cImageData::kCLSID, true)) {
        return false;
    }
    cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> definition(new nVXSceneGraph::cMaterialDefinition());
    definition->SetMaterialName(name.c_str());
    definition->SetDefinition("KivoSkin");
    definition->SetParameter("stdMatBaseTextureName", textureName.c_str());
    if (filled) {
        // The sample's skin definition draws without textures: it takes the colour from here.
        char diffuse[48];
        // Each channel is scaled to 0 to 1 and the alpha is ignored: 0xFFB07050 gives
        // "0.690,0.439,0.314".
        std::snprintf(diffuse, sizeof diffuse, "%.3f,%.3f,%.3f", float((colour >> 16) & 0xFFu) / 255.0F,
                      float((colour >> 8) & 0xFFu) / 255.0F, float(colour & 0xFFu) / 255.0F);
        definition->SetParameter("stdMatDiffCoef", diffuse);
    }
    if (face) {
        // Over the body's skins, whichever order the layer's parts are drawn in.
        definition->SetParameter("skinLayer", "4");
    }
    return WriteSceneGraphResource(segment, definition->AsISGResource(), definition->Resource(),
                                   name + "_txmt", nVXSceneGraph::cMaterialDefinition::kCLSID, true);
}

constexpr bool kFilled = true;

} // namespace

// Leaves the texture transparent around the ellipse and sets neither a diffuse colour nor a skin
// layer.
bool WriteOverlayMaterial(cIVXPersistDBSegment* segment, const std::string& name, uint32_t colour) {
    return WriteMaterial(segment, name, colour, !kFilled, false);
}

bool WriteSkinMaterial(cIVXPersistDBSegment* segment, const std::string& name, uint32_t colour, bool face) {
    return WriteMaterial(segment, name, colour, kFilled, face);
}

void PutFragment(cEntryWriter& writer, uint32_t number, uint32_t bin, const Key& item, const Key& icon,
                 const Key& captions, uint16_t index) {
    cKJAutoRefCount<nQVMKRCore::cQVKivoFragment> fragment(new nQVMKRCore::cQVKivoFragment());
    fragment->SetKey(Key(nQVMKRCore::cQVKivoFragment::kCLSID, kEditorBinGroup, number));
    fragment->SetBinKey(Key(nQVMKRCore::cQVBinInfo::kCLSID, kEditorBinGroup, bin));
    fragment->SetObjectKey(item);
    // `number` is both instance and sort index, so picking a number also picks the place in the
    // bin.
    fragment->SetSortIndex(number);
    fragment->SetIconKey(icon);
    fragment->SetStringSetKey(captions);
    fragment->SetStringIndex(index);
    writer.Put(*fragment);
}

std::vector<uint8_t> Captions(const char* name, const std::vector<std::string>& strings) {
    std::vector<uint8_t> bytes(64, 0);
    // At most 63 characters are copied, so a longer name is cut and the field of 64 bytes still
    // ends in a zero.
    std::copy(name, name + std::min<std::size_t>(std::strlen(name), 63), bytes.begin());
    std::vector<uint8_t> encoded;
    nQVStringSetFormat::EncodeMultilingual({{0, strings}}, {}, encoded);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    return bytes;
}

namespace {

using nQVMKRCore::cQVSkinEntry;
using nSampleRecords::C;
using nSampleRecords::K;
using nSampleRecords::Override;

// Per tone the female and male face skins, then their body skins (the order of PutNakedSkins).
constexpr uint8_t kAdult = 0x08;
constexpr uint8_t kFemale = 0x01;
constexpr uint8_t kMale = 0x02;
// These counts describe the table in PutNakedSkins: two faces, two bodies, then the optional top
// and bottom, six rows in all. A change to the table has to be carried over here.
constexpr uint32_t kNakedSkinsPerTone = 4;
constexpr uint32_t kNakedTopAndBottom = 2;
constexpr uint32_t kNakedFaceSkins = 2;

// Both passes take the name from here, with the instance in decimal: 0x10 gives "kvedit_16". Two
// skins with the same instance would therefore name the same material.
std::string NakedSkinMaterial(uint32_t instance) {
    return "kvedit_" + std::to_string(instance);
}

} // namespace

bool WriteNakedSkinMaterials(const std::string& path, std::initializer_list<tToneSkins> tones) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenSceneGraphPackage(path);
    if (package == nullptr) {
        return false;
    }
    bool ok = true;
    for (const tToneSkins& tone : tones) {
        // A tone takes 4 or 6 instances from `first` on, so the first numbers of different tones
        // must lie at least that far apart. WriteEditorContent starts them at multiples of 0x10.
        const uint32_t skins = kNakedSkinsPerTone + (tone.topAndBottom ? kNakedTopAndBottom : 0);
        for (uint32_t skin = 0; skin < skins; ++skin) {
            ok = ok &&
                 WriteSkinMaterial(package->AsIVXPersistDBSegment(), NakedSkinMaterial(tone.first + skin),
                                   tone.colour, skin < kNakedFaceSkins);
        }
    }
    // Runs after a failed write too, as the loop only skips the remaining materials; either
    // failure makes the result false.
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

void PutNakedSkins(cEntryWriter& writer, const cQVLID& tone, uint32_t first, uint32_t creator,
                   bool topAndBottom) {
    const struct {
        uint8_t gender;
        uint8_t outfit;
        const char* subset;
        const char* resource;
    } kSkins[] = {{kFemale, 2, "face", "kvface_naked_cres"}, {kMale, 2, "face", "kvface_naked_cres"},
                  {kFemale, 8, "body", "kvbody_naked_cres"}, {kMale, 8, "body", "kvbody_naked_cres"},
                  {kFemale, 4, "body", "kvtop_tee_cres"},    {kFemale, 16, "body", "kvbottom_jeans_cres"}};
    const uint32_t count = kNakedSkinsPerTone + (topAndBottom ? kNakedTopAndBottom : 0);
    uint32_t instance = first;
    // Takes the leading rows, so the top and bottom can be left out without renumbering the
    // others. Those two extra rows are for females only.
    for (const auto& skin : std::span(kSkins).first(count)) {
        cKJAutoRefCount<cQVSkinEntry> entry(new cQVSkinEntry());
        entry->SetKey(Key(cQVSkinEntry::kResourceType, kEditorSkinGroup, instance));
        entry->SetSpecies(1);
        entry->SetAge(kAdult);
        entry->SetGender(skin.gender);
        entry->SetOutfit(skin.outfit);
        entry->SetCategory(0x080);
        entry->SetSkinTone(tone);
        if (creator != 0) {
            entry->SetCreator(C(creator));
        }
        entry->SetResourceKey(K(skin.resource));
        // The material is found by this name, built from the same instance the first pass used.
        // With `first` 0x70, the male face is instance 0x71 and names "kvedit_113_txmt".
        entry->AddOverride(Override(skin.subset, K(NakedSkinMaterial(instance) + "_txmt")));
        writer.Put(*entry);
        ++instance;
    }
}

} // namespace nQVSampleGame::nEditorItems
