#pragma once

// Span lists: an ellipse or a convex polygon in floating-point coordinates turned into one run of
// whole pixels per row, drawn into a pixel buffer as one-row fills; and small shape helpers that draw
// straight into a buffer without a draw context.

#include <cstdint>
#include <vector>

#include "draw/KJRect.h"

class cIVXBuffer;

class cKJSpanList {
public:
    // One run: pixels xStart to xEnd - 1 of row y. Columns are clamped to the 16-bit range.
    struct sSpan {
        int32_t y;
        int16_t xStart;
        int16_t xEnd;
    };

    // The working record of the polygon rasterizer.
    struct sPolygonPoint {
        float x;
        float y;
        int32_t row;
    };

    // Replaces the list with the runs of the ellipse inscribed in the box (x0, y0)-(x1, y1), the
    // coordinates on pixel edges. A NaN or infinite coordinate gives an empty list.
    void SetEllipse(float x0, float y0, float x1, float y1);
    // Replaces the list with the runs of the polygon of count (x, y) pairs. Fewer than 3 points, or a
    // NaN or infinite coordinate, give an empty list. The polygon fills alike whichever way round its
    // points run.
    void SetPolygonSimple(const float* points, uint32_t count);
    // Appends the runs of a convex polygon whose vertex list starts at its top vertex.
    void RasterizeSimplePolygon(const sPolygonPoint* vertices, uint32_t count);
    // Fills every run that lies in the buffer with the native colour.
    void Draw(cIVXBuffer* buffer, uint32_t color) const;

    void Clear() { mSpans.clear(); }
    const std::vector<sSpan>& Spans() const { return mSpans; }

private:
    void Append(int32_t y, int64_t xStart, int64_t xEnd);

    std::vector<sSpan> mSpans;
};

// Fills the ellipse whose bounding box has the inclusive pixel corners (left, top), (right, bottom).
void FillEllipse(cIVXBuffer* buffer, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color);
// Fills the triangle of the three corners.
void DrawTriangle(cIVXBuffer* buffer, float x0, float y0, float x1, float y1, float x2, float y2, uint32_t color);
// Four bands of the given thickness inside the rectangle. True when all four lines were drawn.
bool DrawRectangleOutline(cIVXBuffer* buffer, const cKJRect& rect, uint32_t color, int32_t thickness);
// A 3D rectangle: light on top and left and dark on bottom and right when raised, the other way round
// when sunken; filled with the base colour first when fill is set. True when nothing failed.
bool DrawRaisedRect(cIVXBuffer* buffer, const cKJRect& rect, uint8_t red, uint8_t green, uint8_t blue, bool raised,
                    bool fill);
