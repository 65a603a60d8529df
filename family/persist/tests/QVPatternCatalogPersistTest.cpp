// The pattern catalog over the persistence system: what the persistence system calls read-only is never
// changed by a deletion.

#include "family/common/QVPatternCatalog.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTestFiles.h"
#include "text/KJString.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFenceType = 0x2CB230B8;

// As a user who is not the superuser sees it: a package whose owner may not write is read-only (the
// suite runs as root, for whom every file opens for writing).
class OwnerModeSystem : public cQVPersistSystem {
public:
    bool IsDataSegmentWritable(cIVXPersistDBSegment& segment) override {
        cKJString path;
        segment.GetPath(path);
        struct stat status {};
        if (::stat(path.ToChar(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0) {
            return false;
        }
        return cQVPersistSystem::IsDataSegmentWritable(segment);
    }
};

// The persistence system over the sample installation as the framework's resource manager, the pattern
// catalog started on it and a package of two fences in the user-data folder.
class PatternCatalogOnPersistence : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mSample.StartComponents());
        mSample.StartApplication();
        mSystem = new OwnerModeSystem();
        ASSERT_TRUE(mSample.StartPersistence(mSystem));
        mCatalog = new cQVPatternCatalog();
        ASSERT_TRUE(mCatalog->Init());

        const std::string folder = mSample.Layout().userDataDir + "Downloads/";
        fs::create_directories(folder);
        ASSERT_TRUE(mSystem->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mPackage.AsPPVoidParam(), 1,
                                                   folder.c_str(), "Fences", cIQVPersistSystem::kSegmentTypePackage,
                                                   true));
        cKJString path;
        mPackage->GetPath(path);
        mPath = path.ToChar();
        const uint32_t group = mSystem->GetGroupId("Fences");
        for (uint32_t instance : {1u, 2u}) {
            cKJAutoRefCount<cQVFenceEntry> fence(new cQVFenceEntry());
            fence->SetRail(std::to_string(instance).c_str());
            fence->SetKey({0, group, instance});
            ASSERT_TRUE(mCatalog->AddEntry(fence, mPackage));
            mKeys[instance - 1] = fence->GetKey();
        }
        ASSERT_EQ(mKeys[0].type, kFenceType);
    }
    void TearDown() override {
        if (!mPath.empty() && fs::exists(mPath)) {
            fs::permissions(mPath, fs::perms::owner_write, fs::perm_options::add);
        }
        if (mCatalog != nullptr) {
            mCatalog->Shutdown();
        }
        mCatalog = nullptr;
        mPackage = nullptr;
        mSystem = nullptr;
        mSample.Stop();
    }

    cKJAutoRefCount<cIQVPatternEntryBase> Fetch(const cVXPersistResourceKey& key) {
        cKJAutoRefCount<cIQVPatternEntryBase> entry;
        mSystem->GetResource(key, cIQVPatternEntryBase::kIID, entry.AsPPVoidParam(), 0, nullptr);
        return entry;
    }

    nQVPersistTest::ListFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<OwnerModeSystem> mSystem;
    cKJAutoRefCount<cQVPatternCatalog> mCatalog;
    cKJAutoRefCount<cIVXPersistDBSegment> mPackage;
    std::string mPath;
    cVXPersistResourceKey mKeys[2];
};

TEST_F(PatternCatalogOnPersistence, DeleteEntryOnAReadOnlyPackageLeavesEverythingAsItWas) {
    cKJAutoRefCount<cIQVPatternEntryBase> first = Fetch(mKeys[0]);
    ASSERT_NE(first, nullptr);
    mPackage->Flush();
    const std::string bytes = vx::testing::ReadFileText(mPath);
    fs::permissions(mPath, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_FALSE(mSystem->IsDataSegmentWritable(*mPackage));
    const bool wasOpen = mPackage->IsOpen();
    const bool wasWritable = mPackage->IsWritable();

    EXPECT_FALSE(mCatalog->DeleteEntry(first));
    EXPECT_EQ(mPackage->IsOpen(), wasOpen);
    EXPECT_EQ(mPackage->IsWritable(), wasWritable);
    ASSERT_TRUE(fs::exists(mPath));
    EXPECT_TRUE(vx::testing::ReadFileText(mPath) == bytes) << "the package file changed";
    cKJAutoRefCount<cIVXPersistDBSegment> holder;
    for (const cVXPersistResourceKey& key : mKeys) {
        EXPECT_TRUE(mPackage->TestForRecord(key));
        holder = nullptr;
        EXPECT_TRUE(mSystem->FindDBSegment(key, holder.AsPPTypeParam()));
        EXPECT_EQ(holder, mPackage);
    }
    // The entry was not purged: the manager still hands out the same object.
    EXPECT_EQ(Fetch(mKeys[0]), first);
    EXPECT_EQ(mCatalog->ParseCatalog(), 2u);

    // Writable again, the same call deletes the record and keeps the package with the other fence.
    fs::permissions(mPath, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(mCatalog->DeleteEntry(first));
    EXPECT_FALSE(mPackage->TestForRecord(mKeys[0]));
    EXPECT_TRUE(mPackage->TestForRecord(mKeys[1]));
    EXPECT_TRUE(fs::exists(mPath));
    cKJAutoRefCount<cIQVPatternEntryBase> second = Fetch(mKeys[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Fetch(mKeys[0]), nullptr);
}

} // namespace
