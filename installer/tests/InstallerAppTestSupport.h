#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/VXMessage.h"
#include "installer/InstallerApp.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"

namespace vx::installertest {

// The fake framework with a command line of its own and the quit codes it was asked for.
class CommandLineFrameWork : public vx::testing::FakeFrameWork {
public:
    cKJCmdLine* CommandLine() override { return mCommandLine.get(); }
    void Quit(int32_t code) override { quits.push_back(code); }
    void SetCommandLine(const std::string& text) {
        mCommandLine = std::make_unique<cKJCmdLine>(text.c_str());
    }

    std::vector<int32_t> quits;

private:
    std::unique_ptr<cKJCmdLine> mCommandLine = std::make_unique<cKJCmdLine>("Parcelor");
};

// The application object with its archive and window operations recorded in call order; InstallArchive
// answers `installResult`.
class RecordingInstallerApp : public cInstallerApp {
public:
    RecordingInstallerApp() : cInstallerApp(kApplicationFileName) {}

    bool InstallArchive() override {
        calls.push_back("InstallArchive");
        return installResult;
    }
    bool SuccessMessage() override {
        calls.push_back("SuccessMessage");
        return true;
    }
    bool ErrorMessage() override {
        calls.push_back("ErrorMessage");
        return true;
    }
    void ProcessArchiveWithPath(const char* path) override { paths.emplace_back(path); }

    void SetBusy(bool busy) { mBusy = busy; }
    void SetRunning(bool morphery, bool game) {
        mMorpheryRunning = morphery;
        mGameRunning = game;
    }

    bool installResult = true;
    std::vector<std::string> calls;
    std::vector<std::string> paths;
};

} // namespace vx::installertest
