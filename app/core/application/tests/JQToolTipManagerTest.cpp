#include "app/core/application/JQToolTipManager.h"

#include <gtest/gtest.h>

#include "framework/KJServiceGetters.h"
#include "testing/VXQueryInterfaceCases.h"
#include "text/KJString.h"
#include "ui/core/VXWinToolTip.h"

// The tooltip manager without a framework: no window manager, so nothing is made. The manager on a real
// main window is tested with the program (tests/program).
namespace {

using nPendra::cJQToolTipManager;

TEST(JQToolTipManager, WithoutAWindowManagerInitMakesNothing) {
    ASSERT_EQ(KJ::WM(), nullptr);
    auto* manager = new cJQToolTipManager();
    manager->AddRef();
    EXPECT_TRUE(manager->Init(nullptr, 4, 4));
    EXPECT_FALSE(manager->IsInitialised());
    EXPECT_EQ(manager->CalloutBox(), nullptr);
    // A request finds no box and shows nothing.
    cKJString text("Title|Body");
    tVXTipInfo record{};
    record.text = &text;
    cVXMessage show{kMsgTipStart, reinterpret_cast<uintptr_t>(&record), 0, 0};
    EXPECT_TRUE(manager->DoMessage(show));
    EXPECT_FALSE(manager->IsShowing());
    EXPECT_TRUE(manager->Shutdown());
    manager->Release();
}

TEST(JQToolTipManager, AnswersItsInterfaceAndCountsPlainly) {
    auto* manager = new cJQToolTipManager();
    EXPECT_EQ(manager->AddRef(), 1u);
    void* self = static_cast<cIVXWinToolTipMgr*>(manager);
    vx::testing::ExpectQueryInterface(
        manager, self, {{"tooltip manager", 0x22C010CD, true, true}, {"unknown", 1, true, true}});
    vx::testing::ExpectQueryInterface(manager, nullptr, {{"message target", 0xE98B2F57, true, false}});
    EXPECT_EQ(manager->AddRef(), 2u);
    EXPECT_EQ(manager->Release(), 1u);
    // Below two the last Release destroys (the sanitizers see a leak otherwise).
    EXPECT_EQ(manager->Release(), 0u);
}

} // namespace
