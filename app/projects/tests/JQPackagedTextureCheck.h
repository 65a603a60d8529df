#pragma once

// Whether a packaged texture holds the pixels of the files it was imported from: exactly for the lossless
// formats, and for a block-compressed one within the error of ImageMagick's own block compression of the
// same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/projects/tests/JQImageTestSupport.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "testing/VXTempHome.h"

namespace nJQRoad {

using nJQImageTest::tRGB;
using nVXSceneGraph::cIImageData;

// Pixels as R, G, B, A bytes, rows top first.
using tRGBA = std::vector<uint8_t>;

// How far pixels are from the files': the largest and the mean difference of red, green and blue against
// the colour file and of alpha against the alpha file when there is one (one triple per pixel each).
struct tError {
    int colourWorst = 256;
    double colourMean = 256;
    int alphaWorst = 0;
    double alphaMean = 0;
};
inline tError Difference(const tRGBA& pixels, const tRGB& colours, const tRGB* alphas) {
    const size_t count = colours.size() / 3;
    if (pixels.size() != count * 4 || count == 0 || (alphas != nullptr && alphas->size() != colours.size())) {
        return {};
    }
    tError error{0, 0, 0, 0};
    double colourSum = 0;
    double alphaSum = 0;
    for (size_t i = 0; i < count; ++i) {
        for (size_t channel = 0; channel < 3; ++channel) {
            const int difference = std::abs(int(pixels[i * 4 + channel]) - int(colours[i * 3 + channel]));
            error.colourWorst = std::max(error.colourWorst, difference);
            colourSum += difference;
        }
        if (alphas != nullptr) {
            const int difference = std::abs(int(pixels[i * 4 + 3]) - int((*alphas)[i * 3]));
            error.alphaWorst = std::max(error.alphaWorst, difference);
            alphaSum += difference;
        }
    }
    error.colourMean = colourSum / double(count * 3);
    error.alphaMean = alphaSum / double(count);
    return error;
}

// Level 0 of a texture as RGBA. A one-channel texture is made from a grey file: its byte stands in every
// colour channel. Formats the image store cannot convert (normal maps) are read pixel by pixel as they are.
inline tRGBA Pixels(cIImageData* stored) {
    const uint32_t width = stored->Width(0);
    const uint32_t height = stored->Height(0);
    tRGBA out;
    out.reserve(size_t{width} * height * 4);
    if (stored->Format() == cIImageData::kFormatL8 || stored->Format() == cIImageData::kFormatA8) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t value = stored->PixelData(0)[size_t{stored->Pitch(0)} * y + x];
                out.insert(out.end(), {value, value, value, 255});
            }
        }
        return out;
    }
    cKJAutoRefCount<cIImageData> image;
    if (!stored->Clone(image.AsPPTypeParam()) || !image->ChangeFormat(cIImageData::kFormatARGB8888)) {
        image = stored;
    }
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const nVXGraphic4::cColorARGB pixel = image->PixelARGB(x, y, 0);
            for (float channel : {pixel.r, pixel.g, pixel.b, pixel.a}) {
                out.push_back(static_cast<uint8_t>(std::lround(channel * 255)));
            }
        }
    }
    return out;
}

// ImageMagick's own block compression of the files into the texture's format (one level; its DDS coder
// writes no DXT3, so DXT5 stands in), read back as RGBA: the error a codec makes on these very pixels.
inline tRGBA MagickBlockCompressed(const std::string& stem, bool withAlpha, uint32_t format,
                                   const vx::testing::TempDir& scratch) {
    const std::string dds = scratch / "oracle.dds";
    const std::string rgba = scratch / "oracle.rgba";
    std::string source = "'" + stem + ".bmp'";
    if (withAlpha) {
        source += " '" + stem + "_alpha.bmp' -alpha off -compose CopyOpacity -composite";
    }
    nJQImageTest::RunMagick(
        source + " -define dds:compression=" + (format == cIImageData::kFormatDXT1 ? "dxt1" : "dxt5") +
        " -define dds:mipmaps=0 '" + dds + "'");
    nJQImageTest::RunMagick("'" + dds + "' -depth 8 'rgba:" + rgba + "'");
    return nJQImageTest::ReadFileBytes(rgba);
}

inline bool IsBlockCompressed(uint32_t format) {
    return format == cIImageData::kFormatDXT1 || format == cIImageData::kFormatDXT3 ||
           format == cIImageData::kFormatDXT5;
}

// The texture against the files at `stem` (".bmp", and "_alpha.bmp" for its alpha when the export wrote
// one; a bump map takes no alpha file).
inline void ExpectHoldsTheFiles(cIImageData* image, const std::string& stem, bool bump,
                                const vx::testing::TempDir& scratch) {
    const tRGB colours = nJQImageTest::PillowRGB(stem + ".bmp");
    const bool oneChannel =
        image->Format() == cIImageData::kFormatL8 || image->Format() == cIImageData::kFormatA8;
    const bool withAlpha = !bump && !oneChannel && std::filesystem::exists(stem + "_alpha.bmp");
    const tRGB alphas = withAlpha ? nJQImageTest::PillowRGB(stem + "_alpha.bmp") : tRGB();
    const tError error = Difference(Pixels(image), colours, withAlpha ? &alphas : nullptr);
    const std::string what = stem + " (format " + std::to_string(image->Format()) + ")";
    if (!IsBlockCompressed(image->Format())) {
        // Lossless formats hold the edited pixels exactly.
        EXPECT_EQ(error.colourWorst, 0) << what;
        EXPECT_EQ(error.alphaWorst, 0) << what;
        return;
    }
    // Block compression stays within the codec's error: near that of ImageMagick's encoder on the same
    // pixels.
    const tError oracle = Difference(MagickBlockCompressed(stem, withAlpha, image->Format(), scratch),
                                     colours, withAlpha ? &alphas : nullptr);
    EXPECT_LE(error.colourMean, oracle.colourMean * 1.25 + 0.5) << what;
    EXPECT_LE(error.alphaMean, oracle.alphaMean * 1.25 + 0.5) << what;
    // A block's worst pixel depends on the encoder's choice of end points: a bound, not a match.
    EXPECT_LE(error.colourWorst, oracle.colourWorst * 3 / 2 + 8) << what;
    EXPECT_LE(error.alphaWorst, oracle.alphaWorst * 3 / 2 + 8) << what;
}

} // namespace nJQRoad
