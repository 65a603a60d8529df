/*
 * Delivers reference-counted messages to the targets of their type and then to those registered
 * for type 0, and queues posted messages for the tick. MessageSend walks one fixed version of the
 * registration table between Begin and End, so targets can change registrations while it runs.
 * Posting only touches the queue under queueLock. The server also creates standard messages for
 * callers and joins the framework's tick list through Init.
 */
#include "framework/VXMessageServer2.h"

#include "framework/KJMessage2Standard.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServerTargets.h"

using TargetTable = vx::framework::cMessageReceiverTable<cIVXMessageTarget2>;

VXCOM_DEFINE_FACTORY_PAIR(cVXMessageServer2, cIVXSystemService, cVXMessageServer2::kCLSID)

cVXMessageServer2::cVXMessageServer2()
    : cKJSystemService(kServiceID, kServicePriority), mTargets(std::make_unique<TargetTable>()) {}

cVXMessageServer2::~cVXMessageServer2() {
    // The targets go first, then the posts and the queue with the references they hold.
    mTargets->Clear();
    // The posts are swapped into a local so that their references are given back after postLock is
    // released; a target or message destroyed by that does not run its destructor under the lock.
    std::deque<GeneralMessageTargetInfo> posts;
    {
        cKJLock lock(mDelivery.postLock);
        posts.swap(mDelivery.posts);
    }
    posts.clear();
    mDelivery.queue.RemoveAll();
}

bool cVXMessageServer2::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXMessageServer2::kIID) {
        *out = static_cast<cIVXMessageServer2*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXMessageServer2::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXMessageServer2::Release() {
    return cKJSystemService::Release();
}

// Takes no reference to the message, so the caller must keep one until the call returns.
bool cVXMessageServer2::MessageSend(cIVXMessage2* message) {
    if (message == nullptr) {
        return true;
    }
    // The targets are held for the send (one reference each, taken before the first call), called in order
    // while still registered, and let go at the end.
    TargetTable::Send send;
    mTargets->Begin(message->GetType(), true, send);
    // For a message of type 0, Begin puts the type-0 list in typed and leaves everyType null, so
    // those targets are not called a second time.
    const std::vector<cIVXMessageTarget2*>* lists[2] = {send.typed, send.everyType};
    for (const std::vector<cIVXMessageTarget2*>* list : lists) {
        if (list != nullptr) {
            for (cIVXMessageTarget2* target : *list) {
                target->AddRef();
            }
        }
    }
    for (int which = 0; which < 2; ++which) {
        if (lists[which] == nullptr) {
            continue;
        }
        // Each list is checked against its own type. A target registered for 5 and 0 that drops 5
        // during its first call for a type 5 message is still called from the type-0 list, because
        // that registration stands.
        const uint32_t listType = which == 0 ? send.type : 0;
        for (cIVXMessageTarget2* target : *lists[which]) {
            if (mTargets->IsStillRegistered(send, target, listType)) {
                target->DoMessage(message);
            }
        }
    }
    for (const std::vector<cIVXMessageTarget2*>* list : lists) {
        if (list != nullptr) {
            for (cIVXMessageTarget2* target : *list) {
                target->Release();
            }
        }
    }
    // Comes last because both lists belong to the version that End may free.
    mTargets->End(send);
    return true;
}

bool cVXMessageServer2::MessagePost(cIVXMessage2* message, bool front) {
    cKJLock lock(mDelivery.queueLock);
    if (front) {
        mDelivery.queue.PushFront(message);
    } else {
        mDelivery.queue.PushBack(message);
    }
    return true;
}

bool cVXMessageServer2::AddNotification(cIVXMessageTarget2* target, uint32_t type) {
    // Register ignores a null target, and the result is still true.
    mTargets->Register(target, type, true);
    return true;
}

bool cVXMessageServer2::RemoveNotification(cIVXMessageTarget2* target, uint32_t type) {
    mTargets->Register(target, type, false);
    return true;
}

uint32_t cVXMessageServer2::GetMessageQueueSize() {
    cKJLock lock(mDelivery.queueLock);
    return mDelivery.queue.GetMessageCount();
}

void cVXMessageServer2::SetAlwaysClearQueueOnTick(bool alwaysClear) {
    mDelivery.alwaysClear.store(alwaysClear, std::memory_order_relaxed);
}

uint32_t cVXMessageServer2::GetRefCount() {
    return cKJUnknownMT::RefCount();
}

bool cVXMessageServer2::CreateMessage(uint32_t clsid, uint32_t iid, void** out) {
    if (clsid != cKJMessage2Standard::kCLSID) {
        return false;
    }
    cKJMessage2Standard* message = new cKJMessage2Standard();
    // On success the reference added here is the caller's. On refusal no reference was given out,
    // so the message is deleted directly.
    if (!message->QueryInterface(iid, out)) {
        delete message;
        return false;
    }
    return true;
}

bool cVXMessageServer2::Init() {
    cIVXFrameWork* framework = KJGetFramework();
    return framework != nullptr && framework->AddToTick(this);
}

bool cVXMessageServer2::Shutdown() {
    cIVXFrameWork* framework = KJGetFramework();
    return framework == nullptr || framework->RemoveFromTick(this);
}
