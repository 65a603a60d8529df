#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/VXHostDisplay.h"

namespace vx::host {

// A top-level window of the host. Its id is the `window` of the host events it receives. Bounds are
// those of the content (without frame) in global coordinates. Main thread.
class Window {
public:
    virtual ~Window() = default;

    virtual uint32_t Id() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual ScreenRect ContentBounds() const = 0;
    virtual void SetContentBounds(const ScreenRect& bounds) = 0;
    // Brings the window in front of the others and gives it the keyboard focus.
    virtual void Raise() = 0;
    // Puts the window behind the others (hosts without that keep it where it is).
    virtual void Lower() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual std::string Title() const = 0;
    // Full screen at the mode of its display (SDL changes display modes this way); false when refused.
    virtual bool SetFullScreen(bool on, const DisplayMode* mode) = 0;
};

struct WindowStyle {
    bool decorated = true;  // a title bar and frame
    bool resizable = false;
    bool visible = false;
};

// Makes host windows and knows their front-to-back order.
class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    // Null when the host refuses.
    virtual std::unique_ptr<Window> Create(const std::string& title, const ScreenRect& content,
                                           const WindowStyle& style) = 0;
    // The ids of the visible windows made here, front-most first.
    virtual std::vector<uint32_t> FrontToBack() = 0;
};

// Windows of SDL2 (it starts SDL's video, which then stays up). Null without a display; SDL's
// screenless drivers count only when SDL_VIDEODRIVER asks for them.
std::unique_ptr<WindowFactory> CreateSDLWindowFactory();

// Windows that exist only in memory, for tests and runs without a display; the order is kept as a
// real window system would (shown and raised windows go to the front).
class NullWindowFactory final : public WindowFactory {
public:
    NullWindowFactory();
    ~NullWindowFactory() override;
    std::unique_ptr<Window> Create(const std::string& title, const ScreenRect& content,
                                   const WindowStyle& style) override;
    std::vector<uint32_t> FrontToBack() override;

    struct State;

private:
    std::shared_ptr<State> mState;
};

} // namespace vx::host
