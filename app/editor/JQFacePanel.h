#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "app/editor/JQTaskPanel.h"
#include "framework/KJAutoRefCount.h"

class cIVXWinScrollbar2;

namespace nQVMKRCore {
class cIQVKivoFragment;
}

namespace nPendra {

// A face region of the archetypes and modifiers panels: its button, its number (the modifiers' group
// index), the face system's region masks it names (each ended by ";", empty for the whole face), the UI
// state SetUIState takes for it and the thumbnail camera of its archetypes.
struct tFaceRegion {
    uint32_t button;
    uint32_t number;
    const char* mask;
    uint32_t uiState;
    uint8_t camera;
};

// The six regions in button order, 0x4221 to 0x4226.
std::span<const tFaceRegion> FaceRegions();
// The camera of archetype thumbnails while no region is selected.
inline constexpr uint8_t kNoRegionCamera = 16;

// What the two face panels share on the task-panel mechanics: the six region buttons (the selected region
// is the first pressed of 0x4222, 0x4223, 0x4221, 0x4226, 0x4225, 0x4224), the tab button kept pressed,
// cells renumbered (the cell n | 0x80000000, its slider child 4 n | 0x10000000, its buttons as the panel
// says), the map from cell number to the entry shown, the paint guard that makes slider notifications
// during Paint do nothing, and the page bar. Main thread only.
class cJQFacePanel : public cJQTaskPanel {
public:
    static constexpr uint32_t kCellBit = 0x80000000;
    static constexpr uint32_t kSliderBit = 0x10000000;

    bool OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) override;
    void OnChange(cIJQUICreateKivo* editor) override;

    // Presses the tab button; for states 1 to 6 presses the region button of that state and releases the
    // five others (0 and states above 6 leave them).
    void SetUIState(uint32_t state);
    // Clears the map and what the panel keeps per page, then shows the page.
    void UpdateDisplay();
    // Aims the controller's camera at the preview character's face.
    void UpdateCamera();
    // The selected region; null when no region button is pressed.
    const tFaceRegion* SelectedRegion() const;
    bool PaintGuard() const { return mPaintGuard; }
    // The slider of the cell number, from the grid; null when there is none.
    cKJAutoRefCount<cIVXWinScrollbar2> Slider(uint32_t number) const;
    // The entry of the cell number (borrowed), or null.
    cIVXUnknown* SlotEntry(uint32_t number) const;
    std::size_t SlotCount() const { return mSlots.size(); }

protected:
    // `buttons` gives each button child of a cell (by its script id, 2 first) and the bit of its new id.
    cJQFacePanel(const tTaskPanelLayout& layout, uint32_t tab,
                 std::initializer_list<std::pair<uint32_t, uint32_t>> buttons);

    void Prepare() override;
    void ShowEntry(std::size_t position, cIVXWin* button) override;
    // What the panel does when a page is shown afresh, before its first entry.
    virtual void ResetPage() {}
    // The entry at the position of the panel's list, as it is kept in the map.
    virtual cIVXUnknown* EntryAt(std::size_t position) const = 0;
    // Presents the entry in the cell of that number.
    virtual void ShowCell(std::size_t position, uint32_t number, cIVXWin* cell) = 0;
    // A click of a cell's button (the id has one of the panel's button bits); true when it was one.
    virtual bool OnCellButton(cIJQUICreateKivo* editor, uint32_t id) = 0;
    // A slider's notification while the paint guard is clear.
    virtual void OnSlider(cIJQUICreateKivo* editor, uint32_t id) = 0;

    // Each fragment of the bins of the type flags, bins in the catalog's order, through the controller.
    void ForEachFragment(uint32_t types,
                         const std::function<void(nQVMKRCore::cIQVKivoFragment&)>& visit) const;
    // The preview character's age and gender flags; false without a preview character.
    bool PreviewFlags(uint32_t& age, uint32_t& gender) const;

    // Set while Paint runs.
    bool mPaintGuard = false;

private:
    void ClearPage();

    uint32_t mTab;
    std::vector<std::pair<uint32_t, uint32_t>> mButtons;
    std::unordered_map<uint32_t, cKJAutoRefCount<cIVXUnknown>> mSlots;
};

} // namespace nPendra
