#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "testing/VXWindowProgram.h"
#include "ui/core/tests/VXOverlayTestSupport.h"

namespace {

// A program started after another one stopped in the same process (as the test programs and a restart of
// the program's services do) reaches its own graphic system, device and Draw2D, never the first one's.
TEST(VXWindowProgramRestart, TheSecondStartDrawsOnItsOwnDevice) {
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        vx::testing::WindowProgram program;
        ASSERT_TRUE(program.Start()) << "the program did not start: run the tests under xvfb-run -a";
        KJ::ResetServiceCaches();
        EXPECT_EQ(nKJGraphic4::CurrentDevice(), program.CurrentDevice());
        ASSERT_NE(nKJGraphic4::Draw2D(), nullptr);

        cIVXWin* main = program.Manager()->GetMainWindow();
        ASSERT_NE(main, nullptr);
        main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);
        cKJAutoRefCount<vx::overlaytest::FillWin> fill(
            new vx::overlaytest::FillWin(program.Manager(), start == 0 ? 0xFF0000 : 0x0000FF));
        fill->SetArea(0, 0, 40, 30);
        ASSERT_TRUE(main->ChildAdd(fill));
        main->SetBufferToDrawToRecursive();
        const vx::testing::BackBufferPicture frame = program.Frame();
        ASSERT_GT(frame.width, 20u);
        EXPECT_EQ(frame.At(20, 15) & 0xFFFFFF, start == 0 ? 0xFF0000u : 0x0000FFu);
    }
}

} // namespace
