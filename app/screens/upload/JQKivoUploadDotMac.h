#pragma once

#include <cstdint>

#include "app/screens/JQIconAnimation.h"
#include "app/screens/JQTextMessageDialog.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage2.h"

namespace nPendra {

// The modal progress dialog of an upload to the user's online disk: it polls the transfer the caller
// started (DM_UploadLocalFile) once per window-manager pass, moves the progress bar with the bytes written
// and turns the busy animation until the transfer has ended. DoDialog answers 2 when the server took the
// file, 3 when the transfer ended without that (or the dialog could not be set up), 0 when the user
// cancelled first. Aborting, removing a partial file and releasing the transaction are the caller's work:
// the dialog neither holds nor frees the transaction. Main thread only.
class cKivoUploadDotMac : public cIVXMessageTarget2, public cTextMessageDialog {
public:
    static constexpr uint32_t kScriptID = 0xEECA0024;
    static constexpr uint32_t kProgressPanelID = 0x10020;
    static constexpr uint32_t kProgressBarID = 0x10021;
    static constexpr uint32_t kAnimationID = 0x10100;
    // Posted to the dialog window: one poll of the transfer.
    static constexpr uint32_t kMsgPoll = 0xED843070;
    static constexpr uint32_t kImageType = 0x856DDBAC;
    static constexpr uint32_t kImageGroup = 0x499DB772;
    static constexpr uint32_t kAnimationInstance = 0xBC802000;
    static constexpr uint32_t kAnimationFrames = 31;

    enum eState : uint32_t { kStateConstructed = 0, kStateTransferring = 1, kStateFinished = 2 };

    cKivoUploadDotMac();

    // Those of the dialog part.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // The dialog listens to no message-server messages. True.
    bool DoMessage(cIVXMessage2* message) override;
    // When set up: the animation stopped, the dialog window let go; then the base's.
    bool Shutdown() override;
    // Ticks turn the animation, polls poll; the rest is the base's.
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    // Shows the progress panel with an empty bar, starts the animation and posts the first poll; false
    // (DoDialog 3) outside state 0.
    bool DoSetup(cIVXWin* dialog) override;
    // 2 once finished, otherwise 0.
    int32_t OnCancel(cIVXWin* dialog) override;

    // One poll (state 1 with a transaction): a finished transfer ends the dialog, otherwise the bar follows
    // the bytes written and the next poll is posted. Always true.
    bool HandleProgressUpdate();
    // The bar's width becomes transferred x full width / length (in 64 bits, at most the full width);
    // a length of 0 leaves it.
    void UpdateProgress(uint32_t transferred, uint32_t length);

    // Set by the caller after construction and before DoDialog.
    void* mTransaction = nullptr;

    uint32_t GetState() const { return mState; }
    int32_t FullWidth() const { return mFullWidth; }
    cIconAnimation& Animation() { return mAnimation; }

protected:
    ~cKivoUploadDotMac() override;

private:
    cKJAutoRefCount<cIVXWin> mDialogWindow;
    uint32_t mState = kStateConstructed;
    cKJAutoRefCount<cIVXWin> mProgressBar;
    int32_t mFullWidth = 0;
    cIconAnimation mAnimation{24.0f};
};

} // namespace nPendra
