#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "files/KJFile.h"
#include "framework/KJContainers.h"
#include "resdb/VXDBPFCompression.h"
#include "resdb/VXDBPFFormat.h"
#include "resdb/VXPersistDBSegment.h"
#include "resdb/internal/VXDBPackedFileAccess.h"
#include "text/KJString.h"

class cIVXDBPFIndex;
class cKJAtomicFile;
struct cVXDBPFRecordDataInfo;
class cVXDBRecordPackedFile;
class cVXDBWriteRecordPackedFile;

// The package-file segment's own operations, beside those of cIVXPersistDBSegment.
//
// Every operation that reads or changes the segment's state takes the segment lock, except the plain flag
// setters. Booleans are true on success; out-parameters are written only on success. Offsets are package
// offsets, relative to the starting offset of the package within its file.
class cIVXDBSegmentPackedFile : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x286D4A6A;

    // Hole-use flags (SetHoleUseFlags).
    // Flush compacts the package when it holds too much free space.
    static constexpr uint32_t kHoleUseCompactOnFlush = 1;
    // Allocation reuses free ranges; without it every allocation extends the file.
    static constexpr uint32_t kHoleUseReuseHoles = 2;
    // With kHoleUseReuseHoles: the package is stamped as being updated before its first change.
    // The stamp ("BUSY" over the magic) is on disk before any record data is placed and lasts until the next
    // successful Flush; readers refuse a stamped package. The old index and hole table are released at
    // once, or with kHoleUseDeferRelease at the next Flush, so that the package under the stamp stays whole
    // and UndoAllChanges lifts the stamp. Without kHoleUseDeferRelease a crash leaves a stamped package whose
    // old tables may be overwritten: it cannot be opened.
    static constexpr uint32_t kHoleUseMarkBusy = 8;
    // Released record space, the index and the hole table are reused only after the next successful Flush, so
    // the package on disk stays whole until the new header is written; UndoAllChanges works.
    static constexpr uint32_t kHoleUseDeferRelease = 16;
    static constexpr uint32_t kHoleUseDefault =
        kHoleUseCompactOnFlush | kHoleUseReuseHoles | kHoleUseDeferRelease;

    // The segment-base interface of the same object, borrowed.
    virtual cIVXPersistDBSegment* AsIVXPersistDBSegment() = 0;
    virtual bool Init() = 0;
    // Closes the segment when open (writing changes back) and drops the compression settings.
    virtual bool Shutdown() = 0;
    virtual uint32_t GetFileStartingOffset() = 0;
    // False while the segment is open.
    virtual bool SetFileStartingOffset(uint32_t offset) = 0;
    virtual bool GetPath(cIVXString& path) = 0;
    // False while the segment is open.
    virtual bool SetPath(const cIVXString& path) = 0;
    // The user version stored in the header as read.
    virtual bool GetCurrentUserVersion(uint32_t& major, uint32_t& minor) = 0;
    // The user version the next header write stores; (0, 0) until set.
    virtual bool GetNextUserVersion(uint32_t& major, uint32_t& minor) = 0;
    virtual bool SetNextUserVersion(uint32_t major, uint32_t minor) = 0;
    // The header's two time stamps; false when the segment is not open.
    virtual bool GetModificationTime(uint32_t& first, uint32_t& second) = 0;
    // Buffer sizes of the package file; the file's answer.
    virtual bool SetFileBuffering(uint32_t readSize, uint32_t writeSize) = 0;
    virtual bool SetHoleUseFlags(uint32_t flags) = 0;
    virtual bool SetHoleCompactionMinimumRatio(float ratio) = 0;
    // With force-open, a hole table that does not check out is dropped instead of failing the open.
    virtual bool SetForceOpenOnCorruptFile(bool force) = 0;
    // With auto-clear (off by default), a writable open of a package that cannot be read erases it and starts
    // an empty one. Without it such an open fails and the file is left as it was.
    virtual bool SetAutoClearOnCorruptFile(bool autoClear) = 0;
    virtual bool IsRecordOpen(const cVXPersistResourceKey& key) = 0;
    // A new file object over the record's serial-record view; `*file` holds a new reference.
    virtual bool GetRecordAsIVXFile(cIVXPersistDBRecord* record, cIVXFile** file) = 0;
    // The package file, borrowed: valid as long as the segment.
    virtual cIVXFile* GetSegmentFile() = 0;
    // Drops every change since the last Flush by reopening the package. Possible only with
    // kHoleUseDeferRelease; true at once when nothing changed.
    virtual bool UndoAllChanges() = 0;
    virtual bool IsDirty() = 0;
    // Distinct types and groups among the records (open new records included).
    virtual uint32_t GetUsedTypeCount() = 0;
    virtual uint32_t GetUsedGroupCount() = 0;
    virtual bool EnableUsedTypeAndGroupCounting(bool enable) = 0;
    // Which records are stored compressed when they compress well enough (all, by default).
    virtual bool EnableCompressionForAllRecords(bool enable) = 0;
    // These return false whatever they did.
    virtual bool EnableCompressionByType(uint32_t type, bool enable) = 0;
    virtual bool EnableCompressionByGroup(uint32_t group, bool enable) = 0;
    virtual bool GetRecordCompressed(const cVXPersistResourceKey& key) = 0;
    // Marks a stored record compressed (with its decompressed size) or not; false when it is absent.
    virtual bool SetRecordCompressed(const cVXPersistResourceKey& key, bool compressed,
                                     uint32_t decompressedSize) = 0;
    // The stored size of a compressed record; -1 when it is absent or not compressed.
    virtual int32_t GetCompressedRecordLength(const cVXPersistResourceKey& key) = 0;
    // A range of `size` bytes for record data; the file grows when no free range fits.
    virtual bool AllocateSpace(uint32_t& offset, uint32_t size) = 0;
    // Makes a range reusable at once.
    virtual bool FreeSpace(uint32_t offset, uint32_t size) = 0;
    // Always false: records are not grown in place.
    virtual bool ReallocateSpace(const cVXPersistResourceKey& key, uint32_t& offset, uint32_t size) = 0;
    // The number and total size of the free ranges; false, with both 0, when the segment is not open.
    virtual bool GetFreeSpaceMetrics(uint32_t& count, uint32_t& bytes) = 0;
    // The header's key type: 1 (keys without resource numbers) or 2.
    virtual uint32_t GetKeyType() = 0;
    // When the exact key is absent, lookups accept the key with another resource number (promotion) or, for a
    // key with a resource number, the key with resource number 0 (demotion).
    virtual bool EnableLegacyPromotions(bool enable) = 0;
    virtual bool EnableLegacyDemotions(bool enable) = 0;
    // Whether the record is part of the index as last written to the file.
    virtual bool IsRecordCommitted(const cVXPersistResourceKey& key) = 0;

    // Record transfer, copying and diagnostics.
    // A byte range of the package.
    struct DebugBlock {
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    // The layout of the package as GetDebugInfo describes it. The totals of the records leave out the
    // package's compressed-set record; its position and size are 0 when it has none.
    struct DebugInfo {
        uint32_t fileLength = 0;
        uint64_t storedBytes = 0;
        uint64_t decompressedBytes = 0;
        uint32_t headerOffset = 0;
        uint32_t headerSize = 0;
        uint32_t indexOffset = 0;
        uint32_t indexSize = 0;
        uint32_t holeTableOffset = 0;
        uint32_t holeTableSize = 0;
        uint32_t compressedSetOffset = 0;
        uint32_t compressedSetSize = 0;
        ivector<DebugBlock> committedHoles;
        uint64_t committedHoleBytes = 0;
        ivector<DebugBlock> pendingHoles;
        uint64_t pendingHoleBytes = 0;
    };
    // The record's package offset; -1 when the segment is not open or the key is absent.
    virtual int32_t GetRecordPosition(const cVXPersistResourceKey& key) = 0;
    // The stored size (the compressed size of a compressed record); -1 when not open or absent.
    virtual int32_t GetRecordSizeRaw(const cVXPersistResourceKey& key) = 0;
    // Copies at most `length` stored bytes, never expanding them; `length` becomes the count copied and
    // so does the result (0 when reading fails). Without a buffer: the decompressed size, `length` 0.
    // -1, with `length` 0, when the segment is not open, the key is absent or open for writing.
    virtual int32_t ReadRecordRaw(const cVXPersistResourceKey& key, void* buffer, uint32_t& length) = 0;
    // Stores the bytes as they are, as an uncompressed record (SetRecordCompressed may mark them
    // compressed afterwards). False when not writable, when a record of the key is open or when storing
    // fails; the key's old record is kept then.
    virtual bool WriteRecordRaw(const cVXPersistResourceKey& key, const void* buffer, uint32_t length) = 0;
    // Imports the file at `path` as the key's record, compressed by the segment's rules. An empty file
    // removes the old record and stores nothing (false); a file that cannot be read keeps it.
    virtual bool DoWriteRecord(const cVXPersistResourceKey& key, const cIVXString& path) = 0;
    // Copies the records that pass `filter` (all without one) between this segment and `other`: from
    // `other` into this one with `fromOther`, else the other way. Compressed records copied between two
    // packages stay compressed. Without `keepSource` the records are moved: each is deleted from the
    // source only once the target holds it and the target has been flushed. Returns the number copied.
    // Holds this segment's lock, then the other's, for the whole copy: two copies between the same two
    // segments in opposite directions must not run at once.
    virtual int32_t CopyDatabaseRecords(cIVXPersistDBSegment* other, cIVXPersistResourceKeyFilter* filter,
                                        bool fromOther, bool keepSource) = 0;
    // The same with the package at `path`, opened for the copy (created when missing, unless it is only
    // read); -1 when it cannot be opened.
    virtual int32_t CopyDatabaseRecords(const cIVXString& path, cIVXPersistResourceKeyFilter* filter,
                                        bool fromOther, bool keepSource) = 0;
    // Rewrites the package without free space: the records are copied into a new file in the package's
    // folder, which then replaces the package file in one rename, and the segment reopens it. False when a
    // record is open, when the segment is not writable or when a step failed; a failure before the rename
    // leaves the package as it was (the segment closed when the failure came after its close). Packages
    // inside a larger file are not compacted.
    virtual bool CompactDatabase() = 0;
    // Whether every compressed record expands; false with no index loaded.
    virtual bool VerifyDatabase() = 0;
    virtual bool GetDebugInfo(DebugInfo& info) = 0;

protected:
    ~cIVXDBSegmentPackedFile() = default;
};

// The resource segment over one package file (".package"): reads packages, and writes them when opened for
// writing. The header, the index and the free ranges are kept in memory while open; changed ones are written
// back by Flush and Close.
//
// Crash safety: record data are written into free space first and a record's index entry is replaced only
// once its data are written. With kHoleUseDeferRelease (the default) space still referenced by the package on
// disk is never reused before the next Flush, and Flush puts the data on disk before it writes the new index
// and hole table into free space, and those before the header that points at them. A crash at any point
// leaves either the old package or the new one.
//
// A package that does not check out (a bad header, an index or hole extent outside the file, records that
// overlap each other or the package's own tables, a key listed twice) is refused with an error message and
// left as it was; only an owner that set auto-clear has it replaced by an empty package. A compressed record
// that does not expand to its size cannot be opened or read; the others stay readable.
//
// Threads: the segment lock serialises all work on the segment; records handed out read and write the package
// through the segment's locked span operations. Open, Close, AutoOpen and the flag setters take no lock: the
// owner opens and closes the segment while no one else uses it.
class cVXDBSegmentPackedFile : public cIVXDBSegmentPackedFile,
                               public cVXPersistDBSegment,
                               public cIVXDBPackedFileAccess {
public:
    static constexpr uint32_t kCLSID = 0x086D4A89;
    // Records of at most this many stored bytes are read into memory when opened.
    static constexpr uint32_t kReadInMemoryLimit = 512;

    using HoleRecord = tVXDBPFHole;
    using tHoleSet = std::set<HoleRecord>;

    cVXDBSegmentPackedFile();

    // The installer's test of a file that may hold a package: 0 when the file itself begins with the package
    // signature; with `search`, the offset of a package stored inside it behind the embedded-package marker
    // (the FindHeaderRecord search over a segment with 4096-byte buffering); -1 for a file that cannot be
    // opened, is longer than a signed 32-bit offset reaches, or holds no package. The file is closed again on
    // every path.
    static int32_t IsDatabaseFile(const cIVXString& path, bool search);

    // 0x286D4A6A, the package access of the records and the segment base's ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // cIVXPersistDBSegment.
    bool Init() override;
    bool Shutdown() override;
    // `forWriting` implies reading. A writable open creates a missing file and gives a file of length 0 the
    // header of an empty package.
    bool Open(bool forReading, bool forWriting) override;
    // Remembers the modes for the lazy open that record operations run; does not open.
    bool AutoOpen(bool forReading, bool forWriting) override;
    bool IsOpen() override;
    bool IsWritable() override;
    // Closes every open record (storing write records), flushes a writable package and closes the file; the
    // result is the flush's.
    bool Close() override;
    // Writes what changed (the compressed-set record, the index, the hole table, the header), each put on
    // disk before the next. True when there was nothing to write.
    bool Flush() override;
    bool GetPath(cIVXString& path) override;
    bool SetPath(const cIVXString& path) override;
    uint32_t GetSegmentID() override;
    void SetSegmentID(uint32_t id) override;

    // cIVXDBSegmentPackedFile.
    cIVXPersistDBSegment* AsIVXPersistDBSegment() override;
    uint32_t GetFileStartingOffset() override;
    bool SetFileStartingOffset(uint32_t offset) override;
    bool GetCurrentUserVersion(uint32_t& major, uint32_t& minor) override;
    bool GetNextUserVersion(uint32_t& major, uint32_t& minor) override;
    bool SetNextUserVersion(uint32_t major, uint32_t minor) override;
    bool GetModificationTime(uint32_t& first, uint32_t& second) override;
    bool SetFileBuffering(uint32_t readSize, uint32_t writeSize) override;
    bool SetHoleUseFlags(uint32_t flags) override;
    bool SetHoleCompactionMinimumRatio(float ratio) override;
    bool SetForceOpenOnCorruptFile(bool force) override;
    bool SetAutoClearOnCorruptFile(bool autoClear) override;
    bool IsRecordOpen(const cVXPersistResourceKey& key) override;
    bool GetRecordAsIVXFile(cIVXPersistDBRecord* record, cIVXFile** file) override;
    cIVXFile* GetSegmentFile() override;
    bool UndoAllChanges() override;
    bool IsDirty() override;
    uint32_t GetUsedTypeCount() override;
    uint32_t GetUsedGroupCount() override;
    bool EnableUsedTypeAndGroupCounting(bool enable) override;
    bool EnableCompressionForAllRecords(bool enable) override;
    bool EnableCompressionByType(uint32_t type, bool enable) override;
    bool EnableCompressionByGroup(uint32_t group, bool enable) override;
    bool GetRecordCompressed(const cVXPersistResourceKey& key) override;
    bool SetRecordCompressed(const cVXPersistResourceKey& key, bool compressed,
                             uint32_t decompressedSize) override;
    int32_t GetCompressedRecordLength(const cVXPersistResourceKey& key) override;
    bool AllocateSpace(uint32_t& offset, uint32_t size) override;
    bool FreeSpace(uint32_t offset, uint32_t size) override;
    bool ReallocateSpace(const cVXPersistResourceKey& key, uint32_t& offset, uint32_t size) override;
    bool GetFreeSpaceMetrics(uint32_t& count, uint32_t& bytes) override;
    uint32_t GetKeyType() override;
    bool EnableLegacyPromotions(bool enable) override;
    bool EnableLegacyDemotions(bool enable) override;
    bool IsRecordCommitted(const cVXPersistResourceKey& key) override;
    int32_t GetRecordPosition(const cVXPersistResourceKey& key) override;
    int32_t GetRecordSizeRaw(const cVXPersistResourceKey& key) override;
    int32_t ReadRecordRaw(const cVXPersistResourceKey& key, void* buffer, uint32_t& length) override;
    bool WriteRecordRaw(const cVXPersistResourceKey& key, const void* buffer, uint32_t length) override;
    bool DoWriteRecord(const cVXPersistResourceKey& key, const cIVXString& path) override;
    // Exports the key's (decompressed) record into the file at `path`, creating its folder when missing. The
    // file is written beside the target and renamed over it once whole and on disk: false, with a file at
    // `path` left as it was and nothing else left behind, when the record is absent or not copied whole.
    bool DoReadRecord(const cVXPersistResourceKey& key, const cIVXString& path);
    int32_t CopyDatabaseRecords(cIVXPersistDBSegment* other, cIVXPersistResourceKeyFilter* filter,
                                bool fromOther, bool keepSource) override;
    int32_t CopyDatabaseRecords(const cIVXString& path, cIVXPersistResourceKeyFilter* filter, bool fromOther,
                                bool keepSource) override;
    bool CompactDatabase() override;
    bool VerifyDatabase() override;
    bool GetDebugInfo(DebugInfo& info) override;
    // Whether the free space (pending ranges included) is more than the hole compaction minimum ratio of
    // the used space. False while a record is open or when the segment is not open.
    bool ShouldCompactDatabase();

    // cIVXDBPackedFileAccess: locked, after the lazy open.
    bool ReadFileSpan(void* buffer, uint32_t packageOffset, uint32_t length) override;
    bool WriteFileSpan(const void* buffer, uint32_t packageOffset, uint32_t length) override;
    // Reads up to `length` bytes; `length` becomes the number read.
    bool ReadFileSpanWithCount(void* buffer, uint32_t packageOffset, uint32_t& length);
    // Moves the file to the package offset; true when it lands there.
    bool SeekAbsolute(uint32_t packageOffset);

protected:
    ~cVXDBSegmentPackedFile() override;
    // Closes and shuts down before the base destroys the segment.
    void FinalRelease() override;

    bool DoTestForRecord(const cVXPersistResourceKey& key) override;
    // 0xFFFFFFFF when the segment is not open or the key is absent.
    uint32_t DoGetRecordSize(const cVXPersistResourceKey& key) override;
    bool DoOpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                      int32_t accessFlags) override;
    bool DoCreateNewRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record) override;
    // Stores a write record first: false when that failed, in which case the key keeps its old record. The
    // record is closed either way.
    bool DoCloseRecord(cIVXPersistDBRecord* record) override;
    bool DoAbortRecord(cIVXPersistDBRecord* record) override;
    bool DoDeleteRecord(const cVXPersistResourceKey& key) override;
    // With a buffer: the bytes read (the decompressed size for a compressed record, which must fit whole; 0
    // when it does not or when reading fails).
    // Without one: the record's size. 0xFFFFFFFF, with `size` 0, when the key is absent, the segment is not
    // open or the key is open for writing.
    uint32_t DoReadRecord(const cVXPersistResourceKey& key, void* buffer, uint32_t& size) override;
    bool DoWriteRecord(const cVXPersistResourceKey& key, const void* buffer, uint32_t size) override;
    // Without a filter the count includes the package's compressed-set record.
    uint32_t DoGetRecordCount(cIVXPersistResourceKeyFilter* filter) override;
    uint32_t DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                  cIVXPersistResourceKeyFilter* filter) override;
    // 0 while dirty; else built from the file's modification time and length.
    uint32_t DoGetSegmentChangeID() override;
    bool DoGetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId) override;

    bool DoOpenRecordForWrite(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record);

private:
    struct tOpenRecordEntry {
        cVXDBRecordPackedFile* record; // holds one reference
        cIVXPersistDBRecord* asRecord; // the same object as the callers see it
    };
    using tOpenRecords = std::multimap<cVXPersistResourceKey, tOpenRecordEntry>;
    using tUseCounts = std::unordered_map<uint32_t, uint32_t>;

    static constexpr bool kReleaseImmediately = true;
    static constexpr bool kReleaseDeferred = false;
    static constexpr bool kWriteBack = true;
    static constexpr bool kDiscardChanges = false;
    static constexpr bool kNoLegacyLookup = false;

    // Open and close (VXDBSegmentPackedFileOpen.cpp).
    void TryAutoOpen();
    bool CloseInternal(bool writeBack);
    bool ReadHeaders();
    bool ReadHeaderRecord();
    bool FindHeaderRecord(uint32_t& position);
    bool ReadIndexRecord();
    bool ReadHoleRecord();
    bool ReadCompressedSetRecord();
    bool CheckPackageExtents();
    bool CheckUniqueKeys();
    void DropHoleTable();
    bool WriteEmptyHeaderRecord();
    void ResetToEmptyPackage();
    bool TrimToUsedExtent();
    void ReportDamage(const char* what);

    // Header cache (VXDBSegmentPackedFileCache.cpp).
    void UpdateHeaderCache();
    bool ReadCachedHeaders();
    void InvalidateCachedHeaders();

    // Records (VXDBSegmentPackedFileRecords.cpp).
    bool OpenRecordForRead(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record);
    void AddOpenRecord(const cVXPersistResourceKey& key, cVXDBRecordPackedFile* record,
                       cIVXPersistDBRecord** out);
    tOpenRecords::iterator FindOpenRecord(cIVXPersistDBRecord* record);
    bool EndRecord(cIVXPersistDBRecord* record, bool store);
    bool StoreWriteRecord(cVXDBWriteRecordPackedFile& record);
    // Stores the `length` bytes that `read` puts into a buffer, compressed when that saves enough; the new
    // bytes are stored before the key's old entry goes. `unreadable` tells that `read` (or the buffer)
    // failed, in which case nothing was stored.
    bool StoreCompressible(const cVXPersistResourceKey& key, uint32_t length,
                           const std::function<bool(uint8_t* bytes)>& read, bool& unreadable);
    bool StoreBytes(const cVXPersistResourceKey& key, const void* bytes, uint32_t storedSize,
                    uint32_t decompressedSize);
    bool ReplaceIndexEntry(const cVXPersistResourceKey& key, uint32_t offset, uint32_t storedSize,
                           uint32_t decompressedSize);
    bool RemoveIndexEntry(const cVXPersistResourceKey& key);
    bool MakeIndexModifiable();
    bool ExpandRecord(uint32_t offset, uint32_t storedSize, uint32_t decompressedSize, void* out,
                      uint32_t capacity);
    // The `length` stored bytes at `offset` from the read window of a read-only package, filling the
    // window when it doesn't hold them; null when they are too long for it or the fill fails.
    const uint8_t* ReadWindowSpan(uint32_t offset, uint32_t length);
    void DropReadWindow();
    void CountKeyAdded(const cVXPersistResourceKey& key);
    void CountKeyRemoved(const cVXPersistResourceKey& key);
    void RebuildUseCounts();

    // Flush (VXDBSegmentPackedFileFlush.cpp).
    uint32_t DetermineKeyType();
    bool WriteCompressedSetRecord(uint32_t keyType);
    bool WriteIndexRecord(uint32_t keyType);
    // The holes the next table lists: committed and pending joined, less a range at the end of the file.
    void BuildWrittenHoles(uint32_t packageLength);
    bool WriteHoleRecord();
    bool WriteHeaderRecord(uint32_t keyType);
    bool SyncToDisk();
    bool TrimTrailingHole();

    // Space (VXDBSegmentPackedFileSpace.cpp).
    bool AllocateRecordSpace(uint32_t& offset, uint32_t size);
    bool AllocateSpaceInternal(uint32_t& offset, uint32_t size);
    bool FreeSpaceInternal(uint32_t offset, uint32_t size, bool immediate);
    static void InsertHole(tHoleSet& holes, uint32_t offset, uint32_t size);
    static void MergeHoleSets(tHoleSet& target, const tHoleSet& source);

    // The package's length, counted from the starting offset.
    bool GetPackageLength(uint32_t& length);
    bool SetPackageLength(uint32_t length);
    bool SeekPackage(uint32_t packageOffset);
    static bool AddWithoutOverflow(uint32_t a, uint32_t b, uint32_t& sum);

    // Busy mark and compaction (VXDBSegmentPackedFileCompact.cpp).
    // Release the table's space (immediately or deferred) and clear its fields in the header.
    void ReleaseIndexTable(bool immediate);
    void ReleaseHoleTable(bool immediate);
    bool MarkPackageBusy();
    bool RestoreMagicAfterBusy();
    bool CompactDatabaseInternal();
    bool CompactEmptyPackage();
    bool CopyIntoNewPackage(cVXDBSegmentPackedFile& target, const cKJString& newPath);
    bool ReplaceWithNewPackage(cKJAtomicFile& save);

    // Transfer (VXDBSegmentPackedFileTransfer.cpp).
    // The index data of a key, after the lazy open; null when not open or absent.
    const cVXDBPFRecordDataInfo* FindRecordData(const cVXPersistResourceKey& key);
    bool CopyDatabaseRecord(cIVXPersistDBSegment* other, cIVXDBSegmentPackedFile* otherPacked,
                            const cVXPersistResourceKey& key, bool fromOther, bool keepSource);
    bool ImportFileBody(const cVXPersistResourceKey& key, cKJFile& file, uint32_t length);

    bool mInitialised = false;
    uint32_t mSegmentID = 0;
    uint32_t mOpenMode = 0;
    bool mAutoOpenRead = false;
    bool mAutoOpenWrite = false;
    bool mForceOpenOnCorruptFile = false;
    bool mAutoClearOnCorruptFile = false;
    std::unique_ptr<cIVXDBPFIndex> mIndex;
    bool mIndexChanged = false;
    cKJString mPath;
    cKJFile mFile;
    uint32_t mStartingOffset = 0;
    uint32_t mReadBufferSize = 0xFFFFFFFF;
    uint32_t mWriteBufferSize = 0xFFFFFFFF;
    uint32_t mChangeID = 0;
    uint32_t mNextUserMajor = 0;
    uint32_t mNextUserMinor = 0;
    uint32_t mReadInMemoryLimit = kReadInMemoryLimit;
    tOpenRecords mOpenRecords;
    tVXDBPFHeader mHeader;
    bool mHeaderChanged = false;
    uint32_t mHoleUseFlags = kHoleUseDefault;
    float mHoleCompactionMinimumRatio = 0.15f;
    tHoleSet mCommittedHoles;
    tHoleSet mPendingHoles;
    tHoleSet mWrittenHoles;
    bool mHolesRewritten = false;
    // The space held by the hole table, which may be larger than the table.
    uint32_t mHoleTableReservedSize = 0;
    // The package length a successful flush cuts the file to (0: none).
    uint32_t mTrimmedLength = 0;
    bool mHolesChanged = false;
    bool mCompacting = false;
    // "BUSY" is on disk at the package start until the next successful flush writes the header.
    bool mBusyStamped = false;
    bool mUseCounting = false;
    std::unique_ptr<tUseCounts> mTypeUseCounts;
    std::unique_ptr<tUseCounts> mGroupUseCounts;
    bool mLegacyPromotions = false;
    bool mLegacyDemotions = false;
    cVXDBPFCompressionSettings mCompression;
    // A read-only package's compressed records are read in page-aligned spans of kReadWindowSize bytes,
    // which the callers' file-order reads walk through, rather than one small read each. Nothing writes to
    // a package open read-only, so the bytes stay those on disk; the window goes at Close.
    struct tReadWindowFree {
        void operator()(uint8_t* bytes) const;
    };
    static constexpr uint32_t kReadWindowSize = 131072;
    std::unique_ptr<uint8_t, tReadWindowFree> mReadWindow;
    uint32_t mReadWindowStart = 0;
    uint32_t mReadWindowFill = 0;
};
