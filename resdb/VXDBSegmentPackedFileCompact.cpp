#include "resdb/VXDBSegmentPackedFile.h"

#include <algorithm>
#include <iterator>

#include "files/KJAtomicFile.h"
#include "files/KJByteOrder.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBPFHeaderCache.h"
#include "resdb/VXDBPFIndex.h"
#include "resdb/internal/VXDBPFFileTransfer.h"

// The "BUSY" mark of a package in the middle of an update, and compaction: the package is copied into a new
// file without free space, which then takes the package's name.

namespace {

constexpr uint32_t kCopyReadBufferSize = 4096;
constexpr uint32_t kCopyWriteBufferSize = 65536;
constexpr uint8_t kBusyMagic[4] = {'B', 'U', 'S', 'Y'};

} // namespace

void cVXDBSegmentPackedFile::ReleaseIndexTable(bool immediate) {
    FreeSpaceInternal(mHeader.indexOffset, mHeader.indexSize, immediate);
    mHeader.indexEntryCount = 0;
    mHeader.indexOffset = 0;
    mHeader.indexSize = 0;
    mHeaderChanged = true;
}

void cVXDBSegmentPackedFile::ReleaseHoleTable(bool immediate) {
    FreeSpaceInternal(mHeader.holeTableOffset, mHoleTableReservedSize, immediate);
    mHeader.holeCount = 0;
    mHeader.holeTableOffset = 0;
    mHeader.holeTableSize = 0;
    mHoleTableReservedSize = 0;
    mHeaderChanged = true;
}

bool cVXDBSegmentPackedFile::MarkPackageBusy() {
    // The stamp is on disk before any record data goes into space that the package on disk may list, so a
    // reader never takes a half-updated package for a whole one.
    if (!SeekPackage(0) || !mFile.Write(kBusyMagic, sizeof(kBusyMagic)) || !SyncToDisk()) {
        return false;
    }
    mBusyStamped = true;
    // With deferred release the old index and hole table stay untouched until the next flush, like every
    // other range the old header refers to: the package under the stamp stays whole, and UndoAllChanges can
    // lift the stamp. Without it they are free at once, as all released space is.
    const bool release = (mHoleUseFlags & kHoleUseDeferRelease) != 0 ? kReleaseDeferred : kReleaseImmediately;
    ReleaseIndexTable(release);
    ReleaseHoleTable(release);
    // The next flush must write both tables anew: the header no longer points at the old ones.
    mIndexChanged = true;
    mHolesChanged = true;
    mChangeID = 0;
    return true;
}

bool cVXDBSegmentPackedFile::RestoreMagicAfterBusy() {
    uint8_t magic[4];
    nKJByteOrder::StoreLittleEndian<uint32_t>(nVXDBPFFormat::kMagic, magic);
    if (!SeekPackage(0) || !mFile.Write(magic, sizeof(magic)) || !SyncToDisk()) {
        return false;
    }
    mBusyStamped = false;
    return true;
}

bool cVXDBSegmentPackedFile::ShouldCompactDatabase() {
    cKJLock lock(GetSegmentLock());
    if (!mOpenRecords.empty()) {
        return false;
    }
    TryAutoOpen();
    uint32_t length = 0;
    if (!IsOpen() || !GetPackageLength(length)) {
        return false;
    }
    uint64_t free = 0;
    for (const HoleRecord& hole : mCommittedHoles) {
        free += hole.size;
    }
    for (const HoleRecord& hole : mPendingHoles) {
        free += hole.size;
    }
    if (free >= length) {
        return false;
    }
    const float ratio = static_cast<float>(free) / static_cast<float>(length - free);
    return ratio > mHoleCompactionMinimumRatio;
}

bool cVXDBSegmentPackedFile::CompactDatabase() {
    cKJLock lock(GetSegmentLock());
    TryAutoOpen();
    if (!IsOpen() || mCompacting) {
        return false;
    }
    mCompacting = true;
    const bool result = CompactDatabaseInternal();
    mCompacting = false;
    return result;
}

bool cVXDBSegmentPackedFile::CompactDatabaseInternal() {
    // Pending ranges are counted but not made reusable here: the package on disk still refers to them, and
    // a compaction that stops early must leave the segment as safe as it was.
    const bool changeable = IsWritable() && mOpenRecords.empty() && mIndex != nullptr;
    if (mCommittedHoles.empty() && mPendingHoles.empty()) {
        if (mHeader.holeCount == 0) {
            return true;
        }
        if (!changeable) {
            return false;
        }
        ReleaseHoleTable(kReleaseDeferred);
        if (mCommittedHoles.empty() && mPendingHoles.empty()) {
            return true;
        }
    }
    // Replacing the file would take everything else of a larger file that holds the package with it.
    if (!changeable || mStartingOffset != 0) {
        return false;
    }
    if (mIndex->GetSize() == 0) {
        return CompactEmptyPackage();
    }

    // The new package is written into a temporary file of its own beside the package; the save removes
    // that file if it does not end up as the package, and nothing is removed by name after the rename.
    cKJAtomicFile save(mPath);
    if (!save.Begin()) {
        return false;
    }
    const cKJString newPath = save.TemporaryPath();
    cKJAutoRefCount<cVXDBSegmentPackedFile> target(new cVXDBSegmentPackedFile);
    bool result = CopyIntoNewPackage(*target, newPath);
    if (result) {
        result = ReplaceWithNewPackage(save);
    }
    if (target->IsOpen()) {
        target->CloseInternal(kDiscardChanges);
    }
    mFile.SetBuffering(mReadBufferSize, mWriteBufferSize);
    target->Shutdown();
    target = nullptr;
    return result;
}

bool cVXDBSegmentPackedFile::CompactEmptyPackage() {
    ReleaseIndexTable(kReleaseImmediately);
    ReleaseHoleTable(kReleaseImmediately);
    mCommittedHoles.clear();
    mPendingHoles.clear();
    mHolesChanged = true;
    // The header that lists nothing is on disk before the file is cut to it.
    if (!Flush()) {
        return false;
    }
    return SetPackageLength(nVXDBPFFormat::kHeaderSize) && SyncToDisk();
}

bool cVXDBSegmentPackedFile::CopyIntoNewPackage(cVXDBSegmentPackedFile& target, const cKJString& newPath) {
    target.Init();
    target.SetPath(newPath);
    target.SetFileBuffering(kCopyReadBufferSize, kCopyWriteBufferSize);
    if (GetKeyNamespace() != nullptr) {
        target.SetNamespace(GetKeyNamespace());
    }
    // Records are copied as they are stored; nothing is compressed anew.
    target.EnableCompressionForAllRecords(false);
    target.SetNextUserVersion(mNextUserMajor, mNextUserMinor);
    if (!target.Open(true, true)) {
        return false;
    }
    // The words a rewrite keeps as read stay with the package.
    target.mHeader.spareWord20 = mHeader.spareWord20;
    target.mHeader.spareWord32 = mHeader.spareWord32;
    std::copy(std::begin(mHeader.reserved), std::end(mHeader.reserved), std::begin(target.mHeader.reserved));
    target.mHeaderChanged = true;
    mFile.SetBuffering(kCopyReadBufferSize, kCopyWriteBufferSize);

    // The new file grows once; released at once, the range is where the records are placed from its start.
    const uint64_t total = mIndex->GetTotalCompressedBytes();
    if (total > 0x7FFFFFFFu - nVXDBPFFormat::kHeaderSize) {
        return false;
    }
    if (total != 0) {
        uint32_t offset = 0;
        if (!target.AllocateSpace(offset, static_cast<uint32_t>(total))) {
            return false;
        }
        target.FreeSpace(offset, static_cast<uint32_t>(total));
    }
    // The compressed-set record is not in the key list: the new package writes its own at its flush.
    const uint32_t expected = mIndex->GetKeyList(nullptr, nullptr);
    constexpr bool kFromThisSegment = false;
    constexpr bool kKeepSource = true;
    const int32_t copied =
        CopyDatabaseRecords(target.AsIVXPersistDBSegment(), nullptr, kFromThisSegment, kKeepSource);
    if (copied < 0 || static_cast<uint32_t>(copied) != expected) {
        return false;
    }
    // The new file is whole on disk, cut to its end, before it can take the package's name.
    target.SetHoleUseFlags(kHoleUseReuseHoles);
    if (!target.Flush() || !target.SyncToDisk()) {
        return false;
    }
    return target.Close();
}

bool cVXDBSegmentPackedFile::ReplaceWithNewPackage(cKJAtomicFile& save) {
    const uint32_t flags = mHoleUseFlags;
    mHoleUseFlags &= ~kHoleUseCompactOnFlush;
    bool result = Close();
    if (result) {
        // A cache record of the old file must not describe the new one.
        cVXDBPFHeaderCache(GetSegmentCache(), mPath, GetKeyNamespace()).InvalidateCachedHeaders();
        // The new file goes over the old name in one rename: the package at its path is the old one or the
        // new one at every moment, so a crash never leaves a path without a package and no backup is needed.
        result = save.Commit() && Open(true, true);
    }
    mHoleUseFlags = flags;
    return result;
}
