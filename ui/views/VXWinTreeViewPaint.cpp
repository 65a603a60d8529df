#include <algorithm>

#include "draw/KJSpanList.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "ui/views/VXWinTreeView.h"

// Painting: the visible rows into the content buffer, then the buffer onto the window.

using TreeNode = cVXWinTreeView::TreeNode;

namespace {

constexpr uint32_t kLockFill = cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill;
constexpr uint32_t kLockLine = cIVXBuffer::kLockWrite | cIVXBuffer::kLockLine;
constexpr uint32_t kLockOutline = cIVXBuffer::kLockWrite | cIVXBuffer::kLockOutline;
constexpr uint32_t kLockBlt = cIVXBuffer::kLockWrite | cIVXBuffer::kLockBlt;

bool HasNextSibling(const TreeNode* node) {
    return node->parent != nullptr && std::next(node->place) != node->parent->children.end();
}

} // namespace

// The background is kept packed; the buffer's own fills need it in the buffer's pixel format.
uint32_t cVXWinTreeView::background_native(cIVXBuffer* buffer) {
    return buffer->ConvertRGBValueToNative(uint8_t(mBackgroundColor >> 16), uint8_t(mBackgroundColor >> 8),
                                           uint8_t(mBackgroundColor));
}

bool cVXWinTreeView::VXPaint() {
    EnsureLayout();
    const bool fill = (mFlagWord & kTVFlagFillBackground) != 0;
    cIVXDrawContext* context = GetDrawContext();
    const cKJRect& area = GetAreaToDrawTo();
    if (fill && context != nullptr) {
        context->SetColor(mBackgroundColor);
        context->Fill(area);
    }
    if (mRowCount == 0) {
        return true;
    }
    if (mSelectionDirty) {
        mSelectionDirty = false;
        UpdateSelectionList();
    }
    if (!mContentReady || mContent == nullptr) {
        clear_painted();
        return true;
    }
    if (fill && mContent->Lock(kLockFill)) {
        mContent->Fill(background_native(mContent));
        mContent->Unlock(kLockFill);
    }
    DrawVisibleRows();
    if (context != nullptr) {
        // Placed from the current drawing rectangle, which a moved parent may have changed.
        const int32_t left = area.left + int32_t(mHorizontalGutter);
        const int32_t top = area.top + int32_t(mVerticalGutter);
        const cKJRect from{mSourceRect.left + mHorizontalOffset, mSourceRect.top,
                           mSourceRect.right + mHorizontalOffset, mSourceRect.bottom};
        mDestinationRect = {left, top, left + mSourceRect.Width(), top + mSourceRect.Height()};
        context->Blt(mContent, from, mDestinationRect);
    }
    return true;
}

// Only the rows in view are drawn, each from its place in the tree: its depth, and for every level whether
// the branch goes on below it, as a pre-order walk from the root would have them.
void cVXWinTreeView::DrawVisibleRows() {
    clear_painted();
    if (!mContent->Lock(cIVXBuffer::kLockWrite)) {
        return;
    }
    const uint64_t end = std::min<uint64_t>(uint64_t(mFirstRow) + mRowsShown, mDisplayList.size());
    for (uint64_t row = mFirstRow; row < end; ++row) {
        DrawRow(mDisplayList[size_t(row)], uint32_t(row));
    }
    mContent->Unlock(cIVXBuffer::kLockWrite);
}

void cVXWinTreeView::draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (mContent->Lock(kLockLine)) {
        mContent->DrawLine(x1, y1, x2, y2, mLineColor, int32_t(mLineStyle));
        mContent->Unlock(kLockLine);
    }
}

void cVXWinTreeView::DrawRow(TreeNode* node, uint32_t row) {
    mPainted.push_back(node);
    const bool lines = (mFlagWord & kTVFlagDisplayTreeLines) != 0;
    const int32_t c = CentringOffset();
    const int32_t box = int32_t(mBoxSize);
    const int32_t indent = c + box + int32_t(mIconGutter);
    const int32_t rowHeight = int32_t(mRowHeight);
    int32_t x = 0;
    int32_t y = 0;
    int32_t g = 0;
    if (!node->root) {
        int32_t depth = 0;
        for (const TreeNode* ancestor = node->parent; ancestor != nullptr && !ancestor->root;
             ancestor = ancestor->parent) {
            ++depth;
        }
        x = c + depth * indent;
        y = rowHeight * int32_t(row - mFirstRow);
        if (lines) {
            // The branches of the levels above that go on below this row.
            int32_t level = depth - 1;
            for (const TreeNode* ancestor = node->parent; level >= 0; ancestor = ancestor->parent, --level) {
                if (HasNextSibling(ancestor)) {
                    const int32_t lineX = level * indent + c + box / 2;
                    draw_line(lineX, y, lineX, y + rowHeight);
                }
            }
            const int32_t boxTop = y + (rowHeight - box) / 2;
            if (node->childCount > 0) {
                const cKJRect outline{x, boxTop, x + box, boxTop + box};
                if (mContent->Lock(kLockOutline)) {
                    DrawRectangleOutline(mContent, outline, mLineColor, int32_t(mLineStyle));
                    mContent->Unlock(kLockOutline);
                }
                node->boxRect = outline;
                node->boxValid = true;
                const int32_t half = box / 2;
                const int32_t length = half - ((box % 2) == (half % 2) ? 1 : 0);
                const int32_t offset = (box - length) / 2;
                draw_line(x + offset, boxTop + half, x + offset + length, boxTop + half);
                if (!node->expanded) {
                    draw_line(x + half, boxTop + offset, x + half, boxTop + offset + length);
                }
            } else {
                const bool last = !HasNextSibling(node);
                const bool above = (mFlagWord & kTVFlagDisplayRoot) != 0 || row != 0;
                const int32_t centreX = x + box / 2;
                const int32_t centreY = boxTop + box / 2;
                draw_line(centreX, centreY, x + box, centreY);
                if (above) {
                    draw_line(centreX, boxTop, centreX, centreY);
                }
                if (!last) {
                    draw_line(centreX, centreY, centreX, boxTop + box);
                }
                const int32_t reach = (mFlagWord & kTVFlagDisplayNodeIcons) != 0
                                          ? x + box + int32_t(mIconGutter)
                                          : x + 2 * box + int32_t(mIconGutter);
                draw_line(x + box, boxTop + box / 2, reach, boxTop + box / 2);
                if (above) {
                    draw_line(x + box / 2, y, x + box / 2, boxTop);
                }
                if (!last) {
                    draw_line(x + box / 2, boxTop + box, x + box / 2, y + rowHeight);
                }
            }
        }
        g = box + int32_t(mIconGutter);
    }
    if (lines && node->childCount > 0 && node->expanded) {
        const int32_t lineX = x + c + g + box / 2;
        draw_line(lineX, y + rowHeight / 2, lineX, y + 2 * (rowHeight / 2));
    }
    DrawItem(mContent, node, x + g, y);
}

void cVXWinTreeView::DrawItem(cIVXBuffer* buffer, TreeNode* node, int32_t x, int32_t y) {
    const bool content = buffer == static_cast<cIVXBuffer*>(mContent);
    const int32_t rowHeight = int32_t(mRowHeight);
    if ((mFlagWord & kTVFlagDisplayNodeIcons) != 0) {
        int32_t icon = -1;
        if (node->expanded && node->childCount > 0) {
            icon = node->selected && node->icons[3] != -1 ? node->icons[3] : node->icons[2];
        } else {
            icon = node->selected && node->icons[1] != -1 ? node->icons[1] : node->icons[0];
        }
        if (icon >= 0 && size_t(icon) < mImages.size() && mImages[size_t(icon)].buffer != nullptr) {
            const IconImage& image = mImages[size_t(icon)];
            const int32_t width = image.rect.Width();
            const int32_t height = image.rect.Height();
            const int32_t left = x + (int32_t(mWidestIcon) - width) / 2;
            const int32_t top = y + (rowHeight - height) / 2;
            const cKJRect to{left, top, left + width, top + height};
            if (buffer->Lock(kLockBlt)) {
                buffer->Blt(image.buffer, image.rect, to);
                buffer->Unlock(kLockBlt);
            }
            if (content) {
                node->iconRect = to;
                node->iconValid = true;
            }
        }
    }
    const int32_t textX = x + int32_t(mWidestIcon) + int32_t(mIconGutter);
    const cKJRect item{textX, y, textX + TextWidth(node) + 3, y + rowHeight};
    if (node->selected && buffer->Lock(kLockFill)) {
        const uint32_t highlight = mDefaultColors[3];
        if (mDropBetween) {
            uint8_t red1 = 0, green1 = 0, blue1 = 0, red3 = 0, green3 = 0, blue3 = 0;
            buffer->ConvertNativeValueToRGB(mDefaultColors[1], red1, green1, blue1);
            buffer->ConvertNativeValueToRGB(highlight, red3, green3, blue3);
            const uint32_t mixed = buffer->ConvertRGBValueToNative(
                uint8_t((red1 + red3) / 2), uint8_t((green1 + green3) / 2), uint8_t((blue1 + blue3) / 2));
            buffer->Fill(mixed, item);
            const cKJRect band{0, item.top, int32_t(buffer->Width()), (3 * item.top + item.bottom + 2) / 4};
            buffer->Fill(highlight, band);
        } else {
            buffer->Fill(highlight, item);
        }
        buffer->Unlock(kLockFill);
    }
    if (node->font != nullptr) {
        const uint32_t foreground = node->selected ? node->foregroundHilited : node->foreground;
        const uint32_t background = node->selected ? node->backgroundHilited : node->background;
        node->font->DrawTextLine(buffer, textX + 3, y + 1, node->text.Data(), node->text.Strlen(), foreground,
                                 background, nullptr, nullptr);
    }
    if (content) {
        node->textRect = item;
        node->textValid = true;
    }
}
