#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/core/JQImageGenData.h"
#include "app/editor/JQFacePanel.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"

namespace nPendra {

// The archetypes panel of modes 10 to 15 (interface 0x6D24FEB1): the face archetypes of the bins of types
// 0x820 that fit the preview character's age and gender, each cell a rendered head (drawn one every
// second Paint, the cell shown when its picture is) and a slider of the archetype's amount × 100 under the
// selected region's mask. A slider drag pulls that region toward the archetype as one undoable
// cJQActionFaceArchetype; the cell's button sets the slider to full. Grid 0x4701, page buttons 0x4703 and
// 0x4704, page bar 0x4705, tab button 0x4102; cells from the script 0xEECA0008 with the button child 2,
// the mask 3, the slider 4 and the picture 5. Main thread only.
class cJQUICreateKivoTaskArchetypes final : public cJQFacePanel {
public:
    static constexpr uint32_t kIID = 0x6D24FEB1;
    static constexpr uint32_t kBinTypes = 0x820;
    static constexpr uint32_t kButtonBit = 0x20000000;
    // The skin tone of every archetype thumbnail.
    static constexpr const char* kThumbnailSkinTone = "b9a94827-7544-450c-a8f4-6f643ae89a71";

    cJQUICreateKivoTaskArchetypes();
    static cIJQUICreateKivoTask* Make() { return new cJQUICreateKivoTaskArchetypes(); }

    // Nothing while no region is selected; else every visible cell's slider shows its archetype's amount
    // under the region's mask (0 under another) without notifying, and one queued thumbnail is drawn when
    // the countdown reaches 0.
    bool Paint(cIJQUICreateKivo* editor) override;
    // The queue goes with the cells it borrows.
    bool Shutdown(cIJQUICreateKivo* editor) override;

    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVFaceArchetypeEntry>>& Entries() const {
        return mEntries;
    }
    std::size_t QueuedThumbnails() const { return mRenderQueue.size(); }
    int32_t RenderCountdown() const { return mRenderCountdown; }

protected:
    uint32_t OwnIID() const override { return kIID; }
    std::size_t EntryCount() const override { return mEntries.size(); }
    void ClearEntries() override { mEntries.clear(); }
    void ListEntries() override;
    void ResetPage() override;
    cIVXUnknown* EntryAt(std::size_t position) const override { return mEntries[position]; }
    void ShowCell(std::size_t position, uint32_t number, cIVXWin* cell) override;
    bool OnCellButton(cIJQUICreateKivo* editor, uint32_t id) override;
    void OnSlider(cIJQUICreateKivo* editor, uint32_t id) override;

private:
    void UpdateSliders();
    void RenderNext();

    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVFaceArchetypeEntry>> mEntries;
    // Borrowed cells: the grid holds them while the panel lives.
    std::vector<std::pair<cIVXWin*, cJQImageGenData>> mRenderQueue;
    int32_t mRenderCountdown = 2;
};

} // namespace nPendra
