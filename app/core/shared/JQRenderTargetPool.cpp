/*
 * Lends out render-target textures by exact width and height and takes them back for reuse.
 * GetRenderTarget searches the pooled handles first and creates and registers a texture only when
 * none fits. A handle leaves the pool when it is lent, so the borrower has to give it back through
 * PutRenderTarget before another request can find it.
 */
#include "app/core/shared/JQRenderTargetPool.h"

#include <cstdio>

#include "app/projects/JQProjectIds.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "graphics/resources/VXGraphic4TextureBase.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nPendra {
namespace {

constexpr uint32_t kRenderTargetTextureCLSID = 0x2B96CC2B;
constexpr uint32_t kColorBits = 24;
constexpr uint32_t kAlphaBits = 8;
constexpr uint32_t kStencilBits = 8;
constexpr uint32_t kTextureCount = 1;
constexpr uint32_t kDepthStencil = 1;
constexpr uint32_t kRegistrationValue = 5;

} // namespace

nKJSceneGraph::cTextureHandleRef cJQRenderTargetPool::GetRenderTarget(uint32_t width, uint32_t height) {
    for (auto at = mPool.begin(); at != mPool.end(); ++at) {
        nVXSceneGraph::cITexture* texture = at->Texture();
        if (texture == nullptr) {
            continue;
        }
        // The size is read from the device texture, so that has to exist before the comparison.
        if (!texture->AreDeviceTexturesInitialized()) {
            texture->InitDeviceTextures();
        }
        const nVXGraphic4::cITextureBase* device = texture->DeviceTexture(0);
        if (device != nullptr && static_cast<uint32_t>(device->Width(0)) == width &&
            static_cast<uint32_t>(device->Height(0)) == height) {
            // The copy is taken before the erase, which destroys the element and invalidates the
            // iterator; returning at once keeps the loop from using it again.
            nKJSceneGraph::cTextureHandleRef found = *at;
            mPool.erase(at);
            return found;
        }
    }
    nVXSceneGraph::cITextureManager* textures = nKJSceneGraph::TextureManager();
    cIVXCOM* com = VXCOM();
    uint32_t id = 0;
    cKJAutoRefCount<nVXSceneGraph::cIRenderTargetTexture> target;
    // The checks run left to right and stop at the first failure, so the target is used only after
    // it has been created.
    if (textures == nullptr || com == nullptr || !CreateUintGUID(&id) ||
        !com->GetClassObject(kRenderTargetTextureCLSID, nVXSceneGraph::cIRenderTargetTexture::kIID,
                             target.AsPPVoidParam()) ||
        target == nullptr ||
        !target->InitializeWithFixedDimensions(width, height, kColorBits, kAlphaBits, kStencilBits,
                                               kTextureCount, nVXGraphic4::cColorARGB{}, kDepthStencil)) {
        return {};
    }
    // A 32-bit id needs at most eight hexadecimal digits and a terminator, nine of the 16
    // characters.
    char name[16];
    std::snprintf(name, sizeof name, "%x", id);
    return nKJSceneGraph::cTextureHandleRef(textures->RegisterTexture(target, name, kRegistrationValue));
}

void cJQRenderTargetPool::PutRenderTarget(nKJSceneGraph::cTextureHandleRef& handle) {
    if (!handle.IsNullHandle()) {
        mPool.push_back(handle);
    }
    // The caller's handle is emptied in both cases, so it no longer refers to a target that the
    // next request may receive.
    handle.Release();
}

void cJQRenderTargetPool::ReleaseAll() {
    mPool.clear();
}

} // namespace nPendra
