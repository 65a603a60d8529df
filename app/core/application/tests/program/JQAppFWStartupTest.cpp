// The application's own start-up on the sample game: after sInit the UI controller is the main window, and
// seven ticks of the application load the catalogs and open the main menu. (The test home registers the UI
// package only after the start, so the loading screen and its bar are seen in the real program's test.)

#include <gtest/gtest.h>

#include <vector>

#include "app/core/application/JQUIController.h"
#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "app/core/application/tests/program/JQUIControllerProgram.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessage2.h"
#include "framework/VXMessageServer2.h"
#include "framework/VXWinMgr.h"

namespace {

constexpr uint32_t kLoadingFinished = 0x8D504495;

// Counts the loading-finished messages it receives.
class FinishedCounter : public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != kIID && iid != 1)) {
            return false;
        }
        *out = static_cast<cIVXMessageTarget2*>(this);
        return true;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    bool DoMessage(cIVXMessage2* message) override {
        count += message != nullptr && message->GetType() == kLoadingFinished ? 1 : 0;
        return false;
    }
    int count = 0;
};

using JQAppFWStartup = JQAppFWProgram;

TEST_F(JQAppFWStartup, SevenTicksLoadTheCatalogsAndOpenTheMainMenu) {
    nPendra::cJQAppFW& app = program->App();
    cIVXWinMgr* windows = KJ::WM();
    ASSERT_NE(windows, nullptr);
    auto* controller = dynamic_cast<nPendra::cJQUIController*>(windows->GetMainWindow());
    ASSERT_NE(controller, nullptr) << "the UI controller is not the main window";
    ASSERT_TRUE(app.IsLoading());
    ASSERT_EQ(app.LoaderStage(), 0);
    ASSERT_TRUE(nPendra::controllertest::SetUpSamplePackages(*program));

    FinishedCounter counter;
    ASSERT_NE(KJ::MS2(), nullptr);
    KJ::MS2()->AddNotification(&counter, kLoadingFinished);
    for (uint32_t frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(app.OnTick(frame));
        EXPECT_EQ(app.LoaderStage(), int32_t(frame + 1));
    }
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(controller->CurrentMode(), nPendra::cIJQUIController::kUIModeStartup);

    // The seventh: loading has finished, the loading screen is gone and the controller has the main menu.
    app.OnTick(6);
    EXPECT_FALSE(app.IsLoading());
    EXPECT_EQ(app.LoaderStage(), -1);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(controller->CurrentMode(), nPendra::cIJQUIController::kUIModeMain);
    app.OnTick(7);
    EXPECT_EQ(counter.count, 1);
    KJ::MS2()->RemoveNotification(&counter, kLoadingFinished);
}

} // namespace
