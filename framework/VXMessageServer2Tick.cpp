/*
 * Connects the second-generation server to the shared delivery code: queued messages go through
 * MessageSend to registered targets, while general posts go straight to their one target.
 */
#include "framework/VXMessageServer2.h"

namespace {

using HeldMessage = cKJAutoRefCount<cIVXMessage2>;

} // namespace

bool cVXMessageServer2::OnTick(uint32_t /*frame*/) {
    // HeldMessage keeps the message alive during the send, since MessageSend takes no reference
    // itself.
    mDelivery.Tick([](cVXMessageQueue2& queue,
                      HeldMessage& message) { return queue.GetFrontMessage(message.AsPPTypeParam()); },
                   [this](HeldMessage& message) { MessageSend(message); },
                   [](GeneralMessageTargetInfo& post) { post.target->DoMessage(post.message); });
    return true;
}

void cVXMessageServer2::GeneralMessagePostToTarget(cIVXMessage2* message, cIVXMessageTarget2* target) {
    if (message == nullptr || target == nullptr) {
        return;
    }
    // The entry takes both references before AddPost is called.
    mDelivery.AddPost(GeneralMessageTargetInfo{target, message});
}

void cVXMessageServer2::CancelGeneralMessagePostsToTarget(cIVXMessageTarget2* target) {
    mDelivery.CancelPosts([target](const GeneralMessageTargetInfo& post) { return post.target == target; });
}
