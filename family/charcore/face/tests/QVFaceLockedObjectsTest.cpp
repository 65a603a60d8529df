// Locked objects over the sample installation: the glasses of entry 24 on the female adult face, and
// overlays of the test's own (shapes written into a package of their own, entries added to the catalog).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/tools/QVSampleFaceShapes.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "text/KJString.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace {

using namespace nQVMKRCore;
using nVXNumerics::cVector3f;
using nVXSceneGraph::cGeometryDataContainer;

// A thousandth of the 0.01 by which the archetype below moves the face, so a vertex that failed to
// follow cannot pass as equal.
constexpr float kEps = 1.0e-5F;

// Takes the difference of two points, not the points themselves, and returns its length.
float Distance(const cVector3f& d) {
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Shapes are written by name and looked up by key, so the name must match the written one in full,
// including its "_shpe" ending.
cVXPersistResourceKey K(const std::string& name) {
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), 0, nullptr);
    return key;
}

// The operation finds its catalog entry through the family id in its name. The id has the same
// form as the one AddOverlay sets, so Overlay(90) refers to the entry made by AddOverlay(90, ...).
cMeshOp Overlay(uint32_t number) {
    cMeshOp op;
    op.name = cQVLID(0x7F00C001, 0, 0, number).ToString();
    op.kind = kMeshOpOverlay;
    op.amount = 1.0F;
    return op;
}

// The glasses' positions as written, at the head's height.
constexpr float kHigh = nQVSampleGame::kFaceHeight;
const cVector3f kGlasses[8] = {
    {-0.05F, 0.05F + kHigh, 0.0F},  {0.05F, 0.05F + kHigh, 0.0F},    {-0.05F, kHigh, 0.0F},
    {0.05F, kHigh, 0.0F},           {-0.12F, 0.05F + kHigh, -0.05F}, {-0.12F, kHigh, -0.05F},
    {0.12F, 0.05F + kHigh, -0.05F}, {0.12F, kHigh, -0.05F},
};

// Returns an empty list when the shape has no node or container, so callers check the size before
// indexing. The container comes with a reference of its own, released at the end.
std::vector<cVector3f> LivePositions(nVXSceneGraph::cIShape* shape) {
    std::vector<cVector3f> out;
    nVXSceneGraph::cIGeometryNode* node = shape->GeometryRepresentationForLOD(0);
    nVXSceneGraph::cIGeometryDataContainer* container = nullptr;
    if (node == nullptr || !node->GeometryDataContainer(&container) || container == nullptr) {
        return out;
    }
    for (auto elements = container->Vector3fElements(0); !elements.AtEnd();) {
        out.push_back(elements.ReadNext());
    }
    container->Release();
    return out;
}

// PutShape collects shapes, WriteExtraData writes them into the package file, and SetUp opens that
// file as the segment mOwn. AddOverlay then adds catalog entries through mOwn, so it can be called
// only after SetUp.
class LockedObjects : public nQVFaceTest::SampleFace {
protected:
    // The segment is let go before the base class takes down the installation it belongs to.
    void TearDown() override {
        mOwn = nullptr;
        nQVFaceTest::SampleFace::TearDown();
    }

    // The test's shapes, written into a package of their own beside the face geometry.
    void WriteExtraData() override {
        // The colours have low bytes of 127 at most: 0x17F is 383 as a whole, but its low byte is
        // 0x7F, or 127. The masks test expects this mask to act like a missing one.
        PutShape("kvtest_low_mask_shpe", Colored({127, 127, 0x7F, 0x17F, 0, 0, 1, 127}));
        // The far mask's positions lie where no glasses vertex is.
        cKJAutoRefCount<cGeometryDataContainer> far = Colored({255, 255, 255, 255, 255, 255, 255, 255});
        // 24 floats are 8 positions of 3 coordinates, 96 bytes, all at the point (1, 1, 1).
        std::vector<float> away(24, 1.0F);
        far->SetElementArrayData(0, 8, away.data(), 96, nullptr, 0);
        PutShape("kvtest_far_mask_shpe", far);
        // The two sizes lie on either side of the limit: 65,536 vertices are refused and 65,535
        // accepted.
        PutShape("kvtest_big_shpe", BigOverlay(65536));
        PutShape("kvtest_edge_shpe", BigOverlay(65535));
        const std::string folder = mSample.Layout().resDir + "Kivos3D/";
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        ASSERT_TRUE(package->Init());
        ASSERT_TRUE(package->SetPath(cKJString((folder + "TestOverlays.package").c_str())));
        ASSERT_TRUE(package->Open(true, true));
        cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
        for (const auto& [name, container] : mShapes) {
            // Cuts the five characters of "_shpe", so "kvtest_far_mask_shpe" gives
            // "kvtest_far_mask_gmnd" and "kvtest_far_mask_gmdc" for its node and container. Names
            // passed to PutShape must end that way.
            const std::string base = name.substr(0, name.size() - 5);
            cKJAutoRefCount<nVXSceneGraph::cGeometryNode> node(new nVXSceneGraph::cGeometryNode());
            node->SetGeometryDataContainer(container);
            ASSERT_TRUE(nQVSampleGame::WriteSceneGraphResource(
                segment, node, node->Resource(), base + "_gmnd", nVXSceneGraph::cGeometryNode::kCLSID, true));
            ASSERT_TRUE(nQVSampleGame::WriteSceneGraphResource(segment, container->AsISGResource(),
                                                               container->Resource(), base + "_gmdc",
                                                               cGeometryDataContainer::kCLSID, true))
                << name;
            cKJAutoRefCount<nVXSceneGraph::cShape> shape(new nVXSceneGraph::cShape());
            // The node is added at level 0, the level LivePositions reads.
            shape->AddGeometry(node, 0);
            ASSERT_TRUE(nQVSampleGame::WriteSceneGraphResource(segment, shape, shape->Resource(), name,
                                                               nVXSceneGraph::cShape::kCLSID, true));
        }
        // The package is closed here because SetUp opens the same file again through the
        // persistence system.
        ASSERT_TRUE(package->Close());
        package->Shutdown();
    }
    void SetUp() override {
        nQVFaceTest::SampleFace::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // code would go on with an installation that did not start.
        if (HasFatalFailure()) {
            return;
        }
        const std::string folder = mSample.Layout().resDir + "Kivos3D/";
        ASSERT_TRUE(mSample.Persistence()->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, mOwn.AsPPVoidParam(), 1, folder.c_str(), "TestOverlays",
            cIQVPersistSystem::kSegmentTypePackage, true));
    }
    // Nothing is written yet; the container is held until WriteExtraData reaches its loop, so the
    // calls must come before it.
    void PutShape(const std::string& name, const cKJAutoRefCount<cGeometryDataContainer>& container) {
        mShapes.emplace_back(name, container);
    }
    // `count` distinct positions in one triangle list.
    static cKJAutoRefCount<cGeometryDataContainer> BigOverlay(uint32_t count) {
        cKJAutoRefCount<cGeometryDataContainer> big(new cGeometryDataContainer());
        std::vector<float> positions(3 * size_t(count), 0.0F);
        for (size_t k = 0; k < count; ++k) {
            // Steps of 0.001 along x keep the positions distinct, so none of them can be merged
            // and the vertex count stays exact.
            positions[3 * k] = float(k) * 0.001F;
        }
        const uint32_t pos =
            big->AddElementArray(0x5B830781, 0, nVXSceneGraph::kGDVector3f, nVXSceneGraph::kGDPositionClass);
        big->SetElementArrayData(pos, count, positions.data(), uint32_t(positions.size() * 4), nullptr, 0);
        const uint32_t component = big->AddMeshComponent();
        big->AddVertexFormatComponent(component, pos);
        big->SetMeshComponentNumVertices(component, count);
        // Rounds up to whole triangles: 65,535 stays as it is, and 65,536 becomes 65,538. The
        // modulo below then gives the last two corners the indexes 0 and 1.
        std::vector<uint16_t> indices((count + 2) / 3 * 3);
        for (size_t k = 0; k < indices.size(); ++k) {
            indices[k] = uint16_t(k % count);
        }
        const uint32_t primitive = big->AddPrimitive(nVXSceneGraph::kGDTriangleList, "big", component, -1);
        big->SetPrimitiveVertexIndices(primitive, indices.data(), uint32_t(indices.size()));
        return big;
    }
    // A mesh overlay entry of family C-<number> over the shapes, added to the catalog.
    void AddOverlay(uint32_t number, const std::string& shape, const std::string& mask) {
        cKJAutoRefCount<cQVMeshOverlayEntry> entry(new cQVMeshOverlayEntry());
        // The number is also part of the key, so entries with different numbers do not collide.
        entry->SetKey(cVXPersistResourceKey(cQVMeshOverlayEntry::kResourceType,
                                            nQVSampleGame::kCharacterGroup, number));
        entry->SetSpecies(1);
        entry->SetAge(0x3F);
        entry->SetGender(3);
        // The masks test finds this value again as the category of the locked object.
        entry->SetCategory(0x40);
        entry->SetFamilyId(cQVLID(0x7F00C001, 0, 0, number));
        entry->SetShapeResourceKey(K(shape));
        entry->SetMaskShapeResourceKey(K(mask));
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(mCatalog->AddEntry(entry->AsIQVSkinEntryBase(), mOwn));
    }
    // The glasses with their positions' colours.
    static cKJAutoRefCount<cGeometryDataContainer> Colored(const std::vector<uint32_t>& colours) {
        // Replaces the eight colour words, 32 bytes, of a fresh glasses container; `colours` must
        // hold at least eight. Array 1 holds the colours and array 0 the positions.
        cKJAutoRefCount<cGeometryDataContainer> container = nQVSampleGame::GlassesContainer(true);
        container->SetElementArrayData(1, 8, colours.data(), 32, nullptr, 0);
        return container;
    }
    // Age 3, gender 1, level 0. The reference is to the system's own entry, so locked objects
    // added to it are seen by UpdateGeometry.
    cMeshEntry& Female() { return *mSystem->GetMesh(3, 1, 0); }
    // The first record of the female face at grid point (i, j).
    uint32_t FirstRecord(int i, int j) {
        // Several records can share one grid point, so the lowest index is the one returned. Point
        // (1, 3) has the position index 3 * 5 + 1 = 16.
        const tFVector<cVertexInfo>& group = Female().vertices.at(0);
        for (size_t k = 0; k < group.size(); ++k) {
            if (group[k].positionIndex == uint16_t(j * 5 + i)) {
                return uint32_t(k);
            }
        }
        ADD_FAILURE() << "no record at " << i << ", " << j;
        // The failure is already recorded; 0 merely lets the caller finish.
        return 0;
    }

    std::vector<std::pair<std::string, cKJAutoRefCount<cGeometryDataContainer>>> mShapes;
    cKJAutoRefCount<cIVXPersistDBSegment> mOwn;
};

TEST_F(LockedObjects, TheGlassesLockTheirFrameToTheFaceAndTheArmsToTheFrameAndFollowAnArchetype) {
    cMeshEntry& mesh = Female();
    mSystem->StartLockedObject(Overlay(24), mesh);
    ASSERT_EQ(mesh.lockedObjects.size(), 1u);
    const cLockedObject& glasses = mesh.lockedObjects[0];
    ASSERT_EQ(glasses.restPositions.size(), 8u);
    for (uint32_t v = 0; v < 8; ++v) {
        EXPECT_NEAR(Distance(glasses.restPositions[v] - kGlasses[v]), 0.0F, kEps) << v;
        // The position index sits in the upper 16 bits and the lower ones are 0, so vertex 3 has
        // the key 0x30000.
        EXPECT_EQ(glasses.vertexKeys[v], v << 16) << v;
        EXPECT_EQ(bool(glasses.locked[v]), v < 4) << v;
    }
    // The corners of the six triangles; the frame's shared positions are one vertex each.
    const std::vector<uint16_t> corners(glasses.corners.begin(), glasses.corners.end());
    EXPECT_EQ(corners, (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 4, 0, 5, 0, 2, 5, 1, 6, 3, 6, 7, 3}));

    const std::vector<std::pair<uint16_t, uint32_t>> anchors(glasses.anchors.begin(), glasses.anchors.end());
    const int grid[4][2] = {{1, 3}, {3, 3}, {1, 2}, {3, 2}};
    std::vector<std::pair<uint16_t, uint32_t>> expected;
    for (uint16_t v = 0; v < 4; ++v) {
        // The low two bits hold the kind, 1 for an exact match with a face record. The group
        // follows from bit 2 on and the record's index from bit 16 on, so record 7 of group 0
        // would be 0x70001.
        expected.emplace_back(v, (0u << 2) | 1u | (FirstRecord(grid[v][0], grid[v][1]) << 16));
    }
    // Each arm by the frame's vertices, nearest first.
    const uint16_t nearest[4][4] = {{0, 2, 1, 3}, {2, 0, 3, 1}, {1, 3, 0, 2}, {3, 1, 2, 0}};
    for (uint16_t arm = 0; arm < 4; ++arm) {
        for (const uint16_t u : nearest[arm]) {
            // Kind 2 points to another vertex of the same object, kept from bit 16 on. Vertex 4
            // lies 0.07 outside and 0.05 behind vertex 0, its nearest, so its first code is 2;
            // vertex 2 comes next with 0x20002.
            expected.emplace_back(uint16_t(4 + arm), (uint32_t(u) << 16) | 2u);
        }
    }
    // Compares the sequence too: anchors go by object vertex, and for an arm from the nearest
    // frame vertex to the farthest.
    EXPECT_EQ(anchors, expected);
    EXPECT_EQ(glasses.category, 0u);

    // "round" at 1.0 lifts the face to z = 0.01: the frame follows its face vertices, the arms the frame.
    mSystem->PushArchetypeOperation(cQVLID(0x7F00C001, 0, 0, 37).ToString().c_str(), 1.0F);
    // The pushed operation is applied to the face and its locked objects by this update.
    mSystem->UpdateGeometry(3, 1, true);
    std::vector<cVector3f> moved(kGlasses, kGlasses + 8);
    for (cVector3f& p : moved) {
        p[2] += 0.01F;
    }
    const std::vector<cVector3f> live = LivePositions(glasses.shape);
    ASSERT_EQ(live.size(), 8u);
    // The working copy and the shape's container must both have moved, while the rest positions
    // stay as written.
    for (uint32_t v = 0; v < 8; ++v) {
        EXPECT_NEAR(Distance(glasses.currentPositions[v] - moved[v]), 0.0F, kEps) << v;
        EXPECT_NEAR(Distance(live[v] - moved[v]), 0.0F, kEps) << v;
        EXPECT_NEAR(Distance(glasses.restPositions[v] - kGlasses[v]), 0.0F, kEps) << "rest " << v;
    }
    // The live container is the one the persistence system hands out for the shape.
    cKJAutoRefCount<nVXSceneGraph::cIShape> loaded;
    mSample.Persistence()->GetResource(K("kvglasses_shpe"), nVXSceneGraph::cIShape::kIID,
                                       loaded.AsPPVoidParam(), 0, nullptr);
    ASSERT_NE(loaded, nullptr);
    const std::vector<cVector3f> reloaded = LivePositions(loaded);
    ASSERT_EQ(reloaded.size(), 8u);
    // The arm was at z = -0.05 and the frame at 0; raised by 0.01 they are at -0.04 and 0.01.
    EXPECT_NEAR(reloaded[4][2], -0.04F, kEps);
    EXPECT_NEAR(reloaded[0][2], 0.01F, kEps);
}

TEST_F(LockedObjects, MasksDecideWhichVerticesRestOnTheFace) {
    // No shape named kvtest_none_mask_shpe is written, so this entry's mask cannot be found, and
    // the vertices are then all locked.
    AddOverlay(90, "kvglasses_shpe", "kvtest_none_mask_shpe");
    AddOverlay(91, "kvglasses_shpe", "kvtest_low_mask_shpe");
    AddOverlay(92, "kvglasses_shpe", "kvtest_far_mask_shpe");
    AddOverlay(93, "kvtest_none_shpe", "kvtest_none_mask_shpe");

    const struct {
        uint32_t family;
        bool locked;
    } cases[] = {{90, true}, {91, true}, {92, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        cMeshEntry& mesh = Female();
        // Clears the object of the previous round, so that index 0 is the one started here.
        mesh.lockedObjects.clear();
        mSystem->StartLockedObject(Overlay(c.family), mesh);
        ASSERT_EQ(mesh.lockedObjects.size(), 1u);
        const cLockedObject& object = mesh.lockedObjects[0];
        EXPECT_EQ(object.category, 0x40u);
        ASSERT_EQ(object.locked.size(), 8u);
        for (uint32_t v = 0; v < 8; ++v) {
            EXPECT_EQ(bool(object.locked[v]), c.locked) << v;
        }
        if (c.locked) {
            // The frame sits on the face; the arms away from it take their three nearest face positions.
            ASSERT_EQ(object.anchors.size(), 4u + 4u * 3u);
            for (size_t k = 0; k < object.anchors.size(); ++k) {
                const uint32_t kind = object.anchors[k].second & 3;
                // The arms get kind 0, a nearby face position, and not the kind 2 of the first
                // test, because here they are locked to the face as well.
                EXPECT_EQ(kind, k < 4 ? 1u : 0u) << k;
            }
        } else {
            EXPECT_TRUE(object.anchors.empty());
        }
    }

    // The far mask never moves the glasses.
    cMeshEntry& mesh = Female();
    mesh.lockedObjects.clear();
    mSystem->StartLockedObject(Overlay(92), mesh);
    // The face itself does move here. Without anchors the glasses have nothing to follow, so they
    // must stay at their rest positions.
    mSystem->PushArchetypeOperation(cQVLID(0x7F00C001, 0, 0, 37).ToString().c_str(), 1.0F);
    mSystem->UpdateGeometry(3, 1, true);
    ASSERT_EQ(mesh.lockedObjects.size(), 1u);
    for (uint32_t v = 0; v < 8; ++v) {
        EXPECT_NEAR(Distance(mesh.lockedObjects[0].currentPositions[v] - kGlasses[v]), 0.0F, kEps) << v;
    }

    // A missing shape, or a family the catalog does not know, starts nothing.
    mesh.lockedObjects.clear();
    mSystem->StartLockedObject(Overlay(93), mesh);
    mSystem->StartLockedObject(Overlay(21), mesh);
    EXPECT_TRUE(mesh.lockedObjects.empty());
}

TEST_F(LockedObjects, LockedShapesAppendsAndFillsCategoriesOnlyWhenAsked) {
    // Level 1 is used because LockedShapes takes no level and answers from the last one in use; an
    // object on level 0 would not be found.
    cMeshEntry& mesh = *mSystem->GetMesh(3, 1, 1);
    mSystem->StartLockedObject(Overlay(24), mesh);
    ASSERT_EQ(mesh.lockedObjects.size(), 1u);
    ivector<cKJAutoRefCount<nVXSceneGraph::cIShape>> shapes;
    ivector<uint32_t> categories;
    // The category list may be null. The next call adds the same shape again, giving 2 shapes but
    // 1 category, so the two lists match in length only if both are passed from the start.
    mSystem->LockedShapes(3, 1, &shapes, nullptr);
    ASSERT_EQ(shapes.size(), 1u) << "the last level in use is 1";
    EXPECT_EQ(shapes[0], mesh.lockedObjects[0].shape);
    mSystem->LockedShapes(3, 1, &shapes, &categories);
    EXPECT_EQ(shapes.size(), 2u);
    EXPECT_EQ(categories.size(), 1u);
    mSystem->LockedShapes(3, 0, &shapes, &categories);
    EXPECT_EQ(shapes.size(), 2u) << "the male face has none";
    // A deep copy holds its own reference to the shape.
    const cLockedObject copy = mesh.lockedObjects[0];
    // With the original gone, the copy must still have its shape and its own eight rest positions.
    mesh.lockedObjects.clear();
    EXPECT_EQ(copy.shape, shapes[0]);
    EXPECT_EQ(copy.restPositions.size(), 8u);
}

TEST_F(LockedObjects, IndexesBeyondTheirBitsNeverMoveAWrongVertex) {
    // An overlay of 65,536 distinct positions starts no object.
    {
        AddOverlay(94, "kvtest_big_shpe", "kvtest_none_mask_shpe");
        AddOverlay(95, "kvtest_edge_shpe", "kvtest_none_mask_shpe");
        AddOverlay(90, "kvglasses_shpe", "kvtest_none_mask_shpe");
        cMeshEntry& mesh = Female();
        mSystem->StartLockedObject(Overlay(94), mesh);
        EXPECT_TRUE(mesh.lockedObjects.empty());
        mSystem->StartLockedObject(Overlay(95), mesh);
        ASSERT_EQ(mesh.lockedObjects.size(), 1u) << "65,535 vertices still fit";
        EXPECT_EQ(mesh.lockedObjects[0].restPositions.size(), 65535u);
        // The last corner is index 65,534, which shows that the highest vertex kept its number in
        // 16 bits.
        EXPECT_EQ(mesh.lockedObjects[0].corners.back(), 65534u);
    }

    // A face whose only exact match lies in group 256 gives no anchor there: only groups 0 to 255 count.
    cMeshEntry face;
    face.age = 3;
    face.gender = 1;
    // 257 groups is one more than the 8 bits of a group number can name: 256 cut to 8 bits would
    // read as group 0 and tie the glasses to the wrong vertex.
    face.vertices.resize(257);
    for (size_t g = 0; g < 257; ++g) {
        cVertexInfo& vertex = face.vertices[g].emplace_back();
        // Array and index together stay distinct: group 255 gets array 255, index 0, and group 256
        // gets array 0, index 1.
        vertex.positionArray = uint8_t(g & 0xFF);
        vertex.positionIndex = uint16_t(g >> 8);
        vertex.position = vertex.basePosition = cVector3f(1.0F + float(g), 0.0F, 0.0F);
    }
    // Group 256 is moved exactly onto glasses vertex 0, a match that would win if the group could
    // be coded.
    face.vertices[256][0].position = face.vertices[256][0].basePosition = kGlasses[0];
    mSystem->StartLockedObject(Overlay(90), face);
    ASSERT_EQ(face.lockedObjects.size(), 1u);
    for (const auto& [v, code] : face.lockedObjects[0].anchors) {
        EXPECT_EQ(code & 3, 0u) << v << ": no exact match is codable";
        // Groups 0, 1 and 2 lie at x = 1, 2 and 3, the three nearest to the glasses among those
        // that can be coded.
        EXPECT_LE((code >> 2) & 0xFF, 2u) << v << ": the nearest codable groups";
    }

    // A working index past the live array is skipped on write-back.
    cLockedObject& object = face.lockedObjects[0];
    // Index 200 lies far past the eight positions of the live array.
    object.vertexKeys[7] = 200u << 16;
    // Without anchors the update leaves the vertices at rest, so any change seen below could come
    // only from the write-back.
    object.anchors.clear();
    // Called directly, because this face was built by hand and is not among the meshes
    // UpdateGeometry goes through.
    mSystem->UpdateLockedObject(face, object);
    const std::vector<cVector3f> live = LivePositions(object.shape);
    ASSERT_EQ(live.size(), 8u);
    // Vertex 6 comes just before the one skipped, and it must still hold its own position.
    EXPECT_NEAR(Distance(live[6] - kGlasses[6]), 0.0F, kEps);
}

} // namespace
