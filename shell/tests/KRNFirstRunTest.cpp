/*
 * Checks how the first start copies the default user data into the Documents folder.
 * FinishInstallation gathers the copy in a sibling folder ending in ".incomplete" and gives it the
 * final name only at the end, so the final folder's existence means that nothing is left to do.
 * The tests build a small application folder, cut the copy short in child processes, and call
 * FinishInstallation again to see it completed. Further tests drive FirstRunCopy and its progress
 * loop directly, and the last one covers the material hint and the display preferences.
 */
#include "shell/KRNFirstRun.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/VXHostSignals.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNNib.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNStartup.h"
#include "shell/Win32Window.h"
#include "shell/tests/StartupTestSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTestFiles.h"

namespace {

namespace fs = std::filesystem;
using vx::testing::ReadFileText;
using vx::testing::WriteFileText;

// Every file below a folder with its contents, by relative path.
std::map<std::string, std::string> Tree(const std::string& root) {
    // A missing folder gives an empty map, and empty folders do not show up in it. Tests that care
    // about either have to ask the file system as well.
    std::map<std::string, std::string> files;
    if (!fs::exists(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadFileText(entry.path().string());
    }
    return files;
}

class KRNFirstRun : public startup_test::StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        KRN::RegisterStringFile("Morphery");
        KRN::RegisterStartupNib();
        mSource = App() + "/QVData/Res/UserData";
        fs::create_directories(App() + "/QVData/Res/Text");
        // Without this file FinishInstallation ends the process, as the test of missing game data
        // shows, so every other test of the fixture needs it.
        WriteFileText(App() + "/QVData/Res/Text/RTA86630", "game data");
        fs::create_directories(mSource + "/Cameras");
        WriteFileText(mSource + "/Cameras/orbit.cam", "orbit");
        fs::create_directories(mSource + "/Config/Deep/Deeper");
        WriteFileText(mSource + "/Config/Deep/Deeper/settings.ini", "[x]\n");
        // At 70,000 bytes this is the one file above the 20,000-byte limit that the test of a
        // failed item sets.
        WriteFileText(mSource + "/groups.cache", std::string(70000, 'g'));
        // Stays empty, to show that a folder without files is copied too.
        fs::create_directories(mSource + "/Thumbnails");
        // Collections, LotCatalog and the rest are missing: their copies fail and are passed over.
        mUserData = Documents() + "/VE Rovev/The Kivos 2";
        mPrevious = fs::current_path();
        fs::current_path(App());
    }
    // The process leaves the application folder first and the base class is torn down last, the
    // reverse of SetUp.
    void TearDown() override {
        fs::current_path(mPrevious);
        KRN::UnregisterStringFile("Morphery");
        StartupFixture::TearDown();
    }

    // Has to match the files SetUp writes. Thumbnails is absent because Tree lists files only.
    std::map<std::string, std::string> ExpectedCopy() const {
        return {{"Cameras/orbit.cam", "orbit"},
                {"Config/Deep/Deeper/settings.ini", "[x]\n"},
                {"groups.cache", std::string(70000, 'g')}};
    }

    std::string mSource;
    // The final place of the copy. The unfinished one lies beside it, under the same name with
    // ".incomplete" added.
    std::string mUserData;
    fs::path mPrevious;
};

TEST_F(KRNFirstRun, TheDefaultUserDataIsCopiedIntoPlaceWhole) {
    Kivos2::FinishInstallation();
    EXPECT_EQ(Tree(mUserData), ExpectedCopy());
    EXPECT_TRUE(fs::is_directory(mUserData + "/Thumbnails"));
    EXPECT_FALSE(fs::exists(mUserData + ".incomplete"));
    // UserDataFolder answers in DOS form, with backslashes throughout and one at the end, so the
    // expected path is converted before the comparison.
    std::string dos = Documents();
    for (char& c : dos) {
        if (c == '/')
            c = '\\';
    }
    EXPECT_EQ(Kivos2::UserDataFolder(), dos + "\\VE Rovev\\The Kivos 2\\");
}

// The existence of the folder alone decides, not its contents. A player's emptied folder is
// therefore not filled again.
TEST_F(KRNFirstRun, AnExistingUserDataFolderEvenEmptyMeansNoCopy) {
    fs::create_directories(mUserData);
    Kivos2::FinishInstallation();
    EXPECT_TRUE(fs::is_empty(mUserData));
    EXPECT_FALSE(fs::exists(mUserData + ".incomplete"));
}

TEST_F(KRNFirstRun, ACopyCutShortGoesOnAndKeepsWhatIsThere) {
    // What a copy killed halfway leaves: a complete file (kept as it is, whatever it holds) and a
    // file cut off in the middle.
    const std::string incomplete = mUserData + ".incomplete";
    fs::create_directories(incomplete + "/Cameras");
    // ORBIT has the same five bytes in length as the source but other letters, so the capitals
    // survive only if a file already whole is skipped. The settings file below has 1 of its 4
    // bytes and must be copied again.
    WriteFileText(incomplete + "/Cameras/orbit.cam", "ORBIT");
    fs::create_directories(incomplete + "/Config/Deep/Deeper");
    WriteFileText(incomplete + "/Config/Deep/Deeper/settings.ini", "[");
    Kivos2::FinishInstallation();
    std::map<std::string, std::string> expected = ExpectedCopy();
    expected["Cameras/orbit.cam"] = "ORBIT";
    EXPECT_EQ(Tree(mUserData), expected);
    EXPECT_FALSE(fs::exists(incomplete));
}

TEST_F(KRNFirstRun, ACopyKilledHalfwayCompletesOnTheNextStart) {
    // Three thousand files keep the copy busy long enough to be killed in the middle. The fill
    // byte follows the file number, so a mix-up between neighbouring files would show in the
    // contents.
    for (int i = 0; i < 3000; ++i)
        WriteFileText(mSource + "/Thumbnails/t" + std::to_string(i) + ".png",
                      std::string(2000, static_cast<char>(i)));
    const std::string incomplete = mUserData + ".incomplete";
    vx::testing::ChildProcess child([](const std::function<void()>& ready) {
        ready();
        Kivos2::FinishInstallation();
        return 0;
    });
    ASSERT_TRUE(child.WaitReady());
    child.Release();
    // Kill the copy once it has begun the thumbnails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The wait also ends when the copy has already finished or 20 seconds have passed, so the test
    // cannot hang. If the copy did finish first, the check for the final folder below fails.
    while (!fs::exists(incomplete + "/Thumbnails/t10.png") && !fs::exists(mUserData) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    child.Kill();
    // The child must be gone before the folders are looked at, or it could still be writing.
    child.Join();
    EXPECT_FALSE(fs::exists(mUserData)) << "the killed copy must not look finished";

    Kivos2::FinishInstallation();
    std::map<std::string, std::string> expected = ExpectedCopy();
    for (int i = 0; i < 3000; ++i)
        expected["Thumbnails/t" + std::to_string(i) + ".png"] = std::string(2000, static_cast<char>(i));
    EXPECT_EQ(Tree(mUserData), expected);
    EXPECT_FALSE(fs::exists(incomplete));
}

// The session ended before the copy began (a signal the program watches): the copy is left to the next start,
// the end to the program's loop.
TEST_F(KRNFirstRun, AnEndAskedForBeforeTheCopyLeavesItToTheNextStart) {
    // The signal and the watch on it affect the whole process, so they are confined to a child.
    // Status 0 needs two things: FinishInstallation returned, and the request to end is still
    // pending for the caller.
    const int status = vx::testing::RunInChild([] {
        vx::host::WatchTerminationSignals();
        raise(SIGTERM);
        Kivos2::FinishInstallation();
        return vx::host::TerminationRequested() ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "the end was not left for the program's loop";
    EXPECT_FALSE(fs::exists(mUserData)) << "the copy ran although the program is to end";
    // The parent never received the signal, so this call stands for the next start and copies
    // everything.
    Kivos2::FinishInstallation();
    EXPECT_EQ(Tree(mUserData), ExpectedCopy());
}

TEST_F(KRNFirstRun, AFailedItemLeavesTheFolderForTheNextStart) {
    // Writes past 20,000 bytes fail: groups.cache cannot be copied.
    const int status = vx::testing::RunInChild([] {
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write fail with an error that the copy can handle.
        signal(SIGXFSZ, SIG_IGN);
        // The hard limit is lowered as well and an ordinary process cannot raise it again, which
        // is why this happens in a child.
        rlimit limit{20000, 20000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        Kivos2::FinishInstallation();
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(mUserData)) << "an incomplete copy is not put in place";
    // What was copied before the failure stays in the unfinished folder, and the next call builds
    // on it.
    EXPECT_EQ(ReadFileText(mUserData + ".incomplete/Cameras/orbit.cam"), "orbit");
    Kivos2::FinishInstallation();
    EXPECT_EQ(Tree(mUserData), ExpectedCopy());
}

// The fatal path ends the process, so it runs in a child. The child returns 0 only if
// FinishInstallation comes back.
TEST_F(KRNFirstRun, MissingGameDataIsFatal) {
    fs::remove(App() + "/QVData/Res/Text/RTA86630");
    const int status = vx::testing::RunInChild([] {
        Kivos2::FinishInstallation();
        return 0;
    });
    EXPECT_EQ(status, KRN::kErrorDieStatus);
}

TEST_F(KRNFirstRun, WithoutTheProgressWindowNothingIsCopiedAndTheNextStartTries) {
    KRN::UnregisterStartupNib();
    Kivos2::FinishInstallation();
    // Even the parent folder is not created, so the later call starts from nothing.
    EXPECT_FALSE(fs::exists(Documents() + "/VE Rovev"));
    KRN::RegisterStartupNib();
    Kivos2::FinishInstallation();
    EXPECT_EQ(Tree(mUserData), ExpectedCopy());
}

TEST_F(KRNFirstRun, ThePreviewPlacesItsStarterPackageInDownloads) {
    WriteFileText(Resources() + "/QV2MorpheryStarter.package", "DBPF");
    Kivos2::FinishMorpheryPreviewInstallation();
    const std::string preview = Documents() + "/VE Rovev/The Kivos 2 Morphery Preview";
    EXPECT_EQ(Tree(preview),
              (std::map<std::string, std::string>{{"Downloads/QV2MorpheryStarter.package", "DBPF"}}));
}

TEST(KRNFirstRunProgress, TheLoopEndsOnTheFirstTickAfterTheWorkerIsDone) {
    vx::testing::TempDir dir;
    fs::create_directories(dir / "from/Cameras");
    WriteFileText(dir / "from/Cameras/a", "a");
    KRN::FirstRunCopy copy({{"Cameras", "Cameras", true}}, dir / "from", dir / "to");
    KRN::FirstRunProgress progress(copy);
    // Start only marks the copy as busy. The work is done by Run, called below on this same
    // thread, so the first tick is sure to come before it without any timing.
    copy.Start();
    // The odd starting value shows that a tick writes the text even when no item has begun: the
    // first makes it empty, the second puts in Cameras.
    std::string shown = "unset";
    EXPECT_FALSE(progress.Tick(&shown)) << "the worker is busy";
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(copy.Run());
    EXPECT_FALSE(copy.Busy());
    EXPECT_TRUE(progress.Tick(&shown));
    EXPECT_EQ(shown, "Cameras");
    EXPECT_EQ(progress.TickCount(), 2);
}

TEST(KRNFirstRunProgress, ThreadedTheWindowStaysUpWhileTheWorkerRuns) {
    vx::testing::TempDir dir;
    // Ten folders get twenty files each, with sizes from 0 to 199 bytes, so an empty file is among
    // them.
    for (int i = 0; i < 200; ++i) {
        fs::create_directories(dir / ("from/Cameras/" + std::to_string(i % 10)));
        WriteFileText(dir / ("from/Cameras/" + std::to_string(i % 10) + "/f" + std::to_string(i)),
                      std::string(i, 'x'));
    }
    KRN::FirstRunCopy copy({{"Cameras", "Cameras", true}}, dir / "from", dir / "to");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(KRN::RunFirstRunCopy(copy, nullptr));
    EXPECT_FALSE(copy.Busy());
    EXPECT_EQ(Tree(dir / "to").size(), 200u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(KRNFirstRunPortGlue, HintDisplayPrefsAndMinimized) {
    Kivos2::MacSetMaterialNameHint("skin_face");
    EXPECT_STREQ(Kivos2::MacGetMaterialNameHint(), "skin_face");
    // A null hint reads back as an empty string and not as null, so callers can use the result
    // without a check.
    Kivos2::MacSetMaterialNameHint(nullptr);
    EXPECT_STREQ(Kivos2::MacGetMaterialNameHint(), "");
    EXPECT_FALSE(Kivos2::IsMinimized());

    vx::testing::TempHome home;
    vx::host::Preferences store("Morphery");
    KRN::SetPreferencesStore(&store);
    Kivos2::UpdateDisplayPrefs(1280, 1024, 75);
    GameDisplay::GameDisplayInfo stored;
    GameDisplay::GetPreferences(&stored, nullptr);
    EXPECT_EQ(stored.width, 1280);
    EXPECT_EQ(stored.height, 1024);
    // The rate is stored as a 16.16 fixed-point number, so 75 Hz is 75 << 16, or 4915200.
    EXPECT_EQ(stored.refreshRate, 75 << 16);
    // In window mode the rate stays.
    stored.mode = GameDisplay::kModeWindow;
    GameDisplay::SetPreferences(stored);
    Kivos2::UpdateDisplayPrefs(800, 600, 60);
    GameDisplay::GetPreferences(&stored, nullptr);
    EXPECT_EQ(stored.width, 800);
    EXPECT_EQ(stored.refreshRate, 75 << 16);
    // A second store reads the file afresh, which proves that UpdateDisplayPrefs saved the values
    // and did not only change them in memory.
    vx::host::Preferences saved("Morphery");
    ASSERT_TRUE(saved.Load());
    EXPECT_NE(saved.Find("GameDisplayWidth"), nullptr);
    KRN::SetPreferencesStore(nullptr);
}

} // namespace
