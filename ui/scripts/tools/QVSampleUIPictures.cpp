#include "ui/scripts/tools/QVSampleUIAssetTeleporterBox.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

#include <cstdint>
#include <span>
#include <string>

// The pictures are masks: white where the thumbnail shows, black around it, with a grey outline so that
// an empty cell still shows its place.
namespace nQVSampleGame {
namespace {

constexpr uint32_t kInside = 0xFFFFFF;
constexpr uint32_t kOutside = 0x000000;
constexpr uint32_t kOutline = 0x808080;

// An ellipse filling the picture, with a two-pixel outline.
uint32_t DrawOval(int32_t x, int32_t y, int32_t width, int32_t height) {
    const double rx = width / 2.0;
    const double ry = height / 2.0;
    const double dx = (x + 0.5 - rx) / rx;
    const double dy = (y + 0.5 - ry) / ry;
    const double distance = dx * dx + dy * dy;
    const double edge = 1.0 - 4.0 / (rx < ry ? rx : ry);
    if (distance > 1.0) {
        return kOutside;
    }
    return distance > edge ? kOutline : kInside;
}

// A rectangle with corners cut by eight pixels and a two-pixel outline.
uint32_t DrawCutRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t cx = x < width / 2 ? x : width - 1 - x;
    const int32_t cy = y < height / 2 ? y : height - 1 - y;
    if (cx + cy < 8) {
        return kOutside;
    }
    return (cx < 2 || cy < 2 || cx + cy < 10) ? kOutline : kInside;
}

constexpr tUIPackagePicture kPictures[] = {
    {kThumbnailMaskPicture, 68, 84, &DrawCutRectangle},
    // The swatch pickers and panels mask by this picture's alpha.
    {kSwatchMaskPicture, 68, 84, &DrawCutRectangle, kUIPictureGroup, true, true},
    {kCharacterMaskPicture, 84, 100, &DrawOval},
    {kArchetypeMaskPicture, 64, 64, &DrawOval},
    // The preview screens mask their thumbnails by this picture's alpha.
    {kPreviewMaskPicture, 256, 256, &DrawOval, kUIPictureGroup, true},
    {kUploadMaskPicture, 128, 128, &DrawOval},
    // The make-up swatch is stretched to this wider shape, whatever its own.
    {kMakeupMaskPicture, 256, 160, &DrawOval, kUIPictureGroup, true},
    {kClothingMaskPicture, 68, 92, &DrawCutRectangle},
    // The web transfer dialog's categories list: its four check states side by side.
    {kAssetTeleporterBoxCheckImage, int32_t(4 * kAssetTeleporterBoxCheckStateSize),
     int32_t(kAssetTeleporterBoxCheckStateSize), &AssetTeleporterBoxCheckPixel,
     kAssetTeleporterBoxImageGroup},
};

void Put16(std::string& bytes, uint32_t value) {
    bytes.push_back(char(value & 0xFF));
    bytes.push_back(char((value >> 8) & 0xFF));
}

void Put32(std::string& bytes, uint32_t value) {
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

} // namespace

std::span<const tUIPackagePicture> UIPackagePictures() {
    return kPictures;
}

const tUIPackagePicture* FindUIPackagePicture(uint32_t instance) {
    for (const tUIPackagePicture& picture : kPictures) {
        if (picture.instance == instance) {
            return &picture;
        }
    }
    return nullptr;
}

namespace {

// A 32-bit file with a version-4 header whose bit fields name the alpha: transparent where the picture is
// black, opaque elsewhere.
std::string AlphaMaskFile(const tUIPackagePicture& picture) {
    constexpr uint32_t kFileHeaderSize = 14;
    constexpr uint32_t kInfoHeaderSize = 108;
    constexpr uint32_t kBitFields = 3;
    constexpr uint32_t kCalibratedRGB = 0x73524742;
    const uint32_t pixels = uint32_t(picture.width) * uint32_t(picture.height) * 4;
    std::string bytes = "BM";
    Put32(bytes, kFileHeaderSize + kInfoHeaderSize + pixels);
    Put32(bytes, 0);
    Put32(bytes, kFileHeaderSize + kInfoHeaderSize);
    Put32(bytes, kInfoHeaderSize);
    Put32(bytes, uint32_t(picture.width));
    Put32(bytes, uint32_t(picture.height));
    Put16(bytes, 1);
    Put16(bytes, 32);
    Put32(bytes, kBitFields);
    Put32(bytes, pixels);
    Put32(bytes, 2835);
    Put32(bytes, 2835);
    Put32(bytes, 0);
    Put32(bytes, 0);
    for (const uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
        Put32(bytes, mask);
    }
    Put32(bytes, kCalibratedRGB);
    // The end points and gammas, unused with the calibrated colour space.
    bytes.append(48, '\0');
    for (int32_t row = picture.height - 1; row >= 0; --row) {
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t rgb = picture.draw(x, row, picture.width, picture.height);
            Put32(bytes, rgb == kOutside ? 0 : (0xFF000000u | rgb));
        }
    }
    return bytes;
}

// A 32-bit uncompressed true-colour Targa file, top row first, with 8 alpha bits: transparent where the
// picture is black, opaque elsewhere.
std::string AlphaMaskTarga(const tUIPackagePicture& picture) {
    constexpr char kTrueColour = 2;
    constexpr char kTopFirstWithAlpha = 0x20 | 8;
    std::string bytes(2, '\0');
    bytes.push_back(kTrueColour);
    bytes.append(9, '\0');
    Put16(bytes, uint32_t(picture.width));
    Put16(bytes, uint32_t(picture.height));
    bytes.push_back(char(32));
    bytes.push_back(kTopFirstWithAlpha);
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t rgb = picture.draw(x, y, picture.width, picture.height);
            Put32(bytes, rgb == kOutside ? 0 : (0xFF000000u | rgb));
        }
    }
    return bytes;
}

} // namespace

std::string UIPackagePictureFile(const tUIPackagePicture& picture) {
    if (picture.alphaMask && picture.targa) {
        return AlphaMaskTarga(picture);
    }
    if (picture.alphaMask) {
        return AlphaMaskFile(picture);
    }
    constexpr uint32_t kHeaderSize = 54;
    const uint32_t stride = (uint32_t(picture.width) * 3 + 3) & ~3u;
    const uint32_t pixels = stride * uint32_t(picture.height);
    std::string bytes = "BM";
    Put32(bytes, kHeaderSize + pixels);
    Put32(bytes, 0);
    Put32(bytes, kHeaderSize);
    Put32(bytes, 40);
    Put32(bytes, uint32_t(picture.width));
    Put32(bytes, uint32_t(picture.height));
    Put16(bytes, 1);
    Put16(bytes, 24);
    Put32(bytes, 0);
    Put32(bytes, pixels);
    Put32(bytes, 2835);
    Put32(bytes, 2835);
    Put32(bytes, 0);
    Put32(bytes, 0);
    for (int32_t row = picture.height - 1; row >= 0; --row) {
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t rgb = picture.draw(x, row, picture.width, picture.height);
            bytes.push_back(char(rgb & 0xFF));
            bytes.push_back(char((rgb >> 8) & 0xFF));
            bytes.push_back(char((rgb >> 16) & 0xFF));
        }
        bytes.append(stride - uint32_t(picture.width) * 3, '\0');
    }
    return bytes;
}

} // namespace nQVSampleGame
