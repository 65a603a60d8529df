#include "framework/VXMessageQueueManager2.h"

#include <utility>

VXCOM_DEFINE_FACTORY_PAIR(cVXMessageQueueManager2, cIVXSystemService, cVXMessageQueueManager2::kCLSID)

namespace {

using HeldQueue = cKJAutoRefCount<cIVXMessageQueue2>;

} // namespace

cVXMessageQueueManager2::cVXMessageQueueManager2() : cKJSystemService(kServiceID, kServicePriority) {}

cVXMessageQueueManager2::~cVXMessageQueueManager2() = default;

bool cVXMessageQueueManager2::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXMessageQueueManager2::kIID) {
        *out = static_cast<cIVXMessageQueueManager2*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXMessageQueueManager2::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXMessageQueueManager2::Release() {
    return cKJSystemService::Release();
}

bool cVXMessageQueueManager2::GetQueue(uint32_t queueId, cIVXMessageQueue2** out) {
    cKJLock lock(CriticalSection());
    auto found = mQueues.find(queueId);
    if (found == mQueues.end()) {
        *out = nullptr;
        return false;
    }
    found->second->AddRef();
    *out = found->second;
    return true;
}

bool cVXMessageQueueManager2::AddQueue(uint32_t queueId) {
    cKJLock lock(CriticalSection());
    if (mQueues.count(queueId) != 0) {
        return false;
    }
    mQueues.emplace(queueId, HeldQueue(new cVXMessageQueue2()));
    return true;
}

bool cVXMessageQueueManager2::AddQueue(uint32_t queueId, cIVXMessageQueue2* queue) {
    if (queue == nullptr) {
        return false;
    }
    cKJLock lock(CriticalSection());
    return mQueues.emplace(queueId, HeldQueue(queue)).second;
}

// The removals take the queues out under the lock and release them after it, since a queue's last Release
// releases every message it still holds.

bool cVXMessageQueueManager2::RemoveQueue(uint32_t queueId) {
    HeldQueue removed;
    cKJLock lock(CriticalSection());
    auto found = mQueues.find(queueId);
    if (found == mQueues.end()) {
        return false;
    }
    removed = found->second;
    mQueues.erase(found);
    return true;
}

bool cVXMessageQueueManager2::RemoveQueue(cIVXMessageQueue2* queue) {
    HeldQueue removed;
    cKJLock lock(CriticalSection());
    for (auto entry = mQueues.begin(); entry != mQueues.end(); ++entry) {
        if (entry->second == queue) {
            removed = entry->second;
            mQueues.erase(entry);
            return true;
        }
    }
    return false;
}

bool cVXMessageQueueManager2::RemoveAllQueues() {
    std::map<uint32_t, HeldQueue> removed;
    cKJLock lock(CriticalSection());
    removed.swap(mQueues);
    return true;
}

uint32_t cVXMessageQueueManager2::GetQueueCount() {
    // Read under the lock as well: another thread may be changing the map.
    cKJLock lock(CriticalSection());
    return static_cast<uint32_t>(mQueues.size());
}

bool cVXMessageQueueManager2::Init() {
    return true;
}

bool cVXMessageQueueManager2::Shutdown() {
    return true;
}
