#pragma once

#include <cstdint>

#include "draw/KJRect.h"

class cIVXBuffer;
class cIVXDrawContext;

// Painting helpers of the window controls. The draw-context ones take 32-bit ARGB colours, the buffer
// ones native values of the buffer.

// A frame from the 3 x 3 grid of tiles whose top-left tile is `tile`: corners copied, edges (and with
// `fillCentre` the centre) repeated; empty edges are skipped, corners always drawn.
void KJDrawBltEdge(cIVXDrawContext* context, cIVXBuffer* image, const cKJRect& tile, const cKJRect& dest,
                   bool fillCentre);
// Tiles `dest` on `target` with the `tile` rectangle of `source`, the first tile shifted by the offsets;
// the clip (may be null) shrinks what is drawn, not the tile grid. False only for a one-pixel tile
// outside the source; an empty tile draws nothing.
bool KJDrawBltTiled(cIVXBuffer* target, cIVXBuffer* source, const cKJRect& tile, const cKJRect& dest,
                    int32_t offsetX, int32_t offsetY, const cKJRect* clip);
// A circle (thickness 1) or ring in the box (left, top, right, top + right - left), written straight into
// the buffer's pixels in its own pixel size; a thickness of at least the radius fills the disc. False for
// thickness 0, a negative width, or coordinates beyond +-4096.
bool KJDrawDrawCircle(cIVXBuffer* buffer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      uint32_t color, uint32_t thickness);
// The rectangle filled with the colour, then lit on top and left and shaded on bottom and right by 56
// per channel (the other way round when sunken). The context's colour is the shade afterwards.
void KJDrawRaisedRect(cIVXDrawContext* context, const cKJRect& rect, uint32_t color, bool raised,
                      bool second);
void KJDrawRaisedRect(cIVXDrawContext* context, const cKJRect& rect, uint8_t red, uint8_t green, uint8_t blue,
                      bool raised, bool second);
// Four bands of the thickness inside the rectangle; the context's state is kept.
void KJDrawRectangleOutline(cIVXDrawContext* context, const cKJRect& rect, uint32_t color, int32_t thickness);
// One-pixel outline: top and left in the first colour, bottom and right in the second.
void KJDraw3DRectangleOutline(cIVXDrawContext* context, const cKJRect& rect, uint32_t first, uint32_t second);
