#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "app/screens/previews/JQUIPreviewPrj.h"
#include "framework/VXUnknown.h"

namespace nQVMKRCore {
class cIQVSkinEntry;
}

namespace nPendra {

// The hair preview screen's interface.
class cIJQUIPreviewHairPrj : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8D20AEC8;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIPreviewHairPrj() = default;
};

// The preview screen of UI mode 26, for a hair project (cIJQProjectHair): the project's preview entries
// (one per age, gender and clothing category of its style) as a paged grid of rendered thumbnails with two
// page buttons and a scroll bar; pressing a thumbnail dresses the preview character with that entry at its
// age, gender, category and hair colour. The grid is built once, in Init, from the cell script; the list is
// rebuilt at Init and after every import, each time from its first page. Main thread only.
class cJQUIPreviewHairPrj : public cJQUIPreviewScreen<cIJQUIPreviewHairPrj> {
public:
    static constexpr uint32_t kGroupID = 0x1700;
    static constexpr uint32_t kGridID = 0x1710;
    static constexpr uint32_t kScrollBarID = 0x1720;
    static constexpr uint32_t kBackButtonID = 0x1730;
    static constexpr uint32_t kForwardButtonID = 0x1740;
    static constexpr uint32_t kCellScript = 0xEECA0004;
    // A cell's button takes the cell index with the top four bits set.
    static constexpr uint32_t kFirstThumbnailID = 0xF0000000;
    // The scroll bar's notification that its value changed.
    static constexpr uint32_t kCmdScrollValueChanged = 0x4B42DCC7;

    // The three values an entry is shown and worn at.
    struct tEntryFlags {
        uint32_t age;
        uint32_t gender;
        uint32_t category;
    };
    // Age: 8, then 32 when present, then the last of 1, 2, 4, 8, 16 present; gender: 1 wins over 2, 1 when
    // neither; category: the first of 1, 32, 16, 8, 64, 512 present, else 1.
    static tEntryFlags EntryFlags(nQVMKRCore::cIQVSkinEntry& entry);

    cJQUIPreviewHairPrj() = default;

    // The scroll bar's value change goes to VXOnCommand; everything else to the window.
    bool DoMessage(cVXMessage& message) override;
    // The page buttons, the thumbnails and the scroll bar's notification, besides the common buttons.
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;
    // The common part, then the grid built from the cell script, once.
    void SetUIState(int32_t state) override;
    // The hair screen's redraw: with a controller held, the list rebuilt and its first page drawn.
    void UpdatePreview() override;

    // The list from the current project's preview entries: by age in the order 32, 1, 2, 4, 8, 16 (the age's
    // low 8 bits), the project's order inside each age; an entry of any other age is left out. Empty when the
    // project is no hair project. The first page is current again.
    void UpdatePreviewList();
    // The current page: a thumbnail per cell (from the controller's picture cache or rendered), each button
    // on when the preview character wears its entry, the preview character brought up to date, and the page
    // buttons and scroll bar.
    void UpdateThumbnails();
    // One page back or forward, redrawn; forward past the end shows the first page.
    void ScrollLeft();
    void ScrollRight();
    // Whether the preview character wears the entry of the thumbnail button (same key among the face
    // part's entries of its active category).
    bool IsOutfitOn(uint32_t buttonId);

    uint32_t PageSize() const { return mPageSize; }
    // The listed entries, in display order.
    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>>& PreviewList() const {
        return mPreviewList;
    }
    // The index of the current page's first entry.
    size_t FirstShown() const { return mFirstShown; }

protected:
    ~cJQUIPreviewHairPrj() override;

    std::span<const uint32_t> OwnGroups() const override;
    bool OnScreenButton(uint32_t buttonId) override;
    // After an import: the list rebuilt and its first page drawn.
    void RedrawAfterImport() override;

private:
    void BuildGrid();
    void Select(nQVMKRCore::cIQVSkinEntry& entry);
    void ShowThumbnail(cIVXWin* cell, nQVMKRCore::cIQVSkinEntry& entry, const tEntryFlags& flags);
    // The index of the current page; 0 without a page size.
    uint32_t CurrentPage() const;

    // Indexes into the list: where the page begins and the entry of its last thumbnail.
    size_t mFirstShown = 0;
    size_t mLastShown = 0;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>> mPreviewList;
    std::unordered_map<uint32_t, cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>> mThumbnailMap;
    uint32_t mPageSize = 0;
    std::vector<cKJAutoRefCount<cIVXWin>> mThumbnailButtons;
};

} // namespace nPendra
