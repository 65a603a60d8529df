/*
 * Drives a tree view with simulated pointer and key input, and in places with hand-made messages,
 * then checks the notifications it sends and the nodes left selected. The fixture builds one
 * five-row tree and turns row numbers into screen points. Notifications are read from the
 * recording background unless a test sets another target: one listener answers the drag query and
 * can act in the middle of a drag, another shuts the view down inside a handler. Recorded messages
 * pile up, so a test clears them before the step it measures; otherwise a wait could be met by an
 * older message.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/VXPictureCheck.h"
#include "ui/views/VXWinTreeView.h"
#include "ui/views/tests/VXWinTreeViewTestHost.h"

namespace {

using vx::controlstest::RecordingWin;
using vx::treeviewtest::TreeViewTest;
using TV = cIVXWinTreeView;

// A listener that answers the drag query with `accept`.
class DragListener : public RecordingWin {
public:
    using RecordingWin::RecordingWin;
    // Runs inside the view's own notification, so whatever `during` does to the view happens while
    // the view is still in the middle of its work.
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == cIVXWinTreeView::kTVMsgSelectionChanged && during) {
            during();
        }
        // The query carries in mData2 the address of a byte that takes the answer, 1 to allow the
        // drag and 0 to refuse it. This branch returns before the base class is reached, so it
        // records the message itself.
        if (message.mType == cIVXWinTreeView::kTVMsgDragQuery) {
            messages.push_back(message);
            *reinterpret_cast<uint8_t*>(message.mData2) = accept ? 1 : 0;
            return true;
        }
        // Selection changes also come through here after the callback, so they are recorded like
        // other messages.
        return RecordingWin::DoMessage(message);
    }
    bool accept = true;
    // Called at each selection change, the drag's included.
    std::function<void()> during;
};

// A listener that shuts the view down when a node is activated.
class Closer : public RecordingWin {
public:
    Closer(cIVXWinMgr* manager, cIVXWin* view) : RecordingWin(manager, 0), mView(view) {}
    bool DoMessage(cVXMessage& message) override {
        // Shutdown runs on each activation, so a handler that reports two nodes calls it twice.
        // The message is still passed on and recorded afterwards.
        if (message.mType == cIVXWinTreeView::kTVMsgNodeActivated) {
            mView->Shutdown();
        }
        return RecordingWin::DoMessage(message);
    }

private:
    // A plain pointer to a view owned elsewhere; it must stay valid for as long as notifications
    // can arrive.
    cIVXWin* mView;
};

// Each test calls Tree() first or right after adding its listener; the node handles and the row
// positions mean nothing before that. Rows are 16 pixels high and start 3 pixels below the view's
// top.
class VXWinTreeViewInput : public TreeViewTest {
protected:
    static constexpr int32_t kLeft = 20;
    static constexpr int32_t kTop = 20;
    // Rows: P (expanded) with A, B, C; then D. The view at (20, 20), 200 x 150.
    cIVXWinTreeView* Tree() {
        // The double clicks below are 120 ms apart and the icon-then-text pair 150 ms apart, both
        // well within this limit, so timing alone never decides whether two clicks belong
        // together.
        factory->SetDoubleClickTimeMilliseconds(600);
        cIVXWinTreeView* view = Make({kLeft, kTop, kLeft + 200, kTop + 150});
        view->SetLineProperties(view->AsIVXWin()->MakeFillColor(0, 0, 0), 1);
        // Handle 0 is the root, which is not shown as a row by default, so P and D are top-level
        // rows. The insertion order gives the rows: P 0, A 1, B 2, C 3, D 4.
        p = Insert(view, 0, "parent");
        a = Insert(view, p, "aaaa");
        b = Insert(view, p, "bbbb");
        c = Insert(view, p, "cccc");
        d = Insert(view, 0, "dddd");
        view->SetNodeExpanded(p, true);
        // The tree is painted first and the messages cleared afterwards, so a test does not count
        // what building the tree reported.
        Screen();
        background->messages.clear();
        return view;
    }
    // The screen point of a row's text (or icon, or row end).
    static int32_t TextX() { return kLeft + 3 + 27 + 8; }
    // The icon of a child row, at 59. A top-level row lies one 18-pixel level further left, so its
    // icon is at 59 - 18 = 41.
    static int32_t IconX() { return kLeft + 3 + 13 + 18 + 5; }
    static int32_t BoxX() { return kLeft + 3 + 5; }
    // The middle of a row while the view is not scrolled: row 0 is at 20 + 3 + 8 = 31, row 4 at 20
    // + 3 + 64 + 8 = 95. Subtract kTop for the view's own coordinates.
    static int32_t RowY(int32_t row) { return kTop + 3 + row * 16 + 8; }
    // Keeps the background's tree view notifications in the order they came and drops its other
    // messages. The range test relies on the notification values lying between the selection
    // change and the drop.
    std::vector<uint32_t> Types() const {
        std::vector<uint32_t> types;
        for (const cVXMessage& message : background->messages) {
            if (message.mType >= TV::kTVMsgSelectionChanged && message.mType <= TV::kTVMsgDrop) {
                types.push_back(message.mType);
            }
        }
        return types;
    }
    // Sends the actions at a screen point and waits until `until` has been recorded `count` times
    // since the last clear. It looks at the background alone, so tests that redirect notifications
    // to a listener call XInput with their own condition. With a count of 0 the condition holds at
    // the first check.
    bool Click(int32_t x, int32_t y, const std::string& actions, uint32_t until, size_t count = 1) {
        return program->XInput(x, y, actions, [&] {
            // Handles posted messages before counting, so that a notification still in the queue
            // can reach the background.
            manager->ProcessPostedMessages();
            size_t seen = 0;
            for (uint32_t type : Types()) {
                seen += type == until ? 1 : 0;
            }
            return seen >= count;
        });
    }
    // Set by Tree(). Until then they hold -1, which is also what GetNodeParent returns for a
    // removed node.
    int32_t p = -1, a = -1, b = -1, c = -1, d = -1;
};

constexpr uint32_t kActivated = TV::kTVMsgNodeActivated;
constexpr uint32_t kMouseDown = TV::kTVMsgNodeMouseDown;

} // namespace

TEST_F(VXWinTreeViewInput, ADoubleClickOnALeafActivatesAndSelectsIt) {
    cIVXWinTreeView* view = Tree();
    // On a child row TextX() is 58, one pixel from the icon point at 59, so 13 more pixels are
    // needed to reach the text. Each of the two presses ends in a mouse-down notification, hence
    // the wait for two.
    ASSERT_TRUE(Click(TextX() + 13, RowY(1), "click --repeat 2 --delay 120 1", kMouseDown, 2));
    std::vector<cVXMessage> activated = background->Of(kActivated);
    ASSERT_EQ(activated.size(), 1u);
    // An activation carries the view's ID in mData1 and the node in mData2, whereas the mouse-down
    // and right-click notifications carry the node in mData1.
    EXPECT_EQ(activated[0].mData2, uintptr_t(a));
    EXPECT_EQ(activated[0].mData1, uintptr_t(view->AsIVXWin()->GetID()));
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{a}));
}

TEST_F(VXWinTreeViewInput, ADoubleClickOnAParentTogglesItAndKeepsTheSelection) {
    cIVXWinTreeView* view = Tree();
    // D is selected beforehand so that the first click on P has a selection to change, which puts
    // a selection change at the head of the expected list.
    view->AddSelection(d, true);
    Screen();
    background->messages.clear();
    ASSERT_TRUE(Click(TextX(), RowY(0), "click --repeat 2 --delay 120 1", TV::kTVMsgNodeCollapsed));
    // The first click selects; the second activates and toggles without touching the selection.
    EXPECT_EQ(Types(), (std::vector<uint32_t>{TV::kTVMsgSelectionChanged, kMouseDown, kActivated,
                                              TV::kTVMsgNodeCollapsed, kMouseDown}));
    EXPECT_FALSE(view->GetNodeExpanded(p));
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{p}));
}

TEST_F(VXWinTreeViewInput, IconThenTextIsNoDoubleClickAndABoxClickToggles) {
    cIVXWinTreeView* view = Tree();
    // Both clicks hit D within the double-click time, the first on its icon at 41 and the second
    // on its text at 58. Different parts of one row do not make a double click.
    ASSERT_TRUE(Click(IconX() - 18, RowY(4),
                      "click 1 sleep 0.15 mousemove --window $w " + std::to_string(TextX()) + " " +
                          std::to_string(RowY(4)) + " click 1",
                      kMouseDown, 2));
    EXPECT_TRUE(background->Of(kActivated).empty());
    background->messages.clear();
    // A collapse by the box deselects the descendants; the next paint reports it once.
    view->AddSelection(b, true);
    Screen();
    background->messages.clear();
    ASSERT_TRUE(Click(BoxX(), RowY(0), "click 1", kMouseDown));
    EXPECT_EQ(Types(), (std::vector<uint32_t>{TV::kTVMsgNodeCollapsed, kMouseDown}));
    // The collapse leaves the hidden B selected for now. The selection is cleaned up, and the
    // change reported, when the view paints, so the count falls to 0 only after Screen().
    EXPECT_EQ(view->GetSelectionSize(), 1u) << "cleaned at the next paint";
    Screen();
    EXPECT_EQ(view->GetSelectionSize(), 0u);
    EXPECT_EQ(background->Of(TV::kTVMsgSelectionChanged).size(), 1u);
    // Between the tree lines and the icon: only the mouse-down notification.
    background->messages.clear();
    ASSERT_TRUE(Click(kLeft + 3 + 12, RowY(1), "click 1", kMouseDown));
    EXPECT_EQ(Types(), (std::vector<uint32_t>{kMouseDown}));
    // P is collapsed by now, so row 1 is D and not A.
    EXPECT_EQ(background->Of(kMouseDown)[0].mData1, uintptr_t(d));
    // Below the rows no node: false.
    cVXMessage press{cIVXWin::kWinMsgMouseDownL, 60, 140, 0};
    // The point is in the view's own coordinates. Two rows are left and end at 3 + 2 * 16 = 35,
    // far above 140.
    EXPECT_FALSE(view->AsIVXWin()->DoMessage(press));
}

TEST_F(VXWinTreeViewInput, ARightClickSelectsAloneAndReportsTheNode) {
    cIVXWinTreeView* view = Tree();
    ASSERT_TRUE(Click(TextX(), RowY(2), "click 3", kMouseDown));
    EXPECT_EQ(Types(),
              (std::vector<uint32_t>{TV::kTVMsgSelectionChanged, TV::kTVMsgNodeRightClick, kMouseDown}));
    // Row 2 is B, and the click selects it before the right-click notification is sent.
    EXPECT_EQ(background->Of(TV::kTVMsgNodeRightClick)[0].mData1, uintptr_t(b));
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{b}));
}

TEST_F(VXWinTreeViewInput, KeysMoveTheSelectionThroughTheRows) {
    cIVXWinTreeView* view = Tree();
    // The keys are sent with the pointer at (10, 10), outside the view that begins at (20, 20), so
    // the view gets them through the focus.
    manager->VXSetFocus(view->AsIVXWin());
    struct Case {
        const char* key;
        int32_t row;
        bool expanded;
    };
    // Page Down and Page Up move by the full rows visible (9), clamped to the five rows.
    const Case cases[] = {{"Down", 1, true},  {"Up", 0, true},    {"End", 4, true},   {"Home", 0, true},
                          {"Next", 4, true},  {"Prior", 0, true}, {"Left", 0, false}, {"Right", 0, true},
                          {"Right", 1, true}, {"Left", 0, true}};
    // The cases are a chain, each starting from the state the one before left. Left on the
    // expanded P collapses it and Right expands it again; the next Right moves to A on row 1, and
    // Left from there returns to the parent without collapsing it. Inside the loop `c` is the case
    // and hides the handle of the same name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(program->XInput(10, 10, std::string("key ") + c.key, [&] {
            return view->GetSelectionSize() == 1 &&
                   Base(view)->GetNodeByHandle(view->GetSelection())->row == uint32_t(c.row) &&
                   view->GetNodeExpanded(p) == c.expanded;
        }));
        Screen();
    }
    // Left on a collapsed node under the hidden root keeps its row and selects it again.
    view->SetNodeExpanded(p, false);
    cVXMessage left{cIVXWin::kWinMsgKeyDown, 0x25, 0, 0};
    // Sent straight to the view because row and selection are the same before and after; a wait on
    // them would pass at once and prove nothing.
    EXPECT_TRUE(view->AsIVXWin()->DoMessage(left));
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{p}));
    view->SetNodeExpanded(p, true);
    // Enter activates each selected node in selection order and toggles those with a box.
    view->SetTVFlag(TV::kTVFlagMultiSelect, true);
    // D is selected before P although it lies below it, so the activations can tell selection
    // order from row order.
    view->AddSelection(d, true);
    view->AddSelection(p, false);
    Screen();
    background->messages.clear();
    ASSERT_TRUE(
        program->XInput(10, 10, "key Return", [&] { return background->Of(kActivated).size() >= 2; }));
    const std::vector<cVXMessage> activated = background->Of(kActivated);
    ASSERT_EQ(activated.size(), 2u);
    EXPECT_EQ(activated[0].mData2, uintptr_t(d));
    EXPECT_EQ(activated[1].mData2, uintptr_t(p));
    EXPECT_FALSE(view->GetNodeExpanded(p)) << "toggled";
    // D is activated too but has no children to hide, so P alone reports a collapse.
    EXPECT_EQ(background->Of(TV::kTVMsgNodeCollapsed).size(), 1u) << "the leaf has no box";
    Screen();
    ASSERT_TRUE(program->XInput(10, 10, "key Escape", [&] { return view->GetSelectionSize() == 0; }));
}

TEST_F(VXWinTreeViewInput, TheWheelMovesTheFirstRowOnlyWithABar) {
    cIVXWinTreeView* view = Tree();
    // Button 5 is the wheel turned down. Without a bar there is no notification to wait for, so
    // the count is 0.
    ASSERT_TRUE(Click(TextX(), RowY(1), "click 5", kMouseDown, 0));
    EXPECT_EQ(Base(view)->FirstRow(), 0u);
    // Twenty more top-level nodes make 25 rows, or 400 pixels in a view 150 pixels high, which
    // brings up the vertical bar.
    for (int index = 0; index < 20; ++index) {
        Insert(view, 0, "more " + std::to_string(index));
    }
    Screen();
    ASSERT_NE(Base(view)->VerticalBar(), nullptr);
    ASSERT_TRUE(program->XInput(TextX(), RowY(1), "click 5", [&] { return Base(view)->FirstRow() == 1; }));
    ASSERT_TRUE(program->XInput(TextX(), RowY(1), "click 4", [&] { return Base(view)->FirstRow() == 0; }));
}

TEST_F(VXWinTreeViewInput, DraggingDropsOnANodeOrBetweenRows) {
    auto* listener = Own(new DragListener(manager, 0x203040));
    // The listener's own area ends at (10, 10), clear of the view at (20, 20), so it cannot take
    // the clicks meant for the tree.
    listener->SetArea(0, 0, 10, 10);
    ASSERT_TRUE(background->ChildAdd(listener));
    cIVXWinTreeView* view = Tree();
    // Set after Tree(), so the listener does not hear about the tree being built.
    view->AsIVXWin()->SetNotificationTarget(listener);
    struct Case {
        const char* name;
        int32_t y;
        bool accept;
        int32_t first;
        int32_t second;
    };
    // Within a quarter row above C's top: between B and C; over C's middle: onto C.
    const Case cases[] = {
        {"just above C's top", kTop + 3 + 3 * 16 - 2, true, 0, 0},
        {"over the middle of C", RowY(3), true, 0, -2},
        {"refused by the listener", RowY(3), false, 0, 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        listener->accept = item.accept;
        view->AddSelection(a, true);
        Screen();
        listener->messages.clear();
        // The first move with the button held starts the drag; the second, one pixel further,
        // gives the running drag another motion over the same target before the button is
        // released.
        const std::string actions = "mousedown 1 sleep 0.2 mousemove --window $w " + std::to_string(TextX()) +
                                    " " + std::to_string(item.y) + " sleep 0.3 mousemove --window $w " +
                                    std::to_string(TextX() + 1) + " " + std::to_string(item.y) +
                                    " sleep 0.3 mouseup 1";
        program->XInput(TextX(), RowY(1), actions, [&] {
            // A refused drag never ends in a drop, so in that case the wait ends with the query
            // itself.
            manager->ProcessPostedMessages();
            return !listener->Of(TV::kTVMsgDrop).empty() ||
                   (!item.accept && !listener->Of(TV::kTVMsgDragQuery).empty());
        });
        const std::vector<cVXMessage> drops = listener->Of(TV::kTVMsgDrop);
        if (!item.accept) {
            EXPECT_TRUE(drops.empty());
            EXPECT_EQ(Selection(view), (std::vector<int32_t>{a}));
            continue;
        }
        ASSERT_EQ(drops.size(), 1u);
        // A drop onto a node gives that node and -2. A drop between rows gives the parent and the
        // node just above the gap: y is 20 + 3 + 48 - 2 = 69, two pixels above C's top at 71 and
        // inside the 4-pixel quarter row, so the result is P and B.
        EXPECT_EQ(int32_t(drops[0].mData2), item.second == -2 ? c : p);
        EXPECT_EQ(int32_t(drops[0].mData3), item.second == -2 ? -2 : b);
        EXPECT_EQ(Selection(view), (std::vector<int32_t>{a})) << "the dragged nodes selected again";
    }
}

TEST_F(VXWinTreeViewInput, ANodeCannotBeDroppedBeneathItselfAndTheDragShowsItsImage) {
    auto* listener = Own(new DragListener(manager, 0x203040));
    listener->SetArea(0, 0, 10, 10);
    ASSERT_TRUE(background->ChildAdd(listener));
    cIVXWinTreeView* view = Tree();
    view->AsIVXWin()->SetNotificationTarget(listener);
    view->AddSelection(p, true);
    Screen();
    listener->messages.clear();
    // Over D the drag image follows the pointer and D is the target; then over the dragged node's own child
    // the target is refused.
    vx::testing::BackBufferPicture during;
    // Takes one picture, at the first selection change while the drag holds the manager modal.
    // Changes before the drag, or after a picture exists, are passed over.
    listener->during = [&] {
        if (manager->IsModal() && during.pixels.empty()) {
            during = Frame({kLeft, kTop, kLeft + 160, kTop + 120});
        }
    };
    const std::string actions =
        "mousedown 1 sleep 0.2 mousemove --window $w " + std::to_string(TextX()) + " " +
        std::to_string(RowY(4)) + " sleep 0.3 mousemove --window $w " + std::to_string(TextX() + 1) + " " +
        std::to_string(RowY(4)) + " sleep 0.3 mousemove --window $w " + std::to_string(TextX()) + " " +
        std::to_string(RowY(1)) + " sleep 0.3 mousemove --window $w " + std::to_string(TextX() + 1) + " " +
        std::to_string(RowY(2)) + " sleep 0.3 mouseup 1";
    program->XInput(TextX(), RowY(0), actions, [&] {
        manager->ProcessPostedMessages();
        // The manager is not modal before the drag either, so that test alone would pass too
        // early; the query and two selection changes must have been seen as well.
        return !listener->Of(TV::kTVMsgDragQuery).empty() && !manager->IsModal() &&
               listener->Of(TV::kTVMsgSelectionChanged).size() >= 2;
    });
    // The callback holds references to this test's locals, and the listener may still be notified
    // after they are gone.
    listener->during = nullptr;
    // The listener is asked once for the whole drag, not at each of the four moves.
    EXPECT_EQ(listener->Of(TV::kTVMsgDragQuery).size(), 1u);
    EXPECT_TRUE(listener->Of(TV::kTVMsgDrop).empty());
    EXPECT_EQ(view->GetSelectionSize(), 0u) << "no target, nothing restored";
    ASSERT_FALSE(during.pixels.empty()) << "no frame during the drag";
    vx::testing::ExpectPicture(during, "treeview_drag_image");
}

TEST_F(VXWinTreeViewInput, BetweenRowsTheTargetShowsTheInsertionBand) {
    cIVXWinTreeView* view = Tree();
    view->SetHighlightColor(view->AsIVXWin()->MakeFillColor(0, 0, 200));
    // A quarter row above C's top: C is the candidate, between B and C.
    Base(view)->NotifyDrag({a}, TextX() - kLeft, 3 + 3 * 16 - 2, false);
    // The candidate row is shown through the selection, so C is selected even though the drop
    // would go above it.
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{c}));
    vx::testing::ExpectPicture(Frame({kLeft, kTop, kLeft + 120, kTop + 90}), "treeview_insertion_band");
    // Over a dragged node's child: refused, the selection emptied.
    Base(view)->NotifyDrag({p}, TextX() - kLeft, RowY(2) - kTop, false);
    // Row 2 is B, a child of the dragged P.
    EXPECT_EQ(view->GetSelectionSize(), 0u);
    // A dragged handle removed meanwhile is passed over.
    view->RemoveNode(a);
    // With A gone the rows are P, B, C, D, so the same point is now over C, which becomes the
    // target although the dragged handle no longer exists.
    Base(view)->NotifyDrag({a}, TextX() - kLeft, RowY(2) - kTop, false);
    EXPECT_EQ(view->GetSelectionSize(), 1u);
}

TEST_F(VXWinTreeViewInput, NodesRemovedDuringTheDragAreNotDropped) {
    auto* listener = Own(new DragListener(manager, 0x203040));
    listener->SetArea(0, 0, 10, 10);
    ASSERT_TRUE(background->ChildAdd(listener));
    cIVXWinTreeView* view = Tree();
    view->AsIVXWin()->SetNotificationTarget(listener);
    view->AddSelection(a, true);
    Screen();
    listener->messages.clear();
    // The listener removes the dragged node as soon as the drag has a target.
    listener->during = [&] {
        // The modal test limits this to the drag itself; the parent test keeps the node from being
        // removed a second time at later selection changes.
        if (manager->IsModal() && view->GetNodeParent(a) != -1) {
            view->RemoveNode(a);
        }
    };
    const std::string actions = "mousedown 1 sleep 0.2 mousemove --window $w " + std::to_string(TextX()) +
                                " " + std::to_string(RowY(4)) + " sleep 0.3 mousemove --window $w " +
                                std::to_string(TextX() + 1) + " " + std::to_string(RowY(4)) +
                                " sleep 0.3 mouseup 1";
    program->XInput(TextX(), RowY(1), actions, [&] {
        manager->ProcessPostedMessages();
        // Both parts are needed: the node has been removed and the drag has ended.
        return view->GetNodeParent(a) == -1 && !manager->IsModal();
    });
    listener->during = nullptr;
    EXPECT_EQ(view->GetNodeParent(a), -1);
    // The removed node was the only one dragged, so releasing the button has nothing to drop.
    EXPECT_TRUE(listener->Of(TV::kTVMsgDrop).empty());
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{d})) << "the target stays selected, nothing restored";
}

TEST_F(VXWinTreeViewInput, AListenerThatShutsTheViewDownInsideANotificationEndsTheHandlerSafely) {
    cIVXWinTreeView* view = Tree();
    view->SetTVFlag(TV::kTVFlagMultiSelect, true);
    // P has a box and would be collapsed after its activation, so a missing collapse shows that
    // the handler noticed the shutdown.
    view->AddSelection(p, false);
    view->AddSelection(a, false);
    Screen();
    // Activating the first selected node shuts the view down; the second is still reported, by handle.
    auto* closer = Own(new Closer(manager, view->AsIVXWin()));
    view->AsIVXWin()->SetNotificationTarget(closer);
    cVXMessage enter{cIVXWin::kWinMsgKeyDown, 0x0D, 0, 0};
    EXPECT_TRUE(view->AsIVXWin()->DoMessage(enter));
    const std::vector<cVXMessage> activated = closer->Of(TV::kTVMsgNodeActivated);
    // The second activation arrives although the nodes are already gone; its mData2 still holds
    // A's handle.
    ASSERT_EQ(activated.size(), 2u);
    EXPECT_EQ(activated[1].mData2, uintptr_t(a));
    EXPECT_TRUE(closer->Of(TV::kTVMsgNodeCollapsed).empty()) << "no node left to toggle";
    // The view object can still be called after Shutdown; it answers with an empty selection and
    // -1 for the parent.
    EXPECT_EQ(view->GetSelectionSize(), 0u);
    EXPECT_EQ(view->GetNodeParent(a), -1);
}

TEST_F(VXWinTreeViewInput, WithoutTreeLinesOnlyTheRootTogglesByDoubleClick) {
    cIVXWinTreeView* view = Tree();
    view->SetTVFlag(TV::kTVFlagDisplayTreeLines, false);
    Screen();
    background->messages.clear();
    ASSERT_TRUE(Click(TextX(), RowY(0), "click --repeat 2 --delay 120 1", kActivated));
    EXPECT_TRUE(view->GetNodeExpanded(p)) << "no box, no toggle";
    EXPECT_TRUE(background->Of(TV::kTVMsgNodeCollapsed).empty());
    // The root shown as the first row: its children move down a row and the root toggles.
    view->SetTVFlag(TV::kTVFlagDisplayRoot, true);
    Screen();
    background->messages.clear();
    // The root's empty text: a rectangle 3 pixels wide after its icon.
    ASSERT_TRUE(Click(kLeft + 3 + 15, RowY(0), "click --repeat 2 --delay 120 1", TV::kTVMsgNodeCollapsed));
    // Handle 0 is the root. Like the activation, the collapse notification carries its node in
    // mData2.
    EXPECT_EQ(background->Of(TV::kTVMsgNodeCollapsed)[0].mData2, 0u);
    EXPECT_FALSE(view->GetNodeExpanded(0));
}

TEST_F(VXWinTreeViewInput, ControlClickTogglesInAMultipleSelectionOnly) {
    cIVXWinTreeView* view = Tree();
    struct Case {
        bool multiple;
        std::vector<int32_t> selection;
    };
    // Starting from A selected, a control click on B adds it in a multiple selection; in a single
    // selection it acts as a plain click and leaves B alone.
    const Case cases[] = {{true, {a, b}}, {false, {b}}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.multiple);
        view->SetTVFlag(TV::kTVFlagMultiSelect, item.multiple);
        view->AddSelection(a, true);
        Screen();
        background->messages.clear();
        ASSERT_TRUE(
            Click(TextX(), RowY(2), "keydown ctrl sleep 0.1 click 1 sleep 0.1 keyup ctrl", kMouseDown));
        EXPECT_EQ(Selection(view), item.selection);
        if (item.multiple) {
            // The first control click left a mouse-down in the record, which would end the next
            // wait before the second click arrived.
            background->messages.clear();
            ASSERT_TRUE(
                Click(TextX(), RowY(1), "keydown ctrl sleep 0.1 click 1 sleep 0.1 keyup ctrl", kMouseDown));
            EXPECT_EQ(Selection(view), (std::vector<int32_t>{b})) << "a selected node leaves";
        }
        Screen();
    }
}

TEST_F(VXWinTreeViewInput, AfterADropTheDraggedNodesAreSelectedAgainInTheirOrder) {
    auto* listener = Own(new DragListener(manager, 0x203040));
    listener->SetArea(0, 0, 10, 10);
    ASSERT_TRUE(background->ChildAdd(listener));
    cIVXWinTreeView* view = Tree();
    view->AsIVXWin()->SetNotificationTarget(listener);
    view->SetTVFlag(TV::kTVFlagMultiSelect, true);
    // B is selected before A, against the row order, so the final check can tell that the drag
    // brings back the order of selection.
    view->AddSelection(b, true);
    view->AddSelection(a, false);
    Screen();
    listener->messages.clear();
    // Drags from A's row to the middle of D, row 4, which makes D itself the target and gives -2
    // as the second value.
    const std::string actions = "mousedown 1 sleep 0.2 mousemove --window $w " + std::to_string(TextX()) +
                                " " + std::to_string(RowY(4)) + " sleep 0.3 mousemove --window $w " +
                                std::to_string(TextX() + 1) + " " + std::to_string(RowY(4)) +
                                " sleep 0.3 mouseup 1";
    // Pressed beside A's icon, which leaves the selection as it is.
    ASSERT_TRUE(program->XInput(kLeft + 3 + 12, RowY(1), actions, [&] {
        manager->ProcessPostedMessages();
        return !listener->Of(TV::kTVMsgDrop).empty();
    }));
    const cVXMessage drop = listener->Of(TV::kTVMsgDrop)[0];
    EXPECT_EQ(int32_t(drop.mData2), d);
    EXPECT_EQ(int32_t(drop.mData3), -2);
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{b, a}));
}

TEST_F(VXWinTreeViewInput, ADragImageTooHighIsNotMadeAndTheSelectionStays) {
    auto* listener = Own(new DragListener(manager, 0x203040));
    cIVXWinTreeView* view = Tree();
    view->AsIVXWin()->SetNotificationTarget(listener);
    view->SetTVFlag(TV::kTVFlagMultiSelect, true);
    // 4,100 rows of 16 pixels: an image over 65,535 pixels high.
    std::vector<int32_t> selected{a};
    view->AddSelection(a, true);
    // With A this selects 4,101 nodes; 4,101 * 16 = 65,616 pixels, just over the limit. The
    // handles are kept in the same order for the comparison at the end.
    for (int32_t index = 0; index < 4100; ++index) {
        const int32_t node = Insert(view, d, "n");
        view->AddSelection(node, false);
        selected.push_back(node);
    }
    // Brings P back into view, as the move below points at the first visible row and expects to
    // find P there.
    view->SetNodeVisible(p);
    Screen();
    listener->messages.clear();
    // A move with the left button down over the unselected parent row.
    cVXMessage move{cIVXWin::kWinMsgMouseMove, uint32_t(TextX() - kLeft), uint32_t(RowY(0) - kTop),
                    uintptr_t(cIVXWin::kKeyFlagButtonL) << 16};
    EXPECT_TRUE(view->AsIVXWin()->DoMessage(move));
    // The listener was asked and accepted, so it is the image that stops the drag, not a refusal.
    EXPECT_EQ(listener->Of(TV::kTVMsgDragQuery).size(), 1u);
    EXPECT_TRUE(listener->Of(TV::kTVMsgSelectionChanged).empty());
    // The comparison covers order as well as content: A first, then the new nodes as they were
    // added.
    EXPECT_EQ(Selection(view), selected);
}
