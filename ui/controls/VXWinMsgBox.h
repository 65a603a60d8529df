#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWinDlg.h"
#include "ui/core/VXWinMsgBox.h"

// The modal message box: an optional title, the message wrapped and centred, and one row of one to three
// buttons (the button set is the style's low 16 bits). Init lays it out from its texts, centres it on the
// main window and fails for a set above 5 or without a main window. A button's activation ends the modal
// run with the button's id; Return stands for the default (first) button, Escape and Alt+F4 for the cancel
// (last) button. Pressing on the background or the title drags the box. Main thread only.
class cVXWinMsgBox : public cVXWinDlg, public cIVXWinMsgBox {
public:
    static constexpr uint32_t kCLSID = cIVXWinMsgBox::kCLSID;
    static constexpr uint32_t kWindowID = 0xA999B756;
    // The button ids, which end the dialog.
    static constexpr uint32_t kMsgBoxAbort = 0x53018146;
    static constexpr uint32_t kMsgBoxCancel = 0x53018147;
    static constexpr uint32_t kMsgBoxIgnore = 0x53018148;
    static constexpr uint32_t kMsgBoxNo = 0x53018149;
    static constexpr uint32_t kMsgBoxOK = 0x5301814A;
    static constexpr uint32_t kMsgBoxRetry = 0x5301814B;
    static constexpr uint32_t kMsgBoxYes = 0x5301814C;
    static constexpr uint32_t kButtonWidth = 100;
    static constexpr int32_t kMinimumContentWidth = 200;
    static constexpr int32_t kWidthStep = 16;
    static constexpr int32_t kMargin = 8;

    cVXWinMsgBox();
    ~cVXWinMsgBox() override;

    // The window manager's fallback maker (cVXWinMgrBase::tMsgBoxFactory): a new box with one reference.
    static bool CreateForWindowManager(cIVXWinMsgBox** out);

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWinDlg::AddRef(); }
    uint32_t Release() override { return cVXWinDlg::Release(); }
    bool Init() override;
    // Drops the buttons and texts, hides the box and frees its private buffer.
    bool Shutdown() override;
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    // A button's activation (kBtnMsgActivated, its id) ends the modal run with the id.
    bool VXOnCommand(uintptr_t command, uintptr_t data) override;

    cIVXWin* AsIVXWin() override { return static_cast<cVXWin*>(this); }
    bool CreateDlg(const cIVXString& message, const cIVXString& title, uint32_t buttons) override;
    bool CreateDlg(const cIVXString& message, uint32_t buttons) override;
    bool DestroyDlg() override { return Shutdown(); }
    bool SetTitleFillColor(uint32_t native) override;
    bool SetTitleFillColor(uint8_t red, uint8_t green, uint8_t blue) override;
    cIVXWinBtn* GetDefaultButton() override { return mDefaultButton; }
    cIVXWinBtn* GetCancelButton() override { return mCancelButton; }
    cIVXWinText* GetTitleText() override { return mTitleText; }
    cIVXWinText* GetMessageText() override { return mMessageText; }

    uint32_t GetStyle() const { return mStyle; }

private:
    // A button of the id with its caption and colour, a child of the box; one reference for the caller.
    cKJAutoRefCount<cIVXWinBtn> create_and_add_button(uint32_t id);
    // A label of the text, from the control factory or made directly; one reference for the caller.
    cKJAutoRefCount<cIVXWinText> make_label(const cIVXString& text);
    // Adds the child, or destroys it; false when it could not be added.
    bool add_or_destroy(cIVXWin* child);
    void forget_controls();

    cKJString mMessage;
    uint32_t mStyle = 0;
    uint32_t mTitleFillColor = 0;
    cKJAutoRefCount<cIVXWinBtn> mDefaultButton;
    cKJAutoRefCount<cIVXWinBtn> mCancelButton;
    cKJAutoRefCount<cIVXWinText> mTitleText;
    cKJAutoRefCount<cIVXWinText> mMessageText;
    uint32_t mLightOutline = 0;
    uint32_t mDarkOutline = 0;
};

// A new box for the class table, as a window.
cIVXUnknown* VXCOM_CreatecVXWinMsgBox();
