/*
 * Gives tests of the configuration rules a sample game installation, a framework with an editable
 * command line, and helpers to run a rules script and look at its outcome. SetUp registers the
 * component directors, starts COM, builds the installation and attaches its application; TearDown
 * detaches the application before COM shuts down. For a single state the path is WriteRules, then
 * Prepare, then Run, after which Option and Read look into the result. Since the fixture owns the
 * framework, home, application and manager, each test starts with new ones.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "cmdparser/VXCommandParserCOMDirector.h"
#include "cmdparser/VXCommandParserError.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/config/QVConfigParserState.h"
#include "family/config/QVConfigurationManager.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXScriptedDevice.h"
#include "text/VXAny.h"

namespace nQVConfigRulesTest {

// A framework whose command line the test fills.
class CommandLineFrameWork : public vx::testing::FakeFrameWork {
public:
    cKJCmdLine* CommandLine() override { return &mCommandLine; }
    cKJCmdLine mCommandLine;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline bool WriteAll(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

// The sample game installation with its registered directories and the command parser's class, over a
// framework with a command line. The graphics rules are the sample's "Res/Config/Graphics Rules.sgr" until a
// test writes its own script there.
class RulesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        // The local static runs its lambda once per process, so the SetUp of a later test does not
        // add the parser's director a second time.
        static const bool sAdded = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXCommandParserCOMDllDirector());
            return true;
        }();
        (void)sAdded;
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        // Argument 0 takes the place of the program name. Switches follow from index 1, so a test
        // that clears them erases down to an argc of 1, not 0.
        mFramework.mCommandLine.InsertArgument(cKJString("Sample"), 0);
    }
    // The application is detached here because mApp, a member, is destroyed only after TearDown.
    // The caches are emptied before RealShutdown so that no cached service pointer is carried into
    // the next test.
    void TearDown() override {
        mFramework.SetApplication(nullptr);
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    std::string RulesPath() const { return mHome->Layout().resDir + "Config/Graphics Rules.sgr"; }
    void WriteRules(const std::string& text) { ASSERT_TRUE(WriteAll(RulesPath(), text)); }
    void AddSwitch(const char* argument) {
        mFramework.mCommandLine.InsertArgument(cKJString(argument), mFramework.mCommandLine.argc());
    }

    // A state prepared as the manager prepares one: gathered, cleared and keyed.
    static void Prepare(cQVConfigParserState& state, nVXGraphic4::cIDevice& device, uint32_t number = 0) {
        state.mDevice = &device;
        state.mDeviceNumber = static_cast<int32_t>(number);
        state.GatherInformation(number, device);
        state.ClearState();
        state.SetKey();
    }

    // Runs the rules over `state`; the error text, or empty when the script ran through.
    std::string Run(cQVConfigParserState& state) {
        // Only the parser's own error type becomes a text; another kind of exception passes
        // through to the test.
        try {
            mManager.ParseConfigFile(state);
        } catch (const nVXCommandParser::cError& error) {
            return error.Message();
        }
        return std::string();
    }

    // Takes the first option whose name matches exactly, or null. The pointer leads into the
    // state's own options, so it must not be kept once they change.
    static const cQVOption* Option(const cQVConfigParserState& state, const char* name) {
        for (const cQVOption& option : state.mOptions) {
            if (option.mName == name) {
                return &option;
            }
        }
        return nullptr;
    }
    template <class Any> static bool Read(const cIVXPropertySetString& set, const char* key, Any& value) {
        return set.Value(ibasic_string<char>(key), &value);
    }

    CommandLineFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cQVConfigurationManager mManager;
};

} // namespace nQVConfigRulesTest
