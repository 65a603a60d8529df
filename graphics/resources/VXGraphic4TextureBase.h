#pragma once

#include <cstdint>

#include "graphics/resources/VXGraphic4Surface.h"

class IDirect3DBaseTexture9;

// The texture interfaces as far as the device layer uses them: the resource manager balances managed
// textures through cITextureBaseDX, the filter and size validation reads a texture's device and sizes.
namespace nVXGraphic4 {

class cITextureBase : public cIAllocDeviceResource {
public:
    static constexpr uint32_t kIID = 0x694312A3;
    // Asking a texture for one of these gives its Direct3D texture without a reference.
    static constexpr uint32_t kD3DBaseTextureIID = 0x0998DBD2;
    static constexpr uint32_t kD3DTextureIID = 0x8B54DA90;
    static constexpr uint32_t kD3DCubeTextureIID = 0xAB54DAB1;

    // Scales the texture's resolution for the texture-memory balancing; the stand-ins of the device
    // tests keep the inert default.
    virtual void SetRelativeResolution(float) {}
    virtual uint32_t NumLevels() const = 0;
    // Texels of a mip level.
    virtual int32_t Width(uint32_t level) const = 0;
    virtual int32_t Height(uint32_t level) const = 0;
    // The pixel format of level 0, borrowed; null when not initialised.
    virtual cIPixelFormat* Format() const { return nullptr; }
    // The first level drawn: the Direct3D level of detail of a managed texture, else 0.
    virtual uint32_t MaxRenderedMipLevel() const { return 0; }
    // The scale of the texture's resolution; 1.0 is full.
    virtual float RelativeResolution() const = 0;

protected:
    ~cITextureBase() = default;
};

// The Direct3D side of a texture.
class cITextureBaseDX : public cITextureBase {
public:
    static constexpr uint32_t kIID = 0x1B891E38;

    virtual cIDeviceDX* DeviceDX() const { return nullptr; }
    // No reference added.
    virtual IDirect3DBaseTexture9* Direct3DBaseTexture() const = 0;
    // The Direct3D format number of level 0 as created (an A8 texture may live as P8, 41).
    virtual uint32_t Direct3DFormatID() const { return 0; }
    // Estimated bytes of one mip level in video memory.
    virtual uint32_t LocalVideoMemoryDataSizeEstimateForMipLevel(uint32_t level) const = 0;

protected:
    ~cITextureBaseDX() = default;
};

} // namespace nVXGraphic4
