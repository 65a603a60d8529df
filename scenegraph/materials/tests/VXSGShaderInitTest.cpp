/*
 * Checks how a cShaderInit collects a shader's description and who holds what it refers to. Each
 * test gets an object from NewInit, drives its setters and reads the result through
 * ShaderInitData(), which gives a view of the live description, so later calls show in it. Passes
 * come into being when a setter names them, and ExpectDefaultPass checks those made only to fill a
 * gap. Ownership is followed through counts: cFakeProgram counts its references, and the materials
 * system counts holds per texture handle, which is why the tests that name textures run inside
 * ExpectWithSystem.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/device/VXGraphic4StateObjects.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSystem.h"
#include "scenegraph/materials/tests/VXSGShaderTestSupport.h"
#include "testing/VXRefBalance.h"

using namespace nVXSceneGraph;
using nVXSGShaderTest::cDepthController;
using nVXSGShaderTest::cFakeProgram;
using nVXSGShaderTest::cMatrixController;

namespace {

// Goes through the class's factory and QueryInterface, then casts down to the concrete class so
// that tests can call it directly. The caller ends up with the only reference.
cKJAutoRefCount<cShaderInit> NewInit() {
    cKJAutoRefCount<cShaderInit> init;
    void* out = nullptr;
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecShaderInit());
    EXPECT_TRUE(made->QueryInterface(cIShaderInit::kIID, &out));
    // The void pointer has to be cast first to the interface that was asked for; going straight to
    // cShaderInit could give a wrong address.
    init = static_cast<cShaderInit*>(static_cast<cIShaderInit*>(out));
    // Drops the reference QueryInterface added. init holds its own by now, and made lets go on
    // return.
    static_cast<cIShaderInit*>(out)->Release();
    return init;
}

// Describes a pass nobody has set anything on. The checks do not stop at the first failure, so one
// run lists every field that differs.
void ExpectDefaultPass(const cPassData& pass) {
    EXPECT_EQ(pass.preRenderStrategy, nullptr);
    EXPECT_TRUE(pass.preprocessControllers.empty());
    EXPECT_TRUE(pass.controllers.empty());
    EXPECT_EQ(pass.preprocessVertexProgram, nullptr);
    EXPECT_EQ(pass.preprocessOutputVertexFormat, nullptr);
    EXPECT_EQ(pass.vertexProgram, nullptr);
    EXPECT_EQ(pass.pixelProgram, nullptr);
    EXPECT_EQ(pass.states.NumStateObjects(), 0u);
    for (const cTextureInfo& texture : pass.textures) {
        EXPECT_TRUE(texture.texture.IsNullHandle());
        EXPECT_EQ(texture.deviceTextureIndex, 0u);
    }
    EXPECT_FALSE(pass.useGeomVertexData);
    EXPECT_FALSE(pass.modifiedEachFrameHint);
    EXPECT_FALSE(pass.renderAlways);
    EXPECT_FALSE(pass.clipAlways);
}

TEST(SGShaderInit, ClassAndInterfaces) {
    EXPECT_EQ(VXCOM_nVXSceneGraph_cShaderInitCLSID(), 0x7C17FF25u);
    cKJAutoRefCount<cShaderInit> init = NewInit();
    void* out = nullptr;
    EXPECT_TRUE(init->QueryInterface(1, &out));
    // One reference is held by init and one by out, which also shows that NewInit leaves none
    // behind.
    EXPECT_EQ(vx::testing::CurrentRefs(init.operator->()), 2u);
    static_cast<cIVXUnknown*>(out)->Release();
    out = nullptr;
    // A shader init does not pass for a shader component; the clone test uses the same id to make
    // Clone fail.
    EXPECT_FALSE(init->QueryInterface(cIShaderComponent::kIID, &out));
    EXPECT_EQ(out, nullptr);
    const cShaderInitData& data = init->ShaderInitData();
    EXPECT_EQ(data.layer, 0);
    EXPECT_TRUE(data.passes.empty());
    for (const auto& range : data.lightCountRanges) {
        // An entry that was never set has 0xFFFFFFFF at both ends, which keeps it distinct from a
        // real range such as 0 to 0.
        EXPECT_EQ(range.minimum, 0xFFFFFFFFu);
        EXPECT_EQ(range.maximum, 0xFFFFFFFFu);
    }
}

TEST(SGShaderInit, ATextureOnPassThreeOfAnEmptyDescriptionMakesFourPasses) {
    nVXSGMaterialsTest::ExpectWithSystem([](nVXSGMaterialsTest::cMaterialsSystem& system) {
        cKJAutoRefCount<cShaderInit> init = NewInit();
        // Naming pass 3 needs indices 0 to 3, so four passes appear, and the first three have to
        // be in the default state.
        init->SetTexture(3, 2, "bricks", 1);
        const cShaderInitData& data = init->ShaderInitData();
        ASSERT_EQ(data.passes.size(), 4u);
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            ExpectDefaultPass(data.passes[pass]);
        }
        // A reference into the live description: after the stage is given another texture further
        // down, it shows the new handle without being fetched again.
        const cTextureInfo& stage = data.passes[3].textures[2];
        ASSERT_FALSE(stage.texture.IsNullHandle());
        EXPECT_EQ(system.textures.names[stage.texture.Handle()], "bricks");
        // One hold, by the stage. The handle serves as index into both the names and the held
        // counts.
        EXPECT_EQ(system.textures.held[stage.texture.Handle()], 1);
        EXPECT_EQ(stage.deviceTextureIndex, 1u);
        // A stage past the sixteen is ignored, and a negative pass too.
        init->SetTexture(5, 16, "beyond", 0);
        // With the stage 16 call before it, this must not add passes; had pass 5 been created, the
        // size would be 6.
        init->SetTexture(-1, 0, "negative", 0);
        EXPECT_EQ(data.passes.size(), 4u);
        // Replacing the stage's texture drops the old reference.
        const uint32_t old = stage.texture.Handle();
        init->SetTexture(3, 2, "stone", 0);
        // The count of the first texture goes from 1 to 0. Its handle had to be saved before the
        // replacement, as stage already shows the new one.
        EXPECT_EQ(system.textures.held[old], 0);
        EXPECT_EQ(system.textures.names[stage.texture.Handle()], "stone");
        // The query creates no pass.
        EXPECT_EQ(init->Texture(7, 0), nullptr);
        // A negative pass and a stage of 16 are answered with null, like a pass that does not
        // exist.
        EXPECT_EQ(init->Texture(-1, 0), nullptr);
        EXPECT_EQ(init->Texture(3, 16), nullptr);
        EXPECT_EQ(data.passes.size(), 4u);
    });
}

TEST(SGShaderInit, SettersOnANegativePassChangeNothingAndProgramsAreHeldOnce) {
    // Declared before init so that it is still there when init releases its references, even if
    // the test ends early.
    cFakeProgram program;
    cKJAutoRefCount<cShaderInit> init = NewInit();
    init->SetVertexProgram(-1, &program);
    init->SetPixelProgram(-1, &program);
    init->SetPreprocessVertexProgram(-1, &program);
    init->SetUseGeomVertexDataFlag(-1, true);
    // Neither a reference nor a pass may remain from calls with pass -1.
    EXPECT_EQ(program.references, 0u);
    EXPECT_TRUE(init->ShaderInitData().passes.empty());

    init->SetVertexProgram(0, &program);
    init->SetVertexProgram(0, &program);
    // Setting the same program again on the same pass leaves one reference, not two.
    EXPECT_EQ(program.references, 1u);
    init->SetPixelProgram(1, &program);
    // Each slot holds its own reference: the vertex program of pass 0 and the pixel program of
    // pass 1 make two.
    EXPECT_EQ(program.references, 2u);
    // Null empties the slot and gives its reference back.
    init->SetPixelProgram(1, nullptr);
    EXPECT_EQ(program.references, 1u);
    init->SetPreprocessVertexProgram(0, &program);
    EXPECT_EQ(program.references, 2u);
    init = nullptr;
    // Pass 0 still held the program as vertex and as preprocess program; both references go with
    // the description.
    EXPECT_EQ(program.references, 0u);
}

TEST(SGShaderInit, FlagsLayerStatesAndLightCounts) {
    cKJAutoRefCount<cShaderInit> init = NewInit();
    init->SetLayer(-3);
    init->SetUseGeomVertexDataFlag(0, true);
    init->SetModifiedEachFrameHintFlag(1, true);
    init->SetRenderAlwaysFlag(1, true);
    init->SetClipAlwaysFlag(2, true);
    nVXGraphic4::cCullModeState cull;
    cull.mode = 0;
    // Without a pass number the state goes to the description's own list; the next two calls go to
    // pass 2. That gives the counts 1 and 2 checked below.
    init->AddState(cull);
    init->AddState(2, cull);
    init->AddState(2, nVXGraphic4::cAlphaBlendState());
    init->SetAdditionalSupportedLightCounts(3, 2, 4);
    // Type 12 is one past the indices 0 to 11 that the clone test fills. The call must leave the
    // entries checked below alone: 3 keeps 2 to 4, and 2 stays unset.
    init->SetAdditionalSupportedLightCounts(12, 1, 1);
    const cShaderInitData& data = init->ShaderInitData();
    EXPECT_EQ(data.layer, -3);
    // The highest pass named is 2, so there are three.
    ASSERT_EQ(data.passes.size(), 3u);
    EXPECT_TRUE(data.passes[0].useGeomVertexData);
    EXPECT_TRUE(data.passes[1].modifiedEachFrameHint);
    EXPECT_TRUE(data.passes[1].renderAlways);
    EXPECT_FALSE(data.passes[1].clipAlways);
    EXPECT_TRUE(data.passes[2].clipAlways);
    EXPECT_EQ(data.states.NumStateObjects(), 1u);
    ASSERT_EQ(data.passes[2].states.NumStateObjects(), 2u);
    // States are kept in the order they were added: cull mode first, then alpha blend.
    EXPECT_EQ(data.passes[2].states.StateObject(0).KindID(), nVXGraphic4::kCullModeState);
    EXPECT_EQ(data.passes[2].states.StateObject(1).KindID(), nVXGraphic4::kAlphaBlendState);
    EXPECT_EQ(data.lightCountRanges[3].minimum, 2u);
    EXPECT_EQ(data.lightCountRanges[3].maximum, 4u);
    EXPECT_EQ(data.lightCountRanges[2].minimum, 0xFFFFFFFFu);
}

TEST(SGShaderInit, ControllerQueriesFindTheFirstAnswerAndLeaveTheOutPointerOtherwise) {
    cKJAutoRefCount<cDepthController> depth(new cDepthController(1, 0));
    cKJAutoRefCount<cMatrixController> matrix(new cMatrixController(2, 0));
    cKJAutoRefCount<cMatrixController> second(new cMatrixController(3, 0));
    cKJAutoRefCount<cShaderInit> init = NewInit();
    // Added without a pass number, depth belongs to the whole description and creates no pass; the
    // two passes asserted below come from the calls naming pass 1.
    init->AddController(depth);
    init->AddController(1, matrix);
    init->AddController(1, second);
    init->AddPreprocessController(0, depth);
    ASSERT_EQ(init->ShaderInitData().passes.size(), 2u);

    void* out = nullptr;
    ASSERT_TRUE(init->QIController(1, nVXSGShaderTest::cIFakeTextureMatrix::kIID, &out));
    // Both matrix and second answer this id on pass 1; the one added first has to win.
    EXPECT_EQ(out, static_cast<cIShaderController*>(matrix.operator->()));
    static_cast<cIShaderController*>(out)->Release();

    // A marker that is neither null nor a real object, so a failed query that cleared the pointer
    // would be noticed. It is only compared, never followed.
    void* const untouched = reinterpret_cast<void*>(0x1234);
    out = untouched;
    EXPECT_FALSE(init->QIController(5, nVXSGShaderTest::cIFakeTextureMatrix::kIID, &out));
    EXPECT_EQ(out, untouched);
    EXPECT_FALSE(init->QIController(-1, nVXSGShaderTest::cIFakeTextureMatrix::kIID, &out));
    // The form without a pass looks at the description's own controllers only, so the matrix
    // controllers of pass 1 are not found.
    EXPECT_FALSE(init->QIController(nVXSGShaderTest::cIFakeTextureMatrix::kIID, &out));
    EXPECT_EQ(out, untouched);
    // Pass 1 exists but has no preprocess controllers, while pass 5 does not exist; both have to
    // fail alike.
    EXPECT_FALSE(init->QIPreprocessController(1, nVXSGShaderTest::cIFakeDepthOffset::kIID, &out));
    EXPECT_FALSE(init->QIPreprocessController(5, nVXSGShaderTest::cIFakeDepthOffset::kIID, &out));
    EXPECT_EQ(out, untouched);

    ASSERT_TRUE(init->QIController(nVXSGShaderTest::cIFakeDepthOffset::kIID, &out));
    static_cast<cIShaderController*>(out)->Release();
    ASSERT_TRUE(init->QIPreprocessController(0, nVXSGShaderTest::cIFakeDepthOffset::kIID, &out));
    static_cast<cIShaderController*>(out)->Release();
    // Duplicates are kept in insertion order.
    init->AddController(1, matrix);
    // The list is now matrix, second, matrix: adding the same controller again gives a further
    // entry.
    EXPECT_EQ(init->ShaderInitData().passes[1].controllers.size(), 3u);
}

TEST(SGShaderInit, AClonesKeepsTheLightRangesAndItsOwnTextureReferences) {
    nVXSGMaterialsTest::ExpectWithSystem([](nVXSGMaterialsTest::cMaterialsSystem& system) {
        cFakeProgram program;
        cKJAutoRefCount<cShaderInit> init = NewInit();
        for (uint32_t type = 0; type < 12; ++type) {
            // Each type gets its own pair, such as 5 to 11 for type 5, so a range copied to the
            // wrong entry would show.
            init->SetAdditionalSupportedLightCounts(type, type, 2 * type + 1);
        }
        init->SetLayer(7);
        init->SetTexture(1, 4, "skin", 2);
        init->SetVertexProgram(0, &program);
        const uint32_t handle = init->ShaderInitData().passes[1].textures[4].texture.Handle();
        // A null handle would make the counts below meaningless, so the test stops here.
        ASSERT_NE(handle, nKJSceneGraph::kNullHandle);

        void* const untouched = reinterpret_cast<void*>(0x1234);
        void* out = untouched;
        EXPECT_FALSE(init->Clone(cIShaderComponent::kIID, &out));
        EXPECT_EQ(out, untouched);
        // The failed clone must not leave holds behind: texture and program are still at one each.
        EXPECT_EQ(system.textures.held[handle], 1);
        EXPECT_EQ(program.references, 1u);

        ASSERT_TRUE(init->Clone(cIShaderInit::kIID, &out));
        cKJAutoRefCount<cIShaderInit> clone(static_cast<cIShaderInit*>(out));
        // The counted pointer has taken its own reference, so the one handed out by Clone is
        // released.
        clone->Release();
        // Original and clone each hold the texture once, and the program likewise.
        EXPECT_EQ(system.textures.held[handle], 2);
        EXPECT_EQ(program.references, 2u);
        // The original goes before the clone is read, so the values below can only come from the
        // clone's own copy.
        init = nullptr;
        EXPECT_EQ(system.textures.held[handle], 1);
        EXPECT_EQ(program.references, 1u);

        const cShaderInitData& data = clone->ShaderInitData();
        EXPECT_EQ(data.layer, 7);
        for (uint32_t type = 0; type < 12; ++type) {
            EXPECT_EQ(data.lightCountRanges[type].minimum, type);
            EXPECT_EQ(data.lightCountRanges[type].maximum, 2 * type + 1);
        }
        ASSERT_EQ(data.passes.size(), 2u);
        EXPECT_EQ(data.passes[1].textures[4].texture.Handle(), handle);
        EXPECT_EQ(data.passes[1].textures[4].deviceTextureIndex, 2u);
        // From here data refers to a description that is gone, so only the saved handle and the
        // program are used.
        clone = nullptr;
        EXPECT_EQ(system.textures.held[handle], 0);
        EXPECT_EQ(program.references, 0u);
    });
}

} // namespace
