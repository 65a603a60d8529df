/*
 * Runs a buffered file class against real files and compares its answers with what the standard
 * library finds on disk. The main fixture writes 20000 patterned bytes into a temporary folder
 * before each test, and a counting subclass shows when a read reaches the host. The stream tests
 * follow the logical position, which has to stay right while the host's pointer runs ahead on
 * reads or lags behind on buffered writes. Later tests cover the static helpers for paths,
 * attributes and times. The temporary-name tests redirect an environment variable for the whole
 * process and put it back afterwards.
 */
#include "files/KJFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <utime.h>

#include "files/tests/KJFileStreamTestSupport.h"
#include "testing/VXTempHome.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vx::testing::ReadWholeFile;
using vx::testing::TempDir;
using vx::testing::WriteWholeFile;

// The DOS-style spelling of a host path, as the program's callers write it.
cKJString Dos(const std::string& path) {
    std::string dos = path;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    return cKJString(dos);
}

// The i / 251 term keeps the bytes from repeating every 256 positions, so data read from the wrong
// offset shows up: position 0 holds 0, while position 256 holds (1792 + 1) & 0xFF = 1.
Bytes Pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Counts the reads that reach the host.
class cCountingFile : public cKJFile {
public:
    using cKJFile::cKJFile;
    int mHostReads = 0;

protected:
    // Counting happens before the call is passed on, so a failed host read counts too.
    bool ReadFromHost(void* buffer, uint32_t size, uint32_t& bytesRead) override {
        ++mHostReads;
        return cKJFile::ReadFromHost(buffer, size, bytesRead);
    }
};

class KJFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        mData = Pattern(20000);
        WriteWholeFile(mDir / "data.bin", mData);
    }

    TempDir mDir;
    Bytes mData;
};

} // namespace

// A request above twice the buffer size skips the buffer. With 4096 bytes the limit is 8192: a
// request of 10000 takes one direct host read, while 8192 takes two buffer fills.
TEST_F(KJFileTest, LargeReadsBypassTheReadBuffer) {
    struct Case {
        const char* name;
        uint32_t readBuffer;
        uint32_t request;
        int hostReads;
    };
    const Case kCases[] = {
        {"more than twice the buffer goes straight to the caller", 4096, 10000, 1},
        {"twice the buffer is served through it", 4096, 8192, 2},
        {"a small read fills the buffer once", 4096, 100, 1},
        {"unbuffered reads go to the host once", 0, 8192, 1},
        {"zero bytes need no host call", 4096, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cCountingFile file(Dos(mDir / "data.bin"));
        ASSERT_TRUE(file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead));
        file.SetBuffering(c.readBuffer, 0);
        Bytes got(c.request);
        // The count goes in as the number of bytes wanted and comes back as the number read.
        uint32_t count = c.request;
        ASSERT_TRUE(file.ReadWithCount(got.data(), count));
        EXPECT_EQ(count, c.request);
        EXPECT_EQ(file.mHostReads, c.hostReads);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), mData.begin()));
        EXPECT_EQ(file.Position(), static_cast<int32_t>(c.request));
    }
}

TEST_F(KJFileTest, SeeksInsideTheReadBufferCostNoHostCall) {
    cCountingFile file(Dos(mDir / "data.bin"));
    ASSERT_TRUE(file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead));
    file.SetBuffering(4096, 0);
    uint8_t bytes[16];
    ASSERT_TRUE(file.Read(bytes, 16));
    // This one host read filled the buffer with bytes 0 to 4095, which is why the seeks to 3000
    // and 2000 below need no other.
    ASSERT_EQ(file.mHostReads, 1);

    EXPECT_EQ(file.SeekToPosition(3000), 3000);
    ASSERT_TRUE(file.Read(bytes, 16));
    EXPECT_EQ(file.mHostReads, 1);
    EXPECT_TRUE(std::equal(bytes, bytes + 16, mData.begin() + 3000));
    // The read at 3000 left the position at 3016, so going back 1016 lands on 2000.
    EXPECT_EQ(file.SeekToRelativePosition(-1016), 2000);
    ASSERT_TRUE(file.Read(bytes, 16));
    EXPECT_EQ(file.mHostReads, 1);
    EXPECT_TRUE(std::equal(bytes, bytes + 16, mData.begin() + 2000));

    // Outside the buffer the seek still answers at once; the read moves the host pointer first.
    EXPECT_EQ(file.SeekToPosition(15000), 15000);
    EXPECT_EQ(file.mHostReads, 1);
    ASSERT_TRUE(file.Read(bytes, 16));
    EXPECT_EQ(file.mHostReads, 2);
    EXPECT_TRUE(std::equal(bytes, bytes + 16, mData.begin() + 15000));

    // Reading up to and past the end is no failure.
    EXPECT_EQ(file.SeekToPosition(19990), 19990);
    uint32_t count = 16;
    EXPECT_TRUE(file.ReadWithCount(bytes, count));
    // The file has 20000 bytes, so ten remain from 19990, and the short count is how the caller
    // learns of the end.
    EXPECT_EQ(count, 10u);
    // Read has no count to report a shortfall with, so it returns false when nothing is left.
    EXPECT_FALSE(file.Read(bytes, 16));
}

// Sizes are rounded to the nearest multiple of 4, with halves going up: 1 becomes 0, 2 and 3
// become 4, and 4097 becomes 4096. Large sizes are held to 2048000, except that 0xFFFFFFFF gives
// 0, which means no buffer. The file is never opened here, so sizes can be set beforehand.
TEST_F(KJFileTest, SetBufferingNormalisesSizes) {
    struct Case {
        uint32_t read, write, readWanted, writeWanted;
    };
    const Case kCases[] = {
        {3, 1, 4, 0}, {0xFFFFFFFF, 5000000, 0, 2048000},    {4097, 2, 4096, 4},
        {0, 0, 0, 0}, {2048001, 2048000, 2048000, 2048000},
    };
    cKJFile file;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.read) + ", " + std::to_string(c.write));
        EXPECT_TRUE(file.SetBuffering(c.read, c.write));
        // No case expects 1, so a call that failed to fill these in would be noticed.
        uint32_t read = 1;
        uint32_t write = 1;
        ASSERT_TRUE(file.GetBuffering(read, write));
        EXPECT_EQ(read, c.readWanted);
        EXPECT_EQ(write, c.writeWanted);
    }
}

// The first read pulled up to 4096 bytes from the host although the caller took ten. Dropping the
// buffer must bring the host's pointer back to 10, or the next unbuffered read would skip the
// bytes that were read ahead.
TEST_F(KJFileTest, TurningBufferingOffKeepsThePosition) {
    cKJFile file(Dos(mDir / "data.bin"));
    ASSERT_TRUE(file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead));
    file.SetBuffering(4096, 0);
    uint8_t bytes[10];
    ASSERT_TRUE(file.Read(bytes, 10));
    file.SetBuffering(0, 0);
    ASSERT_TRUE(file.Read(bytes, 10));
    EXPECT_TRUE(std::equal(bytes, bytes + 10, mData.begin() + 10));
    EXPECT_EQ(file.Position(), 20);
}

// One file object goes through waiting writes, reading back, overwriting in the middle and a write
// larger than its buffer. The switches between reading and writing matter most, since both share
// one logical position.
TEST_F(KJFileTest, BufferedWritesReachTheFileOnFlush) {
    const std::string path = mDir / "out.bin";
    cKJFile file(Dos(path));
    ASSERT_TRUE(file.Open(cIVXFile::kAccessReadWrite, cIVXFile::kCreateAlways, cIVXFile::kShareNone));
    file.SetBuffering(4096, 4096);
    const Bytes data = Pattern(100);
    ASSERT_TRUE(file.Write(data.data(), 100));
    // The host has nothing yet; the length counts the bytes that wait.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(file.Length(), 100);
    EXPECT_EQ(file.Position(), 100);

    // Reading back writes out first.
    EXPECT_EQ(file.SeekToBegin(), 0);
    uint8_t back[100];
    ASSERT_TRUE(file.Read(back, 100));
    EXPECT_TRUE(std::equal(back, back + 100, data.begin()));

    // A write after reading lands at the logical position, not where the host read ahead to.
    EXPECT_EQ(file.SeekToPosition(10), 10);
    const uint8_t patch[3] = {1, 2, 3};
    ASSERT_TRUE(file.Write(patch, 3));
    // The check below reads the file by its path and would miss bytes still waiting in the write
    // buffer.
    ASSERT_TRUE(file.Flush());
    Bytes expected = data;
    std::copy(patch, patch + 3, expected.begin() + 10);
    EXPECT_EQ(ReadWholeFile(path), expected);

    // Writes larger than the buffer go out in full buffers.
    const Bytes big = Pattern(10000);
    // This write starts at 0 and is longer than the old contents, so nothing of them remains and
    // the file must equal the new data.
    ASSERT_TRUE(file.SeekToBegin() == 0 && file.Write(big.data(), 10000));
    // Two full buffers hold 8192 of the 10000 bytes; Close has to write out whatever is still
    // waiting.
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadWholeFile(path), big);
}

TEST_F(KJFileTest, CloseReportsDataThatCouldNotBeWritten) {
    // On Linux this device accepts being opened but fails each write for lack of space.
    cKJFile file("/dev/full");
    ASSERT_TRUE(file.Open(cIVXFile::kAccessWrite, cIVXFile::kOpenExisting, cIVXFile::kShareNone));
    file.SetBuffering(0, 4096);
    // The three bytes fit in the buffer, so the write succeeds and the error cannot appear before
    // Close. A caller who ignores the result of Close would miss the loss.
    ASSERT_TRUE(file.Write("abc", 3));
    EXPECT_FALSE(file.Close());
    // The file counts as closed even though its data could not be written.
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(KJFileTest, OpenChecksItsModes) {
    const cKJString path = Dos(mDir / "data.bin");
    cKJFile file(path);
    ASSERT_TRUE(file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead));
    // Opening a file that is already open returns true but changes nothing. Had kCreateAlways
    // taken effect, the length below would be 0 and the modes would differ.
    EXPECT_TRUE(file.Open(cIVXFile::kAccessReadWrite, cIVXFile::kCreateAlways, cIVXFile::kShareNone));
    int32_t access = 0, creation = 0, share = 0;
    ASSERT_TRUE(file.GetOpenModes(access, creation, share));
    EXPECT_EQ(access, cIVXFile::kAccessRead);
    EXPECT_EQ(creation, cIVXFile::kOpenExisting);
    EXPECT_EQ(share, cIVXFile::kShareRead);
    EXPECT_EQ(file.Length(), 20000);
    ASSERT_TRUE(file.Close());
    // A second Close returns false, and from then on the modes cannot be had and the position is
    // -1.
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.GetOpenModes(access, creation, share));
    EXPECT_EQ(file.Position(), -1);

    cKJFile missing(Dos(mDir / "missing.bin"));
    // Both values lie outside the known creation modes. They are refused before the host is asked,
    // so no host error is recorded and no file appears.
    for (int32_t badMode : {5, -1}) {
        EXPECT_FALSE(missing.Open(cIVXFile::kAccessReadWrite, badMode, cIVXFile::kShareNone));
        EXPECT_EQ(missing.GetLastFileError(), cIVXFile::kErrorNone);
    }
    EXPECT_FALSE(std::filesystem::exists(mDir / "missing.bin"));
}

// The last error can be set after a successful open too: kErrorAlreadyExists tells the caller that
// the file was there before. It must therefore not be taken as a sign of failure without the
// result of Open. The rows share one folder, so new.bin must not exist before its row runs.
TEST_F(KJFileTest, LastErrorTellsWhatTheHostSaid) {
    struct Case {
        const char* name;
        const char* file;
        int32_t creation;
        bool opens;
        uint32_t error;
    };
    const Case kCases[] = {
        {"replacing an existing file", "data.bin", cIVXFile::kCreateAlways, true,
         cIVXFile::kErrorAlreadyExists},
        {"opening or creating an existing file", "data.bin", cIVXFile::kOpenAlways, true,
         cIVXFile::kErrorAlreadyExists},
        {"creating a new file", "new.bin", cIVXFile::kOpenAlways, true, cIVXFile::kErrorNone},
        {"creating over an existing file", "data.bin", cIVXFile::kCreateNew, false, 80},
        {"opening a missing file", "none.bin", cIVXFile::kOpenExisting, false, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJFile file(Dos(mDir / c.file));
        EXPECT_EQ(file.Open(cIVXFile::kAccessReadWrite, c.creation, cIVXFile::kShareNone), c.opens);
        EXPECT_EQ(file.GetLastFileError(), c.error);
    }
}

// A file opened for reading keeps the first length it was given until it is closed, even if the
// file is changed from outside. Once closed, Length looks at the path again and finds the five
// bytes.
TEST_F(KJFileTest, LengthOfAReadOnlyFileIsAskedOnce) {
    cKJFile file(Dos(mDir / "data.bin"));
    ASSERT_TRUE(file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareReadWrite));
    EXPECT_EQ(file.Length(), 20000);
    WriteWholeFile(mDir / "data.bin", Pattern(5));
    EXPECT_EQ(file.Length(), 20000);
    file.Close();
    EXPECT_EQ(file.Length(), 5);
    EXPECT_EQ(cKJFile::GetLength(Dos(mDir / "data.bin")), 5);
    // A missing file gives -1, which keeps it apart from an empty one, whose length is 0.
    EXPECT_EQ(cKJFile::GetLength(Dos(mDir / "missing.bin")), -1);
}

TEST_F(KJFileTest, SetLengthCutsAndExtends) {
    cKJFile file(Dos(mDir / "data.bin"));
    ASSERT_TRUE(file.Open(cIVXFile::kAccessReadWrite, cIVXFile::kOpenExisting, cIVXFile::kShareNone));
    file.SetBuffering(4096, 4096);
    // These bytes may still wait in the write buffer when the length changes; they must survive
    // the cut, as the check of the first three bytes shows.
    ASSERT_TRUE(file.Write("xyz", 3));
    ASSERT_TRUE(file.SetLength(10));
    // SetLength moves the position from 3 to the new end.
    EXPECT_EQ(file.Position(), 10);
    EXPECT_EQ(file.Length(), 10);
    ASSERT_TRUE(file.SetLength(30000));
    EXPECT_EQ(file.Length(), 30000);
    file.Close();
    const Bytes bytes = ReadWholeFile(mDir / "data.bin");
    ASSERT_EQ(bytes.size(), 30000u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), Bytes({'x', 'y', 'z'}));
    // Bytes 3 to 9 lie behind the write and before the cut, so they keep their original values.
    EXPECT_TRUE(std::equal(bytes.begin() + 3, bytes.begin() + 10, mData.begin() + 3));
}

// Rename closes an open file first, and the file stays closed even if the move fails. The stored
// path changes only on success, so after a failure the object still names the file that exists.
TEST_F(KJFileTest, RenameMovesThePathOnlyWithTheFile) {
    const cKJString oldPath = Dos(mDir / "data.bin");
    cKJFile file(oldPath);
    ASSERT_TRUE(file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead));

    EXPECT_FALSE(file.Rename(Dos(mDir / "no-such-folder/moved.bin")));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_STREQ(file.GetPathCStr(), oldPath.ToChar());
    EXPECT_TRUE(file.Exists());

    const cKJString newPath = Dos(mDir / "moved.bin");
    ASSERT_TRUE(file.Rename(newPath));
    EXPECT_STREQ(file.GetPathCStr(), newPath.ToChar());
    EXPECT_TRUE(std::filesystem::exists(mDir / "moved.bin"));
    EXPECT_FALSE(std::filesystem::exists(mDir / "data.bin"));

    // Remove acts on the path stored by the successful rename, so it deletes moved.bin.
    ASSERT_TRUE(file.Remove());
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(cKJFile::FileExists(newPath));
}

// The object the method is called on is the target and the argument is the source. Without
// permission to overwrite, the call fails and the existing target keeps its contents.
TEST_F(KJFileTest, CopyKeepsAnExistingTargetUnlessAsked) {
    WriteWholeFile(mDir / "target.bin", std::string("old"));
    cKJFile source(Dos(mDir / "data.bin"));
    cKJFile target(Dos(mDir / "target.bin"));
    EXPECT_FALSE(target.Copy(source, false));
    EXPECT_EQ(ReadWholeFile(mDir / "target.bin"), Bytes({'o', 'l', 'd'}));
    EXPECT_TRUE(target.Copy(source, true));
    EXPECT_EQ(ReadWholeFile(mDir / "target.bin"), mData);
    EXPECT_FALSE(target.Copy(Dos(mDir / "missing.bin"), true));
}

// The second argument decides about an existing file: false leaves its 20000 bytes alone, true
// cuts it to 0. A missing file is created, but a missing folder is not.
TEST_F(KJFileTest, FileCreateMakesOrCutsTheFile) {
    const cKJString made = Dos(mDir / "made.txt");
    EXPECT_TRUE(cKJFile::FileCreate(made, false));
    EXPECT_EQ(cKJFile::GetLength(made), 0);
    EXPECT_TRUE(cKJFile::FileCreate(Dos(mDir / "data.bin"), false));
    EXPECT_EQ(cKJFile::GetLength(Dos(mDir / "data.bin")), 20000);
    EXPECT_TRUE(cKJFile::FileCreate(Dos(mDir / "data.bin"), true));
    EXPECT_EQ(cKJFile::GetLength(Dos(mDir / "data.bin")), 0);
    EXPECT_FALSE(cKJFile::FileCreate(Dos(mDir / "missing/x.txt"), false));

    EXPECT_TRUE(cKJFile::IsFileWritable(Dos(mDir / "trial.txt")));
    // Testing a path that has no file yet must leave none behind.
    EXPECT_FALSE(cKJFile::FileExists(Dos(mDir / "trial.txt")));
    EXPECT_TRUE(cKJFile::IsFileWritable(made));
    EXPECT_FALSE(cKJFile::IsFileWritable(Dos(mDir / "missing/x.txt")));
}

// Sixteen single bits are tried, from 1 to 0x8000. The name ends in .lnk, so an answer drawn from
// the extension without looking for the file would fail here.
TEST_F(KJFileTest, AttributesOfMissingPathsAreFalse) {
    const cKJString missing = Dos(mDir / "missing.lnk");
    for (uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
        SCOPED_TRACE(bit);
        EXPECT_FALSE(cKJFile::GetAttribute(missing, bit));
        EXPECT_FALSE(cKJFile::SetAttribute(missing, bit, true));
    }
}

TEST_F(KJFileTest, AttributesOfFilesAndFolders) {
    const cKJString file = Dos(mDir / "data.bin");
    const cKJString folder = Dos(mDir.Path());
    EXPECT_TRUE(cKJFile::GetAttribute(file, cKJFile::kAttributeAny));
    EXPECT_TRUE(cKJFile::GetAttribute(file, cKJFile::kAttributeWritable));
    EXPECT_FALSE(cKJFile::GetAttribute(file, cKJFile::kAttributeDirectory));
    EXPECT_TRUE(cKJFile::GetAttribute(folder, cKJFile::kAttributeDirectory | cKJFile::kAttributeWritable));
    EXPECT_FALSE(cKJFile::GetAttribute(file, cKJFile::kAttributeLink));
    // With kAttributeNoLinkTest added, the same file that just failed the link question passes.
    EXPECT_TRUE(cKJFile::GetAttribute(file, cKJFile::kAttributeLink | cKJFile::kAttributeNoLinkTest));
    WriteWholeFile(mDir / "short.LNK", std::string("x"));
    // One byte of content is enough, so the extension makes it a link, not what the file holds.
    EXPECT_TRUE(cKJFile::GetAttribute(Dos(mDir / "short.LNK"), cKJFile::kAttributeLink));

    // Read-only and writable are two views of one permission: setting the first clears the second,
    // and setting the second restores it.
    ASSERT_TRUE(cKJFile::SetAttribute(file, cKJFile::kAttributeReadOnly, true));
    EXPECT_TRUE(cKJFile::GetAttribute(file, cKJFile::kAttributeReadOnly));
    EXPECT_FALSE(cKJFile::GetAttribute(file, cKJFile::kAttributeWritable));
    ASSERT_TRUE(cKJFile::SetAttribute(file, cKJFile::kAttributeWritable, true));
    EXPECT_TRUE(cKJFile::GetAttribute(file, cKJFile::kAttributeWritable));
    // Being a folder or a link is something a path is, not a flag that can be switched, so both
    // requests are refused, whether to set or to clear.
    EXPECT_FALSE(cKJFile::SetAttribute(file, cKJFile::kAttributeDirectory, true));
    EXPECT_FALSE(cKJFile::SetAttribute(file, cKJFile::kAttributeLink, false));
}

TEST_F(KJFileTest, TimesComeFromTheFileSystem) {
    const std::string path = mDir / "data.bin";
    // The access time comes first and the modification time second; distinct values show if the
    // two are swapped.
    const utimbuf times = {1000000000, 1200000000};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    EXPECT_EQ(cKJFile::GetTime(Dos(path), cKJFile::kTimeAccess), 1000000000);
    EXPECT_EQ(cKJFile::GetTime(Dos(path), cKJFile::kTimeModification), 1200000000);
    // The utime call cannot set this time, so it stays at the real time of the run, which is later
    // than either value above.
    EXPECT_GT(cKJFile::GetTime(Dos(path), cKJFile::kTimeCreation), 1200000000);
    // An unknown time type and a missing file both give 0, so 0 has to be read as no answer.
    EXPECT_EQ(cKJFile::GetTime(Dos(path), static_cast<cKJFile::TimeType>(4)), 0);
    EXPECT_EQ(cKJFile::GetTime(Dos(mDir / "missing"), cKJFile::kTimeModification), 0);
}

// Both separators count, and the last one ends the folder part, which keeps it. The extension
// starts at the last dot and includes it, so notes.old.txt splits into notes.old and .txt. A piece
// that is not there gives false.
TEST_F(KJFileTest, PathPieces) {
    const cKJString path("dir\\sub/notes.old.txt");
    cKJString piece("unchanged");
    EXPECT_FALSE(cKJFile::GetPathDrive(path, piece));
    // A failed query leaves the caller's string as it was.
    EXPECT_EQ(piece, "unchanged");
    ASSERT_TRUE(cKJFile::GetPathDirectory(path, piece));
    EXPECT_EQ(piece, "dir\\sub/");
    ASSERT_TRUE(cKJFile::GetPathName(path, piece, false));
    EXPECT_EQ(piece, "notes.old");
    ASSERT_TRUE(cKJFile::GetPathName(path, piece, true));
    EXPECT_EQ(piece, "notes.old.txt");
    ASSERT_TRUE(cKJFile::GetPathExtension(path, piece));
    EXPECT_EQ(piece, ".txt");
    EXPECT_FALSE(cKJFile::GetPathExtension(cKJString("dir\\name"), piece));
    EXPECT_FALSE(cKJFile::GetVolumeName(path, piece));
    EXPECT_GT(cKJFile::GetFreeDiskSpace(path), 0u);
}

class KJFileTempTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("VX_TEMP_DIR");
        // An unset variable and an empty one are different states, and the saved string alone
        // could not tell them apart for TearDown.
        mHadOld = old != nullptr;
        mOld = old ? old : "";
        // The variable belongs to the whole process, so later tests would see this folder if it
        // were not restored.
        setenv("VX_TEMP_DIR", mDir.Path().c_str(), 1);
    }
    void TearDown() override {
        if (mHadOld)
            setenv("VX_TEMP_DIR", mOld.c_str(), 1);
        else
            unsetenv("VX_TEMP_DIR");
    }

    TempDir mDir;
    bool mHadOld = false;
    std::string mOld;
};

TEST_F(KJFileTempTest, TemporaryNamesHaveTheirForm) {
    cKJString folder;
    ASSERT_TRUE(cKJFile::GetTempDirectory(folder));
    // The folder comes back with its closing backslash, so a name can be appended directly.
    EXPECT_EQ(folder, Dos(mDir.Path()) + "\\");

    struct Case {
        const char* name;
        const char* prefix;
        const char* extension;
        std::string begins;
        std::string ends;
    };
    const Case kCases[] = {
        {"an empty name gives the default prefix", "", nullptr, "KJ_", ".tmp"},
        {"the incoming name is the prefix", "Record_", nullptr, "Record_", ".tmp"},
        {"an extension is used as given", "x", ".package", "x", ".package"},
        {"an extension without a dot gets none", "y", "dat", "y", "dat"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The string carries the prefix in and the finished path out, so a fresh one is needed for
        // the second call.
        cKJString first(c.prefix);
        ASSERT_TRUE(cKJFile::MakeTempPathName(first, c.extension));
        cKJString second(c.prefix);
        ASSERT_TRUE(cKJFile::MakeTempPathName(second, c.extension));
        // The first name's file still exists at this point, so the second call has to find another
        // name.
        EXPECT_NE(first, second);
        for (const cKJString& name : {first, second}) {
            ASSERT_TRUE(name.BeginsWith(folder.data(), folder.Strlen()));
            const std::string rest = name.substr(folder.size());
            // There must be at least one character between prefix and ending; this also keeps the
            // subtractions below from wrapping around.
            ASSERT_GT(rest.size(), c.begins.size() + c.ends.size());
            EXPECT_EQ(rest.substr(0, c.begins.size()), c.begins);
            EXPECT_EQ(rest.substr(rest.size() - c.ends.size()), c.ends);
            const std::string stamp =
                rest.substr(c.begins.size(), rest.size() - c.begins.size() - c.ends.size());
            EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
            // The empty file reserves the name.
            EXPECT_EQ(cKJFile::GetLength(name), 0);
        }
    }
}

// The name passed in may contain a subfolder, which counts towards the limit while the separate
// folder argument does not: 200 + 1 + 42 = 243 bytes, plus two for the last character.
TEST_F(KJFileTempTest, PrefixIsCutAtACharacter) {
    // 243 bytes of folder and name, then a two-byte character that a cut at 244 would split.
    const std::string sub(200, 's');
    // The subfolder has to exist, because making the name also creates a file there.
    std::filesystem::create_directory(mDir / sub);
    const std::string prefix = sub + "\\" + std::string(42, 'a') + "\xC3\xA9";
    cKJString name(prefix);
    const cKJString folder = Dos(mDir.Path()) + "\\";
    ASSERT_TRUE(cKJFile::MakeTempFileName(folder, name, nullptr));
    const std::string kept = folder + sub + "\\" + std::string(42, 'a');
    ASSERT_TRUE(name.BeginsWith(kept.data(), static_cast<uint32_t>(kept.size())));
    // The byte after the kept part must not be the first half of the split character, which would
    // leave invalid UTF-8 in the name.
    EXPECT_NE(name[kept.size()], '\xC3');

    cKJString unchanged("KJ_");
    // No file can be reserved in a missing folder, so the call fails and the prefix is left as it
    // was.
    EXPECT_FALSE(cKJFile::MakeTempFileName(cKJString(Dos(mDir / "missing") + "\\"), unchanged, nullptr));
    EXPECT_EQ(unchanged, "KJ_");
}

// The created object holds no reference yet: the successful query takes the first, so AddRef
// returns 2 and two releases bring the count to 0. The pointer must not be used after the last
// one. The refused query neither changes the count nor writes to its output pointer.
TEST(cKJFileComponent, AnswersItsInterfaces) {
    EXPECT_EQ(VXCOM_cKJFileCLSID(), 0xEB0ABB55u);
    cIVXUnknown* object = VXCOM_CreatecKJFile();
    void* file = nullptr;
    void* untouched = &file;
    EXPECT_FALSE(object->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &file);
    ASSERT_TRUE(object->QueryInterface(cIVXFile::kIID, &file));
    cIVXFile* asFile = static_cast<cIVXFile*>(file);
    EXPECT_FALSE(asFile->IsOpen());
    EXPECT_EQ(asFile->AddRef(), 2u);
    EXPECT_EQ(asFile->Release(), 1u);
    EXPECT_EQ(asFile->Release(), 0u);
}
