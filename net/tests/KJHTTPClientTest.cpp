/*
 * Runs the HTTP client against servers on this machine and checks how each job ends: its state,
 * body, number of attempts and duration. The fixture registers a network manager, and for TLS a
 * second manager, with a fake framework, where the client's worker threads look them up. A request
 * is queued with AddNewJob, a worker runs it, and the result arrives as a message at JobTarget,
 * which copies what the tests need and wakes the waiting test thread. Nginx plays the ordinary
 * server; scripted peers send the replies that are broken, slow or cut off. On the way down the
 * client is shut down and its workers are waited for before the target and the managers go.
 */
#include "net/KJHTTPClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "net/KJNameLookup.h"
#include "net/KJNetManager.h"
#include "net/KJNetSSLManager.h"
#include "net/tests/KJNetTestSockets.h"
#include "net/tests/KJNetTestTLSPeer.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestCertificates.h"
#include "testing/VXTestFiles.h"
#include "testing/VXTestNginx.h"

using vx::testing::Listener;
using vx::testing::PortOf;
using vx::testing::PosixSocket;
using vx::testing::TestCertificates;
using vx::testing::TestNginx;
using vx::testing::TricklingTLSPeer;

namespace {

using Client = cKJHTTPClient;

// Collects the client's notifications; jobs are waited for by id.
class JobTarget : public cIVXMessageTarget2 {
public:
    struct Progress {
        uint32_t done, total, percent;
    };

    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mReferences; }
    // Counts but never deletes: the target is a member of the fixture and lives as long as that.
    uint32_t Release() override { return --mReferences; }
    // Called on a worker's thread. The job travels as the third pointer; a progress message adds
    // three words as the second pointer, and a completion carries its success flag as the second
    // number. The casts rely on the client sending standard messages.
    bool DoMessage(cIVXMessage2* message) override {
        auto* standard = static_cast<cKJMessage2Standard*>(message);
        const auto* job = static_cast<const Client::Job*>(standard->GetVoid3());
        std::lock_guard<std::mutex> lock(mMutex);
        if (message->GetType() == kMsgHTTPJobProgress) {
            const auto* words = static_cast<const uint32_t*>(standard->GetVoid2());
            // Copies the three words out of the message before returning. Nothing is woken here,
            // since Wait is concerned with completions.
            mProgress[job->id].push_back({words[0], words[1], words[2]});
            return true;
        }
        Result finished;
        finished.job = *job;
        finished.succeeded = standard->GetData2();
        // A job can end without a response, for example when no connection came about. The result
        // then keeps its defaults, an empty body and status 0.
        if (job->response) {
            const HTTPMessage& response = *job->response;
            finished.body = response.mBody;
            finished.bodyInFile = response.mBodyInFile;
            finished.url = response.mURL;
            finished.initialURL = response.mInitialURL;
            finished.status = response.GetMessageStatusCode();
            cKJString value;
            // Filled by the "/conn" location of the nginx configuration; replies without this
            // field leave the text empty.
            if (response.GetMessageHeaderEntryCopy("X-Conn", &value))
                finished.connection = value;
            // The file has to be read now, as it disappears together with the response soon after
            // this call returns.
            if (response.mBodyInFile)
                finished.fileBody = vx::testing::ReadFileText(HostPath(response.mBody));
        }
        // Stored under the same lock under which Wait tests its condition, so a completion cannot
        // slip in between that test and the sleep.
        mFinished[job->id] = finished;
        mChanged.notify_all();
        return true;
    }

    struct Result {
        // A copy of the job's values. Its response pointer must not be followed after the
        // notification, when the client lets the response go; the fields below hold what was taken
        // from it.
        Client::Job job;
        uintptr_t succeeded = 0;
        std::string body, url, initialURL, connection, fileBody;
        bool bodyInFile = false;
        int32_t status = 0;
    };

    // The job's completion, waiting up to a minute.
    Result Wait(uint32_t id) {
        // Works whether the completion came before or after the call, because the condition is
        // tested first. The result stays in the map, so asking again is possible. After a timeout
        // the failed expectation is reported and an empty result is returned.
        std::unique_lock<std::mutex> lock(mMutex);
        EXPECT_TRUE(
            mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mFinished.count(id) != 0; }))
            << "job " << id;
        return mFinished[id];
    }
    // Mostly used to show that a cancelled job was not reported: it looks at the present state and
    // does not wait.
    bool IsFinished(uint32_t id) {
        std::lock_guard<std::mutex> lock(mMutex);
        return mFinished.count(id) != 0;
    }
    std::vector<Progress> ProgressOf(uint32_t id) {
        // Returns a copy, since a worker may still add to the list. A job without progress gives
        // an empty one.
        std::lock_guard<std::mutex> lock(mMutex);
        return mProgress[id];
    }

    static std::string HostPath(const cKJString& path) {
        std::string host = path;
        for (char& c : host)
            if (c == '\\')
                c = '/';
        return host;
    }

private:
    // Atomic because the worker and the test thread both take and give back references.
    std::atomic<uint32_t> mReferences{0};
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::map<uint32_t, Result> mFinished;
    std::map<uint32_t, std::vector<Progress>> mProgress;
};

// A peer that answers each connection, on a thread of its own, with a script: the step for that connection
// (by number) runs on the descriptor. Ending the peer shuts every connection down.
class ScriptedPeer {
public:
    using Step = std::function<void(int descriptor, int connection)>;

    explicit ScriptedPeer(Step step) : mListener(Listener()), mStep(std::move(step)) {
        // Started in the body, when the members that Serve uses have all been constructed.
        mThread = std::thread([this] { Serve(); });
    }
    ~ScriptedPeer() {
        // Shutting the listener down makes the blocked accept fail, which ends Serve. It is joined
        // before anything else so that no connection can be added while the rest is taken down.
        shutdown(mListener.Get(), SHUT_RDWR);
        mThread.join();
        {
            // Wakes the steps that are blocked on their connections. The lock is given up before
            // the joins, because each connection thread needs it to take its descriptor off the
            // list.
            std::lock_guard<std::mutex> lock(mMutex);
            for (int descriptor : mOpen)
                shutdown(descriptor, SHUT_RDWR);
        }
        for (std::thread& connection : mConnectionThreads)
            connection.join();
    }
    uint16_t Port() const { return PortOf(mListener.Get()); }
    int Connections() const { return mConnections.load(); }
    std::string URL(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(Port()) + path;
    }

    // The request header (up to the blank line) from the descriptor; empty when the client closed.
    static std::string ReadRequest(int descriptor) {
        std::string text;
        char byte = 0;
        // Byte by byte, so that nothing of a following request is taken.
        while (text.find("\r\n\r\n") == std::string::npos) {
            // A close, a reset and an error all count as the end of the requests. A header that
            // was only half received is dropped with them.
            if (recv(descriptor, &byte, 1, 0) != 1)
                return std::string();
            text += byte;
        }
        return text;
    }
    // Repeats until all is sent, as send may take only a part. MSG_NOSIGNAL turns writing to a
    // closed connection into an error instead of a signal that would end the test program; the
    // rest of the text is then dropped.
    static void SendText(int descriptor, const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t count = send(descriptor, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (count <= 0)
                return;
            done += static_cast<size_t>(count);
        }
    }
    // Makes the coming close a reset instead of an orderly close.
    static void Reset(int descriptor) {
        // Lingering switched on with a time of 0: the close that follows the step drops the
        // connection with a reset.
        linger option{1, 0};
        setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    }

private:
    void Serve() {
        for (;;) {
            const int descriptor = accept(mListener.Get(), nullptr, nullptr);
            if (descriptor < 0)
                return;
            // Connections are numbered from 0 in the order they are accepted, which lets a step
            // treat the first one differently.
            const int connection = mConnections++;
            // Guards the two lists against connection threads that finish meanwhile. The
            // descriptor is listed before its thread starts, so the thread will find it there.
            std::lock_guard<std::mutex> lock(mMutex);
            mOpen.push_back(descriptor);
            mConnectionThreads.emplace_back([this, descriptor, connection] {
                mStep(descriptor, connection);
                // The descriptor leaves the list before it is closed, both under the lock.
                // Otherwise the destructor could shut down a number that the system has already
                // given to something else.
                std::lock_guard<std::mutex> lock(mMutex);
                mOpen.erase(std::find(mOpen.begin(), mOpen.end(), descriptor));
                close(descriptor);
            });
        }
    }

    PosixSocket mListener;
    Step mStep;
    // Atomic, since tests read the number while the accepting thread counts.
    std::atomic<int> mConnections{0};
    std::mutex mMutex;
    // Descriptors whose step is still running, guarded by mMutex.
    std::vector<int> mOpen;
    std::vector<std::thread> mConnectionThreads;
    std::thread mThread;
};

// Answers every request on a connection with the same reply, until the client closes.
ScriptedPeer::Step Answer(const std::string& reply, bool closeAfter = true) {
    // By default the step returns after its first reply, and the connection closes even if the
    // reply does not announce it. With closeAfter false it goes on to the next request, so any
    // close is the client's doing. The reply is captured by value because the step outlives this
    // call.
    return [reply, closeAfter](int descriptor, int) {
        while (!ScriptedPeer::ReadRequest(descriptor).empty()) {
            ScriptedPeer::SendText(descriptor, reply);
            if (closeAfter)
                return;
        }
    };
}

// A message's reference count, read as the worker changes it (atomically).
uint32_t References(const HTTPMessage* message) {
    // The count is a plain integer, so the read itself has to be made atomic. The caller must hold
    // a reference, or the message could be gone.
    return __atomic_load_n(&message->mRefCount, __ATOMIC_SEQ_CST);
}

// Polls a condition that another thread makes true soon (the worker lets a job go right after notifying).
bool Eventually(const std::function<bool()>& condition) {
    // Up to 2000 pauses of 5 ms, about ten seconds, with a last look after the final pause.
    // Returns as soon as the condition holds, so a generous limit costs nothing in the normal
    // case.
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

TestCertificates& Certificates() {
    // Made on first use and shared by the tests that need it. It is deliberately left undeleted,
    // so no order of destruction at the program's end matters.
    static auto* certificates = new TestCertificates();
    return *certificates;
}

// The client's workers look services up on their own threads, two of them at once after a cancel.
class LockedFrameWork : public vx::testing::FakeFrameWork {
public:
    // The three overrides share one lock, so a worker's look-up cannot meet a service being added
    // or removed by the test thread.
    bool GetSystemService(uint32_t serviceId, uint32_t iid, void** out) override {
        std::lock_guard<std::mutex> lock(mMutex);
        return FakeFrameWork::GetSystemService(serviceId, iid, out);
    }
    bool AddSystemService(cIVXSystemService* service) override {
        std::lock_guard<std::mutex> lock(mMutex);
        return FakeFrameWork::AddSystemService(service);
    }
    bool RemoveSystemService(cIVXSystemService* service) override {
        std::lock_guard<std::mutex> lock(mMutex);
        return FakeFrameWork::RemoveSystemService(service);
    }

private:
    std::mutex mMutex;
};

// Holds one reference each to client and managers, taken in SetUp or StartTLS and given back in
// TearDown.
class HTTPClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        mNetManager = new cKJNetManager();
        mNetManager->AddRef();
        ASSERT_TRUE(mNetManager->Init());
        // The manager is registered before the client exists, so that the first worker already
        // finds it.
        mFrameWork.AddSystemService(static_cast<cIVXSystemService*>(mNetManager));
        mClient = new Client();
        mClient->AddRef();
        mClient->Init();
        mClient->SetNotificationTarget2(&mTarget);
        // Large response bodies are written to this folder.
        mClient->SetFileDirectory(cKJString(mFiles.Path()));
    }
    void TearDown() override {
        // Shutdown only tells the workers to end; the wait that follows makes sure they have.
        mClient->Shutdown();
        // A worker holds the client and, while it notifies, the target: both must outlive it.
        EXPECT_TRUE(Eventually([&] {
            // AddRef returns the new count, so 2 means the fixture's reference and this probe: no
            // worker holds the client any more.
            const uint32_t count = mClient->AddRef();
            mClient->Release();
            return count == 2;
        }));
        mClient->SetNotificationTarget2(nullptr);
        mClient->Release();
        // Present only in tests that called StartTLS.
        if (mSSLManager) {
            mFrameWork.RemoveSystemService(static_cast<cIVXSystemService*>(mSSLManager));
            mSSLManager->Shutdown();
            mSSLManager->Release();
        }
        // By now no worker is left that could look the manager up, so it can be removed, shut down
        // and released.
        mFrameWork.RemoveSystemService(static_cast<cIVXSystemService*>(mNetManager));
        mNetManager->Shutdown();
        mNetManager->Release();
    }

    // Without a certificate nginx serves plain HTTP alone; with one the tests use its TLS port as
    // well.
    void StartNginx(const std::string& certificate = std::string()) {
        TestNginx::Config config;
        // "/r1" reaches "/ok" after exactly five redirects, and "/s1" puts a sixth in front.
        // "/conn" returns the number nginx gives the connection, so equal values in two replies
        // prove that both came over the same one.
        config.serverDirectives = R"(
    location = /ok { return 200 "hello"; }
    location = /empty { return 200 ""; }
    location = /missing { return 404; }
    location = /secret { return 401; }
    location = /conn { add_header X-Conn $connection; return 200 "c"; }
    location /dav/ { dav_methods PUT DELETE MKCOL; dav_ext_methods PROPFIND OPTIONS; create_full_put_path on;
                     client_max_body_size 10m; }
    location = /r1 { return 302 /r2; }
    location = /r2 { return 302 /r3; }
    location = /r3 { return 302 /r4; }
    location = /r4 { return 302 /r5; }
    location = /r5 { return 302 /ok; }
    location = /s1 { return 302 /r1; }
)";
        if (!certificate.empty()) {
            config.certificate = Certificates().Certificate(certificate);
            config.key = Certificates().Key(certificate);
        }
        ASSERT_TRUE(mNginx.Start(config)) << mNginx.ErrorLog();
        // Uploads land here, where the tests read them straight from the disk.
        std::filesystem::create_directories(mNginx.Folder() + "/www/dav");
    }
    // Called before StartNginx with a certificate, so that trouble in making the certificates is
    // reported here with its reason.
    void StartTLS() {
        ASSERT_TRUE(Certificates().Ready()) << Certificates().Failure();
        mSSLManager = new cKJNetSSLManager();
        mSSLManager->AddRef();
        // The test authority's certificate is set before Init and makes the servers' certificates
        // acceptable to the client.
        ASSERT_TRUE(mSSLManager->SetRootCertificatePath(
            Certificates().Certificate(TestCertificates::kAuthority).c_str()));
        ASSERT_TRUE(mSSLManager->Init());
        mFrameWork.AddSystemService(static_cast<cIVXSystemService*>(mSSLManager));
    }
    std::string Plain(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mNginx.PlainPort()) + path;
    }

    // Runs one request to its end.
    JobTarget::Result RunJob(const char* method, const std::string& url,
                             const std::string& body = std::string(),
                             std::vector<std::pair<std::string, std::string>> fields = {}) {
        return RunRequest(MakeRequest(method, url, body, std::move(fields)));
    }
    // A request holding one reference, the caller's.
    static HTTPMessage* MakeRequest(const char* method, const std::string& url,
                                    const std::string& body = std::string(),
                                    std::vector<std::pair<std::string, std::string>> fields = {}) {
        auto* request = new HTTPMessage();
        request->AddRef();
        request->mMethod = method;
        request->mURL = url;
        request->mBody = body;
        for (auto& [name, value] : fields)
            request->mHeaderFields.emplace_back(name, value);
        return request;
    }
    // Queues the request, drops the caller's reference and waits for the job's end.
    JobTarget::Result RunRequest(HTTPMessage* request) {
        // The job holds a reference of its own, so the caller's can go before the job has run. An
        // id of 0 means that the request was refused and no completion will come.
        const uint32_t id = mClient->AddNewJob(request, nullptr);
        request->Release();
        EXPECT_NE(id, 0u);
        return mTarget.Wait(id);
    }

    // Queues GETs of the URLs at once and waits for all of them. The jobs go in under the client's lock,
    // so the worker cannot find the queue empty (and end, with its connection) between two of them.
    std::vector<JobTarget::Result> RunJobs(const std::vector<std::string>& urls) {
        std::vector<uint32_t> ids;
        {
            // AddNewJob is called with the lock already held. The block ends before the waits,
            // because the worker needs the lock to take the jobs.
            cKJLock queueing(mClient->Lock());
            for (const std::string& url : urls) {
                auto* request = new HTTPMessage();
                request->AddRef();
                request->mMethod = "GET";
                request->mURL = url;
                ids.push_back(mClient->AddNewJob(request, nullptr));
                request->Release();
            }
        }
        std::vector<JobTarget::Result> results;
        // Waits in the order of queueing, so each result has the index of its URL.
        for (uint32_t id : ids)
            results.push_back(mTarget.Wait(id));
        return results;
    }

    LockedFrameWork mFrameWork;
    cKJNetManager* mNetManager = nullptr;
    // Stays null unless StartTLS ran; TearDown goes by that.
    cKJNetSSLManager* mSSLManager = nullptr;
    Client* mClient = nullptr;
    // A member rather than a counted object, so the client must have let it go before the fixture
    // is destroyed.
    JobTarget mTarget;
    vx::testing::TempDir mFiles;
    TestNginx mNginx;
};

} // namespace

TEST(HTTPClient, MethodTableAndRefusals) {
    EXPECT_EQ(Client::StringToMethod(cKJString("PROPFIND")), Client::kMethodPropfind);
    EXPECT_EQ(Client::StringToMethod(cKJString("MKCOL")), 11);
    EXPECT_STREQ(Client::MethodToString(11), "MKCOL");
    EXPECT_STREQ(Client::MethodToString(12), "PROPFIND");
    EXPECT_STREQ(Client::MethodToString(2), "GET");
    // PROPFIND, number 12, is the last entry of the table, so 13 has no name.
    EXPECT_EQ(Client::MethodToString(13), nullptr);
    // Names are compared with their case: "get" is as unknown as "FOO".
    EXPECT_EQ(Client::StringToMethod(cKJString("FOO")), Client::kMethodNone);
    EXPECT_EQ(Client::StringToMethod(cKJString("get")), Client::kMethodNone);
    // With a length given, only that many characters are compared, so the "X" is not seen.
    EXPECT_EQ(Client::StringToMethod("GETX", 3), Client::kMethodGet);

    auto* client = new Client();
    client->AddRef();
    // The refusals build up: no request, a request without a method, and one with a method but no
    // URL. The message is on the stack, which is allowed because a refused request is not kept and
    // later released.
    EXPECT_EQ(client->AddNewJob(nullptr, nullptr), 0u);
    HTTPMessage empty;
    EXPECT_EQ(client->AddNewJob(&empty, nullptr), 0u);
    empty.mMethod = "GET";
    EXPECT_EQ(client->AddNewJob(&empty, nullptr), 0u);
    // A well-formed URL, so the refusals below are due to the method and its missing body.
    const cKJString url("http://127.0.0.1:1/x");
    // This overload builds the request itself and turns these methods down. PUT does work when it
    // comes as a finished message, as the WebDAV test shows.
    for (Client::Method method :
         {Client::kMethodPatch, Client::kMethodLink, Client::kMethodUnlink, Client::kMethodPut})
        EXPECT_EQ(client->AddNewJob(method, url, nullptr, false, nullptr, 0, nullptr), 0u) << method;
    client->Release();
}

TEST(HTTPClient, BuildsTheRequestHeaderFromTheFields) {
    Client client;
    HTTPMessage request;
    request.mMethod = "GET";
    request.mURL = "http://h.example:8080?x=1";
    request.mHeaderFields.emplace_back("User-Agent", "t");
    ASSERT_TRUE(client.BuildHeaderFromHeaderArray(&request));
    // The URL has a query but no path, so "/" is put in front of it. The Host line is taken from
    // the URL and follows the fields that were given.
    EXPECT_EQ(request.mHeaderText, "GET /?x=1 HTTP/1.1\r\nUser-Agent: t\r\nHost: h.example\r\n\r\n");

    struct Case {
        const char* method;
        const char* url;
        const char* name;
        const char* value;
    };
    // An unknown method, a URL without a server, and line breaks in URL, value and name. Sent as
    // it stands, "a\r\nX-Injected: 1" would put a second field on the wire.
    const Case kRefused[] = {
        {"FOO", "http://h/", "A", "a"},
        {"GET", "/relative", "A", "a"},
        {"GET", "http://h/a\r\nX-Injected: 1", "A", "a"},
        {"GET", "http://h/", "A", "a\r\nX-Injected: 1"},
        {"GET", "http://h/", "A\nB", "a"},
    };
    for (const Case& test : kRefused) {
        SCOPED_TRACE(test.url);
        HTTPMessage refused;
        refused.mMethod = test.method;
        refused.mURL = test.url;
        refused.mHeaderFields.emplace_back(test.name, test.value);
        EXPECT_FALSE(client.BuildHeaderFromHeaderArray(&refused));
    }
}

TEST_F(HTTPClientTest, StatesOfPlainRequests) {
    StartNginx();
    const auto ok = RunJob("GET", Plain("/ok"));
    EXPECT_EQ(ok.job.state, Client::kJobSucceeded);
    // The success flag of the message agrees with the state: 1 here, and 0 for the HTTP error
    // below, although that reply was received in full.
    EXPECT_EQ(ok.succeeded, 1u);
    EXPECT_EQ(ok.body, "hello");
    EXPECT_EQ(ok.job.bodyBytesReceived, 5);
    EXPECT_EQ(ok.job.percent, 100u);
    // A stated length of 0 is an empty body, not a body that runs to the close.
    EXPECT_EQ(RunJob("GET", Plain("/empty")).job.state, Client::kJobSucceeded);
    const auto missing = RunJob("GET", Plain("/missing"));
    EXPECT_EQ(missing.job.state, Client::kJobHTTPError);
    EXPECT_EQ(missing.succeeded, 0u);
    EXPECT_EQ(RunJob("GET", Plain("/secret")).job.state, Client::kJobUnauthorized);
    // A bad request in a message is not refused on queueing. It gets an id and is reported as
    // kJobBadRequest, so callers learn of it through the target.
    EXPECT_EQ(RunJob("FOO", Plain("/ok")).job.state, Client::kJobBadRequest);
    // A URL without a server or with a port that does not fit goes nowhere.
    EXPECT_EQ(RunJob("GET", "/no/server").job.state, Client::kJobBadRequest);
    // 70000 is above 65535, the largest port number.
    EXPECT_EQ(RunJob("GET", "http://127.0.0.1:70000/ok").job.state, Client::kJobBadRequest);
    EXPECT_EQ(RunJob("GET", Plain("/ok\r\nX-Injected: 1")).job.state, Client::kJobBadRequest);
    // Nothing listens on this port, so no connection comes about. That state is kept apart from
    // kJobConnectionFailed, which stands for an exchange that broke after connecting.
    EXPECT_EQ(RunJob("GET", "http://127.0.0.1:" + std::to_string(vx::testing::ClosedPort()) + "/").job.state,
              Client::kJobConnectFailed);
}

TEST_F(HTTPClientTest, WebDAVMethods) {
    StartNginx();
    // The factor 7 is odd, so the pattern runs through all 256 byte values, NUL included: the
    // upload must go by its length.
    std::string body(100 * 1024, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 + 3);
    const auto put =
        RunJob("PUT", Plain("/dav/upload.bin"), body, {{"Content-Length", std::to_string(body.size())}});
    EXPECT_EQ(put.job.state, Client::kJobSucceeded);
    EXPECT_EQ(put.job.bodyBytesSent, static_cast<int32_t>(body.size()));
    EXPECT_EQ(vx::testing::ReadFileText(mNginx.Folder() + "/www/dav/upload.bin"), body);
    EXPECT_EQ(RunJob("DELETE", Plain("/dav/upload.bin")).job.state, Client::kJobSucceeded);
    EXPECT_FALSE(std::filesystem::exists(mNginx.Folder() + "/www/dav/upload.bin"));
    EXPECT_EQ(RunJob("MKCOL", Plain("/dav/folder/")).job.state, Client::kJobSucceeded);
    EXPECT_TRUE(std::filesystem::is_directory(mNginx.Folder() + "/www/dav/folder"));
    // The folder exists already, and the server refuses to make it twice.
    EXPECT_EQ(RunJob("MKCOL", Plain("/dav/folder/")).job.state, Client::kJobHTTPError);
    const auto found = RunJob("PROPFIND", Plain("/dav/folder/"), "", {{"Depth", "0"}});
    EXPECT_EQ(found.job.state, Client::kJobSucceeded);
    // 207, the answer that lists properties, counts as success like other codes of the 200 range.
    // Depth 0 asks about the folder itself and not its content.
    EXPECT_EQ(found.status, 207);
    EXPECT_NE(found.body.find("multistatus"), std::string::npos) << found.body;
}

TEST_F(HTTPClientTest, KeepsTheConnectionForTheSameServer) {
    StartNginx();
    // The connection lives as long as the worker, which ends when it finds the queue empty: the jobs go
    // in together.
    const auto together = RunJobs({Plain("/conn"), Plain("/conn")});
    // Without this check two replies that lack the connection number would compare as equal and
    // pass.
    ASSERT_FALSE(together[0].connection.empty());
    EXPECT_EQ(together[0].connection, together[1].connection);
    // An HTTP/1.0 reply ends the keeping: the next job opens a new connection.
    ScriptedPeer peer(Answer("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false));
    // The peer would answer further requests on the same connection, so a second connection shows
    // that the client closed the first.
    const auto old = RunJobs({peer.URL("/a"), peer.URL("/b"), Plain("/conn")});
    EXPECT_EQ(old[0].job.state, Client::kJobSucceeded);
    EXPECT_EQ(old[1].job.state, Client::kJobSucceeded);
    EXPECT_EQ(peer.Connections(), 2);
    // Back at nginx, a new connection number: the one used before the peer's jobs was not picked
    // up again.
    EXPECT_NE(old[2].connection, together[1].connection);
}

TEST_F(HTTPClientTest, ThreadedJobsQueuedOneAfterAnotherShareTheConnection) {
    // A caller that looks at each answer before it asks again, as the web service does: the next job is
    // queued a moment after the last one completed.
    StartTLS();
    StartNginx(TestCertificates::kServer);
    struct Case {
        const char* name;
        std::string url;
    };
    const Case kCases[] = {
        {"plain", Plain("/conn")},
        {"TLS", "https://localhost:" + std::to_string(mNginx.TlsPort()) + "/conn"},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> connections;
        // RunJob returns after the completion has arrived, so the next job is queued behind an
        // empty queue each time.
        for (int i = 0; i < 4; ++i) {
            const auto result = RunJob("GET", test.url);
            EXPECT_EQ(result.job.state, Client::kJobSucceeded);
            connections.push_back(result.connection);
            // Gives the worker time to notice that nothing is queued. The connection has to
            // outlast this pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(connections[0].empty());
        for (const std::string& connection : connections)
            EXPECT_EQ(connection, connections[0]);
    }
}

TEST_F(HTTPClientTest, ReadsEveryFramingOfTheScriptedPeer) {
    {
        ScriptedPeer peer(Answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "4;ext=1\r\nWiki\r\n5\r\npedia\r\n0\r\nX-T: 1\r\n\r\n"));
        // The extension ";ext=1" and the trailer field are skipped, and the chunks of 4 and 5
        // bytes join to the nine of "Wikipedia".
        const auto chunked = RunJob("GET", peer.URL("/c"));
        EXPECT_EQ(chunked.job.state, Client::kJobSucceeded);
        EXPECT_EQ(chunked.body, "Wikipedia");
        EXPECT_TRUE(mTarget.ProgressOf(chunked.job.id).empty());
    }
    {
        // An empty chunked body ends with its last chunk.
        ScriptedPeer peer(Answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"));
        const auto empty = RunJob("GET", peer.URL("/c"));
        EXPECT_EQ(empty.job.state, Client::kJobSucceeded);
        EXPECT_EQ(empty.body, "");
    }
    {
        ScriptedPeer peer(Answer("HTTP/1.1 200 OK\r\n\r\nuntil the close"));
        // With neither a length nor chunks the body runs until the peer closes, which it does
        // right after this reply.
        const auto untilClose = RunJob("GET", peer.URL("/u"));
        EXPECT_EQ(untilClose.job.state, Client::kJobSucceeded);
        EXPECT_EQ(untilClose.body, "until the close");
        // The reply to HEAD ends with its header, so the text the peer still sends is not taken
        // for a body.
        const auto head = RunJob("HEAD", peer.URL("/u"));
        EXPECT_EQ(head.job.state, Client::kJobSucceeded);
        EXPECT_EQ(head.body, "");
    }
    {
        ScriptedPeer peer(
            Answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nxx\r\n0\r\n\r\n"));
        // "zz" is no hexadecimal size. The exchange counts as broken and is tried again twice,
        // each time on a new connection, which makes three in all.
        const auto bad = RunJob("GET", peer.URL("/z"));
        EXPECT_EQ(bad.job.state, Client::kJobConnectionFailed);
        EXPECT_EQ(bad.job.attempts, 3u);
        EXPECT_EQ(peer.Connections(), 3);
    }
}

TEST_F(HTTPClientTest, BadRepliesEndWithoutRetry) {
    struct Case {
        const char* name;
        std::string reply;
        bool reset;
    };
    // The lengths are not a number, negative or too large for 32 bits, as is the chunk size
    // FFFFFFFFFF. The long cases show that header, size line and trailer each have a limit, so a
    // server cannot make the client collect text without end.
    const Case kCases[] = {
        {"length of letters", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n", false},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", false},
        {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", false},
        {"huge chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\n", false},
        {"header of 70 KiB", "HTTP/1.1 200 OK\r\nX-Long: " + std::string(70 * 1024, 'x') + "\r\n\r\n", false},
        {"size line of 5 KiB",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + std::string(5 * 1024, 'e'), false},
        {"trailer of 70 KiB",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\nX-T: " +
             std::string(70 * 1024, 't'),
         false},
        {"reset in a body to the close", "HTTP/1.1 200 OK\r\n\r\npartial", true},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        // Captures the case by reference, which works because the peer is destroyed within the
        // same turn of the loop.
        ScriptedPeer peer([&](int descriptor, int) {
            ScriptedPeer::ReadRequest(descriptor);
            ScriptedPeer::SendText(descriptor, test.reply);
            if (test.reset) {
                // Gives the client time to read the header and "partial". A reset may discard data
                // that has arrived but was not yet read, and the case would then test something
                // else.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ScriptedPeer::Reset(descriptor);
            }
        });
        const auto result = RunJob("GET", peer.URL("/bad"));
        EXPECT_EQ(result.job.state, Client::kJobConnectionFailed);
        // For the reset only the final state is checked; for the others a single connection proves
        // that the client did not try again.
        if (!test.reset) {
            EXPECT_EQ(peer.Connections(), 1);
        }
    }
    {
        // A body shorter than its length, then a close: retried, then failed.
        ScriptedPeer peer(Answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort"));
        // Ten bytes are announced and five arrive, so the close cannot pass for the end of the
        // body.
        EXPECT_EQ(RunJob("GET", peer.URL("/s")).job.state, Client::kJobConnectionFailed);
    }
}

TEST_F(HTTPClientTest, TimeLimitAndUnknownHost) {
    // Nothing is sent back: the limit ends the job.
    ScriptedPeer silent([](int descriptor, int) {
        ScriptedPeer::ReadRequest(descriptor);
        // Readable also means closed by the client, so the peer ends as soon as the job is given
        // up and holds on for at most ten seconds.
        pollfd wait{descriptor, POLLIN, 0};
        poll(&wait, 1, 10000);
    });
    mClient->SetTimeoutSeconds(2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunJob("GET", silent.URL("/quiet")).job.state, Client::kJobTimedOut);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound shows that the job was not ended by some early failure, with a tenth of a
    // second for rounding. The upper one stays well below the peer's ten seconds.
    EXPECT_GE(seconds, 1.9);
    EXPECT_LE(seconds, 4.5);

    // Stands in for a name server that does not know the host, so the result does not depend on
    // the network. The resolver is set for the client's look-ups as a whole and has to be put back
    // afterwards.
    auto previous = cKJNameLookup::SetResolver([](const char*, uint32_t&) { return false; });
    EXPECT_EQ(RunJob("GET", "http://no-such-host.invalid/").job.state, Client::kJobHostNotFound);
    cKJNameLookup::SetResolver(previous);
}

// The time limit is a deadline for the whole job: a server that sends a byte at a time, in its handshake,
// its header or its body, over plain HTTP or TLS, or that stops reading an upload, holds the job no longer
// than the limit.
TEST_F(HTTPClientTest, ThreadedTheTimeLimitCoversTheWholeJob) {
    StartTLS();
    using Trickle = TricklingTLSPeer::Trickle;
    // The padding makes the header 109 bytes long. At 400 ms a byte it alone takes about 44
    // seconds, and the body of 100 bytes takes 40, both far beyond the limit.
    const std::string header =
        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nX-Pad: " + std::string(60, 'p') + "\r\n\r\n";
    const std::string body(100, 'b');
    // More than the socket buffers of both sides hold.
    const std::string upload(32 * 1024 * 1024, 'u');
    // What the plain peer does; within this test the name hides the fixture's function Plain.
    enum class Plain { kSlowHeader, kSlowBody, kReadsNoBody };
    struct Case {
        const char* name;
        bool tls;
        Trickle trickle;
        Plain plain;
        bool uploads;
    };
    // For the plain cases the fourth value chooses the peer's conduct and the trickle is not used;
    // for the TLS cases it is the other way round.
    const Case kCases[] = {
        {"plain header", false, Trickle::kNothing, Plain::kSlowHeader, false},
        {"plain body", false, Trickle::kNothing, Plain::kSlowBody, false},
        {"plain upload not read", false, Trickle::kNothing, Plain::kReadsNoBody, true},
        {"TLS handshake", true, Trickle::kHandshake, Plain::kSlowBody, false},
        {"TLS reply in one record", true, Trickle::kReplyRecord, Plain::kSlowBody, false},
        {"TLS reply a byte per record", true, Trickle::kReplyRecords, Plain::kSlowBody, false},
        // The server reads the header only, then sends its reply slowly.
        {"TLS upload not read", true, Trickle::kReplyRecord, Plain::kSlowBody, true},
    };
    constexpr int kLimit = 2;
    // Every peer here would hold the job this long or longer on its own (the trickled replies take 40 s
    // and more): a job ended before then was ended by its limit. The bound is the peers' time rather than
    // the limit's: a client that lets go of a large upload on a loaded machine ends more than a second
    // past its limit.
    constexpr int kPeerHoldsSeconds = 20;
    mClient->SetTimeoutSeconds(kLimit);
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        // Just one of the two is created per case, and both end with the turn of the loop, which
        // also ends the peer.
        std::unique_ptr<ScriptedPeer> plain;
        std::unique_ptr<TricklingTLSPeer> secure;
        std::string url;
        if (test.tls) {
            secure = std::make_unique<TricklingTLSPeer>(Certificates().Certificate(TestCertificates::kServer),
                                                        Certificates().Key(TestCertificates::kServer),
                                                        test.trickle, header + body);
            ASSERT_TRUE(secure->Ready());
            url = secure->URL("/slow");
        } else {
            plain = std::make_unique<ScriptedPeer>([&](int descriptor, int) {
                ScriptedPeer::ReadRequest(descriptor);
                if (test.plain == Plain::kReadsNoBody) {
                    // Until the client closes.
                    pollfd closed{descriptor, POLLRDHUP, 0};
                    // The wait is for the client's close, not for data: the unread upload is lying
                    // there, so waiting for readable data would return at once.
                    poll(&closed, 1, kPeerHoldsSeconds * 1000);
                    return;
                }
                if (test.plain == Plain::kSlowBody)
                    ScriptedPeer::SendText(descriptor, header);
                // A slow header trickles from its first byte. For a slow body the header has
                // already gone out whole, so the client is in the middle of reading the body when
                // its limit comes.
                for (const char byte : test.plain == Plain::kSlowHeader ? header + body : body) {
                    // Fails once the client has gone, which ends the loop long before the whole
                    // reply is sent.
                    if (send(descriptor, &byte, 1, MSG_NOSIGNAL) != 1)
                        return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                }
            });
            url = plain->URL("/slow");
        }
        // The request is made before the clock starts: the limit counts from the moment the client takes
        // the job, and copying the upload into the request takes a loaded machine seconds.
        HTTPMessage* request = test.uploads ? MakeRequest("PUT", url, upload,
                                                          {{"Content-Length", std::to_string(upload.size())}})
                                            : MakeRequest("GET", url);
        const auto start = std::chrono::steady_clock::now();
        const auto result = RunRequest(request);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.job.state, Client::kJobTimedOut);
        // Shows that the limit, not an earlier error, ended the job; the tenth of a second allows
        // for rounding.
        EXPECT_GE(seconds, kLimit - 0.1);
        EXPECT_LT(seconds, kPeerHoldsSeconds);
    }
}

// A resolver that does not answer: it holds each look-up until the test lets it go (or, should nothing
// else end the wait, for ten seconds) and finds nothing.
struct UnansweredResolver {
    // Static, because the resolver is a plain function and has no object to keep its state in.
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool released = false;

    static bool Resolve(const char*, uint32_t&) {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested again after each wake-up, so a stray one does not let the
        // look-up go early.
        changed.wait_for(lock, std::chrono::seconds(10), [] { return released; });
        return false;
    }
    // Must come before the resolver is installed, so that a release left from an earlier run does
    // not let look-ups through.
    static void Hold() {
        std::lock_guard<std::mutex> lock(mutex);
        released = false;
    }
    static void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        // Stays set, so a look-up that starts after this returns at once.
        released = true;
        changed.notify_all();
    }
};

// One deadline holds the job from the moment the worker first takes it: redirects and retries go on
// within it, and the look-up of the host's name counts against it. Each step here ends well within the
// limit, all of them together do not.
TEST_F(HTTPClientTest, ThreadedOneTimeLimitSpansRedirectsRetriesAndTheLookUp) {
    // One step of 0.6 s fits into the limit of 1 s and two do not. The full chain would take 6 *
    // 0.6 = 3.6 s and three failed attempts 1.8 s, so a limit that began anew with each step would
    // not end these jobs.
    constexpr int kLimit = 1;
    constexpr auto kStep = std::chrono::milliseconds(600);
    enum class Peer { kRedirectChain, kClosesUnanswered, kNone };
    struct Case {
        const char* name;
        Peer peer;
        const char* host;
    };
    const Case kCases[] = {
        // "/1" to "/5" each redirect to the next, "/6" answers 200.
        {"slow redirect chain", Peer::kRedirectChain, "127.0.0.1"},
        // Every attempt is closed without a reply, which is retried twice.
        {"slow failed attempts", Peer::kClosesUnanswered, "127.0.0.1"},
        {"unanswered look-up", Peer::kNone, "unanswered.test"},
    };
    mClient->SetTimeoutSeconds(kLimit);
    UnansweredResolver::Hold();
    const auto previous = cKJNameLookup::SetResolver(&UnansweredResolver::Resolve);
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        ScriptedPeer peer([&](int descriptor, int) {
            for (std::string request; !(request = ScriptedPeer::ReadRequest(descriptor)).empty();) {
                std::this_thread::sleep_for(kStep);
                // Returning closes the connection without an answer.
                if (test.peer == Peer::kClosesUnanswered)
                    return;
                // Reads the number after the first slash: "GET /3 HTTP/1.1" gives 3, and the reply
                // leads to "/4". In the look-up case the peer runs but is not reached.
                const int hop = std::atoi(request.c_str() + request.find('/') + 1);
                ScriptedPeer::SendText(descriptor,
                                       hop < 6 ? "HTTP/1.1 302 Found\r\nLocation: /" +
                                                     std::to_string(hop + 1) + "\r\nContent-Length: 0\r\n\r\n"
                                               : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            }
        });
        const auto start = std::chrono::steady_clock::now();
        const auto result =
            RunJob("GET", "http://" + std::string(test.host) + ":" + std::to_string(peer.Port()) + "/1");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.job.state, Client::kJobTimedOut);
        EXPECT_GE(seconds, kLimit - 0.1);
        // Also bounds the look-up: the resolver would hold on for ten seconds, so the job must end
        // without waiting for it.
        EXPECT_LE(seconds, kLimit + 1.0);
    }
    // Lets go of the look-up that the abandoned job left hanging, before the former resolver is
    // put back.
    UnansweredResolver::Release();
    cKJNameLookup::SetResolver(previous);
}

TEST_F(HTTPClientTest, BodiesAboveSixteenKiBGoToFiles) {
    StartNginx();
    // 16384 bytes are the most that stay in memory; one byte more goes to a file.
    const std::string small(16384, 's');
    const std::string large(16385, 'l');
    const std::string big(1024 * 1024, 'b');
    vx::testing::WriteFileText(mNginx.Folder() + "/www/small.bin", small);
    vx::testing::WriteFileText(mNginx.Folder() + "/www/f.package", large);
    vx::testing::WriteFileText(mNginx.Folder() + "/www/big.bin", big);
    vx::testing::WriteFileText(mNginx.Folder() + "/www/two.bin", std::string(2048, 't'));

    const auto inMemory = RunJob("GET", Plain("/small.bin"));
    EXPECT_FALSE(inMemory.bodyInFile);
    EXPECT_EQ(inMemory.body, small);

    auto* request = new HTTPMessage();
    request->AddRef();
    request->mMethod = "GET";
    request->mURL = Plain("/f.package");
    const uint32_t id = mClient->AddNewJob(request, nullptr);
    request->Release();
    const auto inFile = mTarget.Wait(id);
    EXPECT_EQ(inFile.job.state, Client::kJobSucceeded);
    EXPECT_TRUE(inFile.bodyInFile);
    EXPECT_EQ(inFile.fileBody, large);
    const std::string name = std::filesystem::path(JobTarget::HostPath(inFile.body)).filename().string();
    // The extension of the URL is kept and ".tmp" is added: 8 + 4 = 12 characters.
    EXPECT_EQ(name.substr(name.size() - 12), ".package.tmp") << name;
    // The file lies in the folder given to SetFileDirectory.
    EXPECT_EQ(std::filesystem::path(JobTarget::HostPath(inFile.body)).parent_path(), mFiles.Path());
    // The response is released after the notification, and its file with it.
    EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(JobTarget::HostPath(inFile.body)); }));

    const auto progress = RunJob("GET", Plain("/big.bin"));
    EXPECT_EQ(progress.fileBody, big);
    const auto steps = mTarget.ProgressOf(progress.job.id);
    // Reports come at least ten percentage points apart. From 0 to 100 there is room for 11 at
    // most: 0, 10, 20 and so on up to 100.
    EXPECT_GE(steps.size(), 2u);
    EXPECT_LE(steps.size(), 11u);
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_GE(steps[i].percent, steps[i - 1].percent + 10);
    EXPECT_TRUE(mTarget.ProgressOf(RunJob("GET", Plain("/two.bin")).job.id).empty());
}

TEST_F(HTTPClientTest, FollowsRedirects) {
    StartNginx();
    const auto five = RunJob("GET", Plain("/r1"));
    EXPECT_EQ(five.job.state, Client::kJobSucceeded);
    EXPECT_EQ(five.body, "hello");
    // The response's URL is the last one asked and its initial URL the first, so a caller can see
    // that it was redirected.
    EXPECT_EQ(five.url, Plain("/ok"));
    EXPECT_EQ(five.initialURL, Plain("/r1"));
    // The first request and five redirects. From "/s1" the chain needs a sixth, which is not
    // followed, so that 302 itself becomes the result and counts as an HTTP error.
    EXPECT_EQ(five.job.attempts, 6u);
    EXPECT_EQ(RunJob("GET", Plain("/s1")).job.state, Client::kJobHTTPError);

    ScriptedPeer peer([](int descriptor, int) {
        for (std::string request; !(request = ScriptedPeer::ReadRequest(descriptor)).empty();) {
            std::string reply;
            // A search backwards from position 0 finds the text only at the very beginning, so
            // this asks whether the request starts with it.
            if (request.rfind("GET /a/first ", 0) == 0)
                reply = "HTTP/1.1 302 Found\r\nLocation: next\r\nContent-Length: 0\r\n\r\n";
            else if (request.rfind("GET /a/next ", 0) == 0)
                reply = "HTTP/1.1 301 Moved\r\nLocation: /final?x=1\r\nContent-Length: 0\r\n\r\n";
            else if (request.rfind("GET /final?x=1 ", 0) == 0)
                reply = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone";
            else if (request.rfind("GET /bad ", 0) == 0)
                reply = "HTTP/1.1 302 Found\r\nLocation: /x y\r\nContent-Length: 0\r\n\r\n";
            else
                reply = "HTTP/1.1 404 No\r\nContent-Length: 0\r\n\r\n";
            ScriptedPeer::SendText(descriptor, reply);
        }
    });
    // "next" is resolved against "/a/first" and becomes "/a/next", while "/final?x=1" replaces the
    // whole path. Three requests in all.
    const auto relative = RunJob("GET", peer.URL("/a/first"));
    EXPECT_EQ(relative.job.state, Client::kJobSucceeded);
    EXPECT_EQ(relative.body, "done");
    EXPECT_EQ(relative.url, peer.URL("/final?x=1"));
    EXPECT_EQ(relative.job.attempts, 3u);
    // A location with a space is not followed.
    EXPECT_EQ(RunJob("GET", peer.URL("/bad")).job.state, Client::kJobHTTPError);

    // A request with a body is not sent on to another server or port.
    ScriptedPeer elsewhere([&](int descriptor, int) {
        ScriptedPeer::ReadRequest(descriptor);
        ScriptedPeer::SendText(descriptor, "HTTP/1.1 302 Found\r\nLocation: " + peer.URL("/a/first") +
                                               "\r\nContent-Length: 0\r\n\r\n");
    });
    // The redirect leads to another port. The body would reach a server the caller did not choose,
    // so the job ends with the 302 after one attempt.
    const auto post = RunJob("POST", elsewhere.URL("/login"), "password=secret", {{"Content-Length", "15"}});
    EXPECT_EQ(post.job.state, Client::kJobHTTPError);
    EXPECT_EQ(post.job.attempts, 1u);
}

TEST_F(HTTPClientTest, ARedirectElsewhereCarriesNoCredentials) {
    // Each server answers "/go/<where>" with a redirect there and records every "/final" request.
    std::mutex mutex;
    // Filled by the connection threads and read by the test, both under the mutex.
    std::vector<std::string> finals;
    // Filled in further down, because the ports are known only once both peers are listening.
    std::string targets[3];
    auto step = [&](int descriptor, int) {
        for (std::string request; !(request = ScriptedPeer::ReadRequest(descriptor)).empty();) {
            std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
            if (request.rfind("GET /go/", 0) == 0) {
                // The digit after "/go/" picks the target: "/go/1" leads to the second server.
                const size_t at = std::string("GET /go/").size();
                const int index = request[at] - '0';
                std::lock_guard<std::mutex> lock(mutex);
                reply = "HTTP/1.1 302 Found\r\nLocation: " + targets[index] + "\r\nContent-Length: 0\r\n\r\n";
            } else {
                std::lock_guard<std::mutex> lock(mutex);
                finals.push_back(request);
            }
            ScriptedPeer::SendText(descriptor, reply);
        }
    };
    ScriptedPeer first(step);
    ScriptedPeer second(step);
    const std::string firstPort = std::to_string(first.Port());
    {
        std::lock_guard<std::mutex> lock(mutex);
        targets[0] = "/final";
        targets[1] = "http://127.0.0.1:" + std::to_string(second.Port()) + "/final";
        targets[2] = "http://127.0.0.1:" + firstPort + "/final";
    }
    struct Case {
        const char* name;
        std::string url;
        bool keepsCredentials;
    };
    // In the last case both names reach the same peer on the same port. The credentials are still
    // dropped, since it is the host's name in the URL that counts and not its address.
    const Case kCases[] = {
        {"the same server", "http://127.0.0.1:" + firstPort + "/go/0", true},
        {"another port", "http://127.0.0.1:" + firstPort + "/go/1", false},
        {"another host name", "http://localhost:" + firstPort + "/go/2", false},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Leaves just the request of the coming case in the list, which the check for exactly
            // one entry relies on.
            finals.clear();
        }
        const auto result =
            RunJob("GET", test.url, "",
                   {{"Authorization", "Basic c2VjcmV0"}, {"Cookie", "session=secret"}, {"X-Kept", "yes"}});
        EXPECT_EQ(result.job.state, Client::kJobSucceeded);
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(finals.size(), 1u);
        const std::string& request = finals[0];
        // Fields that are no credentials go along in all three cases, so the redirected request is
        // not simply stripped.
        EXPECT_NE(request.find("\r\nX-Kept: yes\r\n"), std::string::npos) << request;
        // The marker must be in the request exactly when the server stayed the same.
        EXPECT_EQ(request.find("secret") != std::string::npos, test.keepsCredentials) << request;
    }
}

TEST_F(HTTPClientTest, TLSRequests) {
    StartTLS();
    StartNginx(TestCertificates::kServer);
    const std::string secure = "https://localhost:" + std::to_string(mNginx.TlsPort());
    const auto ok = RunJob("GET", secure + "/ok");
    EXPECT_EQ(ok.job.state, Client::kJobSucceeded);
    EXPECT_EQ(ok.body, "hello");
    // Another protocol to the same server opens another connection.
    const auto mixed = RunJobs({Plain("/conn"), secure + "/conn", secure + "/conn"});
    // The plain job comes first and the two secure ones share the connection after it, so the kept
    // connection is matched by protocol as well as by server.
    EXPECT_NE(mixed[0].connection, mixed[1].connection);
    EXPECT_EQ(mixed[1].connection, mixed[2].connection);

    // A secure request is not redirected to plain HTTP.
    TestNginx downgrade;
    TestNginx::Config redirecting;
    redirecting.certificate = Certificates().Certificate(TestCertificates::kServer);
    redirecting.key = Certificates().Key(TestCertificates::kServer);
    // A location that leads from TLS to the plain port of the first server, which would answer
    // with 200.
    redirecting.serverDirectives = "location = /down { return 302 " + Plain("/ok") + "; }";
    ASSERT_TRUE(downgrade.Start(redirecting)) << downgrade.ErrorLog();
    const auto down = RunJob("GET", "https://localhost:" + std::to_string(downgrade.TlsPort()) + "/down");
    // The 302 itself is the result, so the plain address was not asked.
    EXPECT_EQ(down.job.state, Client::kJobHTTPError);
    EXPECT_EQ(down.status, 302);

    TestNginx other;
    TestNginx::Config config;
    // With this certificate the server is turned down while connecting, so no HTTP is exchanged
    // and the state is kJobConnectFailed.
    config.certificate = Certificates().Certificate(TestCertificates::kOtherHost);
    config.key = Certificates().Key(TestCertificates::kOtherHost);
    config.serverDirectives = "location = /ok { return 200 \"x\"; }";
    ASSERT_TRUE(other.Start(config)) << other.ErrorLog();
    EXPECT_EQ(RunJob("GET", "https://localhost:" + std::to_string(other.TlsPort()) + "/ok").job.state,
              Client::kJobConnectFailed);
}

TEST_F(HTTPClientTest, ABodyOnANewTLSConnectionIsSentPastTheSessionTickets) {
    // TLS 1.3 servers send session tickets right after the handshake; they must not be taken for an
    // early reply between the header and the body, where a TLS read would wait for the server.
    StartTLS();
    StartNginx(TestCertificates::kServer);
    const std::string secure = "https://localhost:" + std::to_string(mNginx.TlsPort());
    // "Connection: close" ends the connection after each upload, so each turn has a handshake of
    // its own, with its tickets.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        // Length and letter change with each turn, so a file with another turn's content would not
        // pass.
        const std::string body(4096 + attempt, static_cast<char>('a' + attempt));
        const auto started = std::chrono::steady_clock::now();
        const auto put = RunJob("PUT", secure + "/dav/ticket" + std::to_string(attempt) + ".bin", body,
                                {{"Content-Length", std::to_string(body.size())}, {"Connection", "close"}});
        EXPECT_EQ(put.job.state, Client::kJobSucceeded);
        // A client caught in a read that waits for the server would still finish or fail at some
        // point; the bound on the time is what reveals the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(
            vx::testing::ReadFileText(mNginx.Folder() + "/www/dav/ticket" + std::to_string(attempt) + ".bin"),
            body);
    }
}

TEST_F(HTTPClientTest, LargeTLSUploadsArriveWhole) {
    // Megabytes fill the socket's buffer many times: each write that finds no room is repeated.
    StartTLS();
    StartNginx(TestCertificates::kServer);
    const std::string secure = "https://localhost:" + std::to_string(mNginx.TlsPort());
    std::string body(6 * 1024 * 1024, '\0');
    // The first term alone would repeat every 256 bytes. The second shifts the pattern every 4099
    // bytes, so a block that is lost, doubled or out of place changes the content.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 13 + i / 4099);
    struct Case {
        const char* name;
        bool inFile;
    };
    for (const Case& test : {Case{"in memory", false}, Case{"in a file", true}}) {
        SCOPED_TRACE(test.name);
        auto* request = new HTTPMessage();
        request->AddRef();
        request->mMethod = "PUT";
        request->mURL = secure + "/dav/" + (test.inFile ? "file.bin" : "memory.bin");
        request->mHeaderFields.emplace_back("Content-Length", std::to_string(body.size()));
        if (test.inFile) {
            const std::string path = mFiles / "upload.bin";
            vx::testing::WriteFileText(path, body);
            // With the flag set, mBody holds the path. The message owns the file from here on and
            // deletes it with itself, so the file is not to be used after the request has gone.
            request->mBody = path;
            request->mBodyInFile = true;
        } else {
            request->mBody = body;
        }
        const uint32_t id = mClient->AddNewJob(request, nullptr);
        request->Release();
        const auto put = mTarget.Wait(id);
        EXPECT_EQ(put.job.state, Client::kJobSucceeded);
        EXPECT_EQ(put.job.bodyBytesSent, static_cast<int32_t>(body.size()));
        // Compares with == inside a truth check, so a failure does not print two texts of six
        // megabytes.
        EXPECT_TRUE(vx::testing::ReadFileText(mNginx.Folder() + "/www/dav/" +
                                              (test.inFile ? "file.bin" : "memory.bin")) == body);
    }
}

TEST_F(HTTPClientTest, CancellingAbandonsJobsWithoutNotification) {
    // Holds the "/slow" requests. It must be true before the peer is destroyed: shutting the
    // connection down does not end that waiting loop, and the destructor joins its thread.
    std::atomic<bool> release{false};
    ScriptedPeer peer([&](int descriptor, int) {
        for (std::string request; !(request = ScriptedPeer::ReadRequest(descriptor)).empty();) {
            if (request.rfind("GET /slow ", 0) == 0) {
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ScriptedPeer::SendText(descriptor, "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
        }
    });
    auto add = [&](const std::string& path) {
        auto* request = new HTTPMessage();
        request->AddRef();
        request->mMethod = "GET";
        request->mURL = peer.URL(path);
        const uint32_t id = mClient->AddNewJob(request, nullptr);
        request->Release();
        return id;
    };
    const uint32_t slow = add("/slow");
    const uint32_t second = add("/two");
    const uint32_t third = add("/three");
    Client::Job job;
    // The worker is busy with the slow job, so the third can be looked up and is still pending.
    EXPECT_TRUE(mClient->GetJob(third, job));
    EXPECT_EQ(job.state, Client::kJobPending);
    // Wait until the slow job is in hand.
    for (int i = 0; i < 1000 && !(mClient->GetJob(slow, job) && job.startTime != 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Gives up the job in hand only. The two queued behind it still run, while the peer goes on
    // holding the first.
    EXPECT_TRUE(mClient->CancelCurrentJob());
    EXPECT_EQ(mTarget.Wait(second).job.state, Client::kJobSucceeded);
    EXPECT_EQ(mTarget.Wait(third).job.state, Client::kJobSucceeded);
    release = true;
    EXPECT_FALSE(mTarget.IsFinished(slow));
    // The job is dropped from the client's list shortly after its notification, hence the wait.
    EXPECT_TRUE(Eventually([&] { return !mClient->GetJob(third, job); }));

    // A message belongs to one job at a time: the worker changes the request it runs.
    std::vector<HTTPMessage*> kept;
    std::vector<uint32_t> ids;
    // Holds the peer again for the second part, where all three requests ask for "/slow".
    release = false;
    for (int i = 0; i < 3; ++i) {
        kept.push_back(new HTTPMessage());
        kept.back()->AddRef();
        kept.back()->mMethod = "GET";
        kept.back()->mURL = peer.URL("/slow");
        // The test keeps its own reference this time, so that the counts can be watched
        // afterwards.
        ids.push_back(mClient->AddNewJob(kept.back(), nullptr));
    }
    EXPECT_TRUE(mClient->CancelAllJobs());
    release = true;
    // Every queued job's reference is given back; the one in hand goes when its worker ends.
    for (HTTPMessage* message : kept) {
        // A count of 1 is the test's own reference: the client has let the message go.
        EXPECT_TRUE(Eventually([&] { return References(message) == 1; })) << References(message);
        message->Release();
    }
    for (uint32_t id : ids)
        EXPECT_FALSE(mTarget.IsFinished(id));
}

TEST_F(HTTPClientTest, ThreadedAddLookUpAndCancel) {
    // Keeps its connections open, so the jobs can follow each other quickly while the calls below
    // run beside the worker.
    ScriptedPeer peer(Answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", false));
    std::vector<uint32_t> ids;
    for (int round = 0; round < 20; ++round) {
        auto* request = new HTTPMessage();
        request->AddRef();
        request->mMethod = "GET";
        request->mURL = peer.URL("/t");
        ids.push_back(mClient->AddNewJob(request, nullptr));
        request->Release();
        Client::Job job;
        // The answers are not checked, since jobs may have finished already. What counts is that
        // look-ups run while the worker changes the same list.
        for (uint32_t id : ids)
            mClient->GetJob(id, job);
        // Happens in rounds 6 and 13. The last job is queued in round 19, after both cancels, so
        // it has to complete and can be waited for.
        if (round % 7 == 6)
            mClient->CancelCurrentJob();
    }
    mTarget.Wait(ids.back());
    mClient->CancelAllJobs();
}

TEST_F(HTTPClientTest, RetriesOnlyWhileTheServerKeepsConnections) {
    {
        // A header cut off by a close is retried twice.
        ScriptedPeer peer(Answer("HTTP/1.1 200 OK\r\nContent-Le"));
        // Each attempt gets the same cut header on a new connection: the first try and two more.
        const auto cut = RunJob("GET", peer.URL("/cut"));
        EXPECT_EQ(cut.job.state, Client::kJobConnectionFailed);
        EXPECT_EQ(cut.job.attempts, 3u);
        EXPECT_EQ(peer.Connections(), 3);
    }
    {
        // After an HTTP/1.0 reply a dropped connection is not retried.
        ScriptedPeer peer([](int descriptor, int connection) {
            ScriptedPeer::ReadRequest(descriptor);
            // The first connection gets an HTTP/1.0 reply; the next one is closed without any
            // answer.
            if (connection == 0)
                ScriptedPeer::SendText(descriptor, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
        });
        // Queued together, so that what the first reply showed about the server still holds for
        // the second job.
        const auto results = RunJobs({peer.URL("/old"), peer.URL("/dropped")});
        EXPECT_EQ(results[0].job.state, Client::kJobSucceeded);
        EXPECT_EQ(results[1].job.state, Client::kJobConnectionFailed);
        EXPECT_EQ(results[1].job.attempts, 1u);
        EXPECT_EQ(peer.Connections(), 2);
    }
    {
        // Two redirects use up the retries: a later drop ends the job.
        ScriptedPeer peer([](int descriptor, int connection) {
            ScriptedPeer::ReadRequest(descriptor);
            // The first two connections redirect and the third is dropped. Redirects count as
            // attempts, so the drop comes at the third and no retry is left.
            if (connection < 2)
                ScriptedPeer::SendText(descriptor,
                                       "HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
        });
        const auto dropped = RunJob("GET", peer.URL("/start"));
        EXPECT_EQ(dropped.job.state, Client::kJobConnectionFailed);
        EXPECT_EQ(dropped.job.attempts, 3u);
        EXPECT_EQ(peer.Connections(), 3);
    }
}

TEST_F(HTTPClientTest, AnEmptyPathIsSentAsTheRoot) {
    std::mutex mutex;
    std::vector<std::string> firstLines;
    ScriptedPeer peer([&](int descriptor, int) {
        for (;;) {
            const std::string request = ScriptedPeer::ReadRequest(descriptor);
            if (request.empty())
                return;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Keeps the request line alone, which is where an empty path would show.
                firstLines.push_back(request.substr(0, request.find("\r\n")));
            }
            ScriptedPeer::SendText(descriptor, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        }
    });
    const std::string server = "http://127.0.0.1:" + std::to_string(peer.Port());
    // The URL goes from the port straight to the query, so the slash has to be put in.
    EXPECT_EQ(RunJob("GET", server + "?x=1").job.state, Client::kJobSucceeded);
    EXPECT_EQ(RunJob("GET", server).job.state, Client::kJobSucceeded);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(firstLines, (std::vector<std::string>{"GET /?x=1 HTTP/1.1", "GET / HTTP/1.1"}));
}

TEST_F(HTTPClientTest, ReplyFramingsWithoutBodiesAndSlowBodies) {
    // No length, no chunks and nothing after the header; the peer then closes.
    ScriptedPeer peer(Answer("HTTP/1.1 200 OK\r\n\r\n"));
    const auto put = RunJob("PUT", peer.URL("/p"), "data", {{"Content-Length", "4"}});
    EXPECT_EQ(put.job.state, Client::kJobSucceeded);
    EXPECT_EQ(put.body, "");
    // The four bytes sent are counted although the reply itself brings no body.
    EXPECT_EQ(put.job.bodyBytesSent, 4);
    // The server's orderly close right after the header ends an empty body that runs to the close.
    const auto empty = RunJob("GET", peer.URL("/g"));
    EXPECT_EQ(empty.job.state, Client::kJobSucceeded);
    EXPECT_EQ(empty.body, "");

    ScriptedPeer slow([](int descriptor, int) {
        ScriptedPeer::ReadRequest(descriptor);
        ScriptedPeer::SendText(descriptor, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
        // Five bytes, 200 ms apart, take about a second. Pauses within a body are no error as long
        // as the whole job stays inside its limit of ten seconds.
        for (char byte : std::string("slow!")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ScriptedPeer::SendText(descriptor, std::string(1, byte));
        }
    });
    mClient->SetTimeoutSeconds(10);
    const auto trickle = RunJob("GET", slow.URL("/s"));
    EXPECT_EQ(trickle.job.state, Client::kJobSucceeded);
    EXPECT_EQ(trickle.body, "slow!");
}

TEST_F(HTTPClientTest, ShutdownEndsABlockedWorkerAndJobsRunWithoutTarget) {
    ScriptedPeer silent([](int descriptor, int) {
        ScriptedPeer::ReadRequest(descriptor);
        pollfd wait{descriptor, POLLIN, 0};
        poll(&wait, 1, 20000);
    });
    // Far above what the test takes, so it cannot be the time limit that ends the job.
    mClient->SetTimeoutSeconds(60);
    auto* request = new HTTPMessage();
    request->AddRef();
    request->mMethod = "GET";
    request->mURL = silent.URL("/wait");
    const uint32_t id = mClient->AddNewJob(request, nullptr);
    Client::Job job;
    // The job has to be connected and in hand; otherwise the shutdown would merely drop it from
    // the queue.
    ASSERT_TRUE(Eventually(
        [&] { return silent.Connections() == 1 && mClient->GetJob(id, job) && job.startTime != 0; }));
    // Lets the worker get past sending and into its wait for the reply, the place the shutdown has
    // to break into.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    mClient->Shutdown();
    // The worker's reference goes when it ends: the request's count is back to ours.
    EXPECT_TRUE(Eventually([&] { return References(request) == 1; }));
    // The peer would hold on for 20 seconds and the limit is 60, so an end this early is due to
    // the shutdown.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.5);
    EXPECT_FALSE(mTarget.IsFinished(id));
    request->Release();

    // Without a target the jobs still run; a finished job is no longer found.
    mClient->Init();
    mClient->SetNotificationTarget2(nullptr);
    ScriptedPeer peer(Answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx"));
    auto* quiet = new HTTPMessage();
    quiet->AddRef();
    quiet->mMethod = "GET";
    quiet->mURL = peer.URL("/q");
    const uint32_t quietId = mClient->AddNewJob(quiet, nullptr);
    // Without notifications the request's count is the sign that the job is over: it falls back to
    // 1 when the client lets go.
    EXPECT_TRUE(Eventually([&] { return References(quiet) == 1; }));
    EXPECT_EQ(peer.Connections(), 1);
    EXPECT_FALSE(mClient->GetJob(quietId, job));
    quiet->Release();
}

// Shutting the client down leaves no worker: none is started for the jobs queued behind the one in hand,
// and the worker in hand, or one that waits for its next job, ends at once. The client's only reference
// left is then the test's.
TEST_F(HTTPClientTest, ThreadedShutdownLeavesNoWorker) {
    // "/wait" is never answered, every other path at once.
    ScriptedPeer peer([](int descriptor, int) {
        for (std::string request; !(request = ScriptedPeer::ReadRequest(descriptor)).empty();) {
            if (request.rfind("GET /wait ", 0) == 0) {
                // Keeps the connection open without a reply until the client closes it or 20
                // seconds have passed.
                pollfd wait{descriptor, POLLIN, 0};
                poll(&wait, 1, 20000);
                return;
            }
            ScriptedPeer::SendText(descriptor, "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
        }
    });
    struct Case {
        const char* name;
        std::vector<const char*> paths;
    };
    // In the first case the shutdown meets a worker in the middle of a job with more waiting. In
    // the second nothing is queued, and the worker is idle after the job that each turn runs
    // first.
    const Case kCases[] = {
        {"a job in hand and two queued", {"/wait", "/queued-1", "/queued-2"}},
        {"a worker waiting for its next job", {}},
    };
    mClient->SetTimeoutSeconds(60);
    auto references = [&] {
        // AddRef returns the count with the probe's own reference in it, hence the subtraction: 1
        // means the test's alone.
        const uint32_t count = mClient->AddRef();
        mClient->Release();
        return count - 1;
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        // Each turn ends with a shutdown, so the client has to be started again.
        mClient->Init();
        // A finished job leaves its worker waiting for the next one.
        ASSERT_EQ(RunJob("GET", peer.URL("/done")).job.state, Client::kJobSucceeded);
        std::vector<uint32_t> ids;
        for (const char* path : test.paths) {
            auto* request = new HTTPMessage();
            request->AddRef();
            request->mMethod = "GET";
            request->mURL = peer.URL(path);
            ids.push_back(mClient->AddNewJob(request, nullptr));
            request->Release();
        }
        Client::Job job;
        if (!ids.empty()) {
            ASSERT_TRUE(Eventually([&] { return mClient->GetJob(ids[0], job) && job.startTime != 0; }));
            // The last job is still known to the client, so there really is something left that a
            // new worker could start on.
            ASSERT_TRUE(mClient->GetJob(ids.back(), job));
        }
        // The worker's own reference; the one it holds while it notifies goes right after the notification.
        ASSERT_TRUE(Eventually([&] { return references() == 2; }));
        const auto start = std::chrono::steady_clock::now();
        mClient->Shutdown();
        // Looks every millisecond for up to 100 ms, very little beside the peer's 20 seconds and
        // the limit of 60. Leaving the loop early or late, the check that follows decides.
        while (references() != 1 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(references(), 1u) << "a worker still holds the client";
        // Neither the job in hand nor those behind it may be reported.
        for (uint32_t id : ids)
            EXPECT_FALSE(mTarget.IsFinished(id));
    }
}

TEST_F(HTTPClientTest, LooksUpANameOnceAndADottedAddressNever) {
    // Static, because the resolver below captures nothing and can use only what outlives the call.
    static std::atomic<int> lookUps{0};
    // A name of this run: the look-up cache is the process's and keeps an earlier run's answer.
    static int runs = 0;
    static std::string name;
    // The first run in a process asks for "counted-1.test", the next for "counted-2.test".
    name = "counted-" + std::to_string(++runs) + ".test";
    lookUps = 0;
    auto previous = cKJNameLookup::SetResolver([](const char* asked, uint32_t& address) {
        // Counts before the name is compared, so a look-up of the dotted address would show up as
        // well.
        ++lookUps;
        if (name != asked)
            return false;
        address = htonl(INADDR_LOOPBACK);
        return true;
    });
    // Each reply ends its connection, so each of the three jobs has to connect anew and needs the
    // address again.
    ScriptedPeer peer(Answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: close\r\n\r\nx"));
    const std::string port = std::to_string(peer.Port());
    const auto results = RunJobs({"http://" + name + ":" + port + "/1", "http://" + name + ":" + port + "/2",
                                  "http://127.0.0.1:" + port + "/3"});
    for (const auto& result : results)
        EXPECT_EQ(result.job.state, Client::kJobSucceeded);
    EXPECT_EQ(peer.Connections(), 3);
    // Two of the three connections went by name and shared one look-up; the dotted address was
    // converted without asking.
    EXPECT_EQ(lookUps.load(), 1);
    cKJNameLookup::SetResolver(previous);
}
