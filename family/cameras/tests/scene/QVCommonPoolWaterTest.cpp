// The pool water over the real scene-graph classes on a device of the Direct3D emulation: its meshes per
// style, the simulation, blobs by call and by message, and the displaced surface as drawn.

#include "family/cameras/QVCommonPoolWater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVPoolWaterGeometryNode.h"
#include "framework/KJMessage2Standard.h"
#include "framework/VXMessageServer2.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/tests/VXSGShapeTestSupport.h"

namespace {

using nVXSceneGraph::cGeometryNode;
using nVXSceneGraph::cIGeometryNode;
using nVXSceneGraph::cIShape;

// Drives a pool of water end to end: a framework with a message server is set up, a pool is made
// by class id and started, and each test then builds meshes, drops blobs and steps the simulation.
// Blobs arrive by direct call or as messages through the server, raise samples of the current
// height field, and set the pool active until its waves die out. The step works on two fields,
// current and previous, which the drawing tests then compare with the vertices written into a
// dynamic buffer. A pool has to be started before it listens and needs its mesh built before blobs
// have a field and a node to act on. Pools made inside a test share the fixture's server, so they
// are shut down there.
class QVCommonPoolWater : public nVXSGShapeTest::cShapeFixture {
protected:
    void SetUp() override {
        // SetUp runs for each test, but the director must be chained only once per process; the
        // function-local static runs the call on the first pass, and the comma expression turns it
        // into a bool.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetQVCameraCOMDirector()), true);
        (void)sChained;
        cShapeFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before its framework is used.
        if (HasFatalFailure()) {
            return;
        }
        // The server joins the framework before any pool is started, and TearDown takes it out
        // only after the pool is shut down.
        ASSERT_TRUE(mFramework.AddSystemService(mServer));
        mPool = NewPool();
        ASSERT_NE(mPool, nullptr);
    }
    // The pool is null here when SetUp stopped early. The result of Shutdown is ignored because
    // some tests have already shut the pool down, and a second call returns false.
    void TearDown() override {
        if (mPool != nullptr) {
            mPool->Shutdown();
        }
        mPool = nullptr;
        mFramework.RemoveSystemService(mServer);
        cShapeFixture::TearDown();
    }

    // A started pool made by class id.
    static cKJAutoRefCount<cQVCommonPoolWater> NewPool() {
        void* out = nullptr;
        if (!VXCOM()->GetClassObject(cQVCommonPoolWater::kCLSID, cIQVCommonPoolWater::kIID, &out)) {
            return nullptr;
        }
        // The void pointer holds the address of the interface that was asked for, so it is cast
        // back to that interface first and only then down to the class. Casting straight to the
        // class would give a wrong address if the interface is not its first base.
        cKJAutoRefCount<cQVCommonPoolWater> pool(
            static_cast<cQVCommonPoolWater*>(static_cast<cIQVCommonPoolWater*>(out)));
        // The smart pointer holds its own reference by now, so the one handed out by
        // GetClassObject is given back. Releasing earlier could destroy the pool.
        static_cast<cIQVCommonPoolWater*>(out)->Release();
        // EXPECT rather than ASSERT, because the fatal macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(pool->Init());
        return pool;
    }

    // The pool's shapes in order.
    std::vector<cIShape*> Shapes() const {
        // The pointers are borrowed from the node. BuildMesh replaces the shapes, so a list taken
        // before it is out of date afterwards.
        std::vector<cIShape*> shapes;
        for (auto each = mPool->PoolNode()->Shapes(); !each.AtEnd(); each.Next()) {
            shapes.push_back(each.Current());
        }
        return shapes;
    }
    // Gives null for a shape without geometry, which is what an unknown style builds.
    static const cGeometryNode* Geometry(const cIShape* shape) {
        const cIGeometryNode* geometry = shape->GeometryRepresentationForHighestLOD();
        return geometry != nullptr ? static_cast<const cGeometryNode*>(geometry) : nullptr;
    }
    static uint32_t Triangles(const cGeometryNode* geometry) {
        uint32_t count = 0;
        for (const auto& part : geometry->Parts()) {
            count += part.numPrimitives;
        }
        return count;
    }
    static uint32_t Vertices(const cGeometryNode* geometry) {
        uint32_t count = 0;
        for (const auto& format : geometry->VertexFormats()) {
            count += format.numVertices;
        }
        return count;
    }
    // Asks the pool for the current field on each call, since a step turns the current field into
    // the previous one.
    float Height(int32_t x, int32_t y) const { return mPool->CurrentField()->At(x, y); }
    // Compares exactly with zero and looks at both fields: a step computes from the two together,
    // so a leftover in either would start the water moving again.
    bool FieldIsZero() const {
        for (const cHeightField* field : {mPool->CurrentField(), mPool->PreviousField()}) {
            for (float sample : field->mSamples) {
                if (sample != 0.0f) {
                    return false;
                }
            }
        }
        return true;
    }
    // Coordinates, height and radius are in hundredths, so 100 means 1.0. The signed values pass
    // through uint32_t so that a negative one stays a 32-bit pattern instead of being
    // sign-extended on a 64-bit platform: -150 is sent as 0xFFFFFF6A.
    void SendBlob(uintptr_t x, uintptr_t y, int32_t height, int32_t radius, uint32_t type = 0x4C8EDBE5) {
        cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
        message->SetType(type);
        message->SetData1(x);
        message->SetData2(y);
        message->SetData3(static_cast<uintptr_t>(static_cast<uint32_t>(height)));
        message->SetData4(static_cast<uintptr_t>(static_cast<uint32_t>(radius)));
        mServer->MessageSend(message);
    }

    // Declared before mPool and therefore destroyed after it.
    cKJAutoRefCount<cVXMessageServer2> mServer{new cVXMessageServer2()};
    cKJAutoRefCount<cQVCommonPoolWater> mPool;
};

TEST_F(QVCommonPoolWater, TheDefaultPoolOfStyleOneIsAMovingGridOverFourLayers) {
    mPool->BuildMesh();
    // Samples lie on the cell corners: 16 cells a side give 17 samples, 17 × 17 = 289 in all, and
    // 16 × 0.25 makes the pool 4 units wide. The surface has two triangles per cell, 2 × 16 × 16 =
    // 512.
    EXPECT_EQ(mPool->SamplesX(), 17);
    EXPECT_EQ(mPool->SamplesY(), 17);
    EXPECT_EQ(mPool->CellSize(), 0.25f);
    EXPECT_EQ(mPool->CurrentField()->mSamples.size(), 289u);
    EXPECT_EQ(mPool->CurrentField()->mInverseCellSize, 4.0f);
    const std::vector<cIShape*> shapes = Shapes();
    ASSERT_EQ(shapes.size(), 2u);
    const cGeometryNode* surface = Geometry(shapes[0]);
    ASSERT_NE(surface, nullptr);
    EXPECT_NE(dynamic_cast<const cPoolWaterGeometryNode*>(surface), nullptr);
    EXPECT_EQ(Vertices(surface), 289u);
    EXPECT_EQ(Triangles(surface), 512u);
    EXPECT_STREQ(shapes[0]->BoundMaterialName("subset0"), "poolWater-1");

    const cGeometryNode* layers = Geometry(shapes[1]);
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->Parts().size(), 4u);
    const float depths[] = {0.0f, -0.6f, -1.2f, -1.8f};
    // Each layer is a flat rectangle of two triangles over the whole pool, so its least and
    // greatest z agree; layer l lies at -0.6 × l.
    for (int32_t l = 0; l < 4; ++l) {
        SCOPED_TRACE(l);
        const std::string subset = "layer_" + std::to_string(l);
        const cGeometryNode::cGeomPartInfoEx& part = layers->Parts()[static_cast<size_t>(l)];
        EXPECT_STREQ(layers->PartSubsetName(l), subset.c_str());
        EXPECT_EQ(part.numPrimitives, 2u);
        EXPECT_FLOAT_EQ(part.bounds.Minimum()[2], depths[l]);
        EXPECT_FLOAT_EQ(part.bounds.Maximum()[2], depths[l]);
        EXPECT_FLOAT_EQ(part.bounds.Maximum()[0], 4.0f);
        EXPECT_FLOAT_EQ(part.bounds.Maximum()[1], 4.0f);
        EXPECT_STREQ(shapes[1]->BoundMaterialName(subset.c_str()), ("poolWaterLayer-" + std::to_string(l)).c_str());
    }
}

TEST_F(QVCommonPoolWater, EachStyleBuildsItsSurfaceAndLayers) {
    // Style 3 adds a vertex at the centre of each cell: 17 × 17 + 16 × 16 = 545 vertices and 4 ×
    // 256 = 1024 triangles. Style 0 has 16 vertices a side, so 256 vertices and 2 × 15 × 15 = 450
    // triangles, and is the one case here with a second shape for layers and without a displaced
    // surface.
    struct Case {
        int32_t style;
        uint32_t vertices;
        uint32_t triangles;
        bool displaced;
        uint32_t shapes;
    } const cases[] = {
        {3, 545, 1024, true, 1},  {2, 289, 512, true, 1}, {4, 289, 512, true, 1},
        // The tessellated rectangle takes the cell counts as its vertex counts per side.
        {7, 289, 512, true, 1},   {0, 256, 450, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        cKJAutoRefCount<cQVCommonPoolWater> pool = NewPool();
        pool->SetStyle(c.style);
        pool->BuildMesh();
        ASSERT_EQ(pool->PoolNode()->NumShapes(), c.shapes);
        const cIShape* surface = pool->PoolNode()->Shapes().Current();
        const cGeometryNode* geometry = Geometry(surface);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(Vertices(geometry), c.vertices);
        EXPECT_EQ(Triangles(geometry), c.triangles);
        EXPECT_EQ(dynamic_cast<const cPoolWaterGeometryNode*>(geometry) != nullptr, c.displaced);
        EXPECT_STREQ(surface->BoundMaterialName("subset0"), ("poolWater-" + std::to_string(c.style)).c_str());
        pool->Shutdown();
    }
}

// Style 0 has no height field, so a blob must leave the pool inactive. That differs from a blob
// outside an existing grid, which raises nothing but still makes the pool active.
TEST_F(QVCommonPoolWater, StyleZeroHasOneLayerAtTheSurfaceAndNoWater) {
    mPool->SetStyle(0);
    mPool->BuildMesh();
    const std::vector<cIShape*> shapes = Shapes();
    ASSERT_EQ(shapes.size(), 2u);
    const cGeometryNode* layers = Geometry(shapes[1]);
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->Parts().size(), 1u);
    EXPECT_FLOAT_EQ(layers->Parts()[0].bounds.Minimum()[2], 0.0f);
    EXPECT_STREQ(shapes[1]->BoundMaterialName("layer_0"), "poolWaterLayer-0");
    // The fields were never set up: a blob finds no samples.
    mPool->AddWaterBlob(8, 8, 1.0f, 3);
    EXPECT_TRUE(mPool->CurrentField()->mSamples.empty());
    EXPECT_FALSE(mPool->Active());
}

TEST_F(QVCommonPoolWater, AnUnknownStyleHasASurfaceWithoutGeometryAndBuildingAgainReplacesTheShapes) {
    mPool->SetStyle(9);
    mPool->BuildMesh();
    nVXSceneGraph::cIShapeRefNode* node = mPool->PoolNode();
    ASSERT_NE(node, nullptr);
    std::vector<cIShape*> shapes = Shapes();
    // An unknown style still gives one shape, so callers that walk the shapes must allow for a
    // null geometry.
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->GeometryRepresentationForHighestLOD(), nullptr);

    // Holding a reference keeps the old shape alive, so a new shape cannot be given the same
    // address and make the comparison below fail by chance.
    cKJAutoRefCount<cIShape> old(shapes[0]);
    mPool->SetStyle(1);
    mPool->BuildMesh();
    EXPECT_EQ(mPool->PoolNode(), node) << "the node stays";
    shapes = Shapes();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_NE(shapes[0], old.operator->());
    EXPECT_NE(Geometry(shapes[0]), nullptr);
    mPool->BuildMesh();
    EXPECT_EQ(Shapes().size(), 2u);
    EXPECT_NE(Shapes()[0], shapes[0]);
}

TEST_F(QVCommonPoolWater, ABlobIsASteppedPyramidOverTheInterior) {
    mPool->BuildMesh();
    EXPECT_FALSE(mPool->Active());
    mPool->AddWaterBlob(8, 8, 1.0f, 3);
    EXPECT_TRUE(mPool->Active());
    // The peak is the height times the blob scale, 1.0 × 0.25. With radius 3 each ring is a third
    // lower: 0.25 × (3 - d) / 3, where d is the larger of the x and y distances. So (7, 9) with d
    // = 1 has 0.1667, (10, 10) with d = 2 has 0.0833, and (5, 8) with d = 3 has nothing.
    EXPECT_FLOAT_EQ(Height(8, 8), 0.25f);
    for (auto [x, y] : {std::pair{7, 7}, {9, 8}, {8, 9}, {7, 9}}) {
        EXPECT_FLOAT_EQ(Height(x, y), 0.16666667f) << x << " " << y;
    }
    for (auto [x, y] : {std::pair{6, 6}, {10, 8}, {8, 10}, {10, 10}}) {
        EXPECT_FLOAT_EQ(Height(x, y), 0.083333336f) << x << " " << y;
    }
    EXPECT_EQ(Height(5, 8), 0.0f);
    EXPECT_EQ(Height(11, 11), 0.0f);

    // A blob started on a border sample, or wholly outside the grid, raises nothing but sets the water going.
    struct Case {
        int32_t x, y, radius;
    } const outside[] = {{0, 8, 3}, {8, 16, 3}, {-5, -5, 4}, {40, 8, 2}, {8, 8, 0}, {8, 8, -2}};
    // Each case needs a fresh pool, because a pool made active by one blob would still be active
    // for the next.
    for (const Case& c : outside) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " r" + std::to_string(c.radius));
        cKJAutoRefCount<cQVCommonPoolWater> pool = NewPool();
        pool->BuildMesh();
        pool->AddWaterBlob(c.x, c.y, 1.0f, c.radius);
        // This covers interior samples too: (1, 8) is only one sample from a blob of radius 3 at
        // (0, 8), yet it stays at zero.
        for (float sample : pool->CurrentField()->mSamples) {
            ASSERT_EQ(sample, 0.0f);
        }
        EXPECT_EQ(pool->Active(), c.radius >= 1) << "a blob without rings does nothing at all";
        pool->Shutdown();
    }
}

TEST_F(QVCommonPoolWater, UpdateStepsAtThirtyAStepInSinglePrecision) {
    mPool->BuildMesh();
    mPool->AddWaterBlob(8, 8, 1.0f, 3);
    cKJAutoRefCount<cQVCommonPoolWater> stepped = NewPool();
    stepped->BuildMesh();
    stepped->AddWaterBlob(8, 8, 1.0f, 3);

    // 0.1 s holds two whole steps of 1/30 s. In single precision the remainder falls just short of
    // a third, so it stays in the accumulator.
    mPool->Update(0.1f);
    // The expected value repeats the float subtractions one by one; 0.1f - 2.0f / 30.0f could
    // round differently and fail the exact comparison.
    EXPECT_EQ(mPool->Accumulator(), 0.1f - 1.0f / 30.0f - 1.0f / 30.0f);
    EXPECT_LT(mPool->Accumulator(), 1.0f / 30.0f) << "the third step waits";
    stepped->UpdatePelhamWaterSingleStep(1.0f / 30.0f);
    stepped->UpdatePelhamWaterSingleStep(1.0f / 30.0f);
    EXPECT_EQ(mPool->CurrentField()->mSamples, stepped->CurrentField()->mSamples) << "two steps";

    cKJAutoRefCount<cQVCommonPoolWater> little = NewPool();
    little->BuildMesh();
    little->AddWaterBlob(8, 8, 1.0f, 3);
    const std::vector<float> before = little->CurrentField()->mSamples;
    little->Update(0.02f);
    EXPECT_EQ(little->Accumulator(), 0.02f);
    EXPECT_EQ(little->CurrentField()->mSamples, before) << "no step";
    // Time that does not run forwards is ignored, NaN above all.
    for (float bad : {-1.0f, std::nanf(""), INFINITY}) {
        little->Update(bad);
        EXPECT_EQ(little->Accumulator(), 0.02f);
    }
    // The two short updates add up to 0.04 s, enough for one step, and leave about 0.0067 s.
    little->Update(0.02f);
    EXPECT_FLOAT_EQ(little->Accumulator(), 0.04f - 1.0f / 30.0f);
    little->Shutdown();
    stepped->Shutdown();
}

TEST_F(QVCommonPoolWater, OneStepIsTheDampedWaveEquation) {
    mPool->BuildMesh();
    mPool->AddWaterBlob(8, 8, 1.0f, 3);
    mPool->Update(1.0f / 30.0f);
    // A second blob, off centre and added after a step, makes the two fields differ and breaks the
    // symmetry, so swapped axes or mixed-up fields would show.
    mPool->AddWaterBlob(5, 11, 0.5f, 2);
    // The fields before the step: "current" becomes the previous one.
    const std::vector<float> last = mPool->CurrentField()->mSamples;
    // Both fields are copied, since the step overwrites the older one and changes which is
    // current.
    const std::vector<float> older = mPool->PreviousField()->mSamples;
    mPool->UpdatePelhamWaterSingleStep(1.0f / 30.0f);
    const double dt = 1.0 / 30.0;
    // At this step length c = 1 × 0.0625, so the weight of the sample itself, 2 - 4c, is 1.75.
    const double c = (30.0 * dt) * (30.0 * dt) * 0.25 * 0.25;
    const int n = 17;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const size_t i = static_cast<size_t>(x + y * n);
            // Border samples are not computed by the wave equation; they keep the value of the
            // older field.
            double expected = older[i];
            if (x > 0 && y > 0 && x < n - 1 && y < n - 1) {
                const double next = (2.0 - 4.0 * c) * last[i] +
                                    c * (double{last[i + n]} + last[i - n] + last[i + 1] + last[i - 1]) - older[i];
                // The damping is strongest where little changes: with d = 0 the sample is
                // multiplied by 0.99, with d = 0.1 by 1 - 0.01 / 2 = 0.995.
                const double d = next - older[i];
                expected = next * (1.0 - 0.01 / (100.0 * d * d + 1.0));
            }
            // The expected value is computed in double while the pool works in float, hence a
            // tolerance here and an exact comparison for the copied field below.
            ASSERT_NEAR(mPool->CurrentField()->mSamples[i], expected, 1e-6) << x << " " << y;
        }
    }
    EXPECT_EQ(mPool->PreviousField()->mSamples, last);
}

TEST_F(QVCommonPoolWater, AfterOneBlobTheWaterComesToRestExactly) {
    mPool->BuildMesh();
    mPool->AddWaterBlob(8, 8, 1.0f, 3);
    int frames = 0;
    // The limit of 3000 frames, 100 simulated seconds, ends the loop if the water never comes to
    // rest.
    while (mPool->Active() && frames < 3000) {
        mPool->Update(1.0f / 30.0f);
        ++frames;
    }
    ASSERT_FALSE(mPool->Active()) << "still moving after " << frames << " frames";
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(FieldIsZero());
    const float accumulator = mPool->Accumulator();
    // Time passed at rest must not pile up in the accumulator, or the next blob would set off a
    // burst of steps at once.
    mPool->Update(1.0f);
    EXPECT_EQ(mPool->Accumulator(), accumulator) << "a resting pool does not step";
    EXPECT_TRUE(FieldIsZero());
}

TEST_F(QVCommonPoolWater, ABlobMessageIsATouchInWorldHundredths) {
    // Before there is a node the message is not handled.
    SendBlob(200, 200, 100, 100);
    EXPECT_FALSE(mPool->Active());
    mPool->BuildMesh();
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> transform;
    ASSERT_TRUE(mPool->PoolNode()->QueryInterface(nVXSceneGraph::cITransformNode::kIID, transform.AsPPVoidParam()));
    // Moving the node shows that the touch is taken in world space: x = 0.75 becomes 0.625 in the
    // pool's own space.
    transform->SetTranslation(nVXNumerics::cVector3f(0.125f, 0.0f, 0.0f));

    SendBlob(75, 100, 100, 101);
    EXPECT_TRUE(mPool->Active());
    // (0.625, 1) × 4 = (2.5, 4): 2.5 rounds to the even 2; the radius 1.01 rounds up to 2.
    EXPECT_FLOAT_EQ(Height(2, 4), 0.25f);
    for (auto [x, y] : {std::pair{1, 3}, {3, 3}, {1, 5}, {3, 5}, {2, 5}}) {
        EXPECT_FLOAT_EQ(Height(x, y), 0.125f) << x << " " << y;
    }
    EXPECT_EQ(Height(4, 4), 0.0f);
    EXPECT_EQ(Height(3, 4) + Height(1, 4), 0.25f);

    // A touch before the near sides is clipped and still sets the water going. At x = 5.0 the
    // sample would be 20, past the last one at 16, and the message is dropped; a direct
    // AddWaterBlob that far out does make the pool active.
    struct Case {
        const char* what;
        uintptr_t x, y;
        int32_t radius;
        uint32_t type;
        bool active;
    } const cases[] = {
        {"left of the pool: clipped", 0, 200, 300, 0x4C8EDBE5, true},
        {"below the pool: clipped", 200, 0, 300, 0x4C8EDBE5, true},
        {"beyond the far side", 500, 200, 300, 0x4C8EDBE5, false},
        {"a radius of 0", 200, 200, 0, 0x4C8EDBE5, false},
        {"a negative radius", 200, 200, -150, 0x4C8EDBE5, false},
        {"another message", 200, 200, 300, 0x4C8EDBE6, false},
    };
    // Stops the fixture's pool from listening, so that the messages below reach only the pool of
    // the case at hand.
    mPool->Shutdown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cKJAutoRefCount<cQVCommonPoolWater> pool = NewPool();
        pool->BuildMesh();
        SendBlob(c.x, c.y, 100, c.radius, c.type);
        EXPECT_EQ(pool->Active(), c.active);
        pool->Shutdown();
    }
}

TEST_F(QVCommonPoolWater, SizesTheFieldCannotHoldKeepTheSizeThereIs) {
    // The one accepted size comes first, so the result shows that refused sizes keep the last good
    // one and not the default: 3 × 4 + 1 = 13 and 2 × 4 + 1 = 9 samples, 117 in all.
    mPool->SetSize(3, 2);
    mPool->SetSize(0, 5);
    mPool->SetSize(5, -1);
    // This would need 8193 × 8193 samples, over 67 million. The next size, times 4 samples a unit,
    // is 2^32 and no longer fits in 32 bits.
    mPool->SetSize(2048, 2048);
    mPool->SetSize(0x40000000, 1);
    mPool->BuildMesh();
    EXPECT_EQ(mPool->SamplesX(), 13);
    EXPECT_EQ(mPool->SamplesY(), 9);
    EXPECT_EQ(mPool->CurrentField()->mSamples.size(), 117u);
    ASSERT_EQ(Shapes().size(), 2u);
    EXPECT_EQ(Vertices(Geometry(Shapes()[0])), 117u);
}

TEST_F(QVCommonPoolWater, InitAndShutdownAreGuardedAndTheObjectAnswersItsInterfaces) {
    // NewPool has already started this pool, so a second Init is refused.
    EXPECT_FALSE(mPool->Init());
    void* out = nullptr;
    for (uint32_t iid : {1u, cIQVCommonPoolWater::kIID, cIVXMessageTarget2::kIID}) {
        SCOPED_TRACE(iid);
        ASSERT_TRUE(mPool->QueryInterface(iid, &out));
        // A successful query hands out a reference, which has to be given back each time or the
        // pool would never be freed.
        static_cast<cIVXUnknown*>(out)->Release();
    }
    EXPECT_FALSE(mPool->QueryInterface(0x12345678, &out));
    EXPECT_TRUE(mPool->Shutdown());
    EXPECT_FALSE(mPool->Shutdown());
    // Not listening any more.
    mPool->BuildMesh();
    SendBlob(200, 200, 100, 100);
    EXPECT_FALSE(mPool->Active());
    // Other tests rest on these defaults: the blob heights on the scale 0.25, the expected wave
    // step on 30, 0.01 and 100.
    const cIQVCommonPoolWater::cSimulationParams defaults;
    EXPECT_EQ(defaults.mWaveSpeed, 30.0f);
    EXPECT_EQ(defaults.mDamping, 0.01f);
    EXPECT_EQ(defaults.mDampingFalloff, 100.0f);
    EXPECT_EQ(defaults.mRestThreshold, 0.01f);
    EXPECT_EQ(defaults.mBlobScale, 0.25f);
}

// The surface drawn on the device: its vertices copied into a dynamic buffer and displaced there.
class QVPoolWaterSurface : public QVCommonPoolWater {
protected:
    void SetUp() override {
        QVCommonPoolWater::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mPool->BuildMesh();
        // Geometry returns a const node but drawing needs a mutable one. The pointer is borrowed
        // from the pool's shape, so a test must not call BuildMesh again while using it.
        mSurface = const_cast<cPoolWaterGeometryNode*>(
            dynamic_cast<const cPoolWaterGeometryNode*>(Geometry(Shapes()[0])));
        ASSERT_NE(mSurface, nullptr);
        ASSERT_EQ(mSurface->Parts().size(), 1u);
        mContext.device = Device();
        mContext.deviceState = Device()->AsIDeviceState();
        mBuffer = NewBuffer(1 << 20);
        // The surface draws from the buffer in slot 1; with that slot empty it draws nothing and
        // returns 0.
        mContext.dynamicVertexBuffers[1] = mBuffer;
    }
    // The context, the buffer and the borrowed surface are let go before the base shuts the pool
    // and the shape fixture down.
    void TearDown() override {
        mContext = nVXSceneGraph::cRenderContext();
        mBuffer = nullptr;
        mSurface = nullptr;
        QVCommonPoolWater::TearDown();
    }
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray> NewBuffer(uint32_t bytes) {
        cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray> buffer(
            new nVXGraphic4::cDynamicVertexComponentArrayDX());
        EXPECT_TRUE(buffer->Init(Device(), bytes, nVXGraphic4::kArraySoftwareProcessing));
        return buffer;
    }
    // The node's own vertices, as built.
    std::vector<uint8_t> StaticVertices() const {
        const uint32_t bytes = mSurface->Parts()[0].stride0 * mSurface->VertexFormats()[0].numVertices;
        const auto* data = static_cast<const uint8_t*>(mSurface->Stream0Array()->Lock(0, 0, bytes));
        // The bytes are copied out because the locked pointer must not be used after Unlock.
        std::vector<uint8_t> copy(data, data + bytes);
        mSurface->Stream0Array()->Unlock();
        return copy;
    }
    // The vertices drawn from the buffer, from `start`.
    std::vector<uint8_t> DrawnVertices(uint32_t start) {
        const uint32_t stride = mSurface->Parts()[0].stride0;
        const uint32_t bytes = stride * mSurface->VertexFormats()[0].numVertices;
        // The reserved range is the one the draw wrote.
        EXPECT_EQ(mBuffer->RangeStart(), start * stride);
        const auto* data = static_cast<const uint8_t*>(mBuffer->Lock(1, 0, 0));
        std::vector<uint8_t> copy(data, data + bytes);
        mBuffer->Unlock();
        return copy;
    }
    nVXNumerics::cVector3f Read(const std::vector<uint8_t>& vertices, uint32_t vertex, uint32_t element) const {
        const nVXGraphic4::cIVertexFormat* format = mSurface->Parts()[0].vertexFormat;
        const uint32_t offset = vertex * mSurface->Parts()[0].stride0 + format->ElementDataOffsetByType(0, element, 0);
        float xyz[3];
        // Copied with memcpy, since a byte vector may not be read directly as floats.
        std::memcpy(xyz, vertices.data() + offset, sizeof xyz);
        return nVXNumerics::cVector3f(xyz[0], xyz[1], xyz[2]);
    }

    cPoolWaterGeometryNode* mSurface = nullptr;
    nVXSceneGraph::cRenderContext mContext;
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray> mBuffer;
};

TEST_F(QVPoolWaterSurface, TheDrawnVerticesCarryTheFieldAndItsSlope) {
    mPool->AddWaterBlob(8, 8, 1.0f, 3);
    // One step turns the plain pyramid into a wave shape, so the drawn surface is checked against
    // simulated heights.
    mPool->Update(1.0f / 30.0f);
    const std::vector<uint8_t> plain = StaticVertices();
    const uint32_t start = mSurface->SetVertexDataStateAndDrawPart(0, mContext, false, false);
    EXPECT_EQ(start, 0u);
    const std::vector<uint8_t> drawn = DrawnVertices(start);
    ASSERT_EQ(drawn.size(), plain.size());
    const cHeightField& field = *mPool->CurrentField();
    namespace nID = nVXGraphic4::nVertexElementID;
    int raised = 0;
    for (int32_t y = 0; y < 17; ++y) {
        for (int32_t x = 0; x < 17; ++x) {
            const uint32_t v = static_cast<uint32_t>(x + 17 * y);
            const nVXNumerics::cVector3f source = Read(plain, v, nID::kPosition);
            const nVXNumerics::cVector3f position = Read(drawn, v, nID::kPosition);
            const nVXNumerics::cVector3f normal = Read(drawn, v, nID::kNormal);
            // Neighbours outside the grid are clamped to the edge: at x = 0 the left neighbour is
            // the sample itself, so the slope there uses h(0) - h(1).
            auto h = [&](int32_t i, int32_t j) {
                return field.At(std::clamp(i, 0, 16), std::clamp(j, 0, 16));
            };
            ASSERT_EQ(position[0], source[0]);
            ASSERT_EQ(position[1], source[1]);
            ASSERT_EQ(position[2], source[2] + field.At(x, y)) << x << " " << y;
            // The factor 2 is 1 / (2 × 0.25), the difference taken across two cells. The normal is
            // left unnormalized with z = 1.
            ASSERT_FLOAT_EQ(normal[0], 2.0f * (h(x - 1, y) - h(x + 1, y))) << x << " " << y;
            ASSERT_FLOAT_EQ(normal[1], 2.0f * (h(x, y - 1) - h(x, y + 1))) << x << " " << y;
            ASSERT_EQ(normal[2], 1.0f);
            raised += field.At(x, y) != 0.0f ? 1 : 0;
        }
    }
    // Makes sure the field was not flat, in which case the comparisons above would hold even
    // without any displacement.
    EXPECT_GT(raised, 9);
}

TEST_F(QVPoolWaterSurface, AFieldOfAnotherSizeLeavesThePlainCopyAndASmallBufferSkipsThePart) {
    mPool->AddWaterBlob(8, 8, 1.0f, 3);
    const std::vector<uint8_t> plain = StaticVertices();
    cKJAutoRefCount<cHeightField> other(new cHeightField());
    other->mWidth = 3;
    other->mHeight = 3;
    other->mSamples.assign(9, 1.0f);
    other->mCellSize = 0.25f;
    other->mInverseCellSize = 4.0f;
    // The filler 0xAB shows whether a refused copy wrote even one byte.
    std::vector<uint8_t> copied(plain.size(), 0xAB);
    CopyVertexMapToVertices2X(*other, plain.data(), copied.data(), mSurface->Parts()[0].stride0, 289,
                              mSurface->Parts()[0].vertexFormat);
    EXPECT_EQ(copied, std::vector<uint8_t>(plain.size(), 0xAB)) << "the count does not match the field";
    // The centre-split map for 17 × 17 samples needs 17 × 33 + 1 - 17 = 545 vertices, so 289 is
    // refused.
    CopyVertexMapToVertices4X(*mPool->CurrentField(), plain.data(), copied.data(), mSurface->Parts()[0].stride0,
                              289, mSurface->Parts()[0].vertexFormat);
    EXPECT_EQ(copied, std::vector<uint8_t>(plain.size(), 0xAB)) << "289 is no centre-split count for 17 x 17";

    // Drawn over a field that no longer matches the grid, the surface keeps its plain vertices.
    cHeightField& field = *mPool->CurrentField();
    field.mWidth = 3;
    field.mHeight = 3;
    field.mSamples.assign(9, 1.0f);
    const uint32_t start = mSurface->SetVertexDataStateAndDrawPart(0, mContext, false, false);
    EXPECT_EQ(DrawnVertices(start), plain);

    // Too small for 289 vertices: nothing is reserved or drawn.
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray> small =
        NewBuffer(mSurface->Parts()[0].stride0 * 288);
    mContext.dynamicVertexBuffers[1] = small;
    EXPECT_EQ(mSurface->SetVertexDataStateAndDrawPart(0, mContext, false, false), 0u);
    // The draw returns 0 both for a skipped part and for a first successful one, so only a
    // following reservation that also starts at 0 proves that nothing was taken.
    EXPECT_EQ(small->Reserve(mSurface->Parts()[0].stride0, 1), 0u) << "the ring was not used";
    mContext.dynamicVertexBuffers[1] = nullptr;
    EXPECT_EQ(mSurface->SetVertexDataStateAndDrawPart(0, mContext, false, false), 0u);
}

TEST_F(QVCommonPoolWater, TheCentreSplitMapRaisesCornersAndCentresWithTheirSlopes) {
    // A 3 x 3 field with the middle sample raised; vertices of three floats position and three normal.
    cKJAutoRefCount<cHeightField> field(new cHeightField());
    field->mWidth = 3;
    field->mHeight = 3;
    field->mSamples = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    field->mCellSize = 0.5f;
    field->mInverseCellSize = 2.0f;
    nVXGraphic4::cIVertexFormatsManager* manager = nKJGraphic4::VertexFormatsManager();
    ASSERT_NE(manager, nullptr);
    manager->BeginVertexFormat();
    manager->AddElement(0, nVXGraphic4::cVertexElement::kFloat3, nVXGraphic4::nVertexElementID::kPosition, 0);
    manager->AddElement(0, nVXGraphic4::cVertexElement::kFloat3, nVXGraphic4::nVertexElementID::kNormal, 0);
    cKJAutoRefCount<nVXGraphic4::cIVertexFormat> format;
    manager->EndVertexFormat(format.AsPPTypeParam());
    ASSERT_NE(format, nullptr);
    // 3 × (2 × 3 − 1) + 1 − 3 = 13 vertices: corner, centre, corner, centre, corner per full row.
    std::vector<float> source(13 * 6, 0.0f);
    // A base height of 0.5 shows that the field is added to the source z and does not replace it.
    for (size_t v = 0; v < 13; ++v) {
        source[v * 6 + 2] = 0.5f;
    }
    std::vector<float> destination(13 * 6, -7.0f);
    // The stride is 24 bytes, six floats: position in 0 to 2, normal in 3 to 5.
    CopyVertexMapToVertices4X(*field, reinterpret_cast<const uint8_t*>(source.data()),
                              reinterpret_cast<uint8_t*>(destination.data()), 24, 13, format);
    auto vertex = [&](size_t v) { return std::vector<float>(destination.begin() + v * 6, destination.begin() + v * 6 + 6); };
    const float s = 1.4142135f;  // √2 × 0.5 × 2
    // Corner (0, 0): SE is the raised sample: g1 = 0, g2 = −s / 4.
    EXPECT_EQ(vertex(0)[2], 0.5f);
    // Works out to 1.4142 × -0.3536 = -0.5 on both axes; the cell centre below is four times as
    // steep, -2.
    EXPECT_FLOAT_EQ(vertex(0)[3], 1.4142135f * (-s * 0.25f));
    EXPECT_FLOAT_EQ(vertex(0)[4], 1.4142135f * (-s * 0.25f));
    EXPECT_EQ(vertex(0)[5], 1.0f);
    // The centre of cell (0, 0): a quarter of the raised sample; a = −s, b = 0.
    EXPECT_FLOAT_EQ(vertex(1)[2], 0.75f);
    EXPECT_FLOAT_EQ(vertex(1)[3], 1.4142135f * -s);
    EXPECT_FLOAT_EQ(vertex(1)[4], 1.4142135f * -s);
    // The raised corner (1, 1) is vertex 7 (rows 0 and 1 hold five each); flat around it, so its normal is
    // upright.
    EXPECT_FLOAT_EQ(vertex(7)[2], 1.5f);
    EXPECT_FLOAT_EQ(vertex(7)[3], 0.0f);
    EXPECT_FLOAT_EQ(vertex(7)[4], 0.0f);
    // The last row holds corners only: vertices 10, 11, 12 at z 0.5 + 0.
    for (size_t v : {10u, 11u, 12u}) {
        EXPECT_EQ(vertex(v)[2], 0.5f) << v;
    }
}

} // namespace
