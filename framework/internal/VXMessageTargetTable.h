#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "system/KJCriticalSection.h"

namespace vx::framework {

// The registration side shared by both message servers: the table from message type to the targets
// registered for it (in registration order, each at most once per type, one reference each), the send depth
// and the list of registrations deferred while the table is being walked or changed.
//
// Everything runs under the table's own recursive lock. A registration that arrives on the thread that is
// walking or changing the table (from a target's AddRef during a copy, say) is recorded and applied when the
// walk ends. References that the table gives up are released after its lock is left, so no target's
// destructor ever runs under the lock.
//
// A send copies the targets and calls them without the lock. Before each call it asks IsStillRegistered, so
// a target removed after the copy was taken (by an earlier target, or by another thread) is not called.
template <typename Target> class cMessageTargetTable {
public:
    using Held = cKJAutoRefCount<Target>;

    struct Delivery {
        Held target;
        // The type whose list the target was copied from (0 for the every-type list).
        uint32_t listType;
    };

    // The targets of one send. Its list comes from a small per-thread pool, so that a send does not allocate;
    // sends nested inside a delivery take lists of their own.
    struct Snapshot {
        Snapshot() : deliveries(TakeSpareList()) {}
        ~Snapshot() {
            deliveries.clear();
            GiveBackSpareList(std::move(deliveries));
        }
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

        std::vector<Delivery> deliveries;
        uint64_t removalStamp = 0;
    };

    cMessageTargetTable() = default;
    cMessageTargetTable(const cMessageTargetTable&) = delete;
    cMessageTargetTable& operator=(const cMessageTargetTable&) = delete;
    ~cMessageTargetTable() { Clear(); }

    // Applies the deferred registrations, then copies the targets of `type` and, when `everyTypeToo` is true
    // and `type` is not 0, those of type 0 after them.
    void Collect(uint32_t type, bool everyTypeToo, Snapshot& snapshot) {
        std::vector<Held> released;
        cKJLock lock(mLock);
        ApplyDeferredNow(released);
        ++mSendDepth;
        snapshot.removalStamp = mRemovalCount.load(std::memory_order_relaxed);
        auto typed = mTable.find(type);
        auto everyType = everyTypeToo && type != 0 ? mTable.find(0) : mTable.end();
        // Reserved up front: growing would copy every holder, an AddRef and a Release each.
        snapshot.deliveries.reserve((typed != mTable.end() ? typed->second.size() : 0) +
                                    (everyType != mTable.end() ? everyType->second.size() : 0));
        CopyList(typed, snapshot);
        CopyList(everyType, snapshot);
        --mSendDepth;
    }

    // False when the delivery's target has been taken off its list since the snapshot was made, counting
    // removals that are still deferred. Costs one atomic load while nothing was removed.
    bool IsStillRegistered(const Snapshot& snapshot, const Delivery& delivery) {
        if (mRemovalCount.load(std::memory_order_acquire) == snapshot.removalStamp) {
            return true;
        }
        cKJLock lock(mLock);
        bool registered = false;
        auto found = mTable.find(delivery.listType);
        if (found != mTable.end()) {
            registered = Contains(found->second, delivery.target);
        }
        for (const Deferred& record : mDeferred) {
            if (record.target == delivery.target && record.type == delivery.listType) {
                registered = record.add;
            }
        }
        return registered;
    }

    // Registers (`add` true) or unregisters the target for the type. Adding a target already in the list or
    // removing one that is not there changes nothing.
    void Register(Target* target, uint32_t type, bool add) {
        if (target == nullptr) {
            return;
        }
        std::vector<Held> released;
        cKJLock lock(mLock);
        if (!add) {
            mRemovalCount.fetch_add(1, std::memory_order_release);
        }
        if (mSendDepth > 0) {
            // A deferred addition keeps its target alive until it is applied; a deferred removal holds no
            // reference, since it may come from a target's own destructor.
            mDeferred.push_back(Deferred{add, target, add ? Held(target) : Held(), type});
            return;
        }
        ++mSendDepth;
        Apply(add, target, type, released);
        --mSendDepth;
        DrainDeferred(released);
    }

    // Drops every registration and every deferred record.
    void Clear() {
        std::unordered_map<uint32_t, std::vector<Held>> table;
        std::vector<Deferred> deferred;
        cKJLock lock(mLock);
        mRemovalCount.fetch_add(1, std::memory_order_release);
        mSendDepth = 0;
        table.swap(mTable);
        deferred.swap(mDeferred);
    }

    // The number of targets registered for the type.
    uint32_t TargetCount(uint32_t type) {
        cKJLock lock(mLock);
        auto found = mTable.find(type);
        return found == mTable.end() ? 0 : static_cast<uint32_t>(found->second.size());
    }

private:
    struct Deferred {
        bool add;
        Target* target;
        // Set for additions only.
        Held keepAlive;
        uint32_t type;
    };

    static bool Contains(const std::vector<Held>& list, Target* target) {
        return std::find(list.begin(), list.end(), target) != list.end();
    }

    using Table = std::unordered_map<uint32_t, std::vector<Held>>;

    static constexpr size_t kSpareLists = 4;
    static constexpr size_t kLargestSpareList = 1024;

    static std::vector<std::vector<Delivery>>& SpareLists() {
        thread_local std::vector<std::vector<Delivery>> sSpare;
        return sSpare;
    }
    static std::vector<Delivery> TakeSpareList() {
        std::vector<std::vector<Delivery>>& spare = SpareLists();
        if (spare.empty()) {
            return {};
        }
        std::vector<Delivery> list = std::move(spare.back());
        spare.pop_back();
        return list;
    }
    static void GiveBackSpareList(std::vector<Delivery>&& list) {
        std::vector<std::vector<Delivery>>& spare = SpareLists();
        if (spare.size() < kSpareLists && list.capacity() <= kLargestSpareList) {
            spare.push_back(std::move(list));
        }
    }

    void CopyList(typename Table::const_iterator list, Snapshot& snapshot) const {
        if (list == mTable.end()) {
            return;
        }
        for (const Held& target : list->second) {
            snapshot.deliveries.push_back(Delivery{target, list->first});
        }
    }

    // Lock held and send depth raised by the caller. The given-up references go to `released`.
    void Apply(bool add, Target* target, uint32_t type, std::vector<Held>& released) {
        if (add) {
            std::vector<Held>& list = mTable[type];
            if (!Contains(list, target)) {
                list.emplace_back(target);
            }
            return;
        }
        auto found = mTable.find(type);
        if (found == mTable.end()) {
            return;
        }
        std::vector<Held>& list = found->second;
        auto entry = std::find(list.begin(), list.end(), target);
        if (entry == list.end()) {
            return;
        }
        released.push_back(*entry);
        list.erase(entry);
        if (list.empty()) {
            mTable.erase(found);
        }
    }

    // Applies the deferred records directly, including any that the application itself defers. Skipped while
    // a walk or change of the table is under way on this thread.
    void ApplyDeferredNow(std::vector<Held>& released) {
        if (mSendDepth > 0) {
            return;
        }
        ++mSendDepth;
        while (!mDeferred.empty()) {
            std::vector<Deferred> records;
            records.swap(mDeferred);
            for (Deferred& record : records) {
                Apply(record.add, record.target, record.type, released);
                if (record.keepAlive != nullptr) {
                    released.push_back(record.keepAlive);
                }
            }
        }
        --mSendDepth;
    }

    // Applies, one at a time, the records deferred during a direct change. The flag keeps the registrations
    // made from here from starting the same loop again.
    void DrainDeferred(std::vector<Held>& released) {
        if (mDraining || mSendDepth != 0) {
            return;
        }
        mDraining = true;
        while (!mDeferred.empty()) {
            Deferred record = mDeferred.front();
            mDeferred.erase(mDeferred.begin());
            ++mSendDepth;
            Apply(record.add, record.target, record.type, released);
            --mSendDepth;
            if (record.keepAlive != nullptr) {
                released.push_back(record.keepAlive);
            }
        }
        mDraining = false;
    }

    cKJCriticalSection mLock;
    // Above zero while this thread walks or changes the table under the lock.
    int32_t mSendDepth = 0;
    bool mDraining = false;
    std::vector<Deferred> mDeferred;
    Table mTable;
    // Raised by every removal request, so that a send can tell cheaply whether its copy may be stale.
    std::atomic<uint64_t> mRemovalCount{0};
};

} // namespace vx::framework
