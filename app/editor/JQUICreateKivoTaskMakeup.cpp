// The make-up panel's listing and its page of thumbnails.
#include "app/editor/JQUICreateKivoTaskMakeup.h"

#include <string>

#include "app/core/JQUIController.h"
#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/internal/JQOverlayPanels.h"
#include "app/projects/support/JQImageResample.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/persist/QVStringSet.h"
#include "restypes/VXPersistBufferResource.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {

namespace {

using namespace nOverlayPanels;

constexpr uint32_t kCellScript = 0xEECA0013;
constexpr uint32_t kPictureChild = 3;
constexpr uint32_t kMaskChild = 4;
constexpr uint32_t kBadgeChild = 5;

// The character's flags contain every bit of an entry's non-zero set.
bool Fits(uint8_t entryFlags, uint8_t characterFlags) {
    return entryFlags == 0 || (entryFlags & characterFlags) == characterFlags;
}

// An empty tone on the overlay works as a wildcard; a set one must equal the character's tone
// exactly.
bool ToneFits(const cQVLID& tone, const cQVLID& character) {
    return tone == cQVLID::EmptyId || tone == character;
}

// The mask's image and the picture window of a cell; false when either is missing.
bool MaskAndPicture(cIVXWin* cell, cKJAutoRefCount<cIVXBuffer>& mask, cKJAutoRefCount<cIVXWinBMP>& picture) {
    cKJAutoRefCount<cIVXWinBMP> maskWindow = ChildAs<cIVXWinBMP>(cell, kMaskChild);
    picture = ChildAs<cIVXWinBMP>(cell, kPictureChild);
    // The order of the tests matters: GetBMP runs on the mask window only after both windows are
    // known to exist. On false, `picture` may still have been filled, so callers use the two
    // results only after true.
    return maskWindow != nullptr && picture != nullptr &&
           maskWindow->GetBMP(cIVXBuffer::kIID, mask.AsPPVoidParam()) && mask != nullptr;
}

} // namespace

cJQUICreateKivoTaskMakeup::cJQUICreateKivoTaskMakeup()
    : cJQTaskPanel(tTaskPanelLayout{kGrid, kLeft, kRight, kScrollBar, kDelete, kCellScript, 1, false, true}) {
}

// The result points into the static kKinds table, so it stays valid after the pressed button
// changes. With several buttons pressed, table order decides, not the button ids.
const cJQUICreateKivoTaskMakeup::tKind* cJQUICreateKivoTaskMakeup::CurrentKind() const {
    return FirstPressed(Parts(), kKinds);
}

// The one filter behind both HasEntriesForBin and ListEntries, so a kind button is enabled by the
// same test that fills its list.
template <typename Visit> bool cJQUICreateKivoTaskMakeup::WalkFitting(const tKind& kind, Visit visit) const {
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> catalog = Service<nQVMKRCore::cIQVBinCatalog>(
        nQVMKRCore::cQVBinCatalog::kServiceID, nQVMKRCore::cIQVBinCatalog::kIID);
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (preview == nullptr || catalog == nullptr || persist == nullptr) {
        // A missing service or preview counts as a walk that was not stopped. HasEntriesForBin
        // then answers false and ListEntries lists nothing.
        return true;
    }
    const cQVLID skin = preview->SkinColor();
    const cQVLID hair = preview->HairColor();
    const uint8_t age = preview->Age();
    const uint8_t gender = preview->Gender();
    nQVMKRCore::tBinList bins;
    catalog->GetSortedBins(bins, kBinTypes);
    for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
        for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment :
             controller->GetBinFragments(bin->GetKey())) {
            cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> overlay;
            // A fragment whose object does not load as a texture overlay is passed over, and the
            // walk goes on with the next.
            if (fragment == nullptr ||
                !persist->GetResource(fragment->ObjectKey(), nQVMKRCore::cIQVTextureOverlayEntry::kIID,
                                      overlay.AsPPVoidParam(), 0, nullptr) ||
                overlay == nullptr) {
                continue;
            }
            nQVMKRCore::cIQVSkinEntryBase* base = overlay->AsIQVSkinEntryBase();
            // Kinds 2 and 4 share sub type 7 and differ only by bin index, 7 against 6. Kinds 1
            // and 3 have bin -1 and take every index; the sign is tested before the cast, since
            // uint32_t(-1) would be compared as 0xFFFFFFFF.
            if (base == nullptr || !Fits(base->Age(), age) || !Fits(base->Gender(), gender) ||
                uint32_t(overlay->SubType()) != kind.subType ||
                (kind.bin >= 0 && overlay->BinIndex() != uint32_t(kind.bin)) ||
                !ToneFits(overlay->SkinTone(), skin) || !ToneFits(overlay->HairTone(), hair)) {
                continue;
            }
            // The visitor gets bare pointers, and the walk's own reference to the overlay ends
            // with this iteration. A visitor that keeps one must take a reference, as ListEntries
            // does through its containers.
            if (!visit(overlay.operator->(), fragment.operator->())) {
                return false;
            }
        }
    }
    return true;
}

bool cJQUICreateKivoTaskMakeup::HasEntriesForBin(uint32_t number) const {
    for (const tKind& kind : kKinds) {
        if (kind.number == number) {
            // The visitor stops at the first fitting overlay, so a false walk means that one was
            // found, hence the negation. This avoids walking the remaining fragments just to
            // answer yes or no.
            return !WalkFitting(kind, [](nQVMKRCore::cIQVTextureOverlayEntry*,
                                         nQVMKRCore::cIQVKivoFragment*) { return false; });
        }
    }
    return false;
}

void cJQUICreateKivoTaskMakeup::EnableKindButtons() {
    for (const tKind& kind : kKinds) {
        if (cIVXWin* button = Control(kind.button)) {
            // Only the enabled flag changes here. The pressed state is left alone, so CurrentKind
            // gives the same kind before and after.
            button->SetFlag(cIVXWin::kWinFlagEnabled, HasEntriesForBin(kind.number));
        }
    }
}

void cJQUICreateKivoTaskMakeup::Prepare() {
    // This must come first, because the choice of the opening kind below reads the enabled flags
    // it sets.
    EnableKindButtons();
    const cJQUISelectParts* parts = Parts();
    if (parts == nullptr) {
        return;
    }
    for (const tKind& kind : kKinds) {
        if (cIVXWinBtn* button = parts->Button(kind.button)) {
            button->ToggleOff();
        }
    }
    // The search follows kKinds, so 0x4A07 is tried first, then 0x4A08, 0x4A06 and 0x4A09. If none
    // is enabled, all stay released, CurrentKind gives null and the listing stays empty.
    for (const tKind& kind : kKinds) {
        cIVXWin* window = Control(kind.button);
        if (window != nullptr && window->IsEnabled()) {
            if (cIVXWinBtn* button = parts->Button(kind.button)) {
                button->ToggleOn();
            }
            return;
        }
    }
}

void cJQUICreateKivoTaskMakeup::ClearEntries() {
    // Both containers must be emptied together: ListEntries takes a key already in mIcons as
    // listed, so a leftover icon would keep its overlay out of the new list.
    mEntries.clear();
    mIcons.clear();
}

void cJQUICreateKivoTaskMakeup::ListEntries() {
    const tKind* kind = CurrentKind();
    if (kind == nullptr) {
        return;
    }
    WalkFitting(
        *kind, [this](nQVMKRCore::cIQVTextureOverlayEntry* overlay, nQVMKRCore::cIQVKivoFragment* fragment) {
            // The base needs no null test here, since WalkFitting has already dropped overlays
            // without one.
            const cVXPersistResourceKey key = overlay->AsIQVSkinEntryBase()->GetKey();
            // The icon map holds every key listed in this walk: one reached again is skipped.
            if (mIcons.try_emplace(key, fragment->IconKey()).second) {
                // This map outlives a listing and may hold the key from an earlier one, so the
                // newer fragment replaces the older.
                mFragments.insert_or_assign(key, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>(fragment));
                mEntries.emplace_back(overlay);
            }
            return true;
        });
}

// Shows the cell before loading its picture, so a missing image or mask leaves the cell visible
// with the picture it had.
void cJQUICreateKivoTaskMakeup::ShowOwnCell(cIVXWin* button) {
    cIVXWin* cell = button->GetParentWin();
    if (cell == nullptr) {
        return;
    }
    cell->ShowWindow();
    cKJAutoRefCount<cIVXBuffer> none;
    cKJAutoRefCount<cIVXBuffer> mask;
    cKJAutoRefCount<cIVXWinBMP> picture;
    if (!LoadImage(kNoneImage, cIVXBuffer::kIID, none.AsPPVoidParam()) || none == nullptr ||
        !MaskAndPicture(cell, mask, picture)) {
        return;
    }
    button->ShowWindow();
    cell->ShowWindow();
    cKJAutoRefCount<cIVXBuffer> fitted;
    // The image is first brought to the mask's width and height, so ApplyAlphaMask works on two
    // buffers of the same size. The picture is set only when both steps succeed.
    if (CenterBlt(none, mask->Width(), mask->Height(), cIVXBuffer::kIID, fitted.AsPPVoidParam()) &&
        fitted != nullptr && ApplyAlphaMask(mask, fitted)) {
        picture->SetBMP(fitted);
    }
}

// `position` must be below mEntries.size(), as it is not checked here. The overlay pointer is
// borrowed from mEntries and holds only until the list is cleared.
void cJQUICreateKivoTaskMakeup::ShowEntry(std::size_t position, cIVXWin* button) {
    nQVMKRCore::cIQVTextureOverlayEntry* overlay = mEntries[position];
    const cVXPersistResourceKey key = overlay->AsIQVSkinEntryBase()->GetKey();
    const bool userMade = IsKeyUserContent(key);
    cIVXWin* cell = button->GetParentWin();
    cKJAutoRefCount<cIVXWinBtn> toggle;
    button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam());
    // Only a worn overlay touches its toggle and the delete button here. If several shown cells
    // are worn, the last one drawn decides whether delete is enabled.
    if (IsWorn(GetUIController(), overlay)) {
        if (toggle != nullptr) {
            toggle->ToggleOn();
        }
        if (cIVXWin* remove = Control(kDelete)) {
            remove->SetFlag(cIVXWin::kWinFlagEnabled, userMade);
        }
    }
    if (cIVXWin* badge = cell != nullptr ? cell->GetChildWindowFromIDRecursive(kBadgeChild) : nullptr) {
        badge->SetFlag(cIVXWin::kWinFlagVisible, userMade);
    }
    if (toggle != nullptr) {
        // The tip is emptied first, so a cell whose make-up has no caption does not keep an
        // earlier one. Only user-made make-up with a non-empty string gets a tip, read through the
        // fragment it was last listed by.
        toggle->SetTipText(cKJString(""));
        auto fragment = mFragments.find(key);
        cKJAutoRefCount<cIQVStringSet> strings;
        cKJString caption;
        if (userMade && fragment != mFragments.end() && fragment->second != nullptr &&
            QV::PersistSystem() != nullptr &&
            QV::PersistSystem()->GetResource(fragment->second->StringSetKey(), cIQVStringSet::kIID,
                                             strings.AsPPVoidParam(), 0, nullptr) &&
            strings != nullptr && strings->GetString(caption, fragment->second->StringIndex(), -1) &&
            caption.Strlen() > 0) {
            toggle->SetTipText(caption);
        }
    }
    // The parent is tested only now, because the pressed state and the tip need just the button.
    if (cell == nullptr) {
        return;
    }
    cell->ShowWindow();
    cKJAutoRefCount<cIVXBuffer> mask;
    cKJAutoRefCount<cIVXWinBMP> picture;
    auto icon = mIcons.find(key);
    // An icon key with instance 0 counts as no icon. The cell is then visible but its picture
    // window is left as it was.
    if (!MaskAndPicture(cell, mask, picture) || icon == mIcons.end() || icon->second.instance == 0) {
        return;
    }
    cKJAutoRefCount<cIVXPersistBufferResource> image;
    if (QV::PersistSystem() == nullptr ||
        !QV::PersistSystem()->GetResource(icon->second, cIVXPersistBufferResource::kIID,
                                          image.AsPPVoidParam(), 0, nullptr) ||
        image == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXBuffer> source;
    *source.AsPPTypeParam() = image->GetBuffer(); // with the reference the holder keeps
    cKJAutoRefCount<cIVXBuffer> resized;
    // The thumbnail is scaled to the mask's size, and the mask is applied to that resized buffer,
    // not to the one taken from the image resource.
    if (source != nullptr &&
        Resample(source, mask->Width(), mask->Height(), cIVXBuffer::kIID, resized.AsPPVoidParam(), true) &&
        resized != nullptr && ApplyAlphaMask(mask, resized)) {
        picture->SetBMP(resized);
    }
}

} // namespace nPendra
