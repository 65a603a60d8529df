/*
 * Checks how ini values are found when a reader has contexts, which are section-name prefixes such
 * as the A in [A-Paths]. The fixture writes one ini file into a sample installation, and the tests
 * open readers over it with contexts from the constructor, the command line or both. A switch goes
 * into the command line before the reader that should see it is built. The sections are worded so
 * that a value tells which one of them answered.
 */
#include "family/common/QVIniFile.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "family/common/QVAppCommon.h"
#include "family/common/QVLID.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTestFiles.h"

namespace {

// Hands out its own command line, so a test can insert switches before it builds a reader.
class CommandLineFrameWork : public vx::testing::FakeFrameWork {
public:
    cKJCmdLine* CommandLine() override { return &mCommandLine; }
    cKJCmdLine mCommandLine;
};

class QVIniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        // Argument 0 is filled first, so that a test's switch can go in at index 1.
        mFramework.mCommandLine.InsertArgument(cKJString("Sample"), 0);
        mPath = mHome->Home() + "/context.ini";
        // "both" stands in the A, B and plain sections, "onlyB" in B and plain, and "onlyPlain" in
        // the plain one alone, so the three keys separate first match, second match and fallback.
        vx::testing::WriteFileText(mPath, "[A-Paths]\r\nboth = from A\r\n"
                                          "[B-Paths]\r\nboth = from B\r\nonlyB = b\r\n"
                                          "[Paths]\r\nboth = plain\r\nonlyB = plain b\r\nonlyPlain = p\r\n"
                                          "dir = %GAMEDATADIR%Res/\r\n"
                                          "[B-Dirs]\r\ndir = %GameDataDir%Res/ and %gamedatadir%Sys/\r\n"
                                          "[Dirs]\r\ndir = %GameDataDir%Res/\r\n"
                                          "[Other]\r\nkey = value\r\n");
    }
    void TearDown() override {
        mFramework.SetApplication(nullptr);
        mFramework.COM().RealShutdown();
    }
    std::string Read(cQVIniFile& ini, const char* section, const char* key) {
        cKJString value;
        if (!ini.ReadEntry(cKJString(section), cKJString(key), value)) {
            return "<none>";
        }
        return value.ToChar();
    }
    std::string GameData() const { return mHome->Layout().gameDataDir; }

    CommandLineFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    std::string mPath;
};

TEST_F(QVIniFileTest, ContextsFromTheConstructorThenTheCommandLine) {
    // The empty piece between the two semicolons adds no context, and the constructor's X goes
    // ahead of the switch's A and B, which gives 3.
    mFramework.mCommandLine.InsertArgument(cKJString("-iniContext:A;;B"), 1);
    cQVIniFile ini(cKJString(mPath.c_str()), "X");
    ASSERT_EQ(ini.Contexts().size(), 3u);
    EXPECT_STREQ(ini.Contexts()[0].ToChar(), "X");
    EXPECT_STREQ(ini.Contexts()[1].ToChar(), "A");
    EXPECT_STREQ(ini.Contexts()[2].ToChar(), "B");
    cQVIniFile none(cKJString(mPath.c_str()));
    EXPECT_EQ(none.Contexts().size(), 2u);
}

TEST_F(QVIniFileTest, ContextSectionsWinInOrder) {
    mFramework.mCommandLine.InsertArgument(cKJString("-iniContext:A;B"), 1);
    cQVIniFile ini(cKJString(mPath.c_str()));
    EXPECT_EQ(Read(ini, "Paths", "both"), "from A");
    // [A-Paths] has no onlyB, so the search goes on to [B-Paths] and stops before the plain
    // section's "plain b".
    EXPECT_EQ(Read(ini, "Paths", "onlyB"), "b");
    EXPECT_EQ(Read(ini, "Paths", "onlyPlain"), "p");
    EXPECT_EQ(Read(ini, "Paths", "missing"), "<none>");
    EXPECT_EQ(Read(ini, "Nowhere", "both"), "<none>");
    int32_t number = 0;
    vx::testing::WriteFileText(mPath, "[B-N]\r\nn = 7\r\n[N]\r\nn = 3\r\n");
    // With contexts A and B and no [A-N] in the rewritten file, the number comes from [B-N], 7
    // rather than 3.
    cQVIniFile numbers(cKJString(mPath.c_str()));
    EXPECT_TRUE(numbers.ReadNumber(cKJString("N"), cKJString("n"), number));
    EXPECT_EQ(number, 7);
}

TEST_F(QVIniFileTest, GameDataFolderOnlyInContextValues) {
    cQVIniFile ini(cKJString(mPath.c_str()), "B");
    // Both spellings of the folder name in [B-Dirs] are replaced, so case does not matter and a
    // value may hold more than one.
    EXPECT_EQ(Read(ini, "Dirs", "dir"), GameData() + "Res/ and " + GameData() + "Sys/");
    // The plain section's value stays as it was read.
    EXPECT_EQ(Read(ini, "Paths", "dir"), "%GAMEDATADIR%Res/");
    cQVIniFile plain(cKJString(mPath.c_str()));
    EXPECT_EQ(Read(plain, "Dirs", "dir"), "%GameDataDir%Res/");
}

TEST_F(QVIniFileTest, EnumerationAndSectionsFollowTheContexts) {
    cQVIniFile ini(cKJString(mPath.c_str()), "B");
    std::string seen;
    const auto collect = [](const cKJString& key, const cKJString& value, void* context) {
        *static_cast<std::string*>(context) += std::string(key.ToChar()) + "=" + value.ToChar() + ";";
    };
    EXPECT_TRUE(ini.EnumEntries(cKJString("Paths"), collect, &seen));
    // [B-Paths] exists, so its two entries are the whole result. The sections are not merged:
    // onlyPlain and dir of [Paths] stay out.
    EXPECT_EQ(seen, "both=from B;onlyB=b;");
    seen.clear();
    // There is no [B-Other], so the enumeration falls back to the plain section.
    EXPECT_TRUE(ini.EnumEntries(cKJString("Other"), collect, &seen));
    EXPECT_EQ(seen, "key=value;");

    cQVIniFile a(cKJString(mPath.c_str()), "A");
    EXPECT_TRUE(a.SectionExists(cKJString("Paths")));
    EXPECT_FALSE(a.SectionExists(cKJString("Dirs-less")));
    vx::testing::WriteFileText(mPath, "[A-Extra]\r\nk = v\r\n");
    cQVIniFile extra(cKJString(mPath.c_str()), "A");
    cQVIniFile noContext(cKJString(mPath.c_str()));
    // The file has just [A-Extra], so the section exists for the reader with context A and not for
    // the one without.
    EXPECT_TRUE(extra.SectionExists(cKJString("Extra")));
    EXPECT_FALSE(noContext.SectionExists(cKJString("Extra")));
}

TEST(QVLID, CopiesTheFourWords) {
    const uint32_t words[4] = {0x01020304, 0xA0B0C0D0, 0, 0xFFFFFFFF};
    const cQVLID id(words);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(id.Word(i), words[i]);
    }
    EXPECT_EQ(id, cQVLID(words));
    EXPECT_NE(id, cQVLID());
}

} // namespace
