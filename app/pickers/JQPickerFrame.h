#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/JQImageGenData.h"
#include "app/editor/JQUISelectParts.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/core/VXWin.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
}

namespace nPendra {

class cIJQUIController;

// Where a picker's controls are on the editor screen and how its cells are made.
struct tPickerLayout {
    // The instance of the cell UI script (type 0, group 0xA99D8A11).
    uint32_t cellScript;
    uint32_t container;
    uint32_t left;
    uint32_t right;
    uint32_t pageControl;
    // The section button that stays pressed while the picker is shown.
    uint32_t sectionButton;
    // The outfit parts the preview camera looks at.
    uint32_t cameraParts;
    // Thumbnails are rendered in VXPaint, one per queued cell; the cell stays hidden until then.
    bool queued;
    // The paints to wait after each served thumbnail before the next one.
    int32_t paintsPerThumbnail = 2;
    // A served cell is shown even when it lacks its mask or picture bitmap.
    bool showCellFirst = false;
};

// What every item picker shares: the screen built from UI scripts 0xEECA0005 (into the picker) and
// 0xEECA001B (into its child 0x100), the control record, the grid of thumbnail cells (the first cell fixes
// columns and rows; cell n's button gets the id 0xF0000000 | n), the paged list (kept by the picker,
// counted by EntryCount) with its left and right buttons and page control, the map from cell button id to
// the position shown, the queue of thumbnails rendered one at a time in VXPaint, the common commands and
// the camera. A picker derives from it, supplies its listing, how an entry is shown, the selection and the
// project, and answers its own interface.
//
// The UI controller is found in Init through the application (cIJQAppFW) and not held. Every step that
// needs the controller, the preview character or a control of the record is skipped when it is missing.
// Main thread only.
class cJQPickerFrame : public cVXWin {
public:
    static constexpr uint32_t kButtonCommand = 0x287259F6;
    static constexpr uint32_t kScrollBarMessage = 0x4B42DCC7;
    static constexpr uint32_t kCatalogsChangedMessage = 0x0D6C65FB;
    static constexpr uint32_t kCellIdBits = 0xF0000000;
    static constexpr uint32_t kCreateButton = 0x4E00;
    // Grids stop here whatever the cell script gives.
    static constexpr uint32_t kMaxCells = 1024;

    explicit cJQPickerFrame(const tPickerLayout& layout);
    ~cJQPickerFrame() override;

    // Once (a second call answers true at once): the window's Init, the catalogs-changed notification,
    // the controller, the two scripts, PrepareKivo, the control record (SetupControls), the grid, the age,
    // gender and fitness buttons, StartListing and UpdateThumbnails. Answers the window's Init or either
    // script load.
    bool Init() override;
    // Nothing (true) before Init; otherwise ends the notification, forgets the controller and answers the
    // window's Shutdown.
    bool Shutdown() override;
    // The scroll bar's message goes to VXOnCommand; the catalogs-changed message lists again
    // (OnCatalogsChanged) before the window base sees it.
    bool DoMessage(cVXMessage& message) override;
    // The create button follows the choice; with a queue one queued thumbnail is rendered when the
    // countdown reaches 0; then the window's paint.
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    // The picker's own buttons (OnPickerCommand), then the common ones: 0x502, 0x503, the section button,
    // the page buttons, 0x4D00, the create button and the cells; the page control's notification.
    bool VXOnCommand(uintptr_t type, uintptr_t id) override;

    cIJQUIController* GetUIController() const { return mController; }
    // Shows the page from the page start: hides every cell, maps and presents each entry (ShowEntry),
    // sets the page buttons and the page control.
    void UpdateThumbnails();
    // One page back or forward under the busy cursor, then UpdateThumbnails; forward from the last page
    // reaches the end of the list, so the update shows the first page.
    void ScrollLeft();
    void ScrollRight();
    // Points the preview camera at the picker's outfit parts of the preview character.
    void UpdateCamera();

    uint32_t Columns() const { return mColumns; }
    uint32_t Rows() const { return mRows; }
    uint32_t PageSize() const { return mPageSize; }
    std::size_t PageStart() const { return mPageStart; }
    std::size_t LastShown() const { return mLastShown; }
    const std::vector<cKJAutoRefCount<cIVXWin>>& ThumbnailButtons() const { return mThumbnailButtons; }
    // The position of the entry shown in the cell of the button id, or false.
    bool FindCell(uint32_t buttonId, std::size_t& position) const;
    // Whether the last UpdateThumbnails put an entry on the cell of the button id (whatever the entries
    // have become since).
    bool IsMapped(uint32_t buttonId) const { return mCellMap.count(buttonId) != 0; }
    std::size_t QueuedThumbnails() const { return mQueue.size(); }
    int32_t PaintCountdown() const { return mCountdown; }
    cJQUISelectParts* GetControls() const { return mControls.get(); }
    bool IsInitialised() const { return mInitialised; }

protected:
    // The controller's preview character (borrowed), or null.
    nQVMKRCore::cIQVKivoOutfitData* Preview() const;
    // A control of the record as a window or button; null when it is missing.
    cIVXWin* Control(uint32_t id) const;
    void Show(uint32_t id, bool visible);
    void Enable(uint32_t id, bool enabled);
    void Press(uint32_t id, bool on);
    // Every thumbnail button pressed when its id is `id` and released otherwise.
    void PressCellAlone(uint32_t id);
    // Puts the page start and the last shown at the end of the entries, so that the next
    // UpdateThumbnails shows the first page.
    void RewindPage();
    // Queues the thumbnail of the cell of `button`, rendered by a later VXPaint at the mask's size.
    void QueueThumbnail(cIVXWin* button, const cJQImageGenData& request);
    const tPickerLayout& Layout() const { return mLayout; }

    // Right after the controller is looked up, before the scripts are loaded.
    virtual void OnControllerFound() {}
    // Before the control record is made.
    virtual void PrepareKivo() {}
    // UpdateThumbnails' reset of the cell of `button`, before it is hidden.
    virtual void ResetCell(cIVXWin*) {}
    // The picker's shown, hidden and pressed controls, once the record is filled.
    virtual void SetupControls() = 0;
    // Init's listing before its UpdateThumbnails.
    virtual void StartListing() = 0;
    virtual std::size_t EntryCount() const = 0;
    // Presents the entry at `position` on the cell of `button` (the map already holds it).
    virtual void ShowEntry(std::size_t position, cIVXWin* button) = 0;
    // A click on a cell (its id in `id`, mapped or not).
    virtual void OnSelect(uint32_t id) = 0;
    virtual bool HasChosenEntry() const = 0;
    // The create button with a chosen entry.
    virtual void OnCreateProject() = 0;
    // The picker's own buttons; true when handled.
    virtual bool OnPickerCommand(uint32_t) { return false; }
    // The catalogs gained content.
    virtual void OnCatalogsChanged() {}

private:
    void GetUIItems();
    void BuildGrid();
    void SetPageControls();
    bool OnPageControl();
    void ServeThumbnail();
    void RestoreFace();

    tPickerLayout mLayout;
    bool mInitialised = false;
    bool mNotified = false;
    cIJQUIController* mController = nullptr;
    std::unique_ptr<cJQUISelectParts> mControls;
    uint32_t mColumns = 0;
    uint32_t mRows = 0;
    uint32_t mPageSize = 0;
    std::vector<cKJAutoRefCount<cIVXWin>> mThumbnailButtons;
    std::size_t mPageStart = 0;
    std::size_t mLastShown = 0;
    std::unordered_map<uint32_t, std::size_t> mCellMap;
    // Borrowed cell buttons: the grid holds them while the picker lives.
    std::vector<std::pair<cIVXWin*, cJQImageGenData>> mQueue;
    int32_t mCountdown = 2;
};

} // namespace nPendra
