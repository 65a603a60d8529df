/*
 * Lets start-up tests run the shell against a throwaway home and answer its alerts without a user.
 * SetUp writes small string tables, then points the shell's global state at them, at a new
 * preference store and at the recording hook; TearDown undoes this. Tests set sAnswer before the
 * call under test and read sAlerts after it. A derived fixture should call the base SetUp first
 * and the base TearDown last.
 */
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/VXHostMessageBox.h"
#include "host/VXPreferences.h"
#include "shell/KRNAlert.h"
#include "shell/KRNDisplayDialog.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNLanguage.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStartup.h"
#include "shell/KRNStringFile.h"
#include "testing/VXTempHome.h"

namespace startup_test {

// Every alert the shell showed, answered with `sAnswer`.
inline std::vector<vx::host::Alert> sAlerts;
// Position of the button to press, counted from 0. SetUp puts it back to 0, so a test that wants
// another button sets it afterwards.
inline size_t sAnswer = 0;

// Stores a copy, so a test can look at the alert after the shell's own object is gone.
inline size_t RecordAlert(const vx::host::Alert& alert) {
    sAlerts.push_back(alert);
    return sAnswer;
}

// A temporary home with the program's folder in it: "<home>/App" holding the data folder
// "Resources" with the string tables, and the preferences of the application's domain loaded.
class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sAlerts.clear();
        sAnswer = 0;
        mPreviousHook = KRN::SetAlertAnswerHook(&RecordAlert);
        std::filesystem::create_directories(Resources());
        std::ofstream(Resources() + "/KRNCore.strings")
            << "\"kErrInsufficientCPUSpeed_err\" = \"<<<kGameName>>> wants %d MHz\";\n"
               "\"kErrInsufficientCPUSpeed_explain\" = \"It may run slowly.\";\n"
               "\"kErrInsufficientSystemVersion_err\" = \"Needs system %@\";\n"
               "\"kErrInsufficientHDSpace_err\" = \"Needs %.1f MB\";\n"
               "\"kErrResNotFound_err\" = \"Game data missing\";\n"
               "\"CPU603\" = \"PowerPC 603\";\n";
        std::ofstream(Resources() + "/Morphery.strings")
            << "\"LaterVersionFound_err\" = \"A later <<<kGameName>>> has run\";\n"
               "\"LaterVersionFound_explain\" = \"Continue anyway?\";\n"
               "\"LANGUAGE\" = \"English\";\n"
               "\"FinishInstallationExplanation\" = \"<<<kGameName>>> is setting up your files.\";\n";
        KRN::SetResourcesFolder(Resources());
        KRN::ForgetStringTables();
        KRN::ForgetCurrentLanguage();
        mPreferences = std::make_unique<vx::host::Preferences>("Morphery");
        // The shell gets a plain pointer while the fixture keeps ownership, so TearDown must
        // detach the store before mPreferences is destroyed.
        KRN::SetPreferencesStore(mPreferences.get());
        GameDisplay::ResetForTesting();
        KRN::ResetStartupForTesting();
        // The name is saved before it is overwritten, since alert texts put it in place of
        // <<<kGameName>>>. The test name needs 21 bytes with its terminator.
        std::strcpy(mSavedName, KRN::mGameName);
        std::strcpy(KRN::mGameName, "The Kivos 2 Morphery");
    }
    void TearDown() override {
        KRN::ResetStartupForTesting();
        KRN::SetPreferencesStore(nullptr);
        KRN::SetResourcesFolder("");
        KRN::ForgetStringTables();
        KRN::ForgetCurrentLanguage();
        KRN::SetAlertAnswerHook(mPreviousHook);
        std::strcpy(KRN::mGameName, mSavedName);
    }

    std::string App() const { return mHome.Path() + "/App"; }
    std::string Resources() const { return App() + "/Resources"; }
    std::string Documents() const { return mHome.Path() + "/Documents"; }
    std::string Desktop() const { return mHome.Path() + "/Desktop"; }

    // Declared before mPreferences and so destroyed after it: the home folder outlasts the store.
    vx::testing::TempHome mHome;
    std::unique_ptr<vx::host::Preferences> mPreferences;
    KRN::AlertAnswerHook mPreviousHook = nullptr;
    char mSavedName[KRN::kGameNameSize] = {};
};

} // namespace startup_test
