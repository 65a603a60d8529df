/*
 * Checks the conversions between Windows and Mac rectangles, in both directions, and from Windows
 * to Mac colours. Sides are compared by name because the two rectangle types order them
 * differently.
 */
#include "shell/KRNConvertGeometry.h"

#include <gtest/gtest.h>

TEST(KRNConvertGeometry, RectanglesKeepEachSideAndCutTo16Bits) {
    struct Case {
        const char* name;
        RECT win;
        MacRect mac;
        RECT back;
    };
    // RECT lists left, top, right, bottom; MacRect lists top, left, bottom, right. Only the low 16
    // bits survive, read as signed: 0x12345 becomes 0x2345 and 0x18000 becomes -32768.
    const Case kCases[] = {
        {"plain", {10, 20, 30, 40}, {20, 10, 40, 30}, {10, 20, 30, 40}},
        {"negative sides", {-5, -6, 7, 8}, {-6, -5, 8, 7}, {-5, -6, 7, 8}},
        {"beyond 16 bits is cut", {0x12345, 0, 0x18000, 0}, {0, 0x2345, 0, -32768}, {0x2345, 0, -32768, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MacRect mac{};
        Win2MacRect(&c.win, &mac);
        EXPECT_EQ(mac.top, c.mac.top);
        EXPECT_EQ(mac.left, c.mac.left);
        EXPECT_EQ(mac.bottom, c.mac.bottom);
        EXPECT_EQ(mac.right, c.mac.right);
        RECT back{};
        Mac2WinRect(&mac, &back);
        EXPECT_EQ(back.left, c.back.left);
        EXPECT_EQ(back.top, c.back.top);
        EXPECT_EQ(back.right, c.back.right);
        EXPECT_EQ(back.bottom, c.back.bottom);
    }
}

TEST(KRNConvertGeometry, ColourComponentsStretchTo16Bits) {
    MacRGBColor mac{1, 2, 3};
    // Red is the lowest byte and blue the third. Each byte is repeated to fill 16 bits, so 0x80
    // becomes 0x8080 and 0xFF reaches the full 0xFFFF.
    Win2MacColor(0x00FF8000, &mac);
    EXPECT_EQ(mac.red, 0x0000);
    EXPECT_EQ(mac.green, 0x8080);
    EXPECT_EQ(mac.blue, 0xFFFF);
    Win2MacColor(0xFF000001, &mac);
    EXPECT_EQ(mac.red, 0x0101);
    EXPECT_EQ(mac.blue, 0x0000) << "the top byte is not a colour";
}
