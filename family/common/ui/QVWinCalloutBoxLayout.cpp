/*
 * Turns the recorded title, text, images and rectangles into sizes, a position and a finished
 * picture. RecalcLayout runs Measure, Place and Render in that order, and an earlier step raises
 * the flags of later ones. Measure fixes the content and box sizes, Place picks a side of the
 * point of interest and sets the window, body and tail rectangles, and Render draws frame and
 * texts into the cache. The icon and the meter only get room here.
 */
#include "family/common/ui/QVWinCalloutBox.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "draw/KJDrawHelpers.h"
#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"

namespace {

constexpr int32_t kMeasureHeight = 500;
constexpr int32_t kMeasureStep = 10;
constexpr uint32_t kCacheLock = cIVXBuffer::kLockWrite | cIVXBuffer::kLockBlt;

// Sizes come from images and margins that the owner chooses; the sums are made in 64 bits and kept in
// the 32-bit range so that an absurd input gives an absurd box (which no buffer accepts), not overflow.
[[gnu::always_inline]] inline int32_t Clamp32(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Placement runs on every move of the point of interest: the conversions stay inline.
[[gnu::always_inline]] inline cKJRect Rect64(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return {Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
}

// The value clamped to [low, high]; when the range is empty the low end wins.
[[gnu::always_inline]] inline int64_t ClampLowWins(int64_t value, int64_t low, int64_t high) {
    // Taking the minimum first lets the low end win, where std::clamp would be undefined for an
    // empty range: 50 in [16, -40] becomes -40, then 16.
    return std::max(std::min(value, high), low);
}

cKJRect Offset(const cKJRect& rect, int32_t dx, int32_t dy) {
    return Rect64(int64_t(rect.left) + dx, int64_t(rect.top) + dy, int64_t(rect.right) + dx,
                  int64_t(rect.bottom) + dy);
}

} // namespace

void cQVWinCalloutBox::RecalcLayout() {
    // Each flag is read only after the step before it has run, because Measure raises the place
    // and render flags and Place may raise the render flag. Clearing the flags any earlier would
    // lose those requests.
    if ((mDirtyFlags & kDirtyMeasure) != 0) {
        Measure();
    }
    if ((mDirtyFlags & kDirtyPlace) != 0) {
        Place();
    }
    if ((mDirtyFlags & kDirtyRender) != 0) {
        Render();
    }
    mDirtyFlags = 0;
}

void cQVWinCalloutBox::MeasureText(cIVXFont* font, const cKJString& text, cKJRect& area) const {
    area = {0, 0, 0, 0};
    if (font == nullptr) {
        return;
    }
    // A width below 1 fits nothing: the first width of the same steps that can fit is where trying starts.
    int64_t width = mMaxTextWidth;
    if (width < 1) {
        // Whole steps are added: from -25 three steps give 5, and from 0 one step gives 10.
        width += kMeasureStep * ((1 - width + kMeasureStep - 1) / kMeasureStep);
    }
    // A text that fits no width up to the limit is laid out at the limit and cut to its height.
    const int64_t last = std::max<int64_t>(kMaxMeasureWidth, width);
    for (; width <= last; width += kMeasureStep) {
        cKJRect measured{0, 0, 0, 0};
        if (font->CalculateTextArea(text.Data(), text.Strlen(), measured, 0, int32_t(width),
                                    kMeasureHeight)) {
            area = measured;
            return;
        }
    }
    area = {0, 0, int32_t(last), std::max(kMeasureHeight, font->GetLineHeight())};
}

void cQVWinCalloutBox::Measure() {
    mTitleRect = {0, 0, 0, 0};
    mTextRect = {0, 0, 0, 0};
    int64_t contentWidth = 0;
    int64_t contentHeight = 0;
    if (mTitle.Strlen() > 0) {
        MeasureText(mTitleFont, mTitle, mTitleRect);
        contentWidth = int64_t(mTitleRect.Width()) + 4;
        contentHeight = mTitleRect.Height();
    }
    // Taken before the text is added, so the band covers the title only: a title 16 high with a
    // margin of 3 gives 22. RenderFrame uses it to switch from the title row of the image to the
    // text row.
    mTitleBandHeight = Clamp32(contentHeight + mMarginY + 3);
    if (mText.Strlen() > 0) {
        MeasureText(mTextFont, mText, mTextRect);
        contentWidth = std::max<int64_t>(contentWidth, mTextRect.Width());
        if (contentHeight > 0) {
            contentHeight += 4;
        }
        contentHeight += mTextRect.Height();
    }
    if (mMeterImage != nullptr) {
        // Cells times the image width, in 64 bits, and never wider than the room the box has.
        const int64_t limit = mConstraintRect.Width() > 0 ? mConstraintRect.Width() : kMaxMeterWidth;
        const int64_t meterWidth =
            std::min<int64_t>(int64_t(mMeterImage->Width()) * int64_t(mMeterCellCount), limit);
        const int64_t meterHeight = mMeterImage->Height() / 2u;
        contentWidth = std::max(contentWidth, meterWidth);
        contentHeight += meterHeight + 8;
        const int64_t left = uint64_t(contentWidth - meterWidth) / 2u;
        const int64_t top = int64_t(mTitleRect.Height()) + 4;
        mMeterRect = Rect64(left, top, left + meterWidth, top + meterHeight);
    } else {
        mMeterRect = {0, 0, 0, 0};
    }
    const int64_t iconSpace = mIcon != nullptr ? int64_t(mIcon->Width()) + 4 : 0;
    const int64_t iconHeight = mIcon != nullptr ? int64_t(mIcon->Height()) : 0;
    // The icon stands beside the content, so the widths add up while only the greater height
    // counts. Content of 200 x 52 with a 32 x 32 icon and margins of 8 and 3 gives 252 x 58.
    mBoxWidth = Clamp32(contentWidth + iconSpace + 2 * int64_t(mMarginX));
    mBoxHeight = Clamp32(std::max(contentHeight, iconHeight) + 2 * int64_t(mMarginY));
    mContentWidth = Clamp32(contentWidth);
    // The extra 2 balances the 1 that RenderTexts adds to its centred top: with content 52 and
    // body 58 the text starts at (58 - 54) / 2 + 1 = 3, the vertical margin.
    mContentHeight = Clamp32(contentHeight + 2);
    mDirtyFlags |= kDirtyPlace | kDirtyRender;
}

void cQVWinCalloutBox::Place() {
    int32_t cellWidth = 16;
    int32_t cellHeight = 16;
    CellSize(cellWidth, cellHeight);
    const int64_t a = cellWidth;
    const int64_t b = cellHeight;
    const int64_t px = mPointOfInterest.x;
    const int64_t py = mPointOfInterest.y;
    const int64_t cl = mConstraintRect.left;
    const int64_t ct = mConstraintRect.top;
    const int64_t cr = mConstraintRect.right;
    const int64_t cb = mConstraintRect.bottom;
    const int64_t vl = mAvoidanceRect.left;
    const int64_t vt = mAvoidanceRect.top;
    const int64_t vr = mAvoidanceRect.right;
    const int64_t vb = mAvoidanceRect.bottom;
    const int64_t w = mBoxWidth;
    const int64_t h = mBoxHeight;

    // A point within a cell of the left or right constraint edge, but not near the top or bottom,
    // gets the box on the inner side. Otherwise the first side with room wins, in the order above,
    // below, left, right; above is also used when none has room. With a box height of 58 and
    // offsets of 28, above needs more than 86 pixels over the point.
    uint8_t side = kSideAbove;
    if (px - cl < a && py - ct > a && cb - py > a) {
        side = kSideRight;
    } else if (cr - px < a && py - ct > a && cb - py > a) {
        side = kSideLeft;
    } else if (py - ct > h - vt) {
        side = kSideAbove;
    } else if (cb - py > h + vb) {
        side = kSideBelow;
    } else if (px - cl > w - vl) {
        side = kSideLeft;
    } else {
        side = cr - px > w + vr ? kSideRight : kSideAbove;
    }
    if (side != mTailSide) {
        mDirtyFlags |= kDirtyRender;
    }
    mTailSide = side;

    // Saved before the rectangles are overwritten, for the comparison at the end.
    const int64_t oldTailX = int64_t(mTailRect.left) - mWindowRect.left;
    const int64_t oldTailY = int64_t(mTailRect.top) - mWindowRect.top;
    const int64_t oldTailWidth = mTailRect.Width();
    const int64_t oldTailHeight = mTailRect.Height();
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    if (side == kSideAbove || side == kSideBelow) {
        // Three cells are the two corners plus one for the tail. At 16 pixels a cell, a box of the
        // minimum width 48 leaves the tail a single position, the middle.
        const int64_t boxWidth = std::max(w, 3 * a);
        const int64_t boxHeight = std::max(h, 3 * a / 2);
        // Centred on the point, then pushed inside the constraint: with width 252, a point at 50
        // and a left edge of 16, -76 becomes 16.
        left = ClampLowWins(px - boxWidth / 2, cl, cr - boxWidth);
        right = left + boxWidth;
        if (side == kSideAbove) {
            bottom = py + vt;
            top = bottom - boxHeight;
        } else {
            top = py + vb;
            bottom = top + boxHeight;
        }
        mBodyRect = Rect64(left, top, right, bottom);
        const int64_t tailX = ClampLowWins(px, left + a + a / 2, right - (a + a / 2));
        const int64_t tailLeft = tailX - a / 2;
        if (side == kSideAbove) {
            // The window takes in the part of the tail outside the body. The tail is two cells
            // long and overlaps the body by half a cell: with 16-pixel cells and a body ending at
            // 272, it runs from 264 to 296, where the window ends too.
            mWindowRect = Rect64(left, top, right, bottom + 3 * b / 2);
            const int64_t tailTop = bottom - (b - b / 2);
            mTailRect = Rect64(tailLeft, tailTop, tailLeft + a, tailTop + 2 * b);
        } else {
            mWindowRect = Rect64(left, top - 3 * b / 2, right, bottom);
            const int64_t tailBottom = top + b / 2;
            mTailRect = Rect64(tailLeft, tailBottom - 2 * b, tailLeft + a, tailBottom);
        }
    } else {
        const int64_t boxWidth = w;
        const int64_t boxHeight = std::max(h, 2 * a);
        left = side == kSideLeft ? px + vl - boxWidth : px + vr;
        right = left + boxWidth;
        top = ClampLowWins(py - boxHeight / 2, ct, cb - boxHeight);
        bottom = top + boxHeight;
        mBodyRect = Rect64(left, top, right, bottom);
        const int64_t tailY = ClampLowWins(py, top + b, bottom - b);
        // The tail's top is half a cell width above the tail y, as the box has always placed it.
        const int64_t tailTop = tailY - a / 2;
        if (side == kSideLeft) {
            mWindowRect = Rect64(left, top, right + 3 * a / 2, bottom);
            const int64_t tailLeft = right - (a - a / 2);
            mTailRect = Rect64(tailLeft, tailTop, tailLeft + 2 * a, tailTop + b);
        } else {
            mWindowRect = Rect64(left - 3 * a / 2, top, right, bottom);
            const int64_t tailRight = left + a / 2;
            mTailRect = Rect64(tailRight - 2 * a, tailTop, tailRight, tailTop + b);
        }
    }
    // The cache holds the tail where it lies in the window: a box that moves as a whole keeps its image,
    // and a tail that moves inside the window redraws it.
    if (int64_t(mTailRect.left) - mWindowRect.left != oldTailX ||
        int64_t(mTailRect.top) - mWindowRect.top != oldTailY || mTailRect.Width() != oldTailWidth ||
        mTailRect.Height() != oldTailHeight) {
        mDirtyFlags |= kDirtyRender;
    }
    SetArea(mWindowRect);
}

void cQVWinCalloutBox::Render() {
    // The cache covers only the window, so positions are taken relative to its corner: a body at y
    // 224 in a window at 200 is drawn at 24.
    const cKJRect body = Offset(mBodyRect, -mWindowRect.left, -mWindowRect.top);
    const cKJRect tail = Offset(mTailRect, -mWindowRect.left, -mWindowRect.top);
    const int32_t width = mWindowRect.Width();
    const int32_t height = mWindowRect.Height();
    if (mCache == nullptr || int64_t(mCache->Width()) != width || int64_t(mCache->Height()) != height) {
        // Without a graphic system the buffer there is stays, whatever its size.
        if (cIVXGraphicSystem* graphics = KJ::GS()) {
            mCache = nullptr;
            if (graphics->CreateBuffer(mCache.AsPPTypeParam()) && mCache != nullptr &&
                (width <= 0 || height <= 0 ||
                 !mCache->Init(uint32_t(width), uint32_t(height), {cVXBufferColorType::kColorTypeAny, 0}))) {
                mCache = nullptr;
            }
        }
    }
    if (mCache == nullptr || !mCache->Lock(kCacheLock)) {
        return;
    }
    // A reused buffer still holds the last picture, and the frame does not cover the window area
    // beside the tail.
    mCache->Fill(0);
    if (FrameImage() != nullptr) {
        RenderFrame(body, tail);
    }
    RenderTexts(body);
    mCache->Unlock(kCacheLock);
}

void cQVWinCalloutBox::RenderFrame(const cKJRect& body, const cKJRect& tail) {
    cIVXBuffer* image = FrameImage();
    int32_t a = 16;
    int32_t b = 16;
    CellSize(a, b);
    // Rows 0 to 3 of the image hold the top edge, title band, text band and bottom edge; the tails
    // lie in column 4 and row 4. With 16-pixel cells, cell(4, 2, 1, 2) is {64, 32, 80, 64}.
    auto cell = [&](int32_t column, int32_t row, int32_t columns = 1, int32_t rows = 1) {
        return cKJRect{column * a, row * b, (column + columns) * a, (row + rows) * b};
    };
    auto tiled = [&](const cKJRect& tile, const cKJRect& dest) {
        KJDrawBltTiled(mCache, image, tile, dest, 0, 0, nullptr);
    };
    auto copied = [&](const cKJRect& source, int32_t x, int32_t y) {
        mCache->Blt(image, source, {x, y, x + source.Width(), y + source.Height()});
    };
    // A band of three cells of one row: the left and right edges and the fill between.
    auto band = [&](int32_t row, int32_t top, int32_t bottom) {
        tiled(cell(0, row), {body.left, top, body.left + a, bottom});
        tiled(cell(3, row), {body.right - a, top, body.right, bottom});
        tiled(cell(1, row), {body.left + a, top, body.right - a, bottom});
    };

    const int32_t bodyHeight = body.Height();
    // The top and bottom rows take one cell each and the bands share the rest: a body of 58, a
    // title band height of 22 and cells of 16 give 20 for the text and 6 for the title. A body too
    // short for that drops the text band.
    int32_t lowerBand = bodyHeight - b - mTitleBandHeight;
    int32_t titleBand = mTitleBandHeight - b;
    if (lowerBand < 0) {
        lowerBand = 0;
        titleBand = bodyHeight - 2 * b;
    }
    if (titleBand > 0) {
        band(1, body.top + b, body.top + b + titleBand);
    }
    if (lowerBand > 0) {
        band(2, body.bottom - b - lowerBand, body.bottom - b);
    }
    // These must follow the bands: with a title band height of 6 and 16-pixel cells, the text band
    // starts 6 below the body's top and runs under the top row.
    copied(cell(0, 0), body.left, body.top);
    copied(cell(3, 0), body.right - a, body.top);
    copied(cell(0, 3), body.left, body.bottom - b);
    copied(cell(3, 3), body.right - a, body.bottom - b);
    tiled(cell(1, 0), {body.left + a, body.top, body.right - a, body.top + b});
    tiled(cell(1, 3), {body.left + a, body.bottom - b, body.right - a, body.bottom});
    switch (mTailSide) {
    case kSideBelow:
        copied(cell(4, 0, 1, 2), tail.left, tail.top);
        break;
    case kSideAbove:
        copied(cell(4, 2, 1, 2), tail.left, tail.top);
        break;
    case kSideRight:
        copied(cell(0, 4, 2, 1), tail.left, tail.top);
        break;
    case kSideLeft:
        copied(cell(2, 4, 2, 1), tail.left, tail.top);
        break;
    default:
        break;
    }
}

void cQVWinCalloutBox::RenderTexts(const cKJRect& body) {
    const int32_t iconSpace = mIcon != nullptr ? int32_t(mIcon->Width()) + 4 : 0;
    int32_t x = body.left + mMarginX + iconSpace;
    // A body of the measured width leaves just the margin, and x stays. A body widened to 48, with
    // margin 8, content 10 and no icon, moves x from 8 to 19.
    if (mMarginX < body.right - x - mContentWidth) {
        // The content is centred in the room right of the icon.
        x += (body.right - mMarginX - x - mContentWidth) / 2;
    }
    const int32_t y = body.top + (body.Height() - mContentHeight) / 2;
    // The title font locks the surface; a box without one locks through its text font.
    cIVXFont* locking = mTitleFont != nullptr ? mTitleFont : mTextFont;
    // Without the lock neither text is drawn. The font that locked the surface is also the one
    // that unlocks it below.
    if (locking == nullptr || !locking->LockSurfaceForFontUse(mCache)) {
        return;
    }
    const uint32_t black = mCache->ConvertRGBValueToNative(0, 0, 0);
    // Keeps the measured size and replaces only the position, so a later render can reuse the same
    // measurement.
    auto moveTo = [](cKJRect& rect, int32_t left, int32_t top) {
        rect = {left, top, left + rect.Width(), top + rect.Height()};
    };
    const bool hasTitle = mTitle.Strlen() > 0;
    if (hasTitle) {
        moveTo(mTitleRect, x, y + 1);
        if (mTitleFont != nullptr) {
            mTitleFont->DrawTextParagraph(mCache, mTitleRect, mTitle.Data(), mTitle.Strlen(), 0, black,
                                          kDefaultFontColor, nullptr, nullptr);
        }
    }
    if (mText.Strlen() > 0) {
        int32_t top = y + 1;
        if (hasTitle) {
            top += mTitleRect.Height() + 4;
        }
        // Only room is left for the meter, which VXPaint draws: with a title 16 high and a meter
        // 10 high, the text starts at y + 35.
        if (mMeterImage != nullptr) {
            top += mMeterRect.Height() + 4;
        }
        moveTo(mTextRect, x, top);
        if (mTextFont != nullptr) {
            mTextFont->DrawTextParagraph(mCache, mTextRect, mText.Data(), mText.Strlen(), 0, black,
                                         kDefaultFontColor, nullptr, nullptr);
        }
    }
    locking->UnlockSurfaceForFontUse(mCache);
}
