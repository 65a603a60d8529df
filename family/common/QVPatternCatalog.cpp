/*
 * Serves the catalog of floor, wall, roof, fence, canh and terrain paint entries on top of the
 * resource manager. Init registers one factory for the five resource types; ParseCatalog then
 * lists the matching keys and asks the manager for each resource, and the Add methods sort the
 * entries into one map per kind. Queries read those maps and trigger the parse themselves while
 * mParsed is false. AddEntry and DeleteEntry work on the manager and its segments and leave the
 * maps as they are, so a change shows in queries after RemoveAllEntries and a new parse.
 */
#include "family/common/QVPatternCatalog.h"

#include <string>

#include "family/common/QVAppCommon.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/internal/QVCatalogRecordSet.h"
#include "files/KJFile.h"
#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXDBPFFormat.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXPropertySetResource.h"
#include "resdb/VXPropertySetResourceRecordAccess.h"
#include "text/KJString.h"
#include "text/VXPropertySetSerializer.h"

using nQVCatalog::CreateFromRecord;
using nQVCatalog::PlaceNewEntry;
using nQVCatalog::tRecordSet;
using nQVCatalog::ViewOf;

namespace {

constexpr uint32_t kResourceManagerService = 0x056B906E;
// These five types are listed again in QVPatternResourceType, QVIsPatternResourceType, the
// factory's CreateInstance and the registration loop in Init. A new kind needs its type in all
// four places, and a case in ParseCatalog, or its records are not listed, created or stored in a
// map.
constexpr uint32_t kProductType = 0xCCA8E925;
constexpr uint32_t kRoofType = 0xACA8EA06;
constexpr uint32_t kFenceType = 0x2CB230B8;
constexpr uint32_t kCanhType = 0x6D619378;
constexpr uint32_t kTerrainPaintType = 0x4DCADB7E;

// Looks the manager up on each call instead of keeping it. The result is null when there is no
// framework or the service does not answer, so callers test it before use.
cKJAutoRefCount<cIVXPersistResourceManager> ResourceManager() {
    cKJAutoRefCount<cIVXPersistResourceManager> manager;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(kResourceManagerService, cIVXPersistResourceManager::kIID,
                                    manager.AsPPVoidParam());
    }
    return manager;
}

// Whether `path` lies inside the folder `folder` (both compared as given, the folder ending in "/").
bool IsInside(const std::string& path, std::string folder) {
    // An empty folder would become "/" below and then match any path that starts with a slash.
    if (folder.empty()) {
        return false;
    }
    // The closing slash makes the prefix test stop at a folder boundary: with folder "/data/user",
    // "/data/user/a.dat" is inside, while "/data/username/a.dat" is not.
    if (folder.back() != '/') {
        folder += '/';
    }
    // The size test refuses the folder itself, and a path with "/../" is refused because it could
    // start with the folder's text and still lead out of it. The test works on text alone and is
    // case-sensitive.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path.find("/../") == std::string::npos;
}

// Lets through every key but the package's own directory of compressed records, which a package holds
// as long as it holds compressed records and which is no entry.
class cEntryRecordFilter : public cIVXPersistResourceKeyFilter, public cKJUnknown {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != cIVXPersistResourceKeyFilter::kIID)) {
            return false;
        }
        *out = static_cast<cIVXPersistResourceKeyFilter*>(this);
        // The caller receives a counted reference and has to release it.
        AddRef();
        return true;
    }
    // Forwarding to cKJUnknown keeps a single count, whichever base the object is held through.
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool IsKeyIncluded(const cVXPersistResourceKey& key) override { return key.type != nVXDBPFFormat::kCompressedSetType; }
};

} // namespace

uint32_t QVPatternResourceType(uint32_t patternType) {
    switch (patternType) {
    // Three pattern types share one resource type, so a resource type cannot be turned back into a
    // pattern type. ParseCatalog therefore sorts by the entry's own Type().
    case cIQVPatternEntryBase::kPatternNone:
    case cIQVPatternEntryBase::kPatternFloor:
    case cIQVPatternEntryBase::kPatternWall:
        return kProductType;
    case cIQVPatternEntryBase::kPatternRoof:
        return kRoofType;
    case cIQVPatternEntryBase::kPatternFence:
        return kFenceType;
    case cIQVPatternEntryBase::kPatternCanh:
        return kCanhType;
    case cIQVPatternEntryBase::kPatternTerrainPaint:
        return kTerrainPaintType;
    default:
        return 0;
    }
}

// Used by cPatternFilter to choose keys and by the factory's Read and Write to refuse records of
// other types.
bool QVIsPatternResourceType(uint32_t type) {
    return type == kFenceType || type == kTerrainPaintType || type == kCanhType || type == kRoofType ||
           type == kProductType;
}

// ---- filter and factory ----

bool cPatternFilter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != cIVXPersistResourceKeyFilter::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistResourceKeyFilter*>(this);
    AddRef();
    return true;
}

cQVProductPatternFactory::cQVProductPatternFactory() {
    VXInstallPropertySetRecordAccess();
}

// Defined here because the header only forward-declares tRecordSet, and the unique_ptr member
// needs the complete type to destroy it.
cQVProductPatternFactory::~cQVProductPatternFactory() = default;

bool cQVProductPatternFactory::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXPersistResourceFactory::kIID) {
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

// Chooses the class from the resource type alone; the creation number and the outer object are not
// used. An unlisted type gives false and leaves `out` untouched.
bool cQVProductPatternFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t, cIVXUnknown*) {
    cQVPatternBase* entry = nullptr;
    switch (type) {
    case kFenceType:
        entry = new cQVFenceEntry();
        break;
    case kTerrainPaintType:
        entry = new cQVTerrainPaintEntry();
        break;
    case kCanhType:
        entry = new cQVCANHEntry();
        break;
    case kRoofType:
        entry = new cQVRoofPatternEntry();
        break;
    case kProductType:
        entry = new cQVProductPatternEntry();
        break;
    default:
        return false;
    }
    // This reference holds the new entry across QueryInterface. If the interface is granted, the
    // caller's own reference outlives the Release below; if it is refused, that Release destroys
    // the entry.
    entry->AddRef();
    static_cast<cIVXPersistResource*>(entry)->SetType(type);
    const bool answered = entry->QueryInterface(iid, out);
    entry->Release();
    return answered;
}

bool cQVProductPatternFactory::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out,
                                              uint32_t creationNumber, cIVXUnknown* outer) {
    return CreateFromRecord(*this, record, iid, out, creationNumber, outer);
}

bool cQVProductPatternFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    // try_to_lock does not wait: a Read on another thread that finds the kept parts in use builds
    // its own set instead. The lock lasts until the method returns, so it also covers the clearing
    // at the end.
    std::unique_lock<std::mutex> kept(mReadPartsLock, std::try_to_lock);
    std::unique_ptr<tRecordSet> own;
    tRecordSet* parts = nullptr;
    if (kept.owns_lock()) {
        // A kept set that came out incomplete is built anew on the next Read rather than being
        // reused.
        if (mReadParts == nullptr || !mReadParts->IsComplete()) {
            mReadParts = std::make_unique<tRecordSet>();
        }
        parts = mReadParts.get();
    } else {
        own = std::make_unique<tRecordSet>();
        parts = own.get();
    }
    bool read = parts->ReadFrom(*record);
    if (read) {
        cKJAutoRefCount<cIQVPatternEntryBase> entry = ViewOf<cIQVPatternEntryBase>(*resource);
        // The record's type and the resource's interface both have to fit before the entry is
        // touched; otherwise Read fails and the entry keeps its values.
        read = QVIsPatternResourceType(record->GetKey().type) && entry != nullptr;
        if (read) {
            entry->ReadProperties(*parts->set);
        }
    }
    // Cleared after failures too, so that a property of this record cannot turn up in the next
    // entry, where an absent key has to look absent. The set can be null if the parts are
    // incomplete.
    if (parts->set != nullptr) {
        parts->set->ClearAll();
    }
    return read;
}

bool cQVProductPatternFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXOStream> stream = ViewOf<cIVXOStream>(*record);
    tRecordSet parts;
    if (stream == nullptr || !parts.IsComplete()) {
        return false;
    }
    // All checks come before the serializer runs, so a refused resource puts nothing into the
    // record's stream.
    cKJAutoRefCount<cIQVPatternEntryBase> entry = ViewOf<cIQVPatternEntryBase>(*resource);
    if (!QVIsPatternResourceType(record->GetKey().type) || entry == nullptr) {
        return false;
    }
    entry->FillProperties(*parts.set);
    return parts.serializer->Write(*stream, *parts.set, false);
}

// ---- catalog ----

cQVPatternCatalog::cQVPatternCatalog() : cKJSystemService(kServiceID, kPriority) {
    // While the constructor runs, the virtual call resolves to this class's own method, even
    // through the interface pointer.
    static_cast<cIQVPatternCatalog*>(this)->RemoveAllEntries();
}

cQVPatternCatalog::~cQVPatternCatalog() {
    cQVPatternCatalog::RemoveAllEntries();
    mDefaultSegment = nullptr;
}

bool cQVPatternCatalog::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIQVPatternCatalog::kIID) {
        *out = static_cast<cIQVPatternCatalog*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// Both base interfaces end in the one count kept by cKJSystemService.
uint32_t cQVPatternCatalog::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cQVPatternCatalog::Release() {
    return cKJSystemService::Release();
}

bool cQVPatternCatalog::Init() {
    if (!cKJSystemService::Init()) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (manager == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResourceFactory> factory(new cQVProductPatternFactory());
    // One factory instance serves all five types. A refused registration makes Init fail.
    for (uint32_t type : {kProductType, kRoofType, kFenceType, kCanhType, kTerrainPaintType}) {
        if (!manager->RegisterObjectFactory(kFactoryID, type, factory)) {
            return false;
        }
    }
    return true;
}

bool cQVPatternCatalog::Shutdown() {
    // The catalog lets go of its entries before the base service shuts down.
    RemoveAllEntries();
    return cKJSystemService::Shutdown();
}

// Parses only while mParsed is false, so repeated queries cost one parse until RemoveAllEntries
// resets the flag.
void cQVPatternCatalog::CheckInit() {
    if (!mParsed) {
        static_cast<cIQVPatternCatalog*>(this)->ParseCatalog();
    }
}

// Lists the keys of the five types, fetches each resource and hands it to the Add method for its
// pattern type. The count restarts at 0, but the maps are not emptied here: a second call without
// RemoveAllEntries replaces entries with the same instance and keeps the others.
uint32_t cQVPatternCatalog::ParseCatalog() {
    mEntryCount = 0;
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (manager != nullptr) {
        cKJAutoRefCount<cPatternFilter> filter(new cPatternFilter());
        cVXPersistResourceKeyList keys;
        manager->GetAvailableResourceList(&keys, filter);
        for (const cVXPersistResourceKey& key : keys) {
            cKJAutoRefCount<cIQVPatternEntryBase> entry;
            // A resource that cannot be loaded or lacks the entry interface is skipped, so one bad
            // record does not end the parse.
            if (!manager->GetResource(key, cIQVPatternEntryBase::kIID, entry.AsPPVoidParam(), 0, nullptr) ||
                entry == nullptr) {
                continue;
            }
            // Decided by the pattern type, not by key.type, since floors and walls share the
            // product type.
            switch (entry->Type()) {
            case cIQVPatternEntryBase::kPatternFence:
                if (auto view = ViewOf<cIQVFenceEntry>(*entry)) AddFence(view);
                break;
            case cIQVPatternEntryBase::kPatternTerrainPaint:
                if (auto view = ViewOf<cIQVTerrainPaintEntry>(*entry)) AddTerrainPaint(view);
                break;
            case cIQVPatternEntryBase::kPatternCanh:
                if (auto view = ViewOf<cIQVCANHEntry>(*entry)) AddCANHProduct(view);
                break;
            case cIQVPatternEntryBase::kPatternRoof:
                if (auto view = ViewOf<cIQVRoofPatternEntry>(*entry)) AddRoofPattern(view);
                break;
            case cIQVPatternEntryBase::kPatternNone:
            case cIQVPatternEntryBase::kPatternFloor:
            case cIQVPatternEntryBase::kPatternWall:
                if (auto view = ViewOf<cIQVProductPatternEntry>(*entry)) AddProductPattern(view);
                break;
            default:
                break;
            }
        }
    }
    // Set even when there was no manager, so later queries return empty lists instead of trying
    // again until RemoveAllEntries is called.
    mParsed = true;
    return mEntryCount;
}

void cQVPatternCatalog::RemoveAllEntries() {
    mFloors.clear();
    mWalls.clear();
    mRoofs.clear();
    mFences.clear();
    mCanhs.clear();
    mTerrainPaints.clear();
    mParsed = false;
}

// The map key is the instance alone. Two fences with the same instance but different groups share
// one slot, and the one added last stays.
template <typename Kind> void cQVPatternCatalog::AddTo(tMap<Kind>& map, Kind* entry) {
    map[entry->AsIQVPatternEntryBase()->GetKey().instance] = entry;
}

// Copies one map into `out`. A null `out` returns before the parse is triggered.
template <typename Kind> void cQVPatternCatalog::Fill(const tMap<Kind>& map, ivector<const Kind*>* out) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    // Must run before the loop: `map` refers to a member that is still empty before the first
    // parse, and this call is what fills it.
    CheckInit();
    for (const auto& [instance, entry] : map) {
        // The pointer is borrowed from the map, so it holds only until the entry is replaced or
        // RemoveAllEntries runs, unless the caller adds a reference.
        out->push_back(static_cast<const Kind*>(entry));
    }
}

// Splits the product entries into floors and walls. An entry with another pattern type, such as
// kPatternNone, enters neither map but is still counted.
void cQVPatternCatalog::AddProductPattern(cIQVProductPatternEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    const uint32_t type = entry->AsIQVPatternEntryBase()->Type();
    if (type == cIQVPatternEntryBase::kPatternFloor) {
        AddTo(mFloors, entry);
    } else if (type == cIQVPatternEntryBase::kPatternWall) {
        AddTo(mWalls, entry);
    }
    ++mEntryCount;
}

// The other four kinds have one map each and need no split. A null entry is ignored and not
// counted; an entry that replaces another with the same instance is counted again.
#define QV_PATTERN_CATALOG_ADD(Method, Kind, map)                                                            \
    void cQVPatternCatalog::Method(Kind* entry) {                                                            \
        if (entry != nullptr) {                                                                              \
            AddTo(map, entry);                                                                               \
            ++mEntryCount;                                                                                   \
        }                                                                                                    \
    }

QV_PATTERN_CATALOG_ADD(AddRoofPattern, cIQVRoofPatternEntry, mRoofs)
QV_PATTERN_CATALOG_ADD(AddFence, cIQVFenceEntry, mFences)
QV_PATTERN_CATALOG_ADD(AddCANHProduct, cIQVCANHEntry, mCanhs)
QV_PATTERN_CATALOG_ADD(AddTerrainPaint, cIQVTerrainPaintEntry, mTerrainPaints)

#undef QV_PATTERN_CATALOG_ADD

void cQVPatternCatalog::QueryProductPatternsByType(ivector<const cIQVProductPatternEntry*>* out, uint32_t which) {
    // `which` is not a pattern type: floors are 0 here but kPatternFloor is 1, so passing the
    // pattern type of a floor would return walls.
    if (which == 0) {
        Fill(mFloors, out);
    } else if (which == 1) {
        Fill(mWalls, out);
    } else if (out != nullptr) {
        // An unknown value still empties `out` and still triggers the first parse, as the other
        // queries do.
        out->clear();
        CheckInit();
    }
}

void cQVPatternCatalog::QueryRoofPatterns(ivector<const cIQVRoofPatternEntry*>* out) {
    Fill(mRoofs, out);
}

void cQVPatternCatalog::QueryFences(ivector<const cIQVFenceEntry*>* out) {
    Fill(mFences, out);
}

void cQVPatternCatalog::QueryCANHProducts(ivector<const cIQVCANHEntry*>* out) {
    Fill(mCanhs, out);
}

void cQVPatternCatalog::QueryTerrainPaints(ivector<const cIQVTerrainPaintEntry*>* out) {
    Fill(mTerrainPaints, out);
}

bool cQVPatternCatalog::AddEntry(cIQVPatternEntryBase* entry, cIVXPersistDBSegment* segment) {
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (entry == nullptr || manager == nullptr) {
        return false;
    }
    cVXPersistResourceKey key = entry->GetKey();
    // Noted from the entry's own key: only an entry without an instance gets a new one, while an
    // entry that has one keeps it and can overwrite its record.
    const bool drawInstance = key.instance == 0;
    if (key.group == 0) {
        key.group = kDefaultGroup;
    }
    // The pattern type overrides whatever type the key held. A fence with key type, group and
    // instance all 0 gets type 0x2CB230B8 and group 0x4C8CC5C0. With an unlisted pattern type the
    // key's own type stands.
    if (const uint32_t type = QVPatternResourceType(entry->Type()); type != 0) {
        key.type = type;
    }
    if (key.type == 0) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> target;
    if (!PlaceNewEntry(*manager, segment, mDefaultSegment, drawInstance, key, target)) {
        return false;
    }
    // The target already has a record under this key, so the resource registered for it is dropped
    // before the new entry takes its place.
    if (target->TestForRecord(key)) {
        manager->UnregisterResource(key);
    }
    // Save is given only the key, so the entry must carry the completed key and be registered
    // under it first. The key also goes into the record through FillProperties.
    entry->SetKey(key);
    manager->RegisterResource(entry);
    if (!manager->Save(key, target)) {
        return false;
    }
    target->Flush();
    return true;
}

bool cQVPatternCatalog::DeleteEntry(cIQVPatternEntryBase* entry) {
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (entry == nullptr || manager == nullptr) {
        return false;
    }
    // Held as a copy, so the later steps do not depend on the entry's own key.
    const cVXPersistResourceKey key = entry->GetKey();
    if (key.instance == 0 || key.group == 0) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!manager->FindDBSegment(key, segment.AsPPTypeParam()) || segment == nullptr) {
        return false;
    }
    cKJString path;
    segment->GetPath(path);
    cKJAutoRefCount<cIQVPersistSystem> persist;
    manager->QueryInterface(cIQVPersistSystem::kIID, persist.AsPPVoidParam());
    // Asked before anything is closed: a refusal leaves the segment open, or closed, as it was. The
    // persistence system has the last word on what its segments may change.
    if (!cKJFile::IsFileWritable(path) || (persist != nullptr && !persist->IsDataSegmentWritable(*segment))) {
        return false;
    }
    // Remembered so that a failed reopening can put the segment back into the state it was found
    // in.
    const bool wasOpen = segment->IsOpen();
    if (wasOpen) {
        segment->Close();
    }
    // The segment is reopened with the second flag set for the deletion and is left with that flag
    // cleared on the paths that keep it.
    if (!segment->Open(true, true)) {
        if (wasOpen) {
            segment->Open(true, false);
        }
        return false;
    }
    const bool deleted = segment->DeleteRecord(key);
    segment->Flush();
    cKJAutoRefCount<cEntryRecordFilter> records(new cEntryRecordFilter());
    // A package that held one fence and the directory of compressed records still has a record
    // after the deletion, but the filtered count is 0 and it counts as empty.
    const bool empty = segment->GetRecordCount(records) == 0;

    // The resource is dropped through the persistence system when there is one, otherwise straight
    // from the manager.
    if (persist != nullptr) {
        persist->PurgeResource(key);
    } else {
        manager->UnregisterResource(key);
    }
    cKJString userData;
    // The user-data folder is looked up only for an empty package. A package outside it stays on
    // disk even when nothing is left in it.
    const bool removable =
        empty && QV::Dir(kUserDataDir, &userData, true, false) && IsInside(path.ToChar(), userData.ToChar());
    if (!removable) {
        segment->Close();
        segment->Open(true, false);
        // The record set of the segment has changed, so its group map is rebuilt after the
        // reopening.
        if (persist != nullptr) {
            persist->RebuildGroupMapForSegment(*segment);
        }
        return deleted;
    }
    // The segment is taken out of the manager before its file goes, so no later lookup finds it
    // there. The local reference keeps the object alive for Close.
    if (persist != nullptr) {
        persist->RebuildGroupMapForSegment(*segment);
        persist->AsIVXPersistResourceManager()->UnregisterDBSegment(segment);
    } else {
        manager->UnregisterDBSegment(segment);
    }
    segment->Close();
    // Remove stands first so that the file is removed even if DeleteRecord reported false; the
    // result is true only when both succeeded.
    return cKJFile::Remove(path) && deleted;
}

cIVXUnknown* VXCOM_CreatecQVPatternCatalog() {
    // The cast chooses through which base the object is seen as cIVXUnknown. No reference is added
    // here.
    return static_cast<cIQVPatternCatalog*>(new cQVPatternCatalog());
}

uint32_t VXCOM_cQVPatternCatalogCLSID() {
    return cQVPatternCatalog::kCLSID;
}
