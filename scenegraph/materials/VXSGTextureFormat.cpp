/*
 * Turns a source image's format and size into ones the graphics device accepts, and creates and
 * initialises the device texture object. cTextureImage runs the steps in order:
 * ChooseTextureFormat picks a pixel format, ChooseTextureSize fits width, height and level count
 * to it, and InitDeviceTextureObject takes the results. The kind argument separates cube from flat
 * textures and must be the same in each step.
 */
#include "scenegraph/materials/internal/VXSGTextureFormat.h"

#include <algorithm>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"

namespace nVXSceneGraph {

using nVXGraphic4::cIDeviceEnum;
using nVXGraphic4::cIPixelFormat;
using nVXGraphic4::cIPixelFormatARGB;
using nVXGraphic4::cIPixelFormatDXT;
using nVXGraphic4::cIPixelFormatRGBColorSpace;
using nVXGraphic4::PixelFormatAs;

namespace {

// Falls back to the DX singleton when there is no current manager, so callers need no null check.
nVXGraphic4::cIPixelFormatsManager* FormatsManager() {
    if (nVXGraphic4::cIPixelFormatsManager* manager = nKJGraphic4::PixelFormatsManager()) {
        return manager;
    }
    return &nVXGraphic4::cPixelFormatsManagerDX::Instance();
}

} // namespace

// Keeps the candidate if the device accepts it and the quality flags allow it; otherwise asks find
// for an ARGB format with similar bit counts. A null result means nothing fitted, and the caller
// must check for it.
cIPixelFormat* ChooseTextureFormat(const cIDeviceEnum& deviceEnum, uint32_t kind, cIPixelFormat* source,
                                   bool heightMap, uint32_t quality, tFindPixelFormatARGB find) {
    const auto use = static_cast<cIDeviceEnum::tPxfEnumType>(kind);
    // Height maps are uploaded as normal maps, so their own format is passed over for an RGB one
    // with 8 bits a channel.
    cIPixelFormat* candidate = heightMap ? FormatsManager()->PixelFormatARGB(24, 0, 8, 8, 8) : source;
    if (candidate == nullptr) {
        return nullptr;
    }
    const bool usable = deviceEnum.ValidatePixelFormat(candidate, use);
    const cIPixelFormatDXT* dxt = PixelFormatAs<cIPixelFormatDXT>(candidate);
    const cIPixelFormatARGB* argb = PixelFormatAs<cIPixelFormatARGB>(candidate);
    if (usable && ((dxt != nullptr && (quality & kQualityKeepDXT) != 0) ||
                   (argb != nullptr && (candidate->BitsPerPixel() <= 16 || (quality & kQualityKeepWideARGB) != 0)))) {
        return candidate;
    }

    int32_t colorBits = 0;
    int32_t alphaBits = 0;
    if (dxt != nullptr) {
        if ((quality & kQualityKeepDXT) != 0 && usable) {
            return candidate;
        }
        // A DXT source is described by bit counts picked here: technique 1 asks for 1 alpha bit,
        // others for 8.
        colorBits = (quality & kQualityKeepWideARGB) != 0 ? 24 : 12;
        alphaBits = dxt->Technique() == 1 ? 1 : 8;
    } else if (const cIPixelFormatRGBColorSpace* rgb = PixelFormatAs<cIPixelFormatRGBColorSpace>(candidate)) {
        colorBits = rgb->NumRedBits() + rgb->NumGreenBits() + rgb->NumBlueBits();
        if ((quality & kQualityKeepWideARGB) == 0) {
            // An 8-8-8 source sums to 24 and is cut to 16; a 5-6-5 source already has 16 and
            // stays.
            colorBits = std::min(colorBits, 16);
        }
        alphaBits = rgb->NumAlphaBits();
    } else {
        return nullptr;
    }
    cIPixelFormat* found = find(deviceEnum.PixelFormats(use, cIPixelFormatARGB::kIID), colorBits, alphaBits);
    if (found == nullptr) {
        // Second try with half the bits: 24 colour and 8 alpha become 12 and 4, while a single
        // alpha bit becomes 0 by integer division.
        found = find(deviceEnum.PixelFormats(use, cIPixelFormatARGB::kIID), colorBits / 2, alphaBits / 2);
    }
    return found;
}

void ChooseTextureSize(const nVXGraphic4::cIDevice* device, const cIPixelFormat* format, uint32_t kind,
                       int32_t& width, int32_t& height, int32_t& levels) {
    if (kind == kEnumCubeTexture) {
        // Cube faces are square, so the sides are averaged: 256 by 128 asks for an edge of 192,
        // which validation may still change.
        int32_t edge = (width + height) / 2;
        nKJGraphic4::ValidateCubeTextureDimension(device, format, &edge, &levels);
        width = edge;
        height = edge;
        return;
    }
    nKJGraphic4::ValidateTextureDimensions(device, format, &width, &height, &levels, false);
}

bool InitDeviceTextureObject(nVXGraphic4::cITextureBase* texture, nVXGraphic4::cIDevice* device, uint32_t kind,
                             cIPixelFormat* format, int32_t width, int32_t height, int32_t levels,
                             float relativeResolution) {
    if (texture == nullptr) {
        return false;
    }
    if (kind == kEnumCubeTexture) {
        cKJAutoRefCount<nVXGraphic4::cICubeTexture> cube;
        // Passing width alone is enough, because ChooseTextureSize has made both sides equal for
        // cubes.
        return texture->QueryInterface(nVXGraphic4::cICubeTexture::kIID, cube.AsPPVoidParam()) &&
               cube->Init(device, width, format, levels, relativeResolution, nVXGraphic4::cITexture::kManaged);
    }
    cKJAutoRefCount<nVXGraphic4::cITexture> flat;
    return texture->QueryInterface(nVXGraphic4::cITexture::kIID, flat.AsPPVoidParam()) &&
           flat->Init(device, width, height, format, levels, relativeResolution, nVXGraphic4::cITexture::kManaged);
}

nVXGraphic4::cITextureBase* CreateDeviceTextureObject(uint32_t kind) {
    void* out = nullptr;
    cIVXCOM* com = VXCOM();
    const uint32_t clsid = kind == kEnumCubeTexture ? nVXGraphic4::cCubeTextureDX::kCLSID
                                                               : nVXGraphic4::cTextureDX::kCLSID;
    // The reference obtained here passes to the caller.
    if (com == nullptr || !com->GetClassObject(clsid, nVXGraphic4::cITextureBase::kIID, &out)) {
        return nullptr;
    }
    return static_cast<nVXGraphic4::cITextureBase*>(out);
}

uint32_t CurrentTextureQualityFlags() {
    return cTextureManager::Instance()->TextureQualityParameters().flags;
}

nVXGraphic4::cIDevice* OperationalDevice() {
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    // A device that exists but is not operational is reported as null, so one check covers both
    // cases.
    return device != nullptr && device->IsOperational() ? device : nullptr;
}

} // namespace nVXSceneGraph
