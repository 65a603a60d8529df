#pragma once

#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResource.h"
#include "text/VXPropertySetSerializer.h"

namespace nQVCatalog {

// The interface `Kind` of an object, or none.
template <typename Kind> cKJAutoRefCount<Kind> ViewOf(cIVXUnknown& object) {
    cKJAutoRefCount<Kind> view;
    object.QueryInterface(Kind::kIID, view.AsPPVoidParam());
    return view;
}

// The property-set resource and its serializer that carry one catalog record's contents.
struct tRecordSet {
    tRecordSet() {
        cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
        resource->QueryInterface(cIVXPropertySetString::kIID, set.AsPPVoidParam());
        resource->QueryInterface(cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>::kIID,
                                 serializer.AsPPVoidParam());
    }
    bool IsComplete() const { return set != nullptr && serializer != nullptr; }

    // Reads the record's properties into the set; false when the record holds none that parse.
    bool ReadFrom(cIVXPersistDBRecord& record) {
        cKJAutoRefCount<cIVXIStream> stream = ViewOf<cIVXIStream>(record);
        return stream != nullptr && IsComplete() && serializer->Read(*stream, *set);
    }

    cKJAutoRefCount<cIVXPropertySetString> set;
    cKJAutoRefCount<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>> serializer;
};

} // namespace nQVCatalog
