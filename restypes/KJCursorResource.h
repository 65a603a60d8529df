#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceFactory.h"
#include "restypes/KJCursor.h"

class cIVXPersistDBSerialRecord;

// A cursor stored as a resource (type 0x686AA4B0): the record holds a Windows cursor file whose first
// image becomes a system cursor, or, where the graphic system has no system cursors, a 16-bit cursor
// image with a magenta transparent colour.
class cIVXCursorResource : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x88696706;

    virtual bool SetCursor(cIVXCursor* cursor) = 0;
    // The cursor as cIVXCursor with a reference; false without one.
    virtual bool GetCursor(cIVXCursor** cursor) = 0;
    virtual bool GetCursorAs(uint32_t iid, void** out) = 0;
    // True when the cursor now has a system handle (system cursors) or a buffer. A record with a wrong
    // header, an image past the record or a bit count other than 1 changes nothing and fails.
    virtual bool LoadFromSerialRecord(cIVXPersistDBSerialRecord* record) = 0;

protected:
    ~cIVXCursorResource() = default;
};

class cKJCursorResource : public cVXPersistResource, public cIVXCursorResource {
public:
    static constexpr uint32_t kResourceType = 0x686AA4B0;
    // Only cursors of this size are made from a record.
    static constexpr uint32_t kCursorSide = 32;

    // Makes the cursor through the component registry (null when that fails).
    cKJCursorResource();
    ~cKJCursorResource() override;

    // Asks the cursor first, then answers cIVXCursorResource::kIID, then the resource's ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool SetCursor(cIVXCursor* cursor) override;
    bool GetCursor(cIVXCursor** cursor) override;
    bool GetCursorAs(uint32_t iid, void** out) override;
    bool LoadFromSerialRecord(cIVXPersistDBSerialRecord* record) override;

    // The Win32 call that makes a system cursor from the two planes (top row first). Tests put a
    // recording one in front of it; null restores the Win32 emulation's CreateCursor.
    using tCreateCursorFunction = void* (*)(void* instance, int hotSpotX, int hotSpotY, int width, int height,
                                            const void* andPlane, const void* xorPlane);
    static void SetCreateCursorFunction(tCreateCursorFunction create);

private:
    cKJAutoRefCount<cIVXCursor> mCursor;
};

class cIVXCursorResourceFactory : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x08696779;

    // Loads a cursor straight from a record (one reference in `cursor`).
    virtual bool LoadFromSerialRecord(cIVXCursor** cursor, cIVXPersistDBSerialRecord* record) = 0;

protected:
    ~cIVXCursorResourceFactory() = default;
};

class cKJCursorResourceFactory : public cVXPersistResourceFactory, public cIVXCursorResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0xC8696797;

    // Answers cIVXCursorResourceFactory::kIID, then the resource factory's ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Type 0x686AA4B0 only.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out) override;
    using cVXPersistResourceFactory::CreateInstance;
    bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    // Cursor resources are never written: false.
    bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    bool LoadFromSerialRecord(cIVXCursor** cursor, cIVXPersistDBSerialRecord* record) override;
};
