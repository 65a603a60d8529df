// Reads the fuzz input as a compact animation: its first byte is the type info's version, the rest the data
// block, persisted as the resource writes it and read back through the scene-graph factory into a compact
// resource. A block that reads must evaluate every component of every channel, and a version-6 one must write
// a record that reads back and writes the same bytes again; one that is refused must leave the resource
// empty. Nothing may read outside the block, crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXSharedChannelCubicKeysConst.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "text/KJString.h"

namespace {

using nVXSceneDBAnim::cAnimResourceConst;

constexpr uint32_t kType = cAnimResourceConst::kCLSID;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Writes what a compact resource of that version and block writes.
class cBlockWriter : public nVXSceneGraph::cSGResource {
public:
    cBlockWriter(uint32_t version, const uint8_t* data, size_t size)
        : mVersion(version), mData(data, data + size) {}
    cVXPersistTypeInfo TypeInfo() const override {
        return {cKJAutoRefCount<cIVXString>(new cKJString("cAnimResourceConst")), kType, mVersion};
    }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return writer->WriteTypeInfo(TypeInfo()) && cSGResource::WriteTo(writer) &&
               writer->SWriteUint32(static_cast<uint32_t>(mData.size())) &&
               writer->SWriteUint8Array(mData.data(), static_cast<uint32_t>(mData.size()));
    }
    const char* NameSuffix() const override { return "_fuzz"; }
    const char* NameExtension() const override { return "fzz"; }

private:
    uint32_t mVersion;
    std::vector<uint8_t> mData;
};

std::vector<uint8_t> Record(nVXSceneGraph::cSceneGraphFactory* factory, cVXPersistResource* resource) {
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(resource->GetKey(), nullptr, {}));
    return factory->Write(resource, record) ? record->GetBytes() : std::vector<uint8_t>();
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
    static nVXSceneGraph::cSceneGraphFactory* sFactory = [] {
        // The factory keeps its reader and writer; no component registry is needed, so channel types of
        // the older formats and IK strategies stay unmade.
        nVXSceneGraph::cSceneGraphFactory* factory = nVXSceneGraph::cSceneGraphFactory::Instance();
        factory->AddRef();
        factory->SetReader(new cVXPersistBinaryReader());
        factory->SetWriter(new cVXPersistBinaryWriter());
        return factory;
    }();
    if (size == 0) {
        return 0;
    }
    const cVXPersistResourceKey key(kType, 1, 2);
    cKJAutoRefCount<cBlockWriter> source(new cBlockWriter(data[0], data + 1, size - 1));
    source->SetKey(key);
    const std::vector<uint8_t> persisted = Record(sFactory, source);
    Check(!persisted.empty());

    cKJAutoRefCount<cAnimResourceConst> resource(new cAnimResourceConst());
    resource->SetKey(key);
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(key, nullptr, persisted));
    if (!sFactory->Read(resource, record)) {
        Check(resource->Size() == 0 && resource->NumAnimTargets() == 0 &&
              resource->EventChannel() == nullptr);
        return 0;
    }
    Evaluate(resource);
    if (resource->CalculatePersistSize() != 0) {
        // What is written reads back and writes the same bytes again (the writer fills placeholders,
        // zero bytes and paddings as the format wants them, so the first writing may differ from the input).
        const std::vector<uint8_t> written = Record(sFactory, resource);
        Check(!written.empty());
        cKJAutoRefCount<cAnimResourceConst> again(new cAnimResourceConst());
        again->SetKey(key);
        cKJAutoRefCount<cVXMemoryRecord> writtenRecord(new cVXMemoryRecord(key, nullptr, written));
        Check(sFactory->Read(again, writtenRecord));
        Check(Record(sFactory, again) == written);
    }
    return 0;
}
