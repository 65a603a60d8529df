/*
 * Separates an abstract pixel service from the class that implements it, so callers can depend on
 * cIImageManip while the object itself comes from cImageManipDX::Instance. Each operation takes
 * its source and destination as arguments and reports the outcome as a bool. The implementation
 * declares no data members, so no state kept here ties one call to the next. The longer overloads
 * add rectangles or a colour key to the same operation.
 */
#pragma once

#include <cstdint>

#include "draw/KJRect.h"
#include "framework/VXUnknown.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"

// The image manipulation service: copies, converts, filters and saves pixels between the graphics
// resources, trying the fast paths of KJGraphic4ImageFast first.
namespace nVXGraphic4 {

// Names are enough here because the signatures use only pointers to these classes; a source file
// that calls their methods needs the full definitions.
class cISurface;
class cITexture;
class cITextureBase;
class cICubeTexture;

// Image-file types of ConvertSurfaceToImageFile.
enum tImageFileFormat : uint32_t { kImageFileBMP = 0, kImageFileJPEG = 1, kImageFilePNG = 2 };

// The Direct3D colour word 0xAARRGGBB of a packed colour key (0 stays 0, no key).
uint32_t ColorKeyToD3D(const cColorARGBPacked& key);

class cIImageManip : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1B954BF1;

    virtual bool CopySurfaceToSurface(cISurface* source, cISurface* dest) const = 0;
    virtual bool CopySurfaceToSurface(cISurface* source, const cKJRect& sourceRect, cISurface* dest,
                                      const cKJRect& destRect, const cColorARGBPacked& colorKey) const = 0;
    // The pointer is untyped, so format, width, height and pitch are the sole description of the
    // memory and must match it; the pointer cannot reveal a mismatch.
    virtual bool CopyMemoryToSurface(const void* pixels, const cIPixelFormat* format, int32_t width, int32_t height,
                                     int32_t pitch, cISurface* dest) const = 0;
    virtual bool CopyMemoryToSurface(const void* pixels, const cIPixelFormat* format, int32_t width, int32_t height,
                                     int32_t pitch, cISurface* dest, const cKJRect& destRect,
                                     const cColorARGBPacked& colorKey) const = 0;
    virtual bool CopyTextureToTexture(cITexture* source, cITexture* dest) const = 0;
    // Faces in the order +X, -X, +Y, -Y, +Z, -Z.
    virtual bool CopyTextureToTexture(cITexture* const faces[6], cICubeTexture* dest) const = 0;
    // The input is image-file content already in memory, with its length in count, whereas
    // ConvertSurfaceToImageFile takes a path.
    virtual bool CopyImageFileToSurface(const void* bytes, uint32_t count, cISurface* dest,
                                        const cColorARGBPacked& colorKey) const = 0;
    virtual bool ConvertSurfaceToImageFile(const char* path, cISurface* surface, tImageFileFormat type) const = 0;
    virtual bool ConvertSurfaceToImageFile(const char* path, cISurface* surface, const cKJRect& rect,
                                           tImageFileFormat type) const = 0;
    virtual bool GenerateMipLevels(cITextureBase* texture) const = 0;
    virtual bool ConvertHeightMapToNormalMap(cITexture* source, cITexture* dest, float amplitude,
                                             bool occlusion) const = 0;

protected:
    // Protected and non-virtual, so deleting the service through an interface pointer does not
    // compile: holders of a cIImageManip never own it.
    ~cIImageManip() = default;
};

class cImageManipDX final : public cIImageManip {
public:
    // The default constructor is private, so code outside the class has to ask here for the object
    // instead of constructing its own.
    static cImageManipDX& Instance();

    bool QueryInterface(uint32_t iid, void** out) override;
    // The constant 1 means no references are counted: Release never destroys the object, and an
    // unbalanced AddRef has no effect.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool CopySurfaceToSurface(cISurface* source, cISurface* dest) const override;
    bool CopySurfaceToSurface(cISurface* source, const cKJRect& sourceRect, cISurface* dest, const cKJRect& destRect,
                              const cColorARGBPacked& colorKey) const override;
    bool CopyMemoryToSurface(const void* pixels, const cIPixelFormat* format, int32_t width, int32_t height,
                             int32_t pitch, cISurface* dest) const override;
    bool CopyMemoryToSurface(const void* pixels, const cIPixelFormat* format, int32_t width, int32_t height,
                             int32_t pitch, cISurface* dest, const cKJRect& destRect,
                             const cColorARGBPacked& colorKey) const override;
    bool CopyTextureToTexture(cITexture* source, cITexture* dest) const override;
    bool CopyTextureToTexture(cITexture* const faces[6], cICubeTexture* dest) const override;
    bool CopyImageFileToSurface(const void* bytes, uint32_t count, cISurface* dest,
                                const cColorARGBPacked& colorKey) const override;
    bool ConvertSurfaceToImageFile(const char* path, cISurface* surface, tImageFileFormat type) const override;
    bool ConvertSurfaceToImageFile(const char* path, cISurface* surface, const cKJRect& rect,
                                   tImageFileFormat type) const override;
    bool GenerateMipLevels(cITextureBase* texture) const override;
    bool ConvertHeightMapToNormalMap(cITexture* source, cITexture* dest, float amplitude,
                                     bool occlusion) const override;
    virtual ~cImageManipDX() = default;

private:
    cImageManipDX() = default;
};

} // namespace nVXGraphic4
