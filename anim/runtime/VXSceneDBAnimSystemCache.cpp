// The animation system's resource caches, follower lists and the predictive-map stream.

#include <strings.h>

#include <limits>
#include <vector>

#include "anim/runtime/VXSceneDBAnimSystem.h"
#include "files/VXStream.h"
#include "resdb/VXPersistDB.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

constexpr uint64_t kUnknownSize = std::numeric_limits<uint64_t>::max();
// Ids of one word each in streams before version 2.
constexpr uint32_t kFirstTwoWordVersion = 2;

// The list that stands for a leader without an entry.
constexpr tAnimID kEmptyFollowers[cISceneDBAnimSystem::kNumFollowers] = {};

uint32_t SubtractSaturated(uint32_t total, uint32_t amount) {
    return amount < total ? total - amount : 0;
}

bool EqualNoCase(const char* a, const char* b) {
    return strcasecmp(a == nullptr ? "" : a, b == nullptr ? "" : b) == 0;
}

// The bytes left when the stream is a database record; kUnknownSize for any other stream.
uint64_t RemainingBytes(cIVXIStream& stream) {
    cKJAutoRefCount<cIVXPersistDBSerialRecord> record;
    if (!stream.QueryInterface(cIVXPersistDBSerialRecord::kIID, record.AsPPVoidParam()) ||
        record == nullptr) {
        return kUnknownSize;
    }
    cIVXPersistDBRecord* plain = record->AsIVXPersistDBRecord();
    if (plain == nullptr) {
        return kUnknownSize;
    }
    const uint32_t size = plain->GetSize();
    const uint32_t position = plain->GetPosition();
    return position <= size ? size - position : 0;
}

bool ReadID(cIVXIStream& stream, tAnimID& id) {
    return stream.GetUint32(id.instance) && stream.GetUint32(id.secondInstance) && !stream.GetError();
}

bool WriteID(cIVXOStream& stream, const tAnimID& id) {
    return stream.SetUint32(id.instance) && stream.SetUint32(id.secondInstance);
}

} // namespace

void cSceneDBAnimSystem::LinkAtHead(cCacheList& list, cIAnimResource* resource) {
    cIAnimResource* oldHead = list.head;
    // The resource's next link takes over the list's hold on the old head before the head moves.
    resource->SetNextAnimationResourceInCache(oldHead);
    resource->SetPreviousAnimationResourceInCache(nullptr);
    if (oldHead != nullptr) {
        oldHead->SetPreviousAnimationResourceInCache(resource);
    } else {
        list.tail = resource;
    }
    list.head = resource;
}

void cSceneDBAnimSystem::Unlink(cCacheList& list, cIAnimResource* resource) {
    // The caller holds the resource. Its next one stays held by the resource's own link until the link
    // before it has taken the next one over, so no extra reference is needed.
    cIAnimResource* next = resource->NextAnimationResourceInCache();
    cIAnimResource* previous = resource->PreviousAnimationResourceInCache();
    if (list.head.operator->() == resource) {
        list.head = next;
    } else if (previous != nullptr) {
        previous->SetNextAnimationResourceInCache(next);
    }
    if (list.tail == resource) {
        list.tail = previous;
    } else if (next != nullptr) {
        next->SetPreviousAnimationResourceInCache(previous);
    }
    resource->SetNextAnimationResourceInCache(nullptr);
    resource->SetPreviousAnimationResourceInCache(nullptr);
}

void cSceneDBAnimSystem::MoveToHead(cCacheList& list, cIAnimResource* resource) {
    cIAnimResource* oldHead = list.head;
    if (oldHead == resource) {
        return;
    }
    // Not the head, so there is a resource before it. The caller holds the resource; each step lets go of
    // a reference only once another link holds that resource.
    cIAnimResource* previous = resource->PreviousAnimationResourceInCache();
    cIAnimResource* next = resource->NextAnimationResourceInCache();
    previous->SetNextAnimationResourceInCache(next);
    if (list.tail == resource) {
        list.tail = previous;
    } else {
        next->SetPreviousAnimationResourceInCache(previous);
    }
    resource->SetNextAnimationResourceInCache(oldHead);
    resource->SetPreviousAnimationResourceInCache(nullptr);
    oldHead->SetPreviousAnimationResourceInCache(resource);
    list.head = resource;
}

void cSceneDBAnimSystem::TrimLRU(uint32_t maximum) {
    while (mLRU.totalSize > maximum && mLRU.tail != nullptr) {
        RemoveFromCache(mLRU.tail);
    }
}

void cSceneDBAnimSystem::Clear(cCacheList& list) {
    while (list.tail != nullptr) {
        RemoveFromCache(list.tail);
    }
    // Nothing is left to count, whatever sizes changed while the resources were cached.
    list.totalSize = 0;
    list.count = 0;
}

void cSceneDBAnimSystem::AddToPermanentCache(cIAnimResource* resource) {
    if (resource == nullptr || resource->IsInPermanentCache()) {
        return;
    }
    cKJAutoRefCount<cIAnimResource> held(resource);
    if (resource->IsInLRUCache()) {
        RemoveFromCache(resource);
    }
    LinkAtHead(mPermanent, resource);
    mPermanent.totalSize += resource->Size();
    ++mPermanent.count;
    resource->SetIsCached(true, true);
    mCacheMap.try_emplace(resource->AnimID(), cCacheEntry{held});
}

void cSceneDBAnimSystem::AddToMissingAnimCache(const tAnimID& id) {
    cKJAutoRefCount<cIAnimResource> found;
    if (!CachedAnimResource(id, nullptr, found.AsPPTypeParam())) {
        mCacheMap.try_emplace(id, cCacheEntry{});
    }
}

void cSceneDBAnimSystem::UpdateCache(cIAnimResource* resource, bool /*flag*/) {
    if (resource == nullptr) {
        return;
    }
    if (resource->IsCached()) {
        // A touch only reorders: the total is unchanged, so nothing is trimmed. Permanent ones stay.
        if (resource->IsInLRUCache()) {
            MoveToHead(mLRU, resource);
        }
        return;
    }
    LinkAtHead(mLRU, resource);
    mLRU.totalSize += resource->Size();
    ++mLRU.count;
    resource->SetIsCached(true, false);
    mCacheMap.try_emplace(resource->AnimID(), cCacheEntry{cKJAutoRefCount<cIAnimResource>(resource)});
    TrimLRU(mLRUMaxSize);
}

void cSceneDBAnimSystem::RemoveFromCache(cIAnimResource* resource) {
    if (resource == nullptr) {
        return;
    }
    // The map's entry, erased last, keeps the resource alive through the unlinking; only a resource the
    // map does not hold (its id known missing, or taken by another) needs a reference of its own.
    const auto entry = mCacheMap.find(resource->AnimID());
    const bool mapHolds = entry != mCacheMap.end() && entry->second.resource.operator->() == resource;
    cKJAutoRefCount<cIAnimResource> held(mapHolds ? nullptr : resource);
    cCacheList* list = resource->IsInLRUCache()         ? &mLRU
                       : resource->IsInPermanentCache() ? &mPermanent
                                                        : nullptr;
    if (list != nullptr) {
        Unlink(*list, resource);
        list->totalSize = SubtractSaturated(list->totalSize, resource->Size());
        list->count = SubtractSaturated(list->count, 1);
    }
    resource->SetIsCached(false, false);
    if (entry != mCacheMap.end()) {
        mCacheMap.erase(entry);
    }
}

bool cSceneDBAnimSystem::CachedAnimResource(const tAnimID& id, const char* name, cIAnimResource** resource) {
    const auto found = mCacheMap.find(id);
    cIAnimResource* answer = nullptr;
    if (found != mCacheMap.end() && found->second.resource != nullptr &&
        (name == nullptr || EqualNoCase(name, found->second.resource->Name()))) {
        answer = found->second.resource;
    }
    if (resource != nullptr) {
        *resource = answer;
        if (answer != nullptr) {
            answer->AddRef();
        }
    }
    return found != mCacheMap.end();
}

cIAnimResource* cSceneDBAnimSystem::LRUCacheHead() {
    return mLRU.head;
}

cIAnimResource* cSceneDBAnimSystem::LRUCacheTail() {
    return mLRU.tail;
}

void cSceneDBAnimSystem::SetLRUCacheMaxSize(uint32_t size) {
    mLRUMaxSize = size;
    TrimLRU(mLRUMaxSize);
}

void cSceneDBAnimSystem::ClearLRUCache() {
    Clear(mLRU);
}

void cSceneDBAnimSystem::ClearPermanentCache() {
    Clear(mPermanent);
}

uint32_t cSceneDBAnimSystem::LRUCacheMaxSize() const {
    return mLRUMaxSize;
}

uint32_t cSceneDBAnimSystem::LRUCacheSize() const {
    return mLRU.totalSize;
}

uint32_t cSceneDBAnimSystem::PermanentCacheSize() const {
    return mPermanent.totalSize;
}

uint32_t cSceneDBAnimSystem::NumLRUAnimResources() const {
    return mLRU.count;
}

uint32_t cSceneDBAnimSystem::NumPermanentAnimResources() const {
    return mPermanent.count;
}

void cSceneDBAnimSystem::AddFollowerAnim(const tAnimID& leader, const tAnimID& follower, const char*,
                                         const char*) {
    ++mTouches;
    const auto [place, inserted] = mPredictiveMap.try_emplace(leader);
    tAnimID* followers = place->second.followers;
    if (inserted) {
        followers[0] = follower;
        return;
    }
    if (followers[0] == follower) {
        return;
    }
    // A follower found at positions 1 to 6 moves to the front; anything else pushes out the last one (a
    // follower at the last position is treated as new, and counted as a purge).
    uint32_t shifted = kNumFollowers - 1;
    for (uint32_t k = 1; k + 1 < kNumFollowers; ++k) {
        if (followers[k] == follower) {
            shifted = k;
            break;
        }
    }
    const tAnimID dropped = followers[shifted];
    for (uint32_t k = shifted; k > 0; --k) {
        followers[k] = followers[k - 1];
    }
    followers[0] = follower;
    if (shifted == kNumFollowers - 1 && dropped.instance != 0) {
        ++mPurges;
    }
}

void cSceneDBAnimSystem::ClearFollowerAnimList(const tAnimID& leader) {
    mPredictiveMap.erase(leader);
}

void cSceneDBAnimSystem::ClearAllFollowerAnimLists() {
    mPredictiveMap.clear();
}

void cSceneDBAnimSystem::ResetPredictiveStats() {
    mTouches = 0;
    mPurges = 0;
}

const tAnimID* cSceneDBAnimSystem::FollowerAnimList(const tAnimID& leader) const {
    const auto found = mPredictiveMap.find(leader);
    return found != mPredictiveMap.end() ? found->second.followers : kEmptyFollowers;
}

uint32_t cSceneDBAnimSystem::NumPredictiveMapEntries() const {
    return static_cast<uint32_t>(mPredictiveMap.size());
}

uint32_t cSceneDBAnimSystem::NumFollowerAnimStats(uint32_t counts[kNumFollowers]) const {
    for (uint32_t i = 0; i < kNumFollowers; ++i) {
        counts[i] = 0;
    }
    for (const auto& [leader, entry] : mPredictiveMap) {
        uint32_t length = 0;
        while (length < kNumFollowers && entry.followers[length].instance != 0) {
            ++length;
        }
        if (length > 0) {
            ++counts[length - 1];
        }
    }
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kNumFollowers; ++i) {
        sum += counts[i];
    }
    return sum;
}

uint32_t cSceneDBAnimSystem::NumPredictiveTouches() const {
    return mTouches;
}

uint32_t cSceneDBAnimSystem::NumPredictivePurges() const {
    return mPurges;
}

bool cSceneDBAnimSystem::SavePredictiveMapToStream(cIVXOStream& stream) {
    bool written = stream.SetUint32(kPredictiveMapSignature) && stream.SetUint32(kPredictiveMapVersion) &&
                   stream.SetKJCharStr(kPredictiveMapTag) &&
                   stream.SetSint32(static_cast<int32_t>(mPredictiveMap.size())) &&
                   stream.SetSint32(static_cast<int32_t>(kNumFollowers));
    for (auto entry = mPredictiveMap.begin(); written && entry != mPredictiveMap.end(); ++entry) {
        written = WriteID(stream, entry->first);
        // Last position first, so that adding them in stream order rebuilds the list's order.
        for (uint32_t k = kNumFollowers; written && k > 0; --k) {
            written = WriteID(stream, entry->second.followers[k - 1]);
        }
    }
    return written;
}

bool cSceneDBAnimSystem::LoadPredictiveMapFromStream(cIVXIStream& stream) {
    uint32_t signature = 0;
    uint32_t version = 0;
    int32_t entryCount = 0;
    int32_t followersPerEntry = 0;
    cKJString tag;
    if (!stream.GetUint32(signature) || !stream.GetUint32(version) || !stream.GetVXStr(tag) ||
        !stream.GetSint32(entryCount) || !stream.GetSint32(followersPerEntry) || stream.GetError() ||
        entryCount < 0 || followersPerEntry < 0) {
        return false;
    }
    const bool twoWords = version >= kFirstTwoWordVersion;
    const uint64_t idBytes = twoWords ? 8 : 4;
    const uint64_t entryBytes = idBytes * (1 + static_cast<uint64_t>(followersPerEntry));
    const uint64_t remaining = RemainingBytes(stream);
    if (remaining != kUnknownSize && static_cast<uint64_t>(entryCount) * entryBytes > remaining) {
        return false;
    }
    // The pairs are read in full before any is merged, so that a broken stream changes nothing.
    std::vector<std::pair<tAnimID, tAnimID>> pairs;
    for (int32_t entry = 0; entry < entryCount; ++entry) {
        tAnimID leader;
        if (twoWords ? !ReadID(stream, leader) : (!stream.GetUint32(leader.instance) || stream.GetError())) {
            return false;
        }
        for (int32_t k = 0; k < followersPerEntry; ++k) {
            tAnimID follower;
            if (twoWords ? !ReadID(stream, follower)
                         : (!stream.GetUint32(follower.instance) || stream.GetError())) {
                return false;
            }
            if (twoWords) {
                pairs.emplace_back(leader, follower);
            }
        }
    }
    // One-word ids of older streams name no animation of this version: they are read and dropped.
    for (const auto& [leader, follower] : pairs) {
        AddFollowerAnim(leader, follower, nullptr, nullptr);
    }
    return true;
}

} // namespace nVXSceneDBAnim
