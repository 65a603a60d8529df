#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJString.h"

namespace nPendra {

// The application's modal dialog: a window procedure attached to the framed window that a small UI script
// creates under a parent, which shows that window modally and answers which button closed it. It is not a
// window itself; it holds a reference to the dialog window while the script is loaded. Create it on the
// heap and hold it in a reference holder. Main thread only.
class cConfirmationDialog : public cIVXWinProc {
public:
    // Window ids inside every dialog script.
    static constexpr uint32_t kDialogWindowID = 0x10000;
    static constexpr uint32_t kCancelButtonID = 0x10001;
    static constexpr uint32_t kNoButtonID = 0x10002;
    static constexpr uint32_t kYesOKButtonID = 0x10003;
    static constexpr uint32_t kMessageTextID = 0x10005;

    // The results of DoDialog besides the answers of the result operations and other modal results.
    static constexpr int32_t kResultCancel = 0;
    static constexpr int32_t kResultNo = 1;
    static constexpr int32_t kResultYesOK = 2;
    static constexpr int32_t kResultNotShown = 3;

    // The application's two general dialog scripts.
    static constexpr uint32_t kMessageScript = 0xEECA0020;
    static constexpr uint32_t kQuestionScript = 0xEECA0021;

    // Keeps the script id and whether the windows stay under the parent between dialogs; loads nothing.
    cConfirmationDialog(uint32_t scriptId, bool keepLoaded);
    cConfirmationDialog(const cConfirmationDialog&) = delete;
    cConfirmationDialog& operator=(const cConfirmationDialog&) = delete;

    // Answers 1 and 0x22E85D8E with the object itself, adding a reference; any other id gives false and
    // leaves `out` untouched.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Below a count of 2 the object deletes itself and answers 0.
    uint32_t Release() override;
    // Ends the modal loop of the held dialog window with (id - 0x10001) when, with the window visible, a
    // button 0x10001, 0x10002 or 0x10003 reports its press; always false, so the window goes on handling
    // the message.
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    // Releases a held dialog window without taking it down (no Shutdown).
    virtual ~cConfirmationDialog();
    // Takes the dialog window down (hidden, removed from its parent, shut down, released) and forgets that
    // the script was loaded, so that the next DoDialog loads it again. Always true.
    virtual bool Shutdown();
    // Called with the placed dialog window before it is shown; false stops DoDialog with kResultNotShown.
    // The base changes nothing and answers true.
    virtual bool DoSetup(cIVXWin* dialog);
    // Called after the modal loop for the modal results 2, 1 and 0; the answer becomes DoDialog's result.
    // The base answers 2, 1 and 0.
    virtual int32_t OnYesOK(cIVXWin* dialog);
    virtual int32_t OnNo(cIVXWin* dialog);
    virtual int32_t OnCancel(cIVXWin* dialog);

    // Loads the script under `parent` unless it is loaded, centres the dialog window over the parent when
    // asked, runs DoSetup, shows the window modally and answers the result operation of the button that
    // closed it (any other modal result unchanged), or kResultNotShown when there is no UI-script service,
    // the script does not load, it made no dialog window directly under the parent, or DoSetup refused.
    // Returns only when the dialog is closed. Without keep-loaded, every dialog that reached DoSetup is shut
    // down before the return.
    int32_t DoDialog(cIVXWin* parent, bool centre);

    // The dialog window while the script is loaded (borrowed), or null.
    cIVXWin* GetDialogWindow() const { return mDialogWindow; }
    bool IsLoaded() const { return mLoaded; }
    uint32_t GetScriptID() const { return mScriptId; }

private:
    uint32_t mRefCount = 0;
    uint32_t mScriptId;
    cKJAutoRefCount<cIVXWin> mDialogWindow;
    bool mKeepLoaded;
    bool mLoaded = false;
};

} // namespace nPendra
