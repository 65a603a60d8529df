/*
 * Presents the database segments of one group as an object file whose records are found by type
 * and 16-bit id or by name. Opening sets the group, and later calls fetch its segments from the
 * persist system anew. Name lookups use a process-wide cache with one map per group, whose names
 * live in a shared string pool; one lock guards both. Writing or removing a record drops the
 * group's map, and the next lookup rebuilds it. InitCache must run before the pool gives out names
 * or maps are kept.
 */
#include "family/persist/QVObjectFileRef.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "family/common/QVAppCommon.h"
#include "family/persist/QVPersistDBRecord.h"
#include "family/persist/QVPersistKeyFilters.h"
#include "files/KJHash.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistResourceManager.h"

VXCOM_DEFINE_FACTORY_PAIR(cQVObjectFileRef, cIQVObjectFileRef, cQVObjectFileRef::kCLSID);

namespace {

constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
// Types whose records of instances with zero upper halves take part in the name maps.
constexpr uint32_t kLegacyTypes[] = {0x42434F4E, 0x42484156, 0x4F424A44, 0x53545223, 0x54544142};

// Multiplies by 33 and adds each byte, wrapping at 32 bits: "ab" gives 97 * 33 + 98 = 3299. Bytes
// from 0x80 up count as negative, whether or not the platform's char is signed.
struct tTimes33 {
    size_t operator()(std::string_view text) const {
        uint32_t hash = 0;
        for (char byte : text) {
            hash = hash * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
        }
        return hash;
    }
};

// Both overloads must give the same hash for the same text. Together with the transparent marks
// this lets the pool be searched by a plain view, without allocating a string first.
struct tPoolHash {
    using is_transparent = void;
    size_t operator()(const std::shared_ptr<cQVPoolString>& s) const { return tTimes33()(s->text); }
    size_t operator()(std::string_view text) const { return tTimes33()(text); }
};
// Compares texts, not pointers, so that one text has one entry in the pool.
struct tPoolEqual {
    using is_transparent = void;
    static std::string_view V(const std::shared_ptr<cQVPoolString>& s) { return s->text; }
    static std::string_view V(std::string_view s) { return s; }
    template <typename A, typename B> bool operator()(const A& a, const B& b) const { return V(a) == V(b); }
};

// One type's names of one group. Dropping it gives its names back to the pool.
struct tResourceMap {
    tResourceMap() = default;
    tResourceMap(const tResourceMap&) = delete;
    tResourceMap& operator=(const tResourceMap&) = delete;
    ~tResourceMap() {
        // The ids go first because their keys view bytes that releasing the handles may free.
        ids.clear();
        for (auto& entry : names) {
            cQVStringPool::ReleaseHandle(entry.second);
        }
    }
    std::unordered_map<uint16_t, cQVPoolStringHandle> names;
    // Keys view the pooled bytes, which the handles above keep alive.
    std::unordered_map<std::string_view, uint16_t, tTimes33> ids;
};
using tTypeMap = std::unordered_map<uint32_t, tResourceMap>;

// The lock is recursive because dropping a map while holding it runs tResourceMap's destructor,
// which calls ReleaseHandle and takes the lock again.
struct tCaches {
    std::recursive_mutex lock;
    // While false, GetHandle gives empty handles and so no name enters a map.
    bool poolLive = false;
    std::unordered_set<std::shared_ptr<cQVPoolString>, tPoolHash, tPoolEqual> pool;
    bool mapsLive = false;
    // Shared pointers let a reader finish with a map that another call has just dropped from the
    // cache.
    std::unordered_map<uint32_t, std::shared_ptr<tTypeMap>> maps;
};

tCaches& Caches() {
    // Never deleted, so handles released while the program's static objects are destroyed still
    // find a working lock and pool.
    static tCaches* sCaches = new tCaches();
    return *sCaches;
}

std::string ToStd(const cIVXString& text) {
    return std::string(text.Data(), text.Strlen());
}

// The file name of a path without folder and extension.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "a/Foo.x.iff" gives "Foo.x". A name whose only dot comes
    // first, such as ".iff", stays whole.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

// A trailing separator goes, or else a trailing "/*"-like wildcard and the character before it.
std::string StripTrailer(std::string path) {
    if (!path.empty() && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    } else if (!path.empty() && path.back() == '*') {
        path.erase(path.size() >= 2 ? path.size() - 2 : 0);
    }
    return path;
}

bool IsLegacyType(uint32_t type) {
    for (uint32_t legacy : kLegacyTypes) {
        if (legacy == type) {
            return true;
        }
    }
    return false;
}

// Whether `path` (a file that may not exist yet) lies inside the user-data folder.
bool InsideUserData(const std::string& path) {
    cKJString folder;
    if (!QV::Dir(kUserDataRoot, &folder, false, false) || folder.Strlen() == 0) {
        return false;
    }
    char resolvedRoot[PATH_MAX];
    // Both sides are resolved, so that links and ".." steps cannot make a path seem to lie in a
    // folder it is not in.
    if (::realpath(folder.ToChar(), resolvedRoot) == nullptr) {
        return false;
    }
    const size_t slash = path.find_last_of('/');
    // Only the parent folder is resolved, since realpath fails for a file that does not exist yet.
    // A path without a slash is taken relative to the working folder.
    const std::string parent = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    // These leaves name a folder, not a file in it.
    if (leaf.empty() || leaf == "." || leaf == "..") {
        return false;
    }
    char resolvedParent[PATH_MAX];
    // For "/name" the parent text is empty and stands for the root folder.
    if (::realpath(parent.empty() ? "/" : parent.c_str(), resolvedParent) == nullptr) {
        return false;
    }
    const std::string root(resolvedRoot);
    const std::string inside(resolvedParent);
    // The character after the root must be a separator: with root "/u/data", "/u/data/x" is inside
    // but "/u/database" is not, although it starts with the same text.
    return inside == root || (inside.size() > root.size() && inside.compare(0, root.size(), root) == 0 &&
                              inside[root.size()] == '/');
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Gathers the group's keys from its segments and opens each candidate record to read its name.
// That is costly, which is why GroupMap keeps the result. Without the persist system the map is
// empty.
std::shared_ptr<tTypeMap> BuildGroupMap(cQVObjectFileRef& file, uint32_t group) {
    auto typeMap = std::make_shared<tTypeMap>();
    cIQVPersistSystem* system = QV::PersistSystem();
    if (system == nullptr) {
        return typeMap;
    }
    cIQVPersistSystem::tSegmentList segments;
    system->GetGroupSegmentList(group, segments);
    cKJAutoRefCount<cQVPersistResourceKeyFilterByGroup> filter(new cQVPersistResourceKeyFilterByGroup(group));
    cVXPersistResourceKeyList keys;
    for (auto& segment : segments) {
        if (segment != nullptr) {
            segment->GetResourceKeyList(&keys, filter);
        }
    }
    for (const cVXPersistResourceKey& key : keys) {
        // An instance of 0xFFFF0005 gives id 5; 0x00000005 does so only for the legacy types, and
        // 0x00010005 is passed over.
        const uint32_t upper = key.instance >> 16;
        if (upper != 0xFFFF && !(upper == 0 && IsLegacyType(key.type))) {
            continue;
        }
        const uint16_t id = static_cast<uint16_t>(key.instance & 0xFFFF);
        cKJAutoRefCount<cIQVPersistDBRecord> record;
        if (!file.GetByID(key.type, id, record.AsPPTypeParam()) || record == nullptr) {
            continue;
        }
        cKJString name;
        if (!record->GetRecordName(name)) {
            continue;
        }
        // Names are stored trimmed, and records with a blank name cannot be found by name.
        name.Trim();
        if (name.Strlen() == 0) {
            continue;
        }
        cQVPoolStringHandle handle = cQVStringPool::GetHandle(std::string_view(name.Data(), name.Strlen()));
        if (handle.Empty()) {
            continue;
        }
        tResourceMap& map = (*typeMap)[key.type];
        // When several ids have the same name, the lookup by name finds the one that comes last in
        // the key list; each id still leads to its name.
        map.ids[handle.View()] = id;
        map.names[id] = handle;
    }
    return typeMap;
}

} // namespace

// String pool.

cQVPoolStringHandle cQVStringPool::GetHandle(std::string_view text) {
    tCaches& caches = Caches();
    std::lock_guard<std::recursive_mutex> guard(caches.lock);
    cQVPoolStringHandle handle;
    // Before InitCache and after ShutdownCache the handle is empty, which callers must expect.
    if (!caches.poolLive) {
        return handle;
    }
    // A text already in the pool is shared; otherwise it is added, and the handle then refers to
    // the pool's own object.
    auto found = caches.pool.find(text);
    if (found == caches.pool.end()) {
        auto pooled = std::make_shared<cQVPoolString>();
        pooled->text.assign(text.data(), text.size());
        found = caches.pool.insert(std::move(pooled)).first;
    }
    handle.mString = *found;
    return handle;
}

void cQVStringPool::ReleaseHandle(cQVPoolStringHandle& handle) {
    if (handle.mString == nullptr) {
        return;
    }
    tCaches& caches = Caches();
    std::lock_guard<std::recursive_mutex> guard(caches.lock);
    // A count of 2 means the pool's own reference and this handle, so this is the last user and
    // the text leaves the pool. With another handle around the count is at least 3 and the text
    // stays. The lock keeps GetHandle from giving the text out between the check and the erase.
    if (caches.poolLive && handle.mString.use_count() == 2) {
        caches.pool.erase(handle.mString);
    }
    handle.mString.reset();
}

size_t cQVStringPool::Size() {
    tCaches& caches = Caches();
    std::lock_guard<std::recursive_mutex> guard(caches.lock);
    return caches.pool.size();
}

// Map cache.

void cQVObjectFileRef::InitCache() {
    tCaches& caches = Caches();
    std::lock_guard<std::recursive_mutex> guard(caches.lock);
    caches.poolLive = true;
    caches.mapsLive = true;
}

void cQVObjectFileRef::ShutdownCache() {
    tCaches& caches = Caches();
    std::lock_guard<std::recursive_mutex> guard(caches.lock);
    // The maps go while the pool is still live, so their destructors can give the names back. A
    // map that a reader still holds finds the pool closed later and only drops its own references.
    caches.maps.clear();
    caches.mapsLive = false;
    caches.pool.clear();
    caches.poolLive = false;
}

void cQVObjectFileRef::DropGroupMap(uint32_t group) {
    tCaches& caches = Caches();
    std::lock_guard<std::recursive_mutex> guard(caches.lock);
    // A reader that already holds the map keeps using the old one; the next lookup builds a new
    // one.
    caches.maps.erase(group);
}

bool cQVObjectFileRef::HasGroupMap(uint32_t group) {
    tCaches& caches = Caches();
    std::lock_guard<std::recursive_mutex> guard(caches.lock);
    return caches.maps.count(group) != 0;
}

namespace {

// The group's map, built on first use after a drop. Held by the caller while it reads it.
std::shared_ptr<tTypeMap> GroupMap(cQVObjectFileRef& file, uint32_t group) {
    tCaches& caches = Caches();
    {
        std::lock_guard<std::recursive_mutex> guard(caches.lock);
        auto found = caches.maps.find(group);
        if (found != caches.maps.end()) {
            return found->second;
        }
    }
    // Built without holding the lock, since this opens records. Two callers that miss at the same
    // time each build a map, and the one stored later stays in the cache.
    std::shared_ptr<tTypeMap> built = BuildGroupMap(file, group);
    std::lock_guard<std::recursive_mutex> guard(caches.lock);
    // With the cache closed the map serves this call only.
    if (caches.mapsLive) {
        caches.maps[group] = built;
    }
    return built;
}

} // namespace

// The reference.

cQVObjectFileRef::~cQVObjectFileRef() {
    cQVStringPool::ReleaseHandle(mShortName);
}

bool cQVObjectFileRef::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIQVObjectFileRef::kIID)) {
        return false;
    }
    *out = static_cast<cIQVObjectFileRef*>(this);
    AddRef();
    return true;
}

uint32_t cQVObjectFileRef::AddRef() {
    return ++mRefCount;
}

uint32_t cQVObjectFileRef::Release() {
    // A count of 0 also deletes, so an object that was never referenced can be dropped with one
    // Release.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Uses the group set by the last open, so a key made before that does not belong to the intended
// group.
cVXPersistResourceKey cQVObjectFileRef::KeyOf(uint32_t type, uint16_t id) const {
    return cVXPersistResourceKey(type, mGroup, id, 0);
}

int32_t cQVObjectFileRef::Create(const cIVXString& pathText) {
    const std::string path = ToStd(pathText);
    cIQVPersistSystem* system = QV::PersistSystem();
    // Checked before the disk is touched: nothing is created outside the user-data folder.
    if (!InsideUserData(path)) {
        return kNotFound;
    }
    // An existing file is left as it is and reported as kExists; only a missing one is created,
    // empty.
    int32_t result = kExists;
    if (!FileExists(path)) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            return kNotFound;
        }
        std::fclose(file);
        result = kOk;
    }
    // Done for an existing file as well, so that its group becomes known. The name map goes
    // because it may have been built without this file.
    if (system != nullptr) {
        system->RebuildGroupMapForFile(pathText);
        DropGroupMap(system->GetGroupId(BaseName(path).c_str()));
    }
    return result;
}

int32_t cQVObjectFileRef::Delete(const cIVXString& pathText) {
    const std::string path = ToStd(pathText);
    if (!FileExists(path) || !InsideUserData(path)) {
        return kNotFound;
    }
    cIQVPersistSystem* system = QV::PersistSystem();
    if (system != nullptr) {
        system->RebuildGroupMapForFile(pathText);
        const uint32_t group = system->GetGroupId(BaseName(path).c_str());
        // The group's resources are unregistered before its segments are deleted, so that the
        // manager does not go on serving objects from them.
        if (cIVXPersistResourceManager* manager = system->AsIVXPersistResourceManager()) {
            cKJAutoRefCount<cQVPersistResourceKeyFilterByGroup> filter(new cQVPersistResourceKeyFilterByGroup(group));
            cVXPersistResourceKeyList keys;
            manager->GetResourceList(&keys, filter);
            for (const cVXPersistResourceKey& key : keys) {
                manager->UnregisterResource(key);
            }
        }
        system->DeleteGroupSegments(cKJString(BaseName(path)));
        DropGroupMap(group);
    }
    // Looked up again because deleting the segments may have removed the file already.
    if (FileExists(path)) {
        std::remove(path.c_str());
    }
    return kOk;
}

// Sets group and flags even when it returns false. True means that the group has at least one
// segment; marking the reference valid is left to the callers.
bool cQVObjectFileRef::OpenGroup(uint32_t group, uint32_t flags) {
    mGroup = group;
    mFlags = flags & 0xF;
    cIQVPersistSystem* system = QV::PersistSystem();
    cIQVPersistSystem::tSegmentList segments;
    if (system != nullptr) {
        system->GetGroupSegmentList(group, segments);
    }
    for (auto& segment : segments) {
        cKJAutoRefCount<cIQVPersistDBSegment> family;
        if (segment != nullptr && segment->QueryInterface(cIQVPersistDBSegment::kIID, family.AsPPVoidParam()) &&
            family != nullptr) {
            // With several segments the last one that offers the family interface decides; with
            // none the location stays as it was.
            mLocation = family->GetLocation_DEPRECATED() & 3;
        }
    }
    return !segments.empty();
}

int32_t cQVObjectFileRef::Open(const cIVXString& pathText, uint32_t flags) {
    const std::string path = ToStd(pathText);
    cIQVPersistSystem* system = QV::PersistSystem();
    // The group comes from the file name alone: "/x/Foo.iff" asks for the group of "Foo", whatever
    // the folder.
    const uint32_t group = system != nullptr ? system->GetGroupId(BaseName(path).c_str()) : 0;
    bool hasSegments = OpenGroup(group, flags);
    // The group is opened a second time because Create may have given it a segment.
    if (!hasSegments && (flags & kOpenCreate) != 0) {
        Create(pathText);
        hasSegments = OpenGroup(group, flags);
    }
    // Either flag makes the call succeed even if the group still has no segment.
    if (hasSegments || (flags & (kOpenCreate | kOpenWithoutSegment)) != 0) {
        mValid = true;
        return kOk;
    }
    return kNotFound;
}

// There is no path here, so nothing can be created: the group must already have a segment,
// whatever the flags say.
int32_t cQVObjectFileRef::Open(uint32_t group, uint32_t flags) {
    if (OpenGroup(group, flags)) {
        mValid = true;
        return kOk;
    }
    return kNotFound;
}

int32_t cQVObjectFileRef::Reopen() {
    return Open(mGroup, 0);
}

// Marks the reference invalid but keeps the group, so Reopen still works. Without `reopen` the
// segments are only flushed and stay open.
int32_t cQVObjectFileRef::QVClose(bool reopen) {
    mValid = false;
    cIQVPersistSystem* system = QV::PersistSystem();
    if (system == nullptr) {
        return kOk;
    }
    cIQVPersistSystem::tSegmentList segments;
    system->GetGroupSegmentList(mGroup, segments);
    cIVXPersistResourceManager* manager = system->AsIVXPersistResourceManager();
    for (auto& segment : segments) {
        if (segment == nullptr) {
            continue;
        }
        if (reopen) {
            cVXPersistResourceKeyList keys;
            // The keys are gathered while the segment is still open. Their resources are
            // unregistered before it is closed and opened again, so that later reads come from the
            // reopened segment and not from objects kept by the manager.
            segment->GetResourceKeyList(&keys, nullptr);
            for (const cVXPersistResourceKey& key : keys) {
                if (manager != nullptr) {
                    manager->UnregisterResource(key);
                }
            }
            segment->Close();
            segment->AutoOpen(true, true);
        } else {
            segment->Flush();
        }
    }
    return kOk;
}

// One writable segment is enough. Add and Remove still check the segment they actually use, which
// may be another one.
bool cQVObjectFileRef::Writable() {
    cIQVPersistSystem* system = QV::PersistSystem();
    if (system == nullptr) {
        return false;
    }
    cIQVPersistSystem::tSegmentList segments;
    system->GetGroupSegmentList(mGroup, segments);
    for (auto& segment : segments) {
        if (segment != nullptr && system->IsDataSegmentWritable(*segment)) {
            return true;
        }
    }
    return false;
}

// Takes the first segment for which the persist system has a component name; `path` is untouched
// when there is none.
bool cQVObjectFileRef::FirstComponentPath(std::string& path) {
    cIQVPersistSystem* system = QV::PersistSystem();
    if (system == nullptr) {
        return false;
    }
    cIQVPersistSystem::tSegmentList segments;
    system->GetGroupSegmentList(mGroup, segments);
    for (auto& segment : segments) {
        cKJString name;
        if (segment != nullptr && system->GetDataSegmentComponentName(*segment, name)) {
            path = ToStd(name);
            return true;
        }
    }
    return false;
}

int32_t cQVObjectFileRef::GetFileName(cIVXString& out) {
    // Emptied first, so a caller that ignores the result sees an empty name on failure.
    out.FromChar("");
    std::string path;
    if (!FirstComponentPath(path)) {
        return kNotFound;
    }
    out.FromChar(("+" + path).c_str());
    return kOk;
}

int32_t cQVObjectFileRef::GetCommonFileName(cIVXString& out) {
    cKJString name;
    // A failure shows as an empty text, which is passed on as an empty name with kOk.
    GetFileName(name);
    std::string text = ToStd(name);
    if (text.empty() || text[0] != '+') {
        out.FromChar(text.c_str());
        return kOk;
    }
    std::vector<std::string> tokens;
    size_t start = 0;
    // Splits at '+' and drops empty pieces. When no further '+' is found, `start` moves past the
    // end and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find('+', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            tokens.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    std::string path = tokens.size() >= 2 ? tokens[1] : (tokens.empty() ? std::string() : tokens[0]);
    path = StripTrailer(path);
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    out.FromChar((folder + BaseName(path)).c_str());
    return kOk;
}

int32_t cQVObjectFileRef::GetShortFileName(cIVXString& out) {
    // A name set by OverrideShortFileName wins and needs no segment.
    if (!mShortName.Empty()) {
        const std::string_view view = mShortName.View();
        out.FromChar(view.data(), static_cast<uint32_t>(view.size()));
        return kOk;
    }
    std::string path;
    if (!FirstComponentPath(path)) {
        return kNotFound;
    }
    std::string name = BaseName(StripTrailer(path));
    // BaseName removed only the last extension, so this cuts at the first dot: "Foo.x.iff" became
    // "Foo.x" and ends as "Foo".
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    out.FromChar(name.c_str());
    return kOk;
}

// The old name goes back to the pool before the new one is taken. While the pool is closed the
// handle stays empty and the name from the segment is used again.
void cQVObjectFileRef::OverrideShortFileName(const cIVXString& name) {
    cQVStringPool::ReleaseHandle(mShortName);
    mShortName = cQVStringPool::GetHandle(std::string_view(name.Data(), name.Strlen()));
}

bool cQVObjectFileRef::GetByID(uint32_t type, uint16_t id, cIQVPersistDBRecord** out) {
    if (out == nullptr) {
        return false;
    }
    cIQVPersistSystem* system = QV::PersistSystem();
    // Without the persist system the framework's resource manager is used instead.
    cIVXPersistResourceManager* manager = system != nullptr ? system->AsIVXPersistResourceManager() : KJ::RM();
    if (manager == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = KeyOf(type, id);
    cIVXPersistDBRecord* record = nullptr;
    if (!manager->OpenDBRecord(key, &record, false) || record == nullptr) {
        return false;
    }
    cIQVPersistDBRecord* family = nullptr;
    // A record with the family interface is handed out directly. The query added the caller's
    // reference, so the one from OpenDBRecord is released.
    if (record->QueryInterface(cIQVPersistDBRecord::kIID, reinterpret_cast<void**>(&family)) && family != nullptr) {
        // Current size plus header size is the whole record. The name takes up to kNameSize bytes
        // at its start; a shorter record is all header and has no data.
        family->SetHeaderSize(std::min<uint32_t>(family->GetCurrentSize() + family->GetHeaderSize(), kNameSize));
        family->SetReadPosition(0);
        record->Release();
        *out = family;
        return true;
    }
    // Any other record is read into memory and handed out as a copy with the same key and the same
    // split into name and data.
    const uint32_t size = record->GetSize();
    std::vector<uint8_t> bytes(size);
    record->SeekAbsolute(0);
    const bool read = size == 0 || record->GetFieldVoid(bytes.data(), size);
    // Closed before the result is looked at, so that a failed read does not leave the record open.
    manager->CloseDBRecord(key, record);
    if (!read) {
        return false;
    }
    cKJAutoRefCount<cQVPersistDBRecord> copy(new cQVPersistDBRecord(true));
    if (!copy->SetVoid(bytes.data(), size)) {
        return false;
    }
    copy->SetKey(key);
    copy->SetHeaderSize(std::min<uint32_t>(size, kNameSize));
    copy->SetReadPosition(0);
    cIQVPersistDBRecord* result = copy;
    // The holder drops its reference on return; this one belongs to the caller.
    result->AddRef();
    *out = result;
    return true;
}

bool cQVObjectFileRef::GetNameByID(uint32_t type, uint16_t id, cIVXString& name) {
    std::shared_ptr<tTypeMap> map = GroupMap(*this, mGroup);
    const auto typeEntry = map->find(type);
    if (typeEntry == map->end()) {
        return false;
    }
    const auto found = typeEntry->second.names.find(id);
    if (found == typeEntry->second.names.end() || found->second.View().empty()) {
        return false;
    }
    // The view is valid only while `map` is held, so the text is copied out before returning.
    const std::string_view view = found->second.View();
    name.FromChar(view.data(), static_cast<uint32_t>(view.size()));
    return true;
}

bool cQVObjectFileRef::GetIDByName(uint32_t type, const cIVXString& name, uint16_t& id) {
    if (name.Strlen() == 0) {
        return false;
    }
    std::shared_ptr<tTypeMap> map = GroupMap(*this, mGroup);
    const auto typeEntry = map->find(type);
    if (typeEntry == map->end()) {
        return false;
    }
    // The match is exact and case-sensitive. Stored names are trimmed but `name` is not, so a name
    // with blanks at its ends is not found.
    const auto found = typeEntry->second.ids.find(std::string_view(name.Data(), name.Strlen()));
    if (found == typeEntry->second.ids.end()) {
        return false;
    }
    id = found->second;
    return true;
}

bool cQVObjectFileRef::GetByName(uint32_t type, const cIVXString& name, cIQVPersistDBRecord** record) {
    uint16_t id = 0;
    return GetIDByName(type, name, id) && GetByID(type, id, record);
}

bool cQVObjectFileRef::GetName(cIQVPersistDBRecord* record, cIVXString& name) {
    if (record == nullptr || !record->GetRecordName(name)) {
        name.FromChar("");
        return false;
    }
    return true;
}

bool cQVObjectFileRef::GetID(cIQVPersistDBRecord* record, uint16_t& id) {
    if (record == nullptr) {
        return false;
    }
    // Only the lower half counts: 0xFFFF0005 gives 5.
    id = static_cast<uint16_t>(record->GetKey().instance & 0xFFFF);
    return true;
}

bool cQVObjectFileRef::GetType(cIQVPersistDBRecord* record, uint32_t& type) {
    if (record == nullptr) {
        return false;
    }
    type = record->GetKey().type;
    return true;
}

void cQVObjectFileRef::FindUniqueName(uint32_t type, cIVXString& name) {
    const std::string given = ToStd(name);
    uint16_t id = 0;
    // The number is added to the given name, not to the last attempt: with "Foo" and "Foo1" taken,
    // the result is "Foo2". Nothing is reserved, so the name is unique only until another record
    // takes it. The loop also ends if the counter wraps to 0.
    for (uint32_t counter = 1; GetIDByName(type, name, id) && counter != 0; ++counter) {
        name.FromChar((given + std::to_string(counter)).c_str());
    }
}

int32_t cQVObjectFileRef::SetInfo(cIQVPersistDBRecord* record, uint32_t type, uint16_t id, const cIVXString& name,
                                  char /*character*/, bool write) {
    if (record == nullptr || !Writable()) {
        return kNotWritable;
    }
    const cVXPersistResourceKey current = record->GetKey();
    // Type 0 keeps the record's own type. The group is always this reference's, so a record read
    // from another group moves here.
    record->SetKey(cVXPersistResourceKey(type != 0 ? type : current.type, mGroup, id, current.resource));
    record->SetRecordName(name);
    return write ? Write(record) : kOk;
}

// Stores the record under the type, id and name it already carries.
int32_t cQVObjectFileRef::Write(cIQVPersistDBRecord* record) {
    if (record == nullptr) {
        return kNotWritable;
    }
    cKJString name;
    record->GetRecordName(name);
    const cVXPersistResourceKey key = record->GetKey();
    return Add(record, key.type, static_cast<uint16_t>(key.instance & 0xFFFF), name, true);
}

int32_t cQVObjectFileRef::Add(cIQVPersistDBRecord* record, uint32_t type, uint16_t id, const cIVXString& name,
                              bool /*flag*/) {
    if (record == nullptr || !Writable()) {
        return kNotWritable;
    }
    // Must not write: with true, SetInfo would call Write, which calls Add again without end.
    SetInfo(record, type, id, name, 0, false);
    const cVXPersistResourceKey key = record->GetKey();
    cIQVPersistSystem* system = QV::PersistSystem();
    cIVXPersistResourceManager* manager = system != nullptr ? system->AsIVXPersistResourceManager() : nullptr;
    if (manager == nullptr) {
        return kNoWritableSegment;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> chosen;
    uint32_t best = 0;
    const uint32_t count = manager->GetSegmentCount();
    for (uint32_t index = 0; index < count; ++index) {
        cIVXPersistDBSegment* segment = manager->GetSegmentByIndex(index);
        if (segment == nullptr) {
            continue;
        }
        // The highest score wins and the first segment wins a tie. A score of 0 never beats the
        // starting value, so a segment with no affinity to the key is not chosen.
        const uint32_t score = system->GetDataSegmentKeyAffinityScore(*segment, key);
        if (score > best) {
            best = score;
            chosen = segment;
        }
    }
    // The best segment must itself be writable; there is no second choice.
    if (chosen == nullptr || !system->IsDataSegmentWritable(*chosen)) {
        return kNoWritableSegment;
    }
    // The new bytes replace the old record in one write: a failed write leaves the old record as it was.
    std::vector<uint8_t> bytes(kNameSize, 0);
    // The name fills a fixed block: "Foo" is followed by zeros up to kNameSize, and a longer name
    // is cut there without a terminator. The data follows directly, which is the split GetByID
    // expects when it sets the header size.
    const uint32_t nameLength = std::min<uint32_t>(name.Strlen(), kNameSize);
    std::memcpy(bytes.data(), name.Data(), nameLength);
    const uint8_t* data = record->GetDataStart();
    const uint32_t size = record->GetCurrentSize();
    if (data != nullptr && size != 0) {
        bytes.insert(bytes.end(), data, data + size);
    }
    if (!chosen->WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        return kNotWritable;
    }
    // Reached only after a good write, so a failed one keeps the registered object and the name
    // map. Afterwards both are out of date and must go, or lookups would still give the old record
    // or name.
    manager->UnregisterResource(key);
    DropGroupMap(mGroup);
    chosen->Flush();
    return kOk;
}

int32_t cQVObjectFileRef::Remove(cIQVPersistDBRecord* record) {
    if (record == nullptr || !Writable()) {
        return kNotWritable;
    }
    cIQVPersistSystem* system = QV::PersistSystem();
    cIVXPersistResourceManager* manager = system != nullptr ? system->AsIVXPersistResourceManager() : nullptr;
    const cVXPersistResourceKey key = record->GetKey();
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    // Finds the segment that holds the record, which need not be the writable one that let the
    // call pass the first check.
    if (manager == nullptr || !manager->FindDBSegment(key, segment.AsPPTypeParam()) || segment == nullptr) {
        return kNotFound;
    }
    if (!system->IsDataSegmentWritable(*segment)) {
        return kNotWritable;
    }
    segment->DeleteRecord(key);
    // As in Add, the registered object and the name map must go, or the deleted record could still
    // be found.
    manager->UnregisterResource(key);
    DropGroupMap(mGroup);
    segment->Flush();
    return kOk;
}
