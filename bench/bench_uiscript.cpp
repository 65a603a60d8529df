// The UI-script interpreter against expat, and its vocabulary against a case-insensitive std::map.
//
// Reading: a script of 200 tags with 20 properties each (about 60 KiB; numbers, words, colours, image keys,
// quoted captions with an entity) read with a target that counts tags and properties, against expat
// parsing the same document as XML (the tags as elements, names and values as attributes) with a handler
// that copies every attribute pair into a vector. Both report the text's size as bytes processed.
//
// Resolving: 100,000 property names, in mixed case, looked up in a 500-word vocabulary through the
// interpreter's name resolution, against std::map<std::string> ordered by strcasecmp.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <strings.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"
#include "ui/scripts/VXScriptTerp.h"
#include "ui/scripts/VXScriptVocab.h"

namespace {

constexpr int kTags = 200;
constexpr int kPropertiesPerTag = 20;

struct tProperty {
    std::string name;
    std::string value;
    bool quoted;
};

// The same tags for both forms, from a fixed sequence.
std::vector<std::vector<tProperty>> MakeTags() {
    std::vector<std::vector<tProperty>> tags;
    uint32_t state = 2024;
    for (int t = 0; t < kTags; ++t) {
        std::vector<tProperty> properties;
        for (int p = 0; p < kPropertiesPerTag; ++p) {
            state = state * 1103515245u + 12345u;
            const uint32_t r = state >> 8;
            const std::string name = "prop" + std::to_string(p);
            switch (p % 5) {
            case 0:
                properties.push_back({name, std::to_string(r % 100000), false});
                break;
            case 1:
                properties.push_back({name, p % 2 ? "yes" : "flat", false});
                break;
            case 2:
                properties.push_back({name,
                                      "(" + std::to_string(r % 256) + "," + std::to_string(r % 200) + "," +
                                          std::to_string(r % 97) + ")",
                                      false});
                break;
            case 3:
                properties.push_back({name, "{a99d8a11," + std::to_string(r % 4096) + "}", false});
                break;
            default:
                properties.push_back({name, "Item & " + std::to_string(r % 1000), true});
                break;
            }
        }
        tags.push_back(std::move(properties));
    }
    return tags;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c == '&' ? std::string("&amp;") : std::string(1, c);
    }
    return out;
}

const std::string& Script() {
    static const std::string script = [] {
        std::string text;
        for (const auto& tag : MakeTags()) {
            text += "<LEGACY";
            for (const tProperty& property : tag) {
                text += " " + property.name + "=" +
                        (property.quoted ? "\"" + Escape(property.value) + "\"" : property.value);
            }
            text += ">\n";
        }
        return text;
    }();
    return script;
}

const std::string& Xml() {
    static const std::string xml = [] {
        std::string text = "<ui>\n";
        for (const auto& tag : MakeTags()) {
            text += "<LEGACY";
            for (const tProperty& property : tag) {
                text += " " + property.name + "=\"" + Escape(property.value) + "\"";
            }
            text += "/>\n";
        }
        return text + "</ui>\n";
    }();
    return xml;
}

class cCountingTarget : public cIVXScriptTarget,
                        public cIVXScriptInterpretingTarget,
                        public cIVXScriptCompilingTarget {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXScriptTarget::kIID) {
            *out = static_cast<cIVXScriptTarget*>(this);
        } else if (iid == cIVXScriptInterpretingTarget::kIID) {
            *out = static_cast<cIVXScriptInterpretingTarget*>(this);
        } else if (iid == cIVXScriptCompilingTarget::kIID) {
            *out = static_cast<cIVXScriptCompilingTarget*>(this);
        } else {
            return false;
        }
        return true;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool ScriptBegin(cIVXScriptTerp*) override { return true; }
    bool ScriptEnd(cIVXScriptTerp*, bool) override { return true; }
    bool ScriptLiteral(cIVXScriptTerp*, cIVXString*) override { return true; }
    bool BeginExecuteTag(cIVXScriptTerp*, uint32_t) override { return true; }
    bool EndExecuteTag(cIVXScriptTerp*, uint32_t) override { return true; }
    bool ApplyProperty(cIVXScriptTerp*, uint32_t, cIVXVariant*) override {
        ++properties;
        return true;
    }
    bool ScriptTag(cIVXScriptTerp*, uint32_t, const cVXScriptPropertyArray& array) override {
        ++tags;
        listed += array.size();
        return true;
    }

    uint64_t tags = 0;
    uint64_t properties = 0;
    uint64_t listed = 0;
};

void BM_ScriptTerpRead(benchmark::State& state) {
    cKJAutoRefCount<cVXScriptTerp> terp(new cVXScriptTerp());
    terp->AddToken("LEGACY", 0xFA450242u);
    for (int p = 0; p < kPropertiesPerTag; ++p) {
        terp->AddToken(("prop" + std::to_string(p)).c_str(), uint32_t(0x100 + p));
    }
    terp->AddToken("yes", 1u);
    terp->AddToken("flat", 0xF009u);
    cCountingTarget target;
    terp->SetScriptTarget(&target);
    const cKJString script(Script());
    for (auto _ : state) {
        if (!terp->ExecuteScriptString(script)) {
            throw std::runtime_error("the script does not read");
        }
    }
    if (target.properties != target.listed || target.tags != uint64_t(state.iterations()) * kTags) {
        throw std::runtime_error("the script reads wrongly");
    }
    terp->SetScriptTarget(nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Script().size()));
}
BENCHMARK(BM_ScriptTerpRead);

struct tExpatCopy {
    std::vector<std::pair<std::string, std::string>> attributes;
    uint64_t elements = 0;
};

void XMLCALL OnStart(void* data, const XML_Char*, const XML_Char** attributes) {
    auto* copy = static_cast<tExpatCopy*>(data);
    ++copy->elements;
    for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
        copy->attributes.emplace_back(attribute[0], attribute[1]);
    }
}

void XMLCALL OnEnd(void*, const XML_Char*) {}

void BM_ExpatRead(benchmark::State& state) {
    const std::string& xml = Xml();
    tExpatCopy copy;
    for (auto _ : state) {
        copy.attributes.clear();
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &copy);
        XML_SetElementHandler(parser, OnStart, OnEnd);
        if (XML_Parse(parser, xml.data(), int(xml.size()), 1) != XML_STATUS_OK) {
            throw std::runtime_error("the document does not parse");
        }
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(copy.attributes.data());
    }
    if (copy.attributes.size() != size_t(kTags) * kPropertiesPerTag) {
        throw std::runtime_error("the document parses wrongly");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Script().size()));
}
BENCHMARK(BM_ExpatRead);

constexpr int kVocabularyWords = 500;
constexpr int kLookups = 100000;

std::vector<std::string> VocabularyWords() {
    std::vector<std::string> words;
    for (int i = 0; i < kVocabularyWords; ++i) {
        // Names like the window kinds' properties: a shared prefix and a distinct tail.
        words.push_back((i % 3 == 0   ? "buttonProperty"
                         : i % 3 == 1 ? "textEdit"
                                      : "grid") +
                        std::to_string(i * 7));
    }
    return words;
}

// The names looked up, in a fixed order and with their case changed here and there.
const std::vector<std::string>& LookupNames() {
    static const std::vector<std::string> names = [] {
        const std::vector<std::string> words = VocabularyWords();
        std::vector<std::string> out;
        uint32_t state = 77;
        for (int i = 0; i < kLookups; ++i) {
            state = state * 1103515245u + 12345u;
            std::string name = words[(state >> 8) % kVocabularyWords];
            if ((state >> 4) & 1) {
                name[0] = char(name[0] - 'a' + 'A');
            }
            out.push_back(std::move(name));
        }
        return out;
    }();
    return names;
}

void BM_ScriptVocabResolve(benchmark::State& state) {
    cKJAutoRefCount<cVXScriptTerp> terp(new cVXScriptTerp());
    const std::vector<std::string> words = VocabularyWords();
    for (int i = 0; i < kVocabularyWords; ++i) {
        terp->AddToken(words[i].c_str(), uint32_t(i));
    }
    const std::vector<std::string>& names = LookupNames();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            uint32_t id = 0;
            if (!terp->GetUint32(name.c_str(), id)) {
                throw std::runtime_error("a name does not resolve");
            }
            sum += id;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_ScriptVocabResolve);

struct tCaseLess {
    bool operator()(const std::string& left, const std::string& right) const {
        return strcasecmp(left.c_str(), right.c_str()) < 0;
    }
};

void BM_StdMapStrcasecmpResolve(benchmark::State& state) {
    std::map<std::string, uint32_t, tCaseLess> map;
    const std::vector<std::string> words = VocabularyWords();
    for (int i = 0; i < kVocabularyWords; ++i) {
        map.emplace(words[i], uint32_t(i));
    }
    const std::vector<std::string>& names = LookupNames();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            auto found = map.find(name);
            if (found == map.end()) {
                throw std::runtime_error("a name is missing");
            }
            sum += found->second;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}
BENCHMARK(BM_StdMapStrcasecmpResolve);

} // namespace

BENCHMARK_MAIN();
