/*
 * Checks the memory report, from parsing its type names to the text of the files it writes.
 * RegisterModule hands out an id through a pointer, Alloc and Free charge sizes to that id, and
 * GenerateReport turns the totals into a numbered main file and further files per module. The
 * fixture gives a test a report that writes into its own temporary folder; the other tests use a
 * bare report object. Byte counts appear in the files as megabytes with five decimals, so the
 * expected texts follow from the few allocations made before.
 */
#include "system/KJMemoryReport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testing/VXTempHome.h"

namespace {

// Binary mode keeps the line ends as they were written. A file that does not exist gives an empty
// string.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search goes on one character after the last match, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class KJMemoryReportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The first flag decides whether a module gets files of its own: Tracked has them and
        // Plain does not. The ids are written into the two members, which hold -1 until then.
        mReport.RegisterModule("Tracked", &mTracked, true, false, 64, &mHook);
        mReport.RegisterModule("Plain", &mPlain, false, false, 64, nullptr);
    }

    bool Generate(uint32_t types, int32_t limit, std::vector<cKJString> filters = {}) {
        // The folder reports does not exist beforehand, so GenerateReport has to create it. The
        // path ends in a slash because file names are appended to it.
        return mReport.GenerateReport(cKJString(mDir.Path() + "/reports/"), types, filters, 0, 0, limit,
                                      false, mSimple, 1);
    }
    std::string File(const std::string& name) const { return mDir.Path() + "/reports/" + name; }

    // Counts the calls, so a test can tell that an object dump was asked for and how often.
    struct Hook : cKJMemoryHook {
        Hook() : cKJMemoryHook("hook") {}
        void DumpObjects() override { ++mDumps; }
        int mDumps = 0;
    };

    vx::testing::TempDir mDir;
    cKJMemoryReport mReport;
    Hook mHook;
    int32_t mTracked = -1;
    int32_t mPlain = -1;
    // The values are 3000 bytes in 3 allocations with a starting point of 1000, which gives a
    // change of 2000 and an average of 1000. GenerateReport updates the starting point, so the
    // array cannot be const.
    cKJMemoryReport::tSimpleModuleInfo mSimple[1] = {{"Simple", 3000, 3, 1000}};
};

} // namespace

TEST(KJMemoryReport, ReportTypeMaskParsesNames) {
    struct Case {
        const char* text;
        uint32_t mask;
    };
    // Names are joined by semicolons, without regard to case: CAB is 0x1 and TABD is 0x8, together
    // 0x9. NONE clears what came before it, so only AppCAB's 0x400 is left in the second row. The
    // App types are the plain ones shifted up by ten bits, which turns 0x3F into 0xFC00. Unknown
    // and empty names add nothing.
    const Case kCases[] = {
        {"cab;TABD", 0x9},
        {"ALL;NONE;AppCAB", 0x400},
        {"Objects", 0x10000},
        {"ALL", 0x3F},
        {"appall", 0xFC00},
        {"CABD;CACD;TACD;TAB", 0x36},
        {"AppTAB;AppTACD", 0x8800},
        {"bogus;;", 0},
        {"", 0},
    };
    // One report parses all the rows, so a mask must not carry over from one call to the next.
    cKJMemoryReport report;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(report.GetReportTypeMask(c.text), c.mask);
    }
}

TEST(KJMemoryReport, TypeBitsAndFileNamesAreFixed) {
    EXPECT_EQ(cKJMemoryReport::kCAB | cKJMemoryReport::kTAB | cKJMemoryReport::kCABD |
                  cKJMemoryReport::kTABD | cKJMemoryReport::kCACD | cKJMemoryReport::kTACD,
              cKJMemoryReport::kALL);
    EXPECT_EQ(cKJMemoryReport::kAppCAB, 0x400u);
    EXPECT_EQ(cKJMemoryReport::kAppTACD, 0x8000u);
    // The texts follow the order of the type bits and become part of file names, as in
    // MemoryReport1_Tracked_CurrentAllocBytes.txt further down.
    const char* const kParts[] = {"CurrentAllocBytes",    "TotalAllocBytes",         "CurrentAllocByteDeltas",
                                  "TotalAllocByteDeltas", "CurrentAllocCountDeltas", "TotalAllocCountDeltas"};
    for (int i = 0; i < cKJMemoryReport::kMeasureCount; ++i) {
        EXPECT_STREQ(cKJMemoryReport::kMeasureFileParts[i], kParts[i]);
    }
}

TEST(KJMemoryReport, PercentagesAndSizeTexts) {
    struct Case {
        int64_t value;
        int64_t total;
        int32_t percent;
    };
    // A total of 0 gives 0 instead of a division by zero, and 1 of 3 is cut to 33. The last row
    // has values beyond 32 bits, so the calculation must be done in 64.
    const Case kCases[] = {
        {5, 0, 0}, {1, 3, 33}, {3, 3, 100}, {-1, 2, -50}, {5000000000LL, 10000000000LL, 50}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(cKJMemoryReport::CalcPercentage(c.value, c.total), c.percent);
    }
    // A megabyte is 1048576 bytes here. Signed sizes show a plus as well as a minus, and the
    // padding on the left lines the values up in columns.
    EXPECT_EQ(cKJMemoryReport::FormatSignedSize(1048576), "        +1.00000MB");
    EXPECT_EQ(cKJMemoryReport::FormatSignedSize(-524288), "        -0.50000MB");
    EXPECT_EQ(cKJMemoryReport::FormatUnsignedSize(1048576), "          1.00000MB");
}

TEST(KJMemoryReport, CurrentSizeChargesLiveAllocationsAndIgnoresUnknownFrees) {
    cKJMemoryReport report;
    int32_t id = -1;
    report.RegisterModule("Module", &id, true, false, 16, nullptr);
    EXPECT_EQ(id, 0);
    report.Alloc(id, 100, 1);
    // The 100 bytes are charged together with 36 for keeping track of one live allocation; the
    // free takes both off again.
    EXPECT_EQ(report.GetModuleCurrentSize(id), 136);
    report.Free(id, 100, 1);
    EXPECT_EQ(report.GetModuleCurrentSize(id), 0);
    report.Alloc(7, 100, 2); // an unknown module changes nothing
    report.Free(-1, 100, 2);
    EXPECT_EQ(report.GetModuleCurrentSize(id), 0);
}

TEST(KJMemoryReportMT, ThreadedAllocAndFreeKeepExactTotals) {
    cKJMemoryReport report;
    int32_t id = -1;
    report.RegisterModule("Threads", &id, true, false, 64, nullptr);
    constexpr int32_t kThreads = 4;
    constexpr int32_t kAllocations = 500;
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&report, id, t] {
            for (int32_t i = 0; i < kAllocations; ++i) {
                // The numbers do not overlap between threads: thread 1 uses 500 to 999. A shared
                // number would let one thread free another's allocation.
                const int32_t allocationId = t * kAllocations + i;
                report.Alloc(id, 10, allocationId);
                if (i % 2 == 0) {
                    report.Free(id, 10, allocationId);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Of 2000 allocations the even half is freed, which leaves 1000. The total must match exactly,
    // so a single lost update would show.
    const int64_t live = kThreads * kAllocations / 2;
    EXPECT_EQ(report.GetModuleCurrentSize(id), live * (10 + cKJMemoryReport::kBytesPerLiveAllocation));
}

// Creating a report makes it the global one and destroying it clears the pointer again. Without a
// report the heap size reads as 0.
TEST(KJMemoryReport, GlobalReportFollowsTheObject) {
    {
        cKJMemoryReport report;
        EXPECT_EQ(KJGetMemoryReport(), &report);
        EXPECT_TRUE(report.IsEnabled());
        EXPECT_FALSE(report.IsInMemoryReport());
    }
    EXPECT_EQ(KJGetMemoryReport(), nullptr);
    EXPECT_EQ(KJGetHeapAllocatedSize(), 0u);
}

TEST(KJMemoryReport, StackDumpDecodesTheCurrentStack) {
    cKJMemoryReport report;
    cKJString dump("stale");
    report.GetStackDump(dump, 0, 8, false);
    EXPECT_GE(CountOf(dump, "\n"), 2u);
    // Each line of the dump names unknown.cpp, so the two counts must agree.
    EXPECT_EQ(CountOf(dump, "unknown.cpp("), CountOf(dump, "\n"));
    // Skipping 100 frames goes past the end of this stack. The result must be empty, so text from
    // the call before may not remain.
    report.GetStackDump(dump, 100, 8, false);
    EXPECT_TRUE(dump.empty());
}

TEST_F(KJMemoryReportFiles, WritesTheMainFileWithItsSections) {
    // The module total comes to 100 + 300 - 100 - 50 = 250 bytes, shown as 0.00024MB. Two
    // allocations and two frees give the count of 0.
    mReport.Alloc(mTracked, 100, 1);
    mReport.Alloc(mTracked, 300, 2);
    mReport.Free(mTracked, 100, 1);
    // Never recorded: only the module totals change, so the module counts no live allocation.
    mReport.Free(mTracked, 50, 99);
    mReport.Alloc(mPlain, 2048, 1);
    ASSERT_TRUE(Generate(cKJMemoryReport::kCAB | cKJMemoryReport::kTABD | cKJMemoryReport::kAppCAB |
                             cKJMemoryReport::kObjects,
                         5));
    const std::string main = ReadAll(File("MemoryReport1.txt"));
    const std::string separator(76, '-');
    const char* const kSections[] = {
        "APP\n",
        "Module                            Bytes         BytesDelta   Count   BytesAvg         BytesStart\n",
        "Totals:",
        "Memory Allocation Deltas\n",
        "Module                            Bytes         BytesDelta    Count\n",
        "MACHINE MEMORY\n",
        "Debug Mem Used       ",
        "(in Module App)\n",
        "VMem Used",
        "VMem Peak",
        "VMem Page Faults",
        "PMem Used",
        "PMem Peak",
        "PMem Remaining",
        "PMem Total",
        "Module: Tracked\n",
    };
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // file begins.
    EXPECT_EQ(main.rfind(separator + "\nAPP\n" + separator + "\n", 0), 0u);
    for (const char* section : kSections) {
        EXPECT_NE(main.find(section), std::string::npos) << section;
    }
    EXPECT_NE(main.find("Tracked                      +0.00024MB         +0.00024MB       0        0.0"),
              std::string::npos)
        << main;
    // 3000 bytes are 0.00286MB, and the change of 2000 since the starting point is 0.00191MB.
    EXPECT_NE(main.find("Simple                       +0.00286MB         +0.00191MB       3     1000.0"),
              std::string::npos)
        << main;
    // The report moves the starting point up to the current size, so the next one measures its
    // change from here.
    EXPECT_EQ(mSimple[0].mStartBytes, 3000);
    // The objects bit in the mask calls the module's hook once.
    EXPECT_EQ(mHook.mDumps, 1);
    // The one holder kept the 300 bytes of its live allocation: the unknown free did not reach it.
    EXPECT_NE(main.find("curBytes: 300, min/maxBytes: 100 300, curAlloc: 1, totAlloc: 2, totBytes: 400"),
              std::string::npos)
        << main;

    const std::string cab = ReadAll(File("MemoryReport1_Tracked_CurrentAllocBytes.txt"));
    EXPECT_EQ(cab.rfind("Module: Tracked\n" + separator + "\n", 0), 0u);
    EXPECT_NE(cab.find(" #1 Tracked"), std::string::npos);
    // A file is written per requested measure: the total delta and the App form were in the mask,
    // the plain total was not. Plain has no files although it holds memory.
    EXPECT_TRUE(std::filesystem::exists(File("MemoryReport1_Tracked_TotalAllocByteDeltas.txt")));
    EXPECT_TRUE(std::filesystem::exists(File("MemoryReport1_Tracked_App_CurrentAllocBytes.txt")));
    EXPECT_FALSE(std::filesystem::exists(File("MemoryReport1_Tracked_TotalAllocBytes.txt")));
    EXPECT_FALSE(std::filesystem::exists(File("MemoryReport1_Plain_CurrentAllocBytes.txt")));

    // The next report is numbered on, and its changes run from the end of this one.
    ASSERT_TRUE(Generate(cKJMemoryReport::kCABD, 5, {cKJString("NOTHING*MATCHES")}));
    const std::string second = ReadAll(File("MemoryReport2.txt"));
    // The size is still 250 bytes, but nothing was allocated or freed since the first report, so
    // the change is zero.
    EXPECT_NE(second.find("Tracked                      +0.00024MB         +0.00000MB       0"),
              std::string::npos)
        << second;
    EXPECT_TRUE(std::filesystem::exists(File("MemoryReport2_Tracked_CurrentAllocByteDeltas.txt")));
}

TEST_F(KJMemoryReportFiles, LimitOfZeroListsOneEntryOutsideTheMainFile) {
    mReport.Alloc(mTracked, 64, 1);
    // With a limit of 0 the main file leaves out the module sections, while the module's own file
    // still lists its first entry.
    ASSERT_TRUE(Generate(cKJMemoryReport::kCAB, 0));
    EXPECT_EQ(ReadAll(File("MemoryReport1.txt")).find("Module: "), std::string::npos);
    const std::string cab = ReadAll(File("MemoryReport1_Tracked_CurrentAllocBytes.txt"));
    EXPECT_EQ(CountOf(cab, " #1 "), 2u); // summary and detailed form
    EXPECT_EQ(CountOf(cab, " #2 "), 0u);
}

TEST_F(KJMemoryReportFiles, DisabledReportWritesNothing) {
    // Disabling comes before the report is asked for, so GenerateReport must return false without
    // creating a file.
    mReport.Disable();
    EXPECT_FALSE(mReport.IsEnabled());
    EXPECT_FALSE(Generate(cKJMemoryReport::kALL, 5));
    EXPECT_FALSE(std::filesystem::exists(File("MemoryReport1.txt")));
}

TEST_F(KJMemoryReportFiles, FolderThatCannotBeMadeWritesNothing) {
    // A plain file takes the name that the path below uses as a folder, so the folder cannot be
    // created. The temporary stream closes the file at the end of this statement.
    std::ofstream(mDir / "blocker") << "file";
    // A null table of simple modules goes with a count of 0.
    EXPECT_FALSE(mReport.GenerateReport(cKJString(mDir / "blocker/sub/"), cKJMemoryReport::kALL, {}, 0, 0, 5,
                                        false, nullptr, 0));
    EXPECT_FALSE(std::filesystem::exists(mDir / "blocker/sub/MemoryReport1.txt"));
}
