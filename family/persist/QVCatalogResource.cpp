/*
 * Moves catalog texts between memory and the persistent store, and reads a string set as a list of
 * animation names. A catalog Load tries the older record first and turns to the string set only
 * when there is none; Save fills the string set and then removes the older record. The animation
 * table leaves storage to one string set and shifts its indexes by one. Both classes start with a
 * reference count of 0 and delete themselves in Release.
 */
#include "family/persist/QVCatalogResource.h"

#include <cstring>
#include <string>

#include "family/common/QVPersistSystem.h"
#include "family/common/QVServiceAccessors.h"
#include "family/persist/QVObjectFileRef.h"
#include "family/persist/QVPersistDBRecord.h"
#include "framework/VXCOM.h"
#include "text/KJLanguageManager.h"

namespace {

constexpr int32_t kMissing = -1;
constexpr int8_t kCurrentLanguage = -1;
constexpr uint32_t kEnglish = 1;

// Asks the COM registry first, so that a registered class can supply the set, and creates one
// directly when there is no registry or it yields nothing. Callers can therefore use the result
// without a null check.
cKJAutoRefCount<cIQVStringSet> NewStringSet() {
    cKJAutoRefCount<cIQVStringSet> set;
    if (cIVXCOM* registry = VXCOM()) {
        registry->GetClassObject(cQVStringSet::kCLSID, cIQVStringSet::kIID, set.AsPPVoidParam());
    }
    if (set == nullptr) {
        set = static_cast<cIQVStringSet*>(new cQVStringSet());
    }
    return set;
}

} // namespace

// Each text is an object of its own with one reference held here, because Hand gives out
// references that may outlive this object.
cQVCatalogResource::cQVCatalogResource()
    : mName(new cKJString()), mSecondaryName(new cKJString()), mDescription(new cKJString()) {
    mName->AddRef();
    mSecondaryName->AddRef();
    mDescription->AddRef();
}

cQVCatalogResource::~cQVCatalogResource() {
    mName->Release();
    mSecondaryName->Release();
    mDescription->Release();
}

// On failure `out` is left as it was; on success the caller owns the added reference.
bool cQVCatalogResource::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIQVCatalogResource::kIID)) {
        return false;
    }
    *out = static_cast<cIQVCatalogResource*>(this);
    AddRef();
    return true;
}

// A count of 0 also deletes, so an object that was created but never referenced can be dropped
// with one Release, and the count never wraps below zero.
uint32_t cQVCatalogResource::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// The caller gets the held object itself and must release it. A later Load or Set call changes the
// text it sees.
bool cQVCatalogResource::Hand(cIVXString* held, cIVXString** out) {
    if (out == nullptr) {
        return false;
    }
    held->AddRef();
    *out = held;
    return true;
}

bool cQVCatalogResource::CopyOut(cIVXString* held, cIVXString& out) {
    out.FromChar(held->Data(), held->Strlen());
    return true;
}

bool cQVCatalogResource::CopyIn(cIVXString* held, const cIVXString& text) {
    held->FromChar(text.Data(), text.Strlen());
    return true;
}

// The texts are emptied first, so a failed load leaves no old text behind, and the older record,
// which has no secondary name, leaves that one empty.
int32_t cQVCatalogResource::Load(cIQVObjectFileRef* file, uint16_t id, bool /*flag*/) {
    mName->FromChar("");
    mSecondaryName->FromChar("");
    mDescription->FromChar("");
    if (file == nullptr) {
        return kMissing;
    }
    cKJAutoRefCount<cIQVPersistDBRecord> record;
    if (file->GetByID(kLegacyType, id, record.AsPPTypeParam()) && record != nullptr) {
        const char* data = reinterpret_cast<const char*>(record->GetDataStart());
        const uint32_t size = data != nullptr ? record->GetCurrentSize() : 0;
        // The search is bounded by the record size because the terminator may be missing; the
        // whole record is then the description.
        const void* end = size != 0 ? std::memchr(data, 0, size) : nullptr;
        const uint32_t first = end != nullptr ? static_cast<uint32_t>(static_cast<const char*>(end) - data) : size;
        mDescription->FromChar(data, first);
        // For the seven bytes "Hi", 0, "Bob", 0, `first` is 2, the rest starts at 3 and the name
        // gets length 3. A record that ends with the description leaves the name empty.
        if (first + 1 < size) {
            const char* rest = data + first + 1;
            const void* restEnd = std::memchr(rest, 0, size - first - 1);
            const uint32_t length = restEnd != nullptr ? static_cast<uint32_t>(static_cast<const char*>(restEnd) - rest)
                                                       : size - first - 1;
            mName->FromChar(rest, length);
        }
        return 0;
    }
    cIQVPersistSystem* system = QV::PersistSystem();
    cKJAutoRefCount<cIQVStringSet> set;
    if (system == nullptr ||
        !system->GetResource(cVXPersistResourceKey(kSetType, file->GetGroupId(), id, 0), cIQVStringSet::kIID,
                             set.AsPPVoidParam(), 0, nullptr) ||
        set == nullptr) {
        return kMissing;
    }
    set->GetString(*mName, 1, kCurrentLanguage);
    set->GetString(*mDescription, 2, kCurrentLanguage);
    set->GetString(*mSecondaryName, 3, kCurrentLanguage);
    return 0;
}

int32_t cQVCatalogResource::Save(cIQVObjectFileRef* file, uint16_t id) {
    if (file == nullptr) {
        return cQVObjectFileRef::kNotFound;
    }
    const cVXPersistResourceKey key(kSetType, file->GetGroupId(), id, 0);
    cIQVPersistSystem* system = QV::PersistSystem();
    cKJAutoRefCount<cIQVStringSet> set;
    // A set that already exists is filled in rather than replaced; a new one must first be given
    // its key.
    if (system == nullptr || !system->GetResource(key, cIQVStringSet::kIID, set.AsPPVoidParam(), 0, nullptr) ||
        set == nullptr) {
        set = NewStringSet();
        set->SetInfo(key);
    }
    // Without a language manager the language counts as English, and the second copy below is not
    // written.
    uint32_t language = kEnglish;
    if (cIVXLanguageManager* manager = QV::LanguageManager()) {
        language = manager->GetCurrentLanguage();
    }
    set->SetString(*mName, 1, kCurrentLanguage);
    set->SetString(*mDescription, 2, kCurrentLanguage);
    set->SetString(*mSecondaryName, 3, kCurrentLanguage);
    // In any other language the same texts are also stored under language 0.
    if (language != kEnglish) {
        set->SetString(*mName, 1, 0);
        set->SetString(*mDescription, 2, 0);
        set->SetString(*mSecondaryName, 3, 0);
    }
    const int32_t result = set->Save();
    // The older record goes only once the string set is stored.
    cKJAutoRefCount<cIQVPersistDBRecord> legacy;
    // Load prefers the older record, so leaving it in place after a good save would hide the new
    // texts. If the save failed, it is still the valid copy.
    if (result == 0 && file->GetByID(kLegacyType, id, legacy.AsPPTypeParam()) && legacy != nullptr) {
        file->Remove(legacy);
    }
    return result;
}

// Animation table.

cQVAnimTable::cQVAnimTable() : mStrings(NewStringSet()) {}

// The two bases have different addresses, so each id needs its own cast. The plain unknown
// interface comes from the cIQVAnimTable side.
bool cQVAnimTable::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIQVAnimTable::kIID) {
        *out = static_cast<cIQVAnimTable*>(this);
    } else if (iid == cIVXPersistResource::kIID) {
        *out = static_cast<cIVXPersistResource*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cQVAnimTable::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// The clone starts with mLower false even if the copied strings are lower case already; MakeLower
// then goes over them without changing a letter.
bool cQVAnimTable::Clone(cIQVAnimTable** out) {
    if (out == nullptr) {
        return false;
    }
    cQVAnimTable* table = new cQVAnimTable();
    table->mStrings->Copy(mStrings);
    table->AddRef();
    *out = table;
    return true;
}

// Strings under the new key have not been lowered yet, so the mark is cleared. The result is 0
// whether or not the set exists.
int32_t cQVAnimTable::Load(cIQVObjectFileRef* file, uint16_t id) {
    mLower = false;
    // Only the key is set: the strings are read on first use.
    mStrings->Load(file, id);
    return 0;
}

int32_t cQVAnimTable::Load(uint32_t group, uint16_t id) {
    cKJAutoRefCount<cQVObjectFileRef> file(new cQVObjectFileRef());
    const int32_t opened = file->Open(group, 4);
    if (opened != 0) {
        return opened;
    }
    return Load(file, id);
}

uint32_t cQVAnimTable::GetGroupId() {
    return mStrings->GetGroupId();
}

uint16_t cQVAnimTable::GetId() {
    return mStrings->GetID();
}

bool cQVAnimTable::GetEntry(cIVXString& out, uint32_t index) {
    return mStrings->GetString(out, index + 1, 0);
}

const cIVXString& cQVAnimTable::GetEntry(uint32_t index) {
    return mStrings->GetString(index + 1, 0);
}

bool cQVAnimTable::GetEntryDesc(cIVXString& out, uint32_t index) {
    return mStrings->GetDescription(out, index + 1, 0);
}

uint16_t cQVAnimTable::CountEntries() {
    return static_cast<uint16_t>(mStrings->Count(0));
}

void cQVAnimTable::MakeLower() {
    if (mLower) {
        return;
    }
    const uint32_t count = mStrings->Count(0);
    for (uint32_t number = 1; number <= count; ++number) {
        cKJString text;
        mStrings->GetString(text, number, 0);
        std::string bytes(text.Data(), text.Strlen());
        for (char& byte : bytes) {
            // Only ASCII letters change: bytes of UTF-8 sequences stay as they are.
            if (byte >= 'A' && byte <= 'Z') {
                byte = static_cast<char>(byte - 'A' + 'a');
            }
        }
        mStrings->SetString(cKJString(bytes), number, 0);
    }
    mLower = true;
}

// The key has the table's own type, with the group and id taken from the string set.
cVXPersistResourceKey cQVAnimTable::GetKey() {
    return cVXPersistResourceKey(kType, GetGroupId(), GetId(), 0);
}
