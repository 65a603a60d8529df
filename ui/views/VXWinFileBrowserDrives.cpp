/*
 * Keeps a list of the drives plus the folders of the current path, and shows it in the drive field
 * and in the grid that drops down from it. InitDriveList stores the drives at indent 0.
 * UpdateDirectoryList inserts the path's folders beneath their drive at indent 1 and up, then
 * redraws the field. PullDriveListDown builds its grid from the same entries, using the
 * mIndentColumnCount and mCurrentDriveRow that UpdateDirectoryList set, so that has to run first.
 * HandleDriveListClick turns a row back into a path and hands over to UpdatePath.
 */
#include <algorithm>
#include <cstdio>
#include <memory>

#include "draw/VXFont.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "files/KJPathFunctions.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/views/VXWinFileBrowser.h"
#include "ui/views/VXWinGrid.h"
#include "ui/views/internal/VXWinFileBrowserPaths.h"

using namespace vx::filebrowser;

// Drives.

bool cVXWinFileBrowser::InitDriveList() {
    ilist<cKJString> drives;
    ilist<cKJDirectory::DriveType> types;
    mDriveList.clear();
    // A failed read still returns true: the list stays empty and InitKnownInitialDirectory then
    // settles on its fallback.
    if (!cKJDirectory::ReadAvailableDrivesIntoStringList(drives, types)) {
        return true;
    }
    auto type = types.begin();
    for (const cKJString& drive : drives) {
        // The type is taken before the name is checked, so a skipped name uses up its type too and
        // the two lists stay in step. Drives beyond the end of the types count as unknown.
        const cKJDirectory::DriveType driveType = type != types.end() ? *type++ : cKJDirectory::kDriveUnknown;
        if (drive.size() <= 1) {
            continue;
        }
        // These starting values stand for types the switch does not name: such a drive is
        // kDriveOther but borrows the fixed drive's icon.
        struct {
            uint32_t kind;
            uint32_t icon;
        } kind{kDriveOther, kIconFixedDrive};
        switch (driveType) {
        case cKJDirectory::kDriveFixed:
            kind = {kDriveFixed, kIconFixedDrive};
            break;
        case cKJDirectory::kDriveRemovable:
            kind = {kDriveRemovable, kIconRemovableDrive};
            break;
        case cKJDirectory::kDriveOptical:
            kind = {kDriveCDROM, kIconCDROMDrive};
            break;
        case cKJDirectory::kDriveNetwork:
            kind = {kDriveRemote, kIconNetworkDrive};
            break;
        default:
            break;
        }
        // A root such as "C:\" is stored as "C:". The icon is read from mIcons now, so the icons
        // must be loaded before this runs.
        mDriveList.push_back({drive.Left(2), kind.kind, mIcons[kind.icon], 0});
    }
    return true;
}

// Takes the first fixed drive in list order, so "C:" gives "C:\". InitDriveList has to have filled
// mDriveList, or the fallback is used.
bool cVXWinFileBrowser::InitKnownInitialDirectory() {
    for (const DriveListEntry& entry : mDriveList) {
        if (entry.kind == kDriveFixed && entry.name.size() > 1) {
            mKnownInitialDirectory = entry.name.Left(2) + "\\";
            return true;
        }
    }
    mKnownInitialDirectory = kFallbackInitialDirectory;
    return true;
}

// Drops the path's folders and keeps the drives, which are told apart by their indent of 0.
bool cVXWinFileBrowser::ClearDirectoryList() {
    mDriveList.erase(std::remove_if(mDriveList.begin(), mDriveList.end(),
                                    [](const DriveListEntry& entry) { return entry.indent != 0; }),
                     mDriveList.end());
    return true;
}

bool cVXWinFileBrowser::UpdateDirectoryList() {
    ClearDirectoryList();
    mIndentColumnCount = 2;
    mCurrentDriveRow = 0;
    // The list size serves as "no drive matched". In that case the field keeps what it showed
    // before.
    size_t matched = mDriveList.size();
    size_t inserted = 0;
    for (size_t index = 0; index < mDriveList.size(); ++index) {
        // This reference dies when the insert below moves the vector's storage; it is not read
        // after that, and the loop ends right there.
        const cKJString& name = mDriveList[index].name;
        if (name.empty() || mCurrentDirectory.empty() ||
            LowerAscii(name[0]) != LowerAscii(mCurrentDirectory[0])) {
            ++mCurrentDriveRow;
            continue;
        }
        matched = index;
        char slots[48][kKJSplitDirectorySlotSize];
        const uint32_t count = CountParts(mCurrentDirectory, 48, slots);
        // The slots run from the deepest folder to the drive. With a count of 3, slot 1 gets
        // indent 1, slot 0 gets indent 2, and slot 2, the drive, is left out because it is already
        // listed.
        for (int32_t part = int32_t(count) - 2; part >= 0; --part) {
            cKJString component(slots[part]);
            while (EndsWithSeparator(component)) {
                component.pop_back();
            }
            mDriveList.insert(
                mDriveList.begin() + std::ptrdiff_t(index + 1 + inserted),
                {component, kDrivePathComponent, mIcons[kIconFolder], count - uint32_t(part) - 1});
            ++inserted;
            ++mIndentColumnCount;
            ++mCurrentDriveRow;
        }
        break;
    }
    cIVXWinGrid* field = drive_field();
    if (matched == mDriveList.size() || field == nullptr) {
        return true;
    }
    // The last folder inserted is the current directory; with none inserted this is the drive
    // itself.
    const DriveListEntry& shown = mDriveList[matched + inserted];
    field->ClearSelection();
    field->ClearAllCells();
    if (shown.icon != nullptr) {
        field->SetCellBitmap(0, 0, shown.icon, 1);
        field->SetColumnWidth(0, 1, int32_t(shown.icon->Width()) + 2);
    }
    field->SetCellFormat(0, 0, mIconFormat);
    cKJString name = shown.name;
    FitStringIntoWidth(name, field->AsIVXWin()->GetW() - (mColumns[kColumnIcon].width + 3),
                       font_or_default(mDriveFormat.mFont));
    field->SetCellTextValue(1, 0, name.c_str(), uint32_t(name.size()), 1, false);
    field->SetCellFormat(1, 0, mDriveFormat);
    return true;
}

// Returns false when the list is already open, the child is disabled or there is no drive field.
// The grid is fully filled before ChildAdd, and selection, scrolling and focus follow once it is a
// child.
bool cVXWinFileBrowser::PullDriveListDown() {
    cIVXWin*& slot = mChildren[kDriveListID - kDriveFieldID];
    cIVXWinGrid* field = drive_field();
    // One list at a time, and it hangs under the drive field.
    if (slot != nullptr || field == nullptr || !mChildEnabled[kDriveListID - kDriveFieldID]) {
        return false;
    }
    cKJAutoRefCount<cIVXWinGrid> list;
    if (!VXCOM()->GetClassObject(cVXWinGrid::kCLSID, cIVXWinGrid::kIID, list.AsPPVoidParam()) ||
        list == nullptr) {
        list = new cVXWinGrid(cIVXWinGrid::kGridFlagsDefault);
    }
    cIVXWin* window = list->AsIVXWin();
    window->SetID(kDriveListID);
    list->ActLikeAListbox(mIndentColumnCount + 8, 1, false);
    if (mDefaultFont != nullptr) {
        list->SetDefaultFont(mDefaultFont);
    }
    list->SetGridColors(cIVXWinGrid::kNoColor, cIVXWinGrid::kNoColor);
    list->SetBackgroundColor(MakeFillColor(255, 255, 255));
    list->SetGutters(1, 1, 1, 1);
    list->SetOutlineUse(mOutlineUse, 0);
    list->ClearFlag(cIVXWinGrid::kGridFlagCellWrap);
    list->ClearFlag(cIVXWinGrid::kGridFlagHScroll);
    list->SetFlag(cIVXWinGrid::kGridFlagCellOverlap);
    list->SetFlag(cIVXWinGrid::kGridFlagHighlightCellData);
    const int32_t count = int32_t(mDriveList.size());
    // The height covers at most mDriveListSize rows; further entries are reached by scrolling.
    const int32_t shownRows = std::min(int32_t(mDriveListSize), count);
    cIVXWin* fieldWindow = field->AsIVXWin();
    const int32_t width = fieldWindow->GetW();
    const int32_t top = fieldWindow->GetB() - 1;
    window->SetArea(fieldWindow->GetL(), top, fieldWindow->GetL() + width, top + shownRows * mRowHeight + 2);
    const int32_t iconWidth = mColumns[kColumnIcon].width;
    // Two of these narrow columns hold one icon: a width of 16 gives 9 each, 18 together. The
    // deepest entry's text lands in column mIndentColumnCount, the wide one, while shallower names
    // start in a narrow column and need the cell overlap flag to run on.
    list->SetColumnWidth(0, mIndentColumnCount, iconWidth * 9 / 16);
    list->SetColumnWidth(mIndentColumnCount, 1, 300);
    for (int32_t row = 0; row < count; ++row) {
        const DriveListEntry& entry = mDriveList[size_t(row)];
        // The row's format goes first, so that the icon cell can then be given its own.
        list->SetCellFormat(-1, row, mDriveFormat);
        if (entry.icon != nullptr) {
            list->SetCellBitmap(int32_t(entry.indent), row, entry.icon, 1);
            list->SetCellFormat(int32_t(entry.indent), row, mIconFormat);
        }
        cKJString name = entry.name;
        FitStringIntoWidth(name,
                           width - iconWidth * int32_t(entry.indent + 1) - 2 -
                               (count > shownRows ? kScrollBarRoom : 0),
                           font_or_default(mDriveFormat.mFont));
        list->SetCellTextValue(int32_t(entry.indent) + 2, row, name.c_str(), uint32_t(name.size()), 1, false);
    }
    if (count > 0) {
        list->SetRowHeight(0, count, mRowHeight);
    }
    // On failure the slot is still null, so a later call can try again.
    if (!ChildAdd(window)) {
        return false;
    }
    slot = window;
    // mChildren holds its own reference, which PullDriveListUp releases.
    slot->AddRef();
    list->ScrollToRow(0);
    list->SetSelection(0, mCurrentDriveRow);
    list->Refresh();
    if (!list->IsCellVisible(0, mCurrentDriveRow)) {
        // Brings the current row to the bottom of the list: row 9 with 6 rows shown scrolls to row
        // 4, so rows 4 to 9 are visible.
        list->ScrollToRow(mCurrentDriveRow - shownRows + 1);
    }
    if (cIVXWinMgr* manager = GetWindowManager()) {
        manager->VXSetFocus(window);
    }
    list->MakeDropDown();
    return true;
}

bool cVXWinFileBrowser::PullDriveListUp() {
    cIVXWin*& slot = mChildren[kDriveListID - kDriveFieldID];
    if (slot == nullptr) {
        return true;
    }
    cIVXWin* list = slot;
    // The slot is emptied before ChildDelete, so code that runs during the removal finds no open
    // list. The reference held here keeps the grid alive until the Release below.
    slot = nullptr;
    ChildDelete(list);
    list->Release();
    return true;
}

// Rebuilds the path by walking from the top down to the clicked row. A drive starts the path
// afresh and a folder is appended, so with rows C:, D:, a, b a click on row 3 goes through "C:\",
// "D:\" and "D:\a\" to "D:\a\b\". A row past the end is cut to the last entry; the current row and
// negative rows change nothing.
bool cVXWinFileBrowser::HandleDriveListClick(int32_t row) {
    if (row == mCurrentDriveRow || row < 0) {
        return true;
    }
    const size_t last = std::min(size_t(row) + 1, mDriveList.size());
    for (size_t index = 0; index < last; ++index) {
        const DriveListEntry& entry = mDriveList[index];
        if (entry.indent != 0) {
            mCurrentDirectory = mCurrentDirectory + entry.name + "\\";
        } else {
            mCurrentDirectory = entry.name + "\\";
        }
    }
    return UpdatePath();
}
