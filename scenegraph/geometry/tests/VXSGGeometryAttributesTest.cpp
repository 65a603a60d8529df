/*
 * Checks the attribute descriptors of the geometry interfaces: which ids a map holds, in what
 * order and with which flags, and which map an instance reads. The expected rows are written out
 * once as tables, and the tests hold the live maps against them. A map is built on first use, so
 * the test that depends on a first use runs its checks in a fresh program and reads the most
 * derived map first. The last two tests create a real builder on the fixture's manager and trace:
 * one asks it for its descriptors, the other follows its identity, its reference count and one
 * wire up to the last Release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXSharedAttributes.h"
#include "event/tests/VXAttributeTestSupport.h"
#include "event/tests/VXEventTestSupport.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "scenegraph/core/VXSGLight.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"
#include "scenegraph/core/VXSGReferentNode.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGGeometryBuilder.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGLooseOctreePartitionNode.h"
#include "scenegraph/geometry/VXSGShape.h"

using namespace nVXSceneGraph;
using nVXEvent::cAttributeInfo;
using nVXEvent::cIAbstractBehaviorType;
using nVXEvent::tAttributeMap;
using vx::testing::Descriptor;
using vx::testing::EventTrace;
using vx::testing::Ids;
using vx::testing::kAttributeInfosUpdatedRow;
using vx::testing::kConnectionChangedRow;
using vx::testing::kGraphConnChangedRow;
using vx::testing::kSubordinateListChangedRow;
using vx::testing::tInstance;

namespace {

// Among the rows spelled out in the tables below, only HandleGeometryNodeUpdated is a request; the
// others are notifications. The last number of a row is its flags, which can differ between
// interfaces for the same id.
constexpr cAttributeInfo::tType kRequest = cAttributeInfo::kRequest;
constexpr cAttributeInfo::tType kNote = cAttributeInfo::kNotification;

// A descriptor as the interface that declares it registers it.
const Descriptor kBoundsUpdated{0xDD041F30, "BoundsUpdated", 1, 0x7B256782, kNote, 8};

// Each map in ascending unsigned id order: its bases' rows and the interface's own.
const std::vector<Descriptor> kReferentMap = {kSubordinateListChangedRow, kConnectionChangedRow,
                                              kGraphConnChangedRow, kBoundsUpdated,
                                              kAttributeInfosUpdatedRow};
// The five rows of kReferentMap plus four of the shape's own, slotted in by id rather than
// appended: 0x2A7E3A48 and 0x3D44B140 come before the inherited kConnectionChangedRow. A new row
// has to go in at its sorted place.
const std::vector<Descriptor> kShapeMap = {
    kSubordinateListChangedRow,
    {0x2A7E3A48, "HandleGeometryNodeUpdated", 1, 0x7B256782, kRequest, 12},
    {0x3D44B140, "MaterialBindingsUpdated", 1, 0x2C27F3DE, kNote, 8},
    kConnectionChangedRow,
    kGraphConnChangedRow,
    {0x9BB24282, "GeometryNodeUpdated", 1, 0x7B256782, kNote, 4},
    kBoundsUpdated,
    kAttributeInfosUpdatedRow,
    {0xEDF79966, "PartCountUpdated", 1, 0x7B256782, kNote, 8},
};
// The referent's five rows and one more, 0x69F75EBA, which sorts between the connection row and
// the graph connection row.
const std::vector<Descriptor> kStandardLightMap = {
    kSubordinateListChangedRow,
    kConnectionChangedRow,
    {0x69F75EBA, "LightDependentAttributesChanged", 1, 0x7B256782, kNote, 8},
    kGraphConnChangedRow,
    kBoundsUpdated,
    kAttributeInfosUpdatedRow,
};
// There is no kBoundsUpdated here, because the geometry node does not descend from the referent
// node. GeometryNodeUpdated has flags 8 here and 4 in kShapeMap, and HandleGeometryNodeUpdated 8
// here and 12 there, so the two tables cannot share those rows.
const std::vector<Descriptor> kGeometryNodeMap = {
    kSubordinateListChangedRow,
    {0x2A7E3A48, "HandleGeometryNodeUpdated", 1, 0x7B256782, kRequest, 8},
    kConnectionChangedRow,
    kGraphConnChangedRow,
    {0x9BB24282, "GeometryNodeUpdated", 1, 0x7B256782, kNote, 8},
    {0xBBB112F6, "BuildGeometry", 1, 0x7B256782, kNote, 4},
    {0xCA7CCBBC, "CurrentDeviceEvent", 1, 0x3B6C3E0A, kNote, 4},
    kAttributeInfosUpdatedRow,
};
// Only two rows are inherited; the subordinate list and graph connection rows of the node tables
// are absent. BuildGeometry has flags 8 here against 4 in kGeometryNodeMap.
const std::vector<Descriptor> kGeometryBuilderMap = {
    kConnectionChangedRow,
    {0xBBB112F6, "BuildGeometry", 1, 0x7B256782, kNote, 8},
    kAttributeInfosUpdatedRow,
};
// The same two inherited rows as the builder's, around a single one of its own.
const std::vector<Descriptor> kDisplayListMap = {
    kConnectionChangedRow,
    {0xCA7CCBBC, "CurrentDeviceEvent", 1, 0x3B6C3E0A, kNote, 4},
    kAttributeInfosUpdatedRow,
};

// A builder kind of its own, declared as every builder interface is: virtually over cIGeometryBuilder, so
// that an object over the builder instance holds one cIGeometryBuilder and one behaviour-type sub-object.
class cITestBuilder : public virtual cIGeometryBuilder {
public:
    virtual uint32_t Runs() const = 0;

protected:
    // Protected, so that outside code cannot delete through this interface; a builder goes away
    // when its last reference is released.
    ~cITestBuilder() = default;
};

// Counts its runs; cTestBuilder adds the trace.
class cTestBuilderBase : public tInstance<cIGeometryBuilderV>, public virtual cITestBuilder {
public:
    // Drops the owner, so a test that wants this builder to be heard has to wire it with
    // ConnectTarget.
    void SetOwner(cIAbstractBehaviorType*) override {}
    // The container is not read, so null will do; a run only moves the counter.
    void ProcessGeometryData(cIGeometryDataContainer*) override { ++mRuns; }
    const char* BuilderTypeName() const override { return "TestBuilder"; }
    uint32_t Runs() const override { return mRuns; }

private:
    uint32_t mRuns = 0;
};

// Writes what it receives into the shared trace, under the name the recorders know it by (the address of its
// behaviour-type sub-object).
using cTestBuilder = vx::testing::cTraced<cTestBuilderBase>;

using cGeometryBuilderInstanceTest = vx::testing::EventFixture;

} // namespace

// Each lambda needs its own program, because a map built by an earlier test would hide a mistake
// in the build order. Within a lambda the derived map must be read first: asking for a base first
// would build it ahead of time and leave nothing to prove.
TEST(SGGeometryAttributes, FirstUseOfADerivedMapBuildsItsBasesFirst) {
    // The first use of a map, in a process that has built no map of its chain yet: the map and every map
    // below it are complete.
    vx::testing::ExpectInFreshProgram([] {
        EXPECT_EQ(Ids(cIShape::cAttributes::Map()), Ids(kShapeMap));
        EXPECT_EQ(Ids(cIReferentNode::cAttributes::Map()), Ids(kReferentMap));
        // The sizes step up along the chain: 2 rows for the behaviour type, 4 for the object graph
        // node, 5 for the referent node with BoundsUpdated, 9 for the shape.
        EXPECT_EQ(cIObjectGraphNode::cAttributes::Map().size(), 4u);
        EXPECT_EQ(cIAbstractBehaviorType::cAttributes::Map().size(), 2u);
    });
    vx::testing::ExpectInFreshProgram([] {
        // Through the instance, which reads the light's map; cILight declares nothing and reads the
        // referent's.
        EXPECT_EQ(Ids(tInstance<cIStandardLight>::InterfaceAttributeMap()), Ids(kStandardLightMap));
        // Compares addresses, not contents, so an equal copy of the referent's map would fail
        // here.
        EXPECT_EQ(&cILight::cAttributes::Map(), &cIReferentNode::cAttributes::Map());
        EXPECT_EQ(Ids(cILight::cAttributes::Map()), Ids(kReferentMap));
    });
}

TEST(SGGeometryAttributes, MapsHoldTheirBasesAndOwnDescriptorsInIdOrder) {
    vx::testing::ExpectMaps({
        {"cIShape", &cIShape::cAttributes::Map(), kShapeMap},
        {"cIStandardLight", &cIStandardLight::cAttributes::Map(), kStandardLightMap},
        {"cITextureLight", &cITextureLight::cAttributes::Map(), kReferentMap},
        {"cILinearFogLight", &cILinearFogLight::cAttributes::Map(), kReferentMap},
        {"cIDrawStateLight", &cIDrawStateLight::cAttributes::Map(), kReferentMap},
        {"cIGeometryNode", &cIGeometryNode::cAttributes::Map(), kGeometryNodeMap},
        {"cIGeometryBuilder", &cIGeometryBuilder::cAttributes::Map(), kGeometryBuilderMap},
        {"cIGeometryBuilderV", &cIGeometryBuilderV::cAttributes::Map(), kGeometryBuilderMap},
        {"cIDisplayList", &cIDisplayList::cAttributes::Map(), kDisplayListMap},
    });
    // The sizes the interfaces are known by.
    EXPECT_EQ(cIShape::cAttributes::Map().size(), 9u);
    // The sizes are literals rather than table sizes, so adding a row to both an interface and its
    // table still fails here until the number is changed too.
    EXPECT_EQ(cIGeometryNode::cAttributes::Map().size(), 8u);
    EXPECT_EQ(cIStandardLight::cAttributes::Map().size(), 6u);
    EXPECT_EQ(cITextureLight::cAttributes::Map().size(), 5u);
    EXPECT_EQ(cIGeometryBuilder::cAttributes::Map().size(), 3u);
    EXPECT_EQ(cIDisplayList::cAttributes::Map().size(), 3u);
}

// Flags belong to an id on a given interface, not to the id alone. BuildGeometry, for instance, is
// 8 on the builder and 4 on the geometry node, so a map that copied another interface's descriptor
// would have the right id and still be wrong.
TEST(SGGeometryAttributes, OneNameCarriesEachInterfacesOwnFlags) {
    const uint32_t currentDevice = nVXEvent::nAttributes::kCurrentDeviceEvent.id;
    const uint32_t build = nVXEvent::nAttributes::kBuildGeometry.id;
    const uint32_t updated = nVXEvent::nAttributes::kGeometryNodeUpdated.id;
    const uint32_t handleUpdated = nVXEvent::nAttributes::kHandleGeometryNodeUpdated.id;
    struct Case {
        const char* name;
        // A reference, so that the check reads the live map and not a copy.
        const tAttributeMap& map;
        uint32_t id;
        cAttributeInfo accessor;
        uint32_t flags;
    };
    // The braced list lives until the loop ends, so c can refer straight into it.
    for (const Case& c : {
             Case{"CurrentDeviceEvent on the geometry node", cIGeometryNode::cAttributes::Map(),
                  currentDevice, cIGeometryNode::cAttributes::CurrentDeviceEvent(), 4},
             Case{"CurrentDeviceEvent on the display list", cIDisplayList::cAttributes::Map(), currentDevice,
                  cIDisplayList::cAttributes::CurrentDeviceEvent(), 4},
             Case{"BuildGeometry on the builder", cIGeometryBuilder::cAttributes::Map(), build,
                  cIGeometryBuilder::cAttributes::BuildGeometry(), 8},
             Case{"BuildGeometry on the geometry node", cIGeometryNode::cAttributes::Map(), build,
                  cIGeometryNode::cAttributes::BuildGeometry(), 4},
             Case{"GeometryNodeUpdated on the geometry node", cIGeometryNode::cAttributes::Map(), updated,
                  cIGeometryNode::cAttributes::GeometryNodeUpdated(), 8},
             Case{"GeometryNodeUpdated on the shape", cIShape::cAttributes::Map(), updated,
                  cIShape::cAttributes::GeometryNodeUpdated(), 4},
             Case{"HandleGeometryNodeUpdated on the geometry node", cIGeometryNode::cAttributes::Map(),
                  handleUpdated, cIGeometryNode::cAttributes::HandleGeometryNodeUpdated(), 8},
             Case{"HandleGeometryNodeUpdated on the shape", cIShape::cAttributes::Map(), handleUpdated,
                  cIShape::cAttributes::HandleGeometryNodeUpdated(), 12},
         }) {
        SCOPED_TRACE(c.name);
        // The literal is needed because the accessor check below would also pass if accessor and
        // map were wrong in the same way.
        EXPECT_EQ(c.map.at(c.id).flags, c.flags);
        // The accessor returns what the map stores.
        EXPECT_EQ(c.accessor, c.map.at(c.id));
    }
    // The sender keeps its own flags: the graphic system sends the current-device event.
    EXPECT_EQ(nVXGraphic4::cIGraphicSystem::cAttributes::Map().at(currentDevice).flags, 8u);
    // The shared constants carry 8 for both events. Code that needs the geometry node's 4 has to
    // take the descriptor from that interface's accessor or map; the constant is only good for the
    // id there.
    EXPECT_EQ(nVXEvent::nAttributes::kCurrentDeviceEvent.flags, 8u);
    EXPECT_EQ(nVXEvent::nAttributes::kBuildGeometry.flags, 8u);
}

// A stray id would show that a map was filled from the wrong interface. The shape and the standard
// light both start from the referent's five rows, so each is checked for an id that only the other
// one adds.
TEST(SGGeometryAttributes, MapsHoldNoIdZeroNorAnotherInterfacesIds) {
    namespace nA = nVXEvent::nAttributes;
    struct Case {
        const char* name;
        const tAttributeMap& map;
        uint32_t foreignID;
    };
    for (const Case& c : {
             Case{"cIShape", cIShape::cAttributes::Map(), nA::kLightDependentAttributesChanged.id},
             Case{"cIStandardLight", cIStandardLight::cAttributes::Map(), nA::kGeometryNodeUpdated.id},
             Case{"cITextureLight", cITextureLight::cAttributes::Map(),
                  nA::kLightDependentAttributesChanged.id},
             // Declared by the referent node, which the geometry node is not.
             Case{"cIGeometryNode", cIGeometryNode::cAttributes::Map(), nA::kBoundsUpdated.id},
             Case{"cIGeometryBuilder", cIGeometryBuilder::cAttributes::Map(), nA::kCurrentDeviceEvent.id},
             Case{"cIDisplayList", cIDisplayList::cAttributes::Map(), nA::kBuildGeometry.id},
         }) {
        SCOPED_TRACE(c.name);
        // An entry under 0 would break the rule that asking a builder for id 0 yields a default
        // descriptor.
        EXPECT_EQ(c.map.count(0), 0u);
        EXPECT_EQ(c.map.count(c.foreignID), 0u);
    }
}

// Each entry pairs the address of the map an instance hands out with the address it must equal,
// and the size. An interface that declares nothing has to fall back to its nearest declaring base:
// cITextureLight gives the referent's own map with 5 rows, and cILooseOctreePartitionNode the
// transform node's with 10.
TEST(SGGeometryAttributes, InstancesReadTheMapOfTheNearestDeclaringInterface) {
    vx::testing::ExpectInstancesRead({
        {"cIShape", &tInstance<cIShape>::InterfaceAttributeMap(), &cIShape::cAttributes::Map(), 9},
        {"cIDrawStateLight", &tInstance<cIDrawStateLight>::InterfaceAttributeMap(),
         &cIReferentNode::cAttributes::Map(), 5},
        {"cILinearFogLight", &tInstance<cILinearFogLight>::InterfaceAttributeMap(),
         &cIReferentNode::cAttributes::Map(), 5},
        {"cITextureLight", &tInstance<cITextureLight>::InterfaceAttributeMap(),
         &cIReferentNode::cAttributes::Map(), 5},
        {"cIStandardLight", &tInstance<cIStandardLight>::InterfaceAttributeMap(),
         &cIStandardLight::cAttributes::Map(), 6},
        {"cIGeometryNode", &tInstance<cIGeometryNode>::InterfaceAttributeMap(),
         &cIGeometryNode::cAttributes::Map(), 8},
        {"cIGeometryBuilderV", &tInstance<cIGeometryBuilderV>::InterfaceAttributeMap(),
         &cIGeometryBuilder::cAttributes::Map(), 3},
        {"cIDisplayList", &tInstance<cIDisplayList>::InterfaceAttributeMap(),
         &cIDisplayList::cAttributes::Map(), 3},
        {"cILooseOctreePartitionNode", &tInstance<cILooseOctreePartitionNode>::InterfaceAttributeMap(),
         &cITransformNode::cAttributes::Map(), 10},
    });
}

TEST_F(cGeometryBuilderInstanceTest, ABuilderAnswersFromTheBuilderMap) {
    // The builder is given this flag's address, so the flag is declared first and outlives it.
    bool alive = false;
    cKJAutoRefCount<cTestBuilder> builder(new cTestBuilder("B", &mTrace, &alive));
    // Asks through the interface pointer, as a client that does not know the concrete class would.
    const cIGeometryBuilder* object = builder.operator->();
    EXPECT_EQ(object->NumAttributes(), 3u);
    EXPECT_EQ(vx::testing::Elements(object->AttributeIDs()), Ids(kGeometryBuilderMap));
    EXPECT_EQ(object->AttributeInfo(nVXEvent::nAttributes::kBuildGeometry.id),
              cIGeometryBuilder::cAttributes::BuildGeometry());
    // Id 0, and an id that only another interface declares.
    EXPECT_EQ(object->AttributeInfo(0), cAttributeInfo());
    // An unknown id is answered with a default-constructed descriptor, so a caller can detect it
    // by comparing.
    EXPECT_EQ(object->AttributeInfo(nVXEvent::nAttributes::kCurrentDeviceEvent.id), cAttributeInfo());
}

// The address matters because the manager files wires under it and the recorders look up names by
// it. If two queries gave different addresses, a wire made through one would not be found through
// the other.
TEST_F(cGeometryBuilderInstanceTest, ABuilderIsKnownByItsOneBehaviorTypeSubObject) {
    bool alive = false;
    auto* builder = new cTestBuilder("B", &mTrace, &alive);
    // The count is kept by hand instead of by cKJAutoRefCount, because the test has to see what
    // the last Release returns.
    builder->AddRef();
    cIAbstractBehaviorType* self = builder->Behavior();
    // Every path to the builder interface leads to the one virtual cIGeometryBuilder.
    EXPECT_EQ(static_cast<cIGeometryBuilder*>(static_cast<cITestBuilder*>(builder)),
              static_cast<cIGeometryBuilder*>(static_cast<cIGeometryBuilderV*>(builder)));

    void* out = nullptr;
    ASSERT_TRUE(builder->QueryInterface(cIAbstractBehaviorType::kIID, &out));
    EXPECT_EQ(out, self);
    // One reference from AddRef above and one from the query.
    EXPECT_EQ(builder->GetRefCount(), 2u);
    static_cast<cIAbstractBehaviorType*>(out)->Release();
    out = nullptr;
    ASSERT_TRUE(builder->QueryInterface(cIVXUnknown::kIID, &out));
    EXPECT_EQ(out, self);
    // The cIVXUnknown query also gave the behaviour-type address, which is why the void pointer
    // may be cast to that type here. The Release brings the count back to 1.
    static_cast<cIAbstractBehaviorType*>(out)->Release();
    out = nullptr;
    ASSERT_TRUE(builder->QueryInterface(cIAbstractBehaviorType::kBorrowIID, &out));
    EXPECT_EQ(out, self);
    // The borrowing query takes no reference: the count is still 1, so no Release follows, and
    // adding one would destroy the builder early.
    EXPECT_EQ(builder->GetRefCount(), 1u);

    // A wire made through the builder is filed under that sub-object, and the target hears it as sender.
    cKJAutoRefCount<vx::testing::cRecorder> node = vx::testing::MakeRecorder("N", &mTrace);
    const uint32_t build = nVXEvent::nAttributes::kBuildGeometry.id;
    builder->ConnectTarget(build, node, build);
    EXPECT_TRUE(Manager().HasOutputConnections(self));
    EXPECT_TRUE(builder->HasOutputConnections());
    // Drops whatever connecting wrote, so that the trace holds the result of the send alone.
    mTrace.clear();
    const nVXEvent::cNullEvent body;
    builder->SendNotification(build, 0, body);
    // The row names the receiver N, the BuildGeometry id in hex and the sender B.
    EXPECT_EQ(mTrace, (EventTrace{"N<-N BBB112F6 0 from B"}));

    // The last Release cuts the wire before the builder goes.
    mTrace.clear();
    // From here on the builder and self dangle; the checks below use only the flag, the trace, the
    // manager and the node, which has its own reference.
    EXPECT_EQ(builder->Release(), 0u);
    EXPECT_FALSE(alive);
    // Both ends hear the break, the builder first; it still reports one reference meanwhile.
    EXPECT_EQ(mTrace,
              (EventTrace{"B<-CC 1 B:BBB112F6 N:BBB112F6 refs 1", "N<-CC 1 B:BBB112F6 N:BBB112F6 refs 1"}));
    EXPECT_FALSE(Manager().HasInputConnections(node));
}
