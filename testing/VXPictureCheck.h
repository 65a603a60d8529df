#pragma once

// Pictures a test drew, compared with small reviewed reference PNGs in the test folder's tests/data/refs/.
// On a mismatch the picture and a difference image (red where a pixel differs) are written beside the test
// program as <name>.actual.png and <name>.diff.png. With VX_WRITE_REFERENCE_PICTURES=1 in the environment the
// picture is written as the reference instead (for review before it is committed). Header-only; the test
// program links libpng.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/VXBackBufferPicture.h"
#include "testing/VXTestData.h"

namespace vx::testing {

// Writes the picture (0xAARRGGBB words) as an opaque RGB PNG; false when the file cannot be written.
inline bool WritePicturePNG(const std::string& path, const BackBufferPicture& picture) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
        for (uint32_t y = 0; y < picture.height; ++y) {
            for (uint32_t x = 0; x < picture.width; ++x) {
                const uint32_t pixel = picture.At(x, y);
                row[x * 3] = png_byte(pixel >> 16);
                row[x * 3 + 1] = png_byte(pixel >> 8);
                row[x * 3 + 2] = png_byte(pixel);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

// Reads an 8-bit RGB or RGBA PNG into opaque 0xFFRRGGBB words; an empty picture when it cannot be read.
inline BackBufferPicture ReadPicturePNG(const std::string& path) {
    BackBufferPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (size_t index = 0; index < picture.pixels.size(); ++index) {
        picture.pixels[index] = 0xFF000000u | (uint32_t(bytes[index * 3]) << 16) |
                                (uint32_t(bytes[index * 3 + 1]) << 8) | uint32_t(bytes[index * 3 + 2]);
    }
    return picture;
}

// Compares the picture's colours (alpha ignored) with refs/<name>.png; each channel may differ by
// `tolerance`, and at most the fraction `allowedDiffering` of the pixels may differ more. Fails the test
// with the count of differing pixels.
inline void ExpectPicture(const BackBufferPicture& picture, const std::string& name, int tolerance = 0,
                          double allowedDiffering = 0.0) {
    const std::string reference = DataPath("refs/" + name + ".png");
    const char* write = std::getenv("VX_WRITE_REFERENCE_PICTURES");
    if (write != nullptr && std::string(write) == "1") {
        EXPECT_TRUE(WritePicturePNG(reference, picture)) << reference;
        return;
    }
    const BackBufferPicture expected = ReadPicturePNG(reference);
    ASSERT_FALSE(expected.pixels.empty()) << "no reference picture " << reference;
    ASSERT_EQ(expected.width, picture.width) << name;
    ASSERT_EQ(expected.height, picture.height) << name;
    BackBufferPicture difference = picture;
    int differing = 0;
    for (size_t index = 0; index < picture.pixels.size(); ++index) {
        bool same = true;
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int((picture.pixels[index] >> shift) & 0xFF);
            const int b = int((expected.pixels[index] >> shift) & 0xFF);
            same = same && std::abs(a - b) <= tolerance;
        }
        difference.pixels[index] =
            same ? 0xFF000000u | ((picture.pixels[index] >> 2) & 0x3F3F3F) : 0xFFFF0000u;
        differing += same ? 0 : 1;
    }
    const auto allowed = int(double(picture.pixels.size()) * allowedDiffering);
    if (differing > allowed) {
        const std::string base = std::string(TestBinaryPath()) + "." + name;
        WritePicturePNG(base + ".actual.png", picture);
        WritePicturePNG(base + ".diff.png", difference);
    }
    EXPECT_LE(differing, allowed)
        << name << ": differing pixels; the picture and a difference image are beside the test program";
}

} // namespace vx::testing
