/*
 * Turns a record holding a Windows cursor file into a usable cursor. ReadEntry takes the file
 * header and the first directory entry, ReadImage checks and reads the pixels that entry points
 * to, and the resource's LoadFromSerialRecord then builds either a system handle or a 16-bit pixel
 * buffer and gives it to the cursor it holds. The factory creates such resources and passes
 * records on to them, or uses a short-lived resource to deliver just the cursor. The function that
 * creates system cursors is shared by all resources.
 */
#include "restypes/KJCursorResource.h"

#include <new>

#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXFrameWorkW32.h"
#include "resdb/VXPersistDB.h"
#include "restypes/internal/VXRawBufferRecord.h"
#include "shell/Win32Cursor.h"

namespace {

constexpr uint16_t kTypeIcon = 1;
constexpr uint16_t kTypeCursor = 2;
// One bit for each of 32 x 32 pixels: 1024 / 8 = 128 bytes per mask.
constexpr uint32_t kMaskBytes = 128;
// Two palette entries of four bytes each.
constexpr uint32_t kPaletteBytes = 8;

// What the record says about its first image.
struct CursorEntry {
    uint16_t type = 0;
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t colorCount = 0;
    int32_t hotSpotX = 0;
    int32_t hotSpotY = 0;
    // Counts the bitmap header, the palette and both masks together.
    uint32_t imageSize = 0;
    uint32_t imageOffset = 0;
};

bool ReadEntry(cIVXPersistDBSerialRecord* record, CursorEntry& entry) {
    // Starts at a value the check below rejects, so only a 0 read from the record passes.
    uint16_t reserved = 1;
    uint16_t count = 0;
    if (!record->SeekAbsolute(0) || !record->GetFieldUint16(reserved) || !record->GetFieldUint16(entry.type) ||
        !record->GetFieldUint16(count)) {
        return false;
    }
    if (reserved != 0 || (entry.type != kTypeIcon && entry.type != kTypeCursor) || count < 1) {
        return false;
    }
    uint8_t skipped = 0;
    if (!record->GetFieldUint8(entry.width) || !record->GetFieldUint8(entry.height) ||
        !record->GetFieldUint8(entry.colorCount) || !record->GetFieldUint8(skipped)) {
        return false;
    }
    // In a cursor entry these two words are the hot spot. An icon entry uses them for other data,
    // so they are read to reach the size and offset behind them, and the hot spot stays 0, 0.
    uint16_t x = 0;
    uint16_t y = 0;
    if (!record->GetFieldUint16(x) || !record->GetFieldUint16(y)) {
        return false;
    }
    if (entry.type == kTypeCursor) {
        // A hot spot beyond the image counts as 0.
        entry.hotSpotX = x > entry.width ? 0 : x;
        entry.hotSpotY = y > entry.height ? 0 : y;
    }
    return record->GetFieldUint32(entry.imageSize) && record->GetFieldUint32(entry.imageOffset);
}

// The image of a 32 x 32 two-colour cursor: its palette and both masks, rows as stored (bottom first).
struct CursorImage {
    uint8_t palette[kPaletteBytes] = {};
    uint8_t colorMask[kMaskBytes] = {};
    uint8_t transparencyMask[kMaskBytes] = {};
};

// Reads the image at its offset. The bitmap header in front of it must be a 1-bit one and the whole
// image must lie inside the record.
bool ReadImage(cIVXPersistDBSerialRecord* record, const CursorEntry& entry, CursorImage& image) {
    // Both masks together at one bit per pixel: 32 * 32 * 2 / 8 = 256 bytes.
    const uint32_t masks = (uint32_t{entry.width} * entry.height * 2) / 8;
    // Keeps the unsigned subtraction below from wrapping round.
    if (entry.imageSize < masks + kPaletteBytes) {
        return false;
    }
    // Whatever is left in front of the palette is the bitmap header: an image of 304 bytes gives
    // 304 - 256 - 8 = 40.
    const uint32_t headerSize = entry.imageSize - masks - kPaletteBytes;
    // Added in 64 bits, because a large offset plus the size could wrap in 32 bits and pass the
    // range check.
    const uint64_t end = uint64_t{entry.imageOffset} + entry.imageSize;
    if (end > record->GetSize() || headerSize < 16 || !record->SeekAbsolute(entry.imageOffset)) {
        return false;
    }
    // The bit count sits at offset 14 of the bitmap information header.
    uint8_t header[16];
    // The bit count is little-endian. The relative seek then skips the rest of the header, 24
    // bytes of a 40-byte one, and leaves the record at the palette.
    if (!record->GetFieldVoid(header, sizeof(header)) || (header[14] | (header[15] << 8)) != 1 ||
        !record->SeekRelative(static_cast<int32_t>(headerSize - sizeof(header)))) {
        return false;
    }
    // These sizes are fixed for a 32 x 32 image whatever the entry says; LoadFromSerialRecord
    // refuses other dimensions afterwards.
    return record->GetFieldVoid(image.palette, kPaletteBytes) && record->GetFieldVoid(image.colorMask, kMaskBytes) &&
           record->GetFieldVoid(image.transparencyMask, kMaskBytes);
}

// A row takes 4 bytes and the leftmost pixel is the highest bit: row 2, x 10 tests byte 2 * 4 + 1
// = 9 with 0x80 >> 2 = 0x20.
bool MaskBit(const uint8_t* mask, uint32_t row, uint32_t x) {
    return (mask[row * 4 + x / 8] & (0x80u >> (x % 8))) != 0;
}

void* Win32CreateCursor(void* instance, int hotSpotX, int hotSpotY, int width, int height, const void* andPlane,
                        const void* xorPlane) {
    return CreateCursor(static_cast<HINSTANCE>(instance), hotSpotX, hotSpotY, width, height, andPlane, xorPlane);
}

cKJCursorResource::tCreateCursorFunction sCreateCursor = Win32CreateCursor;

// Gives null without a framework or when it has no Win32 interface; cursor creation then runs with
// a null instance.
HINSTANCE WindowsInstance() {
    cIVXFrameWork* framework = KJGetFramework();
    cKJAutoRefCount<cIVXFrameWorkW32> windows;
    if (framework == nullptr || !framework->QueryInterface(cIVXFrameWorkW32::kIID, windows.AsPPVoidParam())) {
        return nullptr;
    }
    return windows->GetWindowsInstance();
}

} // namespace

cKJCursorResource::cKJCursorResource() {
    // If no cursor comes out of this, loading fails until SetCursor supplies one.
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(cKJCursor::kCLSID, cIVXCursor::kIID, mCursor.AsPPVoidParam());
    }
}

cKJCursorResource::~cKJCursorResource() = default;

bool cKJCursorResource::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // Because the cursor answers first, an id it knows yields the cursor itself and not this
    // resource.
    if (mCursor && mCursor->QueryInterface(iid, out)) {
        return true;
    }
    if (iid == cIVXCursorResource::kIID) {
        *out = static_cast<cIVXCursorResource*>(this);
        AddRef();
        return true;
    }
    return cVXPersistResource::QueryInterface(iid, out);
}

// Both bases declare the counting methods; forwarding to one of them gives the object a single
// count.
uint32_t cKJCursorResource::AddRef() {
    return cVXPersistResource::AddRef();
}

uint32_t cKJCursorResource::Release() {
    return cVXPersistResource::Release();
}

bool cKJCursorResource::SetCursor(cIVXCursor* cursor) {
    mCursor = cursor;
    return true;
}

bool cKJCursorResource::GetCursor(cIVXCursor** cursor) {
    return GetCursorAs(cIVXCursor::kIID, reinterpret_cast<void**>(cursor));
}

bool cKJCursorResource::GetCursorAs(uint32_t iid, void** out) {
    return mCursor && out != nullptr && mCursor->QueryInterface(iid, out);
}

bool cKJCursorResource::LoadFromSerialRecord(cIVXPersistDBSerialRecord* record) {
    if (record == nullptr || !mCursor) {
        return false;
    }
    // Everything is read and checked before the cursor is touched.
    CursorEntry entry;
    CursorImage image;
    if (!ReadEntry(record, entry) || !ReadImage(record, entry, image)) {
        return false;
    }
    // A colour count of 0 passes too, since ReadImage has already insisted on one bit per pixel.
    const bool convertible = entry.colorCount <= 2 && entry.width == kCursorSide && entry.height == kCursorSide;
    if (mCursor->SystemHasCursorSupport()) {
        if (!convertible) {
            return false;
        }
        // The planes are stored bottom row first; the cursor wants the top row first.
        uint8_t andPlane[kMaskBytes];
        uint8_t xorPlane[kMaskBytes];
        // Stored row 0 lands in bytes 124 to 127, the last row of the plane.
        for (uint32_t row = 0; row < kCursorSide; ++row) {
            for (uint32_t i = 0; i < 4; ++i) {
                andPlane[(kCursorSide - 1 - row) * 4 + i] = image.transparencyMask[row * 4 + i];
                xorPlane[(kCursorSide - 1 - row) * 4 + i] = image.colorMask[row * 4 + i];
            }
        }
        // The transparency mask serves as the AND plane and the colour mask as the XOR plane, so
        // the palette plays no part here.
        void* handle = sCreateCursor(WindowsInstance(), entry.hotSpotX, entry.hotSpotY, kCursorSide, kCursorSide,
                                    andPlane, xorPlane);
        mCursor->SetCursorHandle(handle);
        return handle != nullptr;
    }
    cKJAutoRefCount<cIVXBuffer> buffer;
    *buffer.AsPPTypeParam() = nVXRawBufferRecord::CreateBufferObject();
    // The size test comes before Init, so an unsuitable image never sets up a buffer. Any 16-bit
    // layout is accepted, which is why the colours below are converted by the buffer itself, after
    // Init.
    if (!buffer || !convertible || !buffer->Init(entry.width, entry.height, {cVXBufferColorType::kColorTypeAny16, 16})) {
        return false;
    }
    const uint32_t transparent = buffer->ConvertRGBValueToNative(255, 0, 255);
    buffer->SetTransparency(transparent);
    // Palette entries are stored blue, green, red, unused: the bytes 0, 0, 255, 0 make red.
    const uint32_t colors[2] = {
        buffer->ConvertRGBValueToNative(image.palette[2], image.palette[1], image.palette[0]),
        buffer->ConvertRGBValueToNative(image.palette[6], image.palette[5], image.palette[4]),
    };
    // A failed lock returns before the cursor has been given anything, so it keeps its previous
    // image and hot spot.
    if (!buffer->Lock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite)) {
        return false;
    }
    for (uint32_t row = 0; row < kCursorSide; ++row) {
        const auto y = static_cast<int32_t>(kCursorSide - 1 - row);
        for (uint32_t x = 0; x < kCursorSide; ++x) {
            // The transparency bit wins over the colour bit. A pixel with both bits set, which
            // inverts the screen in a system cursor, becomes transparent here.
            const bool masked = MaskBit(image.transparencyMask, row, x);
            buffer->SetPixel(static_cast<int32_t>(x), y,
                             masked ? transparent : colors[MaskBit(image.colorMask, row, x) ? 1 : 0]);
        }
    }
    buffer->Unlock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite);
    // The drawn cursor takes the record's hot spot, as the system cursor does.
    mCursor->SetCursorHotSpot(entry.hotSpotX, entry.hotSpotY);
    mCursor->SetCursorBuffer(buffer);
    return mCursor->GetCursorBuffer() != nullptr;
}

void cKJCursorResource::SetCreateCursorFunction(tCreateCursorFunction create) {
    sCreateCursor = create != nullptr ? create : Win32CreateCursor;
}

bool cKJCursorResourceFactory::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXCursorResourceFactory::kIID) {
        *out = static_cast<cIVXCursorResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cVXPersistResourceFactory::QueryInterface(iid, out);
}

uint32_t cKJCursorResourceFactory::AddRef() {
    return cVXPersistResourceFactory::AddRef();
}

uint32_t cKJCursorResourceFactory::Release() {
    return cVXPersistResourceFactory::Release();
}

bool cKJCursorResourceFactory::CreateInstance(uint32_t type, uint32_t iid, void** out) {
    if (type != cKJCursorResource::kResourceType || out == nullptr) {
        return false;
    }
    // The local reference keeps the resource alive during the query. If the query fails, the
    // resource goes with it; if it succeeds, the caller's own reference remains.
    cKJAutoRefCount<cKJCursorResource> resource(new (std::nothrow) cKJCursorResource());
    return resource && resource->QueryInterface(iid, out);
}

bool cKJCursorResourceFactory::SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    cKJAutoRefCount<cIVXCursorResource> target;
    if (resource == nullptr || resource->GetType() != cKJCursorResource::kResourceType ||
        !resource->QueryInterface(cIVXCursorResource::kIID, target.AsPPVoidParam())) {
        return false;
    }
    return target->LoadFromSerialRecord(record);
}

bool cKJCursorResourceFactory::SerialWrite(cIVXPersistResource*, cIVXPersistDBSerialRecord*) {
    return false;
}

bool cKJCursorResourceFactory::LoadFromSerialRecord(cIVXCursor** cursor, cIVXPersistDBSerialRecord* record) {
    if (cursor == nullptr) {
        return false;
    }
    // The resource is only a carrier: GetCursor adds the caller's reference, so the cursor
    // survives when the resource is released on return. A failed load leaves the caller's pointer
    // unwritten.
    cKJAutoRefCount<cKJCursorResource> resource(new (std::nothrow) cKJCursorResource());
    return resource && resource->LoadFromSerialRecord(record) && resource->GetCursor(cursor);
}
