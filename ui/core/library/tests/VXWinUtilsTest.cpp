/*
 * Runs the three window helpers against a live window tree in which the wanted child lies two
 * levels below the parent passed in. The fixture's child counts repaint requests, so the tests can
 * tell a real change from a repeated wish, and a missing child, a null parent and a child of the
 * wrong kind are tried as well.
 */
#include "ui/core/library/VXWinUtils.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "testing/VXRefBalance.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/core/library/tests/VXWinLibraryTestSupport.h"

namespace {

using vx::librarytest::LibraryTest;
using vx::uitest::RecordingWin;

class VXWinUtils : public LibraryTest {
protected:
    // A child window that counts the repaints asked of it.
    class CountingWin : public RecordingWin {
    public:
        using RecordingWin::RecordingWin;
        // Counts the request and still passes it on, so the window behaves as it would without the
        // counter.
        bool InvalidateSelfAndParents() override {
            ++invalidations;
            return RecordingWin::InvalidateSelfAndParents();
        }
        int invalidations = 0;
    };

    // The parent with a container between it and the child, which the utilities find below both.
    void SetUp() override {
        LibraryTest::SetUp();
        // The ids 1, 2 and 3 are what the tests search by; 3 is the child, and only the container
        // holds it directly.
        parent = new RecordingWin(mManager, 1);
        container = new RecordingWin(mManager, 2);
        child = new CountingWin(mManager, 3);
        ASSERT_TRUE(main->ChildAdd(parent));
        ASSERT_TRUE(parent->ChildAdd(container));
        ASSERT_TRUE(container->ChildAdd(child));
        // Joining the tree may already have asked for repaints, so the count starts from zero
        // here.
        child->invalidations = 0;
    }
    void TearDown() override {
        // The windows go while the manager still runs; the base TearDown shuts it down.
        mManager->DestroyWindow(parent);
        LibraryTest::TearDown();
    }

    cKJAutoRefCount<RecordingWin> parent;
    cKJAutoRefCount<RecordingWin> container;
    cKJAutoRefCount<CountingWin> child;
};

TEST_F(VXWinUtils, VisibilityChangesOnlyWhenItDiffersAndRepaintsOnlyThen) {
    ASSERT_TRUE(child->IsVisible());
    struct Case {
        const char* name;
        bool visible;
        bool repaint;
        int invalidations;
    };
    // The steps depend on their order: each starts from the visibility the last one left, and
    // `invalidations` is the running total. Showing with repaint takes it from 0 to 1, hiding with
    // repaint from 1 to 2.
    const Case steps[] = {
        {"already visible, with repaint", true, true, 0}, {"hidden without repaint", false, false, 0},
        {"already hidden, with repaint", false, true, 0}, {"shown with repaint", true, true, 1},
        {"hidden with repaint", false, true, 2},
    };
    for (const Case& c : steps) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(nsVXWinUtils::SetWindowVisible(parent, 3, c.visible, c.repaint));
        EXPECT_EQ(child->GetFlag(cIVXWin::kWinFlagVisible), c.visible);
        EXPECT_EQ(child->invalidations, c.invalidations);
    }
}

TEST_F(VXWinUtils, EnablingFindsTheChildBelowTheParentWithoutRepainting) {
    EXPECT_TRUE(nsVXWinUtils::SetWindowEnabled(parent, 3, false));
    EXPECT_FALSE(child->IsEnabled());
    // Disabling twice is still true, because the answer says that the child was found, not that it
    // changed.
    EXPECT_TRUE(nsVXWinUtils::SetWindowEnabled(parent, 3, false));
    EXPECT_FALSE(child->IsEnabled());
    EXPECT_TRUE(nsVXWinUtils::SetWindowEnabled(parent, 3, true));
    EXPECT_TRUE(child->IsEnabled());
    EXPECT_EQ(child->invalidations, 0);
}

TEST_F(VXWinUtils, AMissingChildIsFalseForAllThreeAndNothingChanges) {
    const uint32_t flags = child->GetFlag(cIVXWin::kWinFlagVisible | cIVXWin::kWinFlagEnabled);
    // No window of the fixture has id 99. The wishes are the opposite of the child's present
    // state, so a change made to it by mistake would show in the checks at the end.
    EXPECT_FALSE(nsVXWinUtils::SetWindowVisible(parent, 99, false, true));
    EXPECT_FALSE(nsVXWinUtils::SetWindowEnabled(parent, 99, false));
    EXPECT_FALSE(nsVXWinUtils::SetButtonToggleState(parent, 99, true));
    // Id 3 does exist, so here the null parent alone must cause the refusal.
    EXPECT_FALSE(nsVXWinUtils::SetWindowVisible(nullptr, 3, false, true));
    EXPECT_FALSE(nsVXWinUtils::SetWindowEnabled(nullptr, 3, false));
    EXPECT_FALSE(nsVXWinUtils::SetButtonToggleState(nullptr, 3, true));
    // A child that is no button is no button to toggle.
    EXPECT_FALSE(nsVXWinUtils::SetButtonToggleState(parent, 3, true));
    EXPECT_EQ(child->GetFlag(cIVXWin::kWinFlagVisible | cIVXWin::kWinFlagEnabled), flags);
    EXPECT_TRUE(child->IsVisible());
    EXPECT_TRUE(child->IsEnabled());
    EXPECT_EQ(child->invalidations, 0);
}

TEST_F(VXWinUtils, ToggleStateTurnsARealButtonOnAndOff) {
    cKJAutoRefCount<cVXWinBtn> button(new cVXWinBtn());
    button->SetID(4);
    ASSERT_TRUE(container->ChildAdd(button));
    // The button gets its toggle style before the helper is used, and the check after it makes
    // sure that it starts off.
    ASSERT_TRUE(button->SetButtonStyle(cIVXWinBtn::kBtnStyleToggle));
    ASSERT_FALSE(button->IsOn());
    // Read after the container has taken the button, so the container's own reference is already
    // in the number compared at the end.
    const uint32_t refs = vx::testing::CurrentRefs(static_cast<cIVXWinBtn*>(button.operator->()));
    EXPECT_TRUE(nsVXWinUtils::SetButtonToggleState(parent, 4, true));
    EXPECT_TRUE(button->IsOn());
    // Asking for on a second time must leave the button on: the helper sets a state and does not
    // flip it.
    EXPECT_TRUE(nsVXWinUtils::SetButtonToggleState(parent, 4, true));
    EXPECT_TRUE(button->IsOn());
    EXPECT_TRUE(nsVXWinUtils::SetButtonToggleState(parent, 4, false));
    EXPECT_FALSE(button->IsOn());
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXWinBtn*>(button.operator->())), refs)
        << "the utility releases the button it found";
}

} // namespace
