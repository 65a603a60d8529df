#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vx::host {

// Modifier bits of host events, laid out as the emulated key messages carry them.
inline constexpr uint16_t kModifierCommand = 0x0100;
inline constexpr uint16_t kModifierShift = 0x0200;
inline constexpr uint16_t kModifierCapsLock = 0x0400;
inline constexpr uint16_t kModifierOption = 0x0800;
inline constexpr uint16_t kModifierControl = 0x1000;

// Key codes of host events are the Mac virtual key codes (0-127) that the keyboard tables of the
// Win32 emulation are indexed by; a key without one reports kNoKeyCode.
inline constexpr uint8_t kNoKeyCode = 0xFF;

enum class EventKind : uint8_t {
    kNone,
    kKeyDown,
    kKeyRepeat,
    kKeyUp,
    kModifiersChanged, // A modifier key went down or up; `modifiers` holds the new state.
    kTextInput,        // Text typed without a key event of its own (input methods); see `text`.
    kTextEditing,      // The input method's composition changed; see `text`, `editCursor`, `editSelection`.
    kMouseDown,
    kMouseUp,
    kMouseMoved,
    kMouseWheel,
    kWindowExposed,     // The window's content must be drawn again.
    kWindowActivated,   // The window got the keyboard focus.
    kWindowDeactivated, // The window lost the keyboard focus.
    kWindowClose,       // The user asked to close the window.
    kWindowMoved,
    kWindowResized,
    kQuit,         // The user or the system asked the program to quit.
    kFilesDropped, // Files were dropped on the window, all at once; see `paths`.
    kTerminate,    // The session or the terminal asked the program to end (host/VXHostSignals.h): it ends
                   // as its quit does, without asking.
};

// One event of the host's window system, in the program's own terms. Fields that do not belong to
// the event's kind stay at their defaults.
struct Event {
    EventKind kind = EventKind::kNone;
    // Host id of the window the event belongs to; 0 when it belongs to none.
    uint32_t window = 0;
    // Mouse events: the position in the window's content. kWindowMoved: the window's new position.
    int32_t x = 0;
    int32_t y = 0;
    // kWindowResized: the new content size.
    int32_t width = 0;
    int32_t height = 0;
    // kMouseMoved: the motion since the previous mouse event, also when the cursor is held in place.
    float deltaX = 0;
    float deltaY = 0;
    // kMouseWheel: wheel notches, positive away from the user, and the same motion with the
    // fractions of a notch that precise wheels and touch pads report (0 when the host has none).
    int32_t wheelDelta = 0;
    float wheelAmount = 0;
    // Key events: the Unicode character the key types with the held modifiers, 0 for none.
    char32_t character = 0;
    // Key, mouse and kModifiersChanged events: the kModifier* bits held.
    uint16_t modifiers = 0;
    // Key events: the key's Mac virtual key code, or kNoKeyCode.
    uint8_t keyCode = kNoKeyCode;
    // kMouseDown, kMouseUp: 1 left, 2 right, 3 middle, 4 and 5 the side buttons. kMouseMoved: the button of
    // a drag, 1 while the left button is held, else 2 while the right one is, else 0.
    uint8_t button = 0;
    // kMouseDown, kMouseUp: 1 for a single click, 2 for a double click and so on.
    uint8_t clickCount = 0;
    // kTextInput: the text, UTF-8, NUL-terminated. kTextEditing: the composition so far (empty when it
    // ended without a result), cut on a character boundary where it does not fit.
    char text[32] = {};
    // kTextEditing: the cursor, in characters from the start of the composition, and the number of
    // characters from there that the input method marks as the part it converts (0 for none).
    int32_t editCursor = 0;
    int32_t editSelection = 0;
    // kFilesDropped: the full paths of the dropped files (UTF-8), in the order the host gave them; never
    // null for that kind, null for every other.
    std::shared_ptr<const std::vector<std::string>> paths = nullptr;
};

// Where the message loop of the Win32 emulation gets host events from.
//
// Threads: one thread owns a source (the main thread, which also owns the windows): only it calls
// PollEvent and WaitEvent. Wake and MousePosition may be called from any thread.
class EventSource {
public:
    static constexpr uint32_t kWaitForever = 0xFFFFFFFF;

    virtual ~EventSource() = default;

    // Takes the next event without waiting; false when none is pending (`event` is then untouched).
    virtual bool PollEvent(Event& event) = 0;
    // Blocks until an event is pending or Wake was called, or until `timeoutMs` milliseconds have
    // passed (kWaitForever: no time-out). Leaves pending events in place and consumes the wake-up, so
    // a caller checks its own state again after the return. False when the time-out ended the wait.
    virtual bool WaitEvent(uint32_t timeoutMs) = 0;
    // Makes a waiting WaitEvent return, or, when none waits, the next one. Any thread.
    virtual void Wake() = 0;

    // The position of the last mouse event taken by PollEvent, in its window's content coordinates
    // ((0, 0) before the first). Any thread.
    void MousePosition(int32_t& x, int32_t& y) const;

protected:
    // Backends call this for every event they hand out, so that MousePosition follows the mouse.
    void NoteEvent(const Event& event);

private:
    std::atomic<uint64_t> mMousePosition{0};
};

// The event source over SDL2's event queue. It starts SDL's event subsystem and stops it when
// destroyed; windows made through SDL deliver their events here, and a watched termination signal
// (host/VXHostSignals.h) comes out as one kTerminate before them. Null when SDL cannot start.
// Create and use it on the thread that owns the windows.
std::unique_ptr<EventSource> CreateSDLEventSource();

// Puts a drop of `paths` on window `window` onto SDL's event queue as the host's drag and drop delivers
// it (drop-begin, one drop-file per path, drop-complete), for the SDL event source to take. False when
// SDL's event subsystem is not running or an event could not be queued. Tests.
bool PushSDLFileDrop(uint32_t window, const std::vector<std::string>& paths);

// A headless event source: events come only from Push, and a watched termination signal
// (host/VXHostSignals.h) comes out as one kTerminate before them, as from the SDL source. Tests and runs
// without a display use it. Push may be called from any thread and wakes a waiting WaitEvent.
class NullEventSource final : public EventSource {
public:
    NullEventSource() = default;
    NullEventSource(const NullEventSource&) = delete;
    NullEventSource& operator=(const NullEventSource&) = delete;

    // Appends an event; PollEvent hands events out in the order they were pushed.
    void Push(const Event& event);
    // The number of events pushed and not yet taken.
    size_t PendingCount() const;

    bool PollEvent(Event& event) override;
    bool WaitEvent(uint32_t timeoutMs) override;
    void Wake() override;

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Event> mEvents;
    bool mWakePending = false;
};

} // namespace vx::host
