#pragma once

#include <cstdint>
#include <vector>

#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"

class HANDLE_Mac;

// A file seen through its current position: the program's files and the resource database's records
// viewed as files implement this interface alike.
//
// Positions and lengths are 32-bit signed: a file is limited to what such a position can address.
// Booleans are true on success. After a failure the object keeps the last host error as a framework code
// (kErrorNone, kErrorAlreadyExists, kErrorAccessDenied, else the host's number). A file object is used by
// one thread at a time and has no lock; its reference count is a plain count.
class cIVXFile : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE0203645;

    // Access bits of Open.
    static constexpr int32_t kAccessRead = 1;
    static constexpr int32_t kAccessWrite = 2;
    static constexpr int32_t kAccessReadWrite = kAccessRead | kAccessWrite;

    // Creation modes of Open.
    static constexpr int32_t kCreateNew = 0;        // fails when the file exists
    static constexpr int32_t kCreateAlways = 1;     // replaces an existing file
    static constexpr int32_t kOpenExisting = 2;     // fails when the file is missing
    static constexpr int32_t kOpenAlways = 3;       // creates the file when missing
    static constexpr int32_t kTruncateExisting = 4; // an existing file, cut to length 0

    // Share bits of Open.
    static constexpr int32_t kShareNone = 0;
    static constexpr int32_t kShareRead = 1;
    static constexpr int32_t kShareReadWrite = 2;

    // Origins of Seek.
    static constexpr int32_t kSeekBegin = 0;
    static constexpr int32_t kSeekCurrent = 1;
    static constexpr int32_t kSeekEnd = 2;

    // Framework error codes kept after a failure.
    static constexpr uint32_t kErrorNone = 0x20000000;
    static constexpr uint32_t kErrorAlreadyExists = 0x20000001;
    static constexpr uint32_t kErrorAccessDenied = 0x20000002;

    // Opens the path with the given access bits, creation mode and share bits. An object that is already
    // open answers true and keeps its handle and modes. An unknown creation mode fails at once.
    virtual bool Open(int32_t access, int32_t creation, int32_t share) = 0;
    virtual bool IsOpen() const = 0;
    // Writes out pending data and closes. False when the file was not open, or when pending data could
    // not be written (the file is closed all the same).
    virtual bool Close() = 0;
    // The current position; -1 when not open.
    virtual int32_t Position() = 0;
    // The length, counting data still waiting in a write buffer; -1 on failure.
    virtual int32_t Length() = 0;
    // Cuts or extends the file to `length`; the position becomes `length` (or where the host left it).
    virtual bool SetLength(int32_t length) = 0;
    // These return the new position, -1 when not open. A move the host refuses (before the start of the
    // file) leaves the position where it was and returns that.
    virtual int32_t SeekToBegin() = 0;
    virtual int32_t SeekToEnd() = 0;
    virtual int32_t SeekToRelativePosition(int32_t distance) = 0;
    virtual int32_t SeekToPosition(int32_t position) = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    // True only when all `size` bytes were read.
    virtual bool Read(void* buffer, uint32_t size) = 0;
    // Reads up to `count` bytes; `count` becomes the number read. The end of the file is no failure.
    virtual bool ReadWithCount(void* buffer, uint32_t& count) = 0;
    // True only when all `size` bytes were accepted.
    virtual bool Write(const void* buffer, uint32_t size) = 0;
    // `count` becomes the number of bytes accepted (buffered writes accept all of them).
    virtual bool WriteWithCount(const void* buffer, uint32_t& count) = 0;
    // Writes out the write buffer; false when not open or when that write failed.
    virtual bool Flush() = 0;
    // Asks the host to put the file's data on disk; data still in the write buffer is not included.
    virtual bool SysFlush() = 0;
    // Closes the file when open and deletes it.
    virtual bool Remove() = 0;
    // Closes the file when open and moves it to `newPath`. On success the object's path becomes
    // `newPath`; a failed rename keeps the old path, which still names the file.
    virtual bool Rename(const cIVXString& newPath) = 0;
    virtual bool Exists() = 0;
    // Copies the file at `source` (or at the other file's path) onto this object's path; an existing
    // file there is replaced only with `overwrite`.
    virtual bool Copy(const cIVXString& source, bool overwrite) = 0;
    virtual bool Copy(cIVXFile& source, bool overwrite) = 0;
    virtual void GetPath(cIVXString& path) const = 0;
    // Borrowed; valid until the path changes.
    virtual const cIVXString& GetPath() const = 0;
    virtual const char* GetPathCStr() const = 0;
    // Replaces the path; an open handle stays open on the old file. A null pointer changes nothing.
    virtual void SetPath(const cIVXString& path) = 0;
    virtual void SetPath(const char* path) = 0;
    // False when not open; else the modes Open was given.
    virtual bool GetOpenModes(int32_t& access, int32_t& creation, int32_t& share) const = 0;
    virtual bool GetBuffering(uint32_t& readSize, uint32_t& writeSize) const = 0;
    // Sizes in bytes, 0 for none; see cKJFile for how they are normalised. Always true.
    virtual bool SetBuffering(uint32_t readSize, uint32_t writeSize) = 0;

protected:
    ~cIVXFile() = default;
};

// One file of the host file system, named by a DOS-style path in UTF-8, read and written through optional
// read and write buffers. New objects are unbuffered, closed, with a reference count of 0.
//
// Buffer sizes given to SetBuffering are normalised: 0xFFFFFFFF becomes 0, the lowest bit is cleared, a
// size from 1 to 3 becomes 4 after that (so 1 means none), and sizes above kMaxBufferSize are cut to it.
// Buffers are allocated at first use. Reads of more than twice the read-buffer size go straight into the
// caller's buffer; seeks inside the filled read buffer cost no host call.
//
// The class-level helpers take DOS-style paths and hold no state; they may be called from any thread.
class cKJFile : public cIVXFile {
public:
    static constexpr uint32_t kCLSID = 0xEB0ABB55;
    static constexpr uint32_t kMaxBufferSize = 2048000;

    // Tests of GetAttribute and settings of SetAttribute.
    static constexpr uint32_t kAttributeAny = 0x0001;       // holds for every readable path
    static constexpr uint32_t kAttributeWritable = 0x0002;  // read-only clear; setting it clears read-only
    static constexpr uint32_t kAttributeDirectory = 0x0008; // test only
    static constexpr uint32_t kAttributeLink = 0x0010;      // extension ".lnk"; test only
    static constexpr uint32_t kAttributeArchive = 0x0020;
    static constexpr uint32_t kAttributeHidden = 0x0040;
    static constexpr uint32_t kAttributeSystem = 0x0080;
    static constexpr uint32_t kAttributeNoLinkTest = 0x0400; // skips the ".lnk" test
    static constexpr uint32_t kAttributeReadOnly = 0x1000;

    enum TimeType : int32_t {
        kTimeCreation = 1, // the status-change time
        kTimeModification = 2,
        kTimeAccess = 3,
    };

    cKJFile();
    explicit cKJFile(const cIVXString& path);
    // A null pointer leaves the path empty.
    explicit cKJFile(const char* path);
    cKJFile(const cKJFile&) = delete;
    cKJFile& operator=(const cKJFile&) = delete;
    // Closes the file when open, writing out pending data.
    virtual ~cKJFile();

    // Answers cIVXFile::kIID and cIVXUnknown::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Open(int32_t access, int32_t creation, int32_t share) override;
    bool IsOpen() const override;
    bool Close() override;
    int32_t Position() override;
    // A file opened without write access asks the host once; a file open for writing every time.
    int32_t Length() override;
    bool SetLength(int32_t length) override;
    int32_t SeekToBegin() override;
    int32_t SeekToEnd() override;
    int32_t SeekToRelativePosition(int32_t distance) override;
    int32_t SeekToPosition(int32_t position) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    bool Read(void* buffer, uint32_t size) override;
    bool ReadWithCount(void* buffer, uint32_t& count) override;
    bool Write(const void* buffer, uint32_t size) override;
    bool WriteWithCount(const void* buffer, uint32_t& count) override;
    bool Flush() override;
    bool SysFlush() override;
    bool Remove() override;
    bool Rename(const cIVXString& newPath) override;
    bool Exists() override;
    bool Copy(const cIVXString& source, bool overwrite) override;
    bool Copy(cIVXFile& source, bool overwrite) override;
    void GetPath(cIVXString& path) const override;
    const cIVXString& GetPath() const override;
    const char* GetPathCStr() const override;
    void SetPath(const cIVXString& path) override;
    void SetPath(const char* path) override;
    bool GetOpenModes(int32_t& access, int32_t& creation, int32_t& share) const override;
    bool GetBuffering(uint32_t& readSize, uint32_t& writeSize) const override;
    bool SetBuffering(uint32_t readSize, uint32_t writeSize) override;

    // The framework code of the last failed host call (kErrorNone on a new object). After Open with
    // kCreateAlways or kOpenAlways it is kErrorAlreadyExists when the file was there before.
    uint32_t GetLastFileError() const { return mLastError; }

    // True when the path names something that exists (a folder counts).
    static bool FileExists(const cIVXString& path);
    // Creates the file when missing, and cuts it to length 0 with `truncate` (false when it can't be cut).
    static bool FileCreate(const cIVXString& path, bool truncate);
    // The size of the file; -1 when it does not exist.
    static int32_t GetLength(const cIVXString& path);
    // True when every requested test holds; false when the attributes can't be read.
    static bool GetAttribute(const cIVXString& path, uint32_t tests);
    // Sets (`on`) or clears the requested attributes. False when the attributes can't be read, when a
    // test-only bit is asked for or when the host refuses.
    static bool SetAttribute(const cIVXString& path, uint32_t bits, bool on);
    // Seconds since 1970-01-01 UTC; 0 for an unknown type or a path that can't be read.
    static int64_t GetTime(const cIVXString& path, TimeType which);
    // True when an existing file can be opened for writing, or when a missing one can be created (the
    // trial file is removed again).
    static bool IsFileWritable(const cIVXString& path);
    static bool Remove(const cIVXString& path);
    // Moves the file; the target must not exist.
    static bool Rename(const cIVXString& from, const cIVXString& to);
    // Moves the finished file at `from` over `to` in one rename, so a file is at `to` at every moment, the
    // old one or the new one; the new file takes the old one's permissions and the folder is synced after.
    // Both must lie on one file system. False, with both files as they were, when a step before the
    // rename or the rename fails.
    static bool ReplaceFile(const cIVXString& from, const cIVXString& to);
    // Fails when `target` exists and `overwrite` is false.
    static bool Copy(const cIVXString& source, const cIVXString& target, bool overwrite);

    // Reserve a new, empty file and store its path in `name`: the folder (the temporary folder for
    // MakeTempPathName; `folder` as given, no separator added, for MakeTempFileName), then the incoming
    // text of `name` as prefix (cut to 244 bytes; "KJ_" when empty), a time stamp and the extension
    // (".tmp" when null, else as given, with its own dot). The caller removes the file. False after
    // 10,000 names that could not be created; `name` is then unchanged.
    static bool MakeTempPathName(cIVXString& name, const char* extension = nullptr);
    static bool MakeTempFileName(const cIVXString& folder, cIVXString& name, const char* extension = nullptr);
    // The host's temporary folder, ending with a separator.
    static bool GetTempDirectory(cIVXString& path);

    // Pieces of a path; each is false (and leaves `out` alone) when its piece is empty.
    static bool GetPathExtension(const cIVXString& path, cIVXString& out);
    // The drive and folder pieces, ending with a separator.
    static bool GetPathDirectory(const cIVXString& path, cIVXString& out);
    static bool GetPathName(const cIVXString& path, cIVXString& out, bool withExtension);
    static bool GetPathDrive(const cIVXString& path, cIVXString& out);

    // The name of the volume of the path's drive; false when the path has no drive or the host has no name.
    static bool GetVolumeName(const cIVXString& path, cIVXString& out);
    // Free bytes available to the caller on the volume of the path's drive; 0 on failure.
    static uint64_t GetFreeDiskSpace(const cIVXString& path);

protected:
    // The one place where file data is read from the host, at the handle's pointer: true with the bytes
    // read (0 at the end of the file), false when the host read failed. A seam for tests that count reads.
    virtual bool ReadFromHost(void* buffer, uint32_t size, uint32_t& bytesRead);

private:
    // Stores the calling thread's host error as a framework code.
    void RecordHostError();
    // Where the host's file pointer is now; 0 when it can't be read.
    int32_t HostPointer();
    // Moves the host pointer to `position`; false (with the error recorded and the physical position
    // re-read) when the host refuses.
    bool MoveHostPointer(int32_t position);
    // Writes the buffered bytes with one host call. Does not record the host error.
    bool WriteOutBuffer();
    // Empties the read buffer and brings the host pointer back to the logical position.
    bool DiscardReadBuffer();
    static uint32_t NormaliseBufferSize(uint32_t size);

    cKJString mPath;
    bool mOpen = false;
    bool mLengthCached = false;
    HANDLE_Mac* mHandle;
    int32_t mAccess = 0;
    int32_t mCreation = 0;
    int32_t mShare = 0;
    uint32_t mRefCount = 0;
    uint32_t mLastError = kErrorNone;
    uint32_t mCachedLength = 0;
    int32_t mLogicalPosition = 0;
    int32_t mPhysicalPosition = 0;
    uint32_t mReadBufferSize = 0;
    std::vector<uint8_t> mReadBuffer;
    int32_t mReadBufferStart = 0;
    int32_t mReadBufferValid = 0;
    uint32_t mWriteBufferSize = 0;
    std::vector<uint8_t> mWriteBuffer;
    int32_t mWriteBufferStart = 0;
    uint32_t mWriteBufferUsed = 0;
};

VXCOM_DECLARE_FACTORY_PAIR(cKJFile);
