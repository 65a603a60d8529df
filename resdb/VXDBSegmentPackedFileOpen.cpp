/*
 * Opens, checks and closes a DBPF package, which may start at mStartingOffset inside a larger
 * file. Open takes the headers from the cache or has ReadHeaders read them through a chain of
 * steps, each relying on the members and bounds that the earlier ones established. An empty file
 * opened for writing gets a new header instead, and an open that fails closes the file again and
 * drops what was read. Closing goes the other way: open records are ended first, then changes are
 * flushed, then the file is closed and the in-memory state is reset.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <string.h>

#include "resdb/VXDBPFIndex.h"
#include "resdb/VXDBPFLayoutCheck.h"
#include "system/KJStd.h"

namespace {

// The marker that precedes the header of a package embedded in a larger file.
constexpr uint8_t kEmbeddedPackageMarker[16] = {'V', 'X', 'D', 'B', 'P', 'F', '-', 'E',
                                                'M', 'B', 'E', 'D', 'D', 'E', 'D', '>'};
// Must stay larger than the marker, because FindHeaderRecord advances by the difference of the
// two: 65536 - 16 = 65520 bytes per step.
constexpr uint32_t kSearchWindowSize = 64 * 1024;
constexpr uint32_t kMarkerSize = sizeof(kEmbeddedPackageMarker);
// Message type of cKJStd for errors: standard error, with file and line.
constexpr cKJStd::tMessageType kErrorMessage = 3;

// The result goes to a "%s" in ReportDamage, so it must not be null: kNone and values without a
// case leave the switch and get the general text at the end.
const char* DescribeHeaderProblem(eVXDBPFHeaderProblem problem) {
    switch (problem) {
    case eVXDBPFHeaderProblem::kBadMagic:
        return "the header does not begin with \"DBPF\"";
    case eVXDBPFHeaderProblem::kBadMajorVersion:
        return "the format version is unknown";
    case eVXDBPFHeaderProblem::kIndexCountTooLarge:
        return "the index entry count is too large";
    case eVXDBPFHeaderProblem::kIndexOffsetPastEnd:
    case eVXDBPFHeaderProblem::kIndexEndPastEnd:
        return "the index reaches past the end of the file";
    case eVXDBPFHeaderProblem::kHoleCountTooLarge:
        return "the hole count is too large";
    case eVXDBPFHeaderProblem::kHoleTableOffsetPastEnd:
    case eVXDBPFHeaderProblem::kHoleTableEndPastEnd:
        return "the hole table reaches past the end of the file";
    case eVXDBPFHeaderProblem::kBadKeyType:
        return "the key type is unknown";
    case eVXDBPFHeaderProblem::kHoleTableInHeader:
        return "the hole table overlaps the header";
    case eVXDBPFHeaderProblem::kHoleCountMismatch:
        return "the hole count does not match the hole table size";
    case eVXDBPFHeaderProblem::kNone:
        break;
    }
    return "the header is damaged";
}

// Follows the same rule as DescribeHeaderProblem: whatever the value, the caller gets a printable
// text.
const char* DescribeLayoutProblem(eVXDBPFLayoutProblem problem) {
    switch (problem) {
    case eVXDBPFLayoutProblem::kIndexTablePastEnd:
        return "the index reaches past the end of the file";
    case eVXDBPFLayoutProblem::kHoleTablePastEnd:
        return "the hole table reaches past the end of the file";
    case eVXDBPFLayoutProblem::kRecordPastEnd:
        return "a record reaches past the end of the file";
    case eVXDBPFLayoutProblem::kHolePastEnd:
        return "a hole reaches past the end of the file";
    case eVXDBPFLayoutProblem::kInsideHeader:
        return "a record, table or hole overlaps the header";
    case eVXDBPFLayoutProblem::kOverlap:
        return "records, tables or holes overlap";
    case eVXDBPFLayoutProblem::kNone:
        break;
    }
    return "the layout is damaged";
}

} // namespace

// The text in what completes the sentence after "cannot be read:", so it needs no capital letter
// and no full stop. It is passed as an argument rather than as the format, so a percent sign in it
// is printed as it stands.
void cVXDBSegmentPackedFile::ReportDamage(const char* what) {
    cKJStd(kErrorMessage, __FILE__, __LINE__)
        .VSprintf("Package \"%s\" cannot be read: %s.\n", mPath.ToChar(), what);
}

// Reports no result, so callers have to test IsOpen, IsWritable or mIndex afterwards. Only when
// both flags are set does a failed read-write open fall back to reading alone; with just the write
// flag, the package stays closed.
void cVXDBSegmentPackedFile::TryAutoOpen() {
    if (IsOpen() || (!mAutoOpenRead && !mAutoOpenWrite)) {
        return;
    }
    if (!Open(mAutoOpenRead, mAutoOpenWrite) && mAutoOpenRead && mAutoOpenWrite) {
        Open(true, false);
    }
}

// Fails on a package that is already open instead of changing its mode, so switching from reading
// to writing needs a Close in between.
bool cVXDBSegmentPackedFile::Open(bool forReading, bool forWriting) {
    if (IsOpen() || mPath.empty() || !mInitialised || (!forReading && !forWriting)) {
        return false;
    }
    // Writing implies reading: a request for writing alone also gets mode 3, matching the
    // read-write access asked of the file below. Each failing path has to set the mode back to 0.
    mOpenMode = forWriting ? 3 : 1;
    const bool opened =
        forWriting ? mFile.Open(cIVXFile::kAccessReadWrite, cIVXFile::kOpenAlways, cIVXFile::kShareRead)
                   : mFile.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead);
    if (!opened) {
        mOpenMode = 0;
        return false;
    }
    const int32_t fileLength = mFile.Length();
    bool read = false;
    bool fromCache = false;
    // An empty file is a new package when writing, but an error when only reading. A negative
    // length matches neither branch, so read stays false and the open fails.
    if (fileLength == 0 && forWriting) {
        read = WriteEmptyHeaderRecord();
        if (read) {
            mIndex = nVXDBPFIndex::CreateModifiable();
        }
    } else if (fileLength > 0) {
        fromCache = ReadCachedHeaders();
        read = fromCache || ReadHeaders();
    }
    // Erasing a package that could not be read is the owner's explicit choice; by default the file is left
    // exactly as it was.
    if (!read && forWriting && fileLength > 0 && mAutoClearOnCorruptFile) {
        read = WriteEmptyHeaderRecord();
        if (read) {
            ResetToEmptyPackage();
        }
    }
    // The index has to go along with the file, because DoTestForRecord, DoGetRecordCount and
    // DoGetResourceKeyList look at mIndex and not at IsOpen. One left behind would answer for a
    // package that failed to open.
    if (!read) {
        mFile.Close();
        mOpenMode = 0;
        mIndex.reset();
        mCommittedHoles.clear();
        mPendingHoles.clear();
        mHeader = tVXDBPFHeader{};
        return false;
    }
    // Has to follow the reading of the index, which is what the counts are made from.
    if (mUseCounting) {
        RebuildUseCounts();
    }
    const bool trimmed = forWriting && TrimToUsedExtent();
    // Headers that just came from the cache need not be put back, unless the trim has changed the
    // file since.
    if (!fromCache || trimmed) {
        UpdateHeaderCache();
    }
    return true;
}

bool cVXDBSegmentPackedFile::Close() {
    return CloseInternal(kWriteBack);
}

// Without writeBack, open records are aborted and nothing is flushed. A record or flush that fails
// turns the result false, but the package is closed all the same. Calling it on a package that is
// not open only resets the state and returns true.
bool cVXDBSegmentPackedFile::CloseInternal(bool writeBack) {
    bool result = true;
    bool wasDirty = false;
    if (IsOpen()) {
        // Records are ended through the segment base so that each takes the lock as any caller would.
        while (!mOpenRecords.empty()) {
            // The first entry is taken afresh each turn, because EndRecord erases the entry of the
            // record it ends, even if storing that record failed.
            cIVXPersistDBRecord* record = mOpenRecords.begin()->second.asRecord;
            const bool store = writeBack && IsWritable();
            const bool ended =
                store ? cVXPersistDBSegment::CloseRecord(record) : cVXPersistDBSegment::AbortRecord(record);
            result = ended && result;
        }
        if (IsWritable() && writeBack) {
            // Sampled after the records were ended, since storing one marks the index as changed,
            // and before Flush writes the changes out.
            wasDirty = IsDirty();
            // Flush stands on the left of the && so that it still runs when a record failed to
            // store.
            result = Flush() && result;
        }
        mFile.Close();
        mOpenMode = 0;
        // Runs while the index and the holes still exist; the resets below discard them.
        if (wasDirty) {
            UpdateHeaderCache();
        }
    }
    // Done for a closed package too, because a query may have loaded the index through
    // ReadCachedHeaders without opening the file.
    DropReadWindow();
    mIndex.reset();
    mTypeUseCounts.reset();
    mGroupUseCounts.reset();
    mCommittedHoles.clear();
    mPendingHoles.clear();
    mWrittenHoles.clear();
    mIndexChanged = false;
    mHeaderChanged = false;
    mHolesChanged = false;
    mChangeID = 0;
    return result;
}

// Makes the file an empty package that ends right after its header. It touches neither the index
// nor the holes; Open takes care of those afterwards.
bool cVXDBSegmentPackedFile::WriteEmptyHeaderRecord() {
    tVXDBPFHeader header = nVXDBPFFormat::MakeNewHeader(mNextUserMajor, mNextUserMinor);
    uint8_t bytes[nVXDBPFFormat::kHeaderSize];
    nVXDBPFFormat::EncodeHeader(header, bytes);
    // The order matters: the old contents are cut off only once the new header has been written,
    // and mHeader is replaced only after every step has succeeded.
    if (!SeekPackage(0) || !mFile.Write(bytes, sizeof(bytes)) ||
        !SetPackageLength(nVXDBPFFormat::kHeaderSize) || !mFile.Flush()) {
        return false;
    }
    mHeader = header;
    mHoleTableReservedSize = 0;
    return true;
}

// The in-memory counterpart of WriteEmptyHeaderRecord, to be called after it succeeded. Both
// change flags are set because the holes and the index were replaced without going through the
// usual store and delete paths.
void cVXDBSegmentPackedFile::ResetToEmptyPackage() {
    mCommittedHoles.clear();
    mPendingHoles.clear();
    mHolesChanged = true;
    mIndex = nVXDBPFIndex::CreateModifiable();
    mIndexChanged = true;
}

// Tries the header at the present mStartingOffset first and searches the file for an embedded
// package only if that fails. The second ReadHeaderRecord then works relative to the offset just
// found.
bool cVXDBSegmentPackedFile::ReadHeaders() {
    mIndex.reset();
    mCommittedHoles.clear();
    mPendingHoles.clear();
    if (!ReadHeaderRecord()) {
        uint32_t position = 0;
        if (!FindHeaderRecord(position)) {
            // Without any marker, package offsets count from the start of the file again.
            mStartingOffset = 0;
            return false;
        }
        mStartingOffset = position;
        if (!ReadHeaderRecord()) {
            return false;
        }
    }
    // The order is binding: the layout check needs the index and the holes, and the compressed-set
    // record is read last, once its offset and size have been held against the file's length.
    return ReadIndexRecord() && ReadHoleRecord() && CheckPackageExtents() && CheckUniqueKeys() &&
           ReadCompressedSetRecord();
}

// Decodes into a local header and copies it to mHeader only after it passed the check, so a failed
// attempt leaves mHeader as it was.
bool cVXDBSegmentPackedFile::ReadHeaderRecord() {
    uint8_t bytes[nVXDBPFFormat::kHeaderSize];
    uint32_t length = 0;
    if (!GetPackageLength(length) || length < sizeof(bytes)) {
        ReportDamage("the file is shorter than a package header");
        return false;
    }
    if (!SeekPackage(0) || !mFile.Read(bytes, sizeof(bytes))) {
        ReportDamage("the header cannot be read");
        return false;
    }
    tVXDBPFHeader header;
    nVXDBPFFormat::DecodeHeader(bytes, header);
    eVXDBPFHeaderProblem problem = eVXDBPFHeaderProblem::kNone;
    if (!nVXDBPFFormat::VerifyHeaderRecordIntegrity(header, length, &problem)) {
        ReportDamage(DescribeHeaderProblem(problem));
        return false;
    }
    mHeader = header;
    return true;
}

// Returns in position the file offset just behind a marker: for a marker at 1000 that is 1016. The
// first marker followed by "DBPF" wins. A true result does not promise a valid header, so the
// caller has to run ReadHeaderRecord on it.
bool cVXDBSegmentPackedFile::FindHeaderRecord(uint32_t& position) {
    const int32_t fileLength = mFile.Length();
    // With 16 bytes or fewer there is no room for anything behind a marker. A negative length ends
    // here too.
    if (fileLength <= static_cast<int32_t>(kMarkerSize)) {
        return false;
    }
    // A wide window keeps the search near the speed of reading the file; every marker in it is tried, so the
    // result does not depend on the window's size.
    std::unique_ptr<uint8_t[]> window(new uint8_t[kSearchWindowSize]);
    uint32_t windowStart = 0;
    bool found = false;
    uint32_t candidate = 0;
    for (;;) {
        if (mFile.SeekToPosition(static_cast<int32_t>(windowStart)) != static_cast<int32_t>(windowStart)) {
            break;
        }
        // Passed in as the number of bytes wanted and used afterwards as the number read, which is
        // smaller at the end of the file.
        uint32_t count = kSearchWindowSize;
        if (!mFile.ReadWithCount(window.get(), count)) {
            break;
        }
        const uint8_t* from = window.get();
        const uint8_t* const end = window.get() + count;
        while (from < end) {
            const void* hit =
                memmem(from, static_cast<size_t>(end - from), kEmbeddedPackageMarker, kMarkerSize);
            if (hit == nullptr) {
                break;
            }
            const uint8_t* at = static_cast<const uint8_t*>(hit);
            const uint32_t headerAt = windowStart + static_cast<uint32_t>(at - window.get()) + kMarkerSize;
            uint8_t magic[4];
            // This probe moves the file position, which does no harm, since the outer loop seeks
            // anew before each window.
            if (mFile.SeekToPosition(static_cast<int32_t>(headerAt)) == static_cast<int32_t>(headerAt) &&
                mFile.Read(magic, sizeof(magic)) && std::memcmp(magic, "DBPF", 4) == 0) {
                position = headerAt;
                return true;
            }
            candidate = headerAt;
            found = true;
            // Moves on by a single byte so that no later start of a marker is skipped.
            from = at + 1;
        }
        // A short window was the last one. Otherwise the next begins at 65520 instead of 65536: a
        // marker at 65530 is cut off by the first window but lies whole at position 10 of the
        // second. One at exactly 65520 is seen twice, which gives the same candidate again.
        if (count < kSearchWindowSize) {
            break;
        }
        // Windows overlap by the marker's size, so a marker across a window edge is found.
        windowStart += kSearchWindowSize - kMarkerSize;
    }
    // As the format has it, the last marker without a header behind it is reported; the repeated header check
    // then fails on it.
    if (found) {
        position = candidate;
    }
    return found;
}

// Sets mIndex on success. A package without entries gets an empty modifiable index rather than
// none, since the checks that follow dereference mIndex.
bool cVXDBSegmentPackedFile::ReadIndexRecord() {
    const uint32_t count = mHeader.indexEntryCount;
    if (count == 0) {
        mIndex = nVXDBPFIndex::CreateModifiable();
        return true;
    }
    const uint32_t entrySize = nVXDBPFFormat::IndexEntrySize(mHeader.keyType);
    uint32_t length = 0;
    if (entrySize == 0 || !GetPackageLength(length)) {
        ReportDamage("the key type is unknown");
        return false;
    }
    // The header check bounds the index table by the file, so this cannot overflow and no allocation larger
    // than the file is made.
    const uint64_t bytesNeeded = uint64_t{count} * entrySize;
    // The subtraction relies on the header check having refused an index offset beyond the file;
    // otherwise the unsigned difference would wrap to a huge number and let the size through.
    if (bytesNeeded > mHeader.indexSize || bytesNeeded > uint64_t{length} - mHeader.indexOffset) {
        ReportDamage("the index is truncated");
        return false;
    }
    ivector<uint8_t> bytes(static_cast<size_t>(bytesNeeded));
    if (!SeekPackage(mHeader.indexOffset) || !mFile.Read(bytes.data(), static_cast<uint32_t>(bytesNeeded))) {
        ReportDamage("the index cannot be read");
        return false;
    }
    mIndex = nVXDBPFIndex::CreateFromDiskIndex(bytes.data(), count, GetKeyNamespace(), mHeader.keyType);
    if (mIndex == nullptr) {
        ReportDamage("the index cannot be read");
        return false;
    }
    return true;
}

// Expects mCommittedHoles to be empty, as ReadHeaders leaves it. A table that cannot be read fails
// the open even with mForceOpenOnCorruptFile; that setting only forgives one that was read but
// does not pass the check.
bool cVXDBSegmentPackedFile::ReadHoleRecord() {
    const uint32_t count = mHeader.holeCount;
    // Set before the early return, because a table without holes can still have space reserved in
    // the file.
    mHoleTableReservedSize = mHeader.holeTableSize;
    if (count == 0) {
        return true;
    }
    uint32_t length = 0;
    if (!GetPackageLength(length)) {
        return false;
    }
    const uint64_t bytesNeeded = uint64_t{count} * nVXDBPFFormat::kHoleEntrySize;
    bool readable = bytesNeeded <= uint64_t{length} - mHeader.holeTableOffset;
    ivector<uint8_t> bytes;
    if (readable) {
        bytes.resize(static_cast<size_t>(bytesNeeded));
        readable = SeekPackage(mHeader.holeTableOffset) &&
                   mFile.Read(bytes.data(), static_cast<uint32_t>(bytesNeeded));
    }
    if (!readable) {
        ReportDamage("the hole table is truncated");
        return false;
    }
    ivector<tVXDBPFHole> holes;
    nVXDBPFFormat::DecodeHoleTable(bytes.data(), count, holes);
    for (const tVXDBPFHole& hole : holes) {
        // A hole of size 0 offers no space.
        if (hole.size != 0) {
            mCommittedHoles.insert(hole);
        }
    }
    eVXDBPFHeaderProblem problem = eVXDBPFHeaderProblem::kNone;
    if (!nVXDBPFFormat::VerifyHoleTableIntegrity(mHeader, length, &problem)) {
        if (!mForceOpenOnCorruptFile) {
            ReportDamage(DescribeHeaderProblem(problem));
            return false;
        }
        DropHoleTable();
    }
    return true;
}

void cVXDBSegmentPackedFile::DropHoleTable() {
    // Holes that cannot be trusted are not reused, and the table is not trusted either: their space is
    // simply lost until a compaction. A writable package gets a new table at its next flush.
    mCommittedHoles.clear();
    mHeader.holeCount = 0;
    mHeader.holeTableOffset = 0;
    mHeader.holeTableSize = 0;
    mHoleTableReservedSize = 0;
    // Only a writable package can write a new table, so a read-only one is not marked as changed.
    mHolesChanged = IsWritable();
}

// Needs mIndex to be set. With force-open, a second check without the hole table and the holes
// decides whether they alone were at fault.
bool cVXDBSegmentPackedFile::CheckPackageExtents() {
    uint32_t length = 0;
    if (!GetPackageLength(length)) {
        return false;
    }
    eVXDBPFLayoutProblem problem = eVXDBPFLayoutProblem::kNone;
    if (nVXDBPFFormat::CheckPackageLayout(mHeader, *mIndex, mCommittedHoles, length, &problem)) {
        return true;
    }
    // Records and tables that overlap or leave the file fail the open whatever the settings; holes alone may
    // be dropped with force-open, since then no allocation reuses them.
    tVXDBPFHeader withoutHoleTable = mHeader;
    withoutHoleTable.holeCount = 0;
    withoutHoleTable.holeTableOffset = 0;
    withoutHoleTable.holeTableSize = 0;
    const tHoleSet noHoles;
    // No problem code is asked for here: if this check fails as well, the report names what the
    // first one found.
    if (mForceOpenOnCorruptFile &&
        nVXDBPFFormat::CheckPackageLayout(withoutHoleTable, *mIndex, noHoles, length, nullptr)) {
        DropHoleTable();
        return true;
    }
    ReportDamage(DescribeLayoutProblem(problem));
    return false;
}

// GetKeyList leaves out the compressed-set record, so its presence adds one to the expected count:
// an index of 10 entries that has one must list 9 other keys. Were it stored twice, 8 keys plus 1
// would miss the 10, so the count catches that case. Other doubles end up side by side after the
// sort.
bool cVXDBSegmentPackedFile::CheckUniqueKeys() {
    // Two entries of one key would make the record read depend on the index kind.
    cVXPersistResourceKeyList keys;
    mIndex->GetKeyList(&keys, nullptr);
    const bool hasCompressedSet =
        mIndex->FindRecord(nVXDBPFFormat::kCompressedSetKey, kNoLegacyLookup, kNoLegacyLookup) != nullptr;
    std::sort(keys.begin(), keys.end());
    if (keys.size() + (hasCompressedSet ? 1 : 0) == mIndex->GetSize() &&
        std::adjacent_find(keys.begin(), keys.end()) == keys.end()) {
        return true;
    }
    ReportDamage("the index lists a key twice");
    return false;
}

// A package without this record simply has no compression data, which counts as success.
bool cVXDBSegmentPackedFile::ReadCompressedSetRecord() {
    const cVXDBPFRecordDataInfo* data =
        mIndex->FindRecord(nVXDBPFFormat::kCompressedSetKey, kNoLegacyLookup, kNoLegacyLookup);
    if (data == nullptr) {
        return true;
    }
    // Works on a copy, so that nothing here depends on a pointer into the index while
    // ApplyCompressedSet works on that same index.
    const cVXDBPFRecordDataInfo entry = *data;
    ivector<uint8_t> bytes(entry.size);
    if (!SeekPackage(entry.offset) || (entry.size != 0 && !mFile.Read(bytes.data(), entry.size))) {
        ReportDamage("the compressed-set record cannot be read");
        return false;
    }
    return nVXDBPFIndex::ApplyCompressedSet(*mIndex, bytes.data(), entry.size, GetKeyNamespace(),
                                            mHeader.keyType);
}

// Cuts off unused bytes behind the last thing the package refers to. With records ending at 5000,
// an index from 5000 to 5400 and a file of 6000 bytes, the file shrinks to 5400. Returns true only
// if the length was changed; nothing to trim and a failed change both give false.
bool cVXDBSegmentPackedFile::TrimToUsedExtent() {
    // A package inside a larger file must not cut off what follows it in that file.
    if (mStartingOffset != 0) {
        return false;
    }
    // Kept in 64 bits because an offset plus a size may exceed 32 bits.
    uint64_t used = nVXDBPFFormat::kHeaderSize;
    used = std::max(used, mIndex->GetFarthestFileExtent());
    used = std::max(used, uint64_t{mHeader.indexOffset} + mHeader.indexSize);
    used = std::max(used, uint64_t{mHeader.holeTableOffset} + mHeader.holeTableSize);
    if (!mCommittedHoles.empty()) {
        // Taking the last hole as the farthest relies on the set being ordered by offset.
        const HoleRecord& last = *mCommittedHoles.rbegin();
        used = std::max(used, uint64_t{last.offset} + last.size);
    }
    uint32_t length = 0;
    if (!GetPackageLength(length) || length <= used) {
        return false;
    }
    // The cast loses nothing: used is smaller than length here, and length has 32 bits.
    return SetPackageLength(static_cast<uint32_t>(used));
}
