/*
 * Writes the packages behind the item pickers as BMP icons, catalogue entries, bins and the
 * fragments that list an entry in a bin. The small builders fill in an entry's shared fields and
 * hand it back, so a caller can still change it before it goes to a package writer.
 * WritePickerContent makes the folders first, then fills the items and bins packages side by side,
 * and only after both finish writes the icons, for the numbers PutBins collected, and the user's
 * blush. Items, fragments and icons are never linked by pointer, only by keys built from the same
 * item number, so a number changed in one table must change in the others. WriteFaceOverlayPackage
 * uses the same builders for a separate package.
 */
#include "family/charcore/tools/QVSamplePickerContent.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "family/charcore/tools/internal/QVSampleEditorItems.h"
#include "family/charcore/tools/internal/QVSampleRecords.h"
#include "family/persist/QVStringSetFormat.h"
#include "resdb/VXPersistDB.h"

namespace nQVSampleGame {

namespace {

using namespace nSampleRecords;

// A row of 16 pixels takes 48 bytes, already a multiple of four, so PutIcon writes no row padding.
// A side that is not a multiple of four would need it.
constexpr uint32_t kIconSide = 16;
constexpr uint32_t kStringSetType = 0x53545223;
// PutBins adds the bin's position to this, giving 0x7FFFFF04, 0x7FFFFF05 and 0x7FFFFF06.
constexpr uint32_t kFirstBinSort = 0x7FFFFF04;
// Above the indexes of the fixed fragments, 0 to 34, and the user blush's 100, so extra items sort
// after them all.
constexpr uint32_t kFirstExtraSort = 0x10000;
constexpr uint32_t kExtraIcon = 0x3FF00;
// The blush's fragment has the same group and instance, so only the type tells the two keys apart.
const Key kUserStrings(kStringSetType, kPickerFragmentGroup, kUserBlush);

// The icon depends on the number alone, not on the item's type: a skin and a tone with one number
// would share an icon. Number 87 gives instance 0x357.
Key Icon(uint32_t number) {
    return Key(kSwatchType, kCharacterGroup, kPickerIconBase + number);
}

cQVLID Tone(uint32_t word) {
    return cQVLID(word, 0, 0, 0);
}

// A flat colour per number, so that neighbouring icons differ.
uint32_t Colour(uint32_t number) {
    // The multipliers are odd, so each channel runs through all 256 values before repeating, and
    // two numbers get the same colour only when they differ by a multiple of 256. For 87 the
    // channels are 0x0D, 0xA7 and 0x5B, giving 0xFF0DA75B.
    return 0xFF000000u | ((number * 0x3B) & 0xFF) << 16 | ((number * 0x71 + 0x40) & 0xFF) << 8 |
           ((number * 0x1D + 0x80) & 0xFF);
}

// Appends the low byte first, as BMP headers need on any host: 54 becomes 36 00 00 00 in
// hexadecimal.
void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

// A 16 x 16 image of one colour as a 24-bit BMP file: the image buffer resources read BMP and TGA records.
void PutIcon(cEntryWriter& writer, const Key& key, uint32_t colour) {
    constexpr uint32_t kHeaderSize = 54;
    constexpr uint32_t kStride = kIconSide * 3;
    std::vector<uint8_t> bytes = {'B', 'M'};
    // The file size: 54 header bytes and 16 rows of 48 make 822.
    Put32(bytes, kHeaderSize + kStride * kIconSide);
    Put32(bytes, 0);
    Put32(bytes, kHeaderSize);
    Put32(bytes, 40);
    Put32(bytes, kIconSide);
    Put32(bytes, kIconSide);
    // Two 16-bit fields, low byte first: one plane, then 24 bits per pixel.
    bytes.insert(bytes.end(), {1, 0, 24, 0});
    Put32(bytes, 0);
    Put32(bytes, kStride * kIconSide);
    Put32(bytes, 2835);
    Put32(bytes, 2835);
    Put32(bytes, 0);
    Put32(bytes, 0);
    for (uint32_t pixel = 0; pixel < kIconSide * kIconSide; ++pixel) {
        // BMP stores blue, green, red, which is the colour word from its low byte up; the top byte
        // is dropped. Row order does not matter, since all pixels are equal.
        bytes.insert(bytes.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
    }
    writer.PutBytes(key, bytes);
}

cKJAutoRefCount<cQVTextureOverlayEntry> TextureOverlay(uint32_t number, uint32_t subType, uint32_t bin,
                                                       uint8_t ages, uint8_t genders, const cQVLID& tone,
                                                       const char* material) {
    cKJAutoRefCount<cQVTextureOverlayEntry> entry = Make<cQVTextureOverlayEntry>(number, ages, genders);
    entry->SetSubType(subType);
    // Each overlay starts as a family of its own, named by its number.
    entry->SetFamilyId(C(number));
    entry->SetLayerIdx(1);
    entry->SetBinIdx(bin);
    entry->SetSkinTone(tone);
    entry->SetMaterial(K(std::string(material) + "_txmt"));
    return entry;
}

// The name serves twice: with "_cres" it is the model's key, with "_txmt" the key of the material
// that overrides the given subset. Both resources must exist under that one name.
cKJAutoRefCount<cQVSkinEntry> Skin(uint32_t number, uint8_t outfit, uint16_t category, uint8_t ages,
                                   uint8_t genders, uint32_t flags, const char* name, const char* subset) {
    cKJAutoRefCount<cQVSkinEntry> entry = Make<cQVSkinEntry>(number, ages, genders, flags);
    entry->SetOutfit(outfit);
    entry->SetCategory(category);
    entry->SetFamilyId(C(number));
    entry->SetResourceKey(K(std::string(name) + "_cres"));
    entry->AddOverride(Override(subset, K(std::string(name) + "_txmt")));
    return entry;
}

// Builds on Skin with outfit 1, both genders and one fixed model, so that hairs differ in number,
// category, ages, tone and flags only.
cKJAutoRefCount<cQVSkinEntry> Hair(uint32_t number, uint16_t category, uint8_t ages, const cQVLID& tone,
                                   uint32_t flags = 0) {
    cKJAutoRefCount<cQVSkinEntry> hair = Skin(number, 1, category, ages, 3, flags, "kvhair_short", "hair");
    hair->SetHairTone(tone);
    return hair;
}

void PutItems(cEntryWriter& writer) {
    const char* const makeup = "kvproj_makeup_f";
    const struct {
        uint32_t number;
        uint32_t subType;
        uint32_t bin;
        uint8_t ages;
        uint8_t genders;
        cQVLID tone;
        const char* material;
    } overlays[] = {
        {70, 3, 0, 0x3F, 3, C(51), "kvproj_eyes_green"},
        {71, 6, 0, 0x08, 1, {}, makeup},
        {72, 6, 0, 0, 0, {}, makeup},
        {73, 6, 0, 0x3F, 3, C(51), makeup},
        {74, 7, 7, 0x10, 3, {}, makeup},
        {75, 2, 0, 0x3F, 2, {}, makeup},
        {76, 0, 1, 0x0C, 2, {}, makeup},
        {77, 4, 0, 0x0C, 3, {}, makeup},
    };
    for (const auto& item : overlays) {
        writer.Put(*TextureOverlay(item.number, item.subType, item.bin, item.ages, item.genders, item.tone,
                                   item.material));
    }
    cKJAutoRefCount<cQVMeshOverlayEntry> mesh = Make<cQVMeshOverlayEntry>(78, 0x18, 2);
    mesh->SetSubType(0);
    mesh->SetFamilyId(C(78));
    mesh->SetBinIdx(2);
    mesh->SetResourceKey(K("kvglasses_cres"));
    mesh->SetShapeResourceKey(K("kvglasses_shpe"));
    mesh->SetMaskResourceKey(K("kvglasses_mask_cres"));
    mesh->SetMaskShapeResourceKey(K("kvglasses_mask_shpe"));
    mesh->AddOverride(Override("glasses", K("kvglasses_txmt")));
    writer.Put(*mesh);

    writer.Put(*Hair(81, 0x001, 0x10, Tone(5)));
    writer.Put(*Hair(82, 0x020, 0x3F, Tone(1)));
    cKJAutoRefCount<cQVSkinEntry> flagged = Hair(83, 0x37F, 0x3E, Tone(1), 1);
    // Replaces the family C-83 that Skin set, so this flagged hair belongs to the family of hair
    // 13.
    flagged->SetFamilyId(C(13));
    writer.Put(*flagged);
    writer.Put(*Hair(89, 0x001, 0x3F, Tone(2)));
    writer.Put(*Skin(84, 0, 0, 0x3F, 3, 0, "kvtop_tee", "top"));
    writer.Put(*Skin(85, 8, 0x008, 0x3F, 2, 0, "kvbody_suit", "body"));
    writer.Put(*Skin(86, 4, 0x001, 0x3F, 3, 1, "kvtop_tee", "top"));
}

// The extra items of each kind and their fragments, after the fixed ones.
void PutExtraItems(cEntryWriter& items, cEntryWriter& bins, uint32_t count) {
    const struct {
        uint32_t first;
        uint32_t bin;
    } kinds[] = {
        {kExtraEyeColors, 6}, {kExtraBlushes, 6}, {kExtraFaceOverlays, 6}, {kExtraTops, 8}, {kExtraHairs, 8}};
    // One counter for bin 6 and one for bin 8, so kinds that share a bin follow each other without
    // gaps. With a count of 2, eye colours get 0x10000 and 0x10001, blushes 0x10002 and 0x10003,
    // while tops start again at 0x10000.
    uint32_t sort[2] = {kFirstExtraSort, kFirstExtraSort};
    for (const auto& kind : kinds) {
        const Key icon(kSwatchType, kCharacterGroup, kExtraIcon + kind.first / 0x10000);
        for (uint32_t index = 0; index < count; ++index) {
            // The kinds' first numbers lie 0x10000 apart, so the count must not exceed that: index
            // 0x10000 of the eye colours would be the first blush's number.
            const uint32_t number = kind.first + index;
            // Must match the kind of entry put below, because the fragment finds its item by type
            // and number. The two skin branches change it.
            uint32_t type = kTextureOverlayResourceType;
            if (kind.first == kExtraEyeColors) {
                items.Put(*TextureOverlay(number, 3, 0, 0x3F, 3, {}, "kvproj_eyes_green"));
            } else if (kind.first == kExtraBlushes) {
                items.Put(*TextureOverlay(number, 6, 0, 0x3F, 3, {}, "kvproj_makeup_f"));
            } else if (kind.first == kExtraFaceOverlays) {
                items.Put(*TextureOverlay(number, 1, 1, 0x3F, 3, {}, "kvproj_makeup_f"));
            } else if (kind.first == kExtraTops) {
                items.Put(*Skin(number, 4, 0x001, 0x3F, 3, 0, "kvtop_tee", "top"));
                type = kSkinResourceType;
            } else {
                items.Put(*Hair(number, 0x001, 0x3F, Tone(1)));
                type = kSkinResourceType;
            }
            cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
            // The item's number is also the fragment's instance; being at least 0x10000, it cannot
            // meet the small running numbers PutBins gives.
            fragment->SetKey(Key(cQVKivoFragment::kCLSID, kPickerFragmentGroup, number));
            fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kBinGroup, kind.bin));
            fragment->SetObjectKey(Key(type, kCharacterGroup, number));
            fragment->SetSortIndex(sort[kind.bin == 6 ? 0 : 1]++);
            fragment->SetIconKey(icon);
            bins.Put(*fragment);
        }
        // The kind's items share one icon, so it is written once, and not at all when there are no
        // items to name it.
        if (count != 0) {
            PutIcon(items, icon, Colour(kind.first / 0x10000));
        }
    }
}

struct tListed {
    uint32_t type;
    uint32_t number;
};

void PutBins(cEntryWriter& writer, std::vector<uint32_t>& iconed) {
    const uint32_t texture = kTextureOverlayResourceType;
    const uint32_t mesh = kMeshOverlayResourceType;
    const uint32_t tone = kSkinToneResourceType;
    const uint32_t skin = kSkinResourceType;
    // Runs parallel to the types below and to kPickerBins. The order within a list is the order of
    // the sort indexes, and an item may appear twice, as 21 and 13 do.
    const std::vector<tListed> lists[3] = {
        {{texture, 21},
         {texture, 22},
         {texture, 58},
         {texture, 59},
         {texture, 70},
         {texture, 21},
         {texture, 71},
         {texture, 72},
         {texture, 73},
         {texture, 74},
         {texture, 75},
         {texture, 76},
         {texture, 77},
         {mesh, 78},
         {mesh, 64},
         {texture, 20},
         {texture, 60},
         {texture, 62}},
        {{tone, 3}, {tone, 1}, {tone, 2}, {tone, 51}, {tone, 40}},
        {{skin, 13},
         {skin, 14},
         {skin, 13},
         {skin, 81},
         {skin, 82},
         {skin, 83},
         {skin, 89},
         {skin, 18},
         {skin, 50},
         {skin, 84},
         {skin, 85},
         {skin, 86}},
    };
    const uint32_t types[3] = {kBITypeCosmetics, kBITypeGenetics, kBITypeClothing};
    // Runs on through all three bins, because it is the fragment's instance in a group they share.
    // Restarting it per bin would repeat keys. Bin 6 takes 0 to 17, bin 7 takes 18 to 22 and bin 8
    // takes 23 to 34.
    uint32_t n = 0;
    for (uint32_t index = 0; index < 3; ++index) {
        const Key binKey(cQVBinInfo::kCLSID, kBinGroup, kPickerBins[index]);
        cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
        bin->SetKey(binKey);
        bin->SetBinType(types[index]);
        bin->SetSortIndex(kFirstBinSort + index);
        writer.Put(*bin);
        for (const tListed& item : lists[index]) {
            cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
            fragment->SetKey(Key(cQVKivoFragment::kCLSID, kPickerFragmentGroup, n));
            fragment->SetBinKey(binKey);
            fragment->SetObjectKey(Key(item.type, kCharacterGroup, item.number));
            fragment->SetSortIndex(n);
            // The eye colour 22 has no icon of its own.
            fragment->SetIconKey(item.number == 22 ? Key(kSwatchType, kCharacterGroup, 0)
                                                   : Icon(item.number));
            writer.Put(*fragment);
            if (item.number != 22) {
                // Repeated items are collected twice here; the caller drops the repeats.
                iconed.push_back(item.number);
            }
            ++n;
        }
    }
}

// The captions of the downloaded blush, in set language 0 (English).
std::vector<uint8_t> UserStrings() {
    // The set begins with a block of 64 bytes holding its name, and the encoded strings follow it.
    // The 13 characters are copied without their terminator, since the zero fill already ends
    // them.
    std::vector<uint8_t> bytes(64, 0);
    const char name[] = "Picker extras";
    std::copy(name, name + sizeof name - 1, bytes.begin());
    std::vector<uint8_t> strings;
    nQVStringSetFormat::EncodeMultilingual({{0, {"Sample blush"}}}, {}, strings);
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    return bytes;
}

bool PutUserBlush(const std::string& path) {
    cEntryWriter writer(path);
    cKJAutoRefCount<cQVTextureOverlayEntry> blush =
        TextureOverlay(kUserBlush, 6, 0, 0x3F, 3, {}, "kvproj_makeup_f");
    blush->SetCreator(C(0xAA));
    writer.Put(*blush);
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    fragment->SetKey(Key(cQVKivoFragment::kCLSID, kPickerFragmentGroup, kUserBlush));
    fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kBinGroup, kPickerBins[0]));
    fragment->SetObjectKey(Key(kTextureOverlayResourceType, kCharacterGroup, kUserBlush));
    // Places the blush after the fixed fragments and before the extra items of bin 6.
    fragment->SetSortIndex(100);
    fragment->SetIconKey(Icon(kUserBlush));
    fragment->SetCreatorId(C(0xAA));
    fragment->SetStringSetKey(kUserStrings);
    // Strings are counted from 1 here, so this is the set's one caption.
    fragment->SetStringIndex(1);
    writer.Put(*fragment);
    writer.PutBytes(kUserStrings, UserStrings());
    PutIcon(writer, Icon(kUserBlush), Colour(kUserBlush));
    return writer.Finish();
}

// Takes file paths and makes the folders above them. A folder that exists already is no error; the
// first failure stops the loop and leaves the folders made so far.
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

bool WritePickerContent(const tLayout& layout, uint32_t extraItems) {
    const std::string items = layout.localeDir + kPickerItemsPackage;
    const std::string resources = layout.resDir + kPickerResourcesPackage;
    const std::string bins = layout.resDir + kBinsPackage;
    const std::string extras = layout.userDataDir + kPickerExtrasPackage;
    if (!MakeFolders({items, resources, bins, extras})) {
        return false;
    }
    // The sample's tones the skin-tone bin lists have naked skins of their icon's colour, as the editor's
    // built-in tones have: each dresses the character in a colour of its own. C-51's naked top and bottom
    // (the project samples') would cover the body in theirs, so it has its own of them too.
    constexpr uint32_t kToneWithTop = 51;
    constexpr uint32_t kSkinnedTones[] = {3, kToneWithTop, 40};
    // The materials take the same colour function as the tone's icon, so a picked tone matches its
    // picture. ToneSkins leaves 0x10 instances per tone: 3 starts at 0x8030, 40 at 0x8280 and 51
    // at 0x8330.
    const auto skins = [](uint32_t tone) {
        return nEditorItems::tToneSkins{ToneSkins(tone), Colour(tone), tone == kToneWithTop};
    };
    if (!nEditorItems::WriteNakedSkinMaterials(
            items, {skins(kSkinnedTones[0]), skins(kSkinnedTones[1]), skins(kSkinnedTones[2])})) {
        return false;
    }
    // The naked skins' materials have already gone to this path, so that call has to come before
    // this writer is opened.
    cEntryWriter itemWriter(items, true);
    PutItems(itemWriter);
    for (uint32_t tone : kSkinnedTones) {
        // First instance and top flag must equal those given for the materials above, so that
        // skins and materials agree.
        nEditorItems::PutNakedSkins(itemWriter, C(tone), ToneSkins(tone), 0, tone == kToneWithTop);
    }
    cEntryWriter binWriter(bins, true);
    std::vector<uint32_t> iconed;
    PutBins(binWriter, iconed);
    PutExtraItems(itemWriter, binWriter, extraItems);
    if (!itemWriter.Finish() || !binWriter.Finish()) {
        return false;
    }
    cEntryWriter resourceWriter(resources);
    std::vector<uint32_t> written;
    for (uint32_t number : iconed) {
        // Skips the second 21 and the second 13, so each icon key is written once: 34 collected
        // numbers give 32 icons.
        if (std::find(written.begin(), written.end(), number) == written.end()) {
            PutIcon(resourceWriter, Icon(number), Colour(number));
            written.push_back(number);
        }
    }
    // Not tied to an item number, so it has a group, instance and colour of its own.
    PutIcon(resourceWriter, Key(kSwatchType, kEyeColorSwatchGroup, kEyeColorSwatch), 0xFF3070C0u);
    return resourceWriter.Finish() && PutUserBlush(extras);
}

bool WriteFaceOverlayPackage(const std::string& path, uint32_t first, uint32_t count, bool withBin,
                             uint32_t subType, const cVXPersistResourceKey& icon, bool ownIcons) {
    if (!MakeFolders({path})) {
        return false;
    }
    cEntryWriter writer(path);
    if (withBin) {
        cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
        // The same key, type and sort index as PutBins gives bin 6, so the bin is the same one
        // wherever it comes from.
        bin->SetKey(Key(cQVBinInfo::kCLSID, kBinGroup, kPickerBins[0]));
        bin->SetBinType(kBITypeCosmetics);
        bin->SetSortIndex(kFirstBinSort);
        writer.Put(*bin);
    }
    // The sum of first and count must fit in 32 bits; if it wraps around, the loop body does not
    // run.
    for (uint32_t number = first; number < first + count; ++number) {
        writer.Put(*TextureOverlay(number, subType, 1, 0x3F, 3, {}, "kvproj_makeup_f"));
        cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
        fragment->SetKey(Key(cQVKivoFragment::kCLSID, kPickerFragmentGroup, number));
        fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kBinGroup, kPickerBins[0]));
        fragment->SetObjectKey(Key(kTextureOverlayResourceType, kCharacterGroup, number));
        // Keeps these after the fixed items, and after the extra ones as long as bin 6 has no more
        // than 0x10000 of those. Item 0x1000 gets 0x21000.
        fragment->SetSortIndex(0x20000 + number);
        fragment->SetIconKey(ownIcons ? Icon(number) : icon);
        writer.Put(*fragment);
        if (ownIcons) {
            PutIcon(writer, Icon(number), Colour(number));
        }
    }
    return writer.Finish();
}

} // namespace nQVSampleGame
