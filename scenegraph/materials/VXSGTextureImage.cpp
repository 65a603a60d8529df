/*
 * Backs a flat or cube texture with image data and fills the matching device texture from it. The
 * pixels come from the image in mImage or, once that has been let go, from the resource manager
 * through mSourceKey; SourceImageData hides the difference. InitDeviceTextures does the main work:
 * it gets the image, chooses format and size, initialises the device object and copies the levels
 * in. The functions at the end create the two kinds for the component framework.
 */
#include <algorithm>

#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/internal/VXSGTextureFormat.h"

namespace nVXSceneGraph {

namespace {

// Group tried second when an image is not found under its key's own group. LoadImageData in the
// texture manager falls back to the same value.
constexpr uint32_t kDefaultGroup = 0x1C0532FA;

using tResourceManager = cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                                       cVXPersistResourceManager::kServiceID>;

const nVXGraphic4::cIImageManip* ImageManip() {
    if (const nVXGraphic4::cIImageManip* manip = nKJGraphic4::ImageManipulation()) {
        return manip;
    }
    return &nVXGraphic4::cImageManipDX::Instance();
}

bool IsHeightMap(const cIImageData* image) {
    return image->Format() == cIImageData::kFormatL8 || image->Format() == cIImageData::kFormatL16;
}

// The selected sub-image's levels as one texture over the image's memory; nothing is copied.
cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> WrapLevels(cIImageData* image) {
    // The block points into the image's memory, so the image must stay alive, with its pixels in
    // place, until the copy is done.
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> block(new nKJGraphic4::cMemBlockAsTexture());
    block->Initialize(image->PixelData(0), image->PixelFormat(), image->Width(0), image->Height(0),
                      static_cast<int32_t>(image->Pitch(0)));
    for (uint32_t level = 1; level < image->NumMipLevels(); ++level) {
        block->AddMipSurfaceData(image->PixelData(level), image->Width(level), image->Height(level),
                                 static_cast<int32_t>(image->Pitch(level)));
    }
    return block;
}

} // namespace

// If there is no device yet, the device object is left out and InitDeviceTextures makes it later.
cTextureImage::cTextureImage(uint32_t kind) : mKind(kind) {
    if (nKJGraphic4::CurrentDevice() != nullptr) {
        MakeDeviceObject();
    }
}

cTextureImage::~cTextureImage() {
    if (mTexture != nullptr && nKJGraphic4::CurrentDevice() != nullptr) {
        mTexture->Shutdown();
    }
}

bool cTextureImage::MakeDeviceObject() {
    *mTexture.AsPPTypeParam() = CreateDeviceTextureObject(mKind);
    return mTexture != nullptr;
}

// Returns whether the device texture is initialised. Calling it again on an initialised texture
// skips the upload but still reaches the release of mImage further down, which is how an image
// given to Update can be let go later.
bool cTextureImage::InitDeviceTextures() {
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    if (device == nullptr || !device->IsOperational()) {
        return false;
    }
    if (!AreDeviceTexturesInitialized()) {
        cIImageData* image = SourceImageData();
        if (image != nullptr && image->IsInitialized() && (mTexture != nullptr || MakeDeviceObject())) {
            mTexture->Shutdown();
            // A cube copy leaves the last face selected, so the first sub-image is selected again
            // before format and size are read.
            image->SelectSubImage(0);
            nVXGraphic4::cIPixelFormat* format =
                ChooseTextureFormat(*device->AsIDeviceEnum(), mKind, image->PixelFormat(), IsHeightMap(image),
                                    CurrentTextureQualityFlags());
            if (format != nullptr) {
                auto width = static_cast<int32_t>(image->Width(0));
                auto height = static_cast<int32_t>(image->Height(0));
                auto levels = static_cast<int32_t>(mLevels);
                ChooseTextureSize(device, format, mKind, width, height, levels);
                if (InitDeviceTextureObject(mTexture, device, mKind, format, width, height, levels,
                                            image->RelativeResolution()) &&
                    mTexture->IsInitialized()) {
                    CopyImageDataToTexture(image);
                }
            }
        }
    }
    // A named, clean image can be read again by its key, so the texture keeps no copy of it, and neither
    // does the resource cache.
    if (mImage != nullptr) {
        cISGResource* resource = mImage->AsISGResource();
        if (!resource->IsDirty() && resource->HasValidKey()) {
            // The key is copied before mImage is cleared, since the resource belongs to the image
            // and may go with it. SourceImageData uses this key when the device texture has to be
            // built again.
            mSourceKey = resource->ResourceKey();
            mImage = nullptr;
            tResourceManager manager;
            if (manager != nullptr) {
                manager->UnregisterResource(mSourceKey);
            }
        }
    }
    return AreDeviceTexturesInitialized();
}

void cTextureImage::ShutdownDeviceTextures() {
    if (mTexture != nullptr && OperationalDevice() != nullptr) {
        mTexture->Shutdown();
    }
}

bool cTextureImage::AreDeviceTexturesInitialized() const {
    return mTexture != nullptr && mTexture->IsInitialized();
}

nVXGraphic4::cITextureBase* cTextureImage::DeviceTexture(uint32_t) const {
    return mTexture;
}

// Clearing the key stops SourceImageData from bringing back the former image. Without a device
// object and an operational device nothing is uploaded now; a later InitDeviceTextures does it.
void cTextureImage::SetSourceImageData(cIImageData* image, uint32_t levels) {
    mImage = image;
    mLevels = levels;
    mSourceKey = cVXPersistResourceKey();
    if (mTexture != nullptr && OperationalDevice() != nullptr) {
        mTexture->Shutdown();
        InitDeviceTextures();
    }
}

// Copies new pixels into the device texture as it stands: its size, format and level count do not
// follow the new image. SetSourceImageData is the call that rebuilds it.
void cTextureImage::Update(cIImageData* image) {
    mImage = image;
    mSourceKey = cVXPersistResourceKey();
    if (image != nullptr && AreDeviceTexturesInitialized()) {
        CopyImageDataToTexture(image);
    }
}

// The returned pointer is borrowed, as mImage holds the reference. With a blank key there is
// nothing to fetch, so a null mImage is returned as it is. A failed fetch leaves mImage null and
// the key untouched, so the next call tries again.
cIImageData* cTextureImage::SourceImageData() {
    if (mImage != nullptr || mSourceKey == cVXPersistResourceKey()) {
        return mImage;
    }
    tResourceManager manager;
    if (manager == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIImageData> fetched;
    if (!manager->GetResource(mSourceKey, cIImageData::kIID, fetched.AsPPVoidParam(), 0, nullptr) &&
        mSourceKey.group != kDefaultGroup) {
        cVXPersistResourceKey fallback = mSourceKey;
        fallback.group = kDefaultGroup;
        manager->GetResource(fallback, cIImageData::kIID, fetched.AsPPVoidParam(), 0, nullptr);
    }
    mImage = fetched;
    return mImage;
}

bool cTextureImage::CopyImageDataToTexture(cIImageData* image) {
    const nVXGraphic4::cIImageManip* manip = ImageManip();
    if (mKind == kEnumCubeTexture) {
        cKJAutoRefCount<nVXGraphic4::cICubeTexture> cube;
        if (!mTexture->QueryInterface(nVXGraphic4::cICubeTexture::kIID, cube.AsPPVoidParam())) {
            return false;
        }
        const uint32_t last = image->NumSubImages() - 1;
        // The faces array holds the references while sources holds plain pointers for the copy
        // call, so faces must outlive that call.
        cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> faces[6];
        nVXGraphic4::cITexture* sources[6] = {};
        for (uint32_t face = 0; face < 6; ++face) {
            // An image with fewer than six sub-images repeats its last one: with two, faces 0 and
            // 1 get their own and faces 2 to 5 reuse sub-image 1.
            image->SelectSubImage(std::min(face, last));
            faces[face] = WrapLevels(image);
            sources[face] = faces[face];
        }
        return manip->CopyTextureToTexture(sources, cube);
    }
    cKJAutoRefCount<nVXGraphic4::cITexture> flat;
    if (!mTexture->QueryInterface(nVXGraphic4::cITexture::kIID, flat.AsPPVoidParam())) {
        return false;
    }
    image->SelectSubImage(0);
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> source = WrapLevels(image);
    // Goes with the RGB candidate ChooseTextureFormat starts from for height maps: the device
    // texture receives normals, not the grey values.
    if (IsHeightMap(image)) {
        return manip->ConvertHeightMapToNormalMap(source, flat, image->BumpScale(), false);
    }
    return manip->CopyTextureToTexture(source, flat);
}

} // namespace nVXSceneGraph

// The kind passed here has to agree with the CLSID returned by the next function, because
// HandleForTexture asks for a flat or cube image by CLSID alone.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecTexture2DImage() {
    return static_cast<nVXSceneGraph::cITextureImage*>(
        new nVXSceneGraph::cTextureImage(nVXSceneGraph::kEnum2DTexture));
}

uint32_t VXCOM_nVXSceneGraph_cTexture2DImageCLSID() {
    return nVXSceneGraph::cTextureImage::k2DCLSID;
}

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecCubeTextureImage() {
    return static_cast<nVXSceneGraph::cITextureImage*>(
        new nVXSceneGraph::cTextureImage(nVXSceneGraph::kEnumCubeTexture));
}

uint32_t VXCOM_nVXSceneGraph_cCubeTextureImageCLSID() {
    return nVXSceneGraph::cTextureImage::kCubeCLSID;
}
