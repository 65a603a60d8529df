/*
 * Turns tip messages into a callout box that appears and disappears by timer. DoMessage routes a
 * request to OnShow, which fills the box and starts the timers but does not show it. The timer
 * callbacks touch no member; they post messages that come back through DoMessage to OnShowTimer
 * and OnHide. mShowing ties these steps together: it is set by a request and cleared by a hide.
 * Init has to create the box first, as requests without one are swallowed.
 */
#include "app/core/application/JQToolTipManager.h"

#include <mutex>

#include "app/projects/support/JQSceneHelpers.h"
#include "draw/VXBuffer.h"
#include "family/common/ui/QVWinCalloutBox.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "text/KJString.h"
#include "ui/core/VXWinToolTip.h"

namespace nPendra {
namespace {

// Init and Shutdown both walk this list, so each registration has its removal. The two colour
// types are registered although DoMessage answers false to them.
constexpr uint32_t kTypes[] = {
    cJQToolTipManager::kMsgShowTimer, kMsgTipStart,     kMsgTipUpdate,   kMsgTipStop,
    cJQToolTipManager::kMsgStopTimer, kMsgTipForeColor, kMsgTipBackColor};
// The buffer interface the callout box draws its background from.
constexpr uint32_t kBufferIID = 0x20732180;
const cKJRect kAvoidance{-8, -8, 8, 8};

// The callbacks run on the shared timer thread: the message is made once under call_once and each post
// hands the server a copy of its own, so two callbacks never race on it.
void PostFromTimer(uint32_t type) {
    static std::once_flag sMade;
    static cVXMessage sMessages[2];
    std::call_once(sMade, [] {
        sMessages[0].mType = cJQToolTipManager::kMsgShowTimer;
        sMessages[1].mType = cJQToolTipManager::kMsgStopTimer;
    });
    // Index 1, the stop message, serves every type other than kMsgShowTimer.
    const cVXMessage message = sMessages[type == cJQToolTipManager::kMsgShowTimer ? 0 : 1];
    if (cIVXMessageServer* server = KJ::MS()) {
        server->MessagePost(message, false);
    }
}

cIVXWin* MainWindow() {
    cIVXWinMgr* windows = KJ::WM();
    return windows != nullptr ? windows->GetMainWindow() : nullptr;
}

} // namespace

cJQToolTipManager::cJQToolTipManager() = default;

// Shutdown returns early when Init never completed, and it keeps the box when there is no window
// manager. The stops and releases are therefore repeated here.
cJQToolTipManager::~cJQToolTipManager() {
    Shutdown();
    mShowTimer.Stop();
    mStopTimer.Stop();
    mBackground = nullptr;
    mCalloutBox = nullptr;
}

bool cJQToolTipManager::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != kIID)) {
        return false;
    }
    *out = static_cast<cIVXWinToolTipMgr*>(this);
    AddRef();
    return true;
}

uint32_t cJQToolTipManager::AddRef() {
    return uint32_t(++mRefCount);
}

// The count starts at 0, so an object that was never referenced is destroyed by its first Release,
// just like one with a single reference. The literal 0 is returned because the members are gone
// after the delete.
uint32_t cJQToolTipManager::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return uint32_t(--mRefCount);
}

cKJPoint cJQToolTipManager::PointOfInterest(const cKJRect& window) {
    return cKJPoint{(window.left + window.right) / 2, (window.top + window.bottom) / 2};
}

bool cJQToolTipManager::Init(cIVXFont* /*font*/, signed char /*marginX*/, signed char /*marginY*/) {
    cIVXWin* main = MainWindow();
    // Without a window manager mInitialised stays false, so a later Init can still do the work.
    if (mInitialised || KJ::WM() == nullptr) {
        return true;
    }
    if (cIVXMessageServer* server = KJ::MS()) {
        for (uint32_t type : kTypes) {
            server->AddNotification(this, type);
        }
    }
    // If the box cannot be created, Init still succeeds: the messages stay registered and the
    // timers are set up, but OnShow finds no box and shows nothing.
    cIVXCOM* com = VXCOM();
    if (com != nullptr &&
        com->GetClassObject(cQVWinCalloutBox::kCLSID, cIQVWinCalloutBox::kIID, mCalloutBox.AsPPVoidParam()) &&
        mCalloutBox != nullptr) {
        mCalloutBox->SetTextFontStyle(kTextFontStyle);
        mCalloutBox->SetTitleFontStyle(kTitleFontStyle);
        mCalloutBox->AsIVXWin()->HideWindow();
        // The image is loaded into a local holder, so mBackground is set only after a successful
        // load. Without the image the box is still used.
        cKJAutoRefCount<cIVXBuffer> background;
        if (LoadImage(kBackgroundImage, kBufferIID, background.AsPPVoidParam()) && background != nullptr) {
            mBackground = background;
            mCalloutBox->SetBackgroundImage(mBackground, kBackgroundMarginX, kBackgroundMarginY);
        }
        if (main != nullptr) {
            main->ChildAdd(mCalloutBox->AsIVXWin());
        }
    }
    // This show period lasts only until the first request, when OnShow replaces 750 with
    // kShowDelay. The stop timer keeps its 3000 ms.
    mShowTimer.SetPeriod(kShowTimerPeriod);
    mShowTimer.SetResolution(kShowTimerPeriod);
    mShowTimer.SetCallbackFunction(static_show_tip_timer_callback, 0u);
    mStopTimer.SetPeriod(kStopTimerPeriod);
    mStopTimer.SetResolution(kStopTimerPeriod);
    mStopTimer.SetCallbackFunction(static_stop_tip_timer_callback, 0u);
    mInitialised = true;
    return true;
}

// Stops the timers before removing the registrations, so that no new ticks are started for a
// manager that no longer listens. Clearing mInitialised makes a second call a no-op and lets Init
// run again.
bool cJQToolTipManager::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    mShowTimer.Stop();
    mStopTimer.Stop();
    if (cIVXMessageServer* server = KJ::MS()) {
        for (uint32_t type : kTypes) {
            server->RemoveNotification(this, type);
        }
    }
    if (KJ::WM() != nullptr) {
        cIVXWin* main = MainWindow();
        if (main != nullptr && mCalloutBox != nullptr) {
            // The main window must give up the child while mCalloutBox still holds it; the
            // reference is dropped only afterwards.
            main->ChildDelete(mCalloutBox->AsIVXWin());
        }
        mCalloutBox = nullptr;
    }
    mBackground = nullptr;
    mShowing = false;
    mInitialised = false;
    return true;
}

bool cJQToolTipManager::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case kMsgTipStart:
    case kMsgTipUpdate:
        return OnShow(message);
    case kMsgShowTimer:
        return OnShowTimer();
    case kMsgTipStop:
    case kMsgStopTimer:
        return OnHide();
    default:
        return false;
    }
}

// Reads mData1 as a pointer to the sender's tVXTipInfo, which must stay valid during the call
// because tipId is written back into it. A request without a record or text is consumed and leaves
// a tip already on screen as it was.
bool cJQToolTipManager::OnShow(const cVXMessage& message) {
    auto* record = reinterpret_cast<tVXTipInfo*>(message.mData1);
    if (record == nullptr || record->text == nullptr || mCalloutBox == nullptr) {
        return true;
    }
    // Splitting works on a copy, so the sender's text is left alone. An empty text gives an empty
    // title and body.
    cKJString rest(*record->text);
    cKJString title;
    cKJString body;
    if (!rest.empty()) {
        rest.SplitTokenDelimited('|', title);
        rest.SplitTokenDelimited('|', body);
    }
    mCalloutBox->SetTextFontStyle(kTextFontStyle);
    mCalloutBox->SetTitleFontStyle(kTitleFontStyle);
    mCalloutBox->SetTitle(title);
    mCalloutBox->SetText(body);
    if (cIVXWin* main = MainWindow()) {
        // The area is read anew for each request, so a resized main window counts. An area of 0,
        // 0, 800, 600 becomes 16, 16, 784, 584.
        cKJRect area = main->GetArea();
        area.left += kConstraintInset;
        area.top += kConstraintInset;
        area.right -= kConstraintInset;
        area.bottom -= kConstraintInset;
        mCalloutBox->SetConstraintRect(area);
    }
    mCalloutBox->SetAvoidanceRect(kAvoidance);
    mCalloutBox->SetPointOfInterest(PointOfInterest(
        cKJRect{record->anchorLeft, record->anchorTop, record->anchorRight, record->anchorBottom}));
    // Both timers restart from zero for each request, so an update gets its full delay and display
    // time instead of what the previous tip had left.
    mShowTimer.Stop();
    mStopTimer.Stop();
    // The window system's record keeps its last word for the manager's answer.
    record->tipId = 1;
    mShowTimer.SetPeriod(kShowDelay);
    mShowTimer.StartOneShot(0);
    // With the keep bit set, the stop timer simply stays stopped from above. Otherwise its 3000 ms
    // run from the request, not from the appearance, which leaves the tip visible for about 2950
    // ms.
    if ((record->flags & kKeepFlag) == 0) {
        mStopTimer.StartOneShot(0);
    }
    // Set while the box may still be hidden: it means that a tip is wanted, not that it is on
    // screen.
    mShowing = true;
    return true;
}

bool cJQToolTipManager::OnShowTimer() {
    // A show message can already be queued when a hide is handled. The cleared mShowing makes it
    // pass without bringing the tip back.
    if (!mShowing || mCalloutBox == nullptr) {
        return true;
    }
    cIVXWin* window = mCalloutBox->AsIVXWin();
    window->PullToFront();
    if (!window->IsVisible()) {
        window->ShowWindow();
    }
    return true;
}

// Serves both the stop message and the stop timer, and may run with no tip up: stopping the timers
// also cancels a tip that was requested but has not appeared yet.
bool cJQToolTipManager::OnHide() {
    mShowTimer.Stop();
    mStopTimer.Stop();
    if (mCalloutBox != nullptr) {
        cIVXWin* window = mCalloutBox->AsIVXWin();
        if (window->IsVisible()) {
            window->HideWindow();
            window->InvalidateSelfAndParents();
        }
    }
    mShowing = false;
    return true;
}

void cJQToolTipManager::static_show_tip_timer_callback(uint32_t /*value*/) {
    PostFromTimer(kMsgShowTimer);
}

void cJQToolTipManager::static_stop_tip_timer_callback(uint32_t /*value*/) {
    PostFromTimer(kMsgStopTimer);
}

} // namespace nPendra
