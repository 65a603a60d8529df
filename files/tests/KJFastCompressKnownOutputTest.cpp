/*
 * Checks that encoderef still writes known streams for generated inputs, once for each value of
 * its search flag. A case's function builds the input, Encode compresses it, and the stream's
 * length and Fnv1a sum are compared with the two records in the table. The generators take their
 * random values from a cSequence, so the number and order of their draws belong to the input: one
 * more draw shifts everything after it. A change to a generator, a seed or a size therefore calls
 * for new records, even when the compressor is untouched.
 */
#include "files/KJFastCompressRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Stored packages and peers read the compressor's streams, and the streams are fixed by their input: any
// change to the search must leave every byte as it was. Each case compresses a generated input with both
// searches and compares the streams' lengths and 64-bit FNV-1a sums with those the writer gave when the
// table was made. The inputs come from a generator of their own, so that they don't change with the
// standard library's distributions.

namespace {

using Bytes = std::vector<uint8_t>;

// A small 64-bit generator (splitmix64) whose sequence is the same everywhere.
class cSequence {
public:
    // The seed is the whole state, so equal seeds give equal sequences.
    explicit cSequence(uint64_t seed) : mState(seed) {}

    uint64_t Next() {
        // Only this sum is stored; the mixing below works on a copy. It wraps modulo 2^64, which
        // unsigned arithmetic allows, and the odd step takes the state through all 64-bit values
        // before one returns.
        uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Gives 0 to bound - 1, so bound must not be 0. The remainder favours low values very
    // slightly, but the table's sums rest on exactly these results; a more even method would
    // change the inputs.
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }

private:
    uint64_t mState;
};

// The XOR has to come before the multiplication, as FNV-1a has it, and the product wraps at 64
// bits. For empty input the start value comes back unchanged.
uint64_t Fnv1a(const Bytes& bytes) {
    uint64_t sum = 0xCBF29CE484222325ull;
    for (const uint8_t byte : bytes) {
        sum = (sum ^ byte) * 0x100000001B3ull;
    }
    return sum;
}

Bytes Zeros(size_t size) {
    return Bytes(size, 0);
}

Bytes Noise(size_t size, uint64_t seed) {
    cSequence sequence(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        // Keeps the top 8 bits of each 64-bit value, so one byte costs one draw.
        byte = static_cast<uint8_t>(sequence.Next() >> 56);
    }
    return bytes;
}

// The last copy may be cut short: a piece of 7 bytes fills 300001 bytes with 42857 copies and its
// first 2 bytes. The piece must not be empty unless size is 0, because its length is the divisor.
Bytes Repeat(const std::string& piece, size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(piece[i % piece.size()]);
    }
    return bytes;
}

// XML property lists: words of skewed frequency, numbers, line ends.
Bytes Text(size_t size, uint64_t seed) {
    static const char* const kWords[] = {"the",       "of",       "and",     "<Property name=\"",
                                         "\"/>\r\n",  "value=\"", "morph",   "texture",
                                         "character", "resource", "package", "<!-- skin tone -->\r\n",
                                         "mesh",      "index",    "record",  "Sim"};
    cSequence sequence(seed);
    std::string text;
    while (text.size() < size) {
        // Lower words far more often than later ones.
        const uint32_t pick = std::min(sequence.Below(16), sequence.Below(16));
        // The smaller of two draws favours the front of the table: word 0 comes up in 31 of 256
        // picks, word 15 in 1. It does not matter which draw is made first, as both have the same
        // bound.
        text += kWords[pick];
        text += sequence.Below(9) == 0 ? ", " : " ";
        // Numbers follow about one word in thirty and bring no space of their own, so the next
        // word is joined to them.
        if (sequence.Below(30) == 0) {
            text += std::to_string(sequence.Below(100000));
        }
    }
    // The loop runs past size by part of a word, so the text is cut to the exact length and may
    // end inside a word.
    return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

// Raw 32-bit ARGB rows of smooth gradients with a little noise and fully clear patches, as textures are
// stored before their compression.
Bytes ArgbGradient(uint32_t width, uint32_t height, uint64_t seed) {
    cSequence sequence(seed);
    // Widening width first makes the whole product a size_t, so it can't overflow in 32 bits.
    Bytes bytes(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* pixel = &bytes[(size_t{y} * width + x) * 4];
            // Patches are 64 pixels wide and 48 high, and those whose column and row numbers add
            // up to a multiple of 7 are clear. In the 64 x 64 input that is rows 0 to 47; only the
            // last 16 have colour.
            const bool clear = ((x / 64) + (y / 48)) % 7 == 0;
            pixel[0] = clear ? 0 : 255;
            // The noise is drawn for coloured pixels only, so moving the clear patches would
            // change the noise as well. The cast keeps the low 8 bits: with a width of 512, x =
            // 511 gives 254, and noise of 2 makes it 256, stored as 0.
            pixel[1] = clear ? 0 : static_cast<uint8_t>((x * 255) / width + sequence.Below(3));
            pixel[2] = clear ? 0 : static_cast<uint8_t>((y * 255) / height);
            // Runs from 64 to 190 at most, since the scaled part stays below 127.
            pixel[3] = clear ? 0 : static_cast<uint8_t>(((x + y) * 127) / (width + height) + 64);
        }
    }
    return bytes;
}

// S3TC blocks of a smoothly shaded surface: colour endpoints (RGB 5:6:5) that drift from block to block,
// index words from a few common patterns, and, for the five-word blocks, an alpha pair and 48 bits of alpha
// indices (all opaque in most blocks).
Bytes DxtBlocks(uint32_t blocksWide, uint32_t blocksHigh, bool withAlpha, uint64_t seed) {
    cSequence sequence(seed);
    static const uint32_t kIndexPatterns[] = {0x00000000, 0x55555555, 0xAAAAAAAA, 0xFFFFFFFF,
                                              0x05AF05AF, 0x1B1B1B1B, 0xE4E4E4E4, 0x50A050A0};
    Bytes bytes;
    bytes.reserve(size_t{blocksWide} * blocksHigh * (withAlpha ? 16 : 8));
    // Writes the low byte first and ignores the bits above the lowest 16, so the result does not
    // depend on the host's byte order.
    const auto push16 = [&](uint32_t value) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    };
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            if (withAlpha) {
                // Alpha goes by patches of 8 x 8 blocks, one diagonal in five not being opaque.
                // Opaque blocks draw nothing here and so repeat the same eight bytes, while the
                // others get a first value of 200 to 239, a second of 0 to 39 and six random
                // bytes.
                const bool opaque = ((bx / 8) + (by / 8)) % 5 != 0;
                bytes.push_back(opaque ? 255 : static_cast<uint8_t>(200 + sequence.Below(40)));
                bytes.push_back(opaque ? 255 : static_cast<uint8_t>(sequence.Below(40)));
                for (int i = 0; i < 6; ++i) {
                    bytes.push_back(opaque ? 0 : static_cast<uint8_t>(sequence.Next()));
                }
            }
            const uint32_t red = (bx * 31) / blocksWide;
            const uint32_t green = (by * 63) / blocksHigh;
            const uint32_t blue = ((bx + by) * 31) / (blocksWide + blocksHigh);
            // Each channel stays within its bits: red and blue reach 30 at most and green 62,
            // because the block numbers are below the divisors.
            const uint32_t first = (red << 11) | (green << 5) | blue;
            // Subtracts only where the result stays above zero. The block at 0, 0 has first = 0,
            // so both of its endpoints are 0.
            const uint32_t second = first > 0x0841 ? first - 0x0841 : first;
            push16(first);
            push16(second);
            // One block in four gets random indices, the rest a pattern from the table. Either way
            // takes two draws, so the choice does not shift the blocks that follow.
            const uint32_t indices = sequence.Below(4) == 0 ? static_cast<uint32_t>(sequence.Next())
                                                            : kIndexPatterns[sequence.Below(8)];
            push16(indices & 0xFFFF);
            push16(indices >> 16);
        }
    }
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Pieces of every kind, with earlier stretches repeated near and beyond the window.
Bytes Mixed(size_t size, uint64_t seed) {
    cSequence sequence(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        // At least one byte, so every round adds something and the loop ends.
        const size_t piece = 1 + sequence.Below(30000);
        Bytes part;
        // Values 5 and 6 both reach the default branch, so two rounds in seven repeat earlier
        // content.
        switch (sequence.Below(7)) {
        case 0:
            part = Text(piece, sequence.Next());
            break;
        case 1:
            part = Noise(piece, sequence.Next());
            break;
        case 2:
            part = Zeros(piece);
            break;
        case 3:
            // Takes the first 1 to 6 bytes of the string as the period, for runs with short match
            // distances.
            part = Repeat(std::string("\x01\x02\x03\x01\x02\x04", 6).substr(0, 1 + sequence.Below(6)), piece);
            break;
        case 4:
            // 32 blocks of 8 bytes make 256 bytes a row, so this many rows always cover the piece;
            // with alpha there are twice as many bytes, and the surplus is cut below.
            part = DxtBlocks(32, 1 + static_cast<uint32_t>(piece / 256), sequence.Below(2) == 0,
                             sequence.Next());
            break;
        default:
            if (!bytes.empty()) {
                // Copies from a random earlier position to the end. The repeat then lies as far
                // back as that stretch is long, which can be a few bytes or far more than the
                // window.
                const size_t from = sequence.Below(static_cast<uint32_t>(bytes.size()));
                part.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
            } else {
                // Reached in the first round only, since bytes has content from then on.
                part = ArgbGradient(64, 1 + static_cast<uint32_t>(piece / 256), sequence.Next());
            }
            break;
        }
        // The minimum lets resize only shorten. A repeated stretch can be shorter than the piece,
        // and would otherwise be padded with zeros.
        part.resize(std::min(part.size(), piece));
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    bytes.resize(size);
    return bytes;
}

struct cStreamSum {
    uint32_t length;
    uint64_t sum;
};

struct Case {
    const char* name;
    // A function and not the bytes themselves, so that the inputs of several hundred thousand
    // bytes and more are built one at a time, when their case runs.
    std::function<Bytes()> input;
    // The record for flag 0; quick holds the one for flag 1.
    cStreamSum full;
    cStreamSum quick;
};

Bytes Encode(const Bytes& in, bool quick) {
    const int32_t flag = quick ? 1 : 0;
    // Room for half as much again plus 1020 bytes, because a stream can be longer than its input:
    // 5000 bytes of noise become 5051. The resize below then cuts the buffer to the length that
    // encoderef returns.
    Bytes out(in.size() * 15 / 10 + 1020);
    out.resize(encoderef(in.data(), static_cast<uint32_t>(in.size()), out.data(), &flag));
    return out;
}

// Prints the sum in the form of a table entry, so the two can be compared directly. The longest
// text takes 35 characters, well within the buffer.
std::string Describe(const cStreamSum& sum) {
    char text[64];
    std::snprintf(text, sizeof(text), "{%u, 0x%016llXull}", sum.length,
                  static_cast<unsigned long long>(sum.sum));
    return text;
}

TEST(cFastCompressKnownOutput, WritesTheSameStreamsAsBefore) {
    // Sizes around the switch to 32-bit tables (65,535 / 65,536) and the window (131,072), up to a few MB.
    const Case kCases[] = {
        {"empty", [] { return Bytes(); }, {6, 0xF9BD092B20C4FAD8ull}, {6, 0xF9BD092B20C4FAD8ull}},
        {"one byte", [] { return Bytes{0x41}; }, {7, 0x252B8248AFA36E9Dull}, {7, 0x252B8248AFA36E9Dull}},
        {"three bytes",
         [] {
             return Bytes{1, 2, 3};
         },
         {9, 0x1FA0B3F3B65C4582ull},
         {9, 0x1FA0B3F3B65C4582ull}},
        {"four equal bytes",
         [] { return Bytes(4, 7); },
         {9, 0x404DBC889752E9BAull},
         {9, 0x404DBC889752E9BAull}},
        {"text 1 KB",
         [] { return Text(1000, 1); },
         {353, 0xD3DE8F7D5B676792ull},
         {366, 0xE9315DD81099AECDull}},
        {"text 65535",
         [] { return Text(65535, 2); },
         {12625, 0x7440CCB8639CF045ull},
         {14338, 0xC8221B7A71C7094Full}},
        {"text 400 KB",
         [] { return Text(400000, 3); },
         {73304, 0xD869C4E2F011D9ABull},
         {83984, 0x31688010FA174B36ull}},
        {"zeros 100", [] { return Zeros(100); }, {11, 0xD95F156ABA20AFFBull}, {11, 0xD95F156ABA20AFFBull}},
        {"zeros 65536",
         [] { return Zeros(65536); },
         {263, 0x7D967C43011C7091ull},
         {263, 0xE91ECEEA116459BCull}},
        {"zeros 2 MB",
         [] { return Zeros(2 * 1024 * 1024); },
         {8170, 0xE2779D43918080DAull},
         {8170, 0x0A6EE17607A72142ull}},
        {"noise 5000",
         [] { return Noise(5000, 4); },
         {5051, 0x6DC09E1AC2DD179Full},
         {5051, 0x6DC09E1AC2DD179Full}},
        {"noise 131072 + 9000",
         [] { return Noise(131072 + 9000, 5); },
         {141323, 0xC3021CDEC04C69A3ull},
         {141323, 0xC3021CDEC04C69A3ull}},
        {"noise repeated past the window",
         [] {
             const Bytes piece = Noise(100000, 6);
             // The second copy starts 140000 bytes after the first, beyond the window of 131072,
             // and has to be stored anew. The third starts 100000 after the second and can be
             // matched, so the stream holds little more than 240000 bytes of the 340000.
             return Concat({piece, Noise(40000, 7), piece, piece});
         },
         {242535, 0x822ED0F4676C4B48ull},
         {242535, 0x822ED0F4676C4B48ull}},
        {"pattern ab",
         [] { return Repeat("ab", 20000); },
         {88, 0xAB95BC10D90D39C3ull},
         {88, 0x11E86C62BFCC22B5ull}},
        {"pattern of 3",
         [] { return Repeat("xyz", 150000); },
         {593, 0xDDDB1A1764388B54ull},
         {593, 0xAD67F222F3F720C4ull}},
        {"pattern of 7",
         [] { return Repeat("Kivos2!", 300001); },
         {1182, 0x11B206D7ACECB668ull},
         {1182, 0xD9F1184371FA7EE0ull}},
        {"pattern of 13 with flips",
         [] {
             Bytes bytes = Repeat("morph target ", 500000);
             cSequence sequence(8);
             for (int i = 0; i < 2000; ++i) {
                 // Each flip breaks the period at one place, so matches end there and have to be
                 // found again. A place drawn twice gets its old value back.
                 bytes[sequence.Below(static_cast<uint32_t>(bytes.size()))] ^= 0x20;
             }
             return bytes;
         },
         {7115, 0xB7C45A8ACB9D5F15ull},
         {7807, 0x7F976A7209681DF3ull}},
        {"argb gradient 64 x 64",
         [] { return ArgbGradient(64, 64, 9); },
         {4188, 0x60BCEEE963F25D1Aull},
         {4188, 0xA75A978D010A7771ull}},
        {"argb gradient 512 x 512",
         [] { return ArgbGradient(512, 512, 10); },
         {426563, 0xA6F9C201E1053C47ull},
         {503318, 0xE9C93BDE34BC10F6ull}},
        {"dxt1 256 x 256",
         [] { return DxtBlocks(64, 64, false, 11); },
         {23709, 0x5C5F6662BC92E843ull},
         {24210, 0xB94098DFADF85456ull}},
        {"dxt5 1024 x 1024",
         [] { return DxtBlocks(256, 256, true, 12); },
         {408129, 0xCA2D1E67190124B3ull},
         {432877, 0x289989B0DE39A017ull}},
        {"dxt5 with mip chain",
         [] {
             Bytes bytes;
             // Halving an unsigned 1 gives 0, which ends the loop after the nine levels from 256
             // down to 1. The side is also added to the seed, so the levels do not share a
             // sequence.
             for (uint32_t side = 256; side >= 1; side /= 2) {
                 const Bytes level = DxtBlocks(side, side, true, 13 + side);
                 bytes.insert(bytes.end(), level.begin(), level.end());
             }
             return bytes;
         },
         {571090, 0xCB73FDE0CE6268FDull},
         {601874, 0x19E32DF4262A537Eull}},
        {"mixed 60 KB",
         [] { return Mixed(60000, 14); },
         {21465, 0xBE150542F6DCC2EFull},
         {21466, 0x92DFC98BB7845DD6ull}},
        {"mixed 3 MB",
         [] { return Mixed(3 * 1024 * 1024, 15); },
         {1148363, 0x7CFC94A7A65A24A9ull},
         {1172055, 0xAAD1DAC1CDD9F9F9ull}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Built once per case, so both searches compress the same bytes.
        const Bytes in = c.input();
        for (const bool quick : {false, true}) {
            SCOPED_TRACE(quick ? "quick search" : "full search");
            const Bytes stream = Encode(in, quick);
            // Even the empty input gives a stream of 6 bytes, so a shorter one means that the call
            // failed; the test stops there.
            ASSERT_GE(stream.size(), 6u);
            const cStreamSum got = {static_cast<uint32_t>(stream.size()), Fnv1a(stream)};
            const cStreamSum& want = quick ? c.quick : c.full;
            // Length and sum are checked as one, so a mismatch gives a single message that shows
            // both records in full.
            EXPECT_TRUE(got.length == want.length && got.sum == want.sum)
                << "stream " << Describe(got) << ", known " << Describe(want);
        }
    }
}

} // namespace
