/*
 * Checks Hash32 against cases printed by a python3 script together with their expected hashes. The
 * first test runs the script through a pipe, splits each line into a kind and hexadecimal fields,
 * calls the matching form of Hash32, and finally checks that the cases were varied enough. The
 * second needs no script: it compares the forms, seeds and lengths with one another.
 */
#include "numerics/VXNumericsHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/VXTestData.h"

using nVXNumerics::Hash32;

namespace {

// Everything the command printed; empty when it could not run or failed.
std::string RunCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string output;
    char chunk[4096];
    size_t count;
    while ((count = fread(chunk, 1, sizeof(chunk), pipe)) > 0) {
        output.append(chunk, count);
    }
    // The exit status is known only at pclose, so output already read from a command that then
    // fails is dropped instead of passing for a complete list.
    return pclose(pipe) == 0 ? output : std::string();
}

uint64_t Hex(const std::string& text) {
    return std::stoull(text, nullptr, 16);
}

std::vector<uint8_t> HexBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    // A zero-length key is written as "-", because an empty field could not be read with the >>
    // operator.
    if (text == "-") {
        return bytes;
    }
    // Two digits make one byte, so "0aff" gives 0x0A and 0xFF; the i + 1 bound keeps substr from
    // taking a lone last digit.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

} // namespace

// The oracle is an independent rendering of the hash steps in python3's unbounded integers.
TEST(Hash32, AgreesWithThePythonRendering) {
    const std::string output = RunCommand("python3 '" + vx::testing::DataPath("hash32_oracle.py") + "'");
    ASSERT_FALSE(output.empty()) << "python3 and the oracle script are needed";
    std::istringstream lines(output);
    std::string line;
    int cases = 0;
    std::set<size_t> tailLengths;
    size_t longest = 0;
    while (std::getline(lines, line)) {
        SCOPED_TRACE(line);
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "u32") {
            std::string key, hash;
            fields >> key >> hash;
            EXPECT_EQ(Hash32(static_cast<uint32_t>(Hex(key))), Hex(hash));
        } else if (kind == "u64") {
            std::string key, hash;
            fields >> key >> hash;
            EXPECT_EQ(Hash32(static_cast<uint64_t>(Hex(key))), Hex(hash));
        } else if (kind == "mix") {
            std::string a, b, c, hash;
            fields >> a >> b >> c >> hash;
            EXPECT_EQ(Hash32(static_cast<uint32_t>(Hex(a)), static_cast<uint32_t>(Hex(b)),
                             static_cast<uint32_t>(Hex(c))),
                      Hex(hash));
        } else if (kind == "bytes") {
            std::string seed, text, hash;
            fields >> seed >> text >> hash;
            const std::vector<uint8_t> bytes = HexBytes(text);
            // Hash from an unaligned copy as well: the words are read byte by byte.
            std::vector<uint8_t> shifted(bytes.size() + 1);
            // The copy starts at index 1, so its address is one past the start of the buffer. The
            // spare byte also keeps data() + 1 a valid pointer when the key is empty.
            std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
            const uint32_t length = static_cast<uint32_t>(bytes.size());
            EXPECT_EQ(Hash32(bytes.data(), length, static_cast<uint32_t>(Hex(seed))), Hex(hash));
            EXPECT_EQ(Hash32(shifted.data() + 1, length, static_cast<uint32_t>(Hex(seed))), Hex(hash));
            tailLengths.insert(bytes.size() % 12);
            longest = std::max(longest, bytes.size());
        } else {
            ADD_FAILURE() << "unknown case kind";
        }
        ++cases;
    }
    // A script that printed too little would pass the loop unnoticed. These bounds ask for more
    // than 90 cases, for every remainder 0 to 11 of a key length divided by 12, and for a key of
    // at least 60 bytes.
    EXPECT_GT(cases, 90);
    EXPECT_EQ(tailLengths.size(), 12u);
    EXPECT_GE(longest, 60u);
}

TEST(Hash32, FormsAreDistinctFunctions) {
    // The 64-bit form is not the 32-bit form applied to a narrowed key: even for 0 the two differ.
    EXPECT_NE(Hash32(uint64_t{0}), Hash32(uint32_t{0}));
    // The empty string is the mix of the initial words with only the length 0 added.
    EXPECT_EQ(Hash32(nullptr, 0, 0x1234), Hash32(0x9E3779B9u, 0x9E3779B9u, 0x1234u));
    const char text[] = "abcdefghijklmnop";
    EXPECT_NE(Hash32(text, 16, 0), Hash32(text, 16, 1));
    EXPECT_NE(Hash32(text, 15, 0), Hash32(text, 16, 0));
}
