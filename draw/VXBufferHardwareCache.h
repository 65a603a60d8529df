#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXBuffer;

// The device-side copy of a pixel buffer's pixels. A buffer holds one cache (one reference); the draw
// system keeps a registry of live caches and drops device copies that were not used for a while; the 2D
// drawing layer creates caches and refreshes them before drawing. Main thread only.
class cIVXBufferHardwareCache : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0C99579D;

    // Attaches to the buffer (borrowed) and registers with the draw system; false refuses the buffer.
    virtual bool Init(cIVXBuffer* buffer) = 0;
    // Drops the device copy, forgets the buffer and the drawing layer and unregisters.
    virtual void Shutdown() = 0;
    // Builds the device copy now, as Refresh does.
    virtual bool InitCache(uint32_t clock) = 0;
    // Drops the device copy and keeps the attachment.
    virtual void ShutdownCache() = 0;
    // The attached buffer, borrowed.
    virtual cIVXBuffer* GetBuffer() = 0;
    // True when the device copy is missing or out of date.
    virtual bool IsDirty() = 0;
    // The next Refresh uploads again.
    virtual void Invalidate() = 0;
    virtual bool IsAllocated() = 0;
    // Makes the device copy current and records `clock` as the last access.
    virtual bool Refresh(uint32_t clock) = 0;
    virtual uint32_t GetLastAccess() = 0;

protected:
    ~cIVXBufferHardwareCache() = default;
};
