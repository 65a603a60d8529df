#include "host/VXHostEvents.h"

#include <algorithm>
#include <cstring>

#include <SDL2/SDL.h>

#include "host/VXHostSignals.h"
#include "host/internal/VXHostKeyCodes.h"
#include "host/internal/VXHostText.h"

namespace vx::host {

namespace {

uint16_t ModifiersFromSDL(uint16_t mod) {
    uint16_t modifiers = 0;
    if (mod & KMOD_GUI)
        modifiers |= kModifierCommand;
    if (mod & KMOD_SHIFT)
        modifiers |= kModifierShift;
    if (mod & KMOD_CAPS)
        modifiers |= kModifierCapsLock;
    if (mod & KMOD_ALT)
        modifiers |= kModifierOption;
    if (mod & KMOD_CTRL)
        modifiers |= kModifierControl;
    return modifiers;
}

bool IsModifierKey(SDL_Scancode scancode) {
    return scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI;
}

// The first character of a UTF-8 text, or 0 when it does not start with a well-formed one.
char32_t FirstCharacter(const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (bytes[0] < 0x80)
        return bytes[0];
    int length = bytes[0] >= 0xF0 ? 4 : bytes[0] >= 0xE0 ? 3 : bytes[0] >= 0xC0 ? 2 : 0;
    if (length == 0 || bytes[0] >= 0xF8)
        return 0;
    char32_t value = bytes[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    return value;
}

// SDL numbers the right button 3 and the middle one 2; the emulation counts them the other way.
uint8_t ButtonFromSDL(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 3;
    default:
        return button;
    }
}

class SDLEventSource final : public EventSource {
public:
    explicit SDLEventSource(uint32_t wakeType) : mWakeType(wakeType) {}
    ~SDLEventSource() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    bool PollEvent(Event& event) override;
    bool WaitEvent(uint32_t timeoutMs) override;
    void Wake() override;

private:
    bool Translate(const SDL_Event& sdl, Event& event);
    void TranslateKey(const SDL_KeyboardEvent& key, Event& event);
    bool TranslateDrop(const SDL_DropEvent& drop, Event& event);

    const uint32_t mWakeType;
    // The paths of the drop in progress (between drop-begin and drop-complete), and its window.
    std::unique_ptr<std::vector<std::string>> mDropPaths;
    uint32_t mDropWindow = 0;
};

bool SDLEventSource::PollEvent(Event& event) {
    if (TakeTerminationRequest()) {
        event = Event{};
        event.kind = EventKind::kTerminate;
        NoteEvent(event);
        return true;
    }
    SDL_Event sdl;
    // Events this program has no use for are dropped here, so that one call hands out at most one
    // event that means something.
    while (SDL_PollEvent(&sdl)) {
        Event translated;
        if (Translate(sdl, translated)) {
            NoteEvent(translated);
            event = translated;
            return true;
        }
    }
    return false;
}

// Not SDL_WaitEventTimeout: while it blocks with a window open, the first event to arrive sends a
// wake-up message to that window over a second X connection, which can reach the server after the
// window was destroyed on the first (a click that closes a dialog came in during a wait), and Xlib
// then ends the process over the error. Polling with short pauses, as SDL waits without windows,
// sends none.
bool SDLEventSource::WaitEvent(uint32_t timeoutMs) {
    constexpr uint32_t kLongestPauseMs = 4;
    const uint64_t start = SDL_GetTicks64();
    for (uint32_t pause = 1;; pause = std::min(pause * 2, kLongestPauseMs)) {
        SDL_PumpEvents();
        if (TerminationRequested() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            SDL_FlushEvent(mWakeType);
            return true;
        }
        uint32_t wait = pause;
        if (timeoutMs != kWaitForever) {
            const uint64_t elapsed = SDL_GetTicks64() - start;
            if (elapsed >= timeoutMs)
                return false;
            wait = static_cast<uint32_t>(std::min<uint64_t>(wait, timeoutMs - elapsed));
        }
        SDL_Delay(wait);
    }
}

void SDLEventSource::Wake() {
    SDL_Event wake;
    std::memset(&wake, 0, sizeof wake);
    wake.type = mWakeType;
    SDL_PushEvent(&wake);
}

bool SDLEventSource::Translate(const SDL_Event& sdl, Event& event) {
    switch (sdl.type) {
    case SDL_QUIT:
        event.kind = EventKind::kQuit;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(sdl.key, event);
        return true;
    case SDL_TEXTINPUT:
        event.kind = EventKind::kTextInput;
        event.window = sdl.text.windowID;
        std::memcpy(event.text, sdl.text.text, std::min(sizeof event.text, sizeof sdl.text.text));
        event.text[sizeof event.text - 1] = '\0';
        return true;
    case SDL_TEXTEDITING:
        event.kind = EventKind::kTextEditing;
        event.window = sdl.edit.windowID;
        CopyUTF8Cut(sdl.edit.text, event.text, sizeof event.text);
        event.editCursor = sdl.edit.start;
        event.editSelection = sdl.edit.length;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (sdl.button.which == SDL_TOUCH_MOUSEID)
            return false;
        event.kind = sdl.type == SDL_MOUSEBUTTONDOWN ? EventKind::kMouseDown : EventKind::kMouseUp;
        event.window = sdl.button.windowID;
        event.x = sdl.button.x;
        event.y = sdl.button.y;
        event.button = ButtonFromSDL(sdl.button.button);
        event.clickCount = sdl.button.clicks;
        event.modifiers = ModifiersFromSDL(SDL_GetModState());
        return true;
    case SDL_MOUSEMOTION:
        if (sdl.motion.which == SDL_TOUCH_MOUSEID)
            return false;
        event.kind = EventKind::kMouseMoved;
        event.window = sdl.motion.windowID;
        event.x = sdl.motion.x;
        event.y = sdl.motion.y;
        event.deltaX = static_cast<float>(sdl.motion.xrel);
        event.deltaY = static_cast<float>(sdl.motion.yrel);
        // A move with the left or right button held is a drag of that button, as the emulation expects
        // (its key-state bits of a move come from the event's button).
        event.button = (sdl.motion.state & SDL_BUTTON_LMASK)   ? 1
                       : (sdl.motion.state & SDL_BUTTON_RMASK) ? 2
                                                               : 0;
        event.modifiers = ModifiersFromSDL(SDL_GetModState());
        return true;
    case SDL_MOUSEWHEEL: {
        if (sdl.wheel.which == SDL_TOUCH_MOUSEID || (sdl.wheel.y == 0 && sdl.wheel.preciseY == 0))
            return false;
        event.kind = EventKind::kMouseWheel;
        event.window = sdl.wheel.windowID;
        const bool flipped = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
        event.wheelDelta = flipped ? -sdl.wheel.y : sdl.wheel.y;
        event.wheelAmount = flipped ? -sdl.wheel.preciseY : sdl.wheel.preciseY;
        SDL_GetMouseState(&event.x, &event.y);
        event.modifiers = ModifiersFromSDL(SDL_GetModState());
        return true;
    }
    case SDL_WINDOWEVENT:
        event.window = sdl.window.windowID;
        switch (sdl.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            event.kind = EventKind::kWindowExposed;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.kind = EventKind::kWindowActivated;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event.kind = EventKind::kWindowDeactivated;
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            event.kind = EventKind::kWindowClose;
            return true;
        case SDL_WINDOWEVENT_MOVED:
            event.kind = EventKind::kWindowMoved;
            event.x = sdl.window.data1;
            event.y = sdl.window.data2;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            event.kind = EventKind::kWindowResized;
            event.width = sdl.window.data1;
            event.height = sdl.window.data2;
            return true;
        default:
            return false;
        }
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE:
        return TranslateDrop(sdl.drop, event);
    case SDL_DROPTEXT:
        // Dropped text is not taken; SDL hands it over to be freed.
        SDL_free(sdl.drop.file);
        return false;
    default:
        return false;
    }
}

// A drop comes as drop-begin, one drop-file per file and drop-complete; it becomes one event with the
// paths in order at drop-complete. A drop-file outside a begin and complete (older hosts) is a drop of
// its own. SDL hands each file name over to be freed.
bool SDLEventSource::TranslateDrop(const SDL_DropEvent& drop, Event& event) {
    switch (drop.type) {
    case SDL_DROPBEGIN:
        mDropPaths = std::make_unique<std::vector<std::string>>();
        mDropWindow = drop.windowID;
        return false;
    case SDL_DROPFILE: {
        std::string path = drop.file != nullptr ? drop.file : "";
        SDL_free(drop.file);
        if (mDropPaths) {
            mDropPaths->push_back(std::move(path));
            return false;
        }
        event.kind = EventKind::kFilesDropped;
        event.window = drop.windowID;
        event.paths = std::make_shared<const std::vector<std::string>>(1, std::move(path));
        return true;
    }
    case SDL_DROPCOMPLETE:
        if (!mDropPaths)
            return false;
        event.kind = EventKind::kFilesDropped;
        event.window = mDropWindow != 0 ? mDropWindow : drop.windowID;
        event.paths = std::shared_ptr<const std::vector<std::string>>(std::move(mDropPaths));
        mDropWindow = 0;
        return true;
    default:
        return false;
    }
}

void SDLEventSource::TranslateKey(const SDL_KeyboardEvent& key, Event& event) {
    event.window = key.windowID;
    event.keyCode = MacKeyCodeFromUsage(key.keysym.scancode);
    event.modifiers = ModifiersFromSDL(key.keysym.mod);
    if (IsModifierKey(key.keysym.scancode)) {
        event.kind = EventKind::kModifiersChanged;
        event.keyCode = kNoKeyCode;
        return;
    }
    if (key.type == SDL_KEYUP)
        event.kind = EventKind::kKeyUp;
    else
        event.kind = key.repeat ? EventKind::kKeyRepeat : EventKind::kKeyDown;

    // SDL reports the typed text as a separate event right behind the key; it becomes the key's
    // character, as the host key events of the emulation carry both.
    if (key.type == SDL_KEYDOWN) {
        SDL_Event next;
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_TEXTINPUT && next.text.windowID == key.windowID) {
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            event.character = FirstCharacter(next.text.text);
            return;
        }
    }
    if (char32_t control = ControlCharacterOfMacKey(event.keyCode)) {
        event.character = control;
        return;
    }
    // Keys without text (held Control, key up) still report the character of the key's symbol;
    // with Control a letter types its control character.
    const SDL_Keycode symbol = key.keysym.sym;
    if (symbol > 0 && symbol < 0x80) {
        char32_t character = static_cast<char32_t>(symbol);
        if ((key.keysym.mod & KMOD_CTRL) && character >= 'a' && character <= 'z')
            character -= 0x60;
        event.character = character;
    }
}

} // namespace

bool PushSDLFileDrop(uint32_t window, const std::vector<std::string>& paths) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    auto push = [window](uint32_t type, const std::string* path) {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.drop.type = type;
        event.drop.timestamp = SDL_GetTicks();
        event.drop.windowID = window;
        if (path != nullptr) {
            // Freed by whoever takes the event, as SDL's own drop names are.
            event.drop.file = SDL_strdup(path->c_str());
            if (event.drop.file == nullptr)
                return false;
        }
        if (SDL_PushEvent(&event) == 1)
            return true;
        SDL_free(event.drop.file);
        return false;
    };
    if (!push(SDL_DROPBEGIN, nullptr))
        return false;
    for (const std::string& path : paths) {
        if (!push(SDL_DROPFILE, &path))
            return false;
    }
    return push(SDL_DROPCOMPLETE, nullptr);
}

std::unique_ptr<EventSource> CreateSDLEventSource() {
    // SDL ends each batch of polled events with a sentinel, at which SDL_PollEvent answers "none"
    // once although events are pending; this source takes one event per call and needs no batches.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    // SDL otherwise drops a click whose press it reads within 10 ms of reading a focus change: that
    // depends on when this program reads its events, not on when they came, and lost clicks made as
    // a window appeared whenever the program was busy. Without a window manager SDL itself focuses
    // every window it shows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return nullptr;
    const uint32_t wakeType = SDL_RegisterEvents(1);
    if (wakeType == static_cast<uint32_t>(-1)) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        return nullptr;
    }
    return std::make_unique<SDLEventSource>(wakeType);
}

} // namespace vx::host
