/*
 * Checks that a custom window passes its messages on to its parent and shifts mouse points from
 * its own coordinates into the parent's. A parent that records what it gets stands above the
 * window, which receives a mouse message, a key message and, once taken out of the parent, a
 * message with nobody to pass it to.
 */
#include "ui/scripts/VXWinCustom.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "ui/core/tests/VXWinTestSupport.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace {

class VXWinCustomTest : public vx::scripttest::ScriptTest {};

TEST_F(VXWinCustomTest, MouseMessagesReachTheParentInItsCoordinates) {
    struct ParentWin : cVXWin {
        bool DoMessage(cVXMessage& message) override {
            received.push_back(message);
            return true;
        }
        // Holds copies, so the values are those at the time of arrival.
        std::vector<cVXMessage> received;
    };
    cKJAutoRefCount<ParentWin> parent(new ParentWin());
    cKJAutoRefCount<cIVXWinCustom> custom;
    ASSERT_TRUE(cVXWinCustom::Create()->QueryInterface(cIVXWinCustom::kIID, custom.AsPPVoidParam()));
    cIVXWin* window = custom->AsIVXWin();
    window->SetArea(10, 20, 50, 60);
    parent->ChildAdd(window);

    // The window's corner is at (10, 20), so its point (5, 6) is (15, 26) for the parent.
    cVXMessage move{cIVXWin::kWinMsgMouseMove, 5, 6, 0};
    EXPECT_TRUE(window->DoMessage(move));
    cVXMessage key{cIVXWin::kWinMsgKeyDown, 5, 6, 0};
    EXPECT_TRUE(window->DoMessage(key));
    ASSERT_EQ(parent->received.size(), 2u);
    EXPECT_EQ(parent->received[0].mData1, 15u);
    EXPECT_EQ(parent->received[0].mData2, 26u);
    EXPECT_EQ(parent->received[1].mData1, 5u) << "only mouse points move";
    parent->ChildRemove(window);
    cVXMessage alone{cIVXWin::kWinMsgMouseMove, 5, 6, 0};
    // Without a parent nobody handles the message, and the answer is false.
    EXPECT_FALSE(window->DoMessage(alone));
}

} // namespace
