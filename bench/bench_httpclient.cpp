// The HTTP client against libcurl (with OpenSSL 3) on the same nginx on 127.0.0.1:
//
// - a 64 MiB GET into a file (ours: the body file; curl: a write callback writing a file), plain and TLS;
// - 20,000 GETs of 1 KiB on one kept connection (ours: all jobs queued at once; curl: one easy handle);
// - 2,000 GETs with a new connection each (a server that keeps no connection);
// - 1,000 GETs over TLS with a new connection each, resuming the TLS session;
// - 400 GETs of 1 KiB over TLS (and plain) with keep-alive, one at a time: each is queued when the one
//   before it has completed, as a caller waiting for its answer does. One round runs ours and curl's
//   400 requests side by side; the counters give the round's ratio of rates and each side's slowest
//   1 % (p99, ms), the repetitions the median and the minimum over the rounds.
//
// Each pair reports items (requests) or bytes per second of wall-clock time (our work runs on the worker
// thread); the ratio of ours to curl's is the figure.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "net/KJHTTPClient.h"
#include "net/KJNetManager.h"
#include "net/KJNetSSLManager.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestCertificates.h"
#include "testing/VXTestNginx.h"

namespace {

using Client = cKJHTTPClient;

constexpr size_t kLargeBody = 64u * 1024 * 1024;

// Counts completions; waits for a given number.
class CountingTarget : public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    bool DoMessage(cIVXMessage2* message) override {
        if (message->GetType() != kMsgHTTPJobComplete)
            return true;
        auto* standard = static_cast<cKJMessage2Standard*>(message);
        std::lock_guard<std::mutex> lock(mMutex);
        ++mDone;
        if (standard->GetData2() != 1)
            ++mFailed;
        mChanged.notify_all();
        return true;
    }
    int Done() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mDone;
    }
    void WaitFor(int count) {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mDone >= count; });
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mMutex);
        mDone = 0;
        mFailed = 0;
    }
    int Failed() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mFailed;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mDone = 0;
    int mFailed = 0;
};

// nginx (one server keeping connections, one keeping none), the services and a client, made once.
struct Environment {
    vx::testing::FakeFrameWork frameWork;
    vx::testing::TestCertificates certificates;
    vx::testing::TestNginx keeping;
    vx::testing::TestNginx closing;
    vx::testing::TempDir files;
    cKJNetManager* netManager = new cKJNetManager();
    cKJNetSSLManager* sslManager = new cKJNetSSLManager();
    Client* client = new Client();
    CountingTarget target;
    bool ready = false;

    Environment() {
        netManager->AddRef();
        sslManager->AddRef();
        client->AddRef();
        vx::testing::TestNginx::Config config;
        config.certificate = certificates.Certificate(vx::testing::TestCertificates::kServer);
        config.key = certificates.Key(vx::testing::TestCertificates::kServer);
        config.serverDirectives = "keepalive_requests 100000;";
        if (!certificates.Ready() || !keeping.Start(config))
            return;
        config.serverDirectives = "keepalive_timeout 0;";
        if (!closing.Start(config))
            return;
        std::filesystem::create_directories(keeping.Folder() + "/www");
        std::ofstream(keeping.Folder() + "/www/small.bin") << std::string(1024, 's');
        std::ofstream(keeping.Folder() + "/www/large.bin") << std::string(kLargeBody, 'l');
        std::filesystem::create_directories(closing.Folder() + "/www");
        std::ofstream(closing.Folder() + "/www/small.bin") << std::string(1024, 's');
        netManager->Init();
        frameWork.AddSystemService(static_cast<cIVXSystemService*>(netManager));
        sslManager->SetRootCertificatePath(
            certificates.Certificate(vx::testing::TestCertificates::kAuthority).c_str());
        sslManager->Init();
        frameWork.AddSystemService(static_cast<cIVXSystemService*>(sslManager));
        client->Init();
        client->SetTimeoutSeconds(600);
        client->SetNotificationTarget2(&target);
        client->SetFileDirectory(cKJString(files.Path()));
        curl_global_init(CURL_GLOBAL_DEFAULT);
        ready = true;
    }

    std::string URL(const vx::testing::TestNginx& server, bool tls, const std::string& path) const {
        return tls ? "https://localhost:" + std::to_string(server.TlsPort()) + path
                   : "http://127.0.0.1:" + std::to_string(server.PlainPort()) + path;
    }

    // Queues one GET of the URL.
    void Queue(const std::string& url) {
        auto* request = new HTTPMessage();
        request->AddRef();
        request->mMethod = "GET";
        request->mURL = url;
        client->AddNewJob(request, nullptr);
        request->Release();
    }

    // Queues one GET of the URL and waits for it; true when it succeeded.
    bool RunOne(const std::string& url) {
        const int before = target.Done();
        const int failed = target.Failed();
        Queue(url);
        target.WaitFor(before + 1);
        return target.Failed() == failed;
    }

    // Queues GETs of the URL and waits for all of them.
    bool RunClient(const std::string& url, int count) {
        target.Reset();
        for (int i = 0; i < count; ++i)
            Queue(url);
        target.WaitFor(count);
        return target.Failed() == 0;
    }
};

// Destroyed at exit, which stops both servers.
Environment& Env() {
    static Environment environment;
    return environment;
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

size_t WriteFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// curl's GETs of the URL on one easy handle; `fresh` forbids keeping the connection.
bool RunCurl(const std::string& url, int count, bool fresh, FILE* file) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CAINFO,
                     Env().certificates.Certificate(vx::testing::TestCertificates::kAuthority).c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, file ? &WriteFile : &Discard);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
    if (fresh)
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = curl_easy_perform(handle) == CURLE_OK;
    curl_easy_cleanup(handle);
    return ok;
}

void LargeClient(benchmark::State& state, bool tls) {
    Environment& env = Env();
    if (!env.ready)
        return state.SkipWithError("no test server");
    for (auto _ : state) {
        if (!env.RunClient(env.URL(env.keeping, tls, "/large.bin"), 1))
            state.SkipWithError("a job failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBody));
}

void LargeCurl(benchmark::State& state, bool tls) {
    Environment& env = Env();
    if (!env.ready)
        return state.SkipWithError("no test server");
    const std::string path = env.files / "curl.bin";
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool ok = RunCurl(env.URL(env.keeping, tls, "/large.bin"), 1, false, file);
        std::fclose(file);
        std::remove(path.c_str());
        if (!ok)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBody));
}

void BM_Get64MiB_Client(benchmark::State& state) {
    LargeClient(state, false);
}
void BM_Get64MiB_curl(benchmark::State& state) {
    LargeCurl(state, false);
}
void BM_Get64MiBTLS_Client(benchmark::State& state) {
    LargeClient(state, true);
}
void BM_Get64MiBTLS_curl(benchmark::State& state) {
    LargeCurl(state, true);
}
BENCHMARK(BM_Get64MiB_Client)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Get64MiB_curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Get64MiBTLS_Client)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Get64MiBTLS_curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void Many(benchmark::State& state, bool client, const vx::testing::TestNginx& server, bool tls, bool fresh,
          int count) {
    Environment& env = Env();
    if (!env.ready)
        return state.SkipWithError("no test server");
    const std::string url = env.URL(server, tls, "/small.bin");
    for (auto _ : state) {
        const bool ok = client ? env.RunClient(url, count) : RunCurl(url, count, fresh, nullptr);
        if (!ok)
            state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_KeepAlive20000_Client(benchmark::State& state) {
    Many(state, true, Env().keeping, false, false, 20000);
}
void BM_KeepAlive20000_curl(benchmark::State& state) {
    Many(state, false, Env().keeping, false, false, 20000);
}
void BM_NewConnection2000_Client(benchmark::State& state) {
    Many(state, true, Env().closing, false, true, 2000);
}
void BM_NewConnection2000_curl(benchmark::State& state) {
    Many(state, false, Env().closing, false, true, 2000);
}
void BM_TLSNewConnection1000_Client(benchmark::State& state) {
    Many(state, true, Env().closing, true, true, 1000);
}
void BM_TLSNewConnection1000_curl(benchmark::State& state) {
    Many(state, false, Env().closing, true, true, 1000);
}
BENCHMARK(BM_KeepAlive20000_Client)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_KeepAlive20000_curl)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_NewConnection2000_Client)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_NewConnection2000_curl)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_TLSNewConnection1000_Client)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_TLSNewConnection1000_curl)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

using Clock = std::chrono::steady_clock;

// The slowest 1 % of the times, in milliseconds.
double P99(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)] * 1000.0;
}

// One round of `count` requests one at a time, ours and curl's; sets the round's counters.
void OneAtATime(benchmark::State& state, bool tls, int count) {
    Environment& env = Env();
    if (!env.ready)
        return state.SkipWithError("no test server");
    const std::string url = env.URL(env.keeping, tls, "/small.bin");
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CAINFO,
                     env.certificates.Certificate(vx::testing::TestCertificates::kAuthority).c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
    // Both sides start on an open connection.
    bool ok = env.RunOne(url) && curl_easy_perform(handle) == CURLE_OK;
    std::vector<double> ours, theirs;
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        ours.clear();
        theirs.clear();
        for (int i = 0; i < count && ok; ++i) {
            const auto start = Clock::now();
            ok = env.RunOne(url);
            ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        for (int i = 0; i < count && ok; ++i) {
            const auto start = Clock::now();
            ok = curl_easy_perform(handle) == CURLE_OK;
            theirs.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        if (!ok)
            break;
        for (double time : ours)
            oursTotal += time;
        for (double time : theirs)
            theirsTotal += time;
    }
    curl_easy_cleanup(handle);
    if (!ok)
        return state.SkipWithError("a request failed");
    // Rates are requests per second; the ratio is ours over curl's.
    state.counters["ratio"] = theirsTotal / oursTotal;
    state.counters["p99_ms"] = P99(ours);
    state.counters["curl_p99_ms"] = P99(theirs);
    state.SetItemsProcessed(state.iterations() * count * 2);
}

void BM_TLSOneAtATime400(benchmark::State& state) {
    OneAtATime(state, true, 400);
}
void BM_OneAtATime400(benchmark::State& state) {
    OneAtATime(state, false, 400);
}
double Minimum(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}
BENCHMARK(BM_TLSOneAtATime400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ComputeStatistics("min", Minimum)
    ->UseRealTime();
BENCHMARK(BM_OneAtATime400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", Minimum)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
