/*
 * Tests the script commands that configure the log service, such as logFile, logReporterProp and
 * logSettings. Most tests run a line of script through the configuration's parser and then look at
 * what changed: the service's levels, the calls a recording reporter received, or the files in a
 * fresh output folder. The fixture gives the configuration its service and folder directly, while
 * the last tests let UpdateState find the services through a framework. Errors leave the parser as
 * exceptions, which the fixture's Run turns into text, whereas the configuration's own ParseFile
 * logs them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXLogConfig.h"
#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "system/VXLogReporter.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"

namespace {

using vx::testing::CaptureStream;
using vx::testing::DataPath;

// A stream reporter that records the order of the changes made to it.
class RecordingReporter : public nVXLog::cDefaultOutputBackEnd {
public:
    RecordingReporter(const char* name, cIVXOStream* stream, std::vector<std::string>* calls,
                      bool failConfig = false)
        : cDefaultOutputBackEnd(name, stream), mCalls(calls), mFailConfig(failConfig) {}
    // With mFailConfig set this reports failure without writing anything, which lets a test make
    // saving the settings fail.
    bool WriteConfig(cIVXOStream& out) override {
        return !mFailConfig && cDefaultOutputBackEnd::WriteConfig(out);
    }
    // Each override notes the call before passing it on, so the list shows the order in which a
    // command applied its switches.
    void SetEnabled(bool enabled) override {
        mCalls->push_back(enabled ? "enabled" : "disabled");
        cDefaultOutputBackEnd::SetEnabled(enabled);
    }
    void SetRecordFlushInterval(int32_t interval) override {
        mCalls->push_back("flush " + std::to_string(interval));
        cDefaultOutputBackEnd::SetRecordFlushInterval(interval);
    }
    void SetFilter(nVXLog::cIVXLogFilter* filter) override {
        mCalls->push_back("filter");
        cDefaultOutputBackEnd::SetFilter(filter);
    }

private:
    std::vector<std::string>* mCalls;
    bool mFailConfig;
};

// A window service whose "windows" are stream reporters writing into one capture.
class FakeWindowService : public cKJSystemService, public nVXLog::cILogWindowService {
public:
    FakeWindowService() : cKJSystemService(nVXLog::cILogWindowService::kServiceID, 0) { mWindow = new CaptureStream(); }
    bool QueryInterface(uint32_t iid, void** out) override {
        // Answers for the window interface itself and leaves other ids to the base class. The
        // pointer handed out carries a reference that the caller has to release.
        if (iid == nVXLog::cILogWindowService::kIID) {
            *out = static_cast<nVXLog::cILogWindowService*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // The class has two bases, so both counting methods are directed to the single count that
    // cKJSystemService keeps.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    nVXLog::cIOutputBackEnd* CreateReporterWindow(const char* name) override {
        mNames.push_back(name);
        nVXLog::cIOutputBackEnd* reporter = new nVXLog::cDefaultOutputBackEnd(name, mWindow);
        // The reference is for the caller, who receives a bare pointer.
        reporter->AddRef();
        return reporter;
    }
    // Shared by all windows the service creates, so their output ends up in one text.
    cKJAutoRefCount<CaptureStream> mWindow;
    std::vector<std::string> mNames;
};

// A file that cannot be opened gives an empty string, so callers that need the file to exist have
// to check that separately.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes texts comparable when only the order of their lines may differ. Repeated lines are kept,
// so their number has to match as well.
std::vector<std::string> SortedLines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A log configuration on a service of its own, in a fresh output folder.
class LogConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders.
        mFolder = std::filesystem::temp_directory_path() /
                  ("vx_logconfig_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would upset the tests that count or
        // look for files.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        mService = new nVXLog::cService();
        mStream = new CaptureStream();
        mService->AddOutputStream("Mem", mStream);
        mConfig.SetLogService(mService);
        mConfig.SetOutputDirectory(mFolder.c_str());
    }
    void TearDown() override {
        // The service is shut down before its folder is deleted, as logFile reporters write there.
        mService->Shutdown();
        std::filesystem::remove_all(mFolder);
    }
    // Runs a script; the error text, or "" when it ran.
    std::string Run(const std::string& script) {
        // ParseFileRaw takes a writable buffer, so it gets a copy and the caller's script stays as
        // it was.
        std::string copy = script;
        try {
            mConfig.Parser()->ParseFileRaw(copy.data(), static_cast<uint32_t>(copy.size()), "test");
        } catch (const nVXCommandParser::cError& error) {
            return error.What();
        }
        return "";
    }
    // Returns the settings as the service would write them, without going through a file.
    std::string Config(nVXLog::cService* service) {
        cKJAutoRefCount<CaptureStream> text(new CaptureStream());
        service->WriteConfig(*text);
        return text->mText;
    }

    std::filesystem::path mFolder;
    cKJAutoRefCount<nVXLog::cService> mService;
    cKJAutoRefCount<CaptureStream> mStream;
    nVXLog::cVXLogConfig mConfig;
};

TEST_F(LogConfigTest, ServiceLevelTakesLevelNamesAndRefusesOthers) {
    // The reporter was added as "Mem", so the script's "mem" shows that case does not matter in
    // reporter names.
    EXPECT_EQ(Run("logReporterLevel mem VXPersist debug\n"), "");
    EXPECT_TRUE(mService->IsLevelLogged("VXPersist", 6));
    EXPECT_EQ(Run("logServiceLevel warning\n"), "");
    // Higher numbers are more detailed. "warning" lets 3 through and stops 4, although the
    // reporter itself still accepts debug records: the service level is a limit on top of the
    // reporter's.
    EXPECT_TRUE(mService->IsLevelLogged("VXPersist", 3));
    EXPECT_FALSE(mService->IsLevelLogged("VXPersist", 4));

    const std::string error = Run("logServiceLevel loud\n");
    EXPECT_NE(error.find("unknown log level loud"), std::string::npos) << error;
    // The other commands that take a level refuse an unknown name with the same message.
    EXPECT_NE(Run("logFilterLevel Default AnyGroup loud\n").find("unknown log level loud"), std::string::npos);
    EXPECT_NE(Run("logFormatterPreset Default Short loud\n").find("unknown log level loud"), std::string::npos);
    EXPECT_NE(Run("logReporterLevel * AnyGroup loud\n").find("unknown log level loud"), std::string::npos);
    // None of the refused lines changed the level that "warning" had set.
    EXPECT_FALSE(mService->IsLevelLogged("VXPersist", 4));
}

TEST_F(LogConfigTest, ReporterPropDisablesFirstAndEnablesLast) {
    std::vector<std::string> calls;
    cKJAutoRefCount<CaptureStream> stream(new CaptureStream());
    mService->AddFilter("Quiet");
    mService->AddOutputBackEnd("Rec", new RecordingReporter("Rec", stream, &calls));
    // Adding the reporter may already have called its setters; only the calls made by the script
    // should count.
    calls.clear();

    EXPECT_EQ(Run("logReporterProp Rec -flush 5 -enabled false -filter Quiet\n"), "");
    // The line names flush, enabled, filter, but the calls come in the command's own order.
    // Disabling comes first, so the other changes are made while the reporter is off.
    EXPECT_EQ(calls, (std::vector<std::string>{"disabled", "filter", "flush 5"}));
    calls.clear();
    // Switch values are expressions, so 2+1 arrives as 3. Enabling comes last although it is
    // written first, so the reporter starts with its new interval.
    EXPECT_EQ(Run("logReporterProp Rec -enabled true -flush 2+1\n"), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"flush 3", "enabled"}));
}

TEST_F(LogConfigTest, SwitchesACommandDoesNotReadAreIgnored) {
    std::vector<std::string> calls;
    cKJAutoRefCount<CaptureStream> stream(new CaptureStream());
    mService->AddOutputBackEnd("Rec", new RecordingReporter("Rec", stream, &calls));
    calls.clear();
    // The unknown switch and its value are passed over without an error, and the switch after them
    // still takes effect.
    EXPECT_EQ(Run("logReporterProp Rec -colour red -flush 4\n"), "");
    EXPECT_EQ(calls, (std::vector<std::string>{"flush 4"}));
    // The help text names the time-stamp switch "timestampFilename"; the one read is "timestamp".
    EXPECT_EQ(Run("logFile Out plain.log -timestampFilename true\n"), "");
    // The file has its plain name, so the misspelt switch added no time stamp.
    EXPECT_TRUE(std::filesystem::exists(mFolder / "plain.log"));
    // A switch without a value is passed over too.
    EXPECT_EQ(Run("logFilter Extra -quiet\n"), "");
}

TEST_F(LogConfigTest, UserSettingsOverrideShippedOnes) {
    // Starts from a detailed level, so that the limits found below come from the two files.
    mService->SetReporterLevel("Mem", "G", 6);
    mConfig.ParseFile(DataPath("logconfig/settings/LogSettings.cheat").c_str());
    EXPECT_TRUE(mService->IsLevelLogged("G", 4));
    mConfig.ParseFile(DataPath("logconfig/settings/UserLogSettings.cheat").c_str());
    // The file parsed last wins: level 4 passed after the shipped settings, and now nothing above
    // 2 does.
    EXPECT_TRUE(mService->IsLevelLogged("G", 2));
    EXPECT_FALSE(mService->IsLevelLogged("G", 3));
}

TEST_F(LogConfigTest, WrittenSettingsRebuildTheConfiguration) {
    mConfig.ParseFile(DataPath("logconfig/full.cheat").c_str());
    EXPECT_EQ(Run("logSettings saved.cheat\n"), "");
    const std::string written = ReadFile(mFolder / "saved.cheat");
    EXPECT_NE(written.find("logPreset Long"), std::string::npos) << written;
    // Presets whose tokens hold a '#' (the shipped DebugFormat and a script's own) are written in quotes.
    EXPECT_NE(written.find("logPreset DebugFormat \"#%r %t %f %L %G\\n%F\\n%M\\n\"\n"), std::string::npos) << written;
    EXPECT_NE(written.find("logPreset Numbered \"#%r\\t%M # kept\\n\"\n"), std::string::npos) << written;
    // The saved file holds exactly what WriteConfig produces, with nothing added by the command.
    EXPECT_EQ(written, Config(mService));

    // A fresh service with the same reporter: the whole file, read as it was written, rebuilds everything else.
    cKJAutoRefCount<nVXLog::cService> fresh(new nVXLog::cService());
    cKJAutoRefCount<CaptureStream> freshStream(new CaptureStream());
    fresh->AddOutputStream("Mem", freshStream);
    nVXLog::cVXLogConfig other;
    other.SetLogService(fresh);
    try {
        // Goes to the parser directly because the configuration's own ParseFile logs script errors
        // instead of throwing them, and the handler below would then never see one.
        other.Parser()->ParseFile((mFolder / "saved.cheat").c_str(), 0);
    } catch (const nVXCommandParser::cError& error) {
        ADD_FAILURE() << error.What();
    }
    // A filter writes its groups in no fixed order; the set of lines is what must match.
    EXPECT_EQ(SortedLines(Config(fresh)), SortedLines(written));

    // The preset read back formats a record as the one it was written from.
    fresh->SetFormatterPreset("Brief", 2, "Numbered");
    mService->SetFormatterPreset("Brief", 2, "Numbered");
    // Drops whatever was written earlier, so that only the next record is compared.
    mStream->mText.clear();
    mService->OutputLevel(nullptr, 0, "VXRender", 2, "hello", nullptr);
    fresh->OutputLevel(nullptr, 0, "VXRender", 2, "hello", nullptr);
    // This is the first record of the fresh service, hence number 1. The \t and \n of the preset
    // have become a real tab and line end, and the '#' inside it did not start a comment.
    EXPECT_EQ(freshStream->mText, "#1\thello # kept\n");
    // The older service may have numbered other records before this one, so only the text around
    // the number is compared.
    EXPECT_TRUE(mStream->mText.starts_with("#") && mStream->mText.ends_with("\thello # kept\n")) << mStream->mText;
    // The fixture shuts down its own service only, so this one has to be closed here.
    fresh->Shutdown();
}

TEST_F(LogConfigTest, SettingsAndFileNamesStayInTheOutputFolder) {
    EXPECT_NE(Run("logSettings ../escaped.cheat\n").find("leaves the output folder"), std::string::npos);
    // Enters one folder and leaves two, which ends one level above the output folder. A check of
    // the first path part alone would miss it.
    EXPECT_NE(Run("logSettings sub/../../escaped.cheat\n").find("leaves the output folder"), std::string::npos);
    EXPECT_NE(Run("logFile Out ../escaped.log\n").find("leaves the output folder"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(mFolder.parent_path() / "escaped.cheat"));
    nVXLog::cIOutputBackEnd* none = nullptr;
    // A refused logFile must not leave a reporter behind under the name it was given.
    EXPECT_FALSE(mService->GetOutputBackEnd("Out", &none));

    // The folder without a trailing separator is joined as a path.
    EXPECT_EQ(Run("logFile Out out.log\n"), "");
    EXPECT_TRUE(std::filesystem::exists(mFolder / "out.log"));
}

TEST_F(LogConfigTest, AFullPathThroughADotFolderIsUsedAsItIs) {
    const vx::testing::TempDir home;
    // The leading dot is part of the folder's name and must not be taken for a step upwards.
    const std::filesystem::path folder = home / ".cache";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(Run("logFile Out " + (folder / "full.log").string() + "\n"), "");
    EXPECT_TRUE(std::filesystem::exists(folder / "full.log"));
    // Nothing went below the output folder.
    EXPECT_TRUE(std::filesystem::is_empty(mFolder));
}

TEST_F(LogConfigTest, FailedSettingsWriteKeepsTheOldFile) {
    std::ofstream(mFolder / "keep.cheat") << "old settings\n";
    std::vector<std::string> calls;
    cKJAutoRefCount<CaptureStream> stream(new CaptureStream());
    // One reporter that cannot write its settings is enough to make the whole save fail.
    mService->AddOutputBackEnd("Broken", new RecordingReporter("Broken", stream, &calls, true));
    const std::string error = Run("logSettings keep.cheat\n");
    EXPECT_NE(error.find("cannot write the log settings"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(mFolder / "keep.cheat"), "old settings\n");
    // The old file is the only entry, so the failed save left no partly written file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder), std::filesystem::directory_iterator()), 1);
}

TEST_F(LogConfigTest, LogFileForAnExistingReporterChangesNothing) {
    EXPECT_EQ(Run("logFile Out first.log\n"), "");
    // Using the name again is not an error. The line has no effect, and second.log is never
    // created.
    EXPECT_EQ(Run("logFile Out second.log -append true -openOnFirstEntry true\n"), "");
    EXPECT_TRUE(std::filesystem::exists(mFolder / "first.log"));
    EXPECT_FALSE(std::filesystem::exists(mFolder / "second.log"));
    // Nothing of the line is looked at once the reporter exists, not even its switch values.
    EXPECT_EQ(Run("logFile Out third.log -append notAValue\n"), "");
}

TEST(LogConfigGlobal, IsOneObjectForTheProcess) {
    EXPECT_EQ(&nVXLog::cVXLogConfig::Global(), &nVXLog::cVXLogConfig::Global());
    // The commands are there as soon as the object exists, before it is given a service.
    EXPECT_TRUE(nVXLog::cVXLogConfig::Global().Parser()->CommandExists("logFile"));
}

TEST(LogConfigServices, UpdateStateFindsBothServicesAndLogWindowUsesTheWindowService) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<nVXLog::cService> log(new nVXLog::cService());
    nVXLog::cVXLogConfig config;
    std::string script = "logWindow Win\n";
    config.UpdateState();
    // No log service has been added yet, so the state holds null and the script line below has to
    // pass quietly.
    EXPECT_EQ(config.State()->mLogService, nullptr);
    EXPECT_NO_THROW(config.Parser()->ParseFileRaw(script.data(), static_cast<uint32_t>(script.size()), "t"));

    framework.AddSystemService(log);
    config.UpdateState();
    // The cast is needed to compare like with like: the state keeps the interface pointer, and the
    // service object may have another address.
    EXPECT_EQ(config.State()->mLogService, static_cast<nVXLog::cIService*>(log.operator->()));
    EXPECT_EQ(config.State()->mLogWindowService, nullptr);
    // There is a log service but no window service yet, so the command has nothing to create the
    // window with and adds no reporter.
    config.Parser()->ParseFileRaw(script.data(), static_cast<uint32_t>(script.size()), "t");
    nVXLog::cIOutputBackEnd* reporter = nullptr;
    EXPECT_FALSE(log->GetOutputBackEnd("Win", &reporter));

    cKJAutoRefCount<FakeWindowService> windows(new FakeWindowService());
    framework.AddSystemService(windows);
    config.UpdateState();
    ASSERT_NE(config.State()->mLogWindowService, nullptr);
    config.Parser()->ParseFileRaw(script.data(), static_cast<uint32_t>(script.size()), "t");
    config.Parser()->ParseFileRaw(script.data(), static_cast<uint32_t>(script.size()), "t");
    // Unlike logFile, the command asks for a window on each run, even when a reporter of that name
    // is already there.
    EXPECT_EQ(windows->mNames, (std::vector<std::string>{"Win", "Win"}));
    ASSERT_TRUE(log->GetOutputBackEnd("Win", &reporter));
    // GetOutputBackEnd returned a reference along with the pointer, and it has to be given back.
    reporter->Release();
    // The services leave the framework before it goes out of scope.
    framework.RemoveSystemService(windows);
    framework.RemoveSystemService(log);
    log->Shutdown();
}

TEST(LogConfigServices, ScriptErrorIsLoggedAsCheatSystemError) {
    vx::testing::LoggingFrameWork logging;
    nVXLog::cVXLogConfig config;
    config.UpdateState();
    // The bad level in the file does not reach the caller as an exception; it goes to the log
    // service that UpdateState found.
    EXPECT_NO_THROW(config.ParseFile(DataPath("logconfig/badlevel.cheat").c_str()));
    // Records are captured as "group|message", so the '|' makes sure the text found is a group and
    // not part of a message.
    EXPECT_NE(logging.Logged().find("QVCheatSystem|"), std::string::npos) << logging.Logged();
    EXPECT_NE(logging.Logged().find("unknown log level loud"), std::string::npos) << logging.Logged();
}

} // namespace
