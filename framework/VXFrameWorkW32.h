#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "shell/Win32Types.h"

class cIVXFrameWork;

// The framework's host data for Win32-style code: the module instance and the program's main window.
// Reached through the framework's QueryInterface. Main thread.
class cIVXFrameWorkW32 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x23EA70A1;

    // The same object as the framework interface, without a reference.
    virtual cIVXFrameWork* AsIVXFrameWork() = 0;
    // The module handle taken when the framework was made.
    virtual HINSTANCE GetWindowsInstance() = 0;
    // Null until the application sets it.
    virtual HWND GetMainHWND() = 0;
    virtual void SetMainHWND(HWND window) = 0;

protected:
    ~cIVXFrameWorkW32() = default;
};
