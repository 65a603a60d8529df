#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/runtime/VXActiveAnimLoco.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoRequestLoco.h"
#include "anim/runtime/VXLocoCycle.h"
#include "anim/runtime/VXLocoSet.h"
#include "anim/runtime/VXPath.h"
#include "anim/runtime/VXPathStrategy.h"
#include "anim/runtime/tests/RunningAnimTestSupport.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"

// Locomotion animations, sets, paths and walks on the shared test character.
namespace runtimetest {

// What a locomotion animation says about itself.
struct tLoco {
    uint32_t type = 11;
    float distance = 1.0f;
    float velocity = 0.001f;
    float turn = 0.0f;
    float portion = 0.0f;
    float stride = 0.0f;
    float duration = 1000.0f;
};

// An editable animation with those locomotion properties. With `moving` it has a skeletal target whose
// root_trans channel rises by a centimetre over the animation (so that the root follows the path) and a
// thigh that swings.
inline cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource> LocoAnimation(const tLoco& loco, bool moving = false) {
    std::vector<nVXSceneDBAnim::cIAnimTarget*> targets;
    cKJAutoRefCount<nVXSceneDBAnim::cIAnimTarget> target;
    if (moving) {
        cKJAutoRefCount<nVXSceneDBAnim::cSharedChannelCubicKeys> root =
            Translation("root_trans", {{0.0f, {0.0f, 0.0f, 0.0f}}, {loco.duration, {0.0f, 0.0f, 0.01f}}});
        cKJAutoRefCount<nVXSceneDBAnim::cSharedChannelCubicKeys> thigh =
            Rotation("l_thigh", {{0.0f, {-20.0f, 0.0f, 0.0f}}, {loco.duration, {20.0f, 0.0f, 0.0f}}});
        target = Target(1, "", {root, thigh});
        targets.push_back(target);
    }
    cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource> resource = Animation(loco.duration, targets);
    resource->SetLocoType(loco.type);
    resource->SetLocoDistance(loco.distance);
    resource->SetVelocityMPT(loco.velocity);
    resource->SetTurnRotation(loco.turn);
    resource->SetLocoCyclePortionCompleted(loco.portion);
    resource->SetLocoStrideLength(loco.stride);
    return resource;
}

inline cKJAutoRefCount<nVXSceneDBAnim::cLocoSet> LocoSet(const std::vector<tLoco>& entries, bool moving = false) {
    cKJAutoRefCount<nVXSceneDBAnim::cLocoSet> set(new nVXSceneDBAnim::cLocoSet());
    for (const tLoco& entry : entries) {
        set->AddLocoResource(LocoAnimation(entry, moving), 1.0f);
    }
    return set;
}

// A linear path through the points.
inline cKJAutoRefCount<nVXSceneDBAnim::cIPath> LinearPath(const std::vector<nVXNumerics::cVector3f>& points) {
    cKJAutoRefCount<nVXSceneDBAnim::cIPath> path;
    EXPECT_TRUE(VXCOM()->GetClassObject(nVXSceneDBAnim::cPath::kCLSID, nVXSceneDBAnim::cIPath::kIID,
                                        path.AsPPVoidParam()));
    for (const nVXNumerics::cVector3f& point : points) {
        path->AddWayPoint(point, 0, 0);
    }
    path->SetPathStrategy(
        cKJAutoRefCount<nVXSceneDBAnim::cIPathStrategy>(nVXSceneDBAnim::cPathStrategyLinear::GetPathStrategy()));
    path->UpdatePathData();
    return path;
}

// A straight path of that length along +y (heading 0), or a single way point for 0.
inline cKJAutoRefCount<nVXSceneDBAnim::cIPath> ForwardPath(float length) {
    if (length <= 0.0f) {
        return LinearPath({nVXNumerics::cVector3f(0.0f)});
    }
    return LinearPath({nVXNumerics::cVector3f(0.0f), nVXNumerics::cVector3f(0.0f, length, 0.0f)});
}

// A locomotion request made by class id on the path, starting at `startTicks`, not yet in a queue.
inline cKJAutoRefCount<nVXSceneDBAnim::cIChoreoRequestLoco> LocoRequest(nVXSceneDBAnim::cIPath* path,
                                                                        float velocity = 0.001f,
                                                                        int32_t startTicks = 0) {
    cKJAutoRefCount<nVXSceneDBAnim::cIChoreoRequestLoco> request =
        Create<nVXSceneDBAnim::cIChoreoRequestLoco>(nVXSceneDBAnim::cChoreoRequestLoco::kCLSID,
                                                    nVXSceneDBAnim::cIChoreoRequestLoco::kIID);
    EXPECT_NE(request, nullptr);
    if (request != nullptr) {
        request->SetPath(path);
        request->SetVelocityMPT(velocity);
        request->SetStartTicks(startTicks);
        request->SetWeight(1.0f);
        request->SetPriority(4);
    }
    return request;
}

inline nVXSceneDBAnim::cChoreoHandlerLoco* LocoHandler(nVXSceneDBAnim::cIChoreoQueue* queue) {
    cKJAutoRefCount<nVXSceneDBAnim::cIChoreoHandlerLoco> handler;
    EXPECT_TRUE(queue->QIChoreoHandler(nVXSceneDBAnim::cIChoreoHandlerLoco::kIID, handler.AsPPVoidParam(), 0));
    return dynamic_cast<nVXSceneDBAnim::cChoreoHandlerLoco*>(handler.operator->());
}

// The running locomotion of the request, or null.
inline nVXSceneDBAnim::cActiveAnimLoco* RunningLoco(nVXSceneDBAnim::cIChoreoQueue* queue,
                                                    const nVXSceneDBAnim::cIChoreoRequest* request) {
    nVXSceneDBAnim::cChoreoHandlerLoco* handler = LocoHandler(queue);
    return handler != nullptr ? dynamic_cast<nVXSceneDBAnim::cActiveAnimLoco*>(handler->ActiveAnim(request))
                              : nullptr;
}

// The head cycles (no previous) of the running locomotion, in order.
inline std::vector<nVXSceneDBAnim::cILocoCycle*> HeadCycles(const nVXSceneDBAnim::cActiveAnimLoco* running) {
    std::vector<nVXSceneDBAnim::cILocoCycle*> heads;
    for (uint32_t i = 0; i < running->NumLocoCycles(); ++i) {
        if (running->LocoCycle(i)->PreviousLocoCycle() == nullptr) {
            heads.push_back(running->LocoCycle(i));
        }
    }
    return heads;
}

inline uint32_t TypeOf(const nVXSceneDBAnim::cILocoCycle* cycle) {
    return cycle->LocoResource0() != nullptr ? cycle->LocoResource0()->LocoType() : 0;
}

// The test character with a loco set made current on its locomotion handler.
class LocoFixture : public CharacterFixture {
protected:
    void UseSet(cTestCharacter& character, nVXSceneDBAnim::cILocoSet* set) {
        nVXSceneDBAnim::cChoreoHandlerLoco* handler = LocoHandler(character.queue);
        ASSERT_NE(handler, nullptr);
        handler->AddLocoSet(set);
        handler->SetCurrentLocoSet(set);
    }
};

} // namespace runtimetest
