/*
 * Checks a drawn picture against a stored PNG, or stores it as the new reference. ComparePicture
 * picks the path: writing goes through WritePicturePNG, while comparing loads the PNG with
 * ReadPicturePNG and then counts the pixels that are too far off. Both sides run row by row at the
 * same width, so pixel i of the picture matches bytes 4i to 4i + 2 of the loaded data.
 */
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "testing/VXTestData.h"

// The reviewed 64 x 64 pictures of the drawing tests: a drawn picture against its reference PNG in the
// test data, each colour channel within 2.
namespace nVXSGGeometryTest {

inline bool WritePicturePNG(const std::string& path, const cPicture& picture) {
    std::vector<uint8_t> rgba;
    for (uint32_t pixel : picture.pixels) {
        // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x00102030 becomes
        // the bytes 10 20 30 FF. The top byte is dropped and the file is opaque.
        rgba.insert(rgba.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                 static_cast<uint8_t>(pixel), 0xFF});
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

inline bool ReadPicturePNG(const std::string& path, std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    // The size is tested before the pixels are decoded, so a PNG of another size fails here
    // instead of being indexed with the wrong row length.
    return image.width == kPictureSize && image.height == kPictureSize &&
           png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

// Compares with the reviewed picture `name`, or writes it when VX_WRITE_REFERENCE is 1. A picture that
// differs is written beside the test as "<name>-actual.png".
inline void ComparePicture(const cPicture& picture, const std::string& name) {
    ASSERT_EQ(picture.width, static_cast<uint32_t>(kPictureSize));
    const std::string reference = vx::testing::DataPath(name);
    const char* write = std::getenv("VX_WRITE_REFERENCE");
    if (write != nullptr && std::string(write) == "1") {
        EXPECT_TRUE(WritePicturePNG(reference, picture)) << reference;
        return;
    }
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ReadPicturePNG(reference, expected)) << reference;
    uint32_t differing = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t pixel = picture.pixels[i];
        const int actual[3] = {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                               static_cast<int>(pixel & 0xFF)};
        for (int k = 0; k < 3; ++k) {
            // A difference of 2 passes and 3 counts. The break keeps a pixel with several bad
            // channels from counting twice.
            if (std::abs(actual[k] - static_cast<int>(expected[i * 4 + k])) > 2) {
                ++differing;
                break;
            }
        }
    }
    if (differing != 0) {
        WritePicturePNG(name + "-actual.png", picture);
        ADD_FAILURE() << differing << " pixels differ from " << reference << "; see " << name
                      << "-actual.png";
    }
}

} // namespace nVXSGGeometryTest
