/*
 * Draws a caption in a window, with an optional filled background and outline. Changes to the
 * caption, size, font, alignment, wrapping or gutters run calc_text_pos, which stores a
 * window-local text rectangle that VXPaint later shifts to the draw area. Both calc_text_pos and
 * FitWindowToText rely on get_min_text_area to measure the caption with the current font. Text
 * colours are held as packed RGB and converted to native form when painting, unless they match the
 * font's own.
 */
#include "ui/controls/VXWinText.h"

#include <algorithm>

#include "draw/KJDrawHelpers.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "ui/controls/VXWinFlatRect.h"

namespace {

// Lines are at most this many line heights wide when the text may choose its width.
constexpr int32_t kFreeWidthLineHeights = 60;

} // namespace

cVXWinText::cVXWinText() {
    SetFlag(kWinFlagAcceptFocus, false);
}

cVXWinText::cVXWinText(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {
    SetFlag(kWinFlagAcceptFocus, false);
}

cVXWinText::~cVXWinText() {
    cVXWinText::Shutdown();
    // Shutdown returns early for a window that was not initialised, so the pointer is cleared here
    // as well. SetFont takes no reference, so none is released.
    mFont = nullptr;
}

bool cVXWinText::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinText::kIID) {
        *out = static_cast<cIVXWinText*>(this);
        // The caller receives its own reference and must release it.
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

// Key messages go to the base class whatever the flags. Other messages are refused unless the
// notify flag is set, and then they go to the parent.
bool cVXWinText::DoMessage(cVXMessage& message) {
    if (message.mType == kWinMsgKeyDown || message.mType == kWinMsgKeyUp) {
        return cVXWin::DoMessage(message);
    }
    if ((mTextFlags & kWinTextFlagNotify) == 0) {
        return false;
    }
    return cVXWinFlatRect::PassToParent(this, message);
}

bool cVXWinText::Init() {
    if (get_init_flag()) {
        return true;
    }
    cVXWin::Init();
    // A font set before Init is kept. Otherwise style 0 means the system font, and a style that
    // yields no font falls back to it too.
    if (mFont == nullptr) {
        if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
            cIVXFont* font = factory->SystemFont(mFontStyle != 0 ? mFontStyle : kSystemFontID);
            if (font == nullptr) {
                font = factory->SystemFont(kSystemFontID);
            }
            SetFont(font);
        }
    }
    return true;
}

bool cVXWinText::Shutdown() {
    if (!get_init_flag()) {
        return true;
    }
    mFont = nullptr;
    return cVXWin::Shutdown();
}

bool cVXWinText::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t oldWidth = GetW();
    const int32_t oldHeight = GetH();
    const bool done = cVXWin::SetArea(left, top, right, bottom);
    // The text rectangle is window-local, so a pure move needs no new layout. Clamping at 0 makes
    // an inverted rectangle count as an empty one.
    if (std::max(right - left, 0) != oldWidth || std::max(bottom - top, 0) != oldHeight) {
        calc_text_pos();
    }
    return done;
}

bool cVXWinText::SetCaption(const cIVXString& caption) {
    cVXWin::SetCaption(caption);
    // The layout reads the caption through GetCaption, so the new text must be stored first.
    calc_text_pos();
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinText::SetFillColor(uint32_t native) {
    const bool done = cVXWin::SetFillColor(native);
    InvalidateSelfAndParents();
    return done;
}

bool cVXWinText::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    const cKJRect& area = GetAreaToDrawTo();
    if ((mTextFlags & kWinTextFlagOpaque) != 0 && context != nullptr) {
        context->SetColor(GetFillColorARGB());
        context->Fill(area);
    }
    const cIVXString& caption = GetCaption();
    if (mFont != nullptr && caption.Strlen() != 0) {
        const cKJRect rect{mTextRect.left + area.left, mTextRect.top + area.top, mTextRect.right + area.left,
                           mTextRect.bottom + area.top};
        uint32_t foreground = kFontOwnColor;
        uint32_t background = kFontOwnColor;
        // With the flag set, kFontOwnColor is passed for both colours instead of converted values.
        if ((mTextFlags & kWinTextFlagFontColors) == 0) {
            foreground = ConvertPackedRGBToNative(mColors[0].value);
            background = ConvertPackedRGBToNative(mColors[1].value);
        }
        mFont->DrawTextParagraph(GetBufferToDrawTo(), rect, caption.Data(), caption.Strlen(), mJustification,
                                 foreground, background, nullptr, nullptr);
    }
    // Drawn last so that the outline lies over the fill and the text.
    if ((mTextFlags & kWinTextFlagOutline) != 0 && context != nullptr) {
        KJDrawRectangleOutline(context, area, mOutlineColor, 1);
    }
    return true;
}

bool cVXWinText::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return SendMsg(GetNotificationTarget(), kWinMsgKeyDown, key, flags, 0);
}

bool cVXWinText::VXOnKeyUp(uint32_t key, uint32_t flags) {
    return SendMsg(GetNotificationTarget(), kWinMsgKeyUp, key, flags, 0);
}

bool cVXWinText::FitWindowToText(bool freeWidth, bool lineBreakWidth) {
    cKJRect area;
    get_min_text_area(area, freeWidth, lineBreakWidth);
    return SetSize(area.Width() + 2 * mGutterX, area.Height() + 2 * mGutterY);
}

// The follow-up work runs only when the mask is exactly that one flag; a mask of several bits just
// changes the bits.
bool cVXWinText::SetWinTextFlag(int32_t mask, bool on) {
    const uint32_t bits = uint32_t(mask);
    mTextFlags = on ? (mTextFlags | bits) : (mTextFlags & ~bits);
    if (bits == kWinTextFlagWrapped) {
        calc_text_pos();
        InvalidateSelfAndParents();
    } else if (bits == kWinTextFlagOpaque) {
        SetFlag(kWinFlagPBuffTrans, !on);
        // The erase flag is copied from the transparency flag, so the two change together.
        SetFlag(kWinFlagPBuffErase, GetFlag(kWinFlagPBuffTrans));
        InvalidateSelfAndParents();
    }
    return true;
}

bool cVXWinText::SetTextColor(tFontColorIdx index, uint32_t native) {
    return SetTextColor(index, cKJColor(ConvertNativeToPackedRGB(native)));
}

bool cVXWinText::GetTextColor(tFontColorIdx index, uint32_t& native) {
    cKJColor color;
    if (!GetTextColor(index, color)) {
        return false;
    }
    native = ConvertPackedRGBToNative(color.value);
    return true;
}

bool cVXWinText::SetTextColor(tFontColorIdx index, cKJColor color) {
    if (index > kFontColorBackground) {
        return false;
    }
    mColors[index] = color;
    // The font-colours flag needs both colours to equal the font's, so it is worked out again
    // after either one changes. Without a font it is cleared.
    bool fontColors = false;
    if (mFont != nullptr) {
        fontColors = mColors[0].value == ConvertNativeToPackedRGB(mFont->GetFontColor()) &&
                     mColors[1].value == ConvertNativeToPackedRGB(mFont->GetFontBackgroundColor());
    }
    mTextFlags = fontColors ? (mTextFlags | kWinTextFlagFontColors) : (mTextFlags & ~kWinTextFlagFontColors);
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinText::GetTextColor(tFontColorIdx index, cKJColor& color) {
    // A colour that is still unset reports false and leaves the output untouched.
    if (index > kFontColorBackground || mColors[index].value == kUnsetColor) {
        return false;
    }
    color = mColors[index];
    return true;
}

bool cVXWinText::ClearTextColor(tFontColorIdx index) {
    // The font's colours are what a cleared colour becomes: without a font there is nothing to take.
    if (mFont == nullptr || index > kFontColorBackground) {
        return false;
    }
    return SetTextColor(index,
                        index == kFontColorText ? mFont->GetFontColor() : mFont->GetFontBackgroundColor());
}

bool cVXWinText::SetFont(cIVXFont* font) {
    if (font == mFont) {
        return true;
    }
    mFont = font;
    if (mFont != nullptr) {
        // Only unset colours are taken from the font; colours chosen earlier survive a font
        // change.
        if (mColors[0].value == kUnsetColor) {
            SetTextColor(kFontColorText, mFont->GetFontColor());
        }
        if (mColors[1].value == kUnsetColor) {
            SetTextColor(kFontColorBackground, mFont->GetFontBackgroundColor());
        }
    }
    // Storing each colour again looks redundant, but it recomputes the font-colours flag against
    // the new font.
    SetTextColor(kFontColorText, mColors[0]);
    SetTextColor(kFontColorBackground, mColors[1]);
    calc_text_pos();
    InvalidateSelfAndParents();
    return true;
}

// Before Init only the style is recorded, and Init looks up the font. Afterwards a failed lookup
// keeps the current font, though the new style stays recorded.
bool cVXWinText::SetFontStyle(uint32_t style) {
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

bool cVXWinText::GetFontStyle(uint32_t& style) {
    if (mFontStyle == 0) {
        return false;
    }
    style = mFontStyle;
    return true;
}

bool cVXWinText::SetAlignment(uint32_t alignment) {
    if (alignment == mAlignment) {
        return true;
    }
    if (int32_t(alignment) < 0 || alignment > 8) {
        return false;
    }
    mAlignment = alignment;
    // The quotient is the horizontal justification and the remainder the vertical row: 5 gives
    // justification 1 and row 2, the bottom.
    mJustification = int32_t(alignment / 3);
    calc_text_pos();
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinText::GetAlignment(uint32_t& alignment) {
    alignment = mAlignment;
    return true;
}

bool cVXWinText::SetGutters(int8_t x, int8_t y) {
    mGutterX = x;
    mGutterY = y;
    calc_text_pos();
    return true;
}

bool cVXWinText::GetGutters(int8_t& x, int8_t& y) {
    x = mGutterX;
    y = mGutterY;
    return true;
}

bool cVXWinText::SetTextOffsets(int8_t x, int8_t y) {
    mTextOffsetX = x;
    mTextOffsetY = y;
    return true;
}

bool cVXWinText::GetTextOffsets(int8_t& x, int8_t& y) {
    x = mTextOffsetX;
    y = mTextOffsetY;
    return true;
}

void cVXWinText::SetOutlineUse(bool use, uint32_t native) {
    mTextFlags = use ? (mTextFlags | kWinTextFlagOutline) : (mTextFlags & ~kWinTextFlagOutline);
    mOutlineColor = native;
}

void cVXWinText::GetOutlineUse(bool& use, uint32_t& native) const {
    use = (mTextFlags & kWinTextFlagOutline) != 0;
    native = mOutlineColor;
}

// An empty caption leaves the old rectangle in place, which does no harm because VXPaint draws no
// empty caption.
void cVXWinText::calc_text_pos() {
    if (GetCaption().Strlen() == 0 || mAlignment > 8) {
        return;
    }
    const int32_t width = GetW();
    const int32_t height = GetH();
    const uint32_t row = mAlignment % 3;
    // Top-aligned text needs no measuring: it gets the whole window less the gutters.
    if (row == 0) {
        mTextRect = cKJRect{mGutterX, mGutterY, width - mGutterX, height - mGutterY};
        return;
    }
    cKJRect area;
    get_min_text_area(area, false, false);
    const int32_t textHeight = area.Height();
    // In a window 40 high with text 12 high and a vertical gutter of 1, the middle row starts at
    // 14 and the bottom row at 27. Centring ignores the gutter, and text taller than the window
    // gets a negative top.
    const int32_t top = row == 1 ? (height - textHeight) / 2 : height - textHeight - mGutterY;
    mTextRect = cKJRect{mGutterX, top, width - mGutterX, top + textHeight};
}

void cVXWinText::get_min_text_area(cKJRect& area, bool freeWidth, bool lineBreakWidth) {
    if (mFont == nullptr) {
        area = cKJRect{0, 0, 1, 1};
        return;
    }
    const cIVXString& caption = GetCaption();
    const char* text = caption.Data();
    const uint32_t length = caption.Strlen();
    // Unwrapped text ignores both width options and takes the font's measured size, moved to the
    // origin.
    if ((mTextFlags & kWinTextFlagWrapped) == 0) {
        cKJRect line;
        mFont->TextArea(text, length, line);
        area = cKJRect{0, 0, line.Width(), line.Height()};
        return;
    }
    const int32_t lineHeight = mFont->GetLineHeight();
    int32_t width = 1;
    if (!freeWidth) {
        // Gutters wider than the window would give a zero or negative width, so at least 1 is used
        // for counting lines.
        width = std::max(GetW() - 2 * mGutterX, 1);
    } else if (!lineBreakWidth) {
        // A line height of 12 allows a width of 720. Text that fits on one line shrinks to its own
        // width; longer text keeps the full limit.
        width = kFreeWidthLineHeights * lineHeight;
        if (mFont->CalculateNumberOfLines(text, length, width) < 2) {
            width = std::min(width, mFont->GetStringWidth(text, length));
        }
    } else {
        // The widest piece between line feeds; each later piece starts with its line feed.
        uint32_t start = 0;
        bool anyBreak = false;
        // The loop runs one past the last character to measure the final piece, and tests the
        // length first so that text[length] is not read. "ab\ncd" is measured as "ab" and then
        // "\ncd".
        for (uint32_t index = 0; index <= length; ++index) {
            if (index == length || text[index] == '\n') {
                anyBreak = anyBreak || index != length;
                width = std::max(width, mFont->GetStringWidth(text + start, index - start));
                start = index;
            }
        }
        if (!anyBreak) {
            width = mFont->GetStringWidth(text, length);
        }
    }
    // Lines are counted at the width chosen above, so the height matches it: 3 lines of 12 give
    // 36.
    const int32_t lines = int32_t(mFont->CalculateNumberOfLines(text, length, width));
    area = cKJRect{0, 0, width, lines * lineHeight};
}

cIVXUnknown* VXCOM_CreatecVXWinText() {
    // The cast to cIVXWin settles which base supplies the returned cIVXUnknown pointer.
    return static_cast<cIVXWin*>(new cVXWinText());
}
