// Facial data writes, in one run: a face of 128 × 127 vertices and one of 128 × 254, each vertex moved a
// little off its base position, written as a record into memory. The rate is vertices per second; doubling
// the vertices should cost at most 2.3 times the time, so the per-vertex rates of the two stay close.
// (A record holds at most 65,535 table entries and 65,535 indices per key: two per vertex, so a face of
// 256 × 256 vertices does not fit; the larger face here is near the most one key can hold.)

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVFacialDataFactory.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace {

using namespace nQVMKRCore;
using nVXNumerics::cVector3f;

// A grid face of `columns` × `rows` vertices for the one key it is asked about.
class cGridMeshes : public cQVFaceMeshSource {
public:
    cGridMeshes(int columns, int rows) {
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i) {
                cFaceMeshVertex vertex;
                vertex.u = float(i) / float(columns - 1);
                vertex.v = float(j) / float(rows - 1);
                vertex.basePosition = cVector3f(0.2F * vertex.u - 0.1F, 0.2F * vertex.v - 0.1F, 0.0F);
                mVertices.push_back(vertex);
            }
        }
    }
    std::vector<cFaceMeshVertex> MeshVertices(uint32_t, uint32_t, uint32_t) override { return mVertices; }
    const std::vector<cFaceMeshVertex>& Vertices() const { return mVertices; }

private:
    std::vector<cFaceMeshVertex> mVertices;
};

void BM_WriteFace(benchmark::State& state) {
    cGridMeshes meshes(128, int(state.range(0)));
    cKJAutoRefCount<cQVFacialDataFactory> factory(new cQVFacialDataFactory([&meshes] { return &meshes; }));
    cKJAutoRefCount<cQVFacialData> face(new cQVFacialData());
    tFacialVector positions;
    for (const cFaceMeshVertex& vertex : meshes.Vertices()) {
        cVector3f position = vertex.basePosition;
        // Offsets in steps of 0.001, so that the distinct uvs fill the table and the offsets add few entries.
        const float lift = 0.01F * std::sin(40.0F * vertex.u) * std::cos(30.0F * vertex.v);
        position += cVector3f(0.0F, 0.0F, std::round(lift * 1000.0F) / 1000.0F);
        positions.push_back(position);
        positions.emplace_back(0.0F, 0.0F, 1.0F);
    }
    face->SetFacialData(BuildFacialDataKey(3, 1, 0), &positions);
    bool written = true;
    for (auto _ : state) {
        cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
        written = factory->Write(face, record) && written;
        benchmark::DoNotOptimize(record->GetBytes().data());
    }
    if (!written) {
        state.SkipWithError("the face did not write");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(meshes.Vertices().size()));
}

BENCHMARK(BM_WriteFace)->Arg(127)->Arg(254)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
