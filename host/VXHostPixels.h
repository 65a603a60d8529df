#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/VXHostFont.h"

// Pixels on the screen and text on pixels, for the shell's own small windows (progress, dialogs).
// Pixels are 0xAARRGGBB words in host order, top row first, rows `rowPixels` words apart.

namespace vx::host {

// Shows the pixels in the content of the host window with that id, from its top-left corner.
// False when the id names no SDL window (windows in memory have no screen) or SDL refuses. Main
// thread.
bool PresentWindowPixels(uint32_t windowId, const uint32_t* pixels, int32_t width, int32_t height,
                         size_t rowPixels);

// Draws UTF-8 text in a found font at `points` (one point one pixel), the pen starting at x on
// the baseline y, blending `color` into the pixels by the glyphs' coverage; glyphs are clipped to
// the pixels. With null pixels nothing is drawn. Returns the text's advance width in pixels; 0
// when the font cannot be opened. Any thread.
int32_t DrawHostText(const FontFace& face, int32_t points, const std::string& text, uint32_t color,
                     uint32_t* pixels, int32_t width, int32_t height, size_t rowPixels, int32_t x, int32_t y);

} // namespace vx::host
