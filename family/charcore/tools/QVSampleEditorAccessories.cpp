/*
 * Writes a fixed set of accessory overlays into three packages in turn: the locale item package,
 * the shared bins package and a user download package. One table drives the texture overlays: a
 * row names the material, colours its texture and icon, fills the overlay record and gives the
 * number of the fragment that lists it in a bin. The materials go in first, through a scene graph
 * package that is closed before an entry writer reopens the same path to add the records. A
 * failing step returns false at once and leaves the packages finished before it on disk. A
 * separate function builds a package of chosen size for measurements.
 */
#include "family/charcore/tools/QVSampleEditorAccessories.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/charcore/tools/internal/QVSampleEditorItems.h"
#include "family/charcore/tools/internal/QVSampleRecords.h"
#include "resdb/VXPersistDB.h"

namespace nQVSampleGame {

namespace {

using namespace nSampleRecords;
using namespace nEditorItems;

// Instance of the bin record the fragments point to. Nothing here writes that record, so it has to
// come from the editor content written before. It is not the overlays' own bin index, which
// SetBinIdx takes.
constexpr uint32_t kAccessoryBin = 2;
constexpr uint32_t kStringSetType = 0x53545223;
const Key kCaptions(kStringSetType, kEditorBinGroup, 0x40);
// The user package carries its own string set, so it needs an instance other than 0x40, or two
// packages would hold different captions under one key.
const Key kUserCaptions(kStringSetType, kEditorBinGroup, 0x41);

// The number is the instance of the overlay, its icon and its family, and less 0x40 the number of
// its fragment, so it must be unique in all of these. Genders are bits: 1 | 2 = 3 fits both.
struct tAccessory {
    uint32_t number;
    uint32_t subType;
    uint32_t bin;
    uint8_t ages;
    uint8_t genders;
    cQVLID hairTone;
    uint32_t colour;
};

constexpr uint8_t kMale = 0x02;
constexpr uint8_t kFemale = 0x01;

// The texture overlays; E-95 is the user-made mesh overlay.
const tAccessory kTextures[] = {
    {kFacialHairBin1, 0, 1, 0x3F, kMale, {}, 0xFF403020u},
    {kFacialHairBin2, 0, 2, 0x3F, kMale, {}, 0xFF604830u},
    {kFullFaceMakeup, 4, 10, 0x3F, kFemale, {}, 0xFFE0C0A0u},
    {kToneEyebrows, 1, 12, 0x3F, 3, cQVLID(1, 0, 0, 0), 0xFF302010u},
    {kAdultAccessory, 5, 13, 0x08, 3, {}, 0xFF20A0E0u},
};

// Used both when the material is written and when the overlay refers to it, so the two names
// cannot drift apart: 0x94 gives "kvedit_accessory_94", to which the overlay adds "_txmt". The
// digits are lower case.
std::string MaterialName(uint32_t number) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", number);
    return std::string("kvedit_accessory_") + hex;
}

Key Icon(uint32_t instance) {
    return Key(kSwatchType, kEditorGroup, instance);
}

bool WriteMaterials(const std::string& path) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenSceneGraphPackage(path);
    if (package == nullptr) {
        return false;
    }
    bool ok = true;
    // After the first failure the && skips the remaining writes, but the loop still ends normally,
    // so the package is closed and shut down on that path too.
    for (const tAccessory& accessory : kTextures) {
        ok = ok && WriteOverlayMaterial(package->AsIVXPersistDBSegment(), MaterialName(accessory.number),
                                        accessory.colour);
    }
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

// Tests the error code and not the returned bool, because create_directories also returns false
// when the folder already exists, which is fine here.
bool MakeFolderOf(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return !error;
}

} // namespace

bool WriteEditorAccessories(const tLayout& layout) {
    const std::string items = layout.localeDir + kEditorAccessoriesItemsPackage;
    const std::string user = layout.userDataDir + kEditorAccessoriesPackage;
    if (!WriteMaterials(items) || !MakeFolderOf(user)) {
        return false;
    }
    // The flag makes the writer add to the package; without it the materials and textures just
    // written to this path would be lost.
    cEntryWriter itemWriter(items, true);
    for (const tAccessory& accessory : kTextures) {
        cKJAutoRefCount<cQVTextureOverlayEntry> overlay(new cQVTextureOverlayEntry());
        overlay->SetKey(Key(kTextureOverlayResourceType, kEditorGroup, accessory.number));
        overlay->SetSpecies(1);
        overlay->SetAge(accessory.ages);
        overlay->SetGender(accessory.genders);
        overlay->SetSubType(accessory.subType);
        overlay->SetFamilyId(cQVLID(kEditorGroup, 0, 0, accessory.number));
        overlay->SetLayerIdx(3);
        overlay->SetBinIdx(accessory.bin);
        overlay->SetHairTone(accessory.hairTone);
        overlay->SetMaterial(K(MaterialName(accessory.number) + "_txmt"));
        itemWriter.Put(*overlay);
        PutIcon(itemWriter, Icon(accessory.number), Flat, accessory.colour);
    }
    if (!itemWriter.Finish()) {
        return false;
    }

    cEntryWriter binWriter(layout.resDir + kBinsPackage, true);
    cKJAutoRefCount<cQVBinInfo> second(new cQVBinInfo());
    second->SetKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, kSecondCosmeticsBin));
    second->SetBinType(kBITypeCosmetics);
    second->SetSortIndex(8);
    binWriter.Put(*second);
    // The sample's own overlays, by instance in kCharacterGroup. They have no icon in the editor's
    // group, so the fragments below borrow the one of E-90.
    const struct {
        uint32_t number;
        uint32_t type;
    } kSampleOverlays[] = {{20, kTextureOverlayResourceType},
                           {23, kTextureOverlayResourceType},
                           {24, kMeshOverlayResourceType},
                           {60, kTextureOverlayResourceType},
                           {63, kMeshOverlayResourceType}};
    // Five rows take 0x40 to 0x44. The next block starts at 0x90 - 0x40 = 0x50, so this table can
    // grow to sixteen rows before the numbers collide.
    uint32_t fragment = 0x40;
    for (const auto& overlay : kSampleOverlays) {
        PutFragment(binWriter, fragment++, kAccessoryBin, Key(overlay.type, kCharacterGroup, overlay.number),
                    Icon(kFacialHairBin1), kCaptions, 1);
    }
    for (const tAccessory& accessory : kTextures) {
        PutFragment(binWriter, accessory.number - 0x40, kAccessoryBin,
                    Key(kTextureOverlayResourceType, kEditorGroup, accessory.number), Icon(accessory.number),
                    kCaptions, 1);
    }
    // Overlay 24 is already listed in bin 2 by fragment 0x42, so the same item can be reached
    // through two bins. Number 0x56 leaves 0x55 to the fragment in the user package.
    PutFragment(binWriter, 0x56, kSecondCosmeticsBin, Key(kMeshOverlayResourceType, kCharacterGroup, 24),
                Icon(kFacialHairBin1), kCaptions, 1);
    binWriter.PutBytes(kCaptions, Captions("Editor accessories", {"Accessory"}));
    if (!binWriter.Finish()) {
        return false;
    }

    cEntryWriter userWriter(user);
    cKJAutoRefCount<cQVMeshOverlayEntry> glasses(new cQVMeshOverlayEntry());
    glasses->SetKey(Key(kMeshOverlayResourceType, kEditorGroup, kUserAccessory));
    glasses->SetSpecies(1);
    glasses->SetAge(0x3F);
    glasses->SetGender(3);
    glasses->SetSubType(5);
    glasses->SetFamilyId(cQVLID(kEditorGroup, 0, 0, kUserAccessory));
    glasses->SetBinIdx(4);
    glasses->SetCreator(C(0xAA));
    glasses->SetResourceKey(K("kvglasses_cres"));
    glasses->SetShapeResourceKey(K("kvglasses_shpe"));
    glasses->SetMaskResourceKey(K("kvglasses_mask_cres"));
    glasses->SetMaskShapeResourceKey(K("kvglasses_mask_shpe"));
    // Points at the material of the sample's glasses, which is why this overlay has no row in the
    // table and WriteMaterials makes nothing for it.
    glasses->AddOverride(Override("glasses", K("kvglasses_txmt")));
    userWriter.Put(*glasses);
    PutIcon(userWriter, Icon(kUserAccessory), Flat, 0xFF2040A0u);
    PutFragment(userWriter, kUserAccessory - 0x40, kAccessoryBin,
                Key(kMeshOverlayResourceType, kEditorGroup, kUserAccessory), Icon(kUserAccessory),
                kUserCaptions, 1);
    userWriter.PutBytes(kUserCaptions, Captions("Downloaded accessories", {"Downloaded glasses"}));
    return userWriter.Finish();
}

bool WriteAccessoryPackage(const std::string& path, uint32_t count, uint32_t bins) {
    constexpr uint32_t kFirst = 0x4000;
    constexpr uint32_t kFirstBin = 0x200;
    // Zero bins is refused before the folder is made, since the index % bins below would divide by
    // zero. A count of zero is fine and gives a package of bins alone.
    if (bins == 0 || !MakeFolderOf(path)) {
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
        cKJAutoRefCount<cQVTextureOverlayEntry> overlay(new cQVTextureOverlayEntry());
        overlay->SetKey(Key(kTextureOverlayResourceType, kEditorGroup, kFirst + index));
        overlay->SetSpecies(1);
        overlay->SetAge(0x3F);
        overlay->SetGender(3);
        overlay->SetSubType(5);
        overlay->SetFamilyId(cQVLID(kEditorGroup, 0, 0, kFirst + index));
        overlay->SetBinIdx(13);
        writer.Put(*overlay);
        // With 5 overlays and 2 bins the fragments go to 0x200, 0x201, 0x200, 0x201 and 0x200. The
        // icon key and the caption set are only referred to; this package holds no record for
        // either.
        PutFragment(writer, kFirst + index, kFirstBin + index % bins,
                    Key(kTextureOverlayResourceType, kEditorGroup, kFirst + index), Icon(0), kCaptions, 1);
    }
    return writer.Finish();
}

} // namespace nQVSampleGame
