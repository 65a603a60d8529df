#include "host/VXHostWindow.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostKeyboard.h"
#include "host/VXHostMessageBox.h"
#include "host/VXProcessLock.h"
#include "testing/VXChildProcess.h"

using vx::host::DisplayMode;
using vx::host::Event;
using vx::host::EventKind;
using vx::host::ScreenRect;
using vx::host::Window;
using vx::host::WindowFactory;
using vx::host::WindowStyle;

namespace {

// Each backend behind the same contract. The SDL one needs a display: run under xvfb-run, where a
// missing display fails the test.
std::unique_ptr<WindowFactory> MakeFactory(bool sdl) {
    // True picks SDL, whose result may be null when there is no display; the Null factory needs
    // none.
    if (sdl)
        return vx::host::CreateSDLWindowFactory();
    return std::make_unique<vx::host::NullWindowFactory>();
}

// GoogleTest builds a new fixture for each test and parameter, so a test starts with a factory
// that has no windows from another test in its order.
class VXHostWindows : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        mFactory = MakeFactory(GetParam());
        // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the tests can
        // use mFactory without checking it again.
        ASSERT_NE(mFactory, nullptr) << "no display: run the tests under xvfb-run";
    }
    // A fixture member outlives the locals of the test body, so windows made there are destroyed
    // before the factory that made them.
    std::unique_ptr<WindowFactory> mFactory;
};

} // namespace

TEST_P(VXHostWindows, WindowsKeepTheirBoundsTitleAndOrder) {
    // A default style leaves the window hidden, so the first window must be shown before it takes
    // a place in the order.
    WindowStyle style;
    std::unique_ptr<Window> first = mFactory->Create("First", ScreenRect{40, 50, 320, 240}, style);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(first->ContentBounds(), (ScreenRect{40, 50, 320, 240}));
    EXPECT_EQ(first->Title(), "First");
    EXPECT_TRUE(mFactory->FrontToBack().empty()) << "hidden windows are in no order";

    style.visible = true;
    std::unique_ptr<Window> second = mFactory->Create("Second", ScreenRect{100, 100, 200, 100}, style);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->Id(), second->Id());
    EXPECT_TRUE(second->IsVisible());
    // Showing a window puts it in front: the older window, shown last, comes before the second,
    // which was visible from its creation.
    first->Show();
    EXPECT_EQ(mFactory->FrontToBack(), (std::vector<uint32_t>{first->Id(), second->Id()}));
    second->Raise();
    EXPECT_EQ(mFactory->FrontToBack().front(), second->Id());
    // With two visible windows, lowering the front one must bring the other to the front.
    second->Lower();
    EXPECT_EQ(mFactory->FrontToBack().front(), first->Id());

    first->SetContentBounds(ScreenRect{10, 20, 300, 200});
    EXPECT_EQ(first->ContentBounds(), (ScreenRect{10, 20, 300, 200}));
    // The two escaped bytes are one accented letter in UTF-8, so the title has to come back byte
    // for byte and not pass through a narrower encoding.
    first->SetTitle("Renamed \xC3\xA9");
    EXPECT_EQ(first->Title(), "Renamed \xC3\xA9");
    // Hiding takes the window out of the order but does not destroy it; the second window keeps
    // its place.
    first->Hide();
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(mFactory->FrontToBack(), (std::vector<uint32_t>{second->Id()}));
    // Destroying a visible window must also remove it from the factory's order. The first window
    // still exists here but is hidden, so the list is empty.
    second.reset();
    EXPECT_TRUE(mFactory->FrontToBack().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, VXHostWindows, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The returned word ends the test's name, so a failure tells which
                             // backend broke the contract.
                             return info.param ? "SDL" : "Null";
                         });

TEST(VXHostDisplay, SDLReportsTheXServersScreen) {
    std::unique_ptr<vx::host::DisplayServices> display = vx::host::CreateSDLDisplayServices();
    ASSERT_NE(display, nullptr) << "no display: run the tests under xvfb-run";
    const uint32_t main = display->MainDisplay();
    // Fatal, because the checks below rely on it: 1 is the only screen's id, which makes 2 an id
    // that no display has.
    ASSERT_EQ(main, 1u);
    ScreenRect bounds;
    ASSERT_TRUE(display->Bounds(main, bounds));
    EXPECT_GT(bounds.width, 0);
    EXPECT_EQ(display->DesktopBounds(), bounds) << "one screen";
    DisplayMode current;
    ASSERT_TRUE(display->CurrentMode(main, current));
    EXPECT_EQ(current.width, bounds.width);
    EXPECT_EQ(current.bitsPerPixel, 32) << "the 24-bit screen has pixels of four bytes";
    EXPECT_FALSE(display->Modes(main).empty());
    EXPECT_FALSE(display->Bounds(2, bounds));
    // The mode asked for is the one just read from this display, so the refusal can't come from an
    // unsupported size or depth.
    EXPECT_FALSE(display->SetMode(main, current)) << "without a window SDL switches nothing";
    // Other test programs on the same X server click through its pointer: not while they do.
    const char* name = std::getenv("DISPLAY");
    // The display name is part of the lock's name, so runs on different X servers don't wait for
    // each other: \":99\" gives \"XInputTest:99\". An unset variable becomes empty text, since a
    // std::string can't be built from a null pointer. The alert test below builds the same name.
    vx::host::ProcessLock xInput(std::string("XInputTest") + (name ? name : ""));
    ASSERT_TRUE(xInput.Acquire());
    EXPECT_TRUE(display->WarpMouse(5, 6));
}

TEST(VXHostDisplay, NullRecordsSwitchesAndGamma) {
    vx::host::NullDisplayServices display;
    ScreenRect bounds;
    ASSERT_TRUE(display.Bounds(1, bounds));
    EXPECT_EQ(bounds, (ScreenRect{0, 0, 1024, 768}));
    // A refused mode must change nothing; the accepted one below is then seen through Bounds,
    // whose width goes from 1024 to 800.
    EXPECT_FALSE(display.SetMode(1, DisplayMode{333, 222, 32, 60, false})) << "not one of its modes";
    EXPECT_TRUE(display.SetMode(1, DisplayMode{800, 600, 32, 60, false}));
    ASSERT_TRUE(display.Bounds(1, bounds));
    EXPECT_EQ(bounds.width, 800);
    std::vector<float> levels;
    // The lambda holds levels by reference and is called during the gamma calls below, so the
    // vector has to stay alive until they are done.
    display.SetGammaObserver([&](float level) { levels.push_back(level); });
    display.SetGamma(0.25f);
    display.RestoreGammaForExit();
    // The second restore must report nothing, so the observer sees exactly two levels, 0.25 and
    // then 1.0. Both are exact in binary, so comparing floats for equality works.
    display.RestoreGammaForExit();
    EXPECT_EQ(levels, (std::vector<float>{0.25f, 1.0f}));
}

TEST(VXHostKeyboard, SDLLayoutTypesTheUSKeys) {
    std::unique_ptr<vx::host::KeyboardLayout> layout = vx::host::CreateSDLKeyboardLayout();
    ASSERT_NE(layout, nullptr);
    std::unique_ptr<vx::host::KeyboardLayout> us = vx::host::CreateUSKeyboardLayout();
    struct Case {
        uint8_t key;
        bool shift;
        char32_t character;
    };
    // One table serves both layouts. Key 0x18 appears twice to show what shift does: '=' without
    // it, '+' with it. The last two keys expect 0, the answer for a key that yields no character
    // here.
    const Case kCases[] = {{0x1B, false, '-'}, {0x18, false, '='}, {0x18, true, '+'},  {0x00, true, 'A'},
                           {0x12, false, '1'}, {0x12, true, '!'},  {0x2B, false, ','}, {0x2C, true, '?'},
                           {0x7A, false, 0},   {0x24, false, 0}};
    for (const Case& c : kCases) {
        // The key is turned into an int because a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << "key " << int(c.key) << " shift " << c.shift);
        EXPECT_EQ(layout->Character(c.key, c.shift), c.character);
        EXPECT_EQ(us->Character(c.key, c.shift), c.character);
    }
}

TEST(VXHostKeyboard, InjectedEventsComeBackFromTheSDLSource) {
    std::unique_ptr<vx::host::EventSource> source = vx::host::CreateSDLEventSource();
    ASSERT_NE(source, nullptr);
    Event drained;
    // Events already waiting, for instance from SDL's start, are thrown away; each poll below
    // expects the event just pushed to be the next one.
    while (source->PollEvent(drained)) {
    }
    Event key;
    key.kind = EventKind::kKeyDown;
    key.keyCode = 0x00;
    key.character = 'a';
    // The single push carries both key code and character, and the single poll must return them
    // joined in one event. A text event left over would spoil the following poll.
    ASSERT_TRUE(vx::host::PushEventAsSDL(key));
    Event event;
    ASSERT_TRUE(source->PollEvent(event));
    EXPECT_EQ(event.kind, EventKind::kKeyDown);
    EXPECT_EQ(event.keyCode, 0x00);
    EXPECT_EQ(event.character, U'a') << "the text input became the key's character";

    Event click;
    click.kind = EventKind::kMouseDown;
    click.button = 2;
    click.clickCount = 2;
    click.x = 11;
    click.y = 12;
    click.modifiers = vx::host::kModifierCommand;
    ASSERT_TRUE(vx::host::PushEventAsSDL(click));
    ASSERT_TRUE(source->PollEvent(event));
    EXPECT_EQ(event.kind, EventKind::kMouseDown);
    EXPECT_EQ(event.button, 2);
    EXPECT_EQ(event.clickCount, 2);
    EXPECT_EQ(event.x, 11);
    // Only the command bit is compared, so other modifier bits in the polled event don't matter.
    EXPECT_EQ(event.modifiers & vx::host::kModifierCommand, vx::host::kModifierCommand);

    // A move carries the button it drags.
    for (const uint8_t held : {uint8_t{1}, uint8_t{2}, uint8_t{0}}) {
        SCOPED_TRACE(int(held));
        Event move;
        move.kind = EventKind::kMouseMoved;
        // The order 1, 2, 0 matters: event is reused, so if a move without a button left the field
        // alone, it would still read 2 on the last turn.
        move.button = held;
        move.x = 30;
        move.y = 40;
        ASSERT_TRUE(vx::host::PushEventAsSDL(move));
        ASSERT_TRUE(source->PollEvent(event));
        EXPECT_EQ(event.kind, EventKind::kMouseMoved);
        EXPECT_EQ(event.button, held);
        EXPECT_EQ(event.x, 30);
    }

    Event wheel;
    wheel.kind = EventKind::kMouseWheel;
    // Half a step checks that fractions survive the trip through SDL and aren't rounded to whole
    // notches.
    wheel.wheelAmount = 0.5f;
    ASSERT_TRUE(vx::host::PushEventAsSDL(wheel));
    ASSERT_TRUE(source->PollEvent(event));
    EXPECT_EQ(event.kind, EventKind::kMouseWheel);
    EXPECT_EQ(event.wheelAmount, 0.5f);
    // Nothing may be left in the queue: each push above was matched by exactly one polled event.
    EXPECT_EQ(vx::host::DrainSDLEvents(), 0u);
}

TEST(VXHostKeyboard, TextEditsComeBackWithCursorAndSelectionCutOnACharacter) {
    std::unique_ptr<vx::host::EventSource> source = vx::host::CreateSDLEventSource();
    ASSERT_NE(source, nullptr);
    Event drained;
    while (source->PollEvent(drained)) {
    }
    // Eleven three-byte characters make 33 bytes: the event's field takes 32 of them without a terminator,
    // SDL's holds 31, so ten whole characters stay.
    std::string eleven;
    for (int i = 0; i < 11; ++i) {
        eleven += "\xE3\x81\x8B";
    }
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
        // Cursor and selection count characters, not bytes: the two-character case selects 2
        // although its text is 6 bytes long, and the cut case puts the cursor at 10, after 30
        // bytes.
        int32_t cursor;
        int32_t selection;
    };
    const Case cases[] = {
        {"one character", "\xE3\x81\x8B", "\xE3\x81\x8B", 1, 0},
        {"a selection", "\xE3\x81\x8B\xE3\x81\xAA", "\xE3\x81\x8B\xE3\x81\xAA", 0, 2},
        {"cut", eleven, eleven.substr(0, 30), 10, 0},
        {"ended", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Event edit;
        edit.kind = EventKind::kTextEditing;
        // No window with this id was made here; the number only has to come back unchanged.
        edit.window = 7;
        // The extra byte copies the terminator when the text is short. For the 33-byte text the
        // minimum is 32, which fills the field without a terminator and ends two bytes into the
        // eleventh character.
        std::memcpy(edit.text, c.text.data(), std::min(c.text.size() + 1, sizeof edit.text));
        edit.editCursor = c.cursor;
        edit.editSelection = c.selection;
        ASSERT_TRUE(vx::host::PushEventAsSDL(edit));
        Event event;
        ASSERT_TRUE(source->PollEvent(event));
        EXPECT_EQ(event.kind, EventKind::kTextEditing);
        EXPECT_EQ(event.window, 7u);
        // Building a string from the field reads up to a terminator, so the polled event must hold
        // one even where the pushed one didn't.
        EXPECT_EQ(std::string(event.text), c.expected);
        EXPECT_EQ(event.editCursor, c.cursor);
        EXPECT_EQ(event.editSelection, c.selection);
    }
    EXPECT_EQ(vx::host::DrainSDLEvents(), 0u);
}

// The SDL alert waits for the user: here xdotool is the user and presses Return, which takes the
// default button.
TEST(VXHostMessageBox, SDLAlertAnswersWithTheChosenButton) {
    ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed";
    // Other test programs on the same X server type into its windows too: one at a time.
    const char* display = std::getenv("DISPLAY");
    vx::host::ProcessLock xInput(std::string("XInputTest") + (display ? display : ""));
    ASSERT_TRUE(xInput.Acquire());
    // ShowSDLAlert blocks until a button is chosen, so it runs in a child while the parent stays
    // free to press the key.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        vx::host::Alert alert;
        alert.kind = vx::host::AlertKind::kCaution;
        alert.title = "VXHostAlertTest";
        alert.message = "Message";
        alert.explanation = "Explanation";
        alert.buttons = {"First", "Second", "Third"};
        alert.defaultButton = 1;
        // No button has this index, so an answer that was never written shows up as 109 or 119 in
        // the exit code.
        size_t chosen = 99;
        const bool shown = vx::host::ShowSDLAlert(alert, &chosen);
        // The exit code carries both results: the button's index plus 10 if the box was shown or
        // 20 if not, so the default button gives 11 or 21. _exit skips the exit handlers and
        // static destructors the child inherited from the test program.
        _exit(static_cast<int>(chosen) + (shown ? 10 : 20));
    }
    int status = 0;
    bool ended = false;
    for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
        // The box needs time to appear, and a key sent too early finds no window, so the press is
        // repeated for at least ten seconds in all.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Without a window manager xdotool finds the box by its class, not by its name.
        std::system("for w in $(xdotool search --classname '.*' 2>/dev/null); do "
                    "[ \"$(xdotool getwindowname $w 2>/dev/null)\" = VXHostAlertTest ] && "
                    "xdotool windowfocus --sync $w key Return; done > /dev/null 2>&1");
        // With WNOHANG, waitpid returns 0 while the child still runs; its process id comes back
        // once, when the child has ended.
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    // A child that never answered is killed and waited for before the assertions, so no box stays
    // on the shared display.
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the alert never took the key";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 21) << "no display: run the tests under xvfb-run";
    EXPECT_EQ(WEXITSTATUS(status), 11) << "Return chose the default button";
    EXPECT_EQ(vx::host::NullAlertAnswer(vx::host::Alert{}), 0u);
}

// An X server turns connections away while it resets, which it does each time its last client
// leaves, so a box can be refused for a moment even on a working display. Here the box's server is
// not running yet when the box is first tried: it starts once the box has been refused, and the box
// must still come up and take the key instead of answering for the user.
TEST(VXHostMessageBox, SDLAlertRefusedByTheServerIsTriedAgain) {
    ASSERT_EQ(std::system("command -v xdotool > /dev/null && command -v Xvfb > /dev/null"), 0)
        << "xdotool and Xvfb are needed";
    int number = 0;
    // The search starts at a number taken from the process id, to keep parallel runs apart, and
    // goes up to 899: process 1234 starts at 434. A number counts as free when neither its socket
    // nor its lock file exists.
    for (int n = 400 + static_cast<int>(getpid() % 400); n < 900 && number == 0; ++n) {
        const std::string id = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + id) &&
            !std::filesystem::exists("/tmp/.X" + id + "-lock"))
            number = n;
    }
    ASSERT_NE(number, 0) << "no free display number";
    const std::string display = ":" + std::to_string(number);
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(said[0]);
        // Standard error goes into the pipe so the parent can read when the box reports its
        // refusal.
        dup2(said[1], STDERR_FILENO);
        // Set in the child only, before the alert first connects; the parent's own display stays
        // as it was.
        setenv("DISPLAY", display.c_str(), 1);
        vx::host::Alert alert;
        alert.title = "VXHostAlertRetryTest";
        alert.message = "Message";
        alert.buttons = {"First", "Second"};
        alert.defaultButton = 1;
        size_t chosen = 99;
        const bool shown = vx::host::ShowSDLAlert(alert, &chosen);
        _exit(static_cast<int>(chosen) + (shown ? 10 : 20));
    }
    // Without closing this copy of the write end, the parent's read would never see the end of the
    // file if the child died early.
    close(said[1]);
    // The server starts only after the box was turned away once.
    std::string output;
    char buffer[256];
    // The whole output so far is searched, because the phrase may arrive split over two reads.
    while (output.find("trying again") == std::string::npos) {
        const ssize_t count = read(said[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        output.append(buffer, static_cast<size_t>(count));
    }
    // Not fatal, so the child is still collected further down when the phrase never came.
    EXPECT_NE(output.find("trying again"), std::string::npos) << output;
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        close(said[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // With -noreset the server doesn't reset when its last client leaves, which matters
        // because each xdotool call is a client that comes and goes.
        execlp("Xvfb", "Xvfb", display.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", "640x480x24",
               static_cast<char*>(nullptr));
        // Reached only when Xvfb couldn't be started.
        _exit(127);
    }
    // The shell inherits the parent's environment, so the private server's display has to be named
    // in the command.
    const std::string press = "export DISPLAY=" + display +
                              "; for w in $(xdotool search --classname '.*' 2>/dev/null); do "
                              "[ \"$(xdotool getwindowname $w 2>/dev/null)\" = VXHostAlertRetryTest ] && "
                              "xdotool windowfocus --sync $w key Return; done > /dev/null 2>&1";
    int status = 0;
    bool ended = false;
    for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::system(press.c_str());
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    // The server is stopped and collected before the assertions, so a failed test leaves none
    // running.
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    // Kept open until the box's program ended: its later reports must not find the pipe closed.
    close(said[0]);
    ASSERT_TRUE(ended) << "the alert never took the key";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 11)
        << "the box came up once the server answered, and Return chose the default button (21: it gave up)";
}

namespace {
// Made at the program's start, before anything of the window backend, so it is destroyed after all of it.
std::unique_ptr<WindowFactory> sFactoryHeldToTheEnd;
// Declared after the factory, so it is destroyed before it: statics go in reverse order of
// construction.
std::unique_ptr<Window> sWindowHeldToTheEnd;
} // namespace

// A window that a static object holds until the program ends (as the game display holds its blanking
// window) is destroyed after the window backend's own statics: its end must not reach what is gone.
TEST(VXHostWindowsAtExit, AWindowHeldUntilTheProgramEndsIsDestroyedSafely) {
    // The test runs in two processes. The first finds this false and starts the second, which runs
    // the same test, fills the statics and returns; what is checked happens after that return,
    // while the second process shuts down.
    if (vx::testing::InNewProcessOfCurrentTest()) {
        sFactoryHeldToTheEnd = vx::host::CreateSDLWindowFactory();
        ASSERT_NE(sFactoryHeldToTheEnd, nullptr) << "no display: run the tests under xvfb-run";
        sWindowHeldToTheEnd = sFactoryHeldToTheEnd->Create("Held", ScreenRect{0, 0, 100, 100}, WindowStyle{});
        ASSERT_NE(sWindowHeldToTheEnd, nullptr);
        sWindowHeldToTheEnd->Show();
        return;
    }
    // Zero needs both the inner test to pass and its static destructors to finish, since a crash
    // at exit would change the status.
    EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0) << "the program's end failed";
}
