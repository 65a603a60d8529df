/*
 * Tests two segment types that can roll back: a package, which keeps records in one file, and a
 * folder, which keeps them as loose files. In both, SetCheckpoint begins a trial period in which
 * writes and deletions show to readers of the segment but leave the stored records alone, until
 * CommitChanges applies them or DiscardChanges drops them. The folder collects pending content in
 * a shadow folder inside itself. Other tests cover key translation between local and global
 * groups, type affinities, interfaces and object lifetime. Results are checked against the disk or
 * by reading the package with a plain segment.
 */
#include "family/persist/QVPersistDBSegments.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "family/persist/tests/QVPersistTestSupport.h"
#include "testing/VXTestFiles.h"

namespace {

using namespace nQVPersistTest;

constexpr uint32_t kType = 0x7E570010;

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// Init, then the path, then Open; the file does not exist yet, so opening has to create it. EXPECT
// is used because ASSERT returns without a value and cannot stand in a function that returns one.
cKJAutoRefCount<cQVPersistPackageSegment> NewPackage(const std::string& path) {
    cKJAutoRefCount<cQVPersistPackageSegment> package(new cQVPersistPackageSegment());
    EXPECT_TRUE(package->Init());
    EXPECT_TRUE(package->SetPath(cKJString(path)));
    EXPECT_TRUE(package->Open(true, true));
    return package;
}

class PackageSegment : public ::testing::Test {
protected:
    void SetUp() override {
        mPath = mDir / "Data.package";
        // A package with free ranges: records written, then one replaced and one deleted. Flushes do not
        // compact it.
        mPackage = NewPackage(mPath);
        mPackage->SetHoleUseFlags(cIVXDBSegmentPackedFile::kHoleUseReuseHoles |
                                  cIVXDBSegmentPackedFile::kHoleUseDeferRelease);
        cIVXPersistDBSegment* segment = Segment();
        // Each record has its own length and letter, 300 'a' up to 303 'd', so a mixed-up or
        // partly restored one would not compare equal.
        for (uint32_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(
                WriteRecord(segment, {kType, 1, i}, std::string(300 + i, static_cast<char>('a' + i))));
        }
        // The four records have to reach the file before one is replaced and one deleted; only
        // then do the changes free ranges that the file already uses.
        ASSERT_TRUE(mPackage->Flush());
        ASSERT_TRUE(WriteRecord(segment, {kType, 1, 1}, "replaced"));
        ASSERT_TRUE(segment->DeleteRecord({kType, 1, 2}));
        ASSERT_TRUE(mPackage->Flush());
    }
    void TearDown() override { mPackage->Shutdown(); }

    cIVXPersistDBSegment* Segment() { return mPackage->AsIVXPersistDBSegment(); }
    uint32_t FreeRanges() {
        uint32_t count = 0;
        uint32_t bytes = 0;
        mPackage->GetFreeSpaceMetrics(count, bytes);
        return count;
    }

    // Declared first, so it is destroyed last, after the package that has a file in it.
    vx::testing::TempDir mDir;
    std::string mPath;
    cKJAutoRefCount<cQVPersistPackageSegment> mPackage;
};

TEST_F(PackageSegment, DiscardLeavesTheFileByteIdentical) {
    // A free range is the place where a new record could be written too early, so the test needs
    // at least one.
    ASSERT_GT(FreeRanges(), 0u);
    ASSERT_TRUE(mPackage->SetCheckpoint());
    EXPECT_TRUE(mPackage->IsCheckpointSet());
    EXPECT_TRUE(mPackage->AreChangesTrivial());
    const std::vector<uint8_t> atCheckpoint = vx::testing::ReadFileBytes(mPath);

    cIVXPersistDBSegment* segment = Segment();
    // One new, one changed and one deleted record: the three kinds of change a discard must undo.
    ASSERT_TRUE(WriteRecord(segment, {kType, 1, 10}, std::string(40, 'n')));
    ASSERT_TRUE(WriteRecord(segment, {kType, 1, 0}, "changed"));
    ASSERT_TRUE(segment->DeleteRecord({kType, 1, 3}));
    EXPECT_FALSE(mPackage->AreChangesTrivial());
    // Flushing during the checkpoint writes nothing.
    EXPECT_TRUE(segment->Flush());
    EXPECT_EQ(ReadRecord(segment, {kType, 1, 0}), "changed");

    EXPECT_TRUE(mPackage->DiscardChanges(false));
    EXPECT_FALSE(mPackage->IsCheckpointSet());
    EXPECT_EQ(vx::testing::ReadFileBytes(mPath), atCheckpoint);
    EXPECT_EQ(ReadRecord(segment, {kType, 1, 0}), std::string(300, 'a'));
    EXPECT_EQ(ReadRecord(segment, {kType, 1, 3}), std::string(303, 'd'));
    EXPECT_FALSE(segment->TestForRecord({kType, 1, 10}));
    // Without a checkpoint there is nothing to discard.
    EXPECT_FALSE(mPackage->DiscardChanges(false));
}

TEST_F(PackageSegment, CompactionWaitsForTheCommit) {
    ASSERT_GT(FreeRanges(), 0u);
    ASSERT_TRUE(mPackage->SetCheckpoint());
    const std::vector<uint8_t> atCheckpoint = vx::testing::ReadFileBytes(mPath);
    // The request succeeds but is put off: free ranges and file bytes stay as they were until the
    // commit.
    EXPECT_TRUE(mPackage->CompactDatabase());
    EXPECT_GT(FreeRanges(), 0u);
    EXPECT_EQ(vx::testing::ReadFileBytes(mPath), atCheckpoint);
    ASSERT_TRUE(WriteRecord(Segment(), {kType, 1, 11}, "committed"));
    // After-commit discards change nothing and keep the checkpoint.
    EXPECT_TRUE(mPackage->DiscardChanges(true));
    EXPECT_TRUE(mPackage->IsCheckpointSet());

    EXPECT_TRUE(mPackage->CommitChanges());
    EXPECT_FALSE(mPackage->IsCheckpointSet());
    EXPECT_EQ(FreeRanges(), 0u);
    // Closed before the plain package segment opens the same file, so what it reads comes from
    // disk.
    mPackage->Close();
    cKJAutoRefCount<cVXDBSegmentPackedFile> reread = OpenPackage(mPath);
    EXPECT_EQ(ReadRecord(reread->AsIVXPersistDBSegment(), {kType, 1, 11}), "committed");
    EXPECT_EQ(ReadRecord(reread->AsIVXPersistDBSegment(), {kType, 1, 1}), "replaced");
    reread->Shutdown();
}

TEST_F(PackageSegment, CloseWritesWhatThecheckpointHeld) {
    ASSERT_TRUE(mPackage->SetCheckpoint());
    ASSERT_TRUE(WriteRecord(Segment(), {kType, 1, 12}, "kept"));
    // Closing with a checkpoint set keeps the pending record and ends the checkpoint, as a commit
    // would; it does not discard.
    EXPECT_TRUE(mPackage->Close());
    EXPECT_FALSE(mPackage->IsCheckpointSet());
    cKJAutoRefCount<cVXDBSegmentPackedFile> reread = OpenPackage(mPath);
    EXPECT_EQ(ReadRecord(reread->AsIVXPersistDBSegment(), {kType, 1, 12}), "kept");
    reread->Shutdown();
}

TEST(PackageSegmentRemoval, EmptyPackageMarkedRemoveIfEmptyGoesAway) {
    vx::testing::TempDir dir;
    const std::string path = dir / "New.package";
    cKJAutoRefCount<cQVPersistPackageSegment> package = NewPackage(path);
    ASSERT_TRUE(package->SetCheckpoint());
    package->SetRemoveIfEmpty(true);
    // Written after the checkpoint, so the discard takes it away, leaves the package empty and
    // thereby has the file removed.
    ASSERT_TRUE(WriteRecord(package->AsIVXPersistDBSegment(), {kType, 0, 1}, "gone"));
    EXPECT_TRUE(package->DiscardChanges(false));
    EXPECT_FALSE(Exists(path));
    package->Shutdown();

    // One that still holds a record after the discard stays.
    const std::string kept = dir / "Kept.package";
    package = NewPackage(kept);
    // Written before the checkpoint, so the discard leaves this one in place.
    ASSERT_TRUE(WriteRecord(package->AsIVXPersistDBSegment(), {kType, 0, 1}, "stays"));
    ASSERT_TRUE(package->SetCheckpoint());
    package->SetRemoveIfEmpty(true);
    EXPECT_TRUE(package->DiscardChanges(false));
    EXPECT_TRUE(Exists(kept));
    package->Shutdown();
}

TEST(PackageSegmentKeys, LocalGroupsReadAsTheDefaultGroup) {
    vx::testing::TempDir dir;
    const std::string path = dir / "Local.package";
    {
        // A plain package segment with no translations stores the groups just as given, which
        // plants local keys for the translating segment to read.
        cKJAutoRefCount<cVXDBSegmentPackedFile> plain = OpenPackage(path);
        ASSERT_TRUE(WriteRecord(plain->AsIVXPersistDBSegment(), {kType, 0xFFFFFFFF, 1}, "minus one"));
        ASSERT_TRUE(WriteRecord(plain->AsIVXPersistDBSegment(), {kType, 0xFFFFFFFE, 2}, "minus two"));
        ASSERT_TRUE(WriteRecord(plain->AsIVXPersistDBSegment(), {kType, 0x55, 3}, "other"));
        plain->Shutdown();
    }
    constexpr uint32_t kDefault = 0x7F123456;
    cKJAutoRefCount<cQVPersistPackageSegment> package(new cQVPersistPackageSegment());
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString(path)));
    package->SetDefaultGroupId(kDefault);
    package->AddLocalToGlobalKeyTranslation(new cGroupTranslation(0xFFFFFFFF, kDefault));
    package->AddGlobalToLocalKeyTranslation(new cGroupTranslation(kDefault, 0xFFFFFFFF));
    package->AddLocalToGlobalKeyTranslation(new cGroupTranslation(0xFFFFFFFE, kDefault));
    ASSERT_TRUE(package->Open(true, true));
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    // The record stored as group 0xFFFFFFFF is now found under 0x7F123456, and so is the one of
    // 0xFFFFFFFE. Group 0x55 matches no translation and keeps its key.
    EXPECT_EQ(ReadRecord(segment, {kType, kDefault, 1}), "minus one");
    EXPECT_EQ(ReadRecord(segment, {kType, kDefault, 2}), "minus two");
    EXPECT_EQ(ReadRecord(segment, {kType, 0x55, 3}), "other");
    EXPECT_FALSE(segment->TestForRecord({kType, 0xFFFFFFFF, 1}));
    EXPECT_EQ(package->GetDefaultGroupId(), kDefault);
    EXPECT_EQ(package->GroupId(), kDefault);

    // A key of the default group is stored under the local group.
    ASSERT_TRUE(WriteRecord(segment, {kType, kDefault, 4}, "new"));
    package->Shutdown();
    cKJAutoRefCount<cVXDBSegmentPackedFile> plain = OpenPackage(path);
    // Both local groups lead to the default group, but just one translation leads back, to
    // 0xFFFFFFFF, so the new record is stored there.
    EXPECT_EQ(ReadRecord(plain->AsIVXPersistDBSegment(), {kType, 0xFFFFFFFF, 4}), "new");
    plain->Shutdown();
}

TEST(PackageSegmentKeys, TranslationsNewestFirstUnlessKeysAreGlobal) {
    vx::testing::TempDir dir;
    cKJAutoRefCount<cQVPersistPackageSegment> package = NewPackage(dir / "Keys.package");
    // Filled with nines so that a copied key can be told from an untouched one.
    cVXPersistResourceKey out(9, 9, 9, 9);
    // No translation: the key is copied and nothing applied.
    EXPECT_FALSE(package->TranslateToLocalKey({1, 2, 3}, &out));
    EXPECT_EQ(out, cVXPersistResourceKey(1, 2, 3));
    // Shared by both translations; it ends up with the target group of the one asked last, not
    // with a count.
    int asked = 0;
    package->AddGlobalToLocalKeyTranslation(new cGroupTranslation(2, 20, &asked));
    package->AddGlobalToLocalKeyTranslation(new cGroupTranslation(2, 30, &asked));
    // Both translations accept group 2. The one added last is asked first and gives 30.
    EXPECT_TRUE(package->TranslateToLocalKey({1, 2, 3}, &out));
    EXPECT_EQ(out.group, 30u);
    // The first added was asked last, and only because the newest did not apply.
    EXPECT_FALSE(package->TranslateToLocalKey({1, 5, 3}, &out));
    EXPECT_EQ(asked, 20);
    // The namespace face answers the same way.
    cKJAutoRefCount<cIVXPersistDBSegmentNamespace> keyNamespace;
    ASSERT_TRUE(package->AsIVXPersistDBSegment()->GetNamespace(keyNamespace.AsPPTypeParam()));
    cVXPersistResourceKey viaNamespace;
    EXPECT_TRUE(keyNamespace->TranslateToLocalKey({1, 2, 3}, viaNamespace));
    EXPECT_EQ(viaNamespace.group, 30u);
    // An id set through the namespace is read back from the package: the two share one value.
    keyNamespace->SetNamespaceID(0x1234);
    EXPECT_EQ(package->GetNamespaceID(), 0x1234u);
    keyNamespace = nullptr;

    // A package with the global-keys marker translates nothing.
    ASSERT_TRUE(WriteRecord(package->AsIVXPersistDBSegment(), {0x50544250, 0, 0, 0}, "global"));
    // The marker is stored like any other record. Closing and reopening lets the package find it
    // in its file.
    ASSERT_TRUE(package->Close());
    ASSERT_TRUE(package->Open(true, true));
    EXPECT_TRUE(package->AreKeysGlobal());
    // The answer is true although the key is unchanged, and group 2 no longer becomes 30 as it did
    // above.
    EXPECT_TRUE(package->TranslateToLocalKey({1, 2, 3}, &out));
    EXPECT_EQ(out, cVXPersistResourceKey(1, 2, 3));
    EXPECT_TRUE(package->TranslateToGlobalKey({1, 2, 3}, &out));
    EXPECT_EQ(out, cVXPersistResourceKey(1, 2, 3));
    package->Shutdown();
}

TEST(PackageSegmentKeys, AffinitiesAndInterfaces) {
    const uint32_t live = cQVPersistPackageSegment::LiveCount();
    {
        cKJAutoRefCount<cQVPersistPackageSegment> package(new cQVPersistPackageSegment());
        EXPECT_EQ(package->QueryTypeAffinity(5), -1);
        // -1 means no affinity. Setting it removes an existing entry and fails when there is none;
        // setting another value again replaces the first.
        EXPECT_FALSE(package->AddTypeAffinity(5, -1));
        EXPECT_TRUE(package->AddTypeAffinity(5, 7));
        EXPECT_TRUE(package->AddTypeAffinity(5, 8));
        EXPECT_EQ(package->QueryTypeAffinity(5), 8);
        EXPECT_TRUE(package->AddTypeAffinity(5, -1));
        EXPECT_EQ(package->QueryTypeAffinity(5), -1);
        for (uint32_t iid : {cIQVPersistDBSegment::kIID, cIQVPersistDBSegmentWithRollback::kIID,
                             cIVXPersistDBSegmentNamespace::kIID, cIVXDBSegmentPackedFile::kIID,
                             cIVXPersistDBSegment::kIID}) {
            cKJAutoRefCount<cIVXUnknown> face;
            EXPECT_TRUE(package->AsIVXPersistDBSegment()->QueryInterface(iid, face.AsPPVoidParam())) << iid;
        }
        // The interfaces asked for all belong to the one object, so the live count has risen by 1
        // and no more.
        EXPECT_EQ(cQVPersistPackageSegment::LiveCount(), live + 1);
    }
    // The segment's own namespace does not keep it alive.
    EXPECT_EQ(cQVPersistPackageSegment::LiveCount(), live);
}

// A folder of loose files with two records, type kType mapped to "dat".
class FolderSegment : public ::testing::Test {
protected:
    void SetUp() override {
        mPath = mDir / "Folder";
        ASSERT_EQ(::mkdir(mPath.c_str(), 0755), 0);
        // The file name is the instance as 8 digits, and the extension stands for the type. No
        // group appears in it, so the default group set below supplies that part of the key.
        vx::testing::WriteFileText(mPath + "/00000001.dat", "one");
        vx::testing::WriteFileText(mPath + "/00000002.dat", "two");
        mFolder = new cQVPersistFolderSegment();
        ASSERT_TRUE(mFolder->Init());
        mFolder->SetDefaultGroupId(kGroup);
        ASSERT_TRUE(mFolder->AddExtensionAssociation(kType, cKJString("dat")));
        ASSERT_TRUE(mFolder->SetPath(cKJString(mPath)));
        ASSERT_TRUE(mFolder->Open(true, true));
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT can get here with its checkpoint still set, and
        // that case is dealt with before Shutdown.
        if (mFolder->IsCheckpointSet()) {
            mFolder->DiscardChanges(true);
        }
        mFolder->Shutdown();
    }

    cIVXPersistDBSegment* Segment() { return mFolder->AsIVXPersistDBSegment(); }
    // Sorted, because the tests compare against a fixed list and should not depend on the order in
    // which the segment lists its files.
    std::vector<cVXPersistResourceKey> Keys() {
        cVXPersistResourceKeyList keys;
        Segment()->GetResourceKeyList(&keys, nullptr);
        std::vector<cVXPersistResourceKey> sorted(keys.begin(), keys.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    static constexpr uint32_t kGroup = 0x7F000042;
    const cVXPersistResourceKey kOne{kType, kGroup, 1};
    const cVXPersistResourceKey kTwo{kType, kGroup, 2};
    const cVXPersistResourceKey kThree{kType, kGroup, 3};
    vx::testing::TempDir mDir;
    std::string mPath;
    cKJAutoRefCount<cQVPersistFolderSegment> mFolder;
};

TEST_F(FolderSegment, DeletedRecordIsGoneUntilDiscard) {
    ASSERT_TRUE(mFolder->SetCheckpoint());
    // The shadow folder appears with the checkpoint, before there is any change to put in it.
    EXPECT_TRUE(Exists(mPath + "/.0"));
    EXPECT_TRUE(mFolder->AreChangesTrivial());
    ASSERT_TRUE(Segment()->DeleteRecord(kOne));
    // The deletion is only noted, but look-ups, listings, reads and opening for writing treat the
    // record as gone.
    EXPECT_FALSE(Segment()->TestForRecord(kOne));
    EXPECT_EQ(Keys(), (std::vector<cVXPersistResourceKey>{kTwo}));
    EXPECT_EQ(ReadRecord(Segment(), kOne), "<none>");
    cIVXPersistDBRecord* record = nullptr;
    EXPECT_FALSE(Segment()->OpenRecord(kOne, &record, cIVXPersistDBSegment::kAccessWrite));
    // Deletions are not counted as changes.
    EXPECT_TRUE(mFolder->AreChangesTrivial());
    // The file is untouched until a commit.
    EXPECT_TRUE(Exists(mPath + "/00000001.dat"));

    // Discarding forgets the deletion and removes the shadow folder; with no checkpoint left, a
    // second discard fails.
    EXPECT_TRUE(mFolder->DiscardChanges(false));
    EXPECT_FALSE(mFolder->IsCheckpointSet());
    EXPECT_FALSE(Exists(mPath + "/.0"));
    EXPECT_EQ(ReadRecord(Segment(), kOne), "one");
    EXPECT_FALSE(mFolder->DiscardChanges(false));

    ASSERT_TRUE(mFolder->SetCheckpoint());
    ASSERT_TRUE(Segment()->DeleteRecord(kOne));
    EXPECT_TRUE(mFolder->CommitChanges());
    EXPECT_FALSE(Exists(mPath + "/00000001.dat"));
    EXPECT_FALSE(Exists(mPath + "/.0"));
    EXPECT_FALSE(Segment()->TestForRecord(kOne));
}

TEST_F(FolderSegment, WritesStartFromTheFolderAndLandAtTheCommit) {
    ASSERT_TRUE(mFolder->SetCheckpoint());
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(Segment()->OpenRecord(kTwo, &record, cIVXPersistDBSegment::kAccessWrite));
    // The record starts with the folder's content and stands at its start.
    EXPECT_EQ(record->GetSize(), 3u);
    // Writing 1 byte at position 0 over "two" gives "Two". A pending record that started empty
    // would end up as "T".
    ASSERT_TRUE(record->SetFieldVoid("T", 1));
    ASSERT_TRUE(record->Close());
    // OpenRecord handed the caller a reference in a raw pointer, so the record is closed and then
    // released by hand.
    record->Release();
    ASSERT_TRUE(WriteRecord(Segment(), kThree, "three"));
    EXPECT_FALSE(mFolder->AreChangesTrivial());

    EXPECT_EQ(ReadRecord(Segment(), kTwo), "Two");
    EXPECT_EQ(vx::testing::ReadFileText(mPath + "/00000002.dat"), "two");
    EXPECT_FALSE(Exists(mPath + "/00000003.dat"));
    // A changed record is listed once.
    EXPECT_EQ(Keys(), (std::vector<cVXPersistResourceKey>{kOne, kTwo, kThree}));
    // 2 records from the folder and 1 new one; the changed kTwo has both a stored and a pending
    // form but counts once.
    EXPECT_EQ(Segment()->GetRecordCount(nullptr), 3u);
    EXPECT_EQ(Segment()->GetRecordSize(kTwo), 3u);

    EXPECT_TRUE(mFolder->CommitChanges());
    EXPECT_EQ(vx::testing::ReadFileText(mPath + "/00000002.dat"), "Two");
    EXPECT_EQ(vx::testing::ReadFileText(mPath + "/00000003.dat"), "three");
    EXPECT_EQ(ReadRecord(Segment(), kThree), "three");
    EXPECT_FALSE(Exists(mPath + "/.0"));
}

TEST_F(FolderSegment, RecreatingADeletedKeyBringsItBack) {
    ASSERT_TRUE(mFolder->SetCheckpoint());
    ASSERT_TRUE(Segment()->DeleteRecord(kOne));
    cIVXPersistDBRecord* record = nullptr;
    // Creating the key again must also cancel its noted deletion, or the commit would remove the
    // file instead of writing it.
    ASSERT_TRUE(Segment()->CreateNewRecord(kOne, &record));
    ASSERT_TRUE(record->SetFieldVoid("new", 3));
    ASSERT_TRUE(record->Close());
    record->Release();
    EXPECT_EQ(ReadRecord(Segment(), kOne), "new");
    EXPECT_TRUE(mFolder->CommitChanges());
    EXPECT_EQ(vx::testing::ReadFileText(mPath + "/00000001.dat"), "new");
}

TEST_F(FolderSegment, FailedCommitKeepsTheShadow) {
    ASSERT_TRUE(mFolder->SetCheckpoint());
    ASSERT_TRUE(WriteRecord(Segment(), kThree, "three"));
    ASSERT_TRUE(WriteRecord(Segment(), kTwo, "changed"));
    // A folder where the new record's file must go: the record cannot be applied.
    ASSERT_EQ(::mkdir((mPath + "/00000003.dat").c_str(), 0755), 0);
    // One record that cannot be applied fails the whole call. The checkpoint and the shadow stay,
    // so both records can still be read and the commit can be tried again.
    EXPECT_FALSE(mFolder->CommitChanges());
    EXPECT_TRUE(mFolder->IsCheckpointSet());
    EXPECT_TRUE(Exists(mPath + "/.0"));
    EXPECT_EQ(ReadRecord(Segment(), kThree), "three");
    EXPECT_EQ(ReadRecord(Segment(), kTwo), "changed");

    ASSERT_EQ(::rmdir((mPath + "/00000003.dat").c_str()), 0);
    EXPECT_TRUE(mFolder->CommitChanges());
    EXPECT_EQ(vx::testing::ReadFileText(mPath + "/00000003.dat"), "three");
    EXPECT_EQ(vx::testing::ReadFileText(mPath + "/00000002.dat"), "changed");
}

TEST_F(FolderSegment, FailedDeletionKeepsTheShadow) {
    // A reader keeps the folder's file open, so the deletion cannot be applied yet.
    cIVXPersistDBRecord* reader = nullptr;
    ASSERT_TRUE(mFolder->SetCheckpoint());
    ASSERT_TRUE(Segment()->OpenRecord(kOne, &reader, cIVXPersistDBSegment::kAccessRead));
    // Noting the deletion works while the file is open; applying it at the commit does not.
    ASSERT_TRUE(Segment()->DeleteRecord(kOne));
    EXPECT_FALSE(mFolder->CommitChanges());
    EXPECT_TRUE(mFolder->IsCheckpointSet());
    EXPECT_FALSE(Segment()->TestForRecord(kOne));
    EXPECT_TRUE(Exists(mPath + "/00000001.dat"));
    ASSERT_TRUE(reader->Close());
    reader->Release();
    EXPECT_TRUE(mFolder->CommitChanges());
    EXPECT_FALSE(Exists(mPath + "/00000001.dat"));
    EXPECT_FALSE(mFolder->IsCheckpointSet());
}

TEST_F(FolderSegment, ShadowStaysInsideTheFolder) {
    // A folder of the shadow's name beside the folder is never touched.
    const std::string beside = mPath + ".0";
    ASSERT_EQ(::mkdir(beside.c_str(), 0755), 0);
    vx::testing::WriteFileText(beside + "/keep.txt", "keep");
    // A shadow left behind inside the folder is cleared.
    ASSERT_EQ(::mkdir((mPath + "/.0").c_str(), 0755), 0);
    // If the old shadow were taken over, record 9 would appear in the segment and a commit could
    // carry it into the folder.
    vx::testing::WriteFileText(mPath + "/.0/00000009.dat", "stale");

    ASSERT_TRUE(mFolder->SetCheckpoint());
    // A search limited to position 0 can match only at the start, so this tests that the shadow
    // path begins with the folder's path.
    EXPECT_TRUE(std::string(mFolder->GetShadowPath()).rfind(mPath, 0) == 0);
    EXPECT_FALSE(Segment()->TestForRecord({kType, kGroup, 9}));
    ASSERT_TRUE(WriteRecord(Segment(), kThree, "three"));
    EXPECT_TRUE(mFolder->DiscardChanges(false));
    EXPECT_FALSE(Exists(mPath + "/.0"));
    EXPECT_EQ(vx::testing::ReadFileText(beside + "/keep.txt"), "keep");
    EXPECT_FALSE(Segment()->TestForRecord(kThree));
}

TEST(FolderSegmentWithoutPath, CheckpointNeedsAFolder) {
    cKJAutoRefCount<cQVPersistFolderSegment> folder(new cQVPersistFolderSegment());
    ASSERT_TRUE(folder->Init());
    // No path is set, so there is no place for a shadow folder and the checkpoint is refused. The
    // commit further down still succeeds, as it has nothing to apply.
    EXPECT_FALSE(folder->SetCheckpoint());
    EXPECT_FALSE(folder->IsCheckpointSet());
    EXPECT_FALSE(folder->AreChangesTrivial());
    EXPECT_TRUE(folder->CommitChanges());
    folder->Shutdown();
}

TEST_F(FolderSegment, GameSegmentFace) {
    EXPECT_EQ(mFolder->GetDefaultGroupId(), kGroup);
    cVXPersistResourceKey out;
    // When no translation applies, the key is copied unchanged and false returned. A null result
    // pointer and a null translation are both accepted.
    EXPECT_FALSE(mFolder->TranslateToGlobalKey({1, 2, 3}, &out));
    EXPECT_EQ(out, cVXPersistResourceKey(1, 2, 3));
    EXPECT_FALSE(mFolder->TranslateToLocalKey({1, 2, 3}, nullptr));
    mFolder->AddLocalToGlobalKeyTranslation(nullptr);
    EXPECT_EQ(mFolder->QueryTypeAffinity(kType), -1);
    EXPECT_FALSE(mFolder->AddTypeAffinity(kType, -1));
    EXPECT_TRUE(mFolder->AddTypeAffinity(kType, 3));
    EXPECT_EQ(mFolder->QueryTypeAffinity(kType), 3);
    for (uint32_t iid : {cIQVPersistDBSegment::kIID, cIQVPersistDBSegmentWithRollback::kIID,
                         cIVXPersistDBSegmentDirectoryFiles::kIID, cIVXPersistDBSegment::kIID}) {
        cKJAutoRefCount<cIVXUnknown> face;
        EXPECT_TRUE(Segment()->QueryInterface(iid, face.AsPPVoidParam())) << iid;
    }
    cKJAutoRefCount<cIVXUnknown> none;
    // Unlike the package, the folder segment does not offer the namespace interface, and the
    // request fails.
    EXPECT_FALSE(Segment()->QueryInterface(cIVXPersistDBSegmentNamespace::kIID, none.AsPPVoidParam()));
}

} // namespace
