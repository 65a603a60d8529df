/*
 * Decodes a pixel buffer from a serial record and writes it back. LoadFromSerialRecord reads eight
 * bytes and picks one of three paths by them: a Windows bitmap, a raw record with stored
 * dimensions and type, or pixel words under the resource type. Each path decodes into a fresh
 * plain buffer and touches mBuffer only in the last step, CopyBufferInto. Saving goes by the
 * version number, through nVXRawBufferRecord or through a bitmap file built in memory. Records are
 * read forward from where they stand, without seeking, so the caller must have placed them at the
 * start of the image.
 */
#include "restypes/VXBufferResource.h"

#include <cstring>
#include <new>

#include "files/KJByteOrder.h"
#include "restypes/internal/VXImageDecode.h"
#include "restypes/internal/VXRawBufferRecord.h"
#include "text/KJString.h"

namespace {

using nKJByteOrder::LoadLittleEndian;
using nKJByteOrder::StoreLittleEndian;

} // namespace

cVXBufferResource::cVXBufferResource() {
    *mBuffer.AsPPTypeParam() = nVXRawBufferRecord::CreatePlainBuffer();
}

cVXBufferResource::~cVXBufferResource() = default;

bool cVXBufferResource::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // For an id both know, the buffer's answer wins; the pointer then belongs to the buffer, an
    // object with a count of its own.
    if (mBuffer && mBuffer->QueryInterface(iid, out)) {
        return true;
    }
    if (iid == cIVXBufferResource::kIID) {
        *out = static_cast<cIVXBufferResource*>(this);
        AddRef();
        return true;
    }
    return cVXPersistResource::QueryInterface(iid, out);
}

// Both bases bring in this call. Sending it to cVXPersistResource keeps a single count, whichever
// interface a caller holds.
uint32_t cVXBufferResource::AddRef() {
    return cVXPersistResource::AddRef();
}

uint32_t cVXBufferResource::Release() {
    return cVXPersistResource::Release();
}

bool cVXBufferResource::DebugInstanceTag(cIVXString& tag) {
    return cVXPersistResource::DebugInstanceTag(tag);
}

bool cVXBufferResource::DebugClassTag(cIVXString&) {
    return false;
}

bool cVXBufferResource::DebugTypeTag(cIVXString&) {
    return false;
}

// Null is accepted here; loading, saving and GetBufferAs each test mBuffer and fail until a buffer
// is set.
bool cVXBufferResource::SetBuffer(cIVXBuffer* buffer) {
    mBuffer = buffer;
    return true;
}

bool cVXBufferResource::GetBuffer(cIVXBuffer** buffer) {
    return GetBufferAs(cIVXBuffer::kIID, reinterpret_cast<void**>(buffer));
}

bool cVXBufferResource::GetBufferAs(uint32_t iid, void** out) {
    return mBuffer && out != nullptr && mBuffer->QueryInterface(iid, out);
}

bool cVXBufferResource::LoadFromSerialRecord(cIVXPersistDBSerialRecord* record, cVXBufferColorType colorType) {
    if (record == nullptr || !mBuffer) {
        return false;
    }
    uint8_t start[8];
    if (!record->GetFieldVoid(start, sizeof(start))) {
        return false;
    }
    // The bitmap mark is tested before the words are formed. The resource type 0x62B9DA24 is
    // stored as 24 DA B9 62, so it cannot be taken for this mark.
    if (start[0] == 0x42 && start[1] == 0x4D) {
        return LoadBitmap(record, start, colorType);
    }
    // The two header words are little-endian whatever the record's order.
    const uint32_t w0 = LoadLittleEndian<uint32_t>(start);
    const uint32_t w1 = LoadLittleEndian<uint32_t>(start + 4);
    cKJAutoRefCount<cIVXBuffer> loaded;
    *loaded.AsPPTypeParam() = nVXRawBufferRecord::CreatePlainBuffer();
    if (!loaded) {
        return false;
    }
    // Both raw versions share one layout here; w0 is passed on so that ReadPixels can tell them
    // apart.
    if (w0 == nVXRawBufferRecord::kVersionRaw || w0 == nVXRawBufferRecord::kVersionCompressed) {
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t storedType = 0;
        if (!record->GetFieldUint32(width) || !record->GetFieldUint32(height) || !record->GetFieldSint32(storedType) ||
            !nVXRawBufferRecord::ReadPixels(record, w0, w1, width, height, storedType, loaded)) {
            return false;
        }
    } else if (w0 == kResourceType) {
        // Only the height is still to be read: the second header word serves as the width in this
        // layout.
        uint32_t height = 0;
        if (!record->GetFieldUint32(height) || !nVXRawBufferRecord::ReadPixelWords(record, w1, height, colorType, loaded)) {
            return false;
        }
    } else {
        return false;
    }
    // Copying into the held buffer, instead of holding the new one, lets those who already have a
    // reference to it see the new image.
    return nVXRawBufferRecord::CopyBufferInto(mBuffer, loaded);
}

// Rebuilds the bitmap in one block, because the first eight bytes are already consumed: they go in
// front and the rest of the record follows. With size 1078 and position 8, that is 8 + 1070 bytes.
bool cVXBufferResource::LoadBitmap(cIVXPersistDBSerialRecord* record, const uint8_t (&start)[8],
                                   cVXBufferColorType colorType) {
    const uint32_t size = record->GetSize();
    const uint32_t position = record->GetPosition();
    // Both values are unsigned, so a position past the end would wrap the subtraction below into a
    // huge length.
    if (position > size) {
        return false;
    }
    std::vector<uint8_t> bytes(start, start + 8);
    bytes.resize(size_t{8} + (size - position));
    if (size != position && !record->GetFieldVoid(bytes.data() + 8, size - position)) {
        return false;
    }
    nVXImageDecode::BitmapImage image;
    if (!nVXImageDecode::ParseBitmap(bytes.data(), bytes.size(), nVXImageDecode::eBitmapRules::kBufferResource, image)) {
        return false;
    }
    cKJAutoRefCount<cIVXBuffer> loaded;
    *loaded.AsPPTypeParam() = nVXRawBufferRecord::CreatePlainBuffer();
    if (!loaded || !loaded->Init(image.width, image.height, colorType) ||
        !loaded->Lock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite)) {
        return false;
    }
    std::vector<uint32_t> unused;
    const bool translated = nVXImageDecode::TranslateBitmap(image, loaded, colorType.colorType,
                                                            nVXImageDecode::eTranslateSet::kBufferResource, unused);
    // Unlocks before the result is looked at, so a failed translation does not leave the lock
    // held.
    loaded->Unlock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite);
    return translated && nVXRawBufferRecord::CopyBufferInto(mBuffer, loaded);
}

bool cVXBufferResource::SaveToSerialRecord(cIVXPersistDBSerialRecord* record, uint32_t version) {
    if (record == nullptr || !mBuffer) {
        return false;
    }
    if (version == nVXRawBufferRecord::kVersionCompressed) {
        return nVXRawBufferRecord::WritePixels(record, mBuffer, true);
    }
    if (version == kVersionBitmap24) {
        return SaveBitmap24(record);
    }
    // The raw version that loading accepts has no branch above, so asking for it ends here too.
    return false;
}

bool cVXBufferResource::SaveBitmap24(cIVXPersistDBSerialRecord* record) {
    if (mBuffer->GetBitsPerPixel() != 16 || !mBuffer->Lock(cIVXBuffer::kLockBltSource)) {
        return false;
    }
    const uint32_t width = mBuffer->Width();
    const uint32_t height = mBuffer->Height();
    // Bitmap rows are padded to a multiple of four bytes: width 5 gives 15 + 3 = 18, rounded down
    // to 16.
    const uint32_t rowSize = (width * 3 + 3) & ~3u;
    const uint32_t pixelSize = rowSize * height;
    constexpr uint32_t kHeaders = nVXImageDecode::kBitmapFileHeaderSize + nVXImageDecode::kBitmapInfoHeaderSize;
    // The zero fill supplies the row padding and the header fields not set below, such as the
    // compression field at offset 30, where zero means uncompressed.
    std::vector<uint8_t> file(size_t{kHeaders} + pixelSize, 0);
    file[0] = 0x42;
    file[1] = 0x4D;
    StoreLittleEndian<uint32_t>(pixelSize + kHeaders, &file[2]);
    StoreLittleEndian<uint32_t>(kHeaders, &file[10]);
    StoreLittleEndian<uint32_t>(nVXImageDecode::kBitmapInfoHeaderSize, &file[14]);
    StoreLittleEndian<int32_t>(static_cast<int32_t>(width), &file[18]);
    StoreLittleEndian<int32_t>(static_cast<int32_t>(height), &file[22]);
    StoreLittleEndian<uint16_t>(1, &file[26]);
    StoreLittleEndian<uint16_t>(24, &file[28]);
    StoreLittleEndian<uint32_t>(pixelSize, &file[34]);
    for (uint32_t y = 0; y < height; ++y) {
        // A positive height in the header means the bottom row comes first, so with height 3 the
        // buffer's row 0 goes to file row 2.
        uint8_t* row = file.data() + kHeaders + size_t{rowSize} * (height - 1 - y);
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t red = 0;
            uint8_t green = 0;
            uint8_t blue = 0;
            mBuffer->ConvertNativeValueToRGB(mBuffer->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y)), red,
                                             green, blue);
            // Bitmaps store 24-bit pixels as blue, green, red.
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    mBuffer->Unlock(cIVXBuffer::kLockBltSource);
    // The record gets the file in a single write, so a buffer refused above leaves it untouched.
    return record->SetFieldVoid(file.data(), static_cast<uint32_t>(file.size()));
}
