/*
 * Runs cFileParser against real files in a temporary folder, with a message server and a capturing
 * log around it. The fixture connects the parts in a fixed order: framework, server, receiver,
 * file parser, then the command parser that holds the variables. Each fixture test adds paths,
 * calls ParseFiles, and reads the outcome from the parser's variables, the commit count, the log
 * text or the received messages. The "files modified" flag ties the runs together: adding a file
 * or a watched change raises it, and ParseFiles clears it. The last test does without the fixture
 * and uses a file parser that has no command parser.
 */
#include "cmdparser/VXCommandParserFileParser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <atomic>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXMessageServer2.h"
#include "resdb/VXPersistDirectoryWatcher.h"
#include "testing/VXTempHome.h"

namespace {

using namespace nVXCommandParser;

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before the caller parses it. Binary mode keeps "\n" as one byte.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A parser that counts its commits.
class cCountingParser : public cBaseParser {
public:
    void CommitParserState() override { ++mCommits; }
    int mCommits = 0;
};

// Keeps the messages it receives; called on the test's thread only.
class cReceiver : public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override { return --mCount; }
    bool DoMessage(cIVXMessage2* message) override {
        // The cast is unchecked. It relies on the receiver being registered for kParsedMessageType
        // alone.
        auto* standard = static_cast<cIVXMessage2Standard*>(message);
        mObjects.push_back(standard->GetIVXUnknown());
        return true;
    }
    std::vector<cIVXUnknown*> mObjects;
    // Starts at 1 for the fixture's own hold, so balanced AddRef and Release calls never bring it
    // to zero. Nothing deletes the receiver through its count, as it is a plain member.
    std::atomic<uint32_t> mCount{1};
};

// The folder watcher's class, creatable through VXCOM as the application's director chain makes it.
class cWatcherDirector : public cKJCOMDllDirector {
public:
    cWatcherDirector() { AddCls(VXCOM_cVXPersistDirectoryWatcherCLSID(), VXCOM_CreatecVXPersistDirectoryWatcher); }
    uint32_t GetDirectorID() override { return 0x7E570001; }
};

// SetUp and TearDown mirror each other: what is connected last is taken down first.
class VXCommandParserFileParserThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        // Static because the director is added to a process-wide chain that must not be left
        // pointing at a dead object once a test ends.
        static cWatcherDirector sDirector;
        // The comma expression gives the static a value to initialise, so AddDirector runs once
        // however many tests use the fixture.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(&sDirector), true);
        (void)sChained;
        ASSERT_TRUE(mLogging.Framework().COM().RealInit());
        mLogging.Framework().AddSystemService(mServer);
        // Registered before the first run, so that no parsed message can be missed.
        mServer->AddNotification(&mReceiver, cFileParser::kParsedMessageType);
        mFileParser = new cFileParser();
        ASSERT_TRUE(mFileParser->Init());
        mParser = new cCountingParser();
        ASSERT_TRUE(mFileParser->SetParser(mParser, false));
    }
    void TearDown() override {
        mFileParser->Shutdown();
        mServer->RemoveNotification(&mReceiver, cFileParser::kParsedMessageType);
        // One more tick while the server is still a framework service and after the receiver has
        // been taken off.
        mServer->OnTick(0);
        mLogging.Framework().RemoveSystemService(mServer);
        mLogging.Framework().COM().RealShutdown();
        // The next test builds new services, so pointers cached during this one must not outlive
        // it.
        KJ::ResetServiceCaches();
    }

    // Members are destroyed from the bottom up: both parsers go before the receiver, the server
    // and the framework, and the folder goes last.
    vx::testing::TempDir mDir;
    vx::testing::LoggingFrameWork mLogging;
    cKJAutoRefCount<cVXMessageServer2> mServer{new cVXMessageServer2()};
    cReceiver mReceiver;
    cKJAutoRefCount<cFileParser> mFileParser;
    cKJAutoRefCount<cCountingParser> mParser;
};

TEST_F(VXCommandParserFileParserThreaded, FailuresAreLoggedAndOnlyMustSucceedFilesFailTheRun) {
    WriteFile(mDir / "a.txt", "set a 1\n");
    WriteFile(mDir / "b.txt", "set b 1\nbogus\n");
    WriteFile(mDir / "c.txt", "set c 1\n");
    mFileParser->AddInputFilePath((mDir / "a.txt").c_str(), 0);
    mFileParser->AddInputFilePath((mDir / "b.txt").c_str(), 0);
    mFileParser->AddInputFilePath((mDir / "c.txt").c_str(), 0);
    // Adding paths is enough to raise the flag; no watcher is involved here.
    EXPECT_TRUE(mFileParser->ParseFilesModified());
    // b.txt fails on its second line, but it was added with flags 0, so the run as a whole still
    // succeeds.
    EXPECT_TRUE(mFileParser->ParseFiles());
    EXPECT_FALSE(mFileParser->ParseFilesModified());
    EXPECT_STREQ(mParser->Variable("c"), "1") << "the files after a failing one are parsed";
    // Three files give one commit, because the commit belongs to the run and not to a file.
    EXPECT_EQ(mParser->mCommits, 1);
    EXPECT_NE(mLogging.Logged().find("FileParser|Problem parsing file " + (mDir / "b.txt") + ": "), std::string::npos)
        << mLogging.Logged();
    // There is no OnTick before this check: the message has arrived by the time ParseFiles
    // returns.
    ASSERT_EQ(mReceiver.mObjects.size(), 1u);
    EXPECT_EQ(mReceiver.mObjects[0], static_cast<cIVXUnknown*>(static_cast<cIBaseParser*>(mParser)));

    mFileParser->AddInputFilePath((mDir / "b.txt").c_str(), cIFileParser::kMustSucceed);
    EXPECT_FALSE(mFileParser->ParseFiles());
    EXPECT_EQ(mParser->mCommits, 1) << "a failed run commits nothing";
    EXPECT_EQ(mReceiver.mObjects.size(), 2u) << "the message goes out after a failed run too";
    // No path was added with kWatchFolder.
    EXPECT_EQ(mFileParser->WatcherCount(), 0u);
}

TEST_F(VXCommandParserFileParserThreaded, OneWatcherPerFolderAndAChangeAsksForAnotherRun) {
    WriteFile(mDir / "one.txt", "set value 1\n");
    WriteFile(mDir / "two.txt", "set other 2\n");
    mFileParser->AddInputFilePath((mDir / "one.txt").c_str(), cIFileParser::kWatchFolder);
    mFileParser->AddInputFilePath((mDir / "two.txt").c_str(), cIFileParser::kWatchFolder);
    // Both files lie in the same folder, so the second path shares the first one's watcher.
    EXPECT_EQ(mFileParser->WatcherCount(), 1u);
    ASSERT_TRUE(mFileParser->ParseFiles());
    EXPECT_STREQ(mParser->Variable("value"), "1");
    EXPECT_FALSE(mFileParser->ParseFilesModified());

    WriteFile(mDir / "one.txt", "set value 5\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The change is reported asynchronously, so the loop ticks the server every 5 ms and gives up
    // after about 3 seconds.
    while (!mFileParser->ParseFilesModified() && std::chrono::steady_clock::now() < deadline) {
        mServer->OnTick(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked again because the loop also ends at the deadline. Reading the flag does not clear it,
    // so a change seen by the loop is still seen here.
    ASSERT_TRUE(mFileParser->ParseFilesModified()) << "the watcher reports the change";
    ASSERT_TRUE(mFileParser->ParseFiles());
    EXPECT_STREQ(mParser->Variable("value"), "5");
}

TEST(VXCommandParserFileParser, WithoutAParserARunDoesNothing) {
    cKJAutoRefCount<cFileParser> fileParser(new cFileParser());
    ASSERT_TRUE(fileParser->Init());
    EXPECT_FALSE(fileParser->SetParser(nullptr, false));
    fileParser->SetParseFilesModified(true);
    // With no parser the run counts as a success and still clears the flag raised above.
    EXPECT_TRUE(fileParser->ParseFiles());
    EXPECT_FALSE(fileParser->ParseFilesModified());
    EXPECT_TRUE(fileParser->Shutdown());
    // Only the first Shutdown reports success.
    EXPECT_FALSE(fileParser->Shutdown());
}

} // namespace
