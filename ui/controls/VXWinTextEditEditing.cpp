// The text editor's keys, typed characters, mouse, selection, clipboard, undo and redo, sounds and
// notifications.
#include <algorithm>

#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXClipboard.h"
#include "text/KJTextEncoding.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

// These are bits of one modifiers word and can be combined: 3 means Shift and Control together.
constexpr uint32_t kShift = 1;
constexpr uint32_t kControl = 2;
constexpr uint32_t kAlt = 4;

// Key numbers, not characters: 67 is the C key whether or not Shift is held. Typed text arrives
// separately through VXOnCharacter().
constexpr uint32_t kKeyBackspace = 8;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyPageUp = 33;
constexpr uint32_t kKeyPageDown = 34;
constexpr uint32_t kKeyEnd = 35;
constexpr uint32_t kKeyHome = 36;
constexpr uint32_t kKeyLeft = 37;
constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyRight = 39;
constexpr uint32_t kKeyDown = 40;
constexpr uint32_t kKeyInsert = 45;
constexpr uint32_t kKeyDelete = 46;
constexpr uint32_t kKeyC = 67;
constexpr uint32_t kKeyV = 86;
constexpr uint32_t kKeyX = 88;
constexpr uint32_t kKeyY = 89;
constexpr uint32_t kKeyZ = 90;

constexpr uint32_t kMsgKeyDown = 5;
constexpr uint32_t kMsgKeyUp = 6;

constexpr int32_t kSoundFiltered = 0;
constexpr int32_t kSoundNothing = 1;
constexpr int32_t kSoundNoMove = 2;
constexpr int32_t kSoundNoUndo = 3;

// Only the space and the line break end a word for SelectCurrentWord(), so punctuation and tabs
// belong to it: "a,b" is a single word.
bool is_word_separator(char byte) {
    return byte == ' ' || byte == '\n';
}

} // namespace

void cVXWinTextEdit::notify(uint32_t type, uintptr_t word2, uintptr_t word3) {
    // The pointer is converted to the interface type before it becomes an integer. A receiver has
    // to cast it back to that same type, as the address may differ between base classes.
    SendMsg(GetNotificationTarget(), type, reinterpret_cast<uintptr_t>(static_cast<cIVXWinTextEdit*>(this)),
            word2, word3);
}

void cVXWinTextEdit::notify_changed() {
    if ((mStyle & kNotifyOnChange) != 0) {
        notify(kMsgTextChanged, 0, 0);
    }
}

// Called after the caret has moved. Extending moves only selectionEnd and leaves selectionStart as
// the anchor, which may lie before or after the caret.
void cVXWinTextEdit::collapse_or_extend(bool extend) {
    if (extend) {
        mPosition.selectionEnd = mPosition.index;
    } else {
        collapse();
    }
}

bool cVXWinTextEdit::SetSoundID(int32_t index, int32_t id) {
    // The bounds match the four sound constants above. An ID of 0 switches that sound off, as
    // VXPlaySound() then returns early.
    if (index < 0 || index > 3) {
        return false;
    }
    mSoundIDs[index] = uint32_t(id);
    return true;
}

bool cVXWinTextEdit::VXPlaySound(int32_t index) {
    if (index < 0 || index > 3 || mSoundIDs[index] == 0) {
        return false;
    }
    // Nothing in these programs registers a sound service; without one no sound plays.
    return KJ::PlayControlSound(cIVXSoundService::kCategoryText, mSoundIDs[index]);
}

// ---- Keys
// --------------------------------------------------------------------------------------------------

bool cVXWinTextEdit::key_delete(bool backspace) {
    // Copied before anything is removed, so that Undo can bring back both the caret and the
    // selection.
    const InsertionPosition saved = mPosition;
    if (selection_empty()) {
        const uint32_t length = mText.Strlen();
        if (backspace && mPosition.index == 0) {
            VXPlaySound(kSoundNothing);
        } else if (!backspace && mPosition.index >= length) {
            VXPlaySound(kSoundNothing);
        } else {
            // From here on at least one character can be removed: the two checks above have ruled
            // out the start of the text for Backspace and its end for Delete.
            uint32_t at = std::min(mPosition.index, length);
            if (backspace) {
                // Steps back over a whole character, not a byte: in UTF-8 "aé" with the caret at
                // 3, the previous character is 2 bytes long and at becomes 1. The clamp keeps the
                // step at one byte or more and stops it from passing the start.
                at -= std::clamp<uint32_t>(GetPreviousCharLength(mText.Data() + at, at, mCodePage), 1, at);
            }
            cKJString removed;
            if (RemoveChar(at, backspace, &removed) && removed.Strlen() > 0) {
                // The record is added only if something was really removed, so Undo never has an
                // empty step from here.
                AddUndoRecordForTextTextDeletion(saved, at, removed.Data(), removed.Strlen());
            } else {
                VXPlaySound(kSoundNothing);
            }
        }
    } else {
        // The lower bound is read first because it is needed again after the removal, when the
        // selection bounds no longer describe the text.
        const uint32_t low = selection_low();
        cKJString removed;
        if (RemoveText(low, selection_high() - low, &removed) > 0) {
            AddUndoRecordForTextTextDeletion(saved, low, removed.Data(), removed.Strlen());
        } else {
            VXPlaySound(kSoundNothing);
        }
        SetInsertionIndex(low);
    }
    collapse();
    // An edit ends a run of vertical moves, so the next Up or Down measures the caret afresh.
    mRememberedCaretX = -1;
    notify_changed();
    return true;
}

// Moves by a line or a page. When no move is possible but a selection exists, the key still does
// its work on the selection, and only without one does the sound play.
bool cVXWinTextEdit::key_vertical(uint32_t key, uint32_t modifiers) {
    const bool up = key == kKeyUp || key == kKeyPageUp;
    const bool page = key == kKeyPageUp || key == kKeyPageDown;
    const uint32_t lines = GetLineCount();
    const uint32_t last = lines > 0 ? lines - 1 : 0;
    const bool canMove = up ? mPosition.line > 0 : mPosition.line < last;
    if (!canMove && selection_empty()) {
        VXPlaySound(kSoundNoMove);
        return true;
    }
    if (canMove) {
        int32_t x = 0;
        int32_t y = 0;
        // Takes the caret's current horizontal position before the line changes, since the target
        // column is found from it.
        GetPositionFromLineAndColumn(mPosition.line, mPosition.column, x, y);
        uint32_t line = mPosition.line;
        if (!page) {
            line = up ? line - 1 : line + 1;
        } else if (up) {
            line = line < mVisibleLineCount ? 0 : line - mVisibleLineCount;
        } else {
            line = (lines > mVisibleLineCount && line < lines - mVisibleLineCount) ? line + mVisibleLineCount
                                                                                   : last;
        }
        if (mRememberedCaretX == -1) {
            mRememberedCaretX = x;
        }
        uint32_t column = 0;
        // Page moves use the present position, line moves the remembered one.
        GetColumnFromPosition(line, column, page ? x : mRememberedCaretX);
        mPosition.line = line;
        mPosition.column = column;
        // Line and column were chosen first, so the byte index has to be brought in step with them
        // before anything uses it.
        GetIndexFromLineAndColumn(line, column, mPosition.index);
        // The column found may lie behind the line break; the caret then has to step in front of
        // it to stay on this line.
        MoveInsertionPositionToBeforeReturnIfNecessary();
    }
    collapse_or_extend((modifiers & kShift) != 0);
    PutInsertionPositionInView();
    if (key == kKeyPageDown && (mStyle & kCaretVisible) != 0) {
        MakeCaretVisible();
    }
    InvalidateSelfAndParents();
    return true;
}

// Handles the editing and movement keys. Backspace, Delete, Insert and paste need kEditable, while
// the arrows, Home and End work with kNavigable alone, so a read-only text can still be walked
// through and selected.
bool cVXWinTextEdit::VXOnKeyDown(uint32_t key, uint32_t modifiers) {
    const bool shift = (modifiers & kShift) != 0;
    const bool control = (modifiers & kControl) != 0;
    const bool alt = (modifiers & kAlt) != 0;
    const bool editable = (mStyle & kEditable) != 0;
    const bool navigable = (mStyle & kNavigable) != 0;
    const bool singleLine = (mStyle & kSingleLine) != 0;
    const uint32_t length = mText.Strlen();
    switch (key) {
    case kKeyBackspace:
        return editable ? key_delete(true) : true;
    case kKeyDelete:
        return editable ? key_delete(false) : true;
    case kKeyReturn:
        // Return inserts nothing here. The line break comes in through VXOnCharacter(); this
        // branch only informs the target if it asked for that.
        if ((mStyle & kNotifyOnReturn) != 0) {
            notify(kMsgKeyPassedOn, kKeyReturn, 0);
        }
        return true;
    case kKeyEscape:
        if (!navigable) {
            return true;
        }
        // Escape drops the selection first and then hands the key on, so the target receives it in
        // either case.
        if (!selection_empty()) {
            collapse();
            InvalidateSelfAndParents();
        }
        return SendMsg(GetNotificationTarget(), kMsgKeyDown, kKeyEscape, modifiers, 0);
    case kKeyPageUp:
    case kKeyPageDown:
        return (editable && !singleLine) ? key_vertical(key, modifiers) : true;
    case kKeyUp:
    case kKeyDown:
        if (navigable && !singleLine) {
            return key_vertical(key, modifiers);
        }
        if ((mStyle & kNotifyOnChange) != 0) {
            notify(kMsgKeyPassedOn, key, 0);
        }
        return true;
    case kKeyEnd:
    case kKeyHome: {
        if (!navigable) {
            return true;
        }
        const bool end = key == kKeyEnd;
        const uint32_t count = GetCharacterCountOfLine(mPosition.line);
        const uint32_t target = end ? count : 0;
        if (target != mPosition.column || !selection_empty()) {
            if (control) {
                // Control sets the byte index directly, so line and column are derived from it.
                // The branch below goes the other way, from column to index.
                mPosition.index = end ? length : 0;
                recompute_line_and_column();
            } else if (target != mPosition.column) {
                mPosition.column = target;
                GetIndexFromLineAndColumn(mPosition.line, target, mPosition.index);
                if (end) {
                    // The character count of a line includes its line break, so End would
                    // otherwise place the caret behind it.
                    MoveInsertionPositionToBeforeReturnIfNecessary();
                }
            }
            collapse_or_extend(shift);
            PutInsertionPositionInView();
            MakeCaretVisible();
            InvalidateSelfAndParents();
        }
        mRememberedCaretX = -1;
        return true;
    }
    case kKeyLeft:
    case kKeyRight: {
        if (!navigable) {
            return true;
        }
        const bool left = key == kKeyLeft;
        // With a selection the key is processed even at the ends of the text, because the
        // selection may still have to be collapsed.
        const bool canMove = left ? mPosition.index > 0 : mPosition.index < length;
        if (canMove || !selection_empty()) {
            if (canMove) {
                // Alt goes to the start or end of the line and is tested before Control, so it
                // wins when both are held.
                if (alt) {
                    const uint32_t target = left ? 0 : GetCharacterCountOfLine(mPosition.line);
                    if (target != mPosition.column) {
                        mPosition.column = target;
                        GetIndexFromLineAndColumn(mPosition.line, target, mPosition.index);
                        if (!left) {
                            MoveInsertionPositionToBeforeReturnIfNecessary();
                        }
                    }
                } else if (control) {
                    IncrementInsertionPositionByWord(left ? -1 : 1);
                } else {
                    IncrementInsertionPositionByComposedCharacter(left ? -1 : 1);
                }
            }
            // Runs after the move, so without Shift the selection collapses at the new caret
            // position, not at one of its old edges.
            collapse_or_extend(shift);
            PutInsertionPositionInView();
            if (!left || (mStyle & kCaretVisible) != 0) {
                MakeCaretVisible();
            }
            InvalidateSelfAndParents();
        } else {
            VXPlaySound(kSoundNoMove);
        }
        mRememberedCaretX = -1;
        return true;
    }
    case kKeyInsert:
        if (editable && (mStyle & kAllowInsert) != 0) {
            // Flips the overwrite bit directly; InsertTextHighLevel() reads it at the next
            // insertion.
            mStyle ^= kOverwrite;
        }
        return true;
    case kKeyC:
    case kKeyX:
        // Copying is refused in password mode, which keeps the hidden text off the clipboard. Keys
        // pressed during a mouse drag are ignored as well, since the selection is still changing.
        if (control && !shift && !alt && (mStyle & kEnableClipboard) != 0 && (mStyle & kPasswordMode) == 0 &&
            !VXAmCapturing()) {
            if (selection_empty()) {
                // Cutting nothing removes nothing: the character after the caret is not on the clipboard.
                return true;
            }
            if (mClipboard != nullptr) {
                const uint32_t low = selection_low();
                mClipboard->SetClipboardText(cKJString(mText.Data() + low, selection_high() - low), true, 0);
            }
            if (key == kKeyX) {
                // Cutting goes through the Delete key, which brings the undo record and the
                // notification with it. Delete checks kEditable, so in a read-only editor this
                // removes nothing.
                VXOnKeyDown(kKeyDelete, 0);
            }
        }
        return true;
    case kKeyV:
        if (control && !shift && !alt && !VXAmCapturing() && (mStyle & kEnableClipboard) != 0 && editable &&
            mClipboard != nullptr) {
            cKJString pasted;
            if (mClipboard->GetClipboardText(pasted, 0)) {
                // Pasted text takes the same way as typed text: it replaces the selection and
                // makes one undo record.
                InsertTextHighLevel(pasted);
            }
        }
        return true;
    case kKeyY:
    case kKeyZ:
        // Shift is not tested, so Control with Shift and Z also undoes.
        if (control && !alt) {
            std::vector<UndoRedoAction>& list = key == kKeyZ ? mUndo : mRedo;
            // The list is looked at here only to choose the sound; Undo() and Redo() check it
            // again themselves.
            if (list.empty()) {
                VXPlaySound(kSoundNoUndo);
            } else if (key == kKeyZ) {
                Undo();
            } else {
                Redo();
            }
        }
        return true;
    default:
        return true;
    }
}

bool cVXWinTextEdit::VXOnKeyUp(uint32_t key, uint32_t modifiers) {
    if (key == kKeyEscape) {
        return SendMsg(GetNotificationTarget(), kMsgKeyUp, kKeyEscape, modifiers, 0);
    }
    return true;
}

// ---- Typed characters
// ------------------------------------------------------------------------------------------

bool cVXWinTextEdit::VXOnCharacter(char character) {
    // Bytes left over from an unfinished character are thrown away when the editor cannot be
    // edited, so they cannot join a later one.
    if ((mStyle & kEditable) == 0) {
        mPendingCharacter.FromChar("", 0);
        return false;
    }
    // Return arrives as 0x0D and is stored as the line feed used as line break throughout. Other
    // codes below 0x20, such as tab, are dropped.
    if (character == 0x0D) {
        character = 0x0A;
    } else if (static_cast<unsigned char>(character) < 0x20) {
        return true;
    }
    // Characters of several bytes arrive one byte at a time and are collected in
    // mPendingCharacter. For E2 82 AC the first byte starts the collection, the second is kept
    // waiting, and the third completes the character for insertion.
    if (mCodePage == kEncodingUTF8 || mCodePage >= 100) {
        const bool utf8 = mCodePage == kEncodingUTF8;
        const unsigned char byte = static_cast<unsigned char>(character);
        if (IsLeadByte(character, mCodePage)) {
            // A lead byte always starts a new character; an unfinished one before it is dropped.
            mPendingCharacter.FromChar(&character, 1);
            return true;
        }
        if (mPendingCharacter.Strlen() == 0) {
            // A UTF-8 continuation byte with no lead byte before it cannot form a character and is
            // ignored.
            if (utf8 && (byte & 0xC0) == 0x80) {
                return true;
            }
            mPendingCharacter.FromChar(&character, 1);
        } else if (utf8 && (byte & 0xC0) != 0x80) {
            // A single-byte character ends an unfinished one, which is dropped.
            mPendingCharacter.FromChar(&character, 1);
        } else {
            mPendingCharacter.Append(&character, 1);
            // The lead byte tells how many bytes follow; until that many have come, nothing is
            // inserted.
            if (mPendingCharacter.Strlen() < GetFollowByteCount(mPendingCharacter.Data()[0], mCodePage) + 1) {
                return true;
            }
        }
    } else {
        mPendingCharacter.FromChar(&character, 1);
    }
    // A character typed during a mouse drag is discarded, not kept for later.
    if (!VXAmCapturing()) {
        InsertTextHighLevel(mPendingCharacter);
    }
    // Emptied whether or not the text was inserted, so the next byte starts a new character.
    mPendingCharacter.FromChar("", 0);
    return false;
}

// The common path for typed and pasted text. It removes the selection or, in overwrite mode, one
// character, inserts the new text, and puts both changes into a single undo record.
bool cVXWinTextEdit::InsertTextHighLevel(const cIVXString& text) {
    // Only the first byte is examined: a text that begins with a line break is ignored whole in a
    // single-line editor, and just the selection is dropped.
    if ((mStyle & kSingleLine) != 0 && text.Strlen() > 0 && text.Data()[0] == '\n') {
        collapse();
        InvalidateSelfAndParents();
        return true;
    }
    const InsertionPosition saved = mPosition;
    cKJString replaced;
    // The index where the change starts. With a selection it moves to the lower end, as the caret
    // may stand at the upper one.
    uint32_t recordIndex = mPosition.index;
    if (!selection_empty()) {
        const uint32_t low = selection_low();
        RemoveText(low, selection_high() - low, &replaced);
        SetInsertionIndex(low);
        collapse();
        recordIndex = low;
    }
    // Overwriting applies only when no selection was replaced, so one insertion never removes
    // both. At the end of the text there is nothing to overwrite and the text simply grows.
    if ((mStyle & kOverwrite) != 0 && replaced.Strlen() == 0 && mPosition.index < mText.Strlen()) {
        RemoveChar(mPosition.index, false, &replaced);
    }
    // The number returned may be smaller than the length asked for, so the record uses this count
    // and not the length of text.
    const uint32_t inserted = InsertText(text.Data(), text.Strlen(), mPosition.index);
    if (inserted > 0) {
        AddUndoRecordForTextInsertion(saved, recordIndex, mText.Data() + recordIndex, inserted,
                                      replaced.Data(), replaced.Strlen());
    } else {
        VXPlaySound(kSoundNothing);
        // What was removed to make room is recorded, so Undo gives it back.
        if (replaced.Strlen() > 0) {
            AddUndoRecordForTextTextDeletion(saved, recordIndex, replaced.Data(), replaced.Strlen());
        }
    }
    collapse();
    mRememberedCaretX = -1;
    PutInsertionPositionInView();
    notify_changed();
    return true;
}

// ---- Mouse
// ---------------------------------------------------------------------------------------------------

void cVXWinTextEdit::place_caret_at_point(int32_t x, int32_t y) {
    uint32_t line = 0;
    uint32_t column = 0;
    GetLineAndColumnFromPosition(line, column, x, y);
    // Places the caret from line and column only; the callers decide afterwards what becomes of
    // the selection.
    SetInsertionLineAndColumn(line, column);
    MoveInsertionPositionToBeforeReturnIfNecessary();
}

bool cVXWinTextEdit::VXOnMouseDownL(int32_t x, int32_t y, uint32_t keys) {
    if ((mStyle & kNavigable) == 0) {
        notify(kMsgLeftClick, uintptr_t(intptr_t(x)), uintptr_t(intptr_t(y)));
        return true;
    }
    // The flag is needed besides the timer, since the elapsed time means nothing before a first
    // click.
    const bool doubleClick =
        mDoubleClickRunning && mDoubleClickTimer.GetElapsedTime() < kDoubleClickMilliseconds;
    if (doubleClick) {
        // A double click ends the pair, so a third quick click counts as a first one again.
        mDoubleClickTimer.Stop();
        mDoubleClickTimer.Reset();
        mDoubleClickRunning = false;
    } else {
        mDoubleClickTimer.Reset();
        mDoubleClickTimer.Start();
        mDoubleClickRunning = true;
    }
    // Capture marks the drag: VXOnMouseMove() extends the selection only while it is held, and
    // VXOnMouseUpL() gives it back.
    VXSetCapture();
    place_caret_at_point(x, y);
    // With Shift held the old anchor stays and the selection reaches to the clicked point;
    // otherwise the click sets a new anchor.
    collapse_or_extend((keys & kShift) != 0);
    if (doubleClick) {
        // Must follow the caret placement and the collapse, because it looks for the word around
        // the present index and replaces the selection.
        SelectCurrentWord();
    }
    InvalidateSelfAndParents();
    mRememberedCaretX = -1;
    return true;
}

bool cVXWinTextEdit::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    if ((mStyle & kNavigable) == 0) {
        return true;
    }
    if (VXAmCapturing()) {
        // The timer's messages lead to DoCursorScroll(), which lets scrolling go on while the
        // mouse is held still.
        StartScrollTimer();
        place_caret_at_point(x, y);
        // Moves within the same character change nothing and cause no repaint.
        if (mPosition.index != mPosition.selectionEnd) {
            mPosition.selectionEnd = mPosition.index;
            InvalidateSelfAndParents();
        }
    } else {
        StopScrollTimer();
    }
    return true;
}

bool cVXWinTextEdit::VXOnMouseUpL(int32_t, int32_t, uint32_t) {
    if ((mStyle & kNavigable) != 0 && VXAmCapturing()) {
        VXReleaseCapture();
        StopScrollTimer();
    }
    return true;
}

bool cVXWinTextEdit::VXOnMouseDownR(int32_t x, int32_t y, uint32_t) {
    if ((mStyle & kNavigable) == 0) {
        notify(kMsgRightClick, uintptr_t(intptr_t(x)), uintptr_t(intptr_t(y)));
    }
    return true;
}

bool cVXWinTextEdit::VXOnMouseWheel(int32_t, int32_t, uint32_t, int32_t delta) {
    // Scrolling is held back during a drag.
    if (VXAmCapturing()) {
        return true;
    }
    // Integer division: a turn below one step scrolls nothing.
    for (int32_t step = 0; step < delta / kWheelStep; ++step) {
        ScrollLineUp();
    }
    // At most one of the two loops runs, depending on the sign: a delta of twice the step scrolls
    // up two lines, its negative down two.
    for (int32_t step = 0; step < -(delta / kWheelStep); ++step) {
        ScrollLineDown();
    }
    return true;
}

bool cVXWinTextEdit::VXOnSetFocus(cIVXWin* previous) {
    InvalidateSelfAndParents();
    if ((mStyle & kNotifyOnGainedFocus) != 0) {
        notify(kMsgFocusGained, 0, 0);
    }
    return cVXWin::VXOnSetFocus(previous);
}

bool cVXWinTextEdit::VXOnKillFocus(cIVXWin* next) {
    InvalidateSelfAndParents();
    if ((mStyle & kNotifyOnLostFocus) != 0) {
        notify(kMsgFocusLost, 0, 0);
    }
    return cVXWin::VXOnKillFocus(next);
}

bool cVXWinTextEdit::SelectCurrentWord() {
    const char* text = mText.Data();
    const uint32_t length = mText.Strlen();
    if (length == 0) {
        return false;
    }
    // The end of the text does not count as a separator, and the length check keeps text[at]
    // within bounds.
    auto separator = [&](uint32_t at) { return at < length && is_word_separator(text[at]); };
    uint32_t index = std::min(mPosition.index, length);
    bool select = true;
    // A caret directly behind a word still selects it: in "ab cd" index 2 is the space, so the
    // search starts at 1 and selects 0 to 2. Between two separators nothing is selected.
    if (separator(index)) {
        if (index > 0 && !separator(index - 1)) {
            --index;
            mPosition.index = mPosition.selectionStart = mPosition.selectionEnd = index;
        } else {
            select = false;
        }
    }
    if (select) {
        uint32_t start = index;
        while (start > 0 && !separator(start - 1)) {
            --start;
        }
        uint32_t end = index;
        while (end < length && !separator(end)) {
            ++end;
        }
        mPosition.selectionStart = start;
        // The caret goes to the end of the word and the anchor to its start, so a following Shift
        // move extends from there.
        mPosition.selectionEnd = mPosition.index = end;
        FixInsertionPositionIfBroken();
    }
    PutInsertionPositionInView();
    return true;
}

// ---- Undo and redo
// ---------------------------------------------------------------------------------------------

bool cVXWinTextEdit::SetMaxUndoLevelCount(uint32_t count) {
    mMaxUndoLevels = count;
    return true;
}

bool cVXWinTextEdit::AddUndoRecordForTextInsertion(const InsertionPosition& position, uint32_t index,
                                                   const char*, uint32_t insertedLength, const char* replaced,
                                                   uint32_t replacedLength) {
    if ((mStyle & kAllowUndo) == 0) {
        return false;
    }
    if (mUndo.size() >= mMaxUndoLevels) {
        // Drops the oldest quarter at once instead of one record per edit: with a limit of 40, a
        // full list loses 10 records and then takes the new one.
        mUndo.erase(mUndo.begin(), mUndo.begin() + ptrdiff_t(mUndo.size() / 4));
    }
    UndoRedoAction action;
    action.hasInsertion = true;
    // Only the place and length of the inserted text are stored. The text is still in the editor,
    // and apply_undo_record() copies it out when it is removed.
    action.insertionIndex = index;
    action.insertionLength = insertedLength;
    if (replaced != nullptr && replacedLength > 0) {
        action.hasDeletion = true;
        // Removed and inserted text share one index, because the new text went in where the old
        // one was taken out.
        action.deletionIndex = index;
        action.deletedText.FromChar(replaced, replacedLength);
    }
    action.position = position;
    mUndo.push_back(std::move(action));
    // A new edit makes the redo records useless, as their indexes refer to a text that no longer
    // exists.
    mRedo.clear();
    return true;
}

bool cVXWinTextEdit::AddUndoRecordForTextTextDeletion(const InsertionPosition& position, uint32_t index,
                                                      const char* deleted, uint32_t deletedLength) {
    if ((mStyle & kAllowUndo) == 0) {
        return false;
    }
    UndoRedoAction action;
    action.hasDeletion = true;
    action.deletionIndex = index;
    action.deletedText.FromChar(deleted != nullptr ? deleted : "", deleted != nullptr ? deletedLength : 0);
    action.position = position;
    mUndo.push_back(std::move(action));
    mRedo.clear();
    return true;
}

// Undo and Redo are the same operation with the lists exchanged: the last record is taken from
// one, applied, and its inverse is put on the other. For "abcd" with "bc" replaced by "X", the
// record removes 1 byte at 1 and puts "bc" back; the inverse removes 2 bytes at 1 and restores
// "X".
bool cVXWinTextEdit::apply_undo_record(std::vector<UndoRedoAction>& from, std::vector<UndoRedoAction>& to) {
    if ((mStyle & kAllowUndo) == 0 || from.empty()) {
        return false;
    }
    UndoRedoAction record = std::move(from.back());
    from.pop_back();
    // The record is applied clamped to the text: the input-method code edits without records.
    UndoRedoAction inverse;
    // The present caret is kept in the inverse, so that applying it leads back to exactly this
    // state.
    inverse.position = mPosition;
    if (record.hasDeletion) {
        inverse.hasInsertion = true;
        inverse.insertionIndex = record.deletionIndex;
        inverse.insertionLength = record.deletedText.Strlen();
    }
    // The lines are laid out again from the line before each change; the result is that of a whole
    // layout, without scanning the lines that the change left alone.
    const bool laidOut = get_init_flag() && mFont != nullptr;
    // Has to be called before the text is changed, while the line table still matches it. It
    // starts one line early because, with wrapping, a change can let a word move up to the line
    // above.
    auto line_before = [&](uint32_t at) {
        uint32_t line = 0;
        uint32_t column = 0;
        GetLineAndColumnFromIndex(line, column, at);
        return line - 1;
    };
    // The insertion is taken out before the deleted text is put back. Both use the same index, so
    // the other order would erase the restored text.
    if (record.hasInsertion) {
        const uint32_t length = mText.Strlen();
        const uint32_t at = std::min(record.insertionIndex, length);
        // With a record of 4 bytes at index 5 and a text now 7 bytes long, only 2 bytes are
        // erased.
        const uint32_t count = std::min(record.insertionLength, length - at);
        inverse.hasDeletion = true;
        inverse.deletionIndex = record.insertionIndex;
        // Copied before the erase below, as this is the only remaining source of the text that the
        // inverse needs.
        inverse.deletedText.FromChar(mText.Data() + at, count);
        const uint32_t first = line_before(at);
        text_changed_at(at);
        mText.Erase(at, count);
        if (laidOut) {
            relayout_after_edit(first, at, count, 0);
        }
    }
    if (record.hasDeletion) {
        const uint32_t at = std::min(record.deletionIndex, mText.Strlen());
        const uint32_t first = line_before(at);
        text_changed_at(at);
        mText.Insert(at, record.deletedText.Data(), record.deletedText.Strlen());
        if (laidOut) {
            AddFirstLineLength();
            relayout_after_edit(first, at, 0, record.deletedText.Strlen());
        }
    }
    // Pushed directly and not through the functions that add records, because those clear the redo
    // list and would cut the chain after one step.
    to.push_back(std::move(inverse));
    mPosition = record.position;
    if (!laidOut) {
        RecalculateAll();
    }
    FixInsertionPositionIfBroken();
    if (mLineStarts.empty()) {
        mFirstVisibleLine = 0;
    } else {
        mFirstVisibleLine = std::min<uint32_t>(mFirstVisibleLine, GetLineCount() - 1);
    }
    PutInsertionPositionInView();
    InvalidateSelfAndParents();
    notify_changed();
    return true;
}

bool cVXWinTextEdit::Undo() {
    return apply_undo_record(mUndo, mRedo);
}

bool cVXWinTextEdit::Redo() {
    return apply_undo_record(mRedo, mUndo);
}
