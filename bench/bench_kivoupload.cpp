// The web upload of a character with three 1 MiB packages (its own, a skin-tone part's and one more) and the
// skin tone's 24 thumbnails, from SetPayload to DoDialog's result, on the screens' program host against the
// test exchange server on 127.0.0.1 over TLS with the test CA (its request log off). Against libcurl 7.88
// sending the same files-exist request and the same multipart upload (the bytes of one upload as the server
// received them, the packages and pictures read from their files each time) to the same server, on one
// kept connection (goal: at least 0.7x). Needs a display and python3: run under xvfb-run -a.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/screens/tests/program/JQKivoUploadHost.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "resdb/VXPersistDB.h"

namespace {

using nPendra::cKivoUpload;
using nPendra::screenstest::SavedCharacters;

constexpr uint32_t kPackageBytes = 1 << 20;
constexpr const char* kScenario = R"({"exists": "0,0,0"})";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One request as the server received it: its target, its headers but Host and Content-Length, and its
// body split into parts, each part's data kept in a file of its own (the packages' and pictures' bytes).
struct tRequest {
    std::string target;
    std::vector<std::string> headers;
    std::vector<std::string> heads;
    std::vector<std::string> dataFiles;
    // The body with every part's data read from its file now.
    std::string Body() const {
        const std::string boundary = std::string("--") + nQVWeb::kFormBoundary;
        std::string body;
        for (size_t i = 0; i < heads.size(); ++i) {
            body += boundary + "\r\n" + heads[i] + ReadFile(dataFiles[i]) + "\r\n";
        }
        // The service's closing line is the boundary alone.
        return body + boundary + "\r\n";
    }
};

class UploadBench : public nPendra::screenstest::KivoUploadTest {
public:
    using KivoUploadTest::manager;
    using KivoUploadTest::NewUpload;
    using KivoUploadTest::server;
    void TestBody() override {}

    // Says what did not start (the program's log takes stderr).
    static bool Fail(const char* what) {
        std::printf("bench_kivoupload: %s\n", what);
        std::fflush(stdout);
        return false;
    }

    bool Start() {
        SetUp();
        if (HasFailure()) {
            return Fail("the screens' program did not start");
        }
        MakeCharacter("Bench", 1);
        cKJAutoRefCount<cIVXPersistDBSegment> tones = saved->Package("Downloads/", "BenchTones");
        cKJAutoRefCount<nQVMKRCore::cQVSkinToneEntry> tone(new nQVMKRCore::cQVSkinToneEntry());
        SavedCharacters::tPart made;
        if (HasFailure() || tones == nullptr ||
            !saved->AddPart(tones, *tone, nQVMKRCore::kSkinToneResourceType, 0x201, 8, 43, made)) {
            return Fail("the character or its part was not saved");
        }
        packages.insert(packages.begin(), tones);
        // Each package grows to 1 MiB by one record of bytes.
        for (const auto& package : packages) {
            std::string bytes(kPackageBytes, '\0');
            for (size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] = static_cast<char>(i * 131 + 17);
            }
            if (!package->WriteRecord(cVXPersistResourceKey(0x1234, 0x5678, 0xB16, 0), bytes.data(),
                                      uint32_t(bytes.size()))) {
                return Fail("a package did not take its bytes");
            }
            package->Flush();
        }
        part.partType = 0;
        part.name = cKJString("A tone of mine");
        tones->GetPath(part.packagePath);
        part.key = made.entryKey;
        if (!nPendra::screenstest::tRegistry()->ComputeCRCForSegment(tones, part.checksum)) {
            return Fail("no checksum of the part's package");
        }
        return Capture();
    }

    // One upload the server logs, with its pictures kept; then the server again without its log.
    bool Capture() {
        StartExchange(kScenario);
        if (HasFailure()) {
            return Fail("the exchange server or the login did not start");
        }
        const std::string pictures = work.Path() + "/pictures/";
        std::filesystem::create_directories(pictures);
        const cKJAutoRefCount<cKivoUpload> upload = NewUpload(cKJString("Benched"), {part});
        bool kept = false;
        const int32_t result = Run(upload, [&](cIVXWin*) {
            if (!kept && upload->GetState() >= cKivoUpload::kStateCheckingFiles) {
                for (const auto& [id, path] : upload->Thumbnails()) {
                    std::filesystem::copy_file(
                        path.ToChar(), pictures + std::filesystem::path(path.ToChar()).filename().string(),
                        std::filesystem::copy_options::overwrite_existing);
                }
                kept = true;
            }
            return false;
        });
        if (result != 2 || !kept || upload->Specs().size() != 24) {
            return Fail(("the logged upload gave " + std::to_string(result) + " with " +
                         std::to_string(upload->Specs().size()) + " thumbnails" + (kept ? "" : ", none kept"))
                            .c_str());
        }
        if (!Extract("CheckIfFilesExist", checkRequest) || !Extract("UploadKivo", uploadRequest)) {
            return Fail("the logged requests were not read back");
        }
        StartExchange(kScenario, false);
        return !HasFailure() || Fail("the exchange server did not start again");
    }

    // The logged request to the script, its parts' data into files.
    bool Extract(const std::string& script, tRequest& out) {
        const std::string folder = work.Path() + "/" + script + "/";
        std::filesystem::create_directories(folder);
        const std::string log = work.Path() + "/requests.jsonl";
        {
            std::ofstream lines(log);
            for (const std::string& line : server.Requests()) {
                lines << line << "\n";
            }
        }
        const std::string extract = work.Path() + "/extract.py";
        std::ofstream(extract)
            << "import json, sys\n"
               "for line in open(sys.argv[1]):\n"
               "    r = json.loads(line)\n"
               "    if r['target'].split('?')[0].split('/')[-1] == sys.argv[2]:\n"
               "        open(sys.argv[3] + 'target', 'w').write(r['target'])\n"
               "        open(sys.argv[3] + 'headers', 'w').write(''.join(\n"
               "            n + ': ' + v + '\\n' for n, v in r['headers']\n"
               "            if n.lower() not in ('host', 'content-length')))\n"
               "        open(sys.argv[3] + 'body', 'wb').write(r['body'].encode('latin-1'))\n";
        std::string output;
        if (ScreenHost::Run("python3 " + extract + " " + log + " " + script + " " + folder, output) != 0) {
            return false;
        }
        out.target = ReadFile(folder + "target");
        std::istringstream headers(ReadFile(folder + "headers"));
        for (std::string line; std::getline(headers, line);) {
            out.headers.push_back(line);
        }
        out.headers.push_back("Expect:");
        const std::string body = ReadFile(folder + "body");
        const std::string boundary = std::string("--") + nQVWeb::kFormBoundary;
        for (size_t at = body.find(boundary); at != std::string::npos;) {
            const size_t start = at + boundary.size();
            const size_t next = body.find(boundary, start);
            if (next == std::string::npos) {
                break;
            }
            const size_t headEnd = body.find("\r\n\r\n", start);
            if (headEnd == std::string::npos || headEnd > next) {
                return false;
            }
            const std::string file = folder + "part" + std::to_string(out.heads.size());
            out.heads.push_back(body.substr(start + 2, headEnd + 4 - start - 2));
            std::ofstream(file, std::ios::binary) << body.substr(headEnd + 4, next - 2 - headEnd - 4);
            out.dataFiles.push_back(file);
            at = next;
        }
        return !out.heads.empty() && out.Body() == body;
    }

    nPendra::nPackage::cCustomPartInfo part;
    tRequest checkRequest;
    tRequest uploadRequest;
};

UploadBench* Bench() {
    static UploadBench* sBench = [] {
        auto* bench = new UploadBench();
        return bench->Start() ? bench : nullptr;
    }();
    // The server is a child process: it goes with the program.
    static struct Stopper {
        ~Stopper() {
            if (sBench != nullptr) {
                sBench->server.Stop();
            }
        }
    } stopper;
    return sBench;
}

void BM_KivoUpload(benchmark::State& state) {
    UploadBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("the program or the upload did not start: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        const cKJAutoRefCount<cKivoUpload> upload = bench->NewUpload(cKJString("Benched"), {bench->part});
        if (upload->DoDialog(bench->manager->GetMainWindow(), true) != 2) {
            state.SkipWithError("the upload failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * 3 * int64_t(kPackageBytes));
}

size_t Keep(char* data, size_t size, size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

// Posts the request's body, built now, on the handle; false when the transfer fails or the server's reply
// is not the expected one.
bool Post(CURL* handle, const std::string& host, const tRequest& request, const std::string& expected) {
    const std::string body = request.Body();
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers) {
        headers = curl_slist_append(headers, header.c_str());
    }
    const std::string url = "https://" + host + request.target;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    std::string reply;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    long status = 0;
    curl_off_t sent = 0;
    const bool ok = curl_easy_perform(handle) == CURLE_OK &&
                    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                    curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK && status == 200 &&
                    size_t(sent) == body.size() && reply == expected;
    curl_slist_free_all(headers);
    return ok;
}

void BM_KivoUpload_Curl(benchmark::State& state) {
    UploadBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("the program or the upload did not start: run under xvfb-run -a");
        return;
    }
    CURL* handle = curl_easy_init();
    curl_easy_setopt(
        handle, CURLOPT_CAINFO,
        vx::testing::WebCertificates().Certificate(vx::testing::TestCertificates::kAuthority).c_str());
    const std::string host = bench->server.Host();
    for (auto _ : state) {
        if (!Post(handle, host, bench->checkRequest, "0,0,0") ||
            !Post(handle, host, bench->uploadRequest, "uploaded")) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    curl_easy_cleanup(handle);
    state.SetBytesProcessed(state.iterations() * 3 * int64_t(kPackageBytes));
}

} // namespace

BENCHMARK(BM_KivoUpload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KivoUpload_Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
