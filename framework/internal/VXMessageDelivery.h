#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "system/KJCriticalSection.h"

namespace vx::framework {

// The queue, the general posts and the tick of a message server, shared by both generations. `Held` is
// what a message is held as while it waits (a value or a reference holder), `Post` one general post.
//
// Nothing is delivered under either lock: a target may post, send or cancel from its delivery.
template <typename Queue, typename Held, typename Post> class cMessageDelivery {
public:
    cKJCriticalSection queueLock;
    Queue queue;
    // Messages taken from the queue by ticks since the server was made.
    uint64_t deliveredCount = 0;
    std::atomic<bool> alwaysClear{true};

    cKJCriticalSection postLock;
    // How many general posts the current pass still hands out.
    int32_t passRemaining = 0;
    std::deque<Post> posts;

    // `pop(queue, held)` takes the front message, `send(held)` delivers it and `deliver(post)` delivers a
    // general post.
    template <typename Pop, typename Send, typename Deliver> void Tick(Pop pop, Send send, Deliver deliver) {
        if (alwaysClear.load(std::memory_order_relaxed)) {
            DeliverQueueAll(pop, send);
        } else {
            DeliverQueueCounted(pop, send);
        }
        bool postsPending = false;
        {
            cKJLock lock(postLock);
            postsPending = !posts.empty();
        }
        if (postsPending) {
            SendGeneralMessages(deliver);
        }
    }

    void AddPost(Post post) {
        cKJLock lock(postLock);
        posts.push_back(std::move(post));
    }

    // The cancelled posts are let go after the lock is left, since letting go may run a destructor.
    template <typename Match> void CancelPosts(Match match) {
        std::deque<Post> cancelled;
        cKJLock lock(postLock);
        std::deque<Post> kept;
        for (Post& post : posts) {
            (match(post) ? cancelled : kept).push_back(std::move(post));
        }
        posts.swap(kept);
    }

private:
    // The whole queue as it stands is taken out at once, so what targets post while it is delivered waits for
    // the next tick: a target that posts on every delivery cannot keep the tick going.
    template <typename Pop, typename Send> void DeliverQueueAll(Pop& pop, Send& send) {
        std::vector<Held> batch;
        {
            cKJLock lock(queueLock);
            Held message{};
            while (pop(queue, message)) {
                batch.push_back(message);
            }
            deliveredCount += batch.size();
        }
        for (Held& message : batch) {
            send(message);
        }
    }

    // At most as many messages as were queued when the tick began, counted on the delivered count that ticks
    // nested inside a delivery share.
    template <typename Pop, typename Send> void DeliverQueueCounted(Pop& pop, Send& send) {
        uint64_t limit = 0;
        {
            cKJLock lock(queueLock);
            limit = deliveredCount + queue.GetMessageCount();
        }
        for (;;) {
            Held message{};
            {
                cKJLock lock(queueLock);
                if (deliveredCount >= limit || !pop(queue, message)) {
                    return;
                }
                ++deliveredCount;
            }
            send(message);
        }
    }

    template <typename Deliver> void SendGeneralMessages(Deliver& deliver) {
        cKJLock lock(postLock);
        if (passRemaining <= 0) {
            passRemaining = static_cast<int32_t>(posts.size());
        }
        // Only the posts pending when the pass began; a pass begun by an outer tick is finished by a nested
        // one.
        while (passRemaining-- > 0) {
            if (posts.empty()) {
                continue;
            }
            Post post = std::move(posts.front());
            posts.pop_front();
            postLock.Unlock();
            deliver(post);
            // Let the references go before the lock is taken again.
            post = Post{};
            postLock.Lock();
        }
    }
};

} // namespace vx::framework
