// Data lists against their peers, in one run:
// - a data list of 10,000 values of mixed types with names of 8 to 16 characters, written through the
//   persist writer to a memory stream and read back through the persist reader, against cereal's binary
//   archive of an equivalent std::vector of a tagged struct, written to and read from a string stream;
// - the setter and the getter by name of the data-list extension on a list of 32 values, against a
//   linear scan of a std::vector of name and std::variant pairs.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include "files/KJSerializableStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGDataListItem.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using nVXSceneGraph::cDataListItem;
using nVXSceneGraph::cIDataListItem;

constexpr uint32_t kValueCount = 10000;
constexpr uint32_t kSmallCount = 32;
constexpr uint32_t kListType = 0x7E57B200;
// The order in which the values take their types. The list of 10,000 runs through it 1428 times
// and then takes the first four types once more, so the mix is nearly even.
constexpr uint32_t kTypeCycle[] = {cIDataListItem::kBool,    cIDataListItem::kSint32,
                                   cIDataListItem::kFloat32, cIDataListItem::kVector3f,
                                   cIDataListItem::kString,  cIDataListItem::kQuaternionf,
                                   cIDataListItem::kVector2f};

// Names of 8 to 16 characters.
std::string NameOf(uint32_t index) {
    // The resize pads with 'x' or cuts: index 12 gives "name12" and a length of 8 + 3, so
    // "name12xxxxx". Names stay distinct for indices below 10,000, whose digits fit in 8
    // characters. Beyond that digits can be lost: 10017 becomes "name1001".
    std::string name = "name" + std::to_string(index);
    name.resize(8 + index % 9, 'x');
    return name;
}

// Shared by Fill and MakeTagged, so that value i has the same type on both sides: index 9 is 9 % 7
// = 2, a kFloat32.
uint32_t TypeOf(uint32_t index) {
    return kTypeCycle[index % (sizeof kTypeCycle / sizeof kTypeCycle[0])];
}

// A resource whose block is one data list, as a node's data-list extension writes it.
class cListResource : public nVXSceneGraph::cSGResource {
public:
    cVXPersistTypeInfo TypeInfo() const override { return {nullptr, kListType, 1}; }
    bool ReadFrom(cIVXPersistReader* reader) override { return mRoot->ReadFrom(reader); }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        mRoot->WriteTo(writer);
        return true;
    }
    const char* NameSuffix() const override { return "_list"; }
    const char* NameExtension() const override { return "lst"; }

    // Created with the resource, so reading has an item to fill in place; the counted reference
    // releases it with the resource.
    cKJAutoRefCount<cIDataListItem> mRoot{new cDataListItem()};
};

// Gives the item a value derived from its index, of the type TypeOf picks. MakeTagged derives its
// values from the same index, so a change to the sizes here must be made there too or the two
// benchmarks stop moving comparable data.
void Fill(cIDataListItem* item, uint32_t index) {
    const float f = static_cast<float>(index);
    switch (TypeOf(index)) {
    case cIDataListItem::kBool:
        item->SetBoolValue(index % 2 == 0);
        break;
    case cIDataListItem::kSint32:
        item->SetSint32Value(static_cast<int32_t>(index));
        break;
    case cIDataListItem::kFloat32:
        item->SetFloat32Value(f);
        break;
    case cIDataListItem::kVector3f:
        item->SetVector3fValue(nVXNumerics::cVector3f(f, f + 1, f + 2));
        break;
    case cIDataListItem::kString:
        // The text is a name of another index, so it also has 8 to 16 characters: index 4 stores
        // NameOf(28), "name28xxx".
        item->SetStringValue(NameOf(index * 7).c_str());
        break;
    case cIDataListItem::kQuaternionf: {
        nVXNumerics::cQuaternionf q;
        q.Set(nVXNumerics::cVector<4, nVXNumerics::cTypeTraits<float>>(f, 0, 0, 1));
        item->SetQuaternionfValue(q);
        break;
    }
    // Takes kVector2f, the one type of the cycle without a case of its own. A type added to the
    // cycle would land here unless it gets a case.
    default:
        item->SetVector2fValue(nVXNumerics::cVector2f(f, -f));
        break;
    }
}

// Builds the full list that ListWrite_VX writes and ListRead_VX reads back, outside their timed
// loops.
cKJAutoRefCount<cListResource> MakeList() {
    cKJAutoRefCount<cListResource> resource(new cListResource());
    // The key carries the same type as TypeInfo reports, and ListRead_VX sets the same key on the
    // resource it reads into.
    resource->SetKey(cVXPersistResourceKey(kListType, 1, 2));
    resource->mRoot->SetName("values");
    // The root is turned into a list before the items are added to it.
    resource->mRoot->SetListValue();
    for (uint32_t i = 0; i < kValueCount; ++i) {
        cKJAutoRefCount<cIDataListItem> item(new cDataListItem());
        item->SetName(NameOf(i).c_str());
        Fill(item, i);
        resource->mRoot->AddItem(item);
    }
    return resource;
}

// The peer's value: a type tag and the fields of every type.
struct tTaggedValue {
    uint8_t type = 0;
    std::string name;
    bool flag = false;
    int32_t integer = 0;
    std::array<float, 4> floats{};
    std::string text;

    // Writes the tag and the name, then just the field that the tag selects, so a bool does not
    // pay for four floats or a string. The tag goes first because load needs it to know what
    // follows.
    template <class Archive> void save(Archive& archive) const {
        archive(type, name);
        switch (type) {
        case cIDataListItem::kBool:
            archive(flag);
            break;
        case cIDataListItem::kSint32:
            archive(integer);
            break;
        case cIDataListItem::kFloat32:
            archive(floats[0]);
            break;
        case cIDataListItem::kVector2f:
            archive(floats[0], floats[1]);
            break;
        case cIDataListItem::kVector3f:
            archive(floats[0], floats[1], floats[2]);
            break;
        case cIDataListItem::kQuaternionf:
            archive(floats[0], floats[1], floats[2], floats[3]);
            break;
        case cIDataListItem::kString:
            archive(text);
            break;
        default:
            break;
        }
    }
    // Must mirror save case by case: the archive holds no field markers, so a field read in a
    // different order or number would shift everything after it. Fields the tag does not select
    // keep their defaults.
    template <class Archive> void load(Archive& archive) {
        archive(type, name);
        switch (type) {
        case cIDataListItem::kBool:
            archive(flag);
            break;
        case cIDataListItem::kSint32:
            archive(integer);
            break;
        case cIDataListItem::kFloat32:
            archive(floats[0]);
            break;
        case cIDataListItem::kVector2f:
            archive(floats[0], floats[1]);
            break;
        case cIDataListItem::kVector3f:
            archive(floats[0], floats[1], floats[2]);
            break;
        case cIDataListItem::kQuaternionf:
            archive(floats[0], floats[1], floats[2], floats[3]);
            break;
        case cIDataListItem::kString:
            archive(text);
            break;
        default:
            break;
        }
    }
};

std::vector<tTaggedValue> MakeTagged() {
    std::vector<tTaggedValue> values(kValueCount);
    for (uint32_t i = 0; i < kValueCount; ++i) {
        tTaggedValue& value = values[i];
        const float f = static_cast<float>(i);
        // The tag is kept in 8 bits, so the type constants in the cycle have to fit in a byte for
        // the switches in save and load to match them.
        value.type = static_cast<uint8_t>(TypeOf(i));
        value.name = NameOf(i);
        value.flag = i % 2 == 0;
        value.integer = static_cast<int32_t>(i);
        // Filled for all types, though save writes out just as many of the floats as the type has;
        // the text below is set for strings alone.
        value.floats = {f, f + 1, f + 2, 1};
        if (value.type == cIDataListItem::kString) {
            value.text = NameOf(i * 7);
        }
    }
    return values;
}

// Process-wide setup for the persist writer and reader. The framework member is constructed before
// the constructor's body runs, although it is declared below it, so the body can already use it.
struct Environment {
    Environment() {
        // The writer makes its surveyor through the component registry.
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        // Runs after the director is added, so the resource manager's components are registered by
        // the time the registry is initialized.
        framework.COM().RealInit();
    }
    vx::testing::FakeFrameWork framework;
};

// Built on the first call and kept until exit. The benchmarks that write or read through the
// persist classes call it before they create a writer or reader, so they work in any order or
// alone under a filter.
Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

std::vector<uint8_t> WriteList(cListResource* resource) {
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
    writer->WriteRoot(resource, stream->AsIVXOStream(), nullptr);
    // Copied out because the stream is released when the function returns.
    return std::vector<uint8_t>(stream->GetDataStart(), stream->GetDataStart() + stream->GetCurrentSize());
}

void ListWrite_VX(benchmark::State& state) {
    Env();
    const cKJAutoRefCount<cListResource> resource = MakeList();
    // One writer serves all iterations while the stream is new in each, so the timing covers the
    // stream's creation and growth but not the writer's construction.
    cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
    for (auto _ : state) {
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        if (!writer->WriteRoot(resource, stream->AsIVXOStream(), nullptr)) {
            state.SkipWithError("the list did not write");
            // SkipWithError does not leave the loop by itself, hence the break.
            break;
        }
        benchmark::DoNotOptimize(stream->GetCurrentSize());
    }
    state.SetItemsProcessed(state.iterations() * kValueCount);
}

void ListWrite_Cereal(benchmark::State& state) {
    const std::vector<tTaggedValue> values = MakeTagged();
    for (auto _ : state) {
        std::ostringstream out;
        {
            // The inner scope ends the archive before the stream is looked at; cereal promises
            // complete output only once the archive is destroyed.
            cereal::BinaryOutputArchive archive(out);
            archive(values);
        }
        benchmark::DoNotOptimize(out.tellp());
    }
    state.SetItemsProcessed(state.iterations() * kValueCount);
}

void ListRead_VX(benchmark::State& state) {
    Env();
    const std::vector<uint8_t> bytes = WriteList(MakeList());
    cKJAutoRefCount<cVXPersistBinaryReader> reader(new cVXPersistBinaryReader());
    for (auto _ : state) {
        // A new stream and a new resource in each iteration keep one read from building on the
        // last. Creating and destroying them, with all the items read, is part of the measured
        // time, as the vector of values is in ListRead_Cereal.
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
        cKJAutoRefCount<cListResource> resource(new cListResource());
        resource->SetKey(cVXPersistResourceKey(kListType, 1, 2));
        // The item count is tested as well as the result, so a read that succeeds but comes up
        // short is not timed as a full one.
        if (!reader->ReadRoot(resource, stream->AsIVXIStream(), nullptr) ||
            resource->mRoot->NumItems() != kValueCount) {
            state.SkipWithError("the list did not read");
            break;
        }
        benchmark::DoNotOptimize(resource->mRoot->Item(kValueCount - 1));
    }
    state.SetItemsProcessed(state.iterations() * kValueCount);
}

void ListRead_Cereal(benchmark::State& state) {
    std::ostringstream out;
    {
        cereal::BinaryOutputArchive archive(out);
        archive(MakeTagged());
    }
    const std::string bytes = out.str();
    for (auto _ : state) {
        // The string stream copies the bytes on construction, and that copy is timed.
        std::istringstream in(bytes);
        std::vector<tTaggedValue> values;
        {
            cereal::BinaryInputArchive archive(in);
            archive(values);
        }
        // Uses the last element, which exists because the count is a nonzero constant.
        benchmark::DoNotOptimize(values.back().name.size());
    }
    state.SetItemsProcessed(state.iterations() * kValueCount);
}

// The small list: 32 values, every fourth one a Sint32 that the setter and the getter use.
std::vector<std::string> SmallNames() {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < kSmallCount; ++i) {
        // Steps of 13 vary the lengths from one name to the next: indices 0, 13 and 26 give 8, 12
        // and 16 characters. The largest index is 31 * 13 = 403, so the names are distinct.
        names.push_back(NameOf(i * 13));
    }
    return names;
}

// Starts from an empty extension and relies on the setters to add names that are not there yet. In
// the timed loops the names are present, so those calls replace or look up existing values.
cKJAutoRefCount<nVXSceneGraph::cDataListExtension> MakeSmallList(const std::vector<std::string>& names) {
    cKJAutoRefCount<nVXSceneGraph::cDataListExtension> list(new nVXSceneGraph::cDataListExtension());
    for (uint32_t i = 0; i < kSmallCount; ++i) {
        if (i % 4 == 0) {
            list->SetSint32Value(names[i].c_str(), static_cast<int32_t>(i));
        } else {
            list->SetFloat32Value(names[i].c_str(), static_cast<float>(i));
        }
    }
    return list;
}

using tVariant = std::variant<bool, int32_t, float, std::array<float, 2>, std::array<float, 3>, std::string,
                              std::array<float, 4>>;
using tPairs = std::vector<std::pair<std::string, tVariant>>;

// The same names, types and order as MakeSmallList. The casts pick the variant's alternative,
// int32_t or float, which GetByName_Vector depends on.
tPairs MakeSmallPairs(const std::vector<std::string>& names) {
    tPairs pairs;
    for (uint32_t i = 0; i < kSmallCount; ++i) {
        if (i % 4 == 0) {
            pairs.emplace_back(names[i], static_cast<int32_t>(i));
        } else {
            pairs.emplace_back(names[i], static_cast<float>(i));
        }
    }
    return pairs;
}

// Compares names from the front and returns end() for a missing one. The names used sit at
// positions 0, 4, up to 28, so a lookup takes between 1 and 29 comparisons, 15 on average.
tPairs::iterator Find(tPairs& pairs, const char* name) {
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        if (it->first == name) {
            return it;
        }
    }
    return pairs.end();
}

void SetByName_VX(benchmark::State& state) {
    const std::vector<std::string> names = SmallNames();
    auto list = MakeSmallList(names);
    int32_t value = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kSmallCount; i += 4) {
            // The value goes up with each call and across iterations, so a set does not store what
            // is already there.
            list->SetSint32Value(names[i].c_str(), ++value);
        }
    }
    benchmark::DoNotOptimize(list->NumDataItems());
    state.SetItemsProcessed(state.iterations() * kSmallCount / 4);
}

void SetByName_Vector(benchmark::State& state) {
    const std::vector<std::string> names = SmallNames();
    tPairs pairs = MakeSmallPairs(names);
    int32_t value = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kSmallCount; i += 4) {
            auto found = Find(pairs, names[i].c_str());
            ++value;
            // Adds the pair when the name is missing, to match a setter that creates values. With
            // these names the search succeeds, so the list stays at 32 entries.
            if (found != pairs.end()) {
                found->second = value;
            } else {
                pairs.emplace_back(names[i], value);
            }
        }
        // Makes the compiler treat memory as read here, so that stores overwritten by the next
        // iteration are less open to being dropped.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(pairs.size());
    // Eight of the 32 names are used in an iteration, so the rate is per single set.
    state.SetItemsProcessed(state.iterations() * kSmallCount / 4);
}

void GetByName_VX(benchmark::State& state) {
    const std::vector<std::string> names = SmallNames();
    auto list = MakeSmallList(names);
    for (auto _ : state) {
        int32_t sum = 0;
        for (uint32_t i = 0; i < kSmallCount; i += 4) {
            int32_t value = 0;
            // The sum grows only when the getter reports success. With all eight values found it
            // is 0 + 4 + ... + 28 = 112.
            if (list->Sint32Value(names[i].c_str(), value)) {
                sum += value;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSmallCount / 4);
}

void GetByName_Vector(benchmark::State& state) {
    const std::vector<std::string> names = SmallNames();
    tPairs pairs = MakeSmallPairs(names);
    for (auto _ : state) {
        int32_t sum = 0;
        for (uint32_t i = 0; i < kSmallCount; i += 4) {
            auto found = Find(pairs, names[i].c_str());
            if (found != pairs.end()) {
                // get_if gives null when the variant holds another type, so this lookup checks the
                // type as well as the name before using the value.
                if (const int32_t* value = std::get_if<int32_t>(&found->second)) {
                    sum += *value;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSmallCount / 4);
}

} // namespace

BENCHMARK(ListWrite_VX)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListWrite_Cereal)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListRead_VX)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListRead_Cereal)->Unit(benchmark::kMicrosecond);
// The four small-list benchmarks keep the default unit, nanoseconds, since an iteration is just
// eight calls.
BENCHMARK(SetByName_VX);
BENCHMARK(SetByName_Vector);
BENCHMARK(GetByName_VX);
BENCHMARK(GetByName_Vector);
BENCHMARK_MAIN();
