/*
 * Checks that updating an animation request also drives the animations that the queue's event
 * handler runs on its behalf. The request reaches that handler through its queue, and the handler
 * ties each running animation to the request it was added with. Two requests therefore share one
 * queue here, and only the owner may move the animation.
 */
#include <gtest/gtest.h>

#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoRequestAnim.h"
#include "anim/runtime/tests/RuntimeRecorders.h"
#include "anim/runtime/tests/TestCharacter.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::cTestCharacter;

class ChoreoRequestEvents : public runtimetest::CharacterFixture {
protected:
    static cKJAutoRefCount<cIChoreoRequestAnim> NewRequest() {
        cKJAutoRefCount<cIChoreoRequestAnim> request;
        EXPECT_TRUE(VXCOM()->GetClassObject(cChoreoRequestAnim::kCLSID, cIChoreoRequestAnim::kIID,
                                            request.AsPPVoidParam()));
        request->SetStartTicks(0);
        return request;
    }
};

TEST_F(ChoreoRequestEvents, TheEventHandlersRunningAnimationOfTheRequestIsUpdatedToo) {
    cTestCharacter character;
    cKJAutoRefCount<cIChoreoHandlerEvent> events;
    // The handler is fetched from the character's own queue, because the requests below are given
    // that same queue and must arrive at the same handler.
    ASSERT_TRUE(character.queue->QIChoreoHandler(cIChoreoHandlerEvent::kIID, events.AsPPVoidParam(), 0));
    cKJAutoRefCount<cIChoreoRequestAnim> request = NewRequest();
    cKJAutoRefCount<cIChoreoRequestAnim> other = NewRequest();
    request->SetChoreoQueue(character.queue);
    other->SetChoreoQueue(character.queue);
    cKJAutoRefCount<runtimetest::cOrderedAnim> keys(new runtimetest::cOrderedAnim(4, "keys"));
    events->AddActiveAnim(keys, request);

    request->UpdateStatusAndHandleEvents(40);
    EXPECT_EQ(request->CurrentTicks(), 40) << "the request's own update ran";
    EXPECT_EQ(keys->updates, 1);
    EXPECT_EQ(keys->lastTicks, 40);
    // The tick differs from 40, so a wrongly forwarded update would raise the count to 2.
    other->UpdateStatusAndHandleEvents(50);
    EXPECT_EQ(keys->updates, 1) << "another request's events are not this animation's";

    // A queue without an event handler, and a request without a queue, only update the request.
    cTestCharacter bare(false);
    cKJAutoRefCount<cIChoreoRequestAnim> alone = NewRequest();
    alone->UpdateStatusAndHandleEvents(60);
    EXPECT_EQ(alone->CurrentTicks(), 60);
    alone->SetChoreoQueue(bare.queue);
    alone->UpdateStatusAndHandleEvents(70);
    EXPECT_EQ(alone->CurrentTicks(), 70);
    EXPECT_EQ(keys->updates, 1);
    // Empties the handler's list while the animation and its request are still held by the locals.
    events->RemoveAllActiveAnims();
}

} // namespace
