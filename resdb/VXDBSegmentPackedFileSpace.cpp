#include "resdb/VXDBSegmentPackedFile.h"

#include <limits>

// Space inside the package: records, the index and the hole table are byte ranges placed here. Released
// ranges become holes; adjacent holes are joined so that the table stays short.

bool cVXDBSegmentPackedFile::AllocateSpace(uint32_t& offset, uint32_t size) {
    cKJLock lock(GetSegmentLock());
    return AllocateRecordSpace(offset, size);
}

bool cVXDBSegmentPackedFile::AllocateRecordSpace(uint32_t& offset, uint32_t size) {
    // Record data is the only allocation that stamps the package as being updated: the first one after an
    // open or a flush, before anything is written into space the package on disk may still refer to. When
    // the stamp cannot be put on disk, nothing is allocated.
    constexpr uint32_t kBusyPolicy = kHoleUseReuseHoles | kHoleUseMarkBusy;
    if ((mHoleUseFlags & kBusyPolicy) == kBusyPolicy && !mHeaderChanged && IsWritable() &&
        !MarkPackageBusy()) {
        return false;
    }
    return AllocateSpaceInternal(offset, size);
}

bool cVXDBSegmentPackedFile::AllocateSpaceInternal(uint32_t& offset, uint32_t size) {
    if (!IsWritable()) {
        return false;
    }
    uint32_t length = 0;
    if (!GetPackageLength(length)) {
        return false;
    }
    if ((mHoleUseFlags & kHoleUseReuseHoles) != 0) {
        const HoleRecord* best = nullptr;
        for (auto it = mCommittedHoles.begin(); it != mCommittedHoles.end();) {
            // A hole that no longer lies inside the file cannot be handed out.
            if (it->offset >= length || it->size > length - it->offset) {
                it = mCommittedHoles.erase(it);
                mHolesChanged = true;
                continue;
            }
            // Walking in offset order and replacing only on a strictly smaller size keeps the lowest offset
            // among holes of equal size.
            if (it->size >= size && (best == nullptr || it->size < best->size)) {
                best = &*it;
            }
            ++it;
        }
        if (best != nullptr) {
            const HoleRecord picked = *best;
            mCommittedHoles.erase(picked);
            if (picked.size > size) {
                mCommittedHoles.insert(HoleRecord{picked.offset + size, picked.size - size});
            }
            mHolesChanged = true;
            offset = picked.offset;
            return true;
        }
        if (!mCommittedHoles.empty()) {
            const HoleRecord last = *mCommittedHoles.rbegin();
            if (last.offset + last.size == length) {
                uint32_t newLength = 0;
                if (!AddWithoutOverflow(last.offset, size, newLength) || !SetPackageLength(newLength)) {
                    return false;
                }
                mCommittedHoles.erase(last);
                mHolesChanged = true;
                offset = last.offset;
                return true;
            }
        }
    }
    uint32_t newLength = 0;
    if (!AddWithoutOverflow(length, size, newLength) || !SetPackageLength(newLength)) {
        return false;
    }
    offset = length;
    return true;
}

bool cVXDBSegmentPackedFile::FreeSpace(uint32_t offset, uint32_t size) {
    cKJLock lock(GetSegmentLock());
    return FreeSpaceInternal(offset, size, kReleaseImmediately);
}

bool cVXDBSegmentPackedFile::FreeSpaceInternal(uint32_t offset, uint32_t size, bool immediate) {
    if (offset == 0 || size == 0) {
        return true;
    }
    const bool deferred = !immediate && (mHoleUseFlags & kHoleUseDeferRelease) != 0;
    InsertHole(deferred ? mPendingHoles : mCommittedHoles, offset, size);
    mHolesChanged = true;
    return true;
}

void cVXDBSegmentPackedFile::InsertHole(tHoleSet& holes, uint32_t offset, uint32_t size) {
    HoleRecord hole{offset, size};
    auto next = holes.lower_bound(hole);
    if (next != holes.end() && next->offset == offset + size) {
        hole.size += next->size;
        next = holes.erase(next);
    }
    if (next != holes.begin()) {
        auto previous = std::prev(next);
        if (previous->offset + previous->size == offset) {
            hole.offset = previous->offset;
            hole.size += previous->size;
            holes.erase(previous);
        }
    }
    // Overlapping ranges are not joined; a hole at an offset already present keeps the larger range.
    auto [existing, inserted] = holes.insert(hole);
    if (!inserted && existing->size < hole.size) {
        holes.erase(existing);
        holes.insert(hole);
    }
}

void cVXDBSegmentPackedFile::MergeHoleSets(tHoleSet& target, const tHoleSet& source) {
    for (const HoleRecord& hole : source) {
        InsertHole(target, hole.offset, hole.size);
    }
}

bool cVXDBSegmentPackedFile::ReallocateSpace(const cVXPersistResourceKey& /*key*/, uint32_t& /*offset*/,
                                             uint32_t /*size*/) {
    // Records are never grown in place; a changed record is written anew and its old space released.
    return false;
}

bool cVXDBSegmentPackedFile::GetFreeSpaceMetrics(uint32_t& count, uint32_t& bytes) {
    cKJLock lock(GetSegmentLock());
    uint64_t total = 0;
    for (const HoleRecord& hole : mCommittedHoles) {
        total += hole.size;
    }
    for (const HoleRecord& hole : mPendingHoles) {
        total += hole.size;
    }
    if (!IsOpen()) {
        count = 0;
        bytes = 0;
        return false;
    }
    count = static_cast<uint32_t>(mCommittedHoles.size() + mPendingHoles.size());
    bytes = total > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                         : static_cast<uint32_t>(total);
    return true;
}
