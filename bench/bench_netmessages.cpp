// The URL class and the HTTP message against the libraries that do the same work:
//
// - splitting 10,000 mixed URLs (http, https, ftp, file, mailto, relative references) against liburiparser's
//   uriParseSingleUriA, both reading every component;
// - resolving 10,000 relative references against a base, text to text, against uriParseSingleUriA of both,
//   uriAddBaseUriA, uriNormalizeSyntaxA and uriToStringA;
// - parsing 10,000 reply headers of 12 fields (about 600 bytes each) into a new message each, against
//   libhttp-parser with callbacks that copy names and values into strings;
// - Base64 of 1 MiB against OpenSSL's EVP_EncodeBlock (which writes no line feeds).
//
// Each pair reports items per second; the ratio of ours to the peer's rate is the figure to watch.

#include <benchmark/benchmark.h>
#include <http_parser.h>
#include <openssl/evp.h>
#include <uriparser/Uri.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "net/HTTPMessage.h"
#include "net/KJURL.h"

namespace {

// Every input list has this length, and each pass works through a whole list, so items per second
// are single URLs, references or headers.
constexpr int kCount = 10000;

// Draws one random number per character and reduces it by the size of the set, which therefore
// must not be empty.
std::string Word(std::mt19937& random, const char* characters, size_t length) {
    const std::string set(characters);
    std::string word;
    for (size_t i = 0; i < length; ++i)
        word += set[random() % set.size()];
    return word;
}

// The list is built on first use and then shared, so both parsers read the same URLs. The seed is
// fixed, which keeps the input the same from run to run of one program.
const std::vector<std::string>& MixedURLs() {
    static const std::vector<std::string> urls = [] {
        std::mt19937 random(28103);
        const char* letters = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::vector<std::string> list;
        for (int i = 0; i < kCount; ++i) {
            // The length expressions give 4 to 11 random characters for the host label, 3 to 8 for
            // the directory and 2 to 11 for the file name.
            const std::string host = Word(random, letters, 4 + random() % 8) + ".example.com";
            const std::string path = "/" + Word(random, letters, 3 + random() % 6) + "/" +
                                     Word(random, letters, 2 + random() % 10) + ".html";
            // Eight forms in turn, 1,250 of each. Together they cover a port, user information,
            // queries, a fragment, an empty host (file), a scheme without slashes (mailto) and a
            // reference without scheme or host.
            switch (i % 8) {
            case 0:
                list.push_back("http://" + host + path);
                break;
            case 1:
                list.push_back("https://" + host + ":8443" + path + "?session=" + Word(random, letters, 16));
                break;
            case 2:
                list.push_back("http://user:secret@" + host + path + "?a=1&b=2#part");
                break;
            case 3:
                list.push_back("ftp://" + host + path);
                break;
            case 4:
                list.push_back("file:///home/" + Word(random, letters, 6) + path);
                break;
            case 5:
                list.push_back("mailto:" + Word(random, letters, 8) + "@" + host);
                break;
            case 6:
                list.push_back(path + "?q=" + Word(random, letters, 8));
                break;
            default:
                list.push_back("https://" + host + "/");
                break;
            }
        }
        return list;
    }();
    return urls;
}

// Six forms in turn; as 10,000 is not a multiple of six, the first four occur 1,667 times and the
// last two 1,666 times.
const std::vector<std::string>& RelativeReferences() {
    static const std::vector<std::string> references = [] {
        std::mt19937 random(28104);
        const char* letters = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::vector<std::string> list;
        for (int i = 0; i < kCount; ++i) {
            const std::string name = Word(random, letters, 3 + random() % 8);
            switch (i % 6) {
            case 0:
                list.push_back(name);
                break;
            case 1:
                list.push_back("./" + name + "/index.html");
                break;
            case 2:
                // For i = 2 and the name "abc" this is "../abc?page=2", which resolves against the
                // base to the path /library/skins/abc with the query page=2.
                list.push_back("../" + name + "?page=" + std::to_string(i));
                break;
            case 3:
                // Needs dot segments removed at the start and in the middle: with the name "abc"
                // the base turns it into /library/abc/y.png.
                list.push_back("../../" + name + "/x/../y.png");
                break;
            case 4:
                list.push_back("/" + name + "/download.package");
                break;
            default:
                // A reference with only a query keeps the whole path of the base, list.php
                // included, and replaces the base's query.
                list.push_back("?page=" + std::to_string(i));
                break;
            }
        }
        return list;
    }();
    return references;
}

// The path is three directories deep, so "../../" still stops below the root. Each reference
// brings a path or a query of its own, so the base's query does not carry over into a resolved
// URL.
const char kBase[] = "http://content.example.com/library/skins/current/list.php?user=7";

// Each text is a status line, twelve fields and an empty line, with CRLF line ends. Random words
// and numbers make the texts differ in content and slightly in length.
const std::vector<std::string>& ReplyHeaders() {
    static const std::vector<std::string> headers = [] {
        std::mt19937 random(28101);
        const char* letters = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::vector<std::string> list;
        for (int i = 0; i < kCount; ++i) {
            std::string text = "HTTP/1.1 200 OK\r\n";
            // Adding 10 keeps the minutes at two digits: i % 50 runs from 0 to 49, so the value
            // runs from 10 to 59.
            text += "Date: Tue, 29 Dec 2026 15:" + std::to_string(10 + i % 50) + ":00 GMT\r\n";
            text += "Server: Apache/2.4.57 (Debian)\r\n";
            text += "X-Powered-By: PHP/8.2.7\r\n";
            text += "Set-Cookie: session=" + Word(random, letters, 32) + "; path=/; HttpOnly\r\n";
            text += "Expires: Thu, 19 Nov 1981 08:52:00 GMT\r\n";
            text += "Cache-Control: no-store, no-cache, must-revalidate, post-check=0, pre-check=0\r\n";
            text += "Pragma: no-cache\r\n";
            text += "X-ZanduStatusCode: 0\r\n";
            text += "X-ZanduSession: " + Word(random, letters, 40) + "\r\n";
            text += "Content-Length: " + std::to_string(1000 + random() % 100000) + "\r\n";
            text += "Keep-Alive: timeout=5, max=100\r\n";
            text += "Content-Type: application/octet-stream; name=\"" + Word(random, letters, 20) + ".package\"\r\n";
            // The empty line ends the header. Without it the peer's parser would go on waiting for
            // fields and would not call OnHeadersComplete.
            text += "\r\n";
            list.push_back(std::move(text));
        }
        return list;
    }();
    return headers;
}

// ---- URL parsing ----

size_t RangeLength(const UriTextRangeA& range) {
    // uriparser marks an absent component with a null first pointer, which counts as length 0
    // here. afterLast points one past the last character, so the difference is the length.
    return range.first ? static_cast<size_t>(range.afterLast - range.first) : 0;
}

void BM_ParseURLs_KJURL(benchmark::State& state) {
    // The texts are converted to the class's own string type before the loop, so that the
    // conversion is not timed.
    const std::vector<cKJString> urls(MixedURLs().begin(), MixedURLs().end());
    for (auto _ : state) {
        size_t total = 0;
        for (const cKJString& text : urls) {
            const cKJURL url(text);
            // The port is added as a number and not as a length, so the total differs from the
            // peer's. It exists to make every component be read and is not compared.
            total += url.GetScheme().size() + url.GetUsername().size() + url.GetServer().size() + url.GetPort() +
                     url.GetAbsolutePath().size() + url.GetQuery().size() + url.GetFragment().size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ParseURLs_KJURL);

void BM_ParseURLs_uriparser(benchmark::State& state) {
    const std::vector<std::string>& urls = MixedURLs();
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& text : urls) {
            UriUriA uri;
            const char* error = nullptr;
            if (uriParseSingleUriA(&uri, text.c_str(), &error) != URI_SUCCESS)
                state.SkipWithError("uriparser refused a URL");
            // The ranges point into the parsed text, which stays alive in the list, so reading
            // their lengths copies nothing.
            total += RangeLength(uri.scheme) + RangeLength(uri.userInfo) + RangeLength(uri.hostText) +
                     RangeLength(uri.portText) + RangeLength(uri.query) + RangeLength(uri.fragment);
            // The path is a linked list of segments without their slashes; the 1 stands for the
            // slash. "/abc/de.html" has segments of 3 and 7 characters and adds 4 + 8 = 12, the
            // length of that path.
            for (const UriPathSegmentA* segment = uri.pathHead; segment; segment = segment->next)
                total += RangeLength(segment->text) + 1;
            // Parsing allocates the path segments, so they are freed for every URL; that cost
            // belongs to the peer's time.
            uriFreeUriMembersA(&uri);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ParseURLs_uriparser);

// ---- Relative resolution ----

void BM_ResolveURLs_KJURL(benchmark::State& state) {
    const std::vector<cKJString> references(RelativeReferences().begin(), RelativeReferences().end());
    const cKJString base(kBase);
    for (auto _ : state) {
        size_t total = 0;
        for (const cKJString& reference : references) {
            // A new object for each reference keeps anything from the previous one out of the
            // result, and its construction is part of the time.
            cKJURL url;
            url.ChangeURL(reference, &base);
            total += url.GetFullURL().size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ResolveURLs_KJURL);

void BM_ResolveURLs_uriparser(benchmark::State& state) {
    const std::vector<std::string>& references = RelativeReferences();
    // Kept across references and passes, so its storage is reused once it has grown to the longest
    // result.
    std::string text;
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& reference : references) {
            UriUriA relative;
            UriUriA base;
            UriUriA resolved;
            const char* error = nullptr;
            // The order matters: both texts must be parsed before they can be joined, and the
            // joined URI must exist before it is normalised; the first failure stops the chain.
            // The base is parsed again for each reference, so its parse is in the time 10,000
            // times per pass.
            if (uriParseSingleUriA(&relative, reference.c_str(), &error) != URI_SUCCESS ||
                uriParseSingleUriA(&base, kBase, &error) != URI_SUCCESS ||
                uriAddBaseUriA(&resolved, &relative, &base) != URI_SUCCESS ||
                uriNormalizeSyntaxA(&resolved) != URI_SUCCESS)
                state.SkipWithError("uriparser refused a reference");
            int required = 0;
            uriToStringCharsRequiredA(&resolved, &required);
            // The required count leaves out the terminating null, but uriToStringA writes one,
            // hence the extra character here and in the size passed below.
            text.resize(static_cast<size_t>(required) + 1);
            int written = 0;
            uriToStringA(text.data(), &resolved, required + 1, &written);
            // The written count includes the null. A URL of 40 characters needs a buffer of 41,
            // reports 41 written and is cut back to 40. The test keeps a count of 0 from becoming
            // -1 and then a huge size.
            text.resize(static_cast<size_t>(written > 0 ? written - 1 : 0));
            total += text.size();
            // Each of the three URIs has path segments of its own to free. The resolved one goes
            // first, as its ranges may refer to the text of the other two.
            uriFreeUriMembersA(&resolved);
            uriFreeUriMembersA(&base);
            uriFreeUriMembersA(&relative);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ResolveURLs_uriparser);

// ---- Header parsing ----

void BM_ParseHeaders_HTTPMessage(benchmark::State& state) {
    const std::vector<cKJString> headers(ReplyHeaders().begin(), ReplyHeaders().end());
    // The bytes of one pass are added up before the loop, so that the throughput figure costs no
    // measured time.
    size_t bytes = 0;
    for (const cKJString& header : headers)
        bytes += header.size();
    for (auto _ : state) {
        size_t total = 0;
        for (const cKJString& header : headers) {
            // A message is made for every header, as a client would for each reply, so its
            // construction is timed along with the parse. AddRef and Release enclose the use with
            // the one reference this loop holds.
            auto* message = new HTTPMessage;
            message->AddRef();
            total += message->ParseHeader(header);
            message->Release();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ParseHeaders_HTTPMessage);

// The peer's reply: status line and fields copied into strings, as a client keeps them.
struct ParsedReply {
    std::string status;
    std::vector<std::pair<std::string, std::string>> fields;
    // Tells whether the last piece seen belonged to a value. The parser does not announce a new
    // field, so a name piece that follows a value is what marks one.
    bool inValue = false;
};

// The text is appended because the parser may hand over one element in several pieces. Returning 0
// lets parsing go on; another value would stop it with an error.
int OnStatus(http_parser* parser, const char* at, size_t length) {
    static_cast<ParsedReply*>(parser->data)->status.append(at, length);
    return 0;
}

int OnHeaderField(http_parser* parser, const char* at, size_t length) {
    auto* reply = static_cast<ParsedReply*>(parser->data);
    // A name may come in pieces; a new one begins after a value.
    if (reply->fields.empty() || reply->inValue)
        reply->fields.emplace_back();
    // Cleared so that a further piece of the same name joins this entry: "Con" and "tent-Length"
    // make one field, not two.
    reply->inValue = false;
    reply->fields.back().first.append(at, length);
    return 0;
}

int OnHeaderValue(http_parser* parser, const char* at, size_t length) {
    auto* reply = static_cast<ParsedReply*>(parser->data);
    reply->inValue = true;
    // The last entry exists here because the parser reports a field's name before its value.
    reply->fields.back().second.append(at, length);
    return 0;
}

// The header is all there is: a reply that has a body is read elsewhere.
int OnHeadersComplete(http_parser*) { return 1; }

void BM_ParseHeaders_httpparser(benchmark::State& state) {
    const std::vector<std::string>& headers = ReplyHeaders();
    http_parser_settings settings;
    // Clears all callbacks first; the parser skips those that stay null, such as the one for body
    // data.
    http_parser_settings_init(&settings);
    settings.on_status = OnStatus;
    settings.on_header_field = OnHeaderField;
    settings.on_header_value = OnHeaderValue;
    // The 1 this callback returns tells the parser to expect no body, so the Content-Length field
    // does not make it wait for bytes that are not in the text.
    settings.on_headers_complete = OnHeadersComplete;
    size_t bytes = 0;
    for (const std::string& header : headers)
        bytes += header.size();
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& header : headers) {
            ParsedReply reply;
            http_parser parser;
            http_parser_init(&parser, HTTP_RESPONSE);
            // The callbacks are plain functions, so this pointer is their only way to the reply
            // being filled. Both live for one header, and nothing carries over to the next.
            parser.data = &reply;
            http_parser_execute(&parser, &settings, header.data(), header.size());
            if (HTTP_PARSER_ERRNO(&parser) != HPE_OK)
                state.SkipWithError(http_errno_description(HTTP_PARSER_ERRNO(&parser)));
            // Twelve fields and the status line make 13 per header, or 130,000 for a full pass.
            total += reply.fields.size() + 1;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ParseHeaders_httpparser);

// ---- Base64 ----

constexpr size_t kBase64Input = 1024 * 1024;

// One shared block of random bytes from a fixed seed, so both encoders get the same data. The cast
// keeps the low 8 bits of each number drawn.
const std::vector<uint8_t>& Base64Input() {
    static const std::vector<uint8_t> bytes = [] {
        std::mt19937 random(64);
        std::vector<uint8_t> data(kBase64Input);
        for (uint8_t& byte : data)
            byte = static_cast<uint8_t>(random());
        return data;
    }();
    return bytes;
}

void BM_Base64_HTTPMessage(benchmark::State& state) {
    const std::vector<uint8_t>& input = Base64Input();
    // The output buffer is sized by the class itself and allocated once, so the loop measures the
    // encoding alone.
    std::vector<char> output(HTTPMessage::EncodedBase64Size(input.size()));
    for (auto _ : state) {
        size_t written = 0;
        HTTPMessage::EncodeBase64(input.data(), input.size(), output.data(), written);
        benchmark::DoNotOptimize(output.data());
        benchmark::DoNotOptimize(written);
    }
    // Throughput counts input bytes, so a difference in the length of the two outputs does not
    // distort the comparison.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Base64_HTTPMessage);

void BM_Base64_EVPEncodeBlock(benchmark::State& state) {
    const std::vector<uint8_t>& input = Base64Input();
    // Every started group of 3 bytes gives 4 characters, and one more is needed for the null that
    // EVP_EncodeBlock appends. For 1,048,576 bytes that is 349,526 groups, 1,398,104 characters
    // and a buffer of 1,398,105.
    std::vector<unsigned char> output(4 * ((input.size() + 2) / 3) + 1);
    for (auto _ : state) {
        const int written = EVP_EncodeBlock(output.data(), input.data(), static_cast<int>(input.size()));
        benchmark::DoNotOptimize(output.data());
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Base64_EVPEncodeBlock);

} // namespace

BENCHMARK_MAIN();
