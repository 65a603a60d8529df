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

// Converts one level into another format. DXT blocks are decoded by the graphics layer's block decoder
// first: its surface copy widens 5- and 6-bit channels by shifting, up to 7 below what the decoder (and
// the device) give.
void ConvertLevel(cLevelInfo* from, cIImageData::tFormat fromCode, cLevelInfo* to,
                  cIImageData::tFormat toCode) {
    nVXGraphic4::cIPixelFormat* toFormat = nVXSceneGraph::ImagePixelFormat(toCode);
    if (!IsDXT(fromCode)) {
        Manip()->CopySurfaceToSurface(LevelSurface(from, nVXSceneGraph::ImagePixelFormat(fromCode)),
                                      LevelSurface(to, toFormat));
        return;
    }
    const uint32_t width = from->Width();
    const uint32_t height = from->Height();
    const uint32_t roundedWidth = (width + 3) & ~3u;
    const uint32_t roundedHeight = (height + 3) & ~3u;
    std::vector<uint32_t> decoded(size_t{roundedWidth} * roundedHeight);
    nVXGraphic4::nImageFast::DecodeDXT(Technique(fromCode), from->Buffer(),
                                       static_cast<int32_t>(from->Pitch()), width, height, decoded.data(),
                                       static_cast<int32_t>(roundedWidth * 4));
    if (toCode == cIImageData::kFormatARGB8888) {
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(to->Buffer() + size_t{y} * to->Pitch(), decoded.data() + size_t{y} * roundedWidth,
                        4 * width);
        }
        return;
    }
    nKJGraphic4::cMemBlockAsSurface source(reinterpret_cast<uint8_t*>(decoded.data()),
                                           nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatARGB8888),
                                           width, height, static_cast<int32_t>(roundedWidth * 4));
    Manip()->CopySurfaceToSurface(&source, LevelSurface(to, toFormat));
}

// Height maps become normal maps through the graphics layer's 32-bit normal maps, packed into the
// image's 24-bit pixels (blue, green, red).
void ConvertToNormalMap(const std::deque<cKJAutoRefCount<cLevelInfo>>& heights,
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
            cKJAutoRefCount<cLevelInfo> narrowed(
                new cLevelInfo(height->Width(), height->Height(), cIImageData::kFormatL8));
            narrowed->AllocateBuffer(narrowed->DataSize(), true);
            Manip()->CopySurfaceToSurface(LevelSurface(height, nVXSceneGraph::ImagePixelFormat(heightCode)),
                                          LevelSurface(narrowed, luminance));
            bytes.push_back(narrowed);
        }
        cKJAutoRefCount<cLevelInfo> word(
            new cLevelInfo(height->Width(), height->Height(), cIImageData::kFormatARGB8888));
        word->AllocateBuffer(word->DataSize(), true);
        words.push_back(word);
    }
    nVXGraphic4::cIPixelFormat* words32 = nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatARGB8888);
    Manip()->ConvertHeightMapToNormalMap(ChainTexture(bytes, luminance), ChainTexture(words, words32), scale,
                                         false);
    for (size_t i = 0; i < normals.size() && i < words.size(); ++i) {
        const uint8_t* from = words[i]->Buffer();
        uint8_t* to = normals[i]->Buffer();
        const uint32_t pixels = normals[i]->BufferSize() / 3;
        for (uint32_t p = 0; p < pixels; ++p) {
            std::memcpy(to + 3 * size_t{p}, from + 4 * size_t{p}, 3);
        }
    }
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
    const tFormat oldCode = mFormat;
    mFormat = format;
    for (cSubImage& subImage : mSubImages) {
        if (subImage.levels.empty()) {
            continue;
        }
        const std::deque<cKJAutoRefCount<cLevelInfo>> old = subImage.levels;
        InitImage(subImage, old[0]->Width(), old[0]->Height(), static_cast<uint32_t>(old.size()), format);
        if (toColor) {
            for (size_t i = 0; i < old.size() && i < subImage.levels.size(); ++i) {
                ConvertLevel(old[i], oldCode, subImage.levels[i], format);
            }
        } else {
            ConvertToNormalMap(old, oldCode, subImage.levels, subImage.bumpScale);
        }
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
    for (size_t i = 1; i < subImage->levels.size(); ++i) {
        Manip()->CopySurfaceToSurface(source, LevelSurface(subImage->levels[i], format));
    }
}

} // namespace nVXSceneGraph
