/*
 * Implements a texture whose top mip level is painted by an update strategy, and a strategy that
 * paints the name of a missing texture. The InitAs methods only record the request and make the
 * device texture object; InitDeviceTextures later gives it storage on the operational device and
 * has it painted for the first time. Update repaints a texture that already has storage. Shutting
 * the device textures down keeps the request, so InitDeviceTextures can build them again.
 */
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4Selection.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/internal/VXSGTextureFormat.h"
#include "scenegraph/util/KJSceneGraphMissingTexture.h"

namespace nVXSceneGraph {

namespace {

// Uses the selected formats manager, or the DX one when none is selected. Callers take a null
// result as a failed request.
nVXGraphic4::cIPixelFormat* FindARGB(uint32_t colorBits, uint32_t alphaBits) {
    nVXGraphic4::cIPixelFormatsManager* manager = nKJGraphic4::PixelFormatsManager();
    if (manager == nullptr) {
        manager = &nVXGraphic4::cPixelFormatsManagerDX::Instance();
    }
    return nKJGraphic4::FindPixelFormatARGB(manager->Formats(nVXGraphic4::cIPixelFormatARGB::kIID),
                                            static_cast<int32_t>(colorBits), static_cast<int32_t>(alphaBits));
}

// Falls back to the DX implementation in the same way as FindARGB, so the result is not null.
const nVXGraphic4::cIImageManip* ImageManip() {
    if (const nVXGraphic4::cIImageManip* manip = nKJGraphic4::ImageManipulation()) {
        return manip;
    }
    return &nVXGraphic4::cImageManipDX::Instance();
}

} // namespace

// Shuts the device texture down explicitly, because the member's own release only drops one
// reference.
cProceduralTexture::~cProceduralTexture() {
    if (mTexture != nullptr) {
        mTexture->Shutdown();
    }
}

bool cProceduralTexture::InitAs2DTexture(cITextureUpdateStrategy* strategy, uint32_t width, uint32_t height,
                                         uint32_t levels, uint32_t colorBits, uint32_t alphaBits,
                                         float relativeResolution) {
    // The format is looked up before anything is stored, so a failed lookup leaves the earlier
    // request and texture as they were.
    nVXGraphic4::cIPixelFormat* format = FindARGB(colorBits, alphaBits);
    return format != nullptr && InitAs2DTexture(strategy, width, height, levels, format, relativeResolution);
}

// True means that the device texture object exists, not that it has storage; InitDeviceTextures
// must still run. A null format is stored as it is and makes that later step create nothing.
bool cProceduralTexture::InitAs2DTexture(cITextureUpdateStrategy* strategy, uint32_t width, uint32_t height,
                                         uint32_t levels, nVXGraphic4::cIPixelFormat* format,
                                         float relativeResolution) {
    mStrategy = strategy;
    mKind = kEnum2DTexture;
    mWidth = width;
    mHeight = height;
    mLevels = levels;
    mFormat = format;
    mRelativeResolution = relativeResolution;
    // The old object may have storage from an earlier request, so it is shut down before its
    // pointer is replaced.
    if (mTexture != nullptr) {
        mTexture->Shutdown();
    }
    *mTexture.AsPPTypeParam() = CreateDeviceTextureObject(mKind);
    return mTexture != nullptr;
}

bool cProceduralTexture::InitAsCubeTexture(cITextureUpdateStrategy* strategy, uint32_t size, uint32_t levels,
                                           uint32_t colorBits, uint32_t alphaBits, float relativeResolution) {
    // As in the 2D case, a missing format returns before any member changes.
    nVXGraphic4::cIPixelFormat* format = FindARGB(colorBits, alphaBits);
    if (format == nullptr) {
        return false;
    }
    mStrategy = strategy;
    mKind = kEnumCubeTexture;
    // Cube faces are square, so the one size fills both members and the shared creation code needs
    // no case for it.
    mWidth = size;
    mHeight = size;
    mLevels = levels;
    mFormat = format;
    mRelativeResolution = relativeResolution;
    if (mTexture != nullptr) {
        mTexture->Shutdown();
    }
    *mTexture.AsPPTypeParam() = CreateDeviceTextureObject(mKind);
    return mTexture != nullptr;
}

// Does nothing when there is no device, no texture object or storage already; the result then just
// tells whether the texture is usable. Calling it again is therefore harmless and does not
// repaint.
bool cProceduralTexture::InitDeviceTextures() {
    nVXGraphic4::cIDevice* device = OperationalDevice();
    if (device == nullptr || mTexture == nullptr || mTexture->IsInitialized()) {
        return AreDeviceTexturesInitialized();
    }
    // Keeps the strategy alive through its own calls.
    cKJAutoRefCount<cITextureUpdateStrategy> strategy = mStrategy;
    if (strategy != nullptr) {
        strategy->OnPreTextureCreate(mWidth, mHeight, mLevels, mRelativeResolution);
    }
    nVXGraphic4::cIPixelFormat* format = mFormat != nullptr
                                             ? ChooseTextureFormat(*device->AsIDeviceEnum(), mKind, mFormat, false,
                                                                   CurrentTextureQualityFlags())
                                             : nullptr;
    if (format != nullptr && mWidth > 0 && mHeight > 0) {
        // Works on copies, so the members keep the requested size whatever is chosen for this
        // device, and a later re-creation starts from the request again.
        auto width = static_cast<int32_t>(mWidth);
        auto height = static_cast<int32_t>(mHeight);
        auto levels = static_cast<int32_t>(mLevels);
        ChooseTextureSize(device, format, mKind, width, height, levels);
        if (InitDeviceTextureObject(mTexture, device, mKind, format, width, height, levels, mRelativeResolution) &&
            mTexture->IsInitialized()) {
            Paint(true);
        }
    }
    // Runs even when no format was found or creation failed, so each OnPreTextureCreate is paired
    // with one OnPostTextureCreate.
    if (strategy != nullptr) {
        strategy->OnPostTextureCreate();
    }
    return AreDeviceTexturesInitialized();
}

// Needs a non-null mTexture, which both callers have checked. The flag tells the strategy whether
// this is the first painting after creation (true) or a repaint from Update (false).
void cProceduralTexture::Paint(bool created) {
    if (mStrategy == nullptr) {
        return;
    }
    if (mKind == kEnumCubeTexture) {
        cKJAutoRefCount<nVXGraphic4::cICubeTexture> cube;
        if (mTexture->QueryInterface(nVXGraphic4::cICubeTexture::kIID, cube.AsPPVoidParam())) {
            // The strategy is called once per face, always with mip level 0 and the face number 0
            // to 5.
            for (uint32_t face = 0; face < 6; ++face) {
                mStrategy->UpdateTopMipSurface(cube->LockableMipSurface(face, 0), face, created);
            }
        }
    } else {
        cKJAutoRefCount<nVXGraphic4::cITexture> flat;
        if (mTexture->QueryInterface(nVXGraphic4::cITexture::kIID, flat.AsPPVoidParam())) {
            mStrategy->UpdateTopMipSurface(flat->LockableMipSurface(0), 0, created);
        }
    }
    // The strategy paints only level 0, so the lower levels are derived from it after each
    // painting; otherwise they would show old content. A texture with a single level has nothing
    // to derive.
    if (mTexture->NumLevels() != 1) {
        ImageManip()->GenerateMipLevels(mTexture);
    }
}

void cProceduralTexture::ShutdownDeviceTextures() {
    if (mTexture != nullptr) {
        mTexture->Shutdown();
    }
}

bool cProceduralTexture::AreDeviceTexturesInitialized() const {
    return mTexture != nullptr && mTexture->IsInitialized();
}

// Before creation this does nothing, and no update is lost: InitDeviceTextures paints the texture
// itself.
void cProceduralTexture::Update() {
    if (AreDeviceTexturesInitialized()) {
        Paint(false);
    }
}

cMissingTextureUpdateStrategy::cMissingTextureUpdateStrategy(const char* name)
    : mText(name != nullptr && name[0] != '\0' ? name : "(empty)") {
    if (name != nullptr && name[0] != '\0') {
        mText.MakeUpper();
    }
}

// Ignores the face and the created flag, so all six faces of a cube show the same text and a
// repaint draws it again.
void cMissingTextureUpdateStrategy::UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t,
                                                        bool) {
    nKJSceneGraph::CopyMissingTextureNameToSurface(surface, mText);
}

} // namespace nVXSceneGraph

// Returns the new object through its cIProceduralTexture base and takes no reference of its own
// here.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecProceduralTexture() {
    return static_cast<nVXSceneGraph::cIProceduralTexture*>(new nVXSceneGraph::cProceduralTexture());
}

uint32_t VXCOM_nVXSceneGraph_cProceduralTextureCLSID() {
    return nVXSceneGraph::cProceduralTexture::kCLSID;
}
