#pragma once

#include <atomic>
#include <cstdint>

#include "framework/VXUnknown.h"
#include "net/KJSocketAddress.h"
#include "text/KJString.h"

class cIVXMessageTarget2;

// The result of an asynchronous ping (cKJMessage2Standard, delivered by the target's DoMessage on the
// ping's worker thread): first pointer the cKJHTTPPing that started it, second data word 1 when the host
// answered, third pointer the request (valid during the call).
constexpr uint32_t kMsgHTTPPingResult = 0x243FC6FC;

// Measures how long a TCP connect to a host's HTTP port takes, at once or on a worker thread of its
// own. Host texts are a numeric IPv4 address (port 80) or a name with an optional ":port".
class cKJHTTPPing : public cIVXUnknown {
public:
    // The longest a ping's connect waits.
    static constexpr uint32_t kConnectTimeLimit = 10000;
    static constexpr uint32_t kNoAnswer = 0xFFFFFFFF;

    struct Request {
        cKJHTTPPing* ping;
        uint32_t id;
        cKJSocketAddress address;
        cKJString host;
        uint32_t* result;
        cIVXMessageTarget2* target;
    };

    cKJHTTPPing();
    virtual ~cKJHTTPPing();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    virtual bool Init();
    virtual bool Shutdown();
    virtual void* GetCustomData() { return mCustomData; }
    virtual bool SetCustomData(void* data);

    // Numbers the request (written to `id`). With a target: starts a worker that writes the result and
    // delivers kMsgHTTPPingResult, and returns true at once (the result variable must outlive it).
    // Without: PingBlock.
    bool Ping(const char* host, uint32_t* id, cIVXMessageTarget2* target, uint32_t* milliseconds);
    // An unresolvable name: false, milliseconds untouched. A failed connect: false, kNoAnswer.
    bool PingBlock(const char* host, uint32_t& milliseconds);
    bool PingBlock(const cKJSocketAddress& address, uint32_t& milliseconds);
    bool CreateWorkerThread(const char* host, uint32_t* milliseconds, cIVXMessageTarget2* target,
                            uint32_t id);

    static uint32_t GetLastID() { return nID.load(); }

private:
    static uint32_t WorkerThreadFunction(void* request);

    // The class-wide request counter.
    static std::atomic<uint32_t> nID;

    bool mInitialised = false;
    std::atomic<uint32_t> mRefCount{0};
    void* mCustomData = nullptr;
};
