// The window size the device settings choose from the stored preferences and the display's size.

#include <gtest/gtest.h>

#include "app/core/application/JQConfigDevice.h"

namespace {

using nPendra::cJQConfigDevice;

TEST(JQConfigDevice, AWindowAsLargeAsTheDisplayFallsBackTo800By600) {
    const struct {
        bool windowed;
        int32_t width, height, displayWidth, displayHeight, chosenWidth, chosenHeight;
    } cases[] = {
        {true, 1024, 768, 1024, 768, 800, 600},   // both sides reach the display
        {true, 800, 600, 1280, 1024, 800, 600},   // kept
        {true, 1024, 768, 1280, 768, 800, 600},   // the height alone reaches it
        {true, 1280, 700, 1280, 1024, 800, 600},  // the width alone reaches it
        {true, 1024, 768, 1280, 1024, 1024, 768}, // fits: kept
        {false, 1024, 768, 1024, 768, 1024, 768}, // full screen takes the display's own size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " on " << c.displayWidth << "x"
                                        << c.displayHeight << (c.windowed ? " windowed" : " full screen"));
        int32_t width = 0;
        int32_t height = 0;
        cJQConfigDevice::ChooseSize(c.windowed, c.width, c.height, c.displayWidth, c.displayHeight, width,
                                    height);
        EXPECT_EQ(width, c.chosenWidth);
        EXPECT_EQ(height, c.chosenHeight);
    }
}

} // namespace
