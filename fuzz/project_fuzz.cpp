// Reads the fuzz input as a project record through the project factory, over each record kind a package
// hands out: the first byte picks one of the seven project types, the rest is the record (a property set
// in the XML or a binary form). A refused record hands nothing out; a record that reads writes one that
// reads back to the same properties (texts byte for byte) and writes the same bytes again.

#include <cstddef>
#include <cstdint>

#include "app/projects/JQProject.h"
#include "app/projects/JQProjectFactory.h"
#include "fuzz/RecordFuzzSupport.h"

namespace {

using recordfuzz::Bytes;
using recordfuzz::Check;

// The project's properties in the binary form of a set.
Bytes Properties(cIVXPersistResource* resource) {
    cKJAutoRefCount<nPendra::cIJQProject> project = recordfuzz::View<nPendra::cIJQProject>(resource);
    Check(project != nullptr);
    recordfuzz::tPropertySet set;
    project->FillProperties(*set.set);
    recordfuzz::CanonicalNaNs(*set.set);
    bool ok = false;
    Bytes bytes = recordfuzz::StoredSet(resource->GetKey(), set, true, &ok);
    Check(ok);
    return bytes;
}

void ReadWriteRead(cIVXPersistResourceFactory& factory, const cVXPersistResourceKey& key,
                   cIVXPersistDBRecord* record) {
    cKJAutoRefCount<cIVXPersistResource> project = recordfuzz::Made(factory, record);
    if (project == nullptr) {
        return;
    }
    bool ok = false;
    const Bytes first = recordfuzz::Written(factory, project, key, &ok);
    if (!ok) {
        return;
    }
    cKJAutoRefCount<cIVXPersistResource> again =
        recordfuzz::Made(factory, recordfuzz::MemoryRecord(key, first.data(), first.size()));
    Check(again != nullptr);
    const Bytes read = Properties(project);
    const Bytes reread = Properties(again);
    if (reread != read) {
        recordfuzz::Dump("the properties read", read);
        recordfuzz::Dump("the properties read back", reread);
    }
    Check(reread == read);
    const Bytes second = recordfuzz::Written(factory, again, key, &ok);
    Check(ok && second == first);
}

constexpr uint32_t kTypes[] = {nPendra::kProjectTypePlain,      nPendra::kProjectTypeSkin,
                               nPendra::kProjectTypeSkinTone,   nPendra::kProjectTypeEyeColor,
                               nPendra::kProjectTypeHair,       nPendra::kProjectTypeTextureOverlay,
                               nPendra::kProjectTypeMeshOverlay};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recordfuzz::SceneGraphFramework();
    static nPendra::cJQProjectFactory* sFactory = [] {
        auto* factory = new nPendra::cJQProjectFactory();
        factory->AddRef();
        return factory;
    }();
    if (size == 0) {
        return 0;
    }
    recordfuzz::cInputScope scope(size);
    const uint32_t type = kTypes[data[0] % (sizeof(kTypes) / sizeof(kTypes[0]))];
    cKJAutoRefCount<cIVXPersistResource> probe;
    if (!sFactory->CreateInstance(type, cIVXPersistResource::kIID, probe.AsPPVoidParam(), 0, nullptr)) {
        return 0; // a kind this program does not build
    }
    const cVXPersistResourceKey key(type, 0x7E5CF001, 1);
    recordfuzz::ForEachRecordKind(
        key, data + 1, size - 1, [&](cIVXPersistDBRecord* record) { ReadWriteRead(*sFactory, key, record); });
    return 0;
}
