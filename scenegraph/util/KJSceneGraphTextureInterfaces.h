#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nVXGraphic4 {
class cITextureBase;
} // namespace nVXGraphic4

namespace nVXSceneGraph {

class cIImageData;

// A device-independent texture of the scene graph, owning one or more device textures that are made
// (InitDeviceTextures) and dropped (ShutdownDeviceTextures) with the device. The texture kinds of the
// materials library implement these; this library's texture builders hand them out. Main thread.
class cITexture : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4A95F211;
    // The class ids of the image textures, 2D and cube.
    static constexpr uint32_t k2DImageCLSID = 0x2A956DAD;
    static constexpr uint32_t kCubeImageCLSID = 0x4A956DD2;

    // Makes and fills the device textures unless they are usable already; true when they are.
    virtual bool InitDeviceTextures() = 0;
    virtual void ShutdownDeviceTextures() = 0;
    // The device-texture kind: 4 2D, 6 cube, 7 render target, 14 a procedural texture not yet initialised.
    virtual uint32_t DeviceEnumType() const = 0;
    virtual bool AreDeviceTexturesInitialized() const = 0;
    virtual uint32_t NumDeviceTextures() const = 0;
    // Borrowed; null past the textures a kind has.
    virtual nVXGraphic4::cITextureBase* DeviceTexture(uint32_t index) const = 0;

protected:
    ~cITexture() = default;
};

// A texture made from image data.
class cITextureImage : public cITexture {
public:
    static constexpr uint32_t kIID = 0x2A956DA8;

    // Holds the image data (one reference) and the level count its device texture is made with (0: as
    // many as the device allows); with a device current the device texture is made again at once.
    virtual void SetSourceImageData(cIImageData* imageData, uint32_t levels) = 0;
    // Replaces the image data with one of the same size, format and level count.
    virtual void Update(cIImageData* imageData) = 0;
    // Borrowed; null when there is none.
    virtual cIImageData* SourceImageData() = 0;

protected:
    ~cITextureImage() = default;
};

} // namespace nVXSceneGraph
