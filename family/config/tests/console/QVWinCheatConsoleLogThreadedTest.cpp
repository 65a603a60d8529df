// The console as the "AppConsole" log reporter, written from many threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "family/config/tests/console/QVWinCheatConsoleTestSupport.h"

namespace nQVConsoleTest {
namespace {

// The console is started by each test, after it wrote what must be dropped.
class ConsoleLogThreadedTest : public ConsoleTest {
protected:
    bool StartsAtOnce() override { return false; }
    void Record(const std::string& text) {
        Log()->OutputLevel(nullptr, 0, "NoGroup", 4, text.c_str(), nullptr);
    }
};

std::string RecordText(int thread, int index) {
    char text[96];
    std::snprintf(text, sizeof text, "<%d:%04d:%s>", thread, index,
                  "the quick brown fox jumps over the lazy dog");
    return text;
}

TEST_F(ConsoleLogThreadedTest,
       RecordsOfEightThreadsAndTwoWritersAllReachThePaneWholeAndTextBeforeInitIsDropped) {
    Record("before init\n");
    EXPECT_TRUE(console->SetKJCharStr("also before init\n"));
    Start();
    Tick();
    EXPECT_EQ(Output(), "");

    // Eight threads log through the reporter and two more write to the stream itself, while the main
    // thread keeps ticking, so that the pane is filled while the writers append.
    constexpr int kThreads = 10;
    constexpr int kReporterThreads = 8;
    constexpr int kRecords = 250;
    cKJAutoRefCount<cIVXOStream> stream;
    ASSERT_TRUE(console->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam()));
    std::atomic<int> running{kThreads};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([this, t, &stream, &running] {
            for (int i = 0; i < kRecords; ++i) {
                if (t < kReporterThreads) {
                    Record(RecordText(t, i));
                } else {
                    stream->SetKJCharStr(RecordText(t, i).c_str());
                }
            }
            --running;
        });
    }
    while (running > 0) {
        Tick();
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    Tick();

    // The formatter ends a record without a line break of its own; each record is one "<...>" piece.
    std::map<std::string, int> seen;
    std::istringstream lines(Output());
    std::string line;
    while (std::getline(lines, line, '>')) {
        ++seen[line + ">"];
    }
    ASSERT_EQ(seen.size(), size_t(kThreads * kRecords)) << Output().substr(0, 300);
    std::vector<int> next(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kRecords; ++i) {
            EXPECT_EQ(seen[RecordText(t, i)], 1) << t << " " << i;
        }
    }
    // Each thread's records arrive in the order it wrote them.
    std::istringstream again(Output());
    while (std::getline(again, line, '>')) {
        int thread = -1;
        int index = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "<%d:%d:", &thread, &index), 2) << line;
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        EXPECT_EQ(index, next[thread]++);
    }
    EXPECT_EQ(Output().find("before init"), std::string::npos);
}

} // namespace
} // namespace nQVConsoleTest
