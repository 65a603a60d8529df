/*
 * Builds tree views from script tags and checks three results: the live tree, the lookup tables
 * stored as window parameters, and the text written back. The tags name a window class registered
 * here, which logs an insertion and then lets the real tree view carry it out, so the order of
 * insertion can be checked apart from the final shape. That log is static and shared by the trees
 * of the whole process, so set-up empties it before a test starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXScriptFragmentViews.h"
#include "ui/scripts/internal/VXScriptViewTables.h"
#include "ui/scripts/tests/VXScriptViewsTestSupport.h"
#include "ui/views/VXWinTreeView.h"

namespace {

using namespace nsVXScriptViewTables;

// Tree() spells this same number out in its tag, so the two must be changed together.
constexpr uint32_t kRecordingTreeCLSID = 0x7E57BAE1;

// A tree view that keeps its insertions as "text@parent's text".
class RecordingTree : public cVXWinTreeView {
public:
    // Created on first use and returned by reference, so a test can both read the log and clear
    // it.
    static std::vector<std::string>& Inserts() {
        static std::vector<std::string> sInserts;
        return sInserts;
    }
    // The pointer is converted by way of cIVXWinTreeView, the interface whose id is registered
    // with this function in SetUp.
    static cIVXUnknown* Create() { return static_cast<cIVXWinTreeView*>(new RecordingTree()); }
    int32_t InsertNode(int32_t parent, int32_t insertAfter, const cIVXString& text, void* userData) override {
        // The entry is made before the base class inserts, and the parent's text is read at that
        // moment. Seeing "a@Top" therefore also proves that the root already had its text when the
        // first node arrived.
        Inserts().push_back(std::string(text.ToChar()) + "@" + GetNodeText(parent).ToChar());
        return cVXWinTreeView::InsertNode(parent, insertAfter, text, userData);
    }
};

// One node entry: name, text, parent, position and the rest of the fields.
std::string Node(const std::string& name, const std::string& text, const std::string& parent,
                 const std::string& position = "last",
                 const std::string& tail = "Default:Default:Default:Default:(0,0,0):(0,0,0):(0,0,0):"
                                           "(0,0,0):main9:no:no") {
    // The fields are joined by plain colons without any escaping, so a colon inside one argument
    // moves the later ones along. The tail holds four icon fields, four colours, a font and two
    // yes/no fields. The closing space lets calls be added together into one property list.
    return "node=\"" + name + ":" + text + ":" + parent + ":" + position + ":" + tail + "\" ";
}

class VXLegacyControlTreeViewTest : public vx::scripttest::ViewKindsTest {
protected:
    void SetUp() override {
        ViewKindsTest::SetUp();
        // A static local is initialised once per process, so the class is registered by the first
        // test and not again. The comma operator drops the result of the call and stores true.
        static const bool sAdded = (vx::scripttest::AddTestWindowClass(
                                        kRecordingTreeCLSID, cIVXWinTreeView::kIID, &RecordingTree::Create),
                                    true);
        (void)sAdded;
        RecordingTree::Inserts().clear();
    }
    // The properties are pasted in after the root's text, so they must already be in tag syntax.
    // The root text "Top" is what appears as the parent of first-level nodes in the expected
    // lists.
    cKJAutoRefCount<cIVXWinTreeView> Tree(const std::string& properties) {
        return As<cIVXWinTreeView>(
            Make("<LEGACY clsid=0x7E57BAE1 iid=IVXWinTreeView area=(0,0,200,120) roottext=\"Top\" " +
                 properties + ">"));
    }
    // The node's id by its text, or -1.
    static int32_t IdOf(cIVXWinTreeView* tree, const std::string& text) {
        // Only ids 0 to 63 are tried, enough for the small trees that use this helper. A parent of
        // -1 marks an id to skip, except for 0, the root, which has no parent. If two nodes share
        // a text, the lowest id is returned.
        for (int32_t id = 0; id < 64; ++id) {
            if (tree->GetNodeParent(id) != -1 || id == 0) {
                if (text == tree->GetNodeText(id).ToChar()) {
                    return id;
                }
            }
        }
        return -1;
    }
    // "text<parent's text" of every node below the root, depth first in child order.
    static void Shape(cIVXWinTreeView* tree, int32_t node, std::vector<std::string>& out) {
        // The count sizes the buffer that GetNodeChildren fills through a bare pointer, so the two
        // calls must agree. Results are appended, so the caller passes an empty vector. The
        // recursion goes one call deeper per tree level, which suits shallow trees only.
        std::vector<int32_t> children(tree->GetNodeChildrenCount(node));
        if (!children.empty()) {
            tree->GetNodeChildren(node, children.data());
        }
        for (int32_t child : children) {
            out.push_back(std::string(tree->GetNodeText(child).ToChar()) + "<" +
                          tree->GetNodeText(node).ToChar());
            Shape(tree, child, out);
        }
    }
    static std::string KindText(cIVXWinTreeView* tree) {
        cKJString text;
        ScriptFragmentVXWinTreeView(tree, text);
        return text.ToChar();
    }
};

TEST_F(VXLegacyControlTreeViewTest, NodesAreAttachedDepthFirstInScriptOrder) {
    // B names a parent that comes later; D is A's second child.
    auto tree = Tree(Node("B", "b", "A") + Node("A", "a", "Root") + Node("C", "c", "Root") +
                     Node("D", "d", "A") + Node("E", "e", "Nobody"));
    ASSERT_NE(tree, nullptr);
    // B stands first in the script but has to wait for A. From the root the walk takes A, goes
    // down to B and D, and only then comes back for C. E waits for "Nobody", is never reached and
    // so never inserted.
    EXPECT_EQ(RecordingTree::Inserts(), (std::vector<std::string>{"a@Top", "b@a", "d@a", "c@Top"}));
    std::vector<std::string> shape;
    Shape(tree, 0, shape);
    EXPECT_EQ(shape, (std::vector<std::string>{"a<Top", "b<a", "d<a", "c<Top"}));
    // The node whose parent never comes is in no table.
    const auto ids = FindTable<tTreeNameToHandle>(tree->AsIVXWin(), kTreeNodeIdsParam);
    ASSERT_NE(ids, nullptr);
    // The four entries are A, B, C and D, so the root gets no entry of its own.
    EXPECT_EQ(ids->mEntries.size(), 4u);
    EXPECT_EQ(ids->mEntries.count("E"), 0u);
}

TEST_F(VXLegacyControlTreeViewTest, ChildrenOfATwiceUsedNameGoToTheNodeOnTheStack) {
    auto tree = Tree(Node("A", "first", "Root") + Node("A", "second", "Root") + Node("x", "child", "A"));
    ASSERT_NE(tree, nullptr);
    // When "first" is inserted, the walk goes down at once and finds x waiting for a parent named
    // A. By the time "second" goes in, x is already placed, so "second" stays without children.
    EXPECT_EQ(RecordingTree::Inserts(), (std::vector<std::string>{"first@Top", "child@first", "second@Top"}));
    const auto ids = FindTable<tTreeNameToHandle>(tree->AsIVXWin(), kTreeNodeIdsParam);
    ASSERT_NE(ids, nullptr);
    // The table from name to id can hold A once and keeps the first node. The table from id to
    // name has a row per node, so "second" is still known as A there.
    EXPECT_EQ(ids->mEntries.at("A"), IdOf(tree, "first"));
    const auto names = FindTable<tTreeHandleToName>(tree->AsIVXWin(), kTreeNodeNamesParam);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->mEntries.at(IdOf(tree, "second")), "A");
}

TEST_F(VXLegacyControlTreeViewTest, AColonInATextShiftsTheFieldsAndTheLastTakesTheRest) {
    // The text "a:b" makes "b" the parent and "Root" the position; the selected field gets "no:yes".
    auto tree = Tree(Node("b", "B", "Root") +
                     Node("N", "a:b", "Root", "first",
                          "Default:Default:Default:Default:(9,9,9):(0,0,0):(0,0,0):(0,0,0):main9:no:yes"));
    ASSERT_NE(tree, nullptr);
    const int32_t node = IdOf(tree, "a");
    ASSERT_NE(node, -1);
    EXPECT_EQ(tree->GetNodeParent(node), IdOf(tree, "B"));
    // "Root" is no position word, so the node is placed last.
    EXPECT_EQ(tree->GetNodeInsertAfter(node), cIVXWinTreeView::kTVPositionLast);
    // The colour slots got "Default" and two colours: (9,9,9) landed in the background slot.
    EXPECT_EQ(tree->GetNodeTextColor(node, cIVXWinTreeView::kTVTextColorForeground), Native(0, 0, 0));
    EXPECT_EQ(tree->GetNodeTextColor(node, cIVXWinTreeView::kTVTextColorBackground), Native(9, 9, 9));
    // The selected field holds "no:yes" as a whole, which does not count as yes.
    EXPECT_FALSE(tree->GetNodeSelected(node));
}

TEST_F(VXLegacyControlTreeViewTest, ImageEntriesFillTheImageTables) {
    auto tree = Tree("image=\"whole:{a,b}:(0,0,0,0)\" image=\"part:{a,c}:(2,2,10,10)\" image=\"nokey:{a,b}\" "
                     "image=\"missing:{a,99}:(0,0,0,0)\" image=\"whole:{a,c}:(0,0,1,1)\" rooticon=part "
                     "rooticonselected=nothing");
    ASSERT_NE(tree, nullptr);
    cIVXWin* window = tree->AsIVXWin();
    const auto handles = FindTable<tTreeNameToHandle>(window, kTreeImageHandlesParam);
    const auto names = FindTable<tTreeHandleToName>(window, kTreeImageNamesParam);
    const auto keys = FindTable<tTreeNameToKey>(window, kTreeImageKeysParam);
    ASSERT_NE(handles, nullptr);
    ASSERT_NE(names, nullptr);
    ASSERT_NE(keys, nullptr);
    // Without a ':' after the key the key comes out empty: no image, and (0, 0) recorded. An image that does
    // not load is recorded too. The second "whole" adds an image but the name keeps its first handle.
    EXPECT_EQ(handles->mEntries.size(), 2u);
    EXPECT_EQ(names->mEntries.size(), 3u);
    EXPECT_EQ(keys->mEntries.at("nokey"), std::make_pair(0u, 0u));
    // The numbers between the braces are hexadecimal: {a,99} is recorded as 0xA and 0x99.
    EXPECT_EQ(keys->mEntries.at("missing"), std::make_pair(0xAu, 0x99u));
    // The key of the first "whole" stays; the second one, {a,c}, does not replace it.
    EXPECT_EQ(keys->mEntries.at("whole"), std::make_pair(0xAu, 0xBu));
    cIVXBuffer* bitmap = nullptr;
    cKJRect rect;
    ASSERT_TRUE(tree->GetImage(handles->mEntries.at("whole"), bitmap, rect));
    // The script gave "whole" the rectangle (0,0,0,0), which stands for the entire bitmap, here 40
    // by 12.
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 12);
    EXPECT_EQ(tree->GetNodeIcon(0, cIVXWinTreeView::kTVNodeIcon), handles->mEntries.at("part"));
    // No image entry is called "nothing", and the slot for the selected icon then holds 1.
    EXPECT_EQ(tree->GetNodeIcon(0, cIVXWinTreeView::kTVNodeIconSelected), 1);

    // A whole-bitmap entry is written with the bitmap's rectangle.
    const std::string text = KindText(tree);
    EXPECT_TRUE(Has(text, "image=\"whole:{0000000a,0000000b}:(0,0,40,12)\" ")) << text;
    EXPECT_TRUE(Has(text, "image=\"part:{0000000a,0000000c}:(2,2,10,10)\" ")) << text;
    EXPECT_TRUE(Has(text, "rooticon=\"part\" ")) << text;
    // A row in the keys table is not enough to be written: "nokey" has one, but no image handle.
    EXPECT_FALSE(Has(text, "nokey")) << text;
}

TEST_F(VXLegacyControlTreeViewTest, WithoutImagesEmptyTablesAreStoredAndNoImageIsWritten) {
    auto tree = Tree(Node("A", "a", "Root", "last",
                          "Default:Default:Default:Default:(0,0,0):(0,0,0):(0,0,0):(0,0,0):main9:no:no"));
    ASSERT_NE(tree, nullptr);
    // For the handle and key tables it is enough that the parameter holds an object. The name
    // table is opened below and found empty, so a lookup meets an empty table rather than a null.
    for (uint32_t id : {kTreeImageHandlesParam, kTreeImageKeysParam}) {
        cKJAutoRefCount<cIVXVariant> holder;
        EXPECT_NE(FindUnknownParam(tree->AsIVXWin(), id, holder), nullptr);
    }
    const auto names = FindTable<tTreeHandleToName>(tree->AsIVXWin(), kTreeImageNamesParam);
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(names->mEntries.empty());
    const std::string text = KindText(tree);
    EXPECT_FALSE(Has(text, "image=")) << text;
    EXPECT_FALSE(Has(text, "rooticon")) << text;
    // Nodes do not depend on images: their icon fields are written as "Default".
    EXPECT_TRUE(Has(text, "node=\"A:a:Root:last:Default:Default:Default:Default:")) << text;
}

TEST_F(VXLegacyControlTreeViewTest, SelectedNodesReplaceEachOtherWithoutMultipleSelection) {
    const std::string selected =
        "Default:Default:Default:Default:(0,0,0):(0,0,0):(0,0,0):(0,0,0):main9:no:yes";
    for (const char* multiselect : {"no", "yes"}) {
        SCOPED_TRACE(multiselect);
        auto tree = Tree(std::string("rootselected=yes multiselect=") + multiselect + " " +
                         Node("P", "p", "Root", "last", selected) + Node("Q", "q", "Root", "last", selected));
        ASSERT_NE(tree, nullptr);
        const bool multiple = std::string(multiselect) == "yes";
        // The root, p and q all ask to be selected. With multiple selection the three stay
        // selected; without it each one replaces the one before, so q, the last, is left alone and
        // the root has lost its selection.
        EXPECT_EQ(tree->GetSelectionSize(), multiple ? 3u : 1u);
        EXPECT_TRUE(tree->GetNodeSelected(IdOf(tree, "q")));
        EXPECT_EQ(tree->GetNodeSelected(0), multiple);
    }
}

TEST_F(VXLegacyControlTreeViewTest, AWrittenTreeReadsBackToTheSameTreeAndTheSameText) {
    auto tree =
        Tree("displayroot=yes displaytreelines=no icongutter=5 rowheight=18 minmaxboxsize=7 "
             "backgroundcolor=(10,20,30) highlightcolor=(1,2,3) image=\"leaf:{a,c}:(0,0,0,0)\" "
             "image=\"open:{a,b}:(0,0,8,8)\" rooticon=leaf rootcolorforeground=(200,0,0) rootfont=17 "
             "rootexpanded=yes " +
             Node("Z", "zed", "Root", "last",
                  "leaf:open:Default:leaf:(1,2,3):(4,5,6):(7,8,9):(10,11,12):main9:yes:no") +
             Node("M", "em", "Root") + Node("K", "kay", "M", "first") + Node("L", "el", "M", "sorted") +
             Node("Y", "why", "Z", "last",
                  "Default:Default:Default:Default:(0,0,0):(0,0,0):(0,0,0):(0,0,0):other:no:yes"));
    ASSERT_NE(tree, nullptr);
    std::vector<std::string> shape;
    Shape(tree, 0, shape);
    // "sorted" places el before kay, which came first.
    EXPECT_EQ(shape, (std::vector<std::string>{"zed<Top", "why<zed", "em<Top", "el<em", "kay<em"}));
    const std::string text = Written(tree->AsIVXWin());
    // The script gave neither displaynodeicons nor multiselect; the writer states their current
    // values as well, so the text does not lean on defaults.
    EXPECT_TRUE(Has(text,
                    "displayroot=yes displaynodeicons=yes displaytreelines=no multiselect=no icongutter=5 "
                    "rowheight=18 minmaxboxsize=7 backgroundcolor=(10,20,30) highlightcolor=(1,2,3) "))
        << text;
    EXPECT_TRUE(Has(text, "rootfont=17 rootexpanded=yes rootselected=no ")) << text;
    EXPECT_TRUE(Has(text, "node=\"Z:zed:Root:last:leaf:open:Default:leaf:(1,2,3):(4,5,6):(7,8,9):(10,11,12):"
                          "main9:yes:no\" "))
        << text;
    // A font name without a mapping comes back as "main9".
    EXPECT_TRUE(Has(text,
                    "node=\"Y:why:Z:last:Default:Default:Default:Default:(0,0,0):(0,0,0):(0,0,0):(0,0,0):"
                    "main9:no:yes\" "))
        << text;

    RecordingTree::Inserts().clear();
    auto again = As<cIVXWinTreeView>(Make(text));
    ASSERT_NE(again, nullptr);
    // Nodes come back in name order, so the siblings placed last follow in name order.
    std::vector<std::string> shapeAgain;
    Shape(again, 0, shapeAgain);
    EXPECT_EQ(shapeAgain, (std::vector<std::string>{"em<Top", "el<em", "kay<em", "zed<Top", "why<zed"}));
    // The sibling order differs from the first tree, with "em" now ahead of "zed", but the text is
    // still equal because the writer goes by name and not by place in the tree.
    EXPECT_EQ(Written(again->AsIVXWin()), text);
}

TEST_F(VXLegacyControlTreeViewTest, APlainNumberInATableParameterIsNotTakenForATable) {
    auto tree = Tree(Node("A", "a", "Root"));
    ASSERT_NE(tree, nullptr);
    // What a script's "wparam" or a program could put there: a number that is no table.
    for (uint32_t id : {kTreeNodeIdsParam, kTreeImageHandlesParam, kTreeImageNamesParam}) {
        // The number replaces the table that the reader stored under this id. Code that took it
        // for an object pointer would follow the address 0x1000, so the kind of the variant has to
        // be checked before its value is used.
        cKJAutoRefCount<cIVXVariant> number(new cKJVariant(uint32_t(0x1000)));
        tree->AsIVXWin()->SetParam(id, number);
    }
    const std::string text = KindText(tree);
    EXPECT_FALSE(Has(text, "node=")) << text;
    // Losing the tables costs only the nodes; the root's own words are still written.
    EXPECT_TRUE(Has(text, "roottext=\"Top\" ")) << text;
}

TEST_F(VXLegacyControlTreeViewTest, AWindowOfAnotherKindIsLeftAlone) {
    cKJAutoRefCount<cIVXWin> plain;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xE2BA00EE, cIVXWin::kIID, plain.AsPPVoidParam()));
    cVXScriptPropertyArray properties;
    // The reader needs the tree view interface. Without it, it returns false and, as the last
    // check shows, stores no table on the window.
    EXPECT_FALSE(cVXLegacyControl::InterpretPropertiesVXWinTreeView(plain, properties, false));
    cKJAutoRefCount<cIVXVariant> holder;
    EXPECT_EQ(FindUnknownParam(plain, kTreeNodeIdsParam, holder), nullptr);
}

TEST_F(VXLegacyControlTreeViewTest, AChainOfThousandsOfNodesIsBuiltInOrder) {
    // Each node the child of the one before, given in reverse: every stack top finds its child through the
    // index of pending records, and the stack grows on the heap.
    constexpr int kDepth = 3000;
    std::string nodes;
    // The script starts with n3000, whose parent is n2999, and ends with n1 below the root. A
    // plain search through the records from the start would pass nearly the whole list at each
    // level, some millions of steps in total.
    for (int index = kDepth; index >= 1; --index) {
        nodes += Node("n" + std::to_string(index), "t" + std::to_string(index),
                      index == 1 ? "Root" : "n" + std::to_string(index - 1));
    }
    auto tree = Tree(nodes);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(RecordingTree::Inserts().size(), size_t(kDepth));
    // The first and last entries show that the chain was followed from the root down to its end,
    // the reverse of the script's order.
    EXPECT_EQ(RecordingTree::Inserts().front(), "t1@Top");
    EXPECT_EQ(RecordingTree::Inserts().back(), "t3000@t2999");
}

} // namespace
