#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace vx::framework {

// The registration side shared by both message servers: for each message type the targets registered for
// it, in registration order, each at most once per type, with one reference per registration.
//
// The whole table is an immutable version. A change builds the next version under the writers' lock and
// publishes it in one atomic exchange; a send takes the current version without a lock and without copying
// it, and walks its lists while other threads (or the targets themselves) register and unregister. No
// target is ever called, added or released under the lock, so a target may register or unregister from
// any of its calls, including its AddRef during a send.
//
// A version is reached through one 64-bit word holding its address and the number of sends that took it
// while it was current. A send that lets go while its version is still current takes its count back out of
// the word; otherwise it counts down on the version itself, to which the writer who replaced it has added
// the word's count. Versions are freed oldest first (each one holds its successor), so the reference of a
// removed target, given back when the last version that lists it goes away, is never given back while an
// older version that lists it may still be walked.
template <typename Target> class cMessageReceiverTable {
public:
    // One send's hold on a version: the targets of its type, and those of type 0 when asked for.
    struct Send {
        const std::vector<Target*>* typed = nullptr;
        const std::vector<Target*>* everyType = nullptr;
        uint32_t type = 0;
        uint64_t removalStamp = 0;
        void* version = nullptr;
    };

    cMessageReceiverTable() { mWord.store(Pack(new Version(1), 0), std::memory_order_release); }
    cMessageReceiverTable(const cMessageReceiverTable&) = delete;
    cMessageReceiverTable& operator=(const cMessageReceiverTable&) = delete;
    ~cMessageReceiverTable() {
        Clear();
        const uint64_t last = mWord.exchange(0, std::memory_order_acq_rel);
        Settle(Unpack(last), Count(last));
    }

    // Takes the current version and the lists of `type` and, when `everyTypeToo` is true and `type` is not
    // 0, of type 0. Every Begin is matched by one End.
    void Begin(uint32_t type, bool everyTypeToo, Send& send) {
        send.removalStamp = mRemovalCount.load(std::memory_order_acquire);
        Version* version = Unpack(mWord.fetch_add(kOneSend, std::memory_order_acq_rel));
        send.version = version;
        send.type = type;
        send.typed = version->Find(type);
        send.everyType = everyTypeToo && type != 0 ? version->Find(0) : nullptr;
    }

    // False when the target has been taken off the list of `listType` since the send began. One atomic
    // load while nothing was removed.
    bool IsStillRegistered(const Send& send, Target* target, uint32_t listType) {
        if (mRemovalCount.load(std::memory_order_acquire) == send.removalStamp) {
            return true;
        }
        Send now;
        Begin(listType, false, now);
        const bool registered = now.typed != nullptr && Contains(*now.typed, target);
        End(now);
        return registered;
    }

    void End(Send& send) {
        auto* version = static_cast<Version*>(send.version);
        send.version = nullptr;
        uint64_t word = mWord.load(std::memory_order_acquire);
        while (Unpack(word) == version) {
            if (mWord.compare_exchange_weak(word, word - kOneSend, std::memory_order_acq_rel,
                                            std::memory_order_acquire)) {
                return;
            }
        }
        // Replaced meanwhile: the writer moved this send's count onto the version.
        if (version->sends.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Drop(version);
        }
    }

    // Registers (`add` true) or unregisters the target for the type. Adding a target already in the list or
    // removing one that is not there changes nothing.
    void Register(Target* target, uint32_t type, bool add) {
        if (target == nullptr) {
            return;
        }
        // The reference for a new registration is taken before the lock, and handed back after it when the
        // target turns out to be there already.
        if (add) {
            target->AddRef();
        }
        Version* replaced = nullptr;
        uint64_t word = 0;
        bool changed = false;
        {
            std::lock_guard<std::mutex> lock(mWriters);
            Version* current = Unpack(mWord.load(std::memory_order_acquire));
            const std::vector<Target*>* list = current->Find(type);
            const bool present = list != nullptr && Contains(*list, target);
            if (present != add) {
                auto* next = new Version(2);
                next->lists = current->lists;
                if (add) {
                    next->Add(type, target);
                } else {
                    next->Remove(type, target);
                    current->released.push_back(target);
                }
                current->successor = next;
                word = mWord.exchange(Pack(next, 0), std::memory_order_acq_rel);
                replaced = current;
                changed = true;
                if (!add) {
                    mRemovalCount.fetch_add(1, std::memory_order_acq_rel);
                }
            }
        }
        if (add && !changed) {
            target->Release();
        }
        if (replaced != nullptr) {
            Settle(replaced, Count(word));
        }
    }

    // Drops every registration; their references are given back once no send walks them any more.
    void Clear() {
        Version* replaced = nullptr;
        uint64_t word = 0;
        {
            std::lock_guard<std::mutex> lock(mWriters);
            Version* current = Unpack(mWord.load(std::memory_order_acquire));
            auto* next = new Version(2);
            for (const auto& entry : current->lists) {
                current->released.insert(current->released.end(), entry.second.begin(), entry.second.end());
            }
            current->successor = next;
            word = mWord.exchange(Pack(next, 0), std::memory_order_acq_rel);
            replaced = current;
            mRemovalCount.fetch_add(1, std::memory_order_acq_rel);
        }
        Settle(replaced, Count(word));
    }

private:
    using List = std::pair<uint32_t, std::vector<Target*>>;

    struct Version {
        explicit Version(int32_t holds) : holds(holds) {}

        typename std::vector<List>::iterator Locate(uint32_t type) {
            return std::lower_bound(lists.begin(), lists.end(), type,
                                    [](const List& list, uint32_t wanted) { return list.first < wanted; });
        }
        typename std::vector<List>::const_iterator Locate(uint32_t type) const {
            return std::lower_bound(lists.begin(), lists.end(), type,
                                    [](const List& list, uint32_t wanted) { return list.first < wanted; });
        }
        const std::vector<Target*>* Find(uint32_t type) const {
            auto found = Locate(type);
            return found != lists.end() && found->first == type ? &found->second : nullptr;
        }
        void Add(uint32_t type, Target* target) {
            auto found = Locate(type);
            if (found == lists.end() || found->first != type) {
                found = lists.insert(found, List{type, {}});
            }
            found->second.push_back(target);
        }
        void Remove(uint32_t type, Target* target) {
            auto found = Locate(type);
            std::vector<Target*>& list = found->second;
            list.erase(std::find(list.begin(), list.end(), target));
            if (list.empty()) {
                lists.erase(found);
            }
        }

        // Sorted by type; a type is listed only while it has targets.
        std::vector<List> lists;
        // Sends still holding this version once it was replaced, less those that let go; settles at 0.
        std::atomic<int64_t> sends{0};
        // Two while both the sends and the predecessor still hold the version, one for the first version.
        std::atomic<int32_t> holds;
        Version* successor = nullptr;
        // Registration references to give back when this version goes.
        std::vector<Target*> released;
    };

    // User-space addresses fit in 48 bits here; the other 16 count the sends holding the current version at
    // one moment, nested sends included.
    static constexpr int kAddressBits = 48;
    static constexpr uint64_t kOneSend = uint64_t{1} << kAddressBits;
    static constexpr uint64_t kAddressMask = kOneSend - 1;

    static uint64_t Pack(Version* version, uint64_t count) {
        return reinterpret_cast<uintptr_t>(version) | (count << kAddressBits);
    }
    static Version* Unpack(uint64_t word) { return reinterpret_cast<Version*>(word & kAddressMask); }
    static uint64_t Count(uint64_t word) { return word >> kAddressBits; }

    static bool Contains(const std::vector<Target*>& list, Target* target) {
        return std::find(list.begin(), list.end(), target) != list.end();
    }

    // The version was replaced while `count` sends held it through the word.
    static void Settle(Version* version, uint64_t count) {
        const auto added = static_cast<int64_t>(count);
        if (version->sends.fetch_add(added, std::memory_order_acq_rel) + added == 0) {
            Drop(version);
        }
    }

    // Frees versions whose last hold is gone, and then their successors that this frees in turn.
    static void Drop(Version* version) {
        while (version != nullptr && version->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Version* next = version->successor;
            std::vector<Target*> released;
            released.swap(version->released);
            delete version;
            for (Target* target : released) {
                target->Release();
            }
            version = next;
        }
    }

    std::mutex mWriters;
    std::atomic<uint64_t> mWord{0};
    // Raised by every removal, so that a send can tell cheaply whether a target may have left its list.
    std::atomic<uint64_t> mRemovalCount{0};
};

} // namespace vx::framework
