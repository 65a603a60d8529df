/*
 * Makes SDL windows and records their front-to-back order here, since SDL has no call that reports
 * it. The factory and its windows share one Order, which lives as long as the last of them, so a
 * window may outlive its factory. A window enters that order and sdl::LiveWindows when built and
 * leaves both when destroyed. The factory and each window hold an acquired video of their own and
 * release it in their destructors.
 */
#include "host/VXHostWindow.h"

#include <algorithm>

#include <SDL2/SDL.h>

#include "host/sdl/VXSDLWindowList.h"

namespace vx::host {

namespace {

struct Order {
    std::vector<uint32_t> frontToBack; // every window made here, visible or not
};

class SDLWindow final : public Window {
public:
    // Takes over the SDL window and the video that Create acquired for it. The id first goes to
    // the back, and only a window that is already visible moves to the front.
    SDLWindow(SDL_Window* window, std::shared_ptr<Order> order) : mWindow(window), mOrder(std::move(order)) {
        sdl::LiveWindows().push_back(mWindow);
        mId = SDL_GetWindowID(mWindow);
        mOrder->frontToBack.push_back(mId);
        if (IsVisible())
            ToFront();
    }

    // The lists let go of the window before it is destroyed, so neither holds a dead entry, and
    // the video goes last because destroying a window still needs it.
    ~SDLWindow() override {
        auto& live = sdl::LiveWindows();
        live.erase(std::remove(live.begin(), live.end(), mWindow), live.end());
        std::erase(mOrder->frontToBack, mId);
        SDL_DestroyWindow(mWindow);
        sdl::ReleaseVideo();
    }

    uint32_t Id() const override { return mId; }
    bool IsVisible() const override { return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_SHOWN) != 0; }
    void Show() override {
        SDL_ShowWindow(mWindow);
        ToFront();
    }
    // The window keeps its place in the order while hidden; FrontToBack leaves it out.
    void Hide() override { SDL_HideWindow(mWindow); }
    ScreenRect ContentBounds() const override {
        ScreenRect bounds;
        SDL_GetWindowPosition(mWindow, &bounds.x, &bounds.y);
        SDL_GetWindowSize(mWindow, &bounds.width, &bounds.height);
        return bounds;
    }
    void SetContentBounds(const ScreenRect& bounds) override {
        SDL_SetWindowPosition(mWindow, bounds.x, bounds.y);
        // SDL refuses sizes below 1, so empty bounds become 1 x 1.
        SDL_SetWindowSize(mWindow, std::max(bounds.width, 1), std::max(bounds.height, 1));
    }
    void Raise() override {
        SDL_RaiseWindow(mWindow);
        ToFront();
    }
    // Changes only the recorded order; SDL is not asked to move the window on the screen.
    void Lower() override {
        std::erase(mOrder->frontToBack, mId);
        mOrder->frontToBack.push_back(mId);
    }
    void SetTitle(const std::string& title) override { SDL_SetWindowTitle(mWindow, title.c_str()); }
    std::string Title() const override { return SDL_GetWindowTitle(mWindow); }
    // Without a mode, the window goes full screen with the display mode it already has; when
    // leaving full screen, mode is ignored. If no close mode is found or it can't be set, the
    // window stays as it was.
    bool SetFullScreen(bool on, const DisplayMode* mode) override {
        if (on && mode) {
            SDL_DisplayMode wanted{};
            wanted.w = mode->width;
            wanted.h = mode->height;
            wanted.refresh_rate = mode->refreshHz;
            SDL_DisplayMode closest;
            // SDL gives a negative index on failure; the first display is used then.
            const int display = std::max(SDL_GetWindowDisplayIndex(mWindow), 0);
            if (!SDL_GetClosestDisplayMode(display, &wanted, &closest) ||
                SDL_SetWindowDisplayMode(mWindow, &closest) != 0)
                return false;
        }
        return SDL_SetWindowFullscreen(mWindow, on ? SDL_WINDOW_FULLSCREEN : 0) == 0;
    }

private:
    void ToFront() {
        // Removing the id first keeps it in the list once: raising 7 in 3, 5, 7 gives 7, 3, 5.
        std::erase(mOrder->frontToBack, mId);
        mOrder->frontToBack.insert(mOrder->frontToBack.begin(), mId);
    }

    SDL_Window* mWindow;
    std::shared_ptr<Order> mOrder;
    uint32_t mId = 0;
};

class SDLWindowFactory final : public WindowFactory {
public:
    ~SDLWindowFactory() override { sdl::ReleaseVideo(); }

    std::unique_ptr<Window> Create(const std::string& title, const ScreenRect& content,
                                   const WindowStyle& style) override {
        if (!sdl::AcquireVideo())
            return nullptr;
        uint32_t flags = style.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (!style.decorated)
            flags |= SDL_WINDOW_BORDERLESS;
        if (style.resizable)
            flags |= SDL_WINDOW_RESIZABLE;
        // The Direct3D emulation draws into these windows through OpenGL; a host without GL still
        // gets a window.
        SDL_Window* window = SDL_CreateWindow(title.c_str(), content.x, content.y, std::max(content.width, 1),
                                              std::max(content.height, 1), flags | SDL_WINDOW_OPENGL);
        if (!window)
            window = SDL_CreateWindow(title.c_str(), content.x, content.y, std::max(content.width, 1),
                                      std::max(content.height, 1), flags);
        if (!window) {
            // No SDLWindow exists to release the video, so it is released here.
            sdl::ReleaseVideo();
            return nullptr;
        }
        return std::make_unique<SDLWindow>(window, mOrder);
    }

    // Visibility is asked of SDL at each call, so with 4, 9, 2 recorded and 9 hidden the answer is
    // 4, 2.
    std::vector<uint32_t> FrontToBack() override {
        std::vector<uint32_t> visible;
        for (uint32_t id : mOrder->frontToBack) {
            SDL_Window* window = SDL_GetWindowFromID(id);
            if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN))
                visible.push_back(id);
        }
        return visible;
    }

private:
    std::shared_ptr<Order> mOrder = std::make_shared<Order>();
};

} // namespace

// Null when there is no video, window system or display. On success the acquired video passes to
// the factory.
std::unique_ptr<WindowFactory> CreateSDLWindowFactory() {
    if (!sdl::AcquireVideo())
        return nullptr;
    if (!sdl::HasWindowSystem() || SDL_GetNumVideoDisplays() < 1) {
        sdl::ReleaseVideo();
        return nullptr;
    }
    return std::make_unique<SDLWindowFactory>();
}

} // namespace vx::host
