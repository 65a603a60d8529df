#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>

#include "framework/VXMessage.h"
#include "framework/VXUnknown.h"
#include "system/KJCriticalSection.h"

// A double-ended queue of first-generation messages, held by value. Every operation runs under the queue's
// own lock, so one queue may be shared between threads. A message matches another when all four words are
// equal; a message is of a type when its type word equals it. Searches "first" go front to back, "last"
// back to front.
//
// The type getters cannot tell a message of type 0 from an empty queue: they answer 0 for both, and the
// blocking ones drop type-0 messages and go on waiting.
class cIVXMessageQueue : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x298B2F5E;

    virtual void PushBack(const cVXMessage& message) = 0;
    virtual void PushFront(const cVXMessage& message) = 0;
    // True when a matching message was removed.
    virtual bool RemoveFirstFound(const cVXMessage& message) = 0;
    virtual bool RemoveLastFound(const cVXMessage& message) = 0;
    // The number of matching messages removed.
    virtual uint32_t RemoveAllFound(const cVXMessage& message) = 0;
    virtual bool RemoveFirstFound(uint32_t type) = 0;
    virtual bool RemoveLastFound(uint32_t type) = 0;
    virtual uint32_t RemoveAllFound(uint32_t type) = 0;
    // Empties the queue; the number of messages it held.
    virtual uint32_t RemoveAll() = 0;
    // The type of the front (back) message; 0 when the queue is empty.
    virtual uint32_t PeekFrontType() = 0;
    virtual uint32_t PeekBackType() = 0;
    virtual bool PeekAnywhereType(uint32_t type) = 0;
    // The stored front (back) message, null when empty. Valid only until the queue changes, so only a
    // thread that alone uses the queue may read through it.
    virtual cVXMessage* PeekFrontMessage() = 0;
    virtual cVXMessage* PeekBackMessage() = 0;
    virtual bool PeekAnywhereMessage(const cVXMessage& message) = 0;
    // Remove the front (back) message and return its type; 0 when empty.
    virtual uint32_t GetFrontType() = 0;
    virtual uint32_t GetBackType() = 0;
    // As RemoveFirstFound with the type.
    virtual bool GetAnywhereType(uint32_t type) = 0;
    // Copy the front (back) message into `message` and remove it; false, `message` untouched, when empty.
    virtual bool GetFrontMessage(cVXMessage& message) = 0;
    virtual bool GetBackMessage(cVXMessage& message) = 0;
    // Removes the first matching message; true when found.
    virtual bool GetAnywhereMessage(const cVXMessage& message) = 0;
    // Wait until a message of a type other than 0 can be taken and return that type. Never call them on a
    // thread that is the only one able to push.
    virtual uint32_t GetFrontTypeBlock() = 0;
    virtual uint32_t GetBackTypeBlock() = 0;
    // Wait until a message can be taken and copy it out; true.
    virtual bool GetFrontMessageBlock(cVXMessage& message) = 0;
    virtual bool GetBackMessageBlock(cVXMessage& message) = 0;
    virtual uint32_t GetMessageCount() = 0;

protected:
    ~cIVXMessageQueue() = default;
};

// The first-generation queue. Its count is plain and starts at 0; Release destroys it when it finds the
// count at 1 or below. A queue embedded in another object (a server) is never released.
//
// Every push wakes one waiting getter. A getter waits on a condition that it tests under the queue's lock,
// so a push between its test and its wait is never missed; each single wait is limited to 1000000 ms.
class cVXMessageQueue : public cIVXMessageQueue {
public:
    cVXMessageQueue() = default;
    cVXMessageQueue(const cVXMessageQueue&) = delete;
    cVXMessageQueue& operator=(const cVXMessageQueue&) = delete;
    // No thread may be waiting in a blocking getter.
    virtual ~cVXMessageQueue() = default;

    // Answers 1 and cIVXMessageQueue::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void PushBack(const cVXMessage& message) override;
    void PushFront(const cVXMessage& message) override;
    bool RemoveFirstFound(const cVXMessage& message) override;
    bool RemoveLastFound(const cVXMessage& message) override;
    uint32_t RemoveAllFound(const cVXMessage& message) override;
    bool RemoveFirstFound(uint32_t type) override;
    bool RemoveLastFound(uint32_t type) override;
    uint32_t RemoveAllFound(uint32_t type) override;
    uint32_t RemoveAll() override;
    uint32_t PeekFrontType() override;
    uint32_t PeekBackType() override;
    bool PeekAnywhereType(uint32_t type) override;
    cVXMessage* PeekFrontMessage() override;
    cVXMessage* PeekBackMessage() override;
    bool PeekAnywhereMessage(const cVXMessage& message) override;
    uint32_t GetFrontType() override;
    uint32_t GetBackType() override;
    bool GetAnywhereType(uint32_t type) override;
    bool GetFrontMessage(cVXMessage& message) override;
    bool GetBackMessage(cVXMessage& message) override;
    bool GetAnywhereMessage(const cVXMessage& message) override;
    uint32_t GetFrontTypeBlock() override;
    uint32_t GetBackTypeBlock() override;
    bool GetFrontMessageBlock(cVXMessage& message) override;
    bool GetBackMessageBlock(cVXMessage& message) override;
    uint32_t GetMessageCount() override;

private:
    enum class End { kFront, kBack };

    void Push(const cVXMessage& message, End end);
    // Removes the message at `end` (lock held, queue not empty) and returns it.
    cVXMessage Take(End end);
    uint32_t TakeTypeBlocking(End end);
    bool TakeMessageBlocking(cVXMessage& message, End end);

    // Declared first so that the condition and the lock go before the messages.
    std::deque<cVXMessage> mMessages;
    cKJCriticalSection mLock;
    std::condition_variable_any mMessageArrived;
    uint32_t mRefCount = 0;
};
