#include "scenegraph/core/VXSGDataListItem.h"
#include "scenegraph/core/VXSGLight.h"
#include "scenegraph/core/VXSGReferentNode.h"
#include "scenegraph/core/VXSGRenderableNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXSharedAttributes.h"
#include "event/tests/VXAttributeTestSupport.h"
#include "event/tests/VXEventTestSupport.h"
#include "scenegraph/core/VXSGTransformNode.h"

using namespace nVXSceneGraph;
using nVXEvent::cAttributeInfo;
using nVXEvent::tAttributeMap;
using vx::testing::EventTrace;
using vx::testing::Ids;
using vx::testing::Lookup;
using vx::testing::tInstance;

namespace {

// A second face of the test item that shares its behaviour type. It comes first, so the behaviour-type
// sub-object lies apart from the item's instance and a hand-out of the wrong pointer shows.
class cIOtherFace : public virtual nVXEvent::cIAbstractBehaviorType {
public:
    virtual int32_t Other() const = 0;

protected:
    ~cIOtherFace() = default;
};

// A data-list item with nothing but its behaviour type: enough to see which pointer the object is known by.
class cBareDataListItem : public cIOtherFace, public tInstance<cIDataListItem> {
public:
    int32_t Other() const override { return 0; }
    const char* Name() const override { return ""; }
    void SetName(const char*) override {}
    uint32_t Type() const override { return kUndefined; }
    void WriteTo(cIVXPersistWriter*) const override {}
    bool ReadFrom(cIVXPersistReader*) override { return false; }
    void WriteBinary(cIVXOStream*) const override {}
    bool ReadBinary(cIVXIStream*) override { return false; }
    void WriteASCII(cIVXOStream*, int32_t) const override {}
    bool ReadASCII(cIVXIStream*) override { return false; }
    void SetBoolValue(bool) override {}
    bool GetBoolValue() const override { return false; }
    void SetSint32Value(int32_t) override {}
    int32_t GetSint32Value() const override { return 0; }
    void SetFloat32Value(float) override {}
    float GetFloat32Value() const override { return 0.0f; }
    void SetVector2fValue(const nVXNumerics::cVector2f&) override {}
    nVXNumerics::cVector2f GetVector2fValue() const override { return nVXNumerics::cVector2f(0.0f); }
    void SetVector3fValue(const nVXNumerics::cVector3f&) override {}
    nVXNumerics::cVector3f GetVector3fValue() const override { return nVXNumerics::cVector3f(0.0f); }
    void SetQuaternionfValue(const nVXNumerics::cQuaternionf&) override {}
    nVXNumerics::cQuaternionf GetQuaternionfValue() const override { return nVXNumerics::cQuaternionf(); }
    void SetStringValue(const char*) override {}
    const char* GetStringValue() const override { return nullptr; }
    void SetByteArrayValue(const uint8_t*, uint32_t) override {}
    const uint8_t* GetByteArrayValue(uint32_t* count) const override {
        *count = 0;
        return nullptr;
    }
    void SetListValue() override {}
    const cIDataListItem* Item(int32_t) const override { return nullptr; }
    cIDataListItem* Item(int32_t) override { return nullptr; }
    int32_t FindItem(const char*) const override { return -1; }
    int32_t FindItem(const cIDataListItem*) const override { return -1; }
    int32_t AddItem(cIDataListItem*) override { return -1; }
    void RemoveItem(cIDataListItem*) override {}
    void RemoveItem(uint32_t) override {}
    uint32_t NumItems() const override { return 0; }
};

using cDataListItemTest = vx::testing::EventFixture;

} // namespace

TEST(cIReferentNode, MapHoldsTheObjectGraphNodesAttributesAndBoundsUpdated) {
    const tAttributeMap& map = cIReferentNode::cAttributes::Map();
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(Ids(map), (std::vector<uint32_t>{0x1D05597B, 0x5B51E806, 0x7B54C99C, 0xDD041F30, 0xE9DD42CF}));
    // The referent sends BoundsUpdated to its users.
    // The name is compared as text: the map may have been built in another translation unit, whose copy
    // of the literal need not share this one's address.
    const cAttributeInfo bounds = Lookup(map, 0xDD041F30);
    EXPECT_STREQ(bounds.name, "BoundsUpdated");
    cAttributeInfo expected(0xDD041F30, "BoundsUpdated", 1, 0x7B256782, cAttributeInfo::kNotification, 8);
    expected.name = bounds.name;
    EXPECT_EQ(bounds, expected);
    EXPECT_EQ(cIReferentNode::cAttributes::BoundsUpdated(), Lookup(map, 0xDD041F30));
    // The copied base entries are those of the object-graph node's map.
    vx::testing::ExpectHoldsAllOf(map, cIObjectGraphNode::cAttributes::Map());
    // Id 0, and ids that only other interfaces declare.
    const uint32_t missing[] = {0, 0xC9DE8B96 /* BoneID */, 0x29DE3049 /* LightColor */};
    for (uint32_t id : missing) {
        EXPECT_EQ(Lookup(map, id), cAttributeInfo()) << std::hex << id;
    }
    EXPECT_EQ(cIObjectGraphNode::cAttributes::Map().count(0xDD041F30), 0u);
}

TEST(cIReferentNode, InterfacesWithoutDeclarationsAnswerTheirNearestDeclaringAncestorsMap) {
    // The light and renderable interfaces declare nothing: their attribute class is the ancestor's.
    static_assert(std::is_same_v<cILight::cAttributes, cIReferentNode::cAttributes>);
    static_assert(std::is_same_v<cIRenderableNode::cAttributes, cITransformNode::cAttributes>);
    static_assert(std::is_same_v<cIDataListItem::cAttributes, nVXEvent::cIAbstractBehaviorType::cAttributes>);

    vx::testing::ExpectInstancesRead({
        {"light", &tInstance<cILight>::InterfaceAttributeMap(), &cIReferentNode::cAttributes::Map(), 5},
        {"renderable node", &tInstance<cIRenderableNode>::InterfaceAttributeMap(),
         &cITransformNode::cAttributes::Map(), 10},
    });
}

TEST(cIReferentNode, TheInstanceTableNamesTheDeclaringMaps) {
    vx::testing::ExpectInstancesRead({
        {"data-list item", &tInstance<cIDataListItem>::InterfaceAttributeMap(),
         &nVXEvent::cIAbstractBehaviorType::cAttributes::Map(), 2},
    });
}

TEST_F(cDataListItemTest, TheItemIsKnownByItsOneBehaviourTypeSubObject) {
    bool peerAlive = false;
    cKJAutoRefCount<vx::testing::cRecorder> peer = vx::testing::MakeRecorder("P", &mTrace, &peerAlive);
    auto* item = new cBareDataListItem();
    item->AddRef();
    nVXEvent::cIAbstractBehaviorType* self = static_cast<nVXEvent::cIAbstractBehaviorType*>(item);
    vx::testing::cRecorder::Names()[self] = "I";

    ASSERT_NE(static_cast<void*>(static_cast<tInstance<cIDataListItem>*>(item)), static_cast<void*>(self));
    EXPECT_EQ(static_cast<nVXEvent::cIAbstractBehaviorType*>(static_cast<cIOtherFace*>(item)), self);

    void* out = nullptr;
    ASSERT_TRUE(item->QueryInterface(nVXEvent::cIAbstractBehaviorType::kIID, &out));
    EXPECT_EQ(out, self);
    EXPECT_EQ(item->GetRefCount(), 2u);
    static_cast<nVXEvent::cIAbstractBehaviorType*>(out)->Release();

    // The item declares nothing: it answers the behaviour type's two attributes.
    EXPECT_EQ(item->NumAttributes(), 2u);
    EXPECT_EQ(vx::testing::Elements(item->AttributeIDs()), Ids(vx::testing::kBehaviorTypeMap));
    EXPECT_EQ(item->AttributeInfo(0), cAttributeInfo());
    EXPECT_EQ(item->AttributeInfo(0xDD041F30), cAttributeInfo());

    // A wire made through the item reaches the peer with the sub-object as sender.
    item->ConnectTarget(0xDD041F30, peer, 0x1234);
    EXPECT_TRUE(Manager().HasOutputConnections(self));
    EXPECT_TRUE(item->HasOutputConnections());
    mTrace.clear();
    item->SendNotification(0xDD041F30, 3, nVXEvent::cNullEvent());
    EXPECT_EQ(mTrace, (EventTrace{"P<-N 1234 3 from I"}));

    // The last Release unwires the item: the peer hears the break and is left without inputs.
    mTrace.clear();
    EXPECT_EQ(item->Release(), 0u);
    EXPECT_EQ(mTrace, (EventTrace{"P<-CC 1 I:DD041F30 P:1234 refs 1"}));
    EXPECT_FALSE(Manager().HasInputConnections(peer));
    EXPECT_TRUE(peerAlive);
    vx::testing::cRecorder::Names().erase(self);
}

TEST(cReferentAttributesFirstUse, AReferentMapAskedFirstBuildsTheBaseMapsFirst) {
    // The case re-runs the program for itself alone, so that its map request is the first of the process.
    vx::testing::ExpectInFreshProgram([] {
        const tAttributeMap& referent = tInstance<cILight>::InterfaceAttributeMap();
        EXPECT_EQ(referent.size(), 5u);
        vx::testing::ExpectBasesCopied(
            referent, {
                          {"behaviour type", &nVXEvent::cIAbstractBehaviorType::cAttributes::Map(), 2},
                          {"object-graph node", &cIObjectGraphNode::cAttributes::Map(), 4},
                      });
    });
}
