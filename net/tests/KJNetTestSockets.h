/*
 * Gives the tests descriptors that close themselves and loopback addresses in both the host's and
 * the socket classes' form, with ports taken and returned in host byte order.
 */
#pragma once

// Plain POSIX sockets on 127.0.0.1 as the peers of the socket tests.

#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/KJSocketAddress.h"

namespace vx::testing {

// A descriptor closed with the object.
class PosixSocket {
public:
    explicit PosixSocket(int descriptor = -1) : mDescriptor(descriptor) {}
    ~PosixSocket() { Close(); }
    PosixSocket(const PosixSocket&) = delete;
    PosixSocket& operator=(const PosixSocket&) = delete;
    // The source is left at -1, so just one object closes the descriptor.
    PosixSocket(PosixSocket&& other) noexcept : mDescriptor(other.mDescriptor) { other.mDescriptor = -1; }
    PosixSocket& operator=(PosixSocket&& other) noexcept {
        // Assigning an object to itself would otherwise close the descriptor it is meant to keep.
        if (this != &other) {
            Close();
            mDescriptor = other.mDescriptor;
            other.mDescriptor = -1;
        }
        return *this;
    }

    int Get() const { return mDescriptor; }
    void Close() {
        // 0 is a valid descriptor, so only negative numbers mean none. The reset to -1 makes a
        // second Close do nothing.
        if (mDescriptor >= 0)
            close(mDescriptor);
        mDescriptor = -1;
    }

private:
    int mDescriptor;
};

inline sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

inline uint16_t PortOf(int descriptor) {
    // Zeroed first, so a failed getsockname gives port 0.
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A TCP listener on a free 127.0.0.1 port.
inline PosixSocket Listener(int backlog = 8) {
    PosixSocket listener(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address = Loopback(0);
    bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    listen(listener.Get(), backlog);
    return listener;
}

// A port with nothing listening: bound and closed again.
inline uint16_t ClosedPort() {
    PosixSocket probe(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address = Loopback(0);
    bind(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // The port is read before the probe's destructor closes it.
    return PortOf(probe.Get());
}

inline cKJINetSocketAddress LoopbackAddress(uint16_t port) {
    // The port is passed in host order, but the address already in network order.
    return cKJINetSocketAddress(port, htonl(INADDR_LOOPBACK));
}

} // namespace vx::testing
