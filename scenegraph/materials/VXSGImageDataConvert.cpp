#include <vector>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4MemBlock.h"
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

cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> LevelSurface(cLevelInfo* level, nVXGraphic4::cIPixelFormat* format) {
    return cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface>(new nKJGraphic4::cMemBlockAsSurface(
        level->Buffer(), format, level->Width(), level->Height(), static_cast<int32_t>(level->Pitch())));
}

// The whole chain as one memory-block texture.
cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> ChainTexture(const std::deque<cKJAutoRefCount<cLevelInfo>>& levels,
                                                              nVXGraphic4::cIPixelFormat* format) {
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
    nVXGraphic4::cIPixelFormat* oldFormat = PixelFormat();
    mFormat = format;
    nVXGraphic4::cIPixelFormat* newFormat = PixelFormat();
    for (cSubImage& subImage : mSubImages) {
        if (subImage.levels.empty()) {
            continue;
        }
        const std::deque<cKJAutoRefCount<cLevelInfo>> old = subImage.levels;
        InitImage(subImage, old[0]->Width(), old[0]->Height(), static_cast<uint32_t>(old.size()), format);
        if (toColor) {
            for (size_t i = 0; i < old.size() && i < subImage.levels.size(); ++i) {
                Manip()->CopySurfaceToSurface(LevelSurface(old[i], oldFormat), LevelSurface(subImage.levels[i], newFormat));
            }
        } else {
            Manip()->ConvertHeightMapToNormalMap(ChainTexture(old, oldFormat), ChainTexture(subImage.levels, newFormat),
                                                 subImage.bumpScale, false);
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
