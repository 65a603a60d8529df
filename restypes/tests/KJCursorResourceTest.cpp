/*
 * Tests loading cursor resources from cursor files built in memory. CursorRecord draws two known
 * patterns into the file's masks, and the tests look for the same patterns in what comes out: the
 * planes handed to the system cursor maker when the graphic system supports cursors, or a 16-bit
 * buffer when it does not. The fixture installs a recording cursor maker that leaves its arguments
 * in the global `sCall`, which is reset before each test. Damaged variants of the file must fail
 * without reaching the maker or changing the existing cursor, and the factory is tested on the
 * same records.
 */
#include "restypes/KJCursorResource.h"

#include <gtest/gtest.h>

#include <vector>

#include "files/KJByteOrder.h"
#include "restypes/tests/VXResTypesTestSupport.h"
#include "shell/Win32Cursor.h"

namespace {

using namespace vx::restypestest;
using nKJByteOrder::StoreLittleEndian;

// Diagonal stripes that change when the image is flipped either way, so swapped rows or reversed
// bits show up as mismatches.
bool ColorBit(uint32_t x, uint32_t y) {
    return (x + y) % 3 == 0;
}

// The four rightmost columns and the top row. Neither has a counterpart on the opposite side, so a
// flip cannot go unnoticed.
bool MaskedBit(uint32_t x, uint32_t y) {
    return x >= 28 || y == 0;
}

// The fields a test may vary in the generated file. The defaults describe a loadable 32 x 32
// cursor, so each test changes only the value it is about.
struct CursorLayout {
    uint16_t reserved = 0;
    uint16_t type = 2;
    uint16_t count = 1;
    uint8_t side = 32;
    uint8_t colors = 2;
    uint16_t hotX = 5;
    uint16_t hotY = 3;
    uint16_t bitCount = 1;
    // Added to the true image offset of 22, the 6-byte file header plus one 16-byte directory
    // entry.
    int32_t offsetShift = 0;
};

// A cursor file of one image: a 40-byte header, a black and white palette and the two masks, each row
// of the masks bottom row first and most significant bit leftmost.
std::vector<uint8_t> CursorRecord(const CursorLayout& layout = {}) {
    const uint32_t side = layout.side;
    const uint32_t rowBytes = side / 8;
    // For 32 x 32, rows are 4 bytes and each mask is 128, so the image takes 40 + 8 + 256 = 304
    // bytes and the file 326.
    const uint32_t imageSize = 40 + 8 + 2 * rowBytes * side;
    std::vector<uint8_t> bytes(22 + imageSize, 0);
    StoreLittleEndian<uint16_t>(layout.reserved, &bytes[0]);
    StoreLittleEndian<uint16_t>(layout.type, &bytes[2]);
    StoreLittleEndian<uint16_t>(layout.count, &bytes[4]);
    bytes[6] = layout.side;
    bytes[7] = layout.side;
    bytes[8] = layout.colors;
    StoreLittleEndian<uint16_t>(layout.hotX, &bytes[10]);
    StoreLittleEndian<uint16_t>(layout.hotY, &bytes[12]);
    StoreLittleEndian<uint32_t>(imageSize, &bytes[14]);
    StoreLittleEndian<uint32_t>(static_cast<uint32_t>(22 + layout.offsetShift), &bytes[18]);
    uint8_t* image = &bytes[22];
    StoreLittleEndian<uint32_t>(40, image);
    StoreLittleEndian<int32_t>(static_cast<int32_t>(side), image + 4);
    // The header's height is doubled because the colour mask and the transparency mask count as
    // one image stacked on top of each other.
    StoreLittleEndian<int32_t>(static_cast<int32_t>(side * 2), image + 8);
    StoreLittleEndian<uint16_t>(1, image + 12);
    StoreLittleEndian<uint16_t>(layout.bitCount, image + 14);
    uint8_t* palette = image + 40;
    // Entry 0 stays black from the zero fill and entry 1 becomes white, so a set colour bit means
    // a white pixel.
    palette[4] = palette[5] = palette[6] = 255;
    uint8_t* colorMask = palette + 8;
    uint8_t* transparencyMask = colorMask + rowBytes * side;
    for (uint32_t stored = 0; stored < side; ++stored) {
        // The first stored row is the bottom one: `stored` 0 holds y 31 and `stored` 31 holds y 0
        // in a 32-pixel image.
        const uint32_t y = side - 1 - stored;
        for (uint32_t x = 0; x < side; ++x) {
            // Pixel x 10, for example, is bit 0x20 of the row's second byte.
            const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
            if (ColorBit(x, y)) {
                colorMask[stored * rowBytes + x / 8] |= bit;
            }
            if (MaskedBit(x, y)) {
                transparencyMask[stored * rowBytes + x / 8] |= bit;
            }
        }
    }
    return bytes;
}

// What the last call of the cursor maker received.
struct CreateCall {
    int calls = 0;
    // Starts at -1, so that a recorded hot spot of 0 can be told from no call.
    int hotSpotX = -1;
    int hotSpotY = -1;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> andPlane;
    std::vector<uint8_t> xorPlane;
};
CreateCall sCall;

void* RecordingCreateCursor(void*, int hotSpotX, int hotSpotY, int width, int height, const void* andPlane,
                            const void* xorPlane) {
    ++sCall.calls;
    sCall.hotSpotX = hotSpotX;
    sCall.hotSpotY = hotSpotY;
    sCall.width = width;
    sCall.height = height;
    // 128 bytes are one plane of 32 x 32 pixels at one bit each. The size is fixed, so this
    // recorder suits only cursors of that size. The planes are copied because the tests look at
    // them after the call has returned.
    sCall.andPlane.assign(static_cast<const uint8_t*>(andPlane), static_cast<const uint8_t*>(andPlane) + 128);
    sCall.xorPlane.assign(static_cast<const uint8_t*>(xorPlane), static_cast<const uint8_t*>(xorPlane) + 128);
    // As the Win32 emulation does: no cursor is made from planes.
    return CreateCursor(nullptr, hotSpotX, hotSpotY, width, height, andPlane, xorPlane);
}

class KJCursorResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is global, so counts and planes of an earlier test would otherwise be seen
        // here.
        sCall = CreateCall();
        cKJCursorResource::SetCreateCursorFunction(RecordingCreateCursor);
    }
    void TearDown() override { cKJCursorResource::SetCreateCursorFunction(nullptr); }

    cKJAutoRefCount<cKJCursorResource> MakeResource(bool cursorSupport) {
        // Set before the resource is made, so that both its construction and its loading run under
        // the wanted setting.
        mEnvironment.Graphics().SetCursorSupport(cursorSupport);
        return cKJAutoRefCount<cKJCursorResource>(new cKJCursorResource());
    }
    cIVXCursor* CursorOf(cKJCursorResource* resource) {
        cKJAutoRefCount<cIVXCursor> cursor;
        EXPECT_TRUE(resource->GetCursor(cursor.AsPPTypeParam()));
        // The local reference ends on return, so the raw pointer is good only while the resource
        // keeps its cursor alive.
        return cursor;
    }

    Environment mEnvironment;
};

TEST_F(KJCursorResourceTest, SystemCursorsGetTheRecordsPlanesTopRowFirstAndItsHotSpot) {
    auto resource = MakeResource(true);
    auto record = RecordOf(CursorRecord());
    ASSERT_EQ(record->GetBytes().size() - 22, 304u);
    // The emulation makes no cursor from planes, so the load reports false.
    EXPECT_FALSE(resource->LoadFromSerialRecord(record));
    ASSERT_EQ(sCall.calls, 1);
    EXPECT_EQ(sCall.hotSpotX, 5);
    EXPECT_EQ(sCall.hotSpotY, 3);
    EXPECT_EQ(sCall.width, 32);
    EXPECT_EQ(sCall.height, 32);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
            // The plane is indexed from the top row although the file stores the bottom row first,
            // so this passes only if the loader turns the rows over.
            ASSERT_EQ((sCall.andPlane[y * 4 + x / 8] & bit) != 0, MaskedBit(x, y)) << x << "," << y;
            ASSERT_EQ((sCall.xorPlane[y * 4 + x / 8] & bit) != 0, ColorBit(x, y)) << x << "," << y;
        }
    }
}

// Column 40 lies outside a 32-pixel image, so it becomes 0 while the valid row 3 is kept. An icon
// (type 1) gets 0, 0 although the file carries 5, 3.
TEST_F(KJCursorResourceTest, HotSpotsBeyondTheImageAndIconsGiveZero) {
    struct Case {
        CursorLayout layout;
        int x, y;
    };
    CursorLayout far;
    far.hotX = 40;
    CursorLayout icon;
    icon.type = 1;
    const Case cases[] = {{far, 0, 3}, {icon, 0, 0}};
    for (const Case& c : cases) {
        auto resource = MakeResource(true);
        auto record = RecordOf(CursorRecord(c.layout));
        // The result is not checked, because the emulated cursor maker fails even for good planes;
        // only the recorded arguments matter. Values left by the first case would be 0, 3, so the
        // second case cannot pass on them.
        resource->LoadFromSerialRecord(record);
        EXPECT_EQ(sCall.hotSpotX, c.x);
        EXPECT_EQ(sCall.hotSpotY, c.y);
    }
}

TEST_F(KJCursorResourceTest, WithoutSystemCursorsASixteenBitImageWithMagentaMaskedPixels) {
    auto resource = MakeResource(false);
    auto record = RecordOf(CursorRecord());
    ASSERT_TRUE(resource->LoadFromSerialRecord(record));
    EXPECT_EQ(sCall.calls, 0);
    cIVXCursor* cursor = CursorOf(resource);
    cIVXBuffer* buffer = cursor->GetCursorBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Width(), 32u);
    EXPECT_EQ(buffer->GetBitsPerPixel(), 16u);
    // Taken from the buffer itself, because the 16-bit value of a colour depends on its pixel
    // format.
    const uint32_t magenta = buffer->ConvertRGBValueToNative(255, 0, 255);
    uint32_t key = 0;
    ASSERT_TRUE(buffer->GetTransparentColor(key));
    EXPECT_EQ(key, magenta);
    const uint32_t white = buffer->ConvertRGBValueToNative(255, 255, 255);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            // The mask wins over the colour: (0, 0) is set in both and must be magenta, (1, 2) is
            // only in the colour mask and is white, and (1, 1) is in neither and is black.
            const uint32_t expected = MaskedBit(x, y) ? magenta : (ColorBit(x, y) ? white : 0u);
            ASSERT_EQ(buffer->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y)), expected) << x << "," << y;
        }
    }
    int32_t hotX = 0;
    int32_t hotY = 0;
    cursor->GetCursorHotSpot(hotX, hotY);
    EXPECT_EQ(hotX, 5);
    EXPECT_EQ(hotY, 3);
}

TEST_F(KJCursorResourceTest, DamagedRecordsFailAndChangeNothing) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    CursorLayout reserved;
    reserved.reserved = 1;
    CursorLayout type3;
    type3.type = 3;
    CursorLayout none;
    none.count = 0;
    CursorLayout twoBits;
    twoBits.bitCount = 2;
    CursorLayout pastEnd;
    // The directory then points to byte 32, and 32 + 304 = 336 runs past the record's 326 bytes.
    pastEnd.offsetShift = 10;
    CursorLayout big;
    big.side = 48;
    CursorLayout colours;
    colours.colors = 16;
    std::vector<uint8_t> cut = CursorRecord();
    // Even a single missing byte at the end must be noticed.
    cut.resize(cut.size() - 1);
    const Case cases[] = {
        {"reserved not 0", CursorRecord(reserved)}, {"type 3", CursorRecord(type3)},
        {"no images", CursorRecord(none)},          {"bit count 2", CursorRecord(twoBits)},
        {"image past the record", CursorRecord(pastEnd)}, {"record cut short", cut},
        {"48 x 48", CursorRecord(big)},             {"16 colours", CursorRecord(colours)},
        {"empty", {}},
    };
    // Both ways of making the cursor must refuse the same records.
    for (bool support : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (support ? " with system cursors" : " drawn"));
            auto resource = MakeResource(support);
            cIVXCursor* cursor = CursorOf(resource);
            cKJAutoRefCount<cIVXBuffer> old(new cVXBuffer());
            cursor->SetCursorBuffer(old);
            // The old buffer and this hot spot act as markers: a load that fails halfway after
            // storing something would replace them.
            cursor->SetCursorHotSpot(9, 9);
            auto record = RecordOf(c.bytes);
            EXPECT_FALSE(resource->LoadFromSerialRecord(record));
            EXPECT_EQ(cursor->GetCursorBuffer(), old.operator cIVXBuffer*());
            int32_t x = 0;
            int32_t y = 0;
            cursor->GetCursorHotSpot(x, y);
            EXPECT_EQ(x, 9);
            // The count is not reset inside the loops, so 0 here means that none of the cases so
            // far reached the cursor maker.
            EXPECT_EQ(sCall.calls, 0);
        }
    }
}

TEST_F(KJCursorResourceTest, FactoryMakesCursorResourcesAndLoadsCursorsFromRecords) {
    cKJAutoRefCount<cKJCursorResourceFactory> factory(new cKJCursorResourceFactory());
    void* none = nullptr;
    // A refused request must also leave the output pointer null.
    EXPECT_FALSE(factory->CreateInstance(0x856DDBAC, 1, &none));
    EXPECT_EQ(none, nullptr);
    mEnvironment.Graphics().SetCursorSupport(false);
    cKJAutoRefCount<cIVXPersistResource> resource;
    ASSERT_TRUE(factory->CreateInstance(0x686AA4B0, cIVXPersistResource::kIID, resource.AsPPVoidParam()));
    // The resource answers its cursor's interface.
    cKJAutoRefCount<cIVXCursor> cursor;
    EXPECT_TRUE(resource->QueryInterface(cIVXCursor::kIID, cursor.AsPPVoidParam()));
    auto record = RecordOf(CursorRecord());
    // Refused because the resource's type has not been set yet. The same record is read again
    // below, so the refusal must leave it readable.
    EXPECT_FALSE(factory->SerialRead(resource, record));
    resource->SetType(0x686AA4B0);
    EXPECT_TRUE(factory->SerialRead(resource, record));
    // Cursor resources can be read but not written back, even with the right type.
    EXPECT_FALSE(factory->SerialWrite(resource, record));

    cKJAutoRefCount<cIVXCursor> loaded;
    auto again = RecordOf(CursorRecord());
    // Here the caller supplies no resource: the factory hands out the loaded cursor itself, which
    // must hold its image on its own reference.
    ASSERT_TRUE(factory->LoadFromSerialRecord(loaded.AsPPTypeParam(), again));
    ASSERT_NE(loaded->GetCursorBuffer(), nullptr);
    cKJAutoRefCount<cIVXCursor> missing;
    // Three bytes cannot even hold the 6-byte file header, and the caller's pointer must stay
    // null.
    auto bad = RecordOf({1, 2, 3});
    EXPECT_FALSE(factory->LoadFromSerialRecord(missing.AsPPTypeParam(), bad));
    EXPECT_EQ(missing.operator cIVXCursor*(), nullptr);
}

} // namespace
