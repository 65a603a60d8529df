/*
 * Prepares, clears, draws and reads back the texture behind the slot brush. Init drops the state
 * block, finds a texture when none is held (the UI controller's first, then one of the brush's
 * own), clears it and records a new state block around it. OnBrushSelected hands that block out,
 * and Draw supplies the geometry. GetSlotBuffer runs Init when the resources are not valid, then
 * has GrabImage copy the slot's rectangle into a buffer. The state block refers to the texture, so
 * the texture has to be chosen first.
 */
#include "app/core/shared/JQBrush.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/core/JQUIController.h"
#include "app/core/shared/internal/JQApplicationAccess.h"
#include "app/core/shared/internal/JQTexturedFan.h"
#include "app/projects/JQProjectIds.h"
#include "draw/VXBuffer.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4SurfaceDX.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nPendra {
namespace {

// RecordStateBlock passes this to both the reset and the capture, so the block covers the same
// categories that were reset.
constexpr uint32_t kCategories = 3;
constexpr uint8_t kFilterLinear = 1;
constexpr uint8_t kSelectArg1 = 1;
constexpr uint8_t kModulate = 3;
constexpr uint8_t kArgTexture = 2;
constexpr uint8_t kArgDiffuse = 3;
constexpr uint8_t kBlendSourceAlpha = 4;
constexpr uint8_t kBlendInverseSourceAlpha = 5;
constexpr uint8_t kBlendAdd = 0;
constexpr uint32_t kRenderTargetTextureCLSID = 0x2B96CC2B;
constexpr uint32_t kImageSurfaceCLSID = 0x3B75B71B;
constexpr uint32_t kBufferCLSID = 0xC470D325;
// Four bytes a pixel: GrabImage copies width * 4 bytes a row from a surface of this format into a
// buffer of the same layout, so the three must change together.
constexpr int32_t kColorTypeARGB8888 = 9;
constexpr uint32_t kRegistrationValue = 5;

// A render target of the brush's own, registered under a fresh id: what the brush uses when the UI
// controller lends none.
nKJSceneGraph::cTextureHandleRef OwnRenderTarget(uint32_t width, uint32_t height) {
    nVXSceneGraph::cITextureManager* textures = nKJSceneGraph::TextureManager();
    cIVXCOM* com = VXCOM();
    uint32_t id = 0;
    cKJAutoRefCount<nVXSceneGraph::cIRenderTargetTexture> target;
    if (textures == nullptr || com == nullptr || !CreateUintGUID(&id) ||
        !com->GetClassObject(kRenderTargetTextureCLSID, nVXSceneGraph::cIRenderTargetTexture::kIID,
                             target.AsPPVoidParam()) ||
        target == nullptr ||
        !target->InitializeWithFixedDimensions(width, height, 24, 8, 0, 1, nVXGraphic4::cColorARGB{}, 1)) {
        return {};
    }
    // A 32-bit id needs at most eight hex digits and the terminator; 0x1F becomes "1f".
    char name[16];
    std::snprintf(name, sizeof name, "%x", id);
    return nKJSceneGraph::cTextureHandleRef(textures->RegisterTexture(target, name, kRegistrationValue));
}

template <class I> cKJAutoRefCount<I> Make(uint32_t clsid) {
    cKJAutoRefCount<I> object;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, I::kIID, object.AsPPVoidParam());
    }
    return object;
}

} // namespace

// QueryInterface adds a reference that the local smart pointer gives up on return, so the caller
// gets a bare pointer and must not release it.
nVXSceneGraph::cIRenderTargetTexture* cJQBrush::RenderTarget() const {
    nVXSceneGraph::cITexture* texture = mTexture.Texture();
    cKJAutoRefCount<nVXSceneGraph::cIRenderTargetTexture> target;
    if (texture == nullptr ||
        !texture->QueryInterface(nVXSceneGraph::cIRenderTargetTexture::kIID, target.AsPPVoidParam())) {
        return nullptr;
    }
    // The texture manager holds the texture as long as the handle lives.
    return target;
}

nVXGraphic4::cITexture* cJQBrush::DeviceTexture() const {
    nVXSceneGraph::cITexture* texture = mTexture.Texture();
    nVXGraphic4::cITextureBase* device = texture != nullptr ? texture->DeviceTexture(0) : nullptr;
    cKJAutoRefCount<nVXGraphic4::cITexture> level;
    if (device == nullptr || !device->QueryInterface(nVXGraphic4::cITexture::kIID, level.AsPPVoidParam())) {
        return nullptr;
    }
    return level;
}

// Can be called again at any time: a texture already held is kept, but its image is cleared, so
// the slots have to be rendered again afterwards.
bool cJQBrush::Init() {
    Shutdown();
    const auto width = static_cast<uint32_t>(Width());
    const auto height = static_cast<uint32_t>(Height());
    if (mTexture.IsNullHandle()) {
        if (cIJQUIController* controller = ApplicationUIController()) {
            mTexture = controller->GetRenderTarget(width, height);
        }
    }
    if (mTexture.IsNullHandle()) {
        mTexture = OwnRenderTarget(width, height);
    }
    ClearImage(mClearColor);
    RecordStateBlock();
    return DeviceResourcesInitializedOK();
}

bool cJQBrush::RecordStateBlock() {
    using namespace nVXGraphic4;
    mStateBlock = nullptr;
    cIDevice* device = nKJGraphic4::CurrentDevice();
    cIDeviceState* state = device != nullptr ? device->AsIDeviceState() : nullptr;
    nVXSceneGraph::cITexture* texture = mTexture.Texture();
    if (state == nullptr || texture == nullptr) {
        return false;
    }
    // Starting from the defaults keeps states left by earlier drawing out of the block. The
    // brush's own settings must follow, or the reset would wipe them.
    state->ResetToDefaultState(kCategories);
    if (cIDraw2D* draw = nKJGraphic4::Draw2D()) {
        draw->SetDefaultStateForBrushInit();
    }
    cTextureFilterState filter(0);
    filter.minification = kFilterLinear;
    filter.magnification = kFilterLinear;
    state->SetStateObject(filter);
    // Colour is the texture's alone, while alpha is texture times diffuse; Draw's white vertices
    // have alpha 0xFF, a factor of one, so the texture's alpha passes unchanged.
    state->SetStateObject(cTextureBlendState::TwoArgBlend(0, kSelectArg1, kArgTexture, kArgDiffuse, kModulate,
                                                          kArgTexture, kArgDiffuse));
    // Ordinary alpha blending: a texel of alpha 0.25 gives a quarter of its colour plus three
    // quarters of what is already there.
    cAlphaBlendState blend;
    blend.enabled = true;
    blend.source = kBlendSourceAlpha;
    blend.destination = kBlendInverseSourceAlpha;
    blend.operation = kBlendAdd;
    state->SetStateObject(blend);
    state->SetTexture(0, texture->DeviceTexture(0));
    state->CaptureState(kCategories, mStateBlock.AsPPTypeParam());
    return mStateBlock != nullptr;
}

// The colour is stored first because Init clears with mClearColor; without a texture that call
// does the clearing, hence the early return.
void cJQBrush::ClearImage(const nVXGraphic4::cColorARGB& color) {
    mClearColor = color;
    if (mTexture.IsNullHandle()) {
        Init();
        return;
    }
    if (nVXSceneGraph::cIRenderTargetTexture* target = RenderTarget()) {
        target->ClearRect(nullptr, color, 0.0f, 1);
    }
}

nVXGraphic4::cIStateBlock* cJQBrush::OnBrushSelected(nVXGraphic4::cIDraw2D*, nVXGraphic4::cIDevice*) {
    return mStateBlock;
}

// Shape and values are ignored; the points alone define the fan. With a width of 256, a point at x
// = 64 samples at 0.25.
bool cJQBrush::Draw(nVXGraphic4::cIDraw2D* draw2D, tShapeType, int32_t count,
                    const nVXNumerics::cVector2f* points, const float*) {
    if (draw2D == nullptr || points == nullptr || count < 3 || mWidth <= 0.0f || mHeight <= 0.0f) {
        return false;
    }
    const nVXGraphic4::cColorARGBPacked white{0xFF, 0xFF, 0xFF, 0xFF};
    return DrawTexturedFan(draw2D, count, points, white, mWidth, mHeight);
}

// The buffer gets the size of the whole texture, not of the slot: a 64 x 64 slot of a 256 x 128
// texture comes back stretched to 256 x 128. Failure is not reported, so a caller can recognise it
// only by setting *out to null beforehand.
void cJQBrush::GetSlotBuffer(uint32_t slot, cIVXBuffer** out) {
    if (!DeviceResourcesInitializedOK()) {
        Init();
    }
    nVXGraphic4::cITexture* texture = DeviceTexture();
    if (texture == nullptr || out == nullptr) {
        return;
    }
    cKJRect rect{};
    GetSlotRect(slot, &rect);
    GrabImage(texture, texture->Width(0), texture->Height(0), rect, out);
}

// Copies in three stages: the clipped part into system memory in the texture's own format, then
// into a scratch surface that changes size and format, and last row by row into the buffer. `out`
// is not tested, so it must not be null.
bool GrabImage(nVXGraphic4::cITexture* texture, int32_t width, int32_t height, const cKJRect& rect,
               cIVXBuffer** out) {
    using namespace nVXGraphic4;
    cISurface* level = texture != nullptr ? texture->MipSurface(0) : nullptr;
    cIDevice* device = nKJGraphic4::CurrentDevice();
    const cIImageManip* manip = nKJGraphic4::ImageManipulation();
    if (manip == nullptr) {
        manip = &cImageManipDX::Instance();
    }
    cIPixelFormat* screenFormat = nKJGraphic4::PixelFormatFromColorType(kColorTypeARGB8888);
    // Only the part of the rectangle inside the texture can be read.
    cKJRect part = rect;
    if (level != nullptr) {
        part.left = std::max(part.left, 0);
        part.top = std::max(part.top, 0);
        part.right = std::min(part.right, level->Width());
        part.bottom = std::min(part.bottom, level->Height());
    }
    // Clipping has turned a rectangle wholly outside inside out: in a 256-wide texture, 300 to 340
    // is now 300 to 256. One from -10 to 50 is now 0 to 50, and those 50 columns fill the whole
    // output width.
    if (level == nullptr || device == nullptr || screenFormat == nullptr || width <= 0 || height <= 0 ||
        part.right <= part.left || part.bottom <= part.top) {
        return false;
    }
    cKJAutoRefCount<cIImageSurface> slot = Make<cIImageSurface>(kImageSurfaceCLSID);
    if (slot == nullptr ||
        !slot->Init(device, part.right - part.left, part.bottom - part.top, level->Format(),
                    cIImageSurface::kSystemMemory) ||
        !slot->CopyPixelsFrom(0, 0, level, part)) {
        return false;
    }
    cKJAutoRefCount<cIImageSurface> scaled = Make<cIImageSurface>(kImageSurfaceCLSID);
    if (scaled == nullptr || !scaled->Init(device, width, height, screenFormat, cIImageSurface::kScratch) ||
        !manip->CopySurfaceToSurface(slot, scaled)) {
        return false;
    }
    cKJAutoRefCount<cIVXBuffer> buffer = Make<cIVXBuffer>(kBufferCLSID);
    if (buffer == nullptr ||
        !buffer->Init(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                      cVXBufferColorType{cVXBufferColorType::kColorTypeARGB8888, 32}) ||
        !buffer->Lock(cIVXBuffer::kLockWrite)) {
        return false;
    }
    cSurfaceLock lock;
    bool copied = scaled->Lock(lock, true) && lock.pixels != nullptr;
    if (copied) {
        auto* row = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
        const int32_t stride = buffer->GetColorSurfaceStride();
        const size_t bytes = std::min<size_t>(lock.bytesPerRow, static_cast<size_t>(width) * 4);
        // Stride and pitch may differ, so each row's start is worked out separately instead of
        // copying the image in one piece.
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(row + static_cast<intptr_t>(y) * stride,
                        lock.pixels + static_cast<intptr_t>(y) * lock.pitch, bytes);
        }
        scaled->Unlock(lock);
    }
    buffer->Unlock(cIVXBuffer::kLockWrite);
    if (!copied) {
        return false;
    }
    *out = buffer;
    // This reference is the caller's; the local one is dropped on return.
    buffer->AddRef();
    return true;
}

} // namespace nPendra
