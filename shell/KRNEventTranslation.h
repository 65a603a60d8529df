#pragma once

#include <cstdint>

#include "host/VXHostEvents.h"
#include "shell/Win32Message.h"

// The translation of host keyboard and mouse events into Win32 messages: the keyboard tables (Mac
// key codes to PC scan codes and virtual keys, the layout-dependent keys from the host's keyboard
// layout, the Command/Control exchange), the mouse buttons with the right-click emulation, the
// wheel, and pinning the mouse to a captured display. Main thread.

constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;
constexpr UINT MK_XBUTTON1 = 0x0020;
constexpr UINT MK_XBUTTON2 = 0x0040;
constexpr int WHEEL_DELTA = 120;

// Fills `msg` from a host event: true when the event became a message. Key events go to the focus
// window (else the active one), mouse events to the window of their host window (else the active
// one). Window events never become messages here (HWNDEventHandler takes them).
bool EventToMessage(const vx::host::Event& event, tagMSG* msg);

// Wheel motion is kept in fractions of a notch until it makes a whole one; this forgets the rest.
void ResetWheelAccumulator();

// Adds the MK_* key-state bits of the event's modifiers and of the mouse buttons to wParam.
void AddModifiersToMessage(const vx::host::Event& event, tagMSG* msg);
// lParam = y in the high 16 bits, x in the low 16 bits.
void AddMouseLocationToMessage(POINT point, tagMSG* msg);

// The keyboard tables. Scan codes with bit 7 set are extended keys; 0 is none.
uint8_t MacToPCScanCode(uint8_t macKeyCode);
uint8_t MacScanCodeToPCVirtual(uint8_t macKeyCode);
uint8_t PCVirtualToMacScanCode(uint8_t virtualKey);
// Reads the layout-dependent entries once from the host's keyboard layout (KRN::GetKeyboardLayout).
void InitMacScanCodeToPCVirtualTable();
void InitPCVirtualToMacScanCodeTable();
// on: Command acts as Control. Does nothing when the state is already in force.
void RemapKeyTables(bool on);
// Back to the built-in tables, layout pass not run. Tests.
void ResetKeyTablesForTesting();

// Pins a point to the captured game display when "ClipMouse" is above 0 (read once), warping the
// cursor there; `relative`: the point is relative to the display's origin.
void PinMouseCoords(POINT* point, bool relative);
// Forgets the "ClipMouse" value read. Tests.
void ResetPinningForTesting();
// x below the rectangle becomes x, at or beyond x + width becomes x + width - 1; y likewise. True
// when either coordinate changed.
bool _CGPinRect(float x, float y, float width, float height, float* pointX, float* pointY);

// The window of a host window (when the game display is captured and it has none, the front
// window's), the host window of a window, the window of the front-most visible host window.
HWND GetHWNDFromWindowRef(uint32_t hostWindowId);
uint32_t GetWindowRefFromHWND(HWND hwnd);
HWND GetActiveHWND();

// Whether a key is down by the translation's key map. Command reads as up while it makes a right click.
bool IsPressed(uint8_t macKeyCode);
// Moves the cursor to a global position.
bool SetMacMouse(int32_t x, int32_t y);

namespace KRN {
// Makes EventToMessage the message loop's translator (KRN::SetEventTranslator).
void InstallEventTranslation();
} // namespace KRN
