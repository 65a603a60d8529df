/*
 * Exercises a read-only segment that merges the .dat packages found below one folder into a single
 * key lookup. Each test writes real packages into a temporary folder, points a merge at it and
 * reads the records back through the segment interface. MakePackage is the writing side and
 * ReadText the reading side, while OpenMerge prepares a merge and leaves the Open call and its
 * flags to the test. Packages must be complete on disk before Open, because the merge takes its
 * set of packages and keys at that moment. A changed filter or a hidden key is settled only by the
 * next Close and Open.
 */
#include "resdb/VXPersistDBSegmentMultiPackedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXTempHome.h"

namespace {

using Key = cVXPersistResourceKey;
using Multi = cKJAutoRefCount<cVXPersistDBSegmentMultiPackedFiles>;

// Writes a package holding one record per entry, each the text given.
void MakePackage(const std::string& path, const std::vector<std::pair<Key, std::string>>& records) {
    // A path such as sub/b.dat names a folder that a fresh temporary directory does not have yet.
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile);
    // A failed ASSERT returns from this helper only, so the calling test carries on with the
    // failure recorded.
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString(path.c_str())));
    // The second flag asks for write access; finished packages are opened with (true, false)
    // elsewhere.
    ASSERT_TRUE(package->Open(true, true));
    for (const auto& [key, text] : records) {
        ASSERT_TRUE(package->WriteRecord(key, text.data(), static_cast<uint32_t>(text.size())));
    }
    // The result is asserted so that a package that could not be finished shows up here and not as
    // a missing key in the merge.
    ASSERT_TRUE(package->Close());
    package->Shutdown();
}

// Passes the buffer's capacity in size and takes the record's length back from it, so test texts
// must fit in 256 bytes. The read's own result is not looked at: when the merge lacks the key,
// size stays 256 and the caller gets 256 zero characters, which match no expected text.
std::string ReadText(cIVXPersistDBSegment* segment, const Key& key) {
    char buffer[256] = {};
    uint32_t size = sizeof buffer;
    segment->ReadRecord(key, buffer, size);
    return std::string(buffer, size);
}

class VXPersistDBSegmentMultiPackedFilesTest : public ::testing::Test {
protected:
    // The merge comes back still closed, so that a test can check refused opens as well as
    // successful ones. A null filter keeps the default, which picks *.dat files.
    Multi OpenMerge(const char* filter = nullptr) {
        Multi multi(new cVXPersistDBSegmentMultiPackedFiles);
        multi->Init();
        multi->SetPath(cKJString(mFolder.Path().c_str()));
        if (filter != nullptr) {
            multi->SetPathFilter(cKJString(filter));
        }
        return multi;
    }

    // The fixture is destroyed after the test body returns, so the folder outlives the merges that
    // are local to a test.
    vx::testing::TempDir mFolder;
};

TEST_F(VXPersistDBSegmentMultiPackedFilesTest, LaterPackageWinsOnASharedKey) {
    const Key shared(1, 2, 3);
    // The two .dat packages hold four records under three distinct keys, which is what separates
    // the key list's 4 from the record count's 3 further down.
    MakePackage(mFolder / "a.dat", {{shared, "top"}, {Key(1, 2, 4), "only top"}});
    MakePackage(mFolder / "sub/b.dat", {{shared, "sub"}, {Key(9, 9, 9, 1), "only sub"}});
    // Carries the shared key too: if the filter let this file in, the segment count would be 3.
    MakePackage(mFolder / "ignored.package", {{shared, "not a dat file"}});

    Multi multi = OpenMerge();
    ASSERT_TRUE(multi->Open(true, false));
    EXPECT_TRUE(multi->IsOpen());
    EXPECT_FALSE(multi->IsWritable());
    EXPECT_EQ(multi->GetSegmentCount(), 2u);

    EXPECT_EQ(ReadText(multi, shared), "sub") << "a subfolder's package opens after its parent's own";
    EXPECT_EQ(ReadText(multi, Key(1, 2, 4)), "only top");
    EXPECT_EQ(ReadText(multi, Key(9, 9, 9, 1)), "only sub");
    EXPECT_EQ(multi->GetRecordSize(shared), 3u);
    EXPECT_TRUE(multi->TestForRecord(Key(1, 2, 4)));
    EXPECT_FALSE(multi->TestForRecord(Key(1, 2, 5)));

    cVXPersistResourceKeyList keys;
    EXPECT_EQ(multi->GetResourceKeyList(&keys, nullptr), 4u) << "the shared key is listed once per package";
    EXPECT_EQ(keys.size(), 4u);
    EXPECT_EQ(multi->GetRecordCount(nullptr), 3u) << "distinct keys";

    cIVXPersistDBSegment* package = nullptr;
    // The package is handed out with a reference of its own, which the Release below gives back.
    // Index 1 is the package opened last, in agreement with the text read above.
    ASSERT_TRUE(multi->FindDBSegment(shared, &package));
    EXPECT_EQ(package, multi->GetSegmentByIndex(1));
    package->Release();

    cIVXPersistDBRecord* record = nullptr;
    // The record must come from the same package that ReadRecord used, so both ways of reading
    // agree on the winner.
    ASSERT_TRUE(multi->OpenRecord(shared, &record, cIVXPersistDBSegment::kAccessRead));
    char text[3] = {};
    EXPECT_TRUE(record->GetFieldVoid(text, 3));
    EXPECT_EQ(std::string(text, 3), "sub");
    EXPECT_TRUE(record->Close());
    record->Release();

    EXPECT_TRUE(multi->Close());
    EXPECT_FALSE(multi->IsOpen());
    // A closed merge still answers queries; it reports no packages and finds no keys, so nothing
    // from the index outlives Close.
    EXPECT_EQ(multi->GetSegmentCount(), 0u);
    EXPECT_FALSE(multi->TestForRecord(shared));
    multi->Shutdown();
}

TEST_F(VXPersistDBSegmentMultiPackedFilesTest, RefusesWritesAndWriteOpens) {
    MakePackage(mFolder / "a.dat", {{Key(1, 1, 1), "x"}});
    Multi multi = OpenMerge();
    // Asking for write access or leaving out read access is refused even though a matching package
    // exists. A refusal does not spoil the merge, as the plain read open afterwards shows.
    EXPECT_FALSE(multi->Open(true, true));
    EXPECT_FALSE(multi->Open(false, false));
    EXPECT_FALSE(multi->AutoOpen(true, false));
    ASSERT_TRUE(multi->Open(true, false));
    EXPECT_FALSE(multi->WriteRecord(Key(1, 1, 2), "y", 1));
    EXPECT_FALSE(multi->DeleteRecord(Key(1, 1, 1)));
    cIVXPersistDBRecord* record = nullptr;
    // The pointer has to stay null, so a refused create leaves the caller nothing to release.
    EXPECT_FALSE(multi->CreateNewRecord(Key(1, 1, 3), &record));
    EXPECT_EQ(record, nullptr);
    // Also proves that the refused delete left the record in place.
    EXPECT_EQ(ReadText(multi, Key(1, 1, 1)), "x");
    multi->Shutdown();
}

TEST_F(VXPersistDBSegmentMultiPackedFilesTest, OpenFailsWithoutAMatchingPackage) {
    // The only package has an extension the default filter passes over, so Open finds nothing and
    // fails instead of giving an empty merge.
    MakePackage(mFolder / "a.package", {{Key(1, 1, 1), "x"}});
    Multi multi = OpenMerge();
    EXPECT_FALSE(multi->Open(true, false));
    EXPECT_FALSE(multi->IsOpen());

    // With no path set there is no folder to search, and Open fails in the same way.
    Multi noPath(new cVXPersistDBSegmentMultiPackedFiles);
    noPath->Init();
    EXPECT_FALSE(noPath->Open(true, false));
    multi->Shutdown();
    noPath->Shutdown();
}

TEST_F(VXPersistDBSegmentMultiPackedFilesTest, SkipsADamagedPackage) {
    MakePackage(mFolder / "good.dat", {{Key(1, 1, 1), "good"}});
    // The name matches the filter, so the merge has to try this file and reject it by its content.
    // The temporary stream is destroyed at the end of the statement, which flushes the file before
    // Open runs.
    std::ofstream(mFolder / "bad.dat", std::ios::binary) << "DBPF but nothing a package needs";
    Multi multi = OpenMerge();
    ASSERT_TRUE(multi->Open(true, false));
    // One unusable package is left out without failing the Open, as long as another one can be
    // read.
    EXPECT_EQ(multi->GetSegmentCount(), 1u);
    EXPECT_EQ(ReadText(multi, Key(1, 1, 1)), "good");
    multi->Shutdown();
}

TEST_F(VXPersistDBSegmentMultiPackedFilesTest, PathAndFilterChangesWhileOpen) {
    // The same key holds a different text in each package, so the text read tells which filter was
    // in force.
    MakePackage(mFolder / "a.dat", {{Key(1, 1, 1), "dat"}});
    MakePackage(mFolder / "a.package", {{Key(1, 1, 1), "package"}});
    Multi multi = OpenMerge();
    ASSERT_TRUE(multi->Open(true, false));
    // An open merge refuses a new folder but accepts a new filter.
    EXPECT_FALSE(multi->SetPath(cKJString("/elsewhere")));
    EXPECT_TRUE(multi->SetPathFilter(cKJString("*.package")));
    EXPECT_EQ(ReadText(multi, Key(1, 1, 1)), "dat") << "the filter counts from the next Open";
    multi->Close();
    ASSERT_TRUE(multi->Open(true, false));
    EXPECT_EQ(ReadText(multi, Key(1, 1, 1)), "package");
    multi->Shutdown();
}

TEST_F(VXPersistDBSegmentMultiPackedFilesTest, RemovedResourceHidesAKeyUntilReopened) {
    MakePackage(mFolder / "a.dat", {{Key(1, 1, 1), "x"}, {Key(1, 1, 2), "y"}});
    Multi multi = OpenMerge();
    ASSERT_TRUE(multi->Open(true, false));
    // Only the merge's index changes. The package on disk keeps the record, which is why the
    // reopen at the end finds it again.
    multi->RemovedResource(Key(1, 1, 1), nullptr);
    EXPECT_FALSE(multi->TestForRecord(Key(1, 1, 1)));
    // Starting from 7 tells an untouched size from one that was cleared to 0.
    uint32_t size = 7;
    EXPECT_EQ(multi->ReadRecord(Key(1, 1, 1), nullptr, size), 0u);
    EXPECT_EQ(size, 7u) << "an unknown key leaves the size untouched";
    EXPECT_EQ(multi->GetRecordSize(Key(1, 1, 1)), 0u);
    EXPECT_EQ(multi->GetRecordCount(nullptr), 1u);

    // Naming the package that holds the record puts the key back without a reopen. The key is then
    // hidden once more, so that the last check depends on Close and Open alone.
    multi->AddedResource(Key(1, 1, 1), multi->GetSegmentByIndex(0));
    EXPECT_TRUE(multi->TestForRecord(Key(1, 1, 1)));
    multi->RemovedResource(Key(1, 1, 1), nullptr);
    multi->Close();
    ASSERT_TRUE(multi->Open(true, false));
    EXPECT_EQ(ReadText(multi, Key(1, 1, 1)), "x");
    multi->Shutdown();
}

TEST_F(VXPersistDBSegmentMultiPackedFilesTest, ConsolidatesIntoANewPackageWithTheLastRecordOfAKey) {
    const Key shared(1, 2, 3);
    MakePackage(mFolder / "a.dat", {{shared, "first"}, {Key(1, 2, 4), "a"}});
    MakePackage(mFolder / "sub/b.dat", {{shared, "second"}, {Key(1, 2, 5), "b"}});
    Multi multi = OpenMerge();
    ASSERT_TRUE(multi->Open(true, false));

    vx::testing::TempDir out;
    const std::string target = out / "all.package";
    // The result counts the records of each package, so the shared key counts twice: 2 + 2 = 4,
    // although there are only three distinct keys.
    EXPECT_EQ(multi->ConsolidateDatabaseRecords(cKJString(target.c_str()), nullptr), 4u);
    EXPECT_EQ(ReadText(multi, shared), "second") << "the packages keep their records";

    // Reading through a plain package shows what was really written, without the merge's own
    // choice between packages.
    cKJAutoRefCount<cVXDBSegmentPackedFile> all(new cVXDBSegmentPackedFile);
    ASSERT_TRUE(all->Init());
    ASSERT_TRUE(all->SetPath(cKJString(target.c_str())));
    ASSERT_TRUE(all->Open(true, false));
    EXPECT_EQ(ReadText(all->AsIVXPersistDBSegment(), shared), "second");
    EXPECT_EQ(ReadText(all->AsIVXPersistDBSegment(), Key(1, 2, 4)), "a");
    EXPECT_EQ(ReadText(all->AsIVXPersistDBSegment(), Key(1, 2, 5)), "b");
    all->Shutdown();

    // The missing folders are not created. Failure is reported as all ones and not as 0, so a
    // caller must test for it before using the result as a count.
    EXPECT_EQ(multi->ConsolidateDatabaseRecords(cKJString((out / "missing/folder/x.package").c_str()), nullptr),
              0xFFFFFFFFu);
    multi->Shutdown();
}

TEST_F(VXPersistDBSegmentMultiPackedFilesTest, AnswersItsInterfaces) {
    Multi multi(new cVXPersistDBSegmentMultiPackedFiles);
    void* out = nullptr;
    ASSERT_TRUE(multi->QueryInterface(cIVXDBSegmentMultiPackedFiles::kIID, &out));
    // QueryInterface returns a bare address, so it is compared with the matching base of the
    // object. Each successful query adds a reference, which the Release after it returns; the
    // smart pointer keeps its own.
    EXPECT_EQ(out, static_cast<cIVXDBSegmentMultiPackedFiles*>(multi));
    multi->Release();
    ASSERT_TRUE(multi->QueryInterface(cIVXPersistDBSegment::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXPersistDBSegment*>(multi));
    multi->Release();
}

} // namespace
