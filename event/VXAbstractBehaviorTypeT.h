#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "event/VXConnectionManager.h"
#include "event/VXEventSystemService.h"
#include "framework/KJRefCountedT.h"
#include "system/KJThreadSafeAdd.h"

namespace nVXEvent {

// Reference policies of the behaviour-type template: how the reference word changes.
//
// Objects used by one thread at a time: plain reads and writes.
struct cRefSingleThreaded {
    static uint32_t Add(uint32_t& word, int32_t delta) { return word += static_cast<uint32_t>(delta); }
    static uint32_t Load(const uint32_t& word) { return word; }
};

// Objects whose references are added and dropped on several threads: every change is one atomic add.
struct cRefMultiThreaded {
    static uint32_t Add(uint32_t& word, int32_t delta) { return KJThreadSafeAdd(word, delta); }
    static uint32_t Load(const uint32_t& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }
};

// The implementation of a behaviour-type interface I (cIAbstractBehaviorType or an interface derived from
// it), from which every behaviour object is built. Derived classes override what they handle:
// - an override of HandleNotification passes every notification on to this one as well (it keeps the
//   has-output-connections flag on ConnectionChanged; without it nothing the object sends reaches anyone);
// - an override of HandleRequest returns this one's answer for the attributes it does not handle, which
//   forwards the request along the object's own wires from the same attribute.
//
// The object keeps one word: the reference count in bits 0 to 30 and the has-output-connections flag in
// bit 31. It starts at count 0; whoever hands it out adds the first reference. The Release that takes the
// count to 0 breaks every wire of the object (each peer hears ConnectionChanged, the object still reports
// count 1 meanwhile), then destroys it.
//
// Attribute answers come from the map of I::cAttributes, the nearest attribute class I declares or
// inherits. Objects with array attributes or lists of their own override the three attribute operations.
//
// Deliveries walk a snapshot of the wires in connection order, so handlers may make or break wires of the
// sender meanwhile: wires made during the walk are not reached, wires cut during it are skipped. The sender
// is kept alive until the walk ends, also when a handler drops its last reference. Threads: with
// cRefMultiThreaded the count may change on any thread; wiring and deliveries stay on the main thread, like
// the connection manager.
template <class I, class Policy> class cAbstractBehaviorTypeT : public I {
public:
    static constexpr uint32_t kCountMask = 0x7FFFFFFF;
    static constexpr uint32_t kOutputFlag = 0x80000000;

    cAbstractBehaviorTypeT() = default;
    cAbstractBehaviorTypeT(const cAbstractBehaviorTypeT&) = delete;
    cAbstractBehaviorTypeT& operator=(const cAbstractBehaviorTypeT&) = delete;

    // Ids 1 and cIAbstractBehaviorType::kIID with a new reference; kBorrowIID without one.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIVXUnknown::kIID || iid == cIAbstractBehaviorType::kIID) {
            *out = Self();
            this->AddRef();
            return true;
        }
        if (iid == cIAbstractBehaviorType::kBorrowIID) {
            *out = Self();
            return true;
        }
        return false;
    }
    uint32_t AddRef() override { return Policy::Add(mWord, 1) & kCountMask; }
    uint32_t Release() override {
        // The decision is taken on the result of the decrement, so two last Releases on two threads cannot
        // both tear the object down.
        const uint32_t remaining = Policy::Add(mWord, -1) & kCountMask;
        if (remaining != 0) {
            return remaining;
        }
        TearDown();
        return 0;
    }

    void HandleNotification(uint32_t attribute, uint32_t, const cIEventHeader&,
                            cIAbstractBehaviorType*) override {
        if (attribute != cIAbstractBehaviorType::kConnectionChangedID) {
            return;
        }
        cIConnectionManager* manager = ConnectionManager();
        const bool connected = manager != nullptr && manager->HasOutputConnections(Self());
        const bool flagged = (Policy::Load(mWord) & kOutputFlag) != 0;
        if (connected != flagged) {
            Policy::Add(mWord, static_cast<int32_t>(kOutputFlag));
        }
    }
    bool HandleRequest(uint32_t attribute, uint32_t index, const cIEventHeader& body) override {
        return this->ForwardRequest(attribute, index, body);
    }
    void SendNotification(uint32_t attribute, uint32_t index, const cIEventHeader& body) override {
        // An unconnected object pays this one test.
        if ((Policy::Load(mWord) & kOutputFlag) == 0) {
            return;
        }
        Deliver<false>(attribute, index, body, nullptr);
    }
    bool ForwardRequest(uint32_t attribute, uint32_t index, const cIEventHeader& body) override {
        if ((Policy::Load(mWord) & kOutputFlag) == 0) {
            return false;
        }
        bool allHandled = true;
        const bool anyTarget = Deliver<true>(attribute, index, body, &allHandled);
        return anyTarget && allHandled;
    }
    void WriteAttribute(uint32_t, uint32_t, const cIEventHeader&) override {}
    void ConnectTarget(uint32_t attribute, cIAbstractBehaviorType* target,
                       uint32_t targetAttribute) override {
        if (cIConnectionManager* manager = ConnectionManager()) {
            manager->CreateConnection(Self(), attribute, target, targetAttribute);
        }
    }
    void DisconnectTarget(uint32_t attribute, cIAbstractBehaviorType* target,
                          uint32_t targetAttribute) override {
        if (cIConnectionManager* manager = ConnectionManager()) {
            manager->BreakConnection(Self(), attribute, target, targetAttribute);
        }
    }
    void ReadAttribute(cIEventHeader*, uint32_t, uint32_t) const override {}
    // The flag kept by ConnectionChanged, without asking the manager.
    bool HasOutputConnections() const override { return (Policy::Load(mWord) & kOutputFlag) != 0; }
    uint32_t NumAttributes() const override { return static_cast<uint32_t>(InterfaceAttributeMap().size()); }
    tAttributeIDSequence AttributeIDs() const override {
        cKJAutoRefCount<cAttributeIDIterator::tIDVector> ids(new cAttributeIDIterator::tIDVector());
        for (const auto& entry : InterfaceAttributeMap()) {
            ids->push_back(entry.first);
        }
        return AttributeIDSequence(ids);
    }
    cAttributeInfo AttributeInfo(uint32_t attribute) const override {
        const tAttributeMap& map = InterfaceAttributeMap();
        auto found = map.find(attribute);
        return found != map.end() ? found->second : cAttributeInfo();
    }

    virtual ~cAbstractBehaviorTypeT() = default;

    // The connection manager, found once per instantiation through the event system service; null while
    // none can be found (the next call tries again). Any thread may call it.
    cIConnectionManager* ConnectionManager() const {
        if (cIConnectionManager* manager = sManager.load(std::memory_order_acquire)) {
            return manager;
        }
        std::lock_guard<std::mutex> lock(sManagerLock);
        cIConnectionManager* manager = sManager.load(std::memory_order_relaxed);
        if (manager == nullptr) {
            manager = LookUpConnectionManager();
            sDirect.store(dynamic_cast<cConnectionManager*>(manager), std::memory_order_relaxed);
            sManager.store(manager, std::memory_order_release);
        }
        return manager;
    }
    // The map the three attribute operations answer from: that of I::cAttributes.
    static const tAttributeMap& InterfaceAttributeMap() { return I::cAttributes::Map(); }
    // The count bits of the reference word.
    uint32_t GetRefCount() const { return Policy::Load(mWord) & kCountMask; }

private:
    // The behaviour-type sub-object: the one pointer by which the object is known everywhere.
    cIAbstractBehaviorType* Self() const {
        return static_cast<cIAbstractBehaviorType*>(const_cast<cAbstractBehaviorTypeT*>(this));
    }

    void TearDown() {
        // The object reports count 1 while its wires are cut.
        Policy::Add(mWord, 1);
        if (cIConnectionManager* manager = ConnectionManager()) {
            manager->BreakConnections(Self());
        }
        delete this;
    }

    // Sends the notification (allHandled null) or the request to every wire of the attribute. True when
    // there was at least one target.
    // Compiled apart for notifications and requests, so that the loop over the targets holds nothing else.
    template <bool kRequest>
    bool Deliver(uint32_t attribute, uint32_t index, const cIEventHeader& body, bool* allHandled) {
        cIConnectionManager* manager = ConnectionManager();
        if (manager == nullptr) {
            return false;
        }
        // Kept alive by a reference of the walk's own; an object nobody holds yet is not torn down by it.
        // The reference goes again when a handler throws, too.
        struct cWalkReference {
            cAbstractBehaviorTypeT* object;
            uint32_t before;
            ~cWalkReference() {
                const uint32_t after = Policy::Add(object->mWord, -1) & kCountMask;
                if (after == 0 && before != 0) {
                    object->TearDown();
                }
            }
        } const walk{this, (Policy::Add(mWord, 1) - 1) & kCountMask};
        bool anyTarget = false;
        cIAbstractBehaviorType* self = Self();
        if (cConnectionManager* direct = sDirect.load(std::memory_order_relaxed)) {
            if (cConnectionManager::cList* wires = direct->OutputList(self, attribute)) {
                const cConnectionManager::cSnapshot hold(wires);
                // Handlers may add wires (not reached) or cut them (read as a null object).
                for (size_t position = 0, count = wires->Size(); position < count; ++position) {
                    const cConnectionInfo wire = wires->At(position);
                    if (wire.object != nullptr) {
                        anyTarget = true;
                        DeliverOne<kRequest>(wire, index, body, allHandled);
                    }
                }
            }
        } else {
            for (tConnectionSequence wires = manager->OutputConnections(self, attribute); !wires.AtEnd();
                 wires.Next()) {
                const cConnectionInfo wire = wires.Current();
                if (wire.object != nullptr) {
                    anyTarget = true;
                    DeliverOne<kRequest>(wire, index, body, allHandled);
                }
            }
        }
        return anyTarget;
    }

    template <bool kRequest>
    void DeliverOne(const cConnectionInfo& wire, uint32_t index, const cIEventHeader& body,
                    bool* allHandled) {
        if constexpr (!kRequest) {
            wire.object->HandleNotification(wire.attribute, index, body, Self());
        } else if (!wire.object->HandleRequest(wire.attribute, index, body)) {
            *allHandled = false;
        }
    }

    uint32_t mWord = 0;

    inline static std::atomic<cIConnectionManager*> sManager{nullptr};
    // The same manager when it is the library's own, whose lists a delivery walks directly.
    inline static std::atomic<cConnectionManager*> sDirect{nullptr};
    inline static std::mutex sManagerLock;
};

} // namespace nVXEvent
