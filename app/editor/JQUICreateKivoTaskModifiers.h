#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "app/editor/JQFacePanel.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// The modifiers panel of modes 20 to 25 (interface 0x6D24A0FA): the face modifiers of the bins of type
// 0x1000 whose group index is the selected region's number and that fit the preview character's age and
// gender. A cell shows the modifier's two end pictures on its minus and plus buttons (the caption as their
// tip) and a slider whose middle leaves the modifier unchanged; a drag, or the minus and plus steps of 5,
// moves the modifier as one undoable cJQActionFaceModifier. Grid 0x4801, page buttons 0x4803 and 0x4804,
// page bar 0x4805, tab button 0x4103; cells from the script 0xEECA000A with the minus child 2, the plus 3
// and the slider 4. Main thread only.
class cJQUICreateKivoTaskModifiers final : public cJQFacePanel {
public:
    static constexpr uint32_t kIID = 0x6D24A0FA;
    static constexpr uint32_t kBinTypes = 0x1000;
    static constexpr uint32_t kMinusBit = 0x40000000;
    static constexpr uint32_t kPlusBit = 0x20000000;
    static constexpr int32_t kStep = 5;

    cJQUICreateKivoTaskModifiers();
    static cIJQUICreateKivoTask* Make() { return new cJQUICreateKivoTaskModifiers(); }

    // Every visible cell's slider shows its modifier's position, without notifying.
    bool Paint(cIJQUICreateKivo* editor) override;

    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVFaceModifierEntry>>& Entries() const {
        return mEntries;
    }

protected:
    uint32_t OwnIID() const override { return kIID; }
    std::size_t EntryCount() const override { return mEntries.size(); }
    void ClearEntries() override;
    void ListEntries() override;
    cIVXUnknown* EntryAt(std::size_t position) const override { return mEntries[position]; }
    void ShowCell(std::size_t position, uint32_t number, cIVXWin* cell) override;
    bool OnCellButton(cIJQUICreateKivo* editor, uint32_t id) override;
    void OnSlider(cIJQUICreateKivo* editor, uint32_t id) override;

private:
    // The slider of the cell moved by `delta` within 0 to 100, with notification.
    void Step(uint32_t number, int32_t delta);

    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVFaceModifierEntry>> mEntries;
    // Where each listed modifier's caption is: string-set key and string index.
    std::map<cVXPersistResourceKey, std::pair<cVXPersistResourceKey, uint16_t>> mCaptions;
};

} // namespace nPendra
