// The stream sockets and the name lookup against the bare host calls, in one run.
//
// Bulk: 256 MiB through stream Write and Read in 64 KiB calls between two threads over loopback, against a
// bare send/recv loop on the same kind of connection. Ping-pong: 1 KiB each way with IsWaitingDataAvailable
// (0) before each read, against poll and recv. Look-up: cached DoLookup of 64 mixed-case names against
// lower-casing each and finding it in an std::unordered_map.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/KJNameLookup.h"
#include "net/KJNetStreamSocket.h"

namespace {

// Times socket transfers and name look-ups in pairs, one case with bare calls and one with the
// library's classes, over the same amount of work so that the rates compare. Each socket iteration
// opens a fresh loopback connection, runs the peer on a second thread and joins it before the
// connection closes. The library cases wrap the descriptors of such a connection, which stays
// their owner. The look-up cases fill their tables before the timed loop, so only finding the
// names is measured.
constexpr size_t kBulkBytes = size_t{256} << 20;
// The bulk total is a whole multiple of this: 268435456 / 65536 = 4096 full calls.
constexpr int32_t kChunk = 64 << 10;
constexpr int32_t kPingBytes = 1024;
constexpr int kPingRounds = 2000;

// A connected loopback pair of plain descriptors.
struct Pair {
    int client = -1;
    int server = -1;
    Pair() {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still zero, so the system picks a free one here; getsockname reads it back
        // into address for the connect below.
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 1);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = socket(AF_INET, SOCK_STREAM, 0);
        // One thread can connect first and accept afterwards, because the kernel completes the
        // handshake into the listener's backlog. In the other order accept would block for ever.
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        server = accept(listener, nullptr, nullptr);
        close(listener);
        // Turns off Nagle's algorithm at both ends, so that a small message goes out at once
        // instead of waiting for an earlier one to be acknowledged.
        const int on = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    // The pair owns both descriptors, so threads and wrappers that use them must be finished
    // before it is destroyed.
    ~Pair() {
        if (client >= 0)
            close(client);
        if (server >= 0)
            close(server);
    }
};

// A stream socket that adopts a descriptor.
struct Adopted {
    cKJNetStreamSocket* socket = new cKJNetStreamSocket();
    explicit Adopted(int descriptor) {
        // This reference is the one that the destructor's Release gives back.
        socket->AddRef();
        socket->Init();
        socket->DoAccepted(static_cast<uint32_t>(descriptor), cKJSocketAddress(), 2, 2, SOCK_STREAM, 0);
        // Pair closes the descriptor, so the socket is told to leave it alone; a second close
        // could hit a descriptor opened in between under the same number.
        socket->SetSaveSocketOnDelete(true);
    }
    ~Adopted() { socket->Release(); }
};

// Counts bytes rather than calls, since recv may return fewer than asked for. It ends early when
// the peer has closed (0) or on an error (negative).
void DrainBare(int descriptor, size_t total) {
    std::vector<char> buffer(kChunk);
    size_t received = 0;
    while (received < total) {
        const ssize_t got = recv(descriptor, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            return;
        received += static_cast<size_t>(got);
    }
}

void BM_BulkBare(benchmark::State& state) {
    std::vector<char> block(kChunk, 'x');
    for (auto _ : state) {
        Pair pair;
        std::thread reader(DrainBare, pair.server, kBulkBytes);
        size_t sent = 0;
        // Each call offers the whole block, so after a short send the sum may pass kBulkBytes; the
        // reader stops once it has at least that many.
        while (sent < kBulkBytes) {
            const ssize_t put = send(pair.client, block.data(), block.size(), MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += static_cast<size_t>(put);
        }
        // The reader must be done before pair goes out of scope and closes the descriptor it reads
        // from.
        reader.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBulkBytes));
}

void BM_BulkStreamSocket(benchmark::State& state) {
    std::vector<char> block(kChunk, 'x');
    for (auto _ : state) {
        Pair pair;
        // Declared after pair, so both wrappers are destroyed first, while their descriptors are
        // still open.
        Adopted writer(pair.client);
        Adopted reader(pair.server);
        std::thread readerThread([&] {
            std::vector<char> buffer(kChunk);
            size_t received = 0;
            while (received < kBulkBytes) {
                // Read takes the room in the buffer through count and leaves the number of bytes
                // read there, so count is set anew for each call. Write below works the same way.
                int32_t count = kChunk;
                if (!reader.socket->Read(buffer.data(), count))
                    return;
                received += static_cast<size_t>(count);
            }
        });
        size_t sent = 0;
        while (sent < kBulkBytes) {
            int32_t count = kChunk;
            if (!writer.socket->Write(block.data(), count))
                break;
            sent += static_cast<size_t>(count);
        }
        readerThread.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBulkBytes));
}

// The echoing side of both ping-pongs: plain calls, so only the measured side differs.
void Echo(int descriptor, int rounds) {
    std::vector<char> buffer(kPingBytes);
    for (int round = 0; round < rounds; ++round) {
        size_t got = 0;
        while (got < kPingBytes) {
            // Asks only for the rest of this message, so a short read is completed and the next
            // round's bytes are never taken early.
            const ssize_t part = recv(descriptor, buffer.data() + got, kPingBytes - got, 0);
            if (part <= 0)
                return;
            got += static_cast<size_t>(part);
        }
        send(descriptor, buffer.data(), kPingBytes, MSG_NOSIGNAL);
    }
}

void BM_PingPongBare(benchmark::State& state) {
    std::vector<char> buffer(kPingBytes, 'p');
    for (auto _ : state) {
        Pair pair;
        std::thread echo(Echo, pair.server, kPingRounds);
        for (int round = 0; round < kPingRounds; ++round) {
            send(pair.client, buffer.data(), kPingBytes, MSG_NOSIGNAL);
            size_t got = 0;
            while (got < kPingBytes) {
                pollfd entry{pair.client, POLLIN, 0};
                // A zero timeout makes poll return at once. Its answer steers nothing; if the echo
                // is not there yet, the recv below does the waiting.
                benchmark::DoNotOptimize(poll(&entry, 1, 0));
                const ssize_t part = recv(pair.client, buffer.data() + got, kPingBytes - got, 0);
                if (part <= 0)
                    break;
                got += static_cast<size_t>(part);
            }
        }
        echo.join();
    }
    // An item is one round trip, 1024 bytes out and the same back.
    state.SetItemsProcessed(state.iterations() * kPingRounds);
}

void BM_PingPongStreamSocket(benchmark::State& state) {
    std::vector<char> buffer(kPingBytes, 'p');
    for (auto _ : state) {
        Pair pair;
        Adopted client(pair.client);
        std::thread echo(Echo, pair.server, kPingRounds);
        for (int round = 0; round < kPingRounds; ++round) {
            int32_t count = kPingBytes;
            client.socket->Write(buffer.data(), count);
            int32_t got = 0;
            while (got < kPingBytes) {
                // Stands where poll stands in the bare loop, and its answer is likewise only kept
                // from being optimised away.
                benchmark::DoNotOptimize(client.socket->IsWaitingDataAvailable(0));
                int32_t part = kPingBytes - got;
                if (!client.socket->Read(buffer.data() + got, part))
                    break;
                got += part;
            }
        }
        echo.join();
    }
    state.SetItemsProcessed(state.iterations() * kPingRounds);
}

std::vector<std::string> MixedCaseNames() {
    std::vector<std::string> names;
    for (int index = 0; index < 64; ++index)
        names.push_back("Server-" + std::to_string(index) + ".Example.ORG");
    return names;
}

void BM_LookupMap(benchmark::State& state) {
    const std::vector<std::string> names = MixedCaseNames();
    std::unordered_map<std::string, uint32_t> map;
    for (size_t index = 0; index < names.size(); ++index) {
        std::string lower = names[index];
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        map[lower] = static_cast<uint32_t>(index);
    }
    for (auto _ : state) {
        for (const std::string& name : names) {
            // The copy and the lower-casing are part of the measured cost, because a
            // case-insensitive look-up in a plain map needs them on every call.
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // Dereferencing without a check against end() holds only because each of these names
            // was inserted above.
            benchmark::DoNotOptimize(map.find(lower)->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

void BM_LookupCachedDoLookup(benchmark::State& state) {
    const std::vector<std::string> names = MixedCaseNames();
    for (size_t index = 0; index < names.size(); ++index) {
        cKJString name(names[index].c_str());
        // Addresses run from 1 to 64, so none equals the 0 that address starts from in the timed
        // loop.
        cKJNameLookup::AddNameToCache(name, static_cast<uint32_t>(index + 1), 0);
    }
    cKJNameLookup lookup;
    for (auto _ : state) {
        for (const std::string& name : names) {
            uint32_t address = 0;
            benchmark::DoNotOptimize(lookup.DoLookup(name.c_str(), nullptr, nullptr, &address));
            benchmark::DoNotOptimize(address);
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

} // namespace

// The socket cases share their work with a second thread, so the rates are taken from wall-clock
// time; the main thread's CPU time alone would leave the peer's part out.
BENCHMARK(BM_BulkBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BulkStreamSocket)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PingPongBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PingPongStreamSocket)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LookupMap);
BENCHMARK(BM_LookupCachedDoLookup);

BENCHMARK_MAIN();
