#pragma once

#include <vector>

struct SDL_Window;

namespace vx::host::sdl {

// The SDL windows alive in this process, oldest first. Display modes and gamma go through them, as
// SDL offers both only for windows. Main thread.
std::vector<SDL_Window*>& LiveWindows();

// The video subsystem, started by its first user and kept for the process. False without a display.
bool AcquireVideo();
void ReleaseVideo();
// Whether the video runs on a window system with a screen: SDL's screenless drivers (offscreen,
// dummy) count only when SDL_VIDEODRIVER names them.
bool HasWindowSystem();

} // namespace vx::host::sdl
