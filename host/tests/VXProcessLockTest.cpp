/*
 * These tests check that a named lock maps to one file in a private folder and that only one
 * holder at a time can have it, within a process and between processes. The fixtures point the
 * home, runtime and temp folders at throwaway places, so path results can be compared exactly. The
 * cross-process tests run a child that reports when it holds the lock and then waits for the
 * parent, so each check happens at a known moment.
 */
#include "host/VXProcessLock.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace fs = std::filesystem;
using vx::host::ProcessLock;

namespace {

// Sets an environment variable for the test's lifetime (TempHome does not cover TMPDIR).
class ScopedEnv {
public:
    // A null value unsets the variable. The old value is copied into mOld because the pointer from
    // getenv may stop being valid once setenv changes the environment.
    ScopedEnv(const char* name, const char* value) : mName(name) {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        if (mHad)
            mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (mHad)
            setenv(mName.c_str(), mOld.c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName;
    // Tells a variable that was unset from one that was set to an empty string, so the destructor
    // restores exactly that state.
    bool mHad = false;
    std::string mOld;
};

std::string RuntimeDir(const vx::testing::TempHome& home) {
    return home.Path() + "/run";
}

} // namespace

TEST(VXProcessLock, LockFilesStayInsideTheRuntimeFolder) {
    vx::testing::TempHome home;
    struct Case {
        const char* name;
        std::string lockName;
    };
    // The control case passes an explicit length so that the embedded NUL stays in the name; built
    // from a plain C string it would end at "nul". The two long cases are far past the 255-byte
    // limit checked below.
    const Case kCases[] = {
        {"plain", "The Kivos 2"},
        {"parent", ".."},
        {"dot", "."},
        {"traversal", "../../etc/passwd"},
        {"separators", "a/b\\c"},
        {"control", std::string("tab\there\nnul\0x", 15)},
        {"utf8", "Caf\xc3\xa9"},
        {"long", std::string(5000, 'x')},
        {"long escapes", std::string(3000, '/')},
    };
    std::set<std::string> paths;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string path;
        ASSERT_TRUE(ProcessLock::LockFilePath(c.lockName, path));
        fs::path file(path);
        EXPECT_EQ(file.parent_path().string(), RuntimeDir(home));
        std::string leaf = file.filename().string();
        EXPECT_LE(leaf.size(), 255u);
        // The length 3 puts the NUL into the searched set along with both slashes.
        EXPECT_EQ(leaf.find_first_of(std::string("/\\\0", 3)), std::string::npos);
        for (unsigned char byte : leaf)
            EXPECT_GE(byte, 0x20);
        EXPECT_NE(leaf, "..");
        // The set spans all the cases, so a name that maps to the file of any earlier one fails
        // here.
        EXPECT_TRUE(paths.insert(path).second) << "two names share a lock file";

        ProcessLock lock(c.lockName);
        ASSERT_TRUE(lock.TryAcquire());
        EXPECT_TRUE(fs::is_regular_file(path));
    }
    // Names that a lossy cleaning would merge keep separate locks.
    std::string slash, underscore, escaped;
    ASSERT_TRUE(ProcessLock::LockFilePath("a/b", slash));
    ASSERT_TRUE(ProcessLock::LockFilePath("a_b", underscore));
    // This is the text that plain percent-escaping would make of "a/b", so the escape character
    // itself has to be escaped too.
    ASSERT_TRUE(ProcessLock::LockFilePath("a%2Fb", escaped));
    EXPECT_EQ((std::set<std::string>{slash, underscore, escaped}).size(), 3u);
    std::string longA, longB;
    // The two names differ only in their last character, so simply cutting a long name to fit
    // would give both the same file.
    ASSERT_TRUE(ProcessLock::LockFilePath(std::string(400, 'x') + "A", longA));
    ASSERT_TRUE(ProcessLock::LockFilePath(std::string(400, 'x') + "B", longB));
    EXPECT_NE(longA, longB);
}

// An empty name has no path, and even the blocking Acquire must return false instead of waiting.
TEST(VXProcessLock, EmptyNameNeverLocks) {
    vx::testing::TempHome home;
    std::string path;
    EXPECT_FALSE(ProcessLock::LockFilePath("", path));
    EXPECT_TRUE(path.empty());
    ProcessLock lock("");
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_FALSE(lock.Acquire());
    EXPECT_FALSE(lock.IsHeld());
}

TEST(VXProcessLock, FallsBackToAPrivateTempFolder) {
    vx::testing::TempHome home;
    vx::testing::TempDir temp;
    ScopedEnv tmpdir("TMPDIR", temp.Path().c_str());
    const std::string own = temp.Path() + "/vx-locks-" + std::to_string(geteuid());
    // The cast gives the list one element type, const char*. The four values stand for a runtime
    // folder that is unset, empty, not absolute and absent.
    for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative/run", "/no/such/folder"}) {
        SCOPED_TRACE(runtime ? runtime : "(unset)");
        ScopedEnv env("XDG_RUNTIME_DIR", runtime);
        std::string path;
        ASSERT_TRUE(ProcessLock::LockFilePath("name", path));
        EXPECT_EQ(fs::path(path).parent_path().string(), own);
        struct stat info;
        // lstat looks at the entry itself, so a link in the folder's place would not pass for the
        // folder.
        ASSERT_EQ(lstat(own.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST(VXProcessLock, RefusesFoldersAndFilesOthersCouldControl) {
    vx::testing::TempHome home;
    vx::testing::TempDir temp;
    ScopedEnv tmpdir("TMPDIR", temp.Path().c_str());
    const std::string own = temp.Path() + "/vx-locks-" + std::to_string(geteuid());

    // A runtime folder that others may write to is not used; the fallback is.
    chmod(RuntimeDir(home).c_str(), 0777);
    std::string path;
    ASSERT_TRUE(ProcessLock::LockFilePath("name", path));
    EXPECT_EQ(fs::path(path).parent_path().string(), own);
    chmod(RuntimeDir(home).c_str(), 0700);

    // A planted link in place of the lock file is not followed.
    ASSERT_TRUE(ProcessLock::LockFilePath("planted", path));
    const std::string target = temp / "target";
    fs::create_symlink(target, path);
    ProcessLock planted("planted");
    EXPECT_FALSE(planted.TryAcquire());
    // The link points at nothing, so opening the lock file through it with creation allowed would
    // have made the target.
    EXPECT_FALSE(fs::exists(target));

    // A fallback folder that is open to others, or a link in its place, refuses every lock.
    ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    // The first fallback above may have left this folder behind, which create_directory accepts.
    // No lock was taken in it, so it is still empty and the remove below can delete it.
    fs::create_directory(own);
    chmod(own.c_str(), 0777);
    EXPECT_FALSE(ProcessLock::LockFilePath("name", path));
    fs::remove(own);
    fs::create_directory(temp / "elsewhere");
    fs::create_directory_symlink(temp / "elsewhere", own);
    ProcessLock redirected("name");
    EXPECT_FALSE(redirected.TryAcquire());
}

// Two objects in one process must exclude each other, so the exclusion can't rest on a lock that
// belongs to the process as a whole.
TEST(VXProcessLock, ExcludesOtherHoldersInTheSameProcess) {
    vx::testing::TempHome home;
    ProcessLock first("Morphery");
    ProcessLock second("Morphery");
    ProcessLock other("Parcelor");
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_TRUE(first.TryAcquire()) << "holding is not counted";
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_TRUE(other.TryAcquire());
    // One release is enough although first was acquired twice.
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_TRUE(second.TryAcquire());
    // Without this the blocking Acquire below would wait for a lock held by its own thread.
    second.Release();
    {
        ProcessLock scoped("Morphery");
        ASSERT_TRUE(scoped.Acquire());
    }
    EXPECT_TRUE(first.TryAcquire()) << "destruction releases";
}

TEST(VXProcessLock, HeldByAnotherProcessUntilItReleasesOrEnds) {
    vx::testing::TempHome home;
    enum class End { Releases, Killed };
    for (End end : {End::Releases, End::Killed}) {
        SCOPED_TRACE(end == End::Releases ? "releases" : "killed");
        // Each readyAndWait call pairs with one WaitReady and one Release in the parent. The first
        // pause comes with the lock held, the second after it was given up.
        vx::testing::ChildProcess child([](const std::function<void()>& readyAndWait) {
            ProcessLock lock("The Kivos 2");
            if (!lock.TryAcquire())
                return 1;
            readyAndWait();
            lock.Release();
            readyAndWait();
            return 0;
        });
        ASSERT_TRUE(child.WaitReady());
        ProcessLock lock("The Kivos 2");
        EXPECT_FALSE(lock.TryAcquire());
        if (end == End::Releases) {
            child.Release();
            // Waits for the child's second report, which comes after its release; trying earlier
            // would race with it.
            ASSERT_TRUE(child.WaitReady());
            EXPECT_TRUE(lock.TryAcquire());
            child.Release();
            EXPECT_EQ(child.Join(), 0);
        } else {
            child.Kill();
            // Join comes before the attempt because the lock is free only once the killed process
            // has really ended.
            EXPECT_EQ(child.Join(), -1);
            EXPECT_TRUE(lock.TryAcquire());
        }
    }
}

TEST(VXProcessLock, AcquireWaitsForTheHolder) {
    vx::testing::TempHome home;
    vx::testing::ChildProcess child([](const std::function<void()>& readyAndWait) {
        ProcessLock lock("waited");
        if (!lock.TryAcquire())
            return 1;
        readyAndWait();
        usleep(200 * 1000);
        return 0;
    });
    ASSERT_TRUE(child.WaitReady());
    ProcessLock lock("waited");
    // The clock is read before the child is let go, so the child's whole 200 ms sleep falls into
    // the measured time. The 150 ms bound leaves some slack. The child never calls Release; its
    // lock goes when the lambda returns.
    auto start = std::chrono::steady_clock::now();
    child.Release();
    EXPECT_TRUE(lock.Acquire());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(child.Join(), 0);
}
