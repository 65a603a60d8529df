/*
 * Takes the application through its registration steps: LoadRegistry copies the sections of an ini
 * file into registry categories, and CreateRegisteredObjects makes factories and open segments
 * from those entries. Tests look at the registry after the first step and at the resource manager
 * after the second, and ShutdownRegisteredSegments closes the segments again. The fixture holds
 * its own references to the registry, resource and language services it adds to the frame's
 * framework, and TearDown shuts things down in a fixed order. The last test reads installation
 * values through the common system service instead.
 */
#include "app/core/application/JQAppFW.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/application/tests/JQAppFWDirectoryFrame.h"
#include "app/core/tools/QVSampleApplicationData.h"
#include "family/common/system/QVCommonSystem.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXRegistry.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJLanguageManagerService.h"

// The resource-registration file of the sample installation turned into registry entries, resource
// factories and database segments, with the application's registry services running.
namespace {

namespace fs = std::filesystem;
using nPendra::testing::DirectoryFrame;
using namespace nQVSampleGame::nApplicationData;
using tStrings = std::vector<std::string>;

class JQAppFWRegistrations : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test but the director chain belongs to the process, so the static
        // adds the director once.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector()), true);
        (void)sChained;
        // The home is null when the sample could not be written. TearDown still runs after a
        // failed ASSERT here, which is why it checks mFrame.
        ASSERT_NE(mHome, nullptr);
        mFrame = std::make_unique<DirectoryFrame>(mHome->Layout().installDir, "Morphery.exe");
        ASSERT_TRUE(mFrame->Framework().GetCOMObject()->RealInit());
        ASSERT_TRUE(mLanguages->Init());
        mFrame->AddService(mRegistry.operator cVXRegistry*());
        mFrame->AddService(mResources.operator cVXPersistResourceManager*());
        mFrame->AddService(mLanguages.operator cKJLanguageManager*());
    }
    void TearDown() override {
        if (mFrame == nullptr) {
            return;
        }
        // Segments close before their manager, and the component object shuts down after
        // everything that was made through it. The frame goes last, because the framework is still
        // needed to reach the component object.
        for (uint32_t i = 0; i < mResources->GetSegmentCount(); ++i) {
            mResources->GetSegmentByIndex(i)->Shutdown();
        }
        mResources->Shutdown();
        if (mCommon != nullptr) {
            mCommon->Shutdown();
        }
        mFrame->Framework().GetCOMObject()->RealShutdown();
        mFrame.reset();
    }

    std::string SysFile(const char* name) const { return mHome->Layout().gameDataDir + "Sys/" + name; }
    static void WriteText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    tStrings Category(const char* category) {
        tStrings entries;
        // The callback has no captures, so the list travels through the context pointer. Entries
        // keep the order of enumeration, which lets tests compare file order.
        mRegistry->EnumCategory(
            category,
            [](const cIVXString& key, const cIVXString& value, void* context) {
                static_cast<tStrings*>(context)->push_back(std::string(key.ToChar()) + "=" + value.ToChar());
            },
            &entries);
        return entries;
    }
    // A set, so the order of the segments does not matter and a repeated id would show only once.
    std::set<uint32_t> SegmentIds() {
        std::set<uint32_t> ids;
        for (uint32_t i = 0; i < mResources->GetSegmentCount(); ++i) {
            ids.insert(mResources->GetSegmentByIndex(i)->GetSegmentID());
        }
        return ids;
    }
    // Loads and creates what the file names.
    void Load(const std::string& text) {
        // Replaces the sample's own file. A failed ASSERT below leaves only this function, and the
        // calling test goes on.
        WriteText(SysFile("VNResources.ini"), text);
        ASSERT_TRUE(mFrame->App().LoadRegistry());
        mFrame->App().CreateRegisteredObjects();
    }

    // Declared first, so the sample is written and its temporary framework is gone before the
    // services below are constructed, and the installation outlives them all.
    std::unique_ptr<vx::testing::SampleGameHome> mHome = nPendra::testing::MakeSampleGame();
    std::unique_ptr<DirectoryFrame> mFrame;
    cKJAutoRefCount<cVXRegistry> mRegistry{new cVXRegistry()};
    cKJAutoRefCount<cVXPersistResourceManager> mResources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cKJLanguageManager> mLanguages{new cKJLanguageManager()};
    // Stays null except in the test that needs it; TearDown shuts it down only when it was made.
    cKJAutoRefCount<cQVCommonSystem> mCommon;
};

TEST_F(JQAppFWRegistrations, TheSamplesPackageOpensAndItsRecordLoads) {
    ASSERT_TRUE(mFrame->App().LoadRegistry());
    EXPECT_EQ(Category("CN_PRF"), (tStrings{"0x53414D50=0x0A63DF8C", "0x856DDBAC=0xA2FFB5D3"}));
    // Values are stored as written, with %DataDirectory% and %Language% not yet replaced, and the
    // group markers are entries like the others.
    EXPECT_EQ(Category("CN_PDBS"),
              (tStrings{"BEGIN_GROUP=Sample",
                        "0x7F5A3101=086D4A89;%DataDirectory%Res\\Locale\\%Language%\\VNSample.package",
                        "END_GROUP=Sample"}));
    EXPECT_EQ(Category("CN_DBSDF"), (tStrings{"7F5A3101=53414d50:txt"}));

    mFrame->App().CreateRegisteredObjects();
    // Three entries give one segment: the group markers make none.
    ASSERT_EQ(SegmentIds(), (std::set<uint32_t>{kSegmentID}));
    cIVXPersistDBSegment* segment = mResources->GetSegmentByIndex(0);
    EXPECT_TRUE(segment->IsOpen());
    EXPECT_FALSE(segment->IsWritable());
    cKJAutoRefCount<cIVXPersistBinaryResource> resource;
    ASSERT_TRUE(mResources->GetResource(cVXPersistResourceKey(kRecordType, kRecordGroup, kRecordInstance),
                                        cIVXPersistBinaryResource::kIID, resource.AsPPVoidParam(), 0,
                                        nullptr));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(resource->GetData()), resource->GetDataLength()),
              "sample record 53414d50 7f5a3101 00000001");

    // The pointer is used again after this call, so the check relies on the segment object
    // outliving its shutdown.
    mFrame->App().ShutdownRegisteredSegments();
    EXPECT_FALSE(segment->IsOpen());
}

TEST_F(JQAppFWRegistrations, TheReleaseFileWins) {
    // The sample's VNResources.ini stays in place. Its segments must not show up, so the release
    // file replaces it as a whole and is not merged with it.
    WriteText(SysFile("VNReleaseResources.ini"), "[ResourceFactories]\n1=2\n");
    ASSERT_TRUE(mFrame->App().LoadRegistry());
    EXPECT_EQ(Category("CN_PRF"), (tStrings{"1=2"}));
    EXPECT_TRUE(Category("CN_PDBS").empty());
}

TEST_F(JQAppFWRegistrations, WithoutEitherFileNothingIsRegistered) {
    fs::remove(SysFile("VNResources.ini"));
    // Having no file counts as success with an empty result, not as a failure to load.
    EXPECT_TRUE(mFrame->App().LoadRegistry());
    EXPECT_TRUE(Category("CN_PRF").empty());
}

TEST_F(JQAppFWRegistrations, EntriesArriveInFileOrderAndNumbersInEitherForm) {
    // The two factory lines give the same value, since 174317452 is 0x0A63DF8C, and the key 161 is
    // 0xA1. Both segments open the same package under different ids.
    Load("[DBSegmentDirectoryFiles]\n"
         "2=b\n1=a\n"
         "[ResourceFactories]\n"
         "0x00000A2=0x0A63DF8C\n"
         "161=174317452\n"
         "[DBSegments]\n"
         "0x00000C02=086D4A89;%DataDirectory%Res/Locale/%Language%/VNSample.package\n"
         "00000C01=086D4A89;%DataDirectory%Res/Locale/%Language%/VNSample.package\n");
    // Keys keep their spelling and their order, so 2 stays ahead of 1; they are read as numbers
    // only when the objects are made.
    EXPECT_EQ(Category("CN_PRF"), (tStrings{"0x00000A2=0x0A63DF8C", "161=174317452"}));
    EXPECT_EQ(Category("CN_DBSDF"), (tStrings{"2=b", "1=a"}));
    ASSERT_EQ(Category("CN_PDBS").size(), 2u);
    for (uint32_t type : {0xA2u, 161u}) {
        SCOPED_TRACE(type);
        cKJAutoRefCount<cIVXPersistResourceFactory> factory;
        EXPECT_TRUE(mResources->FindObjectFactory(type, factory.AsPPTypeParam()));
    }
    // A key without "0x" is hexadecimal too.
    EXPECT_EQ(SegmentIds(), (std::set<uint32_t>{0xC01, 0xC02}));

    mFrame->App().ShutdownRegisteredSegments();
    for (uint32_t i = 0; i < mResources->GetSegmentCount(); ++i) {
        EXPECT_FALSE(mResources->GetSegmentByIndex(i)->IsOpen());
    }
}

TEST_F(JQAppFWRegistrations, SegmentEntriesThatCannotOpenAreDropped) {
    // Set before Load, because %Language% is replaced when the segments are created.
    ASSERT_TRUE(mLanguages->SetCurrentLanguage(4));
    const std::string package = "086D4A89;%DataDirectory%Res/Locale/English/VNSample.package";
    // D01 has no path at all, and D05 differs from D06 only in its first field. D06 opens, so the
    // package itself is not what stops the others.
    Load("[DBSegments]\n"
         "0x00000D01=086D4A89\n"
         "0x00000D02=" +
         package +
         ";\n"
         "0x00000D03=086D4A89;%DataDirectory%Res/Locale/%Language%/VNSample.package\n"
         "0x1000000D04=" +
         package +
         "\n"
         "0x00000D05=BADC1A55;%DataDirectory%Res/Locale/English/VNSample.package\n"
         "0x00000D06=" +
         package + "\n");
    // D02's path ends in ";", D03 names the German folder, which the sample has not, and the key of nine
    // digits would be cut into D04.
    EXPECT_EQ(SegmentIds(), (std::set<uint32_t>{0xD06}));
}

TEST_F(JQAppFWRegistrations, TheGamesLanguageNumberThroughTheCommonSystem) {
    // A value no read would give by chance, so the check below shows that a failed read leaves the
    // variable untouched.
    uint32_t language = 0xDEADBEEF;
    EXPECT_FALSE(mFrame->App().ReadKivosRegKey("Language", language)) << "no common system yet";
    EXPECT_EQ(language, 0xDEADBEEFu);
    mCommon = new cQVCommonSystem();
    ASSERT_TRUE(mCommon->Init());
    // Added only now, so that the first read could meet a framework without this service.
    mFrame->AddService(mCommon.operator cQVCommonSystem*());
    EXPECT_TRUE(mFrame->App().ReadKivosRegKey("Language", language));
    EXPECT_EQ(language, nQVSampleGame::kLanguageEnglish);
    EXPECT_FALSE(mFrame->App().ReadKivosRegKey("DisplayName", language)) << "a string is no number";
    EXPECT_FALSE(mFrame->App().ReadKivosRegKey("Missing", language));
    EXPECT_EQ(language, nQVSampleGame::kLanguageEnglish);
}

} // namespace
