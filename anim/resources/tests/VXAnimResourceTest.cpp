/*
 * Exercises cAnimResource together with its event channel, targets, shared channels and IK chains,
 * partly by direct calls and partly by writing blocks and reading them back. Tests build their
 * resources with Make(), and Reread() passes one through FactoryRecord and FactoryRead so that a
 * second object is filled from the stored bytes alone. Hand-written blocks feed ReadFrom with
 * older versions, with references to objects of the wrong kind and with a count larger than the
 * data. SetUp has to run first, because it registers the classes that the factory finds by class
 * id and fetches the channel types that keyed channels are built from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXEventChannel.h"
#include "anim/resources/tests/AnimResourceTestSupport.h"
#include "anim/resources/tests/BlockTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using animtest::kBoneOrientation;
using animtest::kBoneTranslation;
using animtest::kMorphWeight;

class AnimResources : public animtest::AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        // Without this registration the lookups by kCLSID, in FactoryRead and GetClassObject,
        // would have no class to create.
        animtest::RegisterAnimResourceClasses();
        mQ = cChannelTypeQ::GetChannelType();
        mF1 = cChannelTypeF1::GetChannelType();
    }

    // Every call gives the same key, so two resources made in one test differ by address only. The
    // last two key words are what AnimID() reports as instance and secondInstance.
    static cKJAutoRefCount<cAnimResource> Make() {
        cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
        resource->SetKey(cVXPersistResourceKey(cAnimResource::kCLSID, 0x1C0532FA, 0x1234, 0x5678));
        return resource;
    }

    // Stores the resource under its own key and has the class factory build a new object from that
    // record. A value that WriteTo leaves out therefore comes back as a default, not as the value
    // set on the original.
    static cKJAutoRefCount<cIAnimResource> Reread(cAnimResource* resource) {
        return animtest::FactoryRead<cIAnimResource>(cAnimResource::kCLSID, resource->GetKey(),
                                                     animtest::FactoryRecord(resource));
    }

    // Made once the framework runs: the types take their strategies from it.
    cIChannelType* mQ = nullptr;
    cIChannelType* mF1 = nullptr;
};

TEST_F(AnimResources, ANewResourceHasItsDefaults) {
    cKJAutoRefCount<cAnimResource> resource = Make();
    EXPECT_EQ(resource->PreStretchFactor(), 1.0f);
    EXPECT_EQ(resource->RootStretchDisplacement(), -1.0f);
    EXPECT_EQ(resource->LocoType(), 0u);
    EXPECT_EQ(resource->EventChannel(), nullptr);
    EXPECT_EQ(resource->NumAnimTargets(), 0u);
    EXPECT_FALSE(resource->IsCached());
    EXPECT_EQ(resource->Size(), 50u);
    EXPECT_STREQ(resource->NameSuffix(), "_anim");
    EXPECT_STREQ(resource->NameExtension(), "5an");
    // The id is taken from the key given in Make(): 0x1234 becomes the instance and 0x5678 the
    // second instance.
    const tAnimID id = resource->AnimID();
    EXPECT_EQ(id.instance, 0x1234u);
    EXPECT_EQ(id.secondInstance, 0x5678u);
    EXPECT_EQ(tAnimID{}, (tAnimID{0, 0}));

    // This object comes from the class registry by id instead of from `new`, so it also shows that
    // the registered class answers for all three interfaces asked of it here.
    cKJAutoRefCount<cIAnimResource> made;
    ASSERT_TRUE(VXCOM()->GetClassObject(cAnimResource::kCLSID, cIAnimResource::kIID, made.AsPPVoidParam()));
    cKJAutoRefCount<cIVXPersistSerializable2> persist;
    ASSERT_TRUE(made->QueryInterface(cIVXPersistSerializable2::kIID, persist.AsPPVoidParam()));
    // The registered version has to agree with the one that WriteTo stamps on a block, which
    // OlderBlocksReadByTheirVersion checks separately.
    EXPECT_EQ(persist->TypeInfo().version, 28u);
    cKJAutoRefCount<nVXSceneGraph::cISGResource> base;
    EXPECT_TRUE(made->QueryInterface(nVXSceneGraph::cISGResource::kIID, base.AsPPVoidParam()));
}

// A block of `version` as tools of that version wrote it, with loco type `loco`, stride length 7 and
// stride velocity 9 where the version has them, and no event channel or targets.
std::vector<uint8_t> OlderBlock(uint32_t version, uint32_t loco) {
    // The order of the writes is the layout: the type record of the class, that of its base at
    // version 2, three strings, then the 32-bit fields, the event channel reference and the target
    // count. There are 12 such fields up to version 26, 13 in version 27 and 14 in version 28.
    return animtest::WriteBlock([=](cIVXPersistWriter* w) {
        bool ok = w->WriteTypeInfo({animtest::TypeName("cAnimResource"), cAnimResource::kCLSID, version}) &&
                  w->WriteTypeInfo({animtest::TypeName("cSGResource"), 0, 2}) &&
                  w->SWriteString("walk_anim") && w->SWriteString("adult") && w->SWriteString("") &&
                  w->SWriteFloat32(1000) && w->SWriteFloat32(0.5f) && w->SWriteUint32(loco) &&
                  w->SWriteFloat32(2) && w->SWriteFloat32(0.25f);
        // The optional fields sit in the middle of the block. A reader that took version 26 for 27
        // would use the turn rotation as stride length and read every later field four bytes too
        // far on.
        if (version >= 27) {
            ok = ok && w->SWriteFloat32(7);
        }
        if (version >= 28) {
            ok = ok && w->SWriteFloat32(9);
        }
        // The two words after the priority 4 are separate flags: 5 has to read back as true for
        // the full-body flag, and 0 as false for the new IK skeleton flag.
        return ok && w->SWriteFloat32(-1.5f) && w->SWriteFloat32(0.002f) && w->SWriteFloat32(1.25f) &&
               w->SWriteFloat32(3) && w->SWriteUint32(4) && w->SWriteUint32(5) && w->SWriteUint32(0) &&
               w->SWriteObjectRef(static_cast<cIVXPersistSerializableReferent*>(nullptr)) &&
               w->SWriteUint32(0);
    });
}

TEST_F(AnimResources, OlderBlocksReadByTheirVersion) {
    struct Case {
        uint32_t version;
        uint32_t storedLoco;
        uint32_t loco;
        float strideLength;
        float strideVelocity;
    };
    // Stored loco type 2 becomes 11 in versions 24 and 25 but stays 2 from version 26 on, while
    // type 3 is kept even in version 25. The last two columns are 0 where the version has no such
    // field, which is the value a new resource must keep.
    const Case cases[] = {
        {25, 2, 11, 0, 0}, {25, 3, 3, 0, 0}, {24, 2, 11, 0, 0},
        {26, 2, 2, 0, 0},  {27, 2, 2, 7, 0}, {28, 2, 2, 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", loco " << c.storedLoco);
        cKJAutoRefCount<cAnimResource> resource = Make();
        EXPECT_TRUE(animtest::ReadBlock(OlderBlock(c.version, c.storedLoco),
                                        [&](cIVXPersistReader* r) { return resource->ReadFrom(r); }));
        EXPECT_STREQ(resource->SkeletonTag(), "adult");
        EXPECT_EQ(resource->LocoType(), c.loco);
        EXPECT_EQ(resource->LocoStrideLength(), c.strideLength);
        EXPECT_EQ(resource->LocoStrideVelocityMPT(), c.strideVelocity);
        // The fields after the optional ones are read from the right place.
        EXPECT_EQ(resource->TurnRotation(), -1.5f);
        EXPECT_EQ(resource->VelocityMPT(), 0.002f);
        EXPECT_EQ(resource->RootStretchDisplacement(), 3.0f);
        EXPECT_EQ(resource->Priority(), 4u);
        EXPECT_TRUE(resource->IsFullBodySkeletal());
        EXPECT_FALSE(resource->IsNewIKSkeleton());

        // Whatever was read, the writer writes the newest version.
        const std::vector<uint8_t> written =
            animtest::WriteBlock([&](cIVXPersistWriter* w) { return resource->WriteTo(w); });
        uint32_t writtenVersion = 0;
        // Reading just the first type record is enough, since the class's own version is written
        // ahead of that of its base. The rest of the block is left unread.
        animtest::ReadBlock(written, [&](cIVXPersistReader* r) {
            writtenVersion = r->ReadTypeInfo().version;
            return true;
        });
        EXPECT_EQ(writtenVersion, 28u);
    }
}

TEST_F(AnimResources, EveryFieldTheEventChannelAndTheTargetsRoundTrip) {
    cKJAutoRefCount<cAnimResource> resource = Make();
    resource->SetSkeletonTag("adult");
    // Fields set here become part of the resource's string, so comparing String() after the reread
    // covers both of them at once.
    resource->SetField("footstep", "left");
    resource->SetField("volume", "3");
    resource->SetDurationTicks(1234.5f);
    resource->SetHeadingOffset(0.75f);
    resource->SetLocoType(2);
    resource->SetLocoDistance(1.5f);
    resource->SetLocoCyclePortionCompleted(0.5f);
    resource->SetLocoStrideLength(0.8f);
    resource->SetLocoStrideVelocityMPT(0.0012f);
    resource->SetVelocityMPT(0.0017f);
    resource->SetTurnRotation(-0.3f);
    resource->SetPreStretchFactor(1.1f);
    resource->SetRootStretchDisplacement(0.2f);
    resource->SetPriority(6);
    resource->SetFullBodySkeletal(true);
    resource->SetNewIKSkeleton(true);
    cKJAutoRefCount<cEventChannel> events(new cEventChannel());
    // The later key is added first on purpose: the checks below expect 100 before 300, so the
    // order by ticks can't come from the order of insertion.
    for (float ticks : {300.0f, 100.0f}) {
        cKJAutoRefCount<cEventKey> key(new cEventKey());
        key->SetTicks(ticks);
        key->SetType(7);
        events->AddEventKey(key);
    }
    resource->SetEventChannel(events);
    // The types are not in ascending order, so a target list that got sorted on the way would fail
    // the index checks below. Targets keep the order in which they were added, unlike event keys.
    const uint32_t types[] = {1, 7, 3};
    for (uint32_t type : types) {
        cKJAutoRefCount<cAnimTarget> target = animtest::Target(type, type == 7 ? "face" : "body");
        target->AddSharedChannel(animtest::KeyedChannel(mQ, "spine", kBoneOrientation));
        resource->AddAnimTarget(target);
    }

    cKJAutoRefCount<cIAnimResource> back = Reread(resource);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->SkeletonTag(), "adult");
    EXPECT_STREQ(back->String(), resource->String());
    cKJString value;
    // The field was stored as "volume", so this lookup succeeds only if field names are matched
    // without regard to case.
    EXPECT_TRUE(back->GetField("VOLUME", value));
    EXPECT_STREQ(value.ToChar(), "3");
    EXPECT_FALSE(back->GetField("missing", value));
    // Exact comparison is right for these floats: the same 32 bits are written and read, with no
    // arithmetic in between that could round them.
    EXPECT_EQ(back->DurationTicks(), 1234.5f);
    EXPECT_EQ(back->HeadingOffset(), 0.75f);
    EXPECT_EQ(back->LocoType(), 2u);
    EXPECT_EQ(back->LocoDistance(), 1.5f);
    EXPECT_EQ(back->LocoCyclePortionCompleted(), 0.5f);
    EXPECT_EQ(back->LocoStrideLength(), 0.8f);
    EXPECT_EQ(back->LocoStrideVelocityMPT(), 0.0012f);
    EXPECT_EQ(back->VelocityMPT(), 0.0017f);
    EXPECT_EQ(back->TurnRotation(), -0.3f);
    EXPECT_EQ(back->PreStretchFactor(), 1.1f);
    EXPECT_EQ(back->RootStretchDisplacement(), 0.2f);
    EXPECT_EQ(back->Priority(), 6u);
    EXPECT_TRUE(back->IsFullBodySkeletal());
    EXPECT_TRUE(back->IsNewIKSkeleton());

    cIEventChannel* channel = back->EventChannel();
    ASSERT_NE(channel, nullptr);
    // Reading has to attach the channel to the new resource as SetEventChannel does. The expected
    // owner is `back`, not the resource that was written.
    EXPECT_EQ(channel->AnimResource(), back.operator->());
    ASSERT_EQ(channel->NumEventKeys(), 2u);
    EXPECT_EQ(channel->EventKey(0)->Ticks(), 100.0f);
    EXPECT_EQ(channel->EventKey(1)->Ticks(), 300.0f);
    ASSERT_EQ(back->NumAnimTargets(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back->AnimTarget(i)->AnimType(), types[i]);
        EXPECT_EQ(back->AnimTarget(i)->AnimResource(), back.operator->());
        EXPECT_EQ(back->AnimTarget(i)->NumSharedChannels(), 1u);
    }
}

TEST_F(AnimResources, TheEventChannelAndTargetsLearnTheirOwner) {
    // These three are declared outside the inner scope so that they outlive the resource and can
    // be asked for their owner after it is destroyed.
    cKJAutoRefCount<cEventChannel> first(new cEventChannel());
    cKJAutoRefCount<cEventChannel> second(new cEventChannel());
    cKJAutoRefCount<cAnimTarget> target = animtest::Target(1);
    {
        cKJAutoRefCount<cAnimResource> resource = Make();
        resource->SetEventChannel(first);
        EXPECT_EQ(first->AnimResource(), resource.operator->());
        EXPECT_EQ(first->Resource(), resource->Resource());
        // Replacing the channel has to clear the owner of the old one, or `first` would go on
        // pointing at a resource that no longer holds it.
        resource->SetEventChannel(second);
        EXPECT_EQ(first->AnimResource(), nullptr);
        EXPECT_EQ(first->Resource(), nullptr);
        EXPECT_EQ(second->AnimResource(), resource.operator->());
        // Setting the channel it already has is the edge case: attaching the new one and then
        // detaching the old one would leave this same object without an owner.
        resource->SetEventChannel(second);
        EXPECT_EQ(second->AnimResource(), resource.operator->());

        resource->AddAnimTarget(target);
        EXPECT_EQ(target->AnimResource(), resource.operator->());
        EXPECT_EQ(target->Resource(), resource->Resource());
        resource->RemoveAnimTarget(0);
        EXPECT_EQ(target->AnimResource(), nullptr);
        // The target is added again so that the resource still holds it when the scope ends, which
        // leaves the detaching to the destructor.
        resource->AddAnimTarget(target);
    }
    // The resource is gone: neither its target nor its channel may still point at it.
    EXPECT_EQ(target->AnimResource(), nullptr);
    EXPECT_EQ(second->AnimResource(), nullptr);
    EXPECT_EQ(second->Resource(), nullptr);
}

TEST_F(AnimResources, TargetsAreFoundByTypeAndCounted) {
    cKJAutoRefCount<cAnimResource> resource = Make();
    for (uint32_t type : {0u, 3u, 7u, 3u, 6u}) {
        // The list is now 0, 3, 7, 3, 6 at indices 0 to 4, which the lookups below rely on. The
        // temporary reference ends with the statement, so the resource has to hold its own.
        resource->AddAnimTarget(animtest::Target(type));
    }
    // The const view selects the const overloads, which are separate functions from those called
    // through `resource`.
    const cIAnimResource& view = *resource;
    // The second argument is the index where the search starts. From 2, the search for type 3
    // passes the 7 and stops at index 3; from 4 only the 6 is left, so the result is null. A start
    // past the end, such as 9, also gives null.
    EXPECT_EQ(resource->AnimTargetByAnimType(3, 0), resource->AnimTarget(1));
    EXPECT_EQ(view.AnimTargetByAnimType(3, 2), view.AnimTarget(3));
    EXPECT_EQ(view.AnimTargetByAnimType(3, 4), nullptr);
    EXPECT_EQ(view.AnimTargetByAnimType(0, 9), nullptr);
    // Types 3 and 6 count as skeletal and types 0 and 7 do not. A search from 0 therefore skips
    // the first target and finds index 1, and the count below is 3.
    EXPECT_EQ(resource->SkeletalAnimTarget(0), resource->AnimTarget(1));
    EXPECT_EQ(view.SkeletalAnimTarget(4), view.AnimTarget(4));
    EXPECT_EQ(view.SkeletalAnimTarget(5), nullptr);
    EXPECT_EQ(view.NumAnimTargets(3), 2u);
    EXPECT_EQ(view.NumAnimTargets(5), 0u);
    EXPECT_EQ(view.NumSkeletalAnimTargets(), 3u);
    EXPECT_EQ(view.IndexOfAnimTarget(view.AnimTarget(2)), 2);
    // The search is by object, not by type: a new target of type 3 is not found although two of
    // that type are in the list.
    EXPECT_EQ(view.IndexOfAnimTarget(animtest::Target(3)), -1);

    EXPECT_FALSE(view.DoesIKRequireTarget(cIIKTarget::kObjectNode));
    const auto chain = animtest::Chain("arm_l");
    // The chain is given its twist vector bone before it joins target 4, whose type is 6. With it
    // attached the resource requires kObjectNode, and the answer for kOtherObject stays false.
    chain->SetTwistVectorBoneHashID(0x99);
    resource->AnimTarget(4)->AddIKChain(chain);
    EXPECT_TRUE(view.DoesIKRequireTarget(cIIKTarget::kObjectNode));
    EXPECT_FALSE(view.DoesIKRequireTarget(cIIKTarget::kOtherObject));
}

TEST_F(AnimResources, LevelOfDetailChannelsGoOnceByTargetKindAndAttribute) {
    cKJAutoRefCount<cAnimResource> resource = Make();
    // Two of these four channels go: the thumb orientation and the toe translation. The morph
    // weight on the same thumb name stays, so the name alone does not decide, and "spine" stays
    // because of its name.
    cKJAutoRefCount<cAnimTarget> body = animtest::Target(1);
    body->AddSharedChannel(animtest::KeyedChannel(mQ, "R_THUMB0", kBoneOrientation));
    body->AddSharedChannel(animtest::KeyedChannel(mF1, "r_thumb0", kMorphWeight));
    body->AddSharedChannel(animtest::KeyedChannel(mQ, "spine", kBoneOrientation));
    body->AddSharedChannel(
        animtest::KeyedChannel(cChannelTypeXYZ::GetChannelType(), "l_toe", kBoneTranslation));
    // On a target of type 7 the morph weight "pinch" goes, while "smile" and the orientation
    // channel stay.
    cKJAutoRefCount<cAnimTarget> face = animtest::Target(7);
    face->AddSharedChannel(animtest::KeyedChannel(mF1, "pinch", kMorphWeight));
    face->AddSharedChannel(animtest::KeyedChannel(mF1, "smile", kMorphWeight));
    face->AddSharedChannel(animtest::KeyedChannel(mQ, "r_eye", kBoneOrientation));
    // Type 8 holds the same "pinch" morph weight that type 7 loses, so the target's type takes
    // part in the decision as well.
    cKJAutoRefCount<cAnimTarget> other = animtest::Target(8);
    other->AddSharedChannel(animtest::KeyedChannel(mF1, "pinch", kMorphWeight));
    cKJAutoRefCount<cAnimTarget> props = animtest::Target(3);
    props->AddSharedChannel(animtest::KeyedChannel(mF1, "pinch", kMorphWeight));
    for (cAnimTarget* target :
         {body.operator->(), face.operator->(), other.operator->(), props.operator->()}) {
        resource->AddAnimTarget(target);
    }

    resource->RemoveLODChannels();
    ASSERT_EQ(body->NumSharedChannels(), 2u);
    EXPECT_STREQ(body->SharedChannel(0)->Name(), "r_thumb0");
    EXPECT_EQ(body->SharedChannel(0)->AttributeGUID(), kMorphWeight);
    EXPECT_STREQ(body->SharedChannel(1)->Name(), "spine");
    ASSERT_EQ(face->NumSharedChannels(), 2u);
    EXPECT_STREQ(face->SharedChannel(0)->Name(), "smile");
    EXPECT_STREQ(face->SharedChannel(1)->Name(), "r_eye");
    EXPECT_EQ(other->NumSharedChannels(), 1u);
    // Anim type 3 is skeletal: its morph weights are never level-of-detail channels.
    EXPECT_EQ(props->NumSharedChannels(), 1u);

    // A thumb orientation channel added after the first removal survives the second call: the body
    // count goes from 2 to 3 and stays there, because the resource does the removal only once.
    body->AddSharedChannel(animtest::KeyedChannel(mQ, "r_thumb1", kBoneOrientation));
    resource->RemoveLODChannels();
    EXPECT_EQ(body->NumSharedChannels(), 3u);

    // The name checks can be called without a resource or a target. A null name is answered with
    // false.
    EXPECT_TRUE(IsLODBodyChannelName("PonyTail"));
    EXPECT_FALSE(IsLODBodyChannelName("x_nose"));
    EXPECT_TRUE(IsLODFaceChannelName("T_TOPGROW"));
    EXPECT_FALSE(IsLODFaceChannelName("r_eye2"));
    EXPECT_FALSE(IsLODFaceChannelName(nullptr));
}

TEST_F(AnimResources, FinalCyclePortionShiftsHalfACycleByTurnAndMirroring) {
    struct Case {
        float portion;
        float turn;
        float plain;
        float mirrored;
    };
    // Converting a NaN, an infinity or a value such as 1e30 to an integer type is undefined in
    // C++, so the code has to catch these turns before it forms an octant.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // In each row the mirrored result is the plain one half a cycle on, wrapped at 1: 0.25 gives
    // 0.75 and 0.5 gives 0. The octant matters for portion 0, where plain is 0 in octant 1 and 0.5
    // in octant 2, but not for 0.25, which gives the same pair with turns of -2 and 0.
    const Case cases[] = {
        {0.0f, -1.2f, 0.0f, 0.5f}, // octant 1
        {0.0f, -2.0f, 0.5f, 0.0f}, // octant 2
        {0.25f, -2.0f, 0.25f, 0.75f},
        {0.25f, 0.0f, 0.25f, 0.75f},
        {0.5f, -1.2f, 0.0f, 0.5f}, // octant 1 with p = 0.5
        {0.0f, -2.5f, 0.5f, 0.0f}, // octant 3
        {0.0f, -8.3f, 0.5f, 0.0f}, // x about 10.96: octant 10 modulo 8 = 2
        // Turns that give no octant count as octant 0.
        {0.0f, nan, 0.0f, 0.5f},
        {0.0f, -inf, 0.0f, 0.5f},
        {0.0f, -1e30f, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p " << c.portion << ", turn " << c.turn);
        cKJAutoRefCount<cAnimResource> resource = Make();
        resource->SetLocoCyclePortionCompleted(c.portion);
        resource->SetTurnRotation(c.turn);
        // EXPECT_FLOAT_EQ allows a few units in the last place, as these results are computed and
        // not just stored.
        EXPECT_FLOAT_EQ(resource->LocoFinalCyclePortionCompleted(false), c.plain);
        EXPECT_FLOAT_EQ(resource->LocoFinalCyclePortionCompleted(true), c.mirrored);
    }
}

TEST_F(AnimResources, CacheFlagsAndLinks) {
    cKJAutoRefCount<cAnimResource> resource = Make();
    // The second argument chooses the cache, true for the permanent one and false for the LRU one.
    // The two are exclusive, so the next call has to clear the permanent flag.
    resource->SetIsCached(true, true);
    EXPECT_TRUE(resource->IsCached());
    EXPECT_TRUE(resource->IsInPermanentCache());
    EXPECT_FALSE(resource->IsInLRUCache());
    resource->SetIsCached(true, false);
    EXPECT_TRUE(resource->IsInLRUCache());
    EXPECT_FALSE(resource->IsInPermanentCache());
    // With the first argument false the resource is not cached, even though the second one still
    // asks for the permanent cache.
    resource->SetIsCached(false, true);
    EXPECT_FALSE(resource->IsCached());

    cKJAutoRefCount<cAnimResource> next = Make();
    cKJAutoRefCount<cAnimResource> previous = Make();
    // AddRef returns the count including the new reference, so subtracting 1 gives the count
    // before the call. Each such reading is paired with a Release to leave the count as it was.
    const uint32_t before = next->AddRef() - 1;
    next->Release();
    resource->SetNextAnimationResourceInCache(next);
    resource->SetPreviousAnimationResourceInCache(previous);
    EXPECT_EQ(resource->NextAnimationResourceInCache(), next.operator->());
    EXPECT_EQ(resource->PreviousAnimationResourceInCache(), previous.operator->());
    // The link to the next resource owns a reference: the count is one higher while the link is
    // set, and returns to `before` once the link is set to null.
    EXPECT_EQ(next->AddRef() - 1, before + 1);
    next->Release();
    resource->SetNextAnimationResourceInCache(nullptr);
    EXPECT_EQ(next->AddRef() - 1, before);
    next->Release();
}

TEST_F(AnimResources, ChannelsFindTheirIKChainAcrossTheResourcesTargets) {
    cKJAutoRefCount<cAnimResource> resource = Make();
    // Chains are numbered through all targets in the order the targets are added: arm_l is 0 and
    // arm_r is 1 in A, and leg_l follows as 2 in B.
    cKJAutoRefCount<cAnimTarget> a = animtest::Target(1, "A");
    a->AddIKChain(animtest::Chain("arm_l"));
    a->AddIKChain(animtest::Chain("arm_r"));
    cKJAutoRefCount<cAnimTarget> b = animtest::Target(1, "B");
    const auto leg = animtest::Chain("leg_l");
    b->AddIKChain(leg);
    const auto channel = animtest::KeyedChannel(mQ, "thigh_l", kBoneOrientation);
    // The chain is named "leg_l", so finding index 2 below also needs a match that ignores case.
    channel->SetIKChainName("LEG_L");
    b->AddSharedChannel(channel);

    // Before the targets belong to a resource there are no chains to count.
    EXPECT_EQ(channel->IKChainIndex(), -1);
    resource->AddAnimTarget(a);
    resource->AddAnimTarget(b);
    EXPECT_EQ(channel->IKChainIndex(), 2);
    EXPECT_EQ(channel->IKChain(), leg.operator->());
    // The index follows from the chain name: setting 5, which no chain has, leaves the answer at
    // 2.
    channel->SetIKChainIndex(5);
    EXPECT_EQ(channel->IKChainIndex(), 2);
    // The channel belongs to B but now names a chain of A. The search has to cover every target of
    // the resource to give 0.
    channel->SetIKChainName("arm_L");
    EXPECT_EQ(channel->IKChainIndex(), 0);
    channel->SetIKChainName("neck");
    EXPECT_EQ(channel->IKChainIndex(), -1);
    EXPECT_EQ(channel->IKChain(), nullptr);
    channel->SetIKChainName("");
    EXPECT_EQ(channel->IKChainIndex(), -1);
}

// A reference to object 0 of the record being read: the block's own root, which is neither an event
// channel, a target, a channel nor a chain.
bool WriteRootReference(cIVXPersistWriter* w) {
    return w->SWriteUint8(1) && w->SWriteUint8(0) && w->SWriteUint32(0);
}

TEST_F(AnimResources, ReferencesToNothingAreSkippedAndCountsNeverTrusted) {
    struct Case {
        const char* name;
        uint32_t count;
        uint32_t written;
        bool ok;
    };
    // In the first case the count is honest and both references are skipped, so the read succeeds.
    // In the second the data ends after one reference and the read has to fail, without first
    // making room for about four billion entries.
    const Case cases[] = {{"two strangers", 2, 2, true}, {"a huge count", 0xFFFFFFF0u, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> resourceBlock = animtest::WriteBlock([&](cIVXPersistWriter* w) {
            bool ok = w->WriteTypeInfo({animtest::TypeName("cAnimResource"), cAnimResource::kCLSID, 28}) &&
                      w->WriteTypeInfo({animtest::TypeName("cSGResource"), 0, 2}) &&
                      w->SWriteString("a_anim") && w->SWriteString("") && w->SWriteString("");
            // Fourteen zero words fill the number fields of version 28. A zero float has the same
            // four bytes as a zero integer, so one call serves for both kinds.
            for (int i = 0; i < 14; ++i) {
                ok = ok && w->SWriteUint32(0);
            }
            ok = ok && WriteRootReference(w) && w->SWriteUint32(c.count);
            for (uint32_t i = 0; i < c.written; ++i) {
                ok = ok && WriteRootReference(w);
            }
            return ok;
        });
        cKJAutoRefCount<cAnimResource> resource = Make();
        EXPECT_EQ(
            animtest::ReadBlock(resourceBlock, [&](cIVXPersistReader* r) { return resource->ReadFrom(r); }),
            c.ok);
        // These hold in both cases: a failed read must not leave behind a channel or target made
        // from a reference to the wrong kind of object.
        EXPECT_EQ(resource->EventChannel(), nullptr);
        EXPECT_EQ(resource->NumAnimTargets(), 0u);

        const std::vector<uint8_t> targetBlock = animtest::WriteBlock([&](cIVXPersistWriter* w) {
            // The first list holds a single stranger with a correct count, and the second takes
            // the count of the case. Both lists have to skip what they can't use.
            bool ok = w->WriteTypeInfo({animtest::TypeName("cAnimTarget"), cAnimTarget::kCLSID, 3}) &&
                      w->SWriteString("body") && w->SWriteUint32(1) && w->SWriteUint32(1) &&
                      WriteRootReference(w) && w->SWriteUint32(c.count);
            for (uint32_t i = 0; i < c.written; ++i) {
                ok = ok && WriteRootReference(w);
            }
            return ok;
        });
        cKJAutoRefCount<cAnimTarget> target = animtest::Target(0);
        EXPECT_EQ(animtest::ReadBlock(targetBlock, [&](cIVXPersistReader* r) { return target->ReadFrom(r); }),
                  c.ok);
        // The tag stands ahead of the lists, so it has been read by the time the bad count makes
        // the read fail.
        EXPECT_STREQ(target->TargetTag(), "body");
        EXPECT_EQ(target->NumSharedChannels(), 0u);
        EXPECT_EQ(target->NumIKChains(), 0u);
    }
}

} // namespace
