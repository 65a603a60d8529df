#include "host/VXHostDisplay.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>

#include "host/sdl/VXSDLWindowList.h"

namespace vx::host {

namespace sdl {

namespace {
int sVideoUsers = 0;
} // namespace

std::vector<SDL_Window*>& LiveWindows() {
    // Never destroyed: a window that a static object holds (the game display's blanking window) is
    // destroyed at the program's end, after every static made later, and still takes itself off the list.
    static auto* windows = new std::vector<SDL_Window*>();
    return *windows;
}

bool HasWindowSystem() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        return false;
    // SDL falls back on its drivers without a screen when no window system answers; they count
    // only when asked for by name.
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        return asked && std::strcmp(asked, driver) == 0;
    }
    return true;
}

bool AcquireVideo() {
    if (sVideoUsers == 0) {
        // A busy X server can turn a connection away for a moment, and SDL then settles on a driver
        // without a screen: the first start tries again a few times before it takes that answer.
        constexpr int kAttempts = 4;
        for (int attempt = 1;; ++attempt) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && (HasWindowSystem() || attempt == kAttempts))
                break;
            if (attempt == kAttempts)
                return false;
            std::fprintf(stderr, "video start-up found no window system (%s), trying again\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Delay(100);
        }
    }
    ++sVideoUsers;
    return true;
}

void ReleaseVideo() {
    // The video subsystem stays up once started: stopping it unloads the GL and X libraries it
    // loaded, and starting it again in the same process is slow and not always clean.
    if (sVideoUsers > 0)
        --sVideoUsers;
}

} // namespace sdl

namespace {

int32_t BitsOf(uint32_t format) {
    return SDL_BYTESPERPIXEL(format) == 4 ? 32 : static_cast<int32_t>(SDL_BITSPERPIXEL(format));
}

DisplayMode ModeOf(const SDL_DisplayMode& mode) {
    DisplayMode result;
    result.width = mode.w;
    result.height = mode.h;
    result.bitsPerPixel = BitsOf(mode.format);
    result.refreshHz = mode.refresh_rate;
    return result;
}

class SDLDisplayServices final : public DisplayServices {
public:
    ~SDLDisplayServices() override {
        RestoreGammaForExit();
        sdl::ReleaseVideo();
    }

    std::vector<uint32_t> ActiveDisplays() override {
        std::vector<uint32_t> ids;
        const int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i)
            ids.push_back(static_cast<uint32_t>(i) + 1);
        return ids;
    }

    bool Bounds(uint32_t display, ScreenRect& bounds) override {
        SDL_Rect rect;
        if (!Valid(display) || SDL_GetDisplayBounds(Index(display), &rect) != 0)
            return false;
        bounds = ScreenRect{rect.x, rect.y, rect.w, rect.h};
        return true;
    }

    ScreenRect DesktopBounds() override {
        ScreenRect all;
        bool first = true;
        for (uint32_t display : ActiveDisplays()) {
            ScreenRect bounds;
            if (!Bounds(display, bounds))
                continue;
            if (first) {
                all = bounds;
                first = false;
                continue;
            }
            const int32_t right = std::max(all.x + all.width, bounds.x + bounds.width);
            const int32_t bottom = std::max(all.y + all.height, bounds.y + bounds.height);
            all.x = std::min(all.x, bounds.x);
            all.y = std::min(all.y, bounds.y);
            all.width = right - all.x;
            all.height = bottom - all.y;
        }
        return all;
    }

    bool CurrentMode(uint32_t display, DisplayMode& mode) override {
        SDL_DisplayMode current;
        if (!Valid(display) || SDL_GetCurrentDisplayMode(Index(display), &current) != 0)
            return false;
        mode = ModeOf(current);
        return true;
    }

    std::vector<DisplayMode> Modes(uint32_t display) override {
        std::vector<DisplayMode> modes;
        if (!Valid(display))
            return modes;
        const int count = SDL_GetNumDisplayModes(Index(display));
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(Index(display), i, &mode) == 0)
                modes.push_back(ModeOf(mode));
        }
        return modes;
    }

    bool SetMode(uint32_t display, const DisplayMode& mode) override {
        if (!Valid(display) || sdl::LiveWindows().empty())
            return false;
        SDL_Window* window = sdl::LiveWindows().front();
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(Index(display), &desktop) == 0 && ModeOf(desktop) == mode)
            return SDL_SetWindowFullscreen(window, 0) == 0;
        const int count = SDL_GetNumDisplayModes(Index(display));
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode candidate;
            if (SDL_GetDisplayMode(Index(display), i, &candidate) != 0 || !(ModeOf(candidate) == mode))
                continue;
            return SDL_SetWindowDisplayMode(window, &candidate) == 0 &&
                   SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
        }
        return false;
    }

    bool SetGamma(float level) override {
        bool any = false;
        for (SDL_Window* window : sdl::LiveWindows())
            any = SDL_SetWindowBrightness(window, level) == 0 || any;
        if (any)
            mGamma.store(level);
        return any;
    }

    float Gamma() const override { return mGamma.load(); }

    void RestoreGammaForExit() override {
        if (mGamma.load() == 1.0f)
            return;
        for (SDL_Window* window : sdl::LiveWindows())
            SDL_SetWindowBrightness(window, 1.0f);
        mGamma.store(1.0f);
    }

    bool WarpMouse(int32_t x, int32_t y) override { return SDL_WarpMouseGlobal(x, y) == 0; }

    void Beep() override {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }

private:
    static int Index(uint32_t display) { return static_cast<int>(display) - 1; }
    static bool Valid(uint32_t display) {
        return display >= 1 && static_cast<int>(display) <= SDL_GetNumVideoDisplays();
    }

    std::atomic<float> mGamma{1.0f};
};

} // namespace

std::unique_ptr<DisplayServices> CreateSDLDisplayServices() {
    if (!sdl::AcquireVideo())
        return nullptr;
    if (!sdl::HasWindowSystem() || SDL_GetNumVideoDisplays() < 1) {
        sdl::ReleaseVideo();
        return nullptr;
    }
    return std::make_unique<SDLDisplayServices>();
}

} // namespace vx::host

// SDL's video start-up asks the session bus about input methods and screen savers, and the bus
// library keeps what it allocated then for the life of the process; the leak checker of sanitized
// builds is told so. fontconfig loses a block while it parses its configuration files on first use
// (VXHostFont.h). Mesa's ARB program parser loses the names of a program text it refuses. Weak, so
// that a program with suppressions of its own keeps them.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:swrast_dri.so\n";
}
