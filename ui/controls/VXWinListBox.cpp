/*
 * Sets up the list box, keeps its appearance settings and works out its geometry. The constructor
 * marks the colours as unset, and Init later fills the font and most colours from the control
 * factory where the owner has set none. Line height and visible line count come from
 * CalculateAllMetrics, which must run again after a change of font, gutters, minimum height or box
 * size; hit testing and exact-height resizing rely on the line height. Colours are stored packed
 * and converted where callers use native values, with kUnsetColor standing for no colour at all.
 */
#include "ui/controls/VXWinListBox.h"

#include <algorithm>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"

namespace {

constexpr uint32_t kFillColorID = 0x28963FA8;
constexpr uint32_t kPopupBackgroundID = 0xE8963EE5;

// The factory's defaults of the colours Init fills when still unset; the text colour stays unset.
struct DefaultColour {
    cIVXWinListBox::tFontColorIdx index;
    uint32_t id;
};
constexpr DefaultColour kDefaultColours[] = {
    {cIVXWinListBox::kListBoxColorOutlineTopLeft, 0xA8963FAD},
    {cIVXWinListBox::kListBoxColorOutlineBottomRight, 0x08963FAF},
    {cIVXWinListBox::kListBoxColorTextDisabled, 0x08963FB9},
    {cIVXWinListBox::kListBoxColorTextSelected, 0x28963FBC},
    {cIVXWinListBox::kListBoxColorHighlight, 0x88963FB4},
};

} // namespace

// The unset marks let Init tell the owner's colours from missing ones. A drop list starts with the
// flat outline, an ordinary one with the sunken outline.
cVXWinListBox::cVXWinListBox(bool drop) : mDrop(drop) {
    for (cKJColor& color : mColors) {
        color = cKJColor(kUnsetColor);
    }
    mClickTimer.Start();
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        cVXWin::SetFillColor(factory->DefaultColor(kFillColorID));
    }
    if (mDrop) {
        SetOutlineDrawing(true);
    } else {
        SetDrawSunkenRect(true);
    }
}

// The qualified call runs this class's own Shutdown, so held images and the font are released even
// if the owner didn't shut the list down.
cVXWinListBox::~cVXWinListBox() {
    cVXWinListBox::Shutdown();
    mFont = nullptr;
    mEntries.clear();
}

cIVXUnknown* cVXWinListBox::CreateNewObject() {
    return static_cast<cIVXWinListBox*>(new cVXWinListBox(false));
}

bool cVXWinListBox::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // A successful query hands out a counted reference, which the caller must release; other
    // interfaces are left to the base window.
    if (iid == cIVXWinListBox::kIID) {
        *out = static_cast<cIVXWinListBox*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinListBox::Init() {
    // A repeated call on an initialised list changes nothing.
    if (get_init_flag()) {
        return true;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory != nullptr) {
        // A font set earlier by the owner is kept. Otherwise the stored style picks one, with
        // style 0 meaning the default system font.
        if (mFont == nullptr) {
            SetFont(factory->SystemFont(mFontStyle != 0 ? mFontStyle : kSystemFontID));
        }
        for (const DefaultColour& colour : kDefaultColours) {
            // Colours chosen before Init survive, because only those still unset are filled.
            if (mColors[colour.index].value == kUnsetColor) {
                SetFontColor(colour.index, factory->DefaultColor(colour.id));
            }
        }
    }
    if (mDrop) {
        // The order matters: line metrics come first, then the box is resized, and only then is
        // the top line reset and the selection brought into view, so that scrolling works with the
        // final size.
        CalculateAllMetrics();
        if (mFitVertically) {
            ResizeBoxToFitContents();
        }
        if (mFitHorizontally) {
            ResizeBoxToFitContentsHorizontal();
        }
        SetIndexOfTopLine(0);
        PutIndexInView(mSelection);
        VXSetCapture();
        if (mPopupBackground == nullptr && factory != nullptr) {
            SetPopupBackgroundBuffer(factory->SystemBMP(kPopupBackgroundID));
        }
    }
    SetScrollBarSizes();
    SetScrollBarValue();
    // Repeated because the drop branch may have resized the box since the metrics were last
    // computed.
    CalculateAllMetrics();
    return cVXWin::Init();
}

// The window is hidden before its images and font are let go. The entries are not cleared here;
// the destructor does that.
bool cVXWinListBox::Shutdown() {
    HideWindow();
    mPopupBackground = nullptr;
    mLineItemBackground = nullptr;
    mFont = nullptr;
    mVerticalScrollBarImage = nullptr;
    mHorizontalScrollBarImage = nullptr;
    return cVXWin::Shutdown();
}

bool cVXWinListBox::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The old size is taken before the base call changes it. The scroll bars are updated only when
    // width or height differs, so a plain move skips that work.
    const int32_t oldWidth = GetW();
    const int32_t oldHeight = GetH();
    const bool done = cVXWin::SetArea(left, top, right, bottom);
    CalculateAllMetrics();
    if (GetW() != oldWidth || GetH() != oldHeight) {
        SetScrollBarSizes();
        SetScrollBarValue();
    }
    redraw();
    return done;
}

uint32_t cVXWinListBox::SetFlag(uint32_t flags, bool on) {
    if (flags == kWinFlagEnabled) {
        // Enabling or disabling the list carries over to whichever scroll bars exist; other flags
        // affect the list alone.
        for (cIVXWinScrollbar* scrollbar : {get_scrollbar_v(), get_scrollbar_h()}) {
            if (scrollbar != nullptr) {
                scrollbar->AsIVXWin()->SetFlag(kWinFlagEnabled, on);
            }
        }
    }
    return cVXWin::SetFlag(flags, on);
}

// A line is as tall as the largest of the minimum height, the item background and the font's line.
// Only whole lines count as visible: a box 102 high with a vertical gutter of 1 and 16-pixel lines
// shows 100 / 16 = 6. A line height of 0 gives 0 lines instead of a division by zero.
void cVXWinListBox::CalculateAllMetrics() {
    int32_t height = mMinimumLineHeight;
    if (mLineItemBackground != nullptr) {
        height = std::max(height, mLineItemBackground->GetBufferArea().Height());
    }
    if (mFont != nullptr) {
        height = std::max(height, mFont->GetLineHeight());
    }
    mLineHeight = height;
    mVisibleLines = height == 0 ? 0 : (GetH() - 2 * mTextGutterVertical) / height;
}

bool cVXWinListBox::SetFont(cIVXFont* font) {
    if (font != mFont) {
        mFont = font;
    }
    // Metrics are recomputed even for the same font. No redraw is requested here.
    CalculateAllMetrics();
    return true;
}

bool cVXWinListBox::SetFontStyle(uint32_t style) {
    mFontStyle = style;
    // Before Init, and with no font yet, the style is just stored and Init resolves it. Later the
    // font is replaced at once.
    if (get_init_flag() || mFont != nullptr) {
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            SetFont(factory->SystemFont(style != 0 ? style : kSystemFontID));
        }
    }
    return true;
}

bool cVXWinListBox::GetFontStyle(uint32_t& style) {
    if (mFontStyle == 0) {
        return false;
    }
    style = mFontStyle;
    return true;
}

// Shrinks the box to a whole number of lines. At height 105, gutter 1 and line height 16, 103 / 16
// gives 6 lines and a new height of 2 + 96 = 98. Without a line height it fails and changes
// nothing.
bool cVXWinListBox::ResizeWindowForExactLineHeights() {
    if (mLineHeight == 0) {
        return false;
    }
    const int32_t lines = (GetH() - 2 * mTextGutterVertical) / mLineHeight;
    const int32_t height = 2 * mTextGutterVertical + lines * mLineHeight;
    if (height != GetH()) {
        SetH(height);
        mVisibleLines = lines;
    }
    SetScrollBarSizes();
    SetScrollBarValue();
    redraw();
    return true;
}

int32_t cVXWinListBox::GetTextArea(cKJRect& area) const {
    // GetW and GetH are not const, hence the cast; nothing is modified through it.
    auto* self = const_cast<cVXWinListBox*>(this);
    area = {mTextGutterHorizontal, mTextGutterVertical, self->GetW() - mTextGutterHorizontal,
            self->GetH() - mTextGutterVertical};
    cIVXWinScrollbar* scrollbar = get_scrollbar_v();
    if (scrollbar == nullptr) {
        return 0;
    }
    const int32_t width = scrollbar->AsIVXWin()->GetW();
    // The gutter narrows the text area but is not part of the returned width. For a box 100 wide
    // with text and scroll bar gutters of 3 and a 16-pixel bar, the right edge is 97 - 19 = 78 and
    // the result is 16.
    area.right -= width + mScrollBarGutter;
    return width;
}

int32_t cVXWinListBox::GetItemIndexFromCursorPosition(int32_t, int32_t y, bool clamp) const {
    const int32_t count = GetLineCount();
    if (count == 0 || mLineHeight == 0) {
        return -1;
    }
    if (clamp) {
        const int32_t height = const_cast<cVXWinListBox*>(this)->GetH();
        y = std::clamp(y, 0, std::max(height - 1, 0));
    }
    // Computed in 64 bits so that a far-off y can't overflow. Division truncates towards zero, so
    // y = 0 inside a gutter of 1 still belongs to the top line.
    const int64_t index = int64_t(mTopIndex) + (int64_t(y) - mTextGutterVertical) / mLineHeight;
    if (index < count) {
        return int32_t(index);
    }
    return clamp ? count - 1 : -1;
}

// Records the choice only; this call neither adds nor removes a scroll bar.
bool cVXWinListBox::EnableScrollBar(bool vertical, bool horizontal) {
    mVerticalScrollBarEnabled = vertical;
    mHorizontalScrollBarEnabled = horizontal;
    return true;
}

bool cVXWinListBox::AreScrollBarsEnabled(bool& vertical, bool& horizontal) const {
    vertical = mVerticalScrollBarEnabled;
    horizontal = mHorizontalScrollBarEnabled;
    return true;
}

// Replaces the counted reference only when the image differs; null lets the held image go.
bool cVXWinListBox::set_held_buffer(cKJAutoRefCount<cIVXBuffer>& holder, cIVXBuffer* image) {
    if (image != holder) {
        holder = image;
    }
    return true;
}

bool cVXWinListBox::SetLineItemBackgroundBuffer(cIVXBuffer* image) {
    return set_held_buffer(mLineItemBackground, image);
}

bool cVXWinListBox::SetPopupBackgroundBuffer(cIVXBuffer* image) {
    return set_held_buffer(mPopupBackground, image);
}

bool cVXWinListBox::SetHighlightDrawFlag(bool draw) {
    mHighlightDraw = draw;
    return true;
}

bool cVXWinListBox::SetHighlightFillAlpha(float alpha) {
    // NaN is not in [0, 1] either; it counts as 0.
    mHighlightAlpha = alpha >= 1.0f ? 1.0f : alpha > 0.0f ? alpha : 0.0f;
    redraw();
    return true;
}

// The two outline styles exclude each other: setting either one, even to off, clears the other.
bool cVXWinListBox::SetOutlineDrawing(bool on) {
    mFlatOutline = on;
    mSunkenOutline = false;
    redraw();
    return true;
}

bool cVXWinListBox::SetDrawSunkenRect(bool on) {
    mSunkenOutline = on;
    mFlatOutline = false;
    redraw();
    return true;
}

bool cVXWinListBox::SetScrollbarGutters(int8_t gutter, int8_t second) {
    mScrollBarGutter = gutter;
    mSecondScrollBarGutter = second;
    CalculateAllMetrics();
    redraw();
    return true;
}

bool cVXWinListBox::GetScrollbarGutters(int8_t& gutter, int8_t& second) const {
    gutter = mScrollBarGutter;
    second = mSecondScrollBarGutter;
    return true;
}

// The vertical gutter applies above and below the text, so it enters the visible line count twice.
bool cVXWinListBox::SetTextGutters(int8_t horizontal, int8_t vertical) {
    mTextGutterHorizontal = horizontal;
    mTextGutterVertical = vertical;
    CalculateAllMetrics();
    redraw();
    return true;
}

bool cVXWinListBox::GetTextGutters(int8_t& horizontal, int8_t& vertical) const {
    horizontal = mTextGutterHorizontal;
    vertical = mTextGutterVertical;
    return true;
}

// A lower bound, not a fixed height: 20 with a 16-pixel font gives 20, while 10 leaves the line at
// 16.
bool cVXWinListBox::SetMinimumLineHeight(uint8_t height) {
    mMinimumLineHeight = height;
    CalculateAllMetrics();
    redraw();
    return true;
}

bool cVXWinListBox::SetUsePostMsg(bool post) {
    mUsePost = post;
    return true;
}

// Changes the mode flag alone. Init does the fitting and takes the capture, so the flag has to be
// set before it for those to happen.
bool cVXWinListBox::SetDrop(bool drop) {
    mDrop = drop;
    return true;
}

uint32_t cVXWinListBox::packed_to_native(uint32_t packed) const {
    return const_cast<cVXWinListBox*>(this)->ConvertPackedRGBToNative(packed);
}

bool cVXWinListBox::SetColor(tFontColorIdx index, cKJColor color) {
    if (index >= kColorCount) {
        return false;
    }
    // Storing kUnsetColor is how ClearColor removes a colour. An unchanged value causes no redraw.
    if (mColors[index].value != color.value) {
        mColors[index] = color;
        redraw();
    }
    return true;
}

// Fails for an unset colour as well as a bad index, leaving the caller's value untouched.
bool cVXWinListBox::GetColor(tFontColorIdx index, cKJColor& color) {
    if (index >= kColorCount || mColors[index].value == kUnsetColor) {
        return false;
    }
    color = mColors[index];
    return true;
}

bool cVXWinListBox::SetFontColor(tFontColorIdx index, uint32_t native) {
    if (index >= kColorCount) {
        return false;
    }
    return SetColor(index, cKJColor(ConvertNativeToPackedRGB(native)));
}

bool cVXWinListBox::GetFontColor(tFontColorIdx index, uint32_t& native) {
    cKJColor color;
    if (!GetColor(index, color)) {
        return false;
    }
    native = ConvertPackedRGBToNative(color.value);
    return true;
}

bool cVXWinListBox::SetHighlightColor(uint32_t native) {
    mColors[kListBoxColorHighlight] = cKJColor(ConvertNativeToPackedRGB(native));
    redraw();
    return true;
}

bool cVXWinListBox::GetHighlightColor(uint32_t& native) const {
    const uint32_t packed = mColors[kListBoxColorHighlight].value;
    if (packed == kUnsetColor) {
        return false;
    }
    native = packed_to_native(packed);
    return true;
}

bool cVXWinListBox::SetOutlineColors(uint32_t topLeft, uint32_t bottomRight) {
    mColors[kListBoxColorOutlineTopLeft] = cKJColor(ConvertNativeToPackedRGB(topLeft));
    mColors[kListBoxColorOutlineBottomRight] = cKJColor(ConvertNativeToPackedRGB(bottomRight));
    redraw();
    return true;
}

bool cVXWinListBox::GetOutlineColors(uint32_t& topLeft, uint32_t& bottomRight) const {
    // Both colours are checked before either output is written, so a failure leaves both arguments
    // as they were.
    const uint32_t first = mColors[kListBoxColorOutlineTopLeft].value;
    const uint32_t second = mColors[kListBoxColorOutlineBottomRight].value;
    if (first == kUnsetColor || second == kUnsetColor) {
        return false;
    }
    topLeft = packed_to_native(first);
    bottomRight = packed_to_native(second);
    return true;
}

bool cVXWinListBox::SetScrollBarImageVertical(cIVXBuffer* image, const cKJRect& strip) {
    // Image and strip are stored even when no scroll bar exists. An existing bar is set up at
    // once, using the whole image if the strip is empty; a null image leaves that bar's setup
    // alone.
    set_held_buffer(mVerticalScrollBarImage, image);
    mVerticalScrollBarStrip = strip;
    cIVXWinScrollbar* scrollbar = get_scrollbar_v();
    if (scrollbar != nullptr && image != nullptr) {
        scrollbar->ImageSetup(strip.IsEmpty() ? image->GetBufferArea() : strip, image, 0);
    }
    return true;
}
