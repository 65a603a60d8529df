/*
 * Sizes, arranges and paints the option group. SetArea limits the wanted size by GetMinMaxInfo,
 * hands it to the base window and then runs on_layout, which puts the caption on top and, in
 * automatic layout, flows the buttons into columns below it. Measuring and placing share
 * walk_columns, so both break the columns by the same rule. mColumnHeight carries the wanted
 * height into the measuring, where it decides how many buttons fit in a column.
 */
#include <algorithm>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "ui/controls/VXWinOptGrp.h"

namespace {

constexpr int32_t kUnbounded = 0xFFFF;
constexpr uint32_t kOpaque = 0xFF000000;

} // namespace

bool cVXWinOptGrp::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t width = std::max(right - left, int32_t(1));
    int32_t height = std::max(bottom - top, int32_t(1));
    if (width != GetW() || height != GetH()) {
        if (mLayoutType == kLayoutAutomatic) {
            // Has to be set before GetMinMaxInfo, which breaks the columns at this height.
            mColumnHeight = height;
        }
        cKJRect minMax;
        if (GetMinMaxInfo(minMax)) {
            // left and top of minMax are the smallest width and height, right and bottom the
            // largest. std::clamp needs a lower bound no greater than the upper, hence the inner
            // max.
            width = std::clamp(width, minMax.left, std::max(minMax.left, minMax.right));
            height = std::clamp(height, minMax.top, std::max(minMax.top, minMax.bottom));
        }
    }
    const bool done = cVXWin::SetArea(left, top, left + width, top + height);
    on_layout(width, height);
    return done;
}

bool cVXWinOptGrp::AutoSize() {
    cKJRect minMax;
    if (!GetMinMaxInfo(minMax)) {
        return false;
    }
    return SetSize(minMax.left, minMax.top);
}

bool cVXWinOptGrp::GetMinMaxInfo(cKJRect& minMax) {
    if (mLayoutType == kLayoutAutomatic) {
        get_min_max_info_auto(minMax);
    } else {
        get_min_max_info_manual(minMax);
    }
    return true;
}

void cVXWinOptGrp::fit_caption() {
    if (cIVXWinText* caption = caption_child()) {
        caption->FitWindowToText(false, false);
    }
}

void cVXWinOptGrp::on_layout(int32_t width, int32_t height) {
    static_cast<void>(width);
    cIVXWin* caption =
        (mGroupFlags & kOptGrpFlagMainCaption) != 0 ? GetChildWindowFromID(kOptGrpCaptionID) : nullptr;
    int32_t top = mGutterY;
    if (caption != nullptr) {
        fit_caption();
        caption->VXWinMoveTo(mGutterX, mGutterY);
        top = 2 * mGutterY + caption->GetH();
    }
    if (mLayoutType == kLayoutManual) {
        return;
    }
    walk_columns(top, height - mGutterY,
                 [](cIVXWin* button, int32_t x, int32_t y) { button->VXWinMoveTo(x, y); });
}

void cVXWinOptGrp::walk_columns(int32_t top, int32_t limit,
                                const std::function<void(cIVXWin*, int32_t, int32_t)>& visit) {
    int32_t x = mGutterX;
    int32_t y = top;
    int32_t widest = 0;
    for (uint32_t id : mButtonIds) {
        cIVXWinBtn* button = button_of(id);
        if (button == nullptr) {
            continue;
        }
        cIVXWin* window = button->AsIVXWin();
        // A button that ends exactly on limit still fits. With gutters of 4, top 4, limit 50 and
        // buttons of 30 by 20, the first two go to y 4 and 24; the third would end at 64, so it
        // opens a column at x 4 + 4 + 30 = 38.
        if (y + window->GetH() > limit) {
            x += mGutterX + widest;
            y = top;
        }
        widest = std::max(widest, window->GetW());
        visit(window, x, y);
        y += window->GetH();
    }
}

void cVXWinOptGrp::get_min_max_info_auto(cKJRect& minMax) {
    int32_t minWidth = mGutterX;
    int32_t minHeight = mGutterY;
    const int32_t limit = mColumnHeight - mGutterY;
    int32_t top = mGutterY;
    cIVXWin* caption =
        (mGroupFlags & kOptGrpFlagMainCaption) != 0 ? GetChildWindowFromID(kOptGrpCaptionID) : nullptr;
    if (caption != nullptr) {
        fit_caption();
        // A caption of 60 by 12 with gutters of 4 gives 64 by 16 here, and 68 by 20 once the
        // closing gutters are added.
        minWidth = std::max(minWidth, mGutterX + caption->GetW());
        minHeight += caption->GetH();
        top = 2 * mGutterY + caption->GetH();
    }
    // Columns advance as on_layout places them, past the widest button of every earlier column, so that
    // the minimum size holds a later column narrower than an earlier one.
    walk_columns(top, limit, [&](cIVXWin* button, int32_t x, int32_t y) {
        minWidth = std::max(minWidth, x + button->GetW());
        minHeight = std::max(minHeight, y + button->GetH());
    });
    minMax = cKJRect{minWidth + mGutterX, minHeight + mGutterY, kUnbounded, kUnbounded};
}

void cVXWinOptGrp::get_min_max_info_manual(cKJRect& minMax) {
    int32_t right = 0;
    int32_t bottom = 0;
    // The list is locked only while the children are read, and the same pointer goes back to the
    // unlock. With no children the minimum is just the two gutters.
    tChildList* list = lock_child_list_read();
    for (cIVXWin* child : list->windows) {
        right = std::max(right, child->GetR());
        bottom = std::max(bottom, child->GetB());
    }
    unlock_child_list_read(list);
    minMax = cKJRect{right + mGutterX, bottom + mGutterY, kUnbounded, kUnbounded};
}

bool cVXWinOptGrp::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return true;
    }
    const cKJRect& area = GetAreaToDrawTo();
    // A back bitmap is tiled over the whole area and takes the place of the fill, even with the
    // fill flag set.
    if (mBackBitmap != nullptr) {
        context->BltTiled(mBackBitmap, mBackBitmap->GetBufferArea(), area, 0, 0);
    } else if ((mGroupFlags & kOptGrpFlagDrawFill) != 0) {
        context->SetColor(GetFillColorARGB());
        context->Fill(area);
    }
    if ((mGroupFlags & kOptGrpFlagOutline) == 0) {
        return true;
    }
    const int32_t left = area.left;
    const int32_t top = area.top;
    // right and bottom lie just past the area, so for an area from 0 to 100 the last edge is drawn
    // at 99.
    const int32_t right = area.right - 1;
    const int32_t bottom = area.bottom - 1;
    struct Edge {
        uint32_t index;
        int32_t x0, y0, x1, y1;
    };
    const Edge edges[] = {{kOptGrpColorOutlineLeft, left, top, left, bottom},
                          {kOptGrpColorOutlineTop, left, top, right, top},
                          {kOptGrpColorOutlineRight, right, top, right, bottom},
                          {kOptGrpColorOutlineBottom, left, bottom, right, bottom}};
    for (const Edge& edge : edges) {
        // The slots hold packed RGB; the lines are opaque.
        context->SetColor(mColors[edge.index].value | kOpaque);
        context->Line(edge.x0, edge.y0, edge.x1, edge.y1);
    }
    return true;
}
