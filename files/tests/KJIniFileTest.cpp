/*
 * Checks cKJIniFile, which looks up, edits and lists the entries of an ini file, down to the exact
 * bytes it leaves on disk. The tests write a small file into a temporary folder, run operations on
 * one object and then compare the returned values or the file itself. A write by path goes through
 * a temporary file, while a write on a file object handed over with SetFile edits in place, and
 * both must give the same result. The last tests run a save in a child process under a file size
 * limit to see what a failed or killed save leaves behind.
 */
#include "files/KJIniFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "framework/KJAutoRefCount.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

using namespace std::string_literals;

namespace {

class KJIniFileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return mDir / name; }

    void WriteBytes(const std::string& name, const std::string& bytes) const {
        vx::testing::WriteFileText(PathOf(name), bytes);
    }

    std::string ReadBytes(const std::string& name) const { return vx::testing::ReadFileText(PathOf(name)); }

    // Lists the folder so that a test can tell whether a save left a temporary file beside the ini
    // file.
    std::vector<std::string> FolderNames() const { return vx::testing::FolderNames(mDir.Path()); }

    vx::testing::TempDir mDir;
};

using Collected = std::vector<std::pair<std::string, std::string>>;

// Callback for EnumEntries and EnumSections. The context must point to a Collected, which stores
// the strings as its own copies.
void Collect(const cKJString& name, const cKJString& value, void* context) {
    static_cast<Collected*>(context)->emplace_back(name, value);
}

} // namespace

TEST_F(KJIniFileTest, ReadEntryFollowsTheLineGrammar) {
    const std::string longValue(70, 'v');
    struct Case {
        const char* name;
        std::string bytes;
        const char* section;
        const char* key;
        bool found;
        std::string value;
    };
    // Section and key names match without regard to case, and a look-up searches the first section
    // of that name alone. Blanks around keys and values are dropped, but those inside the brackets
    // count: " MY SEC " finds "[ my sec ]". Any line that starts with '[' ends the section, even
    // "[]" or one without a closing bracket.
    const Case kCases[] = {
        {"blanks and case", "[Directories]\r\n  data =  C:\\x  \r\n", "directories", "Data", true, "C:\\x"},
        {"first header of a name wins", "[Directories]\r\nApp = a\r\n[directories]\r\nData = d\r\n",
         "Directories", "Data", false, ""},
        {"first key wins", "[s]\r\nk = 1\r\nK = 2\r\n", "s", "k", true, "1"},
        {"NUL reads as a space", "[s]\r\nk = a\0b\r\n"s, "s", "k", true, "a b"},
        {"comment skipped", "[s]\r\n;k = c\r\n\tk\t= t\r\n", "s", "k", true, "t"},
        {"empty name ends the section", "[s]\r\n[]\r\nk = x\r\n", "s", "k", false, ""},
        {"bracket without close ends it", "[s]\r\n[open\r\nk = x\r\n", "s", "k", false, ""},
        {"text after the header", "[s] trailing\r\nk = x\r\n", "s", "k", true, "x"},
        {"inner spaces of a name kept", "[ my sec ]\r\nk = x\r\n", " MY SEC ", "k", true, "x"},
        {"bare LF and CR ends", "[s]\nA = 1\rB = 2\n\n\nC = 3", "s", "c", true, "3"},
        {"value holds '='", "[s]\r\nk = a=b\r\n", "s", "k", true, "a=b"},
        {"long line across chunks", "[s]\r\nlong = " + longValue + "\r\nk = x\r\n", "s", "long", true,
         longValue},
        {"line end at a chunk edge", "[s]\r\n" + std::string(33, 'p') + " = q\r\n\r\nk = x\r\n", "s", "k",
         true, "x"},
        {"missing section", "[s]\r\nk = x\r\n", "t", "k", false, ""},
        {"indented header", "  \t[s]\r\nk = x\r\n", "s", "k", true, "x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteBytes("read.ini", c.bytes);
        cKJIniFile ini(PathOf("read.ini").c_str());
        // A look-up that finds nothing must leave the caller's value alone, so callers can put a
        // default in it first.
        cKJString value("untouched");
        EXPECT_EQ(ini.ReadEntry(c.section, c.key, value), c.found);
        EXPECT_EQ(std::string(value), c.found ? c.value : "untouched");
    }
}

// Every case runs twice: by path (saved through a temporary file) and in place on a file object handed
// over without an ini path. Both must give the same bytes.
TEST_F(KJIniFileTest, WriteEntryEditsByteExact) {
    struct Case {
        const char* name;
        bool exists;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // A new section is set off by a blank line. After "x = 1\r\n" one more line end does that;
    // after "x = 1" it takes two, one to finish the line. An empty file counts as having no line
    // end and so gets two, while a file that did not exist gets none. A replaced line takes the
    // caller's spelling of the key, loses its indent and swallows a blank line after it. A new key
    // goes straight before the next header, behind any blank line.
    const Case kCases[] = {
        {"new file", false, "", "Sec", "Key", "v", "[Sec]\r\nKey = v\r\n"},
        {"empty file", true, "", "s", "k", "v", "\r\n\r\n[s]\r\nk = v\r\n"},
        {"new section after a line end", true, "[a]\r\nx = 1\r\n", "b", "k", "v",
         "[a]\r\nx = 1\r\n\r\n[b]\r\nk = v\r\n"},
        {"new section without a line end", true, "[a]\r\nx = 1", "b", "k", "v",
         "[a]\r\nx = 1\r\n\r\n[b]\r\nk = v\r\n"},
        {"replace drops the blank line after it", true, "[a]\r\nx = 1\r\n\r\n[b]\r\ny = 2\r\n", "A", "X", "5",
         "[a]\r\nX = 5\r\n[b]\r\ny = 2\r\n"},
        {"replace keeps the bytes around it", true, "; top\r\n[a]\r\n  x=1\r\nz = 3\r\n[b]\r\nn = a\0b\r\n"s,
         "a", "x", "22", "; top\r\n[a]\r\nx = 22\r\nz = 3\r\n[b]\r\nn = a\0b\r\n"s},
        {"replace the last line without a line end", true, "[a]\r\nx = 1", "a", "x", "2", "[a]\r\nx = 2\r\n"},
        {"insert before the next section", true, "[a]\r\nx = 1\r\n\r\n[b]\r\n", "a", "y", "2",
         "[a]\r\nx = 1\r\n\r\ny = 2\r\n[b]\r\n"},
        {"append to the last section", true, "[a]\r\nx = 1\r\n\r\n", "a", "y", "2",
         "[a]\r\nx = 1\r\n\r\ny = 2\r\n"},
        {"append after a last line without a line end", true, "[a]\r\nx = 1", "a", "y", "2",
         "[a]\r\nx = 1\r\ny = 2\r\n"},
        {"append after a bare header", true, "[a]", "a", "y", "2", "[a]\r\ny = 2\r\n"},
        {"first of two headers", true, "[A]\r\n[a]\r\n", "a", "k", "v", "[A]\r\nk = v\r\n[a]\r\n"},
    };
    for (const bool inPlace : {false, true}) {
        for (const Case& c : kCases) {
            // Without an ini path there is no "new file": the file object creates an empty one first.
            if (inPlace && !c.exists)
                continue;
            SCOPED_TRACE(std::string(c.name) + (inPlace ? " (in place)" : " (by path)"));
            // Clears the file of the case before, since the "new file" case must start without
            // one; removing a missing file is no error.
            std::filesystem::remove(PathOf("w.ini"));
            if (c.exists)
                WriteBytes("w.ini", c.before);
            cKJIniFile ini;
            if (inPlace)
                ini.SetFile(new cKJFile(PathOf("w.ini").c_str()));
            else
                ini.SetPath(PathOf("w.ini").c_str());
            EXPECT_TRUE(ini.WriteEntry(c.section, c.key, c.value));
            // Closed first, so that the comparison does not depend on what the object still holds
            // back.
            ini.Close();
            EXPECT_EQ(ReadBytes("w.ini"), c.after);
        }
    }
    // The saves by path have left no temporary file in the folder.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"w.ini"});
}

TEST_F(KJIniFileTest, WritesRefuseEmptyNames) {
    cKJIniFile ini(PathOf("none.ini").c_str());
    const uint8_t byte = 1;
    EXPECT_FALSE(ini.WriteEntry("", "k", "v"));
    EXPECT_FALSE(ini.WriteEntry("s", "", "v"));
    EXPECT_FALSE(ini.WriteNumber("", "k", 1));
    EXPECT_FALSE(ini.WriteBinaryEntry("s", "", &byte, 1));
    // The empty names were refused before the file was created.
    EXPECT_TRUE(FolderNames().empty());
}

// One object through a series of edits: each insertion moves the sections after it, which the object
// must notice before its next look-up.
TEST_F(KJIniFileTest, EditsInSeriesKeepLookupsRight) {
    WriteBytes("s.ini", "[first]\r\na = 1\r\n[second]\r\nb = 2\r\n");
    cKJIniFile ini(PathOf("s.ini").c_str());
    cKJString value;
    ASSERT_TRUE(ini.ReadEntry("second", "b", value));
    // This adds a line of 44 bytes before [second], which moves from offset 16 to 60. A position
    // remembered from the read above would now point into the new entry.
    ASSERT_TRUE(ini.WriteEntry("first", "inserted", "a much longer value than before"));
    ASSERT_TRUE(ini.ReadEntry("second", "b", value));
    EXPECT_EQ(value, "2");
    ASSERT_TRUE(ini.WriteEntry("third", "c", "3"));
    // Adding [third] put a blank line after "b = 2", and replacing b swallows it again, which is
    // why the expected text has none.
    ASSERT_TRUE(ini.WriteEntry("second", "b", "two"));
    ASSERT_TRUE(ini.ReadEntry("third", "c", value));
    EXPECT_EQ(value, "3");
    EXPECT_EQ(ReadBytes("s.ini"), "[first]\r\na = 1\r\ninserted = a much longer value than before\r\n"
                                  "[second]\r\nb = two\r\n[third]\r\nc = 3\r\n");
}

TEST_F(KJIniFileTest, NumbersAndBinaryEntries) {
    WriteBytes("n.ini", "[n]\r\nmixed = 12abc\r\ntext = abc\r\nneg = -7\r\nplus = +3\r\n"
                        "huge = 99999999999\r\nodd = ABC\r\nbad = 0G\r\n");
    cKJIniFile ini(PathOf("n.ini").c_str());
    struct Case {
        const char* key;
        bool ok;
        int32_t number;
    };
    // A number may be followed by other text, so "12abc" gives 12. A value beyond int32_t fails
    // rather than being held at the limit.
    const Case kCases[] = {{"mixed", true, 12}, {"text", false, 0}, {"neg", true, -7},
                           {"plus", true, 3},   {"huge", false, 0}, {"missing", false, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        // 99 is the result of none of the cases, so a failed read that stored something would be
        // noticed.
        int32_t number = 99;
        EXPECT_EQ(ini.ReadNumber("n", c.key, number), c.ok);
        EXPECT_EQ(number, c.ok ? c.number : 99);
    }

    const uint8_t bytes[] = {0x00, 0xAB, 0x1F, 0x7E};
    ASSERT_TRUE(ini.WriteBinaryEntry("b", "blob", bytes, sizeof(bytes)));
    ASSERT_TRUE(ini.WriteNumber("b", "count", -42));
    cKJString text;
    ASSERT_TRUE(ini.ReadEntry("b", "blob", text));
    // Each byte becomes two upper-case hex digits, and the leading 0x00 is kept.
    EXPECT_EQ(text, "00AB1F7E");
    ASSERT_TRUE(ini.ReadEntry("b", "count", text));
    EXPECT_EQ(text, "-42");

    std::unique_ptr<uint8_t[]> buffer;
    ASSERT_EQ(ini.ReadBinaryEntry("b", "blob", buffer), 4u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.get(), buffer.get() + 4), std::vector<uint8_t>(bytes, bytes + 4));
    // Three digits do not make whole bytes. The failed read must also release the buffer left from
    // the blob, or the caller could take old data for new.
    EXPECT_EQ(ini.ReadBinaryEntry("n", "odd", buffer), 0u);
    EXPECT_FALSE(buffer);
    EXPECT_EQ(ini.ReadBinaryEntry("n", "bad", buffer), 0u);

    // The array is one byte larger than the capacity passed. The blob of four bytes is cut to two,
    // the return value counts the bytes stored, and the 9 at the end shows that nothing was
    // written past them.
    uint8_t small[3] = {9, 9, 9};
    EXPECT_EQ(ini.ReadBinaryEntry("b", "blob", small, 2), 2u);
    EXPECT_EQ(small[0], 0x00);
    EXPECT_EQ(small[1], 0xAB);
    EXPECT_EQ(small[2], 9);
    uint8_t untouched[2] = {5, 5};
    EXPECT_EQ(ini.ReadBinaryEntry("n", "bad", untouched, 2), 0u);
    EXPECT_EQ(ini.ReadBinaryEntry("n", "odd", untouched, 2), 0u);
    EXPECT_EQ(ini.ReadBinaryEntry("n", "missing", untouched, 2), 0u);
    // The 0 in "0G" is a valid digit, yet nothing may reach the buffer unless the whole text can
    // be converted.
    EXPECT_EQ(untouched[0], 5);
}

TEST_F(KJIniFileTest, EnumeratesEntriesAndSections) {
    WriteBytes("e.ini",
               "[B]\r\nOne = 1\r\nempty =\r\n= novalue\r\nTwo = 2\r\n[a]\r\nx = y\r\n[b]\r\nlate = 3\r\n");
    cKJIniFile ini(PathOf("e.ini").c_str());
    Collected entries;
    ASSERT_TRUE(ini.EnumEntries("b", Collect, &entries));
    // "empty =" has no value and "= novalue" has no name, so both are left out. "late" stands
    // under a second header of the same name and is not merged in.
    EXPECT_EQ(entries, (Collected{{"One", "1"}, {"Two", "2"}}));
    Collected none;
    EXPECT_FALSE(ini.EnumEntries("missing", Collect, &none));
    EXPECT_TRUE(none.empty());

    Collected sections;
    ASSERT_TRUE(ini.EnumSections(Collect, &sections));
    // Sections come in alphabetical order without regard to case, not in file order. [B] and [b]
    // count as one, listed with the first spelling, and the value passed for a section is empty.
    EXPECT_EQ(sections, (Collected{{"a", ""}, {"B", ""}}));
    EXPECT_TRUE(ini.SectionExists("A"));
    EXPECT_FALSE(ini.SectionExists("c"));
}

TEST_F(KJIniFileTest, LeaveFileOpenFlagDecidesWhetherOperationsClose) {
    WriteBytes("o.ini", "[s]\r\nk = v\r\n");
    cKJIniFile ini(PathOf("o.ini").c_str());
    cKJString value;
    ASSERT_TRUE(ini.ReadEntry("s", "k", value));
    EXPECT_TRUE(ini.GetFile()->IsOpen());
    // Turning the flag off closes the open file at once and makes later reads and writes close it
    // when they finish.
    ASSERT_TRUE(ini.SetLeaveFileOpenBetweenOperations(false));
    EXPECT_FALSE(ini.GetFile()->IsOpen());
    ASSERT_TRUE(ini.ReadEntry("s", "k", value));
    EXPECT_FALSE(ini.GetFile()->IsOpen());
    ASSERT_TRUE(ini.WriteEntry("s", "k", "w"));
    EXPECT_FALSE(ini.GetFile()->IsOpen());
}

TEST_F(KJIniFileTest, SetPathAfterAWriteReadsTheNewFile) {
    WriteBytes("one.ini", "[s]\r\nk = one\r\n");
    WriteBytes("two.ini", "[s]\r\nk = two\r\n");
    cKJIniFile ini;
    cKJFile* file = new cKJFile(PathOf("one.ini").c_str());
    ini.SetFile(file);
    ASSERT_TRUE(ini.WriteEntry("s", "k", "first"));
    // Both files have the same layout, so anything still remembered from one.ini would show up
    // here as "first" instead of "two".
    ini.SetPath(PathOf("two.ini").c_str());
    cKJString value;
    ASSERT_TRUE(ini.ReadEntry("s", "k", value));
    EXPECT_EQ(value, "two");
    EXPECT_EQ(ReadBytes("one.ini"), "[s]\r\nk = first\r\n");
}

TEST_F(KJIniFileTest, SaveKeepsTheFilePermissions) {
    WriteBytes("p.ini", "[s]\r\nk = v\r\n");
    // A save by path replaces the file with a new one, which would usually get wider permissions
    // than 0600 unless they are carried over.
    ASSERT_EQ(::chmod(PathOf("p.ini").c_str(), 0600), 0);
    cKJIniFile ini(PathOf("p.ini").c_str());
    ASSERT_TRUE(ini.WriteEntry("s", "k", "secret"));
    struct stat status;
    ASSERT_EQ(::stat(PathOf("p.ini").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A save that runs out of room must leave the old file whole. Editing in place would already have
// overwritten the old entry and lost the text after it.
TEST_F(KJIniFileTest, FailedSaveLeavesTheOldFile) {
    const std::string before = "[s]\r\nk = old\r\n[t]\r\nkeep = this text\r\n";
    WriteBytes("f.ini", before);
    const std::string path = PathOf("f.ini");
    // The limit applies to the whole process and a lowered hard limit cannot normally be raised
    // again, so it is set in a child.
    const int status = vx::testing::RunInChild([&path] {
        // With the signal ignored, a write past the limit returns an error instead of ending the
        // process, so WriteEntry can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        // The old file has 37 bytes. With "old" replaced by 100 characters the new one needs 134,
        // well over 64, so the save fails partway.
        const rlimit limit = {64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        cKJIniFile ini(path.c_str());
        // Exit code 0 means that the write failed as it should, 1 that it succeeded, and 2 that
        // the limit could not be set.
        return ini.WriteEntry("s", "k", std::string(100, 'n').c_str()) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes("f.ini"), before);
    // The temporary file of a save that fails but lives on is removed by that save itself.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"f.ini"});
}

// A save killed in the middle of writing leaves its temporary file; the next save in the folder removes it.
TEST_F(KJIniFileTest, TheNextSaveRemovesTheLeftoverOfAKilledSave) {
    WriteBytes("k.ini", "[s]\r\nk = old\r\n");
    const std::string path = PathOf("k.ini");
    const int status = vx::testing::RunInChild([&path] {
        // Writing past the limit raises SIGXFSZ, which ends the process where it stands.
        const rlimit limit = {64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        cKJIniFile ini(path.c_str());
        ini.WriteEntry("s", "k", std::string(100, 'n').c_str());
        // Reached just when the signal did not end the process, so it counts as a failure of the
        // test.
        return 1;
    });
    ASSERT_EQ(status, -1) << "the save was killed";
    // The two names are the ini file and the temporary file.
    ASSERT_EQ(FolderNames().size(), 2u) << "the killed save left its temporary file";
    cKJIniFile ini(path.c_str());
    // This save runs in the parent, where no limit was set, and it has to clear away a file that
    // another process made.
    ASSERT_TRUE(ini.WriteEntry("s", "k", "new"));
    EXPECT_EQ(ReadBytes("k.ini"), "[s]\r\nk = new\r\n");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"k.ini"});
}
