/*
 * Checks the start-up system check at its separate stages: reading the processor clock, judging a
 * set of facts against the minimums, and showing the alerts that come out. The first two stages
 * get files and values made up here, so their results do not depend on the machine. The fixture
 * tests then pass alerts from EvaluateConfig to ShowConfigAlerts, where the recording hook and
 * string tables of StartupFixture pick them up. Code that may end the process or change its
 * current folder runs in a child, which reports through its exit status.
 */
#include "shell/KRNSystemCheck.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "shell/KRNBundleInfo.h"
#include "shell/KRNStringFile.h"
#include "shell/KRNSystemVersion.h"
#include "shell/tests/StartupTestSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace {

using KRN::ConfigAlert;

TEST(KRNSystemCheck, ClockIsReadFromCpufreqOrCpuinfoAndRounded) {
    struct Case {
        const char* name;
        const char* maxFrequencyKHz; // null: no cpufreq
        const char* cpuinfo;         // null: no file
        bool ok;
        int32_t mhz;
    };
    const Case cases[] = {
        {"cpuinfo rounds up", nullptr, "processor\t: 0\ncpu MHz\t\t: 1249.999999\n", true, 1250},
        {"cpuinfo rounds down", nullptr, "cpu MHz\t\t: 499.499999\n", true, 499},
        {"the last processor counts", nullptr, "cpu MHz\t\t: 2000.000\n\ncpu MHz\t\t: 3000.6\n", true, 3001},
        {"cpufreq before cpuinfo", "1249999", "cpu MHz\t\t: 800.000\n", true, 1250},
        {"an empty cpufreq value passes to cpuinfo", "", "cpu MHz\t\t: 800.000\n", true, 800},
        {"no fraction", nullptr, "cpu MHz : 2400\n", true, 2400},
        {"nothing readable", nullptr, nullptr, false, 0},
        {"a malformed line", nullptr, "cpu MHz : fast\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps a cpufreq file written for one row from answering for
        // the next.
        vx::testing::TempDir dir;
        if (c.maxFrequencyKHz) {
            std::filesystem::create_directories(dir / "cpu/cpu0/cpufreq");
            // The value is in kHz: 1249999 means 1,249,999,000 Hz, which rounds to 1250 MHz. That
            // row's cpuinfo says 800, so the result also shows which of the two sources was used.
            std::ofstream(dir / "cpu/cpu0/cpufreq/cpuinfo_max_freq") << c.maxFrequencyKHz << "\n";
        }
        if (c.cpuinfo)
            std::ofstream(dir / "cpuinfo") << c.cpuinfo;
        uint64_t hz = 0;
        EXPECT_EQ(KRN::ReadCpuClockHz(dir / "cpu", dir / "cpuinfo", &hz), c.ok);
        if (c.ok) {
            EXPECT_EQ(KRN::ClockHzToMhz(hz), c.mhz);
        }
    }
    // Rounding goes to the nearest MHz: 1,249,999,999 Hz gives 1250, where a plain integer
    // division would give 1249, and 499,499,999 Hz stays at 499.
    EXPECT_EQ(KRN::ClockHzToMhz(1249999999), 1250);
    EXPECT_EQ(KRN::ClockHzToMhz(499499999), 499);
    EXPECT_EQ(KRN::ClockHzToMhz(0), 0);
}

// Every number here sits exactly on its minimum, so a row needs to move just one of them by the
// smallest step to get an alert: 500 to 499 MHz, 0x1038 to 0x1037, 0x100000 to 0xFFFFF bytes.
// Raising a value here would leave the "everything at its minimum passes" row testing less than
// its name says.
KRN::SystemFacts GoodFacts() {
    KRN::SystemFacts facts;
    facts.processorType = 0x103;
    facts.clockMhz = 500;
    facts.systemVersionKnown = true;
    facts.systemVersion = 0x1038;
    facts.soundManagerPresent = true;
    facts.soundManagerVersion = 0x03400000;
    facts.mediaKnown = true;
    facts.mediaVersion = 0x04000000;
    facts.mp3Decoder = facts.jpegImporter = facts.jpegExporter = true;
    facts.freeSpaceKnown = true;
    facts.freeBytes = 0x100000;
    return facts;
}

TEST(KRNSystemCheck, EachRequirementHasItsAlert) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each one edits a fresh copy of GoodFacts(), so changes do not add up from row to row.
        void (*change)(KRN::SystemFacts&);
        // The alerts expected: key, fatal, argument as text.
        std::vector<std::tuple<std::string, bool, std::string>> alerts;
    };
    // Turns the argument into text whatever its kind, so that one table column can hold them all.
    // Reals go through std::to_string, which is why the disk space rows expect
    // std::to_string(1.0), "1.000000", and not "1". The lambda declares no return type, so each
    // return has to deduce std::string.
    auto argument = [](const ConfigAlert& alert) {
        switch (alert.argument) {
        case ConfigAlert::Argument::kText:
            return alert.text;
        case ConfigAlert::Argument::kInteger:
            return std::to_string(alert.integer);
        case ConfigAlert::Argument::kReal:
            return std::to_string(alert.real);
        }
        return std::string();
    };
    const Case cases[] = {
        {"everything at its minimum passes", [](KRN::SystemFacts&) {}, {}},
        {"a slow processor only warns",
         [](KRN::SystemFacts& f) { f.clockMhz = 499; },
         {{"kErrInsufficientCPUSpeed", false, "500"}}},
        {"an old processor",
         [](KRN::SystemFacts& f) { f.processorType = 0x102; },
         {{"kErrInsufficientCPU", true, "G3"}}},
        {"system 0x1037",
         [](KRN::SystemFacts& f) { f.systemVersion = 0x1037; },
         {{"kErrInsufficientSystemVersion", true, "10.3.8"}}},
        {"no system version",
         [](KRN::SystemFacts& f) { f.systemVersionKnown = false; },
         {{"kErrInsufficientSystemVersion", true, "10.3.8"}}},
        {"the warning comes before a fatal alert",
         [](KRN::SystemFacts& f) { f.clockMhz = 0, f.systemVersion = 0; },
         {{"kErrInsufficientCPUSpeed", false, "500"}, {"kErrInsufficientSystemVersion", true, "10.3.8"}}},
        {"Sound Manager 0x0339",
         [](KRN::SystemFacts& f) { f.soundManagerVersion = 0x03390000; },
         {{"kErrNeedSoundMgr", true, "3.4"}}},
        {"no Sound Manager",
         [](KRN::SystemFacts& f) { f.soundManagerPresent = false; },
         {{"kErrNeedSoundMgr", true, "3.4"}}},
        {"media services too old",
         [](KRN::SystemFacts& f) { f.mediaVersion = 0x03FFFFFF; },
         {{"kErrNeedQuickTime", true, "4.0"}}},
        {"no MP3 decoder",
         [](KRN::SystemFacts& f) { f.mp3Decoder = false; },
         {{"kErrNeedQuickTime", true, "4.0"}}},
        {"a JPEG importer without an exporter",
         [](KRN::SystemFacts& f) { f.jpegExporter = false; },
         {{"kErrNeedQuickTime", true, "4.0"}}},
        {"one byte short of 1 MiB",
         [](KRN::SystemFacts& f) { f.freeBytes = 0xFFFFF; },
         {{"kErrInsufficientHDSpace", true, std::to_string(1.0)}}},
        {"free space unknown",
         [](KRN::SystemFacts& f) { f.freeSpaceKnown = false; },
         {{"kErrInsufficientHDSpace", true, std::to_string(1.0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRN::SystemFacts facts = GoodFacts();
        c.change(facts);
        const std::vector<ConfigAlert> alerts = KRN::EvaluateConfig(facts, "G3");
        // The loop below indexes the expected list by the size of the actual one, so a difference
        // in size has to stop here. It also makes an extra alert a failure, not only a missing or
        // wrong one.
        ASSERT_EQ(alerts.size(), c.alerts.size());
        for (size_t i = 0; i < alerts.size(); ++i) {
            EXPECT_EQ(alerts[i].key, std::get<0>(c.alerts[i]));
            EXPECT_EQ(alerts[i].fatal, std::get<1>(c.alerts[i]));
            EXPECT_EQ(argument(alerts[i]), std::get<2>(c.alerts[i]));
        }
    }
}

class KRNSystemCheckAlerts : public startup_test::StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        // Comes after the base SetUp, which writes KRNCore.strings and points the resources folder
        // at it. TearDown goes the opposite way and unregisters before the base lets go of the
        // folder.
        KRN::RegisterStringFile("KRNCore");
    }
    void TearDown() override {
        KRN::UnregisterStringFile("KRNCore");
        StartupFixture::TearDown();
    }
};

TEST_F(KRNSystemCheckAlerts, AWarningIsAnsweredAndTheStartGoesOn) {
    KRN::SystemFacts facts = GoodFacts();
    // One MHz under the minimum gives the single non-fatal alert. Its message comes from the
    // fixture's table, with the game name and the required 500, not the measured 499, filled in.
    facts.clockMhz = 499;
    KRN::ShowConfigAlerts(KRN::EvaluateConfig(facts, "G3"));
    ASSERT_EQ(startup_test::sAlerts.size(), 1u);
    EXPECT_EQ(startup_test::sAlerts[0].kind, vx::host::AlertKind::kCaution);
    EXPECT_EQ(startup_test::sAlerts[0].message, "The Kivos 2 Morphery wants 500 MHz");
}

TEST_F(KRNSystemCheckAlerts, AFatalAlertEndsTheProcessWithAFailureStatus) {
    // A fatal alert ends the process that shows it, so it is shown in a child. The 0 returned at
    // the end is reached only if ShowConfigAlerts comes back, and then both expectations fail.
    const int status = vx::testing::RunInChild([] {
        KRN::SystemFacts facts = GoodFacts();
        facts.systemVersion = 0x1037;
        KRN::ShowConfigAlerts(KRN::EvaluateConfig(facts, "G3"));
        return 0;
    });
    // Tested apart from the constant: the comparison with kErrorDieStatus alone would still pass
    // if that constant were 0.
    EXPECT_NE(status, 0);
    EXPECT_EQ(status, KRN::kErrorDieStatus);
}

TEST_F(KRNSystemCheckAlerts, TheCheckOnThisMachineRecordsWhatItFound) {
    KRN::SetBundleInfoValue("TolvaBuildNumber", "4711");
    const std::string app = App();
    // In a child: the check makes the program's folder the current one.
    const int status = vx::testing::RunInChild([&app] {
        // Each check returns its own number, 2 to 5, so the status seen by the parent tells which
        // one failed. A fatal alert from CheckConfig would end the child early and also show up as
        // a status other than 0.
        KRN::CheckConfig();
        int32_t version = 0;
        if (!KRN::GestaltSystemVersion(&version) || KRN::mGestaltOSVersion != version)
            return 2;
        if (KRN::mGestaltCPUSpeed != KRN::GetCpuClockFreqInMhz())
            return 3;
        if (KRN::mBuildNumber != 4711)
            return 4;
        char current[4096];
        // getcwd gives a path with symbolic links resolved, so the expected folder is made
        // canonical before the two are compared.
        if (!getcwd(current, sizeof current) || std::filesystem::canonical(app) != current)
            return 5;
        return 0;
    });
    KRN::ClearBundleInfo();
    EXPECT_EQ(status, 0);
}

TEST(KRNSystemCheck, BuildNumbersComeFromTheInformationKey) {
    // Leading digits count and the rest is passed over: "56 beta" gives 56. Text without leading
    // digits gives 0, as does the empty text.
    const std::pair<const char*, int32_t> cases[] = {{"1234", 1234}, {"56 beta", 56}, {"beta", 0}, {"", 0}};
    for (const auto& [text, number] : cases) {
        SCOPED_TRACE(text);
        KRN::SetBundleInfoValue("TolvaBuildNumber", text);
        EXPECT_EQ(KRN::ReadBuildNumber(), number);
    }
    // Clears the process-wide value so that later tests do not see it, and lets the next line
    // check that a missing key also reads as 0.
    KRN::ClearBundleInfo();
    EXPECT_EQ(KRN::ReadBuildNumber(), 0);
}

} // namespace
