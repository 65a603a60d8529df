/*
 * Writes a small wardrobe for the editor from one table: flat textures and materials first, then
 * the skin entries, then the bin and the fragments that list them. Entries refer to their
 * materials by a name built from the instance, so the texture package and the entries must use the
 * same naming function. One row, the user top, goes to the download package together with its
 * fragment and caption, while the other rows go to the locale package. The shared bins package is
 * touched last, once both item packages are finished. A second entry point reuses the entry
 * builder to make large packages for measurements.
 */
#include "family/charcore/tools/QVSampleEditorClothes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/charcore/tools/internal/QVSampleRecords.h"
#include "family/persist/QVStringSetFormat.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace nQVSampleGame {

namespace {

using namespace nSampleRecords;

constexpr uint32_t kStringSetType = 0x53545223;
constexpr uint32_t kTextureSide = 16;
// Goes into the user package beside the fragment that uses it, so the downloaded item brings its
// own caption.
const Key kUserCaptions(kStringSetType, kEditorBinGroup, 0x11);

// The instance also gives the material name. The outfit value picks the mesh as well as being
// stored in the entry, and the colour is used for the texture alone.
struct tCloth {
    uint32_t instance;
    uint8_t outfit;
    uint16_t category;
    uint8_t ages;
    uint8_t genders;
    uint32_t flags;
    uint32_t colour;
};

constexpr tCloth kClothes[] = {
    {0xB0, 4, 0x001, 8, 1, 0, 0xFFC03030u},  {0xB1, 4, 0x001, 8, 1, 4, 0xFF30A040u},
    {0xB2, 16, 0x001, 8, 1, 4, 0xFF3050C0u}, {0xB3, 8, 0x001, 8, 1, 0, 0xFFD0C020u},
    {0xB4, 0, 0x000, 8, 1, 0, 0xFFB040B0u},  {0xB5, 4, 0x001, 8, 1, 0, 0xFF30B0B0u},
    {0xB6, 8, 0x001, 1, 3, 0, 0xFFE08020u},
};

// Instance 0xB0 gives "kvedit_cloth_b0" and 0x2000 gives "kvedit_cloth_2000": two digits are the
// minimum width, not a limit. The buffer holds seven digits and the terminator.
std::string MaterialName(uint32_t instance) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", instance);
    return std::string("kvedit_cloth_") + hex;
}

// Builds the entry without writing it, so the caller can still set a creator and choose the
// package. Any outfit value other than 16 and 8 falls back to the tee, which is how 0xB4 with
// outfit 0 still gets a mesh.
cKJAutoRefCount<cQVSkinEntry> Cloth(const tCloth& cloth) {
    // The sample's mesh of the part, its subset given the item's own material.
    const char* mesh = cloth.outfit == 16  ? "kvbottom_jeans"
                       : cloth.outfit == 8 ? "kvbody_suit"
                                           : "kvtop_tee";
    // Has to follow the same cases as the mesh above, because the override finds its target by
    // subset name: outfit 16 pairs "kvbottom_jeans" with "bottom".
    const char* subset = cloth.outfit == 16 ? "bottom" : cloth.outfit == 8 ? "body" : "top";
    cKJAutoRefCount<cQVSkinEntry> entry(new cQVSkinEntry());
    entry->SetKey(Key(cQVSkinEntry::kResourceType, kEditorGroup, cloth.instance));
    entry->SetSpecies(1);
    entry->SetAge(cloth.ages);
    entry->SetGender(cloth.genders);
    entry->SetFlags(cloth.flags);
    entry->SetOutfit(cloth.outfit);
    entry->SetCategory(cloth.category);
    entry->SetResourceKey(K(std::string(mesh) + "_cres"));
    entry->AddOverride(Override(subset, K(MaterialName(cloth.instance) + "_txmt")));
    return entry;
}

// Always lists the item in kEditorClothesBin and uses the number as both instance and sort index,
// so the order of the numbers is the order in the bin. Without the last two arguments the fragment
// has an empty string set key and index 0.
void PutFragment(cEntryWriter& writer, uint32_t number, const Key& item, const Key& captions = Key(),
                 uint16_t caption = 0) {
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    fragment->SetKey(Key(cQVKivoFragment::kCLSID, kEditorBinGroup, number));
    fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, kEditorClothesBin));
    fragment->SetObjectKey(item);
    fragment->SetSortIndex(number);
    fragment->SetStringSetKey(captions);
    fragment->SetStringIndex(caption);
    writer.Put(*fragment);
}

// The record is a 64-byte name field followed by the encoded strings, which therefore start at
// offset 64.
std::vector<uint8_t> UserCaptions() {
    std::vector<uint8_t> bytes(64, 0);
    const char name[] = "Editor clothes";
    // Copies the 14 characters without the terminator; the zero fill supplies it. The copy is not
    // bounded by the field, so a name must stay shorter than 64 characters.
    std::copy(name, name + sizeof name - 1, bytes.begin());
    std::vector<uint8_t> strings;
    nQVStringSetFormat::EncodeMultilingual({{0, {"Downloaded top"}}}, {}, strings);
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    return bytes;
}

// One flat texture and its "KivoSkin" material per item.
bool WriteClothTextures(const std::string& path) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenSceneGraphPackage(path);
    if (package == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    bool ok = true;
    for (const tCloth& cloth : kClothes) {
        const std::string name = MaterialName(cloth.instance);
        cKJAutoRefCount<nVXSceneGraph::cImageData> image(new nVXSceneGraph::cImageData());
        ok = image->Init(kTextureSide, kTextureSide, 1, nVXSceneGraph::cIImageData::kFormatARGB8888, 1.0f, 1);
        if (!ok) {
            break;
        }
        for (uint32_t y = 0; y < kTextureSide; ++y) {
            // Steps by the image's pitch and not by 16 * 4 = 64 bytes, so the fill stays right if
            // rows are padded.
            uint8_t* row = image->PixelData(0) + static_cast<size_t>(y) * image->Pitch(0);
            for (uint32_t x = 0; x < kTextureSide; ++x) {
                std::memcpy(row + x * 4, &cloth.colour, 4);
            }
        }
        ok = WriteSceneGraphResource(segment, image->AsISGResource(), image->Resource(), name + "-base_txtr",
                                     nVXSceneGraph::cImageData::kCLSID, true);
        cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> material(
            new nVXSceneGraph::cMaterialDefinition());
        material->SetMaterialName(name.c_str());
        material->SetDefinition("KivoSkin");
        // The parameter takes the texture name without its suffix: "kvedit_cloth_b0-base" here
        // stands for the resource written above as "kvedit_cloth_b0-base_txtr".
        material->SetParameter("stdMatBaseTextureName", (name + "-base").c_str());
        ok = ok && WriteSceneGraphResource(segment, material->AsISGResource(), material->Resource(),
                                           name + "_txmt", nVXSceneGraph::cMaterialDefinition::kCLSID, true);
        // Leaves the loop instead of returning, so that the package is still closed and shut down
        // after a failure.
        if (!ok) {
            break;
        }
    }
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

} // namespace

bool WriteEditorClothes(const tLayout& layout) {
    const std::string items = layout.localeDir + kEditorClothesPackage;
    const std::string user = layout.userDataDir + kEditorUserClothesPackage;
    std::error_code error;
    for (const std::string& path : {items, user}) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        if (error) {
            return false;
        }
    }
    if (!WriteClothTextures(layout.resDir + kEditorClothesTextures)) {
        return false;
    }
    cEntryWriter itemWriter(items);
    cEntryWriter userWriter(user);
    for (const tCloth& cloth : kClothes) {
        cKJAutoRefCount<cQVSkinEntry> entry = Cloth(cloth);
        // The creator is set on this entry alone, before it is written. Its fragment follows in
        // the same package, so the item and its listing are installed or removed together.
        if (cloth.instance == kUserTop) {
            entry->SetCreator(C(0xAA));
            userWriter.Put(*entry);
        } else {
            itemWriter.Put(*entry);
        }
    }
    PutFragment(userWriter, 0x38, Key(cQVSkinEntry::kResourceType, kEditorGroup, kUserTop), kUserCaptions, 1);
    userWriter.PutBytes(kUserCaptions, UserCaptions());
    // If the item package fails, the user package is not finished, and in either case the bins
    // package stays untouched, so it gains no fragments for missing items.
    if (!itemWriter.Finish() || !userWriter.Finish()) {
        return false;
    }

    // Opened for adding, because the package already holds the bins and fragments of the sample.
    cEntryWriter binWriter(layout.resDir + kBinsPackage, true);
    cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
    bin->SetKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, kEditorClothesBin));
    bin->SetBinType(kBITypeClothing);
    bin->SetSortIndex(8);
    binWriter.Put(*bin);
    // The position in this list decides the fragment number and so the place in the bin; 0xB4,
    // sixth in the list, gets 0x35. The user top is left out because its fragment is in the user
    // package.
    const Key listed[] = {
        Key(cQVSkinEntry::kResourceType, kEditorGroup, 0xB0),
        Key(cQVSkinEntry::kResourceType, kEditorGroup, 0xB1),
        Key(cQVSkinEntry::kResourceType, kEditorGroup, 0xB2),
        Key(cQVSkinEntry::kResourceType, kEditorGroup, 0xB3),
        Key(cQVSkinEntry::kResourceType, kCharacterGroup, 18),
        Key(cQVSkinEntry::kResourceType, kEditorGroup, 0xB4),
        Key(cQVSkinEntry::kResourceType, kEditorGroup, 0xB6),
        Key(cQVSkinEntry::kResourceType, kCharacterGroup, 16),
    };
    // Eight items take 0x30 to 0x37, and 0x38 belongs to the user top. A ninth item would get that
    // same fragment key, so the user top's number would have to move first.
    uint32_t number = 0x30;
    for (const Key& item : listed) {
        PutFragment(binWriter, number++, item);
    }
    return binWriter.Finish();
}

bool WriteClothingPackage(const std::string& path, uint32_t count, uint32_t bins) {
    constexpr uint32_t kFirstTop = 0x2000;
    constexpr uint32_t kFirstBin = 0x200;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // Zero bins has to be refused here because the fragment loop computes index % bins.
    if (bins == 0 || error) {
        return false;
    }
    cEntryWriter writer(path);
    for (uint32_t bin = 0; bin < bins; ++bin) {
        cKJAutoRefCount<cQVBinInfo> info(new cQVBinInfo());
        info->SetKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, kFirstBin + bin));
        info->SetBinType(kBITypeClothing);
        info->SetSortIndex(kFirstBin + bin);
        writer.Put(*info);
    }
    for (uint32_t index = 0; index < count; ++index) {
        // The colour can be 0 because the entry builder does not read it. The override still names
        // a material such as "kvedit_cloth_2000_txmt", but no texture or material is written for
        // these tops.
        cKJAutoRefCount<cQVSkinEntry> top = Cloth(tCloth{kFirstTop + index, 4, 0x001, 8, 1, 0, 0});
        writer.Put(*top);
        // Built by hand because PutFragment ties the fragment to bin 3 and sorts by its number.
        // Here the bin changes with each top and the sort index counts from 0: with 3 bins, top 4
        // goes to bin 0x201 with sort index 4.
        cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
        fragment->SetKey(Key(cQVKivoFragment::kCLSID, kEditorBinGroup, kFirstTop + index));
        fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, kFirstBin + index % bins));
        fragment->SetObjectKey(Key(cQVSkinEntry::kResourceType, kEditorGroup, kFirstTop + index));
        fragment->SetSortIndex(index);
        writer.Put(*fragment);
    }
    return writer.Finish();
}

} // namespace nQVSampleGame
