/*
 * Checks the bytes cKJOFStream puts into a file in text and binary mode, when they get there, and
 * how it treats paths and failed opens. Most tests write through a stream inside a block, let its
 * destructor finish the file and then read the file back whole. The flush test reads while the
 * stream is still open, because there the moment of writing is what counts. A stream that could
 * not open its file is still a usable object, but its writes fail.
 */
#include "files/KJOFStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/tests/KJFileStreamTestSupport.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vx::testing::ReadWholeFile;
using vx::testing::WriteWholeFile;

// Turns text into bytes so that text and binary results can be compared as the same type.
Bytes TextBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

} // namespace

TEST(cKJOFStream, EachModeWritesItsOwnBytes) {
    struct Case {
        const char* name;
        bool binary;
        bool littleEndian;
        std::function<bool(cIVXOStream&)> write;
        Bytes file;
    };
    // Byte order matters for binary numbers: 1.0f is 0x3F800000 and comes out as 00 00 80 3F in
    // little-endian, while -2 in 16 bits is FF FE in big-endian. SetVXStr puts a length before the
    // characters in binary mode and none in text mode, whereas SetKJCharStr writes no length in
    // either, so a reader has to know which call was used.
    const Case kCases[] = {
        {"text numbers", cKJOFStream::kTextMode, true,
         [](cIVXOStream& s) { return s.SetSint32(-5) && s.SetKJCharStr(" ") && s.SetFloat64(0.1); },
         TextBytes("-5 0.1")},
        {"text string without length", cKJOFStream::kTextMode, true,
         [](cIVXOStream& s) { return s.SetVXStr(cKJString("abc")); }, TextBytes("abc")},
        {"text mode writes SetVoid bytes unchanged",
         cKJOFStream::kTextMode,
         true,
         [](cIVXOStream& s) {
             const uint8_t b[] = {0x00, 0xFF};
             return s.SetVoid(b, 2);
         },
         {0x00, 0xFF}},
        {"binary little-endian",
         cKJOFStream::kBinaryMode,
         true,
         [](cIVXOStream& s) { return s.SetUint32(0x11223344) && s.SetFloat32(1.0f); },
         {0x44, 0x33, 0x22, 0x11, 0x00, 0x00, 0x80, 0x3F}},
        {"binary big-endian",
         cKJOFStream::kBinaryMode,
         false,
         [](cIVXOStream& s) { return s.SetUint32(0x11223344) && s.SetSint16(-2); },
         {0x11, 0x22, 0x33, 0x44, 0xFF, 0xFE}},
        {"binary char string is its characters alone", cKJOFStream::kBinaryMode, true,
         [](cIVXOStream& s) { return s.SetKJCharStr("abc"); }, TextBytes("abc")},
        {"binary framework string has its length",
         cKJOFStream::kBinaryMode,
         true,
         [](cIVXOStream& s) { return s.SetVXStr(cKJString("abc")); },
         {0x03, 'a', 'b', 'c'}},
        {"binary long string", cKJOFStream::kBinaryMode, true,
         [](cIVXOStream& s) { return s.SetVXStr(cKJString(std::string(300, 'z'))); },
         [] {
             // The length is written seven bits at a time, lowest first, with the top bit set
             // while more follow: 300 = 2 * 128 + 44, so 44 + 128 = 0xAC and then 0x02.
             Bytes b = {0xAC, 0x02};
             b.insert(b.end(), 300, 'z');
             return b;
         }()},
    };
    vx::testing::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "out.bin";
        {
            // The cases share one path. Without the append flag each open empties the file, so
            // nothing remains from the case before.
            cKJOFStream stream(path.c_str(), c.binary, c.littleEndian);
            EXPECT_TRUE(c.write(stream));
            EXPECT_FALSE(stream.GetError());
        }
        EXPECT_EQ(ReadWholeFile(path), c.file);
    }
}

TEST(cKJOFStream, AppendKeepsTheEarlierContentsAndOtherwiseTheFileStartsEmpty) {
    struct Case {
        const char* name;
        bool append;
        std::string contents;
    };
    const Case kCases[] = {
        {"append", cKJOFStream::kAppend, "earlier|later"},
        {"truncate", false, "later"},
    };
    vx::testing::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "log.txt";
        WriteWholeFile(path, "earlier|");
        {
            // The fourth argument is the flush flag and the fifth the append flag, both plain
            // bools that are easy to swap.
            cKJOFStream stream(cKJString(path), cKJOFStream::kTextMode, false, false, c.append);
            ASSERT_TRUE(stream.SetKJCharStr("later"));
        }
        EXPECT_EQ(ReadWholeFile(path), TextBytes(c.contents));
    }
}

TEST(cKJOFStream, FlushAfterEachTextPutsTheTextOnDiskAtOnce) {
    vx::testing::TempDir dir;
    const std::string path = dir / "live.txt";
    cKJOFStream stream(path.c_str(), cKJOFStream::kTextMode, false, cKJOFStream::kFlushEachText);
    ASSERT_TRUE(stream.SetSint32(12));
    // The stream is still open here, so the text must have been flushed by the write itself.
    EXPECT_EQ(ReadWholeFile(path), TextBytes("12"));
    ASSERT_TRUE(stream.SetKJCharStr("ab"));
    EXPECT_EQ(ReadWholeFile(path), TextBytes("12ab"));

    const std::string bufferedPath = dir / "buffered.txt";
    // The defaults are text mode without flushing, so two characters stay in the buffer until
    // Flush is called.
    cKJOFStream buffered(bufferedPath.c_str());
    ASSERT_TRUE(buffered.SetKJCharStr("ab"));
    EXPECT_TRUE(ReadWholeFile(bufferedPath).empty());
    ASSERT_TRUE(buffered.Flush());
    EXPECT_EQ(ReadWholeFile(bufferedPath), TextBytes("ab"));
}

TEST(cKJOFStream, AFileThatCannotBeOpenedFailsEveryWrite) {
    vx::testing::TempDir dir;
    struct Case {
        const char* name;
        cKJString path;
    };
    // Missing folders are not created. A path with a NUL inside must be refused as a whole,
    // because a system call would see it end at "a" and open that file instead.
    const Case kCases[] = {
        {"missing folder", cKJString(dir / "missing/out.txt")},
        {"empty path", cKJString("")},
        {"NUL inside the path", cKJString((dir / "a") + std::string(1, '\0') + "b")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJOFStream stream(c.path);
        // The constructor cannot return a result, so a failed open is reported here.
        EXPECT_TRUE(stream.GetError());
        EXPECT_FALSE(stream.SetKJCharStr("text"));
        EXPECT_FALSE(stream.SetSint32(1));
        const uint8_t byte = 1;
        EXPECT_FALSE(stream.SetVoid(&byte, 1));
        EXPECT_FALSE(stream.Flush());
    }
    // The cut-off name was not created either.
    EXPECT_TRUE(ReadWholeFile(dir / "a").empty());
}

TEST(cKJOFStream, ProgramPathsUseBackslashesAndFindFilesWhateverTheirCase) {
    vx::testing::TempDir dir;
    WriteWholeFile(dir / "Log.txt", "old|");
    // Just the separator and the case of the file name differ from the real path. If the search
    // for the existing name failed, the append would go elsewhere and Log.txt would still read
    // "old|".
    std::string programPath = dir.Path() + "\\LOG.TXT";
    {
        cKJOFStream stream(programPath.c_str(), cKJOFStream::kTextMode, false, false, cKJOFStream::kAppend);
        ASSERT_TRUE(stream.SetKJCharStr("new"));
    }
    EXPECT_EQ(ReadWholeFile(dir / "Log.txt"), TextBytes("old|new"));
}
