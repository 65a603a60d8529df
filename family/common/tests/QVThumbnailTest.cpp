/*
 * Tests thumbnails stored as JPEG with their alpha carried in additional APP0 segments tagged
 * "ALFA". The first tests cover the parts: the run-length encoder and decoder for alpha values,
 * and the search for the place where the segments go. The later ones encode a buffer into a memory
 * record, inspect the bytes, and decode them back into a buffer of a requested colour type.
 * Because JPEG colours are lossy, those round trips compare alpha exactly and colour loosely or
 * not at all.
 */
#include "family/common/QVThumbnail.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "family/common/internal/QVThumbnailAlpha.h"
#include "framework/KJAutoRefCount.h"
#include "imagelib/VXPixov.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace {

using nQVCommon::cRunLengthDecoder;
using nQVCommon::cRunLengthEncoder;

// Finish has to follow the last Add and precede Output, since the encoder cannot know by itself
// that no further value will extend the current packet.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& alphas) {
    cRunLengthEncoder encoder;
    for (uint8_t alpha : alphas) {
        encoder.Add(alpha);
    }
    encoder.Finish();
    return encoder.Output();
}

// Gives 0, 1, 0, 1 and so on. No two neighbours are equal, so the encoder finds no runs and must
// use literal packets.
std::vector<uint8_t> Alternating(size_t count) {
    std::vector<uint8_t> values(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = static_cast<uint8_t>(i & 1);
    }
    return values;
}

TEST(QVThumbnailAlpha, PacketsOfTheEncoder) {
    struct Case {
        const char* name;
        std::vector<uint8_t> alphas;
        std::vector<uint8_t> packets;
    };
    std::vector<uint8_t> run130(130, 9);
    std::vector<uint8_t> packets130 = {0x80, 9, 0x00, 9};
    // A header below 0x80 is followed by header + 1 literal values; one from 0x80 up repeats the
    // next byte 257 - header times. So 0xFE means three copies, 0xFF two and 0x80 the longest run,
    // 129. A run of 130 therefore needs a second packet for its last value.
    const Case cases[] = {
        {"three opaque then clear", {255, 255, 255, 0}, {0xFE, 0xFF, 0x00, 0x00}},
        {"two clear", {0, 0}, {0xFF, 0x00}},
        {"one pixel", {10}, {0x00, 0x0A}},
        {"129 equal", std::vector<uint8_t>(129, 7), {0x80, 7}},
        {"130 equal", run130, packets130},
        {"literal then run", {1, 2, 3, 3, 3}, {0x01, 1, 2, 0xFE, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.alphas), c.packets);
    }
    const std::vector<uint8_t> alternating = Encode(Alternating(200));
    // 200 literals take three packets: 0x7F with 128 values (bytes 0 to 128), 0x46 with 71 values
    // (129 to 200) and 0x00 with the last one (201 and 202), which makes 203 bytes.
    ASSERT_EQ(alternating.size(), 203u);
    EXPECT_EQ(alternating[0], 0x7F);
    EXPECT_EQ(alternating[129], 0x46);
    EXPECT_EQ(alternating[201], 0x00);
    EXPECT_EQ(alternating[202], 1);
}

TEST(QVThumbnailAlpha, DecoderGivesTheValuesBackAndOpaqueBeyond) {
    std::vector<uint8_t> values;
    for (int i = 0; i < 1000; ++i) {
        // Mixes runs and literals: most values stay the same within a block of 50, but each
        // seventh one is the index cut to a byte. For example, 51 to 55 give 13 and 56 gives 56.
        values.push_back(static_cast<uint8_t>(i % 7 == 0 ? i : (i / 50) * 13));
    }
    for (const std::vector<uint8_t>& original : {values, Alternating(300), std::vector<uint8_t>(400, 0)}) {
        const std::vector<uint8_t> stream = Encode(original);
        cRunLengthDecoder decoder(stream);
        std::vector<uint8_t> back;
        for (size_t i = 0; i < original.size(); ++i) {
            back.push_back(decoder.Next());
        }
        EXPECT_EQ(back, original);
        // One call past the end of the stream, where the decoder must answer opaque.
        EXPECT_EQ(decoder.Next(), 255);
    }
    // A packet cut short and an empty stream give opaque values, never a read past the data.
    const std::vector<uint8_t> cut = {0x05, 1, 2};
    // The header 0x05 promises six literals but only two follow, so the third call already runs
    // out of data.
    cRunLengthDecoder partial(cut);
    EXPECT_EQ(partial.Next(), 1);
    EXPECT_EQ(partial.Next(), 2);
    EXPECT_EQ(partial.Next(), 255);
    const std::vector<uint8_t> empty;
    cRunLengthDecoder none(empty);
    EXPECT_EQ(none.Next(), 255);
}

TEST(QVThumbnailAlpha, InsertionPointFollowsTheFirstAPP0) {
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xDB, 0x00};
    // The APP0 marker is at offset 2 and its length of 4 counts the length field but not the
    // marker, so the segment ends at 2 + 2 + 4 = 8.
    EXPECT_EQ(nQVCommon::FindAlphaInsertionPoint(jpeg), 8u);
    const std::vector<uint8_t> noApp0 = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9};
    // Without an APP0 segment the function returns the size of the data, which stands for "no
    // place found".
    EXPECT_EQ(nQVCommon::FindAlphaInsertionPoint(noApp0), noApp0.size());
}

cKJAutoRefCount<cVXBuffer> MakeBuffer(uint32_t width, uint32_t height, int32_t type) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    const cVXBufferColorType colorType{static_cast<cVXBufferColorType::eColorType>(type),
                                       cVXBufferColorType::StandardDepth(type)};
    // An ASSERT cannot be used in a function that returns a value, so a failed Init is recorded
    // and the buffer is still returned.
    EXPECT_TRUE(buffer->Init(width, height, colorType));
    return buffer;
}

// Steps by the buffer's stride in bytes rather than width times pixel size, because rows may be
// padded. T must match the pixel size of the buffer's type.
template <typename T> T* Row(cIVXBuffer* buffer, uint32_t y) {
    return reinterpret_cast<T*>(static_cast<uint8_t*>(buffer->GetColorSurfaceBits()) +
                                static_cast<size_t>(buffer->GetColorSurfaceStride()) * y);
}

// The data of every "ALFA" segment in file order, and their positions.
std::vector<size_t> AlphaSegments(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* data = nullptr) {
    std::vector<size_t> found;
    // Tries each byte offset instead of walking from segment to segment. The bound leaves room for
    // the marker, the length and the tag, eight bytes in all.
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xE0 && std::memcmp(&bytes[i + 4], "ALFA", 4) == 0) {
            found.push_back(i);
            // The big-endian length covers itself, the tag and the data but not the marker, so the
            // segment ends at i + 2 + length. Four data bytes give a length of 10.
            const size_t length = bytes[i + 2] << 8 | bytes[i + 3];
            if (data != nullptr) {
                data->insert(data->end(), bytes.begin() + static_cast<long>(i) + 8,
                             bytes.begin() + static_cast<long>(i + 2 + length));
            }
        }
    }
    return found;
}

std::string Djpeg(const std::vector<uint8_t>& bytes, int& status) {
    char pattern[] = "/tmp/thumbXXXXXX";
    const int fd = mkstemp(pattern);
    EXPECT_GE(fd, 0);
    // mkstemp is needed only to reserve a unique name; the file is reopened by that name for
    // writing. The test needs a writable /tmp.
    close(fd);
    std::ofstream(pattern, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string output;
    FILE* pipe = popen((std::string("djpeg -pnm '") + pattern + "' 2>/dev/null").c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof(chunk), pipe)) > 0) {
        // The image is binary and may contain zero bytes, so the chunk is appended with its
        // length.
        output.append(chunk, got);
    }
    // pclose waits for the command to end, so the input file is removed only afterwards. If djpeg
    // is not installed the shell's failure status arrives here.
    status = pclose(pipe);
    std::remove(pattern);
    return output;
}

TEST(QVThumbnail, EncodesAlphaBesideTheJpegAndDecodesItBack) {
    cKJAutoRefCount<cVXBuffer> buffer = MakeBuffer(4, 1, 9);
    // The top byte is alpha: three opaque pixels and a clear one, the first row of the packet
    // table above, so the same four bytes are expected in the segment.
    const uint32_t pixels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0x00A0B0C0};
    std::memcpy(Row<uint32_t>(buffer, 0), pixels, sizeof(pixels));
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    ASSERT_TRUE(nQVCommon::QVEncodeThumbnail(record, buffer));
    const std::vector<uint8_t>& bytes = record->GetBytes();
    ASSERT_GT(bytes.size(), 20u);
    ASSERT_EQ(bytes[2], 0xFF);
    ASSERT_EQ(bytes[3], 0xE0);
    // The first APP0's length field starts at offset 4 and counts itself, so adding it to 4 gives
    // the first byte after the segment.
    const size_t afterApp0 = 4 + (bytes[4] << 8 | bytes[5]);
    std::vector<uint8_t> alpha;
    EXPECT_EQ(AlphaSegments(bytes, &alpha), (std::vector<size_t>{afterApp0}));
    EXPECT_EQ(alpha, (std::vector<uint8_t>{0xFE, 0xFF, 0x00, 0x00}));

    // Other readers see a plain JPEG.
    int status = -1;
    const std::string image = Djpeg(bytes, status);
    EXPECT_EQ(status, 0) << "djpeg (libjpeg-turbo-progs) must read the thumbnail";
    // The header of a binary colour PNM: 4 by 1 pixels with a maximum of 255. Only the header is
    // compared, since the pixels are lossy.
    EXPECT_EQ(image.rfind("P6\n4 1\n255\n", 0), 0u);

    record->SeekAbsolute(0);
    cKJAutoRefCount<cVXBuffer> back(new cVXBuffer());
    ASSERT_TRUE(nQVCommon::QVDecodeThumbnail(record, back, 9));
    ASSERT_EQ(back->Width(), 4u);
    EXPECT_EQ(Row<uint32_t>(back, 0)[0] >> 24, 0xFFu);
    EXPECT_EQ(Row<uint32_t>(back, 0)[3] >> 24, 0x00u);
}

TEST(QVThumbnail, FourBitAlphaTravelsAsEightBits) {
    cKJAutoRefCount<cVXBuffer> buffer = MakeBuffer(3, 2, 7);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 3; ++x) {
            // The top four bits are alpha, here 0xA. Widened to eight bits that is 0xA * 17 = 170.
            Row<uint16_t>(buffer, y)[x] = static_cast<uint16_t>(0xA000 | 0x0888);
        }
    }
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    ASSERT_TRUE(nQVCommon::QVEncodeThumbnail(record, buffer));
    std::vector<uint8_t> alpha;
    AlphaSegments(record->GetBytes(), &alpha);
    // 0xFB stands for 257 - 251 = 6 copies, so one run covers both rows of three pixels.
    EXPECT_EQ(alpha, (std::vector<uint8_t>{0xFB, 170}));
    cKJAutoRefCount<cVXBuffer> back(new cVXBuffer());
    ASSERT_TRUE(nQVCommon::QVDecodeThumbnail(record, back, 7));
    for (uint32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(Row<uint16_t>(back, 1)[x] >> 12, 0xA);
    }
}

TEST(QVThumbnail, LongAlphaStreamsSplitIntoConsecutiveSegments) {
    const uint32_t width = 300;
    const uint32_t height = 250;
    cKJAutoRefCount<cVXBuffer> buffer = MakeBuffer(width, height, 9);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // A checkerboard leaves almost no equal neighbours to compress. The 75000 alpha values
            // therefore stay above the 65529 data bytes that one segment can hold beside its
            // length and tag.
            Row<uint32_t>(buffer, y)[x] = ((x + y) & 1 ? 0xFFu : 0x10u) << 24 | 0x808080;
        }
    }
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    ASSERT_TRUE(nQVCommon::QVEncodeThumbnail(record, buffer));
    const std::vector<uint8_t>& bytes = record->GetBytes();
    std::vector<uint8_t> alpha;
    const std::vector<size_t> segments = AlphaSegments(bytes, &alpha);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ((bytes[segments[0] + 2] << 8 | bytes[segments[0] + 3]), 65535);
    // The second segment must start right where the first ends: two marker bytes plus the largest
    // length that 16 bits can express.
    EXPECT_EQ(segments[1], segments[0] + 2 + 65535);
    const size_t second = segments[1];
    const size_t secondEnd = second + 2 + (bytes[second + 2] << 8 | bytes[second + 3]);
    EXPECT_EQ(bytes[secondEnd], 0xFF);
    // Another marker follows the second segment, and it is not a further APP0, so the alpha data
    // ends there.
    EXPECT_NE(bytes[secondEnd + 1], 0xE0);
    cKJAutoRefCount<cVXBuffer> back(new cVXBuffer());
    ASSERT_TRUE(nQVCommon::QVDecodeThumbnail(record, back, 9));
    // Samples the first, a middle and the last row at both edges. The later rows depend on the
    // decoder having joined the two segments correctly.
    for (uint32_t y : {0u, 125u, 249u}) {
        for (uint32_t x : {0u, 1u, 298u, 299u}) {
            EXPECT_EQ(Row<uint32_t>(back, y)[x] >> 24, (x + y) & 1 ? 0xFFu : 0x10u) << x << "," << y;
        }
    }
}

TEST(QVThumbnail, BuffersWithoutAlphaAndPlainImages) {
    cKJAutoRefCount<cVXBuffer> colour = MakeBuffer(8, 8, 5);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            Row<uint16_t>(colour, y)[x] = 0xF800;
        }
    }
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    ASSERT_TRUE(nQVCommon::QVEncodeThumbnail(record, colour));
    EXPECT_TRUE(AlphaSegments(record->GetBytes()).empty());
    // Read into a buffer with alpha, the pixels are opaque.
    for (int32_t type : {9, 7}) {
        cKJAutoRefCount<cVXBuffer> back(new cVXBuffer());
        ASSERT_TRUE(nQVCommon::QVDecodeThumbnail(record, back, type));
        if (type == 9) {
            EXPECT_EQ(Row<uint32_t>(back, 7)[7] >> 24, 0xFFu);
        } else {
            EXPECT_EQ(Row<uint16_t>(back, 7)[7] >> 12, 0xF);
        }
    }
    // Into a 5:6:5 buffer only the colours load.
    cKJAutoRefCount<cVXBuffer> plain(new cVXBuffer());
    ASSERT_TRUE(nQVCommon::QVDecodeThumbnail(record, plain, 5));
    // Pure red is 31 in the five red bits; 30 is allowed because JPEG may shift it slightly.
    EXPECT_GE(Row<uint16_t>(plain, 3)[3] >> 11, 30);

    // Too little alpha data: the pixels it does not reach are opaque.
    cKJAutoRefCount<cVXBuffer> clear = MakeBuffer(4, 4, 9);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            Row<uint32_t>(clear, y)[x] = 0x00336699;
        }
    }
    cKJAutoRefCount<cVXMemoryRecord> shortRecord(new cVXMemoryRecord());
    ASSERT_TRUE(nQVCommon::QVEncodeThumbnail(shortRecord, clear));
    std::vector<uint8_t> bytes = shortRecord->GetBytes();
    const std::vector<size_t> segments = AlphaSegments(bytes);
    ASSERT_EQ(segments.size(), 1u);
    // The one packet (16 clear pixels) becomes a run of 3.
    ASSERT_EQ(bytes[segments[0] + 8], 0xF1);
    // 0xF1 is a run of 257 - 241 = 16. Changing it to 0xFE leaves a run of 3 while the segment
    // keeps its length, so the file stays well formed but 13 pixels have no alpha.
    bytes[segments[0] + 8] = 0xFE;
    shortRecord->SetBytes(bytes);
    cKJAutoRefCount<cVXBuffer> partly(new cVXBuffer());
    ASSERT_TRUE(nQVCommon::QVDecodeThumbnail(shortRecord, partly, 9));
    EXPECT_EQ(Row<uint32_t>(partly, 0)[2] >> 24, 0u);
    // Pixel 3 of the first row is the first one beyond the shortened run.
    EXPECT_EQ(Row<uint32_t>(partly, 0)[3] >> 24, 0xFFu);
    EXPECT_EQ(Row<uint32_t>(partly, 3)[3] >> 24, 0xFFu);
}

TEST(QVThumbnail, OtherImagesLoadWithoutAlpha) {
    cKJAutoRefCount<cVXBuffer> buffer = MakeBuffer(3, 3, 9);
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 3; ++x) {
            Row<uint32_t>(buffer, y)[x] = 0x40112233;
        }
    }
    cKJAutoRefCount<cVXPixovFactory> factory(new cVXPixovFactory());
    cKJAutoRefCount<cVXMemoryRecord> png(new cVXMemoryRecord());
    ASSERT_TRUE(factory->SaveToSerialRecord(png, 4, buffer, 100));
    cKJAutoRefCount<cVXBuffer> back(new cVXBuffer());
    ASSERT_TRUE(nQVCommon::QVDecodeThumbnail(png, back, 9));
    // This image is stored without loss and holds its own alpha, so the whole pixel can be
    // compared, including the 0x40.
    EXPECT_EQ(Row<uint32_t>(back, 2)[2], 0x40112233u);
    // Forty equal bytes form no image, so decoding must report failure.
    cKJAutoRefCount<cVXMemoryRecord> junk(new cVXMemoryRecord(std::vector<uint8_t>(40, 0x33)));
    EXPECT_FALSE(nQVCommon::QVDecodeThumbnail(junk, back, 9));
    EXPECT_FALSE(nQVCommon::QVEncodeThumbnail(png, MakeBuffer(2, 2, 2))); // 8-bit buffers cannot be saved
}

} // namespace
