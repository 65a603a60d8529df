// Reads the fuzz input as a stored property set of both key kinds, in the binary and in the XML form.
// A set that reads must write itself in the binary form and read back from it entry for entry.

#include <cstddef>
#include <cstdint>

#include "files/KJSerializableStream.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXPropertySet.h"
#include "text/VXPropertySetSerializer.h"

namespace {

constexpr bool kBinary = true;
constexpr bool kXml = false;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

template <typename Traits> bool SameEntries(cIVXPropertySetT<Traits>& left, cIVXPropertySetT<Traits>& right) {
    if (left.NumValues() != right.NumValues()) {
        return false;
    }
    typename Traits::tKey key{};
    const cIVXAny* value = nullptr;
    for (bool more = left.FirstKeyAndValue(&key, &value); more; more = left.NextKeyAndValue(&key, &value)) {
        const cIVXAny* other = right.Value(key);
        if (other == nullptr || other->TypeID() != value->TypeID() || other->CompareTo(*value) != 0) {
            return false;
        }
    }
    return true;
}

template <typename Traits> void ReadAs(const uint8_t* data, size_t size, bool binary) {
    cKJAutoRefCount<cKJSerializableStream> input(new cKJSerializableStream);
    input->SetVoid(data, static_cast<uint32_t>(size));
    cKJAutoRefCount<cVXPropertySetSerializerT<Traits>> serializer(new cVXPropertySetSerializerT<Traits>);
    cKJAutoRefCount<cVXPropertySetT<Traits>> set(new cVXPropertySetT<Traits>);
    if (!serializer->Read(*input, *set, binary)) {
        return;
    }
    cKJAutoRefCount<cKJSerializableStream> stored(new cKJSerializableStream);
    Check(serializer->Write(*stored, *set, kBinary));
    cKJAutoRefCount<cVXPropertySetT<Traits>> again(new cVXPropertySetT<Traits>);
    Check(serializer->Read(*stored, *again, kBinary));
    Check(SameEntries<Traits>(*set, *again));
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
    ReadAs<tVXPropertyKeyStringTraits>(data, size, kBinary);
    ReadAs<tVXPropertyKeyUint32Traits>(data, size, kBinary);
    ReadAs<tVXPropertyKeyStringTraits>(data, size, kXml);
    ReadAs<tVXPropertyKeyUint32Traits>(data, size, kXml);
    return 0;
}
