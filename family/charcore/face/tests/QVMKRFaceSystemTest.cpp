/*
 * Exercises the face system from mesh building up to the console commands, using small generated
 * grids in place of real faces. A typical test adds region masks, archetypes or modifiers, pushes
 * operations on the stack, fetches a mesh and calls UpdateMesh, which applies the operations that
 * mesh has not yet had. Results are then read from the vertices. The mesh keeps its own count of
 * applied operations, so a changed stack calls for a flush or a reset count before it shows. Later
 * fixtures add a framework and then a skin catalog, each registered on top of the one before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/face/tests/QVFaceGridSupport.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXClockedCOM.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nQVMKRCore;
using nQVFaceTest::cGridLayout;
using nQVFaceTest::GridContainer;
using nQVFaceTest::GridNode;
using nQVSampleGame::kFaceHeight;
using nVXNumerics::cVector3f;

constexpr float kEps = 1.0e-5F;

// The face system over in-memory grid faces laid out as the sample's: the female adult (3, 1) at LOD 0
// (5 × 5) and LOD 1 (3 × 3), its region masks, archetypes and modifier as in the sample game.
class FaceSystem : public ::testing::Test {
protected:
    // The containers go in before any test asks for a mesh, since meshes are built from them on
    // first request and then kept.
    void SetUp() override {
        mSystem = new cQVMKRFaceSystem();
        cGridLayout lod0;
        mSystem->TestSetMeshContainer(3, 1, 0, GridContainer(lod0));
        cGridLayout lod1;
        lod1.n = 3;
        mSystem->TestSetMeshContainer(3, 1, 1, GridContainer(lod1));
    }
    void TearDown() override { mSystem = nullptr; }

    // The callback gets column i and row j of the grid and returns a colour from 0 to 255, which
    // becomes the region's weight at the vertices with that uv. Masks are added for level 0 only.
    void AddRegion(const char* name, std::function<uint32_t(int, int)> colour) {
        mSystem->AddRegionMask(3, 1, 0, name, GridNode(nQVFaceTest::RegionGrid(std::move(colour))));
    }
    // Eyes, mouth and hairneck each take a full row (3, 1 and 4), the nose part of row 2 with
    // weaker sides, and normals the whole of column 0. The three full rows don't overlap, so the
    // row of a vertex is enough to predict how it moves.
    void AddSampleRegions() {
        AddRegion("eyes", [](int, int j) { return j == 3 ? 255u : 0u; });
        AddRegion("mouth", [](int, int j) { return j == 1 ? 255u : 0u; });
        AddRegion("nose", [](int i, int j) {
            return (i == 2 && j == 2) ? 255u : ((i == 1 || i == 3) && j == 2) ? 128u : 0u;
        });
        AddRegion("hairneck", [](int, int j) { return j == 4 ? 255u : 0u; });
        AddRegion("normals", [](int i, int) { return i == 0 ? 255u : 0u; });
    }
    void AddRound() {
        cGridLayout round;
        // The neutral grid lies flat at z = 0 and this copy at z = 0.01. The z of a vertex
        // therefore shows directly how far it has been blended: 0.005 means halfway.
        round.position = [](int, int, cVector3f p) { return cVector3f(p[0], p[1], 0.01F); };
        auto node = GridNode(round);
        cArchCache cache;
        cache.age = 3;
        cache.gender = 1;
        cache.node = node;
        // Indexing the map creates the entry when it is missing, so the builder fills a list that
        // is already stored under its name and nothing has to be inserted afterwards.
        mSystem->BuildArchetype(cache, (*mSystem->GetArchetypeMap(3, 1))["round"][0]);
    }
    void AddChin() {
        cGridLayout chin;
        // Only the bottom row moves, down by 0.01. The modifier stores differences from the
        // neutral mesh, so every other row yields zeros.
        chin.position = [](int, int j, cVector3f p) {
            return j == 0 ? p + cVector3f(0.0F, -0.01F, 0.0F) : p;
        };
        auto node = GridNode(chin);
        cModCache cache;
        cache.compareAge = 3;
        cache.targetAge = 3;
        cache.node = node;
        mSystem->BuildModifier(cache, (*mSystem->GetModifierMap(3, 1))["chin"][0]);
    }
    static cMeshOp Op(const char* name, int32_t kind, float amount) {
        cMeshOp op;
        op.name = name;
        op.kind = kind;
        op.amount = amount;
        if (kind == kMeshOpModifier) {
            // A modifier also carries a list of six amounts by age. Filling them alike gives the
            // operation the same strength whichever of them is read.
            op.ageAmounts.assign(6, amount);
        }
        return op;
    }
    // Returns copies, taken group by group in mesh order. Take them again after each update; entry
    // i lines up with weight i of a region and with entry i of a modifier.
    std::vector<cVertexInfo> Vertices(uint32_t lod = 0) {
        std::vector<cVertexInfo> out;
        for (const auto& group : mSystem->GetMesh(3, 1, lod)->vertices) {
            out.insert(out.end(), group.begin(), group.end());
        }
        return out;
    }
    // Row j of a vertex of the 5 × 5 grid.
    static int Row(const cVertexInfo& vertex) { return int(std::lround(vertex.v * 4.0F)); }

    cKJAutoRefCount<cQVMKRFaceSystem> mSystem;
};

TEST_F(FaceSystem, GetMeshBuildsOneGroupPerPrimitiveWithACornerPerVertex) {
    // The sizes of the sample's own meshes are checked over its installation (QVFaceSampleTest.cpp).
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    ASSERT_EQ(mesh->vertices.size(), 1u);
    // The 5 × 5 grid has 16 cells of two triangles each. Corners are not shared, so the one group
    // holds 32 × 3 = 96 vertices, the number behind the sizes checked in other tests.
    ASSERT_EQ(mesh->triangles[0].size(), 32u);
    EXPECT_EQ(mesh->appliedOperations, 0);
    EXPECT_EQ(mesh->age, 3u);
    EXPECT_EQ(mesh->gender, 1u);
    EXPECT_EQ(mSystem->GetMesh(3, 1, 0), mesh);
    mSystem->GetMesh(3, 1, 1);
    // With two triangles to a cell, triangle 5 is the second one of cell 2. Corner (3, 1) lies at
    // x = -0.1 + 3 × 0.05 = 0.05, with u = 3/4 and v = 1/4, and its index in the source grid is 1
    // × 5 + 3 = 8.
    const cVertexInfo& corner = mesh->vertices[0][mesh->triangles[0][5].corners[1]];
    // Cell (2, 0), triangle (b, d, c): corner d = (3, 1).
    EXPECT_NEAR(corner.position[0], 0.05F, kEps);
    EXPECT_NEAR(corner.position[1], -0.05F + kFaceHeight, kEps);
    EXPECT_NEAR(corner.u, 0.75F, kEps);
    EXPECT_NEAR(corner.v, 0.25F, kEps);
    EXPECT_EQ(corner.positionIndex, 8u);
    EXPECT_EQ(corner.normalIndex, 8u);
    // Ages and genders outside the tables give an empty mesh.
    EXPECT_TRUE(mSystem->GetMesh(6, 1, 0)->vertices.empty());
    EXPECT_TRUE(mSystem->GetMesh(3, 2, 0)->vertices.empty());
    // A face without geometry gives an empty mesh, kept.
    EXPECT_TRUE(mSystem->GetMesh(2, 0, 0)->vertices.empty());

    tFVector<cMeshEntry*> meshes;
    mSystem->GetMeshes(meshes);
    // The three are both levels of the female adult and the empty mesh for (2, 0). The two
    // requests outside the tables left nothing behind.
    EXPECT_EQ(meshes.size(), 3u);
    mSystem->FlushAllMeshes();
    // The vector still holds three pointers to meshes that have been flushed, so the call must
    // clear it and not append.
    mSystem->GetMeshes(meshes);
    EXPECT_TRUE(meshes.empty());
}

TEST_F(FaceSystem, RegionWeightsFollowTheMaskColoursByUv) {
    // The sample's own masks are checked over its installation (QVFaceSampleTest.cpp); here the names
    // are matched without regard to case, and a mask of only 128s has no vertex of weight exactly 1.
    AddSampleRegions();
    const tFVector<float>* eyes = mSystem->GetRegionData(3, 1, 0, "EYES");
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(eyes->size(), Vertices().size());
    // A recognisable value, so that a failed lookup writing to the offset would be noticed.
    cVector3f untouched(7.0F, 7.0F, 7.0F);
    EXPECT_FALSE(mSystem->RegionMaskOffset(3, 1, nullptr, untouched));
    AddRegion("half", [](int i, int j) { return i == 1 && j == 1 ? 128u : 0u; });
    // A colour of 128 out of 255 gives a weight of about 0.5. The offset is taken from vertices of
    // full weight, so this mask has none to offer.
    EXPECT_FALSE(mSystem->RegionMaskOffset(3, 1, "half", untouched));
    EXPECT_EQ(untouched, cVector3f(7.0F, 7.0F, 7.0F));
}

TEST_F(FaceSystem, ArchetypeAndModifierGeometryMatchTheMeshByUv) {
    AddRound();
    const auto& round = (*mSystem->GetArchetypeMap(3, 1))["round"][0];
    // Archetypes store a position and a normal for each of the 96 vertices, hence 192 entries and
    // the step of two. Modifiers store a single difference per vertex, hence 96 below.
    ASSERT_EQ(round.size(), 192u);
    for (size_t k = 0; k < round.size(); k += 2) {
        EXPECT_NEAR(round[k][2], 0.01F, kEps);
        EXPECT_EQ(round[k + 1], cVector3f(0.0F, 0.0F, 1.0F));
    }
    AddChin();
    const auto& chin = (*mSystem->GetModifierMap(3, 1))["chin"][0];
    ASSERT_EQ(chin.size(), 96u);
    const std::vector<cVertexInfo> vertices = Vertices();
    int moved = 0;
    for (size_t i = 0; i < chin.size(); ++i) {
        if (Row(vertices[i]) == 0) {
            EXPECT_NEAR(chin[i][1], -0.01F, kEps);
            EXPECT_EQ(chin[i][0], 0.0F);
            EXPECT_EQ(chin[i][2], 0.0F);
            ++moved;
        } else {
            EXPECT_EQ(chin[i], cVector3f(0.0F, 0.0F, 0.0F));
        }
    }
    // In each of the four bottom cells the lower left corner belongs to one triangle and the lower
    // right corner to both, which makes three vertices on row 0 per cell and 12 in all.
    EXPECT_EQ(moved, 12);
}

TEST_F(FaceSystem, FlatGridNormalsAndDegenerateTriangles) {
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    mSystem->BuildNormals(*mesh);
    for (const cTriangleInfo& triangle : mesh->triangles[0]) {
        // Axis 2 is z, the direction in which the flat grid's normals point. The plane distance is
        // 0 because the grid passes through z = 0.
        EXPECT_EQ(triangle.axis, 2u);
        EXPECT_NEAR(triangle.normal[2], 1.0F, kEps);
        EXPECT_NEAR(triangle.planeDistance, 0.0F, kEps);
    }
    for (const cVertexInfo& vertex : mesh->vertices[0]) {
        EXPECT_NEAR(vertex.normal[2], 1.0F, kEps);
        EXPECT_NEAR(vertex.normal[0], 0.0F, kEps);
        EXPECT_EQ(vertex.normalFlag, 1u);
    }
    // Collapse the first triangle onto its first corner.
    cTriangleInfo& first = mesh->triangles[0][0];
    // Vertices are not shared between triangles, so moving these two corners flattens this
    // triangle alone and leaves its neighbours as they were.
    for (int k = 1; k < 3; ++k) {
        mesh->vertices[0][first.corners[k]].position = mesh->vertices[0][first.corners[0]].position;
    }
    mSystem->BuildNormals(*mesh);
    // A triangle without area has no direction to normalise. It gets the marker 255 in place of an
    // axis and a zero normal, not the result of a division by zero.
    EXPECT_EQ(first.axis, 255u);
    EXPECT_EQ(first.normal, cVector3f(0.0F, 0.0F, 0.0F));
    EXPECT_EQ(first.planeDistance, 0.0F);
}

TEST_F(FaceSystem, NormalsRegionKeepsItsCornersNormals) {
    AddSampleRegions();
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    const tFVector<float>* keep = mSystem->GetRegionData(3, 1, 0, "normals");
    ASSERT_NE(keep, nullptr);
    for (size_t i = 0; i < mesh->vertices[0].size(); ++i) {
        // The flat grid would give normals along z, so a normal still along x afterwards proves
        // that the vertex was passed over.
        mesh->vertices[0][i].normal = cVector3f(1.0F, 0.0F, 0.0F);
    }
    mSystem->BuildNormals(*mesh);
    for (size_t i = 0; i < mesh->vertices[0].size(); ++i) {
        const cVertexInfo& vertex = mesh->vertices[0][i];
        if ((*keep)[i] > 0.0F) {
            // The flag tells whether the normal was rebuilt: 0 for the vertices the region
            // protects, 1 for the rest.
            EXPECT_EQ(vertex.normalFlag, 0u);
            EXPECT_EQ(vertex.normal, cVector3f(1.0F, 0.0F, 0.0F));
        } else {
            EXPECT_EQ(vertex.normalFlag, 1u);
        }
    }
}

TEST_F(FaceSystem, RegionMaskOperationsSelectWhatArchetypesMove) {
    AddSampleRegions();
    AddRound();
    // This is a reference to the live stack, so pushing to it queues the operation. Nothing moves
    // until UpdateMesh runs.
    auto& ops = mSystem->TestOperations();
    // "eyes" without ";" selects nothing: every vertex outside "hairneck" moves halfway to z = 0.01.
    ops.push_back(Op("eyes", kMeshOpRegionMask, 0.0F));
    ops.push_back(Op("round", kMeshOpArchetype, 0.5F));
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    mSystem->UpdateMesh(*mesh);
    // Mask operations count as applied too, although they move nothing themselves. They set the
    // selection for the archetypes that come after them.
    EXPECT_EQ(mesh->appliedOperations, 2);
    EXPECT_STREQ(mSystem->CurrentRegionMask(), "eyes");
    // An empty masking list stands for no selection at all, which lets every vertex through, and
    // not for weights of zero.
    EXPECT_TRUE(mSystem->GetCurrentMasking(3, 1, 0)->empty());
    EXPECT_EQ(mesh->blended, 1u);
    for (const cVertexInfo& vertex : Vertices()) {
        EXPECT_NEAR(vertex.position[2], Row(vertex) == 4 ? 0.0F : 0.005F, kEps);
        EXPECT_EQ(vertex.preArchetypePosition[2], 0.0F);
    }

    // "eyes;mouth;" moves only rows 1 and 3.
    mSystem->FlushAllMeshes();
    // Clearing the stack does not take back what a mesh has already had. The flush above throws
    // the moved mesh away, so the new operations start from neutral geometry.
    ops.clear();
    ops.push_back(Op("eyes;mouth;", kMeshOpRegionMask, 0.0F));
    ops.push_back(Op("round", kMeshOpArchetype, 0.5F));
    // The pointer from before the flush must not be used any more, so the mesh is fetched again.
    mesh = mSystem->GetMesh(3, 1, 0);
    mSystem->UpdateMesh(*mesh);
    for (const cVertexInfo& vertex : Vertices()) {
        const int row = Row(vertex);
        EXPECT_NEAR(vertex.position[2], (row == 1 || row == 3) ? 0.005F : 0.0F, kEps) << row;
    }

    // A weight of exactly 0 leaves the vertex but stores its pre-archetype position; the modifier moves
    // "hairneck" too, and stores the moved position as pre-archetype position.
    AddChin();
    ops.push_back(Op("chin", kMeshOpModifier, 1.0F));
    ops.push_back(Op("round", kMeshOpArchetype, 1.0F));
    // Two of the four operations were applied earlier, so only the chin and the second round run
    // now. The mask from the first operation still holds for them: rows 1 and 3 go from 0.005 on
    // to 0.01 while the others keep z = 0.
    mSystem->UpdateMesh(*mesh);
    EXPECT_EQ(mesh->appliedOperations, 4);
    for (const cVertexInfo& vertex : Vertices()) {
        const int row = Row(vertex);
        // Row 0 ends at -0.1 - 0.01 plus the face height. The second round would pull it back to
        // the neutral height at full strength, but the mask gives that row a weight of 0.
        const float y = 0.05F * float(row) - 0.1F - (row == 0 ? 0.01F : 0.0F) + kFaceHeight;
        EXPECT_NEAR(vertex.position[1], y, kEps);
        EXPECT_NEAR(vertex.preArchetypePosition[1], y, kEps);
        EXPECT_NEAR(vertex.position[2], (row == 1 || row == 3) ? 0.01F : 0.0F, kEps) << row;
    }
}

TEST_F(FaceSystem, HairneckNeverMovesWithArchetypes) {
    AddSampleRegions();
    AddRound();
    auto& ops = mSystem->TestOperations();
    ops.push_back(Op("round", kMeshOpArchetype, 1.0F));
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    mSystem->UpdateMesh(*mesh);
    for (const cVertexInfo& vertex : Vertices()) {
        // No mask operation is on the stack here, so the region is held back by its name alone and
        // not by a selection.
        EXPECT_NEAR(vertex.position[2], Row(vertex) == 4 ? 0.0F : 0.01F, kEps);
    }
}

TEST_F(FaceSystem, AnArchetypeWithoutDataOrCatalogChangesNothing) {
    auto& ops = mSystem->TestOperations();
    ops.push_back(Op("unknown", kMeshOpArchetype, 1.0F));
    ops.push_back(Op("", kMeshOpNull, 0.0F));
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    mSystem->UpdateMesh(*mesh);
    // An operation that finds no data still counts as applied. Otherwise each later update would
    // stop at it or try it again.
    EXPECT_EQ(mesh->appliedOperations, 2);
    for (const cVertexInfo& vertex : Vertices()) {
        EXPECT_EQ(vertex.position, vertex.basePosition);
    }
    // −1 rebuilds from the neutral geometry and replays the stack.
    mesh->vertices[0][0].position = cVector3f(5.0F, 5.0F, 5.0F);
    mesh->appliedOperations = -1;
    mSystem->UpdateMesh(*mesh);
    EXPECT_EQ(mesh->appliedOperations, 2);
    EXPECT_EQ(mesh->vertices[0][0].position, mesh->vertices[0][0].basePosition);
}

TEST_F(FaceSystem, ArchetypesFromFacialDataKeepOnlyFaceAges) {
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    // Four vectors are two pairs of position and normal. They need not fit the mesh for storing;
    // the length matters only when the archetype is applied.
    const tFacialVector vectors(4, cVector3f(1.0F, 2.0F, 3.0F));
    data->SetFacialData(BuildFacialDataKey(3, 1, 0), &vectors);
    data->SetFacialData(BuildFacialDataKey(7, 1, 0), &vectors);
    data->SetFacialData(BuildFacialDataKey(3, 4, 0), &vectors);
    mSystem->AddArchetype(data, "Long");
    // The name was given as "Long" and is stored in lower case, so a direct look into the map has
    // to use lower case too. RemoveArchetype accepts either.
    ASSERT_EQ((*mSystem->GetArchetypeMap(3, 1))["long"][0].size(), 4u);
    EXPECT_EQ(mSystem->GetArchetypeMap(7, 1), nullptr);
    mSystem->RemoveArchetype("nothing");
    EXPECT_EQ(mSystem->GetArchetypeMap(3, 1)->size(), 1u);
    mSystem->RemoveArchetype("LONG");
    EXPECT_TRUE(mSystem->GetArchetypeMap(3, 1)->empty());
    // Null data and a null name are both ignored. There is nothing to compare afterwards; the
    // calls just have to return.
    mSystem->AddArchetype(nullptr, "x");
    mSystem->AddArchetype(data, nullptr);
}

TEST_F(FaceSystem, ArchetypeDataShorterThanTheMeshLeavesTheRestAlone) {
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    tFacialVector vectors;
    for (int i = 0; i < 5; ++i) {
        vectors.emplace_back(0.0F, 0.0F, 0.01F);
        vectors.emplace_back(0.0F, 0.0F, 1.0F);
    }
    // Ten vectors cover the first five of 96 vertices. Applying the archetype must stop at the end
    // of its data instead of reading on for the other 91.
    data->SetFacialData(BuildFacialDataKey(3, 1, 0), &vectors);
    mSystem->AddArchetype(data, "short");
    mSystem->TestOperations().push_back(Op("short", kMeshOpArchetype, 1.0F));
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    mSystem->UpdateMesh(*mesh);
    const std::vector<cVertexInfo> vertices = Vertices();
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (i < 5) {
            // At full strength the stored position replaces the whole point, so x and y go to 0 as
            // well as z to 0.01. Archetypes hold places, not differences.
            EXPECT_EQ(vertices[i].position, cVector3f(0.0F, 0.0F, 0.01F)) << i;
        } else {
            EXPECT_EQ(vertices[i].position, vertices[i].basePosition) << i;
        }
    }
}

TEST_F(FaceSystem, LevelsOfDetailTonesAndResets) {
    EXPECT_TRUE(mSystem->GetLODFlag());
    mSystem->SetLODFlag(false);
    // With the flag off, level 0 is the one that stays enabled. A negative level is refused
    // whatever the flag says.
    EXPECT_TRUE(mSystem->LODEnabled(0));
    EXPECT_FALSE(mSystem->LODEnabled(1));
    EXPECT_FALSE(mSystem->LODEnabled(-1));
    mSystem->SetLODFlag(true);
    EXPECT_TRUE(mSystem->LODEnabled(2));
    EXPECT_FALSE(mSystem->LODEnabled(-1));

    mSystem->SetSkinTone(cQVLID(1, 2, 3, 4));
    mSystem->SetHairTone(cQVLID(5, 6, 7, 8));
    EXPECT_EQ(mSystem->GetSkinTone(), cQVLID(1, 2, 3, 4));
    EXPECT_EQ(mSystem->GetHairTone(), cQVLID(5, 6, 7, 8));
    // Despite its name this resets the two tones and leaves the meshes in place.
    mSystem->RemoveGeometry();
    EXPECT_EQ(mSystem->GetSkinTone(), cQVLID::EmptyId);
    EXPECT_EQ(mSystem->GetHairTone(), cQVLID::EmptyId);
    EXPECT_FALSE(mSystem->GetMesh(3, 1, 0)->vertices.empty()); // meshes stay
}

TEST_F(FaceSystem, BoneAdjustmentWithoutItsSkeletonLeavesTheOuts) {
    cVector3f position(1.0F, 2.0F, 3.0F);
    nVXNumerics::cQuaternionf rotation(
        nVXNumerics::cVector<4, nVXNumerics::cTypeTraits<float>>(0.5F, 0.5F, 0.5F, 0.5F));
    const nVXNumerics::cQuaternionf before = rotation;
    // The two calls fail for different reasons: the first face has no skeleton, the second call
    // names no bone. Callers may pass their current values and keep them when the result is false.
    EXPECT_FALSE(mSystem->BoneAdjustment(5, 0, "mouth_grip", position, rotation));
    EXPECT_FALSE(mSystem->BoneAdjustment(3, 1, nullptr, position, rotation));
    EXPECT_EQ(position, cVector3f(1.0F, 2.0F, 3.0F));
    // Comparing the bytes proves that the rotation was not touched, where a comparison within a
    // tolerance would let a recomputed value pass.
    EXPECT_EQ(std::memcmp(&rotation, &before, sizeof rotation), 0);
}

TEST_F(FaceSystem, BlendStepsAndLimits) {
    mSystem->AddBlendStep("eyes", "nose", "nose", "eyes");
    // A null name is taken as an empty one, so the step still comes out with its three commas and
    // can be split into four fields.
    mSystem->AddBlendStep(nullptr, nullptr, nullptr, nullptr);
    ivector<std::string> steps;
    steps.push_back("old");
    mSystem->GetBlendSteps(&steps);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], "eyes,nose,nose,eyes");
    EXPECT_EQ(steps[1], ",,,");
    float lower = 0.0F;
    float upper = 0.0F;
    // Limits that were never set come back as -9999 and 9999, a range wide enough to hold nothing
    // back.
    mSystem->GetBlendLimits(3, 1, "eyes", "mouth", &lower, &upper);
    EXPECT_EQ(lower, -9999.0F);
    EXPECT_EQ(upper, 9999.0F);
    mSystem->SetBlendLimits(3, 1, "eyes", "mouth", 0.02F, 0.08F);
    mSystem->GetBlendLimits(3, 1, "EYES", "Mouth", &lower, &upper);
    EXPECT_EQ(lower, 0.02F);
    EXPECT_EQ(upper, 0.08F);
    // Limits belong to one age and gender. The variables still hold 0.02 and 0.08 from the call
    // before, so this also shows that the defaults are written and the outs are not just left
    // alone.
    mSystem->GetBlendLimits(3, 0, "eyes", "mouth", &lower, &upper);
    EXPECT_EQ(lower, -9999.0F);
    // Removing the masks drops the blend steps along with them.
    mSystem->RemoveMasks();
    mSystem->GetBlendSteps(&steps);
    EXPECT_TRUE(steps.empty());
}

TEST_F(FaceSystem, PurgeMemoryDropsByKindAndTheCountsFollow) {
    AddSampleRegions();
    AddRound();
    AddChin();
    mSystem->TestOperations().push_back(Op("round", kMeshOpArchetype, 1.0F));
    ASSERT_GT(mSystem->CurrentBytes(), 0u);
    const uint32_t peak = mSystem->PeakBytes();
    EXPECT_GE(peak, mSystem->CurrentBytes());

    mSystem->PurgeMemory(0);
    // The number does not count meshes one by one: further down, a single GetMesh takes it from 0
    // to 12. Kind 0 leaves it as it was.
    EXPECT_EQ(mSystem->TestMeshMapCount(), 12u);
    // The operations go through RemoveAllOperations, which flushes the meshes (they cannot take an
    // applied operation back); the region maps stay.
    mSystem->SaveOperations(1);
    // Kind 4 drops the operations and also the set saved just before, so restoring slot 1 brings
    // nothing back.
    mSystem->PurgeMemory(4);
    EXPECT_EQ(mSystem->UndoCount(), 0u);
    EXPECT_EQ(mSystem->TestMeshMapCount(), 0u);
    mSystem->RestoreOperations(1);
    EXPECT_EQ(mSystem->UndoCount(), 0u) << "the saved sets are purged too";
    EXPECT_NE(mSystem->GetRegionMap(3, 1, 0)->find("eyes"), mSystem->GetRegionMap(3, 1, 0)->end());

    mSystem->GetMesh(3, 1, 0);
    EXPECT_EQ(mSystem->TestMeshMapCount(), 12u);
    const uint32_t before = mSystem->CurrentBytes();
    // Kind 1 drops the meshes, the geometry cache and the modifiers, all of which take room in the
    // byte count. The peak stays, as it records the highest use and does not follow the current
    // count down.
    mSystem->PurgeMemory(1);
    EXPECT_EQ(mSystem->TestMeshMapCount(), 0u);
    EXPECT_FALSE(mSystem->TestHasGeometryCache());
    EXPECT_LT(mSystem->CurrentBytes(), before);
    EXPECT_EQ(mSystem->PeakBytes(), peak);
    EXPECT_TRUE(mSystem->GetModifierMap(3, 1)->empty());
    EXPECT_FALSE(mSystem->GetArchetypeMap(3, 1)->empty()); // archetypes are never purged
    EXPECT_NE(mSystem->GetRegionMap(3, 1, 0)->find("eyes"), mSystem->GetRegionMap(3, 1, 0)->end());

    // Kind 2 drops the region masks, which kinds 1 and 4 left in place.
    mSystem->PurgeMemory(2);
    EXPECT_TRUE(mSystem->GetRegionMap(3, 1, 0)->empty());
}

TEST_F(FaceSystem, ByteCountsNeverWrapAndAnExhaustedHeapLeavesThem) {
    const uint32_t current = mSystem->CurrentBytes();
    void* block = mSystem->AllocateBytes(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mSystem->CurrentBytes(), current + 100);
    EXPECT_GE(mSystem->PeakBytes(), current + 100);
    // Giving back more than is counted would take an unsigned count below zero and wrap it to a
    // huge number. The count is left alone instead, so the 100 bytes of this block remain in it.
    mSystem->FreeBytes(block, current + 1000);
    EXPECT_EQ(mSystem->CurrentBytes(), current + 100);
    // Allocating 8 and giving back 108 removes those 8 and the 100 left over from the step before,
    // which brings the count back to where it started.
    mSystem->FreeBytes(mSystem->AllocateBytes(8), 108);
    EXPECT_EQ(mSystem->CurrentBytes(), current);
    // The containers count through the face system.
    {
        // 1000 doubles are at least 8000 bytes. The inner scope destroys the vector, and the check
        // after it shows that the same amount is given back.
        tFVector<double> values(1000);
        EXPECT_GE(mSystem->CurrentBytes(), current + 8000);
    }
    EXPECT_EQ(mSystem->CurrentBytes(), current);
    // A request past the element limit is the standard length error.
    tFVector<uint64_t> huge;
    EXPECT_THROW(huge.reserve(size_t(1) << 33), std::length_error);
    // A refused block (here one the 32-bit count cannot hold): null and unchanged counters; the
    // allocator raises std::bad_alloc.
    void* held = mSystem->AllocateBytes(64);
    const uint32_t peak = mSystem->PeakBytes();
    // With 64 bytes held, adding 0xFFFFFFF0 would come to 0x100000030, more than 32 bits can hold.
    // The request must be refused before either counter changes.
    EXPECT_EQ(mSystem->AllocateBytes(0xFFFFFFF0u), nullptr);
    EXPECT_EQ(mSystem->CurrentBytes(), current + 64);
    EXPECT_EQ(mSystem->PeakBytes(), peak);
    tFVector<char> bytes;
    EXPECT_THROW(bytes.reserve(0xFFFFFFF0u), std::bad_alloc);
    EXPECT_EQ(mSystem->CurrentBytes(), current + 64);
    mSystem->FreeBytes(held, 64);
}

TEST_F(FaceSystem, WithoutNeutralShapesNothingIsWrittenOrCaptured) {
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    const tFacialVector stale(2, cVector3f(1.0F, 1.0F, 1.0F));
    data->SetFacialData(BuildFacialDataKey(3, 1, 0), &stale);
    // The target is emptied although there is nothing to write into it, so the old vectors can't
    // be mistaken for a fresh result.
    mSystem->BuildFacialData(data);
    EXPECT_TRUE(data->GetDataKeys()->empty());
    mSystem->BuildFacialData(nullptr);
    mSystem->UpdateGeometry(3, 1, true);
    EXPECT_EQ(mSystem->CurrentAge(), uint32_t(cIQVMKRFaceSystem::kNoAge));
    std::vector<std::string> report{"old"};
    // The report is cleared as well, even though no blending takes place.
    mSystem->BlendFaces(data, data, nullptr, &report);
    EXPECT_TRUE(report.empty());
}

TEST_F(FaceSystem, TheConversionsRunOverTheMeshes) {
    cKJAutoRefCount<cQVFacialData> positions(new cQVFacialData());
    cKJAutoRefCount<cQVFacialData> deltas(new cQVFacialData());
    tFacialVector face;
    for (const cVertexInfo& vertex : Vertices()) {
        // The face is the neutral mesh raised by 0.001 along z. Subtracting the mesh leaves just
        // that rise, while the list keeps its pairs and so its 192 entries.
        face.push_back(vertex.basePosition + cVector3f(0.0F, 0.0F, 0.001F));
        face.push_back(vertex.normal);
    }
    positions->SetFacialData(BuildFacialDataKey(3, 1, 0), &face);
    mSystem->ConvertFacialDataToDeltas(positions, deltas);
    const tFacialVector* stored = deltas->GetFacialData(BuildFacialDataKey(3, 1, 0));
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->size(), 192u);
    EXPECT_NEAR((*stored)[0][2], 0.001F, kEps);
}

// ---- the commands, through the framework ----

class FaceSystemService : public FaceSystem {
protected:
    // The base step creates the face system, so it has to come first. TearDown goes the other way
    // round: the service leaves the framework before the last reference held here is dropped.
    void SetUp() override {
        FaceSystem::SetUp();
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
    }
    void TearDown() override {
        mFramework.RemoveSystemService(mSystem);
        FaceSystem::TearDown();
    }
    vx::testing::FakeFrameWork mFramework;
};

TEST_F(FaceSystemService, IdentityAndInterface) {
    EXPECT_EQ(mSystem->GetServiceID(), 0xEB7D6513u);
    EXPECT_EQ(mSystem->GetServicePriority(), -3000000);
    void* found = nullptr;
    ASSERT_TRUE(mFramework.GetSystemService(0xEB7D6513, 0xCB7D64F8, &found));
    // The class may have more than one base, so the address of the interface can differ from that
    // of the object. The cast makes both sides the same kind of pointer.
    EXPECT_EQ(found, static_cast<cIQVMKRFaceSystem*>(mSystem.operator->()));
    // The framework hands the service out with a reference added, which has to be given back or
    // the face system would outlive the test.
    static_cast<cIQVMKRFaceSystem*>(found)->Release();
}

TEST_F(FaceSystemService, InitWithoutCheatSystemOrGameGoesOn) {
    EXPECT_TRUE(mSystem->Init());
    ivector<std::string> steps;
    mSystem->GetBlendSteps(&steps);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(mSystem->Shutdown());
}

TEST_F(FaceSystemService, TheCustomFaceCounterTakesItsIdWhenFirstUsedNotAtInit) {
    vx::testing::ClockedCOM com;
    // The program's start runs Init; at most one id a second is given, so it takes none.
    EXPECT_EQ(com.IdsTakenBy([&] { EXPECT_TRUE(mSystem->Init()); }), 0u);
    uint32_t counter = 0;
    EXPECT_EQ(com.IdsTakenBy([&] { counter = mSystem->CustomFaceCounter(); }), 1u);
    EXPECT_NE(counter & vx::testing::ClockedCOM::kClockMask, 0u) << "the counter holds the id";
    // The id is taken once and kept. A second call returns the same counter and asks for no
    // further id.
    EXPECT_EQ(com.IdsTakenBy([&] { EXPECT_EQ(mSystem->CustomFaceCounter(), counter); }), 0u);
    EXPECT_TRUE(mSystem->Shutdown());
}

TEST_F(FaceSystemService, BlendLimitCommandThroughTheParser) {
    cKJAutoRefCount<nVXCommandParser::cBaseParser> parser(new nVXCommandParser::cBaseParser());
    cKJAutoRefCount<nVXCommandParser::cICommand> limits(CreateBlendLimitCheat());
    parser->RegisterCommand(limits);
    EXPECT_STREQ(limits->Description(nVXCommandParser::tCommandHelpType(0)),
                 "[-on|-off] turns on / off facial blending limits");
    EXPECT_TRUE(mSystem->BlendLimitsEnabled());
    parser->ParseCommand("faceBlendLimits -off");
    EXPECT_FALSE(mSystem->BlendLimitsEnabled());
    // Without an argument the command leaves the setting as it is. Limits are off at this point,
    // so a command that toggled them or fell back to on would be caught.
    parser->ParseCommand("faceBlendLimits");
    EXPECT_FALSE(mSystem->BlendLimitsEnabled());
    parser->ParseCommand("faceBlendLimits -on");
    EXPECT_TRUE(mSystem->BlendLimitsEnabled());

    cKJAutoRefCount<nVXCommandParser::cICommand> purge(CreatePurgeFaceSystemMemoryCheat());
    cKJAutoRefCount<nVXCommandParser::cICommand> dump(CreateDumpFaceSystemMemoryCheat());
    parser->RegisterCommand(purge);
    parser->RegisterCommand(dump);
    // Builds a mesh so that there is something to count. The dump has to leave the count at 12,
    // and the purge has to bring it to 0.
    mSystem->GetMesh(3, 1, 0);
    parser->ParseCommand("dumpFaceSystemMemory");
    EXPECT_EQ(mSystem->TestMeshMapCount(), 12u);
    parser->ParseCommand("purgeFaceSystemMemory");
    EXPECT_EQ(mSystem->TestMeshMapCount(), 0u);
}

} // namespace

namespace {

// A catalog whose face archetype query answers the entries the test gives (none by default).
class cArchetypeCatalog : public nQVMKRCore::cQVSkinCatalog {
public:
    // The three filter values are ignored, so a test decides the answer through the entries alone.
    // The pointers handed out are borrowed: they stay good as long as the entries list holds its
    // references.
    void QueryFaceArchetypes(ivector<const cIQVFaceArchetypeEntry*>* out, uint8_t, uint8_t,
                             uint8_t) override {
        out->clear();
        for (const auto& entry : entries) {
            out->push_back(static_cast<const cIQVFaceArchetypeEntry*>(entry.operator->()));
        }
    }
    std::vector<cKJAutoRefCount<nQVMKRCore::cQVFaceArchetypeEntry>> entries;
};

class FaceSystemWithCatalog : public FaceSystemService {
protected:
    // The catalog joins after the face system and leaves before it, so the system's own teardown
    // runs without it.
    void SetUp() override {
        FaceSystemService::SetUp();
        mCatalog = new cArchetypeCatalog();
        ASSERT_TRUE(mFramework.AddSystemService(mCatalog));
    }
    void TearDown() override {
        mFramework.RemoveSystemService(mCatalog);
        mCatalog = nullptr;
        FaceSystemService::TearDown();
    }
    cKJAutoRefCount<cArchetypeCatalog> mCatalog;
};

TEST_F(FaceSystemWithCatalog, AnArchetypeMatchingNoEntryStoresEveryPreArchetypePosition) {
    const std::string unknown = cQVLID(0x7F00C001, 0, 0, 0xFF).ToString();
    mSystem->TestOperations().push_back(Op(unknown.c_str(), kMeshOpArchetype, 1.0F));
    // An empty query stores nothing.
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    mSystem->UpdateMesh(*mesh);
    // With no entries in the answer, the operation stops before it stores any position, and the
    // values stay at zero.
    for (const cVertexInfo& vertex : Vertices()) {
        EXPECT_EQ(vertex.preArchetypePosition, cVector3f(0.0F, 0.0F, 0.0F));
    }
    // Entries of other families: nothing moves, every position becomes a pre-archetype position.
    cKJAutoRefCount<cQVFaceArchetypeEntry> round(new cQVFaceArchetypeEntry());
    // This id differs from the one on the stack only in its last part, 37 against 0xFF. The query
    // now returns an entry, but the entry does not match.
    round->SetFamilyId(cQVLID(0x7F00C001, 0, 0, 37));
    mCatalog->entries.push_back(round);
    // The mesh already counts this operation as applied, so without a flush the new entry would
    // have no effect on it.
    mSystem->FlushAllMeshes();
    mesh = mSystem->GetMesh(3, 1, 0);
    mSystem->UpdateMesh(*mesh);
    EXPECT_EQ(mesh->appliedOperations, 1);
    EXPECT_EQ(mesh->blended, 1u);
    for (const cVertexInfo& vertex : Vertices()) {
        EXPECT_EQ(vertex.position, vertex.basePosition);
        EXPECT_EQ(vertex.preArchetypePosition, vertex.basePosition);
    }
}

} // namespace
