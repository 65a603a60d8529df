/*
 * Adds the content of the face panels to two packages: modifiers and their pictures to the items
 * package, then bins, fragments and captions to the bins package. Records are linked by key: a
 * fragment names its bin and the archetype or modifier it offers, and a modifier names its two
 * pictures by instance. The Put helpers build one record each and pass it to an entry writer,
 * whose Finish gives the result for the package. WriteArchetypePackage uses the same helpers for a
 * separate package of any size.
 */
#include "family/charcore/tools/QVSampleFaceEditorContent.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/internal/QVSampleRecords.h"
#include "family/persist/QVStringSetFormat.h"

namespace nQVSampleGame {

namespace {

using namespace nSampleRecords;

constexpr uint32_t kPictureSide = 32;
constexpr uint32_t kStringSetType = 0x53545223;
// The archetype bins' type (one of the flags 0x820 the panel lists); the stored form names one type.
constexpr uint32_t kArchetypeBinType = 0x20;
constexpr uint32_t kModifierBinType = 0x1000;
// The face panels' bins and fragments are numbered 0xA… beside the other panels' content in the same package.
constexpr uint32_t kArchetypeBin = 0xA3;
constexpr uint32_t kModifierBin = 0xA4;
const Key kCaptions(kStringSetType, kEditorBinGroup, 0xA0);

// Appends the low byte first, as a BMP header needs it: 3126, or 0xC36, becomes 36 0C 00 00.
void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

// A 32 x 32 picture of one colour, as a 24-bit BMP file.
void PutPicture(cEntryWriter& writer, uint32_t instance, uint32_t colour) {
    // Two letters, six numbers, four bytes for one plane and 24 bits, and six more numbers: 2 + 24
    // + 4 + 24 = 54, the offset at which the pixels begin.
    constexpr uint32_t kHeaderSize = 54;
    // BMP rows must fill a multiple of four bytes. 32 x 3 = 96 does, so no padding is written; a
    // side of 30, with 90 bytes, would need two more per row.
    constexpr uint32_t kStride = kPictureSide * 3;
    std::vector<uint8_t> bytes = {'B', 'M'};
    for (uint32_t value :
         {kHeaderSize + kStride * kPictureSide, 0u, kHeaderSize, 40u, kPictureSide, kPictureSide}) {
        Put32(bytes, value);
    }
    bytes.insert(bytes.end(), {1, 0, 24, 0});
    for (uint32_t value : {0u, kStride * kPictureSide, 2835u, 2835u, 0u, 0u}) {
        Put32(bytes, value);
    }
    for (uint32_t pixel = 0; pixel < kPictureSide * kPictureSide; ++pixel) {
        // BMP stores blue, green, red, so 0x4060A0 is written as A0 60 40. With a single colour
        // the order of the rows makes no difference.
        bytes.insert(bytes.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
    }
    writer.PutBytes(Key(kModifierPictureType, kModifierPictureGroup, instance), bytes);
}

// Reads two consecutive instances from pictures, so the pointer must have at least two elements
// behind it. The negative limit is passed with its sign, as -1.0 or -0.5.
void PutModifier(cEntryWriter& writer, uint32_t instance, uint32_t group, float positive, float negative,
                 const uint32_t* pictures) {
    cKJAutoRefCount<cQVFaceModifierEntry> entry(new cQVFaceModifierEntry());
    entry->SetKey(Key(kFaceModifierResourceType, kEditorGroup, instance));
    entry->SetSpecies(1);
    entry->SetAge(0x3F);
    entry->SetGender(3);
    entry->SetFamilyId(cQVLID(kEditorGroup, 0, 0, instance));
    entry->SetGroupIndex(group);
    entry->SetCompareAge(8);
    entry->SetCompareGender(1);
    entry->SetPositiveScale(1.0F);
    entry->SetNegativeScale(1.0F);
    entry->SetPositiveLimit(positive);
    entry->SetNegativeLimit(negative);
    entry->SetShapeResourceKey(K("kvmod_chin_shpe"));
    entry->SetImageId(0, pictures[0]);
    entry->SetImageId(1, pictures[1]);
    writer.Put(*entry);
}

void PutBin(cEntryWriter& writer, uint32_t instance, uint32_t type, uint32_t sortIndex) {
    cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
    bin->SetKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, instance));
    bin->SetBinType(type);
    bin->SetSortIndex(sortIndex);
    writer.Put(*bin);
}

void PutFragment(cEntryWriter& writer, uint32_t number, uint32_t bin, const Key& item, uint16_t caption) {
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    fragment->SetKey(Key(cQVKivoFragment::kCLSID, kEditorBinGroup, number));
    fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, bin));
    fragment->SetObjectKey(item);
    fragment->SetSortIndex(number);
    // Caption 0 stands for none: the fragment then gets neither string set nor index, as in
    // WriteArchetypePackage.
    if (caption != 0) {
        fragment->SetStringSetKey(kCaptions);
        fragment->SetStringIndex(caption);
    }
    writer.Put(*fragment);
}

std::vector<uint8_t> Captions() {
    // The strings follow a name field of 64 bytes. The 12 characters of the name are copied
    // without their terminator, which the zero fill supplies.
    std::vector<uint8_t> bytes(64, 0);
    const char name[] = "Editor faces";
    std::copy(name, name + sizeof name - 1, bytes.begin());
    std::vector<uint8_t> strings;
    // The order fixes the caption numbers passed to PutFragment: Round is 1, Nose length is 4. A
    // string inserted in between would shift the later ones.
    nQVStringSetFormat::EncodeMultilingual({{0, {"Round", "Long", "Jaw width", "Nose length"}}}, {}, strings);
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    return bytes;
}

} // namespace

bool WriteFaceEditorContent(const tLayout& layout) {
    cEntryWriter items(layout.localeDir + kEditorItemsPackage, true);
    PutModifier(items, kJawModifier, 5, 1.0F, -1.0F, &kModifierPictures[0]);
    PutModifier(items, kNoseModifier, 3, 2.0F, -0.5F, &kModifierPictures[2]);
    const uint32_t kColours[4] = {0x4060A0, 0xA06040, 0x40A060, 0xA0A040};
    for (uint32_t index = 0; index < 4; ++index) {
        PutPicture(items, kModifierPictures[index], kColours[index]);
    }
    // Returning before the bins are opened keeps a failure here from adding fragments for
    // modifiers that were not written.
    if (!items.Finish()) {
        return false;
    }
    cEntryWriter bins(layout.resDir + kBinsPackage, true);
    PutBin(bins, kArchetypeBin, kArchetypeBinType, 8);
    PutBin(bins, kModifierBin, kModifierBinType, 9);
    PutFragment(bins, 0xA0, kArchetypeBin, Key(kFaceArchetypeResourceType, kCharacterGroup, 37), 1);
    PutFragment(bins, 0xA1, kArchetypeBin, Key(kFaceArchetypeResourceType, kCharacterGroup, 38), 2);
    PutFragment(bins, 0xA2, kModifierBin, Key(kFaceModifierResourceType, kEditorGroup, kJawModifier), 3);
    // Fragment 0xA3 and bin 0xA3 share group and instance; only the type in their keys keeps them
    // apart. The fragment's number is not its object's either: this one offers modifier 0xA2.
    PutFragment(bins, 0xA3, kModifierBin, Key(kFaceModifierResourceType, kEditorGroup, kNoseModifier), 4);
    bins.PutBytes(kCaptions, Captions());
    return bins.Finish();
}

bool WriteArchetypePackage(const std::string& path, uint32_t count) {
    constexpr uint32_t kFirst = 0x2000;
    constexpr uint32_t kBin = 0x200;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) {
        return false;
    }
    cEntryWriter writer(path);
    // The bin is written even when count is 0. Its instance, 0x200, doubles as its sort index.
    PutBin(writer, kBin, kArchetypeBinType, kBin);
    for (uint32_t index = 0; index < count; ++index) {
        cKJAutoRefCount<cQVFaceArchetypeEntry> entry(new cQVFaceArchetypeEntry());
        entry->SetKey(Key(kFaceArchetypeResourceType, kEditorGroup, kFirst + index));
        entry->SetSpecies(1);
        entry->SetAge(0x3F);
        entry->SetGender(3);
        entry->SetFamilyId(cQVLID(kEditorGroup, 0, 0, kFirst + index));
        entry->SetShapeResourceKey(K("kvarch_round_shpe"));
        writer.Put(*entry);
        PutFragment(writer, kFirst + index, kBin, entry->GetKey(), 0);
    }
    return writer.Finish();
}

} // namespace nQVSampleGame
