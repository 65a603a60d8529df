#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vx::host {

// A rectangle in global screen coordinates: the top-left corner and the size.
struct ScreenRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const ScreenRect&) const = default;
    bool Contains(const ScreenRect& inner) const {
        return inner.x >= x && inner.y >= y && inner.x + inner.width <= x + width &&
               inner.y + inner.height <= y + height;
    }
};

// One mode of a display. Pixels of four bytes count as 32 bits, whatever the host calls them.
struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshHz = 0; // 0: not known
    bool stretched = false;

    bool operator==(const DisplayMode&) const = default;
};

// The displays of the host, their modes and their gamma. Display ids start at 1 (0 is nobody's id,
// so callers can use it for "the default display"); the main display comes first.
//
// Threads: the thread that owns the windows, except RestoreGammaForExit, which may run anywhere,
// also from a fatal-signal handler (it does the least it can).
class DisplayServices {
public:
    virtual ~DisplayServices() = default;

    // The ids of the displays that are connected now, the main display first.
    virtual std::vector<uint32_t> ActiveDisplays() = 0;
    // The bounds of a display in global coordinates; false for an id that is not active.
    virtual bool Bounds(uint32_t display, ScreenRect& bounds) = 0;
    // The bounds of all displays together.
    virtual ScreenRect DesktopBounds() = 0;
    virtual bool CurrentMode(uint32_t display, DisplayMode& mode) = 0;
    // Every mode the display offers, in the host's order (the same size may come at several rates).
    virtual std::vector<DisplayMode> Modes(uint32_t display) = 0;
    // Switches the display to `mode`, which must be one of Modes(); switching to the mode the
    // display had before the first switch gives it back. False when the host refuses.
    virtual bool SetMode(uint32_t display, const DisplayMode& mode) = 0;

    // Scales the gamma of every display: 1 normal, 0 black. False when the host has no gamma.
    virtual bool SetGamma(float level) = 0;
    virtual float Gamma() const = 0;
    // Puts the gamma back to normal; safe in a fatal-signal handler and at exit.
    virtual void RestoreGammaForExit() = 0;

    // Moves the mouse cursor to a global position.
    virtual bool WarpMouse(int32_t x, int32_t y) = 0;
    virtual void Beep() = 0;

    // The main display's id, or 0 when there is none.
    uint32_t MainDisplay() {
        const std::vector<uint32_t> displays = ActiveDisplays();
        return displays.empty() ? 0 : displays.front();
    }
};

// The displays of SDL2's video subsystem (which it starts, and which then stays up). Mode switches
// and gamma go through the windows made by CreateSDLWindowFactory: SDL changes a display's mode
// only for a full-screen window. Null when SDL's video cannot start (no display; SDL's screenless
// drivers count only when SDL_VIDEODRIVER asks for them).
std::unique_ptr<DisplayServices> CreateSDLDisplayServices();

// Displays that exist only in memory: tests set them up, and switching modes, gamma, warps and
// beeps are recorded. Starts with one 1024 x 768 display at the origin offering 640 x 480, 800 x 600
// and 1024 x 768 at 32 bits.
class NullDisplayServices final : public DisplayServices {
public:
    struct NullDisplay {
        uint32_t id = 0;
        ScreenRect bounds;
        std::vector<DisplayMode> modes;
        DisplayMode current;
    };

    NullDisplayServices();

    // Replaces the displays; the first is the main display.
    void SetDisplays(std::vector<NullDisplay> displays);
    // Called with each new gamma level (also from RestoreGammaForExit).
    void SetGammaObserver(std::function<void(float)> observer);
    int BeepCount() const { return mBeeps; }
    int ModeSwitchCount() const { return mSwitches; }
    void MousePosition(int32_t& x, int32_t& y) const {
        x = mMouseX;
        y = mMouseY;
    }
    // Makes SetMode fail from now on (a host that refuses).
    void RefuseModeSwitches(bool refuse) { mRefuse = refuse; }

    std::vector<uint32_t> ActiveDisplays() override;
    bool Bounds(uint32_t display, ScreenRect& bounds) override;
    ScreenRect DesktopBounds() override;
    bool CurrentMode(uint32_t display, DisplayMode& mode) override;
    std::vector<DisplayMode> Modes(uint32_t display) override;
    bool SetMode(uint32_t display, const DisplayMode& mode) override;
    bool SetGamma(float level) override;
    float Gamma() const override { return mGamma; }
    void RestoreGammaForExit() override;
    bool WarpMouse(int32_t x, int32_t y) override;
    void Beep() override { ++mBeeps; }

private:
    NullDisplay* Find(uint32_t display);

    std::vector<NullDisplay> mDisplays;
    std::function<void(float)> mGammaObserver;
    float mGamma = 1.0f;
    int mBeeps = 0;
    int mSwitches = 0;
    bool mRefuse = false;
    int32_t mMouseX = 0;
    int32_t mMouseY = 0;
};

} // namespace vx::host
