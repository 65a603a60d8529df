/*
 * Runs the face system against a sample installation and checks the blend steps and blend limits
 * it takes from a face configuration record. One fixture starts persistence and registers the
 * system in SetUp, so its tests write the record first and then call LoadData or Init. The other
 * leaves both to the test, because there a child process has to write the record before the parent
 * opens persistence. Another test reads a saved character's face out of a package through the
 * facial data factory, without the face system's loading.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <string>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/face/QVFacialDataFactory.h"
#include "family/charcore/face/tests/QVFaceTestSupport.h"
#include "files/KJPath.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/QVAppCommon.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

namespace {

using namespace nQVMKRCore;

// The face system over the sample installation's persistence, with the face configuration record written
// by the sample's own code.
class FaceConfiguration : public ::testing::Test {
protected:
    // The order matters: the face system reads through persistence, so it is registered after
    // persistence has started. A failed ASSERT leaves this method early with mSystem still null.
    void SetUp() override {
        ASSERT_TRUE(mSample.StartComponents());
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence());
        mSystem = new cQVMKRFaceSystem();
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
    }
    // Also runs when SetUp stopped early, hence the null check. The system is removed and its
    // reference dropped before the sample stops, so it never outlives the persistence it reads
    // from.
    void TearDown() override {
        if (mSystem != nullptr) {
            mFramework.RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        mSample.Stop();
    }

    // mSample is built from a reference to mFramework, so mFramework has to be declared first;
    // members are destroyed in reverse order, the system before the other two.
    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<cQVMKRFaceSystem> mSystem;
};

// A load that finds no record must return normally and leave the step list empty.
TEST_F(FaceConfiguration, WithoutThePackageNothingLoads) {
    mSystem->LoadData(nullptr);
    ivector<std::string> steps;
    mSystem->GetBlendSteps(&steps);
    EXPECT_TRUE(steps.empty());
}

TEST_F(FaceConfiguration, LoadDataReadsTheRecordBesideThePackageAndAppends) {
    ASSERT_TRUE(nQVSampleGame::WriteFaceConfiguration(*mSample.Persistence()));
    cKJString package;
    ASSERT_TRUE(QV::Dir(nQVSampleGame::kFaceInfoDir, &package, true, false));
    EXPECT_NE(std::string(package.ToChar()).find("Skins/FaceInfo.package"), std::string::npos)
        << package.ToChar();
    // The folder's place is derived from the package path: the same parent directory, with
    // FaceInfo.files as its name.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(package.ToChar()).parent_path() /
                                              "FaceInfo.files"));

    // A text is passed here and null further down; both loads yield the same two steps, so the
    // argument does not decide what is read.
    mSystem->LoadData("ignored");
    ivector<std::string> steps;
    mSystem->GetBlendSteps(&steps);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], "eyes,nose,nose,eyes");
    EXPECT_EQ(steps[1], "mouth,nose,mouth,nose");
    float lower = 0.0F;
    float upper = 0.0F;
    mSystem->GetBlendLimits(3, 1, "eyes", "mouth", &lower, &upper);
    EXPECT_FLOAT_EQ(lower, 0.02F);
    EXPECT_FLOAT_EQ(upper, 0.08F);

    // Loading again appends: 2 held steps and 2 new ones make 4. GetBlendSteps replaces what its
    // vector held, otherwise the 2 entries from the first call would make this 6.
    mSystem->LoadData(nullptr);
    mSystem->GetBlendSteps(&steps);
    EXPECT_EQ(steps.size(), 4u);
    // RemoveMasks drops the loaded steps as well, so the load after it starts from nothing and
    // gives 2 again.
    mSystem->RemoveMasks();
    mSystem->LoadData(nullptr);
    mSystem->GetBlendSteps(&steps);
    EXPECT_EQ(steps.size(), 2u);
}

// Init does the loading itself; LoadData is not called here, so the record must be written before
// Init.
TEST_F(FaceConfiguration, InitRegistersTheFacialDataFactoryAndLoads) {
    ASSERT_TRUE(nQVSampleGame::WriteFaceConfiguration(*mSample.Persistence()));
    ASSERT_TRUE(mSystem->Init());
    ivector<std::string> steps;
    mSystem->GetBlendSteps(&steps);
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_TRUE(mSystem->Shutdown());
}

} // namespace

namespace {

// A face configuration cut short inside its limit: both steps, a limit count of 1 and the limit's age only.
// (A string read past the end does not fail: the serial record then reads the whole record as text.)
bool WriteShortConfiguration(cIQVPersistSystem& persist) {
    // Builds the folder segment by hand in place of the sample's writer, because the record has to
    // end in the middle of a limit.
    cKJString packagePath;
    QV::Dir(nQVSampleGame::kFaceInfoDir, &packagePath, true, false);
    const std::filesystem::path package(packagePath.ToChar());
    // The directory is created first, since opening a stream does not create missing directories.
    // The package itself is left as an empty file; the record goes into the folder segment opened
    // below.
    std::filesystem::create_directories(package.parent_path() / "FaceInfo.files");
    std::ofstream(package, std::ios::binary).close();
    const cKJPath path(packagePath.ToChar());
    cKJAutoRefCount<cIQVPersistDBSegment> segment;
    if (!persist.CreateGameDataSegment(cIQVPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                       path.GetDriveAndDirectory().ToChar(), path.GetFileName().ToChar(),
                                       cIQVPersistSystem::kSegmentTypeFolder, true)) {
        return false;
    }
    cIVXPersistDBSegment* folder = segment->AsIVXPersistDBSegment();
    // Creating a record needs a writable segment, so one that came back read-only is closed and
    // opened again with writing asked for.
    if (!folder->IsWritable()) {
        folder->Close();
        folder->Open(true, true);
    }
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> files;
    folder->QueryInterface(cIVXPersistDBSegmentDirectoryFiles::kIID, files.AsPPVoidParam());
    // The record type is tied to its file extension before a record of that type is created.
    if (files == nullptr ||
        !files->AddExtensionAssociation(nQVSampleGame::kFaceConfigType, cKJString(nQVSampleGame::kFaceConfigExtension))) {
        return false;
    }
    const cVXPersistResourceKey key(nQVSampleGame::kFaceConfigType, segment->GetDefaultGroupId(), 1, 0);
    cIVXPersistDBRecord* record = nullptr;
    if (!folder->CreateNewRecord(key, &record) || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam());
    // The 2 is the number of steps; the eight names below follow it, four to a step. Through the
    // chain of && the first failed write stops the later ones.
    bool ok = serial != nullptr && serial->SetFieldUint32(1) && serial->SetFieldUint32(2);
    for (const char* name : {"eyes", "nose", "nose", "eyes", "mouth", "nose", "mouth", "nose"}) {
        ok = ok && serial->SetFieldString(cKJString(name));
    }
    ok = ok && serial->SetFieldUint32(1) && serial->SetFieldUint32(3);
    // The serial view of the record is let go before the record is closed.
    serial = nullptr;
    // The record is closed and released even when a write failed, so the failure path leaks
    // nothing; success needs both the writes and the close.
    const bool closed = folder->CloseRecord(record);
    record->Release();
    return ok && closed;
}

// The steps come before the cut and survive it, while the half-read limit must not take effect.
TEST_F(FaceConfiguration, AShortRecordLoadsUpToItsFirstFailedRead) {
    ASSERT_TRUE(WriteShortConfiguration(*mSample.Persistence()));
    mSystem->LoadData(nullptr);
    ivector<std::string> steps;
    mSystem->GetBlendSteps(&steps);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1], "mouth,nose,mouth,nose");
    float lower = 0.0F;
    float upper = 0.0F;
    // Both variables start at 0, so the bounds -9999 and 9999 show that the call itself fills in
    // an open range when it has no limit for the pair.
    mSystem->GetBlendLimits(3, 1, "eyes", "mouth", &lower, &upper);
    EXPECT_EQ(lower, -9999.0F);
    EXPECT_EQ(upper, 9999.0F);
}

// Reads the facial data record straight from the saved package, opened without write access, and
// compares the heights with the expected shape.
TEST_F(FaceConfiguration, TheSavedCharacterCarriesItsFace) {
    ASSERT_TRUE(nQVSampleGame::WriteCharacterData(mSample.Layout()));
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString(mSample.Layout().userDataDir + nQVSampleGame::kSavedKivoPackage)));
    ASSERT_TRUE(package->Open(true, false));
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    const cVXPersistResourceKey key(cQVFacialData::kType, nQVSampleGame::kSavedKivoGroup, 1);
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead));
    // The factory gets its meshes through a callback that captures this object by reference, so it
    // is declared before the factory and destroyed after it.
    nQVFaceTest::cKeyedMeshes meshes;
    meshes.Set(BuildFacialDataKey(3, 1, 0), nQVFaceTest::GridCorners(5));
    cKJAutoRefCount<cQVFacialDataFactory> factory(new cQVFacialDataFactory([&meshes] { return &meshes; }));
    cKJAutoRefCount<cQVFacialData> face(new cQVFacialData());
    // EXPECT rather than ASSERT, so that the record is still closed and released after a failed
    // read.
    EXPECT_TRUE(factory->Read(face, record));
    segment->CloseRecord(record);
    record->Release();
    package->Close();
    package->Shutdown();
    const tFacialVector* positions = face->GetFacialData(BuildFacialDataKey(3, 1, 0));
    ASSERT_NE(positions, nullptr);
    // A grid of 5 by 5 points has 16 cells of two triangles, so 96 corners; with two entries per
    // corner that makes 192. The loop below reads entry 2 * i for corner i.
    ASSERT_EQ(positions->size(), 192u);
    const std::vector<cFaceMeshVertex> corners = nQVFaceTest::GridCorners(5);
    for (size_t i = 0; i < corners.size(); ++i) {
        // Corners on the edge where v reaches 1 stay at height 0 and the others are raised by
        // 0.005, within 0.0001.
        EXPECT_NEAR((*positions)[2 * i][2], corners[i].v > 0.99F ? 0.0F : 0.005F, 1.0e-4F) << i;
    }
}

} // namespace

namespace {

// The installation and the application, without a persistence system: a child process writes the face
// configuration with its own, and the test's process then reads it with a persistence system that has
// never seen it written.
class FaceConfigurationInAFreshProcess : public ::testing::Test {
protected:
    // Persistence is left out on purpose: started here, it would be copied into the child by fork,
    // and the parent's would no longer be fresh when it reads.
    void SetUp() override {
        ASSERT_TRUE(mSample.StartComponents());
        mSample.StartApplication();
    }
    // mSystem is created late in the test, so it is still null when an earlier assertion ended it.
    // The child does not get here, as it leaves through _exit.
    void TearDown() override {
        if (mSystem != nullptr) {
            mFramework.RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        mSample.Stop();
    }

    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<cQVMKRFaceSystem> mSystem;
};

TEST_F(FaceConfigurationInAFreshProcess, LoadDataReadsWhatAnotherProcessWrote) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, because a failed ASSERT would return into the
    // copied test runner and carry on with the remaining tests.
    if (child == 0) {
        const bool written =
            mSample.StartPersistence() && nQVSampleGame::WriteFaceConfiguration(*mSample.Persistence());
        // _exit runs no destructors, so the child's persistence is stopped by hand first.
        mSample.Stop();
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only for a process that exited by itself, so a child ended by a
    // signal is ruled out first.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    cKJString package;
    ASSERT_TRUE(QV::Dir(nQVSampleGame::kFaceInfoDir, &package, true, false));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(package.ToChar()).parent_path() /
                                                 "FaceInfo.files" / "00000001.FACE"));

    // The parent's first start of persistence, after the child has ended and its file is on disk,
    // so what is read below can come from nothing but the disk.
    ASSERT_TRUE(mSample.StartPersistence());
    mSystem = new cQVMKRFaceSystem();
    ASSERT_TRUE(mFramework.AddSystemService(mSystem));
    mSystem->LoadData(nullptr);
    ivector<std::string> steps;
    mSystem->GetBlendSteps(&steps);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], "eyes,nose,nose,eyes");
    EXPECT_EQ(steps[1], "mouth,nose,mouth,nose");
    float lower = 0.0F;
    float upper = 0.0F;
    mSystem->GetBlendLimits(3, 1, "eyes", "mouth", &lower, &upper);
    EXPECT_FLOAT_EQ(lower, 0.02F);
    EXPECT_FLOAT_EQ(upper, 0.08F);
}

} // namespace
