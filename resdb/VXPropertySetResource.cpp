/*
 * Answers interface queries for the combined resource and sends its reference counting to the
 * persistent-resource base, whichever part a caller holds. The class is instantiated here for both
 * key kinds, which the header's extern declarations rely on.
 */
#include "resdb/VXPropertySetResource.h"

template <typename Traits> bool cVXPropertySetResourceT<Traits>::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == Traits::kPropertySetIID) {
        *out = static_cast<cIVXPropertySetT<Traits>*>(this);
    } else if (iid == cIVXPropertySetSerializerT<Traits>::kIID) {
        *out = static_cast<cIVXPropertySetSerializerT<Traits>*>(this);
    } else {
        // Returns at once, because the AddRef below belongs only to the two interfaces answered
        // here.
        return cVXPersistResource::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

template <typename Traits> uint32_t cVXPropertySetResourceT<Traits>::AddRef() {
    return cVXPersistResource::AddRef();
}

template <typename Traits> uint32_t cVXPropertySetResourceT<Traits>::Release() {
    return cVXPersistResource::Release();
}

template class cVXPropertySetResourceT<tVXPropertyKeyStringTraits>;
template class cVXPropertySetResourceT<tVXPropertyKeyUint32Traits>;
