// The accessories panel's listing, its page of queued thumbnails and the face put back after each.
#include "app/editor/JQUICreateKivoTaskAccessories.h"

#include <string>

#include "app/core/JQImageGenData.h"
#include "app/core/JQUIController.h"
#include "app/editor/internal/JQOverlayPanels.h"
#include "app/projects/support/JQImageResample.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/persist/QVStringSet.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {

namespace {

using namespace nOverlayPanels;

constexpr uint32_t kCellScript = 0xEECA0004;
constexpr uint32_t kMaskChild = 3;
constexpr uint32_t kPictureChild = 4;
constexpr uint32_t kBadgeChild = 5;
constexpr uint8_t kFaceOverlayImage = 2;

// The character's flags contain every bit of an entry's non-zero set.
bool Fits(uint32_t entryFlags, uint32_t characterFlags) {
    // The entry has to cover all the character's bits, not just one. An entry with 0x30 fits a
    // character with 0x10, since 0x30 & 0x10 is 0x10; an entry with 0x10 does not fit a character
    // with 0x30. An entry of 0 is unrestricted.
    return entryFlags == 0 || (entryFlags & characterFlags) == characterFlags;
}

// What the listing reads of either overlay kind.
struct tFilterFields {
    uint32_t subType;
    uint32_t bin;
    uint16_t category;
    cQVLID skinTone;
    cQVLID hairTone;
};

// Brings both overlay kinds to one set of fields, so the listing needs a single filter. A texture
// is preferred to a mesh; with neither, the answer is false and `fields` must not be read.
bool FieldsOf(const tOverlayOf& overlay, tFilterFields& fields) {
    if (overlay.texture != nullptr) {
        fields = {uint32_t(overlay.texture->SubType()), overlay.texture->BinIndex(),
                  overlay.texture->Category(), overlay.texture->SkinTone(), overlay.texture->HairTone()};
        return true;
    }
    if (overlay.mesh != nullptr) {
        fields = {uint32_t(overlay.mesh->SubType()), overlay.mesh->BinIndex(), overlay.mesh->Category(),
                  overlay.mesh->SkinTone(), overlay.mesh->HairTone()};
        return true;
    }
    return false;
}

} // namespace

cJQUICreateKivoTaskAccessories::cJQUICreateKivoTaskAccessories()
    : cJQTaskPanel(
          tTaskPanelLayout{kGrid, kLeft, kRight, kScrollBar, kDelete, kCellScript, 1, true, false, true}) {}

// The category follows from the pressed button each time it is asked for and is not stored, so
// callers have to allow for null.
const cJQUICreateKivoTaskAccessories::tCategory* cJQUICreateKivoTaskAccessories::CurrentCategory() const {
    return FirstPressed(Parts(), kCategories);
}

// Walks the bins in sorted order and appends each fitting overlay to mEntries once, remembering
// the fragment it came from for ShowEntry. Without a category, a preview or one of the services it
// returns before adding anything.
void cJQUICreateKivoTaskAccessories::ListEntries() {
    const tCategory* category = CurrentCategory();
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    if (category == nullptr || preview == nullptr) {
        return;
    }
    nQVMKRCore::cIQVSkinCatalog* skins = nQVMKRCore::OutfitSkinCatalog();
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins = Service<nQVMKRCore::cIQVBinCatalog>(
        nQVMKRCore::cQVBinCatalog::kServiceID, nQVMKRCore::cIQVBinCatalog::kIID);
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (skins == nullptr || bins == nullptr || persist == nullptr) {
        return;
    }
    // These five values are what the entries are filtered by, and OnChange compares the preview
    // with them to tell whether the list is out of date. They have to be stored on every listing.
    mSkinColor = preview->SkinColor();
    mHairColor = preview->HairColor();
    mAge = preview->Age();
    mGender = preview->Gender();
    mActiveCategory = uint16_t(preview->ActiveCategory());
    // Starts as the hair colour itself, so when no tone of that family is found the extra test
    // below lets nothing more through. Otherwise it becomes the proxy id of the first tone of the
    // family, and overlays made for that id are listed too.
    cQVLID alternative = mHairColor;
    ivector<const nQVMKRCore::cIQVHairToneEntry*> tones;
    skins->QueryHairTones(&tones, uint8_t(mAge), uint8_t(mGender), preview->Species(), 0xFFFFFFFF, nullptr);
    for (const nQVMKRCore::cIQVHairToneEntry* tone : tones) {
        if (tone != nullptr && tone->FamilyId() == mHairColor) {
            alternative = tone->ProxyId();
            break;
        }
    }
    // A key whose record carries this listing's number was listed in this walk: one reached again, through a
    // later fragment or bin, is skipped.
    ++mListing;
    nQVMKRCore::tBinList sorted;
    bins->GetSortedBins(sorted, kBinTypes);
    for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : sorted) {
        for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment :
             controller->GetBinFragments(bin->GetKey())) {
            if (fragment == nullptr) {
                continue;
            }
            cKJAutoRefCount<cIVXUnknown> object;
            // The object is asked for as a texture overlay first and as a mesh overlay second. A
            // fragment that is neither, or whose object cannot be loaded, is skipped.
            if (!persist->GetResource(fragment->ObjectKey(), nQVMKRCore::cIQVTextureOverlayEntry::kIID,
                                      object.AsPPVoidParam(), 0, nullptr) &&
                !persist->GetResource(fragment->ObjectKey(), nQVMKRCore::cIQVMeshOverlayEntry::kIID,
                                      object.AsPPVoidParam(), 0, nullptr)) {
                continue;
            }
            const tOverlayOf overlay(object);
            tFilterFields fields;
            nQVMKRCore::cIQVSkinEntryBase* base =
                overlay.texture != nullptr ? overlay.texture->AsIQVSkinEntryBase()
                : overlay.mesh != nullptr  ? overlay.mesh->AsIQVSkinEntryBase()
                                           : nullptr;
            // The order of the tests counts: FieldsOf fills `fields` before the later tests read
            // them. A negative bin in the category accepts every bin, and an empty skin or hair
            // tone in the overlay suits every character.
            if (base == nullptr || !FieldsOf(overlay, fields) || !Fits(base->Age(), mAge) ||
                !Fits(base->Gender(), mGender) || !Fits(fields.category, mActiveCategory) ||
                fields.subType != category->subType ||
                (category->bin >= 0 && fields.bin != uint32_t(category->bin)) ||
                !(fields.skinTone == cQVLID::EmptyId || fields.skinTone == mSkinColor) ||
                !(fields.hairTone == cQVLID::EmptyId || fields.hairTone == mHairColor ||
                  fields.hairTone == alternative)) {
                continue;
            }
            // Records outlast a listing, so the number tells old ones from new. In listing 5, a
            // key last seen in listing 4 is taken and marked 5; a second fragment with the same
            // key then finds 5 and is skipped, so the first fragment is the one kept.
            tFound& found = mFragments[base->GetKey()];
            if (found.listing == mListing) {
                continue;
            }
            found.fragment = fragment;
            found.listing = mListing;
            mEntries.emplace_back(base);
        }
    }
}

// Fills the cell that stands for no accessory. If the image or one of the cell's windows is
// missing, it returns before showing anything.
void cJQUICreateKivoTaskAccessories::ShowOwnCell(cIVXWin* button) {
    cIVXWin* cell = button->GetParentWin();
    cKJAutoRefCount<cIVXBuffer> none;
    cKJAutoRefCount<cIVXWinBMP> mask = ChildAs<cIVXWinBMP>(cell, kMaskChild);
    cKJAutoRefCount<cIVXWinBMP> picture = ChildAs<cIVXWinBMP>(cell, kPictureChild);
    if (cell == nullptr || !LoadImage(kNoneImage, cIVXBuffer::kIID, none.AsPPVoidParam()) ||
        none == nullptr || mask == nullptr || picture == nullptr) {
        return;
    }
    // Shown before the picture is prepared, so the cell can be used even if the masking below
    // fails.
    button->ShowWindow();
    cell->ShowWindow();
    cKJAutoRefCount<cIVXBuffer> maskImage;
    cKJAutoRefCount<cIVXBuffer> fitted;
    // The mask is fetched first because its size decides the size of the fitted copy: a mask of 64
    // by 64 gives a picture of 64 by 64. The mask is applied to that copy, which is then set as
    // the cell's picture.
    if (mask->GetBMP(cIVXBuffer::kIID, maskImage.AsPPVoidParam()) && maskImage != nullptr &&
        CenterBlt(none, maskImage->Width(), maskImage->Height(), cIVXBuffer::kIID, fitted.AsPPVoidParam()) &&
        fitted != nullptr && ApplyAlphaMask(maskImage, fitted)) {
        picture->SetBMP(fitted);
    }
}

// `position` is not checked, so it must be below the number of entries. The cell's state is set at
// once, while the picture is only queued.
void cJQUICreateKivoTaskAccessories::ShowEntry(std::size_t position, cIVXWin* button) {
    nQVMKRCore::cIQVSkinEntryBase* entry = mEntries[position];
    const tOverlayOf overlay(entry);
    const cVXPersistResourceKey key = entry->GetKey();
    const bool userMade = IsKeyUserContent(key);
    // Listed entries are either a texture or a mesh overlay, so without a texture the mesh is the
    // one to ask about.
    const bool worn = overlay.texture != nullptr ? IsWorn(GetUIController(), overlay.texture.operator->())
                                                 : IsWorn(GetUIController(), overlay.mesh.operator->());
    // Only a worn entry sets the delete button: enabled for the user's own content, disabled for
    // other items. Entries that are not worn leave it alone, or the last cell filled would decide.
    if (worn) {
        if (cIVXWin* remove = Control(kDelete)) {
            remove->SetFlag(cIVXWin::kWinFlagEnabled, userMade);
        }
    }
    cIVXWin* cell = button->GetParentWin();
    if (cIVXWin* badge = cell != nullptr ? cell->GetChildWindowFromIDRecursive(kBadgeChild) : nullptr) {
        // Set in both directions, so a cell that held a user's item before loses the badge when it
        // now shows another.
        badge->SetFlag(cIVXWin::kWinFlagVisible, userMade);
    }
    SetToggle(Control(kGrid), button->GetID(), worn);
    cKJAutoRefCount<cIVXWinBtn> tipped;
    if (button->QueryInterface(cIVXWinBtn::kIID, tipped.AsPPVoidParam())) {
        // Emptied first, so that the tip of an earlier entry does not stay when this one has no
        // caption.
        tipped->SetTipText(cKJString(""));
        // Uses find instead of the index operator, which would add an empty record for a missing
        // key.
        auto found = mFragments.find(key);
        nQVMKRCore::cIQVKivoFragment* fragment = found != mFragments.end() ? found->second.fragment : nullptr;
        cKJAutoRefCount<cIQVStringSet> strings;
        cKJString caption;
        // Only the user's own items get a tip. Each step needs the one before it: the fragment
        // names the string set, and the set gives the caption, which must not be empty.
        if (userMade && fragment != nullptr && QV::PersistSystem() != nullptr &&
            QV::PersistSystem()->GetResource(fragment->StringSetKey(), cIQVStringSet::kIID,
                                             strings.AsPPVoidParam(), 0, nullptr) &&
            strings != nullptr && strings->GetString(caption, fragment->StringIndex(), -1) &&
            caption.Strlen() > 0) {
            tipped->SetTipText(caption);
        }
    }
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    const tCategory* category = CurrentCategory();
    cJQImageGenData request;
    request.cameraSetting = category != nullptr ? category->camera : 0;
    request.imageKind = kFaceOverlayImage;
    request.itemKey = key;
    request.age = preview != nullptr ? preview->Age() : 0;
    request.gender = preview != nullptr ? preview->Gender() : 0;
    // The picture is made with a fixed skin tone, not the character's, which is why
    // ThumbnailRendered has to put the character's tone back.
    request.skinToneId.FromString(kThumbnailSkinTone);
    request.hairToneId = overlay.HairTone();
    QueueRequest(button, request);
}

// Undoes what rendering a thumbnail did to the shared face: first the character's skin tone, then
// the material, and last the preview, which has to come after the other two to show them.
void cJQUICreateKivoTaskAccessories::ThumbnailRendered() {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    if (preview == nullptr) {
        return;
    }
    {
        // The service reference lives only in this block and is released before the material is
        // updated. Without a face system just the skin tone is skipped.
        const tFaceSystem faces;
        if (faces != nullptr) {
            faces->SetSkinTone(preview->SkinColor());
        }
    }
    UpdateMaterial(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), false);
    GetUIController()->UpdatePreviewKivo(int32_t(preview->ActiveCategory()), false, false);
}

void cJQUICreateKivoTaskAccessories::OnChange(cIJQUICreateKivo*) {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    // Lists again only when one of the values stored by ListEntries differs from the preview.
    // Putting on an accessory changes none of them, so the entries then stay as they are.
    if (preview != nullptr &&
        (preview->Age() != mAge || preview->Gender() != mGender ||
         uint16_t(preview->ActiveCategory()) != mActiveCategory || !(preview->SkinColor() == mSkinColor) ||
         !(preview->HairColor() == mHairColor))) {
        GetEntries();
    }
    // Runs in either case, since which entry is worn may have changed even when the list has not.
    UpdateThumbnails();
}

} // namespace nPendra
