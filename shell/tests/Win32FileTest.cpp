/*
 * Runs the Win32 file calls against real files in a temporary folder and checks results, last
 * errors and positions. Files are prepared and inspected through the host's own file functions, so
 * the calls under test do not vouch for themselves. That folder is also the current one, so the
 * relative name f.dat and the drive-letter path from Dos reach the same file. Later calls
 * overwrite the last error, so checks on it follow directly after the call they concern.
 */
#include "shell/Win32File.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "shell/Win32Process.h"
#include "shell/tests/Win32FileTestSupport.h"
#include "testing/VXFifoGuard.h"

namespace {

using Win32File = vx::shelltest::InTempFolder;

// A failure comes back as INVALID_HANDLE_VALUE, not null; a handle that did open has to be closed
// by the caller.
HANDLE Open(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Moving by 0 from the current position returns it unchanged; without a high word only the low 32
// bits come back.
DWORD Position(HANDLE file) {
    return SetFilePointer(file, 0, nullptr, FILE_CURRENT);
}

TEST_F(Win32File, DispositionsOpenCreateAndTruncate) {
    constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
    struct Case {
        const char* name;
        DWORD disposition;
        bool existing;
        bool opens;
        DWORD error;
        const char* contentAfter; // null: no file afterwards
    };
    // The valid dispositions run from 1 to 5, so 0 and 6 test both sides of that range.
    // CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and still report
    // ERROR_ALREADY_EXISTS, so that code does not mean the open failed.
    const Case kCases[] = {
        {"create new, missing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {"create new, existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"create always, missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"create always, existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"open existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open existing, existing", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {"open always, missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"open always, existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"truncate existing, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"truncate existing, existing", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {"disposition 0", 0, true, false, ERROR_INVALID_PARAMETER, "old"},
        {"disposition 6", 6, false, false, ERROR_INVALID_PARAMETER, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The file left by the row before would turn a missing case into an existing one.
        std::filesystem::remove(Posix("f.dat"));
        if (c.existing)
            Write(Posix("f.dat"), "old");
        // A stale value goes in first, so a row that expects ERROR_SUCCESS proves that the call
        // resets the last error and does not just leave it alone.
        SetLastError(0xBAD);
        HANDLE file = Open(Dos("f.dat"), kReadWrite, c.disposition);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        // This must come before Position, whose SetFilePointer call sets the last error too.
        EXPECT_EQ(GetLastError(), c.error);
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(Position(file), 0u);
            EXPECT_TRUE(CloseHandle(file));
        }
        EXPECT_EQ(std::filesystem::exists(Posix("f.dat")), c.contentAfter != nullptr);
        if (c.contentAfter) {
            EXPECT_EQ(Read(Posix("f.dat")), c.contentAfter);
        }
    }
}

TEST_F(Win32File, AccessMustBeReadWriteOrBoth) {
    Write(Posix("f.dat"), "abc");
    struct Case {
        const char* name;
        DWORD access;
        bool opens;
        bool reads;
        bool writes;
    };
    // Only the three exact combinations of GENERIC_READ and GENERIC_WRITE open. A single further
    // bit makes the call fail instead of being ignored, and GENERIC_ALL does not stand for both.
    const Case kCases[] = {
        {"read", GENERIC_READ, true, true, false},
        {"write", GENERIC_WRITE, true, false, true},
        {"both", GENERIC_READ | GENERIC_WRITE, true, true, true},
        {"none", 0, false, false, false},
        {"all", GENERIC_ALL, false, false, false},
        {"read and an extra bit", GENERIC_READ | 1, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS}) {
            HANDLE file = Open("f.dat", c.access, disposition);
            ASSERT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
            if (!c.opens)
                continue;
            char byte;
            DWORD count = 0;
            EXPECT_EQ(ReadFile(file, &byte, 1, &count, nullptr) != FALSE, c.reads);
            EXPECT_EQ(WriteFile(file, "z", 1, &count, nullptr) != FALSE, c.writes);
            CloseHandle(file);
        }
    }
    // Truncating needs write access.
    EXPECT_EQ(Open("f.dat", GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(Win32File, PathsThatNameNoFileFail) {
    std::filesystem::create_directories(Posix("Folder"));
    struct Case {
        const char* name;
        std::string path;
        DWORD error;
    };
    const Case kCases[] = {
        {"missing folder", Dos("None\\f.dat"), ERROR_PATH_NOT_FOUND},
        {"a folder", Dos("Folder"), ERROR_ACCESS_DENIED},
        {"a trailing separator", Dos("Folder\\new\\"), ERROR_PATH_NOT_FOUND},
        {"too long", std::string(2000, 'a'), ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // OPEN_ALWAYS would create a file that is merely missing, so a failure here is due to the
        // path itself.
        EXPECT_EQ(Open(c.path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

// Opening a FIFO does not wait for its other end, as opening a pipe on Windows does not: one without a
// reader cannot be opened for writing, and a read, which reads at a position, fails at once.
TEST_F(Win32File, AFifoOpensWithoutWaitingForItsOtherEnd) {
    ASSERT_EQ(::mkfifo(Posix("pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        DWORD access;
        DWORD disposition;
        bool opens;
    };
    // The row for both directions opens because that handle is itself a reader, so the write side
    // is not without one.
    const Case kCases[] = {
        {"read, existing", GENERIC_READ, OPEN_EXISTING, true},
        {"read, always", GENERIC_READ, OPEN_ALWAYS, true},
        {"write, existing", GENERIC_WRITE, OPEN_EXISTING, false},
        {"read and write, existing", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HANDLE file = INVALID_HANDLE_VALUE;
        const auto open = [&] { file = Open(Dos("pipe"), c.access, c.disposition); };
        EXPECT_TRUE(vx::testing::ReturnsWithoutTheOtherEnd(Posix("pipe"), open)) << "the open waited";
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        if (file != INVALID_HANDLE_VALUE && (c.access & GENERIC_WRITE) == 0) {
            char buffer[16];
            // The 99 is there to be overwritten: a failed read has to set the count to 0.
            DWORD count = 99;
            EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &count, nullptr)) << "a FIFO has no positions";
            EXPECT_EQ(count, 0u);
        }
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
}

TEST_F(Win32File, ReadsEndAtTheEndOfTheFileWithSuccess) {
    // With 110 bytes and a buffer of 100 the reads give 100, then 10, then 0: a full read, a short
    // one and the end of the file.
    Write(Posix("f.dat"), std::string(110, 'r'));
    HANDLE file = Open("f.dat", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[100];
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 100, &count, nullptr));
    EXPECT_EQ(count, 100u);
    EXPECT_TRUE(ReadFile(file, buffer, 100, &count, nullptr));
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(Position(file), 110u);
    // At the end: success with nothing read, so loops that stop on a count of 0 end there.
    count = 99;
    EXPECT_TRUE(ReadFile(file, buffer, 100, &count, nullptr));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(SetFilePointer(file, 500, nullptr, FILE_BEGIN), 500u);
    EXPECT_TRUE(ReadFile(file, buffer, 100, &count, nullptr));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Position(file), 500u);
    CloseHandle(file);
}

TEST_F(Win32File, FilePointerMovesFromEachOrigin) {
    HANDLE file = Open("f.dat", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &count, nullptr));
    struct Case {
        const char* name;
        LONG distance;
        DWORD method;
        DWORD result;
        DWORD error;
        DWORD positionAfter;
    };
    // Rows start at position 10, which is also the end of the ten bytes. So 3 from the position
    // gives 13, -2 from the end gives 8, and -20 would give -10, which fails and leaves 10. The
    // unknown method 9 moves nothing and returns the current position.
    const Case kCases[] = {
        {"before the start", -5, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 10},
        {"from the start", 4, FILE_BEGIN, 4, ERROR_SUCCESS, 4},
        {"from the position", 3, FILE_CURRENT, 13, ERROR_SUCCESS, 13},
        {"back past the start", -20, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK, 10},
        {"from the end", -2, FILE_END, 8, ERROR_SUCCESS, 8},
        {"beyond the end", 1000, FILE_BEGIN, 1000, ERROR_SUCCESS, 1000},
        {"unknown method", 7, 9, 10, ERROR_SUCCESS, 10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SetFilePointer(file, 10, nullptr, FILE_BEGIN), 10u);
        SetLastError(0xBAD);
        EXPECT_EQ(SetFilePointer(file, c.distance, nullptr, c.method), c.result);
        // The failure value can also be the low half of a valid position, so the last error
        // decides, and a successful move has to reset it to ERROR_SUCCESS.
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(Position(file), c.positionAfter);
    }

    // With a high word the distance is 64-bit, and the high word of the result comes back.
    LONG high = 1;
    // A high word of 1 and a low word of 5 make the distance 4294967301; the low half is returned,
    // the high half goes back through the pointer.
    EXPECT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    high = 0;
    // The high word is input as well as output: a leftover 1 would move the position on by another
    // 4 GiB instead of just reading it.
    EXPECT_EQ(SetFilePointer(file, 0, &high, FILE_CURRENT), 5u);
    EXPECT_EQ(high, 1);
    high = -1;
    // High and low word -1 together form the 64-bit distance -1, not a large positive one.
    EXPECT_EQ(SetFilePointer(file, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);

    // Writing beyond the end leaves a gap of zeros.
    SetFilePointer(file, 12, nullptr, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(file, "x", 1, &count, nullptr));
    CloseHandle(file);
    // The write at 12 leaves bytes 10 and 11 as zeros. Without the length 13 the expected string
    // would end at the first zero.
    EXPECT_EQ(Read(Posix("f.dat")), std::string("0123456789\0\0x", 13));

    EXPECT_EQ(SetFilePointer(nullptr, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Win32File, EndOfFileFollowsThePosition) {
    HANDLE file = Open("f.dat", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &count, nullptr));
    SetFilePointer(file, 3, nullptr, FILE_BEGIN);
    // Cuts the file to the 3 bytes before the position. Setting the end again at 6 lengthens it,
    // and the new bytes are zeros, not the old digits 3, 4 and 5.
    EXPECT_TRUE(SetEndOfFile(file));
    DWORD high = 0xBAD;
    EXPECT_EQ(GetFileSize(file, &high), 3u);
    EXPECT_EQ(high, 0u);
    SetFilePointer(file, 6, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);
    EXPECT_EQ(Read(Posix("f.dat")), std::string("012\0\0\0", 6));

    file = Open("f.dat", GENERIC_READ, OPEN_EXISTING);
    EXPECT_FALSE(SetEndOfFile(file));
    CloseHandle(file);
    EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Win32File, HandlesOfOtherKindsAreRefused) {
    // An open handle that is not a file: the calls must check the kind of object, not just reject
    // null and INVALID_HANDLE_VALUE.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char byte;
    DWORD count = 0;
    for (HANDLE handle : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, event}) {
        EXPECT_FALSE(ReadFile(handle, &byte, 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(WriteFile(handle, &byte, 1, &count, nullptr));
        EXPECT_FALSE(SetEndOfFile(handle));
        EXPECT_FALSE(FlushFileBuffers(handle));
        EXPECT_EQ(GetFileSize(handle, nullptr), INVALID_FILE_SIZE);
    }
    CloseHandle(event);

    // A file has no signalled state of its own: waiting on it ends at once.
    HANDLE file = Open("f.dat", GENERIC_WRITE, CREATE_ALWAYS);
    EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_OBJECT_0);
    CloseHandle(file);
}

TEST_F(Win32File, LegacyCallsReadAndWrite) {
    HFILE file = _lcreat("f.dat", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_hwrite(file, "hello ", 6), 6);
    EXPECT_EQ(_lwrite(file, "world", 5), 5u);
    // The last argument is the origin: 0 for the start, 1 for the position, 2 for the end. Of the
    // eleven bytes written, reading 5 and skipping 1 leads to 6, and so does going back 5 from the
    // end.
    EXPECT_EQ(_llseek(file, 0, 0), 0);
    char buffer[16] = {};
    EXPECT_EQ(_lread(file, buffer, 0), 0u);
    EXPECT_EQ(_hread(file, buffer, 5), 5);
    EXPECT_EQ(_llseek(file, 1, 1), 6);
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(_llseek(file, -5, 2), 6);
    // The result is null on success and HFILE_ERROR on failure.
    EXPECT_EQ(_lclose(file), nullptr);
    EXPECT_EQ(Read(Posix("f.dat")), "hello world");

    struct Case {
        const char* name;
        int mode;
        bool reads;
        bool writes;
    };
    const Case kCases[] = {
        {"read", OF_READ, true, false},
        {"write", OF_WRITE, false, true},
        {"read and write", OF_READWRITE, true, true},
        {"other bits ignored", 0x40 | OF_READWRITE, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The file was created as f.dat, so the name has to be found without regard to case.
        file = _lopen("F.DAT", c.mode);
        ASSERT_NE(file, HFILE_ERROR);
        EXPECT_EQ(_lread(file, buffer, 1) == 1, c.reads);
        EXPECT_EQ(_hwrite(file, "H", 1) == 1, c.writes);
        _lclose(file);
    }
    EXPECT_EQ(_lopen("missing", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lclose(HFILE_ERROR), HFILE_ERROR);
    OFSTRUCT information{};
    EXPECT_EQ(OpenFile("f.dat", &information, 0), HFILE_ERROR);
}

} // namespace
