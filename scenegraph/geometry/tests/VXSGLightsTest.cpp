/*
 * Checks the seven kinds of light: identity, range, irradiance, change events, stored blocks,
 * cloning and attributes. Standard lights are built with simple values so that the expected
 * numbers can be worked out by hand: the range is where the falloff brings the radiance down to a
 * cutoff, and a change of a value that matters computes it again. Listening tests attach to a
 * light, compare the events heard since the last look, and detach before the light goes. Storage
 * tests compare raw bytes or write a light and read it into a new one.
 */
#include "scenegraph/geometry/VXSGLightsClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGNodeCloneContext.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/tests/VXSGLightsTestSupport.h"
#include "scenegraph/util/KJSceneGraphDisplayStrings.h"

using namespace nVXSceneGraph;
using nVXSGGeometryTest::cBlockBytes;
using nVXSGLightsTest::ExpectNear;
using nVXSGRecordTest::tBytes;

namespace {

// Makes lights with a radiance of exactly 1 in one channel, so that the expected numbers depend
// only on falloff, cutoff and cone.
class VXSGLights : public nVXSGLightsTest::cLightsFixture {
protected:
    // Diffuse scale 1, colour (1, 0, 0), falloff 0.4.
    cKJAutoRefCount<cPointLight> RedPoint() {
        // The falloff is not set here: 0.4 is what a new light starts with, so a different default
        // would shift most of the numbers below.
        cKJAutoRefCount<cPointLight> light = Make<cPointLight>();
        light->SetDiffuseScale(1.0f);
        light->SetColor({1.0f, 0.0f, 0.0f});
        return light;
    }
    cKJAutoRefCount<cSpotLight> RedSpot(float cone, float penumbra) {
        cKJAutoRefCount<cSpotLight> light = Make<cSpotLight>();
        light->SetDiffuseScale(1.0f);
        light->SetColor({1.0f, 0.0f, 0.0f});
        // The cone is set before the penumbra. For a cone outside the accepted range the penumbra
        // ends up at 0, as the wide light further down shows.
        light->SetConeAngle(cone);
        light->SetConePenumbra(penumbra);
        return light;
    }
};

// The types run from 0 to 6 in table order. The first four kinds are standard lights; the other
// three each have an interface of their own, which the last check in the loop uses to tell them
// apart.
TEST_F(VXSGLights, EachKindAnswersItsTypeClassIdExtensionAndDisplayName) {
    struct Case {
        uint32_t clsid;
        uint32_t type;
        const char* extension;
        const char* display;
        uint32_t iid;
    };
    const Case cases[] = {
        {cAmbientLight::kCLSID, 0, "5al", "ambient", cIStandardLight::kIID},
        {cDirectionalLight::kCLSID, 1, "5dl", "directional", cIStandardLight::kIID},
        {cPointLight::kCLSID, 2, "5pl", "point", cIStandardLight::kIID},
        {cSpotLight::kCLSID, 3, "5sl", "spot", cIStandardLight::kIID},
        {cEnvironmentCubeLight::kCLSID, 4, "5el", "environmentCube", cITextureLight::kIID},
        {cLinearFogLight::kCLSID, 5, "5lf", "linearFog", cILinearFogLight::kIID},
        {cDrawStateLight::kCLSID, 6, "5ds", "drawState", cIDrawStateLight::kIID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        cKJAutoRefCount<cILight> light;
        ASSERT_TRUE(VXCOM()->GetClassObject(c.clsid, cILight::kIID, light.AsPPVoidParam()));
        EXPECT_EQ(light->Type(), c.type);
        EXPECT_STREQ(light->AsISGResource()->NameExtension(), c.extension);
        EXPECT_STREQ(light->AsISGResource()->NameSuffix(), "_lght");
        EXPECT_STREQ(nKJSceneGraph::LightTypeAsDisplayString(light->Type()), c.display);
        EXPECT_EQ(light->AsISGResource()->TypeInfo().typeId, c.clsid);
        EXPECT_TRUE(light->Supports(c.iid));
        EXPECT_TRUE(light->Supports(cILight::kIID));
        void* asKind = nullptr;
        ASSERT_TRUE(light->QueryInterface(c.iid, &asKind));
        // The query added a reference, but asKind is an untyped pointer, so the reference is given
        // back through the light itself. The cast through cILight picks one base path to the
        // unknown interface.
        static_cast<cIVXUnknown*>(static_cast<cILight*>(light.operator->()))->Release();
        EXPECT_EQ(light->AsIStandardLight() != nullptr, c.iid == cIStandardLight::kIID);
    }
}

// The range solves 1 / (1 + 0.4 d²) = cutoff. With a cutoff of one half that is d² = 1 / 0.4 =
// 2.5, so d = 1.5811.
TEST_F(VXSGLights, APointLightRangesAndIrradianceFollowTheCutoff) {
    cKJAutoRefCount<cPointLight> fresh = Make<cPointLight>();
    EXPECT_EQ(fresh->Range(), 0.0f);
    EXPECT_EQ(fresh->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f)), 0.0f);

    cKJAutoRefCount<cPointLight> light = RedPoint();
    ExpectNear(light->Range(), 1.5811388f);
    // At the light itself there is no falloff, which leaves a quarter of the radiance of 1.
    ExpectNear(light->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f)), 0.25f);
    // At distance 1 the quarter is divided by 1 + 0.4, giving 0.17857.
    ExpectNear(light->RepresentativeIrradiance(nVXNumerics::cVector3f(1.0f, 0.0f, 0.0f)), 0.17857143f);
    // 1.6 is just past the range of 1.5811, so the result is exactly 0 and not the small value
    // that the falloff would still give.
    EXPECT_EQ(light->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f, 1.6f, 0.0f)), 0.0f);
    ASSERT_NE(light->IntersectionBound(), nullptr);
    const nVXCompGeom::cBoundingBox box = light->IntersectionBound()->BoundingBox();
    ExpectNear(box.Maximum()[0], 1.5811388f);

    light->SetFalloffRate(0.0f);
    // Without falloff the radiance never drops to the cutoff, so a fixed large range takes the
    // place of a division by zero.
    EXPECT_EQ(light->Range(), 10000.0f);
    light->SetFalloffRate(0.4f);
    light->SetColor({0.5f, 0.0f, 0.0f});
    // A radiance of 0.5 only equals the cutoff at the light itself, so nothing is left to reach
    // and the range is 0.
    EXPECT_EQ(light->Range(), 0.0f);
}

TEST_F(VXSGLights, TheCutoffIsReadAtEveryRecomputationAndABadOneIsOneHalf) {
    cKJAutoRefCount<cPointLight> light = RedPoint();
    Set<AnyFloat32>("lightRadianceRangeCutoff", 0.25f);
    // Changing the setting does not alter a light that already exists; its range is only updated
    // when it is computed again.
    light->ComputeRange();
    // h = 4: sqrt(3 / 0.4).
    ExpectNear(light->Range(), std::sqrt(7.5f));
    // Zero, negative, infinite and not-a-number cutoffs would make the range infinite or
    // meaningless. Each falls back to one half, which gives 1.5811 again.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        SCOPED_TRACE(bad);
        Set<AnyFloat32>("lightRadianceRangeCutoff", bad);
        light->ComputeRange();
        ExpectNear(light->Range(), 1.5811388f);
    }
}

// A range set by hand is not locked: the next change of colour replaces the 5 with the computed
// value. Code that wants its own range must set it last.
TEST_F(VXSGLights, SetRangeInstallsItsOwnRangeUntilTheNextRecomputation) {
    cKJAutoRefCount<cPointLight> light = RedPoint();
    Listen(light);
    light->SetRange(5.0f);
    EXPECT_EQ(light->Range(), 5.0f);
    EXPECT_EQ(light->IntersectionBound()->BoundingBox().Maximum()[0], 5.0f);
    // Both the bound and the light data changed, and the bounds event comes first. Heard also
    // empties its list, so each comparison covers only what happened since the one before.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"BoundsUpdated", "LDAC"}));
    light->SetRange(5.0f);
    EXPECT_TRUE(Heard().empty());
    // Green 1 is as bright as red 1, so the computed range is the same 1.5811 as before SetRange.
    light->SetColor({0.0f, 1.0f, 0.0f});
    ExpectNear(light->Range(), 1.5811388f);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"BoundsUpdated", "LDAC"}));
    StopListening(light);
}

// Setters compare before they store, so an unchanged value sends nothing. An ambient light has no
// bounds and sends only the data event, while a point light whose range may move sends the bounds
// event first.
TEST_F(VXSGLights, TheSameValueTwiceSendsOnceAndColoursAFewUnitsApartAreEqual) {
    cKJAutoRefCount<cAmbientLight> ambient = Make<cAmbientLight>();
    Listen(ambient);
    ambient->SetDiffuseScale(2.0f);
    ambient->SetDiffuseScale(2.0f);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"LDAC"}));
    ambient->SetColor({0.5f, 0.5f, 0.5f});
    EXPECT_EQ(Heard(), (std::vector<std::string>{"LDAC"}));
    // One representable step above 0.5 counts as equal, so rounding noise in a colour does not
    // trigger an update.
    ambient->SetColor({std::nextafter(0.5f, 1.0f), 0.5f, 0.5f});
    EXPECT_TRUE(Heard().empty());
    // Falloff, range and cone mean nothing to an ambient light.
    ambient->SetFalloffRate(3.0f);
    ambient->SetRange(3.0f);
    ambient->SetConeAngle(1.0f);
    ambient->ComputeRange();
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(ambient->Range(), 10000.0f);
    EXPECT_EQ(ambient->FalloffRate(), 0.0f);
    EXPECT_EQ(ambient->IntersectionBound(), nullptr);
    // The colour (0.5, 0.5, 0.5) has length sqrt(0.75), times the scale of 2. The position has no
    // effect, and the quarter used for the other standard lights is not applied.
    ExpectNear(ambient->RepresentativeIrradiance(nVXNumerics::cVector3f(9.0f)), 2.0f * std::sqrt(0.75f));
    StopListening(ambient);

    cKJAutoRefCount<cPointLight> point = RedPoint();
    Listen(point);
    point->SetDiffuseScale(2.0f);
    point->SetDiffuseScale(2.0f);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"BoundsUpdated", "LDAC"}));
    // The name has no influence on the range, so no bounds event precedes the data event here.
    point->SetLightName("lamp");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"LDAC"}));
    StopListening(point);
}

// The colour (0, 3, 4) has length 5; times the scale of 2 that is 10, and a quarter of it is 2.5,
// whatever point or box is asked about.
TEST_F(VXSGLights, ADirectionalLightReachesEverywhereWithAQuarterOfItsColour) {
    cKJAutoRefCount<cDirectionalLight> light = Make<cDirectionalLight>();
    light->SetDiffuseScale(2.0f);
    light->SetColor({0.0f, 3.0f, 4.0f});
    EXPECT_EQ(light->RepresentativeIrradiance(nVXNumerics::cVector3f(100.0f)), 2.5f);
    const nVXCompGeom::cBoundingBox box(nVXCompGeom::cPoint(1.0f, 1.0f, 1.0f), nVXCompGeom::cPoint(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(light->RepresentativeIrradiance(box, nVXCompGeom::cAffineTransform()), 2.5f);
    cIStandardLight::cRadianceInfo info;
    light->RadianceInfo(&info, cGeomPartRenderInfo());
    // The radiance is the colour times the scale, channel by channel, without the quarter that the
    // irradiance applies.
    EXPECT_EQ(info.radiance, (nVXGraphic4::cColorRGB{0.0f, 6.0f, 8.0f}));
    EXPECT_EQ(info.relSpecularScale, 1.0f);
    EXPECT_EQ(info.range, 0.0f);
}

// The cone angle is a full angle: cone 1 lights fully up to 0.5 from the axis, and the penumbra of
// 0.5 widens that to (1 + 0.5) / 2 = 0.75. Between the two the light fades linearly in the cosine.
TEST_F(VXSGLights, ASpotLightLightsItsConeAndItsPenumbra) {
    cKJAutoRefCount<cSpotLight> light = RedSpot(1.0f, 0.5f);
    ExpectNear(light->CosInner(), 0.87758256f);
    // The cosine to the axis is 1 / sqrt(1.25) = 0.894, above the inner 0.8776, so the point is
    // fully lit. With d² = 1.25 the result is 0.25 / (1 + 0.4 * 1.25) = 0.16667.
    ExpectNear(light->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f, 0.5f, -1.0f)), 0.16666667f);
    // The cosine of 0.8 lies between the outer 0.7317 and the inner 0.8776, so (0.8 - 0.7317) /
    // (0.8776 - 0.7317) = 0.468 of the 0.17857 at distance 1 remains.
    ExpectNear(light->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f, 0.6f, -0.8f)), 0.0836117f);
    EXPECT_EQ(light->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f, 0.0f, 1.0f)), 0.0f);
    // At the light's own place there is no direction to compare with the cone, and the answer is
    // 0, unlike the 0.25 of a point light.
    EXPECT_EQ(light->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f)), 0.0f);
    // The cone covers the -z axis from the light to -range.
    const nVXCompGeom::cBoundingBox box = light->IntersectionBound()->BoundingBox();
    ExpectNear(box.Minimum()[2], -light->Range());
    ExpectNear(box.Maximum()[2], 0.0f);
    cIStandardLight::cRadianceInfo info;
    light->RadianceInfo(&info, cGeomPartRenderInfo());
    EXPECT_EQ(info.coneAngle, 1.0f);
    EXPECT_EQ(info.conePenumbra, 0.5f);
    EXPECT_EQ(info.falloffRate, 0.4f);

    cKJAutoRefCount<cSpotLight> wide = RedSpot(-3.0f, 0.5f);
    // A cone of -3 is not accepted as it stands: it becomes a value just below pi, and the
    // penumbra reads 0 although 0.5 was asked for.
    EXPECT_EQ(wide->ConeAngle(), 3.1101768f);
    EXPECT_EQ(wide->ConePenumbra(), 0.0f);
}

// Irradiance over a box is sampled, not integrated: the eight corners are moved by the transform
// and the largest value wins. A spot light adds the centre as a ninth sample.
TEST_F(VXSGLights, TheBoxIrradianceIsTheLargestCornerAndForASpotAlsoTheCentre) {
    cKJAutoRefCount<cPointLight> point = RedPoint();
    nVXCompGeom::cAffineTransform moved;
    moved.SetTranslation(nVXNumerics::cVector3f(-1.0f, 0.0f, 0.0f));
    // Corners at x = 0 and 1 after the move: the nearest corner is the light's own place.
    const nVXCompGeom::cBoundingBox box(nVXCompGeom::cPoint(1.0f, 0.0f, 0.0f), nVXCompGeom::cPoint(2.0f, 0.0f, 0.0f));
    ExpectNear(point->RepresentativeIrradiance(box, moved), 0.25f);
    // A box around the light whose corners are all out of range gives 0.
    const nVXCompGeom::cBoundingBox around(nVXCompGeom::cPoint(-2.0f, -2.0f, -2.0f), nVXCompGeom::cPoint(2.0f, 2.0f, 2.0f));
    // The corners are sqrt(12) = 3.46 from the light, beyond its range of 1.58. The light stands
    // inside the box, yet the result is 0, so a 0 does not prove that the box is unlit.
    EXPECT_EQ(point->RepresentativeIrradiance(around, nVXCompGeom::cAffineTransform()), 0.0f);

    cKJAutoRefCount<cSpotLight> spot = RedSpot(1.0f, 0.5f);
    // Corners off the axis, the centre on it.
    const nVXCompGeom::cBoundingBox wide(nVXCompGeom::cPoint(-1.0f, -1.0f, -1.2f), nVXCompGeom::cPoint(1.0f, 1.0f, -0.8f));
    // The nearest corners are sqrt(1 + 1 + 0.64) = 1.62 away, out of range, so the value can only
    // come from the centre at (0, 0, -1).
    EXPECT_EQ(spot->RepresentativeIrradiance(wide, nVXCompGeom::cAffineTransform()),
              spot->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f, 0.0f, -1.0f)));
    // Rules out that the two sides above agree merely because both are 0.
    EXPECT_GT(spot->RepresentativeIrradiance(wide, nVXCompGeom::cAffineTransform()), 0.0f);
}

TEST_F(VXSGLights, AnEmptyNameIsNullAndStoredEmpty) {
    cKJAutoRefCount<cPointLight> light = RedPoint();
    light->SetLightName("Lamp");
    // Names are stored in lower case, so a lookup with capitals has to be folded first.
    EXPECT_STREQ(light->LightName(), "lamp");
    light->SetLightName("");
    EXPECT_EQ(light->LightName(), nullptr);
    light->SetLightName(nullptr);
    EXPECT_EQ(light->LightName(), nullptr);
    // The block holds an empty text for a missing name, which must come back as null and not as an
    // empty string.
    cKJAutoRefCount<cPointLight> read = RoundTrip(light.operator->());
    EXPECT_EQ(read->LightName(), nullptr);
}

// Spells out the stored layout byte by byte. The resource part appears twice, once directly under
// the standard light and once under cLightT, and a reader has to consume both to stay in step.
TEST_F(VXSGLights, TheStandardBlockHoldsTheResourceBlockTwice) {
    cKJAutoRefCount<cAmbientLight> light = Make<cAmbientLight>();
    light->SetLightName("sun");
    light->SetDiffuseScale(0.5f);
    light->SetColor({0.25f, 0.5f, 1.0f});
    const tBytes written = WrittenBlocks(light);
    cBlockBytes resource;
    resource.TypeInfo("cSGResource", 0, 2).Text("");
    cBlockBytes expected;
    expected.TypeInfo("cAmbientLight", 0xC9C81B9B, 1).TypeInfo("cStandardLightBase", 0, 11);
    expected.bytes.insert(expected.bytes.end(), resource.bytes.begin(), resource.bytes.end());
    expected.TypeInfo("cLightT", 0, 1);
    expected.bytes.insert(expected.bytes.end(), resource.bytes.begin(), resource.bytes.end());
    expected.TypeInfo("cReferentNode", 0, 1).TypeInfo("cObjectGraphNode", 0, 4).Word(0).Text("");
    // The name comes first, then the diffuse scale of 0.5, one value not set in this test, and the
    // three colour channels.
    expected.Text("sun").Float(0.5f).Float(1.0f).Float(0.25f).Float(0.5f).Float(1.0f);
    EXPECT_EQ(written, expected.bytes);
}

// Not every value survives: some are computed again after reading, and fog and draw state lights
// come back with their defaults. Exact comparison is used where the stored float itself returns.
TEST_F(VXSGLights, EveryKindRoundTripsThroughThePersistStreams) {
    cKJAutoRefCount<cAmbientLight> ambient = Make<cAmbientLight>();
    ambient->SetDiffuseScale(0.5f);
    ambient->SetColor({0.2f, 0.4f, 0.6f});
    ambient->SetRelSpecularScale(0.3f);
    ambient->SetLightName("amb");
    cKJAutoRefCount<cAmbientLight> ambientRead = RoundTrip(ambient.operator->());
    EXPECT_EQ(ambientRead->Color(), ambient->Color());
    EXPECT_EQ(ambientRead->DiffuseScale(), 0.5f);
    EXPECT_EQ(ambientRead->RelSpecularScale(), 0.3f);
    EXPECT_STREQ(ambientRead->LightName(), "amb");
    EXPECT_EQ(ambientRead->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f)),
              ambient->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f)));

    cKJAutoRefCount<cDirectionalLight> directional = Make<cDirectionalLight>();
    directional->SetDiffuseScale(1.5f);
    directional->SetColor({1.0f, 1.0f, 0.0f});
    cKJAutoRefCount<cDirectionalLight> directionalRead = RoundTrip(directional.operator->());
    EXPECT_EQ(directionalRead->Color(), directional->Color());
    EXPECT_EQ(directionalRead->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f)),
              directional->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f)));

    // The range read is replaced by the computed one.
    cKJAutoRefCount<cPointLight> point = RedPoint();
    point->SetFalloffRate(0.8f);
    point->SetRange(7.0f);
    cKJAutoRefCount<cPointLight> pointRead = RoundTrip(point.operator->());
    EXPECT_EQ(pointRead->FalloffRate(), 0.8f);
    // With falloff 0.8 the range is sqrt(1 / 0.8) = 1.118, not the 7 that was set before writing.
    ExpectNear(pointRead->Range(), std::sqrt(1.0f / 0.8f));

    cKJAutoRefCount<cSpotLight> spot = RedSpot(0.7f, 0.2f);
    cKJAutoRefCount<cSpotLight> spotRead = RoundTrip(spot.operator->());
    EXPECT_EQ(spotRead->ConeAngle(), 0.7f);
    EXPECT_EQ(spotRead->ConePenumbra(), 0.2f);
    // Equal to the last bit, because both ranges are computed from the same stored inputs.
    EXPECT_EQ(spotRead->Range(), spot->Range());
    EXPECT_EQ(spotRead->CosOuter(), spot->CosOuter());

    cKJAutoRefCount<cEnvironmentCubeLight> cube = Make<cEnvironmentCubeLight>();
    cube->SetColorConstant(2, {0.5f, 0.25f, 0.125f, 1.0f});
    cKJAutoRefCount<cEnvironmentCubeLight> cubeRead = RoundTrip(cube.operator->());
    EXPECT_EQ(cubeRead->ColorConstant(2), (nVXGraphic4::cColorARGB{0.5f, 0.25f, 0.125f, 1.0f}));
    // Only constant 2 was changed; the others must keep white, which shows that the four are not
    // shifted or mixed up.
    EXPECT_EQ(cubeRead->ColorConstant(0), (nVXGraphic4::cColorARGB{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(cubeRead->CubeTexture().IsNullHandle());

    cKJAutoRefCount<cLinearFogLight> fog = Make<cLinearFogLight>();
    fog->SetFogRange(1.0f, 2.0f);
    fog->SetFogColor({0.0f, 0.0f, 0.0f});
    cKJAutoRefCount<cLinearFogLight> fogRead = RoundTrip(fog.operator->());
    // The range of 1 to 2 and the black colour are not in the block, so the new light shows its
    // initial 10, 100 and white.
    EXPECT_EQ(fogRead->LinearFogLightState()->start, 10.0f);
    EXPECT_EQ(fogRead->LinearFogLightState()->end, 100.0f);
    EXPECT_EQ(fogRead->LinearFogLightState()->color, (nVXGraphic4::cColorRGB{1.0f, 1.0f, 1.0f}));

    cKJAutoRefCount<cDrawStateLight> draw = Make<cDrawStateLight>();
    draw->SetCullMode(3);
    draw->SetFillMode(2);
    cKJAutoRefCount<cDrawStateLight> drawRead = RoundTrip(draw.operator->());
    EXPECT_EQ(drawRead->DrawStateLightState()->cullMode, 1u);
    EXPECT_EQ(drawRead->DrawStateLightState()->fillMode, 1u);
}

TEST_F(VXSGLights, AVersionOneEnvironmentCubeBlockKeepsTheDefaultConstants) {
    cKJAutoRefCount<cEnvironmentCubeLight> cube = Make<cEnvironmentCubeLight>();
    tBytes block = WrittenBlocks(cube);
    // Version 1 ends after the texture name: drop the sixteen floats and patch the version.
    block.resize(block.size() - 16 * 4);
    cBlockBytes head;
    head.TypeInfo("cEnvironmentCubeLight", 0x6A97042F, 2);
    // Makes sure that the version really stands where the patch below puts it.
    ASSERT_EQ(tBytes(block.begin(), block.begin() + head.bytes.size()), head.bytes);
    // The version is the last four-byte word of the type info with its low byte first, so writing
    // 1 there turns version 2 into version 1.
    block[head.bytes.size() - 4] = 1;
    cKJAutoRefCount<cEnvironmentCubeLight> read = Make<cEnvironmentCubeLight>();
    read->SetColorConstant(1, {0.0f, 0.0f, 0.0f, 0.0f});
    read->SetColorConstant(1, {1.0f, 1.0f, 1.0f, 1.0f});
    ASSERT_TRUE(ReadBlocks(read, cEnvironmentCubeLight::kCLSID, block));
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read->ColorConstant(i), (nVXGraphic4::cColorARGB{1.0f, 1.0f, 1.0f, 1.0f}));
    }
}

// A write outside 0 to 3 is dropped and a read outside it gives white, so a bad index can neither
// touch memory nor change a valid constant.
TEST_F(VXSGLights, ConstantsOutsideZeroToThreeChangeNothing) {
    cKJAutoRefCount<cEnvironmentCubeLight> cube = Make<cEnvironmentCubeLight>();
    cube->SetColorConstant(4, {0.0f, 0.0f, 0.0f, 0.0f});
    cube->SetColorConstant(-1, {0.0f, 0.0f, 0.0f, 0.0f});
    for (int32_t i : {-1, 0, 1, 2, 3, 4, 1000}) {
        EXPECT_EQ(cube->ColorConstant(i), (nVXGraphic4::cColorARGB{1.0f, 1.0f, 1.0f, 1.0f}));
    }
}

// What a clone carries over differs from what a block stores: a cloned fog light keeps its range,
// which a round trip loses, while a cloned cube light loses its constants, which a round trip
// keeps.
TEST_F(VXSGLights, AClonesCopiesTheStateButACubeCloneKeepsDefaultConstants) {
    cKJAutoRefCount<cSpotLight> spot = RedSpot(1.0f, 0.5f);
    spot->SetLightName("beam");
    Listen(spot);
    cKJAutoRefCount<cILight> clone;
    spot->Clone(kCloneShallow, cILight::kIID, clone.AsPPVoidParam(), nullptr);
    // Cloning reads the source without changing it, so the source's listeners hear nothing.
    EXPECT_TRUE(Heard().empty());
    ASSERT_NE(clone, nullptr);
    const auto* spotClone = dynamic_cast<const cSpotLight*>(clone.operator->());
    ASSERT_NE(spotClone, nullptr);
    EXPECT_EQ(spotClone->Range(), spot->Range());
    EXPECT_EQ(spotClone->CosOuter(), spot->CosOuter());
    EXPECT_STREQ(spotClone->LightName(), "beam");
    EXPECT_EQ(spotClone->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f, 0.5f, -1.0f)),
              spot->RepresentativeIrradiance(nVXNumerics::cVector3f(0.0f, 0.5f, -1.0f)));
    StopListening(spot);

    cKJAutoRefCount<cEnvironmentCubeLight> cube = Make<cEnvironmentCubeLight>();
    cube->SetColorConstant(0, {0.0f, 0.5f, 0.5f, 0.5f});
    cKJAutoRefCount<cILight> cubeClone;
    cube->Clone(kCloneShallow, cITextureLight::kIID, cubeClone.AsPPVoidParam(), nullptr);
    ASSERT_NE(cubeClone, nullptr);
    // Back to white and not the value set on the source; a caller that needs the constants has to
    // set them again on the clone.
    EXPECT_EQ(dynamic_cast<cEnvironmentCubeLight*>(cubeClone.operator->())->ColorConstant(0),
              (nVXGraphic4::cColorARGB{1.0f, 1.0f, 1.0f, 1.0f}));

    cKJAutoRefCount<cLinearFogLight> fog = Make<cLinearFogLight>();
    fog->SetFogRange(3.0f, 4.0f);
    cKJAutoRefCount<cILight> fogClone;
    fog->Clone(kCloneShallow, cILight::kIID, fogClone.AsPPVoidParam(), nullptr);
    EXPECT_EQ(dynamic_cast<cLinearFogLight*>(fogClone.operator->())->LinearFogLightState()->end, 4.0f);
}

TEST_F(VXSGLights, AStandardLightReportsTheReferentsAttributesAndOneMore) {
    // The behaviour type's own two attributes (ConnectionChanged, AttributeInfosUpdated) count here too.
    cKJAutoRefCount<cLinearFogLight> fog = Make<cLinearFogLight>();
    cKJAutoRefCount<cPointLight> light = Make<cPointLight>();
    // Compares with a fog light and not with a fixed number, so attributes added to the shared
    // base types do not break the test.
    EXPECT_EQ(light->NumAttributes(), fog->NumAttributes() + 1);
    for (uint32_t id : {0x7B54C99Cu, 0x1D05597Bu, 0xDD041F30u, 0x69F75EBAu}) {
        EXPECT_EQ(light->AttributeInfo(id).id, id);
    }
    // This is the one attribute that a standard light adds; a light without it answers with id 0,
    // as for an unknown attribute.
    EXPECT_EQ(fog->AttributeInfo(0x69F75EBA).id, 0u);
    const nVXEvent::cAttributeInfo info = light->AttributeInfo(0x69F75EBA);
    EXPECT_EQ(info.count, 1u);
    EXPECT_EQ(info.eventTypeID, 0x7B256782u);
    EXPECT_EQ(info.type, nVXEvent::cAttributeInfo::kNotification);
    EXPECT_EQ(light->AttributeInfo(0x12345678).id, 0u);
}

} // namespace
