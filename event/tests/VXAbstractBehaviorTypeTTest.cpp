/*
 * Checks the behaviour-object template: reference counts, wiring, delivery of notifications and
 * requests, and attribute answers. Recorder objects write each call they receive into a shared
 * trace, and the tests compare that trace with the exact order expected. Most tests run on a
 * fixture that supplies a framework and a connection manager; the last runs without either. Traces
 * are usually cleared after wiring, because making or cutting a wire is itself reported to both of
 * its ends.
 */
#include "event/VXAbstractBehaviorTypeT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "event/VXSharedAttributes.h"
#include "event/tests/VXEventTestSupport.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"

using namespace nVXEvent;
using vx::testing::cRecorder;
using vx::testing::EventTrace;
using vx::testing::MakeRecorder;

namespace {

// An interface chain like a scene-graph node: its instance reads the nearest attribute class.
struct cITestNode : cIAbstractBehaviorType {
    // The second template argument names the parent interface whose attributes are included, which
    // is how the two ids declared here join those of the behaviour type.
    class cAttributes : public cAttributesBase<cAttributes, cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(GraphConnChanged, nAttributes::kGraphConnChanged);
        VX_EVENT_ATTRIBUTE(SubordinateListChanged, nAttributes::kSubordinateListChanged);
    };
};
struct cITestTransformNode : cITestNode {
    class cAttributes : public cAttributesBase<cAttributes, cITestNode> {
    public:
        VX_EVENT_ATTRIBUTE(BoneID, nAttributes::kBoneID);
        VX_EVENT_ATTRIBUTE(BoneTranslation, nAttributes::kBoneTranslation);
    };
};
// Declares no attributes of its own, so the name cAttributes resolves to the class inherited from
// cITestTransformNode. The attribute test relies on this to see the whole chain.
struct cITestBoundedNode : cITestTransformNode {};

class cTestNode : public cAbstractBehaviorTypeT<cITestBoundedNode, cRefSingleThreaded> {};

// An interface whose instantiation no other test uses, so that its manager cache starts empty here.
struct cIUncachedType : cIAbstractBehaviorType {};
class cUncached : public cAbstractBehaviorTypeT<cIUncachedType, cRefSingleThreaded> {};

// Used only where there is no framework at all.
struct cIUnwiredType : cIAbstractBehaviorType {};
// The manager pointer is cached per instantiation. Sharing a type with a fixture test could leave
// a manager already cached and defeat the test without a framework.
class cUnwired : public cAbstractBehaviorTypeT<cIUnwiredType, cRefSingleThreaded> {};

// A behaviour object whose behaviour-type sub-object lies in a virtual base.
struct cIVirtualBrush : virtual cIAbstractBehaviorType {};
// A pointer to a virtual base cannot be turned back into the derived class with static_cast, so
// this type checks that the template works without such a cast.
class cVirtualBrush : public cAbstractBehaviorTypeT<cIVirtualBrush, cRefSingleThreaded> {};

using cBehaviorTest = vx::testing::EventFixture;

} // namespace

TEST_F(cBehaviorTest, QueryInterfaceAnswersItsIdsAndBorrowsOne) {
    cKJAutoRefCount<cRecorder> object = MakeRecorder("A", &mTrace);
    cIAbstractBehaviorType* self = object;
    vx::testing::ExpectQueryInterface(self, self,
                                      {
                                          {"unknown", 1, true, true},
                                          {"behaviour type", 0x3B253DC7, true, true},
                                          {"null out", 1, false, false},
                                          {"manager", 0xBB254040, true, false},
                                      });
    // The borrowing id hands out the object without adding a reference: the count stays at the 1
    // held by the smart pointer. A caller must not release such a pointer.
    void* borrowed = nullptr;
    EXPECT_TRUE(self->QueryInterface(cIAbstractBehaviorType::kBorrowIID, &borrowed));
    EXPECT_EQ(borrowed, self);
    EXPECT_EQ(vx::testing::CurrentRefs(self), 1u);

    // Every hand-out of a virtual-base object is its one behaviour-type sub-object.
    cKJAutoRefCount<cVirtualBrush> brush(new cVirtualBrush());
    void* out = nullptr;
    ASSERT_TRUE(brush->QueryInterface(cIAbstractBehaviorType::kIID, &out));
    EXPECT_EQ(out, static_cast<cIAbstractBehaviorType*>(brush.operator->()));
    // Gives back the reference that the query added; without it the brush would outlive its smart
    // pointer.
    static_cast<cIAbstractBehaviorType*>(out)->Release();
}

TEST_F(cBehaviorTest, CountsReferencesAndTearsDownOnTheLast) {
    bool alive = false;
    auto* object = new cRecorder("A", &mTrace, &alive);
    object->Register();
    // A new object starts at count 0, so the first AddRef answers 1 and a Release without an
    // earlier AddRef would have nothing to give back.
    EXPECT_EQ(object->GetRefCount(), 0u);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_TRUE(alive);

    cKJAutoRefCount<cRecorder> peer = MakeRecorder("P", &mTrace);
    cKJAutoRefCount<cRecorder> source = MakeRecorder("Q", &mTrace);
    // One wire out (A's 4 to P's 8) and one wire in (Q's 2 to A's 6) make the teardown cut both
    // directions. The next Release still reaches 0, which shows that wires hold no reference to
    // either end.
    object->ConnectTarget(4, peer, 8);
    source->ConnectTarget(2, object, 6);
    mTrace.clear();
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_FALSE(alive);
    // Every peer heard the break; the object still reported count 1 while its wires were cut.
    EXPECT_EQ(mTrace, (EventTrace{"A<-CC 1 A:4 P:8 refs 1", "P<-CC 1 A:4 P:8 refs 1",
                                  "Q<-CC 1 Q:2 A:6 refs 1", "A<-CC 1 Q:2 A:6 refs 1"}));
    // The manager must have forgotten both wires, or a later send by Q would reach a destroyed
    // object. Q's own flag is cleared by the break it was told of.
    EXPECT_FALSE(Manager().HasInputConnections(peer));
    EXPECT_FALSE(Manager().HasOutputConnections(source));
    EXPECT_FALSE(peer->HasOutputConnections());
    EXPECT_FALSE(source->HasOutputConnections());
}

TEST_F(cBehaviorTest, TheFlagFollowsOutputConnectionsOnly) {
    cKJAutoRefCount<cRecorder> source = MakeRecorder("S", &mTrace);
    cKJAutoRefCount<cRecorder> target = MakeRecorder("T", &mTrace);
    EXPECT_FALSE(source->HasOutputConnections());
    source->ConnectTarget(1, target, 2);
    EXPECT_TRUE(source->HasOutputConnections());
    EXPECT_FALSE(target->HasOutputConnections());
    // With two wires out, cutting the first must leave the flag set; only the cut of the last one
    // clears it.
    source->ConnectTarget(3, target, 4);
    source->DisconnectTarget(1, target, 2);
    EXPECT_TRUE(source->HasOutputConnections());
    source->DisconnectTarget(3, target, 4);
    EXPECT_FALSE(source->HasOutputConnections());
    // The flag and the count share a word without disturbing each other.
    EXPECT_EQ(source->GetRefCount(), 1u);
}

TEST_F(cBehaviorTest, NotificationsReachTargetsInConnectionOrder) {
    cKJAutoRefCount<cRecorder> source = MakeRecorder("S", &mTrace);
    cKJAutoRefCount<cRecorder> a = MakeRecorder("A", &mTrace);
    cKJAutoRefCount<cRecorder> b = MakeRecorder("B", &mTrace);
    cKJAutoRefCount<cRecorder> c = MakeRecorder("C", &mTrace);
    // B is wired before A, and twice, to show that order follows the connections and not the
    // objects, and that each wire delivers separately. The trace prints attributes in hexadecimal,
    // so 21, 22, 24 and 25 appear as 15, 16, 18 and 19. The wire to 23 leaves from attribute 9 and
    // stays silent.
    source->ConnectTarget(7, b, 21);
    source->ConnectTarget(7, a, 22);
    source->ConnectTarget(9, c, 23);
    source->ConnectTarget(7, c, 24);
    source->ConnectTarget(7, b, 25);
    mTrace.clear();
    const cScalarEventFloat body(2.5f);
    source->SendNotification(7, 3, body);
    EXPECT_EQ(mTrace,
              (EventTrace{"B<-N 15 3 from S", "A<-N 16 3 from S", "C<-N 18 3 from S", "B<-N 19 3 from S"}));
    // The receiver sees the sender's own body by address, not a copy, so a body on the stack is
    // valid for a receiver only during the call.
    EXPECT_EQ(a->lastBody, &body);

    // Another attribute: the flag is set, the manager has nothing for it, nobody is called.
    mTrace.clear();
    source->SendNotification(8, 0, body);
    EXPECT_TRUE(mTrace.empty());
}

TEST_F(cBehaviorTest, ForwardRequestCallsEveryTargetAndTellsWhetherAllHandledIt) {
    // The template's own request handling, without an override.
    cKJAutoRefCount<cAbstractBehaviorTypeT<cIAbstractBehaviorType, cRefSingleThreaded>> source(
        new cAbstractBehaviorTypeT<cIAbstractBehaviorType, cRefSingleThreaded>());
    cKJAutoRefCount<cRecorder> first = MakeRecorder("F", &mTrace);
    cKJAutoRefCount<cRecorder> second = MakeRecorder("G", &mTrace);
    const cNullEvent body;
    // With no target there is nobody to handle the request, so the answer is false and not an
    // empty "all handled".
    EXPECT_FALSE(source->ForwardRequest(5, 0, body));
    EXPECT_FALSE(source->HandleRequest(5, 0, body));
    source->ConnectTarget(5, first, 1);
    source->ConnectTarget(5, second, 2);
    mTrace.clear();

    // The first target refuses, yet the second is still called: the walk does not stop early, and
    // one refusal makes the whole answer false.
    first->answer = false;
    EXPECT_FALSE(source->ForwardRequest(5, 0, body));
    EXPECT_EQ(mTrace, (EventTrace{"F<-R 1 0", "G<-R 2 0"}));
    first->answer = true;
    EXPECT_TRUE(source->ForwardRequest(5, 0, body));
    // The default handling forwards along the object's own wires.
    EXPECT_TRUE(source->HandleRequest(5, 0, body));
    // The object has wires, but none from attribute 6, so this false comes from an empty list of
    // targets and not from the clear flag.
    EXPECT_FALSE(source->HandleRequest(6, 0, body));
}

TEST_F(cBehaviorTest, AnUnconnectedObjectNeitherSendsNorLooksUp) {
    cKJAutoRefCount<cUncached> object(new cUncached());
    // Taken after construction, so the comparison below covers only the sends and queries. The
    // clear output flag must end each of them before the manager is needed.
    const int lookUps = mFramework.LookUps();
    const cNullEvent body;
    object->SendNotification(1, 0, body);
    EXPECT_FALSE(object->ForwardRequest(1, 0, body));
    EXPECT_FALSE(object->HandleRequest(1, 0, body));
    EXPECT_FALSE(object->HasOutputConnections());
    EXPECT_EQ(mFramework.LookUps(), lookUps);
    // The first need of the manager looks it up once; later ones use the cached pointer.
    EXPECT_EQ(object->ConnectionManager(), &Manager());
    EXPECT_EQ(object->ConnectionManager(), &Manager());
    EXPECT_EQ(mFramework.LookUps(), lookUps + 1);
}

TEST_F(cBehaviorTest, ANotificationOverrideThatDoesNotPassOnNeverSends) {
    cKJAutoRefCount<cRecorder> source = MakeRecorder("S", &mTrace);
    cKJAutoRefCount<cRecorder> target = MakeRecorder("T", &mTrace);
    // The flag is set by the object's own handling of the connection-changed notification. An
    // override that keeps that notification to itself leaves the flag clear, and every send then
    // stops before asking the manager for targets.
    source->StopPassingOn();
    source->ConnectTarget(1, target, 2);
    EXPECT_FALSE(source->HasOutputConnections());
    mTrace.clear();
    source->SendNotification(1, 0, cNullEvent());
    EXPECT_TRUE(mTrace.empty());
    // The test cuts the wire itself and does not leave it to the teardown of an object whose flag
    // says it has no outputs.
    source->DisconnectTarget(1, target, 2);
}

TEST_F(cBehaviorTest, WiresChangedDuringADeliveryAreSafe) {
    cKJAutoRefCount<cRecorder> source = MakeRecorder("S", &mTrace);
    cKJAutoRefCount<cRecorder> a = MakeRecorder("A", &mTrace);
    bool bAlive = false;
    auto* b = new cRecorder("B", &mTrace, &bAlive);
    b->Register();
    // B is counted by hand and not by a smart pointer, so that the handler can drop the last
    // reference in the middle of the walk.
    b->AddRef();
    cKJAutoRefCount<cRecorder> c = MakeRecorder("C", &mTrace);
    cKJAutoRefCount<cRecorder> d = MakeRecorder("D", &mTrace);
    source->ConnectTarget(1, a, 1);
    source->ConnectTarget(1, b, 1);
    source->ConnectTarget(1, d, 1);
    // While the walk stands on A, A cuts B's wire and destroys B, and wires C: this delivery skips B, does
    // not reach C and goes on to D.
    a->onNotification = [&](uint32_t attribute) {
        if (attribute == 1) {
            source->DisconnectTarget(1, b, 1);
            b->Release();
            source->ConnectTarget(1, c, 1);
        }
    };
    mTrace.clear();
    source->SendNotification(1, 0, cNullEvent());
    EXPECT_FALSE(bAlive);
    // S reports 2 references here, its owner's and one held by the running send. The nested trace
    // entries stand between A's and D's notifications because the wiring calls report at once.
    EXPECT_EQ(mTrace, (EventTrace{"A<-N 1 0 from S", "S<-CC 1 S:1 B:1 refs 2", "B<-CC 1 S:1 B:1 refs 1",
                                  "S<-CC 0 S:1 C:1 refs 2", "C<-CC 0 S:1 C:1 refs 1", "D<-N 1 0 from S"}));
    // The handler must go before the next send: it would use b again, which now points to a
    // destroyed object.
    a->onNotification = nullptr;

    mTrace.clear();
    source->SendNotification(1, 0, cNullEvent());
    // The wire made during the first delivery was added at the end of the list, so C now comes
    // after D.
    EXPECT_EQ(mTrace, (EventTrace{"A<-N 1 0 from S", "D<-N 1 0 from S", "C<-N 1 0 from S"}));

    // A request whose only other target is cut on the way counts only the targets it reached.
    source->DisconnectTarget(1, c, 1);
    a->onRequest = [&](uint32_t) { source->DisconnectTarget(1, d, 1); };
    mTrace.clear();
    EXPECT_TRUE(source->ForwardRequest(1, 0, cNullEvent()));
    EXPECT_EQ(mTrace.front(), "A<-R 1 0");
    EXPECT_EQ(std::count(mTrace.begin(), mTrace.end(), "D<-R 1 0"), 0);
}

TEST_F(cBehaviorTest, ASenderReleasedByAHandlerLivesUntilTheWalkEnds) {
    bool alive = false;
    auto* source = new cRecorder("S", &mTrace, &alive);
    source->Register();
    source->AddRef();
    cKJAutoRefCount<cRecorder> a = MakeRecorder("A", &mTrace);
    cKJAutoRefCount<cRecorder> b = MakeRecorder("B", &mTrace);
    source->ConnectTarget(1, a, 1);
    source->ConnectTarget(1, b, 1);
    // Drops the owner's only reference while the walk stands on A. The reference held by the send
    // keeps S alive, which B's handler then checks.
    a->onRequest = [&](uint32_t) { source->Release(); };
    b->onRequest = [&](uint32_t) { EXPECT_TRUE(alive); };
    mTrace.clear();
    EXPECT_TRUE(source->ForwardRequest(1, 0, cNullEvent()));
    EXPECT_FALSE(alive);
    // Both requests come before any break, so the teardown waited until the walk was over. The
    // source pointer is dangling by now, and only the trace and the alive flag may be read.
    EXPECT_EQ(mTrace, (EventTrace{"A<-R 1 0", "B<-R 1 0", "S<-CC 1 S:1 A:1 refs 1", "A<-CC 1 S:1 A:1 refs 1",
                                  "S<-CC 1 S:1 B:1 refs 1", "B<-CC 1 S:1 B:1 refs 1"}));
}

TEST_F(cBehaviorTest, AttributeAnswersComeFromTheInterfacesMap) {
    cKJAutoRefCount<cRecorder> object = MakeRecorder("A", &mTrace);
    EXPECT_EQ(object->NumAttributes(), 2u);
    // The ids come in ascending order, not in order of declaration. The node below shows it more
    // clearly: the base's 0x5B51E806 stands between the two ids that cITestNode adds.
    EXPECT_EQ(vx::testing::Elements(object->AttributeIDs()), (std::vector<uint32_t>{0x5B51E806, 0xE9DD42CF}));
    EXPECT_EQ(object->AttributeInfo(0x5B51E806), cIAbstractBehaviorType::cAttributes::ConnectionChanged());
    // An id that the interface does not declare yields a default-constructed descriptor, not a
    // failure, so callers have to compare the result to notice it.
    const cAttributeInfo unknown = object->AttributeInfo(0x12345678);
    EXPECT_EQ(unknown, cAttributeInfo());

    cKJAutoRefCount<cTestNode> node(new cTestNode());
    // Two ids from the behaviour type, two from cITestNode and two from cITestTransformNode make
    // six; cITestBoundedNode adds none.
    EXPECT_EQ(node->NumAttributes(), 6u);
    EXPECT_EQ(
        vx::testing::Elements(node->AttributeIDs()),
        (std::vector<uint32_t>{0x1D05597B, 0x5B51E806, 0x7B54C99C, 0xC9DE8B96, 0xE9DD42CF, 0xFB5B3383}));
    EXPECT_EQ(node->AttributeInfo(0xC9DE8B96).flags, 12u);

    // The sequence is a snapshot that keeps its ids alive on its own.
    tAttributeIDSequence ids = node->AttributeIDs();
    // Releases the only reference to the node, so the sequence read next can no longer depend on
    // it.
    node = nullptr;
    EXPECT_EQ(vx::testing::Elements(ids).size(), 6u);
}

TEST(cAbstractBehaviorTypeT, WithoutAFrameworkNothingIsWiredAndTheObjectStillGoes) {
    EventTrace trace;
    bool alive = false;
    auto* object = new cUnwired();
    object->AddRef();
    cKJAutoRefCount<cRecorder> target(new cRecorder("T", &trace, &alive));
    // Without a manager the connection is dropped silently: neither end is told, which is why the
    // trace stays empty and the flag clear.
    object->ConnectTarget(1, target, 1);
    EXPECT_FALSE(object->HasOutputConnections());
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(object->ConnectionManager(), nullptr);
    // The last release must still reach 0 when there is no manager to cut wires with.
    EXPECT_EQ(object->Release(), 0u);
}
