/*
 * Checks how each interface's attribute map, from id to descriptor, is built from the map of the
 * interface it extends plus the attributes it declares itself. Small test interfaces stand in for
 * a sender, a pair of controllers and a chain with a gap in it; the tests read their maps through
 * Map() and compare ids, flags and addresses. The maps are shared by the whole program, so a test
 * that changed one would affect those after it. The last test compares the table of shared
 * descriptors with values written out by hand.
 */
#include "event/VXAttributeInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXSharedAttributes.h"

using namespace nVXEvent;
namespace nA = nVXEvent::nAttributes;

namespace {

// Keeps the map's own walking order, so comparing the result with a literal list checks order as
// well as membership.
std::vector<uint32_t> Ids(const tAttributeMap& map) {
    std::vector<uint32_t> ids;
    for (const auto& entry : map) {
        ids.push_back(entry.first);
    }
    return ids;
}

// A sender that gives out the mouse event, like the canvas.
struct cITestCanvas : cIAbstractBehaviorType {
    class cAttributes : public cAttributesBase<cAttributes, cIAbstractBehaviorType> {
    public:
        // Registered as shared, with flags 8; the mouse controller below registers the same id
        // with flags 4.
        VX_EVENT_ATTRIBUTE(MouseEvent, nA::kMouseEvent);
        VX_EVENT_ATTRIBUTE(KeyEvent, nA::kKeyEvent);
    };
};

// A camera controller with the generic requests, and a mouse controller below it that receives the mouse
// event.
struct cITestGenericController : cIAbstractBehaviorType {
    class cAttributes : public cAttributesBase<cAttributes, cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(ZoomIn, nA::kZoomIn);
        VX_EVENT_ATTRIBUTE(ZoomOut, nA::kZoomOut);
        VX_EVENT_ATTRIBUTE(ViewerUpdated, nA::kViewerUpdated);
    };
};

struct cITestMouseController : cITestGenericController {
    // The second argument names the interface whose map is extended. It must be the direct base
    // here: naming cIAbstractBehaviorType instead would lose the zoom attributes.
    class cAttributes : public cAttributesBase<cAttributes, cITestGenericController> {
    public:
        // WithFlags returns a changed copy, so the shared constant and the canvas's entry keep
        // flags 8.
        VX_EVENT_ATTRIBUTE(MouseEvent, WithFlags(nA::kMouseEvent, cAttributeInfo::kFlowIn));
        VX_EVENT_ATTRIBUTE(StartRotMovement, nA::kStartRotMovement);
        // Replaces the base's descriptor in this map only.
        VX_EVENT_ATTRIBUTE(ViewerUpdated, WithFlags(nA::kViewerUpdated, cAttributeInfo::kFlowIn));
    };
};

// A chain used by one test only, whose first use is of its deepest map.
struct cIFreshBase : cIAbstractBehaviorType {
    class cAttributes : public cAttributesBase<cAttributes, cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(BoneID, nA::kBoneID);
    };
};
struct cIFreshMiddle : cIFreshBase {
    // Declares nothing of its own: the chain below reads the base's class.
};
struct cIFreshLeaf : cIFreshMiddle {
    // cIFreshMiddle::cAttributes is found by ordinary name lookup in cIFreshBase, so the leaf
    // extends that map: two behaviour-type entries, BoneID, then its own BoneTranslation.
    class cAttributes : public cAttributesBase<cAttributes, cIFreshMiddle> {
    public:
        VX_EVENT_ATTRIBUTE(BoneTranslation, nA::kBoneTranslation);
    };
};

} // namespace

TEST(cAttributeInfo, DefaultIsTheEmptyDescriptor) {
    const cAttributeInfo empty;
    EXPECT_EQ(empty.id, 0u);
    // The default name is an empty string rather than a null pointer; EXPECT_STREQ would tell the
    // two apart.
    EXPECT_STREQ(empty.name, "");
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(empty.eventTypeID, 0u);
    EXPECT_EQ(empty.type, cAttributeInfo::kNone);
    EXPECT_EQ(empty.flags, 0u);
    // The flags are replaced, not combined: 8 becomes 4, where or-ing would give 12.
    const cAttributeInfo changed = WithFlags(nA::kCanvasEvent, cAttributeInfo::kFlowIn);
    EXPECT_EQ(changed.flags, 4u);
    EXPECT_EQ(changed.id, nA::kCanvasEvent.id);
    EXPECT_EQ(nA::kCanvasEvent.flags, 8u);
}

TEST(cAttributesBase, RootMapIsEmpty) {
    EXPECT_TRUE(cIABTRoot::cAttributes::Map().empty());
}

TEST(cAttributesBase, BehaviourTypeMapHoldsItsTwoAttributesInIdOrder) {
    const tAttributeMap& map = cIAbstractBehaviorType::cAttributes::Map();
    // Ids compare as unsigned numbers. Taken as signed, 0xE9DD42CF would be negative and come
    // first.
    EXPECT_EQ(Ids(map), (std::vector<uint32_t>{0x5B51E806, 0xE9DD42CF}));
    const cAttributeInfo& changed = map.at(0x5B51E806);
    EXPECT_STREQ(changed.name, "ConnectionChanged");
    EXPECT_EQ(changed.count, 1u);
    EXPECT_EQ(changed.eventTypeID, 0xDB27D6D4u);
    EXPECT_EQ(changed.type, cAttributeInfo::kNotification);
    EXPECT_EQ(changed.flags, 4u);
    const cAttributeInfo& updated = map.at(0xE9DD42CF);
    EXPECT_STREQ(updated.name, "AttributeInfosUpdated");
    EXPECT_EQ(updated.eventTypeID, 0x7B256782u);
    EXPECT_EQ(updated.flags, 12u);
    EXPECT_EQ(cIAbstractBehaviorType::cAttributes::ConnectionChanged(), changed);
    EXPECT_EQ(cIAbstractBehaviorType::cAttributes::AttributeInfosUpdated(), updated);
}

TEST(cAttributesBase, RegisterWithIdZeroReturnsTheMapUnchanged) {
    // A copy by value, since Map() refers to the live map and a reference would only be compared
    // with itself.
    const tAttributeMap before = cITestCanvas::cAttributes::Map();
    const tAttributeMap& after = cITestCanvas::cAttributes::RegisterAttribute(0, nA::kZoomIn);
    EXPECT_EQ(&after, &cITestCanvas::cAttributes::Map());
    EXPECT_EQ(Ids(after), Ids(before));
    // The descriptor's own id must not be used in place of the zero id passed in.
    EXPECT_EQ(after.count(nA::kZoomIn.id), 0u);
}

TEST(cAttributesBase, DerivedMapsHoldTheirBasesAttributes) {
    const tAttributeMap& mouse = cITestMouseController::cAttributes::Map();
    // Two ids from the behaviour type, three from the generic controller and two new ones make
    // seven. ViewerUpdated is declared again but replaces its entry, so it counts once.
    std::set<uint32_t> expected = {0x5B51E806,
                                   0xE9DD42CF,
                                   nA::kZoomIn.id,
                                   nA::kZoomOut.id,
                                   nA::kViewerUpdated.id,
                                   nA::kMouseEvent.id,
                                   nA::kStartRotMovement.id};
    // Equal sizes together with each expected id being present rule out extra entries.
    EXPECT_EQ(mouse.size(), expected.size());
    for (uint32_t id : expected) {
        EXPECT_EQ(mouse.count(id), 1u) << std::hex << id;
    }
    // Walking a map yields ascending ids.
    const std::vector<uint32_t> ids = Ids(mouse);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // Still two plus three: building the derived map added nothing to its base.
    EXPECT_EQ(cITestGenericController::cAttributes::Map().size(), 5u);
}

TEST(cAttributesBase, ReceiverReRegistersTheSendersDescriptorWithItsOwnDirection) {
    EXPECT_EQ(cITestCanvas::cAttributes::Map().at(nA::kMouseEvent.id).flags, 8u);
    EXPECT_EQ(cITestMouseController::cAttributes::Map().at(nA::kMouseEvent.id).flags, 4u);
    // Read again after the receiver's map has been used, to show that its registration left the
    // sender's entry alone.
    EXPECT_EQ(cITestCanvas::cAttributes::Map().at(nA::kMouseEvent.id).flags, 8u);
    // A replacement of a base's descriptor changes the derived map only.
    EXPECT_EQ(cITestMouseController::cAttributes::Map().at(nA::kViewerUpdated.id).flags, 4u);
    EXPECT_EQ(cITestGenericController::cAttributes::Map().at(nA::kViewerUpdated.id).flags, 12u);
    EXPECT_EQ(cITestMouseController::cAttributes::MouseEvent().flags, 4u);
    EXPECT_EQ(cITestCanvas::cAttributes::MouseEvent().flags, 8u);
}

TEST(cAttributesBase, FirstUseOfADeepMapBuildsEveryBaseFirst) {
    // Nothing has touched this chain: the leaf is asked first.
    const tAttributeMap& leaf = cIFreshLeaf::cAttributes::Map();
    // Entries from the three levels interleave by id: BoneID, from the middle of the chain, falls
    // between the two behaviour-type ids.
    EXPECT_EQ(Ids(leaf),
              (std::vector<uint32_t>{0x5B51E806, nA::kBoneID.id, 0xE9DD42CF, nA::kBoneTranslation.id}));
    EXPECT_EQ(cIFreshMiddle::cAttributes::Map().size(), 3u);
    // The same address, not just equal contents: an interface without its own attribute class
    // shares its base's map.
    EXPECT_EQ(&cIFreshMiddle::cAttributes::Map(), &cIFreshBase::cAttributes::Map());
}

TEST(cSharedAttributes, TableHoldsTheSystemsDescriptors) {
    // Adding or removing a shared descriptor means changing this number too.
    EXPECT_EQ(std::size(nA::kSharedAttributes), 82u);
    std::set<uint32_t> ids;
    for (const cAttributeInfo* info : nA::kSharedAttributes) {
        // Registration ignores id zero, so a descriptor with that id could not enter a map under
        // it.
        EXPECT_NE(info->id, 0u);
        // insert reports false for an id already seen. Two descriptors with one id would replace
        // each other in a map.
        EXPECT_TRUE(ids.insert(info->id).second) << info->name;
        EXPECT_TRUE(info->flags == 4 || info->flags == 8 || info->flags == 12) << info->name;
        EXPECT_TRUE(info->count == 0 || info->count == 1) << info->name;
    }
    // Expected values are literals, so an accidental edit to a shared constant shows up here.
    struct Case {
        const cAttributeInfo& info;
        uint32_t id;
        const char* name;
        uint32_t count;
        uint32_t body;
        cAttributeInfo::tType type;
        uint32_t flags;
    };
    // Names are not unique: kCanvasEvent and kGameCanvasEvent are both "CanvasEvent" with the same
    // body id, and differ in id and flags (8 and 4). LightColor is the row with count 0.
    const Case cases[] = {
        {nA::kAxis1, 0xBB6C7808, "Axis1", 1, 0xBB22DD17, cAttributeInfo::kRequest, 4},
        {nA::kBoneTransform, 0x9B59FB00, "BoneTransform", 1, 0x9B5645F2, cAttributeInfo::kValue, 12},
        {nA::kCanvasCloseEvent, 0xED016522, "CanvasCloseEvent", 1, 0x7B256782, cAttributeInfo::kRequest, 8},
        {nA::kCanvasEvent, 0x1B637474, "CanvasEvent", 1, 0x7B637514, cAttributeInfo::kNotification, 8},
        {nA::kGameCanvasEvent, 0x2985E85D, "CanvasEvent", 1, 0x7B637514, cAttributeInfo::kNotification, 4},
        {nA::kLightColor, 0x29DE3049, "LightColor", 0, 0x7B5B330C, cAttributeInfo::kValue, 12},
        {nA::kMaterialBindingsUpdated, 0x3D44B140, "MaterialBindingsUpdated", 1, 0x2C27F3DE,
         cAttributeInfo::kNotification, 8},
        {nA::kStartRotMovement, 0x9C17E418, "StartRotMovement", 1, 0x5B661BFD, cAttributeInfo::kRequest, 4},
        {nA::kSubordinateListChanged, 0x1D05597B, "SubordinateListChanged", 1, 0x9D054E5E,
         cAttributeInfo::kNotification, 4},
        {nA::kZoomOutMax, 0xCBBD0C3A, "ZoomOutMax", 1, 0x7B256782, cAttributeInfo::kRequest, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.info.id, c.id);
        EXPECT_STREQ(c.info.name, c.name);
        EXPECT_EQ(c.info.count, c.count);
        EXPECT_EQ(c.info.eventTypeID, c.body);
        EXPECT_EQ(c.info.type, c.type);
        EXPECT_EQ(c.info.flags, c.flags);
    }
}
