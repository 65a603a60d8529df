#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "family/charcore/skins/QVKeyedRecordFactory.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"

namespace nQVMKRCore {

namespace nSkinEntryRecord {
struct tRecordSet;
}

// Creates, reads and writes the nine kinds of skin catalog entries. A record holds the entry's property
// set, in the binary form, or in the XML form while the write-as-text flag is set; reading takes either.
// The keys the set names by position lie in the record's key list (see cQVKeyedRecordFactory).
//
// Entries are read and written on the main thread; reads from another thread still work, each with a
// property set of its own.
class cQVSkinEntryFactory : public cQVKeyedRecordFactory {
public:
    static constexpr uint32_t kCLSID = 0x0C4C6CA4;

    cQVSkinEntryFactory();
    ~cQVSkinEntryFactory() override;

    using cQVKeyedRecordFactory::CreateInstance;
    // Creates the entry kind of `type` with that resource type. False, creating nothing, for any type but
    // the nine entry types, or when the entry refuses `iid`.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // Fills the entry from the record, with the keys of the record's key list when the persistence system
    // has one. False when the record holds no property set or is no entry record.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

    void SetWriteAsText(bool asText) { mWriteAsText = asText; }
    bool WriteAsText() const { return mWriteAsText; }

protected:
    bool KeepsType(uint32_t type) const override { return IsSkinEntryResourceType(type); }
    bool FillRecord(cIVXPersistResource& resource, uint32_t type, cIVXPropertySetString& set,
                    tResourceKeyList& keys) override;
    bool WritesBinary() const override { return !mWriteAsText; }

private:
    bool mWriteAsText = false;
    // One property set kept for reads, so that listing a package does not make one per record; a read
    // that finds it in use makes its own.
    std::mutex mReadSetLock;
    std::unique_ptr<nSkinEntryRecord::tRecordSet> mReadSet;
};

// Lets through exactly the keys of the nine entry resource types.
class cSkinBaseFilter : public cQVCountedKeyFilter {
public:
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override {
        return IsSkinEntryResourceType(key.type);
    }
};

} // namespace nQVMKRCore
