// The compact animation resource: 300 fourth-form channels (baked and continuous keys) evaluated at
// successive ticks against editable cubic-key channels holding the same keys, and reading a 1 MiB compact
// block against reading the same bytes into a buffer with one array read.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXCompactKeys.h"
#include "anim/resources/VXSceneDBAnimCOMDirector.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "bench/VXBenchPersistRoot.h"
#include "files/KJByteOrder.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/tests/VXPersistGraphTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using vx::bench::ReadRoot;
using vx::bench::WriteRoot;
namespace keys = nVXSceneDBAnim::nCompactKeys;

struct Environment {
    // As in the other environments, classes and directors are registered before RealInit, and the
    // resource manager is added as a service once COM is up.
    Environment() {
        vx::persisttest::RegisterGraphClasses();
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimResourcesCOMDllDirector());
        cVXPersistBinaryReader::RegisterPersistableClass(cAnimResourceConst::kCLSID);
        framework.COM().RealInit();
        framework.AddSystemService(manager);
    }
    vx::persisttest::cGraphTestFramework framework;
    cKJAutoRefCount<cVXPersistResourceManager> manager{new cVXPersistResourceManager()};
};

Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

// Key data of one component as it goes into the block. The low 16 bits of word hold the number of
// keys and the upper bits select the form: 0 from Baked, 1 from Continuous.
struct Component {
    uint32_t word;
    std::vector<uint8_t> keys;
};

// The top three bits of packed must be left clear, because Block puts the number of components
// there.
struct Channel {
    std::string name;
    uint32_t packed;
    std::vector<Component> components;
};

// Appends a value in little-endian order on any host. The type argument fixes the width, so call
// sites name uint16_t or uint32_t where a literal would be written as an int. The write address is
// taken after the resize, which may move the buffer.
template <class T> void Put(std::vector<uint8_t>& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    nKJByteOrder::StoreLittleEndian(value, out.data() + at);
}

// Writes the text with its terminating zero and adds both to the running section size. "adult"
// followed by an empty string brings the section to 6 + 1 = 7 bytes.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t* section) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    *section += text.size() + 1;
}

void Pad(std::vector<uint8_t>& out, size_t section) {
    for (size_t k = 0; k < section % 4; ++k) {
        out.push_back(static_cast<uint8_t>(k));
    }
}

// A version-6 block of one skeletal target holding the channels.
std::vector<uint8_t> Block(const std::vector<Channel>& channels) {
    constexpr uint32_t kPlaceholder = cAnimResourceConst::kPlaceholder;
    std::vector<uint8_t> out;
    Put<uint16_t>(out, 10000);
    Put<uint16_t>(out, 1);
    Put<uint16_t>(out, 0);
    out.push_back(0);
    // The version byte. It agrees with the 6 that callers pass to AdoptBlock.
    out.push_back(6);
    Put<uint32_t>(out, 5u << 24);
    for (int i = 0; i < 4; ++i) {
        Put(out, kPlaceholder);
    }
    for (int i = 0; i < 9; ++i) {
        Put(out, 0.0f);
    }
    size_t section = 0;
    PutText(out, "adult", &section);
    PutText(out, "", &section);
    Pad(out, section);
    Put(out, kPlaceholder);
    Put(out, kPlaceholder);
    Put<uint16_t>(out, 1);
    // The channel count is stored in 16 bits, so the list must not exceed 65,535 entries.
    Put<uint16_t>(out, static_cast<uint16_t>(channels.size()));
    out.push_back(0);
    out.push_back(1);
    Put<uint16_t>(out, 4);
    for (int i = 0; i < 3; ++i) {
        Put(out, kPlaceholder);
    }
    // The size starts again at 0 for each group of texts, so that the padding depends only on that
    // group.
    section = 0;
    PutText(out, "body", &section);
    Pad(out, section);
    for (const Channel& c : channels) {
        Put(out, kPlaceholder);
        Put(out, kPlaceholder);
        // The stored length leaves out the terminating zero that PutText writes after the name.
        Put<uint32_t>(out, static_cast<uint32_t>(c.name.size()));
        Put(out, kPlaceholder);
        // The shift binds tighter than the or, so the component count lands in bits 29 to 31.
        // Three bits allow at most 7 components per channel; more would be lost without notice.
        Put<uint32_t>(out, c.packed | static_cast<uint32_t>(c.components.size()) << 29);
        Put(out, kPlaceholder);
    }
    section = 0;
    for (const Channel& c : channels) {
        PutText(out, c.name, &section);
    }
    Pad(out, section);
    // The component records of all channels come first and the key bytes follow in a second pass,
    // in the same order of channels and components.
    for (const Channel& c : channels) {
        for (const Component& component : c.components) {
            Put(out, component.word);
            Put(out, kPlaceholder);
        }
    }
    for (const Channel& c : channels) {
        for (const Component& component : c.components) {
            out.insert(out.end(), component.keys.begin(), component.keys.end());
        }
    }
    return out;
}

// A sine of amplitude 10 whose phase is the channel number in radians, so channels hold different
// values. Continuous depends on its exact form for the slope.
float Curve(uint32_t channel, float frame) {
    return 10.0f * std::sin(0.05f * frame + static_cast<float>(channel));
}

// <8,7> values at every frame.
Component Baked(uint32_t channel, uint32_t frames) {
    // Two bytes per frame, and the count must fit in 16 bits or it would run into the form bits.
    // Form 0 stores no times: a value's position is its frame.
    Component component{frames | 0u << 16, std::vector<uint8_t>(frames * 2)};
    for (uint32_t k = 0; k < frames; ++k) {
        // Each frame's two bytes are addressed in place and SetData encodes the value into them.
        reinterpret_cast<keys::sKeyFrameBakedTangentsData<8, 7>*>(component.keys.data() + 2 * k)
            ->SetData(Curve(channel, static_cast<float>(k)));
    }
    return component;
}

// <9,7> keys every third frame with the curve's slope per tick.
Component Continuous(uint32_t channel, uint32_t keyCount) {
    // Six bytes per key, since this form stores time, value and tangent. The upper half of the
    // word is 1 to mark the form.
    Component component{keyCount | 1u << 16, std::vector<uint8_t>(keyCount * 6)};
    // The view only holds a pointer into the component's buffer and writes through it, so the
    // buffer must not be resized while the view is in use.
    const keys::sKeyFrameContinuousTangentsData<9, 7> view{{component.keys.data()}};
    for (uint32_t k = 0; k < keyCount; ++k) {
        const float frame = 3.0f * static_cast<float>(k);
        view.SetTicks(k, keys::GetTicksFast(3 * k));
        view.SetData(k, Curve(channel, frame));
        // The curve's derivative is 10 * 0.05 = 0.5 times the cosine per frame. The factor 0.03 is
        // frames per tick, 30 frames in 1000 ticks, and turns it into a slope per tick.
        view.SetTangent(k, 0.5f * std::cos(0.05f * frame + static_cast<float>(channel)) * 0.03f);
    }
    return component;
}

constexpr uint32_t kChannels = 300;
constexpr uint32_t kFrames = 300;
// Time of the last continuous key: 100 keys three frames apart end at frame 297, which is 9900 ms
// at 30 frames per second. The baked channels run to frame 299, so both kinds have data over the
// whole span.
constexpr float kSpan = 9900.0f;

// Half the channels baked, half continuous, all single floats.
cKJAutoRefCount<cAnimResourceConst> CompactChannels() {
    std::vector<Channel> channels;
    for (uint32_t c = 0; c < kChannels; ++c) {
        // Even channels get 300 baked values and odd ones 100 keys, covering nearly the same
        // stretch of the curve.
        const Component component = c % 2 == 0 ? Baked(c, kFrames) : Continuous(c, kFrames / 3);
        channels.push_back(
            {"channel" + std::to_string(c), 9966u | 2u << 17 | 0u << 22 | 15u << 25, {component}});
    }
    std::vector<uint8_t> block = Block(channels);
    cKJAutoRefCount<cAnimResourceConst> resource(new cAnimResourceConst());
    // AdoptBlock takes the array over, so the vector's bytes are copied into an array of their own
    // first. The size is read from the vector, and bytes is empty after the move.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[block.size()]);
    std::memcpy(bytes.get(), block.data(), block.size());
    resource->AdoptBlock(std::move(bytes), static_cast<uint32_t>(block.size()), 6);
    return resource;
}

// Times one pass over all channels at a single tick. It takes any indexable list of channel
// pointers, so the compact and the editable channels go through the same loop.
template <class Channels> void Evaluate(benchmark::State& state, const Channels& channels) {
    cKJAutoRefCount<cIChannelData> out(new cChannelData());
    out->Init(cChannelTypeF1::GetChannelType());
    // One hint per channel, kept from one tick to the next, because the channels have different
    // key counts and a shared hint would mix up their positions. The vector keeps its size, so the
    // addresses passed stay valid.
    std::vector<uint32_t> hints(channels.size(), 0);
    float ticks = 0.0f;
    for (auto _ : state) {
        for (size_t c = 0; c < channels.size(); ++c) {
            channels[c]->ChannelData(ticks, &hints[c], out);
            benchmark::DoNotOptimize(out->Data());
        }
        // Goes back to 0 before the span is reached, so the largest tick evaluated is 9899. After
        // the wrap the hints still hold their values from the end of the curve.
        ticks = ticks + 1.0f >= kSpan ? 0.0f : ticks + 1.0f;
    }
    // An item is one channel evaluated once, so an iteration counts as 300.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(channels.size()));
}

void BM_FourthFormChannels(benchmark::State& state) {
    Env();
    cKJAutoRefCount<cAnimResourceConst> resource = CompactChannels();
    // Plain pointers into the resource, which stays referenced until Evaluate has returned.
    std::vector<const cISharedChannel*> channels;
    for (uint32_t c = 0; c < resource->AnimTarget(0)->NumSharedChannels(); ++c) {
        channels.push_back(resource->AnimTarget(0)->SharedChannel(c));
    }
    // A block that fails to load would leave a shorter list and a flattering time, so the
    // benchmark stops with an error before measuring.
    if (channels.size() != kChannels) {
        state.SkipWithError("the compact channels did not load");
        return;
    }
    Evaluate(state, channels);
}
BENCHMARK(BM_FourthFormChannels);

void BM_EditableCubicKeyChannels(benchmark::State& state) {
    Env();
    cKJAutoRefCount<cAnimResourceConst> resource = CompactChannels();
    std::vector<cKJAutoRefCount<cSharedChannelCubicKeys>> editable;
    std::vector<const cISharedChannel*> channels;
    for (uint32_t c = 0; c < resource->AnimTarget(0)->NumSharedChannels(); ++c) {
        // The keys are read through the cubic-key interface, so each compact channel must offer
        // it, the baked ones included.
        auto* compact =
            dynamic_cast<const cISharedChannelCubicKeys*>(resource->AnimTarget(0)->SharedChannel(c));
        cKJAutoRefCount<cSharedChannelCubicKeys> channel(new cSharedChannelCubicKeys());
        channel->Init(cChannelTypeF1::GetChannelType(), compact->AttributeGUID());
        for (uint32_t k = 0; k < compact->NumKeyFrames(0); ++k) {
            float value = 0.0f;
            float in = 0.0f;
            float out = 0.0f;
            // Returns the key's time and fills in the value and both tangents. The editable
            // channel thus gets the numbers as the compact form decodes them, not the exact curve,
            // and both benchmarks evaluate the same keys.
            const float ticks = compact->KeyFrameTicks(k, 0, &value, &in, &out);
            channel->AddKeyFrame(ticks, value, in, out, 0, false);
        }
        // The cast picks the cubic-key interface as the way to the shared-channel base. The list
        // holds plain pointers, so editable below must keep the references until the measurement
        // is over.
        channels.push_back(static_cast<cISharedChannelCubicKeys*>(channel.operator->()));
        editable.push_back(channel);
    }
    Evaluate(state, channels);
}
BENCHMARK(BM_EditableCubicKeyChannels);

// About 1 MiB: 600 channels of three baked components of 290 frames.
std::vector<uint8_t> MegabyteBlock() {
    std::vector<Channel> channels;
    for (uint32_t c = 0; c < 600; ++c) {
        channels.push_back({"bone" + std::to_string(c),
                            9633u | 1u << 17 | 4u << 22 | 15u << 25,
                            {Baked(c, 290), Baked(c + 1, 290), Baked(c + 2, 290)}});
    }
    return Block(channels);
}

const cVXPersistResourceKey kKey(cAnimResourceConst::kCLSID, 1, 2);

void BM_ReadCompactResource(benchmark::State& state) {
    Env();
    const std::vector<uint8_t> block = MegabyteBlock();
    cKJAutoRefCount<cAnimResourceConst> source(new cAnimResourceConst());
    source->SetKey(kKey);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[block.size()]);
    std::memcpy(bytes.get(), block.data(), block.size());
    source->AdoptBlock(std::move(bytes), static_cast<uint32_t>(block.size()), 6);
    // The resource is persisted once, outside the timed loop; the iterations read this same stream
    // again and again.
    const std::vector<uint8_t> persisted = WriteRoot(source->Resource());
    cKJAutoRefCount<cIVXPersistReader> reader;
    VXCOM()->GetClassObject(cVXPersistBinaryReader::kCLSID, cIVXPersistReader::kIID, reader.AsPPVoidParam());
    for (auto _ : state) {
        cKJAutoRefCount<cAnimResourceConst> resource(new cAnimResourceConst());
        resource->SetKey(kKey);
        // The read result and the target count are tested before target 0 is used, and the channel
        // count confirms that the block was taken in as a whole.
        if (!ReadRoot(reader, resource->Resource(), persisted) || resource->NumAnimTargets() != 1 ||
            resource->AnimTarget(0)->NumSharedChannels() != 600) {
            state.SkipWithError("the compact resource did not read back");
            break;
        }
    }
    // Uses the size of the block and not of the persisted stream. BM_ReadSameBytesWithOneRead does
    // the same, so the two byte rates can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_ReadCompactResource)->Unit(benchmark::kMicrosecond);

// A resource whose whole data is the same bytes, read with one array read into a new buffer.
class cBytesRoot final : public vx::bench::cPersistRoot {
public:
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> data;

protected:
    bool ReadData(cIVXPersistReader* reader) override {
        // The size precedes the bytes and must be read first, since it sets how much to allocate.
        size = reader->SReadUint32();
        // A plain new leaves the bytes uninitialised, so no time goes into clearing a buffer that
        // the next line fills. The previous array, if there was one, is freed.
        data.reset(new uint8_t[size]);
        return reader->SReadUint8Array(data.get(), size);
    }
    bool WriteData(cIVXPersistWriter* writer) const override {
        // Stops at the first failed write. The size must match the length of the array, because
        // that many bytes are read from it.
        return writer->SWriteUint32(size) && writer->SWriteUint8Array(data.get(), size);
    }
};

void BM_ReadSameBytesWithOneRead(benchmark::State& state) {
    Env();
    const std::vector<uint8_t> block = MegabyteBlock();
    cKJAutoRefCount<cBytesRoot> source(new cBytesRoot());
    source->SetKey(cVXPersistResourceKey(vx::persisttest::kGraphType, 1, 2));
    // Size and data are set together from the same block, as WriteData requires.
    source->size = static_cast<uint32_t>(block.size());
    source->data.reset(new uint8_t[block.size()]);
    std::memcpy(source->data.get(), block.data(), block.size());
    const std::vector<uint8_t> persisted = WriteRoot(source);
    cKJAutoRefCount<cIVXPersistReader> reader;
    VXCOM()->GetClassObject(cVXPersistBinaryReader::kCLSID, cIVXPersistReader::kIID, reader.AsPPVoidParam());
    for (auto _ : state) {
        // A new root in each iteration makes the allocation part of the measured time, as it is
        // for the compact resource.
        cKJAutoRefCount<cBytesRoot> root(new cBytesRoot());
        root->SetKey(cVXPersistResourceKey(vx::persisttest::kGraphType, 1, 2));
        if (!ReadRoot(reader, root, persisted)) {
            state.SkipWithError("the bytes did not read back");
            break;
        }
        benchmark::DoNotOptimize(root->data.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_ReadSameBytesWithOneRead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
