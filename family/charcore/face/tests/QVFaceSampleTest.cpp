// The face system over the sample installation's own face geometry and face skeletons.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleFaceShapes.h"

namespace {

using namespace nQVMKRCore;
using nQVSampleGame::kFaceHeight;
using nVXNumerics::cVector3f;

constexpr float kEps = 1.0e-5F;

class FaceOverTheSample : public nQVFaceTest::SampleFace {
protected:
    // Joins the vertex groups in their stored order, so index i here matches index i of the region
    // weights. The result is a copy: after UpdateMesh it has to be fetched again to see the moved
    // positions.
    std::vector<cVertexInfo> Vertices(uint32_t age, uint32_t gender, uint32_t lod) {
        std::vector<cVertexInfo> out;
        for (const auto& group : mSystem->GetMesh(age, gender, lod)->vertices) {
            out.insert(out.end(), group.begin(), group.end());
        }
        return out;
    }
    // On the 5 × 5 grid v grows by 0.25 per row, so 0.75 gives row 3. Rounding, not truncation,
    // keeps a v stored slightly below a quarter step from falling into the row beneath.
    static int Row(const cVertexInfo& vertex) { return int(std::lround(vertex.v * 4.0F)); }
    static int Column(const cVertexInfo& vertex) { return int(std::lround(vertex.u * 4.0F)); }
    // The catalog's family id of a sample entry, as the operation stack names it.
    static std::string Family(uint32_t number) { return cQVLID(0x7F00C001, 0, 0, number).ToString(); }
};

TEST_F(FaceOverTheSample, NeutralMeshesOfBothLevelsAndGenders) {
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    ASSERT_EQ(mesh->vertices.size(), 1u);
    // Triangles share no corners: 4 × 4 cells × 2 triangles × 3 corners give 96 vertices.
    EXPECT_EQ(mesh->vertices[0].size(), 96u);
    EXPECT_EQ(mesh->triangles[0].size(), 32u);
    ASSERT_NE(mSystem->NeutralShape(3, 1), nullptr);
    EXPECT_EQ(mSystem->NeutralShape(3, 1), mSystem->NeutralShape(3, 1));

    cMeshEntry* lod1 = mSystem->GetMesh(3, 1, 1);
    ASSERT_EQ(lod1->vertices.size(), 1u);
    // The coarser level halves the cells on each side: 2 × 2 × 6 = 24.
    EXPECT_EQ(lod1->vertices[0].size(), 24u);
    EXPECT_EQ(lod1->triangles[0].size(), 8u);

    // Every corner sits where the grid puts it, at the head's height; the male grid is 1.1 times as wide.
    for (const auto& [gender, scale] : {std::pair{1u, 1.0F}, std::pair{0u, 1.1F}}) {
        const std::vector<cVertexInfo> corners = Vertices(3, gender, 0);
        ASSERT_EQ(corners.size(), 96u) << gender;
        for (const cVertexInfo& corner : corners) {
            // The scale applies after centring, so column 2 stays at x = 0 while column 4 of the
            // male grid lies at (0.2 − 0.1) × 1.1 = 0.11.
            EXPECT_NEAR(corner.position[0], (0.05F * float(Column(corner)) - 0.1F) * scale, kEps);
            EXPECT_NEAR(corner.position[1], 0.05F * float(Row(corner)) - 0.1F + kFaceHeight, kEps);
            EXPECT_EQ(corner.normal, cVector3f(0.0F, 0.0F, 1.0F));
        }
    }
    // The first triangle of cell (0, 0) is (a, b, c).
    const cVertexInfo& b = mesh->vertices[0][mesh->triangles[0][0].corners[1]];
    EXPECT_NEAR(b.u, 0.25F, kEps);
    EXPECT_NEAR(b.v, 0.0F, kEps);
}

TEST_F(FaceOverTheSample, RegionWeightsAndOffsetsComeFromTheMaskShapes) {
    const std::vector<cVertexInfo> vertices = Vertices(3, 1, 0);
    const tFVector<float>* eyes = mSystem->GetRegionData(3, 1, 0, "eyes");
    ASSERT_NE(eyes, nullptr);
    ASSERT_EQ(eyes->size(), 96u);
    int ones = 0;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const bool onRow = std::fabs(vertices[i].v - 0.75F) < kEps;
        EXPECT_EQ((*eyes)[i], onRow ? 1.0F : 0.0F) << i;
        ones += onRow ? 1 : 0;
    }
    // Row 3 borders four cells below and four above, and each cell puts three corners on it: 8 × 3
    // = 24. The count also catches a mesh in which no vertex lies on the row.
    EXPECT_EQ(ones, 24);

    const tFVector<float>* nose = mSystem->GetRegionData(3, 1, 0, "nose");
    ASSERT_NE(nose, nullptr);
    int halves = 0;
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (Column(vertices[i]) == 1 && Row(vertices[i]) == 2) {
            EXPECT_NEAR((*nose)[i], 0.50196F, 1.0e-5F);
            ++halves;
        }
    }
    // Grid vertex (1, 2) is an inner one where six triangles meet, so six separate corners carry
    // the partial weight.
    EXPECT_EQ(halves, 6);

    // Starts at a value other than zero, so the zero offset expected below proves that the call
    // wrote it.
    cVector3f offset(9.0F, 9.0F, 9.0F);
    EXPECT_TRUE(mSystem->RegionMaskOffset(3, 1, "mouth", offset));
    EXPECT_EQ(offset, cVector3f(0.0F, 0.0F, 0.0F));
    cVector3f untouched(7.0F, 7.0F, 7.0F);
    EXPECT_FALSE(mSystem->RegionMaskOffset(3, 1, "cheekbones", untouched));
    EXPECT_EQ(untouched, cVector3f(7.0F, 7.0F, 7.0F));
}

TEST_F(FaceOverTheSample, CatalogArchetypesAndModifiersMoveTheMesh) {
    auto& ops = mSystem->TestOperations();
    cMeshOp round;
    round.name = Family(37);
    round.kind = kMeshOpArchetype;
    round.amount = 0.5F;
    ops.push_back(round);
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    mSystem->UpdateMesh(*mesh);
    const tFVector<cVector3f>& stored = (*mSystem->GetArchetypeMap(3, 1))[round.name][0];
    // Two vectors for each of the 96 corners.
    EXPECT_EQ(stored.size(), 192u);
    // "hairneck" (row j = 4) never moves with archetypes.
    for (const cVertexInfo& vertex : Vertices(3, 1, 0)) {
        EXPECT_NEAR(vertex.position[2], Row(vertex) == 4 ? 0.0F : 0.005F, kEps);
    }

    cMeshOp chin;
    chin.name = Family(39);
    chin.kind = kMeshOpModifier;
    chin.amount = 1.0F;
    // Six equal entries, so the outcome does not depend on which age's amount is read.
    chin.ageAmounts.assign(6, 1.0F);
    ops.push_back(chin);
    mSystem->UpdateMesh(*mesh);
    for (const cVertexInfo& vertex : Vertices(3, 1, 0)) {
        const int row = Row(vertex);
        // Only row 0 drops: 0 − 0.1 − 0.01 = −0.11 before the head's height is added. The
        // archetype is still in the list, so the other rows also show that it leaves y alone.
        const float y = 0.05F * float(row) - 0.1F - (row == 0 ? 0.01F : 0.0F) + kFaceHeight;
        EXPECT_NEAR(vertex.position[1], y, kEps) << row;
    }
}

TEST_F(FaceOverTheSample, BoneAdjustmentReadsTheFaceSkeletons) {
    // Both outs start away from the expected result, so a call that returned true without writing
    // them would fail.
    cVector3f position(1.0F, 2.0F, 3.0F);
    nVXNumerics::cQuaternionf rotation(nVXNumerics::cVector4f(0.5F, 0.5F, 0.5F, 0.5F));
    ASSERT_TRUE(mSystem->BoneAdjustment(5, 0, "mouth_grip", position, rotation));
    EXPECT_NEAR(position[0], 0.0F, kEps);
    EXPECT_NEAR(position[1], -0.05F, kEps);
    EXPECT_NEAR(position[2], 0.08F, kEps);
    const nVXNumerics::cQuaternionf identity(nVXNumerics::cVector4f(0.0F, 0.0F, 0.0F, 1.0F));
    // Compares raw bytes, so the rotation must be exactly (0, 0, 0, 1); even a −0.0 would fail.
    EXPECT_EQ(std::memcmp(&rotation, &identity, sizeof rotation), 0);

    // Each age and gender reads its own skeleton; the tag is matched without regard to case.
    for (const auto& [age, gender] : {std::pair{0u, 1u}, std::pair{1u, 0u}, std::pair{2u, 1u},
                                      std::pair{2u, 0u}, std::pair{3u, 1u}, std::pair{4u, 0u}}) {
        // A fresh zero vector each round keeps one skeleton's result from passing for the next.
        cVector3f grip(0.0F, 0.0F, 0.0F);
        EXPECT_TRUE(mSystem->BoneAdjustment(age, gender, "GLASSES_grip", grip, rotation)) << age << gender;
        EXPECT_NEAR(grip[1], 0.03F, kEps);
        EXPECT_NEAR(grip[2], 0.09F, kEps);
    }

    // A missing bone leaves both outs untouched.
    cVector3f kept(4.0F, 5.0F, 6.0F);
    nVXNumerics::cQuaternionf keptRotation(nVXNumerics::cVector4f(0.5F, 0.5F, 0.5F, 0.5F));
    const nVXNumerics::cQuaternionf before = keptRotation;
    EXPECT_FALSE(mSystem->BoneAdjustment(5, 0, "tail_grip", kept, keptRotation));
    EXPECT_EQ(kept, cVector3f(4.0F, 5.0F, 6.0F));
    EXPECT_EQ(std::memcmp(&keptRotation, &before, sizeof keptRotation), 0);
}

} // namespace
