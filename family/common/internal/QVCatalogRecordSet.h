#pragma once

#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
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

// Where an added entry's record goes: `segment` when given, else the manager's segment for the key, else
// `fallback`. With `drawInstance`, instances are drawn into the key until one that the target segment does
// not hold yet comes up (64 draws at most; an instance the target already held would replace another
// entry). False when there is no target or no fresh instance.
inline bool PlaceNewEntry(cIVXPersistResourceManager& manager, cIVXPersistDBSegment* segment,
                          cIVXPersistDBSegment* fallback, bool drawInstance, cVXPersistResourceKey& key,
                          cKJAutoRefCount<cIVXPersistDBSegment>& target) {
    target = segment;
    auto findTarget = [&] {
        if (segment == nullptr) {
            target = nullptr;
            if (!manager.FindDBSegment(key, target.AsPPTypeParam()) || target == nullptr) {
                target = fallback;
            }
        }
    };
    if (drawInstance) {
        bool fresh = false;
        for (int draw = 0; draw < 64 && !fresh; ++draw) {
            uint32_t id = 0;
            cIVXCOM* com = VXCOM();
            if (com == nullptr || !com->CreateGuid(&id)) {
                return false;
            }
            key.instance = id;
            findTarget();
            fresh = id != 0 && (target == nullptr || !target->TestForRecord(key));
        }
        if (!fresh) {
            return false;
        }
    } else {
        findTarget();
    }
    return target != nullptr;
}

// A factory's making of a resource from a record: the resource of the record's type, made through the
// factory's own `CreateInstance`, then read from the record by the factory.
template <typename Factory>
bool CreateFromRecord(Factory& factory, cIVXPersistDBRecord* record, uint32_t iid, void** out,
                      uint32_t creationNumber, cIVXUnknown* outer) {
    if (record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResource> resource;
    if (!factory.CreateInstance(record->GetKey().type, cIVXPersistResource::kIID, resource.AsPPVoidParam(),
                                creationNumber, outer) ||
        !factory.Read(resource, record)) {
        return false;
    }
    return resource->QueryInterface(iid, out);
}

} // namespace nQVCatalog
