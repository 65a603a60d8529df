/*
 * Checks the stream operators for float vectors and quaternions. Values are written and compared
 * byte by byte in both byte orders, read back from the same stream and compared by bit pattern,
 * and finally read from streams that hold too little data, where the target must stay as it was.
 */
#include "numerics/VXNumericsStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "files/KJSerializableStream.h"

using namespace nVXNumerics;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Contents(const cKJSerializableStream& stream) {
    // A null start means there is no buffer to copy, which counts as empty contents.
    const uint8_t* data = stream.GetDataStart();
    return data == nullptr ? Bytes() : Bytes(data, data + stream.GetCurrentSize());
}

// Float comparison takes -0.0 and 0.0 as equal and a NaN as unequal to itself, so tests that care
// about the stored value compare bits.
uint32_t Bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

} // namespace

TEST(nVXNumericsStream, VectorsAreConsecutiveFloatsInTheStreamsOrder) {
    cKJSerializableStream little(cKJOStream::kLittleEndian);
    little << cVector3f(1, 2, 3);
    EXPECT_EQ(Contents(little),
              (Bytes{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40}));

    cKJSerializableStream big(cKJOStream::kBigEndian);
    // The last component differs from 0 in its sign bit alone, so the final 80 00 00 00 shows that
    // the sign is written.
    big << cVector4f(1, 2, 3, -0.0f);
    EXPECT_EQ(Contents(big), (Bytes{0x3F, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00,
                                    0x80, 0x00, 0x00, 0x00}));

    cVector3f back3(0.0f);
    little >> back3;
    EXPECT_FALSE(little.GetError());
    EXPECT_EQ(back3[2], 3.0f);
    cVector4f back4(0.0f);
    big >> back4;
    EXPECT_EQ(Bits(back4[3]), 0x80000000u);
}

TEST(nVXNumericsStream, QuaternionRoundTripKeepsTheBits) {
    // An ordinary fraction, a negative zero, the smallest denormal and a NaN: any arithmetic or
    // normalising on the way could change one of them.
    const float odd[4] = {std::bit_cast<float>(0x3F3504F3u), -0.0f, std::bit_cast<float>(0x00000001u), NAN};
    cQuaternionf q(cVector4f(odd[0], odd[1], odd[2], odd[3]));
    cKJSerializableStream stream;
    stream << q;
    ASSERT_EQ(stream.GetCurrentSize(), 16u);
    cQuaternionf back(cVector4f(0.0f));
    stream >> back;
    EXPECT_FALSE(stream.GetError());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Bits(back[i]), Bits(q[i])) << i;
    }
}

TEST(nVXNumericsStream, ReadingPastTheEndFailsAndKeepsTheValue) {
    // One float short of each value, and no data at all.
    struct Case {
        const char* name;
        int floatsAvailable;
        int extraBytes;
    };
    const Case kCases[] = {
        {"empty", 0, 0},
        {"one float", 1, 0},
        {"one short", 3, 0},
        {"half a float", 2, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto fill = [&](cKJSerializableStream& stream) {
            // The values start at 100, so a component taken from the stream cannot be mistaken for
            // the -1, 0 or 1 the targets hold beforehand.
            for (int i = 0; i < c.floatsAvailable; ++i) {
                stream.SetFloat32(100.0f + static_cast<float>(i));
            }
            for (int i = 0; i < c.extraBytes; ++i) {
                stream.SetUint8(0x55);
            }
        };
        // Three floats are enough for a cVector3f, so the "one short" case applies to the
        // four-float types only. With "half a float" there are 10 of the 12 bytes needed.
        if (c.floatsAvailable < 3) {
            cKJSerializableStream stream;
            fill(stream);
            cVector3f v(-1.0f);
            stream >> v;
            EXPECT_TRUE(stream.GetError());
            // The read is all or nothing: even where the first float was available, no component
            // may change.
            EXPECT_EQ(v, cVector3f(-1.0f));
        }
        {
            cKJSerializableStream stream;
            fill(stream);
            cVector4f v(-1.0f);
            stream >> v;
            EXPECT_TRUE(stream.GetError());
            EXPECT_EQ(v, cVector4f(-1.0f));
        }
        {
            cKJSerializableStream stream;
            fill(stream);
            cQuaternionf q(cVector4f(0, 0, 0, 1));
            stream >> q;
            EXPECT_TRUE(stream.GetError());
            EXPECT_EQ(Bits(q[0]), 0u);
            EXPECT_EQ(Bits(q[3]), Bits(1.0f));
        }
    }
}
