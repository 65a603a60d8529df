/*
 * Checks device state and single state objects against device capabilities and compares the
 * messages that validation logs. Some tests edit the capabilities the device reports and call
 * ValidState on everything. Others pass a capability structure straight to one entry of the
 * validation tables, so that just one kind of state is judged. The fixture registers a recording
 * log as a system service, whose `texts` hold bare messages and whose `lines` add the service
 * name, level and source. Those logs are cleared between steps where a test compares the full
 * list.
 */
#include <gtest/gtest.h>

#include "d3demu/D3D9Textures.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/device/tests/DeviceStateTestSupport.h"

// Validation of state objects and of the device state's values against the device capabilities, with the
// messages logged to "Shader validation" at level 4 only when asked.
namespace devstatetest {
namespace {

class ValidationFixture : public DeviceStateFixture {
protected:
    // The base fixture comes first because the log is added to the framework of the device it
    // creates.
    void SetUp() override {
        DeviceStateFixture::SetUp();
        ASSERT_TRUE(mDevice->Framework().AddSystemService(&mLog));
    }
    // The framework was given the address of a member of this fixture, so the log is removed
    // before the device is torn down and before the member dies.
    void TearDown() override {
        mDevice->Framework().RemoveSystemService(&mLog);
        DeviceStateFixture::TearDown();
    }
    // Gives the first `count` stages operation 3 for colour and alpha and writes operation 0,
    // disabled, to the rest. Because all stages are written, a call with 4 after one with 8 really
    // switches stages 4 to 7 off.
    void EnableStages(uint32_t count) {
        for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
            const uint8_t op = stage < count ? 3 : 0;
            State().SetStateObject(cTextureBlendState::TwoArgBlend(stage, op, 2, 3, op, 2, 3));
        }
    }

    RecordingLog mLog;
};

TEST_F(ValidationFixture, TooManyBlendStagesAreLoggedOnlyWhenAsked) {
    mDevice->StateEnumeration().editCaps = [](D3DCAPS9& caps) { caps.MaxTextureBlendStages = 4; };
    // Flag 1 keeps ValidState from asking the driver through ValidateDevice, so the outcome rests
    // on the capability checks alone.
    mDevice->StateEnumeration().boolConfigFlags[1] = true;
    EnableStages(8);
    // The verdict is the same with and without logging; the argument decides only whether messages
    // are written.
    EXPECT_FALSE(State().ValidState(false));
    EXPECT_TRUE(mLog.lines.empty());
    EXPECT_FALSE(State().ValidState(true));
    // The specific reason is logged first, then the general line naming the kind of state that
    // failed.
    ASSERT_EQ(mLog.texts, (std::vector<std::string>{"Too many blend stages in use\n",
                                                    "cTextureBlendState failed dependent state validation\n"}));
    EXPECT_EQ(mLog.lines[0], "Shader validation|4|VXGraphic4TextureBlendStateDX|Too many blend stages in use\n");

    mLog.texts.clear();
    EnableStages(4);
    EXPECT_TRUE(State().ValidState(true));
    EXPECT_TRUE(mLog.texts.empty());
}

TEST_F(ValidationFixture, EnabledStageAfterTheDisabledOneIsLoggedOnce) {
    // Stages 0 and 1 are on and stage 2 is off, so both 5 and 6 break the rule. One message is
    // expected for the two of them.
    EnableStages(2);
    State().SetStateObject(cTextureBlendState::TwoArgBlend(5, 3, 2, 3, 3, 2, 3));
    State().SetStateObject(cTextureBlendState::TwoArgBlend(6, 3, 2, 3, 3, 2, 3));
    EXPECT_FALSE(kStateValidateDependentFunctions[kTextureBlendState](&State(), *State().DeviceEnum()->Direct3DDeviceCaps(), true));
    EXPECT_EQ(mLog.texts, (std::vector<std::string>{"Enabled blend stages after the disabled blend stage\n",
                                                    "cTextureBlendState failed dependent state validation\n"}));
}

TEST_F(ValidationFixture, ObjectChecksAgainstTheirCapabilities) {
    // A copy, so the edits below reach only the table functions called with it and not the device.
    D3DCAPS9 caps = *State().DeviceEnum()->Direct3DDeviceCaps();
    caps.SrcBlendCaps = 0x2;  // one only
    caps.DestBlendCaps = 0x1; // zero only
    caps.PrimitiveMiscCaps = 0x20; // clockwise culling only, no blend operations
    caps.TextureOpCaps = 0xFF;
    // Factors 4 and 5 are both outside the two caps above. They are accepted while blending is off
    // and refused once `enabled` is set.
    cAlphaBlendState disabledBlend;
    disabledBlend.source = 4;
    disabledBlend.destination = 5;
    cAlphaBlendState unsupportedBlend = disabledBlend;
    unsupportedBlend.enabled = true;
    cAlphaBlendState blendOperation;
    blendOperation.enabled = true;
    blendOperation.operation = 1;
    cCullModeState cullClockwise, cullNone;
    cullNone.mode = 0;
    const cTextureBlendState halfDisabled = cTextureBlendState::TwoArgBlend(0, 0, 2, 3, 3, 2, 3);
    cTextureBlendState bothDisabled = cTextureBlendState::TwoArgBlend(0, 0, 5, 5, 0, 0x25, 5);
    const cTextureBlendState replicated = cTextureBlendState::TwoArgBlend(0, 3, 2, 3, 3, 0x22, 3);
    const cTextureBlendState colourOnlyAlpha = cTextureBlendState::TwoArgBlend(0, 3, 2, 3, 15, 2, 3);
    cFFTextureTransformTypeState projected;
    projected.projected = 1;
    // Holds references to the states, so these have to be named objects that outlive the table. A
    // null message means nothing may be logged.
    const struct {
        const char* name;
        const cStateHeader& state;
        bool valid;
        const char* message;
    } kCases[] = {
        {"disabled blend with missing factors", disabledBlend, true, nullptr},
        {"enabled blend with missing factors", unsupportedBlend, false, "cAlphaBlendState failed validation\n"},
        {"blend operation without the cap", blendOperation, false, "cAlphaBlendState failed validation\n"},
        {"supported cull mode", cullClockwise, true, nullptr},
        {"cull mode without the cap", cullNone, false, "cCullModeState failed validation\n"},
        {"colour disabled, alpha modulating", halfDisabled, false, "cTextureBlendState failed validation\n"},
        {"both disabled, any arguments", bothDisabled, true, nullptr},
        {"alpha argument replicating alpha", replicated, false, "cTextureBlendState failed validation\n"},
        {"colour-only operation for alpha", colourOnlyAlpha, false, "cTextureBlendState failed validation\n"},
        {"projected without the cap", projected, (caps.TextureCaps & 0x400) != 0,
         (caps.TextureCaps & 0x400) != 0 ? nullptr : "cFFTextureTransformTypeState failed validation\n"},
    };
    // Each state is judged twice, first silently and then with logging. The verdict must match in
    // both runs, and the first must leave the log empty.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        mLog.texts.clear();
        EXPECT_EQ(kStateValidateFunctions[c.state.KindID()](c.state, caps, false), c.valid);
        EXPECT_TRUE(mLog.texts.empty());
        EXPECT_EQ(kStateValidateFunctions[c.state.KindID()](c.state, caps, true), c.valid);
        EXPECT_EQ(mLog.texts, c.message != nullptr ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST_F(ValidationFixture, RenderTargetsLogEachBrokenRule) {
    vx::testing::TestSurface uninitialised(nullptr);
    cRenderTargetsState targets;
    // Target 0 stays null and target 2 wraps no surface, so one object breaks several rules.
    // Validation goes on after the first failure and logs a line for each, without a closing
    // general line.
    targets.targets[2] = &uninitialised;
    EXPECT_FALSE(State().ValidStateObject(targets, true, true));
    // The emulation draws into one target at a time, so target 2 is also one too many.
    EXPECT_EQ(mLog.texts, (std::vector<std::string>{"Render target surface 0 cannot be null\n",
                                                    "Uninitialized render target surface\n",
                                                    "Too many render target surfaces\n"}));
    cRenderTargetsState good;
    good.targets[0] = mDevice->Backbuffer(0);
    good.depthStencil = mDevice->BackbufferDepthStencilSurface();
    EXPECT_TRUE(State().ValidStateObject(good, true, true));
    // Kinds past the table are valid.
    struct Unknown : cStateBase<Unknown> {
        Unknown() : cStateBase(40) {}
    } unknown;
    EXPECT_TRUE(State().ValidStateObject(unknown, true, true));
}

TEST_F(ValidationFixture, CubeTextureWithWrapFailsAddressing) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(mDevice->Real()->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    vx::testing::TestTexture wrapped(cube, 4, 4);
    cube->Release();
    State().SetTexture(0, &wrapped);
    const D3DCAPS9& caps = *State().DeviceEnum()->Direct3DDeviceCaps();
    // The sampler still has its default addressing. The check depends on the bound texture as well
    // as on the addressing values, which is why it needs the whole device state.
    EXPECT_FALSE(kStateValidateDependentFunctions[kTextureAddressingState](&State(), caps, true));
    EXPECT_EQ(mLog.texts, std::vector<std::string>{"cTextureAddressingState failed dependent state validation\n"});
    cTextureAddressingState clamp(0);
    // All three coordinates are changed, because a cube texture is looked up with a direction of
    // three components.
    clamp.u = clamp.v = clamp.w = 2;
    State().SetStateObject(clamp);
    EXPECT_TRUE(kStateValidateDependentFunctions[kTextureAddressingState](&State(), caps, true));
    State().SetTexture(0, nullptr);
}

TEST_F(ValidationFixture, VolumeTexturesWithoutTheCapFailTheState) {
    mDevice->StateEnumeration().editCaps = [](D3DCAPS9& caps) { caps.TextureCaps &= ~0x2000u; };
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(mDevice->Real()->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3D_OK);
    // Two wrappers around one volume texture, bound to samplers 0 and 3, must produce the message
    // twice: it is logged per sampler, not per texture.
    vx::testing::TestTexture first(volume, 4, 4), second(volume, 4, 4);
    volume->Release();
    State().SetTexture(0, &first);
    State().SetTexture(3, &second);
    EXPECT_FALSE(State().ValidState(true));
    // Counts this message alone, as other checks may add lines of their own.
    EXPECT_EQ(std::count(mLog.texts.begin(), mLog.texts.end(), "Volume textures are not supported\n"), 2);
    State().SetTexture(0, nullptr);
    State().SetTexture(3, nullptr);
    mLog.texts.clear();
    // The capability comes back and the samplers are already empty, so a failure here would mean
    // the earlier verdict had been kept.
    mDevice->StateEnumeration().editCaps = nullptr;
    EXPECT_TRUE(State().ValidState(true)) << (mLog.texts.empty() ? "" : mLog.texts[0]);
}

TEST_F(ValidationFixture, DeviceValidationIsAskedUnlessConfiguredAway) {
    EXPECT_TRUE(State().ValidState(true));
    EXPECT_EQ(Recorder().Count("ValidateDevice"), 1u);
    // Makes the recorded device answer the call with an error, which ValidState has to turn into
    // its own failure.
    Recorder().Inject("ValidateDevice", D3DERR_INVALIDCALL);
    EXPECT_FALSE(State().ValidState(true));
    ASSERT_EQ(mLog.texts.size(), 1u);
    // rfind with position 0 matches at the start only. The rest of the message depends on how the
    // error code is printed, so it is not compared.
    EXPECT_EQ(mLog.texts[0].rfind("ValidateDevice() failed with ", 0), 0u) << mLog.texts[0];
    EXPECT_EQ(mLog.lines[0].rfind("Shader validation|4|VXGraphic4DeviceStateDX|", 0), 0u) << mLog.lines[0];

    // Without this the calls recorded above would still be counted and the expected zero could not
    // be seen.
    Recorder().Clear();
    mDevice->StateEnumeration().boolConfigFlags[1] = true;
    EXPECT_TRUE(State().ValidState(true));
    EXPECT_EQ(Recorder().Count("ValidateDevice"), 0u);
}

TEST_F(ValidationFixture, StreamsBeyondTheCapsFailTheState) {
    mDevice->StateEnumeration().boolConfigFlags[1] = true;
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(mDevice->Real()->CreateVertexBuffer(1024, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    vx::testing::TestVertexBuffer stream(buffer);
    buffer->Release();
    // Caps below what the emulation takes, so that the state can hold what they refuse.
    mDevice->StateEnumeration().editCaps = [](D3DCAPS9& caps) {
        caps.MaxStreams = 1;
        caps.MaxStreamStride = 16;
        caps.DevCaps2 &= ~1u;
    };
    // Three rules share one message, so each failing case below breaks exactly one of them.
    const char* kMessage = "Too many vertex streams, stream stride too large or stream offset not supported\n";
    const struct {
        const char* name;
        uint32_t streams, stride, offset;
        bool valid;
    } kCases[] = {
        {"one stream within the stride", 1, 16, 0, true},
        {"stride above the cap", 1, 20, 0, false},
        {"more streams than the cap", 2, 16, 0, false},
        {"offset without the cap", 1, 16, 16, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        mLog.texts.clear();
        for (uint32_t n = 0; n < c.streams; ++n) {
            State().SetVertexComponentArray(n, &stream, c.stride, c.offset);
        }
        EXPECT_EQ(State().ValidState(true), c.valid);
        EXPECT_EQ(mLog.texts, c.valid ? std::vector<std::string>{} : std::vector<std::string>{kMessage});
        // Unbinds the streams so that the second one from the two-stream case does not carry over,
        // and so that none points at `stream` after the test.
        State().ResetToDefaultState(kCategoryGeometry);
    }
}

TEST_F(ValidationFixture, SamplerChecksReadTheBoundTextures) {
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full chain, here 8, 4, 2 and 1, so the mip filter has levels
    // to act on.
    ASSERT_EQ(mDevice->Real()->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    vx::testing::TestTexture wrapped(texture, 8, 8);
    texture->Release();
    State().SetTexture(0, &wrapped);
    D3DCAPS9 caps = *State().DeviceEnum()->Direct3DDeviceCaps();
    caps.TextureFilterCaps = 0x100 | 0x200 | 0x10000 | 0x1000000 | 0x2000000; // no linear mip filter
    caps.TextureCaps |= 0x4000;                                                // mip maps
    caps.MaxAnisotropy = 2;

    cTextureMipFilterState mip(0);
    mip.filter = 2;
    State().SetStateObject(mip);
    EXPECT_FALSE(kStateValidateDependentFunctions[kTextureMipFilterState](&State(), caps, true));
    mip.filter = 1;
    State().SetStateObject(mip);
    EXPECT_TRUE(kStateValidateDependentFunctions[kTextureMipFilterState](&State(), caps, true));

    cTextureFilterState filter(0);
    filter.magnification = 2;
    filter.maxAnisotropy = 4;
    State().SetStateObject(filter);
    EXPECT_FALSE(kStateValidateDependentFunctions[kTextureFilterState](&State(), caps, true));
    filter.magnification = 1;
    State().SetStateObject(filter);
    // With magnification 1 the maxAnisotropy of 4 no longer fails the state by itself, although
    // the cap is 2. The answer then depends on whether the texture's format can be filtered, so it
    // is compared with that query and not with a constant.
    EXPECT_EQ(kStateValidateDependentFunctions[kTextureFilterState](&State(), caps, true),
              nKJGraphic4::TextureFilteringSupported(texture));
    // The first two entries are compared one by one because the last check may add a third,
    // depending on the device.
    EXPECT_EQ(mLog.texts[0], "cTextureMipFilterState failed dependent state validation\n");
    EXPECT_EQ(mLog.texts[1], "cTextureFilterState failed dependent state validation\n");
    State().SetTexture(0, nullptr);
}

} // namespace
} // namespace devstatetest
