/*
 * Keeps the combo's entries, its selection and its pop-up list. Insertions and removals change the
 * entry container, its separate count and a stale mark for the cached width together; index
 * lookups check against that count. Arrow keys and the list's result both go through SetSelection,
 * which stores the index, shows the text and notifies the target. The drop-down is built afresh on
 * each opening, filled from the entries in order, run modally and shut down, so an index means the
 * same entry in both.
 */
#include <algorithm>
#include <iterator>

#include "draw/VXFont.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCombo.h"
#include "ui/controls/VXWinListBox.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyDown = 40;
// The list is wider than the widest entry by this much, and narrower than the main window by the cap margin.
constexpr int32_t kAutoWidthMargin = 8;
constexpr int32_t kMainWindowMargin = 16;
constexpr int32_t kCapWithoutMainWindow = 1024;

} // namespace

// ---- Entries
// ---------------------------------------------------------------------------------------------------

const cVXWinCombo::cListEntry* cVXWinCombo::get_entry_from_index(int32_t index) const {
    // With no entries the upper bound is -1, so every index is refused. The check must come before
    // std::next, which may not step past the end.
    if (index < 0 || index > mEntryCount - 1) {
        return nullptr;
    }
    return &*std::next(mEntries.begin(), index);
}

// Index 0 goes in front, -2 or anything from the count up is appended, and other negatives are
// refused. With three entries, 1 inserts before the second and 3 appends.
bool cVXWinCombo::InsertString(const cIVXString& text, int32_t index, uint32_t id) {
    cListEntry entry{cKJString(text.Data(), text.Strlen()), id};
    if (index == 0) {
        mEntries.push_front(std::move(entry));
    } else if (index >= mEntryCount || index == -2) {
        mEntries.push_back(std::move(entry));
    } else if (index > 0) {
        mEntries.insert(std::next(mEntries.begin(), index), std::move(entry));
    } else {
        return false;
    }
    ++mEntryCount;
    mWidthsStale = true;
    return true;
}

bool cVXWinCombo::RemoveString(int32_t index) {
    if (index < 0 || index > mEntryCount - 1) {
        return false;
    }
    mEntries.erase(std::next(mEntries.begin(), index));
    --mEntryCount;
    mWidthsStale = true;
    return true;
}

// Removes only the first match when several entries share the text, because the lookup stops
// there.
bool cVXWinCombo::RemoveString(const cIVXString& text) {
    int32_t index = -1;
    if (!GetIndexFromString(index, text)) {
        return false;
    }
    mWidthsStale = true;
    return RemoveString(index);
}

bool cVXWinCombo::RemoveStrings(int32_t first, uint32_t count) {
    if (first < 0 || first > mEntryCount - 1) {
        return false;
    }
    // The minimum is taken in 64 bits so that a huge unsigned count doesn't turn negative. With 5
    // entries, first 3 and count 0xFFFFFFFF, it is min(4294967295, 2) = 2. A count of 0 erases
    // nothing and still succeeds.
    const int32_t removed = int32_t(std::min<int64_t>(count, mEntryCount - first));
    const auto from = std::next(mEntries.begin(), first);
    mEntries.erase(from, std::next(from, removed));
    mEntryCount -= removed;
    mWidthsStale = true;
    return true;
}

bool cVXWinCombo::RemoveAllStrings() {
    mEntries.clear();
    mEntryCount = 0;
    // No entry is left to point at, so the selection goes back to -1. The text field keeps what it
    // shows and no notification is sent.
    mSelection = -1;
    mWidthsStale = true;
    return true;
}

bool cVXWinCombo::GetCount(uint32_t& count) {
    count = uint32_t(mEntryCount);
    return true;
}

bool cVXWinCombo::GetStringFromIndex(int32_t index, cIVXString& text) {
    const cListEntry* entry = get_entry_from_index(index);
    if (entry == nullptr) {
        return false;
    }
    text.Copy(entry->text);
    return true;
}

bool cVXWinCombo::GetStringFromIndex(int32_t index, cIVXString& text, uint32_t& id) {
    const cListEntry* entry = get_entry_from_index(index);
    if (entry == nullptr) {
        return false;
    }
    text.Copy(entry->text);
    id = entry->id;
    return true;
}

// Returns the first match; on failure the caller's index is left untouched, so test the result
// before using it.
bool cVXWinCombo::GetIndexFromString(int32_t& index, const cIVXString& text) {
    int32_t at = 0;
    for (const cListEntry& entry : mEntries) {
        if (entry.text.IsEqual(text, true)) {
            index = at;
            return true;
        }
        ++at;
    }
    return false;
}

bool cVXWinCombo::GetIndexFromID(int32_t& index, uint32_t id) {
    int32_t at = 0;
    for (const cListEntry& entry : mEntries) {
        if (entry.id == id) {
            index = at;
            return true;
        }
        ++at;
    }
    return false;
}

// ---- Selection and notification ------------------------------------------------------------------------

void cVXWinCombo::show_entry(const cListEntry& entry) {
    if (cIVXWinTextEdit* field = get_text_edit()) {
        // Trimming works on a copy: the entry keeps its spaces, and GetStringFromIndex still
        // returns them.
        cKJString shown(entry.text.Data(), entry.text.Strlen());
        shown.Trim();
        field->SetText(shown.Data(), shown.Strlen(), false);
    }
}

// A bad index is refused before anything changes. The arrow keys and do_drop_down rely on this
// instead of checking the range themselves. Choosing the current entry again still notifies.
bool cVXWinCombo::SetSelection(int32_t index, bool notify) {
    const cListEntry* entry = get_entry_from_index(index);
    if (entry == nullptr) {
        return false;
    }
    mSelection = index;
    show_entry(*entry);
    InvalidateSelf();
    if (notify) {
        // Sent last, so a target that asks for the selection in reply already gets the new one.
        send_combo_changed_msg();
    }
    return true;
}

// Succeeds even without a selection: index is then -1 and text stays as the caller passed it.
bool cVXWinCombo::GetSelection(int32_t& index, cIVXString& text) {
    index = mSelection;
    GetStringFromIndex(mSelection, text);
    return true;
}

bool cVXWinCombo::send_combo_changed_msg() {
    SendMsg(GetNotificationTarget(), kWinMsgCommand, kComboMsgChanged, GetID(), 0);
    return true;
}

// ---- Input
// --------------------------------------------------------------------------------------------------

bool cVXWinCombo::VXOnMouseDownL(int32_t, int32_t, uint32_t) {
    do_drop_down();
    return true;
}

// Arrow keys are consumed even at the ends, where SetSelection refuses the step. From -1, Down
// selects entry 0 and Up tries -2, which does nothing. Other keys go to the notification target,
// whose answer is returned.
bool cVXWinCombo::VXOnKeyDown(uint32_t key, uint32_t flags) {
    if (key == kKeyUp) {
        SetSelection(mSelection - 1, true);
        return true;
    }
    if (key == kKeyDown) {
        if ((flags & kKeyFlagAlt) != 0) {
            do_drop_down();
        } else {
            SetSelection(mSelection + 1, true);
        }
        return true;
    }
    return SendMsg(GetNotificationTarget(), kWinMsgKeyDown, key, flags, 0);
}

bool cVXWinCombo::VXOnKeyUp(uint32_t key, uint32_t flags) {
    return SendMsg(GetNotificationTarget(), kWinMsgKeyUp, key, flags, 0);
}

bool cVXWinCombo::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case cIVXWinTextEdit::kMsgKeyPassedOn:
        send_combo_changed_msg();
        return true;
    case cIVXWinTextEdit::kMsgLeftClick:
    case cIVXWinTextEdit::kMsgRightClick:
        // In an editable combo a click in the field doesn't open the list; there the list opens
        // from the combo's own mouse or key handler.
        if (!mEditable) {
            do_drop_down();
        }
        return true;
    default:
        return cVXWin::DoMessage(message);
    }
}

// ---- The drop-down list
// ----------------------------------------------------------------------------------------

bool cVXWinCombo::do_drop_down() {
    // Refuses a second list while the modal one is still running.
    if (mListOpen) {
        return false;
    }
    cKJAutoRefCount<cVXWinListBox> list(new cVXWinListBox(true));
    if (list == nullptr) {
        return false;
    }
    mListOpen = true;
    // The strip offset is two button widths while the list is open and one after it closes: with a
    // strip at 0 and a width of 16, 32 and then 16.
    mFrameLeft = mStripLeft + 2 * mButtonWidth;
    InvalidateSelf();

    const cKJRect absolute = GetAreaAbsolute();
    int32_t width = absolute.Width();
    if ((mComboFlags & kComboFlagAutoWidth) != 0) {
        // Measuring every entry is put off until an auto-width list opens, and is repeated only
        // after the entries have been marked as changed.
        if (mWidthsStale) {
            mWidestEntry = 0;
            if (mFont != nullptr) {
                for (const cListEntry& entry : mEntries) {
                    mWidestEntry =
                        std::max(mWidestEntry, mFont->GetStringWidth(entry.text.Data(), entry.text.Strlen()));
                }
            }
            mWidthsStale = false;
        }
        // A combo 100 wide with a widest entry of 180 gives 188; a main window 150 wide then caps
        // it at 134. The cap can also make the list narrower than the combo.
        width = std::max(width, mWidestEntry + kAutoWidthMargin);
        cIVXWin* main = GetMainWindow();
        // At least one pixel: a main window narrower than the margin would give a negative width.
        const int32_t cap =
            main != nullptr ? std::max(main->GetW() - kMainWindowMargin, 1) : kCapWithoutMainWindow;
        width = std::min(width, cap);
    }
    cIVXWin* window = list->AsIVXWin();
    window->SetID(kComboListID);
    window->SetArea(absolute.left, absolute.bottom, absolute.left + width, absolute.bottom + GetH());
    window->SetFillColor(GetFillColor());

    list->SetFont(mFont);
    for (const auto& [mine, theirs] :
         {std::pair{kComboColorText, cIVXWinListBox::kListBoxColorText},
          std::pair{kComboColorTextDisabled, cIVXWinListBox::kListBoxColorTextDisabled},
          std::pair{kComboColorTextHilited, cIVXWinListBox::kListBoxColorTextSelected}}) {
        // Unset colours are skipped, so the list keeps its own for them.
        if (mColors[mine] != kUnsetColor) {
            list->SetColor(theirs, cKJColor(mColors[mine]));
        }
    }
    list->SetOutlineDrawing(true);
    if (mColors[kComboColorOutline] != kUnsetColor) {
        list->SetColor(cIVXWinListBox::kListBoxColorOutlineTopLeft, cKJColor(mColors[kComboColorOutline]));
        list->SetColor(cIVXWinListBox::kListBoxColorOutlineBottomRight,
                       cKJColor(mColors[kComboColorOutline]));
    }
    if (mColors[kComboColorHighlight] != kUnsetColor) {
        list->SetColor(cIVXWinListBox::kListBoxColorHighlight, cKJColor(mColors[kComboColorHighlight]));
    }
    list->SetScrollbarGutters(0, 0);
    list->SetTextGutters(mTextGutterX, mTextGutterY);

    // Without its private buffer while it fills, the list does not redraw it for every entry.
    window->SetFlag(kWinFlagPBuff, false);
    for (const cListEntry& entry : mEntries) {
        // Appending with -2 keeps the combo's order, which lets the list's result serve as a combo
        // index. The ids are not needed there, so 0 is passed.
        list->InsertString(entry.text, -2, 0);
    }
    window->SetFlag(kWinFlagPBuff, true);
    list->SetSelection(mSelection, false);

    // The lowest 32-bit value is never a valid index, so without a window manager SetSelection
    // refuses it and the old selection stays.
    int32_t result = int32_t(0x80000000);
    if (cIVXWinMgr* manager = GetWindowManager()) {
        result = manager->DoModalWin(window);
    }
    // Runs while mListOpen is still set, so a target that reacts by opening the drop-down again is
    // turned away.
    SetSelection(result, true);
    // Shutdown needs the object, so it comes before the reference is dropped.
    list->Shutdown();
    list = nullptr;

    mListOpen = false;
    mFrameLeft = mStripLeft + mButtonWidth;
    InvalidateSelf();
    return true;
}
