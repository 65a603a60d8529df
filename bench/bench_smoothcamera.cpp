// The smooth camera's Update on a real viewer reference node (the lerps, the zoom curve, the look-at and the
// viewer's transform), against the same arithmetic written with GLM 0.9.9 (glm::lookAt, glm::quat_cast and
// scalar lerps of the same rule) as the bound; and Update of a camera at rest, whose ticks must not allocate
// (a counting allocator replaces operator new). Also the camera state stream: SaveToStream then
// LoadFromStream on memory streams against memcpy of the same 115 bytes and seven slot copies as the bound,
// and ticks of held keyboard ramps, which must not allocate.
//
// The gliding camera turns between two discrete headings half a turn apart, so that every tick moves the
// viewer; it runs without a message server (the camera-moved message, which GLM has no part of, is left
// out). The camera at rest runs with one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "event/VXEventSystemService.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"
#include "files/KJStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer2.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "testing/VXFakeFrameWork.h"

namespace {

std::atomic<uint64_t> gAllocations{0};

} // namespace

// The replaced operators pair malloc with free; GCC takes the free of a pointer from operator new, inlined
// into the callers, for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using tSmooth = cQVCameraSmoothKivos1Controller;

constexpr uint32_t kTick = 16;

// A framework with the connection manager (ViewerUpdated) and, when asked, the second-generation server.
struct cCameraBench {
    explicit cCameraBench(bool withServer) {
        framework.COM().RealInit();
        framework.AddSystemService(events);
        if (withServer) {
            framework.AddSystemService(server);
        }
        KJ::ResetServiceCaches();
        nVXSceneGraph::InstallPartitioningSupport();
        void* out = nullptr;
        GetQVCameraCOMDirector()->GetClassObject(tSmooth::kCLSID, cIQVCameraSmoothKivos1Controller::kIID,
                                                 &out);
        auto* made = static_cast<cIQVCameraSmoothKivos1Controller*>(out);
        controller = dynamic_cast<tSmooth*>(made);
        made->Release();
        controller->Init();
        viewer->SetNumberOfViews(1);
        controller->OnUpdateTargetSet(viewer);
    }
    ~cCameraBench() {
        controller->Shutdown();
        controller = nullptr;
        viewer = nullptr;
        nVXSceneGraph::SetSpatialUpdate(nullptr);
        server->OnTick(0);
        framework.RemoveSystemService(server);
        framework.RemoveSystemService(events);
        framework.COM().RealShutdown();
        KJ::ResetServiceCaches();
    }

    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<nVXEvent::cEventSystemService> events{new nVXEvent::cEventSystemService()};
    cKJAutoRefCount<cVXMessageServer2> server{new cVXMessageServer2()};
    cKJAutoRefCount<nVXSceneGraph::cViewerRefNode> viewer{new nVXSceneGraph::cViewerRefNode()};
    cKJAutoRefCount<tSmooth> controller;
};

void BM_SmoothCameraUpdate(benchmark::State& state) {
    cCameraBench bench(false);
    uint32_t turn = 0;
    for (auto _ : state) {
        // Every 64 ticks the heading target flips half a turn, so the camera never comes to rest.
        if ((++turn & 63) == 0) {
            bench.controller->SetCurrentDiscreteOrientation(bench.controller->OrientationIndex() + 4);
        }
        bench.controller->Update(kTick, bench.viewer);
    }
    benchmark::DoNotOptimize(bench.viewer->Transform());
}
BENCHMARK(BM_SmoothCameraUpdate);

// The same state and arithmetic in GLM: seven quantities gliding by the same rule (the heading the short
// way round), the zoom curve's interpolation of clips and field of view, the place on the curve, the
// look-at rotation as a quaternion, and the viewer's transform stored when it differs.
struct cGlmLerp {
    float value = 0.0f;
    float target = 0.0f;
    float period = 7.0f;
    float minimum = 0.01f;

    void Advance(float elapsed, bool angle) {
        float difference = target - value;
        if (angle) {
            value = std::fmod(value, glm::two_pi<float>());
            value = value < 0.0f ? value + glm::two_pi<float>() : value;
            difference = std::remainder(target - value, glm::two_pi<float>());
        }
        const float step = difference * elapsed / 50.0f / period;
        if (step * step < minimum * minimum) {
            value = difference * difference <= minimum * minimum ? target
                                                                 : value + std::copysign(minimum, difference);
        } else {
            value = step * step > difference * difference ? target : value + step;
        }
    }
};

struct cGlmCamera {
    float distances[5] = {56, 40, 20, 15, 10};
    float fovs[5] = {0.56199604f, 0.49916416f, 0.40142572f, 0.38920841f, 0.38048175f};
    float headings[8] = {0.17453292f, 0.9599311f, 1.7453293f, 2.5307274f,
                         3.3161256f,  4.1015239f, 4.8869221f, 5.6723199f};
    cGlmLerp distance, nearClip, farClip, fov, pitchBlend, heading;
    glm::vec3 coi{0.0f};
    glm::vec3 coiTarget{0.0f};
    uint32_t level = 2;
    uint32_t headingIndex = 0;
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

    void Update(float elapsed) {
        const float d = glm::clamp(distances[level], distances[4], distances[0]);
        distance.target = d;
        heading.target = headings[headingIndex];
        uint32_t i = 0;
        while (i < 5 && !(distances[i] <= d)) {
            ++i;
        }
        i = i > 0 ? i - 1 : 0;
        const uint32_t upper = i + 1 < 5 ? i + 1 : 4;
        const float span = distances[i] - distances[upper];
        const float t = span != 0.0f ? glm::clamp((distances[i] - d) / span, 0.0f, 1.0f) : 0.0f;
        nearClip.target = 1.0f;
        farClip.target = 100.0f;
        fov.target = glm::mix(fovs[i], fovs[upper], t);
        pitchBlend.Advance(elapsed, false);
        distance.Advance(elapsed, false);
        const glm::vec3 towards = coiTarget - coi;
        const float step = elapsed / 50.0f / 7.0f;
        coi = glm::dot(towards, towards) * step * step > 0.0001f ? coi + towards * step : coiTarget;
        heading.Advance(elapsed, true);
        nearClip.Advance(elapsed, false);
        farClip.Advance(elapsed, false);
        fov.Advance(elapsed, false);
        const float slope = 0.6f;
        const float h = distance.value / std::sqrt(slope * slope + 1.0f);
        const glm::vec3 eye =
            coi + glm::vec3(h * std::cos(heading.value), h * std::sin(heading.value), slope * h);
        const glm::mat4 view = glm::lookAt(eye, coi, glm::vec3(0.0f, 0.0f, 1.0f));
        const glm::quat placed = glm::quat_cast(glm::transpose(glm::mat3(view)));
        if (eye != translation || placed != rotation) {
            translation = eye;
            rotation = placed;
        }
    }
};

void BM_GlmCameraArithmetic(benchmark::State& state) {
    cGlmCamera camera;
    camera.distance.value = 56.0f;
    camera.heading.period = 8.0f;
    uint32_t turn = 0;
    for (auto _ : state) {
        if ((++turn & 63) == 0) {
            camera.headingIndex = (camera.headingIndex + 4) & 7;
        }
        camera.Update(static_cast<float>(kTick));
        benchmark::DoNotOptimize(camera.rotation);
    }
    benchmark::DoNotOptimize(camera.translation);
}
BENCHMARK(BM_GlmCameraArithmetic);

// A settled camera with the message server present: each tick recomputes the place, finds the viewer there
// and must allocate nothing.
void BM_SmoothCameraUpdateAtRest(benchmark::State& state) {
    cCameraBench bench(true);
    for (int i = 0; i < 2000; ++i) {
        bench.controller->Update(50, bench.viewer);
    }
    bench.controller->StopMotion();
    bench.controller->Update(0, bench.viewer);
    bench.server->OnTick(0);
    const uint64_t before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        bench.controller->Update(kTick, bench.viewer);
    }
    const uint64_t allocations = gAllocations.load(std::memory_order_relaxed) - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0 || bench.server->GetMessageQueueSize() != 0) {
        state.SkipWithError("an update of a camera at rest allocated or moved the viewer");
    }
}
BENCHMARK(BM_SmoothCameraUpdateAtRest);

// Memory streams over one fixed buffer: the output writes from the start after Rewind, the input reads
// what was written. The stream layer hands over one value at a time, so the copies of one and four bytes are
// done inline rather than by a call.
inline void Copy(void* to, const void* from, uint32_t count) {
    if (count == 4) {
        std::memcpy(to, from, 4);
    } else if (count == 1) {
        std::memcpy(to, from, 1);
    } else {
        std::memcpy(to, from, count);
    }
}

struct cStateBuffer {
    uint8_t bytes[512] = {};
    uint32_t size = 0;
};

class cBufferOStream : public cKJOStream {
public:
    explicit cBufferOStream(cStateBuffer* buffer) : mBuffer(buffer) {}
    void Rewind() { mBuffer->size = 0; }
    bool Flush() override { return true; }
    bool SetVoid(const void* bytes, uint32_t count) override {
        if (count > sizeof(mBuffer->bytes) - mBuffer->size) {
            return false;
        }
        Copy(mBuffer->bytes + mBuffer->size, bytes, count);
        mBuffer->size += count;
        return true;
    }
    bool GetError() override { return false; }

private:
    cStateBuffer* mBuffer;
};

class cBufferIStream : public cKJIStream {
public:
    explicit cBufferIStream(const cStateBuffer* buffer) : mBuffer(buffer) {}
    void Rewind() { mPosition = 0; }
    bool Skip(uint32_t count) override { return GetVoid(nullptr, count); }
    bool GetVoid(void* bytes, uint32_t count) override {
        if (count > mBuffer->size - mPosition) {
            return false;
        }
        if (bytes != nullptr) {
            Copy(bytes, mBuffer->bytes + mPosition, count);
        }
        mPosition += count;
        return true;
    }
    bool GetError() override { return false; }

private:
    const cStateBuffer* mBuffer;
    uint32_t mPosition = 0;
};

// The camera state of a controller as Init leaves it (slot 0 valid, 115 bytes), saved to a memory stream
// and loaded back from it.
void BM_SmoothCameraStateRoundTrip(benchmark::State& state) {
    cCameraBench bench(false);
    cStateBuffer buffer;
    cKJAutoRefCount<cBufferOStream> out(new cBufferOStream(&buffer));
    cKJAutoRefCount<cBufferIStream> in(new cBufferIStream(&buffer));
    for (auto _ : state) {
        out->Rewind();
        in->Rewind();
        if (!bench.controller->SaveToStream(*out) || !bench.controller->LoadFromStream(*in)) {
            state.SkipWithError("the state did not go out and back");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buffer.size);
    state.counters["bytes"] = static_cast<double>(buffer.size);
}
BENCHMARK(BM_SmoothCameraStateRoundTrip);

// The bound: the same bytes copied out and back, and the seven slots copied out and back.
void BM_MemcpyStateBound(benchmark::State& state) {
    uint8_t bytes[115] = {};
    uint8_t copy[115];
    tSavedCameraPosition slots[7];
    tSavedCameraPosition slotCopies[7];
    for (auto _ : state) {
        std::memcpy(copy, bytes, sizeof(bytes));
        for (int i = 0; i < 7; ++i) {
            slotCopies[i] = slots[i];
        }
        benchmark::DoNotOptimize(copy);
        benchmark::DoNotOptimize(slotCopies);
        std::memcpy(bytes, copy, sizeof(bytes));
        for (int i = 0; i < 7; ++i) {
            slots[i] = slotCopies[i];
        }
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(slots);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 115);
}
BENCHMARK(BM_MemcpyStateBound);

// Held rotation and zoom ramps, ticking at full speed on a camera without a message server (no camera-moved
// message): the ramps' requests to the camera must allocate nothing.
void BM_SmoothCameraKeyboardRampTick(benchmark::State& state) {
    cCameraBench bench(false);
    bench.controller->KeyRotationLerp().SetTarget(5.0f);
    bench.controller->KeyZoomLerp().SetTarget(5.0f);
    for (int i = 0; i < 100; ++i) {
        bench.controller->Update(50, bench.viewer);
    }
    uint32_t tick = 0;
    const uint64_t before = gAllocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        // The zoom ramp turns round now and then, so that the camera zooms back and forth along the curve.
        if ((++tick & 255) == 0) {
            bench.controller->KeyZoomLerp().SetTarget(-bench.controller->KeyZoomLerp().Target());
        }
        bench.controller->Update(kTick, bench.viewer);
    }
    const uint64_t allocations = gAllocations.load(std::memory_order_relaxed) - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) {
        state.SkipWithError("a keyboard-ramp tick allocated");
    }
    benchmark::DoNotOptimize(bench.viewer->Transform());
}
BENCHMARK(BM_SmoothCameraKeyboardRampTick);

} // namespace

BENCHMARK_MAIN();
