#include "resdb/VXDBSegmentPackedFile.h"

#include "resdb/VXDBPFIndex.h"

// A flush writes in an order that keeps the package on disk whole at every moment: record data first, then
// the index and the hole table into space the old header does not refer to, each put on disk before the
// header that points at them is written. Only after the new header is on disk is a free range at the end of
// the file cut off.

bool cVXDBSegmentPackedFile::Flush() {
    cKJLock lock(GetSegmentLock());
    mChangeID = 0;
    if (!IsOpen() || !IsWritable() || !IsDirty() || mIndex == nullptr) {
        return true;
    }
    const uint32_t keyType = DetermineKeyType();
    mHolesRewritten = false;
    mTrimmedLength = 0;
    bool ok = WriteCompressedSetRecord(keyType);
    ok = ok && SyncToDisk();
    if (ok && (mHoleUseFlags & kHoleUseCompactOnFlush) != 0 && !mCompacting && ShouldCompactDatabase()) {
        // The compaction closes the segment, which writes the rest of this flush, then reopens the new file.
        // Its result does not decide the flush; a segment it left closed has nothing more to write.
        CompactDatabase();
        mChangeID = 0;
        if (!IsOpen() || mIndex == nullptr) {
            return false;
        }
        if (!IsDirty()) {
            return true;
        }
    }
    ok = ok && WriteIndexRecord(keyType);
    ok = ok && WriteHoleRecord();
    ok = ok && SyncToDisk();
    ok = ok && WriteHeaderRecord(keyType);
    ok = ok && SyncToDisk();
    if (ok) {
        if (mHolesRewritten) {
            mCommittedHoles = mWrittenHoles;
            mPendingHoles.clear();
        }
        mWrittenHoles.clear();
        mIndexChanged = false;
        mHeaderChanged = false;
        mHolesChanged = false;
        mBusyStamped = false;
        mIndex->MarkRecordsCommitted();
        TrimTrailingHole();
    }
    mChangeID = 0;
    return ok;
}

uint32_t cVXDBSegmentPackedFile::DetermineKeyType() {
    return nVXDBPFIndex::DetermineKeyType(*mIndex);
}

bool cVXDBSegmentPackedFile::SyncToDisk() {
    return mFile.Flush() && mFile.SysFlush();
}

bool cVXDBSegmentPackedFile::WriteCompressedSetRecord(uint32_t keyType) {
    if (!IsWritable() || !mIndexChanged) {
        return true;
    }
    if (!MakeIndexModifiable()) {
        return false;
    }
    RemoveIndexEntry(nVXDBPFFormat::kCompressedSetKey);
    ivector<uint8_t> bytes;
    if (!mIndex->WriteDiskCompressedSet(bytes, GetKeyNamespace(), keyType)) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
    // The compressed-set record is never itself compressed, so its bytes are stored as they are.
    return StoreBytes(nVXDBPFFormat::kCompressedSetKey, bytes.data(), static_cast<uint32_t>(bytes.size()),
                      static_cast<uint32_t>(bytes.size()));
}

bool cVXDBSegmentPackedFile::WriteIndexRecord(uint32_t keyType) {
    if (!mIndexChanged && keyType == mHeader.keyType) {
        return true;
    }
    const uint32_t count = mIndex->GetSize();
    if (count == 0) {
        FreeSpaceInternal(mHeader.indexOffset, mHeader.indexSize, kReleaseDeferred);
        mHeader.indexEntryCount = 0;
        mHeader.indexOffset = 0;
        mHeader.indexSize = 0;
        mHeaderChanged = true;
        return true;
    }
    ivector<uint8_t> bytes;
    if (!mIndex->WriteDiskIndex(bytes, GetKeyNamespace(), keyType)) {
        return false;
    }
    const auto size = static_cast<uint32_t>(bytes.size());
    uint32_t offset = mHeader.indexOffset;
    const bool inPlace =
        size == mHeader.indexSize && offset != 0 && (mHoleUseFlags & kHoleUseDeferRelease) == 0;
    if (!inPlace) {
        FreeSpaceInternal(mHeader.indexOffset, mHeader.indexSize, kReleaseDeferred);
        if (!AllocateSpaceInternal(offset, size)) {
            mHeader.indexEntryCount = 0;
            mHeader.indexOffset = 0;
            mHeader.indexSize = 0;
            return false;
        }
    }
    if (!SeekPackage(offset) || !mFile.Write(bytes.data(), size)) {
        if (!inPlace) {
            FreeSpaceInternal(offset, size, kReleaseImmediately);
        }
        mHeader.indexEntryCount = 0;
        mHeader.indexOffset = 0;
        mHeader.indexSize = 0;
        return false;
    }
    mHeader.indexEntryCount = count;
    mHeader.indexOffset = offset;
    mHeader.indexSize = size;
    mHeaderChanged = true;
    return true;
}

void cVXDBSegmentPackedFile::BuildWrittenHoles(uint32_t packageLength) {
    mWrittenHoles = mCommittedHoles;
    MergeHoleSets(mWrittenHoles, mPendingHoles);
    mTrimmedLength = 0;
    // A package inside a larger file keeps its trailing range listed: the file is not cut.
    if (!mWrittenHoles.empty() && mStartingOffset == 0) {
        const HoleRecord last = *mWrittenHoles.rbegin();
        if (uint64_t{last.offset} + last.size >= packageLength) {
            // A free range at the end of the file is not listed; the file is cut to its start once the new
            // header is on disk.
            mWrittenHoles.erase(last);
            mTrimmedLength = last.offset;
        }
    }
}

bool cVXDBSegmentPackedFile::WriteHoleRecord() {
    if (!mHolesChanged) {
        return true;
    }
    uint32_t length = 0;
    if (!GetPackageLength(length)) {
        return false;
    }
    BuildWrittenHoles(length);
    const uint32_t needed = static_cast<uint32_t>(mWrittenHoles.size()) * nVXDBPFFormat::kHoleEntrySize;
    uint32_t offset = mHeader.holeTableOffset;
    const bool inPlace = offset != 0 && needed == mHeader.holeTableSize && needed <= mHoleTableReservedSize &&
                         (mHoleUseFlags & kHoleUseDeferRelease) == 0;
    if (!inPlace) {
        ReleaseHoleTable(kReleaseDeferred);
        // Releasing the old table may add a hole, and placing the new one may turn the trailing range into an
        // inner one: reserve for one entry more than listed now, so the table always fits.
        if (!GetPackageLength(length)) {
            return false;
        }
        BuildWrittenHoles(length);
        if (mWrittenHoles.empty() && mTrimmedLength == 0) {
            mHolesRewritten = true;
            return true;
        }
        const uint32_t reserved =
            (static_cast<uint32_t>(mWrittenHoles.size()) + 1) * nVXDBPFFormat::kHoleEntrySize;
        if (!AllocateSpaceInternal(offset, reserved)) {
            return false;
        }
        if (!GetPackageLength(length)) {
            FreeSpaceInternal(offset, reserved, kReleaseImmediately);
            return false;
        }
        BuildWrittenHoles(length);
        mHoleTableReservedSize = reserved;
    }
    ivector<uint8_t> bytes;
    nVXDBPFFormat::EncodeHoleTable(mWrittenHoles.begin(), mWrittenHoles.end(), bytes);
    const auto size = static_cast<uint32_t>(bytes.size());
    if (size > mHoleTableReservedSize && !inPlace) {
        FreeSpaceInternal(offset, mHoleTableReservedSize, kReleaseImmediately);
        mHoleTableReservedSize = 0;
        return false;
    }
    if (size != 0 && (!SeekPackage(offset) || !mFile.Write(bytes.data(), size))) {
        if (!inPlace) {
            FreeSpaceInternal(offset, mHoleTableReservedSize, kReleaseImmediately);
            mHoleTableReservedSize = 0;
        }
        mHeader.holeCount = 0;
        mHeader.holeTableOffset = 0;
        mHeader.holeTableSize = 0;
        return false;
    }
    if (!inPlace && size != 0 && size < mHoleTableReservedSize &&
        uint64_t{offset} + mHoleTableReservedSize == length && SetPackageLength(offset + size)) {
        // A table placed at the end of the file gives back the entry it did not need.
        mHoleTableReservedSize = size;
    }
    mHeader.holeCount = static_cast<uint32_t>(mWrittenHoles.size());
    mHeader.holeTableOffset = size == 0 ? 0 : offset;
    mHeader.holeTableSize = size;
    if (size == 0 && !inPlace) {
        // Nothing to list: the reserved range is free again, and never referenced.
        FreeSpaceInternal(offset, mHoleTableReservedSize, kReleaseImmediately);
        mHoleTableReservedSize = 0;
        BuildWrittenHoles(length);
    }
    mHeaderChanged = true;
    mHolesRewritten = true;
    return true;
}

bool cVXDBSegmentPackedFile::WriteHeaderRecord(uint32_t keyType) {
    tVXDBPFHeader header = mHeader;
    nVXDBPFFormat::PrepareHeaderForWrite(header, mNextUserMajor, mNextUserMinor, keyType);
    uint8_t bytes[nVXDBPFFormat::kHeaderSize];
    nVXDBPFFormat::EncodeHeader(header, bytes);
    if (!SeekPackage(0) || !mFile.Write(bytes, sizeof(bytes))) {
        return false;
    }
    mHeader = header;
    return true;
}

bool cVXDBSegmentPackedFile::TrimTrailingHole() {
    if (mTrimmedLength == 0 || mStartingOffset != 0) {
        mTrimmedLength = 0;
        return true;
    }
    const uint32_t target =
        mTrimmedLength < nVXDBPFFormat::kHeaderSize ? nVXDBPFFormat::kHeaderSize : mTrimmedLength;
    mTrimmedLength = 0;
    uint32_t length = 0;
    if (!GetPackageLength(length) || length <= target) {
        return true;
    }
    return SetPackageLength(target) && mFile.Flush();
}

bool cVXDBSegmentPackedFile::UndoAllChanges() {
    if (!IsDirty()) {
        return true;
    }
    if ((mHoleUseFlags & kHoleUseDeferRelease) == 0) {
        return false;
    }
    // A "BUSY" stamp is lifted first: with deferred release nothing the old header refers to has been
    // overwritten, so the old package comes back whole.
    if (mBusyStamped && !RestoreMagicAfterBusy()) {
        return false;
    }
    const uint32_t mode = mOpenMode;
    CloseInternal(kDiscardChanges);
    return Open((mode & 1) != 0, (mode & 2) != 0);
}

uint32_t cVXDBSegmentPackedFile::DoGetSegmentChangeID() {
    TryAutoOpen();
    if (IsDirty()) {
        return 0;
    }
    if (mChangeID == 0) {
        const int32_t length = mFile.IsOpen() ? mFile.Length() : cKJFile::GetLength(mPath);
        const auto time = static_cast<uint32_t>(cKJFile::GetTime(mPath, cKJFile::kTimeModification));
        // 32-bit arithmetic: only the low 16 bits of the length count.
        mChangeID = time + (static_cast<uint32_t>(length) << 16);
    }
    return mChangeID;
}

bool cVXDBSegmentPackedFile::DoGetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId) {
    if (!DoTestForRecord(key)) {
        return false;
    }
    changeId = DoGetSegmentChangeID();
    return true;
}
