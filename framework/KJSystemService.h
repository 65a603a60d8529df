#pragma once

#include <cstdint>

#include "framework/KJUnknown.h"
#include "framework/VXUnknown.h"

// A long-lived singleton owned by the framework object: initialised in the start-up band its priority
// selects (-1999999 and above, -2000000 to -2999999, -3000000 and below), ticked and idled when it joins
// those lists, and shut down in the reverse band order.
//
// The framework, not the service, sets the running flag after a successful Init and clears it after a
// successful Shutdown. Init and Shutdown return false when the service could not start or stop; a
// service whose Init failed stays not running. OnTick receives the framework's frame number, OnIdle its
// idle-call count; their results are not looked at.
class cIVXSystemService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x287FB697;

    virtual uint32_t GetServiceID() = 0;
    virtual void SetServiceID(uint32_t serviceId) = 0;
    // The init priority: it selects the band and the order within it (higher first).
    virtual int32_t GetServicePriority() = 0;
    virtual bool IsServiceRunning() = 0;
    virtual void SetServiceRunning(bool running) = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool OnTick(uint32_t frame) = 0;
    virtual bool OnIdle(uint32_t idleCall) = 0;
    // Orders the framework's tick list, highest first.
    virtual int32_t GetServiceTickPriority() = 0;

protected:
    ~cIVXSystemService() = default;
};

// The base of system services. Its count is cKJUnknownMT's: AddRef and Release may come from any thread,
// and Release destroys the service when it finds the count below 2. QueryInterface answers
// cIVXSystemService::kIID with the service and id 1 with the count's sub-object (a different pointer).
// Init, Shutdown, OnTick and OnIdle do nothing and return true. The accessors are not locked: the
// framework changes them on the main thread.
class cKJSystemService : public cIVXSystemService, public cKJUnknownMT {
public:
    // The tick priority equals the priority.
    cKJSystemService(uint32_t serviceId, int32_t priority);
    cKJSystemService(uint32_t serviceId, int32_t priority, int32_t tickPriority);
    ~cKJSystemService() override = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    uint32_t GetServiceID() override;
    void SetServiceID(uint32_t serviceId) override;
    int32_t GetServicePriority() override;
    bool IsServiceRunning() override;
    void SetServiceRunning(bool running) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32_t frame) override;
    bool OnIdle(uint32_t idleCall) override;
    int32_t GetServiceTickPriority() override;

private:
    uint32_t mServiceId;
    int32_t mPriority;
    int32_t mTickPriority;
    bool mRunning = false;
};
