/*
 * Paints the visible part of the grid into the window's buffer and draw context. VXPaint refreshes
 * stale metrics, works out which columns and rows to draw from the visible counts, and then paints
 * from back to front, so that each step lies over the ones before. One OwnerDrawInfo carries the
 * buffer, context, format, cell and rectangles to the drawing methods, while lines and headings
 * work on copies of it. Lines and cells are first offered to the owner-draw target, and the grid
 * draws them itself only when owner_draws returns true. Without a draw context, headings and cells
 * are still painted through the buffer.
 */
#include <algorithm>
#include <cstdio>

#include "draw/KJDrawHelpers.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/views/VXWinGrid.h"

// Painting: background, lines, headings, cells, the scroll-bar corner and the outlines, all in absolute
// (buffer) coordinates. The draw context batches its drawing, so it is flushed before the buffer or a font
// draws over what it drew.

namespace {

// The same flags have to go to Lock and to the Unlock that ends it.
constexpr uint32_t kLockFill = cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill;
constexpr uint32_t kLockBlt = cIVXBuffer::kLockWrite | cIVXBuffer::kLockBlt;
constexpr int32_t kWrapWords = 2;

cKJRect Shifted(const cKJRect& rect, int32_t x, int32_t y) {
    return {rect.left + x, rect.top + y, rect.right + x, rect.bottom + y};
}

// All zero when the rectangles do not meet (edges that touch still meet).
cKJRect Intersection(const cKJRect& rect, const cKJRect& clip) {
    if (rect.right < clip.left || rect.left > clip.right || rect.bottom < clip.top ||
        rect.top > clip.bottom) {
        return {0, 0, 0, 0};
    }
    return {std::max(rect.left, clip.left), std::max(rect.top, clip.top), std::min(rect.right, clip.right),
            std::min(rect.bottom, clip.bottom)};
}

// The font takes its own colour for an unset text colour and draws no background for an unset one.
uint32_t FontColor(uint32_t native) {
    return native == cIVXWinGrid::kNoColor ? kDefaultFontColor : native;
}

// Does nothing without a buffer or when the lock fails, and unlocks only what it has locked.
void FillLocked(cIVXBuffer* buffer, uint32_t native, const cKJRect& rect) {
    if (buffer != nullptr && buffer->Lock(kLockFill)) {
        buffer->Fill(native, rect);
        buffer->Unlock(kLockFill);
    }
}

} // namespace

// True means the grid has to draw the item itself: either there is no target, or the target's
// DoMessage returned true. False means the item is left to the target.
bool cVXWinGrid::owner_draws(uint32_t type, OwnerDrawInfo& info) {
    if (mOwnerDrawTarget == nullptr) {
        return true;
    }
    if (info.drawContext != nullptr) {
        info.drawContext->Flush();
    }
    cVXMessage message;
    message.mType = type;
    // The cast to the interface comes before the cast to a number, because a base class can lie at
    // another address than the object. The receiver must turn the value back into that same
    // interface type.
    message.mData1 = reinterpret_cast<uintptr_t>(static_cast<cIVXWinGrid*>(this));
    message.mData2 = reinterpret_cast<uintptr_t>(&info);
    message.mData3 = 0;
    return mOwnerDrawTarget->DoMessage(message);
}

// The part of a cell that may be filled. Where grid lines are shown, the left and top edges move
// in by the line width, since the lines are painted before the cells and a full fill would cover
// them. The caller makes sure that cellRect is set; clipRect may be null.
cKJRect cVXWinGrid::background_rect(const OwnerDrawInfo& info) const {
    cKJRect rect = *info.cellRect;
    if ((mStyleFlags & kGridFlagColGrid) != 0 && mColumnGridColor != kNoColor) {
        rect.left += mColumnGridWidth;
    }
    if ((mStyleFlags & kGridFlagRowGrid) != 0 && mRowGridColor != kNoColor) {
        rect.top += mRowGridWidth;
    }
    if (info.clipRect != nullptr) {
        rect = Intersection(rect, *info.clipRect);
    }
    return rect;
}

// Fills a cell or heading without its content. An unselected cell takes colour 1 and a selected
// one colour 5, and kNoColor fills nothing.
void cVXWinGrid::DrawCellBackground(OwnerDrawInfo& info) {
    if (info.format == nullptr || info.cellRect == nullptr) {
        return;
    }
    const cKJRect rect = background_rect(info);
    uint32_t colour = kNoColor;
    if (info.selected) {
        // With this flag the selection colour goes only behind the text, which DrawCell sees to,
        // so the cell is not filled here.
        if ((mStyleFlags & kGridFlagHighlightCellData) == 0) {
            colour = info.format->mColors[5];
        }
    } else {
        colour = info.format->mColors[1];
    }
    if (colour != kNoColor) {
        if (info.drawContext != nullptr) {
            info.drawContext->Flush();
        }
        FillLocked(info.buffer, colour, rect);
    }
}

// Narrows rect vertically to where the text goes, picks the style and colours, and returns the
// text height, which is 0 without a font. The format must be set.
int32_t cVXWinGrid::CalcCellDrawingParams(const cIVXString& text, OwnerDrawInfo& info, cKJRect& rect,
                                          int32_t& style, uint32_t& textColour, uint32_t& backgroundColour) {
    const CellFormat& format = *info.format;
    const int32_t height = format.mFont != nullptr ? format.mFont->CharHeight(text.Data(), text.Strlen()) : 0;
    // Alignment 3 is centred and 4 is right, as in the bitmap branch of DrawCell; other values
    // start at the left.
    style = format.mHorizontalAlignment == 3 ? 1 : format.mHorizontalAlignment == 4 ? 2 : 0;
    if (format.mVerticalAlignment == 6) {
        // A cell from 10 to 50 with a text height of 20 gives top 60 / 2 - 10 = 20 and bottom 40.
        // Alignment 5 keeps the rectangle as it is, and other values put the text at the bottom.
        rect.top = (rect.top + rect.bottom) / 2 - height / 2;
        rect.bottom = rect.top + height;
    } else if (format.mVerticalAlignment != 5) {
        rect.top = rect.bottom - height;
    }
    // Colours come in pairs, text first and background after it: 0 and 1 for normal, 2 and 3 for
    // disabled, 4 and 5 for selected. Selected wins over disabled.
    const int32_t pair = info.selected ? 4 : info.enabled ? 0 : 2;
    textColour = format.mColors[pair];
    backgroundColour = format.mColors[pair + 1];
    return height;
}

void cVXWinGrid::DrawCell(OwnerDrawInfo& info) {
    if (info.format == nullptr || info.cellRect == nullptr) {
        return;
    }
    cKJRect rect = background_rect(info);
    // Taken before the gutters come off, so content is cut at the edge of the cell and not at the
    // edge of its padding.
    cKJRect clip = info.clipRect != nullptr ? *info.clipRect : rect;
    // In overlap mode VXPaint has filled all the backgrounds in a pass of their own. Filling here
    // would wipe out text that runs in from a cell drawn earlier.
    if ((mStyleFlags & kGridFlagCellOverlap) == 0) {
        const uint32_t colour = info.format->mColors[info.selected ? 5 : 1];
        if (colour != kNoColor) {
            if (info.drawContext != nullptr) {
                info.drawContext->Flush();
            }
            FillLocked(info.buffer, colour, rect);
        }
    }
    rect = {rect.left + mCellGutters[0], rect.top + mCellGutters[1], rect.right - mCellGutters[2],
            rect.bottom - mCellGutters[3]};
    const CellData* cell = info.cellData;
    // A cell without a value ends here, with its background already painted.
    if (cell == nullptr || cell->mValue == nullptr || info.buffer == nullptr) {
        return;
    }
    const bool overlap = (mStyleFlags & kGridFlagCellOverlap) != 0 && info.gridRect != nullptr;
    if (cell->mType == kCellTypeText) {
        cIVXFont* font = info.format->mFont;
        if (font == nullptr) {
            return;
        }
        const auto& text = *static_cast<const cKJString*>(cell->mValue);
        int32_t style = 0;
        uint32_t textColour = kNoColor;
        uint32_t backgroundColour = kNoColor;
        CalcCellDrawingParams(text, info, rect, style, textColour, backgroundColour);
        // Overlapping text may run on to the right edge of the cell area, so both its layout and
        // its clip are widened. The top and bottom of the clip stay those of the cell.
        if (overlap) {
            rect.right = info.gridRect->right;
            clip.right = info.gridRect->right;
        }
        if (info.drawContext != nullptr) {
            info.drawContext->Flush();
        }
        // Has to come before the text is drawn, so that the colour lies behind it.
        if (backgroundColour != kNoColor && (mStyleFlags & kGridFlagHighlightCellData) != 0 &&
            info.drawContext != nullptr) {
            highlight_lines(info, text, rect, clip, backgroundColour);
        }
        font->DrawTextParagraph(info.buffer, rect, text.Data(), text.Strlen(), style, FontColor(textColour),
                                FontColor(backgroundColour), &clip, nullptr);
        return;
    }
    if (cell->mType == kCellTypeBitmap) {
        auto* bitmap = static_cast<cIVXBuffer*>(cell->mValue);
        const cKJRect size = bitmap->GetBufferArea();
        int32_t left = rect.left;
        int32_t top = rect.top;
        if (info.format->mHorizontalAlignment == 3) {
            // With left at 100, a width of 80 and a bitmap 32 wide, this gives 100 + 40 - 16 =
            // 124.
            left = rect.left + rect.Width() / 2 - size.Width() / 2;
        } else if (info.format->mHorizontalAlignment == 4) {
            left = rect.right - size.Width();
        }
        if (info.format->mVerticalAlignment == 6) {
            top = rect.top + rect.Height() / 2 - size.Height() / 2;
        } else if (info.format->mVerticalAlignment == 7) {
            top = rect.bottom - size.Height();
        }
        if (overlap) {
            clip.right = info.gridRect->right;
        }
        if (info.drawContext != nullptr) {
            info.drawContext->Flush();
        }
        if (info.buffer->Lock(kLockBlt)) {
            // The target has the size of the bitmap, so nothing is scaled; a bitmap larger than
            // its cell is cut by the clip.
            info.buffer->Blt(bitmap, size, {left, top, left + size.Width(), top + size.Height()}, &clip);
            info.buffer->Unlock(kLockBlt);
        }
    }
}

// The background colour behind each wrapped line of the text only, kept within the cell's clip. A line
// into which the font fits nothing ends the walk.
void cVXWinGrid::highlight_lines(OwnerDrawInfo& info, const cKJString& text, const cKJRect& rect,
                                 const cKJRect& clip, uint32_t native) {
    cIVXFont* font = info.format->mFont;
    cIVXDrawContext* context = info.drawContext;
    // Format colours are in the buffer's native form, while the context is given packed RGB.
    context->SetColor(ConvertNativeToPackedRGB(native));
    const char* remaining = text.Data();
    uint32_t left = text.Strlen();
    while (left > 0) {
        int32_t width = 0;
        const uint32_t taken = font->CalculateWordsToFitInWidth(remaining, left, rect.Width(), &width,
                                                                cIVXFont::WordWrapMode(kWrapWords));
        // The second test keeps the unsigned remainder from wrapping below zero, which would send
        // the walk past the end of the text.
        if (taken == 0 || taken > left) {
            break;
        }
        const cKJRect line = Intersection({rect.left, rect.top, rect.left + width, rect.bottom}, clip);
        if (!line.IsEmpty()) {
            context->Fill(line);
        }
        remaining += taken;
        left -= taken;
    }
    context->Flush();
}

bool cVXWinGrid::VXPaint() {
    // The visible counts used below would be out of date without this.
    if (mNeedsRecalculation) {
        RecalculateAll();
    }
    // Cleared before any drawing, so a request that sets it again during the painting is not lost.
    mInvalidationPending = false;
    cIVXDrawContext* context = GetDrawContext();
    cIVXBuffer* buffer = cVXWin::GetBufferToDrawTo();
    // The window's area in the coordinates of its buffer and draw context.
    const cKJRect window = GetAreaToDrawTo();
    cKJRect cellArea;
    GetCellArea(cellArea);
    // The metrics work relative to the window; from here on the cell area is in buffer
    // coordinates, like everything that is drawn.
    cellArea = Shifted(cellArea, window.left, window.top);
    cKJRect used;
    GetCellUsedRange(used);

    const int32_t firstColumn = mFirstVisible[kColumns];
    const int32_t firstRow = mFirstVisible[kRows];
    // Gives the index one past the last to draw. A count of 2.5 from column 3 gives 5, raised to 6
    // for the column that is cut off, so 3, 4 and 5 are drawn. With 4 as the last used column and
    // no drawing past it, the end is 5.
    const auto end_of = [&](tAxis axis, int32_t first, int32_t lastUsed, uint32_t pastFlag) {
        float count = mVisibleCount[axis];
        int64_t end = int64_t(first) + int64_t(count);
        if (float(int64_t(count)) < count) {
            ++end;
        }
        if ((mStyleFlags & pastFlag) == 0 && lastUsed <= end) {
            end = int64_t(lastUsed) + 1;
        }
        return int32_t(std::clamp<int64_t>(end, 0, 0x7FFFFFFF));
    };
    const int32_t columnEnd = end_of(kColumns, firstColumn, used.right, kGridFlagDrawPastLastColumn);
    const int32_t rowEnd = end_of(kRows, firstRow, used.bottom, kGridFlagDrawPastLastRow);
    const bool enabled = GetFlag(kWinFlagEnabled);

    OwnerDrawInfo info;
    info.grid = this;
    info.gridRect = &cellArea;
    info.buffer = buffer;
    info.drawContext = context;
    info.enabled = enabled;

    const bool opaque = (mStyleFlags & kGridFlagOpaqueBackground) != 0;
    // Without the opaque flag nothing is laid down, and what the buffer already holds stays
    // visible between the cells.
    if (opaque && context != nullptr) {
        if (mBackgroundBitmap != nullptr) {
            context->BltTiled(mBackgroundBitmap, mBackgroundBitmap->GetBufferArea(), window, 0, 0);
        } else {
            context->SetColor(GetFillColorARGB());
            context->Fill(window);
        }
    }
    if (context != nullptr) {
        paint_lines(info, cellArea, used, columnEnd, rowEnd);
    }
    paint_headings(info, window);

    cKJRect cellRect;
    cKJRect clip;
    // The info points at these two locals, so each rectangle the walk writes is seen by the
    // drawing methods without being passed on.
    info.cellRect = &cellRect;
    info.clipRect = &clip;
    // Visits the visible cells column by column from the top, setting cellRect and clip before
    // each visit. It stops early once a column or row starts beyond the cell area.
    const auto walk = [&](const std::function<void(int32_t, int32_t)>& visit) {
        int32_t x = cellArea.left;
        for (int32_t column = firstColumn; column < columnEnd; ++column) {
            const int32_t width = GetColumnWidthInternal(column);
            int32_t y = cellArea.top;
            for (int32_t row = firstRow; row < rowEnd; ++row) {
                const int32_t height = GetRowHeightInternal(row);
                cellRect = {x, y, x + width, y + height};
                // Keeps cells that are only partly visible off the space outside the cell area.
                clip = Intersection(cellRect, cellArea);
                visit(column, row);
                y += height;
                if (y > cellArea.bottom) {
                    break;
                }
            }
            x += width;
            if (x > cellArea.right) {
                break;
            }
        }
    };
    CellFormat format;
    info.format = &format;
    // All backgrounds are filled before the first content, so that content reaching into the next
    // cell is not painted over by that cell's background.
    if ((mStyleFlags & kGridFlagCellOverlap) != 0) {
        walk([&](int32_t column, int32_t row) {
            GetCellFormat(column, row, format);
            info.column = column;
            info.row = row;
            info.cellData = nullptr;
            info.selected = GetCellIsSelected(column, row);
            DrawCellBackground(info);
        });
    }
    walk([&](int32_t column, int32_t row) {
        GetCellFormat(column, row, format);
        // The owner-draw target gets a pointer to this info and can write to it, so the pointers
        // are set again for each cell.
        info.format = &format;
        info.cellRect = &cellRect;
        info.clipRect = &clip;
        info.column = column;
        info.row = row;
        // May be null for an empty cell, in which case DrawCell paints no more than the
        // background.
        info.cellData = find_cell(column, row);
        info.selected = GetCellIsSelected(column, row);
        if (owner_draws(kGridMsgOwnerDrawCell, info)) {
            DrawCell(info);
        }
    });

    if (context == nullptr) {
        return true;
    }
    if (opaque && mVerticalBar != nullptr && mHorizontalBar != nullptr) {
        // Keeps the corner one pixel off the outline: with the window's right edge at 400 and a
        // bar of 16, it runs from 384 to 399.
        const int32_t inset = (mStyleFlags & kGridFlagDrawOutline) != 0 ? 1 : 0;
        const cKJRect corner{window.right - mVerticalBar->AsIVXWin()->GetW(),
                             window.bottom - mHorizontalBar->AsIVXWin()->GetH(), window.right - inset,
                             window.bottom - inset};
        if (mBackgroundBitmap != nullptr) {
            // The clip lives in the context's transform, which its state does not cover.
            context->PushState();
            context->PushTransform();
            context->Clip(corner);
            // Tiled over the whole window with the same origin as the background, so that the
            // pattern in the corner lines up with it; the clip cuts it down to the corner.
            context->BltTiled(mBackgroundBitmap, mBackgroundBitmap->GetBufferArea(), window, 0, 0);
            context->PopTransform();
            context->PopState();
        } else {
            context->SetColor(GetFillColorARGB());
            context->Fill(corner);
        }
    }
    // The outlines come last so that cells, headings and corner cannot cover them.
    if ((mStyleFlags & kGridFlagDrawGridOutline) != 0) {
        KJDrawRectangleOutline(context, cellArea, ConvertNativeToPackedRGB(mOutlineColor), 1);
    }
    if ((mStyleFlags & kGridFlagDrawOutline) != 0) {
        KJDrawRectangleOutline(context, window, ConvertNativeToPackedRGB(mOutlineColor), 1);
    }
    context->Flush();
    return true;
}

// Where the lines stop: the end of the rows (columns) that are drawn, or the cell area's edge when those
// reach past it.
int32_t cVXWinGrid::line_end(tAxis axis, const cKJRect& cellArea, const cKJRect& used) {
    const bool rows = axis == kRows;
    const uint32_t pastFlag = rows ? kGridFlagDrawPastLastRow : kGridFlagDrawPastLastColumn;
    const int32_t start = rows ? cellArea.top : cellArea.left;
    int32_t end = (rows ? cellArea.bottom : cellArea.right) - 1;
    const bool past = (mStyleFlags & pastFlag) != 0;
    // Drawing past the last one with no limit has no end to stop at, so the lines run to the edge.
    if (past && mLimit[axis] == -1) {
        return end;
    }
    // One past the last row or column that is drawn: the limit when drawing goes past the used
    // range, or else the last used index plus one.
    const int64_t n = past ? int64_t(mLimit[axis]) : int64_t(rows ? used.bottom : used.right) + 1;
    const int32_t first = mFirstVisible[axis];
    // A view scrolled beyond the end gives a count of 0, not a negative one.
    const int64_t count = std::clamp<int64_t>(n - first, 0, 0x7FFFFFFF);
    const int64_t sum =
        int64_t(start) + (rows ? GetRowHeight(first, int32_t(count)) : GetColumnWidth(first, int32_t(count)));
    if (sum < end) {
        // Five rows of 20 from a top of 20 reach 120, so in an area ending at 300 the lines stop
        // at 119.
        end = int32_t(sum - 1);
    }
    return end;
}

void cVXWinGrid::paint_lines(OwnerDrawInfo& base, const cKJRect& cellArea, const cKJRect& used,
                             int32_t columnEnd, int32_t rowEnd) {
    const bool columnLines = (mStyleFlags & kGridFlagColGrid) != 0 && mColumnGridColor != kNoColor;
    const bool rowLines = (mStyleFlags & kGridFlagRowGrid) != 0 && mRowGridColor != kNoColor;
    if (!columnLines && !rowLines) {
        return;
    }
    cIVXDrawContext* context = base.drawContext;
    // Each kind of line ends where the other axis ends: column lines at the last row, row lines at
    // the last column.
    const int32_t lowerEnd = columnLines ? line_end(kRows, cellArea, used) : cellArea.bottom - 1;
    const int32_t rightEnd = rowLines ? line_end(kColumns, cellArea, used) : cellArea.right - 1;
    // A copy, so the rectangles, the null format and the indexes set for lines do not reach the
    // later steps.
    OwnerDrawInfo info = base;
    cKJRect rect;
    info.cellRect = &rect;
    info.clipRect = &rect;
    info.format = nullptr;
    info.cellData = nullptr;
    info.selected = false;
    const auto row_lines = [&] {
        if (!rowLines) {
            return;
        }
        int32_t y = cellArea.top;
        // Lines lie between rows, so the last row gets none below it: three rows of 20 from 0 give
        // lines at 20 and 40.
        for (int32_t row = mFirstVisible[kRows]; row < rowEnd - 1 && y <= cellArea.bottom; ++row) {
            y += GetRowHeightInternal(row);
            // A rectangle of no height tells the owner-draw target where the line lies.
            rect = {cellArea.left, y, cellArea.right, y};
            info.column = 0;
            info.row = row;
            if (owner_draws(kGridMsgOwnerDrawRowLine, info)) {
                context->SetColor(mRowGridColor);
                context->SetLineThickness(float(mRowGridWidth));
                context->Line(cellArea.left, y, rightEnd, y);
                // The context is shared with all the later painting, so the thickness goes back to
                // 1.
                context->SetLineThickness(1.0f);
            }
        }
    };
    int32_t x = cellArea.left;
    bool rowsDrawn = false;
    for (int32_t column = mFirstVisible[kColumns]; column < columnEnd - 1 && x <= cellArea.right; ++column) {
        x += GetColumnWidthInternal(column);
        if (columnLines) {
            rect = {x, cellArea.top, x, cellArea.bottom};
            info.column = column;
            info.row = 0;
            if (owner_draws(kGridMsgOwnerDrawColumnLine, info)) {
                context->SetColor(mColumnGridColor);
                context->SetLineThickness(float(mColumnGridWidth));
                context->Line(x, cellArea.top, x, lowerEnd);
                context->SetLineThickness(1.0f);
            }
        }
        // The row lines are drawn once, just after the first column's step, so the first column
        // line lies under them and later ones lie over them.
        if (!rowsDrawn) {
            row_lines();
            rowsDrawn = true;
        }
    }
    // With a single column the loop above does not run at all, and the row lines still have to be
    // drawn.
    if (!rowsDrawn) {
        row_lines();
    }
}

void cVXWinGrid::paint_headings(OwnerDrawInfo& base, const cKJRect& window) {
    cKJRect range;
    GetCellVisibleRange(range);
    // Both heading strips go through the same loop; an entry holds what differs between them. The
    // last index is inclusive.
    const struct {
        uint32_t flag;
        int32_t first;
        int32_t last;
        const char* pattern;
        std::map<uint32_t, cKJString>* texts;
        bool columns;
    } strips[] = {{kGridFlagColHeading, range.left, range.right, "Column #%d", &mColumnHeadings, true},
                  {kGridFlagRowHeading, range.top, range.bottom, "Row #%d", &mRowHeadings, false}};
    OwnerDrawInfo info = base;
    cKJRect rect;
    info.cellRect = &rect;
    info.clipRect = &rect;
    info.format = &mHeadingFormat;
    info.cellData = nullptr;
    info.selected = false;
    for (const auto& strip : strips) {
        if ((mStyleFlags & strip.flag) == 0) {
            continue;
        }
        // Counted in 64 bits, so the loop still ends when last is INT32_MAX.
        for (int64_t index = strip.first; index <= strip.last; ++index) {
            const int32_t at = int32_t(index);
            // Makes an empty text for an index that has none yet, so the map grows with the
            // headings that have been shown.
            cKJString& text = (*strip.texts)[uint32_t(at)];
            // A made text is stored in the map and used again by later paints; a text that is
            // already there is never replaced. Index 7 gives "Column #7", and even the lowest
            // int32 fits into the 32 characters.
            if (text.Strlen() == 0 && (mStyleFlags & kGridFlagAutoHeadings) != 0) {
                char made[32];
                const int length = std::snprintf(made, sizeof made, strip.pattern, at);
                text.FromChar(made, uint32_t(length));
            }
            cKJRect area;
            if (strip.columns) {
                GetColumnHeaderArea(at, area);
            } else {
                GetRowHeaderArea(at, area);
            }
            rect = Shifted(area, window.left, window.top);
            // The index of the other axis is -1 for a heading, which tells it apart from a cell.
            info.column = strip.columns ? at : -1;
            info.row = strip.columns ? -1 : at;
            DrawCellBackground(info);
            // A copy is narrowed for the text, because rect is still needed whole as the clip.
            cKJRect textRect = rect;
            int32_t style = 0;
            uint32_t textColour = kNoColor;
            uint32_t backgroundColour = kNoColor;
            CalcCellDrawingParams(text, info, textRect, style, textColour, backgroundColour);
            // A heading without a font still gets its background.
            if (mHeadingFormat.mFont != nullptr && info.buffer != nullptr) {
                if (info.drawContext != nullptr) {
                    info.drawContext->Flush();
                }
                mHeadingFormat.mFont->DrawTextParagraph(info.buffer, textRect, text.Data(), text.Strlen(),
                                                        style, FontColor(textColour),
                                                        FontColor(backgroundColour), &rect, nullptr);
            }
        }
    }
}
