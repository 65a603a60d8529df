/*
 * Keeps a block of pixels in memory and gives access to it by fills, single pixels and a raw
 * pointer, and converts between 8-bit colour channels and the buffer's own pixel values. Init
 * fixes size and layout and has the surface allocated; after Shutdown mColorSurfaceBits is null
 * and Lock fails. Code that writes pixels directly takes a Lock with kLockWrite, which calls
 * SetDirty, and balances it with Unlock. A colour key, a shade colour and a hardware cache are
 * kept beside the pixels, and the cache is invalidated when the key changes.
 */
#include "draw/VXBuffer.h"

#include <algorithm>
#include <new>

#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"

namespace {

constexpr uint32_t kFlagColorKey = 2;

// A 5-bit field widened to 8 bits by repeating its top bits.
uint8_t Widen5(uint32_t field) {
    // The repeated bits spread the field over the full range: 31 becomes 248 | 7 = 255 and 16
    // becomes 128 | 4 = 132.
    return static_cast<uint8_t>((field << 3) | (field >> 2));
}

uint8_t Widen6(uint32_t field) {
    return static_cast<uint8_t>((field << 2) | (field >> 4));
}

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
    // The cache leaves the draw system's registry before the buffer goes, so no flush or status query
    // reaches a cache whose buffer is gone.
    if (mHardwareCache) {
        mHardwareCache->Shutdown();
    }
    Shutdown();
    mHardwareCache = nullptr;
}

// Each cast picks the base the caller asked for: the two bases can lie at different addresses, and
// a void pointer can no longer be adjusted. A successful query hands out a reference that the
// caller gives back with Release; a failed one leaves *out as it was.
bool cVXBuffer::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIVXBuffer::kIID) {
        *out = static_cast<cIVXBuffer*>(this);
    } else if (iid == cIVXBufferShader::kIID) {
        *out = static_cast<cIVXBufferShader*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cVXBuffer::AddRef() {
    return ++mRefCount;
}

uint32_t cVXBuffer::Release() {
    // Testing for less than 2 covers the last reference as well as an object that was never
    // referenced and still counts 0. No member may be touched after the delete, hence the literal
    // result.
    if (mRefCount < 2) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXBuffer::Init(uint32_t width, uint32_t height, cVXBufferColorType colorType) {
    // Sizes from 0x80000000 up do not fit the signed edges of cKJRect. A ready buffer must go
    // through Shutdown before a second Init; after a failed Init mReady is still false, so another
    // try is possible.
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
    // mColorSurfaceBits points into mOwnedBits and is what the other methods test, so the two are
    // cleared together.
    if (!InitializeSurfaces()) {
        mOwnedBits.reset();
        mColorSurfaceBits = nullptr;
        return false;
    }
    return true;
}

bool cVXBuffer::InitializeSurfaces() {
    DeterminePixelFormat();
    // Only whole-byte depths have a pixel layout; the size is worked out in 64 bits and capped so
    // that a size taken from a damaged file cannot ask for an absurd block.
    if (mBitsPerPixel != 8 && mBitsPerPixel != 16 && mBitsPerPixel != 24 && mBitsPerPixel != 32) {
        return false;
    }
    const uint32_t bytesPerPixel = mBitsPerPixel / 8;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get a stride
    // of 16. Even the largest size Init lets through, 2^31 - 1 both ways at 4 bytes a pixel, stays
    // below 2^64, so total cannot wrap before it is compared.
    const uint64_t stride = (uint64_t{Width()} * bytesPerPixel + 3) & ~uint64_t{3};
    const uint64_t total = stride * Height();
    if (stride > 0x7FFFFFFF || total > kMaxSurfaceBytes) {
        return false;
    }
    // The block is not cleared, so its pixels hold no defined value until something is written.
    // The surface members change only once the allocation has succeeded.
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[total]);
    if (!bits) {
        return false;
    }
    mOwnedBits = std::move(bits);
    mColorSurfaceBits = mOwnedBits.get();
    mBytesPerPixel = static_cast<uint8_t>(bytesPerPixel);
    mColorSurfaceStride = static_cast<int32_t>(stride);
    SetDirty();
    return true;
}

bool cVXBuffer::DestroySurfaces() {
    mOwnedBits.reset();
    mColorSurfaceBits = nullptr;
    mColorSurfaceStride = 0;
    return true;
}

void cVXBuffer::DeterminePixelFormat() {
    // A definite type is kept as it is. The two open ones must be replaced here, because the
    // conversion methods have no case for them and would return 0 for every colour.
    if (mColorType != cVXBufferColorType::kColorTypeAny &&
        mColorType != cVXBufferColorType::kColorTypeAny16) {
        return;
    }
    if (cIVXGraphicSystem* graphics = KJ::GS()) {
        const cVXBufferColorType screen = graphics->GetScreenColorType();
        mColorType = screen.colorType;
        mBitsPerPixel = screen.bitsPerPixel;
        return;
    }
    mColorType = cVXBufferColorType::kColorTypeRGB565;
    mBitsPerPixel = 16;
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
    // A write lock counts as a change even if nothing is written afterwards. SetPixel depends on
    // this, as it does not call SetDirty itself.
    if ((flags & kLockWrite) != 0) {
        SetDirty();
    }
    mLockFlags |= flags;
    ++mLockCount;
    return true;
}

bool cVXBuffer::Unlock(uint32_t flags) {
    // Every Lock that returned true needs one Unlock, and a failed Lock needs none, since the
    // count is lowered without a check. IsLocked goes by this count, not by the flags.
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

uint32_t cVXBuffer::GetMemoryUsage() {
    if (!mColorSurfaceBits) {
        return 0;
    }
    const uint64_t width = (uint64_t{Width()} + 3) & ~uint64_t{3};
    return static_cast<uint32_t>(uint64_t{Height()} * (mBitsPerPixel / 8) * width);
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

bool cVXBuffer::Fill(uint32_t color, const cKJRect& rect, const cKJRect* clip) {
    cKJRect dest = rect;
    // The source rectangle is there for the clipping call; afterwards only dest is used. The rows
    // below are addressed without further checks, so dest has to come back inside the buffer.
    cKJRect source{0, 0, rect.Width(), rect.Height()};
    if (!GenericBufferClip(this, source, dest, clip)) {
        return false;
    }
    uint8_t* bits = mColorSurfaceBits;
    if (bits != nullptr) {
        const int64_t stride = mColorSurfaceStride;
        const size_t count = static_cast<size_t>(dest.Width());
        for (int32_t y = dest.top; y < dest.bottom; ++y) {
            uint8_t* row = bits + stride * y;
            switch (mBitsPerPixel) {
            case 8:
                std::fill_n(row + dest.left, count, static_cast<uint8_t>(color));
                break;
            case 16:
                std::fill_n(reinterpret_cast<uint16_t*>(row) + dest.left, count,
                            static_cast<uint16_t>(color));
                break;
            case 32:
                std::fill_n(reinterpret_cast<uint32_t*>(row) + dest.left, count, color);
                break;
            default:
                break;
            }
        }
    }
    SetDirty();
    return true;
}

bool cVXBuffer::Fill(uint32_t color, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     const cKJRect* clip) {
    return Fill(color, cKJRect{left, top, right, bottom}, clip);
}

bool cVXBuffer::Fill(uint32_t color, const cKJRect* clip) {
    return Fill(color, mBufferArea, clip);
}

uint32_t cVXBuffer::GetPixel(int32_t x, int32_t y) {
    uint8_t* bits = mColorSurfaceBits;
    // Outside the buffer the answer is 0, which a real pixel can also hold, so a caller that must
    // tell the two apart checks the range itself, as IsPixelTransparent does.
    if (bits == nullptr || x < 0 || y < 0 || x >= mBufferArea.right || y >= mBufferArea.bottom) {
        return 0;
    }
    const uint8_t* pixel = bits + int64_t{mColorSurfaceStride} * y + int64_t{mBytesPerPixel} * x;
    switch (mBytesPerPixel) {
    case 2:
        return *reinterpret_cast<const uint16_t*>(pixel);
    case 4:
        return *reinterpret_cast<const uint32_t*>(pixel);
    case 3:
        // Least significant byte first: 0x11, 0x22, 0x33 read as 0x332211. SetPixel writes in the
        // same order.
        return pixel[0] | (uint32_t{pixel[1]} << 8) | (uint32_t{pixel[2]} << 16);
    default:
        return pixel[0];
    }
}

void cVXBuffer::SetPixel(int32_t x, int32_t y, uint32_t value) {
    uint8_t* bits = mColorSurfaceBits;
    if (bits == nullptr || x < 0 || y < 0 || x >= mBufferArea.right || y >= mBufferArea.bottom) {
        return;
    }
    uint8_t* pixel = bits + int64_t{mColorSurfaceStride} * y + int64_t{mBytesPerPixel} * x;
    switch (mBytesPerPixel) {
    case 2:
        *reinterpret_cast<uint16_t*>(pixel) = static_cast<uint16_t>(value);
        break;
    case 4:
        *reinterpret_cast<uint32_t*>(pixel) = value;
        break;
    case 3:
        pixel[0] = static_cast<uint8_t>(value);
        pixel[1] = static_cast<uint8_t>(value >> 8);
        pixel[2] = static_cast<uint8_t>(value >> 16);
        break;
    default:
        pixel[0] = static_cast<uint8_t>(value);
        break;
    }
}

void cVXBuffer::SetTransparency(uint32_t key) {
    mTransparentColor = key;
    mFlags |= kFlagColorKey;
    // A new key alters no pixel, so the cache is told directly instead of through SetDirty.
    if (mHardwareCache) {
        mHardwareCache->Invalidate();
    }
}

bool cVXBuffer::GetTransparency() {
    return (mFlags & kFlagColorKey) != 0;
}

bool cVXBuffer::IsPixelTransparent(int32_t x, int32_t y) {
    // The casts turn negative coordinates into huge ones, so one comparison covers both ends.
    // Without this test a position outside would read as 0 and match a key of 0.
    if (!GetTransparency() || static_cast<uint32_t>(x) >= Width() || static_cast<uint32_t>(y) >= Height()) {
        return false;
    }
    const uint32_t mask = GetColorKeyMask(mColorType);
    return (GetPixel(x, y) & mask) == (mTransparentColor & mask);
}

bool cVXBuffer::GetTransparentColor(uint32_t& key) {
    if (!GetTransparency()) {
        return false;
    }
    key = mTransparentColor;
    return true;
}

void cVXBuffer::RemoveTransparency() {
    mFlags &= ~kFlagColorKey;
    if (mHardwareCache) {
        mHardwareCache->Invalidate();
    }
}

uint32_t cVXBuffer::ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) {
    switch (mColorType) {
    case cVXBufferColorType::kColorTypeRGB555:
    case cVXBufferColorType::kColorTypeARGB1555:
        // The low bits are cut off and the alpha bit is set. For (255, 128, 0) this gives 0x8000 +
        // 31 * 1024 + 16 * 32 = 0xFE00, and the 565 case gives 0xFC00. The fields do not overlap,
        // so adding never carries from one into the next.
        return 0x8000u + (uint32_t{red} >> 3) * 1024 + (uint32_t{green} >> 3) * 32 + (blue >> 3);
    case cVXBufferColorType::kColorTypeRGB565:
        return (uint32_t{red} >> 3) * 2048 + (uint32_t{green} >> 2) * 32 + (blue >> 3);
    case cVXBufferColorType::kColorTypeARGB4444:
        return 0xF000u + (uint32_t{red} >> 4) * 256 + (green & 0xF0u) + (blue >> 4);
    case cVXBufferColorType::kColorTypeXRGB8888:
    case cVXBufferColorType::kColorTypeARGB8888:
        return 0xFF000000u + uint32_t{red} * 65536 + uint32_t{green} * 256 + blue;
    default:
        return 0;
    }
}

uint32_t cVXBuffer::ConvertRGBAValueToNative(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    switch (mColorType) {
    case cVXBufferColorType::kColorTypeRGB555:
    case cVXBufferColorType::kColorTypeARGB1555:
        // One bit of alpha remains: 127 gives 0 and 128 gives 1. The 565 case below drops alpha
        // altogether.
        return (uint32_t{alpha} >> 7) * 0x8000u + (uint32_t{red} >> 3) * 1024 + (uint32_t{green} >> 3) * 32 +
               (blue >> 3);
    case cVXBufferColorType::kColorTypeRGB565:
        return (uint32_t{red} >> 3) * 2048 + (uint32_t{green} >> 2) * 32 + (blue >> 3);
    case cVXBufferColorType::kColorTypeARGB4444:
        return (uint32_t{alpha} >> 4) * 4096 + (uint32_t{red} >> 4) * 256 + (green & 0xF0u) + (blue >> 4);
    case cVXBufferColorType::kColorTypeXRGB8888:
    case cVXBufferColorType::kColorTypeARGB8888:
        return uint32_t{alpha} << 24 | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
    default:
        return 0;
    }
}

bool cVXBuffer::ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) {
    uint8_t alpha = 0;
    return ConvertNativeValueToRGBA(value, red, green, blue, alpha);
}

bool cVXBuffer::ConvertNativeValueToRGBA(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue,
                                         uint8_t& alpha) {
    switch (mColorType) {
    case cVXBufferColorType::kColorTypeRGB555:
    case cVXBufferColorType::kColorTypeARGB1555:
        red = Widen5((value >> 10) & 0x1F);
        green = Widen5((value >> 5) & 0x1F);
        blue = Widen5(value & 0x1F);
        alpha = (value & 0x8000) != 0 ? 255 : 0;
        return true;
    case cVXBufferColorType::kColorTypeRGB565:
        red = Widen5((value >> 11) & 0x1F);
        green = Widen6((value >> 5) & 0x3F);
        blue = Widen5(value & 0x1F);
        alpha = 255;
        return true;
    case cVXBufferColorType::kColorTypeARGB4444: {
        // Multiplying by 17 repeats the 4 bits, so 8 becomes 136 and 15 becomes 255. Alpha is
        // scaled by 16 instead, with 15 singled out to reach 255: 8 becomes 128 and 14 becomes
        // 224.
        red = static_cast<uint8_t>(((value >> 8) & 0xF) * 17);
        green = static_cast<uint8_t>(((value >> 4) & 0xF) * 17);
        blue = static_cast<uint8_t>((value & 0xF) * 17);
        const uint32_t field = (value >> 12) & 0xF;
        alpha = field == 15 ? 255 : static_cast<uint8_t>(field * 16);
        return true;
    }
    case cVXBufferColorType::kColorTypeXRGB8888:
    case cVXBufferColorType::kColorTypeARGB8888:
        red = static_cast<uint8_t>(value >> 16);
        green = static_cast<uint8_t>(value >> 8);
        blue = static_cast<uint8_t>(value);
        alpha = static_cast<uint8_t>(value >> 24);
        return true;
    default:
        return false;
    }
}

void* cVXBuffer::GetColorSurfaceBits() {
    return mColorSurfaceBits;
}
int32_t cVXBuffer::GetColorSurfaceStride() {
    return mColorSurfaceStride;
}
uint32_t cVXBuffer::GetChangeCounter() {
    return mChangeCounter;
}
cIVXBufferHardwareCache* cVXBuffer::GetHardwareCache() {
    return mHardwareCache;
}

bool cVXBuffer::SetHardwareCache(cIVXBufferHardwareCache* cache) {
    // The old cache goes before the new one is tried, so a null argument or a cache whose Init
    // fails leaves the buffer with none. Passing null therefore detaches the cache, though the
    // result is false.
    if (mHardwareCache) {
        mHardwareCache->Shutdown();
        mHardwareCache = nullptr;
    }
    if (cache == nullptr || !cache->Init(this)) {
        return false;
    }
    mHardwareCache = cache;
    return true;
}

bool cVXBuffer::IsReady() {
    return mReady;
}

bool cVXBuffer::SetShadeColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    // Red is in the lowest byte, where native 32-bit pixels have blue: 0x11, 0x22, 0x33, 0x44 pack
    // to 0x44332211. GetShadeColor takes the value apart in the same order.
    mShadeColor = uint32_t{red} | uint32_t{green} << 8 | uint32_t{blue} << 16 | uint32_t{alpha} << 24;
    return true;
}

bool cVXBuffer::GetShadeColor(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) {
    // kNoShade stands for no shade at all, so a colour that happens to pack to this value reads
    // back as not set, and the outputs stay untouched.
    if (mShadeColor == kNoShade) {
        return false;
    }
    red = static_cast<uint8_t>(mShadeColor);
    green = static_cast<uint8_t>(mShadeColor >> 8);
    blue = static_cast<uint8_t>(mShadeColor >> 16);
    alpha = static_cast<uint8_t>(mShadeColor >> 24);
    return true;
}

VXCOM_DEFINE_FACTORY_PAIR(cVXBuffer, cIVXBuffer, cVXBuffer::kCLSID)
