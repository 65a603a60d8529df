#include "shell/KRNProcessSignature.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "host/VXProcessLock.h"
#include "shell/KRNBundleInfo.h"
#include "shell/MorpheryStartup.h"
#include "shell/tests/StartupTestSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace {

constexpr uint32_t kEditor = 0x4B324D52; // 'K2MR'
constexpr uint32_t kGame = 0x4B697632;   // 'Kiv2'

TEST(KRNProcessSignature, LockNamesAreTheFourCharactersWithTheOddOnesEscaped) {
    const struct {
        uint32_t signature;
        const char* name;
    } cases[] = {{kEditor, "ProcessSignature:K2MR"},
                 {kGame, "ProcessSignature:Kiv2"},
                 {0x00FF5C41, "ProcessSignature:\\x00\\xFF\\x5CA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KRN::ProcessSignatureLockName(c.signature), c.name);
    }
}

TEST(KRNProcessSignature, AnotherProcessHoldingTheSignatureIsRunningUntilItEnds) {
    // A lock folder of the test's own.
    vx::testing::TempHome home;
    vx::testing::ChildProcess game([](const std::function<void()>& readyAndWait) {
        if (!KRN::HoldProcessSignature(kGame)) {
            return 1;
        }
        readyAndWait();
        return 0;
    });
    ASSERT_TRUE(game.WaitReady());
    EXPECT_TRUE(KRN::ProcessSignatureIsRunning(kGame));
    // The lock is the signature's own: other signatures are free, and this process cannot take it.
    EXPECT_FALSE(KRN::ProcessSignatureIsRunning(kEditor));
    EXPECT_FALSE(KRN::HoldProcessSignature(kGame));
    // It is the same lock that ProcessLock gives every process under the signature's name.
    vx::host::ProcessLock direct(KRN::ProcessSignatureLockName(kGame));
    EXPECT_FALSE(direct.TryAcquire());
    game.Release();
    EXPECT_EQ(game.Join(), 0);
    EXPECT_FALSE(KRN::ProcessSignatureIsRunning(kGame));
}

TEST(KRNProcessSignature, AHolderIsNotAnotherProcessAndReleaseFreesTheSignature) {
    if (vx::testing::InNewProcessOfCurrentTest()) {
        // A new program (a fork would share the lock) sees the signature held.
        EXPECT_TRUE(KRN::ProcessSignatureIsRunning(kGame));
        EXPECT_FALSE(KRN::HoldProcessSignature(kGame));
        return;
    }
    // A lock folder of the test's own, which the new program inherits.
    vx::testing::TempHome home;
    ASSERT_TRUE(KRN::HoldProcessSignature(kGame));
    EXPECT_TRUE(KRN::HoldProcessSignature(kGame));
    EXPECT_FALSE(KRN::ProcessSignatureIsRunning(kGame));
    EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
    KRN::ReleaseProcessSignature(kGame);
    vx::host::ProcessLock direct(KRN::ProcessSignatureLockName(kGame));
    EXPECT_TRUE(direct.TryAcquire());
}

class KRNProcessSignatureOfTheEditor : public startup_test::StartupFixture {};

// The editor's main holds 'K2MR' from its first step to the process's end, WinMain included.
std::function<void()> sReadyAndWait;

int WaitingWinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    sReadyAndWait();
    return 0;
}

TEST_F(KRNProcessSignatureOfTheEditor, TheEditorsMainHoldsItsSignatureForItsWholeLife) {
    std::filesystem::create_directories(App() + "/QVData/Res/Text");
    std::ofstream(App() + "/QVData/Res/Text/RTA86630") << "data";
    std::filesystem::create_directories(Documents() + "/VE Rovev/The Kivos 2");
    EXPECT_FALSE(KRN::ProcessSignatureIsRunning(Morphery::kProcessSignature));
    vx::testing::ChildProcess editor([](const std::function<void()>& readyAndWait) {
        sReadyAndWait = readyAndWait;
        char program[] = "Morphery";
        char* argv[] = {program, nullptr};
        return Morphery::ProgramMain(1, argv, &WaitingWinMain, 1);
    });
    ASSERT_TRUE(editor.WaitReady());
    EXPECT_EQ(Morphery::kProcessSignature, kEditor);
    EXPECT_TRUE(KRN::ProcessSignatureIsRunning(kEditor));
    editor.Release();
    EXPECT_EQ(editor.Join(), 0);
    EXPECT_FALSE(KRN::ProcessSignatureIsRunning(kEditor));
}

} // namespace
