// The graphics formats against their peers, in one run:
// - CopyVertexData of 100,000 vertices between two 3-element layouts (the source's texture coordinates are
//   wider than the destination's, so every vertex goes through the word table) against memcpy of the
//   bytes the copy writes;
// - FromID over every listed identifier and some unknown ones against std::unordered_map on the same keys;
// - PixelFormatARGB over the ARGB layouts and some missing ones against std::unordered_map keyed by layout.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4VertexHelpers.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"

using namespace nVXGraphic4;

namespace {

// Times a vertex copy and two pixel format lookups, each beside a standard-library rival. Inputs
// and maps are built before the timed loops, and both sides of a pair walk the same keys or count
// the same output bytes, so their rates compare directly. IDKeys and LayoutKeys put the listed
// formats first and extra keys last, an order the layout map relies on to get its misses.
constexpr uint32_t kVertices = 100000;

// One vertex is a 12-byte position, a 4-byte colour and a texture coordinate of the caller's type:
// 12 + 4 + 16 = 32 bytes for kFloat4, 12 + 4 + 8 = 24 for kFloat2. The elements gather in the
// shared manager between Begin and End, so one layout has to be ended before the next is begun.
cKJAutoRefCount<cIVertexFormat> Layout(cVertexElement::tDataType texCoordType) {
    cVertexFormatsManager& manager = cVertexFormatsManager::Instance();
    manager.BeginVertexFormat();
    manager.AddElement(0, cVertexElement::kFloat3, nVertexElementID::kPosition, 0);
    manager.AddElement(0, cVertexElement::kColorARGB, nVertexElementID::kColor, 0);
    manager.AddElement(0, texCoordType, nVertexElementID::kTexCoord, 0);
    cKJAutoRefCount<cIVertexFormat> format;
    manager.EndVertexFormat(format.AsPPTypeParam());
    return format;
}

void BM_CopyVertexData(benchmark::State& state) {
    auto source = Layout(cVertexElement::kFloat4);
    auto dest = Layout(cVertexElement::kFloat2);
    std::vector<uint8_t> from(size_t{source->ComponentDataSize(0)} * kVertices, 7);
    std::vector<uint8_t> to(size_t{dest->ComponentDataSize(0)} * kVertices);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            nKJGraphic4::CopyVertexData(from.data(), 0, source, 0, to.data(), 0, dest, 0, kVertices));
        benchmark::ClobberMemory();
    }
    // Counts the bytes written, 24 * 100,000 = 2,400,000 a pass, rather than the 3,200,000 of the
    // source, to match the memcpy benchmark.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.size()));
}
BENCHMARK(BM_CopyVertexData);

void BM_CopyVertexData_Memcpy(benchmark::State& state) {
    // 24 and 32 are the two Layout sizes written out by hand and have to follow any change to its
    // elements. The copy is one contiguous run, so it reads just the first 2,400,000 of the
    // 3,200,000 source bytes.
    const size_t bytes = size_t{24} * kVertices;
    std::vector<uint8_t> from(size_t{32} * kVertices, 7);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_CopyVertexData_Memcpy);

std::vector<uint32_t> IDKeys() {
    std::vector<uint32_t> keys;
    for (int i = 0; i < kNumListedPixelFormats; ++i) {
        keys.push_back(ListedPixelFormats()[i]->FormatID());
    }
    for (uint32_t unknown : {0u, 1u, 19u, 99u, 0xFFFFFFFFu, 0x12345678u, 200u, 118u}) {
        keys.push_back(unknown);
    }
    return keys;
}

void BM_FromID(benchmark::State& state) {
    const std::vector<uint32_t> keys = IDKeys();
    const cIPixelFormatsManager& manager = cPixelFormatsManagerDX::Instance();
    for (auto _ : state) {
        for (uint32_t key : keys) {
            benchmark::DoNotOptimize(manager.FromID(key));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}
BENCHMARK(BM_FromID);

void BM_FromID_UnorderedMap(benchmark::State& state) {
    const std::vector<uint32_t> keys = IDKeys();
    std::unordered_map<uint32_t, cIPixelFormat*> map;
    for (int i = 0; i < kNumListedPixelFormats; ++i) {
        map.emplace(ListedPixelFormats()[i]->FormatID(), ListedPixelFormats()[i]);
    }
    // Fetched once before the loop, so a miss is charged for the failed find and not for this
    // call.
    cIPixelFormat* unknown = PixelFormatUnknownObject();
    for (auto _ : state) {
        for (uint32_t key : keys) {
            auto found = map.find(key);
            benchmark::DoNotOptimize(found == map.end() ? unknown : found->second);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}
BENCHMARK(BM_FromID_UnorderedMap);

struct cLayout {
    int32_t bpp, a, r, g, b;
};

std::vector<cLayout> LayoutKeys() {
    std::vector<cLayout> keys;
    for (int i = 0; i < kNumListedPixelFormats; ++i) {
        cIPixelFormat* format = ListedPixelFormats()[i];
        if (format->TypeIID() == cIPixelFormatARGB::kIID) {
            const auto* argb = PixelFormatAs<cIPixelFormatARGB>(format);
            keys.push_back({argb->BitsPerPixel(), argb->NumAlphaBits(), argb->NumRedBits(), argb->NumGreenBits(),
                            argb->NumBlueBits()});
        }
    }
    // These have to stay last and stay three: BM_PixelFormatARGB_UnorderedMap leaves the final
    // three keys out of its map so that they miss.
    keys.push_back({16, 1, 5, 5, 4});
    keys.push_back({32, 2, 10, 10, 9});
    keys.push_back({8, 0, 8, 0, 0});
    return keys;
}

// Gives each field its own byte, with bpp lowest: {16, 1, 5, 5, 4} becomes 0x0405050110. The
// uint8_t cast keeps a field from spilling into its neighbours, so values must lie in 0 to 255 or
// two layouts could share a key. Widening to 64 bits comes before the shift because blue starts at
// bit 32.
uint64_t Pack(const cLayout& l) {
    return uint64_t(uint8_t(l.bpp)) | uint64_t(uint8_t(l.a)) << 8 | uint64_t(uint8_t(l.r)) << 16 |
           uint64_t(uint8_t(l.g)) << 24 | uint64_t(uint8_t(l.b)) << 32;
}

void BM_PixelFormatARGB(benchmark::State& state) {
    const std::vector<cLayout> keys = LayoutKeys();
    const cIPixelFormatsManager& manager = cPixelFormatsManagerDX::Instance();
    for (auto _ : state) {
        for (const cLayout& k : keys) {
            benchmark::DoNotOptimize(manager.PixelFormatARGB(k.bpp, k.a, k.r, k.g, k.b));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}
BENCHMARK(BM_PixelFormatARGB);

void BM_PixelFormatARGB_UnorderedMap(benchmark::State& state) {
    const std::vector<cLayout> keys = LayoutKeys();
    std::unordered_map<uint64_t, cIPixelFormatARGB*> map;
    const cIPixelFormatsManager& manager = cPixelFormatsManagerDX::Instance();
    // Stops before the three extra keys. Adding to i, rather than subtracting from size(), avoids
    // unsigned wraparound on a short list.
    for (size_t i = 0; i + 3 < keys.size(); ++i) {
        const cLayout& k = keys[i];
        map.emplace(Pack(k), manager.PixelFormatARGB(k.bpp, k.a, k.r, k.g, k.b));
    }
    for (auto _ : state) {
        for (const cLayout& k : keys) {
            // Packing stays inside the timed loop because building the key is part of the map's
            // lookup cost.
            auto found = map.find(Pack(k));
            benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}
BENCHMARK(BM_PixelFormatARGB_UnorderedMap);

} // namespace

BENCHMARK_MAIN();
