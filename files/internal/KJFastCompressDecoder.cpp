#include "files/internal/KJFastCompressDecoder.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "files/internal/KJFastCompressFormat.h"

namespace nKJFastCompress {
namespace {

// What the fast loop needs ahead of a command: its four command bytes, a 16-byte literal move and the
// eight bytes read at the command in the stream, and room in the output for its literals and two 16-byte
// match moves. A literal run reads at most 16 bytes past its literals (eight of them at the next command)
// and writes at most 32 past them.
constexpr size_t kInputMargin = 4 + 32;
constexpr size_t kRunInputSlack = 1 + 16;
constexpr size_t kOutputRoom = 48;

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

uint64_t LoadLittleEndian64(const uint8_t* from) {
    const uint64_t value = Load<uint64_t>(from);
    if constexpr (std::endian::native == std::endian::little) {
        return value;
    } else {
        return __builtin_bswap64(value);
    }
}

uint32_t LoadBigEndian32(const uint8_t* from) {
    const uint32_t value = Load<uint32_t>(from);
    if constexpr (std::endian::native == std::endian::little) {
        return __builtin_bswap32(value);
    } else {
        return value;
    }
}

// How to take a copy's length and distance from its first four bytes read as a big-endian word, one array
// a field so that each is read with the first byte as a scaled index: the length is `length` plus the
// masked low byte (the fourth byte), the distance `distance` plus the masked bits from `distanceShift` on.
// Only the three copy forms have entries; literal runs and end commands are handled before.
struct cCommandShapes {
    uint32_t distanceMask[kLiteralRun];
    uint32_t distance[kLiteralRun];
    uint16_t length[kLiteralRun];
    uint8_t lengthMask[kLiteralRun];
    uint8_t distanceShift[kLiteralRun];
};

constexpr cCommandShapes MakeShapes() {
    cCommandShapes shapes{};
    for (uint32_t b0 = 0; b0 < kLiteralRun; ++b0) {
        if (b0 < kMediumCopy) {
            shapes.length[b0] = static_cast<uint16_t>(((b0 >> 2) & 7) + 3);
            shapes.distanceShift[b0] = 16;
            shapes.distanceMask[b0] = 0xFF;
            shapes.distance[b0] = ((b0 & 0x60) << 3) + 1;
        } else if (b0 < kLongCopy) {
            shapes.length[b0] = static_cast<uint16_t>((b0 & 0x3F) + 4);
            shapes.distanceShift[b0] = 8;
            shapes.distanceMask[b0] = 0x3FFF;
            shapes.distance[b0] = 1;
        } else {
            shapes.length[b0] = static_cast<uint16_t>(((b0 & 0x0C) << 6) + 5);
            shapes.lengthMask[b0] = 0xFF;
            shapes.distanceShift[b0] = 8;
            shapes.distanceMask[b0] = 0xFFFF;
            shapes.distance[b0] = ((b0 & 0x10) << 12) + 1;
        }
    }
    return shapes;
}

constexpr cCommandShapes kShapes = MakeShapes();

// A copy's second 16-byte move: where it reads, and the longest copy the two moves finish. From 16 or more
// back it reads on after the first move and finishes 32 bytes: every byte it reads lies before the copy or
// was written by the first move. Nearer, the first move alone finishes a copy no longer than its distance
// and the second reads the start of the output, as reading bytes just stored stalls; what it writes then
// lies past the copy. Chosen without a branch: pixel data mixes near and far copies in no order a
// predictor could follow.
struct cSecondMove {
    const uint8_t* source;
    uint32_t finishes;
};

inline cSecondMove SecondMove(uint32_t distance, const uint8_t* from, const uint8_t* out) {
    cSecondMove move{from + 16, 32};
#if defined(__x86_64__)
    __asm__("cmpl $16, %k2\n\tcmovb %3, %0\n\tcmovb %k2, %k1"
            : "+r"(move.source), "+r"(move.finishes)
            : "r"(distance), "r"(out)
            : "cc");
#else
    if (distance < 16) {
        move = {out, distance};
    }
#endif
    return move;
}

// Where the fast loop is in the stream and the output.
struct cCursor {
    const uint8_t* in;
    uint8_t* to;
};

// Runs commands while the stream has kInputMargin bytes left from `inLimit` on and the output kOutputRoom
// from `toLimit` on; stops early at an end command or a literal run that doesn't fit, leaving those to the
// careful loop. Only the copy distances and long copies need checking. False when the stream is damaged.
bool ReadCommandsFast(cCursor& cursor, uint8_t* out, const uint8_t* inEnd, uint8_t* outEnd,
                      const uint8_t* inLimit, const uint8_t* toLimit) {
    const uint8_t* in = cursor.in;
    uint8_t* to = cursor.to;
    bool intact = true;
    // The next command's first two bytes, in its low bits. The command's position waits on them, so after a
    // copy command they are shifted out of the eight bytes read at that command rather than loaded again
    // from the new position, which would add a load's latency to every command.
    uint64_t ahead = LoadLittleEndian64(in);
    while (in <= inLimit && to <= toLimit) {
        const uint64_t here = LoadLittleEndian64(in);
        const uint32_t word = LoadBigEndian32(in);
        const uint32_t b0 = static_cast<uint8_t>(ahead);
        if (b0 >= kLiteralRun) [[unlikely]] {
            if (b0 >= kEnd) {
                break;
            }
            const uint32_t literals = ((b0 & 0x1F) + 1) * 4;
            if (literals + kOutputRoom > static_cast<size_t>(outEnd - to) ||
                literals + kRunInputSlack > static_cast<size_t>(inEnd - in)) {
                break;
            }
            // Most runs are short: two moves without a loop cover up to 32 literals.
            Move<16>(to, in + 1);
            Move<16>(to + 16, in + 17);
            if (literals > 32) {
                CopyLiteralsWide(to + 32, in + 33, literals - 32);
            }
            in += 1 + literals;
            to += literals;
            ahead = LoadLittleEndian64(in);
            continue;
        }
        // The command's size and literal count come from its first two bytes alone, without the tables, as
        // the next command's position waits on them: the top two bits are 0 or 1 for the 2-byte form, 2 and
        // 3 for the 3- and 4-byte forms, and only the 3-byte form keeps its count in the second byte.
        const uint32_t b1 = static_cast<uint8_t>(ahead >> 8);
        const uint32_t form = b0 >> 6;
        const uint32_t size = (form * 3 + 8) >> 2;
        const uint32_t literals = form == 2 ? b1 >> 6 : b0 & 3;
        // The copy's fields come from the tables and masks rather than branches on its form, which the data
        // makes unpredictable.
        const uint32_t copyLength = kShapes.length[b0] + (word & kShapes.lengthMask[b0]);
        const uint32_t distance =
            kShapes.distance[b0] + ((word >> kShapes.distanceShift[b0]) & kShapes.distanceMask[b0]);
        Move<16>(to, in + size);
        const uint32_t advance = size + literals;
        in += advance;
        to += literals;
        // Eight bytes hold the next command's two whenever the command and its literals take at most six.
        ahead = here >> (advance * 8);
        if (advance > 6) [[unlikely]] {
            ahead = LoadLittleEndian64(in);
        }
        // Compared as addresses, since the copy's source is needed anyway; no pointer before the output's
        // start is formed, and the output lies far enough from address 0 that the difference can't wrap.
        const uintptr_t source = reinterpret_cast<uintptr_t>(to) - distance;
        if (source < reinterpret_cast<uintptr_t>(out)) {
            intact = false;
            break;
        }
        const auto* const from = reinterpret_cast<const uint8_t*>(source);
        // The second move is made whatever the length, as a branch on it is hard to predict; only long or
        // self-overlapping copies take a loop.
        const cSecondMove second = SecondMove(distance, from, out);
        Move<16>(to, from);
        Move<16>(to + 16, second.source);
        if (copyLength > second.finishes) [[unlikely]] {
            const size_t outLeft = static_cast<size_t>(outEnd - to);
            if (copyLength > outLeft) {
                intact = false;
                break;
            }
            if (copyLength + 16 <= outLeft) {
                CopyMatchWide(to, distance, copyLength);
            } else {
                CopyBytes(to, from, copyLength);
            }
        }
        to += copyLength;
    }
    cursor = {in, to};
    return intact;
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

    // While both buffers have room for a command and its overshooting moves, the fast loop runs; the
    // limits are formed only when the buffers are that large. It also needs the output to start at least a
    // window's reach from address 0 (any real buffer does), so that a copy's source address can't wrap.
    if (static_cast<size_t>(inEnd - in) >= kInputMargin && length >= kOutputRoom &&
        reinterpret_cast<uintptr_t>(out) >= kWindowSize) {
        cCursor cursor{in, to};
        if (!ReadCommandsFast(cursor, out, inEnd, outEnd, inEnd - kInputMargin, outEnd - kOutputRoom)) {
            return -1;
        }
        in = cursor.in;
        to = cursor.to;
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
