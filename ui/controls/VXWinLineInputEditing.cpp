// The line input's keys, typed bytes, mouse and focus.

#include <algorithm>

#include "text/KJTextEncoding.h"
#include "ui/controls/VXWinLineInput.h"

namespace {

constexpr uint32_t kKeyBackspace = 8;
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyEnd = 35;
constexpr uint32_t kKeyHome = 36;
constexpr uint32_t kKeyLeft = 37;
constexpr uint32_t kKeyRight = 39;
constexpr uint32_t kKeyDelete = 46;
// The combo box's interface: a read-only line input inside one hands its clicks on.
constexpr uint32_t kComboIID = 0x412CE496;
// Backspace that reaches the view start shows this many bytes before it again.
constexpr uint32_t kBackspaceViewStep = 10;

// The bytes of the UTF-8 character that a lead byte announces; 1 for any other byte.
uint32_t utf8_sequence_length(unsigned char byte) {
    // Each range has its own upper bound, so ASCII, continuation bytes, 0xFE and 0xFF all fall
    // through to 1. For example, 0xE2 announces 3 bytes and 0xC3 announces 2.
    return byte >= 0xFC && byte <= 0xFD   ? 6
           : byte >= 0xF8 && byte <= 0xFB ? 5
           : byte >= 0xF0 && byte <= 0xF7 ? 4
           : byte >= 0xE0 && byte <= 0xEF ? 3
           : byte >= 0xC0 && byte <= 0xDF ? 2
                                          : 1;
}

bool is_utf8_continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

} // namespace

// ---- Keys ------------------------------------------------------------------------------------------------

bool cVXWinLineInput::VXOnKeyDown(uint32_t key, uint32_t flags) {
    const bool shift = (flags & kKeyFlagShift) != 0;
    // Set by the branches that alter text, caret or selection; the single repaint after the switch
    // depends on it.
    bool changed = false;
    switch (key) {
    case kKeyBackspace:
        changed = key_backspace();
        break;
    case kKeyTab:
    case kKeyEscape:
        // Tab and Escape are not used here: the notification target gets them and its answer is
        // returned. Every other key returns true, even one that does nothing.
        return SendMsg(GetNotificationTarget(), kWinMsgKeyDown, key, flags, 0);
    case kKeyReturn:
        // The message goes out before the selection is collapsed, so its receiver still finds the
        // selection standing.
        if (mEditable) {
            send_line_input_completed_msg();
        }
        if (has_selection()) {
            mSelectionAnchor = mSelectionEnd = mCaret;
            UpdateViewLocation();
            changed = true;
        }
        break;
    case kKeyEnd:
    case kKeyHome: {
        const uint32_t target = key == kKeyEnd ? length() : 0;
        if (mCaret != target) {
            collapse_at(target);
            UpdateViewLocation();
            changed = true;
        }
        break;
    }
    case kKeyLeft:
    case kKeyRight:
        changed = key_move(key, shift);
        break;
    case kKeyDelete:
        // With a selection Delete and Backspace do the same thing, so both share one path; in a
        // read-only input that path only collapses the selection.
        if (has_selection()) {
            changed = key_backspace();
        } else if (mEditable && length() != 0) {
            const uint32_t count = GetCharLength(mText.Data() + mCaret, length() - mCaret, mCodePage);
            if (count != 0) {
                DeleteChar(mCaret + 1, count);
            }
            UpdateViewLocation();
            changed = true;
        }
        break;
    default:
        break;
    }
    if (changed) {
        InvalidateSelfAndParents();
    }
    return true;
}

// Both ends are read before the collapse, which would make them equal. A read-only input keeps its
// text and just loses the selection, and the result is true either way.
bool cVXWinLineInput::delete_selection() {
    const uint32_t low = selection_low();
    const uint32_t high = selection_high();
    // Collapsed first, so that the change's receiver sees offsets within the shortened text.
    collapse_at(low);
    if (mEditable) {
        DeleteChar(low + 1, high - low);
    }
    return true;
}

// Returns whether a repaint is due: false only when nothing is selected and the caret is at the
// start or the input is read-only.
bool cVXWinLineInput::key_backspace() {
    if (has_selection()) {
        delete_selection();
    } else {
        if (mCaret == 0 || !mEditable) {
            return false;
        }
        // The pointer is the caret and the length is what lies before it, because the character is
        // measured backwards. At least one byte is taken, so a measured length of 0 still makes
        // progress.
        const uint32_t count = std::max(1u, GetPreviousCharLength(mText.Data() + mCaret, mCaret, mCodePage));
        // The caret moves first, so the deletion starts from its new place: with the caret at 5
        // and a two-byte character, the caret becomes 3 and DeleteChar gets 4 and 2.
        collapse_at(mCaret - count);
        DeleteChar(mCaret + 1, count);
        // The caret has reached the left edge, where the text before it is hidden. A caret at 25
        // asks for a view start of 15, one at 6 asks for 0.
        if (mViewStart == mCaret) {
            // The step back lands on a character's first byte.
            mViewStart = character_start(mCaret > kBackspaceViewStep ? mCaret - kBackspaceViewStep : 0);
        }
    }
    UpdateViewLocation();
    return true;
}

// A plain arrow sets a new cursor location. With shift, caret and selection end move by the same
// byte count while the anchor stays, which grows or shrinks the selection. At either end of the
// text a shifted arrow reports no change, but a plain one still sets the location and repaints.
bool cVXWinLineInput::key_move(uint32_t key, bool shift) {
    const uint32_t size = length();
    if (key == kKeyLeft) {
        if (mCaret == 0) {
            if (shift) {
                return false;
            }
            SetCursorLoc(0);
        } else {
            const uint32_t count =
                std::max(1u, GetPreviousCharLength(mText.Data() + mCaret, mCaret, mCodePage));
            if (shift) {
                mCaret -= count;
                if (mSelectionEnd > 0) {
                    mSelectionEnd -= std::min(count, mSelectionEnd);
                }
            } else {
                SetCursorLoc(mCaret - count);
            }
        }
    } else {
        if (mCaret >= size) {
            if (shift) {
                return false;
            }
            SetCursorLoc(size);
        } else {
            const uint32_t count =
                std::max(1u, GetCharLength(mText.Data() + mCaret, size - mCaret, mCodePage));
            if (shift) {
                mCaret = std::min(mCaret + count, size);
                if (mSelectionEnd < size) {
                    mSelectionEnd = std::min(mSelectionEnd + count, size);
                }
            } else {
                SetCursorLoc(mCaret + count);
            }
        }
    }
    UpdateViewLocation();
    return true;
}

// ---- Typed bytes -----------------------------------------------------------------------------------------

bool cVXWinLineInput::VXOnCharacter(char character) {
    // char may be signed, so the byte is made unsigned before the range tests; otherwise 0xE2
    // could compare as a negative number.
    const auto byte = static_cast<unsigned char>(character);
    if (!mEditable) {
        return false;
    }
    const bool utf8 = mCodePage == kEncodingUTF8;
    if (mRefusedContinuations > 0) {
        // The rest of a character the limit refused goes with its lead byte.
        if (utf8 && is_utf8_continuation(byte)) {
            --mRefusedContinuations;
            return false;
        }
        // Any other byte starts something new, so the leftover count is dropped and the byte is
        // handled normally.
        mRefusedContinuations = 0;
    }
    if (byte < 0x20) {
        VXPlaySound(kLineInputSndInvalidChar);
        return false;
    }
    if (mCharacterLimit != kNoLimit) {
        // The limit counts bytes, and a lead byte is charged for its whole character so that no
        // partial character is stored. With a limit of 10 and 9 bytes held, 0xE2 needs 3, is
        // refused, and the next two continuation bytes are swallowed.
        const uint32_t size = utf8 ? utf8_sequence_length(byte) : 1;
        // Selected bytes are about to be replaced, so they don't count against the limit. The sum
        // is 64-bit and can't wrap.
        const uint64_t kept = uint64_t(length()) - (selection_high() - selection_low());
        if (kept + size > mCharacterLimit) {
            VXPlaySound(kLineInputSndLimit);
            mRefusedContinuations = size - 1;
            return false;
        }
    }
    if (has_selection()) {
        // This runs only after the limit check, so a character refused for length leaves the
        // selection intact.
        VXOnKeyDown(kKeyBackspace, 0);
    }
    if (!InsertChar(character, mCaret)) {
        return false;
    }
    collapse_at(std::min(mCaret + 1, length()));
    UpdateViewLocation();
    InvalidateSelfAndParents();
    return true;
}

// ---- Mouse and focus -------------------------------------------------------------------------------------

bool cVXWinLineInput::VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) {
    // A read-only input takes no capture and moves no caret. The parent is queried just to learn
    // whether it is a combo box; the reference obtained is dropped at the end of the block.
    if (!mEditable) {
        cIVXWin* parent = GetParentWin();
        cKJAutoRefCount<cIVXUnknown> combo;
        if (parent != nullptr && parent->QueryInterface(kComboIID, combo.AsPPVoidParam())) {
            return SendMsg(GetNotificationTarget(), kWinMsgMouseDownL, uintptr_t(x), uintptr_t(y), flags);
        }
        return true;
    }
    if (VXSetCapture()) {
        const uint32_t offset = FindTextIndexFromCursorLocation(x);
        // Shift keeps the anchor and extends the selection to the clicked offset; a plain click
        // sets a new location.
        if ((flags & kKeyFlagShift) != 0) {
            mCaret = mSelectionEnd = offset;
        } else {
            SetCursorLoc(offset);
        }
        UpdateViewLocation();
        InvalidateSelfAndParents();
    }
    return true;
}

// Ends a drag begun by the press. Only the selection end is updated; the caret stays where the
// press put it.
bool cVXWinLineInput::VXOnMouseUpL(int32_t x, int32_t, uint32_t) {
    if (VXAmCapturing()) {
        VXReleaseCapture();
        mSelectionEnd = FindTextIndexFromCursorLocation(x);
    }
    return true;
}

bool cVXWinLineInput::VXOnMouseMove(int32_t x, int32_t, uint32_t) {
    if (VXAmCapturing()) {
        const uint32_t offset = FindTextIndexFromCursorLocation(x);
        // Movement within the same character position causes no repaint.
        if (offset != mSelectionEnd) {
            mSelectionEnd = offset;
            InvalidateSelfAndParents();
        }
    }
    return true;
}

bool cVXWinLineInput::VXOnSetFocus(cIVXWin*) {
    if (!mEditable) {
        return false;
    }
    InvalidateSelfAndParents();
    return true;
}

// VXPaint draws the caret and the selection only while the input has the focus, so losing it needs
// a repaint.
bool cVXWinLineInput::VXOnKillFocus(cIVXWin*) {
    InvalidateSelfAndParents();
    return true;
}
