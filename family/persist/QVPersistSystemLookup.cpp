/*
 * Answers questions about keys by walking the segment lists of the group map. WalkKeyGroup visits
 * a group's segments in list order until one accepts the key, and walks once more if a cached
 * group list turns out to have been wrong. FindDBSegment, TestForKey and FindRecordChangeID differ
 * only in what they do at each visit. Requests for the two string types go to GetStringResource,
 * while the others go to the base resource manager. Code that walks GroupList needs the segment
 * lock, because the map behind it is shared.
 */
#include <array>
#include <vector>

#include "family/persist/QVPersistKeyFilters.h"
#include "family/persist/QVPersistSystemService.h"
#include "resdb/VXDBSegmentPackedFile.h"

// Finding things across the segments: the segment of a key through its group's list, the segment best
// suited for a new resource, the keys of a group, record copies and change ids.

namespace {

constexpr uint32_t kStringType = 0x2026960B;
constexpr uint32_t kStringDescriptionType = 0x4D45F8E6;
// Asked for when a segment states no affinity for the type itself.
constexpr uint32_t kWildcardType = 0xFFFFFFFF;
// Not used as a score: it limits a segment's preference to a few instances, see
// GetDataSegmentKeyAffinityScore.
constexpr int32_t kPreferredInstancesAffinity = 2;

bool IsStringType(uint32_t type) {
    return type == kStringType || type == kStringDescriptionType;
}

} // namespace

// The second walk runs only if CheckCachedGroupLists replaced a list, so most misses cost one
// walk. A segment may then be visited twice, so a visit that returns false should leave nothing
// behind.
template <typename Visit> bool cQVPersistSystem::WalkKeyGroup(const cVXPersistResourceKey& key, Visit&& visit) {
    return WalkKeyGroupOnce(key, visit) || (CheckCachedGroupLists() && WalkKeyGroupOnce(key, visit));
}

// Walks copied references, not the list inside mGroupMap, so the walk does not depend on that
// entry staying in place during the visits. Returns true as soon as one visit does, which gives
// earlier segments precedence.
template <typename Visit>
bool cQVPersistSystem::WalkKeyGroupOnce(const cVXPersistResourceKey& key, Visit&& visit) {
    // Local keys are looked up by type, which matches how AppendKeyGroups records them. The local
    // group itself would name every segment that has any local key.
    const uint32_t group = key.group == kLocalGroup ? key.type : key.group;
    const tSegmentList& list = GroupList(group);
    constexpr size_t kHeldOnStack = 8;
    // Up to 8 segments fit in the array below; a ninth makes the walk use a heap copy.
    if (list.size() > kHeldOnStack) {
        const tSegmentList copy = list;
        for (cIVXPersistDBSegment* candidate : copy) {
            if (visit(candidate)) {
                return true;
            }
        }
        return false;
    }
    // Each copy held by a reference, without a heap copy of the list.
    std::array<cKJAutoRefCount<cIVXPersistDBSegment>, kHeldOnStack> held;
    // Taken before the first visit, since the list itself is not to be touched after that.
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        held[i] = list[i];
    }
    for (size_t i = 0; i < count; ++i) {
        if (visit(static_cast<cIVXPersistDBSegment*>(held[i]))) {
            return true;
        }
    }
    return false;
}

bool cQVPersistSystem::GetResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                   uint32_t creationNumber, cIVXUnknown* outer) {
    // The string types are served by the string factories, which come with the string sets.
    if (IsStringType(key.type)) {
        return GetStringResource(key, iid, out, creationNumber, outer, false);
    }
    return cVXPersistResourceManager::GetResource(key, iid, out, creationNumber, outer);
}

bool cQVPersistSystem::GetResourceWithSegmentHint(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                                  uint32_t creationNumber, cIVXUnknown* outer,
                                                  cIVXPersistDBSegment* segment) {
    // The segment hint is not used for string types.
    if (IsStringType(key.type)) {
        return GetStringResource(key, iid, out, creationNumber, outer, false);
    }
    return cVXPersistResourceManager::GetResourceWithSegmentHint(key, iid, out, creationNumber, outer, segment);
}

bool cQVPersistSystem::GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                          uint32_t creationNumber, cIVXUnknown* outer) {
    if (IsStringType(key.type)) {
        // Differs from GetResource only in the last argument, which asks for a private copy.
        return GetStringResource(key, iid, out, creationNumber, outer, true);
    }
    return cVXPersistResourceManager::GetPrivateResource(key, iid, out, creationNumber, outer);
}

bool cQVPersistSystem::GetCachedResource(const cVXPersistResourceKey& key, uint32_t iid, void** out) {
    // Each look-up sends one begin event and then either a found or a missed event, so a profiler
    // can pair them.
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kCacheLookupBegin, key);
    const bool found = cVXPersistResourceManager::GetCachedResource(key, iid, out);
    DispatchProfilingEvent(found ? cIQVPersistSystemProfiler::kCacheLookupFound
                                 : cIQVPersistSystemProfiler::kCacheLookupMissed,
                           key);
    return found;
}

bool cQVPersistSystem::CreateAndSerialize(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                          uint32_t creationNumber, cIVXUnknown* outer,
                                          cIVXPersistDBSegment* segment) {
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kReadResourceBegin, key);
    const bool made = cVXPersistResourceManager::CreateAndSerialize(key, iid, out, creationNumber, outer, segment);
    // Sent after a failure as well, so each begin event has its end.
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kReadResourceEnd, key);
    return made;
}

// The speculative loader's entry points; without a loader nothing is ever preloaded.
bool cQVPersistSystem::RequestPreload(const cVXPersistResourceKey& key, uint32_t first, uint32_t second,
                                      bool firstFlag, bool secondFlag) {
    // Without a loader the request counts as successful, so callers need no special case. The
    // loader takes the flags before the numbers and gets the second number twice.
    return mLoader == nullptr || mLoader->RequestPreload(key, firstFlag, secondFlag, first, second, second);
}

// With a loader, the loader reports through found. Without one the resource is read in the
// ordinary way, and found is set to false if the caller passed it, even when the read succeeds.
bool cQVPersistSystem::GetPrivateResourcePreloaded(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                                   bool* found) {
    if (mLoader != nullptr) {
        return mLoader->GetPrivateResource(key, iid, out, 0, nullptr, found);
    }
    if (found != nullptr) {
        *found = false;
    }
    return GetPrivateResource(key, iid, out, 0, nullptr);
}

bool cQVPersistSystem::IsPreloaded(const cVXPersistResourceKey& key) {
    return mLoader != nullptr && mLoader->IsPreloaded(key);
}

bool cQVPersistSystem::IsPreloading(const cVXPersistResourceKey& key) {
    return mLoader != nullptr && mLoader->IsPreloading(key);
}

void cQVPersistSystem::FlushPreloadQueue() {
    if (mLoader != nullptr) {
        mLoader->Flush();
    }
}

// Knows no type names: returns false and leaves the name untouched.
bool cQVPersistSystem::GetNameForTypeId(uint32_t /*type*/, cIVXString& /*name*/) {
    return false;
}

// Gives the first segment in list order that holds the record, so a segment that is not a package
// wins over a package. On a miss the caller's pointer is left as it was.
bool cQVPersistSystem::FindDBSegment(const cVXPersistResourceKey& key, cIVXPersistDBSegment** segment) {
    if (segment == nullptr) {
        return false;
    }
    cKJLock lock(GetSegmentLock());
    return WalkKeyGroup(key, [&](cIVXPersistDBSegment* candidate) {
        if (!candidate->TestForRecord(key)) {
            return false;
        }
        // The caller gets a reference of its own and has to release it.
        candidate->AddRef();
        *segment = candidate;
        return true;
    });
}

bool cQVPersistSystem::TestForKey(const cVXPersistResourceKey& key) {
    cKJLock lock(GetSegmentLock());
    return WalkKeyGroup(key, [&](cIVXPersistDBSegment* candidate) { return candidate->TestForRecord(key); });
}

// Rates how well a segment suits a key; 0 means not at all. A segment that does not list the key's
// group scores 0 whatever its affinities are. A stated affinity comes before the test for the
// record itself, so a segment holding the record can still score low.
uint32_t cQVPersistSystem::GetDataSegmentKeyAffinityScore(cIVXPersistDBSegment& segment,
                                                          const cVXPersistResourceKey& key) {
    if (!DoesDataSegmentContainGroup(segment, key.group)) {
        return 0;
    }
    cKJAutoRefCount<cIQVPersistDBSegment> game;
    if (segment.QueryInterface(cIQVPersistDBSegment::kIID, game.AsPPVoidParam()) && game != nullptr) {
        const int32_t affinity = game->QueryTypeAffinity(key.type);
        if (affinity == kPreferredInstancesAffinity) {
            // An affinity of 2 becomes 3 for these three instances and 0 for all others, so the
            // segment is then ruled out.
            return key.instance == 147 || key.instance == 301 || key.instance == 302 ? 3 : 0;
        }
        if (affinity != cIQVPersistDBSegment::kNoAffinity) {
            return static_cast<uint32_t>(affinity);
        }
        // The wildcard's value is returned as it is: a 2 here stays 2 and brings no instance test.
        const int32_t wildcard = game->QueryTypeAffinity(kWildcardType);
        if (wildcard != cIQVPersistDBSegment::kNoAffinity) {
            return static_cast<uint32_t>(wildcard);
        }
    }
    // Without any affinity, holding the record gives 4 and holding only the group gives 1, so the
    // segment that already has the record beats one that merely could take it.
    return segment.TestForRecord(key) ? 4 : 1;
}

// Rates all registered segments by index. Only a higher score replaces the best, so the first of
// equals wins: scores of 1, 4, 4 choose the second segment. If all score 0, none is chosen and the
// result is false.
bool cQVPersistSystem::FindPreferredGameSegment(const cVXPersistResourceKey& key, uint32_t iid, void** out) {
    cKJLock lock(GetSegmentLock());
    cIVXPersistDBSegment* best = nullptr;
    uint32_t bestScore = 0;
    const uint32_t count = GetSegmentCount();
    for (uint32_t i = 0; i < count; ++i) {
        cIVXPersistDBSegment* segment = GetSegmentByIndex(i);
        if (segment == nullptr) {
            continue;
        }
        const uint32_t score = GetDataSegmentKeyAffinityScore(*segment, key);
        if (score > bestScore) {
            best = segment;
            bestScore = score;
        }
    }
    return best != nullptr && best->QueryInterface(iid, out);
}

// Rates only the group's own list, in which packages come last, so a tie goes to a segment that is
// not a package. The list is copied because scoring calls back into the group map code.
bool cQVPersistSystem::FindPreferredGameSegmentByGroup(const cVXPersistResourceKey& key, uint32_t iid, void** out) {
    cKJLock lock(GetSegmentLock());
    const tSegmentList list = GroupList(key.group);
    cIVXPersistDBSegment* best = nullptr;
    uint32_t bestScore = 0;
    for (cIVXPersistDBSegment* segment : list) {
        const uint32_t score = GetDataSegmentKeyAffinityScore(*segment, key);
        if (score > bestScore) {
            best = segment;
            bestScore = score;
        }
    }
    return best != nullptr && best->QueryInterface(iid, out);
}

// Adds to the caller's list and returns its whole size, including keys that were there before: 3
// old keys and 2 found give 5. If no segment lists the group, the result is 0 whatever the list
// holds.
uint32_t cQVPersistSystem::GetAvailableResourceListByGroup(cVXPersistResourceKeyList& keys, uint32_t group) {
    cKJLock lock(GetSegmentLock());
    const tSegmentList list = GroupList(group);
    if (list.empty()) {
        return 0;
    }
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> filter(new cQVPersistResourceKeyFilterByGroup(group));
    for (cIVXPersistDBSegment* segment : list) {
        segment->GetResourceKeyList(&keys, filter);
    }
    return static_cast<uint32_t>(keys.size());
}

uint32_t cQVPersistSystem::GetAvailableResourceList(cVXPersistResourceKeyList& keys, uint32_t group, uint32_t type) {
    cKJLock lock(GetSegmentLock());
    // A local request picks its segments by type, as WalkKeyGroupOnce does, while the filter below
    // still gets the real group.
    const tSegmentList list = GroupList(group == kLocalGroup ? type : group);
    if (list.empty()) {
        return 0;
    }
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> filter(new cQVPersistResourceKeyFilterByGroupAndType(type, group));
    for (cIVXPersistDBSegment* segment : list) {
        segment->GetResourceKeyList(&keys, filter);
    }
    return static_cast<uint32_t>(keys.size());
}

// Copies between two packages move the stored bytes without unpacking them; any other pair goes
// through records and plain bytes. The source is read in full before the raw write, so a failed
// read leaves the target untouched.
bool cQVPersistSystem::CopyRecord(const cVXPersistResourceKey& sourceKey, cIVXPersistDBSegment& source,
                                  const cVXPersistResourceKey& targetKey, cIVXPersistDBSegment& target) {
    cKJAutoRefCount<cIVXDBSegmentPackedFile> targetPackage;
    cKJAutoRefCount<cIVXDBSegmentPackedFile> sourcePackage;
    if (target.QueryInterface(cIVXDBSegmentPackedFile::kIID, targetPackage.AsPPVoidParam()) &&
        targetPackage != nullptr &&
        source.QueryInterface(cIVXDBSegmentPackedFile::kIID, sourcePackage.AsPPVoidParam()) &&
        sourcePackage != nullptr) {
        // As stored: a compressed record stays compressed.
        const bool compressed = sourcePackage->GetRecordCompressed(sourceKey);
        const int32_t stored = sourcePackage->GetRecordSizeRaw(sourceKey);
        // The unpacked size cannot be told from the stored bytes alone, so it is handed on
        // together with the compressed flag.
        const uint32_t plain = source.GetRecordSize(sourceKey);
        // The size is signed, and a negative one means failure; it has to be caught before the
        // cast, which would turn it into a huge buffer size.
        if (stored < 0) {
            return false;
        }
        std::vector<uint8_t> buffer(static_cast<size_t>(stored));
        uint32_t length = static_cast<uint32_t>(stored);
        const int32_t read = sourcePackage->ReadRecordRaw(sourceKey, buffer.data(), length);
        // A short read counts as a failure too, so a cut-off record is never written.
        if (read < 0 || read != stored ||
            !targetPackage->WriteRecordRaw(targetKey, buffer.data(), length)) {
            return false;
        }
        return targetPackage->SetRecordCompressed(targetKey, compressed, plain);
    }
    cIVXPersistDBRecord* from = nullptr;
    if (!source.OpenRecord(sourceKey, &from, cIVXPersistDBSegment::kAccessRead) || from == nullptr) {
        return false;
    }
    cIVXPersistDBRecord* to = nullptr;
    // The target record is made only once the source is open, so a missing source leaves no empty
    // record behind.
    if (!target.CreateNewRecord(targetKey, &to) || to == nullptr) {
        from->Close();
        from->Release();
        return false;
    }
    std::vector<uint8_t> buffer(from->GetSize());
    // An empty source skips both field calls and still counts as copied, which gives an empty
    // record in the target.
    bool copied = buffer.empty() || from->GetFieldVoid(buffer.data(), static_cast<uint32_t>(buffer.size()));
    copied = copied && (buffer.empty() || to->SetFieldVoid(buffer.data(), static_cast<uint32_t>(buffer.size())));
    from->Close();
    from->Release();
    // A record whose bytes could not be copied is dropped, never left half written.
    const bool closed = copied && target.CloseRecord(to);
    if (!closed) {
        target.AbortRecord(to);
    }
    to->Release();
    return closed;
}

// A new key in a group the segment already lists changes nothing in the map, so the rebuild is
// spared. A removed key, or one in a new group, rebuilds the segment's part of the map.
bool cQVPersistSystem::NotifyKeyStateChanged(cIVXPersistDBSegment& segment, const cVXPersistResourceKey& key,
                                             bool exists) {
    if (exists && DoesDataSegmentContainGroup(segment, key.group)) {
        return true;
    }
    return RebuildGroupMapForSegment(segment);
}

// Takes the lock that FindRecordChangeID itself does not take; code calling that one directly has
// to hold it already.
bool cQVPersistSystem::GetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId) {
    cKJLock lock(GetSegmentLock());
    return FindRecordChangeID(key, changeId);
}

bool cQVPersistSystem::FindRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId) {
    // A segment tells a change id only for a record it holds, so asking each segment in turn finds the
    // same segment as FindDBSegment does, with one look-up of the key instead of two.
    return WalkKeyGroup(key,
                        [&](cIVXPersistDBSegment* candidate) { return candidate->GetRecordChangeID(key, changeId); });
}
