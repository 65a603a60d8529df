// Image data against its peers, in one run: a 1024 x 1024 ARGB8888 image with 11 levels stored in a
// package and loaded through the resource manager,
// - against reading the same record's bytes into one buffer (the physical bound),
// - against libpng's png_read_image of the top level stored as a PNG,
// - and loaded with the reduction setting at 2, which skips the two largest levels unread.
#include <benchmark/benchmark.h>

#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cImageData;

// Shared by the stored image, the PNG conversion, the libpng row buffers and the expected widths
// in Load, so one change carries through all of them.
constexpr uint32_t kSide = 1024;
// A full mip chain for kSide: halving 1024 ten times reaches 1, which makes 11 levels. It has to
// change together with kSide.
constexpr uint32_t kLevels = 11;
constexpr const char* kName = "bench_txtr";

// Makes the scene graph classes creatable through COM by copying the creators of two class tables
// into the director. Everything happens in the constructor, so an instance is complete before it
// is handed to AddDirector.
class cBenchDirector : public cKJCOMDllDirector {
public:
    cBenchDirector() {
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                // Classes marked as persisted are also registered with the binary reader, in
                // addition to their creator.
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0B20; }
};

// The framework, the package with the stored image, the resource manager over it and the PNG of the top
// level, made once for the whole run.
struct tStore {
    // Declared first and therefore destroyed last, after the reference-counted members below have
    // let go of their objects.
    vx::testing::FakeFrameWork framework;
    std::filesystem::path folder;
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment;
    cKJAutoRefCount<cVXPersistResourceManager> manager;
    cKJAutoRefCount<nVXSceneGraph::cSceneGraphFactory> factory;
    cKJAutoRefCount<cVXPropertyManager> properties;
    cVXPersistResourceKey key;
    std::vector<uint8_t> png;
    // Stays false after every early return in the constructor; Load checks it before touching the
    // manager.
    bool ready = false;

    // Builds the store step by step and returns at the first failure instead of throwing, leaving
    // ready false. The image is filled in memory, serialized into the segment, unregistered from
    // the manager, and then its top level is encoded as the PNG.
    tStore() {
        // Static because AddDirector is given its address, which must stay valid after this
        // constructor returns.
        static cBenchDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        framework.COM().RealInit();
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        pool->Init();
        // The process id keeps the folders of simultaneous runs apart, and the destructor deletes
        // the whole folder.
        folder = std::filesystem::temp_directory_path() / ("vx_bench_imagedata_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        segment = new cVXDBSegmentPackedFile();
        manager = new cVXPersistResourceManager();
        properties = new cVXPropertyManager();
        // Short-circuit evaluation keeps the order: the segment is initialised, given its path and
        // opened before either service is added.
        if (!segment->Init() || !segment->SetPath(cKJString((folder / "images.package").c_str())) ||
            !segment->Open(true, true) || !framework.AddSystemService(manager) ||
            !framework.AddSystemService(properties)) {
            return;
        }
        KJ::ResetServiceCaches();
        manager->RegisterDBSegment(segment);
        factory = nVXSceneGraph::cSceneGraphFactory::Instance();
        factory->RegisterAsObjectFactory(cImageData::kCLSID);
        factory->RegisterAsObjectFactory(nVXSceneGraph::cLevelInfo::kCLSID);
        // Built from the same kName that SetNameAndSegment receives below, so that loads by this
        // key find the serialized record.
        nKJSceneGraph::CreateKeyFromName(&key, kName, 0, nullptr);

        cKJAutoRefCount<cImageData> image(new cImageData());
        image->Init(kSide, kSide, kLevels, cIImageData::kFormatARGB8888, 1.0f, 1);
        // The fixed seed gives the same pixels, and so the same PNG input, on every run.
        std::mt19937 random(5);
        for (uint32_t level = 0; level < image->NumMipLevels(); ++level) {
            uint8_t* bytes = image->PixelData(level);
            // Smooth gradients with a little noise, so that the PNG is neither trivial nor incompressible.
            for (uint32_t y = 0; y < image->Height(level); ++y) {
                for (uint32_t x = 0; x < image->Width(level); ++x) {
                    // Rows are stepped by Pitch, not by width times 4, so this loop also holds for
                    // padded rows.
                    uint8_t* pixel = bytes + size_t{y} * image->Pitch(level) + size_t{x} * 4;
                    // The cast wraps modulo 256, so the ramp repeats four times across the top
                    // level: x = 255 with noise 3 gives 258, stored as 2.
                    pixel[0] = static_cast<uint8_t>(x + (random() & 3));
                    pixel[1] = static_cast<uint8_t>(y + (random() & 3));
                    pixel[2] = static_cast<uint8_t>((x + y) / 2);
                    pixel[3] = 255;
                }
            }
        }
        if (!image->SetNameAndSegment(kName, segment)) {
            return;
        }
        image->SetDirty(true);
        if (!image->Serialize()) {
            return;
        }
        // Takes the freshly written image out of the manager, so that the first timed load does
        // not start with it registered.
        manager->UnregisterResource(key);
        png = EncodePNG(image->PixelData(0));
        ready = !png.empty();
    }
    // Also runs at exit for a store whose constructor returned early; segment, manager and
    // properties are all created before the first such return, so they are not null here.
    ~tStore() {
        factory = nullptr;
        manager->UnregisterDBSegment(segment);
        manager->Shutdown();
        framework.RemoveSystemService(manager);
        framework.RemoveSystemService(properties);
        segment->Close();
        segment->Shutdown();
        // The error_code overload reports a failed removal through its argument, so a filesystem
        // error does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The top level as an RGBA PNG (the bytes of an ARGB8888 pixel are blue, green, red, alpha).
    static std::vector<uint8_t> EncodePNG(const uint8_t* argb) {
        // Reads kSide * kSide * 4 contiguous bytes, so the source rows must have no padding. Bytes
        // 10, 20, 30, 255 become 30, 20, 10, 255.
        std::vector<uint8_t> rgba(size_t{kSide} * kSide * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = argb[i + 2];
            rgba[i + 1] = argb[i + 1];
            rgba[i + 2] = argb[i];
            rgba[i + 3] = argb[i + 3];
        }
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With a null buffer libpng only computes the size needed; the second call writes the data
        // and updates size to the bytes really used, to which the vector is then trimmed.
        if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
            return {};
        }
        std::vector<uint8_t> out(size);
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
            return {};
        }
        out.resize(size);
        return out;
    }

    // The setting lives in the shared property manager and outlasts the call, so Load puts it back
    // to 0 when it finishes.
    void SetReduction(uint32_t levels) {
        properties->SetValue(ibasic_string<char>("imageDataSizeReductionOnLoad"), AnyUint32(levels));
    }
};

// Built on first use and then shared; the benchmarks call this ahead of their timing loops, so the
// set-up is not measured.
tStore& Store() {
    static tStore sStore;
    return sStore;
}

// Times a complete cycle of load, width check, release and unregister. The expected top width
// shows that the reduction took effect.
void Load(benchmark::State& state, uint32_t reduction, uint32_t expectedTop) {
    tStore& store = Store();
    if (!store.ready) {
        state.SkipWithError("the package could not be made");
        return;
    }
    store.SetReduction(reduction);
    for (auto _ : state) {
        void* out = nullptr;
        if (!store.manager->GetResource(store.key, cIImageData::kIID, &out, 0, nullptr) || out == nullptr) {
            state.SkipWithError("the image did not load");
            break;
        }
        auto* image = static_cast<cIImageData*>(out);
        if (image->Width(0) != expectedTop) {
            state.SkipWithError("the image has the wrong size");
        }
        benchmark::DoNotOptimize(image->PixelData(0));
        image->Release();
        // Without this the next iteration would ask for a key that is still registered. Its cost
        // is part of the measured time.
        store.manager->UnregisterResource(store.key);
    }
    store.SetReduction(0);
}

void ImageData_LoadThroughResourceManager(benchmark::State& state) {
    Load(state, 0, kSide);
}
BENCHMARK(ImageData_LoadThroughResourceManager)->Unit(benchmark::kMillisecond);

void ImageData_LoadWithReductionTwo(benchmark::State& state) {
    // Skipping two levels halves the width twice, 1024 to 512 to 256, hence kSide / 4.
    Load(state, 2, kSide / 4);
}
BENCHMARK(ImageData_LoadWithReductionTwo)->Unit(benchmark::kMillisecond);

void Peer_ReadRecordBytes(benchmark::State& state) {
    tStore& store = Store();
    const uint32_t size = store.segment->GetRecordSize(store.key);
    for (auto _ : state) {
        // Allocated anew in each iteration, so allocation counts towards the time; this form of
        // new leaves the bytes uninitialised, so no clearing is added.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
        uint32_t read = size;
        if (!store.segment->ReadRecord(store.key, buffer.get(), read)) {
            state.SkipWithError("the record could not be read");
            break;
        }
        benchmark::DoNotOptimize(buffer.get());
    }
    state.counters["bytes"] = size;
}
BENCHMARK(Peer_ReadRecordBytes)->Unit(benchmark::kMillisecond);

// Read cursor over a PNG held in memory. It borrows the vector, which must outlive the decode.
struct tPNGSource {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<tPNGSource*>(png_get_io_ptr(png));
    if (source->at + count > source->bytes->size()) {
        // png_error does not return: it jumps to the setjmp point in Peer_LibpngReadImage, so the
        // copy below runs only when all the requested bytes are there.
        png_error(png, "read past the end");
    }
    std::memcpy(out, source->bytes->data() + source->at, count);
    source->at += count;
}

void Peer_LibpngReadImage(benchmark::State& state) {
    tStore& store = Store();
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        tPNGSource source{&store.png, 0};
        // Both vectors are constructed before setjmp, so a jump back from libpng skips no
        // constructor and the break still destroys them. Allocating and zero-filling them is
        // inside the timed loop.
        std::vector<uint8_t> pixels(size_t{kSide} * kSide * 4);
        std::vector<png_bytep> rows(kSide);
        for (uint32_t y = 0; y < kSide; ++y) {
            rows[y] = pixels.data() + size_t{y} * kSide * 4;
        }
        if (setjmp(png_jmpbuf(png)) != 0) {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &source, ReadFromMemory);
        // No transformations are requested because the PNG was written as 8-bit RGBA, so each
        // decoded row fills exactly kSide * 4 bytes.
        png_read_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["bytes"] = static_cast<double>(store.png.size());
}
BENCHMARK(Peer_LibpngReadImage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
