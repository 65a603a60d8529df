#pragma once

#include <cstdint>

namespace vx::host {

// The Mac virtual key code of a key given by its USB HID keyboard usage (the numbering of SDL's
// scancodes), or kNoKeyCode. The right-hand modifier keys report the codes of the left-hand ones,
// as the emulated keyboard tables know only those.
uint8_t MacKeyCodeFromUsage(uint32_t usage);

// The USB HID usage of the key with a Mac virtual key code (the left-hand key for modifiers), or 0.
uint32_t UsageFromMacKeyCode(uint8_t macKeyCode);

// The control character that a non-printing key types (Return 0x0D, keypad Enter 0x03, the
// arrows 0x1C-0x1F, the function keys 0x10 and so on), or 0 for a key that types text or nothing.
char32_t ControlCharacterOfMacKey(uint8_t macKeyCode);

} // namespace vx::host
