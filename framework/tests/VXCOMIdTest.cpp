/*
 * Checks the 32-bit ids made by cVXCOM: the low 29 bits hold a clock in seconds, the top 3 hold
 * random bits for a single id or a position from 0 to 7 within a batch. A clock value is not
 * reused by a later call, so that call may have to wait for the next second. cClockedCOM replaces
 * the clock and the waiting with counters, which lets most tests run without sleeping. The last
 * two use real time and the TZ variable.
 */
#include "framework/VXCOM.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kClockBits = 0x1FFFFFFF;

// For 0xA0000005 this gives 5, and ClockBits gives 5 as well.
uint32_t TopBits(uint32_t id) {
    return id >> 29;
}
uint32_t ClockBits(uint32_t id) {
    return id & kClockBits;
}

// A COM object on a made-up clock: waiting for the clock moves both clocks on by a quarter second.
class cClockedCOM : public cVXCOM {
public:
    // Well past the 29 bits, as the real clock is, so the mask shows.
    int64_t mWallTime = 1700000000;
    // The mask removes the 5 << 29 part, so ids made at the start carry 0x0ABCDEF0.
    int64_t mIdClock = (int64_t{5} << 29) + 0x0ABCDEF0;
    int mQuarters = 0;
    int mWaits = 0;

protected:
    void ReadClocks(int64_t& wallTime, int64_t& idClock) override {
        wallTime = mWallTime;
        idClock = mIdClock;
    }
    void WaitForClock() override {
        ++mWaits;
        // Four waits make one second, and both clocks step together. The fields are plain
        // integers, so the threaded test relies on cVXCOM not entering these hooks from two
        // threads at once.
        if (++mQuarters == 4) {
            mQuarters = 0;
            ++mWallTime;
            ++mIdClock;
        }
    }
};

} // namespace

TEST(cVXCOMIds, CreateGuidPutsTheClockLowAndRandomBitsOnTop) {
    cClockedCOM com;
    std::set<uint32_t> tops;
    std::set<uint32_t> ids;
    const uint32_t firstClock = static_cast<uint32_t>(com.mIdClock) & kClockBits;
    for (uint32_t call = 0; call < 64; ++call) {
        uint32_t id = 0;
        ASSERT_TRUE(com.CreateGuid(&id));
        // Each call uses up one second, so the clock part rises by exactly one per call, whatever
        // the top bits are.
        EXPECT_EQ(ClockBits(id), firstClock + call);
        tops.insert(TopBits(id));
        ids.insert(id);
    }
    // Only some variation is required: a particular spread of random bits could fail by chance,
    // while 64 equal draws are practically impossible.
    EXPECT_GT(tops.size(), 1u);
    EXPECT_EQ(ids.size(), 64u);
}

TEST(cVXCOMIds, OneIdPerWallClockSecond) {
    cClockedCOM com;
    uint32_t first = 0;
    uint32_t second = 0;
    ASSERT_TRUE(com.CreateGuid(&first));
    // The first id finds an unused second and returns at once.
    EXPECT_EQ(com.mWaits, 0);
    const int64_t firstSecond = com.mWallTime;
    ASSERT_TRUE(com.CreateGuid(&second));
    // The second call slept in quarter seconds until the next second began.
    EXPECT_EQ(com.mWaits, 4);
    EXPECT_EQ(com.mWallTime, firstSecond + 1);
    EXPECT_EQ(ClockBits(second), ClockBits(first) + 1);
}

TEST(cVXCOMIds, CreateGuidsFillsRunsOfEightPerSecond) {
    struct Case {
        const char* name;
        uint32_t count;
        int secondsUntilNextId;
    };
    // The seconds used are count / 8 rounded up: 8 ids need 1, 9 need 2, 24 need 3, and an empty
    // request uses none.
    const Case kCases[] = {
        {"nothing", 0, 0},     {"one", 1, 1}, {"one full run", 8, 1}, {"one more than a run", 9, 2},
        {"three runs", 24, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cClockedCOM com;
        const int64_t start = com.mWallTime;
        const uint32_t base = static_cast<uint32_t>(com.mIdClock) & kClockBits;
        // One slot more than requested. Its marker value shows any write past count, and it keeps
        // the buffer non-empty when count is 0.
        std::vector<uint32_t> ids(c.count + 1, 0xDEADBEEF);
        ASSERT_TRUE(com.CreateGuids(ids.data(), c.count));
        for (uint32_t index = 0; index < c.count; ++index) {
            // Index 9, for example, is the second id of the second run: top bits 1, clock base +
            // 1.
            EXPECT_EQ(TopBits(ids[index]), index % 8);
            EXPECT_EQ(ClockBits(ids[index]), base + index / 8);
        }
        EXPECT_EQ(ids[c.count], 0xDEADBEEF);

        uint32_t next = 0;
        ASSERT_TRUE(com.CreateGuid(&next));
        // A run that isn't full still uses up its second. After 9 ids the seconds base and base +
        // 1 are gone, so the next id waits for base + 2.
        EXPECT_EQ(com.mWallTime, start + c.secondsUntilNextId);
        EXPECT_EQ(ClockBits(next), base + c.secondsUntilNextId);
    }
}

TEST(cVXCOMIds, IdsStayUniqueWhenTheLocalClockGoesBack) {
    cClockedCOM com;
    std::vector<uint32_t> ids(16);
    ASSERT_TRUE(com.CreateGuids(ids.data(), 16));
    // Daylight saving time ends: the wall clock goes on, the local clock falls back an hour.
    com.mWallTime += 5;
    com.mIdClock -= 3600;
    std::vector<uint32_t> later(16);
    ASSERT_TRUE(com.CreateGuids(later.data(), 16));
    uint32_t single = 0;
    ASSERT_TRUE(com.CreateGuid(&single));

    std::set<uint32_t> all(ids.begin(), ids.end());
    all.insert(later.begin(), later.end());
    all.insert(single);
    // 16 + 16 + 1 ids, with none lost to a duplicate.
    EXPECT_EQ(all.size(), 33u);
    // The first batch used two seconds, and the next continues right after them although the local
    // clock now reads almost an hour less. Following that clock would repeat old values.
    EXPECT_EQ(ClockBits(later[0]), ClockBits(ids[15]) + 1);
}

TEST(cVXCOMIds, ThreadedCallersReceiveDistinctIds) {
    cClockedCOM com;
    constexpr int kThreads = 4;
    std::mutex resultLock;
    std::vector<uint32_t> all;
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&] {
            std::vector<uint32_t> ids(12);
            com.CreateGuids(ids.data(), 12);
            uint32_t single = 0;
            com.CreateGuid(&single);
            ids.push_back(single);
            // Guards only the shared list. The ids are made before it is taken, so the calls into
            // com can really overlap.
            std::lock_guard<std::mutex> lock(resultLock);
            all.insert(all.end(), ids.begin(), ids.end());
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // A set drops duplicates, so equal sizes mean that all 4 x 13 = 52 ids differ.
    EXPECT_EQ(std::set<uint32_t>(all.begin(), all.end()).size(), all.size());
}

TEST(cVXCOMIds, RealClockGivesOneIdPerSecond) {
    cVXCOM com;
    const int64_t before = ::time(nullptr);
    uint32_t first = 0;
    uint32_t second = 0;
    ASSERT_TRUE(com.CreateGuid(&first));
    ASSERT_TRUE(com.CreateGuid(&second));
    const int64_t after = ::time(nullptr);
    // Two single ids can't share a second, so this test really waits for the clock to move on.
    EXPECT_GE(after, before + 1);
    EXPECT_NE(ClockBits(first), ClockBits(second));
    bool matches = false;
    // The exact second of the second id isn't known, so any moment between the two readings is
    // accepted.
    for (int64_t moment = before; moment <= after; ++moment) {
        matches |= ClockBits(second) == (static_cast<uint64_t>(cVXCOM::IdClockAt(moment)) & kClockBits);
    }
    EXPECT_TRUE(matches);
}

TEST(cVXCOMIds, IdClockCountsLocalSecondsSinceFebruarySecond1997) {
    struct Case {
        const char* name;
        const char* zone;
        int64_t time;
        int64_t clock;
    };
    constexpr int64_t kStartUtc = 854841600; // 1997-02-02 00:00:00 UTC
    // The count starts at local midnight. Central Europe is an hour ahead in winter, so it starts
    // 3600 seconds before UTC does; in summer it is two hours ahead, so day 149 begins 7200
    // seconds early and the clock still shows whole days. Earlier times give negative values.
    const Case kCases[] = {
        {"start, UTC", "UTC0", kStartUtc, 0},
        {"a day and 01:02:03 later", "UTC0", kStartUtc + 86400 + 3723, 86400 + 3723},
        {"start in central Europe", "CET-1CEST,M3.5.0,M10.5.0/3", kStartUtc - 3600, 0},
        {"summer time in central Europe", "CET-1CEST,M3.5.0,M10.5.0/3", kStartUtc + 149 * 86400 - 7200,
         149 * 86400},
        {"before the start", "UTC0", kStartUtc - 1, -1},
    };
    const char* saved = std::getenv("TZ");
    // Copied because the setenv calls below may invalidate the pointer from getenv.
    const std::string savedZone = saved != nullptr ? saved : "";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        setenv("TZ", c.zone, 1);
        // Makes the C library read TZ again; the same is needed after restoring it.
        tzset();
        EXPECT_EQ(cVXCOM::IdClockAt(c.time), c.clock);
    }
    // A variable that wasn't set before is removed again, so later tests in this process see the
    // zone they would have seen without this one.
    if (saved != nullptr) {
        setenv("TZ", savedZone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}
