/*
 * Tests the atomic save against a real folder: the new text goes to a temporary file beside the
 * target, and only Commit puts it in the target's place. The tests watch the folder's names, the
 * target's bytes and the permission bits at each step. Cases that need a process limit, a sudden
 * exit or a second running save use child processes, whose exit codes report what happened. The
 * last test checks the pattern of temporary names without touching the disk.
 */
#include "files/KJAtomicFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/KJFile.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace {

// GoogleTest builds a new fixture for each test, so each has its own mDir and the counts of folder
// names see only files of that test.
class KJAtomicFileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return mDir / name; }

    void WriteBytes(const std::string& name, const std::string& bytes) const {
        vx::testing::WriteFileText(PathOf(name), bytes);
    }

    std::string ReadBytes(const std::string& name) const { return vx::testing::ReadFileText(PathOf(name)); }

    // A set, so that comparisons don't depend on the order in which the folder is listed.
    std::set<std::string> FolderNames() const {
        const std::vector<std::string> names = vx::testing::FolderNames(mDir.Path());
        return std::set<std::string>(names.begin(), names.end());
    }

    cKJString Target(const std::string& name) const { return cKJString(PathOf(name).c_str()); }

    vx::testing::TempDir mDir;
};

} // namespace

TEST_F(KJAtomicFileTest, CommitReplacesTheTargetAndKeepsItsPermissions) {
    WriteBytes("data.ini", "old");
    ::chmod(PathOf("data.ini").c_str(), 0600);
    cKJAtomicFile save(Target("data.ini"));
    ASSERT_TRUE(save.Begin());
    // The target and the temporary file; the target must keep its old bytes until Commit.
    EXPECT_EQ(FolderNames().size(), 2u);
    EXPECT_EQ(ReadBytes("data.ini"), "old");
    ASSERT_TRUE(save.Write("new ", 4));
    ASSERT_TRUE(save.Write("text", 4));
    ASSERT_TRUE(save.Commit());
    EXPECT_FALSE(save.IsOpen());
    EXPECT_TRUE(save.TemporaryPath().empty());
    EXPECT_EQ(ReadBytes("data.ini"), "new text");
    EXPECT_EQ(FolderNames(), std::set<std::string>{"data.ini"});
    struct stat status;
    ASSERT_EQ(::stat(PathOf("data.ini").c_str(), &status), 0);
    // The mask drops the file type bits of st_mode. The expected 0600 is the mode given to the old
    // file above, so the replacement must have taken it over.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(KJAtomicFileTest, NewFileGetsTheModeOfACreatedFile) {
    // With this mask a file created with mode 0666 ends up as 0640, which is what the committed
    // file must show. The mask belongs to the whole process, so it is put back afterwards.
    const mode_t mask = ::umask(027);
    {
        cKJAtomicFile save(Target("fresh.xml"));
        ASSERT_TRUE(save.Begin());
        struct stat temporary;
        // The target doesn't exist yet, so the first name in the folder is the temporary file.
        ASSERT_EQ(::stat(PathOf(*FolderNames().begin()).c_str(), &temporary), 0);
        EXPECT_EQ(temporary.st_mode & 07777, 0600u) << "the temporary file is the owner's alone";
        ASSERT_TRUE(save.Commit());
    }
    ::umask(mask);
    struct stat status;
    ASSERT_EQ(::stat(PathOf("fresh.xml").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(KJAtomicFileTest, WritesThroughAFileObjectOnTheTemporaryPath) {
    cKJAtomicFile save(Target("Record.bin"));
    ASSERT_TRUE(save.Begin());
    {
        cKJFile file(save.TemporaryPath());
        // kOpenExisting works because Begin has already created the file. The file object is
        // closed before Commit, so its bytes are in place when the file takes the target's name.
        ASSERT_TRUE(file.Open(cIVXFile::kAccessWrite, cIVXFile::kOpenExisting, cIVXFile::kShareNone));
        ASSERT_TRUE(file.Write("through a file", 14));
        ASSERT_TRUE(file.Close());
    }
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ(ReadBytes("Record.bin"), "through a file");
    EXPECT_EQ(FolderNames().size(), 1u);
}

TEST_F(KJAtomicFileTest, UncommittedOrFailedSavesLeaveTheTargetAsItWas) {
    WriteBytes("keep.txt", "original");
    {
        // The save goes out of scope without Commit, and that alone must remove its temporary
        // file.
        cKJAtomicFile save(Target("keep.txt"));
        ASSERT_TRUE(save.Begin());
        ASSERT_TRUE(save.Write("lost", 4));
    }
    EXPECT_EQ(FolderNames(), std::set<std::string>{"keep.txt"});
    {
        cKJAtomicFile save(Target("keep.txt"));
        ASSERT_TRUE(save.Begin());
        ASSERT_TRUE(save.Write("half", 4));
        // A failure noted from outside is final: later writes are refused and Commit may not
        // replace the target.
        save.NoteFailedWrite();
        EXPECT_FALSE(save.Write("more", 4));
        EXPECT_FALSE(save.Commit());
    }
    EXPECT_EQ(ReadBytes("keep.txt"), "original");
    EXPECT_EQ(FolderNames(), std::set<std::string>{"keep.txt"});
    // Without Begin there is no temporary file, so both calls must refuse.
    cKJAtomicFile notBegun(Target("keep.txt"));
    EXPECT_FALSE(notBegun.Write("x", 1));
    EXPECT_FALSE(notBegun.Commit());
    cKJAtomicFile missingFolder(Target("no/such/folder/file.txt"));
    EXPECT_FALSE(missingFolder.Begin());
}

TEST_F(KJAtomicFileTest, WriteFailureOfTheSystemIsRemembered) {
    WriteBytes("big.dat", "small and whole");
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and can't affect other tests.
    const int status = vx::testing::RunInChild([&] {
        // By default SIGXFSZ ends the process; when it is ignored, the write over the limit
        // returns an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        cKJAtomicFile save(Target("big.dat"));
        if (!save.Begin())
            return 1;
        // One chunk of 3000 bytes fits under the limit of 4096, two make 6000 and don't. The
        // results of both writes are ignored on purpose, as HasFailed must remember the failure.
        const std::string chunk(3000, 'x');
        save.Write(chunk.data(), chunk.size());
        save.Write(chunk.data(), chunk.size());
        if (!save.HasFailed())
            return 2;
        // Each exit code names the step that went wrong: 1 for Begin, 2 for a forgotten failure, 3
        // for a Commit that went through.
        return save.Commit() ? 3 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes("big.dat"), "small and whole");
    EXPECT_EQ(FolderNames(), std::set<std::string>{"big.dat"});
}

TEST_F(KJAtomicFileTest, SavesOfOneTargetNeverShareATemporaryFile) {
    constexpr int kSaves = 50;
    std::vector<std::unique_ptr<cKJAtomicFile>> saves;
    std::set<std::string> temporaries;
    for (int index = 0; index < kSaves; ++index) {
        // The saves stay in the vector, so all 50 are open at the same time.
        saves.push_back(std::make_unique<cKJAtomicFile>(Target("same.txt")));
        ASSERT_TRUE(saves.back()->Begin());
        temporaries.insert(saves.back()->TemporaryPath());
        const std::string text = std::to_string(index);
        ASSERT_TRUE(saves.back()->Write(text.data(), text.size()));
    }
    // The set drops duplicates, so a size of 50 proves that no two paths were equal.
    EXPECT_EQ(temporaries.size(), static_cast<size_t>(kSaves));
    // Committing one save never disturbs the files of the others.
    for (int index = 0; index < kSaves; ++index) {
        ASSERT_TRUE(saves[index]->Commit());
        EXPECT_EQ(ReadBytes("same.txt"), std::to_string(index));
        // After the first commit 49 temporary files and the target remain, which is 50 - 0; after
        // the last one only the target is left.
        EXPECT_EQ(FolderNames().size(), static_cast<size_t>(kSaves - index));
    }
}

TEST_F(KJAtomicFileTest, BeginRemovesLeftoversOfKilledSavesOnly) {
    // A save still running in another process.
    vx::testing::ChildProcess running([&](const std::function<void()>& readyAndWait) {
        cKJAtomicFile save(Target("running.ini"));
        if (!save.Begin())
            return 1;
        // Holds the save open, with its temporary file on disk, until Release is called below.
        readyAndWait();
        return save.Write("done", 4) && save.Commit() ? 0 : 2;
    });
    ASSERT_TRUE(running.WaitReady());
    // A save killed before its commit.
    ASSERT_EQ(vx::testing::RunInChild([&] {
                  // The _exit call skips destructors, so the temporary file stays behind as it
                  // would after a kill.
                  cKJAtomicFile save(Target("killed.ini"));
                  if (!save.Begin() || !save.Write("unfinished", 10))
                      return 1;
                  ::_exit(0);
              }),
              0);
    // A leftover of a process that ended, still locked by a process this one cannot see; a name of the
    // pattern with a process that runs; files that only look alike.
    const pid_t ended = vx::testing::EndedProcessId();
    const std::string locked = "locked.ini.~vx" + std::to_string(ended) + "-00000000000000aa.tmp";
    WriteBytes(locked, "held");
    const int lock = ::open(PathOf(locked).c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    // An flock lock belongs to the open file description, so it also conflicts with a separate
    // open of the file within this process.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const std::string stale = "old.ini.~vx" + std::to_string(ended) + "-0123456789abcdef.tmp";
    WriteBytes(stale, "stale");
    // The parent process is alive during the test, so its id marks a file that must stay.
    const std::string live = "live.ini.~vx" + std::to_string(::getppid()) + "-0123456789abcdef.tmp";
    WriteBytes(live, "parent of the test runs");
    // In turn: no marker, upper-case hex digits, text after the ending, and no process id.
    const std::vector<std::string> lookAlikes = {
        "other.ini.tmp", "x.~vx" + std::to_string(ended) + "-0123456789ABCDEF.tmp",
        "x.~vx" + std::to_string(ended) + "-0123456789abcdef.tmp.bak", "x.~vx-0123456789abcdef.tmp"};
    for (const std::string& name : lookAlikes)
        WriteBytes(name, "not ours");
    const std::set<std::string> before = FolderNames();
    // The five are the temporary files of the running and the killed save, plus the locked, stale
    // and live names.
    ASSERT_EQ(before.size(), 5u + lookAlikes.size());

    cKJAtomicFile save(Target("killed.ini"));
    ASSERT_TRUE(save.Begin());
    std::set<std::string> after = FolderNames();
    // The new save's own temporary file isn't in the earlier listing, so it is taken out before
    // comparing.
    after.erase(after.find(save.TemporaryPath().substr(save.TemporaryPath().rfind('/') + 1)));
    std::set<std::string> expected = before;
    expected.erase(stale);
    for (auto name = expected.begin(); name != expected.end();) {
        // The test doesn't know the full name the killed child used, so it finds it by prefix;
        // rfind with position 0 matches only at the start. Erasing returns the next iterator,
        // which keeps the loop valid.
        name = name->rfind("killed.ini.~vx", 0) == 0 ? expected.erase(name) : std::next(name);
    }
    EXPECT_EQ(after, expected);
    ::close(lock);

    // The child now writes and commits, which shows that the Begin above left its temporary file
    // alone.
    running.Release();
    EXPECT_EQ(running.Join(), 0);
    EXPECT_EQ(ReadBytes("running.ini"), "done");
    save.Abandon();
}

TEST(KJAtomicFileNames, RecognisesOnlyItsOwnPattern) {
    struct Case {
        const char* name;
        bool ours;
        int64_t pid;
    };
    // The target's name may be empty, and with two markers the last one counts, giving 77. The hex
    // part must have exactly 16 digits, so 15 and 17 fail, as do a missing or 11-digit process id
    // and an upper-case ending.
    const Case cases[] = {
        {"a.ini.~vx123-0123456789abcdef.tmp", true, 123},
        {".~vx1-ffffffffffffffff.tmp", true, 1},
        {"a.~vx9.~vx77-0123456789abcdef.tmp", true, 77},
        {"a.ini.~vx123-0123456789abcde.tmp", false, 0},
        {"a.ini.~vx123-0123456789abcdef0.tmp", false, 0},
        {"a.ini.~vx-0123456789abcdef.tmp", false, 0},
        {"a.ini.~vx12345678901-0123456789abcdef.tmp", false, 0},
        {"a.ini.~vx12-0123456789abcdef.TMP", false, 0},
        {"TempDBSegmentPackedFile_1700000000.tmp", false, 0},
        {"", false, 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        int64_t pid = 0;
        EXPECT_EQ(cKJAtomicFile::IsTemporaryName(item.name, &pid), item.ours);
        // The id is compared only for accepted names; what it holds after a refusal is left open.
        if (item.ours) {
            EXPECT_EQ(pid, item.pid);
        }
    }
    EXPECT_FALSE(cKJAtomicFile::IsTemporaryName(nullptr));
}
