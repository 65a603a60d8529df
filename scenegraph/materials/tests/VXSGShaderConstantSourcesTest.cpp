// The binding sources of the program constants, filled straight into registers preset to a marker so
// that what a kind leaves alone shows: transforms (checked against glm), poses, morph weights, time, fog,
// attributes, shape colour and the light layouts over the test lights.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/materials/VXSGShaderProgramConstants.h"
#include "scenegraph/materials/tests/VXSGControllerTestSupport.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSystem.h"

using namespace nVXSceneGraph;
using namespace nVXSGControllerTest;

namespace {

using B = cIApplyShaderProgramConstants;
using tBinding = B::cRegisterBindingDefinition;
using tRegisters = std::vector<std::vector<float>>;

// The marker can also be a genuine result: pose 0 has a 9 in its basis, and a range of 3 squares
// to 9. Expectations therefore name kMark or kUntouched where a component must be left alone.
constexpr float kMark = 9.0f;
const std::vector<float> kUntouched = {kMark, kMark, kMark, kMark};

// Starts from a zeroed binding, so start channel, dimension and immediate data are 0 unless a test
// sets them.
tBinding Binding(uint8_t kind, uint32_t count) {
    tBinding b{};
    b.bindingID = kind;
    b.registerFile = B::kVertexFloat;
    b.constantCount = count;
    b.attributeDataOffset = -1;
    return b;
}

// The binding's registers after one fill: `size` registers preset to the marker.
tRegisters Fill(const tBinding& binding, const cRenderContext& context, const cGeomPartRenderInfo& part,
                uint32_t size = 0) {
    // By default there is one register more than the binding may write, so that a fill running
    // past its count shows in the last one. A test passes `size` when it wants another margin, as
    // for a count of 0.
    const uint32_t registers = size != 0 ? size : binding.constantCount + 1;
    std::vector<cApplyShaderProgramConstants::tFloatRegister> storage(registers);
    for (auto& r : storage) {
        r = cApplyShaderProgramConstants::tFloatRegister(kMark, kMark, kMark, kMark);
    }
    cApplyShaderProgramConstants::ApplyDynamicShaderConstantBinding(storage.data(), binding, context, part);
    tRegisters out;
    for (const auto& r : storage) {
        out.push_back({r(0), r(1), r(2), r(3)});
    }
    return out;
}

// Sizes are compared first, because the loop indexes both lists. Expected values thus have to
// include the untouched registers at the end.
void ExpectNear(const tRegisters& actual, const tRegisters& expected, float tolerance = 1e-6f) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(actual[i][c], expected[i][c], tolerance) << "R[" << i << "] component " << c;
        }
    }
}

// The basis must have exactly nine floats, as they are copied straight into the matrix. They come
// out in threes: the first three share a register with tx, the next three with ty, the last three
// with tz.
nVXCompGeom::cAffineTransform Affine(std::initializer_list<float> basis, float tx, float ty, float tz) {
    nVXNumerics::cSqMatrix3f m;
    std::copy(basis.begin(), basis.end(), m.Elements());
    return nVXCompGeom::cAffineTransform(nVXCompGeom::kAffineAll, m, nVXNumerics::cVector3f(tx, ty, tz));
}

// Lights and nodes need the scene-graph service and the string pool; each test runs in a child.
void InChild(const std::function<void()>& body) {
    nVXSGMaterialsTest::ExpectWithSystem([&](nVXSGMaterialsTest::cMaterialsSystem&) {
        // This comes inside the child and before the body, since the body creates the nodes and
        // lights that need the pool.
        nVXSGBlockTest::UseProcessStringPool();
        body();
    });
}

// A geometry of `poses` pose transforms whose one part has the given bone list.
class cBoneGeometry final : public cIGeometryRender {
public:
    // `poses` is the size of the whole mesh's pose array, while `bones` is the palette of the
    // single part. The two are independent, and a bone may even lie past the poses.
    explicit cBoneGeometry(std::vector<uint32_t> bones, uint32_t poses = 5) : mBones(std::move(bones)) {
        mInfo.numPoseTransforms = poses;
        mPartInfo.numBoneIndices = static_cast<uint32_t>(mBones.size());
        // Points into mBones, so the list must not change afterwards and the geometry has to
        // outlive the fill.
        mPartInfo.boneIndices = mBones.data();
    }
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The fake does not count references: it lives on the stack of the test, and a release must
    // not destroy it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool CreateVertexDataForHWVP(bool) override { return true; }
    const cGeomInfo* Info() const override { return &mInfo; }
    const cGeomPartInfo* PartInfo(uint32_t) const override { return &mPartInfo; }
    int32_t ProcessPartVertices(uint32_t, const cRenderContext&, nVXGraphic4::cIVertexDeclaration*, bool) override {
        return -1;
    }
    void DrawPart(uint32_t, const cRenderContext&, uint32_t) override {}
    uint32_t SetVertexDataStateAndDrawPart(uint32_t, const cRenderContext&, bool, bool) override { return 0; }

private:
    std::vector<uint32_t> mBones;
    cGeomInfo mInfo;
    cGeomPartInfo mPartInfo;
};

// Pose k: basis elements 10k + 1 to 10k + 9, translation (10k + 10, 10k + 11, 10k + 12).
std::vector<nVXCompGeom::cAffineTransform> Poses(uint32_t count) {
    std::vector<nVXCompGeom::cAffineTransform> poses;
    for (uint32_t k = 0; k < count; ++k) {
        // With steps of ten a value names its source: 43 is the third basis element of pose 4, and
        // 50 is that pose's x translation.
        const float b = 10.0f * static_cast<float>(k);
        poses.push_back(Affine({b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9}, b + 10, b + 11, b + 12));
    }
    return poses;
}

// A transform is written row by row and stops at the binding's count, even if that cuts the matrix
// short.
TEST(VXSGShaderConstantSources, AffineRowsOnlyAsFarAsTheCount) {
    const auto poses = Poses(1);
    cGeomPartRenderInfo part;
    part.transform = poses.data();
    // Two of the three rows fit: basis (1, 2, 3) with x translation 10, then (4, 5, 6) with 11.
    // The row (7, 8, 9, 12) is left out and the third register keeps its marker.
    ExpectNear(Fill(Binding(B::kGeomToCamera, 2), {}, part, 3), {{1, 2, 3, 10}, {4, 5, 6, 11}, kUntouched});
    cRenderContext context;
    context.globalToCamera = Affine({0, 1, 0, -1, 0, 0, 0, 0, 1}, 5, 6, 7);
    ExpectNear(Fill(Binding(B::kGlobalToCamera, 3), context, part),
               {{0, 1, 0, 5}, {-1, 0, 0, 6}, {0, 0, 1, 7}, kUntouched});
    // Without registers, or for a kind above 38, nothing is written.
    ExpectNear(Fill(Binding(B::kGeomToCamera, 0), {}, part, 2), {kUntouched, kUntouched});
    ExpectNear(Fill(Binding(39, 2), {}, part), {kUntouched, kUntouched, kUntouched});
}

// A bone takes three registers, so the count divided by three, rounded down, limits the bones, and
// so does the part's transform count. With a count of 9 and 2 transforms, two bones are written
// and three registers stay free.
TEST(VXSGShaderConstantSources, PosesFollowTheBoneListUpToThePaletteSize) {
    struct {
        const char* name;
        uint8_t kind;
        uint32_t count;
        uint32_t poses; // the context's transform count, the part's palette size
        std::vector<uint32_t> bones; // the part's palette, bones of the mesh's five poses
        // A skipped bone still uses up its slot: for the palette (7, 1) the first three registers
        // keep the marker and bone 1 goes to registers 3 to 5. Shifting it forward would give
        // vertices the wrong matrix.
        tRegisters expected;
    } const cases[] = {
        {"count 7 with 5 poses: 2 bones", B::kPosesToCamera, 7, 5, {4, 0, 2},
         {{41, 42, 43, 50}, {44, 45, 46, 51}, {47, 48, 49, 52}, {1, 2, 3, 10}, {4, 5, 6, 11}, {7, 8, 9, 12},
          kUntouched, kUntouched}},
        {"count 9 with 2 poses: 2 bones", B::kPosesToCamera, 9, 2, {1, 0, 1},
         {{11, 12, 13, 20}, {14, 15, 16, 21}, {17, 18, 19, 22}, {1, 2, 3, 10}, {4, 5, 6, 11}, {7, 8, 9, 12},
          kUntouched, kUntouched, kUntouched, kUntouched}},
        {"a bone past the mesh's poses keeps its registers", B::kPosesToCamera, 6, 2, {7, 1},
         {kUntouched, kUntouched, kUntouched, {11, 12, 13, 20}, {14, 15, 16, 21}, {17, 18, 19, 22}, kUntouched}},
        // The palette's size limits its slots; the bones it names may be any of the mesh's poses.
        {"a one-bone palette of bone 4", B::kPosesToCamera, 6, 1, {4},
         {{41, 42, 43, 50}, {44, 45, 46, 51}, {47, 48, 49, 52}, kUntouched, kUntouched, kUntouched, kUntouched}},
        {"a two-bone palette of bones 3 and 1", B::kPosesToCamera, 9, 2, {3, 1},
         {{31, 32, 33, 40}, {34, 35, 36, 41}, {37, 38, 39, 42}, {11, 12, 13, 20}, {14, 15, 16, 21},
          {17, 18, 19, 22}, kUntouched, kUntouched, kUntouched, kUntouched}},
        {"packed: basis rows and translation, w kept", B::kPosesToCameraPacked, 3, 2, {1},
         {{11, 12, 13, kMark}, {14, 15, 16, kMark}, {20, 21, 22, kMark}, kUntouched}},
        {"packed: a one-bone palette of bone 2", B::kPosesToCameraPacked, 3, 1, {2},
         {{21, 22, 23, kMark}, {24, 25, 26, kMark}, {30, 31, 32, kMark}, kUntouched}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto poses = Poses(5);
        cBoneGeometry geometry(c.bones);
        cGeomPartRenderInfo part;
        part.transform = poses.data();
        part.geometry = &geometry;
        // Sets the palette limit for the part, apart from the geometry's five poses. Mixing up the
        // two would drop bone 4 from a palette that has one entry.
        part.renderShaderContext.SetNumTransforms(c.poses);
        ExpectNear(Fill(Binding(c.kind, c.count), {}, part), c.expected);
    }
}

TEST(VXSGShaderConstantSources, MorphWeightsTimeAmbientAndImmediateData) {
    const float weights[3] = {0.25f, 0.5f, 0.75f};
    cGeomPartRenderInfo part;
    part.morphWeights = weights;
    part.renderShaderContext.SetNumMorphTargets(2);
    tBinding morph = Binding(B::kMorphWeights, 3);
    // Each weight goes into one component of its own register, here the third, and the other three
    // components are kept. With two morph targets the third weight, 0.75, is not sent although the
    // count has room for it.
    morph.startChannel = 2;
    ExpectNear(Fill(morph, {}, part),
               {{kMark, kMark, 0.25f, kMark}, {kMark, kMark, 0.5f, kMark}, kUntouched, kUntouched});

    cRenderContext context;
    context.frameNumber = 42;
    context.frameValue = 3.75f;
    // The second component is the fractional part of the frame value, 0.75 for 3.75, followed by
    // the frame number and the whole value. The next check has a whole frame value, for which the
    // fraction must be 0.
    ExpectNear(Fill(Binding(B::kFrameInfo, 1), context, part), {{0, 0.75f, 42, 3.75f}, kUntouched});
    context.frameValue = 3.0f;
    ExpectNear(Fill(Binding(B::kFrameInfo, 1), context, part), {{0, 0, 42, 3.0f}, kUntouched});

    // No light list: no ambient light.
    ExpectNear(Fill(Binding(B::kAmbientLight, 1), context, part), {{0, 0, 0, 0}, kUntouched});
    tBinding immediate = Binding(B::kImmediateData, 1);
    immediate.data[0] = 1;
    immediate.data[1] = -2;
    immediate.data[2] = 3;
    immediate.data[3] = -4;
    ExpectNear(Fill(immediate, context, part), {{1, -2, 3, -4}, kUntouched});
}

// An attribute comes from the part's data block if there is one and from the binding's own data
// otherwise. The two sources differ in which components they write.
TEST(VXSGShaderConstantSources, MaterialAttributes) {
    tBinding attribute = Binding(B::kMaterialAttribute, 1);
    attribute.startChannel = 1;
    attribute.dataDimension = 2;
    // The offset counts bytes: 8 skips two floats, so 0.5 and 0.25 are read. From start channel 1
    // they land in the second and third components, and the outer two keep the marker.
    attribute.attributeDataOffset = 8;
    attribute.data[0] = 5;
    attribute.data[1] = 6;
    attribute.data[2] = 7;
    attribute.data[3] = 8;
    const float block[4] = {0.0f, 0.0f, 0.5f, 0.25f};
    cGeomPartRenderInfo part;
    part.partData = block;
    ExpectNear(Fill(attribute, {}, part), {{kMark, 0.5f, 0.25f, kMark}, kUntouched});
    part.partData = nullptr;
    // The fallback writes all four values from the first component on, regardless of the start
    // channel and the dimension.
    ExpectNear(Fill(attribute, {}, part), {{5, 6, 7, 8}, kUntouched});
    // A dimension outside 1 to 4 writes nothing.
    part.partData = block;
    attribute.dataDimension = 0;
    ExpectNear(Fill(attribute, {}, part), {kUntouched, kUntouched});
}

// Checks what is sent while the renderable or the parent context is absent, then adds them one
// after the other.
TEST(VXSGShaderConstantSources, ShapeColourAndTheParentView) {
    InChild([] {
        cRenderContext parent;
        parent.globalToClip = nVXNumerics::cSqMatrixCreate<4>::Identity();
        // Elements 12 and 13 are the first two of the fourth register. The parent has its mark in
        // one and the context in the other, so the output shows whose matrix was used.
        parent.globalToClip.Elements()[12] = 2.0f;
        cRenderContext context;
        context.globalToClip = nVXNumerics::cSqMatrixCreate<4>::Identity();
        context.globalToClip.Elements()[13] = 3.0f;

        // Without a renderable: (1, 1, 1, 1), and the global-to-clip matrix alone.
        cGeomPartRenderInfo part;
        ExpectNear(Fill(Binding(B::kShapeColorIndex0, 1), context, part), {{1, 1, 1, 1}, kUntouched});
        ExpectNear(Fill(Binding(B::kGeomToClipFromParentView, 4), context, part),
                   {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 3, 0, 1}, kUntouched});
        // With a parent set, its matrix replaces the context's own instead of being combined with
        // it: the 2 appears and the 3 is gone.
        context.parent = &parent;
        ExpectNear(Fill(Binding(B::kGeomToClipFromParentView, 4), context, part),
                   {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 0, 0, 1}, kUntouched});

        // The node's colour (c0 .. c3) goes out as (c1, c2, c3, c0).
        cKJAutoRefCount<cShapeColorNode> node(new cShapeColorNode());
        node->color = nVXNumerics::cVector4f(0.5f, 0.1f, 0.2f, 0.3f);
        cRenderableInfo renderable;
        // The colour is looked up from the renderable's node, so the renderable and the node have
        // to stay alive until the fill is done.
        renderable.node = node;
        part.renderable = &renderable;
        ExpectNear(Fill(Binding(B::kShapeColorIndex0, 1), context, part), {{0.1f, 0.2f, 0.3f, 0.5f}, kUntouched});
    });
}

TEST(VXSGShaderConstantSources, LinearFog) {
    InChild([] {
        cKJAutoRefCount<cTestFogLight> fog(new cTestFogLight());
        fog->SetFogRange(10.0f, 50.0f);
        cPartWithLights lights;
        lights.Add(fog, {});
        // For the range 10 to 50 the register holds -1 / 40 = -0.025 and 50 / 40 = 1.25. Distance
        // times the first plus the second gives 1 at distance 10 and 0 at distance 50.
        ExpectNear(Fill(Binding(B::kLinearFog, 1), {}, lights.Build()), {{-0.025f, 1.25f, 0, 1}, kUntouched});
        // Without a fog light both terms are 0, while the last component stays 1.
        ExpectNear(Fill(Binding(B::kLinearFog, 1), {}, cGeomPartRenderInfo{}), {{0, 0, 0, 1}, kUntouched});
    });
}

TEST(VXSGShaderConstantSources, DepthOffsetOfTheProjection) {
    cRenderContext context;
    float* e = context.cameraToClip.Elements();
    for (int i = 0; i < 16; ++i) {
        // Each element equals its own index, so a value that is moved or changed by mistake can be
        // recognised in the output.
        e[i] = static_cast<float>(i);
    }
    tBinding offset = Binding(B::kCameraToClipWithDepthOffset, 4);
    // This value gives the factor 0.5 used below: 9 - 0.5 x 13 = 2.5. The other fifteen elements
    // must come through unchanged.
    offset.data[0] = 16384.0f;
    // Element [2][1] (9) becomes 9 - 0.5 x [3][1] (13).
    ExpectNear(Fill(offset, context, {}), {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 2.5f, 10, 11}, {12, 13, 14, 15}, kUntouched});
}

// The transforms against glm: our stored groups of four are glm's columns, and A x B (A first) is glm's A * B.
TEST(VXSGShaderConstantSources, TransformsAgreeWithGlm) {
    // The numbers are deliberately uneven, a rotation with a scale of 2 along one axis and a
    // translation, so that a transposed matrix or a swapped product gives a different result.
    const nVXCompGeom::cAffineTransform geomToCamera =
        Affine({0.8f, 0.6f, 0.0f, -0.6f, 0.8f, 0.0f, 0.0f, 0.0f, 2.0f}, 1.0f, -2.0f, -10.0f);
    cRenderContext context;
    const glm::mat4 projection = glm::perspective(0.9f, 1.25f, 0.5f, 100.0f);
    // Copies 16 floats of 4 bytes as they lie in memory. No transpose takes place, so both sides
    // hold the same groups of four.
    std::memcpy(context.cameraToClip.Elements(), glm::value_ptr(projection), 64);
    context.cameraToGlobal = Affine({0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f}, 3.0f, 4.0f, 5.0f);
    const glm::mat4 globalToClip = glm::perspective(1.1f, 1.0f, 1.0f, 50.0f) *
                                   glm::lookAt(glm::vec3(1, 2, 3), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    std::memcpy(context.globalToClip.Elements(), glm::value_ptr(globalToClip), 64);
    cGeomPartRenderInfo part;
    part.transform = &geomToCamera;

    // Expands the affine transform to a full 4 x 4 matrix, which glm needs for the products and
    // inverses below.
    const auto asGlm = [](const nVXCompGeom::cAffineTransform& a) {
        return glm::make_mat4(a.AsMatrix().Elements());
    };
    const glm::mat4 geom = asGlm(geomToCamera);
    const glm::mat4 cameraToGlobal = asGlm(context.cameraToGlobal);
    // Geometry to camera is applied first and the projection second. In this storage order that is
    // written from left to right.
    const glm::mat4 geomToClip = geom * projection;
    struct {
        const char* name;
        uint8_t kind;
        // The purely affine results take three registers; their fourth row, (0, 0, 0, 1), is not
        // sent.
        uint32_t rows;
        glm::mat4 expected;
    } const cases[] = {
        {"geomToClip", B::kGeomToClip, 4, geomToClip},
        {"clipToGeom", B::kClipToGeom, 4, glm::inverse(geomToClip)},
        {"clipToCamera", B::kClipToCamera, 4, glm::inverse(projection)},
        {"clipToGlobal", B::kClipToGlobal, 4, glm::inverse(globalToClip)},
        {"cameraToGeom", B::kCameraToGeom, 3, glm::inverse(geom)},
        {"geomToGlobal", B::kGeomToGlobal, 3, geom * cameraToGlobal},
        {"globalToGeom", B::kGlobalToGeom, 3, glm::inverse(geom * cameraToGlobal)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tRegisters written = Fill(Binding(c.kind, c.rows), context, part);
        tRegisters expected;
        for (uint32_t i = 0; i < c.rows; ++i) {
            // Indexing a glm matrix gives a column, which corresponds to one of our registers, so
            // the values are compared without a transpose.
            expected.push_back({c.expected[i][0], c.expected[i][1], c.expected[i][2], c.expected[i][3]});
        }
        expected.push_back(kUntouched);
        // The looser tolerance allows for rounding, since the inverses are computed by two
        // different implementations.
        ExpectNear(written, expected, 1e-5f);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Lights.

struct tLights {
    // The values differ from light to light, so the registers show which light a number came from.
    // A test adds the lights it needs, and the order of adding gives the light slots.
    cKJAutoRefCount<cTestDirectionalLight> directional[2] = {new cTestDirectionalLight(), new cTestDirectionalLight()};
    cKJAutoRefCount<cTestPointLight> point[2] = {new cTestPointLight(), new cTestPointLight()};
    cKJAutoRefCount<cTestSpotLight> spot{new cTestSpotLight()};

    tLights() {
        directional[0]->info.radiance = {1.0f, 0.5f, 0.0f};
        // The specular scale appears either multiplied into the radiance, here (0.5, 0.25, 0), or
        // by itself in a fourth component. The point lights keep their default, which shows up as
        // 0.
        directional[0]->info.relSpecularScale = 0.5f;
        directional[1]->info.radiance = {0.0f, 1.0f, 0.0f};
        directional[1]->info.relSpecularScale = 2.0f;
        point[0]->info.radiance = {0.0f, 0.0f, 1.0f};
        point[0]->info.falloffRate = 2.0f;
        // Ranges are sent squared: 3, 5 and 6 appear as 9, 25 and 36 in the expectations.
        point[0]->info.range = 3.0f;
        point[1]->info.radiance = {0.25f, 0.0f, 1.0f};
        point[1]->info.falloffRate = 4.0f;
        point[1]->info.range = 5.0f;
        spot->info.radiance = {1.0f, 1.0f, 1.0f};
        spot->info.relSpecularScale = 1.0f;
        spot->info.falloffRate = 1.5f;
        spot->info.range = 6.0f;
        // For this angle and penumbra the expected cosines are those of 0.75 and 0.5, about 0.732
        // and 0.878. The tests call them outer and inner.
        spot->info.coneAngle = 1.0f;
        spot->info.conePenumbra = 0.5f;
    }
};

// Light k's direction (basis floats 2, 5, 8) is (k + 0.1, k + 0.2, k + 0.3), its position (k, 2k, 3k).
nVXCompGeom::cAffineTransform Placed(float k) {
    // The other six basis floats are 0, so this is no real rotation. A direction taken from the
    // wrong elements would come out as zeros.
    return Affine({0, 0, k + 0.1f, 0, 0, k + 0.2f, 0, 0, k + 0.3f}, k, 2 * k, 3 * k);
}

// Each light has four registers: direction, radiance, radiance times specular scale, and position.
// What does not apply to a directional light is left alone, here its whole fourth register.
TEST(VXSGShaderConstantSources, StandardLightDataFourRegistersPerLight) {
    InChild([] {
        tLights l;
        cPartWithLights lights;
        lights.Add(l.directional[0], Placed(1));
        lights.Add(l.directional[1], Placed(2));
        lights.Add(l.spot, Placed(3));
        const cGeomPartRenderInfo& part = lights.Build();
        // The second light's radiance (0, 1, 0) with a scale of 2 gives the specular colour (0, 2,
        // 0); the first is halved instead.
        const tRegisters twoDirectional = {{1.1f, 1.2f, 1.3f, 0}, {1, 0.5f, 0, 1}, {0.5f, 0.25f, 0, 1}, kUntouched,
                                           {2.1f, 2.2f, 2.3f, 0}, {0, 1, 0, 1},    {0, 2, 0, 1},       kUntouched};
        tRegisters expected = twoDirectional;
        expected.push_back(kUntouched);
        // Eight registers hold two lights, so the spot light is dropped without touching the
        // register behind them.
        ExpectNear(Fill(Binding(B::kAllStandardLightData, 8), {}, part), expected);

        const float outer = std::cos(0.75f);
        const float inner = std::cos(0.5f);
        expected = twoDirectional;
        // A spot light uses the fourth components as well: a cosine, the reciprocal of outer minus
        // inner (about -6.85), the squared range 36 and the falloff rate 1.5. The later layouts
        // send that reciprocal with the opposite sign.
        expected.insert(expected.end(), {{3.1f, 3.2f, 3.3f, std::cos(0.25f)},
                                         {1, 1, 1, 1.0f / (outer - inner)},
                                         {1, 1, 1, 36},
                                         {3, 6, 9, 1.5f},
                                         kUntouched});
        ExpectNear(Fill(Binding(B::kAllStandardLightData, 12), {}, part), expected, 1e-5f);
    });
}

// This layout is grouped by value instead of by light. Directions start at register 0, colours at
// 8, positions at 16 and the scalar values at 24, and light k uses the k-th place in each group.
TEST(VXSGShaderConstantSources, StandardLightData2ByLightSlot) {
    InChild([] {
        tLights l;
        cPartWithLights lights;
        lights.Add(l.directional[0], Placed(1));
        lights.Add(l.point[0], Placed(2));
        lights.Add(l.spot, Placed(3));
        const tRegisters r = Fill(Binding(B::kAllStandardLightData2, 32), {}, lights.Build());
        const float outer = std::cos(0.75f);
        // The point light has no direction and gets zeros, but the fourth place, which has no
        // light, keeps its marker.
        ExpectNear({r[0], r[1], r[2], r[3]}, {{1.1f, 1.2f, 1.3f, 0}, {0, 0, 0, 0}, {3.1f, 3.2f, 3.3f, 0}, kUntouched});
        // The fourth component is the specular scale: 0.5 for the directional light, 0 for the
        // point light and 1 for the spot light.
        ExpectNear({r[8], r[9], r[10], r[11]}, {{1, 0.5f, 0, 0.5f}, {0, 0, 1, 0}, {1, 1, 1, 1}, kUntouched});
        ExpectNear({r[16], r[17], r[18], r[19]}, {{0, 0, 0, 0}, {2, 4, 6, 0}, {3, 6, 9, 0}, kUntouched});
        // Scalars are packed with one light to a component: falloff rates in registers 24 and 25,
        // squared ranges in 26 and 27. Unlike the groups above, these are filled with zeros where
        // there is no light.
        ExpectNear({r[24], r[25], r[26], r[27]}, {{0, 2, 1.5f, 0}, {0, 0, 0, 0}, {0, 9, 36, 0}, {0, 0, 0, 0}});
        // The spot light is the third light, so its outer cosine and its reciprocal stand in the
        // third component of registers 28 and 30. Register 32 lies past the binding and must stay
        // untouched.
        ExpectNear({r[28], r[29], r[30], r[31], r[32]},
                   {{0, 0, outer, 0}, {0, 0, 0, 0}, {0, 0, 1.0f / (std::cos(0.5f) - outer), 0}, {0, 0, 0, 0}, kUntouched},
                   1e-5f);
    });
}

// Here light k writes register k of the binding, and the count cuts the list of lights. The same
// three lights are sent through each layout.
TEST(VXSGShaderConstantSources, OneRegisterPerLightLayouts) {
    InChild([] {
        tLights l;
        cPartWithLights lights;
        lights.Add(l.directional[0], Placed(1));
        lights.Add(l.point[0], Placed(2));
        lights.Add(l.spot, Placed(3));
        const cGeomPartRenderInfo& part = lights.Build();
        ExpectNear(Fill(Binding(B::kAllStandardLightCameraSpaceDirections, 3), {}, part),
                   {{1.1f, 1.2f, 1.3f, 0}, {0, 0, 0, 0}, {3.1f, 3.2f, 3.3f, 0}, kUntouched});
        // The directional light has no position and gets zeros, yet it still takes its register.
        // The spot light is third and no longer fits a count of 2.
        ExpectNear(Fill(Binding(B::kAllStandardLightCameraSpacePositions, 2), {}, part),
                   {{0, 0, 0, 0}, {2, 4, 6, 0}, kUntouched});
        // There is room for four lights and there are three, so the fourth register keeps its
        // marker. The last component is a constant 1 here, not the specular scale.
        ExpectNear(Fill(Binding(B::kAllStandardLightColors, 4), {}, part),
                   {{1, 0.5f, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, kUntouched, kUntouched});
        // The radiance is halved, (1, 0.5, 0) to (0.5, 0.25, 0), but the fourth component remains
        // 1.
        ExpectNear(Fill(Binding(B::kAllStandardLightColorsHalf, 1), {}, part), {{0.5f, 0.25f, 0, 1}, kUntouched});
        const float outer = std::cos(0.75f);
        // The order is outer cosine, reciprocal, falloff rate, squared range. A point light fills
        // just the last two, and registers without a light are cleared, unlike those of the
        // colours above.
        ExpectNear(Fill(Binding(B::kAllStandardLightExtraData, 8), {}, part),
                   {{0, 0, 0, 0}, {0, 0, 2, 9}, {outer, 1.0f / (std::cos(0.5f) - outer), 1.5f, 36}, {0, 0, 0, 0},
                    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, kUntouched},
                   1e-5f);
    });
}

// These layouts put one number per light into successive components, four lights to a register.
// Lights to which the number does not apply hold their place with a 0.
TEST(VXSGShaderConstantSources, PackedLightValuesByLightSlot) {
    InChild([] {
        tLights l;
        cPartWithLights lights;
        lights.Add(l.directional[0], Placed(1));
        lights.Add(l.point[0], Placed(2));
        lights.Add(l.point[1], Placed(3));
        const cGeomPartRenderInfo& part = lights.Build();
        // The directional light has no range and leaves a 0 in front, so the point lights' 9 and
        // 25 stay in slots 1 and 2 instead of moving up.
        ExpectNear(Fill(Binding(B::kAllStandardLightSquaredRangesPacked, 1), {}, part), {{0, 9, 25, 0}, kUntouched});
        ExpectNear(Fill(Binding(B::kAllStandardLightFalloffRatesPacked, 2), {}, part),
                   {{0, 2, 4, 0}, {0, 0, 0, 0}, kUntouched});
        // No spot light: only the zero fill.
        ExpectNear(Fill(Binding(B::kAllStandardLightSpotHelper1Packed, 1), {}, part), {{0, 0, 0, 0}, kUntouched});

        cPartWithLights spotLights;
        spotLights.Add(l.point[0], Placed(1));
        spotLights.Add(l.spot, Placed(2));
        const float outer = std::cos(0.75f);
        // The spot light is second, so its outer cosine is in the second component; the point
        // light before it contributes 0.
        ExpectNear(Fill(Binding(B::kAllStandardLightSpotHelper1Packed, 1), {}, spotLights.Build()),
                   {{0, outer, 0, 0}, kUntouched}, 1e-6f);
        // The second helper is the reciprocal of inner minus outer, about 6.85, again in the spot
        // light's own slot.
        ExpectNear(Fill(Binding(B::kAllStandardLightSpotHelper2Packed, 1), {}, spotLights.Build()),
                   {{0, 1.0f / (std::cos(0.5f) - outer), 0, 0}, kUntouched}, 1e-5f);
    });
}

TEST(VXSGShaderConstantSources, PerPixelColoursAndTextureLights) {
    InChild([] {
        tLights l;
        cPartWithLights onlyPoints;
        onlyPoints.Add(l.point[0], Placed(1));
        onlyPoints.Add(l.point[1], Placed(2));
        // The first point light goes to register 1 and the second is not sent at all. Registers 0
        // and 2 are cleared, and the one past the count is left alone.
        ExpectNear(Fill(Binding(B::kPerPixelLightColors, 3), {}, onlyPoints.Build()),
                   {{0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, kUntouched});

        cKJAutoRefCount<cTestTextureLight> cube(new cTestTextureLight());
        for (int j = 0; j < 4; ++j) {
            const float f = static_cast<float>(j);
            // The constants are stored with alpha first. For j = 0 that is (0.5, 0, 0.25, 0.75),
            // which must go out as (0, 0.25, 0.75, 0.5).
            cube->SetColorConstant(j, {f + 0.5f, f, f + 0.25f, f + 0.75f});
        }
        cPartWithLights withCube;
        // The directional light stands first to show that it takes none of the texture light
        // registers.
        withCube.Add(l.directional[0], Placed(1));
        withCube.Add(cube, {});
        // (r, g, b, a) of the colour constants while registers remain.
        ExpectNear(Fill(Binding(B::kAllTextureLights, 3), {}, withCube.Build()),
                   {{0, 0.25f, 0.75f, 0.5f}, {1, 1.25f, 1.75f, 1.5f}, {2, 2.25f, 2.75f, 2.5f}, kUntouched});
    });
}

// A register reads as a number of lights, the index of the first one and a step of 1. Two
// registers belong to each kind, in the order directional, point, spot.
TEST(VXSGShaderConstantSources, LoopRegistersOfTwoDirectionalAndOneSpotLight) {
    InChild([] {
        tLights l;
        cPartWithLights lights;
        lights.Add(l.directional[0], Placed(1));
        lights.Add(l.directional[1], Placed(2));
        lights.Add(l.spot, Placed(3));
        const cGeomPartRenderInfo& part = lights.Build();
        // In the per-pixel layout the first light of a kind stands apart from the rest. The
        // directional lights give 1 from index 0 and 1 from index 1; the spot light gives 1 from
        // index 2, with 0 left from index 3. The registers past these six are cleared.
        ExpectNear(Fill(Binding(B::kAllStandardLightLoopDataPerPixel, 8), {}, part),
                   {{1, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {1, 2, 1, 0}, {0, 3, 1, 0}, {0, 0, 0, 0},
                    {0, 0, 0, 0}, kUntouched});
        // In the per-vertex layout the first register of each pair has a count of 0 and the second
        // covers all lights of the kind: 2 from index 0, none from index 2, and 1 from index 2.
        ExpectNear(Fill(Binding(B::kAllStandardLightLoopDataPerVertex, 6), {}, part),
                   {{0, 0, 1, 0}, {2, 0, 1, 0}, {0, 0, 1, 0}, {0, 2, 1, 0}, {0, 0, 1, 0}, {1, 2, 1, 0}, kUntouched});

        // Integer registers receive the same values.
        std::vector<cApplyShaderProgramConstants::tIntegerRegister> integers(6);
        cApplyShaderProgramConstants::ApplyDynamicShaderConstantBinding(
            integers.data(), Binding(B::kAllStandardLightLoopDataPerPixel, 6), {}, part);
        EXPECT_EQ(integers[4](1), 2);
        EXPECT_EQ(integers[5](1), 3);
        EXPECT_EQ(integers[1](0), 1);
    });
}

} // namespace
