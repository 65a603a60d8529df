// Uniform-frame rotation channels against GLM's slerp between the same frames, and reading an editable
// animation resource against the persist reader reading the same floats as one array.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXSceneDBAnimCOMDirector.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/resources/VXSharedChannelUniformFrames.h"
#include "bench/VXBenchPersistRoot.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"

namespace {

using namespace nVXSceneDBAnim;

constexpr uint32_t kFrames = 300;
// Time of the last frame in milliseconds at 30 frames per second. 300 frames have 299 gaps between
// them, which makes about 9966.7.
constexpr float kSpan = 1000.0f * (kFrames - 1) / 30.0f;
constexpr float kStep = 1.0f;

struct Environment {
    Environment() {
        vx::persisttest::RegisterGraphClasses();
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimResourcesCOMDllDirector());
        // The reader is told about the class ids used in the resource's graph. This is done once
        // here, before any benchmark creates a reader.
        for (uint32_t clsid : {0x5B0AFF38u, 0x1B115B24u, 0x3B071A5Bu, cSharedChannelCubicKeys::kCLSID,
                               cAnimTarget::kCLSID, cAnimResource::kCLSID}) {
            cVXPersistBinaryReader::RegisterPersistableClass(clsid);
        }
        framework.COM().RealInit();
        framework.AddSystemService(manager);
    }
    vx::persisttest::cGraphTestFramework framework;
    // Declared after the framework, so it is constructed after it and released before it. Its
    // initialiser runs ahead of the constructor body, where it is added as a system service.
    cKJAutoRefCount<cVXPersistResourceManager> manager{new cVXPersistResourceManager()};
};

Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

// Frame k: a rotation about a slowly turning axis, so successive frames differ by a few degrees.
glm::quat FrameRotation(uint32_t k) {
    const float t = static_cast<float>(k);
    // The constant 1 in y keeps the vector away from zero length, so normalising it is well
    // defined for any k. The angle grows by 0.05 radians, about 2.9 degrees, per frame.
    const glm::vec3 axis = glm::normalize(glm::vec3(std::sin(0.01f * t), 1.0f, std::cos(0.02f * t)));
    return glm::angleAxis(0.05f * t, axis);
}

void BM_UniformFramesRotationChannelData(benchmark::State& state) {
    Env();
    cIChannelType* q = cChannelTypeQ::GetChannelType();
    cKJAutoRefCount<cSharedChannelUniformFrames> channel(new cSharedChannelUniformFrames());
    // The channel, its frames and the output are all initialised with the same type object, the
    // quaternion type q.
    channel->Init(q, 0x9B5B3506);
    for (uint32_t k = 0; k < kFrames; ++k) {
        const glm::quat r = FrameRotation(k);
        cKJAutoRefCount<cIChannelData> frame(new cChannelData());
        frame->Init(q);
        // The components are listed by name with w last, because GLM's quaternion constructor
        // takes w first and the order is easily mixed up.
        const float values[4] = {r.x, r.y, r.z, r.w};
        frame->SetData(values);
        channel->AddFrame(frame);
    }
    cKJAutoRefCount<cIChannelData> out(new cChannelData());
    out->Init(q);
    // Calls go through the shared-channel interface, so the measured time includes the dispatch
    // that a user of the interface would pay.
    const cISharedChannel* shared = channel.operator->();
    float ticks = 0.0f;
    for (auto _ : state) {
        shared->ChannelData(ticks, nullptr, out);
        benchmark::DoNotOptimize(out->Data());
        // Wraps to 0 before the span is reached. The largest value used is 9966, which still has a
        // frame on either side; the slerp peer below steps the same way.
        ticks = ticks + kStep >= kSpan ? 0.0f : ticks + kStep;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UniformFramesRotationChannelData);

void BM_GlmSlerpBetweenFrames(benchmark::State& state) {
    std::vector<glm::quat> frames;
    for (uint32_t k = 0; k < kFrames; ++k) {
        frames.push_back(FrameRotation(k));
    }
    glm::quat out;
    float ticks = 0.0f;
    for (auto _ : state) {
        // Truncation gives the frame at or before ticks, and w is the weight of that frame. At 40
        // ms, 1.2 gives e = 1 and w = 0.8, so the slerp goes 0.2 of the way to frame 2. The wrap
        // keeps e at 298 or below, so e + 1 stays inside the array.
        const uint32_t e = static_cast<uint32_t>(30.0f * ticks / 1000.0f);
        const float w = 30.0f * (static_cast<float>(e + 1) * 1000.0f / 30.0f - ticks) / 1000.0f;
        out = glm::slerp(frames[e], frames[e + 1], 1.0f - w);
        benchmark::DoNotOptimize(out);
        ticks = ticks + kStep >= kSpan ? 0.0f : ticks + kStep;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlmSlerpBetweenFrames);

constexpr uint32_t kChannels = 60;
constexpr uint32_t kComponents = 3;
constexpr uint32_t kKeys = 30;
// Four floats per key match the numbers given to AddKeyFrame: time, value and two tangents. That
// is 60 * 3 * 30 * 4 = 21,600 floats, or 86,400 bytes.
constexpr uint32_t kFloats = kChannels * kComponents * kKeys * 4;
// The same key is used for writing the resource and for each object read back.
const cVXPersistResourceKey kKey(cAnimResource::kCLSID, 1, 2);

using vx::bench::ReadRoot;
using vx::bench::WriteRoot;

// One skeletal target of 60 translation channels, 30 keys per component.
std::vector<uint8_t> ResourceBytes() {
    cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
    resource->SetKey(kKey);
    cKJAutoRefCount<cAnimTarget> target(new cAnimTarget());
    target->SetAnimType(1);
    for (uint32_t c = 0; c < kChannels; ++c) {
        cKJAutoRefCount<cSharedChannelCubicKeys> channel(new cSharedChannelCubicKeys());
        channel->Init(cChannelTypeXYZ::GetChannelType(), 0xFB5B3383);
        channel->SetName(("bone" + std::to_string(c)).c_str());
        for (uint32_t component = 0; component < kComponents; ++component) {
            for (uint32_t k = 0; k < kKeys; ++k) {
                // Keys are added in rising time, 33 ticks apart, for one component after another.
                // The values differ by channel and key, while the tangents are constant.
                channel->AddKeyFrame(static_cast<float>(k) * 33.0f, static_cast<float>(c + k), 0.1f, 0.2f,
                                     component, false);
            }
        }
        target->AddSharedChannel(channel);
    }
    resource->AddAnimTarget(target);
    return WriteRoot(resource->Resource());
}

void BM_ReadEditableResource(benchmark::State& state) {
    Env();
    const std::vector<uint8_t> bytes = ResourceBytes();
    // The reader is created once and reused, so its construction is not measured. The resource
    // object is new in each iteration, so building it and its channels is.
    cKJAutoRefCount<cIVXPersistReader> reader;
    VXCOM()->GetClassObject(cVXPersistBinaryReader::kCLSID, cIVXPersistReader::kIID, reader.AsPPVoidParam());
    for (auto _ : state) {
        cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
        resource->SetKey(kKey);
        // The order of the tests matters: target 0 is touched only after the read has succeeded
        // and exactly one target is known to exist.
        if (!ReadRoot(reader, resource->Resource(), bytes) || resource->NumAnimTargets() != 1 ||
            resource->AnimTarget(0)->NumSharedChannels() != kChannels) {
            state.SkipWithError("the resource did not read back");
            // SkipWithError does not leave the loop by itself, so the break is needed to stop
            // working on a failed read.
            break;
        }
    }
    // Counts the whole persisted stream, including names and headers, not just the key floats.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadEditableResource)->Unit(benchmark::kMicrosecond);

// A resource whose whole data is the same number of floats as one array.
class cFloatRoot final : public vx::bench::cPersistRoot {
public:
    std::vector<float> values;

protected:
    bool ReadData(cIVXPersistReader* reader) override {
        // The buffer is allocated as part of the read, so the peer pays for its memory too. No
        // count is stored in the data: reader and writer both rely on kFloats, so values must hold
        // that many before writing.
        values.resize(kFloats);
        return reader->SReadFloat32Array(values.data(), kFloats);
    }
    bool WriteData(cIVXPersistWriter* writer) const override {
        return writer->SWriteFloat32Array(values.data(), kFloats);
    }
};

void BM_ReadFloatsAsOneArray(benchmark::State& state) {
    Env();
    cKJAutoRefCount<cFloatRoot> source(new cFloatRoot());
    source->SetKey(cVXPersistResourceKey(vx::persisttest::kGraphType, 1, 2));
    // Fills the array to exactly kFloats, the number that WriteData hands to the writer.
    source->values.assign(kFloats, 0.5f);
    const std::vector<uint8_t> bytes = WriteRoot(source);
    cKJAutoRefCount<cIVXPersistReader> reader;
    VXCOM()->GetClassObject(cVXPersistBinaryReader::kCLSID, cIVXPersistReader::kIID, reader.AsPPVoidParam());
    for (auto _ : state) {
        cKJAutoRefCount<cFloatRoot> root(new cFloatRoot());
        root->SetKey(cVXPersistResourceKey(vx::persisttest::kGraphType, 1, 2));
        // Shares the read path of BM_ReadEditableResource through ReadRoot, so the difference in
        // time comes from what each root does with its data. This benchmark reports time only,
        // without a byte rate.
        if (!ReadRoot(reader, root, bytes)) {
            state.SkipWithError("the floats did not read back");
            break;
        }
        benchmark::DoNotOptimize(root->values.data());
    }
}
BENCHMARK(BM_ReadFloatsAsOneArray)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
