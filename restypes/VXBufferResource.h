#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDBSerialRecord.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceFactory.h"

class cIVXString;

// The older image resource kind (type 0x62B9DA24): a pixel buffer read from a raw buffer record or a
// Windows bitmap, written as a compressed raw buffer record or as a 24-bit bitmap.
class cIVXBufferResource : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x22B9DA52;

    // Holds `buffer` and releases the previous one. True.
    virtual bool SetBuffer(cIVXBuffer* buffer) = 0;
    // The buffer as cIVXBuffer, with a reference; false without one.
    virtual bool GetBuffer(cIVXBuffer** buffer) = 0;
    virtual bool GetBufferAs(uint32_t iid, void** out) = 0;
    // Re-initialises the buffer from the record; bitmaps and 32-bit pixel words take `colorType`, raw
    // pixels their stored type. A refused record leaves the buffer's pixels as they were.
    virtual bool LoadFromSerialRecord(cIVXPersistDBSerialRecord* record, cVXBufferColorType colorType) = 0;
    // Version 2 (compressed raw) or 0x55D4FB53 (a 24-bit bitmap, from 16-bit buffers only); any other
    // version writes nothing and fails.
    virtual bool SaveToSerialRecord(cIVXPersistDBSerialRecord* record, uint32_t version) = 0;

protected:
    ~cIVXBufferResource() = default;
};

class cVXBufferResource : public cVXPersistResource, public cIVXBufferResource {
public:
    static constexpr uint32_t kResourceType = 0x62B9DA24;
    static constexpr uint32_t kVersionBitmap24 = 0x55D4FB53;

    cVXBufferResource();
    ~cVXBufferResource() override;

    // Asks the buffer first, then answers cIVXBufferResource::kIID, then the resource's ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool DebugInstanceTag(cIVXString& tag);
    // Nothing to add: false.
    bool DebugClassTag(cIVXString& tag);
    bool DebugTypeTag(cIVXString& tag);

    bool SetBuffer(cIVXBuffer* buffer) override;
    bool GetBuffer(cIVXBuffer** buffer) override;
    bool GetBufferAs(uint32_t iid, void** out) override;
    bool LoadFromSerialRecord(cIVXPersistDBSerialRecord* record, cVXBufferColorType colorType) override;
    bool SaveToSerialRecord(cIVXPersistDBSerialRecord* record, uint32_t version) override;

private:
    bool LoadBitmap(cIVXPersistDBSerialRecord* record, const uint8_t (&start)[8], cVXBufferColorType colorType);
    bool SaveBitmap24(cIVXPersistDBSerialRecord* record);

    cKJAutoRefCount<cIVXBuffer> mBuffer;
};

// The factory of buffer resources, with loose files, program bitmaps and a stack of write versions.
class cIVXBufferResourceFactory : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA2C72982;

    virtual bool LoadFromFile(const char* path, cIVXBuffer** buffer, bool flag, cVXBufferColorType colorType,
                              bool flag2) = 0;
    // Writes in the current write version; false without a buffer.
    virtual bool SaveToFile(const char* path, cIVXBuffer* buffer) = 0;
    virtual bool LoadFromResourceId(uint32_t id, cIVXBuffer** buffer, bool flag, cVXBufferColorType colorType,
                                    bool flag2) = 0;
    virtual bool LoadFromResourceId(void* module, uint32_t id, cIVXBuffer** buffer) = 0;
    virtual bool LoadFromSerialRecord(cIVXBuffer** buffer, cIVXPersistDBSerialRecord* record, bool flag) = 0;
    virtual bool SaveToSerialRecord(cIVXBuffer* buffer, cIVXPersistDBSerialRecord* record) = 0;
    virtual bool SetColorType(cVXBufferColorType colorType) = 0;
    virtual bool PushWriteVersion(uint32_t version) = 0;
    // False when only one version is left.
    virtual bool PopWriteVersion() = 0;
    virtual uint32_t GetWriteVersion() = 0;

protected:
    ~cIVXBufferResourceFactory() = default;
};

class cVXBufferResourceFactory : public cVXPersistResourceFactory, public cIVXBufferResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0x22B9DA43;

    cVXBufferResourceFactory();

    // Answers cIVXBufferResourceFactory::kIID, then the resource factory's ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool CreateInstance(uint32_t type, uint32_t iid, void** out) override;
    using cVXPersistResourceFactory::CreateInstance;
    bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;

    bool LoadFromFile(const char* path, cIVXBuffer** buffer, bool flag, cVXBufferColorType colorType,
                      bool flag2) override;
    bool SaveToFile(const char* path, cIVXBuffer* buffer) override;
    bool LoadFromResourceId(uint32_t id, cIVXBuffer** buffer, bool flag, cVXBufferColorType colorType,
                            bool flag2) override;
    bool LoadFromResourceId(void* module, uint32_t id, cIVXBuffer** buffer) override;
    bool LoadFromSerialRecord(cIVXBuffer** buffer, cIVXPersistDBSerialRecord* record, bool flag) override;
    bool SaveToSerialRecord(cIVXBuffer* buffer, cIVXPersistDBSerialRecord* record) override;
    bool SetColorType(cVXBufferColorType colorType) override;
    bool PushWriteVersion(uint32_t version) override;
    bool PopWriteVersion() override;
    uint32_t GetWriteVersion() override;

private:
    bool LoadFromBitmapResource(void* module, uint32_t id, cIVXBuffer** buffer, cVXBufferColorType colorType);

    cVXBufferColorType mColorType{cVXBufferColorType::kColorTypeAny16, 16};
    std::vector<uint32_t> mWriteVersions;
};

// A read-only record over one of the program's bitmap resources: a bitmap file header is put in front
// of the resource's bytes.
class cVXDBRecordBitmapRes : public cVXPersistDBSerialRecord {
public:
    cVXDBRecordBitmapRes();
    ~cVXDBRecordBitmapRes() override;

    // False when an image is held already or the resource is missing or empty.
    bool Init(void* module, uint32_t id);

    using cVXPersistDBSerialRecord::GetFieldVoid;
    using cVXPersistDBSerialRecord::SetFieldVoid;
    uint32_t GetSize() override;
    bool GetSize(uint32_t& size);
    // False.
    bool SetSize(uint32_t size) override;
    uint32_t GetPosition() override;
    // Copies when position + length stays within the image.
    bool GetFieldVoid(void* buffer, uint32_t length) override;
    // False.
    bool SetFieldVoid(const void* buffer, uint32_t length) override;
    bool SkipBytes(uint32_t count);

    // The second half of Init: the image from a bitmap resource's bytes (information header, palette,
    // rows), behind a file header made for them. False when an image is held or the bytes are empty.
    bool InitFromResourceBytes(const uint8_t* bytes, uint32_t size);

private:
    std::unique_ptr<uint8_t[]> mImage;
    uint32_t mSize = 0;
    uint32_t mPosition = 0;
};
