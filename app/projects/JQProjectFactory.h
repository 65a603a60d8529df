#pragma once

#include <cstdint>

#include "framework/KJUnknown.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKeyFilter.h"
#include "text/VXPropertySetSerializer.h"

namespace nPendra {

class cIJQProject;

// Records larger than this, or holding more keys, are refused: a record file is outside data.
constexpr uint32_t kMaxProjectRecordBytes = 1024 * 1024;
constexpr uint32_t kMaxProjectRecordKeys = 4096;

// Makes a new project of the kind whose class id is `type`, with count 0; null for a type that is not a
// project type or whose kind is not built into this program.
cIJQProject* CreateProjectOfType(uint32_t type);

// The resource factory of the seven project record types (registered under 0x8CA3A43A). Writes a project
// as the XML form of its property set; reads the XML form and both binary forms. Out pointers carry a new
// reference for the caller and are left untouched on failure. Plain count; main thread only (one serializer
// serves every record).
class cJQProjectFactory : public cIVXPersistResourceFactory, public cKJUnknown {
public:
    static constexpr uint32_t kFactoryID = 0x8CA3A43A;

    cJQProjectFactory();
    ~cJQProjectFactory() override = default;

    // Answers cIVXPersistResourceFactory::kIID, and 1 through cKJUnknown.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // A new project of the type, with that key type, asked for `iid`; false for a type without a kind.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // A project of the record key's type read from the record.
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // False for a record of another type, one over kMaxProjectRecordBytes or with more than
    // kMaxProjectRecordKeys properties, or a resource that is not a project.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

private:
    // The serializer that a property-set resource carries, kept for every record the factory handles.
    cVXPropertySetSerializerT<tVXPropertyKeyStringTraits> mSerializer;
};

// Includes the keys of the seven project types, whatever their group and instance. Plain count from 0.
class cProjectFilter : public cVXPersistResourceKeyFilter {
public:
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override;
};

} // namespace nPendra
