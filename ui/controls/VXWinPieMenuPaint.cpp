/*
 * Paints the pie menu back to front: background picture, title, then the labels of enabled items
 * that have no button. Positions are window-relative, so drawing code adds the corner of the area
 * to draw to. An owner draw may replace a label by returning true from its draw hook; otherwise
 * the menu paints a rounded frame with text. Rectangles come from the menu's fields and are not
 * computed here, so a layout has to precede painting.
 */
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "ui/controls/VXWinPieMenu.h"

namespace {

constexpr uint32_t kFontOwnColor = 0x08000000;

} // namespace

bool cVXWinPieMenu::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    // Without a draw context nothing is painted, no hook runs, and the result is still true.
    if (context == nullptr) {
        return true;
    }
    const cKJRect& area = GetAreaToDrawTo();
    const int32_t l = area.left, t = area.top;
    if (mPopupBackground != nullptr) {
        // Source and destination have the same size, so the picture is copied unscaled from its
        // top left corner.
        const cKJRect source{0, 0, mBackgroundW, mBackgroundH};
        context->Blt(mPopupBackground, source,
                     {l + mBackgroundX, t + mBackgroundY, l + mBackgroundX + mBackgroundW,
                      t + mBackgroundY + mBackgroundH});
    }
    // Frames take the fill colour as 0x00RRGGBB.
    const uint32_t frame = GetFillColorRGB();
    // The hook is asked even for an empty title; only the menu's own drawing skips it.
    if (mOwnerDraw == nullptr || !mOwnerDraw->DrawTitleLabel(this, mTitle, mTitleX, mTitleY, mTitleW, mTitleH,
                                                             mSelectedColor, frame)) {
        if (mTitle.Strlen() != 0) {
            DrawFramedLabel(mTitle, -1, mTitle.Strlen(), mFont, mSelectedColor, frame, mTitleX, mTitleY,
                            mTitleW, mTitleH);
        }
    }
    // Runs whoever drew the title, so an owner can add to the menu's own label.
    if (mOwnerDraw != nullptr) {
        mOwnerDraw->TitleLabelDrawn(this, mTitle, mTitleX, mTitleY, mTitleW, mTitleH, mSelectedColor, frame);
    }
    for (int32_t index = 0; index < GetItemCount(); ++index) {
        _PieMenuItem& item = mItems[size_t(index)];
        if (item.button != nullptr || !item.enabled) {
            continue;
        }
        const bool current = index == mCurrentItem;
        // The pressed colour needs both conditions: with item 2 current and pressed, item 2 gets
        // the selected colour and the others stay lowlight.
        const uint32_t state = current && mPressed ? mSelectedColor
                               : current           ? mHighlightColor
                                                   : mLowlightColor;
        if (mOwnerDraw == nullptr || !mOwnerDraw->DrawItemLabel(this, index, mTitle, item.x, item.y,
                                                                item.width, item.height, state, frame)) {
            DrawFramedLabel(item.caption, index, item.caption.Strlen(), mFont, state, frame, item.x, item.y,
                            item.width, item.height);
        }
        if (mOwnerDraw != nullptr) {
            mOwnerDraw->ItemLabelDrawn(this, index, mTitle, item.x, item.y, item.width, item.height, state,
                                       frame);
        }
    }
    // Button items were skipped above; invalidating their windows makes them redraw, since the
    // background may have covered them. Disabled items are included.
    for (_PieMenuItem& item : mItems) {
        if (item.button != nullptr) {
            item.button->AsIVXWin()->InvalidateSelf();
        }
    }
    return true;
}

void cVXWinPieMenu::DrawLabelFrame(uint32_t color, int32_t x, int32_t y, int32_t width, int32_t height) {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return;
    }
    const cKJRect& area = GetAreaToDrawTo();
    const int32_t left = area.left + x, top = area.top + y;
    // Inclusive edges: x 10 and width 20 give columns 10 to 29, before the area offset.
    const int32_t right = left + width - 1, bottom = top + height - 1;
    context->SetColor(0xFF000000u | (color & 0x00FFFFFFu));
    context->Fill({left + 2, top + 2, right - 1, bottom - 1});
    // Two rings round the inner rectangle, shortened at their ends so that the corners come out round.
    const int32_t shorten[2] = {1, 3};
    for (int32_t ring = 0; ring < 2; ++ring) {
        const int32_t inset = 1 - ring;
        // Ring 0 lies one pixel inside the edge with cut 1 + 1 = 2, ring 1 on the edge with cut 3
        // + 0 = 3. Each outer side is thus one pixel shorter at both ends.
        const int32_t cut = shorten[ring] + inset;
        context->Line(left + cut, top + inset, right - cut, top + inset);
        context->Line(left + cut, bottom - inset, right - cut, bottom - inset);
        context->Line(left + inset, top + cut, left + inset, bottom - cut);
        context->Line(right - inset, top + cut, right - inset, bottom - cut);
    }
}

void cVXWinPieMenu::DrawFramedLabel(const cIVXString& text, int32_t index, uint32_t length, cIVXFont* font,
                                    uint32_t textColor, uint32_t frameColor, int32_t x, int32_t y,
                                    int32_t width, int32_t height) {
    DrawLabelFrame(frameColor, x, y, width, height);
    // A label without a font still gets its frame.
    if (font == nullptr) {
        return;
    }
    // The font object is changed for this label only, so both colours are saved and put back at
    // the end; an early return in between would leave them altered.
    const uint32_t savedColor = font->GetFontColor();
    const uint32_t savedBackground = font->GetFontBackgroundColor();
    font->SetFontColor(textColor, kFontOwnColor);
    int32_t dx = 3, dy = 3;
    if (mOwnerDraw != nullptr) {
        // A non-negative index must be a valid item, as it is used unchecked.
        if (index >= 0) {
            mOwnerDraw->GetItemTextOffset(this, index, mItems[size_t(index)], dx, dy);
        } else {
            mOwnerDraw->GetTitleTextOffset(this, dx, dy);
        }
    }
    const cKJRect& area = GetAreaToDrawTo();
    font->DrawTextLine(GetBufferToDrawTo(), x + dx + area.left, y + dy + area.top, text.Data(), length,
                       kFontOwnColor, kFontOwnColor, nullptr, nullptr);
    font->SetFontColor(savedColor, savedBackground);
}
