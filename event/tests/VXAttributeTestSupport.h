#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXAttributeInfo.h"
#include "event/VXEventHeader.h"
#include "event/tests/VXEventTestSupport.h"
#include "testing/VXQueryInterfaceCases.h"

// Checks of the attribute maps that interfaces declare, and of the objects built over their behaviour-type
// instances.
namespace vx::testing {

// The single-threaded instance of a behaviour-type interface, as the objects under test build on it.
template <class I> using tInstance = nVXEvent::cAbstractBehaviorTypeT<I, nVXEvent::cRefSingleThreaded>;

// A descriptor as the interface that declares it must register it, written out field by field.
struct Descriptor {
    uint32_t id;
    const char* name;
    uint32_t count;
    uint32_t eventTypeID;
    nVXEvent::cAttributeInfo::tType type;
    uint32_t flags;
};

// The behaviour type's two attributes, which every map holds.
inline constexpr Descriptor kConnectionChangedRow{
    0x5B51E806, "ConnectionChanged", 1, 0xDB27D6D4, nVXEvent::cAttributeInfo::kNotification, 4};
inline constexpr Descriptor kAttributeInfosUpdatedRow{
    0xE9DD42CF, "AttributeInfosUpdated", 1, 0x7B256782, nVXEvent::cAttributeInfo::kNotification, 12};
// The two the object-graph node adds.
inline constexpr Descriptor kGraphConnChangedRow{
    0x7B54C99C, "GraphConnChanged", 1, 0x3B5CB427, nVXEvent::cAttributeInfo::kNotification, 12};
inline constexpr Descriptor kSubordinateListChangedRow{
    0x1D05597B, "SubordinateListChanged", 1, 0x9D054E5E, nVXEvent::cAttributeInfo::kNotification, 4};

// The behaviour type's own map, in ascending unsigned id order.
inline const std::vector<Descriptor> kBehaviorTypeMap = {kConnectionChangedRow, kAttributeInfosUpdatedRow};

// The ids of a map, in its order.
inline std::vector<uint32_t> Ids(const nVXEvent::tAttributeMap& map) {
    std::vector<uint32_t> ids;
    for (const auto& entry : map) {
        ids.push_back(entry.first);
    }
    return ids;
}

// The ids of expected rows, in their order.
inline std::vector<uint32_t> Ids(const std::vector<Descriptor>& rows) {
    std::vector<uint32_t> ids;
    for (const Descriptor& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

// The descriptor AttributeInfo answers from a map: the stored copy or the empty descriptor.
inline nVXEvent::cAttributeInfo Lookup(const nVXEvent::tAttributeMap& map, uint32_t id) {
    auto found = map.find(id);
    return found != map.end() ? found->second : nVXEvent::cAttributeInfo();
}

// Field by field, names by their text.
inline void ExpectDescriptor(const nVXEvent::cAttributeInfo& got, const Descriptor& want) {
    EXPECT_EQ(got.id, want.id);
    EXPECT_STREQ(got.name, want.name);
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.eventTypeID, want.eventTypeID);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.flags, want.flags);
}

// The map holds exactly the expected rows (given in ascending id order), walked in that order, each stored
// under its own id.
inline void ExpectMap(const nVXEvent::tAttributeMap& map, const std::vector<Descriptor>& expected) {
    ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end(),
                               [](const Descriptor& a, const Descriptor& b) { return a.id < b.id; }));
    ASSERT_EQ(Ids(map), Ids(expected));
    auto want = expected.begin();
    for (const auto& [id, info] : map) {
        SCOPED_TRACE(want->name);
        EXPECT_EQ(info.id, id);
        ExpectDescriptor(info, *want);
        ++want;
    }
}

// One row of a map table: an interface's map and the rows it must hold, in ascending id order.
struct MapRows {
    const char* name;
    const nVXEvent::tAttributeMap* map;
    std::vector<Descriptor> rows;
};

// Each map of the table holds exactly its rows, as ExpectMap checks them.
inline void ExpectMaps(const std::vector<MapRows>& cases) {
    for (const MapRows& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMap(*c.map, c.rows);
    }
}

// Every entry of `base` stands unchanged in `derived`.
inline void ExpectHoldsAllOf(const nVXEvent::tAttributeMap& derived, const nVXEvent::tAttributeMap& base) {
    for (const auto& [id, info] : base) {
        EXPECT_EQ(Lookup(derived, id), info) << Hex(id);
    }
}

// A map below a derived one, with the size it must have.
struct BaseMap {
    const char* name;
    const nVXEvent::tAttributeMap* map;
    size_t size;
};

// Each base map has its size and was complete when the map above it copied it: all its entries stand
// unchanged in `derived`.
inline void ExpectBasesCopied(const nVXEvent::tAttributeMap& derived, const std::vector<BaseMap>& bases) {
    for (const BaseMap& base : bases) {
        SCOPED_TRACE(base.name);
        EXPECT_EQ(base.map->size(), base.size);
        ExpectHoldsAllOf(derived, *base.map);
    }
}

// Ids a map must not hold: id 0, and ids that only other interfaces declare.
struct AbsentCase {
    const char* name;
    const nVXEvent::tAttributeMap* map;
    uint32_t id;
};

inline void ExpectAbsent(const std::vector<AbsentCase>& cases) {
    for (const AbsentCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.map->count(c.id), 0u);
    }
}

// One row of an instance table: the map the instance of an interface reads, the map of the interface that
// declares it (the nearest one with an attribute class of its own), and the size it has.
struct InstanceCase {
    const char* name;
    const nVXEvent::tAttributeMap* read;
    const nVXEvent::tAttributeMap* declared;
    size_t size;
};

// Each instance reads the declaring interface's map itself, not a copy of it.
inline void ExpectInstancesRead(const std::vector<InstanceCase>& cases) {
    for (const InstanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read, c.declared);
        EXPECT_EQ(c.read->size(), c.size);
    }
}

// Runs `checks` and ends the process: exit code 0 when none of them failed, 1 otherwise. Each failure is
// written to stderr, where the parent of a death test shows it.
[[noreturn]] inline void RunChecksAndExit(const std::function<void()>& checks) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        checks();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (result.failed()) {
            ++failures;
            std::fprintf(stderr, "%s:%d: failed: %s\n",
                         result.file_name() != nullptr ? result.file_name() : "?", result.line_number(),
                         result.message());
        }
    }
    std::exit(failures == 0 ? 0 : 1);
}

// Runs `checks` (ordinary EXPECT and ASSERT checks) in a freshly started copy of this test program, where
// nothing has asked for an attribute map yet: a death test in the threadsafe style starts the program again
// for the current case alone. The case fails when a check fails there.
inline void ExpectInFreshProgram(const std::function<void()>& checks) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunChecksAndExit(checks), ::testing::ExitedWithCode(0), "");
}

// The queries an object over a behaviour-type instance answers with its one behaviour-type sub-object `self`.
// Asked through `object` (one of its interfaces, holding a reference of its own), the unknown and
// behaviour-type ids hand out `self` with a new reference; a null out pointer and an id the object does not
// implement (the connection manager's) are refused. Asked through `other` (another of its interfaces), the
// behaviour-type id hands out `self` with a new reference (released again here), the borrow id without one.
template <class tObject, class tOther>
void ExpectHandsOutTheSubObject(tObject* object, tOther* other, nVXEvent::cIAbstractBehaviorType* self) {
    ExpectQueryInterface(object, self,
                         {
                             {"unknown", cIVXUnknown::kIID, true, true},
                             {"behaviour type", nVXEvent::cIAbstractBehaviorType::kIID, true, true},
                             {"null out", nVXEvent::cIAbstractBehaviorType::kIID, false, false},
                             {"manager", 0xBB254040, true, false},
                         });
    void* out = nullptr;
    ASSERT_TRUE(other->QueryInterface(nVXEvent::cIAbstractBehaviorType::kIID, &out));
    EXPECT_EQ(out, self);
    static_cast<nVXEvent::cIAbstractBehaviorType*>(out)->Release();
    out = nullptr;
    ASSERT_TRUE(other->QueryInterface(nVXEvent::cIAbstractBehaviorType::kBorrowIID, &out));
    EXPECT_EQ(out, self);
}

// How the recorders name an object in the trace: by the name registered for its behaviour-type sub-object.
inline std::string TraceName(const nVXEvent::cIAbstractBehaviorType* object) {
    if (object == nullptr) {
        return "null";
    }
    auto found = cRecorder::Names().find(object);
    return found != cRecorder::Names().end() ? found->second : "?";
}

// A delivery in the recorders' format: "CC change source:attr target:attr refs n" for ConnectionChanged
// (n is the receiver's reference count), "N attr index from sender" for any other notification.
inline std::string TraceEntry(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                              const nVXEvent::cIAbstractBehaviorType* sender, uint32_t refs) {
    if (attribute == nVXEvent::cIAbstractBehaviorType::kConnectionChangedID) {
        const auto& change = static_cast<const nVXEvent::cConnectionChangedEvent&>(body);
        return "CC " + std::to_string(change.change) + " " + TraceName(change.source) + ":" +
               Hex(change.sourceAttribute) + " " + TraceName(change.target) + ":" +
               Hex(change.targetAttribute) + " refs " + std::to_string(refs);
    }
    return "N " + Hex(attribute) + " " + std::to_string(index) + " from " + TraceName(sender);
}

// A test object over a behaviour-type instance (`tObject`, which holds one behaviour-type sub-object however
// many of its interfaces lead there) that writes the notifications it receives into a shared trace in the
// recorders' format, under a name the recorders know it by: the address of that sub-object. Every
// notification is passed on to the instance. `*alive` is true while the object lives.
template <class tObject> class cTraced : public tObject {
public:
    cTraced(const char* name, EventTrace* trace, bool* alive) : mName(name), mTrace(trace), mAlive(alive) {
        *mAlive = true;
        cRecorder::Names()[Behavior()] = mName;
    }
    ~cTraced() override {
        cRecorder::Names().erase(Behavior());
        *mAlive = false;
    }

    nVXEvent::cIAbstractBehaviorType* Behavior() {
        return static_cast<nVXEvent::cIAbstractBehaviorType*>(this);
    }

    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override {
        mTrace->push_back(mName + "<-" + TraceEntry(attribute, index, body, sender, this->GetRefCount()));
        tObject::HandleNotification(attribute, index, body, sender);
    }

private:
    std::string mName;
    EventTrace* mTrace;
    bool* mAlive;
};

} // namespace vx::testing
