/*
 * Lets the device's back buffer stand in where a 2D buffer is expected, holding a reference to its
 * surface rather than any pixels. InitForBackBuffer takes the size and the surface from the back
 * buffer, and Shutdown drops the surface so that the view can be pointed elsewhere. Readiness,
 * colour conversion and the raw-surface query go through that one surface pointer and answer false
 * or 0 while it is null. The hardware cache, colour key and change counter do not depend on it and
 * outlast a Shutdown.
 */
#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"

namespace nVXGraphic4 {

// Shutdown gives up only the surface, so the cache has to be shut down and released here.
cBackbufferAsVXBuffer::~cBackbufferAsVXBuffer() {
    Shutdown();
    if (mHardwareCache != nullptr) {
        mHardwareCache->Shutdown();
        mHardwareCache = nullptr;
    }
}

bool cBackbufferAsVXBuffer::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXRawBuffer::kIID) {
        *out = static_cast<cIVXRawBuffer*>(this);
        AddRef();
        return true;
    }
    return cVXBufferStub::QueryInterface(iid, out);
}

bool cBackbufferAsVXBuffer::InitForBackBuffer(cISurface* backBuffer) {
    Shutdown();
    mColorType = cVXBufferColorType::kColorTypeARGB8888;
    mBitsPerPixel = 32;
    // A null back buffer gives an empty area and no surface, and the call still answers true.
    mArea = backBuffer != nullptr ? cKJRect{0, 0, backBuffer->Width(), backBuffer->Height()} : cKJRect{};
    void* out = nullptr;
    if (backBuffer != nullptr && backBuffer->QueryInterface(cISurfaceDX::kIID, &out) && out != nullptr) {
        // The question added the reference the view keeps.
        *mSurface.AsPPTypeParam() = static_cast<cISurfaceDX*>(out);
    }
    return true;
}

bool cBackbufferAsVXBuffer::Shutdown() {
    mSurface = nullptr;
    return true;
}

bool cBackbufferAsVXBuffer::Lock(uint32_t flags) {
    if ((flags & cIVXBuffer::kLockWrite) != 0) {
        ++mChangeCounter;
    }
    return true;
}

// The old cache is shut down and let go before the new one is tried, so a null cache or a failed
// Init leaves the slot empty.
bool cBackbufferAsVXBuffer::SetHardwareCache(cIVXBufferHardwareCache* cache) {
    if (mHardwareCache != nullptr) {
        mHardwareCache->Shutdown();
        mHardwareCache = nullptr;
    }
    if (cache == nullptr || !cache->Init(this)) {
        return false;
    }
    mHardwareCache = cache;
    return true;
}

bool cBackbufferAsVXBuffer::IsReady() {
    const cISurface* surface = mSurface != nullptr ? mSurface->AsISurface() : nullptr;
    return surface != nullptr && surface->IsInitialized();
}

// Whether a key is set lives in the flag and not in the value, so 0 is a usable key.
void cBackbufferAsVXBuffer::SetTransparency(uint32_t key) {
    mTransparentColor = key;
    mFlags |= kColorKeyOn;
}

bool cBackbufferAsVXBuffer::GetTransparentColor(uint32_t& key) {
    // The caller's key is left untouched when none is set.
    if ((mFlags & kColorKeyOn) == 0) {
        return false;
    }
    key = mTransparentColor;
    return true;
}

const cIPixelFormatARGB* cBackbufferAsVXBuffer::SurfaceFormat() const {
    const cISurface* surface = mSurface != nullptr ? mSurface->AsISurface() : nullptr;
    cIPixelFormat* format = surface != nullptr ? surface->Format() : nullptr;
    void* out = nullptr;
    if (format == nullptr || !format->QueryInterface(cIPixelFormatARGB::kIID, &out) || out == nullptr) {
        return nullptr;
    }
    auto* argb = static_cast<cIPixelFormatARGB*>(out);
    argb->Release();
    return argb;
}

// Without a surface (before the first set-up, after a shutdown) the conversions answer 0 and false.
uint32_t cBackbufferAsVXBuffer::ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) {
    const cIPixelFormatARGB* format = SurfaceFormat();
    return format != nullptr ? format->ConvertARGBToPixel(cColorARGBPacked{red, green, blue, 255}) : 0;
}

bool cBackbufferAsVXBuffer::ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) {
    const cIPixelFormatARGB* format = SurfaceFormat();
    if (format == nullptr) {
        return false;
    }
    const cColorARGBPacked color = format->ConvertPixelToARGB(value);
    red = color.r;
    green = color.g;
    blue = color.b;
    return true;
}

bool cBackbufferAsVXBuffer::GetRawSurface(uint32_t iid, void** out) {
    if (mSurface == nullptr || out == nullptr) {
        return false;
    }
    return mSurface->QueryInterface(iid, out);
}

} // namespace nVXGraphic4
