/*
 * Checks how an animation target holds its channels and IK chains: lookup, classification, the
 * pointers back to the target, storage and interface queries. Small targets are built from keyed
 * channels and named chains supplied by the test support code, then questioned through mutable and
 * const access. Storage is tested by placing the target in a resource and passing that through the
 * factory, since channels and chains are separate objects in the record. The last test covers a
 * read-only proxy that answers the same questions directly from a compact record and caller-owned
 * arrays.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/tests/AnimResourceTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using animtest::kBoneOrientation;
using animtest::kBoneTranslation;

class AnimTargets : public animtest::AnimFixture {
protected:
    // The order matters: the base set-up starts the framework, the classes are then registered so
    // that records can be read back, and only after that are the channel types fetched.
    void SetUp() override {
        AnimFixture::SetUp();
        animtest::RegisterAnimResourceClasses();
        mQ = cChannelTypeQ::GetChannelType();
        mXYZ = cChannelTypeXYZ::GetChannelType();
    }

    // Made once the framework runs: the types take their strategies from it.
    cIChannelType* mQ = nullptr;
    cIChannelType* mXYZ = nullptr;
};

TEST_F(AnimTargets, SkeletalTypesAreOneToSix) {
    // 0 and 7 lie just outside the range, and 0xFFFFFFFF catches a check that treats the value as
    // signed and tests only the upper end.
    for (uint32_t type : {0u, 1u, 3u, 6u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(animtest::Target(type)->IsSkeletalAnimType(), type >= 1 && type <= 6);
    }
}

TEST_F(AnimTargets, LookupsFindTheFirstMatchInIndexOrder) {
    cKJAutoRefCount<cAnimTarget> target = animtest::Target(1, "body");
    // Two channels with the same name and attribute, so a lookup has to choose between them. The
    // one at the lower index must win.
    const auto first = animtest::KeyedChannel(mQ, "spine", kBoneOrientation);
    const auto second = animtest::KeyedChannel(mQ, "spine", kBoneOrientation);
    const auto translation = animtest::KeyedChannel(mXYZ, "spine", kBoneTranslation);
    // Added ahead of the orientation channels under the same name, so a lookup that ignored the
    // attribute would return this one.
    target->AddSharedChannel(translation);
    target->AddSharedChannel(first);
    target->AddSharedChannel(second);

    // The const reference selects the const overloads, which must agree with the mutable ones.
    const cIAnimTarget& view = *target;
    // Names match without regard to case: the channel was added as "spine".
    EXPECT_EQ(target->SharedChannelByNameAndAttributeGUID("SPINE", kBoneOrientation), first);
    EXPECT_EQ(view.SharedChannelByNameAndAttributeGUID("Spine", kBoneOrientation), first);
    EXPECT_EQ(target->SharedChannelByNameAndAttributeGUID("spine", kBoneTranslation), translation);
    // The stored "spine" is only the beginning of this name, so a prefix must not count as a
    // match.
    EXPECT_EQ(target->SharedChannelByNameAndAttributeGUID("spine2", kBoneOrientation), nullptr);
    const uint32_t hash = nKJSceneDBAnim::ComputeHashID("spine");
    EXPECT_EQ(target->SharedChannelByHashIDAndAttributeGUID(hash, kBoneOrientation), first);
    EXPECT_EQ(view.SharedChannelByHashIDAndAttributeGUID(hash, 0x12345678), nullptr);
    EXPECT_EQ(view.IndexOfSharedChannel(second), 2);
    // This channel was never added, so the answer is -1. The index is signed for that reason,
    // unlike the channel counts.
    EXPECT_EQ(view.IndexOfSharedChannel(animtest::KeyedChannel(mQ, "x", 0)), -1);

    // The two names differ only in case, so both match "arm_l" and the earlier chain is the right
    // answer.
    const auto arm = animtest::Chain("ARM_L");
    const auto other = animtest::Chain("arm_l");
    target->AddIKChain(arm);
    target->AddIKChain(other);
    EXPECT_EQ(target->IKChainByName("arm_l"), arm);
    // The hash is taken from the lower-case spelling yet must find the chain named "ARM_L", so
    // hashing has to ignore case too.
    EXPECT_EQ(view.IKChainByHashID(nKJSceneDBAnim::ComputeHashID("arm_l")), arm);
    EXPECT_EQ(view.IKChainByName("leg_l"), nullptr);
    EXPECT_EQ(view.IndexOfIKChain(other), 1);
    EXPECT_EQ(arm->Target(), target.operator->());
}

TEST_F(AnimTargets, IKChainsDecideWhichChannelsAreForwardKinematic) {
    cKJAutoRefCount<cAnimTarget> target = animtest::Target(1);
    // Indices used below: 0 is the translation of "pole_l", 1 its orientation, and 2 the IK weight
    // "ik_l".
    target->AddSharedChannel(animtest::KeyedChannel(mXYZ, "pole_l", kBoneTranslation));
    target->AddSharedChannel(animtest::KeyedChannel(mQ, "pole_l", kBoneOrientation));
    target->AddSharedChannel(
        animtest::KeyedChannel(cChannelTypeF1::GetChannelType(), "ik_l", animtest::kIKWeight));

    // Without chains every channel is forward-kinematic and neither IK question holds.
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(target->IsSharedChannelForwardKinematics(i));
        EXPECT_FALSE(target->UsesIKTranslationSharedChannelWithoutIKTargetBone(i));
    }
    EXPECT_FALSE(target->DoesIKRequireTarget(cIIKTarget::kObjectNode));

    const auto chain = animtest::Chain("leg_l");
    // These names tie the chain to channels. Index 0 matches the twist vector by name and
    // translation, and index 2 matches the weight, so neither is forward-kinematic any longer.
    // Index 1 shares the name "pole_l" but is an orientation, so it stays forward-kinematic.
    chain->SetTwistVectorName("pole_l");
    chain->SetIKWeightName("ik_l");
    target->AddIKChain(chain);
    EXPECT_FALSE(target->IsSharedChannelForwardKinematics(0));
    EXPECT_TRUE(target->IsSharedChannelForwardKinematics(1));
    EXPECT_FALSE(target->IsSharedChannelForwardKinematics(2));
    EXPECT_TRUE(target->UsesIKTranslationSharedChannelWithoutIKTargetBone(0));
    EXPECT_FALSE(target->DoesIKRequireTarget(cIIKTarget::kObjectNode));
    // Once the twist vector has a bone, the translation channel no longer stands in for a missing
    // one, and the chain requires the object node as a target instead. The other object is still
    // not required.
    chain->SetTwistVectorBoneHashID(0x55);
    EXPECT_FALSE(target->UsesIKTranslationSharedChannelWithoutIKTargetBone(0));
    EXPECT_TRUE(target->DoesIKRequireTarget(cIIKTarget::kObjectNode));
    EXPECT_FALSE(target->DoesIKRequireTarget(cIIKTarget::kOtherObject));
}

// A channel that records the target it is told of, and whether that happened while the target still
// held it.
class cWatchedChannel final : public cSharedChannel {
public:
    // The data overrides return fixed values, because this test looks only at the target pointer
    // and never samples the channel.
    bool ComputeIsDataStatic() override { return true; }
    void OptimizeStaticData() override {}
    void ClampToZero(float, float, float, bool) override {}
    bool ChannelData(float, uint32_t*, cIChannelData*) const override { return false; }
    bool ChannelData(float, uint32_t*, cRotationTemporalCoherencyData*, float*) const override {
        return false;
    }
    float DurationTicks() const override { return 0.0f; }
    bool IsBaseDataReturned() const override { return false; }
    void SetAnimTarget(cIAnimTarget* target) override {
        cSharedChannel::SetAnimTarget(target);
        // Being told of null counts only if the holder can still find this channel. Each call
        // overwrites the flag, so it describes the latest notification alone.
        mToldNullWhileHeld =
            target == nullptr && mHolder != nullptr && mHolder->IndexOfSharedChannel(this) >= 0;
    }

    // A plain pointer that holds no reference, so the target must live as long as it is consulted.
    // While it is null the flag stays false.
    const cIAnimTarget* mHolder = nullptr;
    bool mToldNullWhileHeld = false;
};

TEST_F(AnimTargets, RemovingAChannelOrChainClearsItsTargetFirst) {
    cKJAutoRefCount<cAnimTarget> target = animtest::Target(1);
    // The test keeps its own reference, so the channel can still be examined after the target has
    // dropped it.
    cKJAutoRefCount<cWatchedChannel> channel(new cWatchedChannel());
    channel->mHolder = target;
    target->AddSharedChannel(channel);
    EXPECT_EQ(channel->AnimTarget(), target.operator->());
    // Inside this call the target must send null before it erases the entry. In the reverse order
    // the channel would no longer find itself in the holder, and the flag would stay false.
    target->RemoveSharedChannel(0);
    EXPECT_TRUE(channel->mToldNullWhileHeld);
    EXPECT_EQ(channel->AnimTarget(), nullptr);
    EXPECT_EQ(target->NumSharedChannels(), 0u);

    const auto chain = animtest::Chain("arm_r");
    target->AddIKChain(chain);
    target->RemoveIKChain(0);
    EXPECT_EQ(chain->Target(), nullptr);
    EXPECT_EQ(target->NumIKChains(), 0u);
}

TEST_F(AnimTargets, ChannelsAndChainsRoundTripInOrderPointingAtTheirTarget) {
    cKJAutoRefCount<cAnimTarget> target = animtest::Target(6, "skeleton");
    const char* names[] = {"root", "spine", "head"};
    for (const char* name : names) {
        target->AddSharedChannel(animtest::KeyedChannel(mQ, name, kBoneOrientation));
    }
    target->AddIKChain(animtest::Chain("arm_l"));
    target->AddIKChain(animtest::Chain("leg_r"));

    // Channels and chains are objects of the resource's record, so the target travels inside one.
    cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
    // The key used to write the record is also used to read it back.
    resource->SetKey(cVXPersistResourceKey(cAnimResource::kCLSID, 1, 2));
    resource->AddAnimTarget(target);
    cKJAutoRefCount<cIAnimResource> read = animtest::FactoryRead<cIAnimResource>(
        cAnimResource::kCLSID, resource->GetKey(), animtest::FactoryRecord(resource));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->NumAnimTargets(), 1u);
    // Takes its own reference, so the target outlives its removal from the resource at the end of
    // the test.
    cKJAutoRefCount<cIAnimTarget> back = read->AnimTarget(0);
    EXPECT_EQ(back->AnimResource(), read.operator->());
    EXPECT_STREQ(back->TargetTag(), "skeleton");
    EXPECT_EQ(back->AnimType(), 6u);
    ASSERT_EQ(back->NumSharedChannels(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(back->SharedChannel(i)->Name(), names[i]);
        // The pointer back to the target is read through the base class. The cast gives null if
        // the record produced some other kind of channel, which the ASSERT catches before use.
        auto* base = dynamic_cast<cSharedChannel*>(back->SharedChannel(i));
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->AnimTarget(), back.operator->());
    }
    ASSERT_EQ(back->NumIKChains(), 2u);
    EXPECT_STREQ(back->IKChain(0)->Name(), "arm_l");
    EXPECT_STREQ(back->IKChain(1)->Name(), "leg_r");
    EXPECT_EQ(static_cast<animtest::cIKChainStandIn*>(back->IKChain(1))->Target(), back.operator->());
    EXPECT_EQ(back->Resource(), read->Resource());
    // Detached, the target belongs to no resource.
    read->RemoveAnimTarget(0);
    // Both routes to the resource must be cleared on removal, or a target that is still referenced
    // would point at a resource it no longer belongs to.
    EXPECT_EQ(back->Resource(), nullptr);
    EXPECT_EQ(back->AnimResource(), nullptr);
}

TEST_F(AnimTargets, AnswersItsInterfacesOnly) {
    cKJAutoRefCount<cIAnimTarget> made;
    ASSERT_TRUE(VXCOM()->GetClassObject(cAnimTarget::kCLSID, cIAnimTarget::kIID, made.AsPPVoidParam()));
    // Each accepted id must return the very same pointer as the cIAnimTarget view, so callers may
    // compare the results.
    for (uint32_t iid : {1u, 0x5B0AAA74u, 0xA9DE45AEu, 0xBB11A53Eu}) {
        void* out = nullptr;
        ASSERT_TRUE(made->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, static_cast<cIAnimTarget*>(made));
        // Gives back the reference taken by the query. The refused query further down has none to
        // return.
        made->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(made->QueryInterface(cISharedChannel::kIID, &out));
    const cVXPersistTypeInfo info = made->TypeInfo();
    // The id and version are written as literals, so a change to either one shows up here.
    EXPECT_EQ(info.typeId, 0xA9DE45BAu);
    EXPECT_EQ(info.version, 3u);
}

TEST_F(AnimTargets, TheConstProxyReadsItsRecordAndIgnoresChanges) {
    // A record as the compact resource leaves it: type 3, two channels, one chain, the fourth form.
    uint8_t record[cAnimTargetConstProxy::kRecordSize] = {};
    const uint16_t type = 3;
    const uint16_t channelCount = 2;
    // The record holds the type as 16 bits at offset 8 and the channel count as 16 bits at offset
    // 10. The chain count is the byte at 12, and the byte at 13 selects the form of the channel
    // records.
    std::memcpy(record + 8, &type, 2);
    std::memcpy(record + 10, &channelCount, 2);
    record[12] = 1;
    record[13] = 1;
    const auto a = animtest::KeyedChannel(mQ, "neck", kBoneOrientation);
    const auto b = animtest::KeyedChannel(mXYZ, "neck", kBoneTranslation);
    // These arrays hold plain pointers. The references in a, b and chain keep the objects alive
    // while the proxy uses them.
    cISharedChannel* channels[] = {a, b};
    const auto chain = animtest::Chain("look");
    cIIKChain* chains[] = {chain};

    cAnimTargetConstProxy proxy;
    // Before Bind there is no record to read, so the count must be 0.
    EXPECT_EQ(proxy.NumSharedChannels(), 0u);
    proxy.Bind(record, "head", channels, chains);
    EXPECT_EQ(proxy.AnimType(), 3u);
    EXPECT_TRUE(proxy.IsSkeletalAnimType());
    EXPECT_STREQ(proxy.TargetTag(), "head");
    EXPECT_EQ(proxy.ChannelRecordStride(), 24u);
    ASSERT_EQ(proxy.NumSharedChannels(), 2u);
    EXPECT_EQ(proxy.SharedChannelByNameAndAttributeGUID("NECK", kBoneTranslation), b);
    EXPECT_EQ(proxy.IKChainByName("LOOK"), chain);
    EXPECT_TRUE(proxy.IsSharedChannelForwardKinematics(0));

    // None of these calls may alter the record or the arrays: the type stays 3, with two channels
    // and one chain.
    proxy.SetAnimType(1);
    proxy.SetTargetTag("x");
    proxy.AddSharedChannel(a);
    proxy.RemoveSharedChannel(0);
    proxy.RemoveIKChain(0);
    EXPECT_EQ(proxy.AnimType(), 3u);
    EXPECT_EQ(proxy.NumSharedChannels(), 2u);
    EXPECT_EQ(proxy.NumIKChains(), 1u);
    // The proxy does not count references: both calls return 1, so Release cannot destroy an
    // object that lives on the stack.
    EXPECT_EQ(proxy.AddRef(), 1u);
    EXPECT_EQ(proxy.Release(), 1u);
    EXPECT_EQ(proxy.TypeInfo().typeId, 0xA9DE45BBu);
    EXPECT_EQ(proxy.Resource(), nullptr);
    // The proxy reads the bound record on each call and keeps no copy, so this change takes effect
    // at once: the stride goes from 24 with form 1 to 60 with form 0. The record must therefore
    // outlive the proxy's use.
    record[13] = 0;
    EXPECT_EQ(proxy.ChannelRecordStride(), 60u);
}

} // namespace
