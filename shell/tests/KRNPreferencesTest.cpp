/*
 * Checks the typed preference getters and setters of KRN against a store that the test owns. The
 * calls go through one process-wide store pointer, so a test can look at the same values directly
 * through mStore. Setters change memory, and a flush writes the file, which a child process then
 * loads to show that the values last.
 */
#include "shell/KRNPreferences.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/VXPreferences.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

using vx::host::PreferenceValue;
using vx::host::Preferences;

class KRNPreferences : public ::testing::Test {
protected:
    void SetUp() override { KRN::SetPreferencesStore(&mStore); }
    // Clears the shared pointer before mStore is destroyed with the fixture.
    void TearDown() override { KRN::SetPreferencesStore(nullptr); }

    // Declared before mStore, so the temporary home exists first and outlives the store.
    vx::testing::TempHome mHome;
    Preferences mStore{"vxtest.prefs.test"};
};

TEST_F(KRNPreferences, GettersReadTheStoredFormOrTheDefault) {
    mStore.Set("bool", PreferenceValue::MakeBoolean(false));
    mStore.Set("number", PreferenceValue::MakeInteger(0x12345678));
    mStore.Set("negative", PreferenceValue::MakeInteger(-1));
    mStore.Set("text", PreferenceValue::MakeString("1"));
    EXPECT_FALSE(KRN::GetPrefAsBoolean("bool", true));
    EXPECT_TRUE(KRN::GetPrefAsBoolean("number", false)) << "a number counts as a boolean";
    EXPECT_TRUE(KRN::GetPrefAsBoolean("text", true)) << "a text is no boolean: the default";
    EXPECT_FALSE(KRN::GetPrefAsBoolean("text", false));
    EXPECT_EQ(KRN::GetPrefAsSInt16("number", 7), 0x5678) << "the low 16 bits";
    EXPECT_EQ(KRN::GetPrefAsSInt32("number", 7), 0x12345678);
    EXPECT_EQ(KRN::GetPrefAsUInt32("negative", 7), 0xFFFFFFFFu);
    // A stored false reads as the number 0, not as the default 7.
    EXPECT_EQ(KRN::GetPrefAsSInt32("bool", 7), 0);
    EXPECT_EQ(KRN::GetPrefAsSInt32("missing", -9), -9);
    EXPECT_EQ(KRN::GetPrefAsSInt32(nullptr, -9), -9);
    KRN::SetPreferencesStore(nullptr);
    EXPECT_EQ(KRN::GetPrefAsSInt32("number", 5), 5) << "no store: the defaults";
    // Without a store the setter has nowhere to write and must simply return.
    KRN::SetPrefAsSInt32("number", 1);
    EXPECT_FALSE(KRN::FlushPreferencesToDisk());
}

TEST_F(KRNPreferences, SettersStoreWithoutSavingAndSurviveARestart) {
    KRN::SetPrefAsBoolean("CommandClickIsRightClick", false);
    KRN::SetPrefAsSInt16("GameDisplayWidth", -2);
    KRN::SetPrefAsSInt32("ClipMouse", 1);
    KRN::SetPrefAsUInt32("TolvaBuildNumber", 0xFFFFFFFEu);
    // 0xFFFFFFFE has the same 32 bits as -2; the unsigned getter turns it back, as the child
    // checks.
    EXPECT_EQ(*mStore.Find("TolvaBuildNumber")->AsInteger(), -2) << "stored as a signed number";
    std::string path;
    ASSERT_TRUE(Preferences::FilePath("vxtest.prefs.test", path));
    EXPECT_FALSE(std::filesystem::exists(path)) << "setters never flush";
    ASSERT_TRUE(KRN::FlushPreferencesToDisk());
    EXPECT_TRUE(std::filesystem::exists(path));

    // A new process reads what this one saved.
    const int status = vx::testing::RunInChild([] {
        Preferences store("vxtest.prefs.test");
        if (!store.Load())
            return 1;
        KRN::SetPreferencesStore(&store);
        // The defaults passed here differ from the saved values, so a missing key fails the check
        // instead of passing by chance.
        const bool ok = !KRN::GetPrefAsBoolean("CommandClickIsRightClick", true) &&
                        KRN::GetPrefAsSInt16("GameDisplayWidth", 0) == -2 &&
                        KRN::GetPrefAsSInt32("ClipMouse", 0) == 1 &&
                        KRN::GetPrefAsUInt32("TolvaBuildNumber", 0) == 0xFFFFFFFEu && KRN::HasPref("ClipMouse") &&
                        !KRN::HasPref("missing");
        return ok ? 0 : 2;
    });
    // A status of 1 means the child could not load the file, and 2 that a value was wrong.
    EXPECT_EQ(status, 0);
}
