/*
 * Turns a byte buffer into a command stream by a greedy parse: a match finder is asked for a copy
 * at the current position, and a byte without one stays pending as a literal. One output cursor
 * takes the pending bytes ahead of each copy, the last few riding with the copy itself. The framed
 * variant puts the header before the same commands.
 */
#include "files/internal/KJFastCompressEncoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "files/internal/KJFastCompressFormat.h"
#include "files/internal/KJFastCompressMatchFinder.h"

namespace nKJFastCompress {
namespace {

// Puts out the commands: literal runs, the three copy forms and the end command.
class cCommandWriter {
public:
    cCommandWriter(const uint8_t* in, uint8_t* out) : mIn(in), mOut(out), mNext(out) {}

    // Writes literal runs until at most 3 literals are pending.
    void FlushLiterals(uint32_t& start, uint32_t& count) {
        while (count > 3) {
            // 250 pending literals go out as runs of 112, 112 and 24, leaving 2; the largest run's
            // command byte is 0xFB, just below the end command's.
            const uint32_t run = std::min(count & ~3u, kMaxLiteralRun);
            *mNext++ = static_cast<uint8_t>(kLiteralRun - 1 + run / 4);
            std::memcpy(mNext, mIn + start, run);
            mNext += run;
            start += run;
            count -= run;
        }
    }

    // The copy in the form its cost names, carrying the 0 to 3 pending literals after its own bytes.
    void Copy(const cMatch& match, uint32_t literalStart, uint32_t literalCount) {
        // The offset is the distance less one: 1,024 back gives 1,023, which still fits the short
        // form's 10 bits.
        const uint32_t offset = match.offset;
        // The finder reports a match only when it is longer than its cost, so the medium form gets
        // at least 4 bytes and the long form at least 5, and the subtractions below can't wrap.
        if (match.cost == 2) {
            *mNext++ = static_cast<uint8_t>(((offset >> 8) << 5) | ((match.length - 3) << 2) | literalCount);
            *mNext++ = static_cast<uint8_t>(offset);
        } else if (match.cost == 3) {
            *mNext++ = static_cast<uint8_t>(kMediumCopy | (match.length - 4));
            *mNext++ = static_cast<uint8_t>((literalCount << 6) | (offset >> 8));
            *mNext++ = static_cast<uint8_t>(offset);
        } else {
            const uint32_t length = match.length - 5;
            *mNext++ =
                static_cast<uint8_t>(kLongCopy | ((offset >> 16) << 4) | ((length >> 8) << 2) | literalCount);
            *mNext++ = static_cast<uint8_t>(offset >> 8);
            *mNext++ = static_cast<uint8_t>(offset);
            *mNext++ = static_cast<uint8_t>(length);
        }
        WriteLiterals(literalStart, literalCount);
    }

    void End(uint32_t literalStart, uint32_t literalCount) {
        *mNext++ = static_cast<uint8_t>(kEnd + literalCount);
        WriteLiterals(literalStart, literalCount);
    }

    uint32_t Written() const { return static_cast<uint32_t>(mNext - mOut); }

private:
    void WriteLiterals(uint32_t start, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            *mNext++ = mIn[start + i];
        }
    }

    const uint8_t* mIn;
    uint8_t* mOut;
    uint8_t* mNext;
};

// For "abcabcabc" three literals are pending when a copy of 6 from 3 back is found: 0x0F 0x02, the
// three literals, then 0xFC.
template <typename tIndex, bool kQuick>
uint32_t WriteCommandsWith(const uint8_t* in, uint32_t length, uint8_t* out) {
    cMatchFinder<tIndex, !kQuick> finder(in, length);
    if (!finder.Allocate()) {
        return 0;
    }
    cCommandWriter writer(in, out);
    uint32_t position = 0;
    uint32_t literalStart = 0;
    uint32_t literalCount = 0;
    cMatch match;
    while (position < length) {
        if (!finder.Find(position, match)) {
            // Entered only after the search, so a position never meets itself as a candidate.
            finder.Enter(position);
            ++literalCount;
            ++position;
            continue;
        }
        // A copy has two bits for its literal count, so longer runs must go out first.
        writer.FlushLiterals(literalStart, literalCount);
        writer.Copy(match, literalStart, literalCount);
        finder.Enter(position, kQuick ? 1 : match.length);
        position += match.length;
        literalStart = position;
        literalCount = 0;
    }
    writer.FlushLiterals(literalStart, literalCount);
    writer.End(literalStart, literalCount);
    return writer.Written();
}

} // namespace

uint32_t WriteCommands(const uint8_t* in, uint32_t length, uint8_t* out, bool quick) {
    constexpr bool kQuick = true;
    constexpr bool kFull = false;
    // Positions here end at 65,534, so 16-bit table entries can hold them.
    if (length <= std::numeric_limits<uint16_t>::max()) {
        return quick ? WriteCommandsWith<uint16_t, kQuick>(in, length, out)
                     : WriteCommandsWith<uint16_t, kFull>(in, length, out);
    }
    return quick ? WriteCommandsWith<uint32_t, kQuick>(in, length, out)
                 : WriteCommandsWith<uint32_t, kFull>(in, length, out);
}

uint32_t WriteStream(const uint8_t* in, uint32_t length, uint8_t* out, bool quick) {
    if (length > kMaxUncompressedLength) {
        return 0;
    }
    const uint32_t commands = WriteCommands(in, length, out + kHeaderLength, quick);
    // Even an empty input yields the end command, so 0 can only mean the tables weren't allocated;
    // the header is written after this check to leave `out` untouched then.
    if (commands == 0) {
        return 0;
    }
    out[0] = kFlags;
    out[1] = kMarker;
    out[2] = static_cast<uint8_t>(length >> 16);
    out[3] = static_cast<uint8_t>(length >> 8);
    out[4] = static_cast<uint8_t>(length);
    return kHeaderLength + commands;
}

} // namespace nKJFastCompress
