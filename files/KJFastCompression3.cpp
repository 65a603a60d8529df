/*
 * Wraps a back-reference stream in a block that begins with the block's own total length, and
 * unwraps it again. CompressData has the stream written behind four reserved bytes and fills in
 * the total last; DecompressData checks that total before the stream is read. The length queries
 * read header bytes without any bounds check, so the caller must know that the block holds them,
 * which ValidateCompressedData can establish first.
 */
#include "files/KJFastCompression3.h"

#include "files/KJByteOrder.h"
#include "files/internal/KJFastCompressDecoder.h"
#include "files/internal/KJFastCompressEncoder.h"
#include "files/internal/KJFastCompressFormat.h"
#include "text/KJString.h"

namespace {

constexpr uint32_t kTotalLength = 4;
// Neither stored length of a valid block exceeds this.
constexpr uint32_t kValidLengthLimit = 0x1000000;

// Reads the flags byte, so one byte must be present: 0x10 gives the short length, 0x11 the long
// one.
uint32_t HeaderLength(const uint8_t* stream) {
    return (stream[0] & 1) != 0 ? nKJFastCompress::kLongHeaderLength : nKJFastCompress::kHeaderLength;
}

} // namespace

bool cKJFastCompression3::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXCompressor::kIID)) {
        return false;
    }
    *out = static_cast<cIVXCompressor*>(this);
    // Objects start with count 0, so this is what gives the caller a reference of its own to
    // release.
    AddRef();
    return true;
}

bool cKJFastCompression3::CompressData(const void* in, uint32_t length, void* out, uint32_t& blockLength) {
    auto* block = static_cast<uint8_t*>(out);
    const int32_t quick = mQuickCompression ? 1 : 0;
    const uint32_t streamLength = encoderef(in, length, block + kTotalLength, &quick);
    if (streamLength == 0) {
        blockLength = 0;
        return false;
    }
    // The total counts its own four bytes: a 10-byte stream is stored as 14, or 0E 00 00 00.
    blockLength = streamLength + kTotalLength;
    nKJByteOrder::StoreLittleEndian(blockLength, block);
    return true;
}

bool cKJFastCompression3::DecompressData(const void* block, uint32_t blockLength, void* out,
                                         uint32_t capacity, uint32_t& length) {
    // The stored total bounds the stream; it must not claim more than the caller holds.
    if (blockLength < kTotalLength) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(block);
    const uint32_t total = GetLengthOfCompressedData(block);
    // A total below 4 would make the subtraction below wrap to a huge length. Bytes after the
    // total are ignored, and `length` is set only on success.
    if (total < kTotalLength || total > blockLength) {
        return false;
    }
    const int32_t expanded = decoderef(bytes + kTotalLength, total - kTotalLength, nullptr, out, capacity);
    if (expanded < 0) {
        return false;
    }
    length = static_cast<uint32_t>(expanded);
    return true;
}

uint32_t cKJFastCompression3::GetMaxLengthRequiredForCompressedData(uint32_t length) {
    // The 1024 is encoderef's 1020 spare bytes plus the four of the total; 1000 bytes of input
    // give 2524.
    return length * 15 / 10 + 1024;
}

uint32_t cKJFastCompression3::GetLengthOfCompressedData(const void* block) {
    return nKJByteOrder::LoadLittleEndian<uint32_t>(static_cast<const uint8_t*>(block));
}

uint32_t cKJFastCompression3::GetLengthOfDecompressedData(const void* block) {
    return sizeref(static_cast<const uint8_t*>(block) + kTotalLength);
}

void cKJFastCompression3::GetCompressionVersionString(cIVXString& version) {
    version.FromChar("0.90");
}

bool cKJFastCompression3::ValidateCompressedData(const void* block, uint32_t blockLength) {
    // The header is read only when the block holds it, whichever of its two sizes the flags select.
    const auto* bytes = static_cast<const uint8_t*>(block);
    // The tests run in this order because isref needs two stream bytes and HeaderLength needs the
    // flags. A 0x10 stream passes from 9 block bytes, a 0x11 stream from 12.
    if (blockLength < kTotalLength + nKJFastCompress::kHeaderLength || isref(bytes + kTotalLength) == 0 ||
        blockLength < kTotalLength + HeaderLength(bytes + kTotalLength)) {
        return false;
    }
    return GetLengthOfCompressedData(block) <= kValidLengthLimit &&
           GetLengthOfDecompressedData(block) <= kValidLengthLimit;
}

int32_t cKJFastCompression3::isref(const void* stream) {
    const auto* bytes = static_cast<const uint8_t*>(stream);
    const bool flags = bytes[0] == nKJFastCompress::kFlags || bytes[0] == nKJFastCompress::kFlagsLongHeader;
    return flags && bytes[1] == nKJFastCompress::kMarker ? kIsStream : 0;
}

uint32_t cKJFastCompression3::sizeref(const void* stream) {
    const auto* bytes = static_cast<const uint8_t*>(stream);
    // Any other start is read as a long header, even one isref rejects, so the result means
    // something only for streams it accepts.
    const bool shortHeader = bytes[0] == nKJFastCompress::kFlags && bytes[1] == nKJFastCompress::kMarker;
    const uint8_t* field = bytes + (shortHeader ? 2 : 5);
    // Big-endian: the bytes 01 02 03 give 66,051.
    return (uint32_t{field[0]} << 16) | (uint32_t{field[1]} << 8) | field[2];
}

// Only bit 0 counts, so `*quick` of 2 selects the full search here, unlike in the free encoderef.
uint32_t cKJFastCompression3::encoderef(const void* in, uint32_t length, void* out, const int32_t* quick) {
    return nKJFastCompress::WriteStream(static_cast<const uint8_t*>(in), length, static_cast<uint8_t*>(out),
                                        quick != nullptr && (*quick & 1) != 0);
}

int32_t cKJFastCompression3::decoderef(const void* stream, uint32_t streamLength, uint32_t* consumed,
                                       void* out, uint32_t capacity) {
    return nKJFastCompress::ReadStream(static_cast<const uint8_t*>(stream), streamLength, consumed,
                                       static_cast<uint8_t*>(out), capacity);
}

// With no header in front, decoderef can't read this output as it stands.
uint32_t cKJFastCompression3::refpack(const void* in, uint32_t length, void* out, bool quick) {
    return nKJFastCompress::WriteCommands(static_cast<const uint8_t*>(in), length, static_cast<uint8_t*>(out),
                                          quick);
}
