/*
 * Shows the project store one page of rows at a time, with the rows, page buttons and scroll bar
 * all derived from one position, mPageStart. Init loads the scripts, makes the rows and then fills
 * the list, in that order, because the list window's height decides the page size. UpdateListing
 * fetches the projects anew and goes back to the first page, while the scroll methods only move
 * mPageStart; both leave the drawing to BuildProjectList. A page size of 0 means that no row could
 * be made, and the paging code has to allow for it. Shutdown takes the rows down and lets Init run
 * again.
 */
#include "app/screens/JQUILoadProject.h"

#include <algorithm>

#include "app/core/JQUIController.h"
#include "app/projects/JQProject.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "resdb/VXPersistResourceKey.h"
#include "system/KJDateTime.h"
#include "text/KJLanguageManager.h"
#include "text/KJLanguageUtility.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nPendra {
namespace {

using namespace nProjectScreens;

// A row without the text control is left as it is, so a script lacking one column still shows the
// other.
void SetRowText(cIVXWin* row, uint32_t id, const cKJString& text) {
    cKJAutoRefCount<cIVXWinText> control;
    if (row->GetChildAsRecursive(id, cIVXWinText::kIID, control.AsPPVoidParam()) && control != nullptr) {
        control->SetCaption(text);
    }
}

// The row window itself is asked for the button interface, not a child of it; a row that is no
// button shows no selection.
void SetRowToggle(cIVXWin* row, bool on) {
    cKJAutoRefCount<cIVXWinBtn> button;
    if (row->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) && button != nullptr) {
        if (on) {
            button->ToggleOn();
        } else {
            button->ToggleOff();
        }
    }
}

// The date of the time as the current language writes it in numbers.
cKJString DateText(const KJDateTime& time) {
    // Stays empty if there is no language manager or no utility.
    cKJString text("");
    cIVXLanguageManager* languages = KJ::LM();
    if (cIVXLanguageUtility* utility = languages != nullptr ? languages->GetLanguageUtility(0) : nullptr) {
        utility->MakeDateString(time.month(), time.day(), time.year(), text,
                                cIVXLanguageUtility::kDateNumeric);
    }
    return text;
}

} // namespace

cJQUILoadProject::~cJQUILoadProject() = default;

// Answers for its own interface only; other ids, and a null out, go to the window class. The
// caller owns the reference added here.
bool cJQUILoadProject::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIJQUILoadProject::kIID || out == nullptr) {
        return cVXWin::QueryInterface(iid, out);
    }
    *out = static_cast<cIJQUILoadProject*>(this);
    AddRef();
    return true;
}

// Both bases declare the counting methods; sending them to cVXWin gives the object one count,
// whichever interface is held.
uint32_t cJQUILoadProject::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cJQUILoadProject::Release() {
    return cVXWin::Release();
}

cIVXWin* cJQUILoadProject::AsIVXWin() {
    return this;
}

bool cJQUILoadProject::Init() {
    if (mInitialised) {
        return true;
    }
    // Set from the window's own result first, then widened below once the scripts have been
    // loaded.
    mInitialised = cVXWin::Init();
    mUIController = FindUIController();
    if (mUIController != nullptr) {
        mUIController->SetLightingState(false);
    }
    // The call stands to the left of the || so that the scripts are loaded whatever cVXWin::Init
    // returned; success of either counts as initialised.
    mInitialised = LoadScreenScripts(this, kPanelScript) || mInitialised;
    CreateRows();
    if (mUIController != nullptr) {
        mUIController->EnableAgeGenderButtons(false);
    }
    // Comes last because it fills the rows that CreateRows has made.
    UpdateListing();
    return mInitialised;
}

// Makes one window per row from the same script. The page size is known only once the first row
// exists and can be measured, so the loop has no bound of its own and leaves through its breaks.
void cJQUILoadProject::CreateRows() {
    cIVXWin* list = GetChildWindowFromIDRecursive(kListID);
    cKJSysServPtr<cIVXUIScriptService, cIVXUIScriptService::kIID, cIVXUIScriptService::kServiceID> scripts;
    if (list == nullptr || scripts == nullptr) {
        return;
    }
    const cVXPersistResourceKey key(0, kRowScriptGroup, kRowScript);
    for (uint32_t index = 0;; ++index) {
        cKJAutoRefCount<cIVXWin> row;
        if (!scripts->CreateWindowFromScript(key, this, kRowControl, cIVXWin::kIID, row.AsPPVoidParam()) ||
            row == nullptr) {
            break;
        }
        // The script creates the row under a parent window; it is taken out of there before it
        // joins the list.
        if (cIVXWin* parent = row->GetParentWin()) {
            parent->ChildRemove(row);
        }
        const int32_t rowHeight = row->GetH();
        // Whole rows only: a list 200 high with rows of 24 gives 8, and the 8 left over stay
        // blank.
        if (index == 0) {
            // A row of no height, or a list lower than one row, holds no rows.
            mRowsPerPage = rowHeight > 0 && list->GetH() > 0 ? uint32_t(list->GetH() / rowHeight) : 0;
            if (mRowsPerPage == 0) {
                // This row never enters mRows, so Shutdown would not reach it; it is shut down on
                // the spot.
                row->Shutdown();
                break;
            }
        }
        list->ChildAdd(row);
        // Rows start hidden; BuildProjectList shows those that have a project.
        row->HideWindow();
        // Centred across the list and stacked from its top: in a list 300 wide, a row 260 wide and
        // 24 high with index 3 goes to x 20, y 72.
        row->VXWinMoveTo((list->GetW() - row->GetW()) / 2, rowHeight * int32_t(index));
        // The id carries the row's index in its low bits: index 3 gives 0xF0000003.
        row->SetID(kFirstRowID | index);
        mRows.push_back(row);
        if (index + 1 >= mRowsPerPage) {
            break;
        }
    }
}

bool cJQUILoadProject::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    // Each row leaves its parent before it is shut down, and all are gone before the window itself
    // goes.
    for (cKJAutoRefCount<cIVXWin>& row : mRows) {
        if (cIVXWin* parent = row->GetParentWin()) {
            parent->ChildRemove(row);
        }
        row->Shutdown();
    }
    mRows.clear();
    mUIController = nullptr;
    mInitialised = false;
    return cVXWin::Shutdown();
}

void cJQUILoadProject::UpdateListing() {
    cKJAutoRefCount<cIVXWinBtn> byName;
    cKJAutoRefCount<cIVXWinBtn> byDate;
    // Both buttons are fetched before anything changes, so a missing one leaves the list and the
    // toggles as they were.
    if (!GetChildAsRecursive(kSortByNameID, cIVXWinBtn::kIID, byName.AsPPVoidParam()) || byName == nullptr ||
        !GetChildAsRecursive(kSortByDateID, cIVXWinBtn::kIID, byDate.AsPPVoidParam()) || byDate == nullptr) {
        return;
    }
    eProjectSortFlags order = kSortProjectsByDate;
    if (mSortKey == kSortByDate) {
        byDate->ToggleOn();
        byName->ToggleOff();
    } else {
        byName->ToggleOn();
        byDate->ToggleOff();
        order = kSortProjectsByName;
    }
    // Emptied first, so that without the project system the screen shows an empty list and not the
    // old one.
    mProjects.clear();
    cKJSysServPtr<cIJQProjectSystem, cIJQProjectSystem::kIID, cIJQProjectSystem::kServiceID> projects;
    if (projects != nullptr) {
        projects->GetSortedProjects(mProjects, order);
    }
    // Applies to either sort key, after the store has sorted.
    if (mReverse) {
        std::reverse(mProjects.begin(), mProjects.end());
    }
    // Positions in the old list mean nothing in the new one, so paging starts over. mSelected is
    // kept.
    mPageStart = 0;
    mLastShown = 0;
    BuildProjectList();
}

// The page's number counted from 0: a start of 20 with 10 rows is page 2. The test avoids a
// division by zero when there are no rows.
size_t cJQUILoadProject::PageIndex() const {
    return mRowsPerPage > 0 ? mPageStart / mRowsPerPage : 0;
}

void cJQUILoadProject::BuildProjectList() {
    // Rows are hidden and switched off first, so that a short last page leaves no old project in
    // the rows below it.
    for (cKJAutoRefCount<cIVXWin>& row : mRows) {
        row->HideWindow();
        SetRowToggle(row, false);
    }
    size_t index = mPageStart;
    for (cKJAutoRefCount<cIVXWin>& row : mRows) {
        if (index >= mProjects.size()) {
            break;
        }
        cIJQProject* project = mProjects[index];
        row->ShowWindow();
        SetRowText(row, kRowNameID, cKJString(project->Name()));
        // The selection is matched by object, not by position, so it follows its project to
        // another row; on a page without that project no row is on.
        if (project == mSelected) {
            SetRowToggle(row, true);
        }
        SetRowText(row, kRowDateID, DateText(project->LastModified()));
        mLastShown = index;
        ++index;
    }
    const bool previous = mPageStart != 0;
    // With 23 projects and 10 rows, the page from 20 ends at position 22, and 22 + 1 equals 23: no
    // next page. The two empty tests are needed because mLastShown stays 0 when no row was filled,
    // which would otherwise look like more to come.
    const bool next = !mRows.empty() && !mProjects.empty() && mLastShown + 1 != mProjects.size();
    nsVXWinUtils::SetWindowEnabled(this, kPreviousPageID, previous);
    nsVXWinUtils::SetWindowEnabled(this, kNextPageID, next);

    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    if (!GetChildAsRecursive(kScrollBarID, cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()) || bar == nullptr) {
        return;
    }
    // A single page needs no bar. This return also covers a page size of 0, where both flags are
    // false, and so protects the division below.
    if (!previous && !next) {
        bar->AsIVXWin()->HideWindow();
        return;
    }
    constexpr bool kSilent = false;
    // Rounded up: 23 projects in rows of 10 make (23 + 9) / 10 = 3 pages.
    const size_t pages = (mProjects.size() + mRowsPerPage - 1) / mRowsPerPage;
    bar->AsIVXWin()->ShowWindow();
    bar->SetPageOverlapRange(0);
    bar->SetIncrementDelta(1);
    bar->SetVisibleRange(1, kSilent);
    bar->SetMinimumValue(0, kSilent);
    // The bar counts pages, not projects. Its maximum is the page count, one more than the last
    // page's number, and ScrollTo limits the value it gets accordingly.
    bar->SetMaximumValue(int32_t(pages), kSilent);
    bar->SetValue(int32_t(PageIndex()), kSilent);
}

void cJQUILoadProject::ScrollPageUp() {
    nProjectScreens::SetCursor(kBusyCursor);
    // The subtraction is capped at the start itself, since the unsigned position would wrap below
    // 0.
    mPageStart -= std::min<size_t>(mPageStart, mRowsPerPage);
    BuildProjectList();
    nProjectScreens::SetCursor(kArrowCursor);
}

void cJQUILoadProject::ScrollPageDown() {
    nProjectScreens::SetCursor(kBusyCursor);
    // Moves only if the next page holds at least one project: from 20 with 10 rows and 23 projects
    // it stays.
    if (mPageStart + mRowsPerPage < mProjects.size()) {
        mPageStart += mRowsPerPage;
    }
    BuildProjectList();
    nProjectScreens::SetCursor(kArrowCursor);
}

void cJQUILoadProject::ScrollTo(int32_t value) {
    if (mRowsPerPage == 0 || mProjects.empty()) {
        return;
    }
    // A value past the list's pages shows its last page.
    const size_t lastPage = (mProjects.size() - 1) / mRowsPerPage;
    // A negative value counts as 0, before the conversion to unsigned could turn it into a huge
    // page.
    const size_t page = std::min(size_t(std::max(value, 0)), lastPage);
    // The page already shown is not rebuilt; that also stops a call with the value
    // BuildProjectList has just given the bar.
    if (page == PageIndex()) {
        return;
    }
    mPageStart = page * mRowsPerPage;
    nProjectScreens::SetCursor(kBusyCursor);
    BuildProjectList();
    nProjectScreens::SetCursor(kArrowCursor);
}

// The buttons are set at each paint from mSelected, so code that changes the selection need not
// touch them but relies on a repaint.
bool cJQUILoadProject::VXPaint() {
    const bool selected = mSelected != nullptr;
    nsVXWinUtils::SetWindowEnabled(this, kOpenID, selected);
    nsVXWinUtils::SetWindowEnabled(this, kDeleteID, selected);
    return cVXWin::VXPaint();
}

bool cJQUILoadProject::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return cVXWin::VXOnKeyDown(key, flags);
}

} // namespace nPendra
