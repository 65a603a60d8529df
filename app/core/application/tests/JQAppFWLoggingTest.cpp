/*
 * Checks how the command line and the LogSettings.cheat file together decide the debug level, the
 * log service level and which reporters exist and are enabled. Settings have to be written before
 * Start, which builds a new framework and application and runs AddApplicationServicesHere; the
 * outcome is then read back from the framework and through Log, Takes and ServiceLevel. The
 * installed framework and application are process-wide state, so each Start first undoes the one
 * before, which lets a test walk a table of command lines. The standard-stream test does the same
 * inside a child process.
 */
#include "app/core/application/JQAppFW.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/core/application/tests/JQAppFWTestSupport.h"
#include "cmdparser/VXLogConfig.h"
#include "family/config/QVWinCheatConsole.h"
#include "files/KJNullStream.h"
#include "family/common/QVServiceAccessors.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameworkObject.h"
#include "system/KJCmdLine.h"
#include "system/VXLog.h"
#include "system/VXLogRecord.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

// The logging set-up as the application's service hook runs it: a framework that is installed but not
// started, the application's real services, and log settings files in the registered configuration folder.
namespace {

using nPendra::testing::TestAppFW;

class JQAppFWLogging : public ::testing::Test {
protected:
    // The output stream in WriteSettings creates the file but not its folders, so they have to be
    // there first.
    void SetUp() override { std::filesystem::create_directories(ConfigFolder()); }
    void TearDown() override { Stop(); }

    std::string GameData() const { return mHome.Path() + "/Game/"; }
    std::string ConfigFolder() const { return GameData() + "Res/VNConfig/"; }
    void WriteSettings(const std::string& text) const {
        std::ofstream(ConfigFolder() + "LogSettings.cheat") << text;
    }

    // The application's services added under the command line, the framework's debug level set to 1
    // first so that a change to either 0 or 2 shows.
    void Start(const char* commandLine) {
        // A second Start in one test must not find the previous framework, application or cached
        // services.
        Stop();
        mFramework = std::make_unique<cVXFramework>();
        cVXFramework::sSetFrameWork(mFramework.get());
        mApp = std::make_unique<TestAppFW>(GameData());
        cVXFramework::sSetApplication(mApp.get());
        mFramework->SetCommandLine(cKJCmdLine(commandLine));
        mFramework->SetDebugLevel(1);
        mApp->AddApplicationServicesHere();
    }
    // Does nothing without a framework, so it can follow a test that never started one or has
    // already stopped.
    void Stop() {
        if (mFramework == nullptr) {
            return;
        }
        cVXFramework::mpApp = nullptr;
        // The global log configuration keeps a plain pointer to the log service, which goes with the
        // framework.
        nVXLog::cVXLogConfig::Global().SetLogService(nullptr);
        // The application goes after the framework, the reverse of the order in which the members
        // would be destroyed. TearDown therefore has to call this and not leave the work to the
        // destructors.
        mFramework.reset();
        KJ::ResetServiceCaches();
        // The next framework may take this one's address, under which the table is kept.
        QV::ResetServiceCaches();
        mApp.reset();
    }

    // The reference from GetSystemService is given back at once, so the result is borrowed: it is
    // good only while the framework keeps the service, and must not be used after Stop.
    nVXLog::cIService* Log() {
        void* out = nullptr;
        if (!mFramework->GetSystemService(nVXLog::cIService::kServiceID, nVXLog::cIService::kIID, &out)) {
            return nullptr;
        }
        auto* log = static_cast<nVXLog::cIService*>(out);
        log->Release();
        return log;
    }
    // Whether the reporter takes a record of the level and group.
    bool Takes(const char* reporterName, int32_t level, const char* group) {
        cKJAutoRefCount<nVXLog::cIOutputBackEnd> reporter;
        // A missing reporter also gives false, so a test that expects false should first see the
        // same reporter take some other level.
        if (!Log()->GetOutputBackEnd(reporterName, reporter.AsPPTypeParam())) {
            return false;
        }
        nVXLog::cVXLogRecord record;
        record.SetRecordInfo(level, group);
        return reporter->IsLevelLogged(record);
    }
    // The service level, seen through a reporter of its own that takes every level of its group.
    int32_t ServiceLevel() {
        nVXLog::cIService* log = Log();
        cKJAutoRefCount<cIVXOStream> sink(new cKJNullOStream());
        log->AddOutputStream("Probe", sink);
        // Level 7 on the probe keeps its own limit out of the way, so a refusal below comes from
        // the service level.
        log->SetReporterLevel("Probe", "Probe", 7);
        int32_t level = 0;
        // Climbs until a level is refused: with WARNING in the settings 1, 2 and 3 pass, 4 does
        // not, and the result is 3. The count stops at 7.
        while (level < 7 && log->IsLevelLogged("Probe", level + 1)) {
            ++level;
        }
        // Without this the probe would still be attached when the test asks again or looks at the
        // reporters.
        log->RemoveOutputBackEnd("Probe");
        return level;
    }

    vx::testing::TempHome mHome;
    std::unique_ptr<cVXFramework> mFramework;
    std::unique_ptr<TestAppFW> mApp;
};

TEST_F(JQAppFWLogging, TheDebugLevelSwitchTakesZeroToTwoOnly) {
    struct Case {
        const char* commandLine;
        int32_t level;
    };
    // The rows that expect 1 are those where the switch is out of range, not a number, without a
    // value or absent, so the level set in Start stays.
    const Case cases[] = {
        {"-vxdebuglevel:0", 0},
        {"-vxdebuglevel:2", 2},
        {"-vxdebuglevel:3", 1},
        {"-vxdebuglevel:-1", 1},
        {"-vxdebuglevel:x", 1},
        {"-vxdebuglevel", 1},
        {"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        Start(c.commandLine);
        EXPECT_EQ(mFramework->GetDebugLevel(), c.level);
    }
}

TEST_F(JQAppFWLogging, TheServiceLevelSwitchOverridesTheSettingsFiles) {
    WriteSettings("logServiceLevel WARNING\n");
    struct Case {
        const char* commandLine;
        int32_t level;
    };
    // The file gives 3. DEBUG replaces it with 6, while an unknown name is ignored and leaves the
    // file's 3, as does no switch.
    const Case cases[] = {
        {"-logServiceLevel:DEBUG", 6},
        {"-logServiceLevel:nonsense", 3},
        {"", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        Start(c.commandLine);
        EXPECT_EQ(ServiceLevel(), c.level);
    }
    // With the file gone the switch still gives 6, but the unknown name now leaves 7, which shows
    // that the 3 above came from the file.
    std::filesystem::remove(ConfigFolder() + "LogSettings.cheat");
    Start("-logServiceLevel:DEBUG");
    EXPECT_EQ(ServiceLevel(), 6);
    Start("-logServiceLevel:nonsense");
    EXPECT_EQ(ServiceLevel(), 7);
}

TEST_F(JQAppFWLogging, TheLoadLogSwitchEnablesTheLoadLogOfTheSettings) {
    WriteSettings("logFile AppLoadLog " + mHome.Path() +
                  "/load.txt\nlogReporterProp AppLoadLog -enabled false\n");
    // Both runs read the same file, which disables the reporter, so only the switch can account
    // for the difference.
    for (bool withSwitch : {false, true}) {
        SCOPED_TRACE(withSwitch ? "with loadLog" : "without loadLog");
        Start(withSwitch ? "-loadLog" : "");
        cKJAutoRefCount<nVXLog::cIOutputBackEnd> loadLog;
        ASSERT_TRUE(Log()->GetOutputBackEnd("AppLoadLog", loadLog.AsPPTypeParam()));
        EXPECT_EQ(loadLog->IsEnabled(), withSwitch);
    }
}

TEST_F(JQAppFWLogging, ConnectsTheConsoleAtAlwaysAndTheTitleBarDisabled) {
    Start("");
    // The console is a service of the framework and the reporter of its stream takes ALWAYS, not INFO.
    void* console = nullptr;
    // Has to be an ASSERT: the next line calls through the pointer to give back the reference.
    ASSERT_TRUE(
        mFramework->GetSystemService(cQVWinCheatConsole::kServiceID, cIVXSystemService::kIID, &console));
    static_cast<cIVXSystemService*>(console)->Release();
    EXPECT_TRUE(Takes("AppConsole", 4, "NoGroup"));
    EXPECT_FALSE(Takes("AppConsole", 5, "NoGroup"));
    cKJAutoRefCount<nVXLog::cIOutputBackEnd> titleBar;
    // The reporter must exist and be disabled; a missing one would be a different result.
    ASSERT_TRUE(Log()->GetOutputBackEnd("AppTitleBar", titleBar.AsPPTypeParam()));
    EXPECT_FALSE(titleBar->IsEnabled());
}

// A file that cannot be opened reads as an empty string, so the checks for expected text fail on
// it.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(JQAppFWLogging, TheFrameworksStreamsReachTheProcesssStandardOutputAndError) {
    // Settings that send each standard-stream group to one of the process's own streams.
    WriteSettings("logFile ToStdOut /dev/stdout\nlogReporterLevel ToStdOut * NONE\nlogReporterLevel ToStdOut "
                  "StdOut ALL\n"
                  "logFile ToStdErr /dev/stderr\nlogReporterLevel ToStdErr * NONE\nlogReporterLevel ToStdErr "
                  "StdErr ALL\n");
    const std::string outPath = mHome.Path() + "/child-out.txt";
    const std::string errPath = mHome.Path() + "/child-err.txt";
    // Descriptors 1 and 2 are replaced, which in the test process itself would swallow the test's
    // own output. The child returns 2 when the redirection fails and 1 when a write is refused.
    // The parent's fixture is never started, so its TearDown has nothing to stop.
    const int status = vx::testing::RunInChild([&] {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Must come before Start, since the settings name /dev/stdout and /dev/stderr, which lead
        // to whatever the descriptors refer to when they are opened.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            return 2;
        }
        Start("");
        const bool written = mFramework->StdOut()->SetKJCharStr("written to stream zero") &&
                             mFramework->StdErr()->SetKJCharStr("written to stream one");
        Stop();
        return written ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    const std::string out = ReadAll(outPath);
    const std::string err = ReadAll(errPath);
    // Each file must hold its own stream's text and level name, ALWAYS for output and ERROR for
    // error, and not the other's text. The NONE for every group in the settings keeps the other
    // stream out.
    EXPECT_NE(out.find("written to stream zero"), std::string::npos) << out;
    EXPECT_NE(out.find("ALWAYS"), std::string::npos) << out;
    EXPECT_EQ(out.find("written to stream one"), std::string::npos) << out;
    EXPECT_NE(err.find("written to stream one"), std::string::npos) << err;
    EXPECT_NE(err.find("ERROR"), std::string::npos) << err;
    EXPECT_EQ(err.find("written to stream zero"), std::string::npos) << err;
}

} // namespace
