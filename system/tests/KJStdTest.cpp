#include "system/KJStd.h"

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "files/KJTextOStream.h"
#include "framework/VXFrameWork.h"
#include "framework/KJSystemService.h"
#include "framework/VXMessageServer.h"
#include "system/KJExceptionNotification.h"
#include "system/KJStdMessageBox.h"
#include "system/VXLog.h"
#include "testing/VXLogServiceStandIn.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "text/KJEnvironment.h"

namespace {

// A text stream that keeps what it is given, or refuses it.
class CaptureStream : public cKJTextOStream {
public:
    bool Flush() override { return true; }
    bool SetKJCharStr(const char* text) override {
        if (mRefuse) {
            return false;
        }
        mText += text;
        return true;
    }
    std::string mText;
    bool mRefuse = false;
};

// Records the types of the messages sent to it.
class RecordingServer : public cIVXMessageServer {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    bool MessageSend(cVXMessage& message) override {
        mTypes.push_back(message.mType);
        return true;
    }
    bool MessagePost(const cVXMessage&, bool) override { return true; }
    bool AddNotification(cIVXMessageTarget*, uint32_t) override { return true; }
    bool RemoveNotification(cIVXMessageTarget*, uint32_t) override { return true; }
    void GeneralMessagePostToTarget(const cVXMessage&, cIVXMessageTarget*) override {}
    void CancelGeneralMessagePostsToTarget(cIVXMessageTarget*) override {}
    bool OnTick(uint32_t) override { return true; }
    uint32_t GetMessageQueueSize() override { return 0; }
    void SetAlwaysClearQueueOnTick(bool) override {}

    std::vector<uint32_t> mTypes;
};

// A log service that keeps each message as "group|level|file|line|text".
class RecordingLog : public vx::testing::cLogServiceStandIn, public cIVXSystemService {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXSystemService::kIID) {
            return false;
        }
        *out = static_cast<cIVXSystemService*>(this);
        return true;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }

    void OutputLevel(const char* file, int32_t line, const char* group, int32_t level, const char* format,
                     va_list* arguments) override {
        char text[256];
        if (arguments != nullptr) {
            va_list copy;
            va_copy(copy, *arguments);
            std::vsnprintf(text, sizeof(text), format, copy);
            va_end(copy);
        } else {
            std::snprintf(text, sizeof(text), "%s", format);
        }
        mRecords.push_back(std::string(group) + "|" + std::to_string(level) + "|" + (file ? file : "-") +
                           "|" + std::to_string(line) + "|" + text);
    }
    bool IsServiceRunning() override { return mRunning; }

    uint32_t GetServiceID() override { return kServiceID; }
    void SetServiceID(uint32_t) override {}
    int32_t GetServicePriority() override { return 0; }
    void SetServiceRunning(bool running) override { mRunning = running; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool OnTick(uint32_t) override { return true; }
    bool OnIdle(uint32_t) override { return true; }
    int32_t GetServiceTickPriority() override { return 0; }

    bool mRunning = true;
    std::vector<std::string> mRecords;
};

// Just enough framework for the debug level and the two output streams.
class LevelFrameWork : public vx::testing::FakeFrameWork {
public:
    explicit LevelFrameWork(int32_t level) : mLevel(level) {
        mOut->AddRef();
        mErr->AddRef();
    }
    ~LevelFrameWork() {
        KJSetFramework(nullptr);
        mOut->Release();
        mErr->Release();
    }
    bool GetSystemService(uint32_t serviceId, uint32_t iid, void** out) override {
        if (mLog != nullptr && serviceId == nVXLog::cIService::kServiceID && iid == nVXLog::cIService::kIID) {
            *out = static_cast<nVXLog::cIService*>(mLog);
            return true;
        }
        if (serviceId != cVXMessageServer::kServiceID || iid != cIVXMessageServer::kIID) {
            return false;
        }
        *out = static_cast<cIVXMessageServer*>(&mServer);
        return true;
    }
    int32_t GetDebugLevel() override { return mLevel; }
    cIVXOStream* StdOut() override { return mOut; }
    cIVXOStream* StdErr() override { return mErr; }

    int32_t mLevel;
    RecordingServer mServer;
    RecordingLog* mLog = nullptr;
    CaptureStream* mOut = new CaptureStream;
    CaptureStream* mErr = new CaptureStream;
};

int sBoxCalls = 0;
int32_t sBoxAnswer = 0;
std::string sBoxText;
std::string sBoxCaption;
uint32_t sBoxStyle = 0;

int32_t RecordingBox(const char* text, const char* caption, uint32_t style) {
    ++sBoxCalls;
    sBoxText = text;
    sBoxCaption = caption;
    sBoxStyle = style;
    return sBoxAnswer;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class KJStdFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mPrevious = KJStdSetMessageBoxFunction(&RecordingBox);
        sBoxCalls = 0;
        sBoxAnswer = 4;
        mOutput = mTemp / "debug.txt";
        KJSetEnvironmentVariable("KJSTD_OUTPUT_FILE_PATH", mOutput.c_str());
        KJSetEnvironmentVariable("KJSTD_OUTPUT_PREFIX", nullptr);
    }
    void TearDown() override {
        KJStdSetMessageBoxFunction(mPrevious);
        KJSetEnvironmentVariable("KJSTD_OUTPUT_FILE_PATH", nullptr);
        KJSetEnvironmentVariable("KJSTD_OUTPUT_PREFIX", nullptr);
        KJSetEnvironmentVariable("VXFRAMEWORK_DEBUG_LEVEL", "0");
        cKJStd::CurrentDebugLevel();
        KJSetEnvironmentVariable("VXFRAMEWORK_DEBUG_LEVEL", nullptr);
    }

    vx::testing::TempDir mTemp;
    std::string mOutput;
    tKJStdMessageBoxFunction mPrevious = nullptr;
};

} // namespace

TEST_F(KJStdFixture, FollowsTheEnvironmentLevelWithoutAFramework) {
    struct Case {
        const char* name;
        const char* primeLevel; // set and used once before, to leave a cached level
        const char* level;
        cKJStd::tMessageType type;
        const char* prefix;
        const char* expected;
    };
    const Case kCases[] = {
        {"level 0 silences even assertions", nullptr, "0", 0, "[p] ", ""},
        {"negative level is silent", nullptr, "-3", 6, nullptr, ""},
        {"level 1 writes file, line and text after the prefix", nullptr, "1", 0, "[p] ",
         "[p] Part.cpp (12): boom 100%\n"},
        {"level 1 without prefix", nullptr, "1", 3, nullptr, "Part.cpp (12): boom 100%\n"},
        {"type 4 leaves out file and line", nullptr, "1", 4, "> ", "> boom 100%\n"},
        {"level 2 is not taken from the environment", "0", "2", 0, nullptr, ""},
        {"level 2 keeps a cached level 1", "1", "2", 0, nullptr, "Part.cpp (12): boom 100%\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::remove(mOutput.c_str());
        KJSetEnvironmentVariable("KJSTD_OUTPUT_PREFIX", c.prefix);
        if (c.primeLevel != nullptr) {
            KJSetEnvironmentVariable("VXFRAMEWORK_DEBUG_LEVEL", c.primeLevel);
            KJSetEnvironmentVariable("KJSTD_OUTPUT_FILE_PATH", nullptr);
            cKJStd(3, "Part.cpp", 12).FromChar("prime\n");
            KJSetEnvironmentVariable("KJSTD_OUTPUT_FILE_PATH", mOutput.c_str());
        }
        KJSetEnvironmentVariable("VXFRAMEWORK_DEBUG_LEVEL", c.level);
        sBoxCalls = 0;
        EXPECT_EQ(cKJStd(c.type, "Part.cpp", 12).FromChar("boom 100%\n"), cKJStd::kContinue);
        EXPECT_EQ(ReadFile(mOutput), c.expected);
        EXPECT_EQ(sBoxCalls, 0);
    }
}

TEST_F(KJStdFixture, AppendsEachMessageAndIgnoresOverlongPaths) {
    KJSetEnvironmentVariable("VXFRAMEWORK_DEBUG_LEVEL", "1");
    KJSetEnvironmentVariable("KJSTD_OUTPUT_PREFIX", "# ");
    cKJStd(5, nullptr, 0).FromChar("one\n");
    cKJStd(5, nullptr, 0).VSprintf("%s %d\n", "two", 2);
    EXPECT_EQ(ReadFile(mOutput), "# one\n# two 2\n");

    // Missing folders of the output path are made, so a path that is not ignored leaves a file.
    for (size_t length : {511u, 512u}) {
        std::string path = mTemp / "deep";
        while (path.size() < length) {
            path += path.size() % 100 == 0 ? '/' : 'x';
        }
        path.resize(length);
        ASSERT_NE(path.back(), '/');
        KJSetEnvironmentVariable("KJSTD_OUTPUT_FILE_PATH", path.c_str());
        cKJStd(5, nullptr, 0).FromChar("long\n");
        EXPECT_EQ(FileExists(path), length == 511u) << length;
    }
}

TEST_F(KJStdFixture, FrameworkLevelChoosesStreamAndBox) {
    {
        LevelFrameWork framework(1);
        EXPECT_EQ(cKJStd(0, "Part.cpp", 7).FromChar("bad\n"), cKJStd::kContinue);
        EXPECT_EQ(cKJStd(7, "Part.cpp", 8).FromChar("note\n"), cKJStd::kContinue);
        EXPECT_EQ(framework.mErr->mText, "Part.cpp (7): bad\n");
        EXPECT_EQ(framework.mOut->mText, "Part.cpp (8): note\n");
        EXPECT_EQ(sBoxCalls, 0);
        EXPECT_EQ(ReadFile(mOutput), "");

        // A stream that refuses the text sends it to the debug output and the file.
        framework.mErr->mRefuse = true;
        cKJStd(3, "Part.cpp", 9).FromChar("refused\n");
        EXPECT_EQ(ReadFile(mOutput), "Part.cpp (9): refused\n");
    }
    {
        LevelFrameWork framework(0);
        cKJStd(0, "Part.cpp", 7).FromChar("bad\n");
        EXPECT_EQ(framework.mErr->mText, "");
        // Log lines do not depend on the debug level and always carry file and line.
        cKJStd(cKJStd::kLogMessageType, "Part.cpp", 3).LogSprintf("Group", -1, "value %d\n", 5);
        cKJStd(4, "Part.cpp", 4).LogSprintf("Group", 6, "debug\n");
        EXPECT_EQ(framework.mErr->mText, "Part.cpp (3): value 5\n");
        EXPECT_EQ(framework.mOut->mText, "Part.cpp (4): debug\n");
    }
}

TEST_F(KJStdFixture, RunningLogServiceTakesTheTextInsteadOfTheStream) {
    LevelFrameWork framework(1);
    RecordingLog log;
    framework.mLog = &log;
    cKJStd(cKJStd::kLogMessageType, "Part.cpp", 3).LogSprintf("Files", 4, "opened %s\n", "a.txt");
    cKJStd(5, "Part.cpp", 4).LogSprintf("Files", -1, "info\n");
    // An assertion text goes to "ASSERT" at its type's level, '%' and all.
    cKJStd(0, "Part.cpp", 5).FromChar("100% %s wrong\n");
    cKJStd(9, nullptr, 6).FromChar("no level\n");
    const std::vector<std::string> kExpected = {
        "Files|4|Part.cpp|3|opened a.txt\n",
        "Files|5|Part.cpp|4|info\n",
        "ASSERT|2|Part.cpp|5|100% %s wrong\n",
        "ASSERT|-1|-|6|no level\n",
    };
    EXPECT_EQ(log.mRecords, kExpected);
    EXPECT_EQ(framework.mErr->mText, "");
    EXPECT_EQ(framework.mOut->mText, "");

    // A stopped service leaves the line to the stream.
    log.mRunning = false;
    cKJStd(cKJStd::kLogMessageType, "Part.cpp", 7).LogSprintf("Files", 4, "closed\n");
    EXPECT_EQ(log.mRecords.size(), kExpected.size());
    EXPECT_EQ(framework.mErr->mText, "Part.cpp (7): closed\n");
}

TEST_F(KJStdFixture, BoxAnswersAndIgnoreSilencesOnlyThatStatement) {
    struct Case {
        const char* name;
        int32_t answer;
        int32_t result;
    };
    const Case kCases[] = {
        {"abort breaks", 3, cKJStd::kBreak},
        {"retry continues", 4, cKJStd::kContinue},
        {"ignore removes", 5, cKJStd::kIgnored},
        {"unknown answer breaks", 1, cKJStd::kBreak},
    };
    LevelFrameWork framework(2);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sBoxCalls = 0;
        sBoxAnswer = c.answer;
        framework.mErr->mText.clear();
        cKJStd statement(1, "Part.cpp", 21);
        EXPECT_EQ(statement.FromChar("x > 0 "), c.result);
        EXPECT_EQ(sBoxCalls, 1);
        EXPECT_EQ(sBoxStyle, 0x42132u);
        EXPECT_EQ(sBoxText, "x > 0 Failed in Part.cpp at line 21\nAbort to break, Retry to continue, Ignore "
                            "to remove assert");
        EXPECT_EQ(sBoxCaption.rfind("Assert failed", 0), 0u);

        statement.FromChar("again ");
        bool ignored = c.result == cKJStd::kIgnored;
        EXPECT_EQ(sBoxCalls, ignored ? 1 : 2);
        EXPECT_EQ(framework.mErr->mText,
                  ignored ? "Part.cpp (21): x > 0 " : "Part.cpp (21): x > 0 Part.cpp (21): again ");
        // Another statement of the same type still asks.
        cKJStd(1, "Part.cpp", 21).FromChar("other ");
        EXPECT_EQ(sBoxCalls, ignored ? 2 : 3);
    }
    // Each box is announced to the message server before it opens and after it closes.
    std::vector<uint32_t> expected;
    for (size_t box = 0; box < 11; ++box) { // three boxes per case, two for Ignore
        expected.push_back(0x676885E7);
        expected.push_back(0xA7688676);
    }
    EXPECT_EQ(framework.mServer.mTypes, expected);

    // Non-assertion types never ask, even at level 2.
    sBoxCalls = 0;
    cKJStd(3, nullptr, 0).FromChar("warning ");
    EXPECT_EQ(sBoxCalls, 0);
}

TEST(KJStdMessageBox, DefaultAnswersTheDefaultButton) {
    EXPECT_EQ(KJStdDefaultMessageBoxAnswer(0x42132), 4); // Abort/Retry/Ignore, second button
    EXPECT_EQ(KJStdDefaultMessageBoxAnswer(52), 6);      // Yes/No, first button
    EXPECT_EQ(KJStdDefaultMessageBoxAnswer(0x304), 6);   // a default past the buttons falls back
    EXPECT_EQ(KJStdMessageBox("t", "c", 0x42132), 4);

    // The exception question goes through the same box.
    tKJStdMessageBoxFunction previous = KJStdSetMessageBoxFunction(&RecordingBox);
    sBoxAnswer = 7;
    cKJExceptionNotification notification;
    EXPECT_FALSE(notification.Notify(nullptr, 3));
    EXPECT_EQ(sBoxText, "Module: not specified\nLine: 3");
    EXPECT_EQ(sBoxCaption, "Exception about to be thrown, accept?");
    EXPECT_EQ(sBoxStyle, 52u);
    sBoxAnswer = 6;
    EXPECT_TRUE(notification.Notify("a.cpp", 1));
    KJStdSetMessageBoxFunction(previous);
}
