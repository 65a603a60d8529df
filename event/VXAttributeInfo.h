#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJRefCountedT.h"
#include "framework/KJUnknownImplT.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"

// Attribute descriptors and the attribute maps of the interfaces that declare attributes.
namespace nVXEvent {

// Describes one attribute: a numbered input or output of a behaviour object. Id 0 is never an attribute;
// a descriptor with id 0 says that there is no such attribute. The name has static lifetime.
struct cAttributeInfo {
    enum tType : uint32_t { kNone = 0, kRequest = 1, kNotification = 2, kValue = 3 };
    // The direction seen from the object that registers the descriptor.
    enum tFlow : uint32_t { kFlowIn = 4, kFlowOut = 8, kFlowInOut = 12 };

    constexpr cAttributeInfo() = default;
    constexpr cAttributeInfo(uint32_t id, const char* name, uint32_t count, uint32_t eventTypeID, tType type,
                             uint32_t flags)
        : id(id), name(name), count(count), eventTypeID(eventTypeID), type(type), flags(flags) {}

    // Field by field; names compare by address.
    friend constexpr bool operator==(const cAttributeInfo& left, const cAttributeInfo& right) = default;

    uint32_t id = 0;
    const char* name = "";
    // Instances the object has: 1 for a single attribute; array attributes are declared with 0 and their
    // owner reports the current number.
    uint32_t count = 0;
    uint32_t eventTypeID = 0;
    tType type = kNone;
    uint32_t flags = 0;
};

// A copy of `info` with another direction: how a receiver registers a sender's descriptor.
constexpr cAttributeInfo WithFlags(const cAttributeInfo& info, uint32_t flags) {
    cAttributeInfo copy = info;
    copy.flags = flags;
    return copy;
}

// Attribute id to descriptor, in ascending unsigned id order.
using tAttributeMap = std::map<uint32_t, cAttributeInfo>;

// The root of the attribute classes: its map is empty.
struct cIABTRoot {
    class cAttributes {
    public:
        static const tAttributeMap& Map();
    };
};

// The base of the attribute class A of an interface whose base interface is B. A's map is built once, on
// the first call of Map or RegisterAttribute from anywhere: first one A is made on the heap (and kept for
// the life of the program), which constructs, base first, the registration members of every interface from
// the root down; then A's map starts as a copy of B's complete map, and each registration of A stores its
// descriptor, replacing one copied from a base. So the base maps are complete before A's first
// registration, and a replaced descriptor changes A's map only.
//
// Threads: the first uses of a map may come from several threads at once; creation runs once and the other
// callers wait for it. Once built, a map does not change: later re-registrations store identical values.
template <class A, class B> class cAttributesBase : public B::cAttributes {
public:
    using tAttributesClass = A;

    static const tAttributeMap& Map() { return RegisterAttribute(0, cAttributeInfo()); }

    // Makes sure the map exists; with an id other than 0 also stores a copy of `info` under the id.
    static const tAttributeMap& RegisterAttribute(uint32_t id, const cAttributeInfo& info) {
        EnsureRegistrations();
        if (id == 0) {
            return Storage();
        }
        std::lock_guard<std::mutex> lock(Lock());
        tAttributeMap& map = Storage();
        auto found = map.find(id);
        if (found == map.end()) {
            map.emplace(id, info);
        } else if (!(found->second == info)) {
            found->second = info;
        }
        return map;
    }

private:
    static void EnsureRegistrations() {
        // Registrations inside A's own construction call back in here; they must not wait for themselves.
        static thread_local bool tCreating = false;
        if (tCreating) {
            return;
        }
        static std::once_flag sOnce;
        std::call_once(sOnce, [] {
            tCreating = true;
            sRegistrations = new A();
            tCreating = false;
        });
    }
    static tAttributeMap& Storage() {
        static tAttributeMap sMap(B::cAttributes::Map());
        return sMap;
    }
    static std::mutex& Lock() {
        static std::mutex sLock;
        return sLock;
    }

    // Never freed; held here so that it stays reachable.
    inline static A* sRegistrations = nullptr;
};

// Declares one attribute inside an attribute class: the static accessor `Name()`, which returns the
// descriptor as this interface registers it, and the registration member `cRegName`, whose constructor
// registers it.
#define VX_EVENT_ATTRIBUTE(Name, descriptor)                                                                 \
    static ::nVXEvent::cAttributeInfo Name() {                                                               \
        return (descriptor);                                                                                 \
    }                                                                                                        \
    struct cReg##Name {                                                                                      \
        cReg##Name() { tAttributesClass::RegisterAttribute(Name().id, Name()); }                             \
    } mReg##Name

// The iterator over attribute ids that AttributeIDs hands out. It keeps the id vector it walks alive.
class cAttributeIDIterator : public cKJUnknownImplT<cIVXForwardIterator<uint32_t>> {
public:
    using tIDVector = cKJRefCountedT<std::vector<uint32_t>>;

    cAttributeIDIterator(tIDVector* ids, size_t position);
    ~cAttributeIDIterator() override;

    cAttributeIDIterator* Clone() const override;
    bool Equal(const cIVXIterator<uint32_t>* other) const override;
    uint32_t Current() const override;
    void Next() override;

private:
    tIDVector* mIDs;
    size_t mPosition;
};

// A sequence of attribute ids, walked by value.
using tAttributeIDSequence = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<uint32_t>>>;

// The sequence over a filled id vector: a working clone of the first iterator, the first and the end.
tAttributeIDSequence AttributeIDSequence(const cKJAutoRefCount<cAttributeIDIterator::tIDVector>& ids);

} // namespace nVXEvent
