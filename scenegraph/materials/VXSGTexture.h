#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "graphics/resources/VXGraphic4SurfaceDX.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "resdb/VXPersistResourceKey.h"
#include "scenegraph/util/KJSceneGraphTextureInterfaces.h"
#include "scenegraph/util/KJSceneGraphTextureUpdateStrategy.h"
#include "text/KJString.h"

struct cKJRect;

namespace nVXGraphic4 {
class cIDeviceState;
} // namespace nVXGraphic4

namespace nVXSceneGraph {

// The texture interfaces cITexture and cITextureImage are the utility layer's
// (KJSceneGraphTextureInterfaces.h). A texture image uploads image data (2D, or cube from six sub-images);
// once uploaded, a named and clean image data is dropped (and removed from the resource cache) and the
// texture keeps only its key, fetching it again when the device texture must be rebuilt. Textures are
// used on the main thread only; their reference counts are plain counts that start at 0.

// The kind a texture reports (cITexture::DeviceEnumType), which is also the pixel-format kind it asks the
// enumeration for.
enum tDeviceEnumType : uint32_t {
    kEnum2DTexture = 4,
    kEnumCubeTexture = 6,
    kEnumRenderTargetTexture = 7,
    kEnumDepthStencil = 11,
    // A procedural texture before InitAs2DTexture or InitAsCubeTexture.
    kEnumUninitialized = 14
};

// One to four render-target device textures with an optional depth-stencil surface, sized fixed or as a
// ratio of the back buffer.
class cIRenderTargetTexture : public cITexture {
public:
    static constexpr uint32_t kIID = 0x0B96CC22;

    enum tFlags : uint32_t {
        kFlagDepthStencil = 1,
        // Correct the pixel aspect for the size the device validated.
        kFlagCorrectPixelAspect = 2,
        kFlagBackbufferRatio = 0x80000000
    };
    static constexpr uint32_t kMaxTextures = 4;

    // Store the request and build the device textures (the answer of InitDeviceTextures). A texture count
    // outside 1 to 4, or a size below 1 x 1, leaves the target unusable.
    virtual bool InitializeWithFixedDimensions(uint32_t width, uint32_t height, uint32_t colorBits,
                                               uint32_t alphaBits, uint32_t stencilBits, uint32_t textureCount,
                                               const nVXGraphic4::cColorARGB& clearColor, uint32_t flags) = 0;
    virtual bool InitializeAsBackbufferRatio(float widthRatio, float heightRatio, uint32_t colorBits,
                                             uint32_t alphaBits, uint32_t stencilBits, uint32_t textureCount,
                                             const nVXGraphic4::cColorARGB& clearColor, uint32_t flags) = 0;
    // Makes the textures the device's render targets: index -1 all of them, another index below the
    // texture count only that one; other indexes set nothing.
    virtual void SelectTarget(nVXGraphic4::cIDeviceState* state, int32_t index) = 0;
    // Clear a rectangle (null: all) of every target surface, when the textures are usable and the current
    // device is operational.
    virtual void ClearRect(const cKJRect* rect, const nVXGraphic4::cColorARGB& color, float depth,
                           uint32_t stencil) = 0;
    virtual void ClearRectColor(const cKJRect* rect, const nVXGraphic4::cColorARGB& color) = 0;
    virtual void ClearRectDepthStencil(const cKJRect* rect, float depth, uint32_t stencil) = 0;
    virtual float PixelAspect() const = 0;
    // Level 0 of a usable texture, borrowed; null otherwise.
    virtual nVXGraphic4::cISurface* RenderTargetSurface(uint32_t index) const = 0;
    virtual nVXGraphic4::cIDepthStencilSurface* DepthStencilSurface() const = 0;

protected:
    ~cIRenderTargetTexture() = default;
};

// A texture whose top level an update strategy paints; the lower levels are generated from it.
class cIProceduralTexture : public cITexture {
public:
    static constexpr uint32_t kIID = 0x4B81DFE2;

    // The format is the smallest ARGB format with at least the colour and alpha bits; false when there is
    // none. The strategy is held; the device texture is made by InitDeviceTextures.
    virtual bool InitAs2DTexture(cITextureUpdateStrategy* strategy, uint32_t width, uint32_t height,
                                 uint32_t levels, uint32_t colorBits, uint32_t alphaBits,
                                 float relativeResolution) = 0;
    virtual bool InitAs2DTexture(cITextureUpdateStrategy* strategy, uint32_t width, uint32_t height,
                                 uint32_t levels, nVXGraphic4::cIPixelFormat* format,
                                 float relativeResolution) = 0;
    virtual bool InitAsCubeTexture(cITextureUpdateStrategy* strategy, uint32_t size, uint32_t levels,
                                   uint32_t colorBits, uint32_t alphaBits, float relativeResolution) = 0;
    // Repaints the top level of a usable device texture and regenerates its lower levels.
    virtual void Update() = 0;
    // Borrowed.
    virtual cITextureUpdateStrategy* UpdateStrategy() const = 0;

protected:
    ~cIProceduralTexture() = default;
};

// The plain reference counting and QueryInterface (ids 1, cITexture::kIID and I::kIID) of the kinds.
template <class I> class cTextureBaseT : public I {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIVXUnknown::kIID || iid == cITexture::kIID || iid == I::kIID) {
            *out = static_cast<I*>(this);
            AddRef();
            return true;
        }
        return false;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        if (--mRefCount == 0) {
            delete this;
            return 0;
        }
        return mRefCount;
    }

protected:
    virtual ~cTextureBaseT() = default;

private:
    uint32_t mRefCount = 0;
};

class cTextureImage final : public cTextureBaseT<cITextureImage> {
public:
    static constexpr uint32_t k2DCLSID = 0x2A956DAD;
    static constexpr uint32_t kCubeCLSID = 0x4A956DD2;

    // Kind 4 or 6; the device texture object is made now when a device is current, else on first use.
    explicit cTextureImage(uint32_t kind);

    bool InitDeviceTextures() override;
    // Only while the current device is operational.
    void ShutdownDeviceTextures() override;
    uint32_t DeviceEnumType() const override { return mKind; }
    bool AreDeviceTexturesInitialized() const override;
    uint32_t NumDeviceTextures() const override { return 1; }
    nVXGraphic4::cITextureBase* DeviceTexture(uint32_t index) const override;
    void SetSourceImageData(cIImageData* image, uint32_t levels) override;
    void Update(cIImageData* image) override;
    cIImageData* SourceImageData() override;

    // The key remembered in place of dropped image data; all zero for none.
    const cVXPersistResourceKey& SourceKey() const { return mSourceKey; }
    // Whether image data is held (not only its key).
    bool HoldsImageData() const { return mImage != nullptr; }

private:
    ~cTextureImage() override;

    bool MakeDeviceObject();
    bool CopyImageDataToTexture(cIImageData* image);

    uint32_t mKind;
    uint32_t mLevels = 0;
    cKJAutoRefCount<cIImageData> mImage;
    cVXPersistResourceKey mSourceKey;
    cKJAutoRefCount<nVXGraphic4::cITextureBase> mTexture;
};

class cRenderTargetTexture final : public cTextureBaseT<cIRenderTargetTexture> {
public:
    static constexpr uint32_t kCLSID = 0x2B96CC2B;

    cRenderTargetTexture();

    // Nothing while the textures are usable or the current device is not operational.
    bool InitDeviceTextures() override;
    void ShutdownDeviceTextures() override;
    uint32_t DeviceEnumType() const override { return kEnumRenderTargetTexture; }
    bool AreDeviceTexturesInitialized() const override;
    uint32_t NumDeviceTextures() const override { return mTextureCount; }
    nVXGraphic4::cITextureBase* DeviceTexture(uint32_t index) const override;
    bool InitializeWithFixedDimensions(uint32_t width, uint32_t height, uint32_t colorBits, uint32_t alphaBits,
                                       uint32_t stencilBits, uint32_t textureCount,
                                       const nVXGraphic4::cColorARGB& clearColor, uint32_t flags) override;
    bool InitializeAsBackbufferRatio(float widthRatio, float heightRatio, uint32_t colorBits, uint32_t alphaBits,
                                     uint32_t stencilBits, uint32_t textureCount,
                                     const nVXGraphic4::cColorARGB& clearColor, uint32_t flags) override;
    void SelectTarget(nVXGraphic4::cIDeviceState* state, int32_t index) override;
    void ClearRect(const cKJRect* rect, const nVXGraphic4::cColorARGB& color, float depth,
                   uint32_t stencil) override;
    void ClearRectColor(const cKJRect* rect, const nVXGraphic4::cColorARGB& color) override;
    void ClearRectDepthStencil(const cKJRect* rect, float depth, uint32_t stencil) override;
    float PixelAspect() const override { return mPixelAspect; }
    nVXGraphic4::cISurface* RenderTargetSurface(uint32_t index) const override;
    nVXGraphic4::cIDepthStencilSurface* DepthStencilSurface() const override;

    // What the last InitDeviceTextures asked for, before validation.
    struct tRequest {
        int32_t width = 0;
        int32_t height = 0;
        uint32_t depthBits = 0;
    };
    const tRequest& LastRequest() const { return mLastRequest; }
    uint32_t Flags() const { return mFlags; }

private:
    ~cRenderTargetTexture() override = default;

    bool Initialize(uint32_t width, uint32_t height, float widthRatio, float heightRatio, uint32_t colorBits,
                    uint32_t alphaBits, uint32_t stencilBits, uint32_t textureCount,
                    const nVXGraphic4::cColorARGB& clearColor, uint32_t flags);
    void Clear(const cKJRect* rect, uint32_t flags, const nVXGraphic4::cColorARGB& color, float depth,
               uint32_t stencil);
    bool MakeDeviceObjects();

    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mColorBits = 0;
    uint32_t mAlphaBits = 0;
    uint32_t mDepthBits = 0;
    uint32_t mStencilBits = 0;
    float mWidthRatio = 0.0f;
    float mHeightRatio = 0.0f;
    uint32_t mFlags = 0;
    uint32_t mTextureCount = 0;
    float mPixelAspect = 1.0f;
    nVXGraphic4::cColorARGB mClearColor{0.0f, 0.0f, 0.0f, 0.0f};
    cKJAutoRefCount<nVXGraphic4::cITexture> mTextures[kMaxTextures];
    cKJAutoRefCount<nVXGraphic4::cIDepthStencilSurface> mDepthStencil;
    tRequest mLastRequest;
};

class cProceduralTexture final : public cTextureBaseT<cIProceduralTexture> {
public:
    static constexpr uint32_t kCLSID = 0x6B81DFE9;

    cProceduralTexture() = default;

    // Nothing while the device texture is usable or the current device is not operational.
    bool InitDeviceTextures() override;
    void ShutdownDeviceTextures() override;
    uint32_t DeviceEnumType() const override { return mKind; }
    bool AreDeviceTexturesInitialized() const override;
    uint32_t NumDeviceTextures() const override { return 1; }
    nVXGraphic4::cITextureBase* DeviceTexture(uint32_t) const override { return mTexture; }
    bool InitAs2DTexture(cITextureUpdateStrategy* strategy, uint32_t width, uint32_t height, uint32_t levels,
                         uint32_t colorBits, uint32_t alphaBits, float relativeResolution) override;
    bool InitAs2DTexture(cITextureUpdateStrategy* strategy, uint32_t width, uint32_t height, uint32_t levels,
                         nVXGraphic4::cIPixelFormat* format, float relativeResolution) override;
    bool InitAsCubeTexture(cITextureUpdateStrategy* strategy, uint32_t size, uint32_t levels,
                           uint32_t colorBits, uint32_t alphaBits, float relativeResolution) override;
    void Update() override;
    cITextureUpdateStrategy* UpdateStrategy() const override { return mStrategy; }

    uint32_t Width() const { return mWidth; }
    uint32_t Height() const { return mHeight; }

private:
    ~cProceduralTexture() override;

    void Paint(bool created);

    cKJAutoRefCount<cITextureUpdateStrategy> mStrategy;
    uint32_t mKind = kEnumUninitialized;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mLevels = 0;
    float mRelativeResolution = 1.0f;
    nVXGraphic4::cIPixelFormat* mFormat = nullptr;
    cKJAutoRefCount<nVXGraphic4::cITextureBase> mTexture;
};

// The strategy of the placeholder of a texture that could not be loaded: the missing-texture picture with
// the name in upper case, or "(empty)" for no name.
class cMissingTextureUpdateStrategy final : public nKJSceneGraph::cTextureUpdateStrategy {
public:
    explicit cMissingTextureUpdateStrategy(const char* name);

    void UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t face, bool created) override;
    const cKJString& Text() const { return mText; }

private:
    ~cMissingTextureUpdateStrategy() override = default;

    cKJString mText;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecTexture2DImage();
uint32_t VXCOM_nVXSceneGraph_cTexture2DImageCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecCubeTextureImage();
uint32_t VXCOM_nVXSceneGraph_cCubeTextureImageCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecRenderTargetTexture();
uint32_t VXCOM_nVXSceneGraph_cRenderTargetTextureCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecProceduralTexture();
uint32_t VXCOM_nVXSceneGraph_cProceduralTextureCLSID();
