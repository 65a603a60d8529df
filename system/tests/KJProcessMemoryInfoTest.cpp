/*
 * Checks the memory figures a process reports about itself. Exact values change from run to run,
 * so the tests compare them with each other, with the host's RAM and with fixed lower bounds. The
 * counter function is tested apart, on a record whose size is given twice, as a field and as an
 * argument.
 */
#include "system/KJProcessMemoryInfo.h"

#include <sys/sysinfo.h>

#include <cstring>

#include <gtest/gtest.h>

TEST(KJProcessMemoryInfo, ReportsPlausibleFiguresOfThisProcess) {
    cKJProcessMemoryInfo memory;
    cKJProcessMemoryInfo::MemoryInfo info = {};
    ASSERT_TRUE(memory.GetMemoryInfo(&info));
    struct sysinfo host = {};
    ASSERT_EQ(sysinfo(&host), 0);
    // totalram counts units of mem_unit bytes; widening before the product avoids overflow where
    // unsigned long has 32 bits.
    const unsigned long long totalRam = static_cast<unsigned long long>(host.totalram) * host.mem_unit;

    EXPECT_GT(info.mPhysicalMemoryUsage, 64u * 1024u);
    EXPECT_LE(info.mPhysicalMemoryUsage, info.mPhysicalMemoryUsagePeak);
    EXPECT_LT(info.mPhysicalMemoryUsage, totalRam);
    EXPECT_GE(info.mVirtualMemoryUsage, info.mPhysicalMemoryUsage);
    EXPECT_LE(info.mVirtualMemoryUsage, info.mVirtualMemoryUsagePeak);
    EXPECT_GT(info.mPageFaultCount, 0u);
}

TEST(KJProcessMemoryInfo, GettersRefreshAFreshObject) {
    cKJProcessMemoryInfo memory;
    // No GetMemoryInfo call comes first, so this getter has to fetch the figures itself.
    EXPECT_GT(memory.GetPhysicalMemoryUsage(), 0u);
    EXPECT_GT(memory.GetPhysicalMemoryUsagePeak(), 0u);
    EXPECT_GT(memory.GetVirtualMemoryUsage(), 0u);
    EXPECT_GT(memory.GetVirtualMemoryUsagePeak(), 0u);
    EXPECT_GT(memory.GetPageFaultCount(), 0u);
}

TEST(KJProcessMemoryInfo, CounterFunctionRefusesAShortRecord) {
    struct Case {
        const char* name;
        uint32_t field;
        uint32_t size;
        bool ok;
    };
    const Case kCases[] = {
        {"field of 39", 39, 40, false},
        {"size of 39", 40, 39, false},
        {"both 40", 40, 40, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KJProcessMemoryCounters counters;
        // The fill shows what gets written: a refused record keeps 0xAB in every byte of
        // mWorkingSetSize, while an accepted one must have mQuotaPagedPoolUsage actively set to 0.
        std::memset(&counters, 0xAB, sizeof(counters));
        counters.mSize = c.field;
        EXPECT_EQ(GetProcessMemoryInfoFunctionDefault(&counters, c.size), c.ok);
        if (c.ok) {
            EXPECT_GT(counters.mWorkingSetSize, 0u);
            EXPECT_EQ(counters.mQuotaPagedPoolUsage, 0u);
        } else {
            EXPECT_EQ(counters.mWorkingSetSize, 0xABABABABu);
        }
    }
    EXPECT_FALSE(GetProcessMemoryInfoFunctionDefault(nullptr, 40));
}
