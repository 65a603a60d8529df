#pragma once

#include <cstdint>
#include <vector>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceFactory.h"

class cIVXPersistDBSerialRecord;
class cIVXString;

// An image buffer resource (type 0x856DDBAC): a pixel buffer read from a record holding a Windows bitmap
// or a Targa image, converted into the resource's colour type.
class cIVXPersistBufferResource : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x06F1568E;

    // Asks the buffer for `iid`; false without a buffer.
    virtual bool GetBuffer(uint32_t iid, void** out) = 0;
    // The buffer with a reference added, or null.
    virtual cIVXBuffer* GetBuffer() = 0;
    virtual void SetBuffer(cIVXBuffer* buffer) = 0;

protected:
    ~cIVXPersistBufferResource() = default;
};

class cVXPersistBufferResource : public cVXPersistResource, public cIVXPersistBufferResource {
public:
    static constexpr uint32_t kResourceType = 0x856DDBAC;

    // Makes the buffer (uninitialised). Every image loaded is converted to `colorType`.
    explicit cVXPersistBufferResource(cVXBufferColorType colorType);
    ~cVXPersistBufferResource() override;

    // Answers cIVXPersistBufferResource::kIID, then the resource's ids, then whatever the buffer answers.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool GetBuffer(uint32_t iid, void** out) override;
    cIVXBuffer* GetBuffer() override;
    void SetBuffer(cIVXBuffer* buffer) override;

    bool DebugInstanceTag(cIVXString& tag);
    // "cQX3Buffer : ".
    bool DebugClassTag(cIVXString& tag);
    bool DebugTypeTag(cIVXString& tag);

    cVXBufferColorType GetColorType() const { return mColorType; }

    // A bitmap, else a Targa image, from the record's start into the (not yet ready) buffer. Nothing is
    // changed when the data are refused.
    bool LoadFromRecord(cIVXPersistDBSerialRecord* record, bool flag = false);
    bool LoadBMPFromRecord(cIVXPersistDBSerialRecord* record, bool flag = false);
    bool LoadTGAFromRecord(cIVXPersistDBSerialRecord* record, bool flag = false);
    // A bitmap file into the buffer in `colorType`.
    bool LoadFromFile(const char* path, bool flag, cVXBufferColorType colorType, bool flag2 = false);

private:
    cKJAutoRefCount<cIVXBuffer> mBuffer;
    cVXBufferColorType mColorType;
    std::vector<uint32_t> mDitherScratch;
};

// The factory of image buffer resources; it also reads and writes raw buffer records.
class cIVXPersistBufferResourceFactory : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x656DDC26;

    // Loads a bitmap file into a new buffer (one reference in `buffer`).
    virtual bool LoadFromFile(const char* path, cIVXBuffer** buffer, bool flag, int32_t colorType, bool flag2) = 0;
    // Not supported: false.
    virtual bool SaveToFile(const char* path, cIVXBuffer* buffer) = 0;
    // The program's bitmap resources; none exist here, so false.
    virtual bool LoadFromResourceId(uint32_t id, cIVXBuffer** buffer, bool flag, int32_t colorType, bool flag2) = 0;
    // A raw buffer record (versions 1, 2 and the 32-bit pixel-word form) into a new buffer.
    virtual bool LoadFromSerialRecord(cIVXBuffer** buffer, cIVXPersistDBSerialRecord* record, bool flag) = 0;
    virtual bool SaveToSerialRecord(cIVXBuffer* buffer, cIVXPersistDBSerialRecord* record, bool compress) = 0;
    virtual void SetColorType(cVXBufferColorType colorType) = 0;

protected:
    ~cIVXPersistBufferResourceFactory() = default;
};

class cVXPersistBufferResourceFactory : public cVXPersistResourceFactory, public cIVXPersistBufferResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0x656DDC30;
    // The version word of the record form that holds 32-bit pixel words.
    static constexpr uint32_t kVersionPixelWords = 0x856DDBAC;

    cVXPersistBufferResourceFactory() = default;

    // Answers cIVXPersistBufferResourceFactory::kIID, then the resource factory's ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Type 0x856DDBAC only, in the default colour type.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out) override;
    // Type 0x856DDBAC only, in `colorType` with its depth.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t colorType, cIVXUnknown* outer) override;
    using cVXPersistResourceFactory::CreateInstance;
    // Loads the record into a scratch resource and, on success, re-initialises the resource's buffer with
    // the image; a refused record leaves the buffer as it was.
    bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    // Not supported: false.
    bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;

    bool LoadFromFile(const char* path, cIVXBuffer** buffer, bool flag, int32_t colorType, bool flag2) override;
    bool SaveToFile(const char* path, cIVXBuffer* buffer) override;
    bool LoadFromResourceId(uint32_t id, cIVXBuffer** buffer, bool flag, int32_t colorType, bool flag2) override;
    bool LoadFromSerialRecord(cIVXBuffer** buffer, cIVXPersistDBSerialRecord* record, bool flag) override;
    bool SaveToSerialRecord(cIVXBuffer* buffer, cIVXPersistDBSerialRecord* record, bool compress) override;
    void SetColorType(cVXBufferColorType colorType) override;

private:
    cVXBufferColorType mColorType{cVXBufferColorType::kColorTypeAny, 0};
};
