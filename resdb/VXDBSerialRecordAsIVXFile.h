#pragma once

#include <cstdint>

#include "files/KJFile.h"
#include "framework/VXCOMFactory.h"
#include "resdb/VXPersistDB.h"

// A serial record seen as a file, so that code written for files reads and writes records too. The file
// operations mean what cIVXFile says, over the record's bytes and position, with these differences: the
// object cannot open, remove, rename or copy anything and has no path; it counts as open while it holds
// a record; Close ends the record through its segment (which stores a write record) and lets it go.
// Without a record every operation fails.
//
// Positions follow the record: a read record refuses a position equal to its size, so SeekToEnd over it
// answers -1. The count is a plain one that starts at 0; one thread at a time uses the object.
class cIVXDBSerialRecordAsIVXFile : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8A32C0AC;

    // Holds a reference to `record` (null lets the held one go).
    virtual void SetDBSerialRecord(cIVXPersistDBSerialRecord* record) = 0;
    // Borrowed; null when none is held.
    virtual cIVXPersistDBSerialRecord* GetDBSerialRecord() = 0;
    // The same object as a file, borrowed.
    virtual cIVXFile* AsIVXFile() = 0;

    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual int32_t Position() = 0;
    virtual int32_t Length() = 0;
    virtual bool SetLength(int32_t length) = 0;
    virtual int32_t SeekToBegin() = 0;
    virtual int32_t SeekToEnd() = 0;
    virtual int32_t SeekToRelativePosition(int32_t distance) = 0;
    virtual int32_t SeekToPosition(int32_t position) = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual bool Read(void* buffer, uint32_t size) = 0;
    virtual bool ReadWithCount(void* buffer, uint32_t& count) = 0;
    virtual bool Write(const void* buffer, uint32_t size) = 0;
    virtual bool WriteWithCount(const void* buffer, uint32_t& count) = 0;
    virtual bool Flush() = 0;
    virtual bool SysFlush() = 0;
    virtual bool Exists() = 0;
    virtual bool GetOpenModes(int32_t& access, int32_t& creation, int32_t& share) const = 0;
    virtual bool GetBuffering(uint32_t& readSize, uint32_t& writeSize) const = 0;
    virtual bool SetBuffering(uint32_t readSize, uint32_t writeSize) = 0;
    virtual bool Open(int32_t access, int32_t creation, int32_t share) = 0;
    virtual bool Remove() = 0;
    virtual bool Rename(const cIVXString& newPath) = 0;
    virtual bool Copy(const cIVXString& source, bool overwrite) = 0;
    virtual bool Copy(cIVXFile& source, bool overwrite) = 0;
    virtual void GetPath(cIVXString& path) const = 0;
    virtual const cIVXString& GetPath() const = 0;
    virtual const char* GetPathCStr() const = 0;
    virtual void SetPath(const cIVXString& path) = 0;
    virtual void SetPath(const char* path) = 0;

protected:
    ~cIVXDBSerialRecordAsIVXFile() = default;
};

class cVXDBSerialRecordAsIVXFile : public cIVXDBSerialRecordAsIVXFile, public cIVXFile {
public:
    static constexpr uint32_t kCLSID = 0x0A32C0DA;

    // Holds no record.
    cVXDBSerialRecordAsIVXFile();
    // Holds a reference to `record` (may be null).
    explicit cVXDBSerialRecordAsIVXFile(cIVXPersistDBSerialRecord* record);
    cVXDBSerialRecordAsIVXFile(const cVXDBSerialRecordAsIVXFile&) = delete;
    cVXDBSerialRecordAsIVXFile& operator=(const cVXDBSerialRecordAsIVXFile&) = delete;
    // Closes the record when one is held.
    virtual ~cVXDBSerialRecordAsIVXFile();

    // Ids 1 and cIVXDBSerialRecordAsIVXFile::kIID give the object, cIVXFile::kIID its file view.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void SetDBSerialRecord(cIVXPersistDBSerialRecord* record) override;
    cIVXPersistDBSerialRecord* GetDBSerialRecord() override;
    cIVXFile* AsIVXFile() override;

    bool IsOpen() const override;
    // True once a held record was ended and let go (whatever its segment answered).
    bool Close() override;
    int32_t Position() override;
    // 0 without a record.
    int32_t Length() override;
    bool SetLength(int32_t length) override;
    // These return the new position, or -1 when the record refuses it.
    int32_t SeekToBegin() override;
    int32_t SeekToEnd() override;
    int32_t SeekToRelativePosition(int32_t distance) override;
    int32_t SeekToPosition(int32_t position) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    bool Read(void* buffer, uint32_t size) override;
    // `count` is cut to what remains before the end.
    bool ReadWithCount(void* buffer, uint32_t& count) override;
    bool Write(const void* buffer, uint32_t size) override;
    // True whenever a record is held; `count` becomes 0 when the record refused the bytes.
    bool WriteWithCount(const void* buffer, uint32_t& count) override;
    bool Flush() override;
    bool SysFlush() override;
    bool Exists() override;
    // Access from the record's read and write flags, creation kOpenAlways, share kShareRead.
    bool GetOpenModes(int32_t& access, int32_t& creation, int32_t& share) const override;
    // False: there are no buffers.
    bool GetBuffering(uint32_t& readSize, uint32_t& writeSize) const override;
    bool SetBuffering(uint32_t readSize, uint32_t writeSize) override;
    bool Open(int32_t access, int32_t creation, int32_t share) override;
    bool Remove() override;
    bool Rename(const cIVXString& newPath) override;
    bool Copy(const cIVXString& source, bool overwrite) override;
    bool Copy(cIVXFile& source, bool overwrite) override;
    // Leaves `path` as it was.
    void GetPath(cIVXString& path) const override;
    // An empty path.
    const cIVXString& GetPath() const override;
    // Null.
    const char* GetPathCStr() const override;
    void SetPath(const cIVXString& path) override;
    void SetPath(const char* path) override;

private:
    void FinalRelease();
    void ReleaseRecord();

    uint32_t mRefCount = 0;
    cIVXPersistDBSerialRecord* mRecord = nullptr;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXDBSerialRecordAsIVXFile);
