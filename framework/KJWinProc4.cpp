/*
 * Turns a window message into a typed handler call: the type selects the handler, and the data
 * words are unpacked into coordinates, flags, a window or a rectangle. The handler's answer goes
 * back to the sender, but a right press or context-menu message it declines passes to a fallback
 * first. A declined press thus becomes a second message to the same window, which can climb from
 * parent to parent through SendMsg.
 */
#include "framework/KJWinProc4.h"

namespace {

// Keeps the low 32 bits and reads them as signed, so positions left of or above the origin
// survive: 0xFFFFFFFB gives -5.
int32_t Coordinate(uintptr_t word) {
    return static_cast<int32_t>(static_cast<uint32_t>(word));
}

// For example, 0x00110002 gives 0x11: Shift with the left button.
uint32_t MouseFlags(uintptr_t word) {
    return (static_cast<uint32_t>(word) >> 16) & 0xFFFF;
}

cIVXWin* OtherWindow(uintptr_t word) {
    return reinterpret_cast<cIVXWin*>(word);
}

cKJRect* Rectangle(uintptr_t word) {
    return reinterpret_cast<cKJRect*>(word);
}

} // namespace

bool cIVXWinProc::DoWinMsg(cIVXWin*, uint32_t, uint32_t, uint32_t, uint32_t) {
    return false;
}

bool nKJWin::SendMsg(cIVXWin* window, const cVXMessage& message) {
    if (!window)
        return false;
    // DoMessage takes a changeable reference, so it gets a copy and the caller's message stays as
    // it was.
    cVXMessage copy = message;
    return window->DoMessage(copy);
}

bool cKJWinProc4::QueryInterface(uint32_t iid, void** out) {
    if (!out || (iid != cIVXWinProc::kIID && iid != cIVXUnknown::kIID))
        return false;
    *out = static_cast<cIVXWinProc*>(this);
    AddRef();
    return true;
}

uint32_t cKJWinProc4::AddRef() {
    return ++mCount;
}

uint32_t cKJWinProc4::Release() {
    if (mCount <= 1) {
        delete this;
        return 0;
    }
    return --mCount;
}

bool cKJWinProc4::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    // Decoded for every type, but only the mouse cases use the results; elsewhere the words may
    // hold pointers.
    const int32_t x = Coordinate(message.mData1);
    const int32_t y = Coordinate(message.mData2);
    const uint32_t flags = MouseFlags(message.mData3);
    switch (message.mType) {
    case kCommand:
        return onCommand(window, message);
    case kKeyDown:
        return onKeyDown(window, message);
    case kKeyUp:
        return onKeyUp(window, message);
    case kMouseDownL:
        return onMouseDownL(window, x, y, flags);
    case kMouseDownR:
        // The fallback runs only when the handler returns false, so an override that returns true
        // suppresses the context menu.
        return onMouseDownR(window, x, y, flags) || RightPressFallback(window, x, y);
    case kMouseUpL:
        return onMouseUpL(window, x, y, flags);
    case kMouseUpR:
        return onMouseUpR(window, x, y, flags);
    case kMouseMove:
        return onMouseMove(window, x, y, flags);
    case kCaptureChanged:
        return onCaptureChanged(window, OtherWindow(message.mData1));
    case kMouseEnter:
        return onMouseEnter(window, OtherWindow(message.mData1));
    case kMouseExit:
        return onMouseExit(window, OtherWindow(message.mData1));
    case kTick:
        return onTick(window);
    case kContextMenu:
        return onContextMenu(window, message) || ContextMenuFallback(window, message);
    case kUserInit:
        return onUserInit(window, message);
    case kUserShutdown:
        return onUserShutdown(window, message);
    case kUserGetMinMaxInfo:
        // A null rectangle counts as unhandled and the handler is not called, which lets handlers
        // take a reference.
        return Rectangle(message.mData1) && onUserGetMinMaxInfo(window, *Rectangle(message.mData1));
    case kUserAreaChanged:
        return Rectangle(message.mData1) && onUserAreaChanged(window, *Rectangle(message.mData1));
    case kAttach:
        return onAttach(window, message);
    case kDetach:
        return onDetach(window, message);
    default:
        return false;
    }
}

// Every unhandled right press asks the window, at its screen position, for a context menu.
bool cKJWinProc4::RightPressFallback(cIVXWin* window, int32_t x, int32_t y) {
    if (!window)
        return false;
    // Changes x and y in place, so it must precede the stores below: a press at (10, 5) in a
    // window at screen (100, 50) sends (110, 55).
    window->WindowToScreenCoordinates(x, y);
    cVXMessage contextMenu;
    contextMenu.mType = kContextMenu;
    contextMenu.mData1 = static_cast<uint32_t>(x);
    contextMenu.mData2 = static_cast<uint32_t>(y);
    contextMenu.mData3 = window->GetID();
    // The answer is dropped: the press counts as handled even if nobody takes the menu message.
    window->DoMessage(contextMenu);
    return true;
}

bool cKJWinProc4::ContextMenuFallback(cIVXWin* window, cVXMessage& message) {
    if (!window)
        return false;
    // This bit equals kWinFlagModal, so a modal window also ends the climb here.
    if (window->GetFlag(cIVXWin::kFlagKeepContextMenu))
        return true;
    // The position is in screen coordinates and needs no conversion for the parent. At the top the
    // parent is null and SendMsg answers false.
    return nKJWin::SendMsg(window->GetParentWin(), message);
}

bool cKJWinProc4::onAttach(cIVXWin*, cVXMessage&) {
    return true;
}
bool cKJWinProc4::onDetach(cIVXWin*, cVXMessage&) {
    return true;
}
bool cKJWinProc4::onUserAreaChanged(cIVXWin*, const cKJRect&) {
    return false;
}
// False tells the generic window that no size limits apply.
bool cKJWinProc4::onUserGetMinMaxInfo(cIVXWin*, cKJRect&) {
    return false;
}
// An override must return true to succeed: the message value equals cIVXWinGen::kWinGenMsgInit,
// and the generic window's Init fails when that goes unhandled.
bool cKJWinProc4::onUserInit(cIVXWin*, cVXMessage&) {
    return true;
}
bool cKJWinProc4::onUserShutdown(cIVXWin*, cVXMessage&) {
    return true;
}
bool cKJWinProc4::onCaptureChanged(cIVXWin*, cIVXWin*) {
    return false;
}
bool cKJWinProc4::onCommand(cIVXWin*, cVXMessage&) {
    return false;
}
bool cKJWinProc4::onContextMenu(cIVXWin*, cVXMessage&) {
    return false;
}
bool cKJWinProc4::onKeyDown(cIVXWin*, cVXMessage&) {
    return false;
}
bool cKJWinProc4::onKeyUp(cIVXWin*, cVXMessage&) {
    return false;
}
bool cKJWinProc4::onMouseDownL(cIVXWin*, int32_t, int32_t, uint32_t) {
    return false;
}
bool cKJWinProc4::onMouseDownR(cIVXWin*, int32_t, int32_t, uint32_t) {
    return false;
}
bool cKJWinProc4::onMouseMove(cIVXWin*, int32_t, int32_t, uint32_t) {
    return false;
}
bool cKJWinProc4::onMouseUpL(cIVXWin*, int32_t, int32_t, uint32_t) {
    return false;
}
bool cKJWinProc4::onMouseUpR(cIVXWin*, int32_t, int32_t, uint32_t) {
    return false;
}
bool cKJWinProc4::onMouseEnter(cIVXWin*, cIVXWin*) {
    return false;
}
bool cKJWinProc4::onMouseExit(cIVXWin*, cIVXWin*) {
    return false;
}
bool cKJWinProc4::onTick(cIVXWin*) {
    return false;
}
