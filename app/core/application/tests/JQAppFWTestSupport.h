#pragma once

// The application object over a folder of the test's own: the four base folders are the given game-data
// folder, so the registered rows (the application's configuration folder "Res/VNConfig/" among them)
// resolve inside it.

#include <string>

#include "app/core/application/JQAppFW.h"

namespace nPendra::testing {

class TestAppFW : public cJQAppFW {
public:
    // `gameData` ends in "/"; empty keeps the application's own base folders.
    // `userData`, when given, is registered as the user-data root before the directory set-up chooses
    // its own.
    explicit TestAppFW(std::string gameData = {}, std::string userData = {})
        : cJQAppFW(kServiceID, ""), mGameData(std::move(gameData)), mUserData(std::move(userData)) {}

    // The configuration folder of the registered rows, where the log settings files are read.
    std::string ConfigFolder() const { return mGameData + "Res/VNConfig/"; }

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
        if (!mUserData.empty()) {
            RegisterDir(nQVDirectoryIds::kUserDataRoot, 0, mUserData.c_str(), false);
        }
    }

private:
    std::string mGameData;
    std::string mUserData;
};

} // namespace nPendra::testing
