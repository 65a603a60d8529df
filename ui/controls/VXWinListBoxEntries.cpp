// The list box's entries, selection, scrolling and sorting.

#include "ui/controls/VXWinListBox.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "text/KJLanguageManager.h"
#include "text/KJLanguageUtility.h"

namespace {

// Byte order, for a program without a language manager.
bool BytesBefore(const cKJString& first, const cKJString& second) {
    // Only the bytes both strings have are compared, and when they are equal the shorter string
    // goes first, so "ab" sorts before "abc". Two equal strings answer false in both directions,
    // as a sort predicate must.
    const uint32_t length = std::min(first.Strlen(), second.Strlen());
    const int result = length == 0 ? 0 : std::memcmp(first.Data(), second.Data(), length);
    return result < 0 || (result == 0 && first.Strlen() < second.Strlen());
}

// An exact, case-sensitive match. Comparing the lengths first means memcmp never runs past the
// shorter string, and two empty strings match without their data pointers being used.
bool SameText(const cKJString& entry, const cIVXString& text) {
    return entry.Strlen() == text.Strlen() &&
           (entry.Strlen() == 0 || std::memcmp(entry.Data(), text.Data(), entry.Strlen()) == 0);
}

} // namespace

// The pointer leads into mEntries and is good only until the list is next changed. An index of -1,
// which mSelection holds when nothing is selected, gives null like any other index out of range.
const cVXWinListBox::cListEntry* cVXWinListBox::GetEntryAtIndex(int32_t index) const {
    if (index < 0 || index >= GetLineCount()) {
        return nullptr;
    }
    return &mEntries[size_t(index)];
}

// Any index outside the list, negative ones included, appends. Only the storage changes here;
// InsertString does the follow-up work on selection, size and scroll bar.
bool cVXWinListBox::InsertEntryAtIndex(int32_t index, const cListEntry& entry) {
    if (index < 0 || index >= GetLineCount()) {
        mEntries.push_back(entry);
    } else {
        mEntries.insert(mEntries.begin() + index, entry);
    }
    return true;
}

// On a bad index it returns false and leaves both text and id as they were. The id is optional and
// may be null.
bool cVXWinListBox::GetStringFromIndex(int32_t index, cIVXString& text, uint32_t* id) const {
    const cListEntry* entry = GetEntryAtIndex(index);
    if (entry == nullptr) {
        return false;
    }
    text.FromChar(entry->text.Data(), entry->text.Strlen());
    if (id != nullptr) {
        *id = entry->id;
    }
    return true;
}

bool cVXWinListBox::GetStringFromIndex(int32_t index, cKJString& text) const {
    return GetStringFromIndex(index, static_cast<cIVXString&>(text), nullptr);
}

// Finds the first of several equal entries. Without a match index keeps its old value, so callers
// such as Sort set it to -1 beforehand.
bool cVXWinListBox::GetIndexFromString(int32_t& index, const cIVXString& text) const {
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (SameText(mEntries[i].text, text)) {
            index = int32_t(i);
            return true;
        }
    }
    return false;
}

bool cVXWinListBox::GetIndexFromString(int32_t& index, const cKJString& text) const {
    return GetIndexFromString(index, static_cast<const cIVXString&>(text));
}

bool cVXWinListBox::InsertString(const cIVXString& text, int32_t index, uint32_t id) {
    const int32_t count = GetLineCount();
    // -2 means append, as does an index past the end; other negative values mean the front. With 3
    // entries, -2 and 7 both give 3, while -1 gives 0.
    const int32_t at = index == -2 || index > count ? count : std::max(index, 0);
    InsertEntryAtIndex(at, {cKJString(text), id});
    if (count == 0 && mSelection != -1) {
        // count is the number of entries before the insertion, so this is the case of a first
        // entry.
        SetSelection(0, true);
    } else if (mSelection != -1 && mSelection >= at) {
        // The same entry stays selected.
        SetSelection(mSelection + 1, true);
    }
    // A drop list changes its size with its contents. This comes before the scroll-bar step
    // because refitting may itself add or remove the bar.
    if (mDrop) {
        refit();
    }
    // find_scrollbar is used here rather than get_scrollbar_v, because the latter brings a stale
    // bar up to date at once and would undo the delay below.
    if (find_scrollbar(kListBoxScrollBarID) == nullptr) {
        if (GetLineCount() > mVisibleLines) {
            AddScrollBar(true, false);
        }
    } else {
        SetScrollBarSizes();
        // Filling a long list would move the scroll bar's range once per entry; it moves once, at the next
        // paint, message or look-up, at the latest with the message posted here.
        if (!mScrollBarValueStale) {
            mScrollBarValueStale = true;
            PostMsg(this, kMsgSyncScrollBar, 0, 0, 0);
        }
    }
    redraw();
    return true;
}

bool cVXWinListBox::ModifyString(const cIVXString& text, int32_t index) {
    const int32_t count = GetLineCount();
    if (count == 0) {
        return false;
    }
    // Unlike an insertion, -2 or an index past the end means the last existing entry: with 3
    // entries, 5 becomes 2. The entry keeps its place and its id.
    const int32_t at = index == -2 || index >= count ? count - 1 : std::max(index, 0);
    mEntries[size_t(at)].text = text;
    if (mDrop) {
        refit();
    }
    redraw();
    return true;
}

bool cVXWinListBox::ModifyString(const cIVXString& text, int32_t index, uint32_t id) {
    const int32_t count = GetLineCount();
    if (!ModifyString(text, index)) {
        return false;
    }
    // The index is worked out again with the same rule as in the other overload, so text and id
    // land in the same entry. The two expressions have to be kept alike.
    mEntries[size_t(index == -2 || index >= count ? count - 1 : std::max(index, 0))].id = id;
    return true;
}

bool cVXWinListBox::RemoveString(int32_t index, uint32_t count) {
    // In 64 bits: an index beyond the end is refused whatever the count, and a count past the end is cut.
    const int64_t size = GetLineCount();
    // With 5 entries, index 3 and count 10 leave 2, so two entries go. Index 5 leaves 0 and
    // succeeds without removing anything; index 6 leaves -1 and is refused.
    const int64_t left = size - index;
    if (index < 0 || left < 0) {
        return false;
    }
    const int64_t removed = std::min<int64_t>(count, left);
    if (removed == 0) {
        return true;
    }
    mEntries.erase(mEntries.begin() + index, mEntries.begin() + index + removed);
    // The call is needed even when the top line stays the same, because SetIndexOfTopLine also
    // limits it to the shortened list.
    SetIndexOfTopLine(index < mTopIndex ? mTopIndex - 1 : mTopIndex);
    if (mSelection != -1) {
        // A selection behind the removed range follows its entry: with 5 selected, removing 2
        // entries at index 1 makes it 3.
        if (mSelection >= index + removed) {
            SetSelection(int32_t(mSelection - removed), true);
        } else if (mSelection >= index) {
            // The selected entry itself is gone, so the one that moved into its place is taken.
            // size is still the old count, and SetSelection does the final limiting: removing the
            // last of 4 entries asks for 3 and gets 2, and an emptied list gets -1.
            SetSelection(int32_t(std::min<int64_t>(index, size - 1)), true);
        }
    }
    if (mDrop) {
        refit();
    }
    // Once all remaining entries fit, the bar goes and the view returns to the first line;
    // otherwise the bar takes on the new range.
    if (get_scrollbar_v() != nullptr && mVisibleLines >= GetLineCount()) {
        RemoveScrollBar(true, false);
        SetIndexOfTopLine(0);
    } else {
        SetScrollBarSizes();
        SetScrollBarValue();
    }
    redraw();
    return true;
}

bool cVXWinListBox::RemoveString(const cIVXString& text) {
    int32_t index = -1;
    return GetIndexFromString(index, text) && RemoveString(index, 1);
}

bool cVXWinListBox::RemoveString(const cKJString& text) {
    return RemoveString(static_cast<const cIVXString&>(text));
}

bool cVXWinListBox::RemoveAllStrings() {
    mEntries.clear();
    // Selection and top line are reset directly, not through SetSelection, so the reset itself
    // sends no notification.
    mSelection = -1;
    mTopIndex = 0;
    CalculateAllMetrics();
    RemoveScrollBar(true, true);
    redraw();
    return true;
}

bool cVXWinListBox::SetSelection(int32_t index, bool notify) {
    const int32_t count = GetLineCount();
    if (index != -1) {
        // -1 clears the selection, and other values are limited to the list: with 4 entries, 9
        // becomes 3 and -5 becomes 0. In an empty list the result is -1 whatever was asked.
        index = count == 0 ? -1 : std::clamp(index, 0, count - 1);
    }
    if (index != mSelection) {
        mSelection = index;
        if (index != -1 && !IsIndexInView(index)) {
            PutIndexInView(index);
        }
    }
    // The message goes out even if the index did not change, which the Return key relies on. A
    // drop list stays silent here; its choice is reported as the result of end_dialog.
    if (notify && !mDrop) {
        emit_selection_changed_msg();
    }
    redraw();
    return true;
}

// If several entries share the id, the first is selected. An unknown id leaves the selection alone
// and returns false.
bool cVXWinListBox::SetSelectionByID(uint32_t id, bool notify) {
    const auto found = std::find_if(mEntries.begin(), mEntries.end(),
                                    [id](const cListEntry& entry) { return entry.id == id; });
    if (found == mEntries.end()) {
        return false;
    }
    return SetSelection(int32_t(found - mEntries.begin()), notify);
}

// 0 is returned for no selection and also for an entry whose id is 0, so the caller cannot tell
// these apart by the id.
uint32_t cVXWinListBox::GetSelectionID() const {
    const cListEntry* entry = GetEntryAtIndex(mSelection);
    return entry != nullptr ? entry->id : 0;
}

bool cVXWinListBox::IsIndexInView(int32_t index) const {
    return mTopIndex <= index && int64_t(index) < int64_t(mTopIndex) + mVisibleLines;
}

bool cVXWinListBox::PutIndexInView(int32_t index) {
    if (index < mTopIndex) {
        SetIndexOfTopLine(index);
    } else if (int64_t(index) > int64_t(mTopIndex) + mVisibleLines - 1) {
        SetIndexOfTopLine(int32_t(int64_t(index) - mVisibleLines + 1));
    }
    SetScrollBarValue();
    redraw();
    return true;
}

bool cVXWinListBox::SetIndexOfTopLine(int32_t index) {
    const int32_t count = GetLineCount();
    mTopIndex = index;
    // The last page stays full: with 10 entries and 4 visible lines, the top line is at most 6.
    if (count > mVisibleLines && mTopIndex > count - mVisibleLines) {
        mTopIndex = count - mVisibleLines;
    }
    mTopIndex = std::max(mTopIndex, 0);
    SetScrollBarValue();
    redraw();
    return true;
}

bool cVXWinListBox::ScrollToStart() {
    if (mEntries.empty()) {
        return false;
    }
    return SetIndexOfTopLine(0);
}

bool cVXWinListBox::ScrollToEnd() {
    if (!mEntries.empty()) {
        SetIndexOfTopLine(std::max(GetLineCount() - mVisibleLines, 0));
    }
    return true;
}

// Both line moves select without notifying; VXOnKeyDown compares the selection afterwards and
// notifies once. With nothing selected, up does nothing, while down goes from -1 to the first
// entry.
bool cVXWinListBox::MoveLineUp() {
    if (mEntries.empty() || mSelection <= 0) {
        return false;
    }
    return SetSelection(mSelection - 1, false);
}

bool cVXWinListBox::MoveLineDown() {
    if (mEntries.empty() || mSelection == GetLineCount() - 1) {
        return false;
    }
    return SetSelection(mSelection + 1, false);
}

bool cVXWinListBox::ScrollPageUp() {
    if (mEntries.empty()) {
        return true;
    }
    const int32_t top = std::max(mTopIndex - mVisibleLines + 1, 0);
    SetIndexOfTopLine(top);
    SetSelection(top, false);
    return true;
}

bool cVXWinListBox::ScrollPageDown() {
    // When the last page is already showing, neither the view nor the selection moves.
    if (mEntries.empty() || mTopIndex >= GetLineCount() - mVisibleLines) {
        return true;
    }
    const int32_t top = mTopIndex + mVisibleLines - 1;
    SetIndexOfTopLine(top);
    // The entry just below the view: selecting it moves the view one more line.
    SetSelection(top + mVisibleLines, false);
    return true;
}

// Compares only the first byte, case included, and searches from the start each time, so repeating
// a letter does not step through the matches. Empty entries are skipped.
bool cVXWinListBox::ScrollToFirstLetter(char letter) {
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].text.Strlen() != 0 && mEntries[i].text.Data()[0] == letter) {
            return SetSelection(int32_t(i), true);
        }
    }
    return false;
}

bool cVXWinListBox::VXCharacter(uint32_t character) {
    // Typing is ignored while the mouse is captured. The answer is false whether or not an entry
    // was found.
    if (!VXAmCapturing()) {
        ScrollToFirstLetter(char(character & 0xFF));
    }
    return false;
}

bool cVXWinListBox::SetShouldSort() {
    if (!mSort) {
        mSort = true;
        Sort();
    }
    return true;
}

bool cVXWinListBox::Sort() {
    // Sorting moves the entries, so the index alone would end up on a different one. The selected
    // text is kept and looked up afterwards; among equal texts the first one becomes selected,
    // even if another was before.
    const bool hadSelection = mSelection != -1;
    cKJString selected;
    if (hadSelection) {
        selected = mEntries[size_t(mSelection)].text;
    }
    cIVXLanguageManager* languages = KJ::LM();
    cIVXLanguageUtility* utility = languages != nullptr ? languages->GetLanguageUtility(0) : nullptr;
    // The entries are sorted as pointers and moved once. A stable sort never reads outside the array,
    // whatever the locale's comparison answers.
    std::vector<cListEntry*> order;
    order.reserve(mEntries.size());
    for (cListEntry& entry : mEntries) {
        order.push_back(&entry);
    }
    if (utility != nullptr) {
        std::stable_sort(order.begin(), order.end(), [utility](const cListEntry* a, const cListEntry* b) {
            return utility->CompareStrings(a->text, b->text, true) < 0;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [](const cListEntry* a, const cListEntry* b) {
            return BytesBefore(a->text, b->text);
        });
    }
    std::vector<cListEntry> sorted;
    sorted.reserve(mEntries.size());
    for (cListEntry* entry : order) {
        // Each pointer occurs once in order, so no entry is moved from twice. mEntries must stay
        // untouched until this loop ends, because the pointers lead into it.
        sorted.push_back(std::move(*entry));
    }
    mEntries = std::move(sorted);
    if (hadSelection) {
        int32_t index = -1;
        GetIndexFromString(index, selected);
        SetSelection(index, true);
    }
    redraw();
    return true;
}
