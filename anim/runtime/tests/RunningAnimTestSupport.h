/*
 * Builds small animations from the bottom up and plays them: keys become a shared channel,
 * channels are collected in a target, targets in a resource, and a request plays that resource.
 * The builders return counted references but take the level below as raw pointers, so a test keeps
 * the lower pieces in locals while it assembles the next level. Play fills in the request before a
 * queue sees it, and ExpectRotation compares a resulting rotation with the expected one.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

// Animations for the running-animation tests, built through the editable resource's setters (and packed
// into the compact form where a test asks), and requests that play them on the test character.
namespace runtimetest {

constexpr uint32_t kBoneTranslationGUID = 0xFB5B3383;
constexpr uint32_t kBoneOrientationGUID = 0x9B5B3506;
constexpr uint32_t kRequestAnimCLSID = 0xC9DE69B6;

// One key of every source component of a channel: at `ticks`, the component values (Euler degrees for a
// rotation), with flat tangents.
struct tKey {
    float ticks;
    // The position in the list is the component index, so {0.25, 0.5} keys component 0 with 0.25
    // and component 1 with 0.5; an empty list adds no key at this tick.
    std::vector<float> values;
};

// Init fixes the type and id before any key goes in, and ComputeIsDataStatic runs after the last
// one so that it sees the complete set of keys. Keys are added in the order given, without sorting
// here.
inline cKJAutoRefCount<nVXSceneDBAnim::cSharedChannelCubicKeys> Channel(nVXSceneDBAnim::cIChannelType* type,
                                                                        uint32_t guid, const char* name,
                                                                        const std::vector<tKey>& keys,
                                                                        bool base = true) {
    cKJAutoRefCount<nVXSceneDBAnim::cSharedChannelCubicKeys> channel(
        new nVXSceneDBAnim::cSharedChannelCubicKeys());
    channel->Init(type, guid);
    channel->SetName(name);
    channel->SetBaseDataReturned(base);
    for (const tKey& key : keys) {
        for (uint32_t c = 0; c < key.values.size(); ++c) {
            channel->AddKeyFrame(key.ticks, key.values[c], 0.0f, 0.0f, c, false);
        }
    }
    channel->ComputeIsDataStatic();
    return channel;
}

inline cKJAutoRefCount<nVXSceneDBAnim::cSharedChannelCubicKeys>
Rotation(const char* name, const std::vector<tKey>& keys, bool base = true) {
    return Channel(nVXSceneDBAnim::cChannelTypeQ::GetChannelType(), kBoneOrientationGUID, name, keys, base);
}

inline cKJAutoRefCount<nVXSceneDBAnim::cSharedChannelCubicKeys>
Translation(const char* name, const std::vector<tKey>& keys, bool base = true) {
    return Channel(nVXSceneDBAnim::cChannelTypeXYZ::GetChannelType(), kBoneTranslationGUID, name, keys, base);
}

inline cKJAutoRefCount<nVXSceneDBAnim::cIAnimTarget>
Target(uint32_t animType, const char* tag, std::vector<nVXSceneDBAnim::cISharedChannel*> channels) {
    cKJAutoRefCount<nVXSceneDBAnim::cIAnimTarget> target(new nVXSceneDBAnim::cAnimTarget());
    target->SetAnimType(animType);
    target->SetTargetTag(tag);
    for (nVXSceneDBAnim::cISharedChannel* channel : channels) {
        target->AddSharedChannel(channel);
    }
    return target;
}

// The duration is taken from the caller and not worked out from the keys, so a test with keys up
// to tick 1000 also passes 1000 here.
inline cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource>
Animation(float duration, std::vector<nVXSceneDBAnim::cIAnimTarget*> targets) {
    cKJAutoRefCount<nVXSceneDBAnim::cAnimResource> resource(new nVXSceneDBAnim::cAnimResource());
    resource->SetDurationTicks(duration);
    for (nVXSceneDBAnim::cIAnimTarget* target : targets) {
        resource->AddAnimTarget(target);
    }
    return cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource>(
        static_cast<nVXSceneDBAnim::cIAnimResource*>(resource.operator->()));
}

// The compact form of an animation, packed with every channel kept.
inline cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource> Packed(nVXSceneDBAnim::cIAnimResource* source) {
    cKJAutoRefCount<nVXSceneDBAnim::cAnimResourceConst> packed(new nVXSceneDBAnim::cAnimResourceConst());
    cKJString error;
    // ASSERT_TRUE can't be used in a function that returns a value, so a failed packing is
    // reported with its error text and the resource is returned all the same.
    EXPECT_TRUE(packed->Init(source, true, &error)) << error.ToChar();
    return cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource>(
        static_cast<nVXSceneDBAnim::cIAnimResource*>(packed.operator->()));
}

// The defaults play a clip once, forwards from tick 0 at speed 1 and full weight, so a test names
// just the settings it changes.
struct tPlay {
    bool mirrored = false;
    float weight = 1.0f;
    uint32_t priority = 4;
    uint32_t loops = 1;
    float speed = 1.0f;
    int32_t startTicks = 0;
    float endPortion = 1.0f;
    float headingOffset = 0.0f;
    nVXSceneDBAnim::cIChoreoRequest::tExpirationRule rule = nVXSceneDBAnim::cIChoreoRequest::kExpireNever;
    nVXSceneDBAnim::cIEventHandler* eventHandler = nullptr;
};

// A new animation request for the resource, handed to the queue when one is given.
inline cKJAutoRefCount<nVXSceneDBAnim::cIChoreoRequestAnim>
Play(nVXSceneDBAnim::cIChoreoQueue* queue, nVXSceneDBAnim::cIAnimResource* resource, const tPlay& play = {}) {
    cKJAutoRefCount<nVXSceneDBAnim::cIChoreoRequestAnim> request =
        Create<nVXSceneDBAnim::cIChoreoRequestAnim>(kRequestAnimCLSID,
                                                    nVXSceneDBAnim::cIChoreoRequestAnim::kIID);
    EXPECT_NE(request, nullptr);
    if (request == nullptr) {
        return request;
    }
    request->SetAnimResource(resource);
    request->SetStartTicks(play.startTicks);
    request->SetEndPortionCompleted(play.endPortion);
    request->SetExpirationRule(play.rule);
    request->SetPriority(play.priority);
    request->SetWeight(play.weight);
    request->SetMirrored(play.mirrored);
    request->SetNumLoops(play.loops);
    request->SetSpeed(play.speed);
    request->SetHeadingOffset(play.headingOffset);
    request->SetEventHandler(play.eventHandler);
    const float duration = resource != nullptr ? resource->DurationTicks() : 0.0f;
    // Backwards play has to begin at the end of the data: with a duration of 1000, speed -1 starts
    // at 1000 and speed 1 at 0. Without a resource the duration counts as 0, so both start there.
    request->SetCurrentDataSourceParam(play.speed < 0.0f ? duration : 0.0f);
    // Queued last, so that the queue's handlers find the request fully set. With a null queue the
    // caller hands the request on itself.
    if (queue != nullptr) {
        queue->AddChoreoRequest(request);
    }
    return request;
}

inline void ExpectRotation(const nVXNumerics::cQuaternionf& actual, const nVXNumerics::cQuaternionf& expected,
                           float tolerance = 1e-4f) {
    // q and -q are the same rotation.
    const float dot =
        actual[0] * expected[0] + actual[1] * expected[1] + actual[2] * expected[2] + actual[3] * expected[3];
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    // With actual (0, 0, 0, -1) and expected (0, 0, 0, 1) the dot product is -1, so the last
    // component is checked against -1 and the pair passes.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], sign * expected[i], tolerance) << "component " << i;
    }
}

} // namespace runtimetest
