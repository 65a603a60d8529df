// The object-graph writer and reader and the binary token record against their peers, in one run:
// - a graph of 100,000 small objects (a value, a weight and a reference to another object, so that most
//   objects are referred to twice) held by one resource, written to and read from a memory stream,
//   against Boost.Serialization's binary archive of the same graph held through shared pointers;
// - a binary token record of 10,000 Uint32 fields filled from a map and written to a record, and read back
//   into a map, against cereal's binary archive of the same std::map.
// Each object of our graph writes its type-information block, as every persisted class does; the reader
// creates every object by class id through the component registry.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>
#include <cereal/archives/binary.hpp>
#include <cereal/types/map.hpp>

#include "files/KJSerializableStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXPersistSerializable.h"
#include "resdb/VXPersistTokenRecord.h"
#include "resdb/VXResManCOMDirector.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJString.h"

namespace {

// Both graphs are built with this count, and the read benchmarks check the list they get back
// against it.
constexpr uint32_t kObjectCount = 100000;
constexpr uint32_t kFieldCount = 10000;
// Only the item id needs a factory, since the reader creates items. The scene's id is only written
// in its type information, because the caller of ReadRoot makes the scene itself.
constexpr uint32_t kItemCLSID = 0x7E57B100;
constexpr uint32_t kSceneCLSID = 0x7E57B101;

// The peer's graph.
struct BoostItem {
    uint32_t value = 0;
    float weight = 0;
    std::shared_ptr<BoostItem> next;

    // One function serves both directions: Boost's operator & writes with an output archive and
    // reads with an input archive, so the field order cannot drift apart between them.
    template <typename Archive> void serialize(Archive& archive, unsigned) {
        archive & value;
        archive & weight;
        archive & next;
    }
};

struct BoostScene {
    uint32_t value = 0;
    std::vector<std::shared_ptr<BoostItem>> items;

    template <typename Archive> void serialize(Archive& archive, unsigned) {
        archive & value;
        archive & items;
    }
};

class cScene;

// A function-local static, so the name string is made once at the first call and each TypeInfo()
// hands out the same object instead of allocating one per item.
cKJAutoRefCount<cIVXString>& ItemName() {
    static cKJAutoRefCount<cIVXString> sName(new cKJString("cItem"));
    return sName;
}
cKJAutoRefCount<cIVXString>& SceneName() {
    static cKJAutoRefCount<cIVXString> sName(new cKJString("cScene"));
    return sName;
}

// Counts its own references from 0, so a new item belongs to nobody until the first AddRef.
// ReadFrom and WriteTo must keep the same field order: type information, value, weight, reference.
class cItem final : public cIVXPersistSerializableReferent {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        // All three ids get the same pointer, with one reference added for the caller. For any
        // other id, *out is left as it was.
        if (iid != cIVXUnknown::kIID && iid != cIVXPersistSerializable2::kIID &&
            iid != cIVXPersistSerializableReferent::kIID) {
            return false;
        }
        *out = static_cast<cIVXPersistSerializableReferent*>(this);
        ++mCount;
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        // Testing for less than 2 covers the last reference (1) and an item that was never
        // referenced (0), which would otherwise wrap the unsigned count. After the delete no
        // member may be touched, hence the literal 0.
        if (mCount < 2) {
            delete this;
            return 0;
        }
        return --mCount;
    }
    bool ReadFrom(cIVXPersistReader* reader) override {
        reader->ReadTypeInfo();
        mValue = reader->SReadUint32();
        mWeight = reader->SReadFloat32();
        // Item 0 has no next object, so a false result that leaves mNext null still counts as a
        // successful read.
        return reader->SReadObjectRef(cIVXPersistSerializableReferent::kIID, mNext.AsPPVoidParam()) ||
               mNext == nullptr;
    }
    cVXPersistTypeInfo TypeInfo() const override { return {ItemName(), kItemCLSID, 1}; }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        writer->WriteTypeInfo(TypeInfo());
        writer->SWriteUint32(mValue);
        writer->SWriteFloat32(mWeight);
        return writer->SWriteObjectRef(mNext.operator->());
    }
    // Only declared here: cScene is still an incomplete type, and turning a cScene* into its base
    // pointer needs the full class.
    cIVXPersistResource2* Resource() override;

    uint32_t mCount = 0;
    uint32_t mValue = 0;
    float mWeight = 0;
    // Not counted, because the scene already holds its items through mItems and a counted pointer
    // back would be a cycle that never frees. MakeScene sets it; items created by the reader keep
    // null, so their Resource() is null.
    cScene* mOwner = nullptr;
    cKJAutoRefCount<cIVXPersistSerializableReferent> mNext;
};

// The root of the graph and the owner of its items. It inherits from two interface branches, so
// QueryInterface, AddRef and Release are overridden here to give both branches one identity and
// one reference count.
class cScene final : public cVXPersistResource, public cIVXPersistResource2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        // The cast picks the base that these ids stand for. With two bases the addresses can
        // differ, so a plain this pointer would not do for a caller that only sees void*.
        if (iid == cIVXPersistResource2::kIID || iid == cIVXPersistSerializableReferent::kIID ||
            iid == cIVXPersistSerializable2::kIID) {
            *out = static_cast<cIVXPersistResource2*>(this);
            AddRef();
            return true;
        }
        return cVXPersistResource::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cVXPersistResource::AddRef(); }
    uint32_t Release() override { return cVXPersistResource::Release(); }
    bool ReadFrom(cIVXPersistReader* reader) override {
        reader->ReadTypeInfo();
        mValue = reader->SReadUint32();
        const uint32_t count = reader->SReadUint32();
        // The list is sized once, before the first read, so the slots whose addresses go to the
        // reader do not move while it fills them.
        mItems.resize(count);
        for (auto& item : mItems) {
            reader->SReadObjectRef(cIVXPersistSerializableReferent::kIID, item.AsPPVoidParam());
        }
        return true;
    }
    cVXPersistTypeInfo TypeInfo() const override { return {SceneName(), kSceneCLSID, 1}; }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        writer->WriteTypeInfo(TypeInfo());
        writer->SWriteUint32(mValue);
        // The count goes before the references because ReadFrom sizes its list from it.
        writer->SWriteUint32(static_cast<uint32_t>(mItems.size()));
        for (const auto& item : mItems) {
            writer->SWriteObjectRef(item.operator->());
        }
        return true;
    }
    cIVXPersistResource2* Resource() override { return this; }
    cIVXPersistResource* AsIVXPersistResource() override { return this; }
    bool Serialize() override { return true; }

    uint32_t mValue = 0;
    std::vector<cKJAutoRefCount<cIVXPersistSerializableReferent>> mItems;
};

cIVXPersistResource2* cItem::Resource() {
    return mOwner;
}

// The item is returned with a count of 0; the receiver takes the first reference.
cIVXUnknown* CreateItem() {
    return static_cast<cIVXPersistSerializable2*>(new cItem());
}

class cBenchDirector : public cKJCOMDllDirector {
public:
    cBenchDirector() { AddCls(kItemCLSID, CreateItem); }
    uint32_t GetDirectorID() override { return 0x7E57B1D0; }
};

// Sets up what the reader needs to create items by class id. The members are built before the
// constructor body runs, and the manager is released before the framework because it is declared
// after it.
struct Environment {
    Environment() {
        // The director is registered by address, so it must outlast the environment. As a static
        // finished before sEnvironment is, it is destroyed after it.
        static cBenchDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        // The item's id is made known twice: to the director with its factory, and here to the
        // reader as a persistable class.
        cVXPersistBinaryReader::RegisterPersistableClass(kItemCLSID);
        framework.COM().RealInit();
        framework.AddSystemService(manager);
    }
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXPersistResourceManager> manager{new cVXPersistResourceManager()};
};

// Built on the first call and shared afterwards. The graph benchmarks of our own classes call it
// before their timed loops, so the setup is not measured; the token benchmarks do without it.
Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

// Object i refers to object i / 2, so most objects are referred to by two others.
cKJAutoRefCount<cScene> MakeScene() {
    cKJAutoRefCount<cScene> scene(new cScene());
    // GraphRead_VX gives the scene it reads into this same key.
    scene->SetKey(cVXPersistResourceKey(0x10, 1, 2));
    scene->mItems.reserve(kObjectCount);
    for (uint32_t i = 0; i < kObjectCount; ++i) {
        auto* item = new cItem();
        item->mOwner = scene;
        item->mValue = i;
        item->mWeight = static_cast<float>(i) * 0.5f;
        if (i != 0) {
            // References point backwards, so the target is already in the list: items 2 and 3
            // refer to 1, and 99,999 refers to 49,999. Items 1 to 49,999 are thus referred to
            // twice, item 0 once, and the rest only by the list. Halving also keeps chains short:
            // from 99,999 it takes 17 steps to reach item 0, so releases that cascade along mNext
            // stay shallow.
            item->mNext = scene->mItems[i / 2];
        }
        // The list takes the reference that keeps the item alive; until here its count is 0.
        scene->mItems.emplace_back(item);
    }
    return scene;
}

// Must stay the same graph as MakeScene's, with equal values, weights and references, or the two
// sides no longer do comparable work.
BoostScene MakeBoostScene() {
    BoostScene scene;
    scene.items.reserve(kObjectCount);
    for (uint32_t i = 0; i < kObjectCount; ++i) {
        auto item = std::make_shared<BoostItem>();
        item->value = i;
        item->weight = static_cast<float>(i) * 0.5f;
        if (i != 0) {
            item->next = scene.items[i / 2];
        }
        scene.items.push_back(item);
    }
    return scene;
}

// Makes the input for GraphRead_VX. The bytes are copied out because the stream is released on
// return.
std::vector<uint8_t> WriteScene(cScene* scene) {
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
    writer->WriteRoot(scene, stream->AsIVXOStream(), nullptr);
    return std::vector<uint8_t>(stream->GetDataStart(), stream->GetDataStart() + stream->GetCurrentSize());
}

void GraphWrite_VX(benchmark::State& state) {
    Env();
    cKJAutoRefCount<cScene> scene = MakeScene();
    size_t bytes = 0;
    for (auto _ : state) {
        // A new stream and writer for each pass, so no pass starts with objects or storage left by
        // an earlier one; making them is part of the time.
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
        writer->WriteRoot(scene, stream->AsIVXOStream(), nullptr);
        bytes = stream->GetCurrentSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    // iterations() is 64-bit, so the product is not cut to 32 bits however many passes run.
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void GraphWrite_Boost(benchmark::State& state) {
    BoostScene scene = MakeBoostScene();
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        {
            // The block ends the archive before the string is taken, as an archive may still have
            // output to finish when it is destroyed.
            boost::archive::binary_oarchive archive(out);
            archive << scene;
        }
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void GraphRead_VX(benchmark::State& state) {
    Env();
    // The source scene is a temporary that is gone after this statement, so the loop works from
    // the bytes alone.
    const std::vector<uint8_t> bytes = WriteScene(MakeScene());
    for (auto _ : state) {
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // The scene lives for one pass, so freeing its 100,000 items is timed along with reading
        // them, as it is in the Boost benchmark.
        cKJAutoRefCount<cScene> scene(new cScene());
        scene->SetKey(cVXPersistResourceKey(0x10, 1, 2));
        cKJAutoRefCount<cVXPersistBinaryReader> reader(new cVXPersistBinaryReader());
        // A failed or short read ends the run with an error instead of reporting a time for less
        // work.
        if (!reader->ReadRoot(scene, stream->AsIVXIStream(), nullptr) || scene->mItems.size() != kObjectCount) {
            state.SkipWithError("the graph did not read back");
            break;
        }
        benchmark::DoNotOptimize(scene->mItems.back().operator->());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void GraphRead_Boost(benchmark::State& state) {
    std::ostringstream out;
    {
        boost::archive::binary_oarchive archive(out);
        archive << MakeBoostScene();
    }
    const std::string bytes = out.str();
    for (auto _ : state) {
        std::istringstream in(bytes);
        // Declared outside the archive's block, so the scene outlives the archive and can be
        // checked after it.
        BoostScene scene;
        {
            boost::archive::binary_iarchive archive(in);
            archive >> scene;
        }
        if (scene.items.size() != kObjectCount) {
            state.SkipWithError("the graph did not read back");
            break;
        }
        benchmark::DoNotOptimize(scene.items.back().get());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

std::map<uint32_t, uint32_t> MakeFields() {
    std::map<uint32_t, uint32_t> fields;
    for (uint32_t i = 0; i < kFieldCount; ++i) {
        // Ids run from 2 to 10,001 without duplicates. The product wraps modulo 2^32, which is
        // well defined for unsigned values: i = 1 gives 2654435761 and i = 2 gives 1013904226.
        fields.emplace(i + 2, i * 2654435761u);
    }
    return fields;
}

// Sets the fields in ascending id order, as the map yields them. The id, kind and last number of
// each token definition must match those TokenRead_VX asks with.
std::vector<uint8_t> WriteTokens(const std::map<uint32_t, uint32_t>& fields) {
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    cKJAutoRefCount<cWBTokenRecord> token(new cWBTokenRecord());
    token->InitWriteBinary(record);
    for (const auto& field : fields) {
        token->SetFieldUint32(cVXPersistTokenDef(field.first, nVXTokenKind::kUint32, 1), field.second, 0);
    }
    // The token is shut down before the bytes are taken, so that nothing is left to be written to
    // the record.
    token->Shutdown();
    return record->GetBytes();
}

void TokenWrite_VX(benchmark::State& state) {
    const std::map<uint32_t, uint32_t> fields = MakeFields();
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteTokens(fields).size());
    }
    state.SetItemsProcessed(state.iterations() * kFieldCount);
}

void TokenWrite_Cereal(benchmark::State& state) {
    const std::map<uint32_t, uint32_t> fields = MakeFields();
    for (auto _ : state) {
        // The same work as ours: the map is built from the values, then written.
        std::map<uint32_t, uint32_t> copy;
        for (const auto& field : fields) {
            // The source is sorted, so each new key belongs at the end and the hint spares the
            // tree search.
            copy.emplace_hint(copy.end(), field.first, field.second);
        }
        std::ostringstream out;
        {
            // cereal promises complete output only once the archive is destroyed, hence the inner
            // block.
            cereal::BinaryOutputArchive archive(out);
            archive(copy);
        }
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * kFieldCount);
}

void TokenRead_VX(benchmark::State& state) {
    const std::map<uint32_t, uint32_t> fields = MakeFields();
    const std::vector<uint8_t> bytes = WriteTokens(fields);
    for (auto _ : state) {
        // Each pass reads from a new record over the same bytes, so the time covers InitRead as
        // well as the look-ups.
        cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(bytes));
        cKJAutoRefCount<cWBTokenRecord> token(new cWBTokenRecord());
        if (!token->InitRead(record)) {
            state.SkipWithError("the record did not read");
            break;
        }
        // The record is the map by id; every value is taken from it once.
        uint32_t sum = 0;
        for (const auto& field : fields) {
            // Reset for each field, so that no value carries over from the one before.
            uint32_t value = 0;
            token->GetFieldUint32(cVXPersistTokenDef(field.first, nVXTokenKind::kUint32, 1), value, 0);
            // The sum gives the values a use, so the reads cannot be dropped. It may wrap, which
            // does no harm as it is not checked.
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFieldCount);
}

void TokenRead_Cereal(benchmark::State& state) {
    std::ostringstream out;
    {
        cereal::BinaryOutputArchive archive(out);
        archive(MakeFields());
    }
    const std::string bytes = out.str();
    for (auto _ : state) {
        std::istringstream in(bytes);
        // cereal rebuilds the whole map at once; the loop below then visits each value, to match
        // the look-ups of TokenRead_VX.
        std::map<uint32_t, uint32_t> values;
        {
            cereal::BinaryInputArchive archive(in);
            archive(values);
        }
        uint32_t sum = 0;
        for (const auto& field : values) {
            sum += field.second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFieldCount);
}

} // namespace

// Each benchmark is followed by its peer in the same time unit, so the two rows can be compared
// directly.
BENCHMARK(GraphWrite_VX)->Unit(benchmark::kMillisecond);
BENCHMARK(GraphWrite_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(GraphRead_VX)->Unit(benchmark::kMillisecond);
BENCHMARK(GraphRead_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(TokenWrite_VX)->Unit(benchmark::kMicrosecond);
BENCHMARK(TokenWrite_Cereal)->Unit(benchmark::kMicrosecond);
BENCHMARK(TokenRead_VX)->Unit(benchmark::kMicrosecond);
BENCHMARK(TokenRead_Cereal)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
