#include "framework/VXMessageServer.h"

#include <vector>

bool cVXMessageServer::OnTick(uint32_t /*frame*/) {
    if (mAlwaysClear.load(std::memory_order_relaxed)) {
        DeliverQueueAll();
    } else {
        DeliverQueueCounted();
    }
    bool postsPending = false;
    {
        cKJLock lock(mGeneralPostLock);
        postsPending = !mGeneralPosts.empty();
    }
    if (postsPending) {
        SendGeneralMessages();
    }
    return true;
}

// The whole queue as it stands is taken out at once, so what targets post while it is delivered waits for the
// next tick: a target that posts on every delivery cannot keep the tick going.
void cVXMessageServer::DeliverQueueAll() {
    std::vector<cVXMessage> batch;
    {
        cKJLock lock(mQueueLock);
        cVXMessage message;
        while (mQueue.GetFrontMessage(message)) {
            batch.push_back(message);
        }
        mDeliveredCount += batch.size();
    }
    for (cVXMessage& message : batch) {
        MessageSend(message);
    }
}

// At most as many messages as were queued when the tick began, counted on the delivered count that ticks
// nested inside a delivery share.
void cVXMessageServer::DeliverQueueCounted() {
    uint64_t limit = 0;
    {
        cKJLock lock(mQueueLock);
        limit = mDeliveredCount + mQueue.GetMessageCount();
    }
    for (;;) {
        cVXMessage message;
        {
            cKJLock lock(mQueueLock);
            if (mDeliveredCount >= limit || !mQueue.GetFrontMessage(message)) {
                return;
            }
            ++mDeliveredCount;
        }
        MessageSend(message);
    }
}

void cVXMessageServer::SendGeneralMessages() {
    cKJLock lock(mGeneralPostLock);
    if (mPassRemaining <= 0) {
        mPassRemaining = static_cast<int32_t>(mGeneralPosts.size());
    }
    // Only the posts pending when the pass began; a pass begun by an outer tick is finished by a nested one.
    while (mPassRemaining-- > 0) {
        if (mGeneralPosts.empty()) {
            continue;
        }
        GeneralMessageTargetInfo post = mGeneralPosts.front();
        mGeneralPosts.pop_front();
        mGeneralPostLock.Unlock();
        post.target->DoMessage(post.message);
        mGeneralPostLock.Lock();
    }
}

void cVXMessageServer::GeneralMessagePostToTarget(const cVXMessage& message, cIVXMessageTarget* target) {
    if (target == nullptr) {
        return;
    }
    cKJLock lock(mGeneralPostLock);
    mGeneralPosts.push_back(GeneralMessageTargetInfo{target, message});
}

void cVXMessageServer::CancelGeneralMessagePostsToTarget(cIVXMessageTarget* target) {
    cKJLock lock(mGeneralPostLock);
    std::erase_if(mGeneralPosts,
                  [target](const GeneralMessageTargetInfo& post) { return post.target == target; });
}
