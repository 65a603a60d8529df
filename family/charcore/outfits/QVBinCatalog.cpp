/*
 * Keeps an in-memory index of bin records read from a list of package segments, and saves or
 * deletes records through the persistence manager. CheckInit builds the segment list and parses it
 * into mBins; RemoveAllBins empties it all and resets the flag, so the next call that runs
 * CheckInit rebuilds it. mBins, keyed by group and instance, is the source, while mSortedBins is a
 * copy rebuilt on demand. Code that changes mBins must therefore set mNeedsSorting. Fragments go
 * to their segment without being indexed here.
 */
#include "family/charcore/outfits/QVBinCatalog.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "family/charcore/outfits/QVBinInfoFactory.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSegmentList.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVRebuildablePackage.h"
#include "files/KJDirectory.h"
#include "files/KJPath.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistResourceManager.h"

namespace nQVMKRCore {

namespace {

// Registration order of the record factory.
constexpr uint32_t kRecordTypes[] = {cQVKivoOutfitData::kCLSID, cQVBinInfo::kCLSID, cQVKivoFragment::kCLSID};
// Each value is a single bit, so OR-ing it into kUserBinInstanceBase gives every type its own
// instance, and a mask in GetSortedBins can pick the types separately.
constexpr uint32_t kUserBinTypes[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
constexpr const char* kUserBinsSegment = "CustomCollections";

// Looked up again on each call instead of being stored; null without a persistence system, which
// callers have to allow for.
cIVXPersistResourceManager* Manager() {
    cIQVPersistSystem* persist = OutfitPersistSystem();
    return persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
}

// Accepts a null manager and returns an empty pointer for it, as for a key without a segment, so
// callers may pass Manager() unchecked and test only the result.
cKJAutoRefCount<cIVXPersistDBSegment> SegmentHolding(cIVXPersistResourceManager* manager,
                                                     const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (manager == nullptr || !manager->FindDBSegment(key, segment.AsPPTypeParam())) {
        return {};
    }
    return segment;
}

} // namespace

// Static, so one limit applies to every catalog object at once.
uint32_t cQVBinCatalog::sWaitLimit = cQVBinCatalog::kNormalWaitLimit;

cQVBinCatalog::cQVBinCatalog() : cKJSystemService(kServiceID, kPriority) {
    cQVBinCatalog::RemoveAllBins();
}

cQVBinCatalog::~cQVBinCatalog() {
    // Virtual dispatch inside a destructor stops at the class being destroyed, so this runs this
    // class's RemoveAllBins even when called through the interface.
    static_cast<cIQVBinCatalog*>(this)->RemoveAllBins();
}

bool cQVBinCatalog::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The cast matters because the object has two bases: the caller must receive the address of
    // the cIQVBinCatalog part. The reference added here belongs to the caller.
    if (iid == cIQVBinCatalog::kIID) {
        *out = static_cast<cIQVBinCatalog*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// AddRef and Release are both forwarded to the service base, so references taken through either
// interface share one count.
uint32_t cQVBinCatalog::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cQVBinCatalog::Release() {
    return cKJSystemService::Release();
}

// Succeeds even without a manager or framework; the factories or the ticking are then simply
// absent. The catalog is not prepared here, which is left to the first call that reaches
// CheckInit.
bool cQVBinCatalog::Init() {
    cKJSystemService::Init();
    if (cIVXPersistResourceManager* manager = Manager()) {
        cKJAutoRefCount<cQVBinInfoFactory> factory(new cQVBinInfoFactory());
        for (uint32_t type : kRecordTypes) {
            manager->RegisterObjectFactory(cQVBinInfoFactory::kFactoryID, type, factory);
        }
    }
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->AddToTick(this);
    }
    return true;
}

bool cQVBinCatalog::Shutdown() {
    // Drops the references to bins and segments before the service base shuts down.
    RemoveAllBins();
    return cKJSystemService::Shutdown();
}

bool cQVBinCatalog::OnTick(uint32_t frame) {
    ProcessOutfitQueue();
    return cKJSystemService::OnTick(frame);
}

// ---- preparation ----

void cQVBinCatalog::CheckInit() {
    if (mInitialised != 0) {
        return;
    }
    // Set first, so that the parse at the end parses instead of preparing again.
    mInitialised = 1;
    // The next instance id is taken when the first new bin or fragment needs one: the component object
    // gives one id per second, and preparing the catalog at the program's start must not wait for it.
    mNextInstanceTaken = false;
    cKJString folder;
    // Without a usable folder the user bins are skipped, but the registered directories below are
    // still read.
    if (QV::Dir(kCollectionsDir, &folder, true, false) && !folder.empty()) {
        cKJDirectory::EnsureDirectoryExists(folder);
        cKJAutoRefCount<cIQVPersistDBSegment> segment;
        cIQVPersistSystem* persist = OutfitPersistSystem();
        // The package holds nothing but the user bins, which are made again when missing: one that does not
        // read whole is set aside and made anew, so that the user's bins and what they hold are listed.
        if (persist != nullptr &&
            nQVRebuildablePackage::Create(*persist, cIQVPersistDBSegment::kIID, segment.AsPPVoidParam(),
                                          folder.ToChar(), kUserBinsSegment) &&
            segment != nullptr) {
            CacheUserBins(segment->AsIVXPersistDBSegment());
            // Listed ahead of the directory segments, so after a preparation that started with an
            // empty list this package is mSegments.front(), the last-resort target of AddBin and
            // AddFragment.
            mSegments.emplace_back(segment->AsIVXPersistDBSegment());
        }
    }
    for (uint32_t dirId : {kBinsDir, kDownloadsDir, kSavedKivosDir, kCollectionsDir}) {
        RegisterSegments(dirId);
    }
    ParseCatalog();
}

// Loads the bin of each user type, or creates and saves it when it cannot be loaded. The key is
// fixed by the type, so the same bin is found on the next run: type 0x04 gives instance 0x0FFE0000
// | 0x04 = 0x0FFE0004.
void cQVBinCatalog::CacheUserBins(cIVXPersistDBSegment* segment) {
    cIQVPersistSystem* persist = OutfitPersistSystem();
    if (persist == nullptr || segment == nullptr) {
        return;
    }
    for (uint32_t binType : kUserBinTypes) {
        const cVXPersistResourceKey key(cQVBinInfo::kCLSID, kUserBinGroup, kUserBinInstanceBase | binType);
        cKJAutoRefCount<cIQVBinInfo> bin;
        if (!persist->GetResource(key, cIQVBinInfo::kIID, bin.AsPPVoidParam(), 0, nullptr) ||
            bin == nullptr) {
            // Clears whatever the failed lookup may have left before the pointer is used as an
            // output again.
            bin = nullptr;
            cIVXCOM* com = VXCOM();
            if (com == nullptr ||
                !com->GetClassObject(cQVBinInfo::kCLSID, cIQVBinInfo::kIID, bin.AsPPVoidParam()) ||
                bin == nullptr) {
                // A type whose bin cannot be created is left out, and GetUserBin then returns null
                // for it.
                continue;
            }
            bin->SetKey(key);
            bin->SetBinType(binType);
            persist->SaveResource(bin, segment);
            segment->Flush();
        }
        mUserBins.push_back(bin);
    }
}

void cQVBinCatalog::WalkFolders(const std::vector<cKJString>& folders) {
    cIVXPersistResourceManager* manager = Manager();
    // Walks the folders from last to first, so segments of the last folder in the list come
    // earliest in mSegments. That order decides the parse order and, if nothing is listed yet, the
    // fallback segment.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::error_code error;
        // The overload with an error code does not throw; a missing or unreadable folder yields
        // false and is skipped.
        if (folder->empty() || !std::filesystem::is_directory(std::string(*folder), error)) {
            continue;
        }
        const cKJPath folderPath(*folder);
        const uint32_t count = manager->GetSegmentCount();
        for (uint32_t index = 0; index < count; ++index) {
            cIVXPersistDBSegment* segment = manager->GetSegmentByIndex(index);
            cKJString path;
            if (segment != nullptr && segment->GetPath(path) &&
                cKJPath(path).CompareDriveAndDirectory(folderPath, cKJPath::kCompareWholePaths) == 0) {
                // AddSegment ignores a segment that is already listed, so overlapping folders, or
                // the user package found again in its own folder, cause no second entry.
                AddSegment(segment);
            }
        }
    }
}

void cQVBinCatalog::RegisterSegments(uint32_t dirId) {
    // WalkFolders uses the manager without testing it, so this check has to come first.
    if (Manager() == nullptr) {
        return;
    }
    std::vector<cKJString> folders;
    // Locale folders are walked before the general ones, which puts their segments earlier in the
    // list.
    if (QV::IsLocaleSpecific(dirId)) {
        QV::DirList(dirId, &folders, true, true);
        WalkFolders(folders);
        folders.clear();
    }
    QV::DirList(dirId, &folders, true, false);
    WalkFolders(folders);
}

// ---- bins ----

uint32_t cQVBinCatalog::ParseCatalog() {
    // On an unprepared catalog CheckInit sets the flag and calls back into this method, so the
    // parse has already happened and its count is returned without a second pass.
    if (mInitialised == 0) {
        CheckInit();
        return mBinCount;
    }
    // Only the count restarts; mBins is kept, and a bin loaded again replaces the entry with the
    // same group and instance. The count is of loads, so a key listed by two segments adds two to
    // it but fills one entry.
    mBinCount = 0;
    cIVXPersistResourceManager* manager = Manager();
    if (manager == nullptr) {
        return 0;
    }
    cKJAutoRefCount<cBinInfoFilter> filter(new cBinInfoFilter());
    // A copy: loading may not change the list being walked.
    const std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> segments = mSegments;
    for (const cKJAutoRefCount<cIVXPersistDBSegment>& segment : segments) {
        cVXPersistResourceKeyList keys;
        segment->GetResourceKeyList(&keys, filter);
        for (const cVXPersistResourceKey& key : keys) {
            cKJAutoRefCount<cIQVBinInfo> bin;
            if (manager->GetResource(key, cIQVBinInfo::kIID, bin.AsPPVoidParam(), 0, nullptr) &&
                bin != nullptr) {
                mBins[key.group][key.instance] = bin;
                ++mBinCount;
            }
        }
    }
    // When nothing was loaded, mBins is unchanged and an existing order still holds.
    if (mBinCount != 0) {
        mNeedsSorting = true;
    }
    return mBinCount;
}

// Also releases the catalog's references, so a pointer from GetUserBin must not be relied on
// afterwards unless the caller holds its own reference.
void cQVBinCatalog::RemoveAllBins() {
    ClearOutfitCache();
    mBinCount = 0;
    mSegments.clear();
    mBins.clear();
    mSortedBins.clear();
    mUserBins.clear();
    mNeedsSorting = true;
    mInitialised = 0;
}

// Compares the whole type, not single bits: a request for 0x06 matches neither the 0x02 nor the
// 0x04 bin.
cIQVBinInfo* cQVBinCatalog::GetUserBin(eBITypeFlags binType) {
    for (const cKJAutoRefCount<cIQVBinInfo>& bin : mUserBins) {
        if (bin->BinType() == binType) {
            return bin;
        }
    }
    return nullptr;
}

// Type and group must be final before the call, since each candidate is tested as a complete key.
// The counter is raised before use, so the first candidate is the id taken plus one; from
// 0xFFFFFFFF it wraps to 0, which is skipped, and 1 is tried next. A result of 0 means that no
// instance was found.
uint32_t cQVBinCatalog::FreshInstance(cVXPersistResourceKey key) {
    if (!mNextInstanceTaken) {
        mNextInstanceTaken = true;
        if (cIVXCOM* com = VXCOM()) {
            com->CreateGuid(&mNextInstance);
        }
    }
    cIVXPersistResourceManager* manager = Manager();
    // Bounded, so that a group with every instance taken ends the search instead of looping on; the
    // counter wraps past 0, which never names a record.
    for (uint64_t tries = 0; tries < (uint64_t(1) << 32); ++tries) {
        key.instance = ++mNextInstance;
        if (key.instance != 0 && (manager == nullptr || !manager->TestForKey(key))) {
            return key.instance;
        }
    }
    return 0;
}

bool cQVBinCatalog::AddBin(cIQVBinInfo* bin, cIVXPersistDBSegment* segment) {
    CheckInit();
    cIVXPersistResourceManager* manager = Manager();
    if (bin == nullptr || manager == nullptr) {
        return false;
    }
    cVXPersistResourceKey key = bin->GetKey();
    key.type = cQVBinInfo::kCLSID;
    if (key.group == 0) {
        key.group = kDefaultBinGroup;
    }
    // The assignment runs only for instance 0; a bin that already has an instance keeps it and
    // overwrites its earlier record.
    if (key.instance == 0 && (key.instance = FreshInstance(key)) == 0) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> target(segment);
    if (target == nullptr) {
        target = SegmentHolding(manager, key);
    }
    if (target == nullptr && !mSegments.empty()) {
        target = mSegments.front();
    }
    if (target == nullptr) {
        return false;
    }
    // An existing record's resource is unregistered first, so that the bin passed in takes over
    // the key.
    if (target->TestForRecord(key)) {
        manager->UnregisterResource(key);
    }
    // The order matters: Save receives only a key, so the bin must carry its final key and be
    // registered under it before the call.
    bin->SetKey(key);
    manager->RegisterResource(bin);
    if (!manager->Save(key, target)) {
        return false;
    }
    // Reached only after a successful save, so a bin that could not be written is not added to the
    // index.
    mBins[key.group][key.instance] = bin;
    mNeedsSorting = true;
    target->Flush();
    return true;
}

bool cQVBinCatalog::AddFragment(cIQVKivoFragment* fragment, cIVXPersistDBSegment* segment) {
    CheckInit();
    cIVXPersistResourceManager* manager = Manager();
    cIQVPersistSystem* persist = OutfitPersistSystem();
    if (fragment == nullptr || manager == nullptr || persist == nullptr) {
        return false;
    }
    const cVXPersistResourceKey binKey = fragment->BinKey();
    cVXPersistResourceKey key = fragment->GetKey();
    key.type = cQVKivoFragment::kCLSID;
    if (key.group == 0) {
        key.group = binKey.group != 0 ? binKey.group : kDefaultBinGroup;
    }
    // Remembered before the instance is filled in, because afterwards a new key looks like any
    // other.
    const bool fresh = key.instance == 0;
    if (fresh && (key.instance = FreshInstance(key)) == 0) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> target(segment);
    if (target == nullptr) {
        target = SegmentHolding(manager, key);
    }
    // A new fragment normally has no segment under its own key, so it is stored beside its bin
    // when that bin's segment is found.
    if (target == nullptr) {
        target = SegmentHolding(manager, binKey);
    }
    if (target == nullptr && !mSegments.empty()) {
        target = mSegments.front();
    }
    if (target == nullptr) {
        return false;
    }
    fragment->SetKey(key);
    // Purges what is held under a reused key before the new content is saved; a fresh instance was
    // chosen because the manager did not know it, so it needs no purge.
    if (!fresh) {
        persist->PurgeResource(key);
    }
    return persist->SaveResource(fragment, target);
}

bool cQVBinCatalog::SaveAllBins(cIVXPersistDBSegment* /*segment*/) {
    CheckInit();
    cIVXPersistResourceManager* manager = Manager();
    if (manager == nullptr) {
        return false;
    }
    bool allSaved = true;
    for (const auto& [group, instances] : mBins) {
        for (const auto& [instance, bin] : instances) {
            const cVXPersistResourceKey key = bin->GetKey();
            cKJAutoRefCount<cIVXPersistDBSegment> holder = SegmentHolding(manager, key);
            // A failure is only noted, so one bad bin does not keep the remaining ones from being
            // saved.
            if (holder == nullptr || !manager->Save(key, holder)) {
                allSaved = false;
            }
        }
    }
    return allSaved;
}

bool cQVBinCatalog::DeleteBin(cIQVBinInfo* bin) {
    CheckInit();
    if (bin == nullptr) {
        return false;
    }
    // Copied before anything is erased: the erasures below may release the last reference to the
    // bin, so from here on only the key is used.
    const cVXPersistResourceKey key = bin->GetKey();
    if (auto group = mBins.find(key.group); group != mBins.end()) {
        if (group->second.erase(key.instance) != 0) {
            mNeedsSorting = true;
        }
        // Removes an emptied group so that mBins holds no groups without bins.
        if (group->second.empty()) {
            mBins.erase(group);
        }
    }
    // A deleted user bin is no longer offered as the bin of its type.
    std::erase_if(mUserBins, [&key](const cKJAutoRefCount<cIQVBinInfo>& user) { return user->GetKey() == key; });
    cKJAutoRefCount<cIVXPersistDBSegment> holder = SegmentHolding(Manager(), key);
    // The bin is already unlisted at this point, so false here does not mean that the catalog is
    // unchanged.
    if (holder == nullptr) {
        return false;
    }
    const bool deleted = holder->DeleteRecord(key);
    RemoveAssociatedQVResKeyList(key, holder);
    return deleted;
}

bool cQVBinCatalog::DeleteFragment(cIQVKivoFragment* fragment) {
    CheckInit();
    if (fragment == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = fragment->GetKey();
    cKJAutoRefCount<cIVXPersistDBSegment> holder = SegmentHolding(Manager(), key);
    if (holder == nullptr) {
        return false;
    }
    // The flush runs only after a successful deletion, and both must succeed for a true result.
    const bool deleted = holder->DeleteRecord(key) && holder->Flush();
    RemoveAssociatedQVResKeyList(key, holder);
    return deleted;
}

// ---- sorting ----

void cQVBinCatalog::SortBins() {
    CheckInit();
    mSortedBins.clear();
    for (const auto& [group, instances] : mBins) {
        for (const auto& [instance, bin] : instances) {
            mSortedBins.push_back(bin);
        }
    }
    std::sort(mSortedBins.begin(), mSortedBins.end(),
              [](const cKJAutoRefCount<cIQVBinInfo>& first, const cKJAutoRefCount<cIQVBinInfo>& second) {
                  return first->SortIndex() < second->SortIndex();
              });
    mNeedsSorting = false;
}

uint32_t cQVBinCatalog::NumBins() {
    CheckInit();
    if (mNeedsSorting) {
        SortBins();
    }
    return uint32_t(mSortedBins.size());
}

void cQVBinCatalog::GetSortedBins(tBinList& bins) {
    CheckInit();
    // The caller may pass mSortedBins itself; clearing it as below would lose the order while
    // mNeedsSorting still said it was valid.
    if (&bins == &mSortedBins) {
        if (mNeedsSorting) {
            SortBins();
        }
        return;
    }
    bins.clear();
    if (mNeedsSorting) {
        SortBins();
    }
    bins = mSortedBins;
}

void cQVBinCatalog::GetSortedBins(tBinList& bins, uint32_t mask) {
    CheckInit();
    bins.clear();
    if (mNeedsSorting) {
        SortBins();
    }
    for (const cKJAutoRefCount<cIQVBinInfo>& bin : mSortedBins) {
        // One shared bit is enough: mask 0x06 keeps types 0x02 and 0x04 and drops 0x08. A mask of
        // 0 selects nothing.
        if ((bin->BinType() & mask) != 0) {
            bins.push_back(bin);
        }
    }
}

// ---- segments ----

bool cQVBinCatalog::AddSegment(cIVXPersistDBSegment* segment) {
    return ListSegmentOnce(mSegments, segment);
}

// Bins already loaded from the segment stay in mBins, since only the list is touched.
bool cQVBinCatalog::RemoveSegment(cIVXPersistDBSegment* segment) {
    return UnlistSegment(mSegments, segment);
}

bool cQVBinCatalog::IsSegmentInCatalog(cIVXPersistDBSegment* segment) {
    return ListsSegment(mSegments, segment);
}

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVBinCatalog() {
    // Returned through the same base that QueryInterface hands out for the catalog's interface; no
    // reference is added here.
    return static_cast<cIQVBinCatalog*>(new cQVBinCatalog());
}

uint32_t VXCOM_nQVMKRCore_cQVBinCatalogCLSID() {
    return cQVBinCatalog::kCLSID;
}

} // namespace nQVMKRCore
