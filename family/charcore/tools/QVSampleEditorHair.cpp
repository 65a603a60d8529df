/*
 * Writes the hairs of the editor's hair panel together with the hair tones, bin, fragments,
 * captions and materials that go with them. A tHair row feeds all of it: HairKey gives the key
 * that both entry and fragment use, and MaterialName the name that both override and material use,
 * which keeps the records matched although they land in different packages. WriteEditorHair writes
 * the built-in items, adds to the bins package, then writes the user's package and last the
 * materials, stopping at the first failure. WriteHairPackage uses the same helpers for a single
 * package of a chosen size.
 */
#include "family/charcore/tools/QVSampleEditorHair.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/charcore/tools/internal/QVSampleRecords.h"
#include "family/persist/QVStringSetFormat.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace nQVSampleGame {

namespace {

using namespace nSampleRecords;

constexpr uint32_t kStringSetType = 0x53545223;
// The editor's other captions go into the same bins package under the same type and group with
// instance 0x10, so this instance has to differ.
const Key kHairCaptions(kStringSetType, kEditorBinGroup, 0xC0);

cQVLID E(uint32_t number) {
    return cQVLID(kEditorGroup, 0, 0, number);
}
// Built-in tones keep their number in the first word, unlike the "E" ids, which keep it in the
// last. Used for hair tones and skin tones alike.
cQVLID Tone(uint32_t word) {
    return cQVLID(word, 0, 0, 0);
}

// Has to be a multiple of 4, because DXT1 stores the image in blocks of 4 x 4 texels.
constexpr uint32_t kTextureSide = 64;

// Rows are filled in by position, so the order of the fields matters. The defaults describe a hair
// in kEditorGroup without flags, skin tone or creator.
struct tHair {
    uint32_t number;
    cQVLID family;
    cQVLID tone;
    // The colour of its material (RGB 5:6:5).
    uint16_t colour = 0;
    uint8_t ages = 0x3E;
    uint32_t flags = 0;
    cQVLID skinTone = {};
    uint32_t group = kEditorGroup;
    uint32_t creator = 0;
};

// The number appears in decimal: 0xC0 gives "kvedit_hair_192". The group plays no part, so hairs
// in different groups need different numbers too; the built-in rows leave out 0xC4, which the
// user-made hair has.
std::string MaterialName(const tHair& hair) {
    return "kvedit_hair_" + std::to_string(hair.number);
}

Key HairKey(const tHair& hair) {
    return Key(kSkinResourceType, hair.group, hair.number);
}

void PutHair(cEntryWriter& writer, const tHair& hair) {
    cKJAutoRefCount<cQVSkinEntry> entry(new cQVSkinEntry());
    entry->SetKey(HairKey(hair));
    entry->SetSpecies(1);
    entry->SetAge(hair.ages);
    entry->SetGender(3);
    entry->SetFlags(hair.flags);
    entry->SetOutfit(1);
    entry->SetCategory(0x37F);
    entry->SetFamilyId(hair.family);
    entry->SetHairTone(hair.tone);
    entry->SetSkinTone(hair.skinTone);
    // 0 stands for no creator, and the entry's field is then not set at all.
    if (hair.creator != 0) {
        entry->SetCreator(C(hair.creator));
    }
    entry->SetResourceKey(K("kvhair_short_cres"));
    // The hairs share one shape, and this override is what gives each its own colour. The name
    // must be the one WriteMaterial stores the material under.
    entry->AddOverride(Override("hair", K(MaterialName(hair) + "_txmt")));
    writer.Put(*entry);
}

void PutFragment(cEntryWriter& writer, uint32_t number, uint32_t bin, const Key& item, uint16_t caption) {
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    fragment->SetKey(Key(cQVKivoFragment::kCLSID, kEditorBinGroup, number));
    fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, bin));
    fragment->SetObjectKey(item);
    fragment->SetSortIndex(number);
    // Caption indexes start at 1, which leaves 0 free to mean none. Such a fragment gets no string
    // set key either.
    if (caption != 0) {
        fragment->SetStringSetKey(kHairCaptions);
        fragment->SetStringIndex(caption);
    }
    writer.Put(*fragment);
}

void PutBin(cEntryWriter& writer, uint32_t number, uint32_t sortIndex) {
    cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
    bin->SetKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, number));
    bin->SetBinType(kBITypeClothing);
    bin->SetSortIndex(sortIndex);
    writer.Put(*bin);
}

// The captions in set language 0, English (framework language 1).
std::vector<uint8_t> Captions() {
    // The name goes into a zero-filled field of 64 bytes in front of the strings and must leave
    // room for a terminating zero.
    std::vector<uint8_t> bytes(64, 0);
    const char name[] = "Editor hair";
    std::copy(name, name + sizeof name - 1, bytes.begin());
    std::vector<uint8_t> strings;
    nQVStringSetFormat::EncodeMultilingual({{0, {"Downloaded hair", "Downloaded hair again"}}}, {}, strings);
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    return bytes;
}

// A "StandardMaterial" whose base texture is one flat colour (64 x 64, DXT1: both end points the colour).
bool WriteMaterial(cIVXPersistDBSegment* segment, const tHair& hair) {
    const std::string name = MaterialName(hair);
    cKJAutoRefCount<nVXSceneGraph::cImageData> image(new nVXSceneGraph::cImageData());
    if (!image->Init(kTextureSide, kTextureSide, 1, nVXSceneGraph::cIImageData::kFormatDXT1, 1.0F, 1)) {
        return false;
    }
    uint8_t* data = image->PixelData(0);
    const uint32_t pitch = image->Pitch(0);
    // Two end points, low byte first, then sixteen 2-bit indexes. Index 0 picks the first end
    // point, so zeros colour the whole block. 0x781F (red 15, green 0, blue 31) is stored as 1F 78
    // 1F 78.
    const uint8_t block[8] = {uint8_t(hair.colour),
                              uint8_t(hair.colour >> 8),
                              uint8_t(hair.colour),
                              uint8_t(hair.colour >> 8),
                              0,
                              0,
                              0,
                              0};
    // Counts blocks, not texels: 16 rows of 16 blocks, 8 bytes each. `pitch` is used as the length
    // of one row of blocks.
    for (uint32_t row = 0; row < kTextureSide / 4; ++row) {
        for (uint32_t column = 0; column < kTextureSide / 4; ++column) {
            std::copy(block, block + 8, data + std::size_t(row) * pitch + std::size_t(column) * 8);
        }
    }
    cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> material(new nVXSceneGraph::cMaterialDefinition());
    material->SetMaterialName(name.c_str());
    material->SetDefinition("StandardMaterial");
    // The parameter gives the texture's name without "_txtr", while the resource below is stored
    // with it; both are built from `name` and have to change together.
    material->SetParameter("stdMatBaseTextureName", (name + "-base").c_str());
    return WriteSceneGraphResource(segment, image->AsISGResource(), image->Resource(), name + "-base_txtr",
                                   nVXSceneGraph::cImageData::kCLSID, true) &&
           WriteSceneGraphResource(segment, material->AsISGResource(), material->Resource(), name + "_txmt",
                                   nVXSceneGraph::cMaterialDefinition::kCLSID, true);
}

bool WriteMaterials(const std::string& path, std::initializer_list<const tHair*> hairs) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenSceneGraphPackage(path);
    if (package == nullptr) {
        return false;
    }
    bool ok = true;
    // After a failure the remaining hairs are skipped, but control still reaches the closing
    // below.
    for (const tHair* hair : hairs) {
        ok = ok && WriteMaterial(package->AsIVXPersistDBSegment(), *hair);
    }
    // Closed before the result is combined, so that a failed write cannot short-circuit past it.
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

bool MakeFolders(std::initializer_list<std::string> paths) {
    std::error_code error;
    for (const std::string& path : paths) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        if (error) {
            return false;
        }
    }
    return true;
}

} // namespace

bool WriteEditorHair(const tLayout& layout) {
    const std::string items = layout.localeDir + kEditorHairItemsPackage;
    const std::string bins = layout.resDir + kBinsPackage;
    const std::string user = layout.userDataDir + kEditorHairPackage;
    if (!MakeFolders({items, bins, user})) {
        return false;
    }
    // 0xC0, 0xC1 and 0xC3 are one family in hair tones 1, 2 and 5, the last of them with a
    // narrower age mask. Only 0xC6 names a skin tone.
    const tHair kBuiltIn[] = {
        {0xC0, E(0xD0), Tone(1), 0x0841},          {0xC1, E(0xD0), Tone(2), 0x6A05},
        {0xC2, C(13), Tone(2), 0x8B26, 0x3E, 4},   {0xC3, E(0xD0), Tone(5), 0xA534, 0x10},
        {0xC5, E(0xD2), Tone(3), 0xB1A2, 0x3E, 4}, {0xC6, E(0xD3), Tone(1), 0x2104, 0x3E, 0, Tone(3)},
    };
    // kEditorSkinGroup (0x7F00B001) is below kEditorGroup (0x7F00E001), and that puts this hair
    // ahead of the built-in ones when keys are sorted.
    const tHair kUserMade{kUserHair, E(0xD1), Tone(1), 0x781F, 0x3E, 4, {}, kEditorSkinGroup, 0xAA};

    cEntryWriter itemWriter(items);
    for (const tHair& hair : kBuiltIn) {
        PutHair(itemWriter, hair);
    }
    for (uint32_t word : {2u, 3u}) {
        cKJAutoRefCount<cQVHairToneEntry> tone(new cQVHairToneEntry());
        // The instances come out as 0xD8 and 0xD9. Hairs refer to a tone by its family, not by
        // this key.
        tone->SetKey(Key(kHairToneResourceType, kEditorGroup, 0xD6 + word));
        tone->SetSpecies(1);
        tone->SetAge(0x3F);
        tone->SetGender(3);
        tone->SetFamilyId(Tone(word));
        itemWriter.Put(*tone);
    }
    if (!itemWriter.Finish()) {
        return false;
    }

    // WriteEditorContent has finished its own bins in this package by now; `true` adds to them.
    cEntryWriter binWriter(bins, true);
    PutBin(binWriter, kEditorHairBin, 8);
    const Key kListed[] = {Key(kSkinResourceType, kCharacterGroup, 13),
                           Key(kSkinResourceType, kCharacterGroup, 14),
                           HairKey(kBuiltIn[0]),
                           HairKey(kBuiltIn[1]),
                           HairKey(kBuiltIn[2]),
                           HairKey(kBuiltIn[3]),
                           HairKey(kBuiltIn[4]),
                           HairKey(kBuiltIn[5])};
    uint32_t number = 0xC0;
    // The order of kListed becomes the sort order. Fragment numbers are not hair numbers: hair
    // 0xC0 stands third and gets fragment 0xC2. The eight items take 0xC0 to 0xC7, which leaves
    // 0xC8 to the fragment in the user's package.
    for (const Key& item : kListed) {
        PutFragment(binWriter, number++, kEditorHairBin, item, 0);
    }
    // The user-made hair a second time, after its own fragment (0xC8, in its package).
    PutFragment(binWriter, 0xC9, kEditorHairBin, HairKey(kUserMade), 2);
    binWriter.PutBytes(kHairCaptions, Captions());
    if (!binWriter.Finish()) {
        return false;
    }

    cEntryWriter userWriter(user);
    PutHair(userWriter, kUserMade);
    PutFragment(userWriter, 0xC8, kEditorHairBin, HairKey(kUserMade), 1);
    // The user-made hair's material goes into the same resource package as the others, not into
    // the user's own. It is written only once the user's package has finished.
    return userWriter.Finish() && WriteMaterials(layout.resDir + kEditorHairResourcesPackage,
                                                 {&kBuiltIn[0], &kBuiltIn[1], &kBuiltIn[2], &kBuiltIn[3],
                                                  &kBuiltIn[4], &kBuiltIn[5], &kUserMade});
}

bool WriteHairPackage(const std::string& path, uint32_t count, uint32_t bins) {
    constexpr uint32_t kFirstHair = 0x2000;
    constexpr uint32_t kFirstBin = 0x200;
    // `index % bins` below needs at least one bin. A `count` of 0 passes and leaves the bins
    // without fragments.
    if (bins == 0 || !MakeFolders({path})) {
        return false;
    }
    cEntryWriter writer(path);
    for (uint32_t bin = 0; bin < bins; ++bin) {
        PutBin(writer, kFirstBin + bin, kFirstBin + bin);
    }
    for (uint32_t index = 0; index < count; ++index) {
        const tHair hair{kFirstHair + index, E(0xD0), Tone(1), 0x0841};
        PutHair(writer, hair);
        cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
        fragment->SetKey(Key(cQVKivoFragment::kCLSID, kEditorBinGroup, kFirstHair + index));
        // With 4 bins, index 6 (hair 0x2006) goes to bin 0x200 + 6 % 4 = 0x202, as its second
        // fragment after index 2.
        fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, kFirstBin + index % bins));
        fragment->SetObjectKey(HairKey(hair));
        fragment->SetSortIndex(index);
        writer.Put(*fragment);
    }
    return writer.Finish();
}

} // namespace nQVSampleGame
