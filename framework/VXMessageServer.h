#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "framework/KJSystemService.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXMessage.h"
#include "framework/VXMessageQueue.h"
#include "framework/internal/VXMessageDelivery.h"
#include "system/KJCriticalSection.h"

namespace vx::framework {
template <typename Target> class cMessageReceiverTable;
} // namespace vx::framework

// The first-generation message server, used by the window system, the canvas and the clipboard. Messages
// are records passed by value; a target receives the messages of exactly the types it registered for, and
// a message of type 0 reaches nobody.
//
// Threads: every operation except SetAlwaysClearQueueOnTick may be called from any thread. No target is
// called under a lock of the server, so a target may send, post, register or unregister from DoMessage.
// A target that another target (or thread) unregisters is not called again, not even by the rest of a send
// that is under way; one registered during a send is first called by the next.
class cIVXMessageServer : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC1085722;

    // Calls DoMessage of every target registered for the message's type, in registration order, with the
    // sender's message, before it returns. True.
    virtual bool MessageSend(cVXMessage& message) = 0;
    // Queues a copy at the back, or at the front when `front` is true, for the next tick. True.
    virtual bool MessagePost(const cVXMessage& message, bool front) = 0;
    // Register or unregister the target (one reference held while registered) for the type. True, also when
    // nothing changed. A target unregisters before it goes away.
    virtual bool AddNotification(cIVXMessageTarget* target, uint32_t type) = 0;
    virtual bool RemoveNotification(cIVXMessageTarget* target, uint32_t type) = 0;
    // Queues a copy of the message for this one target, delivered after the queue on the next tick. The post
    // holds no reference: a target cancels its posts before it goes away.
    virtual void GeneralMessagePostToTarget(const cVXMessage& message, cIVXMessageTarget* target) = 0;
    virtual void CancelGeneralMessagePostsToTarget(cIVXMessageTarget* target) = 0;
    // Delivers the queued messages, then the general posts; messages and posts made during the tick wait
    // for the next tick. True.
    virtual bool OnTick(uint32_t frame) = 0;
    virtual uint32_t GetMessageQueueSize() = 0;
    virtual void SetAlwaysClearQueueOnTick(bool alwaysClear) = 0;

protected:
    ~cIVXMessageServer() = default;
};

// The server as a system service; its ticks follow the rules of cVXMessageServer2. Init puts it on the
// framework's tick list (false without a framework object), Shutdown takes it off.
class cVXMessageServer : public cKJSystemService, public cIVXMessageServer {
public:
    static constexpr uint32_t kCLSID = 0x04063236;
    static constexpr uint32_t kServiceID = 0x64063387;
    static constexpr int32_t kServicePriority = 5000000;

    cVXMessageServer();
    ~cVXMessageServer() override;

    // cIVXMessageServer::kIID gives the server; every other id goes to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool MessageSend(cVXMessage& message) override;
    bool MessagePost(const cVXMessage& message, bool front) override;
    bool AddNotification(cIVXMessageTarget* target, uint32_t type) override;
    bool RemoveNotification(cIVXMessageTarget* target, uint32_t type) override;
    void GeneralMessagePostToTarget(const cVXMessage& message, cIVXMessageTarget* target) override;
    void CancelGeneralMessagePostsToTarget(cIVXMessageTarget* target) override;
    bool OnTick(uint32_t frame) override;
    uint32_t GetMessageQueueSize() override;
    void SetAlwaysClearQueueOnTick(bool alwaysClear) override;

    bool Init() override;
    bool Shutdown() override;

private:
    struct GeneralMessageTargetInfo {
        cIVXMessageTarget* target;
        cVXMessage message;
    };

    std::unique_ptr<vx::framework::cMessageReceiverTable<cIVXMessageTarget>> mTargets;
    vx::framework::cMessageDelivery<cVXMessageQueue, cVXMessage, GeneralMessageTargetInfo> mDelivery;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXMessageServer);
