/*
 * Keeps the listed entries of a swatch picker and the current choice, and turns a list position
 * into a drawn cell. A picker empties the list, appends its entries and lets the frame update the
 * page, which resets each cell before DrawCell fills it; a click comes back through ChooseCell.
 * Entries and keys run in parallel by position, while icons and fragments are found by key.
 */
#include "app/pickers/JQSwatchPicker.h"

#include "app/pickers/internal/JQPickerSupport.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {

template <typename tInterface, typename tEntry> cJQSwatchPicker<tInterface, tEntry>::~cJQSwatchPicker() {
    mChosen = nullptr;
    mEntries.clear();
    mFragments.clear();
    mIcons.clear();
}

template <typename tInterface, typename tEntry>
bool cJQSwatchPicker<tInterface, tEntry>::QueryInterface(uint32_t iid, void** out) {
    // One pointer serves both ids, so the age-gender callback must stay the leading base of
    // tInterface. The reference added here is the caller's to release.
    if (iid == tInterface::kIID || iid == cIJQAgeGenderCallback::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<tInterface*>(this);
        AddRef();
        return true;
    }
    return cJQPickerFrame::QueryInterface(iid, out);
}

template <typename tInterface, typename tEntry>
void cJQSwatchPicker<tInterface, tEntry>::ResetCell(cIVXWin* button) {
    cKJAutoRefCount<cIVXWinBtn> toggle;
    if (button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam()) && toggle != nullptr) {
        toggle->ToggleOff();
    }
    nPickers::ClearSwatch(button->GetParentWin());
}

template <typename tInterface, typename tEntry> void cJQSwatchPicker<tInterface, tEntry>::ClearEntries() {
    mEntries.clear();
    mKeys.clear();
    mIcons.clear();
    // Comes after the clearing because the rewind goes to the end of the entries: with 30 still
    // listed, the page start would land at 30 instead of 0.
    RewindPage();
}

// Entries and keys must grow together, since one position indexes both. A key appended twice gives
// two cells, both drawn with the later icon.
template <typename tInterface, typename tEntry>
void cJQSwatchPicker<tInterface, tEntry>::Append(tEntry* entry, const cVXPersistResourceKey& key,
                                                 const cVXPersistResourceKey& icon) {
    mEntries.emplace_back(entry);
    mKeys.push_back(key);
    mIcons.insert_or_assign(key, icon);
}

// The key is stored beside the entry, so IsChosen still recognises the choice after the list has
// been emptied and filled with new entry objects.
template <typename tInterface, typename tEntry>
void cJQSwatchPicker<tInterface, tEntry>::Choose(tEntry* entry, const cVXPersistResourceKey& key) {
    mChosen = entry;
    mChosenKey = key;
}

template <typename tInterface, typename tEntry>
bool cJQSwatchPicker<tInterface, tEntry>::ChooseCell(uint32_t id) {
    // Dropped before the lookup, so a click on a cell that shows no entry ends with no choice.
    Unchoose();
    std::size_t position = 0;
    if (FindCell(id, position)) {
        Choose(mEntries[position], mKeys[position]);
    }
    return mChosen != nullptr;
}

// `position` must be below the entry count; it is not checked. The toggle is only ever switched on
// here, relying on ResetCell to have released it. A key without a fragment gets no tooltip text.
template <typename tInterface, typename tEntry>
void cJQSwatchPicker<tInterface, tEntry>::DrawCell(std::size_t position, cIVXWin* button, bool pressed) {
    const cVXPersistResourceKey& key = mKeys[position];
    cKJAutoRefCount<cIVXWinBtn> toggle;
    if (pressed && button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam()) && toggle != nullptr) {
        toggle->ToggleOn();
    }
    auto fragment = mFragments.find(key);
    nPickers::MarkUserMade(button, key,
                           fragment != mFragments.end() ? fragment->second.operator->() : nullptr);
    auto icon = mIcons.find(key);
    nPickers::DrawSwatch(button->GetParentWin(),
                         icon != mIcons.end() ? icon->second : cVXPersistResourceKey());
}

// The member bodies live in this source file, so a further picker needs its own line here and a
// matching extern declaration in the header, or it will not link.
template class cJQSwatchPicker<cIJQUISelectEyeColorPrjItem, nQVMKRCore::cIQVTextureOverlayEntry>;
template class cJQSwatchPicker<cIJQUISelectSkinTonePrjItem, nQVMKRCore::cIQVSkinToneEntry>;
template class cJQSwatchPicker<cIJQUISelectMakeupPrjItem, nQVMKRCore::cIQVTextureOverlayEntry>;

} // namespace nPendra
