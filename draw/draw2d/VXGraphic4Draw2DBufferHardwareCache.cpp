/*
 * Ties a pixel buffer to a Draw2D image and decides when its pixels must be uploaded. Init
 * attaches the buffer and registers with the draw system; Refresh then allocates the image on
 * first use and uploads whenever IsDirty says so. The dirty flag and the last seen change counter
 * carry that decision from call to call. ShutdownCache drops just the image, so a later Refresh
 * can rebuild it, while Shutdown also detaches the buffer, the Draw2D object and the draw system.
 */
#include "draw/draw2d/VXGraphic4Draw2DBufferHardwareCache.h"

#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "framework/VXFrameWork.h"

namespace nVXGraphic4 {
namespace {

// The draw system service with one reference, or null.
cIVXDrawSystem* LookUpDrawSystem() {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cIVXDrawSystem::kServiceID, cIVXDrawSystem::kIID, &out) || out == nullptr) {
        return nullptr;
    }
    return static_cast<cIVXDrawSystem*>(out);
}

// The depth steers AllocateImageTiles: 1 to 23 bits prefer 16-bit pages, 24 and more prefer 32-bit
// pages.
void BitsForColorType(cVXBufferColorType::eColorType type, uint32_t& bits, uint32_t& alpha) {
    switch (type) {
    case cVXBufferColorType::kColorTypeA8:
        bits = 8;
        alpha = 8;
        break;
    case cVXBufferColorType::kColorTypeAny16:
    case cVXBufferColorType::kColorTypeRGB555:
    case cVXBufferColorType::kColorTypeRGB565:
        bits = 16;
        alpha = 0;
        break;
    case cVXBufferColorType::kColorTypeARGB1555:
        bits = 16;
        alpha = 1;
        break;
    case cVXBufferColorType::kColorTypeARGB4444:
        bits = 16;
        alpha = 4;
        break;
    case cVXBufferColorType::kColorTypeXRGB8888:
        bits = 24;
        alpha = 0;
        break;
    default:
        bits = 32;
        alpha = 8;
        break;
    }
}

} // namespace

cDraw2DBufferHardwareCache::~cDraw2DBufferHardwareCache() {
    ReleaseImage();
    // Else the draw system's next flush would reach freed memory.
    Unregister();
}

// The class's own kCLSID is accepted as an id too. HWSetImage uses it to learn that a cache is of
// this class before it casts down.
bool cDraw2DBufferHardwareCache::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXBufferHardwareCache::kIID && iid != kCLSID)) {
        return false;
    }
    *out = static_cast<cIVXBufferHardwareCache*>(this);
    AddRef();
    return true;
}

uint32_t cDraw2DBufferHardwareCache::Release() {
    // The count starts at 0, so the creator must call AddRef first. The local copy is returned
    // because the member is gone after the delete.
    const uint32_t count = --mRefCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

bool cDraw2DBufferHardwareCache::Init(cIVXBuffer* buffer) {
    mBuffer = buffer;
    // A repeated Init must give up the old registration and its reference before the pointer is
    // overwritten.
    Unregister();
    *mDrawSystem.AsPPTypeParam() = LookUpDrawSystem();
    if (mDrawSystem != nullptr) {
        mDrawSystem->RegisterBufferCache(this);
    }
    return true;
}

void cDraw2DBufferHardwareCache::Unregister() {
    if (mDrawSystem != nullptr) {
        mDrawSystem->UnregisterBufferCache(this);
        mDrawSystem = nullptr;
    }
}

void cDraw2DBufferHardwareCache::Shutdown() {
    // The image goes first, since releasing it needs mDraw2D. Only the constructor sets that
    // pointer, so Refresh fails after a Shutdown.
    ShutdownCache();
    mDraw2D = nullptr;
    mBuffer = nullptr;
    Unregister();
}

void cDraw2DBufferHardwareCache::ReleaseImage() {
    if (mImage != kNoImage && mDraw2D != nullptr) {
        mDraw2D->ReleaseImageHandle(mImage);
    }
    mImage = kNoImage;
}

void cDraw2DBufferHardwareCache::ShutdownCache() {
    ReleaseImage();
    mDirty = 1;
}

bool cDraw2DBufferHardwareCache::IsDirty() {
    if (mImage == kNoImage) {
        mDirty = 1;
    }
    if (mDirty != 0) {
        return true;
    }
    if (mBuffer != nullptr && mBuffer->GetChangeCounter() != mLastChangeCounter) {
        mDirty = 1;
    }
    return mDirty != 0;
}

bool cDraw2DBufferHardwareCache::Refresh(uint32_t clock) {
    mLastAccess = clock;
    if (mDraw2D == nullptr || mBuffer == nullptr) {
        return false;
    }
    if (mImage == kNoImage) {
        const uint32_t slot = mDraw2D->AllocateImageHandle();
        {
            cDraw2D::cImageInfo& record = *mDraw2D->ImageRecord(slot);
            record.refCount = 0;
            record.width = mBuffer->Width();
            record.height = mBuffer->Height();
            record.backedByBuffer = 1;
            // Set before tiles are sought, because CompactImages places only records that have a
            // backing store.
            record.backingStore = mBuffer;
            record.colorKey = {};
            BitsForColorType(mBuffer->GetColorType().colorType, record.bitsPerPixel, record.alphaBits);
            // This try uses existing pages only. If it fails, CompactImages repacks the images
            // with new pages allowed, and the tile list then tells whether this one found room.
            if (!mDraw2D->AllocateImageTiles(record, false)) {
                mDraw2D->CompactImages();
            }
        }
        cDraw2D::cImageInfo& record = *mDraw2D->ImageRecord(slot);
        if (record.tiles.empty()) {
            record.backingStore = nullptr;
            mDraw2D->FreeImageHandle(slot);
            return false;
        }
        mImage = slot;
        // Raises the count from 0 to the one reference that ReleaseImage gives back.
        mDraw2D->DuplicateImageHandle(slot);
        mDirty = 1;
    }
    if (!IsDirty()) {
        return true;
    }
    cDraw2D::cImageInfo* record = mDraw2D->ImageRecord(mImage);
    if (record == nullptr) {
        return false;
    }
    record->colorKey = {};
    uint32_t native = 0;
    if (mBuffer->GetTransparentColor(native)) {
        uint8_t r = 0, g = 0, b = 0, a = 0;
        mBuffer->ConvertNativeValueToRGBA(native, r, g, b, a);
        record->colorKey = cColorARGBPacked{r, g, b, a};
    }
    mDraw2D->UpdateImageTilesFromBackingStore(*record);
    mLastChangeCounter = mBuffer->GetChangeCounter();
    mDirty = 0;
    return true;
}

} // namespace nVXGraphic4
