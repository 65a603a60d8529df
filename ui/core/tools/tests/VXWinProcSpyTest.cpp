#include "ui/core/tools/VXWinProcSpy.h"

#include <gtest/gtest.h>

#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

TEST(VXWinProcSpy, TheTextColourIsBlackOnABrightButtonImageAndWhiteOnADarkOne) {
    struct Case {
        const char* what;
        uint32_t width;
        uint32_t height;
        uint32_t pixel;
        uint32_t color;
    };
    const Case cases[] = {
        {"white", 8, 8, 0xFFFFFFFF, 0xFF000000},
        {"black", 8, 8, 0xFF000000, 0xFFFFFFFF},
        {"mid grey just bright", 4, 4, 0xFF808080, 0xFF000000},
        {"dark grey", 4, 4, 0xFF707070, 0xFFFFFFFF},
        // 300 x 300 white pixels: the weighted sum passes 32 bits.
        {"a large white image", 300, 300, 0xFFFFFFFF, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cKJAutoRefCount<cVXBuffer> image =
            vx::controlstest::Image(c.width, c.height, [&](uint32_t, uint32_t) { return c.pixel; });
        EXPECT_EQ(cVXWinProcSpy::TextColorFromImage(image), c.color);
    }
    EXPECT_EQ(cVXWinProcSpy::TextColorFromImage(nullptr), 0xFF000000u) << "no image";
    cKJAutoRefCount<cVXBuffer> empty(new cVXBuffer());
    EXPECT_EQ(cVXWinProcSpy::TextColorFromImage(empty), 0xFF000000u) << "no pixels";
}

TEST(VXWinProcSpy, TheMoreMenuOpensLeftOfAndAboveThePointerNearTheEdgesAndNeverBelowZero) {
    struct Case {
        const char* what;
        int32_t x;
        int32_t y;
        int32_t placedX;
        int32_t placedY;
    };
    // A 120 x 60 box on a 640 x 480 main window.
    const Case cases[] = {
        {"room to the right and below", 100, 100, 100, 100},
        {"near the right edge", 600, 100, 480, 100},
        {"near the bottom edge", 100, 450, 100, 390},
        {"in the bottom-right corner", 630, 470, 510, 410},
        {"exactly fitting", 520, 420, 520, 420},
        {"a box wider than the room on both sides", 50, 30, 50, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t x = c.x;
        int32_t y = c.y;
        cVXWinProcSpy::PlaceMenu(x, y, 120, 60, 640, 480);
        EXPECT_EQ(x, c.placedX);
        EXPECT_EQ(y, c.placedY);
    }
    // Near the top-left corner of a window smaller than the box: never negative.
    int32_t x = 10;
    int32_t y = 5;
    cVXWinProcSpy::PlaceMenu(x, y, 120, 60, 100, 50);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(VXWinProcSpy, AnswersTheProcedureInterfaceOnly) {
    cKJAutoRefCount<cVXWinProcSpy> spy(new cVXWinProcSpy(false));
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(spy->QueryInterface(0xC6AE7085, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(spy->QueryInterface(cIVXWinProc::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXWinProc*>(spy.operator->()));
    spy->Release();
}

} // namespace
