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

namespace {

constexpr uint32_t kWinFlagEnabled = 0x2;
constexpr uint32_t kLastNewDirectoryNumber = 256;

} // namespace

// Folders.

bool cVXWinFileBrowser::GetDefaultDirectoryLocation(cIVXString& path) {
    path.Copy(mCurrentDirectory);
    return true;
}

bool cVXWinFileBrowser::GetCurrentDirectoryLocation(cIVXString& path) {
    path.Copy(mCurrentDirectory);
    return true;
}

bool cVXWinFileBrowser::SetDefaultDirectoryLocation(const cIVXString& path) {
    if (cKJDirectory::DoesDirectoryExist(path)) {
        mCurrentDirectory = cKJString(path);
        return true;
    }
    mCurrentDirectory = mKnownInitialDirectory;
    return false;
}

bool cVXWinFileBrowser::SetCurrentDirectoryLocation(const cIVXString& path) {
    SetDefaultDirectoryLocation(path);
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::ChangeDirectory(const cIVXString& path) {
    if (!cKJDirectory::DoesDirectoryExist(path)) {
        return false;
    }
    mCurrentDirectory = cKJString(path);
    UpdatePath();
    return true;
}

bool cVXWinFileBrowser::GoToParentDirectory() {
    char slots[2][kKJSplitDirectorySlotSize];
    if (CountParts(mCurrentDirectory, 2, slots) < 2) {
        return false;
    }
    // Every slot already ends with its one separator.
    ChangeDirectory(cKJString(slots[1]));
    return true;
}

bool cVXWinFileBrowser::SetNewDirectoryName(const cIVXString& name) {
    mNewDirectoryName = cKJString(name);
    return true;
}

bool cVXWinFileBrowser::GetParentDirectoryText(cIVXString& text) {
    text.Copy(mParentDirectoryText);
    return true;
}

bool cVXWinFileBrowser::SetParentDirectoryText(const cIVXString& text) {
    mParentDirectoryText = cKJString(text);
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::is_deletable(const cKJString& path) const {
    cKJString current = mCurrentDirectory;
    if (!EndsWithSeparator(current)) {
        current.push_back('\\');
    }
    if (path.size() <= current.size() || path.compare(0, current.size(), current) != 0) {
        return false;
    }
    // What follows the current folder must be plain names: "..", "." or an empty name would climb out of
    // it or name the folder itself.
    size_t start = current.size();
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) {
            ++end;
        }
        const std::string component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool cVXWinFileBrowser::DeleteDirectory(const cIVXString& path) {
    const cKJString target(path);
    if (!is_deletable(target) || !cKJDirectory::RemoveDirectory(target, true)) {
        return false;
    }
    UpdatePath();
    return true;
}

bool cVXWinFileBrowser::CreateNewDirectory() {
    const cKJString& base = mNewDirectoryName;
    // The name comes from a caller or a script: it must name one folder inside the current one.
    const bool plain = !base.empty() && base.size() <= kMaximumNameLength && base != "." && base != ".." &&
                       std::none_of(base.begin(), base.end(), [](char character) {
                           return IsSeparator(character) || static_cast<unsigned char>(character) < 0x20 ||
                                  character == 0x7F;
                       });
    if (!plain) {
        return false;
    }
    cKJString name = base;
    cKJString path = mCurrentDirectory + name + "\\";
    for (uint32_t number = 2; cKJDirectory::DoesDirectoryExist(path); ++number) {
        if (number > kLastNewDirectoryNumber) {
            return false;
        }
        char suffix[32];
        std::snprintf(suffix, sizeof(suffix), kNewDirectorySuffix, int(number));
        name = base + suffix;
        path = mCurrentDirectory + name + "\\";
    }
    if (!cKJDirectory::CreateDirectory(path)) {
        return false;
    }
    UpdateDirectoryList();
    UpdateFileList();
    if (cIVXWinGrid* list = file_list()) {
        const int32_t row = GetRowOfEntryByName(name);
        list->ScrollToRow(row);
        if (!list->IsCellVisible(0, row)) {
            list->SetFirstVisibleCell(0, row);
        }
    }
    return true;
}

int32_t cVXWinFileBrowser::GetRowOfEntryByName(const cIVXString& name) {
    cIVXWinGrid* list = file_list();
    if (list == nullptr || !mColumns[kColumnName].shown) {
        return 0;
    }
    cKJRect used;
    const int32_t last = list->GetCellUsedRange(used) ? used.bottom : 1023;
    const int32_t column = mColumns[kColumnName].column;
    cKJString text;
    for (int32_t row = 0; row <= last; ++row) {
        text.clear();
        if (list->GetCellTextValue(column, row, text) && text.IsEqual(name, true)) {
            return row;
        }
    }
    return 0;
}

// Selection.

bool cVXWinFileBrowser::GetSelectionInternal(Selection& selection) {
    selection.type = mSelection.type;
    selection.value = mSelection.value;
    selection.path = &mSelection.path;
    selection.directory = &mSelection.directory;
    selection.name = &mSelection.name;
    return true;
}

bool cVXWinFileBrowser::GetSelection(Selection& selection) {
    GetSelectionInternal(selection);
    cIVXWinTextEdit* field = name_field();
    if (field == nullptr) {
        return true;
    }
    cKJString text;
    field->GetText(text);
    if (mSelection.type == kSelectionFile || !text.empty()) {
        mSelection.name = text;
        mSelection.path = mSelection.directory + mSelection.name;
        selection.type = kSelectionFile;
    }
    return true;
}

bool cVXWinFileBrowser::SetSelection(const cIVXString& path) {
    cKJString drive;
    cKJString directory;
    cKJString name;
    cKJString extension;
    Splitpath(path, &drive, &directory, &name, &extension);
    // A longer folder text would be cut when split, and name another folder.
    if (directory.size() > kMaximumDirectoryLength) {
        return false;
    }
    const cKJString folder = drive + directory;
    if (!cKJDirectory::DoesDirectoryExist(folder)) {
        return false;
    }
    mSelection.type = kSelectionFile;
    mSelection.value = 0;
    mSelection.directory = folder;
    mSelection.name = name + extension;
    mSelection.path = folder + mSelection.name;
    mCurrentDirectory = folder;
    // The name field is what GetSelection reports for a file, so it shows the selected name.
    if (cIVXWinTextEdit* field = name_field()) {
        field->SetText(mSelection.name.c_str(), uint32_t(mSelection.name.size()), false);
    }
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::GetDefaultSelection(uint32_t& type, cIVXString& name, cIVXString&) {
    type = mDefaultSelectionType;
    name.Copy(mDefaultSelectionName);
    return true;
}

bool cVXWinFileBrowser::SetDefaultSelection(uint32_t type, const cIVXString& name,
                                            const cIVXString& extension) {
    mDefaultSelectionType = type;
    mDefaultSelectionName = cKJString(name) + cKJString(extension);
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::fill_selection(SelectionInternal& selection, int32_t row) {
    if (row < 0 || size_t(row) >= mFileList.size()) {
        return false;
    }
    const FileListEntry& entry = mFileList[size_t(row)];
    selection.value = 0;
    selection.directory = mCurrentDirectory;
    selection.name = entry.name;
    if (entry.kind == kEntryFile) {
        selection.type = kSelectionFile;
    } else {
        selection.type = entry.kind == kEntryParent ? kSelectionParent : kSelectionDirectory;
        if (!EndsWithSeparator(selection.name)) {
            selection.name.push_back('\\');
        }
    }
    selection.path = selection.directory + selection.name;
    return true;
}

bool cVXWinFileBrowser::HandleSelectionChange(int32_t row) {
    if (!fill_selection(mSelection, row)) {
        return false;
    }
    if (mSelection.type == kSelectionFile) {
        if (cIVXWinTextEdit* field = name_field()) {
            field->SetText(mSelection.name.c_str(), uint32_t(mSelection.name.size()), false);
        }
    }
    mLastSelectionRow = row;
    Selection selection;
    GetSelectionInternal(selection);
    send_notification(kMsgSelectionChanged, uintptr_t(&selection));
    return true;
}

bool cVXWinFileBrowser::HandleSelectionDoubleClick(int32_t row) {
    if (!fill_selection(mSelection, row)) {
        return false;
    }
    Selection selection;
    GetSelectionInternal(selection);
    send_notification(kMsgDoubleClick, uintptr_t(&selection));
    return true;
}

bool cVXWinFileBrowser::HandleFileListDoubleClick(int32_t row) {
    if (row < 0 || size_t(row) >= mFileList.size()) {
        return false;
    }
    const FileListEntry entry = mFileList[size_t(row)];
    if (entry.kind == kEntryParent) {
        GoToParentDirectory();
    } else if (entry.kind == kEntryDirectory) {
        ChangeDirectory(cKJString(mCurrentDirectory + entry.name + "\\"));
    }
    return true;
}
