#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "anim/runtime/VXActiveAnimLookAt.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoRequestLookAt.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "framework/KJAutoRefCount.h"

// The look-at on the test character: the pose that puts the head base frame at the object's origin, and
// look-at requests handed to the queue's IK handler.
namespace runtimetest {

// Bones stand 0.1 apart along z; the root bones at the object's origin and spine0 0.5 below it put
// head_grip there too, so that the head base frame (the neck's frame carried to the head's end bone), the
// root rotation bone and the owner coincide.
inline void PoseHeadBaseAtOrigin(cTestCharacter& character) {
    character.Bone("root_trans")->SetTranslation(nVXNumerics::cVector3f(0.0f, 0.0f, 0.0f));
    character.Bone("root_rot")->SetTranslation(nVXNumerics::cVector3f(0.0f, 0.0f, 0.0f));
    character.Bone("spine0")->SetTranslation(nVXNumerics::cVector3f(0.0f, 0.0f, -0.5f));
}

// The queue's IK handler.
inline cKJAutoRefCount<nVXSceneDBAnim::cIChoreoHandler> IKHandler(cTestCharacter& character) {
    cKJAutoRefCount<nVXSceneDBAnim::cIChoreoHandlerIK> handler;
    character.queue->QIChoreoHandler(nVXSceneDBAnim::cIChoreoHandlerIK::kIID, handler.AsPPVoidParam(), 0);
    return cKJAutoRefCount<nVXSceneDBAnim::cIChoreoHandler>(
        static_cast<nVXSceneDBAnim::cIChoreoHandler*>(handler.operator->()));
}

// A look-at request started at `start` towards the node, on the character's queue, handed to the IK
// handler.
inline cKJAutoRefCount<nVXSceneDBAnim::cIChoreoRequestLookAt>
StartLookAt(cTestCharacter& character, nVXSceneDBAnim::cIChoreoHandler* ik, nVXSceneGraph::cTransformNode* target,
            int32_t start = 0) {
    using namespace nVXSceneDBAnim;
    cKJAutoRefCount<cIChoreoRequestLookAt> request =
        Create<cIChoreoRequestLookAt>(cChoreoRequestLookAt::kCLSID, cIChoreoRequestLookAt::kIID);
    request->SetStartTicks(start);
    request->AddOtherObject(target, nullptr);
    request->SetChoreoQueue(character.queue.operator->());
    EXPECT_TRUE(ik->HandleChoreoRequest(request, true));
    return request;
}

// A look-at request started at `start` towards the node, added to the character's queue (which hands it to
// its handlers and is then updated by the character's manager).
inline cKJAutoRefCount<nVXSceneDBAnim::cIChoreoRequestLookAt>
QueueLookAt(cTestCharacter& character, nVXSceneGraph::cTransformNode* target, int32_t start = 0) {
    using namespace nVXSceneDBAnim;
    cKJAutoRefCount<cIChoreoRequestLookAt> request =
        Create<cIChoreoRequestLookAt>(cChoreoRequestLookAt::kCLSID, cIChoreoRequestLookAt::kIID);
    request->SetStartTicks(start);
    request->AddOtherObject(target, nullptr);
    character.queue->AddChoreoRequest(request);
    return request;
}

// Takes the request back from the IK handler and off its queue.
inline void StopLookAt(nVXSceneDBAnim::cIChoreoHandler* ik, nVXSceneDBAnim::cIChoreoRequestLookAt* request) {
    ik->HandleChoreoRequest(request, false);
    request->SetChoreoQueue(nullptr);
}

// The IK handler's running look-at; null when it has none.
inline nVXSceneDBAnim::cActiveAnimLookAt* RunningLookAt(nVXSceneDBAnim::cIChoreoHandler* ik) {
    cKJAutoRefCount<nVXSceneDBAnim::cIActiveAnimLookAt> look;
    if (!ik->QIActiveAnim(nVXSceneDBAnim::cIActiveAnimLookAt::kIID, look.AsPPVoidParam(), 0)) {
        return nullptr;
    }
    return dynamic_cast<nVXSceneDBAnim::cActiveAnimLookAt*>(look.operator->());
}

} // namespace runtimetest
