#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "app/pickers/JQPickerFrame.h"
#include "app/pickers/JQPickerInterfaces.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// What the swatch pickers (eye colour, skin tone, make-up) share beside the frame: their interface
// `tInterface` on the window (its own id and the age-gender callback's), the listed entries of type
// `tEntry` with their keys, icons and fragments, the chosen entry, and the cells drawn as stored swatches
// at once. Built for the three pickers only (JQSwatchPicker.cpp). Main thread only.
template <typename tInterface, typename tEntry>
class cJQSwatchPicker : public cJQPickerFrame, public tInterface {
public:
    // tInterface's id and 0x6D126520 give the picker's interface; every other id goes to the window.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cJQPickerFrame::AddRef(); }
    uint32_t Release() override { return cJQPickerFrame::Release(); }
    cIVXWin* AsIVXWin() override { return this; }
    void FitnessChanged(uint32_t) override {}

    std::size_t GetEntryCount() const { return mEntries.size(); }
    // The key of the listed entry at `position`, or the empty key.
    cVXPersistResourceKey EntryKey(std::size_t position) const {
        return position < mKeys.size() ? mKeys[position] : cVXPersistResourceKey();
    }
    // The chosen entry's key, or the empty key without a choice.
    cVXPersistResourceKey ChosenKey() const {
        return mChosen != nullptr ? mChosenKey : cVXPersistResourceKey();
    }

protected:
    explicit cJQSwatchPicker(const tPickerLayout& layout) : cJQPickerFrame(layout) {}
    ~cJQSwatchPicker() override;

    std::size_t EntryCount() const override { return mEntries.size(); }
    bool HasChosenEntry() const override { return mChosen != nullptr; }
    // The cell's toggle released and its swatch emptied.
    void ResetCell(cIVXWin* button) override;

    // Empties the list (entries, keys, icons; the fragments stay) and rewinds the page.
    void ClearEntries();
    void Append(tEntry* entry, const cVXPersistResourceKey& key, const cVXPersistResourceKey& icon);
    void Choose(tEntry* entry, const cVXPersistResourceKey& key);
    void Unchoose() { Choose(nullptr, cVXPersistResourceKey()); }
    // The choice becomes the entry shown in the cell of the button id (none when the cell shows none);
    // true with a choice.
    bool ChooseCell(uint32_t id);
    // The cell of `button` for the entry at `position`: pressed when `pressed`, its user-made marker and
    // tooltip, its swatch from the entry's icon.
    void DrawCell(std::size_t position, cIVXWin* button, bool pressed);
    bool IsChosen(const cVXPersistResourceKey& key) const { return mChosen != nullptr && mChosenKey == key; }

    std::vector<cKJAutoRefCount<tEntry>> mEntries;
    std::vector<cVXPersistResourceKey> mKeys;
    std::map<cVXPersistResourceKey, cVXPersistResourceKey> mIcons;
    // The fragment each entry was last listed through; listing again adds and replaces, never removes.
    std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>> mFragments;
    cKJAutoRefCount<tEntry> mChosen;
    cVXPersistResourceKey mChosenKey;
};

extern template class cJQSwatchPicker<cIJQUISelectEyeColorPrjItem, nQVMKRCore::cIQVTextureOverlayEntry>;
extern template class cJQSwatchPicker<cIJQUISelectSkinTonePrjItem, nQVMKRCore::cIQVSkinToneEntry>;
extern template class cJQSwatchPicker<cIJQUISelectMakeupPrjItem, nQVMKRCore::cIQVTextureOverlayEntry>;

} // namespace nPendra
