// UTF-8 <-> UTF-16 conversion against iconv on the same text, and plain ASCII against memcpy.
// Every benchmark reports the UTF-8 size of its text as bytes processed, so the figures of both
// directions and of both implementations compare directly.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/KJTextEncoding.h"

namespace {

// Two texts, one of mixed scripts and one of plain ASCII, are built once and converted in both
// directions by ConvertStringEncoding and by iconv. The small BM_ functions only choose a text and
// pass it to a shared loop: UTF8ToUTF16, UTF16ToUTF8 or Iconv. For the way back to UTF-8, ToUTF16
// first prepares the input outside the timed loop. Buffers are also allocated before the loops, so
// only conversion is measured.
constexpr size_t kTextSize = 512 * 1024;

// Phrases in several scripts, so the text holds one-, two-, three- and four-byte sequences.
const char8_t* const kMixedPhrases[] = {
    u8"The quick brown fox jumps over the lazy dog. ",
    u8"Voix ambiguë d'un cœur qui au zéphyr préfère les jattes de kiwis. ",
    u8"Falsches Üben von Xylophonmusik quält jeden größeren Zwerg. ",
    u8"Съешь же ещё этих мягких французских булок, да выпей чаю. ",
    u8"Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. ",
    u8"いろはにほへとちりぬるを、わかよたれそつねならむ。",
    u8"天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。",
    u8"เป็นมนุษย์สุดประเสริฐเลิศคุณค่า ",
    u8"Kivos 🙂 like 🎨 and 🏠! ",
};

const char* const kASCIIPhrases[] = {
    "The quick brown fox jumps over the lazy dog. ",
    "Pack my box with five dozen liquor jugs.\n",
    "How vexingly quick daft zebras jump! ",
    "Sphinx of black quartz, judge my vow; 0123456789.\t",
};

// Whole phrases are appended until the size is reached, so the text may run over by less than one
// phrase but never ends inside a multi-byte sequence.
template <typename Phrase, size_t kCount> std::string MakeText(const Phrase (&phrases)[kCount]) {
    std::string text;
    uint32_t state = 12345;
    while (text.size() < kTextSize) {
        // A fixed linear congruential sequence keeps the text the same from run to run.
        state = state * 1103515245u + 12345u;
        // The high bits choose the phrase because the low bits of such a sequence repeat quickly:
        // with four phrases, state % 4 alone would cycle through the same four picks for ever.
        text += reinterpret_cast<const char*>(phrases[(state >> 16) % kCount]);
    }
    return text;
}

const std::string& MixedUTF8() {
    static const std::string text = MakeText(kMixedPhrases);
    return text;
}

const std::string& ASCIIUTF8() {
    static const std::string text = MakeText(kASCIIPhrases);
    return text;
}

std::u16string ToUTF16(const std::string& utf8) {
    // One unit per UTF-8 byte is always enough: sequences of one, two or three bytes become one
    // unit, and four bytes become a pair.
    std::u16string utf16(utf8.size(), u'\0');
    // Goes in as the room in the output and comes back as the number of units written, which the
    // resize below relies on.
    uint32_t length = static_cast<uint32_t>(utf16.size());
    const uint32_t consumed = ConvertStringEncoding(utf8.data(), static_cast<uint32_t>(utf8.size()),
                                                    kEncodingUTF8, utf16.data(), length, kEncodingUTF16);
    // The count consumed falls short if the converter stops early. Throwing here keeps a benchmark
    // from timing only part of its text.
    if (consumed != utf8.size()) {
        throw std::runtime_error("benchmark text is not well-formed UTF-8");
    }
    utf16.resize(length);
    return utf16;
}

void UTF8ToUTF16(benchmark::State& state, const std::string& utf8) {
    std::vector<char16_t> out(utf8.size());
    for (auto _ : state) {
        // Set again on every pass, since the call replaces the capacity with the length written.
        uint32_t length = static_cast<uint32_t>(out.size());
        benchmark::DoNotOptimize(ConvertStringEncoding(utf8.data(), static_cast<uint32_t>(utf8.size()),
                                                       kEncodingUTF8, out.data(), length, kEncodingUTF16));
        // Makes the compiler assume that the output is read, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

void UTF16ToUTF8(benchmark::State& state, const std::string& utf8) {
    const std::u16string utf16 = ToUTF16(utf8);
    // The UTF-16 came from this very text, so converting it back needs exactly this many bytes.
    std::vector<char> out(utf8.size());
    for (auto _ : state) {
        uint32_t length = static_cast<uint32_t>(out.size());
        // The source length is in 16-bit units here, whereas iconv below wants bytes.
        benchmark::DoNotOptimize(ConvertStringEncoding(utf16.data(), static_cast<uint32_t>(utf16.size()),
                                                       kEncodingUTF16, out.data(), length, kEncodingUTF8));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}

// The source size is in bytes of whichever encoding is read; utf8Bytes serves only for the
// reported throughput, so both directions share one measure.
void Iconv(benchmark::State& state, const char* to, const char* from, const char* source, size_t sourceBytes,
           size_t utf8Bytes) {
    iconv_t converter = iconv_open(to, from);
    // iconv_open reports failure as -1 cast to its handle type, not as null.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    // Covers the worst growth in either direction: ASCII doubles on its way to UTF-16, and two
    // bytes of UTF-16 become at most three of UTF-8.
    std::vector<char> out(sourceBytes * 2 + 16);
    for (auto _ : state) {
        // A call with null buffers puts the converter back into its initial state, so each pass
        // starts alike.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // iconv moves both pointers and counts both sizes down, so all four are set afresh for
        // each pass. The cast only satisfies its signature; the input is not written.
        char* in = const_cast<char*>(source);
        size_t inLeft = sourceBytes;
        char* next = out.data();
        size_t outLeft = out.size();
        benchmark::DoNotOptimize(iconv(converter, &in, &inLeft, &next, &outLeft));
        benchmark::ClobberMemory();
    }
    iconv_close(converter);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8Bytes));
}

void IconvUTF8ToUTF16(benchmark::State& state, const std::string& utf8) {
    // Naming the byte order keeps iconv from adding a byte order mark, which plain UTF-16 output
    // may carry.
    Iconv(state, "UTF-16LE", "UTF-8", utf8.data(), utf8.size(), utf8.size());
}

void IconvUTF16ToUTF8(benchmark::State& state, const std::string& utf8) {
    const std::u16string utf16 = ToUTF16(utf8);
    Iconv(state, "UTF-8", "UTF-16LE", reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2,
          utf8.size());
}

// These wrappers exist because BENCHMARK registers functions that take only the state.
void BM_UTF8ToUTF16_Mixed(benchmark::State& state) {
    UTF8ToUTF16(state, MixedUTF8());
}
void BM_UTF8ToUTF16_Mixed_Iconv(benchmark::State& state) {
    IconvUTF8ToUTF16(state, MixedUTF8());
}
void BM_UTF16ToUTF8_Mixed(benchmark::State& state) {
    UTF16ToUTF8(state, MixedUTF8());
}
void BM_UTF16ToUTF8_Mixed_Iconv(benchmark::State& state) {
    IconvUTF16ToUTF8(state, MixedUTF8());
}
void BM_UTF8ToUTF16_ASCII(benchmark::State& state) {
    UTF8ToUTF16(state, ASCIIUTF8());
}
void BM_UTF8ToUTF16_ASCII_Iconv(benchmark::State& state) {
    IconvUTF8ToUTF16(state, ASCIIUTF8());
}
void BM_UTF16ToUTF8_ASCII(benchmark::State& state) {
    UTF16ToUTF8(state, ASCIIUTF8());
}
void BM_UTF16ToUTF8_ASCII_Iconv(benchmark::State& state) {
    IconvUTF16ToUTF8(state, ASCIIUTF8());
}

// The limit for ASCII: copying the UTF-8 bytes without looking at them.
void BM_ASCII_Memcpy(benchmark::State& state) {
    // Fetched before the loop, so building the text on first use is not timed.
    const std::string& text = ASCIIUTF8();
    std::vector<char> out(text.size());
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Each conversion is registered right before its iconv counterpart, so the pairs stand together in
// the report.
BENCHMARK(BM_UTF8ToUTF16_Mixed);
BENCHMARK(BM_UTF8ToUTF16_Mixed_Iconv);
BENCHMARK(BM_UTF16ToUTF8_Mixed);
BENCHMARK(BM_UTF16ToUTF8_Mixed_Iconv);
BENCHMARK(BM_UTF8ToUTF16_ASCII);
BENCHMARK(BM_UTF8ToUTF16_ASCII_Iconv);
BENCHMARK(BM_UTF16ToUTF8_ASCII);
BENCHMARK(BM_UTF16ToUTF8_ASCII_Iconv);
BENCHMARK(BM_ASCII_Memcpy);

} // namespace

BENCHMARK_MAIN();
