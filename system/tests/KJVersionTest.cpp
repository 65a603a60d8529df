/*
 * Checks what the program reports about its machine and itself: processor, memory, user, host,
 * module and system version. The parsers get fixed texts, so their results are known in advance,
 * while live answers are compared with the C library's or with a second query for the same fact.
 * Module information is read from values shared by the whole process, so the tests that depend on
 * it clear them first.
 */
#include "system/KJVersion.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "shell/KRNBundleInfo.h"
#include "shell/Win32Process.h"
#include "system/KJProcessorInfo.h"
#include "system/internal/KJCpuInfo.h"

TEST(cKJVersion, ReadsProcessorBlocks) {
    struct Case {
        const char* name;
        const char* text;
        std::string processor;
        uint32_t megahertz;
        uint32_t features;
    };
    // The feature bits follow the EDX word of CPUID leaf 1, such as bit 4 for tsc and bit 26 for
    // sse2; avx2 has no place in that word and adds nothing. The speed is rounded, 2449.6 to 2450,
    // and the second processor's block must not replace the first one's values. A text without a
    // known speed line gives 0.
    const Case kCases[] = {
        {"x86, first processor only",
         "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC 7B13\ncpu MHz\t\t: 2449.6\n"
         "flags\t\t: fpu vme tsc cmov mmx sse sse2 avx2\n\nprocessor\t: 1\nmodel name\t: Other\ncpu MHz\t\t: "
         "1.0\n",
         "AMD EPYC 7B13", 2450,
         (1u << 0) | (1u << 1) | (1u << 4) | (1u << 15) | (1u << 23) | (1u << 25) | (1u << 26)},
        {"older ARM names the processor",
         "Processor\t: ARMv7 Processor rev 4 (v7l)\nprocessor\t: 0\nBogoMIPS\t: 38.40\n",
         "ARMv7 Processor rev 4 (v7l)", 0, 0},
        {"PowerPC", "processor\t: 0\ncpu\t\t: PPC970MP, altivec supported\nclock\t\t: 2500.000000MHz\n",
         "PPC970MP, altivec supported", 0, 0},
        {"nothing known", "garbage without colons\n", "", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const vx::system::CpuInfo info = vx::system::ParseCpuInfo(c.text);
        EXPECT_EQ(info.name, c.processor);
        EXPECT_EQ(info.megahertz, c.megahertz);
        EXPECT_EQ(info.features, c.features);
    }
    // The text is in kilohertz and the result in megahertz, rounded to the nearest: 2499500 is
    // 2499.5 MHz and gives 2500. A line end after the digits does no harm, and text without a
    // number gives 0.
    EXPECT_EQ(vx::system::ParseCpuFrequencyKilohertz("3600000\n"), 3600u);
    EXPECT_EQ(vx::system::ParseCpuFrequencyKilohertz("2499500"), 2500u);
    EXPECT_EQ(vx::system::ParseCpuFrequencyKilohertz(""), 0u);
    EXPECT_EQ(vx::system::ParseCpuFrequencyKilohertz("n/a"), 0u);
}

TEST(cKJVersion, ProcessorQueries) {
    EXPECT_EQ(wincpuidsupport(), 1);
    const sKJCpuSpeed speed = cpuspeed();
    EXPECT_EQ(speed.cycles, 0u);
    EXPECT_EQ(speed.ticks, 0u);
    EXPECT_EQ(speed.rawMegahertz, speed.normalisedMegahertz);

    const cKJVersion version;
    EXPECT_EQ(version.GetCPUSpeed(), speed.normalisedMegahertz);
    EXPECT_EQ(version.GetCPUFlags(), wincpufeatures());
    cKJString name;
    EXPECT_TRUE(version.GetCPUName(name));
    EXPECT_GT(name.Strlen(), 0u);

    // A short buffer gets a cut, terminated name; an empty one is not touched.
    char buffer[5];
    // The fill leaves no zero byte in the buffer, so the terminator that strlen finds must have
    // been written by wincpuname. Five bytes hold at most four characters of the name.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(wincpuname(buffer, sizeof buffer), 1);
    EXPECT_EQ(std::strlen(buffer), std::min<size_t>(4, name.Strlen()));
    EXPECT_EQ(std::string(buffer), std::string(name).substr(0, 4));
    char untouched = 'x';
    EXPECT_EQ(wincpuname(&untouched, 0), 1);
    EXPECT_EQ(untouched, 'x');
}

TEST(cKJVersion, MemoryRoundsUpToFourMegabytes) {
    struct Case {
        uint64_t bytes;
        uint32_t megabytes;
    };
    // Bytes are first cut to whole megabytes and then rounded up to a multiple of four. One byte
    // short of a megabyte therefore gives 0, 5 MB gives 8, and 1024 MB with 12345 bytes more stays
    // at 1024.
    const Case kCases[] = {
        {0, 0},
        {(1ull << 20) - 1, 0},
        {1ull << 20, 4},
        {4ull << 20, 4},
        {5ull << 20, 8},
        {1023ull << 20, 1024},
        {(1024ull << 20) + 12345, 1024},
        {64ull << 30, 65536},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(cKJVersion::RoundUpMegabytes(c.bytes), c.megabytes);
    }

    const cKJVersion version;
    uint32_t total = 0, available = 0;
    ASSERT_TRUE(version.GetSystemMemory(total, available));
    struct sysinfo info {};
    ASSERT_EQ(sysinfo(&info), 0);
    // sysinfo counts memory in blocks of mem_unit bytes. The cast comes before the multiplication,
    // so the product is 64 bits wide even where `totalram` is not.
    EXPECT_EQ(total, cKJVersion::RoundUpMegabytes(static_cast<uint64_t>(info.totalram) * info.mem_unit));
    EXPECT_GT(available, 0u);
    // Both figures are rounded in the same way, and that keeps their order: available memory
    // cannot come out above the total.
    EXPECT_LE(available, total);
    EXPECT_EQ(total % 4, 0u);
    EXPECT_EQ(available % 4, 0u);
}

TEST(cKJVersion, UserHostAndModulePath) {
    const cKJVersion version;
    cKJString user;
    EXPECT_TRUE(version.GetUserName(user));
    // The effective user is meant, not the one who logged in. The entry belongs to the C library
    // and must not be freed.
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(user), entry->pw_name);

    cKJString host;
    // The host has a name of its own, so the fallback is passed but must not show up in the
    // result.
    const cKJString fallback("fallback");
    EXPECT_TRUE(version.GetHostName(host, &fallback));
    char expected[512] = {};
    // One byte is held back because gethostname may leave a cut name without a terminator; the
    // array's last zero then ends it.
    ASSERT_EQ(gethostname(expected, sizeof expected - 1), 0);
    EXPECT_EQ(std::string(host), expected);

    cKJString path;
    EXPECT_TRUE(version.GetModulePath(path));
    EXPECT_EQ(path.front(), '/');
    // This is the name of the test program, so renaming its target means changing it here too.
    EXPECT_NE(path.find("vx_system_tests"), std::string::npos) << std::string(path);
}

TEST(cKJVersion, ModuleInformationComesFromTheProgramsValues) {
    KRN::ClearBundleInfo();
    KRN::SetBundleInfoValue("CFBundleVersion", "1.2.3");
    KRN::SetBundleInfoValue("CFBundleName", "Morphery");
    cKJVersion version;
    // The old text shows that each query replaces the string, including the one below that finds
    // no value and empties it.
    cKJString text("old");
    EXPECT_TRUE(version.GetModuleVersion(text));
    EXPECT_EQ(std::string(text), "1.2.3");
    EXPECT_TRUE(version.GetModuleName(text));
    EXPECT_EQ(std::string(text), "Morphery");
    // The information has no debug version: an empty string and false.
    EXPECT_FALSE(version.GetModuleDebugVersion(text));
    EXPECT_EQ(text.Strlen(), 0u);
    KRN::ClearBundleInfo();
}

TEST(cKJVersion, WithoutVersionInformationModuleQueriesFail) {
    KRN::ClearBundleInfo();
    cKJVersion version;
    // With no values at all the queries leave the string as it was. That differs from the case
    // above, where information exists but one entry is absent and the string is emptied.
    cKJString text("untouched");
    EXPECT_FALSE(version.GetModuleVersion(text));
    EXPECT_FALSE(version.GetModuleName(text));
    EXPECT_FALSE(version.GetModuleDebugVersion(text));
    EXPECT_EQ(std::string(text), "untouched");
}

TEST(cKJVersion, SystemVersionFormatsTheEmulatedVersion) {
    const cKJVersion version;
    cKJString text;
    EXPECT_TRUE(version.GetSystemVersion(text));
    // GetVersion packs the major version into the lowest byte and the minor one into the next, so
    // a word of 0x0105 reads "Windows NT 5.1". A set top bit selects the name without NT.
    const DWORD word = GetVersion();
    const std::string numbers = std::to_string(word & 0xFF) + "." + std::to_string((word >> 8) & 0xFF);
    EXPECT_EQ(std::string(text), ((word & 0x80000000u) != 0 ? "Windows " : "Windows NT ") + numbers);
}
