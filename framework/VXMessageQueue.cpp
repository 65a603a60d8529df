#include "framework/VXMessageQueue.h"

#include <vector>

#include "framework/internal/VXMessageQueueSearch.h"
#include "framework/internal/VXMessageQueueWait.h"

using vx::framework::RemoveEveryMatch;
using vx::framework::RemoveFirstMatch;
using vx::framework::RemoveLastMatch;

namespace {

auto SameMessage(const cVXMessage& wanted) {
    return [&wanted](const cVXMessage& queued) { return queued == wanted; };
}

auto OfType(uint32_t type) {
    return [type](const cVXMessage& queued) { return queued.mType == type; };
}

} // namespace

bool cVXMessageQueue::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != cIVXMessageQueue::kIID) {
        return false;
    }
    *out = static_cast<cIVXMessageQueue*>(this);
    AddRef();
    return true;
}

uint32_t cVXMessageQueue::AddRef() {
    return ++mRefCount;
}

uint32_t cVXMessageQueue::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVXMessageQueue::Push(const cVXMessage& message, End end) {
    cKJLock lock(mLock);
    if (end == End::kBack) {
        mMessages.push_back(message);
    } else {
        mMessages.push_front(message);
    }
    // One wake-up per message, so that two waiters and two quick pushes wake both.
    mMessageArrived.notify_one();
}

void cVXMessageQueue::PushBack(const cVXMessage& message) {
    Push(message, End::kBack);
}

void cVXMessageQueue::PushFront(const cVXMessage& message) {
    Push(message, End::kFront);
}

bool cVXMessageQueue::RemoveFirstFound(const cVXMessage& message) {
    std::vector<cVXMessage> removed;
    cKJLock lock(mLock);
    return RemoveFirstMatch(mMessages, SameMessage(message), removed);
}

bool cVXMessageQueue::RemoveLastFound(const cVXMessage& message) {
    std::vector<cVXMessage> removed;
    cKJLock lock(mLock);
    return RemoveLastMatch(mMessages, SameMessage(message), removed);
}

uint32_t cVXMessageQueue::RemoveAllFound(const cVXMessage& message) {
    std::vector<cVXMessage> removed;
    cKJLock lock(mLock);
    return RemoveEveryMatch(mMessages, SameMessage(message), removed);
}

bool cVXMessageQueue::RemoveFirstFound(uint32_t type) {
    std::vector<cVXMessage> removed;
    cKJLock lock(mLock);
    return RemoveFirstMatch(mMessages, OfType(type), removed);
}

bool cVXMessageQueue::RemoveLastFound(uint32_t type) {
    std::vector<cVXMessage> removed;
    cKJLock lock(mLock);
    return RemoveLastMatch(mMessages, OfType(type), removed);
}

uint32_t cVXMessageQueue::RemoveAllFound(uint32_t type) {
    std::vector<cVXMessage> removed;
    cKJLock lock(mLock);
    return RemoveEveryMatch(mMessages, OfType(type), removed);
}

uint32_t cVXMessageQueue::RemoveAll() {
    cKJLock lock(mLock);
    const auto count = static_cast<uint32_t>(mMessages.size());
    mMessages.clear();
    return count;
}

uint32_t cVXMessageQueue::PeekFrontType() {
    cKJLock lock(mLock);
    return mMessages.empty() ? 0 : mMessages.front().mType;
}

uint32_t cVXMessageQueue::PeekBackType() {
    cKJLock lock(mLock);
    return mMessages.empty() ? 0 : mMessages.back().mType;
}

bool cVXMessageQueue::PeekAnywhereType(uint32_t type) {
    cKJLock lock(mLock);
    for (const cVXMessage& queued : mMessages) {
        if (queued.mType == type) {
            return true;
        }
    }
    return false;
}

cVXMessage* cVXMessageQueue::PeekFrontMessage() {
    cKJLock lock(mLock);
    return mMessages.empty() ? nullptr : &mMessages.front();
}

cVXMessage* cVXMessageQueue::PeekBackMessage() {
    cKJLock lock(mLock);
    return mMessages.empty() ? nullptr : &mMessages.back();
}

bool cVXMessageQueue::PeekAnywhereMessage(const cVXMessage& message) {
    cKJLock lock(mLock);
    for (const cVXMessage& queued : mMessages) {
        if (queued == message) {
            return true;
        }
    }
    return false;
}

cVXMessage cVXMessageQueue::Take(End end) {
    cVXMessage taken;
    if (end == End::kFront) {
        taken = mMessages.front();
        mMessages.pop_front();
    } else {
        taken = mMessages.back();
        mMessages.pop_back();
    }
    return taken;
}

uint32_t cVXMessageQueue::GetFrontType() {
    cKJLock lock(mLock);
    return mMessages.empty() ? 0 : Take(End::kFront).mType;
}

uint32_t cVXMessageQueue::GetBackType() {
    cKJLock lock(mLock);
    return mMessages.empty() ? 0 : Take(End::kBack).mType;
}

bool cVXMessageQueue::GetAnywhereType(uint32_t type) {
    return RemoveFirstFound(type);
}

bool cVXMessageQueue::GetFrontMessage(cVXMessage& message) {
    cKJLock lock(mLock);
    if (mMessages.empty()) {
        return false;
    }
    message = Take(End::kFront);
    return true;
}

bool cVXMessageQueue::GetBackMessage(cVXMessage& message) {
    cKJLock lock(mLock);
    if (mMessages.empty()) {
        return false;
    }
    message = Take(End::kBack);
    return true;
}

bool cVXMessageQueue::GetAnywhereMessage(const cVXMessage& message) {
    return RemoveFirstFound(message);
}

uint32_t cVXMessageQueue::TakeTypeBlocking(End end) {
    cKJLock lock(mLock);
    uint32_t type = 0;
    vx::framework::WaitForMessage(mMessageArrived, mLock, [&] {
        // A type-0 message cannot be told from an empty queue by the type getters; it is dropped.
        while (!mMessages.empty()) {
            type = Take(end).mType;
            if (type != 0) {
                return true;
            }
        }
        return false;
    });
    return type;
}

bool cVXMessageQueue::TakeMessageBlocking(cVXMessage& message, End end) {
    cKJLock lock(mLock);
    vx::framework::WaitForMessage(mMessageArrived, mLock, [&] { return !mMessages.empty(); });
    message = Take(end);
    return true;
}

uint32_t cVXMessageQueue::GetFrontTypeBlock() {
    return TakeTypeBlocking(End::kFront);
}

uint32_t cVXMessageQueue::GetBackTypeBlock() {
    return TakeTypeBlocking(End::kBack);
}

bool cVXMessageQueue::GetFrontMessageBlock(cVXMessage& message) {
    return TakeMessageBlocking(message, End::kFront);
}

bool cVXMessageQueue::GetBackMessageBlock(cVXMessage& message) {
    return TakeMessageBlocking(message, End::kBack);
}

uint32_t cVXMessageQueue::GetMessageCount() {
    cKJLock lock(mLock);
    return static_cast<uint32_t>(mMessages.size());
}
