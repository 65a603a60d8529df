#pragma once

#include "imagelib/Pixov.h"

namespace nPixov {

constexpr uint32_t kJpegSignature = PixovFourCC('J', 'P', 'E', 'G');

// Set by the APP13 handler when a header read finds the "PIXOVARGB" marker; cleared before each header
// read. Guarded by the library lock like every codec call.
extern bool gJpegAlphaMarker;

// Codec 2's writer; codec 3 writes through it.
int32_t JpegWrite(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch);

// Longest run of scans a progressive file may have before it is refused as hostile.
constexpr int kJpegMaxScans = 1000;

} // namespace nPixov
