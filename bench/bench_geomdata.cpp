// Mesh data against its peers, in one run:
// - the compactor without splitting on a 512 x 512 vertex grid in 16 components of 128 x 128 vertices
//   (16-bit indices address 65,536 vertices), each with its vertices shuffled, against meshoptimizer's
//   meshopt_optimizeVertexFetchRemap and meshopt_remapIndexBuffer on the same tiles;
// - a mesh of 65,535 vertices in four arrays (positions, normals, texture coordinates, colours) written
//   through the persist writer to a memory stream and read back through the persist reader, against memcpy
//   of the same number of bytes.
#include <benchmark/benchmark.h>

#include <meshoptimizer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "files/KJSerializableStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/geometry/VXSGCompactorBuilder.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using nVXSceneGraph::cCompactorBuilder;
using nVXSceneGraph::cGeometryDataContainer;
using nVXSceneGraph::cIGeometryDataContainer;

// Compares compaction with meshoptimizer and a persist round trip with a plain copy. MakeTiles
// supplies both compaction runs with the same index lists; MakeGridContainer packs them into one
// container, which is cloned for each pass, while the meshoptimizer run reads the tiles directly.
// For the round trip, MakeMesh builds the container and WrittenSize finds its stream length, which
// sets the size of the copy. Env has to be called before the writer is used, as both of those
// benchmarks do.
constexpr uint32_t kTileSide = 128;
constexpr uint32_t kTiles = 16;
// 16,384 vertices per tile, and 262,144 over all 16. Vertex numbers therefore count within a
// component, since the total would not fit 16-bit indices.
constexpr uint32_t kTileVertices = kTileSide * kTileSide;
constexpr uint32_t kMeshVertices = 65535;

// One tile: two triangles per grid cell over the shuffled vertex numbers.
struct tTile {
    // Each tile has 127 * 127 cells of 6 indices, 96,774 in all.
    std::vector<uint32_t> indices;
};

std::vector<tTile> MakeTiles() {
    // The fixed seed gives both benchmarks identical tiles. One generator runs on through the
    // tiles, so each gets its own shuffle.
    std::mt19937 random(42);
    std::vector<tTile> tiles(kTiles);
    for (tTile& tile : tiles) {
        std::vector<uint32_t> shuffled(kTileVertices);
        std::iota(shuffled.begin(), shuffled.end(), 0u);
        // Scatters grid neighbours over the vertex numbers, so renumbering by first use has real
        // work to do.
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (uint32_t y = 0; y + 1 < kTileSide; ++y) {
            for (uint32_t x = 0; x + 1 < kTileSide; ++x) {
                // The cell's corners: for x = 0, y = 0 these are entries 0, 1, 128 and 129. The
                // two triangles share the edge from b to c. Each grid point is a corner of some
                // cell, so no vertex is unused.
                const uint32_t a = shuffled[y * kTileSide + x];
                const uint32_t b = shuffled[y * kTileSide + x + 1];
                const uint32_t c = shuffled[(y + 1) * kTileSide + x];
                const uint32_t d = shuffled[(y + 1) * kTileSide + x + 1];
                tile.indices.insert(tile.indices.end(), {a, b, c, c, b, d});
            }
        }
    }
    return tiles;
}

// Adds one component and one triangle list per tile. Only index lists are stored; no element
// arrays are added, so the compactor has no vertex data to move here.
cKJAutoRefCount<cGeometryDataContainer> MakeGridContainer(const std::vector<tTile>& tiles) {
    cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
    std::vector<uint16_t> classList(kTileVertices);
    // An identity list: vertex i uses element i of the position class. The same list serves all
    // the components.
    std::iota(classList.begin(), classList.end(), uint16_t{0});
    for (uint32_t t = 0; t < kTiles; ++t) {
        const uint32_t component = container->AddMeshComponent();
        container->SetMeshComponentNumVertices(component, kTileVertices);
        container->SetVertexElementIndices(component, nVXSceneGraph::kGDPositionClass, classList.data(), kTileVertices);
        // Narrowing to 16 bits loses nothing, because the vertex numbers stop at 16,383.
        std::vector<uint16_t> indices(tiles[t].indices.begin(), tiles[t].indices.end());
        const uint32_t primitive = container->AddPrimitive(nVXSceneGraph::kGDTriangleList, "grid", component, -1);
        container->SetPrimitiveVertexIndices(primitive, indices.data(), static_cast<uint32_t>(indices.size()));
    }
    return container;
}

void Compact_VX(benchmark::State& state) {
    const std::vector<tTile> tiles = MakeTiles();
    const cKJAutoRefCount<cGeometryDataContainer> source = MakeGridContainer(tiles);
    cKJAutoRefCount<cCompactorBuilder> compactor(new cCompactorBuilder());
    compactor->SetSplitPrimitives(false);
    for (auto _ : state) {
        // The compactor changes the container it is given, so each pass needs a fresh clone of the
        // shuffled source. Cloning and releasing happen with the timer paused.
        state.PauseTiming();
        cIGeometryDataContainer* copy = nullptr;
        source->Clone(cIGeometryDataContainer::kIID, reinterpret_cast<void**>(&copy));
        state.ResumeTiming();
        compactor->ProcessGeometryData(copy);
        const uint32_t kept = copy->MeshComponentInfo(kTiles - 1).numVertices;
        state.PauseTiming();
        copy->Release();
        // All vertices are in use, so the count must still be 16,384. Only the last component is
        // checked.
        if (kept != kTileVertices) {
            state.SkipWithError("the compactor lost vertices");
            // SkipWithError only marks the run as failed, so the loop has to be left explicitly.
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTiles * kTileVertices);
}

void Compact_Meshopt(benchmark::State& state) {
    const std::vector<tTile> tiles = MakeTiles();
    std::vector<uint32_t> remap(kTileVertices);
    // One buffer sized from the first tile fits the others too, as their index counts are equal.
    std::vector<uint32_t> out(tiles[0].indices.size());
    for (auto _ : state) {
        for (const tTile& tile : tiles) {
            // Fills remap with a new number for each old vertex in order of first use; the next
            // call rewrites the indices through it. Tiles are handled one at a time, like the
            // components of the container.
            const size_t vertices =
                meshopt_optimizeVertexFetchRemap(remap.data(), tile.indices.data(), tile.indices.size(), kTileVertices);
            meshopt_remapIndexBuffer(out.data(), tile.indices.data(), tile.indices.size(), remap.data());
            benchmark::DoNotOptimize(vertices);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kTiles * kTileVertices);
}

struct Environment {
    Environment() {
        // The writer makes its surveyor through the component registry.
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        framework.COM().RealInit();
    }
    vx::testing::FakeFrameWork framework;
};

// Built on the first call and kept until the process ends, so the director is added only once
// however often the benchmarks run.
Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

cKJAutoRefCount<cGeometryDataContainer> MakeMesh() {
    cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
    container->SetKey(cVXPersistResourceKey(cGeometryDataContainer::kCLSID, 1, 2));
    std::vector<float> positions(3 * kMeshVertices);
    std::vector<float> normals(3 * kMeshVertices);
    std::vector<float> uvs(2 * kMeshVertices);
    std::vector<uint32_t> colours(kMeshVertices);
    for (uint32_t v = 0; v < kMeshVertices; ++v) {
        const float f = static_cast<float>(v);
        positions[3 * v] = f;
        positions[3 * v + 1] = -f;
        positions[3 * v + 2] = 0.5f * f;
        // The x and y parts keep the vector's initial zeros, so each normal is (0, 0, 1).
        normals[3 * v + 2] = 1.0f;
        uvs[2 * v] = f / kMeshVertices;
        uvs[2 * v + 1] = 1.0f - f / kMeshVertices;
        // Gives each vertex its own colour. v stays below 65,536, so only the low 16 bits change:
        // vertex 1 gets 0xFF8000FE.
        colours[v] = 0xFF8000FFu ^ v;
    }
    // Adds one array per call, in call order, so the colours become array 3, the one the read loop
    // looks at.
    auto add = [&](uint32_t id, nVXSceneGraph::tGDDataType type, const void* data, size_t bytes) {
        const uint32_t array = container->AddElementArray(id, 0, type, nVXSceneGraph::kGDVertexClass);
        container->SetElementArrayData(array, kMeshVertices, data, static_cast<uint32_t>(bytes), nullptr, 0);
    };
    add(0x5B830781, nVXSceneGraph::kGDVector3f, positions.data(), 4 * positions.size());
    add(0x3B83078B, nVXSceneGraph::kGDVector3f, normals.data(), 4 * normals.size());
    add(0xBB8307AB, nVXSceneGraph::kGDVector2f, uvs.data(), 4 * uvs.size());
    add(cIGeometryDataContainer::kColourIdentifier, nVXSceneGraph::kGDUInt32, colours.data(), 4 * colours.size());
    return container;
}

// Writes the container once to measure it, so the result includes whatever the writer stores
// besides the arrays. The arrays alone take 36 bytes per vertex, or 2,359,260 bytes.
size_t WrittenSize(cGeometryDataContainer* container) {
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
    writer->WriteRoot(container, stream->AsIVXOStream(), nullptr);
    return stream->GetCurrentSize();
}

void MeshWriteRead_VX(benchmark::State& state) {
    Env();
    const cKJAutoRefCount<cGeometryDataContainer> mesh = MakeMesh();
    const size_t bytes = WrittenSize(mesh);
    // The writer and reader are reused over the iterations, while the streams and the target
    // container are new each time, so their allocation is part of the measured time.
    cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
    cKJAutoRefCount<cVXPersistBinaryReader> reader(new cVXPersistBinaryReader());
    for (auto _ : state) {
        cKJAutoRefCount<cKJSerializableStream> out(new cKJSerializableStream());
        cKJAutoRefCount<cKJSerializableStream> in(new cKJSerializableStream());
        cKJAutoRefCount<cGeometryDataContainer> copy(new cGeometryDataContainer());
        // The same key as the one MakeMesh gives the source.
        copy->SetKey(cVXPersistResourceKey(cGeometryDataContainer::kCLSID, 1, 2));
        if (!writer->WriteRoot(mesh, out->AsIVXOStream(), nullptr)) {
            state.SkipWithError("the mesh did not write");
            break;
        }
        // Hands the written bytes to the input stream. The output stream is declared first and so
        // is destroyed last, which keeps its buffer alive during the read.
        in->SetVoid(out->GetDataStart(), out->GetCurrentSize());
        // Success also requires all four arrays to have arrived.
        if (!reader->ReadRoot(copy, in->AsIVXIStream(), nullptr) || copy->NumElementArrays() != 4) {
            state.SkipWithError("the mesh did not read");
            break;
        }
        benchmark::DoNotOptimize(copy->ElementArrayInfo(3).numElements);
    }
    // Counts the stream size once per round trip, although it is both written and read; the copy
    // below counts its size once as well.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void MeshWriteRead_Memcpy(benchmark::State& state) {
    // Needed here too, because WrittenSize uses the writer.
    Env();
    const size_t bytes = WrittenSize(MakeMesh());
    std::vector<uint8_t> source(bytes, 0x5A);
    for (auto _ : state) {
        // A new zero-filled buffer for each iteration, so the time covers allocation and clearing
        // as well as the copy.
        std::vector<uint8_t> target(bytes);
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

} // namespace

BENCHMARK(Compact_VX)->Unit(benchmark::kMillisecond);
BENCHMARK(Compact_Meshopt)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshWriteRead_VX)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshWriteRead_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
