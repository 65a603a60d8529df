/*
 * Checks the attribute maps of the light, shape and viewer reference nodes against descriptor
 * tables written out by hand. Each map is expected to hold the transform node's ten attributes
 * plus those its own interface declares, and the first test walks one case table to compare ids,
 * descriptors and sizes. The other tests look at the flags that differ between the sending and the
 * receiving side of an attribute, at which map an instance answers with, and at the order in which
 * maps are built on first use. That last check depends on process-wide state, so it runs in a
 * fresh program, while the others may run in any order.
 */
#include "scenegraph/geometry/VXSGLightRefNode.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <type_traits>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXSharedAttributes.h"
#include "event/tests/VXAttributeTestSupport.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"
#include "scenegraph/core/VXSGReferentNode.h"
#include "scenegraph/core/VXSGTransformNode.h"

using namespace nVXSceneGraph;
using nVXEvent::cAttributeInfo;
using nVXEvent::tAttributeMap;
using vx::testing::Descriptor;
using vx::testing::Ids;
using vx::testing::Lookup;
using vx::testing::tInstance;

namespace {

// The transform node's map, which the reference nodes start from, in ascending unsigned order.
const std::vector<uint32_t> kTransformIds = {0x0A884A15, 0x1D05597B, 0x5B51E806, 0x7B54C99C, 0x9B59FB00,
                                             0x9B5B3506, 0xC9DE8B96, 0xCC6C9992, 0xE9DD42CF, 0xFB5B3383};

// In the tables below the kind and the flags go together: request and notification rows carry 4,
// value rows carry 12, which is 4 and 8 combined.
constexpr auto kRequest = cAttributeInfo::kRequest;
constexpr auto kNotification = cAttributeInfo::kNotification;
constexpr auto kValue = cAttributeInfo::kValue;

// The descriptors each reference-node interface adds, as the declarations give them.
const Descriptor kLightRefOwn[] = {
    {0xDD041F30, "BoundsUpdated", 1, 0x7B256782, kNotification, 4},
    {0x69F75EBA, "LightDependentAttributesChanged", 1, 0x7B256782, kNotification, 4},
    {0xE9D24D51, "LightDiffuseScale", 0, 0xBB22DD17, kValue, 12},
    {0x69DE427A, "LightRelSpecularScale", 0, 0xBB22DD17, kValue, 12},
    {0x29DE3049, "LightColor", 0, 0x7B5B330C, kValue, 12},
    {0x49E37821, "LightFalloffRate", 0, 0xBB22DD17, kValue, 12},
    {0x0A5622E9, "LightRange", 0, 0xBB22DD17, kValue, 12},
    {0x29DE5328, "LightConeAngle", 0, 0xBB22DD17, kValue, 12},
    {0x49DE5331, "LightConePenumbra", 0, 0xBB22DD17, kValue, 12},
};
// Ten rows, so the map's expected size is 10 + 10 = 20. The first row repeats the light table's
// BoundsUpdated, because both interfaces register that attribute. A new attribute needs a row here
// and a new size in MapCases.
const Descriptor kShapeRefOwn[] = {
    {0xDD041F30, "BoundsUpdated", 1, 0x7B256782, kNotification, 4},
    {0x2A7E3A48, "HandleGeometryNodeUpdated", 1, 0x7B256782, kRequest, 4},
    {0x3D44B140, "MaterialBindingsUpdated", 1, 0x2C27F3DE, kNotification, 4},
    {0xEDF79966, "PartCountUpdated", 1, 0x7B256782, kNotification, 4},
    {0x69C7EB40, "MorphWeight", 0, 0xBB22DD17, kValue, 12},
    {0x09F5FDB0, "MaterialFloat1", 0, 0xBB22DD17, kValue, 12},
    {0x09F5FDB6, "MaterialFloat2", 0, 0x9B5B3300, kValue, 12},
    {0x09F5FDBC, "MaterialFloat3", 0, 0x7B5B330C, kValue, 12},
    {0x09F5FDC0, "MaterialFloat4", 0, 0x5B5B331A, kValue, 12},
    {0x8C798726, "ShapeColor", 1, 0x5B5B331A, kValue, 12},
};
// These two ids also serve as foreign ids for the recursive viewer and the viewer base, which must
// not pick them up.
const Descriptor kViewerOwn[] = {
    {0x4D40C00F, "ViewerFOV", 0, 0xBB22DD17, kValue, 12},
    {0x4D40C014, "ViewerNearFarClip", 0, 0x9B5B3300, kValue, 12},
};

struct MapCase {
    const char* name;
    // Held as a function pointer, so that filling the table asks for no map; the request comes
    // only when a test calls it.
    const tAttributeMap& (*map)();
    std::vector<Descriptor> own;
    // The total with the transform node's ten, given as a literal rather than computed from the
    // own list: 10 + 9 = 19 for the light-reference node.
    size_t size;
    // Ids that only other interfaces declare.
    std::vector<uint32_t> foreign;
};

// The last two cases have an empty own list, so their maps must match the transform node's ids
// exactly.
std::vector<MapCase> MapCases() {
    return {
        {"light-reference node",
         &cILightRefNode::cAttributes::Map,
         {std::begin(kLightRefOwn), std::end(kLightRefOwn)},
         19,
         {0x69C7EB40 /* MorphWeight */, 0x4D40C00F /* ViewerFOV */}},
        {"shape-reference node",
         &cIShapeRefNode::cAttributes::Map,
         {std::begin(kShapeRefOwn), std::end(kShapeRefOwn)},
         20,
         {0x29DE3049 /* LightColor */, 0x69F75EBA /* LightDependentAttributesChanged */}},
        {"viewer-reference node",
         &cIViewerRefNode::cAttributes::Map,
         {std::begin(kViewerOwn), std::end(kViewerOwn)},
         12,
         {0x8C798726 /* ShapeColor */, 0xDD041F30 /* BoundsUpdated */}},
        {"recursive viewer", &cIViewerRefNodeRecursive::cAttributes::Map, {}, 10, {0x4D40C00F, 0xDD041F30}},
        {"viewer base", &cIViewerRefNodeBase::cAttributes::Map, {}, 10, {0x4D40C014}},
    };
}

} // namespace

TEST(cRefNodeAttributes, MapsHoldTheTransformNodesAttributesAndTheirOwn) {
    for (const MapCase& c : MapCases()) {
        SCOPED_TRACE(c.name);
        const tAttributeMap& map = c.map();
        EXPECT_EQ(map.size(), c.size);
        std::vector<uint32_t> expected = kTransformIds;
        for (const Descriptor& info : c.own) {
            expected.push_back(info.id);
        }
        // The own ids were appended in table order, while the comparison goes position by
        // position. Sorting puts BoundsUpdated, 0xDD041F30, between the transform ids 0xCC6C9992
        // and 0xE9DD42CF, for example. An id listed twice would stay in twice and fail the
        // comparison.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Ids(map), expected);
        for (const Descriptor& info : c.own) {
            SCOPED_TRACE(info.name);
            vx::testing::ExpectDescriptor(Lookup(map, info.id), info);
        }
        // The id list says nothing about the inherited descriptors themselves, so they are held
        // against the transform node's own map.
        vx::testing::ExpectHoldsAllOf(map, cITransformNode::cAttributes::Map());
        // An id that is not in the map is answered with a default-constructed descriptor; the
        // foreign ids below rely on the same rule.
        EXPECT_EQ(Lookup(map, 0), cAttributeInfo());
        for (uint32_t id : c.foreign) {
            EXPECT_EQ(Lookup(map, id), cAttributeInfo()) << std::hex << id;
        }
    }
}

// One attribute id can carry different flags in different maps: BoundsUpdated has 8 in the
// referent's map, which sends it, and 4 in the light and shape maps, which receive it. Copying the
// shared constant into a receiver's map unchanged would therefore fail here.
TEST(cRefNodeAttributes, ReceiversRegisterTheSendersDescriptorsWithTheirOwnFlags) {
    struct Case {
        const char* name;
        const tAttributeMap& (*map)();
        uint32_t id;
        uint32_t flags;
    };
    const Case cases[] = {
        {"BoundsUpdated sent by a referent", &cIReferentNode::cAttributes::Map, 0xDD041F30, 8},
        {"BoundsUpdated on a light-reference node", &cILightRefNode::cAttributes::Map, 0xDD041F30, 4},
        {"BoundsUpdated on a shape-reference node", &cIShapeRefNode::cAttributes::Map, 0xDD041F30, 4},
        {"LightDependentAttributesChanged on a light-reference node", &cILightRefNode::cAttributes::Map,
         0x69F75EBA, 4},
        {"HandleGeometryNodeUpdated on a shape-reference node", &cIShapeRefNode::cAttributes::Map, 0x2A7E3A48,
         4},
        {"MaterialBindingsUpdated on a shape-reference node", &cIShapeRefNode::cAttributes::Map, 0x3D44B140,
         4},
        {"PartCountUpdated on a shape-reference node", &cIShapeRefNode::cAttributes::Map, 0xEDF79966, 4},
        {"a value on a light-reference node", &cILightRefNode::cAttributes::Map, 0x29DE3049, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lookup(c.map(), c.id).flags, c.flags);
    }
    // The shared constants keep the senders' flags, and the accessors answer the interface's own.
    EXPECT_EQ(nVXEvent::nAttributes::kHandleGeometryNodeUpdated.flags, 8u);
    EXPECT_EQ(nVXEvent::nAttributes::kBoundsUpdated.flags, 8u);
    // The receivers' accessors must agree with the map entries checked above, 4 in both places,
    // although the shared constant for the same request says 8.
    EXPECT_EQ(cIShapeRefNode::cAttributes::HandleGeometryNodeUpdated().flags, 4u);
    EXPECT_EQ(cILightRefNode::cAttributes::LightDependentAttributesChanged().flags, 4u);
    // The referent is the sender, so its accessor keeps the 8 of the shared constant.
    EXPECT_EQ(cIReferentNode::cAttributes::BoundsUpdated().flags, 8u);
}

TEST(cRefNodeAttributes, TheInstanceTableNamesTheDeclaringMaps) {
    // The viewer base and the recursive viewer declare nothing: their attribute class is the transform
    // node's.
    static_assert(std::is_same_v<cIViewerRefNodeBase::cAttributes, cITransformNode::cAttributes>);
    static_assert(std::is_same_v<cIViewerRefNodeRecursive::cAttributes, cITransformNode::cAttributes>);
    // Each row gives the map an instance answers with, the map expected and its size. The maps are
    // passed by address, so an equal copy is not the same as the declaring map. The recursive
    // viewer is paired with the transform node's map, since it has none of its own.
    vx::testing::ExpectInstancesRead({
        {"light-reference node", &tInstance<cILightRefNode>::InterfaceAttributeMap(),
         &cILightRefNode::cAttributes::Map(), 19},
        {"shape-reference node", &tInstance<cIShapeRefNode>::InterfaceAttributeMap(),
         &cIShapeRefNode::cAttributes::Map(), 20},
        {"viewer-reference node", &tInstance<cIViewerRefNode>::InterfaceAttributeMap(),
         &cIViewerRefNode::cAttributes::Map(), 12},
        {"recursive viewer", &tInstance<cIViewerRefNodeRecursive>::InterfaceAttributeMap(),
         &cITransformNode::cAttributes::Map(), 10},
    });
}

TEST(cRefNodeAttributesFirstUse, AShapeReferenceMapAskedFirstBuildsEveryBaseMapFirst) {
    // The case re-runs the program for itself alone, so that its map request is the first of the process.
    vx::testing::ExpectInFreshProgram([] {
        // This must stay the first map request in the lambda. Asking for a base map earlier would
        // build it separately, and the test would no longer show that the shape-reference map
        // brings its bases up itself.
        const tAttributeMap& shapeRef = tInstance<cIShapeRefNode>::InterfaceAttributeMap();
        EXPECT_EQ(shapeRef.size(), 20u);
        // The base sizes grow along the chain, 2, 4, 6 and 10, and the shape-reference node's own
        // ten complete the 20.
        vx::testing::ExpectBasesCopied(
            shapeRef, {
                          {"behaviour type", &nVXEvent::cIAbstractBehaviorType::cAttributes::Map(), 2},
                          {"object-graph node", &cIObjectGraphNode::cAttributes::Map(), 4},
                          {"composition tree node", &cICompositionTreeNode::cAttributes::Map(), 6},
                          {"transform node", &cITransformNode::cAttributes::Map(), 10},
                      });
        // The transform node's map must still hold just its ten ids, so building the larger map
        // from it has added nothing to the base.
        EXPECT_EQ(Ids(cITransformNode::cAttributes::Map()), kTransformIds);
        // The renderable node answers the transform map.
        EXPECT_EQ(&cIRenderableNode::cAttributes::Map(), &cITransformNode::cAttributes::Map());
    });
}
