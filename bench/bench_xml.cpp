// Parsing a 16 MB document through the XML parser wrapper against bare expat, both with handlers that
// count the same events and the same text bytes, fed in the same 1 MB chunks. Both report the document's
// size as bytes processed, so their rates compare directly.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "files/VXExpatXmlParser.h"
#include "framework/KJAutoRefCount.h"

namespace {

constexpr size_t kDocumentSize = 16 * 1024 * 1024;
constexpr size_t kChunkSize = 1024 * 1024;

const std::string& Document() {
    static const std::string document = [] {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog xmlns=\"urn:kivos:catalog\">\n";
        uint32_t state = 12345;
        for (uint32_t id = 0; text.size() < kDocumentSize; ++id) {
            // A fixed linear congruential sequence keeps the document the same from run to run.
            state = state * 1103515245u + 12345u;
            const std::string number = std::to_string(id);
            const std::string value = std::to_string(state >> 8);
            text += "  <item id=\"" + number + "\" kind=\"" + (state & 1 ? "skin" : "hair") +
                    "\" name=\"Item &amp; " + number + "\">\n";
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

struct Counts {
    uint64_t starts = 0;
    uint64_t attributes = 0;
    uint64_t ends = 0;
    uint64_t textBytes = 0;
    uint64_t comments = 0;
    uint64_t instructions = 0;
    uint64_t cdataSections = 0;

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
    uint32_t Release() override {
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    virtual ~cCountingHandler() = default;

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
    handler->mCounts = Counts();
    const std::string& document = Document();
    for (size_t offset = 0; offset < document.size(); offset += kChunkSize) {
        const size_t length = std::min(kChunkSize, document.size() - offset);
        if (!parser->Parse(document.data() + offset, static_cast<int32_t>(length),
                           offset + length == document.size())) {
            throw std::runtime_error("the wrapper refused the benchmark document");
        }
    }
    return handler->mCounts;
}

Counts ParseWithExpat() {
    Counts counts;
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '@');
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
            XML_ParserFree(parser);
            throw std::runtime_error("expat refused the benchmark document");
        }
    }
    XML_ParserFree(parser);
    return counts;
}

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

} // namespace

BENCHMARK(BM_ParseXml_Wrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXml_Expat)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
