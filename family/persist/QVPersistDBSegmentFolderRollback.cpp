/*
 * Keeps changes made after a checkpoint apart from a folder's own files until they are committed
 * or discarded. SetCheckpoint opens a second folder segment, the shadow; from then on the record
 * functions send writes to it, while deletions of folder records are only noted in mDeletedKeys.
 * Reading and opening check the deleted keys first, then the shadow, then the folder.
 * CommitChanges carries both sets of changes over to the folder and then drops the shadow;
 * DiscardChanges drops it at once. Calls qualified with cVXDBSegmentDirectoryFiles reach the
 * folder itself, past the shadow.
 */
#include "family/persist/QVPersistDBSegments.h"

#include <algorithm>
#include <vector>

#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "resdb/VXDBSDFRecord.h"
#include "resdb/VXPersistResourceManager.h"
#include "system/KJCriticalSection.h"
#include "system/KJStd.h"

namespace {

// The user flag that marks a record handed out from the shadow.
constexpr uint8_t kShadowRecordFlag = 1;

// Holds a record handed out with one reference.
cKJAutoRefCount<cIVXPersistDBRecord> Adopt(cIVXPersistDBRecord* record) {
    cKJAutoRefCount<cIVXPersistDBRecord> held(record);
    // The holder has taken a reference of its own, so the one that came with the record is given
    // back: the count goes 1, 2, 1. Releasing before the holder exists could destroy the record.
    if (record != nullptr) {
        record->Release();
    }
    return held;
}

} // namespace

cQVPersistFolderRollback::~cQVPersistDBSegmentWithRollbackT() = default;

bool cQVPersistFolderRollback::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIQVPersistDBSegmentWithRollback::kIID) {
        *out = static_cast<cIQVPersistDBSegmentWithRollback*>(this);
        AddRef();
        return true;
    }
    return cVXDBSegmentDirectoryFiles::QueryInterface(iid, out);
}

uint32_t cQVPersistFolderRollback::AddRef() {
    return cVXDBSegmentDirectoryFiles::AddRef();
}

uint32_t cQVPersistFolderRollback::Release() {
    return cVXDBSegmentDirectoryFiles::Release();
}

cIVXPersistDBSegment* cQVPersistFolderRollback::AsIVXPersistDBSegment() {
    return AsIDBSegment();
}

bool cQVPersistFolderRollback::Shutdown() {
    // The commit has to come first, while the folder can still be written.
    CommitChanges();
    return cVXDBSegmentDirectoryFiles::Shutdown();
}

bool cQVPersistFolderRollback::Flush() {
    return mShadow != nullptr ? mShadow->Flush() : true;
}

cKJString cQVPersistFolderRollback::GetShadowPath() {
    return mShadow != nullptr ? cKJString(mShadow->Path()) : cKJString();
}

// A second call while a checkpoint is set succeeds and keeps the first one, with the changes
// gathered since then.
bool cQVPersistFolderRollback::SetCheckpoint() {
    cKJLock lock(GetSegmentLock());
    if (mShadow != nullptr) {
        return true;
    }
    // The shadow is always the subfolder ".0" of the folder: nothing beside the folder is touched.
    if (Path().Strlen() == 0) {
        return false;
    }
    // The name is appended directly, so Path() has to end in a separator: "C:\data\" gives
    // "C:\data\.0". The checks for leftovers use this form, and the separator is added after them
    // for the segment path.
    cKJString shadowPath(Path());
    shadowPath += kShadowName;
    if (cKJDirectory::DoesDirectoryExist(shadowPath)) {
        // A shadow left by an earlier run holds changes that were never committed.
        cKJDirectory::RemoveDirectory(shadowPath, true);
    } else if (cKJFile::FileExists(shadowPath)) {
        cKJFile::Remove(shadowPath);
    }
    shadowPath += '\\';
    cKJAutoRefCount<cVXDBSegmentDirectoryFiles> shadow(new cVXDBSegmentDirectoryFiles());
    const bool initialised = shadow->Init();
    // The shadow gets the folder's extension map, file name converter and group, so that both
    // segments treat a key in the same way.
    shadow->ExtensionMap()->Copy(*ExtensionMap());
    if (cIVXFileNameToResKeyConverter* converter = GetFileNameConverter()) {
        shadow->SetFileNameConverter(converter);
    }
    shadow->SetDefaultGroupId(GroupId());
    const bool opened = initialised && cKJDirectory::CreateDirectory(shadowPath) &&
                        shadow->SetPath(shadowPath) && shadow->Open(true, true);
    // Each checkpoint starts with no deletions, since keys noted under an earlier one would hide
    // folder records.
    mDeletedKeys.clear();
    mDeletedKeysUnsorted = false;
    // mShadow is set only after everything has opened, so a failure leaves the segment working
    // directly on the folder, as before the call.
    if (!opened) {
        shadow->Shutdown();
        cKJDirectory::RemoveDirectory(shadowPath, true);
        return false;
    }
    mShadow = shadow;
    return true;
}

bool cQVPersistFolderRollback::IsCheckpointSet() {
    return mShadow != nullptr;
}

bool cQVPersistFolderRollback::AreChangesTrivial() {
    return mShadow != nullptr && mShadow->GetRecordCount(nullptr) == 0;
}

void cQVPersistFolderRollback::SetRemoveIfEmpty(bool remove) {
    mRemoveIfEmpty = remove;
}

// Records of kCompressedSetType bypass the shadow even during a checkpoint. Changes to them reach
// the folder at once and a discard does not undo them.
bool cQVPersistFolderRollback::UsesShadow(const cVXPersistResourceKey& key) const {
    return mShadow != nullptr && key.type != kCompressedSetType;
}

// Sorting is put off until a lookup needs it. Every binary search or ordered insert on
// mDeletedKeys must be preceded by this call.
void cQVPersistFolderRollback::SortDeletedKeys() {
    if (mDeletedKeysUnsorted) {
        std::sort(mDeletedKeys.begin(), mDeletedKeys.end());
        mDeletedKeysUnsorted = false;
    }
}

bool cQVPersistFolderRollback::IsDeleted(const cVXPersistResourceKey& key) {
    SortDeletedKeys();
    return std::binary_search(mDeletedKeys.begin(), mDeletedKeys.end(), key);
}

// Fills the gap with the last key rather than shifting the rest: removing B from A, B, C, D leaves
// A, D, C. That breaks the order, hence the flag. The search is linear because the list may
// already be unsorted.
void cQVPersistFolderRollback::RemoveDeletedKey(const cVXPersistResourceKey& key) {
    auto found = std::find(mDeletedKeys.begin(), mDeletedKeys.end(), key);
    if (found != mDeletedKeys.end()) {
        *found = mDeletedKeys.back();
        mDeletedKeys.pop_back();
        mDeletedKeysUnsorted = true;
    }
}

// The flag is how DoCloseRecord and DoAbortRecord later recognise a record that belongs to the
// shadow. The parent is changed so that the record refers to this segment, through which the
// caller opened it.
void cQVPersistFolderRollback::MarkShadowRecord(cIVXPersistDBRecord* record) {
    record->SetUserFlags(kShadowRecordFlag, true);
    record->SetParentSegment(AsIDBSegment());
}

// Copies the whole content through memory. The empty case skips the field calls, as an empty
// vector may have no data pointer to give them.
bool cQVPersistFolderRollback::CopyContent(cIVXPersistDBRecord* from, cIVXPersistDBRecord* to) {
    const uint32_t size = from->GetSize();
    std::vector<uint8_t> bytes(size);
    if (!from->SeekAbsolute(0) || (size != 0 && !from->GetFieldVoid(bytes.data(), size))) {
        return false;
    }
    // `to` is a record just opened for writing, which stands at its start.
    if (size != 0 && !to->SetFieldVoid(bytes.data(), size)) {
        return false;
    }
    // A target that was longer has to be cut: with 60 bytes written over a record of 100, the
    // sizes differ and SetSize(60) removes the old tail.
    return to->GetSize() == size || to->SetSize(size);
}

// Needed after CopyContent, which leaves the record at the end of the copied bytes; the caller's
// first write must land at the start.
void cQVPersistFolderRollback::Rewind(cIVXPersistDBRecord* record) {
    if (record->SeekAbsolute(0)) {
        return;
    }
    // Folder records being written move only through their own seek.
    cKJAutoRefCount<cIVXPersistDBSDFRecord> file;
    if (record->QueryInterface(cIVXPersistDBSDFRecord::kIID, file.AsPPVoidParam())) {
        file->Seek(0, cIVXPersistDBSDFRecord::kSeekFromStart);
    }
}

bool cQVPersistFolderRollback::DoTestForRecord(const cVXPersistResourceKey& key) {
    if (!UsesShadow(key)) {
        return cVXDBSegmentDirectoryFiles::DoTestForRecord(key);
    }
    // The folder's file stays in place until the commit, so without this check a deleted record
    // would still be found there.
    if (IsDeleted(key)) {
        return false;
    }
    return mShadow->TestForRecord(key) || cVXDBSegmentDirectoryFiles::DoTestForRecord(key);
}

uint32_t cQVPersistFolderRollback::DoGetRecordSize(const cVXPersistResourceKey& key) {
    // The shadow's copy takes precedence because its length may differ from that of the folder's
    // file.
    if (UsesShadow(key) && mShadow->TestForRecord(key)) {
        return mShadow->GetRecordSize(key);
    }
    return cVXDBSegmentDirectoryFiles::DoGetRecordSize(key);
}

uint32_t cQVPersistFolderRollback::DoReadRecord(const cVXPersistResourceKey& key, void* buffer,
                                                uint32_t& size) {
    if (!UsesShadow(key)) {
        return cVXDBSegmentDirectoryFiles::DoReadRecord(key, buffer, size);
    }
    // A deleted record is reported as a failed read of zero bytes, although the folder could still
    // supply its content.
    if (IsDeleted(key)) {
        size = 0;
        return 0xFFFFFFFF;
    }
    if (mShadow->TestForRecord(key)) {
        return mShadow->ReadRecord(key, buffer, size);
    }
    return cVXDBSegmentDirectoryFiles::DoReadRecord(key, buffer, size);
}

bool cQVPersistFolderRollback::DoWriteRecord(const cVXPersistResourceKey& key, const void* buffer,
                                             uint32_t size) {
    if (!UsesShadow(key)) {
        return cVXDBSegmentDirectoryFiles::DoWriteRecord(key, buffer, size);
    }
    return mShadow->WriteRecord(key, buffer, size);
}

bool cQVPersistFolderRollback::DoOpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                                            int32_t accessFlags) {
    if (!UsesShadow(key)) {
        return cVXDBSegmentDirectoryFiles::DoOpenRecord(key, record, accessFlags);
    }
    if (IsDeleted(key) || record == nullptr) {
        return false;
    }
    const bool inShadow = mShadow->TestForRecord(key);
    // Opening for reading makes no copy: a record not yet changed is opened in the folder and
    // carries no shadow flag, so its close goes to the folder too.
    if ((accessFlags & kAccessWrite) == 0) {
        if (!inShadow) {
            return cVXDBSegmentDirectoryFiles::DoOpenRecord(key, record, accessFlags);
        }
        if (!mShadow->OpenRecord(key, record, accessFlags)) {
            return false;
        }
        MarkShadowRecord(*record);
        return true;
    }
    if (inShadow) {
        if (!mShadow->OpenRecord(key, record, accessFlags)) {
            return false;
        }
        MarkShadowRecord(*record);
        return true;
    }
    // The first write after the checkpoint starts from the folder's content, in a new shadow record.
    if (!mShadow->CreateNewRecord(key, record)) {
        return false;
    }
    MarkShadowRecord(*record);
    // The qualified calls ask the folder alone; the overrides would look in the shadow as well.
    // For a folder record of 40 bytes, the first open for writing copies those 40 bytes and
    // rewinds, and later opens find the shadow's record and take the branch above. A key new to
    // both simply gets an empty record.
    if (cVXDBSegmentDirectoryFiles::DoTestForRecord(key)) {
        cIVXPersistDBRecord* original = nullptr;
        if (cVXDBSegmentDirectoryFiles::DoOpenRecord(key, &original, kAccessRead)) {
            cKJAutoRefCount<cIVXPersistDBRecord> held = Adopt(original);
            CopyContent(held, *record);
            cVXDBSegmentDirectoryFiles::DoCloseRecord(held);
            held->SetParentSegment(nullptr);
        }
        Rewind(*record);
    }
    return true;
}

bool cQVPersistFolderRollback::DoCreateNewRecord(const cVXPersistResourceKey& key,
                                                 cIVXPersistDBRecord** record) {
    if (!UsesShadow(key)) {
        return cVXDBSegmentDirectoryFiles::DoCreateNewRecord(key, record);
    }
    if (!mShadow->CreateNewRecord(key, record)) {
        return false;
    }
    MarkShadowRecord(*record);
    // A key deleted earlier becomes visible again, now with the shadow's content. This waits until
    // the creation has succeeded, so that a failure leaves the record deleted.
    RemoveDeletedKey(key);
    return true;
}

// Undoes MarkShadowRecord before the shadow gets its record back, so that the shadow finds itself
// as the parent. Records without the flag were opened in the folder and are closed there.
bool cQVPersistFolderRollback::DoCloseRecord(cIVXPersistDBRecord* record) {
    if (mShadow != nullptr && record != nullptr && record->GetUserFlags(kShadowRecordFlag)) {
        record->SetUserFlags(kShadowRecordFlag, false);
        record->SetParentSegment(mShadow->AsIDBSegment());
        return mShadow->CloseRecord(record);
    }
    return cVXDBSegmentDirectoryFiles::DoCloseRecord(record);
}

// Follows the same routing as DoCloseRecord; the flag and the parent must be restored before the
// shadow aborts the record.
bool cQVPersistFolderRollback::DoAbortRecord(cIVXPersistDBRecord* record) {
    if (mShadow != nullptr && record != nullptr && record->GetUserFlags(kShadowRecordFlag)) {
        record->SetUserFlags(kShadowRecordFlag, false);
        record->SetParentSegment(mShadow->AsIDBSegment());
        return mShadow->AbortRecord(record);
    }
    return cVXDBSegmentDirectoryFiles::DoAbortRecord(record);
}

bool cQVPersistFolderRollback::DoDeleteRecord(const cVXPersistResourceKey& key) {
    if (!UsesShadow(key)) {
        return cVXDBSegmentDirectoryFiles::DoDeleteRecord(key);
    }
    // The order matters: once the shadow's copy is gone, the test below can succeed only through
    // the folder. A record in both places loses its copy and has its key noted; one that was only
    // in the shadow is simply removed. A second delete finds neither and returns false.
    const bool deletedInShadow = mShadow->DeleteRecord(key);
    // Only the folder's copy is left to see now.
    if (DoTestForRecord(key)) {
        SortDeletedKeys();
        // Inserting at the lower bound keeps the list sorted, so the unsorted flag can stay clear.
        auto place = std::lower_bound(mDeletedKeys.begin(), mDeletedKeys.end(), key);
        if (place == mDeletedKeys.end() || *place != key) {
            mDeletedKeys.insert(place, key);
        }
        return true;
    }
    return deletedInShadow;
}

uint32_t cQVPersistFolderRollback::DoGetRecordCount(cIVXPersistResourceKeyFilter* filter) {
    if (mShadow == nullptr) {
        return cVXDBSegmentDirectoryFiles::DoGetRecordCount(filter);
    }
    // Adding the two segments' counts would count a changed record twice, so the merged listing
    // does the counting, with no list to fill.
    return DoGetResourceKeyList(nullptr, filter);
}

// Merges both segments and lets the shadow win. With A, B, C in the folder, B deleted, and C, D in
// the shadow, the loop keeps only A; C and D follow from the shadow and the result is 3. Keys are
// appended, and entries already in the caller's list are not counted.
uint32_t cQVPersistFolderRollback::DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                                        cIVXPersistResourceKeyFilter* filter) {
    if (mShadow == nullptr) {
        return cVXDBSegmentDirectoryFiles::DoGetResourceKeyList(keys, filter);
    }
    cVXPersistResourceKeyList folderKeys;
    cVXPersistResourceKeyList shadowKeys;
    cVXDBSegmentDirectoryFiles::DoGetResourceKeyList(&folderKeys, filter);
    mShadow->GetResourceKeyList(&shadowKeys, filter);
    std::sort(shadowKeys.begin(), shadowKeys.end());
    SortDeletedKeys();
    uint32_t count = 0;
    for (const cVXPersistResourceKey& key : folderKeys) {
        // Keys of the type that bypasses the shadow are not looked up among the deleted ones, in
        // line with UsesShadow.
        const bool deleted = key.type != kCompressedSetType &&
                             std::binary_search(mDeletedKeys.begin(), mDeletedKeys.end(), key);
        if (deleted || std::binary_search(shadowKeys.begin(), shadowKeys.end(), key)) {
            continue;
        }
        if (keys != nullptr) {
            keys->push_back(key);
        }
        ++count;
    }
    if (keys != nullptr) {
        keys->insert(keys->end(), shadowKeys.begin(), shadowKeys.end());
    }
    return count + static_cast<uint32_t>(shadowKeys.size());
}

// Writes one shadow record into the folder. The caller holds the segment lock and has made sure
// that the shadow exists. The target is opened through the base, since the overrides would send
// the content back to the shadow.
bool cQVPersistFolderRollback::ApplyShadowRecord(const cVXPersistResourceKey& key) {
    cIVXPersistDBRecord* rawSource = nullptr;
    if (!mShadow->OpenRecord(key, &rawSource, kAccessRead)) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBRecord> source = Adopt(rawSource);
    cIVXPersistDBRecord* rawTarget = nullptr;
    const bool opened = cVXDBSegmentDirectoryFiles::DoTestForRecord(key)
                            ? cVXDBSegmentDirectoryFiles::DoOpenRecord(key, &rawTarget, kAccessWrite)
                            : cVXDBSegmentDirectoryFiles::DoCreateNewRecord(key, &rawTarget);
    bool applied = false;
    if (opened) {
        cKJAutoRefCount<cIVXPersistDBRecord> target = Adopt(rawTarget);
        // Closing completes the write and its result decides success; a failed copy is aborted and
        // `applied` stays false, which keeps the shadow for another attempt.
        if (CopyContent(source, target)) {
            applied = cVXDBSegmentDirectoryFiles::DoCloseRecord(target);
        } else {
            cVXDBSegmentDirectoryFiles::DoAbortRecord(target);
        }
        target->SetParentSegment(nullptr);
    }
    // The source was opened on the shadow directly and never marked, so it is closed there
    // directly as well.
    mShadow->CloseRecord(source);
    source->SetParentSegment(nullptr);
    return applied;
}

bool cQVPersistFolderRollback::CommitChanges() {
    // DiscardChanges takes this lock again at the end of a complete commit, so the lock must let
    // the same thread enter twice.
    cKJLock lock(GetSegmentLock());
    if (mShadow == nullptr) {
        return true;
    }
    bool complete = true;
    for (const cVXPersistResourceKey& key : mDeletedKeys) {
        // Testing first makes a repeated commit possible: a key whose file was removed by an
        // earlier, incomplete attempt is passed over and not counted as a failure.
        if (cVXDBSegmentDirectoryFiles::DoTestForRecord(key) &&
            !cVXDBSegmentDirectoryFiles::DoDeleteRecord(key)) {
            complete = false;
        }
    }
    cVXPersistResourceKeyList shadowKeys;
    mShadow->GetResourceKeyList(&shadowKeys, nullptr);
    for (const cVXPersistResourceKey& key : shadowKeys) {
        if (!ApplyShadowRecord(key)) {
            complete = false;
        }
    }
    // What could not be applied stays in the shadow (and the deleted-key list), so nothing is lost: the
    // segment still shows the changed state and a later commit tries again.
    if (!complete) {
        return false;
    }
    return DiscardChanges(true);
}

// Requires the lock and an existing shadow. After a commit the folder holds the same content as
// the shadow, so resources stay registered; a discard takes that content away, so the shadow's
// keys are unregistered while they can still be listed.
void cQVPersistFolderRollback::DropShadow(bool afterCommit) {
    if (!afterCommit) {
        cVXPersistResourceKeyList shadowKeys;
        mShadow->GetResourceKeyList(&shadowKeys, nullptr);
        if (cIQVPersistSystem* system = QV::PersistSystem()) {
            for (const cVXPersistResourceKey& key : shadowKeys) {
                system->AsIVXPersistResourceManager()->UnregisterResource(key);
            }
        }
    }
    // The path is copied because the shadow may be destroyed when mShadow is cleared. It is closed
    // and shut down before its directory is removed, so that its files are no longer in use.
    const cKJString shadowPath(mShadow->Path());
    mShadow->Close();
    mShadow->Shutdown();
    mShadow = nullptr;
    if (cKJDirectory::DoesDirectoryExist(shadowPath)) {
        cKJDirectory::RemoveDirectory(shadowPath, true);
    } else {
        cKJFile::Remove(shadowPath);
    }
    mDeletedKeys.clear();
    mDeletedKeysUnsorted = false;
}

bool cQVPersistFolderRollback::DiscardChanges(bool afterCommit) {
    {
        // The inner block releases this lock before the persist system is called to rebuild its
        // group map. A commit skips the rebuild, as the visible records stay the same.
        cKJLock lock(GetSegmentLock());
        if (mShadow == nullptr) {
            return false;
        }
        DropShadow(afterCommit);
    }
    if (!afterCommit) {
        if (cIQVPersistSystem* system = QV::PersistSystem()) {
            system->RebuildGroupMapForSegment(*AsIDBSegment());
        }
    }
    return true;
}

void cQVPersistFolderRollback::OutputError(const char* text) {
    // The text is passed as an argument and not as the format, so percent signs in it are printed
    // as they are.
    cKJStd(8, "QVPersistDBSegment", 374).LogSprintf("Production", 2, "%s", text);
}
