/*
 * Checks in-place conversion of a pixel buffer to another colour type, covering a real change, a
 * request for the type it already has, and a target that must fail. The tests share no state, as
 * each builds its own small buffer.
 */
#include "draw/VXBufferFormatConvert.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"

namespace {

TEST(VXBufferFormatConvert, ChangesTheTypeAndKeepsPixelsAndKey) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    ASSERT_TRUE(buffer->Init(3, 2, {cVXBufferColorType::kColorTypeRGB565, 16}));
    buffer->Fill(0xF800, nullptr);
    buffer->SetPixel(2, 1, 0x001F);
    buffer->SetTransparency(0x001F);
    ASSERT_TRUE(ConvertBufferFromFormatToFormat(buffer, cVXBufferColorType::kColorTypeARGB8888));
    EXPECT_EQ(buffer->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(buffer->GetBitsPerPixel(), 32u);
    EXPECT_EQ(buffer->Width(), 3u);
    // Full 5-bit red, 0xF800, widens to 0xFF, and as RGB565 carries no alpha the result is opaque:
    // 0xFFFF0000.
    EXPECT_EQ(buffer->GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(buffer->GetPixel(2, 1), 0xFF0000FFu);
    uint32_t key = 0;
    ASSERT_TRUE(buffer->GetTransparentColor(key));
    EXPECT_EQ(key, 0xFF0000FFu);
}

TEST(VXBufferFormatConvert, SameTypeIsLeftAlone) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    ASSERT_TRUE(buffer->Init(2, 2, {cVXBufferColorType::kColorTypeARGB4444, 16}));
    void* bits = buffer->GetColorSurfaceBits();
    // Pointer and counter are both taken before the call, so a rewrite with equal pixels would
    // still show.
    const uint32_t changes = buffer->GetChangeCounter();
    EXPECT_TRUE(ConvertBufferFromFormatToFormat(buffer, cVXBufferColorType::kColorTypeARGB4444));
    EXPECT_EQ(buffer->GetColorSurfaceBits(), bits);
    EXPECT_EQ(buffer->GetChangeCounter(), changes);
}

TEST(VXBufferFormatConvert, TypeWithoutADepthFailsAndKeepsThePixels) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    ASSERT_TRUE(buffer->Init(2, 2, {cVXBufferColorType::kColorTypeRGB565, 16}));
    buffer->Fill(0x1234, nullptr);
    EXPECT_FALSE(ConvertBufferFromFormatToFormat(buffer, cVXBufferColorType::kColorTypeUnknown));
    // A failed conversion must leave the old memory in place, not a buffer already shut down.
    EXPECT_TRUE(buffer->IsReady());
    EXPECT_EQ(buffer->GetPixel(1, 1), 0x1234u);
}

} // namespace
