#pragma once

#include <cstdint>

#include "framework/KJUnknown.h"
#include "framework/VXCOMFactory.h"
#include "resdb/VXPersistResource.h"

// Makes property-set resources by resource type and reads and writes them through database records.
// The four types of VXPropertySetResource.h select the key kind; writing takes the form from the
// record's key type (binary for the two binary types, XML for the others), reading recognises it from
// the data. Read and Write take the set and the serializer from the resource's interfaces, so they work
// on any resource that answers both for the record's key kind.
//
// QueryInterface answers cIVXPersistResourceFactory::kIID and 1. The factory has no state besides its
// count, which is atomic: one factory may serve several threads at once. Making one installs the
// property-set serializers' record access (VXPropertySetResourceRecordAccess.h).
//
// Out pointers hold a new reference for the caller on success and are left untouched on failure.
class cVXPropertySetFactory : public cIVXPersistResourceFactory, public cKJUnknownMT {
public:
    static constexpr uint32_t kCLSID = 0xEBFEEC33;

    cVXPropertySetFactory();
    ~cVXPropertySetFactory() override = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // A new, empty resource of the type's key kind whose type is `type`, answering `iid`. False for any
    // other type and when the resource refuses `iid` (it is then destroyed). The creation number and
    // the outer object are not used.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // As above for the record's key type, with the record's key, then read from the record. False when
    // the resource cannot be made or read; no resource is left behind.
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // False when the record has no input stream, its key type is none of the four or the resource lacks
    // the interfaces; otherwise the serializer's answer (entries read before a failure stay in the set).
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    // As Read, with the record's output stream; the serializer's answer is passed on.
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXPropertySetFactory);
