/*
 * Takes the program through its start, from composing the command line and entering the shell to
 * running WinMain, and on to the window events and commands that end it. Tests that may end the
 * process, change its limits or raise signals do so in a child, which hands back only an exit
 * status, so the WinMain functions here write a report file or return telling numbers. The others
 * work in the test's own process on shared state such as handlers, string tables and preferences,
 * so the order of their steps counts. The window fixture adds a main window and empties the
 * message queue around each test.
 */
#include "shell/KRNStartup.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/VXHostEvents.h"
#include "host/VXHostSignals.h"
#include "shell/KRNBundleInfo.h"
#include "shell/KRNHost.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Process.h"
#include "shell/Win32Window.h"
#include "shell/MorpheryStartup.h"
#include "shell/tests/StartupTestSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTestFiles.h"

namespace {

using startup_test::StartupFixture;

const char* const kSwitches = "-w -noExceptionUpload -noShaders -l:English";

// The composed line holds the path of the running executable, not argv[0], which is just Morphery
// in these tests; the link under /proc gives that path.
std::string ProgramPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

class KRNStartup : public StartupFixture {};

// Each kept argument gets a blank before it, and so does the extra text. As the extra text here
// starts with a blank of its own, two blanks stand before -w, even with no arguments.
TEST_F(KRNStartup, CommandLineKeepsArgumentsInOrderAndAddsTheSwitches) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string winMain;
    };
    const std::string longArgument(1100, 'x');
    const Case cases[] = {
        {"no arguments", {}, std::string("  ") + kSwitches},
        {"process serial numbers are left out",
         {"-psn_0_1234", "first", "-psn_", "second"},
         std::string(" first second  ") + kSwitches},
        // Quoted so that the line's splitting gives each back whole; a quote inside is doubled.
        {"arguments holding blanks or quotes, or empty, are quoted",
         {"/home/ana/The Kivos 2/Custom.Kivos2Pack", "say\"hi", "", "tab\there", "/plain"},
         std::string(
             " \"/home/ana/The Kivos 2/Custom.Kivos2Pack\" \"say\"\"hi\" \"\" \"tab\there\" /plain  ") +
             kSwitches},
        // A long argument does not fit the 1024-byte line: it goes whole, the next one stays.
        {"an argument too long is dropped whole",
         {"a", longArgument, "b"},
         std::string(" a b  ") + kSwitches},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> storage = {"Morphery"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        // argv points into the strings of storage, so storage must be complete first: adding to it
        // later could move the strings and leave the pointers dangling.
        std::vector<char*> argv;
        for (std::string& argument : storage)
            argv.push_back(argument.data());
        char extra[1024] = " -w -noExceptionUpload -noShaders";
        Morphery::BuildCommandLine(static_cast<int>(argv.size()), argv.data(), extra, sizeof extra);
        EXPECT_EQ(std::string(KRN::mWinMainCmdLine), c.winMain);
        // GetCommandLineA: the quoted program, then one more blank than WinMain sees.
        EXPECT_EQ(std::string(GetCommandLineA()), "\"" + ProgramPath() + "\" " + c.winMain);
        EXPECT_LT(std::strlen(KRN::mAppCmdLine), static_cast<size_t>(KRN::kCommandLineSize));
    }
}

// The name is matched whatever its case and written in one fixed spelling, FRENCH giving French; a
// language without a switch of its own, Spanish here, falls back to English.
TEST_F(KRNStartup, LanguageSwitchFollowsTheStringTable) {
    const char* const languages[][2] = {{"German", " -l:German"},
                                        {"FRENCH", " -l:French"},
                                        {"Japanese", " -l:Japanese"},
                                        {"Spanish", " -l:English"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language[0]);
        std::ofstream(Resources() + "/Morphery.strings") << "\"LANGUAGE\" = \"" << language[0] << "\";\n";
        // Without dropping the loaded tables and the remembered language, the second round could
        // still see German from the first.
        KRN::ForgetStringTables();
        KRN::ForgetCurrentLanguage();
        KRN::RegisterStringFile("Morphery");
        char extra[64] = "";
        char program[] = "Morphery";
        char* argv[] = {program};
        Morphery::BuildCommandLine(1, argv, extra, sizeof extra);
        KRN::UnregisterStringFile("Morphery");
        EXPECT_EQ(std::string(extra), language[1]);
    }
}

// What the recording WinMain saw, written where the parent of a child process can read it.
std::string sReportPath;

// The child's memory is lost when it ends, so the report goes to a file and the parent opens it by
// the same path. The result 42 comes back through the exit status, which carries only 8 bits.
int RecordingWinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int show) {
    std::ofstream(sReportPath) << commandLine << "\n" << GetCommandLineA() << "\n" << show << "\n";
    return 42;
}

TEST_F(KRNStartup, MainRunsWinMainWithTheComposedLineAndExitsWithItsResult) {
    // The program's folder holds the game data, and the user data exists, so no copy is due.
    std::filesystem::create_directories(App() + "/QVData/Res/Text");
    std::ofstream(App() + "/QVData/Res/Text/RTA86630") << "data";
    std::filesystem::create_directories(Documents() + "/VE Rovev/The Kivos 2");
    sReportPath = mHome.Path() + "/winmain.txt";
    // Set before the child starts so that it takes the value with it; the text 7 is expected back
    // from the preferences as an integer.
    KRN::SetBundleInfoValue("TolvaBuildNumber", "7");
    const int status = vx::testing::RunInChild([] {
        char program[] = "Morphery";
        char psn[] = "-psn_0_99";
        char user[] = "-user";
        char* argv[] = {program, psn, user, nullptr};
        return Morphery::RunMorphery(3, argv, &RecordingWinMain);
    });
    KRN::ClearBundleInfo();
    EXPECT_EQ(status, 42);
    std::ifstream report(sReportPath);
    std::string winMain, commandLine, show;
    std::getline(report, winMain);
    std::getline(report, commandLine);
    std::getline(report, show);
    EXPECT_EQ(winMain, std::string(" -user  ") + kSwitches);
    EXPECT_EQ(commandLine, "\"" + ProgramPath() + "\"  -user  " + kSwitches);
    EXPECT_EQ(show, "5");
    // The build records were written and flushed.
    vx::host::Preferences stored("Morphery");
    // This object belongs to the parent, so Load can only find what the child put on disk.
    ASSERT_TRUE(stored.Load());
    ASSERT_NE(stored.Find("TolvaBuildNumber"), nullptr);
    EXPECT_EQ(*stored.Find("TolvaBuildNumber")->AsInteger(), 7);
    ASSERT_NE(stored.Find("MorpheryReleaseBuild"), nullptr);
}

// WinMain's loop as far as the end: 23 when the first thing the shell's event source hands out is the end.
int EndAwaitingWinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    vx::host::Event event;
    return KRN::GetEventSource().PollEvent(event) && event.kind == vx::host::EventKind::kTerminate ? 23 : 24;
}

// An end signal that came before the start (the toolbox's flush of pending host events among it) reaches the
// program's loop, with SDL's event source as the program has it.
TEST_F(KRNStartup, AnEndSignalBeforeTheStartReachesTheProgramsLoop) {
    std::filesystem::create_directories(App() + "/QVData/Res/Text");
    std::ofstream(App() + "/QVData/Res/Text/RTA86630") << "data";
    std::filesystem::create_directories(Documents() + "/VE Rovev/The Kivos 2");
    const int status = vx::testing::RunInChild([] {
        std::unique_ptr<vx::host::EventSource> source = vx::host::CreateSDLEventSource();
        if (source == nullptr)
            return 1;
        KRN::SetEventSource(source.get());
        // The watch must come before the raise: by default SIGTERM would end the child at once,
        // before RunMorphery is reached.
        vx::host::WatchTerminationSignals();
        raise(SIGTERM);
        char program[] = "Morphery";
        char* argv[] = {program, nullptr};
        const int result = Morphery::RunMorphery(1, argv, &EndAwaitingWinMain);
        // Taken out while the source still exists, as the unique pointer destroys it on return and
        // the shell would keep a dangling pointer.
        KRN::SetEventSource(nullptr);
        return result;
    });
    EXPECT_EQ(status, 23) << "1: no SDL event source, 24: the end was lost on the way";
}

// What WinMain found while the start event's handler ran it: whether the shell's command and host-event
// handlers were in place (each taken out and put back), its line and its show command.
struct tStartSeen {
    bool commands = false;
    bool events = false;
    std::string line;
    int show = 0;
};
tStartSeen sStartSeen;

int HandlerCheckingWinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int show) {
    // Removal succeeds only if the handler was installed, which is the one thing asked here;
    // putting it back at once leaves it in place for the rest of the start.
    sStartSeen.commands = KRN::RemoveCommandHandler(&KRN::DefaultCommandHandler);
    KRN::InstallCommandHandler(&KRN::DefaultCommandHandler);
    sStartSeen.events = KRN::RemoveEventHandler(&KRN::MacEventHandler, nullptr);
    KRN::InstallEventHandler(&KRN::MacEventHandler, nullptr);
    sStartSeen.line = commandLine;
    sStartSeen.show = show;
    return 17;
}

TEST_F(KRNStartup, TheStartHandlerRunsWinMainAmongTheShellsHandlersAndKeepsItsResult) {
    char program[] = "Morphery";
    char user[] = "-user";
    char* argv[] = {program, user, nullptr};
    char extra[] = "-w";
    // The shell's own function, unlike Morphery's, adds no language switch, so the line is just
    // the argument and the given text: blank, -user, blank, -w.
    KRN::BuildCommandLine(2, argv, extra);
    sStartSeen = {};
    EXPECT_EQ(KRN::RunGameLoopCallback(&HandlerCheckingWinMain), 17);
    EXPECT_TRUE(sStartSeen.commands);
    EXPECT_TRUE(sStartSeen.events);
    EXPECT_EQ(sStartSeen.line, std::string(KRN::mWinMainCmdLine));
    EXPECT_EQ(sStartSeen.line, " -user -w");
    EXPECT_EQ(sStartSeen.show, 5);
    EXPECT_EQ(KRN::LastWinMainResult(), 17);
    // The handler leaves them for the loop; the loop's end takes them out.
    EXPECT_TRUE(KRN::RemoveCommandHandler(&KRN::DefaultCommandHandler));
    EXPECT_TRUE(KRN::RemoveEventHandler(&KRN::MacEventHandler, nullptr));

    // Cleared so that the flags of the first run cannot pass for those of the second. The handlers
    // were just taken out above, so finding them again shows that this call installs them itself.
    sStartSeen = {};
    EXPECT_EQ(KRN::InstallEventsAndRunGameLoop(&HandlerCheckingWinMain), 17);
    EXPECT_TRUE(sStartSeen.commands);
    EXPECT_TRUE(sStartSeen.events);
    EXPECT_FALSE(KRN::RemoveCommandHandler(&KRN::DefaultCommandHandler));
    EXPECT_FALSE(KRN::RemoveEventHandler(&KRN::MacEventHandler, nullptr));
}

TEST_F(KRNStartup, MissingGameDataEndsTheStartWithAFailureStatus) {
    std::filesystem::create_directories(Documents() + "/VE Rovev/The Kivos 2");
    sReportPath = mHome.Path() + "/winmain.txt";
    const int status = vx::testing::RunInChild([] {
        char program[] = "Morphery";
        char* argv[] = {program, nullptr};
        return Morphery::RunMorphery(1, argv, &RecordingWinMain);
    });
    EXPECT_EQ(status, KRN::kErrorDieStatus);
    EXPECT_FALSE(std::filesystem::exists(sReportPath));
}

// Without a readable resources folder no text can be read in the user's language: the stop alert says in
// built-in English which folder was looked for, the standard error says the same, and the start fails.
TEST_F(KRNStartup, WithoutItsResourcesFolderTheStartNamesTheFolderAndFails) {
    struct Case {
        const char* name;
        bool plainFile;
    };
    const std::string said = mHome.Path() + "/said.txt";
    const std::string errors = mHome.Path() + "/errors.txt";
    static std::string sSaid;
    sSaid = said;
    for (const Case& c : {Case{"no folder", false}, Case{"a plain file in its place", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Resources());
        if (c.plainFile) {
            std::ofstream(Resources()) << "not a folder";
        }
        KRN::ForgetStringTables();
        const int status = vx::testing::RunInChild([&errors] {
            // Redirecting stderr in the child leaves the test's own untouched. A status of 0 would
            // mean that EnterKRN came back; the expected one shows that it ended the process
            // itself.
            std::FILE* out = std::freopen(errors.c_str(), "w", stderr);
            // The hook answers the alert at once, as nobody is there to press a button, and keeps
            // its text for the parent.
            KRN::SetAlertAnswerHook([](const vx::host::Alert& alert) -> size_t {
                std::ofstream(sSaid) << alert.title << "\n" << alert.message << "\n" << alert.explanation;
                return 0;
            });
            KRN::EnterKRN();
            return out != nullptr ? 0 : 2;
        });
        EXPECT_EQ(status, KRN::kErrorDieStatus);
        // Title, message and explanation, one a line.
        std::istringstream alert(vx::testing::ReadFileText(said));
        std::string title, message, explanation;
        std::getline(alert, title);
        std::getline(alert, message);
        std::getline(alert, explanation);
        const std::string quoted = "\"" + Resources() + "\"";
        EXPECT_FALSE(title.empty());
        EXPECT_FALSE(message.empty());
        EXPECT_NE(explanation.find(quoted), std::string::npos) << explanation;
        EXPECT_NE(vx::testing::ReadFileText(errors).find(quoted), std::string::npos)
            << vx::testing::ReadFileText(errors);
        // Otherwise the second case could pass on the text of the first. The errors file needs no
        // such care, as opening it for writing empties it.
        std::filesystem::remove(said);
    }
    // The last case left a plain file under this name, and a folder cannot be created until it is
    // gone.
    std::filesystem::remove_all(Resources());
    std::filesystem::create_directories(Resources());
}

TEST_F(KRNStartup, EnteringAndLeavingTwiceDoesNothingMore) {
    KRN::EnterKRN();
    KRN::EnterKRN();
    const std::vector<std::string> chain = KRN::StringFileChain();
    EXPECT_EQ(std::count(chain.begin(), chain.end(), "KRNCore"), 1);
    EXPECT_TRUE(KRN::IsKRNEntered());
    KRN::ExitKRN();
    KRN::ExitKRN();
    EXPECT_FALSE(KRN::IsKRNEntered());
    const std::vector<std::string> after = KRN::StringFileChain();
    EXPECT_EQ(std::count(after.begin(), after.end(), "KRNCore"), 0);
}

TEST_F(KRNStartup, EnteringReadsTheInputPreferences) {
    KRN::SetPrefAsBoolean("CommandClickIsRightClick", false);
    KRN::SetPrefAsBoolean("RemapCommandToControl", true);
    // Set against the stored preference, so that false afterwards can only come from EnterKRN
    // reading it.
    KRN::mCommandClickIsRightClick = true;
    KRN::EnterKRN();
    EXPECT_FALSE(KRN::mCommandClickIsRightClick);
    EXPECT_TRUE(KRN::mRemapCommandToControl);
    KRN::SetRemapCommandToControl(false);
    KRN::mCommandClickIsRightClick = true;
    KRN::ExitKRN();
}

// The soft limit ends as the larger of its old value and the request, the request first cut to the
// hard limit: 256 becomes 2048, 4096 stays, and with a hard limit of 1500 the result is 1500. The
// hard limit itself must not move.
TEST_F(KRNStartup, OpenFileLimitIsOnlyRaised) {
    struct Case {
        const char* name;
        rlim_t soft;
        rlim_t hard;
        rlim_t expected;
    };
    rlimit original;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    const rlim_t hard = original.rlim_max == RLIM_INFINITY ? 1 << 20 : original.rlim_max;
    // The never-lowered case needs a soft limit of 4096, which setrlimit refuses above the hard
    // one.
    ASSERT_GE(hard, 4096u) << "the test needs a hard limit of at least 4096";
    const Case cases[] = {
        {"raised to 2048", 256, hard, 2048},
        {"never lowered", 4096, hard, 4096},
        {"capped at the hard limit", 256, 1500, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In a child: a lowered hard limit cannot be raised again.
        const int status = vx::testing::RunInChild([&c] {
            // Distinct statuses tell the failures apart: 2 for the preparation, 3 for the call
            // under test, 1 for a wrong limit.
            rlimit set{c.soft, c.hard};
            if (setrlimit(RLIMIT_NOFILE, &set) != 0)
                return 2;
            if (!KRN::SetOSXOpenFileLimit(2048))
                return 3;
            rlimit now;
            getrlimit(RLIMIT_NOFILE, &now);
            return now.rlim_cur == c.expected && now.rlim_max == c.hard ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
    }
}

// Records the messages of a window.
std::vector<std::pair<UINT, WPARAM>> sMessages;

LRESULT RecordingProcedure(HWND window, UINT message, WPARAM first, LPARAM second) {
    if (message == WM_ACTIVATEAPP || message == WM_CLOSE)
        sMessages.push_back({message, first});
    return DefWindowProcA(window, message, first, second);
}

class KRNStartupWindows : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        sMessages.clear();
        tagWNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &RecordingProcedure;
        windowClass.lpszClassName = "StartupTestWindow";
        RegisterClassA(&windowClass);
        mMain = CreateWindowExA(0, "StartupTestWindow", "Game", WS_OVERLAPPED, 0, 0, 64, 48, nullptr, nullptr,
                                nullptr, nullptr);
        // The shell must have taken this window as its main one; activation and quit are addressed
        // to the main window, so the tests would mean nothing otherwise.
        ASSERT_EQ(HWND_Mac::GetMainHWND(), mMain);
        mHostWindow = HWND_Mac::FromHandle(mMain)->HostWindow()->Id();
        tagMSG msg;
        // Messages queued while the window was made are thrown away, so that the first one a test
        // peeks at comes from its own event.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override {
        DestroyWindow(mMain);
        tagMSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        StartupFixture::TearDown();
    }
    HWND mMain = nullptr;
    uint32_t mHostWindow = 0;
};

// The false result means that the event stays open to other handlers. The window's procedure is
// called during MacEventHandler itself: the test never runs a message loop, yet the two messages
// are recorded.
TEST_F(KRNStartupWindows, ActivationSendsActivateAppAndLeavesTheEventToOthers) {
    vx::host::Event event;
    event.kind = vx::host::EventKind::kWindowDeactivated;
    event.window = mHostWindow;
    EXPECT_FALSE(KRN::MacEventHandler(event, nullptr));
    EXPECT_TRUE(KRN::mAppSuspended);
    event.kind = vx::host::EventKind::kWindowActivated;
    EXPECT_FALSE(KRN::MacEventHandler(event, nullptr));
    EXPECT_FALSE(KRN::mAppSuspended);
    // Another program's window, or none, tells the main window nothing.
    event.window = mHostWindow + 1000;
    EXPECT_FALSE(KRN::MacEventHandler(event, nullptr));
    // wParam is 0 for losing and 1 for gaining the activation. The third event, with a foreign
    // window id, adds no entry.
    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_ACTIVATEAPP, 0}, {WM_ACTIVATEAPP, 1}};
    EXPECT_EQ(sMessages, expected);
}

bool sVertexBuffers = true;
bool GetVertexBuffers() {
    return sVertexBuffers;
}
void SetVertexBuffers(bool on) {
    sVertexBuffers = on;
}

// The modifiers are compared as a whole, so one more, even Caps Lock, makes another key. The
// pictures column is a running total of files on the desktop: it goes from 1 to 2 with
// Control-Shift-3 and stays at 2 for the refused keys, so the order of the cases counts.
TEST_F(KRNStartupWindows, ScreenshotAndVertexBufferKeysNeedTheirExactModifiers) {
    using vx::host::kModifierCapsLock;
    using vx::host::kModifierCommand;
    using vx::host::kModifierControl;
    using vx::host::kModifierOption;
    using vx::host::kModifierShift;
    struct Case {
        const char* name;
        uint8_t keyCode;
        uint16_t modifiers;
        bool taken;
        int pictures;
    };
    const Case cases[] = {
        {"Command-Shift-3", KRN::kKeyCode3, kModifierCommand | kModifierShift, true, 1},
        {"Control-Shift-3", KRN::kKeyCode3, kModifierControl | kModifierShift, true, 2},
        {"Command-Option-Shift-3", KRN::kKeyCode3, kModifierCommand | kModifierOption | kModifierShift, false,
         2},
        {"with Caps Lock", KRN::kKeyCode3, kModifierCommand | kModifierShift | kModifierCapsLock, false, 2},
        {"Command-3", KRN::kKeyCode3, kModifierCommand, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vx::host::Event event;
        event.kind = vx::host::EventKind::kKeyDown;
        event.keyCode = c.keyCode;
        event.modifiers = c.modifiers;
        EXPECT_EQ(KRN::MacEventHandler(event, nullptr), c.taken);
        EXPECT_EQ(static_cast<int>(vx::testing::FolderNames(Desktop()).size()), c.pictures);
    }
    vx::host::Event key;
    key.kind = vx::host::EventKind::kKeyDown;
    key.keyCode = KRN::kKeyCodeV;
    key.modifiers = kModifierCommand | kModifierShift;
    EXPECT_FALSE(KRN::MacEventHandler(key, nullptr)) << "no switch handed over yet";
    // Without a switch the key is left to others; with one, each press reads the state and sets
    // the opposite: on, off, on.
    KRN::SetVertexBufferSwitch(&GetVertexBuffers, &SetVertexBuffers);
    EXPECT_TRUE(KRN::MacEventHandler(key, nullptr));
    EXPECT_FALSE(sVertexBuffers);
    EXPECT_TRUE(KRN::MacEventHandler(key, nullptr));
    EXPECT_TRUE(sVertexBuffers);
    KRN::SetVertexBufferSwitch(nullptr, nullptr);
}

// The handler installed last is asked first: Morphery's sees the quit before the shell's default.
// While there is a main window it posts WM_CLOSE to it; without one it passes, and the default
// quits the loop. Installed the other way round, the default would answer first.
TEST_F(KRNStartupWindows, QuitClosesTheMainWindowOrQuitsTheLoop) {
    KRN::InstallCommandHandler(&KRN::DefaultCommandHandler);
    KRN::InstallCommandHandler(&Morphery::CommandHandler);
    vx::host::Event quit;
    quit.kind = vx::host::EventKind::kQuit;
    EXPECT_TRUE(KRN::MacEventHandler(quit, nullptr));
    tagMSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(msg.hwnd, mMain);
    // Without a main window the shell's own handler quits the message loop.
    DestroyWindow(mMain);
    // Cleared so that TearDown does not destroy the same window a second time.
    mMain = nullptr;
    EXPECT_TRUE(KRN::ProcessCommand(KRN::kCommandQuit));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(KRN::ProcessCommand(0x61626364));
}

// The end a session asks for quits the loop at once, whatever the application's command handler would do
// with a quit (Morphery's asks its question through WM_CLOSE to the main window).
TEST_F(KRNStartupWindows, TheSessionsEndQuitsTheLoopWithoutTheApplicationsQuestion) {
    KRN::InstallCommandHandler(&KRN::DefaultCommandHandler);
    KRN::InstallCommandHandler(&Morphery::CommandHandler);
    vx::host::Event end;
    end.kind = vx::host::EventKind::kTerminate;
    // The main window still exists, so a quit command would end as WM_CLOSE in the queue; WM_QUIT
    // with an exit code of 0 and nothing after it shows that Morphery's command handler was not
    // asked.
    EXPECT_TRUE(KRN::MacEventHandler(end, nullptr));
    tagMSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "nothing for the main window";
}

} // namespace

// The installer's shell: no switch is ever handed over. The switch is process-wide, so the test runs in a
// program of its own, where no other test handed one over before.
class InstallerFormShell : public KRNStartupWindows {};

TEST_F(InstallerFormShell, WithoutASwitchOnlyTheScreenshotKeysAreHandled) {
    // The body runs twice. The first program only starts itself anew for this test and checks the
    // exit status, which is 0 when the checks below held there; the second falls through to them.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    using vx::host::kModifierCommand;
    using vx::host::kModifierControl;
    using vx::host::kModifierShift;
    struct Case {
        const char* name;
        uint8_t keyCode;
        uint16_t modifiers;
        bool taken;
        int pictures;
    };
    // The V key is tried before and after the screenshots and refused both times; the desktop goes
    // from 0 to 2 pictures through the two screenshot keys alone.
    const Case cases[] = {
        {"Command-Shift-V", KRN::kKeyCodeV, kModifierCommand | kModifierShift, false, 0},
        {"Command-Shift-3", KRN::kKeyCode3, kModifierCommand | kModifierShift, true, 1},
        {"Control-Shift-3", KRN::kKeyCode3, kModifierControl | kModifierShift, true, 2},
        {"Command-Shift-V again", KRN::kKeyCodeV, kModifierCommand | kModifierShift, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vx::host::Event event;
        event.kind = vx::host::EventKind::kKeyDown;
        event.keyCode = c.keyCode;
        event.modifiers = c.modifiers;
        EXPECT_EQ(KRN::MacEventHandler(event, nullptr), c.taken);
        EXPECT_EQ(static_cast<int>(vx::testing::FolderNames(Desktop()).size()), c.pictures);
    }
}
