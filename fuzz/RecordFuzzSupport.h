#pragma once

// What the fuzz targets of package records share: the input offered as the records a package hands out
// (a memory record over a shared block, as compressed and small records are read, and a file-backed record
// of a package file for inputs too large to be read whole), writing a resource through a package's own
// write record, a bound on every allocation by the input's size, and the scene graph's classes readable
// from records.
//
// Run the targets with -timeout=1 (no input may take longer than a second) and -rss_limit_mb=2048; the
// allocation bound below traps on any single allocation larger than the input allows.

#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXDBPFSharedMemoryBlock.h"
#include "resdb/VXDBReadRecordPackedFile.h"
#include "resdb/VXDBReadRecordRAM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXPropertySetResource.h"
#include "resdb/VXPropertySetResourceRecordAccess.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXAny.h"
#include "text/VXPropertySetSerializer.h"

namespace recordfuzz {

using Bytes = std::vector<uint8_t>;

// Traps, naming the check's line, when the condition does not hold.
inline void Check(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "\n==fuzz== check failed at %s:%d\n", file, line);
        __builtin_trap();
    }
}

// ---------------------------------------------------------------------------------------------------------
// The allocation bound: while an input runs, a single allocation may take at most a fixed allowance plus a
// multiple of the input's size. A count read from a record that asks for more than its bytes can carry
// traps here at the allocation, long before the RSS limit.

constexpr size_t kAllocationAllowance = size_t{4} << 20;
constexpr size_t kAllocationPerInputByte = 64;

inline volatile size_t gAllocationLimit = 0;

inline void AllocationHook(const volatile void*, size_t size) {
    const size_t limit = gAllocationLimit;
    if (limit != 0 && size > limit) {
        char message[160];
        const int length = std::snprintf(
            message, sizeof message, "\n==fuzz== allocation of %zu bytes exceeds the input's bound of %zu\n",
            size, limit);
        if (length > 0) {
            (void)!::write(2, message, static_cast<size_t>(length));
        }
        __builtin_trap();
    }
}

inline void FreeHook(const volatile void*) {}

// Sets the bound for one input for as long as it lives.
class cInputScope {
public:
    explicit cInputScope(size_t size, size_t perByte = kAllocationPerInputByte) {
        static const bool sInstalled = [] {
            return __sanitizer_install_malloc_and_free_hooks(AllocationHook, FreeHook) != 0;
        }();
        (void)sInstalled;
        gAllocationLimit = kAllocationAllowance + size * perByte;
    }
    ~cInputScope() { gAllocationLimit = 0; }
    cInputScope(const cInputScope&) = delete;
    cInputScope& operator=(const cInputScope&) = delete;
};

// ---------------------------------------------------------------------------------------------------------
// Records as a package hands them out.

// A package file of this process, open for reading and writing, in which the inputs are stored.
inline cVXDBSegmentPackedFile& Package() {
    static cVXDBSegmentPackedFile* sSegment = [] {
        // In memory (a flush's fsync costs nothing there), unless RECORDFUZZ_DIR names another folder.
        const char* folder = ::getenv("RECORDFUZZ_DIR") != nullptr ? ::getenv("RECORDFUZZ_DIR") : "/dev/shm";
        static const std::string path =
            std::string(folder) + "/recordfuzz_" + std::to_string(::getpid()) + ".package";
        std::remove(path.c_str());
        auto* segment = new cVXDBSegmentPackedFile();
        segment->AddRef();
        Check(segment->Init());
        Check(segment->SetPath(cKJString(path.c_str())));
        Check(segment->Open(true, true));
        // Only the record kinds matter here; compressing every input would cost more than the read.
        segment->EnableCompressionForAllRecords(false);
        std::atexit([] { std::remove(path.c_str()); });
        return segment;
    }();
    return *sSegment;
}

inline cKJAutoRefCount<cIVXPersistDBRecord> Adopted(cIVXPersistDBRecord* record) {
    cKJAutoRefCount<cIVXPersistDBRecord> held(record);
    if (record != nullptr) {
        record->Release();
    }
    return held;
}

// A memory record over the bytes, in a shared block as the package makes one for a compressed record or a
// record of up to 512 bytes, with the package as its segment.
inline cKJAutoRefCount<cIVXPersistDBRecord> MemoryRecord(const cVXPersistResourceKey& key,
                                                         const uint8_t* data, size_t size) {
    cVXDBPFSharedMemoryBlock* block = cVXDBPFSharedMemoryBlock::Create(static_cast<uint32_t>(size));
    Check(block != nullptr);
    if (size != 0) {
        std::memcpy(block->GetData(), data, size);
    }
    block->AddRef();
    cKJAutoRefCount<cIVXPersistDBRecord> record(new cVXDBReadRecordRAM(
        block, static_cast<uint32_t>(size), key, Package().AsIVXPersistDBSegment(), true));
    block->Release();
    return record;
}

// The bytes stored under the key in the package and opened again for reading: a record read from the
// package file through its window when the bytes are more than the package reads whole.
inline cKJAutoRefCount<cIVXPersistDBRecord> StoredRecord(const cVXPersistResourceKey& key,
                                                         const uint8_t* data, size_t size) {
    cVXDBSegmentPackedFile& package = Package();
    Check(package.WriteRecord(key, data, static_cast<uint32_t>(size)));
    Check(package.Flush());
    cIVXPersistDBRecord* record = nullptr;
    Check(package.OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead));
    return Adopted(record);
}

// Calls `read` with each record kind the package hands out for these bytes, the bytes stored in the package
// under the key (so that the resource manager finds the record's segment, as for a downloaded package):
// the package's own record (a memory record for up to 512 bytes, else one read from the file through its
// window) and, for more than 512 bytes, a memory record over a shared block as a compressed record is read.
inline void ForEachRecordKind(const cVXPersistResourceKey& key, const uint8_t* data, size_t size,
                              const std::function<void(cIVXPersistDBRecord*)>& read) {
    cKJAutoRefCount<cIVXPersistDBRecord> stored = StoredRecord(key, data, size);
    if (size > 512) {
        Check(dynamic_cast<cVXDBReadRecordPackedFile*>(static_cast<cIVXPersistDBRecord*>(stored)) != nullptr);
    } else {
        Check(dynamic_cast<cVXDBReadRecordRAM*>(static_cast<cIVXPersistDBRecord*>(stored)) != nullptr);
    }
    read(stored);
    if (size > 512) {
        read(MemoryRecord(key, data, size));
    }
    Package().CloseRecord(stored);
}

// What `write` puts into a new record of the package under the key, read back from the package; `ok` tells
// whether the writer succeeded (an empty result then).
inline Bytes WrittenRecord(const cVXPersistResourceKey& key,
                           const std::function<bool(cIVXPersistDBRecord*)>& write, bool* ok = nullptr) {
    cVXDBSegmentPackedFile& package = Package();
    // A key of its own, so that no record of the input's key is replaced while one is open; the record
    // is deleted once read.
    static uint32_t sInstance = 0;
    const cVXPersistResourceKey into(key.type, key.group ^ 0x80000000u, ++sInstance);
    cIVXPersistDBRecord* raw = nullptr;
    Check(package.CreateNewRecord(into, &raw));
    cKJAutoRefCount<cIVXPersistDBRecord> record = Adopted(raw);
    const bool written = write(record);
    if (ok != nullptr) {
        *ok = written;
    }
    if (!written) {
        package.AbortRecord(record);
        return {};
    }
    Check(package.CloseRecord(record));
    uint32_t size = 0;
    const uint32_t total = package.ReadRecord(into, nullptr, size);
    Check(total != 0xFFFFFFFF);
    Bytes bytes(total);
    size = total;
    Check(total == 0 || package.ReadRecord(into, bytes.data(), size) == total);
    Check(package.DeleteRecord(into));
    return bytes;
}

// A record of the package written by the factory; empty when the factory refuses to write the resource.
inline Bytes Written(cIVXPersistResourceFactory& factory, cIVXPersistResource* resource,
                     const cVXPersistResourceKey& key, bool* ok = nullptr) {
    return WrittenRecord(
        key, [&](cIVXPersistDBRecord* record) { return factory.Write(resource, record); }, ok);
}

// ---------------------------------------------------------------------------------------------------------
// The scene graph's classes, readable from records through the scene-graph factory.

class cSceneGraphClassesDirector : public cKJCOMDllDirector {
public:
    cSceneGraphClassesDirector() {
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::GeometryClasses(),
                           nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5CF0F0; }
};

// The framework (made once, kept for the run) with the resource database's, the XML readers' and the scene
// graph's classes,
// the process's string pool and the scene-graph factory holding the binary reader. `extra` adds a target's
// own directors before the component object starts.
inline vx::testing::FakeFrameWork& SceneGraphFramework(const std::function<void()>& extra = {}) {
    static vx::testing::FakeFrameWork* sFramework = [&extra] {
        static cSceneGraphClassesDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        if (extra) {
            extra();
        }
        auto* framework = new vx::testing::FakeFrameWork();
        Check(framework->COM().RealInit());
        // The resource manager, with the package as its one segment: a resource read from a record finds
        // its segment there, as one of a downloaded package does.
        auto* manager = new cVXPersistResourceManager();
        manager->AddRef();
        Check(framework->AddSystemService(manager));
        Check(manager->RegisterDBSegment(Package().AsIVXPersistDBSegment()));
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        Check(pool->Init());
        nVXSceneGraph::cSceneGraphFactory* factory = nVXSceneGraph::cSceneGraphFactory::Instance();
        factory->AddRef();
        factory->SetReader(new cVXPersistBinaryReader());
        // The scene graph's resource types load through the manager, so that a record naming another
        // (a resource node's model, a shape's geometry) finds it in the package.
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::GeometryClasses(),
                           nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                if (entry.persisted) {
                    manager->RegisterObjectFactory(nVXSceneGraph::cSceneGraphFactory::kCLSID, entry.clsid,
                                                   factory->AsIVXResourceFactory());
                }
            }
        }
        return framework;
    }();
    return *sFramework;
}

inline cIVXPersistResourceFactory& SceneGraphFactory() {
    return *nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory();
}

// A new resource of the type read from the record by the factory; null when the factory refuses it, in
// which case nothing may have been handed out.
inline cKJAutoRefCount<cIVXPersistResource> Made(cIVXPersistResourceFactory& factory,
                                                 cIVXPersistDBRecord* record) {
    cKJAutoRefCount<cIVXPersistResource> made;
    if (!factory.CreateInstance(record, cIVXPersistResource::kIID, made.AsPPVoidParam(), 0, nullptr)) {
        Check(made == nullptr);
        return nullptr;
    }
    Check(made != nullptr);
    return made;
}

// A fresh resource of the type; never null for the types a target names.
inline cKJAutoRefCount<cIVXPersistResource> Fresh(cIVXPersistResourceFactory& factory, uint32_t type) {
    cKJAutoRefCount<cIVXPersistResource> made;
    Check(factory.CreateInstance(type, cIVXPersistResource::kIID, made.AsPPVoidParam(), 0, nullptr));
    Check(made != nullptr);
    return made;
}

// The interface `Kind` of an object, or null.
template <typename Kind> cKJAutoRefCount<Kind> View(cIVXUnknown* object) {
    cKJAutoRefCount<Kind> view;
    if (object != nullptr) {
        object->QueryInterface(Kind::kIID, view.AsPPVoidParam());
    }
    return view;
}

// With RECORDFUZZ_DUMP set, the bytes in hex on stderr (for looking into a failed check).
inline void Dump(const char* what, const Bytes& bytes) {
    if (::getenv("RECORDFUZZ_DUMP") == nullptr) {
        return;
    }
    std::fprintf(stderr, "%s (%zu bytes):", what, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::fprintf(stderr, "%s%02X", i % 32 == 0 ? "\n  " : " ", bytes[i]);
    }
    std::fprintf(stderr, "\n");
}

// What ReadWriteRead checks beyond its defaults.
struct tChecks {
    // A record refused by a fresh resource's Read leaves it writing what a fresh one writes (for classes
    // that promise it).
    bool refusedLeavesFresh = false;
    // The first writing may differ from the second (a class that drops, on reading its own writing,
    // entries that carry nothing); from then on the bytes must stay the same.
    bool stableAfterOneRound = false;
};

// The checks every record target makes of one record through the factory:
// - a record the factory refuses hands nothing out (the resource manager's path: the object made for the
//   record is dropped), and as `checks` says;
// - a record that reads writes a record that reads again, and that one writes the same bytes again.
// `afterRead` runs on every resource that read (evaluations a target adds).
inline void ReadWriteRead(cIVXPersistResourceFactory& factory, const cVXPersistResourceKey& key,
                          cIVXPersistDBRecord* record,
                          const std::function<void(cIVXPersistResource*)>& afterRead = {},
                          tChecks checks = {}) {
    if (checks.refusedLeavesFresh) {
        cKJAutoRefCount<cIVXPersistResource> resource = Fresh(factory, key.type);
        resource->SetKey(key);
        if (!factory.Read(resource, record)) {
            cKJAutoRefCount<cIVXPersistResource> fresh = Fresh(factory, key.type);
            fresh->SetKey(key);
            // The resource's name is its identity, read first, not part of what the class promises.
            cKJAutoRefCount<nVXSceneGraph::cISGResource> named = View<nVXSceneGraph::cISGResource>(resource);
            cKJAutoRefCount<nVXSceneGraph::cISGResource> unnamed = View<nVXSceneGraph::cISGResource>(fresh);
            if (named != nullptr && unnamed != nullptr && named->Name() != nullptr &&
                *named->Name() != '\0') {
                unnamed->SetNameAndSegment(named->Name(), Package().AsIVXPersistDBSegment());
            }
            bool freshWritten = false;
            const Bytes expected = Written(factory, fresh, key, &freshWritten);
            bool refusedWritten = false;
            const Bytes left = Written(factory, resource, key, &refusedWritten);
            Check(freshWritten == refusedWritten);
            if (left != expected) {
                Dump("a fresh resource writes", expected);
                Dump("the refused one writes", left);
            }
            Check(left == expected);
        }
        record->SeekAbsolute(0);
    }
    cKJAutoRefCount<cIVXPersistResource> resource = Made(factory, record);
    if (resource == nullptr) {
        return;
    }
    if (afterRead) {
        afterRead(resource);
    }
    bool ok = false;
    Bytes first = Written(factory, resource, key, &ok);
    if (!ok) {
        return;
    }
    auto rewritten = [&](const Bytes& bytes) {
        cKJAutoRefCount<cIVXPersistDBRecord> reread = MemoryRecord(key, bytes.data(), bytes.size());
        cKJAutoRefCount<cIVXPersistResource> again = Made(factory, reread);
        if (again == nullptr) {
            Dump("a writing its reader refuses", bytes);
        }
        Check(again != nullptr);
        if (afterRead) {
            afterRead(again);
        }
        bool okAgain = false;
        Bytes written = Written(factory, again, key, &okAgain);
        Check(okAgain);
        return written;
    };
    if (checks.stableAfterOneRound) {
        first = rewritten(first);
    }
    const Bytes second = rewritten(first);
    if (second != first) {
        Dump("the first writing", first);
        Dump("the second writing", second);
    }
    Check(second == first);
}

// ---------------------------------------------------------------------------------------------------------
// Records that hold a property set (catalog entries, bins, fragments, outfits): the factory reads them, and
// the object's property form round-trips through both stored forms of a set.

struct tPropertySet {
    tPropertySet() {
        cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
        resource->QueryInterface(cIVXPropertySetString::kIID, set.AsPPVoidParam());
        resource->QueryInterface(cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>::kIID,
                                 serializer.AsPPVoidParam());
        Check(set != nullptr && serializer != nullptr);
    }
    cKJAutoRefCount<cIVXPropertySetString> set;
    cKJAutoRefCount<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>> serializer;
};

// Every NaN of the set's floats made the one quiet NaN: text carries no NaN payloads, so property forms
// are compared with their NaNs alike.
inline void CanonicalNaNs(cIVXPropertySetString& set) {
    std::vector<tVXPropertyKeyStringTraits::tKey> keys;
    tVXPropertyKeyStringTraits::tKey key;
    const cIVXAny* value = nullptr;
    for (bool more = set.FirstKeyAndValue(&key, &value); more; more = set.NextKeyAndValue(&key, &value)) {
        if (value != nullptr && value->TypeID() == AnyFloat32::kTypeID &&
            std::isnan(static_cast<const AnyFloat32*>(value)->Get())) {
            keys.push_back(key);
        }
    }
    for (const auto& nan : keys) {
        static_cast<AnyFloat32*>(set.Value(nan))->Set(std::numeric_limits<float>::quiet_NaN());
    }
}

// The set stored in its binary or XML form through a record of the package; `ok` false when the
// serializer refuses to write it.
inline Bytes StoredSet(const cVXPersistResourceKey& key, tPropertySet& set, bool binary, bool* ok) {
    return WrittenRecord(
        key,
        [&](cIVXPersistDBRecord* record) {
            cKJAutoRefCount<cIVXOStream> stream = View<cIVXOStream>(record);
            Check(stream != nullptr);
            return set.serializer->Write(*stream, *set.set, binary);
        },
        ok);
}

inline bool ReadSet(const cVXPersistResourceKey& key, const Bytes& bytes, tPropertySet& set) {
    cKJAutoRefCount<cIVXPersistDBRecord> record = MemoryRecord(key, bytes.data(), bytes.size());
    cKJAutoRefCount<cIVXIStream> stream = View<cIVXIStream>(record);
    Check(stream != nullptr);
    return set.serializer->Read(*stream, *set.set);
}

// The checks of a keyed record of interface `Kind` (FillProperties and ReadProperties over a key list),
// answering the property form (binary) of what read, empty when the record was refused:
// - a record the factory's Read refuses leaves a fresh object's property form as it was;
// - with `full`, the property form of what reads, stored in the binary and the XML form and read back
//   into a fresh object with the same key list, gives the same property form and keys again (the XML form
//   when the serializer writes it at all; NaNs compare alike).
// The rounds through both forms cost several times the read; an object whose counts reach the readers'
// caps (4,096 overrides make a set of over 12,000 values) is only read and filled, so that each input
// stays quick.
constexpr uint32_t kMaxRoundTripValues = 2048;

template <typename Kind>
Bytes KeyedRecord(cIVXPersistResourceFactory& factory, const cVXPersistResourceKey& key,
                  cIVXPersistDBRecord* record, const std::function<void(Kind&)>& afterRead, bool full,
                  bool* readOut = nullptr, bool formWanted = true, bool* bigOut = nullptr) {
    using tKeys = std::vector<cVXPersistResourceKey>;
    auto fresh = [&] {
        cKJAutoRefCount<cIVXPersistResource> made = Fresh(factory, key.type);
        made->SetKey(key);
        return made;
    };
    auto form = [&](cIVXPersistResource* resource, tKeys* keys) {
        cKJAutoRefCount<Kind> object = View<Kind>(resource);
        Check(object != nullptr);
        tPropertySet set;
        object->FillProperties(*set.set, keys);
        CanonicalNaNs(*set.set);
        bool ok = false;
        Bytes bytes = StoredSet(key, set, true, &ok);
        Check(ok);
        return bytes;
    };
    cKJAutoRefCount<cIVXPersistResource> resource = fresh();
    if (!factory.Read(resource, record)) {
        tKeys leftKeys;
        tKeys freshKeys;
        Check(form(resource, &leftKeys) == form(fresh(), &freshKeys) && leftKeys == freshKeys);
        return {};
    }
    if (readOut != nullptr) {
        *readOut = true;
    }
    cKJAutoRefCount<Kind> object = View<Kind>(resource);
    Check(object != nullptr);
    if (afterRead) {
        afterRead(*object);
    }
    if (!formWanted) {
        return {};
    }
    tKeys keys;
    tPropertySet set;
    object->FillProperties(*set.set, &keys);
    CanonicalNaNs(*set.set);
    if (set.set->NumValues() > kMaxRoundTripValues) {
        if (bigOut != nullptr) {
            *bigOut = true;
        }
        return {};
    }
    bool ok = false;
    const Bytes binary = StoredSet(key, set, true, &ok);
    Check(ok);
    if (!full) {
        return binary;
    }
    // The object read back from the set stored in the binary or XML form of `from`, as its property form.
    auto throughForm = [&](tPropertySet& from, bool asBinary, bool* stored, tKeys* keysAgain) -> Bytes {
        bool written = true;
        const Bytes bytes = StoredSet(key, from, asBinary, &written);
        *stored = written;
        if (!written) {
            return {};
        }
        tPropertySet back;
        Check(ReadSet(key, bytes, back));
        cKJAutoRefCount<cIVXPersistResource> again = fresh();
        cKJAutoRefCount<Kind> copy = View<Kind>(again);
        Check(copy != nullptr);
        copy->ReadProperties(*back.set, &keys);
        return form(again, keysAgain);
    };
    bool stored = false;
    tKeys keysAgain;
    const Bytes viaBinary = throughForm(set, true, &stored, &keysAgain);
    Check(stored);
    if (viaBinary != binary) {
        Dump("the property form read back from the binary form", viaBinary);
        Dump("the property form as read", binary);
    }
    Check(viaBinary == binary && keysAgain == keys);
    tKeys xmlKeys;
    const Bytes viaXml = throughForm(set, false, &stored, &xmlKeys);
    if (stored) {
        if (viaXml != binary) {
            Dump("the property form read back from the XML form", viaXml);
            Dump("the property form as read", binary);
        }
        Check(viaXml == binary && xmlKeys == keys);
    }
    return binary;
}

// KeyedRecord over every record kind of the bytes: the full checks on the memory record, and the
// file-backed record must read to the same object (or be refused as well); for an object whose property
// form is too large for the rounds, only to be read (or refused) as well.
template <typename Kind>
void KeyedRecordKinds(cIVXPersistResourceFactory& factory, const cVXPersistResourceKey& key,
                      const uint8_t* data, size_t size, const std::function<void(Kind&)>& afterRead = {}) {
    Bytes first;
    bool firstRead = false;
    bool firstBig = false;
    bool isFirst = true;
    ForEachRecordKind(key, data, size, [&](cIVXPersistDBRecord* record) {
        if (isFirst) {
            first = KeyedRecord<Kind>(factory, key, record, afterRead, true, &firstRead, true, &firstBig);
            isFirst = false;
            return;
        }
        bool read = false;
        const Bytes form = KeyedRecord<Kind>(factory, key, record, afterRead, false, &read, !firstBig);
        Check(read == firstRead);
        Check(firstBig || form == first);
    });
}

} // namespace recordfuzz
