// The line input's painting: fill, text, selection, caret and outline.

#include <algorithm>

#include "draw/KJDrawHelpers.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "ui/controls/VXWinLineInput.h"

namespace {

// Handed to the font's drawing: the font's own colour.
constexpr uint32_t kFontOwnColor = 0x08000000;
constexpr uint32_t kCaretColor = 0xFF000000;
// From this font height on the caret is two pixels wide.
constexpr int32_t kThickCaretFontHeight = 24;

} // namespace

bool cVXWinLineInput::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    const cKJRect area = GetAreaToDrawTo();
    if (mFilled && context != nullptr) {
        context->SetColor(GetFillColorARGB());
        context->Fill(area);
    }
    if (mFont == nullptr) {
        return false;
    }
    const int32_t left = area.left + mGutters[0];
    const int32_t right = area.right - mGutters[2];
    const int32_t top = area.top + mGutters[1];
    const int32_t bottom = area.bottom - mGutters[3];
    const int32_t width = right - left;
    const int32_t y = top + (bottom - top - mFontHeight) / 2;
    const uint32_t size = length();
    const uint32_t viewStart = std::min(mViewStart, size);
    const uint32_t shown =
        mFont->CalculateCharsToFitInWidth(mText.Data() + viewStart, size - viewStart, width, nullptr);
    const tFontColorIdx plain = IsEnabled() ? kLineInputColorNormal : kLineInputColorDisabled;

    if (GetFocus() != static_cast<cIVXWin*>(this)) {
        if (shown > 0) {
            draw_text(left, y, viewStart, shown, plain);
        }
    } else if (!has_selection()) {
        if (shown > 0) {
            draw_text(left, y, viewStart, shown, plain);
        }
        if (mEditable && mCaret >= viewStart && context != nullptr) {
            const int32_t thickness = mFontHeight >= kThickCaretFontHeight ? 2 : 1;
            const int32_t x =
                mCaret == 0 ? left : left + text_width(viewStart, mCaret - viewStart) - thickness / 2 - 1;
            // The caret is the line from (x, y + thickness) to (x, y + font height - thickness), both ends
            // included, that many pixels wide to the right: filled as that rectangle it joins the outline's
            // batch of fills, and a private buffer's context, which draws every line one pixel wide, gets
            // the same pixels.
            context->SetColor(kCaretColor);
            context->Fill(cKJRect{x, y + thickness, x + thickness, y + mFontHeight - thickness + 1});
        }
    } else {
        const uint32_t low = std::max(selection_low(), viewStart);
        const uint32_t high = std::min({selection_high(), size, viewStart + shown});
        // A selection wholly outside the visible part shows nothing of itself.
        const bool visible = high > low;
        const int32_t scrolled = text_width(0, viewStart);
        const int32_t xLow = text_width(0, low) - scrolled;
        const int32_t xHigh = text_width(0, high) - scrolled;
        if (visible && mHighlightFillAlpha == 1.0f && context != nullptr) {
            context->SetColor(mHighlightFillColor);
            context->Fill(cKJRect{left + xLow, top, left + xHigh, bottom});
        }
        if (shown > 0) {
            draw_text(left, y, viewStart, shown, kLineInputColorNormal);
        }
        if (visible) {
            draw_text(left + xLow, y, low, high - low, kLineInputColorSelected);
        }
    }
    if (mOutlineType != kLineInputOutlineNone) {
        paint_outline();
    }
    return true;
}

bool cVXWinLineInput::draw_text(int32_t x, int32_t y, uint32_t start, uint32_t count,
                                tFontColorIdx colorIndex) {
    const uint32_t stored = mFontColors[colorIndex];
    const uint32_t foreground = stored == kUnsetColor ? kFontOwnColor : stored;
    return mFont->DrawTextLine(GetBufferToDrawTo(), x, y, mText.Data() + start, count, foreground,
                               kFontOwnColor, nullptr, nullptr);
}

void cVXWinLineInput::paint_outline() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect area = GetAreaToDrawTo();
    switch (mOutlineType) {
    case kLineInputOutline3D:
        KJDraw3DRectangleOutline(context, area, mOutlineColors[0], mOutlineColors[1]);
        break;
    case kLineInputOutline3DEx:
        KJDraw3DRectangleOutline(context, area, mOutlineColors[0], mOutlineColors[1]);
        KJDraw3DRectangleOutline(context, {area.left + 1, area.top + 1, area.right - 1, area.bottom - 1},
                                 mOutlineColors[2], mOutlineColors[3]);
        break;
    case kLineInputOutlineFlat:
        KJDrawRectangleOutline(context, area, mOutlineColors[0], 1);
        break;
    default:
        break;
    }
}
