#pragma once

// The application object over a folder of the test's own: the four base folders are the given game-data
// folder, so the registered rows (the configuration folder "Res/Config/" among them) resolve inside it.

#include <string>

#include "app/core/application/JQAppFW.h"

namespace nPendra::testing {

class TestAppFW : public cJQAppFW {
public:
    // `gameData` ends in "/"; empty keeps the application's own base folders.
    explicit TestAppFW(std::string gameData = {})
        : cJQAppFW(kServiceID, ""), mGameData(std::move(gameData)) {}

    // The configuration folder of the registered rows, where the log settings files are read.
    std::string ConfigFolder() const { return mGameData + "Res/Config/"; }

protected:
    void directory_accessor_set_base_dirs() override {
        if (mGameData.empty()) {
            cJQAppFW::directory_accessor_set_base_dirs();
            return;
        }
        mAppDir = mGameData;
        mGameDataDir = mGameData;
        mViewerDataDir = mGameData;
        mAppDataDir = mGameData;
    }

private:
    std::string mGameData;
};

} // namespace nPendra::testing
