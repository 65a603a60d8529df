/*
 * Runs the dialog's modal loop and follows a transfer from message to message until its panel
 * closes. DoMessage is the centre: it moves the bar, hides the window, passes news to mTarget and
 * then drops the registrations. It never blocks to wait; a message that comes too early is posted
 * again and looked at on its next arrival. A cancel goes the other way, through CancelTransfer,
 * where the target's answer decides the transport state. mTarget is a plain pointer that every
 * cleanup clears, so whatever the target must hear has to be sent before the cleanup.
 */
#include "net/web/QVAssetTeleporterBox.h"

#include <algorithm>
#include <chrono>

#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXMessageServer2.h"
#include "framework/VXWinMgr.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "net/web/QVWebService.h"

// The dialog's state, its results, the message-server side of the transfer panels (completion, closing,
// the animation tick, the cancel protocol) and the bar rules. The panels' windows are set up in
// QVAssetTeleporterBoxPanels.cpp.

namespace {

using tWebService = cKJSysServPtr<cIQVWebService, cIQVWebService::kIID, cQVWebService::kServiceID>;
using tCanvas =
    cKJSysServPtr<nVXGraphic4::cICanvas, nVXGraphic4::cICanvas::kIID, nVXGraphic4::cICanvas::kServiceID>;

// CleanupDownload removes the notifications for exactly these types, so a type registered for the
// download panel has to be listed here too.
constexpr uint32_t kDownloadMessages[] = {cQVAssetTeleporterBox::kMsgTransferFinished,
                                          cQVAssetTeleporterBox::kMsgCloseDownload,
                                          cQVAssetTeleporterBox::kMsgJobEnded};
constexpr uint32_t kWaitingMessages[] = {
    cQVAssetTeleporterBox::kMsgAnimationTick, cQVAssetTeleporterBox::kMsgWaitFinished,
    cQVAssetTeleporterBox::kMsgCancelWait, cQVAssetTeleporterBox::kMsgJobEnded};
constexpr int32_t kWaitingStep = 40;

// A steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so the seconds are good only for comparison with each other.
uint32_t MonotonicSeconds() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Shared by all dialogs and never null, because SetClock puts the default in place of null. Now
// can therefore call it unchecked.
uint32_t (*sClock)() = MonotonicSeconds;

// The result is 0 as well when the web service cannot be had.
uint32_t LastWebError() {
    tWebService web;
    return web ? web->GetLastError() : 0;
}

} // namespace

cQVAssetTeleporterBox::~cQVAssetTeleporterBox() {
    CleanupTransfer();
    // This is the reverse of the order in which the members are declared, as their own destruction
    // would run. The window goes last, after the references to its controls.
    mCheckImage = nullptr;
    mCategories = nullptr;
    mDescriptionEdit = nullptr;
    mPasswordEdit = nullptr;
    mScreenNameEdit = nullptr;
    mWindow = nullptr;
}

bool cQVAssetTeleporterBox::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIQVAssetTeleporterBox::kIID || iid == cIQVLoginBox::kIID || iid == cIVXMessageTarget2::kIID) {
        if (out == nullptr)
            return false;
        // Each base has its own address inside the object, so the pointer must come from the cast
        // that matches the id. One cast for all three would hand out the wrong table of virtual
        // functions.
        if (iid == cIQVAssetTeleporterBox::kIID)
            *out = static_cast<cIQVAssetTeleporterBox*>(this);
        else if (iid == cIQVLoginBox::kIID)
            *out = static_cast<cIQVLoginBox*>(this);
        else
            *out = static_cast<cIVXMessageTarget2*>(this);
        AddRef();
        return true;
    }
    return cKJWinProc4::QueryInterface(iid, out);
}

// Several bases declare AddRef and Release. Sending both to cKJWinProc4 keeps one count, whichever
// interface a caller holds.
uint32_t cQVAssetTeleporterBox::AddRef() {
    return cKJWinProc4::AddRef();
}

uint32_t cQVAssetTeleporterBox::Release() {
    return cKJWinProc4::Release();
}

// ---- results ----

bool cQVAssetTeleporterBox::GetDescriptionSelectionInfo(uint32_t* start, uint32_t* end) {
    if (start == nullptr || end == nullptr)
        return false;
    *start = mSelectionStart;
    *end = mSelectionEnd;
    return true;
}

bool cQVAssetTeleporterBox::SetDescriptionSelectionInfo(uint32_t start, uint32_t end) {
    // An empty selection, with start equal to end, is accepted. A refused range leaves the earlier
    // selection and outcome as they were.
    if (end < start)
        return false;
    mSelectionStart = start;
    mSelectionEnd = end;
    mDescriptionOutcome = kAccepted;
    mActivate = true;
    return true;
}

// ---- bar rules ----

int32_t cQVAssetTeleporterBox::DownloadBarWidth(uint32_t bytes, uint32_t size, int32_t maximum,
                                                int32_t current) {
    // A size of 0 would divide by zero, so the current width is kept within the bar. The inner max
    // stops a negative maximum from giving std::clamp an upper bound below its lower one, which is
    // undefined.
    if (size == 0 || maximum <= 0)
        return std::clamp(current, 0, std::max(maximum, 0));
    // Clamped before the conversion: a count above the size (or a huge report) stays inside the bar.
    const float share = static_cast<float>(bytes) / static_cast<float>(size) * static_cast<float>(maximum);
    const int32_t width = static_cast<int32_t>(std::clamp(share, 0.0f, static_cast<float>(maximum)));
    // The bar does not move back. With 50 of 200 bytes and a maximum of 300 the share is 75, but a
    // bar already at 90 stays at 90.
    return std::min(std::max(current, width), maximum);
}

int32_t cQVAssetTeleporterBox::NextWaitingWidth(int32_t width, int32_t maximum) {
    if (width <= 0)
        return kWaitingStep;
    // A full bar starts again from 0, which makes the animation a cycle.
    if (width >= maximum)
        return 0;
    const int32_t next = width + kWaitingStep;
    // A step that would leave less than 40 goes straight to the end. With a maximum of 190 the
    // widths are 40, 80, 120 and then 190, since 160 is above 150.
    return next > maximum || next > maximum - kWaitingStep ? maximum : next;
}

void cQVAssetTeleporterBox::SetClock(uint32_t (*seconds)()) {
    sClock = seconds != nullptr ? seconds : MonotonicSeconds;
}

uint32_t cQVAssetTeleporterBox::Now() {
    return sClock();
}

// ---- windows shared by the panels ----

cIVXWin* cQVAssetTeleporterBox::Child(uint32_t id) {
    return mWindow ? mWindow->GetChildWindowFromIDRecursive(id) : nullptr;
}

void cQVAssetTeleporterBox::SetBar(int32_t width) {
    // The width is kept even when the bar's window is missing, because DoMessage decides by it.
    mBarWidth = width;
    if (cIVXWin* bar = Child(kProgressBar)) {
        // The waiting bar passes through 0, but its window is kept at least 1 wide.
        bar->SetW(std::max(width, 1));
        bar->InvalidateSelf();
    }
    UpdateCanvas();
}

void cQVAssetTeleporterBox::UpdateCanvas() {
    tCanvas canvas;
    if (canvas)
        canvas->Update();
}

void cQVAssetTeleporterBox::EndDialog(uint32_t code) {
    // Ends the modal loop that runs on the framed window, as a dialog ends itself.
    cIVXWinMgr* windows = KJ::WM();
    if (windows != nullptr && mWindow)
        windows->VXWinMsgPost(cIVXWin::kWinMsgEndModal, reinterpret_cast<uintptr_t>(mWindow.operator->()),
                              code);
}

void cQVAssetTeleporterBox::HideAndEnd() {
    if (!mWindow)
        return;
    // The window is hidden and the canvas updated before the modal loop is told to end, so the
    // panel is gone from the screen first.
    mWindow->HideWindow();
    UpdateCanvas();
    EndDialog(0);
}

bool cQVAssetTeleporterBox::Close() {
    if (mWindow) {
        mWindow->HideWindow();
        UpdateCanvas();
        EndDialog(0);
    }
    mShowing = false;
    mWaitingOutcome = kClosed;
    mTarget = nullptr;
    CleanupDownload();
    return true;
}

int32_t cQVAssetTeleporterBox::Show() {
    if (mShowing)
        return 0;
    cIVXWinMgr* windows = KJ::WM();
    // Starting from the failure value sends a missing window manager or window down the same path
    // as a modal loop that failed.
    int32_t result = cIVXWinMgr::kModalFailed;
    if (windows != nullptr && mWindow) {
        mShowing = true;
        // Handlers that run inside the modal loop may give up the last outside reference. This one
        // keeps the object alive until mShowing has been reset.
        cKJAutoRefCount<cIQVAssetTeleporterBox> self(this);
        result = windows->DoModalWin(mWindow);
        mShowing = false;
    }
    if (result == cIVXWinMgr::kModalFailed) {
        // Only the outcome of the panel that failed to show is overwritten; results of the other
        // panels stay readable.
        if (mPanel == kLogin)
            mLoginOutcome = kNotDone;
        else if (mPanel == kDescription)
            mDescriptionOutcome = kNotDone;
        else if (mPanel == kCategories)
            mCategoriesOutcome = kNotDone;
        else if (mPanel == kDownload)
            mDownloadOutcome = kNotShown;
        else if (mPanel == kWaiting)
            mWaitingOutcome = kNotShown;
    }
    return result;
}

// ---- registrations and the target ----

void cQVAssetTeleporterBox::CleanupTransfer() {
    // The outcomes are left alone so that they can be read after the transfer. The transport state
    // is not kept: it reads kIdle from here on.
    mShowing = false;
    mCancelPending = false;
    mTarget = nullptr;
    mTransportState = kIdle;
}

void cQVAssetTeleporterBox::CleanupDownload() {
    if (cIVXMessageServer2* server = KJ::MS2())
        for (uint32_t type : kDownloadMessages)
            server->RemoveNotification(this, type);
    CleanupTransfer();
}

void cQVAssetTeleporterBox::CleanupWaiting() {
    if (cIVXMessageServer2* server = KJ::MS2())
        for (uint32_t type : kWaitingMessages)
            server->RemoveNotification(this, type);
    CleanupTransfer();
}

void cQVAssetTeleporterBox::PostTick(uint32_t lastStep, uint32_t interval) {
    cIVXMessageServer2* server = KJ::MS2();
    if (server == nullptr)
        return;
    cKJAutoRefCount<cKJMessage2Standard> tick(new cKJMessage2Standard());
    tick->SetType(kMsgAnimationTick);
    // The tick carries its own timing: the second of the last step and the seconds to wait.
    // DoMessage needs no timer fields for it.
    tick->SetData1(lastStep);
    tick->SetData2(interval);
    server->MessagePost(tick, false);
}

void cQVAssetTeleporterBox::SendToTarget(uint32_t type, cIVXMessage2* message) {
    if (mTarget == nullptr)
        return;
    // A message that is passed in goes on unchanged and `type` is ignored. Only without one is a
    // new message made from `type`.
    if (message != nullptr) {
        mTarget->DoMessage(message);
        return;
    }
    cKJAutoRefCount<cKJMessage2Standard> made(new cKJMessage2Standard());
    made->SetType(type);
    if (type == kMsgCancelDownload || type == kMsgCancelWait)
        made->SetData1(LastWebError());
    mTarget->DoMessage(made);
}

// The user's cancel in a transfer panel: the target decides whether the transfer stops.
void cQVAssetTeleporterBox::CancelTransfer(uint32_t type) {
    // Set before the target is asked, so that a tick arriving in the meantime does not move the
    // bar. Without a target the state stays at kCancelRequested.
    mCancelPending = true;
    mTransportState = kCancelRequested;
    if (mTarget == nullptr)
        return;
    cKJAutoRefCount<cKJMessage2Standard> cancel(new cKJMessage2Standard());
    cancel->SetType(type);
    cancel->SetData1(LastWebError());
    // True means that the target wants the transfer to go on; false confirms the cancel.
    if (mTarget->DoMessage(cancel)) {
        mCancelPending = false;
        mTransportState = kTransferring;
        // A tick that arrives while a cancel is pending is not posted again, so the animation
        // needs a new one to go on.
        if (type == kMsgCancelWait)
            PostTick(Now(), 1);
    } else {
        mTransportState = kCancelledTransfer;
    }
    mTarget = nullptr;
}

// ---- messages of the message server ----

bool cQVAssetTeleporterBox::DoMessage(cIVXMessage2* message) {
    if (message == nullptr)
        return false;
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (!message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()) || !standard)
        return false;
    // The target may release the dialog while it is told.
    cKJAutoRefCount<cIQVAssetTeleporterBox> self(this);
    cIVXMessageServer2* server = KJ::MS2();
    switch (standard->GetType()) {
    case kMsgTransferFinished:
        if (mWindow) {
            // The first arrival only fills the bar, stamps the message and posts it again. If that
            // happens in second 100, later arrivals go round until the clock reads 101, and then
            // the window closes. Without a window the target is told at once.
            if (mBarWidth < mBarMaximum) {
                SetBar(mBarMaximum);
                standard->SetData2(Now());
                if (server != nullptr)
                    server->MessagePost(message, false);
                return false;
            }
            // The full bar stays on screen until the second in which it filled has passed.
            const uintptr_t stamp = standard->GetData2();
            if (stamp != 0 && stamp >= Now()) {
                if (server != nullptr)
                    server->MessagePost(message, false);
                return false;
            }
            HideAndEnd();
        }
        // This must come before CleanupDownload, which clears mTarget. The outcome becomes
        // kFinished only after the target has returned.
        SendToTarget(kMsgTransferFinished, message);
        mDownloadOutcome = kFinished;
        CleanupDownload();
        return false;
    case kMsgCloseDownload:
        // Closing this way tells the target nothing.
        HideAndEnd();
        mDownloadOutcome = kClosed;
        CleanupDownload();
        return false;
    case kMsgJobEnded:
        // Only a nonzero second value in the download panel is reported, as a cancel; the panel
        // itself stays open.
        if (mPanel == kDownload && standard->GetData2() != 0)
            SendToTarget(kMsgCancelDownload);
        return false;
    case kMsgWaitFinished:
    case kMsgWaitFinishedOther:
        HideAndEnd();
        mWaitingOutcome = kClosed;
        CleanupWaiting();
        return false;
    case kMsgAnimationTick: {
        // Returning without posting the message again is what ends the animation.
        if (!mWindow || mCancelPending)
            return false;
        const uint32_t now = Now();
        if (now >= standard->GetData1() + standard->GetData2()) {
            // The same message object goes round, so the next step is counted from this one. With
            // a last step at 100 and an interval of 1, the bar moves when the clock reaches 101.
            standard->SetData1(now);
            SetBar(NextWaitingWidth(mBarWidth, mBarMaximum));
        }
        // Posted again whether or not the bar moved, since a tick that is not posted would be the
        // last.
        if (server != nullptr)
            server->MessagePost(message, false);
        return false;
    }
    default:
        return false;
    }
}

void cQVAssetTeleporterBox::StopWaiting() {
    if (mPanel != kWaiting || mBarMaximum <= 0)
        return;
    // Stops the ticks first; otherwise the next one would take the full bar back to 0.
    mCancelPending = true;
    SetBar(mBarMaximum);
}

cIVXUnknown* VXCOM_CreatecQVAssetTeleporterBox() {
    // The class reaches cIVXUnknown through more than one base, so a direct conversion would be
    // ambiguous. The cast picks one path.
    return static_cast<cIQVAssetTeleporterBox*>(new cQVAssetTeleporterBox());
}

uint32_t VXCOM_cQVAssetTeleporterBoxCLSID() {
    return cQVAssetTeleporterBox::kCLSID;
}
