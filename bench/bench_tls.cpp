// The TLS socket against a bare OpenSSL 3 client (SSL_read and SSL_write on a socket BIO), both talking
// to one nginx on 127.0.0.1 that offers only TLS 1.3 with AES-128-GCM, with the test certificates.
//
// Bulk: 256 MiB read as four GETs of a 64 MiB file over one connection. Connects: 1,000 connects that
// resume the session of the one before (a small GET on each, which also brings the next ticket), and
// 300 full handshakes without a session.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include "net/KJNetSSLManager.h"
#include "net/KJNetStreamSSLSocket.h"
#include "testing/VXTestCertificates.h"
#include "testing/VXTestNginx.h"

namespace {

// Measures bulk reading and connection setup for two TLS clients that share one local server.
// TheServer builds the certificates, the large file and nginx on first use, and each benchmark
// gives up if that failed. BareClient and SocketClient wrap the two sides behind a similar
// Connect, so the bulk pair can share ReadResponse and the connect pair can run the same sequence
// of handshake, small exchange and close. Sessions are carried by hand on the bare side and by the
// manager on the socket side, which is why the latter clears them explicitly.
constexpr size_t kFileBytes = size_t{64} << 20;
constexpr int kBulkRequests = 4;
constexpr int kResumedConnects = 1000;
constexpr int kFullHandshakes = 300;

// The certificates are declared before nginx, so nginx is destroyed first, while the folder with
// its key and its served files still exists. A failure in either step is printed and leaves ready
// false; nothing is thrown.
struct Server {
    vx::testing::TestCertificates certificates;
    vx::testing::TestNginx nginx;
    bool ready = false;

    Server() {
        if (!certificates.Ready()) {
            std::fprintf(stderr, "certificates: %s\n", certificates.Failure().c_str());
            return;
        }
        const std::string root = certificates.Folder() + "/www";
        std::system(("mkdir -p '" + root + "'").c_str());
        {
            std::ofstream file(root + "/big.bin", std::ios::binary);
            std::vector<char> block(1 << 20, 'b');
            // Writes the 1 MiB block 64 times, which gives exactly kFileBytes. The inner scope
            // closes the stream, and so flushes it, before nginx can serve the file.
            for (size_t written = 0; written < kFileBytes; written += block.size())
                file.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        vx::testing::TestNginx::Config config;
        config.root = root;
        config.certificate = certificates.Certificate(vx::testing::TestCertificates::kServer);
        config.key = certificates.Key(vx::testing::TestCertificates::kServer);
        // A single cipher suite makes both clients decrypt with the same algorithm. The small
        // reply comes straight from the configuration, so connects do not include a file read.
        config.serverDirectives = "ssl_conf_command Ciphersuites TLS_AES_128_GCM_SHA256;\n"
                                  "keepalive_requests 100000;\n"
                                  "location = /small { return 200 \"ok\"; }";
        ready = nginx.Start(config);
        if (!ready)
            std::fprintf(stderr, "nginx: %s\n", nginx.ErrorLog().c_str());
    }
    std::string Authority() const {
        return certificates.Certificate(vx::testing::TestCertificates::kAuthority);
    }
};

// Destroyed at exit, which stops nginx and removes its files.
Server& TheServer() {
    // Built by the first benchmark that asks, ahead of its timed loop. Later ones get the same
    // object, even when it failed to start.
    static Server server;
    return server;
}

// Without a Connection header HTTP/1.1 keeps the connection open, which lets the bulk loop send
// its next request on it. The small request asks for a close, and the small exchanges rely on that
// to find the end of the reply.
const std::string kBigRequest = "GET /big.bin HTTP/1.1\r\nHost: localhost\r\n\r\n";
const std::string kSmallRequest = "GET /small HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";

// Reads one response whose body has a known length (the headers end the first "\r\n\r\n").
template <typename ReadFunction>
bool ReadResponse(ReadFunction read, size_t bodyBytes, std::vector<char>& buffer) {
    // Headers are collected in head until the blank line appears; after that only the body bytes
    // are counted and each read overwrites the buffer. The read function returns a byte count, and
    // zero or less ends the call with false. Nothing is kept past bodyBytes, so a second request
    // must not be sent before this returns.
    std::string head;
    size_t body = 0;
    while (true) {
        const int got = read(buffer.data(), static_cast<int>(buffer.size()));
        if (got <= 0)
            return false;
        // Once the headers are complete, head is cut to end in the blank line, so this test also
        // tells the two phases apart.
        if (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
            head.append(buffer.data(), static_cast<size_t>(got));
            const size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            // Body bytes may arrive in the same read as the headers. With 1,000 bytes collected
            // and the blank line at offset 236, 760 belong to the body and head is cut to 240. A
            // blank line split between two reads is found as well, because the search covers all
            // of head.
            body = head.size() - end - 4;
            head.resize(end + 4);
        } else {
            body += static_cast<size_t>(got);
        }
        if (body >= bodyBytes)
            return true;
    }
}

// The bare client.
struct BareClient {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    explicit BareClient(const std::string& authority) {
        SSL_CTX_load_verify_locations(context, authority.c_str(), nullptr);
        // The peer is verified against the test authority only, so the handshake includes the
        // certificate check that a real client would make.
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    }
    ~BareClient() { SSL_CTX_free(context); }

    // Owns the descriptor and the SSL object. SSL_set_fd does not hand over the descriptor, so it
    // is closed separately, and last, because SSL_shutdown still sends its close notice through
    // it. The defaults let a half-built connection be destroyed when Connect returns early.
    struct Connection {
        int descriptor = -1;
        SSL* ssl = nullptr;
        ~Connection() {
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            if (descriptor >= 0)
                close(descriptor);
        }
    };
    // Returns null if the TCP connect or the handshake fails. A null session asks for a full
    // handshake; the caller keeps its own reference to a session it passes.
    std::unique_ptr<Connection> Connect(uint16_t port, SSL_SESSION* session) {
        auto connection = std::make_unique<Connection>();
        connection->descriptor = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(connection->descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return nullptr;
        connection->ssl = SSL_new(context);
        SSL_set_fd(connection->ssl, connection->descriptor);
        // Makes the certificate check cover the host name as well; it has to be set before
        // SSL_connect.
        SSL_set1_host(connection->ssl, "localhost");
        if (session)
            SSL_set_session(connection->ssl, session);
        if (SSL_connect(connection->ssl) != 1)
            return nullptr;
        return connection;
    }
};

// The system's side: a client-mode manager whose roots are the test authority.
struct SocketClient {
    cKJNetSSLManager* manager = new cKJNetSSLManager();
    explicit SocketClient(const std::string& authority) {
        // The client holds its own reference from here until Release in the destructor. The root
        // path is set before Init, and Shutdown comes before the reference is dropped.
        manager->AddRef();
        manager->SetRootCertificatePath(authority.c_str());
        manager->Init();
    }
    ~SocketClient() {
        manager->Shutdown();
        manager->Release();
    }
    // On success the caller owns the socket and must Release it; on failure it is released here
    // and null is returned. The peer name is set before connecting.
    cKJNetStreamSSLSocket* Connect(uint16_t port) {
        auto* socket = static_cast<cKJNetStreamSSLSocket*>(manager->CreateNetStreamSSLSocket());
        socket->Init();
        socket->CreateSocket();
        socket->SetPeerDNSName("localhost");
        bool connected = false;
        // The qualified name calls the base class's Connect directly, without virtual dispatch.
        // The outcome is read from the connected flag, not from a return value.
        socket->cKJNetStreamSocket::Connect(cKJINetSocketAddress(port, htonl(INADDR_LOOPBACK)), connected, 0);
        if (!connected) {
            socket->Release();
            return nullptr;
        }
        return socket;
    }
};

// The count goes in as the length wanted and is compared afterwards, so a short write counts as a
// failure.
bool WriteAll(cKJNetStreamSSLSocket* socket, const std::string& text) {
    int32_t count = static_cast<int32_t>(text.size());
    return socket->Write(text.data(), count) && count == static_cast<int32_t>(text.size());
}

void BM_BulkBareOpenSSL(benchmark::State& state) {
    Server& server = TheServer();
    if (!server.ready)
        return state.SkipWithError("no server");
    BareClient client(server.Authority());
    std::vector<char> buffer(64 << 10);
    for (auto _ : state) {
        // The connection is made inside the timed loop, so each iteration holds one handshake and
        // one close besides the four downloads.
        auto connection = client.Connect(server.nginx.TlsPort(), nullptr);
        for (int request = 0; request < kBulkRequests; ++request) {
            SSL_write(connection->ssl, kBigRequest.data(), static_cast<int>(kBigRequest.size()));
            if (!ReadResponse([&](char* data, int size) { return SSL_read(connection->ssl, data, size); },
                              kFileBytes, buffer))
                return state.SkipWithError("read failed");
        }
    }
    // Only body bytes are counted: 4 x 67,108,864 = 268,435,456 for each iteration. Headers and
    // TLS overhead are left out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBulkRequests *
                            static_cast<int64_t>(kFileBytes));
}

void BM_BulkTlsSocket(benchmark::State& state) {
    Server& server = TheServer();
    if (!server.ready)
        return state.SkipWithError("no server");
    SocketClient client(server.Authority());
    std::vector<char> buffer(64 << 10);
    for (auto _ : state) {
        cKJNetStreamSSLSocket* socket = client.Connect(server.nginx.TlsPort());
        if (!socket)
            return state.SkipWithError("connect failed");
        for (int request = 0; request < kBulkRequests; ++request) {
            WriteAll(socket, kBigRequest);
            // Adapts Read, which takes the buffer size and gives back the length through the same
            // variable, to the single return value that ReadResponse expects.
            auto read = [&](char* data, int size) {
                int32_t count = size;
                return socket->Read(data, count) ? count : -1;
            };
            if (!ReadResponse(read, kFileBytes, buffer)) {
                socket->Release();
                return state.SkipWithError("read failed");
            }
        }
        socket->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBulkRequests *
                            static_cast<int64_t>(kFileBytes));
}

void SmallExchangeBare(BareClient::Connection& connection, std::vector<char>& buffer) {
    SSL_write(connection.ssl, kSmallRequest.data(), static_cast<int>(kSmallRequest.size()));
    // Reads until the server's close. In TLS 1.3 the session tickets come after the handshake and
    // are processed during reads, so without this exchange there would be no resumable session to
    // fetch afterwards.
    while (SSL_read(connection.ssl, buffer.data(), static_cast<int>(buffer.size())) > 0) {
    }
}

void SmallExchangeSocket(cKJNetStreamSSLSocket* socket, std::vector<char>& buffer) {
    WriteAll(socket, kSmallRequest);
    // The count is reset before each read because Read changes it. The loop ends when Read fails,
    // as it does after the server has closed.
    for (;;) {
        int32_t count = static_cast<int32_t>(buffer.size());
        if (!socket->Read(buffer.data(), count))
            break;
    }
}

void BM_ConnectsBareOpenSSL(benchmark::State& state) {
    Server& server = TheServer();
    if (!server.ready)
        return state.SkipWithError("no server");
    const bool resume = state.range(0) != 0;
    const int connects = resume ? kResumedConnects : kFullHandshakes;
    BareClient client(server.Authority());
    std::vector<char> buffer(4096);
    int reused = 0;
    for (auto _ : state) {
        // Starts empty in each iteration, so the first connect is always a full handshake and at
        // most 999 of the 1,000 can be resumed.
        SSL_SESSION* session = nullptr;
        for (int index = 0; index < connects; ++index) {
            auto connection = client.Connect(server.nginx.TlsPort(), resume ? session : nullptr);
            if (!connection)
                return state.SkipWithError("connect failed");
            reused += SSL_session_reused(connection->ssl);
            SmallExchangeBare(*connection, buffer);
            if (resume) {
                // SSL_get1_session returns a reference that must be freed, so the previous one is
                // dropped before it is replaced. Freeing null on the first pass does nothing.
                SSL_SESSION_free(session);
                session = SSL_get1_session(connection->ssl);
            }
        }
        SSL_SESSION_free(session);
    }
    state.counters["reused"] = reused;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * connects);
}

void BM_ConnectsTlsSocket(benchmark::State& state) {
    Server& server = TheServer();
    if (!server.ready)
        return state.SkipWithError("no server");
    const bool resume = state.range(0) != 0;
    const int connects = resume ? kResumedConnects : kFullHandshakes;
    SocketClient client(server.Authority());
    std::vector<char> buffer(4096);
    int reused = 0;
    for (auto _ : state) {
        // Matches the empty session at the start of the bare loop: what the previous iteration
        // stored must not let the first connect resume.
        client.manager->RemoveAllSessions();
        for (int index = 0; index < connects; ++index) {
            // The manager remembers sessions between connects, so full handshakes need it emptied
            // before each one.
            if (!resume)
                client.manager->RemoveAllSessions();
            cKJNetStreamSSLSocket* socket = client.Connect(server.nginx.TlsPort());
            if (!socket)
                return state.SkipWithError("connect failed");
            reused += SSL_session_reused(socket->GetContext());
            SmallExchangeSocket(socket, buffer);
            socket->Release();
        }
    }
    // A total over all iterations, to be read against the number of connects. It should stay zero
    // in the full-handshake runs, and shows whether the other runs really resumed.
    state.counters["reused"] = reused;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * connects);
}

} // namespace

// Wall time is reported because nginx works in another process, whose share this process's CPU
// time would not show.
BENCHMARK(BM_BulkBareOpenSSL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BulkTlsSocket)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument 1 selects the resumed connects and argument 0 the full handshakes.
BENCHMARK(BM_ConnectsBareOpenSSL)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConnectsTlsSocket)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
