// The web service's uploads (1 MiB and its metadata, after one session) and downloads (4 KiB saved to a
// file) against libcurl posting the same multipart bytes with the same headers and writing the same files,
// both over TLS to the test exchange server on 127.0.0.1 with its request log off.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "net/web/QVWebService.h"
#include "net/web/tests/QVWebTestExchange.h"

namespace {

using vx::testing::MessageRecorder;
using vx::testing::WebServiceRig;

// Building an Exchange does all the untimed set-up in order: start the test server, point the
// service at its ini address, log in and wait for a session, then write the upload files and keep
// the URL pieces the libcurl benchmarks need. Success gathers in ok. Only a failed server start
// leaves the constructor early; after a later failure the files and strings are still made, so
// each benchmark must test ok before it uses anything else.
struct Exchange {
    Exchange() {
        ok = server.Start(R"({"size": 4096})", false);
        if (!ok)
            return;
        // The address contains the host the server reports, so it can only be formed after Start
        // has succeeded, and it is set before the service starts.
        nQVWeb::SetIniFileURL(cKJString("https://" + server.Host() + "/QVWebService.ini"));
        cQVWebState& state = cQVWebService::WebState();
        state.ClearState();
        rig.pumpPause = std::chrono::microseconds(0);
        // From here ok is and-ed through every step, so a failed step short-circuits the calls
        // joined to it and cannot be hidden by a later success.
        ok = rig.StartService();
        rig.service->SetLoginInfo(cKJString("ab"), cKJString("cd"));
        ok = ok && rig.service->CreateSessionAsync();
        MessageRecorder::Record record;
        // CreateSessionAsync only begins the session; the result comes as a message, and data1 ==
        // 0 in it means success. Uploads and downloads rely on this session, so the constructor
        // waits here.
        ok = ok && rig.Next(nQVWeb::kMsgWebSessionResult, record) && record.data1 == 0;
        meta = rig.UserRoot() + "meta.xml";
        std::ofstream(meta) << "<samkr><name>k</name></samkr>\n";
        file = rig.UserRoot() + "upload.bin";
        // 1 << 20 is 1048576 bytes, the same figure both upload benchmarks use for their byte
        // rate.
        std::string bytes(1 << 20, '\0');
        // Fills the file with a fixed pattern that repeats every 256 bytes: index 0 gives 7, index
        // 1 gives 38, and index 9 gives 286, which wraps to 30.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31 + 7);
        std::ofstream(file, std::ios::binary) << bytes;
        // The service's URL prefix, session data included.
        prefix = rig.service->GetServerPath(true).ToChar();
        cKJString session;
        rig.service->AppendSessionData(session, true);
        sessionQuery = session.c_str();
    }
    WebServiceRig rig;
    vx::testing::ExchangeServer server;
    // Starts as false and is set by the constructor body, which runs after the member
    // initialisers.
    bool ok = false;
    std::string meta;
    std::string file;
    std::string prefix;
    std::string sessionQuery;
};

Exchange& TheExchange() {
    // Made on the first call and never deleted, so all four benchmarks share one server and one
    // session, and set-up is paid once, outside their timing loops.
    static auto* exchange = new Exchange();
    // The server is a child process: it goes with the program.
    static struct Stopper {
        // Runs at normal program exit, when static objects are destroyed. The Exchange is still
        // alive then because nothing deletes it.
        ~Stopper() { exchange->server.Stop(); }
    } stopper;
    return *exchange;
}

// Reports every byte as taken. libcurl treats any other return value as a write error and ends the
// transfer.
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}
size_t WriteTo(char* data, size_t size, size_t count, void* file) {
    // fwrite returns whole items, so this converts back to bytes. A short write gives a smaller
    // number than libcurl handed over, which makes curl_easy_perform fail.
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

CURL* Handle() {
    CURL* handle = curl_easy_init();
    // The test server's certificate is signed by the test authority, which the system store does
    // not hold, so without this the TLS handshake would be refused.
    curl_easy_setopt(
        handle, CURLOPT_CAINFO,
        vx::testing::WebCertificates().Certificate(vx::testing::TestCertificates::kAuthority).c_str());
    return handle;
}

void BM_WebServiceUpload(benchmark::State& state) {
    Exchange& exchange = TheExchange();
    if (!exchange.ok) {
        state.SkipWithError("no exchange");
        return;
    }
    const std::vector<cKJString> files = {cKJString(exchange.file)};
    for (auto _ : state) {
        // One upload is in flight at a time. An id of 0 means it did not start, and the test below
        // then skips waiting for a message that would not come.
        const uint32_t id =
            exchange.rig.service->UploadAssetAsync(0, files, cKJString(exchange.meta), cKJString("d"));
        MessageRecorder::Record record;
        if (id == 0 || !exchange.rig.Next(nQVWeb::kMsgWebUploadResult, record) || record.data1 != 0) {
            state.SkipWithError("upload failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}

void BM_CurlUpload(benchmark::State& state) {
    Exchange& exchange = TheExchange();
    if (!exchange.ok) {
        state.SkipWithError("no exchange");
        return;
    }
    // The metadata part as the service builds it.
    std::ifstream in(exchange.meta);
    std::string meta((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The closing tag must be the very last text before the cut below, so the newline written
    // after it in the Exchange constructor has to go first.
    while (!meta.empty() && (meta.back() == '\n' || meta.back() == ' '))
        meta.pop_back();
    // Drops the 8 characters of "</samkr>", so that the teleport block can be put inside the
    // element; the appended text closes it again.
    meta.resize(meta.size() - 8);
    meta +=
        "<teleport>\r\n<transactionid>1</transactionid>\r\n<version>1</version>\r\n<description><![CDATA[d]]>"
        "</description>\r\n<ProductDependency><Product>Kivos2</Product></ProductDependency>\r\n</"
        "teleport>\r\n"
        "</samkr>\r\n";
    // The session data comes before "&asset_type", so it must already have opened the query part
    // of the URL.
    const std::string url = exchange.prefix + "/UploadKivo" + exchange.sessionQuery + "&asset_type=kivo";
    CURL* handle = Handle();
    // A null list is an empty one. Each append returns the head to keep, which is why the result
    // is assigned back every time.
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "User-Agent: Kivos2");
    headers = curl_slist_append(headers, "Accept-Language: en-US");
    headers = curl_slist_append(headers, "Accept-Language-Id: 1");
    // A header name with nothing after the colon removes that header. libcurl would otherwise add
    // "Expect: 100-continue" to a large post and might wait for the server's answer before sending
    // the body.
    headers = curl_slist_append(headers, "Expect:");
    for (auto _ : state) {
        // The form is built anew for each post, so its cost is part of the measured time, while
        // the handle is kept and can reuse its connection.
        curl_mime* mime = curl_mime_init(handle);
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, "metaFile");
        curl_mime_filename(part, "metaFile.xml");
        curl_mime_type(part, "text/xml");
        curl_mime_data(part, meta.data(), meta.size());
        part = curl_mime_addpart(mime);
        curl_mime_name(part, "uploadFile[0]");
        curl_mime_type(part, "application/octet-stream");
        // Only the path is given here; the file is read during the transfer, so reading it from
        // disk is timed too.
        curl_mime_filedata(part, exchange.file.c_str());
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
        // The result is kept in a variable because the form has to be freed on both outcomes, and
        // not before the transfer has ended.
        const bool ok = curl_easy_perform(handle) == CURLE_OK;
        curl_mime_free(mime);
        if (!ok) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    // libcurl does not copy the header list, so it must outlive the last transfer that uses it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}

void BM_WebServiceDownload(benchmark::State& state) {
    Exchange& exchange = TheExchange();
    if (!exchange.ok) {
        state.SkipWithError("no exchange");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // Cycles through 16 names, so a long run does not fill the folder: n = 0 and n = 16 both
        // write down0.package.
        const cKJString local(exchange.rig.UserRoot() + "down" + std::to_string(n++ % 16) + ".package");
        MessageRecorder::Record record;
        if (!exchange.rig.service->DownloadFileAsync(cKJString("b.package"), local, 1, cKJString("1")) ||
            !exchange.rig.Next(nQVWeb::kMsgWebDownloadResult, record) || record.data1 != 0) {
            state.SkipWithError("download failed");
            return;
        }
    }
    // 4096 is the size given to the server in the Exchange constructor; the two must be changed
    // together.
    state.SetBytesProcessed(state.iterations() * 4096);
}

void BM_CurlDownload(benchmark::State& state) {
    Exchange& exchange = TheExchange();
    if (!exchange.ok) {
        state.SkipWithError("no exchange");
        return;
    }
    const std::string url = exchange.prefix + "/DownloadFile" + exchange.sessionQuery +
                            "&action=downloadPackage&fileName=b.package&asset_type=lot&asset_id=1";
    CURL* handle = Handle();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "User-Agent: Kivos2");
    headers = curl_slist_append(headers, "Accept-Language: en-US");
    headers = curl_slist_append(headers, "Accept-Language-Id: 1");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // The callback stays the same for the whole run, while the FILE it writes to is set again for
    // each download.
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteTo);
    int n = 0;
    for (auto _ : state) {
        const std::string local = exchange.rig.UserRoot() + "curl" + std::to_string(n++ % 16) + ".package";
        const std::string temporary = local + ".part";
        FILE* file = std::fopen(temporary.c_str(), "wb");
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
        const bool ok = curl_easy_perform(handle) == CURLE_OK;
        // Closing flushes the buffered bytes, so the file is complete before it gets its final
        // name and the flush counts in the timing.
        std::fclose(file);
        std::rename(temporary.c_str(), local.c_str());
        if (!ok) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    state.SetBytesProcessed(state.iterations() * 4096);
}

// Real time is used because much of the work is waiting for the server, which the CPU time of this
// thread would not show. The iteration count is fixed rather than chosen by the library.
BENCHMARK(BM_WebServiceUpload)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlUpload)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebServiceDownload)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CurlDownload)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
