/*
 * Reads resource records ahead of need on a worker thread and turns them into resources on the
 * thread that ticks the loader. A request passes from the loader through the logical layer's pool
 * check into the physical layer's request queue; the worker reads it and puts it in the done
 * queue, or in the waiting queue while a record it refers to is loaded. The logical layer's Tick
 * drains the done queue, decompresses, creates the resources and registers or pools them. The
 * loader's recursive lock guards the pool and counters, the physical layer's lock guards the
 * queues, and where both are held the loader's is taken first.
 */
#include "family/persist/QVPersistSpeculativeLoader.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "family/common/QVDependentResourceKeys.h"
#include "family/common/QVPersistSystem.h"
#include "files/KJFastCompression3.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistDBSerialRecord.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceManager.h"

namespace {

constexpr uint32_t kLocalGroup = 0x1C0532FA;
constexpr uint32_t kResourceManagerServiceID = 0x056B906E;
// The leaf types the worker reads raw: texture image data, mesh data blocks, texture mip levels.
constexpr uint32_t kRawTypes[] = {0x1C4A276C, 0xAC4F8687, 0xED534136};
// The largest record the compressor can make; a larger stated size is damage, not data.
constexpr uint32_t kMaxDecompressedSize = 16 * 1024 * 1024 - 1;

bool IsRawType(uint32_t type) {
    return std::find(std::begin(kRawTypes), std::end(kRawTypes), type) != std::end(kRawTypes);
}

// A 0 on either side wins over any number: 500 and 0 give 0, while 500 and 800 give 800.
uint32_t LaterLifetime(uint32_t existing, uint32_t request) {
    return request == 0 || existing == 0 ? 0 : std::max(existing, request);
}

// A read-only record over a block of memory: the raw or decompressed bytes of a preloaded record.
class cPreloadedRecord : public cVXPersistDBSerialRecord {
public:
    static constexpr uint32_t kIID = 0xCDB88C9A;

    cPreloadedRecord(const cVXPersistResourceKey& key, uint32_t length, uint32_t uncompressedSize, bool compressed)
        : cVXPersistDBSerialRecord(key, nullptr, kLittleEndian), mBuffer(new uint8_t[length > 0 ? length : 1]),
          mLength(length), mUncompressedSize(uncompressedSize), mCompressed(compressed) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == kIID) {
            *out = this;
            AddRef();
            return true;
        }
        return cVXPersistDBSerialRecord::QueryInterface(iid, out);
    }

    using cVXPersistDBSerialRecord::GetFieldVoid;
    using cVXPersistDBSerialRecord::SetFieldVoid;
    bool GetFieldVoid(void* buffer, uint32_t size) override {
        // The subtraction cannot wrap, because mPosition never passes mLength: both seeks clamp it
        // and a read moves it only after this check. With length 10 and position 8, a read of 4
        // fails and the position stays at 8. The error flag then stays set, as no method here
        // clears it.
        if (size > mLength - mPosition) {
            mError = true;
            return false;
        }
        std::copy_n(mBuffer.get() + mPosition, size, static_cast<uint8_t*>(buffer));
        mPosition += size;
        return true;
    }
    bool SetFieldVoid(const void*, uint32_t) override {
        mError = true;
        return false;
    }
    uint32_t GetSize() override { return mLength; }
    bool SetSize(uint32_t) override {
        mError = true;
        return false;
    }
    uint32_t GetPosition() override { return mPosition; }
    // Seeking past the end lands on the end and still succeeds; only the next read of a byte or
    // more reports an error.
    bool SeekAbsolute(uint32_t position) override {
        mPosition = std::min(position, mLength);
        return true;
    }
    bool SeekRelative(int32_t distance) override {
        // Worked out in 64 bits so that a step back before the start goes negative and is clamped
        // instead of wrapping: position 3 and distance -5 give 0.
        const int64_t target = std::clamp<int64_t>(int64_t(mPosition) + distance, 0, int64_t(mLength));
        mPosition = uint32_t(target);
        return true;
    }
    bool GetError() override { return mError; }
    bool Close() override {
        // The parent segment is dropped before the base class closes, so the base sees a record
        // that has no segment.
        SetParentSegment(nullptr);
        return cVXPersistDBSerialRecord::Close();
    }
    bool Abort() override {
        SetParentSegment(nullptr);
        return cVXPersistDBSerialRecord::Abort();
    }

    uint8_t* Data() { return mBuffer.get(); }
    uint32_t Length() const { return mLength; }
    uint32_t UncompressedSize() const { return mUncompressedSize; }
    bool IsCompressed() const { return mCompressed; }

private:
    // Not zeroed: the reader fills it whole before the record is used.
    std::unique_ptr<uint8_t[]> mBuffer;
    uint32_t mLength;
    uint32_t mPosition = 0;
    uint32_t mUncompressedSize;
    bool mError = false;
    bool mCompressed;
};

// The result is borrowed: the reference the query added is given back at once, so the pointer
// holds only while the caller keeps `object` alive. The cast has to name the same class whose
// `this` QueryInterface stored, since the pointer travels as void*.
cPreloadedRecord* AsPreloaded(cIVXUnknown* object) {
    void* found = nullptr;
    if (object == nullptr || !object->QueryInterface(cPreloadedRecord::kIID, &found)) {
        return nullptr;
    }
    auto* record = static_cast<cPreloadedRecord*>(found);
    record->Release();
    return record;
}

// Does nothing for null or for an object that is no record, so it can be used on items that hold a
// finished resource.
void CloseRecordOf(cIVXUnknown* object) {
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (object != nullptr && object->QueryInterface(cIVXPersistDBRecord::kIID, record.AsPPVoidParam())) {
        record->Close();
    }
}

} // namespace

uint32_t QVPersistMonotonicMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The sum is made in 64 bits and then cut to 32, so the value starts again from 0 after about
    // 49.7 days. 5 s and 250000000 ns give 5250.
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

// ---- Queue -------------------------------------------------------------------------------------------

void cQVPersistSpeculativeLoaderQueue::MergeQueued(tItem& existing, const tItem& request) {
    // The priority is left alone. In the queue this runs only when the older entry stands ahead
    // with a smaller number, so it already has the stronger one.
    existing.requestTime = request.requestTime;
    existing.lifetime = LaterLifetime(existing.lifetime, request.lifetime);
    existing.handOverLifetime = LaterLifetime(existing.handOverLifetime, request.handOverLifetime);
    // One shared request is enough to make the item shared, and CreateResource will then register
    // it with the manager.
    existing.isPrivate = existing.isPrivate && request.isPrivate;
    existing.follow = existing.follow || request.follow;
    // A parent group of 0 means that no parent is waiting, so such a request must not wipe out a
    // parent already noted.
    if (existing.follow && request.parentKey.group != 0) {
        existing.parentKey = request.parentKey;
    }
}

void cQVPersistSpeculativeLoaderQueue::MergeLoaded(tItem& existing, const tItem& request) {
    // Differs from MergeQueued in that only a 0 in the request gives 0: an existing 0 and a
    // request of 800 become 800 here. Follow and parent are not merged, because the reading they
    // steer is already over.
    existing.handOverLifetime =
        request.handOverLifetime == 0 ? 0 : std::max(existing.handOverLifetime, request.handOverLifetime);
    existing.priority = std::min(existing.priority, request.priority);
    existing.isPrivate = existing.isPrivate && request.isPrivate;
    existing.lifetime = request.lifetime == 0 ? 0 : std::max(existing.lifetime, request.lifetime);
    existing.requestTime = request.requestTime;
}

// Closes the object if it is a record and drops the item's reference. The entry itself stays in
// its list, so callers erase it or let it go afterwards.
void cQVPersistSpeculativeLoaderQueue::CleanupPreload(tItem& item) {
    CloseRecordOf(item.object);
    item.object = nullptr;
}

// Keeps the list in ascending priority, smaller numbers being served first, and puts a new item
// ahead of its equals: a new 2 joining 1, 2, 2, 5 lands right behind the 1. A single pass finds
// both the place and an older entry with the same key. If the older entry comes first the request
// merges into it; otherwise the request is inserted and the older entry is removed.
bool cQVPersistSpeculativeLoaderQueue::RequestPreload(const tItem& item) {
    auto inserted = mItems.end();
    for (auto position = mItems.begin(); position != mItems.end();) {
        if (inserted == mItems.end() && position->priority >= item.priority) {
            // Inserting into a list leaves `position` on the older element, so the new item is not
            // compared with itself, and the walk goes on to look for a duplicate further back.
            inserted = mItems.insert(position, item);
        }
        if (position->key == item.key) {
            if (inserted == mItems.end()) {
                MergeQueued(*position, item);
                return true;
            }
            // The request moved ahead of its older entry, which goes; a parent waiting for the older entry
            // now waits for the new one.
            if (inserted->parentKey.group == 0) {
                inserted->parentKey = position->parentKey;
            }
            CleanupPreload(*position);
            position = mItems.erase(position);
            continue;
        }
        ++position;
    }
    if (inserted == mItems.end()) {
        mItems.push_back(item);
    }
    return true;
}

bool cQVPersistSpeculativeLoaderQueue::AbortPreload(const cVXPersistResourceKey& key, tItem* removed) {
    for (auto position = mItems.begin(); position != mItems.end(); ++position) {
        if (position->key == key) {
            // Cleaned up before it is copied, so `removed` carries no object. It still names the
            // parent, which the physical layer needs to release those waiting for it.
            CleanupPreload(*position);
            if (removed != nullptr) {
                *removed = *position;
            }
            mItems.erase(position);
            return true;
        }
    }
    return false;
}

bool cQVPersistSpeculativeLoaderQueue::IsPreloading(const cVXPersistResourceKey& key) const {
    return std::any_of(mItems.begin(), mItems.end(), [&](const tItem& item) { return item.key == key; });
}

cQVPersistSpeculativeLoaderItem* cQVPersistSpeculativeLoaderQueue::Find(const cVXPersistResourceKey& key) {
    for (tItem& item : mItems) {
        if (item.key == key) {
            return &item;
        }
    }
    return nullptr;
}

bool cQVPersistSpeculativeLoaderQueue::TransferPreload(cQVPersistSpeculativeLoaderQueue& from,
                                                       const cVXPersistResourceKey& key) {
    for (auto position = from.mItems.begin(); position != from.mItems.end(); ++position) {
        if (position->key == key) {
            // Moves the list node itself, so nothing is copied and the item's object keeps its
            // reference. Both queues have to be guarded by the same lock.
            mItems.splice(mItems.end(), from.mItems, position);
            return true;
        }
    }
    return false;
}

void cQVPersistSpeculativeLoaderQueue::SweepExpiredItems(uint32_t now, std::list<tItem>* removed) {
    for (auto position = mItems.begin(); position != mItems.end();) {
        if (QVPersistLifetimeOver(now, position->requestTime, position->lifetime)) {
            CleanupPreload(*position);
            if (removed != nullptr) {
                // The copy has lost its object but keeps its parent key, which Tick uses to
                // release the parents.
                removed->push_back(*position);
            }
            position = mItems.erase(position);
        } else {
            ++position;
        }
    }
}

bool cQVPersistSpeculativeLoaderQueue::GetPreloadItem(tItem& out) {
    if (mItems.empty()) {
        return false;
    }
    out = std::move(mItems.front());
    mItems.pop_front();
    return true;
}

void cQVPersistSpeculativeLoaderQueue::PostponePreloadItem(const tItem& item) {
    // Goes to the back whatever its priority. That suits the waiting and done queues; the request
    // queue is filled through RequestPreload, which keeps its order.
    mItems.push_back(item);
}

void cQVPersistSpeculativeLoaderQueue::Flush() {
    for (tItem& item : mItems) {
        CleanupPreload(item);
    }
    mItems.clear();
}

// ---- Pool --------------------------------------------------------------------------------------------

void cQVPersistSpeculativeLoaderPool::RecordUnknown(const tItem& item) {
    mItems.push_back(item);
}

bool cQVPersistSpeculativeLoaderPool::RetrieveUnknown(const cVXPersistResourceKey& key, cIVXUnknown** out) {
    for (auto position = mItems.begin(); position != mItems.end(); ++position) {
        if (position->key == key) {
            *out = position->object;
            // The caller's reference is added before the erase below, which drops the pool's own
            // and might otherwise destroy the object. An entry can be retrieved once; one without
            // an object is removed too, but reported as not found.
            if (*out != nullptr) {
                (*out)->AddRef();
            }
            mItems.erase(position);
            return *out != nullptr;
        }
    }
    return false;
}

bool cQVPersistSpeculativeLoaderPool::Exists(const cVXPersistResourceKey& key) const {
    return std::any_of(mItems.begin(), mItems.end(), [&](const tItem& item) { return item.key == key; });
}

cQVPersistSpeculativeLoaderItem* cQVPersistSpeculativeLoaderPool::Find(const cVXPersistResourceKey& key) {
    for (tItem& item : mItems) {
        if (item.key == key) {
            return &item;
        }
    }
    return nullptr;
}

bool cQVPersistSpeculativeLoaderPool::Abort(const cVXPersistResourceKey& key) {
    for (auto position = mItems.begin(); position != mItems.end(); ++position) {
        if (position->key == key) {
            mItems.erase(position);
            return true;
        }
    }
    return false;
}

void cQVPersistSpeculativeLoaderPool::Flush() {
    mItems.clear();
}

void cQVPersistSpeculativeLoaderPool::PerformRetention(uint32_t now) {
    // The time runs from the latest request, since MergeLoaded renews requestTime when a pooled
    // key is asked for again.
    mItems.remove_if([&](const tItem& item) { return QVPersistLifetimeOver(now, item.requestTime, item.lifetime); });
}

// ---- Physical layer ----------------------------------------------------------------------------------

bool cQVPersistSpeculativeLoaderPhysicalLayer::Stop() {
    std::lock_guard<std::mutex> lock(mLock);
    // The flag is set under the lock that WaitForWork tests it with, so the worker cannot miss it
    // between its test and its sleep. Signal is called with mLock held, here and in
    // RequestPreload, so it must not take that lock itself.
    mStop = true;
    Signal();
    return true;
}

void cQVPersistSpeculativeLoaderPhysicalLayer::Restart() {
    std::lock_guard<std::mutex> lock(mLock);
    mStop = false;
}

bool cQVPersistSpeculativeLoaderPhysicalLayer::WaitForWork() {
    std::unique_lock<std::mutex> lock(mLock);
    // The condition covers false wake-ups and signals given before the wait began. The signal is
    // not cleared here: Tick does that once no work is left.
    mWork.wait(lock, [&] { return mSignalled || mStop; });
    return !mStop;
}

bool cQVPersistSpeculativeLoaderPhysicalLayer::RequestPreload(const tItem& item) {
    std::lock_guard<std::mutex> lock(mLock);
    // Looks at the item being read and at the done queue first, so that a key already on its way
    // is not read twice. Merging there needs no signal, because it gives the worker nothing new to
    // do.
    if (mInFlight != nullptr && mInFlight->key == item.key) {
        cQVPersistSpeculativeLoaderQueue::MergeQueued(*mInFlight, item);
        return true;
    }
    if (tItem* done = mDone.Find(item.key)) {
        cQVPersistSpeculativeLoaderQueue::MergeLoaded(*done, item);
        return true;
    }
    const bool queued = mRequests.RequestPreload(item);
    Signal();
    return queued;
}

bool cQVPersistSpeculativeLoaderPhysicalLayer::AbortPreload(const cVXPersistResourceKey& key) {
    std::lock_guard<std::mutex> lock(mLock);
    tItem removed;
    if (mRequests.AbortPreload(key, &removed) || mWaiting.AbortPreload(key, &removed)) {
        // A parent that waited for the removed item no longer waits for it.
        ReleaseDependantParents(removed);
        return true;
    }
    // An item in the done queue let its parents go when it got there, so removing it is enough.
    if (mDone.AbortPreload(key)) {
        return true;
    }
    if (mInFlight != nullptr && mInFlight->key == key) {
        // The worker finds the item gone and discards what it loaded.
        ReleaseDependantParents(*mInFlight);
        // The reset comes after the release above, because it destroys the item that call reads.
        mInFlight.reset();
        return true;
    }
    return false;
}

bool cQVPersistSpeculativeLoaderPhysicalLayer::IsPreloading(const cVXPersistResourceKey& key) {
    std::lock_guard<std::mutex> lock(mLock);
    return (mInFlight != nullptr && mInFlight->key == key) || mRequests.IsPreloading(key) ||
           mWaiting.IsPreloading(key) || mDone.IsPreloading(key);
}

void cQVPersistSpeculativeLoaderPhysicalLayer::Flush() {
    std::lock_guard<std::mutex> lock(mLock);
    mRequests.Flush();
    mWaiting.Flush();
    mDone.Flush();
    // A read in progress is not interrupted. The worker later finds that its item is gone and
    // throws the record away.
    mInFlight.reset();
}

// One pass of the worker. Expired and failed requests are skipped within the loop, but the first
// record that loads ends it, and the driver then calls again. The lock is held except while
// segments are searched and records are read or closed. The result is false once Stop was called.
bool cQVPersistSpeculativeLoaderPhysicalLayer::Tick(uint32_t now) {
    std::unique_lock<std::mutex> lock(mLock);
    tItem item;
    while (mManager != nullptr && mRequests.GetPreloadItem(item)) {
        if (QVPersistLifetimeOver(now, item.requestTime, item.lifetime)) {
            ReleaseDependantParents(item);
            continue;
        }
        // The worker keeps its own copies of what it needs while the lock is released; requests that merge
        // into the in-flight item change only the item itself.
        mInFlight = std::make_unique<tItem>(item);
        // Used for comparison only and never followed, since an abort or flush may destroy the
        // item while the lock is released. Only this method sets mInFlight, so an equal pointer
        // afterwards means the same item.
        tItem* const inFlight = mInFlight.get();
        const cVXPersistResourceKey requested = item.key;
        const bool follow = item.follow;
        lock.unlock();

        cVXPersistResourceKey key = requested;
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        if (!mManager->FindDBSegment(key, segment.AsPPTypeParam()) || segment == nullptr) {
            // When no segment has the requested key, the same type and instance are tried once
            // more in this fixed group. The finished item then carries the key that was found, not
            // the one asked for.
            key.group = kLocalGroup;
            mManager->FindDBSegment(key, segment.AsPPTypeParam());
        }
        cKJAutoRefCount<cIVXUnknown> loaded;
        bool readRaw = false;
        if (segment != nullptr) {
            cKJAutoRefCount<cIVXDBSegmentPackedFile> package;
            // Raw bytes are enough when no references have to be followed, and the raw types are
            // leaves without any. Other records that follow must be opened normally, because their
            // reference table could not be read from bytes that may be compressed. Segments that
            // are not packages take the normal way as well.
            if ((!follow || IsRawType(key.type)) &&
                segment->QueryInterface(cIVXDBSegmentPackedFile::kIID, package.AsPPVoidParam())) {
                readRaw = true;
                const int32_t rawSize = package->GetRecordSizeRaw(key);
                // A negative size leaves `loaded` null, which is handled below as a failed load.
                if (rawSize >= 0) {
                    auto* record = new cPreloadedRecord(key, uint32_t(rawSize), segment->GetRecordSize(key),
                                                        package->GetRecordCompressed(key));
                    cKJAutoRefCount<cIVXUnknown> held(static_cast<cIVXPersistDBRecord*>(record));
                    uint32_t length = uint32_t(rawSize);
                    // An empty record counts as loaded without a read. Otherwise the returned size
                    // and the length must both match, or the half-filled buffer is dropped with
                    // `held`.
                    if (rawSize == 0 || (package->ReadRecordRaw(key, record->Data(), length) == rawSize &&
                                         length == uint32_t(rawSize))) {
                        loaded = held;
                    }
                }
            } else {
                cIVXPersistDBRecord* record = nullptr;
                if (segment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead) && record != nullptr) {
                    loaded = static_cast<cIVXUnknown*>(record);
                    // `loaded` has its own reference by now, so the one from OpenRecord is given
                    // back.
                    record->Release();
                }
            }
        }
        // The reference table is read before the lock is taken again: records are read without it.
        std::list<tItem> children;
        bool stillFollows = false;
        if (loaded != nullptr && follow && !readRaw) {
            // The probe is a private copy, since the in-flight item may not be touched without the
            // lock. It carries the key that was found, so the children inherit that group.
            tItem probe = item;
            probe.key = key;
            probe.object = loaded;
            stillFollows = ResolveItemDependencies(probe, children);
        }

        lock.lock();
        // False after an abort or flush during the read; the record is then closed further down
        // and reaches no queue.
        if (mInFlight.get() == inFlight && loaded != nullptr) {
            tItem done = std::move(*mInFlight);
            mInFlight.reset();
            done.key = key;
            done.object = loaded;
            // The flag is read from the item again, because a request merged during the read may
            // have switched it on. Where it is cleared below, CreateResource will not ask for
            // dependent resources of this item.
            if (readRaw || !done.follow) {
                done.follow = false;
                mDone.PostponePreloadItem(done);
                ReleaseDependantParents(done);
            } else if (stillFollows) {
                // Children go ahead of everything of their priority; the last one names the parent and is
                // served first.
                for (tItem& child : children) {
                    // Each child is put ahead of its equals, so new children A, B and C of one
                    // priority end up as C, B, A. C, which names the parent, is read first, and
                    // the parent does not wait for A and B.
                    mRequests.RequestPreload(child);
                }
                mWaiting.PostponePreloadItem(done);
            } else {
                done.follow = false;
                mDone.PostponePreloadItem(done);
                ReleaseDependantParents(done);
            }
            break;
        }
        if (mInFlight.get() == inFlight) {
            // Parents are released on failure too; otherwise they would sit in the waiting queue
            // until their lifetime ran out.
            tItem failed = std::move(*mInFlight);
            mInFlight.reset();
            ReleaseDependantParents(failed);
        }
        // The record is closed and released without the lock, so that requests are not held up
        // meanwhile. The loop then looks at the queue afresh, as it may have changed.
        lock.unlock();
        CloseRecordOf(loaded);
        loaded = nullptr;
        lock.lock();
    }
    // A waiting item that expires may itself be what another one waits for, so its parents are
    // moved on to the done queue.
    std::list<tItem> expired;
    mWaiting.SweepExpiredItems(now, &expired);
    for (const tItem& gone : expired) {
        ReleaseDependantParents(gone);
    }
    // While either queue holds an item the signal stays on and WaitForWork lets the worker
    // straight through, which also keeps the expiry check above running for waiting items.
    if (mRequests.IsEmpty() && mWaiting.IsEmpty()) {
        mSignalled = false;
    }
    return !mStop;
}

// Reads the reference table at the record's current position and makes a request for each entry.
// It works without the lock, so it must touch only its arguments. False means there is nothing to
// wait for.
bool cQVPersistSpeculativeLoaderPhysicalLayer::ResolveItemDependencies(tItem& item, std::list<tItem>& children) {
    cKJAutoRefCount<cIVXPersistDBSerialRecord> record;
    if (!item.object->QueryInterface(cIVXPersistDBSerialRecord::kIID, record.AsPPVoidParam())) {
        return false;
    }
    const uint32_t start = record->GetPosition();
    uint32_t count = 0;
    uint32_t version = 0;
    bool ok = record->GetFieldUint32(count);
    // A first word with its upper 16 bits all set is a version mark, not a count. 0xFFFF0001 and
    // then 2 mean version 1 with two entries of four words; a plain 3 means version 0 with three
    // entries of three words.
    if (ok && (count >> 16) == 0xFFFF) {
        version = count & 0xFFFF;
        ok = record->GetFieldUint32(count);
    }
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint32_t unused = 0;
        uint32_t instance = 0;
        uint32_t second = 0;
        uint32_t type = 0;
        ok = record->GetFieldUint32(unused) && record->GetFieldUint32(instance) &&
             (version < 1 || record->GetFieldUint32(second)) && record->GetFieldUint32(type);
        // Reading stops at the first entry that is cut short, and the children read whole before
        // it are kept.
        if (!ok) {
            break;
        }
        tItem child;
        // The group is the parent's and is not taken from the table. Times and priority are
        // inherited as well, so the children expire together with the parent's original request.
        child.key = cVXPersistResourceKey(type, item.key.group, instance, second);
        child.requestTime = item.requestTime;
        child.priority = item.priority;
        child.lifetime = item.lifetime;
        child.handOverLifetime = item.handOverLifetime;
        child.follow = true;
        children.push_back(child);
    }
    // The factory reads this same record later, so it has to find it at the place where the table
    // begins.
    record->SeekAbsolute(start);
    if (children.empty()) {
        return false;
    }
    // Only the last child names the parent: queued ahead of its siblings of the same priority it is served
    // first, and once it is done (or fails) the parent is released.
    children.back().parentKey = item.key;
    return true;
}

// Moves a whole chain of waiting items to the done queue: if C names B and B names A, finishing C
// moves B and then A. A moved item is no longer found in the waiting queue, so keys that name each
// other in a circle still end the loop. The caller must hold the lock.
void cQVPersistSpeculativeLoaderPhysicalLayer::ReleaseDependantParents(const tItem& item) {
    cVXPersistResourceKey parent = item.parentKey;
    while (parent.group != 0) {
        tItem* waiting = mWaiting.Find(parent);
        if (waiting == nullptr) {
            break;
        }
        const cVXPersistResourceKey next = waiting->parentKey;
        mDone.TransferPreload(mWaiting, parent);
        parent = next;
    }
}

bool cQVPersistSpeculativeLoaderPhysicalLayer::GetPreloadedItem(uint32_t now, tItem& out) {
    std::lock_guard<std::mutex> lock(mLock);
    tItem item;
    while (mDone.GetPreloadItem(item)) {
        // The hand-over lifetime applies here, not the lifetime the worker checked before reading.
        // Items given up at this point count as misses, and the loop goes on to the next one.
        if (QVPersistLifetimeOver(now, item.requestTime, item.handOverLifetime) || item.object == nullptr) {
            cQVPersistSpeculativeLoaderQueue::CleanupPreload(item);
            if (mOwner != nullptr) {
                mOwner->RecordMiss();
            }
            continue;
        }
        out = std::move(item);
        return true;
    }
    return false;
}

void cQVPersistSpeculativeLoaderPhysicalLayer::PostponePreloadedItem(const tItem& item) {
    std::lock_guard<std::mutex> lock(mLock);
    mDone.PostponePreloadItem(item);
}

// The counts and flags returned by this and the next methods are snapshots: the worker may change
// them as soon as the lock is released.
size_t cQVPersistSpeculativeLoaderPhysicalLayer::RequestCount() {
    std::lock_guard<std::mutex> lock(mLock);
    return mRequests.GetCount();
}

size_t cQVPersistSpeculativeLoaderPhysicalLayer::WaitingCount() {
    std::lock_guard<std::mutex> lock(mLock);
    return mWaiting.GetCount();
}

size_t cQVPersistSpeculativeLoaderPhysicalLayer::DoneCount() {
    std::lock_guard<std::mutex> lock(mLock);
    return mDone.GetCount();
}

bool cQVPersistSpeculativeLoaderPhysicalLayer::IsSignalled() {
    std::lock_guard<std::mutex> lock(mLock);
    return mSignalled;
}

bool cQVPersistSpeculativeLoaderPhysicalLayer::IsInFlight(const cVXPersistResourceKey& key) {
    std::lock_guard<std::mutex> lock(mLock);
    return mInFlight != nullptr && mInFlight->key == key;
}

// Copies the keys in the order they will be served, so the caller can walk them without the lock.
std::list<cVXPersistResourceKey> cQVPersistSpeculativeLoaderPhysicalLayer::RequestKeys() {
    std::lock_guard<std::mutex> lock(mLock);
    std::list<cVXPersistResourceKey> keys;
    for (const tItem& item : mRequests.Items()) {
        keys.push_back(item.key);
    }
    return keys;
}

// ---- Logical layer -----------------------------------------------------------------------------------

bool cQVPersistSpeculativeLoaderLogicalLayer::RequestPreload(const tItem& item) {
    // A resource already in the pool only has its times and flags renewed; the record is not read
    // again.
    if (tItem* pooled = mPool.Find(item.key)) {
        cQVPersistSpeculativeLoaderQueue::MergeLoaded(*pooled, item);
        return true;
    }
    return mPhysical->RequestPreload(item);
}

// True means the item was decompressed and put back in the done queue, so the caller must not
// create it now. False means either that there was nothing to decompress, with the object
// untouched, or that it failed, with the object null.
bool cQVPersistSpeculativeLoaderLogicalLayer::Decompress(tItem& item) {
    cPreloadedRecord* raw = AsPreloaded(item.object);
    if (raw == nullptr || !raw->IsCompressed()) {
        return false;
    }
    const uint32_t size = raw->UncompressedSize();
    // Checked before the buffer is allocated, so a damaged size cannot ask for more than 16777215
    // bytes.
    if (size <= kMaxDecompressedSize) {
        auto* record = new cPreloadedRecord(item.key, size, size, false);
        cKJAutoRefCount<cIVXUnknown> held(static_cast<cIVXPersistDBRecord*>(record));
        cKJFastCompression3 compressor;
        uint32_t length = 0;
        // Output shorter than the stated size is refused, because the new buffer is not zeroed and
        // its tail would hold leftovers.
        if (compressor.DecompressData(raw->Data(), raw->Length(), record->Data(), size, length) && length == size) {
            CloseRecordOf(item.object);
            item.object = held;
            // Goes to the back of the done queue and is created when it comes up again, possibly
            // in a later tick. Its hand-over lifetime is checked once more then.
            mPhysical->PostponePreloadedItem(item);
            return true;
        }
    }
    // The bytes are still compressed: they never reach a factory. The request counts as a miss.
    CloseRecordOf(item.object);
    item.object = nullptr;
    if (mOwner != nullptr) {
        mOwner->RecordMiss();
    }
    return false;
}

void cQVPersistSpeculativeLoaderLogicalLayer::CreateResource(tItem& item, uint32_t now) {
    (void)now;
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    // A failed Decompress leaves the object null, and such an item ends here.
    if (item.object == nullptr ||
        !item.object->QueryInterface(cIVXPersistDBRecord::kIID, record.AsPPVoidParam())) {
        return;
    }
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    cKJAutoRefCount<cIVXPersistResource> resource;
    if (mManager != nullptr && mManager->FindObjectFactory(item.key, factory.AsPPTypeParam()) && factory != nullptr &&
        factory->CreateInstance(record, cIVXPersistResource::kIID, resource.AsPPVoidParam(), 0, nullptr) &&
        resource != nullptr) {
        resource->SetKey(item.key);
        // Closed only after the factory has read from it; when no resource could be made, the
        // close at the end of the method does it instead.
        record->Close();
        record = nullptr;
        item.object = static_cast<cIVXUnknown*>(resource);
        // A private resource is not registered, so the pool is the only way to reach it. A shared
        // one with a hand-over lifetime is both pooled and registered, and one without is only
        // registered.
        if (item.isPrivate || item.handOverLifetime != 0) {
            mPool.RecordUnknown(item);
        }
        if (!item.isPrivate) {
            mManager->RegisterResource(item.key, resource);
        }
        if (item.follow) {
            cKJAutoRefCount<cIQVDependentResourceKeys> dependents;
            cIVXFrameWork* framework = KJGetFramework();
            cVXPersistResourceKeyList keys;
            if (framework != nullptr &&
                framework->GetSystemService(cIQVDependentResourceKeys::kServiceID, cIQVDependentResourceKeys::kIID,
                                            dependents.AsPPVoidParam()) &&
                dependents != nullptr && dependents->GetDependentResourceKeyList(resource, keys)) {
                for (const cVXPersistResourceKey& key : keys) {
                    if (mSystem != nullptr) {
                        mSystem->RequestPreload(key, 0, item.lifetime, false, false);
                    } else if (mOwner != nullptr) {
                        // Runs inside the loader's Tick with its lock held, and RequestPreload
                        // takes that lock again, which is why it has to be recursive. Priority 0
                        // puts the key at the front of the request queue, and no further
                        // references are followed from it.
                        mOwner->RequestPreload(key, false, false, 0, item.lifetime, item.lifetime);
                    }
                }
            }
        }
        return;
    }
    record->Close();
}

void cQVPersistSpeculativeLoaderLogicalLayer::Tick(uint32_t now, uint32_t budget) {
    const auto start = std::chrono::steady_clock::now();
    uint32_t allowed = kMaxItemsPerTick;
    tItem item;
    while (allowed > 0 && mPhysical->GetPreloadedItem(now, item)) {
        // Decompressed items use up neither the item allowance nor a time check, since they come
        // round again to be created.
        if (Decompress(item)) {
            item = tItem();
            continue;
        }
        --allowed;
        CreateResource(item, now);
        item = tItem();
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Tested after an item is handled, so a tick gets at least one done even when the budget
        // is already spent.
        if (elapsed > budget) {
            break;
        }
    }
    mPool.PerformRetention(now);
}

// ---- Loader ------------------------------------------------------------------------------------------

cQVPersistSpeculativeLoader::~cQVPersistSpeculativeLoader() {
    // The worker uses members of this object, and destroying a std::thread that was not joined
    // ends the program.
    Shutdown();
}

bool cQVPersistSpeculativeLoader::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != cIQVPersistSpeculativeLoader::kIID)) {
        return false;
    }
    *out = static_cast<cIQVPersistSpeculativeLoader*>(this);
    AddRef();
    return true;
}

uint32_t cQVPersistSpeculativeLoader::AddRef() {
    return ++mRefCount;
}

uint32_t cQVPersistSpeculativeLoader::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Prepare passes these pointers on to the layers, so a change made after Init does not reach them
// until Prepare runs again. Init looks up the manager itself only when none was set.
void cQVPersistSpeculativeLoader::SetServices(cIVXPersistResourceManager* manager, cIQVPersistSystem* system) {
    mManager = manager;
    mSystem = system;
}

bool cQVPersistSpeculativeLoader::Init() {
    if (mStarted) {
        return true;
    }
    if (mManager == nullptr) {
        cIVXFrameWork* framework = KJGetFramework();
        void* found = nullptr;
        if (framework != nullptr &&
            framework->GetSystemService(kResourceManagerServiceID, cIVXPersistResourceManager::kIID, &found) &&
            found != nullptr) {
            // The framework keeps the service alive; the loader does not hold it.
            mManager = static_cast<cIVXPersistResourceManager*>(found);
            mManager->Release();
        }
    }
    // The layers are connected before the thread starts, so the worker finds its manager. Restart
    // clears the stop flag that an earlier Shutdown left set; without it the new thread would end
    // at once.
    Prepare();
    mPhysical.Restart();
    mThread = std::thread([this] {
        // The platform takes at most 15 bytes of a name.
        char name[16] = {};
        // Exactly 15 characters are read, so kThreadName must have at least that many, counting
        // its ending zero. The last byte of `name` stays zero.
        std::copy_n(kThreadName, 15, name);
        ::pthread_setname_np(::pthread_self(), name);
        physicalLayerDriver(&mPhysical);
    });
    mStarted = true;
    return true;
}

void cQVPersistSpeculativeLoader::Prepare() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mHits = 0;
    mMisses = 0;
    mLateRequests = 0;
    mUnrequestedReads = 0;
    mPhysical.SetResourceManager(mManager);
    mLogical.SetChainedLayer(&mPhysical);
    mLogical.SetServices(mManager, mSystem);
    mPhysical.SetOwner(this);
    mLogical.SetOwner(this);
}

uint32_t cQVPersistSpeculativeLoader::physicalLayerDriver(void* context) {
    auto* physical = static_cast<cQVPersistSpeculativeLoaderPhysicalLayer*>(context);
    if (physical == nullptr) {
        return uint32_t(-1);
    }
    // Either call returns false after a stop, so the thread ends whether it was asleep or working.
    while (physical->WaitForWork() && physical->Tick(QVPersistMonotonicMilliseconds())) {
    }
    return 0;
}

bool cQVPersistSpeculativeLoader::Shutdown() {
    if (!mStarted) {
        return true;
    }
    // The order matters: the worker is stopped and joined before the flush, so it cannot add an
    // item to queues already emptied. The loader's lock is not held while joining.
    mPhysical.Stop();
    mThread.join();
    mStarted = false;
    Flush();
    return true;
}

bool cQVPersistSpeculativeLoader::RequestPreload(const cVXPersistResourceKey& key, bool isPrivate, bool follow,
                                                 uint32_t priority, uint32_t lifetime, uint32_t handOverLifetime) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // A registered resource needs no loading, so the request succeeds without being queued.
    if (mManager != nullptr && mManager->HasRegisteredResource(key)) {
        return true;
    }
    cQVPersistSpeculativeLoaderItem item;
    item.key = key;
    // Both lifetimes count from this moment, including the time spent in the queues.
    item.requestTime = QVPersistMonotonicMilliseconds();
    item.priority = priority;
    item.lifetime = lifetime;
    item.handOverLifetime = handOverLifetime;
    item.isPrivate = isPrivate;
    item.follow = follow;
    return mLogical.RequestPreload(item);
}

bool cQVPersistSpeculativeLoader::AbortPreload(const cVXPersistResourceKey& key) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The pool is searched only when the physical layer had nothing under this key.
    return mPhysical.AbortPreload(key) || mLogical.AbortPreload(key);
}

bool cQVPersistSpeculativeLoader::IsPreloaded(const cVXPersistResourceKey& key) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return (mManager != nullptr && mManager->HasRegisteredResource(key)) || mLogical.IsPreloaded(key);
}

bool cQVPersistSpeculativeLoader::IsPreloading(const cVXPersistResourceKey& key) {
    // Covers every stage up to the done queue, so a record that is read but not yet made into a
    // resource still counts as loading. IsPreloaded answers for the stages after that.
    return mPhysical.IsPreloading(key);
}

bool cQVPersistSpeculativeLoader::GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                                     uint32_t creationNumber, cIVXUnknown* outer, bool* found) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    cKJAutoRefCount<cIVXUnknown> object;
    const bool pooled = mLogical.GetPreloadedUnknown(key, object.AsPPTypeParam());
    if (found != nullptr) {
        *found = pooled;
    }
    // The pool has already given its entry up, so a second call for the same key goes on to the
    // manager. A hit is counted even if the object lacks the wanted interface and the result is
    // false.
    if (pooled) {
        ++mHits;
        return object->QueryInterface(iid, out);
    }
    // The resource is about to be read directly, so a preload still under way is cancelled.
    // Finding one counts as a late request, finding none as an unrequested read.
    if (AbortPreload(key)) {
        ++mLateRequests;
    } else {
        ++mUnrequestedReads;
    }
    return mManager != nullptr && mManager->GetPrivateResource(key, iid, out, creationNumber, outer);
}

uint32_t cQVPersistSpeculativeLoader::GetBudget() const {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mTimerRunning) {
        return 10;
    }
    // A fifth of the smoothed frame time in milliseconds, kept between 5 and 100: a frame time of
    // 33 gives 6, and 16 gives 3, which is raised to 5. Before the first frame has been timed, 10
    // is used.
    const uint32_t budget = uint32_t(0.2f * mFrameTime);
    return std::clamp<uint32_t>(budget, 5, 100);
}

void cQVPersistSpeculativeLoader::Tick() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto now = std::chrono::steady_clock::now();
    if (mTimerRunning) {
        const float elapsed = float(std::chrono::duration_cast<std::chrono::microseconds>(now - mFrameStart).count()) / 1000.0f;
        // Moves the average by a thousandth of the difference, so one slow frame hardly counts: 30
        // with a frame of 130 becomes 30.1.
        mFrameTime += 0.001f * (elapsed - mFrameTime);
    }
    const uint32_t budget = GetBudget();
    TickAt(QVPersistMonotonicMilliseconds(), budget);
    mTimerRunning = true;
    // Taken after the work, so the measured time runs from the end of one tick to the start of the
    // next and leaves the loader's own work out.
    mFrameStart = std::chrono::steady_clock::now();
}

void cQVPersistSpeculativeLoader::TickAt(uint32_t now, uint32_t budget) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Clamped again, because callers may come here directly with a budget of their own.
    mLogical.Tick(now, std::clamp<uint32_t>(budget, 5, 100));
}

void cQVPersistSpeculativeLoader::Flush() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mPhysical.Flush();
    mLogical.Flush();
}

bool cQVPersistSpeculativeLoader::GetPerformanceCounters(uint32_t& hits, uint32_t& misses, uint32_t& lateRequests,
                                                         uint32_t& unrequestedReads) {
    // The four values are copied under one lock, so they belong together. They count from the last
    // Prepare, which sets them to 0.
    std::lock_guard<std::recursive_mutex> lock(mLock);
    hits = mHits;
    misses = mMisses;
    lateRequests = mLateRequests;
    unrequestedReads = mUnrequestedReads;
    return true;
}

cIVXUnknown* VXCOM_CreatecQVPersistSpeculativeLoader() {
    return static_cast<cIQVPersistSpeculativeLoader*>(new cQVPersistSpeculativeLoader());
}

uint32_t VXCOM_cQVPersistSpeculativeLoaderCLSID() {
    return cQVPersistSpeculativeLoader::kCLSID;
}
