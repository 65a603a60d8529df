// The image factory of the image library as the resource factory of image buffer resources.

#include <gtest/gtest.h>

#include <vector>

#include "imagelib/VXPixov.h"
#include "restypes/VXPersistBufferResource.h"
#include "restypes/tests/VXResTypesTestSupport.h"

namespace {

using namespace vx::restypestest;

// Members are built in declaration order, so the framework and its registry exist before the
// factory and outlive it. Googletest makes a new fixture for each test.
class VXPixovImageResource : public ::testing::Test {
protected:
    Environment mEnvironment;
    cKJAutoRefCount<cVXPixovFactory> mFactory{new cVXPixovFactory()};
};

TEST_F(VXPixovImageResource, CreatesImageBufferResourcesInTheGivenColourType) {
    cKJAutoRefCount<cIVXPersistBufferResource> byDefault;
    ASSERT_TRUE(mFactory->CreateInstance(0x856DDBAC, cIVXPersistBufferResource::kIID, byDefault.AsPPVoidParam()));
    // The cast shows that the factory made this library's own buffer resource, and the assertion
    // stops the test before a null pointer is used.
    auto* own = dynamic_cast<cVXPersistBufferResource*>(byDefault.operator cIVXPersistBufferResource*());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetColorType().colorType, cVXBufferColorType::kColorTypeAny);
    cKJAutoRefCount<cIVXPersistBufferResource> typed;
    // Only the low 16 bits of the colour type count.
    ASSERT_TRUE(mFactory->CreateInstance(0x856DDBAC, cIVXPersistBufferResource::kIID, typed.AsPPVoidParam(),
                                         0x10009, nullptr));
    // 0x10009 & 0xFFFF is 9, which has to come out as ARGB8888 with 32 bits per pixel.
    own = dynamic_cast<cVXPersistBufferResource*>(typed.operator cIVXPersistBufferResource*());
    EXPECT_EQ(own->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(own->GetColorType().bitsPerPixel, 32u);
    // Both overloads must refuse a class id that is not the image resource's and leave the out
    // pointer null.
    void* none = nullptr;
    EXPECT_FALSE(mFactory->CreateInstance(0x62B9DA24, cIVXPersistBufferResource::kIID, &none));
    EXPECT_FALSE(mFactory->CreateInstance(0x62B9DA24, cIVXPersistBufferResource::kIID, &none, 9, nullptr));
    EXPECT_EQ(none, nullptr);
}

TEST_F(VXPixovImageResource, ReadsAnyCodecByContentAndWritesPNG) {
    cKJAutoRefCount<cIVXPersistResource> resource;
    ASSERT_TRUE(mFactory->CreateInstance(0x856DDBAC, cIVXPersistResource::kIID, resource.AsPPVoidParam(), 9, nullptr));
    auto record = RecordOfFile(GeneratedImages() + "/tga2_32_bottom.tga");
    // The resource has no type yet, so the factory must refuse it even though the record holds a
    // readable image.
    EXPECT_FALSE(mFactory->SerialRead(resource, record));
    resource->SetType(0x856DDBAC);
    // The refused read may have moved the position, so the second one is started from the first
    // byte again.
    record->SeekAbsolute(0);
    ASSERT_TRUE(mFactory->SerialRead(resource, record));
    cKJAutoRefCount<cIVXBuffer> buffer;
    ASSERT_TRUE(resource->QueryInterface(cIVXBuffer::kIID, buffer.AsPPVoidParam()));
    EXPECT_EQ(buffer->Width(), 13u);
    EXPECT_EQ(buffer->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB8888);
    // Pillow's rows run top first with four bytes to a pixel, so pixel (7, 2) of the 13 wide image
    // starts at byte (2 * 13 + 7) * 4 = 132.
    const std::vector<uint8_t> pillow = PillowRGBA(GeneratedImages() + "/tga2_32_bottom.tga");
    const auto pixel = Channels(buffer, 7, 2);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(pixel[c], pillow[(2 * 13 + 7) * 4 + c]);
    }
    auto out = RecordOf({});
    ASSERT_TRUE(mFactory->SerialWrite(resource, out));
    const std::vector<uint8_t>& png = out->GetBytes();
    ASSERT_GT(png.size(), 8u);
    // A PNG signature starts with the byte 0x89, so the letters are at offsets 1 to 3.
    EXPECT_EQ(std::vector<uint8_t>(png.begin() + 1, png.begin() + 4), (std::vector<uint8_t>{'P', 'N', 'G'}));
    resource->SetType(1);
    EXPECT_FALSE(mFactory->SerialWrite(resource, out));
}

} // namespace
