/*
 * Gives each test a headless display and window factory to run on and takes them away again
 * afterwards. Tests make windows through Create, which remembers the handles so that TearDown can
 * destroy them while the services are still registered. The results are read back through Bounds
 * for the host side and CountCalls for the recorded messages.
 */
#pragma once

#include <string>
#include <vector>

#include "host/VXHostDisplay.h"
#include "host/VXHostWindow.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32Window.h"
#include "shell/tests/Win32MessageTestSupport.h"
#include "testing/VXChildProcess.h"

namespace vx::testing {

// Windows on headless host windows over a 1024 x 768 display at the origin, with the recording
// procedure as the class procedure of the class "Recording".
class HostWindowTest : public MessageLoopTest {
protected:
    void SetUp() override {
        MessageLoopTest::SetUp();
        GameDisplay::ResetForTesting();
        KRN::SetDisplayServices(&mDisplay);
        KRN::SetWindowFactory(&mFactory);
        // The class registration outlasts a single test, so it is done once per process; a failed
        // attempt leaves the flag false and the next test tries again.
        static bool registered = false;
        if (!registered) {
            tagWNDCLASSEXA windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = &RecordingProcedure;
            windowClass.cbWndExtra = 16;
            windowClass.lpszClassName = "Recording";
            registered = RegisterClassExA(&windowClass) != 0;
        }
    }

    void TearDown() override {
        for (HWND hwnd : mCreated)
            DestroyWindow(hwnd);
        MessageLoopTest::TearDown();
        GameDisplay::ResetForTesting();
        KRN::SetDisplayServices(nullptr);
        KRN::SetWindowFactory(nullptr);
    }

    // A display of the given bounds offering its own size.
    void UseDisplay(vx::host::ScreenRect bounds) {
        vx::host::NullDisplayServices::NullDisplay display;
        display.id = 1;
        display.bounds = bounds;
        // The only mode is also the current one: bounds of 800 x 600 give one 800 x 600 mode.
        display.modes = {{bounds.width, bounds.height, 32, 60, false}};
        display.current = display.modes[0];
        mDisplay.SetDisplays({display});
    }

    HWND Create(int x, int y, int width, int height, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr) {
        HWND hwnd = CreateWindowExA(0, "Recording", "Test", style, x, y, width, height, parent, nullptr, nullptr,
                                    nullptr);
        // A failed creation reaches the test as null and is not remembered for TearDown.
        if (hwnd)
            mCreated.push_back(hwnd);
        return hwnd;
    }

    static vx::host::ScreenRect Bounds(HWND hwnd) {
        // The handle must belong to a window that still has its host window, as both pointers are
        // followed directly.
        return HWND_Mac::FromHandle(hwnd)->HostWindow()->ContentBounds();
    }

    static size_t CountCalls(UINT message, WPARAM wParam) {
        size_t count = 0;
        for (const WindowCall& call : sCalls)
            count += call.message == message && call.wParam == wParam;
        return count;
    }

    vx::host::NullDisplayServices mDisplay;
    vx::host::NullWindowFactory mFactory;
    std::vector<HWND> mCreated;
};

} // namespace vx::testing
