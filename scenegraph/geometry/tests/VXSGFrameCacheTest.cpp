/*
 * Checks how the lights reaching a part are picked and ranked, and how that pick is carried from
 * one frame to the next. The fixture plays the display list: tests add light infos, then light a
 * part by index, which builds a view over the fixture's vectors and leaves counts and a light list
 * in the part's record. UpdateForView closes a frame, and a later call for the same part index can
 * then reuse what the cache kept. The returned flag and two running counters show whether a
 * selection was reused or made again.
 */
#include "scenegraph/geometry/VXSGFrameCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/tests/VXSGLightsTestSupport.h"

using namespace nVXSceneGraph;

namespace {

// A view of the fake display list: light infos, ambient infos, the two statistics and the part light data.
class VXSGFrameCache : public nVXSGLightsTest::cLightsFixture {
protected:
    void SetUp() override {
        cLightsFixture::SetUp();
        mCache = cKJAutoRefCount<cFrameCache>(static_cast<cFrameCache*>(VXCOM_nVXSceneGraph_CreatecFrameCache()));
        // Reserving 65536 bytes up front keeps the buffer in place while Allocate grows it, so the
        // light lists already handed to part records stay valid for the rest of a test.
        mLightData.reserve(1 << 16);
    }
    void TearDown() override {
        // The cache goes first because it holds references on light nodes. The infos follow, ahead
        // of the nodes and lights they point to, and all of it is gone before the base fixture
        // shuts down.
        mCache = nullptr;
        mLightInfos.clear();
        mNodes.clear();
        mLights.clear();
        cLightsFixture::TearDown();
    }

    // Lays out one block as three floats of ambient colour followed directly by `count` light
    // pointers, and returns the address of the pointers. The colour therefore sits in the 12 bytes
    // before the list, and a count of 0 still yields a non-null list that carries only the colour.
    static const cLightInfo** Allocate(void* owner, const float* ambient, uint32_t count) {
        auto& data = *static_cast<std::vector<uint8_t>*>(owner);
        size_t start = data.size();
        // The pointers need alignment, not the block start. With 8-byte pointers an empty buffer
        // gives start 4 and pointers at offset 16; after one light the size is 24, so the next
        // block starts at 28 with its pointers at 40.
        while ((start + 12) % alignof(const cLightInfo*) != 0) {
            ++start;
        }
        data.resize(start + 12 + count * sizeof(const cLightInfo*));
        auto* colour = reinterpret_cast<float*>(data.data() + start);
        colour[0] = ambient[0];
        colour[1] = ambient[1];
        colour[2] = ambient[2];
        return reinterpret_cast<const cLightInfo**>(data.data() + start + 12);
    }

    // The view borrows raw pointers to the fixture's vectors, so it is built anew for each
    // lighting call and is good only until those vectors change. Without a cache the selection has
    // nowhere to be kept between frames.
    cIlluminationView View(bool withCache = true) {
        cIlluminationView view;
        view.frameCache = withCache ? mCache.operator->() : nullptr;
        view.lightInfos = mLightInfos.data();
        view.numLightInfos = static_cast<uint32_t>(mLightInfos.size());
        // Collected again on each call, since adding an info can move the elements and tests flip
        // modifiedThisFrame between calls.
        mModified.clear();
        for (cLightInfo& info : mLightInfos) {
            if (info.modifiedThisFrame != 0) {
                mModified.push_back(&info);
            }
        }
        view.modifiedLightInfos = mModified.data();
        view.numModifiedLightInfos = static_cast<uint32_t>(mModified.size());
        view.ambientLightInfos = mAmbientInfos.data();
        view.numAmbientLightInfos = static_cast<uint32_t>(mAmbientInfos.size());
        view.numModifiedAmbientLightInfos = 0;
        view.cachedLightsReused = &mReused;
        view.lightsEvaluated = &mEvaluated;
        view.allocateLightList = Allocate;
        view.owner = &mLightData;
        return view;
    }

    // Goes through the class factory like other clients, then casts to the concrete class. mNodes
    // keeps a second reference, so a raw pointer to the node outlives the returned one.
    cKJAutoRefCount<cLightRefNode> NewNode() {
        cKJAutoRefCount<cILightRefNode> node;
        VXCOM()->GetClassObject(cLightRefNode::kCLSID, cILightRefNode::kIID, node.AsPPVoidParam());
        cKJAutoRefCount<cLightRefNode> held(dynamic_cast<cLightRefNode*>(node.operator->()));
        mNodes.push_back(held);
        return held;
    }

    // A light info of the given light at camera-space position `at`, with render index = its place.
    void AddLightInfo(cILight* light, const nVXNumerics::cVector3f& at, cLightRefNode* node = nullptr) {
        if (node == nullptr) {
            // The returned reference ends with this statement; the raw pointer stays good because
            // mNodes also holds the node.
            node = NewNode();
        }
        cLightInfo info;
        info.light = light;
        info.lightRefNode = node;
        info.type = light->Type();
        info.renderGroupBits = 0xFFFFFFFF;
        info.renderGroupIDCompareMode = 2;
        info.lightToCamera.SetTranslation(at);
        // The inverse is stored, not derived on demand, so a test that moves a light has to set
        // both transforms.
        info.cameraToLight = nVXCompGeom::cAffineTransform::Inverse(info.lightToCamera);
        // Must run before the push, while the size still equals the place the info is about to
        // take. The first light gets index 0.
        node->SetLightRenderIndex(static_cast<uint32_t>(mLightInfos.size()));
        mLightInfos.push_back(info);
    }
    // A red light whose diffuse scale sets how heavily it ranks against the others. The pointer is
    // owned by mLights, so callers don't release it.
    cILight* PointLight(float scale) {
        cKJAutoRefCount<cPointLight> light = Make<cPointLight>();
        light->SetFalloffRate(0.0f);
        light->SetColor({1.0f, 0.0f, 0.0f});
        light->SetDiffuseScale(scale);
        mLights.push_back(cKJAutoRefCount<cILight>(static_cast<cILight*>(light.operator->())));
        return mLights.back();
    }
    template <class Light> cILight* Keep() {
        cKJAutoRefCount<Light> light = Make<Light>();
        mLights.push_back(cKJAutoRefCount<cILight>(static_cast<cILight*>(light.operator->())));
        return mLights.back();
    }

    // Lights the part of index `index` whose box is the unit cube at `at`.
    bool Light(cGeomPartRenderInfo* record, uint32_t index, const nVXNumerics::cVector3f& at, bool withCache = true) {
        // The index is what ties a record to its cached selection: the same index in a later frame
        // means the same part, and a new index starts without history.
        record->globalPartIndex = index;
        const nVXCompGeom::cBoundingBox box(nVXCompGeom::cPoint(-0.5f, -0.5f, -0.5f),
                                            nVXCompGeom::cPoint(0.5f, 0.5f, 0.5f));
        nVXCompGeom::cAffineTransform objectToCamera;
        objectToCamera.SetTranslation(at);
        // The box stays in object space and only the transform carries the position. True means
        // the selection was computed or changed, false that the earlier one was carried over.
        return nIllumination::CalculateIlluminationInfo(View(withCache), record, box, objectToCamera,
                                                        tRenderGroupPair(0xFFFFFFFF, 0));
    }

    static std::vector<const cLightInfo*> ListOf(const cGeomPartRenderInfo& record) {
        std::vector<const cLightInfo*> list;
        // Bounded by the count in the shader context, so a null lightList with no lights is never
        // read.
        for (uint32_t i = 0; i < record.renderShaderContext.TotalLights(); ++i) {
            list.push_back(record.lightList[i]);
        }
        return list;
    }

    cKJAutoRefCount<cFrameCache> mCache;
    std::vector<cKJAutoRefCount<cILight>> mLights;
    std::vector<cKJAutoRefCount<cLightRefNode>> mNodes;
    std::vector<cLightInfo> mLightInfos;
    std::vector<cLightInfo*> mModified;
    std::vector<cAmbientLightInfo> mAmbientInfos;
    // Backing store for the light lists; it only grows during a test, so lists from earlier frames
    // can still be compared.
    std::vector<uint8_t> mLightData;
    // Both counters add up over calls, so a test that wants one frame's figures sets them to 0
    // first.
    uint32_t mReused = 0;
    uint32_t mEvaluated = 0;
};

TEST_F(VXSGFrameCache, TheCacheAnswersItsIdsAndStartsAtGenerationTwo) {
    void* out = nullptr;
    EXPECT_TRUE(mCache->QueryInterface(cFrameCache::kIID, &out));
    // A successful query adds a reference that has to be given back; the failed one below adds
    // none.
    mCache->Release();
    EXPECT_TRUE(mCache->QueryInterface(1, &out));
    mCache->Release();
    EXPECT_FALSE(mCache->QueryInterface(0x1234, &out));
    EXPECT_EQ(mCache->Generation(), 2u);
    EXPECT_EQ(cFrameCache::FromUnknown(mCache.operator->()), mCache.operator->());
    EXPECT_EQ(cFrameCache::FromUnknown(nullptr), nullptr);
    cKJAutoRefCount<cIVXUnknown> made;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x0BCF4E33, 1, made.AsPPVoidParam()));
    EXPECT_NE(cFrameCache::FromUnknown(made), nullptr);
}

TEST_F(VXSGFrameCache, AFullListKeepsTheEightHeaviestInDescendingOrder) {
    for (int i = 0; i < 9; ++i) {
        AddLightInfo(PointLight(1.0f), nVXNumerics::cVector3f(0.0f));
    }
    const float weights[9] = {0.5f, 0.9f, 0.1f, 0.7f, 0.3f, 0.8f, 0.2f, 0.6f, 0.4f};
    cIlluminationList list(cIlluminationList::kCapacityA);
    for (int i = 0; i < 9; ++i) {
        // The ninth insert finds the list full at 0.9, 0.8, 0.7, 0.6, 0.5, 0.3, 0.2, 0.1. Its 0.4
        // goes in after 0.5 and pushes out 0.1, so it too returns true.
        EXPECT_TRUE(list.Insert(&mLightInfos[i], weights[i]));
    }
    ASSERT_EQ(list.Count(), 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(list[i].weight, 0.9f - 0.1f * static_cast<float>(i));
    }
    AddLightInfo(PointLight(1.0f), nVXNumerics::cVector3f(0.0f));
    // With 0.2 as the lightest kept entry, 0.05 has no place in the full list. Refused weights,
    // zero and negative ones included, leave the count and the tail as they were.
    EXPECT_FALSE(list.Insert(&mLightInfos[9], 0.05f));
    EXPECT_FALSE(list.Insert(&mLightInfos[9], 0.0f));
    EXPECT_FALSE(list.Insert(&mLightInfos[9], -1.0f));
    EXPECT_EQ(list.Count(), 8u);
    EXPECT_FLOAT_EQ(list[7].weight, 0.2f);
}

TEST_F(VXSGFrameCache, WeightsWithinAHundredthOrderByNodeIdentity) {
    AddLightInfo(PointLight(1.0f), nVXNumerics::cVector3f(0.0f));
    AddLightInfo(PointLight(1.0f), nVXNumerics::cVector3f(0.0f));
    // Node addresses differ from run to run, so which info should lead is worked out here and not
    // assumed from creation order.
    const cLightInfo* higher = mLightInfos[0].lightRefNode > mLightInfos[1].lightRefNode ? &mLightInfos[0] : &mLightInfos[1];
    const cLightInfo* lower = higher == &mLightInfos[0] ? &mLightInfos[1] : &mLightInfos[0];
    for (bool higherHeavier : {true, false}) {
        SCOPED_TRACE(higherHeavier);
        cIlluminationList list(cIlluminationList::kCapacityA);
        // The two weights differ by 0.005, under the 0.01 that counts as a tie, so the higher node
        // address leads in both rounds, even when it has 1.0 against 1.005. The lower one goes in
        // first, so the result can't come from insertion order.
        list.Insert(lower, higherHeavier ? 1.0f : 1.005f);
        list.Insert(higher, higherHeavier ? 1.005f : 1.0f);
        ASSERT_EQ(list.Count(), 2u);
        EXPECT_EQ(list[0].lightInfo, higher);
        EXPECT_EQ(list[1].lightInfo, lower);
    }
}

TEST_F(VXSGFrameCache, LightsOfTypesTwoOneTwoFourAreCountedAndOrderedByType) {
    AddLightInfo(PointLight(1.0f), nVXNumerics::cVector3f(0.0f, 0.0f, 0.2f));
    cILight* directional = Keep<cDirectionalLight>();
    directional->AsIStandardLight()->SetDiffuseScale(1.0f);
    directional->AsIStandardLight()->SetColor({1.0f, 1.0f, 1.0f});
    AddLightInfo(directional, nVXNumerics::cVector3f(0.0f));
    AddLightInfo(PointLight(2.0f), nVXNumerics::cVector3f(0.0f, 0.0f, 0.1f));
    AddLightInfo(Keep<cEnvironmentCubeLight>(), nVXNumerics::cVector3f(0.0f));
    cGeomPartRenderInfo record;
    record.renderShaderContext = cRenderShaderContext(0, 0, 0x12345678);
    EXPECT_TRUE(Light(&record, 0, nVXNumerics::cVector3f(0.0f)));
    // Read from the lowest hex digit, these are running totals by type: 0 through type 0, 1
    // through type 1, 3 through types 2 and 3, then 4 from type 4 on. The next word continues with
    // 4, and the third keeps the caller's value.
    EXPECT_EQ(record.renderShaderContext.Word(0), 0x44443310u);
    EXPECT_EQ(record.renderShaderContext.Word(1), 0x00004444u);
    EXPECT_EQ(record.renderShaderContext.Word(2), 0x12345678u);
    // The heavier point light (scale 2) comes first.
    EXPECT_EQ(ListOf(record), (std::vector<const cLightInfo*>{&mLightInfos[1], &mLightInfos[2], &mLightInfos[0],
                                                              &mLightInfos[3]}));
    EXPECT_EQ(mEvaluated, 4u);
    // Without a cache the same selection is laid out directly.
    cGeomPartRenderInfo uncached;
    EXPECT_TRUE(Light(&uncached, 0, nVXNumerics::cVector3f(0.0f), false));
    EXPECT_EQ(uncached.renderShaderContext.Word(0), 0x44443310u);
    EXPECT_EQ(ListOf(uncached), ListOf(record));
}

TEST_F(VXSGFrameCache, AmbientAloneGivesAListOnlyWhenItsColourIsNotZero) {
    cKJAutoRefCount<cAmbientLight> ambient = Make<cAmbientLight>();
    ambient->SetDiffuseScale(1.0f);
    mAmbientInfos.push_back({ambient.operator->(), 0xFFFFFFFF, 0, 2, 0});
    // Each case uses its own part index, so no selection from an earlier case can be picked up. No
    // colour has been set yet, and a zero sum gets no list at all.
    cGeomPartRenderInfo black;
    Light(&black, 0, nVXNumerics::cVector3f(0.0f));
    EXPECT_EQ(black.lightList, nullptr);
    EXPECT_EQ(black.renderShaderContext.Word(0), 0u);

    ambient->SetColor({0.1f, 0.0f, 0.0f});
    cGeomPartRenderInfo red;
    Light(&red, 1, nVXNumerics::cVector3f(0.0f));
    ASSERT_NE(red.lightList, nullptr);
    // The list exists only to carry the colour: no lights are counted, yet 0.1 times scale 1 can
    // be read back.
    EXPECT_EQ(red.renderShaderContext.TotalLights(), 0u);
    float rgb[3];
    red.AmbientIllumination(rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.1f);
    EXPECT_EQ(rgb[1], 0.0f);

    // An ambient light of another render group does not reach the part.
    mAmbientInfos[0].renderGroupIDCompareMode = 0;
    mAmbientInfos[0].renderGroupID = 5;
    cGeomPartRenderInfo other;
    Light(&other, 2, nVXNumerics::cVector3f(0.0f));
    EXPECT_EQ(other.lightList, nullptr);
}

TEST_F(VXSGFrameCache, AViewWithoutLightsGivesZeroCounts) {
    cGeomPartRenderInfo record;
    // The first two words start out filled to show that old counts are overwritten even when there
    // is nothing to select, while the third passes through.
    record.renderShaderContext = cRenderShaderContext(0xFFFF, 0xFFFF, 7);
    Light(&record, 0, nVXNumerics::cVector3f(0.0f));
    EXPECT_EQ(record.renderShaderContext.Word(0), 0u);
    EXPECT_EQ(record.renderShaderContext.Word(1), 0u);
    EXPECT_EQ(record.renderShaderContext.Word(2), 7u);
    EXPECT_EQ(record.lightList, nullptr);
}

TEST_F(VXSGFrameCache, AStillSceneReusesItsSelectionAndAMovedLightReRanks) {
    AddLightInfo(PointLight(1.0f), nVXNumerics::cVector3f(0.0f));
    // Falloff 0 gives range 10000: give it a short range.
    mLightInfos[0].light->AsIStandardLight()->SetRange(2.0f);
    const nVXNumerics::cVector3f near(0.0f);
    const nVXNumerics::cVector3f far(10.0f, 0.0f, 0.0f);
    cGeomPartRenderInfo parts[2];
    EXPECT_TRUE(Light(&parts[0], 0, near));
    EXPECT_TRUE(Light(&parts[1], 1, far));
    EXPECT_EQ(parts[0].renderShaderContext.TotalLights(), 1u);
    EXPECT_EQ(parts[1].renderShaderContext.TotalLights(), 0u);
    // Ends the frame for two parts, turning the selections just made into the ones the next frame
    // looks up. The second argument is the frame number.
    mCache->UpdateForView(2, 1);

    // Nothing moved: both selections are carried over.
    mReused = mEvaluated = 0;
    EXPECT_FALSE(Light(&parts[0], 0, near));
    EXPECT_FALSE(Light(&parts[1], 1, far));
    EXPECT_EQ(parts[0].renderShaderContext.TotalLights(), 1u);
    EXPECT_EQ(ListOf(parts[0]), std::vector<const cLightInfo*>{&mLightInfos[0]});
    // Only one light is counted as reused although both parts were carried over, because the far
    // part's kept selection is empty.
    EXPECT_EQ(mReused, 1u);
    EXPECT_EQ(mEvaluated, 0u);
    mCache->UpdateForView(2, 2);

    // The light moves next to the far part: both parts are ranked again.
    mLightInfos[0].lightToCamera.SetTranslation(far);
    mLightInfos[0].cameraToLight = nVXCompGeom::cAffineTransform::Inverse(mLightInfos[0].lightToCamera);
    // The flag puts the light in the view's modified list, which makes kept selections be checked
    // against it. The near part loses the light and the far part gains it, so both calls return
    // true.
    mLightInfos[0].modifiedThisFrame = 1;
    EXPECT_TRUE(Light(&parts[0], 0, near));
    EXPECT_TRUE(Light(&parts[1], 1, far));
    EXPECT_EQ(parts[0].renderShaderContext.TotalLights(), 0u);
    EXPECT_EQ(parts[1].renderShaderContext.TotalLights(), 1u);
    mCache->UpdateForView(2, 3);

    // A modified light that still reaches nothing new changes nothing.
    EXPECT_FALSE(Light(&parts[0], 0, near));
    // Here the modified light is in the part's own kept selection, so it has to be ranked again
    // even though the outcome is the same.
    EXPECT_TRUE(Light(&parts[1], 1, far));
    mCache->UpdateForView(2, 4);
    // With the flag cleared the far part goes back to plain reuse.
    mLightInfos[0].modifiedThisFrame = 0;
    EXPECT_FALSE(Light(&parts[1], 1, far));
    EXPECT_EQ(ListOf(parts[1]), std::vector<const cLightInfo*>{&mLightInfos[0]});
}

TEST_F(VXSGFrameCache, APartModifiedThisFrameOrACacheEmptiedTwiceIsComputedAfresh) {
    AddLightInfo(PointLight(1.0f), nVXNumerics::cVector3f(0.0f));
    cGeomPartRenderInfo part;
    Light(&part, 0, nVXNumerics::cVector3f(0.0f));
    mCache->UpdateForView(1, 1);
    // The light is unchanged and the cache has an entry for the part, so the flag alone causes the
    // fresh computation.
    part.flags = cGeomPartRenderInfo::kFlagModifiedThisFrame;
    EXPECT_TRUE(Light(&part, 0, nVXNumerics::cVector3f(0.0f)));
    part.flags = 0;
    mCache->UpdateForView(1, 2);
    // The viewer skipped a frame: the display list empties the cache.
    mCache->UpdateForView(0, 0);
    // Two turns with no part lit in between leave nothing in either the current or the previous
    // generation, so the unflagged part below is treated as new.
    mCache->UpdateForView(0, 0);
    EXPECT_EQ(mCache->NumPreviousLightRefs(), 0u);
    EXPECT_EQ(mCache->PreviousEntry(0), nullptr);
    EXPECT_TRUE(Light(&part, 0, nVXNumerics::cVector3f(0.0f)));
    EXPECT_EQ(part.renderShaderContext.TotalLights(), 1u);
}

TEST_F(VXSGFrameCache, ACachedLightWhoseIndexIsGoneOrOutOfTheViewForcesAFreshSelection) {
    // The view will have no lights left, so 0 is as far out of range as 7, and 0xFFFFFFFF stands
    // for no index. None of them may be used to look up a light info.
    for (uint32_t index : {0xFFFFFFFFu, 0u, 7u}) {
        SCOPED_TRACE(index);
        // A new cache for each round keeps the entry for part 0 from the round before out of the
        // result.
        mCache = cKJAutoRefCount<cFrameCache>(static_cast<cFrameCache*>(VXCOM_nVXSceneGraph_CreatecFrameCache()));
        mLightInfos.clear();
        AddLightInfo(PointLight(1.0f), nVXNumerics::cVector3f(0.0f));
        cGeomPartRenderInfo part;
        Light(&part, 0, nVXNumerics::cVector3f(0.0f));
        mCache->UpdateForView(1, 1);
        // The light left the view; its node kept a stale index (none, or one past the view's count).
        cILightRefNode* node = mLightInfos[0].lightRefNode;
        mLightInfos.clear();
        node->SetLightRenderIndex(index);
        // True although nothing is selected: the kept light was dropped, so the part's lighting
        // changed.
        EXPECT_TRUE(Light(&part, 0, nVXNumerics::cVector3f(0.0f)));
        EXPECT_EQ(part.renderShaderContext.TotalLights(), 0u);
        EXPECT_EQ(part.lightList, nullptr);
    }
}

TEST_F(VXSGFrameCache, TheCacheHoldsItsNodesUntilTheGenerationAfterEnds) {
    AddLightInfo(PointLight(1.0f), nVXNumerics::cVector3f(0.0f));
    cLightRefNode* node = mNodes.back();
    // Taken after the info is added, so the extra reference seen below can only come from the
    // cache.
    const uint32_t before = node->GetRefCount();
    cGeomPartRenderInfo part;
    Light(&part, 0, nVXNumerics::cVector3f(0.0f));
    EXPECT_EQ(node->GetRefCount(), before + 1);
    // The first turn makes the selection the previous one, still needed for reuse, so the node
    // stays held. The second, with no lighting in between, drops it.
    mCache->UpdateForView(1, 1);
    EXPECT_EQ(node->GetRefCount(), before + 1);
    mCache->UpdateForView(1, 2);
    EXPECT_EQ(node->GetRefCount(), before);
    // Generations count from 2 and rise by one per update, so two updates give 4, whatever frame
    // numbers are passed.
    EXPECT_EQ(mCache->Generation(), 4u);
    EXPECT_EQ(mCache->LastFrame(), 2u);
}

} // namespace
