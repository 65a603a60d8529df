#include "framework/VXMessageServer2.h"

#include <vector>

namespace {

using HeldMessage = cKJAutoRefCount<cIVXMessage2>;

} // namespace

bool cVXMessageServer2::OnTick(uint32_t /*frame*/) {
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
void cVXMessageServer2::DeliverQueueAll() {
    std::vector<HeldMessage> batch;
    {
        cKJLock lock(mQueueLock);
        HeldMessage message;
        while (mQueue.GetFrontMessage(message.AsPPTypeParam())) {
            batch.push_back(message);
        }
        mDeliveredCount += batch.size();
    }
    for (const HeldMessage& message : batch) {
        MessageSend(message);
    }
}

// At most as many messages as were queued when the tick began, counted on the delivered count that ticks
// nested inside a delivery share.
void cVXMessageServer2::DeliverQueueCounted() {
    uint64_t limit = 0;
    {
        cKJLock lock(mQueueLock);
        limit = mDeliveredCount + mQueue.GetMessageCount();
    }
    for (;;) {
        HeldMessage message;
        {
            cKJLock lock(mQueueLock);
            if (mDeliveredCount >= limit || !mQueue.GetFrontMessage(message.AsPPTypeParam())) {
                return;
            }
            ++mDeliveredCount;
        }
        MessageSend(message);
    }
}

void cVXMessageServer2::SendGeneralMessages() {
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
        // Let the references go before the lock is taken again.
        post = GeneralMessageTargetInfo{};
        mGeneralPostLock.Lock();
    }
}

void cVXMessageServer2::GeneralMessagePostToTarget(cIVXMessage2* message, cIVXMessageTarget2* target) {
    if (message == nullptr || target == nullptr) {
        return;
    }
    cKJLock lock(mGeneralPostLock);
    mGeneralPosts.push_back(GeneralMessageTargetInfo{target, message});
}

void cVXMessageServer2::CancelGeneralMessagePostsToTarget(cIVXMessageTarget2* target) {
    std::deque<GeneralMessageTargetInfo> cancelled;
    cKJLock lock(mGeneralPostLock);
    std::deque<GeneralMessageTargetInfo> kept;
    for (GeneralMessageTargetInfo& post : mGeneralPosts) {
        (post.target == target ? cancelled : kept).push_back(post);
    }
    mGeneralPosts.swap(kept);
}
