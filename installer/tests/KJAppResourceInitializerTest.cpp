#include "installer/KJAppResourceInitializer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "installer/tests/InstallerTestSupport.h"
#include "resdb/VXPersistDB.h"

namespace {

using tStrings = std::vector<std::string>;

constexpr uint32_t kSampleType = 0x53414D50;
const cVXPersistResourceKey kRecord(kSampleType, 1, 2);

class KJAppResourceInitializerTest : public vx::installertest::InstallerResourcesTest {
protected:
    cKJString Path(const std::string& name) const { return cKJString((Dir() + name).c_str()); }
    bool Setup(const std::string& registration) {
        WriteFile(Dir() + "Sys/Resources.ini", registration);
        return mInitializer.SetupResources(cKJString(Dir().c_str()), Path("Sys/Resources.ini"),
                                           Path("Sys/Missing.ini"));
    }
    std::set<uint32_t> SegmentIds() {
        std::set<uint32_t> ids;
        for (cIVXPersistDBSegment* segment : Segments()) {
            ids.insert(segment->GetSegmentID());
        }
        return ids;
    }

    cKJAppResourceInitializer mInitializer;
};

TEST_F(KJAppResourceInitializerTest, TheFileFillsTheThreeCategoriesAndOpensWhatItNames) {
    WritePackage(Dir() + "Res/English/One.package", {{kRecord, "one"}});
    ASSERT_TRUE(Setup("[ResourceFactories]\n"
                      "2238569388=0xA2FFB5D3\n"
                      "[DBSegments]\n"
                      "BEGIN_GROUP=x\n"
                      "0x00000A01=086D4A89;%DataDirectory%Res/%Language%/One.package\n"
                      "END_GROUP=y\n"
                      "[DBSegmentDirectoryFiles]\n"
                      "00000B01=A079CE1B;%DataDirectory%Loose/\n"));
    EXPECT_EQ(Category("CN_PRF"), (tStrings{"2238569388=0xA2FFB5D3"}));
    // Paths go into the registry with '\': it keeps a value only up to its first '/'.
    EXPECT_EQ(Category("CN_PDBS"),
              (tStrings{"BEGIN_GROUP=x", "0x00000A01=086D4A89;%DataDirectory%Res\\%Language%\\One.package",
                        "END_GROUP=y"}));
    EXPECT_EQ(Category("CN_DBSDF"), (tStrings{"00000B01=A079CE1B;%DataDirectory%Loose\\"}));

    cKJAutoRefCount<cIVXPersistResourceFactory> images;
    EXPECT_TRUE(mResources->FindObjectFactory(0x856DDBAC, images.AsPPTypeParam()));
    // Only the package is a segment, opened for reading; the folder of the last section is not.
    const std::vector<cIVXPersistDBSegment*> segments = Segments();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0]->GetSegmentID(), 0xA01u);
    EXPECT_FALSE(segments[0]->IsWritable());
    EXPECT_TRUE(mResources->TestForKey(kRecord));
}

TEST_F(KJAppResourceInitializerTest, TheFallbackFileStandsInAndWithoutEitherNothingIsRegistered) {
    EXPECT_FALSE(mInitializer.SetupResources(cKJString("/srv/pl/"), Path("Sys/Resources.ini"),
                                             Path("Sys/Fallback.ini")));
    EXPECT_STREQ(mInitializer.GetDataDirectory().ToChar(), "\\srv\\pl\\");
    EXPECT_TRUE(Category("CN_PRF").empty());

    WriteFile(Dir() + "Sys/Fallback.ini", "[ResourceFactories]\n0x856DDBAC=0xA2FFB5D3\n");
    EXPECT_TRUE(mInitializer.LoadRegistry(Path("Sys/Resources.ini"), Path("Sys/Fallback.ini")));
    EXPECT_EQ(Category("CN_PRF"), (tStrings{"0x856DDBAC=0xA2FFB5D3"}));
    // The main file wins when both exist.
    WriteFile(Dir() + "Sys/Resources.ini", "[ResourceFactories]\n1=2\n");
    EXPECT_TRUE(mInitializer.LoadRegistry(Path("Sys/Resources.ini"), Path("Sys/Fallback.ini")));
    EXPECT_EQ(Category("CN_PRF").back(), "1=2");
}

TEST_F(KJAppResourceInitializerTest, SegmentLinesThatCannotOpenAreSkippedAndTheRestOpen) {
    ASSERT_TRUE(mLanguages->SetCurrentLanguage(4));
    // Only the first "%Language%" is replaced.
    WritePackage(Dir() + "German/%Language%.package", {{kRecord, "German"}});
    WriteFile(Dir() + "Bad.package", "this is no package");
    WriteFile(Dir() + "Loose/note0000002A.txt", "loose");
    // A value without ";" names no class, even when it reads as a class id and a folder of that name lies
    // where a relative path would lead.
    WriteFile(Dir() + "A079CE1B/note0000002B.txt", "loose");
    const std::filesystem::path current = std::filesystem::current_path();
    std::filesystem::current_path(Dir());
    const bool setUp = Setup("[DBSegments]\n"
                             "0x00000C01=086D4A89\n"
                             "0x00000C05=A079CE1B\n"
                             "0x00000C02=086D4A89;%DataDirectory%Bad.package\n"
                             "0x00000C03=086D4A89;%DataDirectory%%Language%/%Language%.package\n"
                             "0x123456789=086D4A89;%DataDirectory%%Language%/%Language%.package\n"
                             "0x00000C04=A079CE1B;%DataDirectory%Loose/\n"
                             "[DBSegmentDirectoryFiles]\n"
                             "00000C04=53414d50:txt\n");
    std::filesystem::current_path(current);
    ASSERT_TRUE(setUp);
    // The nine-digit id is read as its first eight digits.
    EXPECT_EQ(SegmentIds(), (std::set<uint32_t>{0xC03, 0xC04, 0x12345678}));
    EXPECT_TRUE(mResources->TestForKey(kRecord));
    // The folder segment (its group is its id) takes ids at either end of a file name: this one's is at
    // the end.
    EXPECT_TRUE(mResources->TestForKey(cVXPersistResourceKey(kSampleType, 0xC04, 0x2A)));
}

// A segment id is read as at most eight hexadecimal digits after an optional "0x"; what follows them is
// ignored, so a stored file with a longer key keeps opening its segment under those eight digits.
TEST_F(KJAppResourceInitializerTest, SegmentIdsAreTheFirstEightHexadecimalDigitsOfTheKey) {
    WritePackage(Dir() + "One.package", {{kRecord, "one"}});
    struct Case {
        const char* key;
        uint32_t id;
    };
    const Case cases[] = {
        {"0x00000D01", 0xD01},       {"00000D02", 0xD02},
        {"0X00000D03", 0xD03},       {"7F0000019", 0x7F000001},
        {"0x7F0000029", 0x7F000002}, {"D04", 0xD04},
        {"00000D05-old", 0xD05},       {"D06000000000000", 0xD0600000},
        {"00000d07", 0xD07},
    };
    std::string registration = "[DBSegments]\n";
    for (const Case& c : cases) {
        registration += std::string(c.key) + "=086D4A89;%DataDirectory%One.package\n";
    }
    ASSERT_TRUE(Setup(registration));
    const std::set<uint32_t> ids = SegmentIds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ids.count(c.id), 1u);
    }
    EXPECT_EQ(ids.size(), std::size(cases));
}

TEST_F(KJAppResourceInitializerTest, NoRegistryServiceCreatesNothing) {
    mFramework.RemoveSystemService(mRegistry);
    EXPECT_FALSE(mInitializer.CreateRegisteredObjects());
    ASSERT_TRUE(mFramework.AddSystemService(mRegistry));
}

} // namespace
