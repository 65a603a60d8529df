#pragma once

#include <cstdint>
#include <functional>

#include "family/charcore/face/QVFacialDataConversions.h"
#include "framework/KJUnknown.h"
#include "resdb/VXPersistResource.h"

namespace nQVMKRCore {

// Reads and writes facial data records (little-endian through the record's streams). Records of version 1
// list each key's vectors as they are; versions 2 to 5 share one table of distinct vectors between the
// keys, version 2 holding offsets and versions 3 to 5 deltas matched by texture coordinate. Write always
// writes version 5.
//
// The conversions between the stored and the working forms go through the face meshes that `meshes` finds
// when a record is read or written; without meshes only version 1 records are read.
class cQVFacialDataFactory : public cIVXPersistResourceFactory, public cKJUnknown {
public:
    static constexpr uint32_t kFactoryID = 0x6CCEF9F2;
    static constexpr uint32_t kVersionTag = 5;
    static constexpr uint32_t kKeyTag = 0x6B657965;
    static constexpr uint32_t kTableTag = 0x6D737472;
    static constexpr uint32_t kEndTag = 0x64617461;
    // The most entries a record's table or a key's index list can hold.
    static constexpr uint32_t kMaxEntries = 0xFFFF;

    explicit cQVFacialDataFactory(std::function<cQVFaceMeshSource*()> meshes = {});
    ~cQVFacialDataFactory() override = default;

    // Answers cIVXPersistResourceFactory::kIID; other ids go to cKJUnknown.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    // A new cQVFacialData of type 0xCCCEF852; false for every other type.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // The facial data of the record's type, read from the record; nothing is handed out when it fails.
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // False on a missing stream or facial-data interface, a wrong tag, a short record, an index outside
    // the table or a version other than 1 to 5. A version 1 record keeps the vectors read before the
    // failure; a table record that fails after its table leaves the resource empty, and one that fails
    // before it leaves the resource as it was.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    // False, with nothing written, when the table or a key's index list would pass kMaxEntries entries,
    // or when there are no meshes to convert against.
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

private:
    std::function<cQVFaceMeshSource*()> mMeshes;
};

} // namespace nQVMKRCore
