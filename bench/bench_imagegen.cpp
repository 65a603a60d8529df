// The image-generation cache over the sample installation's user-data folder: a cache hit of a stored
// 128 x 128 picture against QVDecodeThumbnail of the same record alone (the bound), and saving then loading
// an index of 10,000 entries against fwrite and fread of the same 1,040,000 bytes (the bound).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/core/application/JQImageGenCache.h"
#include "draw/VXBuffer.h"
#include "family/common/QVThumbnail.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXFakeFrameWork.h"

namespace {

// Times a hit in the image-generation cache and a save and load of its index, each beside a bound
// that does only the decoding or the file work. All four benchmarks share one World, built on
// first use, whose constructor stores a single picture and enters it in the cache. The index
// benchmark replaces that entry with 10,000 altered copies and puts it back at the end, because
// the other cache benchmarks depend on it. The stdio bound takes nothing but a folder from the
// World.
constexpr uint32_t kSide = 128;
// At 104 bytes an entry, 10,000 entries make the 1,040,000 bytes that the stdio bound moves as
// well.
constexpr size_t kEntries = 10000;

// The result starts out empty and is filled only through QueryInterface, so a null record gives a
// null serial record.
cKJAutoRefCount<cIVXPersistDBSerialRecord> Serial(cIVXPersistDBRecord* record) {
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    if (record != nullptr) {
        record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam());
    }
    return serial;
}

// The sample installation with the cache package and one stored picture of a smooth gradient.
struct World {
    // Members are built in order of declaration, so framework must stay above sample, which is
    // constructed from it.
    vx::testing::FakeFrameWork framework;
    nQVPersistTest::SampleGamePersistence sample{framework};
    nPendra::cJQImageGenCache cache;
    nPendra::cJQImageGenData request;
    // Set only at the very end of the constructor. An early return leaves it false, and the cache
    // benchmarks then report an error instead of running on a half-built World.
    bool ok = false;

    World() {
        if (!sample.StartComponents()) {
            return;
        }
        sample.StartApplication();
        if (!sample.StartPersistence()) {
            return;
        }
        cache.LoadImageGenCache();
        cIQVPersistDBSegment* segment = cache.CacheSegment();
        if (segment == nullptr) {
            return;
        }
        cKJAutoRefCount<cIVXBuffer> picture(new cVXBuffer());
        if (!picture->Init(kSide, kSide,
                           cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)) ||
            !picture->Lock(cIVXBuffer::kLockPixels)) {
            return;
        }
        for (uint32_t y = 0; y < kSide; ++y) {
            for (uint32_t x = 0; x < kSide; ++x) {
                // With x and y at most 127, x * 2, y * 2 and x + y reach at most 254, so no
                // channel spills into its neighbour. For x = 10 and y = 20 the pixel is
                // 0xFF14281E.
                picture->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                  0xFF000000u | (x * 2) << 16 | (y * 2) << 8 | ((x + y) & 0xFF));
            }
        }
        picture->Unlock(cIVXBuffer::kLockPixels);
        request.imageKind = 1;
        request.itemKey = cVXPersistResourceKey(0xEBCF3E27, 0x7F00C001, 50);
        request.width = kSide;
        request.height = kSide;
        request.age = 8;
        request.gender = 1;
        request.categoryFlags = 1;
        request.outfitPart = 4;
        // The entry differs from the request only in its image key, which names the record created
        // below; the request itself never carries that key.
        nPendra::cJQImageGenData entry = request;
        entry.imageKey = cVXPersistResourceKey(0x856DDBAC, segment->GetDefaultGroupId(), 1, 0);
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        // The tests run left to right: the record is created, filled and closed, and only when all
        // three succeed is the entry added to the cache.
        if (!segment->AsIVXPersistDBSegment()->CreateNewRecord(entry.imageKey, record.AsPPTypeParam()) ||
            !nQVCommon::QVEncodeThumbnail(Serial(record), picture) || !record->Close()) {
            return;
        }
        cache.GetIGenArray(entry.itemKey).push_back(entry);
        ok = true;
    }
};

World& TheWorld() {
    // The library may call a benchmark function several times while it looks for an iteration
    // count; the static keeps the set-up to one run. The object is never deleted, so nothing is
    // torn down at exit.
    static World* sWorld = new World();
    return *sWorld;
}

void CacheHit128(benchmark::State& state) {
    World& world = TheWorld();
    if (!world.ok) {
        state.SkipWithError("the sample installation could not be set up");
        return;
    }
    for (auto _ : state) {
        // Declared inside the loop, so each pass begins with an empty pointer and gives up its
        // reference before the next one.
        cKJAutoRefCount<cIVXBuffer> picture;
        // A true result from GetImage counts as a failure here, unlike the other calls of this
        // benchmark file, where false does.
        if (world.cache.GetImage(world.request, false, picture.AsPPTypeParam(), 0) || picture == nullptr) {
            state.SkipWithError("not a hit");
            return;
        }
    }
}
BENCHMARK(CacheHit128);

// The bound: the stored record decoded into a new buffer, the record kept open.
void DecodeThumbnailAlone(benchmark::State& state) {
    World& world = TheWorld();
    if (!world.ok) {
        state.SkipWithError("the sample installation could not be set up");
        return;
    }
    const nPendra::cJQImageGenData& entry = world.cache.Entries().begin()->second[0];
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (!world.cache.CacheSegment()->AsIVXPersistDBSegment()->OpenRecord(
            entry.imageKey, record.AsPPTypeParam(), cIVXPersistDBSegment::kAccessRead)) {
        state.SkipWithError("no record");
        return;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial = Serial(record);
    for (auto _ : state) {
        // One open record serves all passes, so each has to go back to the start before decoding.
        serial->SeekAbsolute(0);
        cKJAutoRefCount<cIVXBuffer> picture(new cVXBuffer());
        if (!nQVCommon::QVDecodeThumbnail(serial, picture, 9)) {
            state.SkipWithError("not decoded");
            return;
        }
    }
    record->Close();
}
BENCHMARK(DecodeThumbnailAlone);

void SaveAndLoad10000Entries(benchmark::State& state) {
    World& world = TheWorld();
    if (!world.ok) {
        state.SkipWithError("the sample installation could not be set up");
        return;
    }
    // Every entry refers to the stored picture, so that every one is saved.
    const nPendra::cJQImageGenData stored = world.cache.Entries().begin()->second[0];
    auto& entries = world.cache.GetIGenArray(stored.itemKey);
    entries.clear();
    for (size_t i = 0; i < kEntries; ++i) {
        nPendra::cJQImageGenData entry = stored;
        // Widths run from 1 to 4096 and start again: i = 4095 gives 4096 and i = 4096 gives 1.
        // They are never zero and fit 16 bits.
        entry.width = static_cast<uint16_t>(1 + i % 4096);
        entries.push_back(entry);
    }
    for (auto _ : state) {
        world.cache.SaveImageGenCache();
        world.cache.LoadImageGenCache();
        // The count is checked on every pass, so a save or load that drops entries cannot pass for
        // a fast one.
        if (world.cache.Entries().begin()->second.size() != kEntries) {
            state.SkipWithError("the entries did not come back");
            return;
        }
    }
    // Loading made the vector anew.
    auto& kept = world.cache.GetIGenArray(stored.itemKey);
    // After loading, the first element has width 1 from the loop above. Assigning the copy brings
    // back width 128, which the request of the cache-hit benchmark asks for.
    kept.resize(1);
    kept[0] = stored;
}
BENCHMARK(SaveAndLoad10000Entries)->Unit(benchmark::kMillisecond);

// The bound: the same bytes written to a file and read back through stdio.
void FwriteAndFread1040000Bytes(benchmark::State& state) {
    World& world = TheWorld();
    const std::string path = world.sample.Layout().userDataDir + "bench_imagegen.bin";
    // Both buffers are allocated before the loop, so the passes measure file work and not
    // allocation.
    std::vector<uint8_t> bytes(kEntries * nPendra::kImageGenEntrySize, 0x5A);
    std::vector<uint8_t> back(bytes.size());
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
            state.SkipWithError("not written");
            return;
        }
        // Closing flushes what stdio still buffers, so the whole file can be read back through the
        // second handle.
        std::fclose(out);
        FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr || std::fread(back.data(), 1, back.size(), in) != back.size()) {
            state.SkipWithError("not read");
            return;
        }
        std::fclose(in);
        benchmark::DoNotOptimize(back.data());
    }
    std::remove(path.c_str());
}
BENCHMARK(FwriteAndFread1040000Bytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
