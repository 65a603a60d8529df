#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/VXWin.h"

namespace nPendra {

class cIJQUIController;

// The export screen's interface.
class cIJQUIExportProject : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0D152F1E;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIExportProject() = default;
};

// The screen of UI mode 9: names the controller's current project, saves it into the project store and
// exports its images one step per paint, then goes on to the preview of its kind. The name must have at
// least three bytes, none of space \ / : ? > < | * ", and must not name an existing folder of the store
// (after FixTroublesomeFilenames); a refusal shows its message and keeps the text. A failed export is
// reported on a later tick, deletes the project and goes back to the parts menu. Main thread only.
class cJQUIExportProject : public cVXWin, public cIJQUIExportProject {
public:
    enum eUIMode : int32_t {
        kModeNameEntry = 0,
        kModeExporting = 1,
        kModeFailed = 2,
        // The export returned 100: no more steps while the controller switches to the preview.
        kModeExported = 3,
    };

    static constexpr uint32_t kPanelScript = 0xEECA0010;
    static constexpr uint32_t kNamePanelID = 0x1400;
    static constexpr uint32_t kNameFieldID = 0x1401;
    static constexpr uint32_t kOKButtonID = 0x1411;
    static constexpr uint32_t kCancelButtonID = 0x1412;
    static constexpr uint32_t kProgressPanelID = 0x1500;
    static constexpr uint32_t kProgressTextID = 0x1501;
    static constexpr uint32_t kProgressBarID = 0x1502;
    // The failures the paint posts to the screen: step result -1 and -2.
    static constexpr uint32_t kMsgExportFailed = 0x2D4ED329;
    static constexpr uint32_t kMsgExportFailedOther = 0xAD4EC5BC;
    // The name field's longest name once the prompt has been cleared, in glyphs.
    static constexpr uint32_t kMaxNameGlyphs = 16;
    static constexpr uint32_t kMinNameBytes = 3;
    static constexpr uint32_t kReturnKey = 13;

    cJQUIExportProject() = default;
    cJQUIExportProject(const cJQUIExportProject&) = delete;
    cJQUIExportProject& operator=(const cJQUIExportProject&) = delete;

    // The screen interface with a reference; other ids as cVXWin.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override;

    // The name field's change and focus notifications, and the posted failures (a message, the project
    // deleted, the parts menu with the camera on an adult male's body).
    bool DoMessage(cVXMessage& message) override;
    // OK, Cancel and the frame's 0x503 (kept pressed).
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;
    // Once: the window, both scripts, the seven controls, OK disabled, the prompt, the name panel.
    bool Init() override;
    // When initialised: drops what is still posted to the screen, forgets the controller, shuts down.
    bool Shutdown() override;
    // Paints, then in the exporting mode runs one export step.
    bool VXPaint() override;
    // Return with OK enabled acts as OK.
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;

    // Stores the mode; 0 shows the name panel, 1 the progress panel, other modes change no panel.
    void SetUIMode(eUIMode mode);
    eUIMode GetUIMode() const { return mMode; }
    cIJQUIController* GetUIController() { return mUIController; }

protected:
    ~cJQUIExportProject() override;

private:
    // The OK button's name check and save.
    void ConfirmName();
    void ExportStep();
    void ReportFailure(uint32_t type);
    bool IsOKEnabled();

    bool mInitialised = false;
    cIJQUIController* mUIController = nullptr;
    eUIMode mMode = kModeNameEntry;
    int32_t mFullBarWidth = 0;
    cKJAutoRefCount<cIVXWin> mNamePanel;
    cKJAutoRefCount<cIVXWinTextEdit> mNameField;
    cKJAutoRefCount<cIVXWinBtn> mOKButton;
    cKJAutoRefCount<cIVXWinBtn> mCancelButton;
    cKJAutoRefCount<cIVXWin> mProgressPanel;
    cKJAutoRefCount<cIVXWinText> mProgressText;
    cKJAutoRefCount<cIVXWinBMP> mProgressBar;
};

} // namespace nPendra
