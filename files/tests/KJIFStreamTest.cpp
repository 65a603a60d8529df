/*
 * Checks how cKJIFStream reads text and binary files, and what it leaves behind when a read fails.
 * Each test writes a file into its own temporary folder, opens a stream on it and reads through
 * the typed Get calls; the round-trip test lets cKJOFStream write the file instead. The table
 * cases see the stream through cIVXIStream, and since reads move one shared position, a follow-up
 * GetUint8 often shows how much the call before it took. On failure, numbers keep their old value,
 * while the strings that are checked come back empty.
 */
#include "files/KJIFStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/KJOFStream.h"
#include "files/tests/KJFileStreamTestSupport.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vx::testing::WriteWholeFile;

// gtest builds a new fixture for each test, so the fixed file name is not shared between tests.
class cKJIFStreamFile : public ::testing::Test {
protected:
    std::string Path() const { return mDir / "in.dat"; }

    vx::testing::TempDir mDir;
};

} // namespace

TEST_F(cKJIFStreamFile, TextNumbersAreNotPrecededByBlanks) {
    WriteWholeFile(Path(), "42 7");
    cKJIFStream stream(Path().c_str());
    int32_t value = 0;
    ASSERT_TRUE(stream.GetSint32(value));
    EXPECT_EQ(value, 42);
    // The position now stands on the blank after 42, and a number must begin right there. The read
    // fails, keeps the old 42 and sets the error state.
    EXPECT_FALSE(stream.GetSint32(value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(stream.GetError());
}

TEST_F(cKJIFStreamFile, TextReadsTakeCharactersAndNumbers) {
    struct Case {
        const char* name;
        std::string file;
        std::function<bool(cIVXIStream&)> readAndCheck;
    };
    const Case kCases[] = {
        {"characters", "Az",
         [](cIVXIStream& s) {
             int8_t first = 0;
             uint8_t second = 0;
             return s.GetSint8(first) && s.GetUint8(second) && first == 'A' && second == 'z';
         }},
        {"number at the very end", "65535",
         [](cIVXIStream& s) {
             uint16_t v = 0;
             return s.GetUint16(v) && v == 65535;
         }},
        {"numbers in a row", "-12,2.5",
         [](cIVXIStream& s) {
             // The number ends before the comma, which has to be taken as a byte of its own before
             // the next number can be read.
             int16_t a = 0;
             uint8_t comma = 0;
             double b = 0;
             return s.GetSint16(a) && s.GetUint8(comma) && s.GetFloat64(b) && a == -12 && b == 2.5;
         }},
        {"float32", "0.25\n",
         [](cIVXIStream& s) {
             float v = 0;
             return s.GetFloat32(v) && v == 0.25f;
         }},
        {"no number", "x1",
         [](cIVXIStream& s) {
             uint32_t v = 9;
             return !s.GetUint32(v) && v == 9;
         }},
        {"sint64 takes what follows and converts the number", "-9000000000 tail",
         [](cIVXIStream& s) {
             int64_t v = 0;
             uint8_t next = 0;
             // Twenty-one characters are held: the number, a blank and "tail" are all taken.
             return s.GetSint64(v) && v == -9000000000ll && !s.GetUint8(next);
         }},
        {"sint64 held to 21 characters", "123456789012345678901234",
         [](cIVXIStream& s) {
             // The first 21 digits are far above the int64_t range, so the result is held at
             // INT64_MAX and the read still succeeds. The next byte is the 22nd character, '2'.
             int64_t v = 0;
             uint8_t next = 0;
             return s.GetSint64(v) && v == INT64_MAX && s.GetUint8(next) && next == '2';
         }},
        {"uint64 drops a leading plus", "+77",
         [](cIVXIStream& s) {
             uint64_t v = 0;
             return s.GetUint64(v) && v == 77;
         }},
        {"uint64 refuses a minus", "-5",
         [](cIVXIStream& s) {
             // The call reports success with 0 and has taken the minus, which leaves '5' as the
             // next byte. A caller cannot tell this from a real 0 by the return value.
             uint64_t v = 3;
             uint8_t next = 0;
             return s.GetUint64(v) && v == 0 && s.GetUint8(next) && next == '5';
         }},
        {"char string stops before a zero", std::string("abc\0def", 7),
         [](cIVXIStream& s) {
             // The '#' filling makes a missing terminator show up in the comparison. The zero in
             // the file stays unread, so the next GetUint8 returns it.
             char buffer[11];
             std::memset(buffer, '#', sizeof(buffer));
             uint8_t zero = 1;
             return s.GetKJCharStr(buffer, 10) && std::string(buffer) == "abc" && s.GetUint8(zero) &&
                    zero == 0;
         }},
        {"char string keeps capacity - 1 characters", "abcdef",
         [](cIVXIStream& s) {
             char buffer[5];
             uint8_t next = 0;
             return s.GetKJCharStr(buffer, 4) && std::string(buffer) == "abc" && s.GetUint8(next) &&
                    next == 'd';
         }},
        {"framework string up to a zero", std::string("one\0two", 7),
         [](cIVXIStream& s) {
             // Unlike the char string above, this read takes the zero as well; otherwise the
             // second string would come back empty instead of "two".
             cKJString first;
             cKJString second;
             return s.GetVXStr(first) && first == "one" && s.GetVXStr(second) && second == "two";
         }},
        {"framework string to the end of a file without zero", "line 1\nline 2\n",
         [](cIVXIStream& s) {
             // Without a zero the rest of the file is one string, line ends included. A second
             // read at the end fails and clears the text it was given.
             cKJString text("old");
             return s.GetVXStr(text) && text == "line 1\nline 2\n" && !s.GetVXStr(text) && text.empty();
         }},
        {"skip", "abcdef",
         [](cIVXIStream& s) {
             uint8_t next = 0;
             return s.Skip(4) && s.GetUint8(next) && next == 'e';
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(Path(), c.file);
        cKJIFStream stream(Path().c_str());
        EXPECT_TRUE(c.readAndCheck(stream));
    }
}

TEST_F(cKJIFStreamFile, BinaryModeReadsWhatTheBinaryWriterWrote) {
    for (bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        {
            // The writer sits in a block of its own so that its destructor has put the buffered
            // bytes into the file before the reader opens it.
            cKJOFStream out(Path().c_str(), cKJOFStream::kBinaryMode, littleEndian);
            ASSERT_TRUE(out.SetSint8(-3) && out.SetUint16(0xBEEF) && out.SetSint32(-123456) &&
                        out.SetUint64(0xFEDCBA9876543210ull) && out.SetFloat32(0.5f) &&
                        out.SetFloat64(-1e300) && out.SetVXStr(cKJString(std::string(600, 'q'))) &&
                        out.SetVXStr(cKJString("abcdef")));
        }
        cKJIFStream in(Path().c_str(), cKJIFStream::kBinaryMode, littleEndian);
        int8_t s8 = 0;
        uint16_t u16 = 0;
        int32_t s32 = 0;
        uint64_t u64 = 0;
        float f32 = 0;
        double f64 = 0;
        // The binary form holds no type marks, so the reads must repeat the order and widths of
        // the writes.
        ASSERT_TRUE(in.GetSint8(s8) && in.GetUint16(u16) && in.GetSint32(s32) && in.GetUint64(u64) &&
                    in.GetFloat32(f32) && in.GetFloat64(f64));
        EXPECT_EQ(s8, -3);
        EXPECT_EQ(u16, 0xBEEF);
        EXPECT_EQ(s32, -123456);
        EXPECT_EQ(u64, 0xFEDCBA9876543210ull);
        EXPECT_EQ(f32, 0.5f);
        EXPECT_EQ(f64, -1e300);
        cKJString text;
        ASSERT_TRUE(in.GetVXStr(text));
        EXPECT_EQ(text, std::string(600, 'q'));
        // In binary mode a capacity of 3 keeps three characters and the terminator goes after
        // them, so the buffer needs capacity + 1 bytes. In text mode above, a capacity of 4 kept
        // three.
        char buffer[4];
        ASSERT_TRUE(in.GetKJCharStr(buffer, 3));
        EXPECT_STREQ(buffer, "abc");
        // The cut-off "def" was taken along with the string, so the file is already at its end
        // here.
        uint8_t past = 0;
        EXPECT_FALSE(in.GetUint8(past));
        EXPECT_TRUE(in.GetError());
    }
}

TEST_F(cKJIFStreamFile, BadBinaryDataFailsCleanly) {
    struct Case {
        const char* name;
        Bytes file;
        std::function<bool(cIVXIStream&)> readFails;
    };
    // The length byte 0x0A promises ten characters where two follow. In the last two cases each
    // length byte has its top bit set, which announces a further length byte, so no length is ever
    // complete.
    const Case kCases[] = {
        {"number cut off",
         {0x01, 0x02},
         [](cIVXIStream& s) {
             uint32_t v = 7;
             return !s.GetUint32(v) && v == 7;
         }},
        {"string longer than the file",
         {0x0A, 'a', 'b'},
         [](cIVXIStream& s) {
             cKJString t("old");
             return !s.GetVXStr(t) && t.empty();
         }},
        {"char string longer than the file",
         {0x0A, 'a', 'b'},
         [](cIVXIStream& s) {
             char b[21] = "previous";
             return !s.GetKJCharStr(b, 20) && b[0] == '\0';
         }},
        {"length that never ends",
         {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
         [](cIVXIStream& s) {
             cKJString t("old");
             return !s.GetVXStr(t) && t.empty();
         }},
        {"length cut off",
         {0xFF, 0xFF},
         [](cIVXIStream& s) {
             char b[5] = "prev";
             return !s.GetKJCharStr(b, 4) && b[0] == '\0';
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(Path(), c.file);
        cKJIFStream stream(Path().c_str(), cKJIFStream::kBinaryMode, true);
        EXPECT_TRUE(c.readFails(stream));
    }
}

TEST_F(cKJIFStreamFile, AMissingFileFailsEveryRead) {
    cKJIFStream stream(cKJString(mDir / "missing.dat"));
    // The failed open shows at once, before the first read.
    EXPECT_TRUE(stream.GetError());
    int32_t number = 5;
    EXPECT_FALSE(stream.GetSint32(number));
    EXPECT_EQ(number, 5);
    cKJString text("old");
    EXPECT_FALSE(stream.GetVXStr(text));
    uint8_t byte = 0;
    EXPECT_FALSE(stream.GetVoid(&byte, 1));
    EXPECT_FALSE(stream.Skip(1));
}
