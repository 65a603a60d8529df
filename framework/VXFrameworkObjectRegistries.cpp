#include "framework/VXFrameworkObject.h"

#include <algorithm>

namespace {

template <typename List, typename T> typename List::iterator FindPointer(List& list, T* pointer) {
    return std::find_if(list.begin(), list.end(), [pointer](const auto& entry) { return entry == pointer; });
}

} // namespace

bool cVXFramework::AddSystemService(cIVXSystemService* service) {
    if (service == nullptr) {
        return false;
    }
    cKJLock lock(mLock);
    if (mServiceListCopyBusy || mServiceLookupBusy) {
        return false;
    }
    const int32_t priority = service->GetServicePriority();
    const uint32_t serviceId = service->GetServiceID();
    if (mServicesById.count(serviceId) != 0) {
        return false;
    }
    // A multimap puts an equal key after the ones already there, which keeps equal priorities in the order
    // of addition.
    mServicesByPriority.emplace(cServiceInfo{priority, serviceId}, service);
    mServicesById.emplace(serviceId, service);
    return true;
}

bool cVXFramework::RemoveSystemService(cIVXSystemService* service) {
    cServiceList released;
    {
        cKJLock lock(mLock);
        if (mServiceListCopyBusy || mServiceLookupBusy) {
            return false;
        }
        // A walk in progress holds plain pointers; the release lists keep the service alive until it ends.
        if (mTickWalkDepth > 0) {
            mTickReleaseList.emplace_back(service);
        }
        if (mIdleWalkDepth > 0) {
            mIdleReleaseList.emplace_back(service);
        }
        if (auto entry = FindPointer(mIdleList, service); entry != mIdleList.end()) {
            released.push_back(*entry);
            mIdleList.erase(entry);
        }
        if (auto entry = FindPointer(mTickList, service); entry != mTickList.end()) {
            released.push_back(*entry);
            mTickList.erase(entry);
        }
        mServiceListCopyBusy = true;
        for (auto entry = mServicesByPriority.begin(); entry != mServicesByPriority.end(); ++entry) {
            if (entry->second == service) {
                released.push_back(entry->second);
                mServicesByPriority.erase(entry);
                break;
            }
        }
        mServiceListCopyBusy = false;
        mServiceLookupBusy = true;
        for (auto entry = mServicesById.begin(); entry != mServicesById.end(); ++entry) {
            if (entry->second == service) {
                released.push_back(entry->second);
                mServicesById.erase(entry);
                break;
            }
        }
        mServiceLookupBusy = false;
    }
    // The last reference may be among these; the service then ends here, outside the lock.
    return true;
}

bool cVXFramework::GetSystemService(uint32_t serviceId, uint32_t iid, void** out) {
    cKJLock lock(mLock);
    auto found = mServicesById.find(serviceId);
    if (found == mServicesById.end()) {
        return false;
    }
    // The service may look another service up from its QueryInterface; the flag must survive that.
    const bool wasBusy = mServiceLookupBusy;
    mServiceLookupBusy = true;
    const bool result = found->second->QueryInterface(iid, out);
    mServiceLookupBusy = wasBusy;
    return result;
}

void cVXFramework::MakeSystemServiceListCopy(cServiceList& list, bool ascending) {
    cKJLock lock(mLock);
    mServiceListCopyBusy = true;
    list.reserve(list.size() + mServicesByPriority.size());
    if (ascending) {
        for (const auto& entry : mServicesByPriority) {
            list.push_back(entry.second);
        }
    } else {
        for (auto entry = mServicesByPriority.rbegin(); entry != mServicesByPriority.rend(); ++entry) {
            list.push_back(entry->second);
        }
    }
    mServiceListCopyBusy = false;
}

bool cVXFramework::EnumSystemServices(cIVXUnknownEnumerator& enumerator, void* context, uint32_t number) {
    cServiceList services;
    MakeSystemServiceListCopy(services, false);
    for (cIVXSystemService* service : services) {
        cKJAutoRefCount<cIVXUnknown> unknown;
        if (service->QueryInterface(cIVXUnknown::kIID, unknown.AsPPVoidParam())) {
            enumerator.Enumerate(unknown, context, number);
        }
    }
    return true;
}

bool cVXFramework::AddToTick(cIVXSystemService* service) {
    if (service == nullptr) {
        return false;
    }
    cKJLock lock(mLock);
    if (mTickListCopyBusy) {
        return false;
    }
    const int32_t tickPriority = service->GetServiceTickPriority();
    const uint32_t serviceId = service->GetServiceID();
    auto position = mTickList.begin();
    for (; position != mTickList.end(); ++position) {
        if ((*position)->GetServiceID() == serviceId) {
            return true;
        }
        if ((*position)->GetServiceTickPriority() < tickPriority) {
            break;
        }
    }
    mTickList.emplace(position, service);
    return true;
}

// The removed reference is dropped after the lock is left (`removed` outlives `lock`), so that a service
// ending here does not end under the lock.
bool cVXFramework::RemoveFromTick(cIVXSystemService* service) {
    cKJAutoRefCount<cIVXSystemService> removed;
    cKJLock lock(mLock);
    if (mTickListCopyBusy) {
        return false;
    }
    if (mTickWalkDepth > 0) {
        mTickReleaseList.emplace_back(service);
    }
    auto entry = FindPointer(mTickList, service);
    if (entry == mTickList.end()) {
        return false;
    }
    removed = *entry;
    mTickList.erase(entry);
    return true;
}

bool cVXFramework::AddToOnIdle(cIVXSystemService* service) {
    if (service == nullptr) {
        return false;
    }
    cKJLock lock(mLock);
    if (mIdleListCopyBusy || FindPointer(mIdleList, service) != mIdleList.end()) {
        return false;
    }
    mIdleList.emplace_back(service);
    return true;
}

bool cVXFramework::RemoveFromOnIdle(cIVXSystemService* service) {
    cKJAutoRefCount<cIVXSystemService> removed;
    cKJLock lock(mLock);
    if (mIdleListCopyBusy) {
        return false;
    }
    if (mIdleWalkDepth > 0) {
        mIdleReleaseList.emplace_back(service);
    }
    auto entry = FindPointer(mIdleList, service);
    if (entry == mIdleList.end()) {
        return false;
    }
    removed = *entry;
    mIdleList.erase(entry);
    return true;
}

int32_t cVXFramework::GetOnIdleInterval() {
    cKJLock lock(mLock);
    return mOnIdleInterval;
}

void cVXFramework::SetOnIdleInterval(int32_t interval) {
    cKJLock lock(mLock);
    mOnIdleInterval = interval > 0 ? interval : 1;
}

bool cVXFramework::AddHook(cIVXFrameWorkHooks* hook) {
    if (hook == nullptr) {
        return false;
    }
    cKJLock lock(mLock);
    if (mHookListCopyBusy || FindPointer(mHooks, hook) != mHooks.end()) {
        return false;
    }
    mHooks.emplace_back(hook);
    return true;
}

bool cVXFramework::RemoveHook(cIVXFrameWorkHooks* hook) {
    cKJAutoRefCount<cIVXFrameWorkHooks> removed;
    cKJLock lock(mLock);
    if (mHookListCopyBusy) {
        return false;
    }
    auto entry = FindPointer(mHooks, hook);
    if (entry == mHooks.end()) {
        return false;
    }
    removed = *entry;
    mHooks.erase(entry);
    return true;
}

void cVXFramework::MakeHookListCopy(cHookList& list) {
    cKJLock lock(mLock);
    mHookListCopyBusy = true;
    list.insert(list.end(), mHooks.begin(), mHooks.end());
    mHookListCopyBusy = false;
}

bool cVXFramework::CallHooks(HookStage stage) {
    {
        cKJLock lock(mLock);
        if (mHookListCopyBusy) {
            return false;
        }
    }
    cHookList hooks;
    MakeHookListCopy(hooks);
    for (cIVXFrameWorkHooks* hook : hooks) {
        (hook->*stage)();
    }
    return true;
}

bool cVXFramework::HookPreFrameWorkInit() {
    return CallHooks(&cIVXFrameWorkHooks::PreFrameWorkInit);
}

bool cVXFramework::HookPreAppInit() {
    return CallHooks(&cIVXFrameWorkHooks::PreAppInit);
}

bool cVXFramework::HookPostAppInit() {
    return CallHooks(&cIVXFrameWorkHooks::PostAppInit);
}

bool cVXFramework::HookPreAppShutdown() {
    return CallHooks(&cIVXFrameWorkHooks::PreAppShutdown);
}

bool cVXFramework::HookPostAppShutdown() {
    return CallHooks(&cIVXFrameWorkHooks::PostAppShutdown);
}

bool cVXFramework::HookPostSystemServiceShutdown() {
    return CallHooks(&cIVXFrameWorkHooks::PostSystemServiceShutdown);
}

bool cVXFramework::HookAbortiveQuit() {
    return CallHooks(&cIVXFrameWorkHooks::AbortiveQuit);
}
