#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Windows cursor files (".cur") and animated cursors (".ani", a RIFF file of form "ACON" whose first
// frame is used), decoded into the colour cursor the host shows. All numbers in these files are
// little-endian.
//
// Every offset, size, colour count and chunk size is checked against the bytes that hold it before
// anything is read: a damaged file is refused, never read beyond its end, and never makes a large
// allocation (an image is at most kMaxCursorSide pixels a side). Any thread.

namespace KRN {

// The result of a file whose contents are damaged or hold no image to show: the data asked for lie
// outside the file (the host's end-of-file error).
constexpr int32_t kCursorFileDamaged = -39;
constexpr int32_t kMaxCursorSide = 256;

// A decoded cursor image.
struct tCursorPixels {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotSpotX = 0;
    int32_t hotSpotY = 0;
    int32_t bitCount = 0; // of the image in the file
    // width * height pixels, the top row first, four bytes each: red, green, blue and alpha. Alpha
    // comes from the transparency mask: 255 where the mask is clear, 0 where it is set over black,
    // 127 where it is set over another colour (pixels that Windows shows inverted).
    std::vector<uint8_t> rgba;
};

// Decodes the cursor of a whole file (a cursor file, or an animated cursor, of which the first
// frame counts). When the file holds more than one image, images of fewer than 8 bits per pixel
// are passed over, and the first image left is the cursor. Images must be uncompressed, of 1, 4, 8,
// 16, 24 or 32 bits, with the hot spot inside the image. 0, or kCursorFileDamaged when any image
// read is damaged or none is left; `cursor` is written only on success.
int32_t DecodeCursorFile(const uint8_t* bytes, size_t length, tCursorPixels* cursor);

// The bytes of an animated cursor's first frame: walks the chunks from the start, enters a "RIFF"
// chunk of form "ACON", looks into "LIST" chunks of type "fram" and takes the data of the first
// sub-chunk when it is an "icon"; every other chunk is passed over by its size (odd sizes padded
// to the next even byte, as RIFF stores them). False when a chunk claims more bytes than hold it or
// no frame is found; the outputs are written only on success.
bool FindFirstCursorFrame(const uint8_t* bytes, size_t length, size_t* frameStart, size_t* frameLength);

} // namespace KRN
