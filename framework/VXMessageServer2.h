#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXMessage2.h"
#include "framework/VXMessageQueue2.h"
#include "framework/internal/VXMessageDelivery.h"
#include "system/KJCriticalSection.h"

namespace vx::framework {
template <typename Target> class cMessageReceiverTable;
} // namespace vx::framework

// The second-generation message server: targets register for message types and receive the messages sent
// or posted with those types; targets registered for type 0 receive every message.
//
// Threads: every operation except SetAlwaysClearQueueOnTick may be called from any thread. No target is
// called under a lock of the server, so a target may send, post, register or unregister from DoMessage.
// A target that another target (or thread) unregisters is not called again, not even by the rest of a send
// that is under way; one registered during a send is first called by the next.
class cIVXMessageServer2 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x652294C7;

    // Calls DoMessage of every target of the message's type in registration order, then of every type-0
    // target (a target registered for both gets the message twice), before it returns. True.
    virtual bool MessageSend(cIVXMessage2* message) = 0;
    // Queues the message (one reference taken) at the back, or at the front when `front` is true, for the
    // next tick. True.
    virtual bool MessagePost(cIVXMessage2* message, bool front) = 0;
    // Register or unregister the target (one reference held while registered) for the type. True, also when
    // nothing changed. A target unregisters before it goes away.
    virtual bool AddNotification(cIVXMessageTarget2* target, uint32_t type) = 0;
    virtual bool RemoveNotification(cIVXMessageTarget2* target, uint32_t type) = 0;
    // Queues the message for this one target, whatever it registered for; delivered after the queue on the
    // next tick. The post holds a reference to both.
    virtual void GeneralMessagePostToTarget(cIVXMessage2* message, cIVXMessageTarget2* target) = 0;
    // Drops every pending post to the target; the others keep their order.
    virtual void CancelGeneralMessagePostsToTarget(cIVXMessageTarget2* target) = 0;
    // Delivers the queued messages, then the general posts. Messages and posts made during the tick wait for
    // the next tick (see cVXMessageServer2). True.
    virtual bool OnTick(uint32_t frame) = 0;
    virtual uint32_t GetMessageQueueSize() = 0;
    virtual void SetAlwaysClearQueueOnTick(bool alwaysClear) = 0;
    virtual uint32_t GetRefCount() = 0;
    // Makes a new standard message (class cKJMessage2Standard::kCLSID only) and stores its interface `iid`
    // in `*out` with one reference. False, `*out` untouched, for another class or a refused interface.
    virtual bool CreateMessage(uint32_t clsid, uint32_t iid, void** out) = 0;

protected:
    ~cIVXMessageServer2() = default;
};

// The server as a system service. Init puts it on the framework's tick list, Shutdown takes it off.
//
// A tick with the always-clear flag set (the default) delivers every message that was queued when the tick
// began. With the flag cleared it delivers at most as many messages as were queued when it began, counted on
// one allowance shared with ticks nested inside a delivery, so a message pushed to the front during the tick
// may take the place of an older one. Either way a target that posts on every delivery cannot keep a tick
// going. A tick's pass over the general posts hands out only the posts pending when the pass began.
class cVXMessageServer2 : public cIVXMessageServer2, public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0x252294E9;
    static constexpr uint32_t kServiceID = 0x04FA845B;
    static constexpr int32_t kServicePriority = 5000000;

    cVXMessageServer2();
    ~cVXMessageServer2() override;

    // cIVXMessageServer2::kIID gives the server; every other id goes to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool MessageSend(cIVXMessage2* message) override;
    bool MessagePost(cIVXMessage2* message, bool front) override;
    bool AddNotification(cIVXMessageTarget2* target, uint32_t type) override;
    bool RemoveNotification(cIVXMessageTarget2* target, uint32_t type) override;
    void GeneralMessagePostToTarget(cIVXMessage2* message, cIVXMessageTarget2* target) override;
    void CancelGeneralMessagePostsToTarget(cIVXMessageTarget2* target) override;
    bool OnTick(uint32_t frame) override;
    uint32_t GetMessageQueueSize() override;
    void SetAlwaysClearQueueOnTick(bool alwaysClear) override;
    uint32_t GetRefCount() override;
    bool CreateMessage(uint32_t clsid, uint32_t iid, void** out) override;

    // False without a framework object or when it refuses the tick list.
    bool Init() override;
    bool Shutdown() override;

private:
    struct GeneralMessageTargetInfo {
        cKJAutoRefCount<cIVXMessageTarget2> target;
        cKJAutoRefCount<cIVXMessage2> message;
    };

    std::unique_ptr<vx::framework::cMessageReceiverTable<cIVXMessageTarget2>> mTargets;
    vx::framework::cMessageDelivery<cVXMessageQueue2, cKJAutoRefCount<cIVXMessage2>, GeneralMessageTargetInfo>
        mDelivery;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXMessageServer2);
