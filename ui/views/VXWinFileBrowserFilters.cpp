/*
 * Holds the file browser's filters, sort orders and column layout. Filters live in numbered sets,
 * with a description per set in a parallel vector that also feeds the file type box; kCurrentSet
 * stands for mCurrentFilterSet. Adding to a set creates it when needed, while reading or removing
 * goes through filter_set and accepts that a set may not exist. Changes to filters, sorting or
 * columns call mark_for_update rather than rebuilding the list here, apart from ClearFilterList,
 * which leaves that to its caller.
 */
#include <algorithm>

#include "ui/controls/VXWinCombo.h"
#include "ui/views/VXWinFileBrowser.h"
#include "ui/views/internal/VXWinFileBrowserPaths.h"

using namespace vx::filebrowser;

// Filters.

void cVXWinFileBrowser::grow_filter_sets(uint32_t set) {
    // Growing to set 2 from nothing creates sets 0 and 1 as well, both empty. Callers must have
    // replaced kCurrentSet by a real index, since here it would be taken as a plain number.
    if (mFilterSets.size() < size_t(set) + 1) {
        mFilterSets.resize(size_t(set) + 1);
    }
    if (mFilterDescriptions.size() < size_t(set) + 1) {
        mFilterDescriptions.resize(size_t(set) + 1);
    }
}

// Returns null for a set that does not exist. The pointer leads into mFilterSets, so it must not
// be kept across a call that grows or clears the sets.
std::vector<cVXWinFileBrowser::FilterListEntry>* cVXWinFileBrowser::filter_set(uint32_t set) {
    if (set == kCurrentSet) {
        set = mCurrentFilterSet;
    }
    return set < mFilterSets.size() ? &mFilterSets[set] : nullptr;
}

uint32_t cVXWinFileBrowser::GetFilterCount(uint32_t set) {
    const std::vector<FilterListEntry>* filters = filter_set(set);
    return filters != nullptr ? uint32_t(filters->size()) : 0;
}

bool cVXWinFileBrowser::GetFilter(uint32_t index, cIVXString& pattern, cIVXBuffer*& icon, uint32_t& value,
                                  uint32_t set) {
    const std::vector<FilterListEntry>* filters = filter_set(set);
    if (filters == nullptr || index >= filters->size()) {
        return false;
    }
    const FilterListEntry& filter = (*filters)[index];
    pattern.Copy(filter.pattern);
    // No reference is added for the caller. On failure the outputs are left untouched.
    icon = filter.icon;
    value = filter.value;
    return true;
}

// Does not look for duplicates: a pattern or value added twice is stored twice, and RemoveFilter
// then takes out the first match.
bool cVXWinFileBrowser::AddFilter(const cIVXString& pattern, cIVXBuffer* icon, uint32_t value, uint32_t set) {
    if (set == kCurrentSet) {
        set = mCurrentFilterSet;
    }
    grow_filter_sets(set);
    FilterListEntry filter{value, nullptr, cKJString(pattern)};
    Replace(filter.icon, icon);
    mFilterSets[set].push_back(filter);
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::AddFilterSetDescription(const cIVXString& text, uint32_t set) {
    if (set == kCurrentSet) {
        set = mCurrentFilterSet;
    }
    grow_filter_sets(set);
    mFilterDescriptions[set] = cKJString(text);
    // Before AddControls has made the box the cast gives null and the text is just stored;
    // AddControls inserts the stored descriptions later.
    if (auto* box = dynamic_cast<cIVXWinCombo*>(mChildren[kFileTypeBoxID - kDriveFieldID])) {
        box->InsertString(text, int32_t(set), 0);
    }
    return true;
}

bool cVXWinFileBrowser::RemoveFilter(uint32_t value, uint32_t set) {
    std::vector<FilterListEntry>* filters = filter_set(set);
    if (filters == nullptr) {
        return false;
    }
    auto found = std::find_if(filters->begin(), filters->end(),
                              [value](const FilterListEntry& filter) { return filter.value == value; });
    if (found == filters->end()) {
        return false;
    }
    // The icon has to be let go before the erase, which makes the iterator invalid. The set itself
    // stays even when empty, so the numbers of the other sets do not shift.
    Drop(found->icon);
    filters->erase(found);
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::RemoveFilter(const cIVXString& pattern, uint32_t set) {
    std::vector<FilterListEntry>* filters = filter_set(set);
    if (filters == nullptr) {
        return false;
    }
    auto found = std::find_if(filters->begin(), filters->end(), [&pattern](const FilterListEntry& filter) {
        return filter.pattern.IsEqual(pattern, true);
    });
    if (found == filters->end()) {
        return false;
    }
    Drop(found->icon);
    filters->erase(found);
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::RemoveFilters(uint32_t first, uint32_t count, uint32_t set) {
    std::vector<FilterListEntry>* filters = filter_set(set);
    // An empty range counts as success, unlike a filter that RemoveFilter cannot find.
    if (filters == nullptr || first >= filters->size() || count == 0) {
        return true;
    }
    // The range is cut to the set's end: with 5 filters, first 3 and count 10 remove filters 3 and
    // 4.
    const size_t last = std::min<size_t>(filters->size(), size_t(first) + count);
    for (size_t index = first; index < last; ++index) {
        Drop((*filters)[index].icon);
    }
    filters->erase(filters->begin() + first, filters->begin() + std::ptrdiff_t(last));
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::RemoveAllFilters() {
    return ClearFilterList();
}

// Releases the icons before the entries go. The descriptions are kept, and the current set returns
// to 0, which does not exist again until something is added.
bool cVXWinFileBrowser::ClearFilterList() {
    for (std::vector<FilterListEntry>& filters : mFilterSets) {
        for (FilterListEntry& filter : filters) {
            Drop(filter.icon);
        }
    }
    mFilterSets.clear();
    mCurrentFilterSet = 0;
    return true;
}

bool cVXWinFileBrowser::SetCurrentFilterSet(uint32_t set) {
    // A set that was given just a description passes too, because grow_filter_sets extends both
    // vectors.
    if (set >= mFilterSets.size()) {
        return false;
    }
    mCurrentFilterSet = set;
    if (auto* box = dynamic_cast<cIVXWinCombo*>(mChildren[kFileTypeBoxID - kDriveFieldID])) {
        box->SetSelection(int32_t(set), false);
    }
    mark_for_update();
    return true;
}

// Sorting and columns.

bool cVXWinFileBrowser::GetFileSort(uint32_t& primary, uint32_t& secondary) {
    primary = mPrimaryFileSort;
    secondary = mSecondaryFileSort;
    return true;
}

bool cVXWinFileBrowser::SetFileSort(uint32_t primary, uint32_t secondary) {
    mPrimaryFileSort = primary;
    mSecondaryFileSort = secondary;
    mark_for_update();
    return true;
}

bool cVXWinFileBrowser::GetDirectorySort(uint32_t& sort) {
    sort = mDirectorySort;
    return true;
}

bool cVXWinFileBrowser::SetDirectorySort(uint32_t sort) {
    mDirectorySort = sort;
    mark_for_update();
    return true;
}

// The position in kinds becomes the column number. An unknown kind leaves a gap, so icon, unknown,
// name puts the name in column 2 of 3; for a repeated kind the last position counts. A layout
// without the name column falls back to icon and name, and false tells the caller so.
bool cVXWinFileBrowser::SetFileListLayout(const uint32_t* kinds, uint32_t count) {
    for (ColumnInfo& column : mColumns) {
        column.shown = false;
        column.column = -1;
    }
    for (uint32_t index = 0; index < count && kinds != nullptr; ++index) {
        if (kinds[index] < kColumnKindCount) {
            mColumns[kinds[index]].shown = true;
            mColumns[kinds[index]].column = int32_t(index);
        }
    }
    mColumnCount = kinds != nullptr ? count : 0;
    bool kept = true;
    if (mColumnCount == 0 || !mColumns[kColumnName].shown) {
        mColumns[kColumnIcon].shown = true;
        mColumns[kColumnIcon].column = 0;
        mColumns[kColumnName].shown = true;
        mColumns[kColumnName].column = 1;
        mColumnCount = 2;
        kept = false;
    }
    mark_for_update();
    return kept;
}

bool cVXWinFileBrowser::SetFileListLayout(uint32_t first, uint32_t second, uint32_t third) {
    const uint32_t kinds[] = {first, second, third};
    return SetFileListLayout(kinds, 3);
}

// On entry count is the room in kinds, on return the number of columns reported.
bool cVXWinFileBrowser::GetFileListLayout(uint32_t* kinds, uint32_t& count) {
    if (kinds == nullptr) {
        return false;
    }
    // Fills the whole room before count is lowered, so gaps and unused places read as spacers. The
    // overload with three outputs relies on this, as its array starts uninitialised.
    std::fill_n(kinds, count, uint32_t(kColumnSpacer));
    count = std::min(count, mColumnCount);
    for (uint32_t kind = 0; kind < kColumnKindCount; ++kind) {
        const ColumnInfo& column = mColumns[kind];
        if (column.shown && column.column >= 0 && uint32_t(column.column) < count) {
            kinds[column.column] = kind;
        }
    }
    return true;
}

bool cVXWinFileBrowser::GetFileListLayout(uint32_t& first, uint32_t& second, uint32_t& third) {
    uint32_t kinds[3];
    uint32_t count = 3;
    GetFileListLayout(kinds, count);
    first = kinds[0];
    second = kinds[1];
    third = kinds[2];
    return true;
}
