/*
 * Shows a tool tip as an image prepared in advance. CopyTipInfo stores the fitted text, the
 * anchor, the placement and the colours; the show message then has update_offscreen_buffer draw
 * the box into a private buffer and position the window, and VXPaint only copies that image. The
 * font should be set before CopyTipInfo, since the text is shortened with it. Without a buffer, a
 * font or text the tip stays as it was and is not shown.
 */
#include "ui/core/VXWinToolTip.h"

#include <algorithm>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "text/KJString.h"
#include "text/KJTextEncoding.h"

namespace {

constexpr uint32_t kFillLock = cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill;
constexpr uint32_t kLineLock = cIVXBuffer::kLockWrite | cIVXBuffer::kLockLine;
constexpr int32_t kAlignCentred = 1;

// The box's left and top for the placement bits (the first bit set wins) around the anchor.
cKJPoint PlaceBox(uint32_t flags, const cKJRect& anchor, int32_t w, int32_t h) {
    const int32_t l = anchor.left;
    const int32_t t = anchor.top;
    const int32_t r = anchor.right;
    const int32_t b = anchor.bottom;
    // Half the difference in size, so a box wider than its anchor sticks out on both sides. For an
    // anchor from 100 to 200, a width of 60 starts at 120 and a width of 160 at 70.
    const int32_t centreX = l + ((r - l) - w) / 2;
    const int32_t centreY = t + ((b - t) - h) / 2;
    // The order of this table is the priority when several bits are set. Boxes beside, above or
    // below the anchor keep a gap of 2 pixels; the first placement covers the anchor's corner.
    const struct {
        uint32_t bit;
        int32_t x;
        int32_t y;
    } placements[] = {
        {kTipPlaceOverTopLeft, l, t},
        {kTipPlaceLeftTop, l - w - 2, t},
        {kTipPlaceLeftCentre, l - w - 2, centreY},
        {kTipPlaceLeftBottom, l - w - 2, b - h},
        {kTipPlaceRightTop, r + 2, t},
        {kTipPlaceRightCentre, r + 2, centreY},
        {kTipPlaceRightBottom, r + 2, b - h},
        {kTipPlaceAboveLeft, l, t - h - 2},
        {kTipPlaceAboveCentre, centreX, t - h - 2},
        {kTipPlaceAboveRight, r - w, t - h - 2},
        {kTipPlaceBelowLeft, l, b + 2},
        {kTipPlaceBelowCentre, centreX, b + 2},
        {kTipPlaceBelowRight, r - w, b + 2},
    };
    for (const auto& placement : placements) {
        if ((flags & placement.bit) != 0) {
            return {placement.x, placement.y};
        }
    }
    return {centreX, b + 2};
}

} // namespace

cVXWinToolTip::cVXWinToolTip() = default;

cVXWinToolTip::cVXWinToolTip(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {}

cVXWinToolTip::~cVXWinToolTip() {
    Shutdown();
}

// Each pointer handed out carries a reference that the caller must release. The two interfaces
// need their own casts, as their addresses within the object may differ; other ids go to the base
// window.
bool cVXWinToolTip::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinToolTip::kIID) {
        *out = static_cast<cIVXWinToolTip*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXMessageTarget::kIID) {
        *out = static_cast<cIVXMessageTarget*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinToolTip::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case kMsgTipWinShow:
        // The image and position are renewed before the window appears, so an old tip is not seen
        // first. The message counts as handled even when there is nothing to show.
        if (update_offscreen_buffer()) {
            // The sortable flag is on only while the tip is pulled to the front.
            SetFlag(kWinFlagSortable, true);
            PullToFront();
            SetFlag(kWinFlagSortable, false);
            ShowWindow();
        }
        return true;
    case kMsgTipWinHide:
        HideWindow();
        return true;
    case kMsgTipWinForeColor:
    case kMsgTipWinBackColor:
    case kMsgTipWinOutlineColor:
        if (mBuffer != nullptr) {
            uint32_t& slot = message.mType == kMsgTipWinForeColor   ? mTextColor
                             : message.mType == kMsgTipWinBackColor ? mBackgroundColor
                                                                    : mOutlineColor;
            // Stores the new colour in the buffer's native format and redraws the image at once,
            // so a visible tip can change colour. It does not show a hidden one.
            translate_color(slot, uint32_t(message.mData1));
            update_offscreen_buffer();
        }
        return true;
    default:
        return false;
    }
}

bool cVXWinToolTip::Init() {
    if (get_init_flag()) {
        return true;
    }
    // Delayed windows are plotted from the display list after being gathered, which lets the tip
    // be drawn over windows plotted before it.
    SetFlag(kWinFlagDelayedPlot, true);
    cVXWin::Init();
    if (cIVXGraphicSystem* graphics = KJ::GS()) {
        // If the buffer cannot be set up, Init still succeeds, but update_offscreen_buffer then
        // refuses and the tip is never shown.
        if (graphics->CreateBuffer(mBuffer.AsPPTypeParam()) && mBuffer != nullptr &&
            !mBuffer->Init(kBufferWidth, kBufferHeight, {cVXBufferColorType::kColorTypeAny, 0})) {
            mBuffer = nullptr;
        }
    }
    HideWindow();
    return true;
}

bool cVXWinToolTip::Shutdown() {
    if (mBuffer != nullptr) {
        mBuffer->Shutdown();
        mBuffer = nullptr;
    }
    mFont = nullptr;
    return cVXWin::Shutdown();
}

// All three hit tests answer false, so the tip is never found under the mouse and does not take
// input from the windows it covers.
bool cVXWinToolTip::IsPointInWindowScreenCoordinates(int32_t, int32_t) {
    return false;
}

bool cVXWinToolTip::IsPointInWindowWindowCoordinates(int32_t, int32_t) {
    return false;
}

bool cVXWinToolTip::IsPointInWindowParentCoordinates(int32_t, int32_t) {
    return false;
}

bool cVXWinToolTip::VXPaint() {
    if (cIVXDrawContext* context = GetDrawContext(); context != nullptr && mBuffer != nullptr) {
        context->Blt(mBuffer, mTextBox, GetAreaToDrawTo());
    }
    return true;
}

// Redraws nothing: a new font or margin shows at the next image update, and text already shortened
// keeps its cut until CopyTipInfo runs again.
bool cVXWinToolTip::SetFont(cIVXFont* font, signed char marginX, signed char marginY) {
    if (font != mFont) {
        mFont = font;
    }
    if (marginX != mMarginX || marginY != mMarginY) {
        mMarginX = marginX;
        mMarginY = marginY;
    }
    return true;
}

bool cVXWinToolTip::CopyTipInfo(const tVXTipInfo& info) {
    if (info.text != nullptr) {
        FitText(*info.text);
    } else {
        mCaption = cKJString();
    }
    mAnchor = {info.anchorLeft, info.anchorTop, info.anchorRight, info.anchorBottom};
    mTipFlags = info.flags;
    // Guarantees that at least one placement bit is set, with below and centred as the default.
    if ((mTipFlags & kTipPlacementBits) == 0) {
        mTipFlags |= kTipPlaceBelowCentre;
    }
    // Native colours depend on the buffer's format, so without a buffer they keep their old
    // values.
    if (mBuffer != nullptr) {
        translate_color(mTextColor, info.textColor);
        translate_color(mBackgroundColor, info.backgroundColor);
        translate_color(mOutlineColor, info.outlineColor);
    }
    return true;
}

// Keeps the text whole if it fits the buffer's width, otherwise cuts it and adds an ellipsis. If
// 30 bytes of a plain ASCII text fit beside the ellipsis, 29 are kept, trailing spaces are trimmed
// and the ellipsis follows. The cut removes a whole UTF-8 character, so it does not split one.
void cVXWinToolTip::FitText(const cIVXString& text) {
    cKJString fitted(text.Data(), text.Strlen());
    const uint32_t length = fitted.Strlen();
    if (mFont == nullptr || length == 0) {
        mCaption = fitted;
        return;
    }
    const uint32_t fits = mFont->CalculateCharsToFitInWidth(fitted.Data(), length, kBufferWidth, nullptr);
    if (fits == 0 || fits == length) {
        mCaption = fitted;
        return;
    }
    cKJString ellipsis("...");
    // The control manager's own ellipsis text, if it has one, replaces the three dots.
    if (cIVXWinCtrlMgr* controls = KJ::WCM()) {
        if (const cIVXString* own = controls->DefaultText(kEllipsisTextID)) {
            ellipsis = cKJString(own->Data(), own->Strlen());
        }
    }
    const int32_t ellipsisWidth = mFont->GetStringWidth(ellipsis.Data(), ellipsis.Strlen());
    // Not even the ellipsis fits. The empty caption makes update_offscreen_buffer return false, so
    // no tip appears.
    if (ellipsisWidth >= kBufferWidth) {
        mCaption = cKJString();
        return;
    }
    const uint32_t beside =
        mFont->CalculateCharsToFitInWidth(fitted.Data(), length, kBufferWidth - ellipsisWidth, nullptr);
    // One whole character fewer than fit: the last character of the fitting prefix is dropped, and when
    // that leaves nothing the tip is the ellipsis alone.
    const uint32_t last = GetPreviousCharLength(fitted.Data() + beside, beside, kEncodingUTF8);
    cKJString cut(fitted.Data(), beside - last);
    cut.RTrim();
    cut.Append(ellipsis.Data(), ellipsis.Strlen());
    mCaption = cut;
}

// Splits a packed colour into its bytes, red highest: 0x08DC9A gives 8, 220, 154. The top byte is
// ignored.
void cVXWinToolTip::translate_color(uint32_t& native, uint32_t rgb) {
    if (mBuffer != nullptr) {
        native = mBuffer->ConvertRGBValueToNative(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    }
}

bool cVXWinToolTip::update_offscreen_buffer() {
    if (mCaption.Strlen() == 0 || mBuffer == nullptr || mFont == nullptr) {
        return false;
    }
    mTextBox = {0, 0, 0, 0};
    // Works on a copy, as splitting uses up the string and the caption is still needed for
    // drawing. The box takes the widest line and the sum of the heights: lines of 80 by 12 and 50
    // by 12 give 80 by 24, and margins of 4 and 3 then make it 88 by 30, limited to the buffer's
    // size.
    cKJString lines(mCaption);
    bool more = true;
    while (more) {
        cKJString line;
        if (lines.Find("\n", 0, true) == cIVXString::kNotFound) {
            line = lines;
            more = false;
        } else {
            line = lines.SplitToken("\n");
        }
        cKJRect area;
        mFont->TextArea(line.Data(), line.Strlen(), area);
        mTextBox.right = std::max(mTextBox.right, area.right);
        mTextBox.bottom += area.Height();
    }
    mTextBox.right = std::min<int32_t>(mTextBox.right + 2 * mMarginX, kBufferWidth);
    mTextBox.bottom = std::min<int32_t>(mTextBox.bottom + 2 * mMarginY, kBufferHeight);

    if (mBuffer->Lock(kFillLock)) {
        mBuffer->Fill(mBackgroundColor, mTextBox);
        mBuffer->Unlock(kFillLock);
    }
    const cKJRect inside{mTextBox.left + mMarginX, mTextBox.top + mMarginY, mTextBox.right - mMarginX,
                         mTextBox.bottom - mMarginY};
    // Draws the whole caption within the margins; the split into lines above served only to
    // measure it. The buffer's fill lock has been released by now.
    mFont->DrawTextParagraph(mBuffer, inside, mCaption.Data(), mCaption.Strlen(), kAlignCentred, mTextColor,
                             kDefaultFontColor, nullptr, nullptr);
    // The outline comes last, so neither the background nor the text can cover it.
    if (mBuffer->Lock(kLineLock)) {
        const cKJRect& box = mTextBox;
        mBuffer->Fill(mOutlineColor, box.left, box.top, box.right, box.top + 1);
        mBuffer->Fill(mOutlineColor, box.left, box.bottom - 1, box.right, box.bottom);
        mBuffer->Fill(mOutlineColor, box.left, box.top, box.left + 1, box.bottom);
        mBuffer->Fill(mOutlineColor, box.right - 1, box.top, box.right, box.bottom);
        mBuffer->Unlock(kLineLock);
    }

    const int32_t w = mTextBox.Width();
    const int32_t h = mTextBox.Height();
    cKJPoint place = PlaceBox(mTipFlags, mAnchor, w, h);
    int32_t mainRight = 0;
    int32_t mainBottom = 0;
    if (cIVXWin* main = mWindowManager != nullptr ? mWindowManager->GetMainWindow() : nullptr) {
        mainRight = main->GetR();
        mainBottom = main->GetB();
    }
    // Keeps the box 2 pixels inside the main window. With the window's right edge at 800, a box
    // 100 wide placed at 750 would end at 850, so it moves to 698. The right and bottom checks run
    // last and win when the box is too large for both sides.
    place.x = std::max(place.x, 2);
    if (place.x + w > mainRight - 2) {
        place.x = mainRight - w - 2;
    }
    place.y = std::max(place.y, 2);
    if (place.y + h > mainBottom - 2) {
        place.y = mainBottom - h - 2;
    }
    SetArea(place.x, place.y, place.x + w, place.y + h);
    return true;
}
