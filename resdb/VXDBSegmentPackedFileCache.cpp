#include "resdb/VXDBSegmentPackedFile.h"

#include <utility>

#include "resdb/VXDBPFHeaderCache.h"
#include "resdb/VXDBPFIndex.h"

// The package's entry in the segment cache: header, index and committed holes.

void cVXDBSegmentPackedFile::UpdateHeaderCache() {
    // Only the state on disk may be cached; a package opened by force is not what a reader would get.
    if (mIndex != nullptr && !IsDirty() && !mForceOpenOnCorruptFile) {
        cVXDBPFHeaderCache(GetSegmentCache(), mPath, GetKeyNamespace())
            .UpdateHeaderCache(mHeader, mIndex.get(), mCommittedHoles, mStartingOffset);
    }
}

bool cVXDBSegmentPackedFile::ReadCachedHeaders() {
    tVXDBPFCachedPackage package;
    if (!cVXDBPFHeaderCache(GetSegmentCache(), mPath, GetKeyNamespace())
             .ReadCachedHeaders(mStartingOffset, package)) {
        return false;
    }
    mHeader = package.header;
    mIndex = std::move(package.index);
    mCommittedHoles = std::move(package.committedHoles);
    mPendingHoles.clear();
    mHoleTableReservedSize = mHeader.holeTableSize;
    mHeaderChanged = false;
    mIndexChanged = false;
    mHolesChanged = false;
    mChangeID = package.changeId;
    if (mUseCounting) {
        RebuildUseCounts();
    }
    return true;
}

void cVXDBSegmentPackedFile::InvalidateCachedHeaders() {
    cVXDBPFHeaderCache(GetSegmentCache(), mPath, GetKeyNamespace()).InvalidateCachedHeaders();
}
