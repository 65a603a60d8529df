/*
 * Times a TCP connect to a host, either on the caller's thread or on a detached one. Ping numbers
 * the request and starts a thread only when given a target; that thread runs the blocking
 * PingBlock on a cKJHTTPPing of its own, stores the result and then calls the target's DoMessage.
 * Host texts are turned into an address first, and both routes meet in the PingBlock that takes a
 * socket address. Once its thread has started, a Request belongs to that thread, which deletes it.
 */
#include "net/KJHTTPPing.h"

#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>

#include <arpa/inet.h>

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "net/KJNameLookup.h"
#include "net/KJNetStreamSocket.h"
#include "system/KJThread.h"
#include "system/KJTimer.h"

std::atomic<uint32_t> cKJHTTPPing::nID{0};

cKJHTTPPing::cKJHTTPPing() = default;

cKJHTTPPing::~cKJHTTPPing() = default;

bool cKJHTTPPing::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID)
        return false;
    *out = static_cast<cIVXUnknown*>(this);
    AddRef();
    return true;
}

uint32_t cKJHTTPPing::AddRef() {
    return ++mRefCount;
}

// The count starts at 0, so a creator takes its own reference with AddRef first. A failed exchange
// reloads `count` and the loop tries again; a count of 1 or less deletes the object.
uint32_t cKJHTTPPing::Release() {
    uint32_t count = mRefCount.load();
    while (count >= 2) {
        if (mRefCount.compare_exchange_weak(count, count - 1))
            return count - 1;
    }
    delete this;
    return 0;
}

bool cKJHTTPPing::Init() {
    mInitialised = true;
    return true;
}

bool cKJHTTPPing::Shutdown() {
    mInitialised = false;
    return true;
}

bool cKJHTTPPing::SetCustomData(void* data) {
    mCustomData = data;
    return true;
}

bool cKJHTTPPing::Ping(const char* host, uint32_t* id, cIVXMessageTarget2* target, uint32_t* milliseconds) {
    const uint32_t requestId = ++nID;
    // Written before the thread starts, so the caller's number is in place when the result message
    // comes.
    if (id)
        *id = requestId;
    if (target) {
        // This reference is for the worker, which may release it before CreateWorkerThread
        // returns; if no thread started, it is given back below.
        target->AddRef();
        if (CreateWorkerThread(host, milliseconds, target, requestId))
            return true;
        target->Release();
        return false;
    }
    uint32_t local = 0;
    return PingBlock(host, milliseconds ? *milliseconds : local);
}

bool cKJHTTPPing::PingBlock(const char* host, uint32_t& milliseconds) {
    if (!host)
        return false;
    uint32_t address = 0;
    uint16_t port = 80;
    if (cKJSocketAddress::IsAddressNumeric(host)) {
        address = inet_addr(host);
    } else {
        std::string name(host);
        const size_t colon = name.rfind(':');
        if (colon != std::string::npos) {
            // "name:8080" gives port 8080 and leaves "name" for the lookup.
            port = static_cast<uint16_t>(std::atoi(name.c_str() + colon + 1));
            name.resize(colon);
        }
        if (!cKJNameLookup::Resolve(name.c_str(), address))
            return false;
    }
    cKJINetSocketAddress socketAddress(port, address);
    return PingBlock(socketAddress, milliseconds);
}

bool cKJHTTPPing::PingBlock(const cKJSocketAddress& address, uint32_t& milliseconds) {
    auto* socket = new cKJNetStreamSocket();
    socket->AddRef();
    socket->Init();
    bool connected = false;
    if (socket->CreateSocket()) {
        socket->BindSocket(cKJINetSocketAddress(0, INADDR_ANY));
        cKJTimer timer(cKJTimer::kMilliseconds);
        // Started after the lookup, socket creation and bind, so the time covers the connect
        // alone.
        timer.Start();
        // A time limit, so that a detached ping thread cannot wait for ever.
        socket->Connect(address, connected, kConnectTimeLimit);
        if (connected)
            milliseconds = timer.GetElapsedTime();
    }
    // Also covers a socket that could not be created.
    if (!connected)
        milliseconds = kNoAnswer;
    socket->CloseSocket();
    socket->Release();
    return connected;
}

bool cKJHTTPPing::CreateWorkerThread(const char* host, uint32_t* milliseconds, cIVXMessageTarget2* target,
                                     uint32_t id) {
    auto* request =
        new Request{this, id, cKJSocketAddress(), cKJString(host ? host : ""), milliseconds, target};
    auto* thread = new cKJThread();
    const bool started = thread->Begin(&WorkerThreadFunction, request);
    // The worker runs detached and owns the request.
    thread->Release();
    // No thread took the request over, so it is deleted here; the target's reference is left to
    // Ping.
    if (!started)
        delete request;
    return started;
}

uint32_t cKJHTTPPing::WorkerThreadFunction(void* context) {
    auto* request = static_cast<Request*>(context);
    auto* worker = new cKJHTTPPing();
    worker->AddRef();
    sched_yield();
    uint32_t local = 0;
    uint32_t& result = request->result ? *request->result : local;
    const bool answered = request->host.Strlen() != 0 ? worker->PingBlock(request->host.ToChar(), result)
                                                      : worker->PingBlock(request->address, result);
    worker->Release();
    if (request->target) {
        auto* message = new cKJMessage2Standard();
        message->AddRef();
        message->SetType(kMsgHTTPPingResult);
        message->SetVoid1(request->ping);
        message->SetData2(answered ? 1 : 0);
        // The message carries the request's bare pointer, so the request is deleted only after
        // DoMessage has returned.
        message->SetVoid3(request);
        request->target->DoMessage(message);
        request->target->Release();
        message->Release();
    }
    delete request;
    return 0;
}
