/*
 * Works out how much text fits in the editor, measures lines in pixels and moves the view over the
 * text. The view's place is held in mFirstVisibleLine, together with mHorizontalScroll in pixels
 * for multi-line text or mFirstVisibleByte for a single line. A scroll that moves lines or pixels
 * ends in after_scroll, which updates the bars and asks for a redraw, while
 * PutInsertionPositionInView makes the view follow the caret. For drag scrolling, a periodic timer
 * posts messages to the window, and DoCursorScroll moves the view when the pointer is outside it.
 */
#include "ui/controls/VXWinTextEdit.h"

#include <algorithm>

#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "text/KJTextEncoding.h"

// ---- Visible area and gutters
// -------------------------------------------------------------------------------

uint32_t cVXWinTextEdit::calculate_visible_width() {
    // Signed 64-bit arithmetic lets the result go below zero instead of wrapping. A width of 200
    // with a 16-pixel bar and gutters of 4 leaves 176; gutters of 150 would give a negative
    // number, which becomes 0.
    const int64_t width = int64_t(GetW()) - vertical_bar_width() - 2 * int64_t(mGutterX);
    return width > 0 ? uint32_t(width) : 0;
}

uint32_t cVXWinTextEdit::calculate_visible_height() {
    const int64_t height = int64_t(GetH()) - horizontal_bar_height() - 2 * int64_t(mGutterY);
    return height > 0 ? uint32_t(height) : 0;
}

bool cVXWinTextEdit::GetTextArea(cKJRect& area) {
    area = cKJRect{int32_t(mGutterX), int32_t(mGutterY), int32_t(mGutterX + mVisibleWidth),
                   int32_t(mGutterY + mVisibleHeight)};
    return true;
}

bool cVXWinTextEdit::SetTextGutterX(uint32_t pixels) {
    if (pixels == mGutterX) {
        return true;
    }
    mGutterX = pixels;
    // The new width is stored before RecalculateAll runs, so nothing in it reads the width that
    // belonged to the old gutter.
    mVisibleWidth = calculate_visible_width();
    RecalculateAll();
    if (get_init_flag()) {
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinTextEdit::SetTextGutterY(uint32_t pixels) {
    if (pixels == mGutterY) {
        return true;
    }
    // The visible height and line count follow at the next full layout.
    mGutterY = pixels;
    if (get_init_flag()) {
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinTextEdit::ResizeWindowForExactLineHeights() {
    const int64_t room = int64_t(GetH()) - 2 * int64_t(mGutterY);
    // Rounds the text room down to whole lines, but to no less than one. A height of 107 with
    // gutters of 2 and lines of 20 has room for 103 pixels, so 5 lines, and the new height is 4 +
    // 100 = 104. A line height of 0 counts as 1 to keep the division valid.
    const int64_t lineHeight = std::max<int64_t>(mLineHeight, 1);
    const int64_t lines = std::max<int64_t>(room / lineHeight, 1);
    if (room != lines * lineHeight) {
        SetH(int32_t(2 * int64_t(mGutterY) + lines * lineHeight));
    }
    SetScrollBarSizes();
    SetScrollBarValues(true);
    InvalidateSelfAndParents();
    return true;
}

// ---- Measuring
// ----------------------------------------------------------------------------------------------

bool cVXWinTextEdit::scrolls_horizontally() const {
    return has_horizontal_bar() || (mStyle & kWrapped) == 0 || (mStyle & kSingleLine) != 0;
}

int32_t cVXWinTextEdit::GetPixelWidthOfLongestLine(bool all) {
    const uint32_t count = GetLineCount();
    uint32_t first = 0;
    uint32_t last = count;
    if (!all) {
        // The sum is made in 64 bits and cut to the line count, so a window taller than the
        // remaining text does not read past mLineStarts.
        first = std::min(mFirstVisibleLine, count);
        last = uint32_t(std::min<uint64_t>(uint64_t(first) + mVisibleLineCount, count));
    }
    int32_t widest = 0;
    for (uint32_t line = first; line < last; ++line) {
        widest = std::max(widest, width_of(mText.Data() + mLineStarts[line], GetCharacterCountOfLine(line)));
    }
    return widest;
}

bool cVXWinTextEdit::GetHorizontalLineMetrics(uint32_t line, int32_t scroll, uint32_t& start, uint32_t& end,
                                              int32_t& offset) {
    if (line >= GetLineCount()) {
        return false;
    }
    // Finds the part of the line that shows at this scroll: start and end are offsets into mText,
    // and offset is the x of the first character against the left edge, zero or negative. With
    // characters 10 wide and a scroll of 25, the first two are skipped and the third starts at 20
    // - 25 = -5.
    const char* text = mText.Data() + mLineStarts[line];
    const uint32_t count = GetCharacterCountOfLine(line);
    // Widths add up over composed characters (the font measures a base with its marks as one), so the
    // walk measures one character at a time instead of the whole prefix again.
    auto step_at = [&](uint32_t at) {
        // At least 1, so that a length of zero cannot stall the loops below.
        return std::max<uint32_t>(GetComposedCharLength(text + at, count - at, mCodePage), 1);
    };
    uint32_t first = 0;
    int32_t firstLeft = 0;
    offset = 0;
    if (scroll > 0) {
        while (first < count) {
            const uint32_t step = std::min(step_at(first), count - first);
            const int32_t right = firstLeft + width_of(text + first, step);
            // The walk stops at the last character even when the scroll lies beyond it, so only an
            // empty line reaches the case where first equals count.
            if (right > scroll || first + step >= count) {
                break;
            }
            firstLeft = right;
            first += step;
        }
        offset = firstLeft - scroll;
    }
    start = mLineStarts[line] + first;
    if (first >= count) {
        end = start;
        return true;
    }
    // The distance to cover from the left of the first character to the right edge of the view. In
    // the example, a visible width of 50 gives 50 + 25 - 20 = 55, so six characters are taken and
    // the last one crosses the edge.
    const int64_t reach = int64_t(mVisibleWidth) + scroll - firstLeft;
    uint32_t at = first;
    int64_t width = 0;
    while (at < count) {
        const uint32_t step = std::min(step_at(at), count - at);
        width += width_of(text + at, step);
        at += step;
        if (width >= reach) {
            break;
        }
    }
    end = mLineStarts[line] + at;
    return true;
}

void cVXWinTextEdit::text_changed_at(uint32_t index) {
    // A change at or before the end of the measured prefix makes its width stale. With a prefix of
    // 9 bytes starting at 100, a change at 109 drops it and one at 110 keeps it. The end itself
    // counts because a mark inserted there could join the character before it.
    if (index <= uint64_t(mPrefixStart) + mPrefixLength) {
        mPrefixKnown = false;
    }
}

int32_t cVXWinTextEdit::prefix_width(uint32_t start, uint32_t column) {
    const char* text = mText.Data() + start;
    // Widths add up only where a composed character begins, so the prefix ends one composed character
    // before the caret: an insertion at the caret leaves it whole.
    uint32_t kept = 0;
    if (column > 0) {
        const uint32_t last =
            std::max<uint32_t>(GetPreviousComposedCharLength(text + column, column, mCodePage), 1);
        kept = column - std::min(column, last);
    }
    int32_t keptWidth = 0;
    // Typing at the end of a line measures only a little text: with single-byte characters, going
    // from column 10 to 11 extends the kept 9 bytes to 10 and then measures the last one. A caret
    // that moves back or to another line is measured from the line start. The test compares places
    // and not contents, so edits have to be reported through text_changed_at.
    if (mPrefixKnown && mPrefixStart == start && mPrefixLength <= kept) {
        keptWidth = mPrefixWidth + width_of(text + mPrefixLength, kept - mPrefixLength);
    } else {
        keptWidth = width_of(text, kept);
    }
    mPrefixKnown = true;
    mPrefixStart = start;
    mPrefixLength = kept;
    mPrefixWidth = keptWidth;
    return keptWidth + width_of(text + kept, column - kept);
}

// ---- Scrolling
// ------------------------------------------------------------------------------------------------

bool cVXWinTextEdit::after_scroll() {
    // Scrolling changes neither the line count nor any width, so only the positions are sent and
    // the longest line is not measured again.
    SetScrollBarValues(false);
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinTextEdit::ScrollLineUp() {
    if (mFirstVisibleLine == 0) {
        return false;
    }
    --mFirstVisibleLine;
    return after_scroll();
}

bool cVXWinTextEdit::ScrollLineDown() {
    // Signed arithmetic matters here: text shorter than the window gives a negative number, which
    // unsigned values would turn into a huge one.
    if (int64_t(GetLineCount()) - mFirstVisibleLine - mVisibleLineCount < 1) {
        return false;
    }
    ++mFirstVisibleLine;
    return after_scroll();
}

bool cVXWinTextEdit::ScrollPageUp() {
    if (mFirstVisibleLine == 0) {
        return false;
    }
    mFirstVisibleLine = mFirstVisibleLine < mVisibleLineCount ? 0 : mFirstVisibleLine - mVisibleLineCount;
    return after_scroll();
}

bool cVXWinTextEdit::ScrollPageDown() {
    const int64_t lines = GetLineCount();
    if (lines - mFirstVisibleLine - mVisibleLineCount < 1) {
        return false;
    }
    if (int64_t(mFirstVisibleLine) < lines - mVisibleLineCount) {
        mFirstVisibleLine += mVisibleLineCount;
    } else {
        mFirstVisibleLine = uint32_t(lines - 1);
    }
    return after_scroll();
}

bool cVXWinTextEdit::ScrollToStart() {
    if (mFirstVisibleLine == 0 && mFirstVisibleByte == 0) {
        return false;
    }
    mFirstVisibleLine = 0;
    mFirstVisibleByte = 0;
    mHorizontalScroll = 0;
    return after_scroll();
}

bool cVXWinTextEdit::ScrollToEnd() {
    const int64_t lines = GetLineCount();
    if (lines - mFirstVisibleLine - mVisibleLineCount < 1) {
        return false;
    }
    mFirstVisibleLine = uint32_t(lines - mVisibleLineCount);
    mFirstVisibleByte = 0;
    mHorizontalScroll = 0;
    return after_scroll();
}

bool cVXWinTextEdit::ScrollLeft() {
    if ((mStyle & kSingleLine) != 0) {
        // A single line scrolls by characters, so the offset steps back over a whole one. The bars
        // show lines and pixels and need no update, hence the redraw without after_scroll.
        if (mFirstVisibleByte > 0) {
            mFirstVisibleByte -= std::max<uint32_t>(
                GetPreviousCharLength(mText.Data() + mFirstVisibleByte, mFirstVisibleByte, mCodePage), 1);
            InvalidateSelfAndParents();
        }
        return true;
    }
    if (!has_horizontal_bar() && (mStyle & kWrapped) != 0) {
        return true;
    }
    mHorizontalScroll = std::max<int32_t>(mHorizontalScroll - int32_t(mLineHeight), 0);
    return after_scroll();
}

bool cVXWinTextEdit::ScrollRight() {
    const uint32_t length = mText.Strlen();
    if ((mStyle & kSingleLine) != 0) {
        if (mPosition.index < length && mFirstVisibleByte < length) {
            mFirstVisibleByte += std::max<uint32_t>(
                GetCharLength(mText.Data() + mFirstVisibleByte, length - mFirstVisibleByte, mCodePage), 1);
            InvalidateSelfAndParents();
        }
        return true;
    }
    if (!has_horizontal_bar() && (mStyle & kWrapped) != 0) {
        return true;
    }
    if (mHorizontalScroll <= int32_t(mVisibleWidth)) {
        mHorizontalScroll =
            std::min<int32_t>(mHorizontalScroll + int32_t(mLineHeight), int32_t(mVisibleWidth));
    }
    return after_scroll();
}

bool cVXWinTextEdit::PutInsertionPositionInView() {
    bool changed = false;
    if (mPosition.line < mFirstVisibleLine) {
        mFirstVisibleLine = mPosition.line;
        changed = true;
    } else if (mVisibleLineCount > 0 && mPosition.line >= uint64_t(mFirstVisibleLine) + mVisibleLineCount) {
        mFirstVisibleLine = mPosition.line - mVisibleLineCount + 1;
        changed = true;
    }
    if (scrolls_horizontally()) {
        const char* text = mText.Data();
        const uint32_t length = mText.Strlen();
        if ((mStyle & kSingleLine) != 0) {
            const uint32_t caret = std::min(mPosition.column, length);
            if (mFirstVisibleByte < caret) {
                const int32_t caretX = width_of(text, caret);
                // When the caret passes the right edge, the view moves until the caret lies within
                // three quarters of the width, which leaves room for more typing. At a width of
                // 100 with characters 10 wide, a caret at 150 moves the first visible byte from 0
                // to 8, putting the caret at 70.
                if (caretX - width_of(text, mFirstVisibleByte) > int32_t(mVisibleWidth)) {
                    const int32_t threshold = int32_t(mVisibleWidth * 3 / 4);
                    while (mFirstVisibleByte < length &&
                           caretX - width_of(text, mFirstVisibleByte) >= threshold) {
                        mFirstVisibleByte += std::max<uint32_t>(
                            GetCharLength(text + mFirstVisibleByte, length - mFirstVisibleByte, mCodePage),
                            1);
                    }
                }
            } else if (width_of(text, length) < int32_t(mVisibleWidth)) {
                mFirstVisibleByte = 0;
            } else {
                mFirstVisibleByte = caret > 0 ? caret - 1 : 0;
            }
            changed = true;
        } else if (!mLineStarts.empty()) {
            const uint32_t start = mLineStarts[std::min<size_t>(mPosition.line, mLineStarts.size() - 1)];
            // The caret's x against the left edge of the view. A negative value scrolls left by
            // that amount; a caret at 350 in a width of 300 scrolls right by 50.
            const int32_t c =
                prefix_width(start, std::min(mPosition.column, length - start)) - mHorizontalScroll;
            if (c < 0) {
                mHorizontalScroll += c;
                changed = true;
            } else if (c >= int32_t(mVisibleWidth)) {
                mHorizontalScroll += c - int32_t(mVisibleWidth);
                changed = true;
            }
        }
    }
    if (changed) {
        SetScrollBarValues(false);
    }
    return true;
}

bool cVXWinTextEdit::UpdateScrollBarsAndWindowPosition() {
    if (get_init_flag()) {
        PutInsertionPositionInView();
        TestForPossibleScrollBarAdditionOrRemoval();
    }
    InvalidateSelfAndParents();
    return true;
}

// ---- Drag scrolling
// -----------------------------------------------------------------------------------------

bool cVXWinTextEdit::StartScrollTimer() {
    if (mScrollTimer.IsRunning()) {
        return false;
    }
    mScrollTimer.SetCallbackFunction(&cVXWinTextEdit::scroll_timer_callback, static_cast<void*>(this));
    return mScrollTimer.StartPeriodic(kDragScrollMilliseconds, nullptr);
}

bool cVXWinTextEdit::StopScrollTimer() {
    if (!mScrollTimer.IsRunning()) {
        return false;
    }
    return mScrollTimer.Stop();
}

// Runs on the callback thread. The timer holds no reference; a tick posted after the editor went away is
// dropped by the window manager, which delivers only to live windows.
void cVXWinTextEdit::scroll_timer_callback(void* editor) {
    // The callback only posts a message and changes no editor state, because it runs on another
    // thread than the window's own work.
    if (cIVXWinMgr* manager = KJ::WM()) {
        // The pointer was stored as a cVXWinTextEdit, so it must be cast back to that type first;
        // only then can the compiler find the right cIVXWin base within it.
        manager->PostMessageToTarget(static_cast<cIVXWin*>(static_cast<cVXWinTextEdit*>(editor)),
                                     kMsgDragScroll, 0, 0, 0);
    }
}

bool cVXWinTextEdit::DoCursorScroll() {
    if (!VXAmCapturing()) {
        return false;
    }
    cIVXWinMgr* manager = GetWindowManager();
    int32_t x = 0;
    int32_t y = 0;
    if (manager == nullptr || !manager->GetCursorRelativePosition(this, x, y)) {
        return false;
    }
    const int32_t w = GetW();
    const int32_t h = GetH();
    const int32_t halfLine = int32_t(mLineHeight / 2);
    // A margin of two pixels keeps the view still close to the edge: -2 does nothing, -3 scrolls.
    // The vertical cases come first, so a pointer beyond a corner scrolls by lines only.
    if (y < -2) {
        if (ScrollLineUp()) {
            // A pointer resting outside the window sends no moves of its own, so one is made up
            // here, half a line inside the edge. It is left out when the view could not scroll.
            VXOnMouseMove(x, halfLine, 0);
        }
    } else if (y >= h + 2) {
        if (ScrollLineDown()) {
            VXOnMouseMove(x, h - halfLine, 0);
        }
    } else if (x < -2) {
        ScrollLeft();
        VXOnMouseMove(0, y, 0);
    } else if (x >= w + 2) {
        ScrollRight();
        VXOnMouseMove(w, y, 0);
    }
    PutInsertionPositionInView();
    return true;
}
