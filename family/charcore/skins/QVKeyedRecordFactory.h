#pragma once

#include <cstdint>
#include <functional>

#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJUnknown.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/VXPropertySet.h"

namespace nQVMKRCore {

// The interface `Kind` of an object, or none.
template <typename Kind> cKJAutoRefCount<Kind> ViewOf(cIVXUnknown& object) {
    cKJAutoRefCount<Kind> view;
    object.QueryInterface(Kind::kIID, view.AsPPVoidParam());
    return view;
}

// What the factories of the skin entries and of the character-data records share. Each resource is kept
// as a record holding its property set; the keys the set names by position lie in a resource-key list
// (type kKeyListType) with the record's group, instance and fourth key word. Every record of that group,
// instance and fourth word shares the list, and it is saved into the record's own segment, before the
// record, whenever one is written.
class cQVKeyedRecordFactory : public cIVXPersistResourceFactory, public cKJUnknown {
public:
    static constexpr uint32_t kKeyListType = 0xAC506764;

    ~cQVKeyedRecordFactory() override;

    // Answers cIVXPersistResourceFactory::kIID; other ids go to cKJUnknown.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    using cIVXPersistResourceFactory::CreateInstance;
    // Creates the resource of the record key's type and reads it from the record.
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // Writes the resource into the record after saving its key list, with the resource's keys added, into
    // the record's segment. False, with the record not written, when the factory keeps no record of the
    // key's type, the resource cannot fill such a record, or the list cannot be made or saved.
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

    // The key of the key list that serves the record of `key`.
    static cVXPersistResourceKey KeyListKey(const cVXPersistResourceKey& key);

protected:
    cQVKeyedRecordFactory();

    // What `use` answers for the keys of the key list that the persistence system holds for the record of
    // `key`, or for null when it holds none (the keys given only by position then keep their values).
    static bool WithStoredKeys(const cVXPersistResourceKey& key,
                               const std::function<bool(const tResourceKeyList*)>& use);
    // Reads the record's property set into a set of its own and answers what `use` answers for it and the
    // stored keys (as WithStoredKeys); false when the record holds no property set that parses.
    static bool ReadRecord(cIVXPersistDBRecord& record,
                           const std::function<bool(const cIVXPropertySetString&, const tResourceKeyList*)>& use);

    // Whether the factory keeps records of `type`; Write refuses the others before it looks for a key list.
    virtual bool KeepsType(uint32_t type) const = 0;
    // Fills `set` from `resource` for a record of `type`, adding the keys it names by position to `keys`.
    // False when the resource cannot fill a record of that type.
    virtual bool FillRecord(cIVXPersistResource& resource, uint32_t type, cIVXPropertySetString& set,
                            tResourceKeyList& keys) = 0;
    // Whether Write stores the binary form of the set rather than the XML form.
    virtual bool WritesBinary() const { return true; }
};

// What the key filters of the entries and records share: the answers of QueryInterface (1 and
// cIVXPersistResourceKeyFilter::kIID) and a plain count; Release destroys the filter when it finds a
// count below 2.
class cQVCountedKeyFilter : public cIVXPersistResourceKeyFilter {
public:
    cQVCountedKeyFilter() = default;
    virtual ~cQVCountedKeyFilter() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

private:
    uint32_t mRefCount = 0;
};

} // namespace nQVMKRCore
