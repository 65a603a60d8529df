/*
 * Exercises a save game's tag list: setting, printing and reading tags, filling in defaults, and
 * the round trip through a package segment. The fixture brings up the components and the
 * application in SetUp, but the persistence system starts only when a test calls StartPersistence,
 * so behaviour without one can be checked too. Saved records are keyed by the group id of the
 * package "Slot1". The last test turns to the importer-exporter and uses a small data object, made
 * through its own COM director, to see which key, group and segment it is handed.
 */
#include "family/common/QVSaveGameInfo.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "family/common/QVDataImporterExporter.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "resdb/VXPropertySetResourceFactory.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJString.h"

namespace {

constexpr uint32_t kPropertySetFactory = 0xEBFEEC33;
constexpr uint32_t kSaveGameInfoType = 0xEBFEE342;

// The persistence system over the sample installation, with a writable package for saved games.
class SaveGameInfo : public ::testing::Test {
protected:
    // The order matters: the application takes its layout from the home that StartComponents
    // makes, and the class object comes from the COM framework started there.
    void SetUp() override {
        ASSERT_TRUE(mSample.StartComponents());
        mSample.StartApplication();
        ASSERT_TRUE(VXCOM()->GetClassObject(0xCDCBE0E3, 0xCDCBE0DD, mInfo.AsPPVoidParam()));
    }
    void StartPersistence() {
        ASSERT_TRUE(mSample.StartPersistence());
        mSystem = mSample.Persistence();
        cKJAutoRefCount<cVXPropertySetFactory> factory(new cVXPropertySetFactory());
        // The factory is registered under the record type that Save writes, before a test loads
        // such a record.
        ASSERT_TRUE(mSystem->RegisterObjectFactory(kPropertySetFactory, kSaveGameInfoType, factory));
        const std::string folder = mSample.Layout().userDataDir + "Saves/";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(mSystem->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mSlot.AsPPVoidParam(), 1,
                                                   folder.c_str(), "Slot1", cIQVPersistSystem::kSegmentTypePackage,
                                                   true));
        mGroup = mSystem->GetGroupId("Slot1");
        // The package holds its group once it has a record of it.
        ASSERT_TRUE(mSlot->WriteRecord(cVXPersistResourceKey(0x53414D50, mGroup, 1, 0), "slot", 4));
        // The record went straight to the segment, so the system is told of the new key
        // separately.
        mSystem->NotifyKeyStateChanged(*mSlot, cVXPersistResourceKey(0x53414D50, mGroup, 1, 0), true);
    }
    void TearDown() override {
        // References are dropped before Stop, which shuts down the persistence system and then the
        // COM framework.
        mInfo = nullptr;
        mSlot = nullptr;
        mSystem = nullptr;
        mSample.Stop();
    }

    nQVPersistTest::ListFrameWork mFramework;
    // Declared after the framework it refers to, so its destructor, which runs Stop, finds the
    // framework still alive.
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<cIQVSaveGameInfo> mInfo;
    cKJAutoRefCount<cQVPersistSystem> mSystem;
    cKJAutoRefCount<cIVXPersistDBSegment> mSlot;
    uint32_t mGroup = 0;
};

} // namespace

TEST_F(SaveGameInfo, PrintsTagsInKeyOrderAndReadsThemBackByKind) {
    cKJString text("untouched");
    mInfo->PrintInfo(text);
    EXPECT_STREQ(text.Data(), "untouched");
    std::vector<uint32_t> numbers;
    mInfo->GetTags(numbers);
    EXPECT_TRUE(numbers.empty());

    mInfo->SetTag(2, 7u);
    mInfo->SetTag(10, cKJString("X"));
    mInfo->SetTag(0, cKJString("Morphery"));
    // A second SetTag replaces the value even when its kind changes: tag 3 ends as the number 9.
    mInfo->SetTag(3, cKJString("replaced by a number"));
    mInfo->SetTag(3, 9u);
    mInfo->PrintInfo(text);
    EXPECT_STREQ(text.Data(), "===== Save Game Info =====\nApplication Name = Morphery\n10 = X\nLanguage = 7\n3 = 9\n");
    mInfo->GetTags(numbers);
    // Keys sort as text, not as numbers, so 10 comes before 2; the printed lines follow the same
    // order.
    EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 10, 2, 3}));

    uint32_t value = 55;
    cKJString got("kept");
    // Tag 2 holds a number, tag 10 holds text and tag 4 was never set. A read of the wrong kind or
    // of a missing tag fails and leaves the caller's variable as it was.
    EXPECT_FALSE(mInfo->GetTag(2, got));
    EXPECT_STREQ(got.Data(), "kept");
    EXPECT_FALSE(mInfo->GetTag(10, value));
    EXPECT_FALSE(mInfo->GetTag(4, value));
    EXPECT_EQ(value, 55u);
    ASSERT_TRUE(mInfo->GetTag(2, value));
    EXPECT_EQ(value, 7u);
    ASSERT_TRUE(mInfo->GetTag(10, got));
    EXPECT_STREQ(got.Data(), "X");
}

TEST_F(SaveGameInfo, DefaultsNameTheApplication) {
    mInfo->PopulateDefaults();
    cKJString name("none");
    ASSERT_TRUE(mInfo->GetTag(0, name));
    EXPECT_STREQ(name.Data(), mSample.App().ModuleName() != nullptr ? mSample.App().ModuleName() : "");
    cKJString version;
    EXPECT_TRUE(mInfo->GetTag(1, version));
}

TEST_F(SaveGameInfo, SaveThenLoadGivesBackTheTags) {
    mInfo->SetTag(2, 7u);
    // Without a persistence system neither works, and the tags stay.
    EXPECT_FALSE(mInfo->Save(1, 1));
    EXPECT_FALSE(mInfo->Load(1, 1));
    uint32_t value = 0;
    EXPECT_TRUE(mInfo->GetTag(2, value));

    StartPersistence();
    mInfo->SetTag(10, cKJString("X"));
    ASSERT_TRUE(mInfo->Save(mGroup, 5));
    EXPECT_TRUE(mSlot->TestForRecord(cVXPersistResourceKey(kSaveGameInfoType, mGroup, 5, 0)));

    cKJAutoRefCount<cIQVSaveGameInfo> other;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xCDCBE0E3, 0xCDCBE0DD, other.AsPPVoidParam()));
    // The cache is flushed so that the load depends on the stored record, not on an object kept
    // from Save.
    mSystem->FlushCache();
    ASSERT_TRUE(other->Load(mGroup, 5));
    cKJString a;
    cKJString b;
    mInfo->PrintInfo(a);
    other->PrintInfo(b);
    EXPECT_STREQ(a.Data(), b.Data());
    // Comparing the two texts is not enough: without tags PrintInfo writes nothing, and two empty
    // strings would match.
    EXPECT_NE(std::string(b.Data()).find("Language = 7\n"), std::string::npos);
    // A failed load leaves no tags.
    EXPECT_FALSE(other->Load(mGroup, 6));
    // The earlier successful load had filled this object, so the failed one must have cleared it.
    // That differs from a load without a persistence system, which keeps the tags.
    std::vector<uint32_t> numbers;
    other->GetTags(numbers);
    EXPECT_TRUE(numbers.empty());
}

namespace {

// A data object for the importer-exporter's Load.
class cDataObject : public cVXPersistResource, public cIQVDataObject {
public:
    static constexpr uint32_t kCLSID = 0x7E57DA7A;
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIQVDataObject::kIID) {
            *out = static_cast<cIQVDataObject*>(this);
            AddRef();
            return true;
        }
        return cVXPersistResource::QueryInterface(iid, out);
    }
    // Both bases declare reference counting; forwarding to one of them keeps a single count
    // whichever interface is used.
    uint32_t AddRef() override { return cVXPersistResource::AddRef(); }
    uint32_t Release() override { return cVXPersistResource::Release(); }
    cIVXPersistResource* AsIVXPersistResource() override { return this; }
    // The segment is kept as a plain pointer without a reference, enough for the test's
    // comparison.
    void SetDataSegment(cIQVPersistDBSegment* segment) override { mSegment = segment; }
    void SetDataGroup(uint32_t group) override { mGroup = group; }
    static cIVXUnknown* Create() { return static_cast<cIQVDataObject*>(new cDataObject()); }

    cIQVPersistDBSegment* mSegment = nullptr;
    uint32_t mGroup = 0;
};

class cDataDirector : public cKJCOMDllDirector {
public:
    cDataDirector() { AddCls(cDataObject::kCLSID, cDataObject::Create); }
    uint32_t GetDirectorID() override { return 0x7E57DA70; }
};

} // namespace

TEST_F(SaveGameInfo, ImporterExporterLoadsADataObjectOfItsSegment) {
    // Static because the chain keeps the director after this test ends; the static flag below
    // makes the addition happen once even if the test is repeated.
    static cDataDirector sDirector;
    static const bool sAdded = (KJGetCOMDllDirector()->AddDirector(&sDirector), true);
    (void)sAdded;
    // SetUp started the components before this director joined the chain, so they are restarted
    // with it in place.
    mFramework.COM().RealShutdown();
    ASSERT_TRUE(mFramework.COM().RealInit());
    StartPersistence();
    cKJAutoRefCount<cIQVDataImporterExporter> porter;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x4DB5C310, 0x6DB5BF23, porter.AsPPVoidParam()));
    cKJAutoRefCount<cIQVDataObject> object;
    // No record of the class yet; a segment without the game-family face is refused.
    EXPECT_FALSE(porter->Load(mSlot, cDataObject::kCLSID, cIQVDataObject::kIID, object.AsPPVoidParam()));
    EXPECT_FALSE(porter->Load(nullptr, cDataObject::kCLSID, cIQVDataObject::kIID, object.AsPPVoidParam()));
    cKJAutoRefCount<cIQVPersistDBSegment> game;
    ASSERT_TRUE(mSlot->QueryInterface(cIQVPersistDBSegment::kIID, game.AsPPVoidParam()));
    // The class id doubles as the record type, and the group is the segment's default one, which
    // is where the importer-exporter looks.
    const cVXPersistResourceKey key(cDataObject::kCLSID, game->GetDefaultGroupId(), 1, 0);
    ASSERT_TRUE(mSlot->WriteRecord(key, "data", 4));
    ASSERT_TRUE(porter->Load(mSlot, cDataObject::kCLSID, cIQVDataObject::kIID, object.AsPPVoidParam()));
    // The downcast is valid because cDataDirector creates this class for the requested id.
    auto* data = static_cast<cDataObject*>(static_cast<cIQVDataObject*>(object));
    EXPECT_EQ(data->GetKey(), key);
    EXPECT_EQ(data->mGroup, game->GetDefaultGroupId());
    EXPECT_EQ(data->mSegment, static_cast<cIQVPersistDBSegment*>(game));
}
