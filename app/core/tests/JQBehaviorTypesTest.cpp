#include "app/core/JQBrush.h"
#include "app/core/JQScreenFade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXSharedAttributes.h"
#include "event/tests/VXAttributeTestSupport.h"
#include "event/tests/VXEventTestSupport.h"

using namespace nVXEvent;
using vx::testing::cTraced;
using vx::testing::EventTrace;
using vx::testing::Ids;
using vx::testing::tInstance;

namespace {

// The smallest slot brush. Like the application's brushes it is also a Draw2D brush, so the object holds a
// second unknown beside its behaviour type; the unknown's operations are the instance's.
class cStubBrush : public tInstance<nPendra::cIJQBrush>, public nVXGraphic4::cIBrush {
    using tBase = tInstance<nPendra::cIJQBrush>;

public:
    using tInterface = nPendra::cIJQBrush;

    bool QueryInterface(uint32_t iid, void** out) override { return tBase::QueryInterface(iid, out); }
    uint32_t AddRef() override { return tBase::AddRef(); }
    uint32_t Release() override { return tBase::Release(); }

    bool Init() override { return false; }
    void SetSize(int32_t, int32_t) override {}
    void SetSlotRect(uint32_t, const cKJRect&) override {}
    void GetSlotRect(uint32_t, cKJRect*) const override {}
    int32_t GetSlotState(uint32_t) const override { return kSlotEmpty; }
    void UpdateAll() override {}
    void UpdateSlot(uint32_t) override {}
    int32_t Width() const override { return 0; }
    int32_t Height() const override { return 0; }
    nVXSceneGraph::cITransformNode* GlobalRoot() const override { return nullptr; }
    void SetGlobalRoot(nVXSceneGraph::cITransformNode*) override {}
    nPendra::cIScene* GlobalScene() const override { return nullptr; }
    void SetGlobalScene(nPendra::cIScene*) override {}
    nVXGraphic4::cIBrush* AsIBrush() override { return this; }
    void ClearImage(const nVXGraphic4::cColorARGB&) override {}
    void ClearSlots() override {}
    void GetSlotBuffer(uint32_t, cIVXBuffer**) override {}
    bool GetForceComposite() const override { return false; }
    void SetForceComposite(bool) override {}
    bool GetUseMKRFace() const override { return false; }
    void SetUseMKRFace(bool) override {}
    nVXGraphic4::cColorARGB ClearColor() const override { return {}; }

    nVXGraphic4::cIStateBlock* OnBrushSelected(nVXGraphic4::cIDraw2D*, nVXGraphic4::cIDevice*) override {
        return nullptr;
    }
    bool Draw(nVXGraphic4::cIDraw2D*, tShapeType, int32_t, const nVXNumerics::cVector2f*,
              const float*) override {
        return false;
    }
};

class cStubScreenFade : public tInstance<nPendra::cIJQScreenFade> {
public:
    using tInterface = nPendra::cIJQScreenFade;

    nPendra::cTextureBrush* GetFadeBrush() override { return nullptr; }
};

// cTraced<stub> writes what the stub receives into the shared trace in the recorders' format, under a name
// the recorders know it by: the address of its behaviour-type sub-object.
template <class tStub> class cInstanceTest : public vx::testing::EventFixture {};
using tStubs = ::testing::Types<cStubBrush, cStubScreenFade>;
TYPED_TEST_SUITE(cInstanceTest, tStubs);

} // namespace

TEST(JQBehaviorTypes, InstancesReadTheBehaviorTypesOwnMap) {
    const tAttributeMap* own = &cIAbstractBehaviorType::cAttributes::Map();
    vx::testing::ExpectInstancesRead({
        {"cIJQBrush", &tInstance<nPendra::cIJQBrush>::InterfaceAttributeMap(), own, 2},
        {"cIJQScreenFade", &tInstance<nPendra::cIJQScreenFade>::InterfaceAttributeMap(), own, 2},
    });
}

TYPED_TEST(cInstanceTest, AnswersFromTheBehaviorTypesMap) {
    bool alive = false;
    cKJAutoRefCount<cTraced<TypeParam>> object(new cTraced<TypeParam>("B", &this->mTrace, &alive));
    cIAbstractBehaviorType* self = object->Behavior();
    EXPECT_EQ(self->NumAttributes(), 2u);
    EXPECT_EQ(vx::testing::Elements(self->AttributeIDs()), Ids(vx::testing::kBehaviorTypeMap));
    EXPECT_EQ(self->AttributeInfo(0xE9DD42CF), cIAbstractBehaviorType::cAttributes::AttributeInfosUpdated());
    // The device events the brush and the fade receive belong to their classes' own tables, not to the
    // interfaces' map.
    EXPECT_EQ(self->AttributeInfo(nAttributes::kCurrentDeviceEvent.id), cAttributeInfo());
    EXPECT_EQ(self->AttributeInfo(nAttributes::kCurrentDeviceRenderSceneEvent.id), cAttributeInfo());
    EXPECT_EQ(self->AttributeInfo(0), cAttributeInfo());
}

TYPED_TEST(cInstanceTest, QueryInterfaceHandsOutTheBehaviorTypeSubObject) {
    bool alive = false;
    cKJAutoRefCount<cTraced<TypeParam>> object(new cTraced<TypeParam>("B", &this->mTrace, &alive));
    cIAbstractBehaviorType* self = object->Behavior();
    // Asked through the interface it implements, the object gives the same sub-object.
    typename TypeParam::tInterface* asInterface = object.operator->();
    vx::testing::ExpectHandsOutTheSubObject(self, asInterface, self);
    EXPECT_EQ(object->GetRefCount(), 1u);
}

TYPED_TEST(cInstanceTest, WiresKnowTheObjectByItsBehaviorTypeSubObject) {
    bool alive = false;
    auto* object = new cTraced<TypeParam>("B", &this->mTrace, &alive);
    object->AddRef();
    cIAbstractBehaviorType* self = object->Behavior();
    cKJAutoRefCount<vx::testing::cRecorder> peer = vx::testing::MakeRecorder("P", &this->mTrace);

    // ConnectionChanged reaches both ends of each wire, the source first, naming the object by its
    // sub-object.
    self->ConnectTarget(7, peer, 8);
    peer->ConnectTarget(5, self, 6);
    EXPECT_EQ(this->mTrace, (EventTrace{"B<-CC 0 B:7 P:8 refs 1", "P<-CC 0 B:7 P:8 refs 1",
                                        "P<-CC 0 P:5 B:6 refs 1", "B<-CC 0 P:5 B:6 refs 1"}));
    EXPECT_TRUE(self->HasOutputConnections());
    EXPECT_TRUE(this->Manager().HasOutputConnections(self));
    EXPECT_TRUE(this->Manager().HasInputConnections(self));

    // Notifications go out with the sub-object as sender and come in on the object's own attribute.
    this->mTrace.clear();
    const cScalarEventFloat body(1.5f);
    self->SendNotification(7, 3, body);
    peer->SendNotification(5, 1, body);
    EXPECT_EQ(this->mTrace, (EventTrace{"P<-N 8 3 from B", "B<-N 6 1 from P"}));
    EXPECT_EQ(peer->lastBody, &body);

    // The last Release cuts both wires, outputs first, while the object still reports one reference.
    this->mTrace.clear();
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_FALSE(alive);
    EXPECT_EQ(this->mTrace, (EventTrace{"B<-CC 1 B:7 P:8 refs 1", "P<-CC 1 B:7 P:8 refs 1",
                                        "P<-CC 1 P:5 B:6 refs 1", "B<-CC 1 P:5 B:6 refs 1"}));
    EXPECT_FALSE(this->Manager().HasInputConnections(peer));
    EXPECT_FALSE(this->Manager().HasOutputConnections(peer));
    EXPECT_FALSE(peer->HasOutputConnections());
}
