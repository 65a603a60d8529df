/*
 * Writes the sample make-up to three packages: overlays, materials and icons to the locale
 * package, fragments that list them to the bins package, and one user-made lip colour with its own
 * fragment to the downloads package. The table kMakeup drives this, and a comparison with
 * kUserMakeupLips decides which package a row goes to. Materials are written first, through a
 * scene-graph package; an entry writer then opens the same path and adds the entries, so the two
 * phases cannot be swapped. WriteBlushPackage stands apart and fills a new package with as many
 * blushes as asked.
 */
#include "family/charcore/tools/QVSampleEditorMakeup.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

constexpr uint8_t kAdult = 0x08;
constexpr uint8_t kFemale = 0x01;
constexpr uint32_t kBlush = 6;
constexpr uint32_t kLipColour = 2;
constexpr uint32_t kEyeMakeup = 7;
// The bin that the fragments point to. It is unrelated to the bin field of tMakeup, which goes to
// the overlay's own bin index with values from 5 to 9.
constexpr uint32_t kMakeupBin = 2;
constexpr uint32_t kStringSetType = 0x53545223;
const Key kCaptions(kStringSetType, kEditorBinGroup, 0x30);
// Needs an instance of its own because both string sets share type and group; with 0x30 the two
// would have the same key.
const Key kUserCaptions(kStringSetType, kEditorBinGroup, 0x31);

// The number serves at once as instance of overlay, icon and fragment, as last part of the family
// and as material name, so it must be unique among the rows.
struct tMakeup {
    uint32_t number;
    uint32_t subType;
    uint32_t bin;
    uint8_t ages;
    uint32_t colour;
};

// E-85 is the user-made one.
constexpr tMakeup kMakeup[] = {
    {kMakeupBlush, kBlush, 8, 0x3F, 0xFFE07080u},        {kMakeupLips, kLipColour, 9, 0x3F, 0xFFC02040u},
    {kMakeupEyesBin6, kEyeMakeup, 6, 0x3F, 0xFF4060C0u}, {kMakeupEyesBin7, kEyeMakeup, 7, 0x3F, 0xFF8040C0u},
    {kMakeupEyesBin5, kEyeMakeup, 5, 0x3F, 0xFF40A0A0u}, {kUserMakeupLips, kLipColour, 9, 0x3F, 0xFF901060u},
    {kAdultMakeupBlush, kBlush, 8, kAdult, 0xFFF09060u},
};

// Gives the name without a suffix, kvedit_makeup_80 for 0x80. PutOverlay appends _txmt to refer to
// the material, so writer and reference must both go through this function.
std::string MaterialName(uint32_t number) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", number);
    return std::string("kvedit_makeup_") + hex;
}

// The none cell's image: a grey cross on white.
uint32_t Cross(uint32_t x, uint32_t y, uint32_t) {
    // On a 16 x 16 icon x == y is one diagonal and x + y == 15 the other, which passes for
    // instance through (3, 12).
    return x == y || x + y == 15 ? 0xFF808080u : 0xFFFFFFFFu;
}

// The scene-graph records go first into a new package, the entries are added to it afterwards.
bool WriteMaterials(const std::string& path, bool userMade) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenSceneGraphPackage(path);
    if (package == nullptr) {
        return false;
    }
    bool ok = true;
    for (const tMakeup& makeup : kMakeup) {
        // Comparing the two truth values covers both cases: userMade false takes the rows other
        // than E-85, userMade true takes E-85 alone.
        if ((makeup.number == kUserMakeupLips) == userMade) {
            ok = ok && WriteOverlayMaterial(package->AsIVXPersistDBSegment(), MaterialName(makeup.number),
                                            makeup.colour);
        }
    }
    // The package is closed even after a failed write, and the result of closing counts towards
    // the return value too.
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

void PutOverlay(cEntryWriter& writer, const tMakeup& makeup) {
    cKJAutoRefCount<cQVTextureOverlayEntry> overlay(new cQVTextureOverlayEntry());
    overlay->SetKey(Key(kTextureOverlayResourceType, kEditorGroup, makeup.number));
    overlay->SetSpecies(1);
    overlay->SetAge(makeup.ages);
    overlay->SetGender(kFemale);
    overlay->SetSubType(makeup.subType);
    overlay->SetFamilyId(cQVLID(kEditorGroup, 0, 0, makeup.number));
    overlay->SetLayerIdx(2);
    overlay->SetBinIdx(makeup.bin);
    overlay->SetMaterial(K(MaterialName(makeup.number) + "_txmt"));
    if (makeup.number == kUserMakeupLips) {
        overlay->SetCreator(C(0xAA));
    }
    writer.Put(*overlay);
}

Key Icon(uint32_t instance) {
    return Key(kSwatchType, kEditorGroup, instance);
}

Key Overlay(uint32_t instance) {
    return Key(kTextureOverlayResourceType, kEditorGroup, instance);
}

} // namespace

bool WriteEditorMakeup(const tLayout& layout) {
    const std::string items = layout.localeDir + kEditorMakeupItemsPackage;
    const std::string user = layout.userDataDir + kEditorMakeupPackage;
    // Both packages need their materials before an entry writer opens them. If the first call
    // fails, the second is not tried.
    if (!WriteMaterials(items, false) || !WriteMaterials(user, true)) {
        return false;
    }
    cEntryWriter itemWriter(items, true);
    for (const tMakeup& makeup : kMakeup) {
        if (makeup.number != kUserMakeupLips) {
            PutOverlay(itemWriter, makeup);
            PutIcon(itemWriter, Icon(makeup.number), Flat, makeup.colour);
        }
    }
    // Cross ignores its colour argument, so the 0 has no effect on the image.
    PutIcon(itemWriter, Key(kNoneImageType, kNoneImageGroup, kNoneImageInstance), Cross, 0);
    if (!itemWriter.Finish()) {
        return false;
    }

    cEntryWriter binWriter(layout.resDir + kBinsPackage, true);
    for (const tMakeup& makeup : kMakeup) {
        if (makeup.number != kUserMakeupLips) {
            PutFragment(binWriter, makeup.number, kMakeupBin, Overlay(makeup.number),
                        Icon(makeup.number), kCaptions, 1);
        }
    }
    // The lips overlay is thus listed twice, by fragment 0x81 with its own icon and by 0x87 with
    // the blush's.
    PutFragment(binWriter, 0x87, kMakeupBin, Overlay(kMakeupLips), Icon(kMakeupBlush), kCaptions, 1);
    binWriter.PutBytes(kCaptions, Captions("Editor make-up", {"Make-up"}));
    if (!binWriter.Finish()) {
        return false;
    }

    cEntryWriter userWriter(user, true);
    for (const tMakeup& makeup : kMakeup) {
        if (makeup.number == kUserMakeupLips) {
            PutOverlay(userWriter, makeup);
            PutIcon(userWriter, Icon(makeup.number), Flat, makeup.colour);
            PutFragment(userWriter, makeup.number, kMakeupBin, Overlay(makeup.number),
                        Icon(makeup.number), kUserCaptions, 1);
        }
    }
    userWriter.PutBytes(kUserCaptions, Captions("Downloaded make-up", {"Downloaded lips"}));
    return userWriter.Finish();
}

bool WriteBlushPackage(const std::string& path, uint32_t count) {
    constexpr uint32_t kFirst = 0x2000;
    std::error_code error;
    // The return value is false for a folder that already exists, so only the error code tells a
    // failure.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) {
        return false;
    }
    cEntryWriter writer(path);
    for (uint32_t index = 0; index < count; ++index) {
        cKJAutoRefCount<cQVTextureOverlayEntry> overlay(new cQVTextureOverlayEntry());
        overlay->SetKey(Key(kTextureOverlayResourceType, kEditorGroup, kFirst + index));
        overlay->SetSpecies(1);
        overlay->SetAge(0x3F);
        overlay->SetGender(kFemale);
        overlay->SetSubType(kBlush);
        overlay->SetFamilyId(cQVLID(kEditorGroup, 0, 0, kFirst + index));
        overlay->SetLayerIdx(2);
        overlay->SetBinIdx(8);
        writer.Put(*overlay);
        // Fragment and overlay share their instance, 0x2002 for index 2. The icon and caption keys
        // are the same for the whole package, and neither resource is put into it.
        PutFragment(writer, kFirst + index, kMakeupBin, Overlay(kFirst + index), Icon(0), kCaptions, 1);
    }
    return writer.Finish();
}

} // namespace nQVSampleGame
