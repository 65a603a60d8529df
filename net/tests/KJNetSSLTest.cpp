/*
 * Drives the TLS manager, its stream sockets, the host-name check and the DH parameter callback
 * against real peers on the loopback address: nginx, small OpenSSL servers and the openssl
 * command. Helpers build a manager that trusts the test authority, then a socket that gets its TLS
 * connection from that manager. A connect runs through the stream socket's code, the handshake,
 * the certificate check and the name check, and leaves a session in the manager's cache.
 * Certificates are shared by the whole program, while nginx belongs to one test. Root certificates
 * have to be set before a manager's Init, and sessions handed out by the cache have to be freed by
 * the caller.
 */
#include "net/KJNetSSLManager.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <fcntl.h>
#include <unistd.h>

#include "net/KJNetSSLFunctions.h"
#include "net/KJNetStreamSSLSocket.h"
#include "net/KJSocketError.h"
#include "net/tests/KJNetTestSockets.h"
#include "net/tests/KJNetTestTLSPeer.h"
#include "system/VXLog.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXLogServiceStandIn.h"
#include "testing/VXRecordingLogService.h"
#include "testing/VXTestCertificates.h"
#include "testing/VXTestNginx.h"

using vx::testing::LoopbackAddress;
using vx::testing::TestCertificates;
using vx::testing::TestNginx;

namespace {

using RecordingLog = vx::testing::RecordingLogService;

// Answers requests for the log service with a recording log and passes other requests to the base
// class. Both the service id and the interface id must match.
class LogFrameWork : public vx::testing::FakeFrameWork {
public:
    bool GetSystemService(uint32_t serviceId, uint32_t iid, void** out) override {
        if (serviceId == nVXLog::cIService::kServiceID && iid == nVXLog::cIService::kIID) {
            *out = static_cast<nVXLog::cIService*>(&log);
            return true;
        }
        return FakeFrameWork::GetSystemService(serviceId, iid, out);
    }
    // Held by value, so the pointer handed out above is valid only as long as this framework
    // lives.
    RecordingLog log;
};

// Made once per test program and removed at its exit.
TestCertificates& Certificates() {
    // A function-local static is built on the first call, so a run that uses no certificates makes
    // none.
    static TestCertificates certificates;
    return certificates;
}

// A manager in client mode whose roots are the test authority.
struct ClientManager {
    // A new manager starts in mode 1, the client mode, so no SetMode call is needed here.
    cKJNetSSLManager* manager = new cKJNetSSLManager();
    ClientManager() {
        manager->AddRef();
        // The roots come first because Init returns false without them. EXPECT_ is used since
        // ASSERT_ contains a return, which a constructor does not allow.
        EXPECT_TRUE(manager->SetRootCertificatePath(
            Certificates().Certificate(TestCertificates::kAuthority).c_str()));
        EXPECT_TRUE(manager->Init());
    }
    ~ClientManager() {
        // Shutdown drops the context and comes before the release of the reference taken in the
        // constructor. A TlsSocket declared after this object is destroyed before it, so the
        // manager is still running when the socket goes.
        manager->Shutdown();
        manager->Release();
    }
};

// A TLS socket of a manager, initialised, with its descriptor.
struct TlsSocket {
    // One reference, handed over by CreateNetStreamSSLSocket without an AddRef here and given back
    // in the destructor.
    cKJNetStreamSSLSocket* socket;
    explicit TlsSocket(cIVXNetSSLManager* manager, const char* peerName = "localhost") {
        socket = static_cast<cKJNetStreamSSLSocket*>(manager->CreateNetStreamSSLSocket());
        EXPECT_TRUE(socket->Init());
        EXPECT_TRUE(socket->CreateSocket());
        // Sets the name that the certificate must carry. It has to be in place before Connect,
        // which makes the check.
        socket->SetPeerDNSName(peerName);
    }
    ~TlsSocket() { socket->Release(); }
    cKJNetStreamSSLSocket* operator->() { return socket; }
    bool Connect(uint16_t port) {
        bool connected = false;
        // The qualified name calls the base class's Connect directly, and the TLS handshake still
        // takes place inside it. The last argument is a limit in milliseconds, here ten seconds.
        const bool result = socket->cKJNetStreamSocket::Connect(LoopbackAddress(port), connected, 10000);
        // The return value and the out parameter must agree, whether the connect worked or not.
        EXPECT_EQ(result, connected);
        return connected;
    }
};

class NetSSL : public ::testing::Test {
protected:
    // A failed assertion in SetUp makes googletest skip the test body, so no test runs with
    // certificates that could not be made.
    void SetUp() override { ASSERT_TRUE(Certificates().Ready()) << Certificates().Failure(); }
    // nginx with one of the test certificates on its TLS port and a small page.
    void StartNginx(const std::string& certificate) {
        // Tests that loop over certificates call this once per case and ask for TlsPort() again
        // after each start instead of keeping the old value.
        TestNginx::Config config;
        config.certificate = Certificates().Certificate(certificate);
        config.key = Certificates().Key(certificate);
        config.serverDirectives = "location = /hello { return 200 \"hello over tls\"; }";
        ASSERT_TRUE(mNginx.Start(config)) << mNginx.ErrorLog();
    }
    // googletest builds a new fixture for each test, so no server is shared between tests.
    TestNginx mNginx;
};

// Collects data until Read returns false. It needs a blocking socket and a peer that closes: on a
// non-blocking socket an empty read returns true with a count of 0, and the loop would spin.
std::string ReadAll(TlsSocket& socket) {
    std::string reply;
    char buffer[4096];
    for (;;) {
        // The count is the room in the buffer on the way in and the bytes read on the way out, so
        // it is set again each round. After a read of 10 bytes, the next would otherwise ask for
        // only 10.
        int32_t count = sizeof buffer;
        if (!socket->Read(buffer, count))
            break;
        reply.append(buffer, static_cast<size_t>(count));
    }
    return reply;
}

// Returns true only if the whole request was taken, as Write puts the number of bytes it took back
// into the count. Pass "close" when ReadAll is to follow, so that the server ends the connection.
bool SendRequest(TlsSocket& socket, const std::string& connection) {
    const std::string request =
        "GET /hello HTTP/1.1\r\nHost: localhost\r\nConnection: " + connection + "\r\n\r\n";
    int32_t count = static_cast<int32_t>(request.size());
    return socket->Write(request.data(), count) && count == static_cast<int32_t>(request.size());
}

} // namespace

// Follows one manager through a failed Init, a good one, a repeated one and Shutdown, and reads
// the settings straight from its OpenSSL context. A second manager then shows how the client mode
// differs.
TEST_F(NetSSL, ManagerModesAndInit) {
    auto* manager = new cKJNetSSLManager();
    manager->AddRef();
    EXPECT_EQ(manager->GetServiceID(), 0x2C805C54u);
    for (uint32_t iid : {0x0C7F8B3Du, 0x223B8812u, 0x287FB697u}) {
        void* out = nullptr;
        ASSERT_TRUE(manager->QueryInterface(iid, &out)) << std::hex << iid;
        // Balances the reference that a successful QueryInterface adds.
        manager->Release();
    }
    EXPECT_EQ(manager->GetMode(), 1);
    // Values outside the range are stored as 3, so 7 and -1 both become 3, while 4 and 0 are kept.
    // The loop ends with mode 0 stored, which matters for the mode check after Init.
    for (const auto& [given, stored] :
         std::vector<std::pair<int32_t, int32_t>>{{7, 3}, {-1, 3}, {4, 4}, {0, 0}}) {
        manager->SetMode(given);
        EXPECT_EQ(manager->GetMode(), stored) << given;
    }
    // Without a root-certificate file: false and not running; the context stays for the next Init.
    EXPECT_FALSE(manager->SetRootCertificatePath((Certificates().Folder() + "/missing.pem").c_str()));
    EXPECT_FALSE(manager->Init());
    EXPECT_FALSE(manager->IsRunning());
    SSL_CTX* context = manager->GetContext();
    ASSERT_NE(context, nullptr);
    // The context exists after the failed Init, but the verified getter holds it back while the
    // manager is not running.
    EXPECT_EQ(manager->GetVerifiedContext(), nullptr);
    // OpenSSL keeps errors in a queue per thread, and the missing file may have left some there.
    // They are cleared so that later calls do not pick them up.
    ERR_clear_error();

    ASSERT_TRUE(
        manager->SetRootCertificatePath(Certificates().Certificate(TestCertificates::kAuthority).c_str()));
    ASSERT_TRUE(manager->Init());
    EXPECT_TRUE(manager->IsRunning());
    // The same pointer as after the failed Init: the context was reused, not built again.
    EXPECT_EQ(manager->GetContext(), context);
    // The last SetMode stored 0, so initialising has replaced 0 with 3.
    EXPECT_EQ(manager->GetMode(), 3);
    EXPECT_EQ(SSL_CTX_get_ssl_method(context), TLS_method());
    // In mode 3 a peer's certificate is checked if it sends one, but a client without one is not
    // refused. The client mode below adds the flag that makes it compulsory.
    EXPECT_EQ(SSL_CTX_get_verify_mode(context), SSL_VERIFY_PEER);
    EXPECT_EQ(SSL_CTX_get_verify_depth(context), 4);
    EXPECT_EQ(SSL_CTX_get_min_proto_version(context), TLS1_2_VERSION);
    EXPECT_NE(SSL_CTX_get_options(context) & SSL_OP_ALL, 0u);
    EXPECT_NE(SSL_CTX_get_mode(context) & SSL_MODE_AUTO_RETRY, 0u);
    // Init on a running manager succeeds and keeps its context, so connections made from it are
    // not affected.
    EXPECT_TRUE(manager->Init()) << "a second Init";
    EXPECT_EQ(manager->GetContext(), context);
    manager->Shutdown();
    EXPECT_EQ(manager->GetContext(), nullptr);
    manager->Release();

    // Client mode: the peer must show a certificate.
    ClientManager client;
    EXPECT_EQ(SSL_CTX_get_ssl_method(client.manager->GetContext()), TLS_client_method());
    EXPECT_EQ(SSL_CTX_get_verify_mode(client.manager->GetContext()),
              SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT);
}

// Makes three connections to one server: the first fills the session cache, the second resumes
// from it, and the third uses another peer name and must start afresh.
TEST_F(NetSSL, ConnectsReadsAndResumesItsSession) {
    StartNginx(TestCertificates::kServer);
    ClientManager client;
    // The cache key is the peer name and the port joined by a colon, so the key changes with
    // either.
    const std::string name = "localhost:" + std::to_string(mNginx.TlsPort());
    {
        TlsSocket socket(client.manager);
        void* out = nullptr;
        // The plain stream interface is not offered through QueryInterface. Callers get it from
        // AsIVXNetStreamSocket, checked below.
        EXPECT_FALSE(socket->QueryInterface(cIVXNetStreamSocket::kIID, &out));
        ASSERT_TRUE(socket->QueryInterface(cIVXNetStreamSSLSocket::kIID, &out));
        socket->Release();
        EXPECT_NE(socket->AsIVXNetStreamSocket(), nullptr);

        ASSERT_TRUE(socket.Connect(mNginx.TlsPort()));
        EXPECT_FALSE(SSL_session_reused(socket->GetContext()));
        ASSERT_TRUE(SendRequest(socket, "close"));
        const std::string reply = ReadAll(socket);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
        EXPECT_NE(reply.find("hello over tls"), std::string::npos);
        // nginx closed with its close notification.
        EXPECT_EQ(socket->GetSSLState(), 2);
        // With a count of 0, Read and Write succeed without touching the null buffer. Peek, the
        // out-of-band calls and the notifications return false.
        int32_t count = 0;
        EXPECT_TRUE(socket->Read(nullptr, count));
        EXPECT_TRUE(socket->Write(nullptr, count));
        EXPECT_FALSE(socket->Peek(nullptr, count));
        EXPECT_FALSE(socket->ReadOOB(nullptr, count));
        EXPECT_FALSE(socket->WriteOOB(nullptr, count));
        EXPECT_FALSE(socket->StartAsyncStandardNotification());
        EXPECT_FALSE(socket->StartAsyncAcceptNotification());
        EXPECT_FALSE(socket->StartAsyncCustomNotification(1));
        EXPECT_FALSE(socket->StopAsyncNotification());
        socket->CloseSocket();
    }
    // Passing false leaves the entry in the cache, so the second connection can still find it. The
    // session returned carries its own reference, hence the free below.
    SSL_SESSION* cached = client.manager->GetSession(name.c_str(), false);
    ASSERT_NE(cached, nullptr);
    SSL_SESSION_free(cached);
    {
        TlsSocket socket(client.manager);
        ASSERT_TRUE(socket.Connect(mNginx.TlsPort()));
        EXPECT_TRUE(SSL_session_reused(socket->GetContext()));
        ASSERT_TRUE(SendRequest(socket, "close"));
        EXPECT_NE(ReadAll(socket).find("hello over tls"), std::string::npos);
    }
    {
        // The same server and port, but the key now begins with "alias.localhost", so no cached
        // session matches. The connect succeeds because the server certificate is valid for this
        // name too.
        TlsSocket socket(client.manager, "alias.localhost");
        ASSERT_TRUE(socket.Connect(mNginx.TlsPort()));
        EXPECT_FALSE(SSL_session_reused(socket->GetContext()));
    }
}

// Connects with one faulty certificate or name at a time. A chain error is logged in four lines,
// while a name mismatch refuses the connection without logging anything. The last case shows that
// letter case in the name does not matter.
TEST_F(NetSSL, RefusesBadCertificatesAndNames) {
    // Declared before the manager and the sockets, so it outlives them and can still take lines
    // logged while they are destroyed.
    LogFrameWork framework;
    struct Case {
        const char* certificate;
        const char* peerName;
        bool accepted;
        int errorNumber; // of the four log lines, 0 for none
    };
    const Case cases[] = {
        {TestCertificates::kSelfSigned, "localhost", false, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
        {TestCertificates::kUnknownAuthority, "localhost", false,
         X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        {TestCertificates::kExpired, "localhost", false, X509_V_ERR_CERT_HAS_EXPIRED},
        {TestCertificates::kOtherHost, "localhost", false, 0},
        {TestCertificates::kNoName, "localhost", false, 0},
        {TestCertificates::kServer, nullptr, false, 0},
        {TestCertificates::kOtherCase, "localhost", true, 0},
    };
    ClientManager client;
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.certificate) + " as " + (entry.peerName ? entry.peerName : "(null)"));
        StartNginx(entry.certificate);
        // Drops the lines of the previous case, so that the count of four below belongs to this
        // connect alone.
        framework.log.Clear();
        TlsSocket socket(client.manager);
        if (!entry.peerName)
            socket->SetPeerDNSName(nullptr);
        // Starts as the opposite of the expected result, so the check fails if Connect never
        // writes it.
        bool connected = !entry.accepted;
        const bool result =
            socket->cKJNetStreamSocket::Connect(LoopbackAddress(mNginx.TlsPort()), connected, 10000);
        EXPECT_EQ(result, entry.accepted);
        EXPECT_EQ(connected, entry.accepted);
        // A refused certificate also closes the socket, so no descriptor is left behind.
        EXPECT_EQ(socket->IsSocketCreated(), entry.accepted);
        if (entry.errorNumber == 0) {
            EXPECT_TRUE(framework.log.Lines().empty());
            continue;
        }
        const std::vector<std::string> lines = framework.log.Lines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "KJNetSSL|2|SSL: Error with certificate at depth: 0.\n");
        // Only the start is compared, since the issuer differs between the certificates.
        EXPECT_EQ(lines[1].rfind("KJNetSSL|2|  Issuer  = /", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2], "KJNetSSL|2|  Subject = /CN=localhost.\n");
        // The number is compared but not the text after it, which comes from the OpenSSL library
        // and can differ between its releases.
        EXPECT_EQ(lines[3].rfind("KJNetSSL|2|  Error " + std::to_string(entry.errorNumber) + ": ", 0), 0u)
            << lines[3];
    }
}

TEST_F(NetSSL, TheHostCheckAnswersFifty) {
    // A bare connection of the manager's context, so the check's own answer shows.
    ClientManager client;
    struct Case {
        const char* certificate;
        const char* name;
        long result;
    };
    const Case cases[] = {
        {TestCertificates::kServer, "localhost", X509_V_OK},
        {TestCertificates::kServer, "LocalHost", X509_V_OK},
        {TestCertificates::kOtherCase, "localhost", X509_V_OK},
        {TestCertificates::kOtherHost, "localhost", 50},
        {TestCertificates::kNoName, "localhost", 50},
        {TestCertificates::kServer, nullptr, 50},
        {TestCertificates::kServer, "*.localhost", 50},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.certificate) + " as " + (entry.name ? entry.name : "(null)"));
        StartNginx(entry.certificate);
        // Owns the descriptor. SSL_set_fd does not take it over, so SSL_free leaves it open and it
        // is closed once, here.
        vx::testing::PosixSocket tcp(socket(AF_INET, SOCK_STREAM, 0));
        const sockaddr_in address = vx::testing::Loopback(mNginx.TlsPort());
        ASSERT_EQ(connect(tcp.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        SSL* connection = SSL_new(client.manager->GetContext());
        SSL_set_fd(connection, tcp.Get());
        // The handshake succeeds even for the wrong host, because the context checks only the
        // certificate chain. The name is compared by the separate call that follows.
        ASSERT_EQ(SSL_connect(connection), 1);
        EXPECT_EQ(NetSSLVerifyConnection(connection, entry.name), entry.result);
        SSL_free(connection);
    }
}

// Follows the reference count of a session through the cache. The test holds 1 and storing makes
// 2; two lookups make 4 and their frees bring it back to 2; taking the entry out and freeing it
// leaves 1. The manager is never initialised, as the cache does not need it.
TEST_F(NetSSL, SessionCacheCountsItsReferences) {
    auto* manager = new cKJNetSSLManager();
    manager->AddRef();
    SSL_SESSION* session = SSL_SESSION_new();
    // Keys ignore letter case: what is stored as "LocalHost:443" is found in lower and in upper
    // case.
    ASSERT_TRUE(manager->SetSession(session, "LocalHost:443"));
    EXPECT_EQ(manager->GetSessionCount(), 1u);
    SSL_SESSION* first = manager->GetSession("localhost:443", false);
    SSL_SESSION* second = manager->GetSession("LOCALHOST:443", false);
    EXPECT_EQ(first, session);
    EXPECT_EQ(second, session);
    SSL_SESSION_free(first);
    SSL_SESSION_free(second);
    EXPECT_EQ(manager->GetSessionCount(), 1u) << "the entry stays";
    // Passing true removes the entry as well, so the cache's hold on the session ends and the
    // caller frees just one reference.
    SSL_SESSION* taken = manager->GetSession("localhost:443", true);
    EXPECT_EQ(taken, session);
    EXPECT_EQ(manager->GetSession("localhost:443", false), nullptr);
    SSL_SESSION_free(taken);

    manager->SetSession(session, "a:1");
    EXPECT_FALSE(manager->RemoveSession("A:1")) << "false also when it removed one";
    EXPECT_EQ(manager->GetSessionCount(), 0u);
    manager->SetSession(session, "b:2");
    // Storing under a key already in use replaces the entry and must give up the old reference,
    // even when the session is the same one.
    manager->SetSession(session, "b:2");
    EXPECT_EQ(manager->GetSessionCount(), 1u) << "replaced";
    SSL_SESSION* other = SSL_SESSION_new();
    EXPECT_FALSE(manager->RemoveSession(other));
    // Removal by session reports whether an entry was found, unlike removal by name, which returns
    // false even after removing one.
    EXPECT_TRUE(manager->RemoveSession(session));
    EXPECT_FALSE(manager->RemoveSession(session));
    manager->SetSession(other, "c:3");
    manager->RemoveAllSessions();
    EXPECT_EQ(manager->GetSessionCount(), 0u);
    SSL_SESSION_free(other);
    // The test's own reference is the last one: AddressSanitizer sees any extra free.
    SSL_SESSION_free(session);
    manager->Release();
}

TEST_F(NetSSL, AResetLeavesStateOneAndAStoppedManagerRefusesConnect) {
    // A bare TLS server that resets the connection after its handshake.
    SSL_CTX* serverContext = SSL_CTX_new(TLS_server_method());
    ASSERT_EQ(SSL_CTX_use_certificate_chain_file(serverContext, Certificates().Certificate("server").c_str()),
              1);
    ASSERT_EQ(
        SSL_CTX_use_PrivateKey_file(serverContext, Certificates().Key("server").c_str(), SSL_FILETYPE_PEM),
        1);
    vx::testing::PosixSocket listener = vx::testing::Listener();
    const uint16_t port = vx::testing::PortOf(listener.Get());
    auto server = std::async(std::launch::async, [&] {
        const int peer = accept(listener.Get(), nullptr, nullptr);
        SSL* connection = SSL_new(serverContext);
        SSL_set_fd(connection, peer);
        const bool done = SSL_accept(connection) == 1;
        char byte = 0;
        // Waits for the client's byte, so the reset is not sent before the client has finished its
        // handshake and its write.
        SSL_read(connection, &byte, 1);
        // Lingering switched on with a time of 0 makes close send a reset instead of an orderly
        // end.
        linger hard{1, 0};
        setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        // Closes the descriptor without SSL_shutdown, so the client gets no close notification.
        // Freeing the connection afterwards does not close it again.
        close(peer);
        SSL_free(connection);
        return done;
    });
    ClientManager client;
    TlsSocket socket(client.manager);
    ASSERT_TRUE(socket.Connect(port));
    int32_t count = 1;
    ASSERT_TRUE(socket->Write("x", count));
    // Waits for the server thread, so the reset has been sent before the client reads. The thread
    // uses the listener and the server context by reference, and the context is freed only after
    // this point.
    ASSERT_TRUE(server.get());
    char buffer[16];
    count = sizeof buffer;
    EXPECT_FALSE(socket->Read(buffer, count));
    EXPECT_EQ(count, static_cast<int32_t>(sizeof buffer)) << "unchanged";
    // State 1 marks a broken connection; an orderly close by the peer gives 2, as the nginx test
    // shows.
    EXPECT_EQ(socket->GetSSLState(), 1);
    SSL_CTX_free(serverContext);

    // A manager that is not running hands no context: no TLS connection, no connect.
    auto* stopped = new cKJNetSSLManager();
    stopped->AddRef();
    TlsSocket plain(stopped);
    EXPECT_EQ(plain->GetContext(), nullptr);
    vx::testing::PosixSocket open = vx::testing::Listener();
    // The listener is open and could accept, so the refusal comes from the socket itself, which
    // has no TLS connection.
    EXPECT_FALSE(plain.Connect(vx::testing::PortOf(open.Get())));
    count = 4;
    EXPECT_FALSE(plain->Write("data", count));
    stopped->Release();

    // Init needs a manager.
    auto* orphan = new cKJNetStreamSSLSocket();
    orphan->AddRef();
    EXPECT_FALSE(orphan->Init());
    orphan->Release();
}

// Runs the manager as a server with a context supplied by the test. Accept makes the handshake and
// checks the client's certificate and name, so a client without a certificate is turned away.
TEST_F(NetSSL, ServerSideChecksTheClientCertificate) {
    auto* manager = new cKJNetSSLManager();
    manager->AddRef();
    manager->SetMode(2);
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    ASSERT_EQ(SSL_CTX_use_certificate_chain_file(context, Certificates().Certificate("server").c_str()), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(context, Certificates().Key("server").c_str(), SSL_FILETYPE_PEM),
              1);
    // The context already holds the server's certificate and key when it is handed over, and this
    // happens before Init, which then works on it.
    manager->SetContext(context);
    ASSERT_TRUE(
        manager->SetRootCertificatePath(Certificates().Certificate(TestCertificates::kAuthority).c_str()));
    ASSERT_TRUE(manager->Init());

    TlsSocket listener(manager);
    // Port 0 lets the system choose a free port, which GetMyAddress reports once the socket is
    // bound.
    ASSERT_TRUE(listener->BindSocket(LoopbackAddress(0)));
    ASSERT_TRUE(listener->StartListen(4));
    cKJSocketAddress bound;
    ASSERT_TRUE(listener->GetMyAddress(bound));
    const std::string connect =
        "openssl s_client -connect 127.0.0.1:" + std::to_string(bound.GetAddressPort()) + " -CAfile '" +
        Certificates().Certificate(TestCertificates::kAuthority) + "'";
    for (const bool withCertificate : {true, false}) {
        SCOPED_TRACE(withCertificate ? "with a client certificate" : "without");
        std::string command = connect;
        if (withCertificate)
            command += " -cert '" + Certificates().Certificate(TestCertificates::kClient) + "' -key '" +
                       Certificates().Key(TestCertificates::kClient) + "'";
        // The client runs on another thread because Accept returns only after the handshake, which
        // needs both sides at work. The command is captured by value, and its input comes from
        // /dev/null so that it does not wait at a terminal.
        auto client = std::async(std::launch::async, [command] {
            return std::system((command + " < /dev/null > /dev/null 2>&1").c_str());
        });
        auto* accepted = static_cast<cKJNetStreamSSLSocket*>(manager->CreateNetStreamSSLSocket());
        accepted->Init();
        // On the accepting side this is the name expected in the client's certificate.
        accepted->SetPeerDNSName(TestCertificates::kClientName);
        bool wasAccepted = !withCertificate;
        listener->Accept(*accepted->AsIVXNetStreamSocket(), wasAccepted);
        EXPECT_EQ(wasAccepted, withCertificate);
        EXPECT_EQ(accepted->IsSocketCreated(), withCertificate);
        accepted->Release();
        client.wait();
    }
    manager->Shutdown();
    manager->Release();
}

// Checks which parameter file each key length leads to and that a loaded one is kept. Length 512
// uses the small parameters; 768, 1024 and 2048 all use the large ones.
TEST(NetSSLDH, ReadsTheTwoParameterFilesFromTheCurrentFolder) {
    vx::testing::TempDir folder;
    char previous[4096] = {};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The callback opens its files by relative name, so the test moves to an empty folder. The
    // current folder belongs to the whole process and has to be put back at the end.
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    // Parameters are kept between calls, so those loaded earlier in the process would spoil the
    // check for missing files.
    ResetTemporaryDHForTesting();
    EXPECT_EQ(tmp_dh_callback(nullptr, 0, 512), nullptr) << "no files yet";
    EXPECT_EQ(tmp_dh_callback(nullptr, 0, 1024), nullptr);
    const char* generate = "openssl genpkey -genparam -algorithm DH -pkeyopt dh_paramgen_prime_len:";
    ASSERT_EQ(std::system((std::string(generate) + "512 -out dh512.pem > /dev/null 2>&1").c_str()), 0);
    DH* small = tmp_dh_callback(nullptr, 0, 512);
    ASSERT_NE(small, nullptr);
    // A failed load is not remembered. That is why the same call succeeds once the file exists.
    EXPECT_EQ(tmp_dh_callback(nullptr, 0, 1024), nullptr) << "the missing one is tried again";
    ASSERT_EQ(std::system((std::string(generate) + "1024 -out dh1024.pem > /dev/null 2>&1").c_str()), 0);
    DH* large = tmp_dh_callback(nullptr, 0, 1024);
    ASSERT_NE(large, nullptr);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    EXPECT_EQ(DH_bits(small), 512);
    EXPECT_EQ(DH_bits(large), 1024);
#pragma GCC diagnostic pop
    for (int length : {768, 2048})
        EXPECT_EQ(tmp_dh_callback(nullptr, 0, length), large) << length;
    // The same pointer as before: the parameters are kept and not read again.
    EXPECT_EQ(tmp_dh_callback(nullptr, 0, 512), small);
    ResetTemporaryDHForTesting();
    ASSERT_EQ(chdir(previous), 0);
}

// Inspects the BIO that carries the encrypted bytes between OpenSSL and the stream socket, then
// checks that closing the socket takes it down.
TEST_F(NetSSL, TheTransportIsASocketKindBIOOverTheStreamSocket) {
    ClientManager client;
    TlsSocket socket(client.manager);
    ASSERT_NE(socket->GetContext(), nullptr);
    BIO* transport = SSL_get_rbio(socket->GetContext());
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(SSL_get_wbio(socket->GetContext()), transport);
    // In OpenSSL this is the socket type: 0x0400 for a source or sink, 0x0100 for one with a
    // descriptor, plus 5.
    EXPECT_EQ(BIO_method_type(transport), 0x0505);
    EXPECT_STREQ(BIO_method_name(transport), "Socket");
    EXPECT_EQ(BIO_get_close(transport), 1);
    EXPECT_EQ(BIO_set_close(transport, 0), 1);
    EXPECT_EQ(BIO_get_close(transport), 0);
    EXPECT_EQ(BIO_flush(transport), 1);
    int descriptor = -1;
    // The descriptor comes back both as the result and through the pointer, and both must be the
    // socket's own.
    EXPECT_EQ(BIO_get_fd(transport, &descriptor), static_cast<int>(socket->GetSocket()));
    EXPECT_EQ(descriptor, static_cast<int>(socket->GetSocket()));
    EXPECT_EQ(BIO_ctrl(transport, BIO_CTRL_PENDING, 0, nullptr), 0) << "other commands answer 0";
    // Restores the close flag cleared above, so that the transport is again set to close its
    // descriptor when it is freed.
    BIO_set_close(transport, 1);
    // Closing frees the transport with the connection and closes the descriptor.
    EXPECT_TRUE(socket->CloseSocket());
    EXPECT_EQ(socket->GetContext(), nullptr);
    EXPECT_FALSE(socket->IsSocketCreated());
}

TEST_F(NetSSL, ATimeLimitCoversTheWholeHandshake) {
    // The server sends its handshake a byte every 0.4 s: no single receive waits long, the handshake
    // would take minutes.
    vx::testing::TricklingTLSPeer peer(
        Certificates().Certificate(TestCertificates::kServer), Certificates().Key(TestCertificates::kServer),
        vx::testing::TricklingTLSPeer::Trickle::kHandshake, "HTTP/1.1 200 OK\r\n\r\n");
    ASSERT_TRUE(peer.Ready());
    ClientManager client;
    TlsSocket socket(client.manager);
    const auto start = std::chrono::steady_clock::now();
    bool connected = true;
    // The limit is 1000 ms. With a byte every 400 ms each receive ends well inside it, so a limit
    // applied to each receive would never be reached; only one for the whole handshake ends this
    // connect.
    EXPECT_FALSE(socket->cKJNetStreamSocket::Connect(LoopbackAddress(peer.Port()), connected, 1000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(connected);
    // The lower bound shows that the connect ended by its limit and not by an early error; the
    // upper one leaves room for a slow machine.
    EXPECT_GE(seconds, 0.9);
    EXPECT_LE(seconds, 2.0);
    EXPECT_FALSE(socket->IsSocketCreated());
}

TEST_F(NetSSL, DecodedBytesInsideOpenSSLCountAsWaitingAndANonBlockingReadTakesNothing) {
    const std::string reply = "0123456789";
    vx::testing::TricklingTLSPeer peer(Certificates().Certificate(TestCertificates::kServer),
                                       Certificates().Key(TestCertificates::kServer),
                                       vx::testing::TricklingTLSPeer::Trickle::kNothing, reply);
    ASSERT_TRUE(peer.Ready());
    ClientManager client;
    TlsSocket socket(client.manager);
    ASSERT_TRUE(socket.Connect(peer.Port()));
    ASSERT_TRUE(SendRequest(socket, "keep-alive"));
    // One record of ten bytes, read four at a time: the rest is decoded inside OpenSSL, and the
    // descriptor holds nothing more.
    char buffer[16];
    int32_t count = 4;
    ASSERT_TRUE(socket->Read(buffer, count));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "0123");
    // Six of the ten bytes are left inside OpenSSL. Asking the descriptor alone would report
    // nothing, and a caller that waits for data before reading would miss them.
    EXPECT_TRUE(socket->IsWaitingDataAvailable(0));
    const int descriptor = static_cast<int>(socket->GetSocket());
    // From here a read with nothing to take returns at once instead of waiting for the peer.
    ASSERT_EQ(fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK), 0);
    count = sizeof buffer;
    // Asks for 16 bytes and gets the 6 that are left, so a short read counts as success.
    ASSERT_TRUE(socket->Read(buffer, count));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "456789");
    // Nothing more is coming: the read would block, takes nothing and fails nothing.
    count = sizeof buffer;
    EXPECT_TRUE(socket->Read(buffer, count));
    EXPECT_EQ(count, 0);
    // State 0 means the connection is still usable, so the caller may try again later.
    EXPECT_EQ(socket->GetSSLState(), 0);
    // 10035 is the Winsock number for an operation that would block. Both sides of the comparison
    // use the value that cKJSocketError makes of it.
    EXPECT_EQ(socket->GetLastError(), cKJSocketError(10035).GetErrorValue());
}
