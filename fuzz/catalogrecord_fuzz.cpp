// Reads the fuzz input as the record of a catalog entry through both catalog factories: the pattern
// factory (under the pattern-entry type the first byte picks) and the model-material factory, each on
// the bytes after the first. A record either gives false or makes an entry. An entry must write itself
// (always XML) and read back from what it wrote; texts that are not UTF-8 come back with U+FFFD in place
// of the bad bytes, after which a further round changes nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "family/common/QVMaterialCatalog.h"
#include "family/common/QVPatternCatalog.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPatternTypes[] = {0xCCA8E925, 0xACA8EA06, 0x2CB230B8, 0x6D619378, 0x4DCADB7E};
constexpr uint32_t kGroup = 0x4C8CC5C0;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

cKJAutoRefCount<cIVXPersistResource> Make(cIVXPersistResourceFactory& factory, uint32_t type, const Bytes& bytes) {
    cKJAutoRefCount<cVXMemoryRecord> record(
        new cVXMemoryRecord(cVXPersistResourceKey(type, kGroup, 1), nullptr, bytes));
    cKJAutoRefCount<cIVXPersistResource> made;
    if (!factory.CreateInstance(record, cIVXPersistResource::kIID, made.AsPPVoidParam(), 0, nullptr)) {
        Check(made == nullptr);
        return nullptr;
    }
    Check(made != nullptr);
    return made;
}

Bytes Written(cIVXPersistResourceFactory& factory, uint32_t type, cIVXPersistResource& resource) {
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(cVXPersistResourceKey(type, kGroup, 1), nullptr, {}));
    Check(factory.Write(&resource, record));
    return record->GetBytes();
}

void RoundTrips(cIVXPersistResourceFactory& factory, uint32_t type, const Bytes& bytes) {
    cKJAutoRefCount<cIVXPersistResource> first = Make(factory, type, bytes);
    if (first == nullptr) {
        return;
    }
    const Bytes firstText = Written(factory, type, *first);
    cKJAutoRefCount<cIVXPersistResource> second = Make(factory, type, firstText);
    Check(second != nullptr);
    const Bytes secondText = Written(factory, type, *second);
    cKJAutoRefCount<cIVXPersistResource> third = Make(factory, type, secondText);
    Check(third != nullptr);
    Check(Written(factory, type, *third) == secondText);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vx::testing::FakeFrameWork* sFramework = [] {
        KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
        auto* framework = new vx::testing::FakeFrameWork;
        framework->COM().RealInit();
        return framework;
    }();
    (void)sFramework;
    static cQVProductPatternFactory* sPatterns = [] {
        auto* factory = new cQVProductPatternFactory();
        factory->AddRef();
        return factory;
    }();
    static cQVModelMaterialEntryFactory* sMaterials = [] {
        auto* factory = new cQVModelMaterialEntryFactory();
        factory->AddRef();
        return factory;
    }();
    if (size == 0) {
        return 0;
    }
    const Bytes bytes(data + 1, data + size);
    RoundTrips(*sPatterns, kPatternTypes[data[0] % 5], bytes);
    RoundTrips(*sMaterials, cQVModelMaterialEntry::kResourceType, bytes);
    return 0;
}
