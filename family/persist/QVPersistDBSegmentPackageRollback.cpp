/*
 * Holds changes to a package back from its file between a checkpoint and a commit or discard, by
 * gating the calls that reach the packed-file base. SetCheckpoint writes everything out and then
 * raises mCheckpoint; from there Flush and CompactDatabase answer true without acting.
 * CommitChanges and DiscardChanges lower the flag first, since the gated methods consult it.
 * Wherever the flag changes, ApplyHoleUseFlags follows, so that the base's use of free ranges
 * stays in step.
 */
#include "family/persist/QVPersistDBSegments.h"

#include "files/KJFile.h"
#include "resdb/VXPersistResourceKeyFilter.h"
#include "resdb/VXPersistResourceManager.h"

bool cQVPersistPackageRollback::QueryInterface(uint32_t iid, void** out) {
    // The interface is a second base with its own address inside the object, so the pointer is
    // converted before it goes into the untyped result.
    if (iid == cIQVPersistDBSegmentWithRollback::kIID) {
        *out = static_cast<cIQVPersistDBSegmentWithRollback*>(this);
        AddRef();
        return true;
    }
    return cVXDBSegmentPackedFile::QueryInterface(iid, out);
}

uint32_t cQVPersistPackageRollback::AddRef() {
    return cVXDBSegmentPackedFile::AddRef();
}

uint32_t cQVPersistPackageRollback::Release() {
    return cVXDBSegmentPackedFile::Release();
}

cIVXPersistDBSegment* cQVPersistPackageRollback::AsIVXPersistDBSegment() {
    return cVXDBSegmentPackedFile::AsIVXPersistDBSegment();
}

bool cQVPersistPackageRollback::Shutdown() {
    return cVXDBSegmentPackedFile::Shutdown();
}

void cQVPersistPackageRollback::ApplyHoleUseFlags() {
    // Free ranges still hold bytes of the package as it was at the checkpoint; new data goes behind the
    // end, which a discard cuts off again.
    const uint32_t flags = mCheckpoint ? mOwnerHoleUseFlags & ~(kHoleUseReuseHoles | kHoleUseCompactOnFlush)
                                       : mOwnerHoleUseFlags;
    // Named through the base on purpose: this class's own override would store the reduced flags
    // as the owner's and call back here.
    cVXDBSegmentPackedFile::SetHoleUseFlags(flags);
}

bool cQVPersistPackageRollback::SetHoleUseFlags(uint32_t flags) {
    mOwnerHoleUseFlags = flags;
    ApplyHoleUseFlags();
    return true;
}

bool cQVPersistPackageRollback::CompactDatabase() {
    if (mCheckpoint) {
        mCompactionPending = true;
        return true;
    }
    mCompacting = true;
    const bool compacted = cVXDBSegmentPackedFile::CompactDatabase();
    mCompacting = false;
    return compacted;
}

bool cQVPersistPackageRollback::Flush() {
    if (mCheckpoint && !mCompacting) {
        return true;
    }
    return cVXDBSegmentPackedFile::Flush();
}

bool cQVPersistPackageRollback::Close() {
    mCheckpoint = false;
    ApplyHoleUseFlags();
    return cVXDBSegmentPackedFile::Close();
}

bool cQVPersistPackageRollback::SetCheckpoint() {
    // Calls the base, because this class's Flush writes nothing if a checkpoint is already set.
    // Setting a second checkpoint therefore writes the changes made since the first and moves the
    // point of return forward.
    if (!cVXDBSegmentPackedFile::Flush()) {
        return false;
    }
    mCheckpoint = true;
    ApplyHoleUseFlags();
    return true;
}

bool cQVPersistPackageRollback::IsCheckpointSet() {
    return mCheckpoint;
}

bool cQVPersistPackageRollback::AreChangesTrivial() {
    return !IsDirty();
}

bool cQVPersistPackageRollback::CommitChanges() {
    mCheckpoint = false;
    ApplyHoleUseFlags();
    const bool flushed = cVXDBSegmentPackedFile::Flush();
    // Works only with the checkpoint already cleared; otherwise CompactDatabase would just mark
    // itself pending again. Its result is not part of the answer.
    if (mCompactionPending) {
        mCompactionPending = false;
        CompactDatabase();
    }
    return flushed;
}

bool cQVPersistPackageRollback::DiscardChanges(bool afterCommit) {
    if (afterCommit) {
        return true;
    }
    if (!mCheckpoint) {
        return false;
    }
    mCheckpoint = false;
    mCompactionPending = false;
    ApplyHoleUseFlags();
    const bool undone = UndoAllChanges();
    if (mRemoveIfEmpty) {
        cKJAutoRefCount<cIVXPersistResourceKeyFilter> all(new cVXPersistResourceKeyFilter());
        // Without a list to fill, the call serves only for its count of the keys that the filter
        // includes.
        if (cVXPersistDBSegment::GetResourceKeyList(nullptr, all) == 0) {
            cKJString path;
            GetPath(path);
            // Keeps this object alive while the manager lets it go.
            cKJAutoRefCount<cIVXPersistDBSegment> self(AsIVXPersistDBSegment());
            Close();
            Shutdown();
            if (cIQVPersistSystem* system = QV::PersistSystem()) {
                system->AsIVXPersistResourceManager()->UnregisterDBSegment(self);
            }
            cKJFile::Remove(path);
        }
    }
    return undone;
}

void cQVPersistPackageRollback::SetRemoveIfEmpty(bool remove) {
    mRemoveIfEmpty = remove;
}
