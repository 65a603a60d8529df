#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXString;
class cIVXWin;
class cIVXWinBtn;
class cIVXWinText;

// A message box dialog, made by the control library and run modally by the window manager's VXMsgBox.
// Pointers it returns are borrowed.
class cIVXWinMsgBox : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0000057C;
    // The class id of the control library's message box.
    static constexpr uint32_t kCLSID = 0x00000593;

    // The dialog as a window, borrowed; its modal end code is the chosen button.
    virtual cIVXWin* AsIVXWin() = 0;
    // Builds the dialog with the message, the title and the button style; called once, before Init.
    virtual bool CreateDlg(const cIVXString& message, const cIVXString& title, uint32_t buttons) = 0;
    // The same without a title: the caption stays, and the title's fill colour becomes 0.
    virtual bool CreateDlg(const cIVXString& message, uint32_t buttons) = 0;
    virtual bool DestroyDlg() = 0;
    // Takes effect at the next Init.
    virtual bool SetTitleFillColor(uint32_t native) = 0;
    virtual bool SetTitleFillColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    // Null before Init; the default button is the one Return stands for, the cancel button Escape's.
    virtual cIVXWinBtn* GetDefaultButton() = 0;
    virtual cIVXWinBtn* GetCancelButton() = 0;
    // Null without a title.
    virtual cIVXWinText* GetTitleText() = 0;
    virtual cIVXWinText* GetMessageText() = 0;

protected:
    ~cIVXWinMsgBox() = default;
};
