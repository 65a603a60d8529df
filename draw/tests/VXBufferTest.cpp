#include "draw/VXBuffer.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"

namespace {

TEST(VXBuffer, InitMakesAlignedRowsOfTheColourTypesDepth) {
    struct Case {
        cVXBufferColorType::eColorType type;
        uint32_t bits;
        uint32_t width;
        int32_t stride;
    };
    const Case cases[] = {
        {cVXBufferColorType::kColorTypeA8, 8, 3, 4},
        {cVXBufferColorType::kColorTypeRGB565, 16, 3, 8},
        {cVXBufferColorType::kColorTypeARGB8888, 32, 3, 12},
        {cVXBufferColorType::kColorTypeARGB4444, 16, 1, 4},
    };
    for (const Case& c : cases) {
        cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
        ASSERT_TRUE(buffer->Init(c.width, 2, {c.type, c.bits}));
        EXPECT_TRUE(buffer->IsReady());
        EXPECT_EQ(buffer->GetColorSurfaceStride(), c.stride);
        EXPECT_EQ(buffer->GetColorType().colorType, c.type);
        EXPECT_EQ(buffer->GetBitsPerPixel(), c.bits);
        EXPECT_EQ(buffer->GetBufferArea(), (cKJRect{0, 0, static_cast<int32_t>(c.width), 2}));
        EXPECT_NE(buffer->GetColorSurfaceBits(), nullptr);
    }
}

TEST(VXBuffer, InitRefusesReadyBuffersZeroAndHugeSides) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_FALSE(buffer->Init(0, 5, {cVXBufferColorType::kColorTypeRGB565, 16}));
    EXPECT_FALSE(buffer->Init(5, 0x80000000u, {cVXBufferColorType::kColorTypeRGB565, 16}));
    // Sides the memory limit cannot hold fail without a giant allocation.
    EXPECT_FALSE(buffer->Init(0x7FFFFFFF, 0x7FFFFFFF, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    EXPECT_FALSE(buffer->IsReady());
    ASSERT_TRUE(buffer->Init(4, 4, {cVXBufferColorType::kColorTypeRGB565, 16}));
    EXPECT_FALSE(buffer->Init(8, 8, {cVXBufferColorType::kColorTypeRGB565, 16}));
    EXPECT_TRUE(buffer->Shutdown());
    EXPECT_FALSE(buffer->IsReady());
    EXPECT_TRUE(buffer->Init(8, 8, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    EXPECT_EQ(buffer->Width(), 8u);
}

TEST(VXBuffer, OpenSixteenBitTypesBecomeRGB565) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    ASSERT_TRUE(buffer->Init(2, 2, {cVXBufferColorType::kColorTypeAny16, 16}));
    EXPECT_EQ(buffer->GetColorType().colorType, cVXBufferColorType::kColorTypeRGB565);
}

TEST(VXBuffer, LockNeedsMemoryAndCountsWrites) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_FALSE(buffer->Lock(cIVXBuffer::kLockPixels));
    ASSERT_TRUE(buffer->Init(2, 2, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    const uint32_t changes = buffer->GetChangeCounter();
    ASSERT_TRUE(buffer->Lock(cIVXBuffer::kLockBltSource));
    EXPECT_TRUE(buffer->IsLocked());
    EXPECT_EQ(buffer->GetChangeCounter(), changes);
    ASSERT_TRUE(buffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels));
    EXPECT_EQ(buffer->GetChangeCounter(), changes + 1);
    buffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels);
    buffer->Unlock(cIVXBuffer::kLockBltSource);
    EXPECT_FALSE(buffer->IsLocked());
}

TEST(VXBuffer, AnswersItsInterfacesOnly) {
    cKJAutoRefCount<cIVXUnknown> object(VXCOM_CreatecVXBuffer());
    void* out = nullptr;
    ASSERT_TRUE(object->QueryInterface(cIVXBuffer::kIID, &out));
    static_cast<cIVXBuffer*>(out)->Release();
    EXPECT_FALSE(object->QueryInterface(0x86D72B57, &out));
    EXPECT_EQ(VXCOM_cVXBufferCLSID(), 0xC470D325u);
}

TEST(VXBufferColorType, StandardDepths) {
    EXPECT_EQ(cVXBufferColorType::StandardDepth(2), 8u);
    for (int32_t type = 3; type <= 7; ++type) {
        EXPECT_EQ(cVXBufferColorType::StandardDepth(type), 16u);
    }
    EXPECT_EQ(cVXBufferColorType::StandardDepth(8), 32u);
    EXPECT_EQ(cVXBufferColorType::StandardDepth(9), 32u);
    EXPECT_EQ(cVXBufferColorType::StandardDepth(1), 0u);
    EXPECT_EQ(cVXBufferColorType::StandardDepth(10), 0u);
}

} // namespace
