// Reads the fuzz input as a compact animation: its first byte is the type info's version, the rest the data
// block, persisted as the resource writes it and read back into a compact resource through the binary
// persist reader. A block that reads must evaluate every component of every channel, and a version-6 one must
// write a record that reads back and writes the same bytes again; one that is refused must leave the resource
// empty. Nothing may read outside the block, crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXSceneDBAnimCOMDirector.h"
#include "anim/resources/VXSharedChannelCubicKeysConst.h"
#include "anim/resources/tests/BlockRoot.h"
#include "files/KJSerializableStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/tests/VXPersistGraphTestSupport.h"
#include "text/KJString.h"

namespace {

using namespace vx::persisttest;
using nVXSceneDBAnim::cAnimResourceConst;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The framework and the animation classes, so that channel types, strategies and the persist writer's
// helpers can be made.
struct Environment {
    Environment() {
        RegisterGraphClasses();
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimResourcesCOMDllDirector());
        framework = new cGraphTestFramework();
        Check(framework->COM().RealInit());
        manager = new cVXPersistResourceManager();
        framework->AddSystemService(manager);
    }
    cGraphTestFramework* framework;
    cKJAutoRefCount<cVXPersistResourceManager> manager;
};

std::vector<uint8_t> Write(std::function<bool(cIVXPersistWriter*)> write) {
    cKJAutoRefCount<animtest::cBlockRoot> root(new animtest::cBlockRoot());
    root->SetKey(cVXPersistResourceKey(kGraphType, 1, 2));
    root->mWrite = std::move(write);
    cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    if (!writer->WriteRoot(root, stream->AsIVXOStream(), nullptr) || stream->GetDataStart() == nullptr) {
        return {};
    }
    return std::vector<uint8_t>(stream->GetDataStart(), stream->GetDataStart() + stream->GetCurrentSize());
}

bool Read(cAnimResourceConst* resource, const std::vector<uint8_t>& bytes) {
    cKJAutoRefCount<animtest::cBlockRoot> root(new animtest::cBlockRoot());
    root->SetKey(cVXPersistResourceKey(kGraphType, 1, 2));
    root->mRead = [resource](cIVXPersistReader* reader) { return resource->ReadFrom(reader); };
    cKJAutoRefCount<cVXPersistBinaryReader> reader(new cVXPersistBinaryReader());
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return reader->ReadRoot(root, stream->AsIVXIStream(), nullptr);
}

void Evaluate(cAnimResourceConst* resource) {
    for (uint32_t t = 0; t < resource->NumAnimTargets(); ++t) {
        nVXSceneDBAnim::cIAnimTarget* target = resource->AnimTarget(t);
        for (uint32_t c = 0; c < target->NumSharedChannels(); ++c) {
            auto* channel =
                dynamic_cast<nVXSceneDBAnim::cSharedChannelCubicKeysConstBase*>(target->SharedChannel(c));
            Check(channel != nullptr);
            for (uint32_t component = 0; component <= channel->NumComponents(); ++component) {
                uint32_t hint = 0;
                float value = 0.0f;
                float slope = 0.0f;
                for (float ticks : {-1.0f, 0.0f, 16.5f, 100.0f, 1000.0f, 40000.0f}) {
                    channel->HermiteCubicInterpolation(ticks, &hint, component, &value);
                    channel->HermiteCubicInterpolation(ticks, &hint, component, &value, &slope);
                    channel->HermiteCubicInterpolations(ticks, ticks + 33.0f, ticks + 10.0f, &hint, component,
                                                        &value, &slope);
                }
                const uint32_t n = channel->NumKeyFrames(component);
                if (n != 0) {
                    channel->KeyFrameTicks(n - 1, component, &value, &slope, &slope);
                }
            }
            if (nVXSceneDBAnim::cIChannelType* type = channel->ChannelType()) {
                cKJAutoRefCount<nVXSceneDBAnim::cIChannelData> out(new nVXSceneDBAnim::cChannelData());
                out->Init(type);
                uint32_t hints[8] = {};
                channel->ChannelData(50.0f, hints, out);
            }
            channel->IKChainIndex();
            channel->IKChainName();
            resource->IsHighQualityChannel(channel);
        }
        for (uint32_t i = 0; i < target->NumIKChains(); ++i) {
            target->IKChain(i)->DoesIKRequireTarget(nVXSceneDBAnim::cIIKTarget::kObjectNode);
            target->IKChain(i)->UsesSharedChannel(0, 0xFB5B3383);
        }
    }
    uint32_t stats[cAnimResourceConst::kNumAnimStats];
    resource->GetAnimStats(stats);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Environment sEnvironment;
    if (size == 0) {
        return 0;
    }
    const uint32_t version = data[0];
    const uint32_t blockSize = static_cast<uint32_t>(size - 1);
    const std::vector<uint8_t> persisted = Write([&](cIVXPersistWriter* writer) {
        return writer->WriteTypeInfo({cKJAutoRefCount<cIVXString>(new cKJString("cAnimResourceConst")),
                                      cAnimResourceConst::kCLSID, version}) &&
               writer->WriteTypeInfo({cKJAutoRefCount<cIVXString>(new cKJString("cSGResource")), 0, 2}) &&
               writer->SWriteString("") && writer->SWriteUint32(blockSize) &&
               writer->SWriteUint8Array(data + 1, blockSize);
    });
    Check(!persisted.empty());

    cKJAutoRefCount<cAnimResourceConst> resource(new cAnimResourceConst());
    if (!Read(resource, persisted)) {
        Check(resource->Size() == 0 && resource->NumAnimTargets() == 0 &&
              resource->EventChannel() == nullptr);
        return 0;
    }
    Evaluate(resource);
    if (resource->CalculatePersistSize() != 0) {
        // What is written reads back and writes the same bytes again (the writer fills placeholders, zero
        // bytes and paddings as the format wants them, so the first writing may differ from the input).
        const std::vector<uint8_t> written =
            Write([&](cIVXPersistWriter* writer) { return resource->WriteTo(writer); });
        Check(!written.empty());
        cKJAutoRefCount<cAnimResourceConst> again(new cAnimResourceConst());
        Check(Read(again, written));
        Check(Write([&](cIVXPersistWriter* writer) { return again->WriteTo(writer); }) == written);
    }
    return 0;
}
