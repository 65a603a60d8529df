#pragma once

#include <cstdint>

// The screen's native colour conversions that palettes are built with. The owner of the screen (the
// graphic system) installs them when it starts and removes them (null) when it stops; without them a
// font builds no palette. Main thread.
struct sVXScreenColorConversions {
    // Fills red, green and blue from a native value; false when the format has no such conversion.
    bool (*nativeToRGB)(uint32_t native, uint8_t& red, uint8_t& green, uint8_t& blue) = nullptr;
    uint32_t (*rgbToNative)(uint8_t red, uint8_t green, uint8_t blue) = nullptr;
};

// The pointer is kept, not copied: it must stay valid until it is replaced.
void VXFontSetScreenColorConversions(const sVXScreenColorConversions* conversions);
const sVXScreenColorConversions* VXFontGetScreenColorConversions();
