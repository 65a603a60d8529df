#pragma once

#include <cstdint>
#include <memory>

#include "files/KJStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOMFactory.h"
#include "resdb/VXPersistDB.h"
#include "text/KJString.h"

// The game family's in-memory record: one resource record held whole in a growable buffer that is at once
// an output stream, an input stream and a database record. The front of the buffer may be reserved as a
// header (H bytes); every position and size the record reports counts from the end of that header, and a
// record holding fewer bytes than its header has size 0 and fails every read.
class cIQVPersistDBRecord : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3B2271C0;

    // Borrowed (no reference added).
    virtual cIVXOStream* AsIVXOStream() = 0;
    virtual cIVXIStream* AsIVXIStream() = 0;
    virtual cIVXSerializableStream* AsIVXSerializableStream() = 0;
    virtual cIVXPersistDBRecord* AsIVXPersistDBRecord() = 0;
    virtual bool Init(bool littleEndian) = 0;
    // Frees the buffer; size, allocation and read position become 0.
    virtual bool Shutdown() = 0;
    // The first byte after the header.
    virtual const uint8_t* GetDataStart() const = 0;
    virtual uint32_t GetCurrentSize() const = 0;
    virtual const uint8_t* GetHeaderStart() = 0;
    virtual uint32_t GetHeaderSize() = 0;
    // Moves no data.
    virtual void SetHeaderSize(uint32_t size) = 0;
    // Makes the buffer hold position + H bytes and puts the write end there.
    virtual bool SetWritePosition(uint32_t position) = 0;
    virtual uint32_t GetWritePosition() = 0;
    virtual void SetReadPosition(uint32_t position) = 0;
    virtual uint32_t GetReadPosition() = 0;
    // Appends at the write end.
    virtual bool SetVoid(const void* bytes, uint32_t count) = 0;
    // Appends `count` copies of `value`.
    virtual bool Fill(uint8_t value, uint32_t count) = 0;
    // A zero-terminated text at the read position, which then moves past it to an even place counted from
    // the buffer start. False, with `text` untouched and the error flag set, when no terminator lies inside
    // the written data.
    virtual bool ReadLegacyString(cIVXString& text) = 0;
    // Makes the buffer hold size + H bytes and puts the write end there; false when it cannot grow.
    virtual bool Allocate(uint32_t size) = 0;
    virtual bool SetRecordName(const cIVXString& name) = 0;
    // The held name, or the one at the header's start; false when there is none.
    virtual bool GetRecordName(cIVXString& name) = 0;
    virtual cVXPersistResourceKey GetKey() = 0;
    virtual void SetKey(const cVXPersistResourceKey& key) = 0;
    virtual void SetOpenForWrite(bool open) = 0;
    virtual bool IsOpenForWrite() = 0;

protected:
    ~cIQVPersistDBRecord() = default;
};

// The record. Created with little-endian data by class id 0x2B70A71B and by the persistence system.
// Nothing is ever written to a segment by the record itself: its owner copies the bytes out and stores
// them before closing it. Close and Abort free the buffer. One thread at a time.
class cQVPersistDBRecord : public cKJOStream,
                           public cKJIStream,
                           public cIVXSerializableStream,
                           public cIQVPersistDBRecord,
                           public cIVXPersistDBRecord {
public:
    static constexpr uint32_t kCLSID = 0x2B70A71B;

    explicit cQVPersistDBRecord(bool littleEndian);
    ~cQVPersistDBRecord() override;

    // 0x3B2271C0 and 0xE56B8F03, then the stream interfaces (serialisable, output, input) and 1.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Streams.
    bool Flush() override;
    bool SetVoid(const void* bytes, uint32_t count) override;
    bool GetError() override;
    bool Skip(uint32_t count) override;
    bool GetVoid(void* bytes, uint32_t count) override;
    // The whole buffer, header included: a 32-bit size and the bytes.
    bool Write(cIVXOStream& target) const override;
    bool Read(cIVXIStream& source) override;
    uint32_t GetVXCLSID() const override;

    // cIQVPersistDBRecord.
    cIVXOStream* AsIVXOStream() override;
    cIVXIStream* AsIVXIStream() override;
    cIVXSerializableStream* AsIVXSerializableStream() override;
    cIVXPersistDBRecord* AsIVXPersistDBRecord() override;
    bool Init(bool littleEndian) override;
    bool Shutdown() override;
    const uint8_t* GetDataStart() const override;
    uint32_t GetCurrentSize() const override;
    uint32_t GetAllocatedSize() const override;
    const uint8_t* GetHeaderStart() override;
    uint32_t GetHeaderSize() override;
    void SetHeaderSize(uint32_t size) override;
    bool SetWritePosition(uint32_t position) override;
    uint32_t GetWritePosition() override;
    void SetReadPosition(uint32_t position) override;
    uint32_t GetReadPosition() override;
    bool Fill(uint8_t value, uint32_t count) override;
    bool ReadLegacyString(cIVXString& text) override;
    bool Allocate(uint32_t size) override;
    bool SetRecordName(const cIVXString& name) override;
    bool GetRecordName(cIVXString& name) override;
    cVXPersistResourceKey GetKey() override;
    void SetKey(const cVXPersistResourceKey& key) override;
    void SetOpenForWrite(bool open) override;
    bool IsOpenForWrite() override;

    // cIVXPersistDBRecord.
    // Always 3: readable and writable.
    int32_t GetAccessFlags() override;
    // Both free the buffer; true.
    bool Close() override;
    bool Abort() override;
    bool GetFieldVoid(void* buffer, uint32_t size) override;
    bool SetFieldVoid(const void* buffer, uint32_t size) override;
    uint32_t GetSize() override;
    // Records do not change size this way: false.
    bool SetSize(uint32_t size) override;
    uint32_t GetPosition() override;
    bool SeekAbsolute(uint32_t position) override;
    bool SeekRelative(int32_t distance) override;
    bool GetParentSegment(uint32_t iid, void** out) override;
    // Holds a reference to the new segment.
    void SetParentSegment(cIVXPersistDBSegment* segment) override;
    bool GetUserFlags(uint8_t mask) override;
    void SetUserFlags(uint8_t mask, bool on) override;

    // Ignores its argument.
    void SetAccessFlags(int32_t flags);
    uint32_t GetType() { return mKey.type; }
    uint32_t GetGroup() { return mKey.group; }
    uint32_t GetInstance() { return mKey.instance; }
    bool SetType(uint32_t type);
    bool SetGroup(uint32_t group);
    bool SetInstance(uint32_t instance);

private:
    // Makes the buffer hold at least `size` bytes; false (buffer unchanged) when memory runs out.
    bool Reserve(uint64_t size);
    void FreeBuffer();

    std::unique_ptr<uint8_t[]> mBuffer;
    uint32_t mWritten = 0;
    uint32_t mAllocated = 0;
    uint32_t mReadPosition = 0;
    bool mError = false;

    uint32_t mHeaderSize = 0;
    bool mOpenForWrite = false;
    cVXPersistResourceKey mKey;
    bool mHasName = false;
    cKJString mName;
    cKJAutoRefCount<cIVXPersistDBSegment> mParent;
    uint8_t mUserFlags = 0;
};

VXCOM_DECLARE_FACTORY_PAIR(cQVPersistDBRecord);
