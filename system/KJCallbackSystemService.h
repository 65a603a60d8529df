#pragma once

#include <cstdint>

#include "framework/KJSystemService.h"
#include "system/KJCallbackThread.h"

// The callback service: owner of the callback thread that timers made while it is registered share.
class cIVXCallbackSystemService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x276C784B;

    // The service's callback thread; no reference is added. Holders that keep it AddRef it, and it
    // lives on after the service until the last of them releases it.
    virtual cIVXCallbackThread* AsIVXCallbackThread() = 0;

protected:
    ~cIVXCallbackSystemService() = default;
};

// The service object. It answers cIVXCallbackSystemService::kIID (and id 1) with its callback-service
// part and cIVXSystemService::kIID with its system-service part. Init, Shutdown, OnTick and OnIdle are
// the base's.
class cKJCallbackSystemService : public cKJSystemService, public cIVXCallbackSystemService {
public:
    static constexpr uint32_t kServiceID = 0xA76C78E7;
    static constexpr int32_t kPriority = 2999999;

    // Makes the service's reference-counted callback thread and holds one reference to it.
    cKJCallbackSystemService();
    // Gives up its reference to the thread.
    ~cKJCallbackSystemService() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cIVXCallbackThread* AsIVXCallbackThread() override;

private:
    cKJCallbackThread* mCallbackThread;
};
