/*
 * Imitates cursor and keyboard state in memory. A color cursor must be registered under a new name
 * before it can be shown, and the last cursor shown is kept in mShown; held keys are bits that
 * SetLiveKey changes and LiveKeyDown reads.
 */
#include "host/VXHostCursor.h"

namespace vx::host {

bool NullCursorServices::RegisterColorCursor(const std::string& name, const ColorCursorImage& image) {
    // The same images as SDL's: whole pixels, the hot spot inside.
    if (mRefuse || mRegistered.count(name) != 0 || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4 ||
        image.hotSpotX < 0 || image.hotSpotY < 0 || image.hotSpotX >= image.width || image.hotSpotY >= image.height)
        return false;
    mRegistered.emplace(name, image);
    return true;
}

bool NullCursorServices::ShowColorCursor(const std::string& name) {
    if (mRegistered.count(name) == 0)
        return false;
    mShown = Shown{name, ThemeCursor::kArrow, true};
    return true;
}

bool NullCursorServices::ShowThemeCursor(ThemeCursor cursor) {
    mShown = Shown{std::string(), cursor, true};
    return true;
}

void NullCursorServices::SetLiveKey(uint8_t macKeyCode, bool down) {
    if (macKeyCode >= 128)
        return;
    // Eight keys share a byte: key 58 is bit 2 of byte 7.
    const uint8_t bit = static_cast<uint8_t>(1u << (macKeyCode % 8));
    if (down)
        mKeys[macKeyCode / 8] |= bit;
    else
        mKeys[macKeyCode / 8] &= static_cast<uint8_t>(~bit);
}

bool NullCursorServices::LiveKeyDown(uint8_t macKeyCode) {
    // The range check comes first, so codes from 128 up read as not pressed without touching the
    // array.
    return macKeyCode < 128 && (mKeys[macKeyCode / 8] >> (macKeyCode % 8)) & 1;
}

} // namespace vx::host
