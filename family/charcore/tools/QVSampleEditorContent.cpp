/*
 * Writes the packages that give the character editor's panels something to list: skin tones with
 * their naked skins and materials, eye colours, swatches, icons, and the bins and fragments that
 * refer to them. WriteEditorContent fills one package after another, each through its own entry
 * writer, calls the other panels' writers in between, and returns false at the first failure,
 * leaving earlier packages in place. Where a package also holds materials, those go in first and
 * the entries are added afterwards. Fragments name their bin, item and captions by key, so they
 * can sit in a different package. WriteEyeColorPackage stands apart and builds one package of a
 * chosen size.
 */
#include "family/charcore/tools/QVSampleEditorContent.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleEditorAccessories.h"
#include "family/charcore/tools/QVSampleEditorClothes.h"
#include "family/charcore/tools/QVSampleEditorHair.h"
#include "family/charcore/tools/QVSampleEditorMakeup.h"
#include "family/charcore/tools/QVSampleFaceEditorContent.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/charcore/tools/internal/QVSampleEditorItems.h"
#include "family/charcore/tools/internal/QVSampleRecords.h"
#include "family/persist/QVStringSetFormat.h"
#include "resdb/VXPersistDB.h"

namespace nQVSampleGame {

namespace {

using namespace nSampleRecords;
using nEditorItems::PutNakedSkins;
using nEditorItems::WriteNakedSkinMaterials;

constexpr uint32_t kIconSide = 16;
constexpr uint32_t kStringSetType = 0x53545223;
// One string set serves all the fragments PutFragment makes, including those in the user's
// packages, so it is written once, together with the bins.
const Key kCaptions(kStringSetType, kEditorBinGroup, 0x10);

cQVLID E(uint32_t number) {
    return cQVLID(kEditorGroup, 0, 0, number);
}

// Least significant byte first, as BMP header fields need, whatever the byte order of the machine:
// 822 (0x336) becomes 36 03 00 00.
void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

// A 16 x 16 image of one colour under `key`, as a 24-bit BMP file, the form the image resources load.
void PutImage(cEntryWriter& writer, const Key& key, uint32_t colour) {
    // 14 bytes of file header and 40 of info header. The pixels follow at once, as a 24-bit image
    // needs no palette.
    constexpr uint32_t kHeaderSize = 54;
    // BMP rows must be a multiple of 4 bytes long. 16 pixels of 3 bytes make 48, so no padding is
    // written; another side length could need some. The whole file is 54 + 48 x 16 = 822 bytes.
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
    for (uint32_t pixel = 0; pixel < kIconSide * kIconSide; ++pixel) {
        // Low byte first gives the blue, green, red order of BMP: 0xFFF0D0B8 is stored as B8 D0
        // F0, and the top byte is dropped.
        bytes.insert(bytes.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
    }
    writer.PutBytes(key, bytes);
}

// The family is separate from the instance because the built-in tones carry their number in the
// first word of the family, as in (3, 0, 0, 0), while the user-made tone has an "E" id.
cKJAutoRefCount<cQVSkinToneEntry> Tone(uint32_t instance, const cQVLID& family) {
    cKJAutoRefCount<cQVSkinToneEntry> tone(new cQVSkinToneEntry());
    tone->SetKey(Key(kSkinToneResourceType, kEditorGroup, instance));
    tone->SetSpecies(1);
    tone->SetAge(0x3F);
    tone->SetGender(3);
    tone->SetFamilyId(family);
    return tone;
}

// The colours share one material, so key, family and tone are what tell the entries apart. An
// empty `tone` makes the colour fit any skin tone.
cKJAutoRefCount<cQVTextureOverlayEntry> EyeColor(uint32_t instance, const cQVLID& tone) {
    cKJAutoRefCount<cQVTextureOverlayEntry> eyes(new cQVTextureOverlayEntry());
    eyes->SetKey(Key(kTextureOverlayResourceType, kEditorGroup, instance));
    eyes->SetSpecies(1);
    eyes->SetAge(0x3F);
    eyes->SetGender(3);
    eyes->SetSubType(3);
    eyes->SetFamilyId(E(instance));
    eyes->SetSkinTone(tone);
    eyes->SetLayerIdx(1);
    eyes->SetBinIdx(2);
    eyes->SetMaterial(K("kvproj_eyes_green_txmt"));
    return eyes;
}

// Only the item's instance goes into the key, not its group, so two listed items with equal
// instances in different groups would get the same icon.
Key Icon(uint32_t instance) {
    return Key(kSwatchType, kEditorGroup, instance);
}

// A fragment of the bin for the item, with its icon and caption.
void PutFragment(cEntryWriter& writer, uint32_t number, uint32_t bin, const Key& item, uint16_t caption) {
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    fragment->SetKey(Key(cQVKivoFragment::kCLSID, kEditorBinGroup, number));
    fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, bin));
    fragment->SetObjectKey(item);
    // The number doubles as the sort index, which lets fragments of different packages interleave:
    // 0x11 from the downloaded tones falls between 0x10 and 0x12 of bin 1.
    fragment->SetSortIndex(number);
    fragment->SetIconKey(Icon(item.instance));
    fragment->SetStringSetKey(kCaptions);
    fragment->SetStringIndex(caption);
    writer.Put(*fragment);
}

// The captions in set language 0, English (framework language 1).
std::vector<uint8_t> Captions() {
    // A name field of 64 bytes precedes the encoded strings. The copy leaves out the terminator
    // and relies on the zeros already there, so the name has to stay shorter than the field.
    std::vector<uint8_t> bytes(64, 0);
    const char name[] = "Editor colours";
    std::copy(name, name + sizeof name - 1, bytes.begin());
    std::vector<uint8_t> strings;
    // Fragments count captions from 1, so the position here must match the number given to
    // PutFragment: 3 is "Blue", 6 is "Downloaded eyes". Inserting a string in the middle would
    // shift the captions after it.
    nQVStringSetFormat::EncodeMultilingual(
        {{0, {"Dark tone", "Downloaded tone", "Blue", "Green", "Amber for dark skin", "Downloaded eyes"}}},
        {}, strings);
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    return bytes;
}

bool MakeFolders(std::initializer_list<std::string> paths) {
    std::error_code error;
    for (const std::string& path : paths) {
        // A folder that already exists is no error here, so a repeated run gets past this step.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        if (error) {
            return false;
        }
    }
    return true;
}

} // namespace

bool WriteEditorContent(const tLayout& layout, bool builtInOnly) {
    const std::string items = layout.localeDir + kEditorItemsPackage;
    const std::string bins = layout.resDir + kBinsPackage;
    const std::string tones = layout.userDataDir + kEditorTonesPackage;
    const std::string eyes = layout.userDataDir + kEditorEyesPackage;
    if (!MakeFolders({items, bins, tones, eyes})) {
        return false;
    }
    const uint32_t kToneColours[4] = {0xFFF0D0B8u, 0xFFD0A080u, 0xFF906040u, 0xFF5A3820u};
    // The first instances are 0x10 times the tone's word, the same as in the PutNakedSkins calls
    // below; skins and materials meet only through these numbers. kToneColours[1] has no skins
    // here, as family (2, 0, 0, 0) belongs to the sample's own tone; it is used for a swatch only.
    if (!WriteNakedSkinMaterials(
            items, {{0x10, kToneColours[0]}, {0x30, kToneColours[2]}, {0x40, kToneColours[3]}})) {
        return false;
    }
    cEntryWriter itemWriter(items, true);
    for (uint32_t word : {1u, 3u, 4u}) {
        cKJAutoRefCount<cQVSkinToneEntry> tone = Tone(word, cQVLID(word, 0, 0, 0));
        itemWriter.Put(*tone);
        PutNakedSkins(itemWriter, cQVLID(word, 0, 0, 0), 0x10 * word);
    }
    for (uint32_t index = 0; index < 4; ++index) {
        PutImage(itemWriter, Key(kBuiltInSwatchType, kBuiltInSwatchGroup, kBuiltInSwatches[index]),
                 kToneColours[index]);
    }
    // The built-in set ends with the swatches. No bins, fragments or user packages are written in
    // this case, although their folders have been made.
    if (builtInOnly) {
        return itemWriter.Finish();
    }
    cKJAutoRefCount<cQVTextureOverlayEntry> toneEyes = EyeColor(kToneEyeColor, cQVLID(3, 0, 0, 0));
    itemWriter.Put(*toneEyes);
    PutImage(itemWriter, Icon(0x03), kToneColours[2]);
    PutImage(itemWriter, Icon(kToneEyeColor), 0xFFC08020u);
    PutImage(itemWriter, Icon(21), 0xFF2040C0u);
    PutImage(itemWriter, Icon(59), 0xFF20A040u);
    if (!itemWriter.Finish()) {
        return false;
    }

    // WriteEditorHair below opens this same package to add its own bin, so this writer has to
    // finish before that call.
    cEntryWriter binWriter(bins, true);
    const struct {
        uint32_t number;
        uint32_t type;
        uint32_t sortIndex;
    } kBins[] = {{1, kBITypeGenetics, 6}, {2, kBITypeCosmetics, 7}};
    for (const auto& made : kBins) {
        cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
        bin->SetKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, made.number));
        bin->SetBinType(made.type);
        bin->SetSortIndex(made.sortIndex);
        binWriter.Put(*bin);
    }
    PutFragment(binWriter, 0x10, 1, Key(kSkinToneResourceType, kEditorGroup, 0x03), 1);
    // The sample's tone 2 has flag bit 0 set: listed in the bin, left out by the panel.
    PutFragment(binWriter, 0x12, 1, Key(kSkinToneResourceType, kCharacterGroup, 2), 1);
    PutFragment(binWriter, 0x20, 2, Key(kTextureOverlayResourceType, kCharacterGroup, 21), 3);
    PutFragment(binWriter, 0x21, 2, Key(kTextureOverlayResourceType, kCharacterGroup, 59), 4);
    PutFragment(binWriter, 0x22, 2, Key(kTextureOverlayResourceType, kEditorGroup, kToneEyeColor), 5);
    binWriter.PutBytes(kCaptions, Captions());
    if (!binWriter.Finish()) {
        return false;
    }
    // The clothing panel's items and bin.
    if (!WriteEditorClothes(layout)) {
        return false;
    }

    // The hair panel's hairs and their bin (QVSampleEditorHair.h).
    if (!WriteEditorHair(layout)) {
        return false;
    }

    constexpr uint32_t kUserToneColour = 0xFFB07050u;
    // kUserTone serves three purposes: instance of the tone, number of its "E" id and first
    // instance of its skins, which therefore run from 0x70 to 0x73.
    if (!WriteNakedSkinMaterials(tones, {{kUserTone, kUserToneColour}})) {
        return false;
    }
    cEntryWriter toneWriter(tones, true);
    cKJAutoRefCount<cQVSkinToneEntry> userTone = Tone(kUserTone, E(kUserTone));
    userTone->SetCreator(C(0xAA));
    toneWriter.Put(*userTone);
    PutNakedSkins(toneWriter, E(kUserTone), kUserTone, 0xAA);
    PutFragment(toneWriter, 0x11, 1, Key(kSkinToneResourceType, kEditorGroup, kUserTone), 2);
    PutImage(toneWriter, Icon(kUserTone), kUserToneColour);
    if (!toneWriter.Finish()) {
        return false;
    }

    // The make-up panel's overlays (QVSampleEditorMakeup.h).
    if (!WriteEditorMakeup(layout)) {
        return false;
    }
    // The accessories panel's overlays (QVSampleEditorAccessories.h).
    if (!WriteEditorAccessories(layout)) {
        return false;
    }

    // No materials were written to this package beforehand, so it is opened without the adding
    // flag that the tones' package needs.
    cEntryWriter eyeWriter(eyes);
    cKJAutoRefCount<cQVTextureOverlayEntry> userEyes = EyeColor(kUserEyeColor, cQVLID::EmptyId);
    userEyes->SetCreator(C(0xAA));
    eyeWriter.Put(*userEyes);
    PutFragment(eyeWriter, 0x23, 2, Key(kTextureOverlayResourceType, kEditorGroup, kUserEyeColor), 6);
    PutImage(eyeWriter, Icon(kUserEyeColor), 0xFF8040A0u);
    return eyeWriter.Finish() && WriteFaceEditorContent(layout); // the face panels' content
}

bool WriteEyeColorPackage(const std::string& path, uint32_t count, uint32_t bins) {
    constexpr uint32_t kFirstColor = 0x1000;
    constexpr uint32_t kFirstBin = 0x100;
    // Without a bin, the remainder that deals out the fragments would divide by zero. A `count` of
    // 0 is accepted and gives bins with no fragments.
    if (bins == 0 || !MakeFolders({path})) {
        return false;
    }
    cEntryWriter writer(path);
    for (uint32_t bin = 0; bin < bins; ++bin) {
        cKJAutoRefCount<cQVBinInfo> info(new cQVBinInfo());
        info->SetKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, kFirstBin + bin));
        info->SetBinType(kBITypeCosmetics);
        info->SetSortIndex(kFirstBin + bin);
        writer.Put(*info);
    }
    for (uint32_t index = 0; index < count; ++index) {
        cKJAutoRefCount<cQVTextureOverlayEntry> eyes = EyeColor(kFirstColor + index, cQVLID::EmptyId);
        writer.Put(*eyes);
        cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
        fragment->SetKey(Key(cQVKivoFragment::kCLSID, kEditorBinGroup, kFirstColor + index));
        // With 3 bins, index 4 (colour 0x1004) goes to bin 0x100 + 4 % 3 = 0x101. Sort indexes run
        // through the whole package, so within a bin they still rise, here 1, 4, 7.
        fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, kFirstBin + index % bins));
        fragment->SetObjectKey(Key(kTextureOverlayResourceType, kEditorGroup, kFirstColor + index));
        fragment->SetSortIndex(index);
        writer.Put(*fragment);
    }
    return writer.Finish();
}

} // namespace nQVSampleGame
