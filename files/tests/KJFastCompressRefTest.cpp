#include "files/KJFastCompressRef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "files/tests/KJFastCompressTestSupport.h"
#include "testing/VXTestData.h"

using namespace nKJFastCompressTest;

namespace {

const int32_t kFullSearch = 0;
const int32_t kQuickSearch = 1;

Bytes Encode(const Bytes& in, int32_t quick) {
    Bytes out(in.size() * 15 / 10 + 1020);
    const uint32_t written = encoderef(in.data(), static_cast<uint32_t>(in.size()), out.data(), &quick);
    out.resize(written);
    return out;
}

Bytes Repeat(const std::string& piece, size_t size) {
    Bytes bytes;
    while (bytes.size() < size) {
        bytes.push_back(static_cast<uint8_t>(piece[bytes.size() % piece.size()]));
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

// Bytes in which no three-byte sequence occurs twice and none of 'W' to 'Z' occurs, so nothing in them can
// be matched, even next to those letters.
Bytes Unmatchable(size_t size) {
    std::mt19937 random(99);
    Bytes bytes;
    std::vector<bool> seen(1 << 24);
    while (bytes.size() < size) {
        const auto byte = static_cast<uint8_t>(random());
        if (byte >= 'W' && byte <= 'Z') {
            continue;
        }
        if (bytes.size() >= 2) {
            const size_t key = (size_t{bytes[bytes.size() - 2]} << 16) | (size_t{bytes.back()} << 8) | byte;
            if (seen[key]) {
                continue;
            }
            seen[key] = true;
        }
        bytes.push_back(byte);
    }
    return bytes;
}

// Literal runs as the writer puts them out: runs of up to 112 bytes while more than three are pending.
Bytes LiteralRuns(const Bytes& literals) {
    Bytes out;
    size_t next = 0;
    while (literals.size() - next > 3) {
        const size_t run = std::min<size_t>((literals.size() - next) / 4 * 4, 112);
        out.push_back(static_cast<uint8_t>(0xDF + run / 4));
        out.insert(out.end(), literals.begin() + next, literals.begin() + next + run);
        next += run;
    }
    return out;
}

} // namespace

TEST(encoderef, WritesTheDocumentedStreams) {
    Bytes ascending(117);
    for (size_t i = 0; i < ascending.size(); ++i) {
        ascending[i] = static_cast<uint8_t>(i);
    }
    Bytes ascendingStream = {0x10, 0xFB, 0x00, 0x00, 0x75, 0xFB};
    ascendingStream.insert(ascendingStream.end(), ascending.begin(), ascending.begin() + 112);
    ascendingStream.push_back(0xE0);
    ascendingStream.insert(ascendingStream.end(), ascending.begin() + 112, ascending.begin() + 116);
    ascendingStream.push_back(0xFD);
    ascendingStream.push_back(0x74);

    struct Case {
        const char* name;
        Bytes in;
        Bytes stream;
    };
    const Case kCases[] = {
        {"empty", {}, {0x10, 0xFB, 0x00, 0x00, 0x00, 0xFC}},
        {"one byte", {0x41}, {0x10, 0xFB, 0x00, 0x00, 0x01, 0xFD, 0x41}},
        {"three bytes", {1, 2, 3}, {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 1, 2, 3}},
        {"three equal bytes", {7, 7, 7}, {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 7, 7, 7}},
        {"five 'a'", Bytes(5, 0x61), {0x10, 0xFB, 0x00, 0x00, 0x05, 0x05, 0x00, 0x61, 0xFC}},
        {"117 ascending bytes", ascending, ascendingStream},
        {"600 bytes of 'abc'",
         Repeat("abc", 600),
         {0x10, 0xFB, 0x00, 0x02, 0x58, 0xCB, 0x00, 0x02, 0x50, 'a', 'b', 'c', 0xFC}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.in, kFullSearch), c.stream);
        EXPECT_EQ(Encode(c.in, kQuickSearch), c.stream);
    }
}

TEST(encoderef, TakesAFarMatchOnlyWhenItSavesAByte) {
    // The same bytes 2,000 apart: three of them cost as much as a 3-byte command, four save one.
    const Bytes filler = Unmatchable(1997);
    const Bytes three = Concat({{'X', 'Y', 'Z'}, filler, {'X', 'Y', 'Z'}});
    Bytes threeStream = {0x10, 0xFB, 0x00, 0x07, 0xD3};
    const Bytes threeRuns = LiteralRuns(Bytes(three.begin(), three.end() - 3));
    threeStream.insert(threeStream.end(), threeRuns.begin(), threeRuns.end());
    threeStream.push_back(0xFF);
    threeStream.insert(threeStream.end(), three.end() - 3, three.end());
    EXPECT_EQ(Encode(three, kFullSearch), threeStream);

    const Bytes filler4(filler.begin(), filler.end() - 1);
    const Bytes four = Concat({{'W', 'X', 'Y', 'Z'}, filler4, {'W', 'X', 'Y', 'Z'}});
    Bytes fourStream = {0x10, 0xFB, 0x00, 0x07, 0xD4};
    const Bytes fourRuns = LiteralRuns(Bytes(four.begin(), four.end() - 4));
    fourStream.insert(fourStream.end(), fourRuns.begin(), fourRuns.end());
    // 3-byte form: length 4, distance 2,000 stored as 1,999.
    fourStream.insert(fourStream.end(), {0x80, 0x07, 0xCF, 0xFC});
    EXPECT_EQ(Encode(four, kFullSearch), fourStream);
}

TEST(encoderef, RefusesInputsTheHeaderCannotDescribe) {
    const Bytes in(16777216, 0);
    Bytes out(64, 0xEE);
    const int32_t quick = 1;
    EXPECT_EQ(encoderef(in.data(), static_cast<uint32_t>(in.size()), out.data(), &quick), 0u);
    EXPECT_EQ(out, Bytes(64, 0xEE));
}

TEST(encoderef, AnyNonZeroQuickFlagSelectsTheQuickSearch) {
    // A long run entered once per match in the quick search, at every position in the full one.
    std::mt19937 random(5);
    const Bytes in = Concat({Runs(random, 50000), Text(random, 50000), Runs(random, 50000)});
    const Bytes quick = Encode(in, kQuickSearch);
    ASSERT_NE(quick, Encode(in, kFullSearch));
    EXPECT_EQ(Encode(in, 6), quick);
    Bytes out(in.size() * 2);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + encoderef(in.data(), 150000, out.data(), nullptr)),
              Encode(in, kFullSearch));
}

// Every kind of data, each in many sizes, compared byte for byte with a plain walk of the whole hash chain
// where that stays affordable, and expanded again by the reader.
class cFastCompressRoundTrip : public ::testing::TestWithParam<eKind> {};

TEST_P(cFastCompressRoundTrip, MatchesThePlainSearchAndExpandsBack) {
    std::mt19937 random(static_cast<uint32_t>(GetParam()) + 1);
    std::uniform_real_distribution<double> logSize(0.0, std::log(65536.0));
    for (int i = 0; i < 167; ++i) {
        // Mostly small inputs, some tiny, both sides of 64 KiB (where the search tables widen), one just past
        // the window, a few of up to 2 MB that reach far past it.
        size_t size = static_cast<size_t>(std::exp(logSize(random))) - 1;
        if (i < 8) {
            size = static_cast<size_t>(i);
        } else if (i == 8 || i == 9) {
            size = 65535 + static_cast<size_t>(i - 8);
        } else if (i == 10) {
            size = 131072 + 9000;
        } else if (i % 50 == 49) {
            size = i == 149 ? 2 * 1024 * 1024 : 150000 + random() % 400000;
        }
        const Bytes in = Generate(GetParam(), random, size);
        for (const int32_t quick : {kFullSearch, kQuickSearch}) {
            SCOPED_TRACE(::testing::Message() << "input " << i << ", " << size << " bytes, quick " << quick);
            const Bytes stream = Encode(in, quick);
            ASSERT_GT(stream.size(), 5u);
            if (size <= 70000 || i == 10 || (GetParam() == eKind::kRandom && size <= 600000)) {
                ASSERT_EQ(stream, ReferenceStream(in, quick != 0));
            }
            Bytes back(in.size() + 1, 0xA5);
            uint32_t consumed = 0;
            ASSERT_EQ(decoderef(stream.data(), static_cast<uint32_t>(stream.size()), &consumed, back.data(),
                                static_cast<uint32_t>(in.size())),
                      static_cast<int32_t>(in.size()));
            EXPECT_EQ(consumed, stream.size());
            EXPECT_EQ(back.back(), 0xA5);
            back.pop_back();
            ASSERT_EQ(back, in);
        }
    }
}

std::string KindName(const ::testing::TestParamInfo<eKind>& info) {
    static const char* const kNames[] = {"Random", "Text", "Runs", "Floats", "Pixels", "Mixed"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, cFastCompressRoundTrip,
                         ::testing::Values(eKind::kRandom, eKind::kText, eKind::kRuns, eKind::kFloats,
                                           eKind::kPixels, eKind::kMixed),
                         KindName);

TEST(encoderef, MatchesThePlainSearchWhereLongRepeatsComeAndGo) {
    // The full search over a long input stops keeping its longest-piece chain through stretches whose
    // matches stay short and starts it again when long repeats come back: here twice each way, with the
    // chain back in use a window after each start.
    std::mt19937 random(11);
    const Bytes in = Concat({Pixels(random, 80000), RandomBytes(random, 20000), Text(random, 250000),
                             Pixels(random, 60000), Text(random, 200000)});
    EXPECT_EQ(Encode(in, kFullSearch), ReferenceStream(in, false));
    EXPECT_EQ(Encode(in, kQuickSearch), ReferenceStream(in, true));
}

TEST(encoderef, MatchesThePlainSearchOnFoundInputs) {
    // Inputs the fuzzer once found to differ, kept as they were found.
    for (const char* name : {"collision-next-to-run.bin"}) {
        SCOPED_TRACE(name);
        std::ifstream file(vx::testing::DataPath(std::string("fastcompress/") + name), std::ios::binary);
        ASSERT_TRUE(file);
        const Bytes in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(in.empty());
        EXPECT_EQ(Encode(in, kFullSearch), ReferenceStream(in, false));
        EXPECT_EQ(Encode(in, kQuickSearch), ReferenceStream(in, true));
    }
}

TEST(decoderef, NeedsRoomForTheWholeOutput) {
    std::mt19937 random(3);
    const Bytes in = Text(random, 5000);
    const Bytes stream = Encode(in, kFullSearch);
    Bytes out(in.size());
    uint32_t consumed = 7;
    EXPECT_EQ(decoderef(stream.data(), static_cast<uint32_t>(stream.size()), &consumed, out.data(), 4999),
              -1);
    EXPECT_EQ(consumed, 7u);
    EXPECT_EQ(decoderef(stream.data(), static_cast<uint32_t>(stream.size()), &consumed, out.data(), 5000),
              5000);
    EXPECT_EQ(consumed, stream.size());
    EXPECT_EQ(out, in);
}

TEST(decoderef, ReadsTheLongHeader) {
    // Flags 0x11: three bytes of their own before the length.
    const Bytes stream = {0x11, 0xFB, 0xAA, 0xBB, 0xCC, 0x00, 0x00, 0x05, 0x05, 0x00, 0x61, 0xFC, 0x99};
    Bytes out(5);
    uint32_t consumed = 0;
    EXPECT_EQ(decoderef(stream.data(), static_cast<uint32_t>(stream.size()), &consumed, out.data(), 5), 5);
    EXPECT_EQ(consumed, 12u);
    EXPECT_EQ(out, Bytes(5, 0x61));
}

TEST(decoderef, FailsOnDamagedStreams) {
    // "abcabcabcXY" written by hand: three literals with a copy of 6 from 3 back, then the end command with
    // two literals.
    const Bytes good = {0x10, 0xFB, 0x00, 0x00, 0x0B, 0x0F, 0x02, 'a', 'b', 'c', 0xFE, 'X', 'Y'};
    struct Case {
        const char* name;
        Bytes stream;
    };
    std::vector<Case> cases = {
        {"header only", {0x10, 0xFB, 0x00, 0x00, 0x0B}},
        {"short header", {0x10, 0xFB, 0x00}},
        {"long header cut", {0x11, 0xFB, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"copy before the start", {0x10, 0xFB, 0x00, 0x00, 0x06, 0x00, 0x00, 0xFF, 1, 2, 3}},
        {"copy reaching one byte too far", {0x10, 0xFB, 0x00, 0x00, 0x06, 0x03, 0x03, 1, 2, 3, 0xFC}},
        {"far copy before the start", {0x10, 0xFB, 0x00, 0x00, 0x08, 0xD3, 0xFF, 0xFF, 0x00, 1, 2, 3, 0xFC}},
        {"more output than declared",
         {0x10, 0xFB, 0x00, 0x00, 0x0A, 0x0F, 0x02, 'a', 'b', 'c', 0xFE, 'X', 'Y'}},
        {"less output than declared",
         {0x10, 0xFB, 0x00, 0x00, 0x0C, 0x0F, 0x02, 'a', 'b', 'c', 0xFE, 'X', 'Y'}},
        {"literal run past the end", {0x10, 0xFB, 0x00, 0x00, 0x08, 0xE1, 1, 2, 3, 4, 5, 6, 7}},
        {"no end command", {0x10, 0xFB, 0x00, 0x00, 0x04, 0xE0, 1, 2, 3, 4}},
        {"end literals missing", {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 1, 2}},
        {"long copy longer than declared", {0x10, 0xFB, 0x00, 0x01, 0x00, 0xCD, 0x00, 0x00, 0xFF, 7, 0xFC}},
    };
    // The same mistake in the middle of a long stream, where the reader takes its quick path.
    Bytes midway = {0x10, 0xFB, 0x00, 0x0B, 0xB8};
    for (int run = 0; run < 12; ++run) {
        midway.push_back(0xFB);
        midway.insert(midway.end(), 112, static_cast<uint8_t>(run));
    }
    // 4-byte form: length 1,000, distance 4,000, with 1,344 bytes written so far.
    midway.insert(midway.end(), {0xCC, 0x0F, 0x9F, 0xE3});
    for (int run = 0; run < 6; ++run) {
        midway.push_back(0xFB);
        midway.insert(midway.end(), 112, 0x33);
    }
    midway.push_back(0xFC);
    cases.push_back({"copy before the start, midway", midway});
    for (size_t cut = 0; cut < good.size(); ++cut) {
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " (" << c.stream.size() << " bytes)");
        // Exactly sized copies, so the sanitizer sees any read or write outside them.
        std::vector<uint8_t> stream(c.stream);
        std::unique_ptr<uint8_t[]> out(new uint8_t[4096]);
        uint32_t consumed = 12345;
        EXPECT_EQ(decoderef(stream.data(), static_cast<uint32_t>(stream.size()), &consumed, out.get(), 4096),
                  -1);
        EXPECT_EQ(consumed, 12345u);
    }
    Bytes out(11);
    EXPECT_EQ(decoderef(good.data(), static_cast<uint32_t>(good.size()), nullptr, out.data(), 11), 11);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcabcabcXY");
}

TEST(decoderef, WritesNothingPastTheDeclaredLength) {
    // A stream that claims 9 bytes but copies on to 40 must fail without touching the rest of the buffer.
    const Bytes stream = {0x10, 0xFB, 0x00, 0x00, 0x09, 0x80 | 33, 0xC0 | 0x00, 0x02, 'a', 'b', 'c', 0xFC};
    Bytes out(64, 0x5A);
    EXPECT_EQ(decoderef(stream.data(), static_cast<uint32_t>(stream.size()), nullptr, out.data(), 64), -1);
    EXPECT_EQ(Bytes(out.begin() + 9, out.end()), Bytes(55, 0x5A));
}

TEST(decoderef, ExpandsEveryCommandFormWithEveryLiteralCount) {
    // Streams written command by command, with the output each command means worked out byte by byte:
    // every copy form with 0 to 3 literals, short and long copies from near and far, literal runs between
    // them. Long streams keep the reader in its quick path for all but the last commands.
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        Bytes commands;
        Bytes expected;
        auto literals = [&](uint32_t count) {
            for (uint32_t i = 0; i < count; ++i) {
                const auto byte = static_cast<uint8_t>(random());
                commands.push_back(byte);
                expected.push_back(byte);
            }
        };
        auto copy = [&](uint32_t length, uint32_t distance) {
            for (uint32_t i = 0; i < length; ++i) {
                expected.push_back(expected[expected.size() - distance]);
            }
        };
        literals(0);
        commands.push_back(0xE0 + 3); // 16 literals to copy from
        literals(16);
        while (expected.size() < 150000) {
            const uint32_t form = random() % 4;
            const uint32_t count = random() % 4;
            const auto written = static_cast<uint32_t>(expected.size()) + count;
            // Near copies (below 16 back, overlapping themselves) as often as far ones.
            auto distanceUpTo = [&](uint32_t limit) {
                const uint32_t most = std::min(limit, written);
                return random() % 2 == 0 ? 1 + random() % std::min(most, 15u) : 1 + random() % most;
            };
            if (form == 0) {
                const uint32_t length = 3 + random() % 8;
                const uint32_t distance = distanceUpTo(1024);
                commands.push_back(
                    static_cast<uint8_t>((((distance - 1) >> 8) << 5) | ((length - 3) << 2) | count));
                commands.push_back(static_cast<uint8_t>(distance - 1));
                literals(count);
                copy(length, distance);
            } else if (form == 1) {
                const uint32_t length = 4 + random() % 64;
                const uint32_t distance = distanceUpTo(16384);
                commands.push_back(static_cast<uint8_t>(0x80 | (length - 4)));
                commands.push_back(static_cast<uint8_t>((count << 6) | ((distance - 1) >> 8)));
                commands.push_back(static_cast<uint8_t>(distance - 1));
                literals(count);
                copy(length, distance);
            } else if (form == 2) {
                const uint32_t length = random() % 8 == 0 ? 5 + random() % 1024 : 5 + random() % 40;
                const uint32_t distance = distanceUpTo(131072);
                commands.push_back(static_cast<uint8_t>(0xC0 | (((distance - 1) >> 16) << 4) |
                                                        (((length - 5) >> 8) << 2) | count));
                commands.push_back(static_cast<uint8_t>((distance - 1) >> 8));
                commands.push_back(static_cast<uint8_t>(distance - 1));
                commands.push_back(static_cast<uint8_t>(length - 5));
                literals(count);
                copy(length, distance);
            } else {
                const uint32_t run = 4 * (1 + random() % 28);
                commands.push_back(static_cast<uint8_t>(0xE0 + run / 4 - 1));
                literals(run);
            }
        }
        commands.push_back(0xFC + 3);
        literals(3);
        const auto length = static_cast<uint32_t>(expected.size());
        Bytes stream = {0x10, 0xFB, static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                        static_cast<uint8_t>(length)};
        stream.insert(stream.end(), commands.begin(), commands.end());
        Bytes out(length);
        uint32_t consumed = 0;
        ASSERT_EQ(
            decoderef(stream.data(), static_cast<uint32_t>(stream.size()), &consumed, out.data(), length),
            static_cast<int32_t>(length));
        EXPECT_EQ(consumed, stream.size());
        EXPECT_TRUE(out == expected);
    }
}
