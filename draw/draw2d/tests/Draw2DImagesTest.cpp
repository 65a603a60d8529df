/*
 * Checks how a cDraw2D stores images: cut into tiles on texture pages, bordered, colour-keyed,
 * counted by handle and rebuilt after the device resources go. Each test gets a new cDraw2D on the
 * one shared device, makes an image, then follows its record from tile to page and slot and
 * compares slot rectangles, or texels read back from the page texture, with computed values. An
 * image record is looked up by handle and is gone once the last reference is released, so tests
 * read what they need from it before that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

namespace draw2dtest {
namespace {

class ImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        // The refused formats belong to the shared test support and not to this object, so a
        // refusal left by another test would change the page class chosen here.
        RefuseTextureFormatBits({});
        draw = new cDraw2D();
        // This is the fixture's own reference; TearDown gives it back.
        draw->AddRef();
        ASSERT_EQ(draw->Device(), static_cast<cIDevice*>(&SharedDevice()));
    }
    void TearDown() override {
        draw->Release();
        RefuseTextureFormatBits({});
    }

    // A handle the test holds one reference to.
    uint32_t Create(uint32_t width, uint32_t height, uint32_t bits) {
        // CreateImage returns a handle whose count is still 0. The duplicate raises it to 1, so
        // that one ReleaseImageHandle at the end of a test frees the image; without it that
        // release would be ignored.
        const uint32_t image = draw->CreateImage(width, height, bits, 8);
        draw->DuplicateImageHandle(image);
        return image;
    }
    // Looks up the rectangle a tile occupies on its page, in texels and with the border included.
    // The record names the page class, the tile names the page and the node in that page's
    // packing, and the node holds the edges.
    cKJRect Slot(const cDraw2D::cImageInfo& record, size_t tile) {
        const auto& node = draw->Pages(record.pageClass).pages[record.tiles[tile].page].Nodes()[record.tiles[tile].slot];
        return cKJRect{static_cast<int32_t>(node.left), static_cast<int32_t>(node.top),
                       static_cast<int32_t>(node.right), static_cast<int32_t>(node.bottom)};
    }
    // The pages and textures of a class are parallel lists, so the page number that finds a tile's
    // slot also finds its texture.
    cITexture* Texture(const cDraw2D::cImageInfo& record, size_t tile) {
        return draw->Pages(record.pageClass).textures[record.tiles[tile].page];
    }

    cDraw2D* draw = nullptr;
};

cIPixelFormat* ARGB(int32_t bits, int32_t a, int32_t r, int32_t g, int32_t b) {
    return cPixelFormatsManagerDX::Instance().PixelFormatARGB(bits, a, r, g, b);
}

// 256 × 256 takes a whole page, which leaves no room for a border; a border of 1 would need 258
// texels each way and force a cut into several tiles.
TEST_F(ImagesTest, APageSizedImageFillsOnePageWithoutBorders) {
    const uint32_t image = Create(256, 256, 32);
    const cDraw2D::cImageInfo* record = draw->ImageRecord(image);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->pageClass, cDraw2D::kPage32);
    EXPECT_EQ(record->borderX, 0);
    EXPECT_EQ(record->borderY, 0);
    ASSERT_EQ(record->tiles.size(), 1u);
    EXPECT_EQ(Slot(*record, 0), (cKJRect{0, 0, 256, 256}));
    draw->ReleaseImageHandle(image);
}

TEST_F(ImagesTest, AWideImageIsCutIntoBorderedTiles) {
    const uint32_t image = Create(300, 10, 32);
    const cDraw2D::cImageInfo* record = draw->ImageRecord(image);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->borderX, 1);
    EXPECT_EQ(record->borderY, 1);
    EXPECT_EQ(record->tilesAcross, 2u);
    EXPECT_EQ(record->tilesDown, 1u);
    ASSERT_EQ(record->tiles.size(), 2u);
    // A slot of 256 loses one border texel on each side and so shows 254 image columns. The other
    // 46 of the 300 go to the second tile, 46 + 2 = 48 wide. Both are 10 + 2 = 12 high.
    EXPECT_EQ(Slot(*record, 0).Width(), 256);
    EXPECT_EQ(Slot(*record, 0).Height(), 12);
    EXPECT_EQ(Slot(*record, 1).Width(), 48);
    EXPECT_EQ(Slot(*record, 1).Height(), 12);
    draw->ReleaseImageHandle(image);
}

// Each row gives the bits asked for, the format size the device refuses and the class that must
// result. The first choice is alpha for 0 bits, 16 for 16 and 32 for 32. When it is refused, alpha
// falls back to 16, and 16 and 32 fall back to each other.
TEST_F(ImagesTest, PageClassFollowsTheBitsAndTheFormatsTheDeviceTakes) {
    const struct {
        uint32_t bits;
        int32_t refused;
        int32_t pageClass;
    } cases[] = {
        {0, 0, cDraw2D::kPageAlpha}, {0, 8, cDraw2D::kPage16},  {16, 0, cDraw2D::kPage16},
        {16, 16, cDraw2D::kPage32},  {32, 0, cDraw2D::kPage32}, {32, 32, cDraw2D::kPage16},
    };
    for (const auto& c : cases) {
        // Each call replaces the earlier refusal, so the rows do not add up.
        RefuseTextureFormatBits({c.refused});
        const uint32_t image = Create(100, 100, c.bits);
        const cDraw2D::cImageInfo* record = draw->ImageRecord(image);
        ASSERT_NE(record, nullptr) << c.bits << " " << c.refused;
        EXPECT_EQ(record->pageClass, c.pageClass) << c.bits << " " << c.refused;
        draw->ReleaseImageHandle(image);
    }
}

// With both colour sizes refused there is no fallback left, and CreateImage must report kNullImage
// without keeping the handle it took.
TEST_F(ImagesTest, WithoutSixteenOrThirtyTwoBitPagesNoImageIsMade) {
    RefuseTextureFormatBits({16, 32});
    // The lowest handle that can be free: 1 if slot 0 already has a record in a new object,
    // otherwise 0. A handle leaked by either failed call below would push the next image past it.
    const size_t records = draw->ImageRecord(0) != nullptr ? 1 : 0;
    EXPECT_EQ(draw->CreateImage(10, 10, 16, 0), cDraw2D::kNullImage);
    EXPECT_EQ(draw->CreateImage(10, 10, 32, 8), cDraw2D::kNullImage);
    // The handle went back: the next image takes the same slot.
    RefuseTextureFormatBits({});
    const uint32_t image = Create(10, 10, 16);
    EXPECT_EQ(image, static_cast<uint32_t>(records));
    draw->ReleaseImageHandle(image);
}

// Image pixel (x, y) of the test pattern: every pixel different, opaque.
uint32_t Pattern(uint32_t x, uint32_t y) { return 0xFF000000u | (y << 16) | ((x & 0xFF) << 8) | (x >> 8); }

// Uses the 300 × 10 image that needs two tiles, so that the border between tiles is checked as
// well as the border at the image's edge.
TEST_F(ImagesTest, UploadFillsTilesAndBordersFromTheImage) {
    const uint32_t width = 300;
    const uint32_t height = 10;
    const uint32_t image = Create(width, height, 32);
    std::vector<uint32_t> pixels(width * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            pixels[y * width + x] = Pattern(x, y);
        }
    }
    draw->UpdateImage(image, pixels.data(), ARGB(32, 8, 8, 8, 8), width, height, width * 4, cColorARGBPacked{});
    const cDraw2D::cImageInfo* record = draw->ImageRecord(image);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->tiles.size(), 2u);
    // The image column shown by the first texel inside the current tile's border.
    int32_t imageX = 0;
    for (size_t t = 0; t < 2; ++t) {
        int32_t pageWidth = 0;
        // The whole page is read, so a texel is found by the page's width and the slot's corner,
        // not by the slot's own width.
        const std::vector<uint32_t> texels = ReadTexture(Texture(*record, t), &pageWidth);
        ASSERT_FALSE(texels.empty());
        const cKJRect q = Slot(*record, t);
        for (int32_t sy = 0; sy < q.Height(); ++sy) {
            for (int32_t sx = 0; sx < q.Width(); ++sx) {
                // Slot texel (sx, sy) shows image pixel (imageX + sx - 1, sy - 1), clamped at the image edges.
                const int32_t ix = std::clamp(imageX + sx - 1, 0, static_cast<int32_t>(width) - 1);
                // The same clamp downwards: slot row 0 repeats image row 0, and row 11 would be
                // image row 10 and is held at 9.
                const int32_t iy = std::clamp(sy - 1, 0, static_cast<int32_t>(height) - 1);
                ASSERT_EQ(texels[static_cast<size_t>(q.top + sy) * pageWidth + q.left + sx],
                          Pattern(static_cast<uint32_t>(ix), static_cast<uint32_t>(iy)))
                    << "tile " << t << " at " << sx << "," << sy;
            }
        }
        // Two of the slot's columns are border, so the first tile advances this by 254. Slot
        // column 0 of the second tile then shows image column 253, the last one inside the first
        // tile, and its column 47 would be 300 and clamps to 299. Neighbouring tiles thus hold
        // each other's edge pixels, which filtering across the seam needs.
        imageX += q.Width() - 2;
    }
    draw->ReleaseImageHandle(image);
}

// Calls the row copies directly on small textures. A pixel whose masked bits equal the key is
// stored as 0, alpha included; the others are stored unchanged.
TEST_F(ImagesTest, KeyedRowCopiesClearOnlyTheMaskedKey) {
    cITexture* texture = static_cast<cITexture*>(VXCOM_nVXGraphic4_CreatecTextureDX());
    texture->AddRef();
    ASSERT_TRUE(texture->Init(&SharedDevice(), 4, 1, ARGB(16, 1, 5, 5, 5), 1, 1.0f, cITexture::kManaged));
    // Under the mask 0x7FFF the top bit does not count: 0x801F & 0x7FFF is 0x001F, so the first
    // two pixels both match the key. 0x0020 and 0x1234 do not.
    const uint16_t row[4] = {0x001F, 0x801F, 0x0020, 0x1234};
    CopyKeyedRows16(row, 4, 1, sizeof(row), texture->LockableMipSurface(0), cKJRect{0, 0, 4, 1}, 0x001F, 0x7FFF);
    EXPECT_EQ(ReadTexture(texture), (std::vector<uint32_t>{0, 0, 0x0020, 0x1234}));

    // The two pixels differ in alpha alone, which the mask 0xFFFFFF drops, so both match.
    const uint32_t wide[2] = {0xFF00FF00u, 0x0000FF00u};
    cITexture* texture32 = static_cast<cITexture*>(VXCOM_nVXGraphic4_CreatecTextureDX());
    texture32->AddRef();
    ASSERT_TRUE(texture32->Init(&SharedDevice(), 2, 1, ARGB(32, 8, 8, 8, 8), 1, 1.0f, cITexture::kManaged));
    CopyKeyedRows32(wide, 2, 1, sizeof(wide), texture32->LockableMipSurface(0), cKJRect{0, 0, 2, 1}, 0x00FF00,
                    0xFFFFFF);
    EXPECT_EQ(ReadTexture(texture32), (std::vector<uint32_t>{0, 0}));
    // An empty size writes nothing.
    CopyKeyedRows32(wide, 0, 1, sizeof(wide), texture32->LockableMipSurface(0), cKJRect{0, 0, 2, 1}, 0, 0);
    CopyKeyedRows32(wide, 2, 0, sizeof(wide), texture32->LockableMipSurface(0), cKJRect{0, 0, 2, 1}, 0, 0);
    EXPECT_EQ(ReadTexture(texture32), (std::vector<uint32_t>{0, 0}));
    // Each lock a copy takes must be given back, also when the size is empty.
    EXPECT_EQ(texture32->LockableMipSurface(0)->Locks(), 0);
    texture->Release();
    texture32->Release();
}

TEST_F(ImagesTest, AColourKeyClearsMatchingPixelsOfASixteenBitImage) {
    // 16-bit images live in ARGB4444 stores on ARGB4444 pages: the keyed copy compares the colour bits.
    const uint32_t image = Create(4, 1, 16);
    // The opaque blue key becomes 0xF00F in this format. 0x700F has the same colour with another
    // alpha and must be cleared too, while 0xF00E is one step of blue away and must stay.
    const uint16_t pixels[4] = {0xF00F, 0x700F, 0xF00E, 0xFFFF};
    cIPixelFormat* format = ARGB(16, 4, 4, 4, 4);
    // The same image is uploaded twice, first without the key, so the keyed pass also has to
    // replace texels that are already there.
    for (bool keyed : {false, true}) {
        const cColorARGBPacked key = keyed ? cColorARGBPacked{0, 0, 0xFF, 0xFF} : cColorARGBPacked{};
        draw->UpdateImage(image, pixels, format, 4, 1, sizeof(pixels), key);
        const cDraw2D::cImageInfo* record = draw->ImageRecord(image);
        ASSERT_NE(record, nullptr);
        int32_t pageWidth = 0;
        const std::vector<uint32_t> texels = ReadTexture(Texture(*record, 0), &pageWidth);
        const cKJRect q = Slot(*record, 0);
        std::vector<uint32_t> inner;
        for (int32_t x = 0; x < 4; ++x) {
            // The 4 × 1 image has a border of one texel, so its only row is slot row 1 and its
            // pixels start at slot column 1.
            inner.push_back(texels[static_cast<size_t>(q.top + 1) * pageWidth + q.left + 1 + x]);
        }
        if (keyed) {
            EXPECT_EQ(inner, (std::vector<uint32_t>{0, 0, 0xF00E, 0xFFFF}));
        } else {
            EXPECT_EQ(inner, (std::vector<uint32_t>{0xF00F, 0x700F, 0xF00E, 0xFFFF}));
        }
    }
    draw->ReleaseImageHandle(image);
}

// A page's texture goes as soon as its last image does, but the repacking is only marked as
// pending until DoDelayedCompact runs.
TEST_F(ImagesTest, AnEmptiedPageLosesItsTextureAtOnceAndRepacksOnTheTick) {
    const uint32_t a = Create(20, 20, 32);
    const uint32_t b = Create(30, 30, 32);
    const cDraw2D::cImageInfo* record = draw->ImageRecord(a);
    ASSERT_NE(record, nullptr);
    const uint32_t page = record->tiles[0].page;
    // Both images must share a page, or releasing the first would already empty it and the checks
    // after that release would mean nothing.
    ASSERT_EQ(draw->ImageRecord(b)->tiles[0].page, page);
    draw->ReleaseImageHandle(a);
    EXPECT_NE(draw->Pages(cDraw2D::kPage32).textures[page], nullptr);
    EXPECT_FALSE(draw->DelayedCompactPending());
    draw->ReleaseImageHandle(b);
    EXPECT_EQ(draw->Pages(cDraw2D::kPage32).textures[page], nullptr);
    EXPECT_TRUE(draw->DelayedCompactPending());
    draw->DoDelayedCompact();
    EXPECT_FALSE(draw->DelayedCompactPending());
}

TEST_F(ImagesTest, HandlesAreReusedAndFreedOrBadHandlesActAsNull) {
    const uint32_t a = Create(8, 8, 32);
    draw->ReleaseImageHandle(a);
    // Freed: no record, no description; a further release or duplicate changes nothing.
    EXPECT_EQ(draw->ImageRecord(a), nullptr);
    EXPECT_EQ(draw->ImageInfo(a).width, 0u);
    draw->ReleaseImageHandle(a);
    draw->DuplicateImageHandle(a);
    // The freed slot is handed out again, which also shows that the duplicate just above did not
    // revive it.
    EXPECT_EQ(draw->AllocateImageHandle(), a);
    draw->FreeImageHandle(a);

    const uint32_t b = Create(8, 4, 32);
    EXPECT_EQ(b, a);
    const cDraw2D::tImageDesc desc = draw->ImageInfo(b);
    EXPECT_EQ(desc.width, 8u);
    EXPECT_EQ(desc.height, 4u);
    EXPECT_EQ(desc.format, nKJGraphic4::PixelFormatFromColorType(cVXBufferColorType::kColorTypeARGB8888));
    // One handle is the null value and the other lies beyond any image made here. UpdateImage gets
    // null pixels and a null format, so it has to turn the handle down before it reads either.
    for (uint32_t bad : {cDraw2D::kNullImage, 12345u}) {
        const cDraw2D::tImageDesc none = draw->ImageInfo(bad);
        EXPECT_EQ(none.width, 0u);
        EXPECT_EQ(none.height, 0u);
        EXPECT_EQ(none.format, nullptr);
        draw->ReleaseImageHandle(bad);
        draw->DuplicateImageHandle(bad);
        draw->UpdateImage(bad, nullptr, nullptr, 0, 0, 0, cColorARGBPacked{});
    }
    // A release at count 0 is ignored instead of wrapping the count.
    const uint32_t c = draw->CreateImage(4, 4, 32, 8);
    draw->ReleaseImageHandle(c);
    ASSERT_NE(draw->ImageRecord(c), nullptr);
    EXPECT_EQ(draw->ImageRecord(c)->refCount, 0u);
    // The count goes 0 to 1 and back to 0, and it is this step from 1 to 0 that frees the image.
    // Had the ignored release wrapped the count, the duplicate would have brought it to 0 instead.
    draw->DuplicateImageHandle(c);
    draw->ReleaseImageHandle(c);
    EXPECT_EQ(draw->ImageRecord(c), nullptr);
    draw->ReleaseImageHandle(b);
}

// The pixels are uploaded once and never again, so the second comparison can pass only if the
// object keeps its own copy apart from the device textures and fills the new ones from it.
TEST_F(ImagesTest, ImagesSurviveTheDeviceResourcesBeingRemade) {
    const uint32_t image = Create(40, 30, 32);
    std::vector<uint32_t> pixels(40 * 30);
    for (uint32_t i = 0; i < pixels.size(); ++i) {
        // The product wraps at 32 bits and the shift leaves its upper 24 bits as colour, under a
        // full alpha: i = 1 gives 0xFF9E3779.
        pixels[i] = 0xFF000000u | (i * 2654435761u >> 8);
    }
    draw->UpdateImage(image, pixels.data(), ARGB(32, 8, 8, 8, 8), 40, 30, 160, cColorARGBPacked{});
    // Returns the texels inside the border, row by row as in pixels: the slot is 42 × 32, of which
    // 40 × 30 remain. The record and slot are looked up at each call because a rebuild may place
    // the tile elsewhere.
    auto inner = [&] {
        const cDraw2D::cImageInfo* record = draw->ImageRecord(image);
        int32_t pageWidth = 0;
        const std::vector<uint32_t> texels = ReadTexture(Texture(*record, 0), &pageWidth);
        const cKJRect q = Slot(*record, 0);
        std::vector<uint32_t> out;
        for (int32_t y = 1; y < q.Height() - 1; ++y) {
            for (int32_t x = 1; x < q.Width() - 1; ++x) {
                out.push_back(texels[static_cast<size_t>(q.top + y) * pageWidth + q.left + x]);
            }
        }
        return out;
    };
    EXPECT_EQ(inner(), pixels);
    draw->ShutdownDeviceResources();
    EXPECT_EQ(draw->Pages(cDraw2D::kPage32).textures[0], nullptr);
    draw->InitDeviceResources();
    ASSERT_NE(draw->ImageRecord(image), nullptr);
    ASSERT_FALSE(draw->ImageRecord(image)->tiles.empty());
    EXPECT_EQ(inner(), pixels);
    draw->ReleaseImageHandle(image);
}

} // namespace
} // namespace draw2dtest
