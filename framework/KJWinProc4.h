#pragma once

#include <cstdint>

#include "framework/KJWinProcInterfaces.h"

struct cKJRect;

// The base of window procedures: splits the window messages into one handler per kind of event, so a
// procedure overrides only what it needs. A handler's answer is DoWinProcMessage's: true means handled.
// The defaults handle attach, detach, user-init and user-shutdown and nothing else. An unhandled right
// press becomes a context-menu message sent to the window itself; an unhandled context-menu message
// travels on to the parent unless the window keeps it (cIVXWin::kFlagKeepContextMenu).
//
// Made with a count of 0; the release of the last reference destroys it. The count is plain: the window
// system's thread only.
class cKJWinProc4 : public cIVXWinProc {
public:
    static constexpr uint32_t kCommand = 3;
    static constexpr uint32_t kKeyDown = 5;
    static constexpr uint32_t kKeyUp = 6;
    static constexpr uint32_t kMouseDownL = 7;
    static constexpr uint32_t kMouseDownR = 8;
    static constexpr uint32_t kMouseUpL = 10;
    static constexpr uint32_t kMouseUpR = 11;
    static constexpr uint32_t kMouseMove = 13;
    static constexpr uint32_t kCaptureChanged = 18;
    static constexpr uint32_t kMouseEnter = 19;
    static constexpr uint32_t kMouseExit = 20;
    static constexpr uint32_t kTick = 28;
    // Data: screen x, screen y, the window's id.
    static constexpr uint32_t kContextMenu = 0x67D46195;
    static constexpr uint32_t kUserInit = 0xA2BF8AD0;
    static constexpr uint32_t kUserShutdown = 0xA2BF8AD1;
    // Data 1: a cKJRect to fill, or null.
    static constexpr uint32_t kUserGetMinMaxInfo = 0xA2BF8AD2;
    // Data 1: the new cKJRect, or null.
    static constexpr uint32_t kUserAreaChanged = 0xA2BF8AD3;
    static constexpr uint32_t kAttach = 0xA2BF8AD5;
    static constexpr uint32_t kDetach = 0xA2BF8AD6;

    cKJWinProc4() = default;
    cKJWinProc4(const cKJWinProc4&) = delete;
    cKJWinProc4& operator=(const cKJWinProc4&) = delete;

    // Answers cIVXWinProc::kIID and 1.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Mouse messages carry x and y in data 1 and 2 and the flags in the high half of data 3; capture and
    // enter/exit messages carry the other window in data 1.
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;

    virtual ~cKJWinProc4() = default;

    virtual bool onAttach(cIVXWin* window, cVXMessage& message);
    virtual bool onDetach(cIVXWin* window, cVXMessage& message);
    virtual bool onUserAreaChanged(cIVXWin* window, const cKJRect& area);
    virtual bool onUserGetMinMaxInfo(cIVXWin* window, cKJRect& area);
    virtual bool onUserInit(cIVXWin* window, cVXMessage& message);
    virtual bool onUserShutdown(cIVXWin* window, cVXMessage& message);
    virtual bool onCaptureChanged(cIVXWin* window, cIVXWin* other);
    virtual bool onCommand(cIVXWin* window, cVXMessage& message);
    virtual bool onContextMenu(cIVXWin* window, cVXMessage& message);
    virtual bool onKeyDown(cIVXWin* window, cVXMessage& message);
    virtual bool onKeyUp(cIVXWin* window, cVXMessage& message);
    virtual bool onMouseDownL(cIVXWin* window, int32_t x, int32_t y, uint32_t flags);
    virtual bool onMouseDownR(cIVXWin* window, int32_t x, int32_t y, uint32_t flags);
    virtual bool onMouseMove(cIVXWin* window, int32_t x, int32_t y, uint32_t flags);
    virtual bool onMouseUpL(cIVXWin* window, int32_t x, int32_t y, uint32_t flags);
    virtual bool onMouseUpR(cIVXWin* window, int32_t x, int32_t y, uint32_t flags);
    virtual bool onMouseEnter(cIVXWin* window, cIVXWin* other);
    virtual bool onMouseExit(cIVXWin* window, cIVXWin* other);
    virtual bool onTick(cIVXWin* window);

private:
    bool RightPressFallback(cIVXWin* window, int32_t x, int32_t y);
    bool ContextMenuFallback(cIVXWin* window, cVXMessage& message);

    uint32_t mCount = 0;
};
