// One update of the input-method composition window: a record of 20 UTF-16 code units with attributes and
// a caret becomes the window's text, width, attributes and insertion point. The bound is what any update
// must do: iconv's UTF-16LE to UTF-8 conversion of the same units and the font's GetStringWidth of the
// result. Two records alternate, so that every update changes the text.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "draw/fonts/VXFont.h"
#include "text/KJString.h"
#include "ui/core/library/VXWinIMEComposition.h"
#include "ui/core/library/VXWinIMEServer.h"

namespace {

constexpr size_t kUnits = 20;

cVXFont* MakeFont() {
    static cVXFont* sFont = [] {
        auto* font = new cVXFont();
        font->AddRef();
        font->SetFilePath(cKJString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        font->SetSize(12);
        font->Init();
        return font;
    }();
    return sFont;
}

// Two compositions of 20 code units: kana being typed, and the same with a clause converted and a
// character outside the Basic Multilingual Plane.
const std::u16string kTexts[2] = {
    u"\u306B\u307B\u3093\u3054\u306E\u306B\u3085\u3046\u308A\u3087\u304F\u3092\u305F\u3081\u3057\u3066\u3044"
    u"\u307E\u3059\u3002",
    u"\u65E5\u672C\u8A9E\u306E\u5165\u529B\u3092\u8A66\u3057\u3066\u3044\u307E\u3059\U00020B9F\u3088\u3001"
    u"abc",
};

// The base server's records of the two texts (attributes: the first clause converted, the rest typed).
struct Records {
    Records() {
        for (int k = 0; k < 2; ++k) {
            servers[k] = new cVXWinIMEServer();
            servers[k]->AddRef();
            cVXWinIMEServer::cVXIMECompositionStringDataEx& record = servers[k]->CompositionRecord();
            record.mAttributeStorage.assign(kUnits, kIMEAttrInput);
            for (size_t unit = 0; unit < 6; ++unit) {
                record.mAttributeStorage[unit] = kIMEAttrTargetConverted;
            }
            record.mCaret = uint32_t(kUnits);
            const std::vector<uint16_t> units(kTexts[k].begin(), kTexts[k].end());
            servers[k]->SetCompositionString(units.data(), uint32_t(units.size()));
        }
    }
    ~Records() {
        for (cVXWinIMEServer* server : servers) {
            server->Release();
        }
    }
    const cVXIMECompositionStringData* Get(int k) { return servers[k]->GetCompositionStringData(); }
    cVXWinIMEServer* servers[2] = {};
};

void BM_CompositionUpdate(benchmark::State& state) {
    Records records;
    auto* window = new cVXWinIMEComposition();
    window->AddRef();
    window->SetFont(MakeFont());
    window->Init();
    int k = 0;
    for (auto _ : state) {
        window->SetCompositionString(records.Get(k));
        benchmark::DoNotOptimize(window->GetAttributes().data());
        k ^= 1;
    }
    uint32_t index = 0;
    window->GetInsertionIndex(index);
    state.counters["bytes"] = double(window->GetTextLength());
    state.counters["caret"] = double(index);
    window->Shutdown();
    window->Release();
}

void BM_CompositionUpdate_IconvAndWidth(benchmark::State& state) {
    Records records;
    iconv_t converter = iconv_open("UTF-8", "UTF-16LE");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    cVXFont* font = MakeFont();
    std::vector<char> out(kUnits * 4 + 16);
    int k = 0;
    for (auto _ : state) {
        const cVXIMECompositionStringData* record = records.Get(k);
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char* in = reinterpret_cast<char*>(record->mText);
        size_t inLeft = record->mLength * 2;
        char* next = out.data();
        size_t outLeft = out.size();
        iconv(converter, &in, &inLeft, &next, &outLeft);
        benchmark::DoNotOptimize(font->GetStringWidth(out.data(), uint32_t(next - out.data())));
        k ^= 1;
    }
    iconv_close(converter);
}

BENCHMARK(BM_CompositionUpdate);
BENCHMARK(BM_CompositionUpdate_IconvAndWidth);

} // namespace

BENCHMARK_MAIN();
