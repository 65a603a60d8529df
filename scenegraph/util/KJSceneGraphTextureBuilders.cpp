/*
 * Builds textures from computed pixels: noise, mip level test colours, colour ramps and cube maps.
 * Each builder gets an image from NewImageData, fills its levels or faces, and passes it to
 * HandOver, which wraps it in a new texture and stores that in `out` with a reference for the
 * caller. When the image, the noise generator or the texture cannot be made, the builder returns
 * without writing `out`, so callers should set it to null beforehand to notice a failure.
 */
#include "scenegraph/util/KJSceneGraphTextureBuilders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "numerics/VXPerlinNoise.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphTextureInterfaces.h"

namespace nKJSceneGraph {

using nVXGraphic4::cColorRGB;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cITexture;
using nVXSceneGraph::cITextureImage;

namespace {

constexpr uint32_t kImageDataCLSID = 0x1C4A276C;
// Enough for the full chain of any 32-bit size; the number of levels really present is read back
// from the image.
constexpr uint32_t kRequestedMipLevels = 32;
constexpr uint32_t kCubeFaces = 6;

cKJAutoRefCount<cIImageData> NewImageData(uint32_t width, uint32_t height, uint32_t levels,
                                          cIImageData::tFormat format, uint32_t subImages) {
    cKJAutoRefCount<cIImageData> image;
    // Creation and Init count as one step: an image that fails Init is released here and the
    // caller sees only null.
    if (!VXCOM()->GetClassObject(kImageDataCLSID, cIImageData::kIID, image.AsPPVoidParam()) ||
        !image->Init(width, height, levels, format, 1.0f, subImages)) {
        return nullptr;
    }
    return image;
}

// The common end of every builder: a new image texture of the class takes the image data.
void HandOver(uint32_t clsid, cIImageData* image, uint32_t levels, cITexture** out) {
    // This holder drops its reference on return, which is why `out` is given one of its own.
    cKJAutoRefCount<cITextureImage> texture;
    if (!VXCOM()->GetClassObject(clsid, cITextureImage::kIID, texture.AsPPVoidParam())) {
        return;
    }
    texture->SetSourceImageData(image, levels);
    *out = texture;
    (*out)->AddRef();
}

// Scales by 256, not 255: 0.25 gives 64, 0.5 gives 128, and 1.0 gives 256, which is cut to 255.
uint8_t ChannelByte(float channel) {
    // nearbyint rounds an exact half to the even neighbour in the default rounding mode.
    const float scaled = std::nearbyint(channel * 256.0f);
    // Written as a negation so that NaN, which fails every comparison, also ends as 0 and never
    // reaches the cast.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return static_cast<uint8_t>(std::min(scaled, 255.0f));
}

// The ramp's colour at step i of count: start at the first step, end at the last. A single step is the
// start colour (the blend would divide by zero).
void RampColor(const cColorRGB& start, const cColorRGB& end, uint32_t i, uint32_t count, uint8_t* rgb) {
    // Dividing by count - 1 makes the last step reach exactly 1: five steps give 0, 0.25, 0.5,
    // 0.75 and 1.
    const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
    const float channels[3][2] = {{start.r, end.r}, {start.g, end.g}, {start.b, end.b}};
    for (int c = 0; c < 3; ++c) {
        rgb[c] = ChannelByte(channels[c][0] * (1.0f - t) + channels[c][1] * t);
    }
}

// Writes one pixel of the 24-bit format as the image data lays it out: the value 0xRRGGBB with its least
// significant byte first.
void StoreRGB(uint8_t* pixel, const uint8_t* rgb) {
    // Red 255, green 128, blue 0 is stored as the bytes 0, 128, 255.
    pixel[0] = rgb[2];
    pixel[1] = rgb[1];
    pixel[2] = rgb[0];
}

// The noise coordinate of a pixel; 0 for a period that would put every sample at infinity or make it
// undefined.
float Sample(uint32_t pixel, float period) {
    // With such a period the coordinate stays 0 for every pixel, so the noise does not vary along
    // that axis.
    return std::isfinite(period) && period > 0.0f ? static_cast<float>(pixel) / period : 0.0f;
}

// Fills each mip level with one fully saturated colour, so the level in use can be told by its
// hue. The hues are either spread evenly over the circle or stepped from a start value.
void BuildMIPMapTexture(uint32_t width, uint32_t height, bool wholeDegrees, float startHue, float hueStep,
                        cITexture** out) {
    auto image = NewImageData(width, height, kRequestedMipLevels, cIImageData::kFormatRGB888, 1);
    if (image == nullptr) {
        return;
    }
    const uint32_t levels = image->NumMipLevels();
    float hue = startHue;
    for (uint32_t i = 0; i < levels; ++i) {
        // Multiplying before dividing keeps the spread even: with 7 levels, level 6 gets 2160 / 7
        // = 308 degrees, where 6 * (360 / 7) would give 306. In the other mode a start of 10 and a
        // step of 30 give 10, 40, 70 and so on.
        const float levelHue = wholeDegrees ? static_cast<float>(i * 360 / levels) : hue;
        image->ClearRGB(nKJGraphic4::HSVToRGB(levelHue, 1.0f, 1.0f, 1.0f), static_cast<int32_t>(i));
        hue += hueStep;
    }
    HandOver(cITexture::k2DImageCLSID, image, levels, out);
}

} // namespace

void BuildPerlinNoiseTexture(uint32_t width, uint32_t height, uint32_t seed, float periodX, float periodY,
                             cITexture** out) {
    auto image = NewImageData(width, height, 1, cIImageData::kFormatA8, 1);
    cKJAutoRefCount<nVXNumerics::cIPerlinNoise> noise;
    if (image == nullptr ||
        !VXCOM()->GetClassObject(nVXNumerics::cPerlinNoise::kCLSID, nVXNumerics::cIPerlinNoise::kIID,
                                 noise.AsPPVoidParam())) {
        return;
    }
    noise->Init(2, seed);
    for (uint32_t y = 0; y < height; ++y) {
        const float sampleY = Sample(y, periodY);
        for (uint32_t x = 0; x < width; ++x) {
            const float n = noise->PerlinNoise2(Sample(x, periodX), sampleY, 1.0f, 0.5f, 1);
            // Rows are stored upside down: in a 64-pixel-high image, y = 0 goes to row 63. The
            // noise value is moved from -1..1 to 0..1, so -0.5 becomes an alpha of 0.25.
            image->SetPixelAlpha(x, height - 1 - y, n * 0.5f + 0.5f, 0);
        }
    }
    HandOver(cITexture::k2DImageCLSID, image, 0, out);
}

void BuildMIPMapTestTexture(uint32_t width, uint32_t height, cITexture** out) {
    // The two zeros are not used for the hues in whole-degree mode.
    BuildMIPMapTexture(width, height, true, 0.0f, 0.0f, out);
}

void BuildMIPMapTestTexture(uint32_t width, uint32_t height, float startHue, float hueStep, cITexture** out) {
    BuildMIPMapTexture(width, height, false, startHue, hueStep, out);
}

void BuildRampRightTexture(uint32_t width, uint32_t height, const cColorRGB& start, const cColorRGB& end,
                           cITexture** out) {
    auto image = NewImageData(width, height, 1, cIImageData::kFormatRGB888, 1);
    if (image == nullptr) {
        return;
    }
    uint8_t* pixels = image->PixelData(0);
    const uint32_t pitch = image->Pitch(0);
    // The colour depends on x alone, so only row 0 is computed and the others are copied from it.
    for (uint32_t x = 0; x < width; ++x) {
        uint8_t rgb[3];
        RampColor(start, end, x, width, rgb);
        StoreRGB(pixels + 3 * x, rgb);
    }
    // Starts at 1 because row 0 is the source. Whole pitches are copied, including any padding
    // after the last pixel.
    for (uint32_t y = 1; y < height; ++y) {
        std::memcpy(pixels + static_cast<size_t>(y) * pitch, pixels, pitch);
    }
    HandOver(cITexture::k2DImageCLSID, image, 0, out);
}

void BuildRampUpTexture(uint32_t width, uint32_t height, const cColorRGB& start, const cColorRGB& end,
                        cITexture** out) {
    auto image = NewImageData(width, height, 1, cIImageData::kFormatRGB888, 1);
    if (image == nullptr) {
        return;
    }
    uint8_t* pixels = image->PixelData(0);
    const uint32_t pitch = image->Pitch(0);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t rgb[3];
        // Each row has a single colour: row 0 in memory gets the start colour and the last row the
        // end colour.
        RampColor(start, end, y, height, rgb);
        uint8_t* row = pixels + static_cast<size_t>(y) * pitch;
        for (uint32_t x = 0; x < width; ++x) {
            StoreRGB(row + 3 * x, rgb);
        }
    }
    HandOver(cITexture::k2DImageCLSID, image, 0, out);
}

// Gives each face one flat colour: red, green, blue, yellow, cyan and magenta for faces 0 to 5. No
// direction vectors are computed, and `size` sets only the edge length.
void BuildNormalizationCubeMapTexture(uint32_t size, cITexture** out) {
    auto image = NewImageData(size, size, 1, cIImageData::kFormatARGB8888, kCubeFaces);
    if (image == nullptr) {
        return;
    }
    const cColorRGB faces[kCubeFaces] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                                         {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}};
    for (uint32_t face = 0; face < kCubeFaces; ++face) {
        // The face has to be selected first, as ClearRGB works on the selected one.
        image->SelectSubImage(face);
        image->ClearRGB(faces[face], cIImageData::kAllLevels);
    }
    HandOver(cITexture::kCubeImageCLSID, image, 0, out);
}

void BuildAlphaFalloffCubeMapTexture(uint32_t size, const nVXNumerics::cVector2f& range,
                                     const nVXNumerics::cVector3f& direction, int32_t exponent,
                                     cITexture** out) {
    auto image = NewImageData(size, size, 1, cIImageData::kFormatA8, kCubeFaces);
    if (image == nullptr) {
        return;
    }
    const auto edge = static_cast<int32_t>(size);
    for (uint32_t face = 0; face < kCubeFaces; ++face) {
        image->SelectSubImage(face);
        // Fetched anew for each face, because the selection decides which pixels are returned.
        uint8_t* pixels = image->PixelData(0);
        const uint32_t pitch = image->Pitch(0);
        for (int32_t a = 0; a < edge; ++a) {
            for (int32_t b = 0; b < edge; ++b) {
                nVXNumerics::cVector3f d =
                    nKJGraphic4::GenerateCubeMapSurfaceCoordinate(static_cast<int32_t>(face), a, b, edge);
                // Only the texel's direction is brought to unit length; `direction` is used as
                // given, so a longer vector raises the result.
                const float inverseLength = 1.0f / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                const float dot = direction[0] * (d[0] * inverseLength) +
                                  direction[1] * (d[1] * inverseLength) +
                                  direction[2] * (d[2] * inverseLength);
                // The absolute value makes odd exponents treat opposite directions alike: with
                // exponent 1, dots of 0.5 and -0.5 both give 0.5.
                const float v = std::fabs(static_cast<float>(std::pow(static_cast<double>(dot), exponent)));
                // The range is in byte units, not 0 to 1: with (0, 255), a dot of 0.5 and exponent
                // 2 give 63.75, stored as 63.
                float value = v * (range[1] - range[0]) + range[0];
                // Arises, for example, when a dot of 0 with a negative exponent gives infinity and
                // both range ends are equal, making infinity times 0. The clamp would let NaN
                // through to the cast.
                if (std::isnan(value)) {
                    value = 0.0f;
                }
                value = std::clamp(value, 0.0f, 255.0f);
                // Turns the face coordinates into a pixel position, which differs by face. With an
                // edge of 4, a = 1 and b = 0 land at (2, 3) on faces 0 and 1, at (1, 3) on faces 2
                // to 4, and at (2, 0) on face 5.
                int32_t x = a;
                int32_t y = edge - 1 - b;
                if (face <= 1) {
                    x = edge - 1 - a;
                } else if (face == 5) {
                    x = edge - 1 - a;
                    y = b;
                }
                pixels[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)] = static_cast<uint8_t>(value);
            }
        }
    }
    HandOver(cITexture::kCubeImageCLSID, image, 0, out);
}

} // namespace nKJSceneGraph
