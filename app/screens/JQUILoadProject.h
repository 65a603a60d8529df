#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/projects/JQProjectSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "ui/core/VXWin.h"

namespace nPendra {

class cIJQProject;
class cIJQUIController;

// The load screen's interface.
class cIJQUILoadProject : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0D125FB8;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUILoadProject() = default;
};

// The screen of UI mode 8: the projects of the store one page of rows at a time, sorted by date (newest
// first, at the start) or by name, either way round; a row selects its project (one whose folder has
// gone is removed from the store, with a message), open makes the selection the current project and goes
// to the preview of its kind, delete asks and deletes it. Main thread only.
class cJQUILoadProject : public cVXWin, public cIJQUILoadProject {
public:
    enum eSortKey : int32_t { kSortByName = 0, kSortByDate = 1 };

    static constexpr uint32_t kPanelScript = 0xEECA0011;
    static constexpr uint32_t kRowScript = 0xEECA0009;
    static constexpr uint32_t kRowScriptGroup = 0xA99D8A11;
    // The control of the row script that becomes a row.
    static constexpr uint32_t kRowControl = 9;
    static constexpr uint32_t kListID = 0x2A00;
    static constexpr uint32_t kFirstRowID = 0xF0000000;
    static constexpr uint32_t kRowNameID = 10;
    static constexpr uint32_t kRowDateID = 11;
    static constexpr uint32_t kPreviousPageID = 0x2911;
    static constexpr uint32_t kNextPageID = 0x2912;
    static constexpr uint32_t kSortByNameID = 0x2913;
    static constexpr uint32_t kSortByDateID = 0x2914;
    static constexpr uint32_t kOpenID = 0x2916;
    static constexpr uint32_t kBackID = 0x2917;
    static constexpr uint32_t kDeleteID = 0x2918;
    static constexpr uint32_t kScrollBarID = 0x2920;
    // The scroll bar's change, passed on as a command of the same id.
    static constexpr uint32_t kMsgScrollChanged = 0x4B42DCC7;

    cJQUILoadProject() = default;
    cJQUILoadProject(const cJQUILoadProject&) = delete;
    cJQUILoadProject& operator=(const cJQUILoadProject&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override;

    // The scroll bar's change goes on to VXOnCommand.
    bool DoMessage(cVXMessage& message) override;
    // The screen's buttons, its rows and the scroll bar's change.
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;
    // Once: the window, both scripts, as many rows as the list holds (none for a list lower than one row
    // or a row of no height), then the first page sorted by date.
    bool Init() override;
    // When initialised: the rows taken down, the controller forgotten, the window shut down.
    bool Shutdown() override;
    // Open and delete are enabled exactly while a project is selected.
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;

    // Re-reads and re-sorts the list and shows its first page; nothing while a sort button is missing.
    void UpdateListing();
    // Fills the rows from the page start and sets the page buttons and the scroll bar.
    void BuildProjectList();
    void ScrollPageUp();
    void ScrollPageDown();
    cIJQUIController* GetUIController() { return mUIController; }

    // What the tests look at.
    const tProjectList& Projects() const { return mProjects; }
    size_t PageStart() const { return mPageStart; }
    uint32_t RowsPerPage() const { return mRowsPerPage; }
    cIJQProject* Selection() const { return mSelected; }

protected:
    ~cJQUILoadProject() override;

private:
    void CreateRows();
    void SelectRow(size_t row);
    void OpenSelection();
    void DeleteSelection();
    void ScrollTo(int32_t value);
    void ToggleRowsOff();
    size_t PageIndex() const;

    bool mInitialised = false;
    cIJQUIController* mUIController = nullptr;
    eSortKey mSortKey = kSortByDate;
    tProjectList mProjects;
    // Positions in mProjects.
    size_t mPageStart = 0;
    size_t mLastShown = 0;
    std::vector<cKJAutoRefCount<cIVXWin>> mRows;
    cKJAutoRefCount<cIJQProject> mSelected;
    uint32_t mRowsPerPage = 0;
    bool mReverse = false;
    bool mDeleteInProgress = false;
};

} // namespace nPendra
