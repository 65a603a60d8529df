/*
 * Stores an image as a JPEG with its alpha channel run-length coded in extra APP0 segments, and
 * reads such records back. Encoding goes through a memory record, because the alpha segments are
 * inserted into the finished JPEG bytes before everything reaches the destination in one write.
 * Decoding first lets the image factory fill the buffer, then rewinds the record, gathers the
 * alpha segments and overwrites the alpha bits of the decoded pixels. A record whose segments
 * break off still decodes, but without its alpha being applied.
 */
#include "family/common/QVThumbnail.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/VXBuffer.h"
#include "family/common/internal/QVThumbnailAlpha.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "imagelib/VXPixov.h"
#include "resdb/VXPersistDBSerialRecord.h"
#include "resdb/VXPersistResourceManager.h"

namespace nQVCommon {

namespace {

constexpr int32_t kThumbnailQuality = 75;
constexpr int32_t kJpegCodec = 2;

// A serial record held in memory and written front to back; its seeks answer false.
class cRAMWriteRecord : public cVXPersistDBSerialRecord {
public:
    explicit cRAMWriteRecord(const cVXPersistResourceKey& key)
        : cVXPersistDBSerialRecord(key, nullptr, kLittleEndian) {}

    using cVXPersistDBSerialRecord::GetFieldVoid;
    using cVXPersistDBSerialRecord::SetFieldVoid;

    // A read is all or nothing: one that would pass the end copies nothing, leaves the position
    // alone and sets the error flag, which stays set. The sum is made in 64 bits so that it cannot
    // wrap.
    bool GetFieldVoid(void* buffer, uint32_t size) override {
        if (uint64_t{mPosition} + size > mData.size()) {
            mError = true;
            return false;
        }
        std::memcpy(buffer, mData.data() + mPosition, size);
        mPosition += size;
        return true;
    }
    // Overwrites in place when the write ends before the current end; otherwise cuts the data at
    // the position and appends. With 10 bytes held and the position at 8, writing 4 bytes keeps 8,
    // appends 4 and leaves size and position at 12.
    bool SetFieldVoid(const void* buffer, uint32_t size) override {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        if (uint64_t{mPosition} + size < mData.size()) {
            std::copy(bytes, bytes + size, mData.begin() + mPosition);
        } else {
            mData.resize(mPosition);
            mData.insert(mData.end(), bytes, bytes + size);
        }
        mPosition += size;
        return true;
    }
    uint32_t GetSize() override { return static_cast<uint32_t>(mData.size()); }
    // The position does not move. If it ends up past the new end, the next write of at least one
    // byte fills the gap with zeros.
    bool SetSize(uint32_t size) override {
        mData.resize(size);
        return true;
    }
    uint32_t GetPosition() override { return mPosition; }
    bool GetError() override { return mError; }

    std::vector<uint8_t>& Data() { return mData; }

private:
    std::vector<uint8_t> mData;
    uint32_t mPosition = 0;
    bool mError = false;
};

// The image factory: the resource manager's factory of image buffer resources when it is one, else a
// new one by class id; with one reference, or null.
cIVXPixovFactory* FindImageFactory() {
    cIVXPixovFactory* factory = nullptr;
    if (cIVXPersistResourceManager* manager = KJ::RM()) {
        cKJAutoRefCount<cIVXPersistResourceFactory> resourceFactory;
        if (manager->FindObjectFactory(cVXPixovFactory::kImageBufferResourceType,
                                       resourceFactory.AsPPTypeParam()) &&
            resourceFactory != nullptr &&
            resourceFactory->QueryInterface(cIVXPixovFactory::kIID, reinterpret_cast<void**>(&factory))) {
            return factory;
        }
    }
    cIVXCOM* com = VXCOM();
    if (com != nullptr && com->GetClassObject(cVXPixovFactory::kCLSID, cIVXPixovFactory::kIID,
                                              reinterpret_cast<void**>(&factory))) {
        return factory;
    }
    // The image library is linked in: its factory serves when no registry offers one.
    factory = new cVXPixovFactory();
    // The other two paths receive their reference from the call that found the factory. This one
    // takes it by hand, so the callers can always put the result straight into a smart pointer.
    factory->AddRef();
    return factory;
}

// For other colour types EncodeAlpha adds no values and ApplyAlpha changes no pixels.
bool HasAlpha(int32_t colorType) {
    return colorType == cVXBufferColorType::kColorTypeARGB4444 ||
           colorType == cVXBufferColorType::kColorTypeARGB8888;
}

// Feeds one value per pixel, row 0 first and left to right. The stream holds no coordinates, so
// ApplyAlpha must walk the pixels in the same order. After a failed lock the encoder has received
// nothing.
void EncodeAlpha(cIVXBuffer* buffer, cRunLengthEncoder& encoder) {
    if (!buffer->Lock(cIVXBuffer::kLockBltSource)) {
        return;
    }
    const int32_t type = buffer->GetColorType().colorType;
    const auto* bits = static_cast<const uint8_t*>(buffer->GetColorSurfaceBits());
    const int32_t stride = buffer->GetColorSurfaceStride();
    if (HasAlpha(type)) {
        for (uint32_t y = 0; y < buffer->Height(); ++y) {
            // The stride is widened before the multiplication, so the offset is worked out in
            // signed 64 bits and a negative stride also steps correctly.
            const uint8_t* row = bits + static_cast<int64_t>(stride) * y;
            for (uint32_t x = 0; x < buffer->Width(); ++x) {
                if (type == cVXBufferColorType::kColorTypeARGB4444) {
                    uint16_t pixel;
                    std::memcpy(&pixel, row + x * 2, 2);
                    // Multiplying by 17 spreads 4 bits over the full 8-bit range: 0 stays 0, 8
                    // becomes 136 and 15 becomes 255. ApplyAlpha's shift by 4 gets the same 4 bits
                    // back.
                    encoder.Add(static_cast<uint8_t>((pixel >> 12) * 17));
                } else {
                    uint32_t pixel;
                    std::memcpy(&pixel, row + x * 4, 4);
                    encoder.Add(static_cast<uint8_t>(pixel >> 24));
                }
            }
        }
        encoder.Finish();
    }
    buffer->Unlock(cIVXBuffer::kLockBltSource);
}

// Replaces the alpha bits and keeps the colour bits, so it has to run after the picture has been
// decoded into the buffer.
void ApplyAlpha(cIVXBuffer* buffer, const std::vector<uint8_t>& stream) {
    if (!buffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockBltSource)) {
        return;
    }
    const int32_t type = buffer->GetColorType().colorType;
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    const int32_t stride = buffer->GetColorSurfaceStride();
    if (HasAlpha(type)) {
        cRunLengthDecoder decoder(stream);
        for (uint32_t y = 0; y < buffer->Height(); ++y) {
            uint8_t* row = bits + static_cast<int64_t>(stride) * y;
            for (uint32_t x = 0; x < buffer->Width(); ++x) {
                const uint8_t alpha = decoder.Next();
                if (type == cVXBufferColorType::kColorTypeARGB4444) {
                    uint16_t pixel;
                    std::memcpy(&pixel, row + x * 2, 2);
                    // Only the upper 4 bits of the alpha fit: pixel 0x0ABC with alpha 0x88 becomes
                    // 0x8ABC.
                    pixel = static_cast<uint16_t>((pixel & 0x0FFF) | (alpha >> 4) << 12);
                    std::memcpy(row + x * 2, &pixel, 2);
                } else {
                    uint32_t pixel;
                    std::memcpy(&pixel, row + x * 4, 4);
                    // The alpha is widened to unsigned 32 bits first; as a plain int, a value of
                    // 128 or more would be shifted into the sign bit.
                    pixel = (pixel & 0x00FFFFFFu) | uint32_t{alpha} << 24;
                    std::memcpy(row + x * 4, &pixel, 4);
                }
            }
        }
    }
    buffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockBltSource);
}

// Gathers the data of the "ALFA" segments that follow the start of a JPEG record. False when the record
// ends inside them: its alpha is then not applied.
bool ReadAlphaSegments(cIVXPersistDBSerialRecord* source, std::vector<uint8_t>& stream) {
    cIVXPersistDBRecord* record = source->AsIVXPersistDBRecord();
    // The source must stand just behind the two start bytes. The loop ends at the first marker
    // that is not APP0, and that marker has then been consumed.
    for (;;) {
        uint8_t marker[2];
        if (!source->GetFieldUint8(marker, 2)) {
            return false;
        }
        if (marker[0] != 0xFF || marker[1] != 0xE0) {
            return true;
        }
        uint8_t head[6];
        if (!source->GetFieldUint8(head, 6)) {
            return false;
        }
        // The length is big-endian and counts its own two bytes but not the marker. Six of the
        // counted bytes have been read by now, so length - 6 remain: 00 10 means 16, with 10 to
        // go.
        const int32_t length = head[0] << 8 | head[1];
        if (length <= 6 || std::memcmp(head + 2, kAlphaTag, 4) != 0) {
            // Another APP0 segment (or one too short for a tag): step to its end.
            if (record == nullptr || !record->SeekRelative(length - 6)) {
                return false;
            }
            continue;
        }
        // Pieces are joined in record order, since the encoder side cuts the stream by size alone
        // and a piece need not be decodable by itself.
        const size_t at = stream.size();
        stream.resize(at + static_cast<size_t>(length - 6));
        if (!source->GetFieldUint8(stream.data() + at, static_cast<uint32_t>(length - 6))) {
            return false;
        }
    }
}

} // namespace

bool QVEncodeThumbnail(cIVXPersistDBSerialRecord* destination, cIVXBuffer* buffer) {
    if (destination == nullptr || buffer == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPixovFactory> factory;
    *factory.AsPPTypeParam() = FindImageFactory();
    if (factory == nullptr) {
        return false;
    }
    cIVXPersistDBRecord* destinationRecord = destination->AsIVXPersistDBRecord();
    const cVXPersistResourceKey key =
        destinationRecord != nullptr ? destinationRecord->GetKey() : cVXPersistResourceKey{};
    // The memory record carries the destination's key, or an empty key when the destination offers
    // no record interface.
    cKJAutoRefCount<cRAMWriteRecord> memory(new cRAMWriteRecord(key));
    if (!factory->SaveToSerialRecord(memory, kJpegCodec, buffer, kThumbnailQuality)) {
        return false;
    }
    std::vector<uint8_t>& bytes = memory->Data();
    size_t point = FindAlphaInsertionPoint(bytes);
    cRunLengthEncoder encoder;
    EncodeAlpha(buffer, encoder);
    const std::vector<uint8_t>& alpha = encoder.Output();
    // With an insertion point at or past the end, or with no alpha data, the JPEG is written as it
    // is.
    if (point < bytes.size() && !alpha.empty()) {
        std::vector<uint8_t> segments;
        for (size_t at = 0; at < alpha.size(); at += kMaxAlphaSegmentData) {
            const size_t piece = std::min<size_t>(kMaxAlphaSegmentData, alpha.size() - at);
            // Counts the two length bytes, the four tag bytes and the data: a piece of 300 bytes
            // gives 306, stored as 01 32. The field has 16 bits, so kMaxAlphaSegmentData must not
            // exceed 65529.
            const size_t length = piece + 6;
            segments.insert(segments.end(), {0xFF, 0xE0, static_cast<uint8_t>(length >> 8),
                                             static_cast<uint8_t>(length & 0xFF)});
            segments.insert(segments.end(), std::begin(kAlphaTag), std::end(kAlphaTag));
            segments.insert(segments.end(), alpha.begin() + static_cast<std::ptrdiff_t>(at),
                            alpha.begin() + static_cast<std::ptrdiff_t>(at + piece));
        }
        // All segments go in with a single insertion, which keeps them in order and needs the
        // point only once.
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(point), segments.begin(), segments.end());
    }
    return destination->SetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool QVDecodeThumbnail(cIVXPersistDBSerialRecord* source, cIVXBuffer* buffer, int32_t colorType) {
    if (source == nullptr || buffer == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPixovFactory> factory;
    *factory.AsPPTypeParam() = FindImageFactory();
    if (factory == nullptr) {
        return false;
    }
    // The factory decodes the colours first; a failure here is the last one that makes the whole
    // call fail.
    if (!factory->LoadFromSerialRecord(source, kCodecByContent, buffer, colorType)) {
        return false;
    }
    cIVXPersistDBRecord* record = source->AsIVXPersistDBRecord();
    uint8_t start[2];
    // Loading has moved the position, hence the return to 0. FF D8 opens a JPEG; other formats, or
    // a record that cannot seek, end here with success because the buffer already holds the
    // picture.
    if (record == nullptr || !record->SeekAbsolute(0) || !source->GetFieldUint8(start, 2) ||
        start[0] != 0xFF || start[1] != 0xD8) {
        return true;
    }
    std::vector<uint8_t> stream;
    if (ReadAlphaSegments(source, stream)) {
        ApplyAlpha(buffer, stream);
    }
    return true;
}

} // namespace nQVCommon
