#pragma once

#include <cstdint>

// The colour and alpha fits behind S3TCencode. Both work on one block's values and keep no state.
namespace nPixovS3tc {

// A block's colour points: up to 16 weighted colours (channel byte / 255 x channel weight).
struct sColourPoints {
    double colours[16][3];
    int32_t count = 0;
    double weights[3];
    // Some present pixels are left out of the fit, so the three-colour mode keeps index 3 for them.
    bool transparent = false;
};

struct sColourFit {
    int32_t levels[2][3];  // the two endpoints' red (5-bit), green (6-bit) and blue (5-bit) levels
    int32_t mode;          // 3 or 4 palette colours
    uint8_t indices[16];   // one per point
};

// Fits the endpoints, mode and indices for one block's points (count >= 1).
void FitColours(const sColourPoints& points, sColourFit& fit);

// A block's alpha values (0 to 1, exactly 0 and 1 for the bytes 0 and 255) and its result.
struct sAlphaFit {
    int32_t endpoints[2];
    int32_t levels;       // 8 or 6
    uint8_t codes[16];    // one per value
};

// Fits the alpha endpoints and codes for `count` values (count >= 1), with the exactness requests.
void FitAlpha(const float* values, int32_t count, bool keepZero, bool keepFull, sAlphaFit& fit);

} // namespace nPixovS3tc
