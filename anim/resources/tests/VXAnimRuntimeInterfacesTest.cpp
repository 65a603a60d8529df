#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "anim/resources/VXActiveAnim.h"
#include "anim/resources/VXAnimRuntime.h"
#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/tests/AnimSystemStandIn.h"

// The runtime interfaces are headers only: these tests pin their ids and the slot order that stored
// objects and peers rely on, and show with small stand-ins that the headers can be implemented.
namespace {

using namespace nVXSceneDBAnim;

TEST(AnimRuntimeInterfaces, IdsAndValuesAreThoseOfTheRuntime) {
    struct Case {
        const char* name;
        uint32_t actual;
        uint32_t expected;
    };
    // Ids and enumerators share one table as unsigned 32-bit values, hence the casts on the tick
    // and look state constants. kNeverEndingTicks, 0x7FFFFF00, is 255 below the largest signed
    // 32-bit value, so it stays positive as an int32_t.
    const Case cases[] = {
        {"cIIKChain", cIIKChain::kIID, 0x1D55B138},
        {"cIKChain", cIIKChain::kCLSID, 0x7D55B13E},
        {"cIIKTarget", cIIKTarget::kIID, 0xEB2A8DFB},
        {"cIKTarget", cIIKTarget::kCLSID, 0xEB2A8E03},
        {"cIIKStrategy", cIIKStrategy::kIID, 0xC8EE76BF},
        {"cIChoreoQueue", cIChoreoQueue::kIID, 0x1AFF3BD4},
        {"cChoreoQueue", cIChoreoQueue::kCLSID, 0xDAFF3BDA},
        {"cIChoreoRequestAnim", cIChoreoRequestAnim::kIID, 0xC9DE69AD},
        {"cIChoreoRequestLoco", cIChoreoRequestLoco::kIID, 0xDC1D0085},
        {"cIChoreoRequestLookAt", cIChoreoRequestLookAt::kIID, 0x0A6F2E8D},
        {"cIActiveAnim", cIActiveAnim::kIID, 0x5B008A36},
        {"cIActiveAnimSkeletal", cIActiveAnimSkeletal::kIID, 0x5C15462C},
        {"cIActiveAnimIK", cIActiveAnimIK::kIID, 0xFD558FF3},
        {"cIActiveAnimLookAt", cIActiveAnimLookAt::kIID, 0x6A6FD04D},
        {"cISceneDBAnimSystem", cISceneDBAnimSystem::kIID, 0xFAFEED6C},
        {"animation system service", cISceneDBAnimSystem::kServiceID, 0xBAFEED76},
        {"kChoreoTypeAnim", cIChoreoRequest::kChoreoTypeAnim, 1},
        {"kChoreoTypeLoco", cIChoreoRequest::kChoreoTypeLoco, 2},
        {"kChoreoTypeLookAt", cIChoreoRequest::kChoreoTypeLookAt, 4},
        {"kNeverEndingTicks", static_cast<uint32_t>(cIChoreoRequest::kNeverEndingTicks), 0x7FFFFF00},
        {"kLookStateInactive", static_cast<uint32_t>(cIChoreoRequestLookAt::kLookStateInactive), 9900},
        {"kLookStateDoneEarly", static_cast<uint32_t>(cIChoreoRequestLookAt::kLookStateDoneEarly), 9906},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

// The checks run at compile time: a changed base class stops the build before any test can run.
TEST(AnimRuntimeInterfaces, InterfacesDeriveAsTheRuntimeExpects) {
    static_assert(std::is_base_of_v<nVXSceneGraph::cIExtension, cIChoreoQueue>);
    static_assert(std::is_base_of_v<cIChoreoRequest, cIChoreoRequestAnim>);
    static_assert(std::is_base_of_v<cIChoreoRequest, cIChoreoRequestLoco>);
    static_assert(std::is_base_of_v<cIChoreoRequestAnim, cIChoreoRequestLookAt>);
    static_assert(std::is_base_of_v<cIActiveAnimSkeletal, cIActiveAnimIK>);
    static_assert(std::is_base_of_v<cIActiveAnimIK, cIActiveAnimLookAt>);
    // Since both names mean one type, a look state passes between request and running animation
    // without a cast.
    static_assert(std::is_same_v<cIActiveAnimLookAt::tLookState, cIChoreoRequestLookAt::tLookState>);
    // One request object answers every kind's interface from a single request base.
    struct AllKinds : cIChoreoRequestLoco, cIChoreoRequestLookAt {};
    // The conversion exists only if cIChoreoRequest is an unambiguous base. If the loco and
    // look-at interfaces each brought their own copy of it, the pointer could not be converted and
    // the assertion would fail.
    static_assert(std::is_convertible_v<AllKinds*, cIChoreoRequest*>);
    SUCCEED();
}

// The vtable slot of a virtual member function, read from the pointer-to-member representation of the
// Itanium C++ ABI (an odd value: 1 + byte offset in the vtable). −1 for a non-virtual function.
template <class M>
int64_t SlotOf(M member) {
    struct Representation {
        intptr_t ptr;
        intptr_t adj;
    };
    // Stops the build under an ABI whose member pointers have another size, where reading the two
    // words would give meaningless slots.
    static_assert(sizeof(M) == sizeof(Representation));
    Representation r{};
    // The language has no cast from a member pointer to an integer, so the bytes are copied out.
    std::memcpy(&r, &member, sizeof r);
    // A clear low bit means that the word is the address of a function and not a vtable offset.
    if ((r.ptr & 1) == 0) {
        return -1;
    }
    // With 8-byte pointers a stored value of 25 stands for byte offset 24, which is slot 3. For an
    // inherited function the member pointer has the type of the class that declares it, so the
    // slot is counted in that class's vtable.
    return static_cast<int64_t>((r.ptr - 1) / static_cast<intptr_t>(sizeof(void*)));
}

// The name is the macro's argument as text, so that a failed check shows which function is out of
// place.
struct NamedSlot {
    const char* name;
    int64_t slot;
};
// The argument is used twice, once as text and once as an expression. Commas within it have to
// stand inside parentheses, as they do in the parameter lists of the casts below, or the
// preprocessor would see a second argument.
#define VX_SLOT(member) NamedSlot{#member, SlotOf(member)}

// Each entry takes the slot after the one before it, the first at `firstSlot` (or anywhere with −1).
void ExpectConsecutiveSlots(const std::vector<NamedSlot>& slots, int64_t firstSlot) {
    // front() on an empty vector is undefined, so the list is checked first. A failed ASSERT
    // leaves this helper only; the calling test goes on with its next list.
    ASSERT_FALSE(slots.empty());
    const int64_t first = firstSlot < 0 ? slots.front().slot : firstSlot;
    // A first function that isn't virtual has slot -1 and would otherwise set the start for all
    // the others.
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(slots[i].name);
        // A function added in the middle of an interface moves every later one by a slot, so the
        // first entry reported is the place to look.
        EXPECT_EQ(slots[i].slot, first + static_cast<int64_t>(i));
    }
}

TEST(AnimRuntimeInterfaces, RunningAnimationSlotsAreInRuntimeOrder) {
    using A = cIActiveAnim;
    // The list starts at slot 0 with the three functions of the unknown interface and ends with
    // UpdateOrder at slot 20. UberChannel is overloaded, and a cast picks each version: the
    // non-const one has slot 8 and the const one slot 17.
    ExpectConsecutiveSlots(
        {
            VX_SLOT(&A::QueryInterface),
            VX_SLOT(&A::AddRef),
            VX_SLOT(&A::Release),
            VX_SLOT(&A::AnimUpdate),
            VX_SLOT(&A::TimeAdjustment),
            VX_SLOT(&A::SetChoreoRequest),
            VX_SLOT(&A::SetNumAssociatedChoreoRequests),
            VX_SLOT(&A::SetChoreoHandler),
            VX_SLOT(static_cast<cChannelUber* (A::*)(uint32_t)>(&A::UberChannel)),
            VX_SLOT(&A::AddUberChannel),
            VX_SLOT(&A::AddUberChannelToHead),
            VX_SLOT(&A::RemoveUberChannel),
            VX_SLOT(&A::InitChannelNetwork),
            VX_SLOT(&A::ShutdownChannelNetwork),
            VX_SLOT(&A::ChoreoRequest),
            VX_SLOT(&A::ChoreoHandler),
            VX_SLOT(&A::NumAssociatedChoreoRequests),
            VX_SLOT(static_cast<const cChannelUber* (A::*)(uint32_t) const>(&A::UberChannel)),
            VX_SLOT(&A::IndexOfUberChannel),
            VX_SLOT(&A::NumUberChannels),
            VX_SLOT(&A::UpdateOrder),
        },
        0);

    using IK = cIActiveAnimIK;
    // This is 21 when the list above holds. cIActiveAnimIK derives from cIActiveAnimSkeletal, so
    // starting here leaves no room for slots of the skeletal interface ahead of the IK functions.
    const int64_t afterBase = SlotOf(&A::UpdateOrder) + 1;
    ExpectConsecutiveSlots(
        {
            VX_SLOT(&IK::ComputeIKTranslationSolution),
            VX_SLOT(&IK::ComputeIKRotationSolution),
            VX_SLOT(&IK::SetIKChain),
            VX_SLOT(&IK::SetTranslationChannelOutlet),
            VX_SLOT(&IK::SetRotationChannelOutlet),
            VX_SLOT(&IK::SetTwistVectorChannelOutlet),
            VX_SLOT(&IK::SetIndexIKRotationUberChannel),
            VX_SLOT(&IK::ResetCurrentIKSolutionTicks),
            VX_SLOT(&IK::IKChain),
            VX_SLOT(&IK::BeginBone),
            VX_SLOT(&IK::EndBone),
            VX_SLOT(&IK::TranslationChannelOutlet),
            VX_SLOT(&IK::RotationChannelOutlet),
            VX_SLOT(&IK::TwistVectorChannelOutlet),
            VX_SLOT(&IK::IndexIKRotationUberChannel),
            VX_SLOT(&IK::CurrentTranslationTicks),
            VX_SLOT(&IK::CurrentRotationTicks),
        },
        afterBase);

    using L = cIActiveAnimLookAt;
    // The 17 IK functions take slots 21 to 37, so this list starts at 38 and its 12 functions end
    // at 49.
    ExpectConsecutiveSlots(
        {
            VX_SLOT(&L::AddChoreoRequestLookAt),
            VX_SLOT(&L::RemoveChoreoRequestLookAt),
            VX_SLOT(&L::TriggerLookStateEvent),
            VX_SLOT(&L::InitActiveChoreoRequestFromLoad),
            VX_SLOT(&L::ChoreoRequestLookAt),
            VX_SLOT(&L::IndexOfChoreoRequestLookAt),
            VX_SLOT(&L::NumChoreoRequestLookAts),
            VX_SLOT(&L::CurrentTicks),
            VX_SLOT(&L::ActiveChoreoRequestLookAt),
            VX_SLOT(&L::EstimatedRemainingTicks),
            VX_SLOT(&L::CurrentActiveLookState),
            VX_SLOT(&L::CurrentActiveLookAtAngles),
        },
        SlotOf(&IK::CurrentRotationTicks) + 1);
}

TEST(AnimRuntimeInterfaces, ChoreographyQueueSlotsFollowTheExtensionInRuntimeOrder) {
    using Q = cIChoreoQueue;
    using nVXSceneGraph::cIBoneDataExtension;
    using nVXSceneGraph::cITransformNode;
    // The start is computed from ExtensionDataString instead of being written as a number, so it
    // moves along if the extension interface has more functions before that one. A virtual
    // function declared after it would shift the whole list and fail the test. Overloads need
    // casts here too; BoneByHashID has four, which differ in constness and in the extra output
    // parameter.
    ExpectConsecutiveSlots(
        {
            VX_SLOT(&Q::Shutdown),
            VX_SLOT(&Q::AnimUpdate),
            VX_SLOT(&Q::TimeAdjustment),
            VX_SLOT(&Q::SetAnimManager),
            VX_SLOT(static_cast<cIEventHandler* (Q::*)(uint32_t)>(&Q::EventHandler)),
            VX_SLOT(&Q::AddEventHandler),
            VX_SLOT(&Q::RemoveEventHandler),
            VX_SLOT(static_cast<cIChoreoRequest* (Q::*)(uint32_t)>(&Q::ChoreoRequest)),
            VX_SLOT(&Q::AddChoreoRequest),
            VX_SLOT(&Q::RemoveAllChoreoRequests),
            VX_SLOT(&Q::RemoveMarkedChoreoRequests),
            VX_SLOT(&Q::MarkExpiredRequestsForRemoval),
            VX_SLOT(static_cast<cIChoreoHandler* (Q::*)(uint32_t)>(&Q::ChoreoHandler)),
            VX_SLOT(&Q::AddChoreoHandler),
            VX_SLOT(&Q::RemoveChoreoHandler),
            VX_SLOT(static_cast<cIChannelFunction* (Q::*)(uint32_t)>(&Q::ChannelFunction)),
            VX_SLOT(&Q::AddChannelFunction),
            VX_SLOT(&Q::RemoveChannelFunction),
            VX_SLOT(static_cast<cIChannelUberOutlet* (Q::*)(uint32_t)>(&Q::ChannelOutlet)),
            VX_SLOT(&Q::AddChannelOutlet),
            VX_SLOT(&Q::RemoveChannelOutlet),
            VX_SLOT(&Q::RemoveAllChannelOutlets),
            VX_SLOT(&Q::AddToSecondPass),
            VX_SLOT(&Q::RemoveFromSecondPass),
            VX_SLOT(&Q::SetMaskBitPosition),
            VX_SLOT(&Q::SetStretchFactor),
            VX_SLOT(&Q::SetMorphValue),
            VX_SLOT(&Q::RemoveMorphValue),
            VX_SLOT(&Q::RemoveAllMorphValues),
            VX_SLOT(&Q::InitObjectTransformFromSkeleton),
            VX_SLOT(&Q::InitObjectTransform),
            VX_SLOT(&Q::UpdateObjectTransform),
            VX_SLOT(&Q::SetAnimDisplayBillboardStatus),
            VX_SLOT(&Q::InitBoneMap),
            VX_SLOT(&Q::ClearBoneMap),
            VX_SLOT(&Q::BeginInBoneMap),
            VX_SLOT(&Q::NextInBoneMap),
            VX_SLOT(static_cast<cITransformNode* (Q::*)(uint32_t)>(&Q::BoneByHashID)),
            VX_SLOT(static_cast<cITransformNode* (Q::*)(uint32_t, cIBoneDataExtension**)>(&Q::BoneByHashID)),
            VX_SLOT(&Q::MorphBone),
            VX_SLOT(&Q::AnimManager),
            VX_SLOT(static_cast<const cIEventHandler* (Q::*)(uint32_t) const>(&Q::EventHandler)),
            VX_SLOT(&Q::IndexOfEventHandler),
            VX_SLOT(&Q::NumEventHandlers),
            VX_SLOT(static_cast<const cIChoreoRequest* (Q::*)(uint32_t) const>(&Q::ChoreoRequest)),
            VX_SLOT(&Q::IndexOfChoreoRequest),
            VX_SLOT(&Q::NumChoreoRequests),
            VX_SLOT(static_cast<const cIChoreoHandler* (Q::*)(uint32_t) const>(&Q::ChoreoHandler)),
            VX_SLOT(&Q::QIChoreoHandler),
            VX_SLOT(&Q::IndexOfChoreoHandler),
            VX_SLOT(&Q::NumChoreoHandlers),
            VX_SLOT(static_cast<const cIChannelFunction* (Q::*)(uint32_t) const>(&Q::ChannelFunction)),
            VX_SLOT(&Q::IndexOfChannelFunction),
            VX_SLOT(&Q::NumChannelFunctions),
            VX_SLOT(static_cast<const cIChannelUberOutlet* (Q::*)(uint32_t) const>(&Q::ChannelOutlet)),
            VX_SLOT(&Q::IndexOfChannelOutlet),
            VX_SLOT(&Q::NumChannelOutlets),
            VX_SLOT(&Q::MaskBitPosition),
            VX_SLOT(&Q::StretchFactor),
            VX_SLOT(&Q::MorphValue),
            VX_SLOT(&Q::NumMorphValues),
            VX_SLOT(&Q::NumMorphBones),
            VX_SLOT(&Q::ObjectTransform),
            VX_SLOT(&Q::GlobalTransform),
            VX_SLOT(&Q::IsObjectTransformActive),
            VX_SLOT(&Q::RootTransBone),
            VX_SLOT(&Q::RootRotBone),
            VX_SLOT(&Q::NeutralHeadTransform),
            VX_SLOT(&Q::NeutralSpineIKRotation),
            VX_SLOT(&Q::AnimDisplayBillboardStatus),
            VX_SLOT(static_cast<const cITransformNode* (Q::*)(uint32_t) const>(&Q::BoneByHashID)),
            VX_SLOT(static_cast<const cITransformNode* (Q::*)(uint32_t, const cIBoneDataExtension**) const>(
                &Q::BoneByHashID)),
            VX_SLOT(&Q::NumBones),
            VX_SLOT(&Q::IsBoneMapEmpty),
        },
        SlotOf(&nVXSceneGraph::cIExtension::ExtensionDataString) + 1);
}

#undef VX_SLOT

// Small stand-ins: they show that the service interfaces can be implemented and that calls through them
// arrive with their arguments in declared order.
template <class I>
class StandIn : public I {
public:
    // Only the unknown interface is answered. For any other id the output is set to null, so a
    // caller never keeps an old pointer after a failed query.
    bool QueryInterface(uint32_t iid, void** out) override {
        *out = iid == cIVXUnknown::kIID ? static_cast<cIVXUnknown*>(this) : nullptr;
        return *out != nullptr;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
};

class TimerStandIn : public StandIn<cIAnimTimer> {
public:
    void SetSpeed(float speed) override { mSpeed = speed; }
    float Speed() const override { return mSpeed; }

private:
    float mSpeed = 1.0f;
};

class ManagerStandIn : public nVXSceneGraph::cExtension, public virtual cIAnimManager {
public:
    // The cast goes by way of cIAnimManager because the class has two bases; naming one of them
    // fixes the route by which the unknown interface is reached.
    bool QueryInterface(uint32_t iid, void** out) override {
        *out = iid == cIVXUnknown::kIID ? static_cast<cIVXUnknown*>(static_cast<cIAnimManager*>(this)) : nullptr;
        return *out != nullptr;
    }
    // One pair of overrides serves both bases, again with constant counts, as the manager is a
    // local variable of the test as well.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    nVXSceneGraph::cIExtension* Clone() const override { return nullptr; }
    const char* ExtensionName() const override { return kExtensionName; }
    // The timer is kept as a plain pointer and not owned, so it has to outlive the manager. The
    // test declares it first for that reason, since locals are destroyed in reverse order.
    explicit ManagerStandIn(cIAnimTimer* timer) : mTimer(timer) {}
    // `pass` indexes an array of two lists without a check, so only 0 and 1 are valid. The queue
    // pointer is stored as it is, and a queue added twice would appear twice.
    void AddChoreoQueueToPass(cIChoreoQueue* queue, uint32_t pass) override { mPasses[pass].push_back(queue); }
    // Compares addresses and never reads through the queue, which lets the test use a pointer that
    // isn't a real queue. It gives the first match, or -1 if the pass doesn't hold the queue.
    int32_t IndexOfChoreoQueueInPass(const cIChoreoQueue* queue, uint32_t pass) const override {
        for (size_t i = 0; i < mPasses[pass].size(); ++i) {
            if (mPasses[pass][i] == queue) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    void AddToPassRemovalList(cIChoreoQueue*, uint32_t) override {}
    cIAnimTimer* AnimTimer() const override { return mTimer; }

private:
    cIAnimTimer* mTimer;
    std::vector<cIChoreoQueue*> mPasses[2];
};

// The members stand in the order of HandleEvents' parameters because the handler fills them by
// position. Swapping two members of one type, such as the tick counts or the three floats, would
// still compile but mix up the values.
struct HandledEvents {
    int32_t ticks = 0;
    int32_t elapsedTicks = 0;
    float position = 0;
    float positionDelta = 0;
    float duration = 0;
    bool backward = false;
    cIEventKeyList* keys = nullptr;
    uint32_t firstIndex = 0;
    cIChoreoRequest* request = nullptr;
};

class EventHandlerStandIn : public StandIn<cIEventHandler> {
public:
    void HandleEvents(int32_t ticks, int32_t elapsedTicks, float position, float positionDelta, float duration,
                      bool backward, cIEventKeyList* keys, uint32_t firstIndex, cIChoreoRequest* request) override {
        // Assigning the whole struct replaces the earlier call, so just the latest one can be
        // examined.
        mLast = {ticks, elapsedTicks, position, positionDelta, duration, backward, keys, firstIndex, request};
    }
    HandledEvents mLast;
};

// The base class supplies the rest of the interface; this class overrides the one call that the
// test wants to observe.
class SystemStandIn : public nVXAnimTest::cAnimSystemStandInBase {
public:
    void SetFrameSamplingEnabled(bool enabled) override { mFrameSampling = enabled; }
    bool mFrameSampling = false;
};

TEST(AnimRuntimeInterfaces, ServiceStandInsAreCalledThroughTheirInterfaces) {
    TimerStandIn timer;
    ManagerStandIn manager(&timer);
    cIAnimManager& m = manager;
    auto* queue = reinterpret_cast<cIChoreoQueue*>(&timer); // only compared, never called
    // The queue goes into pass 1 only. Index 0 there and -1 in pass 0 show that the pass argument
    // arrives and that the passes are kept apart.
    m.AddChoreoQueueToPass(queue, 1);
    EXPECT_EQ(m.IndexOfChoreoQueueInPass(queue, 1), 0);
    EXPECT_EQ(m.IndexOfChoreoQueueInPass(queue, 0), -1);
    // The manager hands out the pointer it was given, so the speed set through the interface has
    // to show up in the local timer.
    m.AnimTimer()->SetSpeed(1.5f);
    EXPECT_EQ(timer.Speed(), 1.5f);

    EventHandlerStandIn handler;
    // Like the queue above, this pointer serves as an identity to compare and is never used as a
    // key list.
    auto* keys = reinterpret_cast<cIEventKeyList*>(&handler);
    // The number arguments all differ, so two that changed places on the way would be noticed. The
    // floats 33.5, 0.25 and 1000 are exact in binary, which makes plain equality checks enough.
    static_cast<cIEventHandler&>(handler).HandleEvents(40, 7, 33.5f, 0.25f, 1000.0f, true, keys, 3, nullptr);
    EXPECT_EQ(handler.mLast.ticks, 40);
    EXPECT_EQ(handler.mLast.elapsedTicks, 7);
    EXPECT_EQ(handler.mLast.position, 33.5f);
    EXPECT_EQ(handler.mLast.positionDelta, 0.25f);
    EXPECT_EQ(handler.mLast.duration, 1000.0f);
    EXPECT_TRUE(handler.mLast.backward);
    EXPECT_EQ(handler.mLast.keys, keys);
    EXPECT_EQ(handler.mLast.firstIndex, 3u);

    SystemStandIn system;
    cISceneDBAnimSystem& s = system;
    s.SetFrameSamplingEnabled(true);
    EXPECT_TRUE(system.mFrameSampling);
    // The pointer starts out non-null so that the check below can tell a cleared output from one
    // left untouched.
    cIAnimResource* resource = reinterpret_cast<cIAnimResource*>(&system);
    EXPECT_FALSE(s.CachedAnimResource(tAnimID{1, 0}, "walk_anim", &resource));
    EXPECT_EQ(resource, nullptr);
}

} // namespace
