#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "host/VXHostEvents.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Timer.h"
#include "shell/Win32Window.h"

namespace vx::testing {

// One call of a window procedure, as the recording procedure saw it.
struct WindowCall {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Gives each test an empty queue, no timers, its own headless event source, a clock it sets
// itself when it asks for one, and windows whose procedure records every call.
class MessageLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        sCalls.clear();
        sResult = 0;
        PurgeMSGQueue(nullptr);
        KRN::SetEventSource(&mSource);
    }

    void TearDown() override {
        for (HWND hwnd : mWindows)
            DestroyWindow(hwnd);
        for (UINT id = 1; id <= kTimerSlotCount; ++id)
            KillTimer(nullptr, id);
        PurgeMSGQueue(nullptr);
        KRN::SetEventTranslator(nullptr);
        KRN::SetTimerClockForTesting(nullptr);
        KRN::SetEventSource(nullptr);
        KRN::mRemapCommandToControl = false;
    }

    // Timers read sNow from here on.
    void UseFakeClock(DWORD now) {
        sNow = now;
        KRN::SetTimerClockForTesting(&FakeClock);
    }

    HWND MakeWindow(WNDPROC procedure = &RecordingProcedure, bool notMain = false, uint32_t extraBytes = 0) {
        HWND hwnd = (new HWND_Mac(nullptr, procedure, extraBytes, notMain))->Handle();
        mWindows.push_back(hwnd);
        return hwnd;
    }

    static tagMSG Message(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return tagMSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}, 0, 0};
    }

    // Every queued message, in order, taken out of the queue. Host events and timers stay untouched.
    std::vector<tagMSG> DrainQueue() {
        std::vector<tagMSG> messages;
        tagMSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            messages.push_back(msg);
        return messages;
    }

    static LRESULT RecordingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        sCalls.push_back(WindowCall{hwnd, message, wParam, lParam});
        return sResult;
    }

    static DWORD FakeClock() { return sNow; }

    static inline std::vector<WindowCall> sCalls;
    static inline LRESULT sResult = 0;
    static inline DWORD sNow = 0;

    vx::host::NullEventSource mSource;
    std::vector<HWND> mWindows;
};

} // namespace vx::testing
