/*
 * Implements six channel types as instances of one class template, driven by a constant
 * description per type that gives its ids, its optional scalar base and its optional strategy.
 * GetChannelType builds an instance on first use, and the constructor asks VXCOM for the strategy
 * it will hold. Saving writes type headers taken from the description, and loading consumes the
 * same number of headers, so WriteTo and ReadFrom have to change together. The factories at the
 * end hand out the shared instances without adding a reference.
 */
#include "anim/resources/VXChannelType.h"

#include "anim/resources/VXChannelStrategy.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {
namespace nVXChannelTypeDetail {

// A scalar type has no base and no strategy of its own: the zeros and the null name switch off the
// base checks in QueryInterface, WriteTo and ReadFrom and the second lookup in the constructor.
constexpr tTypeDescription kF1{"cChannelTypeF1", 0x3C163443, cIChannelTypeF1::kIID, 0, nullptr, 0, 0};
constexpr tTypeDescription kF2{"cChannelTypeF2", 0x6D41B703, cIChannelTypeF2::kIID, 0, nullptr, 0, 0};
constexpr tTypeDescription kF3{"cChannelTypeF3", 0x9B071A30, cIChannelTypeF3::kIID, 0, nullptr, 0, 0};
constexpr tTypeDescription kF4{"cChannelTypeF4", 0x1B115A91, cIChannelTypeF4::kIID, 0, nullptr, 0, 0};
// The base name and class id repeat the entries of kF4, as those of kXYZ repeat kF3, and must stay
// equal to them because they are written out as the base header.
constexpr tTypeDescription kQ{"cChannelTypeQ",  0x1B115B24,     cIChannelTypeQ::kIID,
                          cIChannelTypeF4::kIID, "cChannelTypeF4", 0x1B115A91, cChannelStrategyQ::kCLSID};
constexpr tTypeDescription kXYZ{"cChannelTypeXYZ", 0x5B0AFF38,       cIChannelTypeXYZ::kIID,
                            cIChannelTypeF3::kIID, "cChannelTypeF3", 0x9B071A30, cChannelStrategyXYZ::kCLSID};

namespace {

// Stamped into own and base headers alike.
constexpr uint32_t kTypeVersion = 1;

cVXPersistTypeInfo MakeTypeInfo(const char* name, uint32_t typeId) {
    return {cKJAutoRefCount<cIVXString>(new cKJString(name)), typeId, kTypeVersion};
}

} // namespace

// F1 to F4 keep the general strategy fetched first. Q and XYZ have a nonzero strategyCLSID and go
// on to replace it with their own.
template <class Interface, uint32_t N, uint32_t Sources, const tTypeDescription& Description>
cChannelTypeBase<Interface, N, Sources, Description>::cChannelTypeBase() {
    VXCOM()->GetClassObject(cChannelStrategy::kCLSID, cIChannelStrategy::kIID, mChannelStrategy.AsPPVoidParam());
    if (Description.strategyCLSID != 0) {
        cKJAutoRefCount<cIChannelStrategy> own;
        VXCOM()->GetClassObject(Description.strategyCLSID, cIChannelStrategy::kIID, own.AsPPVoidParam());
        SetChannelStrategy(own);
    }
}

// The count starts at 0 and the holder raises it to 1, so balanced AddRef and Release calls by
// users cannot destroy the instance. A caller that has not added a reference must not release one.
template <class Interface, uint32_t N, uint32_t Sources, const tTypeDescription& Description>
cChannelTypeBase<Interface, N, Sources, Description>*
cChannelTypeBase<Interface, N, Sources, Description>::GetChannelType() {
    // The holder keeps the one reference that makes the instance live until program exit.
    static cKJAutoRefCount<cChannelTypeBase> sInstance(new cChannelTypeBase());
    return sInstance;
}

// On success the caller owns one new reference; on refusal *out is left as it was. Q answers to
// the F4 interface id as well as its own, but F4 does not answer to the id of Q.
template <class Interface, uint32_t N, uint32_t Sources, const tTypeDescription& Description>
bool cChannelTypeBase<Interface, N, Sources, Description>::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The test of baseIID against 0 stops a request for id 0 from matching a type that has no
    // base.
    if (iid == cIVXUnknown::kIID || iid == cIVXPersistSerializable2::kIID || iid == cIChannelType::kIID ||
        iid == Description.ownIID || (Description.baseIID != 0 && iid == Description.baseIID)) {
        // The typed interfaces add no operation, so each is the object's one cIChannelType table.
        *out = static_cast<cIChannelType*>(this);
        AddRef();
        return true;
    }
    return false;
}

template <class Interface, uint32_t N, uint32_t Sources, const tTypeDescription& Description>
uint32_t cChannelTypeBase<Interface, N, Sources, Description>::Release() {
    // The count is copied to a local because the member is gone once the object has deleted
    // itself.
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

template <class Interface, uint32_t N, uint32_t Sources, const tTypeDescription& Description>
cVXPersistTypeInfo cChannelTypeBase<Interface, N, Sources, Description>::TypeInfo() const {
    return MakeTypeInfo(Description.name, Description.clsid);
}

// F1 writes one header. Q writes two, its own with id 0x1B115B24 and then that of cChannelTypeF4
// with id 0x1B115A91. A failed first write returns before the base header is tried.
template <class Interface, uint32_t N, uint32_t Sources, const tTypeDescription& Description>
bool cChannelTypeBase<Interface, N, Sources, Description>::WriteTo(cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(TypeInfo())) {
        return false;
    }
    if (Description.baseName != nullptr) {
        return writer->WriteTypeInfo(MakeTypeInfo(Description.baseName, Description.baseCLSID));
    }
    return true;
}

// Nothing is restored, since a type is fixed by its description. The calls move the reader past
// the headers, two for Q and XYZ and one for the others, so that whatever follows is read from the
// right place.
template <class Interface, uint32_t N, uint32_t Sources, const tTypeDescription& Description>
bool cChannelTypeBase<Interface, N, Sources, Description>::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    if (Description.baseName != nullptr) {
        reader->ReadTypeInfo();
    }
    return true;
}

// The member bodies live in this source file, so a type needs an explicit instantiation here to
// link elsewhere. The arguments must match the aliases in the header.
template class cChannelTypeBase<cIChannelTypeF1, 1, 1, kF1>;
template class cChannelTypeBase<cIChannelTypeF2, 2, 2, kF2>;
template class cChannelTypeBase<cIChannelTypeF3, 3, 3, kF3>;
template class cChannelTypeBase<cIChannelTypeF4, 4, 4, kF4>;
// Q is the one type whose two counts differ: 4 floats, hence 16 bytes, but 3 key lists.
template class cChannelTypeBase<cIChannelTypeQ, 4, 3, kQ>;
template class cChannelTypeBase<cIChannelTypeXYZ, 3, 3, kXYZ>;

} // namespace nVXChannelTypeDetail
} // namespace nVXSceneDBAnim

using namespace nVXSceneDBAnim;

// Nothing is allocated after the first call, and the returned pointer carries no reference for the
// caller.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeF1() {
    return static_cast<cIChannelType*>(cChannelTypeF1::GetChannelType());
}
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeF1CLSID() {
    return cChannelTypeF1::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeF2() {
    return static_cast<cIChannelType*>(cChannelTypeF2::GetChannelType());
}
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeF2CLSID() {
    return cChannelTypeF2::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeF3() {
    return static_cast<cIChannelType*>(cChannelTypeF3::GetChannelType());
}
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeF3CLSID() {
    return cChannelTypeF3::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeF4() {
    return static_cast<cIChannelType*>(cChannelTypeF4::GetChannelType());
}
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeF4CLSID() {
    return cChannelTypeF4::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeQ() {
    return static_cast<cIChannelType*>(cChannelTypeQ::GetChannelType());
}
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeQCLSID() {
    return cChannelTypeQ::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelTypeXYZ() {
    return static_cast<cIChannelType*>(cChannelTypeXYZ::GetChannelType());
}
uint32_t VXCOM_nVXSceneDBAnim_cChannelTypeXYZCLSID() {
    return cChannelTypeXYZ::kCLSID;
}
