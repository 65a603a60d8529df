/*
 * Checks the connection manager by wiring recorder objects together, cutting the wires again and
 * comparing query results. Making or cutting a wire delivers a ConnectionChanged event to the
 * source and then to the target, and the recorders append what they receive to one shared mTrace,
 * so a single vector comparison also proves the order across objects. The manager is one instance
 * shared by all tests in the process, so a test that makes wires also cuts them before its
 * recorders go away. The later tests hold sequences open while the wires under them change.
 */
#include "event/VXConnectionManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "event/tests/VXEventTestSupport.h"
#include "testing/VXQueryInterfaceCases.h"

using namespace nVXEvent;
using vx::testing::cRecorder;
using vx::testing::EventTrace;
using vx::testing::MakeRecorder;

namespace {

// The base fixture is constructed first, so mTrace exists before these recorders take its address,
// and the recorders are destroyed before it. They are built before SetUp registers the event
// system service, so nothing may be connected in a constructor or member initialiser.
class cConnectionManagerTest : public vx::testing::EventFixture {
protected:
    cKJAutoRefCount<cRecorder> S = MakeRecorder("S", &mTrace);
    cKJAutoRefCount<cRecorder> T = MakeRecorder("T", &mTrace);
    cKJAutoRefCount<cRecorder> T2 = MakeRecorder("T2", &mTrace);
    cKJAutoRefCount<cRecorder> T3 = MakeRecorder("T3", &mTrace);
};

} // namespace

TEST_F(cConnectionManagerTest, AnswersItsInterfacesAndIsNotCounted) {
    cConnectionManager& manager = Manager();
    EXPECT_EQ(&manager, &cConnectionManager::Instance());
    // In each row the first flag tells whether an out pointer is passed and the second is the
    // expected answer. The last row repeats a supported id without an out pointer and must be
    // refused.
    vx::testing::ExpectQueryInterface(static_cast<cIConnectionManager*>(&manager),
                                      static_cast<cIConnectionManager*>(&manager),
                                      {
                                          {"unknown", 1, true, true},
                                          {"manager", 0xBB254040, true, true},
                                          {"behaviour type", 0x3B253DC7, true, false},
                                          {"null out", 0xBB254040, false, false},
                                      });
    // A counted object would return 2 and then 1. Here both calls return 1, so references neither
    // extend the manager's life nor end it.
    EXPECT_EQ(manager.AddRef(), 1u);
    EXPECT_EQ(manager.Release(), 1u);
}

TEST_F(cConnectionManagerTest, NewConnectionNotifiesSourceThenTarget) {
    Manager().CreateConnection(S, 3, T, 5);
    // The digit after CC is the change: 0 for a new wire, 1 for a cut one. The count is read
    // inside the delivery, and refs 1 is the fixture's own reference, so no extra one is held on
    // either end at that moment.
    EXPECT_EQ(mTrace, (EventTrace{"S<-CC 0 S:3 T:5 refs 1", "T<-CC 0 S:3 T:5 refs 1"}));
    EXPECT_TRUE(Manager().HasOutputConnections(S));
    EXPECT_FALSE(Manager().HasInputConnections(S));
    EXPECT_TRUE(Manager().HasInputConnections(T));
    EXPECT_FALSE(Manager().HasOutputConnections(T));
    EXPECT_TRUE(Manager().AreConnected(S, 3, T, 5));
    EXPECT_FALSE(Manager().AreConnected(S, 3, T, 6));
    // A wire has a direction: the same two ends asked for in reverse do not match.
    EXPECT_FALSE(Manager().AreConnected(T, 5, S, 3));
    EXPECT_EQ(Manager().NumOutputConnections(S, 3), 1u);
    EXPECT_EQ(Manager().NumInputConnections(T, 5), 1u);
    // An input sequence yields the far end of the wire, so asking about T:5 gives S:3.
    EXPECT_EQ(vx::testing::Elements(Manager().InputConnections(T, 5)),
              (std::vector<cConnectionInfo>{{S, 3}}));

    mTrace.clear();
    Manager().BreakConnection(S, 3, T, 5);
    EXPECT_EQ(mTrace, (EventTrace{"S<-CC 1 S:3 T:5 refs 1", "T<-CC 1 S:3 T:5 refs 1"}));
    EXPECT_FALSE(Manager().HasOutputConnections(S));
    EXPECT_FALSE(Manager().HasInputConnections(T));
    EXPECT_TRUE(vx::testing::Elements(Manager().OutputConnections(S, 3)).empty());
}

TEST_F(cConnectionManagerTest, OutputsListTargetsInConnectionOrderPerAttribute) {
    Manager().CreateConnection(S, 7, T, 1);
    Manager().CreateConnection(S, 7, T2, 2);
    Manager().CreateConnection(S, 2, T3, 9);
    // The wire on attribute 2 was made between two wires on attribute 7. It must neither appear in
    // the list for 7 nor disturb its order T, T2, T3.
    Manager().CreateConnection(S, 7, T3, 3);
    EXPECT_EQ(vx::testing::Elements(Manager().OutputConnections(S, 7)),
              (std::vector<cConnectionInfo>{{T, 1}, {T2, 2}, {T3, 3}}));
    EXPECT_EQ(vx::testing::Elements(Manager().OutputConnections(S, 2)),
              (std::vector<cConnectionInfo>{{T3, 9}}));
    EXPECT_TRUE(vx::testing::Elements(Manager().OutputConnections(S, 8)).empty());
    EXPECT_EQ(Manager().NumOutputConnections(S, 7), 3u);
    Manager().BreakConnections(S);
}

TEST_F(cConnectionManagerTest, ADuplicateIsCountedTwiceAndBrokenOnce) {
    Manager().CreateConnection(S, 1, T, 2);
    Manager().CreateConnection(S, 1, T, 2);
    // Identical wires are kept as separate entries, not merged. Two creations with two
    // notifications each give 4 trace entries, and one break adds 2 more to make 6 while the other
    // wire stays.
    EXPECT_EQ(mTrace.size(), 4u);
    EXPECT_EQ(Manager().NumOutputConnections(S, 1), 2u);
    EXPECT_EQ(Manager().NumInputConnections(T, 2), 2u);
    Manager().BreakConnection(S, 1, T, 2);
    EXPECT_EQ(mTrace.size(), 6u);
    EXPECT_EQ(Manager().NumOutputConnections(S, 1), 1u);
    EXPECT_TRUE(Manager().AreConnected(S, 1, T, 2));
    Manager().BreakConnection(S, 1, T, 2);
    EXPECT_FALSE(Manager().AreConnected(S, 1, T, 2));
}

TEST_F(cConnectionManagerTest, ASelfConnectionIsNotifiedTwice) {
    Manager().CreateConnection(S, 1, S, 2);
    // S is told once as source and once as target. The manager does not fold the two deliveries
    // into one, so a handler on a self-connected object must expect the same event twice.
    EXPECT_EQ(mTrace, (EventTrace{"S<-CC 0 S:1 S:2 refs 1", "S<-CC 0 S:1 S:2 refs 1"}));
    EXPECT_TRUE(Manager().HasOutputConnections(S));
    EXPECT_TRUE(Manager().HasInputConnections(S));
    mTrace.clear();
    Manager().BreakConnection(S, 1, S, 2);
    EXPECT_EQ(mTrace, (EventTrace{"S<-CC 1 S:1 S:2 refs 1", "S<-CC 1 S:1 S:2 refs 1"}));
    EXPECT_FALSE(Manager().HasOutputConnections(S));
    EXPECT_FALSE(Manager().HasInputConnections(S));
}

TEST_F(cConnectionManagerTest, BreakConnectionsBreaksOutputsByAttributeThenInputs) {
    Manager().CreateConnection(S, 5, T, 1);
    Manager().CreateConnection(T2, 4, S, 9);
    // This wire is made last but is the first to be broken, because outputs go in ascending
    // attribute order (3, then 5) and not in the order of creation.
    Manager().CreateConnection(S, 3, T3, 2);
    mTrace.clear();
    Manager().BreakConnections(S);
    // Inputs follow once all outputs are gone. Within each wire the source still hears first, so
    // for the input wire T2 is notified before S, although S is the object being disconnected.
    EXPECT_EQ(mTrace,
              (EventTrace{"S<-CC 1 S:3 T3:2 refs 1", "T3<-CC 1 S:3 T3:2 refs 1", "S<-CC 1 S:5 T:1 refs 1",
                          "T<-CC 1 S:5 T:1 refs 1", "T2<-CC 1 T2:4 S:9 refs 1", "S<-CC 1 T2:4 S:9 refs 1"}));
    EXPECT_FALSE(Manager().HasOutputConnections(S));
    EXPECT_FALSE(Manager().HasInputConnections(S));
    EXPECT_FALSE(Manager().HasOutputConnections(T2));
    EXPECT_FALSE(Manager().HasInputConnections(T));
}

TEST_F(cConnectionManagerTest, BreakingAMissingConnectionChangesNothing) {
    Manager().CreateConnection(S, 1, T, 2);
    mTrace.clear();
    struct Case {
        const char* name;
        cRecorder* source;
        uint32_t sourceAttribute;
        cRecorder* target;
        uint32_t targetAttribute;
    };
    // The first four rows reuse parts of the real wire S:1 to T:2, so a match on only some of the
    // four values, or one that ignores direction, would cut it.
    const Case cases[] = {
        {"other target attribute", S, 1, T, 3}, {"other source attribute", S, 4, T, 2},
        {"other target", S, 1, T2, 2},          {"reversed", T, 2, S, 1},
        {"never connected", T2, 1, T3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Manager().BreakConnection(c.source, c.sourceAttribute, c.target, c.targetAttribute);
        // The trace is cleared once before the loop, so an entry left by an earlier row would make
        // the later rows fail too.
        EXPECT_TRUE(mTrace.empty());
        EXPECT_EQ(Manager().NumOutputConnections(S, 1), 1u);
        EXPECT_EQ(Manager().NumInputConnections(T, 2), 1u);
        EXPECT_FALSE(Manager().HasOutputConnections(T2));
        EXPECT_FALSE(Manager().HasInputConnections(T3));
    }
    Manager().BreakConnection(S, 1, T, 2);
}

TEST_F(cConnectionManagerTest, QueriesAboutUnknownObjectsCreateNoEntry) {
    EXPECT_FALSE(Manager().HasOutputConnections(T3));
    EXPECT_FALSE(Manager().HasInputConnections(T3));
    EXPECT_EQ(Manager().NumOutputConnections(T3, 1), 0u);
    EXPECT_EQ(Manager().NumInputConnections(T3, 1), 0u);
    EXPECT_FALSE(Manager().AreConnected(T3, 1, T, 1));
    EXPECT_TRUE(vx::testing::Elements(Manager().OutputConnections(T3, 1)).empty());
    EXPECT_TRUE(vx::testing::Elements(Manager().InputConnections(T3, 1)).empty());
    // The first two questions are asked again because a lookup that inserted an empty entry for T3
    // could change the answer only after the queries above have run.
    EXPECT_FALSE(Manager().HasOutputConnections(T3));
    EXPECT_FALSE(Manager().HasInputConnections(T3));
}

TEST_F(cConnectionManagerTest, SequencesStayValidWhileTheWiresChange) {
    Manager().CreateConnection(S, 1, T, 1);
    Manager().CreateConnection(S, 1, T2, 1);
    tConnectionSequence walk = Manager().OutputConnections(S, 1);
    // The copy is taken at the first element, before any change, and keeps its own position when
    // walk moves on.
    tConnectionSequence copy = walk;
    Manager().BreakConnection(S, 1, T, 1);
    Manager().CreateConnection(S, 1, T3, 1);
    // The wire cut under the walk's position reads as a null object; the wire made meanwhile is not in it.
    EXPECT_EQ(walk.Current(), (cConnectionInfo{nullptr, 1}));
    walk.Next();
    EXPECT_EQ(walk.Current(), (cConnectionInfo{T2, 1}));
    walk.Next();
    EXPECT_TRUE(walk.AtEnd());
    // A copy stands where its original stood; a new sequence lists the wires as they are.
    EXPECT_EQ(vx::testing::Elements(copy), (std::vector<cConnectionInfo>{{nullptr, 1}, {T2, 1}}));
    EXPECT_EQ(vx::testing::Elements(Manager().OutputConnections(S, 1)),
              (std::vector<cConnectionInfo>{{T2, 1}, {T3, 1}}));
    Manager().BreakConnections(S);
    // The old sequences outlive the broken wires and step over them.
    EXPECT_EQ(vx::testing::Elements(copy), (std::vector<cConnectionInfo>{{nullptr, 1}}));
    EXPECT_TRUE(walk.AtEnd());
}

TEST_F(cConnectionManagerTest, WiresCutWhileAWalkHoldsTheListAreGoneForEveryQuery) {
    Manager().CreateConnection(S, 1, T, 1);
    Manager().CreateConnection(S, 1, T2, 1);
    Manager().CreateConnection(S, 1, T3, 1);
    {
        tConnectionSequence held = Manager().OutputConnections(S, 1);
        Manager().BreakConnection(S, 1, T2, 1);
        EXPECT_EQ(Manager().NumOutputConnections(S, 1), 2u);
        EXPECT_FALSE(Manager().AreConnected(S, 1, T2, 1));
        // A held sequence can show a cut wire as a null object with its attribute kept, here
        // {nullptr, 1}. A query for exactly that pair must still find no wire.
        EXPECT_FALSE(Manager().AreConnected(S, 1, nullptr, 1));
        // The cut wire is not broken twice.
        mTrace.clear();
        Manager().BreakConnection(S, 1, T2, 1);
        EXPECT_TRUE(mTrace.empty());
        Manager().BreakConnection(S, 1, T, 1);
        Manager().BreakConnection(S, 1, T3, 1);
        EXPECT_FALSE(Manager().HasOutputConnections(S));
        // The sequence still stands on the wire to T, which was cut under it and counts as one
        // element. The cut wires to T2 and T3 lie ahead and are stepped over, so the length is 1
        // and not 3.
        EXPECT_EQ(KJSeqLength(held), 1);
    }
    // With the held sequence out of scope, a new wire on the same source attribute must be listed
    // alone, with no remains of the three cut ones.
    Manager().CreateConnection(S, 1, T2, 4);
    EXPECT_EQ(vx::testing::Elements(Manager().OutputConnections(S, 1)),
              (std::vector<cConnectionInfo>{{T2, 4}}));
    Manager().BreakConnections(S);
}
