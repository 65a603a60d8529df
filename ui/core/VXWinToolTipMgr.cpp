/*
 * Turns tip requests into show and hide orders for one tip window and times them by counting timer
 * ticks. Init subscribes to the messages and adds the window; after that, requests enter through
 * DoMessage, which looks the window up again when it needs it instead of storing a pointer. A
 * start copies the request into the window and, unless the tip is to be kept, runs the timer,
 * whose callback posts a tick back to the same DoMessage. mShown, mTickCount and mCurrentTipId
 * carry the state from one message to the next.
 */
#include "ui/core/VXWinToolTipMgr.h"

#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "ui/core/VXWinToolTip.h"

namespace {

constexpr uint32_t kManagerMessages[] = {kMsgTipTimerTick, kMsgTipStart,     kMsgTipUpdate, kMsgTipStop,
                                         kMsgTipForeColor, kMsgTipBackColor, kMsgTipStopAny};

} // namespace

cIVXUnknown* cVXWinToolTipMgr::CreateNewObject() {
    return static_cast<cIVXMessageTarget*>(new cVXWinToolTipMgr());
}

cVXWinToolTipMgr::~cVXWinToolTipMgr() {
    mTimer.Stop();
}

bool cVXWinToolTipMgr::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == 1 || iid == kIID) {
        *out = static_cast<cIVXWinToolTipMgr*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cVXWinToolTipMgr::AddRef() {
    return uint32_t(++mRefCount);
}

uint32_t cVXWinToolTipMgr::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return uint32_t(--mRefCount);
}

bool cVXWinToolTipMgr::Init(cIVXFont* font, signed char marginX, signed char marginY) {
    cIVXWinMgr* manager = KJ::WM();
    // A second Init changes nothing, not even the font or margins. The main window has to exist
    // first, because the tip becomes its child.
    if (mInitialised || manager == nullptr || manager->GetMainWindow() == nullptr) {
        return true;
    }
    cIVXWin* main = manager->GetMainWindow();
    if (cIVXMessageServer* server = KJ::MS()) {
        for (uint32_t type : kManagerMessages) {
            server->AddNotification(this, type);
        }
    }
    // This reference keeps the tip alive until ChildAdd has put its own into the child list.
    cKJAutoRefCount<cVXWinToolTip> tip(new cVXWinToolTip(manager, manager->GetKeyboard()));
    tip->SetFont(font, marginX, marginY);
    // The ID must be set before the window is added, as FindTipWindow finds it by this ID. Hiding
    // it first keeps an empty tip off the screen.
    tip->SetID(cVXWinToolTip::kTipWindowID);
    tip->HideWindow();
    if (!main->ChildAdd(tip)) {
        Shutdown();
        return false;
    }
    mTimer.SetPeriod(kTimerPeriod);
    mTimer.SetResolution(kTimerPeriod);
    mTimer.SetCallbackFunction(&cVXWinToolTipMgr::TimerCallback, 0);
    mInitialised = true;
    return true;
}

bool cVXWinToolTipMgr::Shutdown() {
    // A failed Init comes here before the manager counts as initialised, to undo its registrations.
    mTimer.Stop();
    if (cIVXMessageServer* server = KJ::MS()) {
        for (uint32_t type : kManagerMessages) {
            server->RemoveNotification(this, type);
        }
    }
    // Makes a repeated Shutdown harmless: without a finished Init there is no tip window to delete
    // and no state to reset.
    if (!mInitialised) {
        return true;
    }
    if (cIVXWinMgr* manager = KJ::WM()) {
        if (cIVXWin* main = manager->GetMainWindow()) {
            if (cIVXWin* tip = main->GetChildWindowFromID(cVXWinToolTip::kTipWindowID)) {
                main->ChildDelete(tip);
            }
        }
    }
    mInitialised = false;
    mShown = false;
    mCurrentTipId = kTipIdNone;
    return true;
}

void cVXWinToolTipMgr::TimerCallback(uint32_t) {
    // Runs on the callback thread: only the post, which the server guards.
    static const cVXMessage sTick{kMsgTipTimerTick, 0, 0, 0};
    if (cIVXMessageServer* server = KJ::MS()) {
        server->MessagePost(sTick, false);
    }
}

cIVXWinToolTip* cVXWinToolTipMgr::FindTipWindow() {
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* main = manager != nullptr ? manager->GetMainWindow() : nullptr;
    if (main == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIVXWinToolTip> tip;
    if (!main->GetChildAs(cVXWinToolTip::kTipWindowID, cIVXWinToolTip::kIID, tip.AsPPVoidParam()) ||
        tip == nullptr || !manager->IsWindowValid(tip->AsIVXWin())) {
        return nullptr;
    }
    // The main window's child list keeps the window alive.
    return tip;
}

bool cVXWinToolTipMgr::PostToTip(cIVXWinToolTip* tip, uint32_t type, uintptr_t data1) {
    cIVXWinMgr* manager = KJ::WM();
    return manager != nullptr && manager->PostMessageToTarget(tip->AsIVXWin(), type, data1, 0, 0);
}

// The state changes at once, but the window acts when the posted message reaches it, so mShown
// tells what was last requested.
bool cVXWinToolTipMgr::ShowTip(cIVXWinToolTip* tip, uint32_t id) {
    PostToTip(tip, kMsgTipWinShow, 0);
    mShown = true;
    mCurrentTipId = id;
    return true;
}

bool cVXWinToolTipMgr::HideTip(cIVXWinToolTip* tip, uint32_t id) {
    // A late stop for an older tip ends here: with tip 5 current, stopping tip 4 returns false and
    // leaves tip 5 and its timer alone.
    if (id != kTipIdAny && id != mCurrentTipId) {
        return false;
    }
    mCurrentTipId = kTipIdNone;
    mTimer.Stop();
    mShown = false;
    PostToTip(tip, kMsgTipWinHide, 0);
    return true;
}

void cVXWinToolTipMgr::Notify(uint32_t type, uint32_t id) {
    if (cIVXMessageServer* server = KJ::MS()) {
        server->MessagePost(cVXMessage{type, id, 0, 0}, false);
    }
}

bool cVXWinToolTipMgr::OnStart(const cVXMessage& message) {
    auto* info = reinterpret_cast<tVXTipInfo*>(message.mData1);
    cIVXWinToolTip* tip = info != nullptr && KJ::WM() != nullptr ? FindTipWindow() : nullptr;
    if (tip == nullptr) {
        return false;
    }
    // The current id always matches, so a tip that is shown or still waiting is ended and its
    // timer stopped before the new text is copied in.
    HideTip(tip, mCurrentTipId);
    tip->CopyTipInfo(*info);
    // Ids count up from 1. The requester reads its id back from the request and needs it to stop
    // or recolour the tip.
    ++mSerial;
    info->tipId = mSerial;
    mCurrentTipId = mSerial;
    if ((info->flags & kTipFlagShowNow) != 0) {
        ShowTip(tip, mCurrentTipId);
    }
    // A kept tip gets no ticks, so it is shown here even without kTipFlagShowNow and nothing times
    // it out.
    if ((info->flags & kTipFlagKeep) != 0) {
        if (!mShown) {
            ShowTip(tip, mCurrentTipId);
        }
        mTimer.Stop();
    } else {
        // Counting restarts for each tip. With the 750 ms period a plain tip shows at tick 1,
        // after about 750 ms, and goes at tick 3, after about 2250 ms. A tip shown at once also
        // goes at tick 3.
        mTickCount = 0;
        mShowDelay = kShowDelay;
        mTimeOut = kTimeOut;
        mTimer.Stop();
        mTimer.StartPeriodic(0);
    }
    return true;
}

bool cVXWinToolTipMgr::OnTick() {
    ++mTickCount;
    cIVXWinToolTip* tip = FindTipWindow();
    if (tip == nullptr) {
        return true;
    }
    if (mShown && mTickCount >= mTimeOut) {
        // HideTip resets mCurrentTipId, so the id is saved first for the notification.
        const uint32_t id = mCurrentTipId;
        HideTip(tip, id);
        Notify(kMsgTipTimedOut, id);
    } else if (!mShown && mTickCount >= mShowDelay) {
        ShowTip(tip, mCurrentTipId);
        Notify(kMsgTipShown, mCurrentTipId);
    }
    return true;
}

bool cVXWinToolTipMgr::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case kMsgTipTimerTick:
        OnTick();
        return true;
    case kMsgTipStart:
        OnStart(message);
        return true;
    case kMsgTipUpdate: {
        auto* info = reinterpret_cast<tVXTipInfo*>(message.mData1);
        // An update is dropped while the tip still waits for its delay. It leaves the tick count
        // alone, so it does not prolong the tip, and the id in the request becomes the current
        // one.
        cIVXWinToolTip* tip = mShown && info != nullptr ? FindTipWindow() : nullptr;
        if (tip != nullptr) {
            tip->CopyTipInfo(*info);
            ShowTip(tip, info->tipId);
        }
        return true;
    }
    case kMsgTipStopAny:
        message.mData1 = kTipIdAny;
        [[fallthrough]];
    case kMsgTipStop:
        if (cIVXWinToolTip* tip = FindTipWindow()) {
            HideTip(tip, uint32_t(message.mData1));
        }
        return true;
    // A colour request needs the exact current id; kTipIdAny has no special meaning here.
    case kMsgTipForeColor:
    case kMsgTipBackColor:
        if (cIVXWinToolTip* tip = FindTipWindow();
            tip != nullptr && uint32_t(message.mData1) == mCurrentTipId) {
            PostToTip(tip, message.mType == kMsgTipForeColor ? kMsgTipWinForeColor : kMsgTipWinBackColor,
                      message.mData2);
        }
        return true;
    default:
        return false;
    }
}
