#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/Pixov.h"

namespace nPixov {

// Reads a codec stream through a buffer of its own from the position it starts at, so that codecs that
// take a few bytes at a time do not call the stream for each of them.
class cStreamReader {
public:
    explicit cStreamReader(GSTREAM* stream, uint32_t bufferSize = 65536);

    // Copies exactly `count` bytes; false when the stream ends first (what came is consumed).
    bool Read(void* destination, uint32_t count);
    // The next byte; false at the end.
    bool ReadByte(uint8_t& value) {
        if (mNext == mEnd && !Refill()) {
            return false;
        }
        value = mBuffer[mNext++];
        ++mConsumed;
        return true;
    }
    // The next `count` bytes in one piece inside the reader's buffer, valid until the next call; null
    // when the stream ends first.
    const uint8_t* Take(uint32_t count);
    // Passes over `count` bytes; false when the stream ends first.
    bool Skip(uint32_t count);
    // Bytes taken from the reader so far.
    uint64_t Consumed() const { return mConsumed; }

private:
    bool Refill();

    GSTREAM* mStream;
    std::vector<uint8_t> mBuffer;
    uint32_t mNext = 0;
    uint32_t mEnd = 0;
    uint64_t mConsumed = 0;
};

} // namespace nPixov
