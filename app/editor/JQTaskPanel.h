#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/JQImageGenData.h"
#include "app/editor/JQUICreateKivoTask.h"
#include "app/editor/JQUISelectParts.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"

namespace nPendra {

class cIJQUIController;

// Where a panel's mechanics live on the editor screen and how its grid is filled.
struct tTaskPanelLayout {
    uint32_t grid;
    uint32_t left;
    uint32_t right;
    uint32_t scrollBar;
    // 0 for a panel without a delete button.
    uint32_t remove;
    // The instance of the cell UI script (type 0, group 0xA99D8A11).
    uint32_t cellScript;
    // Entries per page are the cells less this (1 where the first cell shows an item of the panel's own).
    uint32_t cellsNotPaged;
    // Cells start hidden and are shown when their thumbnail is drawn (the queue panels).
    bool hideNewCells;
    // The reset of UpdateThumbnails toggles every cell button off and clears the cell's image (the swatch
    // cells' child 3; their mask is child 4).
    bool swatchReset;
    // A served request shows the cell and its button only when the cell has both bitmaps (else the cell
    // is shown whatever it has).
    bool showWithBitmapsOnly = false;
};

// The mechanics every task panel shares: the control record, the grid of thumbnail cells made from the
// cell script, the paged list (kept by the panel, counted by EntryCount), the map from cell button id to
// the position of the entry shown, the left and right buttons and the scroll bar, and the queue of
// thumbnail requests drawn one every second Paint. A panel derives from it and supplies its listing and
// how an entry is shown. Positions are indexes into the panel's list; EntryCount() is the end. Main
// thread only.
class cJQTaskPanel : public cJQUICreateKivoTaskBase {
public:
    // The id a cell button's id carries in its top four bits.
    static constexpr uint32_t kCellIdBits = 0xF0000000;
    // Grids stop here whatever the cell script gives.
    static constexpr uint32_t kMaxCells = 1024;
    static constexpr uint32_t kButtonCommand = 0x287259F6;
    static constexpr uint32_t kScrollBarMessage = 0x4B42DCC7;

    explicit cJQTaskPanel(const tTaskPanelLayout& layout);
    ~cJQTaskPanel() override;

    // Keeps the UI controller, fills the control record, builds the grid, then Prepare, GetEntries and
    // UpdateThumbnails. Once per panel: a second call answers true at once.
    bool Init(cIJQUICreateKivo* editor) override;
    // Takes the cells out of the grid and forgets the controller; the record stays until the destructor.
    bool Shutdown(cIJQUICreateKivo* editor) override;
    bool Plot(cIJQUICreateKivo*) override { return true; }
    // Serves the thumbnail queue.
    bool Paint(cIJQUICreateKivo* editor) override;

    cIJQUIController* GetUIController() const { return mController; }
    // Empties the list (ClearEntries), lists under the busy cursor (ListEntries) and puts the page start
    // and the last shown at the end, so that the next UpdateThumbnails shows the first page.
    void GetEntries();
    // Shows the page from the page start: resets the cells, maps and presents each entry (ShowEntry),
    // sets the page buttons and the scroll bar.
    void UpdateThumbnails();
    // Page back or forward by the page step under the busy cursor, then UpdateThumbnails.
    void ScrollLeft();
    void ScrollRight();

    uint32_t Columns() const { return mColumns; }
    uint32_t Rows() const { return mRows; }
    uint32_t PageSize() const { return mPageSize; }
    uint32_t PageStep() const;
    std::size_t PageStart() const { return mPageStart; }
    std::size_t LastShown() const { return mLastShown; }
    const std::vector<cKJAutoRefCount<cIVXWin>>& CellButtons() const { return mCellButtons; }
    // The position of the entry shown in the cell of the button id, or false.
    bool FindCell(uint32_t buttonId, std::size_t& position) const;
    std::size_t MappedCells() const { return mIdMap.size(); }
    std::size_t QueuedRequests() const { return mQueue.size(); }
    const cJQUISelectParts* Parts() const { return mParts.get(); }
    const tTaskPanelLayout& Layout() const { return mLayout; }

protected:
    // The paging commands (left, right, the bar's notification); true with `handled` set when the command
    // was one of them.
    bool OnPagingCommand(uint32_t type, uint32_t data, bool& handled);
    // The scroll bar's notification: a page other than the one shown is shown.
    bool OnScrollBar();
    // Queues a thumbnail for the cell of `button`, drawn by a later Paint at the mask's size.
    void QueueRequest(cIVXWin* button, const cJQImageGenData& request);
    // A control of the record as a window; null when it was not found.
    cIVXWin* Control(uint32_t id) const;
    cIJQUICreateKivo* Editor() const { return mEditor; }

    // What the panel does before the first listing.
    virtual void Prepare() {}
    virtual std::size_t EntryCount() const = 0;
    virtual void ClearEntries() = 0;
    virtual void ListEntries() = 0;
    // Shows the entry at `position` in the cell whose button is given (the id map already holds it).
    virtual void ShowEntry(std::size_t position, cIVXWin* button) = 0;
    // A queued thumbnail was rendered anew (not taken from the controller's kept images).
    virtual void ThumbnailRendered() {}
    // Shows one of the cells before the paged ones (cellsNotPaged) on a page with entries, before the
    // entries are shown; such a cell takes no entry and no id-map record.
    virtual void ShowOwnCell(cIVXWin* /*button*/) {}

private:
    void BuildGrid();
    void ResetCells();
    void SetPageButtons();
    void ServeRequest();

    tTaskPanelLayout mLayout;
    bool mInitialised = false;
    std::unique_ptr<cJQUISelectParts> mParts;
    cIJQUICreateKivo* mEditor = nullptr;
    cIJQUIController* mController = nullptr;
    uint32_t mColumns = 0;
    uint32_t mRows = 0;
    uint32_t mPageSize = 0;
    std::vector<cKJAutoRefCount<cIVXWin>> mCellButtons;
    std::size_t mPageStart = 0;
    std::size_t mLastShown = 0;
    std::unordered_map<uint32_t, std::size_t> mIdMap;
    // Borrowed cell buttons: the grid holds them while the panel lives.
    std::vector<std::pair<cIVXWin*, cJQImageGenData>> mQueue;
    int32_t mCountdown = 2;
};

} // namespace nPendra
