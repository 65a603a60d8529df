// The face operation stack, the write-back of edited meshes and face blending, over the sample
// installation's catalog entries and face geometry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/face/internal/QVFaceCatalogAccess.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"

namespace {

using namespace nQVMKRCore;
using nVXNumerics::cVector3f;

// Far below the smallest shift the tests look for, 0.007, but wide enough for float rounding.
constexpr float kEps = 1.0e-5F;

// Numbers used below: 37 and 38 are archetypes, 39 is a modifier, 21 and 22 are eye colours, and
// 24 is the glasses. 97 to 99 stand for entries the catalog does not have.
std::string Family(uint32_t number) {
    return cQVLID(0x7F00C001, 0, 0, number).ToString();
}

// Gives the tests plain copies of the system's state: the operation stack as a vector, and a
// mesh's corners as one flat list that can be placed on the sample face's grid.
class FaceOperations : public nQVFaceTest::SampleFace {
protected:
    // Refills mStack from the live stack on each call, so the returned reference shows the stack
    // as it was at that moment and the next call overwrites it. A test that compares two states
    // must copy the first.
    const std::vector<cMeshOp>& Stack() { return mStack.assign(mSystem->TestOperations().begin(),
                                                               mSystem->TestOperations().end()), mStack; }
    // Joins the vertex groups in order. The entries are triangle corners and not shared positions:
    // level 0 has 25 positions but 96 corners.
    std::vector<cVertexInfo> Vertices(uint32_t age, uint32_t gender, uint32_t lod) {
        std::vector<cVertexInfo> out;
        for (const auto& group : mSystem->GetMesh(age, gender, lod)->vertices) {
            out.insert(out.end(), group.begin(), group.end());
        }
        return out;
    }
    // On level 0 the texture coordinates run in quarter steps over a 5 by 5 grid, so v = 0.75 is
    // row 3. Rounding absorbs float error; level 1 has half as many steps, so the result is a grid
    // row for level 0 alone.
    static int Row(const cVertexInfo& vertex) { return int(std::lround(vertex.v * 4.0F)); }
    static int Column(const cVertexInfo& vertex) { return int(std::lround(vertex.u * 4.0F)); }

    std::vector<cMeshOp> mStack;
};

TEST_F(FaceOperations, RepeatedArchetypePushesMergeCappedAndReblendInPlace) {
    const std::string round = Family(37);
    mSystem->PushArchetypeOperation(round.c_str(), 0.7F);
    mSystem->PushArchetypeOperation(round.c_str(), 0.6F);
    ASSERT_EQ(mSystem->UndoCount(), 1u);
    // 0.7 + 0.6 = 1.3, held at 1.0.
    EXPECT_FLOAT_EQ(mSystem->ArchetypeAmount(round.c_str()), 1.0F);
    mSystem->PushArchetypeOperation(round.c_str(), -1.5F);
    EXPECT_EQ(mSystem->UndoCount(), 1u);
    // 1.0 − 1.5 = −0.5, held at 0. The operation stays on the stack, as the count of 1 shows.
    EXPECT_FLOAT_EQ(mSystem->ArchetypeAmount(round.c_str()), 0.0F);
    EXPECT_FLOAT_EQ(mSystem->ArchetypeAmount(Family(38).c_str()), 0.0F);
    mSystem->RemoveAllOperations();
    mSystem->PushArchetypeOperation(round.c_str(), 1.5F);
    EXPECT_FLOAT_EQ(mSystem->ArchetypeAmount(round.c_str()), 1.5F) << "a first push is not capped";

    // The current mesh is blended again in place; another up-to-date blended mesh is marked for a rebuild.
    mSystem->RemoveAllOperations();
    mSystem->PushArchetypeOperation(round.c_str(), 0.3F);
    mSystem->UpdateGeometry(3, 1, false);
    ASSERT_EQ(mSystem->CurrentAge(), 3u);
    const uint32_t lod = mSystem->CurrentLOD();
    // A second mesh that is not the current one, brought up to date so that its later marking can
    // be seen.
    cMeshEntry* other = mSystem->GetMesh(3, 0, 0);
    mSystem->UpdateMesh(*other);
    ASSERT_EQ(other->appliedOperations, 1);
    mSystem->PushArchetypeOperation(round.c_str(), 0.4F);
    // −1 asks for a rebuild from the stack, since only the current mesh has the new amount blended
    // in at once.
    EXPECT_EQ(other->appliedOperations, -1);
    cMeshEntry* current = mSystem->GetMesh(3, 1, lod);
    // Still 1 and not 2: the merge changed the one operation already applied and added none.
    EXPECT_EQ(current->appliedOperations, 1);
    // Grid steps of the level in use, so that v times rows gives the row on either level.
    const int rows = lod == 0 ? 4 : 2;
    for (const auto& group : current->vertices) {
        for (const cVertexInfo& vertex : group) {
            const bool hairneck = std::lround(vertex.v * float(rows)) == rows && lod == 0;
            // The merged amount is 0.3 + 0.4 = 0.7, and this archetype raises z by 0.01 at full
            // amount, which gives 0.007. The top row of level 0 does not move.
            EXPECT_NEAR(vertex.position[2], hairneck ? 0.0F : 0.007F, kEps);
        }
    }
}

TEST_F(FaceOperations, ModifierPushesScaleByAgeAndAccumulate) {
    const std::string unknown = Family(99);
    // Reads the stack afresh at each call and copies the six per-age amounts of the top operation.
    const auto amounts = [this] { return std::vector<float>(Stack().back().ageAmounts.begin(),
                                                            Stack().back().ageAmounts.end()); };
    mSystem->PushModifierOperation(unknown.c_str(), 2.0F);
    // An entry the catalog lacks gets a scale of 1 and limits of −1 and 1 for ages 0 to 4, so 2.0
    // is cut to 1. Age 5 gets nothing.
    EXPECT_EQ(amounts(), (std::vector<float>{1, 1, 1, 1, 1, 0}));
    mSystem->PushModifierOperation(unknown.c_str(), 2.0F);
    EXPECT_EQ(mSystem->UndoCount(), 1u);
    // The second push adds its full 2.0 to the limited 1.
    EXPECT_EQ(amounts(), (std::vector<float>{3, 3, 3, 3, 3, 0})) << "the merge caps at 999, not at the limits";
    // The operation's own amount is the plain sum of the pushes, 2 + 2, without scale or limit.
    EXPECT_FLOAT_EQ(Stack().back().amount, 4.0F);
    mSystem->RemoveAllOperations();
    mSystem->PushModifierOperation(unknown.c_str(), -0.5F);
    EXPECT_EQ(amounts(), (std::vector<float>{-0.5F, -0.5F, -0.5F, -0.5F, -0.5F, 0}));

    // "C-39": scales 0.5 and limits 1.0 / −1.0 for ages 0 to 4 from its entry.
    mSystem->RemoveAllOperations();
    mSystem->PushModifierOperation(Family(39).c_str(), 3.0F);
    // 3.0 × 0.5 = 1.5, cut to the limit of 1.
    EXPECT_EQ(amounts(), (std::vector<float>{1, 1, 1, 1, 1, 0}));
    mSystem->RemoveAllOperations();
    mSystem->PushModifierOperation(Family(39).c_str(), 1.0F);
    EXPECT_EQ(amounts(), (std::vector<float>{0.5F, 0.5F, 0.5F, 0.5F, 0.5F, 0}));

    // A merge moves the current mesh at once by the difference.
    mSystem->UpdateGeometry(3, 1, false);
    const uint32_t lod = mSystem->CurrentLOD();
    mSystem->PushModifierOperation(Family(39).c_str(), 1.0F);
    EXPECT_EQ(amounts(), (std::vector<float>{1, 1, 1, 1, 1, 0}));
    for (const cVertexInfo& vertex : Vertices(3, 1, lod)) {
        const bool chin = vertex.v < 0.01F;
        // The amount for age 3 went from 0.5 to 1, and at 1 the chin is 0.01 lower than its base.
        // Applying the whole new amount on top of the old one would give −0.015.
        EXPECT_NEAR(vertex.position[1] - vertex.basePosition[1], chin ? -0.01F : 0.0F, kEps);
    }
}

TEST_F(FaceOperations, ModifierAmountSumsDownToTheFirstArchetype) {
    const std::string a = Family(39);
    mSystem->PushModifierOperation(a.c_str(), 0.5F);
    EXPECT_FLOAT_EQ(mSystem->ModifierAmount(a.c_str()), 0.0F) << "the bottom operation is never examined";
    // Keeps the two modifier pushes apart; directly on top of each other they would merge into one
    // operation.
    mSystem->PushNullOperation();
    mSystem->PushModifierOperation(a.c_str(), 0.25F);
    // The 0.5 at the bottom is left out, so just the upper push counts.
    EXPECT_FLOAT_EQ(mSystem->ModifierAmount(a.c_str()), 0.25F);
    mSystem->RemoveAllOperations();
    mSystem->PushArchetypeOperation(Family(37).c_str(), 1.0F);
    mSystem->PushModifierOperation(a.c_str(), 0.5F);
    mSystem->PushNullOperation();
    mSystem->PushModifierOperation(a.c_str(), 0.25F);
    // With an archetype at the bottom both modifiers are examined: 0.5 + 0.25. The null operation
    // between them adds nothing and does not end the sum.
    EXPECT_FLOAT_EQ(mSystem->ModifierAmount(a.c_str()), 0.75F);
    mSystem->PushArchetypeOperation(Family(38).c_str(), 1.0F);
    mSystem->PushModifierOperation(a.c_str(), 0.1F);
    // Going down from the top, the sum ends at the newer archetype, so the 0.75 below it no longer
    // counts.
    EXPECT_FLOAT_EQ(mSystem->ModifierAmount(a.c_str()), 0.1F);
}

TEST_F(FaceOperations, OverlaysShareTheirBinAndSwitchOff) {
    // An empty stack takes an overlay without looking it up; a non-empty one ignores an unknown one.
    mSystem->PushOverlayOperation(Family(98).c_str(), true);
    EXPECT_EQ(mSystem->UndoCount(), 1u);
    mSystem->PushOverlayOperation(Family(97).c_str(), true);
    EXPECT_EQ(mSystem->UndoCount(), 1u);
    mSystem->RemoveAllOperations();

    mSystem->PushOverlayOperation(Family(21).c_str(), true);
    mSystem->PushOverlayOperation(Family(22).c_str(), true);
    ASSERT_EQ(mSystem->UndoCount(), 1u) << "the two eye colours share bin 2";
    EXPECT_TRUE(SameTextNoCase(Stack().back().name, Family(22)));
    // Renames the operation of bin 2 once more, while the glasses on the next line belong to
    // another bin and get an operation of their own. Hence two operations after four pushes.
    mSystem->PushOverlayOperation(Family(21).c_str(), true);
    mSystem->PushOverlayOperation(Family(24).c_str(), true);
    ASSERT_EQ(mSystem->UndoCount(), 2u);
    EXPECT_TRUE(mSystem->OverlayOperation(3, 1, Family(21).c_str()));
    EXPECT_TRUE(mSystem->OverlayOperation(3, 1, Family(24).c_str()));
    EXPECT_FALSE(mSystem->OverlayOperation(3, 1, Family(20).c_str()));

    // The first argument picks the sub-type, the second the bin; −1 takes the eye colour whatever
    // its bin.
    mSystem->RemoveOverlayOperations(3, -1);
    // Removing sets the amount to 0 and leaves the operation on the stack, so the undo count does
    // not change.
    EXPECT_EQ(mSystem->UndoCount(), 2u);
    EXPECT_EQ(Stack()[0].amount, 0.0F);
    EXPECT_EQ(Stack()[1].amount, 1.0F) << "the glasses are of another sub-type";
    EXPECT_FALSE(mSystem->OverlayOperation(3, 1, Family(21).c_str()));
    EXPECT_TRUE(mSystem->OverlayOperation(3, 1, Family(24).c_str()));
    // The glasses have sub-type 5 and bin 4, so the right sub-type with the wrong bin must leave
    // them on.
    mSystem->RemoveOverlayOperations(5, 3);
    EXPECT_TRUE(mSystem->OverlayOperation(3, 1, Family(24).c_str())) << "another bin";
    mSystem->RemoveOverlayOperations(5, 4);
    EXPECT_FALSE(mSystem->OverlayOperation(3, 1, Family(24).c_str()));
}

TEST_F(FaceOperations, UndoRedoAndSavedSets) {
    const std::string round = Family(37);
    mSystem->PushArchetypeOperation(round.c_str(), 0.5F);
    // Puts a mesh into the map, as otherwise the count of 0 after the undo would prove nothing.
    mSystem->GetMesh(3, 1, 0);
    // With false the undone operation is dropped; with true, as further down, it goes onto the
    // redo stack.
    mSystem->UndoOperation(false);
    EXPECT_EQ(mSystem->UndoCount(), 0u);
    EXPECT_EQ(mSystem->RedoCount(), 0u);
    EXPECT_EQ(mSystem->TestMeshMapCount(), 0u) << "undo flushes the meshes";
    mSystem->UndoOperation(true);
    EXPECT_EQ(mSystem->RedoCount(), 0u) << "nothing to undo";

    mSystem->PushArchetypeOperation(round.c_str(), 0.3F);
    mSystem->UndoOperation(true);
    EXPECT_EQ(mSystem->RedoCount(), 1u);
    mSystem->RedoOperation();
    ASSERT_EQ(mSystem->UndoCount(), 1u);
    EXPECT_FLOAT_EQ(mSystem->ArchetypeAmount(round.c_str()), 0.3F);
    // A redo onto a matching top merges into it.
    mSystem->UndoOperation(true);
    // Pushing does not clear the redo stack: the 0.3 undone above is still there, and the redo
    // adds it to this 0.2, giving 0.5.
    mSystem->PushArchetypeOperation(round.c_str(), 0.2F);
    mSystem->RedoOperation();
    EXPECT_EQ(mSystem->UndoCount(), 1u);
    EXPECT_FLOAT_EQ(mSystem->ArchetypeAmount(round.c_str()), 0.5F);
    mSystem->RedoOperation();
    EXPECT_EQ(mSystem->UndoCount(), 1u) << "an empty redo stack does nothing";

    // Together with the archetype already there, four different kinds of operation are saved, so
    // the comparison covers more than one shape of entry.
    mSystem->PushRegionMaskOperation("eyes;");
    mSystem->PushModifierOperation(Family(39).c_str(), 1.0F);
    mSystem->PushOverlayOperation(Family(21).c_str(), true);
    mSystem->SaveOperations(7);
    // Has to be a copy, because the later call to Stack() reuses the same vector.
    const std::vector<cMeshOp> saved = Stack();
    mSystem->RemoveAllOperations();
    EXPECT_EQ(mSystem->UndoCount(), 0u);
    mSystem->RestoreOperations(8);
    EXPECT_EQ(mSystem->UndoCount(), 0u) << "a slot never saved changes nothing";
    mSystem->RestoreOperations(7);
    const std::vector<cMeshOp> restored = Stack();
    ASSERT_EQ(restored.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(restored[i].name, saved[i].name);
        EXPECT_EQ(restored[i].kind, saved[i].kind);
        EXPECT_EQ(restored[i].amount, saved[i].amount);
        // The form with four iterators compares the lengths as well.
        EXPECT_TRUE(std::equal(restored[i].ageAmounts.begin(), restored[i].ageAmounts.end(),
                               saved[i].ageAmounts.begin(), saved[i].ageAmounts.end()));
    }
    // Index 2 is the modifier, after the archetype and the region mask, and it carries one amount
    // for each of the six ages.
    EXPECT_EQ(restored[2].ageAmounts.size(), 6u);
}

TEST_F(FaceOperations, UpdateGeometryWritesTheEditedMeshesIntoTheShape) {
    mSystem->UpdateGeometry(3, 1, true);
    tFVector<cMeshEntry*> meshes;
    mSystem->GetMeshes(meshes);
    EXPECT_EQ(meshes.size(), 24u) << "twelve slots at levels 0 and 1";
    EXPECT_EQ(mSystem->CurrentAge(), 3u);
    EXPECT_EQ(mSystem->CurrentGender(), 1u);
    EXPECT_EQ(mSystem->CurrentLOD(), 1u);

    mSystem->PushArchetypeOperation(Family(37).c_str(), 1.0F);
    // A second update is needed, since pushing an operation does not by itself write the level 0
    // shape read below when level 1 is current.
    mSystem->UpdateGeometry(3, 1, true);
    nVXSceneGraph::cIShape* shape = mSystem->NeutralShape(3, 1);
    ASSERT_NE(shape, nullptr);
    nVXSceneGraph::cIGeometryDataContainer* raw = nullptr;
    ASSERT_TRUE(shape->GeometryRepresentationForLOD(0)->GeometryDataContainer(&raw));
    cKJAutoRefCount<nVXSceneGraph::cIGeometryDataContainer> container(raw);
    // GeometryDataContainer hands its caller a reference and the smart pointer has added another,
    // so the first is given back here. Without this the container would leak.
    raw->Release();
    std::vector<cVector3f> positions;
    // Element 0 holds the positions, which are stored row by row, so i / 5 below is the grid row.
    for (auto sequence = container->Vector3fElements(0); !sequence.AtEnd();) {
        positions.push_back(sequence.ReadNext());
    }
    ASSERT_EQ(positions.size(), 25u);
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_NEAR(positions[i][2], i / 5 == 4 ? 0.0F : 0.01F, kEps) << i;
    }
}

TEST_F(FaceOperations, AWriteBackNeverPassesTheLiveArrays) {
    // The shape's live geometry holds fewer positions than the copy the mesh was built from: the corners
    // whose index lies beyond it are skipped.
    nVXSceneGraph::cIShape* shape = mSystem->NeutralShape(3, 1);
    ASSERT_NE(shape, nullptr);
    nVXSceneGraph::cIGeometryDataContainer* raw = nullptr;
    ASSERT_TRUE(shape->GeometryRepresentationForLOD(0)->GeometryDataContainer(&raw));
    cKJAutoRefCount<nVXSceneGraph::cIGeometryDataContainer> live(raw);
    raw->Release();
    // Ten positions of three floats, which makes the 120 bytes passed below.
    const std::vector<float> ten(30, 0.0F);
    live->SetElementArrayData(0, 10, ten.data(), 120, nullptr, 0);
    live->SetElementArrayData(1, 10, ten.data(), 120, nullptr, 0);
    mSystem->PushArchetypeOperation(Family(37).c_str(), 1.0F);
    mSystem->UpdateGeometry(3, 1, false);
    // The mesh keeps all its corners although the live arrays now hold ten entries, so most of its
    // indices point past them.
    ASSERT_EQ(mSystem->GetMesh(3, 1, 0)->VertexCount(), 96u);
    std::vector<cVector3f> positions;
    for (auto sequence = live->Vector3fElements(0); !sequence.AtEnd();) {
        positions.push_back(sequence.ReadNext());
    }
    ASSERT_EQ(positions.size(), 10u);
    for (const cVector3f& position : positions) {
        // The zeroed entries 0 to 9 are the positions of rows 0 and 1, and both rows move by the
        // full 0.01.
        EXPECT_NEAR(position[2], 0.01F, kEps);
    }
}

TEST_F(FaceOperations, UpdateGeometryWithoutALevelToRenderChangesNothing) {
    nVXSceneGraph::cIShape* shape = mSystem->NeutralShape(3, 1);
    ASSERT_NE(shape, nullptr);
    // The sample shape has levels 0 and 1, so after these two calls nothing is left to render.
    shape->RemoveGeometry(0);
    shape->RemoveGeometry(1);
    mSystem->UpdateGeometry(3, 1, false);
    EXPECT_EQ(mSystem->TestMeshMapCount(), 0u);
    // The current age is still the value for none, so the update stopped before it recorded a
    // face.
    EXPECT_EQ(mSystem->CurrentAge(), uint32_t(cIQVMKRFaceSystem::kNoAge));
}

TEST_F(FaceOperations, BuildFacialDataCapturesEveryMesh) {
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    const tFacialVector stale(3, cVector3f(1.0F, 1.0F, 1.0F));
    // An entry under a key that no mesh uses, planted to show that building clears the old data
    // first.
    data->SetFacialData(BuildFacialDataKey(5, 5, 5), &stale);
    mSystem->BuildFacialData(data);
    EXPECT_EQ(data->GetDataKeys()->size(), 24u);
    for (uint32_t slot = 0; slot < 12; ++slot) {
        for (uint32_t lod = 0; lod < 2; ++lod) {
            // Twelve slots are six ages with two genders: slot 7 is age 3, gender 1.
            const tFacialVector* vectors = data->GetFacialData(BuildFacialDataKey(slot / 2, slot % 2, lod));
            ASSERT_NE(vectors, nullptr) << slot << lod;
            // Two vectors per corner, so the 96 corners of level 0 give 192.
            EXPECT_EQ(vectors->size(), 2 * mSystem->GetMesh(slot / 2, slot % 2, lod)->VertexCount());
        }
    }
    EXPECT_EQ(data->GetFacialData(BuildFacialDataKey(5, 5, 5)), nullptr);
}

// ---- blending ----

class FaceBlending : public FaceOperations {
protected:
    void SetUp() override {
        FaceOperations::SetUp();
        // Has to be written before LoadData, which reads the configuration that the blending tests
        // rely on.
        ASSERT_TRUE(nQVSampleGame::WriteFaceConfiguration(*mSample.Persistence()));
        mSystem->LoadData(nullptr);
        mNeutral = new cQVFacialData();
        // Captured while the stack is still empty; the round face is captured after the push, and
        // clearing the stack then brings the system back to neutral.
        mSystem->BuildFacialData(mNeutral);
        mRound = new cQVFacialData();
        mSystem->PushArchetypeOperation(Family(37).c_str(), 1.0F);
        mSystem->BuildFacialData(mRound);
        mSystem->RemoveAllOperations();
    }
    // The report starts with a stale line so that a test can see it being replaced. A line reads
    // age, gender, region, reference region, code and distance, as in "3,1,eyes,nose,2,0.010000".
    std::vector<std::string> Blend(cIQVFacialData* b, std::vector<std::string> choices) {
        std::vector<std::string> report{"old"};
        mSystem->BlendFaces(mNeutral, b, &choices, &report);
        return report;
    }
    static bool Has(const std::vector<std::string>& report, const std::string& line) {
        return std::find(report.begin(), report.end(), line) != report.end();
    }
    // The female adult face of LOD 0 with every position raised by `dz`.
    cKJAutoRefCount<cQVFacialData> Raised(float dz) {
        cKJAutoRefCount<cQVFacialData> raised(new cQVFacialData());
        tFacialVector vectors = *mNeutral->GetFacialData(BuildFacialDataKey(3, 1, 0));
        // Vectors come in pairs with the position first, so a step of two leaves the second vector
        // of each pair as it was.
        for (size_t i = 0; i < vectors.size(); i += 2) {
            vectors[i][2] += dz;
        }
        // The data holds this one mesh and nothing for other ages, genders or levels.
        raised->SetFacialData(BuildFacialDataKey(3, 1, 0), &vectors);
        return raised;
    }

    cKJAutoRefCount<cQVFacialData> mNeutral;
    cKJAutoRefCount<cQVFacialData> mRound;
};

TEST_F(FaceBlending, RegionsComeFromTheirChosenParent) {
    const std::vector<std::string> report = Blend(mRound, {"eyes,0"});
    // Eyes come from the round face at 0.01 and the nose from the neutral one at 0. The mouth,
    // named by no choice, is neutral too.
    EXPECT_TRUE(Has(report, "3,1,eyes,nose,2,0.010000"));
    EXPECT_TRUE(Has(report, "3,1,mouth,nose,2,0.000000"));
    EXPECT_FALSE(Has(report, "old"));
    cMeshEntry* mesh = mSystem->GetMesh(3, 1, 0);
    // The mesh counts as up to date with the empty stack. Marked for a rebuild instead, it would
    // lose the blend.
    EXPECT_EQ(mesh->appliedOperations, 0);
    for (const cVertexInfo& vertex : Vertices(3, 1, 0)) {
        // The eyes are row 3 of the grid.
        EXPECT_NEAR(vertex.position[2], Row(vertex) == 3 ? 0.01F : 0.0F, kEps) << Row(vertex);
    }
    // The blended face is in the shape's geometry too.
    nVXSceneGraph::cIGeometryDataContainer* raw = nullptr;
    ASSERT_TRUE(mSystem->NeutralShape(3, 1)->GeometryRepresentationForLOD(0)->GeometryDataContainer(&raw));
    cKJAutoRefCount<nVXSceneGraph::cIGeometryDataContainer> container(raw);
    raw->Release();
    auto sequence = container->Vector3fElements(0);
    for (int i = 0; !sequence.AtEnd(); ++i) {
        EXPECT_NEAR(sequence.ReadNext()[2], i / 5 == 3 ? 0.01F : 0.0F, kEps) << i;
    }

    // Any value but 1 after the comma takes parent B; a text without a comma names no region.
    for (const char* text : {"eyes,2", "eyes,"}) {
        EXPECT_TRUE(Has(Blend(mRound, {text}), "3,1,eyes,nose,2,0.010000")) << text;
    }
    for (const char* text : {"eyes,1", "nose"}) {
        // Distance 0 means that the eyes came from the neutral parent.
        EXPECT_TRUE(Has(Blend(mRound, {text}), "3,1,eyes,nose,2,0.000000")) << text;
    }
    // The two spellings name the same region, since case is ignored.
    EXPECT_TRUE(Has(Blend(mRound, {"eyes,0", "EYES,1"}), "3,1,eyes,nose,2,0.000000")) << "a later text wins";
}

TEST_F(FaceBlending, AParentShorterThanTheMeshLeavesTheRestAlone) {
    cKJAutoRefCount<cQVFacialData> shortFace(new cQVFacialData());
    // Ten vectors are the pairs of five corners.
    const tFacialVector five(10, cVector3f(0.0F, 0.0F, 0.5F));
    shortFace->SetFacialData(BuildFacialDataKey(3, 1, 0), &five);
    const std::vector<std::string> report = Blend(shortFace, {"eyes,0", "mouth,0"});
    // Two of the 24 mouth corners at 0.5.
    EXPECT_TRUE(Has(report, "3,1,mouth,nose,2,0.041667"));
    const std::vector<cVertexInfo> vertices = Vertices(3, 1, 0);
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Only the first five corners have vectors; of them the mouth (row 1) ones take parent B.
        const bool moved = i < 5 && Row(vertices[i]) == 1;
        EXPECT_NEAR(vertices[i].position[2], moved ? 0.5F : 0.0F, kEps) << i;
    }
}

TEST_F(FaceBlending, DistanceLimitsCorrectTheirRegions) {
    // The configuration holds the limits 0.02 to 0.08 for "eyes" against "mouth" at age 3, gender 1.
    mSystem->AddBlendStep("eyes", "mouth", "cheeks", "nose");
    // Eyes 0.01 above the mouth: below the lower limit, and "cheeks" has no data: no line.
    std::vector<std::string> report = Blend(mRound, {"eyes,0"});
    // Searching backwards from position 0 tests whether the line starts with this text, whatever
    // code and distance follow.
    EXPECT_TRUE(std::none_of(report.begin(), report.end(),
                             [](const std::string& line) { return line.rfind("3,1,eyes,mouth,", 0) == 0; }));
    // Eyes 0.1 above: above the upper limit; "nose" moves by (0.1 − 0.08) × its weight.
    cKJAutoRefCount<cQVFacialData> raised = Raised(0.1F);
    report = Blend(raised, {"eyes,0"});
    // Code 1 stands for a distance above the upper limit.
    EXPECT_TRUE(Has(report, "3,1,eyes,mouth,1,0.100000"));
    for (const cVertexInfo& vertex : Vertices(3, 1, 0)) {
        float z = Row(vertex) == 3 ? 0.1F : 0.0F;
        if (Row(vertex) == 2 && Column(vertex) == 2) {
            // 0.1 − 0.08 = 0.02, taken in full at the centre of row 2, where the weight is 1.
            z = 0.02F;
        } else if (Row(vertex) == 2 && (Column(vertex) == 1 || Column(vertex) == 3)) {
            // The neighbours have a weight of 128 out of 255, which gives about 0.01004. The outer
            // columns of the row stay where they were.
            z = 0.02F * 128.0F / 255.0F;
        }
        EXPECT_NEAR(vertex.position[2], z, kEps) << Row(vertex) << "," << Column(vertex);
    }
    // With the limits off every measured step reports code 2.
    mSystem->SetEnableBlendLimits(false);
    report = Blend(raised, {"eyes,0"});
    // One line each for eyes and mouth against the nose, and one for the step added in this test.
    ASSERT_EQ(report.size(), 3u);
    for (const std::string& line : report) {
        // Takes the character before the last comma together with that comma:
        // "3,1,eyes,mouth,2,0.100000" gives "2,".
        EXPECT_EQ(line.substr(line.rfind(',', line.size() - 1) - 1, 2), "2,") << line;
    }
    EXPECT_TRUE(Has(report, "3,1,eyes,mouth,2,0.100000"));
}

} // namespace
