/*
 * Checks two unrelated helpers: the exception that turns a Direct3D result code into text, and the
 * conversion from hue, saturation and value to a colour. The exception test fills the shared
 * environment's error table first, because the expected names come from there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsTestEnvironment.h"
#include "graphics/device/KJGraphic4D3DException.h"

using nKJGraphic4::cD3DException;

TEST(D3DException, EachExceptionNamesItsOwnCode) {
    GraphicsTestEnvironment& environment = GraphicsTestEnvironment::Get();
    environment.system.errorTexts = {{static_cast<int32_t>(0x8876086C), "D3DERR_INVALIDCALL"},
                                     {static_cast<int32_t>(0x8007000E), "E_OUTOFMEMORY"}};
    const cD3DException invalid(static_cast<int32_t>(0x8876086C));
    const cD3DException memory(static_cast<int32_t>(0x8007000E));
    // Both exceptions are alive at this point, so a text kept in one shared buffer would make the
    // first report the second one's name.
    EXPECT_STREQ(invalid.What(), "D3DERR_INVALIDCALL");
    EXPECT_STREQ(memory.What(), "E_OUTOFMEMORY");
    EXPECT_EQ(invalid.Result(), static_cast<int32_t>(0x8876086C));
    // Codes absent from the table, such as -42, get the fallback text.
    EXPECT_STREQ(cD3DException(-42).What(), "unknown Direct3D error");
    EXPECT_EQ(nKJGraphic4::D3DErrorToString(12345), "unknown Direct3D error");
    try {
        throw cD3DException(static_cast<int32_t>(0x8007000E));
    } catch (const cIVXExceptionBase& caught) {
        EXPECT_STREQ(caught.What(), "E_OUTOFMEMORY");
    }
}

TEST(HSVToRGB, Sectors) {
    const struct {
        float hue;
        float r, g, b;
    } cases[] = {
        {0, 1, 0, 0}, {30, 1, 0.5f, 0}, {60, 1, 1, 0}, {180, 0, 1, 1}, {270, 0.5f, 0, 1},
        {330, 1, 0, 0.5f}, {360, 1, 0, 0}, {-360, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const auto rgb = nKJGraphic4::HSVToRGB(c.hue, 1.0f, 1.0f, 0.0f);
        EXPECT_NEAR(rgb.r, c.r, 1e-6) << c.hue;
        EXPECT_NEAR(rgb.g, c.g, 1e-6) << c.hue;
        EXPECT_NEAR(rgb.b, c.b, 1e-6) << c.hue;
    }
    // With saturation 0 the hue has no effect and each channel equals the value.
    const auto grey = nKJGraphic4::HSVToRGB(123.0f, 0.0f, 0.25f);
    EXPECT_FLOAT_EQ(grey.r, 0.25f);
    EXPECT_FLOAT_EQ(grey.b, 0.25f);
}
