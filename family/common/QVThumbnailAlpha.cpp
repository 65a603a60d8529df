/*
 * Packs a stream of bytes into run-length packets, unpacks it again, and finds where in a JPEG
 * extra segments can go. The encoder is fed value by value and must end with Finish, or its last
 * values stay out of the output. The decoder hands back one value per call and gives 255 once its
 * stream has ended.
 */
#include "family/common/internal/QVThumbnailAlpha.h"

#include <algorithm>

namespace nQVCommon {

void cRunLengthEncoder::Add(uint8_t value) {
    if (value != mCurrentValue) {
        if (mRunLength >= 2 || mLiteralCount >= 128) {
            Flush();
        }
        if (mRunLength != 0) {
            if (mLiteralCount == 0) {
                mOutput.push_back(0); // the packet's header, filled in by Flush
            }
            ++mLiteralCount;
            mOutput.push_back(mCurrentValue);
        }
        mRunLength = 0;
        mCurrentValue = value;
    }
    ++mRunLength;
}

// Closes the open literal packet, then writes the run in packets of at most 129. A run of 130
// gives the header -128 and leaves one value pending in mRunLength.
void cRunLengthEncoder::Flush() {
    if (mLiteralCount != 0) {
        mOutput[mOutput.size() - mLiteralCount - 1] = static_cast<uint8_t>(mLiteralCount - 1);
        mLiteralCount = 0;
    }
    while (mRunLength >= 2) {
        const uint32_t count = std::min<uint32_t>(mRunLength, 129);
        mOutput.push_back(static_cast<uint8_t>(1 - static_cast<int32_t>(count)));
        mOutput.push_back(mCurrentValue);
        mRunLength -= count;
    }
}

// A single value left over becomes a literal packet of its own: 5, 5, 5, 7 ends as 254, 5, 0, 7.
void cRunLengthEncoder::Finish() {
    Flush();
    if (mRunLength != 0) {
        mOutput.push_back(0);
        mOutput.push_back(mCurrentValue);
        mRunLength = 0;
    }
}

uint8_t cRunLengthDecoder::Next() {
    if (mRemaining == 0 && !mExhausted) {
        // The next packet needs its header and at least one value.
        if (mNextPacket + 1 >= mStream.size()) {
            mExhausted = true;
        } else {
            const auto header = static_cast<int8_t>(mStream[mNextPacket]);
            mNextValue = mNextPacket + 1;
            if (header >= 0) {
                mRemaining = static_cast<uint32_t>(header) + 1;
                mStep = 1;
                mNextPacket = mNextValue + mRemaining;
            } else {
                mRemaining = static_cast<uint32_t>(1 - header);
                mStep = 0;
                mNextPacket = mNextValue + 1;
            }
        }
    }
    // A literal packet cut short by the end of the stream ends up here too.
    if (mExhausted || mNextValue >= mStream.size()) {
        mExhausted = true;
        return 255;
    }
    const uint8_t value = mStream[mNextValue];
    mNextValue += mStep;
    --mRemaining;
    return value;
}

size_t FindAlphaInsertionPoint(const std::vector<uint8_t>& jpeg) {
    const size_t size = jpeg.size();
    size_t i = 0;
    while (i + 1 < size) {
        if (jpeg[i] != 0xFF) {
            ++i;
            continue;
        }
        const uint8_t marker = jpeg[i + 1];
        i += 2;
        // The segment's length counts its own two bytes, so adding it here lands just behind the
        // segment: FF D8 FF E0 00 10 gives 4 + 16 = 20.
        if (marker == 0xE0) {
            if (i + 2 < size) {
                i += static_cast<size_t>(jpeg[i]) << 8 | jpeg[i + 1];
            }
            return i;
        }
    }
    return size;
}

} // namespace nQVCommon
