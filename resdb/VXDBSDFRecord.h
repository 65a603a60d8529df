#pragma once

#include <cstdint>
#include <memory>

#include "files/KJFile.h"
#include "resdb/VXPersistDBSerialRecord.h"
#include "text/KJString.h"

// The record of one loose file of a directory-backed segment, read or written through 4096-byte
// buffers, with the typed fields of the serial-record base (little-endian) over the file's bytes.
class cKJAtomicFile;

class cIVXPersistDBSDFRecord : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x856C8D04;

    // Access modes (`dbsdfFlags`).
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeRead = 1;
    static constexpr int32_t kModeWrite = 2;  // rewrites an existing file
    static constexpr int32_t kModeCreate = 3; // creates a file that must not exist

    enum eSeekMethod : int32_t { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };

    virtual uint32_t GetSize() = 0;
    virtual bool GetFieldVoid(void* buffer, uint32_t size) = 0;
    virtual bool SetFieldVoid(const void* buffer, uint32_t size) = 0;
    // The number of bytes read (only while open for reading) or written (only while open for writing).
    virtual uint32_t Read(void* buffer, uint32_t size) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t size) = 0;
    // 0 and false when not open.
    virtual bool Tell(uint32_t& position) = 0;
    // Any mode; false when `position` lies beyond the file's length.
    virtual bool Seek(int32_t position, eSeekMethod method) = 0;
    virtual bool Flush() = 0;
    // A new string holding one reference: the record's full path, its name with extension, its extension.
    virtual bool GetPath(cIVXString** path) = 0;
    virtual bool GetName(cIVXString** name) = 0;
    virtual bool GetExtension(cIVXString** extension) = 0;
    // Opens the file at `path` in `mode`; false when already open or when the file does not open.
    virtual bool Init(const cVXPersistResourceKey& key, const cIVXString& path, int32_t mode) = 0;
    // Commits: a rewrite replaces the old file only now. False when the commit failed; the old file then
    // stays as it was.
    virtual bool CloseInternal() = 0;
    // Drops what was written: a rewrite leaves the old file as it was, a new file is deleted.
    virtual bool AbortInternal() = 0;

protected:
    ~cIVXPersistDBSDFRecord() = default;
};

// A rewrite (mode 2) writes a temporary file in the record's folder and renames it over the old file on
// close, so the old bytes are on disk, whole, until the new ones are. A record belongs to one thread at a
// time (its segment's lock); destroying a record that is still open aborts it.
class cVXDBSDFRecord : public cIVXPersistDBSDFRecord, public cVXPersistDBSerialRecord {
public:
    static constexpr uint32_t kBufferSize = 4096;

    // `segment` (may be null) gets a reference through the record base.
    explicit cVXDBSDFRecord(cIVXPersistDBSegment* segment);
    ~cVXDBSDFRecord() override;

    // Answers cIVXPersistDBSDFRecord::kIID, then what the serial-record base answers.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    using cVXPersistDBSerialRecord::GetFieldVoid;
    using cVXPersistDBSerialRecord::SetFieldVoid;
    uint32_t GetSize() override;
    bool GetFieldVoid(void* buffer, uint32_t size) override;
    bool SetFieldVoid(const void* buffer, uint32_t size) override;
    uint32_t Read(void* buffer, uint32_t size) override;
    uint32_t Write(const void* buffer, uint32_t size) override;
    bool Tell(uint32_t& position) override;
    bool Seek(int32_t position, eSeekMethod method) override;
    bool Flush() override;
    bool GetPath(cIVXString** path) override;
    bool GetName(cIVXString** name) override;
    bool GetExtension(cIVXString** extension) override;
    bool Init(const cVXPersistResourceKey& key, const cIVXString& path, int32_t mode) override;
    bool CloseInternal() override;
    bool AbortInternal() override;

    cIVXPersistDBRecord* AsIVXPersistDBRecord() override;
    bool SetSize(uint32_t size) override;
    uint32_t GetPosition() override;
    // Only while open for reading.
    bool SeekAbsolute(uint32_t position) override;
    bool SeekRelative(int32_t distance) override;

    int32_t GetMode() const { return mMode; }
    bool IsWriter() const { return mMode == kModeWrite || mMode == kModeCreate; }
    // The path the record stands for (not the temporary file of a rewrite).
    const cKJString& GetRecordPath() const { return mPath; }

private:
    cKJFile mFile;
    cKJString mPath;
    // The save through a temporary file of a rewrite; none otherwise.
    std::unique_ptr<cKJAtomicFile> mRewrite;
    bool mOpen = false;
    int32_t mMode = kModeNone;
};
