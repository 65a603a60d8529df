// The application's own start-up on the sample game, each case in a test process of its own (the program
// starts once per process): the language and input-method switches, the loading screen and its bar through
// the seven loading ticks, the refusals beside another copy or the game, the device size chosen from the
// stored display preferences, the activation message and the crash message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/core/application/JQAppMessages.h"
#include "app/core/application/JQUIController.h"
#include "app/screens/JQConfirmationDialog.h"
#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "app/core/application/tests/program/JQAppFWStartupSupport.h"
#include "family/common/QVAppCommon.h"
#include "family/config/QVConfigurationManager.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer2.h"
#include "framework/VXWinMgr.h"
#include "host/VXPreferences.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "shell/KRNAlert.h"
#include "shell/KRNPreferences.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXChildProcess.h"
#include "text/KJLanguageManager.h"
#include "ui/core/library/VXWinIMEProxy.h"
#include "ui/core/library/VXWinIMEServer.h"

namespace nPendra {
// Declared here because the loading-bar test reads and sets it. Type and namespace must match the
// definition; a wrong type would not be caught at link time.
extern int32_t mLoadingBarWidth;
}

namespace {

using nPendra::cJQAppFW;
using nPendra::programtest::Program;
using nPendra::programtest::tProgramOptions;

// Looked up as a direct child of the main window. Start-up tests use its presence or absence to
// tell whether loading began or ended.
constexpr uint32_t kLoadingScreenId = 1;
using namespace nPendra::startuptest;

// Filled by `RecordAlert`. Each case runs in its own process, so the list starts empty and its
// size counts that case's boxes.
std::vector<vx::host::Alert> sAlerts;

// Keeps a copy of the alert for later checks and answers 0 at once. It is a plain function, hence
// the global list.
size_t RecordAlert(const vx::host::Alert& alert) {
    sAlerts.push_back(alert);
    return 0;
}

TEST(JQAppFWStartup, TheLanguageAndInputMethodSwitches) {
    // The command line also serves as the case's trace name. The second literal is split because
    // the `a` of `ais` is a hex digit and would otherwise be read as part of the escape `\xA7`.
    // Language 3 comes from the switch; 1 is the result when the switch is absent or its name is
    // not accepted.
    const struct {
        const char* commandLine;
        uint32_t language;
        bool inputMethods;
    } cases[] = {
        {"-l:French", 3, true},
        // Not an English language name: the game's registry value decides.
        {"-l:Fran\xC3\xA7"
         "ais -IME:Off",
         1, false},
        {"-IME:yes", 1, true},
        {"-IME:DISABLED", 1, false},
        {"", 1, true},
    };
    // Built in table order, because a child process gets only an index and uses it on `cases`.
    std::vector<std::string> names;
    for (const auto& c : cases) {
        names.emplace_back(c.commandLine);
    }
    // In the parent this only starts one process per name; the body runs in the child, for its
    // single index.
    ForEachCaseInNewProcess(names, [&](size_t index) {
        const auto& c = cases[index];
        tProgramOptions options;
        options.commandLine = c.commandLine;
        Program program(options);
        ASSERT_TRUE(program.Started()) << "run the tests under xvfb-run -a";
        ASSERT_NE(KJ::LM(), nullptr);
        EXPECT_EQ(KJ::LM()->GetCurrentLanguage(), c.language);
        // The server and the proxy must come and go together: with `-IME:Off` or `-IME:DISABLED`
        // neither is a service, otherwise both are.
        EXPECT_EQ(program.IsService(cIVXWinIMEServer::kServiceID), c.inputMethods);
        EXPECT_EQ(program.IsService(cIVXWinIMEProxy::kServiceID), c.inputMethods);
    });
}

TEST(JQAppFWStartup, TheLoadingBarAdvancesOverSevenTicksToTheMainMenu) {
    ForEachCaseInNewProcess({"sample with its UI package"}, [](size_t) {
        tProgramOptions options;
        options.applicationData = true;
        Program program(options);
        ASSERT_TRUE(program.Started()) << "run the tests under xvfb-run -a";
        cJQAppFW& app = program.App();
        // The cast gives null both when there is no main window and when it is of another type, so
        // one assertion covers the two.
        auto* controller = dynamic_cast<nPendra::cJQUIController*>(MainWindow());
        ASSERT_NE(controller, nullptr) << "the UI controller is not the main window";
        ASSERT_TRUE(app.IsLoading());
        ASSERT_EQ(app.LoaderStage(), 0);

        // The loading screen, centred on the canvas's client area, and its bar cut to 5.
        cIVXWin* screen = controller->GetChildWindowFromID(kLoadingScreenId);
        ASSERT_NE(screen, nullptr) << "no loading screen";
        cKJAutoRefCount<nVXGraphic4::cICanvas> canvas;
        // The smart pointer receives the reference directly, so no separate `Release()` follows.
        ASSERT_TRUE(program.Framework().GetSystemService(
            nVXGraphic4::cICanvas::kServiceID, nVXGraphic4::cICanvas::kIID, canvas.AsPPVoidParam()));
        const cKJRect client = canvas->ScreenSpaceClientRect();
        const cKJRect area = screen->GetArea();
        // A client area of 1024 by 768 would put the screen at left (1024 - 800) / 2 = 112 and top
        // (768 - 600) / 2 = 84; one of 800 by 600 would put it at 0, 0.
        EXPECT_EQ(area.left, (client.Width() - 800) / 2);
        EXPECT_EQ(area.top, (client.Height() - 600) / 2);
        // The sample's bar is 400 wide; the widths below are those of a bar of 300.
        // The editor's configuration folder comes before the game's, and the sample has it, with the rules.
        cKJString config;
        ASSERT_TRUE(QV::Dir(0xCC9F7591, &config, true, false));
        EXPECT_EQ(std::string(config.ToChar()), program.Layout().resDir + "VNConfig/");
        std::vector<cKJString> rules;
        QV::DirList(cQVConfigurationManager::kRulesDirID, &rules, true, false);
        // Has to stop the case when the list is empty, since the next lines read its first entry.
        // That entry shows which folder comes first.
        ASSERT_FALSE(rules.empty());
        EXPECT_EQ(std::string(rules[0].ToChar()), program.Layout().resDir + "VNConfig/Graphics Rules.sgr");
        EXPECT_TRUE(std::filesystem::is_regular_file(rules[0].ToChar()));
        EXPECT_EQ(nPendra::mLoadingBarWidth, 400);
        // `BarWidth()` returns -1 when the window or bar is missing, so this also proves that the
        // bar exists.
        EXPECT_EQ(BarWidth(), 5);
        // Set before the first tick, so that the ticks work from 300 and not from the sample's own
        // width.
        nPendra::mLoadingBarWidth = 300;

        // Lives on the stack, which works because its `AddRef` and `Release` return fixed numbers
        // and never delete it. It is destroyed before `program`, so it must be taken off the
        // message server before the case ends.
        FinishedCounter counter;
        ASSERT_NE(KJ::MS2(), nullptr);
        KJ::MS2()->AddNotification(&counter, kLoadingFinished);
        // As shares of 300 these are 20, 30, 40, 60, 80 and 100 percent, so the steps are not
        // even.
        const int32_t widths[] = {60, 90, 120, 180, 240, 300};
        // Each tick moves the loader on by one stage: frame 0 leaves stage 1 and width 60, frame 5
        // leaves stage 6 and width 300.
        for (uint32_t frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_TRUE(app.OnTick(frame));
            EXPECT_EQ(app.LoaderStage(), int32_t(frame + 1));
            EXPECT_EQ(BarWidth(), widths[frame]);
        }
        // The bar is full now, yet loading is not finished: no message has gone out and the
        // controller is still in its start-up mode.
        EXPECT_EQ(counter.count, 0);
        EXPECT_EQ(controller->CurrentMode(), nPendra::cIJQUIController::kUIModeStartup);

        // The seventh: loading has finished, the loading screen is gone and the controller has the main
        // menu, in the same tick.
        app.OnTick(6);
        EXPECT_FALSE(app.IsLoading());
        EXPECT_EQ(app.LoaderStage(), -1);
        EXPECT_EQ(counter.count, 1);
        EXPECT_EQ(controller->GetChildWindowFromID(kLoadingScreenId), nullptr);
        EXPECT_EQ(controller->CurrentMode(), nPendra::cIJQUIController::kUIModeMain);
        // One more tick after the end shows that the message is sent once and not on each later
        // tick.
        app.OnTick(7);
        EXPECT_EQ(counter.count, 1);
        KJ::MS2()->RemoveNotification(&counter, kLoadingFinished);
    });
}

TEST(JQAppFWStartup, AnotherCopyOrTheGameRunningIsRefusedWithItsText) {
    // The instance lock is held in all three cases. The second also holds the game's lock and
    // expects the text about the game, so that check wins over the one for another copy. A null
    // `crash` means the crash text is not compared.
    const struct {
        const char* name;
        bool game;
        bool thai;
        const char* message;
        const char* caption;
        const char* crash;
    } cases[] = {
        {"another copy", false, false, "Morphery is already running.", "Morphery",
         "Morphery has met a problem and has to close. We are sorry."},
        {"another copy and the game", true, false, "Please quit The Kivos 2 before starting Morphery.",
         "Morphery", nullptr},
        {"Thai texts lose their zero-width spaces", false, true, "Another copy runs", "Morphery",
         "It crashed"},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) {
        names.emplace_back(c.name);
    }
    ForEachCaseInNewProcess(names, [&](size_t index) {
        const auto& c = cases[index];
        // Declared before `program`, so both locks are still held while it starts and until after
        // it is destroyed. They are pointers because the children that hold them are created only
        // in `beforeStart`.
        std::unique_ptr<LockHolder> instance;
        std::unique_ptr<LockHolder> game;
        tProgramOptions options;
        options.commandLine = c.thai ? "-l:Thai" : "";
        options.applicationData = true;
        options.beforeStart = [&](const nQVSampleGame::tLayout&) {
            instance = std::make_unique<LockHolder>(cJQAppFW::kInstanceMutexName);
            if (c.game) {
                game = std::make_unique<LockHolder>(cJQAppFW::kGameMutexName);
            }
        };
        if (c.thai) {
            // Registering needs the resource manager, so it waits for this hook. The package goes
            // in front of the others so that its texts are found first. The stored "Another",
            // zero-width space, " copy runs" must then reach the box as "Another copy runs".
            options.afterPreFrameWorkInit = [](const nQVSampleGame::tLayout& layout) {
                const std::string path = layout.userDataDir + "SpacedTexts.package";
                EXPECT_TRUE(WriteSpacedTexts(path) && RegisterInFront(path));
            };
        }
        // The hook covers only the construction of `program`, where the refusal box appears.
        KRN::SetAlertAnswerHook(&RecordAlert);
        Program program(options);
        KRN::SetAlertAnswerHook(nullptr);
        // A start that was never attempted would also leave `Started()` false, so the attempt is
        // checked first.
        ASSERT_TRUE(program.Tried());
        // If the child could not take the lock, there would be nothing to refuse, and the checks
        // below would mislead.
        ASSERT_TRUE(instance != nullptr && instance->Held());
        EXPECT_FALSE(program.Started());
        EXPECT_EQ(program.ReturnCode(), -1);
        // Passes with no main window at all, or with one that has no loading screen.
        EXPECT_EQ(MainWindow() != nullptr ? MainWindow()->GetChildWindowFromID(kLoadingScreenId) : nullptr,
                  nullptr)
            << "the start-up went on after the box";
        // Exactly one box: a second refusal after the first would fail here, and an empty list
        // must not be indexed.
        ASSERT_EQ(sAlerts.size(), 1u);
        EXPECT_EQ(sAlerts[0].explanation, c.message);
        EXPECT_EQ(sAlerts[0].title, c.caption);
        // The crash text has to be in place even though the start was refused.
        if (c.crash != nullptr) {
            EXPECT_STREQ(gErrorDialogTextException.ToChar(), c.crash);
        }
    });
}

TEST(JQAppFWStartup, TheWindowSizeComesFromTheStoredPreferencesAndTheDisplay) {
    // A stored size equal to the display's falls back to 800 by 600, while 1024 by 768 is kept on
    // the larger display.
    const struct {
        const char* name;
        int displayWidth, displayHeight;
        int16_t width, height;
        int32_t chosenWidth, chosenHeight;
    } cases[] = {
        {"1024 x 768 on a 1024 x 768 display", 1024, 768, 1024, 768, 800, 600},
        {"800 x 600 on a 1280 x 1024 display", 1280, 1024, 800, 600, 800, 600},
        {"1024 x 768 on a 1280 x 1024 display", 1280, 1024, 1024, 768, 1024, 768},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) {
        names.emplace_back(c.name);
    }
    // The parent has its own loop because each child also needs the name of its display, which
    // `ForEachCaseInNewProcess` does not pass on.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        // Each case on an X server of its display size.
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            // Lives until the end of this iteration, so the server outlasts the child, whose
            // result is awaited below.
            OwnDisplay display(cases[i].displayWidth, cases[i].displayHeight);
            ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (Debian package xvfb)";
            EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(
                          {{"case", std::to_string(i)}, {"display", display.Name()}}),
                      0);
        }
        // Keeps the parent from reaching the call below, which would start every case again
        // without a display.
        return;
    }
    // Reached only in a child, where it runs the body for the handed-over index. `DISPLAY` has to
    // be set before `Program` starts, since the window is created on that server.
    ForEachCaseInNewProcess(names, [&](size_t index) {
        const auto& c = cases[index];
        ::setenv("DISPLAY", vx::testing::ChildSetting("display"), 1);
        // The program's preference store, in the test's home, as the program entry loads it.
        std::unique_ptr<vx::host::Preferences> store;
        tProgramOptions options;
        // The preferences must be stored before the start-up reads them. `store` is declared
        // outside because only a raw pointer to it is registered, and it has to outlive `program`.
        options.beforeStart = [&](const nQVSampleGame::tLayout&) {
            store = std::make_unique<vx::host::Preferences>("MorpheryStartupTests");
            store->Load();
            KRN::SetPreferencesStore(store.get());
            KRN::SetPrefAsSInt32("GameDisplayMode", 2);
            KRN::SetPrefAsSInt16("GameDisplayWidth", c.width);
            KRN::SetPrefAsSInt16("GameDisplayHeight", c.height);
            ASSERT_TRUE(KRN::FlushPreferencesToDisk());
            // Reads back with a default of 0, so a value that was not stored can't pass for the
            // wanted width.
            ASSERT_EQ(KRN::GetPrefAsSInt16("GameDisplayWidth", 0), c.width);
        };
        Program program(options);
        ASSERT_TRUE(program.Started());
        cKJAutoRefCount<nVXGraphic4::cICanvas> canvas;
        ASSERT_TRUE(program.Framework().GetSystemService(
            nVXGraphic4::cICanvas::kServiceID, nVXGraphic4::cICanvas::kIID, canvas.AsPPVoidParam()));
        const cKJRect client = canvas->ScreenSpaceClientRect();
        EXPECT_EQ(client.Width(), c.chosenWidth);
        EXPECT_EQ(client.Height(), c.chosenHeight);
        // The chosen width is also the smallest the client area may have.
        EXPECT_EQ(canvas->MinimumClientAreaSize().cx, c.chosenWidth);
    });
    // The store is destroyed with the body above, so the registered pointer is cleared once the
    // body has returned, whether it finished or stopped at an assertion.
    KRN::SetPreferencesStore(nullptr);
}

TEST(JQAppFWStartup, TheActivationMessageRaisesTheWindowAndOnceLoadedSaysAnotherCopyWasStarted) {
    ForEachCaseInNewProcess({"sample with its UI package"}, [](size_t) {
        tProgramOptions options;
        options.applicationData = true;
        Program program(options);
        ASSERT_TRUE(program.Started()) << "run the tests under xvfb-run -a";
        cJQAppFW& app = program.App();
        const UINT activation = app.ActivationMessage();
        ASSERT_NE(activation, 0u);
        bool handled = false;
        // The neighbouring number stands for a message the application does not handle: the result
        // is 0 and `handled` stays false.
        EXPECT_EQ(app.WindowProcW32(nullptr, activation + 1, 0, 0, handled), 0);
        EXPECT_FALSE(handled);

        // While loading: handled, no dialog.
        {
            // Armed for this block only. Since no dialog begins, it must be gone before the second
            // one is set up below.
            vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kYesOKButtonID);
            EXPECT_EQ(app.WindowProcW32(nullptr, activation, 0, 0, handled), 0);
            EXPECT_TRUE(handled);
            EXPECT_FALSE(answer.Began());
        }
        // Seven ticks are what loading takes; with fewer, the activation below would still count
        // as arriving during loading.
        for (uint32_t frame = 0; frame < 7; ++frame) {
            app.OnTick(frame);
        }
        ASSERT_FALSE(app.IsLoading());
        vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kYesOKButtonID);
        std::string shown;
        // The text is read before the button is pressed, while the dialog is still there. If the
        // text window is missing, `Caption` gives "<no window>" and the comparison fails.
        answer.beforePress = [&](cIVXWin* window) {
            shown =
                Caption(window->GetChildWindowFromIDRecursive(nPendra::cConfirmationDialog::kMessageTextID));
        };
        // The call during loading left this true, so without the reset the check below would prove
        // nothing.
        handled = false;
        EXPECT_EQ(app.WindowProcW32(nullptr, activation, 0, 0, handled), 0);
        EXPECT_TRUE(handled);
        EXPECT_TRUE(answer.Pressed());
        EXPECT_EQ(shown, "Morphery is already running.");
    });
}

// The pointer itself is volatile, so the compiler has to load it and can't treat the write as a
// known null access and drop it.
int* volatile sNull = nullptr;

// Kept out of line and free of the address and undefined-behaviour checks, so that the write ends
// in a real signal and not in a sanitizer report.
__attribute__((noinline, no_sanitize("address", "undefined"))) void DereferenceNull() {
    *sNull = 1;
}

// Descriptor of the notes file, global because the alert hook can't capture anything. It stays -1
// until the child opens the file.
int sNotes = -1;

// Writes one line per alert straight to the descriptor, so nothing is left in a stream buffer when
// the process dies.
size_t NoteAlert(const vx::host::Alert& alert) {
    const std::string line = "alert:" + alert.title + ":" + alert.explanation + "\n";
    // A failed write doesn't change the answer; the parent notices the missing line when it
    // compares the notes.
    if (::write(sNotes, line.data(), line.size()) < 0) {
        return 0;
    }
    return 0;
}

TEST(JQAppFWStartup, ACrashShowsTheCrashMessageAfterTheReportUnlessQuiet) {
    // `alert` is everything the notes file must hold after its first line. With `-quietCrash` that
    // is nothing, but a report is expected in both cases.
    const struct {
        const char* commandLine;
        const char* alert;
    } cases[] = {
        {"", "alert:Morphery:Morphery has met a problem and has to close. We are sorry.\n"},
        {"-quietCrash", ""},
    };
    vx::testing::TempDir temp;
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].commandLine);
            const std::string notes = temp / ("notes" + std::to_string(i));
            // The crashed process ends with the signal.
            EXPECT_EQ(
                vx::testing::RunCurrentTestInNewProcess({{"case", std::to_string(i)}, {"notes", notes}}), -1);
            // The first line names the user-data folder; the rest are the alerts.
            std::ifstream file(notes);
            std::string home;
            std::getline(file, home);
            // The extra parentheses around the first iterator keep this from being parsed as a
            // function declaration. Reading by characters keeps the line ends, which the expected
            // text includes.
            const std::string alerts((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
            EXPECT_EQ(alerts, cases[i].alert);
            // Must come before `substr(5)`, which throws on an empty line. The line is empty when
            // the child stopped before writing it.
            ASSERT_EQ(home.rfind("user:", 0), 0u) << "the program did not start";
            size_t reports = 0;
            std::error_code error;
            // With the error code, a missing folder gives an empty range, so the count stays 0 and
            // the check below reports it.
            for (const auto& entry : std::filesystem::directory_iterator(home.substr(5), error)) {
                // `rfind` with position 0 tests for a prefix, so other files in the folder are not
                // counted.
                reports += entry.path().filename().string().rfind("QV2Morphery ", 0) == 0 ? 1 : 0;
            }
            EXPECT_EQ(reports, 1u) << "one report in the user-data folder";
            // The crashed process could not remove its home.
            const std::string root = home.substr(5, home.find("/Documents/") - 5);
            // `root` is the part before `/Documents/`: for `user:/tmp/x/Documents/` the match is
            // at 11, and 11 - 5 = 6 characters give `/tmp/x`. The recursive delete runs only for a
            // path that begins with `/tmp/`.
            if (root.find("/tmp/") == 0) {
                std::filesystem::remove_all(root, error);
            }
        }
        return;
    }
    // From here on only the child runs, with the index and notes path it was handed.
    const auto& c = cases[std::stoul(vx::testing::ChildSetting("case"))];
    sNotes = ::open(vx::testing::ChildSetting("notes"), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(sNotes, 0);
    tProgramOptions options;
    options.commandLine = c.commandLine;
    options.applicationData = true;
    Program program(options);
    ASSERT_TRUE(program.Started());
    // Set after the start, so the notes hold only alerts raised from here on.
    KRN::SetAlertAnswerHook(&NoteAlert);
    const std::string line = "user:" + program.Layout().userDataDir + "\n";
    // Written before the crash, because the parent needs the folder to look for the report and to
    // clean up afterwards.
    ASSERT_EQ(::write(sNotes, line.data(), line.size()), ssize_t(line.size()));
    // Does not come back. If it did, the child would end normally and the parent's expected result
    // of -1 would fail.
    DereferenceNull();
}

} // namespace
