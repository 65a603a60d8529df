/*
 * Checks that colour buffers survive a trip through serial records and loose files written by
 * cVXBufferResourceFactory, and that refused input leaves existing pixels and files as they were.
 * Buffer565 makes a patterned source; the tests save it or build record bytes by hand, load them
 * through the factory or a resource, and compare pixels. The write version held in the factory
 * decides the saved layout, so tests push another version before a save that needs one. The last
 * test leaves the fixture aside and feeds a record from bitmap resource bytes.
 */
#include "restypes/VXBufferResource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "files/KJByteOrder.h"
#include "restypes/VXPersistBufferResource.h"
#include "restypes/tests/VXResTypesTestSupport.h"

namespace {

using namespace vx::restypestest;

// The pattern steps by 2311 along x and 977 along y, so at the sizes used here no two pixels are
// equal and a shifted or transposed result shows. In a 7 by 5 buffer the last pixel is 6 * 2311 +
// 4 * 977 = 17774, so the mask cuts nothing. Init is checked with EXPECT because ASSERT cannot be
// used in a function that returns a value.
cKJAutoRefCount<cIVXBuffer> Buffer565(uint32_t width, uint32_t height) {
    cKJAutoRefCount<cIVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(width, height, {cVXBufferColorType::kColorTypeRGB565, 16}));
    for (int32_t y = 0; y < static_cast<int32_t>(height); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(width); ++x) {
            buffer->SetPixel(x, y, static_cast<uint32_t>((x * 2311 + y * 977) & 0xFFFF));
        }
    }
    return buffer;
}

class VXBufferResourceRecords : public ::testing::Test {
protected:
    // Declared before the factory, so it is built first and destroyed last.
    Environment mEnvironment;
    cKJAutoRefCount<cVXBufferResourceFactory> mFactory{new cVXBufferResourceFactory()};
};

// Builds a version 1 record by hand: little-endian words for version, data size, width, height and
// colour type, then the packed pixels. Two by two pixels of two bytes give the data size of 8.
TEST_F(VXBufferResourceRecords, RawVersionOneReadsAndOtherFirstWordsFail) {
    std::vector<uint8_t> bytes(20);
    nKJByteOrder::StoreLittleEndian<uint32_t>(1, bytes.data());
    nKJByteOrder::StoreLittleEndian<uint32_t>(8, bytes.data() + 4);
    nKJByteOrder::StoreLittleEndian<uint32_t>(2, bytes.data() + 8);
    nKJByteOrder::StoreLittleEndian<uint32_t>(2, bytes.data() + 12);
    nKJByteOrder::StoreLittleEndian<int32_t>(cVXBufferColorType::kColorTypeARGB4444, bytes.data() + 16);
    for (uint8_t value : {0x21, 0xF3, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}) {
        bytes.push_back(value);
    }
    cKJAutoRefCount<cIVXBuffer> loaded;
    auto record = RecordOf(bytes);
    ASSERT_TRUE(mFactory->LoadFromSerialRecord(loaded.AsPPTypeParam(), record, false));
    EXPECT_EQ(loaded->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB4444);
    // The low byte comes first, so 0x21, 0xF3 reads as 0xF321; pixel (1, 1) is the last pair,
    // 0xCD, 0xEF.
    EXPECT_EQ(loaded->GetPixel(0, 0), 0xF321u);
    EXPECT_EQ(loaded->GetPixel(1, 1), 0xEFCDu);
    bytes[0] = 3;
    cKJAutoRefCount<cIVXBuffer> none;
    auto bad = RecordOf(bytes);
    EXPECT_FALSE(mFactory->LoadFromSerialRecord(none.AsPPTypeParam(), bad, false));
    EXPECT_EQ(none.operator cIVXBuffer*(), nullptr);
}

TEST_F(VXBufferResourceRecords, CompressedWritesRoundTripAndPixelWordsTakeTheFactoryType) {
    auto buffer = Buffer565(5, 3);
    auto record = RecordOf({});
    ASSERT_TRUE(mFactory->SaveToSerialRecord(buffer, record));
    // With no version pushed, the factory writes version 2, the compressed layout.
    EXPECT_EQ(nKJByteOrder::LoadLittleEndian<uint32_t>(record->GetBytes().data()), 2u);
    cKJAutoRefCount<cIVXBuffer> loaded;
    auto reader = RecordOf(record->GetBytes());
    ASSERT_TRUE(mFactory->LoadFromSerialRecord(loaded.AsPPTypeParam(), reader, false));
    for (int32_t x = 0; x < 5; ++x) {
        EXPECT_EQ(loaded->GetPixel(x, 2), buffer->GetPixel(x, 2));
    }

    // The pixel-word layout has a type word, width and height, then one 32-bit word per pixel. The
    // word at 12 + 12 has index 3 = 1 * 2 + 1, which is pixel (1, 1).
    std::vector<uint8_t> words(12 + 4 * 4);
    nKJByteOrder::StoreLittleEndian<uint32_t>(0x62B9DA24, words.data());
    nKJByteOrder::StoreLittleEndian<uint32_t>(2, words.data() + 4);
    nKJByteOrder::StoreLittleEndian<uint32_t>(2, words.data() + 8);
    nKJByteOrder::StoreLittleEndian<uint32_t>(0xFF102030, words.data() + 12 + 12);
    // Must come before the load: the record names no colour type, so the factory's setting decides
    // what the buffer becomes.
    ASSERT_TRUE(mFactory->SetColorType({cVXBufferColorType::kColorTypeARGB8888, 32}));
    cKJAutoRefCount<cIVXBuffer> wordBuffer;
    auto wordRecord = RecordOf(words);
    ASSERT_TRUE(mFactory->LoadFromSerialRecord(wordBuffer.AsPPTypeParam(), wordRecord, false));
    EXPECT_EQ(wordBuffer->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB8888);
    EXPECT_EQ(wordBuffer->GetPixel(1, 1), 0xFF102030u);
}

TEST_F(VXBufferResourceRecords, BitmapWriteVersionGivesA24BitBitmapThatPillowAndTheImageLoaderRead) {
    auto buffer = Buffer565(7, 5);
    ASSERT_TRUE(mFactory->PushWriteVersion(cVXBufferResource::kVersionBitmap24));
    EXPECT_EQ(mFactory->GetWriteVersion(), cVXBufferResource::kVersionBitmap24);
    auto record = RecordOf({});
    ASSERT_TRUE(mFactory->SaveToSerialRecord(buffer, record));
    const std::vector<uint8_t>& bytes = record->GetBytes();
    // Seven pixels of three bytes make 21, padded to 24 per row; five rows behind 54 bytes of
    // headers give 174 bytes.
    ASSERT_EQ(bytes.size(), 54u + 24 * 5);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + 2), bytes.size());
    EXPECT_EQ(nKJByteOrder::LoadLittleEndian<uint16_t>(bytes.data() + 28), 24u);

    vx::testing::TempDir folder;
    vx::testing::WriteFileText(folder / "saved.bmp", std::string(bytes.begin(), bytes.end()));
    const std::vector<uint8_t> pillow = PillowRGBA(folder / "saved.bmp");
    cKJAutoRefCount<cVXPersistBufferResource> image(
        new cVXPersistBufferResource({cVXBufferColorType::kColorTypeRGB565, 16}));
    auto reader = RecordOf(bytes);
    ASSERT_TRUE(image->LoadFromRecord(reader));
    cKJAutoRefCount<cIVXBuffer> loaded;
    *loaded.AsPPTypeParam() = image->GetBuffer();
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 7; ++x) {
            // Going from 16 to 24 bits and back must give the same pixel, so there is no tolerance
            // here.
            EXPECT_EQ(loaded->GetPixel(x, y), buffer->GetPixel(x, y)) << x << "," << y;
            const auto ours = Channels(buffer, x, y);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(pillow[(size_t(y) * 7 + x) * 4 + c], ours[c]);
            }
        }
    }
    // The first pop uncovers the default version 2; the second finds nothing pushed, reports false
    // and leaves the default in place.
    EXPECT_TRUE(mFactory->PopWriteVersion());
    EXPECT_EQ(mFactory->GetWriteVersion(), 2u);
    EXPECT_FALSE(mFactory->PopWriteVersion());
    EXPECT_EQ(mFactory->GetWriteVersion(), 2u);
}

TEST_F(VXBufferResourceRecords, OtherWriteVersionsAndDepthsWriteNothing) {
    auto buffer = Buffer565(2, 2);
    // The refusal of version 7 is looked for at the save, which must fail without putting a byte
    // into the record.
    mFactory->PushWriteVersion(7);
    auto record = RecordOf({});
    EXPECT_FALSE(mFactory->SaveToSerialRecord(buffer, record));
    EXPECT_TRUE(record->GetBytes().empty());
    mFactory->PopWriteVersion();
    mFactory->PushWriteVersion(cVXBufferResource::kVersionBitmap24);
    cKJAutoRefCount<cIVXBuffer> wide(new cVXBuffer());
    ASSERT_TRUE(wide->Init(2, 2, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    EXPECT_FALSE(mFactory->SaveToSerialRecord(wide, record));
    EXPECT_TRUE(record->GetBytes().empty());
    EXPECT_FALSE(mFactory->SaveToSerialRecord(nullptr, record));
}

TEST_F(VXBufferResourceRecords, BitmapRecordsLoadIntoTheGivenTypeAndRefusedOnesKeepThePixels) {
    cKJAutoRefCount<cIVXBufferResource> resource;
    ASSERT_TRUE(mFactory->CreateInstance(0x62B9DA24, cIVXBufferResource::kIID, resource.AsPPVoidParam()));
    auto record = RecordOfFile(GeneratedImages() + "/bmp8.bmp");
    ASSERT_TRUE(resource->LoadFromSerialRecord(record, {cVXBufferColorType::kColorTypeRGB565, 16}));
    // Taken once and kept through the later loads, so reads through this handle show that the
    // resource refills the same buffer object and does not swap in another.
    cKJAutoRefCount<cIVXBuffer> buffer;
    ASSERT_TRUE(resource->GetBuffer(buffer.AsPPTypeParam()));
    const uint32_t pixel = buffer->GetPixel(4, 4);
    // Run-length bitmaps are not among this kind's layouts; 8-bit bitmaps have no 32-bit translator.
    auto rle = RecordOfFile(GeneratedImages() + "/bmp_rle8.bmp");
    EXPECT_FALSE(resource->LoadFromSerialRecord(rle, {cVXBufferColorType::kColorTypeRGB565, 16}));
    auto eight = RecordOfFile(GeneratedImages() + "/bmp8.bmp");
    EXPECT_FALSE(resource->LoadFromSerialRecord(eight, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    EXPECT_TRUE(buffer->IsReady());
    EXPECT_EQ(buffer->GetPixel(4, 4), pixel);
    auto twentyFour = RecordOfFile(GeneratedImages() + "/bmp24.bmp");
    ASSERT_TRUE(resource->LoadFromSerialRecord(twentyFour, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    const std::vector<uint8_t> pillow = PillowRGBA(GeneratedImages() + "/bmp24.bmp");
    // The accepted load turns the same buffer from 16 into 32 bits. Pixel (12, 6) is the last of
    // 13 by 7, at byte (6 * 13 + 12) * 4 = 360 of Pillow's output.
    EXPECT_EQ(Channels(buffer, 12, 6), (std::array<int, 4>{pillow[(6 * 13 + 12) * 4], pillow[(6 * 13 + 12) * 4 + 1],
                                                           pillow[(6 * 13 + 12) * 4 + 2], 255}));
}

TEST_F(VXBufferResourceRecords, FactoryReadsAndWritesResourcesOfItsTypeOnly) {
    cKJAutoRefCount<cIVXPersistResource> resource;
    ASSERT_TRUE(mFactory->CreateInstance(0x62B9DA24, cIVXPersistResource::kIID, resource.AsPPVoidParam()));
    // SerialRead and SerialWrite depend on the resource's type, so it is set first; the end of the
    // test changes it and sees both refuse.
    resource->SetType(0x62B9DA24);
    auto record = RecordOfFile(GeneratedImages() + "/bmp24.bmp");
    ASSERT_TRUE(mFactory->SerialRead(resource, record));
    auto out = RecordOf({});
    ASSERT_TRUE(mFactory->SerialWrite(resource, out));
    EXPECT_EQ(nKJByteOrder::LoadLittleEndian<uint32_t>(out->GetBytes().data()), 2u);
    resource->SetType(0x856DDBAC);
    EXPECT_FALSE(mFactory->SerialRead(resource, record));
    EXPECT_FALSE(mFactory->SerialWrite(resource, out));
    void* none = nullptr;
    EXPECT_FALSE(mFactory->CreateInstance(0x856DDBAC, 1, &none));
}

TEST_F(VXBufferResourceRecords, LooseFilesLoadAndSaveWithoutLosingTheOldFile) {
    vx::testing::TempDir folder;
    auto buffer = Buffer565(6, 4);
    const std::string path = folder / "image.dat";
    ASSERT_TRUE(mFactory->SaveToFile(path.c_str(), buffer));
    cKJAutoRefCount<cIVXBuffer> loaded;
    ASSERT_TRUE(mFactory->LoadFromFile(path.c_str(), loaded.AsPPTypeParam(), false,
                                       {cVXBufferColorType::kColorTypeRGB565, 16}, false));
    EXPECT_EQ(loaded->GetPixel(5, 3), buffer->GetPixel(5, 3));
    // Saving over it again replaces it; a save that fails leaves it whole.
    auto other = Buffer565(2, 2);
    ASSERT_TRUE(mFactory->SaveToFile(path.c_str(), other));
    const std::vector<uint8_t> saved = vx::testing::ReadFileBytes(path);
    // A 32-bit buffer under the 24-bit bitmap version makes the save fail on purpose, so the file
    // can be compared with the bytes read before.
    mFactory->PushWriteVersion(cVXBufferResource::kVersionBitmap24);
    cKJAutoRefCount<cIVXBuffer> wide(new cVXBuffer());
    ASSERT_TRUE(wide->Init(2, 2, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    EXPECT_FALSE(mFactory->SaveToFile(path.c_str(), wide));
    EXPECT_EQ(vx::testing::ReadFileBytes(path), saved);
    cKJAutoRefCount<cIVXBuffer> none;
    EXPECT_FALSE(mFactory->LoadFromFile((folder / "missing.dat").c_str(), none.AsPPTypeParam(), false,
                                        {cVXBufferColorType::kColorTypeRGB565, 16}, false));
}

TEST(VXDBRecordBitmapRes, ReadsUpToTheEndOfTheImageAndFindsNoProgramBitmaps) {
    cKJAutoRefCount<cVXDBRecordBitmapRes> record(new cVXDBRecordBitmapRes());
    EXPECT_EQ(record->GetSize(), 0u);
    uint8_t byte = 0;
    EXPECT_FALSE(record->GetFieldVoid(&byte, 1));
    EXPECT_FALSE(record->SkipBytes(1));
    // Finding no bitmap by id fails, but leaves the record able to take its bytes through
    // InitFromResourceBytes.
    EXPECT_FALSE(record->Init(nullptr, 101));
    // Resource bytes come without a file header. The record puts 14 bytes in front, so 40 + 4
    // bytes become 58, starting with 'B' and holding the total size at offset 2.
    const std::vector<uint8_t> info(40 + 4, 0x5A);
    ASSERT_TRUE(record->InitFromResourceBytes(info.data(), static_cast<uint32_t>(info.size())));
    // A record takes its bytes once; a second call is refused and the size stays 58.
    EXPECT_FALSE(record->InitFromResourceBytes(info.data(), static_cast<uint32_t>(info.size())));
    EXPECT_EQ(record->GetSize(), 58u);
    std::vector<uint8_t> all(58);
    ASSERT_TRUE(record->GetFieldVoid(all.data(), 58));
    EXPECT_EQ(all[0], 'B');
    EXPECT_EQ(nKJByteOrder::LoadLittleEndian<uint32_t>(all.data() + 2), 58u);
    cKJAutoRefCount<cVXDBRecordBitmapRes> second(new cVXDBRecordBitmapRes());
    ASSERT_TRUE(second->InitFromResourceBytes(info.data(), static_cast<uint32_t>(info.size())));
    // Asking for one byte more than the record holds fails as a whole, and the position stays at
    // 0.
    std::vector<uint8_t> oneMore(59);
    EXPECT_FALSE(second->GetFieldVoid(oneMore.data(), 59));
    EXPECT_EQ(second->GetPosition(), 0u);
    EXPECT_FALSE(second->SetFieldVoid(all.data(), 1));
    EXPECT_FALSE(second->SetSize(10));
    cKJAutoRefCount<cVXBufferResourceFactory> factory(new cVXBufferResourceFactory());
    cKJAutoRefCount<cIVXBuffer> none;
    EXPECT_FALSE(factory->LoadFromResourceId(101, none.AsPPTypeParam(), false, {cVXBufferColorType::kColorTypeRGB565, 16}, false));
    EXPECT_FALSE(factory->LoadFromResourceId(nullptr, 101, none.AsPPTypeParam()));
}

} // namespace
