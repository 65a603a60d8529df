#pragma once

#include <cstdint>

#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage.h"
#include "system/KJCallbackTimer.h"
#include "ui/core/VXWinToolTipMgr.h"

class cIQVWinCalloutBox;
class cIVXBuffer;

namespace nPendra {

// Morphery's tooltip manager: shows the window system's tips in a callout box with a title line and a
// body (the text before and after the first '|'), 50 ms after the request, and hides it 3 s later (never
// for a request with flag bit kKeepFlag) or on a hide message. Message handling runs on the main thread;
// the two timers' callbacks run on the shared timer thread and only post messages. The owner calls
// Shutdown before the last Release.
class cJQToolTipManager : public cIVXWinToolTipMgr {
public:
    // The types the manager registers for, besides the window system's tip messages.
    static constexpr uint32_t kMsgShowTimer = 0xCA56DD76;
    static constexpr uint32_t kMsgStopTimer = kMsgTipStopAny;
    static constexpr uint32_t kKeepFlag = 2;
    static constexpr uint32_t kTextFontStyle = 0xA85F1A83;
    static constexpr uint32_t kTitleFontStyle = 0xE9C86C9D;
    static constexpr uint32_t kBackgroundImage = 0x14416190;
    static constexpr int32_t kBackgroundMarginX = 8;
    static constexpr int32_t kBackgroundMarginY = 6;
    static constexpr uint32_t kShowTimerPeriod = 750;
    static constexpr uint32_t kShowDelay = 50;
    static constexpr uint32_t kStopTimerPeriod = 3000;
    // The constraint is the main window's area inset by this on every side.
    static constexpr int32_t kConstraintInset = 16;

    cJQToolTipManager();
    virtual ~cJQToolTipManager();
    cJQToolTipManager(const cJQToolTipManager&) = delete;
    cJQToolTipManager& operator=(const cJQToolTipManager&) = delete;

    // Answers 1 and kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    // A plain count, main thread only.
    uint32_t AddRef() override;
    // Destroys the manager when it finds the count below 2; otherwise lowers it and returns it.
    uint32_t Release() override;
    // True for the show, hide and timer messages; false for every other type (the colour requests
    // included, so that they go on).
    bool DoMessage(cVXMessage& message) override;
    // Registers for the seven types and makes the callout box under the main window, once; nothing
    // without a window manager. The arguments are not used: the tip's fonts are fixed styles. True.
    bool Init(cIVXFont* font, signed char marginX, signed char marginY) override;
    // Undoes Init; true, also when not initialised.
    bool Shutdown() override;

    static void static_show_tip_timer_callback(uint32_t value);
    static void static_stop_tip_timer_callback(uint32_t value);

    // The centre of a tip's window rectangle, with integer division.
    static cKJPoint PointOfInterest(const cKJRect& window);

    bool IsInitialised() const { return mInitialised; }
    bool IsShowing() const { return mShowing; }
    // The tip window (borrowed), or null before Init.
    cIQVWinCalloutBox* CalloutBox() const { return mCalloutBox; }

private:
    bool OnShow(const cVXMessage& message);
    bool OnShowTimer();
    bool OnHide();

    int32_t mRefCount = 0;
    bool mInitialised = false;
    bool mShowing = false;
    cKJAutoRefCount<cIQVWinCalloutBox> mCalloutBox;
    cKJAutoRefCount<cIVXBuffer> mBackground;
    cKJCallbackTimer mShowTimer;
    cKJCallbackTimer mStopTimer;
};

} // namespace nPendra
