#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"

namespace vx::testing {

// A framework object with just enough behaviour for the libraries' tests: a service table
// with the look-up rules of the real one, the COM object as a member, and everything else inert. It
// installs itself as the process-wide framework when made and removes itself before its members go.
class FakeFrameWork : public cIVXFrameWork {
public:
    FakeFrameWork() { KJSetFramework(this); }
    ~FakeFrameWork() {
        if (KJGetFramework() == this) {
            KJSetFramework(nullptr);
        }
    }
    FakeFrameWork(const FakeFrameWork&) = delete;
    FakeFrameWork& operator=(const FakeFrameWork&) = delete;

    cVXCOM& COM() { return mCOM; }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID && iid != cIVXFrameWork::kIID) {
            return false;
        }
        *out = static_cast<cIVXFrameWork*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override { return mRefCount < 2 ? 0 : --mRefCount; }
    uint32_t RefCount() const { return mRefCount; }
    // How many service look-ups were made through this framework.
    int LookUps() const { return mLookUps; }

    bool AddSystemService(cIVXSystemService* service) override {
        if (service == nullptr || mServices.count(service->GetServiceID()) != 0) {
            return false;
        }
        mServices.emplace(service->GetServiceID(), service);
        return true;
    }
    bool RemoveSystemService(cIVXSystemService* service) override {
        for (auto entry = mServices.begin(); entry != mServices.end(); ++entry) {
            if (entry->second == service) {
                mServices.erase(entry);
                break;
            }
        }
        return true;
    }
    bool GetSystemService(uint32_t serviceId, uint32_t iid, void** out) override {
        ++mLookUps;
        auto found = mServices.find(serviceId);
        return found != mServices.end() && found->second->QueryInterface(iid, out);
    }

    bool AddHook(cIVXFrameWorkHooks*) override { return false; }
    bool RemoveHook(cIVXFrameWorkHooks*) override { return false; }
    bool AddToTick(cIVXSystemService*) override { return false; }
    bool RemoveFromTick(cIVXSystemService*) override { return false; }
    bool AddToOnIdle(cIVXSystemService*) override { return false; }
    bool RemoveFromOnIdle(cIVXSystemService*) override { return false; }
    int32_t GetOnIdleInterval() override { return 4; }
    void SetOnIdleInterval(int32_t) override {}
    bool OnTick(uint32_t) override { return true; }
    bool OnIdle() override { return true; }
    bool IsTickEnabled() override { return false; }
    void ToggleTick(bool) override {}
    void Quit(int32_t) override {}
    void AbortiveQuit(int32_t) override {}
    bool IsInstall() override { return false; }
    cIVXCOM* GetCOMObject() override { return &mCOM; }
    uint32_t GetState() override { return 0; }
    void SetApplication(cIVXApp* application) override { mApplication = application; }
    cIVXApp* Application() override { return mApplication; }
    void ReportException(const char*) override {}

private:
    cVXCOM mCOM;
    uint32_t mRefCount = 0;
    // Counted from any thread, as the log looks its service up from the thread that logs.
    std::atomic<int> mLookUps{0};
    std::map<uint32_t, cKJAutoRefCount<cIVXSystemService>> mServices;
    cIVXApp* mApplication = nullptr;
};

} // namespace vx::testing
