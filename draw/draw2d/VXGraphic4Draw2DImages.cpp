/*
 * Keeps the table of Draw2D images and packs their pixels as tiles onto shared texture pages. An
 * image gets a handle, a backing store and tiles; the store holds the pixels, and uploads copy
 * them from there to the pages, so tiles can be thrown away and rebuilt. Tiles are first sought on
 * existing pages, and if that fails CompactImages repacks the images and may add pages. A released
 * image frees its tiles and may leave a compaction pending, which DoDelayedCompact carries out.
 */
#include <algorithm>
#include <cstring>

#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "draw/VXBufferHardwareCache.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

namespace nVXGraphic4 {
namespace {

constexpr uint32_t kLockBltSource = cIVXBuffer::kLockBltSource;

// The ARGB view of a format, without the reference the question adds.
const cIPixelFormatARGB* AsARGB(const cIPixelFormat* format) {
    if (format == nullptr) {
        return nullptr;
    }
    void* out = nullptr;
    if (!const_cast<cIPixelFormat*>(format)->QueryInterface(cIPixelFormatARGB::kIID, &out) || out == nullptr) {
        return nullptr;
    }
    auto* argb = static_cast<cIPixelFormatARGB*>(out);
    // The result is borrowed and stays usable only as long as the format itself lives.
    argb->Release();
    return argb;
}

// Builds the value from the lowest byte up, so the bytes 34 12 give 0x1234 and three-byte pixels
// work too. At most 4 bytes fit the result.
uint32_t ReadPixel(const uint8_t* p, uint32_t bytes) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    }
    return v;
}

void WritePixel(uint8_t* p, uint32_t bytes, uint32_t v) {
    for (uint32_t i = 0; i < bytes; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A raw channel field of n bits widened to 8 bits; a missing alpha channel is opaque.
uint8_t Widen(uint32_t field, int32_t bits, bool alpha) {
    if (bits <= 0) {
        return alpha ? 255 : 0;
    }
    // Wider fields keep their top 8 bits.
    if (bits >= 8) {
        return static_cast<uint8_t>(field >> (bits - 8));
    }
    // Scales with rounding so that the full field reaches 255. With 5 bits, top is 31: 31 gives
    // (7905 + 15) / 31 = 255 and 16 gives (4080 + 15) / 31 = 132.
    const uint32_t top = (1u << bits) - 1;
    return static_cast<uint8_t>((field * 255 + top / 2) / top);
}

cColorARGBPacked ToARGB8(const cIPixelFormatARGB& format, uint32_t pixel) {
    const cColorARGBPacked raw = format.ConvertPixelToARGB(pixel);
    return cColorARGBPacked{Widen(raw.r, format.NumRedBits(), false), Widen(raw.g, format.NumGreenBits(), false),
                            Widen(raw.b, format.NumBlueBits(), false), Widen(raw.a, format.NumAlphaBits(), true)};
}

// A key of four zeros means that there is no key. Black can therefore be a key only with a nonzero
// alpha.
bool IsKey(const cColorARGBPacked& key) { return key.r != 0 || key.g != 0 || key.b != 0 || key.a != 0; }

// Memory into a rectangle of a surface with format conversion; with a key, pixels of the key's colour
// become fully transparent black.
bool CopyMemoryToSurfaceRect(const uint8_t* source, const cIPixelFormat* sourceFormat, uint32_t width,
                             uint32_t height, int32_t stride, cILockableSurface* surface, const cKJRect& rect,
                             const cColorARGBPacked& key) {
    // Nothing to copy counts as success.
    if (width == 0 || height == 0 || surface == nullptr) {
        return true;
    }
    cSurfaceLock lock;
    if (!surface->Lock(lock, rect.left, rect.top, rect.Width(), rect.Height(), false)) {
        return false;
    }
    const bool ok = ConvertPixelRows(source, sourceFormat, width, height, stride, lock.pixels, surface->Format(),
                                     width, height, lock.pitch);
    // The key is compared with the source pixels and not with the converted ones, because a
    // narrower surface format could make other colours equal to it. The key's alpha takes no part
    // in the comparison.
    if (ok && IsKey(key)) {
        const cIPixelFormatARGB* in = AsARGB(sourceFormat);
        const uint32_t inBytes = static_cast<uint32_t>(sourceFormat->BitsPerPixel()) / 8;
        const uint32_t outBytes = static_cast<uint32_t>(surface->Format()->BitsPerPixel()) / 8;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const cColorARGBPacked c = ToARGB8(*in, ReadPixel(source + y * stride + x * inBytes, inBytes));
                if (c.r == key.r && c.g == key.g && c.b == key.b) {
                    WritePixel(lock.pixels + y * lock.pitch + x * outBytes, outBytes, 0);
                }
            }
        }
    }
    surface->Unlock(lock);
    return ok;
}

// Copies rows without conversion and writes 0 for each pixel that equals the key under the mask.
// The key must already be masked, or it may never match. With mask 0x0FFF and key 0x0F00, the
// pixel 0xFF00 becomes 0, while other pixels keep their bits outside the mask.
template <class T>
void CopyKeyedRows(const void* source, uint32_t width, uint32_t height, int32_t stride, cILockableSurface* dest,
                   const cKJRect& destRect, T key, T mask) {
    if (width == 0 || height == 0 || dest == nullptr) {
        return;
    }
    cSurfaceLock lock;
    if (!dest->Lock(lock, destRect.left, destRect.top, destRect.Width(), destRect.Height(), false)) {
        return;
    }
    const auto* in = static_cast<const uint8_t*>(source);
    uint8_t* out = lock.pixels;
    // The smaller of the source and the locked rectangle limits the copy, so it does not write
    // outside the lock.
    const uint32_t rows = std::min<uint32_t>(height, static_cast<uint32_t>(destRect.Height()));
    const uint32_t columns = std::min<uint32_t>(width, static_cast<uint32_t>(destRect.Width()));
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            T v;
            std::memcpy(&v, in + x * sizeof(T), sizeof(T));
            const T written = static_cast<T>(v & mask) == key ? T{0} : v;
            std::memcpy(out + x * sizeof(T), &written, sizeof(T));
        }
        in += stride;
        out += lock.pitch;
    }
    dest->Unlock(lock);
    lock.surface = nullptr;
}

// Turns a newly created object into the interface asked for. The reference added by the query is
// the only one and belongs to the caller.
template <class I> I* Take(cIVXUnknown* object, uint32_t iid) {
    if (object == nullptr) {
        return nullptr;
    }
    void* out = nullptr;
    if (!object->QueryInterface(iid, &out) || out == nullptr) {
        // Created with no reference: a refused question leaves it to be destroyed by one round trip.
        object->AddRef();
        object->Release();
        return nullptr;
    }
    return static_cast<I*>(out);
}

} // namespace

void CopyKeyedRows16(const void* source, uint32_t width, uint32_t height, int32_t stride, cILockableSurface* dest,
                     const cKJRect& destRect, uint32_t key, uint32_t mask) {
    // Masking the key here meets the condition of CopyKeyedRows, so callers may pass a key with
    // extra bits.
    CopyKeyedRows<uint16_t>(source, width, height, stride, dest, destRect, static_cast<uint16_t>(key & mask),
                            static_cast<uint16_t>(mask));
}

void CopyKeyedRows32(const void* source, uint32_t width, uint32_t height, int32_t stride, cILockableSurface* dest,
                     const cKJRect& destRect, uint32_t key, uint32_t mask) {
    CopyKeyedRows<uint32_t>(source, width, height, stride, dest, destRect, key & mask, mask);
}

// Copies pixels between formats and sizes. Equal formats and sizes are copied row by row; anything
// else goes pixel by pixel through 8-bit channels with the nearest source pixel. Missing pointers
// and formats without a usable ARGB view return false, and an empty size returns true without
// writing.
bool ConvertPixelRows(const void* source, const cIPixelFormat* sourceFormat, uint32_t sourceWidth,
                      uint32_t sourceHeight, int32_t sourcePitch, void* dest, const cIPixelFormat* destFormat,
                      uint32_t destWidth, uint32_t destHeight, int32_t destPitch) {
    if (sourceFormat == nullptr || destFormat == nullptr || source == nullptr || dest == nullptr) {
        return false;
    }
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(dest);
    const uint32_t inBytes = static_cast<uint32_t>(sourceFormat->BitsPerPixel()) / 8;
    const uint32_t outBytes = static_cast<uint32_t>(destFormat->BitsPerPixel()) / 8;
    if (sourceWidth == 0 || sourceHeight == 0 || destWidth == 0 || destHeight == 0) {
        return true;
    }
    if (sourceFormat->FormatID() == destFormat->FormatID() && sourceWidth == destWidth &&
        sourceHeight == destHeight) {
        for (uint32_t y = 0; y < destHeight; ++y) {
            // The row offset is computed in signed 64 bits, so a negative pitch walks upwards
            // through memory.
            std::memcpy(out + static_cast<int64_t>(y) * destPitch, in + static_cast<int64_t>(y) * sourcePitch,
                        static_cast<size_t>(destWidth) * outBytes);
        }
        return true;
    }
    const cIPixelFormatARGB* from = AsARGB(sourceFormat);
    const cIPixelFormatARGB* to = AsARGB(destFormat);
    // Pixels pass through a 32-bit value, so 1 to 4 whole bytes are possible. A format below 8
    // bits per pixel comes out as 0 bytes and is refused.
    if (from == nullptr || to == nullptr || inBytes == 0 || outBytes == 0 || inBytes > 4 || outBytes > 4) {
        return false;
    }
    for (uint32_t y = 0; y < destHeight; ++y) {
        // Rounding down keeps the row below sourceHeight: 2 source rows stretched to 4 give 0, 0,
        // 1, 1. The product is taken in 64 bits so that large sizes cannot overflow.
        const uint32_t sy = static_cast<uint32_t>(uint64_t{y} * sourceHeight / destHeight);
        const uint8_t* row = in + static_cast<int64_t>(sy) * sourcePitch;
        uint8_t* target = out + static_cast<int64_t>(y) * destPitch;
        for (uint32_t x = 0; x < destWidth; ++x) {
            const uint32_t sx = static_cast<uint32_t>(uint64_t{x} * sourceWidth / destWidth);
            const cColorARGBPacked c = ToARGB8(*from, ReadPixel(row + sx * inBytes, inBytes));
            WritePixel(target + x * outBytes, outBytes, to->ConvertARGBToPixel(c));
        }
    }
    return true;
}

cIPixelFormat* cDraw2D::PageFormat(int32_t pageClass) const {
    // One row per page class, so pageClass must be 0 to 2: the total bits first, then the bits of
    // each channel.
    static constexpr int32_t kLayouts[3][5] = {{8, 8, 0, 0, 0}, {16, 4, 4, 4, 4}, {32, 8, 8, 8, 8}};
    cIPixelFormatsManager* manager = nKJGraphic4::PixelFormatsManager();
    if (manager == nullptr || mDevice == nullptr || mDevice->AsIDeviceEnum() == nullptr) {
        return nullptr;
    }
    const int32_t* l = kLayouts[pageClass];
    cIPixelFormat* format = manager->PixelFormatARGB(l[0], l[1], l[2], l[3], l[4]);
    // A format the device cannot use as a texture gives null, which AllocateImageTiles reads as a
    // page class that is not available.
    if (format == nullptr || !mDevice->AsIDeviceEnum()->ValidatePixelFormat(format, cIDeviceEnum::kTexture)) {
        return nullptr;
    }
    return format;
}

// The entry stays in both lists, because tiles store page numbers and removing it would renumber
// the pages behind it. The null texture marks the number as free for AllocateImageTiles to use
// again.
void cDraw2D::ReleasePage(cImagePages& set, uint32_t index) {
    set.pages[index].Shutdown();
    set.textures[index] = nullptr;
}

// Gives null for a handle that is out of range or freed. The pointer leads into mImages, so do not
// keep it across AllocateImageHandle, which can grow that table.
cDraw2D::cImageInfo* cDraw2D::ImageRecord(uint32_t image) {
    if (image >= mImages.size() || mImages[image].free) {
        return nullptr;
    }
    return &mImages[image];
}

const cDraw2D::cImageInfo* cDraw2D::ImageRecord(uint32_t image) const {
    return const_cast<cDraw2D*>(this)->ImageRecord(image);
}

uint32_t cDraw2D::AllocateImageHandle() {
    // A reused record still has the values of its last image, so the caller must fill in the
    // fields it needs.
    if (!mFreeImages.empty()) {
        const uint32_t image = mFreeImages.back();
        mFreeImages.pop_back();
        mImages[image].free = false;
        return image;
    }
    mImages.emplace_back();
    return static_cast<uint32_t>(mImages.size() - 1);
}

void cDraw2D::FreeImageHandle(uint32_t image) {
    // A handle freed twice would enter the free list twice and later be given to two images.
    if (image < mImages.size() && !mImages[image].free) {
        mImages[image].free = true;
        mFreeImages.push_back(image);
    }
}

// The new image starts with a count of 0, so the caller takes its reference with
// DuplicateImageHandle. On failure the handle and the buffer are given back and kNullImage is
// returned.
uint32_t cDraw2D::CreateImage(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t alphaBits) {
    const uint32_t image = AllocateImageHandle();
    {
        cImageInfo& record = mImages[image];
        record.refCount = 0;
        record.width = width;
        record.height = height;
        record.bitsPerPixel = bitsPerPixel;
        record.alphaBits = alphaBits;
        record.backedByBuffer = 0;
        record.backingStore = nullptr;
        record.colorKey = {};
    }
    cVXBufferColorType type;
    // A depth of 0 stands for alpha only; 16 gives an ARGB4444 store and 24 or 32 an ARGB8888 one.
    type.colorType = bitsPerPixel == 0  ? cVXBufferColorType::kColorTypeA8
                     : bitsPerPixel < 24 ? cVXBufferColorType::kColorTypeARGB4444
                                         : cVXBufferColorType::kColorTypeARGB8888;
    type.bitsPerPixel = bitsPerPixel == 0 ? 8 : bitsPerPixel < 24 ? 16 : 32;
    cIVXBuffer* buffer = Take<cIVXBuffer>(VXCOM_CreatecVXBuffer(), cIVXBuffer::kIID);
    if (buffer == nullptr || !buffer->Init(width, height, type)) {
        if (buffer != nullptr) {
            buffer->Release();
        }
        FreeImageHandle(image);
        return kNullImage;
    }
    // The record now owns the buffer reference. It must be set before the next step, since
    // CompactImages skips records without a backing store.
    mImages[image].backingStore = buffer;
    // No new pages are allowed here, so the first image of a page class fails this try and gets
    // its page from CompactImages.
    if (!AllocateImageTiles(mImages[image], false)) {
        CompactImages();
    }
    cImageInfo& record = mImages[image];
    // CompactImages reports nothing, so the tile list shows whether the image found room.
    if (record.tiles.empty()) {
        record.backingStore->Release();
        record.backingStore = nullptr;
        FreeImageHandle(image);
        return kNullImage;
    }
    return image;
}

void cDraw2D::UpdateImage(uint32_t image, const void* pixels, const cIPixelFormat* format, uint32_t width,
                          uint32_t height, int32_t pitch, const cColorARGBPacked& key) {
    cImageInfo* record = ImageRecord(image);
    if (record == nullptr || record->backingStore == nullptr) {
        return;
    }
    cIVXBuffer* store = record->backingStore;
    // The pixels go into the backing store first, scaled to the image's size, so that a later
    // compaction can upload them again without the caller.
    if (store->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels)) {
        ConvertPixelRows(pixels, format, width, height, pitch, store->GetColorSurfaceBits(),
                         nKJGraphic4::PixelFormatFromColorType(store->GetColorType().colorType), record->width,
                         record->height, store->GetColorSurfaceStride());
        store->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels);
    }
    record->colorKey = key;
    UpdateImageTilesFromBackingStore(*record);
}

void cDraw2D::DuplicateImageHandle(uint32_t image) {
    if (cImageInfo* record = ImageRecord(image)) {
        ++record->refCount;
    }
}

void cDraw2D::ReleaseImageHandle(uint32_t image) {
    cImageInfo* record = ImageRecord(image);
    // A release without a reference left would wrap the count and keep the image for ever.
    if (record == nullptr || record->refCount == 0) {
        return;
    }
    // The last reference frees the tiles, the store and then the handle. A store that belongs to a
    // buffer's cache was only borrowed and is not released.
    if (--record->refCount != 0) {
        return;
    }
    const bool emptied = DeallocateImageTiles(*record);
    if (record->backedByBuffer == 0 && record->backingStore != nullptr) {
        record->backingStore->Release();
    }
    record->backingStore = nullptr;
    FreeImageHandle(image);
    if (emptied) {
        // Compaction moves the other images too, so it is only noted here and left to
        // DoDelayedCompact.
        mDelayedCompact = 1;
    }
}

cDraw2D::tImageDesc cDraw2D::ImageInfo(uint32_t image) const {
    const cImageInfo* record = ImageRecord(image);
    if (record == nullptr) {
        return {};
    }
    tImageDesc desc{record->width, record->height, nullptr};
    // The format reported is that of the backing store, which can differ from the format of the
    // page. Without a store it stays null.
    if (record->backingStore != nullptr) {
        desc.format = nKJGraphic4::PixelFormatFromColorType(record->backingStore->GetColorType().colorType);
    }
    return desc;
}

// Splits the image into tiles and finds a slot on a page for each, row by row. It succeeds
// completely or leaves the record without tiles. With allowNewPages false it uses only pages that
// already have a texture.
bool cDraw2D::AllocateImageTiles(cImageInfo& record, bool allowNewPages) {
    cIPixelFormat* formats[3] = {PageFormat(kPageAlpha), PageFormat(kPage16), PageFormat(kPage32)};
    if (formats[kPage16] == nullptr && formats[kPage32] == nullptr) {
        return false;
    }
    uint32_t bits = record.bitsPerPixel;
    int32_t pageClass = kPage32;
    // A depth of 0 asks for an alpha page and is treated as 16 bits if the device has none. For
    // the other depths the 16-bit and 32-bit classes stand in for each other.
    if (bits == 0) {
        if (formats[kPageAlpha] != nullptr) {
            pageClass = kPageAlpha;
        } else {
            bits = 16;
        }
    }
    if (bits != 0 && bits < 24) {
        pageClass = formats[kPage16] != nullptr ? kPage16 : kPage32;
    } else if (bits >= 24) {
        pageClass = formats[kPage32] != nullptr ? kPage32 : kPage16;
    }
    record.tilesAcross = 0;
    record.tilesDown = 0;
    record.tiles.clear();
    record.pageClass = pageClass;
    cIPixelFormat* format = formats[pageClass];
    int32_t pageWidth = kPageSize;
    int32_t pageHeight = kPageSize;
    int32_t levels = 1;
    // Width and height may be adjusted by this call, so the tile sizes below must be computed from
    // the results.
    nKJGraphic4::ValidateTextureDimensions(mDevice, format, &pageWidth, &pageHeight, &levels, false);
    // Each slot has one border texel per side, unless the image's side is exactly as long as the
    // page's. On a page 256 wide, an image of 256 is one tile without a border, 255 becomes tiles
    // of 254 and 1, and 300 becomes 254 and 46 in slots of 256 and 48.
    record.borderX = static_cast<uint8_t>(record.width != static_cast<uint32_t>(pageWidth));
    record.borderY = static_cast<uint8_t>(record.height != static_cast<uint32_t>(pageHeight));
    const uint32_t innerMaxX = static_cast<uint32_t>(pageWidth - 2 * record.borderX);
    const uint32_t innerMaxY = static_cast<uint32_t>(pageHeight - 2 * record.borderY);
    cImagePages& set = mPages[pageClass];

    bool ok = innerMaxX > 0 && innerMaxY > 0;
    for (uint32_t y = 0; ok && y < record.height;) {
        const uint32_t tileHeight = std::min(record.height - y, innerMaxY);
        ++record.tilesDown;
        // Counted anew in each row; the rows split alike, so the last count holds for all of them.
        record.tilesAcross = 0;
        for (uint32_t x = 0; ok && x < record.width;) {
            const uint32_t tileWidth = std::min(record.width - x, innerMaxX);
            const uint32_t slotWidth = tileWidth + 2u * record.borderX;
            const uint32_t slotHeight = tileHeight + 2u * record.borderY;
            int64_t freePage = -1;
            cTile tile;
            bool placed = false;
            for (uint32_t p = 0; p < set.pages.size() && !placed; ++p) {
                // A page without a live texture cannot take tiles. The first such number is kept
                // so that a new page can use it before the list grows.
                if (set.textures[p] == nullptr || !set.textures[p]->IsInitialized()) {
                    if (freePage < 0) {
                        freePage = p;
                    }
                    continue;
                }
                const int32_t slot = set.pages[p].AllocateRect(slotWidth, slotHeight);
                if (slot >= 0) {
                    tile = cTile{p, slot};
                    placed = true;
                }
            }
            if (!placed) {
                if (!allowNewPages || format == nullptr) {
                    ok = false;
                    break;
                }
                uint32_t p;
                if (freePage >= 0) {
                    p = static_cast<uint32_t>(freePage);
                } else {
                    p = static_cast<uint32_t>(set.pages.size());
                    set.pages.emplace_back();
                    set.textures.emplace_back();
                }
                cKJAutoRefCount<cITexture> texture;
                *texture.AsPPTypeParam() = Take<cITexture>(VXCOM_nVXGraphic4_CreatecTextureDX(), cITexture::kIID);
                if (texture == nullptr ||
                    !texture->Init(mDevice, pageWidth, pageHeight, format, levels, 1.0f, cITexture::kManaged)) {
                    ok = false;
                    break;
                }
                set.textures[p] = texture;
                set.pages[p].Initialize(static_cast<uint32_t>(pageWidth), static_cast<uint32_t>(pageHeight));
                const int32_t slot = set.pages[p].AllocateRect(slotWidth, slotHeight);
                if (slot < 0) {
                    ok = false;
                    break;
                }
                tile = cTile{p, slot};
            }
            record.tiles.push_back(tile);
            ++record.tilesAcross;
            x += tileWidth;
        }
        y += tileHeight;
    }
    if (!ok) {
        // Gives back the slots already taken, so a failed image does not block space on the pages.
        DeallocateImageTiles(record);
        return false;
    }
    return true;
}

// Returns whether a page lost its last tile and was released. The record ends with kNoTiles, which
// makes blits and uploads skip it.
bool cDraw2D::DeallocateImageTiles(cImageInfo& record) {
    bool emptied = false;
    if (record.pageClass >= 0 && record.pageClass < kNoTiles) {
        cImagePages& set = mPages[record.pageClass];
        for (const cTile& tile : record.tiles) {
            if (tile.page >= set.pages.size()) {
                continue;
            }
            nKJGraphic4::cPage& page = set.pages[tile.page];
            page.FreeRect(tile.slot);
            // The node test leaves out pages that are already shut down.
            if (page.NumAllocated() == 0 && !page.Nodes().empty()) {
                ReleasePage(set, tile.page);
                emptied = true;
            }
        }
    }
    record.tilesAcross = 0;
    record.tilesDown = 0;
    record.pageClass = kNoTiles;
    record.tiles.clear();
    return emptied;
}

// Copies the store's pixels into each tile's slot and fills the border texels. Borders between
// tiles take the neighbour's pixels and borders at the image's edge repeat the edge pixel, so
// filtering at a tile's rim does not pick up another image.
void cDraw2D::UpdateImageTilesFromBackingStore(cImageInfo& record) {
    cIVXBuffer* store = record.backingStore;
    if (store == nullptr || record.pageClass < 0 || record.pageClass >= kNoTiles) {
        return;
    }
    if (!store->Lock(kLockBltSource)) {
        return;
    }
    const auto* bits = static_cast<const uint8_t*>(store->GetColorSurfaceBits());
    const int32_t stride = store->GetColorSurfaceStride();
    const uint32_t bytesPerPixel = store->GetBytesPerPixel();
    const cIPixelFormat* storeFormat = nKJGraphic4::PixelFormatFromColorType(store->GetColorType().colorType);
    cImagePages& set = mPages[record.pageClass];
    uint32_t imageY = 0;
    for (uint32_t row = 0; row < record.tilesDown && bits != nullptr; ++row) {
        uint32_t imageX = 0;
        int32_t rowHeight = 0;
        for (uint32_t column = 0; column < record.tilesAcross; ++column) {
            const size_t index = static_cast<size_t>(row) * record.tilesAcross + column;
            if (index >= record.tiles.size()) {
                break;
            }
            const cTile& tile = record.tiles[index];
            if (tile.page >= set.pages.size() || set.textures[tile.page] == nullptr) {
                continue;
            }
            const nKJGraphic4::cPage::cNode& node = set.pages[tile.page].Nodes()[static_cast<size_t>(tile.slot)];
            const cKJRect q{static_cast<int32_t>(node.left), static_cast<int32_t>(node.top),
                            static_cast<int32_t>(node.right), static_cast<int32_t>(node.bottom)};
            rowHeight = q.Height();
            cILockableSurface* surface = set.textures[tile.page]->LockableMipSurface(0);
            // These four are 1 where the slot's border lies on the outer edge of the image. There
            // is no source pixel for those texels, so they are left out of the copy and filled
            // afterwards.
            const int32_t left = record.borderX != 0 && column == 0;
            const int32_t right = record.borderX != 0 && column + 1 == record.tilesAcross;
            const int32_t top = record.borderY != 0 && row == 0;
            const int32_t bottom = record.borderY != 0 && row + 1 == record.tilesDown;
            // An inner border needs the neighbour's pixel, so the copy starts one pixel earlier.
            // For a width of 300 in tiles of 254 and 46, the first slot takes pixels 0 to 254 at
            // its texels 1 to 255, and the second takes 253 to 299 at its texels 0 to 46.
            const uint32_t sourceX = imageX - (record.borderX != 0 && column != 0 ? 1u : 0u);
            const uint32_t sourceY = imageY - (record.borderY != 0 && row != 0 ? 1u : 0u);
            const cKJRect dest{q.left + left, q.top + top, q.right - right, q.bottom - bottom};
            const uint32_t width = static_cast<uint32_t>(dest.Width());
            const uint32_t height = static_cast<uint32_t>(dest.Height());
            const uint8_t* source = bits + static_cast<int64_t>(sourceY) * stride + sourceX * bytesPerPixel;
            const cIPixelFormat* surfaceFormat = surface != nullptr ? surface->Format() : nullptr;
            if (surface != nullptr && surfaceFormat != nullptr && storeFormat != nullptr) {
                // With equal formats the key can be tested on the raw pixels. Other cases,
                // including a copy without a key, go through the converting path.
                if (surfaceFormat->FormatID() == storeFormat->FormatID() && IsKey(record.colorKey) &&
                    (bytesPerPixel == 2 || bytesPerPixel == 4)) {
                    const cIPixelFormatARGB* argb = AsARGB(storeFormat);
                    const int32_t c = argb != nullptr
                                          ? argb->NumRedBits() + argb->NumGreenBits() + argb->NumBlueBits()
                                          : 0;
                    if (c != 0) {
                        // The mask covers as many low bits as there are colour bits, which leaves
                        // an alpha field above them out of the comparison. ARGB4444 has 12 and
                        // gives 0xFFF. A shift by 32 would be undefined, hence the separate case.
                        const uint32_t mask = c >= 32 ? 0xFFFFFFFFu : (1u << c) - 1;
                        const uint32_t key =
                            store->ConvertRGBValueToNative(record.colorKey.r, record.colorKey.g, record.colorKey.b) &
                            mask;
                        if (bytesPerPixel == 2) {
                            CopyKeyedRows16(source, width, height, stride, surface, dest, key, mask);
                        } else {
                            CopyKeyedRows32(source, width, height, stride, surface, dest, key, mask);
                        }
                    }
                } else {
                    CopyMemoryToSurfaceRect(source, storeFormat, width, height, stride, surface, dest,
                                            record.colorKey);
                }
                if (left || right || top || bottom) {
                    cSurfaceLock lock;
                    if (surface->Lock(lock, q.left, q.top, q.Width(), q.Height(), false)) {
                        const uint32_t texel = static_cast<uint32_t>(surfaceFormat->BitsPerPixel()) / 8;
                        const int32_t w = q.Width();
                        const int32_t h = q.Height();
                        for (int32_t y = 0; y < h; ++y) {
                            uint8_t* line = lock.pixels + static_cast<int64_t>(y) * lock.pitch;
                            // A slot one texel wide has no inner texel to copy from.
                            if (left && w > 1) {
                                std::memcpy(line, line + texel, texel);
                            }
                            if (right && w > 1) {
                                std::memcpy(line + (w - 1) * texel, line + (w - 2) * texel, texel);
                            }
                        }
                        const size_t rowBytes = static_cast<size_t>(w) * texel;
                        // Whole rows are copied after the side columns are filled, so the corner
                        // texels receive the image's corner pixel.
                        if (top && h > 1) {
                            std::memcpy(lock.pixels, lock.pixels + lock.pitch, rowBytes);
                        }
                        if (bottom && h > 1) {
                            std::memcpy(lock.pixels + static_cast<int64_t>(h - 1) * lock.pitch,
                                        lock.pixels + static_cast<int64_t>(h - 2) * lock.pitch, rowBytes);
                        }
                        surface->Unlock(lock);
                        lock.surface = nullptr;
                    }
                }
            }
            // Moves on by the tile's own pixels, without the borders that overlap its neighbours.
            imageX += static_cast<uint32_t>(q.Width() - 2 * record.borderX);
        }
        imageY += static_cast<uint32_t>(rowHeight - 2 * record.borderY);
    }
    store->Unlock(kLockBltSource);
}

// Empties the pages and places each image again, largest first. Tile positions and page classes
// from before the call are no longer valid afterwards, but handles stay the same.
void cDraw2D::CompactImages() {
    mDelayedCompact = 0;
    for (cImagePages& set : mPages) {
        for (uint32_t p = 0; p < set.pages.size(); ++p) {
            if (set.textures[p] == nullptr || !set.textures[p]->IsInitialized() || set.pages[p].Nodes().empty()) {
                ReleasePage(set, p);
            } else {
                // Copied by value, because Shutdown discards the nodes it is read from. The
                // texture is kept and only its slots are reset.
                const nKJGraphic4::cPage::cNode whole = set.pages[p].Nodes().front();
                set.pages[p].Shutdown();
                set.pages[p].Initialize(whole.right - whole.left, whole.bottom - whole.top);
            }
        }
    }
    struct cEntry {
        uint64_t area;
        uint32_t image;
    };
    std::vector<cEntry> order;
    for (uint32_t i = 0; i < mImages.size(); ++i) {
        cImageInfo& record = mImages[i];
        record.tilesAcross = 0;
        record.tilesDown = 0;
        record.pageClass = kNoTiles;
        // The slots need no FreeRect, since their pages have just been reset.
        record.tiles.clear();
        if (record.backingStore != nullptr && !record.free) {
            order.push_back({uint64_t{record.width} * record.height, i});
        }
    }
    // Large tiles are hardest to place, so they go first: 128 by 128 with area 16384 comes before
    // 300 by 40 with 12000. Equal areas are ordered by handle, which makes the result repeatable.
    std::sort(order.begin(), order.end(), [](const cEntry& a, const cEntry& b) {
        return a.area != b.area ? a.area > b.area : a.image > b.image;
    });
    for (const cEntry& entry : order) {
        cImageInfo& record = mImages[entry.image];
        if (!AllocateImageTiles(record, true)) {
            // The image stays in the table without tiles, and blits skip it.
            continue;
        }
        // An image with its own store is uploaded now. For one backed by a buffer the cache is
        // only marked dirty, and the pixels follow at its next Refresh.
        if (record.backedByBuffer == 0) {
            UpdateImageTilesFromBackingStore(record);
        } else if (cIVXBufferHardwareCache* cache = record.backingStore->GetHardwareCache()) {
            void* out = nullptr;
            if (cache->QueryInterface(cIVXBufferHardwareCache::kIID, &out) && out != nullptr) {
                auto* asked = static_cast<cIVXBufferHardwareCache*>(out);
                asked->Invalidate();
                asked->Release();
            }
        }
    }
    for (cImagePages& set : mPages) {
        for (uint32_t p = 0; p < set.pages.size(); ++p) {
            // Pages that received no tile in the new layout give up their textures.
            if (set.pages[p].NumAllocated() == 0) {
                ReleasePage(set, p);
            }
        }
    }
}

void cDraw2D::DoDelayedCompact() {
    // Compaction creates textures and uploads pixels, so it waits until the device is operational.
    // The request stays pending until then.
    if (mDelayedCompact != 0 && mDevice != nullptr && mDevice->IsOperational()) {
        CompactImages();
    }
}

} // namespace nVXGraphic4
