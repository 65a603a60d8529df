/*
 * Presents a font file as a plain run of payload bytes, whether or not it starts with the header.
 * The constructor settles header size, scrambled length and key; they stay 0 for a plain file, so
 * Read needs no separate path for it. The other readers go through Read, which does the range
 * check and the unscrambling.
 */
#include "draw/fonts/QDFFile.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'D', 'F', 'N'};
constexpr uint32_t kBufferSize = 4096;

} // namespace

QDFFile::QDFFile(const cIVXString& path) : cKJFile(path) {
    SetBuffering(kBufferSize, 0);
    // A file no longer than the header is left as plain, since it would have no payload.
    if (!Open(kAccessRead, kOpenExisting, kShareRead) || Length() <= static_cast<int32_t>(kHeaderSize)) {
        return;
    }
    uint8_t header[kHeaderSize];
    SeekToBegin();
    if (!cKJFile::Read(header, sizeof(header)) || !std::equal(kMagic, kMagic + 4, header)) {
        return;
    }
    mHeaderSize = kHeaderSize;
    mScrambledLength = (uint32_t(header[4]) << 24) | (uint32_t(header[5]) << 16) |
                       (uint32_t(header[6]) << 8) | uint32_t(header[7]);
    mKey = header[8];
}

uint32_t QDFFile::PayloadLength() {
    if (!IsOpen()) {
        return 0;
    }
    const int32_t length = Length();
    return length < static_cast<int32_t>(mHeaderSize) ? 0 : static_cast<uint32_t>(length) - mHeaderSize;
}

bool QDFFile::Read(uint8_t* buffer, uint32_t position, int32_t count) {
    if (count < 0 || !IsOpen()) {
        return false;
    }
    // Added in 64 bits, so a position near the top of the 32-bit range can't wrap past the check.
    const uint64_t end = uint64_t(position) + uint64_t(count);
    if (end > PayloadLength()) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    const uint64_t filePosition = uint64_t(position) + mHeaderSize;
    if (filePosition > uint64_t(std::numeric_limits<int32_t>::max()) ||
        SeekToPosition(static_cast<int32_t>(filePosition)) != static_cast<int32_t>(filePosition) ||
        !cKJFile::Read(buffer, static_cast<uint32_t>(count))) {
        return false;
    }
    // With L = 100, a read of 20 bytes at 90 changes the first 10 only.
    if (position < mScrambledLength) {
        const uint32_t scrambled =
            std::min<uint32_t>(static_cast<uint32_t>(count), mScrambledLength - position);
        for (uint32_t k = 0; k < scrambled; ++k) {
            buffer[k] ^= mKey;
        }
    }
    return true;
}

bool QDFFile::ReadStatic(void* file, uint8_t* buffer, uint32_t position, int32_t count) {
    return static_cast<QDFFile*>(file)->Read(buffer, position, count);
}

bool QDFFile::ReadFileIntoBuffer(std::vector<uint8_t>& bytes, uint32_t maximum) {
    bytes.clear();
    if (!IsOpen()) {
        return false;
    }
    const uint32_t length = std::min(PayloadLength(), maximum);
    // Read takes a signed count.
    if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return false;
    }
    bytes.resize(length);
    if (!Read(bytes.data(), 0, static_cast<int32_t>(length))) {
        bytes.clear();
        return false;
    }
    return true;
}
