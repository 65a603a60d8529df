// The render services of the cameras library against their bounds, in one run:
// - 10,000 AllocateRect / ReleaseRect pairs of mixed sizes on the render-target texture manager's
//   existing pages (a windowed device of the emulation on llvmpipe) against nKJGraphic4::cPage alone doing
//   the same packing over pages of the same sizes, first fit in page order;
// - the texture recipe's WriteTo and ReadFrom (the binary persist writer and reader over a record in
//   memory) of four 256 KiB layers against memcpy of the same bytes.
// Needs a display: run under xvfb-run -a.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchGraphicsFrameWork.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVRenderTargetTextureManager.h"
#include "family/cameras/QVTextureRecipeImageData.h"
#include "family/cameras/tests/QVRenderServicesTestSupport.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4Page.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/VXResManCOMDirector.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

using namespace nVXGraphic4;

namespace {

// The graphics module with a windowed device current, the scene graph's string pool and texture manager,
// and the cameras' classes; made once.
struct Module {
    vx::bench::GraphicsFrameWork* framework = nullptr;
    cGraphicSystemDX* system = nullptr;
    // Becomes true only after the device was found, set up and reported operational. It stays
    // false after the early return in the constructor, and the manager benchmark then skips
    // itself.
    bool ready = false;

    // Order matters here: the directors go in first, since the class lookups made later through
    // VXCOM depend on them. The string pool and the textures service follow, then the graphic
    // system, and the device comes last.
    Module() {
        static vx::bench::InstalledSDLHost sHost;
        // Static storage, because AddDirector is given its address and the director has to outlive
        // this constructor.
        static nQVRenderServicesTest::cSceneGraphClassesDirector sDirector(0x7E5C0D46, true);
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetQVCameraCOMDirector());
        framework = new vx::bench::GraphicsFrameWork();
        // One pool object fills both cache slots, so code that reads either slot works with the
        // same strings.
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        pool->Init();
        framework->AddSystemService(new nQVRenderServicesTest::cTexturesSystem());
        system = vx::bench::StartGraphicSystem(*framework, 800, 600);
        // Without a graphic system nothing below can run: ready stays false and the texture
        // manager is not initialised.
        if (system == nullptr) {
            return;
        }
        cDeviceSetupParam param;
        param.backbufferFormat = cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
        param.backbufferCount = 1;
        cDeviceDX* device = system->DeviceDX(system->CurrentDeviceNum());
        // The tests short-circuit, so Setup is called only on a device that exists and
        // IsOperational only after Setup succeeded.
        ready = device != nullptr && device->Setup(param) && device->IsOperational();
        nVXSceneGraph::cTextureManager::Instance()->Init();
    }
};

// The first caller builds the module, before its timing loop. The object is never deleted, so no
// teardown of the device runs at exit.
Module& TheModule() {
    static auto* module = new Module();
    return *module;
}

constexpr int kPairs = 10000;
// Rectangles live this many pairs before they are given back.
constexpr int kLive = 64;
// Both packing benchmarks use this count, and the manager benchmark also checks that the count has
// not changed at the end.
constexpr int kPages = 2;
// With kLive rectangles of the largest size, 64 x 128 x 128 = 1,048,576 texels, the live set has
// exactly the area of one 1024 x 1024 page. The second page leaves room for what fragmentation
// wastes.
constexpr int kPageSide = 1024;

// The sides are unsigned as cPage is given them here; the manager benchmark casts them to int32_t
// for its own AllocateRect.
struct Size {
    uint32_t width;
    uint32_t height;
};

// Mixed sizes from 8 to 128 texels a side, the same for both benchmarks.
const std::vector<Size>& Sizes() {
    // The lambda runs once, on the first call. Both benchmarks call Sizes() before their loops, so
    // making the list is not timed.
    static const std::vector<Size> sSizes = [] {
        constexpr uint32_t kSides[] = {8, 16, 24, 32, 48, 64, 96, 128};
        std::vector<Size> sizes;
        // A fixed seed gives the same sequence in each run, which keeps results comparable.
        uint32_t state = 12345;
        for (int i = 0; i < kPairs; ++i) {
            // A linear congruential step; the unsigned arithmetic wraps modulo 2^32 by definition.
            // From 12345 the first step gives 87,628,868.
            state = state * 1664525u + 1013904223u;
            // Width and height come from separate bits above the lowest ones, which repeat quickly
            // in such a generator. The mask 7 matches the eight entries of kSides. For 87,628,868,
            // bits 8 to 10 give index 4 and bits 16 to 18 give index 1, so the first rectangle is
            // 48 x 16.
            sizes.push_back({kSides[(state >> 8) & 7], kSides[(state >> 16) & 7]});
        }
        return sizes;
    }();
    return sSizes;
}

// A manager whose pages (kind 0, kPageSide a side) exist and are empty.
cKJAutoRefCount<cQVRenderTargetTextureManager> ManagerWithPages() {
    // Stays null when the class cannot be created, and the caller tests for that before it uses
    // the manager.
    cKJAutoRefCount<cQVRenderTargetTextureManager> manager;
    void* out = nullptr;
    if (!VXCOM()->GetClassObject(cQVRenderTargetTextureManager::kCLSID, cIQVRenderTargetTextureManager::kIID,
                                 &out)) {
        return manager;
    }
    // The void pointer holds the address of the interface, so it is cast back to the interface
    // first. Only then can the second cast adjust it to the start of the class.
    manager = static_cast<cQVRenderTargetTextureManager*>(static_cast<cIQVRenderTargetTextureManager*>(out));
    // Gives back the reference that GetClassObject handed out, now that the smart pointer has its
    // own.
    static_cast<cIQVRenderTargetTextureManager*>(out)->Release();
    manager->Init();
    std::vector<cQVRenderTargetRectID> whole;
    // A rectangle as large as a page leaves no room beside it, so the next request needs another
    // page. All of them are held until the loop ends, since releasing one early could let the same
    // page serve twice.
    for (int i = 0; i < kPages; ++i) {
        whole.push_back(manager->AllocateRect(kPageSide, kPageSide, 0));
    }
    for (const cQVRenderTargetRectID& id : whole) {
        manager->ReleaseRect(id);
    }
    return manager;
}

void BM_ManagerAllocateRelease(benchmark::State& state) {
    if (!TheModule().ready) {
        state.SkipWithError("no device: run under xvfb-run -a");
        return;
    }
    cKJAutoRefCount<cQVRenderTargetTextureManager> manager = ManagerWithPages();
    // Checks that the preparation gave exactly kPages pages, because the comparison with the bare
    // packers depends on equal page counts.
    if (manager == nullptr || manager->Pages().size() != kPages) {
        state.SkipWithError("the pages were not made");
        return;
    }
    const std::vector<Size>& sizes = Sizes();
    std::vector<cQVRenderTargetRectID> live(kLive);
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            // The slots form a ring: pair 64 gives back the rectangle of pair 0. 10,000 is 156 x
            // 64 + 16, so at the end of an iteration slot 0 holds the rectangle of pair 9,984, and
            // the next iteration gives that one back first.
            cQVRenderTargetRectID& slot = live[static_cast<size_t>(i % kLive)];
            if (slot.page >= 0) {
                // Releasing before allocating keeps the number of live rectangles at kLive or
                // below.
                manager->ReleaseRect(slot);
            }
            // The last argument is the same kind, 0, that the pages were made with.
            slot = manager->AllocateRect(static_cast<int32_t>(sizes[static_cast<size_t>(i)].width),
                                         static_cast<int32_t>(sizes[static_cast<size_t>(i)].height), 0);
            benchmark::DoNotOptimize(slot);
        }
    }
    // The ring still holds rectangles when the timing ends. They go back here, untimed, before the
    // manager is shut down.
    for (cQVRenderTargetRectID& slot : live) {
        if (slot.page >= 0) {
            manager->ReleaseRect(slot);
        }
    }
    // A higher count means that some request did not fit the existing pages, so the time would
    // include making a page.
    if (manager->Pages().size() != kPages) {
        state.SkipWithError("the pairs made new pages");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPairs);
    // Read after the releases above, so it counts the nodes of page 0 once the ring has been
    // emptied.
    state.counters["nodes"] = static_cast<double>(manager->Pages()[0].packer.Nodes().size());
    state.counters["width"] = manager->Pages()[0].width;
    // Comes last, because the counters above still read the manager's pages.
    manager->Shutdown();
}
BENCHMARK(BM_ManagerAllocateRelease)->Unit(benchmark::kMicrosecond);

// The bound: the same sequence on the packers alone, first fit over the pages in order.
void BM_PageAllocateFree(benchmark::State& state) {
    // The pages are made once and keep their state across iterations, as the manager's pages do.
    std::vector<nKJGraphic4::cPage> pages(kPages);
    for (nKJGraphic4::cPage& page : pages) {
        page.Initialize(kPageSide, kPageSide);
    }
    // A packer's node number means something only within its own page, so both are kept. A page of
    // -1 marks an empty slot.
    struct Slot {
        int32_t page = -1;
        int32_t node = -1;
    };
    const std::vector<Size>& sizes = Sizes();
    std::vector<Slot> live(kLive);
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            Slot& slot = live[static_cast<size_t>(i % kLive)];
            if (slot.page >= 0) {
                pages[static_cast<size_t>(slot.page)].FreeRect(slot.node);
            }
            // Cleared before the search, so a rectangle that fits on no page leaves an empty slot
            // and the old node is not freed a second time.
            slot = {};
            for (size_t p = 0; p < pages.size(); ++p) {
                const int32_t node = pages[p].AllocateRect(sizes[static_cast<size_t>(i)].width,
                                                           sizes[static_cast<size_t>(i)].height);
                // The packer answers -1 when the rectangle does not fit, and the search then goes
                // on to the next page.
                if (node != -1) {
                    slot = {static_cast<int32_t>(p), node};
                    break;
                }
            }
            benchmark::DoNotOptimize(slot);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPairs);
    // The last rectangles of the ring are still allocated at this point, so the count includes
    // their nodes.
    state.counters["nodes"] = static_cast<double>(pages[0].Nodes().size());
}
BENCHMARK(BM_PageAllocateFree)->Unit(benchmark::kMicrosecond);

constexpr uint32_t kLayers = 4;
// 262,144 bytes, which is four bytes for each texel of the 256 x 256 layers added below. Four
// layers make 1 MiB per iteration.
constexpr uint32_t kLayerBytes = 256 * 1024;

std::vector<uint8_t> LayerBytes(uint32_t layer) {
    std::vector<uint8_t> bytes(kLayerBytes);
    for (uint32_t i = 0; i < kLayerBytes; ++i) {
        // The layer number shifts the pattern, so layers read back in the wrong order would not
        // compare equal: byte 0 is 0, 7, 14 and 21 for layers 0 to 3. The cast keeps the low eight
        // bits, so byte 10 of layer 2 is 324 - 256 = 68.
        bytes[i] = static_cast<uint8_t>(i * 31 + layer * 7);
    }
    return bytes;
}

void BM_RecipeWriteRead(benchmark::State& state) {
    // Called for the class registration it does. The ready flag is not tested, as the round trip
    // runs through a record in memory.
    TheModule();
    cKJAutoRefCount<cQVTextureRecipeImageData> recipe = nQVRenderServicesTest::NewRecipe();
    if (recipe == nullptr) {
        state.SkipWithError("no recipe class");
        return;
    }
    recipe->SetSizeAndFormat(512, 512, 1);
    for (uint32_t layer = 0; layer < kLayers; ++layer) {
        const std::vector<uint8_t> bytes = LayerBytes(layer);
        recipe->AddLayer(256, 256, 1, bytes.data(), kLayerBytes);
    }
    // Writer, reader and record are made once and reused, so their construction is not timed.
    cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
    cKJAutoRefCount<cVXPersistBinaryReader> reader(new cVXPersistBinaryReader());
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    // Both stream interfaces belong to the same record, and the smart pointer above keeps it alive
    // while these plain pointers are in use.
    cIVXOStream* output = record.operator->();
    cIVXIStream* input = record.operator->();
    cKJAutoRefCount<cQVTextureRecipeImageData> last;
    for (auto _ : state) {
        // Empties the record, so nothing of the previous iteration can remain behind the new
        // bytes.
        record->SetSize(0);
        record->SeekAbsolute(0);
        if (!writer->WriteRoot(recipe, output, nullptr)) {
            state.SkipWithError("the recipe was not written");
            return;
        }
        // Back to the start, where the recipe was written, before reading it.
        record->SeekAbsolute(0);
        // A new recipe in each iteration, so its creation is part of the measured time.
        cKJAutoRefCount<cQVTextureRecipeImageData> back = nQVRenderServicesTest::NewRecipe();
        if (!reader->ReadRoot(back, input, nullptr) || back->NumLayers() != kLayers) {
            state.SkipWithError("the recipe was not read");
            return;
        }
        benchmark::DoNotOptimize(back->Layer(kLayers - 1).bytes.data());
        // Keeps the newest result alive, so the full comparison can wait until the timing is over.
        last = back;
    }
    // What was read is what was written.
    for (uint32_t layer = 0; layer < kLayers; ++layer) {
        // The vectors compare by length and content, so a layer that was cut short fails as well.
        if (last == nullptr || last->Layer(layer).bytes != recipe->Layer(layer).bytes) {
            state.SkipWithError("the layers read back differ");
            return;
        }
    }
    // Counts the payload once, though it is both written and read, to give the same figure per
    // iteration as the memcpy bound.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLayers * kLayerBytes);
}
BENCHMARK(BM_RecipeWriteRead)->Unit(benchmark::kMicrosecond);

// The bound: the layers' bytes copied once.
void BM_MemcpyLayers(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> layers;
    // Allocated and zero-filled before the loop, so the loop does nothing but copy.
    std::vector<std::vector<uint8_t>> copies(kLayers, std::vector<uint8_t>(kLayerBytes));
    for (uint32_t layer = 0; layer < kLayers; ++layer) {
        layers.push_back(LayerBytes(layer));
    }
    for (auto _ : state) {
        for (uint32_t layer = 0; layer < kLayers; ++layer) {
            std::memcpy(copies[layer].data(), layers[layer].data(), kLayerBytes);
        }
        // The pointer escapes and memory then counts as read, so the compiler cannot drop the
        // copies into that buffer as unused.
        benchmark::DoNotOptimize(copies.back().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLayers * kLayerBytes);
}
BENCHMARK(BM_MemcpyLayers)->Unit(benchmark::kMicrosecond);

} // namespace

// The module is made lazily, so a run filtered to the page and memcpy benchmarks does not open a
// device.
BENCHMARK_MAIN();
