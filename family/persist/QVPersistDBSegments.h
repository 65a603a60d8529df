#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXDBSegmentPackedFile.h"

// The persistence system's segments: a rollback layer over a segment kind, and a game-segment layer over
// that (default group, key translation, type affinities). Two combinations exist, created by class id:
//   0x9AF5E892  cQVPersistDBSegmentT<cQVPersistDBSegmentWithRollbackT<cVXDBSegmentPackedFile> >
//   0x9AF5E881
//   cQVPersistDBSegmentDirectoryFilesT<cQVPersistDBSegmentWithRollbackT<cVXDBSegmentDirectoryFiles> >
template <class tSegment> class cQVPersistDBSegmentWithRollbackT;
template <class tSegment> class cQVPersistDBSegmentT;
template <class tSegment> class cQVPersistDBSegmentDirectoryFilesT;

// A package with a checkpoint keeps every change in memory: Flush does nothing and a compaction waits for
// the commit. While the checkpoint is set, new record data extends the file instead of filling its free
// ranges, so that a discard (which reads the state of the checkpoint again) gives the file back byte for
// byte.
template <>
class cQVPersistDBSegmentWithRollbackT<cVXDBSegmentPackedFile> : public cVXDBSegmentPackedFile,
                                                                 public cIQVPersistDBSegmentWithRollback {
public:
    cQVPersistDBSegmentWithRollbackT() = default;

    // Adds cIQVPersistDBSegmentWithRollback::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXPersistDBSegment* AsIVXPersistDBSegment() override;

    // The package file's own; its Close writes pending changes.
    bool Shutdown() override;
    // While a checkpoint is set only marks the compaction as pending; true.
    bool CompactDatabase() override;
    // While a checkpoint is set (and no compaction runs) does nothing; true.
    bool Flush() override;
    // Clears the checkpoint and closes, writing what is pending.
    bool Close() override;
    // The owner's flags, in force whenever no checkpoint is set.
    bool SetHoleUseFlags(uint32_t flags) override;

    // Flushes; false (no checkpoint) when that fails.
    bool SetCheckpoint() override;
    bool IsCheckpointSet() override;
    // True when the package holds no unwritten change.
    bool AreChangesTrivial() override;
    // Clears the checkpoint, flushes and runs a pending compaction; the flush's result.
    bool CommitChanges() override;
    // With `afterCommit` false: reads the package as it was at the checkpoint; a package marked
    // remove-if-empty that then holds no record is unregistered and its file deleted.
    bool DiscardChanges(bool afterCommit) override;
    void SetRemoveIfEmpty(bool remove) override;

protected:
    ~cQVPersistDBSegmentWithRollbackT() override = default;

private:
    void ApplyHoleUseFlags();

    bool mCheckpoint = false;
    bool mRemoveIfEmpty = false;
    bool mCompactionPending = false;
    bool mCompacting = false;
    uint32_t mOwnerHoleUseFlags = kHoleUseDefault;
};

// A folder with a checkpoint writes every new or changed record into the subfolder ".0" inside it (the
// shadow) and only notes deletions; a commit applies both to the folder and removes the shadow, a discard
// removes the shadow. A commit that cannot apply a record or a deletion answers false and keeps the
// shadow with everything still to apply. Records of the compressed-set type go to the folder directly.
template <>
class cQVPersistDBSegmentWithRollbackT<cVXDBSegmentDirectoryFiles> : public cVXDBSegmentDirectoryFiles,
                                                                     public cIQVPersistDBSegmentWithRollback {
public:
    // Records of this type never take part in the rollback.
    static constexpr uint32_t kCompressedSetType = 0xE86B1EEF;
    // The name of the shadow folder inside the folder.
    static constexpr const char* kShadowName = ".0";

    cQVPersistDBSegmentWithRollbackT() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXPersistDBSegment* AsIVXPersistDBSegment() override;

    // Commits, then the folder segment's Shutdown.
    bool Shutdown() override;
    // The shadow's Flush, or true.
    bool Flush() override;

    // Makes the shadow (a stale one of an earlier run is removed first); false, with no checkpoint, when
    // it cannot be made or opened.
    bool SetCheckpoint() override;
    bool IsCheckpointSet() override;
    // True when a shadow exists and holds no record.
    bool AreChangesTrivial() override;
    bool CommitChanges() override;
    bool DiscardChanges(bool afterCommit) override;
    void SetRemoveIfEmpty(bool remove) override;

    // The shadow's folder path, empty without a checkpoint.
    cKJString GetShadowPath();

protected:
    // Releases the shadow without deleting its files.
    ~cQVPersistDBSegmentWithRollbackT() override;

    bool DoTestForRecord(const cVXPersistResourceKey& key) override;
    uint32_t DoGetRecordSize(const cVXPersistResourceKey& key) override;
    bool DoOpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                      int32_t accessFlags) override;
    bool DoCloseRecord(cIVXPersistDBRecord* record) override;
    bool DoAbortRecord(cIVXPersistDBRecord* record) override;
    bool DoCreateNewRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record) override;
    bool DoDeleteRecord(const cVXPersistResourceKey& key) override;
    uint32_t DoReadRecord(const cVXPersistResourceKey& key, void* buffer, uint32_t& size) override;
    bool DoWriteRecord(const cVXPersistResourceKey& key, const void* buffer, uint32_t size) override;
    uint32_t DoGetRecordCount(cIVXPersistResourceKeyFilter* filter) override;
    uint32_t DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                  cIVXPersistResourceKeyFilter* filter) override;
    // Logs the text (as data, never as a format) in the group "Production".
    void OutputError(const char* text) override;

private:
    // Whether the operation on `key` goes through the shadow.
    bool UsesShadow(const cVXPersistResourceKey& key) const;
    bool IsDeleted(const cVXPersistResourceKey& key);
    void SortDeletedKeys();
    void RemoveDeletedKey(const cVXPersistResourceKey& key);
    // Makes a shadow record come back here when it is closed or aborted.
    void MarkShadowRecord(cIVXPersistDBRecord* record);
    // Copies the whole content of `from` into `to`, a record just opened for writing.
    static bool CopyContent(cIVXPersistDBRecord* from, cIVXPersistDBRecord* to);
    // Puts a record back at its start.
    static void Rewind(cIVXPersistDBRecord* record);
    bool ApplyShadowRecord(const cVXPersistResourceKey& key);
    void DropShadow(bool afterCommit);

    std::vector<cVXPersistResourceKey> mDeletedKeys;
    bool mDeletedKeysUnsorted = false;
    bool mRemoveIfEmpty = false;
    cKJAutoRefCount<cVXDBSegmentDirectoryFiles> mShadow;
};

using cQVPersistPackageRollback = cQVPersistDBSegmentWithRollbackT<cVXDBSegmentPackedFile>;
using cQVPersistFolderRollback = cQVPersistDBSegmentWithRollbackT<cVXDBSegmentDirectoryFiles>;

// The game segment over a package: default group, location, namespace id, key translation between the
// package's local keys and global keys (the index is read and written through it), type affinities, and
// a notice to the persistence system when a record written into the package is closed.
//
// The segment answers the namespace interface itself; the segment base holds a small face that forwards
// to it, so that the base's reference does not keep the segment alive.
template <>
class cQVPersistDBSegmentT<cQVPersistPackageRollback>
    : public cQVPersistPackageRollback, public cIQVPersistDBSegment, public cIVXPersistDBSegmentNamespace {
public:
    static constexpr uint32_t kCLSID = 0x9AF5E892;
    // A package holding a record of this type (group and instances 0) stores global keys.
    static constexpr uint32_t kGlobalKeysMarkerType = 0x50544250;

    cQVPersistDBSegmentT();

    // 0x3B2271BB, 0x8CEEC300 and 0xAD095A01, then what the package file answers.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXPersistDBSegment* AsIVXPersistDBSegment() override;

    // Installs the segment as its own namespace again when a Shutdown removed it.
    bool Init() override;
    // Reads whether the package stores global keys.
    bool Open(bool forReading, bool forWriting) override;
    // Drops the translations, then the package's Shutdown.
    bool Shutdown() override;
    // Tells the persistence system about a record that was written.
    bool CloseRecord(cIVXPersistDBRecord* record) override;

    uint32_t GetDefaultGroupId() override;
    void SetDefaultGroupId(uint32_t group) override;
    uint32_t GroupId() { return GetDefaultGroupId(); }
    uint32_t GetLocation_DEPRECATED() override;
    void SetLocation_DEPRECATED(uint32_t location) override;
    void AddLocalToGlobalKeyTranslation(cIQVPersistKeyTranslation* translation) override;
    void AddGlobalToLocalKeyTranslation(cIQVPersistKeyTranslation* translation) override;
    // The newest translation first; true at the first that applies. A package of global keys copies the
    // key and answers true.
    bool TranslateToLocalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey* out) override;
    bool TranslateToGlobalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey* out) override;
    bool TranslateToLocalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey& out) override;
    bool TranslateToGlobalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey& out) override;
    bool AddTypeAffinity(uint32_t type, int32_t score) override;
    int32_t QueryTypeAffinity(uint32_t type) override;
    uint32_t GetNamespaceID() override;
    void SetNamespaceID(uint32_t id) override;

    bool AreKeysGlobal() const { return mKeysAreGlobal; }
    // Objects of this class alive in the process, for tests.
    static uint32_t LiveCount() { return sLive.load(); }
    // Opens that succeeded in the process so far (any thread): the persistence system compares the group
    // lists it took from "Groups.cache" with the keys of packages opened since it last looked.
    static uint32_t OpenCount() { return sOpened.load(); }

protected:
    ~cQVPersistDBSegmentT() override;

private:
    using tTranslations = std::deque<cKJAutoRefCount<cIQVPersistKeyTranslation>>;
    class cNamespaceFace;

    void InstallOwnNamespace();
    bool Translate(const tTranslations& translations, const cVXPersistResourceKey& key,
                   cVXPersistResourceKey& out);

    uint32_t mDefaultGroup = 0;
    uint32_t mLocation = 0;
    uint32_t mNamespaceID = 0;
    bool mKeysAreGlobal = false;
    tTranslations mLocalToGlobal;
    tTranslations mGlobalToLocal;
    std::map<uint32_t, int32_t> mTypeAffinities;
    cNamespaceFace* mFace = nullptr; // one reference
    static std::atomic<uint32_t> sLive;
    static std::atomic<uint32_t> sOpened;
};

// The game segment over a folder: its default group is the folder's own group id; translations are
// accepted and do nothing.
template <>
class cQVPersistDBSegmentDirectoryFilesT<cQVPersistFolderRollback> : public cQVPersistFolderRollback,
                                                                     public cIQVPersistDBSegment {
public:
    static constexpr uint32_t kCLSID = 0x9AF5E881;

    cQVPersistDBSegmentDirectoryFilesT();

    // 0x3B2271BB and 0x8CEEC300, then what the folder segment answers.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXPersistDBSegment* AsIVXPersistDBSegment() override;

    uint32_t GetDefaultGroupId() override;
    void SetDefaultGroupId(uint32_t group) override;
    uint32_t GetLocation_DEPRECATED() override;
    void SetLocation_DEPRECATED(uint32_t location) override;
    void AddLocalToGlobalKeyTranslation(cIQVPersistKeyTranslation* translation) override;
    void AddGlobalToLocalKeyTranslation(cIQVPersistKeyTranslation* translation) override;
    // Copy the key into `out` (when given) and answer false.
    bool TranslateToLocalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey* out) override;
    bool TranslateToGlobalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey* out) override;
    bool AddTypeAffinity(uint32_t type, int32_t score) override;
    int32_t QueryTypeAffinity(uint32_t type) override;

    static uint32_t LiveCount() { return sLive.load(); }

protected:
    ~cQVPersistDBSegmentDirectoryFilesT() override;

private:
    uint32_t mLocation = 0;
    std::map<uint32_t, int32_t> mTypeAffinities;
    static std::atomic<uint32_t> sLive;
};

using cQVPersistPackageSegment = cQVPersistDBSegmentT<cQVPersistPackageRollback>;
using cQVPersistFolderSegment = cQVPersistDBSegmentDirectoryFilesT<cQVPersistFolderRollback>;

// The type-affinity rule both game segments share: kNoAffinity removes (false when absent).
namespace nQVPersistSegments {
bool AddTypeAffinity(std::map<uint32_t, int32_t>& affinities, uint32_t type, int32_t score);
int32_t QueryTypeAffinity(const std::map<uint32_t, int32_t>& affinities, uint32_t type);
} // namespace nQVPersistSegments
