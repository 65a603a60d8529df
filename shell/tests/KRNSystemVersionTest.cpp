#include "shell/KRNSystemVersion.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/VXCommandOutput.h"

namespace {

TEST(KRNSystemVersion, PacksKernelReleases) {
    struct Case {
        const char* release;
        bool ok;
        int32_t version;
    };
    const Case cases[] = {
        {"6.1.0-13-amd64", true, 0x1610},
        {"2.6.32", true, 0x1269},            // bug-fix above 9 counts as 9
        {"5.15.0-91-generic", true, 0x1590}, // minor above 9 counts as 9
        {"4.19", true, 0x1490},              // no bug-fix number
        {"6.8.rc1", true, 0x1680},           // text after the minor number is passed over
        {"95.1.2", true, 0x9912},            // the major is capped at two digits
        {"0.0.0", true, 0x1000},
        {"", false, 0},
        {"6", false, 0},
        {"6.", false, 0},
        {"v6.1", false, 0},
        {".1.2", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        int32_t version = -1;
        EXPECT_EQ(KRN::PackSystemVersion(c.release, &version), c.ok);
        EXPECT_EQ(version, c.ok ? c.version : -1);
    }
    int32_t untouched = 7;
    EXPECT_FALSE(KRN::PackSystemVersion(nullptr, &untouched));
    EXPECT_EQ(untouched, 7);
}

// The running kernel, as `uname -r` reports it, read as every Mac threshold's later release.
TEST(KRNSystemVersion, TheRunningSystemMatchesUnameAndPassesEveryThreshold) {
    std::string release = vx::testing::RunCommandPumping("uname -r", [] {});
    ASSERT_FALSE(release.empty()) << "uname is missing";
    while (!release.empty() && (release.back() == '\n' || release.back() == '\r'))
        release.pop_back();
    int32_t expected = 0;
    ASSERT_TRUE(KRN::PackSystemVersion(release.c_str(), &expected));
    int32_t version = 0;
    ASSERT_TRUE(KRN::GestaltSystemVersion(&version));
    EXPECT_EQ(version, expected);
    EXPECT_GE(version, 0x1040);
}

} // namespace
