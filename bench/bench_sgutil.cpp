// The scene-graph utilities against their peers, in one run:
// - ComputePostClipSpaceExtents over 1,000,000 boxes in front of a perspective camera against projecting
//   the eight corners with GLM's mat4, dividing by w and taking the minimum and maximum (ours also clips);
// - BuildPerlinNoiseTexture of 512 x 512 (one octave, into image data and a texture) against libnoise's
//   Perlin module with one octave over the same grid, written to a byte buffer;
// - VertexVector3fElements walked over 100,000 vertices (through a 65,536-element array and shuffled
//   16-bit element indices) against a plain indexed loop over the same arrays.
// Each reports items per second: boxes, pixels or vertices.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <libnoise/noise.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "numerics/VXNumericsCOMDirector.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphElementAccess.h"
#include "scenegraph/util/KJSceneGraphExtents.h"
#include "scenegraph/util/KJSceneGraphTextureBuilders.h"
#include "scenegraph/util/KJSceneGraphTextureInterfaces.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using nVXNumerics::cSqMatrix4f;
using nVXNumerics::cVector3f;

// Runs three pairs of benchmarks, each pair feeding one generated input to a scene-graph helper
// and to a plain or library counterpart. The boxes and the mesh come from fixed seeds and are
// built once in function statics, before the timing loop of whichever benchmark asks first, so
// both sides of a pair read identical data. The noise pair needs more: a director that can create
// the image data and a texture class, registered with the COM framework before the builder is
// called. The extent and vertex loops add their results into a sum handed to DoNotOptimize, which
// keeps the work from being removed.
constexpr int kBoxes = 1000000;
constexpr uint32_t kNoiseSize = 512;
// This is the most elements a 16-bit index can reach, 0 to 65535; a larger count would wrap in
// MakeMesh's cast.
constexpr uint32_t kElements = 65536;
constexpr uint32_t kVertices = 100000;

// A perspective projection (90 degrees, near 0.1, far 1000) with the camera looking down -z, written as
// the rows of its column-vector form (what glm multiplies); the numerics library takes its transpose.
const float kProjection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.0002f, -0.20002f}, {0, 0, -1, 0}};

// The same boxes in two forms: entry i of ours has the corners low[i] and high[i].
struct Boxes {
    std::vector<nVXCompGeom::cBoundingBox> ours;
    std::vector<glm::vec3> low;
    std::vector<glm::vec3> high;
};

const Boxes& MakeBoxes() {
    static const Boxes sBoxes = [] {
        Boxes boxes;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> centre(-50.0f, 50.0f);
        // With a half-size of at most 4, the nearest face lies at about z = -1 and the farthest at
        // about -504. Every box is thus between the near and far planes, and w, which is -z, stays
        // well away from zero for the division in the GLM loop.
        std::uniform_real_distribution<float> depth(-500.0f, -5.0f);
        std::uniform_real_distribution<float> size(0.1f, 4.0f);
        for (int i = 0; i < kBoxes; ++i) {
            const float x = centre(random);
            const float y = centre(random);
            const float z = depth(random);
            const float s = size(random);
            boxes.ours.emplace_back(nVXCompGeom::cPoint(x - s, y - s, z - s),
                                    nVXCompGeom::cPoint(x + s, y + s, z + s));
            boxes.low.emplace_back(x - s, y - s, z - s);
            boxes.high.emplace_back(x + s, y + s, z + s);
        }
        return boxes;
    }();
    return sBoxes;
}

void BM_SGUtil_PostClipSpaceExtents(benchmark::State& state) {
    const Boxes& boxes = MakeBoxes();
    cSqMatrix4f matrix;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            matrix(c, r) = kProjection[r][c]; // the row-vector form of the same projection
        }
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (const auto& box : boxes.ours) {
            cVector3f low;
            cVector3f high;
            nKJSceneGraph::ComputePostClipSpaceExtents(&low, &high, box, matrix);
            sum += low[0] + high[1];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBoxes);
}

void BM_Glm_ProjectedCornerBox(benchmark::State& state) {
    const Boxes& boxes = MakeBoxes();
    glm::mat4 matrix;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // GLM's first index is the column, so this keeps the column-vector form. The -0.20002
            // in row 2, column 3 lands in matrix[3][2]; a point at z = -5 then gets z = 5.001 -
            // 0.20002 = 4.80098 and w = 5, a depth of about 0.96.
            matrix[c][r] = kProjection[r][c];
        }
    }
    for (auto _ : state) {
        float sum = 0.0f;
        for (size_t i = 0; i < boxes.low.size(); ++i) {
            const glm::vec3& a = boxes.low[i];
            const glm::vec3& b = boxes.high[i];
            // The start values lie far outside anything the boxes project to, about 54 at most in
            // x and y, so the first corner replaces them.
            glm::vec3 low(1e6f);
            glm::vec3 high(-1e6f);
            // Each bit of k chooses the low or high side of one axis: k = 5 takes b.x, a.y and
            // b.z.
            for (int k = 0; k < 8; ++k) {
                const glm::vec4 p =
                    matrix * glm::vec4((k & 1) ? b.x : a.x, (k & 2) ? b.y : a.y, (k & 4) ? b.z : a.z, 1.0f);
                const glm::vec3 projected = glm::vec3(p) / p.w;
                low = glm::min(low, projected);
                high = glm::max(high, projected);
            }
            sum += low.x + high.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBoxes);
}

// The image texture the builders hand the image data to.
class cHeldImageTexture : public nVXSceneGraph::cITextureImage {
public:
    // Success hands out a counted reference the caller must release; an unknown id or a null out
    // returns false and writes nothing.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != cITexture::kIID && iid != cITextureImage::kIID)) {
            return false;
        }
        *out = static_cast<cITextureImage*>(this);
        AddRef();
        return true;
    }
    // The count starts at 0, so a new texture belongs to nobody until its first AddRef. It is a
    // plain integer, for use from one thread.
    uint32_t AddRef() override { return ++mReferences; }
    uint32_t Release() override {
        if (--mReferences == 0) {
            delete this;
            // The member is gone after the delete, so the zero is returned as a literal.
            return 0;
        }
        return mReferences;
    }
    // There is no device behind this texture, so the benchmark covers the making of the image and
    // not an upload.
    bool InitDeviceTextures() override { return false; }
    void ShutdownDeviceTextures() override {}
    uint32_t DeviceEnumType() const override { return 4; }
    bool AreDeviceTexturesInitialized() const override { return false; }
    uint32_t NumDeviceTextures() const override { return 1; }
    nVXGraphic4::cITextureBase* DeviceTexture(uint32_t) const override { return nullptr; }
    // The counted pointer keeps the image alive until another replaces it or the texture is
    // deleted.
    void SetSourceImageData(nVXSceneGraph::cIImageData* image, uint32_t) override { mImage = image; }
    void Update(nVXSceneGraph::cIImageData*) override {}
    nVXSceneGraph::cIImageData* SourceImageData() override { return mImage; }

private:
    // Being private, the destructor can be reached only through Release, which rules out a texture
    // on the stack.
    virtual ~cHeldImageTexture() = default;
    uint32_t mReferences = 0;
    cKJAutoRefCount<nVXSceneGraph::cIImageData> mImage;
};

class cBenchDirector : public cKJCOMDllDirector {
public:
    cBenchDirector() {
        AddCls(nVXSceneGraph::cImageData::kCLSID, [] {
            // Casting through the interface first fixes which cIVXUnknown pointer is handed out:
            // the one belonging to cIImageData.
            return static_cast<cIVXUnknown*>(
                static_cast<nVXSceneGraph::cIImageData*>(new nVXSceneGraph::cImageData()));
        });
        AddCls(nVXSceneGraph::cITexture::k2DImageCLSID, [] {
            return static_cast<cIVXUnknown*>(
                static_cast<nVXSceneGraph::cITextureImage*>(new cHeldImageTexture()));
        });
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D09; }
};

struct Environment {
    // Both directors are added before RealInit. The bench director is registered by address, so
    // this object must stay where it was built; its one instance is a function static.
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetKJNumericsCOMDllDirector());
        KJGetCOMDllDirector()->AddDirector(&director);
        framework.COM().RealInit();
    }
    // Declared before the framework, so it is destroyed after it.
    cBenchDirector director;
    vx::testing::FakeFrameWork framework;
};

void BM_SGUtil_BuildPerlinNoiseTexture(benchmark::State& state) {
    static Environment sEnvironment;
    for (auto _ : state) {
        nVXSceneGraph::cITexture* texture = nullptr;
        nKJSceneGraph::BuildPerlinNoiseTexture(kNoiseSize, kNoiseSize, 12345, 32.0f, 32.0f, &texture);
        benchmark::DoNotOptimize(texture);
        // The builder returns a reference through the pointer. Dropping it in the loop frees each
        // texture before the next is built, and that cost is part of the measurement.
        texture->Release();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNoiseSize * kNoiseSize);
}

void BM_Libnoise_PerlinGrid(benchmark::State& state) {
    noise::module::Perlin perlin;
    perlin.SetOctaveCount(1);
    perlin.SetSeed(12345);
    std::vector<uint8_t> alpha(kNoiseSize * kNoiseSize);
    for (auto _ : state) {
        for (uint32_t y = 0; y < kNoiseSize; ++y) {
            for (uint32_t x = 0; x < kNoiseSize; ++x) {
                // Dividing by 32 spreads the 512 pixels over 16 noise cells in each direction.
                const double n = perlin.GetValue(x / 32.0, y / 32.0, 0.0);
                // Rows are stored bottom up: y = 0 fills the last row, from byte 261632. The noise
                // can go slightly past -1 and 1, so it is clamped before the conversion to a byte;
                // a noise of 0 becomes 127.
                alpha[(kNoiseSize - 1 - y) * kNoiseSize + x] =
                    static_cast<uint8_t>(std::clamp(n * 0.5 + 0.5, 0.0, 1.0) * 255.0);
            }
        }
        benchmark::DoNotOptimize(alpha.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNoiseSize * kNoiseSize);
}

struct Mesh {
    std::vector<cVector3f> positions;
    std::vector<uint16_t> indices;
    cKJAutoRefCount<nVXSceneGraph::cGeometryDataContainer> container;
};

const Mesh& MakeMesh() {
    static const Mesh sMesh = [] {
        Mesh mesh;
        std::mt19937 random(3);
        std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
        for (uint32_t i = 0; i < kElements; ++i) {
            mesh.positions.emplace_back(coordinate(random), coordinate(random), coordinate(random));
        }
        for (uint32_t v = 0; v < kVertices; ++v) {
            // Every element is used at least once, and elements 0 to 34463 twice, because 100,000
            // vertices wrap round 65,536 elements.
            mesh.indices.push_back(static_cast<uint16_t>(v % kElements));
        }
        // Shuffling makes both loops jump about in the positions instead of reading them in order.
        // The generator carries on from the coordinates, so changing kElements also changes the
        // shuffle.
        std::shuffle(mesh.indices.begin(), mesh.indices.end(), random);
        mesh.container = new nVXSceneGraph::cGeometryDataContainer();
        auto* container = mesh.container.operator->();
        const uint32_t array = container->AddElementArray(0x5B830781, 0, nVXSceneGraph::kGDVector3f,
                                                          nVXSceneGraph::kGDPositionClass);
        container->SetElementArrayData(array, kElements, mesh.positions.data(),
                                       static_cast<uint32_t>(mesh.positions.size() * sizeof(cVector3f)),
                                       nullptr, 0);
        const uint32_t component = container->AddMeshComponent();
        // This ties the component to the position array through the two handles just returned, so
        // both must exist by now.
        container->AddVertexFormatComponent(component, array);
        container->SetMeshComponentNumVertices(component, kVertices);
        container->SetVertexElementIndices(component, nVXSceneGraph::kGDPositionClass, mesh.indices.data(),
                                           kVertices);
        // Elided or moved, the vectors keep their buffers, so the addresses passed to the
        // container still point at the mesh's own data.
        return mesh;
    }();
    return sMesh;
}

void BM_SGUtil_VertexVector3fElements(benchmark::State& state) {
    const Mesh& mesh = MakeMesh();
    for (auto _ : state) {
        float sum = 0.0f;
        for (auto values = nKJSceneGraph::VertexVector3fElements(mesh.container, 0, 0); !values.AtEnd();
             values.Next()) {
            const cVector3f p = values.Current();
            sum += p[0] + p[1] + p[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVertices);
}

void BM_Plain_IndexedLoop(benchmark::State& state) {
    const Mesh& mesh = MakeMesh();
    for (auto _ : state) {
        float sum = 0.0f;
        for (uint32_t v = 0; v < kVertices; ++v) {
            // This goes straight from index to position and adds the same three coordinates as the
            // iterator loop, leaving the iterator's own work as the difference.
            const cVector3f& p = mesh.positions[mesh.indices[v]];
            sum += p[0] + p[1] + p[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVertices);
}

} // namespace

// Benchmarks run in the order registered, so each helper is reported directly above its
// counterpart.
BENCHMARK(BM_SGUtil_PostClipSpaceExtents);
BENCHMARK(BM_Glm_ProjectedCornerBox);
BENCHMARK(BM_SGUtil_BuildPerlinNoiseTexture);
BENCHMARK(BM_Libnoise_PerlinGrid);
BENCHMARK(BM_SGUtil_VertexVector3fElements);
BENCHMARK(BM_Plain_IndexedLoop);
BENCHMARK_MAIN();
