// Reads the fuzz input as a stored property set of both key kinds, in the binary and in the XML form.
// A set that reads must write itself in the binary form and read back from it entry for entry. Its XML
// form is refused, with nothing written, when two keys would read back as one; otherwise it reads back
// with every entry but one under an empty text key, which the XML form skips (texts that are not UTF-8
// come back with U+FFFD in place of the bad bytes), after which a second round trip changes nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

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

// Entries that the XML form does not carry: one under an empty text key.
template <typename Traits> uint32_t EntriesXmlSkips(cIVXPropertySetT<Traits>& set) {
    if constexpr (std::is_integral_v<typename Traits::tKey>) {
        return 0;
    } else {
        return set.Value(typename Traits::tKey()) != nullptr ? 1 : 0;
    }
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

    // Null when the XML form is refused.
    const auto xmlRoundTrip = [&](cIVXPropertySetT<Traits>& from, std::string& xml) {
        cKJAutoRefCount<cKJSerializableStream> text(new cKJSerializableStream);
        cKJAutoRefCount<cVXPropertySetT<Traits>> back;
        if (!serializer->Write(*text, from, kXml)) {
            Check(text->GetCurrentSize() == 0);
            return back;
        }
        const uint8_t* start = text->GetDataStart();
        xml.assign(start == nullptr ? "" : reinterpret_cast<const char*>(start), text->GetCurrentSize());
        back = new cVXPropertySetT<Traits>;
        Check(serializer->Read(*text, *back, kXml));
        Check(back->NumValues() + EntriesXmlSkips<Traits>(from) == from.NumValues());
        return back;
    };
    std::string firstXml;
    std::string secondXml;
    cKJAutoRefCount<cVXPropertySetT<Traits>> fromXml = xmlRoundTrip(*set, firstXml);
    if (fromXml == nullptr) {
        return;
    }
    cKJAutoRefCount<cVXPropertySetT<Traits>> stable = xmlRoundTrip(*fromXml, secondXml);
    Check(stable != nullptr);
    Check(SameEntries<Traits>(*fromXml, *stable));
    std::string thirdXml;
    Check(xmlRoundTrip(*stable, thirdXml) != nullptr);
    Check(secondXml == thirdXml);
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
