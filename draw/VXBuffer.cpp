#include "draw/VXBuffer.h"

#include <new>

namespace {

// Pixel memory is limited so that a size taken from a damaged file cannot ask for an absurd block.
constexpr uint64_t kMaxSurfaceBytes = uint64_t{1} << 31;

} // namespace

uint32_t cVXBufferColorType::StandardDepth(int32_t colorType) {
    switch (colorType) {
    case kColorTypeA8:
        return 8;
    case kColorTypeAny16:
    case kColorTypeRGB555:
    case kColorTypeRGB565:
    case kColorTypeARGB1555:
    case kColorTypeARGB4444:
        return 16;
    case kColorTypeXRGB8888:
    case kColorTypeARGB8888:
        return 32;
    default:
        return 0;
    }
}

cVXBuffer::~cVXBuffer() {
    Shutdown();
}

bool cVXBuffer::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXBuffer::kIID)) {
        return false;
    }
    *out = static_cast<cIVXBuffer*>(this);
    AddRef();
    return true;
}

uint32_t cVXBuffer::AddRef() {
    return ++mRefCount;
}

uint32_t cVXBuffer::Release() {
    if (mRefCount < 2) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXBuffer::Init(uint32_t width, uint32_t height, cVXBufferColorType colorType) {
    if (mReady || width == 0 || height == 0 || width >= 0x80000000u || height >= 0x80000000u) {
        return false;
    }
    mBufferArea = cKJRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    mColorType = colorType.colorType;
    mBitsPerPixel = colorType.bitsPerPixel;
    if (!CreateSurfaces()) {
        return false;
    }
    mReady = true;
    return true;
}

bool cVXBuffer::CreateSurfaces() {
    DeterminePixelFormat();
    const uint32_t bytesPerPixel = mBitsPerPixel / 8;
    const uint64_t stride = (uint64_t{Width()} * bytesPerPixel + 3) & ~uint64_t{3};
    const uint64_t total = stride * Height();
    if (stride > 0x7FFFFFFF || total > kMaxSurfaceBytes) {
        mColorSurfaceBits.reset();
        return false;
    }
    mColorSurfaceBits.reset(new (std::nothrow) uint8_t[total == 0 ? 1 : total]);
    if (!mColorSurfaceBits) {
        return false;
    }
    mBytesPerPixel = static_cast<uint8_t>(bytesPerPixel);
    mColorSurfaceStride = static_cast<int32_t>(stride);
    ++mChangeCounter;
    return true;
}

void cVXBuffer::DestroySurfaces() {
    mColorSurfaceBits.reset();
    mColorSurfaceStride = 0;
}

// There is no screen to take a format from here, so the open 16-bit types become 5:6:5.
void cVXBuffer::DeterminePixelFormat() {
    if (mColorType == cVXBufferColorType::kColorTypeAny ||
        mColorType == cVXBufferColorType::kColorTypeAny16) {
        mColorType = cVXBufferColorType::kColorTypeRGB565;
        mBitsPerPixel = 16;
    }
}

bool cVXBuffer::Shutdown() {
    DestroySurfaces();
    mReady = false;
    return true;
}

bool cVXBuffer::Uninitialize() {
    return Shutdown();
}

bool cVXBuffer::Lock(uint32_t flags) {
    if (!mColorSurfaceBits) {
        return false;
    }
    if ((flags & kLockWrite) != 0) {
        ++mChangeCounter;
    }
    mLockFlags |= flags;
    ++mLockCount;
    return true;
}

bool cVXBuffer::Unlock(uint32_t flags) {
    mLockFlags &= ~flags;
    --mLockCount;
    return true;
}

bool cVXBuffer::IsLocked() {
    return mLockCount != 0;
}
uint32_t cVXBuffer::Width() {
    return static_cast<uint32_t>(mBufferArea.right);
}
uint32_t cVXBuffer::Height() {
    return static_cast<uint32_t>(mBufferArea.bottom);
}
const cKJRect& cVXBuffer::GetBufferArea() {
    return mBufferArea;
}
void cVXBuffer::GetBufferArea(cKJRect& area) {
    area = mBufferArea;
}
cVXBufferColorType cVXBuffer::GetColorType() {
    return cVXBufferColorType{mColorType, mBitsPerPixel};
}
void cVXBuffer::GetColorType(cVXBufferColorType& colorType) {
    colorType = GetColorType();
}
uint32_t cVXBuffer::GetBitsPerPixel() {
    return mBitsPerPixel;
}
uint32_t cVXBuffer::GetBytesPerPixel() {
    return mBitsPerPixel / 8;
}
void* cVXBuffer::GetColorSurfaceBits() {
    return mColorSurfaceBits.get();
}
int32_t cVXBuffer::GetColorSurfaceStride() {
    return mColorSurfaceStride;
}
uint32_t cVXBuffer::GetChangeCounter() {
    return mChangeCounter;
}
bool cVXBuffer::IsReady() {
    return mReady;
}

VXCOM_DEFINE_FACTORY_PAIR(cVXBuffer, cIVXBuffer, cVXBuffer::kCLSID)
