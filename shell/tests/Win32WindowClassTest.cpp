/*
 * Exercises window classes and the windows made from them: registration, placement, creation
 * messages, activation, stacking order, titles, capture, host events and destruction. The registry
 * test runs in a process of its own, while the other tests share a fixture whose Create makes a
 * window with a host window behind it and whose MakeWindow makes a bare record without one.
 * Messages that reach the recording procedure collect in sCalls, so a test clears that list just
 * before the step it measures. The last two tests keep a handle past the death of its window and
 * check that the calls refuse it.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <optional>

#include "shell/Win32Process.h"
#include "shell/tests/Win32WindowTestSupport.h"
#include "testing/VXTestData.h"

using vx::host::ScreenRect;
using vx::testing::HostWindowTest;

namespace {

// The result 77 marks this procedure: when SendMessageA returns it, the message came here and not
// to the procedure it replaced.
LRESULT OtherProcedure(HWND, UINT, WPARAM, LPARAM) {
    return 77;
}

// Only its address matters: the registry test compares it with the procedure found under a name,
// and never sends it a message.
LRESULT FirstProcedure(HWND, UINT, WPARAM, LPARAM) {
    return 1;
}

} // namespace

using Win32WindowClass = HostWindowTest;

// The registry lives for the whole process, so the first atoms show only in a process that has
// registered nothing yet: the test runs itself again, alone.
TEST(Win32WindowClassFresh, AtomsCountFromOneAndANameRegistersOnce) {
    // The variable tells the two runs apart. Without it the test starts its own binary with the
    // variable set and stops here; with it, it goes on to the real checks. This is also what keeps
    // the child from starting another child.
    if (!std::getenv("VX_WINDOW_CLASS_FRESH")) {
        // The single quotes keep a path with spaces in one piece. The child's output is thrown
        // away, so its exit status is all that comes back.
        const std::string command = std::string("VX_WINDOW_CLASS_FRESH=1 '") + VX_TEST_BINARY +
                                    "' --gtest_filter=Win32WindowClassFresh.* > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return;
    }
    // Each failed step returns its own number, so the comparison at the end names the first step
    // that went wrong; 0 means that all of them held. Later steps build on the atoms given out by
    // earlier ones.
    const int status = [] {
        tagWNDCLASSEXA first{};
        first.lpfnWndProc = &FirstProcedure;
        first.lpszClassName = "First";
        tagWNDCLASSEXA second{};
        second.lpfnWndProc = &OtherProcedure;
        second.lpszClassName = "Second";
        // The left side runs first, so "First" gets atom 1 and "Second" atom 2.
        if (RegisterClassExA(&first) != 1 || RegisterClassExA(&second) != 2)
            return 1;
        // The copy carries the other procedure under a name already taken. If the second
        // registration replaced the first, the lookup below would find OtherProcedure.
        tagWNDCLASSEXA again = second;
        again.lpszClassName = "First";
        // Clearing the error first shows that a duplicate name returns 0 and still leaves the last
        // error at 0, unlike the null pointer further down.
        SetLastError(0);
        if (RegisterClassExA(&again) != 0 || GetLastError() != 0)
            return 2;
        const tagWNDCLASSEXA* found = _FindWindowClassExA("First");
        if (!found || found->lpfnWndProc != &FirstProcedure)
            return 3;
        // The lookup takes a name or an atom packed into the pointer, and both must lead to the
        // same record, not to an equal copy.
        if (_FindWindowClassExA(MAKEINTATOM(1)) != found || _FindWindowClassExA(MAKEINTATOM(2))->lpfnWndProc != &OtherProcedure)
            return 4;
        // Names are matched with their case, so "first" does not find "First". Atom 3 is still
        // free because the refused duplicate used up no number.
        if (_FindWindowClassExA("first") || _FindWindowClassExA(MAKEINTATOM(3)))
            return 5;
        if (RegisterClassExA(nullptr) != 0 || GetLastError() != ERROR_INVALID_PARAMETER)
            return 6;
        // The older structure has no size field, so its record shows cbSize 0 while the extra byte
        // count is carried over. Its atom is 3: neither the duplicate nor the null pointer took a
        // number.
        tagWNDCLASSA plain{};
        plain.lpszClassName = "Plain";
        plain.cbWndExtra = 8;
        if (RegisterClassA(&plain) != 3 || _FindWindowClassExA("Plain")->cbSize != 0 ||
            _FindWindowClassExA("Plain")->cbWndExtra != 8)
            return 7;
        return 0;
    }();
    EXPECT_EQ(status, 0);
}

// A default x centres the window and a default width takes the whole display. Any other position
// counts from the display's corner and is pulled back until the window fits; where it cannot fit,
// the left edge wins.
TEST_F(Win32WindowClass, TopLevelWindowsArePlacedOnTheGameDisplay) {
    struct Case {
        const char* name;
        ScreenRect display;
        int x, y, width, height;
        // In screen coordinates, so it includes the display's own offset, while x and y above are
        // relative to the display.
        ScreenRect expected;
    };
    // Centring 640 on 1024 gives (1024 - 640) / 2 = 192; with 801 the half is dropped, 111.5 to
    // 111. A 300 wide window at 900 would end at 1200, so it moves to 1024 - 300 = 724. On the
    // second display x 10 becomes 1024 + 10 = 1034, and the centred case gives 1024 + (800 - 400)
    // / 2 = 1224.
    const Case kCases[] = {
        {"centred", {0, 0, 1024, 768}, CW_USEDEFAULT, 0, 640, 480, {192, 144, 640, 480}},
        {"centred, odd halves", {0, 0, 1024, 768}, CW_USEDEFAULT, 0, 801, 601, {111, 83, 801, 601}},
        {"whole display", {0, 0, 1024, 768}, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, {0, 0, 1024, 768}},
        {"inside stays", {0, 0, 1024, 768}, 10, 20, 300, 200, {10, 20, 300, 200}},
        {"off the right edge", {0, 0, 1024, 768}, 900, 100, 300, 200, {724, 100, 300, 200}},
        {"off the bottom edge", {0, 0, 1024, 768}, 0, 700, 300, 200, {0, 568, 300, 200}},
        {"off the left edge", {0, 0, 1024, 768}, -50, 10, 300, 200, {0, 10, 300, 200}},
        {"wider than the display", {0, 0, 1024, 768}, 200, 10, 1200, 200, {0, 10, 1200, 200}},
        {"second display: offset", {1024, 100, 800, 600}, 10, 20, 300, 200, {1034, 120, 300, 200}},
        {"second display: centred", {1024, 100, 800, 600}, CW_USEDEFAULT, 0, 400, 300, {1224, 250, 400, 300}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The display has to be in place before Create, because the position is worked out from it
        // during creation.
        UseDisplay(c.display);
        HWND hwnd = Create(c.x, c.y, c.width, c.height);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(Bounds(hwnd), c.expected);
        RECT rect;
        ASSERT_TRUE(GetWindowRect(hwnd, &rect));
        EXPECT_EQ(rect.left, c.expected.x);
        EXPECT_EQ(rect.bottom, c.expected.y + c.expected.height);
        // The client rectangle starts at 0, so its right edge is the plain width; the window
        // rectangle above is in screen coordinates, so its bottom is y plus height.
        ASSERT_TRUE(GetClientRect(hwnd, &rect));
        EXPECT_EQ(rect.right, c.expected.width);
        EXPECT_EQ(rect.top, 0);
    }
}

TEST_F(Win32WindowClass, CreationSendsWmCreateWithTheFinalSize) {
    HWND hwnd = Create(CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_FALSE(sCalls.empty());
    // Only the first message is checked, since WS_VISIBLE also shows the window during creation
    // and more messages may follow.
    EXPECT_EQ(sCalls.front().message, WM_CREATE);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE), static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_TRUE(HWND_Mac::FromHandle(hwnd)->HostWindow()->IsVisible());
    EXPECT_EQ(HWND_Mac::GetMainHWND(), hwnd);
    // A class name that was never registered gives a null handle and no window.
    EXPECT_EQ(CreateWindowExA(0, "Unknown", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Win32WindowClass, CreateStructCarriesTheAdjustedSize) {
    // Static because the procedure below must convert to a plain function pointer, so its lambda
    // can capture nothing, not even a local of the test.
    static CREATESTRUCTA sSeen;
    tagWNDCLASSEXA windowClass{};
    windowClass.lpfnWndProc = [](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        if (message == WM_CREATE)
            sSeen = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
        return 0;
    };
    windowClass.lpszClassName = "CreateStruct";
    RegisterClassExA(&windowClass);
    int param = 5;
    HWND hwnd = CreateWindowExA(0x100, "CreateStruct", "Title", WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                nullptr, nullptr, nullptr, &param);
    ASSERT_NE(hwnd, nullptr);
    // This window was not made through the fixture's Create, so it is entered in the list of
    // created windows by hand.
    mCreated.push_back(hwnd);
    // By the time of WM_CREATE the default size has become the display's 1024 by 768, but x still
    // holds CW_USEDEFAULT as the caller passed it.
    EXPECT_EQ(sSeen.cx, 1024);
    EXPECT_EQ(sSeen.cy, 768);
    EXPECT_EQ(sSeen.x, CW_USEDEFAULT);
    EXPECT_EQ(sSeen.lpCreateParams, &param);
    EXPECT_EQ(sSeen.dwExStyle, 0x100u);
    EXPECT_STREQ(sSeen.lpszName, "Title");
}

TEST_F(Win32WindowClass, ShowingTwiceActivatesOnce) {
    HWND hwnd = Create(10, 10, 100, 100);
    sCalls.clear();
    // The result is the visibility before the call: false for the first show, true for the second.
    // Only the first one changes anything, hence the single activation counted below.
    EXPECT_FALSE(ShowWindow_Win32(hwnd, SW_SHOW));
    EXPECT_TRUE(ShowWindow_Win32(hwnd, SW_SHOW));
    EXPECT_EQ(CountCalls(WM_ACTIVATE, 1), 1u);
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_EQ(GetActiveWindow(), hwnd);
    sCalls.clear();
    // Hiding the active window reports that it was visible and sends WM_ACTIVATE with 0, the
    // counterpart of the 1 sent on showing.
    EXPECT_TRUE(ShowWindow_Win32(hwnd, SW_HIDE));
    EXPECT_EQ(CountCalls(WM_ACTIVATE, 0), 1u);
    EXPECT_FALSE(HWND_Mac::FromHandle(hwnd)->HostWindow()->IsVisible());
    sCalls.clear();
    EXPECT_FALSE(ShowWindow_Win32(hwnd, SW_SHOWNA));
    EXPECT_TRUE(sCalls.empty()) << "showing without activation tells the window nothing";
    EXPECT_FALSE(ShowWindow_Win32(MakeWindow(), SW_SHOW)) << "a bare record has no host window";
}

TEST_F(Win32WindowClass, ActivationMovesBetweenWindows) {
    HWND first = Create(10, 10, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND second = Create(20, 20, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // No ShowWindow is needed: a window created with WS_VISIBLE becomes active at once, so the
    // second takes over from the first.
    EXPECT_EQ(GetActiveWindow(), second) << "the last one shown is in front";
    sCalls.clear();
    // Returns the window that was active before. The window losing activation is told first, with
    // wParam 0, and then the one gaining it, with 1.
    EXPECT_EQ(SetActiveWindow(first), second);
    ASSERT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(sCalls[0].hwnd, second);
    EXPECT_EQ(sCalls[0].wParam, 0u);
    EXPECT_EQ(sCalls[1].hwnd, first);
    EXPECT_EQ(sCalls[1].wParam, 1u);
    EXPECT_EQ(GetActiveWindow(), first);
}

TEST_F(Win32WindowClass, ReplacedProcedureReceivesMessages) {
    HWND hwnd = Create(0, 0, 50, 50);
    // Setting the procedure returns the one it replaces, which lets a caller chain to it or put it
    // back.
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&OtherProcedure)),
              reinterpret_cast<LONG_PTR>(&RecordingProcedure));
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 77);
    // Index 0 and up address the extra bytes that the window's class asked for. Writing returns
    // the old value, here 0, and a read past the end gives 0.
    EXPECT_EQ(SetWindowLongA(hwnd, 0, 5), 0);
    EXPECT_EQ(GetWindowLongA(hwnd, 0), 5) << "the class's extra bytes";
    EXPECT_EQ(GetWindowLongA(hwnd, 16), 0) << "past the extra bytes";
}

TEST_F(Win32WindowClass, DestroyingTheMainWindowLeavesNoMainWindow) {
    HWND hwnd = Create(0, 0, 50, 50, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_EQ(HWND_Mac::GetMainHWND(), hwnd);
    // Left waiting on purpose: destroying the window must also take its posted messages out of the
    // queue, as the empty drain below shows.
    PostMessageA(hwnd, WM_USER, 0, 0);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(HWND_Mac::GetMainHWND(), nullptr);
    EXPECT_TRUE(DrainQueue().empty());
    EXPECT_TRUE(mFactory.FrontToBack().empty()) << "its host window is gone";
}

TEST_F(Win32WindowClass, AncestorsFollowTheParents) {
    HWND top = Create(100, 100, 300, 300);
    HWND child = Create(10, 20, 50, 50, WS_CHILD, top);
    HWND grandchild = Create(1, 2, 5, 5, WS_CHILD, child);
    // The child's 10, 20 is added to the parent's corner at 100, 100, giving 110, 120.
    EXPECT_EQ(Bounds(child), (ScreenRect{110, 120, 50, 50})) << "children sit relative to their parent";
    EXPECT_EQ(GetAncestor(child, GA_PARENT), top);
    // GA_ROOT gives null here. GA_ROOTOWNER is the one that climbs the parents, from the
    // grandchild through the child to the top window, and a top window is its own root owner.
    EXPECT_EQ(GetAncestor(child, GA_ROOT), nullptr);
    EXPECT_EQ(GetAncestor(grandchild, GA_ROOTOWNER), top);
    EXPECT_EQ(GetAncestor(top, GA_ROOTOWNER), top);
    EXPECT_EQ(GetAncestor(nullptr, GA_PARENT), nullptr);
    EXPECT_EQ(GetAncestor(GetDesktopWindow(), GA_ROOTOWNER), nullptr);
    // The desktop window is the same on each call. It covers the whole display, has no root owner
    // and never counts as the main window.
    EXPECT_EQ(GetDesktopWindow(), GetDesktopWindow());
    EXPECT_EQ(Bounds(GetDesktopWindow()), (ScreenRect{0, 0, 1024, 768}));
    EXPECT_NE(HWND_Mac::GetMainHWND(), GetDesktopWindow());
    mCreated.push_back(GetDesktopWindow());
}

TEST_F(Win32WindowClass, SetWindowPosMovesSizesAndOrders) {
    HWND back = Create(0, 0, 50, 50, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND front = Create(0, 0, 50, 50, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    sCalls.clear();
    // With both flags set, the zeros for position and size are ignored. Only the order changes,
    // and a window brought to the top also becomes active.
    EXPECT_TRUE(SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(CountCalls(WM_MOVE, 0) + CountCalls(WM_SIZE, 0), 0u);
    EXPECT_EQ(GetActiveWindow(), back);
    sCalls.clear();
    EXPECT_TRUE(SetWindowPos(front, nullptr, -10, 30, 70, 80, 0));
    ASSERT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(sCalls[0].message, WM_MOVE);
    // The position is packed with y in the high half and x in the low half as 16-bit values: 30 is
    // 0x001E and -10 is 0xFFF6.
    EXPECT_EQ(static_cast<uint32_t>(sCalls[0].lParam), 0x001EFFF6u);
    EXPECT_EQ(sCalls[1].message, WM_SIZE);
    // Packed the same way, height over width: 80 is 0x0050 and 70 is 0x0046.
    EXPECT_EQ(static_cast<uint32_t>(sCalls[1].lParam), 0x00500046u);
    EXPECT_EQ(Bounds(front), (ScreenRect{-10, 30, 70, 80}));
    // Sending the back window to the bottom hands activation to the one now in front.
    EXPECT_TRUE(SetWindowPos(back, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetActiveWindow(), front);
    EXPECT_FALSE(SetWindowPos(MakeWindow(), nullptr, 0, 0, 0, 0, 0));
}

TEST_F(Win32WindowClass, MoveWindowTellsTheWindowAndOffsetsChildren) {
    HWND top = Create(100, 100, 300, 300);
    HWND child = Create(0, 0, 10, 10, WS_CHILD, top);
    sCalls.clear();
    // Unlike SetWindowPos above, this call announces itself with WM_WINDOWPOSCHANGING and
    // WM_WINDOWPOSCHANGED, and TRUE asks for the paint that follows. The position is relative to
    // the parent: 100 + 5 and 100 + 6.
    EXPECT_TRUE(MoveWindow_Win32(child, 5, 6, 20, 30, TRUE));
    ASSERT_EQ(sCalls.size(), 3u);
    EXPECT_EQ(sCalls[0].message, WM_WINDOWPOSCHANGING);
    EXPECT_EQ(sCalls[1].message, WM_WINDOWPOSCHANGED);
    EXPECT_EQ(sCalls[2].message, WM_PAINT);
    EXPECT_EQ(Bounds(child), (ScreenRect{105, 106, 20, 30}));
    POINT point{1, 2};
    // Client to screen adds the child's corner: 1 + 105 = 106 and 2 + 106 = 108. Going back
    // through the parent subtracts 100 from each, leaving 6 and 8, the same point seen from the
    // parent.
    ASSERT_TRUE(ClientToScreen(child, &point));
    EXPECT_EQ(point.x, 106);
    EXPECT_EQ(point.y, 108);
    ASSERT_TRUE(ScreenToClient(top, &point));
    EXPECT_EQ(point.x, 6);
    EXPECT_EQ(point.y, 8);
    EXPECT_FALSE(ClientToScreen(nullptr, &point));
}

TEST_F(Win32WindowClass, TitlesAreCutTo255Bytes) {
    HWND hwnd = Create(0, 0, 50, 50);
    const std::string longTitle(300, 'x');
    EXPECT_TRUE(SetWindowTextA(hwnd, longTitle.c_str()));
    EXPECT_EQ(HWND_Mac::FromHandle(hwnd)->HostWindow()->Title(), std::string(255, 'x'));
    // Cleared so that the error read below can only come from the null title.
    SetLastError(0);
    EXPECT_FALSE(SetWindowTextA(hwnd, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetWindowTextA(MakeWindow(), "bare"));
}

TEST_F(Win32WindowClass, CaptureIsRemembered) {
    HWND hwnd = Create(0, 0, 50, 50);
    // Returns the previous holder, null at first. Releasing succeeds only while some window holds
    // the capture, so the second release fails.
    EXPECT_EQ(SetCapture(hwnd), nullptr);
    EXPECT_EQ(GetCapture(), hwnd);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_FALSE(ReleaseCapture());
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_FALSE(IsZoomed(hwnd));
}

TEST_F(Win32WindowClass, HostWindowEventsBecomeMessages) {
    HWND hwnd = Create(100, 100, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Host events name their window by this id, not by the handle, and translation has to find the
    // handle from it.
    const uint32_t id = HWND_Mac::FromHandle(hwnd)->HostWindow()->Id();
    const auto push = [&](vx::host::EventKind kind) {
        vx::host::Event event;
        event.kind = kind;
        event.window = id;
        mSource.Push(event);
    };
    push(vx::host::EventKind::kWindowExposed);
    push(vx::host::EventKind::kWindowExposed);
    push(vx::host::EventKind::kWindowClose);
    push(vx::host::EventKind::kWindowDeactivated);
    // Taken one after the other before the queue is read, as a busy loop would.
    vx::host::Event event;
    while (mSource.PollEvent(event))
        EXPECT_TRUE(KRN::DispatchEvent(event));
    const std::vector<tagMSG> messages = DrainQueue();
    // Four events went in. The second expose finds a WM_PAINT for the window still waiting and
    // adds none, so three messages are left in the order of their events.
    ASSERT_EQ(messages.size(), 3u) << "the two paints are coalesced";
    EXPECT_EQ(messages[0].message, WM_PAINT);
    EXPECT_EQ(messages[1].message, WM_CLOSE);
    EXPECT_EQ(messages[2].message, WM_ACTIVATE);
    EXPECT_EQ(messages[2].wParam, 0u);

    // Moved off the display by the user: it comes back and the window hears where it is.
    HWND_Mac::FromHandle(hwnd)->HostWindow()->SetContentBounds(ScreenRect{1000, 100, 200, 200});
    sCalls.clear();
    push(vx::host::EventKind::kWindowMoved);
    tagMSG msg;
    // Peeking is what fetches and handles the move event. It still returns false because WM_MOVE
    // goes straight to the window procedure and never enters the queue.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Bounds(hwnd), (ScreenRect{824, 100, 200, 200}));
    ASSERT_EQ(sCalls.size(), 1u);
    EXPECT_EQ(sCalls[0].message, WM_MOVE);
    EXPECT_EQ(static_cast<uint32_t>(sCalls[0].lParam), (100u << 16) | 824u);
}

// A handle names one window only. With the address rule, a new window built in the memory of a
// destroyed one answered to the old handle; these fail then in every build.
TEST_F(Win32WindowClass, StaleHandleIsRefusedWhenANewWindowTakesTheSameMemory) {
    // The optional holds the record inside itself, so a record built after reset lands at the same
    // address. That makes the reuse certain instead of leaving it to the allocator.
    std::optional<HWND_Mac> storage;
    storage.emplace(nullptr, &RecordingProcedure, 8, true);
    const HWND stale = storage->Handle();
    const HWND_Mac* firstAddress = &*storage;
    storage.reset();
    storage.emplace(nullptr, &OtherProcedure, 8, true);
    ASSERT_EQ(&*storage, firstAddress) << "the new record lives where the old one did";
    const HWND fresh = storage->Handle();
    EXPECT_NE(fresh, stale);
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_TRUE(IsWindow(fresh));
    // The fresh window would answer 77, so 0 shows that the message reached no window at all.
    EXPECT_EQ(SendMessageA(stale, WM_USER, 0, 0), 0) << "the old handle does not reach the new window";
    EXPECT_EQ(SendMessageA(fresh, WM_USER, 0, 0), 77);
    EXPECT_EQ(SetWindowLongPtrA(stale, 0, 9), 0);
    EXPECT_EQ(GetWindowLongPtrA(fresh, 0), 0) << "nothing was written through the old handle";
    EXPECT_FALSE(DestroyWindow(stale));
    EXPECT_TRUE(IsWindow(fresh));
    EXPECT_EQ(SetFocus(stale), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Win32WindowClass, StaleHandleIsRefusedAfterDestroyWindowAndReuse) {
    HWND stale = Create(0, 0, 50, 50);
    const HWND_Mac* oldRecord = HWND_Mac::FromHandle(stale);
    ASSERT_TRUE(DestroyWindow(stale));
    // The window is already gone, so its handle must not stay in the fixture's list.
    mCreated.clear();
    // The allocator hands the freed memory out again soon (at once without a quarantine).
    bool reused = false;
    // Windows made here stay alive, so each turn takes other memory until the old block is handed
    // out, at most 64 times.
    for (int i = 0; i < 64 && !reused; ++i) {
        HWND hwnd = Create(0, 0, 50, 50);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_NE(hwnd, stale);
        reused = HWND_Mac::FromHandle(hwnd) == oldRecord;
    }
    // Reuse depends on the allocator, so it is noted in the test report and not demanded. The
    // checks below must hold either way.
    RecordProperty("address_reused", reused ? "yes" : "no");
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(DestroyWindow(stale));
    EXPECT_FALSE(ShowWindow_Win32(stale, SW_SHOW));
    EXPECT_FALSE(MoveWindow_Win32(stale, 0, 0, 1, 1, FALSE));
    EXPECT_EQ(GetAncestor(stale, GA_ROOTOWNER), nullptr);
    EXPECT_EQ(GetWindowLongA(stale, GWL_STYLE), 0);
    sCalls.clear();
    EXPECT_EQ(SendMessageA(stale, WM_USER, 0, 0), 0);
    EXPECT_TRUE(sCalls.empty());
}
