/*
 * Presents a text edit window and keeps the state that its painting reads. Setters store fonts,
 * colours, the background image and the caret period; a change of area or font also lays the lines
 * out again. Scroll bar messages come in through DoMessage(), which turns them into a first
 * visible line or a horizontal offset. The caret timer only posts a message, so the blink state
 * changes in message handling as well. VXPaint() then draws the background, the visible lines, the
 * caret and the outline, in that order. Positions are byte indexes into the text and go through
 * shown_index() wherever a password mask is drawn instead.
 */
#include "ui/controls/VXWinTextEdit.h"

#include <algorithm>

#include "draw/KJDrawHelpers.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXWinMgr.h"
#include "text/KJTextEncoding.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kUnsetBackground = 0x40000000;
// Lines lower than this get a caret one unit thick, all others two: a height of 23 gives 1, a
// height of 24 gives 2.
constexpr uint32_t kThickCaretLineHeight = 24;

// Both text background indexes end in the default branch. The parameter is a plain integer because
// the case labels come from two classes.
uint32_t default_color(int32_t index) {
    switch (index) {
    case cIVXWinTextEdit::kColorText:
    case cIVXWinTextEdit::kColorTextDisabled:
    case cVXWinTextEdit::kColorCaret:
    case cVXWinTextEdit::kColorHighlightFill:
    case cVXWinTextEdit::kColorOutline:
        return kBlack;
    case cIVXWinTextEdit::kColorTextHighlighted:
        return kWhite;
    default:
        return kUnsetBackground;
    }
}

cKJRect clipped(const cKJRect& rect, const cKJRect& clip) {
    return {std::max(rect.left, clip.left), std::max(rect.top, clip.top), std::min(rect.right, clip.right),
            std::min(rect.bottom, clip.bottom)};
}

} // namespace

// ---- Window operations ------------------------------------------------------------------------------------

bool cVXWinTextEdit::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case kScrollbar2ValueChanged:
        if (message.mData2 == kVerticalScrollBarID || message.mData2 == kHorizontalScrollBarID) {
            // The message only tells which bar moved; the value is read from the bar itself. A
            // message with a known bar ID counts as handled even when that bar does not exist.
            const bool vertical = message.mData2 == kVerticalScrollBarID;
            if (cIVXWinScrollbar2* bar = vertical ? static_cast<cIVXWinScrollbar2*>(mShownV)
                                                  : static_cast<cIVXWinScrollbar2*>(mShownH)) {
                take_bar_value(vertical, bar->GetValue());
            }
            return true;
        }
        break;
    case kWinMsgCommand:
        if (message.mData1 == kScrollbarValueCommand &&
            (message.mData2 == kVerticalScrollBarID || message.mData2 == kHorizontalScrollBarID)) {
            const bool vertical = message.mData2 == kVerticalScrollBarID;
            if (cIVXWinScrollbar* bar = vertical ? static_cast<cIVXWinScrollbar*>(mSliderV)
                                                 : static_cast<cIVXWinScrollbar*>(mSliderH)) {
                take_bar_value(vertical, bar->GetValue());
            }
            return true;
        }
        break;
    // Posted by caret_timer_callback(), so the blink state is changed here and not on the timer's
    // thread.
    case kMsgCaretToggle:
        ToggleCaretVisibility();
        return true;
    case kMsgDragScroll:
        DoCursorScroll();
        return true;
    default:
        break;
    }
    return cVXWin::DoMessage(message);
}

// The vertical value is a line number, the horizontal one a distance that paint_caret() subtracts
// from a text width. An unchanged value causes no repaint.
bool cVXWinTextEdit::take_bar_value(bool vertical, int32_t value) {
    if (vertical) {
        const uint32_t line = uint32_t(std::max(value, 0));
        if (line != mFirstVisibleLine) {
            mFirstVisibleLine = line;
            InvalidateSelfAndParents();
        }
    } else if (value != mHorizontalScroll) {
        mHorizontalScroll = std::max(value, 0);
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinTextEdit::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const bool result = cVXWin::SetArea(left, top, right, bottom);
    // The order matters: the layout depends on the visible width, and the scroll bars depend on
    // the line count that the layout produces.
    mVisibleWidth = calculate_visible_width();
    RecalculateAll();
    SetScrollBarSizes();
    SetScrollBarValues(true);
    InvalidateSelfAndParents();
    return result;
}

uint32_t cVXWinTextEdit::SetFlag(uint32_t flags, bool on) {
    if (flags == kWinFlagVisible) {
        // Both bits must be set, hence the comparison with the whole mask; a test against zero
        // would accept either one alone.
        const bool blinks = (mStyle & (kCaretVisible | kEditable)) == (kCaretVisible | kEditable);
        // Hiding the window stops the timer. Showing it starts the timer only for an initialized,
        // editable editor with a visible caret.
        StartCaretTimer(on && blinks && get_init_flag());
    }
    return cVXWin::SetFlag(flags, on);
}

bool cVXWinTextEdit::ShowWindow() {
    UpdateScrollBarsAndWindowPosition();
    return cVXWin::ShowWindow();
}

bool cVXWinTextEdit::SetFillColor(uint32_t native) {
    const bool result = cVXWin::SetFillColor(native);
    // VXPaint() uses the fill colour only in opaque mode, so a transparent editor has nothing to
    // redraw.
    if ((mStyle & kOpaque) != 0) {
        InvalidateSelfAndParents();
    }
    return result;
}

bool cVXWinTextEdit::SetFillColor(cKJColor color) {
    const bool result = cVXWin::SetFillColor(color);
    if ((mStyle & kOpaque) != 0) {
        InvalidateSelfAndParents();
    }
    return result;
}

// ---- Fonts, colours and images
// -----------------------------------------------------------------------------

bool cVXWinTextEdit::SetFont(cIVXFont* font) {
    if (font == mFont) {
        return true;
    }
    // The font may be set before initialization; it is then only stored, and the layout is left
    // until later.
    mFont = font;
    text_changed_at(kNotFound);
    if (get_init_flag()) {
        RecalculateAll();
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinTextEdit::SetFontStyle(uint32_t style) {
    // The style is kept even before initialization, when no font can be fetched yet. Zero selects
    // the default system font.
    mFontStyle = style;
    if (get_init_flag()) {
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            if (cIVXFont* font = factory->SystemFont(style != 0 ? style : kSystemFontID)) {
                SetFont(font);
            }
        }
    }
    return true;
}

bool cVXWinTextEdit::GetFontStyle(uint32_t& style) {
    // Zero means that no style was chosen; the caller's variable is then left unchanged.
    if (mFontStyle == 0) {
        return false;
    }
    style = mFontStyle;
    return true;
}

bool cVXWinTextEdit::SetColor(ColorIndex index, cKJColor color) {
    // Caret, highlight fill and outline colours live in members of their own, outside mColors.
    // They must be picked out before the range check that protects the array.
    switch (int32_t(index)) {
    case kColorCaret:
        mCaretColor = color.value;
        break;
    case kColorHighlightFill:
        mHighlightFillColor = color.value;
        break;
    case kColorOutline:
        mOutlineColor = color.value;
        break;
    default:
        if (index < 0 || index >= kColorIndexCount) {
            return false;
        }
        mColors[index] = color.value;
        break;
    }
    InvalidateSelfAndParents();
    return true;
}

// Reads from the same places that SetColor() writes to. On a bad index it returns false and leaves
// the output as it was.
bool cVXWinTextEdit::GetColor(ColorIndex index, cKJColor& color) {
    switch (int32_t(index)) {
    case kColorCaret:
        color = cKJColor(mCaretColor);
        return true;
    case kColorHighlightFill:
        color = cKJColor(mHighlightFillColor);
        return true;
    case kColorOutline:
        color = cKJColor(mOutlineColor);
        return true;
    default:
        if (index < 0 || index >= kColorIndexCount) {
            return false;
        }
        color = cKJColor(mColors[index]);
        return true;
    }
}

bool cVXWinTextEdit::SetFontColor(ColorIndex index, uint32_t native) {
    return SetColor(index, cKJColor(ConvertNativeToPackedRGB(native)));
}

bool cVXWinTextEdit::GetFontColor(ColorIndex index, uint32_t& native) {
    cKJColor color;
    if (!GetColor(index, color)) {
        return false;
    }
    native = ConvertPackedRGBToNative(color.value);
    return true;
}

bool cVXWinTextEdit::ClearFontColor(ColorIndex index) {
    // The limit is kColorOutline so that the colours stored outside mColors can be reset too. An
    // index that passes here but has no storage is still refused by SetColor().
    if (index < 0 || index > kColorOutline) {
        return false;
    }
    return SetColor(index, cKJColor(default_color(index)));
}

bool cVXWinTextEdit::SetCaretColor(uint32_t native) {
    mCaretColor = ConvertNativeToPackedRGB(native);
    return true;
}

bool cVXWinTextEdit::GetCaretColor(uint32_t& native) {
    native = ConvertPackedRGBToNative(mCaretColor);
    return true;
}

bool cVXWinTextEdit::GetHighlightFillColor(uint32_t& native) {
    native = ConvertPackedRGBToNative(mHighlightFillColor);
    return true;
}

bool cVXWinTextEdit::SetHighlightFillColor(uint32_t native) {
    mHighlightFillColor = ConvertNativeToPackedRGB(native);
    return true;
}

bool cVXWinTextEdit::SetOutlineUse(bool use, uint32_t native) {
    // The flag bit is changed directly: the outline needs no new layout.
    mStyle = use ? (mStyle | kOutline) : (mStyle & ~kOutline);
    mOutlineColor = ConvertNativeToPackedRGB(native);
    return true;
}

bool cVXWinTextEdit::GetOutlineUse(bool& use, uint32_t& native) {
    use = (mStyle & kOutline) != 0;
    native = ConvertPackedRGBToNative(mOutlineColor);
    return true;
}

bool cVXWinTextEdit::SetBackgroundImage(cIVXBuffer* image, bool edgeMode) {
    // The comparison has to be made before the members are overwritten, or it would never find a
    // difference.
    const bool changed = image != mBackgroundImage || edgeMode != mBackgroundEdgeMode;
    mBackgroundImage = image;
    mBackgroundEdgeMode = edgeMode;
    if (changed) {
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinTextEdit::GetBackgroundImage(cIVXBuffer*& image, bool& edgeMode) {
    image = mBackgroundImage;
    edgeMode = mBackgroundEdgeMode;
    return true;
}

// ---- Caret
// --------------------------------------------------------------------------------------------------

bool cVXWinTextEdit::SetCaretPeriod(uint32_t milliseconds) {
    mCaretPeriod = std::clamp(milliseconds, kMinimumCaretPeriod, kMaximumCaretPeriod);
    if (get_init_flag() && (mStyle & kCaretVisible) != 0) {
        // Clearing and setting the flag restarts the timer with the new period.
        ClearFlag(int32_t(kCaretVisible));
        SetFlag(int32_t(kCaretVisible));
    }
    return true;
}

// Returns false when the timer is already in the wanted state, so repeated calls neither restart
// nor stop it twice.
bool cVXWinTextEdit::StartCaretTimer(bool start) {
    if (start) {
        if (mCaretTimer.IsRunning()) {
            return false;
        }
        // The callback casts this pointer back to cVXWinTextEdit, so it must be passed as exactly
        // that type and not as one of the base interfaces.
        mCaretTimer.SetCallbackFunction(&cVXWinTextEdit::caret_timer_callback, static_cast<void*>(this));
        // Each tick flips the caret once, so a full cycle takes two ticks: a period of 1000 ms
        // shows the caret for 500 ms and hides it for 500 ms.
        return mCaretTimer.StartPeriodic(mCaretPeriod / 2, static_cast<cIVXWin*>(this));
    }
    if (!mCaretTimer.IsRunning()) {
        return false;
    }
    return mCaretTimer.Stop();
}

// Runs on the callback thread: only posts; the window manager delivers the tick on the main thread, and
// only while the editor is a live window.
void cVXWinTextEdit::caret_timer_callback(void* editor) {
    if (cIVXWinMgr* manager = KJ::WM()) {
        manager->PostMessageToTarget(static_cast<cIVXWin*>(static_cast<cVXWinTextEdit*>(editor)),
                                     kMsgCaretToggle, 0, 0, 0);
    }
}

bool cVXWinTextEdit::ToggleCaretVisibility() {
    // Ticks that arrive without the focus are ignored and leave mCaretShown as it was.
    if (GetFocus() != static_cast<cIVXWin*>(this)) {
        return false;
    }
    mCaretShown = !mCaretShown;
    InvalidateSelfAndParents();
    return true;
}

// Used after caret movement so that the caret does not stay in the dark half of its blink. The
// timer keeps its rhythm.
bool cVXWinTextEdit::MakeCaretVisible() {
    if (GetFocus() != static_cast<cIVXWin*>(this) || mCaretShown) {
        return false;
    }
    mCaretShown = true;
    InvalidateSelfAndParents();
    return true;
}

// ---- Painting
// -----------------------------------------------------------------------------------------------

const char* cVXWinTextEdit::shown_text() {
    // The mask is rebuilt on each call in password mode. The returned pointer leads into a member
    // string, so it must not be kept across an edit.
    if ((mStyle & kPasswordMode) != 0) {
        rebuild_mask();
        return mMaskText.Data();
    }
    return mText.Data();
}

// Turns a byte index of the text into an index of the drawn string. With "aé" in UTF-8, byte index
// 3 becomes mask index 2. Indexes past the end count as the end.
uint32_t cVXWinTextEdit::shown_index(uint32_t index) {
    if ((mStyle & kPasswordMode) == 0) {
        return index;
    }
    return GetGlyphCountFromString(mText.Data(), std::min(index, mText.Strlen()), mCodePage);
}

bool cVXWinTextEdit::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return true;
    }
    const bool focused = GetFocus() == static_cast<cIVXWin*>(this);
    const cKJRect area = GetAreaToDrawTo();
    const int32_t barWidth = vertical_bar_width();
    const int32_t barHeight = horizontal_bar_height();
    // Text and edge-mode backgrounds keep clear of the scroll bars, while the tiled image and the
    // plain fill cover the whole area.
    const cKJRect textRect{area.left, area.top, area.right - barWidth, area.bottom - barHeight};
    if ((mStyle & kOpaque) != 0) {
        if (mBackgroundImage != nullptr) {
            const cKJRect image = mBackgroundImage->GetBufferArea();
            if (mBackgroundEdgeMode) {
                // The source is the top left ninth of the image: for an image of 90 by 60 it is
                // the 30 by 20 cell at its origin.
                KJDrawBltEdge(context, mBackgroundImage,
                              {image.left, image.top, image.right / 3, image.bottom / 3}, textRect, true);
            } else {
                context->BltTiled(mBackgroundImage, image, area, 0, 0);
            }
        } else {
            context->SetColor(GetFillColorARGB());
            context->Fill(area);
        }
    }
    if (mVisibleWidth != 0 && mFont != nullptr) {
        const char* shown = shown_text();
        uint32_t low = selection_low();
        uint32_t high = selection_high();
        // The selection bounds are byte indexes and must be converted to match the string that is
        // drawn.
        low = shown_index(low);
        high = shown_index(high);
        const bool showSelection = low != high && (focused || (mStyle & kKeepSelectionShown) != 0);
        // Only the sides are inset by the gutter, so horizontally scrolled text is cut off there
        // and does not run into the margin.
        const cKJRect clip{textRect.left + int32_t(mGutterX), textRect.top,
                           textRect.right - int32_t(mGutterX), textRect.bottom};
        const uint64_t last =
            std::min<uint64_t>(uint64_t(mFirstVisibleLine) + mVisibleLineCount, GetLineCount());
        int32_t y = area.top + int32_t(mGutterY);
        for (uint64_t line = mFirstVisibleLine; line < last; ++line, y += int32_t(mLineHeight)) {
            paint_line(uint32_t(line), y, clip, shown, low, high, showSelection);
        }
        // The caret comes after the lines; a highlight fill drawn later would cover it.
        if (mCaretShown && focused) {
            paint_caret(area, shown);
        }
    }
    if ((mStyle & kOutline) != 0 && focused) {
        KJDrawRectangleOutline(context, area, mOutlineColor, 1);
    }
    return true;
}

// Draws one line and the part of the selection that falls on it. The bounds low and high must
// already be indexes into shown.
void cVXWinTextEdit::paint_line(uint32_t line, int32_t y, const cKJRect& clip, const char* shown,
                                uint32_t low, uint32_t high, bool showSelection) {
    const cKJRect& area = GetAreaToDrawTo();
    uint32_t start = mLineStarts[line];
    uint32_t end = start + GetCharacterCountOfLine(line);
    int32_t x = area.left + int32_t(mGutterX);
    if (scrolls_horizontally()) {
        int32_t offset = 0;
        // This call works on byte indexes and may change start, end and offset, so it has to
        // precede the password conversion below.
        GetHorizontalLineMetrics(line, horizontal_scroll(), start, end, offset);
        x += offset;
    }
    // Line starts are byte indexes of the text; in password mode the mask has one byte per glyph.
    if ((mStyle & kPasswordMode) != 0) {
        start = shown_index(start);
        end = shown_index(end);
    }
    uint32_t length = end - start;
    // The line break belongs to the line's character count but is not drawn.
    if (length > 0 && shown[end - 1] == '\n') {
        --length;
    }
    if (length == 0) {
        return;
    }
    cIVXDrawContext* context = GetDrawContext();
    cIVXBuffer* target = GetBufferToDrawTo();
    const uint32_t text = ConvertPackedRGBToNative(mColors[kColorText]);
    const uint32_t background = ConvertPackedRGBToNative(mColors[kColorTextBackground]);
    const uint32_t selectedText = ConvertPackedRGBToNative(mColors[kColorTextHighlighted]);
    const uint32_t selectedBackground = ConvertPackedRGBToNative(mColors[kColorTextHighlightedBackground]);
    // Cuts the selection down to this line. For a line at 10 with length 9 and a selection of 5 to
    // 14, the range is 10 to 14. An empty or reversed range means that nothing here is selected.
    const uint32_t from = showSelection ? std::max(low, start) : 0;
    const uint32_t to = showSelection ? std::min(high, start + length) : 0;
    if (from >= to) {
        mFont->DrawTextLine(target, x, y, shown + start, length, text, background, &clip, nullptr);
        return;
    }
    const int32_t lineHeight = int32_t(mLineHeight);
    if (from == start && to == start + length) {
        const int32_t width = mFont->GetStringWidth(shown + start, length);
        context->SetColor(mHighlightFillColor);
        context->Fill(clipped({x, y, x + width, y + lineHeight}, clip));
        mFont->DrawTextLine(target, x, y, shown + start, length, selectedText, selectedBackground, &clip,
                            nullptr);
        return;
    }
    // A partly selected line is drawn whole first; then the highlight is filled over it, and the
    // selected characters are drawn again on top. Another order would hide the selected text.
    mFont->DrawTextLine(target, x, y, shown + start, length, text, background, &clip, nullptr);
    // The width of the unselected part in front tells where the highlight starts.
    const int32_t before = from > start ? mFont->GetStringWidth(shown + start, from - start) : 0;
    const int32_t width = mFont->GetStringWidth(shown + from, to - from);
    context->SetColor(mHighlightFillColor);
    context->Fill(clipped({x + before, y, x + before + width, y + lineHeight}, clip));
    mFont->DrawTextLine(target, x + before, y, shown + from, to - from, selectedText, selectedBackground,
                        &clip, nullptr);
}

void cVXWinTextEdit::paint_caret(const cKJRect& area, const char* shown) {
    if (mPosition.line < mFirstVisibleLine ||
        mPosition.line >= uint64_t(mFirstVisibleLine) + mVisibleLineCount) {
        return;
    }
    // The line number is limited to the table, and an empty table counts as one line starting at
    // 0.
    const uint32_t lineStart =
        mLineStarts.empty() ? 0 : mLineStarts[std::min<size_t>(mPosition.line, mLineStarts.size() - 1)];
    uint32_t start = lineStart;
    uint32_t column = mPosition.column;
    if ((mStyle & kPasswordMode) != 0) {
        start = shown_index(lineStart);
        // Mask columns are a difference of two glyph counts. With a line start at byte 0 and "éa"
        // before the caret, byte column 3 becomes 2.
        column = shown_index(lineStart + mPosition.column) - start;
    }
    const int32_t left = area.left + int32_t(mGutterX);
    int32_t x = left + width_of(shown + start, column) - horizontal_scroll();
    if (x < left) {
        return;
    }
    const int32_t thickness = mLineHeight < kThickCaretLineHeight ? 1 : 2;
    // In wrapped text a caret beyond the right edge is pulled back inside the gutter. Subtracting
    // the thickness also lets it pass the next check.
    if (x >= area.right && (mStyle & kWrapped) != 0) {
        x = area.right - int32_t(mGutterX) - thickness;
    }
    if (x >= area.right - int32_t(mGutterX)) {
        return;
    }
    int32_t y0 =
        area.top + int32_t(mGutterY) + int32_t(mLineHeight) * int32_t(mPosition.line - mFirstVisibleLine);
    int32_t y1 = y0 + int32_t(mLineHeight);
    // Stays one unit inside the area, so the caret does not run over the outline along the top and
    // bottom.
    y0 = std::max(y0, area.top + 1);
    y1 = std::min(y1, area.bottom - 1);
    cIVXDrawContext* context = GetDrawContext();
    context->SetColor(mCaretColor);
    context->SetLineThickness(float(thickness));
    context->Line(x, y0, x, y1);
    // The context is also used for later drawing, so the thickness is put back to one.
    context->SetLineThickness(1.0f);
}
