/*
 * Shows cursors and reads the live state of mouse and keyboard through SDL. Cursors are made once
 * and kept, color cursors under the name they were registered with and system cursors from their
 * first showing. SDL is lent plain pointers to them, so a cursor must stop being the current one
 * before it is freed. Each services object holds one use of the video subsystem, taken by
 * CreateSDLCursorServices and given back by the destructor.
 */
#include "host/VXHostCursor.h"

#include <SDL2/SDL.h>

#include "host/internal/VXHostKeyCodes.h"
#include "host/sdl/VXSDLWindowList.h"

namespace vx::host {

namespace {

SDL_SystemCursor SystemCursorOf(ThemeCursor cursor) {
    switch (cursor) {
    case ThemeCursor::kIBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case ThemeCursor::kCross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case ThemeCursor::kWatch:
        return SDL_SYSTEM_CURSOR_WAIT;
    case ThemeCursor::kOpenHand:
        return SDL_SYSTEM_CURSOR_HAND;
    case ThemeCursor::kArrow:
        break;
    }
    // Also the answer for a value that is none of the listed cursors.
    return SDL_SYSTEM_CURSOR_ARROW;
}

struct CursorDeleter {
    void operator()(SDL_Cursor* cursor) const { SDL_FreeCursor(cursor); }
};
using CursorPointer = std::unique_ptr<SDL_Cursor, CursorDeleter>;

class SDLCursorServices final : public CursorServices {
public:
    ~SDLCursorServices() override {
        // SDL keeps showing the cursor it was given last; hand it back its default before ours go.
        SDL_SetCursor(SDL_GetDefaultCursor());
        // Emptied by hand because the members' own destructors run after this body, and so after
        // ReleaseVideo.
        mNamed.clear();
        mSystem.clear();
        sdl::ReleaseVideo();
    }

    bool RegisterColorCursor(const std::string& name, const ColorCursorImage& image) override {
        // A name in use is refused, not replaced, so it has to be unregistered first. Rows are
        // packed at four bytes a pixel: a 16 by 16 image needs exactly 1024 bytes. The sizes are
        // widened before multiplying so that the product is not computed in 32 bits on a 64-bit
        // host.
        if (mNamed.count(name) != 0 || image.width <= 0 || image.height <= 0 ||
            image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
            return false;
        // The bytes are red, green, blue, alpha in memory whatever the host's byte order.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(image.rgba.data()), image.width, image.height, 32, image.width * 4,
            SDL_PIXELFORMAT_RGBA32);
        if (!surface)
            return false;
        SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotSpotX, image.hotSpotY);
        // The cursor does not need the surface once it is made, so the surface goes on success and
        // failure alike. It only borrowed the pixels, which stay with the image.
        SDL_FreeSurface(surface);
        if (!cursor)
            return false;
        mNamed.emplace(name, CursorPointer(cursor));
        return true;
    }

    bool IsColorCursorRegistered(const std::string& name) override { return mNamed.count(name) != 0; }

    void UnregisterColorCursor(const std::string& name) override {
        const auto found = mNamed.find(name);
        if (found == mNamed.end())
            return;
        // SDL must not keep drawing a cursor that is freed.
        if (SDL_GetCursor() == found->second.get())
            SDL_SetCursor(SDL_GetDefaultCursor());
        mNamed.erase(found);
    }

    bool ShowColorCursor(const std::string& name) override {
        const auto found = mNamed.find(name);
        if (found == mNamed.end())
            return false;
        SDL_SetCursor(found->second.get());
        return true;
    }

    // System cursors are created on demand and reused. A failed creation leaves no entry, so the
    // next call tries again.
    bool ShowThemeCursor(ThemeCursor theme) override {
        auto found = mSystem.find(theme);
        if (found == mSystem.end()) {
            SDL_Cursor* cursor = SDL_CreateSystemCursor(SystemCursorOf(theme));
            if (!cursor)
                return false;
            found = mSystem.emplace(theme, CursorPointer(cursor)).first;
        }
        SDL_SetCursor(found->second.get());
        return true;
    }

    void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    // The sense is reversed: uncoupling turns on SDL's relative mode, which hides the cursor and
    // holds it in place while motion is still reported.
    void SetMouseCoupled(bool coupled) override { SDL_SetRelativeMouseMode(coupled ? SDL_FALSE : SDL_TRUE); }

    void GlobalMousePosition(int32_t& x, int32_t& y) override {
        int globalX = 0;
        int globalY = 0;
        SDL_GetGlobalMouseState(&globalX, &globalY);
        x = globalX;
        y = globalY;
    }

    // Asks for the state of the whole desktop, so buttons count even when the pointer is outside
    // this program's windows.
    uint32_t LiveMouseButtons() override {
        const uint32_t state = SDL_GetGlobalMouseState(nullptr, nullptr);
        uint32_t buttons = 0;
        if (state & SDL_BUTTON_LMASK)
            buttons |= kLiveButtonLeft;
        if (state & SDL_BUTTON_RMASK)
            buttons |= kLiveButtonRight;
        if (state & SDL_BUTTON_MMASK)
            buttons |= kLiveButtonMiddle;
        if (state & SDL_BUTTON_X1MASK)
            buttons |= kLiveButtonX1;
        if (state & SDL_BUTTON_X2MASK)
            buttons |= kLiveButtonX2;
        return buttons;
    }

    bool LiveKeyDown(uint8_t macKeyCode) override {
        const uint32_t usage = UsageFromMacKeyCode(macKeyCode);
        // SDL's scancodes follow the USB usage numbers, so the usage serves directly as an index
        // into the key array; 0 stands for no key.
        if (usage == 0 || usage >= SDL_NUM_SCANCODES)
            return false;
        // The key array changes only when events are pumped; without this, a loop that waits for a
        // key to go up would see the same state forever.
        SDL_PumpEvents();
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        return static_cast<int>(usage) < count && keys[usage] != 0;
    }

    bool LiveCapsLock() override { return (SDL_GetModState() & KMOD_CAPS) != 0; }

private:
    std::map<std::string, CursorPointer> mNamed;
    std::map<ThemeCursor, CursorPointer> mSystem;
};

} // namespace

std::unique_ptr<CursorServices> CreateSDLCursorServices() {
    if (!sdl::AcquireVideo())
        return nullptr;
    if (!sdl::HasWindowSystem()) {
        // No services object exists yet whose destructor would give this use back.
        sdl::ReleaseVideo();
        return nullptr;
    }
    return std::make_unique<SDLCursorServices>();
}

} // namespace vx::host
