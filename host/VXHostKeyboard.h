#pragma once

#include <cstdint>
#include <memory>

#include "host/VXHostEvents.h"

namespace vx::host {

// What the keys of the user's keyboard layout type, by Mac virtual key code. Main thread.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The character the key types without modifiers, and with Shift; 0 for none (a dead key, a key
    // without text).
    virtual char32_t Character(uint8_t macKeyCode, bool shift) = 0;
};

// The layout of SDL2's keymap (the X server's layout under X11). SDL's keymap gives each key's
// unshifted symbol; the shifted one follows from it the way the standard layouts shift: letters to
// capitals, and the digits and punctuation of the US row to their shifted signs.
std::unique_ptr<KeyboardLayout> CreateSDLKeyboardLayout();
// The US layout, for runs without a display.
std::unique_ptr<KeyboardLayout> CreateUSKeyboardLayout();

// Input injection and the bare SDL loop (tests and benchmarks). The event goes into SDL's queue as
// SDL would have made it from the device: a key event as the key of that Mac key code (with its
// text input when it types one), a mouse event with its button and clicks, a wheel event. Needs
// SDL's event subsystem (an SDL event source). A text edit longer than SDL's 31 bytes is cut on a
// character boundary. SDL gives mouse events the modifiers of its keyboard
// state when they are read, so a mouse event sets that state: push and read mouse events with
// different modifiers one at a time. False when SDL refuses the event.
bool PushEventAsSDL(const Event& event);
// Takes every pending SDL event and does nothing with it: the bare SDL_PollEvent loop. Returns how
// many it took.
size_t DrainSDLEvents();

// Asks the host input method to drop the composition it is making; nothing without one. Main thread.
void CancelTextComposition();

} // namespace vx::host
