#pragma once

#include <cstdint>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"

class cIVXTransientBuffer;

// Implemented by the owners of transient buffers: told when a buffer should give its memory up and
// asked to bring it back.
class cIVXTransientBufferHook : public cIVXUnknown {
public:
    virtual void OnAttach(cIVXTransientBuffer* buffer) = 0;
    // The hook is replaced, or the buffer is going away.
    virtual void OnDetach(cIVXTransientBuffer* buffer) = 0;
    // The buffer was found not ready by a lock or RestoreBuffer: give memory back with SetBuffer and
    // answer true when that was done.
    virtual bool OnRestore(cIVXTransientBuffer* buffer) = 0;
    // The buffer holds outside memory and should let go of it, normally by SetBuffer with no pixels.
    virtual void OnDiscard(cIVXTransientBuffer* buffer) = 0;

protected:
    ~cIVXTransientBufferHook() = default;
};

// A pixel buffer whose memory may belong to someone else and may be taken away and brought back while
// the buffer lives. Every lock counts an access, which the draw system's working-set flush uses to find
// idle buffers. The owner registers the buffer with the draw system; the buffer leaves the draw system's
// registry by itself when it is destroyed.
class cIVXTransientBuffer : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8CF55D38;

    // The buffer's cIVXBuffer, without a reference.
    virtual cIVXBuffer* AsIVXBuffer() = 0;
    // Takes `pixels` (not freed by the buffer) with that stride, size and colour type (at its standard
    // depth); `owner` is held while the memory is in use. Frees memory of the buffer's own first. The
    // buffer is ready when `pixels` is not null. The change counter is not touched.
    virtual void SetBuffer(void* pixels, int32_t stride, uint32_t width, uint32_t height, int32_t colorType,
                           cIVXUnknown* owner) = 0;
    // Asks the hook to take outside memory away (only when ready with outside memory and a hook).
    virtual void DiscardBuffer() = 0;
    // True when ready; otherwise the hook's OnRestore, or false without a hook.
    virtual bool RestoreBuffer() = 0;
    // Installs the hook (held): OnDetach to the old one, OnAttach to the new one; the same hook again
    // does nothing.
    virtual void SetAutoRestoreHook(cIVXTransientBufferHook* hook) = 0;
    // Borrowed.
    virtual cIVXTransientBufferHook* GetAutoRestoreHook() = 0;
    virtual uint32_t GetAccessCounter() = 0;

protected:
    ~cIVXTransientBuffer() = default;
};

// Main thread only; the counters are plain.
class cVXTransientBuffer : public cVXBuffer, public cIVXTransientBuffer {
public:
    static constexpr uint32_t kCLSID = 0x6CF55D22;

    cVXTransientBuffer() = default;
    // Leaves the draw system's registry, DiscardBuffer, OnDetach to the hook, then releases owner and hook.
    ~cVXTransientBuffer() override;

    // cIVXTransientBuffer::kIID gives the transient view; other ids as cVXBuffer answers them.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Restores through the hook when not ready, counts the access, then locks as cVXBuffer does.
    bool Lock(uint32_t flags) override;
    bool InitializeSurfaces() override;
    // Outside memory is only forgotten (with the owner), never freed.
    bool DestroySurfaces() override;

    cIVXBuffer* AsIVXBuffer() override;
    void SetBuffer(void* pixels, int32_t stride, uint32_t width, uint32_t height, int32_t colorType,
                   cIVXUnknown* owner) override;
    void DiscardBuffer() override;
    bool RestoreBuffer() override;
    void SetAutoRestoreHook(cIVXTransientBufferHook* hook) override;
    cIVXTransientBufferHook* GetAutoRestoreHook() override;
    uint32_t GetAccessCounter() override;

private:
    cKJAutoRefCount<cIVXTransientBufferHook> mHook;
    cKJAutoRefCount<cIVXUnknown> mOwner;
    uint32_t mAccessCounter = 0;
    bool mOutsideMemory = false;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXTransientBuffer);
