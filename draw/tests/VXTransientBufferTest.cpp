#include "draw/VXTransientBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/VXDrawSystem.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRefBalance.h"

namespace {

// A counted object standing for the owner of outside memory.
class Owner : public cIVXUnknown {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return refs == 0 ? 0 : --refs; }
    uint32_t refs = 0;
};

// A hook that records its calls in a shared log and, when asked to restore, hands in its memory.
class Hook : public cIVXTransientBufferHook {
public:
    Hook(std::vector<std::string>& log, const char* name) : mLog(log), mName(name) {}

    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return refs == 0 ? 0 : --refs; }

    void OnAttach(cIVXTransientBuffer*) override { mLog.push_back(mName + " attach"); }
    void OnDetach(cIVXTransientBuffer*) override { mLog.push_back(mName + " detach"); }
    bool OnRestore(cIVXTransientBuffer* buffer) override {
        mLog.push_back(mName + " restore");
        if (!canRestore) {
            return false;
        }
        buffer->SetBuffer(memory.data(), 16, 4, 4, cVXBufferColorType::kColorTypeARGB8888, nullptr);
        return true;
    }
    void OnDiscard(cIVXTransientBuffer* buffer) override {
        mLog.push_back(mName + " discard");
        buffer->SetBuffer(nullptr, 0, 4, 4, cVXBufferColorType::kColorTypeARGB8888, nullptr);
    }

    uint32_t refs = 0;
    bool canRestore = true;
    std::vector<uint32_t> memory = std::vector<uint32_t>(16, 0x55555555);

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

cKJAutoRefCount<cVXTransientBuffer> MakeTransient() {
    return cKJAutoRefCount<cVXTransientBuffer>(new cVXTransientBuffer());
}

TEST(VXTransientBuffer, AnswersItsTransientViewBesideTheBufferViews) {
    auto buffer = MakeTransient();
    cKJAutoRefCount<cIVXTransientBuffer> transient;
    ASSERT_TRUE(buffer->QueryInterface(0x8CF55D38, transient.AsPPVoidParam()));
    EXPECT_EQ(transient->AsIVXBuffer(), static_cast<cIVXBuffer*>(buffer));
    cKJAutoRefCount<cIVXBuffer> plain;
    ASSERT_TRUE(transient->QueryInterface(0x20732180, plain.AsPPVoidParam()));
    EXPECT_EQ(static_cast<cIVXBuffer*>(plain), static_cast<cIVXBuffer*>(buffer));
    void* other = nullptr;
    EXPECT_FALSE(buffer->QueryInterface(0x12345678, &other));
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXBuffer*>(buffer)), 3u);
    // The creator hands the object out as its transient view.
    cIVXUnknown* made = VXCOM_CreatecVXTransientBuffer();
    EXPECT_NE(dynamic_cast<cIVXTransientBuffer*>(made), nullptr);
    EXPECT_EQ(VXCOM_cVXTransientBufferCLSID(), 0x6CF55D22u);
    made->AddRef();
    made->Release();
}

TEST(VXTransientBuffer, OutsideMemoryIsUsedInPlaceAndNeverFreed) {
    // Rows of 7 pixels on a stride of 30 bytes, so the rows are not 4-byte aligned.
    std::unique_ptr<uint8_t[]> memory(new uint8_t[30 * 3 + 2]);
    std::fill_n(memory.get(), 92, uint8_t{0xEE});
    Owner owner;
    {
        auto buffer = MakeTransient();
        buffer->SetBuffer(memory.get() + 2, 30, 7, 3, cVXBufferColorType::kColorTypeRGB565, &owner);
        EXPECT_EQ(owner.refs, 1u);
        EXPECT_TRUE(buffer->IsReady());
        EXPECT_EQ(buffer->GetBitsPerPixel(), 16u);
        EXPECT_EQ(buffer->GetColorSurfaceStride(), 30);
        const uint32_t changes = buffer->GetChangeCounter();
        ASSERT_TRUE(buffer->Fill(0x1234, 1, 1, 7, 2));
        ASSERT_TRUE(buffer->DrawLine(0, 0, 6, 2, 0xABCD, 2));
        EXPECT_EQ(buffer->GetChangeCounter(), changes + 1);
        EXPECT_EQ(memory[2 + 30 + 12], 0x34);
        EXPECT_EQ(memory[0], 0xEE);
        EXPECT_EQ(memory[2 + 14], 0xEE); // row padding
        // Without a hook DiscardBuffer keeps the memory.
        buffer->DiscardBuffer();
        EXPECT_EQ(buffer->GetColorSurfaceBits(), memory.get() + 2);
        // Init refuses while ready; Shutdown only forgets the memory and the owner.
        EXPECT_FALSE(buffer->Init(4, 4, {cVXBufferColorType::kColorTypeRGB565, 16}));
        EXPECT_TRUE(buffer->Shutdown());
        EXPECT_FALSE(buffer->IsReady());
        EXPECT_EQ(buffer->GetColorSurfaceBits(), nullptr);
        EXPECT_EQ(owner.refs, 0u);
        buffer->SetBuffer(memory.get(), 30, 7, 3, cVXBufferColorType::kColorTypeRGB565, &owner);
    }
    EXPECT_EQ(owner.refs, 0u);
    EXPECT_EQ(memory[91], 0xEE);
}

TEST(VXTransientBuffer, SetBufferAfterInitFreesTheOwnMemoryFirst) {
    auto buffer = MakeTransient();
    ASSERT_TRUE(buffer->Init(64, 64, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    uint32_t pixels[4] = {};
    buffer->SetBuffer(pixels, 8, 2, 2, cVXBufferColorType::kColorTypeXRGB8888, nullptr);
    EXPECT_EQ(buffer->GetColorSurfaceBits(), pixels);
    EXPECT_EQ(buffer->Width(), 2u);
    buffer->SetPixel(1, 1, 0xFF00FF00);
    EXPECT_EQ(pixels[3], 0xFF00FF00u);
    // Empty: not ready, with the outside memory flag set (Init may make memory of its own again).
    buffer->SetBuffer(nullptr, 0, 5, 5, cVXBufferColorType::kColorTypeRGB565, nullptr);
    EXPECT_FALSE(buffer->IsReady());
    EXPECT_EQ(buffer->GetColorSurfaceBits(), nullptr);
    EXPECT_FALSE(buffer->Lock(cIVXBuffer::kLockReadPixels));
    ASSERT_TRUE(buffer->Init(3, 3, {cVXBufferColorType::kColorTypeRGB565, 16}));
    EXPECT_NE(buffer->GetColorSurfaceBits(), nullptr);
}

TEST(VXTransientBuffer, LocksCountAccessesAndRestoreThroughTheHook) {
    std::vector<std::string> log;
    Hook hook(log, "hook");
    auto buffer = MakeTransient();
    // Empty without a hook: the access counts and the lock fails.
    EXPECT_FALSE(buffer->Lock(cIVXBuffer::kLockFill));
    EXPECT_EQ(buffer->GetAccessCounter(), 1u);
    EXPECT_FALSE(buffer->RestoreBuffer());
    buffer->SetAutoRestoreHook(&hook);
    EXPECT_EQ(buffer->GetAutoRestoreHook(), &hook);
    // A hook that cannot restore: the lock fails without counting.
    hook.canRestore = false;
    EXPECT_FALSE(buffer->Lock(cIVXBuffer::kLockFill));
    EXPECT_EQ(buffer->GetAccessCounter(), 1u);
    // A hook that restores: the lock succeeds and counts one access.
    hook.canRestore = true;
    ASSERT_TRUE(buffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill));
    EXPECT_EQ(buffer->GetAccessCounter(), 2u);
    EXPECT_TRUE(buffer->IsReady());
    EXPECT_EQ(buffer->GetColorSurfaceBits(), hook.memory.data());
    buffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill);
    // A ready buffer is not restored again.
    ASSERT_TRUE(buffer->Lock(cIVXBuffer::kLockReadPixels));
    buffer->Unlock(cIVXBuffer::kLockReadPixels);
    EXPECT_EQ(log, (std::vector<std::string>{"hook attach", "hook restore", "hook restore"}));
    EXPECT_EQ(buffer->GetAccessCounter(), 3u);
    // Discarding through the hook empties the buffer; the next lock brings it back.
    buffer->DiscardBuffer();
    EXPECT_FALSE(buffer->IsReady());
    EXPECT_TRUE(buffer->RestoreBuffer());
    EXPECT_TRUE(buffer->IsReady());
    buffer->SetAutoRestoreHook(nullptr);
    EXPECT_EQ(hook.refs, 0u);
}

TEST(VXTransientBuffer, HooksAreToldWhenTheyComeAndGo) {
    std::vector<std::string> log;
    Hook first(log, "first");
    Hook second(log, "second");
    {
        auto buffer = MakeTransient();
        buffer->SetAutoRestoreHook(&first);
        buffer->SetAutoRestoreHook(&first);
        EXPECT_EQ(first.refs, 1u);
        buffer->SetAutoRestoreHook(&second);
        EXPECT_EQ(first.refs, 0u);
        EXPECT_EQ(second.refs, 1u);
        EXPECT_EQ(log, (std::vector<std::string>{"first attach", "first detach", "second attach"}));
        log.clear();
        // An empty buffer is not discarded when it goes.
    }
    EXPECT_EQ(log, (std::vector<std::string>{"second detach"}));
    EXPECT_EQ(second.refs, 0u);
}

TEST(VXTransientBuffer, DestroyingWithOutsideMemoryDiscardsThenDetaches) {
    std::vector<std::string> log;
    Hook hook(log, "hook");
    Owner owner;
    // Memory on the heap, so that freeing it from the buffer would be caught.
    std::unique_ptr<uint32_t[]> memory(new uint32_t[16]);
    {
        auto buffer = MakeTransient();
        buffer->SetAutoRestoreHook(&hook);
        buffer->SetBuffer(memory.get(), 16, 4, 4, cVXBufferColorType::kColorTypeARGB8888, &owner);
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"hook discard", "hook detach"}));
    EXPECT_EQ(owner.refs, 0u);
    EXPECT_EQ(hook.refs, 0u);
    memory[15] = 1;
}

TEST(VXTransientBuffer, LeavesTheDrawSystemsRegistryWhenDestroyed) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXDrawSystem> drawSystem(new cVXDrawSystem());
    ASSERT_TRUE(framework.AddSystemService(drawSystem));
    uint32_t pixels[64] = {};
    auto kept = MakeTransient();
    kept->SetBuffer(pixels, 16, 4, 4, cVXBufferColorType::kColorTypeARGB8888, nullptr);
    drawSystem->RegisterTransientBuffer(kept);
    {
        auto gone = MakeTransient();
        gone->SetBuffer(pixels + 16, 16, 4, 12, cVXBufferColorType::kColorTypeARGB8888, nullptr);
        drawSystem->RegisterTransientBuffer(gone);
        uint32_t total = 0, ready = 0, bytes = 0;
        drawSystem->GetTransientBufferStatus(total, ready, bytes);
        EXPECT_EQ(total, 2u);
        EXPECT_EQ(bytes, 256u);
    }
    uint32_t total = 0, ready = 0, bytes = 0;
    drawSystem->GetTransientBufferStatus(total, ready, bytes);
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(ready, 1u);
    EXPECT_EQ(bytes, 64u);
    // Flushes only reach the live buffer (under ASan a stale entry would be a use after free).
    drawSystem->SetBufferWorkingSetLimit(0);
    for (int tick = 0; tick < 12; ++tick) {
        drawSystem->OnTick(static_cast<uint32_t>(tick));
    }
    drawSystem->FlushBufferCaches();
    drawSystem->UnregisterTransientBuffer(kept);
}

} // namespace
