#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/KJGraphic4ImageFast.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "scenegraph/materials/VXSGImageData.h"

// Format changes and mip chains go through the graphics layer's image manipulation, over the levels'
// own buffers wrapped as memory-block surfaces and textures.
namespace nVXSceneGraph {

namespace {

nVXGraphic4::cIImageManip* Manip() {
    if (nVXGraphic4::cIImageManip* manip = nKJGraphic4::ImageManipulation()) {
        return manip;
    }
    return &nVXGraphic4::cImageManipDX::Instance();
}

cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> LevelSurface(cLevelInfo* level,
                                                              nVXGraphic4::cIPixelFormat* format) {
    return cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface>(new nKJGraphic4::cMemBlockAsSurface(
        level->Buffer(), format, level->Width(), level->Height(), static_cast<int32_t>(level->Pitch())));
}

// The whole chain as one memory-block texture.
cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture>
ChainTexture(const std::deque<cKJAutoRefCount<cLevelInfo>>& levels, nVXGraphic4::cIPixelFormat* format) {
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> texture(new nKJGraphic4::cMemBlockAsTexture());
    for (size_t i = 0; i < levels.size(); ++i) {
        cLevelInfo* level = levels[i];
        const auto pitch = static_cast<int32_t>(level->Pitch());
        if (i == 0) {
            texture->Initialize(level->Buffer(), format, level->Width(), level->Height(), pitch);
        } else {
            texture->AddMipSurfaceData(level->Buffer(), level->Width(), level->Height(), pitch);
        }
    }
    return texture;
}

bool IsDXT(cIImageData::tFormat format) {
    return format == cIImageData::kFormatDXT1 || format == cIImageData::kFormatDXT3 ||
           format == cIImageData::kFormatDXT5;
}

uint32_t Technique(cIImageData::tFormat format) {
    return format == cIImageData::kFormatDXT1 ? 1 : format == cIImageData::kFormatDXT3 ? 3 : 5;
}

// The level as rows of 0xAARRGGBB words, `width` words apart. DXT blocks are decoded by the graphics
// layer's block decoder: its surface copy widens 5- and 6-bit channels by shifting, up to 7 below what the
// decoder (and the device) give. False when the graphics layer cannot widen the format.
bool WidenTo32(cLevelInfo* from, cIImageData::tFormat fromCode, std::vector<uint32_t>& words,
               uint32_t& width) {
    const uint32_t height = from->Height();
    width = from->Width();
    if (IsDXT(fromCode)) {
        width = (from->Width() + 3) & ~3u;
        words.assign(size_t{width} * ((height + 3) & ~3u), 0);
        nVXGraphic4::nImageFast::DecodeDXT(Technique(fromCode), from->Buffer(),
                                           static_cast<int32_t>(from->Pitch()), from->Width(), height,
                                           words.data(), static_cast<int32_t>(width * 4));
        return true;
    }
    words.assign(size_t{width} * height, 0);
    if (fromCode == cIImageData::kFormatARGB8888) {
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(words.data() + size_t{y} * width, from->Buffer() + size_t{y} * from->Pitch(),
                        4 * size_t{width});
        }
        return true;
    }
    nKJGraphic4::cMemBlockAsSurface to(reinterpret_cast<uint8_t*>(words.data()),
                                       nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatARGB8888), width,
                                       height, static_cast<int32_t>(width * 4));
    return Manip()->CopySurfaceToSurface(LevelSurface(from, nVXSceneGraph::ImagePixelFormat(fromCode)), &to);
}

// Converts one level into another format through 32-bit words. The 24-bit and alpha formats are packed
// here by bit position, as the graphics layer's surface copy does not write them; the others go through
// that copy. False when the level could not be converted.
bool ConvertLevel(cLevelInfo* from, cIImageData::tFormat fromCode, cLevelInfo* to,
                  cIImageData::tFormat toCode) {
    std::vector<uint32_t> words;
    uint32_t stride = 0;
    if (!WidenTo32(from, fromCode, words, stride)) {
        return false;
    }
    const uint32_t width = to->Width();
    const uint32_t height = to->Height();
    switch (toCode) {
    case cIImageData::kFormatARGB8888:
    case cIImageData::kFormatRGB888:
    case cIImageData::kFormatA8: {
        const uint32_t bytes = toCode == cIImageData::kFormatARGB8888 ? 4
                               : toCode == cIImageData::kFormatRGB888 ? 3
                                                                      : 1;
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = to->Buffer() + size_t{y} * to->Pitch();
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t word = words[size_t{y} * stride + x];
                if (bytes == 1) {
                    row[x] = static_cast<uint8_t>(word >> 24);
                } else {
                    std::memcpy(row + size_t{x} * bytes, &word, bytes);
                }
            }
        }
        return true;
    }
    default: {
        nKJGraphic4::cMemBlockAsSurface source(reinterpret_cast<uint8_t*>(words.data()),
                                               nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatARGB8888),
                                               width, height, static_cast<int32_t>(stride * 4));
        return Manip()->CopySurfaceToSurface(&source,
                                             LevelSurface(to, nVXSceneGraph::ImagePixelFormat(toCode)));
    }
    }
}

// Height maps become normal maps through the graphics layer's 32-bit normal maps, packed into the
// image's 24-bit pixels (blue, green, red).
bool ConvertToNormalMap(const std::deque<cKJAutoRefCount<cLevelInfo>>& heights,
                        cIImageData::tFormat heightCode,
                        const std::deque<cKJAutoRefCount<cLevelInfo>>& normals, float scale) {
    nVXGraphic4::cIPixelFormat* luminance = nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatL8);
    std::deque<cKJAutoRefCount<cLevelInfo>> bytes;
    std::deque<cKJAutoRefCount<cLevelInfo>> words;
    for (size_t i = 0; i < heights.size(); ++i) {
        cLevelInfo* height = heights[i];
        if (heightCode == cIImageData::kFormatL8) {
            bytes.push_back(height);
        } else {
            // The graphics layer's normal maps read 8-bit heights: 16-bit ones keep their high byte.
            cKJAutoRefCount<cLevelInfo> narrowed(
                new cLevelInfo(height->Width(), height->Height(), cIImageData::kFormatL8));
            narrowed->AllocateBuffer(narrowed->DataSize(), true);
            const uint32_t count = std::min(narrowed->BufferSize(), height->BufferSize() / 2);
            for (uint32_t p = 0; p < count; ++p) {
                uint16_t value;
                std::memcpy(&value, height->Buffer() + 2 * size_t{p}, sizeof value);
                narrowed->Buffer()[p] = static_cast<uint8_t>(value >> 8);
            }
            bytes.push_back(narrowed);
        }
        cKJAutoRefCount<cLevelInfo> word(
            new cLevelInfo(height->Width(), height->Height(), cIImageData::kFormatARGB8888));
        word->AllocateBuffer(word->DataSize(), true);
        words.push_back(word);
    }
    nVXGraphic4::cIPixelFormat* words32 = nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatARGB8888);
    if (!Manip()->ConvertHeightMapToNormalMap(ChainTexture(bytes, luminance), ChainTexture(words, words32),
                                              scale, false)) {
        return false;
    }
    for (size_t i = 0; i < normals.size() && i < words.size(); ++i) {
        const uint8_t* from = words[i]->Buffer();
        uint8_t* to = normals[i]->Buffer();
        const uint32_t pixels = normals[i]->BufferSize() / 3;
        for (uint32_t p = 0; p < pixels; ++p) {
            std::memcpy(to + 3 * size_t{p}, from + 4 * size_t{p}, 3);
        }
    }
    return true;
}

bool IsColorFormat(cIImageData::tFormat format) {
    return (format >= cIImageData::kFormatARGB8888 && format <= cIImageData::kFormatDXT3) ||
           format == cIImageData::kFormatDXT5;
}

bool IsHeightMap(cIImageData::tFormat format) {
    return format == cIImageData::kFormatL8 || format == cIImageData::kFormatL16;
}

} // namespace

bool cImageData::ChangeFormat(tFormat format) {
    if (format == mFormat) {
        return true;
    }
    const bool toColor = IsColorFormat(mFormat) && format >= kFormatARGB8888 && format <= kFormatDXT5;
    const bool toNormals = IsHeightMap(mFormat) && format == kFormatNormalMap888;
    if (!toColor && !toNormals) {
        return false;
    }
    // The new chains are built aside and take the place of the old ones only when every level converted,
    // so a conversion the graphics layer cannot do changes nothing.
    std::vector<std::deque<cKJAutoRefCount<cLevelInfo>>> converted;
    for (const cSubImage& subImage : mSubImages) {
        cSubImage rebuilt;
        if (!subImage.levels.empty()) {
            const std::deque<cKJAutoRefCount<cLevelInfo>>& old = subImage.levels;
            InitImage(rebuilt, old[0]->Width(), old[0]->Height(), static_cast<uint32_t>(old.size()), format);
            if (toColor) {
                for (size_t i = 0; i < old.size() && i < rebuilt.levels.size(); ++i) {
                    if (!ConvertLevel(old[i], mFormat, rebuilt.levels[i], format)) {
                        return false;
                    }
                }
            } else if (!ConvertToNormalMap(old, mFormat, rebuilt.levels, subImage.bumpScale)) {
                return false;
            }
        }
        converted.push_back(std::move(rebuilt.levels));
    }
    mFormat = format;
    for (size_t i = 0; i < mSubImages.size(); ++i) {
        mSubImages[i].levels = std::move(converted[i]);
    }
    return true;
}

void cImageData::GenerateMipLevels() {
    cSubImage* subImage = Selected();
    if (subImage == nullptr || subImage->levels.empty()) {
        return;
    }
    const cKJAutoRefCount<cLevelInfo> top = subImage->levels[0];
    InitImage(*subImage, top->Width(), top->Height(), kMaxLevels, mFormat);
    subImage->levels[0] = top;
    nVXGraphic4::cIPixelFormat* format = PixelFormat();
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> source = LevelSurface(top, format);
    // Every level is resampled from the top one, never from the level above it.
    // A level the graphics layer cannot resample into stays zero rather than undefined.
    for (size_t i = 1; i < subImage->levels.size(); ++i) {
        cLevelInfo* level = subImage->levels[i];
        if (!Manip()->CopySurfaceToSurface(source, LevelSurface(level, format)) && level->BufferSize() != 0) {
            std::memset(level->Buffer(), 0, level->BufferSize());
        }
    }
}

} // namespace nVXSceneGraph
