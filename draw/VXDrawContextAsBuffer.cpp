/*
 * Makes a draw context and its target look like one ordinary buffer. Fills, lines, points and
 * blits convert native colors to 32-bit ARGB, go to the context and are flushed before returning,
 * while pixel reads lock the context and take bytes from the surface described in mDesc. Init has
 * to bind context and target first; until then drawing calls return without effect. The context
 * stays detached after Init and is attached when a lock or GetContext needs it. Lock and Unlock
 * resume a suspended context for writing and suspend it again afterwards.
 */
#include "draw/VXDrawContextAsBuffer.h"

#include <cstdlib>
#include <cstring>

namespace {

using CT = cVXBufferColorType;

// Widens 5 bits to 8 by repeating the top bits at the bottom, so the full range is reached: 31
// gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. A plain shift would stop at 248. `v` must be at
// most 31.
uint32_t Expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

// The same for 6 bits: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130. `v` must be at most 63.
uint32_t Expand6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

}  // namespace

// Gives back the references taken in Init. Each pointer is still null if Init did not succeed,
// hence the tests.
cVXDrawContextAsBuffer::~cVXDrawContextAsBuffer() {
    if (mTargetShader != nullptr) {
        mTargetShader->Release();
    }
    if (mTarget != nullptr) {
        mTarget->Release();
    }
    if (mContext != nullptr) {
        mContext->Release();
    }
}

bool cVXDrawContextAsBuffer::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The cIVXUnknown face is fixed to the cIVXBuffer base, so that repeated queries give the same
    // address. The casts matter: with several bases, each interface pointer has its own address
    // inside the object.
    if (iid == cIVXUnknown::kIID || iid == cIVXBuffer::kIID) {
        *out = static_cast<cIVXBuffer*>(this);
    } else if (iid == cIVXBufferShader::kIID) {
        *out = static_cast<cIVXBufferShader*>(this);
    } else if (iid == cIVXDrawContextAsBuffer::kIID) {
        *out = static_cast<cIVXDrawContextAsBuffer*>(this);
    } else {
        // Other interfaces come from the target. The pointer then belongs to the target and the
        // count of this object does not change.
        return mTarget != nullptr && mTarget->QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

uint32_t cVXDrawContextAsBuffer::AddRef() {
    return ++mRefCount;
}

uint32_t cVXDrawContextAsBuffer::Release() {
    // Keeps the count from wrapping below zero when Release comes before the first AddRef, as the
    // count starts at 0.
    if (mRefCount == 0) {
        return 0;
    }
    const uint32_t count = --mRefCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// Alpha bits of the native value are dropped and replaced by 255. In RGB565, 0xF800 has red 31 and
// becomes 0xFFFF0000.
uint32_t cVXDrawContextAsBuffer::NativeToARGB32(int32_t colorType, uint32_t value) {
    switch (colorType) {
    case CT::kColorTypeRGB555:
    case CT::kColorTypeARGB1555:
        return 0xFF000000u | (Expand5((value >> 10) & 31) << 16) | (Expand5((value >> 5) & 31) << 8) |
               Expand5(value & 31);
    case CT::kColorTypeRGB565:
        return 0xFF000000u | (Expand5((value >> 11) & 31) << 16) | (Expand6((value >> 5) & 63) << 8) |
               Expand5(value & 31);
    case CT::kColorTypeARGB4444:
        // Multiplying by 17 repeats the 4 bits in both halves of the byte: 0x0F80 has red 15,
        // green 8 and blue 0 and becomes 0xFFFF8800.
        return 0xFF000000u | ((((value >> 8) & 15) * 17) << 16) | ((((value >> 4) & 15) * 17) << 8) |
               ((value & 15) * 17);
    case CT::kColorTypeXRGB8888:
    case CT::kColorTypeARGB8888: return value | 0xFF000000u;
    default: return 0;
    }
}

void cVXDrawContextAsBuffer::ReadArea() {
    mTarget->GetBufferArea(mBufferArea);
    mDesc.width = static_cast<uint32_t>(mBufferArea.Width());
    mDesc.height = static_cast<uint32_t>(mBufferArea.Height());
}

cIVXBuffer* cVXDrawContextAsBuffer::AsIVXBuffer() {
    return this;
}

cIVXDrawContext* cVXDrawContextAsBuffer::GetContext() {
    // A context that is already attached is returned as it is, suspended or not. One attached here
    // is suspended until a write lock resumes it.
    if (mContext != nullptr && !mContext->IsTargetAttached()) {
        mContext->SetTarget(mTarget);
        mContext->Suspend();
    }
    return mContext;
}

cIVXDrawContext* cVXDrawContextAsBuffer::LockContext() {
    // Asks for a write lock so that an outermost call hands the context back resumed. The result
    // is null before Init.
    Lock(kLockBlt | kLockWrite);
    return mContext;
}

void cVXDrawContextAsBuffer::UnlockContext() {
    Unlock(kLockBlt | kLockWrite);
}

bool cVXDrawContextAsBuffer::Init(cIVXDrawContext* context, cIVXBuffer* target) {
    if (context == nullptr || target == nullptr) {
        return false;
    }
    // The new object is referenced before the old one is released. With the opposite order, a
    // second Init with the same context or target could destroy it in between.
    context->AddRef();
    if (mContext != nullptr) {
        mContext->Release();
    }
    mContext = context;
    target->AddRef();
    if (mTarget != nullptr) {
        mTarget->Release();
    }
    mTarget = target;
    // The shader interface belongs to the previous target, so it has to go before the new target
    // is queried.
    if (mTargetShader != nullptr) {
        mTargetShader->Release();
        mTargetShader = nullptr;
    }
    ReadArea();
    mColorType = target->GetColorType().colorType;
    mDesc.bytesPerPixel = target->GetBytesPerPixel();
    // Detaching leaves the context without a target until Lock or GetContext sets the new one.
    mContext->SetTarget(nullptr);
    mShade = kNoShade;
    cIVXBufferShader* shader = nullptr;
    if (target->QueryInterface(cIVXBufferShader::kIID, reinterpret_cast<void**>(&shader))) {
        // Keeps the reference that QueryInterface handed out, so no AddRef follows here; the
        // destructor or the next Init releases it.
        mTargetShader = shader;
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        uint8_t a = 0;
        if (shader->GetShadeColor(r, g, b, a)) {
            mShade = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) |
                     (static_cast<uint32_t>(g) << 8) | r;
        }
    }
    return true;
}

void cVXDrawContextAsBuffer::ResetSize() {
    if (mContext == nullptr) {
        return;
    }
    ReadArea();
    // Setting null first makes the next call a real change of target instead of a repeat of the
    // current one. The context ends up suspended, as after GetContext.
    mContext->SetTarget(nullptr);
    mContext->SetTarget(mTarget);
    mContext->Suspend();
}

void cVXDrawContextAsBuffer::SetBltShader(cIVXBuffer* source) {
    if (mContext == nullptr) {
        return;
    }
    // Opaque white stays in place when the source is null, has no shader interface or reports no
    // shade.
    uint32_t color = 0xFFFFFFFFu;
    cIVXBufferShader* shader = nullptr;
    if (source != nullptr && source->QueryInterface(cIVXBufferShader::kIID, reinterpret_cast<void**>(&shader))) {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        uint8_t a = 0;
        if (shader->GetShadeColor(r, g, b, a)) {
            // Packed as ARGB for the context, with red above blue, unlike mShade. Red 255, green
            // 128, blue 0 and alpha 255 give 0xFFFF8000 here but 0xFF0080FF in mShade.
            color = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
                    (static_cast<uint32_t>(g) << 8) | b;
        }
        shader->Release();
    }
    mContext->SetColor(color);
}

bool cVXDrawContextAsBuffer::SetShadeColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    // The target's shader is told as well, but GetShadeColor answers from the copy in mShade,
    // which also works for a target without a shader.
    if (mTargetShader != nullptr) {
        mTargetShader->SetShadeColor(red, green, blue, alpha);
    }
    mShade = (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(blue) << 16) |
             (static_cast<uint32_t>(green) << 8) | red;
    return true;
}

bool cVXDrawContextAsBuffer::GetShadeColor(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) {
    // Opaque white packs to the same value as kNoShade and so reads back as no shade. SetBltShader
    // falls back to opaque white in that case, so the blit color comes out the same.
    if (mShade == kNoShade) {
        return false;
    }
    red = static_cast<uint8_t>(mShade);
    green = static_cast<uint8_t>(mShade >> 8);
    blue = static_cast<uint8_t>(mShade >> 16);
    alpha = static_cast<uint8_t>(mShade >> 24);
    return true;
}

// Refused because the pixels come from an existing target, which the Init taking a context and a
// target supplies.
bool cVXDrawContextAsBuffer::Init(uint32_t, uint32_t, cVXBufferColorType) {
    return false;
}

// Releases nothing: context and target stay bound until the destructor or another Init.
bool cVXDrawContextAsBuffer::Shutdown() {
    return true;
}

bool cVXDrawContextAsBuffer::Uninitialize() {
    return false;
}

bool cVXDrawContextAsBuffer::Lock(uint32_t flags) {
    if (mContext == nullptr) {
        return false;
    }
    // Attaching, resuming and locking happen for the outermost lock alone. Inner locks just raise
    // the count, so their flags have no effect.
    if (mLockCount == 0) {
        const bool write = (flags & kLockWrite) != 0;
        // Must be worked out before SetTarget, which attaches the context, and before Resume,
        // which ends the suspension; afterwards the earlier condition could no longer be seen.
        mResuspend = write && (!mContext->IsTargetAttached() || mContext->IsSuspended());
        mContext->SetTarget(mTarget);
        if (write && mContext->IsSuspended()) {
            mContext->Resume();
        }
        // The context takes a read-only flag, the reverse of kLockWrite. mDesc is passed in to
        // receive the surface.
        mContext->Lock(mDesc, !write);
    }
    ++mLockCount;
    return true;
}

bool cVXDrawContextAsBuffer::Unlock(uint32_t) {
    // A surplus Unlock changes nothing and still returns true, so the unsigned count cannot wrap.
    if (mLockCount == 0 || mContext == nullptr) {
        return true;
    }
    --mLockCount;
    if (mLockCount == 0) {
        // The surface is unlocked before the context is suspended again, the reverse of the order
        // in Lock.
        mContext->Unlock();
        if (mResuspend) {
            mContext->Suspend();
        }
    }
    return true;
}

bool cVXDrawContextAsBuffer::IsLocked() {
    return mLockCount != 0;
}

uint32_t cVXDrawContextAsBuffer::Width() {
    return static_cast<uint32_t>(mBufferArea.Width());
}

uint32_t cVXDrawContextAsBuffer::Height() {
    return static_cast<uint32_t>(mBufferArea.Height());
}

const cKJRect& cVXDrawContextAsBuffer::GetBufferArea() {
    return mBufferArea;
}

void cVXDrawContextAsBuffer::GetBufferArea(cKJRect& area) {
    area = mBufferArea;
}

uint32_t cVXDrawContextAsBuffer::GetMemoryUsage() {
    return 0;
}

cVXBufferColorType cVXDrawContextAsBuffer::GetColorType() {
    return cVXBufferColorType::Standard(mColorType);
}

void cVXDrawContextAsBuffer::GetColorType(cVXBufferColorType& colorType) {
    colorType = GetColorType();
}

uint32_t cVXDrawContextAsBuffer::GetBitsPerPixel() {
    return mDesc.bytesPerPixel * 8;
}

uint32_t cVXDrawContextAsBuffer::GetBytesPerPixel() {
    return mDesc.bytesPerPixel;
}

bool cVXDrawContextAsBuffer::Fill(uint32_t color, const cKJRect& rect, const cKJRect* clip) {
    if (mContext == nullptr) {
        return false;
    }
    // Push and pop limit the clip to this call. Color 0 is not part of a transform and keeps the
    // new value afterwards.
    mContext->PushTransform();
    if (clip != nullptr) {
        mContext->Clip(*clip);
    }
    mContext->SetColor(0, NativeToARGB32(mColorType, color));
    mContext->Fill(rect);
    mContext->PopTransform();
    mContext->Flush();
    return true;
}

bool cVXDrawContextAsBuffer::Fill(uint32_t color, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  const cKJRect* clip) {
    return Fill(color, cKJRect{left, top, right, bottom}, clip);
}

bool cVXDrawContextAsBuffer::Fill(uint32_t color, const cKJRect* clip) {
    if (mContext == nullptr) {
        return false;
    }
    mContext->PushTransform();
    if (clip != nullptr) {
        mContext->Clip(*clip);
    }
    mContext->SetColor(0, NativeToARGB32(mColorType, color));
    // There is no rectangle to pass, so Clear does the filling, with the optional clip set just
    // before.
    mContext->Clear();
    mContext->PopTransform();
    mContext->Flush();
    return true;
}

uint32_t cVXDrawContextAsBuffer::GetPixel(int32_t x, int32_t y) {
    // The lock comes first because the bounds test and the address below use the sizes and stride
    // in mDesc. A failed read returns 0, which a real pixel can hold too.
    if (mContext == nullptr || !mContext->Lock(mDesc, true) || mDesc.pixels == nullptr) {
        return 0;
    }
    // Outside the locked area there is no pixel to read.
    if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= mDesc.width || static_cast<uint32_t>(y) >= mDesc.height) {
        return 0;
    }
    // The offset is computed in pointer width, so a large row times the stride does not overflow
    // 32 bits. With stride 640 and 2 bytes per pixel, (5, 2) lies at 2 * 640 + 5 * 2 = 1290.
    const uint8_t* p = static_cast<const uint8_t*>(mDesc.pixels) + static_cast<intptr_t>(y) * mDesc.stride +
                       static_cast<intptr_t>(x) * mDesc.bytesPerPixel;
    switch (mDesc.bytesPerPixel) {
    case 1: return p[0];
    case 2: {
        uint16_t v = 0;
        // Copied instead of read through a uint16_t pointer, which would assume alignment and
        // break the aliasing rules.
        std::memcpy(&v, p, 2);
        return v;
    }
    // Three-byte pixels are put together with the lowest byte first.
    case 3: return p[0] + (static_cast<uint32_t>(p[1]) << 8) + (static_cast<uint32_t>(p[2]) << 16);
    case 4: {
        uint32_t v = 0;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: return 0;
    }
}

void cVXDrawContextAsBuffer::SetPixel(int32_t x, int32_t y, uint32_t value) {
    if (mContext == nullptr) {
        return;
    }
    mContext->SetColor(0, NativeToARGB32(mColorType, value));
    mContext->Point(x, y);
    mContext->Flush();
}

void cVXDrawContextAsBuffer::SetTransparency(uint32_t key) {
    mTransparency = true;
    if (mTarget != nullptr) {
        mTarget->SetTransparency(key);
    }
}

bool cVXDrawContextAsBuffer::GetTransparency() {
    return mTransparency;
}

bool cVXDrawContextAsBuffer::IsPixelTransparent(int32_t x, int32_t y) {
    uint32_t key = 0;
    if (mTarget == nullptr || mContext == nullptr || !mTarget->GetTransparentColor(key)) {
        return false;
    }
    // GetPixel takes surface coordinates, so the context's origin is added here.
    const cKJPoint origin = mContext->GetOrigin();
    // As unsigned, a negative sum becomes a huge value: -1 turns into 4294967295, and the one
    // comparison with the width rejects both sides.
    const uint32_t px = static_cast<uint32_t>(x + origin.x);
    const uint32_t py = static_cast<uint32_t>(y + origin.y);
    if (px >= mDesc.width || py >= mDesc.height) {
        return false;
    }
    // Limits the comparison to color bits, so alpha does not decide. In ARGB1555, pixel 0xFC1F and
    // key 0x7C1F differ in bit 15 alone; the XOR gives 0x8000, the mask removes it and the pixel
    // counts as transparent.
    uint32_t mask = 0xFFFFFFFFu;
    switch (mDesc.colorType) {
    case CT::kColorTypeRGB555:
    case CT::kColorTypeARGB1555: mask = 0x7FFF; break;
    case CT::kColorTypeRGB565: mask = 0xFFFF; break;
    case CT::kColorTypeARGB4444: mask = 0xFFF; break;
    case CT::kColorTypeXRGB8888:
    case CT::kColorTypeARGB8888: mask = 0xFFFFFF; break;
    default: break;
    }
    return ((GetPixel(static_cast<int32_t>(px), static_cast<int32_t>(py)) ^ key) & mask) == 0;
}

bool cVXDrawContextAsBuffer::GetTransparentColor(uint32_t& key) {
    return mTarget != nullptr && mTarget->GetTransparentColor(key);
}

void cVXDrawContextAsBuffer::RemoveTransparency() {
    mTransparency = false;
    if (mTarget != nullptr) {
        mTarget->RemoveTransparency();
    }
}

bool cVXDrawContextAsBuffer::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                                      int32_t thickness) {
    if (mContext == nullptr) {
        return false;
    }
    // A thick vertical line is filled as a rectangle growing to the right: x = 10 from y = 0 to 50
    // with thickness 3 fills (10, 0, 13, 50). The horizontal case below grows downwards.
    if (thickness > 1 && x1 == x2) {
        return Fill(color, x1, y1, x2 + thickness, y2, nullptr);
    }
    if (thickness > 1 && y1 == y2) {
        return Fill(color, x1, y1, x2, y2 + thickness, nullptr);
    }
    mContext->PushTransform();
    mContext->SetColor(0, NativeToARGB32(mColorType, color));
    mContext->SetLineThickness(static_cast<float>(thickness));
    if (thickness > 1) {
        float points[4] = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                           static_cast<float>(y2)};
        // Half the extra width moves the line towards larger coordinates, the side on which the
        // filled cases grow. Thickness 3 gives 1.0, thickness 2 gives 0.5, which the integer Line
        // could not take.
        const float shift = 0.5f * static_cast<float>(thickness - 1);
        // The shift goes across the main direction, with ties counted as horizontal: (0, 0) to
        // (100, 20) with thickness 3 becomes (0, 1) to (100, 21). The difference is taken in 64
        // bits because two int32_t values can lie further apart than 32 bits hold.
        if (std::llabs(static_cast<long long>(x2) - x1) >= std::llabs(static_cast<long long>(y2) - y1)) {
            points[1] += shift;
            points[3] += shift;
        } else {
            points[0] += shift;
            points[2] += shift;
        }
        mContext->Draw(cIVXDrawContext::kDrawLine, points, 2);
    } else {
        mContext->Line(x1, y1, x2, y2);
    }
    mContext->PopTransform();
    mContext->Flush();
    return true;
}

bool cVXDrawContextAsBuffer::Blt(cIVXBuffer* source, const cKJRect& sourceRect, const cKJRect& destRect,
                                 const cKJRect* clip) {
    if (mContext == nullptr) {
        return false;
    }
    mContext->PushTransform();
    if (clip != nullptr) {
        mContext->Clip(*clip);
    }
    SetBltShader(source);
    // The size comes from the destination, so the copy is not scaled; right and bottom of
    // sourceRect are not used. Source (4, 4, 100, 100) with destination (10, 20, 42, 52) reads (4,
    // 4, 36, 36).
    const cKJRect from{sourceRect.left, sourceRect.top, sourceRect.left + destRect.Width(),
                       sourceRect.top + destRect.Height()};
    mContext->Blt(source, from, destRect);
    mContext->PopTransform();
    mContext->Flush();
    return true;
}

// Low bits are cut off and the alpha bits, where the format has them, are set to full. In RGB565,
// (255, 128, 0) gives 63488 + 1024 = 0xFC00; converting back gives green 130, so a round trip is
// not exact.
uint32_t cVXDrawContextAsBuffer::ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) {
    const uint32_t r = red;
    const uint32_t g = green;
    const uint32_t b = blue;
    switch (mColorType) {
    case CT::kColorTypeRGB555:
    case CT::kColorTypeARGB1555: return ((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3) + 0x8000;
    case CT::kColorTypeRGB565: return ((r >> 3) << 11) + ((g >> 2) << 5) + (b >> 3);
    case CT::kColorTypeARGB4444: return ((r >> 4) << 8) + ((g >> 4) << 4) + (b >> 4) + 0xF000;
    case CT::kColorTypeXRGB8888:
    case CT::kColorTypeARGB8888: return 0xFF000000u + (r << 16) + (g << 8) + b;
    default: return 0;
    }
}

bool cVXDrawContextAsBuffer::ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green,
                                                     uint8_t& blue) {
    // A color type without a layout gives 0, so the result is black and the return value is still
    // true.
    const uint32_t argb = NativeToARGB32(mColorType, value);
    red = static_cast<uint8_t>(argb >> 16);
    green = static_cast<uint8_t>(argb >> 8);
    blue = static_cast<uint8_t>(argb);
    return true;
}

uint32_t cVXDrawContextAsBuffer::ConvertRGBAValueToNative(uint8_t, uint8_t, uint8_t, uint8_t) {
    return 0;
}

bool cVXDrawContextAsBuffer::ConvertNativeValueToRGBA(uint32_t, uint8_t&, uint8_t&, uint8_t&, uint8_t&) {
    return false;
}

void* cVXDrawContextAsBuffer::GetColorSurfaceBits() {
    // The address left by the last lock. Unlock does not clear mDesc, so use this pointer just
    // between Lock and Unlock.
    return mDesc.pixels;
}

int32_t cVXDrawContextAsBuffer::GetColorSurfaceStride() {
    return mDesc.stride;
}

uint32_t cVXDrawContextAsBuffer::GetChangeCounter() {
    // Counter and hardware cache belong to the target; before Init there is none, and the answers
    // are 0, null and false.
    return mTarget != nullptr ? mTarget->GetChangeCounter() : 0;
}

cIVXBufferHardwareCache* cVXDrawContextAsBuffer::GetHardwareCache() {
    return mTarget != nullptr ? mTarget->GetHardwareCache() : nullptr;
}

bool cVXDrawContextAsBuffer::SetHardwareCache(cIVXBufferHardwareCache* cache) {
    return mTarget != nullptr && mTarget->SetHardwareCache(cache);
}

bool cVXDrawContextAsBuffer::IsReady() {
    return true;
}

VXCOM_DEFINE_FACTORY_PAIR(cVXDrawContextAsBuffer, cIVXDrawContextAsBuffer, cVXDrawContextAsBuffer::kCLSID)
