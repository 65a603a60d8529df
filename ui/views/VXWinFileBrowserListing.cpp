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

// The listing.

bool cVXWinFileBrowser::UpdatePath() {
    // One search of the folder serves both the existence test and the listing.
    auto listing = std::make_unique<cKJDirectory>(mCurrentDirectory, !cKJDirectory::kReadNow);
    if (!listing->ReadDirectoryEntries()) {
        mCurrentDirectory = mKnownInitialDirectory;
        listing = std::make_unique<cKJDirectory>(mCurrentDirectory, !cKJDirectory::kReadNow);
        listing->ReadDirectoryEntries();
    }
    send_notification(kMsgPathUpdated, uintptr_t(static_cast<cIVXString*>(&mCurrentDirectory)));
    UpdateDirectoryList();
    mPendingListing = std::move(listing);
    const bool updated = UpdateFileList();
    mPendingListing.reset();
    return updated;
}

bool cVXWinFileBrowser::ClearFileList() {
    mFileList.clear();
    return true;
}

cVXWinFileBrowser::tSortKey cVXWinFileBrowser::sort_key(uint32_t index) const {
    const FileListEntry& entry = mFileList[index];
    tSortKey key{entry.kind, index, entry.name, {}};
    std::transform(key.name.begin(), key.name.end(), key.name.begin(), LowerAscii);
    if (entry.kind == kEntryFile) {
        key.extension = Extension(key.name);
    }
    return key;
}

bool cVXWinFileBrowser::file_before(const tSortKey& a, const tSortKey& b) const {
    if (a.kind == kEntryParent || b.kind == kEntryParent) {
        // Strict: the parent entry never sorts before itself.
        return a.kind == kEntryParent && b.kind != kEntryParent;
    }
    if ((a.kind & 0xF) != (b.kind & 0xF)) {
        const bool directoriesFirst = mDirectorySort <= 1;
        return (a.kind == kEntryDirectory) == directoriesFirst;
    }
    // The keys are lower-cased already; std::string compares bytes as unsigned.
    if (a.kind == kEntryDirectory) {
        const int order = a.name.compare(b.name);
        return (mDirectorySort == 0 || mDirectorySort == 2) ? order < 0 : order > 0;
    }
    const int names = a.name.compare(b.name);
    const int extensions = a.extension.compare(b.extension);
    uint32_t key = mPrimaryFileSort;
    if (((key == 0 || key == 1) && names == 0) || ((key == 2 || key == 3) && extensions == 0)) {
        key = mSecondaryFileSort;
    }
    switch (key) {
    case 0:
        return names < 0;
    case 1:
        return names > 0;
    case 2:
        return extensions < 0;
    case 3:
        return extensions > 0;
    default:
        return false;
    }
}

void cVXWinFileBrowser::sort_file_list() {
    // Each name is folded and split once, not at every comparison.
    std::vector<tSortKey> keys;
    keys.reserve(mFileList.size());
    for (uint32_t index = 0; index < mFileList.size(); ++index) {
        keys.push_back(sort_key(index));
    }
    std::sort(keys.begin(), keys.end(),
              [this](const tSortKey& a, const tSortKey& b) { return file_before(a, b); });
    std::vector<FileListEntry> sorted;
    sorted.reserve(mFileList.size());
    for (const tSortKey& key : keys) {
        sorted.push_back(std::move(mFileList[key.index]));
    }
    mFileList = std::move(sorted);
}

bool cVXWinFileBrowser::UpdateFileList() {
    std::unique_ptr<cKJDirectory> listing = std::move(mPendingListing);
    if (listing == nullptr) {
        listing = std::make_unique<cKJDirectory>(mCurrentDirectory, cKJDirectory::kReadNow);
    }
    cIVXWinGrid* list = file_list();
    if (list != nullptr) {
        list->ClearSelection();
        list->ClearAllCells();
    }
    ClearFileList();
    std::vector<FileListEntry> directories;
    std::vector<FileListEntry> files;
    const std::vector<FilterListEntry>* filters = filter_set(kCurrentSet);
    const bool filtered = filters != nullptr && !filters->empty();
    const uint32_t entryCount = listing->GetDirectoryEntryCount();
    for (uint32_t index = 0; index < entryCount; ++index) {
        const cKJDirectoryEntry* entry = listing->GetNthEntry(index);
        const cKJString& name = entry->GetName();
        // A DOS-style path cannot name an entry whose name holds a backslash.
        if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) {
            continue;
        }
        if (entry->IsFolder()) {
            if ((mFlags & kFlagListDirectories) != 0) {
                directories.push_back({kEntryDirectory, name});
            }
        } else if ((mFlags & kFlagListFiles) != 0) {
            const bool listed =
                !filtered ||
                std::any_of(filters->begin(), filters->end(), [&](const FilterListEntry& filter) {
                    return WildcardMatch(name, filter.pattern, mCaseSensitiveFilters);
                });
            if (listed) {
                files.push_back({kEntryFile, name});
            }
        }
    }
    if ((mFlags & kFlagListDirectories) != 0) {
        char slots[2][kKJSplitDirectorySlotSize];
        const bool hasParent = CountParts(mCurrentDirectory, 2, slots) >= 2;
        if (hasParent && (mFlags & kFlagParentEntry) != 0) {
            mFileList.push_back({kEntryParent, mParentDirectoryText});
        }
        if (cIVXWin* up = mChildren[kUpOneLevelButtonID - kDriveFieldID]) {
            up->SetFlag(kWinFlagEnabled, hasParent);
        }
    }
    mFileList.reserve(mFileList.size() + directories.size() + files.size());
    mFileList.insert(mFileList.end(), directories.begin(), directories.end());
    mFileList.insert(mFileList.end(), files.begin(), files.end());
    sort_file_list();
    if (list == nullptr) {
        return true;
    }
    fill_file_list(list);
    return true;
}

void cVXWinFileBrowser::fill_file_list(cIVXWinGrid* list) {
    const int32_t count = int32_t(mFileList.size());
    const ColumnInfo& icon = mColumns[kColumnIcon];
    const ColumnInfo& name = mColumns[kColumnName];
    const ColumnInfo& extension = mColumns[kColumnExtension];
    const ColumnInfo& spacer = mColumns[kColumnSpacer];
    int32_t nameWidth = list->AsIVXWin()->GetW() - 2;
    if (list->AsIVXWin()->GetH() / mRowHeight < count) {
        nameWidth -= kScrollBarRoom;
    }
    for (const ColumnInfo* column : {&icon, &spacer, &extension}) {
        if (column->shown) {
            nameWidth -= column->width;
        }
    }
    mColumns[kColumnName].width = nameWidth;
    // Whole columns carry the field formats: the same cells styled as by a format per cell, without a
    // record for each. A column's format record is made anew, so it goes before the width.
    const std::pair<const ColumnInfo*, const cIVXWinGrid::CellFormat*> formats[] = {
        {&icon, &mIconFormat}, {&spacer, &mIconFormat}, {&name, &mNameFormat}, {&extension, &mTypeFormat}};
    for (const auto& [column, format] : formats) {
        if (column->shown) {
            list->SetCellFormat(column->column, -1, *format);
        }
    }
    for (const ColumnInfo* column : {&icon, &spacer, &name, &extension}) {
        if (column->shown) {
            list->SetColumnWidth(column->column, 1, column->width);
        }
    }
    cIVXFont* nameFont = font_or_default(mNameFormat.mFont);
    cIVXFont* typeFont = font_or_default(mTypeFormat.mFont);
    int32_t chosen = -1;
    cKJString text;
    for (int32_t row = 0; row < count; ++row) {
        const FileListEntry& entry = mFileList[size_t(row)];
        const uint32_t selectionType = entry.kind == kEntryParent      ? kSelectionParent
                                       : entry.kind == kEntryDirectory ? kSelectionDirectory
                                                                       : kSelectionFile;
        if (chosen < 0 && selectionType != kSelectionParent && mDefaultSelectionType == selectionType &&
            (mDefaultSelectionName.empty() || CompareFolded(mDefaultSelectionName, entry.name) == 0)) {
            chosen = row;
        }
        const uint32_t iconType = entry.kind == kEntryParent      ? kIconParentFolder
                                  : entry.kind == kEntryDirectory ? kIconFolder
                                                                  : kIconDocument;
        if (icon.shown && mIcons[iconType] != nullptr) {
            list->SetCellBitmap(icon.column, row, mIcons[iconType], 1);
        }
        if (extension.shown) {
            if (entry.kind == kEntryFile) {
                text = Extension(entry.name);
                if (text.size() > 1) {
                    text.erase(0, 1);
                    text.MakeLower();
                    FitStringIntoWidth(text, extension.width - 2, typeFont);
                    list->SetCellTextValue(extension.column, row, text.c_str(), uint32_t(text.size()), 1,
                                           false);
                }
            }
        }
        if (name.shown) {
            text = entry.name;
            FitStringIntoWidth(text, nameWidth - 2, nameFont);
            list->SetCellTextValue(name.column, row, text.c_str(), uint32_t(text.size()), 1, false);
        }
    }
    if (count > 0) {
        list->SetRowHeight(0, count, mRowHeight);
    }
    const int32_t row = chosen < 0 ? 0 : chosen;
    list->ScrollToRow(0);
    list->SetSelection(0, row);
    list->Refresh();
    if (!list->IsCellVisible(0, row)) {
        list->SetFirstVisibleCell(0, row);
    }
    if (count > 0) {
        HandleSelectionChange(row);
    }
}
