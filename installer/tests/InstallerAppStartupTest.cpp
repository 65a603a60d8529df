/*
 * Runs the installer's start-up against a sample game installation on disk and checks the folders,
 * alerts and languages it settles on. The fixture puts the home folder, registry, data folder and
 * framework in place before each test, and a hook collects alerts in a global list that the tests
 * read back. Tests that go through several start-ups give each one its own app, and shut the
 * resource manager down and reset the cached services in between, because those getters are shared
 * by the whole process. Where the start-up ends the process, or another program must be running, a
 * child process takes that part and reports through its exit status.
 */
#include "installer/InstallerApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistResourceManager.h"
#include "framework/VXFileSystem.h"
#include "host/VXHostMessageBox.h"
#include "installer/LocalizedStringScriptServiceResourceFactory.h"
#include "installer/ParcelorStartup.h"
#include "installer/tests/InstallerAppTestSupport.h"
#include "installer/tools/ParcelorData.h"
#include "shell/KRNAlert.h"
#include "shell/KRNProcessSignature.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32Registry.h"
#include "system/KJMutex.h"
#include "testing/VXChildProcess.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJLanguageManager.h"

namespace {

namespace fs = std::filesystem;
using vx::installertest::CommandLineFrameWork;
using vx::installertest::RecordingInstallerApp;

// Global because the alert hook and the exit handlers are plain function pointers and can carry no
// state of their own. SetUp empties it, so a test counts its own alerts only.
std::vector<vx::host::Alert> sAlerts;

// Answers at once with 0, so that no test waits for a person, and keeps a copy of the alert for
// the test to compare.
size_t RecordAlert(const vx::host::Alert& alert) {
    sAlerts.push_back(alert);
    return 0;
}

double sClockNow = 0;
// Every reading is 301 seconds after the one before and returns the value from before the step:
// from 1000 the first call gives 1000, the second 1301. Two readings are therefore enough to pass
// a limit of 300 seconds.
double SteppingClock() {
    const double now = sClockNow;
    sClockNow += 301;
    return now;
}

// The sample installation with its registry, the installer's data folder "PLData" in the program's
// "Resources/" of "<home>/App/", and the program's path there; the start-up's services go into a fake
// framework with a COM object.
class InstallerAppStartup : public ::testing::Test {
protected:
    void SetUp() override {
        sAlerts.clear();
        // The earlier hook is kept and given back in TearDown, so that the recorder does not
        // outlast the test.
        mPreviousHook = KRN::SetAlertAnswerHook(&RecordAlert);
        nQVSampleGame::AddComponentDirectors();
        // A failed ASSERT here leaves SetUp and skips the test's body, but TearDown still runs. It
        // therefore has to cope with a home or an app that was never made.
        ASSERT_TRUE(mFramework.COM().RealInit());
        // Comes before the folders below, because App() and Resources() read the home's path
        // through this pointer.
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        fs::create_directories(Resources());
        std::string error;
        ASSERT_TRUE(nParcelorData::WriteDataFolder(Resources() + "/PLData/", nParcelorData::kDebianFontFolder,
                                                   &error))
            << error;
        KRN::SetResourcesFolder(Resources());
        Parcelor::ForgetPreviewForTesting();
        cInstallerApp::SetModulePathForTesting(cKJString(App() + "/Parcelor"));
        // The getters such as KJ::FS() and KJ::RM() keep what they found. The reset makes them ask
        // this test's framework and not hold on to a service of an earlier one.
        KJ::ResetServiceCaches();
    }
    void TearDown() override {
        // The message box loads the arrow; the shell keeps it.
        KRN::ResetCursorsForTesting();
        // Has to come while KJ::RM() can still reach the manager, so before the framework's
        // services are forgotten. The home goes last, after everything that was opened from its
        // folders.
        ShutDownResources();
        mApp.reset();
        cInstallerApp::SetModulePathForTesting(cKJString());
        cInstallerApp::SetInstanceWaitClock(nullptr);
        Parcelor::ForgetPreviewForTesting();
        KRN::SetResourcesFolder("");
        KRN::SetAlertAnswerHook(mPreviousHook);
        KJ::ResetServiceCaches();
        mHome.reset();
    }

    std::string App() const { return mHome->Home() + "/App"; }
    std::string Resources() const { return App() + "/Resources"; }
    std::string Documents() const { return mHome->Home() + "/Documents"; }
    // A refusal becomes "(none)", so a failed comparison shows that the app had no folder for the
    // id and does not compare an empty path.
    static std::string Dir(cInstallerApp& app, uint32_t id) {
        cKJString path;
        return app.Dir(id, &path, false, false) ? std::string(path) : std::string("(none)");
    }
    // Replaces whatever the value held before, so the rows of a table do not affect each other. A
    // string is written with its closing zero: ".." takes 3 bytes. The result is true only if
    // opening, writing and closing all succeed.
    static bool SetDisplayName(const char* name) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, nQVSampleGame::kGameRegistryKey, 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition) != 0) {
            return false;
        }
        // No string value: a number under the name, which the string form does not read.
        const DWORD number = 7;
        const bool done = name == nullptr ? RegSetValueExA(key, "DisplayName", 0, REG_DWORD,
                                                           reinterpret_cast<const BYTE*>(&number), 4) == 0
                                          : RegSetValueExA(key, "DisplayName", 0, REG_SZ,
                                                           reinterpret_cast<const BYTE*>(name),
                                                           DWORD(std::strlen(name) + 1)) == 0;
        // The close stands first in the condition, so the key is closed even when the write
        // failed.
        return RegCloseKey(key) == 0 && done;
    }
    // The resource manager the start-up made holds the segments it opened until it is shut down.
    static void ShutDownResources() {
        // The manager is asked for its system service interface because Shutdown is called through
        // that one. If there is no manager, only the caches are reset. Tests call this inside
        // their own blocks while their framework is alive, and TearDown calls it once more.
        cKJAutoRefCount<cIVXSystemService> service;
        if (KJ::RM() != nullptr &&
            KJ::RM()->QueryInterface(cIVXSystemService::kIID, service.AsPPVoidParam())) {
            service->Shutdown();
        }
        KJ::ResetServiceCaches();
    }
    // Only constructs the app; the test calls PreFrameWorkInit itself, after any change to the
    // registry, files or clock. The fixture owns the app, so the reference stays good until mApp
    // is reset or StartApp is called again.
    cInstallerApp& StartApp() {
        mApp = std::make_unique<RecordingInstallerApp>();
        return *mApp;
    }

    KRN::AlertAnswerHook mPreviousHook = nullptr;
    // Declared before mApp, so it is destroyed after it and an app never outlives its framework.
    CommandLineFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<RecordingInstallerApp> mApp;
};

TEST_F(InstallerAppStartup, TheUserDataRootIsTheGamesFolderBelowTheDocuments) {
    cInstallerApp& app = StartApp();
    ASSERT_TRUE(app.PreFrameWorkInit());
    const std::string root = Documents() + "/VE Rovev/The Kivos 2/";
    EXPECT_EQ(std::string(sUserDataFolder), root);
    // Null says that the folder name came from the registry. The fallback name reads the same,
    // "The Kivos 2/", so the path alone could not tell the two apart; the table of display names
    // below checks the other case.
    EXPECT_EQ(kKivos2DefaultUserFolder, nullptr);
    EXPECT_EQ(Dir(app, 0x2BCFCE83), root);
    EXPECT_EQ(Dir(app, 0x2C900C4C), root + "Downloads/");
    EXPECT_EQ(Dir(app, 0xECE41771), root + "Teleport/");
    // The file system's data folder is the installer's own; the game data is the installed game's.
    const std::string data = Resources() + "/PLData/";
    EXPECT_EQ(std::string(app.DataFolder()), data);
    ASSERT_NE(KJ::FS(), nullptr);
    EXPECT_EQ(std::string(KJ::FS()->DataDirectory()), data);
    EXPECT_EQ(std::string(app.GameDataDir()), mHome->Layout().gameDataDir);
}

// Where neither the documents folder nor the shared one can be made (a file stands in their paths), the
// user data goes below the home folder, never below the current folder.
TEST_F(InstallerAppStartup, WithoutADocumentsFolderTheUserDataRootIsBelowTheHome) {
    const std::string home = mHome->Home();
    std::ofstream(home + "/blocker") << "a file";
    const char* const variables[] = {"VX_DOCUMENTS_DIR", "VX_PUBLICSHARE_DIR"};
    // The flag keeps a variable that was not set apart from one that was set to an empty text, so
    // that the first is unset again and not left empty.
    std::vector<std::pair<bool, std::string>> kept;
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        kept.emplace_back(value != nullptr, value != nullptr ? value : "");
        setenv(variable, (home + "/blocker/" + variable).c_str(), 1);
    }
    cInstallerApp& app = StartApp();
    // The result is kept and checked only at the end. An ASSERT here would leave the test before
    // the variables are restored, and later tests would get the blocked paths.
    const bool started = app.PreFrameWorkInit();
    EXPECT_EQ(std::string(sUserDataFolder), home + "/VE Rovev/The Kivos 2/");
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].first) {
            setenv(variables[i], kept[i].second.c_str(), 1);
        } else {
            unsetenv(variables[i]);
        }
    }
    EXPECT_TRUE(started);
}

TEST_F(InstallerAppStartup, TheDisplayNameIsTakenOnlyAsOneBareFolderName) {
    const struct {
        const char* name;
        const char* displayName;
        bool preview;
        const char* folder;
        // True where the name is refused or missing: kKivos2DefaultUserFolder must then point to
        // the fallback name. With a usable display name it must be null.
        bool usesDefault;
    } cases[] = {
        {"no display name", nullptr, false, "The Kivos 2/", true},
        {"no display name, preview edition", nullptr, true, "The Kivos 2 Morphery Preview/", true},
        {"a name of its own", "Kivos Deluxe", false, "Kivos Deluxe/", false},
        {"a parent folder", "..", false, "The Kivos 2/", true},
        {"a path", "../../etc", false, "The Kivos 2/", true},
        {"a separator", "a/b", false, "The Kivos 2/", true},
        {"a control character", "a\tb", false, "The Kivos 2/", true},
        {"too long", nullptr, false, "The Kivos 2/", true},
    };
    // One string of 256 characters, built here because the table holds only literals; its row
    // carries a null in the meantime.
    const std::string tooLong(256, 'n');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name is the switch, so it must stay "too long" for the long string to be
        // written in place of the null.
        const bool isTooLong = std::string(c.name) == "too long";
        ASSERT_TRUE(SetDisplayName(isTooLong ? tooLong.c_str() : c.displayName));
        // The marker file has to exist before the start-up looks for it. The remembered answer is
        // dropped right after, or the row would get the edition of the row before.
        if (c.preview) {
            std::ofstream(Resources() + "/ParcelorPreview.txt") << "preview";
        }
        Parcelor::ForgetPreviewForTesting();
        // Each row has a framework of its own, as a start-up adds services that the next row must
        // not find. The inner block ends the app before this framework's COM object is shut down.
        CommandLineFrameWork framework;
        ASSERT_TRUE(framework.COM().RealInit());
        KJ::ResetServiceCaches();
        {
            RecordingInstallerApp app;
            ASSERT_TRUE(app.PreFrameWorkInit());
            EXPECT_EQ(std::string(sUserDataFolder), Documents() + "/VE Rovev/" + c.folder);
            if (c.usesDefault) {
                ASSERT_NE(kKivos2DefaultUserFolder, nullptr);
                EXPECT_STREQ(kKivos2DefaultUserFolder, c.folder);
            } else {
                EXPECT_EQ(kKivos2DefaultUserFolder, nullptr);
            }
            ShutDownResources();
        }
        // Otherwise the rows after the preview one would find the marker too and get "The Kivos 2
        // Morphery Preview/" in place of "The Kivos 2/".
        fs::remove(Resources() + "/ParcelorPreview.txt");
        framework.COM().RealShutdown();
    }
}

TEST_F(InstallerAppStartup, TheSettingsFileOrABuildFolderNamesTheDataFolder) {
    // A data folder of the installer's own, beside the program's folder.
    std::string error;
    ASSERT_TRUE(
        nParcelorData::WriteDataFolder(mHome->Home() + "/pl/", nParcelorData::kDebianFontFolder, &error));
    // The relative path counts from the program's folder: "../pl" seen from "<home>/App" must come
    // out as "<home>/pl/", with the step upwards resolved and a closing slash added.
    std::ofstream(App() + "/installer.ini") << "[Directories]\nGameDataDir=../pl\n";
    {
        cInstallerApp& app = StartApp();
        ASSERT_TRUE(app.PreFrameWorkInit());
        EXPECT_EQ(std::string(app.DataFolder()), mHome->Home() + "/pl/");
        ShutDownResources();
    }
    fs::remove(App() + "/installer.ini");
    mApp.reset();

    // A program in a build folder takes the "VNData/" or "QVData/" beside the folder that holds "out" only
    // when it exists; a path that merely holds "out" goes on to "PLData".
    const struct {
        const char* name;
        const char* existing;
        std::string expected;
    } cases[] = {
        {"VNData beside the build folder", "VNData", mHome->Home() + "/build/VNData/"},
        {"QVData beside the build folder", "QVData", mHome->Home() + "/build/QVData/"},
        {"neither", nullptr, mHome->Home() + "/build/out/Resources/PLData/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree is built anew for each row. A "VNData" left from the first row could otherwise
        // answer for the second, and the last row needs neither folder there.
        fs::remove_all(mHome->Home() + "/build");
        const std::string programFolder = mHome->Home() + "/build/out";
        fs::create_directories(programFolder + "/Resources");
        // "PLData" is present in every row, so the first two show that the folder beside "out" is
        // preferred and not merely used for want of another.
        fs::copy(Resources() + "/PLData", programFolder + "/Resources/PLData", fs::copy_options::recursive);
        if (c.existing != nullptr) {
            fs::copy(Resources() + "/PLData", mHome->Home() + "/build/" + c.existing,
                     fs::copy_options::recursive);
        }
        // The resources folder and the program's path move together, as both describe where the
        // program lies. TearDown sets both back to empty.
        KRN::SetResourcesFolder(programFolder + "/Resources");
        cInstallerApp::SetModulePathForTesting(cKJString(programFolder + "/Parcelor"));
        CommandLineFrameWork framework;
        ASSERT_TRUE(framework.COM().RealInit());
        KJ::ResetServiceCaches();
        {
            RecordingInstallerApp app;
            ASSERT_TRUE(app.PreFrameWorkInit());
            EXPECT_EQ(std::string(app.DataFolder()), c.expected);
            ShutDownResources();
        }
        KJ::ResetServiceCaches();
        framework.COM().RealShutdown();
    }
}

TEST_F(InstallerAppStartup, NoPLDataEndsTheProcessWithStatus1AndAMessage) {
    fs::remove_all(Resources() + "/PLData");
    // The start-up ends the process itself, so it has to run in a child. The 0 is returned only if
    // PreFrameWorkInit comes back, which keeps it distinct from the expected status 1.
    const int status = vx::testing::RunInChild([this] {
        std::atexit([] { KRN::ResetCursorsForTesting(); });
        RecordingInstallerApp app;
        app.PreFrameWorkInit();
        return 0;
    });
    EXPECT_EQ(status, 1);
    // The message was shown in the child; the parent sees it in the child's exit only, so it is shown again
    // here through the same path with a recorded answer.
    const int shown = vx::testing::RunInChild([this] {
        RecordingInstallerApp app;
        // An exit handler is the one place left to look at the alerts once the start-up has called
        // for the exit. It replaces status 1 with 7 or 8, so neither an ordinary return (0) nor an
        // exit without this check (1) can pass for a right message.
        std::atexit([] {
            const bool right = sAlerts.size() == 1 &&
                               sAlerts[0].explanation == "A required resource (PLData) could not be found.";
            KRN::ResetCursorsForTesting();
            // _exit does not flush the standard streams, so what was printed so far is written out
            // first. A second call of exit from within an exit handler is not allowed, hence
            // _exit.
            std::fflush(nullptr);
            _exit(right ? 7 : 8);
        });
        app.PreFrameWorkInit();
        return 0;
    });
    EXPECT_EQ(shown, 7);
}

TEST_F(InstallerAppStartup, TheInstanceWaitGivesUpAfter300Seconds) {
    // Stands for another installer that is already running: it holds the mutex with the name that
    // the start-up waits for. The braces matter, since with parentheses the line would declare a
    // function.
    cKJMutex other{cKJString(kInstallerWindowCaption)};
    ASSERT_TRUE(other.TryLock());
    sClockNow = 1000;
    // The wait sees 1000 and then 1301, which is 301 seconds and over the limit, so the test gives
    // up without really waiting five minutes.
    cInstallerApp::SetInstanceWaitClock(&SteppingClock);
    cInstallerApp& app = StartApp();
    EXPECT_FALSE(app.PreFrameWorkInit());
    // The global may still hold the root of an earlier test in the same process, so both an empty
    // and a complete root are accepted. The missing file system below is what shows that the
    // start-up stopped early.
    EXPECT_TRUE(sUserDataFolder.empty() ||
                std::string(sUserDataFolder).find("VE Rovev") != std::string::npos);
    EXPECT_EQ(KJ::FS(), nullptr) << "nothing was set up";
    other.Unlock();
}

TEST_F(InstallerAppStartup, TheEditorOrTheGameRunningRefusesTheStartWithTheLanguagesText) {
    for (uint32_t signature : {kGameProcessSignature, kMorpheryProcessSignature}) {
        SCOPED_TRACE(KRN::ProcessSignatureLockName(signature));
        // The signature is held by a process of its own, as a running game or editor would hold
        // it. The child gives 1 if it cannot take the signature; otherwise it holds it until
        // Release.
        vx::testing::ChildProcess running([signature](const std::function<void()>& readyAndWait) {
            if (!KRN::HoldProcessSignature(signature)) {
                return 1;
            }
            readyAndWait();
            return 0;
        });
        ASSERT_TRUE(running.WaitReady());
        // The loop runs twice, and each round expects exactly one alert.
        sAlerts.clear();
        mFramework.SetCommandLine("Parcelor -l:German");
        {
            RecordingInstallerApp app;
            EXPECT_EQ(app.IsGameRunning(), signature == kGameProcessSignature);
            EXPECT_EQ(app.IsMorpheryRunning(), signature == kMorpheryProcessSignature);
            ASSERT_TRUE(app.PreFrameWorkInit());
            // The refusal comes from Init and not from PreFrameWorkInit, which must succeed first:
            // the German text can be loaded only once the language and the resources are set up.
            EXPECT_FALSE(app.Init());
            ASSERT_EQ(sAlerts.size(), 1u);
            cKJString expected;
            for (const nParcelorData::tText& text : nParcelorData::Texts()) {
                if (text.id == nParcelorData::kProgramsRunningRefusal) {
                    expected = cKJString(nParcelorData::Wording(text, nParcelorData::kLanguageGerman));
                }
            }
            DeleteZeroLengthSpaces(expected);
            // Without this check an id missing from the table would leave the expected text empty,
            // and an empty alert would match it.
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(sAlerts[0].explanation, std::string(expected));
            // Looks for the bytes of U+200B directly, so the check does not rest on
            // DeleteZeroLengthSpaces, which also shaped the expected text.
            EXPECT_EQ(sAlerts[0].explanation.find("\xE2\x80\x8B"), std::string::npos);
            ShutDownResources();
        }
        // The holder must have ended before the second look, which shows that the app no longer
        // reports a program after it is gone. The status 0 confirms that the child did hold the
        // signature.
        running.Release();
        EXPECT_EQ(running.Join(), 0);
        mFramework.SetCommandLine("Parcelor");
        KJ::ResetServiceCaches();
        RecordingInstallerApp after;
        EXPECT_FALSE(after.IsGameRunning());
        EXPECT_FALSE(after.IsMorpheryRunning());
    }
}

// Without a language switch the game's language code chooses the installer's texts. A code that names no
// language keeps English: a language manager given -1 takes it as its language, and the installer then
// finds none of its texts.
TEST_F(InstallerAppStartup, TheGamesLanguageCodeChoosesTheTextsAndACodeWithoutALanguageKeepsEnglish) {
    cInstallerApp& app = StartApp();
    ASSERT_TRUE(app.PreFrameWorkInit());
    cIVXLanguageManager* languages = KJ::LM();
    ASSERT_NE(languages, nullptr);
    cKJAutoRefCount<cLocalizedStringScriptServiceResourceFactory> factory(
        new cLocalizedStringScriptServiceResourceFactory());
    // Loads the window caption afresh on each call, so the result follows the manager's language
    // at that moment.
    const auto caption = [&] {
        cKJString text;
        factory->VXUIScriptLoadString(
            cVXPersistResourceKey(nParcelorData::kTextType, 0, nParcelorData::kWindowCaption), text);
        return std::string(text);
    };
    // A language without a wording gives "0x00090001", the same text the factory gives when it
    // finds none, so rows for such languages can be compared like the others. The empty string
    // comes back only if the table has no caption at all.
    const auto wording = [](uint32_t language) {
        for (const nParcelorData::tText& text : nParcelorData::Texts()) {
            if (text.id == nParcelorData::kWindowCaption) {
                const char* words = nParcelorData::Wording(text, language);
                return std::string(words != nullptr ? words : "0x00090001");
            }
        }
        return std::string();
    };
    ASSERT_EQ(caption(), wording(nParcelorData::kLanguageEnglish));
    languages->SetCurrentLanguage(0xFFFFFFFF);
    EXPECT_EQ(languages->GetCurrentLanguage(), 0xFFFFFFFFu) << "the manager takes -1";
    EXPECT_EQ(caption(), "0x00090001") << "with -1 the installer has no text";

    const auto writeCode = [](uint32_t code) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        const std::string path = std::string(nQVSampleGame::kGameRegistryKey) + "\\1.0";
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition) != 0) {
            return false;
        }
        const bool written =
            RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&code), 4) == 0;
        return RegCloseKey(key) == 0 && written;
    };
    // The game's code and the manager's language number are two different countings: code 2 stands
    // for language 3, code 10 for 35. Codes that name no language, such as 12 or 0xFFFFFFFF,
    // expect 1, which is English.
    struct Case {
        uint32_t code;
        uint32_t language;
    };
    const Case cases[] = {
        {0, 1},   {1, 1},   {2, 3},   {3, 4},   {4, 5},   {5, 6},   {6, 9},   {7, 11}, {8, 7},
        {9, 8},   {10, 35}, {11, 26}, {12, 1},  {13, 1},  {14, 15}, {15, 20}, {16, 1}, {17, 17},
        {18, 18}, {19, 2},  {20, 16}, {21, 19}, {22, 10}, {23, 14}, {24, 1},  {25, 1}, {0xFFFFFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        ASSERT_TRUE(writeCode(c.code));
        // Another language first, so that English must be chosen, not merely kept.
        ASSERT_TRUE(languages->SetCurrentLanguage(nParcelorData::kLanguageFrench));
        app.SetCurrentLanguage();
        EXPECT_EQ(languages->GetCurrentLanguage(), c.language);
        EXPECT_EQ(caption(), wording(c.language));
    }
    ShutDownResources();
}

} // namespace
