// The archive code's temporary files: their pattern, and the clean-up of what dead processes left, which
// keeps everything else (live processes' files, locked files, links, folders, other names).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "family/common/QVTemporaryFiles.h"
#include "family/common/internal/QVHostFiles.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace {

namespace fs = std::filesystem;

// Builds a name in the clean-up's pattern for a chosen process: "Link" and 42 give
// "Link.~qv42-0123456789abcdef.tmp".
std::string Temporary(const std::string& name, int64_t pid) {
    return name + ".~qv" + std::to_string(pid) + "-0123456789abcdef.tmp";
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(QVTemporaryFiles, TheNamePatternAndItsProcess) {
    struct Case {
        std::string name;
        bool temporary;
        int64_t pid;
    };
    // The accepted rows show that the last marker decides (77, not 1) and that the part before it
    // may be empty. The refused rows each break one rule: 15 or 17 hex digits instead of 16, no
    // process id, an eleven-digit id, capital hex digits, text after .tmp, or another marker.
    const Case cases[] = {
        {"A.package.~qv123-0123456789abcdef.tmp", true, 123},
        {"A.~qv1.package.~qv77-ffffffffffffffff.tmp", true, 77},
        {".~qv5-0000000000000000.tmp", true, 5},
        {"A.~qv123-0123456789abcde.tmp", false, 0},
        {"A.~qv123-0123456789abcdef0.tmp", false, 0},
        {"A.~qv-0123456789abcdef.tmp", false, 0},
        {"A.~qv12345678901-0123456789abcdef.tmp", false, 0},
        {"A.~qv123-0123456789ABCDEF.tmp", false, 0},
        {"A.~qv123-0123456789abcdef.tmpx", false, 0},
        {"A.~vx123-0123456789abcdef.tmp", false, 0},
        {"A.package", false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        int64_t pid = 0;
        EXPECT_EQ(nQVHostFiles::IsTemporaryName(test.name.c_str(), &pid), test.temporary);
        if (test.temporary) {
            EXPECT_EQ(pid, test.pid);
        }
    }
    // A 300-character base must be shortened to fit the 255-byte limit usual for file names, yet
    // the result must still match the pattern and carry this process's id, so the suffix has to
    // survive whole.
    const std::string fresh = nQVHostFiles::NewTemporaryName(std::string(300, 'n'));
    int64_t pid = 0;
    EXPECT_TRUE(nQVHostFiles::IsTemporaryName(fresh.c_str(), &pid));
    EXPECT_EQ(pid, ::getpid());
    EXPECT_LE(fresh.size(), 255u);
    // Same base and same process, so the difference must come from the hex part.
    EXPECT_NE(nQVHostFiles::NewTemporaryName("A"), nQVHostFiles::NewTemporaryName("A"));
}

TEST(QVTemporaryFiles, OnlyDeadProcessesUnlockedFilesAreRemoved) {
    vx::testing::TempDir dir;
    const std::string folder = dir.Path();
    const pid_t dead = vx::testing::EndedProcessId();
    // A live process of another id: the one that started this program.
    const pid_t livePid = ::getppid();
    // A parent id of 1 would mean that the starting process has gone and this one was handed to
    // init.
    ASSERT_GT(livePid, 1);

    struct Case {
        std::string name;
        bool removed;
    };
    // Only the first row meets every condition for removal. The others each miss one: the process
    // lives, the file is locked, the entry is a folder or a link, or the name does not fit.
    const Case cases[] = {
        {Temporary("Dead.package", dead), true},
        {Temporary("Live.package", livePid), false},
        {Temporary("Own.package", ::getpid()), false},
        {Temporary("Locked.package", dead), false},
        {Temporary("Folder", dead), false},
        {Temporary("Link", dead), false},
        {"Dead.package.~vx" + std::to_string(dead) + "-0123456789abcdef.tmp", false},
        {"notes.txt", false},
    };
    for (const Case& test : cases) {
        // Searching backwards from position 0 matches only at the start, so this is a prefix test
        // on the row's name.
        if (test.name.rfind("Folder", 0) == 0) {
            fs::create_directory(folder + "/" + test.name);
        } else if (test.name.rfind("Link", 0) == 0) {
            Write(folder + "/target", "the link's target");
            fs::create_symlink(folder + "/target", folder + "/" + test.name);
        } else {
            Write(folder + "/" + test.name, "bytes");
        }
    }
    // Another process-id namespace's writer, whose process this one cannot see, still holds its lock.
    const int locked =
        ::open((folder + "/" + Temporary("Locked.package", dead)).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    // A flock belongs to the open file description, so it conflicts with another open of the same
    // file even within this process. The descriptor must therefore stay open until the clean-up
    // has run.
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);

    EXPECT_EQ(nQVHostFiles::RemoveStaleTemporaries(folder), 1u);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // symlink_status looks at the link itself; following it would report on the target
        // instead.
        EXPECT_EQ(fs::exists(fs::symlink_status(folder + "/" + test.name)), !test.removed);
    }
    EXPECT_TRUE(fs::exists(folder + "/target"));
    ::close(locked);
}

// A new file being written by a live process stays; once that process is killed, the clean-up takes it.
TEST(QVTemporaryFiles, AKilledWritersFileGoesAndALiveOnesStays) {
    vx::testing::TempDir dir;
    const std::string folder = dir.Path();
    // Runs in the child. The file is begun and half written but never completed, so it stays under
    // its temporary name. A failed step returns before readyAndWait, so the parent is not told
    // that the file is ready.
    vx::testing::ChildProcess writer([&](const std::function<void()>& readyAndWait) {
        nQVHostFiles::cNewFile file;
        if (!file.Begin(folder, "Custom.package") || !file.Write("half", 4)) {
            return 1;
        }
        readyAndWait();
        return 0;
    });
    ASSERT_TRUE(writer.WaitReady());
    // Reads the folder afresh on each call, so the same lambda serves before and after the
    // clean-up.
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    };
    ASSERT_EQ(names().size(), 1u);
    EXPECT_TRUE(nQVHostFiles::IsTemporaryName(names()[0].c_str()));
    EXPECT_EQ(nQVHostFiles::RemoveStaleTemporaries(folder), 0u);
    EXPECT_EQ(names().size(), 1u) << "the live writer's file stays";
    writer.Kill();
    // A killed child keeps its process id until it is waited for, so joining comes before the
    // clean-up that must see the process as gone.
    writer.Join();
    EXPECT_EQ(nQVHostFiles::RemoveStaleTemporaries(folder), 1u);
    EXPECT_EQ(names(), std::vector<std::string>{});
}

} // namespace
