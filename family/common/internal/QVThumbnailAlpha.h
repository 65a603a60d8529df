#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nQVCommon {

// The thumbnail alpha stream's packets: a signed header h, then h + 1 literal bytes (h >= 0) or one byte
// repeated 1 - h times (h < 0).
class cRunLengthEncoder {
public:
    void Add(uint8_t value);
    void Flush();
    void Finish();
    const std::vector<uint8_t>& Output() const { return mOutput; }

private:
    std::vector<uint8_t> mOutput;
    uint32_t mLiteralCount = 0;
    uint32_t mRunLength = 0;
    uint8_t mCurrentValue = 0;
};

// Hands out the stream's values one per pixel; past the end of the data every value is opaque.
class cRunLengthDecoder {
public:
    explicit cRunLengthDecoder(const std::vector<uint8_t>& stream) : mStream(stream) {}
    uint8_t Next();

private:
    const std::vector<uint8_t>& mStream;
    size_t mNextValue = 0;
    size_t mNextPacket = 0;
    uint32_t mRemaining = 0;
    uint32_t mStep = 0;
    bool mExhausted = false;
};

// The tag of the alpha segments and the most data one segment carries.
constexpr uint8_t kAlphaTag[4] = {'A', 'L', 'F', 'A'};
constexpr uint32_t kMaxAlphaSegmentData = 65529;

// Where alpha segments go in a JPEG: just after its first APP0 segment; the size when it has none.
size_t FindAlphaInsertionPoint(const std::vector<uint8_t>& jpeg);

} // namespace nQVCommon
