/*
 * Draws an image from its tiles as textured quads, either the whole image or a part of it. The two
 * overloads that take a position work out an unscaled destination and pass it to the two that take
 * a rectangle. Those walk the tiles row by row, turn each tile into destination and texture
 * coordinates, and hand it to BlitTile, which sets the page texture and draws one quad. A handle
 * without a record, an image without tiles and an empty clip draw nothing.
 */
#include <algorithm>
#include <cstring>

#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/device/VXGraphic4DeviceState.h"

// Blits of Draw2D images: one textured quad per tile.
namespace nVXGraphic4 {

// The caller must have checked that the record has a page class below kNoTiles and that tile is in
// range, since both are used as indices before any test here. A missing device state or a page
// number past the texture list drops the quad silently.
void cDraw2D::BlitTile(const cImageInfo& record, size_t tile, float x0, float y0, float x1, float y1, float u0,
                       float v0, float u1, float v1) {
    cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr;
    const cImagePages& set = mPages[record.pageClass];
    const uint32_t page = record.tiles[tile].page;
    if (state == nullptr || page >= set.textures.size()) {
        return;
    }
    state->SetTexture(0, set.textures[page]);
    float* positions = nullptr;
    cColorARGBPacked* colors = nullptr;
    float* uvs = nullptr;
    uint16_t* indices = nullptr;
    if (!ReserveVertexData(4, 6, &positions, &colors, &uvs, &indices)) {
        return;
    }
    // Corners run top left, top right, bottom right, bottom left. The index list below depends on
    // this order: 0, 1, 2 and 0, 2, 3 share the diagonal from top left to bottom right.
    const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    // All three pointers move on by a whole vertex each time, so the float pointers step by
    // kStride floats while the colour is addressed in bytes.
    constexpr uint32_t kStride = kVertexSize / sizeof(float);
    for (uint32_t i = 0; i < 4; ++i) {
        positions[i * kStride] = corners[i][0];
        positions[i * kStride + 1] = corners[i][1];
        uvs[i * kStride] = corners[i][2];
        uvs[i * kStride + 1] = corners[i][3];
        std::memset(reinterpret_cast<uint8_t*>(colors) + i * kVertexSize, 0, 4);
    }
    const uint16_t six[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indices, six, sizeof(six));
    DrawTriangleList();
}

void cDraw2D::Blit(int32_t x, int32_t y, uint32_t image) {
    const cImageInfo* record = ImageRecord(image);
    if (record == nullptr) {
        return;
    }
    Blit(cKJRect{x, y, x + static_cast<int32_t>(record->width), y + static_cast<int32_t>(record->height)}, image);
}

void cDraw2D::Blit(int32_t x, int32_t y, uint32_t image, const cKJRect& source) {
    Blit(cKJRect{x, y, x + source.Width(), y + source.Height()}, image, source);
}

void cDraw2D::Blit(const cKJRect& dest, uint32_t image) {
    const cImageInfo* record = ImageRecord(image);
    // Width and height are divisors below, so an image with a zero side has to stop here.
    if (mEmptyClip != 0 || record == nullptr || record->pageClass < 0 || record->pageClass >= kNoTiles ||
        record->width == 0 || record->height == 0) {
        return;
    }
    const cImagePages& set = mPages[record->pageClass];
    const auto destWidth = static_cast<uint32_t>(dest.right - dest.left);
    const auto destHeight = static_cast<uint32_t>(dest.bottom - dest.top);
    uint32_t cy = 0;
    for (uint32_t row = 0; row < record->tilesDown; ++row) {
        uint32_t cx = 0;
        uint32_t h = 0;
        for (uint32_t column = 0; column < record->tilesAcross; ++column) {
            const size_t index = static_cast<size_t>(row) * record->tilesAcross + column;
            const cTile& tile = record->tiles[index];
            const nKJGraphic4::cPage& page = set.pages[tile.page];
            const auto& q = page.Nodes()[static_cast<size_t>(tile.slot)];
            const auto& whole = page.Nodes().front();
            const auto pw = static_cast<float>(whole.right - whole.left);
            const auto ph = static_cast<float>(whole.bottom - whole.top);
            // A slot includes its border texels. The inset of 0 or 1 leaves the pixels that belong
            // to this tile.
            const uint32_t left = q.left + record->borderX;
            const uint32_t top = q.top + record->borderY;
            const uint32_t right = q.right - record->borderX;
            const uint32_t bottom = q.bottom - record->borderY;
            const uint32_t w = right - left;
            h = bottom - top;
            // Edges come from running pixel counts, so two neighbours compute their shared edge
            // from the same values and no gap opens. An image 300 wide in tiles of 254 and 46,
            // drawn 600 wide, has edges at 0, 254 * 600 / 300 = 508 and 600.
            const float x0 = static_cast<float>(dest.left) + static_cast<float>(cx * destWidth) / record->width;
            const float x1 = static_cast<float>(dest.left) + static_cast<float>((cx + w) * destWidth) / record->width;
            const float y0 = static_cast<float>(dest.top) + static_cast<float>(cy * destHeight) / record->height;
            const float y1 = static_cast<float>(dest.top) + static_cast<float>((cy + h) * destHeight) / record->height;
            BlitTile(*record, index, x0, y0, x1, y1, left / pw, top / ph, right / pw, bottom / ph);
            cx += w;
        }
        // Tiles of one row share a height, so the last one read serves for the row.
        cy += h;
    }
}

void cDraw2D::Blit(const cKJRect& dest, uint32_t image, const cKJRect& sourceRect) {
    const cImageInfo* record = ImageRecord(image);
    if (mEmptyClip != 0 || record == nullptr || record->pageClass < 0 || record->pageClass >= kNoTiles ||
        mCoordSpaces.empty()) {
        return;
    }
    cKJRect s = sourceRect;
    cKJRect d = dest;
    const cKJRect bounds{0, 0, static_cast<int32_t>(record->width), static_cast<int32_t>(record->height)};
    // The call to front() needs the emptiness test above. The clipped s and d replace the
    // arguments from here on, and a source with nothing left ends the call before its size becomes
    // a divisor.
    if (!nKJGraphic4::ClipSourceDestCopyRects(s, bounds, d, mCoordSpaces.front().clip) || s.Width() <= 0 ||
        s.Height() <= 0) {
        return;
    }
    const cImagePages& set = mPages[record->pageClass];
    int32_t cy = 0;
    for (uint32_t row = 0; row < record->tilesDown; ++row) {
        int32_t cx = 0;
        int32_t h = 0;
        for (uint32_t column = 0; column < record->tilesAcross; ++column) {
            const size_t index = static_cast<size_t>(row) * record->tilesAcross + column;
            const cTile& tile = record->tiles[index];
            const nKJGraphic4::cPage& page = set.pages[tile.page];
            const auto& q = page.Nodes()[static_cast<size_t>(tile.slot)];
            const auto& whole = page.Nodes().front();
            const auto pw = static_cast<float>(whole.right - whole.left);
            const auto ph = static_cast<float>(whole.bottom - whole.top);
            const cKJRect inner{static_cast<int32_t>(q.left) + record->borderX, static_cast<int32_t>(q.top) + record->borderY,
                                static_cast<int32_t>(q.right) - record->borderX,
                                static_cast<int32_t>(q.bottom) - record->borderY};
            const int32_t w = inner.Width();
            h = inner.Height();
            // The tile's place in the image, in image pixels, while inner is its place on the
            // page.
            const cKJRect b{cx, cy, cx + w, cy + h};
            // This must come before the continue below, or a skipped tile would shift the later
            // tiles of its row.
            cx += w;
            if (s.right < b.left || b.right < s.left || s.bottom < b.top || b.bottom < s.top) {
                continue;
            }
            const cKJRect v{std::max(b.left, s.left), std::max(b.top, s.top), std::min(b.right, s.right),
                            std::min(b.bottom, s.bottom)};
            auto along = [](int32_t from, int32_t offset, int32_t destSize, int32_t sourceSize) {
                return static_cast<float>(from) +
                       static_cast<float>(offset) * static_cast<float>(destSize) / static_cast<float>(sourceSize);
            };
            // Take s from 250 to 280, tiles of 254 and 46, and d 60 wide. The first tile shows 250
            // to 254 and lands on 0 to 8, the second shows 254 to 280 and lands on 8 to 60.
            const float x0 = along(d.left, v.left - s.left, d.Width(), s.Width());
            const float x1 = along(d.left, v.right - s.left, d.Width(), s.Width());
            const float y0 = along(d.top, v.top - s.top, d.Height(), s.Height());
            const float y1 = along(d.top, v.bottom - s.top, d.Height(), s.Height());
            // Each side moves in by what was cut from the tile. With inner.left at 1, b.left at 0
            // and v.left at 250, u starts at texel 251. The right and bottom differences are zero
            // or negative.
            BlitTile(*record, index, x0, y0, x1, y1, static_cast<float>(inner.left + (v.left - b.left)) / pw,
                     static_cast<float>(inner.top + (v.top - b.top)) / ph,
                     static_cast<float>(inner.right + (v.right - b.right)) / pw,
                     static_cast<float>(inner.bottom + (v.bottom - b.bottom)) / ph);
        }
        cy += h;
    }
}

} // namespace nVXGraphic4
