#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJUnknown.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"

namespace nQVMKRCore {

namespace nSkinEntryRecord {
struct tRecordSet;
}

// Creates, reads and writes the nine kinds of skin catalog entries. A record holds the entry's property
// set, in the binary form, or in the XML form while the write-as-text flag is set; reading takes either.
// The keys the set names by position lie in a resource-key list (type kKeyListType) with the record's
// group, instance and fourth key word: every record of that group, instance and fourth word shares it,
// and it is saved into the record's own segment, before the record, whenever an entry is written.
//
// Entries are read and written on the main thread; reads from another thread still work, each with a
// property set of its own.
class cQVSkinEntryFactory : public cIVXPersistResourceFactory, public cKJUnknown {
public:
    static constexpr uint32_t kCLSID = 0x0C4C6CA4;
    static constexpr uint32_t kKeyListType = 0xAC506764;

    cQVSkinEntryFactory();
    ~cQVSkinEntryFactory() override;

    // Answers cIVXPersistResourceFactory::kIID; other ids go to cKJUnknown.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    // Creates the entry kind of `type` with that resource type. False, creating nothing, for any type but
    // the nine entry types, or when the entry refuses `iid`.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // Creates the entry of the record key's type and reads it from the record.
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // Fills the entry from the record, with the keys of the record's key list when the persistence system
    // has one. False when the record holds no property set or is no entry record.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    // Writes the entry into the record after saving its key list, with the entry's keys added, into the
    // record's segment. False, with the record not written, when the list cannot be made or saved.
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

    void SetWriteAsText(bool asText) { mWriteAsText = asText; }
    bool WriteAsText() const { return mWriteAsText; }

    // The key of the key list that serves the record of `key`.
    static cVXPersistResourceKey KeyListKey(const cVXPersistResourceKey& key);

private:
    bool mWriteAsText = false;
    // One property set kept for reads, so that listing a package does not make one per record; a read
    // that finds it in use makes its own.
    std::mutex mReadSetLock;
    std::unique_ptr<nSkinEntryRecord::tRecordSet> mReadSet;
};

// Lets through exactly the keys of the nine entry resource types. Its count is plain; Release destroys
// it when it finds a count below 2.
class cSkinBaseFilter : public cIVXPersistResourceKeyFilter {
public:
    cSkinBaseFilter() = default;
    virtual ~cSkinBaseFilter() = default;

    // Answers 1 and cIVXPersistResourceKeyFilter::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override {
        return IsSkinEntryResourceType(key.type);
    }

private:
    uint32_t mRefCount = 0;
};

} // namespace nQVMKRCore
