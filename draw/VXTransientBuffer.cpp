/*
 * Lets a pixel buffer use memory lent by an owner, which can be taken away and brought back while
 * the buffer lives. SetBuffer adopts the pixels, DiscardBuffer asks the hook to take them back,
 * and Lock or RestoreBuffer asks the hook for them again when the buffer is not ready. While
 * mOutsideMemory is set, DestroySurfaces drops the pointer and owner without reaching the base
 * class.
 */
#include "draw/VXTransientBuffer.h"

#include "draw/VXDrawSystem.h"
#include "framework/VXFrameWork.h"

cVXTransientBuffer::~cVXTransientBuffer() {
    // Leave the draw system's registry first, so that no flush reaches a buffer being destroyed.
    if (cIVXFrameWork* framework = KJGetFramework()) {
        cKJAutoRefCount<cIVXDrawSystem> drawSystem;
        if (framework->GetSystemService(cIVXDrawSystem::kServiceID, cIVXDrawSystem::kIID,
                                        drawSystem.AsPPVoidParam())) {
            drawSystem->UnregisterTransientBuffer(this);
        }
    }
    // Must come while mHook is still held, since OnDiscard goes through it; the hook may call
    // SetBuffer from there, so the members are cleared only afterwards.
    DiscardBuffer();
    if (mHook) {
        mHook->OnDetach(this);
    }
    mOwner = nullptr;
    mHook = nullptr;
    // The outside memory, when still held, is only forgotten.
    DestroySurfaces();
}

bool cVXTransientBuffer::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXTransientBuffer::kIID) {
        *out = static_cast<cIVXTransientBuffer*>(this);
        cVXBuffer::AddRef();
        return true;
    }
    return cVXBuffer::QueryInterface(iid, out);
}

uint32_t cVXTransientBuffer::AddRef() {
    return cVXBuffer::AddRef();
}

uint32_t cVXTransientBuffer::Release() {
    return cVXBuffer::Release();
}

bool cVXTransientBuffer::Lock(uint32_t flags) {
    if (!mReady && mHook) {
        RestoreBuffer();
        // The hook's answer is not used here: only mReady, as SetBuffer left it, decides.
        if (!mReady) {
            return false;
        }
    }
    // Counted before the base lock, so a lock that fails there still counts, while a failed
    // restore does not.
    ++mAccessCounter;
    return cVXBuffer::Lock(flags);
}

bool cVXTransientBuffer::InitializeSurfaces() {
    const bool made = cVXBuffer::InitializeSurfaces();
    mOutsideMemory = false;
    return made;
}

bool cVXTransientBuffer::DestroySurfaces() {
    if (mOutsideMemory) {
        mOutsideMemory = false;
        mOwner = nullptr;
        mColorSurfaceBits = nullptr;
        mReady = false;
        return true;
    }
    return cVXBuffer::DestroySurfaces();
}

cIVXBuffer* cVXTransientBuffer::AsIVXBuffer() {
    return static_cast<cIVXBuffer*>(this);
}

void cVXTransientBuffer::SetBuffer(void* pixels, int32_t stride, uint32_t width, uint32_t height,
                                   int32_t colorType, cIVXUnknown* owner) {
    if (!mOutsideMemory && mOwnedBits) {
        cVXBuffer::DestroySurfaces();
    }
    mColorSurfaceBits = static_cast<uint8_t*>(pixels);
    mColorSurfaceStride = stride;
    mBufferArea = cKJRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    mColorType = static_cast<cVXBufferColorType::eColorType>(colorType);
    mBitsPerPixel = cVXBufferColorType::StandardDepth(colorType);
    mBytesPerPixel = static_cast<uint8_t>(mBitsPerPixel / 8);
    if (owner != mOwner) {
        mOwner = owner;
    }
    // Set even for null pixels: the buffer is then not ready, so DiscardBuffer does nothing and
    // the next Lock turns to the hook, if there is one.
    mOutsideMemory = true;
    mReady = pixels != nullptr;
}

void cVXTransientBuffer::DiscardBuffer() {
    if (mOutsideMemory && mReady && mHook) {
        mHook->OnDiscard(this);
    }
}

bool cVXTransientBuffer::RestoreBuffer() {
    if (mReady) {
        return true;
    }
    if (mHook) {
        return mHook->OnRestore(this);
    }
    return false;
}

void cVXTransientBuffer::SetAutoRestoreHook(cIVXTransientBufferHook* hook) {
    if (hook == mHook) {
        return;
    }
    // Keeps the former hook alive until its OnDetach has run, because the assignment below gives
    // up mHook's reference. During both callbacks GetAutoRestoreHook already returns the new hook.
    cKJAutoRefCount<cIVXTransientBufferHook> old(mHook);
    mHook = hook;
    if (old) {
        old->OnDetach(this);
    }
    if (hook != nullptr) {
        hook->OnAttach(this);
    }
}

cIVXTransientBufferHook* cVXTransientBuffer::GetAutoRestoreHook() {
    return mHook;
}

uint32_t cVXTransientBuffer::GetAccessCounter() {
    return mAccessCounter;
}

VXCOM_DEFINE_FACTORY_PAIR(cVXTransientBuffer, cIVXTransientBuffer, cVXTransientBuffer::kCLSID)
