#pragma once

#include <cstdint>

#include "graphics/device/VXGraphic4Interfaces.h"

// Choosing the pixel formats and the multisample setting to ask a device for. Each search walks its own
// copy of the sequence once; the first element wins a complete tie. (The display-mode search,
// FindDisplayMode, is with the current-device helpers.)
namespace nKJGraphic4 {

// Brings the level (clamped to 16) down to one the enumeration supports, and the quality within what it
// allows at that level. Level 1 that is refused ends as level 0, quality 0.
void ValidateMultisampleLevel(int32_t* level, int32_t* quality, const nVXGraphic4::cIDeviceEnum& deviceEnum,
                              const nVXGraphic4::cIPixelFormat* displayFormat,
                              const nVXGraphic4::cIPixelFormat* renderTargetFormat);

// The wanted format when the sequence has it, else the first element it orders before, else the last
// element; null for an empty sequence.
nVXGraphic4::cIPixelFormat* ValidatePixelFormat(nVXGraphic4::tPixelFormatSequence formats,
                                                const nVXGraphic4::cIPixelFormat* wanted);

// The ARGB format with the fewest bits at or above the minimums (ties: fewer unused bits and then fewer
// alpha bits when alpha is asked for, fewer alpha bits when it is not), or null.
nVXGraphic4::cIPixelFormat* FindPixelFormatARGB(nVXGraphic4::tPixelFormatSequence formats, int32_t minBits,
                                                int32_t minAlphaBits);

// The depth-stencil format with the most depth bits at or above the minimums (floating-point depth
// first; ties: fewer stencil bits), or null.
nVXGraphic4::cIPixelFormat* FindPixelFormatDepthStencil(nVXGraphic4::tPixelFormatSequence formats,
                                                        int32_t minDepthBits, int32_t minStencilBits,
                                                        bool floatDepth);

} // namespace nKJGraphic4
