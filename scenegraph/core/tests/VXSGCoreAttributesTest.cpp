/*
 * Checks which attributes the scene-graph interfaces declare, inherit and answer for. Each
 * interface has a map from attribute id to descriptor, which starts from its base's entries, so
 * the tables of expected ids below grow along the chain from the object-graph node through the
 * composition-tree node to the transform node. The first tests read the maps and accessors
 * directly. Later ones ask live objects: inert nodes that implement just enough to be created, and
 * a small extension that records its traffic in a trace. The extension tests also check that
 * connections and notifications identify an object by one behaviour-type sub-object, whichever
 * interface the caller holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXSharedAttributes.h"
#include "event/tests/VXAttributeTestSupport.h"
#include "event/tests/VXEventTestSupport.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "scenegraph/core/VXSGBoundedNode.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"
#include "scenegraph/core/VXSGPartitionNode.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/core/VXSGTransformNode.h"

using namespace nVXSceneGraph;
using nVXEvent::cAttributeInfo;
using nVXEvent::cIAbstractBehaviorType;
using nVXEvent::tAttributeMap;
using vx::testing::Descriptor;
using vx::testing::EventTrace;
using vx::testing::Ids;
using vx::testing::tInstance;

namespace {

// The descriptors of the composition chain's maps, as the interfaces declare them.
constexpr cAttributeInfo::tType kNote = cAttributeInfo::kNotification;
constexpr cAttributeInfo::tType kValue = cAttributeInfo::kValue;
// Declared() searches this table by id and takes the first match, so the order of rows does not
// matter but each id may appear once only. The first four rows come from the event test support.
// The last number of a row is the flags value, which the accessor test states again: 12 for BoneID
// here and there.
const std::vector<Descriptor> kDescriptors = {
    vx::testing::kConnectionChangedRow,
    vx::testing::kAttributeInfosUpdatedRow,
    vx::testing::kGraphConnChangedRow,
    vx::testing::kSubordinateListChangedRow,
    {0x0A884A15, "PartitioningUpdateReqStateChanged", 1, 0x7B256782, kNote, 12},
    {0xCC6C9992, "IncludeInPartitionStateChanged", 1, 0x7B256782, kNote, 12},
    {0xC9DE8B96, "BoneID", 1, 0x7B22DD0F, kValue, 12},
    {0x9B59FB00, "BoneTransform", 1, 0x9B5645F2, kValue, 12},
    {0xFB5B3383, "BoneTranslation", 1, 0x7B5B330C, kValue, 12},
    {0x9B5B3506, "BoneOrientation", 1, 0x7B5B34D5, kValue, 12},
};

// Two of these four ids, 0x5B51E806 and 0xE9DD42CF, belong to the behaviour type, and the other
// two are the object-graph node's own. The order is ascending by unsigned value: compared as
// signed numbers, 0xE9DD42CF would be negative and come first.
const std::vector<uint32_t> kObjectGraphIDs = {0x1D05597B, 0x5B51E806, 0x7B54C99C, 0xE9DD42CF};
// The four object-graph ids plus the two that the composition-tree node declares, merged by value
// and not appended: 0x0A884A15 goes to the front, and 0xCC6C9992 between 0x7B54C99C and
// 0xE9DD42CF.
const std::vector<uint32_t> kCompositionIDs = {0x0A884A15, 0x1D05597B, 0x5B51E806,
                                               0x7B54C99C, 0xCC6C9992, 0xE9DD42CF};
// The six composition ids plus the four bone attributes, ten in all. An attribute added to any
// interface of the chain has to be entered at its sorted place in each list from that interface
// downwards, and in kDescriptors as well.
const std::vector<uint32_t> kTransformIDs = {0x0A884A15, 0x1D05597B, 0x5B51E806, 0x7B54C99C, 0x9B59FB00,
                                             0x9B5B3506, 0xC9DE8B96, 0xCC6C9992, 0xE9DD42CF, 0xFB5B3383};

// The declared descriptors of `ids`, in that order.
std::vector<Descriptor> Declared(const std::vector<uint32_t>& ids) {
    std::vector<Descriptor> declared;
    // The result keeps the order of `ids`, not that of the table, because the maps are compared in
    // id order.
    for (uint32_t id : ids) {
        auto found = std::find_if(kDescriptors.begin(), kDescriptors.end(),
                                  [id](const Descriptor& d) { return d.id == id; });
        if (found == kDescriptors.end()) {
            // ADD_FAILURE marks the test as failed without returning, which a function with a
            // return value needs, as the fatal FAIL() works only in void functions. The unknown id
            // is then skipped, so the end iterator is never dereferenced.
            ADD_FAILURE() << "no declared descriptor " << vx::testing::Hex(id);
            continue;
        }
        declared.push_back(*found);
    }
    return declared;
}

// The tree operations of a composition-tree node that answers nothing: enough for the read side of the
// behaviour type, which is all these tests ask of it.
template <class I> class cInertNodeT : public tInstance<I> {
public:
    // The output pointer is left as it was, so a caller cannot rely on its value after this call.
    void Clone(uint32_t, uint32_t, void**, cINodeCloneContext*) const override {}
    cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() override { return nullptr; }
    void SetTag(const char*) override {}
    void SetTag(uint32_t) override {}
    cIExtension* Extensions() override { return nullptr; }
    void AddExtension(cIExtension*) override {}
    void RemoveExtension(cIExtension*) override {}
    bool QIExtension(uint32_t, void**, cIExtension*) override { return false; }
    const cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() const override {
        return nullptr;
    }
    // Answers for the one interface the template is instantiated with. The ids of its base
    // interfaces get false, so a transform node made from this template does not report itself as
    // a composition-tree node here.
    bool Supports(uint32_t iid) const override { return iid == I::kIID; }
    const char* TagString() const override { return nullptr; }
    uint32_t TagHandle() const override { return 0xFFFFFFFF; }
    const cIExtension* Extensions() const override { return nullptr; }
    bool HasExtension(const cIExtension*) const override { return false; }

    void SetMaskBit(uint32_t, bool) override {}
    void TraverseNode(cICompositionTreeTraversal*) override {}
    cISceneNode* SceneNode() override { return nullptr; }
    cICompositionTreeNode* Parent() override { return nullptr; }
    cICompositionTreeNode* PrevSibling() override { return nullptr; }
    cICompositionTreeNode* NextSibling() override { return nullptr; }
    cICompositionTreeNode* FirstChild() override { return nullptr; }
    typename I::tChildSequence Children() override { return {nullptr, nullptr}; }
    // Children() above can be given two null ends, whereas this sequence is built from iterator
    // objects, so each call makes a new null iterator for either end. ArrayAttributeNames() and
    // the const overload do the same for their element types.
    typename I::tBranchSequence BranchNodes(typename I::tTravStyle, const cIBranchNodesStrategy*) override {
        return {new cKJNullRandomAccessIterator<cICompositionTreeNode*>(),
                new cKJNullRandomAccessIterator<cICompositionTreeNode*>()};
    }
    void AddChild(cICompositionTreeNode*) override {}
    void RemoveChild(cICompositionTreeNode*) override {}
    void SetTreeLink(typename I::tLinkType, cICompositionTreeNode*) override {}
    bool TestMaskBit(uint32_t) const override { return false; }
    uint32_t Mask() const override { return 0; }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal*) const override {}
    typename I::tArrayAttributeNameSequence ArrayAttributeNames(uint32_t) const override {
        return {new cKJNullRandomAccessIterator<cArrayAttributeEntryName>(),
                new cKJNullRandomAccessIterator<cArrayAttributeEntryName>()};
    }
    const cISceneNode* SceneNode() const override { return nullptr; }
    const cICompositionTreeNode* Parent() const override { return nullptr; }
    const cICompositionTreeNode* PrevSibling() const override { return nullptr; }
    const cICompositionTreeNode* NextSibling() const override { return nullptr; }
    const cICompositionTreeNode* FirstChild() const override { return nullptr; }
    typename I::tConstChildSequence Children() const override { return {nullptr, nullptr}; }
    typename I::tConstBranchSequence BranchNodes(typename I::tTravStyle,
                                                 const cIBranchNodesStrategy*) const override {
        return {new cKJNullRandomAccessIterator<const cICompositionTreeNode*>(),
                new cKJNullRandomAccessIterator<const cICompositionTreeNode*>()};
    }
    bool HasChildren() const override { return false; }
    // Both transforms are value-initialised results and hold no state of the node, so nothing a
    // setter was given can show up here.
    nVXCompGeom::cOrthogonalTransform Transform() const override { return {}; }
    nVXCompGeom::cOrthogonalTransform GlobalTransform() const override { return {}; }
    uint32_t BoneID() const override { return 0x7FFFFFFF; }
    // The four multiply functions hand the input through unchanged, as a node with an identity
    // transform would. `out` is written on each call, so a caller never reads an unset result.
    void PreMultNodeTransform(nVXCompGeom::cOrthogonalTransform* out,
                              const nVXCompGeom::cOrthogonalTransform& in) const override {
        *out = in;
    }
    void PreMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                              const nVXCompGeom::cAffineTransform& in) const override {
        *out = in;
    }
    void PostMultNodeTransform(nVXCompGeom::cOrthogonalTransform* out,
                               const nVXCompGeom::cOrthogonalTransform& in) const override {
        *out = in;
    }
    void PostMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                               const nVXCompGeom::cAffineTransform& in) const override {
        *out = in;
    }
    void UpdateCachedSpatialData(const nVXCompGeom::cOrthogonalTransform&, const typename I::tBoneTransform*,
                                 uint32_t) const override {}
};

// Adds nothing, since the template already implements each pure virtual function of
// cICompositionTreeNode. It exists so that the tests can create a node that stops at the six-entry
// level of the chain.
class cInertCompositionNode : public cInertNodeT<cICompositionTreeNode> {};

// The transform node's interface adds setters to those of the composition tree, and they have to
// be implemented before the class can be instantiated. They drop their arguments: after
// SetBoneID(3), BoneID() still returns the template's fixed value.
class cInertTransformNode : public cInertNodeT<cITransformNode> {
public:
    void SetBoneID(uint32_t) override {}
    void SetTransform(const nVXCompGeom::cOrthogonalTransform&) override {}
    void SetTransform(const nVXNumerics::cVector3f&, const nVXNumerics::cQuaternionf&) override {}
    void SetTranslation(const nVXNumerics::cVector3f&) override {}
    void SetOrientation(const nVXNumerics::cQuaternionf&) override {}
};

// An extension kind of its own, built as every extension is: its interface derives virtually from
// cIExtension, and the object from the extension instance, so that it holds one cIExtension and one
// behaviour-type sub-object.
class cITestExtension : public virtual cIExtension {
public:
    // The id by which Supports() in cTestExtensionBase recognises this interface. It has to differ
    // from cIExtension::kIID, or the two could not be told apart in a query.
    static constexpr uint32_t kIID = 0x1B2C3D4E;

    virtual uint32_t Value() const = 0;

protected:
    // Protected and not virtual, so that code holding a cITestExtension pointer cannot delete
    // through it. The object goes away through its reference count, as the last Release in the
    // wire test shows.
    ~cITestExtension() = default;
};

// The extension's own operations; cTestExtension adds the trace.
class cTestExtensionBase : public tInstance<cExtensionV>, public virtual cITestExtension {
public:
    // No copy is made, and a caller gets null. The owner and sibling functions below answer null
    // as well and their setters keep nothing, so the extension behaves as one that is attached to
    // no node.
    cIExtension* Clone() const override { return nullptr; }
    cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() override { return nullptr; }
    cIObjectGraphNode* ExtensionOwner() override { return nullptr; }
    cIExtension* NextExtension() override { return nullptr; }
    void SetExtensionOwner(cIObjectGraphNode*) override {}
    void SetNextExtension(cIExtension*) override {}
    const cIObjectGraphNode* ExtensionOwner() const override { return nullptr; }
    const cIExtension* NextExtension() const override { return nullptr; }
    // Says yes to both the general extension id and its own, because the object is reachable
    // through either interface. An id outside these two gets false.
    bool Supports(uint32_t iid) const override {
        return iid == cIExtension::kIID || iid == cITestExtension::kIID;
    }
    bool IsNativeToSceneDB() const override { return false; }
    const char* ExtensionName() const override { return "test"; }
    // The string passed in is not touched, so whatever it held before the call remains.
    void ExtensionDataString(cIVXString&) const override {}
    uint32_t Value() const override { return 7; }
};

// Writes what it receives into the shared trace in the recorders' format, under a name the recorders know
// it by: the address of its behaviour-type sub-object.
using cTestExtension = vx::testing::cTraced<cTestExtensionBase>;

using cExtensionInstanceTest = vx::testing::EventFixture;

} // namespace

TEST(SGCoreAttributes, FirstUseOfTheTransformMapBuildsItsBasesFirst) {
    // A fresh process, so that no test before this one has built a map of the chain. The first use of the
    // transform node's map starts it as a copy of the complete composition-tree map, which starts from the
    // complete object-graph map, so all ten entries are there.
    vx::testing::ExpectInFreshProgram([] {
        // The most derived map has to be asked for first. Were one of the base maps read before
        // it, that map would already be complete, and the test would no longer show that the first
        // use of a derived map builds its bases.
        EXPECT_EQ(Ids(cITransformNode::cAttributes::Map()), kTransformIDs);
        EXPECT_EQ(Ids(cICompositionTreeNode::cAttributes::Map()), kCompositionIDs);
        EXPECT_EQ(Ids(cIObjectGraphNode::cAttributes::Map()), kObjectGraphIDs);
        // Reading the bases after the derived map also shows that entries were added to copies:
        // the sizes stay 2, 4, 6 and 10 along the chain, and no base has gained an attribute from
        // an interface below it.
        EXPECT_EQ(cIAbstractBehaviorType::cAttributes::Map().size(), 2u);
    });
}

TEST(SGCoreAttributes, MapsHoldTheirBasesAttributesInIdOrder) {
    // Each map holds exactly these ids, in this order; every stored descriptor is the declared one, field by
    // field, and is stored under its own id.
    vx::testing::ExpectMaps({
        {"cIObjectGraphNode", &cIObjectGraphNode::cAttributes::Map(), Declared(kObjectGraphIDs)},
        {"cICompositionTreeNode", &cICompositionTreeNode::cAttributes::Map(), Declared(kCompositionIDs)},
        {"cIResourceNode", &cIResourceNode::cAttributes::Map(), Declared(kCompositionIDs)},
        {"cITransformNode", &cITransformNode::cAttributes::Map(), Declared(kTransformIDs)},
        {"cIBoundedNode", &cIBoundedNode::cAttributes::Map(), Declared(kTransformIDs)},
        {"cIExplicitBoundNode", &cIExplicitBoundNode::cAttributes::Map(), Declared(kTransformIDs)},
        {"cIPartitionNode", &cIPartitionNode::cAttributes::Map(), Declared(kTransformIDs)},
        {"cISceneNode", &cISceneNode::cAttributes::Map(), Declared(kTransformIDs)},
    });
    // Extensions declare nothing: they answer the behaviour type's own two attributes.
    EXPECT_EQ(&cIExtension::cAttributes::Map(), &cIAbstractBehaviorType::cAttributes::Map());
}

// Covers the eight attributes declared by the three node interfaces. The two that come from the
// behaviour type make up the rest of the ten in the transform node's map and are not listed here.
TEST(SGCoreAttributes, AccessorsReturnEachInterfacesOwnDescriptor) {
    struct Case {
        // Serves both as the label in failure messages and as the expected text of the
        // descriptor's name, so it must be spelled exactly like the accessor.
        const char* name;
        cAttributeInfo info;
        uint32_t id;
        uint32_t flags;
    };
    // The cases are looked up in the transform node's map, since that one holds the ids of the
    // whole chain, including those declared by the object-graph and composition-tree nodes.
    for (const Case& c : {
             Case{"GraphConnChanged", cIObjectGraphNode::cAttributes::GraphConnChanged(), 0x7B54C99C, 12},
             Case{"SubordinateListChanged", cIObjectGraphNode::cAttributes::SubordinateListChanged(),
                  0x1D05597B, 4},
             Case{"PartitioningUpdateReqStateChanged",
                  cICompositionTreeNode::cAttributes::PartitioningUpdateReqStateChanged(), 0x0A884A15, 12},
             Case{"IncludeInPartitionStateChanged",
                  cICompositionTreeNode::cAttributes::IncludeInPartitionStateChanged(), 0xCC6C9992, 12},
             Case{"BoneID", cITransformNode::cAttributes::BoneID(), 0xC9DE8B96, 12},
             Case{"BoneTransform", cITransformNode::cAttributes::BoneTransform(), 0x9B59FB00, 12},
             Case{"BoneTranslation", cITransformNode::cAttributes::BoneTranslation(), 0xFB5B3383, 12},
             Case{"BoneOrientation", cITransformNode::cAttributes::BoneOrientation(), 0x9B5B3506, 12},
         }) {
        SCOPED_TRACE(c.name);
        // The name is the accessor's.
        EXPECT_STREQ(c.info.name, c.name);
        EXPECT_EQ(c.info.id, c.id);
        EXPECT_EQ(c.info.flags, c.flags);
        // What the map stores is what the accessor returns, in every map that holds the id.
        EXPECT_EQ(cITransformNode::cAttributes::Map().at(c.id), c.info);
    }
    // The attribute ids the interfaces name match their declarations.
    EXPECT_EQ(cIObjectGraphNode::kGraphConnChangedID, cIObjectGraphNode::cAttributes::GraphConnChanged().id);
    // The named constants are separate definitions from the descriptors, so a change to one does
    // not carry over to the other. These comparisons make such a drift fail.
    EXPECT_EQ(cIObjectGraphNode::kSubordinateListChangedID,
              cIObjectGraphNode::cAttributes::SubordinateListChanged().id);
    // An attribute id and the id of its event type are different numbers, so each needs a check of
    // its own against the descriptor.
    EXPECT_EQ(cIObjectGraphNode::kGraphConnChangedTypeID,
              cIObjectGraphNode::cAttributes::GraphConnChanged().eventTypeID);
    EXPECT_EQ(cIObjectGraphNode::kSubordinateListChangedTypeID,
              cIObjectGraphNode::cAttributes::SubordinateListChanged().eventTypeID);
    EXPECT_EQ(cICompositionTreeNode::kPartitioningUpdateReqStateChangedID,
              cICompositionTreeNode::cAttributes::PartitioningUpdateReqStateChanged().id);
    EXPECT_EQ(cICompositionTreeNode::kIncludeInPartitionStateChangedID,
              cICompositionTreeNode::cAttributes::IncludeInPartitionStateChanged().id);
    EXPECT_EQ(cITransformNode::kBoneIDID, cITransformNode::cAttributes::BoneID().id);
    EXPECT_EQ(cITransformNode::kBoneTransformID, cITransformNode::cAttributes::BoneTransform().id);
    EXPECT_EQ(cITransformNode::kBoneTranslationID, cITransformNode::cAttributes::BoneTranslation().id);
    EXPECT_EQ(cITransformNode::kBoneOrientationID, cITransformNode::cAttributes::BoneOrientation().id);
}

TEST(SGCoreAttributes, InstancesReadTheMapOfTheNearestDeclaringInterface) {
    // Each row gives a label, the map an instance reads, the map it is expected to be, and the
    // number of entries. Maps are given by address because contents would not settle it: the
    // cIResourceNode map holds the same six ids as the cICompositionTreeNode map, yet an instance
    // of cIResourceNode is expected to read the latter. In the same way cIExplicitBoundNode and
    // cISceneNode lead to the transform node's ten entries, and cExtensionV to the behaviour
    // type's two.
    vx::testing::ExpectInstancesRead({
        {"cIObjectGraphNode", &tInstance<cIObjectGraphNode>::InterfaceAttributeMap(),
         &cIObjectGraphNode::cAttributes::Map(), 4},
        {"cICompositionTreeNode", &tInstance<cICompositionTreeNode>::InterfaceAttributeMap(),
         &cICompositionTreeNode::cAttributes::Map(), 6},
        {"cIResourceNode", &tInstance<cIResourceNode>::InterfaceAttributeMap(),
         &cICompositionTreeNode::cAttributes::Map(), 6},
        {"cITransformNode", &tInstance<cITransformNode>::InterfaceAttributeMap(),
         &cITransformNode::cAttributes::Map(), 10},
        {"cIExplicitBoundNode", &tInstance<cIExplicitBoundNode>::InterfaceAttributeMap(),
         &cITransformNode::cAttributes::Map(), 10},
        {"cISceneNode", &tInstance<cISceneNode>::InterfaceAttributeMap(),
         &cITransformNode::cAttributes::Map(), 10},
        {"cExtensionV", &tInstance<cExtensionV>::InterfaceAttributeMap(),
         &cIAbstractBehaviorType::cAttributes::Map(), 2},
    });
}

TEST(SGCoreAttributes, NodesAnswerFromTheirInterfacesMap) {
    cKJAutoRefCount<cInertTransformNode> transform(new cInertTransformNode());
    cKJAutoRefCount<cInertCompositionNode> composition(new cInertCompositionNode());
    // Held as a pointer to the interface, so the questions below go through the same virtual
    // functions that ordinary callers of a node use.
    const cITransformNode* node = transform.operator->();
    EXPECT_EQ(node->NumAttributes(), 10u);
    EXPECT_EQ(vx::testing::Elements(node->AttributeIDs()), kTransformIDs);
    EXPECT_EQ(node->AttributeInfo(0xC9DE8B96), cITransformNode::cAttributes::BoneID());
    // An inherited attribute is found as readily as the node's own BoneID, because the map already
    // contains the entries of its bases and no walk up the chain is needed.
    EXPECT_EQ(node->AttributeInfo(0x1D05597B), cIObjectGraphNode::cAttributes::SubordinateListChanged());
    // Id 0, and an id that only another interface declares (the light-reference node's LightColor).
    EXPECT_EQ(node->AttributeInfo(0), cAttributeInfo());
    // An unknown id is no error: the answer is a default-constructed cAttributeInfo, which is what
    // a caller has to compare with to notice a miss.
    EXPECT_EQ(node->AttributeInfo(nVXEvent::nAttributes::kLightColor.id), cAttributeInfo());

    const cICompositionTreeNode* plain = composition.operator->();
    EXPECT_EQ(plain->NumAttributes(), 6u);
    EXPECT_EQ(vx::testing::Elements(plain->AttributeIDs()), kCompositionIDs);
    // A transform attribute is not the plain node's.
    EXPECT_EQ(plain->AttributeInfo(0xC9DE8B96), cAttributeInfo());
}

TEST_F(cExtensionInstanceTest, QueryInterfaceHandsOutTheOneBehaviorTypeSubObject) {
    // Declared before the holder, so that it is destroyed after it: the extension is given this
    // address and must not outlive the variable.
    bool alive = false;
    cKJAutoRefCount<cTestExtension> extension(new cTestExtension("X", &mTrace, &alive));
    // The reference point of this test: the sub-object that queries through either interface have
    // to lead to.
    cIAbstractBehaviorType* self = extension->Behavior();
    cIExtension* asExtension = extension.operator->();
    cITestExtension* asOwn = extension.operator->();
    // Both interface paths lead to the one virtual cIExtension.
    EXPECT_EQ(static_cast<cIExtension*>(asOwn), asExtension);
    vx::testing::ExpectHandsOutTheSubObject(asExtension, asOwn, self);
    // Still the holder's single reference, so the queries made above have left no reference
    // behind.
    EXPECT_EQ(extension->GetRefCount(), 1u);
    // Its attributes are the behaviour type's own two.
    EXPECT_EQ(self->NumAttributes(), 2u);
    EXPECT_EQ(vx::testing::Elements(self->AttributeIDs()), Ids(vx::testing::kBehaviorTypeMap));
}

TEST_F(cExtensionInstanceTest, WiresKnowTheExtensionByItsBehaviorTypeSubObject) {
    bool alive = false;
    // Kept as a plain pointer with a reference taken by hand, because the test itself has to
    // perform the last Release and look at its return value. A holder would release again at the
    // end of the scope.
    auto* extension = new cTestExtension("X", &mTrace, &alive);
    extension->AddRef();
    cIAbstractBehaviorType* self = extension->Behavior();
    cKJAutoRefCount<vx::testing::cRecorder> peer = vx::testing::MakeRecorder("P", &mTrace);

    // Two wires in opposite directions with four different attribute ids, so that no mix-up of
    // ends can go unnoticed: output 7 of X feeds input 8 of P, and output 5 of P feeds input 6 of
    // X.
    self->ConnectTarget(7, peer, 8);
    peer->ConnectTarget(5, self, 6);
    // Each wire is reported to both ends, the sending side first: X then P for the wire from 7 to
    // 8, P then X for the one from 5 to 6. The count stays at 1 in each entry, so a wire does not
    // keep the objects at its ends alive.
    EXPECT_EQ(mTrace, (EventTrace{"X<-CC 0 X:7 P:8 refs 1", "P<-CC 0 X:7 P:8 refs 1",
                                  "P<-CC 0 P:5 X:6 refs 1", "X<-CC 0 P:5 X:6 refs 1"}));
    EXPECT_TRUE(Manager().HasOutputConnections(self));
    EXPECT_TRUE(Manager().HasInputConnections(self));

    // Sent through the extension's own interface, the notification names the sub-object as its sender.
    mTrace.clear();
    const nVXEvent::cScalarEventFloat body(1.5f);
    // Sent on output 7 and received on input 8, since the wire translates the attribute id. The
    // second argument, 3, arrives unchanged.
    static_cast<cITestExtension*>(extension)->SendNotification(7, 3, body);
    peer->SendNotification(5, 1, body);
    EXPECT_EQ(mTrace, (EventTrace{"P<-N 8 3 from X", "X<-N 6 1 from P"}));
    // The address is compared, not the contents: the receiver is handed the sender's own body
    // object. It therefore has to stay alive for the duration of the send.
    EXPECT_EQ(peer->lastBody, &body);

    // The last Release cuts both wires while the extension still reports one reference.
    mTrace.clear();
    // `extension` and `self` dangle after this line, so the checks below use only the trace, the
    // flag and the peer.
    EXPECT_EQ(static_cast<cIExtension*>(extension)->Release(), 0u);
    EXPECT_FALSE(alive);
    EXPECT_EQ(mTrace, (EventTrace{"X<-CC 1 X:7 P:8 refs 1", "P<-CC 1 X:7 P:8 refs 1",
                                  "P<-CC 1 P:5 X:6 refs 1", "X<-CC 1 P:5 X:6 refs 1"}));
    // Looks from the surviving end for traces of the cut wires. P was the target of one wire and
    // the source of the other, so both directions are asked about, and the peer's own answer has
    // to agree with the manager's.
    EXPECT_FALSE(Manager().HasInputConnections(peer));
    EXPECT_FALSE(Manager().HasOutputConnections(peer));
    EXPECT_FALSE(peer->HasOutputConnections());
}
