/*
 * Checks the monitor, system metric, system parameter and registered message calls against a
 * made-up pair of displays. SetUp describes the displays to the headless display services, and the
 * tests compare the answers with numbers worked out from that layout. The table of registered
 * messages is shared between tests, so it is reset both before and after each one.
 */
#include "shell/Win32Monitor.h"

#include <string>

#include <gtest/gtest.h>

#include "host/VXHostDisplay.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/tests/Win32WindowTestSupport.h"

namespace {

// A 1024 x 768 main display at the origin and a 1280 x 1024 one to its right.
class Win32Monitor : public vx::testing::HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        vx::host::NullDisplayServices::NullDisplay main;
        main.id = 1;
        main.bounds = {0, 0, 1024, 768};
        main.modes = {{1024, 768, 32, 60, false}};
        main.current = main.modes[0];
        // Copying main keeps any field not set below the same for both displays.
        vx::host::NullDisplayServices::NullDisplay side = main;
        side.id = 2;
        side.bounds = {1024, 0, 1280, 1024};
        side.modes = {{1280, 1024, 32, 60, false}};
        side.current = side.modes[0];
        mDisplay.SetDisplays({main, side});
        KRN::ResetRegisteredMessagesForTesting();
    }
    void TearDown() override {
        KRN::ResetRegisteredMessagesForTesting();
        HostWindowTest::TearDown();
    }

    // A monitor handle is simply the display id cast to a pointer type, so handles can be built
    // here without asking for them.
    static HMONITOR Monitor(uint32_t display) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(display)); }
};

// EXPECT_EQ would not find this operator, because argument-dependent lookup does not search an
// unnamed namespace. The tests therefore write EXPECT_TRUE(a == b).
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST_F(Win32Monitor, MonitorInfoGivesExclusiveRectanglesAndThePrimaryFlag) {
    struct Case {
        uint32_t display;
        RECT bounds;
        DWORD flags;
        const char* device;
    };
    // Right and bottom are origin plus size: the second display starts at 1024 and is 1280 wide,
    // so its right edge is 1024 + 1280 = 2304.
    const Case cases[] = {{1, {0, 0, 1024, 768}, MONITORINFOF_PRIMARY, "Disp#00000001"},
                          {2, {1024, 0, 2304, 1024}, 0, "Disp#00000002"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetMonitorInfoA(Monitor(c.display), &info));
        EXPECT_TRUE(info.rcMonitor == c.bounds);
        EXPECT_TRUE(info.rcWork == c.bounds);
        EXPECT_EQ(info.dwFlags, c.flags);
        MONITORINFOEXA extended{};
        // cbSize tells the call which structure it was given; the device name is checked only with
        // the larger one.
        extended.cbSize = sizeof extended;
        ASSERT_TRUE(GetMonitorInfoA(Monitor(c.display), reinterpret_cast<MONITORINFO*>(&extended)));
        EXPECT_STREQ(extended.szDevice, c.device);
    }
    EXPECT_FALSE(GetMonitorInfoA(Monitor(1), nullptr));
    MONITORINFO info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetMonitorInfoA(Monitor(7), &info)) << "not connected";
}

TEST_F(Win32Monitor, MonitorFromWindowPicksTheDisplayWithMostOfTheWindow) {
    EXPECT_EQ(MonitorFromWindow(nullptr, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), Monitor(1));
    EXPECT_EQ(MonitorFromWindow(nullptr, MONITOR_DEFAULTTONEAREST), Monitor(1));
    HWND hwnd = Create(100, 100, 400, 300, WS_POPUP);
    ASSERT_NE(hwnd, nullptr);
    // The window now covers columns 900 to 1300. The main display ends at 1024, so 124 columns lie
    // on it and 276 on the second. The top left corner is still on the main display, so choosing
    // by corner would give the wrong answer.
    EXPECT_TRUE(MoveWindow_Win32(hwnd, 900, 100, 400, 300, FALSE));
    EXPECT_EQ(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), Monitor(2)) << "276 of 400 columns lie right";
}

TEST_F(Win32Monitor, MetricsTable) {
    struct Case {
        int index;
        int answer;
    };
    // Screen sizes describe the main display alone, while the virtual screen spans both: 1024 +
    // 1280 = 2304 wide, and as high as the taller display, 1024.
    const Case cases[] = {{SM_CXSCREEN, 1024},       {SM_CYSCREEN, 768},         {SM_CXFULLSCREEN, 1024},
                          {SM_CYFULLSCREEN, 768},    {SM_CXVSCROLL, 16},         {SM_CYHSCROLL, 16},
                          {SM_CYVSCROLL, 16},        {SM_CXHSCROLL, 16},         {SM_CXCURSOR, 16},
                          {SM_CYCURSOR, 16},         {SM_CXSMICON, 16},          {SM_CYSMICON, 16},
                          {SM_CXDOUBLECLK, 4},       {SM_CYDOUBLECLK, 4},        {SM_CMOUSEBUTTONS, 3},
                          {SM_XVIRTUALSCREEN, 0},    {SM_YVIRTUALSCREEN, 0},     {SM_CXVIRTUALSCREEN, 2304},
                          {SM_CYVIRTUALSCREEN, 1024}, {SM_CYCAPTION, 0},         {SM_DEBUG, 0},
                          {SM_REMOTESESSION, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetSystemMetrics(c.index), c.answer) << "index " << c.index;
}

TEST_F(Win32Monitor, ParametersTable) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // This work area starts below the menu bar, unlike rcWork from GetMonitorInfoA, which equals
    // the full bounds.
    EXPECT_TRUE(work == (RECT{0, kMenuBarHeight, 1024, 768}));
    EXPECT_EQ(kMenuBarHeight, 22);
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));

    struct Case {
        UINT action;
        BOOL result;
        UINT value; // written into pv; 0xFFFF: left as it was
    };
    // Rows with TRUE and 0xFFFF are actions that report success but write nothing, so a caller's
    // variable keeps its old value. The last two FALSE rows are refused.
    const Case cases[] = {{SPI_GETSCREENSAVETIMEOUT, TRUE, 0}, {SPI_GETSCREENSAVERRUNNING, TRUE, 0},
                          {SPI_GETSCREENSAVEACTIVE, TRUE, 1},  {SPI_GETFONTSMOOTHING, TRUE, 1},
                          {SPI_GETWHEELSCROLLLINES, TRUE, 3},  {15, TRUE, 0xFFFF},
                          {17, TRUE, 0xFFFF},                  {75, TRUE, 0xFFFF},
                          {93, TRUE, 0xFFFF},                  {94, TRUE, 0xFFFF},
                          {4122, TRUE, 0xFFFF},                {4125, TRUE, 0xFFFF},
                          {8193, TRUE, 0xFFFF},                {1, FALSE, 0xFFFF},
                          {4126, FALSE, 0xFFFF}};
    for (const Case& c : cases) {
        UINT value = 0xFFFF;
        EXPECT_EQ(SystemParametersInfoA(c.action, 0, &value, 0), c.result) << "action " << c.action;
        EXPECT_EQ(value, c.value) << "action " << c.action;
    }
    // Actions that write a value fail when there is nowhere to put it.
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, nullptr, 0));
}

TEST_F(Win32Monitor, RegisteredMessagesTakeSixSlotsFrom0xC000) {
    EXPECT_EQ(RegisterWindowMessageA("first"), 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("first"), 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("First"), 0xC001u) << "names compare exactly";
    // 31 characters is the longest name accepted; 32 is refused.
    const std::string longest(31, 'x');
    EXPECT_EQ(RegisterWindowMessageA(longest.c_str()), 0xC002u);
    EXPECT_EQ(RegisterWindowMessageA(std::string(32, 'y').c_str()), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    // The refused names used up no slot, so this one gets the next number after 0xC002.
    EXPECT_EQ(RegisterWindowMessageA("fourth"), 0xC003u);
    EXPECT_EQ(RegisterWindowMessageA("fifth"), 0xC004u);
    EXPECT_EQ(RegisterWindowMessageA("sixth"), 0xC005u);
    // All six slots are taken, so a new name gives 0, but names already registered are still
    // found, as the next line shows.
    EXPECT_EQ(RegisterWindowMessageA("seventh"), 0u);
    EXPECT_EQ(RegisterWindowMessageA(longest.c_str()), 0xC002u);
}
