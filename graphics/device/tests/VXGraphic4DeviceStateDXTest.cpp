/*
 * Drives the device state through its setters, commits and resets, and checks the Direct3D calls
 * that a recorder has logged. There are two paths: a plain render state goes out inside the
 * setter, while viewport, scissor, render targets and program constants wait for a CommitState of
 * their category. Current() holds the requested values and Shadow() those last given to the
 * device. Injected results replace the device's answer to reach the failure paths. Several tests
 * clear the recorder after their preparation, so that the counts cover just the step under test.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/tests/DeviceStateTestSupport.h"

// The device state against a recording Direct3D device: what it sends, when, and what it refuses.
namespace devstatetest {
namespace {

using Fixture = DeviceStateFixture;

// The set-up sends the defaults itself and must leave nothing pending. The other tests count calls
// from an empty recorder and would otherwise see leftovers at their first commit.
TEST_F(Fixture, SetUpLeavesNothingToCommit) {
    State().CommitState(kCategoryAll);
    EXPECT_TRUE(Recorder().Calls().empty());
    EXPECT_FALSE(State().AnyPending());
}

TEST_F(Fixture, RepeatedValueSendsNothingAndKeepsTheChangeCounter) {
    State().SetRenderState(kRSFogEnable, 1);
    ASSERT_EQ(Recorder().Count("SetRenderState"), 1u);
    EXPECT_EQ(Recorder().Calls()[0].args, (std::vector<uint64_t>{D3DRS_FOGENABLE, 1}));
    const uint32_t counter = State().ChangeCounter();
    Recorder().Clear();

    State().SetRenderState(kRSFogEnable, 1);
    cAlphaBlendState blend;
    State().SetStateObject(blend); // the defaults, already in force
    EXPECT_TRUE(Recorder().Calls().empty());
    EXPECT_EQ(State().ChangeCounter(), counter);

    // One changed field of an object sends that one state.
    blend.enabled = true;
    State().SetStateObject(blend);
    EXPECT_EQ(Recorder().Names(), std::vector<std::string>{"SetRenderState"});
    EXPECT_EQ(State().ChangeCounter(), counter + 1);
}

// The ranges 10 to 11 and 4 to 5 are reserved in descending order, so the pending range has to
// grow downwards too. The commit sends one span from 4 to 11, which is 8 registers and includes
// the unreserved 6 to 9.
TEST_F(Fixture, ConstantRangesGoUpAsOneUploadPerArray) {
    float* high = State().SetVertexProgramFloatConstants(10, 2);
    float* low = State().SetVertexProgramFloatConstants(4, 2);
    ASSERT_NE(high, nullptr);
    ASSERT_NE(low, nullptr);
    // Both pointers lie in one array with four floats per register, so 6 registers are 24 floats
    // apart.
    EXPECT_EQ(high - low, 6 * 4);
    low[0] = 1.5f;
    high[7] = 2.5f;
    EXPECT_TRUE(Recorder().Calls().empty()) << "reservations are deferred";
    State().CommitState(kCategoryAll);
    const auto uploads = Recorder().CallsOf("SetVertexShaderConstantF");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].args[0], 4u);
    // The upload reads straight from the array the reservation handed out, so values written after
    // the reservation but before the commit are sent.
    EXPECT_EQ(uploads[0].args[1], reinterpret_cast<uintptr_t>(low));
    EXPECT_EQ(uploads[0].args[2], 8u);
    // The registers written through the reservations are what goes up.
    const float* sentData = reinterpret_cast<const float*>(uploads[0].args[1]);
    EXPECT_EQ(sentData[0], 1.5f);
    EXPECT_EQ(sentData[6 * 4 + 7], 2.5f);
    Recorder().Clear();
    State().CommitState(kCategoryAll);
    EXPECT_EQ(Recorder().Count("SetVertexShaderConstantF"), 0u);
}

TEST(DeviceStateRounding, ExactHalvesRoundDown) {
    const struct {
        float x;
        int32_t r;
    } kCases[] = {{2.5f, 2}, {3.5f, 3}, {2.51f, 3}, {2.49f, 2}, {0.0f, 0}, {16.0f, 16}, {47.5f, 47}, {-0.5f, -1}};
    for (const auto& c : kCases) {
        EXPECT_EQ(cDeviceStateDX::RoundHalfDown(c.x), c.r) << c.x;
    }
}

// On an odd size one half falls between pixels: 0.5 * 5 = 2.5, which rounds down to 2. The fields
// width and height carry the right and bottom edges as fractions of the target, so 1.0 gives 5 and
// the rectangle sent runs from 2 to 5.
TEST_F(Fixture, ScissorHalfOfWidthFiveIsTwo) {
    auto target = mDevice->MakeRenderTarget(5, 5);
    ASSERT_NE(target, nullptr);
    cRenderTargetsState targets;
    targets.targets[0] = target.get();
    targets.depthStencil = mDevice->BackbufferDepthStencilSurface();
    State().SetStateObject(targets);
    cScissorTestState scissor;
    scissor.left = 0.5f;
    scissor.top = 0.5f;
    scissor.width = 1.0f;
    scissor.height = 1.0f;
    scissor.enabled = true;
    State().SetStateObject(scissor);
    State().CommitState(kCategoryAll);
    const auto rects = Recorder().CallsOf("SetScissorRect");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].args, (std::vector<uint64_t>{2, 2, 5, 5}));
    const auto enables = Recorder().CallsOf("SetRenderState");
    ASSERT_EQ(enables.size(), 1u);
    EXPECT_EQ(enables[0].args, (std::vector<uint64_t>{D3DRS_SCISSORTESTENABLE, 1}));
    // Back to the back buffer before the target goes.
    State().ResetToDefaultState(kCategoryRenderTargets);
    State().CommitState(kCategoryAll);
}

// Slot 0 keeps the back buffer and both rectangles keep their values, yet a new surface in slot 2
// makes the commit send scissor and viewport again after the target. Skipping them because their
// numbers match would break this.
TEST_F(Fixture, ChangingOnlyTargetTwoResendsViewportAndScissor) {
    mDevice->StateEnumeration().intCaps[1] = 4;
    mDevice->SetupState();
    auto target = mDevice->MakeRenderTarget(64, 64);
    ASSERT_NE(target, nullptr);
    cViewportState viewport;
    viewport.left = viewport.top = 0.25f;
    viewport.width = viewport.height = 0.75f;
    State().SetStateObject(viewport);
    cScissorTestState scissor;
    scissor.left = scissor.top = 0.25f;
    scissor.width = scissor.height = 0.75f;
    State().SetStateObject(scissor);
    State().CommitState(kCategoryAll);
    Recorder().Clear();

    cRenderTargetsState targets;
    targets.targets[0] = mDevice->Backbuffer(0);
    targets.targets[2] = target.get();
    targets.depthStencil = mDevice->BackbufferDepthStencilSurface();
    State().SetStateObject(targets);
    // The emulation draws into one target at a time: the recorder answers for target 2.
    Recorder().Inject("SetRenderTarget", D3D_OK);
    State().CommitState(kCategoryAll);
    EXPECT_EQ(Recorder().Names(), (std::vector<std::string>{"SetRenderTarget", "SetScissorRect", "SetViewport"}));
    const auto& calls = Recorder().Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args[0], 2u);
    // On 64 pixels 0.25 gives 16 and 0.75 gives 48. The scissor is sent as edges, the viewport as
    // origin and size, hence 48 - 16 = 32 below.
    EXPECT_EQ(calls[1].args, (std::vector<uint64_t>{16, 16, 48, 48}));
    EXPECT_EQ(calls[2].args, (std::vector<uint64_t>{16, 16, 32, 32, std::bit_cast<uint32_t>(0.0f),
                                                    std::bit_cast<uint32_t>(1.0f)}));
    // Slot 2 is cleared and committed before the target goes out of scope, so that its surface is
    // no longer bound when it is destroyed.
    targets.targets[2] = nullptr;
    State().SetStateObject(targets);
    State().CommitState(kCategoryAll);
}

// Left and right are both 0.5, so the width is 0 although the height would be 32. One empty side
// is enough to replace the whole rectangle, while the depth range passes through unchanged.
TEST_F(Fixture, EmptyViewportBecomesOnePixelAtTheOrigin) {
    State().SetViewportRectState(0.5f, 0.25f, 0.5f, 0.75f);
    State().SetDepthRangeState(0.25f, 0.5f);
    State().CommitState(kCategoryViewport);
    const auto viewports = Recorder().CallsOf("SetViewport");
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0].args, (std::vector<uint64_t>{0, 0, 1, 1, std::bit_cast<uint32_t>(0.25f),
                                                        std::bit_cast<uint32_t>(0.5f)}));
}

// The scissor belongs to the render-target category. Its enable flag waits with the rectangle and
// is sent after it, unlike the fog flag, which the setter sends at once.
TEST_F(Fixture, CommitOfOneCategoryLeavesTheOthersPending) {
    State().SetScissorState(0.0f, 0.0f, 0.5f, 0.5f, true);
    State().SetViewportRectState(0.0f, 0.0f, 0.5f, 0.5f);
    State().CommitState(kCategoryViewport);
    EXPECT_EQ(Recorder().Names(), std::vector<std::string>{"SetViewport"});
    EXPECT_TRUE(State().AnyPending());
    Recorder().Clear();
    State().CommitState(kCategoryRenderTargets);
    EXPECT_EQ(Recorder().Names(), (std::vector<std::string>{"SetScissorRect", "SetRenderState"}));
    EXPECT_FALSE(State().AnyPending());
}

// Value and change counter are updated after the device has accepted the call. Were the value
// stored first, the retry would look like a repeat and be dropped, leaving the device without the
// state.
TEST_F(Fixture, FailedCallKeepsTheOldValueSoTheRetryIsSent) {
    const uint32_t counter = State().ChangeCounter();
    Recorder().Inject("SetRenderState", D3DERR_INVALIDCALL);
    EXPECT_THROW(State().SetRenderState(kRSFogEnable, 1), nKJGraphic4::cD3DException);
    EXPECT_EQ(State().Current().renderStates[kRSFogEnable], 0u);
    EXPECT_EQ(State().ChangeCounter(), counter);
    State().SetRenderState(kRSFogEnable, 1);
    const auto sent = Recorder().CallsOf("SetRenderState");
    // The failed call is logged too, marked as injected. An injected result serves one call, so
    // the second one reaches the device.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[1].injected);
    EXPECT_EQ(State().Current().renderStates[kRSFogEnable], 1u);

    // A deferred item stays pending and is sent again at the next commit.
    Recorder().Clear();
    State().SetViewportRectState(0.0f, 0.0f, 0.5f, 0.5f);
    Recorder().Inject("SetViewport", D3DERR_INVALIDCALL);
    EXPECT_THROW(State().CommitState(kCategoryViewport), nKJGraphic4::cD3DException);
    State().CommitState(kCategoryViewport);
    const auto viewports = Recorder().CallsOf("SetViewport");
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_FALSE(viewports[1].injected);
    EXPECT_EQ(State().Shadow().viewport.Width, 32u);

    // So does a constant range.
    Recorder().Clear();
    ASSERT_NE(State().SetPixelProgramFloatConstants(0, 1), nullptr);
    Recorder().Inject("SetPixelShaderConstantF", D3DERR_INVALIDCALL);
    // The pending range has to survive the exception. The count of 2 below is the failed upload
    // and its repeat.
    EXPECT_THROW(State().CommitState(kCategoryProgramConstants), nKJGraphic4::cD3DException);
    State().CommitState(kCategoryProgramConstants);
    EXPECT_EQ(Recorder().Count("SetPixelShaderConstantF"), 2u);
}

// Setters given an index outside their array neither throw nor send, and reservations return null.
// The byte copy of the whole state also shows that no write has landed in a neighbouring member.
TEST_F(Fixture, IndexesPastTheArraysAreRefusedAndNothingIsWritten) {
    std::vector<uint8_t> before(sizeof(cCurrentDevStateStruct));
    std::memcpy(before.data(), &State().Current(), before.size());
    const uint32_t counter = State().ChangeCounter();
    const tSamplerState filter = kSampMagFilter;
    const uint32_t two = 2;
    vx::testing::TestTexture texture(nullptr, 1, 1);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    const std::vector<std::pair<const char*, std::function<void()>>> kCalls = {
        {"stage 8", [&] { State().SetTextureStageState(8, kTSSColorOp, 4); }},
        {"stage state 18", [&] { State().SetTextureStageState(0, static_cast<tTextureStageState>(18), 4); }},
        {"sampler 16", [&] { State().SetSamplerStates(16, 1, &filter, &two); }},
        {"sampler state 13", [&] {
             const tSamplerState past = static_cast<tSamplerState>(13);
             State().SetSamplerStates(0, 1, &past, &two);
         }},
        {"texture sampler 16", [&] { State().SetTexture(16, &texture); }},
        {"stream 16", [&] { State().SetVertexComponentArray(16, nullptr, 16, 0); }},
        {"light 16", [&] { State().SetLightState(16, light); }},
        {"17 lights", [&] { State().SetNumEnabledLightsState(17, 0); }},
        {"render state 89", [&] { State().SetRenderState(static_cast<tRenderState>(89), 1); }},
        {"texture transform 8", [&] { State().SetTextureTransformState(8, tMatrix4f()); }},
        {"coordinate set 16", [&] { State().SetStateObject(cTexCoordInterpolationState(16)); }},
        {"blend stage 9", [&] { State().SetStateObject(cTextureBlendState::TwoArgBlend(9, 3, 2, 3, 3, 2, 3)); }},
    };
    for (const auto& call : kCalls) {
        SCOPED_TRACE(call.first);
        call.second();
    }
    // 1020 + 8 = 1028 ends past the 1024 registers, and 1024 + 0 is empty but starts past the last
    // one. 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so a check on the plain sum would let it through.
    const struct {
        const char* name;
        void* result;
    } kRanges[] = {
        {"vertex floats 1020 + 8", State().SetVertexProgramFloatConstants(1020, 8)},
        {"vertex floats 1024 + 0", State().SetVertexProgramFloatConstants(1024, 0)},
        {"vertex floats huge count", State().SetVertexProgramFloatConstants(1, 0xFFFFFFFF)},
        {"vertex ints 250 + 7", State().SetVertexProgramIntConstants(250, 7)},
        {"vertex bools 256 + 1", State().SetVertexProgramBoolConstants(256, 1)},
        {"pixel floats 220 + 5", State().SetPixelProgramFloatConstants(220, 5)},
        {"pixel ints 16 + 1", State().SetPixelProgramIntConstants(16, 1)},
        {"pixel bools 8 + 9", State().SetPixelProgramBoolConstants(8, 9)},
    };
    for (const auto& range : kRanges) {
        EXPECT_EQ(range.result, nullptr) << range.name;
    }
    EXPECT_EQ(std::memcmp(before.data(), &State().Current(), before.size()), 0);
    EXPECT_TRUE(Recorder().Calls().empty());
    EXPECT_EQ(State().ChangeCounter(), counter);
    // This has to come before the valid reservations below, since a granted range stays pending
    // until a commit.
    EXPECT_FALSE(State().AnyPending());
    // The last registers of each array are still reachable.
    EXPECT_NE(State().SetVertexProgramFloatConstants(1023, 1), nullptr);
    EXPECT_NE(State().SetPixelProgramBoolConstants(15, 1), nullptr);
}

// The object's numbers are translated before they are sent: operation 3 becomes 4
// (D3DTOP_MODULATE), argument 2 stays 2 (D3DTA_TEXTURE) and argument 3 becomes 0 (D3DTA_DIFFUSE).
TEST_F(Fixture, TwoArgumentBlendIsSentAsNineStageStates) {
    // Modulate of texture and diffuse, colour and alpha, on stage 1 (disabled, all arguments current).
    State().SetStateObject(cTextureBlendState::TwoArgBlend(1, 3, 2, 3, 3, 2, 3));
    const uint32_t expected[][2] = {
        {D3DTSS_RESULTARG, 1}, {D3DTSS_COLOROP, 4},   {D3DTSS_COLORARG0, 1}, {D3DTSS_COLORARG1, 2},
        {D3DTSS_COLORARG2, 0}, {D3DTSS_ALPHAOP, 4},   {D3DTSS_ALPHAARG0, 1}, {D3DTSS_ALPHAARG1, 2},
        {D3DTSS_ALPHAARG2, 0},
    };
    for (const auto& pair : expected) {
        DWORD value = 0xDEAD;
        ASSERT_EQ(mDevice->Real()->GetTextureStageState(1, static_cast<D3DTEXTURESTAGESTATETYPE>(pair[0]), &value),
                  D3D_OK);
        EXPECT_EQ(value, pair[1]) << "stage state " << pair[0];
    }
    // Only the values that differed from the defaults went out, in the object's order.
    std::vector<uint64_t> sent;
    for (const auto& call : Recorder().CallsOf("SetTextureStageState")) {
        EXPECT_EQ(call.args[0], 1u);
        sent.push_back(call.args[1]);
    }
    EXPECT_EQ(sent, (std::vector<uint64_t>{D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,
                                           D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2}));
}

TEST_F(Fixture, FogAndAmbientColoursArePackedRedFirst) {
    // Red sits in the top byte, then green, blue and 0xFF: 0.5 * 255 = 127.5 becomes 0x80.
    // Channels are clamped to the range 0 to 1, so 2.0 gives 0xFF and -1.0 gives 0x00.
    EXPECT_EQ(PackFogColor(1.0f, 0.5f, 0.0f), 0xFF8000FFu);
    EXPECT_EQ(PackFogColor(2.0f, -1.0f, 0.25f), 0xFF0040FFu);

    cFogState fog;
    fog.enabled = true;
    fog.mode = 3;
    fog.red = 1.0f;
    fog.green = 0.5f;
    const struct {
        bool pixelFog;
        // The mode goes to one of the two states and the other becomes 0. With the pixel case
        // second, the vertex mode left by the first has to be cleared.
        uint32_t table, vertex;
    } kCases[] = {{false, 0, 3}, {true, 3, 0}};
    for (const auto& c : kCases) {
        fog.pixelFog = c.pixelFog;
        State().SetStateObject(fog);
        EXPECT_EQ(State().Current().renderStates[kRSFogTableMode], c.table);
        EXPECT_EQ(State().Current().renderStates[kRSFogVertexMode], c.vertex);
        EXPECT_EQ(State().Current().renderStates[kRSFogColor], 0xFF8000FFu);
    }
    cFFEnabledLights lights;
    lights.count = 2;
    lights.ambient[0] = lights.ambient[1] = lights.ambient[2] = 1.0f;
    State().SetStateObject(lights);
    // Ambient light is stored at a quarter, 0.25 * 255 = 63.75 or 0x40, and the default material's
    // ambient goes in as 4.0. The two factors cancel, so a change to one needs the other.
    EXPECT_EQ(State().Current().ambient, 0x404040FFu);
    EXPECT_EQ(Recorder().CallsOf("LightEnable").size(), 2u);
    cFFMaterial material;
    State().SetStateObject(material);
    EXPECT_EQ(State().Current().material.Ambient.r, 4.0f);
}

// Just the value 1 counts as projected and adds 0x100 to the count of 3. The value 2 does not, so
// a test for non-zero would be wrong here. The closing 0 checks that the flag goes away again.
TEST_F(Fixture, TextureTransformTypeTakesOnlyOneAsProjected) {
    cFFTextureTransformTypeState type(2);
    type.count = 3;
    const struct {
        uint8_t projected;
        uint32_t flags;
    } kCases[] = {{2, 3}, {1, 0x103}, {0, 3}};
    for (const auto& c : kCases) {
        type.projected = c.projected;
        State().SetStateObject(type);
        EXPECT_EQ(State().Current().stageStates[2][kTSSTextureTransformFlags], c.flags);
    }
}

// Current() keeps the requested target, which is what the restore goes back to. The first call
// names the surface already bound, so it sends just the 32 x 16 viewport and scissor.
TEST_F(Fixture, TemporaryRenderTargetTouchesOnlyTheShadow) {
    IDirect3DSurface9* backBuffer = State().Shadow().renderTargets[0];
    State().SetTempRenderTargetState(backBuffer, State().Shadow().depthStencil, 32, 16);
    EXPECT_EQ(Recorder().Names(), (std::vector<std::string>{"SetViewport", "SetScissorRect"}));
    Recorder().Clear();

    auto target = mDevice->MakeRenderTarget(32, 32);
    ASSERT_NE(target, nullptr);
    IDirect3DSurface9* other = target->Object();
    State().SetTempRenderTargetState(other, State().Shadow().depthStencil, 32, 32);
    // No SetViewport follows although the size went from 32 x 16 to 32 x 32: Direct3D 9 itself
    // sets the viewport and scissor to the full surface when target 0 changes.
    EXPECT_EQ(Recorder().Names(), std::vector<std::string>{"SetRenderTarget"});
    EXPECT_EQ(State().Current().renderTargets[0], backBuffer);
    Recorder().Clear();

    State().RestoreRenderTargetState();
    State().CommitState(kCategoryAll);
    const auto targets = Recorder().CallsOf("SetRenderTarget");
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].args[1], reinterpret_cast<uintptr_t>(backBuffer));
    EXPECT_EQ(State().Shadow().viewport.Width, 64u);
    EXPECT_EQ(State().Shadow().scissor.right, 64);
}

TEST_F(Fixture, ResettingConstantsZeroesTheShadowAndSendsOnlyFloatsAndPixelArrays) {
    auto& caps = mDevice->StateEnumeration().intCaps;
    // The counts expected at the end, 8 and 2, come from these entries and not from the array
    // sizes. No SetupState follows, so they are read when the constants are reset or committed.
    caps = {{16, 8}, {18, 4}, {20, 4}, {22, 2}, {23, 2}, {24, 2}};
    int32_t* ints = State().SetVertexProgramIntConstants(0, 1);
    uint32_t* bools = State().SetVertexProgramBoolConstants(3, 1);
    ASSERT_NE(ints, nullptr);
    ASSERT_NE(bools, nullptr);
    ints[0] = 7;
    bools[0] = 1;
    State().CommitState(kCategoryProgramConstants);
    EXPECT_EQ(Recorder().Names(), (std::vector<std::string>{"SetVertexShaderConstantI", "SetVertexShaderConstantB"}));
    Recorder().Clear();

    State().ResetToDefaultState(kCategoryProgramConstants);
    // The reset clears the 7 and the 1 written through the pointers. Nothing is sent for these two
    // arrays, so state and device differ there until the registers are set again.
    EXPECT_EQ(State().Current().vertexInts[0][0], 0);
    EXPECT_EQ(State().Current().vertexBools[3], 0u);
    State().CommitState(kCategoryProgramConstants);
    // Direct3D keeps its integer and boolean vertex registers; the other arrays go up over their counts.
    const auto& calls = Recorder().Calls();
    std::vector<std::pair<std::string, uint64_t>> sent;
    for (const auto& call : calls) {
        if (call.name.find("ShaderConstant") != std::string::npos) {
            EXPECT_EQ(call.args[0], 0u) << call.name;
            sent.emplace_back(call.name, call.args[2]);
        }
    }
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, uint64_t>>{{"SetVertexShaderConstantF", 8},
                                                                 {"SetPixelShaderConstantF", 2},
                                                                 {"SetPixelShaderConstantI", 2},
                                                                 {"SetPixelShaderConstantB", 2}}));
}

// Both switches are sent by the setter, without a commit. The program is built around a null
// pointer, so going back to no program sends the processing call and no shader call.
TEST_F(Fixture, VertexProgramSwitchesProcessingAndShader) {
    vx::testing::TestProgram software(nullptr, kDirect3DVertexShaderIID, false);
    State().SetVertexProgram(&software);
    EXPECT_EQ(State().Current().softwareVertexProcessing, 1u);
    EXPECT_EQ(Recorder().CallsOf("SetSoftwareVertexProcessing").size(), 1u);
    Recorder().Clear();
    State().SetVertexProgram(nullptr);
    // The emulated adapter has hardware transform and lighting.
    EXPECT_EQ(State().Current().softwareVertexProcessing, 0u);
    EXPECT_EQ(Recorder().Names(), std::vector<std::string>{"SetSoftwareVertexProcessing"});
}

} // namespace
} // namespace devstatetest
