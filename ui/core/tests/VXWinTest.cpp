/*
 * Checks the base window class by itself and in small trees: interfaces and reference counts,
 * adding and moving children, stacking and sorting, coordinates, hit tests, message dispatch,
 * filters and focus. Child lists are read front first, and a newly added child goes to the front,
 * so windows added as 1, 2, 3 are listed as 3, 2, 1. Many checks compare reference counts, where
 * the test's own pointer accounts for one and the parent for another.
 */
#include "ui/core/VXWin.h"

#include <gtest/gtest.h>

#include <atomic>

#include "resdb/KJWinKeyAcceleratorRes.h"
#include "system/KJCallbackTimer.h"
#include "testing/VXRefBalance.h"
#include "ui/core/tests/VXWinTestSupport.h"

using vx::testing::CurrentRefs;
using vx::uitest::RecordingWin;
using vx::uitest::WinTest;

namespace {

class VXWin : public WinTest {};

// State of one child walk, passed through the enumeration's context pointer.
struct RemovalWalk {
    cIVXWin* parent;
    cIVXWin* sibling;
    std::vector<uint32_t> visited;
    uint32_t siblingRefsInWalk = 0;
};

} // namespace

TEST_F(VXWin, AnswersItsThreeInterfacesWithItself) {
    cKJAutoRefCount<RecordingWin> window = Make(1, {});
    for (uint32_t iid : {cIVXUnknown::kIID, cIVXWin::kIID, cIVXMessageTarget::kIID}) {
        SCOPED_TRACE(iid);
        void* out = nullptr;
        ASSERT_TRUE(window->QueryInterface(iid, &out));
        // One reference is the test's and one came from the query, which is why each round ends
        // with a Release.
        EXPECT_EQ(CurrentRefs(window.operator->()), 2u);
        // The window has several interface bases at different addresses. Compared as void
        // pointers, the answer must be the exact base asked for, not just some pointer to the same
        // object.
        EXPECT_EQ(out, iid == cIVXMessageTarget::kIID
                           ? static_cast<void*>(static_cast<cIVXMessageTarget*>(window))
                           : static_cast<void*>(static_cast<cIVXWin*>(window)));
        window->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(window->QueryInterface(0x12345678, &out));
    // Setting no flags changes nothing and returns the current ones, which makes it a way to read
    // them all.
    EXPECT_EQ(window->SetFlag(0, true), cIVXWin::kWinFlagDefault);
    EXPECT_FALSE(window->GetFlag(0));
}

TEST_F(VXWin, WalkGoesOnOverTheOldListWhenAHandlerRemovesItsSiblingAndItself) {
    cKJAutoRefCount<RecordingWin> first = Make(1, {0, 0, 10, 10}, main);
    cKJAutoRefCount<RecordingWin> second = Make(2, {0, 0, 10, 10}, main);
    cKJAutoRefCount<RecordingWin> third = Make(3, {0, 0, 10, 10}, main);
    // Front first: 3, 2, 1. The walk's first callback (on 3) removes 2 and itself.
    RemovalWalk walk{main, second, {}, 0};
    const bool all = main->EnumChildren(
        cIVXWin::kIID,
        [](cIVXWin* parent, uint32_t id, void* child, cIVXWin* context) {
            // The context is typed as a window but is handed through untouched, so it can carry
            // the address of the walk's state. It must never be used as a window.
            RemovalWalk& state = *reinterpret_cast<RemovalWalk*>(context);
            state.visited.push_back(id);
            if (id == 3) {
                parent->ChildRemove(state.sibling);
                parent->ChildRemove(static_cast<cIVXWin*>(child));
                // The parent has already let go of the sibling, so the two references are the
                // test's and one held by the walk. That second one keeps a removed window alive
                // until the walk has visited it.
                state.siblingRefsInWalk = CurrentRefs(state.sibling);
            }
            return true;
        },
        reinterpret_cast<cIVXWin*>(&walk));
    EXPECT_TRUE(all);
    // The removed sibling is still visited, because the walk follows the list as it was at the
    // start.
    EXPECT_EQ(walk.visited, (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(walk.siblingRefsInWalk, 2u);
    EXPECT_EQ(Ids(main), (std::vector<uint32_t>{1}));
    // With the walk over, its references are gone too and only the test's remain.
    EXPECT_EQ(CurrentRefs(second.operator->()), 1u);
    EXPECT_EQ(CurrentRefs(third.operator->()), 1u);
    EXPECT_EQ(second->GetParentWin(), nullptr);
    EXPECT_EQ(CurrentRefs(first.operator->()), 2u);
}

TEST_F(VXWin, ChildAddRefusesWhatWouldBreakTheTreeAndMovesAWindowFromAnotherParent) {
    cKJAutoRefCount<RecordingWin> parent = Make(1, {10, 20, 200, 200}, main);
    cKJAutoRefCount<RecordingWin> other = Make(2, {0, 0, 100, 100}, main);
    cKJAutoRefCount<RecordingWin> child = Make(3, {5, 5, 15, 15}, parent);
    cKJAutoRefCount<RecordingWin> grandchild = Make(4, {1, 1, 2, 2}, child);

    struct Case {
        const char* name;
        cIVXWin* window;
    };
    // The made-up address points at no object, so it has to be refused without reading through it.
    const Case refused[] = {
        {"already a child", child},
        {"not a live window", reinterpret_cast<cIVXWin*>(uintptr_t(0x1000))},
        {"null", nullptr},
    };
    for (const Case& entry : refused) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(parent->ChildAdd(entry.window));
        EXPECT_EQ(Ids(parent), (std::vector<uint32_t>{3}));
    }
    // A cycle would make CalcAbsoluteArea recurse without end.
    EXPECT_FALSE(grandchild->ChildAdd(parent));
    EXPECT_FALSE(child->ChildAdd(child));
    EXPECT_EQ(parent->GetParentWin(), main);

    // The parent's corner at 10, 20 plus the child's at 5, 5 gives 15, 25.
    EXPECT_EQ(child->GetAreaAbsolute(), (cKJRect{15, 25, 25, 35}));
    // Adding a window that has another parent moves it. The old parent drops it from its list and
    // gives up its reference, so the count stays at 2, and the absolute areas of the child and of
    // its own child follow the new parent, whose corner is at zero.
    ASSERT_TRUE(other->ChildAdd(child));
    EXPECT_EQ(Ids(parent), (std::vector<uint32_t>{}));
    EXPECT_EQ(child->GetParentWin(), other);
    EXPECT_EQ(child->GetNotificationTarget(), other);
    EXPECT_EQ(child->GetAreaAbsolute(), (cKJRect{5, 5, 15, 15}));
    EXPECT_EQ(grandchild->GetAreaAbsolute(), (cKJRect{6, 6, 7, 7}));
    EXPECT_EQ(CurrentRefs(child.operator->()), 2u);

    cKJAutoRefCount<RecordingWin> refusing = Make(5, {});
    // When the window's own initialisation fails, the add must leave no trace: no parent, no
    // initialised or visible flag, and no entry in the child list.
    refusing->mRefuseInit = true;
    EXPECT_FALSE(parent->ChildAdd(refusing));
    EXPECT_EQ(refusing->GetParentWin(), nullptr);
    EXPECT_FALSE(refusing->GetFlag(cIVXWin::kWinFlagInitialized));
    EXPECT_FALSE(refusing->IsVisible());
    EXPECT_EQ(parent->GetChildCount(), 0u);
}

TEST_F(VXWin, StackingOrder) {
    cKJAutoRefCount<RecordingWin> back = Make(9, {}, main);
    cKJAutoRefCount<RecordingWin> parent = Make(10, {}, main);
    cKJAutoRefCount<RecordingWin> a = Make(1, {}, parent);
    cKJAutoRefCount<RecordingWin> b = Make(2, {}, parent);
    cKJAutoRefCount<RecordingWin> c = Make(3, {}, parent);
    ASSERT_EQ(Ids(parent), (std::vector<uint32_t>{3, 2, 1}));
    // Sending the parent to the back first gives the next step something to show.
    ASSERT_TRUE(main->ChildToBack(parent));
    ASSERT_EQ(Ids(main), (std::vector<uint32_t>{9, 10}));

    a->SetFlag(cIVXWin::kWinFlagSortable, false);
    // The unsortable child is refused and keeps its place, yet its parent still comes to the front
    // of the main window, so 10 is now ahead of 9.
    EXPECT_FALSE(parent->ChildToFront(a));
    EXPECT_EQ(Ids(main), (std::vector<uint32_t>{10, 9}));
    EXPECT_EQ(Ids(parent), (std::vector<uint32_t>{3, 2, 1}));

    // The child is already in front; that counts as success and changes nothing.
    EXPECT_TRUE(parent->ChildStepFront(c));
    EXPECT_EQ(Ids(parent), (std::vector<uint32_t>{3, 2, 1}));
    // A single step exchanges the child with the one before it, and works although this child is
    // not sortable. Moving to the front or back does not.
    EXPECT_TRUE(parent->ChildStepFront(a));
    EXPECT_EQ(Ids(parent), (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_TRUE(parent->ChildToFront(b));
    EXPECT_EQ(Ids(parent), (std::vector<uint32_t>{2, 3, 1}));
    EXPECT_FALSE(parent->ChildToBack(a));
    EXPECT_TRUE(parent->ChildToBack(b));
    EXPECT_EQ(Ids(parent), (std::vector<uint32_t>{3, 1, 2}));
    // True puts the window in front of the other one, so 3, 1, 2 becomes 1, 3, 2.
    EXPECT_TRUE(a->MoveRelativeTo(c, true));
    EXPECT_EQ(Ids(parent), (std::vector<uint32_t>{1, 3, 2}));
    // This window is a child of the main window, not of this parent, so there is nothing to step.
    EXPECT_FALSE(parent->ChildStepBack(back));

    // Without a compare function the order is by rising id from the front. The last argument
    // brings in the child that is not sortable as well.
    EXPECT_TRUE(parent->SortChildren(nullptr, nullptr, true));
    EXPECT_EQ(Ids(parent), (std::vector<uint32_t>{1, 2, 3}));
    cKJAutoRefCount<RecordingWin> lone = Make(20, {});
    cKJAutoRefCount<RecordingWin> only = Make(21, {}, lone);
    // A single child leaves nothing to sort, which is reported as false.
    EXPECT_FALSE(lone->SortChildren(nullptr, nullptr, true));
}

TEST_F(VXWin, SortingWithoutIncludeAllPassesOverSortableChildrenAndStopsOnABrokenOrder) {
    cKJAutoRefCount<RecordingWin> parent = Make(10, {}, main);
    std::vector<cKJAutoRefCount<RecordingWin>> children;
    // Each one is added in front of those before it, so this order gives 1, 3, 5, 2. The vector
    // keeps the order of adding: entry 0 is window 2 and entry 1 is window 5.
    for (uint32_t id : {2u, 5u, 3u, 1u}) {
        children.push_back(Make(id, {}, parent));
    }
    ASSERT_EQ(Ids(parent), (std::vector<uint32_t>{1, 3, 5, 2}));
    // Only 5 and 2 (not sortable) are moved: 2 goes before the first child from the front it sorts before.
    children[0]->SetFlag(cIVXWin::kWinFlagSortable, false);
    children[1]->SetFlag(cIVXWin::kWinFlagSortable, false);
    EXPECT_TRUE(parent->SortChildren(nullptr, nullptr, false));
    EXPECT_EQ(Ids(parent), (std::vector<uint32_t>{1, 2, 3, 5}));
    // "Always less" is no order: the sort still ends.
    EXPECT_TRUE(parent->SortChildren([](cIVXWin*, cIVXWin*, void*) { return true; }, nullptr, true));
    // With such a compare function the resulting order means nothing, so only the number of
    // children is checked: none may be lost or doubled.
    EXPECT_EQ(parent->GetChildCount(), 4u);
}

TEST_F(VXWin, AreasAndCoordinates) {
    cKJAutoRefCount<RecordingWin> window = Make(1, {}, main);
    // The right edge, 5, lies left of the left edge, 10. It is raised to 10, which leaves a width
    // of 0 rather than a negative one.
    window->SetArea(10, 10, 5, 20);
    EXPECT_EQ(window->GetArea(), (cKJRect{10, 10, 10, 20}));
    EXPECT_EQ(window->GetW(), 0);

    window->SetArea(0, 0, 100, 50);
    struct Case {
        cKJRect in;
        cKJRect out;
        bool fits;
    };
    // The window is 100 by 50 with a margin of 2, so 96 by 46 is free. In the first case the left
    // edge moves from -5 to 2 and the right edge by the same 7, to 22. The second is 99 wide,
    // cannot fit and is left as it was. In the third the right edge goes back by 12 to 98 and the
    // bottom by 7 to 48.
    const Case cases[] = {
        {{-5, 10, 15, 20}, {2, 10, 22, 20}, true},
        {{0, 0, 99, 10}, {0, 0, 99, 10}, false},
        {{90, 45, 110, 55}, {78, 38, 98, 48}, true},
    };
    for (const Case& entry : cases) {
        cKJRect rect = entry.in;
        EXPECT_EQ(window->FitRectToWindow(rect, 2), entry.fits);
        EXPECT_EQ(rect, entry.out);
    }

    window->SetSize(30, 20);
    const cKJRect around{0, 0, 101, 51};
    EXPECT_TRUE(window->CenterWindowInRect(around));
    // The spare width is 101 - 30 = 71 and the spare height 51 - 20 = 31; both halves are rounded
    // down, to 35 and 15.
    EXPECT_EQ(window->GetArea(), (cKJRect{35, 15, 65, 35}));
    EXPECT_FALSE(window->CenterWindowInRect(nullptr));

    // Offsets and sizes stop at the 32-bit limits instead of wrapping.
    window->SetArea(2147483000, 0, 2147483600, 10);
    window->VXWinOffset(1000, 0);
    EXPECT_EQ(window->GetArea(), (cKJRect{2147483647, 0, 2147483647, 10}));
    // The edges themselves fit, but they are 4294967200 apart, more than a signed 32-bit width can
    // hold, so the width stops at 2147483647.
    window->SetArea(-2147483600, 0, 2147483600, 10);
    EXPECT_EQ(window->GetR(), 2147483600);
    EXPECT_EQ(window->GetW(), 2147483647);

    window->SetArea(100, 100, 200, 150);
    cKJAutoRefCount<RecordingWin> child = Make(2, {10, 10, 20, 20}, window);
    int32_t x = 5;
    int32_t y = 6;
    // The child's corner on the screen is 100 + 10 = 110 in both directions, which turns 5, 6 into
    // 115, 116.
    child->WindowToScreenCoordinates(x, y);
    EXPECT_EQ(x, 115);
    EXPECT_EQ(y, 116);
    // The assignments reset both variables and pass them on by reference in one go. Relative to
    // its parent the child starts at 10, so x becomes 15.
    EXPECT_TRUE(child->WindowToWindowCoordinates(window, x = 5, y = 6));
    EXPECT_EQ(x, 15);
    EXPECT_TRUE(child->IsPointInWindowScreenCoordinates(110, 110));
    EXPECT_FALSE(child->IsPointInWindowWindowCoordinates(-1, 0));
    // The right edge is not part of the window: it covers 110 up to, but not including, 120.
    EXPECT_FALSE(child->IsPointInWindowScreenCoordinates(120, 110));
}

TEST_F(VXWin, AContainerIsHitOnlyOverAVisibleChild) {
    cKJAutoRefCount<RecordingWin> container = Make(1, {100, 100, 200, 200}, main);
    cKJAutoRefCount<RecordingWin> child = Make(2, {10, 10, 20, 20}, container);
    container->SetFlag(cIVXWin::kWinFlagContainer, true);
    EXPECT_TRUE(container->IsPointInWindowScreenCoordinates(115, 115));
    // The point is inside the container's own area but outside the child, which covers 110 to 120,
    // so the container lets it through.
    EXPECT_FALSE(container->IsPointInWindowScreenCoordinates(150, 150));
    child->HideWindow();
    EXPECT_FALSE(container->IsPointInWindowScreenCoordinates(115, 115));
    // A point that the container does not claim falls to the window behind it, here the main
    // window.
    EXPECT_EQ(main->GetChildWindowFromPoint(150, 150), main);
}

TEST_F(VXWin, DispatchTakesButtonsAsSixteenBitsAndWheelsWhole) {
    cKJAutoRefCount<RecordingWin> window = Make(1, {});
    // Only the low 16 bits of each coordinate count, read as signed: 0x8001 becomes -32767 and
    // 0x10005 becomes 5. The button flags are the high half of the last value, 0x13.
    cVXMessage press{cIVXWin::kWinMsgMouseDownL, 0x8001, 0x10005, 0x00130000};
    EXPECT_TRUE(window->DispatchMessage(press));
    // Wheel coordinates are not cut to 16 bits, or 36864 would turn negative. The last value holds
    // the flags, 1, in its high half and the signed turn in its low half, where 0xFF88 is -120.
    cVXMessage wheel{cIVXWin::kWinMsgMouseWheel, 36864, 7, 0x0001FF88};
    EXPECT_TRUE(window->DispatchMessage(wheel));
    ASSERT_EQ(window->mMouse.size(), 2u);
    EXPECT_EQ(window->mMouse[0].x, -32767);
    EXPECT_EQ(window->mMouse[0].y, 5);
    EXPECT_EQ(window->mMouse[0].flags, 0x13u);
    EXPECT_EQ(window->mMouse[1].x, 36864);
    EXPECT_EQ(window->mMouse[1].flags, 1u);
    EXPECT_EQ(window->mMouse[1].delta, -120);
    cVXMessage unknown{0x77777777, 0, 0, 0};
    // A type that the dispatch does not know is reported as unhandled.
    EXPECT_FALSE(window->DispatchMessage(unknown));
}

namespace {

// The accelerator the window passes its unhandled keys to: records them and answers true.
class RecordingAccelerator : public cIVXWinKeyAccelerator {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mRefs; }
    // The object lives on the test's stack, so the count is only recorded and nothing is deleted
    // at zero.
    uint32_t Release() override { return --mRefs; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool RegisterAccelerator(uint32_t, uint32_t) override { return true; }
    bool RegisterAccelerator(uint32_t, const cVXMessage&) override { return true; }
    bool UnregisterAccelerator(uint32_t) override { return false; }
    bool IsAcceleratorPresent(uint32_t, bool, bool) override { return false; }
    bool TestForAccelerator(const cVXMessage&, uint32_t&) override { return false; }
    bool TestForAccelerator(const cVXMessage&, cVXMessage&) override { return false; }
    bool TestForAccelerator(uint32_t, uint32_t, bool, uint32_t&) override { return false; }
    bool TestForAccelerator(uint32_t, uint32_t, bool, cVXMessage&) override { return false; }
    uint32_t GetKeysForAccelerator(uint32_t, uint32_t*, uint32_t&) override { return 0; }
    bool ProcessAccelerator(const cVXMessage& message) override {
        mProcessed.push_back(message);
        return true;
    }
    uint32_t mRefs = 1;
    std::vector<cVXMessage> mProcessed;
};

} // namespace

TEST_F(VXWin, AnUnhandledKeyReachesTheAcceleratorOnlyWhenThereIsOne) {
    cKJAutoRefCount<RecordingWin> window = Make(1, {});
    cVXMessage key{cIVXWin::kWinMsgKeyDown, 65, 1, 1};
    // Neither the window nor an accelerator takes the key yet, so it comes back unhandled.
    EXPECT_FALSE(window->DoMessage(key));
    RecordingAccelerator accelerator;
    window->SetKeyboardAccelerator(&accelerator);
    EXPECT_EQ(accelerator.mRefs, 2u);
    EXPECT_TRUE(window->DoMessage(key));
    window->mHandleKeys = true;
    EXPECT_TRUE(window->DoMessage(key));
    // Only the first of the two keys given after the accelerator was set reached it; the second
    // was taken by the window itself.
    ASSERT_EQ(accelerator.mProcessed.size(), 1u);
    EXPECT_EQ(accelerator.mProcessed[0], key);
    // Clearing it gives the window's reference back. The accelerator is declared after the window
    // and destroyed before it, so a reference still held would be released on a dead object.
    window->SetKeyboardAccelerator(nullptr);
    EXPECT_EQ(accelerator.mRefs, 1u);
}

namespace {

// A filter that answers the messages of one type and may remove itself while it is asked.
class TypeFilter : public cKJUnknown, public cIVXWinMessageFilter {
public:
    explicit TypeFilter(uint32_t type) : mType(type) {}
    // Both bases declare the reference methods. Forwarding them to one implementation keeps a
    // single count, whichever base a caller uses.
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cIVXWin* window, cVXMessage& message) override {
        mSeen.push_back(message.mType);
        if (mRemoveSelf && window != nullptr) {
            window->RemoveMessageFilter(this);
        }
        // True means the message is answered, and it then goes no further.
        return message.mType == mType;
    }
    uint32_t mType;
    bool mRemoveSelf = false;
    std::vector<uint32_t> mSeen;
};

} // namespace

TEST_F(VXWin, FiltersSeeMessagesFirstAndParametersComeAndGo) {
    cKJAutoRefCount<RecordingWin> window = Make(1, {});
    cKJAutoRefCount<TypeFilter> filter(new TypeFilter(cIVXWin::kWinMsgMouseDownL));
    EXPECT_TRUE(window->AddMessageFilter(filter));
    cVXMessage press{cIVXWin::kWinMsgMouseDownL, 1, 2, 0};
    EXPECT_TRUE(window->DoMessage(press));
    // The filter answered the press, so the window's own mouse handling never ran.
    EXPECT_TRUE(window->mMouse.empty());
    filter->mRemoveSelf = true;
    cVXMessage move{cIVXWin::kWinMsgMouseMove, 1, 2, 0};
    window->DoMessage(move);
    // Asked to go during its own walk, the filter stays until the pending removals are applied.
    filter->mRemoveSelf = false;
    window->DoMessage(move);
    // The press and both moves were seen, the second move even though the filter had asked to be
    // removed during the first.
    EXPECT_EQ(filter->mSeen.size(), 3u);
    EXPECT_FALSE(window->RemoveMessageFilter(nullptr));
    // Outside a walk the removal takes effect at once, so the next move must leave the count at 3.
    EXPECT_TRUE(window->RemoveMessageFilter(filter));
    window->DoMessage(move);
    EXPECT_EQ(filter->mSeen.size(), 3u);

    cKJAutoRefCount<cIVXVariant> value;
    // Reading a parameter that was never set fails, while setting one to null is accepted.
    EXPECT_FALSE(window->GetParam(7, value.AsPPTypeParam()));
    EXPECT_TRUE(window->SetParam(7, nullptr));
}

TEST_F(VXWin, HidingMovesTheFocusAndTheMouseWindowAway) {
    cKJAutoRefCount<RecordingWin> parent = Make(1, {0, 0, 100, 100}, main);
    cKJAutoRefCount<RecordingWin> child = Make(2, {0, 0, 50, 50}, parent);
    ASSERT_EQ(mManager->VXSetFocus(child), child.operator->());
    mManager->SetCurrentMouseWin(child);
    parent->SetFlag(cIVXWin::kWinFlagEnabled, false);
    // Disabling the parent does not take the focus from its child.
    EXPECT_EQ(mManager->VXGetFocus(), child.operator->());
    child->HideWindow();
    // Hiding the child does, and the focus goes to the parent although that is disabled. The mouse
    // window is simply cleared.
    EXPECT_EQ(mManager->VXGetFocus(), parent.operator->());
    EXPECT_EQ(mManager->GetCurrentMouseWin(), nullptr);
    // The window is hidden already, so neither call changes a flag and both return the same set,
    // in whichever order they run.
    EXPECT_EQ(child->SetFlag(cIVXWin::kWinFlagVisible, false), child->SetFlag(0, true));
}

TEST_F(VXWin, ThreadedATimerHoldingTheWindowCountsOnItsThreadWhileTheMainThreadCounts) {
    // As a text editor's caret timer does: the timer takes and drops a reference to the window it holds on
    // the callback thread each time it fires, while the main thread takes and drops its own.
    cKJAutoRefCount<RecordingWin> window = Make(1, {});
    // Raised on the callback thread and read on this one, so it has to be atomic.
    std::atomic<int> fired{0};
    cKJCallbackTimer timer;
    ASSERT_TRUE(timer.SetCallbackFunction([](void* count) { ++*static_cast<std::atomic<int>*>(count); },
                                          static_cast<void*>(&fired)));
    ASSERT_TRUE(timer.StartPeriodic(1, static_cast<cIVXWin*>(window)));
    // Counting goes on until the timer has fired 20 times, so that both threads change the count
    // during the same stretch. An update lost between them would leave the final count different
    // from 1.
    while (fired.load() < 20) {
        window->AddRef();
        window->Release();
    }
    // The timer is stopped before the count is read, because a callback still running could be
    // holding a reference of its own.
    EXPECT_TRUE(timer.Stop());
    EXPECT_EQ(CurrentRefs(window.operator->()), 1u);
}
