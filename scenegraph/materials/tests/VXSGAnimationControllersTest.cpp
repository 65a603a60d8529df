// The animation controllers over a recording device state (waveforms, the animated alpha, texture
// matrices to stages and constant registers, the flip-book tiles) and the notification controller over
// a real second-generation message server.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/KJMessage2Standard.h"
#include "framework/KJUnknown.h"
#include "framework/VXMessageServer2.h"
#include "scenegraph/materials/VXSGAnimationControllers.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/tests/VXSGControllerTestSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"

using namespace nVXSceneGraph;
using namespace nVXSGControllerTest;

namespace {

// The returned holder owns the new object, so a controller lives as long as the test's local that
// keeps it.
template <class T> cKJAutoRefCount<T> Make() {
    return cKJAutoRefCount<T>(new T());
}

// The context keeps pointers into `device`, so the device must outlive it. `time` goes into
// frameValue, the value the controllers animate by; passing it explicitly makes each expected
// result exact instead of dependent on a clock.
cRenderContext Context(cRecordingDevice& device, float time) {
    cRenderContext context;
    context.device = &device;
    context.deviceState = &device.state;
    context.frameValue = time;
    return context;
}

// The 3 x 3 matrix of the one fixed-function texture matrix recorded for `stage` (elements 0 to 2, 4 to
// 6 and 8 to 10 of the 4 x 4), after checking its transform type (two coordinates, not projected) and
// that the rest of the 4 x 4 is the identity's.
std::vector<float> StageMatrix(const cRecordingDeviceState& state, uint32_t stage) {
    // The records are fetched by kind, so this works only when the device state holds the output
    // of a single apply. Tests that apply twice to one device clear the state in between.
    const auto types = state.All<nVXGraphic4::cFFTextureTransformTypeState>(nVXGraphic4::kFFTextureTransformTypeState);
    const auto matrices = state.All<nVXGraphic4::cFFTextureMatrixState>(nVXGraphic4::kFFTextureMatrixState);
    EXPECT_EQ(types.size(), 1u);
    EXPECT_EQ(matrices.size(), 1u);
    EXPECT_EQ(state.Kinds().front(), nVXGraphic4::kFFTextureTransformTypeState) << "the type comes first";
    // The checks above are EXPECTs because ASSERT cannot be used in a function that returns a
    // value. This early return keeps the indexing below in range, and the empty vector then fails
    // the caller's size comparison.
    if (types.size() != 1 || matrices.size() != 1) {
        return {};
    }
    EXPECT_EQ(types[0]->stage, stage);
    EXPECT_EQ(types[0]->count, 2);
    EXPECT_EQ(types[0]->projected, 0);
    EXPECT_EQ(matrices[0]->stage, stage);
    const float* e = matrices[0]->matrix.Elements();
    EXPECT_EQ((std::vector<float>{e[3], e[7], e[11], e[12], e[13], e[14], e[15]}),
              (std::vector<float>{0, 0, 0, 0, 0, 0, 1}));
    // The fourth element of each row is dropped. In the nine values returned, the translation sits
    // at indices 2 and 5, which is where the expected tables below put their offsets.
    return {e[0], e[1], e[2], e[4], e[5], e[6], e[8], e[9], e[10]};
}

// A size mismatch leaves this helper before the loop can index past the end of `actual`; the
// calling test goes on. The tolerance absorbs rounding from the sine, the rotation and fractions
// such as 1/3.
void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "element " << i;
    }
}

const std::vector<float> kIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Ties together three things that must agree for a class: the id its CLSID function returns, the
// interfaces its created object answers, and its entry in the MaterialsClasses table.
TEST(VXSGAnimationControllers, FactoriesAndRows) {
    struct {
        cIVXUnknown* (*create)();
        uint32_t (*clsid)();
        uint32_t expected;
        uint32_t iid;
        uint32_t row;
    } const factories[] = {
        {VXCOM_nVXSceneGraph_CreatecAnimColorScalarAlpha, VXCOM_nVXSceneGraph_cAnimColorScalarAlphaCLSID, 0x9CB89AB9,
         0xFCB89AB2, 66},
        {VXCOM_nVXSceneGraph_CreatecAnimatedTextureMatrix, VXCOM_nVXSceneGraph_cAnimatedTextureMatrixCLSID,
         0x1C992C0E, 0xBC992C0A, 68},
        {VXCOM_nVXSceneGraph_CreatecAnimatedTiledTexture, VXCOM_nVXSceneGraph_cAnimatedTiledTextureCLSID, 0x7CA91C19,
         0xFCA91C0C, 69},
        {VXCOM_nVXSceneGraph_CreatecShaderControllerNotify, VXCOM_nVXSceneGraph_cShaderControllerNotifyCLSID,
         0x2C4CC940, 0x2C4CC946, 70},
    };
    for (const auto& factory : factories) {
        SCOPED_TRACE(factory.row);
        EXPECT_EQ(factory.clsid(), factory.expected);
        cKJAutoRefCount<cIVXUnknown> made(factory.create());
        cKJAutoRefCount<cIShaderController> controller;
        EXPECT_TRUE(made->QueryInterface(factory.iid, controller.AsPPVoidParam()));
        void* implementation = nullptr;
        // The implementation answers the id one above its interface's, for example 0xFCB89AB3
        // beside 0xFCB89AB2.
        EXPECT_TRUE(made->QueryInterface(factory.iid + 1, &implementation));
        bool found = false;
        for (const tClassEntry& entry : MaterialsClasses()) {
            // Id, row and factory must match within the same entry, so two classes with swapped
            // rows or factories fail even though each value still occurs somewhere in the table.
            found = found || (entry.clsid == factory.expected && entry.row == factory.row &&
                              entry.create == factory.create);
        }
        EXPECT_TRUE(found) << std::hex << factory.expected;
    }
}

// The expected values follow from x, the fractional part of rate * t + phase. Sawtooth is x
// itself, triangular is |1 - 2x|, and sine is 0.5 + 0.5 sin(2 pi x). With rate 2, phase 0.25 and t
// 1 the sum is 2.25, so sawtooth gives 0.25. A time of -0.25 gives 0.75, which means the fraction
// is taken downwards and not towards zero. A waveform value outside the three named ones gives 0.
TEST(VXSGAnimationControllers, Waveforms) {
    struct {
        tWaveformType waveform;
        float rate;
        float phase;
        float t;
        float expected;
    } const cases[] = {
        {kTriangular, 1, 0, 0.0f, 1.0f},  {kTriangular, 1, 0, 1.0f, 1.0f},   {kTriangular, 1, 0, 0.5f, 0.0f},
        {kTriangular, 1, 0, 0.25f, 0.5f}, {kSawtooth, 1, 0, 0.0f, 0.0f},     {kSawtooth, 1, 0, 0.75f, 0.75f},
        {kSawtooth, 1, 0, 1.0f, 0.0f},    {kSawtooth, 2, 0.25f, 1.0f, 0.25f}, {kSawtooth, 1, 0, -0.25f, 0.75f},
        {kSine, 1, 0, 0.0f, 0.5f},        {kSine, 1, 0, 0.25f, 1.0f},        {kSine, 1, 0, 0.75f, 0.0f},
        {static_cast<tWaveformType>(3), 1, 0, 0.3f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "waveform " << c.waveform << " t " << c.t);
        EXPECT_NEAR(WaveformValue(c.waveform, c.rate, c.phase, c.t), c.expected, 1e-6f);
    }
}

TEST(VXSGAnimationControllers, AlphaFollowsTheWaveformWithTheColour) {
    auto alpha = Make<cAnimColorScalarAlpha>();
    EXPECT_EQ(alpha->DynamicStateFlags(), 1u);
    // The alpha of 40 must not show up in any result: the waveform supplies alpha and the colour
    // supplies just the other three channels.
    alpha->SetColor({10, 20, 30, 40});
    alpha->SetAnim(1.0f, 0.0f, 0.0f, 1.0f, kSine);
    struct {
        // With ends 0 and 1 the sine is 0.5 at time 0, which becomes the byte 128. At a quarter
        // period it is 1, giving 255, and at three quarters it is 0.
        float t;
        uint8_t alpha;
    } const cases[] = {{0.0f, 128}, {0.25f, 255}, {0.75f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        cRecordingDevice device;
        alpha->ApplyDynamicState(Context(device, c.t), {});
        const auto scalars = device.state.All<nVXGraphic4::cColorScalarState>(nVXGraphic4::kColorScalarState);
        ASSERT_EQ(scalars.size(), 1u);
        EXPECT_EQ(Bytes(scalars[0]->color), (nVXGraphic4::cColorARGBPacked{10, 20, 30, c.alpha}));
    }
}

// Rotation and scale work about an origin that starts at (0.5, 0.5), so each also produces an
// offset of origin minus the transformed origin. In the quarter turn, sawtooth at 0.25 between 0
// and 1 gives 0.25 of a full turn. That turn takes (0.5, 0.5) to (-0.5, 0.5), which leaves the
// offset (1, 0).
TEST(VXSGAnimationControllers, TextureMatrixComponents) {
    struct {
        const char* name;
        void (*configure)(cAnimatedTextureMatrix&);
        float t;
        std::vector<float> expected;
    } const cases[] = {
        {"all rates 0", [](cAnimatedTextureMatrix&) {}, 3.7f, kIdentity3},
        {"quarter turn about the origin",
         [](cAnimatedTextureMatrix& m) { m.SetRotation(1.0f, 0.0f, 0.0f, 1.0f, kSawtooth); }, 0.25f,
         {0, -1, 1, 1, 0, 0, 0, 0, 1}},
        {"scale 2 to 2 is one half about the origin",
         [](cAnimatedTextureMatrix& m) {
             // Equal ends make the scale 2 whatever the waveform returns. The matrix holds the
             // reciprocal 0.5, and keeping the centre fixed gives the offset 0.5 - 0.5 * 0.5 =
             // 0.25 on both axes.
             m.SetScale(1.0f, 0.0f, tAnimVector2(2.0f, 2.0f), tAnimVector2(2.0f, 2.0f), kSine);
         },
         0.3f, {0.5f, 0, 0.25f, 0, 0.5f, 0.25f, 0, 0, 1}},
        {"scale about another origin",
         [](cAnimatedTextureMatrix& m) {
             // The reciprocals are 0.25 and 2. With the origin moved to (1, 0) the x offset is 1 -
             // 0.25 = 0.75, and the y offset stays 0 because the origin's y is 0.
             m.SetScale(1.0f, 0.0f, tAnimVector2(4.0f, 0.5f), tAnimVector2(4.0f, 0.5f), kTriangular);
             m.SetOrigin(tAnimVector2(1.0f, 0.0f));
         },
         0.0f, {0.25f, 0, 0.75f, 0, 2.0f, 0, 0, 0, 1}},
        {"a zero scale stores a zero reciprocal",
         [](cAnimatedTextureMatrix& m) {
             // The x reciprocal is stored as 0 instead of dividing by zero, so x collapses to the
             // origin's 0.5. The y scale of 1 leaves y unchanged.
             m.SetScale(1.0f, 0.0f, tAnimVector2(0.0f, 1.0f), tAnimVector2(0.0f, 1.0f), kSawtooth);
         },
         0.5f, {0, 0, 0.5f, 0, 1, 0, 0, 0, 1}},
        {"translation swings between its ends",
         [](cAnimatedTextureMatrix& m) {
             // Sawtooth is 0.25 here, so x is 0 + 0.25 * 2 = 0.5 and y is 1 + 0.25 * 2 = 1.5.
             m.SetTranslation(1.0f, 0.0f, tAnimVector2(0.0f, 1.0f), tAnimVector2(2.0f, 3.0f), kSawtooth);
         },
         0.25f, {1, 0, 0.5f, 0, 1, 1.5f, 0, 0, 1}},
        {"translation then rotation: T x R",
         [](cAnimatedTextureMatrix& m) {
             // This case fixes the order of composition. The point (0, 0) is first moved to (1, 0)
             // and then turned to (0, 1), which is the expected offset. Rotating first would leave
             // the offset at (1, 0).
             m.SetTranslation(1.0f, 0.0f, tAnimVector2(1.0f, 0.0f), tAnimVector2(1.0f, 0.0f), kSawtooth);
             // Both ends are a quarter turn, so the rotation applies even at time 0, where the
             // sawtooth is 0.
             m.SetRotation(1.0f, 0.0f, 0.25f, 0.25f, kSawtooth);
             // An origin at zero removes the offset that rotation would add, so what remains comes
             // from the order of the two steps.
             m.SetOrigin(tAnimVector2(0.0f, 0.0f));
         },
         0.0f, {0, -1, 0, 1, 0, 1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller per case keeps the settings of one `configure` from leaking into the
        // next.
        auto matrix = Make<cAnimatedTextureMatrix>();
        // For the fixed-function target the second argument is the texture stage, and StageMatrix
        // checks the same 3 in both recorded states.
        matrix->SetTargetTypeAndData(kFixedFunction, 3);
        c.configure(*matrix);
        cRecordingDevice device;
        matrix->ApplyDynamicState(Context(device, c.t), {});
        ExpectNear(StageMatrix(device.state, 3), c.expected);
    }
}

// The two constant registers a texture matrix writes: (M0, M1, M2, 0), (M3, M4, M5, 0).
TEST(VXSGAnimationControllers, TextureMatricesIntoConstantRegisters) {
    struct {
        tAnimatedTextureMatrixTarget target;
        int file;
    } const targets[] = {{kVSConstants, cRecordingDeviceState::kVertexFloatFile},
                         {kPSConstants, cRecordingDeviceState::kPixelFloatFile}};
    for (const auto& target : targets) {
        SCOPED_TRACE(target.target);
        auto tiles = Make<cAnimatedTiledTexture>();
        // For the constant targets the second argument is the first register to write.
        tiles->SetTargetTypeAndData(target.target, 8);
        cRecordingDevice device;
        std::vector<float>& file = device.state.floats[target.file == cRecordingDeviceState::kVertexFloatFile ? 0 : 1];
        // The fill of 7 tells written floats from untouched ones, including the zeros the
        // controller must store in the fourth component of each register.
        file.assign(file.size(), 7.0f);
        tiles->ApplyDynamicState(Context(device, 5.5f), {});
        // Both registers go out in one request of two registers starting at 8, and to the file
        // that belongs to the target.
        EXPECT_EQ(device.state.constantCalls,
                  (std::vector<cRecordingDeviceState::tConstantCall>{{target.file, 8, 2}}));
        EXPECT_TRUE(device.state.Kinds().empty());
        // Register 8 starts at float 32 and the two registers end before float 40. The window from
        // 28 to 44 adds one register on each side, which must still hold 7. At time 5.5 the
        // default 4 x 4 tiles show frame 5, column 1 and row 1, hence both offsets of 0.25.
        EXPECT_EQ(std::vector<float>(file.begin() + 28, file.begin() + 44),
                  (std::vector<float>{7, 7, 7, 7, 0.25f, 0, 0.25f, 0, 0, 0.25f, 0.25f, 0, 7, 7, 7, 7}));
    }
    // An unknown target writes nothing; a refused range is not written through.
    for (const bool refuse : {false, true}) {
        auto matrix = Make<cAnimatedTextureMatrix>();
        // Register 0 is used so that the check below reads the first float of the file. An
        // unconfigured matrix is the identity, whose first element is 1, so a write would replace
        // the 0 found there.
        matrix->SetTargetTypeAndData(refuse ? kVSConstants : static_cast<tAnimatedTextureMatrixTarget>(3), 0);
        cRecordingDevice device;
        device.state.refuseConstants = refuse;
        matrix->ApplyDynamicState(Context(device, 1.0f), {});
        EXPECT_TRUE(device.state.Kinds().empty());
        EXPECT_EQ(device.state.floats[0][0], 0.0f);
    }
}

// The frame is speed * t rounded down, then taken modulo the number of tiles. Its column is frame
// mod tilesX and its row is frame / tilesX, each divided by its tile count to give the offset. For
// 2 x 2 tiles at speed 2 and time 1.5 the frame is 3, so column 1 and row 1 give offsets of 0.5.
TEST(VXSGAnimationControllers, FlipBookTiles) {
    struct {
        int tilesX;
        int tilesY;
        float speed;
        float t;
        std::vector<float> expected;
    } const cases[] = {
        {4, 4, 1.0f, 5.5f, {0.25f, 0, 0.25f, 0, 0.25f, 0.25f, 0, 0, 1}},
        {4, 4, 1.0f, 16.0f, {0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 1}},
        // Frame -1 as unsigned: 4294967295 mod 16 is 15, mod 12 is 3.
        {4, 4, 1.0f, -0.5f, {0.25f, 0, 0.75f, 0, 0.25f, 0.75f, 0, 0, 1}},
        {4, 3, 1.0f, -0.5f, {0.25f, 0, 0.75f, 0, 1.0f / 3.0f, 0, 0, 0, 1}},
        {2, 2, 2.0f, 1.5f, {0.5f, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0, 1}},
        // Counts below 1 count as 1.
        {0, 0, 1.0f, 7.0f, kIdentity3},
        {-3, 2, 1.0f, 3.0f, {1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tilesX << " x " << c.tilesY << " at " << c.t);
        auto tiles = Make<cAnimatedTiledTexture>();
        tiles->SetTiles(c.tilesX, c.tilesY);
        tiles->SetFlipSpeed(c.speed);
        cRecordingDevice device;
        tiles->ApplyDynamicState(Context(device, c.t), {});
        // No target was set, so this also pins the default: the fixed-function matrix of stage 0.
        ExpectNear(StageMatrix(device.state, 0), c.expected);
    }
}

TEST(VXSGAnimationControllers, TextureAnimationsValidateAtTimeTen) {
    auto tiles = Make<cAnimatedTiledTexture>();
    cRecordingDevice device;
    // Validation receives a device state and no render context, so there is no frame time to read
    // and the controllers use a fixed time of 10.
    tiles->ApplyDynamicStateForValidation(&device.state, {});
    // Frame 10 of 4 x 4: column 2, row 2.
    ExpectNear(StageMatrix(device.state, 0), {0.25f, 0, 0.5f, 0, 0.25f, 0.5f, 0, 0, 1});

    auto matrix = Make<cAnimatedTextureMatrix>();
    // At time 10 the rate 0.05 puts the sawtooth at 0.5, halfway between the ends, which gives the
    // offset (0.5, 1). A rate of 1 would land on a whole period and give 0, hiding a wrong time.
    matrix->SetTranslation(0.05f, 0.0f, tAnimVector2(0.0f, 0.0f), tAnimVector2(1.0f, 2.0f), kSawtooth);
    // StageMatrix expects exactly one record of each kind, so the flip-book's records have to go
    // first.
    device.state.Clear();
    matrix->ApplyDynamicStateForValidation(&device.state, {});
    ExpectNear(StageMatrix(device.state, 0), {1, 0, 0.5f, 0, 1, 1.0f, 0, 0, 1});
}

TEST(VXSGAnimationControllers, HashAndEquality) {
    auto a = Make<cAnimatedTextureMatrix>();
    auto b = Make<cAnimatedTextureMatrix>();
    auto tiles = Make<cAnimatedTiledTexture>();
    for (cIShaderController* controller :
         {static_cast<cIShaderController*>(a), static_cast<cIShaderController*>(b),
          static_cast<cIShaderController*>(tiles)}) {
        // Initialisation succeeds here without a device state. It comes before the hashes are read
        // and the controllers compared.
        EXPECT_TRUE(controller->InitDeviceResourcesAndValidate(nullptr, {}, true, false));
    }
    EXPECT_EQ(a->Hash(), b->Hash());
    EXPECT_TRUE(a->IsEqualTo(b));
    EXPECT_FALSE(a->IsEqualTo(tiles));
    b->SetOrigin(tAnimVector2(0.5f, 0.25f));
    // Initialisation runs again after the change, so that the hash read next belongs to the new
    // origin.
    b->InitDeviceResourcesAndValidate(nullptr, {}, true, false);
    // Both controllers still produce the identity matrix, because nothing rotates or scales about
    // the origin. They must differ all the same: hash and equality go by the settings, not by the
    // resulting matrix.
    EXPECT_NE(a->Hash(), b->Hash());
    EXPECT_FALSE(a->IsEqualTo(b));

    auto alphaA = Make<cAnimColorScalarAlpha>();
    auto alphaB = Make<cAnimColorScalarAlpha>();
    alphaB->SetColor({0, 0, 0, 1});
    alphaA->InitDeviceResourcesAndValidate(nullptr, {}, true, false);
    alphaB->InitDeviceResourcesAndValidate(nullptr, {}, true, false);
    EXPECT_FALSE(alphaA->IsEqualTo(alphaB));
    // Giving the first controller the same colour makes the two equal again, which shows that the
    // colour was their sole difference.
    alphaA->SetColor({0, 0, 0, 1});
    alphaA->InitDeviceResourcesAndValidate(nullptr, {}, true, false);
    EXPECT_TRUE(alphaA->IsEqualTo(alphaB));
}

// Records the type and the string of each message it is given.
class cNotifyTarget final : public cIVXMessageTarget2, public cKJUnknown {
public:
    // Both ids get the message-target pointer, because the class has two bases and the caller must
    // receive the one it will call through. The reference added here belongs to the caller.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXUnknown::kIID || iid == cIVXMessageTarget2::kIID) {
            *out = static_cast<cIVXMessageTarget2*>(this);
            AddRef();
            return true;
        }
        return false;
    }
    // AddRef and Release are forwarded so that calls through the message-target interface use the
    // count kept by cKJUnknown.
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cIVXMessage2* message) override {
        // The cast is unchecked. It holds because the messages posted under the type this target
        // is registered for are standard messages.
        auto* standard = static_cast<cIVXMessage2Standard*>(message);
        cKJAutoRefCount<cIVXString> text;
        // A message without a string is recorded as "(none)", which keeps it distinct from one
        // that carries an empty string.
        std::string received = standard->GetString(cIVXString::kIID, text.AsPPVoidParam()) ? text->ToChar() : "(none)";
        messages.push_back({message->GetType(), received});
        return true;
    }

    std::vector<std::pair<uint32_t, std::string>> messages;
};

// Runs `body` in a child process with a fake framework that offers the message server as a system
// service, so the notification controller can find it and the installed framework does not reach
// other tests.
void WithMessageServer(const std::function<void(cVXMessageServer2&)>& body) {
    const int status = vx::testing::RunInChild([&] {
        {
            // The inner scope destroys the server and the framework before the exit status is
            // chosen, so a failure raised during their teardown still counts.
            vx::testing::FakeFrameWork framework;
            cKJAutoRefCount<cVXMessageServer2> server(new cVXMessageServer2());
            framework.AddSystemService(server);
            body(*server);
        }
        // Test failures recorded in the child do not reach the parent's results by themselves, so
        // the exit status carries them across.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

TEST(VXSGAnimationControllers, NotificationWithoutAStringPostsNothing) {
    WithMessageServer([](cVXMessageServer2& server) {
        auto notify = Make<cShaderControllerNotify>();
        // Without a string the controller reports no dynamic state. The direct call below shows
        // that applying it anyway is harmless and queues nothing.
        EXPECT_EQ(notify->DynamicStateFlags(), 0u);
        cRecordingDevice device;
        notify->ApplyDynamicState(Context(device, 0.0f), {});
        EXPECT_EQ(server.GetMessageQueueSize(), 0u);
        EXPECT_TRUE(notify->InitDeviceResourcesAndValidate(nullptr, {}, true, false));
        auto empty = Make<cShaderControllerNotify>();
        empty->SetNotifyString("");
        empty->InitDeviceResourcesAndValidate(nullptr, {}, true, false);
        EXPECT_FALSE(notify->IsEqualTo(empty)) << "no string differs from an empty one";
        auto none = Make<cShaderControllerNotify>();
        none->InitDeviceResourcesAndValidate(nullptr, {}, true, false);
        EXPECT_TRUE(notify->IsEqualTo(none));
    });
}

TEST(VXSGAnimationControllers, NotificationPostsOneMessagePerPartForTheNextTick) {
    WithMessageServer([](cVXMessageServer2& server) {
        cKJAutoRefCount<cNotifyTarget> target(new cNotifyTarget());
        server.AddNotification(target, cIShaderControllerNotify::kNotifyMessageType);
        auto notify = Make<cShaderControllerNotify>();
        notify->SetNotifyString("first");
        // The second string replaces the first, so "first" must not appear in any message received
        // below.
        notify->SetNotifyString("splash");
        EXPECT_EQ(notify->DynamicStateFlags(), 1u);
        cRecordingDevice device;
        notify->ApplyDynamicState(Context(device, 0.0f), {});
        // Two applications stand for two parts drawn in the same frame. They are not merged, even
        // though their text is the same.
        notify->ApplyDynamicState(Context(device, 0.0f), {});
        EXPECT_EQ(server.GetMessageQueueSize(), 2u);
        EXPECT_TRUE(target->messages.empty()) << "posted, not sent";
        // The tick delivers what is queued; until then the target has seen nothing.
        server.OnTick(1);
        // The message type is written as a number so that a change to kNotifyMessageType fails
        // here.
        const std::vector<std::pair<uint32_t, std::string>> expected = {{0x0C4895B8, "splash"},
                                                                        {0x0C4895B8, "splash"}};
        EXPECT_EQ(target->messages, expected);
        EXPECT_EQ(server.GetMessageQueueSize(), 0u);

        // At the back of the queue: after a message posted before it.
        cKJAutoRefCount<cIVXMessage2Standard> earlier;
        // This message gets a type but no string, so the target records it as "(none)" and its
        // place in the order can be told from the controller's message.
        ASSERT_TRUE(server.CreateMessage(cKJMessage2Standard::kCLSID, cIVXMessage2Standard::kIID,
                                         earlier.AsPPVoidParam()));
        earlier->SetType(cIShaderControllerNotify::kNotifyMessageType);
        server.MessagePost(earlier, false);
        notify->ApplyDynamicState(Context(device, 0.0f), {});
        // Removes the two messages of the first tick, leaving the comparison below with the second
        // tick's deliveries alone.
        target->messages.clear();
        server.OnTick(2);
        EXPECT_EQ(target->messages, (std::vector<std::pair<uint32_t, std::string>>{{0x0C4895B8, "(none)"},
                                                                                   {0x0C4895B8, "splash"}}));
        server.RemoveNotification(target, cIShaderControllerNotify::kNotifyMessageType);

        // Hash and equality follow the text, case-sensitively.
        auto same = Make<cShaderControllerNotify>();
        same->SetNotifyString("splash");
        auto other = Make<cShaderControllerNotify>();
        other->SetNotifyString("Splash");
        for (cIShaderController* c : {static_cast<cIShaderController*>(notify), static_cast<cIShaderController*>(same),
                                      static_cast<cIShaderController*>(other)}) {
            // `notify` has already been applied without this call; it is needed here for the
            // comparisons that follow.
            c->InitDeviceResourcesAndValidate(nullptr, {}, true, false);
        }
        EXPECT_TRUE(notify->IsEqualTo(same));
        EXPECT_FALSE(notify->IsEqualTo(other));
    });
}

} // namespace
