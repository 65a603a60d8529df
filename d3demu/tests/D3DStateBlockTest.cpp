/*
 * Tests how a device records state into a block, plays it back with Apply and refreshes it with
 * Capture. Between BeginStateBlock and EndStateBlock the recordable setters store their values in
 * a list and leave the device and GL alone, so the tests read the device back before and after
 * Apply. Texture lifetime is followed through the counts Release returns, because a recorded
 * texture is owned by the recording and then by the block. The last test drops the device while a
 * recording is still open.
 */
#include <cstring>

#include "d3demu/D3DStateBlock.h"
#include "d3demu/tests/D3DTestSupport.h"

using d3demu::GLCallCounter;
using d3demu::gGL;
using d3dtest::D3DFixture;
using d3dtest::TestTexture;

class D3DStateBlocks : public D3DFixture {};

// Runs one recording from start to end, with misuse of the calls in between. The texture's count
// is 1 after AddRef, 2 once it is recorded, and 1 after the test lets go, which leaves the block
// as sole owner until Apply puts it in stage 0.
TEST_F(D3DStateBlocks, RecordedStateReachesGLOnlyAtApplyAndTheBlockHoldsItsTexture) {
    ASSERT_TRUE(MakeDevice(64, 64));
    auto* texture = new TestTexture(mDevice, 0xFF0000FF);
    texture->AddRef();
    ASSERT_EQ(mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0), D3D_OK);

    // No recording is open yet, so both calls fail, with or without a place for the result.
    EXPECT_EQ(mDevice->EndStateBlock(nullptr), D3DERR_INVALIDCALL);
    IDirect3DStateBlock9* block = nullptr;
    EXPECT_EQ(mDevice->EndStateBlock(&block), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->BeginStateBlock(), D3D_OK);
    // The refused second begin must leave the first recording open, because the setters below
    // still have to be recorded.
    EXPECT_EQ(mDevice->BeginStateBlock(), D3DERR_INVALIDCALL);
    D3DMATRIX scale{};
    scale.m[0][0] = 2;
    scale.m[1][1] = scale.m[2][2] = scale.m[3][3] = 1;
    {
        GLCallCounter counter;
        ASSERT_EQ(mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
        ASSERT_EQ(mDevice->SetTexture(0, texture), D3D_OK);
        ASSERT_EQ(mDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1), D3D_OK);
        ASSERT_EQ(mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
        ASSERT_EQ(mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS), D3D_OK);
        EXPECT_EQ(counter.Total(), 0u);
        // Transforms are not recorded: they act at once.
        ASSERT_EQ(mDevice->SetTransform(D3DTS_WORLD, &scale), D3D_OK);
        EXPECT_GT(counter.Total(), 0u);
    }
    D3DMATRIX world{};
    ASSERT_EQ(mDevice->GetTransform(D3DTS_WORLD, &world), D3D_OK);
    EXPECT_EQ(world.m[0][0], 2.0f);
    // None of the recorded values is in the device yet.
    DWORD value = 1;
    ASSERT_EQ(mDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &value), D3D_OK);
    EXPECT_EQ(value, 0u);
    // Starts as the texture for the same reason: the null must be written by GetTexture.
    IDirect3DBaseTexture9* current = texture;
    ASSERT_EQ(mDevice->GetTexture(0, &current), D3D_OK);
    EXPECT_EQ(current, nullptr);
    ASSERT_EQ(mDevice->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &value), D3D_OK);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(mDevice->GetSamplerState(0, D3DSAMP_ADDRESSU, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_FALSE(gGL.IsEnabled(GL_BLEND));

    ASSERT_EQ(mDevice->EndStateBlock(&block), D3D_OK);
    ASSERT_TRUE(block);
    // The first call closed the recording, so this one fails. It must also leave the pointer
    // alone, since the block is used right after.
    EXPECT_EQ(mDevice->EndStateBlock(&block), D3DERR_INVALIDCALL);
    // The caller lets go of the texture; the block keeps it.
    EXPECT_EQ(texture->Release(), 1u);

    ASSERT_EQ(block->Apply(), D3D_OK);
    EXPECT_TRUE(gGL.IsEnabled(GL_BLEND));
    ASSERT_EQ(mDevice->GetTexture(0, &current), D3D_OK);
    EXPECT_EQ(current, static_cast<IDirect3DBaseTexture9*>(texture));
    ASSERT_EQ(mDevice->GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &value), D3D_OK);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(mDevice->GetSamplerState(0, D3DSAMP_ADDRESSU, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    mDevice->SyncGLState();
    EXPECT_EQ(mDevice->MacGLStage(0).bound[1], texture->MacTextureName());

    void* out = nullptr;
    EXPECT_EQ(block->QueryInterface(IID_IDirect3DStateBlock9, &out), D3D_OK);
    EXPECT_EQ(out, block);
    // Gives back the reference the successful QueryInterface added. Without this the final Release
    // would return 1, not 0.
    block->Release();
    EXPECT_EQ(block->QueryInterface(IID_IDirect3DSurface9, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(block->GetDevice(&device), D3D_OK);
    EXPECT_EQ(device, static_cast<IDirect3DDevice9*>(mDevice));
    device->Release();

    EXPECT_EQ(block->Release(), 0u);
    ASSERT_EQ(mDevice->SetTexture(0, nullptr), D3D_OK); // the last reference goes
}

// Records five values, changes four of them in the device, then captures. The records keep the
// order of the setter calls, so index 0 is the depth function and index 4 the sampler state.
// Render states hold their value in word2, stage and sampler states in word3.
TEST_F(D3DStateBlocks, CaptureTakesTheDevicesValuesAndKeepsThoseItCannotRead) {
    ASSERT_TRUE(MakeDevice(64, 64));
    auto* first = new TestTexture(mDevice, 0xFF0000FF);
    auto* second = new TestTexture(mDevice, 0x00FF00FF);
    first->AddRef();
    second->AddRef();
    const float fogStart = 0.25f;
    DWORD fogWord;
    // Float states travel as raw bits in a DWORD: 0.25f becomes 0x3E800000, not the integer 0.
    std::memcpy(&fogWord, &fogStart, sizeof fogWord);
    ASSERT_EQ(mDevice->BeginStateBlock(), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS), D3D_OK);
    ASSERT_EQ(mDevice->SetRenderState(D3DRS_FOGSTART, fogWord), D3D_OK);
    ASSERT_EQ(mDevice->SetTexture(1, first), D3D_OK);
    ASSERT_EQ(mDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 3), D3D_OK);
    ASSERT_EQ(mDevice->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR), D3D_OK);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(mDevice->EndStateBlock(&block), D3D_OK);

    ASSERT_EQ(mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS), D3D_OK);
    ASSERT_EQ(mDevice->SetTexture(1, second), D3D_OK);
    ASSERT_EQ(mDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 2), D3D_OK);
    ASSERT_EQ(mDevice->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER), D3D_OK);
    ASSERT_EQ(block->Capture(), D3D_OK);
    const auto& records = dynamic_cast<IDirect3DStateBlock_Mac*>(block)->MacRecords();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].word2, static_cast<DWORD>(D3DCMP_ALWAYS));
    DWORD answered = 0;
    if (mDevice->GetRenderState(D3DRS_FOGSTART, &answered) != D3D_OK) {
        EXPECT_EQ(records[1].word2, fogWord); // not answered: the recorded value stays
    }
    EXPECT_EQ(records[2].texture, static_cast<IDirect3DBaseTexture9*>(second));
    EXPECT_EQ(records[3].word3, 2u);
    EXPECT_EQ(records[4].word3, static_cast<DWORD>(D3DTADDRESS_BORDER));

    // The first texture is released by the capture's exchange; the second is held by the block too.
    EXPECT_EQ(first->Release(), 0u);
    ASSERT_EQ(mDevice->SetTexture(1, nullptr), D3D_OK);
    // The second texture was held by the test, the device stage and the block, so its count was 3.
    // Clearing the stage and this release leave the block's reference, which Apply needs below.
    EXPECT_EQ(second->Release(), 1u);
    ASSERT_EQ(block->Apply(), D3D_OK);
    IDirect3DBaseTexture9* current = nullptr;
    ASSERT_EQ(mDevice->GetTexture(1, &current), D3D_OK);
    EXPECT_EQ(current, static_cast<IDirect3DBaseTexture9*>(second));
    EXPECT_EQ(block->Release(), 0u);
    ASSERT_EQ(mDevice->SetTexture(1, nullptr), D3D_OK);
}

TEST_F(D3DStateBlocks, ADeviceReleasedWhileRecordingKeepsNothing) {
    ASSERT_TRUE(MakeDevice(64, 64));
    auto* texture = new TestTexture(mDevice, 0xFF0000FF);
    texture->AddRef();
    ASSERT_EQ(mDevice->BeginStateBlock(), D3D_OK);
    ASSERT_EQ(mDevice->SetTexture(0, texture), D3D_OK);
    // The open recording now holds the one remaining reference, so the pointer must not be used
    // once the device is gone.
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(mDevice->Release(), 0u); // frees the open recording and its texture
    mDevice = nullptr;
    // The device took its recording with it, so there is nothing left to hand back. A leftover
    // here would leak into the next recording.
    EXPECT_EQ(StateBlock_StopRecording(), nullptr);
}
