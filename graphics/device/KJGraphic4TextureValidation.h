#pragma once

#include <cstdint>

#include "d3demu/D3D9.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "numerics/VXVector.h"

namespace nVXGraphic4 {
class cITextureBase;
}

// Bringing texture sizes, mip counts and sampler filtering within what a device can do, before a
// texture is made or a sampler set. The size checks read the Direct3D caps of the device's enumeration;
// the filter checks also ask Direct3D whether the texture's format filters at all, and let its
// nKJGraphic4::cD3DException pass.
namespace nKJGraphic4 {

// Mip count 0 is the whole chain down to 1 x 1.
void ValidateTextureDimensions(const nVXGraphic4::cIDevice* device, const nVXGraphic4::cIPixelFormat* format,
                               int32_t* width, int32_t* height, int32_t* mipCount, bool renderTarget);
void ValidateCubeTextureDimension(const nVXGraphic4::cIDevice* device,
                                  const nVXGraphic4::cIPixelFormat* format, int32_t* edge, int32_t* mipCount);

void ValidateTextureFilterStates(nVXGraphic4::cTextureFilterState* filter,
                                 nVXGraphic4::cTextureMipFilterState* mipFilter,
                                 const nVXGraphic4::cITextureBase* texture);
void ValidateCubeTextureFilterStates(nVXGraphic4::cTextureFilterState* filter,
                                     nVXGraphic4::cTextureMipFilterState* mipFilter,
                                     const nVXGraphic4::cITextureBase* texture);

// Whether Direct3D can filter the texture's level-0 format for its use on its device.
bool TextureFilteringSupported(IDirect3DTexture9* texture);
bool CubeTextureFilteringSupported(IDirect3DCubeTexture9* texture);

// The direction a texel of a cube face stands for (not normalised); the zero vector for a face past 5.
nVXNumerics::cVector3f GenerateCubeMapSurfaceCoordinate(int32_t face, int32_t x, int32_t y, int32_t edge);

} // namespace nKJGraphic4
