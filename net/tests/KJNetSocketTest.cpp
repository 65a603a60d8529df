/*
 * Runs the stream and datagram sockets against plain POSIX sockets on the loopback interface, so
 * that results can be checked from the other end or by asking the host about the descriptor. Held
 * makes and releases the socket under test, and ConnectedPair builds on it to give a stream with
 * an accepted peer. Counts go by reference: the caller sets the size it wants and reads back the
 * size moved. GetLastError gives the classes' own error values, not Winsock codes; a fresh socket
 * has 1.
 */
#include "net/KJNetSocket.h"

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "net/KJNetDatagramSocket.h"
#include "net/KJNetManager.h"
#include "net/KJNetStreamSocket.h"
#include "net/tests/KJNetTestSockets.h"
#include "shell/Win32Winsock.h"

using vx::testing::Listener;
using vx::testing::Loopback;
using vx::testing::LoopbackAddress;
using vx::testing::PortOf;
using vx::testing::PosixSocket;

namespace {

// A socket made as the network manager makes it, initialised, released with the holder.
template <typename Socket> struct Held {
    Held() {
        socket = new Socket();
        socket->AddRef();
        socket->Init();
    }
    ~Held() { socket->Release(); }
    Socket* operator->() { return socket; }
    Socket* socket;
};

using Stream = Held<cKJNetStreamSocket>;
using Datagram = Held<cKJNetDatagramSocket>;

// A stream socket connected to a plain socket that a listener accepted.
struct ConnectedPair {
    PosixSocket listener = Listener();
    Stream stream;
    PosixSocket peer;

    // One thread is enough: the kernel completes the connection into the listener's backlog, so
    // Connect can return before accept is called. The accept then takes that waiting connection.
    ConnectedPair() {
        EXPECT_TRUE(stream->CreateSocket());
        bool connected = false;
        EXPECT_TRUE(stream->Connect(LoopbackAddress(PortOf(listener.Get())), connected, 0));
        EXPECT_TRUE(connected);
        peer = PosixSocket(accept(listener.Get(), nullptr, nullptr));
    }
};

std::string ErrorString(cKJNetSocket& socket) {
    cKJString text;
    socket.GetLastSocketError().GetErrorString(text);
    return text.ToChar();
}

} // namespace

TEST(cKJSocketError, MapsWinsockCodesToValuesAndMessages) {
    struct Case {
        int32_t code;
        int32_t value;
        const char* text;
    };
    // The question marks are escaped because two of them followed by a closing parenthesis form a
    // trigraph, which could turn into a bracket. Codes 0 and 10107 share value 1 and the same
    // wording, but the text still shows the number that was passed in.
    const Case cases[] = {
        {0, 1, "Winsock error 0 (\?\?\?): Unknown error or no error"},
        {10050, 23, "Winsock error 10050 (WSAENETDOWN): The network appears to be down"},
        {10004, 2, "Winsock error 10004 (WSAEINTR): Interrupted system call"},
        {10101, 45, "Winsock error 10101 (WSAEDISCO): Disconnect"},
        {10091, 46, "Winsock error 10091 (WSASYSNOTREADY): Network sub-system is not ready or unusable"},
        {10093, 48, "Winsock error 10093 (WSANOTINITIALISED): Socket system is not initialized"},
        {11004, 52, "Winsock error 11004 (WSANO_DATA): No information of the requested type was available"},
        {10107, 1, "Winsock error 10107 (\?\?\?): Unknown error or no error"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.code);
        cKJSocketError error(entry.code);
        EXPECT_EQ(error.GetErrorValue(), entry.value);
        cKJString text;
        error.GetErrorString(text);
        EXPECT_STREQ(text.ToChar(), entry.text);
    }
}

TEST(cKJNetSocket, StartsWithoutErrorOrDescriptorAndAnswersItsInterfaces) {
    Stream stream;
    EXPECT_EQ(stream->GetLastError(), 1);
    EXPECT_EQ(ErrorString(*stream.socket), "Winsock error 0 (\?\?\?): Unknown error or no error");
    EXPECT_FALSE(stream->IsSocketCreated());
    EXPECT_EQ(stream->GetConnectStatus(), 0);

    // A successful query adds a reference, hence the Release after it; the failed ones are not
    // followed by one.
    void* out = nullptr;
    ASSERT_TRUE(stream->QueryInterface(cIVXNetStreamSocket::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXNetStreamSocket*>(stream.socket));
    stream->Release();
    ASSERT_TRUE(stream->QueryInterface(cIVXNetSocket::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXNetSocket*>(stream.socket));
    stream->Release();
    EXPECT_FALSE(stream->QueryInterface(cIVXNetDatagramSocket::kIID, &out));

    Datagram datagram;
    ASSERT_TRUE(datagram->QueryInterface(cIVXNetDatagramSocket::kIID, &out));
    datagram->Release();
    EXPECT_FALSE(datagram->QueryInterface(cIVXNetStreamSocket::kIID, &out));
}

TEST(cKJNetSocket, CreatesOneDescriptorAndShutdownClosesItUnlessSaved) {
    Stream stream;
    ASSERT_TRUE(stream->CreateSocket());
    const uint32_t first = stream->GetSocket();
    EXPECT_FALSE(stream->CreateSocket());
    EXPECT_EQ(stream->GetSocket(), first);
    EXPECT_TRUE(stream->Shutdown());
    EXPECT_FALSE(stream->IsSocketCreated());
    // F_GETFD fails on a number that is not open. The check has to come before another descriptor
    // is made, as the host hands out the lowest free number and could make this one valid again.
    EXPECT_EQ(fcntl(static_cast<int>(first), F_GETFD), -1) << "closed";
    EXPECT_TRUE(stream->Shutdown()) << "a second Shutdown does nothing";

    Stream saved;
    ASSERT_TRUE(saved->CreateSocket());
    const uint32_t kept = saved->GetSocket();
    // With this set, Shutdown leaves the descriptor open, so the test has to close it itself at
    // the end.
    saved->SetSaveSocketOnDelete(true);
    saved->Shutdown();
    EXPECT_NE(fcntl(static_cast<int>(kept), F_GETFD), -1) << "still open";
    close(static_cast<int>(kept));
}

TEST(cKJNetStreamSocket, ReadsAndWritesAndSeesThePeerClose) {
    ConnectedPair pair;
    EXPECT_EQ(pair.stream->GetConnectStatus(), 2);
    char buffer[64] = {};
    int32_t count = 0;
    EXPECT_TRUE(pair.stream->Read(buffer, count)) << "count 0 reads nothing";
    count = -1;
    EXPECT_FALSE(pair.stream->Read(buffer, count));
    count = -1;
    EXPECT_TRUE(pair.stream->ReadOOB(buffer, count));

    count = 5;
    ASSERT_TRUE(pair.stream->Write("hello", count));
    EXPECT_EQ(count, 5);
    char received[8] = {};
    ASSERT_EQ(recv(pair.peer.Get(), received, sizeof received, 0), 5);
    EXPECT_STREQ(received, "hello");

    ASSERT_EQ(send(pair.peer.Get(), "world!", 6, 0), 6);
    EXPECT_TRUE(pair.stream->IsWaitingDataAvailable(5000));
    uint32_t waiting = 0;
    EXPECT_TRUE(pair.stream->GetWaitingDataSize(waiting, 5000));
    EXPECT_EQ(waiting, 6u);
    // Peek copies without consuming: three bytes are looked at here, and the Read after it still
    // returns all six.
    count = 3;
    ASSERT_TRUE(pair.stream->Peek(buffer, count));
    EXPECT_EQ(std::string(buffer, 3), "wor");
    count = sizeof buffer;
    ASSERT_TRUE(pair.stream->Read(buffer, count));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "world!");

    // Nothing waiting: the time runs out.
    EXPECT_FALSE(pair.stream->IsWaitingDataAvailable(50));
    // Asked for both directions with 3, the call answers 2: the send buffer has room, so the
    // socket is writable, but there is nothing to read.
    EXPECT_EQ(pair.stream->IsReadableAndOrWritable(3, 0), 2);

    // An orderly close by the peer counts as a failed Read, with count 0 and error value 30, and
    // it also drops the descriptor and sets the status back to 0.
    pair.peer.Close();
    count = sizeof buffer;
    EXPECT_FALSE(pair.stream->Read(buffer, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pair.stream->GetLastError(), 30);
    EXPECT_EQ(pair.stream->GetConnectStatus(), 0);
    EXPECT_FALSE(pair.stream->IsSocketCreated());
}

TEST(cKJNetStreamSocket, WritingToAClosedConnectionFailsWithoutSignal) {
    ConnectedPair pair;
    // A reset peer: the next sends fail with a broken connection instead of SIGPIPE.
    linger hard{1, 0};
    // Linger switched on with zero seconds makes close send a reset and not the usual end of
    // stream.
    setsockopt(pair.peer.Get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    pair.peer.Close();
    std::vector<char> block(65536, 'x');
    bool failed = false;
    // A send may still succeed before the reset has been handled, so the loop tries up to 64
    // blocks of 65536 bytes, 4 MiB in all, and stops at the first failure.
    for (int attempt = 0; attempt < 64 && !failed; ++attempt) {
        int32_t count = static_cast<int32_t>(block.size());
        failed = !pair.stream->Write(block.data(), count);
        if (failed) {
            EXPECT_EQ(count, 0);
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_NE(pair.stream->GetLastError(), 1);
}

TEST(cKJNetStreamSocket, AcceptsAndHandsTheConnectionOn) {
    Stream listener;
    ASSERT_TRUE(listener->CreateSocket());
    listener->SetReuseAddressOption(true);
    ASSERT_TRUE(listener->BindSocket(LoopbackAddress(0)));
    ASSERT_TRUE(listener->StartListen(4));
    EXPECT_EQ(listener->GetConnectStatus(), 3);
    cKJSocketAddress bound;
    ASSERT_TRUE(listener->GetMyAddress(bound));

    // Nothing pending on a non-blocking listener.
    uint32_t on = 1;
    // Without the non-blocking mode the first Accept would wait for a client that connects only
    // later in this same thread.
    ASSERT_EQ(ioctlsocket(static_cast<SOCKET>(listener->GetSocket()), kWinsockFIONBIO, &on), 0);
    Stream accepted;
    // Starts as true so that the check proves Accept wrote to it. An empty queue is not a failure:
    // Accept returns true, clears the flag and leaves error value 8.
    bool wasAccepted = true;
    EXPECT_TRUE(listener->Accept(*static_cast<cIVXNetStreamSocket*>(accepted.socket), wasAccepted));
    EXPECT_FALSE(wasAccepted);
    EXPECT_EQ(listener->GetLastError(), 8);

    PosixSocket client(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address = Loopback(bound.GetAddressPort());
    ASSERT_EQ(connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A pending connection makes a listening socket readable, so this wait ensures that the
    // non-blocking Accept finds the client.
    ASSERT_TRUE(listener->IsWaitingDataAvailable(5000));
    ASSERT_TRUE(listener->Accept(*static_cast<cIVXNetStreamSocket*>(accepted.socket), wasAccepted));
    ASSERT_TRUE(wasAccepted);
    EXPECT_EQ(accepted->GetConnectStatus(), 2);
    EXPECT_TRUE(accepted->IsSocketConnected());
    cKJSocketAddress peer;
    ASSERT_TRUE(accepted->GetMyPeerAddress(peer));
    EXPECT_EQ(peer.GetAddressPort(), PortOf(client.Get()));

    EXPECT_TRUE(listener->StopListen());
    EXPECT_EQ(listener->GetConnectStatus(), 0);
    EXPECT_FALSE(listener->IsSocketCreated());
}

TEST(cKJNetDatagramSocket, ReportsADatagramLongerThanTheBuffer) {
    Datagram datagram;
    ASSERT_TRUE(datagram->CreateSocket());
    ASSERT_TRUE(datagram->BindSocket(LoopbackAddress(0)));
    cKJSocketAddress bound;
    ASSERT_TRUE(datagram->GetMyAddress(bound));

    PosixSocket sender(socket(AF_INET, SOCK_DGRAM, 0));
    const sockaddr_in to = Loopback(bound.GetAddressPort());
    std::vector<char> big(2000, 'b');
    ASSERT_EQ(
        sendto(sender.Get(), big.data(), big.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
        2000);
    ASSERT_EQ(sendto(sender.Get(), "small", 5, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 5);

    char buffer[100] = {};
    cKJSocketAddress from;
    int32_t count = sizeof buffer;
    ASSERT_TRUE(datagram->IsWaitingDataAvailable(5000));
    // Too long a datagram is reported through the count and the error value, not the result: true,
    // 0 and 13. The part that did not fit is dropped with it, so the next Read starts at the next
    // datagram.
    EXPECT_TRUE(datagram->Read(buffer, count, from));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(datagram->GetLastError(), 13);
    count = sizeof buffer;
    ASSERT_TRUE(datagram->Read(buffer, count, from));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "small");
    EXPECT_EQ(from.GetAddressPort(), PortOf(sender.Get()));

    // And back to the sender.
    count = 4;
    ASSERT_TRUE(datagram->Write("pong", count, from));
    EXPECT_EQ(count, 4);
    char reply[8] = {};
    ASSERT_EQ(recv(sender.Get(), reply, sizeof reply, 0), 4);
    EXPECT_STREQ(reply, "pong");
}

TEST(cKJNetSocket, MapsTheWinsockOptions) {
    Stream stream;
    ASSERT_TRUE(stream->CreateSocket());
    const int descriptor = static_cast<int>(stream->GetSocket());

    // Winsock holds the linger time in 16 bits, so 70000 wraps to 70000 - 65536 = 4464, and the
    // host option gets the wrapped value too.
    ASSERT_TRUE(stream->SetLingerOption(true, 70000));
    bool on = false;
    uint32_t seconds = 0;
    ASSERT_TRUE(stream->GetLingerOption(on, seconds));
    EXPECT_TRUE(on);
    EXPECT_EQ(seconds, 4464u);
    linger hostLinger{};
    socklen_t length = sizeof hostLinger;
    ASSERT_EQ(getsockopt(descriptor, SOL_SOCKET, SO_LINGER, &hostLinger, &length), 0);
    EXPECT_EQ(hostLinger.l_onoff, 1);
    EXPECT_EQ(hostLinger.l_linger, 4464);

    // The route option is the inverse of the host's SO_DONTROUTE: routing on means that option is
    // 0. The -1 below shows that getsockopt filled the variable.
    ASSERT_TRUE(stream->SetRouteOption(true));
    int dontRoute = -1;
    length = sizeof dontRoute;
    ASSERT_EQ(getsockopt(descriptor, SOL_SOCKET, SO_DONTROUTE, &dontRoute, &length), 0);
    EXPECT_EQ(dontRoute, 0);
    bool route = false;
    ASSERT_TRUE(stream->GetRouteOption(route));
    EXPECT_TRUE(route);
    ASSERT_TRUE(stream->SetRouteOption(false));
    ASSERT_TRUE(stream->GetRouteOption(route));
    EXPECT_FALSE(route);

    ASSERT_TRUE(stream->SetReceiveTimeout(1500));
    uint32_t milliseconds = 0;
    ASSERT_TRUE(stream->GetReceiveTimeout(milliseconds));
    EXPECT_EQ(milliseconds, 1500u);
    // The Winsock timeout is in milliseconds and the host's is a timeval: 1500 becomes 1 second
    // and 500000 microseconds.
    timeval hostTime{};
    length = sizeof hostTime;
    ASSERT_EQ(getsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &hostTime, &length), 0);
    EXPECT_EQ(hostTime.tv_sec, 1);
    EXPECT_EQ(hostTime.tv_usec, 500000);

    ASSERT_TRUE(stream->SetKeepAliveOption(true));
    ASSERT_TRUE(stream->GetKeepAliveOption(on));
    EXPECT_TRUE(on);
    ASSERT_TRUE(stream->SetReceiveBufferOption(65536));
    uint32_t bytes = 0;
    ASSERT_TRUE(stream->GetReceiveBufferOption(bytes));
    // Linux sets aside twice the size asked for and reports that, so only the lower bound is
    // checked.
    EXPECT_GE(bytes, 65536u);

    // A getter that fails leaves its value alone.
    stream->CloseSocket();
    on = true;
    EXPECT_FALSE(stream->GetKeepAliveOption(on));
    EXPECT_TRUE(on);
    EXPECT_EQ(stream->GetLastError(), 3) << "no descriptor";
}

TEST(cKJNetStreamSocket, ConnectFailsOnAClosedPortAndTimesOutOnAFullQueue) {
    Stream refused;
    ASSERT_TRUE(refused->CreateSocket());
    bool connected = true;
    EXPECT_FALSE(refused->Connect(LoopbackAddress(vx::testing::ClosedPort()), connected, 0));
    EXPECT_FALSE(connected);
    EXPECT_EQ(refused->GetLastError(), 34);

    Stream refusedInTime;
    ASSERT_TRUE(refusedInTime->CreateSocket());
    EXPECT_FALSE(refusedInTime->Connect(LoopbackAddress(vx::testing::ClosedPort()), connected, 300));
    EXPECT_EQ(refusedInTime->GetLastError(), 34);
    EXPECT_TRUE(refusedInTime->IsSocketCreated());

    // A listener that never accepts, its queue filled by connects of its own.
    PosixSocket listener = Listener(0);
    const sockaddr_in address = Loopback(PortOf(listener.Get()));
    // With a backlog of 0 Linux queues a single connection and drops further requests unanswered,
    // so a later connect hangs and is not refused. The fillers are non-blocking, or this loop
    // would hang as well.
    std::vector<PosixSocket> fillers;
    for (int index = 0; index < 8; ++index) {
        fillers.emplace_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        connect(fillers.back().Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    Stream timed;
    ASSERT_TRUE(timed->CreateSocket());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(timed->Connect(LoopbackAddress(PortOf(listener.Get())), connected, 300));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
    EXPECT_GE(elapsed, std::chrono::milliseconds(290));
    EXPECT_FALSE(connected);
    EXPECT_EQ(timed->GetLastError(), 33);
    EXPECT_FALSE(timed->IsSocketCreated());

    // Without a time limit the connect keeps waiting; a shutdown of its descriptor ends it.
    Stream unlimited;
    ASSERT_TRUE(unlimited->CreateSocket());
    const int descriptor = static_cast<int>(unlimited->GetSocket());
    // The future is declared after the socket and the listener it uses, so its destructor, which
    // waits for the task, runs before theirs.
    auto result = std::async(std::launch::async, [&] {
        bool done = false;
        unlimited->Connect(LoopbackAddress(PortOf(listener.Get())), done, 0);
        return done;
    });
    // Still waiting after 1500 ms, five times the limit used above, shows that 0 means no limit.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout);
    // Shutting down the raw descriptor wakes the blocked connect while the number stays open; the
    // object itself is in use by the other thread.
    shutdown(descriptor, SHUT_RDWR);
    listener.Close();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(result.get());
}
