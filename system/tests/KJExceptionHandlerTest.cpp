/*
 * Checks the crash handler by really crashing: a forked child sets up the handler and faults or
 * aborts, while the parent waits for it and then inspects its end status, the report folder and,
 * in one test, the notes that message targets sent through a pipe. The other tests run in the test
 * process itself and cover how targets are held, how a tracer is detected, how the folder text is
 * completed, and how times, paths and codes are formatted. The process status path is static, so a
 * test that sets it in the parent must also reset it.
 */
#include "system/KJExceptionHandler.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "framework/VXMessage2.h"
#include "system/KJExceptionReport.h"
#include "testing/VXTempHome.h"

namespace {

// The pointer itself is volatile, so it is loaded at run time and the compiler cannot work out
// that the store goes to null.
int* volatile sNull = nullptr;

// Kept out of line and free of sanitizer checks, so the store reaches the hardware and raises a
// genuine SIGSEGV instead of a sanitizer's own error.
__attribute__((noinline, no_sanitize("address", "undefined"))) void DereferenceNull() {
    *sNull = 1;
}

// A folder that cannot be opened gives an empty list, so callers cannot tell a folder that was
// never made from one without reports.
std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(folder);
    }
    return names;
}

// Binary mode keeps the "\r\n" line ends that the report test searches for. A file that cannot be
// opened reads as an empty string, so the caller first makes sure that it exists.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Works out the expected file name separately from the handler, in local time. tm_year counts from
// 1900 and tm_mon from 0, hence the two additions; in UTC, 1141542489 gives "Exception Report
// 2006.03.05 07.08.09.txt".
std::string ReportNameAt(time_t when) {
    struct tm local = {};
    localtime_r(&when, &local);
    char name[128];
    std::snprintf(name, sizeof(name), "Exception Report %04d.%02d.%02d %02d.%02d.%02d.txt",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return name;
}

} // namespace

TEST(cKJProcessExceptionHandler, FatalSignalWritesReportUnlessTracedAndEndsWithTheSignal) {
    struct Case {
        const char* name;
        const char* tracerPid; // null: the real process status
        bool sectionsOn;
        bool abortInstead;
        bool report;
    };
    const Case kCases[] = {
        {"null dereference writes a full report", nullptr, true, false, true},
        {"abort writes a report too", "0", true, true, true},
        {"sections switched off leave an empty report", nullptr, false, false, true},
        {"a tracer means no report", "4321", true, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        vx::testing::TempDir temp;
        // The handler is given a backslash path, but the parent looks under "reports/sub". Nothing
        // in the test creates either level, so a report found there shows that the handler
        // converted the separator and made the folders.
        std::string folder = temp / "reports\\sub";
        std::string hostFolder = temp / "reports/sub";
        std::string status = temp / "status";
        // Written before the fork; the temporary stream closes at the end of the statement, so the
        // child finds the whole file.
        if (c.tracerPid != nullptr) {
            std::ofstream(status) << "Name:\ttest\nState:\tR\nTracerPid:\t" << c.tracerPid << "\nUid:\t0\n";
        }
        time_t before = time(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.tracerPid != nullptr) {
                cKJProcessExceptionHandler::SetProcessStatusPath(status.c_str());
            }
            cKJProcessExceptionHandler handler;
            handler.SetReportFileDirectory(folder.c_str());
            // With the sections on, the second half of the condition is false at once and the loop
            // body is skipped; otherwise each entry type is switched off.
            for (uint32_t type = 0; type < kReportEntryTypeCount && !c.sectionsOn; ++type) {
                handler.EnableReportEntryType(type, false);
            }
            if (c.abortInstead) {
                std::abort();
            }
            DereferenceNull();
            // Reached only if the fault did not end the child. _exit skips the destructors and
            // exit handlers copied from the parent, and the parent then fails on WIFSIGNALED,
            // printing the raw status.
            _exit(3);
        }
        int childStatus = 0;
        ASSERT_EQ(waitpid(child, &childStatus, 0), child);
        time_t after = time(nullptr);
        ASSERT_TRUE(WIFSIGNALED(childStatus)) << childStatus;
        // Writing a report must not hide the crash: the parent still sees the signal that started
        // it.
        EXPECT_EQ(WTERMSIG(childStatus), c.abortInstead ? SIGABRT : SIGSEGV);

        std::vector<std::string> reports = ListFolder(hostFolder);
        if (!c.report) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        // The report may be stamped in any second the child lived through, so each one is
        // accepted: with before 100 and after 101, the names for 100, 101 and 102 all pass.
        std::set<std::string> names;
        // time() reads the kernel's coarse clock, which may still show the last second for a few
        // milliseconds after the report's finer clock has passed into the next one.
        for (time_t when = before; when <= after + 1; ++when) {
            names.insert(ReportNameAt(when));
        }
        EXPECT_EQ(names.count(reports[0]), 1u) << reports[0];

        std::string text = ReadFile(hostFolder + "/" + reports[0]);
        // The file is still created when every section is off; it just has no content.
        if (!c.sectionsOn) {
            EXPECT_EQ(text, "");
            continue;
        }
        // An abort has code 0 and no name, which leaves nothing between the space and the full
        // stop. The other code is printed twice, and 0xC0000005 read as a signed 32-bit number is
        // -1073741819.
        const char* const kExpected[] = {
            c.abortInstead ? "Exception code: 0x00000000 (0) ."
                           : "Exception code: 0xC0000005 (-1073741819) ACCESS_VIOLATION.\r\n",
            "Current thread ID: ",
            "\r\nRegisters\r\n",
            "   RAX: ",
            "   CS:RIP: ",
            "\r\nCall stack:\r\n",
            "\r\nLoaded Modules\r\n",
            "vx_system_tests",
        };
        for (const char* expected : kExpected) {
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        }
        if (!c.abortInstead) {
            EXPECT_NE(text.find("fault address 0x0000000000000000"), std::string::npos);
            // The faulting instruction lies in the test program.
            EXPECT_NE(text.find("Exception module:  vx_system_tests."), std::string::npos) << text;
        }
    }
}

namespace {

// Writes, for each message it gets, its name, the type's last digit and whether a report was in the
// folder by then, to a file descriptor; with `raise` it throws afterwards.
class NotedTarget : public cIVXMessageTarget2 {
public:
    NotedTarget(char name, int fd, std::string folder, bool raise)
        : mName(name), mFd(fd), mFolder(std::move(folder)), mRaise(raise) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The count is only recorded: the targets live on the stack, so Release must not delete them.
    uint32_t AddRef() override { return ++count; }
    uint32_t Release() override { return --count; }
    bool DoMessage(cIVXMessage2* message) override {
        // A note is four characters without a terminator, such as "a2- " for target a, a type
        // ending in 2 and a folder still empty.
        const char note[4] = {mName, char('0' + message->GetType() % 16),
                              ListFolder(mFolder).empty() ? '-' : 'R', ' '};
        // An unbuffered write puts the note into the pipe at once, so it outlives the process. It
        // comes before the throw, so a failing target is heard too.
        if (::write(mFd, note, sizeof note) != sizeof note) {
            return false;
        }
        if (mRaise) {
            throw std::runtime_error("target failed");
        }
        return true;
    }
    uint32_t count = 0;

private:
    char mName;
    int mFd;
    std::string mFolder;
    bool mRaise;
};

} // namespace

// Targets hear one message before the report exists and another once it is there, and a throwing
// target keeps neither the others nor the report from their turn. A fault on a thread other than
// the handler's own sends no messages but still leaves one report.
TEST(cKJProcessExceptionHandler, TellsItsTargetsAroundTheReportOfAFaultOnItsOwnThread) {
    struct Case {
        const char* name;
        bool otherThread;
        const char* notes;
    };
    const Case kCases[] = {
        // b throws each time; a is added twice and hears twice.
        {"fault on the owner thread", false, "a2- b2- a2- a3R b3R a3R "},
        {"fault on another thread: the report alone", true, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        vx::testing::TempDir temp;
        const std::string folder = temp / "reports";
        int notes[2];
        ASSERT_EQ(::pipe(notes), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(notes[0]);
            cKJProcessExceptionHandler handler;
            handler.SetReportFileDirectory((folder + "/").c_str());
            ::mkdir(folder.c_str(), 0755);
            NotedTarget a('a', notes[1], folder, false);
            NotedTarget b('b', notes[1], folder, true);
            handler.AddNotification(&a);
            handler.AddNotification(&b);
            handler.AddNotification(&a);
            if (c.otherThread) {
                // The signal ends the whole process, so join does not return and the fault below
                // belongs to the owner case.
                std::thread([] { DereferenceNull(); }).join();
            }
            DereferenceNull();
            _exit(3);
        }
        ::close(notes[1]);
        std::string noted;
        char buffer[256];
        // read returns 0 only when no write end is open, which is why the parent closes its own
        // copy first; the child's copy closes as it dies. Reading before waitpid also keeps a full
        // pipe from blocking the child.
        for (ssize_t count; (count = ::read(notes[0], buffer, sizeof buffer)) > 0;) {
            noted.append(buffer, size_t(count));
        }
        ::close(notes[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        EXPECT_EQ(noted, c.notes);
        EXPECT_EQ(ListFolder(folder).size(), 1u) << "one report";
    }
}

// Each AddNotification takes one reference, even for a target already added, and null is passed
// over. The handler's destructor gives both back, so the target has to outlive it. No message is
// sent, so the descriptor -1 is never written to.
TEST(cKJProcessExceptionHandler, HoldsEachTargetUntilItGoesAway) {
    vx::testing::TempDir temp;
    NotedTarget target('t', -1, temp.Path(), false);
    {
        cKJProcessExceptionHandler handler;
        handler.AddNotification(&target);
        handler.AddNotification(&target);
        handler.AddNotification(nullptr);
        EXPECT_EQ(target.count, 2u);
    }
    EXPECT_EQ(target.count, 0u);
}

TEST(cKJProcessExceptionHandler, ReadsTheTracerFromTheProcessStatus) {
    struct Case {
        const char* name;
        const char* content; // null: no file
        bool present;
    };
    const Case kCases[] = {
        {"no tracer", "Name:\tx\nTracerPid:\t0\n", false},
        {"tracer", "Name:\tx\nPPid:\t1\nTracerPid:\t77\nUid:\t0\n", true},
        {"line missing", "Name:\tx\n", false},
        {"file missing", nullptr, false},
    };
    vx::testing::TempDir temp;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, so the case without content points at a file
        // that was never written.
        std::string path = temp / c.name;
        if (c.content != nullptr) {
            std::ofstream(path) << c.content;
        }
        cKJProcessExceptionHandler::SetProcessStatusPath(path.c_str());
        EXPECT_EQ(cKJProcessExceptionHandler::KJIsDebuggerPresent(), c.present);
    }
    // The static path would otherwise outlast this test and pass to children forked by later ones.
    cKJProcessExceptionHandler::SetProcessStatusPath(nullptr);
}

TEST(cKJProcessExceptionHandler, FolderTextGetsOneSeparator) {
    struct Case {
        const char* folder;
        const char* expected;
    };
    // A closing slash of either kind is kept as it is; any other text gets a backslash, so the
    // empty folder becomes a lone one.
    const Case kCases[] = {{"/tmp/r/", "/tmp/r/"}, {"\\r\\", "\\r\\"}, {"/tmp/r", "/tmp/r\\"}, {"", "\\"}};
    cKJProcessExceptionHandler handler;
    EXPECT_TRUE(handler.IsEnabled());
    EXPECT_EQ(handler.ReportFileDirectory().back(), '/');
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.folder);
        handler.SetReportFileDirectory(c.folder);
        EXPECT_EQ(handler.ReportFileDirectory(), c.expected);
    }
    handler.SetEnabled(false);
    EXPECT_FALSE(handler.IsEnabled());
}

TEST(nKJExceptionReport, NamesTimesAndCodes) {
    tKJReportTime time = nKJExceptionReport::ToReportTime(1141542489, 0);
    EXPECT_EQ(time.year, 2006u);
    EXPECT_EQ(time.month, 3u);
    EXPECT_EQ(time.day, 5u);
    EXPECT_EQ(time.hour, 7u);
    EXPECT_EQ(time.minute, 8u);
    EXPECT_EQ(time.second, 9u);
    // An offset east of UTC that crosses a month and a leap day.
    tKJReportTime shifted =
        nKJExceptionReport::ToReportTime(951868800 - 3600, 2 * 3600); // 2000-03-01 00:00 UTC
    // 23:00 UTC on 29 February plus two hours is 01:00 on 1 March.
    EXPECT_EQ(shifted.month, 3u);
    EXPECT_EQ(shifted.day, 1u);
    EXPECT_EQ(shifted.hour, 1u);
    // One second before that midnight is still 29 February, as 2000 is divisible by 400 and so a
    // leap year.
    tKJReportTime leap = nKJExceptionReport::ToReportTime(951868800 - 1, 0);
    EXPECT_EQ(leap.month, 2u);
    EXPECT_EQ(leap.day, 29u);

    char path[128];
    ASSERT_TRUE(
        nKJExceptionReport::FormatReportPath(path, sizeof(path), "/r/", "Exception Report", time, ".txt"));
    EXPECT_STREQ(path, "/r/Exception Report 2006.03.05 07.08.09.txt");
    // The full path needs 36 characters and a terminator, so 16 bytes are too few; the call must
    // fail and leave an empty string, not a path cut short.
    char small[16];
    EXPECT_FALSE(
        nKJExceptionReport::FormatReportPath(small, sizeof(small), "/r/", "Minidump", time, ".mdmp"));
    EXPECT_STREQ(small, "");

    EXPECT_STREQ(nKJExceptionReport::ExceptionName(0xC0000005), "ACCESS_VIOLATION");
    EXPECT_STREQ(nKJExceptionReport::ExceptionName(0xC00000FD), "STACK_OVERFLOW");
    // An unknown code gives an empty string and not null, so the result can be printed without a
    // check.
    EXPECT_STREQ(nKJExceptionReport::ExceptionName(0x12345678), "");
    EXPECT_EQ(nKJExceptionReport::ExceptionCodeOfSignal(SIGFPE, FPE_INTDIV), 0xC0000094u);
    EXPECT_EQ(nKJExceptionReport::ExceptionCodeOfSignal(SIGABRT, 0), 0u);
}
