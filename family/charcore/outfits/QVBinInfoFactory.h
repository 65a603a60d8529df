#pragma once

#include <cstdint>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVKeyedRecordFactory.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"

namespace nQVMKRCore {

// Creates, reads and writes the three character-data records: outfit data (0xAC598EAC), bin information
// (0x6C4F359D) and fragments (0x0C560F39). A record holds the object's property set in the binary form;
// the keys the set names by position lie in the record's key list (see cQVKeyedRecordFactory).
//
// Main thread only.
class cQVBinInfoFactory : public cQVKeyedRecordFactory {
public:
    static constexpr uint32_t kFactoryID = 0x8C4F2CAA;

    cQVBinInfoFactory();
    ~cQVBinInfoFactory() override;

    using cQVKeyedRecordFactory::CreateInstance;
    // Creates the record object of `type` with that resource type. False, creating nothing, for any other
    // type or when the object refuses `iid`.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // Fills the object from the record, with the keys of the record's key list when the persistence
    // system has one. False when the record holds no property set, its type is none of the three, or the
    // object lacks the interface of that type.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

protected:
    bool KeepsType(uint32_t type) const override;
    bool FillRecord(cIVXPersistResource& resource, uint32_t type, cIVXPropertySetString& set,
                    tResourceKeyList& keys) override;
};

// Lets through exactly the keys of bin information records, of any group and instance.
class cBinInfoFilter : public cQVCountedKeyFilter {
public:
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override { return key.type == cQVBinInfo::kCLSID; }
};

// Lets through exactly the keys of fragments, of any group and instance.
class cFragmentFilter : public cQVCountedKeyFilter {
public:
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override { return key.type == cQVKivoFragment::kCLSID; }
};

// Orders fragments by sort index, as unsigned numbers.
bool SortFragmentsByIndex(const cKJAutoRefCount<cIQVKivoFragment>& first,
                          const cKJAutoRefCount<cIQVKivoFragment>& second);

} // namespace nQVMKRCore
