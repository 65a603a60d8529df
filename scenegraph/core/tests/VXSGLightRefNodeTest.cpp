/*
 * Exercises the light reference node through a test node that writes into the fixture's trace,
 * together with fog lights whose bound the tests choose. SetLight enters the node among the
 * light's referent managers, and the light's bound decides whether the node's extent is infinite.
 * Resetting the private light attributes is watched through the spatial-update hook, which writes
 * into the same trace. Tests therefore clear the trace just before the step they look at.
 */
#include "scenegraph/core/VXSGLightRefNodeT.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "numerics/VXCompGeomShapeObjects.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "scenegraph/core/tests/VXSGRefNodeTestSupport.h"

using namespace nVXSceneGraph;
using nVXSGRefNodeTest::BitsOf;
using nVXSGRefNodeTest::cAskingCloneContext;
using nVXSGRefNodeTest::cTestLightRefNode;
using nVXSGReferentTest::cFogLight;
using vx::testing::EventTrace;

namespace {

class VXSGLightRefNode : public nVXSGNodeTest::cNodeFixture {
protected:
    cKJAutoRefCount<cFogLight> NamedLight(const char* name) {
        cKJAutoRefCount<cFogLight> light(new cFogLight());
        nVXSGReferentTest::Name(static_cast<cILight*>(light.operator->()), name);
        return light;
    }
};

TEST_F(VXSGLightRefNode, ANewNodeHasNoLightNoIndexAndCompareModeZero) {
    cKJAutoRefCount<cTestLightRefNode> node(new cTestLightRefNode(&mTrace));
    // The const reference selects the const form of Light(), so both forms are checked.
    const cILightRefNode& constNode = *node;
    EXPECT_EQ(node->Light(), nullptr);
    EXPECT_EQ(constNode.Light(), nullptr);
    EXPECT_FALSE(node->InfiniteSpatialExtent());
    EXPECT_EQ(node->RenderGroupIDCompareMode(), 0u);
    EXPECT_EQ(node->LightRenderIndex(), 0xFFFFFFFFu);
    EXPECT_EQ(BitsOf(node->Mask()), (std::vector<uint32_t>{0, 1, 2, 5, 10, 11}));
    EXPECT_EQ(node->NumAttributes(), 19u);

    // Drops what construction may have written, so the empty trace below speaks for the two
    // setters alone.
    mTrace.clear();
    node->SetLightRenderIndex(5);
    node->SetRenderGroupIDCompareMode(1);
    EXPECT_EQ(node->LightRenderIndex(), 5u);
    EXPECT_EQ(node->RenderGroupIDCompareMode(), 1u);
    EXPECT_TRUE(mTrace.empty());
}

TEST_F(VXSGLightRefNode, OnlyALightWithoutABoundMakesTheExtentInfinite) {
    // The lights keep a plain pointer to this shape, so it is declared before the loop and
    // outlives them.
    nVXCompGeom::cTranslatedSphereShape sphere;
    struct Case {
        const char* name;
        const nVXCompGeom::cIBound* bound;
        bool infinite;
    };
    // An infinite extent needs a light whose bound is null. A node without any light is not
    // infinite, as the new-node test shows.
    const Case cases[] = {
        {"a light that reaches everywhere", nullptr, true},
        {"a light with a bound", &sphere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cFogLight> light = NamedLight("l");
        light->bound = c.bound;
        cKJAutoRefCount<cTestLightRefNode> node(new cTestLightRefNode(&mTrace));
        node->SetLight(light);
        EXPECT_EQ(node->Light(), static_cast<cILight*>(light.operator->()));
        EXPECT_EQ(node->InfiniteSpatialExtent(), c.infinite);
    }
}

TEST_F(VXSGLightRefNode, ResettingDropsThePrivateCopyFirstAndAlwaysMarksTheNode) {
    // The hook is declared before the node, so the node is destroyed first, while the hook still
    // exists.
    nVXSGNodeTest::cRecordingSpatialUpdate hook(&mTrace);
    nVXSceneGraph::SetSpatialUpdate(&hook);
    cKJAutoRefCount<cTestLightRefNode> node(new cTestLightRefNode(&mTrace));
    mTrace.clear();
    node->ResetLightAttributes();
    // There is no private copy yet, and the extent is still reported once.
    EXPECT_EQ(mTrace, EventTrace{"hook extent"});

    // The copy is gone from the node by the time it is destroyed.
    int destroyed = 0;
    // Starts as true, so the check below also fails if the watching destructor does not run.
    bool heldAtDestruction = true;
    cTestLightRefNode* raw = node.operator->();
    class cWatchedLight : public cFogLight {
    public:
        cWatchedLight(int* destroyed, std::function<void()> onDestroy)
            : cFogLight(destroyed), mOnDestroy(std::move(onDestroy)) {}
        // Runs while ResetLightAttributes is still dropping the copy, which lets the callback see
        // what the node's member holds at that moment.
        ~cWatchedLight() override { mOnDestroy(); }

    private:
        std::function<void()> mOnDestroy;
    };
    // The node holds the sole reference to this light, so dropping it destroys the light at once.
    // The callback sees null only if the member was cleared before that reference was given up.
    node->Recording().mLightAttributes =
        new cWatchedLight(&destroyed, [&] { heldAtDestruction = raw->Recording().mLightAttributes != nullptr; });
    mTrace.clear();
    node->ResetLightAttributes();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(heldAtDestruction);
    EXPECT_EQ(node->Recording().mLightAttributes, nullptr);
    EXPECT_EQ(mTrace, EventTrace{"hook extent"});
}

TEST_F(VXSGLightRefNode, TheNodeIsKnownByItsLevelsButNotAsAShapeReference) {
    cKJAutoRefCount<cTestLightRefNode> node(new cTestLightRefNode(&mTrace));
    void* first = nullptr;
    ASSERT_TRUE(node->QueryInterface(cILightRefNode::kIID, &first));
    node->Release();
    for (uint32_t iid : {0x053D200Au, 0x1C585E30u, 0x7D14EB66u, 0xE51C10F5u, 0x4512DD13u}) {
        SCOPED_TRACE(iid);
        void* out = nullptr;
        ASSERT_TRUE(node->QueryInterface(iid, &out));
        // These IDs all lead to the same address as the light reference interface. Each success
        // adds a reference, which is released through the node.
        EXPECT_EQ(out, first);
        node->Release();
    }
    // The pointer holds its own address, a non-null marker that shows a refused query does not
    // write to it.
    void* untouched = &untouched;
    EXPECT_FALSE(node->QueryInterface(0xA516CD10, &untouched));
    EXPECT_EQ(untouched, &untouched);
    EXPECT_FALSE(node->QueryInterface(cILightRefNode::kIID, nullptr));
}

TEST_F(VXSGLightRefNode, TheLightGoesWithTheNodeAndCloneAsksForTheLightReference) {
    cKJAutoRefCount<cFogLight> light = NamedLight("l");
    cKJAutoRefCount<cTestLightRefNode> node(new cTestLightRefNode(&mTrace));
    node->SetLight(light);
    EXPECT_EQ(light->NumReferentNodeManagers(), 1u);

    cKJAutoRefCount<cILightRefNode> made;
    // Without a context, Clone makes the new node itself. Even a deep clone refers to the same
    // light, so the light gains a second manager and is not copied.
    node->Clone(kCloneDeep, cILightRefNode::kIID, made.AsPPVoidParam(), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<cTestLightRefNode*>(made.operator->()), nullptr);
    EXPECT_EQ(made->Light(), static_cast<cILight*>(light.operator->()));
    EXPECT_EQ(light->NumReferentNodeManagers(), 2u);

    cKJAutoRefCount<cTestLightRefNode> counterpart(new cTestLightRefNode());
    cKJAutoRefCount<cAskingCloneContext> context(new cAskingCloneContext());
    context->counterpart = counterpart;
    cKJAutoRefCount<cILightRefNode> asked;
    // With a context, Clone asks it once for a node of the light reference ID, fills in the
    // counterpart it is given and returns that. The counterpart becomes the light's third manager.
    node->Clone(kCloneDeep, cILightRefNode::kIID, asked.AsPPVoidParam(), context);
    EXPECT_EQ(context->asked, std::vector<uint32_t>{cILightRefNode::kIID});
    EXPECT_EQ(asked.operator->(), static_cast<cILightRefNode*>(counterpart.operator->()));
    EXPECT_EQ(light->NumReferentNodeManagers(), 3u);

    // Each node leaves the light's managers when it goes.
    mTrace.clear();
    // The holders are cleared one by one while `light` stays, so its manager count can still be
    // read at zero. The counterpart was built without a trace; the single entry matches `node`,
    // which has one.
    made = nullptr;
    asked = nullptr;
    counterpart = nullptr;
    node = nullptr;
    EXPECT_EQ(mTrace, EventTrace{"set light null"});
    EXPECT_EQ(light->NumReferentNodeManagers(), 0u);
}

} // namespace
