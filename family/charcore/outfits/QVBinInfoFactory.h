#pragma once

#include <cstdint>

#include "family/charcore/outfits/QVBinInfo.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJUnknown.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"

namespace nQVMKRCore {

// Creates, reads and writes the three character-data records: outfit data (0xAC598EAC), bin information
// (0x6C4F359D) and fragments (0x0C560F39). A record holds the object's property set in the binary form;
// the keys the set names by position lie in a resource-key list (type kKeyListType) with the record's
// group, instance and fourth key word, saved before the record whenever one is written.
//
// Main thread only.
class cQVBinInfoFactory : public cIVXPersistResourceFactory, public cKJUnknown {
public:
    static constexpr uint32_t kFactoryID = 0x8C4F2CAA;
    static constexpr uint32_t kKeyListType = 0xAC506764;

    cQVBinInfoFactory();
    ~cQVBinInfoFactory() override;

    // Answers cIVXPersistResourceFactory::kIID; other ids go to cKJUnknown.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    // Creates the record object of `type` with that resource type. False, creating nothing, for any other
    // type or when the object refuses `iid`.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // Creates the object of the record key's type and reads it from the record.
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // Fills the object from the record, with the keys of the record's key list when the persistence
    // system has one. False when the record holds no property set, its type is none of the three, or the
    // object lacks the interface of that type.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    // Writes the object into the record after saving its key list, with the object's keys added, into
    // the record's segment. False, with the record not written, when the list cannot be made or saved.
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

    // The key of the key list that serves the record of `key`.
    static cVXPersistResourceKey KeyListKey(const cVXPersistResourceKey& key);
};

// Lets through exactly the keys of bin information records, of any group and instance. Its count is
// plain; Release destroys it when it finds a count below 2.
class cBinInfoFilter : public cIVXPersistResourceKeyFilter {
public:
    cBinInfoFilter() = default;
    virtual ~cBinInfoFilter() = default;

    // Answers 1 and cIVXPersistResourceKeyFilter::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override { return key.type == cQVBinInfo::kCLSID; }

private:
    uint32_t mRefCount = 0;
};

// Orders fragments by sort index, as unsigned numbers.
bool SortFragmentsByIndex(const cKJAutoRefCount<cIQVKivoFragment>& first,
                          const cKJAutoRefCount<cIQVKivoFragment>& second);

} // namespace nQVMKRCore
