/*
 * Checks the viewer reference nodes through small concrete nodes whose mix-ins record what reaches
 * them. Results are read back from getters, from the fixture's mTrace, and from the ids and entry
 * names gathered by helper objects. The trace is cleared after set-up where only later calls
 * matter, and dropping the last reference is itself a traced step. Cloning is tried without a
 * context, where the node makes the clone, and with one that supplies the counterpart.
 */
#include "scenegraph/core/VXSGViewerRefNodeT.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scenegraph/core/VXSGCompositionTreeTraversalT.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "scenegraph/core/tests/VXSGViewerTestSupport.h"

using namespace nVXSceneGraph;
using nVXSGRefNodeTest::BitsOf;
using nVXSGRefNodeTest::cAskingCloneContext;
using nVXSGRefNodeTest::cTestLightRefNode;
using nVXSGRefNodeTest::cTestShapeRefNode;
using nVXSGViewerTest::cTestRecursiveViewer;
using nVXSGViewerTest::cTestViewer;
using vx::testing::EventTrace;

namespace {

// Notes the entry operation of each node kind it is handed.
class cEntryTraversal : public cCompositionTreeTraversalT<cICompositionTreeTraversal> {
public:
    void TraverseShapeRef(cIShapeRefNode*) override { entries.push_back("ShapeRef"); }
    void TraverseLightRef(cILightRefNode*) override { entries.push_back("LightRef"); }
    void TraverseViewerRefBase(cIViewerRefNodeBase*) override { entries.push_back("ViewerRefBase"); }
    void TraverseViewerRef(cIViewerRefNode*) override { entries.push_back("ViewerRef"); }
    void TraverseRenderable(cIRenderableNode*) override { entries.push_back("Renderable"); }

    std::vector<std::string> entries;
};

class cCountedFilter : public cKJUnknownImplT<cIVisibilityQueryFilter> {
public:
    bool Test(cIBoundedNode*, const cRenderQueryContext&) override { return true; }
    // Release hands back the count left after it, so the added reference cancels out and the real
    // holders remain: one local pointer plus the viewer gives 2.
    uint32_t Count() {
        AddRef();
        return Release();
    }
};

using VXSGViewerRefNode = nVXSGNodeTest::cNodeFixture;

TEST_F(VXSGViewerRefNode, ANewViewerStartsEmptyAndOutOfThePartition) {
    cKJAutoRefCount<cTestViewer> viewer(new cTestViewer(&mTrace));
    EXPECT_EQ(viewer->NumViews(), 0u);
    EXPECT_EQ(viewer->RenderType(), 0u);
    EXPECT_EQ(viewer->RenderGroupIDCompareMode(), 2u);
    EXPECT_EQ(viewer->TargetBounded(), nullptr);
    EXPECT_EQ(viewer->TargetFlags(), 0u);
    EXPECT_NE(viewer->FrameCache(), nullptr);
    EXPECT_EQ(viewer->VisibilityQueryFilter(), nullptr);
    cIViewerRefNodeBase::cClearValues values;
    // Junk goes in first, so the checks below show that ClearValues writes over flags and z
    // instead of leaving the caller's values.
    values.flags = 99;
    values.z = -5.0f;
    viewer->ClearValues(&values);
    EXPECT_EQ(values.flags, 3u);
    for (float component : values.color) {
        EXPECT_EQ(component, 0.0f);
    }
    EXPECT_EQ(values.z, 1.0f);
    EXPECT_EQ(values.stencil, 0u);
    EXPECT_EQ(BitsOf(viewer->Mask()), (std::vector<uint32_t>{0, 1, 5, 8, 10}));
    EXPECT_EQ(viewer->NumAttributes(), 12u);

    // The seven words go in and come out unchanged.
    const cIViewerRefNodeBase::cClearValues set{7, {0.25f, 0.5f, 0.75f, 1.0f}, 0.5f, 9};
    viewer->SetClearValues(set);
    cIViewerRefNodeBase::cClearValues got;
    viewer->ClearValues(&got);
    // One flags word, four colour floats, z and the stencil fill the seven words without a gap, so
    // a byte comparison covers the whole struct.
    EXPECT_EQ(std::memcmp(&got, &set, sizeof set), 0);
    viewer->SetRenderType(4);
    viewer->SetRenderGroupIDCompareMode(0);
    EXPECT_EQ(viewer->RenderType(), 4u);
    EXPECT_EQ(viewer->RenderGroupIDCompareMode(), 0u);
}

TEST_F(VXSGViewerRefNode, TheFilterSetterCountsOnlyARealChange) {
    cKJAutoRefCount<cTestViewer> viewer(new cTestViewer(&mTrace));
    cKJAutoRefCount<cCountedFilter> first(new cCountedFilter());
    cKJAutoRefCount<cCountedFilter> second(new cCountedFilter());
    viewer->SetVisibilityQueryFilter(first);
    EXPECT_EQ(first->Count(), 2u);
    // Setting the filter already held must leave the count alone; an unmatched AddRef would show
    // here as 3.
    viewer->SetVisibilityQueryFilter(first);
    EXPECT_EQ(first->Count(), 2u);
    EXPECT_EQ(viewer->VisibilityQueryFilter(), first.operator->());
    // The viewer gives up the old filter and takes the new one, so first falls back to its local
    // reference while second rises to 2.
    viewer->SetVisibilityQueryFilter(second);
    EXPECT_EQ(first->Count(), 1u);
    EXPECT_EQ(second->Count(), 2u);
    viewer->SetVisibilityQueryFilter(nullptr);
    EXPECT_EQ(second->Count(), 1u);
    EXPECT_EQ(viewer->VisibilityQueryFilter(), nullptr);
}

TEST_F(VXSGViewerRefNode, ViewOperationsReachTheMixInWithTheirViewAndTheViewsGoFirst) {
    cKJAutoRefCount<cTestViewer> viewer(new cTestViewer(&mTrace));
    // Three views make index 2 valid, which ViewDefinition below needs because the mix-in looks
    // the view up with a checked access.
    viewer->SetNumberOfViews(3);
    EXPECT_EQ(viewer->NumViews(), 3u);
    mTrace.clear();
    viewer->SetFieldOfView(2, 1.0f);
    viewer->SetNearFarClipPlanes(1, 1.0f, 2.0f);
    viewer->SetOrthographicViewVolume(0, 0, 1, 0, 1, 0, 1);
    (void)viewer->ViewDefinition(2);
    (void)viewer->UnprojectFromClipSpace(nVXNumerics::cVector3f(0.0f), 1);
    viewer->RenderScene();
    EXPECT_EQ(mTrace, (EventTrace{"fov 2", "clip 1", "ortho 0", "definition 2", "unproject clip 1", "render"}));

    mTrace.clear();
    // This drops the only reference. The derived destructor notes first, then the node asks its
    // mix-in for zero views while that member still lives, and the mix-in's own destructor comes
    // last.
    viewer = nullptr;
    EXPECT_EQ(mTrace, (EventTrace{"node gone", "views 0", "mix-in gone"}));
}

TEST_F(VXSGViewerRefNode, EachViewerKindIsKnownByItsOwnIdsAndEntersItsTraversal) {
    cKJAutoRefCount<cTestViewer> viewer(new cTestViewer(&mTrace));
    cKJAutoRefCount<cTestRecursiveViewer> recursive(new cTestRecursiveViewer(&mTrace));
    cKJAutoRefCount<cTestShapeRefNode> shapeRef(new cTestShapeRefNode(&mTrace));
    cKJAutoRefCount<cTestLightRefNode> lightRef(new cTestLightRefNode(&mTrace));
    // One row per node kind: ids that must be answered, an id that must be refused, and the single
    // traversal entry expected. The first answered id supplies the address the others are compared
    // with.
    struct Case {
        const char* name;
        cICompositionTreeNode* node;
        std::vector<uint32_t> answered;
        std::vector<uint32_t> refused;
        std::string entry;
    };
    const Case cases[] = {
        {"viewer", viewer, {0x5CA76DB6, 0x0C0C0C0B, 0x1C585E30, 0x4512DD13}, {0x0C152B84}, "ViewerRef"},
        {"recursive viewer", recursive, {0x0C152B84, 0x0C0C0C0B, 0x1C585E30}, {0x5CA76DB6}, "ViewerRefBase"},
        {"shape reference", shapeRef, {0xA516CD10}, {0x0C0C0C0B}, "ShapeRef"},
        {"light reference", lightRef, {0x053D200A}, {0x0C0C0C0B}, "LightRef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* first = nullptr;
        ASSERT_TRUE(c.node->QueryInterface(c.answered.front(), &first));
        // A successful query adds a reference, so it is given back at once; the smart pointers
        // above keep the nodes alive.
        c.node->Release();
        for (uint32_t iid : c.answered) {
            SCOPED_TRACE(iid);
            void* out = nullptr;
            ASSERT_TRUE(c.node->QueryInterface(iid, &out));
            c.node->Release();
            EXPECT_TRUE(c.node->Supports(iid));
            // Every interface of one chain starts at the same address.
            EXPECT_EQ(out, first);
        }
        for (uint32_t iid : c.refused) {
            // The variable's own address serves as a mark, so the check can tell that a refused
            // query left the out pointer as it was.
            void* untouched = &untouched;
            EXPECT_FALSE(c.node->QueryInterface(iid, &untouched));
            EXPECT_EQ(untouched, &untouched);
        }
        cKJAutoRefCount<cEntryTraversal> traversal(new cEntryTraversal());
        c.node->TraverseNode(traversal);
        EXPECT_EQ(traversal->entries, std::vector<std::string>{c.entry});
    }
    // The recursive viewer answers with the renderable level's attributes.
    EXPECT_EQ(recursive->NumAttributes(), viewer->NumAttributes() - 2);
}

TEST_F(VXSGViewerRefNode, ClonesAreMadeOrAskedForWithTheirViewerInterface) {
    cKJAutoRefCount<cTestViewer> viewer(new cTestViewer(&mTrace));
    viewer->SetNumberOfViews(2);
    cKJAutoRefCount<cIViewerRefNode> made;
    // With a null context the node makes the clone itself, and the two views have to come over
    // through the mix-in's InitClone.
    viewer->Clone(kCloneDeep, cIViewerRefNode::kIID, made.AsPPVoidParam(), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<cTestViewer*>(made.operator->()), nullptr);
    EXPECT_EQ(made->NumViews(), 2u);

    // The iid is the one the context must be asked for: the viewer interface of the source, not
    // the cICompositionTreeNode id that the caller passes to Clone.
    struct Case {
        const char* name;
        cICompositionTreeNode* source;
        cICompositionTreeNode* counterpart;
        uint32_t iid;
    };
    cKJAutoRefCount<cTestViewer> viewerCounterpart(new cTestViewer());
    cKJAutoRefCount<cTestRecursiveViewer> recursive(new cTestRecursiveViewer());
    cKJAutoRefCount<cTestRecursiveViewer> recursiveCounterpart(new cTestRecursiveViewer());
    const Case cases[] = {
        {"viewer", viewer, viewerCounterpart, 0x5CA76DB6},
        {"recursive viewer", recursive, recursiveCounterpart, 0x0C152B84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cAskingCloneContext> context(new cAskingCloneContext());
        context->counterpart = c.counterpart;
        cKJAutoRefCount<cICompositionTreeNode> asked;
        c.source->Clone(kCloneDeep, cICompositionTreeNode::kIID, asked.AsPPVoidParam(), context);
        EXPECT_EQ(context->asked, std::vector<uint32_t>{c.iid});
        EXPECT_EQ(asked.operator->(), c.counterpart);
    }
    // The counterpart began with no views, so 2 shows that InitClone also ran on a node the
    // context supplied.
    EXPECT_EQ(viewerCounterpart->NumViews(), 2u);
}

} // namespace
