// The attribute controllers over a recording device state: constants into the state block,
// attribute-driven values per part, shape colours, texture lights and the texture matrix paths.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGAttributeControllers.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/tests/VXSGControllerTestSupport.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSystem.h"

using namespace nVXSceneGraph;
using namespace nVXSGControllerTest;

namespace {

// Lights and nodes need the scene-graph service and the string pool; each test runs in a child.
void InChild(const std::function<void(cRecordingDevice&)>& body) {
    nVXSGMaterialsTest::ExpectWithSystem([&](nVXSGMaterialsTest::cMaterialsSystem&) {
        // The pool is set up before the body runs, so a body can create lights and nodes at once.
        // The device is built here too, so each body starts with nothing recorded.
        nVXSGBlockTest::UseProcessStringPool();
        cRecordingDevice device;
        body(device);
    });
}

// The context points into the caller's device, so the device must outlive it. The camera matrices
// keep their defaults; a test that depends on them fills them in on its own copy.
cRenderContext Context(cRecordingDevice& device) {
    cRenderContext context;
    context.device = &device;
    context.deviceState = &device.state;
    return context;
}

// Without a second argument the parameter is a constant. The tests pass a byte offset as that
// argument to bind it to the part's attribute data.
cVector3Param Constant3(float x, float y, float z) {
    return cVector3Param(tParamVector3(x, y, z));
}

cVector2Param Constant2(float x, float y) {
    return cVector2Param(tParamVector2(x, y));
}

// Demands exactly one recorded colour scalar, so a test must clear the state between two
// applications it checks this way. The failed expectation does not stop the test, hence the guard
// that returns an empty colour when nothing was recorded. The bytes come back with the three
// colour channels first and alpha last.
nVXGraphic4::cColorARGBPacked OnlyScalar(const cRecordingDeviceState& state) {
    const auto scalars = state.All<nVXGraphic4::cColorScalarState>(nVXGraphic4::kColorScalarState);
    EXPECT_EQ(scalars.size(), 1u);
    return scalars.empty() ? nVXGraphic4::cColorARGBPacked{} : Bytes(scalars.back()->color);
}

TEST(VXSGAttributeControllers, FactoriesAndRows) {
    // Each row ties a create function to its class id, the interface id the object must answer to
    // and its row in the class table.
    struct {
        cIVXUnknown* (*create)();
        uint32_t (*clsid)();
        uint32_t expected;
        uint32_t iid;
        uint32_t row;
    } const factories[] = {
        {VXCOM_nVXSceneGraph_CreatecAttributeColorScalar, VXCOM_nVXSceneGraph_cAttributeColorScalarCLSID,
         0x2A8B1E9B, 0x2A8B1E97, 63},
        {VXCOM_nVXSceneGraph_CreatecAttributeFFScaleModelToViewTransform,
         VXCOM_nVXSceneGraph_cAttributeFFScaleModelToViewTransformCLSID, 0xAB94424B, 0x8B94423F, 64},
        {VXCOM_nVXSceneGraph_CreatecAttributeFFMaterial, VXCOM_nVXSceneGraph_cAttributeFFMaterialCLSID,
         0x89FF754B, 0x69FF7545, 65},
        {VXCOM_nVXSceneGraph_CreatecAttributeFFTextureMatrix,
         VXCOM_nVXSceneGraph_cAttributeFFTextureMatrixCLSID, 0x8AA6D94B, 0x8AA6D940, 67},
    };
    for (const auto& factory : factories) {
        EXPECT_EQ(factory.clsid(), factory.expected);
        cKJAutoRefCount<cIVXUnknown> made(factory.create());
        cKJAutoRefCount<cIShaderController> controller;
        // The id asked for is the controller's own interface, not a common base id, yet the result
        // is held as a cIShaderController.
        EXPECT_TRUE(made->QueryInterface(factory.iid, controller.AsPPVoidParam()));
        bool found = false;
        for (const tClassEntry& entry : MaterialsClasses()) {
            // Id, row and create function must agree within one entry; a match spread over several
            // entries does not count.
            found = found || (entry.clsid == factory.expected && entry.row == factory.row &&
                              entry.create == factory.create);
        }
        EXPECT_TRUE(found) << std::hex << factory.expected;
    }
}

TEST(VXSGAttributeControllers, ParametersReadConstantsOrTheAttributeBlock) {
    const float block[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // The constant carries no offset, so it ignores the block and stays 7. With offset 8 the
    // parameter skips two floats of four bytes and reads block[2], which is 3. With no block at
    // all it falls back to its constant.
    const cFloatParam constant(7.0f);
    const cFloatParam attribute(7.0f, 8);
    EXPECT_EQ(constant.Read(block), 7.0f);
    EXPECT_EQ(attribute.Read(block), 3.0f);
    EXPECT_EQ(attribute.Read(nullptr), 7.0f);
    // Three floats are read from offset 4, that is 2, 3 and 4, so the last component is the
    // block's last float.
    const cVector3Param vector(tParamVector3(0.0f, 0.0f, 0.0f), 4);
    EXPECT_EQ(vector.Read(block)[2], 4.0f);
}

TEST(VXSGAttributeControllers, ConstantColourScalarGoesIntoTheStateBlockOnly) {
    InChild([](cRecordingDevice& device) {
        cAttributeColorScalar scalar;
        scalar.SetColorAlpha(Constant3(1.0f, 0.5f, 0.0f), cFloatParam(1.0f));
        // Zero flags mean there is nothing to apply per part: the state block already carries the
        // whole colour.
        EXPECT_EQ(scalar.DynamicStateFlags(), 0u);
        scalar.ApplyStateForStateBlock(&device.state, {});
        // Channels are rounded, not cut off: 0.5 * 255 = 127.5 becomes 128.
        EXPECT_EQ(OnlyScalar(device.state), (nVXGraphic4::cColorARGBPacked{255, 128, 0, 255}));
        // An attribute-driven alpha: nothing in the block, the value per part.
        device.state.Clear();
        // Offset 4 selects the second float, so alpha is 0.5 and packs to 128. Had the constant 1
        // been used instead, the last byte would be 255.
        const float attributes[2] = {0.0f, 0.5f};
        cAttributeColorScalar driven;
        driven.SetColorAlpha(Constant3(1.0f, 1.0f, 1.0f), cFloatParam(1.0f, 4));
        EXPECT_EQ(driven.DynamicStateFlags(), 1u);
        driven.ApplyStateForStateBlock(&device.state, {});
        // One driven component keeps the whole scalar out of the block, even though the three
        // colour channels are constant here.
        EXPECT_TRUE(device.state.Kinds().empty());
        cGeomPartRenderInfo part;
        part.partData = attributes;
        driven.ApplyDynamicState(Context(device), part);
        EXPECT_EQ(OnlyScalar(device.state), (nVXGraphic4::cColorARGBPacked{255, 255, 255, 128}));
    });
}

TEST(VXSGAttributeControllers, ShapeColourMultipliesWhenTheNodeHasIt) {
    InChild([](cRecordingDevice& device) {
        cAttributeColorScalar scalar;
        scalar.SetColorAlpha(Constant3(1.0f, 0.5f, 0.0f), cFloatParam(1.0f));
        scalar.SetShapeColorBinding(0);
        // The binding alone makes the controller dynamic, although colour and alpha are both
        // constants, because the factor depends on the node being drawn.
        EXPECT_EQ(scalar.DynamicStateFlags(), 1u);
        // The block still gets the constants.
        scalar.ApplyStateForStateBlock(&device.state, {});
        EXPECT_EQ(OnlyScalar(device.state), (nVXGraphic4::cColorARGBPacked{255, 128, 0, 255}));

        // This node has no shape colour to offer, so the per-part call must set the constants
        // unscaled rather than set nothing.
        cKJAutoRefCount<cTestViewer> plain(new cTestViewer());
        cRenderableInfo plainInfo;
        plainInfo.node = plain;
        cGeomPartRenderInfo part;
        part.renderable = &plainInfo;
        device.state.Clear();
        scalar.ApplyDynamicState(Context(device), part);
        EXPECT_EQ(OnlyScalar(device.state), (nVXGraphic4::cColorARGBPacked{255, 128, 0, 255}));

        cKJAutoRefCount<cShapeColorNode> shape(new cShapeColorNode());
        // The shape colour is stored alpha first: alpha 0.5, red 0.5, green 1, blue 1. Multiplied
        // into the constants this gives red 1 * 0.5, green 0.5 * 1, blue 0 * 1 and alpha 1 * 0.5,
        // hence the bytes 128, 128, 0, 128.
        shape->color = nVXNumerics::cVector4f(0.5f, 0.5f, 1.0f, 1.0f);
        cRenderableInfo shapeInfo;
        shapeInfo.node = shape;
        part.renderable = &shapeInfo;
        device.state.Clear();
        scalar.ApplyDynamicState(Context(device), part);
        EXPECT_EQ(OnlyScalar(device.state), (nVXGraphic4::cColorARGBPacked{128, 128, 0, 128}));

        // A part without a renderable keeps the colour.
        device.state.Clear();
        scalar.ApplyDynamicState(Context(device), cGeomPartRenderInfo());
        EXPECT_EQ(OnlyScalar(device.state), (nVXGraphic4::cColorARGBPacked{255, 128, 0, 255}));
    });
}

TEST(VXSGAttributeControllers, TextureLightColourConstantsMultiplyWhenTheIndexIsInRange) {
    InChild([](cRecordingDevice& device) {
        cKJAutoRefCount<cTestTextureLight> light(new cTestTextureLight());
        // The constant is alpha first as well: alpha 0.5, red 1, green 0.5, blue 0.25. Over a
        // white scalar that yields 255, 128, 64 and, last, alpha 128.
        light->SetColorConstant(2, {0.5f, 1.0f, 0.5f, 0.25f});
        cPartWithLights lights;
        lights.Add(light, {});
        const cGeomPartRenderInfo& part = lights.Build();
        cAttributeColorScalar scalar;
        scalar.SetColorAlpha(Constant3(1.0f, 1.0f, 1.0f), cFloatParam(1.0f));
        // The first argument picks the texture light of the part, the second the colour constant
        // of that light.
        scalar.SetTextureLightColorBinding(0, 2);
        EXPECT_EQ(scalar.DynamicStateFlags(), 1u);
        scalar.ApplyDynamicState(Context(device), part);
        EXPECT_EQ(OnlyScalar(device.state), (nVXGraphic4::cColorARGBPacked{255, 128, 64, 128}));
        device.state.Clear();
        cAttributeColorScalar beyond;
        beyond.SetColorAlpha(Constant3(1.0f, 1.0f, 1.0f), cFloatParam(1.0f));
        // The part has one light, so index 1 is out of range and the factor is skipped: the colour
        // stays white instead of turning black or keeping the earlier result.
        beyond.SetTextureLightColorBinding(1, 2);
        beyond.ApplyDynamicState(Context(device), part);
        EXPECT_EQ(OnlyScalar(device.state), (nVXGraphic4::cColorARGBPacked{255, 255, 255, 255}));
    });
}

TEST(VXSGAttributeControllers, ScaledModelTransform) {
    InChild([](cRecordingDevice& device) {
        nVXCompGeom::cAffineTransform transform;
        transform.SetTranslation(nVXNumerics::cVector3f(1.0f, 2.0f, 3.0f));
        cGeomPartRenderInfo part;
        part.transform = &transform;
        // No scale is set, so this one runs with the default of 0 and needs no attribute data.
        cAttributeFFScaleModelToViewTransform collapse;
        EXPECT_EQ(collapse.DynamicStateFlags(), 1u);
        collapse.ApplyDynamicState(Context(device), part);
        const float attributes[1] = {2.0f};
        part.partData = attributes;
        cAttributeFFScaleModelToViewTransform doubled;
        // Offset 0 is a real binding to the first float, not a mark for a constant. The scale is
        // therefore 2 and the constant 0 is not used.
        doubled.SetScale(cFloatParam(0.0f, 0));
        doubled.ApplyDynamicState(Context(device), part);
        const auto& set = device.state.modelTransforms;
        ASSERT_EQ(set.size(), 2u);
        // The scale acts before the translation: 1 * 2 + 1 = 3 for x and 1 * 2 + 3 = 5 for z. In
        // the other order x would be (1 + 1) * 2 = 4. The transform changes the point in place, so
        // each set gets a fresh one.
        nVXNumerics::cVector3f p(1.0f, 1.0f, 1.0f);
        set[0].ImplTransformH1(p);
        EXPECT_EQ(p[0], 1.0f);
        EXPECT_EQ(p[1], 2.0f);
        EXPECT_EQ(p[2], 3.0f) << "scale 0 collapses the model to its origin";
        nVXNumerics::cVector3f q(1.0f, 1.0f, 1.0f);
        set[1].ImplTransformH1(q);
        EXPECT_EQ(q[0], 3.0f);
        EXPECT_EQ(q[2], 5.0f);
    });
}

TEST(VXSGAttributeControllers, MaterialOfConstantsOnceAndOneAttributeMakesItDynamic) {
    InChild([](cRecordingDevice& device) {
        cAttributeFFMaterial material;
        material.SetDiffuse(Constant3(1.0f, 0.5f, 0.25f), cFloatParam(0.75f));
        material.SetSpecularPower(cFloatParam(8.0f));
        EXPECT_FALSE(material.IsAttributeDriven());
        EXPECT_EQ(material.DynamicStateFlags(), 0u);
        material.ApplyStateForStateBlock(&device.state, {});
        auto set = device.state.All<nVXGraphic4::cFFMaterial>(nVXGraphic4::kFFMaterial);
        ASSERT_EQ(set.size(), 1u);
        // Material colours are stored alpha first, so element 0 is the separate alpha parameter
        // and element 3 is blue.
        EXPECT_EQ(set[0]->diffuse[0], 0.75f);
        EXPECT_EQ(set[0]->diffuse[3], 0.25f);
        // Ambient and specular were not set and show their defaults: white ambient, and black
        // specular with alpha 1.
        EXPECT_EQ(set[0]->ambient[1], 1.0f);
        EXPECT_EQ(set[0]->specular[0], 1.0f);
        EXPECT_EQ(set[0]->specular[1], 0.0f);
        EXPECT_EQ(set[0]->power, 8.0f);

        device.state.Clear();
        const float attributes[2] = {0.0f, 16.0f};
        cAttributeFFMaterial driven;
        driven.SetDiffuse(Constant3(1.0f, 0.5f, 0.25f), cFloatParam(0.75f));
        // The power is bound to the second float, 16. This single binding moves the whole material
        // from the state block to the per-part call, constant diffuse included.
        driven.SetSpecularPower(cFloatParam(8.0f, 4));
        driven.SetShapeColorBinding(0);
        EXPECT_TRUE(driven.IsAttributeDriven());
        EXPECT_EQ(driven.DynamicStateFlags(), 1u);
        driven.ApplyStateForStateBlock(&device.state, {});
        EXPECT_TRUE(device.state.Kinds().empty());
        cKJAutoRefCount<cShapeColorNode> shape(new cShapeColorNode());
        shape->color = nVXNumerics::cVector4f(0.5f, 0.5f, 0.5f, 0.5f);
        cRenderableInfo info;
        info.node = shape;
        cGeomPartRenderInfo part;
        part.partData = attributes;
        part.renderable = &info;
        driven.ApplyDynamicState(Context(device), part);
        // Fetched again because the clear and the new call have replaced the records the earlier
        // list referred to.
        set = device.state.All<nVXGraphic4::cFFMaterial>(nVXGraphic4::kFFMaterial);
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0]->power, 16.0f);
        // Diffuse red is 1 * 0.5. The ambient check reads element 0, which shows that the shape
        // colour scales alpha as well as the colour channels.
        EXPECT_EQ(set[0]->diffuse[1], 0.5f);
        EXPECT_EQ(set[0]->ambient[0], 0.5f);
        EXPECT_EQ(set[0]->emissive[0], 1.0f) << "emission is not scaled";
    });
}

TEST(VXSGAttributeControllers, EqualFieldsHashAlike) {
    cAttributeFFTextureMatrix a;
    cAttributeFFTextureMatrix b;
    a.SetTranslation(Constant2(0.25f, 0.5f));
    b.SetTranslation(Constant2(0.25f, 0.5f));
    // Every object here is initialised before it is hashed or compared, and a null device is
    // enough for these controllers to validate.
    EXPECT_TRUE(a.InitDeviceResourcesAndValidate(nullptr, {}, true, false));
    EXPECT_TRUE(b.InitDeviceResourcesAndValidate(nullptr, {}, true, false));
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_TRUE(a.IsEqualTo(&b));
    cAttributeFFTextureMatrix c;
    // Differs from the first matrix in the second translation component only, so the comparison
    // has to look at the parameter values and not just at which ones were set.
    c.SetTranslation(Constant2(0.25f, 0.75f));
    EXPECT_TRUE(c.InitDeviceResourcesAndValidate(nullptr, {}, true, false));
    EXPECT_FALSE(a.IsEqualTo(&c));
    // Two separate objects left at their defaults must hash alike, so nothing particular to one
    // object, such as its address, may enter the hash.
    cAttributeColorScalar s1;
    cAttributeColorScalar s2;
    EXPECT_TRUE(s1.InitDeviceResourcesAndValidate(nullptr, {}, true, false));
    EXPECT_TRUE(s2.InitDeviceResourcesAndValidate(nullptr, {}, true, false));
    EXPECT_EQ(s1.Hash(), s2.Hash());
    cAttributeFFMaterial m1;
    cAttributeFFMaterial m2;
    EXPECT_TRUE(m1.InitDeviceResourcesAndValidate(nullptr, {}, true, false));
    EXPECT_TRUE(m2.InitDeviceResourcesAndValidate(nullptr, {}, true, false));
    EXPECT_TRUE(m1.IsEqualTo(&m2));
}

// The matrix of the one texture-matrix state a call set, and the transform type's count.
struct tTextureState {
    std::vector<float> m;
    // -1 means that no transform-type state was recorded. It must stay distinct from 0, which a
    // controller can really set.
    int count = -1;
    int projected = -1;
};

// Takes the last state of each kind and copies the sixteen floats, so the result stays valid after
// the device state is cleared. If no matrix was recorded, m is empty and must not be indexed.
tTextureState TextureState(const cRecordingDeviceState& state) {
    tTextureState result;
    const auto matrices = state.All<nVXGraphic4::cFFTextureMatrixState>(nVXGraphic4::kFFTextureMatrixState);
    const auto types =
        state.All<nVXGraphic4::cFFTextureTransformTypeState>(nVXGraphic4::kFFTextureTransformTypeState);
    if (!matrices.empty()) {
        result.m.assign(matrices.back()->matrix.Elements(), matrices.back()->matrix.Elements() + 16);
    }
    if (!types.empty()) {
        result.count = types.back()->count;
        result.projected = types.back()->projected;
    }
    return result;
}

TEST(VXSGAttributeControllers, TextureMatrixWithOnlyAStageSetsNothing) {
    InChild([](cRecordingDevice& device) {
        cAttributeFFTextureMatrix matrix;
        // A stage number only says where a matrix would go. With the matrix still the identity and
        // no reordering there is nothing to send, either in the block or per part.
        matrix.SetStage(3);
        EXPECT_EQ(matrix.DynamicStateFlags(), 0u);
        matrix.ApplyStateForStateBlock(&device.state, {});
        EXPECT_TRUE(device.state.Kinds().empty());
    });
}

TEST(VXSGAttributeControllers, TextureMatrixTranslationScaleAndOrder) {
    InChild([](cRecordingDevice& device) {
        cAttributeFFTextureMatrix translation;
        translation.SetStage(1);
        translation.SetTranslation(Constant2(0.25f, 0.5f));
        EXPECT_EQ(translation.DynamicStateFlags(), 0u);
        translation.ApplyStateForStateBlock(&device.state, {});
        // The kinds are listed in the order they were set: matrix first here, while the per-part
        // path further down sets the transform type first.
        EXPECT_EQ(device.state.Kinds(), (std::vector<uint8_t>{nVXGraphic4::kFFTextureMatrixState,
                                                              nVXGraphic4::kFFTextureTransformTypeState}));
        tTextureState state = TextureState(device.state);
        // The matrix is stored by rows and the translation sits in the third column, elements 2
        // and 6, because a two-component texture coordinate is extended with a 1 in third place.
        // The count of 2 matches those two components.
        EXPECT_EQ(state.m[2], 0.25f);
        EXPECT_EQ(state.m[6], 0.5f);
        EXPECT_EQ(state.m[0], 1.0f);
        EXPECT_EQ(state.count, 2);
        EXPECT_EQ(state.projected, 0);
        EXPECT_EQ(device.state.All<nVXGraphic4::cFFTextureMatrixState>(nVXGraphic4::kFFTextureMatrixState)[0]
                      ->stage,
                  1u);

        device.state.Clear();
        cAttributeFFTextureMatrix scale;
        scale.SetScale(cFloatParam(2.0f));
        // The uniform and the per-axis scale multiply: 2 * 1 = 2 for u and 2 * 3 = 6 for v.
        scale.SetScalev(Constant2(1.0f, 3.0f));
        scale.ApplyStateForStateBlock(&device.state, {});
        state = TextureState(device.state);
        EXPECT_EQ(state.m[0], 2.0f);
        EXPECT_EQ(state.m[5], 6.0f);

        // Order 0x1023 swaps the first two groups of four.
        device.state.Clear();
        cAttributeFFTextureMatrix swapped;
        swapped.SetTranslation(Constant2(0.25f, 0.5f));
        // Each hexadecimal digit, read from the left, names the source row for one row of the
        // result. 1, 0, 2, 3 puts {0, 1, 0.5, 0} ahead of {1, 0, 0.25, 0} and leaves the last two
        // rows in place.
        swapped.SetSourceComponentOrder(0x1023);
        swapped.ApplyStateForStateBlock(&device.state, {});
        state = TextureState(device.state);
        EXPECT_EQ((std::vector<float>(state.m.begin(), state.m.begin() + 8)),
                  (std::vector<float>{0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.25f, 0.0f}));

        // An identity with a reordering is still set.
        device.state.Clear();
        cAttributeFFTextureMatrix orderOnly;
        orderOnly.SetSourceComponentOrder(0x1023);
        orderOnly.ApplyStateForStateBlock(&device.state, {});
        // Row 0 is now row 1 of the identity, {0, 1, 0, 0}, so the 1 has moved to element 1.
        EXPECT_EQ(TextureState(device.state).m[1], 1.0f);
    });
}

TEST(VXSGAttributeControllers, TextureMatrixEvaluation) {
    tTextureMatrix3 p;
    cAttributeFFTextureMatrix quarter;
    // The angle is given in full turns, so 0.25 is 90 degrees. The half angle is then 45 degrees,
    // which makes the diagonal term cos² - sin² = 0 and the other 2 sin cos = 1. Only the size of
    // that second term is checked, not the direction of the turn.
    quarter.SetRot(cFloatParam(0.25f));
    quarter.Eval(p, nullptr);
    // A quarter turn: the rotation of the half-angle quaternion about z.
    EXPECT_NEAR(p.Elements()[0], 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(p.Elements()[1]), 1.0f, 1e-6f);
    EXPECT_NEAR(p.Elements()[8], 1.0f, 1e-6f);

    // A zero rotation axis is the identity rotation (times the scale).
    cAttributeFFTextureMatrix zeroAxis;
    zeroAxis.SetRot3(cFloatParam(0.3f), Constant3(0.0f, 0.0f, 0.0f));
    zeroAxis.SetScale(cFloatParam(2.0f));
    zeroAxis.Eval(p, nullptr);
    for (int i = 0; i < 9; ++i) {
        // Elements 0, 4 and 8 are the diagonal of the 3 x 3 matrix. The uniform scale reaches all
        // three, and no NaN may appear from normalising an axis of length zero.
        EXPECT_EQ(p.Elements()[i], i % 4 == 0 ? 2.0f : 0.0f) << i;
    }

    cAttributeFFTextureMatrix inverse;
    inverse.SetTranslation(Constant2(0.25f, 0.5f));
    inverse.SetInverse(true);
    inverse.Eval(p, nullptr);
    // The inverse of a pure translation is its negation, found in the third column of the 3 x 3
    // matrix, elements 2 and 5.
    EXPECT_FLOAT_EQ(p.Elements()[2], -0.25f);
    EXPECT_FLOAT_EQ(p.Elements()[5], -0.5f);

    // Attribute-driven translation.
    const float attributes[3] = {9.0f, 0.125f, 0.375f};
    cAttributeFFTextureMatrix driven;
    // Offset 4 skips the 9, so the pair 0.125 and 0.375 is read. The zero constants would have
    // left the translation empty.
    driven.SetTranslation(cVector2Param(tParamVector2(0.0f, 0.0f), 4));
    EXPECT_TRUE(driven.IsAttributeDriven());
    driven.Eval(p, attributes);
    EXPECT_EQ(p.Elements()[2], 0.125f);
    EXPECT_EQ(p.Elements()[5], 0.375f);
}

TEST(VXSGAttributeControllers, TextureMatrixSourcePaths) {
    InChild([](cRecordingDevice& device) {
        cRenderContext context = Context(device);
        context.cameraToClip = nVXNumerics::cSqMatrixCreate<4>::Identity();
        for (int i = 0; i < 16; ++i) {
            // Sixteen different values, so a transposed or misplaced element shows up in the
            // comparison.
            context.cameraToClip.Elements()[i] = static_cast<float>(i + 1);
        }
        context.cameraToGlobal.SetTranslation(nVXNumerics::cVector3f(5.0f, 6.0f, 7.0f));

        // SetInverse alone: P is the identity but the parameters are applied, leaving M unchanged.
        cAttributeFFTextureMatrix clip;
        // Source 4 uses the context's cameraToClip. That matrix is known only when drawing, so the
        // controller is dynamic and adds nothing to the block, even without attribute data.
        clip.SetSourceTransform(4);
        clip.SetInverse(true);
        EXPECT_EQ(clip.DynamicStateFlags(), 1u);
        clip.ApplyStateForStateBlock(&device.state, {});
        EXPECT_TRUE(device.state.Kinds().empty());
        clip.ApplyDynamicState(context, {});
        EXPECT_EQ(device.state.Kinds(), (std::vector<uint8_t>{nVXGraphic4::kFFTextureTransformTypeState,
                                                              nVXGraphic4::kFFTextureMatrixState}));
        tTextureState state = TextureState(device.state);
        EXPECT_EQ(state.m,
                  std::vector<float>(context.cameraToClip.Elements(), context.cameraToClip.Elements() + 16));
        // All four components are needed here, with the projected flag set so that the division by
        // the last one takes place.
        EXPECT_EQ(state.count, 4);
        EXPECT_EQ(state.projected, 1);

        device.state.Clear();
        cAttributeFFTextureMatrix global;
        // Source 1 uses cameraToGlobal, which is affine, so three components are enough.
        global.SetSourceTransform(1);
        global.SetInverse(true);
        EXPECT_EQ(global.DynamicStateFlags(), 1u);
        global.ApplyDynamicState(context, {});
        state = TextureState(device.state);
        const nVXNumerics::cSqMatrix4f expected = context.cameraToGlobal.AsMatrix();
        EXPECT_EQ(state.m, std::vector<float>(expected.Elements(), expected.Elements() + 16));
        EXPECT_EQ(state.count, 3);

        device.state.Clear();
        cAttributeFFTextureMatrix unknown;
        unknown.SetSourceTransform(9);
        EXPECT_EQ(unknown.DynamicStateFlags(), 1u);
        unknown.ApplyDynamicState(context, {});
        // A source number the controller does not know still sets a transform type, with count 0,
        // which turns the texture transform off for the stage. -1 would mean that nothing had been
        // set.
        EXPECT_EQ(TextureState(device.state).count, 0);

        // Orient to camera, straight ahead: d x z = 0.
        device.state.Clear();
        nVXCompGeom::cAffineTransform ahead;
        ahead.SetTranslation(nVXNumerics::cVector3f(0.0f, 0.0f, 4.0f));
        cGeomPartRenderInfo part;
        part.transform = &ahead;
        cAttributeFFTextureMatrix orient;
        orient.SetSourceTransform(3);
        EXPECT_EQ(orient.DynamicStateFlags(), 1u);
        orient.ApplyDynamicState(context, part);
        state = TextureState(device.state);
        // The cross product has no length here. Its row must come out as zeros; dividing by that
        // length would give NaN and fail the comparison.
        EXPECT_EQ(state.m[0], 0.0f);
        // The part is 4 units away but the entry is 1, so the distance does not enter the matrix.
        EXPECT_EQ(state.m[6], 1.0f);
        EXPECT_EQ(state.m[8], 0.0f);
        EXPECT_EQ(state.count, 3);

        device.state.Clear();
        // This call receives the device state but no render context, so the matrix cannot be the
        // cameraToClip filled in above: element 11 would be 12 there and is -0.1 here. The count
        // stays 4, as in the drawing path.
        clip.ApplyDynamicStateForValidation(&device.state, {});
        state = TextureState(device.state);
        EXPECT_EQ(state.m[11], -0.1f);
        EXPECT_EQ(state.m[13], 1.0f);
        EXPECT_EQ(state.count, 4);
    });
}

} // namespace
