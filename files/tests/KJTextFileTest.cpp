/*
 * Tests reading and writing text files line by line, both as plain bytes and as 16-bit units
 * chosen by a byte order mark. Inputs are written as raw bytes into a temporary folder, new for
 * each test, so the exact line ends and marks are under the test's control. Wide text is also
 * checked against the iconv program, which has to be installed where the tests run.
 */
#include "files/KJTextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace {

class cKJTextFileTest : public testing::Test {
protected:
    // Binary mode keeps line ends from being translated on any platform. The temporary stream
    // closes at the end of its statement, so the file is complete when the path is returned, and
    // an existing file of that name is replaced.
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = mFolder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string ReadBytes(const std::string& path) { return vx::testing::ReadFileText(path); }

    // Never calls Open, relying on the first ReadLine to do so. A file that can't be opened gives
    // the same empty list as an empty file.
    static std::vector<std::string> ReadAllLines(const std::string& path) {
        cKJTextFile file(path.c_str());
        std::vector<std::string> lines;
        cKJString line;
        while (file.ReadLine(line))
            lines.push_back(line);
        return lines;
    }

    vx::testing::TempDir mFolder;
};

// UTF-16 bytes of `text` in the given order, after the mark written in the same order.
std::string UTF16FileBytes(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    // Splits the unit by value, so the result does not depend on the byte order of the machine:
    // 'a' becomes 00 61 in big-endian order and 61 00 in little-endian.
    const auto put = [&bytes, bigEndian](char16_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    put(0xFEFF);
    for (char16_t unit : text)
        put(unit);
    return bytes;
}

// The file as iconv decodes it, split at the same line ends by a plain reference splitter.
std::vector<std::string> IconvLines(const std::string& path) {
    // Given plain UTF-16, iconv takes the byte order from the mark and leaves the mark out of its
    // output.
    FILE* pipe = popen(("iconv -f UTF-16 -t UTF-8 '" + path + "'").c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string text;
    char chunk[4096];
    size_t count;
    while ((count = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        text.append(chunk, count);
    // Output of a failed run is dropped. The empty list then can't match the lines the test
    // expects, so a missing iconv fails the test instead of going unnoticed.
    if (pclose(pipe) != 0)
        return {};
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            current += c;
            continue;
        }
        lines.push_back(current);
        current.clear();
        // A line end followed by its opposite counts as one, in either order, while two of the
        // same kind are two ends with an empty line between them.
        if (i + 1 < text.size() && text[i + 1] == (c == '\r' ? '\n' : '\r'))
            ++i;
    }
    // Text after the last line end is a line only if there is some, so "x\r\n" gives one line and
    // not two.
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

} // namespace

TEST_F(cKJTextFileTest, SplitsLinesAtCarriageReturnsAndLineFeeds) {
    const std::string longLine(300, 'x');
    // With 127 characters before it, the CR is byte 128 and its LF byte 129, so a reader working
    // in chunks of 128 must remember the CR to avoid an extra empty line. One more character moves
    // the whole pair behind byte 128.
    const std::string before(127, 'y');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case kCases[] = {
        {"CR LF pairs", "a\r\n\r\nb", {"a", "", "b"}},
        {"two CRs", "a\r\rb", {"a", "", "b"}},
        {"two LFs", "a\n\nb", {"a", "", "b"}},
        {"LF CR pair", "a\n\rb", {"a", "b"}},
        {"trailing line end", "x\r\n", {"x"}},
        {"last line without end", "one\ntwo", {"one", "two"}},
        {"empty file", "", {}},
        {"one byte", "\xFF", {"\xFF"}},
        {"one byte line end", "\n", {""}},
        {"line longer than a chunk", longLine + "\r\nz", {longLine, "z"}},
        {"pair across chunks", before + "\r\nb", {before, "b"}},
        {"line end at chunk end", before + "y\r\nb", {before + "y", "b"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAllLines(WriteFile("lines.txt", c.bytes)), c.lines);
    }
}

TEST_F(cKJTextFileTest, ByteOrderMarkSelectsUnitsInItsOrder) {
    // Mixes all kinds of line end with characters of one to four UTF-8 bytes. U+1F600 takes two
    // units, D83D and DE00, which have to be joined into one character. The mark itself must not
    // turn up in the first line.
    const std::u16string text = u"plain\r\nCaf\u00E9 \u65E5\u672C\r\rsurrogate \U0001F600\n\r"
                                u"last without end";
    const std::vector<std::string> expected = {"plain", "Caf\u00E9 \u65E5\u672C", "", "surrogate \U0001F600",
                                               "last without end"};
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian mark" : "little-endian mark");
        const std::string path = WriteFile("wide.txt", UTF16FileBytes(text, bigEndian));
        EXPECT_EQ(ReadAllLines(path), expected);
        EXPECT_EQ(ReadAllLines(path), IconvLines(path));
    }
}

TEST_F(cKJTextFileTest, LineEndsOfAnotherByteOrderAreText) {
    // In 16-bit mode only whole units end lines: the byte 0x0A inside U+0A0D or U+0D0A does not.
    const std::string path = WriteFile("units.txt", UTF16FileBytes(u"a\u0A0Db\u0D0Ac\nd", false));
    // In little-endian order U+0A0D is stored as 0D 0A, which would pass for a CR LF pair if bytes
    // were compared.
    EXPECT_EQ(ReadAllLines(path), (std::vector<std::string>{"a\u0A0Db\u0D0Ac", "d"}));
}

TEST_F(cKJTextFileTest, ReadLineIntoBufferCutsToSize) {
    cKJTextFile file(WriteFile("hello.txt", "hello\r\nok").c_str());
    char buffer[8] = {};
    // The size goes in as the room in the buffer and comes out as the number of bytes stored. The
    // text is compared by that length, not as a terminated string.
    uint32_t size = 3;
    EXPECT_TRUE(file.ReadLine(buffer, size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(buffer, 3), "hel");
    // The "lo" cut from the first line is gone: the next call starts at the following line.
    size = sizeof(buffer);
    EXPECT_TRUE(file.ReadLine(buffer, size));
    EXPECT_EQ(std::string(buffer, size), "ok");
    // At the end of the file the call fails and leaves the size as it was passed in.
    size = 5;
    EXPECT_FALSE(file.ReadLine(buffer, size));
    EXPECT_EQ(size, 5u);
}

TEST_F(cKJTextFileTest, ReadLineOpensAClosedFileAndFailsOnMissingOne) {
    // ReadLine tries to open the file by itself; when that fails it still empties the line, so old
    // text can't be taken for a line read.
    cKJTextFile missing((mFolder / "missing.txt").c_str());
    cKJString line("old");
    EXPECT_FALSE(missing.ReadLine(line));
    EXPECT_TRUE(line.empty());
    EXPECT_FALSE(missing.IsOpen());

    cKJTextFile file(WriteFile("two.txt", "first\nsecond").c_str());
    EXPECT_TRUE(file.ReadLine(line));
    EXPECT_TRUE(file.IsOpen());
    // Opening again must not move the position back to the start.
    EXPECT_TRUE(file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead));
    EXPECT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, "second");
}

TEST_F(cKJTextFileTest, WritesLinesWithCRLFAndNoMark) {
    const std::string path = mFolder / "new.txt";
    {
        // The inner scope ends the writer's life before the file is read back below.
        cKJTextFile file(path.c_str());
        ASSERT_TRUE(file.Open(cIVXFile::kAccessWrite, cIVXFile::kCreateAlways, cIVXFile::kShareRead));
        EXPECT_TRUE(file.WriteLine(cKJString("abc")));
        EXPECT_TRUE(file.WriteLine(cKJString("\xC3\xA9")));
        // A length of zero writes just the line end, which reads back as an empty line.
        EXPECT_TRUE(file.WriteLine("", 0));
    }
    EXPECT_EQ(ReadBytes(path), "abc\r\n\xC3\xA9\r\n\r\n");
    EXPECT_EQ(ReadAllLines(path), (std::vector<std::string>{"abc", "\xC3\xA9", ""}));

    // Unlike ReadLine, WriteLine does not open the file for the caller.
    cKJTextFile closed((mFolder / "closed.txt").c_str());
    EXPECT_FALSE(closed.WriteLine(cKJString("not open")));
}

TEST_F(cKJTextFileTest, WritesWideLineEndsInTheMarkOrder) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian mark" : "little-endian mark");
        const std::string path = WriteFile("wide.txt", UTF16FileBytes(u"a\r\n", bigEndian));
        {
            cKJTextFile file(path.c_str());
            ASSERT_TRUE(file.Open(cIVXFile::kAccessReadWrite, cIVXFile::kOpenExisting, cIVXFile::kShareNone));
            file.SeekToEnd();
            // WriteLine takes raw bytes here, so the caller supplies 'b' already in the file's
            // order, and only the added line end depends on the mark: 0D 00 0A 00 or 00 0D 00 0A.
            // The explicit length of 2 is needed because a zero byte would otherwise end the
            // literal.
            const std::string unitB = bigEndian ? std::string("\0b", 2) : std::string("b\0", 2);
            EXPECT_TRUE(file.WriteLine(unitB.data(), 2));
        }
        EXPECT_EQ(ReadBytes(path), UTF16FileBytes(u"a\r\nb\r\n", bigEndian));
    }
}
