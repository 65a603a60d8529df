/*
 * Buffers a GSTREAM so that decoders can ask for small pieces without a stream call for each one.
 * The unread bytes lie between mNext and mEnd in mBuffer, and mConsumed adds up what callers have
 * used, so the stream itself may stand further on than the caller. Each method uses up that window
 * before it asks gread for more, and a stream that ends early shows up as false or null.
 */
#include "imagelib/internal/PixovStreamReader.h"

#include <algorithm>
#include <cstring>

namespace nPixov {

cStreamReader::cStreamReader(GSTREAM* stream, uint32_t bufferSize) : mStream(stream), mBuffer(bufferSize) {}

bool cStreamReader::Refill() {
    const int32_t got = gread(mStream, mBuffer.data(), static_cast<int32_t>(mBuffer.size()));
    mNext = 0;
    mEnd = got > 0 ? static_cast<uint32_t>(got) : 0;
    return mEnd != 0;
}

bool cStreamReader::Read(void* destination, uint32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    while (count != 0) {
        if (mNext == mEnd) {
            // Large reads go straight to the caller once the buffer is empty.
            if (count >= mBuffer.size()) {
                const int32_t got = gread(mStream, out, static_cast<int32_t>(count));
                const uint32_t taken = got > 0 ? static_cast<uint32_t>(got) : 0;
                mConsumed += taken;
                if (taken != count) {
                    return false;
                }
                return true;
            }
            if (!Refill()) {
                return false;
            }
        }
        const uint32_t step = std::min(count, mEnd - mNext);
        std::memcpy(out, mBuffer.data() + mNext, step);
        mNext += step;
        out += step;
        count -= step;
        mConsumed += step;
    }
    return true;
}

// Returns a pointer into mBuffer rather than a copy, so it holds only until the next call that
// refills, moves or grows the buffer. On a short stream the bytes that were left count as
// consumed.
const uint8_t* cStreamReader::Take(uint32_t count) {
    if (mEnd - mNext < count) {
        // Keep what is left at the front and fill the rest, growing the buffer for a large piece.
        const uint32_t left = mEnd - mNext;
        // The ranges can overlap, for example with 100 bytes left at offset 50, hence memmove.
        std::memmove(mBuffer.data(), mBuffer.data() + mNext, left);
        mNext = 0;
        mEnd = left;
        if (mBuffer.size() < count) {
            mBuffer.resize(count);
        }
        while (mEnd < count) {
            const int32_t got =
                gread(mStream, mBuffer.data() + mEnd, static_cast<int32_t>(mBuffer.size() - mEnd));
            if (got <= 0) {
                mConsumed += mEnd;
                mNext = mEnd;
                return nullptr;
            }
            mEnd += static_cast<uint32_t>(got);
        }
    }
    const uint8_t* piece = mBuffer.data() + mNext;
    mNext += count;
    mConsumed += count;
    return piece;
}

bool cStreamReader::Skip(uint32_t count) {
    while (count != 0) {
        if (mNext == mEnd && !Refill()) {
            return false;
        }
        const uint32_t step = std::min(count, mEnd - mNext);
        mNext += step;
        count -= step;
        mConsumed += step;
    }
    return true;
}

} // namespace nPixov
