#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceBase.h"
#include "text/VXPropertySet.h"
#include "text/VXPropertySetSerializer.h"

// The four resource types of stored property sets: the key kind and the form written. Reading
// recognises the form from the data, whatever the type.
constexpr uint32_t kVXPropertySetStringXmlType = 0xEBFEE33F;
constexpr uint32_t kVXPropertySetStringBinaryType = 0xEBFEE342;
constexpr uint32_t kVXPropertySetUint32XmlType = 0xEBFEE345;
constexpr uint32_t kVXPropertySetUint32BinaryType = 0xEBFEE349;

// A property set stored in the resource database: a persistent resource that is also a property set
// and carries its own serializer. Made empty, with count 0 and neither serializer made yet.
//
// QueryInterface answers the key kind's set interface with the set, cIVXPropertySetSerializerT::kIID
// with the serializer, and 1 and cIVXPersistResource::kIID with the resource. All of them share the
// resource's atomic count; the counts of the set and serializer parts are never used, so the last
// Release on any interface destroys the whole object once. The set and serializer parts are not
// locked: one thread at a time reads, writes or uses a resource.
template <typename Traits>
class cVXPropertySetResourceT : public cVXPersistResource,
                                public cVXPropertySetT<Traits>,
                                public cVXPropertySetSerializerT<Traits> {
public:
    cVXPropertySetResourceT() = default;
    ~cVXPropertySetResourceT() override = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
};

extern template class cVXPropertySetResourceT<tVXPropertyKeyStringTraits>;
extern template class cVXPropertySetResourceT<tVXPropertyKeyUint32Traits>;

using cVXPropertySetResourceString = cVXPropertySetResourceT<tVXPropertyKeyStringTraits>;
using cVXPropertySetResourceUint32 = cVXPropertySetResourceT<tVXPropertyKeyUint32Traits>;
