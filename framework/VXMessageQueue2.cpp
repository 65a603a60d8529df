#include "framework/VXMessageQueue2.h"

#include <vector>

#include "framework/internal/VXMessageQueueSearch.h"
#include "framework/internal/VXMessageQueueWait.h"

using vx::framework::RemoveEveryMatch;
using vx::framework::RemoveFirstMatch;
using vx::framework::RemoveLastMatch;

namespace {

using Held = cKJAutoRefCount<cIVXMessage2>;

auto Matching(cIVXMessage2* wanted) {
    return [wanted](const Held& queued) { return wanted != nullptr && *queued == *wanted; };
}

auto OfType(uint32_t type) {
    return [type](const Held& queued) { return queued->GetType() == type; };
}

// Hands out a queued message with a reference of the caller's own.
void HandOut(cIVXMessage2* message, cIVXMessage2** out) {
    message->AddRef();
    *out = message;
}

} // namespace

bool cVXMessageQueue2::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != cIVXMessageQueue2::kIID) {
        return false;
    }
    *out = static_cast<cIVXMessageQueue2*>(this);
    AddRef();
    return true;
}

uint32_t cVXMessageQueue2::AddRef() {
    return ++mRefCount;
}

uint32_t cVXMessageQueue2::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVXMessageQueue2::Push(cIVXMessage2* message, End end) {
    if (message == nullptr) {
        return;
    }
    cKJLock lock(mLock);
    if (end == End::kBack) {
        mMessages.emplace_back(message);
    } else {
        mMessages.emplace_front(message);
    }
    // One wake-up per message, so that two waiters and two quick pushes wake both.
    mMessageArrived.notify_one();
}

void cVXMessageQueue2::PushBack(cIVXMessage2* message) {
    Push(message, End::kBack);
}

void cVXMessageQueue2::PushFront(cIVXMessage2* message) {
    Push(message, End::kFront);
}

// In the removals, `removed` is declared before the lock so that the messages are released after it is left:
// a message's last Release may run code of the objects it holds.

bool cVXMessageQueue2::RemoveFirstFound(cIVXMessage2* message) {
    std::vector<Held> removed;
    cKJLock lock(mLock);
    return RemoveFirstMatch(mMessages, Matching(message), removed);
}

bool cVXMessageQueue2::RemoveLastFound(cIVXMessage2* message) {
    std::vector<Held> removed;
    cKJLock lock(mLock);
    return RemoveLastMatch(mMessages, Matching(message), removed);
}

uint32_t cVXMessageQueue2::RemoveAllFound(cIVXMessage2* message) {
    std::vector<Held> removed;
    cKJLock lock(mLock);
    return RemoveEveryMatch(mMessages, Matching(message), removed);
}

bool cVXMessageQueue2::RemoveFirstFound(uint32_t type) {
    std::vector<Held> removed;
    cKJLock lock(mLock);
    return RemoveFirstMatch(mMessages, OfType(type), removed);
}

bool cVXMessageQueue2::RemoveLastFound(uint32_t type) {
    std::vector<Held> removed;
    cKJLock lock(mLock);
    return RemoveLastMatch(mMessages, OfType(type), removed);
}

uint32_t cVXMessageQueue2::RemoveAllFound(uint32_t type) {
    std::vector<Held> removed;
    cKJLock lock(mLock);
    return RemoveEveryMatch(mMessages, OfType(type), removed);
}

uint32_t cVXMessageQueue2::RemoveAll() {
    std::deque<Held> removed;
    cKJLock lock(mLock);
    removed.swap(mMessages);
    return static_cast<uint32_t>(removed.size());
}

uint32_t cVXMessageQueue2::PeekFrontType() {
    cKJLock lock(mLock);
    return mMessages.empty() ? 0 : mMessages.front()->GetType();
}

uint32_t cVXMessageQueue2::PeekBackType() {
    cKJLock lock(mLock);
    return mMessages.empty() ? 0 : mMessages.back()->GetType();
}

bool cVXMessageQueue2::PeekAnywhereType(uint32_t type) {
    cKJLock lock(mLock);
    for (const Held& queued : mMessages) {
        if (queued->GetType() == type) {
            return true;
        }
    }
    return false;
}

bool cVXMessageQueue2::Peek(End end, cIVXMessage2** out) {
    cKJLock lock(mLock);
    if (mMessages.empty()) {
        *out = nullptr;
        return false;
    }
    HandOut(end == End::kFront ? mMessages.front() : mMessages.back(), out);
    return true;
}

bool cVXMessageQueue2::PeekFrontMessage(cIVXMessage2** out) {
    return Peek(End::kFront, out);
}

bool cVXMessageQueue2::PeekBackMessage(cIVXMessage2** out) {
    return Peek(End::kBack, out);
}

bool cVXMessageQueue2::PeekAnywhereMessage(cIVXMessage2* message, cIVXMessage2** out) {
    cKJLock lock(mLock);
    auto matches = Matching(message);
    for (const Held& queued : mMessages) {
        if (matches(queued)) {
            HandOut(queued, out);
            return true;
        }
    }
    *out = nullptr;
    return false;
}

bool cVXMessageQueue2::Take(End end, cIVXMessage2** out) {
    cKJLock lock(mLock);
    if (mMessages.empty()) {
        *out = nullptr;
        return false;
    }
    // The caller's reference is added before the queue's goes, so the message never dies here.
    if (end == End::kFront) {
        HandOut(mMessages.front(), out);
        mMessages.pop_front();
    } else {
        HandOut(mMessages.back(), out);
        mMessages.pop_back();
    }
    return true;
}

bool cVXMessageQueue2::GetFrontMessage(cIVXMessage2** out) {
    return Take(End::kFront, out);
}

bool cVXMessageQueue2::GetBackMessage(cIVXMessage2** out) {
    return Take(End::kBack, out);
}

bool cVXMessageQueue2::GetAnywhereMessage(cIVXMessage2* message, cIVXMessage2** out) {
    cKJLock lock(mLock);
    auto matches = Matching(message);
    for (auto queued = mMessages.begin(); queued != mMessages.end(); ++queued) {
        if (matches(*queued)) {
            HandOut(*queued, out);
            mMessages.erase(queued);
            return true;
        }
    }
    *out = nullptr;
    return false;
}

bool cVXMessageQueue2::TakeBlocking(End end, cIVXMessage2** out) {
    cKJLock lock(mLock);
    // The getters are called through the interface, so a derived queue's own getter decides.
    vx::framework::WaitForMessage(mMessageArrived, mLock, [&] {
        return end == End::kFront ? GetFrontMessage(out) : GetBackMessage(out);
    });
    return true;
}

bool cVXMessageQueue2::GetFrontMessageBlock(cIVXMessage2** out) {
    return TakeBlocking(End::kFront, out);
}

bool cVXMessageQueue2::GetBackMessageBlock(cIVXMessage2** out) {
    return TakeBlocking(End::kBack, out);
}

uint32_t cVXMessageQueue2::GetMessageCount() {
    cKJLock lock(mLock);
    return static_cast<uint32_t>(mMessages.size());
}
