/*
 * Works out which segments may hold a group's records and remembers the answer at three levels.
 * GroupList looks in mGroupMap first; on a miss rescan_group asks the enumerated segments, whose
 * own lists come from mSegmentGroupLists or, failing that, from rescan_segment. mSegmentGroupLists
 * holds pointers to the vectors inside mGroupMapCache, so both see the same list and an entry must
 * outlive the pointers to it. Lists taken over from the cache stay marked in mUncheckedGroupLists
 * until CheckCachedGroupLists has compared them with the keys of the opened segment. The segment
 * lock is taken again by nested calls, so it has to be re-entrant.
 */
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "family/common/QVAppCommon.h"
#include "family/persist/QVPersistDBSegments.h"
#include "family/persist/QVPersistSystemService.h"
#include "files/KJAtomicFile.h"
#include "files/KJFile.h"
#include "files/KJHash.h"
#include "files/KJPath.h"
#include "files/KJPathFunctions.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "system/KJThread.h"

// The group map: which segments hold each group, built from the group list of each segment, which the
// group-map cache keeps by adjusted path and the segment's modification time, and "Groups.cache" keeps
// between runs.

namespace {

// Each marker stands in for a root folder in a cache key, so entries still match when that folder
// is moved. Canonical paths have no capital ASCII letters, so no plain path can be mistaken for a
// marked one.
constexpr const char* kUserDataMarker = "%UserDataDir%";
constexpr const char* kGameDataMarker = "%GameDataDir%";

std::string Text(const cIVXString& text) {
    return std::string(text.Data(), text.Strlen());
}

std::string SegmentPath(cIVXPersistDBSegment& segment) {
    cKJString path;
    segment.GetPath(path);
    return Text(path);
}

// Zero means that there is no default group, either because the segment lacks the interface or
// because it reports zero; callers then add nothing to the list.
uint32_t DefaultGroupOf(cIVXPersistDBSegment& segment) {
    cKJAutoRefCount<cIQVPersistDBSegment> game;
    if (segment.QueryInterface(cIQVPersistDBSegment::kIID, game.AsPPVoidParam()) && game != nullptr) {
        return game->GetDefaultGroupId();
    }
    return 0;
}

// Goes by the interface the segment offers, not by its file name; rescan_group orders its list by
// this.
bool IsPackage(cIVXPersistDBSegment& segment) {
    cKJAutoRefCount<cIVXDBSegmentPackedFile> package;
    return segment.QueryInterface(cIVXDBSegmentPackedFile::kIID, package.AsPPVoidParam()) && package != nullptr;
}

// The modification time (seconds, nanoseconds) and size of a segment's file or folder. A path that
// cannot be read gives a stamp of 1, never 0.
struct tStamp {
    // Zero is kept for cache entries whose stamp is not yet known, see get_groupmap, so a real
    // stamp must not be zero.
    uint32_t seconds = 1;
    uint64_t nanoseconds = 0;
    uint64_t size = 0;
};

tStamp StampOf(const std::string& path) {
    tStamp stamp;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return stamp;
    }
    const auto seconds = static_cast<uint32_t>(status.st_mtim.tv_sec);
    // A file dated at second 0 is counted as 1, which keeps 0 free for its special meaning.
    stamp.seconds = seconds == 0 ? 1 : seconds;
    // The whole time in nanoseconds, not just the fraction: 2 seconds and 5 nanoseconds give
    // 2000000005.
    stamp.nanoseconds = static_cast<uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                        static_cast<uint64_t>(status.st_mtim.tv_nsec);
    // A folder counts as size 0, so only its modification time can show that it changed.
    stamp.size = S_ISDIR(status.st_mode) ? 0 : static_cast<uint64_t>(status.st_size);
    return stamp;
}

// The lists are searched with binary_search and compared with ==, and both need this one form: 5,
// 2, 5 becomes 2, 5. Any code that appends to a list has to call this before the list is used.
void SortUnique(std::vector<uint32_t>& groups) {
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
}

// Reads a whole record's bytes (never more than the record says it holds).
bool ReadRecordBytes(cIVXPersistDBSegment& segment, const cVXPersistResourceKey& key, std::vector<uint8_t>& bytes) {
    cIVXPersistDBRecord* record = nullptr;
    if (!segment.OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead) || record == nullptr) {
        return false;
    }
    // Replaces whatever the buffer held, so a caller may use one buffer for several records. If
    // the record cannot be opened, the buffer keeps its old content.
    bytes.resize(record->GetSize());
    // An empty record counts as read without a call, since data() of an empty vector may be null.
    const bool read = bytes.empty() || record->GetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    record->Close();
    record->Release();
    return read;
}

} // namespace

// The record ends where the new bytes end. A failed write aborts the record, so the package keeps what it
// had.
bool cQVPersistSystem::WriteGroupsCacheRecord(cIVXPersistDBSegment& segment, const cVXPersistResourceKey& key,
                      const std::vector<uint8_t>& bytes) {
    cIVXPersistDBRecord* record = nullptr;
    if (!segment.OpenRecord(key, &record, cIVXPersistDBSegment::kAccessReadWrite) || record == nullptr) {
        return false;
    }
    bool written = record->SeekAbsolute(0) &&
                   (bytes.empty() || record->SetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Cuts off the tail of a longer old record: 40 bytes written over 100 leave a record of 40.
    written = written && record->SetSize(record->GetPosition());
    // The comma expression aborts and then yields false. After a good write the result of Close
    // decides, so a record that fails to close counts as not written.
    written = written ? record->Close() : (record->Abort(), false);
    record->Release();
    return written;
}

uint32_t cQVPersistSystem::GetGroupId(const cIVXString& name) {
    return GetGroupId(cKJString(name).ToChar());
}

// Hashes the name up to its first dot, so "a.b.package" and "a" give the same id; without a dot,
// find returns npos and the whole name is used. A null name counts as empty. The 24-bit CRC goes
// below a fixed top byte: 0x123456 becomes 0x7F123456.
uint32_t cQVPersistSystem::GetGroupId(const char* name) {
    std::string stem = name != nullptr ? name : "";
    stem = stem.substr(0, stem.find('.'));
    return 0x7F000000u | nKJHash::CRC24(stem.c_str(), true);
}

// Makes spellings of one path comparable: "C:\Games\Kivos\" becomes "c:/games/kivos". Only ASCII
// letters are lowered, so other bytes, such as those of UTF-8 names, pass unchanged. Just one
// trailing slash is removed, and "/" alone becomes empty.
std::string cQVPersistSystem::CanonicalizePath(const std::string& path) {
    std::string canonical = path;
    for (char& c : canonical) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (c == '\\') {
            c = '/';
        }
    }
    if (!canonical.empty() && canonical.back() == '/') {
        canonical.pop_back();
    }
    return canonical;
}

std::string cQVPersistSystem::CanonicalRoot(uint32_t id) {
    // Any id other than kUserDataRoot selects the game root here, so only the two root ids may be
    // passed while building.
    const std::string& during = id == kUserDataRoot ? mBuildUserRoot : mBuildGameRoot;
    // While the map is being built, the stored root spares a folder look-up for each path.
    if (mBuilding && !during.empty()) {
        return during;
    }
    cKJString folder;
    // An empty result tells AdjustPath that this root is unknown and must not be matched; as a
    // prefix it would match every path.
    if (!QV::Dir(id, &folder, true, false) || folder.Strlen() == 0) {
        return std::string();
    }
    return CanonicalizePath(Text(folder));
}

// Turns a path into its key in mGroupMapCache. With a user root of "/home/data",
// "/Home/Data/a.package" becomes "%UserDataDir%/a.package", and the root itself becomes the bare
// marker. Paths outside both roots stay canonical but absolute.
std::string cQVPersistSystem::AdjustPath(const std::string& path) {
    const std::string canonical = CanonicalizePath(path);
    // A folder's prefix is replaced only where a whole folder name ends: "the kivos 2 preview" does not lie
    // inside "the kivos 2".
    auto replaced = [this, &canonical](uint32_t id, const char* marker, std::string& out) {
        const std::string root = CanonicalRoot(id);
        if (root.empty() || canonical.compare(0, root.size(), root) != 0 ||
            (canonical.size() > root.size() && canonical[root.size()] != '/')) {
            return false;
        }
        out = marker + canonical.substr(root.size());
        return true;
    };
    std::string adjusted;
    // The user root is tried first, so a path that lies inside both roots gets the user marker.
    if (replaced(kUserDataRoot, kUserDataMarker, adjusted) || replaced(kGameDataRoot, kGameDataMarker, adjusted)) {
        return adjusted;
    }
    return canonical;
}

// Creates or resets the entry for a path, stamps it with the file's present state and returns its
// emptied list for the caller to fill and sort. A pointer in mSegmentGroupLists to the same entry
// sees the list emptied too.
std::vector<uint32_t>& cQVPersistSystem::register_groupmap(const std::string& path, uint32_t defaultGroup) {
    tGroupMapCacheEntry& entry = mGroupMapCache[AdjustPath(path)];
    const tStamp stamp = StampOf(path);
    entry.stamp = stamp.seconds;
    entry.hasDetail = true;
    entry.nanoseconds = stamp.nanoseconds;
    entry.size = stamp.size;
    entry.defaultGroup = defaultGroup;
    entry.groups.clear();
    return entry.groups;
}

// Returns the cached list only while it still describes the file, and null when there is no entry,
// the file has changed or the default group differs.
std::vector<uint32_t>* cQVPersistSystem::get_groupmap(const std::string& path, uint32_t defaultGroup) {
    auto found = mGroupMapCache.find(AdjustPath(path));
    if (found == mGroupMapCache.end()) {
        return nullptr;
    }
    tGroupMapCacheEntry& entry = found->second;
    const tStamp stamp = StampOf(path);
    // A stamp of 0 accepts the file as it is now: the entry takes over the present stamp and is
    // compared strictly from then on.
    if (entry.stamp == 0) {
        entry.stamp = stamp.seconds;
        entry.hasDetail = true;
        entry.nanoseconds = stamp.nanoseconds;
        entry.size = stamp.size;
    } else if (entry.stamp != stamp.seconds ||
               (entry.hasDetail && (entry.nanoseconds != stamp.nanoseconds || entry.size != stamp.size))) {
        return nullptr;
    }
    // The default group is itself a member of the list, so a list made with another default would
    // be wrong for this segment.
    return entry.defaultGroup == defaultGroup ? &entry.groups : nullptr;
}

uint32_t cQVPersistSystem::ListSegmentKeys(cIVXPersistDBSegment& segment, cVXPersistResourceKeyList* keys,
                                           cIVXPersistResourceKeyFilter* filter) {
    return segment.GetResourceKeyList(keys, filter);
}

// A key in the local group is listed under its type as well, because WalkKeyGroupOnce looks such
// keys up by type: a local key of type 0x10 adds both kLocalGroup and 0x10. Duplicates are left
// for the caller to remove.
void cQVPersistSystem::AppendKeyGroups(cIVXPersistDBSegment& segment, std::vector<uint32_t>& groups) {
    cVXPersistResourceKeyList keys;
    ListSegmentKeys(segment, &keys, nullptr);
    for (const cVXPersistResourceKey& key : keys) {
        groups.push_back(key.group);
        if (key.group == kLocalGroup) {
            groups.push_back(key.type);
        }
    }
}

// Finds or builds the group list of one segment and records it under the segment's id. A cached
// list that still matches is used without listing any keys.
std::vector<uint32_t>* cQVPersistSystem::rescan_segment(cIVXPersistDBSegment& segment) {
    const std::string path = SegmentPath(segment);
    const uint32_t defaultGroup = DefaultGroupOf(segment);
    if (std::vector<uint32_t>* cached = get_groupmap(path, defaultGroup)) {
        mSegmentGroupLists[segment.GetSegmentID()] = cached;
        // This list comes from the cache and has not been compared with the segment's own keys, so
        // CheckCachedGroupLists has to look at it once the segment is open.
        mUncheckedGroupLists.insert(segment.GetSegmentID());
        return cached;
    }
    mUncheckedGroupLists.erase(segment.GetSegmentID());
    cVXPersistResourceKeyList keys;
    std::vector<uint32_t>* list = nullptr;
    if (ListSegmentKeys(segment, &keys, nullptr) > 0) {
        list = &register_groupmap(path, defaultGroup);
        for (const cVXPersistResourceKey& key : keys) {
            list->push_back(key.group);
            if (key.group == kLocalGroup) {
                list->push_back(key.type);
            }
        }
    } else if (!segment.IsOpen()) {
        // No keys from a closed segment does not mean that it is empty. Nothing is recorded, so
        // the next question scans again.
        return nullptr;
    } else {
        // An open segment without keys is really empty, and its list is recorded so that it is not
        // scanned each time.
        list = &register_groupmap(path, defaultGroup);
    }
    mSegmentGroupLists[segment.GetSegmentID()] = list;
    if (defaultGroup != 0) {
        // Makes the segment a candidate for its default group even before it holds a key there.
        list->push_back(defaultGroup);
    }
    SortUnique(*list);
    return list;
}

// Called after a segment's keys changed. Does nothing during a build; otherwise it drops the lists
// in mGroupMap that the segment affects, and GroupList makes them anew when next asked.
void cQVPersistSystem::reset_segment(cIVXPersistDBSegment& segment) {
    if (mBuilding) {
        return;
    }
    mUncheckedGroupLists.erase(segment.GetSegmentID());
    const uint32_t defaultGroup = DefaultGroupOf(segment);
    std::vector<uint32_t>* list = nullptr;
    auto recorded = mSegmentGroupLists.find(segment.GetSegmentID());
    if (recorded != mSegmentGroupLists.end() && recorded->second != nullptr) {
        list = recorded->second;
    } else {
        list = &register_groupmap(SegmentPath(segment), defaultGroup);
        mSegmentGroupLists[segment.GetSegmentID()] = list;
    }
    // Adds the present groups to the old ones instead of replacing them, so the loop below drops
    // the groups the segment has left as well as those it has joined.
    AppendKeyGroups(segment, *list);
    if (defaultGroup != 0) {
        list->push_back(defaultGroup);
    }
    SortUnique(*list);
    for (uint32_t group : *list) {
        mGroupMap.erase(group);
    }
    // Forgets only the pointer. The vector stays in mGroupMapCache, and rescan_segment takes it up
    // again if the file's stamp still matches.
    mSegmentGroupLists.erase(segment.GetSegmentID());
}

cIQVPersistSystem::tSegmentList& cQVPersistSystem::rescan_group(uint32_t group) {
    // This reference is filled during the enumeration, so nothing called from there may erase the
    // group from mGroupMap.
    tSegmentList& list = mGroupMap[group];
    list.clear();
    // The callback captures nothing, so its state travels through the context pointer.
    struct tWalk {
        cQVPersistSystem* system;
        uint32_t group;
        tSegmentList* list;
    } walk{this, group, &list};
    EnumerateDBSegments(
        [](cIVXPersistDBSegment* segment, void* context) {
            auto* state = static_cast<tWalk*>(context);
            if (state->system->DoesDataSegmentContainGroup(*segment, state->group)) {
                state->list->emplace_back(segment);
            }
            return true;
        },
        &walk);
    // Puts packages behind the other segments and otherwise keeps the enumeration order: P1, F1,
    // P2, F2 becomes F1, F2, P1, P2. Look-ups stop at the first match, so this order decides which
    // segment wins.
    std::stable_sort(list.begin(), list.end(),
                     [](const cKJAutoRefCount<cIVXPersistDBSegment>& left,
                        const cKJAutoRefCount<cIVXPersistDBSegment>& right) {
                         return !IsPackage(*left) && IsPackage(*right);
                     });
    return list;
}

// An empty list is remembered too, so a group that no segment holds is not scanned again until its
// entry is dropped. The reference lasts only as long as that entry.
cIQVPersistSystem::tSegmentList& cQVPersistSystem::GroupList(uint32_t group) {
    auto found = mGroupMap.find(group);
    return found != mGroupMap.end() ? found->second : rescan_group(group);
}

// The segments' own lists stay, so making the groups anew needs no key listing for segments
// already recorded.
void cQVPersistSystem::reset_groups() {
    mGroupMap.clear();
}

// mGroupMapCache stays, so unchanged files can still be answered from it without listing their
// keys.
void cQVPersistSystem::reset_groups_and_segments() {
    mGroupMap.clear();
    mSegmentGroupLists.clear();
    mUncheckedGroupLists.clear();
}

// Compares cached lists with the real keys of segments that have been opened since, and returns
// true if any list was replaced, which tells WalkKeyGroup to look again. The open count keeps
// repeated misses cheap: without a new open there is nothing to compare.
bool cQVPersistSystem::CheckCachedGroupLists() {
    const uint32_t opens = cQVPersistPackageSegment::OpenCount();
    if (mBuilding || mUncheckedGroupLists.empty() || opens == mOpensChecked) {
        return false;
    }
    mOpensChecked = opens;
    // "Groups.cache" is trusted while its stamps match, since listing every package's keys at the start is
    // what it spares; a package once open tells its groups for nothing, and an entry that was damaged in
    // the file would otherwise hide the package's records on every run.
    bool replaced = false;
    for (cIVXPersistDBSegment* segment : mRegisteredSegments) {
        const uint32_t id = segment->GetSegmentID();
        // The order matters: a closed segment must keep its mark for a later check, so the mark is
        // erased only once the segment is known to be open.
        if (!segment->IsOpen() || mUncheckedGroupLists.erase(id) == 0) {
            continue;
        }
        auto recorded = mSegmentGroupLists.find(id);
        if (recorded == mSegmentGroupLists.end() || recorded->second == nullptr) {
            continue;
        }
        const uint32_t defaultGroup = DefaultGroupOf(*segment);
        std::vector<uint32_t> own;
        AppendKeyGroups(*segment, own);
        if (defaultGroup != 0) {
            own.push_back(defaultGroup);
        }
        SortUnique(own);
        if (own == *recorded->second) {
            continue;
        }
        // Groups on either list may have a wrong entry in mGroupMap. This has to come before
        // register_groupmap, which may empty the very vector that recorded->second points to.
        for (const std::vector<uint32_t>* groups : {recorded->second, &own}) {
            for (uint32_t group : *groups) {
                mGroupMap.erase(group);
            }
        }
        std::vector<uint32_t>& list = register_groupmap(SegmentPath(*segment), defaultGroup);
        list = std::move(own);
        // The entry may not be the one recorded before, for instance if the adjusted path has
        // changed, so the pointer is set again.
        recorded->second = &list;
        replaced = true;
    }
    if (replaced) {
        // Saved once after the loop, however many lists were replaced.
        save_groupmap_cache();
    }
    return replaced;
}

bool cQVPersistSystem::DoesDataSegmentContainGroup(cIVXPersistDBSegment& segment, uint32_t group) {
    cKJLock lock(GetSegmentLock());
    std::vector<uint32_t>* list = nullptr;
    auto recorded = mSegmentGroupLists.find(segment.GetSegmentID());
    // A recorded list is used as it is; only a segment without one is scanned. A null list counts
    // as holding no group.
    list = recorded != mSegmentGroupLists.end() ? recorded->second : rescan_segment(segment);
    return list != nullptr && std::binary_search(list->begin(), list->end(), group);
}

// A package is asked before a folder. A segment that is neither gives false and leaves the name
// untouched.
bool cQVPersistSystem::GetDataSegmentComponentName(cIVXPersistDBSegment& segment, cIVXString& name) {
    cKJAutoRefCount<cIVXDBSegmentPackedFile> package;
    if (segment.QueryInterface(cIVXDBSegmentPackedFile::kIID, package.AsPPVoidParam()) && package != nullptr) {
        return package->GetPath(name);
    }
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> folder;
    if (segment.QueryInterface(cIVXPersistDBSegmentDirectoryFiles::kIID, folder.AsPPVoidParam()) &&
        folder != nullptr) {
        return folder->GetPath(name);
    }
    return false;
}

// Appends to the caller's list without clearing it. The copied entries hold references, so the
// segments stay alive after the lock is released.
void cQVPersistSystem::GetGroupSegmentList(uint32_t group, tSegmentList& segments) {
    cKJLock lock(GetSegmentLock());
    const tSegmentList& list = GroupList(group);
    segments.insert(segments.end(), list.begin(), list.end());
}

bool cQVPersistSystem::RebuildGroupMapForSegment(cIVXPersistDBSegment& segment) {
    cKJLock lock(GetSegmentLock());
    const uint32_t id = segment.GetSegmentID();
    // Matched by id, so another object with the same id resets the registered segment. An unknown
    // one is registered instead.
    for (cIVXPersistDBSegment* registered : mRegisteredSegments) {
        if (registered->GetSegmentID() == id) {
            reset_segment(*registered);
            return true;
        }
    }
    return RegisterDBSegment(&segment);
}

// A file that is already registered only has its groups reset. Otherwise an existing ".package"
// file becomes a new segment, is registered and is opened; anything else gives false.
bool cQVPersistSystem::RebuildGroupMapForFile(const cIVXString& path) {
    cKJLock lock(GetSegmentLock());
    const cKJPath wanted(path);
    for (cIVXPersistDBSegment* registered : mRegisteredSegments) {
        cKJString own;
        registered->GetPath(own);
        if (cKJPath(own).ComparePath(wanted, cKJPath::kCompareWholePaths) == 0) {
            reset_segment(*registered);
            return true;
        }
    }
    cKJString extension;
    cKJString name;
    Splitpath(path, nullptr, nullptr, &name, &extension);
    if (!cKJFile::FileExists(path) || !extension.IsEqual(".package", false)) {
        return false;
    }
    cKJAutoRefCount<cIQVPersistDBSegment> game;
    if (VXCOM() == nullptr ||
        !VXCOM()->GetClassObject(0x9AF5E892, cIQVPersistDBSegment::kIID, game.AsPPVoidParam()) || game == nullptr) {
        return false;
    }
    const bool writable = cKJFile::IsFileWritable(path);
    std::string lower = Text(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    cIVXPersistDBSegment* segment = game->AsIVXPersistDBSegment();
    segment->SetSegmentCache(GetSegmentCacheSegment());
    assign_segment_data(Text(path), lower, 0, kSegmentTypePackage, *game);
    AddPackageTranslations(*game);
    // Paths, names and translations have to be set before this. On failure the segment is never
    // registered, and the local reference lets go of it.
    if (!segment->Init()) {
        return false;
    }
    RegisterDBSegment(segment);
    segment->AutoOpen(true, writable);
    return true;
}

void cQVPersistSystem::load_groupmap_cache() {
    // Cleared first, so any failure below leaves an empty cache, which costs only a new listing of
    // keys. No pointer in mSegmentGroupLists may be in use at this time, since its vector would be
    // gone.
    mGroupMapCache.clear();
    cKJString path;
    if (!QV::Dir(kGroupsCacheFile, &path, true, false) || path.Strlen() == 0) {
        return;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> file;
    if (VXCOM() == nullptr ||
        !VXCOM()->GetClassObject(cVXDBSegmentPackedFile::kCLSID, cIVXPersistDBSegment::kIID, file.AsPPVoidParam()) ||
        file == nullptr) {
        return;
    }
    if (!cKJFile::FileExists(path) || !file->SetPath(path) || !file->Init() || !file->Open(true, false)) {
        file->Shutdown();
        return;
    }
    std::vector<uint8_t> bytes;
    nQVPersistRecordFormats::tCacheEntries entries;
    if (ReadRecordBytes(*file, nQVPersistRecordFormats::CacheKey(), bytes)) {
        nQVPersistRecordFormats::ParseCache(bytes.data(), bytes.size(), entries);
    }
    for (auto& [adjusted, entry] : entries) {
        mGroupMapCache[adjusted] = std::move(entry);
    }
    nQVPersistRecordFormats::tCacheEntries details;
    // The values were moved out above but the keys are still there, so empty() still tells whether
    // the main record gave any entries.
    if (!entries.empty() && ReadRecordBytes(*file, nQVPersistRecordFormats::CacheDetailKey(), bytes)) {
        nQVPersistRecordFormats::ParseCacheDetail(bytes.data(), bytes.size(), details);
    }
    for (const auto& [adjusted, detail] : details) {
        auto found = mGroupMapCache.find(adjusted);
        // Details only complete entries from the main record; one without an entry is passed over.
        if (found != mGroupMapCache.end()) {
            found->second.hasDetail = true;
            found->second.nanoseconds = detail.nanoseconds;
            found->second.size = detail.size;
        }
    }
    file->Close();
    file->Shutdown();
}

void cQVPersistSystem::save_groupmap_cache() {
    cKJString root;
    if (!QV::Dir(kUserDataRoot, &root, true, false) || root.Strlen() == 0) {
        return;
    }
    cKJString folder(root);
    CanonicalizeDirectory(folder, '/');
    cKJString path(folder);
    path += kGroupsCacheName;
    // The new cache is written as a package of its own in a temporary file beside the old one and renamed
    // over it only when every record was written; otherwise the old file stays as it was. Starting the
    // save clears the temporary files that killed saves left in the folder.
    cKJAtomicFile save(path);
    if (!save.Begin()) {
        return;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> file;
    if (VXCOM() == nullptr ||
        !VXCOM()->GetClassObject(cVXDBSegmentPackedFile::kCLSID, cIVXPersistDBSegment::kIID, file.AsPPVoidParam()) ||
        file == nullptr) {
        return;
    }
    bool written = file->SetPath(save.TemporaryPath()) && file->Init() && file->Open(true, true);
    cKJAutoRefCount<cIVXDBSegmentPackedFile> package;
    if (written && file->QueryInterface(cIVXDBSegmentPackedFile::kIID, package.AsPPVoidParam()) &&
        package != nullptr) {
        // Stored plain: the file is read once a build and is small beside the time compressing it takes.
        package->EnableCompressionForAllRecords(false);
    }
    package = nullptr;
    if (written) {
        // Both records are written from this one copy, so the details match the entries.
        nQVPersistRecordFormats::tCacheEntries entries(mGroupMapCache.begin(), mGroupMapCache.end());
        std::vector<uint8_t> main;
        std::vector<uint8_t> detail;
        nQVPersistRecordFormats::WriteCache(entries, main);
        nQVPersistRecordFormats::WriteCacheDetail(entries, detail);
        // The detail record is not tried once the main one has failed.
        written = WriteGroupsCacheRecord(*file, nQVPersistRecordFormats::CacheKey(), main) &&
                  WriteGroupsCacheRecord(*file, nQVPersistRecordFormats::CacheDetailKey(), detail);
        // Close stands first so that it runs even after a failed write.
        written = file->Close() && written;
    }
    // The package is shut down and released before the commit, so it no longer holds the temporary
    // file when that is renamed.
    file->Shutdown();
    file = nullptr;
    // A save that is not committed removes its temporary file.
    if (written) {
        save.Commit();
    }
}

bool cQVPersistSystem::IsOwnerThread() {
    uint32_t id = 0;
    cKJThread::GetCurrentThreadId(id);
    return id == mOwnerThreadID;
}

// On any other thread the request is dropped, not queued for the owner.
void cQVPersistSystem::FlushCacheOnOwnerThread() {
    if (IsOwnerThread()) {
        FlushCache();
    }
}

// Returns a copy whose references keep the segments alive, so the caller can walk it without the
// lock.
std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> cQVPersistSystem::GetRegisteredSegments() {
    cKJLock lock(GetSegmentLock());
    return mRegisteredSegments;
}

// A copy as well: changing it does not reach the live cache.
cQVPersistSystem::tGroupMapCache cQVPersistSystem::GetGroupMapCache() {
    cKJLock lock(GetSegmentLock());
    return mGroupMapCache;
}
