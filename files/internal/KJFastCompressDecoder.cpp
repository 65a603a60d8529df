#include "files/internal/KJFastCompressDecoder.h"

#include <cstddef>
#include <cstring>

#include "files/internal/KJFastCompressFormat.h"

namespace nKJFastCompress {
namespace {

// The most one command reads past its first byte (command bytes and literals) and writes (literals and
// copy), each with room for a 16-byte move that overshoots.
constexpr size_t kInputMargin = 4 + kMaxLiteralRun + 16;
constexpr size_t kOutputMargin = kMaxLiteralRun + kMaxMatchLength + 16;

// Fixed-size moves compile to single unaligned loads and stores. Copying through them rather than memcpy
// calls keeps short copies cheap and avoids the library's slow paths for buffers misaligned against each
// other.
template <size_t kSize> void Move(uint8_t* to, const uint8_t* from) {
    uint8_t chunk[kSize];
    std::memcpy(chunk, from, kSize);
    std::memcpy(to, chunk, kSize);
}

template <typename T> T Load(const uint8_t* from) {
    T value;
    std::memcpy(&value, from, sizeof(value));
    return value;
}

template <typename T> void Store(uint8_t* to, T value) {
    std::memcpy(to, &value, sizeof(value));
}

// Copies `count` bytes in 16-byte moves; may write up to 15 bytes past the end.
void CopyLiteralsWide(uint8_t* to, const uint8_t* from, uint32_t count) {
    uint8_t* const end = to + count;
    do {
        Move<16>(to, from);
        to += 16;
        from += 16;
    } while (to < end);
}

// Repeats the `length` bytes that start `distance` back; may write up to 15 bytes past the end. A copy
// nearer than its own length repeats a pattern, so no move reads bytes not yet written.
void CopyMatchWide(uint8_t* to, uint32_t distance, uint32_t length) {
    uint8_t* const end = to + length;
    const uint8_t* from = to - distance;
    if (distance >= 16) {
        do {
            Move<16>(to, from);
            to += 16;
            from += 16;
        } while (to < end);
        return;
    }
    if (distance >= 8) {
        do {
            Move<8>(to, from);
            to += 8;
            from += 8;
        } while (to < end);
        return;
    }
    // Periods that divide eight are spread over a word; the others are laid down byte by byte until the
    // pattern repeats at a multiple of its period of at least eight.
    uint64_t pattern;
    switch (distance) {
    case 1:
        pattern = uint64_t{from[0]} * 0x0101010101010101ull;
        break;
    case 2:
        pattern = uint64_t{Load<uint16_t>(from)} * 0x0001000100010001ull;
        break;
    case 4:
        pattern = uint64_t{Load<uint32_t>(from)} * 0x0000000100000001ull;
        break;
    default: {
        for (uint32_t i = 0; i < 8; ++i) {
            to[i] = from[i];
        }
        static constexpr uint8_t kWideDistance[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        to += 8;
        from = to - kWideDistance[distance];
        while (to < end) {
            Move<8>(to, from);
            to += 8;
            from += 8;
        }
        return;
    }
    }
    do {
        Store(to, pattern);
        Store(to + 8, pattern);
        to += 16;
    } while (to < end);
}

void CopyBytes(uint8_t* to, const uint8_t* from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
}

} // namespace

int32_t ReadStream(const uint8_t* stream, uint32_t streamLength, uint32_t* consumed, uint8_t* out,
                   uint32_t capacity) {
    if (streamLength < kHeaderLength) {
        return -1;
    }
    const uint32_t header = (stream[0] & 1) != 0 ? kLongHeaderLength : kHeaderLength;
    if (streamLength < header) {
        return -1;
    }
    const uint32_t length =
        (uint32_t{stream[header - 3]} << 16) | (uint32_t{stream[header - 2]} << 8) | stream[header - 1];
    if (length > capacity) {
        return -1;
    }
    const uint8_t* in = stream + header;
    const uint8_t* const inEnd = stream + streamLength;
    uint8_t* to = out;
    uint8_t* const outEnd = out + length;

    // While both buffers have room for the largest command, only the copy distance needs checking. Sizes
    // left are compared, never pointers past an end.
    while (static_cast<size_t>(inEnd - in) >= kInputMargin &&
           static_cast<size_t>(outEnd - to) >= kOutputMargin) {
        const uint32_t b0 = in[0];
        if (b0 >= kLiteralRun) {
            if (b0 >= kEnd) {
                break;
            }
            const uint32_t literals = ((b0 & 0x1F) + 1) * 4;
            // Most runs are short: two moves without a loop cover up to 32 literals.
            Move<16>(to, in + 1);
            Move<16>(to + 16, in + 17);
            if (literals > 32) {
                CopyLiteralsWide(to + 32, in + 33, literals - 32);
            }
            in += 1 + literals;
            to += literals;
            continue;
        }
        uint32_t literals;
        uint32_t copyLength;
        uint32_t distance;
        if (b0 < kMediumCopy) {
            literals = b0 & 3;
            copyLength = ((b0 >> 2) & 7) + 3;
            distance = ((b0 & 0x60) << 3) + in[1] + 1;
            in += 2;
        } else if (b0 < kLongCopy) {
            const uint32_t b1 = in[1];
            literals = b1 >> 6;
            copyLength = (b0 & 0x3F) + 4;
            distance = ((b1 & 0x3F) << 8) + in[2] + 1;
            in += 3;
        } else {
            literals = b0 & 3;
            copyLength = ((b0 & 0x0C) << 6) + in[3] + 5;
            distance = ((b0 & 0x10) << 12) + (uint32_t{in[1]} << 8) + in[2] + 1;
            in += 4;
        }
        // Up to three literals, in one 16-byte move.
        Move<16>(to, in);
        in += literals;
        to += literals;
        if (distance > static_cast<size_t>(to - out)) {
            return -1;
        }
        if (copyLength <= distance && copyLength <= 16) {
            // A copy that doesn't overlap itself takes one move: the bytes it needs all lie before `to`.
            Move<16>(to, to - distance);
        } else if (copyLength <= 32 && distance >= 32) {
            Move<16>(to, to - distance);
            Move<16>(to + 16, to + 16 - distance);
        } else {
            CopyMatchWide(to, distance, copyLength);
        }
        to += copyLength;
    }

    // The last commands: every size is checked before it is used.
    for (;;) {
        const size_t inLeft = static_cast<size_t>(inEnd - in);
        if (inLeft == 0) {
            return -1;
        }
        const uint32_t b0 = in[0];
        uint32_t literals;
        uint32_t copyLength;
        uint32_t distance;
        if (b0 < kMediumCopy) {
            if (inLeft < 2) {
                return -1;
            }
            literals = b0 & 3;
            copyLength = ((b0 >> 2) & 7) + 3;
            distance = ((b0 & 0x60) << 3) + in[1] + 1;
            in += 2;
        } else if (b0 < kLongCopy) {
            if (inLeft < 3) {
                return -1;
            }
            const uint32_t b1 = in[1];
            literals = b1 >> 6;
            copyLength = (b0 & 0x3F) + 4;
            distance = ((b1 & 0x3F) << 8) + in[2] + 1;
            in += 3;
        } else if (b0 < kLiteralRun) {
            if (inLeft < 4) {
                return -1;
            }
            literals = b0 & 3;
            copyLength = ((b0 & 0x0C) << 6) + in[3] + 5;
            distance = ((b0 & 0x10) << 12) + (uint32_t{in[1]} << 8) + in[2] + 1;
            in += 4;
        } else {
            literals = b0 < kEnd ? ((b0 & 0x1F) + 1) * 4 : b0 & 3;
            copyLength = 0;
            distance = 0;
            in += 1;
        }
        const size_t literalsLeft = static_cast<size_t>(inEnd - in);
        const size_t outLeft = static_cast<size_t>(outEnd - to);
        if (literals > literalsLeft || literals + copyLength > outLeft) {
            return -1;
        }
        if (literalsLeft >= literals + 16 && outLeft >= literals + 16) {
            CopyLiteralsWide(to, in, literals);
        } else {
            CopyBytes(to, in, literals);
        }
        in += literals;
        to += literals;
        if (b0 >= kEnd) {
            break;
        }
        if (copyLength == 0) {
            continue;
        }
        if (distance > static_cast<size_t>(to - out)) {
            return -1;
        }
        if (outLeft - literals >= copyLength + 16) {
            CopyMatchWide(to, distance, copyLength);
        } else {
            CopyBytes(to, to - distance, copyLength);
        }
        to += copyLength;
    }
    if (to != outEnd) {
        return -1;
    }
    if (consumed != nullptr) {
        *consumed = static_cast<uint32_t>(in - stream);
    }
    return static_cast<int32_t>(length);
}

} // namespace nKJFastCompress
