/*
 * Keeps a searchable catalog of material entries, stores them as property-set records, and turns
 * ids and model names into the text used for values and keys. Init registers the entry factory
 * with the resource manager and chooses a default segment, a packed file if one is found and
 * otherwise a folder, but leaves the indexes empty. A parse lists resource keys, asks the manager
 * for the entries and passes them to AddMaterial, which files them by object and by model name.
 * Queries read those indexes, while AddEntry and DeleteEntry change the stored records through the
 * manager and a segment.
 */
#include "family/common/QVMaterialCatalog.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "family/common/QVAppCommon.h"
#include "family/common/internal/QVCatalogRecordSet.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXPropertySetResource.h"
#include "resdb/VXPropertySetResourceRecordAccess.h"
#include "resdb/VXRESIDtoExtensionMap.h"
#include "text/KJNumberText.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertySetSerializer.h"

using nQVCatalog::CreateFromRecord;
using nQVCatalog::PlaceNewEntry;
using nQVCatalog::tRecordSet;
using nQVCatalog::ViewOf;

namespace {

using tKey = tVXPropertyKeyStringTraits::tKey;

constexpr uint32_t kResourceManagerService = 0x056B906E;
constexpr uint32_t kPackedFileCLSID = 0x086D4A89;
constexpr uint32_t kDirectoryFilesCLSID = 0xA079CE1B;
// Shared by the factory registration, the record checks in Read and Write and the key built in
// AddEntry. It equals the type cQVMaterialFilter accepts, so a saved entry can be listed again.
constexpr uint32_t kMaterialType = cQVModelMaterialEntry::kResourceType;

// Looked up afresh on each use instead of being held. The result is null when there is no
// framework or the service is not obtained, so callers test it before use.
cKJAutoRefCount<cIVXPersistResourceManager> ResourceManager() {
    cKJAutoRefCount<cIVXPersistResourceManager> manager;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(kResourceManagerService, cIVXPersistResourceManager::kIID,
                                    manager.AsPPVoidParam());
    }
    return manager;
}

// Longest text a catalog entry takes from a record.
constexpr uint32_t kMaxTextLength = 65535;

// Returns false with `text` unchanged when the property is missing or overlong, which lets callers
// pass a member directly. A text of 65535 characters is taken, one of 65536 is not.
bool GetString(const cIVXPropertySetString& set, const char* key, std::string& text) {
    AnyString value;
    if (!set.Value(tKey(key), &value)) {
        return false;
    }
    const cIVXString& string = value.String();
    if (string.Strlen() > kMaxTextLength) {
        // An overlong text counts as absent: the member keeps its value.
        return false;
    }
    // A null data pointer counts as a present but empty text, since std::string must not be given
    // a null pointer.
    text.assign(string.Data() != nullptr ? string.Data() : "", string.Data() != nullptr ? string.Strlen() : 0);
    return true;
}

// Comparing lengths first keeps a prefix from matching: "top" and "topcoat" differ before any
// character is read.
bool EqualNoCase(const std::string& left, const std::string& right) {
    return left.size() == right.size() && strncasecmp(left.c_str(), right.c_str(), left.size()) == 0;
}

} // namespace

// Words 1 and 2 are each split into two 16-bit halves to fit the dashes. The words 00112233,
// 44556677, 8899aabb and ccddeeff give "00112233-4455-6677-8899-aabbccddeeff". With its terminator
// that is 37 characters, which fits the buffer.
std::string QVLIDToGUIDText(const cQVLID& id) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x", id.Word(0), id.Word(1) >> 16,
                  id.Word(1) & 0xFFFF, id.Word(2) >> 16, id.Word(2) & 0xFFFF, id.Word(3));
    return text;
}

bool QVLIDFromGUIDText(const char* text, cQVLID& id) {
    if (text == nullptr) {
        return false;
    }
    std::string digits;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at == '-' || *at == '{' || *at == '}') {
            continue;
        }
        // The cast is needed because isxdigit is undefined for negative char values. The size test
        // refuses a 33rd digit at once, so `digits` never grows past 32 characters.
        if (!std::isxdigit(static_cast<unsigned char>(*at)) || digits.size() == 32) {
            return false;
        }
        digits += *at;
    }
    if (digits.size() != 32) {
        return false;
    }
    uint32_t words[4];
    // Each word takes eight digits in reading order, the reverse of the split in QVLIDToGUIDText:
    // word 1 comes from digits 8 to 15, which are the second and third dashed groups.
    for (int word = 0; word < 4; ++word) {
        words[word] = KJAtoUint32HexA(digits.substr(size_t(word) * 8, 8).c_str());
    }
    id = cQVLID(words);
    return true;
}

void QVModelNameKey(const std::string& name, std::string& key) {
    key.assign(name);
    // Only ASCII letters are folded, so the key does not depend on the locale and bytes above 127
    // stay as they are. Folding comes before the suffix test, so "Chair_CRES" and "Chair" both
    // become "chair_cres".
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    constexpr char kSuffix[] = "_cres";
    // sizeof counts the terminating zero as well, so 6 - 1 gives the 5 characters of the suffix.
    constexpr size_t kSuffixLength = sizeof(kSuffix) - 1;
    // The size test must come first: for a shorter key the subtraction would wrap around and
    // compare would throw for a position past the end.
    if (key.size() < kSuffixLength || key.compare(key.size() - kSuffixLength, kSuffixLength, kSuffix) != 0) {
        key.append(kSuffix, kSuffixLength);
    }
}

std::string QVModelNameKey(const std::string& name) {
    std::string key;
    QVModelNameKey(name, key);
    return key;
}

// ---- entries ----

bool cQVMaterialBase::QueryInterface(uint32_t iid, void** out) {
    // The entry base interface derives from cIVXPersistResource in a single line, so one pointer
    // can answer all the accepted ids. On refusal `out` is not written and no reference is added.
    if (out == nullptr ||
        (iid != 1 && iid != cIQVModelMaterialEntryBase::kIID && iid != cIVXPersistResource::kIID)) {
        return false;
    }
    *out = static_cast<cIQVModelMaterialEntryBase*>(this);
    AddRef();
    return true;
}

uint32_t cQVMaterialBase::Release() {
    // A count of 0 or 1 leads to deletion, so the object must not be touched after the call that
    // returns 0.
    if (mRefCount > 1) {
        return --mRefCount;
    }
    delete this;
    return 0;
}

// Writes the fields shared by all entries. The "type" property is written here only for an entry
// without a type; the derived class writes its own name for a model material.
void cQVMaterialBase::FillProperties(cIVXPropertySetString& set) const {
    if (mEntryType == kEntryNone) {
        set.SetValue(tKey("type"), AnyString("none"));
    }
    set.SetValue(tKey("flags"), AnyUint32(mFlags));
    set.SetValue(tKey("name"), AnyString(mName.c_str()));
    set.SetValue(tKey("creator"), AnyString(QVLIDToGUIDText(mCreator).c_str()));
}

// A property that is missing or unusable leaves its member as it was, so reading into a used entry
// merges instead of resetting. The "type" property is not read back; the entry type comes from the
// constructor or CopyData.
void cQVMaterialBase::ReadProperties(const cIVXPropertySetString& set) {
    AnyUint32 flags;
    if (set.Value(tKey("flags"), &flags)) {
        SetFlags(flags.Get());
    }
    std::string text;
    if (GetString(set, "name", text)) {
        SetName(text.c_str());
    }
    cQVLID creator = mCreator;
    // The order of the two tests matters: when "creator" is absent, `text` still holds the name
    // read above and must not be parsed as an id.
    if (GetString(set, "creator", text) && QVLIDFromGUIDText(text.c_str(), creator)) {
        SetCreator(creator);
    }
}

void cQVMaterialBase::CopyData(const cIQVModelMaterialEntryBase* other) {
    if (other == nullptr) {
        return;
    }
    // The const is cast away because GetKey is not a const method. The key is copied along with
    // the data, so the copy bears the same resource key as its source until SetKey or another
    // setter changes it.
    auto* source = const_cast<cIQVModelMaterialEntryBase*>(other);
    mFlags = source->Flags();
    SetName(source->Name());
    mEntryType = source->EntryType();
    mCreator = *source->CreatorId();
    mKey = source->GetKey();
}

bool cQVModelMaterialEntry::QueryInterface(uint32_t iid, void** out) {
    // Only this interface lives in the other base class and needs its own cast; the remaining ids
    // are left to cQVMaterialBase, so they get the same pointer from either side.
    if (out != nullptr && iid == cIQVModelMaterialEntry::kIID) {
        *out = static_cast<cIQVModelMaterialEntry*>(this);
        AddRef();
        return true;
    }
    return cQVMaterialBase::QueryInterface(iid, out);
}

// Either match is enough: two entries whose names differ only in case are equal whatever their
// families, and entries with different names are equal when their family ids agree.
bool cQVModelMaterialEntry::IsEqual(cIQVModelMaterialEntry* other) {
    if (other == nullptr) {
        return false;
    }
    if (strcasecmp(Name(), other->AsIQVMaterialEntryBase()->Name()) == 0) {
        return true;
    }
    return mFamilyId == *other->FamilyId();
}

// The property names and value types here must stay in step with ReadProperties, or saved values
// will not be found on loading.
void cQVModelMaterialEntry::FillProperties(cIVXPropertySetString& set) const {
    cQVMaterialBase::FillProperties(set);
    if (EntryType() == kEntryModelMaterial) {
        set.SetValue(tKey("type"), AnyString("modelMaterial"));
    }
    set.SetValue(tKey("objectGUID"), AnyUint32(mObjectGUID));
    set.SetValue(tKey("modelName"), AnyString(mModelName.c_str()));
    set.SetValue(tKey("materialStateFlags"), AnyUint32(mMaterialStateFlags));
    // Written as a signed value because a new entry holds -1 here; ReadProperties asks for the
    // same type.
    set.SetValue(tKey("objectStateIndex"), AnySint32(mObjectStateIndex));
    set.SetValue(tKey("family"), AnyString(QVLIDToGUIDText(mFamilyId).c_str()));
    set.SetValue(tKey("subsetName"), AnyString(mSubsetName.c_str()));
    AnyBoolean flag;
    flag.Set(mDefaultMaterial);
    set.SetValue(tKey("defaultMaterial"), flag);
}

void cQVModelMaterialEntry::ReadProperties(const cIVXPropertySetString& set) {
    cQVMaterialBase::ReadProperties(set);
    AnyUint32 number;
    if (set.Value(tKey("objectGUID"), &number)) {
        mObjectGUID = number.Get();
    }
    GetString(set, "modelName", mModelName);
    if (set.Value(tKey("materialStateFlags"), &number)) {
        mMaterialStateFlags = number.Get();
    }
    AnySint32 index;
    if (set.Value(tKey("objectStateIndex"), &index)) {
        mObjectStateIndex = index.Get();
    }
    std::string text;
    cQVLID family = mFamilyId;
    if (GetString(set, "family", text) && QVLIDFromGUIDText(text.c_str(), family)) {
        mFamilyId = family;
    }
    GetString(set, "subsetName", mSubsetName);
    AnyBoolean flag;
    // Unlike the other fields, a missing property does not keep the old value: the flag becomes
    // false.
    mDefaultMaterial = set.Value(tKey("defaultMaterial"), &flag) && flag.Get();
}

void cQVModelMaterialEntry::CopyData(const cIQVModelMaterialEntryBase* other) {
    cQVMaterialBase::CopyData(other);
    if (other == nullptr) {
        return;
    }
    cKJAutoRefCount<cIQVModelMaterialEntry> source =
        ViewOf<cIQVModelMaterialEntry>(*const_cast<cIQVModelMaterialEntryBase*>(other));
    // The shared fields have already been copied at this point, so a source without the
    // model-material interface still yields a partial copy.
    if (source == nullptr) {
        return;
    }
    mObjectGUID = source->ObjectGUID();
    mModelName = source->ModelName();
    mSubsetName = source->SubsetName();
    mDefaultMaterial = source->DefaultMaterial();
    mMaterialStateFlags = source->MaterialStateFlags();
    mObjectStateIndex = source->ObjectStateIndex();
    mFamilyId = *source->FamilyId();
}

// ---- filter and factory ----

bool cQVMaterialFilter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != cIVXPersistResourceKeyFilter::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistResourceKeyFilter*>(this);
    AddRef();
    return true;
}

cQVModelMaterialEntryFactory::cQVModelMaterialEntryFactory() {
    // Runs in the constructor, so the call is made before any record can reach Read or Write of
    // this factory.
    VXInstallPropertySetRecordAccess();
}

bool cQVModelMaterialEntryFactory::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXPersistResourceFactory::kIID) {
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

bool cQVModelMaterialEntryFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t,
                                                  cIVXUnknown*) {
    if (type != kMaterialType) {
        return false;
    }
    auto* entry = new cQVModelMaterialEntry();
    // A new entry starts with a count of 0. This reference keeps it alive during QueryInterface:
    // on success the count goes 1, 2 and back to 1, owned by the caller; on refusal the Release
    // below deletes the entry.
    entry->AddRef();
    entry->AsIQVMaterialEntryBase()->SetType(type);
    const bool answered = entry->QueryInterface(iid, out);
    entry->Release();
    return answered;
}

bool cQVModelMaterialEntryFactory::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out,
                                                  uint32_t creationNumber, cIVXUnknown* outer) {
    return CreateFromRecord(*this, record, iid, out, creationNumber, outer);
}

bool cQVModelMaterialEntryFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    tRecordSet parts;
    // The property set is read before the type and interface checks, but the resource is changed
    // only after all of them pass, so a false result leaves the entry as it was.
    if (!parts.ReadFrom(*record)) {
        return false;
    }
    cKJAutoRefCount<cIQVModelMaterialEntry> entry = ViewOf<cIQVModelMaterialEntry>(*resource);
    if (record->GetKey().type != kMaterialType || entry == nullptr) {
        return false;
    }
    entry->ReadProperties(*parts.set);
    return true;
}

bool cQVModelMaterialEntryFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXOStream> stream = ViewOf<cIVXOStream>(*record);
    tRecordSet parts;
    if (stream == nullptr || !parts.IsComplete()) {
        return false;
    }
    // The base interface is enough here because FillProperties is virtual: a model material still
    // writes its own fields after the shared ones.
    cKJAutoRefCount<cIQVModelMaterialEntryBase> entry = ViewOf<cIQVModelMaterialEntryBase>(*resource);
    if (record->GetKey().type != kMaterialType || entry == nullptr) {
        return false;
    }
    entry->FillProperties(*parts.set);
    return parts.serializer->Write(*stream, *parts.set, false);
}

// ---- catalog ----

bool cQVMaterialCatalog::tLessNoCase::operator()(const std::string& left, const std::string& right) const {
    return strcasecmp(left.c_str(), right.c_str()) < 0;
}

cQVMaterialCatalog::cQVMaterialCatalog() : cKJSystemService(kServiceID, kPriority) {
    // The message type is set here, ahead of the AddAllNotifications call in Init that subscribes
    // the catalog.
    mNotifications.AddMessageType(kRebuildMessage);
}

cQVMaterialCatalog::~cQVMaterialCatalog() {
    // Dropping the entries again after Shutdown is harmless, as clearing empty containers does
    // nothing.
    RemoveAllEntries();
    mDefaultSegment = nullptr;
}

bool cQVMaterialCatalog::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIQVMaterialCatalog::kIID) {
        *out = static_cast<cIQVMaterialCatalog*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cQVMaterialCatalog::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cQVMaterialCatalog::Release() {
    return cKJSystemService::Release();
}

bool cQVMaterialCatalog::Init() {
    if (!cKJSystemService::Init()) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (manager == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResourceFactory> factory(new cQVModelMaterialEntryFactory());
    manager->RegisterObjectFactory(kFactoryID, kMaterialType, factory);
    mDefaultSegment = nullptr;
    // The folder segment is only a fallback, tried when no package segment could be made. If
    // neither is available, Init fails.
    if (!SetUpPackageSegment()) {
        mDefaultSegment = nullptr;
        if (!SetUpFolderSegment()) {
            return false;
        }
    }
    // Subscribing comes last, so an Init that returns false has not signed the catalog up for
    // rebuild messages.
    mNotifications.AddAllNotifications(static_cast<cIVXMessageTarget2*>(this), nullptr);
    return true;
}

// Drops the indexed entries and the subscription, but keeps the default segment until the
// destructor releases it.
bool cQVMaterialCatalog::Shutdown() {
    RemoveAllEntries();
    mNotifications.RemoveAllNotifications(static_cast<cIVXMessageTarget2*>(this), nullptr);
    return cKJSystemService::Shutdown();
}

// Goes through all listed folders without stopping at the first hit, so the last folder whose
// package yields a segment provides the default. Folders without the file are skipped, and the
// result is false only if none gave a segment.
bool cQVMaterialCatalog::SetUpPackageSegment() {
    std::vector<cKJString> folders;
    QV::DirList(kMaterialsDir, &folders, true, false);
    bool found = false;
    for (const cKJString& folder : folders) {
        cKJString path(folder);
        // The file name is joined without a separator, so this relies on the folder text already
        // ending in one.
        path.Append(cKJString("materials.package"));
        if (!cKJFile::FileExists(path)) {
            continue;
        }
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        cIVXCOM* com = VXCOM();
        if (com == nullptr ||
            !com->GetClassObject(kPackedFileCLSID, cIVXPersistDBSegment::kIID, segment.AsPPVoidParam())) {
            continue;
        }
        segment->SetPath(path);
        segment->Init();
        mDefaultSegment = segment;
        found = true;
    }
    return found;
}

// Makes a segment for each existing folder but keeps only the last: with folders A, B and C, of
// which C does not exist, B's segment is registered and becomes the default. False means that no
// folder exists, the class object was not obtained, or the final interface query failed.
bool cQVMaterialCatalog::SetUpFolderSegment() {
    std::vector<cKJString> folders;
    QV::DirList(kMaterialsDir, &folders, true, false);
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> segment;
    for (const cKJString& folder : folders) {
        if (!cKJDirectory::DoesDirectoryExist(folder)) {
            continue;
        }
        segment = nullptr;
        cIVXCOM* com = VXCOM();
        if (com == nullptr || !com->GetClassObject(kDirectoryFilesCLSID, cIVXPersistDBSegmentDirectoryFiles::kIID,
                                                   segment.AsPPVoidParam())) {
            return false;
        }
        segment->SetAllowedIDPositions(true, true);
        segment->SetAllowTextAsKey(true);
        // Ties the material type to its file extension before the folder is opened, so the
        // association is in place when the segment deals with its files.
        if (cIVXPersistRESIDtoExtensionMap* map = segment->ExtensionMap()) {
            map->AddRESIDtoExtensionAssociation(kMaterialType, cKJString("matle"));
        }
        segment->Init();
        segment->SetPath(folder);
        segment->Open(true, true);
        segment->AsIDBSegment()->GetRecordCount(nullptr);
    }
    if (segment == nullptr) {
        return false;
    }
    segment->EnableLegacyDemotions(true);
    segment->EnableLegacyPromotions(true);
    if (cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager()) {
        manager->RegisterDBSegment(segment->AsIDBSegment());
    }
    // Fills mDefaultSegment directly and reports whether the segment offers the plain interface.
    // Init has set the member to null beforehand.
    return segment->QueryInterface(cIVXPersistDBSegment::kIID, mDefaultSegment.AsPPVoidParam());
}

// Handles the rebuild message alone; false tells the sender that the message was not used here.
bool cQVMaterialCatalog::DoMessage(cIVXMessage2* message) {
    if (message == nullptr || message->GetType() != kRebuildMessage) {
        return false;
    }
    static_cast<cIQVMaterialCatalog*>(this)->ParseCatalog();
    return true;
}

// Loads the entry for each key through the resource manager and indexes those that are model
// materials. A key that cannot be loaded is skipped, so one bad record does not end the parse.
void cQVMaterialCatalog::AddKeys(const cVXPersistResourceKeyList& keys) {
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (manager == nullptr) {
        return;
    }
    for (const cVXPersistResourceKey& key : keys) {
        cKJAutoRefCount<cIQVModelMaterialEntryBase> entry;
        if (!manager->GetResource(key, cIQVModelMaterialEntryBase::kIID, entry.AsPPVoidParam(), 0, nullptr) ||
            entry == nullptr || entry->EntryType() != cIQVModelMaterialEntryBase::kEntryModelMaterial) {
            continue;
        }
        if (cKJAutoRefCount<cIQVModelMaterialEntry> material = ViewOf<cIQVModelMaterialEntry>(*entry)) {
            static_cast<cIQVMaterialCatalog*>(this)->AddMaterial(material);
        }
    }
}

// Adds to the indexes without clearing them, and returns how many entries were new. If five
// distinct entries are found at first, a second parse of the same five returns 0; call
// RemoveAllEntries first for a full rebuild.
uint32_t cQVMaterialCatalog::ParseCatalog() {
    mEntryCount = 0;
    if (cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager()) {
        cKJAutoRefCount<cQVMaterialFilter> filter(new cQVMaterialFilter());
        cVXPersistResourceKeyList keys;
        manager->GetAvailableResourceList(&keys, filter);
        AddKeys(keys);
    }
    return mEntryCount;
}

// The segment supplies only the list of keys. AddKeys gets the entries from the resource manager,
// so they must be reachable through it. As in ParseCatalog, existing entries stay and the result
// counts new ones.
uint32_t cQVMaterialCatalog::ParseSegment(cIVXPersistDBSegment* segment) {
    mEntryCount = 0;
    if (segment == nullptr) {
        return 0;
    }
    cKJAutoRefCount<cQVMaterialFilter> filter(new cQVMaterialFilter());
    cVXPersistResourceKeyList keys;
    segment->GetResourceKeyList(&keys, filter);
    AddKeys(keys);
    return mEntryCount;
}

void cQVMaterialCatalog::RemoveAllEntries() {
    // The name index and the look-up table hold plain pointers into mObjectIndex, so they are
    // emptied before the lists they point to are destroyed.
    mNameIndex.clear();
    mObjectLookup.clear();
    mObjectIndex.clear();
}

// Files the entry under its object GUID and then its model-name key. Both place it in the index
// and DeleteEntry uses them to find it again, so they must not change while the entry is
// cataloged.
void cQVMaterialCatalog::AddMaterial(cIQVModelMaterialEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    tModelIndex& models = mObjectIndex[entry->ObjectGUID()];
    // The address stays valid because std::map does not move its nodes on insertion; it lasts
    // until the index is cleared.
    mObjectLookup[entry->ObjectGUID()] = &models;
    const std::string key = QVModelNameKey(entry->ModelName());
    tQVMaterialList& list = models[key];
    const std::string subset = entry->SubsetName();
    const char* name = entry->AsIQVMaterialEntryBase()->Name();
    bool present = false;
    for (const cKJAutoRefCount<cIQVModelMaterialEntry>& element : list) {
        // A duplicate is the same object, or one whose subset and name both match without regard
        // to case. The entry already in the list stays and the newcomer is dropped.
        if (element == entry || (EqualNoCase(element->SubsetName(), subset) &&
                                 strcasecmp(element->AsIQVMaterialEntryBase()->Name(), name) == 0)) {
            present = true;
            break;
        }
    }
    if (!present) {
        list.push_back(cKJAutoRefCount<cIQVModelMaterialEntry>(entry));
        ++mEntryCount;
    }
    // The name index holds one list per key, and the latest addition wins. If GUIDs 1 and 2 both
    // have "chair_cres" and 2 was added last, a query by name alone searches only the list of GUID
    // 2.
    mNameIndex[key] = &list;
}

namespace {

// Appends the matching entries without clearing `out`, so a caller can gather several lists. A
// null subset name or creator means no restriction on that field.
void FilterInto(const tQVMaterialList& list, tQVMaterialList* out, const std::string* subsetName,
                const cQVLID* creator) {
    // The entries live apart in memory: asking for all of them first lets their loads overlap.
    for (const cKJAutoRefCount<cIQVModelMaterialEntry>& element : list) {
        const char* object = reinterpret_cast<const char*>(static_cast<cIQVModelMaterialEntry*>(element));
        __builtin_prefetch(object);
        // Reaches fields beyond the first 64 bytes. A prefetch is only a hint and does not fault,
        // so an address past the end of the object does no harm.
        __builtin_prefetch(object + 64);
    }
    for (const cKJAutoRefCount<cIQVModelMaterialEntry>& element : list) {
        if (subsetName != nullptr && !EqualNoCase(*subsetName, element->SubsetName())) {
            continue;
        }
        if (creator != nullptr && *creator != *element->AsIQVMaterialEntryBase()->CreatorId()) {
            continue;
        }
        out->push_back(element);
    }
}

} // namespace

void cQVMaterialCatalog::QueryMaterials(tQVMaterialList* out, unsigned long objectGUID,
                                        const std::string* modelName, const std::string* subsetName,
                                        cQVLID* creator) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    if (mObjectIndex.empty()) {
        return;
    }
    // GUID 0 stands for every object. The model name is ignored in this case, while the subset and
    // creator still filter; results come in ascending GUID order and then by model-name key.
    if (objectGUID == 0) {
        for (const auto& [guid, models] : mObjectIndex) {
            for (const auto& [key, list] : models) {
                FilterInto(list, out, subsetName, creator);
            }
        }
        return;
    }
    // The index uses 32-bit GUIDs, so the argument is narrowed first. find is used because
    // operator[] would insert a null pointer for an unknown GUID.
    auto found = mObjectLookup.find(uint32_t(objectGUID));
    if (found == mObjectLookup.end()) {
        return;
    }
    const tModelIndex& models = *found->second;
    if (modelName == nullptr) {
        for (const auto& [key, list] : models) {
            FilterInto(list, out, subsetName, creator);
        }
        return;
    }
    // The key is built in a member so that repeated queries can reuse its storage; one query must
    // therefore finish before the next begins.
    QVModelNameKey(*modelName, mQueryKey);
    auto list = models.find(mQueryKey);
    if (list != models.end()) {
        FilterInto(list->second, out, subsetName, creator);
    }
}

// Searches by model name without a GUID, through the one list the name index holds for that key.
// The subset name is always applied here, while a null creator still matches all.
void cQVMaterialCatalog::QueryMaterials(tQVMaterialList* out, const std::string& modelName,
                                        const std::string& subsetName, cQVLID* creator) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    QVModelNameKey(modelName, mQueryKey);
    auto list = mNameIndex.find(mQueryKey);
    if (list != mNameIndex.end()) {
        FilterInto(*list->second, out, &subsetName, creator);
    }
}

// Completes the entry's key, registers the entry and saves it to the chosen segment. It does not
// touch the catalog's indexes, so queries find the entry only after AddMaterial or a parse. The
// result is that of the save.
bool cQVMaterialCatalog::AddEntry(cIQVModelMaterialEntryBase* entry, cIVXPersistDBSegment* segment) {
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (entry == nullptr || manager == nullptr) {
        return false;
    }
    cVXPersistResourceKey key = entry->GetKey();
    // Noted before the key is changed: an instance of 0 means the entry has not been given one
    // yet.
    const bool drawInstance = key.instance == 0;
    if (key.group == 0) {
        key.group = kDefaultGroup;
    }
    // A model material always gets the catalog's type, whatever its key held. Other entries must
    // bring a type of their own, or they are refused below.
    if (entry->EntryType() == cIQVModelMaterialEntryBase::kEntryModelMaterial) {
        key.type = kMaterialType;
    }
    if (key.type == 0) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> target;
    if (!PlaceNewEntry(*manager, segment, mDefaultSegment, drawInstance, key, target)) {
        return false;
    }
    // Whatever is registered under this key is removed first, so that the new entry takes its
    // place.
    if (manager->HasRegisteredResource(key)) {
        manager->UnregisterResource(key);
    }
    // The manager is handed only the entry, so the final key must be set on it before it is
    // registered.
    entry->SetKey(key);
    manager->RegisterResource(entry);
    return manager->Save(key, target);
}

// Takes the entry out of the indexes and then deletes its record. The caller must hold its own
// reference, because the entry is still used after the list has let go of it. False can be
// returned even though the entry has left the index, as the result speaks for the record alone.
bool cQVMaterialCatalog::DeleteEntry(cIQVModelMaterialEntry* entry) {
    if (entry == nullptr) {
        return false;
    }
    auto models = mObjectIndex.find(entry->ObjectGUID());
    if (models != mObjectIndex.end()) {
        const std::string key = QVModelNameKey(entry->ModelName());
        auto list = models->second.find(key);
        if (list != models->second.end()) {
            for (auto element = list->second.begin(); element != list->second.end(); ++element) {
                // Compares object identity, so a different entry with the same name and subset
                // stays. The loop must stop after erase, which invalidates the iterator.
                if (*element == entry) {
                    list->second.erase(element);
                    break;
                }
            }
            // The list is kept even when it becomes empty, so this pointer and others to it remain
            // valid.
            mNameIndex[key] = &list->second;
        }
    }
    const cVXPersistResourceKey key = entry->AsIQVMaterialEntryBase()->GetKey();
    // A key without an instance or group names no stored record, so there is nothing to delete.
    if (key.instance == 0 || key.group == 0) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (manager == nullptr) {
        return false;
    }
    if (manager->HasRegisteredResource(key)) {
        manager->UnregisterResource(key);
    }
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    // If the manager knows no segment for the key, the record is looked for in the default
    // segment.
    if (!manager->FindDBSegment(key, segment.AsPPTypeParam()) || segment == nullptr) {
        segment = mDefaultSegment;
    }
    return segment != nullptr && segment->DeleteRecord(key);
}

// Returns the same base pointer that a query for the catalog interface gives. No reference is
// added here.
cIVXUnknown* VXCOM_CreatecQVMaterialCatalog() {
    return static_cast<cIQVMaterialCatalog*>(new cQVMaterialCatalog());
}

uint32_t VXCOM_cQVMaterialCatalogCLSID() {
    return cQVMaterialCatalog::kCLSID;
}
