/*
 * Checks how a geometry node turns mesh data into drawable parts with vertex and index arrays.
 * Mesh data made by hand enters through a container, through a builder that fills one, or through
 * a stored block, and the results are read back from the node's parts, its bounds and its locked
 * arrays. All but the last two tests share a fixture that gives them a device, a fresh node and a
 * manager whose trace shows each update sent. The property and resource managers are started only
 * by the tests that need them, and teardown takes them down again. The last two tests use a second
 * fixture to count the subscriptions that a node or a display list has at the graphic system.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "event/VXConnectionManager.h"
#include "event/VXEventHeader.h"
#include "framework/KJServiceGetters.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
namespace nID = nVXGraphic4::nVertexElementID;

namespace {

using tPoints = std::vector<nVXNumerics::cVector3f>;

// Mesh data made by hand: components with positions (and optional further arrays), primitives over them.
struct cMeshData {
    // This reference belongs to the test, so the data can still be asked for its key after a node
    // has been given it and has let it go.
    cKJAutoRefCount<cGeometryDataContainer> data{new cGeometryDataContainer()};

    // size is the byte size of one element and has to agree with type: three kGDVector3f positions
    // of 12 bytes are passed on as 36 bytes. The returned array index still has to be added to a
    // component to become part of its vertices.
    uint32_t Array(uint32_t id, uint32_t set, tGDDataType type, const void* values, uint32_t count,
                   uint32_t size) {
        const uint32_t array = data->AddElementArray(id, set, type, kGDVertexClass);
        data->SetElementArrayData(array, count, values, count * size, nullptr, 0);
        return array;
    }
    // The component's vertex count comes from the positions, so each further array added to it
    // must hold the same number of elements.
    uint32_t Component(const tPoints& points) {
        const uint32_t c = data->AddMeshComponent();
        data->AddVertexFormatComponent(c, Array(nID::kPosition, 0, kGDVector3f, points.data(),
                                                static_cast<uint32_t>(points.size()), 12));
        data->SetMeshComponentNumVertices(c, static_cast<uint32_t>(points.size()));
        return c;
    }
    // Indices count from the component's own first vertex, not from the start of all vertices. The
    // name becomes the subset under which the node groups the resulting part.
    uint32_t Primitive(uint32_t component, const std::vector<uint16_t>& indices, const char* name = "a",
                       tGDPrimType type = kGDTriangleList) {
        const uint32_t p = data->AddPrimitive(type, name, component, -1);
        data->SetPrimitiveVertexIndices(p, indices.data(), static_cast<uint32_t>(indices.size()));
        return p;
    }
};

// Each point has its own x, so a bound tells which vertices went into it: point 12 lies at x 0.12.
// Point 3 is (0.03, 0.5, 0.25), as odd points have y 0.5 and even ones y 0.
tPoints Row(uint32_t count) {
    tPoints points;
    for (uint32_t i = 0; i < count; ++i) {
        points.emplace_back(0.01f * static_cast<float>(i), 0.5f * static_cast<float>(i % 2), 0.25f);
    }
    return points;
}

// A builder that writes the mesh data it is given into each container.
class cCopyBuilder : public cGeometryBuilder {
public:
    // The function is moved in and lives as long as the builder, so anything it captures by
    // reference must last that long too.
    explicit cCopyBuilder(std::function<void(cIGeometryDataContainer*)> fill) : mFill(std::move(fill)) {}
    void ProcessGeometryData(cIGeometryDataContainer* data) override {
        ++runs;
        mFill(data);
    }
    const char* BuilderTypeName() const override { return "CopyBuilder"; }
    // Counts the calls, which tells a container that was built anew from one that was kept and
    // handed out again.
    int runs = 0;

private:
    std::function<void(cIGeometryDataContainer*)> mFill;
};

// Works on the container interface because that is all a builder is given, whereas cMeshData owns
// a concrete container. The 36 is three points of 12 bytes.
void OneTriangle(cIGeometryDataContainer* data) {
    const tPoints points = Row(3);
    const uint32_t array = data->AddElementArray(nID::kPosition, 0, kGDVector3f, kGDVertexClass);
    data->SetElementArrayData(array, 3, points.data(), 36, nullptr, 0);
    const uint32_t c = data->AddMeshComponent();
    data->AddVertexFormatComponent(c, array);
    data->SetMeshComponentNumVertices(c, 3);
    const uint16_t indices[] = {0, 1, 2};
    data->SetPrimitiveVertexIndices(data->AddPrimitive(kGDTriangleList, "tri", c, -1), indices, 3);
}

// The manager is made for every test but attached to the node only by those that look at what the
// node sends, so the other tests run without managers.
class GeometryNode : public cDeviceFixture {
protected:
    // The base fixture is set up first and torn down last, so the node and the manager live
    // entirely within it.
    void SetUp() override {
        cDeviceFixture::SetUp();
        mNode = new cGeometryNode();
        mManager = nVXSGNodeTest::MakeNode("Manager", &mTrace);
    }
    // The node and its manager go first, while the services they may have used are still
    // registered. The two optional services are removed only if the test made them.
    void TearDown() override {
        mManager = nullptr;
        mNode = nullptr;
        if (mProperties != nullptr) {
            mFramework.RemoveSystemService(mProperties);
            mProperties = nullptr;
        }
        if (mResources != nullptr) {
            // The segment is unregistered before the shutdown and the service removed after it,
            // the reverse of the order in StartResourceManager. The look-up caches are reset last
            // so that no later look-up is answered from before the removal.
            mResources->UnregisterDBSegment(mSegment);
            mResources->Shutdown();
            mFramework.RemoveSystemService(mResources);
            mResources = nullptr;
            KJ::ResetServiceCaches();
        }
        cDeviceFixture::TearDown();
    }
    // The trace is never cleared during a test, so this is the total since its start and tests
    // compare it with a running count. Whole entries are compared because other recorders write to
    // the same trace.
    int Updates() const {
        int count = 0;
        for (const std::string& entry : mTrace) {
            count += entry == "Manager<-N 9BB24282" ? 1 : 0;
        }
        return count;
    }
    // The first call makes and registers the property manager, and later calls only overwrite the
    // value. A failing ASSERT leaves this helper but not the test that called it.
    void SetSetting(const char* key, bool value) {
        if (mProperties == nullptr) {
            mProperties = new cVXPropertyManager();
            ASSERT_TRUE(mFramework.AddSystemService(mProperties));
        }
        mProperties->SetValue(ibasic_string<char>(key), AnyBoolean(value));
    }
    // The index array's entries of the part.
    std::vector<uint16_t> StoredIndices(uint32_t part) const {
        const cGeometryNode::cGeomPartInfoEx& info = mNode->Parts()[part];
        // Device type 1 takes two indices per primitive and any other type is read as three: 4
        // lines give 8 entries, 1 triangle gives 3.
        const uint32_t count = info.numPrimitives * (info.devicePrimitiveType == 1 ? 2 : 3);
        const auto* first = static_cast<const uint16_t*>(mNode->IndexArray()->Lock(0, 0, 0));
        // The values are copied while the array is locked, since the pointer must not be used
        // after Unlock. For a part with startIndex 3 and one triangle this takes entries 3 to 5.
        std::vector<uint16_t> values(first + info.startIndex, first + info.startIndex + count);
        mNode->IndexArray()->Unlock();
        return values;
    }

    cKJAutoRefCount<cGeometryNode> mNode;
    cKJAutoRefCount<nVXSGNodeTest::cTracedNode> mManager;
    // The resource manager over the package segment, for references between resources.
    void StartResourceManager() {
        // The caches are reset straight after the service is added, so that a look-up made earlier
        // does not hide it from the steps that follow.
        mResources = new cVXPersistResourceManager();
        ASSERT_TRUE(mFramework.AddSystemService(mResources));
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mResources->RegisterDBSegment(mSegment));
        // Both classes are registered by their class id so that stored records, and references to
        // them, can be turned back into objects.
        cSceneGraphFactory::Instance()->RegisterAsObjectFactory(cGeometryDataContainer::kCLSID);
        cSceneGraphFactory::Instance()->RegisterAsObjectFactory(cGeometryNode::kCLSID);
    }

    // Both managers stay null until a test asks for them, and TearDown relies on that to know what
    // it has to undo.
    cKJAutoRefCount<cVXPropertyManager> mProperties;
    cKJAutoRefCount<cVXPersistResourceManager> mResources;
};

} // namespace

TEST_F(GeometryNode, WithoutContainerKeyOrBuildersNothingIsBuiltOrSent) {
    mNode->AddGeometryNodeManager(mManager);
    // False does not mean that nothing was built: other tests get it from builds that do make
    // parts. The part count and the trace are what tell the two apart.
    EXPECT_FALSE(mNode->BuildGeometry());
    EXPECT_TRUE(mTrace.empty());
    EXPECT_EQ(mNode->Info()->numParts, 0u);
    cIGeometryDataContainer* container = nullptr;
    EXPECT_FALSE(mNode->GeometryDataContainer(nullptr));
    // Success only says that the call was valid. With no source for the data it still succeeds and
    // leaves a null container, so callers have to check the pointer as well.
    EXPECT_TRUE(mNode->GeometryDataContainer(&container));
    EXPECT_EQ(container, nullptr);
}

TEST_F(GeometryNode, SetFlagsRebuildsOnlyOnAChange) {
    cMeshData mesh;
    mesh.Primitive(mesh.Component(Row(3)), {0, 1, 2});
    mNode->SetGeometryDataContainer(mesh.data);
    mNode->AddGeometryNodeManager(mManager);
    // The node starts with flags 0, so setting 0 is no change and must not send an update.
    mNode->SetFlags(0);
    EXPECT_EQ(Updates(), 0);
    // A changed value builds at once from the held container, without a call to BuildGeometry, and
    // sends one update to the manager.
    mNode->SetFlags(cGeometryNode::kVisualizeVectorsFlag);
    EXPECT_EQ(Updates(), 1);
    EXPECT_EQ(mNode->Flags(), cGeometryNode::kVisualizeVectorsFlag);
    mNode->SetFlags(cGeometryNode::kVisualizeVectorsFlag);
    EXPECT_EQ(Updates(), 1);
    // A held container without key or builders stays for the next build.
    EXPECT_TRUE(mNode->HoldsContainer());
}

// Builders can produce the data whenever it is wanted, so the node does not keep the container
// after a build. The run count shows it: 1 after the build, then 3 after two requests, each
// answered with an object of its own.
TEST_F(GeometryNode, BuildersRunAgainForEveryContainerAskedFor) {
    cKJAutoRefCount<cCopyBuilder> builder(new cCopyBuilder(OneTriangle));
    mNode->AddGeometryBuilder(builder);
    EXPECT_EQ(builder->Owner(),
              static_cast<nVXEvent::cIAbstractBehaviorType*>(static_cast<cIGeometryNode*>(mNode)));
    mNode->AddGeometryNodeManager(mManager);
    EXPECT_FALSE(mNode->BuildGeometry());
    EXPECT_EQ(Updates(), 1);
    EXPECT_EQ(builder->runs, 1);
    EXPECT_FALSE(mNode->HoldsContainer());
    ASSERT_EQ(mNode->Info()->numParts, 1u);

    cKJAutoRefCount<cIGeometryDataContainer> first;
    cKJAutoRefCount<cIGeometryDataContainer> second;
    ASSERT_TRUE(mNode->GeometryDataContainer(first.AsPPTypeParam()));
    ASSERT_TRUE(mNode->GeometryDataContainer(second.AsPPTypeParam()));
    EXPECT_EQ(builder->runs, 3);
    // Fatal, because the pointer is used two lines further down.
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->NumPrimitives(), 1u);
    EXPECT_FALSE(mNode->HoldsContainer());

    mNode->RemoveGeometryBuilders();
    // A builder may outlive its place in the node, as this one does through the test's own
    // reference, so removal has to clear its pointer back to the node.
    EXPECT_EQ(builder->Owner(), nullptr);
}

// Subset names are compared without regard to case and the first spelling is kept: primitives
// named a, b and A give the subsets a and b, with parts 0 and 2 in a.
TEST_F(GeometryNode, SubsetsGroupTheirPartsAndRequestsNeedManagers) {
    cMeshData mesh;
    const uint32_t c = mesh.Component(Row(9));
    mesh.Primitive(c, {0, 1, 2}, "a");
    mesh.Primitive(c, {3, 4, 5}, "b");
    mesh.Primitive(c, {6, 7, 8}, "A");
    mNode->SetGeometryDataContainer(mesh.data);
    // The connection answers the request, but a node without managers still reports it unhandled.
    cKJAutoRefCount<vx::testing::cRecorder> target = vx::testing::MakeRecorder("Target", &mTrace);
    mNode->ConnectTarget(0x2A7E3A48, target, 0x2A7E3A48);
    EXPECT_FALSE(mNode->BuildGeometry());
    EXPECT_NE(std::find(mTrace.begin(), mTrace.end(), "Target<-R 2A7E3A48 0"), mTrace.end());
    EXPECT_FALSE(mNode->ForwardRequest(0x2A7E3A48, 0, nVXEvent::cNullEvent()));

    std::vector<std::string> names;
    for (const char* name : Collect(mNode->SubsetNames())) {
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(mNode->NumPartsInSubset("a"), 2);
    EXPECT_EQ(mNode->NumPartsInSubset("b"), 1);
    // An unknown name yields 0 parts and is not an error.
    EXPECT_EQ(mNode->NumPartsInSubset("c"), 0);
    EXPECT_EQ(Collect(mNode->SubsetPartIndices("a")), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(std::string(mNode->PartSubsetName(1)), "b");
    // The target is local to the test while the node lasts until TearDown, so the connection is
    // taken down while both ends still exist.
    mNode->DisconnectTarget(0x2A7E3A48, target, 0x2A7E3A48);
}

// The container's name is derived from the node's: a _gmnd ending is swapped for _gmdc, so
// body_gmnd gives body_gmdc. A name that is nothing but the ending has no stem to keep, so _gmdc
// is appended to it whole.
TEST_F(GeometryNode, WritingNamesTheContainerAfterTheNode) {
    struct Case {
        const char* node;
        const char* container;
    };
    for (const Case& c : {Case{"body_gmnd", "body_gmdc"}, Case{"_gmnd", "_gmnd_gmdc"}}) {
        SCOPED_TRACE(c.node);
        cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
        node->SetNameAndSegment(c.node, mSegment);
        cKJAutoRefCount<cCopyBuilder> builder(new cCopyBuilder(OneTriangle));
        node->AddGeometryBuilder(builder);
        // The node has to be written before its container key and the container's name are looked
        // at. The container asked for afterwards comes from the builder and must carry that same
        // key.
        EXPECT_FALSE(WrittenBlocks(node).empty());
        EXPECT_NE(node->ContainerKey().type, 0u);
        cKJAutoRefCount<cIGeometryDataContainer> container;
        ASSERT_TRUE(node->GeometryDataContainer(container.AsPPTypeParam()));
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(std::string(container->AsISGResource()->Name()), c.container);
        EXPECT_EQ(container->AsISGResource()->ResourceKey(), node->ContainerKey());
        EXPECT_EQ(container->NumPrimitives(), 1u);
    }
}

TEST_F(GeometryNode, AVersion8BlockReadsItsBuildersAndContainerAndEndsWithoutBuilders) {
    // The block refers to its container by key, so there has to be a resource manager that can
    // find and load the record.
    StartResourceManager();
    cMeshData mesh;
    const uint32_t c = mesh.Component(Row(6));
    mesh.Primitive(c, {0, 1, 2}, "stored");
    mesh.Primitive(c, {3, 4, 5}, "stored");
    // Stored under its own key, from where the reference loads it.
    mesh.data->SetNameAndSegment("stored_gmdc", mSegment);
    cKJAutoRefCount<cIVXPersistDBRecord> stored = NewRecord(mesh.data->ResourceKey());
    ASSERT_TRUE(
        cSceneGraphFactory::Instance()->Write(static_cast<cSGResource*>(mesh.data.operator->()), stored));
    // The record is closed before the node is read, because reading the node loads the container
    // from it.
    ASSERT_TRUE(stored->Close());
    cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
    cKJAutoRefCount<cGeometryNode> source(new cGeometryNode());
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
    // The harness writes the node's block by hand so that the type info can say version 8. The
    // order of the writes is the format itself, and the && chain stops at the first write that
    // fails. The bool comes before the builder count and the container reference comes last.
    harness->mWrite = [&](cIVXPersistWriter* writer) {
        return writer->WriteTypeInfo(
                   {cKJAutoRefCount<cIVXString>(new cKJString("cGeometryNode")), cGeometryNode::kCLSID, 8}) &&
               source->cGeometryNode::tNodeBase::WriteTo(writer) && source->cSGResource::WriteTo(writer) &&
               writer->SWriteBool(true) && writer->SWriteUint32(1) && writer->SWriteObject(builder) &&
               // Blocks before version 10 hold 12 bytes before the reference.
               writer->SWriteUint32(0) && writer->SWriteUint32(0) && writer->SWriteUint32(0) &&
               writer->SWriteObjectRef(static_cast<cIVXPersistSerializableReferent*>(
                   static_cast<cIGeometryDataContainer*>(mesh.data.operator->())));
    };
    // The reference to the container goes into the record's table of the resources it depends on.
    const cVXPersistResourceKey key(cGeometryNode::kCLSID, 1, 8);
    cKJAutoRefCount<cIVXPersistDBRecord> record = NewRecord(key);
    ASSERT_TRUE(cSceneGraphFactory::Instance()->Write(harness, record));
    ASSERT_TRUE(record->Close());
    // The node takes the key of the record before it is read from it.
    mNode->SetKey(key);
    record = OpenForReading(key);
    ASSERT_TRUE(cSceneGraphFactory::Instance()->Read(static_cast<cSGResource*>(mNode.operator->()), record));
    void* found = nullptr;
    // The builder in the block is read but not kept, because the stored container now supplies the
    // data. A node with both would have two sources for the same geometry.
    EXPECT_FALSE(mNode->QueryGeometryBuilder(cIIndexedMeshBuilder::kIID, &found));
    // The true written ahead of the builder count comes back as this flag.
    EXPECT_EQ(mNode->Flags(), cGeometryNode::kVisualizeVectorsFlag);
    EXPECT_EQ(mNode->NumPartsInSubset("stored"), 2);
    EXPECT_EQ(mNode->ContainerKey(), mesh.data->ResourceKey());
    // The key is enough to load the container again, so it is let go after the build, unlike one
    // that was set by hand.
    EXPECT_FALSE(mNode->HoldsContainer());
}

// A version 3 block with only the mesh builder ends up with two builders, and one that already
// stores a deformations builder also ends with two, so none is added twice. From version 4 on the
// list is taken as stored, here one builder.
TEST_F(GeometryNode, BlocksBeforeVersion4GainTheImpliedDeformationsBuilder) {
    struct Case {
        const char* name;
        uint32_t version;
        bool storedDeformations;
        size_t builders;
        bool deformations;
    };
    const Case cases[] = {
        {"version 3 without one", 3, false, 2, true},
        {"version 3 with one stored", 3, true, 2, true},
        {"version 4", 4, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIndexedMeshBuilder> mesh(new cIndexedMeshBuilder());
        cKJAutoRefCount<cProcessDeformationsBuilder> deformations(new cProcessDeformationsBuilder());
        cKJAutoRefCount<cGeometryNode> source(new cGeometryNode());
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        // These versions have neither the leading bool nor the trailing container reference of the
        // version 8 block above: the builder count and the builders follow the resource data
        // directly.
        harness->mWrite = [&](cIVXPersistWriter* writer) {
            return writer->WriteTypeInfo({cKJAutoRefCount<cIVXString>(new cKJString("cGeometryNode")),
                                          cGeometryNode::kCLSID, c.version}) &&
                   source->cGeometryNode::tNodeBase::WriteTo(writer) &&
                   source->cSGResource::WriteTo(writer) &&
                   writer->SWriteUint32(c.storedDeformations ? 2 : 1) && writer->SWriteObject(mesh) &&
                   (!c.storedDeformations || writer->SWriteObject(deformations));
        };
        cKJAutoRefCount<cGeometryNode> read(new cGeometryNode());
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> reading(new nVXSGBlockTest::cHarnessResource());
        // The harness passes the reader straight to the node, so this test needs no database
        // record or resource manager.
        reading->mRead = [&](cIVXPersistReader* reader) { return read->ReadFrom(reader); };
        ASSERT_TRUE(nVXSGBlockTest::ReadBlocks(reading, nVXSGBlockTest::WrittenBlocks(harness)));
        EXPECT_EQ(read->NumGeometryBuilders(), c.builders);
        cKJAutoRefCount<cIProcessDeformationsBuilder> asked;
        EXPECT_EQ(read->QueryGeometryBuilder(cIProcessDeformationsBuilder::kIID, asked.AsPPVoidParam()),
                  c.deformations);
    }
}

TEST_F(GeometryNode, PartsSpanTheirIndicesAndStoreThemRebased) {
    cMeshData mesh;
    // These four vertices and three indices come first, so the second component starts at vertex 4
    // and its part at index 3. With only one component a mistake in either offset would not show.
    mesh.Primitive(mesh.Component(Row(4)), {0, 1, 2});
    const uint32_t c = mesh.Component(Row(16));
    mesh.Primitive(c, {10, 11, 12});
    mNode->SetGeometryDataContainer(mesh.data);
    EXPECT_FALSE(mNode->BuildGeometry());
    ASSERT_EQ(mNode->Parts().size(), 2u);
    const cGeometryNode::cGeomPartInfoEx& part = mNode->Parts()[1];
    // A part spans from its lowest to its highest index: 10 to 12 is 3 vertices. Its base becomes
    // 4 + 10 = 14, and the stored indices have the 10 taken off, leaving 0, 1, 2.
    EXPECT_EQ(part.numVertices, 3u);
    EXPECT_EQ(part.numPrimitives, 1u);
    EXPECT_EQ(part.baseVertex, mNode->VertexFormats()[c].baseVertex + 10);
    EXPECT_EQ(mNode->VertexFormats()[c].baseVertex, 4u);
    EXPECT_EQ(part.startIndex, 3u);
    ASSERT_NE(mNode->IndexArray(), nullptr);
    EXPECT_EQ(StoredIndices(1), (std::vector<uint16_t>{0, 1, 2}));
    // The bounds are read back from the stored positions.
    EXPECT_FLOAT_EQ(part.bounds.Minimum()[0], 0.10f);
    EXPECT_FLOAT_EQ(part.bounds.Maximum()[0], 0.12f);
    EXPECT_FLOAT_EQ(mNode->Info()->bounds.Minimum()[0], 0.0f);
    // Without pose transforms there is still one bone box, holding every vertex.
    ASSERT_EQ(mNode->BoundInfo().numBoneBoxes, 1u);
    // The component's points run on to x 0.15, yet the box ends at 0.12: vertices outside the span
    // of every part do not widen it.
    EXPECT_FLOAT_EQ(mNode->BoundInfo().boneBoxes[0].Maximum()[0], 0.12f);
}

// With five pose transforms the valid bones are 0 to 4, so of the remap {0, 7, 2} the 7 is dropped
// and two entries remain, in their old order.
TEST_F(GeometryNode, BoneRemapsBeyondThePoseTransformsAreLeftOut) {
    cMeshData mesh;
    const uint32_t c = mesh.Component(Row(3));
    const uint32_t p = mesh.Primitive(c, {0, 1, 2});
    const uint16_t bones[] = {0, 7, 2};
    const uint16_t indices[] = {0, 1, 2};
    mesh.data->SetPrimitiveVertexIndicesWithRemappedBoneIndices(p, indices, 3, bones, 3);
    for (int i = 0; i < 5; ++i) {
        mesh.data->AddPoseTransform(nVXCompGeom::cOrthogonalTransform());
    }
    mNode->SetGeometryDataContainer(mesh.data);
    mNode->BuildGeometry();
    ASSERT_EQ(mNode->Parts().size(), 1u);
    const cGeomPartInfo* part = mNode->PartInfo(0);
    ASSERT_EQ(part->numBoneIndices, 2u);
    EXPECT_EQ(part->boneIndices[0], 0u);
    EXPECT_EQ(part->boneIndices[1], 2u);
    EXPECT_EQ(mNode->Info()->numPoseTransforms, 5u);
    // There is one box per pose transform, not per remapped bone, so boxes also exist for bones
    // that no vertex uses.
    EXPECT_EQ(mNode->BoundInfo().numBoneBoxes, 5u);
}

// Four-byte elements go to the device as Direct3D words: a colour (red in the top byte of the container's
// word) as the D3DCOLOR 0xAARRGGBB, blue first; a bone word slot 0 first. The bone boxes read slot 0 back.
TEST_F(GeometryNode, FourByteElementsAreStoredAsDirect3DWords) {
    cMeshData mesh;
    const uint32_t c = mesh.Component(Row(3));
    // 0x11223344 has red 11, green 22, blue 33 and alpha 44. As a D3DCOLOR that is 0x44112233,
    // which lies in memory as 33 22 11 44.
    const uint32_t colours[3] = {0x11223344, 0xC0604080, 0xFF000001};
    const uint32_t bones[3] = {0x00000000, 0x04030201, 0x00020400};
    mesh.data->AddVertexFormatComponent(c, mesh.Array(nID::kColor, 0, kGDUInt32, colours, 3, 4));
    mesh.data->AddVertexFormatComponent(c, mesh.Array(nID::kBlendIndices, 0, kGDUInt32, bones, 3, 4));
    const uint32_t p = mesh.Primitive(c, {0, 1, 2});
    // The remap gives each bone its own number, so the bone words should reach the stream with
    // their values unchanged.
    const uint16_t remap[] = {0, 1, 2, 3, 4};
    const uint16_t indices[] = {0, 1, 2};
    mesh.data->SetPrimitiveVertexIndicesWithRemappedBoneIndices(p, indices, 3, remap, 5);
    for (int i = 0; i < 5; ++i) {
        mesh.data->AddPoseTransform(nVXCompGeom::cOrthogonalTransform());
    }
    mNode->SetGeometryDataContainer(mesh.data);
    mNode->BuildGeometry();
    ASSERT_EQ(mNode->Parts().size(), 1u);
    const cGeometryNode::cVertexFormatInfo& info = mNode->VertexFormats()[c];
    const nVXGraphic4::cIVertexFormat* format = info.vertexFormat;
    ASSERT_NE(format, nullptr);
    // The four bytes of the element in each vertex, from the stream array that holds its component.
    auto stored = [&](uint32_t id) {
        std::vector<std::vector<uint8_t>> bytes;
        const nVXGraphic4::cVertexElement element = format->ElementByType(id, 0);
        EXPECT_NE(element.dataType, nVXGraphic4::cVertexElement::kNoType);
        // The element's component number says which stream holds it, 0 for the first and otherwise
        // the second, so the test does not depend on how the node divides the elements.
        nVXGraphic4::cIStaticVertexComponentArray* array =
            element.component == 0 ? mNode->Stream0Array() : mNode->Stream1Array();
        // A lambda that returns a value cannot use ASSERT, which returns void. It gives back an
        // empty list here, and the comparison at the caller then fails without a null pointer
        // being used.
        if (element.dataType == nVXGraphic4::cVertexElement::kNoType || array == nullptr) {
            return bytes;
        }
        const uint32_t stride = format->ComponentDataSize(element.component);
        const uint32_t offset = format->ElementDataOffset(element.component, element.position);
        const auto* stream = static_cast<const uint8_t*>(array->Lock(0, 0, 0));
        for (uint32_t v = 0; stream != nullptr && v < 3; ++v) {
            // The vertex's place counts from the start of the whole stream, so the format's
            // baseVertex is added before multiplying by the stride. The offset then leads to the
            // element within the vertex.
            const uint8_t* at = stream + static_cast<size_t>(info.baseVertex + v) * stride + offset;
            bytes.emplace_back(at, at + 4);
        }
        array->Unlock();
        return bytes;
    };
    EXPECT_EQ(stored(nID::kColor), (std::vector<std::vector<uint8_t>>{
                                       {0x33, 0x22, 0x11, 0x44}, {0x40, 0x60, 0xC0, 0x80}, {0x00, 0x00, 0xFF, 0x01}}));
    EXPECT_EQ(stored(nID::kBlendIndices), (std::vector<std::vector<uint8_t>>{{0, 0, 0, 0}, {1, 2, 3, 4}, {0, 4, 2, 0}}));
    // Vertex 0 goes to the box of bone 0 and vertex 1 to that of bone 1 (its slot 0), none to bone 4.
    ASSERT_EQ(mNode->BoundInfo().numBoneBoxes, 5u);
    // Vertex 2 belongs here as well: the lowest byte of 0x00020400 is 0, so its x of 0.02 sets the
    // maximum. Were slot 0 read from the top byte, vertex 1 would land in the box of bone 4.
    EXPECT_FLOAT_EQ(mNode->BoundInfo().boneBoxes[0].Maximum()[0], 0.02f);
    EXPECT_FLOAT_EQ(mNode->BoundInfo().boneBoxes[1].Maximum()[0], 0.01f);
    EXPECT_FLOAT_EQ(mNode->BoundInfo().boneBoxes[1].Minimum()[0], 0.01f);
}

// Each case spoils one property of an otherwise drawable triangle. Such a primitive is skipped
// without an error, and when no part is left the node makes no index or vertex array at all.
TEST_F(GeometryNode, PrimitivesThatCannotBeDrawnMakeNoPart) {
    struct Case {
        const char* name;
        std::function<void(cMeshData&)> make;
    };
    const Case cases[] = {
        {"line primitives of type 1",
         [](cMeshData& mesh) {
             const uint32_t c = mesh.Component(Row(3));
             mesh.Primitive(c, {0, 1, 2}, "x", static_cast<tGDPrimType>(1));
         }},
        {"two-float positions",
         [](cMeshData& mesh) {
             const float values[6] = {0, 0, 1, 0, 0, 1};
             const uint32_t c = mesh.data->AddMeshComponent();
             mesh.data->AddVertexFormatComponent(c, mesh.Array(nID::kPosition, 0, kGDVector2f, values, 3, 8));
             mesh.data->SetMeshComponentNumVertices(c, 3);
             mesh.Primitive(c, {0, 1, 2});
         }},
        {"an index past the component's vertices",
         [](cMeshData& mesh) {
             // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
             mesh.Primitive(mesh.Component(Row(3)), {0, 1, 3});
         }},
        {"no indices", [](cMeshData& mesh) { mesh.Primitive(mesh.Component(Row(3)), {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cMeshData mesh;
        c.make(mesh);
        // Every case gets its own node, so null arrays cannot be confused with leftovers from the
        // case before.
        cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
        node->SetGeometryDataContainer(mesh.data);
        node->BuildGeometry();
        EXPECT_EQ(node->Info()->numParts, 0u);
        EXPECT_EQ(node->IndexArray(), nullptr);
        EXPECT_EQ(node->Stream0Array(), nullptr);
    }
}

TEST_F(GeometryNode, TheSettingLeavesTangentsOutOfTheVertexData) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        // The setting is changed before the node is made and built, and each pass uses a new node,
        // so no vertex data from the other value can linger.
        SetSetting("skipTangentsInVertexData", skip);
        cMeshData mesh;
        const tPoints points = Row(3);
        const uint32_t c = mesh.Component(points);
        mesh.data->AddVertexFormatComponent(c,
                                            mesh.Array(nID::kTangent, 0, kGDVector3f, points.data(), 3, 12));
        mesh.data->AddVertexFormatComponent(c,
                                            mesh.Array(nID::kBinormal, 0, kGDVector3f, points.data(), 3, 12));
        mesh.data->AddVertexFormatComponent(c,
                                            mesh.Array(nID::kNormal, 0, kGDVector3f, points.data(), 3, 12));
        mesh.Primitive(c, {0, 1, 2});
        cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
        node->SetGeometryDataContainer(mesh.data);
        node->BuildGeometry();
        ASSERT_EQ(node->Parts().size(), 1u);
        const nVXGraphic4::cIVertexFormat* format = node->PartInfo(0)->vertexFormat;
        const auto noType = nVXGraphic4::cVertexElement::kNoType;
        // The comparison with skip covers both directions: the element must be missing when the
        // setting is on and present when it is off.
        EXPECT_EQ(format->ElementByType(nID::kTangent, 0).dataType == noType, skip);
        EXPECT_EQ(format->ElementByType(nID::kBinormal, 0).dataType == noType, skip);
        EXPECT_NE(format->ElementByType(nID::kNormal, 0).dataType, noType);
        // Position, tangent, binormal and normal take 12 bytes each, 48 in all. Without tangent
        // and binormal 24 remain.
        EXPECT_EQ(node->Parts()[0].stride0, skip ? 24u : 48u);
    }
}

TEST_F(GeometryNode, VisualisationLinesShareTwoVerticesPerDrawnVertex) {
    cMeshData mesh;
    const tPoints points = Row(4);
    const uint32_t c = mesh.Component(points);
    mesh.data->AddVertexFormatComponent(c, mesh.Array(nID::kNormal, 0, kGDVector3f, points.data(), 4, 12));
    // Six indices name only four different vertices. The lines are made per vertex and not per
    // index, so 4 lines with 8 end points are expected, not 6 lines.
    mesh.Primitive(c, {0, 1, 2, 1, 2, 3});
    mNode->SetGeometryDataContainer(mesh.data);
    // The flag goes from 0 to set, and that change alone builds the node.
    mNode->SetFlags(cGeometryNode::kVisualizeVectorsFlag);
    // One part for the triangles and three for the lines. The line parts share one index range,
    // which starts at 6 right after the triangles' six indices, and have primitive index -1
    // because no primitive of the container stands behind them.
    ASSERT_EQ(mNode->Parts().size(), 4u);
    for (uint32_t i = 1; i < 4; ++i) {
        const cGeometryNode::cGeomPartInfoEx& part = mNode->Parts()[i];
        EXPECT_EQ(part.primitiveIndex, -1);
        EXPECT_EQ(part.devicePrimitiveType, 1u);
        EXPECT_EQ(part.numPrimitives, 4u);
        EXPECT_EQ(part.numVertices, 8u);
        EXPECT_EQ(part.startIndex, 6u);
        EXPECT_EQ(StoredIndices(i), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    }
    // Each vertex gives a line from the vertex (w 0, no vectors) to the vertex with its normal (w 1).
    const cGeometryNode::cVertexFormatInfo& visual = mNode->VertexFormats().back();
    const nVXGraphic4::cIVertexFormat* format = visual.vertexFormat;
    const uint32_t stride = format->ComponentDataSize(0);
    const uint32_t position = format->ElementDataOffsetByType(nID::kPosition, 0);
    const uint32_t normal = format->ElementDataOffsetByType(nID::kNormal, 0);
    const auto* stream = static_cast<const uint8_t*>(mNode->Stream0Array()->Lock(0, 0, 0));
    ASSERT_NE(stream, nullptr);
    for (uint32_t v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        for (uint32_t end = 0; end < 2; ++end) {
            // The two ends of a line lie next to each other: vertex v has entries 2v and 2v + 1
            // from the base, so vertex 3 uses 6 and 7.
            const uint8_t* vertex = stream + static_cast<size_t>(visual.baseVertex + 2 * v + end) * stride;
            float p[4];
            float n[3];
            std::memcpy(p, vertex + position, sizeof(p));
            std::memcpy(n, vertex + normal, sizeof(n));
            // Exact comparison works because the values are only copied. The points were also
            // passed in as normals, so the expected normal is the point itself, not scaled to unit
            // length.
            const std::vector<float> wantPosition = {points[v][0], points[v][1], points[v][2],
                                                     static_cast<float>(end)};
            const std::vector<float> wantNormal =
                end == 0 ? std::vector<float>{0, 0, 0}
                         : std::vector<float>{points[v][0], points[v][1], points[v][2]};
            EXPECT_EQ(std::vector<float>(p, p + 4), wantPosition);
            EXPECT_EQ(std::vector<float>(n, n + 3), wantNormal);
        }
    }
    mNode->Stream0Array()->Unlock();
    EXPECT_EQ(mNode->NumPartsInSubset("@@VisualizeNormals@@"), 1);
    // The mesh has no binormals, yet their line part is there too: the three line parts do not
    // depend on which vectors the data holds.
    EXPECT_EQ(mNode->NumPartsInSubset("@@VisualizeBinormals@@"), 1);
}

TEST_F(GeometryNode, HardwareDataWithoutDeformationsHasNoHardwareArray) {
    cMeshData mesh;
    mesh.Primitive(mesh.Component(Row(3)), {0, 1, 2});
    mNode->SetGeometryDataContainer(mesh.data);
    mNode->BuildGeometry();
    // Passing false succeeds without making anything for the hardware, so the result alone does
    // not mean that hardware data exists. HWVPReady tells that.
    EXPECT_TRUE(mNode->CreateVertexDataForHWVP(false));
    EXPECT_FALSE(mNode->HWVPReady());
    EXPECT_EQ(mNode->Parts()[0].hwStateBlock, nullptr);
    EXPECT_EQ(mNode->Stream1Array(), nullptr);
    ASSERT_TRUE(mNode->CreateVertexDataForHWVP(true));
    EXPECT_TRUE(mNode->HWVPReady());
    // A null array is a normal outcome for a mesh without deformations. Readiness has to be taken
    // from HWVPReady, not from this pointer.
    EXPECT_EQ(mNode->HWVPArray(), nullptr);
    EXPECT_NE(mNode->Parts()[0].hwDeclaration, nullptr);
    EXPECT_NE(mNode->Parts()[0].hwStateBlock, nullptr);
    EXPECT_NE(mNode->Parts()[0].hwStateBlockStream0, nullptr);
    EXPECT_TRUE(mNode->PartInfo(0)->hardwareCompatible);
}

TEST_F(GeometryNode, AFailedHardwareSetUpStaysFailedUntilTheDeviceIsReset) {
    // Sixteen four-float texture sets make a vertex wider than the device's hardware streams take.
    cMeshData wide;
    const tPoints points = Row(3);
    const uint32_t c = wide.Component(points);
    const std::vector<float> zeros(3 * 4, 0.0f);
    // The texture sets take 16 * 16 = 256 bytes per vertex, and the position adds 12 more.
    for (uint32_t set = 0; set < 16; ++set) {
        wide.data->AddVertexFormatComponent(
            c, wide.Array(nID::kTexCoord, set, kGDVector4f, zeros.data(), 3, 16));
    }
    wide.Primitive(c, {0, 1, 2});
    mNode->SetGeometryDataContainer(wide.data);
    mNode->BuildGeometry();
    ASSERT_EQ(mNode->Parts().size(), 1u);
    EXPECT_FALSE(mNode->CreateVertexDataForHWVP(true));
    EXPECT_TRUE(mNode->HWVPFailed());
    // The second call does not succeed either: the failure is remembered by the node.
    EXPECT_FALSE(mNode->CreateVertexDataForHWVP(true));
    // The software declarations are still made while the hardware data has failed.
    EXPECT_TRUE(mNode->CreatePerPartVertexDeclarationsAndStateBlocks(false, false));
    EXPECT_FALSE(mNode->CreatePerPartVertexDeclarationsAndStateBlocks(true, true));
    EXPECT_NE(mNode->Parts()[0].swDeclaration, nullptr);

    // This mesh would work on a fresh node, so the refusal that follows shows that the failure
    // belongs to the node and outlasts a change of data.
    cMeshData narrow;
    narrow.Primitive(narrow.Component(Row(3)), {0, 1, 2});
    mNode->SetGeometryDataContainer(narrow.data);
    mNode->BuildGeometry();
    EXPECT_FALSE(mNode->CreateVertexDataForHWVP(true));
    // The event before the reset must not clear the failure, only the one after it does. Both are
    // sent so that the order is covered.
    mNode->HandleNotification(
        0xCA7CCBBC, 0, nVXGraphic4::cDeviceEvent(nVXGraphic4::cDeviceEvent::kAboutToCreateOrReset), nullptr);
    EXPECT_FALSE(mNode->CreateVertexDataForHWVP(true));
    mNode->HandleNotification(0xCA7CCBBC, 0,
                              nVXGraphic4::cDeviceEvent(nVXGraphic4::cDeviceEvent::kCreatedOrReset), nullptr);
    EXPECT_FALSE(mNode->HWVPFailed());
    EXPECT_TRUE(mNode->CreateVertexDataForHWVP(true));
}

TEST_F(GeometryNode, ProcessingRefusesABufferWithoutRoomForThePart) {
    cMeshData mesh;
    std::vector<uint16_t> lines;
    // A hundred indices as a line list make 50 lines that use vertices 0 to 99 once each, so the
    // part spans exactly 100 vertices.
    for (uint16_t i = 0; i < 100; ++i) {
        lines.push_back(i);
    }
    mesh.Primitive(mesh.Component(Row(100)), lines, "lines", kGDLineList);
    mNode->SetGeometryDataContainer(mesh.data);
    mNode->BuildGeometry();
    ASSERT_EQ(mNode->Parts().size(), 1u);
    ASSERT_EQ(mNode->PartInfo(0)->numVertices, 100u);
    nVXGraphic4::cIVertexDeclaration* output = mNode->Parts()[0].swDeclarationStream0;
    ASSERT_NE(output, nullptr);
    // The two sizes lie on either side of the limit. At 12 bytes per output vertex they give
    // buffers of 1188 and 1200 bytes, and the part needs all 1200.
    for (uint32_t room : {99u, 100u}) {
        SCOPED_TRACE(room);
        cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray> buffer;
        cKJAutoRefCount<cIVXUnknown> made(
            nVXGraphic4::VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX());
        ASSERT_TRUE(
            made->QueryInterface(nVXGraphic4::cIDynamicVertexComponentArray::kIID, buffer.AsPPVoidParam()));
        ASSERT_TRUE(buffer->Init(Device(), room * 12, nVXGraphic4::kArraySoftwareProcessing));
        cRenderContext context;
        context.device = Device();
        context.deviceState = Device()->AsIDeviceState();
        context.dynamicVertexBuffers[1] = buffer;
        // The result is a start position in the buffer, or -1 if the part does not fit. Any
        // position from 0 up counts as success.
        const int32_t start = mNode->ProcessPartVertices(0, context, output, false);
        if (room == 99) {
            EXPECT_EQ(start, -1);
        } else {
            EXPECT_GE(start, 0);
        }
    }
}

namespace {

// The graphics module's canvas and graphic system in a framework that has no event system service: the
// graphic system still reaches the connection manager it found in the module's framework, so nodes are
// wired to it, while a node's own look-up of the manager finds nothing.
class GeometryNodeWithoutEventService : public cGeometryFixture {
protected:
    void SetUp() override {
        cGeometryFixture::SetUp();
        cGraphicsModule& module = cGraphicsModule::Get();
        // A fatal failure in SetUp makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(module.Ready()) << "no display or device: run the tests under xvfb-run";
        ASSERT_TRUE(mFramework.AddSystemService(module.Canvas()));
        ASSERT_TRUE(mFramework.AddSystemService(module.System()));
        // Look-ups cached before the two services were added are dropped, so that a node finds the
        // graphic system when it is constructed.
        KJ::ResetServiceCaches();
    }
    // The canvas and the system belong to the module and go on existing. They are only taken out
    // of this framework, in the reverse order, and the caches are reset so that they are not found
    // there any more.
    void TearDown() override {
        cGraphicsModule& module = cGraphicsModule::Get();
        mFramework.RemoveSystemService(module.System());
        mFramework.RemoveSystemService(module.Canvas());
        KJ::ResetServiceCaches();
        cGeometryFixture::TearDown();
    }
    static nVXEvent::cIAbstractBehaviorType* System() {
        return static_cast<nVXEvent::cIAbstractBehaviorType*>(cGraphicsModule::Get().System());
    }
    // Counts everything that listens to the system's current device event, not just what the test
    // made, so the tests compare it with a count taken beforehand.
    static uint32_t Subscribers() {
        return nVXEvent::cConnectionManager::Instance().NumOutputConnections(
            System(), cIGeometryNode::cAttributes::CurrentDeviceEvent().id);
    }
};

} // namespace

TEST_F(GeometryNodeWithoutEventService, ADestroyedNodeLeavesNoSubscriptionBehind) {
    const uint32_t before = Subscribers();
    cGeometryNode* seen = nullptr;
    {
        cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
        // A plain pointer that adds no reference, so the node really is destroyed at the end of
        // the block. It may be used only inside the block.
        seen = node;
        // Constructing the node is enough to subscribe it. Without this check the count after the
        // block would also match if no subscription had ever been made.
        ASSERT_EQ(Subscribers(), before + 1) << "the node hears the current device's events";
        EXPECT_TRUE(nVXEvent::cConnectionManager::Instance().AreConnected(
            System(), cIGeometryNode::cAttributes::CurrentDeviceEvent().id,
            static_cast<nVXEvent::cIAbstractBehaviorType*>(seen),
            cIGeometryNode::cAttributes::CurrentDeviceEvent().id));
    }
    // Back to the earlier count, so the node's end removed its own connection even though its
    // look-up of the connection manager service finds nothing here.
    EXPECT_EQ(Subscribers(), before);
    // The device's event reaches only live subscribers (AddressSanitizer sees any call into the freed node).
    nVXGraphic4::cDeviceEvent lost;
    lost.kind = nVXGraphic4::cDeviceEvent::kLost;
    cGraphicsModule::Get().System()->HandleNotification(
        nVXGraphic4::nEvents::kDeviceEvent.id, 0, lost,
        static_cast<nVXEvent::cIAbstractBehaviorType*>(cGraphicsModule::Get().Device()));
}

TEST_F(GeometryNodeWithoutEventService, ADestroyedDisplayListLeavesNoSubscriptionBehind) {
    const uint32_t before = Subscribers();
    {
        // The list subscribes in its constructor as the node does and must undo it when the block
        // releases the only reference.
        cKJAutoRefCount<cDisplayList> list(new cDisplayList());
        ASSERT_EQ(Subscribers(), before + 1) << "the list hears the current device's events";
    }
    EXPECT_EQ(Subscribers(), before);
    nVXGraphic4::cDeviceEvent lost;
    lost.kind = nVXGraphic4::cDeviceEvent::kLost;
    // The event is sent after the list is gone, so a subscription left behind would be called on a
    // destroyed object.
    cGraphicsModule::Get().System()->HandleNotification(
        nVXGraphic4::nEvents::kDeviceEvent.id, 0, lost,
        static_cast<nVXEvent::cIAbstractBehaviorType*>(cGraphicsModule::Get().Device()));
}
