/*
 * Checks the log service from the caller's side: a record enters through OutputLevel, is held
 * against the service level and reaches the reporters, whose own filters and formatters decide
 * whether and how it is written. The fixture attaches one reporter to an in-memory stream, and the
 * tests log and compare the captured text. Reporters must be added before their preset and levels
 * are set, because those calls find them by name. Further tests cover reporter names, cloned
 * defaults, failing streams, timestamped file names and the settings script.
 */
#include "system/VXLogService.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "system/VXLogReporter.h"
#include "system/VXLogStdAdapter.h"
#include "system/tests/VXLogTestSupport.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"

namespace {

using nVXLog::cService;
using vx::testing::LogCaptureStream;

void LogFormatted(nVXLog::cIService* service, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The pointer to the argument list makes OutputLevel expand the format; with a null pointer
    // the text is taken as it stands. The list must stay open until the call returns.
    service->OutputLevel(nullptr, 0, "Test", 2, format, &arguments);
    va_end(arguments);
}

// A service with one reporter "Capture" that writes every message of every group.
class VXLogService : public ::testing::Test {
protected:
    void SetUp() override {
        mService = new cService();
        mCapture = new LogCaptureStream();
        // A failed ASSERT here keeps the test body from running on a half-built fixture.
        ASSERT_TRUE(mService->AddOutputStream("Capture", mCapture));
        ASSERT_TRUE(mService->SetFormatterPreset("Capture", 7, "MessageOnly"));
        // Level 7 stands for all levels and NoGroup for groups without an entry of their own, so
        // nothing is held back by this reporter's filter.
        ASSERT_TRUE(mService->SetReporterLevel("Capture", "NoGroup", 7));
    }

    void Log(int32_t level, const char* text, const char* group = "Test") {
        mService->OutputLevel(__FILE__, __LINE__, group, level, text, nullptr);
    }

    cKJAutoRefCount<cService> mService;
    // The fixture's own reference keeps the captured text readable after the reporter has been
    // removed from the service.
    cKJAutoRefCount<LogCaptureStream> mCapture;
};

TEST_F(VXLogService, LevelNamesConvertBothWays) {
    struct Case {
        const char* text;
        int32_t level;
    };
    // Case is ignored and the name may sit inside longer text: "Errors" gives 2 and "xINFOx" gives
    // 5. Text without a level name gives -1, as null does, which keeps failure apart from NONE,
    // level 0.
    const Case kCases[] = {{"warning", 3}, {"all", 7},  {"verbose", -1}, {"Errors", 2},
                           {"xINFOx", 5},  {"NONE", 0}, {"debug", 6},    {"ALWAYS", 4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mService->LogLevelFromString(c.text), c.level);
    }
    EXPECT_EQ(mService->LogLevelFromString(nullptr), -1);
    // Level 1 has no name and yields an empty string, not null.
    EXPECT_STREQ(mService->StringFromLogLevel(1), "");
    EXPECT_STREQ(mService->StringFromLogLevel(3), "WARNING");
}

TEST_F(VXLogService, ServiceLevelStopsRecordsAbove) {
    // The limit is inclusive: 3 still passes and 5 does not, although the reporter itself would
    // take both.
    mService->SetServiceLevel(3);
    Log(5, "info");
    Log(3, "warning");
    EXPECT_EQ(mCapture->mText, "warning\n");
    EXPECT_FALSE(mService->IsLevelLogged("Test", 5));
    EXPECT_TRUE(mService->IsLevelLogged("Test", 3));
}

TEST_F(VXLogService, RecordNumbersCountDeliveredRecordsOnly) {
    EXPECT_FALSE(mService->SetFormatterPreset("Capture", 7, "Numbered"));
    mService->AddPreset("Numbered", "%r:%M\n");
    ASSERT_TRUE(mService->SetFormatterPreset("Capture", 7, "Numbered"));
    mService->SetServiceLevel(5);
    Log(2, "a");
    // Level 6 is above the service level of 5 and uses up no number, so the next record is 2, not
    // 3.
    Log(6, "refused");
    Log(5, "b");
    EXPECT_EQ(mCapture->mText, "1:a\n2:b\n");
}

TEST_F(VXLogService, LongMessageArrivesWhole) {
    // The argument after the 3000 characters shows that neither the long text nor what follows it
    // is cut off.
    const std::string longText(3000, 'x');
    LogFormatted(mService, "%s|%d", longText.c_str(), 42);
    EXPECT_EQ(mCapture->mText, longText + "|42\n");
}

TEST_F(VXLogService, FormatWithoutArgumentsIsTheText) {
    // Without arguments the percent signs are plain text; expanding them would read arguments that
    // were never passed.
    Log(2, "100% sure %s");
    EXPECT_EQ(mCapture->mText, "100% sure %s\n");
}

// Logs from inside its own Output, as a reporter that reports its own trouble would.
class ReentrantReporter : public nVXLog::cOutputBackEnd {
public:
    explicit ReentrantReporter(nVXLog::cIService* service) : mService(service) {}
    void Output(const nVXLog::cIVXLogRecord& record) override {
        // Counted before the inner call, so that a nested delivery would raise the count above 1.
        ++mOutputCount;
        mService->OutputLevel(nullptr, 0, "Inner", 2, "inner", nullptr);
        // Read after the inner call, so the test also proves that the dropped message leaves the
        // outer record untouched.
        mLastMessage = record.GetMessageText();
    }
    // A plain pointer, not a counted one, so reporter and service do not keep each other alive;
    // the service must outlive the calls to Output.
    nVXLog::cIService* mService;
    int mOutputCount = 0;
    std::string mLastMessage;
};

TEST_F(VXLogService, LogFromInsideReporterIsDroppedNotRecursed) {
    cKJAutoRefCount<ReentrantReporter> reentrant(new ReentrantReporter(mService));
    // Added first, so the capture reporter comes after it in the list.
    mService->RemoveAllOutputBackEnds();
    ASSERT_TRUE(mService->AddOutputBackEnd("Reentrant", reentrant));
    ASSERT_TRUE(mService->AddOutputStream("Capture2", mCapture));
    mService->SetFormatterPreset("Capture2", 7, "MessageOnly");
    // The star matches both reporters, so one call opens their levels.
    mService->SetReporterLevel("*", "NoGroup", 7);
    Log(2, "outer");
    EXPECT_EQ(reentrant->mOutputCount, 1);
    EXPECT_EQ(reentrant->mLastMessage, "outer");
    // The inner message must be missing here too: it is dropped for all reporters, not just for
    // the one that logged it.
    EXPECT_EQ(mCapture->mText, "outer\n");
    // The guard is released again: the next message goes out normally.
    Log(2, "next");
    EXPECT_EQ(reentrant->mOutputCount, 2);
}

TEST_F(VXLogService, ReporterNamesAreUniqueWithoutCase) {
    cKJAutoRefCount<LogCaptureStream> other(new LogCaptureStream());
    EXPECT_FALSE(mService->AddOutputStream("CAPTURE", other));
    cKJAutoRefCount<nVXLog::cIOutputBackEnd> found;
    ASSERT_TRUE(mService->GetOutputBackEnd("capture", found.AsPPTypeParam()));
    // The lookup ignores case, but the reporter keeps the spelling it was added with.
    EXPECT_STREQ(found->Name(), "Capture");
    EXPECT_TRUE(mService->RemoveOutputBackEnd("Capture"));
    EXPECT_FALSE(mService->RemoveOutputBackEnd("Capture"));
    Log(2, "gone");
    EXPECT_EQ(mCapture->mText, "");
}

TEST_F(VXLogService, ReporterGetsClonesOfDefaultsNamedAfterIt) {
    cKJAutoRefCount<nVXLog::cIOutputBackEnd> reporter;
    ASSERT_TRUE(mService->GetOutputBackEnd("Capture", reporter.AsPPTypeParam()));
    EXPECT_STREQ(reporter->GetFilter()->Name(), "Capture");
    EXPECT_STREQ(reporter->GetFormatter()->Name(), "Capture");

    // The reporter's own filter is closed to level 0 and then the default one is opened. Nothing
    // may arrive, because the reporter filters with its clone and not with the default.
    mService->SetReporterLevel("Capture", "NoGroup", 0);
    EXPECT_TRUE(mService->SetFilterLevel("Default", "Test", 7));
    Log(2, "default only");
    EXPECT_EQ(mCapture->mText, "");
    // The new entry for the group Test admits level 2 although NoGroup stays at 0. A name pattern
    // without a matching reporter returns false, as the last check shows.
    EXPECT_TRUE(mService->SetReporterLevel("Cap*", "Test", 2));
    Log(2, "reporter");
    EXPECT_EQ(mCapture->mText, "reporter\n");
    EXPECT_EQ(reporter->GetOutputLevel("Test"), 2);
    EXPECT_FALSE(mService->SetReporterLevel("Nobody", "Test", 2));
}

TEST_F(VXLogService, FailingStreamDisablesItsReporterOnly) {
    cKJAutoRefCount<LogCaptureStream> broken(new LogCaptureStream());
    broken->mRefuse = true;
    ASSERT_TRUE(mService->AddOutputStream("Broken", broken));
    mService->SetFormatterPreset("Broken", 7, "MessageOnly");
    mService->SetReporterLevel("Broken", "NoGroup", 7);
    Log(2, "one");
    // The second message shows that the service goes on serving the healthy reporter after the
    // other one's stream has refused a write.
    Log(2, "two");
    cKJAutoRefCount<nVXLog::cIOutputBackEnd> reporter;
    ASSERT_TRUE(mService->GetOutputBackEnd("Broken", reporter.AsPPTypeParam()));
    EXPECT_FALSE(reporter->IsEnabled());
    EXPECT_EQ(mCapture->mText, "one\ntwo\n");
}

TEST_F(VXLogService, TimestampedNamesHaveDateAndTimeOfStart) {
    std::tm before = {};
    const time_t now = time(nullptr);
    localtime_r(&now, &before);
    struct Case {
        const char* name;
        const char* pattern;
    };
    // The time goes in before the last dot, so "a.b.log" keeps "a.b" in front. A name without an
    // extension ends in a bare dot, and a leading dot does not start an extension.
    const Case kCases[] = {
        {"Log.txt", R"(Log (\d{4})\.(\d{2})\.(\d{2}) \d{2}\.\d{2}\.\d{2}\.000\.txt)"},
        {"trace", R"(trace (\d{4})\.(\d{2})\.(\d{2}) \d{2}\.\d{2}\.\d{2}\.000\.)"},
        {".hidden", R"(\.hidden (\d{4})\.(\d{2})\.(\d{2}) \d{2}\.\d{2}\.\d{2}\.000\.)"},
        {"a.b.log", R"(a\.b (\d{4})\.(\d{2})\.(\d{2}) \d{2}\.\d{2}\.\d{2}\.000\.log)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJString name(c.name);
        mService->GetTimestampedFilename(name);
        std::smatch match;
        const std::string text = name;
        ASSERT_TRUE(std::regex_match(text, match, std::regex(c.pattern))) << text;
        // The pattern checks just the shape of the other fields; tm_year counts from 1900, hence
        // the sum.
        EXPECT_EQ(std::stoi(match[1]), before.tm_year + 1900);
    }
}

TEST_F(VXLogService, FileReporterWritesTextFile) {
    vx::testing::TempDir folder;
    const std::string path = folder / "Log.txt";
    ASSERT_TRUE(mService->AddFileOutputBackEnd("File", path.c_str(), false, true));
    mService->SetFormatterPreset("File", 7, "MessageOnly");
    mService->SetReporterLevel("File", "NoGroup", 7);
    Log(2, "first");
    Log(4, "second\n");
    // The file is read while its reporter is still attached, so the text must have been written
    // through without closing it.
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), "first\nsecond\n");
}

TEST_F(VXLogService, WriteConfigIsASettingsScript) {
    // An unknown formatter name leaves the reporter without one, which the script shows as an
    // empty -formatter value.
    mService->SetReporterFormatter("Capture", "Missing");
    cKJAutoRefCount<LogCaptureStream> config(new LogCaptureStream());
    EXPECT_TRUE(mService->WriteConfig(*config));
    const std::string& text = config->mText;
    EXPECT_NE(text.find("\n# Group Names --------------\n\n"), std::string::npos);
    // Newlines inside a preset are written as escapes, so that each preset stays on one script
    // line.
    EXPECT_NE(text.find("logPreset OldDebug \"%L: %G\\n%M\\n\"\n"), std::string::npos);
    EXPECT_NE(text.find("logFormatter Default\nlogFormatterPreset Default DebugFormatNoFilename DEBUG\n"),
              std::string::npos);
    EXPECT_NE(text.find("logFilter Capture\nlogFilterLevel Capture AnyGroup ALL\n"
                        "logFilterLevel Capture NoGroup ALL\n"),
              std::string::npos);
    EXPECT_NE(text.find("logReporterProp Capture -formatter \"\" -filter Capture -flush 1 -synch false "
                        "-enabled true\n"),
              std::string::npos);
    // Definitions come before their users, so a script run from top to bottom finds presets and
    // filters already there.
    EXPECT_LT(text.find("# Presets"), text.find("# Formatters"));
    EXPECT_LT(text.find("# Filters"), text.find("# Reporters"));
}

TEST_F(VXLogService, GroupNamesAreCollectedWithoutPseudoGroups) {
    Log(2, "x", "VXPersist");
    // Names are gathered from logged records (VXPersist) and from filter entries (Render); the
    // pseudo group AnyGroup is left out.
    mService->SetFilterLevel("Default", "AnyGroup", 3);
    mService->SetFilterLevel("Default", "Render", 3);
    std::vector<std::string> names;
    // The lambda captures nothing, so it can serve as a plain function pointer; the vector travels
    // through the context argument.
    mService->GetGroupStrings(&names, [](void* context, const char* name) {
        static_cast<std::vector<std::string>*>(context)->push_back(name);
    });
    // Sorted so that the comparison does not depend on the order in which names are reported.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Render", "VXPersist"}));
}

TEST(VXLogCaptionReporter, CutsTextTo80AndBlanksNewlines) {
    cKJAutoRefCount<cService> service(new cService());
    cKJAutoRefCount<nVXLog::cW32CaptionOutputBackEnd> caption(
        new nVXLog::cW32CaptionOutputBackEnd("Caption"));
    ASSERT_TRUE(service->AddOutputBackEnd("Caption", caption));
    service->SetFormatterPreset("Caption", 7, "MessageOnly");
    service->SetReporterLevel("Caption", "NoGroup", 7);
    std::string message = "line one\nline two";
    // The 17 characters are padded to 100, past the limit of 80, so the expected caption is those
    // 17 with the newline as a space, then 63 times z.
    message.resize(100, 'z');
    service->OutputLevel(nullptr, 0, "G", 2, message.c_str(), nullptr);
    std::string expected = "line one line two";
    expected.resize(80, 'z');
    EXPECT_EQ(caption->PendingCaption(), expected);
}

TEST(VXLogStdAdapter, RefusesTextWithoutLogService) {
    cKJAutoRefCount<nVXLog::cKJStdAdapter> adapter(
        new nVXLog::cKJStdAdapter(nVXLog::cKJStdAdapter::kStandardError, "StdErr"));
    // This test creates no service, so the text has nowhere to go and the write is refused, while
    // a flush still succeeds.
    EXPECT_FALSE(adapter->SetKJCharStr("text"));
    EXPECT_TRUE(adapter->Flush());
}

} // namespace
