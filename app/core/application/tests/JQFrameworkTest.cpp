// The program's entry on a real cJQFramework, each case in a child process of its own (WinMain's two
// objects and the framework's state are the process's): the memory-report switch, the quit code, the
// graphics-error boxes and the message pump.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/core/application/JQAppFW.h"
#include "app/core/application/JQAppMessages.h"
#include "app/core/application/JQFramework.h"
#include "app/core/application/JQWinMain.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "shell/KRNAlert.h"
#include "shell/Win32Message.h"
#include "system/KJMemoryReport.h"
#include "testing/VXChildProcess.h"

namespace {

using nPendra::cJQAppFW;
using nPendra::cJQFramework;

// What the test application does in its Init.
enum class tInitAction { kQuit3, kGraphicsError, kD3DException };

// These four variables pass each case into the application and its outcome back out. They work
// because the test's lambda and WinMain run in the same child process. What a child writes stays
// in that child, so the next case starts again from these initial values.
tInitAction sAction = tInitAction::kQuit3;
int32_t sErrorCode = 0;
bool sShutdownRan = false;
std::string sAlertText;

// Joins both parts so that a search for the expected text succeeds whichever part holds it. A
// later alert overwrites an earlier one.
size_t RecordAlert(const vx::host::Alert& alert) {
    sAlertText = alert.message + alert.explanation;
    return 0;
}

// The application without the program's services: its start-up only does what the case asks.
class TestApp : public cJQAppFW {
public:
    TestApp() : cJQAppFW(kServiceID, "") {}
    void AddApplicationServicesHere() override {}
    void AddCOMDirectorsHere() override {}
    bool PreFrameWorkInit() override { return true; }
    // Runs the case's action inside the program's start-up. Quit(3) returns true as well, so the
    // case tests a quit from a start that succeeded, while the two throws leave Init without a
    // result.
    bool Init() override {
        switch (sAction) {
        case tInitAction::kQuit3:
            FrameWork()->Quit(3);
            return true;
        case tInitAction::kGraphicsError:
            throw nVXGraphic4::cError(sErrorCode);
        case tInitAction::kD3DException:
            throw nKJGraphic4::cD3DException(sErrorCode);
        }
        return true;
    }
    // The flag proves that the shutdown path was still taken after Init threw.
    bool PreFrameWorkShutdown() override {
        sShutdownRan = true;
        return true;
    }
    bool Shutdown() override { return true; }
};

cJQAppFW* MakeTestApp() {
    return new TestApp();
}

// Both hooks go in before WinMain, because the application is made and the alerts are raised while
// it runs. The command line is copied because WinMain takes a writable buffer.
int RunWinMain(const char* commandLine) {
    nPendra::SetApplicationMakerForTesting(&MakeTestApp);
    KRN::SetAlertAnswerHook(&RecordAlert);
    std::string text(commandLine);
    return WinMain(nullptr, nullptr, text.data(), 0);
}

// The switch is matched without regard to case and needs its dash: "-MEMORYREPORT" turns the
// report on, "/memoryReport" does not.
TEST(JQFramework, TheMemoryReportStaysOnOnlyWithTheSwitch) {
    const struct {
        const char* commandLine;
        bool on;
    } cases[] = {{"-memoryReport", true}, {"-MEMORYREPORT", true}, {"", false}, {"/memoryReport", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const int status = vx::testing::RunInChild([&] {
            sAction = tInitAction::kQuit3;
            RunWinMain(c.commandLine);
            // The report is asked here, in the child and after WinMain has returned, because its
            // state is gone with the process. The lambda's result becomes the status the parent
            // compares.
            return KJGetMemoryReport()->IsEnabled() ? 1 : 0;
        });
        EXPECT_EQ(status, c.on ? 1 : 0);
    }
}

TEST(JQFramework, AQuitWithThreeEndsWinMainWithThree) {
    EXPECT_EQ(vx::testing::RunInChild([] {
                  sAction = tInitAction::kQuit3;
                  return RunWinMain("");
              }),
              3);
}

// Codes 0, 1 and 2 have a text of their own, while 5 and -2 stand for codes without one and get
// the unknown-error text. A null text marks the exception case, whose expected text is built from
// a template.
TEST(JQFramework, GraphicsErrorsShowTheirTextEndWithMinusOneAndStillShutDown) {
    const struct {
        tInitAction action;
        int32_t code;
        const cKJString* text;
    } cases[] = {
        {tInitAction::kGraphicsError, 5, &gErrorDialogTextUnknownGfxError},
        {tInitAction::kGraphicsError, -2, &gErrorDialogTextUnknownGfxError},
        {tInitAction::kGraphicsError, 1, &gErrorDialogTextDirect3DCreateFailure},
        {tInitAction::kGraphicsError, 0, &gErrorDialogTextInternalDriverError},
        {tInitAction::kGraphicsError, 2, &gErrorDialogTextNoAdaptersFailure},
        {tInitAction::kD3DException, int32_t(0x8876086Cu), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const int status = vx::testing::RunInChild([&] {
            sAction = c.action;
            sErrorCode = c.code;
            const int result = RunWinMain("");
            std::string expected;
            if (c.text != nullptr) {
                expected = c.text->ToChar();
            } else {
                expected = gErrorDialogTextDirect3DException.ToChar();
                // The temporary exception lives to the end of this statement, so the text from
                // What() is still valid while it is copied in. A template without "%s" would make
                // replace throw, as find would return npos.
                expected.replace(expected.find("%s"), 2, nKJGraphic4::cD3DException(c.code).What());
            }
            if (sAlertText.find(expected) == std::string::npos) {
                return 10;
            }
            if (!sShutdownRan) {
                return 11;
            }
            // An exit status holds eight bits, so -1 would reach the parent as 255. The child
            // therefore compares the result itself and reports 0 for success, or a number that
            // names the failed check.
            return result == -1 ? 0 : 12;
        });
        EXPECT_EQ(status, 0) << "10: wrong text, 11: no shutdown, 12: not -1";
    }
}

// The pump on a framework of its own: ticking off waits for a message before any frame; ticking on
// dispatches the whole queue before the next frame.
class CountingFramework : public cJQFramework {
public:
    // Looks at the queue with PM_NOREMOVE, so the check takes nothing from the pump. The look has
    // to come before Quit, whose own message would otherwise count as one left over. Once set,
    // leftAtFrame stays set for later frames.
    bool OnIdle() override {
        MSG message{};
        leftAtFrame = leftAtFrame || PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != 0;
        ++frames;
        if (stopAfterFrame) {
            Quit(0);
        }
        return true;
    }
    int frames = 0;
    bool stopAfterFrame = false;
    bool leftAtFrame = false;
};

TEST(JQFramework, WithTickingOffNoFrameRunsUntilAMessageArrives) {
    EXPECT_EQ(vx::testing::RunInChild([] {
                  CountingFramework framework;
                  framework.ToggleTick(false);
                  // The clock starts before the thread does, so the poster's 100 ms lie wholly
                  // inside the measured time. The limit of 90 ms leaves a little room for timer
                  // rounding. Status 10 means that a frame ran, 11 that the loop ended early or
                  // with a code other than 7.
                  const auto start = std::chrono::steady_clock::now();
                  std::thread poster([] {
                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                      PostQuitMessage(7);
                  });
                  framework.Run();
                  poster.join();
                  const auto waited = std::chrono::steady_clock::now() - start;
                  if (framework.frames != 0) {
                      return 10;
                  }
                  return waited >= std::chrono::milliseconds(90) && cJQFramework::mnReturnCode == 7 ? 0 : 11;
              }),
              0);
}

TEST(JQFramework, WithTickingOnEveryQueuedMessageIsDispatchedBeforeTheNextFrame) {
    EXPECT_EQ(vx::testing::RunInChild([] {
                  CountingFramework framework;
                  framework.ToggleTick(true);
                  framework.stopAfterFrame = true;
                  // The whole queue is filled before Run starts. A pump that took one message per
                  // frame would reach its first frame with 999 left, and leftAtFrame would report
                  // it.
                  for (int i = 0; i < 1000; ++i) {
                      PostMessageA(nullptr, WM_USER + 1, WPARAM(i), 0);
                  }
                  framework.Run();
                  // The frame found the queue empty; its quit message ended the loop after it.
                  return framework.frames == 1 && !framework.leftAtFrame ? 0 : 10;
              }),
              0);
}

} // namespace
