#include "host/VXHostClipboard.h"

#include <atomic>

#include <SDL2/SDL.h>

#include "host/sdl/VXSDLWindowList.h"

namespace vx::host {

namespace {

// SDL reports clipboard changes as events while its queue is pumped; the watch counts them whoever
// takes the events off the queue.
std::atomic<uint64_t> sChanges{0};

int CountChanges(void*, SDL_Event* event) {
    if (event->type == SDL_CLIPBOARDUPDATE)
        sChanges.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

class SDLClipboardServices final : public ClipboardServices {
public:
    SDLClipboardServices() { SDL_AddEventWatch(&CountChanges, nullptr); }
    ~SDLClipboardServices() override {
        SDL_DelEventWatch(&CountChanges, nullptr);
        sdl::ReleaseVideo();
    }
    SDLClipboardServices(const SDLClipboardServices&) = delete;
    SDLClipboardServices& operator=(const SDLClipboardServices&) = delete;

    bool HasText() override { return SDL_HasClipboardText() == SDL_TRUE; }

    bool GetText(std::string& text) override {
        text.clear();
        char* held = SDL_GetClipboardText();
        if (!held)
            return false;
        text = held;
        SDL_free(held);
        return !text.empty();
    }

    bool SetText(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }

    uint64_t ChangeCount() override {
        // Changes reach the watch only when the queue is pumped.
        SDL_PumpEvents();
        return sChanges.load(std::memory_order_relaxed);
    }
};

} // namespace

std::unique_ptr<ClipboardServices> CreateSDLClipboardServices() {
    if (!sdl::AcquireVideo())
        return nullptr;
    if (!sdl::HasWindowSystem()) {
        sdl::ReleaseVideo();
        return nullptr;
    }
    return std::make_unique<SDLClipboardServices>();
}

} // namespace vx::host
