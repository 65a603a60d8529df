/*
 * Implements a render target made of up to four colour textures and an optional depth-stencil
 * surface, all of one size. Both public initializers go through Initialize, which stores the
 * request and calls InitDeviceTextures; that picks the formats and the size, creates the surfaces
 * and clears them. The stored request outlives a shutdown, so calling InitDeviceTextures again
 * after a device reset rebuilds the same target. SelectTarget puts the surfaces into a device
 * state for drawing, while the clear methods go straight to the device and leave the selected
 * targets alone.
 */
#include <cmath>

#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4Selection.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4SurfaceDX.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/internal/VXSGTextureFormat.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kClearAll = 0xFFFF;
constexpr uint32_t kClearColor = 1;
// Shares no bit with kClearColor (6 is binary 110, 1 is 001), so a colour clear and a
// depth-stencil clear do not touch each other's surfaces.
constexpr uint32_t kClearDepthStencil = 6;
// The largest int32_t, used as the far edges of the rectangle when a caller gives none, so that it
// covers a target of any size.
constexpr int32_t kWholeTarget = 0x7FFFFFFF;

// Leaves the pointer as it was when there is no class registry; callers test the pointer, as no
// result is returned.
template <class I> void CreateByClass(cKJAutoRefCount<I>& held, uint32_t clsid) {
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, I::kIID, held.AsPPVoidParam());
    }
}

} // namespace

// Without a current device the objects are left unmade; InitDeviceTextures calls MakeDeviceObjects
// again and fills them in then.
cRenderTargetTexture::cRenderTargetTexture() {
    if (nKJGraphic4::CurrentDevice() != nullptr) {
        MakeDeviceObjects();
    }
}

// Fills only the empty slots, so it can be called repeatedly and picks up where a failed call
// stopped. It makes all the colour textures and the depth-stencil surface whatever the request
// asks for; these are bare objects, and only InitDeviceTextures gives storage to those in use.
bool cRenderTargetTexture::MakeDeviceObjects() {
    for (cKJAutoRefCount<nVXGraphic4::cITexture>& texture : mTextures) {
        if (texture == nullptr) {
            CreateByClass(texture, nVXGraphic4::cTextureDX::kCLSID);
        }
        if (texture == nullptr) {
            return false;
        }
    }
    if (mDepthStencil == nullptr) {
        CreateByClass(mDepthStencil, nVXGraphic4::cDepthStencilSurfaceDX::kCLSID);
    }
    return mDepthStencil != nullptr;
}

bool cRenderTargetTexture::Initialize(uint32_t width, uint32_t height, float widthRatio, float heightRatio,
                                      uint32_t colorBits, uint32_t alphaBits, uint32_t stencilBits,
                                      uint32_t textureCount, const nVXGraphic4::cColorARGB& clearColor,
                                      uint32_t flags) {
    // Must come first: InitDeviceTextures returns at once when the textures are initialized, so
    // without this a second request would be stored but the old surfaces kept.
    ShutdownDeviceTextures();
    mColorBits = colorBits;
    mAlphaBits = alphaBits;
    mStencilBits = stencilBits;
    // The depth request follows the flags of this request.
    mDepthBits = (flags & kFlagDepthStencil) != 0 ? 24 : 0;
    mWidth = width;
    mHeight = height;
    mWidthRatio = widthRatio;
    mHeightRatio = heightRatio;
    mFlags = flags;
    mPixelAspect = 1.0f;
    mClearColor = clearColor;
    mTextureCount = textureCount;
    // On failure the request stays stored, so a target asked for before there is a device can
    // still be made by a later InitDeviceTextures.
    return InitDeviceTextures();
}

bool cRenderTargetTexture::InitializeWithFixedDimensions(uint32_t width, uint32_t height, uint32_t colorBits,
                                                         uint32_t alphaBits, uint32_t stencilBits,
                                                         uint32_t textureCount,
                                                         const nVXGraphic4::cColorARGB& clearColor,
                                                         uint32_t flags) {
    // Clears the ratio flag whatever the caller passed, since with it set the width and height
    // would be replaced by ones worked out from the zero ratios.
    return Initialize(width, height, 0.0f, 0.0f, colorBits, alphaBits, stencilBits, textureCount, clearColor,
                      flags & ~kFlagBackbufferRatio);
}

bool cRenderTargetTexture::InitializeAsBackbufferRatio(float widthRatio, float heightRatio, uint32_t colorBits,
                                                       uint32_t alphaBits, uint32_t stencilBits,
                                                       uint32_t textureCount,
                                                       const nVXGraphic4::cColorARGB& clearColor,
                                                       uint32_t flags) {
    // The zero sizes are placeholders; the ratio flag makes InitDeviceTextures work out the real
    // ones.
    return Initialize(0, 0, widthRatio, heightRatio, colorBits, alphaBits, stencilBits, textureCount, clearColor,
                      flags | kFlagBackbufferRatio);
}

bool cRenderTargetTexture::InitDeviceTextures() {
    if (AreDeviceTexturesInitialized()) {
        return true;
    }
    nVXGraphic4::cIDevice* device = OperationalDevice();
    // A count outside the four slots leaves the target unusable.
    if (device == nullptr || mTextureCount < 1 || mTextureCount > kMaxTextures || !MakeDeviceObjects()) {
        return false;
    }
    // Reached when at least one needed surface is not initialized; the others may be left from an
    // attempt that failed halfway, so all are shut down before starting over.
    ShutdownDeviceTextures();
    const nVXGraphic4::cIDeviceEnum* deviceEnum = device->AsIDeviceEnum();
    const auto formats = [&] {
        return deviceEnum->PixelFormats(nVXGraphic4::cIDeviceEnum::kRenderTargetTexture,
                                        nVXGraphic4::cIPixelFormatARGB::kIID);
    };
    const auto colorBits = static_cast<int32_t>(mColorBits);
    // The request is relaxed in steps: with alpha, then without alpha, then with half the colour
    // bits and no alpha. For 32 colour and 8 alpha bits the searches are 32/8, 32/0 and 16/0. A
    // target can therefore succeed without the alpha it was asked to have.
    nVXGraphic4::cIPixelFormat* color = nullptr;
    if (mAlphaBits != 0) {
        color = nKJGraphic4::FindPixelFormatARGB(formats(), colorBits, static_cast<int32_t>(mAlphaBits));
    }
    if (color == nullptr) {
        color = nKJGraphic4::FindPixelFormatARGB(formats(), colorBits, 0);
    }
    if (color == nullptr) {
        color = nKJGraphic4::FindPixelFormatARGB(formats(), colorBits / 2, 0);
    }
    if (color == nullptr) {
        return false;
    }
    // Relaxed like the colour format, but searched among the depth formats that go with the chosen
    // colour format, so colour must be settled first. With 24 depth and 8 stencil bits the
    // searches are 24/8, 24/0 and 12/0; the last two give up the stencil without failing.
    nVXGraphic4::cIPixelFormat* depth = nullptr;
    if ((mFlags & kFlagDepthStencil) != 0) {
        const auto depthFormats = [&] {
            return deviceEnum->DepthStencilFormats(nVXGraphic4::cIDeviceEnum::kDepthStencilSurface, color);
        };
        const auto depthBits = static_cast<int32_t>(mDepthBits);
        if (mStencilBits != 0) {
            depth = nKJGraphic4::FindPixelFormatDepthStencil(depthFormats(), depthBits,
                                                             static_cast<int32_t>(mStencilBits), false);
        }
        if (depth == nullptr) {
            depth = nKJGraphic4::FindPixelFormatDepthStencil(depthFormats(), depthBits, 0, false);
        }
        if (depth == nullptr) {
            depth = nKJGraphic4::FindPixelFormatDepthStencil(depthFormats(), depthBits / 2, 0, false);
        }
        if (depth == nullptr) {
            return false;
        }
    }
    auto width = static_cast<int32_t>(mWidth);
    auto height = static_cast<int32_t>(mHeight);
    int32_t levels = 1;
    // The aspect is worked out from its base each time, so that re-creating the textures after a device
    // reset does not apply the correction twice.
    mPixelAspect = 1.0f;
    if ((mFlags & kFlagBackbufferRatio) != 0) {
        // The backbuffer is read at each creation, so a target re-created after a resize follows
        // the new size. With a backbuffer of 1366 by 768 and both ratios 0.25, the width is 341.5,
        // rounded to 342, and the height 192.
        const nKJGraphic4::tBackbufferInfo backbuffer = nKJGraphic4::CurrentDeviceBackbufferInfo();
        width = static_cast<int32_t>(std::lround(static_cast<float>(backbuffer.width) * mWidthRatio));
        height = static_cast<int32_t>(std::lround(static_cast<float>(backbuffer.height) * mHeightRatio));
        mPixelAspect = backbuffer.aspect;
    }
    // Stored before the checks that follow, so it holds the size as asked for, even when creation
    // then fails or the device needs another size.
    mLastRequest = {width, height, mDepthBits};
    // A small ratio can round to 0, which ends here; this also keeps the requested height from
    // being a zero divisor below.
    if (width < 1 || height < 1) {
        return false;
    }
    // ValidateTextureDimensions gets pointers to width and height and may change them, so the
    // request is kept for the aspect correction.
    const int32_t requestedWidth = width;
    const int32_t requestedHeight = height;
    nKJGraphic4::ValidateTextureDimensions(device, color, &width, &height, &levels, true);
    if ((mFlags & kFlagCorrectPixelAspect) != 0 && width > 0 && height > 0) {
        // Makes up for a change of shape during validation. If 640 by 360 became 1024 by 512, the
        // factor is 1.778 / 2 = 0.889; if the proportions did not change it is 1.
        mPixelAspect *= (static_cast<float>(requestedWidth) / static_cast<float>(requestedHeight)) /
                        (static_cast<float>(width) / static_cast<float>(height));
    }
    // The results of the single calls are not looked at; AreDeviceTexturesInitialized below judges
    // the colour textures and the depth-stencil surface together.
    for (uint32_t i = 0; i < mTextureCount; ++i) {
        mTextures[i]->InitForRenderTarget(device, width, height, color, levels);
    }
    if ((mFlags & kFlagDepthStencil) != 0) {
        // Uses the validated width and height, so the depth-stencil surface matches the colour
        // textures. The depth format is not null here, because the search above returns false when
        // it finds none under this flag.
        mDepthStencil->Init(device, width, height, depth, 0, 0);
    }
    if (!AreDeviceTexturesInitialized()) {
        return false;
    }
    // New surfaces get a defined content before anyone draws or samples. This has to follow the
    // check above, as Clear does nothing on an uninitialized target.
    Clear(nullptr, kClearAll, mClearColor, 1.0f, 0);
    return true;
}

// Shuts down the surfaces but keeps the objects and the request. It covers all the slots, not just
// the first mTextureCount, so nothing depends on the count at this moment.
void cRenderTargetTexture::ShutdownDeviceTextures() {
    for (cKJAutoRefCount<nVXGraphic4::cITexture>& texture : mTextures) {
        if (texture != nullptr) {
            texture->Shutdown();
        }
    }
    if (mDepthStencil != nullptr) {
        mDepthStencil->Shutdown();
    }
}

// A count outside 1 to kMaxTextures gives false, so callers that get true may index mTextures up
// to mTextureCount. The depth-stencil surface matters only when the flags ask for one.
bool cRenderTargetTexture::AreDeviceTexturesInitialized() const {
    if (mTextureCount < 1 || mTextureCount > kMaxTextures) {
        return false;
    }
    for (uint32_t i = 0; i < mTextureCount; ++i) {
        if (mTextures[i] == nullptr || !mTextures[i]->IsInitialized()) {
            return false;
        }
    }
    return (mFlags & kFlagDepthStencil) == 0 || (mDepthStencil != nullptr && mDepthStencil->IsInitialized());
}

nVXGraphic4::cITextureBase* cRenderTargetTexture::DeviceTexture(uint32_t index) const {
    // Checked against both limits, because Initialize stores the count unchecked and it may exceed
    // the slots.
    return index < mTextureCount && index < kMaxTextures ? mTextures[index].operator nVXGraphic4::cITexture*()
                                                          : nullptr;
}

// Index -1 selects all the textures, each in the target slot of its own number. Any other valid
// index selects that one texture in slot 0: with three textures, index 2 puts the third into slot
// 0. A null state or an index out of range leaves the state unchanged.
void cRenderTargetTexture::SelectTarget(nVXGraphic4::cIDeviceState* state, int32_t index) {
    if (state == nullptr || (index != -1 && (index < 0 || static_cast<uint32_t>(index) >= mTextureCount ||
                                             static_cast<uint32_t>(index) >= kMaxTextures))) {
        return;
    }
    nVXGraphic4::cRenderTargetsState targets;
    if (index == -1) {
        for (uint32_t i = 0; i < mTextureCount && i < kMaxTextures; ++i) {
            targets.targets[i] = mTextures[i] != nullptr ? mTextures[i]->MipSurface(0) : nullptr;
        }
    } else {
        targets.targets[0] = mTextures[index] != nullptr ? mTextures[index]->MipSurface(0) : nullptr;
    }
    targets.depthStencil = (mFlags & kFlagDepthStencil) != 0 ? mDepthStencil.operator nVXGraphic4::cIDepthStencilSurface*() : nullptr;
    state->SetStateObject(targets);
}

void cRenderTargetTexture::Clear(const cKJRect* rect, uint32_t flags, const nVXGraphic4::cColorARGB& color,
                                 float depth, uint32_t stencil) {
    nVXGraphic4::cIDevice* device = OperationalDevice();
    // The check also bounds the count and rules out null textures, which the loop below relies on.
    if (device == nullptr || !AreDeviceTexturesInitialized()) {
        return;
    }
    nVXGraphic4::cRenderTargetsState targets;
    for (uint32_t i = 0; i < mTextureCount; ++i) {
        targets.targets[i] = mTextures[i]->MipSurface(0);
    }
    targets.depthStencil = (mFlags & kFlagDepthStencil) != 0 ? mDepthStencil.operator nVXGraphic4::cIDepthStencilSurface*() : nullptr;
    const cKJRect whole{0, 0, kWholeTarget, kWholeTarget};
    device->ClearRenderTarget(targets, rect != nullptr ? *rect : whole, flags, color, depth, stencil);
}

void cRenderTargetTexture::ClearRect(const cKJRect* rect, const nVXGraphic4::cColorARGB& color, float depth,
                                     uint32_t stencil) {
    Clear(rect, kClearAll, color, depth, stencil);
}

void cRenderTargetTexture::ClearRectColor(const cKJRect* rect, const nVXGraphic4::cColorARGB& color) {
    // The depth and stencil values only fill the parameters; the flag limits the clear to colour.
    Clear(rect, kClearColor, color, 1.0f, 0);
}

void cRenderTargetTexture::ClearRectDepthStencil(const cKJRect* rect, float depth, uint32_t stencil) {
    // Here the colour is the filler, as the flags leave out the colour bit.
    Clear(rect, kClearDepthStencil, mClearColor, depth, stencil);
}

// Gives null until the texture is initialized, so callers must ask again after a shutdown or
// re-creation and not keep the old pointer.
nVXGraphic4::cISurface* cRenderTargetTexture::RenderTargetSurface(uint32_t index) const {
    if (index >= mTextureCount || index >= kMaxTextures || mTextures[index] == nullptr ||
        !mTextures[index]->IsInitialized()) {
        return nullptr;
    }
    return mTextures[index]->MipSurface(0);
}

nVXGraphic4::cIDepthStencilSurface* cRenderTargetTexture::DepthStencilSurface() const {
    // The flags need no test: InitDeviceTextures initializes this surface only when they ask for
    // it, so otherwise the result is null.
    return mDepthStencil != nullptr && mDepthStencil->IsInitialized() ? mDepthStencil.operator nVXGraphic4::cIDepthStencilSurface*() : nullptr;
}

} // namespace nVXSceneGraph

// Hands the object out through its cIRenderTargetTexture base. With no current device it starts
// without device objects, which is a valid state.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecRenderTargetTexture() {
    return static_cast<nVXSceneGraph::cIRenderTargetTexture*>(new nVXSceneGraph::cRenderTargetTexture());
}

uint32_t VXCOM_nVXSceneGraph_cRenderTargetTextureCLSID() {
    return nVXSceneGraph::cRenderTargetTexture::kCLSID;
}
