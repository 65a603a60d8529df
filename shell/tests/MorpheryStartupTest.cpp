/*
 * Checks what the program does on its way to WinMain: looking for a later build, recording its own
 * build, offering the display preferences and registering file extensions. Build numbers pass
 * through two preference stores, the application's from StartupFixture and the game's from the
 * fixture here, and are compared with the global KRN::mBuildNumber. Alerts and the dialog are
 * answered by scripted functions. Paths where Cancel ends the process run in a child, which
 * returns 7 if the start would have gone on. The last test reads the program's own string tables
 * in place of the fixture's.
 */
#include "shell/MorpheryStartup.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/VXPreferences.h"
#include "shell/KRNDisplayDialog.h"
#include "shell/KRNFileTypes.h"
#include "shell/KRNStringFile.h"
#include "shell/KRNSystemCheck.h"
#include "shell/tests/StartupTestSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTestData.h"

namespace {

using startup_test::sAlerts;

class MorpheryBuildCheck : public startup_test::StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        KRN::RegisterStringFile("Morphery");
        Morphery::ForgetPreviewForTesting();
        // The store is handed over as a plain pointer to a fixture member, so TearDown sets it
        // back to null before mGame is destroyed.
        Morphery::SetGamePreferencesStore(&mGame);
        KRN::mBuildNumber = 0;
    }
    void TearDown() override {
        Morphery::SetGamePreferencesStore(nullptr);
        Morphery::ForgetPreviewForTesting();
        KRN::UnregisterStringFile("Morphery");
        KRN::mBuildNumber = 0;
        StartupFixture::TearDown();
    }

    // Base class members are built first and destroyed last, so the temporary home exists for the
    // whole life of this store.
    vx::host::Preferences mGame{Morphery::kGameDomain};
};

TEST_F(MorpheryBuildCheck, LaterBuildsAreFoundByTheirWholeNumber) {
    struct Case {
        const char* name;
        bool stored;
        int32_t application;
        bool gameStored;
        int32_t game;
        int32_t thisBuild;
        bool later;
    };
    // The application's number decides unless it is missing or 0; only then does the game's count.
    // So 0 with 101 in the game's store is later than build 100, while 100 with 500 in the game's
    // store is not.
    const Case cases[] = {
        {"nothing stored", false, 0, false, 0, 100, false},
        {"the same build", true, 100, false, 0, 100, false},
        {"an earlier build", true, 99, false, 0, 100, false},
        {"a later build", true, 101, false, 0, 100, true},
        {"0 falls back to the game's later build", true, 0, true, 101, 100, true},
        {"missing falls back to the game's earlier build", false, 0, true, 99, 100, false},
        // Low 16 bits alone would call 0x10005 later than 0x20004, and miss 0x20004 over 0x10005.
        {"0x10005 stored, build 0x20004", true, 0x10005, false, 0, 0x20004, false},
        {"0x20004 stored, build 0x10005", true, 0x20004, false, 0, 0x10005, true},
        {"the game's number is ignored while the application's is set", true, 100, true, 500, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so both stores are emptied first. A number left by an
        // earlier row would otherwise stand in where a row means it to be missing.
        mPreferences->Remove("TolvaBuildNumber");
        mGame.Remove("TolvaBuildNumber");
        if (c.stored)
            KRN::SetPrefAsSInt32("TolvaBuildNumber", c.application);
        if (c.gameStored)
            mGame.Set("TolvaBuildNumber", vx::host::PreferenceValue::MakeInteger(c.game));
        KRN::mBuildNumber = c.thisBuild;
        EXPECT_EQ(Morphery::LaterBuildHasRun(), c.later);
        sAlerts.clear();
        // The fixture leaves sAnswer at 0, which is OK, so the call returns here even when it
        // shows the alert. An answer of 1 would end the test process.
        Morphery::CheckForLaterBuild();
        ASSERT_EQ(sAlerts.size(), c.later ? 1u : 0u);
        if (c.later) {
            EXPECT_EQ(sAlerts[0].kind, vx::host::AlertKind::kStop);
            EXPECT_EQ(sAlerts[0].message, "A later The Kivos 2 Morphery has run");
            EXPECT_EQ(sAlerts[0].explanation, "Continue anyway?");
            EXPECT_EQ(sAlerts[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
            EXPECT_EQ(sAlerts[0].defaultButton, 0u);
        }
    }
}

TEST_F(MorpheryBuildCheck, ThePreviewSeesAnyReleaseBuild) {
    KRN::mBuildNumber = 100;
    // 50 is below this build's 100, so the stored number cannot make the answer true; only the
    // release tag can.
    KRN::SetPrefAsSInt32("TolvaBuildNumber", 50);
    Morphery::WriteReleaseBuildTag();
    EXPECT_FALSE(Morphery::LaterBuildHasRun()) << "the full edition ignores its own tag";
    std::ofstream(Resources() + "/MRData.rsrc") << "preview";
    // The LaterBuildHasRun call above may already have settled whether this is the preview, so
    // that result is dropped now that MRData.rsrc exists.
    Morphery::ForgetPreviewForTesting();
    EXPECT_TRUE(Morphery::IsPreview());
    EXPECT_TRUE(Morphery::LaterBuildHasRun());
}

TEST_F(MorpheryBuildCheck, CancelEndsTheStartBeforeWinMain) {
    KRN::SetPrefAsSInt32("TolvaBuildNumber", 200);
    KRN::mBuildNumber = 100;
    // The answers are positions in the alert's button list: 0 is OK and 1 is Cancel.
    for (size_t answer : {0u, 1u}) {
        SCOPED_TRACE(answer);
        startup_test::sAnswer = answer;
        // OK goes on (to WinMain, here status 7); Cancel ends the process with status 0.
        const int status = vx::testing::RunInChild([] {
            Morphery::CheckForLaterBuild();
            return 7;
        });
        EXPECT_EQ(status, answer == 0 ? 7 : 0);
    }
}

TEST_F(MorpheryBuildCheck, BuildRecordsAreFlushed) {
    KRN::mBuildNumber = 0x12345678;
    Morphery::WriteApplicationBuildNumber();
    Morphery::WriteReleaseBuildTag();
    // A second store loaded from the file shows that the records reached the disk; mPreferences
    // could answer from memory. The build number needs more than 16 bits, so a shortened value
    // would not match.
    vx::host::Preferences stored(Morphery::kApplicationDomain);
    ASSERT_TRUE(stored.Load());
    ASSERT_NE(stored.Find("TolvaBuildNumber"), nullptr);
    EXPECT_EQ(*stored.Find("TolvaBuildNumber")->AsInteger(), 0x12345678);
    ASSERT_NE(stored.Find("MorpheryReleaseBuild"), nullptr);
    EXPECT_TRUE(*stored.Find("MorpheryReleaseBuild")->AsBoolean());
}

TEST_F(MorpheryBuildCheck, BuildRecordsAlreadyStoredAreNotWrittenAgain) {
    std::string path;
    ASSERT_TRUE(vx::host::Preferences::FilePath(Morphery::kApplicationDomain, path));
    // A write puts a new file in place by rename; the file held open keeps its inode from going to a new one.
    const auto inode = [&path] {
        // A failed stat gives 0, so the ASSERT_NE below stops the test when no file was written,
        // before two zeros could compare as equal.
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    KRN::mBuildNumber = 0x12345678;
    Morphery::WriteReleaseBuildTag();
    Morphery::WriteApplicationBuildNumber();
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));
    std::ifstream holder(path);
    // The next start of the same build: the records are there already.
    Morphery::WriteReleaseBuildTag();
    Morphery::WriteApplicationBuildNumber();
    EXPECT_EQ(inode(), first);
    // A start of another build records its number.
    KRN::mBuildNumber = 0x12345679;
    Morphery::WriteApplicationBuildNumber();
    EXPECT_NE(inode(), first);
    vx::host::Preferences stored(Morphery::kApplicationDomain);
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(*stored.Find("TolvaBuildNumber")->AsInteger(), 0x12345679);
}

bool sDialogAnswer = false;
int sDialogRuns = 0;
GameDisplay::ResolutionFilter sDialogFilter = nullptr;

// Stands in for the display dialog. It is passed as a plain function pointer, so its answer and
// what it saw travel through the globals above. The size is filled in only when the dialog is
// accepted, which lets the test follow 1024 by 768 into the stored preferences.
bool ScriptedDialog(GameDisplay::GameDisplayInfo* description, GameDisplay::ResolutionFilter filter) {
    ++sDialogRuns;
    sDialogFilter = filter;
    if (sDialogAnswer)
        description->width = 1024, description->height = 768;
    return sDialogAnswer;
}

TEST_F(MorpheryBuildCheck, PreferencesAtStartRunOnlyWhenAskedAndCancelEnds) {
    const KRN::DisplayPreferencesRunner previous = KRN::SetDisplayPreferencesRunner(&ScriptedDialog);
    sDialogRuns = 0;
    // PrefsDialogAlways has not been set yet, so the dialog must stay away.
    Morphery::CheckPreferences();
    EXPECT_EQ(sDialogRuns, 0);

    KRN::SetPrefAsBoolean("PrefsDialogAlways", true);
    sDialogAnswer = true;
    Morphery::CheckPreferences();
    EXPECT_EQ(sDialogRuns, 1);
    EXPECT_EQ(sDialogFilter, &Morphery::ResolutionFilter);
    GameDisplay::GameDisplayInfo stored;
    GameDisplay::GetPreferences(&stored, nullptr);
    EXPECT_EQ(stored.width, 1024);
    EXPECT_EQ(stored.height, 768);

    sDialogAnswer = false;
    // Cancel ends the process with status 0; a 7 would mean that CheckPreferences returned. The
    // dialog runs counted in the child do not reach the parent's sDialogRuns.
    EXPECT_EQ(vx::testing::RunInChild([] {
                  Morphery::CheckPreferences();
                  return 7;
              }),
              0);
    // The runner is process-wide and not restored by the fixture's TearDown, so it is put back
    // here.
    KRN::SetDisplayPreferencesRunner(previous);
}

TEST(MorpheryResolutionFilter, OffersOnly32BitModesOfTwoSizes) {
    EXPECT_TRUE(Morphery::ResolutionFilter(0, 800, 600, 32, 0, false));
    EXPECT_TRUE(Morphery::ResolutionFilter(0, 1024, 768, 32, 60 << 16, true));
    // The first refusal is an offered size at the wrong depth, the second the right depth at a
    // size not offered, so depth and size are each shown to matter.
    EXPECT_FALSE(Morphery::ResolutionFilter(0, 1024, 768, 16, 0, false));
    EXPECT_FALSE(Morphery::ResolutionFilter(0, 1280, 1024, 32, 0, false));
}

TEST(MorpheryFileExtensions, TheTwelveExtensionsAreRegisteredInOrder) {
    // The table is shared by the whole process. Entries left by other code would shift the
    // positions compared below, so it is cleared before and after.
    KRN::ClearExtensionTableForTesting();
    Morphery::RegisterFileExtensions();
    const char* const expected[] = {".log", ".txt", ".tmp",     ".xml",   ".qx4", ".inf",
                                    ".ini", ".jpg", ".package", ".cache", ".png", ".reia"};
    ASSERT_EQ(KRN::ExtensionTableSize(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(KRN::ExtensionTableEntry(i).extension, expected[i]);
        EXPECT_EQ(KRN::ExtensionTableEntry(i).creator, 0u);
        EXPECT_EQ(KRN::ExtensionTableEntry(i).type, 0u);
    }
    KRN::ClearExtensionTableForTesting();
}

} // namespace

namespace {

TEST(MorpheryProgramData, TheTablesHoldEveryTextOfTheStart) {
    // Uses the real Resources folder, because the fixture's tables hold only some of these texts.
    // Tables read earlier are forgotten so that the lookups go to this folder.
    KRN::SetResourcesFolder(vx::testing::DataPath() + "/../../program/Resources");
    KRN::ForgetStringTables();
    const char* const alerts[] = {"kErrFatalErrorNotCaught",  "kErrInsufficientCPU",
                                  "kErrInsufficientCPUSpeed", "kErrInsufficientSystemVersion",
                                  "kErrNeedSoundMgr",         "kErrNeedQuickTime",
                                  "kErrInsufficientHDSpace",  "kErrResNotFound"};
    for (const char* key : alerts) {
        SCOPED_TRACE(key);
        // Each alert key stands for two texts: kErrInsufficientCPU is looked up as
        // kErrInsufficientCPU_err and kErrInsufficientCPU_explain.
        EXPECT_FALSE(KRN::GetResStringFromTable("KRNCore", (std::string(key) + "_err").c_str()).empty());
        EXPECT_FALSE(KRN::GetResStringFromTable("KRNCore", (std::string(key) + "_explain").c_str()).empty());
    }
    EXPECT_EQ(KRN::GetResStringFromTable("KRNCore", "CPU603"), "PowerPC 603");
    for (const char* key :
         {"LANGUAGE", "LaterVersionFound_err", "LaterVersionFound_explain", "FinishInstallationExplanation"})
        EXPECT_FALSE(KRN::GetResStringFromTable("Morphery", key).empty()) << key;
    KRN::SetResourcesFolder("");
    KRN::ForgetStringTables();
}

} // namespace
