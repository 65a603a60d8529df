/*
 * Moves record data in and out of a package: stored bytes as they are, whole records to and from
 * host files, and records between two segments. Raw reads find the key's index entry through
 * FindRecordData; writes into this package first need it writable, no open record under the key
 * and an index that can be changed. Copies between packages use the raw read and write for
 * compressed records and the ordinary ones for the rest. Methods here call one another while
 * holding the segment lock and take it again, so it has to be re-entrant.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include <algorithm>

#include "files/KJAtomicFile.h"
#include "files/KJDirectory.h"
#include "files/KJPathFunctions.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBPFIndex.h"
#include "resdb/VXDBRecordPackedFile.h"
#include "resdb/internal/VXDBPFFileTransfer.h"
#include "system/KJFastAlloc.h"
#include "resdb/internal/VXDBPFFastBuffer.h"

// Records in their stored form, records to and from files of the host, and copies between segments.

namespace {

constexpr uint32_t kNotFound = 0xFFFFFFFF;
constexpr int32_t kNoRecord = -1;

using tFastBuffer = tVXDBPFFastBuffer;

// Holds a record opened through a segment's public operations and closes it at the end of the scope.
struct tOpenedRecord {
    cIVXPersistDBSegment* segment = nullptr;
    cIVXPersistDBRecord* record = nullptr;
    ~tOpenedRecord() {
        if (record != nullptr) {
            segment->CloseRecord(record);
            record->Release();
        }
    }
};

} // namespace

// Returns null when the package is not open or the key is absent. It takes no lock itself, so
// callers must hold the segment lock for as long as they use the entry.
const cVXDBPFRecordDataInfo* cVXDBSegmentPackedFile::FindRecordData(const cVXPersistResourceKey& key) {
    TryAutoOpen();
    if (!IsOpen() || mIndex == nullptr) {
        return nullptr;
    }
    return mIndex->FindRecord(key, mLegacyPromotions, mLegacyDemotions);
}

int32_t cVXDBSegmentPackedFile::GetRecordPosition(const cVXPersistResourceKey& key) {
    cKJLock lock(GetSegmentLock());
    const cVXDBPFRecordDataInfo* data = FindRecordData(key);
    return data == nullptr ? kNoRecord : static_cast<int32_t>(data->offset);
}

int32_t cVXDBSegmentPackedFile::GetRecordSizeRaw(const cVXPersistResourceKey& key) {
    cKJLock lock(GetSegmentLock());
    const cVXDBPFRecordDataInfo* data = FindRecordData(key);
    return data == nullptr ? kNoRecord : static_cast<int32_t>(data->size);
}

// On entry length is the buffer's capacity, on return the bytes read. Returns -1 when the record
// cannot be read raw, and 0 when seeking or reading fails. A buffer that is too small gets the
// leading bytes: with 250 stored and room for 100, both results are 100, so a caller that needs
// the whole record compares with GetRecordSizeRaw.
int32_t cVXDBSegmentPackedFile::ReadRecordRaw(const cVXPersistResourceKey& key, void* buffer,
                                              uint32_t& length) {
    cKJLock lock(GetSegmentLock());
    const uint32_t capacity = length;
    // The whole-record read refuses exactly what a raw read refuses (not open, absent, open for writing),
    // and without a buffer gives the decompressed size.
    uint32_t ignored = 0;
    const uint32_t size = DoReadRecord(key, nullptr, ignored);
    length = 0;
    const cVXDBPFRecordDataInfo* found = size == kNotFound ? nullptr : FindRecordData(key);
    if (found == nullptr) {
        return kNoRecord;
    }
    if (buffer == nullptr) {
        return static_cast<int32_t>(size);
    }
    const cVXDBPFRecordDataInfo data = *found;
    const uint32_t count = std::min(data.size, capacity);
    if (count != 0 && (!SeekPackage(data.offset) || !mFile.Read(buffer, count))) {
        return 0;
    }
    length = count;
    return static_cast<int32_t>(count);
}

// Stores the bytes exactly as given, with the same figure for both sizes, so the entry describes
// plain data. For compressed bytes the caller must follow up with SetRecordCompressed. A null
// buffer is accepted only with a length of zero, and a key with an open record is refused.
bool cVXDBSegmentPackedFile::WriteRecordRaw(const cVXPersistResourceKey& key, const void* buffer,
                                            uint32_t length) {
    cKJLock lock(GetSegmentLock());
    TryAutoOpen();
    if (!IsWritable() || (buffer == nullptr && length != 0) || mOpenRecords.count(key) != 0 ||
        !MakeIndexModifiable()) {
        return false;
    }
    return StoreBytes(key, buffer, length, length);
}

bool cVXDBSegmentPackedFile::DoReadRecord(const cVXPersistResourceKey& key, const cIVXString& path) {
    cKJLock lock(GetSegmentLock());
    // Asked before any folder or file is made, so a missing record leaves nothing behind on the
    // host.
    const uint32_t size = DoGetRecordSize(key);
    if (size == kNotFound) {
        return false;
    }
    cKJString folder;
    if (cKJFile::GetPathDirectory(path, folder)) {
        if (!IsFullPath(folder)) {
            ResolvePath(folder, folder);
        }
        if (!cKJDirectory::EnsureDirectoryExists(folder)) {
            return false;
        }
    }
    // The record goes into a new file beside the target, which replaces the target only once it is whole
    // and on disk: a failed export leaves an existing file as it was.
    cKJAtomicFile save(path);
    if (!save.Begin()) {
        return false;
    }
    bool copied = false;
    cKJFile file(save.TemporaryPath());
    if (file.Open(cIVXFile::kAccessWrite, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        tOpenedRecord opened{AsIVXPersistDBSegment(), nullptr};
        if (opened.segment->OpenRecord(key, &opened.record, kAccessRead)) {
            cIVXPersistDBSerialRecord* serial = nullptr;
            if (opened.record->QueryInterface(cIVXPersistDBSerialRecord::kIID,
                                              reinterpret_cast<void**>(&serial))) {
                copied = serial->SeekAbsolute(0) && nVXDBPFFileTransfer::CopyRecordIntoFile(*serial, size, file);
                serial->Release();
            }
        }
        // Flush and Close stand on the left of && so that they run even after a failed copy;
        // either one failing prevents the commit.
        copied = file.Flush() && copied;
        copied = file.Close() && copied;
    }
    return copied && save.Commit();
}

bool cVXDBSegmentPackedFile::DoWriteRecord(const cVXPersistResourceKey& key, const cIVXString& path) {
    cKJLock lock(GetSegmentLock());
    TryAutoOpen();
    if (!IsWritable() || mOpenRecords.count(key) != 0 || !MakeIndexModifiable()) {
        return false;
    }
    // The file is opened before the old record goes: a file that cannot be read changes nothing.
    cKJFile file(path);
    if (!file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        return false;
    }
    const int32_t length = file.Length();
    bool stored = false;
    // An empty file removes the key's index entry and the result is still false; a negative length
    // changes nothing.
    if (length == 0) {
        RemoveIndexEntry(key);
    } else if (length > 0) {
        stored = ImportFileBody(key, file, static_cast<uint32_t>(length));
    }
    file.Close();
    return stored;
}

// The caller has checked that the package is writable and the key has no open record, and passes a
// length above zero. Data worth compressing is read whole through the callback; other data is
// copied piece by piece into space reserved up front, so the copy needs memory for one piece only.
bool cVXDBSegmentPackedFile::ImportFileBody(const cVXPersistResourceKey& key, cKJFile& file,
                                            uint32_t length) {
    // Each way stores the new bytes before the key's old entry goes (ReplaceIndexEntry), so a failure keeps
    // the old record.
    if (mCompression.ShouldRecordBeCompressed(key, length)) {
        bool unreadable = false;
        return StoreCompressible(
            key, length, [&file, length](uint8_t* bytes) { return file.Read(bytes, length); }, unreadable);
    }
    uint32_t offset = 0;
    if (!AllocateRecordSpace(offset, length)) {
        return false;
    }
    tFastBuffer piece(nVXDBPFFileTransfer::kImportPieceSize);
    bool copied = piece.bytes != nullptr;
    for (uint32_t done = 0; copied && done < length;) {
        // The last piece is cut to what remains: with pieces of 1000 bytes, a file of 2500 goes as
        // 1000, 1000 and 500.
        const uint32_t count = std::min(nVXDBPFFileTransfer::kImportPieceSize, length - done);
        copied =
            file.Read(piece.bytes, count) && SeekPackage(offset + done) && mFile.Write(piece.bytes, count);
        done += count;
    }
    if (!copied) {
        // No index entry names this range yet, so it can become a reusable hole at once instead of
        // waiting as a pending one.
        FreeSpaceInternal(offset, length, kReleaseImmediately);
        return false;
    }
    return ReplaceIndexEntry(key, offset, length, length);
}

// Copies or moves the records the filter lets through and returns how many were copied. One failed
// record does not stop the rest: of three keys with one failure, two are copied, a move deletes
// those two from the source, and the result is 2. The count is the same when the flush fails and
// the source keeps everything.
int32_t cVXDBSegmentPackedFile::CopyDatabaseRecords(cIVXPersistDBSegment* other,
                                                    cIVXPersistResourceKeyFilter* filter, bool fromOther,
                                                    bool keepSource) {
    if (other == nullptr) {
        return 0;
    }
    cKJLock lock(GetSegmentLock());
    other->Lock();
    cIVXDBSegmentPackedFile* otherPacked = nullptr;
    if (!other->QueryInterface(cIVXDBSegmentPackedFile::kIID, reinterpret_cast<void**>(&otherPacked))) {
        otherPacked = nullptr;
    }
    cIVXPersistDBSegment* source = fromOther ? other : AsIVXPersistDBSegment();
    cIVXPersistDBSegment* target = fromOther ? AsIVXPersistDBSegment() : other;
    cVXPersistResourceKeyList keys;
    source->GetResourceKeyList(&keys, filter);
    cVXPersistResourceKeyList copiedKeys;
    constexpr bool kKeepSource = true;
    for (const cVXPersistResourceKey& key : keys) {
        if (CopyDatabaseRecord(other, otherPacked, key, fromOther, kKeepSource)) {
            copiedKeys.push_back(key);
        }
    }
    // A move deletes the source records only once the target holds them on disk, so that no crash between
    // the two segments' flushes loses a record.
    if (!keepSource && !copiedKeys.empty() && target->Flush()) {
        for (const cVXPersistResourceKey& key : copiedKeys) {
            source->DeleteRecord(key);
        }
    }
    if (otherPacked != nullptr) {
        otherPacked->Release();
    }
    other->Unlock();
    return static_cast<int32_t>(copiedKeys.size());
}

// Returns -1 when the other package cannot be opened, which keeps that apart from 0 records
// copied.
int32_t cVXDBSegmentPackedFile::CopyDatabaseRecords(const cIVXString& path,
                                                    cIVXPersistResourceKeyFilter* filter, bool fromOther,
                                                    bool keepSource) {
    cKJLock lock(GetSegmentLock());
    cKJAutoRefCount<cVXDBSegmentPackedFile> other(new cVXDBSegmentPackedFile);
    // The other package is only read when it is the source and keeps its records.
    const bool writable = !(fromOther && keepSource);
    if (!other->Init() || !other->SetPath(path) || !other->Open(true, writable)) {
        other->Shutdown();
        return -1;
    }
    const int32_t copied = CopyDatabaseRecords(other->AsIVXPersistDBSegment(), filter, fromOther, keepSource);
    other->Close();
    other->Shutdown();
    return copied;
}

bool cVXDBSegmentPackedFile::CopyDatabaseRecord(cIVXPersistDBSegment* other,
                                                cIVXDBSegmentPackedFile* otherPacked,
                                                const cVXPersistResourceKey& key, bool fromOther,
                                                bool keepSource) {
    cKJLock lock(GetSegmentLock());
    cIVXPersistDBSegment* source = fromOther ? other : AsIVXPersistDBSegment();
    cIVXPersistDBSegment* target = fromOther ? AsIVXPersistDBSegment() : other;
    if (!source->TestForRecord(key)) {
        return false;
    }
    bool copied = false;
    cIVXDBSegmentPackedFile* sourcePacked = fromOther ? otherPacked : this;
    cIVXDBSegmentPackedFile* targetPacked = fromOther ? this : otherPacked;
    // The null test comes first because sourcePacked is otherPacked when copying from the other
    // segment.
    if (otherPacked != nullptr && sourcePacked->GetRecordCompressed(key)) {
        // Between two packages a compressed record moves in its stored form, and stays compressed.
        const int32_t storedSize = sourcePacked->GetRecordSizeRaw(key);
        const uint32_t decompressedSize = source->GetRecordSize(key);
        if (storedSize < 0 || decompressedSize == kNotFound) {
            return false;
        }
        tFastBuffer stored(static_cast<uint32_t>(storedSize));
        uint32_t length = static_cast<uint32_t>(storedSize);
        if (stored.bytes == nullptr || sourcePacked->ReadRecordRaw(key, stored.bytes, length) != storedSize ||
            !targetPacked->WriteRecordRaw(key, stored.bytes, length)) {
            return false;
        }
        // A record of 1000 bytes stored in 400 was just written as 400 plain bytes; this marks it
        // compressed and puts its real size of 1000 back.
        copied = targetPacked->SetRecordCompressed(key, true, decompressedSize);
        if (!copied) {
            // Compressed bytes taken for plain ones would be read as the record's data.
            target->DeleteRecord(key);
        }
    } else {
        uint32_t size = source->GetRecordSize(key);
        if (size == kNotFound) {
            return false;
        }
        tFastBuffer bytes(size);
        // ReadRecord takes size as the capacity and can change it, so the expected value is kept
        // apart; a short read then stops the write.
        const uint32_t expected = size;
        copied = bytes.bytes != nullptr && source->ReadRecord(key, bytes.bytes, size) == expected &&
                 size == expected && target->WriteRecord(key, bytes.bytes, size);
    }
    // CopyDatabaseRecords does not get here with a move: it keeps the source for each copy and
    // deletes after the target's flush.
    if (copied && !keepSource) {
        source->DeleteRecord(key);
    }
    return copied;
}
