/*
 * Maps a record type id to the class that is built and to the interface through which an object is
 * read or written. Read and FillRecord both end in WithRecordInterface, which hands a generic
 * callback the matching interface, so one lambda serves three unrelated interfaces.
 * CreateInstance, KeepsType and WithRecordInterface each list the same three ids, and a new record
 * type has to be added to all of them.
 */
#include "family/charcore/outfits/QVBinInfoFactory.h"

#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "resdb/VXPersistDB.h"

namespace nQVMKRCore {

namespace {

// Runs `use` with the record object's interface for `type`; false when the type is none of the three or
// the object lacks that interface.
template <typename Use> bool WithRecordInterface(cIVXPersistResource& resource, uint32_t type, Use&& use) {
    // The interface is chosen by the `type` passed in; the object is not asked for its own. The
    // counted pointer declared in each `if` holds the interface until `use` has returned.
    switch (type) {
    case cQVKivoFragment::kCLSID:
        if (cKJAutoRefCount<cIQVKivoFragment> fragment = ViewOf<cIQVKivoFragment>(resource)) {
            use(*fragment.operator cIQVKivoFragment*());
            return true;
        }
        return false;
    case cQVBinInfo::kCLSID:
        if (cKJAutoRefCount<cIQVBinInfo> bin = ViewOf<cIQVBinInfo>(resource)) {
            use(*bin.operator cIQVBinInfo*());
            return true;
        }
        return false;
    case cQVKivoOutfitData::kCLSID:
        if (cKJAutoRefCount<cIQVKivoOutfitData> outfit = ViewOf<cIQVKivoOutfitData>(resource)) {
            use(*outfit.operator cIQVKivoOutfitData*());
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

cQVBinInfoFactory::cQVBinInfoFactory() = default;

cQVBinInfoFactory::~cQVBinInfoFactory() = default;

bool cQVBinInfoFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t, cIVXUnknown*) {
    cKJAutoRefCount<cIVXPersistResource> made;
    switch (type) {
    case cQVKivoFragment::kCLSID:
        made = static_cast<cIQVKivoFragment*>(new cQVKivoFragment());
        break;
    case cQVBinInfo::kCLSID:
        made = static_cast<cIQVBinInfo*>(new cQVBinInfo());
        break;
    case cQVKivoOutfitData::kCLSID:
        made = static_cast<cIQVKivoOutfitData*>(new cQVKivoOutfitData());
        break;
    default:
        return false;
    }
    // Set before the interface is asked for, so the caller receives an object that already knows
    // its type. If `iid` is refused, `made` lets go of the object on return.
    made->SetType(type);
    return made->QueryInterface(iid, out);
}

bool cQVBinInfoFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    return ReadRecord(*record, [&](const cIVXPropertySetString& set, const tResourceKeyList* keys) {
        // The type comes from the record's key, not from the resource, so an object of another
        // kind fails the interface lookup and nothing is read into it.
        return WithRecordInterface(*resource, record->GetKey().type,
                                   [&](auto& object) { object.ReadProperties(set, keys); });
    });
}

bool cQVBinInfoFactory::KeepsType(uint32_t type) const {
    return type == cQVKivoFragment::kCLSID || type == cQVBinInfo::kCLSID || type == cQVKivoOutfitData::kCLSID;
}

bool cQVBinInfoFactory::FillRecord(cIVXPersistResource& resource, uint32_t type, cIVXPropertySetString& set,
                                   tResourceKeyList& keys) {
    return WithRecordInterface(resource, type, [&](auto& object) { object.FillProperties(set, &keys); });
}

// ---- order ----

bool SortFragmentsByIndex(const cKJAutoRefCount<cIQVKivoFragment>& first,
                          const cKJAutoRefCount<cIQVKivoFragment>& second) {
    // A strict comparison, as sorting needs: equal indexes give false both ways. Both pointers are
    // dereferenced, so neither may be null.
    return first->SortIndex() < second->SortIndex();
}

} // namespace nQVMKRCore
