/*
 * Makes one property set resource and holds it through two interfaces, so that a record can be
 * parsed through one and its properties used through the other.
 */
#pragma once

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPropertySetResource.h"
#include "text/VXPropertySetSerializer.h"

namespace nQVMKRCore::nSkinEntryRecord {

// A property set made together with its serializer, as one object.
struct tRecordSet {
    tRecordSet() {
        // This reference ends with the constructor; the two members keep the object alive
        // afterwards.
        cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
        resource->QueryInterface(cIVXPropertySetString::kIID, set.AsPPVoidParam());
        resource->QueryInterface(cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>::kIID,
                                 serializer.AsPPVoidParam());
    }
    // An interface that was not obtained stays null, so test this before using either member.
    bool IsComplete() const { return set != nullptr && serializer != nullptr; }

    cKJAutoRefCount<cIVXPropertySetString> set;
    cKJAutoRefCount<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>> serializer;
};

} // namespace nQVMKRCore::nSkinEntryRecord
