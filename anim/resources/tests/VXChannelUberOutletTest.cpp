/*
 * Tests how an outlet combines weighted channels into one value and writes it to the node it
 * extends. Each source ties a request weight to an animation and a channel; the outlet sorts its
 * channels by priority, turns their weights into per-level weights and factors, blends the base
 * channels and then applies the deltas. ChannelData returns the blend directly, while AnimUpdate
 * also passes it on to a transform or an array attribute. The tests mostly change a weight or list
 * between evaluations and pass a new number with each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/resources/VXSharedChannelUniformFrames.h"
#include "anim/resources/tests/AnimTestSupport.h"
#include "anim/resources/tests/UberTestSupport.h"
#include "event/VXEventHeader.h"
#include "event/VXEventSystemService.h"
#include "framework/VXCOM.h"
#include "framework/KJMemPtrIterator.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGTransformNodeT.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;
using nVXSceneGraph::cArrayAttributeEntryName;
using nVXSceneGraph::cCompositionTreeNode;
using nVXSceneGraph::cTransformNode;
using nVXUberTest::AnimStandIn;
using nVXUberTest::RequestStandIn;

constexpr float kEps = 1e-5f;
constexpr uint32_t kMaterialFloat3 = 0x09F5FDBC;

// Builds a unit quaternion from half the angle: a quarter turn about axis 2 gives (0, 0, 0.7071,
// 0.7071). The axis must be 0 to 2, since index 3 would overwrite the cosine part.
cQuaternionf AboutAxis(int axis, float radians) {
    cVector4f v(0.0f, 0.0f, 0.0f, std::cos(radians * 0.5f));
    v[axis] = std::sin(radians * 0.5f);
    return cQuaternionf(v);
}

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same rotation. Expected values must therefore have the sign that the blend
// produces.
void ExpectQuaternion(const cQuaternionf& actual, const cQuaternionf& expected) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], kEps) << "component " << i;
    }
}

void ExpectVector(const cVector3f& actual, const cVector3f& expected) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], kEps) << "component " << i;
    }
}

// One running animation with its own request weight and one direct channel of a constant value.
template <class T> struct Source {
    // The animation points at the request and the channel is given the address of the animation,
    // so a Source must stay where it was constructed. Tests change request.weight later and the
    // next evaluation sees it.
    explicit Source(float weight, tInputChannelType input = kInputChannelDirect) : channel(new T()) {
        request.weight = weight;
        anim.request = &request;
        channel->mInputType = input;
        channel->SetActiveAnim(&anim);
    }
    // Members are destroyed in reverse order, so the channel reference is released while the
    // animation and request still exist.
    RequestStandIn request;
    AnimStandIn anim;
    cKJAutoRefCount<T> channel;
};

using Translation = Source<cChannelUberXYZ>;
using Rotation = Source<cChannelUberQ>;

// Returned through a pointer so that the addresses held inside the Source stay valid, even when a
// vector of such pointers grows.
std::unique_ptr<Translation> TranslationAt(float weight, cVector3f value) {
    auto source = std::make_unique<Translation>(weight);
    source->channel->mValue = value;
    return source;
}

std::unique_ptr<Rotation> RotationAt(float weight, cQuaternionf value) {
    auto source = std::make_unique<Rotation>(weight);
    source->channel->mValue = value;
    return source;
}

// The channel types come from the component registry; the attribute outlet needs the connection manager.
class ChannelUberOutlet : public animtest::AnimFixture {
protected:
    void SetUp() override {
        animtest::AnimFixture::SetUp();
        cKJAutoRefCount<cIVXSystemService> service(new nVXEvent::cEventSystemService());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the service.
        ASSERT_TRUE(mFramework.AddSystemService(service));
    }
};

TEST_F(ChannelUberOutlet, RecordsSortByPriorityNewestFirstAndIKInputStaysFirst) {
    cKJAutoRefCount<cChannelUberOutletXYZ> outlet(new cChannelUberOutletXYZ());
    auto a = TranslationAt(1.0f, cVector3f(0.0f));
    auto b = TranslationAt(1.0f, cVector3f(0.0f));
    auto c = TranslationAt(1.0f, cVector3f(0.0f));
    auto d = TranslationAt(1.0f, cVector3f(0.0f));
    outlet->AddBaseChannel(a->channel, 3, kInputChannelDirect);
    outlet->AddBaseChannel(b->channel, 5, kInputChannelDirect);
    outlet->AddBaseChannel(c->channel, 3, kInputChannelDirect);
    // Stored as 8, so it goes ahead of the others.
    outlet->AddBaseChannel(d->channel, 12, kInputChannelDirect);
    // The priorities now read 8, 5, 3, 3. Channel c was added after a with the same priority and
    // so stands ahead of it.
    EXPECT_EQ(outlet->IndexOfBaseChannel(d->channel), 0);
    EXPECT_EQ(outlet->IndexOfBaseChannel(b->channel), 1);
    EXPECT_EQ(outlet->IndexOfBaseChannel(c->channel), 2);
    EXPECT_EQ(outlet->IndexOfBaseChannel(a->channel), 3);
    // Adding a channel also links it back to the outlet and marks it as base or delta; removal
    // clears the link again, as checked further down.
    EXPECT_EQ(a->channel->mOutlet, static_cast<cIChannelUberOutlet*>(outlet.operator->()));
    EXPECT_TRUE(a->channel->mIsBase);

    auto delta1 = TranslationAt(1.0f, cVector3f(0.0f));
    auto delta2 = TranslationAt(1.0f, cVector3f(0.0f));
    outlet->AddDeltaChannel(delta1->channel, 1);
    outlet->AddDeltaChannel(delta2->channel, 1);
    EXPECT_EQ(outlet->IndexOfDeltaChannel(delta2->channel), 0);
    EXPECT_EQ(outlet->IndexOfDeltaChannel(delta1->channel), 1);
    // Base and delta channels live in separate lists, so a base channel is not found among the
    // deltas and gives -1.
    EXPECT_EQ(outlet->IndexOfDeltaChannel(a->channel), -1);
    EXPECT_FALSE(delta1->channel->mIsBase);
    // Index 0 is delta2, the newer of two deltas with equal priority, so its link is the one that
    // must be cleared.
    outlet->RemoveDeltaChannel(0);
    EXPECT_EQ(delta2->channel->mOutlet, nullptr);
    EXPECT_EQ(outlet->NumDeltaChannels(), 1u);

    // The priority-8 record clears the top level when it goes.
    outlet->PrepareForBaseChannelBlender(0);
    // The weight list is indexed by priority level. Only d sits at level 8, with weight 1, so the
    // entry is 1 until d is removed.
    EXPECT_EQ(outlet->BaseWeightList()[8], 1.0f);
    outlet->RemoveBaseChannel(0);
    EXPECT_EQ(outlet->BaseWeightList()[8], 0.0f);
    EXPECT_EQ(d->channel->mOutlet, nullptr);
    EXPECT_EQ(outlet->NumBaseChannels(), 3u);
    // Three channels are left, so index 7 is past the end and the call must change nothing.
    outlet->RemoveBaseChannel(7);
    EXPECT_EQ(outlet->NumBaseChannels(), 3u);

    cKJAutoRefCount<cChannelUberOutletQ> rotations(new cChannelUberOutletQ());
    Rotation ik(1.0f, kInputChannelIK);
    auto later = RotationAt(1.0f, AboutAxis(0, 0.1f));
    rotations->AddBaseChannel(ik.channel, 8, kInputChannelIK);
    // By the newest-first rule this second priority-8 channel would move to the front; the IK
    // channel must keep index 0 all the same.
    rotations->AddBaseChannel(later->channel, 8, kInputChannelDirect);
    EXPECT_EQ(rotations->IndexOfBaseChannel(ik.channel), 0);
    EXPECT_TRUE(rotations->HasIKInput());
}

TEST_F(ChannelUberOutlet, UpdateOrderCountsStepsToTheRoot) {
    cKJAutoRefCount<cTransformNode> root(new cTransformNode());
    cKJAutoRefCount<cTransformNode> middle(new cTransformNode());
    cKJAutoRefCount<cTransformNode> leaf(new cTransformNode());
    root->AddChild(middle);
    middle->AddChild(leaf);
    cKJAutoRefCount<cChannelUberOutletQ> outlet(new cChannelUberOutletQ());
    struct Case {
        const nVXSceneGraph::cICompositionTreeNode* node;
        const nVXSceneGraph::cICompositionTreeNode* root;
        int32_t order;
    };
    // The order is the number of parent steps from node to root. A null node gives 0. With a null
    // root the walk goes on until the parents run out, so leaf, middle and root count as 3.
    for (const Case& c : {Case{leaf, root, 2}, Case{middle, root, 1}, Case{root, root, 0}, Case{nullptr, root, 0},
                          Case{leaf, middle, 1}, Case{leaf, nullptr, 3}}) {
        // One outlet serves all cases, so each call has to replace the previous order rather than
        // add to it.
        outlet->SetUpdateOrder(c.node, c.root);
        EXPECT_EQ(outlet->UpdateOrder(), c.order);
    }
}

TEST_F(ChannelUberOutlet, LevelsBlendByCoverage) {
    struct Entry {
        float weight;
        uint32_t priority;
        cVector3f value;
    };
    // The value is compared only where ok is true, and factors names just the levels worth
    // checking, so the remaining levels go unchecked.
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        bool ok;
        cVector3f expected;
        float total;
        std::vector<std::pair<uint32_t, float>> factors;
    };
    // Levels are served from 8 downwards, and each leaves the uncovered remainder to those below.
    // In the second case level 5 weighs 0.3 + 0.3 = 0.6, so level 2 gets the factor 0.4, while the
    // total still adds the full weights to 1.6. In the third, only 0.5 is covered, so the factor
    // becomes 1 / 0.5 = 2 and the value comes out whole. A full top level leaves nothing, and the
    // hidden weight is not added to the total either.
    const Case cases[] = {
        {"one full channel", {{1.0f, 5, cVector3f(1.0f, 2.0f, 3.0f)}}, true, cVector3f(1.0f, 2.0f, 3.0f), 1.0f,
         {{5, 1.0f}}},
        {"partial level over a full one",
         {{0.3f, 5, cVector3f(1.0f, 0.0f, 0.0f)}, {0.3f, 5, cVector3f(0.0f, 1.0f, 0.0f)},
          {1.0f, 2, cVector3f(0.0f, 0.0f, 1.0f)}},
         true, cVector3f(0.3f, 0.3f, 0.4f), 1.6f, {{5, 1.0f}, {2, 0.4f}}},
        {"half a level is normalised", {{0.5f, 4, cVector3f(2.0f, 4.0f, 6.0f)}}, true, cVector3f(2.0f, 4.0f, 6.0f),
         0.5f, {{4, 2.0f}}},
        {"full top level hides the rest",
         {{1.0f, 8, cVector3f(9.0f, 9.0f, 9.0f)}, {1.0f, 5, cVector3f(1.0f, 0.0f, 0.0f)}}, true,
         cVector3f(9.0f, 9.0f, 9.0f), 1.0f, {{8, 1.0f}, {5, 0.0f}}},
        {"contributions under the threshold are left out",
         {{0.0007f, 5, cVector3f(100.0f, 0.0f, 0.0f)}, {1.0f, 2, cVector3f(0.0f, 0.0f, 1.0f)}}, true,
         cVector3f(0.0f, 0.0f, 1.0f), 1.0007f, {{5, 1.0f}, {2, 0.9993f}}},
        {"no weight at all", {{0.0f, 5, cVector3f(1.0f, 0.0f, 0.0f)}}, false, cVector3f(0.0f), 0.0f, {}},
    };
    // In the threshold case the faint channel would add 0.0007 * 100 = 0.07 to x, so leaving it
    // out is visible. It still uses up coverage, hence the factor 0.9993 for level 2. The result
    // must nevertheless be a full 1, as 0.9993 would miss it by more than kEps.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cChannelUberOutletXYZ> outlet(new cChannelUberOutletXYZ());
        std::vector<std::unique_ptr<Translation>> sources;
        for (const Entry& e : c.entries) {
            sources.push_back(TranslationAt(e.weight, e.value));
            outlet->AddBaseChannel(sources.back()->channel, e.priority, kInputChannelDirect);
        }
        // Starts at -1, which no expected vector contains, so a result that was never written
        // cannot pass.
        cVector3f out(-1.0f);
        EXPECT_EQ(outlet->ChannelData(0, &out), c.ok);
        if (c.ok) {
            ExpectVector(out, c.expected);
        }
        EXPECT_NEAR(outlet->TotalBaseWeight(), c.total, kEps);
        for (const auto& [level, factor] : c.factors) {
            EXPECT_NEAR(outlet->LevelFactors()[level], factor, kEps) << "level " << level;
        }
    }

    // The hidden level's list reads 0 even after an earlier preparation gave it weight.
    cKJAutoRefCount<cChannelUberOutletXYZ> outlet(new cChannelUberOutletXYZ());
    auto low = TranslationAt(1.0f, cVector3f(1.0f, 0.0f, 0.0f));
    // The top channel begins without weight, so the first preparation reaches level 3 and stores 1
    // there. Raising the weight to 1 then hides level 3, and the second preparation has to clear
    // the old entry instead of just skipping the level.
    auto top = TranslationAt(0.0f, cVector3f(0.0f, 1.0f, 0.0f));
    outlet->AddBaseChannel(low->channel, 3, kInputChannelDirect);
    outlet->AddBaseChannel(top->channel, 8, kInputChannelDirect);
    outlet->PrepareForBaseChannelBlender(0);
    EXPECT_EQ(outlet->BaseWeightList()[3], 1.0f);
    top->request.weight = 1.0f;
    outlet->PrepareForBaseChannelBlender(1);
    EXPECT_EQ(outlet->BaseWeightList()[8], 1.0f);
    EXPECT_EQ(outlet->BaseWeightList()[3], 0.0f);
    EXPECT_EQ(outlet->LevelFactors()[3], 0.0f);
}

// The request weight 0.8 is split by the weight channel's 0.25, which leaves 0.8 * 0.25 = 0.2 as
// the weight of level 4. Coverage still counts the full 0.8, so level 1 gets the factor 1 - 0.8 =
// 0.2. Both channels then contribute 0.2, and normalising turns that into half of each value.
TEST_F(ChannelUberOutlet, SplitWeightLeavesItsShareToLowerLevels) {
    cKJAutoRefCount<cChannelUberOutletXYZ> outlet(new cChannelUberOutletXYZ());
    Translation split(0.8f, kInputChannelShared);
    // A shared channel with a single frame stands in for a constant value. The returned reference
    // keeps the frames alive once the local one is gone.
    split.channel->mSharedChannel = [] {
        cKJAutoRefCount<cSharedChannelUniformFrames> frames(new cSharedChannelUniformFrames());
        frames->Init(cChannelTypeXYZ::GetChannelType(), 0);
        frames->AddFrame(animtest::Value(cChannelTypeXYZ::GetChannelType(), {1.0f, 0.0f, 0.0f}));
        return cKJAutoRefCount<cISharedChannel>(frames.operator->());
    }();
    split.channel->mWeightChannel1 = [] {
        cKJAutoRefCount<cSharedChannelUniformFrames> frames(new cSharedChannelUniformFrames());
        frames->Init(cChannelTypeF1::GetChannelType(), 0);
        frames->AddFrame(animtest::Value(cChannelTypeF1::GetChannelType(), {0.25f}));
        return cKJAutoRefCount<cISharedChannel>(frames.operator->());
    }();
    // Without this the weight channel would have no part in the expected 0.2.
    split.channel->mSplitWeight = true;
    auto low = TranslationAt(1.0f, cVector3f(0.0f, 1.0f, 0.0f));
    outlet->AddBaseChannel(split.channel, 4, kInputChannelShared);
    outlet->AddBaseChannel(low->channel, 1, kInputChannelDirect);
    cVector3f out;
    ASSERT_TRUE(outlet->ChannelData(0, &out));
    EXPECT_NEAR(outlet->BaseWeightList()[4], 0.2f, kEps);
    EXPECT_NEAR(outlet->LevelFactors()[4], 1.0f, kEps);
    EXPECT_NEAR(outlet->LevelFactors()[1], 0.2f, kEps);
    ExpectVector(out, cVector3f(0.5f, 0.5f, 0.0f));
}

TEST_F(ChannelUberOutlet, DeltasAddToTranslationsAndTurnRotationsByTheirWeight) {
    cKJAutoRefCount<cChannelUberOutletXYZ> translations(new cChannelUberOutletXYZ());
    auto base = TranslationAt(1.0f, cVector3f(1.0f, 2.0f, 3.0f));
    // A translation delta adds its value times its weight: 0.5 * 2 = 1, which moves x from 1 to 2.
    // The faint delta would add another 0.07 and has to be left out.
    auto delta = TranslationAt(0.5f, cVector3f(2.0f, 0.0f, 0.0f));
    auto faint = TranslationAt(0.0007f, cVector3f(100.0f, 0.0f, 0.0f));
    translations->AddBaseChannel(base->channel, 5, kInputChannelDirect);
    translations->AddDeltaChannel(delta->channel, 0);
    translations->AddDeltaChannel(faint->channel, 0);
    cVector3f moved;
    ASSERT_TRUE(translations->ChannelData(0, &moved));
    ExpectVector(moved, cVector3f(2.0f, 2.0f, 3.0f));

    struct Case {
        bool deltasFirst;
        cQuaternionf expected;
    };
    const float quarter = static_cast<float>(M_PI / 2);
    // The delta is a quarter turn at weight 0.5, so it contributes an eighth turn, written as
    // quarter / 2. Turns about different axes do not commute, which is why the two products differ
    // and show the order in which the outlet multiplied.
    cQuaternionf baseThenDelta = AboutAxis(0, quarter);
    baseThenDelta *= AboutAxis(2, quarter / 2);
    cQuaternionf deltaThenBase = AboutAxis(2, quarter / 2);
    deltaThenBase *= AboutAxis(0, quarter);
    for (const Case& c : {Case{true, deltaThenBase}, Case{false, baseThenDelta}}) {
        SCOPED_TRACE(c.deltasFirst ? "deltas first" : "base first");
        cKJAutoRefCount<cChannelUberOutletQ> outlet(new cChannelUberOutletQ());
        auto turned = RotationAt(1.0f, AboutAxis(0, quarter));
        auto half = RotationAt(0.5f, AboutAxis(2, quarter));
        // A delta without any turn must leave the result alone even at full weight.
        auto identity = RotationAt(1.0f, AboutAxis(1, 0.0f));
        outlet->AddBaseChannel(turned->channel, 5, kInputChannelDirect);
        outlet->AddDeltaChannel(half->channel, 1);
        outlet->AddDeltaChannel(identity->channel, 1);
        outlet->SetDeltaBaseOrder(c.deltasFirst);
        cQuaternionf out;
        ASSERT_TRUE(outlet->ChannelData(0, &out));
        ExpectQuaternion(out, c.expected);
    }
}

TEST_F(ChannelUberOutlet, RotationBaseChannelsSlerpByWeight) {
    cKJAutoRefCount<cChannelUberOutletQ> outlet(new cChannelUberOutletQ());
    // Equal weights of 0.5 between 0 and 1 radian about the same axis must give 0.5 radian.
    auto a = RotationAt(0.5f, AboutAxis(2, 0.0f));
    auto b = RotationAt(0.5f, AboutAxis(2, 1.0f));
    outlet->AddBaseChannel(a->channel, 5, kInputChannelDirect);
    outlet->AddBaseChannel(b->channel, 5, kInputChannelDirect);
    cQuaternionf out;
    ASSERT_TRUE(outlet->ChannelData(0, &out));
    ExpectQuaternion(out, AboutAxis(2, 0.5f));
    // Weights are read anew at each evaluation, so setting both to 0 after adding the channels
    // leaves nothing to blend and ChannelData returns false.
    a->request.weight = 0.0f;
    b->request.weight = 0.0f;
    EXPECT_FALSE(outlet->ChannelData(1, &out));
}

TEST_F(ChannelUberOutlet, IKInputBlendsByTheStageOneLists) {
    const float quarter = static_cast<float>(M_PI / 2);
    cKJAutoRefCount<cChannelUberOutletQ> outlet(new cChannelUberOutletQ());
    // The request weight 0.2 differs from every IK weight expected below, which shows that the IK
    // share comes from the stage-one lists instead.
    Rotation ik(0.2f, kInputChannelIK);
    ik.anim.ik = true;
    // The constructor already passed the animation on before ik was set, so it is set again with
    // the flag in place.
    ik.channel->SetActiveAnim(&ik.anim);
    ik.anim.solve = [&](int32_t) {
        ik.channel->mIKAngles[2] = quarter;
        return true;
    };
    auto other = RotationAt(1.0f, AboutAxis(0, 0.3f));
    outlet->AddBaseChannel(ik.channel, 8, kInputChannelIK);
    outlet->AddBaseChannel(other->channel, 5, kInputChannelDirect);
    // One entry per priority level, 0 to 8. The outlet reads these arrays at each evaluation, so
    // the test changes entries without passing the lists again, and the arrays must stay alive
    // while they are set.
    float list1[9] = {};
    float list2[9] = {};
    outlet->SetStage1BaseWeightList1(list1);
    outlet->SetStage1BaseWeightList2(list2);

    // Full IK coverage at the top level.
    list1[8] = 1.0f;
    cQuaternionf out;
    ASSERT_TRUE(outlet->ChannelData(0, &out));
    ExpectQuaternion(out, AboutAxis(2, quarter));
    EXPECT_NEAR(outlet->TotalBaseWeight(), 1.0f, kEps);
    EXPECT_NEAR(outlet->IKWeight(), 1.0f, kEps);
    // With level 8 fully covered by IK, nothing is left for the direct channel at level 5, so its
    // list entry reads 0.
    EXPECT_EQ(outlet->BaseWeightList()[5], 0.0f);

    // Half from the second list, half from the level-5 channel: halfway between both.
    list1[8] = 0.1f;
    list2[8] = 0.5f;
    ASSERT_TRUE(outlet->ChannelData(1, &out));
    EXPECT_NEAR(outlet->IKWeight(), 0.5f, kEps);
    ExpectQuaternion(out, nVXNumerics::Slerp(0.5f, AboutAxis(0, 0.3f), AboutAxis(2, quarter)));

    // Without the first list the second is ignored.
    outlet->SetStage1BaseWeightList1(nullptr);
    ASSERT_TRUE(outlet->ChannelData(2, &out));
    // The second list still holds 0.5 here, yet the IK weight must be 0 and the direct channel
    // alone decides the result.
    EXPECT_EQ(outlet->IKWeight(), 0.0f);
    ExpectQuaternion(out, AboutAxis(0, 0.3f));

    outlet->SetStage1BaseWeightList1(list1);
    list1[8] = 1.0f;
    // Brings the IK weight back to full first, so the 0 expected after the removal shows that
    // removing the channel resets it.
    ASSERT_TRUE(outlet->ChannelData(3, &out));
    outlet->RemoveBaseChannel(0);
    EXPECT_FALSE(outlet->HasIKInput());
    EXPECT_EQ(outlet->IKWeight(), 0.0f);
    // The first list is still set and still holds 1, but without an IK channel it must not take
    // any weight away from the direct one.
    ASSERT_TRUE(outlet->ChannelData(4, &out));
    ExpectQuaternion(out, AboutAxis(0, 0.3f));
}

// Runs the same setup with the switch off and on. Off, the solver's quarter turn about axis 2
// comes back unchanged. On, the delta is multiplied in ahead of it; SetDeltaBaseOrder is not
// called here, so this also fixes the default order as deltas first.
TEST_F(ChannelUberOutlet, DeltasReachTheIKSolutionOnlyWhenAsked) {
    const float quarter = static_cast<float>(M_PI / 2);
    for (bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "applied" : "not applied");
        cKJAutoRefCount<cChannelUberOutletQ> outlet(new cChannelUberOutletQ());
        Rotation ik(1.0f, kInputChannelIK);
        ik.anim.ik = true;
        ik.channel->SetActiveAnim(&ik.anim);
        ik.anim.solve = [&](int32_t) {
            ik.channel->mIKAngles[2] = quarter;
            return true;
        };
        auto delta = RotationAt(1.0f, AboutAxis(0, quarter));
        outlet->AddBaseChannel(ik.channel, 8, kInputChannelIK);
        outlet->AddDeltaChannel(delta->channel, 0);
        float list[9] = {};
        list[8] = 1.0f;
        outlet->SetStage1BaseWeightList1(list);
        outlet->SetApplyDeltaDataToIK(apply);
        cQuaternionf out;
        ASSERT_TRUE(outlet->ChannelData(0, &out));
        cQuaternionf expected = apply ? AboutAxis(0, quarter) : AboutAxis(2, quarter);
        if (apply) {
            // The delta about axis 0 is the left factor and the IK solution the right one;
            // swapping them would give a different rotation.
            expected *= AboutAxis(2, quarter);
        }
        ExpectQuaternion(out, expected);
    }
}

TEST_F(ChannelUberOutlet, OutletsAnswerTheirIdsNamesAndTypes) {
    cKJAutoRefCount<cIVXUnknown> q(VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletQ());
    cKJAutoRefCount<cIVXUnknown> xyz(VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletXYZ());
    cKJAutoRefCount<cIVXUnknown> attribute(VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletAttribute());
    // The object pointers here are plain ones, kept valid by the three references above.
    struct Case {
        cIVXUnknown* object;
        uint32_t clsid;
        uint32_t ownIID;
        const char* name;
        const char* typeName;
    };
    for (const Case& c : {Case{q, VXCOM_nVXSceneDBAnim_cChannelUberOutletQCLSID(), 0xEBB6BF80, "outlet_uber_Q",
                               "cChannelUberOutletQ"},
                          Case{xyz, VXCOM_nVXSceneDBAnim_cChannelUberOutletXYZCLSID(), 0x4BB92FEF, "outlet_uber_XYZ",
                               "cChannelUberOutletXYZ"},
                          Case{attribute, VXCOM_nVXSceneDBAnim_cChannelUberOutletAttributeCLSID(), 0x6CE2F848,
                               "outlet_uber_Attribute", "cChannelUberOutletAttribute"}}) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIChannelUberOutlet> outlet;
        ASSERT_TRUE(c.object->QueryInterface(0x0BB901DB, outlet.AsPPVoidParam()));
        cKJAutoRefCount<cIVXUnknown> own;
        ASSERT_TRUE(c.object->QueryInterface(c.ownIID, own.AsPPVoidParam()));
        // The extension must accept its own id, the shared outlet id and the extension interface
        // id, since a node may look it up by any of them. Clone gives null, so an outlet is not
        // duplicated this way.
        nVXSceneGraph::cIExtension* extension = outlet->AsIExtension();
        EXPECT_STREQ(extension->ExtensionName(), c.name);
        EXPECT_TRUE(extension->Supports(c.ownIID));
        EXPECT_TRUE(extension->Supports(0x0BB901DB));
        EXPECT_TRUE(extension->Supports(nVXSceneGraph::cIExtension::kIID));
        EXPECT_EQ(extension->Clone(), nullptr);
        // The persisted type info has to carry the same id as the class id function, tying a
        // stored name to the class that can be created for it.
        const cVXPersistTypeInfo info = extension->AsIVXPersistSerializableReferent()->TypeInfo();
        EXPECT_STREQ(info.name->ToChar(), c.typeName);
        EXPECT_EQ(info.typeId, c.clsid);
        EXPECT_EQ(info.version, 1u);
    }
    // The director makes every channel and outlet by class id.
    for (uint32_t clsid : {0x0BB543A3u, 0x6BB93007u, 0x8CE2E07Bu, 0x2BB6BFB3u, 0x4BB92FF3u, 0x6CE2F84Cu}) {
        cKJAutoRefCount<cIVXUnknown> made;
        EXPECT_TRUE(VXCOM()->GetClassObject(clsid, cIVXUnknown::kIID, made.AsPPVoidParam())) << clsid;
        EXPECT_NE(made, nullptr);
    }
    // The loop above uses literal ids, so these checks tie the id functions to the same numbers.
    EXPECT_EQ(VXCOM_nVXSceneDBAnim_cChannelUberOutletQCLSID(), 0x2BB6BFB3u);
    EXPECT_EQ(VXCOM_nVXSceneDBAnim_cChannelUberOutletXYZCLSID(), 0x4BB92FF3u);
    EXPECT_EQ(VXCOM_nVXSceneDBAnim_cChannelUberOutletAttributeCLSID(), 0x6CE2F84Cu);
}

TEST_F(ChannelUberOutlet, BoneOutletsWriteParentBeforeChild) {
    const float quarter = static_cast<float>(M_PI / 2);
    cKJAutoRefCount<cTransformNode> parent(new cTransformNode());
    cKJAutoRefCount<cTransformNode> child(new cTransformNode());
    parent->AddChild(child);
    // Starts the child at 1, so the 2 expected later can only have come from its outlet.
    child->SetTranslation(cVector3f(1.0f, 0.0f, 0.0f));

    cKJAutoRefCount<cChannelUberOutletQ> parentOutlet(new cChannelUberOutletQ());
    cKJAutoRefCount<cChannelUberOutletXYZ> childOutlet(new cChannelUberOutletXYZ());
    parent->AddExtension(parentOutlet);
    child->AddExtension(childOutlet);
    parentOutlet->SetUpdateOrder(parent, parent);
    childOutlet->SetUpdateOrder(child, parent);
    // The parent gets order 0 and the child 1; updating in that order means that the parent's new
    // rotation is already in place when the child is written.
    ASSERT_LT(parentOutlet->UpdateOrder(), childOutlet->UpdateOrder());

    auto turn = RotationAt(1.0f, AboutAxis(2, quarter));
    auto move = TranslationAt(1.0f, cVector3f(2.0f, 0.0f, 0.0f));
    parentOutlet->AddBaseChannel(turn->channel, 5, kInputChannelDirect);
    childOutlet->AddBaseChannel(move->channel, 5, kInputChannelDirect);
    parentOutlet->AnimUpdate(0);
    childOutlet->AnimUpdate(0);
    ExpectQuaternion(parent->Transform().Rotation(), AboutAxis(2, quarter));
    ExpectVector(child->Transform().Translation(), cVector3f(2.0f, 0.0f, 0.0f));
    // The child's local (2, 0, 0), turned a quarter about axis 2 by its parent, ends up at (0, 2,
    // 0) globally.
    ExpectVector(child->GlobalTransform().Translation(), cVector3f(0.0f, 2.0f, 0.0f));

    // Only delta channels: nothing is written.
    parentOutlet->RemoveBaseChannel(0);
    auto delta = RotationAt(1.0f, AboutAxis(0, quarter));
    parentOutlet->AddDeltaChannel(delta->channel, 0);
    parentOutlet->AnimUpdate(1);
    // The quarter turn from the first update must still be there: a delta alone has no base to act
    // on, and it would have turned the node about axis 0.
    ExpectQuaternion(parent->Transform().Rotation(), AboutAxis(2, quarter));
    parentOutlet->RemoveDeltaChannel(0);
    childOutlet->RemoveBaseChannel(0);
}

TEST_F(ChannelUberOutlet, OutletOnAPlainNodeBlendsButWritesNothing) {
    cKJAutoRefCount<cCompositionTreeNode> node(new cCompositionTreeNode());
    cKJAutoRefCount<cChannelUberOutletQ> outlet(new cChannelUberOutletQ());
    node->AddExtension(outlet);
    auto turn = RotationAt(1.0f, AboutAxis(1, 0.5f));
    outlet->AddBaseChannel(turn->channel, 5, kInputChannelDirect);
    outlet->AnimUpdate(0);
    // A plain node has no transform to write to, so after AnimUpdate the stored result is still
    // the identity. ChannelData does not depend on the node and gives the blended 0.5 radian.
    ExpectQuaternion(outlet->Result(), AboutAxis(1, 0.0f));
    cQuaternionf out;
    ASSERT_TRUE(outlet->ChannelData(0, &out));
    ExpectQuaternion(out, AboutAxis(1, 0.5f));
    outlet->RemoveBaseChannel(0);
}

// A node with an array attribute of named entries that records every write.
class ArrayNode final : public cCompositionTreeNode {
public:
    struct Write {
        uint32_t attribute;
        uint32_t index;
        uint32_t typeID;
        std::vector<float> values;
    };

    // The strings move into the member before the entries are built, so the c_str() pointers refer
    // to text that the node itself keeps. The entries must be rebuilt whenever the strings change.
    // No notification is sent from here; tests send it themselves.
    void SetEntries(std::vector<std::pair<std::string, std::string>> entries) {
        mStrings = std::move(entries);
        mEntries.clear();
        for (const auto& [group, name] : mStrings) {
            mEntries.push_back(cArrayAttributeEntryName{group.c_str(), name.c_str()});
        }
    }

    tArrayAttributeNameSequence ArrayAttributeNames(uint32_t attribute) const override {
        // For any other attribute both iterators start from null with a count of 0, which makes an
        // empty range.
        const cArrayAttributeEntryName* first = attribute == kMaterialFloat3 ? mEntries.data() : nullptr;
        const size_t count = attribute == kMaterialFloat3 ? mEntries.size() : 0;
        constexpr uint32_t stride = sizeof(cArrayAttributeEntryName);
        return {new cKJMemPtrIterator<cArrayAttributeEntryName>(first, stride),
                new cKJMemPtrIterator<cArrayAttributeEntryName>(first + count, stride)};
    }

    void WriteAttribute(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        // The type id is checked before the body is cast to a concrete event. A body of any other
        // type is still logged, but with an empty value list.
        Write write{attribute, index, body.TypeID(), {}};
        if (body.TypeID() == nVXEvent::cScalarEventFloat::kTypeID) {
            write.values = {static_cast<const nVXEvent::cScalarEventFloat&>(body).value};
        } else if (body.TypeID() == nVXEvent::cVector3fEvent::kTypeID) {
            const auto& v = static_cast<const nVXEvent::cVector3fEvent&>(body).value;
            write.values = {v[0], v[1], v[2]};
        }
        writes.push_back(write);
    }

    std::vector<Write> writes;

private:
    std::vector<std::pair<std::string, std::string>> mStrings;
    std::vector<cArrayAttributeEntryName> mEntries;
};

TEST_F(ChannelUberOutlet, AttributeOutletWritesEveryMatchingEntryAndFollowsItsNode) {
    cKJAutoRefCount<ArrayNode> first(new ArrayNode());
    // The name is compared as a whole and without case, and the group "*" accepts any group.
    // Entries 0 and 2 match; "gloss" is another name, and "tints" is longer than the name asked
    // for.
    first->SetEntries({{"skin", "Tint"}, {"cloth", "gloss"}, {"Cloth", "TINT"}, {"hair", "tints"}});
    cKJAutoRefCount<cChannelUberOutletAttribute> outlet(new cChannelUberOutletAttribute());
    outlet->SetNameAndGroup("tint", "*");
    outlet->SetAttributeGUID(kMaterialFloat3);
    outlet->SetNumSourceComponents(3);
    // Name, attribute and component count are set beforehand, because attaching to the node is
    // what looks up the matching indices here.
    first->AddExtension(outlet);
    EXPECT_EQ(outlet->AttributeIndices(), (std::vector<uint32_t>{0, 2}));

    Source<cChannelUberAttribute> source(1.0f);
    source.channel->SetNumSourceComponents(3);
    source.channel->mValue[0] = 0.25f;
    source.channel->mValue[1] = 0.5f;
    source.channel->mValue[2] = 0.75f;
    outlet->AddBaseChannel(source.channel, 4, kInputChannelDirect);
    outlet->AnimUpdate(0);
    // Two matches give two writes with the same three values. The index sent is the entry's own,
    // so the second write goes to 2 and not to 1.
    ASSERT_EQ(first->writes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first->writes[i].attribute, kMaterialFloat3);
        EXPECT_EQ(first->writes[i].typeID, 0x7B5B330Cu);
        EXPECT_EQ(first->writes[i].values, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    }
    EXPECT_EQ(first->writes[0].index, 0u);
    EXPECT_EQ(first->writes[1].index, 2u);

    // A named group matches without case too; the node's notification rebuilds the indices.
    outlet->SetNameAndGroup("TINT", "CLOTH");
    first->SetEntries({{"cloth", "tint"}, {"skin", "tint"}, {"cloth", "Tint"}, {"cloth", "tint"}});
    // The entries were replaced silently, so this notification is what makes the outlet search
    // again. Entry 1 has the right name but the group "skin", which leaves 0, 2 and 3.
    first->SendNotification(nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID, 0, nVXEvent::cNullEvent());
    EXPECT_EQ(outlet->AttributeIndices(), (std::vector<uint32_t>{0, 2, 3}));

    // Moved to a second node, the outlet leaves the first node's notification.
    cKJAutoRefCount<ArrayNode> second(new ArrayNode());
    second->SetEntries({{"cloth", "tint"}});
    first->RemoveExtension(outlet);
    second->AddExtension(outlet);
    const nVXEvent::cIConnectionManager* manager = nVXEvent::LookUpConnectionManager();
    ASSERT_NE(manager, nullptr);
    const uint32_t id = nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID;
    // Goes through cIExtension to select the base pointer under which the outlet's connection is
    // looked up.
    nVXEvent::cIAbstractBehaviorType* target = static_cast<nVXSceneGraph::cIExtension*>(outlet.operator->());
    EXPECT_FALSE(manager->AreConnected(static_cast<nVXSceneGraph::cICompositionTreeNode*>(first.operator->()), id,
                                       target, id));
    EXPECT_TRUE(manager->AreConnected(static_cast<nVXSceneGraph::cICompositionTreeNode*>(second.operator->()), id,
                                      target, id));
    EXPECT_EQ(outlet->AttributeIndices(), (std::vector<uint32_t>{0}));
    // Empties the first node and notifies from it. An outlet still listening there would search
    // again; the index list has to stay as the second node gave it.
    first->SetEntries({});
    first->SendNotification(id, 0, nVXEvent::cNullEvent());
    EXPECT_EQ(outlet->AttributeIndices(), (std::vector<uint32_t>{0}));

    // Drops the two earlier writes, so an empty log shows that the detached node received nothing
    // from this update.
    first->writes.clear();
    outlet->AnimUpdate(1);
    EXPECT_TRUE(first->writes.empty());
    ASSERT_EQ(second->writes.size(), 1u);

    // A component count outside 1 to 4 writes nothing; one component writes a scalar.
    outlet->SetNumSourceComponents(5);
    outlet->AnimUpdate(2);
    // The count is still 1 from the update before, so five components added no write.
    EXPECT_EQ(second->writes.size(), 1u);
    outlet->SetNumSourceComponents(1);
    outlet->AnimUpdate(3);
    ASSERT_EQ(second->writes.size(), 2u);
    EXPECT_EQ(second->writes[1].typeID, 0xBB22DD17u);
    // The channel still holds three values, but with one component only the first, 0.25, is sent.
    EXPECT_EQ(second->writes[1].values, (std::vector<float>{0.25f}));

    // Takes the channel and the outlet off while the source and both nodes still exist.
    outlet->RemoveBaseChannel(0);
    second->RemoveExtension(outlet);
}

} // namespace
