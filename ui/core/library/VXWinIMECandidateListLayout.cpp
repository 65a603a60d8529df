/*
 * Lays out the candidate window for one record. SetupWindow empties the grid, writes a number and
 * a text per candidate while tracking the widest of each, then sizes the grid, selects the row and
 * sizes the frame around it. FitIntoParent follows because it needs the final size. Row height,
 * gutters and column widths are all derived from mFont.
 */
#include "ui/core/library/VXWinIMECandidateList.h"

#include <algorithm>
#include <cstdio>

#include "draw/VXFont.h"
#include "text/KJString.h"
#include "text/KJTextEncoding.h"
#include "ui/views/VXWinGrid.h"

namespace {

// The grid's row deletion that closes the gap from below.
constexpr int32_t kCloseFromBelow = 3;
constexpr int32_t kReplaceCell = 1;
// The narrowest number and candidate columns, before their margins.
constexpr int32_t kMinimumColumn = 12;
// The grid's place inside the frame, and what the frame adds around the grid.
constexpr int32_t kGridOffset = 6;
constexpr int32_t kFrameWidth = 14;
constexpr int32_t kFrameHeight = 12;

// Counts 16-bit units up to the terminating zero, so a surrogate pair counts as two. The text must
// be non-null and terminated.
uint32_t UnitsOf(const uint16_t* text) {
    uint32_t count = 0;
    while (text[count] != 0) {
        ++count;
    }
    return count;
}

} // namespace

bool cVXWinIMECandidateList::SetupWindow(const cVXIMECandidateListData* record) {
    if (record == nullptr || mGrid == nullptr) {
        return true;
    }
    // Without a font the height is 0, which makes the gutters and the grid height 0 and leaves
    // both columns at their minimum.
    const int32_t height = mFont != nullptr ? mFont->CharHeight(nullptr, 0) : 0;
    // The used range is inclusive: every row of it goes, so no earlier candidate stays behind.
    cKJRect used;
    if (mGrid->GetCellUsedRange(used)) {
        mGrid->DeleteRows(0, used.bottom + 1, kCloseFromBelow);
    }
    mGrid->SetDefaultRowHeight(height);
    int32_t numberWidth = kMinimumColumn;
    int32_t textWidth = kMinimumColumn;
    // A null list counts as empty whatever mCount says.
    const uint32_t count = record->mList != nullptr ? record->mCount : 0;
    for (uint32_t index = 0; index < count; ++index) {
        char label[16];
        const int labelLength = std::snprintf(label, sizeof(label), "%d", int(index + 1));
        mGrid->SetCellTextValue(0, int32_t(index), label, uint32_t(labelLength), kReplaceCell, false);
        cKJString text;
        // A null candidate keeps its row with an empty text, so later numbers still match their
        // index.
        if (const uint16_t* candidate = record->mList[index]) {
            ConvertStringEncoding(candidate, UnitsOf(candidate), kEncodingUTF16, text);
        }
        mGrid->SetCellTextValue(1, int32_t(index), text.Data(), text.Strlen(), kReplaceCell, false);
        if (mFont != nullptr) {
            numberWidth = std::max(numberWidth, mFont->GetStringWidth(label, uint32_t(labelLength)) + 2);
            textWidth = std::max(textWidth, mFont->GetStringWidth(text.Data(), text.Strlen()) + 2);
        }
    }
    // The grid holds every candidate but is sized for at most nine rows. With a height of 16 the
    // gutter is 2, so 12 candidates give 9 * (16 + 4) = 180, and the window becomes 192 high.
    const int32_t rows = int32_t(std::min(count, kMaxVisibleRows));
    const int32_t gutter = height / 8;
    mGrid->SetCellGutters(gutter, gutter, gutter, gutter);
    mGrid->SetColumnWidth(0, 1, 2 * gutter + numberWidth + 4);
    mGrid->SetColumnWidth(1, 1, 2 * gutter + textWidth + 4);
    const int32_t gridWidth = 2 * gutter + numberWidth + textWidth + 8;
    const int32_t gridHeight = rows * (height + 2 * gutter);
    mGrid->cVXWin::SetSize(gridWidth, gridHeight);
    mGrid->VXWinMoveTo(kGridOffset, kGridOffset);
    // Rows count from 0 while the labels start at 1: selection 2 marks the row labelled 3.
    mGrid->SetSelection(0, int32_t(record->mSelection));
    mGrid->MakeCellVisible(0, int32_t(record->mSelection));
    SetSize(gridWidth + kFrameWidth, gridHeight + kFrameHeight);
    FitIntoParent();
    InvalidateSelfAndParents();
    return true;
}

void cVXWinIMECandidateList::FitIntoParent() {
    cIVXWin* parent = GetParentWin();
    if (parent == nullptr) {
        return;
    }
    const int32_t width = parent->GetW();
    const int32_t height = parent->GetH();
    cKJRect area = GetArea();
    const cKJRect before = area;
    area.left = std::max(area.left, 1);
    area.top = std::max(area.top, 1);
    // The right edge must end below the parent's width: with a width of 800 and a right edge at
    // 810 the shift is 11, giving 799. The left edge moves along, so this step keeps the window's
    // width.
    if (area.right >= width) {
        const int32_t shift = area.right - width + 1;
        area.left -= shift;
        area.right -= shift;
    }
    if (area.bottom >= height) {
        const int32_t shift = area.bottom - height + 1;
        area.top -= shift;
        area.bottom -= shift;
    }
    if (area.left != before.left || area.top != before.top || area.right != before.right ||
        area.bottom != before.bottom) {
        SetArea(area.left, area.top, area.right, area.bottom);
    }
}
