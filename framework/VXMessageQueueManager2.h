#pragma once

#include <cstdint>
#include <map>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/KJUnknown.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXMessageQueue2.h"

// Keeps second-generation queues by a 32-bit queue id, each with one reference of the manager's. Every
// operation runs under the manager's lock; any thread may call them.
class cIVXMessageQueueManager2 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x652294BC;

    // Stores the queue kept under the id with a reference added, or null; true when a queue came.
    virtual bool GetQueue(uint32_t queueId, cIVXMessageQueue2** out) = 0;
    // Keeps a new queue under a free id: true. False, changing nothing, when the id is taken.
    virtual bool AddQueue(uint32_t queueId) = 0;
    // Keeps the given queue under a free id (one reference added): true. False for a taken id or no queue.
    virtual bool AddQueue(uint32_t queueId, cIVXMessageQueue2* queue) = 0;
    // Drops the queue under the id; false when the id is unknown.
    virtual bool RemoveQueue(uint32_t queueId) = 0;
    // Drops the first entry, in id order, that holds this queue; false when none does.
    virtual bool RemoveQueue(cIVXMessageQueue2* queue) = 0;
    virtual bool RemoveAllQueues() = 0;
    virtual uint32_t GetQueueCount() = 0;

protected:
    ~cIVXMessageQueueManager2() = default;
};

// The queue manager as a system service. It does not tick; Init and Shutdown do nothing and return true.
// Its count is the service base's (thread-aware). The message director registers its class; nothing makes
// one or adds it as a service on its own.
class cVXMessageQueueManager2 : public cIVXMessageQueueManager2,
                                public cKJSystemService,
                                public cKJThreadSafeObject {
public:
    static constexpr uint32_t kCLSID = 0x452294DF;
    static constexpr uint32_t kServiceID = 0x64FA8434;
    static constexpr int32_t kServicePriority = 5000000;

    cVXMessageQueueManager2();
    ~cVXMessageQueueManager2() override;

    // cIVXMessageQueueManager2::kIID gives the manager; every other id goes to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool GetQueue(uint32_t queueId, cIVXMessageQueue2** out) override;
    bool AddQueue(uint32_t queueId) override;
    bool AddQueue(uint32_t queueId, cIVXMessageQueue2* queue) override;
    bool RemoveQueue(uint32_t queueId) override;
    bool RemoveQueue(cIVXMessageQueue2* queue) override;
    bool RemoveAllQueues() override;
    uint32_t GetQueueCount() override;

    bool Init() override;
    bool Shutdown() override;

private:
    std::map<uint32_t, cKJAutoRefCount<cIVXMessageQueue2>> mQueues;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXMessageQueueManager2);
