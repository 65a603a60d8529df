/*
 * Connects the first-generation server to the shared delivery code, with queued messages sent by
 * type and general posts handed directly to one target.
 */
#include "framework/VXMessageServer.h"

bool cVXMessageServer::OnTick(uint32_t /*frame*/) {
    // A queued message of type 0 is taken off and reaches nobody, but a general post of type 0 is
    // delivered, as it bypasses MessageSend.
    mDelivery.Tick([](cVXMessageQueue& queue, cVXMessage& message) { return queue.GetFrontMessage(message); },
                   [this](cVXMessage& message) { MessageSend(message); },
                   [](GeneralMessageTargetInfo& post) { post.target->DoMessage(post.message); });
    return true;
}

void cVXMessageServer::GeneralMessagePostToTarget(const cVXMessage& message, cIVXMessageTarget* target) {
    if (target == nullptr) {
        return;
    }
    mDelivery.AddPost(GeneralMessageTargetInfo{target, message});
}

void cVXMessageServer::CancelGeneralMessagePostsToTarget(cIVXMessageTarget* target) {
    mDelivery.CancelPosts([target](const GeneralMessageTargetInfo& post) { return post.target == target; });
}
