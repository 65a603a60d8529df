#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXString;
class cIVXWin;

// A message box dialog, made by the control library and run modally by the window manager's VXMsgBox.
class cIVXWinMsgBox : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0000057C;
    // The class id of the control library's message box.
    static constexpr uint32_t kCLSID = 0x00000593;

    // Builds the dialog with the message, the title and the button style.
    virtual bool CreateDlg(const cIVXString& message, const cIVXString& title, uint32_t buttons) = 0;
    // The dialog as a window, borrowed; its modal end code is the chosen button.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIVXWinMsgBox() = default;
};
