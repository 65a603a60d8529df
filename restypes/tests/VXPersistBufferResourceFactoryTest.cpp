/*
 * Checks how cVXPersistBufferResourceFactory writes raw and compressed pixel records, reads them
 * back, and turns down damaged ones. PatternBuffer and PackedPixels make a source and compare it
 * without row padding, while RawRecord builds headers whose fields may contradict the data behind
 * them. Other tests cover pixel-word records, creation of resources by type, and SerialRead into a
 * resource that already holds an image. Failed loads must leave the caller's pointer or the old
 * pixels alone.
 */
#include "restypes/VXPersistBufferResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "files/KJByteOrder.h"
#include "text/KJString.h"
#include "restypes/tests/VXResTypesTestSupport.h"

namespace {

using namespace vx::restypestest;

// A buffer whose pixel bytes are all different, so that a byte that lands wrong shows.
cKJAutoRefCount<cIVXBuffer> PatternBuffer(uint32_t width, uint32_t height, cVXBufferColorType type) {
    cKJAutoRefCount<cIVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(width, height, type));
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width * buffer->GetBytesPerPixel(); ++x) {
            // Here x counts bytes, not pixels, and the sum wraps at 256: the last byte of a 4 by 6
            // buffer of 32 bits is 15 * 7 + 5 * 31 + 1 = 261, stored as 5. Padding bytes are not
            // written.
            bits[y * buffer->GetColorSurfaceStride() + x] = static_cast<uint8_t>(x * 7 + y * 31 + 1);
        }
    }
    return buffer;
}

// The pixel bytes without row padding.
std::vector<uint8_t> PackedPixels(cIVXBuffer* buffer) {
    std::vector<uint8_t> out;
    const auto* bits = static_cast<const uint8_t*>(buffer->GetColorSurfaceBits());
    const uint32_t rowBytes = buffer->Width() * buffer->GetBytesPerPixel();
    for (uint32_t y = 0; y < buffer->Height(); ++y) {
        // Rows start a stride apart but only rowBytes are copied. Padding has no defined content,
        // so comparing it could make equal images look different.
        out.insert(out.end(), bits + y * buffer->GetColorSurfaceStride(), bits + y * buffer->GetColorSurfaceStride() + rowBytes);
    }
    return out;
}

class VXPersistBufferResourceFactoryRaw : public ::testing::Test {
protected:
    Environment mEnvironment;
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mFactory{new cVXPersistBufferResourceFactory()};
};

TEST_F(VXPersistBufferResourceFactoryRaw, RecordsRoundTripBytewiseInBothVersionsAtAnyStride) {
    struct Case {
        uint32_t width;
        cVXBufferColorType type;
    };
    const Case cases[] = {
        {3, {cVXBufferColorType::kColorTypeRGB565, 16}},    // stride 8, packed rows 6
        {5, {cVXBufferColorType::kColorTypeA8, 8}},         // stride 8, packed rows 5
        {4, {cVXBufferColorType::kColorTypeARGB8888, 32}},  // stride equals the packed rows
        {7, {cVXBufferColorType::kColorTypeARGB4444, 16}},
    };
    for (const Case& c : cases) {
        for (bool compress : {false, true}) {
            SCOPED_TRACE(std::to_string(c.width) + (compress ? " compressed" : " raw"));
            auto buffer = PatternBuffer(c.width, 6, c.type);
            auto record = RecordOf({});
            ASSERT_TRUE(mFactory->SaveToSerialRecord(buffer, record, compress));
            const std::vector<uint8_t>& bytes = record->GetBytes();
            ASSERT_GE(bytes.size(), 20u);
            EXPECT_EQ(nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data()), compress ? 2u : 1u);
            // The size word counts what follows the 20-byte header. In a compressed record that
            // begins with a second length word at offset 20, which counts its own four bytes and
            // so repeats the same number.
            EXPECT_EQ(nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + 4), bytes.size() - 20);
            EXPECT_EQ(nKJByteOrder::LoadLittleEndian<int32_t>(bytes.data() + 16), c.type.colorType);
            if (compress) {
                EXPECT_EQ(nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + 20), bytes.size() - 20);
            } else {
                // Raw rows are stored packed: 3 pixels of 16 bits by 6 rows give 36 bytes,
                // although the buffer's stride of 8 would give 48.
                EXPECT_EQ(bytes.size() - 20, size_t{c.width} * 6 * (c.type.bitsPerPixel / 8));
            }
            auto reader = RecordOf(bytes);
            cKJAutoRefCount<cIVXBuffer> loaded;
            ASSERT_TRUE(mFactory->LoadFromSerialRecord(loaded.AsPPTypeParam(), reader, false));
            EXPECT_EQ(loaded->GetColorType().colorType, c.type.colorType);
            EXPECT_EQ(loaded->Width(), c.width);
            EXPECT_EQ(PackedPixels(loaded), PackedPixels(buffer));
        }
    }
}

// A raw record header followed by `data`.
std::vector<uint8_t> RawRecord(uint32_t version, uint32_t dataSize, uint32_t width, uint32_t height, int32_t type,
                               const std::vector<uint8_t>& data) {
    // The size word is taken from dataSize and not from data.size(), so a caller can make the
    // header lie about what follows.
    std::vector<uint8_t> bytes(20);
    nKJByteOrder::StoreLittleEndian<uint32_t>(version, bytes.data());
    nKJByteOrder::StoreLittleEndian<uint32_t>(dataSize, bytes.data() + 4);
    nKJByteOrder::StoreLittleEndian<uint32_t>(width, bytes.data() + 8);
    nKJByteOrder::StoreLittleEndian<uint32_t>(height, bytes.data() + 12);
    nKJByteOrder::StoreLittleEndian<int32_t>(type, bytes.data() + 16);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

TEST_F(VXPersistBufferResourceFactoryRaw, DamagedRawRecordsAreRefused) {
    auto good = PatternBuffer(4, 4, {cVXBufferColorType::kColorTypeRGB565, 16});
    auto compressed = RecordOf({});
    ASSERT_TRUE(mFactory->SaveToSerialRecord(good, compressed, true));
    std::vector<uint8_t> badStream = compressed->GetBytes();
    // The compressed stream starts at 24, behind the header and the total length word, so this
    // flips a byte within the stream and leaves both lengths right.
    badStream[26] ^= 0xFF;
    std::vector<uint8_t> badTotal = compressed->GetBytes();
    // Puts the total length at odds with the size word at offset 4, while the stream itself stays
    // whole.
    badTotal[20] += 1;
    std::vector<uint8_t> cutStream = compressed->GetBytes();
    cutStream.resize(cutStream.size() - 2);
    // Both length words are lowered to fit the shorter record. Without this the length checks
    // could refuse it, and the cut stream would not be what is tested.
    nKJByteOrder::StoreLittleEndian<uint32_t>(static_cast<uint32_t>(cutStream.size() - 20), cutStream.data() + 4);
    nKJByteOrder::StoreLittleEndian<uint32_t>(static_cast<uint32_t>(cutStream.size() - 20), cutStream.data() + 20);
    std::vector<uint8_t> wrongSize = compressed->GetBytes();
    // The stream still unpacks to 4 * 4 * 2 = 32 bytes, but a width of 5 calls for 40.
    nKJByteOrder::StoreLittleEndian<uint32_t>(5, wrongSize.data() + 8);
    const std::vector<uint8_t> pixels(32, 0x11);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Four by four pixels of two bytes need 32 bytes, so 36 and 30 miss on either side. The case
    // with sides of 0x10000 declares size 0 because their product, 2^32, becomes 0 in 32-bit
    // arithmetic; a check made on a wrapped product would find the sizes equal and let it through.
    const Case cases[] = {
        {"empty", {}},
        {"unknown version", RawRecord(3, 32, 4, 4, 5, pixels)},
        {"version 1 data size above the pixels", RawRecord(1, 36, 4, 4, 5, std::vector<uint8_t>(36, 1))},
        {"version 1 data size below the pixels", RawRecord(1, 30, 4, 4, 5, std::vector<uint8_t>(30, 1))},
        {"data size past the record", RawRecord(1, 32, 4, 4, 5, std::vector<uint8_t>(16, 1))},
        {"colour type 1", RawRecord(1, 32, 4, 4, 1, pixels)},
        {"colour type 0", RawRecord(1, 32, 4, 4, 0, pixels)},
        {"colour type 10", RawRecord(1, 32, 4, 4, 10, pixels)},
        {"negative colour type", RawRecord(1, 32, 4, 4, -3, pixels)},
        {"zero width", RawRecord(1, 0, 0, 4, 5, {})},
        {"sides past the limit", RawRecord(1, 0, 0x10000, 0x10000, 5, {})},
        {"damaged stream", badStream},
        {"total length unlike the data size", badTotal},
        {"stream cut short", cutStream},
        {"stream of another size", wrongSize},
        {"pixel words past the record", [] {
             // Three by three pixels need nine words, 36 bytes, but only 8 bytes follow the
             // header.
             std::vector<uint8_t> bytes(12 + 8);
             nKJByteOrder::StoreLittleEndian<uint32_t>(0x856DDBAC, bytes.data());
             nKJByteOrder::StoreLittleEndian<uint32_t>(3, bytes.data() + 4);
             nKJByteOrder::StoreLittleEndian<uint32_t>(3, bytes.data() + 8);
             return bytes;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = RecordOf(c.bytes);
        // A marker address that is never dereferenced. Finding it unchanged proves that a failed
        // load does not write the output, not even a null. It is a raw pointer because a
        // ref-counting handle would try to release it.
        cIVXBuffer* untouched = reinterpret_cast<cIVXBuffer*>(0x1);
        EXPECT_FALSE(mFactory->LoadFromSerialRecord(&untouched, record, false));
        EXPECT_EQ(untouched, reinterpret_cast<cIVXBuffer*>(0x1));
    }
}

TEST_F(VXPersistBufferResourceFactoryRaw, PixelWordRecordsGiveSixteenBitBuffers) {
    std::vector<uint8_t> bytes(12 + 4 * 6);
    nKJByteOrder::StoreLittleEndian<uint32_t>(0x856DDBAC, bytes.data());
    nKJByteOrder::StoreLittleEndian<uint32_t>(3, bytes.data() + 4);
    nKJByteOrder::StoreLittleEndian<uint32_t>(2, bytes.data() + 8);
    for (uint32_t i = 0; i < 6; ++i) {
        // Bit 16 is set in each word to show that only the low 16 bits reach the buffer. Pixel (2,
        // 1) has index 1 * 3 + 2 = 5, so 0x15555 must come back as 0x5555.
        nKJByteOrder::StoreLittleEndian<uint32_t>(0x10000 + i * 0x1111, bytes.data() + 12 + 4 * i);
    }
    auto record = RecordOf(bytes);
    cKJAutoRefCount<cIVXBuffer> loaded;
    ASSERT_TRUE(mFactory->LoadFromSerialRecord(loaded.AsPPTypeParam(), record, false));
    EXPECT_EQ(loaded->GetBitsPerPixel(), 16u);
    EXPECT_EQ(loaded->Width(), 3u);
    EXPECT_EQ(loaded->GetPixel(2, 1), 5u * 0x1111);
}

TEST_F(VXPersistBufferResourceFactoryRaw, ResourcesOfTheImageTypeOnly) {
    cKJAutoRefCount<cIVXPersistBufferResource> resource;
    ASSERT_TRUE(mFactory->CreateInstance(0x856DDBAC, cIVXPersistBufferResource::kIID, resource.AsPPVoidParam(),
                                         cVXBufferColorType::kColorTypeARGB4444, nullptr));
    auto* own = dynamic_cast<cVXPersistBufferResource*>(resource.operator cIVXPersistBufferResource*());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB4444);
    // CreateInstance was given only the colour type; the depth of 16 is worked out from it.
    EXPECT_EQ(own->GetColorType().bitsPerPixel, 16u);
    // The resource answers its buffer's interfaces.
    cKJAutoRefCount<cIVXBuffer> buffer;
    EXPECT_TRUE(resource->QueryInterface(cIVXBuffer::kIID, buffer.AsPPVoidParam()));
    cKJString tag;
    EXPECT_TRUE(own->DebugClassTag(tag));
    EXPECT_STREQ(tag.ToChar(), "cQX3Buffer : ");
    void* none = nullptr;
    EXPECT_FALSE(mFactory->CreateInstance(0x62B9DA24, 1, &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(mFactory->SerialWrite(own, RecordOf({})));
}

TEST_F(VXPersistBufferResourceFactoryRaw, SerialReadReplacesThePixelsOnlyWhenTheRecordIsGood) {
    cKJAutoRefCount<cIVXPersistResource> resource;
    ASSERT_TRUE(mFactory->CreateInstance(0x856DDBAC, cIVXPersistResource::kIID, resource.AsPPVoidParam(),
                                         cVXBufferColorType::kColorTypeARGB8888, nullptr));
    // SerialRead refuses a resource of another type, as the last lines show, so the type is set
    // before the first read.
    resource->SetType(0x856DDBAC);
    // Fetched before anything is loaded, so the widths seen through it, 13 and then 16, prove that
    // SerialRead fills the existing buffer.
    cKJAutoRefCount<cIVXBuffer> buffer;
    ASSERT_TRUE(resource->QueryInterface(cIVXBuffer::kIID, buffer.AsPPVoidParam()));
    auto first = RecordOfFile(GeneratedImages() + "/bmp24.bmp");
    ASSERT_TRUE(mFactory->SerialRead(resource, first));
    EXPECT_EQ(buffer->Width(), 13u);
    // A second image replaces the first in the same buffer object.
    auto second = RecordOfFile(GeneratedImages() + "/grey24.bmp");
    ASSERT_TRUE(mFactory->SerialRead(resource, second));
    EXPECT_EQ(buffer->Width(), 16u);
    EXPECT_EQ(buffer->GetPixel(3, 3), 0xFF888888u);
    // The bytes open with the bitmap signature but end long before a full header, so the loader
    // must find the damage without having given up the old image.
    auto damaged = RecordOf({'B', 'M', 1, 2, 3});
    EXPECT_FALSE(mFactory->SerialRead(resource, damaged));
    EXPECT_TRUE(buffer->IsReady());
    EXPECT_EQ(buffer->GetPixel(3, 3), 0xFF888888u);
    resource->SetType(0x1234);
    EXPECT_FALSE(mFactory->SerialRead(resource, second));
}

} // namespace
