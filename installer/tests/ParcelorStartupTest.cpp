/*
 * Tests the installer's start-up code and its handling of dropped files, with a recording hook
 * standing in for the user at alerts. The start tests run the program's start in a child process
 * with a recording WinMain, which writes a report that the parent reads together with the
 * preferences the child saved. One of them runs the real framework and leaves it through a posted
 * quit message. The drop tests stay in the test process: they push a drop on SDL's queue, pump the
 * message loop and look at what the recording application and the display got. File-level
 * variables carry the alerts, the answer and the report path, so each fixture resets those it uses
 * before a test.
 */
#include "installer/ParcelorStartup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/KJServiceGetters.h"
#include "framework/VXFrameworkObject.h"
#include "framework/VXMessageServer.h"
#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostMessageBox.h"
#include "host/VXPreferences.h"
#include "installer/tests/InstallerAppTestSupport.h"
#include "installer/tools/ParcelorData.h"
#include "shell/KRNAlert.h"
#include "shell/KRNBundleInfo.h"
#include "shell/KRNHost.h"
#include "shell/KRNLanguage.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageEvents.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace {

namespace fs = std::filesystem;
using vx::installertest::RecordingInstallerApp;

// Alerts raised in a child stay in the child's copy of this vector; the start tests see them only
// through the report file, the drop tests read it directly.
std::vector<vx::host::Alert> sAlerts;
// The button the hook answers with: 0 lets the start go on past the later-version alert, 1 ends
// it.
size_t sAnswer = 0;

size_t RecordAlert(const vx::host::Alert& alert) {
    sAlerts.push_back(alert);
    return sAnswer;
}

// What the recording WinMain saw, written where the parent of a child process can read it.
std::string sReportPath;

int RecordingWinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    std::ofstream report(sReportPath);
    report << commandLine << "\n" << sAlerts.size() << "\n";
    for (const vx::host::Alert& alert : sAlerts) {
        report << alert.message << "\n";
    }
    return 42;
}

// A temporary home with the program's data folder "<home>/App/Resources" holding the shell's and the
// installer's string files, the installer's preferences as the shell's store, the game's preferences.
class ParcelorStart : public ::testing::Test {
protected:
    // The order matters: the folder must exist before the string files are written, and the files
    // before the remembered tables and language are dropped, so that nothing read for an earlier
    // test is used in this one.
    void SetUp() override {
        sAlerts.clear();
        sAnswer = 0;
        mPreviousHook = KRN::SetAlertAnswerHook(&RecordAlert);
        fs::create_directories(Resources());
        std::ofstream(Resources() + "/KRNCore.strings") << "\"kErrResNotFound_err\" = \"Data missing\";\n";
        WriteStrings("English");
        KRN::SetResourcesFolder(Resources());
        KRN::ForgetStringTables();
        KRN::ForgetCurrentLanguage();
        Parcelor::ForgetPreviewForTesting();
        mPreferences = std::make_unique<vx::host::Preferences>(Parcelor::kApplicationDomain);
        // The shell gets a plain pointer while the fixture keeps ownership, so TearDown has to
        // take it back before the member is destroyed. The same holds for the game's store below.
        KRN::SetPreferencesStore(mPreferences.get());
        mGame = std::make_unique<vx::host::Preferences>(Parcelor::kGameDomain);
        Parcelor::SetGamePreferencesStore(mGame.get());
        KRN::ResetStartupForTesting();
        sReportPath = mHome.Path() + "/winmain.txt";
    }
    // Clears the process-wide settings while the stores are still alive, and restores the hook
    // that was there before. Clearing the bundle info removes the build number that RunStart set.
    void TearDown() override {
        KRN::ResetStartupForTesting();
        Parcelor::SetGamePreferencesStore(nullptr);
        KRN::SetPreferencesStore(nullptr);
        KRN::SetResourcesFolder("");
        KRN::ForgetStringTables();
        KRN::ForgetCurrentLanguage();
        Parcelor::ForgetPreviewForTesting();
        KRN::SetAlertAnswerHook(mPreviousHook);
        KRN::ClearBundleInfo();
    }
    // Opening the stream truncates the file, so a second call replaces the language instead of
    // adding another entry.
    void WriteStrings(const char* language) {
        std::ofstream(Resources() + "/Parcelor.strings")
            << "\"LANGUAGE\" = \"" << language << "\";\n"
            << "\"LaterVersionFound_err\" = \"A later installer has run\";\n"
               "\"LaterVersionFound_explain\" = \"Continue anyway?\";\n";
    }
    // Runs the program's start in a child with the build number `build`; its exit status.
    int RunStart(int32_t build) {
        // Set in the parent before the child starts, which then finds the number already in place,
        // like the report path and the answer.
        KRN::SetBundleInfoValue("TolvaBuildNumber", std::to_string(build));
        return vx::testing::RunInChild([] {
            char program[] = "Parcelor";
            char* argv[] = {program, nullptr};
            return Parcelor::RunParcelor(1, argv, &RecordingWinMain);
        });
    }
    // The report of the child's WinMain: the command line, the number of alerts and their messages; empty
    // when WinMain did not run.
    std::vector<std::string> Report() const {
        // A missing file leaves the stream failed, so the loop ends at once and the result is
        // empty.
        std::vector<std::string> lines;
        std::ifstream report(sReportPath);
        for (std::string line; std::getline(report, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    std::string Resources() const { return mHome.Path() + "/App/Resources"; }

    // Declared first and so destroyed last: the folder outlives both preferences objects.
    vx::testing::TempHome mHome;
    KRN::AlertAnswerHook mPreviousHook = nullptr;
    std::unique_ptr<vx::host::Preferences> mPreferences;
    std::unique_ptr<vx::host::Preferences> mGame;
};

TEST_F(ParcelorStart, ALaterBuildIsFoundByItsWholeNumberInEitherDomain) {
    // A stored 0 means that no number is set. In the last case 70000 is above 4465 and must warn;
    // cut to 16 bits it would be 70000 - 65536 = 4464, which is below 4465 and would pass
    // silently. In the case before it the installer's own 4 equals the build, so the game's 7 is
    // not considered.
    const struct {
        const char* name;
        int32_t stored;
        int32_t gameStored;
        int32_t build;
        bool warns;
    } cases[] = {
        {"a later build of the installer", 5, 0, 4, true},
        {"the same build", 4, 0, 4, false},
        {"an earlier build", 3, 0, 4, false},
        {"none of the installer's, a later game", 0, 7, 4, true},
        {"the installer's own number counts before the game's", 4, 7, 4, false},
        {"numbers above 16 bits are compared whole", 70000, 0, 4465, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stores live through all the cases, so the numbers of the previous case must go
        // first.
        mPreferences->Remove("TolvaBuildNumber");
        mPreferences->Remove(Parcelor::kReleaseBuildKey);
        mGame->Remove("TolvaBuildNumber");
        if (c.stored != 0) {
            mPreferences->Set("TolvaBuildNumber", vx::host::PreferenceValue::MakeInteger(c.stored));
        }
        if (c.gameStored != 0) {
            mGame->Set("TolvaBuildNumber", vx::host::PreferenceValue::MakeInteger(c.gameStored));
        }
        // Without this, a start that never reached WinMain would be judged by the previous case's
        // report.
        fs::remove(sReportPath);
        // The warning cases also end in 42, because the hook answers 0 and the start goes on.
        EXPECT_EQ(RunStart(c.build), 42);
        const std::vector<std::string> report = Report();
        ASSERT_GE(report.size(), 2u);
        EXPECT_EQ(report[1], c.warns ? "1" : "0");
        if (c.warns) {
            ASSERT_EQ(report.size(), 3u);
            EXPECT_EQ(report[2], "A later installer has run");
        }
        // The child wrote its records; read them back.
        vx::host::Preferences stored(Parcelor::kApplicationDomain);
        ASSERT_TRUE(stored.Load());
        ASSERT_NE(stored.Find("TolvaBuildNumber"), nullptr);
        // The running build replaces the stored number even when it is lower: in the first case 5
        // becomes 4.
        EXPECT_EQ(*stored.Find("TolvaBuildNumber")->AsInteger(), c.build);
        EXPECT_NE(stored.Find(Parcelor::kReleaseBuildKey), nullptr);
    }
}

// The stored 3 is below build 4, so the numbers alone would give no alert. The release key causes
// it by being present, although its value is false.
TEST_F(ParcelorStart, ThePreviewSeesAnyReleaseBuildAndWritesNoRecord) {
    std::ofstream(Resources() + "/" + Parcelor::kPreviewMarker) << "preview";
    mPreferences->Set("TolvaBuildNumber", vx::host::PreferenceValue::MakeInteger(int32_t{3}));
    mPreferences->Set(Parcelor::kReleaseBuildKey, vx::host::PreferenceValue::MakeBoolean(false));
    // The preview leaves the file alone, so the values must be on disk beforehand for the fresh
    // object below to load them.
    ASSERT_TRUE(mPreferences->Save());
    EXPECT_EQ(RunStart(4), 42);
    const std::vector<std::string> report = Report();
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[1], "1") << "a release build ran, whatever the numbers";
    vx::host::Preferences stored(Parcelor::kApplicationDomain);
    ASSERT_TRUE(stored.Load());
    // Still 3, not the running build 4, and the flag is still false: neither record was rewritten.
    EXPECT_EQ(*stored.Find("TolvaBuildNumber")->AsInteger(), 3);
    ASSERT_NE(stored.Find(Parcelor::kReleaseBuildKey)->AsBoolean(), nullptr);
    EXPECT_FALSE(*stored.Find(Parcelor::kReleaseBuildKey)->AsBoolean());
}

// The stored 9 is above build 4 and raises the alert, and answer 1 declines it. The status is then
// 0 instead of the recording WinMain's 42.
TEST_F(ParcelorStart, CancelEndsTheStartWithStatus0BeforeWinMain) {
    mPreferences->Set("TolvaBuildNumber", vx::host::PreferenceValue::MakeInteger(int32_t{9}));
    sAnswer = 1;
    EXPECT_EQ(RunStart(4), 0);
    EXPECT_TRUE(Report().empty()) << "WinMain did not run";
}

TEST_F(ParcelorStart, TheCommandLineEndsInTheSwitchesAndTheShellsLanguage) {
    const struct {
        const char* language;
        const char* ending;
    } cases[] = {{"German", " -w -noExceptionUpload -noShaders -l:German"},
                 {"French", " -w -noExceptionUpload -noShaders -l:French"},
                 // Every other shell language, Japanese too, gives English.
                 {"Japanese", " -w -noExceptionUpload -noShaders -l:English"},
                 {"Spanish", " -w -noExceptionUpload -noShaders -l:English"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        WriteStrings(c.language);
        fs::remove(sReportPath);
        EXPECT_EQ(RunStart(1), 42);
        const std::vector<std::string> report = Report();
        ASSERT_FALSE(report.empty());
        const std::string& line = report[0];
        // The sizes are unsigned: with a shorter line the subtraction below would wrap around and
        // substr would throw.
        ASSERT_GE(line.size(), std::strlen(c.ending));
        EXPECT_EQ(line.substr(line.size() - std::strlen(c.ending)), c.ending);
    }
}

// The application object of a whole program run that posts the quit message once it has started.
class QuittingApp : public cInstallerApp {
public:
    QuittingApp() : cInstallerApp(kApplicationFileName) {}
    bool Init() override {
        // The message is posted whether or not the base start succeeded, and the base's result is
        // passed on unchanged. Posting only queues it, so it takes effect once messages are
        // processed.
        const bool started = cInstallerApp::Init();
        cVXMessage quit{kQuitMessage, 0, 0, 0};
        if (cIVXMessageServer* messages = KJ::MS()) {
            messages->MessagePost(quit, false);
        }
        return started;
    }
};

int QuittingWinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Never destroyed, as the program's own objects.
    static cVXFramework* framework = new cVXFramework();
    static QuittingApp* application = new QuittingApp();
    // The command line comes from the start code's own string, not from the WinMain parameter, and
    // the framework's result becomes the status that the test checks.
    const cKJCmdLine commandLine(Parcelor::GetCommandLineString().c_str());
    return Parcelor::RunFramework(*framework, *application, commandLine, false);
}

// The whole program, its window included, ends through the quit message with status 0.
TEST_F(ParcelorStart, TheQuitMessageEndsTheProgramWithStatus0) {
    std::string error;
    // This run needs the real data folder, which SetUp does not make because the recording WinMain
    // opens no window.
    ASSERT_TRUE(
        nParcelorData::WriteDataFolder(Resources() + "/PLData/", nParcelorData::kDebianFontFolder, &error))
        << error;
    // The alarm and the framework objects that are never destroyed stay in the child. If the 120
    // seconds run out, SIGALRM ends the child and the status is not 0.
    const int status = vx::testing::RunInChild([] {
        // A program that does not end fails the test instead of hanging it.
        alarm(120);
        char program[] = "Parcelor";
        char* argv[] = {program, nullptr};
        const int result = Parcelor::ProgramMain(1, argv, &QuittingWinMain, 1);
        KRN::ResetCursorsForTesting();
        return result;
    });
    EXPECT_EQ(status, 0);
}

// Drops reach the handler as SDL delivers them: pushed on SDL's queue, taken by the message loop.
class ParcelorDrops : public ::testing::Test {
protected:
    // If no event source can be made, the assertion leaves SetUp early and the test body is
    // skipped, but TearDown still runs.
    void SetUp() override {
        sAlerts.clear();
        sAnswer = 0;
        mPreviousHook = KRN::SetAlertAnswerHook(&RecordAlert);
        mSource = vx::host::CreateSDLEventSource();
        ASSERT_NE(mSource, nullptr);
        KRN::SetEventSource(mSource.get());
        KRN::SetDisplayServices(&mDisplay);
        Parcelor::InstallOpenDocumentsEventHandler();
    }
    // The handler goes first, then the display and event source pointers are cleared while the
    // members they point to still exist.
    void TearDown() override {
        Parcelor::RemoveOpenDocumentsEventHandler();
        KRN::SetDisplayServices(nullptr);
        KRN::SetEventSource(nullptr);
        KRN::SetAlertAnswerHook(mPreviousHook);
        KRN::ResetCursorsForTesting();
    }
    // Runs the message loop until the queue is empty.
    static void Pump() {
        // The messages are taken and not dispatched, so a drop must reach its handler during the
        // peek itself. The limit of 100 keeps a queue that goes on refilling from hanging the
        // test.
        tagMSG message;
        for (int i = 0; i < 100; ++i) {
            if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                break;
            }
        }
    }

    KRN::AlertAnswerHook mPreviousHook = nullptr;
    std::unique_ptr<vx::host::EventSource> mSource;
    vx::host::NullDisplayServices mDisplay;
    RecordingInstallerApp mApp;
};

// The last path is a slash and 1022 letters, 1023 bytes in all, the longest length tested that is
// accepted. Comparing whole vectors checks the order too, and the second path covers spaces.
TEST_F(ParcelorDrops, EveryArchiveOfADropReachesTheInstallerInOrder) {
    mApp.SetBusy(false);
    const std::vector<std::string> paths = {
        "/srv/a.Kivos2Pack", "/home/ana/VE Rovev/The Kivos 2/b c.Kivos2Pack", "/" + std::string(1022, 'c')};
    ASSERT_TRUE(vx::host::PushSDLFileDrop(0, paths));
    Pump();
    EXPECT_EQ(mApp.paths, paths) << "a path of 1023 bytes is taken";
    EXPECT_TRUE(sAlerts.empty());
    EXPECT_EQ(mDisplay.BeepCount(), 0);
}

// Two files in one drop give a single beep, so the refusal is for the drop and not for each file.
TEST_F(ParcelorDrops, WhileBusyABeepAndNothingRead) {
    mApp.SetBusy(true);
    ASSERT_TRUE(vx::host::PushSDLFileDrop(0, {"/srv/a.Kivos2Pack", "/srv/b.Kivos2Pack"}));
    Pump();
    EXPECT_TRUE(mApp.paths.empty());
    EXPECT_EQ(mDisplay.BeepCount(), 1);
    EXPECT_TRUE(sAlerts.empty());
}

// The second path is a slash and 1023 letters, 1024 bytes and one too many. The first path has
// already been delivered and stays so, the third is never reached, and the user gets one alert
// without a beep.
TEST_F(ParcelorDrops, APathTooLongStopsTheWalkWithTheMessage) {
    mApp.SetBusy(false);
    ASSERT_TRUE(vx::host::PushSDLFileDrop(
        0, {"/srv/a.Kivos2Pack", "/" + std::string(1023, 'x'), "/srv/c.Kivos2Pack"}));
    Pump();
    EXPECT_EQ(mApp.paths, std::vector<std::string>{"/srv/a.Kivos2Pack"});
    ASSERT_EQ(sAlerts.size(), 1u);
    EXPECT_EQ(sAlerts[0].explanation, Parcelor::kUnexpectedErrorText);
    EXPECT_EQ(mDisplay.BeepCount(), 0);
}

} // namespace
