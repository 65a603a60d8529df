#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage.h"
#include "framework/VXUnknown.h"

// The few operations of the window system that window procedures rely on. The window system implements
// these interfaces on its windows, its generic window and its control factory; the framework only calls them.

// A window, as a window procedure sees it.
class cIVXWin : public cIVXUnknown {
public:
    // Hands the message to the window's own dispatch; true when it was handled.
    virtual bool DoMessage(cVXMessage& message) = 0;
    // Turns window coordinates into screen coordinates in place.
    virtual void WindowToScreenCoordinates(int32_t& x, int32_t& y) = 0;
    virtual uint32_t GetID() = 0;
    // Whether the flag bits are set.
    virtual bool GetFlag(uint32_t flags) = 0;
    // The parent window, borrowed, or null.
    virtual cIVXWin* GetParentWin() = 0;
    // The window with the id anywhere below this one (depth first), borrowed, or null.
    virtual cIVXWin* GetChildWindowFromIDRecursive(uint32_t id) = 0;
    // Sets (on) or clears the flag bits.
    virtual void SetFlag(uint32_t flags, bool on) = 0;

    // The enabled flag: a disabled window takes no input.
    static constexpr uint32_t kFlagEnabled = 0x2;
    // Stops unhandled context-menu messages from travelling on to the parent.
    static constexpr uint32_t kFlagKeepContextMenu = 0x1000;

protected:
    ~cIVXWin() = default;
};

// A button window: its toggle state (a toggle button shows itself pressed while on).
class cIVXWinBtn : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x00008810;

    virtual void ToggleOn() = 0;
    virtual void ToggleOff() = 0;

protected:
    ~cIVXWinBtn() = default;
};

class cIVXWinProc;

// The generic window, which hands its messages to an attached procedure.
class cIVXWinGen : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5386D516;

    // Attaches `procedure` (the window keeps a reference), or clears the procedure with null.
    virtual bool SetWinProc(cIVXWinProc* procedure) = 0;

protected:
    ~cIVXWinGen() = default;
};

// The control factory service.
class cIVXWinCtrlMgr : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x22C2EB1F;
    static constexpr uint32_t kServiceID = 0xC2C2EB0F;
    // The class id of the generic window.
    static constexpr uint32_t kGenericWindowCLSID = 0x88963E39;

    // Creates a control of the class and stores its interface `iid` in `control` with one reference.
    virtual bool CreateCtrl(uint32_t clsid, uint32_t iid, cKJAutoRefCount<cIVXUnknown>& control) = 0;

protected:
    ~cIVXWinCtrlMgr() = default;
};

// A window procedure: receives the messages of the window it is attached to.
class cIVXWinProc : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x22E85D8E;

    // True when the procedure handled the message.
    virtual bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) = 0;
    virtual bool DoWinMsg(cIVXWin* window, uint32_t type, uint32_t data1, uint32_t data2, uint32_t data3);

protected:
    ~cIVXWinProc() = default;
};

namespace nKJWin {
// The window's DoMessage answer for a copy of the message; false for a null window.
bool SendMsg(cIVXWin* window, const cVXMessage& message);
} // namespace nKJWin
