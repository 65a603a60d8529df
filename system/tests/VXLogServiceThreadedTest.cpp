/*
 * Runs eight threads that log 500 records each into one service with a single capture stream. Once
 * all threads have ended, the text is read back line by line: numbers must rise from 1 without a
 * gap, and each message must match its group.
 */
#include "system/VXLogService.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "system/tests/VXLogTestSupport.h"

namespace {

TEST(VXLogServiceMT, ThreadedLoggingLosesAndMixesNothing) {
    constexpr int kThreadCount = 8;
    constexpr int kRecordsPerThread = 500;
    cKJAutoRefCount<nVXLog::cService> service(new nVXLog::cService());
    cKJAutoRefCount<vx::testing::LogCaptureStream> capture(new vx::testing::LogCaptureStream());
    ASSERT_TRUE(service->AddOutputStream("Capture", capture));
    service->AddPreset("Lines", "%r %G %M\\n");
    ASSERT_TRUE(service->SetFormatterPreset("Capture", 7, "Lines"));
    ASSERT_TRUE(service->SetReporterLevel("Capture", "NoGroup", 7));

    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreadCount; ++thread) {
        // The thread number is captured by value because the loop changes it while threads are
        // starting.
        threads.emplace_back([&service, thread] {
            const std::string group = "T" + std::to_string(thread);
            for (int index = 0; index < kRecordsPerThread; ++index) {
                // Several writes per record: a mixed line would show as a broken pattern.
                const std::string message = group + "-" + std::to_string(index) + " payload payload payload";
                service->OutputLevel(nullptr, 0, group.c_str(), 2, message.c_str(), nullptr);
            }
        });
    }
    for (std::thread& thread : threads) {
        // The capture stream has no lock of its own, so its text may be read only after all
        // writers have finished.
        thread.join();
    }

    std::istringstream lines(capture->mText);
    std::string line;
    std::set<std::string> seen;
    int expectedNumber = 1;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int number = 0;
        std::string group;
        std::string message;
        std::string rest;
        fields >> number >> group >> message;
        std::getline(fields, rest);
        // Consecutive numbers in text order require that numbering and writing a record are not
        // interleaved with another thread's.
        EXPECT_EQ(number, expectedNumber++) << line;
        EXPECT_EQ(message.substr(0, group.size() + 1), group + "-") << line;
        EXPECT_EQ(rest, " payload payload payload") << line;
        seen.insert(message);
    }
    // A lost or repeated message would leave the set short of 8 * 500 = 4000 entries.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreadCount * kRecordsPerThread));
}

} // namespace
