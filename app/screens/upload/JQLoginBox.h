#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "net/web/QVAssetTeleporterBox.h"
#include "text/KJString.h"

class cIVXScriptableControlSet;

namespace nPendra {

// The application's login box, the class the web service is told to use for its login dialog: the login
// dialog 0x20000 of the login script, loaded under the main window, centred on it and run modally. The
// object is the dialog window's window procedure while it lives; the window stays under the main window,
// hidden, until the object goes. Use: create by class id, InitLogin, DoModal, GetLoginOutcome and, when it
// is 0, GetScreenName and GetPassword; then release. Main thread only.
class cJQLoginBox : public cIVXWinProc, public cIQVLoginBox {
public:
    static constexpr uint32_t kCLSID = 0xCD22FE2F;
    static constexpr uint32_t kScript = 0xEECA0015;
    static constexpr uint32_t kDialogWindowID = 0x20000;
    static constexpr uint32_t kScreenNameFieldID = 0x20001;
    static constexpr uint32_t kPasswordFieldID = 0x20002;
    static constexpr uint32_t kCancelButtonID = 0x20003;
    static constexpr uint32_t kOKButtonID = 0x20004;
    // The control manager's system font of passwords.
    static constexpr uint32_t kPasswordFontID = 0xAD76C7CB;

    // The login outcomes: confirmed, cancelled, and not run since the last InitLogin.
    static constexpr int32_t kOutcomeConfirmed = 0;
    static constexpr int32_t kOutcomeCancelled = 1;
    static constexpr int32_t kOutcomeNotRun = 2;

    cJQLoginBox();
    cJQLoginBox(const cJQLoginBox&) = delete;
    cJQLoginBox& operator=(const cJQLoginBox&) = delete;

    // 1 and 0x2C76F0F1 give the login-box side, 0x22E85D8E the window-procedure side, each with a reference
    // added; any other id false with `out` untouched.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Below a count of 2 the object deletes itself and answers 0.
    uint32_t Release() override;
    // While the dialog window is shown: OK and Cancel, Tab between the fields, Return and Escape, and the
    // clearing of each field the first time it takes the focus. Always false.
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;

    // Loads the login script under the main window (the loaded set into *controls, owned by the caller:
    // releasing it takes the script's windows down), centres the dialog, shows the non-empty texts given
    // in the fields and becomes the dialog's window procedure. False without `controls`, a main window or
    // the dialog window 0x20000; the outcome is 2 afterwards in every case.
    bool InitLogin(cIVXScriptableControlSet** controls, const cIVXString* screenName,
                   const cIVXString* password);
    // Shows the dialog modally; the outcome becomes the modal result, and on 0 the fields' texts are kept.
    // The dialog is hidden again; true when that worked, false without a dialog.
    bool RunModal();

    // The login-box side (a reference parameter cannot be null: the pointer form above can).
    bool InitLogin(cIVXScriptableControlSet*& controls, const cIVXString& screenName,
                   const cIVXString& password) override;
    int32_t GetLoginOutcome() override { return mLoginOutcome; }
    const cIVXString& GetScreenName() override { return mScreenName; }
    const cIVXString& GetPassword() override { return mPassword; }
    // RunModal's answer as 1 or 0.
    int32_t DoModal() override;

    cIVXWin* DialogWindow() const { return mDialogWindow; }

protected:
    // Takes a dialog window that is still under its parent out of it.
    virtual ~cJQLoginBox();

private:
    uint32_t mRefCount = 0;
    cKJAutoRefCount<cIVXWin> mDialogWindow;
    int32_t mLoginOutcome = kOutcomeNotRun;
    cKJString mScreenName;
    cKJString mPassword;
    bool mScreenNameCleared = false;
    bool mPasswordCleared = false;
};

} // namespace nPendra

// The class's factory pair for the application's COM director: a new object with a count of 0, handed out
// through its window-procedure side, and its class id.
cIVXUnknown* VXCOM_nPendra_CreatecJQLoginBox();
uint32_t VXCOM_nPendra_cJQLoginBoxCLSID();
