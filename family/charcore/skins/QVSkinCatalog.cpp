/*
 * Keeps the skin, tone, overlay and face entries of a list of segments in tables by resource key,
 * and saves or deletes single entries. Init registers the factory for them; the first call that
 * reaches CheckInit runs Initialise, which sets up the categories, gathers mSegments and ends in
 * ParseCatalog. ParseCatalog loads the entries and files them through AddByType, as AddEntry does
 * after a save. SkinWalk serves flat lists copied from the skin tables, so code that changes those
 * tables must set mSkinWalksStale. RemoveAllEntries makes the next CheckInit start afresh.
 */
#include "family/charcore/skins/QVSkinCatalog.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "family/charcore/skins/QVKeyedRecordFactory.h"
#include "family/charcore/skins/QVSegmentList.h"
#include "family/charcore/skins/QVSkinEntryFactory.h"
#include "family/charcore/skins/internal/QVSkinCatalogInstances.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVPersistSystem.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXRESIDtoExtensionMap.h"
#include "system/KJCmdLine.h"

namespace nQVMKRCore {

namespace {

constexpr uint32_t kResourceManagerService = 0x056B906E;
constexpr uint32_t kKeyListType = cQVSkinEntryFactory::kKeyListType;

// Registration order of the entry factory.
constexpr uint32_t kFactoryTypes[] = {kSkinToneResourceType,       kHairToneResourceType,
                                      kTextureOverlayResourceType, kMeshOverlayResourceType,
                                      kSkinResourceType,           kFaceNeutralResourceType,
                                      kFaceRegionMaskResourceType, kFaceArchetypeResourceType,
                                      kFaceModifierResourceType};

// Ties a resource type to the file extension that its loose files carry in a folder segment.
struct tExtension {
    uint32_t type;
    const char* extension;
};
// Key lists are included because entries name keys by position in them; loose entry files without
// their lists would lose those keys.
constexpr tExtension kFolderExtensions[] = {
    {kSkinToneResourceType, "stone"},       {kHairToneResourceType, "htone"},
    {kTextureOverlayResourceType, "tover"}, {kMeshOverlayResourceType, "mover"},
    {kSkinResourceType, "skine"},           {kFaceNeutralResourceType, "facen"},
    {kFaceRegionMaskResourceType, "facer"}, {kFaceArchetypeResourceType, "facea"},
    {kFaceModifierResourceType, "facem"},   {kKeyListType, "reskeys"},
};

// One category: a single bit as its value, its name, and the flags that GetCategoryFlags answers.
struct tCategory {
    uint32_t value;
    const char* name;
    uint32_t flags;
};
// The order here is the order of both GetCategoryValues and GetCategoryNames, so equal indexes in
// the two belong together. The values are separate bits that combine into the valid mask 0x7FF.
constexpr tCategory kCategories[] = {
    {0x001, "Casual1", 0}, {0x002, "Casual2", 0},   {0x004, "Casual3", 0}, {0x008, "Swim", 1},
    {0x010, "Sleep", 1},   {0x020, "Formal", 0},    {0x040, "Underwear", 1}, {0x080, "Naked", 1},
    {0x100, "Maternity", 0}, {0x200, "Gym", 1},     {0x400, "TryOn", 2},
};

// Null without a framework or when the service is not found, so callers have to check.
cKJAutoRefCount<cIVXPersistResourceManager> ResourceManager() {
    cKJAutoRefCount<cIVXPersistResourceManager> manager;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(kResourceManagerService, cIVXPersistResourceManager::kIID,
                                    manager.AsPPVoidParam());
    }
    return manager;
}

// AddEntry takes 0 to mean that the entry type has no resource type.
uint32_t TypeOfEntryType(uint32_t entryType) {
    return SkinEntryResourceType(entryType);
}

// The folder part of a path, up to and including its last '/'.
std::string FolderOf(const std::string& path) {
    // For "a/b/Skins.package" this gives "a/b/"; a path without a slash has an empty folder part.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Brings a folder into the form FolderOf returns, so the two can be compared as text. An empty
// folder stays empty instead of becoming the root "/".
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

// Null when there is no persistence system or the segment cannot be opened.
cKJAutoRefCount<cIVXPersistDBSegment> OpenGameDataSegment(const std::string& folder, const std::string& name) {
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr ||
        !persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1, folder.c_str(),
                                        name.c_str(), cIQVPersistSystem::kSegmentTypePackage, true)) {
        return {};
    }
    return segment;
}

} // namespace

// Purges the key list that served `key`, unless another record in the segment still depends on it.
// Such a record has the same group, instance and fourth word; it is loaded and asked for the
// interfaces below, and a single match keeps the list. The answer is false whenever nothing was
// purged.
bool RemoveAssociatedQVResKeyList(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment) {
    // The interfaces of the records that name their keys through a key list: skin-catalog entries,
    // outfit records, fragments and bins.
    constexpr uint32_t kKeyListUsers[] = {cIQVSkinEntryBase::kIID, 0xAC598EA8, 0x0C560F33, 0x6C4F3599};
    constexpr uint32_t kKeptInstance = 0x486D;
    if (segment == nullptr || key.instance == kKeptInstance) {
        return false;
    }
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr) {
        return false;
    }
    cVXPersistResourceKeyList keys;
    segment->GetResourceKeyList(&keys, nullptr);
    for (const cVXPersistResourceKey& other : keys) {
        // Passes over the record being deleted, key lists themselves, and records that a different
        // key list serves.
        if (other == key || other.type == kKeyListType || other.group != key.group ||
            other.instance != key.instance || other.resource != key.resource) {
            continue;
        }
        cKJAutoRefCount<cIVXUnknown> record;
        // A record that cannot be loaded does not hold the list back.
        if (!persist->GetResource(other, cIVXPersistResource::kIID, record.AsPPVoidParam(), 0, nullptr) ||
            record == nullptr) {
            continue;
        }
        for (uint32_t iid : kKeyListUsers) {
            // A new holder for each interface, so the reference from one query is released before
            // the next.
            cKJAutoRefCount<cIVXUnknown> view;
            if (record->QueryInterface(iid, view.AsPPVoidParam()) && view != nullptr) {
                return false;
            }
        }
    }
    return persist->PurgeResource(cVXPersistResourceKey(kKeyListType, key.group, key.instance, key.resource));
}

cQVSkinCatalog::cQVSkinCatalog() : cKJSystemService(kServiceID, kPriority) {}

// The qualified name calls this class's own version; in a destructor no further override would be
// reached anyway.
cQVSkinCatalog::~cQVSkinCatalog() {
    cQVSkinCatalog::RemoveAllEntries();
}

// Answers the catalog interface here and leaves the other ids to the system service base.
bool cQVSkinCatalog::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIQVSkinCatalog::kIID) {
        *out = static_cast<cIQVSkinCatalog*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// References taken through the catalog interface are counted by the system service base, so the
// object has one count whichever interface is held.
uint32_t cQVSkinCatalog::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cQVSkinCatalog::Release() {
    return cKJSystemService::Release();
}

// Prepares reading and writing but loads no entries; that waits for the first call that needs
// them. Fails when the resource manager is not available.
bool cQVSkinCatalog::Init() {
    if (!cKJSystemService::Init()) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (manager == nullptr) {
        return false;
    }
    cKJAutoRefCount<cQVSkinEntryFactory> factory(new cQVSkinEntryFactory());
    // Binary is the starting form. SetUpFolderSegment switches this same object to XML later.
    factory->SetWriteAsText(false);
    // One factory object serves the nine types, so a setting changed through one type holds for
    // the others too.
    for (uint32_t type : kFactoryTypes) {
        manager->RegisterObjectFactory(cQVSkinEntryFactory::kCLSID, type, factory);
    }
    return true;
}

bool cQVSkinCatalog::Shutdown() {
    // The entries and segments are let go before the base service shuts down.
    RemoveAllEntries();
    return cKJSystemService::Shutdown();
}

// ---- initialisation ----

void cQVSkinCatalog::CheckInit() {
    // Initialise sets the flag before it does its work, so a CheckInit reached from within it
    // returns at once instead of starting over.
    if (!mInitialised) {
        Initialise();
    }
}

void cQVSkinCatalog::SetUpCategories() {
    // Emptied first because Initialise can run again after RemoveAllEntries, and the lists would
    // otherwise hold each category twice.
    mCategoryValues.clear();
    mCategoryNames.clear();
    mCategoryNameTexts.clear();
    mOutfitFlags.clear();
    mCategoryFlags.clear();
    mNakedCategory = 0x080;
    mClothingDefaultCategory = 0x001;
    mHairDefaultCategory = 0x008;
    uint32_t mask = 0;
    for (const tCategory& category : kCategories) {
        mCategoryValues.push_back(category.value);
        mCategoryNames.emplace_back(category.name);
        mCategoryFlags[category.value] = category.flags;
        mask |= category.value;
    }
    // The texts point into the names, which no longer move.
    for (const cKJString& name : mCategoryNames) {
        mCategoryNameTexts.push_back(name.ToChar());
    }
    mOutfitFlags[1] = 1;
    mOutfitFlags[2] = 1;
    mValidCategoryMask = mask;
}

// Makes a segment over a folder of loose files and lists it. Answers false only when the segment
// object cannot be created; a missing resource manager just leaves it unregistered and the writing
// form unchanged.
bool cQVSkinCatalog::SetUpFolderSegment(const cKJString& folder) {
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> segment;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(kFolderSegmentCLSID, cIVXPersistDBSegmentDirectoryFiles::kIID,
                             segment.AsPPVoidParam()) ||
        segment == nullptr) {
        return false;
    }
    // The key options and extensions are set before Init, and the path before the segment is
    // opened, so opening already works with the complete settings.
    segment->SetAllowedIDPositions(true, true);
    segment->SetAllowTextAsKey(true);
    segment->EnableLegacyPromotions(true);
    segment->EnableLegacyDemotions(true);
    for (const tExtension& association : kFolderExtensions) {
        segment->AddExtensionAssociation(association.type, cKJString(association.extension));
    }
    segment->Init();
    // The same group that AddEntry gives to an entry whose group is 0.
    segment->SetDefaultGroupId(kDefaultGroup);
    segment->SetPath(folder);
    segment->AsIDBSegment()->AutoOpen(true, true);
    cKJAutoRefCount<cIVXPersistDBSegment> base(segment->AsIDBSegment());
    // Initialise clears the list and calls this before it gathers other segments, so the folder
    // becomes the first one. AddEntry falls back on the first segment, so new entries without
    // another home go to this folder.
    mSegments.push_back(base);
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (manager != nullptr) {
        manager->RegisterDBSegment(base);
        cKJAutoRefCount<cIVXPersistResourceFactory> factory;
        // Asking for one type is enough, since Init registered one object for them all. The cast
        // leaves a factory of another class alone.
        if (manager->FindObjectFactory(kSkinToneResourceType, factory.AsPPTypeParam()) && factory != nullptr) {
            // From now on entries are written as XML, so that the loose files can be read and edited.
            if (cQVSkinEntryFactory* entries = dynamic_cast<cQVSkinEntryFactory*>(
                    static_cast<cIVXPersistResourceFactory*>(factory))) {
                entries->SetWriteAsText(true);
            }
        }
    }
    return true;
}

// Looks for a package named "Skins" in each of the game's skin folders. A folder whose segment
// does not open is passed over.
void cQVSkinCatalog::AddGameSkinSegments() {
    std::vector<cKJString> folders;
    QV::DirList(kSkinsDir, &folders, true, true);
    for (const cKJString& folder : folders) {
        if (cKJAutoRefCount<cIVXPersistDBSegment> segment = OpenGameDataSegment(folder, "Skins")) {
            mSegments.push_back(segment);
        }
    }
}

// Opens nothing itself: it lists segments that the resource manager already has and whose file
// lies directly in the folder. With "Downloads/" wanted, "Downloads/x.package" matches, while
// "Downloads/a/x.package" has the folder "Downloads/a/" and does not.
void cQVSkinCatalog::AddSegmentsInFolder(uint32_t dirId) {
    cKJString folder;
    if (!QV::Dir(dirId, &folder, true, false) || folder.empty()) {
        return;
    }
    std::error_code error;
    // The form with an error code answers false for a folder that cannot be read, where the other
    // form would throw.
    if (!std::filesystem::is_directory(std::string(folder), error)) {
        return;
    }
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (manager == nullptr) {
        return;
    }
    const std::string wanted = WithSlash(folder);
    const uint32_t count = manager->GetSegmentCount();
    for (uint32_t i = 0; i < count; ++i) {
        cIVXPersistDBSegment* segment = manager->GetSegmentByIndex(i);
        cKJString path;
        if (segment != nullptr && segment->GetPath(path) && FolderOf(path) == wanted) {
            // Goes through AddSegment, so a segment with an id already listed is not added twice.
            AddSegment(segment);
        }
    }
}

void cQVSkinCatalog::AddLocaleSkinSegments() {
    // Nothing to add when the skins folder does not depend on the locale.
    if (!QV::IsLocaleSpecific(kSkinsDir)) {
        return;
    }
    std::vector<cKJString> folders;
    QV::DirList(kSkinsDir, &folders, true, false);
    for (const cKJString& folder : folders) {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        // Errors go into `error` and end the walk, so an unreadable folder simply yields no files.
        for (std::filesystem::directory_iterator entry(std::string(folder), error), end;
             !error && entry != end; entry.increment(error)) {
            // Only packages: opening a segment for any other file would make a new, empty package beside it.
            if (entry->is_regular_file(error) && entry->path().extension() == ".package") {
                files.push_back(entry->path());
            }
        }
        // Directory iteration has no fixed order, so the paths are sorted to make the result
        // repeatable. They are then taken from the back: of a, b and c, the segment for c is added
        // first.
        std::sort(files.begin(), files.end());
        for (auto file = files.rbegin(); file != files.rend(); ++file) {
            if (cKJAutoRefCount<cIVXPersistDBSegment> segment =
                    OpenGameDataSegment(WithSlash(file->parent_path().string()), file->stem().string())) {
                AddSegment(segment);
            }
        }
    }
}

void cQVSkinCatalog::Initialise() {
    // Set before the work starts, because ParseCatalog at the end tests it and would otherwise
    // call Initialise again without end.
    mInitialised = true;
    // The instance counter is taken when the first new entry needs one: the component object gives one id
    // per second, and preparing the catalog at the program's start must not wait for it.
    mInstanceCounterTaken = false;
    SetUpCategories();
    mSegments.clear();
    cIVXFrameWork* framework = KJGetFramework();
    cKJCmdLine* commandLine = framework != nullptr ? framework->CommandLine() : nullptr;
    cKJString folder;
    if (commandLine != nullptr && commandLine->IsSwitchPresent("skincatdir", folder, true) && !folder.empty()) {
        // When the folder named on the command line cannot be set up, no other segments are
        // gathered and nothing is parsed. The catalog still counts as initialised, with its
        // categories in place.
        if (!SetUpFolderSegment(folder)) {
            return;
        }
    }
    AddGameSkinSegments();
    AddSegmentsInFolder(kDownloadsDir);
    AddSegmentsInFolder(kSavedKivosDir);
    AddLocaleSkinSegments();
    // Comes last because it reads the segments that the steps above have gathered.
    ParseCatalog();
}

// ---- categories ----

uint32_t cQVSkinCatalog::GetCategoryCount() {
    CheckInit();
    return uint32_t(mCategoryValues.size());
}

uint32_t cQVSkinCatalog::GetNakedCategory() {
    CheckInit();
    return mNakedCategory;
}

uint32_t cQVSkinCatalog::GetClothingDefaultCategory() {
    CheckInit();
    return mClothingDefaultCategory;
}

uint32_t cQVSkinCatalog::GetHairDefaultCategory() {
    CheckInit();
    return mHairDefaultCategory;
}

// The reference leads to a member that SetUpCategories refills, so it should not be kept across
// RemoveAllEntries and a new initialisation.
const std::vector<uint32_t>& cQVSkinCatalog::GetCategoryValues() {
    CheckInit();
    return mCategoryValues;
}

uint32_t cQVSkinCatalog::GetOutfitFlags(uint32_t outfit) {
    CheckInit();
    // Uses find, so asking about an unknown outfit answers 0 and leaves the map unchanged.
    auto found = mOutfitFlags.find(outfit);
    return found != mOutfitFlags.end() ? found->second : 0;
}

uint32_t cQVSkinCatalog::GetCategoryFlags(uint32_t category) {
    CheckInit();
    auto found = mCategoryFlags.find(category);
    return found != mCategoryFlags.end() ? found->second : 0;
}

// The texts are pointers into mCategoryNames and last until the categories are set up again.
const std::vector<const char*>& cQVSkinCatalog::GetCategoryNames() {
    CheckInit();
    return mCategoryNameTexts;
}

// ---- tables ----

std::vector<size_t> cQVSkinCatalog::TableSizes() const {
    // The per-outfit tables are left out because they repeat skins already counted in mSkins.
    return {mTextureOverlays.size(), mMeshOverlays.size(),    mSkinTones.size(),
            mHairTones.size(),       mSkins.size(),           mFaceNeutrals.size(),
            mFaceRegionMasks.size(), mFaceArchetypes.size(),  mFaceModifiers.size()};
}

void cQVSkinCatalog::ClearTables() {
    mTextureOverlays.clear();
    mMeshOverlays.clear();
    mSkinTones.clear();
    mHairTones.clear();
    mSkins.clear();
    mSkinsByOutfit.clear();
    // The walks hold plain pointers to skins whose references were just dropped, so they must be
    // rebuilt before they are used again.
    mSkinWalksStale = true;
    mFaceNeutrals.clear();
    mFaceRegionMasks.clear();
    mFaceArchetypes.clear();
    mFaceModifiers.clear();
}

// Files the entry under its current key, replacing an earlier one there. False when the object
// does not answer the interface `Kind`, whatever its entry type says.
template <typename Kind> bool cQVSkinCatalog::AddTo(tTable<Kind>& table, cIQVSkinEntryBase* entry) {
    cKJAutoRefCount<Kind> kind = ViewOf<Kind>(*entry);
    if (kind == nullptr) {
        return false;
    }
    table[entry->GetKey()] = kind;
    ++mEntryCount;
    return true;
}

// Chooses the table by entry type and ignores unknown types. Skins are filed a second time for
// each outfit bit they carry.
void cQVSkinCatalog::AddByType(cIQVSkinEntryBase* entry) {
    switch (entry->EntryType()) {
    case kSEEntrySkin:
        if (AddTo(mSkins, entry)) {
            mSkinWalksStale = true;
            // The key is taken after AddTo has stored the skin, so the lookup below finds that
            // entry and does not create an empty one.
            const cVXPersistResourceKey key = entry->GetKey();
            cKJAutoRefCount<cIQVSkinEntry>& skin = mSkins[key];
            // An outfit value of 0x05 files the skin under 1 and 4. A skin with none of the six
            // lowest bits is found in mSkins alone.
            for (uint32_t bit = 0; bit < 6; ++bit) {
                const uint32_t value = 1U << bit;
                if ((skin->Outfit() & value) != 0) {
                    mSkinsByOutfit[value][key] = skin;
                }
            }
        }
        break;
    case kSEEntrySkinTone:
        AddTo(mSkinTones, entry);
        break;
    case kSEEntryHairTone:
        AddTo(mHairTones, entry);
        break;
    case kSEEntryTextureOverlay:
        AddTo(mTextureOverlays, entry);
        break;
    case kSEEntryMeshOverlay:
        AddTo(mMeshOverlays, entry);
        break;
    case kSEEntryFaceNeutral:
        AddTo(mFaceNeutrals, entry);
        break;
    case kSEEntryFaceRegionMask:
        AddTo(mFaceRegionMasks, entry);
        break;
    case kSEEntryFaceArchetype:
        AddTo(mFaceArchetypes, entry);
        break;
    case kSEEntryFaceModifier:
        AddTo(mFaceModifiers, entry);
        break;
    default:
        break;
    }
}

// Tries each table because the key alone is given; erasing a key that a table does not hold
// changes nothing.
void cQVSkinCatalog::Unlist(const cVXPersistResourceKey& key) {
    mTextureOverlays.erase(key);
    mMeshOverlays.erase(key);
    mSkinTones.erase(key);
    mHairTones.erase(key);
    mSkins.erase(key);
    for (auto& bit : mSkinsByOutfit) {
        bit.second.erase(key);
    }
    mSkinWalksStale = true;
    mFaceNeutrals.erase(key);
    mFaceRegionMasks.erase(key);
    mFaceArchetypes.erase(key);
    mFaceModifiers.erase(key);
}

// Gives the skins of one outfit bit as a flat list, which is quicker to go through than the table.
// The pointers carry no references and are good until the skin tables change. It does not call
// CheckInit, so the catalog has to be initialised beforehand.
const std::vector<const cIQVSkinEntry*>& cQVSkinCatalog::SkinWalk(uint32_t outfit) {
    if (mSkinWalksStale) {
        const auto copy = [](const tTable<cIQVSkinEntry>& table, std::vector<const cIQVSkinEntry*>& walk) {
            walk.clear();
            walk.reserve(table.size());
            for (const auto& [key, entry] : table) {
                walk.push_back(entry);
            }
        };
        copy(mSkins, mSkinWalk);
        // Cleared first, so a bit whose table is gone does not keep its old list.
        mSkinWalksByOutfit.clear();
        for (const auto& [bit, table] : mSkinsByOutfit) {
            copy(table, mSkinWalksByOutfit[bit]);
        }
        mSkinWalksStale = false;
    }
    // An outfit without a list of its own gets the walk over all skins. That holds for 3, for
    // example, since the lists are kept under single bits.
    auto found = mSkinWalksByOutfit.find(outfit);
    return found != mSkinWalksByOutfit.end() ? found->second : mSkinWalk;
}

// Rebuilds the tables from the listed segments and returns the entry count. On a catalog not yet
// initialised, Initialise sets the flag and calls back here, so the parsing happens in that inner
// call.
uint32_t cQVSkinCatalog::ParseCatalog() {
    if (!mInitialised) {
        Initialise();
        return mEntryCount;
    }
    ClearTables();
    mEntryCount = 0;
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    if (manager == nullptr) {
        return 0;
    }
    cKJAutoRefCount<cSkinBaseFilter> filter(new cSkinBaseFilter());
    // A copy: loading an entry may not change the list being walked.
    const std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> segments = mSegments;
    for (const cKJAutoRefCount<cIVXPersistDBSegment>& segment : segments) {
        cVXPersistResourceKeyList keys;
        segment->GetResourceKeyList(&keys, filter);
        for (const cVXPersistResourceKey& key : keys) {
            cKJAutoRefCount<cIQVSkinEntryBase> entry;
            // The segment supplies the keys, but the manager loads the entry. One that fails to
            // load, or is not a skin entry, is skipped without ending the parse.
            if (manager->GetResource(key, cIQVSkinEntryBase::kIID, entry.AsPPVoidParam(), 0, nullptr) &&
                entry != nullptr) {
                AddByType(entry);
            }
        }
    }
    return mEntryCount;
}

// Also clears the flag, so the next call that reaches CheckInit gathers the segments and parses
// them again.
void cQVSkinCatalog::RemoveAllEntries() {
    ClearTables();
    mSegments.clear();
    mInitialised = false;
}

// ---- entries ----

bool cQVSkinCatalog::AddEntry(cIQVSkinEntryBase* entry, cIVXPersistDBSegment* segment) {
    // The work goes in a fixed order: complete the key, choose a segment, purge an older record,
    // save, flush, and only then list the entry. An early return therefore leaves the tables as
    // they were.
    CheckInit();
    if (entry == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (manager == nullptr || persist == nullptr) {
        return false;
    }
    cVXPersistResourceKey key = entry->GetKey();
    if (key.group == 0) {
        key.group = kDefaultGroup;
    }
    // The entry's own type decides the resource type, even over one already in the key. The key's
    // type is kept when the entry type maps to 0.
    if (const uint32_t type = TypeOfEntryType(entry->EntryType()); type != 0) {
        key.type = type;
    }
    if (key.type == 0) {
        return false;
    }
    // Comes after group and type are settled, because an instance is free or taken only in
    // combination with them.
    if (key.instance == 0) {
        if (!mInstanceCounterTaken) {
            mInstanceCounterTaken = true;
            if (cIVXCOM* com = VXCOM()) {
                com->CreateGuid(&mInstanceCounter);
            }
        }
        // Bounded, so that a group with every instance taken ends the search instead of looping on.
        cVXPersistResourceKey probe = key;
        if (!nSkinCatalog::FindFreeInstance(mInstanceCounter, nSkinCatalog::kInstanceTries, key.instance,
                                            [&](uint32_t instance) {
                                                // The probe carries the final group and type, so the
                                                // manager is asked about exactly the key that would
                                                // be saved.
                                                probe.instance = instance;
                                                return manager->TestForKey(probe);
                                            })) {
            return false;
        }
    }
    // A segment given by the caller comes first, then the one that already holds the key, then the
    // first in the list. With none of these the entry cannot be saved.
    cKJAutoRefCount<cIVXPersistDBSegment> target(segment);
    if (target == nullptr) {
        cKJAutoRefCount<cIVXPersistDBSegment> holder;
        if (manager->FindDBSegment(key, holder.AsPPTypeParam()) && holder != nullptr) {
            target = holder;
        } else if (!mSegments.empty()) {
            target = mSegments.front();
        }
    }
    if (target == nullptr) {
        return false;
    }
    // An older record of the same key in the target is removed before the new one is saved.
    if (target->TestForRecord(key)) {
        persist->PurgeResource(key);
    }
    // SaveResource is given no key, so the completed one has to be in the entry by now. It stays
    // there even when the save fails.
    entry->SetKey(key);
    if (!persist->SaveResource(entry, target)) {
        return false;
    }
    target->Flush();
    // Listed after the save, so the tables do not show an entry that was not stored.
    AddByType(entry);
    return true;
}

// Removes the stored record, its key list when no other record needs it, and the entry's place in
// the tables. Answers whether the record itself was purged.
bool cQVSkinCatalog::DeleteEntry(cIQVSkinEntryBase* entry) {
    CheckInit();
    if (entry == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = entry->GetKey();
    // A key without group or instance does not name a stored record, since AddEntry fills in both
    // before saving.
    if (key.group == 0 || key.instance == 0) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResourceManager> manager = ResourceManager();
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (manager == nullptr || persist == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> holder;
    // Found before the purge, because afterwards the key may no longer lead to a segment. The
    // holder is needed for the key list and for the flush.
    manager->FindDBSegment(key, holder.AsPPTypeParam());
    const bool purged = persist->PurgeResource(key);
    RemoveAssociatedQVResKeyList(key, holder);
    if (purged) {
        if (holder != nullptr) {
            holder->Flush();
        }
        // Done only after a successful purge, so an entry still stored stays listed. This can drop
        // the last reference to the entry, which is why only the copied key is used here.
        Unlist(key);
    }
    return purged;
}

// ---- segments ----

bool cQVSkinCatalog::AddSegment(cIVXPersistDBSegment* segment) {
    // Changes the list alone; the segment's entries appear with the next ParseCatalog. Initialise
    // clears the list, so a segment added before it does not remain.
    return ListSegmentOnce(mSegments, segment);
}

bool cQVSkinCatalog::RemoveSegment(cIVXPersistDBSegment* segment) {
    // Entries already loaded from the segment stay in the tables until the next ParseCatalog.
    return UnlistSegment(mSegments, segment);
}

bool cQVSkinCatalog::IsSegmentInCatalog(cIVXPersistDBSegment* segment) {
    return ListsSegment(mSegments, segment);
}

// Hands out the object without adding a reference; the cast settles which base the returned
// pointer goes through.
cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVSkinCatalog() {
    return static_cast<cIQVSkinCatalog*>(new cQVSkinCatalog());
}

uint32_t VXCOM_nQVMKRCore_cQVSkinCatalogCLSID() {
    return cQVSkinCatalog::kCLSID;
}

} // namespace nQVMKRCore
