/*
 * Captures device state into reference-counted blocks, reads their packed bytes and applies them
 * again. The tests set state through State(), capture it into a BlockRef, change the state and
 * then look at the shadow values in Current() and at the calls the recorder saw. Clearing the
 * recorder just before SetStateBlock makes its counts belong to that call alone. Textures and
 * buffers bound by a test are unbound again before their wrappers leave scope.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "d3demu/D3D9Textures.h"
#include "files/KJTextOStream.h"

#include "graphics/device/tests/DeviceStateTestSupport.h"

// State blocks: capture, interning, the packed data, applying with the undo of state set outside blocks,
// and blocks across a device reset.
namespace devstatetest {
namespace {

using Fixture = DeviceStateFixture;

// Owns the one reference that CaptureState hands out and releases it at scope end. Use each for a
// single capture, since a second one would overwrite the pointer without releasing it, and do not
// copy it, since both copies would release the same reference.
struct BlockRef {
    cIStateBlock* block = nullptr;
    ~BlockRef() {
        if (block != nullptr) {
            block->Release();
        }
    }
    // The cast reaches the concrete class, whose data and offsets the tests read. There is no null
    // check, so a capture must have succeeded first.
    cStateBlockDX* operator->() const { return static_cast<cStateBlockDX*>(block); }
};

TEST_F(Fixture, TwoCapturesOfOneStateGiveOneBlock) {
    State().SetRenderState(kRSFogEnable, 1);
    // The count is compared relative to this value, so the test does not depend on blocks that may
    // exist already.
    const size_t before = State().NumRegisteredStateBlocks();
    BlockRef first, second;
    State().CaptureState(kCategoryMaterial | kCategoryGeometry, &first.block);
    State().CaptureState(kCategoryMaterial | kCategoryGeometry, &second.block);
    // Both BlockRefs hold the same block, and each releases the reference its own capture gave it.
    EXPECT_EQ(first.block, second.block);
    EXPECT_EQ(State().NumRegisteredStateBlocks(), before + 1);
    EXPECT_TRUE(first->IsInitialized());
    EXPECT_EQ(first->Categories(), kCategoryMaterial | kCategoryGeometry);
    EXPECT_EQ(first->Device(), mDevice.get());
    // Registered with the device's resource manager once.
    EXPECT_EQ(mDevice->Manager().NumRegistered(), 1u);

    // Another state is another block; both stay registered, sorted.
    State().SetRenderState(kRSFogEnable, 0);
    BlockRef other;
    State().CaptureState(kCategoryMaterial | kCategoryGeometry, &other.block);
    EXPECT_NE(other.block, first.block);
    EXPECT_EQ(State().NumRegisteredStateBlocks(), before + 2);
}

// The material section takes 84 + 8 bytes and the geometry section 4 + 3, behind a header of 8.
// Both together make 8 + 92 + 7 = 107, with geometry starting at 100. An offset of 0xFFFF marks a
// section that was not captured.
TEST_F(Fixture, DefaultsMakeEmptySectionsOf107Bytes) {
    const struct {
        uint32_t categories;
        size_t size;
        uint16_t material, geometry;
    } kCases[] = {
        {kCategoryMaterial | kCategoryGeometry, 107, 8, 8 + 84 + 8},
        {kCategoryGeometry, 8 + 4 + 3, 0xFFFF, 8},
        {kCategoryMaterial, 8 + 84 + 8, 8, 0xFFFF},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.categories);
        BlockRef block;
        State().CaptureState(c.categories, &block.block);
        EXPECT_EQ(block->Data().size(), c.size);
        EXPECT_EQ(block->MaterialOffset(), c.material);
        EXPECT_EQ(block->GeometryOffset(), c.geometry);
        EXPECT_EQ(block->NumChanges(), 0u);
        // The first two bytes of the data hold the total size. They are copied out because the
        // byte array promises no alignment for a uint16_t.
        uint16_t total = 0;
        std::memcpy(&total, block->Data().data(), 2);
        EXPECT_EQ(total, c.size);
        // Everything after the header is zero: empty masks, counts and flags.
        for (size_t i = cStateBlockDX::kHeaderSize; i < block->Data().size(); ++i) {
            ASSERT_EQ(block->Data()[i], 0) << "byte " << i;
        }
    }
}

TEST_F(Fixture, PointersInTheDataAreHostSizedAndHoldAReference) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->Real()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    vx::testing::TestTexture wrapped(texture, 4, 4);
    State().SetTexture(3, &wrapped);
    // AddRef returns the count including the reference just taken, so one less is the count before
    // the call. The Release after it restores that count.
    const ULONG held = texture->AddRef() - 1;
    texture->Release();
    {
        BlockRef block;
        State().CaptureState(kCategoryMaterial | kCategoryGeometry, &block.block);
        // The texture entry: sampler byte and a pointer of the host's width.
        ASSERT_EQ(block->Data().size(), 107u + 1 + sizeof(void*));
        // Skips the 8-byte header and the first 84 bytes of the material section to reach the
        // texture count, followed by the entries. The pointer then starts at byte 94 of the data,
        // which is unaligned, hence the memcpy.
        const uint8_t* entry = block->Data().data() + 8 + 84;
        EXPECT_EQ(entry[0], 1);
        EXPECT_EQ(entry[1], 3);
        IDirect3DBaseTexture9* stored = nullptr;
        std::memcpy(&stored, entry + 2, sizeof(stored));
        EXPECT_EQ(stored, static_cast<IDirect3DBaseTexture9*>(texture));
        EXPECT_EQ(texture->AddRef() - 1, held + 1);
        texture->Release();
        // A second capture of the same state is dropped with its reference.
        BlockRef again;
        State().CaptureState(kCategoryMaterial | kCategoryGeometry, &again.block);
        EXPECT_EQ(texture->AddRef() - 1, held + 1);
        texture->Release();
    }
    // Both BlockRefs are gone here and the count is back where it began, so being registered does
    // not by itself keep a block or its texture reference alive.
    EXPECT_EQ(texture->AddRef() - 1, held);
    texture->Release();
    // Unbinds the sampler before the test gives up the reference CreateTexture returned.
    State().SetTexture(3, nullptr);
    texture->Release();
}

TEST_F(Fixture, ApplyingRestoresStateSetOutsideBlocks) {
    State().SetRenderState(kRSFogEnable, 1);
    BlockRef fog;
    State().CaptureState(kCategoryMaterial, &fog.block);
    // Puts fog back to its default so that the following SetStateBlock has something to change,
    // and makes the block the applied one.
    State().ResetToDefaultState(kCategoryMaterial);
    State().SetStateBlock(fog.block);
    EXPECT_EQ(State().Current().renderStates[kRSFogEnable], 1u);

    // Set directly: the block's own state goes back to its value, others to the default.
    State().SetRenderState(kRSFogEnable, 0);
    State().SetRenderState(kRSSpecularEnable, 1);
    State().SetTextureStageState(2, kTSSColorOp, D3DTOP_ADD);
    Recorder().Clear();
    const uint32_t counter = State().ChangeCounter();
    State().SetStateBlock(fog.block);
    EXPECT_EQ(State().Current().renderStates[kRSFogEnable], 1u);
    EXPECT_EQ(State().Current().renderStates[kRSSpecularEnable], 0u);
    EXPECT_EQ(State().Current().stageStates[2][kTSSColorOp], static_cast<uint32_t>(D3DTOP_DISABLE));
    // Two render states differ from the target, fog going back to 1 and specular back to 0, and
    // one stage state, the colour operation of stage 2. The change counter rises by one for the
    // whole block, not by three.
    EXPECT_EQ(Recorder().Count("SetRenderState"), 2u);
    EXPECT_EQ(Recorder().Count("SetTextureStageState"), 1u);
    EXPECT_EQ(State().ChangeCounter(), counter + 1);

    // Applying it again sends nothing.
    Recorder().Clear();
    State().SetStateBlock(fog.block);
    EXPECT_TRUE(Recorder().Calls().empty());
}

TEST_F(Fixture, SwitchingToABlockWithoutFogTurnsFogOff) {
    cFogState fog;
    fog.enabled = true;
    fog.mode = 3;
    State().SetStateObject(fog);
    State().SetRenderState(kRSLighting, 0);
    BlockRef withFog;
    State().CaptureState(kCategoryMaterial, &withFog.block);
    State().ResetToDefaultState(kCategoryMaterial);
    // The reset also undid lighting, so it is set again. The two blocks then differ in fog alone,
    // and the second carries no fog entry that could turn it off by itself.
    State().SetRenderState(kRSLighting, 0);
    BlockRef withoutFog;
    State().CaptureState(kCategoryMaterial, &withoutFog.block);

    State().SetStateBlock(withFog.block);
    EXPECT_EQ(State().Current().renderStates[kRSFogEnable], 1u);
    State().SetStateBlock(withoutFog.block);
    EXPECT_EQ(State().Current().renderStates[kRSFogEnable], 0u);
    EXPECT_EQ(State().Current().renderStates[kRSFogVertexMode], 0u);
    EXPECT_EQ(State().Current().renderStates[kRSLighting], 0u);
    // Starts at 1 so that the 0 must come from the real device, which proves the change went past
    // the shadow state.
    DWORD value = 1;
    ASSERT_EQ(mDevice->Real()->GetRenderState(D3DRS_FOGENABLE, &value), D3D_OK);
    EXPECT_EQ(value, 0u);
}

TEST_F(Fixture, GeometryBlocksUndoStreamsSetDirectly) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(mDevice->Real()->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    vx::testing::TestVertexBuffer stream(buffer);
    buffer->Release();
    State().SetVertexComponentArray(0, &stream, 16, 0);
    BlockRef block;
    State().CaptureState(kCategoryGeometry, &block.block);
    // An empty geometry block has 15 bytes. The single stream entry adds 1 + sizeof(void*) + 8, so
    // with 8-byte pointers the total is 15 + 17 = 32.
    EXPECT_EQ(block->Data().size(), 8u + 4 + 1 + 1 + (1 + sizeof(void*) + 8) + 1);
    State().SetVertexComponentArray(1, &stream, 16, 16);
    State().SetVertexComponentArray(0, nullptr, 0, 0);
    State().SetStateBlock(block.block);
    EXPECT_EQ(State().Current().streams[0].buffer, buffer);
    EXPECT_EQ(State().Current().streams[1].buffer, nullptr);
    EXPECT_EQ(State().Current().streams[1].offset, 0u);
    // Drops the stream bindings while the wrapper and its buffer still exist.
    State().ResetToDefaultState(kCategoryGeometry);
}

TEST_F(Fixture, AfterAResetAnOldBlockHasNoCategories) {
    State().SetRenderState(kRSFogEnable, 1);
    BlockRef old;
    State().CaptureState(kCategoryMaterial, &old.block);
    // The reset empties the block and unregisters it, but the object itself stays until its holder
    // releases it, so `old` remains usable as an inert block.
    mDevice->SetupState();
    EXPECT_EQ(old->Categories(), 0u);
    EXPECT_FALSE(old->IsInitialized());
    EXPECT_TRUE(old->Data().empty());
    EXPECT_EQ(State().NumRegisteredStateBlocks(), 0u);
    EXPECT_EQ(mDevice->Manager().NumRegistered(), 0u);

    // Leaves a change pending as a probe: a block that still had categories could commit it.
    State().SetViewportRectState(0.0f, 0.0f, 0.5f, 0.5f);
    Recorder().Clear();
    State().SetStateBlock(old.block);
    // Its commit covers its categories, none now: everything stays pending.
    EXPECT_TRUE(Recorder().Calls().empty());
    EXPECT_TRUE(State().AnyPending());

    State().SetRenderState(kRSFogEnable, 1);
    BlockRef fresh;
    State().CaptureState(kCategoryMaterial, &fresh.block);
    // The state equals the one first captured, yet the emptied block is not found again. As `old`
    // still holds its object, the two addresses cannot coincide by reuse.
    EXPECT_NE(fresh.block, old.block);
    EXPECT_EQ(State().NumRegisteredStateBlocks(), 1u);
}

TEST_F(Fixture, BlockAnswersItsInterfacesAndStatistics) {
    BlockRef block;
    State().CaptureState(kCategoryAll, &block.block);
    void* out = nullptr;
    for (uint32_t iid : {1u, 0xDA02E09Fu, 0xC9714531u}) {
        ASSERT_TRUE(block->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, static_cast<cIStateBlock*>(block.block));
        // A successful query adds a reference, which is given back before the next one.
        block->Release();
    }
    EXPECT_FALSE(block->QueryInterface(0x12345678, &out));
    // Its data holds pointers of this process: a block cannot be written out.
    EXPECT_FALSE(block->QueryInterface(0xE4FDA3D4, &out)) << "serialisable";
    EXPECT_EQ(block->SystemMemorySizeEstimate(), 107u + 24);
    EXPECT_FALSE(block->SurvivesDeviceSetup());
    EXPECT_FALSE(block->ValidateResource());
}

// Collects the printed text in one string so a test can compare the whole report.
class CaptureStream : public cKJTextOStream {
public:
    bool Flush() override { return true; }
    bool SetKJCharStr(const char* text) override {
        text_ += text;
        return true;
    }
    std::string text_;
};

TEST_F(Fixture, StatisticsCountTheRegisteredBlocks) {
    CaptureStream empty;
    State().PrintDeviceInfo(&empty);
    // With no blocks the averages print as 0.0, so the report must not divide by the count.
    EXPECT_EQ(empty.text_, "State block count: 0\n"
                           "State blocks alloc size: 0.0KB, avg: 0.0bytes, avg state changes: 0.0\n");
    // Both must stay alive until the report is printed, because it covers registered blocks only.
    BlockRef plain, fog;
    State().CaptureState(kCategoryAll, &plain.block);
    State().SetRenderState(kRSFogEnable, 1);
    State().SetRenderState(kRSFogColor, 5);
    State().CaptureState(kCategoryAll, &fog.block);
    // 107 bytes, and 107 + two render states of 5 bytes with two changes.
    CaptureStream two;
    // The sizes are 107 and 117 bytes, 224 in total, which prints as 0.2KB and averages 112.0. The
    // changes are 0 and 2, averaging 1.0.
    State().PrintDeviceInfo(&two);
    EXPECT_EQ(two.text_, "State block count: 2\n"
                         "State blocks alloc size: 0.2KB, avg: 112.0bytes, avg state changes: 1.0\n");
}

} // namespace
} // namespace devstatetest
