#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "d3demu/D3DPixelFormats.h"

// Large images are encoded on several threads: the blocks must be those of a row-by-row encode.
TEST(D3DPixelFormatsThreaded, LargeImagesEncodeAsRowByRow) {
    const uint32_t width = 256;
    const uint32_t height = 130; // a partial last block row
    std::vector<uint32_t> pixels(width * height);
    uint32_t seed = 3;
    for (uint32_t& p : pixels) {
        seed = seed * 1664525 + 1013904223;
        p = seed;
    }
    const size_t pitch = (width / 4) * 16;
    const uint32_t rows = (height + 3) / 4;
    std::vector<uint8_t> whole(pitch * rows);
    ASSERT_TRUE(d3demu::Compress8888ToDXTn(D3DFMT_DXT5, pixels.data(), width * 4, whole.data(), pitch, width,
                                           height, true));
    for (uint32_t by = 0; by < rows; ++by) {
        // One block row alone stays below the threading threshold.
        const uint32_t h = std::min(4u, height - by * 4);
        std::vector<uint8_t> row(pitch);
        d3demu::Compress8888ToDXTn(D3DFMT_DXT5, pixels.data() + by * 4 * width, width * 4, row.data(), pitch,
                                   width, h, true);
        ASSERT_EQ(0, std::memcmp(row.data(), whole.data() + by * pitch, pitch)) << "block row " << by;
    }
}
