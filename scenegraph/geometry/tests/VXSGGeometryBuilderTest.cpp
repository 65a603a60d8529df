/*
 * Tests what cGeometryBuilder gives a concrete builder: delivery of notifications to an owner and
 * to connected targets, interface queries, and its serialized block. A minimal subclass supplies
 * just the two overrides and a trace name, so the behaviour seen is the base's. The fixture
 * provides the owner and the trace, and the delivery test clears the trace before each send so
 * that the rows compared come from that send alone.
 */
#include "scenegraph/geometry/VXSGGeometryBuilder.h"

#include <gtest/gtest.h>

#include "event/VXEventHeader.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
using vx::testing::EventTrace;

// The smallest builder: the base with a name.
class cPlainBuilder : public cGeometryBuilder {
public:
    void ProcessGeometryData(cIGeometryDataContainer*) override {}
    const char* BuilderTypeName() const override { return "PlainBuilder"; }
    // The recorders look a sender up by its behaviour-type address, so the cast has to pick that
    // sub-object for the trace to say "from B".
    void Register() { vx::testing::cRecorder::Names()[static_cast<nVXEvent::cIAbstractBehaviorType*>(this)] = "B"; }
};

class VXSGGeometryBuilder : public cBuilderFixture {
protected:
    cKJAutoRefCount<cPlainBuilder> NewBuilder() {
        cKJAutoRefCount<cPlainBuilder> builder(new cPlainBuilder());
        // Named before it is handed out, so that each row it causes can be matched by name.
        builder->Register();
        return builder;
    }
    const uint32_t mBuild = nVXEvent::nAttributes::kBuildGeometry.id;
    const nVXEvent::cNullEvent mBody;
};

TEST_F(VXSGGeometryBuilder, TheOwnerHearsANotificationOnceAndBeforeTheConnections) {
    auto builder = NewBuilder();
    cKJAutoRefCount<vx::testing::cRecorder> target = vx::testing::MakeRecorder("Target", &mTrace);
    builder->SetOwner(mOwner);
    builder->ConnectTarget(mBuild, target, mBuild);
    mTrace.clear();
    // No ConnectTarget call names the owner: SetOwner is enough for it to hear the send.
    builder->SendNotification(mBuild, 0, mBody);
    EXPECT_EQ(mTrace, (EventTrace{"Owner<-N BBB112F6 0 from B", "Target<-N BBB112F6 0 from B"}));

    // A second owner replaces the first; null detaches.
    cKJAutoRefCount<vx::testing::cRecorder> other = vx::testing::MakeRecorder("Other", &mTrace);
    builder->SetOwner(other);
    // Takes the same three arguments as the connect and leaves the owner as the only listener.
    builder->DisconnectTarget(mBuild, target, mBuild);
    mTrace.clear();
    builder->SendNotification(mBuild, 0, mBody);
    EXPECT_EQ(mTrace, (EventTrace{"Other<-N BBB112F6 0 from B"}));
    builder->SetOwner(nullptr);
    // Repeated on purpose: detaching with no owner set must do no harm.
    builder->SetOwner(nullptr);
    mTrace.clear();
    builder->SendNotification(mBuild, 0, mBody);
    EXPECT_TRUE(mTrace.empty());
}

TEST_F(VXSGGeometryBuilder, AnswersItsFacesWithAReference) {
    auto builder = NewBuilder();
    struct Case {
        uint32_t iid;
        void* face;
    };
    // The casts are made here because each face may lie at its own address within the object, and
    // a void pointer can no longer be adjusted.
    const Case cases[] = {
        {cIGeometryBuilder::kIID, static_cast<cIGeometryBuilder*>(builder.operator->())},
        {cIVXPersistSerializable2::kIID, static_cast<cIVXPersistSerializable2*>(builder.operator->())},
        {nVXEvent::cIAbstractBehaviorType::kIID, static_cast<nVXEvent::cIAbstractBehaviorType*>(builder.operator->())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iid);
        void* out = nullptr;
        ASSERT_TRUE(builder->QueryInterface(c.iid, &out));
        EXPECT_EQ(out, c.face);
        EXPECT_EQ(builder->GetRefCount(), 2u);
        // Gives back the query's reference, so that the next case starts from 1 and expects 2
        // again.
        builder->Release();
    }
    EXPECT_FALSE(builder->QueryInterface(cIGeometryBuilder::kIID, nullptr));
    void* out = nullptr;
    EXPECT_FALSE(builder->QueryInterface(cIGeometryDataContainer::kIID, &out));
    // A refused query hands out no pointer, so there is nothing to release.
    EXPECT_EQ(out, nullptr);
}

TEST_F(VXSGGeometryBuilder, TheBaseBlockIsItsTypeInfoAndReadsAnyVersion) {
    auto builder = NewBuilder();
    cBlockBytes expected;
    expected.TypeInfo("cGeometryBuilder", 0, 3);
    EXPECT_EQ(BuilderBlock(builder), expected.bytes);
    for (const cBlockBytes& block : {cBlockBytes().TypeInfo("cGeometryBuilder", 0, 0),
                                     cBlockBytes().TypeInfo("cGeometryBuilder", 0, 9),
                                     cBlockBytes().TypeInfo("cSomethingElse", 0x1234, 3)}) {
        // Set before each read, to show that reading a block leaves the owner in place.
        builder->SetOwner(mOwner);
        EXPECT_TRUE(ReadBuilderBlock(builder, block.bytes));
        EXPECT_EQ(builder->Owner(), mOwner.operator->());
        // What was read is not kept: after the block with 9, or the one with another name and
        // 0x1234, the builder still writes "cGeometryBuilder", 0, 3.
        EXPECT_EQ(BuilderBlock(builder), expected.bytes);
    }
}

} // namespace
