// The smooth camera's identity, its reset state, its settings and what the camera script gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "family/cameras/QVCameraDefinition.h"
#include "family/cameras/tests/QVCameraSmoothTestSupport.h"
#include "testing/VXRefBalance.h"
#include "testing/VXTestEffects.h"

namespace {

using namespace nQVSmoothCameraTest;

// Adds nothing of its own to cSmoothFixture; it gives the suite the controller's name. GoogleTest
// builds a new fixture object for each TEST_F, so services and logs changed by one test do not
// reach the next through fixture members.
class QVCameraSmoothKivos1Controller : public cSmoothFixture {};

// Every smoothed quantity with its period and minimum change, in one list.
struct LerpState {
    const char* name;
    // The lerp's mDuration, an unsigned count. Script values are floats and are converted on their
    // way here.
    uint32_t period;
    float minimumChange;
    // Kept beside the plain minimum change and has to move with it: 0.05 goes with 0.0025, 0.2
    // with 0.04. Setting one without the other would make the two disagree about when a value has
    // arrived.
    float squaredMinimumChange;
};

// A template because the lerps differ in value type (scalars, and vectors for the centre of
// interest and key translation) while the tuning fields under mLerp have the same names. The
// numbers are copied, so the result is a snapshot and has to be taken again after the controller
// changes.
template <class Lerp> LerpState StateOf(const char* name, Lerp& lerp) {
    return {name, lerp.mLerp.mDuration, lerp.mLerp.mMinimumStep, lerp.mLerp.mMinimumSquaredStep};
}

// The order is part of the contract: the reset test compares this list by index with its own
// table. A lerp added here needs a row at the same position there.
std::vector<LerpState> AllLerps(tSmooth& c) {
    return {StateOf("heading", c.HeadingLerp()),  StateOf("distance", c.DistanceLerp()),
            StateOf("near", c.NearClipLerp()),    StateOf("far", c.FarClipLerp()),
            StateOf("fov", c.FOVLerp()),          StateOf("pitch blend", c.PitchBlendLerp()),
            StateOf("coi", c.COILerp()),          StateOf("key rotation", c.KeyRotationLerp()),
            StateOf("key zoom", c.KeyZoomLerp()), StateOf("key translation", c.KeyTranslationLerp())};
}

// Each row asks for one interface id and compares the raw pointer, then checks that exactly one
// reference was added.
TEST_F(QVCameraSmoothKivos1Controller, MadeByItsClassItAnswersItsFourIdentitiesWithAReferenceEach) {
    cKJAutoRefCount<tSmooth> controller = Make();
    ASSERT_NE(controller, nullptr);
    // With several base classes one object has several addresses, so the count is read through one
    // fixed interface pointer for the whole test.
    auto* unknown = static_cast<cIQVCameraSmoothKivos1Controller*>(controller);
    const uint32_t before = vx::testing::CurrentRefs(unknown);
    struct Case {
        uint32_t iid;
        void* expected;
    };
    // The static_casts matter: each yields the address of that particular base subobject. A
    // QueryInterface that returned the right object through the wrong base would hand callers a
    // wrong vtable, and the comparison of void pointers catches it.
    const Case cases[] = {
        {0xEAF75329, static_cast<cIQVCameraSmoothKivos1Controller*>(controller)},
        {0x452294AA, static_cast<cIVXMessageTarget2*>(controller)},
        {0xE98B2F57, static_cast<cIVXMessageTarget*>(controller)},
        {0x4DDFFA06, static_cast<tSmooth*>(controller)},
        {0xCAF06982, static_cast<cIQVCameraGenericController*>(controller)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iid));
        void* out = nullptr;
        ASSERT_TRUE(controller->QueryInterface(c.iid, &out));
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(vx::testing::CurrentRefs(unknown), before + 1);
        // Gives back the reference QueryInterface took. Without it the second row would find
        // before + 2 and the final balance check would fail.
        controller->Release();
    }
    // A known id with nowhere to store the pointer must fail, and so must an unknown id with a
    // valid pointer. The count compared afterwards shows that neither failure leaks a reference.
    EXPECT_FALSE(controller->QueryInterface(0xEAF75329, nullptr));
    void* out = nullptr;
    EXPECT_FALSE(controller->QueryInterface(0x12345678, &out));
    EXPECT_EQ(vx::testing::CurrentRefs(unknown), before);
}

// Checks the two-step start: after construction the tables are empty and the lerps carry neutral
// tuning, and Init then fills in the defaults. Code that uses a controller before Init sees no
// zoom levels and no headings.
TEST_F(QVCameraSmoothKivos1Controller, TheConstructorLeavesItInertAndInitResetsIt) {
    cKJAutoRefCount<tSmooth> controller = Make();
    ASSERT_NE(controller, nullptr);
    // Before Init the lerps all share period 10 and a minimum change of 0; the separate values per
    // quantity in the table further down come from Init.
    for (const LerpState& lerp : AllLerps(*controller)) {
        SCOPED_TRACE(lerp.name);
        EXPECT_EQ(lerp.period, 10u);
        EXPECT_EQ(lerp.minimumChange, 0.0f);
    }
    EXPECT_EQ(controller->NumZoomLevels(), 0u);
    EXPECT_TRUE(controller->Orientations().empty());
    EXPECT_EQ(controller->ViewSlope(), 0.0f);
    EXPECT_EQ(controller->DeadZone(), 0.0f);
    EXPECT_TRUE(controller->AdjustableCameraPitch());
    EXPECT_EQ(controller->EffectsManager(), nullptr);

    ASSERT_TRUE(controller->Init());
    // The current distance starts at 0, not at the 56 of zoom level 0, so tests that need a camera
    // on the curve set the distance themselves.
    EXPECT_EQ(controller->CurrentDistance(), 0.0f);
    // Angles are in radians: 0.7853982 is 45 degrees for the heading, and the field of view of
    // 0.5235988 below is 30 degrees.
    EXPECT_EQ(controller->CurrentHeading(), 0.7853982f);
    EXPECT_EQ(controller->DesiredHeading(), 0.7853982f);
    EXPECT_EQ(controller->FOV(), 0.5235988f);
    EXPECT_EQ(controller->CurrentNearClip(), 1.0f);
    EXPECT_EQ(controller->CurrentFarClip(), 100.0f);
    EXPECT_EQ(controller->PitchBlend(), 0.5f);
    // Distances run from far to near, so level 0 is the farthest view and level 4 the nearest. The
    // field of view list pairs with it by index.
    EXPECT_EQ(controller->ZoomDistances(), (std::vector<float>{56, 40, 20, 15, 10}));
    EXPECT_EQ(controller->ZoomFOVs(),
              (std::vector<float>{0.56199604f, 0.49916416f, 0.40142572f, 0.38920841f, 0.38048175f}));
    EXPECT_EQ(controller->ZoomLevel(), 0u);
    ASSERT_EQ(controller->Orientations().size(), 8u);
    // The first heading is 10 degrees and the last 325, both stored in radians. The current
    // heading of 45 degrees above is therefore not the heading at index 0.
    EXPECT_FLOAT_EQ(controller->Orientations().front(), 0.17453292f);
    EXPECT_FLOAT_EQ(controller->Orientations().back(), 5.6723199f);
    EXPECT_EQ(controller->OrientationIndex(), 0u);
    EXPECT_EQ(controller->ViewSlope(), 0.6f);
    EXPECT_EQ(controller->WheelScaling(), 2.0f);
    EXPECT_EQ(controller->DeadZone(), 1.0f);
    EXPECT_TRUE(controller->NearClips().empty());
    EXPECT_TRUE(controller->MinPitches().empty());
    EXPECT_EQ(controller->CurrentSubject(), cVector3f(0.0f));
    // Reset leaves the slots invalid, which is what makes a later restore from an unused slot do
    // nothing.
    for (uint32_t slot = 0; slot < tSmooth::kSavedPositionCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(controller->SavedPosition(slot).mValid);
        EXPECT_EQ(controller->SavedPosition(slot).mReserved1, -1);
        EXPECT_EQ(controller->SavedPosition(slot).mReserved2, -1);
    }
    // Same order as AllLerps. The camera quantities take short periods of 7 or 8 with a minimum
    // change of 0.01; the three keyboard ramps take 20 and 0.05.
    const std::vector<LerpState> expected = {
        {"heading", 8, 0.01f, 0.0001f},   {"distance", 7, 0.01f, 0.0001f},
        {"near", 7, 0.01f, 0.0001f},      {"far", 7, 0.01f, 0.0001f},
        {"fov", 7, 0.01f, 0.0001f},       {"pitch blend", 7, 0.01f, 0.0001f},
        {"coi", 7, 0.01f, 0.0001f},       {"key rotation", 20, 0.05f, 0.0025f},
        {"key zoom", 20, 0.05f, 0.0025f}, {"key translation", 20, 0.05f, 0.0025f}};
    const std::vector<LerpState> actual = AllLerps(*controller);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(actual[i].period, expected[i].period);
        EXPECT_FLOAT_EQ(actual[i].minimumChange, expected[i].minimumChange);
        EXPECT_FLOAT_EQ(actual[i].squaredMinimumChange, expected[i].squaredMinimumChange);
    }
    EXPECT_EQ(controller->KeyRotationSpeed(), 5.0f);
    EXPECT_EQ(controller->KeyZoomSpeed(), 5.0f);
    EXPECT_EQ(controller->KeyZoomScale(), 1.0f);
    EXPECT_EQ(controller->KeyTranslationSpeed(), 0.0f);
    // The message servers keep a reference to an initialised controller, so dropping the smart
    // pointer alone would not end it; Shutdown makes it leave them.
    EXPECT_TRUE(controller->Shutdown());
}

// The rows show two treatments of an index out of range: zoom levels clamp to the ends of the
// list, headings wrap around it.
TEST_F(QVCameraSmoothKivos1Controller, SettersWrapAndClampAsTheyShould) {
    cKJAutoRefCount<tSmooth> controller = MakeInitialised();
    struct Case {
        const char* name;
        // Plain function pointers suffice because the lambdas capture nothing; each gets the
        // controller as its argument.
        void (*set)(tSmooth&);
        void (*check)(tSmooth&);
    };
    // Indices arrive unsigned but count as signed. Level 0xFFFFFFFF is -1 and clamps to 0, not to
    // the last level. Headings wrap by the list size of 8: 9 - 8 = 1, -1 + 8 = 7, and -17 + 24 =
    // 7, so several turns below zero still land in range.
    const Case cases[] = {
        {"level -1 is level 0", [](tSmooth& c) { c.SetCurrentZoomLevel(0xFFFFFFFF); },
         [](tSmooth& c) { EXPECT_EQ(c.ZoomLevel(), 0u); }},
        {"level 9 is the last", [](tSmooth& c) { c.SetCurrentZoomLevel(9); },
         [](tSmooth& c) { EXPECT_EQ(c.ZoomLevel(), 4u); }},
        {"heading 9 of 8 is 1", [](tSmooth& c) { c.SetCurrentDiscreteOrientation(9); },
         [](tSmooth& c) { EXPECT_EQ(c.OrientationIndex(), 1u); }},
        {"heading -1 is the last", [](tSmooth& c) { c.SetCurrentDiscreteOrientation(0xFFFFFFFF); },
         [](tSmooth& c) { EXPECT_EQ(c.OrientationIndex(), 7u); }},
        {"heading -17 of 8 is 7",
         [](tSmooth& c) { c.SetCurrentDiscreteOrientation(static_cast<uint32_t>(-17)); },
         [](tSmooth& c) { EXPECT_EQ(c.OrientationIndex(), 7u); }},
        {"edges 0.5 + 0.5 are refused", [](tSmooth& c) { c.SetEdgeConstraints(0.5f, 0.1f, 0.5f, 0.1f); },
         [](tSmooth& c) { EXPECT_TRUE(c.EdgeConstraints().empty()); }},
        {"edges below 1 are kept", [](tSmooth& c) { c.SetEdgeConstraints(0.4f, 0.1f, 0.5f, 0.8f); },
         [](tSmooth& c) {
             // The first and third values are opposite edges, as are the second and fourth, and
             // each pair has to leave room between them: 0.4 + 0.5 and 0.1 + 0.8 both give 0.9.
             // The row before gives 0.5 + 0.5 = 1, which leaves none, so the whole set is refused.
             EXPECT_EQ(c.EdgeConstraints(), (std::vector<float>{0.4f, 0.1f, 0.5f, 0.8f}));
         }},
        {"pitches in degrees become radians", [](tSmooth& c) { c.SetPitchAngles({10.0f}, {45.0f}); },
         [](tSmooth& c) {
             // Exact equality holds only because the expected value is the same float product; the
             // literals below are compared with a tolerance.
             EXPECT_EQ(c.MinPitches(), (std::vector<float>{10.0f * 0.017453292f}));
             EXPECT_FLOAT_EQ(c.MinPitches()[0], 0.17453292f);
             EXPECT_FLOAT_EQ(c.MaxPitches()[0], 0.7853981f);
         }},
        {"a short maximum list pairs the minimum with itself",
         [](tSmooth& c) {
             // The second minimum has no partner in the maximum list. It becomes its own maximum,
             // so pitch at that level is fixed at 20 degrees and both lists keep the same length.
             c.SetPitchAngles({10.0f, 20.0f}, {45.0f});
         },
         [](tSmooth& c) {
             EXPECT_EQ(c.MaxPitches().size(), 2u);
             EXPECT_FLOAT_EQ(c.MaxPitches()[1], 20.0f * 0.017453292f);
         }},
        {"an empty distance list changes nothing", [](tSmooth& c) { c.SetZoomLevels({}, {1.0f}); },
         [](tSmooth& c) {
             // The field of view list passed along is dropped too: both tables stay at five
             // entries, where applying it alone would leave one entry for five distances.
             EXPECT_EQ(c.NumZoomLevels(), 5u);
             EXPECT_EQ(c.ZoomFOVs().size(), 5u);
         }},
        {"zoom and spin durations set the periods",
         [](tSmooth& c) {
             c.SetZoomDuration(3);
             c.SetSpinDuration(4);
         },
         [](tSmooth& c) {
             // The zoom duration reaches distance and both clip planes, but the field of view
             // keeps its period of 7. The spin duration reaches only the heading among the lerps
             // checked here.
             EXPECT_EQ(c.DistanceLerp().mLerp.mDuration, 3u);
             EXPECT_EQ(c.NearClipLerp().mLerp.mDuration, 3u);
             EXPECT_EQ(c.FarClipLerp().mLerp.mDuration, 3u);
             EXPECT_EQ(c.FOVLerp().mLerp.mDuration, 7u);
             EXPECT_EQ(c.HeadingLerp().mLerp.mDuration, 4u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one controller, so Reset clears what the previous row set. Without it the
        // kept edge constraints or the shortened periods would carry over into later rows.
        controller->Reset();
        c.set(*controller);
        c.check(*controller);
    }
    // A new level or heading ends continuous zoom and free heading alike.
    controller->SetZoomLevels({30.0f, 5.0f}, {});
    // Unlike an empty distance list, an empty field of view list beside real distances is applied:
    // it clears the old table, whose five entries would no longer match two levels.
    EXPECT_EQ(controller->NumZoomLevels(), 2u);
    EXPECT_TRUE(controller->ZoomFOVs().empty());
}

// The controller holds one reference to its subject from SetSubject until another subject, or
// null, replaces it. The count is compared before, during and after.
TEST_F(QVCameraSmoothKivos1Controller, TrackingOffForgetsTheTrackedNodeAndTheSubjectIsHeld) {
    cKJAutoRefCount<tSmooth> controller = MakeInitialised();
    cKJAutoRefCount<nVXSceneGraph::cViewerRefNode> subject = MakeViewer();
    // Picks one base of the viewer node, so that the pointer given to the controller and the one
    // whose count is read are the same.
    auto* node = static_cast<nVXSceneGraph::cICompositionTreeNode*>(subject);
    const uint32_t before = vx::testing::CurrentRefs(node);
    controller->SetSubject(node, "bone", 3);
    EXPECT_EQ(vx::testing::CurrentRefs(node), before + 1);
    controller->SetTracking(true);
    EXPECT_TRUE(controller->Tracking());
    controller->SetTracking(false);
    EXPECT_FALSE(controller->Tracking());
    EXPECT_EQ(controller->TrackedNode(), nullptr);
    // A null subject is the way to release the node; afterwards the count must be back at its
    // starting value.
    controller->SetSubject(nullptr, nullptr, 0);
    EXPECT_EQ(vx::testing::CurrentRefs(node), before);
}

// Each row fills a blank spec and applies it to a freshly initialised controller, so whatever the
// row leaves out must still show the Init defaults.
TEST_F(QVCameraSmoothKivos1Controller, TheCameraSpecAppliesOnlyWhatTheScriptSet) {
    struct Case {
        const char* name;
        void (*fill)(cQVCameraSpec&);
        void (*check)(tSmooth&);
    };
    const Case cases[] = {
        {"defaultminchange retunes every lerp",
         [](cQVCameraSpec& s) { s.mNamedParams[QVCameraParamKey("DefaultMinChange")] = 0.2f; },
         [](tSmooth& c) {
             // One named parameter overrides the minimum change of the lerps in the list, keyboard
             // ramps included, and the square follows: 0.2 gives 0.04.
             for (const LerpState& lerp : AllLerps(c)) {
                 SCOPED_TRACE(lerp.name);
                 EXPECT_FLOAT_EQ(lerp.minimumChange, 0.2f);
                 EXPECT_FLOAT_EQ(lerp.squaredMinimumChange, 0.04f);
             }
         }},
        {"a ramp's steps without its minimum change change nothing",
         [](cQVCameraSpec& s) { s.mNamedParams[QVCameraParamKey("keyboardzoomlerpsteps")] = 3.0f; },
         [](tSmooth& c) {
             // Steps and minimum change count only as a pair. With the steps alone the ramp keeps
             // both its defaults, 20 and 0.05.
             EXPECT_EQ(c.KeyZoomLerp().mLerp.mDuration, 20u);
             EXPECT_FLOAT_EQ(c.KeyZoomLerp().mLerp.mMinimumStep, 0.05f);
         }},
        {"a ramp's pair applies, names in any case",
         [](cQVCameraSpec& s) {
             // The fraction is cut off, not rounded: 3.7 steps become a period of 3.
             // QVCameraParamKey is applied to names in mixed, upper and lower case here, and the
             // controller finds them all.
             s.mNamedParams[QVCameraParamKey("KeyboardRotationLerpSteps")] = 3.7f;
             s.mNamedParams[QVCameraParamKey("KEYBOARDROTATIONLERPMINCHANGE")] = 0.5f;
             s.mNamedParams[QVCameraParamKey("keyboardrotationspeed")] = 9.0f;
             s.mNamedParams[QVCameraParamKey("subjecttrackingdeadzonemagnitude")] = 4.0f;
             s.mNamedParams[QVCameraParamKey("KeyboardZoomScale")] = 0.25f;
         },
         [](tSmooth& c) {
             EXPECT_EQ(c.KeyRotationLerp().mLerp.mDuration, 3u);
             EXPECT_FLOAT_EQ(c.KeyRotationLerp().mLerp.mMinimumStep, 0.5f);
             EXPECT_EQ(c.KeyRotationSpeed(), 9.0f);
             EXPECT_EQ(c.DeadZone(), 4.0f);
             EXPECT_EQ(c.KeyZoomScale(), 0.25f);
         }},
        {"clip and pitch lists without distances keep the tables",
         [](cQVCameraSpec& s) {
             // The distance list is the gate for the tables paired with it by level. Clips,
             // pitches and fields of view given without distances are ignored, since nothing says
             // which levels they belong to.
             s.mNearClips = {2.0f};
             s.mFarClips = {3.0f};
             s.mMinPitches = {10.0f};
             s.mMaxPitches = {20.0f};
             s.mFOVs = {0.5f};
         },
         [](tSmooth& c) {
             EXPECT_EQ(c.NumZoomLevels(), 5u);
             EXPECT_TRUE(c.NearClips().empty());
             EXPECT_TRUE(c.MinPitches().empty());
             EXPECT_EQ(c.ZoomFOVs().size(), 5u);
         }},
        {"distances bring their tables and default level",
         [](cQVCameraSpec& s) {
             // With distances present the lists of equal length are taken together, and the
             // default index then selects a level in the new table, so 1 means the distance 20.
             s.mZoomDistances = {30.0f, 20.0f, 10.0f};
             s.mFOVs = {0.5f, 0.4f, 0.3f};
             s.mDefaultZoomIndex = 1;
             s.mNearClips = {1.0f, 2.0f, 3.0f};
             s.mFarClips = {10.0f, 20.0f, 30.0f};
             s.mMinPitches = {10.0f, 20.0f, 30.0f};
             s.mMaxPitches = {40.0f, 50.0f, 60.0f};
         },
         [](tSmooth& c) {
             EXPECT_EQ(c.ZoomDistances(), (std::vector<float>{30.0f, 20.0f, 10.0f}));
             EXPECT_EQ(c.ZoomLevel(), 1u);
             EXPECT_EQ(c.FarClips(), (std::vector<float>{10.0f, 20.0f, 30.0f}));
             EXPECT_FLOAT_EQ(c.MaxPitches()[2], 60.0f * 0.017453292f);
         }},
        {"unset numbers keep the defaults",
         [](cQVCameraSpec& s) {
             // Zero or negative numbers count as not set. An edge list needs four values, so three
             // are ignored as well.
             s.mViewSlope = 0.0f;
             s.mWheelScaling = -1.0f;
             s.mZoomDuration = 0;
             s.mEdgeConstraints = {0.1f, 0.1f, 0.1f};
         },
         [](tSmooth& c) {
             EXPECT_EQ(c.ViewSlope(), 0.6f);
             EXPECT_EQ(c.WheelScaling(), 2.0f);
             EXPECT_EQ(c.DistanceLerp().mLerp.mDuration, 7u);
             EXPECT_TRUE(c.EdgeConstraints().empty());
         }},
        {"set numbers apply",
         [](cQVCameraSpec& s) {
             s.mViewSlope = 0.8f;
             s.mWheelScaling = 3.0f;
             s.mZoomDuration = 5;
             s.mSpinDuration = 6;
             s.mEdgeConstraints = {0.1f, 0.2f, 0.3f, 0.4f};
             // Two headings replace the default eight, and the default index 1 refers to this new
             // list. Script headings are taken as they are, while script pitches are converted
             // from degrees.
             s.mOrientations = {0.0f, 1.0f};
             s.mDefaultOrientationIndex = 1;
         },
         [](tSmooth& c) {
             EXPECT_EQ(c.ViewSlope(), 0.8f);
             EXPECT_EQ(c.WheelScaling(), 3.0f);
             EXPECT_EQ(c.DistanceLerp().mLerp.mDuration, 5u);
             EXPECT_EQ(c.HeadingLerp().mLerp.mDuration, 6u);
             EXPECT_EQ(c.EdgeConstraints().size(), 4u);
             EXPECT_EQ(c.Orientations(), (std::vector<float>{0.0f, 1.0f}));
             EXPECT_EQ(c.OrientationIndex(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each row keeps the parameters of one spec from mixing with those of
        // the next.
        cKJAutoRefCount<tSmooth> controller = MakeInitialised();
        cQVCameraSpec definition;
        c.fill(definition);
        controller->SetCameraSpec(definition);
        c.check(*controller);
    }
}

// A script's ramp period becomes an unsigned count: a value the count cannot hold refuses the pair with a
// warning, instead of a conversion whose result is undefined; the largest that fits still applies.
TEST_F(QVCameraSmoothKivos1Controller, RampValuesOutsideTheirFieldsAreRefusedWithAWarning) {
    struct Case {
        const char* name;
        float steps;
        float change;
        // Whether the pair as a whole takes effect; one bad value refuses both.
        bool applies;
    };
    const float nan = std::nanf("");
    // The limit is 2 to the 32nd, 4294967296, the first value an unsigned 32-bit count cannot
    // hold. Floats of this size lie 256 apart, so the largest one below it is 4294967040. Zero is
    // a legal period.
    const Case cases[] = {
        {"negative", -1.0f, 0.5f, false},
        {"not a number", nan, 0.5f, false},
        {"beyond 32 bits", 4294967296.0f, 0.5f, false},
        {"infinite", INFINITY, 0.5f, false},
        {"a minimum change that is not a number", 3.0f, nan, false},
        {"zero", 0.0f, 0.5f, true},
        {"the largest count a float gives", 4294967040.0f, 0.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<tSmooth> controller = MakeInitialised();
        cQVCameraSpec definition;
        definition.mNamedParams[QVCameraParamKey("keyboardzoomlerpsteps")] = c.steps;
        definition.mNamedParams[QVCameraParamKey("keyboardzoomlerpminchange")] = c.change;
        // Empties the log just before the call, so a warning found afterwards can come only from
        // this row.
        mLogging.Clear();
        controller->SetCameraSpec(definition);
        const auto& lerp = controller->KeyZoomLerp().mLerp;
        if (c.applies) {
            // The cast is made only on this branch: converting a negative, infinite or NaN float
            // to an unsigned type is undefined in C++.
            EXPECT_EQ(lerp.mDuration, static_cast<uint32_t>(c.steps));
            EXPECT_FLOAT_EQ(lerp.mMinimumStep, 0.5f);
            EXPECT_EQ(mLogging.Logged().find("keyboardzoomlerpsteps"), std::string::npos);
        } else {
            // Both values keep their defaults even when only one was bad: the valid change of 0.5
            // is dropped with bad steps, and the valid 3 steps are dropped with a NaN change.
            EXPECT_EQ(lerp.mDuration, 20u);
            EXPECT_FLOAT_EQ(lerp.mMinimumStep, 0.05f);
            EXPECT_NE(mLogging.Logged().find(
                          "CameraController|Ignored the camera parameters keyboardzoomlerpsteps"),
                      std::string::npos)
                << mLogging.Logged();
        }
    }
}

// Turns a distance into two neighbouring levels and a blend between them over the default
// distances 56, 40, 20, 15, 10. At 30 the levels are 1 and 2 and the blend is (40 - 30) / (40 -
// 20) = 0.5.
TEST_F(QVCameraSmoothKivos1Controller, TheZoomCurveOfTheDefaultDistances) {
    cKJAutoRefCount<tSmooth> controller = MakeInitialised();
    struct Case {
        float distance;
        uint32_t lower;
        uint32_t upper;
        float blend;
    };
    // Past the nearest level both indices are the last one, which has no span to blend across.
    const Case cases[] = {{30, 1, 2, 0.5f}, {56, 0, 1, 0.0f},    {10, 3, 4, 1.0f}, {80, 0, 1, 0.0f},
                          {3, 4, 4, 0.0f},  {17.5f, 2, 3, 0.5f}, {40, 0, 1, 1.0f}};
    // A distance exactly on a level belongs to the span that ends there: 40 gives levels 0 and 1
    // with blend 1, not levels 1 and 2 with blend 0. Beyond the farthest level the result stays at
    // the start of the first span.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Values the function cannot return for five levels, so an output it failed to write shows
        // up.
        uint32_t lower = 99;
        uint32_t upper = 99;
        float blend = -1.0f;
        controller->ZoomInterpolationParamsFromDistanceAlongCurve(&lower, &upper, &blend, c.distance);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
        EXPECT_FLOAT_EQ(blend, c.blend);
    }
    // Distances are clamped to the ends of the curve, 10 and 56; 33 lies between levels and passes
    // unchanged, so it is not snapped to one.
    EXPECT_EQ(controller->ConstrainDistanceAlongCurve(3), 10.0f);
    EXPECT_EQ(controller->ConstrainDistanceAlongCurve(80), 56.0f);
    EXPECT_EQ(controller->ConstrainDistanceAlongCurve(33), 33.0f);

    struct ZoomCase {
        float distance;
        float zoom;
    };
    // Zoom is linear over the whole range regardless of the levels between: at 33 it is (56 - 33)
    // / (56 - 10) = 0.5. It is 0 at the farthest distance, 1 at the nearest, and clamped outside.
    for (const ZoomCase& z : {ZoomCase{56, 0.0f}, ZoomCase{80, 0.0f}, ZoomCase{33, 0.5f}, ZoomCase{10, 1.0f},
                              ZoomCase{2, 1.0f}}) {
        SCOPED_TRACE(z.distance);
        controller->DistanceLerp().SetCurrent(z.distance);
        EXPECT_FLOAT_EQ(controller->Zoom(), z.zoom);
    }
    float nearest = 0.0f;
    float farthest = 0.0f;
    ASSERT_TRUE(controller->ZoomRange(&nearest, &farthest));
    EXPECT_EQ(nearest, 10.0f);
    EXPECT_EQ(farthest, 56.0f);

    // One level, equal neighbours, and a curve whose ends are equal.
    uint32_t lower = 99;
    uint32_t upper = 99;
    float blend = -1.0f;
    // With a single level both indices are 0 and there is no span to divide by, so the blend is 0
    // and Zoom reports 1, fully zoomed in.
    controller->SetZoomLevels({20.0f}, {});
    controller->ZoomInterpolationParamsFromDistanceAlongCurve(&lower, &upper, &blend, 20.0f);
    EXPECT_EQ(lower, 0u);
    EXPECT_EQ(upper, 0u);
    EXPECT_EQ(blend, 0.0f);
    EXPECT_EQ(controller->Zoom(), 1.0f);
    controller->SetZoomLevels({20.0f, 20.0f, 10.0f}, {});
    // At 20 the first span is 20 - 20 = 0 long, and dividing by it would give NaN; 25 lies beyond
    // the farthest level. Both must come out as levels 0 and 1 with blend 0.
    for (float distance : {20.0f, 25.0f}) {
        SCOPED_TRACE(distance);
        controller->ZoomInterpolationParamsFromDistanceAlongCurve(&lower, &upper, &blend, distance);
        EXPECT_EQ(lower, 0u);
        EXPECT_EQ(upper, 1u);
        EXPECT_EQ(blend, 0.0f) << "equal neighbours hold the lower level";
    }
}

// Init looks up the effects manager once the common system is registered, so the test initialises
// one controller before registration and another after it.
TEST_F(QVCameraSmoothKivos1Controller, InitFindsTheEffectsManagerOfTheCommonSystemAndTellsItTheZoom) {
    {
        cKJAutoRefCount<tSmooth> controller = MakeInitialised();
        EXPECT_EQ(controller->EffectsManager(), nullptr) << "no common system, no effects manager";
        // Update has to cope with a missing effects manager and a null second argument.
        controller->Update(50, nullptr);
    }
    // Declared before the common system, which is given its address, so it outlives that object's
    // local reference.
    vx::testing::cTestEffectsManager effects;
    cKJAutoRefCount<vx::testing::cTestCommonSystem> common(new vx::testing::cTestCommonSystem(&effects));
    ASSERT_TRUE(mLogging.Framework().AddSystemService(common));
    {
        cKJAutoRefCount<tSmooth> controller = MakeInitialised();
        EXPECT_EQ(controller->EffectsManager(), static_cast<cIQVEffectsManager*>(&effects));
        // Puts the camera midway between two levels before level 1 is chosen. The order matters:
        // choosing the level afterwards redirects the target to its distance, 40, while the
        // current distance stays at 30.
        controller->DistanceLerp().SetCurrent(30.0f);
        controller->DistanceLerp().SetTarget(30.0f);
        controller->SetCurrentZoomLevel(1);
        controller->Update(0, nullptr);
        // One Update reports exactly one zoom position. The step to 30.01 makes the blend 9.99 /
        // 20 = 0.4995 and the position 2.4995, which the tolerance below allows for.
        ASSERT_EQ(effects.zoomPositions.size(), 1u);
        // Between level 1 (40) and level 2 (20): 1 + 1 + 0.5 at 30, a step of 0.01 closer to 40 after one
        // tick.
        EXPECT_NEAR(effects.zoomPositions[0], 2.5f, 0.001f);
        EXPECT_TRUE(effects.asked.empty()) << "the camera makes no effect";
        // The message server holds the controller until Shutdown; the manager lives on this stack.
        EXPECT_TRUE(controller->Shutdown());
    }
    // The framework must let go of the service before the effects manager on this stack goes out
    // of scope.
    mLogging.Framework().RemoveSystemService(common);
}

// The block is a flag set and cleared by messages on the first server; the ramps themselves are
// zeroed in the next Update, not when the message arrives.
TEST_F(QVCameraSmoothKivos1Controller, ModalWindowsBlockTheKeyboardRampsUntilTheyEnd) {
    cKJAutoRefCount<tSmooth> controller = MakeInitialised();
    cVXMessage start{tSmooth::kModalStartMessage};
    mFirstServer->MessageSend(start);
    EXPECT_TRUE(controller->ModalBlock());
    // The ramp is given both a current value and a target, so the checks can tell a full stop from
    // a ramp that merely heads for zero.
    controller->KeyRotationLerp().SetTarget(5.0f);
    controller->KeyRotationLerp().SetCurrent(2.0f);
    controller->KeyTranslationLerp().SetTarget(cVector3f(1.0f, 0.0f, 0.0f));
    controller->Update(50, nullptr);
    EXPECT_EQ(controller->KeyRotationLerp().Target(), 0.0f);
    EXPECT_EQ(controller->KeyRotationLerp().Current(), 0.0f);
    EXPECT_EQ(controller->KeyTranslationLerp().Target(), cVector3f(0.0f));
    cVXMessage end{tSmooth::kModalEndMessage};
    mFirstServer->MessageSend(end);
    EXPECT_FALSE(controller->ModalBlock());
    controller->KeyZoomLerp().SetTarget(5.0f);
    controller->Update(50, nullptr);
    EXPECT_EQ(controller->KeyZoomLerp().Target(), 5.0f) << "no modal window, the ramp stays";
    // Focus changes stop the ramps whatever they say.
    controller->SetFocus(true);
    // Gaining focus clears the target as well, so a key held across the change does not keep the
    // camera moving.
    EXPECT_EQ(controller->KeyZoomLerp().Target(), 0.0f);
    // After Shutdown the modal messages no longer reach it.
    EXPECT_TRUE(controller->Shutdown());
    // Sends the same start message that set the flag earlier; it stays false because the
    // controller has left the server.
    mFirstServer->MessageSend(start);
    EXPECT_FALSE(controller->ModalBlock());
}

// Shows the accelerator types the generic controller registers on activation.
class cObservedSmooth : public tSmooth {
public:
    // Reads the inherited protected event set and returns it by reference, so the test sees the
    // live set before and after Init.
    const std::set<uint32_t>& AcceleratorTypes() const { return mAcceleratorEvents.MessageTypes(); }

protected:
    // Protected, so the object cannot live on the stack or be deleted directly; its life ends
    // through its reference count.
    ~cObservedSmooth() override = default;
};

TEST_F(QVCameraSmoothKivos1Controller, InitAddsTheTwentyOneAcceleratorMessages) {
    cKJAutoRefCount<cObservedSmooth> controller(new cObservedSmooth());
    EXPECT_TRUE(controller->AcceleratorTypes().empty());
    ASSERT_TRUE(controller->Init());
    // Comparing whole sets ignores order but catches a missing type as well as an additional one.
    // Adding an accelerator to the controller means adding its id here.
    const std::set<uint32_t> expected = {
        0xCCA298C4, 0x2CA298E9, 0x6D41F7AB, 0xAD41F8D8, 0xED409660, 0xED40965A, 0x0CA29915,
        0x4CA2991E, 0x0CA29916, 0x4CA2991F, 0x4CA2994F, 0x8CA29985, 0xACA299BB, 0x2CA299BD,
        0x4CA29940, 0x8CA29986, 0xACA299BC, 0x2CA299BE, 0xACA2982A, 0xCCA29895, 0x6DD2FA03};
    EXPECT_EQ(controller->AcceleratorTypes(), expected);
    EXPECT_TRUE(controller->Shutdown());
}

// A saved position records the camera's current values, and restoring sets them as targets, so the
// camera moves there over the following updates.
TEST_F(QVCameraSmoothKivos1Controller, SavedPositionsComeBackAsTargetsAndSlotZeroIsTheExchange) {
    cKJAutoRefCount<tSmooth> controller = MakeInitialised();
    controller->SetCurrentZoomLevel(3);
    controller->SetCurrentDiscreteOrientation(2);
    // Sets the current value, not the target: the saved distance is where the camera is. 15 is
    // also the distance of level 3 in the default table.
    controller->DistanceLerp().SetCurrent(15.0f);
    controller->COILerp().SetCurrent(cVector3f(1.0f, 2.0f, 3.0f));
    controller->SaveCameraPosition(4);
    controller->SaveCameraPosition(7);
    // No slot has the index -1; the call must return without harm, and slot 4 is checked
    // afterwards to hold what was saved.
    controller->SaveCameraPosition(-1);
    // A reference into the controller's own slot, not a copy, so the Reset below changes what it
    // shows.
    const tSavedCameraPosition& saved = controller->SavedPosition(4);
    EXPECT_TRUE(saved.mValid);
    EXPECT_EQ(saved.mZoomLevel, 3);
    EXPECT_EQ(saved.mDistance, 15.0f);
    EXPECT_EQ(saved.mOrientationIndex, 2);
    EXPECT_EQ(saved.mReserved1, -1);

    controller->Reset();
    controller->RestoreCameraPosition(4);
    EXPECT_EQ(controller->ZoomLevel(), 0u) << "Reset invalidated the slot";
    // Copied after Reset invalidated the slot, which is why the fields that matter are filled in
    // again, mValid first.
    tSavedCameraPosition position = saved;
    position.mValid = true;
    position.mZoomLevel = 3;
    position.mDistance = 15.0f;
    position.mOrientationIndex = 2;
    position.mCOI = cVector3f(1.0f, 2.0f, 3.0f);
    // A negative heading is brought into one turn: -1 becomes 2 pi - 1, about 5.283 radians.
    position.mHeading = -1.0f;
    controller->SetSavedCamera(position);
    EXPECT_EQ(controller->ZoomLevel(), 3u);
    EXPECT_EQ(controller->OrientationIndex(), 2u);
    EXPECT_EQ(controller->DistanceLerp().Target(), 15.0f);
    EXPECT_EQ(controller->DesiredSubject(), cVector3f(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(controller->DesiredHeading(), 2.0f * kPi - 1.0f, 1e-5f);
    // Reset put the current distance at 0 and restoring touched only the target, now 15.
    EXPECT_EQ(controller->CurrentDistance(), 0.0f) << "the camera glides to a restored position";
    const tSavedCameraPosition& exchange = controller->GetSavedCamera();
    EXPECT_TRUE(exchange.mValid);
    EXPECT_EQ(exchange.mZoomLevel, 3);
}

} // namespace
