/*
 * Checks the tree view's behaviour through its interface: handles, insertion order, transfer,
 * removal, selection, notifications, images and scrolling. Base(view) reaches the implementation
 * for layout results such as row counts and scroll bars, which are brought up to date by
 * RecalculateAll() where a test has changed rows or texts directly before. Messages sent by the
 * view collect in the fixture's background window, so tests clear that list just before the step
 * whose notifications they count. Node 0 is the root, which exists from the start, and inserted
 * nodes get handles from 1 upwards.
 */
#include "ui/views/VXWinTreeView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "draw/VXFont.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXPictureCheck.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/views/VXWinViewsCOMDirector.h"
#include "ui/views/tests/VXWinTreeViewTestHost.h"

namespace {

using vx::treeviewtest::TreeViewTest;
using Node = cVXWinTreeView::TreeNode;

constexpr uint32_t kSelectionChanged = cIVXWinTreeView::kTVMsgSelectionChanged;
constexpr uint32_t kExpanded = cIVXWinTreeView::kTVMsgNodeExpanded;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class VXWinTreeView : public TreeViewTest {};

} // namespace

TEST_F(VXWinTreeView, IsMadeByClassIDAndAnswersItsInterface) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    ASSERT_NE(view, nullptr);
    void* same = nullptr;
    ASSERT_TRUE(view->AsIVXWin()->QueryInterface(cIVXWinTreeView::kIID, &same));
    EXPECT_EQ(same, static_cast<void*>(view));
    // A successful QueryInterface hands out a reference, which is given back at once because the
    // fixture's pointer stays in use.
    static_cast<cIVXWinTreeView*>(same)->Release();
    EXPECT_TRUE(view->GetTVFlag(0x04 | 0x08 | 0x20));
    EXPECT_FALSE(view->GetTVFlag(0x02 | 0x10));
    EXPECT_EQ(view->GetRowHeight(), 16u);
    EXPECT_EQ(view->GetMinMaxBoxSize(), 9u);
    EXPECT_EQ(view->GetIconGutter(), 3u);
    EXPECT_EQ(Base(view)->WidestIcon(), 11u) << "the built-in images";
    cIVXBuffer* image = nullptr;
    cKJRect rect;
    // The built-in images take indices 0 to 3, so 4 is the first one free and must be refused
    // below.
    for (int32_t index = 0; index < 4; ++index) {
        ASSERT_TRUE(view->GetImage(index, image, rect));
        EXPECT_EQ(rect, (cKJRect{0, 0, 11, 11}));
    }
    EXPECT_FALSE(view->GetImage(4, image, rect));
}

TEST_F(VXWinTreeView, HandlesCountUpAndAreNeverReused) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    // The root answers with values of its own: no parent gives -1, and its position is -3, which
    // differs from the -1 given for an unknown handle.
    EXPECT_EQ(view->GetNodeParent(0), -1);
    EXPECT_EQ(view->GetNodeInsertAfter(0), -3);
    EXPECT_EQ(Insert(view, 0, "one"), 1);
    EXPECT_EQ(Insert(view, 0, "two"), 2);
    // Node 3 goes under node 2, so that removing 2 below must take 3 with it.
    EXPECT_EQ(Insert(view, 2, "three"), 3);
    EXPECT_TRUE(view->RemoveNode(2));
    EXPECT_EQ(view->GetNodeParent(3), -1) << "removed with its parent";
    // Handles 2 and 3 are free by now, but the count goes on at 4. A caller that kept an old
    // handle therefore can't reach a newer node by mistake.
    EXPECT_EQ(Insert(view, 0, "four"), 4);
    EXPECT_EQ(Children(view, 0), (std::vector<int32_t>{1, 4}));
    // Both arguments are checked: first a parent that doesn't exist, then a sibling position that
    // doesn't exist under a good parent.
    EXPECT_EQ(view->InsertNode(99, -3, cKJString("x"), nullptr), -1);
    EXPECT_EQ(view->InsertNode(0, 99, cKJString("x"), nullptr), -1);
    EXPECT_EQ(Insert(view, 0, "five"), 5) << "a refused insertion takes no handle";
}

TEST_F(VXWinTreeView, SortedInsertionComparesBytesCaseSensitively) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    Insert(view, 0, "b");
    Insert(view, 0, "d");
    struct Case {
        const char* text;
        std::vector<std::string> after;
    };
    // The cases build on each other, so their order matters: the text inserted by one stays in the
    // list for the next. Upper-case B goes before a because its byte, 0x42, is less than 0x61.
    const Case cases[] = {
        {"c", {"b", "c", "d"}},
        {"a", {"a", "b", "c", "d"}},
        {"e", {"a", "b", "c", "d", "e"}},
        {"B", {"B", "a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_GT(view->InsertNode(0, cIVXWinTreeView::kTVPositionSorted, cKJString(c.text), nullptr), 0);
        EXPECT_EQ(Texts(view, 0), c.after);
    }
    // A list put out of order by a first-position insertion is scanned from its start.
    Insert(view, 0, "z", cIVXWinTreeView::kTVPositionFirst);
    view->InsertNode(0, cIVXWinTreeView::kTVPositionSorted, cKJString("c"), nullptr);
    EXPECT_EQ(Texts(view, 0), (std::vector<std::string>{"c", "z", "B", "a", "b", "c", "d", "e"}))
        << "before the first child not less than the text";
}

TEST_F(VXWinTreeView, ASiblingPositionInsertsBeforeAndTransfersAfter) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    const int32_t a = Insert(view, 0, "a");
    const int32_t b = Insert(view, 0, "b");
    const int32_t other = Insert(view, a, "other");
    // The same handle means two things: InsertNode puts the new node before the sibling b, while
    // TransferNode below puts the moved node after it.
    const int32_t x = view->InsertNode(0, b, cKJString("x"), nullptr);
    EXPECT_EQ(Texts(view, 0), (std::vector<std::string>{"a", "x", "b"}));
    EXPECT_EQ(view->GetNodeInsertAfter(x), b);
    view->TransferNode(x, 0, b);
    EXPECT_EQ(Texts(view, 0), (std::vector<std::string>{"a", "b", "x"}));
    // A sibling of another parent: after the last child; on transfer, first.
    const int32_t y = view->InsertNode(0, other, cKJString("y"), nullptr);
    EXPECT_EQ(Texts(view, 0), (std::vector<std::string>{"a", "b", "x", "y"}));
    view->TransferNode(y, 0, other);
    EXPECT_EQ(Texts(view, 0), (std::vector<std::string>{"y", "a", "b", "x"}));
    view->TransferNode(b, a, cIVXWinTreeView::kTVPositionLast);
    EXPECT_EQ(Texts(view, a), (std::vector<std::string>{"other", "b"}));
    EXPECT_EQ(view->GetNodeParent(b), a);
    // Moving b changes both counts: the root keeps y, a and x, and a holds other and b.
    EXPECT_EQ(view->GetNodeChildrenCount(0), 3u);
    EXPECT_EQ(view->GetNodeChildrenCount(a), 2u);
}

TEST_F(VXWinTreeView, TransferRefusesTheRootAndANewParentInsideTheNode) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    const int32_t a = Insert(view, 0, "a");
    const int32_t child = Insert(view, a, "child");
    const int32_t grandchild = Insert(view, child, "grandchild");
    // Four refusals: a parent below the node, the node itself, the root as the node to move, and
    // an unknown parent. The first two would form a ring cut off from the root. TransferNode's
    // outcome is judged by the tree, which must be unchanged afterwards.
    view->TransferNode(a, grandchild, cIVXWinTreeView::kTVPositionLast);
    view->TransferNode(a, a, cIVXWinTreeView::kTVPositionLast);
    view->TransferNode(0, a, cIVXWinTreeView::kTVPositionLast);
    view->TransferNode(a, 99, cIVXWinTreeView::kTVPositionLast);
    EXPECT_EQ(view->GetNodeParent(a), 0);
    EXPECT_EQ(view->GetNodeParent(0), -1);
    EXPECT_EQ(Children(view, a), (std::vector<int32_t>{child}));
    // Both levels have to be open for the layout to walk the whole branch; three rows then show
    // that each node is met exactly once.
    view->SetNodeExpanded(a, true);
    view->SetNodeExpanded(child, true);
    Base(view)->RecalculateAll();
    EXPECT_EQ(Base(view)->RowCount(), 3u);
}

TEST_F(VXWinTreeView, RemovingSelectedDescendantsNotifiesOncePerNodeAndKeepsTheRoot) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    // Needed for the three selections that follow; under single selection each of them would
    // replace the one before.
    view->SetTVFlag(cIVXWinTreeView::kTVFlagMultiSelect, true);
    const int32_t parent = Insert(view, 0, "parent");
    const int32_t child = Insert(view, parent, "child");
    const int32_t grandchild = Insert(view, child, "grandchild");
    const int32_t keep = Insert(view, 0, "keep");
    ASSERT_TRUE(view->AddSelection(grandchild, false));
    ASSERT_TRUE(view->AddSelection(keep, false));
    ASSERT_TRUE(view->AddSelection(child, false));
    // Drops the messages caused by the selections, so that only those of the removal are counted.
    background->messages.clear();
    ASSERT_TRUE(view->RemoveNode(parent));
    // One message for grandchild and one for child. The removed parent wasn't selected and adds
    // none.
    EXPECT_EQ(background->Of(kSelectionChanged).size(), 2u);
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{keep}));
    EXPECT_EQ(view->GetNodeParent(grandchild), -1);
    // The child went with its parent, so a second removal finds nothing.
    EXPECT_FALSE(view->RemoveNode(child));

    view->SetNodeText(0, cKJString("the root"));
    view->SetNodeIcon(0, cIVXWinTreeView::kTVNodeIcon, 7);
    // Clears the children and the selection, but the root stays with its text and icon.
    EXPECT_TRUE(view->RemoveAllNodes());
    EXPECT_EQ(view->GetNodeChildrenCount(0), 0u);
    EXPECT_EQ(std::string(view->GetNodeText(0).Data()), "the root");
    EXPECT_EQ(view->GetNodeIcon(0, cIVXWinTreeView::kTVNodeIcon), 7);
    EXPECT_EQ(view->GetSelectionSize(), 0u);
    // Four nodes were made before, and removing all of them doesn't restart the count.
    EXPECT_EQ(Insert(view, 0, "next"), 5);
}

TEST_F(VXWinTreeView, SizesAndImagesOnlyGrow) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    view->SetMinMaxBoxSize(20);
    // A request above the limit is cut down, not refused: 20 becomes 11.
    EXPECT_EQ(view->GetMinMaxBoxSize(), 11u);
    view->SetRowHeight(0);
    EXPECT_EQ(view->GetRowHeight(), 1u) << "the layout divides by the row height";
    view->SetRowHeight(16);
    // Only the size matters here; 24 pixels is wider than the built-in 11 and higher than the row
    // of 16.
    cKJAutoRefCount<cVXBuffer> big =
        vx::controlstest::Image(24, 24, [](uint32_t, uint32_t) { return 0xFF00FF00; });
    // An empty rectangle takes the whole image, as the widest icon of 24 shows. The row height
    // rises to 26 to make room for it.
    EXPECT_EQ(view->AddImage(big, cKJRect()), 4);
    EXPECT_EQ(Base(view)->WidestIcon(), 24u);
    EXPECT_EQ(view->GetRowHeight(), 26u);
    // Removes the added image but keeps the four built-in ones. The widest icon and the row height
    // don't shrink back, so text positions and rows stay as they were.
    view->ClearImageList();
    EXPECT_EQ(Base(view)->WidestIcon(), 24u);
    EXPECT_EQ(view->GetRowHeight(), 26u);
    cIVXBuffer* image = nullptr;
    cKJRect rect;
    EXPECT_FALSE(view->GetImage(4, image, rect));
    EXPECT_TRUE(view->GetImage(3, image, rect));
    EXPECT_EQ(view->AddImage(nullptr, cKJRect()), -1);
    // Index 4 is given out again after the clearing, unlike node handles, which aren't reused. The
    // null image before it took no index.
    EXPECT_EQ(view->AddImage(big, cKJRect{2, 2, 6, 8}), 4);
    ASSERT_TRUE(view->GetImage(4, image, rect));
    EXPECT_EQ(rect, (cKJRect{2, 2, 6, 8}));
    // The default images are the fixed places 0 to 3, so 4 can't be replaced, even though an added
    // image has that index.
    EXPECT_FALSE(view->AddDefaultImage(cIVXWinTreeView::TV_DefaultImageHandle(4), big, cKJRect()));
}

TEST_F(VXWinTreeView, UnknownHandlesGiveTheFailureValues) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    int32_t node = Insert(view, 0, "node");
    TV_NodeInfo info;
    // GetNodeChildren gets no size, so the array must be large enough for the node's children; it
    // has one when that case runs.
    int32_t children[4] = {};
    struct Case {
        const char* name;
        std::function<bool(int32_t)> fails;
    };
    // The order of the rows matters, since each also runs on the real node. GetNodeInfo fills
    // info, which SetNodeInfo then writes back, so the later getters still find the node's text
    // and user data. AddSelection comes before the two that need a selected node, and RemoveNode
    // is last because it destroys the node.
    const Case cases[] = {
        {"GetNodeInfo", [&](int32_t h) { return !view->GetNodeInfo(h, info); }},
        {"SetNodeInfo", [&](int32_t h) { return !view->SetNodeInfo(h, info); }},
        {"GetNodeText", [&](int32_t h) { return view->GetNodeText(h).Strlen() == 0; }},
        {"SetNodeText", [&](int32_t h) { return !view->SetNodeText(h, cKJString("x")); }},
        {"GetNodeUserData", [&](int32_t h) { return view->GetNodeUserData(h) == nullptr; }},
        {"SetNodeUserData", [&](int32_t h) { return !view->SetNodeUserData(h, &info); }},
        {"GetNodeIcon", [&](int32_t h) { return view->GetNodeIcon(h, cIVXWinTreeView::kTVNodeIcon) == -1; }},
        {"SetNodeIcon", [&](int32_t h) { return !view->SetNodeIcon(h, cIVXWinTreeView::kTVNodeIcon, 1); }},
        {"GetNodeFont", [&](int32_t h) { return view->GetNodeFont(h) == nullptr; }},
        {"SetNodeFont", [&](int32_t h) { return !view->SetNodeFont(h, nullptr); }},
        {"GetNodeTextColor",
         [&](int32_t h) { return view->GetNodeTextColor(h, cIVXWinTreeView::kTVTextColorBackground) == 0; }},
        {"SetNodeTextColor",
         [&](int32_t h) { return !view->SetNodeTextColor(h, cIVXWinTreeView::kTVTextColorForeground, 5); }},
        {"GetNodeExpanded", [&](int32_t h) { return !view->GetNodeExpanded(h); }},
        {"SetNodeExpanded", [&](int32_t h) { return !view->SetNodeExpanded(h, true); }},
        {"GetNodeVisible", [&](int32_t h) { return !view->GetNodeVisible(h); }},
        {"SetNodeVisible", [&](int32_t h) { return !view->SetNodeVisible(h); }},
        {"GetNodeChildrenCount", [&](int32_t h) { return view->GetNodeChildrenCount(h) == 0; }},
        {"GetNodeChildren", [&](int32_t h) { return !view->GetNodeChildren(h, children); }},
        {"GetNodeParent", [&](int32_t h) { return view->GetNodeParent(h) == -1; }},
        {"GetNodeInsertAfter", [&](int32_t h) { return view->GetNodeInsertAfter(h) == -1; }},
        {"AddSelection", [&](int32_t h) { return !view->AddSelection(h, true); }},
        {"GetNodeSelected", [&](int32_t h) { return !view->GetNodeSelected(h); }},
        {"RemoveSelection", [&](int32_t h) { return !view->RemoveSelection(h); }},
        {"InsertNode", [&](int32_t h) { return view->InsertNode(h, -3, cKJString("x"), nullptr) == -1; }},
        {"RemoveNode", [&](int32_t h) { return !view->RemoveNode(h); }},
    };
    // The child, the expanded state and the user data make the getters return something other than
    // their failure values on the real node. Without them a success would look like a failure.
    Insert(view, node, "child");
    view->SetNodeExpanded(node, true);
    view->SetNodeUserData(node, &info);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.fails(99));
        EXPECT_FALSE(c.fails(node)) << "a known handle succeeds";
    }
    // The last case removed the node, so the index checks need a new one; otherwise they would
    // fail for the handle and prove nothing about the index.
    node = Insert(view, 0, "again");
    // Out-of-range indices.
    EXPECT_FALSE(view->SetNodeIcon(node, cIVXWinTreeView::TV_NodeIconIdx(4), 1));
    EXPECT_EQ(view->GetNodeIcon(node, cIVXWinTreeView::TV_NodeIconIdx(-1)), -1);
    EXPECT_FALSE(view->SetNodeTextColor(node, cIVXWinTreeView::TV_NodeTextColorIdx(4), 1));
    EXPECT_EQ(view->GetNodeTextColor(node, cIVXWinTreeView::TV_NodeTextColorIdx(4)), 0u);
    EXPECT_EQ(view->GetDefaultNodeTextColor(cIVXWinTreeView::TV_NodeTextColorIdx(-1)), 0u);
    EXPECT_FALSE(view->GetNodeChildren(node, nullptr));
    // The count of the root's children shows whether the transfer of an unknown node changed
    // anything.
    const size_t before = view->GetNodeChildrenCount(0);
    view->TransferNode(99, 0, -3);
    EXPECT_EQ(view->GetNodeChildrenCount(0), before);
}

TEST_F(VXWinTreeView, NodeInfoCopiesInAndOut) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    const int32_t node = Insert(view, 0, "node");
    const int32_t child = Insert(view, node, "child");
    TV_NodeInfo info;
    ASSERT_TRUE(view->GetNodeInfo(node, info));
    EXPECT_EQ(std::string(info.text->Data()), "node");
    EXPECT_FALSE(info.expanded);
    EXPECT_FALSE(info.root);
    EXPECT_EQ(info.children, (std::vector<int32_t>{child}));
    // A new node's icon slots have defaults; slot 2 starts with image 2.
    EXPECT_EQ(info.icons[2], 2);
    // Copied before the text is changed, to show that the two structures don't share one string.
    TV_NodeInfo copy = info;
    info.text->FromChar("changed");
    EXPECT_EQ(std::string(copy.text->Data()), "node") << "a copy owns its text";
    background->messages.clear();
    info.expanded = true;
    info.selected = true;
    info.icons[0] = 9;
    // Writes several properties in one call. Expanded and selected both differ from the node's
    // state, so one message of each kind is sent.
    ASSERT_TRUE(view->SetNodeInfo(node, info));
    EXPECT_EQ(background->Of(kExpanded).size(), 1u);
    EXPECT_EQ(background->Of(kSelectionChanged).size(), 1u);
    EXPECT_EQ(std::string(view->GetNodeText(node).Data()), "changed");
    EXPECT_EQ(view->GetNodeIcon(node, cIVXWinTreeView::kTVNodeIcon), 9);
    EXPECT_TRUE(view->GetNodeSelected(node));
    // Fills the same structure again, now from node 0, the one for which the root flag is set.
    ASSERT_TRUE(view->GetNodeInfo(0, info));
    EXPECT_TRUE(info.root);
}

TEST_F(VXWinTreeView, SelectionNotifiesOnlyOnChange) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    const int32_t a = Insert(view, 0, "a");
    const int32_t b = Insert(view, 0, "b");
    background->messages.clear();
    EXPECT_TRUE(view->ClearSelection());
    EXPECT_TRUE(background->Of(kSelectionChanged).empty()) << "clearing nothing";
    ASSERT_TRUE(view->AddSelection(a, false));
    ASSERT_TRUE(view->AddSelection(b, false));
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{b})) << "single selection replaces";
    // One message for selecting a and one for the change from a to b: a replacement counts once,
    // not as a removal and an addition.
    EXPECT_EQ(background->Of(kSelectionChanged).size(), 2u);
    EXPECT_FALSE(view->GetNodeSelected(a));
    background->messages.clear();
    // The second argument asks for an exclusive selection. As b is already the only selected node,
    // neither value changes anything.
    ASSERT_TRUE(view->AddSelection(b, false));
    ASSERT_TRUE(view->AddSelection(b, true));
    EXPECT_TRUE(background->Of(kSelectionChanged).empty()) << "the one selected node again";

    view->SetTVFlag(cIVXWinTreeView::kTVFlagMultiSelect, true);
    ASSERT_TRUE(view->AddSelection(a, false));
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{b, a})) << "multiple selection adds";
    // The selection keeps the order in which nodes were added, and GetSelection returns the first,
    // here b and not the newer a.
    EXPECT_EQ(view->GetSelection(), b);
    ASSERT_TRUE(view->AddSelection(a, true));
    EXPECT_EQ(Selection(view), (std::vector<int32_t>{a})) << "exclusive replaces";
    // The exclusive selection of a has already dropped b, so there is nothing to remove.
    EXPECT_FALSE(view->RemoveSelection(b));
    background->messages.clear();
    EXPECT_TRUE(view->RemoveSelection(a));
    EXPECT_EQ(background->Of(kSelectionChanged).size(), 1u);
    EXPECT_EQ(view->GetSelection(), -1);
}

TEST_F(VXWinTreeView, SetNodeVisibleOpensEachCollapsedAncestorAndScrollsTheRowIn) {
    cIVXWinTreeView* view = Make({10, 10, 210, 110});
    // Rows 0 to 19, more than the view's 100 pixels can show. Once opened, outer, inner and deep
    // follow as rows 20, 21 and 22.
    for (int32_t index = 0; index < 20; ++index) {
        Insert(view, 0, "row " + std::to_string(index));
    }
    const int32_t outer = Insert(view, 0, "outer");
    const int32_t inner = Insert(view, outer, "inner");
    const int32_t deep = Insert(view, inner, "deep");
    EXPECT_FALSE(view->GetNodeVisible(deep));
    background->messages.clear();
    ASSERT_TRUE(view->SetNodeVisible(deep));
    const std::vector<cVXMessage> expanded = background->Of(kExpanded);
    // Must hold before the two elements are read, hence ASSERT and not EXPECT.
    ASSERT_EQ(expanded.size(), 2u);
    EXPECT_EQ(expanded[0].mData2, uintptr_t(inner)) << "from the parent up";
    EXPECT_EQ(expanded[1].mData2, uintptr_t(outer));
    // The first data field carries the view's ID and the second the node's handle, so a receiver
    // can tell several views apart.
    EXPECT_EQ(expanded[0].mData1, uintptr_t(view->AsIVXWin()->GetID()));
    EXPECT_TRUE(view->GetNodeExpanded(outer));
    EXPECT_TRUE(view->GetNodeVisible(deep));
    EXPECT_GT(Base(view)->FirstRow(), 0u);
    // The row is brought in as the last one fully visible. With five full rows, for example, the
    // first row is 22 - 5 + 1 = 18.
    EXPECT_EQ(Base(view)->FirstRow(), 22u - Base(view)->FullRowsVisible() + 1);
    // Handle 1 is row 0, so the view has to scroll all the way back up.
    ASSERT_TRUE(view->SetNodeVisible(1));
    EXPECT_EQ(Base(view)->FirstRow(), 0u);
}

TEST_F(VXWinTreeView, FortyRowsInAViewTwoHundredHighGetAVerticalBar) {
    cIVXWinTreeView* view = Make({10, 10, 310, 210});
    for (int32_t index = 0; index < 40; ++index) {
        Insert(view, 0, std::to_string(index));
    }
    Base(view)->RecalculateAll();
    // Not the 640 pixels of 40 rows: the content is only as high as the view's 200 pixels plus one
    // row of 16.
    EXPECT_EQ(Base(view)->ContentHeight(), 216u);
    cIVXWinScrollbar* bar = Base(view)->VerticalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Base(view)->HorizontalBar(), nullptr);
    int32_t minimum = -1;
    int32_t maximum = -1;
    bar->GetMinMax(minimum, maximum);
    // The range is in rows. Inside the 3 pixel insets 194 pixels remain, which hold 12 full rows,
    // and 40 - 12 = 28.
    EXPECT_EQ(maximum, 28);
    uint32_t lines = 0;
    uint32_t pages = 0;
    bar->GetLineAndPageCount(lines, pages);
    EXPECT_EQ(pages, 4u);
    // The bar's area counts from the view's own corner: 16 pixels wide at the right edge, over the
    // full height.
    EXPECT_EQ(bar->AsIVXWin()->GetArea(), (cKJRect{300 - 16, 0, 300, 200}));
    // The bar's value moves the rows.
    ASSERT_TRUE(bar->SetValue(5));
    EXPECT_EQ(Base(view)->FirstRow(), 5u);
    // Rows 5 to 17 are 13 rows: the 12 full ones and the one that is partly visible at the bottom.
    EXPECT_EQ(Base(view)->LastRow(), 5u + 12u);
    // Fewer rows: the bar goes.
    for (int32_t handle = 1; handle <= 30; ++handle) {
        view->RemoveNode(handle);
    }
    Base(view)->RecalculateAll();
    EXPECT_EQ(Base(view)->VerticalBar(), nullptr);
    EXPECT_EQ(Base(view)->FirstRow(), 0u);
    EXPECT_EQ(Base(view)->ContentHeight(), 160u);
}

TEST_F(VXWinTreeView, ATextChangeResizesTheContentToTheWidestRow) {
    cIVXWinTreeView* view = Make({10, 10, 610, 210});
    const int32_t first = Insert(view, 0, "short");
    const int32_t second = Insert(view, 0, "a little longer");
    Base(view)->RecalculateAll();
    cIVXFont* font = view->GetNodeFont(first);
    ASSERT_NE(font, nullptr);
    auto rowWidth = [&](const std::string& text) {
        // Box column 13, icon 11, gutter 3, the text, and 3 more at the right. The font of the
        // first row measures both rows' texts.
        return uint32_t(13 + 11 + 3 + font->GetStringWidth(text.data(), uint32_t(text.size())) + 3);
    };
    EXPECT_EQ(Base(view)->ContentWidth(), rowWidth("a little longer"));
    struct Case {
        int32_t node;
        const char* text;
        const char* widest;
    };
    // Each case starts from the texts left by the one before. The second and third shorten the row
    // that was widest, so the width has to shrink to the other row's and can't just be kept as a
    // maximum.
    const Case cases[] = {
        {first, "now the widest row of all", "now the widest row of all"},
        {first, "short", "a little longer"},
        {second, "x", "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        view->SetNodeText(c.node, cKJString(c.text));
        Base(view)->RecalculateAll();
        EXPECT_EQ(Base(view)->ContentWidth(), rowWidth(c.widest));
        EXPECT_EQ(Base(view)->RowCount(), 2u);
    }
}

TEST_F(VXWinTreeView, SortedInsertionAmongEqualTextsSurvivesRemovalAndTransfer) {
    cIVXWinTreeView* view = Make({10, 10, 200, 200});
    const int32_t other = Insert(view, 0, "other");
    auto sorted = [&](const char* text) {
        return view->InsertNode(other, cIVXWinTreeView::kTVPositionSorted, cKJString(text), nullptr);
    };
    // Equal texts go before those already there, so the second m precedes the first.
    const int32_t first = sorted("m");
    const int32_t second = sorted("m");
    const int32_t z = sorted("z");
    EXPECT_EQ(Children(view, other), (std::vector<int32_t>{second, first, z}))
        << "before the first equal text";
    view->RemoveNode(second);
    const int32_t a = sorted("a");
    // Takes the last m out of the list, leaving a and z, so the next sorted insertion must work
    // without the nodes it found earlier.
    view->TransferNode(first, 0, cIVXWinTreeView::kTVPositionLast);
    const int32_t third = sorted("m");
    EXPECT_EQ(Children(view, other), (std::vector<int32_t>{a, third, z}));
    // Back again, placed right after a and thus before third. The list stays sorted, and the next
    // m goes in front of first.
    view->TransferNode(first, other, a);
    const int32_t fourth = sorted("m");
    EXPECT_EQ(Children(view, other), (std::vector<int32_t>{a, fourth, first, third, z}));
    view->RemoveNode(z);
    EXPECT_EQ(Texts(view, other), (std::vector<std::string>{"a", "m", "m", "m"}));
    // Without z, n is greater than all the texts left and is appended. Its handle directly follows
    // fourth's, as transfers and removals use up none.
    EXPECT_EQ(sorted("n"), fourth + 1);
    EXPECT_EQ(Texts(view, other).back(), "n");
}
