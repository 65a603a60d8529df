#pragma once

#include <cstdint>

#include "graphics/device/KJGraphic4Selection.h"
#include "graphics/device/VXGraphic4Interfaces.h"

namespace nVXGraphic4 {
class cITextureBase;
} // namespace nVXGraphic4

// The device format, size and creation shared by texture images and procedural textures.
namespace nVXSceneGraph {

using tFindPixelFormatARGB = nVXGraphic4::cIPixelFormat* (*)(nVXGraphic4::tPixelFormatSequence, int32_t,
                                                               int32_t);

// Quality flags: bit 0 keeps ARGB formats above 16 bits per pixel, bit 1 keeps DXT formats.
constexpr uint32_t kQualityKeepWideARGB = 1;
constexpr uint32_t kQualityKeepDXT = 2;

// The format the device texture of `kind` (4 or 6) gets for a `source` image: the source itself when the
// enumeration validates it and the quality flags allow it, else the ARGB format `find` picks over the
// kind's ARGB formats (retried with half the bits). A height map is uploaded as 24-bit RGB. Null when
// nothing fits.
nVXGraphic4::cIPixelFormat* ChooseTextureFormat(const nVXGraphic4::cIDeviceEnum& deviceEnum, uint32_t kind,
                                                nVXGraphic4::cIPixelFormat* source, bool heightMap,
                                                uint32_t quality,
                                                tFindPixelFormatARGB find = nKJGraphic4::FindPixelFormatARGB);

// Brings the size and level count within what the device makes for the format: kind 4 by the texture
// rules, kind 6 as a cube of edge (width + height) / 2.
void ChooseTextureSize(const nVXGraphic4::cIDevice* device, const nVXGraphic4::cIPixelFormat* format,
                       uint32_t kind, int32_t& width, int32_t& height, int32_t& levels);

// Initialises the 2D (kind 4) or cube (kind 6) device texture, managed by the device layer.
bool InitDeviceTextureObject(nVXGraphic4::cITextureBase* texture, nVXGraphic4::cIDevice* device, uint32_t kind,
                             nVXGraphic4::cIPixelFormat* format, int32_t width, int32_t height, int32_t levels,
                             float relativeResolution);

// A new device texture object of the kind through the component framework (null when it cannot be made).
nVXGraphic4::cITextureBase* CreateDeviceTextureObject(uint32_t kind);

// The texture manager's quality flags.
uint32_t CurrentTextureQualityFlags();

// The current device when it is operational, else null.
nVXGraphic4::cIDevice* OperationalDevice();

} // namespace nVXSceneGraph
