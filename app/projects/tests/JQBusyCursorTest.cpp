// The projects' busy cursor through a window manager that holds the real cursor manager.

#include "app/projects/support/JQBusyCursor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "restypes/KJCursorManager.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXWinMgrStandIn.h"

namespace {

using nPendra::nSupport::cJQBusyCursor;
using nPendra::nSupport::SetProjectCursor;
using vx::testing::WinMgrStandIn;

// The service caches are emptied on both sides of a test, so a window manager cached by an earlier
// test is not found here, nor this one's by a later test.
class BusyCursor : public ::testing::Test {
protected:
    void SetUp() override { KJ::ResetServiceCaches(); }
    void TearDown() override { KJ::ResetServiceCaches(); }

    vx::testing::FakeFrameWork mFramework;
};

// The recorded ids prove the order: 15 when the object is made, then 1 when it is destroyed.
TEST_F(BusyCursor, ShowsTheWaitCursorForTheScopeAndTheArrowAfter) {
    WinMgrStandIn::Install windows(mFramework);
    vx::testing::RecordingCursorManager& cursors = windows->Cursors();
    ASSERT_NE(cursors.GetCursor(cJQBusyCursor::kBusyCursor), nullptr);
    ASSERT_NE(cursors.GetCursor(cJQBusyCursor::kArrowCursor), nullptr);
    {
        const cJQBusyCursor busy;
        EXPECT_EQ(cursors.GetCursor(), cursors.GetCursor(15));
        EXPECT_EQ(cursors.SetCursorIds(), (std::vector<uint32_t>{15}));
    }
    EXPECT_EQ(cursors.GetCursor(), cursors.GetCursor(1));
    EXPECT_EQ(cursors.SetCursorIds(), (std::vector<uint32_t>{15, 1}));

    // Leaving the scope by an exception brings the arrow back too.
    cursors.ClearSetCursorIds();
    // The record was cleared just before, so the same pair 15, 1 can only come from this block,
    // with the 1 set while the exception unwinds it.
    EXPECT_THROW(
        {
            const cJQBusyCursor busy;
            throw std::runtime_error("step failed");
        },
        std::runtime_error);
    EXPECT_EQ(cursors.GetCursor(), cursors.GetCursor(1));
    EXPECT_EQ(cursors.SetCursorIds(), (std::vector<uint32_t>{15, 1}));
}

// Covers three ways to fail: no window manager, one that gives no cursor manager, and an unknown
// id.
TEST_F(BusyCursor, DoesNothingWithoutAWindowManagerOrItsCursorManager) {
    // No window manager at all.
    EXPECT_FALSE(SetProjectCursor(15));
    { const cJQBusyCursor busy; }

    WinMgrStandIn::Install windows(mFramework);
    vx::testing::RecordingCursorManager& cursors = windows->Cursors();
    windows->WithholdCursorManager(true);
    EXPECT_FALSE(SetProjectCursor(15));
    { const cJQBusyCursor busy; }
    EXPECT_TRUE(cursors.SetCursorIds().empty());
    EXPECT_EQ(cursors.GetCursor(), cursors.GetCursor(1)) << "the cursor manager was never asked";

    // An id without a cursor changes nothing.
    windows->WithholdCursorManager(false);
    EXPECT_FALSE(SetProjectCursor(999));
    EXPECT_EQ(cursors.GetCursor(), cursors.GetCursor(1));
    // A known id works on the same setup, so the refusal of 999 was due to the id alone.
    EXPECT_TRUE(SetProjectCursor(15));
    EXPECT_EQ(cursors.GetCursor(), cursors.GetCursor(15));
}

} // namespace
