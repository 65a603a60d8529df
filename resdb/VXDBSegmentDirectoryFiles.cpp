/*
 * Serves the loose files of one folder as a resource segment. After Init and SetPath, Open reads
 * the registry's extension associations, builds the key table and starts the refresh timer if
 * change detection is on; LazyOpen does the same on demand with the access AutoOpen noted. Close
 * commits the open records and drops what Open built, and Shutdown also forgets the path, the ids
 * and the converter. The segment lock guards this shared state, and nonzero mAccessFlags mean
 * open.
 */
#include "resdb/VXDBSegmentDirectoryFiles.h"

#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "files/KJHash.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXRegistry.h"
#include "resdb/internal/VXDBLooseFolder.h"
#include "text/KJNumberText.h"

namespace {

constexpr char kRegistryCategory[] = "CN_DBSDF";
constexpr char kTextAsKeyOption[] = ":filenameasinstanceid";

bool EndsWithSeparator(const cKJString& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

} // namespace

VXCOM_DEFINE_FACTORY_PAIR(cVXDBSegmentDirectoryFiles, cIVXPersistDBSegment,
                          cVXDBSegmentDirectoryFiles::kCLSID);

cVXDBSegmentDirectoryFiles::cVXDBSegmentDirectoryFiles() = default;

cVXDBSegmentDirectoryFiles::~cVXDBSegmentDirectoryFiles() {
    Shutdown();
}

bool cVXDBSegmentDirectoryFiles::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXPersistDBSegmentDirectoryFiles::kIID && out != nullptr) {
        *out = static_cast<cIVXPersistDBSegmentDirectoryFiles*>(this);
        AddRef();
        return true;
    }
    return cVXPersistDBSegment::QueryInterface(iid, out);
}

uint32_t cVXDBSegmentDirectoryFiles::AddRef() {
    return cVXPersistDBSegment::AddRef();
}

uint32_t cVXDBSegmentDirectoryFiles::Release() {
    return cVXPersistDBSegment::Release();
}

cIVXPersistDBSegment* cVXDBSegmentDirectoryFiles::AsIDBSegment() {
    return this;
}

void cVXDBSegmentDirectoryFiles::OutputError(const char*) {}

bool cVXDBSegmentDirectoryFiles::Init() {
    cKJLock lock(GetSegmentLock());
    mInitialised = true;
    return true;
}

// The destructor calls this too: after an earlier Shutdown mInitialised is false, so the reset is
// skipped and only the base's Shutdown runs. The inner block lets go of the lock before that.
bool cVXDBSegmentDirectoryFiles::Shutdown() {
    {
        cKJLock lock(GetSegmentLock());
        if (mInitialised) {
            // Cleared first, under the lock, so that a refresh pass running now does not arm the timer again.
            mInitialised = false;
            StopRefreshTimer();
            if (IsOpen()) {
                // Close takes the same lock again, so the segment lock has to be re-entrant.
                Close();
            }
            mNextInstance = 1;
            mPath.clear();
            mDefaultGroup = 0;
            mSegmentID = 0;
            mAllowIdAtStart = true;
            mAllowIdAtEnd = false;
            mFolder.reset();
            mExtensionMap.EraseAll();
            mKeyTable.clear();
            mPromotionCache.clear();
            mConverter = nullptr;
        }
    }
    return cVXPersistDBSegment::Shutdown();
}

bool cVXDBSegmentDirectoryFiles::Open(bool forReading, bool forWriting) {
    cKJLock lock(GetSegmentLock());
    // An open segment answers true and keeps the access it has, so going from reading to writing
    // needs a Close first.
    if (IsOpen()) {
        return true;
    }
    if (!mInitialised || mPath.empty() || (!forReading && !forWriting)) {
        OutputError("cVXDBSegmentDirectoryFiles::Open: Unable to open for one of various reasons.\n");
        mAccessFlags = 0;
        return false;
    }
    // IsOpen looks at nothing but these flags, and they are set before the folder is checked and
    // read, so each failing return below has to clear them.
    mAccessFlags = (forReading ? cIVXPersistDBSegment::kAccessRead : 0) |
                   (forWriting ? cIVXPersistDBSegment::kAccessWrite : 0);
    if (forWriting && mRequireFolderForWrite && !nVXLooseFolder::Exists(mPath)) {
        OutputError("cVXDBSegmentDirectoryFiles::Open: Directory open for write access doesn't exist.\n");
        mAccessFlags = 0;
        return false;
    }
    if (!mFolder) {
        mFolder = std::make_unique<cKJDirectory>(mPath, !cKJDirectory::kReadNow);
    }
    // Comes before BuildKeyList so that the extension map and the text-as-key setting are filled
    // in by then.
    ReadRegistryAssociations();
    if (!BuildKeyList()) {
        // A segment whose folder could not be read is not open: it would answer from an empty table.
        mAccessFlags = 0;
        return false;
    }
    if (mChangeDetection) {
        StartRefreshTimer();
    }
    return true;
}

bool cVXDBSegmentDirectoryFiles::AutoOpen(bool forReading, bool forWriting) {
    cKJLock lock(GetSegmentLock());
    mAutoOpenRead = forReading;
    mAutoOpenWrite = forWriting;
    return true;
}

// Does nothing unless AutoOpen asked for some access. When both kinds were asked for and that open
// fails, it tries again for reading alone, so a folder that cannot be opened for writing can still
// serve reads.
void cVXDBSegmentDirectoryFiles::LazyOpen() {
    if (IsOpen() || (!mAutoOpenRead && !mAutoOpenWrite)) {
        return;
    }
    if (!Open(mAutoOpenRead, mAutoOpenWrite) && mAutoOpenRead && mAutoOpenWrite) {
        Open(mAutoOpenRead, false);
    }
}

bool cVXDBSegmentDirectoryFiles::IsOpen() {
    return mAccessFlags != 0;
}

bool cVXDBSegmentDirectoryFiles::IsWritable() {
    return (mAccessFlags & cIVXPersistDBSegment::kAccessWrite) != 0;
}

bool cVXDBSegmentDirectoryFiles::IsReadOnly() const {
    return (mAccessFlags & cIVXPersistDBSegment::kAccessWrite) == 0;
}

bool cVXDBSegmentDirectoryFiles::Close() {
    cKJLock lock(GetSegmentLock());
    if (!IsOpen()) {
        return true;
    }
    for (auto& [key, data] : mKeyTable) {
        for (cKJAutoRefCount<cVXDBSDFRecord>& record : data.openRecords) {
            // Closed before the references go: a record destroyed while still open aborts, and its
            // written data would be lost.
            record->CloseInternal();
        }
        data.openRecords.clear();
    }
    mAccessFlags = 0;
    // Open reads the registry's associations again.
    mExtensionMap.EraseAll();
    mKeyTable.clear();
    mPromotionCache.clear();
    mFolder.reset();
    return true;
}

bool cVXDBSegmentDirectoryFiles::Flush() {
    return true;
}

const cIVXString& cVXDBSegmentDirectoryFiles::Path() {
    return mPath;
}

bool cVXDBSegmentDirectoryFiles::GetPath(cIVXString& path) {
    cKJLock lock(GetSegmentLock());
    path.Copy(mPath);
    return true;
}

bool cVXDBSegmentDirectoryFiles::SetPath(const cIVXString& path) {
    cKJLock lock(GetSegmentLock());
    if (IsOpen()) {
        return false;
    }
    mPath = cKJString(path);
    // Leaves the path ready for a file name to be added: C:\data becomes C:\data\, while C:/data/
    // stays as it is.
    if (!EndsWithSeparator(mPath)) {
        mPath.push_back('\\');
    }
    return true;
}

void cVXDBSegmentDirectoryFiles::SetDefaultGroupId(uint32_t group) {
    cKJLock lock(GetSegmentLock());
    mDefaultGroup = group;
}

uint32_t cVXDBSegmentDirectoryFiles::GroupId() {
    cKJLock lock(GetSegmentLock());
    return mDefaultGroup;
}

uint32_t cVXDBSegmentDirectoryFiles::GetSegmentID() {
    cKJLock lock(GetSegmentLock());
    return mSegmentID;
}

void cVXDBSegmentDirectoryFiles::SetSegmentID(uint32_t id) {
    cKJLock lock(GetSegmentLock());
    mSegmentID = id;
    // A group still 0 takes the id: SetSegmentID(5) makes it 5, and a later SetSegmentID(9) leaves
    // it at 5. A nonzero group from SetDefaultGroupId wins in either order.
    if (mDefaultGroup == 0) {
        mDefaultGroup = id;
    }
}

cIVXPersistRESIDtoExtensionMap* cVXDBSegmentDirectoryFiles::ExtensionMap() {
    return &mExtensionMap;
}

bool cVXDBSegmentDirectoryFiles::GetRESIDtoExtensionMap(cIVXPersistRESIDtoExtensionMap** map) {
    cKJLock lock(GetSegmentLock());
    if (map == nullptr) {
        return false;
    }
    auto* copy = new cVXRESIDtoExtensionMap();
    copy->AddRef();
    copy->Copy(mExtensionMap);
    *map = copy;
    return true;
}

// Close empties the map of an open segment, so associations added here have to be added again
// before the next Open.
bool cVXDBSegmentDirectoryFiles::AddExtensionAssociation(uint32_t type, const cIVXString& extension) {
    cKJLock lock(GetSegmentLock());
    return mExtensionMap.AddRESIDtoExtensionAssociation(type, extension);
}

void cVXDBSegmentDirectoryFiles::SetAllowedIDPositions(bool atStart, bool atEnd) {
    cKJLock lock(GetSegmentLock());
    mAllowIdAtStart = atStart;
    mAllowIdAtEnd = atEnd;
}

void cVXDBSegmentDirectoryFiles::SetAllowTextAsKey(bool allow) {
    cKJLock lock(GetSegmentLock());
    mAllowTextAsKey = allow;
}

bool cVXDBSegmentDirectoryFiles::GetAllowTextAsKey() {
    cKJLock lock(GetSegmentLock());
    return mAllowTextAsKey;
}

bool cVXDBSegmentDirectoryFiles::SetFileNameConverter(cIVXFileNameToResKeyConverter* converter) {
    cKJLock lock(GetSegmentLock());
    mConverter = converter;
    return true;
}

cIVXFileNameToResKeyConverter* cVXDBSegmentDirectoryFiles::GetFileNameConverter() {
    cKJLock lock(GetSegmentLock());
    return mConverter;
}

void cVXDBSegmentDirectoryFiles::EnableLegacyPromotions(bool enable) {
    cKJLock lock(GetSegmentLock());
    mLegacyPromotions = enable;
}

void cVXDBSegmentDirectoryFiles::EnableLegacyDemotions(bool enable) {
    cKJLock lock(GetSegmentLock());
    mLegacyDemotions = enable;
}

// Each registry entry has a group in hex as its key and a comma-separated list as its value. The
// item 5a:txt:filenameasinstanceid splits at its first colon into type 0x5a and the rest; the
// option is then found and cut off, leaving txt. A plain txt gets type 0. Without a registry
// service the map stays as it is.
void cVXDBSegmentDirectoryFiles::ReadRegistryAssociations() {
    cKJSysServPtr<cIVXRegistry, cIVXRegistry::kIID, cVXRegistry::kServiceID> registry;
    if (registry == nullptr) {
        return;
    }
    auto apply = [](const cIVXString& key, const cIVXString& value, void* context) {
        auto* segment = static_cast<cVXDBSegmentDirectoryFiles*>(context);
        // Entries for other groups are skipped, so the group or segment id has to be set before
        // Open for the associations to be found.
        if (KJAtoUint32HexA(key.ToChar()) != segment->mDefaultGroup) {
            return;
        }
        cKJString list(value);
        bool more = true;
        while (more) {
            cKJString item;
            more = list.SplitTokenDelimited(',', item);
            item.Trim();
            if (item.empty()) {
                // An empty item ends the list rather than being skipped: whatever follows it is
                // not read.
                break;
            }
            // kTextAsKeyOption is in lower case, so this lets the option match however the
            // registry spells it.
            item.MakeLower();
            uint32_t type = 0;
            cKJString extension = item;
            const size_t colon = item.find(':');
            if (colon != std::string::npos) {
                type = KJAtoUint32HexA(item.substr(0, colon).c_str());
                extension = cKJString(item.substr(colon + 1));
            }
            const size_t option = extension.find(kTextAsKeyOption);
            if (option != std::string::npos) {
                // Applies to the whole segment, not just to the extension that carries the option.
                segment->mAllowTextAsKey = true;
                extension.erase(option);
            }
            segment->mExtensionMap.AddRESIDtoExtensionAssociation(type, extension);
        }
    };
    registry->EnumCategory(kRegistryCategory, apply, this);
}

cKJString cVXDBSegmentDirectoryFiles::FolderPathWithoutSeparator() const {
    cKJString folder(mPath);
    if (EndsWithSeparator(folder)) {
        folder.pop_back();
    }
    return folder;
}

cVXPersistResourceKey cVXDBSegmentDirectoryFiles::KeyListCacheKey() const {
    return cVXPersistResourceKey(kKeyListCacheType, 0, nKJHash::CRC32(mPath.ToChar(), nKJHash::kFoldCase), 0);
}
