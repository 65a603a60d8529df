#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "event/VXAbstractBehaviorType.h"
#include "framework/KJUnknownImplT.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"

namespace nVXEvent {

// One end of a connection as seen from the other end: the object there (no reference) and its attribute.
struct cConnectionInfo {
    cIAbstractBehaviorType* object = nullptr;
    uint32_t attribute = 0;

    friend bool operator==(const cConnectionInfo& left, const cConnectionInfo& right) = default;
};

using tConnectionSequence = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<cConnectionInfo>>>;

// The record of every wire between behaviour objects. A connection joins an attribute of a source to an
// attribute of a target; it is kept once seen from the source (outputs) and once seen from the target
// (inputs). Both ends hear ConnectionChanged, the source first, whenever a connection is made or broken.
// The manager holds no references: an object breaks its connections before it goes.
//
// Threads: main thread only; the manager takes no lock.
class cIConnectionManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xBB254040;

    // Records the connection (a second identical one is recorded again) and notifies both ends.
    virtual void CreateConnection(cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                                  cIAbstractBehaviorType* target, uint32_t targetAttribute) = 0;
    // Removes the oldest such connection and notifies both ends. When there is none, nothing changes and
    // nobody is notified.
    virtual void BreakConnection(cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                                 cIAbstractBehaviorType* target, uint32_t targetAttribute) = 0;
    // Breaks every output of the object (by ascending attribute id, oldest first), then every input.
    virtual void BreakConnections(cIAbstractBehaviorType* object) = 0;
    virtual bool HasOutputConnections(const cIAbstractBehaviorType* object) const = 0;
    virtual bool HasInputConnections(const cIAbstractBehaviorType* object) const = 0;
    virtual uint32_t NumOutputConnections(const cIAbstractBehaviorType* object, uint32_t attribute) const = 0;
    virtual uint32_t NumInputConnections(const cIAbstractBehaviorType* object, uint32_t attribute) const = 0;
    // The targets of the attribute's outputs (or the sources of its inputs), oldest first. The sequence is a
    // snapshot: connections made afterwards do not appear in it, and one broken afterwards is stepped over
    // (or reads with a null object while the sequence stands on it).
    virtual tConnectionSequence OutputConnections(const cIAbstractBehaviorType* object,
                                                  uint32_t attribute) const = 0;
    virtual tConnectionSequence InputConnections(const cIAbstractBehaviorType* object,
                                                 uint32_t attribute) const = 0;
    virtual bool AreConnected(const cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                              const cIAbstractBehaviorType* target, uint32_t targetAttribute) const = 0;

protected:
    virtual ~cIConnectionManager() = default;
};

// The program's one connection manager.
//
// Each object's connections on one attribute are kept in one reference-counted list for as long as the
// attribute has connections. A delivery or an iterator holds the list it walks and reads it by position up
// to the length it had when the walk began, so wires made meanwhile are not reached. A wire cut while the
// list is held is marked in place (its object becomes null) and skipped; the list is compacted at its next
// change that happens while nobody walks it. So a walk never reaches a target after its wire is gone, even
// when that target has been destroyed since.
class cConnectionManager : public cIConnectionManager {
public:
    // The connections of one object on one attribute, oldest first; cut entries have a null object.
    class cList {
    public:
        explicit cList(const cConnectionInfo& first) : mEntries{first} {}

        void Hold() { ++mHolders; }
        void Drop() {
            if (--mHolders == 0) {
                delete this;
            }
        }
        bool Shared() const { return mHolders > 1; }
        // Positions, including cut entries.
        size_t Size() const { return mEntries.size(); }
        cConnectionInfo At(size_t position) const { return mEntries[position]; }
        uint32_t LiveCount() const { return mLive; }
        const cConnectionInfo* FirstLive() const;
        bool Contains(const cConnectionInfo& entry) const;

        void Append(const cConnectionInfo& entry);
        // Cuts the oldest entry equal to `entry`; false when there is none.
        bool Cut(const cConnectionInfo& entry);

    private:
        // Drops the cut entries once no walk stands on the list.
        void Compact();

        uint32_t mHolders = 1;
        uint32_t mLive = 1;
        std::vector<cConnectionInfo> mEntries;
    };

    // Holds a list for one walk.
    class cSnapshot {
    public:
        explicit cSnapshot(cList* list) : mList(list) {
            if (mList != nullptr) {
                mList->Hold();
            }
        }
        ~cSnapshot() {
            if (mList != nullptr) {
                mList->Drop();
            }
        }
        cSnapshot(const cSnapshot&) = delete;
        cSnapshot& operator=(const cSnapshot&) = delete;

    private:
        cList* mList;
    };

    // Made on the first call, destroyed at program exit.
    static cConnectionManager& Instance();

    cConnectionManager() = default;
    ~cConnectionManager() override;
    cConnectionManager(const cConnectionManager&) = delete;
    cConnectionManager& operator=(const cConnectionManager&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    // Not reference counted: both answer 1.
    uint32_t AddRef() override;
    uint32_t Release() override;

    void CreateConnection(cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                          cIAbstractBehaviorType* target, uint32_t targetAttribute) override;
    void BreakConnection(cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                         cIAbstractBehaviorType* target, uint32_t targetAttribute) override;
    void BreakConnections(cIAbstractBehaviorType* object) override;
    bool HasOutputConnections(const cIAbstractBehaviorType* object) const override;
    bool HasInputConnections(const cIAbstractBehaviorType* object) const override;
    uint32_t NumOutputConnections(const cIAbstractBehaviorType* object, uint32_t attribute) const override;
    uint32_t NumInputConnections(const cIAbstractBehaviorType* object, uint32_t attribute) const override;
    tConnectionSequence OutputConnections(const cIAbstractBehaviorType* object,
                                          uint32_t attribute) const override;
    tConnectionSequence InputConnections(const cIAbstractBehaviorType* object,
                                         uint32_t attribute) const override;
    bool AreConnected(const cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                      const cIAbstractBehaviorType* target, uint32_t targetAttribute) const override;

    // The list of the object's outputs on the attribute, for a delivery walk; null when there is none.
    cList* OutputList(const cIAbstractBehaviorType* object, uint32_t attribute) const {
        return FindList(mOutputs, object, attribute);
    }

private:
    // One object's lists, sorted by attribute id.
    using tObjectLists = std::vector<std::pair<uint32_t, cList*>>;
    using tTable = std::unordered_map<const cIAbstractBehaviorType*, tObjectLists>;

    static cList* FindList(const tTable& table, const cIAbstractBehaviorType* object, uint32_t attribute);
    static void Append(tTable& table, const cIAbstractBehaviorType* object, uint32_t attribute,
                       const cConnectionInfo& entry);
    // Removes the oldest entry equal to `entry`; false when there is none.
    static bool Remove(tTable& table, const cIAbstractBehaviorType* object, uint32_t attribute,
                       const cConnectionInfo& entry);
    static bool Contains(const tTable& table, const cIAbstractBehaviorType* object, uint32_t attribute,
                         const cConnectionInfo& entry);
    static uint32_t Count(const tTable& table, const cIAbstractBehaviorType* object, uint32_t attribute);
    static tConnectionSequence Sequence(const tTable& table, const cIAbstractBehaviorType* object,
                                        uint32_t attribute);
    static void Notify(uint32_t change, cIAbstractBehaviorType* source, uint32_t sourceAttribute,
                       cIAbstractBehaviorType* target, uint32_t targetAttribute);

    tTable mOutputs;
    tTable mInputs;
};

// The iterator over one connection list, up to the length the list had when the sequence was made. It holds
// the list, so it stays valid whatever happens to the connections meanwhile; it steps over cut wires, and the
// wire it stands on reads with a null object once it is cut.
class cConnectionIterator : public cKJUnknownImplT<cIVXForwardIterator<cConnectionInfo>> {
public:
    // `list` may be null: the iterator of an empty range. A position on a cut wire moves on to the next
    // live one before `limit`.
    cConnectionIterator(cConnectionManager::cList* list, size_t position, size_t limit);
    ~cConnectionIterator() override;

    cConnectionIterator* Clone() const override;
    bool Equal(const cIVXIterator<cConnectionInfo>* other) const override;
    cConnectionInfo Current() const override;
    void Next() override;

private:
    void SkipCut();

    cConnectionManager::cList* mList;
    size_t mPosition;
    size_t mLimit;
};

} // namespace nVXEvent
