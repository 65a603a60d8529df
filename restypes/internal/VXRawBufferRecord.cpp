/*
 * Moves pixel buffers to and from persistent records, storing rows packed tightly whatever stride
 * the buffer in memory has. WritePixels packs the rows, optionally compresses them and writes five
 * header words before the data; ReadPixels is given those words by its caller and undoes the
 * packing. ReadPixelWords takes a plainer layout of one 32-bit word per pixel. The readers bring
 * the data into memory and check it before they initialise the buffer, and they shut the buffer
 * down again if a later step fails. Buffer memory is touched only between a Lock and an Unlock
 * with the same flags.
 */
#include "restypes/internal/VXRawBufferRecord.h"

#include <cstring>
#include <new>
#include <vector>

#include "draw/VXBufferFormatConvert.h"
#include "draw/VXGraphicSystem.h"
#include "files/KJByteOrder.h"
#include "files/KJFastCompressRef.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "restypes/internal/VXImageDecode.h"

namespace nVXRawBufferRecord {

namespace {

// A position past the end counts as nothing left; the plain subtraction would wrap to a huge
// unsigned number and let oversized reads through the callers' checks.
uint32_t Remaining(cIVXPersistDBSerialRecord* record) {
    const uint32_t size = record->GetSize();
    const uint32_t position = record->GetPosition();
    return position <= size ? size - position : 0;
}

// Copies packed rows into the buffer's rows at its stride.
void CopyRows(const uint8_t* packed, uint32_t rowBytes, uint32_t height, cIVXBuffer* buffer) {
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    // The stride is widened to 64 bits, so the row offset cannot overflow for tall images and a
    // negative stride would still step backwards.
    const int64_t stride = buffer->GetColorSurfaceStride();
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(bits + stride * y, packed + size_t{rowBytes} * y, rowBytes);
    }
}

} // namespace

cIVXBuffer* CreateBufferObject() {
    cIVXBuffer* buffer = nullptr;
    // A graphic system that is missing or cannot make a buffer is no failure here; the plain
    // buffer takes its place.
    if (cIVXGraphicSystem* graphics = KJ::GS(); graphics != nullptr && graphics->CreateBuffer(&buffer)) {
        return buffer;
    }
    return CreatePlainBuffer();
}

cIVXBuffer* CreatePlainBuffer() {
    cIVXBuffer* buffer = nullptr;
    if (cIVXCOM* com = VXCOM();
        com != nullptr && com->GetClassObject(cVXBuffer::kCLSID, cIVXBuffer::kIID, reinterpret_cast<void**>(&buffer))) {
        return buffer;
    }
    buffer = new (std::nothrow) cVXBuffer();
    if (buffer != nullptr) {
        // An object made directly gets its reference here, so the caller releases it the same way
        // as one from the registry.
        buffer->AddRef();
    }
    return buffer;
}

bool CopyBufferInto(cIVXBuffer* target, cIVXBuffer* loaded) {
    target->Shutdown();
    if (!target->Init(loaded->Width(), loaded->Height(), loaded->GetColorType())) {
        return false;
    }
    // The row length below comes from `loaded`, so a target that came out of Init with another
    // pixel size would have its rows overrun or only partly filled.
    if (target->GetBytesPerPixel() != loaded->GetBytesPerPixel() ||
        !target->Lock(cIVXBuffer::kLockBlt | cIVXBuffer::kLockWrite)) {
        target->Shutdown();
        return false;
    }
    if (loaded->Lock(cIVXBuffer::kLockBltSource)) {
        const uint32_t rowBytes = loaded->Width() * loaded->GetBytesPerPixel();
        const auto* from = static_cast<const uint8_t*>(loaded->GetColorSurfaceBits());
        auto* to = static_cast<uint8_t*>(target->GetColorSurfaceBits());
        for (uint32_t y = 0; y < loaded->Height(); ++y) {
            // Both strides are applied separately because the two buffers may pad their rows
            // differently; only the pixel bytes are copied.
            std::memcpy(to + int64_t{target->GetColorSurfaceStride()} * y,
                        from + int64_t{loaded->GetColorSurfaceStride()} * y, rowBytes);
        }
        loaded->Unlock(cIVXBuffer::kLockBltSource);
    }
    target->Unlock(cIVXBuffer::kLockBlt | cIVXBuffer::kLockWrite);
    return true;
}

bool ReadPixels(cIVXPersistDBSerialRecord* record, uint32_t version, uint32_t dataSize, uint32_t width, uint32_t height,
                int32_t colorType, cIVXBuffer* buffer) {
    if (record == nullptr || buffer == nullptr || buffer->IsReady()) {
        return false;
    }
    // Checked before Standard is asked for the type, so it is never called with a number outside
    // the stored range.
    if (colorType < cVXBufferColorType::kColorTypeA8 || colorType > cVXBufferColorType::kColorTypeARGB8888) {
        return false;
    }
    // The product is taken in 64 bits, so huge sides cannot wrap to a small count. The limit of
    // 2^26 pixels at 4 bytes each gives 2^28 bytes, which also keeps the 32-bit sizes below from
    // overflowing.
    if (width == 0 || height == 0 || uint64_t{width} * height > nVXImageDecode::kMaxImagePixels) {
        return false;
    }
    const cVXBufferColorType type = cVXBufferColorType::Standard(colorType);
    const uint32_t bytesPerPixel = type.bitsPerPixel / 8;
    const uint32_t rowBytes = width * bytesPerPixel;
    const size_t packedSize = size_t{rowBytes} * height;
    // Comes before the allocation, so a damaged size word cannot ask for more memory than the
    // record has bytes.
    if (dataSize > Remaining(record)) {
        return false;
    }
    // Raw data must fit exactly: a 10 x 4 image with 2 bytes per pixel needs 80 bytes, and 79 or
    // 81 are refused.
    if (version == kVersionRaw && dataSize != packedSize) {
        return false;
    }
    // Compressed data begin with a 4-byte length word, so fewer than 4 bytes could not even be
    // inspected.
    if (version != kVersionRaw && (version != kVersionCompressed || dataSize < 4)) {
        return false;
    }
    std::vector<uint8_t> data(dataSize);
    if (!record->GetFieldVoid(data.data(), dataSize)) {
        return false;
    }
    std::vector<uint8_t> pixels;
    if (version == kVersionCompressed) {
        // The length word counts itself, as WritePixels stores it: a stream of 100 bytes carries
        // 104, equal to `dataSize`.
        if (nKJByteOrder::LoadLittleEndian<uint32_t>(data.data()) != dataSize) {
            return false;
        }
        pixels.resize(packedSize);
        const int32_t produced =
            decoderef(data.data() + 4, dataSize - 4, nullptr, pixels.data(), static_cast<uint32_t>(packedSize));
        // A stream that yields fewer bytes than the image needs is refused, so no row is left at
        // the zeros from resize.
        if (produced < 0 || static_cast<size_t>(produced) != packedSize) {
            return false;
        }
    } else {
        pixels = std::move(data);
    }
    if (!buffer->Init(width, height, type)) {
        return false;
    }
    // An open type becomes the screen's, whose pixels may be of another size than the stored ones.
    if (buffer->GetBytesPerPixel() != bytesPerPixel || !buffer->Lock(cIVXBuffer::kLockBltSource | cIVXBuffer::kLockWrite)) {
        buffer->Shutdown();
        return false;
    }
    CopyRows(pixels.data(), rowBytes, height, buffer);
    buffer->Unlock(cIVXBuffer::kLockBltSource | cIVXBuffer::kLockWrite);
    // Runs after the Unlock, on a buffer that already holds the pixels; a failed conversion
    // discards them.
    if (!ConvertBufferFromFormatToFormat(buffer, type.colorType)) {
        buffer->Shutdown();
        return false;
    }
    return true;
}

bool ReadPixelWords(cIVXPersistDBSerialRecord* record, uint32_t width, uint32_t height, cVXBufferColorType colorType,
                    cIVXBuffer* buffer) {
    // The null tests come first because Remaining uses the record. Four bytes per pixel are
    // required whatever the colour type, since each pixel is stored as a full word.
    if (record == nullptr || buffer == nullptr || width == 0 || height == 0 ||
        uint64_t{width} * height > nVXImageDecode::kMaxImagePixels ||
        uint64_t{width} * height * 4 > Remaining(record)) {
        return false;
    }
    std::vector<uint32_t> words(size_t{width} * height);
    if (!record->GetFieldUint32(words.data(), static_cast<uint32_t>(words.size()))) {
        return false;
    }
    // Unlike ReadPixels, this accepts a buffer that is already ready. It is shut down only once
    // the words have been read, so a short record leaves the old contents alone.
    buffer->Shutdown();
    if (!buffer->Init(width, height, colorType)) {
        return false;
    }
    if (!buffer->Lock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite)) {
        buffer->Shutdown();
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            buffer->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), words[size_t{y} * width + x]);
        }
    }
    buffer->Unlock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite);
    return true;
}

bool WritePixels(cIVXPersistDBSerialRecord* record, cIVXBuffer* buffer, bool compress) {
    if (record == nullptr || buffer == nullptr || !buffer->Lock(cIVXBuffer::kLockBltSource)) {
        return false;
    }
    const uint32_t width = buffer->Width();
    const uint32_t height = buffer->Height();
    // Rows are packed without the stride's padding, which is the layout ReadPixels checks the size
    // against.
    const uint32_t rowBytes = width * buffer->GetBytesPerPixel();
    const size_t packedSize = size_t{rowBytes} * height;
    const auto* bits = static_cast<const uint8_t*>(buffer->GetColorSurfaceBits());
    const int64_t stride = buffer->GetColorSurfaceStride();
    std::vector<uint8_t> packed(packedSize);
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(packed.data() + size_t{rowBytes} * y, bits + stride * y, rowBytes);
    }
    const int32_t colorType = buffer->GetColorType().colorType;
    buffer->Unlock(cIVXBuffer::kLockBltSource);
    std::vector<uint8_t> data;
    uint32_t version = kVersionRaw;
    if (compress) {
        // Leaves the encoder room for output larger than its input, plus the length word: 1000
        // packed bytes get 1500 + 1024 + 4 = 2528.
        data.resize(packedSize * 15 / 10 + 1024 + 4);
        const uint32_t written = encoderef(packed.data(), static_cast<uint32_t>(packedSize), data.data() + 4, nullptr);
        // The stream cannot describe more than 16 MiB; such a buffer is not written at all.
        if (written == 0) {
            return false;
        }
        // Cuts the block to the bytes really used, so that the stored data size and the length
        // word agree, as ReadPixels demands.
        data.resize(size_t{written} + 4);
        nKJByteOrder::StoreLittleEndian<uint32_t>(written + 4, data.data());
        version = kVersionCompressed;
    } else {
        data = std::move(packed);
    }
    // The field order is the record format. The chain stops at the first field that fails, so a
    // false result can leave a partly written record.
    return record->SetFieldUint32(version) && record->SetFieldUint32(static_cast<uint32_t>(data.size())) &&
           record->SetFieldUint32(width) && record->SetFieldUint32(height) && record->SetFieldSint32(colorType) &&
           record->SetFieldVoid(data.data(), static_cast<uint32_t>(data.size()));
}

} // namespace nVXRawBufferRecord
