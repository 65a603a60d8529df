/*
 * Sends by-value messages to the targets registered for their type and keeps posted copies for a
 * later tick. Registrations live in mTargets, whose lists a send walks without a lock, while
 * posted messages wait in mDelivery under its queueLock. MessageSend serves direct callers and the
 * tick's queued messages alike, so both follow the same delivery rules.
 */
#include "framework/VXMessageServer.h"

#include "framework/VXFrameWork.h"
#include "framework/VXMessageServerTargets.h"

using TargetTable = vx::framework::cMessageReceiverTable<cIVXMessageTarget>;

VXCOM_DEFINE_FACTORY_PAIR(cVXMessageServer, cIVXSystemService, cVXMessageServer::kCLSID)

cVXMessageServer::cVXMessageServer()
    : cKJSystemService(kServiceID, kServicePriority), mTargets(std::make_unique<TargetTable>()) {}

cVXMessageServer::~cVXMessageServer() {
    mTargets->Clear();
    cKJLock lock(mDelivery.postLock);
    // Posts hold bare target pointers, so clearing them gives back no target reference.
    mDelivery.posts.clear();
}

bool cVXMessageServer::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXMessageServer::kIID) {
        *out = static_cast<cIVXMessageServer*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXMessageServer::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXMessageServer::Release() {
    return cKJSystemService::Release();
}

bool cVXMessageServer::MessageSend(cVXMessage& message) {
    // Type 0 is no message kind; registrations for it receive nothing.
    if (message.mType == 0) {
        return true;
    }
    TargetTable::Send send;
    // The list behind send.typed belongs to the version taken here and stays unchanged until End,
    // even when a target registers or unregisters from DoMessage. End therefore has to follow the
    // last loop.
    mTargets->Begin(message.mType, false, send);
    if (send.typed != nullptr) {
        // Every target is held before the first call and let go right after its own.
        for (cIVXMessageTarget* target : *send.typed) {
            target->AddRef();
        }
        for (cIVXMessageTarget* target : *send.typed) {
            // With A and B registered for type 7, if A's DoMessage unregisters B, the removal
            // count no longer matches the send's stamp, the current list is searched, and B is
            // skipped but still released.
            if (mTargets->IsStillRegistered(send, target, send.type)) {
                target->DoMessage(message);
            }
            target->Release();
        }
    }
    mTargets->End(send);
    return true;
}

bool cVXMessageServer::MessagePost(const cVXMessage& message, bool front) {
    cKJLock lock(mDelivery.queueLock);
    if (front) {
        mDelivery.queue.PushFront(message);
    } else {
        mDelivery.queue.PushBack(message);
    }
    return true;
}

bool cVXMessageServer::AddNotification(cIVXMessageTarget* target, uint32_t type) {
    mTargets->Register(target, type, true);
    return true;
}

bool cVXMessageServer::RemoveNotification(cIVXMessageTarget* target, uint32_t type) {
    mTargets->Register(target, type, false);
    return true;
}

uint32_t cVXMessageServer::GetMessageQueueSize() {
    cKJLock lock(mDelivery.queueLock);
    // Counts queued messages only; general posts are kept apart in mDelivery.posts.
    return mDelivery.queue.GetMessageCount();
}

void cVXMessageServer::SetAlwaysClearQueueOnTick(bool alwaysClear) {
    mDelivery.alwaysClear.store(alwaysClear, std::memory_order_relaxed);
}

bool cVXMessageServer::Init() {
    cIVXFrameWork* framework = KJGetFramework();
    return framework != nullptr && framework->AddToTick(this);
}

bool cVXMessageServer::Shutdown() {
    cIVXFrameWork* framework = KJGetFramework();
    // Without a framework there is no tick list to leave, so this counts as success.
    return framework == nullptr || framework->RemoveFromTick(this);
}
