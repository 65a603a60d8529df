#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>

#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage2.h"
#include "framework/VXUnknown.h"
#include "system/KJCriticalSection.h"

// A double-ended queue of second-generation messages, each held with one reference. Every operation runs
// under the queue's own lock, so one queue may be shared between threads. A queued message matches a given
// one when the queued message's operator== answers true for it (standard messages: the same type); a
// message is of a type when GetType equals it. Searches "first" go front to back, "last" back to front.
//
// Messages handed out through an out pointer carry one reference that the caller releases. A getter that
// finds nothing stores null and returns false.
class cIVXMessageQueue2 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA52294CD;

    // Stores the message with one reference added; a null message is ignored.
    virtual void PushBack(cIVXMessage2* message) = 0;
    virtual void PushFront(cIVXMessage2* message) = 0;
    // True when a matching message was removed.
    virtual bool RemoveFirstFound(cIVXMessage2* message) = 0;
    virtual bool RemoveLastFound(cIVXMessage2* message) = 0;
    // The number of matching messages removed.
    virtual uint32_t RemoveAllFound(cIVXMessage2* message) = 0;
    virtual bool RemoveFirstFound(uint32_t type) = 0;
    virtual bool RemoveLastFound(uint32_t type) = 0;
    virtual uint32_t RemoveAllFound(uint32_t type) = 0;
    // Empties the queue; the number of messages it held.
    virtual uint32_t RemoveAll() = 0;
    // The type of the front (back) message; 0 when the queue is empty.
    virtual uint32_t PeekFrontType() = 0;
    virtual uint32_t PeekBackType() = 0;
    virtual bool PeekAnywhereType(uint32_t type) = 0;
    virtual bool PeekFrontMessage(cIVXMessage2** out) = 0;
    virtual bool PeekBackMessage(cIVXMessage2** out) = 0;
    // The first message from the front that matches `message`.
    virtual bool PeekAnywhereMessage(cIVXMessage2* message, cIVXMessage2** out) = 0;
    // As the peeks, and the message leaves the queue (the queue's reference becomes the caller's).
    virtual bool GetFrontMessage(cIVXMessage2** out) = 0;
    virtual bool GetBackMessage(cIVXMessage2** out) = 0;
    // Wait until a message can be taken; true. Never call them on a thread that is the only one able to push.
    virtual bool GetFrontMessageBlock(cIVXMessage2** out) = 0;
    virtual bool GetBackMessageBlock(cIVXMessage2** out) = 0;
    virtual uint32_t GetMessageCount() = 0;
    virtual bool GetAnywhereMessage(cIVXMessage2* message, cIVXMessage2** out) = 0;

protected:
    ~cIVXMessageQueue2() = default;
};

// The second-generation queue. Its count is plain and starts at 0; Release destroys it when it finds the
// count at 1 or below. A queue embedded in another object (a server) is never released. Removed messages
// are released after the queue's lock is left.
//
// Every push wakes one waiting getter. A getter waits on a condition that it tests under the queue's lock,
// so a push between its test and its wait is never missed; each single wait is limited to 1000000 ms.
class cVXMessageQueue2 : public cIVXMessageQueue2 {
public:
    cVXMessageQueue2() = default;
    cVXMessageQueue2(const cVXMessageQueue2&) = delete;
    cVXMessageQueue2& operator=(const cVXMessageQueue2&) = delete;
    // No thread may be waiting in a blocking getter.
    virtual ~cVXMessageQueue2() = default;

    // Answers 1 and cIVXMessageQueue2::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void PushBack(cIVXMessage2* message) override;
    void PushFront(cIVXMessage2* message) override;
    bool RemoveFirstFound(cIVXMessage2* message) override;
    bool RemoveLastFound(cIVXMessage2* message) override;
    uint32_t RemoveAllFound(cIVXMessage2* message) override;
    bool RemoveFirstFound(uint32_t type) override;
    bool RemoveLastFound(uint32_t type) override;
    uint32_t RemoveAllFound(uint32_t type) override;
    uint32_t RemoveAll() override;
    uint32_t PeekFrontType() override;
    uint32_t PeekBackType() override;
    bool PeekAnywhereType(uint32_t type) override;
    bool PeekFrontMessage(cIVXMessage2** out) override;
    bool PeekBackMessage(cIVXMessage2** out) override;
    bool PeekAnywhereMessage(cIVXMessage2* message, cIVXMessage2** out) override;
    bool GetFrontMessage(cIVXMessage2** out) override;
    bool GetBackMessage(cIVXMessage2** out) override;
    bool GetFrontMessageBlock(cIVXMessage2** out) override;
    bool GetBackMessageBlock(cIVXMessage2** out) override;
    uint32_t GetMessageCount() override;
    bool GetAnywhereMessage(cIVXMessage2* message, cIVXMessage2** out) override;

private:
    using Held = cKJAutoRefCount<cIVXMessage2>;
    enum class End { kFront, kBack };

    void Push(cIVXMessage2* message, End end);
    bool Peek(End end, cIVXMessage2** out);
    bool Take(End end, cIVXMessage2** out);
    bool TakeBlocking(End end, cIVXMessage2** out);

    // Declared first so that the condition and the lock go before the messages.
    std::deque<Held> mMessages;
    cKJCriticalSection mLock;
    std::condition_variable_any mMessageArrived;
    uint32_t mRefCount = 0;
};
