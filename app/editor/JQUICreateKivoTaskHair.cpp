// The hair panel's listing, its cells and the thumbnails; the commands are in
// JQUICreateKivoTaskHairCommands.cpp.
#include "app/editor/JQUICreateKivoTaskHair.h"

#include "app/core/JQUIController.h"
#include "app/editor/JQHairTones.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVStringSet.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXFrameWork.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {

namespace {

// Builds the list of hairs the preview character can wear, fills the strip's cells from it and
// puts the face back after a thumbnail is drawn. ListEntries records the tone, age, gender and
// category it lists for, scans the hair entries, and keeps each fitting hair once beside the
// fragment it was found through. ShowEntry and Caption then read both lists by the same position,
// so the two must stay equal in length and order. The recorded values are what the panel's
// commands later compare with the character to decide whether a new listing is needed.
constexpr uint32_t kGrid = 0x4603;
constexpr uint32_t kLeft = 0x4601;
constexpr uint32_t kRight = 0x4602;
constexpr uint32_t kScrollBar = 0x4604;
constexpr uint32_t kCellScript = 0xEECA0004;
constexpr uint32_t kBadgeChild = 5;

// Gives null both when there is no persist system and when the resource can't be loaded as the
// asked interface, so callers need a single null test.
template <typename Interface> cKJAutoRefCount<Interface> Load(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<Interface> out;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr || !persist->GetResource(key, Interface::kIID, out.AsPPVoidParam(), 0, nullptr)) {
        return nullptr;
    }
    return out;
}

// Mixes the four key fields in turn; the last step folds high bits into the low ones, because the
// table in ListEntries picks its slot from the low bits alone. Equal keys give equal hashes, and
// different keys may collide, which the probing there settles.
std::size_t KeyHash(const cVXPersistResourceKey& key) {
    uint64_t hash = key.type;
    hash = hash * 0x9E3779B97F4A7C15ull ^ key.group;
    hash = hash * 0x9E3779B97F4A7C15ull ^ key.instance;
    hash = hash * 0x9E3779B97F4A7C15ull ^ key.resource;
    return std::size_t(hash ^ (hash >> 29));
}

// A null entry gives a default key, so a comparison with it needs no null test of its own.
cVXPersistResourceKey KeyOf(nQVMKRCore::cIQVSkinEntry* entry) {
    return entry != nullptr ? entry->AsIQVSkinEntryBase()->GetKey() : cVXPersistResourceKey();
}

void SetToggle(cIVXWin* window, bool on) {
    cKJAutoRefCount<cIVXWinBtn> button;
    if (window != nullptr && window->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam())) {
        if (on) {
            button->ToggleOn();
        } else {
            button->ToggleOff();
        }
    }
}

} // namespace

cJQUICreateKivoTaskHair::cJQUICreateKivoTaskHair()
    : cJQTaskPanel(
          tTaskPanelLayout{kGrid, kLeft, kRight, kScrollBar, kDeleteButton, kCellScript, 0, true, false}) {}

cJQUICreateKivoTaskHair::~cJQUICreateKivoTaskHair() = default;

int cJQUICreateKivoTaskHair::ActiveTone() const {
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    return Parts() != nullptr ? nPendra::ActiveTone(*Parts()) : kHairToneNone;
}

void cJQUICreateKivoTaskHair::SetUIState(int state) {
    if (Parts() != nullptr) {
        SetHairToneState(*Parts(), GetUIController(), state);
    }
}

cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> cJQUICreateKivoTaskHair::CurrentHair() const {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    const nQVMKRCore::tResourceKeyList* hairs =
        preview != nullptr ? preview->GetEntryList(kHairPart, preview->ActiveCategory()) : nullptr;
    if (hairs == nullptr || hairs->empty()) {
        return nullptr;
    }
    // Only the first key of the list counts as the current hair, whereas IsSelectedKey accepts any
    // key in it.
    return Load<nQVMKRCore::cIQVSkinEntry>(hairs->front());
}

bool cJQUICreateKivoTaskHair::IsSelectedKey(const cVXPersistResourceKey& key) const {
    // Reads the preview's list at the time of the call, unlike mSelected, which holds the hair
    // found by the last listing or refresh.
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    const nQVMKRCore::tResourceKeyList* hairs =
        preview != nullptr ? preview->GetEntryList(kHairPart, preview->ActiveCategory()) : nullptr;
    if (hairs == nullptr) {
        return false;
    }
    for (const cVXPersistResourceKey& worn : *hairs) {
        if (worn == key) {
            return true;
        }
    }
    return false;
}

bool cJQUICreateKivoTaskHair::IsSelected(nQVMKRCore::cIQVSkinEntry* entry) const {
    return entry != nullptr && IsSelectedKey(KeyOf(entry));
}

void cJQUICreateKivoTaskHair::ClearEntries() {
    // Entries and fragments are emptied together because they share their positions.
    mEntries.clear();
    mEntryFragments.clear();
    mSelected = nullptr;
}

void cJQUICreateKivoTaskHair::ListEntries() {
    // Expects ClearEntries to have run before: the loop below appends to mEntries and finds
    // duplicates only within its own scan. The tone is read from the pressed button, so the
    // buttons have to be set before a listing.
    mTone = ActiveTone();
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    if (preview == nullptr) {
        return;
    }
    mCategory = preview->ActiveCategory();
    mAge = preview->Age();
    mGender = preview->Gender();
    mSelected = CurrentHair();
    // Without a current hair or a pressed tone the list stays empty, but the age, gender and
    // category are already recorded for the next comparison.
    if (mSelected == nullptr || mTone == kHairToneNone) {
        return;
    }
    const cQVLID skin = preview->SkinColor();
    const tHairFit fit{mAge, mGender, mCategory, &skin, mTone};
    // The hairs the character wears, read once: the scan asks for every fitting hair.
    const nQVMKRCore::tResourceKeyList* worn = preview->GetEntryList(kHairPart, mCategory);
    // The fitting hairs in scan order with their keys and fragments; a hair met again is dropped afterwards
    // through an open-addressed table of positions by key, whose look-ups stay in one block of memory.
    std::vector<cVXPersistResourceKey> met;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>> held;
    ForEachHairEntry(GetUIController(),
                     [&](nQVMKRCore::cIQVSkinEntry& entry, nQVMKRCore::cIQVKivoFragment& fragment) {
                         if (!HairFits(entry, fit)) {
                             return true;
                         }
                         const cVXPersistResourceKey key = entry.AsIQVSkinEntryBase()->GetKey();
                         if (worn != nullptr) {
                             for (const cVXPersistResourceKey& wornKey : *worn) {
                                 if (wornKey == key) {
                                     // Points the selection at the scanned entry instead of the
                                     // one loaded by CurrentHair. Both have a worn key, and the
                                     // rest of the panel compares hairs by key, not by pointer.
                                     mSelected = &entry;
                                     break;
                                 }
                             }
                         }
                         // The three lists grow together, so one index names the same hair in
                         // each; duplicates are still in them at this point.
                         held.emplace_back(&entry);
                         mEntryFragments.emplace_back(&fragment);
                         met.push_back(key);
                         return true;
                     });
    // The size is a power of two, so that `slots - 1` works as a mask, and at least twice the
    // number of hairs. For 20 hairs it goes 16, 32, 64 and stops at 64, as 32 is below 40. With
    // half the slots or more free, the probing below is sure to meet an empty one.
    std::size_t slots = 16;
    while (slots < met.size() * 2) {
        slots *= 2;
    }
    // Positions + 1 by key, 0 for a free slot.
    std::vector<uint32_t> table(slots, 0);
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>> fragments;
    // mEntryFragments served as the scan's buffer; it is emptied into a local list here and
    // refilled with only the fragments of the hairs that are kept.
    fragments.swap(mEntryFragments);
    mEntries.reserve(met.size());
    mEntryFragments.reserve(met.size());
    for (std::size_t index = 0; index < met.size(); ++index) {
        std::size_t at = KeyHash(met[index]) & (slots - 1);
        // Steps on to the next slot, wrapping at the end, until it finds a free slot or the same
        // key. With 16 slots, a key that hashes to an occupied slot 15 tries slot 0 next.
        while (table[at] != 0 && !(met[table[at] - 1] == met[index])) {
            at = (at + 1) & (slots - 1);
        }
        // An occupied slot means that the key was met earlier in the scan, so the first find is
        // kept and this one is dropped.
        if (table[at] != 0) {
            continue;
        }
        table[at] = uint32_t(index + 1);
        mEntries.push_back(std::move(held[index]));
        mEntryFragments.push_back(std::move(fragments[index]));
    }
}

bool cJQUICreateKivoTaskHair::Caption(std::size_t position, cIVXString& caption) const {
    // A position past the list or an empty fragment gives false, as does a string set that fails
    // to load, and the caller then shows no caption.
    nQVMKRCore::cIQVKivoFragment* fragment =
        position < mEntryFragments.size() ? mEntryFragments[position].operator->() : nullptr;
    if (fragment == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIQVStringSet> strings = Load<cIQVStringSet>(fragment->StringSetKey());
    return strings != nullptr && strings->GetString(caption, fragment->StringIndex(), -1);
}

void cJQUICreateKivoTaskHair::ShowEntry(std::size_t position, cIVXWin* button) {
    // The position is not checked here; it must be below EntryCount().
    nQVMKRCore::cIQVSkinEntry* entry = mEntries[position];
    const cVXPersistResourceKey key = KeyOf(entry);
    const bool userMade = IsKeyUserContent(key);
    const bool selected = mSelected != nullptr && KeyOf(mSelected) == key;
    SetToggle(button, selected);
    // Only the cell of the selected hair sets the delete button; otherwise the cells shown after
    // it would overwrite its state.
    if (selected) {
        if (cIVXWin* remove = Control(kDeleteButton)) {
            remove->SetFlag(cIVXWin::kWinFlagEnabled, userMade);
        }
    }
    cIVXWin* cell = button->GetParentWin();
    if (cIVXWin* badge = cell != nullptr ? cell->GetChildWindowFromIDRecursive(kBadgeChild) : nullptr) {
        badge->SetFlag(cIVXWin::kWinFlagVisible, userMade);
    }
    cKJAutoRefCount<cIVXWinBtn> tipped;
    if (button->QueryInterface(cIVXWinBtn::kIID, tipped.AsPPVoidParam())) {
        // The tip is emptied first, so that a cell that now shows another hair does not keep the
        // former caption. Only a user-made hair with a readable caption gets a new one.
        tipped->SetTipText(cKJString(""));
        if (cKJString caption; userMade && Caption(position, caption)) {
            tipped->SetTipText(caption);
        }
    }
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    // The picture is asked for the character's present age and gender, or 0 for both without a
    // preview, while the category comes from the hair itself.
    cJQImageGenData request;
    request.cameraSetting = kHairCamera;
    request.imageKind = kSkinEntryImage;
    request.itemKey = key;
    request.age = preview != nullptr ? uint8_t(preview->Age()) : 0;
    request.gender = preview != nullptr ? uint8_t(preview->Gender()) : 0;
    request.categoryFlags = entry->Category();
    request.outfitPart = kHairPart;
    QueueRequest(button, request);
}

void cJQUICreateKivoTaskHair::ThumbnailRendered() {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    if (preview == nullptr) {
        return;
    }
    cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>
        faces;
    // The skin tone is set before the material is updated and the preview refreshed. Without the
    // face system this step is left out and the other two still run.
    if (faces != nullptr) {
        faces->SetSkinTone(preview->SkinColor());
    }
    UpdateMaterial(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), false);
    // The controller needs no null test here, as the preview above could only come from it.
    GetUIController()->UpdatePreviewKivo(int32_t(preview->ActiveCategory()), false, false);
}

} // namespace nPendra
