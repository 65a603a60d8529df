#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXString;
class cIVXVariant;
class cIVXPersistDBRecord;

// Translates keys between a segment's stored (local) keys and the keys the rest of the system sees
// (global). A translation that finds nothing returns false and leaves the out key untouched.
class cIVXPersistDBSegmentNamespace : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xAD095A01;

    virtual bool TranslateToLocalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey& localKey) = 0;
    virtual bool TranslateToGlobalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey& globalKey) = 0;
    // 0xFFFFFFFF when unset.
    virtual uint32_t GetNamespaceID() = 0;
    virtual void SetNamespaceID(uint32_t id) = 0;

protected:
    ~cIVXPersistDBSegmentNamespace() = default;
};

// One store of resource records: a package file, a folder of loose files or a folder of packages.
// Every public record operation takes the segment's recursive lock; Lock and Unlock hold it across
// several calls. Reference counts are atomic, so a segment may be shared between threads.
class cIVXPersistDBSegment : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x656B8F0C;

    // Access flags of OpenRecord.
    static constexpr int32_t kAccessRead = 1;
    static constexpr int32_t kAccessWrite = 2;
    static constexpr int32_t kAccessReadWrite = 3;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool Open(bool forReading, bool forWriting) = 0;
    virtual bool AutoOpen(bool forReading, bool forWriting) = 0;
    virtual bool IsOpen() = 0;
    virtual bool IsWritable() = 0;
    virtual bool Close() = 0;
    virtual bool Flush() = 0;
    virtual bool GetPath(cIVXString& path) = 0;
    virtual bool SetPath(const cIVXString& path) = 0;
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;
    virtual uint32_t GetSegmentID() = 0;
    virtual void SetSegmentID(uint32_t id) = 0;
    // Holds a reference to the cache segment (or none with null).
    virtual void SetSegmentCache(cIVXPersistDBSegment* cacheSegment) = 0;
    virtual uint32_t GetRecordCount(cIVXPersistResourceKeyFilter* filter) = 0;
    // Appends the keys that pass the filter to `keys` (when given) and returns their number.
    virtual uint32_t GetResourceKeyList(cVXPersistResourceKeyList* keys, cIVXPersistResourceKeyFilter* filter) = 0;
    virtual bool TestForRecord(const cVXPersistResourceKey& key) = 0;
    virtual uint32_t GetRecordSize(const cVXPersistResourceKey& key) = 0;
    // On success `*record` holds a new reference for the caller.
    virtual bool OpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record, int32_t accessFlags) = 0;
    virtual bool CreateNewRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record) = 0;
    // Commits the record's content.
    virtual bool CloseRecord(cIVXPersistDBRecord* record) = 0;
    // Drops the record's changes.
    virtual bool AbortRecord(cIVXPersistDBRecord* record) = 0;
    virtual bool DeleteRecord(const cVXPersistResourceKey& key) = 0;
    // `size` is the buffer's capacity in and the bytes read out; the result's meaning belongs to the
    // segment kind.
    virtual uint32_t ReadRecord(const cVXPersistResourceKey& key, void* buffer, uint32_t& size) = 0;
    virtual bool WriteRecord(const cVXPersistResourceKey& key, const void* buffer, uint32_t size) = 0;
    virtual uint32_t GetSegmentChangeID() = 0;
    virtual bool GetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId) = 0;
    // Holds a reference to the namespace (or none with null).
    virtual bool SetNamespace(cIVXPersistDBSegmentNamespace* keyNamespace) = 0;
    // On success `*keyNamespace` holds a new reference.
    virtual bool GetNamespace(cIVXPersistDBSegmentNamespace** keyNamespace) = 0;

protected:
    ~cIVXPersistDBSegment() = default;
};

// An open record of a segment: a byte sequence with a current position. GetFieldVoid copies bytes from
// the position and advances, failing when fewer remain; SetFieldVoid writes at the position,
// extending the record. Records are not locked: one thread at a time uses a record.
class cIVXPersistDBRecord : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE56B8F03;

    virtual cVXPersistResourceKey GetKey() = 0;
    virtual void SetKey(const cVXPersistResourceKey& key) = 0;
    virtual int32_t GetAccessFlags() = 0;
    // Commit or discard through the parent segment; false without a parent.
    virtual bool Close() = 0;
    virtual bool Abort() = 0;
    virtual bool GetFieldVoid(void* buffer, uint32_t size) = 0;
    virtual bool SetFieldVoid(const void* buffer, uint32_t size) = 0;
    virtual uint32_t GetSize() = 0;
    virtual bool SetSize(uint32_t size) = 0;
    virtual uint32_t GetPosition() = 0;
    virtual bool SeekAbsolute(uint32_t position) = 0;
    virtual bool SeekRelative(int32_t distance) = 0;
    // The parent segment's QueryInterface; false without a parent.
    virtual bool GetParentSegment(uint32_t iid, void** out) = 0;
    virtual void SetParentSegment(cIVXPersistDBSegment* segment) = 0;
    // True when every bit of the mask is set.
    virtual bool GetUserFlags(uint8_t mask) = 0;
    virtual void SetUserFlags(uint8_t mask, bool on) = 0;

protected:
    ~cIVXPersistDBRecord() = default;
};

// A record read and written as typed fields in a chosen byte order. Every getter and setter returns
// false when its bytes cannot be read or written.
class cIVXPersistDBSerialRecord : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC56B8F08;

    // The same object as a record, borrowed (no reference added).
    virtual cIVXPersistDBRecord* AsIVXPersistDBRecord() = 0;

    virtual bool GetFieldUint8(uint8_t& value) = 0;
    virtual bool GetFieldUint8(uint8_t* values, uint32_t count) = 0;
    virtual bool GetFieldSint8(int8_t& value) = 0;
    virtual bool GetFieldSint8(int8_t* values, uint32_t count) = 0;
    virtual bool GetFieldUint16(uint16_t& value) = 0;
    virtual bool GetFieldUint16(uint16_t* values, uint32_t count) = 0;
    virtual bool GetFieldSint16(int16_t& value) = 0;
    virtual bool GetFieldSint16(int16_t* values, uint32_t count) = 0;
    virtual bool GetFieldUint32(uint32_t& value) = 0;
    virtual bool GetFieldUint32(uint32_t* values, uint32_t count) = 0;
    virtual bool GetFieldSint32(int32_t& value) = 0;
    virtual bool GetFieldSint32(int32_t* values, uint32_t count) = 0;
    virtual bool GetFieldUint64(uint64_t& value) = 0;
    virtual bool GetFieldUint64(uint64_t* values, uint32_t count) = 0;
    virtual bool GetFieldSint64(int64_t& value) = 0;
    virtual bool GetFieldSint64(int64_t* values, uint32_t count) = 0;
    virtual bool GetFieldFloat32(float& value) = 0;
    virtual bool GetFieldFloat32(float* values, uint32_t count) = 0;
    virtual bool GetFieldFloat64(double& value) = 0;
    virtual bool GetFieldFloat64(double* values, uint32_t count) = 0;
    virtual bool GetFieldString(cIVXString& text) = 0;
    // Reads type, group and instance; the key's resource number is left as it was.
    virtual bool GetFieldResKey(cVXPersistResourceKey& key) = 0;
    // On success `*variant` holds a new reference for the caller.
    virtual bool GetFieldVariant(cIVXVariant** variant) = 0;
    virtual bool GetFieldVoid(void* buffer, uint32_t size) = 0;

    virtual bool SetFieldUint8(uint8_t value) = 0;
    virtual bool SetFieldUint8(const uint8_t* values, uint32_t count) = 0;
    virtual bool SetFieldSint8(int8_t value) = 0;
    virtual bool SetFieldSint8(const int8_t* values, uint32_t count) = 0;
    virtual bool SetFieldUint16(uint16_t value) = 0;
    virtual bool SetFieldUint16(const uint16_t* values, uint32_t count) = 0;
    virtual bool SetFieldSint16(int16_t value) = 0;
    virtual bool SetFieldSint16(const int16_t* values, uint32_t count) = 0;
    virtual bool SetFieldUint32(uint32_t value) = 0;
    virtual bool SetFieldUint32(const uint32_t* values, uint32_t count) = 0;
    virtual bool SetFieldSint32(int32_t value) = 0;
    virtual bool SetFieldSint32(const int32_t* values, uint32_t count) = 0;
    virtual bool SetFieldUint64(uint64_t value) = 0;
    virtual bool SetFieldUint64(const uint64_t* values, uint32_t count) = 0;
    virtual bool SetFieldSint64(int64_t value) = 0;
    virtual bool SetFieldSint64(const int64_t* values, uint32_t count) = 0;
    virtual bool SetFieldFloat32(float value) = 0;
    virtual bool SetFieldFloat32(const float* values, uint32_t count) = 0;
    virtual bool SetFieldFloat64(double value) = 0;
    virtual bool SetFieldFloat64(const double* values, uint32_t count) = 0;
    virtual bool SetFieldString(const cIVXString& text) = 0;
    // Writes type, group and instance: 12 bytes.
    virtual bool SetFieldResKey(const cVXPersistResourceKey& key) = 0;
    virtual bool SetFieldVariant(const cIVXVariant& variant) = 0;
    virtual bool SetFieldVoid(const void* buffer, uint32_t size) = 0;

    virtual uint32_t GetSize() = 0;
    virtual bool SetSize(uint32_t size) = 0;
    virtual uint32_t GetPosition() = 0;
    virtual bool SeekAbsolute(uint32_t position) = 0;
    virtual bool SeekRelative(int32_t distance) = 0;

protected:
    ~cIVXPersistDBSerialRecord() = default;
};
