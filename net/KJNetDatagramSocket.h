#pragma once

#include <atomic>

#include "net/KJNetSocket.h"

// The UDP socket; see cIVXNetDatagramSocket. Family 2, type 2 (datagram), protocol 0. The maximum packet
// send size is one value for the whole class, which the network manager sets at start-up; nothing here
// enforces it.
class cKJNetDatagramSocket : public cIVXNetDatagramSocket, public cKJNetSocket {
public:
    cKJNetDatagramSocket();
    ~cKJNetDatagramSocket() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXNetSocket* AsNetSocket() override { return this; }
    uint32_t GetMaxPacketSendSize() override;
    bool SetMaxPacketSendSize(uint32_t size) override;
    bool Read(void* buffer, int32_t& length, cKJSocketAddress& address) override;
    bool Peek(void* buffer, int32_t& length, cKJSocketAddress& address) override;
    bool Write(const void* buffer, int32_t& length, const cKJSocketAddress& address) override;
    bool Write(const void* buffer, int32_t& length) override;
    bool DoMessage(cIVXMessage2* message) override;

    static uint32_t GetClassMaxPacketSendSize();
    static void SetClassMaxPacketSendSize(uint32_t size);

private:
    bool Receive(void* buffer, int32_t& length, cKJSocketAddress& address, int flags);
};
