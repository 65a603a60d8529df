#include <gtest/gtest.h>

#include <cstdlib>

#include "draw/VXDrawContext.h"
#include "testing/VXWindowProgram.h"
#include "ui/core/VXWin.h"

namespace {

// A window that fills its area with its fill colour, opaque.
class FillWin : public cVXWin {
public:
    FillWin(cIVXWinMgr* manager, uint32_t colour) : cVXWin(manager, manager->GetKeyboard()) {
        SetFillColorRGB(colour);
    }
    bool VXPaint() override {
        if (cIVXDrawContext* context = GetDrawContext()) {
            context->SetColor(0xFF000000 | GetFillColorRGB());
            context->Fill(GetAreaToDrawTo());
        }
        return true;
    }
};

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) {
            return false;
        }
    }
    return true;
}

} // namespace

// The window tree drawn on the real device: overlapping children, a grandchild, and a private-buffered child
// presented with alpha blending and the shade 0x80FF0000.
TEST(VXWinPicture, TheTreeReachesTheDeviceWithItsPrivateBuffersBlendedAndShaded) {
    vx::testing::WindowProgram program;
    ASSERT_TRUE(program.Start()) << "the program did not start: run the tests under xvfb-run -a";
    cVXWinMgrW32* manager = program.Manager();
    cIVXWin* main = manager->GetMainWindow();
    ASSERT_NE(main, nullptr);
    main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);
    main->SetBufferToDrawToRecursive();

    auto add = [&](cIVXWin* parent, uint32_t colour, cKJRect area, uint32_t flags) {
        cKJAutoRefCount<FillWin> window(new FillWin(manager, colour));
        window->SetArea(area);
        window->SetFlag(flags, true);
        EXPECT_TRUE(parent->ChildAdd(window));
        return window;
    };
    cKJAutoRefCount<FillWin> background = add(main, 0x0000FF, {0, 0, 160, 120}, 0);
    cKJAutoRefCount<FillWin> back = add(main, 0xFF0000, {10, 10, 60, 60}, 0);
    cKJAutoRefCount<FillWin> front = add(main, 0x00FF00, {40, 40, 100, 90}, 0);
    cKJAutoRefCount<FillWin> grandchild = add(front, 0xFFFF00, {5, 5, 15, 15}, 0);
    cKJAutoRefCount<FillWin> buffered =
        add(main, 0xFFFFFF, {110, 10, 150, 50},
            cIVXWin::kWinFlagPBuff | cIVXWin::kWinFlagAlphaBlend | cIVXWin::kWinFlagShade);
    buffered->SetShadeColor(cKJColor(0x80FF0000));
    ASSERT_NE(buffered->GetPrivateBuffer(), nullptr);

    const vx::testing::BackBufferPicture picture = program.Frame();
    ASSERT_EQ(picture.width, vx::testing::WindowProgram::kWidth);
    EXPECT_EQ(picture.At(5, 5) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(picture.At(20, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.At(70, 70) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(picture.At(48, 48) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_PRED2(Near, picture.At(130, 30) & 0xFFFFFF, 0x80007Fu);
    program.Stop();
}
