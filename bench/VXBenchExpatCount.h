#pragma once

// The expat peer of the catalog benchmarks: parses XML texts from memory with handlers that only count
// elements, attributes and text bytes, so the peer pays for parsing alone.

#include <benchmark/benchmark.h>

#include <expat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vx::bench {

struct tExpatCounts {
    uint64_t elements = 0;
    uint64_t attributes = 0;
    uint64_t textBytes = 0;
};

namespace expat_count {

inline void XMLCALL OnStart(void* data, const XML_Char*, const XML_Char** attributes) {
    auto* counts = static_cast<tExpatCounts*>(data);
    ++counts->elements;
    for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
        ++counts->attributes;
    }
}

inline void XMLCALL OnEnd(void* data, const XML_Char*) {
    ++static_cast<tExpatCounts*>(data)->elements;
}

inline void XMLCALL OnText(void* data, const XML_Char*, int length) {
    static_cast<tExpatCounts*>(data)->textBytes += uint64_t(length);
}

} // namespace expat_count

// Parses each text with a fresh parser, as a loader of separate records would; false when expat refuses one.
inline bool CountWithExpat(const std::vector<std::string>& texts, tExpatCounts& counts) {
    bool allParsed = true;
    for (const std::string& text : texts) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(parser, expat_count::OnStart, expat_count::OnEnd);
        XML_SetCharacterDataHandler(parser, expat_count::OnText);
        if (XML_Parse(parser, text.data(), int(text.size()), 1) != XML_STATUS_OK) {
            allParsed = false;
        }
        XML_ParserFree(parser);
    }
    return allParsed;
}

// One benchmark pass over the texts per iteration, reporting a text as one item.
inline void RunExpatCountPeer(benchmark::State& state, const std::vector<std::string>& texts) {
    tExpatCounts counts;
    for (auto _ : state) {
        if (!CountWithExpat(texts, counts)) {
            state.SkipWithError("expat refused a record");
        }
    }
    benchmark::DoNotOptimize(counts);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}

} // namespace vx::bench
