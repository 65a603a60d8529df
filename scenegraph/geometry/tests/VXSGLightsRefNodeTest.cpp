/*
 * Exercises the node that places a shared light in the scene: its values, bounds, line hits,
 * culling, cloning and stored form. The fixture gives it a render context with a box-shaped
 * frustum and a display list that only records what it receives, so tests compare the recorded
 * lights and references with the expected ones. A value written to the node goes into a private
 * copy of the light, mLightAttributes, and several tests turn on when that copy appears, is
 * renewed or goes away. The block tests take the written bytes apart and feed altered ones to a
 * second node.
 */
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numerics/VXCompGeomShapeObjects.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/core/VXSGNodeCloneContext.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/tests/VXSGLightsTestSupport.h"

using namespace nVXSceneGraph;
using nVXSGGeometryTest::cBlockBytes;
using nVXSGRecordTest::tBytes;

namespace {

// A display list that notes the light references and lights it is given.
class cNotingDisplayList : public nVXEvent::cAbstractBehaviorTypeT<cIDisplayList, nVXEvent::cRefSingleThreaded> {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<cIDisplayList, nVXEvent::cRefSingleThreaded>;

public:
    // The stubs give fixed neutral answers so that the class can be instantiated; recording
    // happens only in AddLightRef and AddLight.
    bool Init() override { return true; }
    void Shutdown() override {}
    void NextFrame(float) override {}
    uint32_t AllocPartIndices(uint32_t) override { return 0; }
    uint32_t ReallocPartIndices(uint32_t, uint32_t, uint32_t) override { return 0; }
    void FreePartIndices(uint32_t, uint32_t) override {}
    void BeginRenderScene() override {}
    void EndRenderScene() override {}
    cRenderContextEx* BeginView(cIViewerRefNodeBase*, const nVXNumerics::cVector2f&, const nVXNumerics::cVector2f&,
                                const nVXNumerics::cVector2f&, const nVXCompGeom::cAffineTransform&,
                                const nVXNumerics::cSqMatrix4f&, const nVXNumerics::cSqMatrix4f&) override {
        // No view context is ever handed out, so tests drive the node with the fixture's own
        // cRenderContext instead of opening a view.
        return nullptr;
    }
    void EndView(uint32_t, const uint32_t*, uint32_t) override {}
    void AddRenderable(cIRenderableNode*, const nVXCompGeom::cAffineTransform&, const nVXCompGeom::cBoundingBox&,
                       uint8_t) override {}
    // Node and mask are pushed together, so clipMasks[i] belongs to lightRefs[i]. The node is
    // stored as a plain pointer without a reference, so a test must keep it alive while it
    // inspects the list.
    void AddLightRef(cILightRefNode* node, uint8_t clipMask) override {
        lightRefs.push_back(node);
        clipMasks.push_back(clipMask);
    }
    void AddViewerRef(cIViewerRefNodeBase*, uint8_t) override {}
    void AddGeometry(cIGeometryRender*, uint32_t, const uint32_t*, const void* const**, const float**,
                     const tRenderGroupPair*, const nVXCompGeom::cOrthogonalTransform*, uint32_t) override {}
    void AddRenderStrategyCompositingPassGeometry(cIGeometryRender*, uint32_t, const cRenderContext&,
                                                  uint32_t) override {}
    // lights[i] and transforms[i] describe the same call. The transform is copied because the
    // reference may not outlast the call, while the light stays a plain pointer that is only good
    // for comparison as long as its owner lives.
    void AddLight(cILight* light, const nVXCompGeom::cAffineTransform& lightToCamera) override {
        lights.push_back(light);
        transforms.push_back(lightToCamera);
    }
    void SetMaxRenderViewRecursion(uint32_t) override {}
    void SetRenderStrategy(cIDisplayListRenderStrategy*) override {}
    void SetDynamicVertexBufferSizesInKB(uint32_t, uint32_t) override {}
    void DumpNextRenderedScenes(const char*, uint32_t) override {}
    tDisplayListStatistics Statistics(bool) override { return {}; }
    bool InRenderScene() const override { return false; }
    bool InView() const override { return false; }
    uint32_t NumPartIndices() const override { return 0; }
    cIDisplayListRenderStrategy* RenderStrategy() const override { return nullptr; }
    uint32_t FrameNumber() const override { return 0; }
    void DynamicVertexBufferSizesInKB(uint32_t*, uint32_t*) const override {}
    // The count is kept by tBase; these two only pass the call on, so holders such as mList
    // control the object's lifetime through it.
    uint32_t AddRef() override { return tBase::AddRef(); }
    uint32_t Release() override { return tBase::Release(); }

    std::vector<cILightRefNode*> lightRefs;
    std::vector<uint8_t> clipMasks;
    std::vector<cILight*> lights;
    std::vector<nVXCompGeom::cAffineTransform> transforms;
};

// Wraps each test in a fresh display list and context. mList owns the list while mContext refers
// to it by plain pointer, so the context must not be used once TearDown has cleared mList.
class VXSGLightsRefNode : public nVXSGLightsTest::cLightsFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so that the list and the
        // partitioning support exist only while the base fixture does.
        cLightsFixture::SetUp();
        InstallPartitioningSupport();
        mList = new cNotingDisplayList();
        mContext.displayList = mList.operator->();
        // The box |x|, |y|, |z| <= 10 in camera space; outward planes.
        const float planes[6][4] = {{0, 0, -1, -10}, {0, 0, 1, -10}, {-1, 0, 0, -10},
                                    {1, 0, 0, -10},  {0, 1, 0, -10}, {0, -1, 0, -10}};
        // A point is inside a plane (a, b, c, d) when ax + by + cz + d <= 0. For {1, 0, 0, -10} a
        // point at x = 5 gives -5 and is inside, while x = 100 gives 90 and is outside; the
        // frustum test uses these two places.
        for (int i = 0; i < 6; ++i) {
            mContext.frustum[i] = nVXNumerics::cVector4f(planes[i][0], planes[i][1], planes[i][2], planes[i][3]);
        }
    }
    void TearDown() override {
        mList = nullptr;
        SetSpatialUpdate(nullptr);
        cLightsFixture::TearDown();
    }

    // Creates the node by class id, then narrows the interface to the concrete class so that tests
    // can reach Impl(). The returned holder is built while the local one still holds its
    // reference, so the node cannot be destroyed in between.
    static cKJAutoRefCount<cLightRefNode> NewNode() {
        cKJAutoRefCount<cILightRefNode> node;
        VXCOM()->GetClassObject(cLightRefNode::kCLSID, cILightRefNode::kIID, node.AsPPVoidParam());
        return cKJAutoRefCount<cLightRefNode>(dynamic_cast<cLightRefNode*>(node.operator->()));
    }
    // Tests that want a round range call SetRange on the result. That has to come after the
    // setters here, since a change of colour makes a point light compute its range again.
    cKJAutoRefCount<cPointLight> RedPoint(const char* name) {
        cKJAutoRefCount<cPointLight> light = Make<cPointLight>();
        light->SetDiffuseScale(1.0f);
        light->SetColor({1.0f, 0.0f, 0.0f});
        light->SetLightName(name);
        return light;
    }
    // Goes through the node's attributes and not the light, so it shows the private copy's colour
    // when there is one and the shared light's otherwise.
    static nVXNumerics::cVector3f ReadColor(const cILightRefNode& node) {
        nVXEvent::cVector3fEvent body;
        node.ReadAttribute(&body, nVXEvent::nAttributes::kLightColor.id, 0);
        return body.value;
    }
    // The body starts at -1 so that a node that writes 0 can be told from one that leaves the body
    // alone; the tests that expect 0 depend on this.
    static float ReadFloat(const cILightRefNode& node, uint32_t attribute) {
        nVXEvent::cScalarEventFloat body(-1.0f);
        node.ReadAttribute(&body, attribute, 0);
        return body.value;
    }
    // Copies each entry into strings, so the result does not depend on the iterator's lifetime.
    // The first part is the group, either the light's name or a default, and the second the
    // attribute's name, as in "lamp" and "color".
    static std::vector<std::pair<std::string, std::string>> Names(const cILightRefNode& node, uint32_t attribute) {
        std::vector<std::pair<std::string, std::string>> names;
        for (const cArrayAttributeEntryName& entry : vx::testing::Elements(node.ArrayAttributeNames(attribute))) {
            names.emplace_back(entry.first, entry.second);
        }
        return names;
    }
    // Compares each coordinate with an allowance of 1e-5, which absorbs the rounding of a
    // transformed box.
    static bool Equal(const nVXCompGeom::cBoundingBox& box, nVXCompGeom::cPoint minimum, nVXCompGeom::cPoint maximum) {
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(box.Minimum()[k] - minimum[k]) > 1e-5f || std::fabs(box.Maximum()[k] - maximum[k]) > 1e-5f) {
                return false;
            }
        }
        return true;
    }
    // What the node's WriteTo stores, and the node read back from a block.
    static tBytes NodeBlock(const cILightRefNode* node) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        // The lambda holds a plain node pointer. It is run by WrittenBlocks before this function
        // returns, so the caller's reference is enough.
        harness->mWrite = [node](cIVXPersistWriter* writer) {
            return node->AsIVXPersistSerializableReferent()->WriteTo(writer);
        };
        return nVXSGBlockTest::WrittenBlocks(harness);
    }
    static bool ReadNodeBlock(cILightRefNode* node, const tBytes& block) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        // Starts false so that a harness that never calls the reader counts as a failed read.
        bool answer = false;
        harness->mRead = [node, &answer](cIVXPersistReader* reader) {
            answer = node->AsIVXPersistSerializableReferent()->ReadFrom(reader);
            return answer;
        };
        // The answer is only meaningful after ReadBlocks has run the lambda, and && guarantees
        // that order; swapping the operands would test the initial false.
        return nVXSGBlockTest::ReadBlocks(harness, block) && answer;
    }

    cKJAutoRefCount<cNotingDisplayList> mList;
    cRenderContext mContext;
};

// Without a light a known attribute keeps its id but reports a count of 0, whereas an unknown
// attribute comes back with id 0. Callers can thus tell "no value now" from "no such attribute".
TEST_F(VXSGLightsRefNode, ANodeWithoutALightHasNoValuesNoExtentAndAddsNothing) {
    cKJAutoRefCount<cLightRefNode> node = NewNode();
    node->SetTranslation(nVXNumerics::cVector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(node->AttributeInfo(nVXEvent::nAttributes::kLightColor.id).count, 0u);
    EXPECT_EQ(node->AttributeInfo(nVXEvent::nAttributes::kLightColor.id).id, nVXEvent::nAttributes::kLightColor.id);
    EXPECT_EQ(node->AttributeInfo(0x12345678).id, 0u);
    EXPECT_TRUE(Names(*node, nVXEvent::nAttributes::kLightColor.id).empty());
    // With no light bound to enclose, the box shrinks to the node's translation, so both corners
    // are (1, 2, 3).
    EXPECT_TRUE(Equal(node->NodeBoundingBox(), nVXCompGeom::cPoint(1, 2, 3), nVXCompGeom::cPoint(1, 2, 3)));
    nVXCompGeom::cLine3 line;
    line.DataRef() = nVXCompGeom::cLine(nVXCompGeom::cPoint(0, 0, 0), nVXCompGeom::cDirection(1, 0, 0));
    EXPECT_FALSE(node->Intersect(line));
    float t = 5.0f;
    EXPECT_FALSE(node->NearerIntersection(&t, line));
    EXPECT_FALSE(node->InfiniteSpatialExtent());
    // The point (1, 2, 3) lies within the frustum's limit of 10, so the list stays empty because
    // there is no light and not because of culling.
    node->AddElementsToDisplayList(mContext, 0);
    EXPECT_TRUE(mList->lights.empty());
    // The result is 0 and not the -1 that ReadFloat starts with, so the node does write a body
    // when it has no light.
    EXPECT_EQ(ReadFloat(*node, nVXEvent::nAttributes::kLightRange.id), 0.0f);
    // Adding the node itself does not depend on a light, and the mask 7 must arrive unchanged.
    node->AddSelfToDisplayList(mContext, 7);
    EXPECT_EQ(mList->lightRefs, std::vector<cILightRefNode*>{node.operator->()});
    EXPECT_EQ(mList->clipMasks, std::vector<uint8_t>{7});
}

// An ambient light has no intersection bound, so the node answers with the whole float range as
// its box and counts as hit by lines and visible wherever it stands.
TEST_F(VXSGLightsRefNode, AnAmbientLightReachesEverywhere) {
    cKJAutoRefCount<cAmbientLight> light = Make<cAmbientLight>();
    cKJAutoRefCount<cLightRefNode> node = NewNode();
    node->SetLight(light);
    EXPECT_TRUE(node->InfiniteSpatialExtent());
    const nVXCompGeom::cBoundingBox box = node->NodeBoundingBox();
    EXPECT_EQ(box.Minimum()[0], -3.4028235e38f);
    EXPECT_EQ(box.Maximum()[2], 3.4028235e38f);
    nVXCompGeom::cLine3 line;
    line.DataRef() = nVXCompGeom::cLine(nVXCompGeom::cPoint(50, 0, 0), nVXCompGeom::cDirection(0, 1, 0));
    EXPECT_TRUE(node->Intersect(line));
    float t = 5.0f;
    EXPECT_TRUE(node->NearerIntersection(&t, line));
    // The line starts inside an extent that covers all space, so the hit is at distance 0, nearer
    // than the 5 passed in.
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(node->AttributeInfo(nVXEvent::nAttributes::kLightColor.id).count, 1u);
    // At x = 500 a light of small range would fall outside the frustum's limit of 10. Mask 0
    // leaves the planes to be tested, yet the light is added because its extent is infinite.
    node->SetTranslation(nVXNumerics::cVector3f(500.0f, 0.0f, 0.0f));
    node->AddElementsToDisplayList(mContext, 0);
    EXPECT_EQ(mList->lights, std::vector<cILight*>{light.operator->()});
    // Takes the node off the light's referents before the holders go out of scope.
    node->SetLight(nullptr);
}

TEST_F(VXSGLightsRefNode, ARangeOnePointLightIsInflatedInGlobalSpaceOnly) {
    // Put in place before the node is made, so that the node sees it whether the setting is read
    // at construction or later.
    Set<AnyUint32>("lightBoundsInflate", 2u);
    cKJAutoRefCount<cPointLight> light = RedPoint("lamp");
    light->SetRange(1.0f);
    cKJAutoRefCount<cLightRefNode> node = NewNode();
    EXPECT_EQ(node->Impl().BoundsInflation(), 2.0f);
    node->SetLight(light);
    EXPECT_FALSE(node->InfiniteSpatialExtent());
    // The node's own box is range 1 plus inflation 2, hence 3 on each side.
    EXPECT_TRUE(Equal(node->NodeBoundingBox(), nVXCompGeom::cPoint(-3, -3, -3), nVXCompGeom::cPoint(3, 3, 3)));
    // The overload that takes a transform leaves the inflation out, even for the identity, so only
    // the range of 1 remains. The two overloads are therefore not interchangeable.
    EXPECT_TRUE(Equal(node->NodeBoundingBox(nVXCompGeom::cAffineTransform()), nVXCompGeom::cPoint(-1, -1, -1),
                      nVXCompGeom::cPoint(1, 1, 1)));
    node->SetLight(nullptr);
}

// A range of 1 at x = 5 covers x from 4 to 6. Line tests have to move the light's bound to the
// node's translation; an unmoved bound would give a hit at the origin.
TEST_F(VXSGLightsRefNode, LinesMeetTheLightsBoundAtTheNodesPlace) {
    cKJAutoRefCount<cPointLight> light = RedPoint("lamp");
    light->SetRange(1.0f);
    cKJAutoRefCount<cLightRefNode> node = NewNode();
    node->SetLight(light);
    node->SetTranslation(nVXNumerics::cVector3f(5.0f, 0.0f, 0.0f));
    nVXCompGeom::cLine3 through;
    through.DataRef() = nVXCompGeom::cLine(nVXCompGeom::cPoint(0, 0, 0), nVXCompGeom::cDirection(1, 0, 0));
    nVXCompGeom::cLine3 past;
    // Runs parallel to the x axis at y = 3, farther from the light's centre than its range of 1,
    // so it misses.
    past.DataRef() = nVXCompGeom::cLine(nVXCompGeom::cPoint(0, 3, 0), nVXCompGeom::cDirection(1, 0, 0));
    EXPECT_TRUE(node->Intersect(through));
    EXPECT_FALSE(node->Intersect(past));
    float t = 100.0f;
    EXPECT_TRUE(node->NearerIntersection(&t, through));
    // The line enters the bound at 5 - 1 = 4, which is nearer than 100, so t is replaced.
    EXPECT_NEAR(t, 4.0f, 1e-4f);
    // The hit at 4 lies beyond the distance of 1 already found, so the answer is false and the
    // caller's value must stay as it was.
    float nearer = 1.0f;
    EXPECT_FALSE(node->NearerIntersection(&nearer, through));
    EXPECT_EQ(nearer, 1.0f);
    node->SetLight(nullptr);
}

TEST_F(VXSGLightsRefNode, TheFrustumDecidesUnlessTheNodeIsKnownInside) {
    cKJAutoRefCount<cPointLight> light = RedPoint("lamp");
    light->SetRange(1.0f);
    cKJAutoRefCount<cLightRefNode> node = NewNode();
    node->SetLight(light);
    node->SetTranslation(nVXNumerics::cVector3f(100.0f, 0.0f, 0.0f));
    // The bound spans x from 99 to 101, beyond the limit of 10, and mask 0 marks no plane as
    // already passed, so the light is culled.
    node->AddElementsToDisplayList(mContext, 0);
    EXPECT_TRUE(mList->lights.empty());
    // 63 has the lowest six bits set, one for each frustum plane. It tells the node that it is
    // known to be inside, so the light is added without a test although it is far outside.
    node->AddElementsToDisplayList(mContext, 63);
    ASSERT_EQ(mList->lights.size(), 1u);
    EXPECT_EQ(mList->transforms[0].Translation()[0], 100.0f);
    node->SetTranslation(nVXNumerics::cVector3f(5.0f, 0.0f, 0.0f));
    node->AddElementsToDisplayList(mContext, 0);
    // The list is not cleared between calls: one entry comes from the call with mask 63, the
    // second from this one, where x from 4 to 6 passes all six planes.
    EXPECT_EQ(mList->lights.size(), 2u);
    node->SetLight(nullptr);
}

// Follows the private copy through its life: the first write creates it, reads and the display
// list use it, a change to the shared light overrides it, and ResetLightAttributes removes it.
TEST_F(VXSGLightsRefNode, AWrittenValueGoesIntoAPrivateCopyUntilTheSharedLightChanges) {
    cKJAutoRefCount<cPointLight> light = RedPoint("lamp");
    light->SetColor({0.0f, 1.0f, 0.0f});
    cKJAutoRefCount<cLightRefNode> node = NewNode();
    node->SetLight(light);
    node->ConnectTarget(nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID, mOwner,
                        nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID);
    // Attaching the light and the target may already have left entries, and the later check for an
    // empty trace must speak only for the writes.
    mTrace.clear();
    node->WriteAttribute(nVXEvent::nAttributes::kLightColor.id, 0,
                         nVXEvent::cVector3fEvent(nVXNumerics::cVector3f(1.0f, 0.0f, 0.0f)));
    ASSERT_NE(node->Impl().mLightAttributes, nullptr);
    EXPECT_EQ(ReadColor(*node), nVXNumerics::cVector3f(1.0f, 0.0f, 0.0f));
    // The shared light stays green, so other nodes that refer to it do not see this node's red.
    EXPECT_EQ(light->Color(), (nVXGraphic4::cColorRGB{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(Names(*node, nVXEvent::nAttributes::kLightColor.id),
              (std::vector<std::pair<std::string, std::string>>{{"lamp", "color"}}));
    // A point light has no cone, yet the entry is still named: the name follows from the attribute
    // and the light's name, not from what this kind of light uses.
    EXPECT_EQ(Names(*node, nVXEvent::nAttributes::kLightConePenumbra.id),
              (std::vector<std::pair<std::string, std::string>>{{"lamp", "conePenumbra"}}));
    // A body of the wrong type changes nothing.
    node->WriteAttribute(nVXEvent::nAttributes::kLightColor.id, 0, nVXEvent::cScalarEventFloat(0.5f));
    // Tries the mismatch the other way round, a vector for a scalar attribute; the scale stays at
    // the 1 set by RedPoint.
    node->WriteAttribute(nVXEvent::nAttributes::kLightDiffuseScale.id, 0,
                         nVXEvent::cVector3fEvent(nVXNumerics::cVector3f(9.0f)));
    EXPECT_EQ(ReadColor(*node), nVXNumerics::cVector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(ReadFloat(*node, nVXEvent::nAttributes::kLightDiffuseScale.id), 1.0f);
    // Neither the accepted write nor the two refused ones may announce updated attribute infos.
    EXPECT_TRUE(mTrace.empty());

    // The display list gets the copy.
    node->AddElementsToDisplayList(mContext, 63);
    ASSERT_EQ(mList->lights.size(), 1u);
    EXPECT_EQ(mList->lights[0], node->Impl().mLightAttributes.operator->());

    // Only the scale of the shared light changes here, but the private red is lost as well: the
    // node shows all of the light's values again, not a merge of both.
    light->SetDiffuseScale(2.0f);
    EXPECT_EQ(ReadColor(*node), nVXNumerics::cVector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(ReadFloat(*node, nVXEvent::nAttributes::kLightDiffuseScale.id), 2.0f);
    // Unlike a write to the node, a change of the shared light is announced to the connected
    // target.
    ASSERT_FALSE(mTrace.empty());
    EXPECT_NE(mTrace.back().find("N E9DD42CF"), std::string::npos);

    node->WriteAttribute(nVXEvent::nAttributes::kLightRange.id, 0, nVXEvent::cScalarEventFloat(9.0f));
    EXPECT_EQ(ReadFloat(*node, nVXEvent::nAttributes::kLightRange.id), 9.0f);
    node->ResetLightAttributes();
    // After the reset there is no copy, so the range is read from the shared light, which never
    // received the 9.
    EXPECT_EQ(node->Impl().mLightAttributes, nullptr);
    EXPECT_NE(ReadFloat(*node, nVXEvent::nAttributes::kLightRange.id), 9.0f);
    node->DisconnectTarget(nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID, mOwner,
                           nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID);
    node->SetLight(nullptr);
}

// A fog light has no standard light interface, so a write finds nothing to copy, a read gives 0
// and, for want of a light name, the attributes are listed under a default group.
TEST_F(VXSGLightsRefNode, NonStandardLightsTakeNoValuesAndNameTheDefaultGroup) {
    cKJAutoRefCount<cLinearFogLight> fog = Make<cLinearFogLight>();
    cKJAutoRefCount<cLightRefNode> node = NewNode();
    node->SetLight(fog);
    node->WriteAttribute(nVXEvent::nAttributes::kLightDiffuseScale.id, 0, nVXEvent::cScalarEventFloat(0.5f));
    EXPECT_EQ(node->Impl().mLightAttributes, nullptr);
    EXPECT_EQ(ReadFloat(*node, nVXEvent::nAttributes::kLightDiffuseScale.id), 0.0f);
    EXPECT_EQ(Names(*node, nVXEvent::nAttributes::kLightRange.id),
              (std::vector<std::pair<std::string, std::string>>{{"lightsGroup", "range"}}));
    node->SetLight(nullptr);
}

// A private copy belongs to the light it was made from. The diffuse scale of 3 must survive
// cloning the node but not a switch to another light.
TEST_F(VXSGLightsRefNode, AnotherLightRenewsTheCopyAndACloneSharesTheLight) {
    cKJAutoRefCount<cPointLight> first = RedPoint("first");
    cKJAutoRefCount<cPointLight> second = RedPoint("second");
    second->SetColor({0.0f, 0.0f, 1.0f});
    cKJAutoRefCount<cLightRefNode> node = NewNode();
    node->SetLight(first);
    node->SetRenderGroupIDCompareMode(1);
    node->WriteAttribute(nVXEvent::nAttributes::kLightDiffuseScale.id, 0, nVXEvent::cScalarEventFloat(3.0f));
    EXPECT_EQ(first->NumReferentNodeManagers(), 1u);

    cKJAutoRefCount<cILightRefNode> clone;
    node->Clone(kCloneShallow, cILightRefNode::kIID, clone.AsPPVoidParam(), nullptr);
    ASSERT_NE(clone, nullptr);
    // The clone refers to the same light object, which is why the light's referents rise from 1 to
    // 2, while the written scale of 3 comes along in the copied values.
    EXPECT_EQ(clone->Light(), static_cast<cILight*>(first.operator->()));
    EXPECT_EQ(clone->RenderGroupIDCompareMode(), 1u);
    EXPECT_EQ(ReadFloat(*clone, nVXEvent::nAttributes::kLightDiffuseScale.id), 3.0f);
    EXPECT_EQ(first->NumReferentNodeManagers(), 2u);
    // Leaves the original node as the light's only referent, so that the count of 0 below shows
    // that SetLight drops the old light.
    clone->SetLight(nullptr);

    node->SetLight(second);
    EXPECT_EQ(first->NumReferentNodeManagers(), 0u);
    EXPECT_EQ(second->NumReferentNodeManagers(), 1u);
    // The copy still exists after the switch but now holds the second light's blue and its scale
    // of 1; the 3 written earlier is gone.
    ASSERT_NE(node->Impl().mLightAttributes, nullptr);
    EXPECT_EQ(ReadColor(*node), nVXNumerics::cVector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(ReadFloat(*node, nVXEvent::nAttributes::kLightDiffuseScale.id), 1.0f);
    node->SetLight(nullptr);
}

// Checks the end of the stored block: light reference, compare mode and a bool that is true when
// no private copy follows. The first part builds a block with a copy by hand, the second has a
// node write one itself.
TEST_F(VXSGLightsRefNode, TheBlockKeepsModeAndCopy) {
    cKJAutoRefCount<cLightRefNode> plain = NewNode();
    plain->SetRenderGroupIDCompareMode(2);
    const tBytes withoutLight = NodeBlock(plain);
    cBlockBytes head;
    head.TypeInfo("cLightRefNode", 0x253D2018, 10);
    // Three bytes must follow the type info and the renderable part: the null reference, the mode
    // and the bool. The comparison below also relies on the block being longer than the head.
    ASSERT_GT(withoutLight.size(), head.bytes.size() + 3);
    EXPECT_EQ(tBytes(withoutLight.begin(), withoutLight.begin() + head.bytes.size()), head.bytes);

    // The light is a resource of its own and would be a dependency of the record: the node's block with a
    // null light reference, the mode, false and the embedded copy.
    cKJAutoRefCount<cPointLight> copy = RedPoint("lamp");
    copy->SetColor({0.0f, 0.0f, 1.0f});
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
    const cILightRefNode* node = plain.operator->();
    cPointLight* embedded = copy.operator->();
    // Appends the copy straight after the node's own bytes, where a reader looks for it when the
    // bool is false.
    harness->mWrite = [node, embedded](cIVXPersistWriter* writer) {
        return node->AsIVXPersistSerializableReferent()->WriteTo(writer) &&
               writer->SWriteObject(embedded->AsIVXPersistSerializableReferent());
    };
    tBytes block = nVXSGBlockTest::WrittenBlocks(harness);
    // The bool after the mode says "no copy"; make it false so that the copy after it is read.
    block[withoutLight.size() - 1] = 0;

    cKJAutoRefCount<cLightRefNode> read = NewNode();
    ASSERT_TRUE(ReadNodeBlock(read, block));
    EXPECT_EQ(read->RenderGroupIDCompareMode(), 2u);
    // A private copy can be read back even though the light reference is null, so the two must be
    // handled independently.
    EXPECT_EQ(read->Light(), nullptr);
    ASSERT_NE(read->Impl().mLightAttributes, nullptr);
    const cIStandardLight* standard = read->Impl().mLightAttributes->AsIStandardLight();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->Color(), (nVXGraphic4::cColorRGB{0.0f, 0.0f, 1.0f}));
    EXPECT_STREQ(standard->LightName(), "lamp");

    // With a light and a copy the node writes the reference, false and the copy.
    cKJAutoRefCount<cPointLight> light = RedPoint("shared");
    cKJAutoRefCount<cLightRefNode> full = NewNode();
    full->SetLight(light);
    full->WriteAttribute(nVXEvent::nAttributes::kLightRange.id, 0, nVXEvent::cScalarEventFloat(3.0f));
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> writing(new nVXSGBlockTest::cHarnessResource());
    // Kept apart from the factory's result, so that the test also shows that the node's own
    // WriteTo ran and succeeded.
    bool written = false;
    const cILightRefNode* fullNode = full.operator->();
    writing->mWrite = [fullNode, &written](cIVXPersistWriter* writer) {
        written = fullNode->AsIVXPersistSerializableReferent()->WriteTo(writer);
        return written;
    };
    // Goes through the factory and a memory record, since the light is stored as a dependency of
    // the record and not inside the node's block.
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    EXPECT_TRUE(nVXSceneGraph::cSceneGraphFactory::Instance()->Write(writing, record));
    EXPECT_TRUE(written);
    full->SetLight(nullptr);
}

// Builds the older version by hand: it has a four-byte word where version 10 has a one-byte null
// reference, while the renderable part, the mode and the bool are laid out alike.
TEST_F(VXSGLightsRefNode, AVersionNineBlockWithWordZeroReadsNoLightButModeAndBool) {
    cKJAutoRefCount<cLightRefNode> node = NewNode();
    node->SetRenderGroupIDCompareMode(1);
    const tBytes v10 = NodeBlock(node);
    cBlockBytes head;
    head.TypeInfo("cLightRefNode", 0x253D2018, 10);
    // v10 without a light: head, renderable block, null reference (one byte), mode, bool.
    ASSERT_GT(v10.size(), head.bytes.size() + 3);
    const tBytes renderable(v10.begin() + head.bytes.size(), v10.end() - 3);
    // Null reference, mode 1 and a true bool, in that order, which confirms that the cut above
    // falls in the right place.
    EXPECT_EQ(tBytes(v10.end() - 3, v10.end()), (tBytes{0, 1, 1}));
    cBlockBytes v9;
    v9.TypeInfo("cLightRefNode", 0x253D2018, 9);
    v9.bytes.insert(v9.bytes.end(), renderable.begin(), renderable.end());
    v9.Word(0);
    // Mode 2 differs from the 1 in the version 10 block, so the check on the mode cannot pass on
    // bytes left over from it.
    v9.bytes.push_back(2);
    v9.bytes.push_back(1);
    cKJAutoRefCount<cLightRefNode> read = NewNode();
    ASSERT_TRUE(ReadNodeBlock(read, v9.bytes));
    EXPECT_EQ(read->Light(), nullptr);
    EXPECT_EQ(read->RenderGroupIDCompareMode(), 2u);
    EXPECT_EQ(read->Impl().mLightAttributes, nullptr);

    // A version 10 block whose bool is true has nothing after it.
    cKJAutoRefCount<cLightRefNode> again = NewNode();
    ASSERT_TRUE(ReadNodeBlock(again, v10));
    EXPECT_EQ(again->RenderGroupIDCompareMode(), 1u);
    EXPECT_EQ(again->Impl().mLightAttributes, nullptr);
}

// The iterator holds one name entry and a position. Any index gives that entry, even -5, so the
// caller must limit the walk by the attribute's count.
TEST_F(VXSGLightsRefNode, TheIteratorCountsWithoutLockingAndEveryElementIsTheEntry) {
    cKJAutoRefCount<cLightRefAttributeNameIterator> it(new cLightRefAttributeNameIterator(0, "g", "e"));
    it->Advance(3);
    it->Prev();
    // Starting at 0, three forward and one back gives 2.
    EXPECT_EQ(it->Index(), 2);
    EXPECT_STREQ(it->Element(-5).second, "e");
    cKJAutoRefCount<cLightRefAttributeNameIterator> copy(it->Clone());
    // Equality depends on the position: the clone starts at the same 2 and differs once it has
    // moved to 3.
    EXPECT_TRUE(copy->Equal(it));
    copy->Next();
    EXPECT_FALSE(copy->Equal(it));
    void* out = nullptr;
    EXPECT_FALSE(it->QueryInterface(0x1234, &out));
    ASSERT_TRUE(it->QueryInterface(1, &out));
    // The successful query added a reference, which has to be given back; the refused one above
    // added none.
    it->Release();
}

} // namespace
