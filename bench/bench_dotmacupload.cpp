// The online-disk upload of a 16 MiB archive over TLS to nginx's WebDAV: DM_UploadLocalFile with the
// dialog's polling against libcurl's CURLOPT_UPLOAD from the same file to the same server (TLS 1.3 both).

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/screens/dotmac/JQDotMac.h"
#include "host/VXPreferences.h"
#include "net/KJNetManager.h"
#include "net/KJNetSSLManager.h"
#include "shell/Win32Registry.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestCertificates.h"
#include "testing/VXTestNginx.h"

namespace {

// Both benchmarks share one lazily built environment: an nginx with its own certificate, one
// member's login, a 16 MiB file and an account whose target folder already exists. Each pass then
// uploads that file once to the same path, first all passes of the DM_ client and then those of
// libcurl, in the order of registration. If any part of the setup fails, the environment stays not
// ready and both benchmarks report an error instead of a time.
constexpr size_t kArchiveSize = 16u << 20;
constexpr const char* kMember = "anna";
constexpr const char* kPassword = "bench-secret";

struct Environment {
    vx::testing::TempHome home;
    vx::testing::FakeFrameWork frameWork;
    vx::testing::TestCertificates certificates;
    vx::testing::TestNginx nginx;
    vx::testing::TempDir files;
    std::unique_ptr<vx::host::Preferences> preferences;
    cKJNetManager* netManager = new cKJNetManager();
    cKJNetSSLManager* sslManager = new cKJNetSSLManager();
    std::string archive;
    std::string url;
    void* account = nullptr;
    bool ready = false;

    Environment() {
        netManager->AddRef();
        sslManager->AddRef();
        std::filesystem::create_directories(files.Path() + "/www/Public");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before nginx reads it. The {PLAIN} prefix tells nginx that the password is not hashed.
        std::ofstream(files / "users") << kMember << ":{PLAIN}" << kPassword << "\n";
        vx::testing::TestNginx::Config config;
        config.root = files.Path() + "/www";
        config.certificate = certificates.Certificate(vx::testing::TestCertificates::kServer);
        config.key = certificates.Key(vx::testing::TestCertificates::kServer);
        // MKCOL is needed for the folder made at the end of the constructor, PUT for the uploads.
        // Without the body limit nginx would apply its default of 1 MiB and answer 413 to the
        // archive.
        config.serverDirectives = "location / { dav_methods PUT DELETE MKCOL; client_max_body_size 64m; "
                                  "auth_basic \"iDisk\"; auth_basic_user_file " +
                                  (files / "users") + "; }";
        if (!certificates.Ready() || !nginx.Start(config))
            return;
        archive = files / "Anna.Kivos2Pack";
        std::ofstream(archive, std::ios::binary) << std::string(kArchiveSize, 'k');
        url = "https://localhost:" + std::to_string(nginx.TlsPort());
        netManager->Init();
        frameWork.AddSystemService(static_cast<cIVXSystemService*>(netManager));
        sslManager->SetRootCertificatePath(
            certificates.Certificate(vx::testing::TestCertificates::kAuthority).c_str());
        sslManager->Init();
        frameWork.AddSystemService(static_cast<cIVXSystemService*>(sslManager));
        preferences = std::make_unique<vx::host::Preferences>("DotMacBench");
        preferences->Load();
        // The registry gets a bare pointer; the member keeps ownership, so preferences must
        // outlive its use there.
        SetMacRegistryPreferences(preferences.get());
        HKEY key = nullptr;
        DWORD disposition = 0;
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\DotMac\\Kiv2", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition);
        const std::pair<const char*, std::string> values[] = {
            {"Server", url}, {"MemberName", kMember}, {"Password", kPassword}};
        // A REG_SZ value is stored with its terminating zero, hence the size plus one: "anna" is
        // written as 5 bytes.
        for (const auto& [name, text] : values)
            RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() + 1));
        account = DM_GetMemberAccount();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // nginx does not create missing parent folders for a PUT by default, so the folder must
        // exist before the first upload.
        ready = account != nullptr && DM_CreateDirectoryAtPath(account, "/Public/My Kivos");
    }
};

Environment& Env() {
    // Built on the first call, within the first benchmark but before its timed loop. A failed
    // setup is not tried again.
    static Environment* sEnvironment = new Environment();
    return *sEnvironment;
}

void BM_Upload16MiBTLS_DotMac(benchmark::State& state) {
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("nginx or the account did not start");
        return;
    }
    for (auto _ : state) {
        void* transaction =
            DM_UploadLocalFile(env.account, env.archive.c_str(), "/Public/My Kivos/Anna.Kivos2Pack");
        int64_t polled = 0;
        // The dialog's poll: once per pass, here without the window manager in between.
        while (transaction != nullptr && !DM_TransactionIsFinished(transaction)) {
            polled = DM_TransactionBytesTransferred(transaction);
            // The sleep counts in the measured time: a transfer that ends just after a check is
            // noticed only after the sleep.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        benchmark::DoNotOptimize(polled);
        // SkipWithError does not leave the loop body, so the release below still runs.
        if (transaction == nullptr || !DM_TransactionSucceeded(transaction))
            state.SkipWithError("the upload failed");
        DM_ReleaseTransaction(transaction);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveSize));
}

// curl passes a size of 1, so the item count returned equals the bytes read; 0 ends the upload.
size_t ReadFile(char* data, size_t size, size_t count, void* file) {
    return std::fread(data, size, count, static_cast<FILE*>(file));
}

void BM_Upload16MiBTLS_curl(benchmark::State& state) {
    Environment& env = Env();
    if (!env.ready) {
        state.SkipWithError("nginx or the account did not start");
        return;
    }
    // curl sends the path as given, so the space is escaped here, unlike in the DM_ call.
    const std::string target = env.url + "/Public/My%20Kivos/Anna.Kivos2Pack";
    const std::string password = std::string(kMember) + ":" + kPassword;
    for (auto _ : state) {
        FILE* file = std::fopen(env.archive.c_str(), "rb");
        // Connections are kept in the handle, so a new one per pass makes every upload pay for its
        // own connection and TLS handshake.
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, target.c_str());
        curl_easy_setopt(handle, CURLOPT_CAINFO,
                         env.certificates.Certificate(vx::testing::TestCertificates::kAuthority).c_str());
        curl_easy_setopt(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_3));
        curl_easy_setopt(handle, CURLOPT_USERPWD, password.c_str());
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadFile);
        curl_easy_setopt(handle, CURLOPT_READDATA, file);
        // The known size lets curl announce the length up front. The cast matters because
        // curl_easy_setopt is variadic and reads exactly a curl_off_t.
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(kArchiveSize));
        long status = 0;
        // curl returns CURLE_OK for an HTTP error such as 401 too, so the status decides: 201 for
        // a new file, 204 for a replaced one.
        if (curl_easy_perform(handle) != CURLE_OK ||
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
            (status != 201 && status != 204))
            state.SkipWithError("curl's upload failed");
        curl_easy_cleanup(handle);
        std::fclose(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveSize));
}

} // namespace

// Real time, because CPU time would leave out the sleeps and the waiting for the server. Eight
// passes make 134,217,728 bytes for the rate.
BENCHMARK(BM_Upload16MiBTLS_DotMac)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_Upload16MiBTLS_curl)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

BENCHMARK_MAIN();
