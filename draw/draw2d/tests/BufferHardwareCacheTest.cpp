/*
 * Checks a cache that keeps a copy of a buffer's pixels as an image on cDraw2D's texture pages and
 * uploads them only when needed. The fixture registers a draw system, makes the cDraw2D, then
 * gives out painted buffers with a cache attached. The tests drive a cache with Refresh and
 * compare the texels read back from the page with the buffer's pixels. Uploads are made visible by
 * damaging one texel on the page: it survives a Refresh that uploads nothing and is overwritten by
 * one that does. Caches are also counted in the draw system's registry, which the fixture must
 * have in place before a cache is attached.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXGraphic4Draw2DBufferHardwareCache.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"

namespace draw2dtest {
namespace {

// Owns one reference each of the draw system, the cDraw2D and the buffers made through Buffer, so
// pointers handed to a test are borrowed and stay valid until TearDown.
class BufferCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        // Registered with the framework before a test attaches a cache, because an attachment
        // looks the draw system up there.
        drawSystem = new cVXDrawSystem();
        drawSystem->AddRef();
        ASSERT_TRUE(SharedDevice().Framework().AddSystemService(drawSystem));
        draw = new cDraw2D();
        draw->AddRef();
    }
    void TearDown() override {
        // Buffers go first: releasing them lets go of the caches they hold, which were built with
        // the cDraw2D and are listed by the draw system, so both must still exist.
        for (cIVXBuffer* b : buffers) {
            b->Release();
        }
        draw->Release();
        SharedDevice().Framework().RemoveSystemService(drawSystem);
        drawSystem->Release();
    }
    // Makes a buffer whose only reference here is kept in the list for TearDown. A test must not
    // release the returned pointer itself.
    cIVXBuffer* Buffer(uint32_t width, uint32_t height, cVXBufferColorType::eColorType type, uint32_t bits) {
        auto* b = static_cast<cIVXBuffer*>(VXCOM_CreatecVXBuffer());
        b->AddRef();
        EXPECT_TRUE(b->Init(width, height, cVXBufferColorType{type, bits}));
        buffers.push_back(b);
        return b;
    }
    // Installs a new cache on the buffer; the buffer holds it.
    cDraw2DBufferHardwareCache* Attach(cIVXBuffer* buffer) {
        auto* cache = new cDraw2DBufferHardwareCache(draw);
        // No AddRef is made here, so the returned pointer is good only while the buffer keeps this
        // cache; replacing it or setting null ends that.
        EXPECT_TRUE(buffer->SetHardwareCache(cache));
        return cache;
    }
    // Fills the buffer with opaque pixels that depend on the seed and position, for 32-bit formats
    // only. With seed 1, the pixel at x 2, y 1 is 1 + 14 + 131 = 146, stored as 0xFF000092.
    // Another small seed changes every pixel, so stale texels cannot pass for new ones. The write
    // lock and unlock are what make the cache see a change.
    void Paint(cIVXBuffer* buffer, uint32_t seed) {
        ASSERT_TRUE(buffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels));
        auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
        for (uint32_t y = 0; y < buffer->Height(); ++y) {
            // The stride is in bytes, so the row address is worked out before the cast to 32-bit
            // pixels.
            auto* row = reinterpret_cast<uint32_t*>(bits + y * buffer->GetColorSurfaceStride());
            for (uint32_t x = 0; x < buffer->Width(); ++x) {
                row[x] = 0xFF000000u | ((seed + x * 7 + y * 131) & 0xFFFFFF);
            }
        }
        buffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels);
    }
    // The image's first tile, its inside only (a border of one texel around it).
    std::vector<uint32_t> Inside(uint32_t image, uint32_t width, uint32_t height) {
        const cDraw2D::cImageInfo* record = draw->ImageRecord(image);
        std::vector<uint32_t> out;
        // An absent image gives an empty vector, so a comparison with the buffer's pixels fails
        // instead of reading through null.
        if (record == nullptr || record->tiles.empty()) {
            return out;
        }
        const auto& set = draw->Pages(record->pageClass);
        // A tile names its page and a slot among that page's nodes; the node holds the rectangle,
        // border included.
        const auto& node = set.pages[record->tiles[0].page].Nodes()[record->tiles[0].slot];
        int32_t pageWidth = 0;
        const std::vector<uint32_t> texels = ReadTexture(set.textures[record->tiles[0].page], &pageWidth);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // The added ones step over the border. With a node at left 0, top 0 on a page 256
                // texels wide, the first inside texel is number 1 * 256 + 1 = 257. The requested
                // size must fit in the first tile.
                out.push_back(texels[(node.top + 1 + y) * pageWidth + node.left + 1 + x]);
            }
        }
        return out;
    }
    // Packs the rows without the stride's padding, giving the same row-by-row order as Inside, so
    // the two vectors can be compared directly.
    std::vector<uint32_t> Pixels(cIVXBuffer* buffer) {
        std::vector<uint32_t> out;
        auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
        for (uint32_t y = 0; y < buffer->Height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * buffer->GetColorSurfaceStride());
            out.insert(out.end(), row, row + buffer->Width());
        }
        return out;
    }
    // Overwrites the first texel of the image's inside on its page.
    void Scribble(uint32_t image) {
        const cDraw2D::cImageInfo* record = draw->ImageRecord(image);
        const auto& set = draw->Pages(record->pageClass);
        const auto& node = set.pages[record->tiles[0].page].Nodes()[record->tiles[0].slot];
        cSurfaceLock lock;
        cILockableSurface* surface = set.textures[record->tiles[0].page]->LockableMipSurface(0);
        // Locks just the one texel past the border, so lock.pixels points straight at it. It is
        // the texel Inside returns as element 0.
        ASSERT_TRUE(surface->Lock(lock, static_cast<int32_t>(node.left) + 1, static_cast<int32_t>(node.top) + 1, 1, 1,
                                  false));
        // Paint sets the top byte to 0xFF, so this value can never be one of its pixels.
        const uint32_t scribble = 0x12345678;
        std::memcpy(lock.pixels, &scribble, 4);
        surface->Unlock(lock);
        lock.surface = nullptr;
    }

    cVXDrawSystem* drawSystem = nullptr;
    cDraw2D* draw = nullptr;
    std::vector<cIVXBuffer*> buffers;
};

TEST_F(BufferCacheTest, AnUnchangedBufferIsUploadedOnce) {
    cIVXBuffer* buffer = Buffer(16, 8, cVXBufferColorType::kColorTypeARGB8888, 32);
    Paint(buffer, 1);
    cDraw2DBufferHardwareCache* cache = Attach(buffer);
    // Attaching makes no image yet; the first Refresh does that and uploads. Its argument is then
    // what GetLastAccess reports.
    EXPECT_FALSE(cache->IsAllocated());
    ASSERT_TRUE(cache->Refresh(3));
    EXPECT_EQ(cache->GetLastAccess(), 3u);
    ASSERT_TRUE(cache->IsAllocated());
    EXPECT_FALSE(cache->IsDirty());
    EXPECT_EQ(Inside(cache->Image(), 16, 8), Pixels(buffer));
    // Drawn again unchanged: no upload, so a texel changed on the page stays changed.
    Scribble(cache->Image());
    ASSERT_TRUE(cache->Refresh(4));
    // An upload would have put back the painted 0xFF000001.
    EXPECT_EQ(Inside(cache->Image(), 16, 8)[0], 0x12345678u);
    // A pixel change moves the change counter and the next draw uploads.
    Paint(buffer, 2);
    // The cache notices the new pixels by itself, before a Refresh and without an Invalidate.
    EXPECT_TRUE(cache->IsDirty());
    ASSERT_TRUE(cache->Refresh(5));
    EXPECT_EQ(Inside(cache->Image(), 16, 8), Pixels(buffer));
    // So does an invalidation.
    Scribble(cache->Image());
    cache->Invalidate();
    ASSERT_TRUE(cache->Refresh(6));
    // The buffer has not changed since seed 2, so the damaged texel returning to 0xFF000002 can
    // only come from the upload that Invalidate forced.
    EXPECT_EQ(Inside(cache->Image(), 16, 8), Pixels(buffer));
}

TEST_F(BufferCacheTest, ADroppedCopyIsMadeAndUploadedAgain) {
    cIVXBuffer* buffer = Buffer(10, 10, cVXBufferColorType::kColorTypeARGB8888, 32);
    Paint(buffer, 5);
    cDraw2DBufferHardwareCache* cache = Attach(buffer);
    ASSERT_TRUE(cache->Refresh(1));
    uint32_t count = 0, bytes = 0;
    drawSystem->GetBufferCacheStatus(count, bytes);
    EXPECT_EQ(count, 1u);
    // The draw system's flush drops the copy.
    drawSystem->FlushBufferCaches();
    EXPECT_FALSE(cache->IsAllocated());
    EXPECT_TRUE(cache->IsDirty());
    ASSERT_TRUE(cache->Refresh(2));
    EXPECT_TRUE(cache->IsAllocated());
    // The pixels never changed, yet they must be uploaded again because the dropped image took its
    // texels with it. The image number is asked for anew, since the second Refresh made another
    // image.
    EXPECT_EQ(Inside(cache->Image(), 10, 10), Pixels(buffer));
}

TEST_F(BufferCacheTest, RecordsTakeTheBufferColourTypeAndKey) {
    // The second column is the depth the buffer is made with, the third the depth its image record
    // should report. They differ only for XRGB8888, whose unused byte is not counted: 32 becomes
    // 24, with no alpha bits.
    const struct {
        cVXBufferColorType::eColorType type;
        uint32_t bits;
        uint32_t wantBits;
        uint32_t wantAlpha;
    } cases[] = {
        {cVXBufferColorType::kColorTypeXRGB8888, 32, 24, 0}, {cVXBufferColorType::kColorTypeARGB8888, 32, 32, 8},
        {cVXBufferColorType::kColorTypeARGB4444, 16, 16, 4}, {cVXBufferColorType::kColorTypeRGB565, 16, 16, 0},
        {cVXBufferColorType::kColorTypeARGB1555, 16, 16, 1}, {cVXBufferColorType::kColorTypeA8, 8, 8, 8},
    };
    for (const auto& c : cases) {
        cIVXBuffer* buffer = Buffer(4, 4, c.type, c.bits);
        cDraw2DBufferHardwareCache* cache = Attach(buffer);
        ASSERT_TRUE(cache->Refresh(1)) << c.type;
        const cDraw2D::cImageInfo* record = draw->ImageRecord(cache->Image());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->bitsPerPixel, c.wantBits) << c.type;
        EXPECT_EQ(record->alphaBits, c.wantAlpha) << c.type;
        EXPECT_EQ(record->backedByBuffer, 1);
        // No transparency was set on these buffers, so the record keeps the default key.
        EXPECT_EQ(record->colorKey, cColorARGBPacked{});
    }
    cIVXBuffer* keyed = Buffer(4, 4, cVXBufferColorType::kColorTypeARGB8888, 32);
    // The key is set in the buffer's native form before the first Refresh makes the record. Four
    // different channel values are used so that a swapped channel would show.
    keyed->SetTransparency(keyed->ConvertRGBAValueToNative(0x10, 0x20, 0x30, 0x40));
    cDraw2DBufferHardwareCache* cache = Attach(keyed);
    ASSERT_TRUE(cache->Refresh(1));
    EXPECT_EQ(draw->ImageRecord(cache->Image())->colorKey, (cColorARGBPacked{0x10, 0x20, 0x30, 0x40}));
}

TEST_F(BufferCacheTest, ADestroyedCacheLeavesTheDrawSystemsRegistry) {
    cIVXBuffer* buffer = Buffer(8, 8, cVXBufferColorType::kColorTypeARGB8888, 32);
    auto* cache = new cDraw2DBufferHardwareCache(draw);
    // This cache is initialised directly instead of being given to the buffer, so the test holds
    // the reference and its Release below destroys the object.
    cache->AddRef();
    ASSERT_TRUE(cache->Init(buffer));
    ASSERT_TRUE(cache->Refresh(1));
    uint32_t count = 0, bytes = 0;
    drawSystem->GetBufferCacheStatus(count, bytes);
    EXPECT_EQ(count, 1u);
    // Destroyed without a Shutdown: the registry must not keep the pointer.
    cache->Release();
    drawSystem->GetBufferCacheStatus(count, bytes);
    EXPECT_EQ(count, 0u);
    // Both flushes go through the registered caches, so a pointer left behind would be used after
    // its object was deleted.
    drawSystem->FlushBufferCaches();
    drawSystem->FlushOldBufferCaches(0);
}

TEST_F(BufferCacheTest, TheDrawSystemIsLookedUpAtEachAttachment) {
    cIVXBuffer* buffer = Buffer(8, 8, cVXBufferColorType::kColorTypeARGB8888, 32);
    cDraw2DBufferHardwareCache* cache = Attach(buffer);
    ASSERT_TRUE(cache->Refresh(1));
    // The old cache is dropped while its draw system is still registered, which is why the first
    // system counts zero at the end.
    buffer->SetHardwareCache(nullptr);
    // A new draw system takes the old one's place; the next attachment registers with it.
    SharedDevice().Framework().RemoveSystemService(drawSystem);
    auto* second = new cVXDrawSystem();
    second->AddRef();
    ASSERT_TRUE(SharedDevice().Framework().AddSystemService(second));
    cache = Attach(buffer);
    ASSERT_TRUE(cache->Refresh(2));
    uint32_t count = 0, bytes = 0;
    second->GetBufferCacheStatus(count, bytes);
    EXPECT_EQ(count, 1u);
    drawSystem->GetBufferCacheStatus(count, bytes);
    EXPECT_EQ(count, 0u);
    // The second system's cache must go before that system is released. The first one, kept alive
    // by the fixture's reference, is then registered again so that TearDown finds the state SetUp
    // left.
    buffer->SetHardwareCache(nullptr);
    SharedDevice().Framework().RemoveSystemService(second);
    second->Release();
    ASSERT_TRUE(SharedDevice().Framework().AddSystemService(drawSystem));
}

} // namespace
} // namespace draw2dtest
