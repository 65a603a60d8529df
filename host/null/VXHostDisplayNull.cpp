/*
 * Simulates displays, mode switches, gamma and the mouse position in memory. The constructor sets
 * up one display, which SetDisplays can replace, and queries by id go through Find and fail or
 * come back empty for an unknown id. A mode switch changes the display's stored bounds, so later
 * Bounds and DesktopBounds calls see the new size.
 */
#include "host/VXHostDisplay.h"

#include <algorithm>

namespace vx::host {

NullDisplayServices::NullDisplayServices() {
    NullDisplay display;
    display.id = 1;
    display.bounds = ScreenRect{0, 0, 1024, 768};
    display.modes = {{640, 480, 32, 60, false}, {800, 600, 32, 60, false}, {1024, 768, 32, 60, false}};
    // The last mode listed is 1024 by 768 and so agrees with the bounds set above.
    display.current = display.modes.back();
    mDisplays.push_back(display);
}

void NullDisplayServices::SetDisplays(std::vector<NullDisplay> displays) {
    mDisplays = std::move(displays);
}

void NullDisplayServices::SetGammaObserver(std::function<void(float)> observer) {
    mGammaObserver = std::move(observer);
}

// The pointer leads into mDisplays, so it must not be kept across a SetDisplays call.
NullDisplayServices::NullDisplay* NullDisplayServices::Find(uint32_t display) {
    for (NullDisplay& entry : mDisplays) {
        if (entry.id == display)
            return &entry;
    }
    return nullptr;
}

std::vector<uint32_t> NullDisplayServices::ActiveDisplays() {
    std::vector<uint32_t> ids;
    for (const NullDisplay& display : mDisplays)
        ids.push_back(display.id);
    return ids;
}

bool NullDisplayServices::Bounds(uint32_t display, ScreenRect& bounds) {
    const NullDisplay* found = Find(display);
    if (!found)
        return false;
    bounds = found->bounds;
    return true;
}

ScreenRect NullDisplayServices::DesktopBounds() {
    if (mDisplays.empty())
        return {};
    // Starting from the first display rather than from 0 keeps the origin out of the result when
    // no display covers it. Displays at x 0, 1024 wide, and at x -800, 800 wide, give left -800
    // and width 1824.
    int32_t left = mDisplays[0].bounds.x;
    int32_t top = mDisplays[0].bounds.y;
    int32_t right = left + mDisplays[0].bounds.width;
    int32_t bottom = top + mDisplays[0].bounds.height;
    for (const NullDisplay& display : mDisplays) {
        left = std::min(left, display.bounds.x);
        top = std::min(top, display.bounds.y);
        right = std::max(right, display.bounds.x + display.bounds.width);
        bottom = std::max(bottom, display.bounds.y + display.bounds.height);
    }
    return ScreenRect{left, top, right - left, bottom - top};
}

bool NullDisplayServices::CurrentMode(uint32_t display, DisplayMode& mode) {
    const NullDisplay* found = Find(display);
    if (!found)
        return false;
    mode = found->current;
    return true;
}

std::vector<DisplayMode> NullDisplayServices::Modes(uint32_t display) {
    const NullDisplay* found = Find(display);
    return found ? found->modes : std::vector<DisplayMode>{};
}

bool NullDisplayServices::SetMode(uint32_t display, const DisplayMode& mode) {
    NullDisplay* found = Find(display);
    // Only a mode from the display's own list is accepted; a refused switch leaves mode, bounds
    // and count as they were.
    if (!found || mRefuse || std::find(found->modes.begin(), found->modes.end(), mode) == found->modes.end())
        return false;
    found->current = mode;
    // The display keeps its origin; its size follows the mode.
    found->bounds.width = mode.width;
    found->bounds.height = mode.height;
    ++mSwitches;
    return true;
}

bool NullDisplayServices::SetGamma(float level) {
    mGamma = level;
    // The observer is optional and runs after mGamma is stored.
    if (mGammaObserver)
        mGammaObserver(level);
    return true;
}

void NullDisplayServices::RestoreGammaForExit() {
    // At full level already, nothing is set and the observer is not called.
    if (mGamma != 1.0f)
        SetGamma(1.0f);
}

bool NullDisplayServices::WarpMouse(int32_t x, int32_t y) {
    mMouseX = x;
    mMouseY = y;
    return true;
}

} // namespace vx::host
