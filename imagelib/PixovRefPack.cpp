/*
 * Packs bytes into a block of literal runs and back references, and expands such a block again.
 * Expanding reads the header, then takes one command at a time and checks the room in both buffers
 * before copying, until the stop command; the bytes written must then equal the header's size.
 * Packing walks the input once, finds earlier positions through a hash table with chained entries,
 * and holds unmatched bytes back as pending literals until a match or the end of the input writes
 * them out. The tables have to be allocated before that walk starts.
 */
#include "imagelib/PixovRefPack.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "files/KJByteOrder.h"

namespace {

constexpr uint8_t kMarker = 0xFB;
constexpr uint16_t kFlagLongSizes = 0x8000;
constexpr uint16_t kFlagExtraSize = 0x0100;
constexpr uint32_t kLargestShortSize = 0xFFFFFF;

// One less than the chain table's length, so a candidate inside the window still owns its chain
// entry: the slot is reused when the position 131072 further on is inserted.
constexpr int32_t kWindow = 131071;
constexpr int32_t kLongestMatch = 1028;
constexpr uint32_t kHeadCount = 65536;
constexpr uint32_t kChainCount = 131072;
constexpr uint32_t kLongestLiteralRun = 112;

// Copies `count` bytes forward one at a time, so a source that overlaps the destination repeats the
// bytes just written.
inline void CopyForward(uint8_t* to, const uint8_t* from, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
}

// Copies `size` bytes through a register; `from` and `to` may overlap.
template <size_t size> inline void CopyPiece(uint8_t* to, const uint8_t* from) {
    uint8_t piece[size];
    std::memcpy(piece, from, size);
    std::memcpy(to, piece, size);
}

} // namespace

int32_t REF_is(const void* block, size_t blockLength) {
    if (block == nullptr || blockLength < 2) {
        return 0;
    }
    const uint16_t id = nKJByteOrder::LoadBigEndian<uint16_t>(static_cast<const uint8_t*>(block));
    return (id == 0x10FB || id == 0x11FB || id == 0x90FB || id == 0x91FB) ? 1 : 0;
}

int64_t REF_decode(void* output, size_t outputSize, const void* block, size_t blockLength,
                   uint32_t* consumed) {
    if (block == nullptr) {
        if (consumed != nullptr) {
            *consumed = 0;
        }
        return 0;
    }
    if (REF_is(block, blockLength) == 0) {
        return kRefDamaged;
    }
    const auto* const blockStart = static_cast<const uint8_t*>(block);
    const uint8_t* const in_end = blockStart + blockLength;
    const uint16_t flags = nKJByteOrder::LoadBigEndian<uint16_t>(blockStart);
    const size_t sizeBytes = (flags & kFlagLongSizes) != 0 ? 4 : 3;
    const size_t headerBytes = 2 + sizeBytes * ((flags & kFlagExtraSize) != 0 ? 2 : 1);
    if (blockLength < headerBytes) {
        return kRefDamaged;
    }
    // Points at the last size field, which skips an extra one in front of it: with both flags set
    // the header is 10 bytes and the size is read from byte 6.
    const uint8_t* in = blockStart + headerBytes - sizeBytes;
    uint64_t size = 0;
    for (size_t i = 0; i < sizeBytes; ++i) {
        size = (size << 8) | in[i];
    }
    in += sizeBytes;
    // A header size of 0 needs no output buffer, so a null `output` passes in that case.
    if (size > outputSize || (size > 0 && output == nullptr)) {
        return kRefDamaged;
    }
    auto* const out_start = static_cast<uint8_t*>(output);
    uint8_t* out = out_start;
    uint8_t* const out_end = out_start + size;

    while (true) {
        if (in >= in_end) {
            return kRefDamaged;
        }
        const uint8_t b = in[0];
        size_t literals;
        size_t length;
        size_t distance;
        // Two-byte command: 0x25 0x10 gives 1 literal, length 1 + 3 = 4 and distance 0x110 + 1 =
        // 273. Lengths run from 3 to 10 and distances from 1 to 1024.
        if (b < 0x80) {
            if (in_end - in < 2) {
                return kRefDamaged;
            }
            literals = b & 3;
            length = ((b >> 2) & 7) + 3;
            distance = ((size_t{b} & 0x60) << 3 | in[1]) + 1;
            in += 2;
        } else if (b < 0xC0) {
            if (in_end - in < 3) {
                return kRefDamaged;
            }
            literals = in[1] >> 6;
            length = (b & 0x3F) + 4;
            distance = ((size_t{in[1]} & 0x3F) << 8 | in[2]) + 1;
            in += 3;
        } else if (b < 0xE0) {
            if (in_end - in < 4) {
                return kRefDamaged;
            }
            literals = b & 3;
            // Two bits of the command byte extend the length to ten bits (5 to 1028), and its bit
            // 4 becomes bit 16 of the distance, which so reaches 131072.
            length = ((size_t{b} & 0x0C) << 6 | in[3]) + 5;
            distance = ((size_t{b} & 0x10) << 12 | size_t{in[1]} << 8 | in[2]) + 1;
            in += 4;
        } else {
            // A literal run, or the stop command with its last literals.
            const bool stop = b >= 0xFC;
            // 0xE0 to 0xFB give runs of 4 to 112 literals in steps of four; 0xFC to 0xFF stop with
            // 0 to 3.
            literals = stop ? (b & 3) : ((b & 0x1F) + 1) * 4;
            ++in;
            if (static_cast<size_t>(in_end - in) < literals || static_cast<size_t>(out_end - out) < literals) {
                return kRefDamaged;
            }
            // The last 16-byte piece can run up to 15 bytes past the literals, so both buffers
            // need 16 bytes to spare; otherwise the exact count is copied.
            if (static_cast<size_t>(in_end - in) >= literals + 16 && static_cast<size_t>(out_end - out) >= literals + 16) {
                for (size_t done = 0; done < literals; done += 16) {
                    CopyPiece<16>(out + done, in + done);
                }
            } else if (literals > 0) {
                std::memcpy(out, in, literals);
            }
            in += literals;
            out += literals;
            if (stop) {
                break;
            }
            continue;
        }

        if (static_cast<size_t>(in_end - in) < literals ||
            static_cast<size_t>(out_end - out) < literals + length) {
            return kRefDamaged;
        }
        // The room check above lets the short literal copy move four bytes at once when both buffers
        // have them; the extra bytes are written over by what follows.
        if (in_end - in >= 4 && out_end - out >= 4) {
            std::memcpy(out, in, 4);
        } else {
            CopyForward(out, in, literals);
        }
        in += literals;
        out += literals;
        // Tested after the literals are written because a match may start inside them: at the
        // start of the output, 2 literals allow distance 2 but not 3.
        if (distance > static_cast<size_t>(out - out_start)) {
            return kRefDamaged;
        }
        const uint8_t* from = out - distance;
        if (static_cast<size_t>(out_end - out) >= length + 16) {
            // Room for whole 8- or 16-byte pieces; the last one may run past the match into bytes that
            // later commands write. Each piece goes through a register, so a source just behind the
            // destination is read before it is written.
            if (length <= 8 && distance >= length) {
                CopyPiece<8>(out, from);
            } else if (distance >= 16) {
                for (size_t done = 0; done < length; done += 16) {
                    CopyPiece<16>(out + done, from + done);
                }
            } else if (distance >= 8) {
                for (size_t done = 0; done < length; done += 8) {
                    CopyPiece<8>(out + done, from + done);
                }
            } else if (distance == 1) {
                // The multiplication repeats the single source byte in all eight bytes of the
                // register.
                const uint64_t run = from[0] * uint64_t{0x0101010101010101};
                for (size_t done = 0; done < length; done += 8) {
                    std::memcpy(out + done, &run, 8);
                }
            } else {
                // A short distance repeats a pattern: write its first 8 bytes one at a time, then copy
                // 8-byte pieces from a whole number of periods back, at least 8 bytes.
                static constexpr uint8_t kPeriodAtLeast8[8] = {0, 8, 8, 9, 8, 10, 12, 14};
                // For distance 3 the period is 9, so the piece at out + 8 is read from out - 1,
                // which holds the same phase of the pattern. For each distance from 2 to 7 the
                // table keeps that first read at or after `from`.
                CopyForward(out, from, 8);
                const size_t period = kPeriodAtLeast8[distance];
                for (size_t done = 8; done < length; done += 8) {
                    CopyPiece<8>(out + done, out + done - period);
                }
            }
        } else {
            // Close to the end of the output nothing may be written past the match, so it is
            // copied byte by byte, which also repeats short patterns correctly.
            CopyForward(out, from, length);
        }
        out += length;
    }

    // Commands that would write too much are refused above, so this catches a stop command that
    // comes too early.
    if (out != out_end) {
        return kRefDamaged;
    }
    if (consumed != nullptr) {
        *consumed = static_cast<uint32_t>(in - blockStart);
    }
    return static_cast<int64_t>(size);
}

namespace {

// Greedy encoder for one input. mHead holds the newest position for a hash and mChain links a
// position to the previous one with the same hash, so a search goes from the nearest candidate to
// the farthest.
class cRefEncoder {
public:
    cRefEncoder(const uint8_t* input, uint32_t length, uint8_t* output)
        : mInput(input), mLength(static_cast<int32_t>(length)), mOut(output) {}

    bool AllocateTables() {
        mHead.reset(new (std::nothrow) int32_t[kHeadCount]);
        mChain.reset(new (std::nothrow) int32_t[kChainCount]);
        if (!mHead || !mChain) {
            return false;
        }
        // -1 ends a chain. mChain needs no filling, because an entry is read only for a position
        // that Insert has already stored.
        std::fill_n(mHead.get(), kHeadCount, -1);
        return true;
    }

    uint32_t Run();

private:
    // Reads three bytes, so `position` must have two more after it. Bytes 01 02 03 give 0x20 ^
    // 0x103 = 0x123; other triples can share a value, so Run compares candidates from their first
    // byte.
    uint32_t Hash(int32_t position) const {
        const uint8_t* p = mInput + position;
        return ((uint32_t{p[1]} << 4) ^ (uint32_t{p[0]} << 8 | p[2])) & 0xFFFF;
    }

    // Positions must be inserted once each and in rising order, or the chains would not run from
    // new to old.
    void Insert(int32_t position) {
        const uint32_t hash = Hash(position);
        mChain[static_cast<uint32_t>(position) & (kChainCount - 1)] = mHead[hash];
        mHead[hash] = position;
    }

    void PutByte(uint32_t value) { *mOut++ = static_cast<uint8_t>(value); }

    void PutLiterals(int32_t from, uint32_t count) {
        // An empty input may come with a null pointer, which must not reach memcpy.
        if (count == 0) {
            return;
        }
        std::memcpy(mOut, mInput + from, count);
        mOut += count;
    }

    // Emits literal-run commands while more than three literals are pending.
    void FlushLiteralRuns() {
        while (mCurrent - mPendingStart > 3) {
            const uint32_t pending = static_cast<uint32_t>(mCurrent - mPendingStart);
            // 250 pending literals go out as runs of 112, 112 and 24, leaving 2 for the next
            // command. The longest run gives 0xFB, just below the stop commands.
            const uint32_t run = std::min(pending & ~3u, kLongestLiteralRun);
            PutByte(0xE0 + run / 4 - 1);
            PutLiterals(mPendingStart, run);
            mPendingStart += static_cast<int32_t>(run);
        }
    }

    const uint8_t* mInput;
    int32_t mLength;
    uint8_t* mOut;
    std::unique_ptr<int32_t[]> mHead;
    std::unique_ptr<int32_t[]> mChain;
    // Bytes from mPendingStart up to mCurrent have been passed over without a match and are not
    // written yet.
    int32_t mCurrent = 0;
    int32_t mPendingStart = 0;
};

uint32_t cRefEncoder::Run() {
    uint8_t* const start = mOut;
    const auto length = static_cast<uint32_t>(mLength);
    if (length <= kLargestShortSize) {
        nKJByteOrder::StoreBigEndian<uint16_t>(0x10FB, mOut);
        mOut[2] = static_cast<uint8_t>(length >> 16);
        mOut[3] = static_cast<uint8_t>(length >> 8);
        mOut[4] = static_cast<uint8_t>(length);
        mOut += 5;
    } else {
        nKJByteOrder::StoreBigEndian<uint16_t>(0x90FB, mOut);
        nKJByteOrder::StoreBigEndian<uint32_t>(length, mOut + 2);
        mOut += 6;
    }

    while (mLength - mCurrent >= 4) {
        const int32_t remaining = mLength - mCurrent;
        // Leaving four bytes after a match keeps here[bestLength] inside the input and lets Hash
        // read three bytes at every matched position.
        const int32_t longest = std::min(remaining - 4, kLongestMatch);
        int32_t bestLength = 2;
        int32_t bestCost = 2;
        int32_t bestDistance = 0;
        const uint8_t* const here = mInput + mCurrent;
        for (int32_t candidate = mHead[Hash(mCurrent)];
             candidate >= 0 && mCurrent - candidate <= kWindow;
             candidate = mChain[static_cast<uint32_t>(candidate) & (kChainCount - 1)]) {
            const uint8_t* const there = mInput + candidate;
            // Most candidates fail on the byte just past the best match so far.
            if (there[bestLength] != here[bestLength]) {
                continue;
            }
            int32_t matched = 0;
            while (matched < longest && there[matched] == here[matched]) {
                ++matched;
            }
            if (matched > bestLength) {
                const int32_t distance = mCurrent - candidate;
                const int32_t cost = (distance - 1 < 1024 && matched <= 10)   ? 2
                                     : (distance - 1 < 16384 && matched <= 67) ? 3
                                                                               : 4;
                // Compares bytes saved, not length; on a tie the nearer candidate stays. The
                // starting gain is 0, so a chosen match saves at least one byte, which also keeps
                // lengths at 4 or more for three-byte commands and 5 or more for four-byte ones.
                if (matched - cost > bestLength - bestCost) {
                    bestLength = matched;
                    bestCost = cost;
                    bestDistance = distance;
                }
            }
            if (matched == kLongestMatch) {
                break;
            }
        }

        if (bestCost >= bestLength || remaining < 8) {
            Insert(mCurrent);
            ++mCurrent;
            continue;
        }

        // Leaves at most three literals, which is what the two-bit field of a match command can
        // hold.
        FlushLiteralRuns();
        const auto literals = static_cast<uint32_t>(mCurrent - mPendingStart);
        const auto offset = static_cast<uint32_t>(bestDistance - 1);
        const auto matchLength = static_cast<uint32_t>(bestLength);
        if (bestCost == 2) {
            // Offset bits 8 and 9 move to bits 5 and 6: distance 273, length 4 and 1 literal
            // become 0x25 0x10.
            PutByte(((offset >> 3) & 0x60) | ((matchLength - 3) << 2) | literals);
            PutByte(offset);
        } else if (bestCost == 3) {
            PutByte(0x80 | (matchLength - 4));
            PutByte((literals << 6) | (offset >> 8));
            PutByte(offset);
        } else {
            PutByte(0xC0 | ((offset >> 12) & 0x10) | (((matchLength - 5) >> 8) << 2) | literals);
            PutByte(offset >> 8);
            PutByte(offset);
            PutByte(matchLength - 5);
        }
        PutLiterals(mPendingStart, literals);
        // Positions inside the match are inserted too, so later matches can start at them.
        for (int32_t i = 0; i < bestLength; ++i) {
            Insert(mCurrent + i);
        }
        mCurrent += bestLength;
        mPendingStart = mCurrent;
    }

    // The bytes too near the end to be searched join the pending literals; the stop command
    // carries the last 0 to 3. An empty input gives a 6-byte block.
    mCurrent = mLength;
    FlushLiteralRuns();
    const auto last = static_cast<uint32_t>(mCurrent - mPendingStart);
    PutByte(0xFC + last);
    PutLiterals(mPendingStart, last);
    return static_cast<uint32_t>(mOut - start);
}

} // namespace

uint32_t REF_encode(void* output, const void* input, uint32_t length) {
    // Positions are int32_t, hence the limit on the length. 0 cannot be mistaken for a block's
    // size, since the smallest block has 6 bytes.
    if (output == nullptr || (input == nullptr && length > 0) || length > 0x7FFFFFFF) {
        return 0;
    }
    cRefEncoder encoder(static_cast<const uint8_t*>(input), length, static_cast<uint8_t*>(output));
    if (!encoder.AllocateTables()) {
        return 0;
    }
    return encoder.Run();
}
