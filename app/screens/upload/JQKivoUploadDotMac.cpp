/*
 * Shows how far a running transfer has come, by polling it through the dialog's own message queue.
 * DoSetup prepares the bar and the animation and posts the first kMsgPoll; each poll reads
 * mTransaction, sets the bar's width and posts the next, until the transaction is finished and the
 * dialog ends. mState goes from constructed through transferring to finished and decides what
 * setup, polls, cancel and Shutdown do.
 */
#include "app/screens/upload/JQKivoUploadDotMac.h"

#include <algorithm>

#include "app/screens/dotmac/JQDotMac.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {
namespace {

// A null dialog or an ID that the layout lacks is passed over without an error.
void SetShown(cIVXWin* dialog, uint32_t id, bool shown) {
    if (cIVXWin* window = dialog != nullptr ? dialog->GetChildWindowFromIDRecursive(id) : nullptr) {
        shown ? window->ShowWindow() : window->HideWindow();
    }
}

} // namespace

cKivoUploadDotMac::cKivoUploadDotMac() : cTextMessageDialog(kScriptID) {}

cKivoUploadDotMac::~cKivoUploadDotMac() = default;

bool cKivoUploadDotMac::QueryInterface(uint32_t iid, void** out) {
    return cTextMessageDialog::QueryInterface(iid, out);
}

uint32_t cKivoUploadDotMac::AddRef() {
    return cTextMessageDialog::AddRef();
}

uint32_t cKivoUploadDotMac::Release() {
    return cTextMessageDialog::Release();
}

bool cKivoUploadDotMac::DoMessage(cIVXMessage2*) {
    return true;
}

bool cKivoUploadDotMac::DoSetup(cIVXWin* dialog) {
    // Setup works once for each object: Shutdown does not put the state back to constructed, so a
    // second call fails here.
    if (mState != kStateConstructed || dialog == nullptr) {
        return false;
    }
    mDialogWindow = dialog;
    SetShown(dialog, kMessageTextID, false);
    SetShown(dialog, kProgressPanelID, true);
    mProgressBar = dialog->GetChildWindowFromIDRecursive(kProgressBarID);
    if (mProgressBar != nullptr) {
        // The layout's width stands for 100 percent, so it is read before the bar is emptied.
        mFullWidth = mProgressBar->GetW();
        mProgressBar->SetW(0);
    }
    cKJAutoRefCount<cIVXWinBMP> picture;
    dialog->GetChildAsRecursive(kAnimationID, cIVXWinBMP::kIID, picture.AsPPVoidParam());
    mAnimation.Init(cVXPersistResourceKey(kImageType, kImageGroup, kAnimationInstance, 0), kAnimationFrames,
                    picture);
    // On the window manager's tick list, so that ticks turn the animation.
    dialog->SetFlag(cIVXWin::kWinFlagTick, true);
    mState = kStateTransferring;
    if (cIVXWinMgr* manager = KJ::WM()) {
        manager->PostMessageToTarget(mDialogWindow, kMsgPoll, 0, 0, 0);
    }
    return true;
}

bool cKivoUploadDotMac::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    if (message.mType == cIVXWin::kWinMsgTick) {
        mAnimation.Update();
        return false;
    }
    if (message.mType == kMsgPoll) {
        HandleProgressUpdate();
        return true;
    }
    return cTextMessageDialog::DoWinProcMessage(window, message);
}

bool cKivoUploadDotMac::HandleProgressUpdate() {
    // Returning here posts no further poll, which ends the chain. The transaction therefore has to
    // be set before the first poll arrives.
    if (mState != kStateTransferring || mTransaction == nullptr) {
        return true;
    }
    if (DM_TransactionIsFinished(mTransaction)) {
        // Set before the dialog ends, so that a poll handled after this does not end it a second
        // time.
        mState = kStateFinished;
        // A transfer the server did not take is no upload, so the caller reports the failure.
        nQVUI::VXEndDialog(mDialogWindow,
                           DM_TransactionSucceeded(mTransaction) ? kResultYesOK : kResultNotShown);
        return true;
    }
    const int64_t bytes = DM_TransactionBytesTransferred(mTransaction);
    // A count of -1 is shown as nothing sent; cast directly it would become 4294967295 and fill
    // the bar.
    const uint32_t transferred = bytes == -1 ? 0 : uint32_t(uint64_t(bytes));
    UpdateProgress(transferred, uint32_t(uint64_t(DM_TransactionContentLength(mTransaction))));
    if (cIVXWinMgr* manager = KJ::WM()) {
        manager->PostMessageToTarget(mDialogWindow, kMsgPoll, 0, 0, 0);
    }
    return true;
}

// Scales the bar in proportion: 5,000,000 of 20,000,000 bytes on a 300-pixel bar gives 75 pixels.
// A length of 0 leaves the bar as it is and avoids the division by zero.
void cKivoUploadDotMac::UpdateProgress(uint32_t transferred, uint32_t length) {
    if (mProgressBar == nullptr || length == 0) {
        return;
    }
    // In 32 bits the product passes its range above about 14 MiB on a 300-pixel bar.
    const uint64_t width = uint64_t(transferred) * uint64_t(std::max(mFullWidth, 0)) / length;
    // Capped at the full width, in case more bytes are counted than the length announces.
    mProgressBar->SetW(int32_t(std::min<uint64_t>(width, uint64_t(std::max(mFullWidth, 0)))));
}

int32_t cKivoUploadDotMac::OnCancel(cIVXWin*) {
    return mState == kStateFinished ? kResultYesOK : kResultCancel;
}

bool cKivoUploadDotMac::Shutdown() {
    // Before setup has run there is neither an animation to stop nor a window to let go.
    if (mState != kStateConstructed) {
        mAnimation.Shutdown();
        mDialogWindow = nullptr;
    }
    return cTextMessageDialog::Shutdown();
}

} // namespace nPendra
