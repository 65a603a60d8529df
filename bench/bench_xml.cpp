// Parsing through the XML parser wrapper against bare expat, both with handlers that count the same events
// and the same text bytes.
//
// A 16 MB document fed in the same 1 MB chunks measures the rate of parsing; both report the document's size
// as bytes processed, so their rates compare directly.
//
// 1,596 small documents of a few hundred bytes each (a third of them with a document type declaration,
// some with an internal subset that declares entities and default attributes) measure the fixed cost per
// document. Bare expat makes a parser per document, as a program that parses them one by one would;
// a second peer reuses one expat parser with XML_ParserReset, the least a document can cost. The
// alternating benchmark runs the wrapper and each peer in turn, pair after pair, and reports the median of
// the ratios (ours to the peer's rate, above 1 when ours is faster).

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/VXExpatXmlParser.h"
#include "framework/KJAutoRefCount.h"

namespace {

// The document ends up slightly above this size, because whole items are added until it is reached
// and the closing tag follows. It is therefore fed as 16 full chunks and a short seventeenth.
constexpr size_t kDocumentSize = 16 * 1024 * 1024;
constexpr size_t kChunkSize = 1024 * 1024;

// The text is built on the first call and kept for the life of the program, so later calls cost
// only the return of a reference.
const std::string& Document() {
    static const std::string document = [] {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog xmlns=\"urn:kivos:catalog\">\n";
        uint32_t state = 12345;
        for (uint32_t id = 0; text.size() < kDocumentSize; ++id) {
            // A fixed linear congruential sequence keeps the document the same from run to run.
            state = state * 1103515245u + 12345u;
            const std::string number = std::to_string(id);
            // Dropping the low 8 bits leaves 24, so the value is at most 16777215 and the items
            // stay close to one another in length.
            const std::string value = std::to_string(state >> 8);
            // Multiplier and increment are both odd, so the lowest bit of the state flips at every
            // step: item 0 is "hair", item 1 is "skin", and so on in turn.
            text += "  <item id=\"" + number + "\" kind=\"" + (state & 1 ? "skin" : "hair") +
                    "\" name=\"Item &amp; " + number + "\">\n";
            // The two escaped bytes are one accented letter in UTF-8 and count as two text bytes,
            // while a reference such as &lt; counts as the single byte it stands for.
            text +=
                "    <title>Caf\xc3\xa9 number " + number + " &lt;" + value + "&gt; for the Kivos</title>\n";
            text += "    <value>" + value + "</value>\n";
            text += "    <!-- generated item " + number + " -->\n";
            text += "    <?render pass=\"" + value + "\"?>\n";
            text += "    <data><![CDATA[raw <bytes> " + value + " & more]]></data>\n";
            text += "  </item>\n";
        }
        text += "</catalog>\n";
        return text;
    }();
    return document;
}

// Totals of one pass. Text is counted in bytes and not in calls, because a parser may hand over
// one run of text in several pieces, and the split must not affect the comparison.
struct Counts {
    uint64_t starts = 0;
    uint64_t attributes = 0;
    uint64_t ends = 0;
    uint64_t textBytes = 0;
    uint64_t comments = 0;
    uint64_t instructions = 0;
    uint64_t cdataSections = 0;

    // Compares all the fields, which is how the benchmarks check that two parsers saw the same
    // events before their speeds are compared.
    bool operator==(const Counts&) const = default;
};

// The wrapper's handlers.
class cCountingHandler : public cIVXExpatContentHandler,
                         public cIVXExpatCommentHandler,
                         public cIVXExpatProcessingInstructionHandler {
public:
    Counts mCounts;

    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mRefCount; }
    // The count starts at zero, so the first holder's AddRef brings it to 1 and the Release that
    // finds 1 deletes the object. The count is not atomic, so references must be taken and dropped
    // on one thread.
    uint32_t Release() override {
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    virtual ~cCountingHandler() = default;

    // The count covers names and values together, so two attributes arrive as 4 strings and are
    // halved here.
    bool HandleStartElement(const char*, const char**, int32_t stringCount, int32_t) override {
        ++mCounts.starts;
        mCounts.attributes += static_cast<uint64_t>(stringCount / 2);
        return true;
    }
    bool HandleEndElement(const char*) override {
        ++mCounts.ends;
        return true;
    }
    bool HandleCharData(const char*, int32_t length) override {
        mCounts.textBytes += static_cast<uint64_t>(length);
        return true;
    }
    bool HandleStartCdataSection() override {
        ++mCounts.cdataSections;
        return true;
    }
    // This and the handlers below that do nothing but return true have no field in Counts, so
    // their events take no part in the comparison.
    bool HandleEndCdataSection() override { return true; }
    bool HandleStartNamespaceDecl(const char*, const char*) override { return true; }
    bool HandleEndNamespaceDecl(const char*) override { return true; }
    bool HandleInternalEntityReference(const char*, const char*) override { return true; }
    bool HandleNotationDecl(const char*, const char*, const char*, const char*) override { return true; }
    bool HandleComment(const char*) override {
        ++mCounts.comments;
        return true;
    }
    bool HandleProcessingInstruction(const char*, const char*) override {
        ++mCounts.instructions;
        return true;
    }

private:
    uint32_t mRefCount = 0;
};

// The same counting on bare expat.
void XMLCALL CountStart(void* userData, const XML_Char*, const XML_Char** attributes) {
    Counts& counts = *static_cast<Counts*>(userData);
    ++counts.starts;
    int strings = 0;
    // Expat passes names and values in turn and ends the array with a null pointer, without giving
    // a count here. Two attributes are four strings before the null, which the division below
    // turns into 2.
    while (attributes[strings] != nullptr) {
        ++strings;
    }
    counts.attributes += static_cast<uint64_t>(strings / 2);
}
void XMLCALL CountEnd(void* userData, const XML_Char*) {
    ++static_cast<Counts*>(userData)->ends;
}
void XMLCALL CountText(void* userData, const XML_Char*, int length) {
    static_cast<Counts*>(userData)->textBytes += static_cast<uint64_t>(length);
}
void XMLCALL CountComment(void* userData, const XML_Char*) {
    ++static_cast<Counts*>(userData)->comments;
}
void XMLCALL CountInstruction(void* userData, const XML_Char*, const XML_Char*) {
    ++static_cast<Counts*>(userData)->instructions;
}
void XMLCALL CountCdataStart(void* userData) {
    ++static_cast<Counts*>(userData)->cdataSections;
}
void XMLCALL CountCdataEnd(void*) {}

Counts ParseWithWrapper(cIVXExpatXmlParser* parser, cCountingHandler* handler) {
    // The handler is reused from pass to pass, so its totals start again here; otherwise a second
    // pass would return the sum of both.
    handler->mCounts = Counts();
    const std::string& document = Document();
    for (size_t offset = 0; offset < document.size(); offset += kChunkSize) {
        const size_t length = std::min(kChunkSize, document.size() - offset);
        // The last argument is true only for the chunk that reaches the end of the document. The
        // same parser is used for the next pass, so it has to accept a new document after a final
        // chunk.
        if (!parser->Parse(document.data() + offset, static_cast<int32_t>(length),
                           offset + length == document.size())) {
            throw std::runtime_error("the wrapper refused the benchmark document");
        }
    }
    return handler->mCounts;
}

Counts ParseWithExpat() {
    Counts counts;
    // The parser handles namespaces and joins the namespace and the local name with '@'. The
    // counting functions ignore the names, but the work of building them is part of the time.
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '@');
    // The parser keeps only the address, so the counts must stay in place until the last XML_Parse
    // has returned.
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, CountStart, CountEnd);
    XML_SetCharacterDataHandler(parser, CountText);
    XML_SetCommentHandler(parser, CountComment);
    XML_SetProcessingInstructionHandler(parser, CountInstruction);
    XML_SetCdataSectionHandler(parser, CountCdataStart, CountCdataEnd);
    const std::string& document = Document();
    for (size_t offset = 0; offset < document.size(); offset += kChunkSize) {
        const size_t length = std::min(kChunkSize, document.size() - offset);
        if (XML_Parse(parser, document.data() + offset, static_cast<int>(length),
                      offset + length == document.size()) == XML_STATUS_ERROR) {
            // The parser is a plain C handle that no destructor releases, so it must be freed
            // before the exception leaves the function.
            XML_ParserFree(parser);
            throw std::runtime_error("expat refused the benchmark document");
        }
    }
    XML_ParserFree(parser);
    return counts;
}

// The one handler is passed to three setters, each taking it as a different base class, and all
// events land in the same Counts. It is declared before the parser and so is destroyed after it.
struct Wrapper {
    cKJAutoRefCount<cCountingHandler> handler{new cCountingHandler()};
    cKJAutoRefCount<cIVXExpatXmlParser> parser{new cVXExpatXmlParser()};

    Wrapper() {
        parser->SetContentHandler(handler);
        parser->SetCommentHandler(handler);
        parser->SetProcessingInstructionHandler(handler);
    }
};

void BM_ParseXml_Wrapper(benchmark::State& state) {
    Wrapper wrapper;
    // One pass of each runs before the timing. If the totals differ, the two did different work
    // and a comparison of their rates would mean nothing, so the benchmark is skipped with an
    // error.
    if (!(ParseWithWrapper(wrapper.parser, wrapper.handler) == ParseWithExpat())) {
        state.SkipWithError("the wrapper and expat counted different events");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseWithWrapper(wrapper.parser, wrapper.handler));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

void BM_ParseXml_Expat(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseWithExpat());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

// The small documents, the same from run to run.
constexpr size_t kSmallDocumentCount = 1596;

const std::vector<std::string>& SmallDocuments() {
    static const std::vector<std::string> documents = [] {
        std::vector<std::string> list;
        list.reserve(kSmallDocumentCount);
        // The same kind of sequence as in the large document, from another start. The shift by 12
        // below leaves 20 bits, so the values are at most 1048575.
        uint32_t state = 6789;
        for (uint32_t id = 0; id < kSmallDocumentCount; ++id) {
            state = state * 1103515245u + 12345u;
            const std::string number = std::to_string(id);
            const std::string value = std::to_string(state >> 12);
            std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            // The 1596 documents are 266 groups of six: 266 with an internal subset, 266 naming an
            // external one, and 1064 scenes without a document type.
            switch (id % 6) {
            case 0:
                // An internal subset with entities, a default attribute and a notation.
                text += "<!DOCTYPE part [\n"
                        "  <!ELEMENT part (name, size*, note?)>\n"
                        "  <!ATTLIST part kind CDATA \"mesh\" scale CDATA #IMPLIED>\n"
                        "  <!ENTITY maker \"Kivos &amp; Sons\">\n"
                        "  <!ENTITY unit \"mm\">\n"
                        "  <!NOTATION png SYSTEM \"image/png\">\n"
                        "]>\n";
                // The element writes only scale, but expat adds the declared default for kind, so
                // the counting function sees 2 attributes. The reference &maker; expands to "Kivos
                // & Sons", which is 12 text bytes.
                text += "<part scale=\"" + value + "\">\n  <name>Part " + number + " by &maker;</name>\n";
                text += "  <size>" + value + " &unit;</size>\n  <note>checked</note>\n</part>\n";
                break;
            case 3:
                // An external subset, never read.
                text += "<!DOCTYPE config SYSTEM \"config.dtd\">\n";
                text += "<config version=\"" + number + "\">\n  <!-- written by the exporter -->\n";
                text += "  <entry key=\"width\" value=\"" + value + "\"/>\n";
                text += "  <entry key=\"height\" value=\"" + number + "\"/>\n</config>\n";
                break;
            default:
                // The two xmlns declarations are not reported as attributes by a parser that
                // handles namespaces. The scene element therefore counts 1, its id, and the node
                // element counts 2.
                text += "<scene xmlns=\"urn:kivos:scene\" xmlns:m=\"urn:kivos:material\" id=\"" + number +
                        "\">\n";
                text +=
                    "  <node name=\"n" + number + "\" m:skin=\"" + (state & 1 ? "matte" : "gloss") + "\">\n";
                text += "    <pos>" + value + " 0 " + number + "</pos>\n";
                text += "    <?render pass=\"" + value + "\"?>\n";
                text += "    <m:data><![CDATA[raw <bytes> " + value + "]]></m:data>\n";
                text += "  </node>\n</scene>\n";
                break;
            }
            list.push_back(std::move(text));
        }
        return list;
    }();
    return documents;
}

// Adds up the lengths anew at each call; the benchmarks call it after their timed loops, so it
// costs them nothing.
size_t SmallDocumentBytes() {
    size_t total = 0;
    for (const std::string& document : SmallDocuments()) {
        total += document.size();
    }
    return total;
}

// One wrapper parser takes all the documents in turn, each whole and marked final in a single
// call. The result is the total over the 1596 documents, not that of the last one.
Counts ParseSmallWithWrapper(cIVXExpatXmlParser* parser, cCountingHandler* handler) {
    handler->mCounts = Counts();
    for (const std::string& document : SmallDocuments()) {
        if (!parser->Parse(document.data(), static_cast<int32_t>(document.size()), true)) {
            throw std::runtime_error("the wrapper refused a small document");
        }
    }
    return handler->mCounts;
}

// Kept apart from the creation of the parser because XML_ParserReset clears the handlers and the
// user data, so the reusing peer has to install them again for each document.
void InstallCounting(XML_Parser parser, Counts* counts) {
    XML_SetUserData(parser, counts);
    XML_SetElementHandler(parser, CountStart, CountEnd);
    XML_SetCharacterDataHandler(parser, CountText);
    XML_SetCommentHandler(parser, CountComment);
    XML_SetProcessingInstructionHandler(parser, CountInstruction);
    XML_SetCdataSectionHandler(parser, CountCdataStart, CountCdataEnd);
}

// On failure the parser is freed here before the exception, so a caller must not free it again
// while handling that. On success it still belongs to the caller.
void ParseSmallDocumentWithExpat(XML_Parser parser, const std::string& document) {
    if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_ERROR) {
        XML_ParserFree(parser);
        throw std::runtime_error("expat refused a small document");
    }
}

// A parser per document.
Counts ParseSmallWithExpat() {
    // Every parser made in the loop gets the address of this one object, so the totals run on from
    // document to document.
    Counts counts;
    for (const std::string& document : SmallDocuments()) {
        XML_Parser parser = XML_ParserCreateNS("UTF-8", '@');
        InstallCounting(parser, &counts);
        ParseSmallDocumentWithExpat(parser, document);
        XML_ParserFree(parser);
    }
    return counts;
}

// One parser, reset between documents.
Counts ParseSmallWithExpatReset() {
    Counts counts;
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '@');
    for (const std::string& document : SmallDocuments()) {
        // A parser that has finished a document takes no more input until it is reset. The
        // encoding has to be given again, while the namespace separator from the creation stays.
        // The first document is reset too, which keeps the loop uniform.
        XML_ParserReset(parser, "UTF-8");
        InstallCounting(parser, &counts);
        ParseSmallDocumentWithExpat(parser, document);
    }
    XML_ParserFree(parser);
    return counts;
}

void BM_SmallXml_Wrapper(benchmark::State& state) {
    Wrapper wrapper;
    if (!(ParseSmallWithWrapper(wrapper.parser, wrapper.handler) == ParseSmallWithExpat())) {
        state.SkipWithError("the wrapper and expat counted different events");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseSmallWithWrapper(wrapper.parser, wrapper.handler));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SmallDocumentBytes()));
    // One iteration is a pass over all the documents, so the item rate is documents per second and
    // the byte rate above uses the size of the whole set.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSmallDocumentCount));
}

void BM_SmallXml_Expat(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseSmallWithExpat());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SmallDocumentBytes()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSmallDocumentCount));
}

void BM_SmallXml_ExpatReset(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseSmallWithExpatReset());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SmallDocumentBytes()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSmallDocumentCount));
}

// Seconds for `rounds` passes over the small documents.
template <typename Pass> double TimeRounds(int rounds, Pass pass) {
    // The steady clock never runs backwards or jumps when the system time is set, so the
    // difference is a true duration.
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        // Keeps the result of each pass in use, so that the compiler cannot drop the work being
        // timed.
        benchmark::DoNotOptimize(pass());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. Of 15
// values it returns the one at index 7; of 4 it returns the mean of those at 1 and 2.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Pairs of wrapper and peer runs in turn, so that both see the same machine; the counters are the median
// ratios of the wrapper's rate to each peer's, and the spread (largest over smallest) of the first.
void BM_SmallXml_AlternatingPairs(benchmark::State& state) {
    constexpr int kPairs = 15;
    // Twenty passes make a run of 31,920 documents, long enough that reading the clock hardly
    // weighs in the ratio.
    constexpr int kRoundsPerRun = 20;
    Wrapper wrapper;
    // Both peers are checked, since each of them is the base of one of the reported ratios.
    if (!(ParseSmallWithWrapper(wrapper.parser, wrapper.handler) == ParseSmallWithExpat()) ||
        !(ParseSmallWithExpatReset() == ParseSmallWithExpat())) {
        state.SkipWithError("the wrapper and expat counted different events");
        return;
    }
    auto wrapperPass = [&] { return ParseSmallWithWrapper(wrapper.parser, wrapper.handler); };
    std::vector<double> versusExpat;
    std::vector<double> versusReset;
    for (auto _ : state) {
        // Each iteration starts with empty lists, so the counters below describe the last
        // iteration only.
        versusExpat.clear();
        versusReset.clear();
        for (int pair = 0; pair < kPairs; ++pair) {
            // Each peer runs straight after a wrapper run of its own, so the two times in a ratio
            // are neighbours and a slow drift of the machine's speed affects both about equally.
            const double ours = TimeRounds(kRoundsPerRun, wrapperPass);
            const double expat = TimeRounds(kRoundsPerRun, ParseSmallWithExpat);
            const double oursAgain = TimeRounds(kRoundsPerRun, wrapperPass);
            const double reset = TimeRounds(kRoundsPerRun, ParseSmallWithExpatReset);
            // The work is the same on both sides, so the peer's time over ours is our rate over
            // the peer's: 3 seconds against 2 gives 1.5.
            versusExpat.push_back(expat / ours);
            versusReset.push_back(reset / oursAgain);
        }
    }
    // The iterators point into versusExpat, which the timed loop has filled by now; they must be
    // read before the list changes.
    const auto [lowest, highest] = std::minmax_element(versusExpat.begin(), versusExpat.end());
    state.counters["vs_expat"] = Median(versusExpat);
    state.counters["vs_expat_reset"] = Median(versusReset);
    // A spread of 1 means that all the pairs agreed. With ratios from 1.25 to 1.6 it is 1.28, a
    // sign of how far the median can be relied on.
    state.counters["spread"] = *highest / *lowest;
    state.counters["pairs"] = kPairs;
}

} // namespace

BENCHMARK(BM_ParseXml_Wrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXml_Expat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallXml_Wrapper)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallXml_Expat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallXml_ExpatReset)->Unit(benchmark::kMicrosecond);
// Fixed at one iteration because that one already holds 15 pairs of four runs with 20 passes each,
// 1200 passes in all, and the results are its own counters and not the time per iteration.
BENCHMARK(BM_SmallXml_AlternatingPairs)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
