// The web upload's login on the application's real program start (the screen tests' host), against the
// test exchange server over TLS on 127.0.0.1 with its request log off: from the login-information dialog's
// OK to the waiting dialog's result (the waiting dialog loaded and shown, the login information stored, the
// session request posted and its result delivered in the dialog's modal loop), against libcurl 7.88
// posting the same login form (the same multipart bytes and headers) to the same URL over TLS on one kept
// handle (and with a new connection per request). Between two logins the service forgets its login token, so
// that each asks the server again; the bare session request without the dialog shows the service's share.
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <string>

#include "app/screens/tests/program/JQKivoUploadHost.h"
#include "app/screens/upload/JQAsyncLogin.h"

namespace nPendra::screenstest {
namespace {

constexpr const char* kName = "kim";
constexpr const char* kPassword = "pw";

// The upload tests' fixture outside a test: started once, kept for the run.
class BenchHost : public KivoUploadTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        if (program == nullptr || controller == nullptr || web == nullptr ||
            !server.Start(R"({"users": {"kim": "pw"}})", false)) {
            return false;
        }
        UseExchange(server);
        // The first session fetches the configuration with the script paths; later logins only post.
        recorder.records.clear();
        web->SetLoginInfo(cKJString(kName), cKJString(kPassword));
        if (!web->CreateSessionAsync()) {
            return false;
        }
        for (int i = 0; i < 10000 && recorder.records.empty(); ++i) {
            KJ::MS2()->OnTick(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !recorder.records.empty() && recorder.records[0].data1 == 0;
    }
    cQVWebService* Service() { return dynamic_cast<cQVWebService*>(static_cast<cIQVWebService*>(web)); }
    cIVXWin* Main() { return manager->GetMainWindow(); }
    void StopExchange() { server.Stop(); }
    using KivoUploadTest::recorder;
};

BenchHost* Host() {
    static BenchHost* sHost = [] {
        auto* host = new BenchHost();
        if (!host->Start()) {
            std::fprintf(stderr, "the program or the exchange server did not start\n");
            return static_cast<BenchHost*>(nullptr);
        }
        return host;
    }();
    // The exchange server is a child process: it goes with the program.
    static struct Stopper {
        ~Stopper() {
            if (sHost != nullptr) {
                sHost->StopExchange();
            }
        }
    } sStopper;
    return sHost;
}

void BM_WaitingDialogLogin(benchmark::State& state) {
    BenchHost* host = Host();
    if (host == nullptr) {
        state.SkipWithError("no program");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        host->Service()->ClearEncryptedLoginInfo();
        cKJAutoRefCount<cAsyncLogin> login(new cAsyncLogin());
        login->mUserName = cKJString(kName);
        login->mPassword = cKJString(kPassword);
        login->SetMessageString(1, 79, 0x7F8760BB);
        state.ResumeTiming();
        if (login->DoDialog(host->Main(), true) != cAsyncLogin::kResultLoggedIn) {
            state.SkipWithError("not logged in");
            return;
        }
    }
}

// The same session request without the dialog: the part of the time that is the web service's.
void BM_BareServiceLogin(benchmark::State& state) {
    BenchHost* host = Host();
    if (host == nullptr) {
        state.SkipWithError("no program");
        return;
    }
    for (auto _ : state) {
        host->Service()->ClearEncryptedLoginInfo();
        host->recorder.records.clear();
        host->Service()->SetLoginInfo(cKJString(kName), cKJString(kPassword));
        if (!host->Service()->CreateSessionAsync()) {
            state.SkipWithError("no request");
            return;
        }
        while (host->recorder.records.empty()) {
            KJ::MS2()->OnTick(0);
        }
    }
}

size_t Keep(char* data, size_t size, size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

void FormPart(std::string& body, const char* name, const char* value) {
    body += std::string("--") + nQVWeb::kFormBoundary + "\r\nContent-Disposition: form-data; name=\"" + name +
            "\"\r\n\r\n" + value + "\r\n";
}

void CurlLoginForm(benchmark::State& state, bool newConnection) {
    BenchHost* host = Host();
    if (host == nullptr) {
        state.SkipWithError("no program");
        return;
    }
    cKJString url(host->Service()->GetServerPath(true));
    url += host->Service()->GetScriptPath(nQVWeb::kObtainLkey).ToChar();
    host->Service()->AppendSessionData(url, false);
    url += "&login=true";
    std::string body;
    FormPart(body, "screenname", kName);
    FormPart(body, "password", kPassword);
    body += std::string("--") + nQVWeb::kFormBoundary + "\r\n";
    CURL* handle = curl_easy_init();
    curl_easy_setopt(
        handle, CURLOPT_CAINFO,
        vx::testing::WebCertificates().Certificate(vx::testing::TestCertificates::kAuthority).c_str());
    curl_slist* headers = nullptr;
    headers = curl_slist_append(
        headers,
        (std::string("Content-Type: multipart/form-data; boundary=") + nQVWeb::kFormBoundary).c_str());
    headers = curl_slist_append(headers, "User-Agent: Kivos2");
    headers = curl_slist_append(headers, "Accept-Language: en-US");
    headers = curl_slist_append(headers, "Accept-Language-Id: 1");
    headers = curl_slist_append(headers, "Expect:");
    std::string reply;
    curl_easy_setopt(handle, CURLOPT_URL, url.ToChar());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    if (newConnection) {
        // A TLS handshake per request, as a client that keeps no connection between two logins.
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    }
    for (auto _ : state) {
        reply.clear();
        if (curl_easy_perform(handle) != CURLE_OK || reply.rfind("0,", 0) != 0) {
            state.SkipWithError("the login form was refused");
            break;
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
}

void BM_CurlLoginForm(benchmark::State& state) {
    CurlLoginForm(state, false);
}

void BM_CurlLoginFormNewConnection(benchmark::State& state) {
    CurlLoginForm(state, true);
}

BENCHMARK(BM_WaitingDialogLogin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareServiceLogin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlLoginForm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlLoginFormNewConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace nPendra::screenstest

BENCHMARK_MAIN();
