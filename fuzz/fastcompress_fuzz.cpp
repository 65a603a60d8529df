// Reads the fuzz input three ways: as a compressed stream with an output capacity taken from its first
// bytes, as a compressed block, and as data that both searches must give back unchanged and, up to 64 KiB,
// write exactly as the plain walk of the whole hash chain does. Buffers are sized exactly, so
// AddressSanitizer reports any read or write outside them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/KJFastCompressRef.h"
#include "files/KJFastCompression3.h"
#include "files/tests/KJFastCompressTestSupport.h"

namespace {

// Large enough for every command form and window distance, small enough to keep each run quick.
constexpr size_t kMaxInput = 1 << 18;
// The plain search is slow; it checks the shorter inputs.
constexpr size_t kMaxCompared = 1 << 16;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void ReadAsStream(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> stream(data, data + size);
    const uint32_t capacity = size >= 2 ? (uint32_t{data[0]} | (uint32_t{data[1]} << 8)) * 8 : 0;
    std::vector<uint8_t> out(capacity);
    uint32_t consumed = 0xFFFFFFFF;
    const int32_t length =
        decoderef(stream.data(), static_cast<uint32_t>(size), &consumed, out.data(), capacity);
    if (length < 0) {
        Check(consumed == 0xFFFFFFFF);
        return;
    }
    Check(static_cast<uint32_t>(length) <= capacity && consumed <= size);
    // The same stream must expand the same way a second time, with exactly its length as capacity.
    std::vector<uint8_t> again(static_cast<size_t>(length));
    Check(decoderef(stream.data(), consumed, nullptr, again.data(), static_cast<uint32_t>(length)) == length);
    Check(again.empty() || std::memcmp(again.data(), out.data(), again.size()) == 0);
}

void ReadAsBlock(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> block(data, data + size);
    cKJFastCompression3 compressor;
    const auto blockLength = static_cast<uint32_t>(size);
    if (compressor.ValidateCompressedData(block.data(), blockLength)) {
        const uint32_t declared = compressor.GetLengthOfDecompressedData(block.data());
        std::vector<uint8_t> out(declared);
        uint32_t length = 0;
        if (compressor.DecompressData(block.data(), blockLength, out.data(), declared, length)) {
            Check(length == declared);
        }
    }
}

void RoundTrip(const uint8_t* data, size_t size) {
    cKJFastCompression3 compressor;
    for (const bool quick : {false, true}) {
        compressor.EnableQuickCompression(quick);
        std::vector<uint8_t> block(
            compressor.GetMaxLengthRequiredForCompressedData(static_cast<uint32_t>(size)));
        uint32_t blockLength = 0;
        Check(compressor.CompressData(data, static_cast<uint32_t>(size), block.data(), blockLength));
        Check(blockLength <= block.size() && compressor.ValidateCompressedData(block.data(), blockLength));
        block.resize(blockLength);
        if (size <= kMaxCompared) {
            const std::vector<uint8_t> reference =
                nKJFastCompressTest::ReferenceStream(std::vector<uint8_t>(data, data + size), quick);
            Check(reference.size() + 4 == blockLength &&
                  std::memcmp(reference.data(), block.data() + 4, reference.size()) == 0);
        }
        std::vector<uint8_t> out(size);
        uint32_t length = 0;
        Check(compressor.DecompressData(block.data(), blockLength, out.data(), static_cast<uint32_t>(size),
                                        length));
        Check(length == size && (size == 0 || std::memcmp(out.data(), data, size) == 0));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    ReadAsStream(data, size);
    ReadAsBlock(data, size);
    RoundTrip(data, size);
    return 0;
}
