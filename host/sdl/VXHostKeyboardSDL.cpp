/*
 * Translates between the host's keyboard and mouse events and SDL's, and asks SDL which character
 * a key types. Key lookups and pushed key events both go through UsageFromMacKeyCode, whose 0
 * means that the key has no counterpart. PushEventAsSDL builds an SDL event and queues it; it
 * stays there until something polls, as DrainSDLEvents does. The layout object keeps the video
 * that CreateSDLKeyboardLayout acquired and releases it when destroyed.
 */
#include "host/VXHostKeyboard.h"

#include <cstring>

#include <SDL2/SDL.h>

#include "host/internal/VXHostKeyCodes.h"
#include "host/internal/VXHostText.h"
#include "host/internal/VXUSShift.h"
#include "host/sdl/VXSDLWindowList.h"

namespace vx::host {

namespace {

class SDLKeyboardLayout final : public KeyboardLayout {
public:
    ~SDLKeyboardLayout() override { sdl::ReleaseVideo(); }

    char32_t Character(uint8_t macKeyCode, bool shift) override {
        const uint32_t usage = UsageFromMacKeyCode(macKeyCode);
        if (usage == 0)
            return 0;
        // SDL numbers its scancodes after the USB keyboard usages, so the usage is cast without a
        // table. The answer follows the current layout and takes no account of modifiers.
        const SDL_Keycode symbol = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(usage));
        // Keys without a character of their own carry SDL's scancode mask; dead keys and others
        // outside the printable range type nothing here.
        if (symbol & SDLK_SCANCODE_MASK)
            return 0;
        const char32_t plain = static_cast<char32_t>(symbol);
        // Return, Tab, Escape, Backspace and Delete have key codes without the scancode mask, so
        // the check above lets them through; they are control characters and type nothing.
        if (plain < 0x20 || plain == 0x7F)
            return 0;
        if (!shift)
            return plain;
        // The keypad keeps its signs with Shift.
        if (usage >= SDL_SCANCODE_KP_DIVIDE && usage <= SDL_SCANCODE_KP_PERIOD)
            return plain;
        // SDL's lookup gives only the unshifted key, so the shifted character is derived from that
        // one.
        return USShifted(plain);
    }
};

// Each held modifier is reported as its left-hand key, so Command with Shift gives KMOD_LGUI |
// KMOD_LSHIFT. Bits other than these five are dropped.
uint16_t ModifiersToSDL(uint16_t modifiers) {
    uint16_t mod = 0;
    if (modifiers & kModifierCommand)
        mod |= KMOD_LGUI;
    if (modifiers & kModifierShift)
        mod |= KMOD_LSHIFT;
    if (modifiers & kModifierCapsLock)
        mod |= KMOD_CAPS;
    if (modifiers & kModifierOption)
        mod |= KMOD_LALT;
    if (modifiers & kModifierControl)
        mod |= KMOD_LCTRL;
    return mod;
}

// The host counts the right button as 2 and the middle one as 3, SDL the other way round; other
// numbers pass unchanged.
uint8_t ButtonToSDL(uint8_t button) {
    switch (button) {
    case 2:
        return SDL_BUTTON_RIGHT;
    case 3:
        return SDL_BUTTON_MIDDLE;
    default:
        return button;
    }
}

// The UTF-8 form of one character; false for none.
bool EncodeUTF8(char32_t c, char* out) {
    // The longest form takes four bytes and a closing zero, so out needs room for five. It is left
    // untouched when the answer is false.
    if (c == 0 || c > 0x10FFFF)
        return false;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        out[1] = 0;
    } else if (c < 0x800) {
        // The lead byte takes the bits above the low six: 0xE9 gives 0xC3 (0xC0 | 3), then 0xA9
        // (0x80 | 0x29).
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        out[2] = 0;
    } else if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        out[3] = 0;
    } else {
        out[0] = static_cast<char>(0xF0 | (c >> 18));
        out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (c & 0x3F));
        out[4] = 0;
    }
    return true;
}

bool Push(SDL_Event& event) {
    // SDL returns 1 for a queued event, 0 for one an event filter dropped and a negative number
    // for an error, so a filtered event counts as not pushed.
    return SDL_PushEvent(&event) == 1;
}

} // namespace

std::unique_ptr<KeyboardLayout> CreateSDLKeyboardLayout() {
    if (!sdl::AcquireVideo())
        return nullptr;
    return std::make_unique<SDLKeyboardLayout>();
}

// True means that everything made from the event was queued. Kinds without a case here, and keys
// without a usage, give false and queue nothing.
bool PushEventAsSDL(const Event& event) {
    SDL_Event sdl;
    // Fields not set below, such as the mouse's device number, thus reach the reader as zero.
    std::memset(&sdl, 0, sizeof sdl);
    switch (event.kind) {
    case EventKind::kKeyDown:
    case EventKind::kKeyRepeat:
    case EventKind::kKeyUp: {
        const uint32_t usage = UsageFromMacKeyCode(event.keyCode);
        if (usage == 0)
            return false;
        sdl.type = event.kind == EventKind::kKeyUp ? SDL_KEYUP : SDL_KEYDOWN;
        sdl.key.windowID = event.window;
        sdl.key.state = event.kind == EventKind::kKeyUp ? SDL_RELEASED : SDL_PRESSED;
        // SDL has no event type for repeats: a repeat is a key down with this field set to 1.
        sdl.key.repeat = event.kind == EventKind::kKeyRepeat ? 1 : 0;
        sdl.key.keysym.scancode = static_cast<SDL_Scancode>(usage);
        sdl.key.keysym.sym = SDL_GetKeyFromScancode(sdl.key.keysym.scancode);
        sdl.key.keysym.mod = ModifiersToSDL(event.modifiers);
        if (!Push(sdl))
            return false;
        char text[8];
        // SDL reports typed text apart from the key, so a printable character follows its key down
        // or repeat as a second event. If only that one is refused, the result is false though the
        // key is already queued.
        if (event.kind != EventKind::kKeyUp && event.character >= 0x20 && event.character != 0x7F &&
            EncodeUTF8(event.character, text)) {
            SDL_Event input;
            std::memset(&input, 0, sizeof input);
            input.type = SDL_TEXTINPUT;
            input.text.windowID = event.window;
            std::memcpy(input.text.text, text, std::strlen(text) + 1);
            return Push(input);
        }
        return true;
    }
    case EventKind::kTextInput:
        sdl.type = SDL_TEXTINPUT;
        sdl.text.windowID = event.window;
        std::memcpy(sdl.text.text, event.text, std::min(sizeof sdl.text.text, sizeof event.text));
        // Text that fills the whole array still ends in a zero.
        sdl.text.text[sizeof sdl.text.text - 1] = 0;
        return Push(sdl);
    case EventKind::kTextEditing:
        sdl.type = SDL_TEXTEDITING;
        sdl.edit.windowID = event.window;
        CopyUTF8Cut(event.text, sdl.edit.text, sizeof sdl.edit.text);
        sdl.edit.start = event.editCursor;
        sdl.edit.length = event.editSelection;
        return Push(sdl);
    case EventKind::kMouseDown:
    case EventKind::kMouseUp:
        // Mouse events take their modifiers from SDL's keyboard state when they are read.
        SDL_SetModState(static_cast<SDL_Keymod>(ModifiersToSDL(event.modifiers)));
        sdl.type = event.kind == EventKind::kMouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        sdl.button.windowID = event.window;
        sdl.button.button = ButtonToSDL(event.button);
        sdl.button.state = event.kind == EventKind::kMouseDown ? SDL_PRESSED : SDL_RELEASED;
        // A click count of 0 is passed on as a single click.
        sdl.button.clicks = event.clickCount ? event.clickCount : 1;
        sdl.button.x = event.x;
        sdl.button.y = event.y;
        return Push(sdl);
    case EventKind::kMouseMoved:
        SDL_SetModState(static_cast<SDL_Keymod>(ModifiersToSDL(event.modifiers)));
        sdl.type = SDL_MOUSEMOTION;
        sdl.motion.windowID = event.window;
        sdl.motion.x = event.x;
        sdl.motion.y = event.y;
        // The cast drops fractions toward zero: 1.9 becomes 1 and -0.6 becomes 0.
        sdl.motion.xrel = static_cast<int32_t>(event.deltaX);
        sdl.motion.yrel = static_cast<int32_t>(event.deltaY);
        sdl.motion.state = event.button == 1 ? SDL_BUTTON_LMASK : event.button == 2 ? SDL_BUTTON_RMASK : 0;
        return Push(sdl);
    case EventKind::kMouseWheel:
        SDL_SetModState(static_cast<SDL_Keymod>(ModifiersToSDL(event.modifiers)));
        sdl.type = SDL_MOUSEWHEEL;
        sdl.wheel.windowID = event.window;
        sdl.wheel.y = event.wheelDelta;
        // Without a fine amount the whole steps stand in, so a wheelDelta of 2 gives 2.0.
        sdl.wheel.preciseY =
            event.wheelAmount != 0 ? event.wheelAmount : static_cast<float>(event.wheelDelta);
        sdl.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        return Push(sdl);
    default:
        return false;
    }
}

void CancelTextComposition() {
    // Drops the text being composed but leaves text input switched on.
    SDL_ClearComposition();
}

// Throws away what is queued and returns how many events that was. Polling also gathers new input
// from the system, so the count can exceed what PushEventAsSDL queued.
size_t DrainSDLEvents() {
    SDL_Event event;
    size_t count = 0;
    while (SDL_PollEvent(&event))
        ++count;
    return count;
}

} // namespace vx::host
