#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

namespace nPendra {

class cIJQUIController;

// The import screen's interface.
class cIJQUIImportProject : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2D175723;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIImportProject() = default;
};

// The screen of UI mode 10: writes the controller's current project into a package of the game, one
// `Package` step per paint, and reports the outcome on a later tick: success returns to the picker of the
// project's kind with no current project; failure (-1, -5, and any other negative result, taken as -1)
// drops the project from the controller (it stays in the store) and returns to the parts menu. Main
// thread only.
class cJQUIImportProject : public cVXWin, public cIJQUIImportProject {
public:
    enum eState : int32_t { kStatePackaging = 0, kStateFailed = 1, kStateFinished = 2 };

    static constexpr uint32_t kPanelScript = 0xEECA0012;
    static constexpr uint32_t kPanelID = 0x1000;
    static constexpr uint32_t kProgressTextID = 0x1010;
    static constexpr uint32_t kProgressBarID = 0x1020;
    // The outcomes the paint posts to the screen.
    static constexpr uint32_t kMsgPackageFailed = 0x8D4ED476;
    static constexpr uint32_t kMsgImageUnreadable = 0x8D4ED477;
    static constexpr uint32_t kMsgPackageFinished = 0x8D4ED482;

    cJQUIImportProject() = default;
    cJQUIImportProject(const cJQUIImportProject&) = delete;
    cJQUIImportProject& operator=(const cJQUIImportProject&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override;

    // The posted outcomes: the dialog, then the controller's next mode.
    bool DoMessage(cVXMessage& message) override;
    // The frame's 0x503 is kept pressed.
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;
    // Once: the window, both scripts, the three controls, the start text, and the current project saved.
    bool Init() override;
    // When initialised: drops what is still posted to the screen, forgets the controller, shuts down.
    bool Shutdown() override;
    // One packaging step while packaging, then the window paints.
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;

    eState GetState() const { return mState; }
    cIJQUIController* GetUIController() { return mUIController; }

protected:
    ~cJQUIImportProject() override;

private:
    void PackageStep();

    bool mInitialised = false;
    cIJQUIController* mUIController = nullptr;
    eState mState = kStatePackaging;
    cKJAutoRefCount<cIVXWin> mPanel;
    cKJAutoRefCount<cIVXWinText> mProgressText;
    cKJAutoRefCount<cIVXWinBMP> mProgressBar;
    int32_t mFullBarWidth = 0;
};

} // namespace nPendra
