#pragma once

#include <cstdint>

#include "framework/VXMessage.h"
#include "system/KJCallbackTimer.h"

class cIVXFont;
class cIVXWinToolTip;

// Messages to the tooltip manager, sent or posted through the first-generation message server. Start and
// update carry a tVXTipInfo* in data 1, stop a tip id (kTipIdAny for whatever is current), the colour
// requests a tip id and a colour 0x00RRGGBB.
constexpr uint32_t kMsgTipStart = 0x22C010D0;
constexpr uint32_t kMsgTipUpdate = 0x22C010D1;
constexpr uint32_t kMsgTipStop = 0x22C010D2;
constexpr uint32_t kMsgTipForeColor = 0x22C010D5;
constexpr uint32_t kMsgTipBackColor = 0x22C010D6;
constexpr uint32_t kMsgTipStopAny = 0x22C010D8;
constexpr uint32_t kMsgTipTimerTick = 0x533CCA1E;
// Notifications the manager posts (data 1 the tip id).
constexpr uint32_t kMsgTipShown = 0x22C010D3;
constexpr uint32_t kMsgTipTimedOut = 0x22C010D4;
// No tip is current.
constexpr uint32_t kTipIdNone = 0xFFFFFFFF;
// Stands for whatever tip is current when hiding.
constexpr uint32_t kTipIdAny = 0xDEADBEEF;

// The tooltip service's interface: a message target that answers the tip messages above.
class cIVXWinToolTipMgr : public cIVXMessageTarget {
public:
    static constexpr uint32_t kIID = 0x22C010CD;

    // Registers for the messages and makes the tip window with the font and inner margins. True also
    // when there is no window manager or main window (nothing is set up then); false when the tip window
    // could not be added.
    virtual bool Init(cIVXFont* font, signed char marginX, signed char marginY) = 0;
    virtual bool Shutdown() = 0;

protected:
    ~cIVXWinToolTipMgr() = default;
};

// The tooltip manager: numbers the tips, shows a tip after a delay of one tick of its 750 ms timer (or at
// once), hides it at the third tick (or keeps it until stopped) and posts notifications. The timer's
// callback only posts kMsgTipTimerTick; everything else runs on the main thread. The owner calls Shutdown
// before the last Release.
class cVXWinToolTipMgr : public cIVXWinToolTipMgr {
public:
    static constexpr uint32_t kCLSID = 0x22C010CE;
    static constexpr uint32_t kTimerPeriod = 750;
    static constexpr uint32_t kShowDelay = 1;
    static constexpr uint32_t kTimeOut = 3;

    // A new manager with a count of 0.
    static cIVXUnknown* CreateNewObject();

    cVXWinToolTipMgr() = default;
    virtual ~cVXWinToolTipMgr();
    cVXWinToolTipMgr(const cVXWinToolTipMgr&) = delete;
    cVXWinToolTipMgr& operator=(const cVXWinToolTipMgr&) = delete;

    // Answers 1 and kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Deletes the manager when it finds the count below 2.
    uint32_t Release() override;
    // True for the seven manager messages, false for every other.
    bool DoMessage(cVXMessage& message) override;
    bool Init(cIVXFont* font, signed char marginX, signed char marginY) override;
    bool Shutdown() override;

    bool IsInitialised() const { return mInitialised; }
    bool IsShown() const { return mShown; }
    uint32_t GetCurrentTipId() const { return mCurrentTipId; }
    bool IsTimerRunning() const { return mTimer.IsRunning(); }

private:
    static void TimerCallback(uint32_t value);
    // The tip window (borrowed), or null when the main window has no live one.
    cIVXWinToolTip* FindTipWindow();
    bool PostToTip(cIVXWinToolTip* tip, uint32_t type, uintptr_t data1);
    bool ShowTip(cIVXWinToolTip* tip, uint32_t id);
    bool HideTip(cIVXWinToolTip* tip, uint32_t id);
    bool OnStart(const cVXMessage& message);
    bool OnTick();
    void Notify(uint32_t type, uint32_t id);

    int32_t mRefCount = 0;
    bool mInitialised = false;
    cKJCallbackTimer mTimer;
    uint32_t mShowDelay = 0;
    uint32_t mTimeOut = 0;
    uint32_t mTickCount = 0;
    bool mShown = false;
    uint32_t mSerial = 0;
    uint32_t mCurrentTipId = kTipIdNone;
};
