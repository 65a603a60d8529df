/*
 * Fills and reads an IPv4 address record that goes to the socket calls as it is. Ports are swapped
 * to network order on the way in and back on the way out, while addresses are stored as given,
 * already in network order.
 */
#include "net/KJSocketAddress.h"

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

// A friend of the address class, so that the checks can name its private fields. Moving or
// resizing a field stops the build.
struct cKJSocketAddressLayout {
    static_assert(sizeof(uint16_t) * 2 + sizeof(uint32_t) + 8 == 16);
    static_assert(offsetof(cKJSocketAddress, mFamily) + 16 <= sizeof(cKJSocketAddress));
    static_assert(offsetof(cKJSocketAddress, mPort) - offsetof(cKJSocketAddress, mFamily) ==
                  offsetof(sockaddr_in, sin_port));
    static_assert(offsetof(cKJSocketAddress, mAddress) - offsetof(cKJSocketAddress, mFamily) ==
                  offsetof(sockaddr_in, sin_addr));
    static_assert(offsetof(cKJSocketAddress, mFiller) - offsetof(cKJSocketAddress, mFamily) ==
                  offsetof(sockaddr_in, sin_zero));
};
static_assert(sizeof(sockaddr_in) == cKJSocketAddress::kRecordSize);
static_assert(sizeof(cKJSocketAddress) == cKJSocketAddress::kRecordSize);

cKJSocketAddress::cKJSocketAddress() : mFamily(0), mPort(0), mAddress(0), mFiller{} {}

// The family is left alone; cKJINetSocketAddress sets it separately.
void cKJSocketAddress::SetAddress(uint16_t port, uint32_t address) {
    SetAddressPort(port);
    mAddress = address;
    SetFiller();
}

uint16_t cKJSocketAddress::GetAddressPort() const {
    return ntohs(mPort);
}

void cKJSocketAddress::SetAddressPort(uint16_t port) {
    mPort = htons(port);
}

void cKJSocketAddress::SetNetworkAddress(const char* text) {
    mAddress = ConvertAddressToNumber(text);
}

void cKJSocketAddress::SetFiller() {
    std::memset(mFiller, 0, sizeof mFiller);
}

// Digits are taken as the stored value: "16777343" is 0x0100007F, which a little-endian host holds
// as the bytes of 127.0.0.1. An empty text gives 0.
uint32_t cKJSocketAddress::ConvertAddressToNumber(const char* text) {
    if (!text)
        return 0xFFFFFFFF;
    uint64_t number = 0;
    for (const char* at = text; *at; ++at) {
        if (*at == '.')
            return inet_addr(text);
        if (*at < '0' || *at > '9')
            return 0xFFFFFFFF;
        number = number * 10 + static_cast<uint64_t>(*at - '0');
    }
    return static_cast<uint32_t>(number);
}

bool cKJSocketAddress::IsAddressNumeric(const char* text) {
    return text && inet_addr(text) != 0xFFFFFFFF;
}

cKJINetSocketAddress::cKJINetSocketAddress() = default;

cKJINetSocketAddress::cKJINetSocketAddress(uint16_t port, uint32_t address) {
    SetFamily(kFamilyIPv4);
    SetAddress(port, address);
}
