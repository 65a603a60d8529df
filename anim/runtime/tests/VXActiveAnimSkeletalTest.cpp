#include "anim/runtime/VXActiveAnimSkeletal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/resources/VXAnimRuntime.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/runtime/tests/RunningAnimTestSupport.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;
using runtimetest::cTestCharacter;
using runtimetest::tPlay;

class ActiveAnimSkeletal : public runtimetest::CharacterFixture {};

// The counted reference ends with this function, so the caller gets a borrowed pointer. It stays
// valid only while the bone itself keeps the extension attached, and callers must not release it.
nVXSceneGraph::cIBoneDataExtension* BoneData(nVXSceneGraph::cTransformNode* bone) {
    cKJAutoRefCount<nVXSceneGraph::cIBoneDataExtension> data;
    bone->QIExtension(nVXSceneGraph::cIBoneDataExtension::kIID, data.AsPPVoidParam(), nullptr);
    return data;
}

// The outlets of the kind on the node, in chain order.
template <typename Outlet> std::vector<Outlet*> Outlets(nVXSceneGraph::cTransformNode* node) {
    std::vector<Outlet*> found;
    for (nVXSceneGraph::cIExtension* e = node->Extensions(); e != nullptr; e = e->NextExtension()) {
        void* answer = nullptr;
        // QueryInterface stores the address as the interface asked for, which is why the cast from
        // void pointer must name that same Outlet type and no other.
        if (e->QueryInterface(Outlet::kIID, &answer) && answer != nullptr) {
            found.push_back(static_cast<Outlet*>(answer));
            // A successful query added a reference. Dropping it at once leaves borrowed pointers
            // in the vector, so an outlet that a later shutdown removes must not be reached
            // through an older result; tests call Outlets again after such a change.
            found.back()->Release();
        }
    }
    return found;
}

// The running animation of the kind that the queue's animation handler made for the request.
template <typename T, typename Interface = cIActiveAnimSkeletal>
T* Running(cTestCharacter& character, const cIChoreoRequest* request, uint32_t iid = Interface::kIID) {
    // Gives a borrowed pointer, or null when the queue has no animation handler, when no running
    // animation matches both request and interface id, or when the match is not of the concrete
    // class T. Interface must be the type that iid names, because the answer passes through a void
    // pointer.
    cKJAutoRefCount<cIChoreoHandlerAnim> handler;
    if (!character.queue->QIChoreoHandler(cIChoreoHandlerAnim::kIID, handler.AsPPVoidParam(), 0)) {
        return nullptr;
    }
    for (uint32_t i = 0; i < handler->NumActiveAnims(); ++i) {
        cIActiveAnim* animation = handler->ActiveAnim(i);
        void* answer = nullptr;
        // The request is compared first, so an animation of another request is never queried and
        // no reference is taken that would need releasing.
        if (animation->ChoreoRequest() == request && animation->QueryInterface(iid, &answer)) {
            Interface* typed = static_cast<Interface*>(answer);
            // Releases the reference from the query before returning; the animation lives on
            // through the handler that lists it.
            typed->Release();
            return dynamic_cast<T*>(typed);
        }
    }
    return nullptr;
}

// The rotation the shared channel itself gives at the tick (the channel's own evaluation as the oracle).
cQuaternionf ChannelRotation(const cISharedChannel* channel, float ticks) {
    cKJAutoRefCount<cIChannelData> data(new cChannelData());
    data->Init(cChannelTypeQ::GetChannelType());
    // Fresh zero hints on each call keep one evaluation from depending on an earlier one, so the
    // result is a function of the channel and the tick alone.
    uint32_t hints[4] = {0, 0, 0, 0};
    EXPECT_TRUE(channel->ChannelData(ticks, hints, data));
    // The four data values are taken in the order x, y, z, w, matching the identity written as 0,
    // 0, 0, 1 elsewhere in these tests.
    return cQuaternionf(cVector4f(data->Data(0), data->Data(1), data->Data(2), data->Data(3)));
}

TEST_F(ActiveAnimSkeletal, AnsweredIdsAndSetUpNames) {
    cKJAutoRefCount<cIActiveAnimSkeletal> animation =
        runtimetest::Create<cIActiveAnimSkeletal>(cActiveAnimSkeletal::kCLSID, cIActiveAnimSkeletal::kIID);
    ASSERT_NE(animation, nullptr);
    // Id 1 is the one that the counted classes below also answer for cIVXUnknown. The other two
    // are the base and the derived animation interface, so a caller can reach the object at any of
    // the three levels.
    for (uint32_t iid : {1u, cIActiveAnim::kIID, cIActiveAnimSkeletal::kIID}) {
        void* out = nullptr;
        EXPECT_TRUE(animation->QueryInterface(iid, &out)) << std::hex << iid;
        // Each successful query holds a reference that must be given back. Casting every answer
        // through cIActiveAnimSkeletal relies on all three ids yielding the same address.
        static_cast<cIVXUnknown*>(static_cast<cIActiveAnimSkeletal*>(out))->Release();
    }
    EXPECT_EQ(animation->UpdateOrder(), 0u);
    // The bones the set-up names by hash are these names of the skeleton.
    EXPECT_EQ(nKJSceneDBAnim::ComputeHashID("root_trans"), cActiveAnimSkeletal::kRootTransHashID);
    EXPECT_EQ(nKJSceneDBAnim::ComputeHashID("root_rot"), cActiveAnimSkeletal::kRootRotHashID);
    EXPECT_EQ(nKJSceneDBAnim::ComputeHashID("head"), cActiveAnimSkeletal::kHeadHashID);
    EXPECT_EQ(nKJSceneDBAnim::ComputeHashID("neck"), cActiveAnimSkeletal::kNeckHashID);
}

// Runs the editable and the packed form of one animation, each plain and mirrored, and compares
// the driven bone with the channel's own evaluation. With a single request of weight one no
// blending partner can alter the value, so the two must agree.
TEST_F(ActiveAnimSkeletal, OneRequestOfWeightOneCarriesTheChannelValueMirroredOnTheMirrorBone) {
    struct Case {
        const char* name;
        bool compact;
        bool mirrored;
    };
    const Case cases[] = {{"editable", false, false},
                          {"editable mirrored", false, true},
                          {"compact", true, false},
                          {"compact mirrored", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cTestCharacter character;
        // The axis is set on the right forearm because a mirrored channel for the left forearm
        // lands there. In the unmirrored cases the setting must have no effect, which the expected
        // axis of 0 confirms.
        BoneData(character.Bone("r_forearm"))->SetMirrorAxis(nVXSceneGraph::cIBoneDataExtension::kMirrorZ);
        auto channel = runtimetest::Rotation(
            "l_forearm",
            {{0.0f, {0.0f, 0.0f, 0.0f}}, {500.0f, {30.0f, 60.0f, 10.0f}}, {1000.0f, {90.0f, 0.0f, 45.0f}}});
        auto target = runtimetest::Target(1, "", {channel});
        cKJAutoRefCount<cIAnimResource> resource = runtimetest::Animation(1000.0f, {target});
        if (c.compact) {
            resource = runtimetest::Packed(resource);
        }
        tPlay play;
        play.mirrored = c.mirrored;
        auto request = runtimetest::Play(character.queue, resource, play);
        character.queue->AnimUpdate(0, 0, true, false, 0);
        // Tick 270 falls between the keys at 0 and 500, so the comparison covers an interpolated
        // rotation and not just a stored key. The assertion after it makes sure the request really
        // stands at that tick.
        character.queue->AnimUpdate(270, 0, true, false, 0);
        ASSERT_NEAR(request->CurrentDataSourceParam(), 270.0f, 1e-3f);

        // Taken from the resource and not from the local channel, since packing replaces the
        // resource and the oracle has to evaluate the channel that is actually played.
        const cISharedChannel* played = resource->AnimTarget(0)->SharedChannel(0);
        cQuaternionf expected = ChannelRotation(played, request->CurrentDataSourceParam());
        nVXSceneGraph::cTransformNode* driven = character.Bone(c.mirrored ? "r_forearm" : "l_forearm");
        nVXSceneGraph::cTransformNode* other = character.Bone(c.mirrored ? "l_forearm" : "r_forearm");
        if (c.mirrored) {
            // Mirrored about z: the other two vector components change sign.
            expected[0] = -expected[0];
            // For example, a rotation (x, y, z, w) becomes (-x, -y, z, w): the part about the
            // mirror axis and the scalar part are kept.
            expected[1] = -expected[1];
        }
        runtimetest::ExpectRotation(driven->Transform().Rotation(), expected);
        // The bone on the opposite side must keep the identity rotation and, as checked next,
        // carry no rotation outlet. A mirrored play moves the channel to the other side; it does
        // not drive both.
        runtimetest::ExpectRotation(other->Transform().Rotation(),
                                    cQuaternionf(cVector4f(0.0f, 0.0f, 0.0f, 1.0f)));
        EXPECT_TRUE(Outlets<cIChannelUberOutletQ>(other).empty());

        cActiveAnimSkeletal* skeletal =
            Running<cActiveAnimSkeletal>(character, request, cIActiveAnimSkeletal::kIID);
        ASSERT_NE(skeletal, nullptr);
        ASSERT_EQ(skeletal->NumUberChannels(), 1u);
        const cChannelUber* uber = skeletal->UberChannel(0);
        EXPECT_EQ(uber->mInputType, kInputChannelShared);
        EXPECT_EQ(uber->mMirror, c.mirrored);
        // Axis index 2 stands for z here, and a record that is not mirrored keeps 0.
        EXPECT_EQ(uber->mMirrorAxis, c.mirrored ? 2 : 0);
    }
}

// An outlet is shared per bone and per queue. Two plays on one queue add two base channels to one
// outlet, while a second queue on the same object node has to get an outlet of its own on the same
// bone.
TEST_F(ActiveAnimSkeletal, RunningAnimationsOfOneQueueShareAnOutletAnotherQueueGetsItsOwn) {
    cTestCharacter character;
    auto channel =
        runtimetest::Rotation("spine1", {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {0.0f, 90.0f, 0.0f}}});
    auto target = runtimetest::Target(1, "", {channel});
    auto resource = runtimetest::Animation(1000.0f, {target});
    auto first = runtimetest::Play(character.queue, resource);
    auto second = runtimetest::Play(character.queue, resource);
    nVXSceneGraph::cTransformNode* spine = character.Bone("spine1");
    std::vector<cIChannelUberOutletQ*> outlets = Outlets<cIChannelUberOutletQ>(spine);
    ASSERT_EQ(outlets.size(), 1u);
    EXPECT_EQ(outlets[0]->NumBaseChannels(), 2u);
    EXPECT_EQ(outlets[0]->ChoreoQueue(), static_cast<cIChoreoQueue*>(character.queue.operator->()));
    // The queue also lists the outlet, and as the only one it sits at index 0. Bone chain and
    // queue list must agree, because the outlet is looked up from both sides.
    EXPECT_EQ(character.queue->IndexOfChannelOutlet(outlets[0]), 0);
    EXPECT_EQ(outlets[0]->UpdateOrder(), 4); // spine1 lies four steps below the object node

    // A second queue on the same node builds its own outlet on the bone.
    cKJAutoRefCount<cChoreoQueue> other(new cChoreoQueue());
    character.object->AddExtension(other.operator->());
    // The bone map is built after the queue has been attached to the object node, and before
    // anything is played on it.
    other->InitBoneMap(false);
    auto third = runtimetest::Play(other, resource);
    // This animation is created and driven by hand, so the test itself decides when its channels
    // appear and disappear.
    cKJAutoRefCount<cActiveAnimSkeletal> skeletal(new cActiveAnimSkeletal());
    skeletal->SetChoreoRequest(third);
    skeletal->InitChannelNetwork();
    outlets = Outlets<cIChannelUberOutletQ>(spine);
    ASSERT_EQ(outlets.size(), 2u);
    // The sum is 2 from the first queue plus 1 from the second. Adding them avoids relying on
    // which outlet comes first in the node's extension chain.
    EXPECT_EQ(outlets[0]->NumBaseChannels() + outlets[1]->NumBaseChannels(), 3u);
    EXPECT_EQ(other->NumChannelOutlets(), 1u);
    EXPECT_EQ(other->ChannelOutlet(0)->NumBaseChannels(), 1u);
    // Shutting down the network removes the last channel from the second queue's outlet, and the
    // outlet then leaves both the bone and the queue. The first queue's outlet with its two
    // channels stays.
    skeletal->ShutdownChannelNetwork(true);
    EXPECT_EQ(Outlets<cIChannelUberOutletQ>(spine).size(), 1u);
    EXPECT_EQ(other->NumChannelOutlets(), 0u);
    // Teardown runs from the inside out: the network is already down, then the request is dropped,
    // then the queue is shut down, and last the queue is taken off the node.
    skeletal->SetChoreoRequest(nullptr);
    other->Shutdown(true);
    character.object->RemoveExtension(other.operator->());
}

// A shared channel that counts its evaluations and passes everything to a real channel.
class cCountingChannel final : public cISharedChannel {
public:
    // Keeps a counted reference to the wrapped channel, so the real channel lives at least as long
    // as the wrapper. Name, type, hash ids, duration and the static flag come from it, which lets
    // the set-up treat the wrapper like the real channel.
    explicit cCountingChannel(cISharedChannel* inner) : mInner(inner) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != cISharedChannel::kIID)) {
            return false;
        }
        *out = static_cast<cISharedChannel*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        if (--mCount == 0) {
            delete this;
            return 0;
        }
        return mCount;
    }
    bool ReadFrom(cIVXPersistReader*) override { return false; }
    cVXPersistTypeInfo TypeInfo() const override { return mInner->TypeInfo(); }
    bool WriteTo(cIVXPersistWriter*) const override { return false; }
    cIVXPersistResource2* Resource() override { return nullptr; }
    void Init(cIChannelType* type, uint32_t guid) override { mInner->Init(type, guid); }
    // The inner channel is not told about the target that the wrapper joins; the wrapper alone
    // takes part in the resource.
    void SetAnimTarget(cIAnimTarget*) override {}
    void SetName(const char* name) override { mInner->SetName(name); }
    void SetIKChainName(const char* name) override { mInner->SetIKChainName(name); }
    void SetIKChainIndex(int32_t) override {}
    bool ComputeIsDataStatic() override { return mInner->ComputeIsDataStatic(); }
    void OptimizeStaticData() override {}
    void ClampToZero(float, float, float, bool) override {}
    cIChannelType* ChannelType() const override { return mInner->ChannelType(); }
    uint32_t AttributeGUID() const override { return mInner->AttributeGUID(); }
    bool ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const override {
        // Both overloads count, so an evaluation is noticed whether the caller asks for generic
        // channel data or for a quaternion with coherency data.
        ++calls;
        return mInner->ChannelData(ticks, hints, out);
    }
    bool ChannelData(float ticks, uint32_t* hints, cRotationTemporalCoherencyData* coherency,
                     float* quaternion) const override {
        ++calls;
        return mInner->ChannelData(ticks, hints, coherency, quaternion);
    }
    const char* Name() const override { return mInner->Name(); }
    void NameMirror(cIVXString& mirror) const override { mInner->NameMirror(mirror); }
    uint32_t HashID() const override { return mInner->HashID(); }
    uint32_t MirrorHashID() const override { return mInner->MirrorHashID(); }
    // Along with the two methods after it, reports that the channel belongs to no IK chain,
    // whatever chain name has been forwarded to the inner channel.
    const char* IKChainName() const override { return ""; }
    int32_t IKChainIndex() const override { return -1; }
    cIIKChain* IKChain() const override { return nullptr; }
    float DurationTicks() const override { return mInner->DurationTicks(); }
    bool IsBaseDataReturned() const override { return mInner->IsBaseDataReturned(); }
    bool IsDataStatic() const override { return mInner->IsDataStatic(); }

    // Mutable because the evaluation methods are const and still have to count.
    mutable int calls = 0;

private:
    // Private, so the object cannot be placed on the stack or deleted directly; it ends when
    // Release brings the count to 0.
    ~cCountingChannel() = default;

    // A new object starts at 0 and belongs to nobody until the first holder adds a reference, so
    // it should go straight into a counted pointer.
    uint32_t mCount = 0;
    cKJAutoRefCount<cISharedChannel> mInner;
};

// A channel whose value never changes is folded into one stored rotation during set-up. The test
// counts evaluations to show that later updates reuse that value instead of sampling again.
TEST_F(ActiveAnimSkeletal, StaticRotationIsSampledOnceWithJointOrientationThenHeading) {
    cTestCharacter character;
    nVXSceneGraph::cIBoneDataExtension* data = BoneData(character.Bone("spine0"));
    const float s = std::sin(0.3f);
    // A quaternion holds half angles, so sine and cosine of 0.3 describe a turn of 0.6 radians
    // about x.
    const cQuaternionf joint(cVector4f(s, 0.0f, 0.0f, std::cos(0.3f)));
    data->SetJointOrientation(joint);
    data->SetHeadingOffsetAxis(nVXSceneGraph::cIBoneDataExtension::kHeadingZ);
    // Both keys hold the same angles, which is what makes the channel static; the assertion below
    // guards that condition before the rest relies on it.
    auto inner =
        runtimetest::Rotation("spine0", {{0.0f, {0.0f, 40.0f, 0.0f}}, {1000.0f, {0.0f, 40.0f, 0.0f}}});
    ASSERT_TRUE(inner->IsDataStatic());
    cKJAutoRefCount<cCountingChannel> counted(new cCountingChannel(inner));
    auto target = runtimetest::Target(1, "", {counted.operator->()});
    auto resource = runtimetest::Animation(1000.0f, {target});
    tPlay play;
    play.headingOffset = 0.8f;
    auto request = runtimetest::Play(character.queue, resource, play);

    cActiveAnimSkeletal* skeletal =
        Running<cActiveAnimSkeletal>(character, request, cIActiveAnimSkeletal::kIID);
    ASSERT_NE(skeletal, nullptr);
    ASSERT_EQ(skeletal->NumUberChannels(), 1u);
    // The const is cast away just to call the conversion to the rotation record; the record is
    // only read afterwards.
    const cChannelUberQ* uber = const_cast<cChannelUber*>(skeletal->UberChannel(0))->AscChannelUberQ();
    ASSERT_NE(uber, nullptr);
    EXPECT_EQ(uber->mInputType, kInputChannelStatic);
    EXPECT_EQ(uber->mHeadingOffsetAxis, 2);
    // The count is already 1 here, before the test has run any update of its own, so the single
    // evaluation belongs to starting the animation.
    EXPECT_EQ(counted->calls, 1);
    // The value at tick 0, then the joint orientation, then the heading about z.
    cQuaternionf expected = ChannelRotation(inner, 0.0f);
    expected *= joint;
    // The play's heading offset of 0.8 radians appears as its half angle 0.4. The order matters,
    // because turns about x and z do not commute: joint orientation first, then heading.
    expected *= cQuaternionf(cVector4f(0.0f, 0.0f, std::sin(0.4f), std::cos(0.4f)));
    runtimetest::ExpectRotation(uber->mValue, expected);

    for (int32_t ticks : {0, 100, 400, 900}) {
        character.queue->AnimUpdate(ticks, 0, true, false, 0);
    }
    // Four updates at different ticks have left the count at 1, so the bone's rotation checked
    // next comes from the stored value.
    EXPECT_EQ(counted->calls, 1);
    runtimetest::ExpectRotation(character.Bone("spine0")->Transform().Rotation(), expected);
}

// One base channel on the root bone yields two records, one for the object node and one for the
// bone, and the delta channel yields a third. That makes the expected total of 3.
TEST_F(ActiveAnimSkeletal, RootChannelsDriveTheObjectAndTheBoneDeltaChannelsGetNoBaseSettings) {
    cTestCharacter character;
    // The object record depends on the queue driving the object's transform, so this is required
    // before any record is counted.
    ASSERT_TRUE(character.queue->IsObjectTransformActive());
    auto root =
        runtimetest::Translation("root_trans", {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {0.0f, 2.0f, 0.0f}}});
    // The last argument is what turns this into a delta channel; the matching record is checked
    // below to be no base channel.
    auto delta = runtimetest::Translation("l_hand",
                                          {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {1.0f, 0.0f, 0.0f}}}, false);
    auto target = runtimetest::Target(1, "", {root, delta});
    auto resource = runtimetest::Animation(1000.0f, {target});
    tPlay play;
    play.headingOffset = 0.5f;
    auto request = runtimetest::Play(character.queue, resource, play);
    cActiveAnimSkeletal* skeletal =
        Running<cActiveAnimSkeletal>(character, request, cIActiveAnimSkeletal::kIID);
    ASSERT_NE(skeletal, nullptr);
    ASSERT_EQ(skeletal->NumUberChannels(), 3u);

    // The root channel: first on the object node, then on the bone with the root delta applied.
    const cChannelUber* onObject = skeletal->UberChannel(0);
    const cChannelUber* onBone = skeletal->UberChannel(1);
    EXPECT_EQ(onObject->mInputType, kInputChannelObject);
    EXPECT_FALSE(onObject->mApplyRootDelta);
    EXPECT_EQ(onBone->mInputType, kInputChannelShared);
    EXPECT_TRUE(onBone->mApplyRootDelta);
    EXPECT_FALSE(onBone->mRootDeltaFromTranslation);
    std::vector<cIChannelUberOutletXYZ*> objectOutlets = Outlets<cIChannelUberOutletXYZ>(character.object);
    std::vector<cIChannelUberOutletXYZ*> boneOutlets =
        Outlets<cIChannelUberOutletXYZ>(character.Bone("root_trans"));
    ASSERT_EQ(objectOutlets.size(), 1u);
    ASSERT_EQ(boneOutlets.size(), 1u);
    EXPECT_EQ(objectOutlets[0]->IndexOfBaseChannel(onObject), 0);
    EXPECT_EQ(boneOutlets[0]->IndexOfBaseChannel(onBone), 0);
    // The record on the root bone carries the queue, whereas the delta record below has none, in
    // line with only the former applying the root delta.
    EXPECT_EQ(onBone->mChoreoQueue, static_cast<cIChoreoQueue*>(character.queue.operator->()));

    // The delta channel: a delta record without root, stretch or heading settings.
    const cChannelUber* hand = skeletal->UberChannel(2);
    std::vector<cIChannelUberOutletXYZ*> handOutlets =
        Outlets<cIChannelUberOutletXYZ>(character.Bone("l_hand"));
    ASSERT_EQ(handOutlets.size(), 1u);
    EXPECT_EQ(handOutlets[0]->NumBaseChannels(), 0u);
    EXPECT_EQ(handOutlets[0]->IndexOfDeltaChannel(hand), 0);
    EXPECT_FALSE(hand->mIsBase);
    EXPECT_FALSE(hand->mApplyRootDelta);
    EXPECT_EQ(hand->mChoreoQueue, nullptr);
    // The play has a heading offset of 0.5, yet the delta record shows 3, which lies outside the
    // axis indices 0 to 2 and so selects no axis.
    EXPECT_EQ(hand->mHeadingOffsetAxis, 3);

    // A resource with only non-skeletal targets builds nothing here.
    auto attribute =
        runtimetest::Rotation("spine1", {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {0.0f, 90.0f, 0.0f}}});
    auto plain = runtimetest::Target(7, "*", {attribute});
    auto other = runtimetest::Animation(1000.0f, {plain});
    auto otherRequest = runtimetest::Play(character.queue, other);
    // A separate animation is initialised directly, so the zero counts below describe the skeletal
    // set-up alone and not whatever else the queue runs for the request.
    cKJAutoRefCount<cActiveAnimSkeletal> direct(new cActiveAnimSkeletal());
    direct->SetChoreoRequest(otherRequest);
    direct->InitChannelNetwork();
    EXPECT_EQ(direct->NumUberChannels(), 0u);
    EXPECT_TRUE(Outlets<cIChannelUberOutletQ>(character.Bone("spine1")).empty());
    direct->SetChoreoRequest(nullptr);
}

// Covers two reasons for leaving a channel out: its bone does not exist, or its outlet object
// cannot be created. Either way the set-up carries on with the remaining channels, and the same
// animation can be initialised again once creation works.
TEST_F(ActiveAnimSkeletal, AChannelWhoseOutletCannotBeMadeIsSkipped) {
    cTestCharacter character(false);
    auto channel =
        runtimetest::Rotation("spine2", {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {0.0f, 90.0f, 0.0f}}});
    auto missing =
        runtimetest::Rotation("tail", {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {0.0f, 90.0f, 0.0f}}});
    auto target = runtimetest::Target(1, "", {missing, channel});
    auto resource = runtimetest::Animation(1000.0f, {target});
    auto request = runtimetest::Play(character.queue, resource);
    cKJAutoRefCount<cActiveAnimSkeletal> skeletal(new cActiveAnimSkeletal());
    skeletal->SetChoreoRequest(request);
    // Without a framework the director tree has no COM object and nothing can be created: the channel is
    // left out, like a missing bone.
    // The channel types are shared instances made on first use; make the one the set-up asks for first.
    ASSERT_NE(cChannelTypeF1::GetChannelType(), nullptr);
    KJSetFramework(nullptr);
    // Clearing the framework is not enough while the director still remembers the COM object. Both
    // have to go before VXCOM gives null, which the next line asserts.
    KJGetCOMDllDirector()->ForgetCOMObject(&mFramework.COM());
    ASSERT_EQ(VXCOM(), nullptr);
    skeletal->InitChannelNetwork();
    // The framework is restored before the results are checked, so a failing check cannot leave
    // later code without it.
    KJSetFramework(&mFramework);
    ASSERT_NE(VXCOM(), nullptr);
    // Neither channel has a record: one lacks its bone and the other its outlet. The queue must
    // also list no outlet, so the failed attempt leaves no half-built entry behind.
    EXPECT_EQ(skeletal->NumUberChannels(), 0u);
    EXPECT_TRUE(Outlets<cIChannelUberOutletQ>(character.Bone("spine2")).empty());
    EXPECT_EQ(character.queue->NumChannelOutlets(), 0u);
    // With it, the same request builds the one channel whose bone exists.
    skeletal->InitChannelNetwork();
    // Two channels are in the target, but the skeleton has no tail bone, so one record remains,
    // the one for spine2.
    EXPECT_EQ(skeletal->NumUberChannels(), 1u);
    EXPECT_EQ(Outlets<cIChannelUberOutletQ>(character.Bone("spine2")).size(), 1u);
    skeletal->ShutdownChannelNetwork(true);
    skeletal->SetChoreoRequest(nullptr);
}

// A counted object answering one interface beside cIVXUnknown.
template <class Interface> class cCounted : public Interface {
public:
    // Accepts the interface's own id and 1; a null out pointer or any other id gives false without
    // touching the count or the output.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != Interface::kIID)) {
            return false;
        }
        *out = static_cast<Interface*>(this);
        this->AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        if (--mCount == 0) {
            delete this;
            return 0;
        }
        return mCount;
    }
    // Virtual because Release deletes through this base class; without it the names and target
    // references held by the derived classes would not be destroyed.
    virtual ~cCounted() = default;

private:
    uint32_t mCount = 0;
};

// An IK target of the object's own skeleton: the bone, translation, rotation and contact hash ids.
class cTestIKTarget final : public cCounted<cIIKTarget> {
public:
    // Stores only hash ids, since the lookups in these tests go by hash. The name getters return
    // empty strings and the setters do nothing, so the four ids stay fixed after construction.
    cTestIKTarget(const char* bone, const char* translation, const char* rotation, const char* contact)
        : mBone(nKJSceneDBAnim::ComputeHashID(bone)),
          mTranslation(nKJSceneDBAnim::ComputeHashID(translation)),
          mRotation(nKJSceneDBAnim::ComputeHashID(rotation)),
          mContact(nKJSceneDBAnim::ComputeHashID(contact)) {}
    void SetIKChain(cIIKChain*) override {}
    void SetTargetType(tTargetType) override {}
    void SetBoneName(const char*) override {}
    void SetRotationName(const char*) override {}
    void SetRotationName2(const char*) override {}
    void SetTranslationName(const char*) override {}
    void SetContactName(const char*) override {}
    cIIKChain* IKChain() const override { return nullptr; }
    tTargetType TargetType() const override { return kObjectNode; }
    const char* BoneName() const override { return ""; }
    const char* BoneNameMirror() const override { return ""; }
    const char* RotationName() const override { return ""; }
    const char* RotationName2() const override { return ""; }
    const char* TranslationName() const override { return ""; }
    const char* ContactName() const override { return ""; }
    uint32_t BoneHashID() const override { return mBone; }
    // Gives the same bone for mirrored play, so this target does not distinguish the two sides.
    uint32_t MirrorBoneHashID() const override { return mBone; }
    uint32_t TranslationHashID() const override { return mTranslation; }
    uint32_t RotationHashID() const override { return mRotation; }
    uint32_t RotationHashID2() const override { return 0; }
    uint32_t ContactHashID() const override { return mContact; }
    bool UsesSharedChannel(uint32_t, uint32_t) const override { return false; }
    bool UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t) const override { return false; }

private:
    uint32_t mBone;
    uint32_t mTranslation;
    uint32_t mRotation;
    uint32_t mContact;
};

// An IK chain with a weight channel and targets, answering the channel questions by the chains' rules.
class cTestIKChain final : public cCounted<cIIKChain> {
public:
    // The chain's name is kept as text and hashed on request, while the weight channel's name is
    // hashed once here and compared in UsesSharedChannel.
    cTestIKChain(const char* name, const char* weight)
        : mName(name), mWeight(nKJSceneDBAnim::ComputeHashID(weight)) {}
    void SetAnimTarget(cIAnimTarget*) override {}
    void SetName(const char*) override {}
    void SetBeginBoneName(const char*) override {}
    void SetEndBoneName(const char*) override {}
    void SetTwistVectorBoneName(const char*) override {}
    void SetIKWeightName(const char*) override {}
    void RemoveIKTarget(uint32_t) override {}
    cIAnimTarget* AnimTarget() const override { return nullptr; }
    int32_t IndexOfIKTarget(const cIIKTarget*) const override { return -1; }
    void SetTwistVectorName(const char*) override {}
    void SetNameHashID(uint32_t) override {}
    void SetNameMirrorHashID(uint32_t) override {}
    void SetBeginBoneHashID(uint32_t) override {}
    void SetEndBoneHashID(uint32_t) override {}
    void SetBeginBoneMirrorHashID(uint32_t) override {}
    void SetEndBoneMirrorHashID(uint32_t) override {}
    void SetIKStrategy(cIIKStrategy*) override {}
    // The list takes its own counted reference, so a target stays alive after the caller's
    // temporary pointer has gone.
    void AddIKTarget(cIIKTarget* target) override { mTargets.emplace_back(target); }
    const char* Name() const override { return mName.c_str(); }
    const char* NameMirror() const override { return mName.c_str(); }
    const char* BeginBoneName() const override { return ""; }
    const char* BeginBoneNameMirror() const override { return ""; }
    const char* EndBoneName() const override { return ""; }
    const char* EndBoneNameMirror() const override { return ""; }
    const char* TwistVectorName() const override { return ""; }
    const char* TwistVectorBoneName() const override { return ""; }
    const char* IKWeightName() const override { return ""; }
    uint32_t NameHashID() const override { return nKJSceneDBAnim::ComputeHashID(mName.c_str()); }
    uint32_t NameMirrorHashID() const override { return NameHashID(); }
    uint32_t BeginBoneHashID() const override { return 0; }
    uint32_t EndBoneHashID() const override { return 0; }
    uint32_t BeginBoneMirrorHashID() const override { return 0; }
    uint32_t EndBoneMirrorHashID() const override { return 0; }
    uint32_t TwistVectorHashID() const override { return 0; }
    uint32_t TwistVectorBoneHashID() const override { return 0; }
    uint32_t TwistVectorMirrorBoneHashID() const override { return 0; }
    uint32_t IKWeightHashID() const override { return mWeight; }
    cIIKStrategy* IKStrategy() const override { return nullptr; }
    // Returns a borrowed pointer without a range check; the index must be below NumIKTargets.
    cIIKTarget* IKTarget(uint32_t index) const override { return mTargets[index]; }
    uint32_t NumIKTargets() const override { return static_cast<uint32_t>(mTargets.size()); }
    bool DoesIKRequireTarget(cIIKTarget::tTargetType) const override { return true; }
    // Tells whether the chain consumes a channel, judged by name hash and attribute together. With
    // the chain built below, l_hand matches as translation and as orientation, since the target
    // uses that name for both, while the orientation channel of l_forearm matches nothing and
    // gives false.
    bool UsesSharedChannel(uint32_t hash, uint32_t guid) const override {
        if (guid == cActiveAnimSkeletal::kIKWeightGUID && hash == mWeight) {
            return true;
        }
        for (const auto& t : mTargets) {
            if ((guid == cActiveAnimSkeletal::kBoneOrientationGUID && hash == t->RotationHashID()) ||
                (guid == cActiveAnimSkeletal::kBoneTranslationGUID && hash == t->TranslationHashID()) ||
                (guid == cActiveAnimSkeletal::kIKContactGUID && hash == t->ContactHashID())) {
                return true;
            }
        }
        return false;
    }
    bool UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t) const override { return false; }

private:
    std::string mName;
    uint32_t mWeight;
    std::vector<cKJAutoRefCount<cIIKTarget>> mTargets;
};

// Plays one chain twice, with the target's bone present and then absent. The first case expects
// the target's own translation and rotation as IK inputs; the second falls back to the channel
// that belongs to the chain.
TEST_F(ActiveAnimSkeletal, IKChainsGetWeightAndContactChannelsOnTheTargetBoneOrPlayTheirOwnChannels) {
    struct Case {
        const char* name;
        const char* bone;
        bool found;
    };
    for (const Case& c :
         {Case{"target bone found", "l_hand", true}, Case{"target bone missing", "l_claw", false}}) {
        SCOPED_TRACE(c.name);
        cTestCharacter character;
        auto weight =
            runtimetest::Channel(cChannelTypeF1::GetChannelType(), cActiveAnimSkeletal::kIKWeightGUID,
                                 "l_arm_weight", {{0.0f, {1.0f}}});
        auto contact =
            runtimetest::Channel(cChannelTypeF1::GetChannelType(), cActiveAnimSkeletal::kIKContactGUID,
                                 "l_hand_contact", {{0.0f, {0.5f}}});
        auto reach =
            runtimetest::Translation("l_hand", {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {0.3f, 0.0f, 0.0f}}});
        auto turn =
            runtimetest::Rotation("l_hand", {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {0.0f, 45.0f, 0.0f}}});
        auto forearm =
            runtimetest::Rotation("l_forearm", {{0.0f, {0.0f, 0.0f, 0.0f}}, {1000.0f, {10.0f, 0.0f, 0.0f}}});
        // Links the forearm channel to the chain by name. The chain itself joins the target only
        // later, and the assertion on IKChain checks that the name has been resolved before
        // anything is played.
        forearm->SetIKChainName("l_arm_ik");
        cKJAutoRefCount<cTestIKChain> chain(new cTestIKChain("l_arm_ik", "l_arm_weight"));
        // The temporary counted pointer holds the new target until the chain has stored its own
        // reference.
        chain->AddIKTarget(
            cKJAutoRefCount<cIIKTarget>(new cTestIKTarget(c.bone, "l_hand", "l_hand", "l_hand_contact")));
        // Weight, contact, reach and turn are all claimed by the chain, so none of them becomes an
        // ordinary channel of its own, even though the l_hand bone exists in both cases.
        auto target = runtimetest::Target(1, "", {weight, contact, reach, turn, forearm});
        target->AddIKChain(chain);
        auto resource = runtimetest::Animation(1000.0f, {target});
        ASSERT_EQ(forearm->IKChain(), static_cast<cIIKChain*>(chain.operator->()));
        auto request = runtimetest::Play(character.queue, resource);
        cActiveAnimSkeletal* skeletal = Running<cActiveAnimSkeletal>(character, request);
        ASSERT_NE(skeletal, nullptr);
        // First the forward-kinematics channel of the chain, weighted by the chain's weight channel.
        ASSERT_EQ(skeletal->NumUberChannels(), c.found ? 3u : 2u);
        // The forearm record comes first in both cases. Adding the target's two records gives 3,
        // and adding the single fallback record gives 2.
        const cChannelUber* fk = skeletal->UberChannel(0);
        EXPECT_EQ(fk->mSharedChannel, static_cast<cISharedChannel*>(forearm.operator->()));
        EXPECT_EQ(fk->mInputType, kInputChannelShared);
        EXPECT_EQ(fk->mWeightChannel1, static_cast<cISharedChannel*>(weight.operator->()));
        EXPECT_FALSE(fk->mSplitWeight);
        // Both nodes are converted to the composition tree interface first, so the anchor and
        // frame comparisons below are between pointers of one type.
        nVXSceneGraph::cICompositionTreeNode* hand = character.Bone("l_hand");
        nVXSceneGraph::cICompositionTreeNode* object = character.object.operator->();
        if (c.found) {
            // The target's translation and rotation, anchored at the target bone in the object's frame.
            const cChannelUber* translation = skeletal->UberChannel(1);
            const cChannelUber* rotation = skeletal->UberChannel(2);
            EXPECT_EQ(translation->mSharedChannel, static_cast<cISharedChannel*>(reach.operator->()));
            EXPECT_EQ(rotation->mSharedChannel, static_cast<cISharedChannel*>(turn.operator->()));
            for (const cChannelUber* ik : {translation, rotation}) {
                // These inputs use two weight channels: the chain's weight first and the target's
                // contact second. The forearm record above has the same first weight but is not
                // split.
                EXPECT_EQ(ik->mInputType, kInputChannelSharedDual);
                EXPECT_TRUE(ik->mSplitWeight);
                EXPECT_EQ(ik->mWeightChannel1, static_cast<cISharedChannel*>(weight.operator->()));
                EXPECT_EQ(ik->mWeightChannel2, static_cast<cISharedChannel*>(contact.operator->()));
                EXPECT_EQ(ik->mAnchorNode, hand);
                EXPECT_EQ(ik->mFrameNode, object);
                EXPECT_FALSE(ik->mApplyRootDelta);
            }
        } else {
            // Without the target's bone the chain plays its own channels as IK inputs.
            const cChannelUber* own = skeletal->UberChannel(1);
            EXPECT_EQ(own->mSharedChannel, static_cast<cISharedChannel*>(forearm.operator->()));
            EXPECT_EQ(own->mInputType, kInputChannelSharedDual);
            EXPECT_EQ(own->mWeightChannel2, static_cast<cISharedChannel*>(contact.operator->()));
            // With no target bone there is nothing to anchor to. The record applies the root delta
            // instead, derived from the translation, which the anchored records do not do.
            EXPECT_EQ(own->mAnchorNode, nullptr);
            EXPECT_TRUE(own->mApplyRootDelta);
            EXPECT_TRUE(own->mRootDeltaFromTranslation);
        }
    }
}

} // namespace
