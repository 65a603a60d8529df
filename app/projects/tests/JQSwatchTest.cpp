/*
 * Exercises ExportSwatch and ImportSwatch from end to end: a buffer resource is registered under a
 * key, exported to a .bmp at a base path, and imported again as a PNG record in a package segment.
 * The fixture makes sure that a factory answers for the swatch type and creates the segment that
 * the imports write to. Pixels are compared as flat lists of red, green and blue bytes read back
 * from the written files. The failure tests check what must be left behind: a zeroed key, no
 * record and no partial file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/projects/support/JQSwatch.h"
#include "app/projects/tests/JQImageTestSupport.h"
#include "draw/VXBuffer.h"
#include "family/common/QVPersistSystem.h"
#include "imagelib/VXPixov.h"
#include "resdb/VXPersistDB.h"
#include "restypes/VXPersistBufferResource.h"

namespace {

using namespace nJQImageTest;

// Differs from the groups of the source swatches (0x7F000001 to 0x7F000003), so a key in this
// group cannot be mistaken for the key of an exported one.
constexpr uint32_t kGroup = 0x7F123456;
constexpr cVXBufferColorType kARGB{cVXBufferColorType::kColorTypeARGB8888, 32};

// An image factory whose writes of buffer resources fail.
class cFailingWriteFactory : public cVXPixovFactory {
public:
    // The rest is inherited from cVXPixovFactory, so the factory behaves as usual until a record
    // is to be written.
    bool SerialWrite(cIVXPersistResource*, cIVXPersistDBSerialRecord*) override { return false; }
};

class JQSwatch : public PersistenceTest {
protected:
    void SetUp() override {
        PersistenceTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so the failure
        // has to be looked up here before mPersist is used.
        if (HasFailure()) {
            return;
        }
        cKJAutoRefCount<cIVXPersistResourceFactory> found;
        // A factory already registered for the swatch type is kept, and mFactory then stays null.
        if (!mPersist->FindObjectFactory(nPendra::kSwatchResourceType, found.AsPPTypeParam())) {
            UseFactory(new cVXPixovFactory());
        }
        ASSERT_TRUE(mPersist->CreateGameDataSegment(cIQVPersistDBSegment::kIID, mSegment.AsPPVoidParam(), 1,
                                                    (mFolder.Root().string() + "/").c_str(), "Swatches",
                                                    cIQVPersistSystem::kSegmentTypePackage, true));
        // Segment() dereferences mSegment without a check, so a null pointer has to stop the test
        // here.
        ASSERT_NE(mSegment, nullptr);
    }
    void TearDown() override {
        // Dropped before the base class takes its own state down, the reverse of the order in
        // SetUp.
        mSegment = nullptr;
        PersistenceTest::TearDown();
    }
    void UseFactory(cVXPersistResourceFactory* factory) {
        // The member takes a reference first, so the new object has an owner before it is
        // registered.
        mFactory = factory;
        ASSERT_TRUE(
            mPersist->RegisterObjectFactory(cVXPixovFactory::kCLSID, nPendra::kSwatchResourceType, mFactory));
    }

    // A swatch resource of `width` x `height` pixels of `color` registered under `key`.
    void RegisterSwatch(const cVXPersistResourceKey& key, uint32_t color, uint32_t width = 3,
                        uint32_t height = 2) {
        cKJAutoRefCount<cIVXBuffer> buffer(new cVXBuffer());
        ASSERT_TRUE(buffer->Init(width, height, kARGB));
        // The color is 0xAARRGGBB: 0xFFFF0000 is opaque red.
        buffer->Fill(color);
        cKJAutoRefCount<cVXPersistBufferResource> resource(new cVXPersistBufferResource(kARGB));
        resource->SetBuffer(buffer);
        RegisterResource(key, resource);
        // Keeps the resource alive until the fixture is destroyed, so an export later in the test
        // can still find it.
        mSwatches.push_back(resource);
    }
    cIVXPersistDBSegment* Segment() { return mSegment->AsIVXPersistDBSegment(); }

    cKJAutoRefCount<cIQVPersistDBSegment> mSegment;
    cKJAutoRefCount<cVXPersistResourceFactory> mFactory;
    std::vector<cKJAutoRefCount<cVXPersistBufferResource>> mSwatches;
};

const cVXPersistResourceKey kRedKey(nPendra::kSwatchResourceType, 0x7F000001, 0x22);

TEST_F(JQSwatch, RedSwatchExportsAsTwentyFourBitRed) {
    RegisterSwatch(kRedKey, 0xFFFF0000);
    const std::string base = Path("eyes");
    ASSERT_TRUE(nPendra::ExportSwatch(kRedKey, base.c_str()));
    const tBytes file = ReadFileBytes(base + ".bmp");
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together. The
    // check also makes reading file[28] valid.
    ASSERT_GT(file.size(), 54u);
    // Offset 28 holds the low byte of the bits-per-pixel field.
    EXPECT_EQ(file[28], 24); // alpha dropped
    // Three pixels of 3 bytes make 9, padded to the next multiple of 4, which is 12; two such rows
    // give 78 bytes in all.
    EXPECT_EQ(file.size(), 54u + 2 * 12);
    const tRGB red = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    EXPECT_EQ(MagickRGB(base + ".bmp"), red);
    EXPECT_EQ(PillowRGB(base + ".bmp"), red);
    EXPECT_FALSE(Exists(base + ".bmp.part"));
}

TEST_F(JQSwatch, PaddedRowsAreReadAtTheBuffersStride) {
    // A 16-bit buffer three pixels wide keeps its rows 8 bytes apart, not 6.
    const cVXBufferColorType rgb565{cVXBufferColorType::kColorTypeRGB565, 16};
    cKJAutoRefCount<cIVXBuffer> buffer(new cVXBuffer());
    ASSERT_TRUE(buffer->Init(3, 2, rgb565));
    ASSERT_EQ(buffer->GetColorSurfaceStride(), 8);
    // Full red, full green, full blue, white, black and a middle grey, in RGB565.
    const uint32_t values[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
    tRGB expected;
    for (int32_t i = 0; i < 6; ++i) {
        // Fills row by row: i = 4 lands in column 1 of row 1, the same order in which the pixels
        // are read back.
        buffer->SetPixel(i % 3, i / 3, values[i]);
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        // The buffer's own conversion supplies the expected bytes, so the test does not fix how 5
        // and 6 bits are widened to 8.
        ASSERT_TRUE(buffer->ConvertNativeValueToRGB(values[i], red, green, blue));
        expected.insert(expected.end(), {red, green, blue});
    }
    cKJAutoRefCount<cVXPersistBufferResource> resource(new cVXPersistBufferResource(rgb565));
    resource->SetBuffer(buffer);
    const cVXPersistResourceKey key(nPendra::kSwatchResourceType, 0x7F000003, 0x44);
    RegisterResource(key, resource);
    mSwatches.push_back(resource);
    const std::string base = Path("padded");
    ASSERT_TRUE(nPendra::ExportSwatch(key, base.c_str()));
    EXPECT_EQ(MagickRGB(base + ".bmp"), expected);
}

TEST_F(JQSwatch, ExportOfNoResourceWritesNoFile) {
    const std::string base = Path("none");
    // Nothing was registered in this test, so the key with group 1 and instance 2 has no swatch
    // behind it.
    EXPECT_FALSE(
        nPendra::ExportSwatch(cVXPersistResourceKey(nPendra::kSwatchResourceType, 1, 2), base.c_str()));
    EXPECT_FALSE(Exists(base + ".bmp"));
    EXPECT_FALSE(Exists(base + ".bmp.part"));
}

TEST_F(JQSwatch, ExportThenImportKeepsRedGreenAndBlue) {
    const cVXPersistResourceKey key(nPendra::kSwatchResourceType, 0x7F000002, 0x33);
    // The alpha of 0x80 must not darken the colors: multiplied by it, 0x33 would come back as
    // about 0x1A.
    RegisterSwatch(key, 0x80336699, 4, 3);
    const std::string base = Path("tone");
    ASSERT_TRUE(nPendra::ExportSwatch(key, base.c_str()));
    // Starts with other values, so that the checks below prove the import filled in type, group
    // and instance.
    cVXPersistResourceKey imported(1, 2, 3, 4);
    nPendra::ImportSwatch(imported, base.c_str(), 1, mSegment, kGroup);
    EXPECT_EQ(imported.type, nPendra::kSwatchResourceType);
    EXPECT_EQ(imported.group, kGroup);
    EXPECT_EQ(imported.instance, 1u);
    ASSERT_TRUE(Segment()->TestForRecord(imported));

    // The record holds PNG data of the swatch's red, green and blue.
    const cVXPersistResourceKey probe(imported.type, imported.group, imported.instance, imported.resource);
    std::string bytes(Segment()->GetRecordSize(probe), '\0');
    uint32_t size = uint32_t(bytes.size());
    Segment()->ReadRecord(probe, bytes.data(), size);
    // The PNG signature is 8 bytes long, with the letters PNG at offsets 1 to 3, so a longer
    // record holds more than the signature.
    ASSERT_GT(size, 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // MagickRGB takes a path, so the record's bytes go through a file of their own.
    WriteFileBytes(Path("record.png"), tBytes(bytes.begin(), bytes.begin() + size));
    tRGB expected;
    // One round for each of the 4 x 3 pixels.
    for (int i = 0; i < 12; ++i) {
        expected.insert(expected.end(), {0x33, 0x66, 0x99});
    }
    EXPECT_EQ(MagickRGB(Path("record.png")), expected);
}

TEST_F(JQSwatch, MissingFileLeavesTheKeyZeroAndWritesNoRecord) {
    // Non-zero at the start, so that the zeros below show the import cleared the key.
    cVXPersistResourceKey key(5, 6, 7, 8);
    nPendra::ImportSwatch(key, Path("missing").c_str(), 1, mSegment, kGroup);
    EXPECT_EQ(key.type, 0u);
    EXPECT_EQ(key.group, 0u);
    EXPECT_EQ(key.instance, 0u);
    EXPECT_FALSE(Segment()->TestForRecord(cVXPersistResourceKey(nPendra::kSwatchResourceType, kGroup, 1)));
    cVXPersistResourceKey other(5, 6, 7, 8);
    // The same missing file with no segment at all: the type must still come back as 0.
    nPendra::ImportSwatch(other, Path("missing").c_str(), 1, nullptr, kGroup);
    EXPECT_EQ(other.type, 0u);
}

TEST_F(JQSwatch, EveryImportIntoAGroupUsesInstanceOne) {
    RegisterSwatch(kRedKey, 0xFFFF0000);
    const std::string base = Path("twice");
    ASSERT_TRUE(nPendra::ExportSwatch(kRedKey, base.c_str()));
    for (int round = 0; round < 2; ++round) {
        cVXPersistResourceKey key;
        // The second round meets the record of the first one and must still answer instance 1, not
        // 2.
        nPendra::ImportSwatch(key, base.c_str(), 1, mSegment, kGroup);
        EXPECT_EQ(key, cVXPersistResourceKey(nPendra::kSwatchResourceType, kGroup, 1)) << round;
    }
}

TEST_F(JQSwatch, FailedWriteRemovesTheRecordItMade) {
    RegisterSwatch(kRedKey, 0xFFFF0000);
    const std::string base = Path("fails");
    ASSERT_TRUE(nPendra::ExportSwatch(kRedKey, base.c_str()));
    // The swap comes after the export, so the .bmp is already complete. The old factory goes first
    // because the failing one is registered under the same class id.
    mPersist->UnregisterObjectFactory(cVXPixovFactory::kCLSID);
    UseFactory(new cFailingWriteFactory());
    cVXPersistResourceKey key;
    nPendra::ImportSwatch(key, base.c_str(), 1, mSegment, kGroup);
    EXPECT_EQ(key.type, 0u);
    EXPECT_EQ(key.group, 0u);
    EXPECT_EQ(key.instance, 0u);
    // The key itself is zero by now, so the record is looked up under the key a successful import
    // would have given.
    EXPECT_FALSE(Segment()->TestForRecord(cVXPersistResourceKey(nPendra::kSwatchResourceType, kGroup, 1)));
}

} // namespace
