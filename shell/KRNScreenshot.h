#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KRNPixelPort;

// Screenshots: the game screen saved as a picture file on the desktop. Main thread.

namespace KRN {

// Reads the rendering context's back buffer: `width` x `height` pixels, 4 bytes each in the order
// red, green, blue, alpha, the bottom row first (OpenGL's order). False when no context is current.
typedef bool (*BackBufferReader)(int32_t width, int32_t height, std::vector<uint8_t>* pixels);
// The Direct3D layer hands over its reader; null: screenshots come from the main window's pixels.
void SetBackBufferReader(BackBufferReader reader);

// The picture data (a version-2 picture at 72 dpi) of the port's pixels from (0, 0), `width` x
// `height` (0 for either: the port's own size). Without a port: the back buffer (with 0 for either
// size the game display's size), else the main window's pixels. Empty when there is nothing to
// take or the size is unusable.
std::vector<uint8_t> ScreenShot(const KRNPixelPort* port, int32_t width, int32_t height);

// Takes a screenshot and writes it to "<game name> Picture <n>.pict" on the desktop, n the first
// number from 1 to 31999 whose file does not exist: 512 zero bytes, then the picture. The file is
// created exclusively; on a failure that file (only) is removed and the shell beeps. True when a
// file was written; `path` (may be null) then gets its path. `playSound` is accepted for the
// callers' sake: this host has no shutter sound.
bool ScreenShotToDisk(const KRNPixelPort* port, int32_t width, int32_t height, bool playSound,
                      std::string* path = nullptr);

} // namespace KRN
