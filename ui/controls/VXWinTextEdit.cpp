#include "ui/controls/VXWinTextEdit.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "draw/VXFont.h"
#include "framework/VXClipboard.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXFrameWork.h"
#include "restypes/KJCursorManager.h"
#include "text/KJTextEncoding.h"
#include "text/KJUTF16.h"

namespace {

// The nesting of the scroll-bar test, shared by every editor: adding or removing a scroll bar lays the
// editor out again, and that nested layout must not test again.
int sScrollBarTestDepth = 0;

constexpr uint32_t kEditCursorID = 3;
constexpr uint32_t kTextColorDefault = 0xFF000000;

bool is_word_separator(char byte) {
    return byte == ' ' || byte == '\n';
}

} // namespace

cVXWinTextEdit::cVXWinTextEdit(int32_t style) : cVXWin() {
    InitializeMemberVariables(style);
}

cVXWinTextEdit::cVXWinTextEdit(cIVXWinMgr* manager, cIVXKeyboard* keyboard, int32_t style)
    : cVXWin(manager, keyboard) {
    InitializeMemberVariables(style);
}

cVXWinTextEdit::~cVXWinTextEdit() {
    Shutdown();
    mFont = nullptr;
}

bool cVXWinTextEdit::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXWinTextEdit::kIID && out != nullptr) {
        *out = static_cast<cIVXWinTextEdit*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinTextEdit::InitializeMemberVariables(int32_t style) {
    mText.FromChar("", 0);
    mMaskText.FromChar("", 0);
    mMaskCharacter = '*';
    mLineStarts.clear();
    mPosition = {};
    mCodePage = GetCurrentFrameworkCodePage();
    mPendingCharacter.FromChar("", 0);
    mGutterX = 5;
    mGutterY = 0;
    mVisibleWidth = 0;
    mVisibleHeight = 0;
    mVisibleLineCount = 0;
    mFirstVisibleLine = 0;
    mRememberedCaretX = -1;
    mFirstVisibleByte = 0;
    mHorizontalScroll = 0;
    mBackgroundImage = nullptr;
    mBackgroundEdgeMode = true;
    mMaxUndoLevels = kDefaultMaxUndoLevels;
    mUndo.clear();
    mRedo.clear();
    mFont = nullptr;
    mFontStyle = 0;
    mCaretColor = kTextColorDefault;
    mHighlightFillColor = kTextColorDefault;
    mOutlineColor = kTextColorDefault;
    mLineHeight = 1;
    mMaximumText = 0xFFFFFFFF;
    mMaximumGlyphs = 0;
    mCaretPeriod = 1000;
    mCaretShown = false;
    std::fill(std::begin(mSoundIDs), std::end(mSoundIDs), 0u);
    mScrollBarImageV = nullptr;
    mScrollBarImageH = nullptr;
    mScrollBarStripV = {};
    mScrollBarStripH = {};
    mDoubleClickRunning = false;
    for (int32_t index = 0; index < kColorIndexCount; ++index) {
        ClearFontColor(static_cast<ColorIndex>(index));
    }
    cVXWin::SetFillColor(uint8_t(255), uint8_t(255), uint8_t(255));
    return SetFlags(style);
}

bool cVXWinTextEdit::Init() {
    if (get_init_flag()) {
        return true;
    }
    cVXWin::Init();
    if (mFont == nullptr) {
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            cIVXFont* font = factory->SystemFont(mFontStyle != 0 ? mFontStyle : kSystemFontID);
            SetFont(font != nullptr ? font : factory->SystemFont(kSystemFontID));
        }
    }
    mLineStarts.reserve(16);
    mVisibleWidth = calculate_visible_width();
    if ((mStyle & kEditable) != 0) {
        if (cIVXCursorManager* cursors = GetCursorManager()) {
            SetCursor(cursors->GetCursor(kEditCursorID), false);
        }
    }
    if (GetFlag(kWinFlagVisible) && (mStyle & (kCaretVisible | kEditable)) == (kCaretVisible | kEditable)) {
        StartCaretTimer(true);
    }
    mCodePage = GetCurrentFrameworkCodePage();
    if (mClipboard == nullptr) {
        if (cIVXFrameWork* framework = KJGetFramework()) {
            framework->GetSystemService(cIVXClipboardManager::kServiceID, cIVXClipboardManager::kIID,
                                        mClipboard.AsPPVoidParam());
        }
    }
    RecalculateAll();
    return true;
}

bool cVXWinTextEdit::Shutdown() {
    // The caret timer holds a reference to the editor: stopping it here breaks that cycle.
    StartCaretTimer(false);
    StopScrollTimer();
    mFont = nullptr;
    mSliderV = nullptr;
    mSliderH = nullptr;
    mShownV = nullptr;
    mShownH = nullptr;
    mTemplateV = nullptr;
    mTemplateH = nullptr;
    mScrollBarImageV = nullptr;
    mScrollBarImageH = nullptr;
    mClipboard = nullptr;
    mBackgroundImage = nullptr;
    return cVXWin::Shutdown();
}

// ---- Limits and flags -----------------------------------------------------------------------------------

bool cVXWinTextEdit::SetMaximumTextToAllow(uint32_t bytes) {
    mMaximumText = bytes;
    return true;
}

bool cVXWinTextEdit::SetMaximumGlyphsToAllow(uint32_t glyphs) {
    mMaximumGlyphs = glyphs;
    return true;
}

bool cVXWinTextEdit::SetFlags(int32_t flags) {
    const uint32_t requested = uint32_t(flags);
    if (requested == mStyle) {
        return true;
    }
    const uint32_t old = mStyle;
    uint32_t style = requested;
    if ((style & kPasswordMode) != 0) {
        style = (style & ~(kWrapped | kHScrollbar)) | kSingleLine;
    }
    if ((style & kSingleLine) != 0) {
        style &= ~(kWrapped | kHScrollbar);
    }
    if ((style & kWrapped) != 0) {
        style &= ~kHScrollbar;
    }
    mStyle = style;
    if (get_init_flag() && ((old ^ requested) & (kCaretVisible | kEditable)) != 0) {
        StartCaretTimer(GetFlag(kWinFlagVisible) &&
                        (mStyle & (kCaretVisible | kEditable)) == (kCaretVisible | kEditable));
    }
    if (get_init_flag() && ((old ^ requested) & (kWrapped | kHScrollbar | kVScrollbar | kEditable)) != 0) {
        RecalculateAll();
        InvalidateSelfAndParents();
        cIVXCursor* cursor = nullptr;
        if ((mStyle & kEditable) != 0) {
            if (cIVXCursorManager* cursors = GetCursorManager()) {
                cursor = cursors->GetCursor(kEditCursorID);
            }
        }
        SetCursor(cursor, false);
    }
    return true;
}

bool cVXWinTextEdit::SetFlag(int32_t mask) {
    if ((mStyle & uint32_t(mask)) != 0) {
        return false;
    }
    return SetFlags(int32_t(mStyle | uint32_t(mask)));
}

bool cVXWinTextEdit::ClearFlag(int32_t mask) {
    if ((mStyle & uint32_t(mask)) == 0) {
        return false;
    }
    return SetFlags(int32_t(mStyle & ~uint32_t(mask)));
}

bool cVXWinTextEdit::SetInsertMode(bool insert) {
    mStyle = insert ? (mStyle & ~kOverwrite) : (mStyle | kOverwrite);
    return true;
}

// ---- Layout -----------------------------------------------------------------------------------------------

bool cVXWinTextEdit::RecalculateAll() {
    if (!get_init_flag()) {
        return false;
    }
    mLineHeight = mFont != nullptr ? uint32_t(std::max(mFont->GetLineHeight(), 0)) : 16;
    mVisibleHeight = calculate_visible_height();
    mVisibleLineCount = mLineHeight > 0 ? mVisibleHeight / mLineHeight : 0;
    if (mVisibleLineCount == 0 && mVisibleHeight > 0) {
        mVisibleLineCount = 1;
    }
    mVisibleWidth = calculate_visible_width();
    CalculateAllLineLengths(0);
    SetScrollBarValues(true);
    FixInsertionPositionIfBroken();
    if (mLineStarts.empty()) {
        mFirstVisibleLine = 0;
    } else {
        mFirstVisibleLine = std::min<uint32_t>(mFirstVisibleLine, GetLineCount() - 1);
    }
    if (sScrollBarTestDepth == 0) {
        ++sScrollBarTestDepth;
        TestForPossibleScrollBarAdditionOrRemoval();
        --sScrollBarTestDepth;
    }
    return true;
}

bool cVXWinTextEdit::AddFirstLineLength() {
    if (mLineStarts.empty()) {
        mLineStarts.push_back(0);
    }
    return true;
}

bool cVXWinTextEdit::AdjustLinePositionArray(uint32_t length, uint32_t line) {
    if (mLineStarts.size() < line) {
        mLineStarts.resize(line, 0);
    }
    if (line < 2) {
        mLineStarts[0] = 0;
    } else {
        mLineStarts[line - 1] = mLineStarts[line - 2] + length;
    }
    return true;
}

uint32_t cVXWinTextEdit::line_length_at(const char* text, uint32_t p, uint32_t length) {
    const uint32_t rest = length - p;
    uint32_t taken = rest;
    const bool whole = mVisibleWidth == 0 || (mStyle & kSingleLine) != 0;
    if (!whole) {
        if ((mStyle & kWrapped) != 0) {
            // A newline ends a wrapped line too: the font needs to see no further.
            const void* newline = std::memchr(text + p, '\n', rest);
            const uint32_t paragraph =
                newline != nullptr ? uint32_t(static_cast<const char*>(newline) - (text + p)) + 1 : rest;
            taken = mFont->CalculateWordsToFitInWidth(text + p, paragraph, int32_t(mVisibleWidth), nullptr,
                                                      cIVXFont::kWrapBreakFirstWord);
        } else if (const void* newline = std::memchr(text + p, '\n', rest)) {
            taken = uint32_t(static_cast<const char*>(newline) - (text + p)) + 1;
        }
    }
    // Every line holds at least one character, whatever the font answers.
    if (taken == 0) {
        taken = std::max<uint32_t>(GetCharLength(text + p, rest, mCodePage), 1);
    }
    return std::min(taken, rest);
}

bool cVXWinTextEdit::CalculateAllLineLengths(uint32_t first) {
    if (mFont == nullptr) {
        return false;
    }
    if (first >= mLineStarts.size()) {
        first = 0;
    }
    const char* text = mText.Data();
    const uint32_t length = mText.Strlen();
    if (length == 0) {
        mLineStarts.clear();
        mPosition.line = mPosition.column = mPosition.index = 0;
        return true;
    }
    uint32_t p = 0;
    if (first == 0) {
        AddFirstLineLength();
    } else {
        p = mLineStarts[first];
    }
    uint32_t lines = first + 1;
    while (p < length) {
        const uint32_t taken = line_length_at(text, p, length);
        p += taken;
        if (p >= length && text[p - 1] != '\n') {
            break;
        }
        ++lines;
        AdjustLinePositionArray(taken, lines);
    }
    mLineStarts.resize(lines, 0);
    return true;
}

void cVXWinTextEdit::relayout_after_edit(uint32_t first, uint32_t at, uint32_t removed, uint32_t inserted) {
    if (mFont == nullptr) {
        return;
    }
    const uint32_t length = mText.Strlen();
    if (first >= mLineStarts.size() || length == 0 || mLineStarts.empty()) {
        CalculateAllLineLengths(first);
        return;
    }
    // The old starts behind the edited bytes, where those bytes are now.
    mOldLineStarts.clear();
    const uint64_t oldEnd = uint64_t(at) + removed;
    auto behind = std::upper_bound(mLineStarts.begin() + first + 1, mLineStarts.end(), oldEnd);
    for (auto entry = behind; entry != mLineStarts.end(); ++entry) {
        mOldLineStarts.push_back(uint32_t(uint64_t(*entry) - removed + inserted));
    }
    mLineStarts.resize(first + 1);
    const uint64_t editEnd = uint64_t(at) + inserted;
    const char* text = mText.Data();
    uint32_t p = mLineStarts[first];
    uint32_t lines = first + 1;
    while (p < length) {
        const uint32_t taken = line_length_at(text, p, length);
        p += taken;
        if (p >= length && text[p - 1] != '\n') {
            break;
        }
        ++lines;
        AdjustLinePositionArray(taken, lines);
        if (p >= editEnd) {
            auto same = std::lower_bound(mOldLineStarts.begin(), mOldLineStarts.end(), p);
            if (same != mOldLineStarts.end() && *same == p) {
                mLineStarts.insert(mLineStarts.end(), same + 1, mOldLineStarts.end());
                return;
            }
        }
    }
    mLineStarts.resize(lines, 0);
}

// ---- Index, line and column
// --------------------------------------------------------------------------------

void cVXWinTextEdit::recompute_line_and_column() {
    GetLineAndColumnFromIndex(mPosition.line, mPosition.column, mPosition.index);
}

bool cVXWinTextEdit::GetLineAndColumnFromIndex(uint32_t& line, uint32_t& column, uint32_t index) {
    line = 0;
    column = 0;
    if (mLineStarts.empty() || mText.Strlen() == 0 || index == 0) {
        return true;
    }
    const uint32_t last = GetLineCount() - 1;
    // The first line below the last whose range holds the index.
    auto after = std::upper_bound(mLineStarts.begin(), mLineStarts.begin() + last + 1, index);
    if (after != mLineStarts.begin()) {
        const uint32_t candidate = uint32_t(after - mLineStarts.begin()) - 1;
        if (candidate < last) {
            line = candidate;
            column = index - mLineStarts[candidate];
            return true;
        }
    }
    line = last;
    column = index >= mLineStarts[last] ? index - mLineStarts[last] : 0;
    const uint32_t length = mText.Strlen();
    if (index > 0 && index <= length && mText.Data()[index - 1] == '\n') {
        column = 0;
    }
    return true;
}

bool cVXWinTextEdit::GetIndexFromLineAndColumn(uint32_t line, uint32_t column, uint32_t& index) {
    index = 0;
    if (mLineStarts.empty() || mText.Strlen() == 0) {
        return false;
    }
    const uint64_t at = uint64_t(column) + mLineStarts[std::min(line, GetLineCount() - 1)];
    if (at > mText.Strlen()) {
        index = mText.Strlen();
        return false;
    }
    index = uint32_t(at);
    return true;
}

uint32_t cVXWinTextEdit::GetCharacterCountOfLine(uint32_t line) {
    const uint32_t length = mText.Strlen();
    if (length == 0 || mLineStarts.empty()) {
        return 0;
    }
    const uint32_t last = GetLineCount() - 1;
    if (line < last) {
        return mLineStarts[line + 1] - mLineStarts[line];
    }
    return length >= mLineStarts[last] ? length - mLineStarts[last] : 0;
}

// ---- Pixels
// --------------------------------------------------------------------------------------------------

int32_t cVXWinTextEdit::width_of(const char* bytes, uint32_t length) {
    if (mFont == nullptr || length == 0) {
        return 0;
    }
    return mFont->GetStringWidth(bytes, length);
}

int32_t cVXWinTextEdit::horizontal_scroll() {
    if ((mStyle & kSingleLine) != 0) {
        return width_of(mText.Data(), std::min(mFirstVisibleByte, mText.Strlen()));
    }
    return mHorizontalScroll;
}

void cVXWinTextEdit::rebuild_mask() {
    const uint32_t glyphs = GetGlyphCountFromString(mText.Data(), mText.Strlen(), mCodePage);
    if (mMaskText.Strlen() != glyphs) {
        mMaskText.FromChar(std::string(glyphs, mMaskCharacter).c_str(), glyphs);
    }
}

bool cVXWinTextEdit::GetPositionFromLineAndColumn(uint32_t line, uint32_t column, int32_t& x, int32_t& y) {
    if (mLineStarts.empty()) {
        x = int32_t(mGutterX);
        y = int32_t(mGutterY);
    } else {
        line = std::min(line, GetLineCount() - 1);
        const uint32_t start = mLineStarts[line];
        const uint32_t length = mText.Strlen();
        if (uint64_t(column) + start >= length) {
            column = length >= start ? length - start : 0;
        }
        x = int32_t(mGutterX) + width_of(mText.Data() + start, column);
        y = int32_t(mGutterY + int64_t(mLineHeight) * (int64_t(line) - int64_t(mFirstVisibleLine)));
    }
    x -= horizontal_scroll();
    return true;
}

bool cVXWinTextEdit::GetLineAndColumnFromPosition(uint32_t& line, uint32_t& column, int32_t x, int32_t y) {
    const bool password = (mStyle & kPasswordMode) != 0;
    if (password) {
        rebuild_mask();
    }
    if (y < 0) {
        y = 0;
        x = 0;
    }
    if (x < 0) {
        x = 0;
    }
    const int64_t target = int64_t(x) - int64_t(mGutterX) + horizontal_scroll();
    line = 0;
    column = 0;
    if (mText.Strlen() == 0 || mLineStarts.empty()) {
        return true;
    }
    const uint32_t height = std::max<uint32_t>(mLineHeight, 1);
    line = std::min<uint64_t>(uint64_t(mFirstVisibleLine) + uint32_t(y) / height, GetLineCount() - 1);
    const char* measured = nullptr;
    uint32_t measuredLength = 0;
    if (password) {
        measured = mMaskText.Data();
        measuredLength = mMaskText.Strlen();
        line = 0;
    } else {
        measured = mText.Data() + mLineStarts[line];
        measuredLength = GetCharacterCountOfLine(line);
    }
    column = measuredLength;
    int32_t before = 0;
    for (uint32_t at = 0; at < measuredLength;) {
        const uint32_t step =
            password ? 1
                     : std::max<uint32_t>(GetCharLength(measured + at, measuredLength - at, mCodePage), 1);
        const int32_t w = width_of(measured, at + step);
        if (target < w) {
            column = (target - before - 1 < w - target) ? at : at + step;
            break;
        }
        before = w;
        at += step;
    }
    if (password) {
        column = LengthFromGlyphCount(mText.Data(), column, mCodePage, mText.Strlen());
    }
    return true;
}

bool cVXWinTextEdit::GetColumnFromPosition(uint32_t line, uint32_t& column, int32_t x) {
    column = 0;
    const int64_t target = int64_t(x) + horizontal_scroll() - int64_t(mGutterX);
    if (mLineStarts.empty() || target <= 0) {
        return true;
    }
    line = std::min(line, GetLineCount() - 1);
    const char* bytes = mText.Data() + mLineStarts[line];
    const uint32_t count = GetCharacterCountOfLine(line);
    column = count;
    for (uint32_t at = 0; at < count;) {
        const uint32_t step = std::max<uint32_t>(GetCharLength(bytes + at, count - at, mCodePage), 1);
        // The character under the x: its right edge lies past it, so Up and Down keep the caret's pixel
        // column.
        if (width_of(bytes, at + step) > target) {
            column = at;
            break;
        }
        at += step;
    }
    return true;
}

bool cVXWinTextEdit::GetIndexFromPosition(uint32_t& index, int32_t x, int32_t y) {
    index = 0;
    if (mText.Strlen() == 0) {
        return true;
    }
    uint32_t line = 0;
    uint32_t column = 0;
    GetLineAndColumnFromPosition(line, column, x, y);
    index = mLineStarts.empty() ? column : mLineStarts[line] + column;
    return true;
}

// ---- The insertion position ------------------------------------------------------------------------------

bool cVXWinTextEdit::SetInsertionIndex(uint32_t index) {
    mPosition.index = std::min(index, mText.Strlen());
    recompute_line_and_column();
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinTextEdit::GetInsertionIndex(uint32_t& index) {
    index = mPosition.index;
    return true;
}

bool cVXWinTextEdit::SetInsertionLineAndColumn(uint32_t line, uint32_t column) {
    if (mLineStarts.empty()) {
        mPosition.line = mPosition.column = mPosition.index = 0;
        return true;
    }
    line = std::min(line, GetLineCount() - 1);
    column = std::min(column, GetCharacterCountOfLine(line));
    mPosition.line = line;
    mPosition.column = column;
    GetIndexFromLineAndColumn(line, column, mPosition.index);
    return true;
}

bool cVXWinTextEdit::GetInsertionLineAndColumn(uint32_t& line, uint32_t& column) {
    line = mPosition.line;
    column = mPosition.column;
    return true;
}

bool cVXWinTextEdit::step_by_character(int32_t count, bool composed) {
    const char* text = mText.Data();
    const uint32_t length = mText.Strlen();
    const bool characters = composed ? (mCodePage == kEncodingUTF8 || mCodePage > 99)
                                     : (mCodePage == kEncodingUTF8 || mCodePage == 100);
    uint32_t index = std::min(mPosition.index, length);
    for (; count > 0 && index < length; --count) {
        uint32_t step = 1;
        if (characters) {
            step = composed ? GetComposedCharLength(text + index, length - index, mCodePage)
                            : GetCharLength(text + index, length - index, mCodePage);
        }
        index += std::clamp<uint32_t>(step, 1, length - index);
    }
    for (; count < 0 && index > 0; ++count) {
        uint32_t step = 1;
        if (characters) {
            step = composed ? GetPreviousComposedCharLength(text + index, index, mCodePage)
                            : GetPreviousCharLength(text + index, index, mCodePage);
        }
        index -= std::clamp<uint32_t>(step, 1, index);
    }
    mPosition.index = index;
    recompute_line_and_column();
    return true;
}

bool cVXWinTextEdit::IncrementInsertionPosition(int32_t count) {
    return step_by_character(count, false);
}

bool cVXWinTextEdit::IncrementInsertionPositionByComposedCharacter(int32_t count) {
    return step_by_character(count, true);
}

bool cVXWinTextEdit::IncrementInsertionPositionByWord(int32_t count) {
    const char* text = mText.Data();
    const uint32_t length = mText.Strlen();
    if (length == 0 || count == 0) {
        return true;
    }
    uint32_t index = std::min(mPosition.index, length);
    for (; count > 0; --count) {
        bool found = false;
        for (uint32_t at = index; at + 1 < length; ++at) {
            if (is_word_separator(text[at]) && !is_word_separator(text[at + 1])) {
                index = at + 1;
                found = true;
                break;
            }
        }
        if (!found) {
            index = length;
            break;
        }
    }
    for (; count < 0; ++count) {
        bool found = false;
        for (uint32_t at = index > 0 ? index - 1 : 0; at >= 1; --at) {
            if (is_word_separator(text[at - 1]) && !is_word_separator(text[at])) {
                index = at;
                found = true;
                break;
            }
        }
        if (!found) {
            index = 0;
            break;
        }
    }
    mPosition.index = std::min(index, length);
    recompute_line_and_column();
    return true;
}

bool cVXWinTextEdit::MoveInsertionPositionToBeforeReturnIfNecessary() {
    if (mPosition.index > 0 && mPosition.column > 0 && mPosition.index <= mText.Strlen() &&
        mText.Data()[mPosition.index - 1] == '\n') {
        --mPosition.index;
        --mPosition.column;
    }
    return true;
}

bool cVXWinTextEdit::FixInsertionPositionIfBroken() {
    const uint32_t length = mText.Strlen();
    if (length == 0) {
        mPosition = {};
        return true;
    }
    mPosition.index = std::min(mPosition.index, length);
    recompute_line_and_column();
    mPosition.selectionEnd = std::min(mPosition.selectionEnd, length);
    return true;
}

bool cVXWinTextEdit::GetSelection(uint32_t& start, uint32_t& end) {
    start = mPosition.selectionStart;
    end = mPosition.selectionEnd;
    return true;
}

bool cVXWinTextEdit::SetSelection(uint32_t start, uint32_t end) {
    const uint32_t length = mText.Strlen();
    mPosition.selectionStart = std::min(start, length);
    mPosition.selectionEnd = mPosition.index = std::min(end, length);
    recompute_line_and_column();
    InvalidateSelfAndParents();
    return true;
}

uint32_t cVXWinTextEdit::selection_low() const {
    return std::min(mPosition.selectionStart, mPosition.selectionEnd);
}

uint32_t cVXWinTextEdit::selection_high() const {
    return std::max(mPosition.selectionStart, mPosition.selectionEnd);
}

// ---- Text access
// ---------------------------------------------------------------------------------------------

bool cVXWinTextEdit::GetText(cIVXString& text) {
    text.FromChar(mText.Data(), mText.Strlen());
    return true;
}

bool cVXWinTextEdit::GetText(char* buffer, uint32_t& length) {
    length = std::min(length, mText.Strlen());
    if (buffer != nullptr && length > 0) {
        std::memcpy(buffer, mText.Data(), length);
    }
    return true;
}

uint32_t cVXWinTextEdit::VXFindText(const char* pattern, uint32_t length, uint32_t start, bool forward) {
    if (pattern == nullptr || length == 0) {
        return kNotFound;
    }
    const std::string_view text(mText.Data(), mText.Strlen());
    const std::string_view needle(pattern, length);
    const size_t found = forward ? text.find(needle, start) : text.rfind(needle, start);
    return found == std::string_view::npos ? kNotFound : uint32_t(found);
}

// ---- Filters and limits
// ---------------------------------------------------------------------------------------

uint32_t cVXWinTextEdit::RemoveBadCharacters(char* bytes, uint32_t& length) {
    if ((mStyle & kSingleLine) == 0 || bytes == nullptr) {
        return 0;
    }
    uint32_t kept = 0;
    for (uint32_t at = 0; at < length;) {
        const uint32_t step =
            std::clamp<uint32_t>(GetCharLength(bytes + at, length - at, mCodePage), 1, length - at);
        if (static_cast<unsigned char>(bytes[at]) >= 0x20) {
            std::memmove(bytes + kept, bytes + at, step);
            kept += step;
        }
        at += step;
    }
    const uint32_t dropped = length - kept;
    length = kept;
    return dropped;
}

uint32_t cVXWinTextEdit::RemoveBadCharacters(cIVXString& text) {
    std::string bytes(text.Data(), text.Strlen());
    uint32_t length = uint32_t(bytes.size());
    const uint32_t dropped = RemoveBadCharacters(bytes.data(), length);
    if (dropped > 0) {
        text.FromChar(bytes.data(), length);
    }
    return dropped;
}

uint32_t cVXWinTextEdit::FixBadCharacterComposition(cIVXString& inserted, const cIVXString& text,
                                                    uint32_t index) {
    index = std::min(index, text.Strlen());
    uint32_t available = index;
    uint32_t previous = index > 0 ? GetPreviousUTF16Character(text.Data() + index, available, mCodePage) : 0;
    std::string bytes(inserted.Data(), inserted.Strlen());
    uint32_t removed = 0;
    for (size_t at = 0; at < bytes.size();) {
        uint32_t length = uint32_t(bytes.size() - at);
        const uint32_t character = GetUTF16Character(bytes.data() + at, length, mCodePage);
        if (length == 0) {
            removed += uint32_t(bytes.size() - at);
            bytes.resize(at);
            break;
        }
        const bool thai = character >= 0x0E00 && character <= 0x0E7F;
        if (thai && UTF16GetThaiCharLevel(character, previous, 0) == kThaiLevelNoBase) {
            bytes.erase(at, length);
            removed += length;
            continue;
        }
        previous = character;
        at += length;
    }
    if (removed > 0) {
        inserted.FromChar(bytes.data(), uint32_t(bytes.size()));
    }
    return removed;
}

bool cVXWinTextEdit::filter(cKJString& text, uint32_t index) {
    const uint32_t removed = RemoveBadCharacters(text) + FixBadCharacterComposition(text, mText, index);
    if (removed > 0) {
        VXPlaySound(0);
    }
    return removed > 0;
}

bool cVXWinTextEdit::apply_limits(cKJString& text, bool forSet) {
    const char* bytes = text.Data();
    const uint32_t length = text.Strlen();
    uint32_t keep = length;
    if (mMaximumGlyphs != 0) {
        int64_t allowed = mMaximumGlyphs;
        if (!forSet && mText.Strlen() > 0) {
            const char* existing = mText.Data();
            const uint32_t existingLength = mText.Strlen();
            for (uint32_t at = 0; at < existingLength; --allowed) {
                at +=
                    std::clamp<uint32_t>(GetComposedCharLength(existing + at, existingLength - at, mCodePage),
                                         1, existingLength - at);
            }
            uint32_t firstLength = length;
            const uint32_t first = length > 0 ? GetUTF16Character(bytes, firstLength, mCodePage) : 0;
            if (firstLength > 0 && UTF16IsThaiDecorationChar(first)) {
                ++allowed;
            }
        }
        keep = 0;
        for (; allowed > 0 && keep < length; --allowed) {
            keep += std::clamp<uint32_t>(GetComposedCharLength(bytes + keep, length - keep, mCodePage), 1,
                                         length - keep);
        }
    } else {
        const uint32_t existing = forSet ? 0 : mText.Strlen();
        const uint32_t allowed = mMaximumText > existing ? mMaximumText - existing : 0;
        if (length > allowed) {
            keep = 0;
            while (keep < length) {
                const uint32_t step = std::clamp<uint32_t>(
                    GetCharLength(bytes + keep, length - keep, mCodePage), 1, length - keep);
                if (uint64_t(keep) + step > allowed) {
                    break;
                }
                keep += step;
            }
        }
    }
    if (keep < length) {
        text.Resize(keep);
        return true;
    }
    return false;
}

uint32_t cVXWinTextEdit::glyphs_of(const char* bytes, uint32_t length) const {
    return GetGlyphCountFromString(bytes, length, mCodePage);
}

// ---- Insertion and removal
// -----------------------------------------------------------------------------------

uint32_t cVXWinTextEdit::InsertText(const char* bytes, uint32_t length, uint32_t index) {
    if (bytes == nullptr || length == 0) {
        return 0;
    }
    index = std::min(index, mText.Strlen());
    cKJString inserted(bytes, length);
    filter(inserted, index);
    apply_limits(inserted, false);
    const uint32_t count = inserted.Strlen();
    if (count == 0) {
        return 0;
    }
    AddFirstLineLength();
    text_changed_at(index);
    mText.Insert(index, inserted.Data(), count);
    IncrementInsertionPosition(int32_t(glyphs_of(inserted.Data(), count)));
    if (GetFlag(kWinFlagVisible)) {
        uint32_t line = 0;
        uint32_t column = 0;
        GetLineAndColumnFromIndex(line, column, index);
        relayout_after_edit(line - 1, index, 0, count);
        recompute_line_and_column();
        SetScrollBarValues(true);
        UpdateScrollBarsAndWindowPosition();
    }
    return count;
}

uint32_t cVXWinTextEdit::InsertText(const char* bytes, uint32_t length, uint32_t line, uint32_t column) {
    uint32_t index = 0;
    GetIndexFromLineAndColumn(line, column, index);
    return InsertText(bytes, length, index);
}

void cVXWinTextEdit::after_removal(bool resetFirstLine, uint32_t at, uint32_t removed) {
    relayout_after_edit(mPosition.line - 1, at, removed, 0);
    SetScrollBarValues(true);
    recompute_line_and_column();
    const uint64_t shown = uint64_t(mFirstVisibleLine) + mVisibleLineCount;
    if (shown > GetLineCount() && mFirstVisibleLine > 0) {
        mFirstVisibleLine -= uint32_t(std::min<uint64_t>(shown - GetLineCount(), mFirstVisibleLine));
        SetScrollBarValues(false);
    }
    PutInsertionPositionInView();
    TestForPossibleScrollBarAdditionOrRemoval();
    if (resetFirstLine && mVisibleLineCount >= GetLineCount()) {
        mFirstVisibleLine = 0;
        SetScrollBarValues(false);
    }
    InvalidateSelfAndParents();
}

bool cVXWinTextEdit::RemoveChar(uint32_t index, bool single, cIVXString* removed) {
    const uint32_t length = mText.Strlen();
    if (length == 0) {
        return false;
    }
    if (index >= length) {
        index = length - 1;
    }
    const char* at = mText.Data() + index;
    uint32_t count = single ? GetCharLength(at, length - index, mCodePage)
                            : GetComposedCharLength(at, length - index, mCodePage);
    count = std::clamp<uint32_t>(count, 1, length - index);
    if (removed != nullptr) {
        removed->FromChar(at, count);
    }
    text_changed_at(index);
    mText.Erase(index, count);
    mPosition.index = index;
    recompute_line_and_column();
    after_removal(true, index, count);
    return true;
}

uint32_t cVXWinTextEdit::RemoveText(uint32_t index, uint32_t count, cIVXString* removed) {
    const uint32_t length = mText.Strlen();
    if (index >= length) {
        return 0;
    }
    if (uint64_t(index) + count > length) {
        count = length - index;
    }
    if (removed != nullptr) {
        removed->FromChar(mText.Data() + index, count);
    }
    text_changed_at(index);
    mText.Erase(index, count);
    mPosition.index = index;
    recompute_line_and_column();
    after_removal(false, index, count);
    return count;
}

uint32_t cVXWinTextEdit::RemoveText(uint32_t line, uint32_t column, uint32_t count, cIVXString* removed) {
    uint32_t index = 0;
    GetIndexFromLineAndColumn(line, column, index);
    return RemoveText(index, count, removed);
}

uint32_t cVXWinTextEdit::RemoveText(uint32_t line1, uint32_t column1, uint32_t line2, uint32_t column2,
                                    cIVXString* removed) {
    uint32_t first = 0;
    uint32_t second = 0;
    GetIndexFromLineAndColumn(line1, column1, first);
    GetIndexFromLineAndColumn(line2, column2, second);
    return RemoveText(std::min(first, second), std::max(first, second) - std::min(first, second), removed);
}

bool cVXWinTextEdit::SetText(const char* bytes, uint32_t length, bool notifyTarget) {
    if (bytes == nullptr) {
        bytes = "";
        length = 0;
    } else if (length == 0) {
        length = uint32_t(std::strlen(bytes));
    }
    text_changed_at(kNotFound);
    mText.FromChar("", 0);
    cKJString kept(bytes, length);
    filter(kept, 0);
    if (kept.Strlen() > 0) {
        if (apply_limits(kept, true)) {
            VXPlaySound(1);
        }
        mText = kept;
        mLineStarts.clear();
        CalculateAllLineLengths(0);
        SetScrollBarValues(true);
        mPosition = {};
        TestForPossibleScrollBarAdditionOrRemoval();
    } else {
        mLineStarts.clear();
        mPosition = {};
        RecalculateAll();
    }
    InvalidateSelfAndParents();
    mUndo.clear();
    mRedo.clear();
    if (notifyTarget) {
        notify(kMsgTextChanged, 0, 0);
    }
    return true;
}

bool cVXWinTextEdit::SetText(const cIVXString& text, bool notifyTarget) {
    return SetText(text.Data(), text.Strlen(), notifyTarget);
}

cIVXUnknown* VXCOM_CreatecVXWinTextEdit() {
    return static_cast<cIVXWin*>(new cVXWinTextEdit(int32_t(cVXWinTextEdit::kDefaultStyle)));
}
