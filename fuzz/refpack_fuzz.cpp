// Reads the fuzz input as a RefPack block, with an output of the header's size when it is small and of
// a size taken from the input's last byte otherwise, and as data that must come back unchanged through
// the encoder. Buffers are sized exactly, so AddressSanitizer reports any read or write outside them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imagelib/PixovRefPack.h"

namespace {

constexpr size_t kMaxInput = 1 << 18;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void ReadAsBlock(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> block(data, data + size);
    const size_t capacity = size > 0 ? size_t{data[size - 1]} * 64 : 0;
    std::vector<uint8_t> out(capacity);
    uint32_t consumed = 0xFFFFFFFF;
    const int64_t length = REF_decode(out.data(), out.size(), block.data(), block.size(), &consumed);
    if (length == kRefDamaged) {
        Check(consumed == 0xFFFFFFFF);
        return;
    }
    Check(length >= 0 && static_cast<size_t>(length) <= capacity && consumed <= size);
    // The same block expands the same way into an output of exactly its size, from exactly its bytes.
    std::vector<uint8_t> again(static_cast<size_t>(length));
    Check(REF_decode(again.data(), again.size(), block.data(), consumed, nullptr) == length);
    Check(again.empty() || std::memcmp(again.data(), out.data(), again.size()) == 0);
}

void RoundTrip(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(REF_maxEncodedSize(size));
    const uint32_t blockLength = REF_encode(block.data(), data, static_cast<uint32_t>(size));
    Check(blockLength > 0 && blockLength <= block.size());
    block.resize(blockLength);
    std::vector<uint8_t> out(size);
    uint32_t consumed = 0;
    Check(REF_decode(out.data(), out.size(), block.data(), block.size(), &consumed) == static_cast<int64_t>(size));
    Check(consumed == blockLength);
    Check(size == 0 || std::memcmp(out.data(), data, size) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    ReadAsBlock(data, size);
    RoundTrip(data, size);
    return 0;
}
