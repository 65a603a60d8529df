/*
 * Opens, stores, reads and deletes the package's records. A reader gets its data from memory or
 * straight from the file, while a writer collects its changes in a record of its own that reaches
 * the package only when EndRecord stores it. Storing allocates space, writes the bytes there and
 * only then swaps the index entry, after which the old space is freed. mOpenRecords holds a
 * reference to each open record by key, and its entries keep a key from being written or deleted
 * while it is in use.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include <cstdlib>
#include <functional>

#include "resdb/VXDBPFIndex.h"
#include "resdb/VXDBPFSharedMemoryBlock.h"
#include "resdb/VXDBReadRecordPackedFile.h"
#include "resdb/VXDBReadRecordRAM.h"
#include "resdb/VXDBSerialRecordAsIVXFile.h"
#include "resdb/VXDBWriteRecordPackedFile.h"
#include "system/KJFastAlloc.h"
#include "system/KJStd.h"
#include "resdb/internal/VXDBPFFastBuffer.h"

namespace {

// Lets callers tell a missing record from an empty or unreadable one, for which DoReadRecord
// returns 0.
constexpr uint32_t kNotFound = 0xFFFFFFFF;
constexpr cKJStd::tMessageType kErrorMessage = 3;
// Read windows start on a file page of this size.
constexpr uint32_t kPageSize = 4096;

using tFastBuffer = tVXDBPFFastBuffer;

} // namespace

// The map's reference is the one EndRecord releases; the caller's is for the caller to release.
// Several entries may share a key, one for each reader.
void cVXDBSegmentPackedFile::AddOpenRecord(const cVXPersistResourceKey& key, cVXDBRecordPackedFile* record,
                                           cIVXPersistDBRecord** out) {
    // One reference for the caller, one for the map.
    record->AddRef();
    record->AddRef();
    cIVXPersistDBRecord* asRecord = record->AsIVXPersistDBRecord();
    mOpenRecords.emplace(key, tOpenRecordEntry{record, asRecord});
    *out = asRecord;
}

// Compares pointers among the entries of the record's key, because two readers of one key have an
// entry each. Null, or a record that is not open here, gives end().
cVXDBSegmentPackedFile::tOpenRecords::iterator
cVXDBSegmentPackedFile::FindOpenRecord(cIVXPersistDBRecord* record) {
    if (record == nullptr) {
        return mOpenRecords.end();
    }
    auto [first, last] = mOpenRecords.equal_range(record->GetKey());
    for (auto it = first; it != last; ++it) {
        if (it->second.asRecord == record) {
            return it;
        }
    }
    return mOpenRecords.end();
}

bool cVXDBSegmentPackedFile::DoOpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                                          int32_t accessFlags) {
    TryAutoOpen();
    if (record == nullptr) {
        return false;
    }
    // Writing takes precedence when both flags are set, and a write record can be read as well.
    // With neither flag the open fails.
    if ((accessFlags & kAccessWrite) != 0) {
        return DoOpenRecordForWrite(key, record);
    }
    if ((accessFlags & kAccessRead) != 0) {
        return OpenRecordForRead(key, record);
    }
    return false;
}

// Serves a read from one of three sources: a reader already open on the key, the file itself for
// large uncompressed records, or a block in memory for the others. A key open for writing is
// refused.
bool cVXDBSegmentPackedFile::OpenRecordForRead(const cVXPersistResourceKey& key,
                                               cIVXPersistDBRecord** record) {
    if (!IsOpen()) {
        return false;
    }
    cIVXPersistDBSegment* self = AsIVXPersistDBSegment();
    constexpr bool kLittleEndian = cVXDBRecordPackedFile::kLittleEndian;
    // Looking at one entry is enough: a writer is opened only when the key has no other entry, and
    // no reader is admitted beside it.
    auto open = mOpenRecords.find(key);
    if (open != mOpenRecords.end()) {
        cVXDBRecordPackedFile* existing = open->second.record;
        if ((existing->GetAccessFlags() & kAccessWrite) != 0) {
            return false;
        }
        // A second reader shares what the first one reads.
        cVXDBRecordPackedFile* second = nullptr;
        // The casts below depend on GetKind naming the real class. A memory reader passes on its
        // block, so nothing is read or expanded a second time.
        if (existing->GetKind() == cVXDBRecordPackedFile::kKindRAM) {
            auto* ram = static_cast<cVXDBReadRecordRAM*>(existing);
            second = new cVXDBReadRecordRAM(ram->GetBlock(), ram->GetSize(), key, self, kLittleEndian);
        } else if (existing->GetKind() == cVXDBRecordPackedFile::kKindFile) {
            auto* file = static_cast<cVXDBReadRecordPackedFile*>(existing);
            second = new cVXDBReadRecordPackedFile(file->GetRecordOffset(), file->GetSize(), key, self,
                                                   kLittleEndian);
        }
        if (second == nullptr) {
            return false;
        }
        AddOpenRecord(key, second, record);
        return true;
    }
    if (mIndex == nullptr) {
        return false;
    }
    const cVXDBPFRecordDataInfo* found = mIndex->FindRecord(key, mLegacyPromotions, mLegacyDemotions);
    if (found == nullptr) {
        return false;
    }
    const cVXDBPFRecordDataInfo data = *found;
    // Compressed records go to memory whatever their size, since they are expanded as a whole. An
    // uncompressed one exactly as long as the limit is still loaded.
    if (!data.IsCompressed() && data.size > mReadInMemoryLimit) {
        auto* fileRecord = new cVXDBReadRecordPackedFile(data.offset, data.size, key, self, kLittleEndian);
        if (fileRecord == nullptr) {
            return false;
        }
        AddOpenRecord(key, fileRecord, record);
        return true;
    }
    const uint32_t size = data.IsCompressed() ? data.GetDecompressedSize() : data.size;
    cVXDBPFSharedMemoryBlock* block = cVXDBPFSharedMemoryBlock::Create(size);
    if (block == nullptr) {
        return false;
    }
    // Keeps the block alive while it is being filled. The Release further down gives this
    // reference up whether or not a record took the block.
    block->AddRef();
    bool filled = false;
    if (data.IsCompressed()) {
        filled = ExpandRecord(data.offset, data.size, size, block->GetData(), size);
    } else {
        // An empty record needs no access to the file.
        filled = size == 0 || (SeekPackage(data.offset) && mFile.Read(block->GetData(), size));
    }
    cVXDBReadRecordRAM* ramRecord =
        filled ? new cVXDBReadRecordRAM(block, size, key, self, kLittleEndian) : nullptr;
    // The record holds its own reference now.
    block->Release();
    if (ramRecord == nullptr) {
        return false;
    }
    AddOpenRecord(key, ramRecord, record);
    return true;
}

// The window comes from std::aligned_alloc, which must be paired with free; the delete[] that
// unique_ptr would use by default does not fit.
void cVXDBSegmentPackedFile::tReadWindowFree::operator()(uint8_t* bytes) const {
    std::free(bytes);
}

// A fill of 0 marks the window as holding nothing, so no request can match old bytes.
void cVXDBSegmentPackedFile::DropReadWindow() {
    mReadWindow.reset();
    mReadWindowStart = 0;
    mReadWindowFill = 0;
}

// Returns length bytes at a package offset from a buffered stretch of the file, so that
// neighbouring small records share one read. Null is no error but tells the caller to read for
// itself. The pointer holds only until the next call or DropReadWindow. Writable packages are left
// out, because writes go to the file and would not show in the window.
const uint8_t* cVXDBSegmentPackedFile::ReadWindowSpan(uint32_t offset, uint32_t length) {
    if (IsWritable() || length > kReadWindowSize / 2) {
        return nullptr;
    }
    const uint64_t end = uint64_t{offset} + length;
    // The window serves the span only if it covers both ends of it; the sums are in 64 bits so
    // that they cannot wrap.
    if (mReadWindowFill != 0 && offset >= mReadWindowStart &&
        end <= uint64_t{mReadWindowStart} + mReadWindowFill) {
        return mReadWindow.get() + (offset - mReadWindowStart);
    }
    if (mReadWindow == nullptr) {
        mReadWindow.reset(static_cast<uint8_t*>(std::aligned_alloc(kPageSize, kReadWindowSize)));
        if (mReadWindow == nullptr) {
            return nullptr;
        }
    }
    // The span starts on a file page, so that the kernel copies whole pages to a page-aligned buffer.
    const uint64_t filePosition = uint64_t{mStartingOffset} + offset;
    // With a package at file offset 1016, package offset 9000 is file position 10016; its page
    // starts at 8192, so the window starts at package offset 7176 and the span lies 1824 bytes
    // into it. For offset 100 the page starts at 0, before the package, so the window starts at
    // the offset itself.
    const uint64_t pageStart = filePosition & ~uint64_t{kPageSize - 1};
    const uint32_t start =
        pageStart >= mStartingOffset ? static_cast<uint32_t>(pageStart - mStartingOffset) : offset;
    uint32_t fill = kReadWindowSize;
    // Cleared before the read, because a failed read may already have overwritten part of the
    // buffer.
    mReadWindowFill = 0;
    if (!SeekPackage(start) || !mFile.ReadWithCount(mReadWindow.get(), fill)) {
        return nullptr;
    }
    mReadWindowStart = start;
    mReadWindowFill = fill;
    // The file ended before the span did. What was read stays in the window for other spans.
    if (end > uint64_t{start} + fill) {
        return nullptr;
    }
    return mReadWindow.get() + (offset - start);
}

// Expands a stored record into out, which holds capacity bytes. It counts as a success only if
// exactly decompressedSize bytes come out; anything else is logged and returns false, and out may
// then be partly filled.
bool cVXDBSegmentPackedFile::ExpandRecord(uint32_t offset, uint32_t storedSize, uint32_t decompressedSize,
                                          void* out, uint32_t capacity) {
    uint8_t* target = static_cast<uint8_t*>(out);
    uint32_t length = capacity;
    // The window holds the same bytes a read of the record on its own would give; the file is then left
    // where that read leaves it.
    const uint8_t* stored = offset != 0 ? ReadWindowSpan(offset, storedSize) : nullptr;
    bool expanded = false;
    if (stored != nullptr) {
        expanded = SeekPackage(offset + storedSize) &&
                   nVXDBPFCompression::DecompressData(stored, storedSize, decompressedSize, target, length);
    } else {
        // Positions are package offsets, hence SeekPackage. A count of 0 still moves the file
        // position but reads nothing.
        auto readSpan = [this](void* buffer, uint32_t position, uint32_t count) {
            return SeekPackage(position) && (count == 0 || mFile.Read(buffer, count));
        };
        expanded = nVXDBPFCompression::DecompressRecord(readSpan, offset, storedSize, decompressedSize,
                                                        target, length);
    }
    // length went in as the capacity and now holds what was produced, so data that end too early
    // are caught even if the expansion reported success.
    if (expanded && length == decompressedSize) {
        return true;
    }
    cKJStd(kErrorMessage, __FILE__, __LINE__)
        .VSprintf("Package \"%s\": a compressed record at offset %u does not "
                  "expand to its %u bytes.\n",
                  mPath.ToChar(), offset, decompressedSize);
    return false;
}

// Needs the key to itself: any open record on it, reader or writer, makes this fail. A missing
// record is created; an existing one is loaded first, so that the writer starts from the present
// contents.
bool cVXDBSegmentPackedFile::DoOpenRecordForWrite(const cVXPersistResourceKey& key,
                                                  cIVXPersistDBRecord** record) {
    TryAutoOpen();
    if (!IsWritable() || record == nullptr || mOpenRecords.count(key) != 0) {
        return false;
    }
    const cVXDBPFRecordDataInfo* found =
        mIndex != nullptr ? mIndex->FindRecord(key, mLegacyPromotions, mLegacyDemotions) : nullptr;
    if (found == nullptr) {
        return DoCreateNewRecord(key, record);
    }
    const cVXDBPFRecordDataInfo data = *found;
    cIVXPersistDBSegment* self = AsIVXPersistDBSegment();
    constexpr bool kLittleEndian = cVXDBRecordPackedFile::kLittleEndian;
    cVXDBWriteRecordPackedFile* writeRecord = nullptr;
    if (data.IsCompressed()) {
        const uint32_t size = data.GetDecompressedSize();
        tFastBuffer expanded;
        // At least one byte is requested, so that null means a failed allocation and not an empty
        // record.
        expanded.bytes = static_cast<uint8_t*>(KJFastMalloc(size == 0 ? 1 : size));
        if (expanded.bytes == nullptr || !ExpandRecord(data.offset, data.size, size, expanded.bytes, size)) {
            return false;
        }
        writeRecord = new cVXDBWriteRecordPackedFile(expanded.bytes, size, key, self, kLittleEndian);
        // Deleted directly, because AddOpenRecord has not yet taken any reference.
        if (writeRecord != nullptr && !writeRecord->HasContents()) {
            delete writeRecord;
            return false;
        }
    } else {
        writeRecord = new cVXDBWriteRecordPackedFile(key, self, kLittleEndian);
        if (writeRecord != nullptr && !writeRecord->LoadFromParent(data.offset, data.size)) {
            delete writeRecord;
            return false;
        }
    }
    if (writeRecord == nullptr) {
        return false;
    }
    AddOpenRecord(key, writeRecord, record);
    return true;
}

// Unlike DoOpenRecordForWrite, this refuses a key that already exists, including one found through
// the legacy lookup. Nothing reaches the package until the record is closed.
bool cVXDBSegmentPackedFile::DoCreateNewRecord(const cVXPersistResourceKey& key,
                                               cIVXPersistDBRecord** record) {
    TryAutoOpen();
    if (!IsWritable() || record == nullptr || mOpenRecords.count(key) != 0) {
        return false;
    }
    if (mIndex != nullptr && mIndex->FindRecord(key, mLegacyPromotions, mLegacyDemotions) != nullptr) {
        return false;
    }
    auto* writeRecord =
        new cVXDBWriteRecordPackedFile(key, AsIVXPersistDBSegment(), cVXDBRecordPackedFile::kLittleEndian);
    if (writeRecord == nullptr) {
        return false;
    }
    AddOpenRecord(key, writeRecord, record);
    return true;
}

bool cVXDBSegmentPackedFile::DoCloseRecord(cIVXPersistDBRecord* record) {
    return EndRecord(record, true);
}

bool cVXDBSegmentPackedFile::DoAbortRecord(cIVXPersistDBRecord* record) {
    return EndRecord(record, false);
}

// Common end of closing and aborting. The record leaves the map and loses the map's reference even
// if storing failed, so a false result does not mean it is still open and the close cannot be
// repeated.
bool cVXDBSegmentPackedFile::EndRecord(cIVXPersistDBRecord* record, bool store) {
    TryAutoOpen();
    if (!IsOpen()) {
        return false;
    }
    auto it = FindOpenRecord(record);
    if (it == mOpenRecords.end()) {
        return false;
    }
    cVXDBRecordPackedFile* packed = it->second.record;
    bool stored = true;
    // Readers have nothing to store, and an aborted writer skips this step, which leaves the old
    // record in place.
    if (store && (packed->GetAccessFlags() & kAccessWrite) != 0 &&
        packed->GetKind() == cVXDBRecordPackedFile::kKindWrite) {
        stored = StoreWriteRecord(*static_cast<cVXDBWriteRecordPackedFile*>(packed));
    }
    // The entry is dead from here on, which is why packed was taken from it earlier. Release comes
    // last because it may destroy the record.
    mOpenRecords.erase(it);
    packed->DoPostClose();
    packed->Release();
    return stored;
}

// Loads length bytes through read, tries to compress them and stores the better form. unreadable
// separates two failures: when true, nothing was stored and the caller may try another way; when
// false, the return value is the outcome of the store itself. For 1000 bytes the buffer has 1002,
// with zeros at 1000 and 1001.
bool cVXDBSegmentPackedFile::StoreCompressible(const cVXPersistResourceKey& key, uint32_t length,
                                               const std::function<bool(uint8_t* bytes)>& read,
                                               bool& unreadable) {
    // The compressor reads two bytes past the data; they are zero.
    tFastBuffer contents(length + 2);
    unreadable = contents.bytes == nullptr || !read(contents.bytes);
    if (unreadable) {
        return false;
    }
    contents.bytes[length] = 0;
    contents.bytes[length + 1] = 0;
    tFastBuffer compressed;
    uint32_t compressedLength = 0;
    if (nVXDBPFCompression::ShouldRecordBeCompressed(contents.bytes, length, compressed.bytes,
                                                     compressedLength)) {
        return StoreBytes(key, compressed.bytes, compressedLength, length);
    }
    // Not worth keeping compressed: store the bytes already read.
    return StoreBytes(key, contents.bytes, length, length);
}

// Takes the compressing path when the settings choose this key and length; otherwise the data are
// copied into newly allocated space. An empty record takes no space and is entered at offset 0.
bool cVXDBSegmentPackedFile::StoreWriteRecord(cVXDBWriteRecordPackedFile& record) {
    if (!IsWritable() || !MakeIndexModifiable()) {
        return false;
    }
    const cVXPersistResourceKey key = record.GetKey();
    const uint32_t length = record.GetSize();
    if (length != 0 && mCompression.ShouldRecordBeCompressed(key, length)) {
        bool unreadable = false;
        // When the contents could be read, the result stands: a failed write is not tried again
        // uncompressed.
        const bool stored = StoreCompressible(
            key, length,
            [&record, length](uint8_t* bytes) {
                return record.SeekAbsolute(0) && record.GetFieldVoid(bytes, length);
            },
            unreadable);
        // A record that cannot be read whole into memory is stored by pieces instead.
        if (!unreadable) {
            return stored;
        }
    }
    uint32_t offset = 0;
    if (length != 0) {
        if (!AllocateRecordSpace(offset, length)) {
            return false;
        }
        if (!record.WriteRecordToParent(offset, length)) {
            // The index has not referred to this space yet, so it can be reused at once.
            FreeSpaceInternal(offset, length, kReleaseImmediately);
            return false;
        }
    }
    return ReplaceIndexEntry(key, offset, length, length);
}

// Equal sizes mean the bytes are stored as they are; 400 stored bytes for a decompressed size of
// 1000 mean a compressed record. The old record under the key stays untouched until the write has
// succeeded.
bool cVXDBSegmentPackedFile::StoreBytes(const cVXPersistResourceKey& key, const void* bytes,
                                        uint32_t storedSize, uint32_t decompressedSize) {
    uint32_t offset = 0;
    if (storedSize != 0) {
        if (!AllocateRecordSpace(offset, storedSize)) {
            return false;
        }
        if (!SeekPackage(offset) || !mFile.Write(bytes, storedSize)) {
            FreeSpaceInternal(offset, storedSize, kReleaseImmediately);
            return false;
        }
    }
    return ReplaceIndexEntry(key, offset, storedSize, decompressedSize);
}

// Needs a modifiable index, which the callers ensure before they allocate any space.
bool cVXDBSegmentPackedFile::ReplaceIndexEntry(const cVXPersistResourceKey& key, uint32_t offset,
                                               uint32_t storedSize, uint32_t decompressedSize) {
    // The new data are in the file: only now does the old entry go, so a failed store keeps it.
    RemoveIndexEntry(key);
    if (!mIndex->AddRecord(key, cVXDBPFRecordDataInfo(offset, storedSize, decompressedSize, false))) {
        // The new bytes are given up; the old entry is gone by this point.
        FreeSpaceInternal(offset, storedSize, kReleaseImmediately);
        return false;
    }
    CountKeyAdded(key);
    mIndexChanged = true;
    mChangeID = 0;
    return true;
}

// Matches the exact key only, without the legacy lookup, so that storing or deleting one key
// cannot remove an entry kept under a related one.
bool cVXDBSegmentPackedFile::RemoveIndexEntry(const cVXPersistResourceKey& key) {
    cVXDBPFRecordDataInfo old;
    if (!mIndex->DeleteRecord(key, old, kNoLegacyLookup, kNoLegacyLookup)) {
        return false;
    }
    // Pairs with CountKeyAdded in ReplaceIndexEntry, so that replacing a record leaves the use
    // counts as they were.
    CountKeyRemoved(key);
    // Space the package on disk still refers to is reused only after the next flush (deferred release); space
    // of an entry that was never written to the index is free at once.
    FreeSpaceInternal(old.offset, old.size, old.IsCommitted() ? kReleaseDeferred : kReleaseImmediately);
    mIndexChanged = true;
    mChangeID = 0;
    return true;
}

// May put another index object into mIndex, so pointers from an earlier FindRecord must not be
// used after this call.
bool cVXDBSegmentPackedFile::MakeIndexModifiable() {
    return nVXDBPFIndex::MakeModifiable(mIndex, GetKeyNamespace());
}

bool cVXDBSegmentPackedFile::DoDeleteRecord(const cVXPersistResourceKey& key) {
    TryAutoOpen();
    // A key in use cannot be deleted: a reader that works straight from the file still needs the
    // record's bytes where they are.
    if (!IsWritable() || mOpenRecords.count(key) != 0 || !MakeIndexModifiable()) {
        return false;
    }
    return RemoveIndexEntry(key);
}

bool cVXDBSegmentPackedFile::DoWriteRecord(const cVXPersistResourceKey& key, const void* buffer,
                                           uint32_t size) {
    TryAutoOpen();
    // A null buffer is accepted only for an empty record.
    if (!IsWritable() || (buffer == nullptr && size != 0) || mOpenRecords.count(key) != 0 ||
        !MakeIndexModifiable()) {
        return false;
    }
    if (mCompression.ShouldRecordBeCompressed(key, size)) {
        tFastBuffer compressed;
        uint32_t compressedLength = 0;
        if (nVXDBPFCompression::ShouldRecordBeCompressed(buffer, size, compressed.bytes, compressedLength)) {
            return StoreBytes(key, compressed.bytes, compressedLength, size);
        }
    }
    return StoreBytes(key, buffer, size, size);
}

// size is the buffer's capacity going in and the bytes delivered coming out. A null buffer asks
// for the length only and leaves size at 0. A buffer too short for the record gets the first part
// of an uncompressed one but nothing of a compressed one: for 500 bytes and room for 200, the
// results are 200 and 0.
uint32_t cVXDBSegmentPackedFile::DoReadRecord(const cVXPersistResourceKey& key, void* buffer,
                                              uint32_t& size) {
    TryAutoOpen();
    const uint32_t capacity = size;
    size = 0;
    if (!IsOpen() || mIndex == nullptr) {
        return kNotFound;
    }
    // Only a writable package can have writers. While one is open on the key, the record counts as
    // not found, since its new contents are not in the package yet.
    if (IsWritable()) {
        auto [first, last] = mOpenRecords.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if ((it->second.record->GetAccessFlags() & kAccessWrite) != 0) {
                return kNotFound;
            }
        }
    }
    const cVXDBPFRecordDataInfo* found = mIndex->FindRecord(key, mLegacyPromotions, mLegacyDemotions);
    if (found == nullptr) {
        return kNotFound;
    }
    const cVXDBPFRecordDataInfo data = *found;
    // A compressed-set entry that is not larger than the stored size marks a record kept uncompressed:
    // its length is the stored size.
    if (buffer == nullptr) {
        return data.IsCompressed() ? data.GetDecompressedSize() : data.size;
    }
    if (data.IsCompressed()) {
        const uint32_t expanded = data.GetDecompressedSize();
        if (capacity < expanded || !ExpandRecord(data.offset, data.size, expanded, buffer, capacity)) {
            return 0;
        }
        size = expanded;
        return expanded;
    }
    const uint32_t count = std::min(data.size, capacity);
    if (count != 0 && (!SeekPackage(data.offset) || !mFile.Read(buffer, count))) {
        return 0;
    }
    size = count;
    return count;
}

// For an open record in a writable package the size comes from the record itself, so a length
// changed by a writer shows before it is stored.
uint32_t cVXDBSegmentPackedFile::DoGetRecordSize(const cVXPersistResourceKey& key) {
    TryAutoOpen();
    if (!IsOpen()) {
        return kNotFound;
    }
    if (IsWritable()) {
        auto open = mOpenRecords.find(key);
        if (open != mOpenRecords.end()) {
            return open->second.record->GetSize();
        }
    }
    if (mIndex == nullptr) {
        return kNotFound;
    }
    const cVXDBPFRecordDataInfo* found = mIndex->FindRecord(key, mLegacyPromotions, mLegacyDemotions);
    if (found == nullptr) {
        return kNotFound;
    }
    // As in DoReadRecord: an entry that does not make the record compressed does not change its length.
    return found->IsCompressed() ? found->GetDecompressedSize() : found->size;
}

bool cVXDBSegmentPackedFile::DoTestForRecord(const cVXPersistResourceKey& key) {
    // The cached headers can answer this without opening the file; the automatic open is tried
    // only when they are not available.
    if (mIndex == nullptr && !ReadCachedHeaders()) {
        TryAutoOpen();
    }
    // Finds records that were created but not yet stored, which the index does not know.
    if (mOpenRecords.count(key) != 0) {
        return true;
    }
    return mIndex != nullptr && mIndex->FindRecord(key, mLegacyPromotions, mLegacyDemotions) != nullptr;
}

uint32_t cVXDBSegmentPackedFile::DoGetRecordCount(cIVXPersistResourceKeyFilter* filter) {
    // A filter has to see each key, so the counting is left to the key list, called without a list
    // to fill.
    if (filter != nullptr) {
        return DoGetResourceKeyList(nullptr, filter);
    }
    if (mIndex == nullptr && !ReadCachedHeaders()) {
        TryAutoOpen();
    }
    return mIndex == nullptr ? 0 : mIndex->GetSize();
}

// keys may be null when only the count is wanted. Returns 0 when no index can be had, which looks
// the same as an empty package.
uint32_t cVXDBSegmentPackedFile::DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                                      cIVXPersistResourceKeyFilter* filter) {
    if (mIndex == nullptr && !ReadCachedHeaders()) {
        TryAutoOpen();
    }
    return mIndex == nullptr ? 0 : mIndex->GetKeyList(keys, filter);
}

// Only records that offer the serial interface can be wrapped. On failure *file is left untouched.
bool cVXDBSegmentPackedFile::GetRecordAsIVXFile(cIVXPersistDBRecord* record, cIVXFile** file) {
    cKJLock lock(GetSegmentLock());
    if (record == nullptr || file == nullptr) {
        return false;
    }
    cIVXPersistDBSerialRecord* serial = nullptr;
    if (!record->QueryInterface(cIVXPersistDBSerialRecord::kIID, reinterpret_cast<void**>(&serial))) {
        return false;
    }
    auto* adapter = new cVXDBSerialRecordAsIVXFile(serial);
    // Gives back the reference from QueryInterface; from here on the adapter's own hold has to
    // keep the record alive. The AddRef that follows is the caller's reference to the adapter.
    serial->Release();
    adapter->AddRef();
    *file = adapter->AsIVXFile();
    return true;
}
