#pragma once

#include "draw/VXBuffer.h"
#include "draw/fonts/VXFontScreenColors.h"

namespace vx::testing {

// Stands in for the graphic system's screen colour conversions while it is not running: the screen
// is a pixel buffer of the chosen colour type, whose own conversions the fonts' palettes are built
// with. One at a time; it installs itself when made and removes itself when it goes. Header-only; the
// test program links vx_draw_fonts.
class ScreenColorStandIn {
public:
    explicit ScreenColorStandIn(cVXBufferColorType screen) {
        mScreen.Init(1, 1, screen);
        sActive = this;
        VXFontSetScreenColorConversions(&mConversions);
    }
    ~ScreenColorStandIn() {
        VXFontSetScreenColorConversions(nullptr);
        sActive = nullptr;
    }
    ScreenColorStandIn(const ScreenColorStandIn&) = delete;
    ScreenColorStandIn& operator=(const ScreenColorStandIn&) = delete;

    cVXBuffer& Screen() { return mScreen; }

private:
    static bool NativeToRGB(uint32_t native, uint8_t& red, uint8_t& green, uint8_t& blue) {
        return sActive->mScreen.ConvertNativeValueToRGB(native, red, green, blue);
    }
    static uint32_t RGBToNative(uint8_t red, uint8_t green, uint8_t blue) {
        return sActive->mScreen.ConvertRGBValueToNative(red, green, blue);
    }

    inline static ScreenColorStandIn* sActive = nullptr;
    cVXBuffer mScreen;
    sVXScreenColorConversions mConversions{NativeToRGB, RGBToNative};
};

} // namespace vx::testing
