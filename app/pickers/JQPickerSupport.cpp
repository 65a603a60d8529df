/*
 * Builds the preview character that swatches are seen on, and dresses one grid cell at a time with
 * its stored picture, user-made badge and tooltip. The mannequin is a fresh outfit given a fixed
 * eye colour, the controller's skin tone and a skeleton picked by age, then merged into the
 * preview. ClearSwatch and DrawSwatch reach a cell's picture and mask through the same lookup, so
 * both skip a cell that lacks either. The functions keep no state of their own between calls.
 */
#include "app/pickers/internal/JQPickerSupport.h"

#include <string>

#include "app/core/JQUIController.h"
#include "app/projects/support/JQImageResample.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/persist/QVStringSet.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "restypes/VXPersistBufferResource.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra::nPickers {

namespace {

constexpr const char* kThumbnailSkinTone = "b9a94827-7544-450c-a8f4-6f643ae89a71";
constexpr uint32_t kElder = 0x10;
constexpr uint32_t kTeen = 0x04;
constexpr float kTeenStretch = 0.94F;
constexpr uint32_t kOutfitRecordClass = 0xAC598EAC;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
// All bits but 0x20: 0xFFFFFFFF & ~0x20 = 0xFFFFFFDF.
constexpr uint32_t kPartsButHair = 0xFFFFFFDF;
constexpr uint16_t kFaceCategory = 0x40;

struct tSkeleton {
    uint32_t age;
    const char* name;
};
// Ages are matched by equality. 0x10 has no row, so it takes the "auskel" default of
// SetSkeletonForAge, as would a combination of bits such as 0x0C.
constexpr tSkeleton kSkeletons[] = {
    {0x01, "puskel"}, {0x02, "cuskel"}, {0x04, "auskel"}, {0x08, "auskel"}, {0x20, "buskel"}};

// The swatch cells: the picture is child 3 and the mask child 4 (the other way round from the thumbnail
// cells).
constexpr uint32_t kPictureChild = 3;
constexpr uint32_t kMaskChild = 4;
constexpr uint32_t kBadgeChild = 5;

// The lookup's own result is not passed on; callers must test the returned pointer, which is also
// null when `window` is null.
template <typename Interface> cKJAutoRefCount<Interface> ChildAs(cIVXWin* window, uint32_t id) {
    cKJAutoRefCount<Interface> out;
    if (window != nullptr) {
        window->GetChildAsRecursive(id, Interface::kIID, out.AsPPVoidParam());
    }
    return out;
}

// The picture and the mask of the cell, and the mask's image; false when one is missing.
bool SwatchChildren(cIVXWin* cell, cKJAutoRefCount<cIVXWinBMP>& picture, cKJAutoRefCount<cIVXBuffer>& mask) {
    // `picture` may be set even when the answer is false because the mask is missing, so callers
    // use it only after true.
    picture = ChildAs<cIVXWinBMP>(cell, kPictureChild);
    cKJAutoRefCount<cIVXWinBMP> maskWindow = ChildAs<cIVXWinBMP>(cell, kMaskChild);
    return picture != nullptr && maskWindow != nullptr &&
           maskWindow->GetBMP(cIVXBuffer::kIID, mask.AsPPVoidParam()) && mask != nullptr;
}

} // namespace

// Age and gender are read before the face is reset, and fall back to 0x08 and 0x01 without a
// preview character. The reset happens even without a controller. The lighting state is set even
// when no outfit record could be made, in which case nothing is merged.
void MakeSwatchMannequin(cIJQUIController* controller) {
    nQVMKRCore::cIQVKivoOutfitData* preview = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    const uint32_t age = preview != nullptr ? preview->Age() : 0x08;
    const uint32_t gender = preview != nullptr ? preview->Gender() : 0x01;
    ResetFace();
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    if (controller == nullptr) {
        return;
    }
    if (com != nullptr &&
        com->GetClassObject(kOutfitRecordClass, nQVMKRCore::cIQVKivoOutfitData::kIID,
                            outfit.AsPPVoidParam()) &&
        outfit != nullptr) {
        cQVLID eyes;
        eyes.FromString(kDefaultEyeColour);
        outfit->SetSpecies(1);
        outfit->SetValidParts(kPartsButHair);
        outfit->SetAge(age);
        outfit->SetSkinColor(controller->GetMannequinTone());
        outfit->SetEyeColor(eyes);
        SetSkeletonForAge(*outfit, age);
        outfit->SetGender(gender);
        // Bit 0x20 is masked out again before each of the two Randomize calls. The full mask
        // returns only after the last one, so the outfit reaches the merge with every part valid.
        outfit->SetValidParts(kPartsButHair);
        outfit->Randomize(kAllParts, 9);
        outfit->SetValidParts(kPartsButHair);
        outfit->Randomize(4, 0);
        outfit->SetValidParts(kAllParts);
        outfit->SetActiveCategory(kFaceCategory);
        controller->MergeWithPreviewKivo(outfit);
    }
    controller->SetLightingState(true);
}

void ClearSwatch(cIVXWin* cell) {
    cKJAutoRefCount<cIVXWinBMP> picture;
    cKJAutoRefCount<cIVXBuffer> mask;
    if (SwatchChildren(cell, picture, mask)) {
        picture->SetBMP(nullptr);
    }
}

// An icon key with instance 0, a failed load or a failed step leaves the picture as it was, so the
// cell must have gone through ClearSwatch first or it keeps the previous entry's swatch.
void DrawSwatch(cIVXWin* cell, const cVXPersistResourceKey& icon) {
    cKJAutoRefCount<cIVXWinBMP> picture;
    cKJAutoRefCount<cIVXBuffer> mask;
    if (icon.instance == 0 || !SwatchChildren(cell, picture, mask)) {
        return;
    }
    cKJAutoRefCount<cIVXPersistBufferResource> image = Load<cIVXPersistBufferResource>(icon);
    cKJAutoRefCount<cIVXBuffer> source;
    if (image != nullptr) {
        *source.AsPPTypeParam() = image->GetBuffer();
    }
    cKJAutoRefCount<cIVXBuffer> fitted;
    // The order matters: the icon is first brought to the mask's size, so a 64 by 80 mask gives a
    // 64 by 80 picture, and only then masked. The cell gets the result only if both steps succeed.
    if (source != nullptr &&
        Resample(source, mask->Width(), mask->Height(), cIVXBuffer::kIID, fitted.AsPPVoidParam(), true) &&
        fitted != nullptr && ApplyAlphaMask(mask, fitted)) {
        picture->SetBMP(fitted);
    }
}

// `button` must not be null, but its parent cell may be. The badge is set both ways, shown or
// hidden, because a cell is reused for other entries as pages turn.
void MarkUserMade(cIVXWin* button, const cVXPersistResourceKey& key, nQVMKRCore::cIQVKivoFragment* fragment) {
    const bool userMade = IsKeyUserContent(key);
    cIVXWin* cell = button->GetParentWin();
    if (cIVXWin* badge = cell != nullptr ? cell->GetChildWindowFromIDRecursive(kBadgeChild) : nullptr) {
        badge->SetFlag(cIVXWin::kWinFlagVisible, userMade);
    }
    cKJAutoRefCount<cIVXWinBtn> tipped;
    if (!button->QueryInterface(cIVXWinBtn::kIID, tipped.AsPPVoidParam()) || tipped == nullptr) {
        return;
    }
    // Emptied first, so that an entry without a text of its own does not keep the tooltip of the
    // one shown here before.
    tipped->SetTipText(cKJString(""));
    if (userMade && fragment != nullptr) {
        cKJAutoRefCount<cIQVStringSet> strings = Load<cIQVStringSet>(fragment->StringSetKey());
        cKJString text;
        if (strings != nullptr && strings->GetString(text, fragment->StringIndex(), -1) &&
            text.Strlen() > 0) {
            tipped->SetTipText(text);
        }
    }
}

cQVLID ThumbnailSkinTone() {
    cQVLID tone;
    tone.FromString(kThumbnailSkinTone);
    return tone;
}

// Age 0x10 gives the id (5, 0, 0, 0); every other age gives (1, 0, 0, 0).
cQVLID HairToneFor(uint32_t age) {
    return cQVLID(age == kElder ? 5 : 1, 0, 0, 0);
}

void ResetFace() {
    ResetPreviewFace(true);
}

// The resource name is the skeleton name plus "_cres": age 0x01 gives "puskel_cres". Age 0x04
// shares "auskel" with 0x08 and differs only by its stretch of 0.94.
void SetSkeletonForAge(nQVMKRCore::cIQVKivoOutfitData& outfit, uint32_t age) {
    const char* name = "auskel";
    for (const tSkeleton& skeleton : kSkeletons) {
        if (skeleton.age == age) {
            name = skeleton.name;
        }
    }
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, (std::string(name) + "_cres").c_str(), 0, nullptr);
    // Written for every age, so an outfit that was 0x04 before returns to 1.0.
    outfit.SetStretch(age == kTeen ? kTeenStretch : 1.0F);
    outfit.SetSkeletonKey(key);
}

} // namespace nPendra::nPickers
