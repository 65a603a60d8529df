#pragma once

#include <cstddef>
#include <cstdint>

#include "text/KJString.h"

// The 16-byte IPv4 socket address that the host's socket calls take (its sockaddr_in): family in
// host order at bytes 0-1, port most significant byte first at 2-3, the address as inet_addr gives
// it (network order) at 4-7 and eight zero bytes. Only these 16 bytes go to the host.
class cKJSocketAddress {
public:
    static constexpr uint16_t kFamilyIPv4 = 2;

    // Family 0, everything zero.
    cKJSocketAddress();

    // Port (host order) and address (network order, as inet_addr gives it); zeroes the filler.
    void SetAddress(uint16_t port, uint32_t address);
    uint16_t GetAddressPort() const;
    void SetAddressPort(uint16_t port);
    uint32_t GetNetworkAddress() const { return mAddress; }
    void SetNetworkAddress(uint32_t address) { mAddress = address; }
    // ConvertAddressToNumber of the text.
    void SetNetworkAddress(const char* text);
    uint16_t GetFamily() const { return mFamily; }
    void SetFamily(uint16_t family) { mFamily = family; }
    void SetFiller();

    // The 16 bytes for the host's socket calls.
    void* Record() { return &mFamily; }
    const void* Record() const { return &mFamily; }
    static constexpr uint32_t kRecordSize = 16;

    // Reading from the start: at the first "." inet_addr of the whole text; at the first character that
    // is neither a digit nor "." 0xFFFFFFFF; a text of digits only is the 32-bit address itself.
    static uint32_t ConvertAddressToNumber(const char* text);
    // inet_addr of the text is not 0xFFFFFFFF (so "255.255.255.255" counts as a name).
    static bool IsAddressNumeric(const char* text);

private:
    friend struct cKJSocketAddressLayout;
    uint16_t mFamily;
    uint16_t mPort;
    uint32_t mAddress;
    uint8_t mFiller[8];
};

// The address together with the host name it was made for.
class cKJINetSocketAddress : public cKJSocketAddress {
public:
    cKJINetSocketAddress();
    // Family 2 and SetAddress; the name stays empty.
    cKJINetSocketAddress(uint16_t port, uint32_t address);

    const char* GetName() const { return mName.ToChar(); }
    void SetName(const char* name) { mName.FromChar(name ? name : ""); }

private:
    cKJString mName;
};
