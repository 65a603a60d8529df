#pragma once

#include <cstdint>

#include "framework/KJWinProcInterfaces.h"
#include "framework/VXMessage.h"
#include "framework/VXUnknown.h"

class cIVXCanvas;
class cIVXCursorManager;
class cIVXKeyboard;
class cIVXString;
class cIVXWinMessageFilter;

// The window manager: the system service that owns the main window (the root of the window tree), knows
// which window pointers are alive, routes mouse and keyboard messages into the tree, holds the mouse
// capture, the keyboard focus and the window under the mouse, queues posted messages and delivers them on
// its tick, runs modal loops and the message box, and destroys windows safely. The window system
// implements it; everyone else reaches it through KJ::WM().
//
// Results are true on success unless stated. Windows and objects returned are borrowed: no reference is
// added. Everything runs on the main thread except the posting operations, which any thread may call.
class cIVXWinMgr : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x000005A4;
    static constexpr uint32_t kServiceID = 0xA417445E;
    // The answer of DoModalWin when the window cannot be run modally.
    static constexpr int32_t kModalFailed = static_cast<int32_t>(0x80000000u);

    // The root of the window tree, or null before there is one.
    virtual cIVXWin* GetMainWindow() = 0;
    // Makes `window` (may be null) the root of the window tree.
    virtual bool SetMainWin(cIVXWin* window) = 0;
    // Asks the main window for the interface `iid`; false without a main window.
    virtual bool GetMainWinAs(uint32_t iid, void** out) = 0;
    // Draws the window tree while plotting is enabled.
    virtual bool Plot() = 0;

    // Put a synthetic input message into the host's queue. The mouse form packs the point as
    // (y << 16) | (x & 0xFFFF) into the second word and the key flags into the first.
    virtual bool VXWinMsgPost(uint32_t type, uintptr_t word1, uintptr_t word2) = 0;
    virtual bool VXWinMsgPost_Mouse(uint32_t type, int32_t x, int32_t y, uint32_t keyFlags) = 0;
    virtual bool VXWinMsgPost_Keyboard(uint32_t type, uint32_t key, uint32_t flags) = 0;

    // The window's DoMessage answer when `window` is a live window; false otherwise.
    virtual bool SendMessageToTarget(cIVXWin* window, cVXMessage& message) = 0;
    virtual bool SendMessageToTarget(cIVXWin* window, uint32_t type, uintptr_t data1, uintptr_t data2,
                                     uintptr_t data3) = 0;
    // Queues a copy of the message for the next tick; a null window means every live window. Any thread.
    virtual bool PostMessageToTarget(cIVXWin* window, const cVXMessage& message) = 0;
    virtual bool PostMessageToTarget(cIVXWin* window, uint32_t type, uintptr_t data1, uintptr_t data2,
                                     uintptr_t data3) = 0;
    // Delivers the messages posted before the pass began to targets that are still live.
    virtual bool ProcessPostedMessages() = 0;
    // Routes a mouse message (screen coordinates in data 1 and 2, key flags in the high half of data 3).
    virtual bool ProcessMouseMessage(cVXMessage& message) = 0;
    // Routes a character, key-down or key-up message to the focus window, its key filters and ancestors.
    virtual bool ProcessKeyboardMessage(cVXMessage& message) = 0;
    virtual bool FlushInputMessageQueue() = 0;

    // The set of live windows: every window registers on construction and leaves on destruction.
    virtual bool AddWindowToValidList(cIVXWin* window) = 0;
    virtual bool RemoveWindowFromValidList(cIVXWin* window) = 0;
    // Drops the capture, focus and mouse window where they are `window` or lie below it.
    virtual bool CleanUpWindowReferences(cIVXWin* window) = 0;
    // Destroys the window at once, or when the manager is no longer busy delivering.
    virtual bool DestroyWindow(cIVXWin* window) = 0;
    // False for null and for a pointer that names no live window.
    virtual bool IsWindowValid(cIVXWin* window) = 0;
    // The window at the point of the main window's coordinates, or null.
    virtual cIVXWin* GetWindowFromPoint(int32_t x, int32_t y) = 0;
    // Makes `window` the window under the mouse, with exit and enter messages; false when it already is.
    virtual bool SetCurrentMouseWin(cIVXWin* window) = 0;
    virtual cIVXWin* GetCurrentMouseWin() = 0;
    // The host window the tree is drawn into, or null.
    virtual cIVXCanvas* GetCanvas() = 0;
    // The windows ticked on every manager tick; no reference is held.
    virtual bool AddWindowToTickList(cIVXWin* window) = 0;
    virtual bool RemoveWindowFromTickList(cIVXWin* window) = 0;

    // The mouse capture: the window that receives every mouse message, or null.
    virtual cIVXWin* VXGetCapture() = 0;
    virtual bool VXSetCapture(cIVXWin* window) = 0;
    // False when `window` does not hold the capture.
    virtual bool VXReleaseCapture(cIVXWin* window) = 0;
    // The graphic system's answer to showing or hiding the mouse cursor.
    virtual bool VXShowCursor(bool show) = 0;
    // The manager's cursor manager, or null before the manager has started.
    virtual cIVXCursorManager* GetCursorManager() = 0;
    // The position of the last mouse message, in screen coordinates or in those of `window`.
    virtual bool GetCursorScreenPosition(int32_t& x, int32_t& y) = 0;
    virtual bool GetCursorRelativePosition(cIVXWin* window, int32_t& x, int32_t& y) = 0;
    // Moves the host's mouse cursor to the screen point.
    virtual bool SetCursorPosition(int32_t x, int32_t y) = 0;

    // The keyboard focus. VXSetFocus answers the focus window after the call, changed or not.
    virtual cIVXWin* VXGetFocus() = 0;
    virtual cIVXWin* VXSetFocus(cIVXWin* window) = 0;
    // The key-state object fed by the key messages; the manager owns it.
    virtual cIVXKeyboard* GetKeyboard() = 0;
    // Filters offered every key message before the focus window; the manager holds a reference to each.
    virtual bool VXRegisterKeyFilter(cIVXWinMessageFilter* filter) = 0;
    virtual bool VXUnregisterKeyFilter(cIVXWinMessageFilter* filter) = 0;

    // Runs a nested message loop for `window` until its modal run is ended, and answers the value it was
    // ended with, or kModalFailed when the window cannot be run modally.
    virtual int32_t DoModalWin(cIVXWin* window) = 0;
    // True while a modal loop runs.
    virtual bool IsModal() = 0;
    virtual uint32_t GetModalNestCount() = 0;
    // Shows a modal message box with the message, title and button style and answers the id of the
    // button that ended it, or -1 when the box could not be made. The last two arguments are not used.
    virtual int32_t VXMsgBox(const cIVXString& message, const cIVXString& title, uint32_t style, bool unused,
                             uint32_t unusedValue) = 0;
    // The manager keeps no message-box command ids: both do nothing and answer false.
    virtual bool SetVXMsgBoxCMDID(uint32_t firstId, uint32_t secondId, bool flag) = 0;
    virtual bool GetVXMsgBoxCMDID(uint32_t& firstId, uint32_t& secondId, bool& flag) = 0;

    // Debugging switches of the window system, and a dump of the live windows to the log.
    virtual bool DebugIsFocusGadgetVisible() = 0;
    virtual bool DebugSetFocusGadgetVisible(bool visible) = 0;
    virtual bool DebugIsCaptureGadgetVisible() = 0;
    virtual bool DebugSetCaptureGadgetVisible(bool visible) = 0;
    virtual bool DebugIsInvalidateGadgetVisible() = 0;
    virtual bool DebugSetInvalidateGadgetVisible(bool visible) = 0;
    virtual bool DebugDumpWindowList() = 0;

protected:
    ~cIVXWinMgr() = default;
};
