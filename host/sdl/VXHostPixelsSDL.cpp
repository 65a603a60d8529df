/*
 * Copies a 32-bit ARGB image to the top left corner of an SDL window's surface, converted to that
 * surface's format, and shows it.
 */
#include "host/VXHostPixels.h"

#include <SDL2/SDL.h>

namespace vx::host {

bool PresentWindowPixels(uint32_t windowId, const uint32_t* pixels, int32_t width, int32_t height,
                         size_t rowPixels) {
    if (!pixels || width <= 0 || height <= 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (!window)
        return false;
    // The window system's own pixels, not a GL context made only to show them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface)
        return false;
    // Only the area both share is copied: 640 x 480 pixels on a 512 x 600 surface give 512 x 480.
    const int copyWidth = width < surface->w ? width : surface->w;
    const int copyHeight = height < surface->h ? height : surface->h;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    // The source pitch is in bytes, four a pixel, and comes from rowPixels because rows may be
    // longer than width.
    const int converted = SDL_ConvertPixels(copyWidth, copyHeight, SDL_PIXELFORMAT_ARGB8888, pixels,
                                            static_cast<int>(rowPixels * 4), surface->format->format,
                                            surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    return converted == 0 && SDL_UpdateWindowSurface(window) == 0;
}

} // namespace vx::host
