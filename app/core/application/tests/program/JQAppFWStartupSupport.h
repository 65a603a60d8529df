#pragma once

// What the start-up tests share: the loading-finished counter, cases run each in a test process of its
// own, a lock held by another process, the loading bar, a package of texts with zero-width spaces, and an
// X server of a given size.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessage2.h"
#include "framework/VXWinMgr.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "system/KJMutex.h"
#include "testing/VXChildProcess.h"

namespace nPendra::startuptest {

constexpr uint32_t kLoadingFinished = 0x8D504495;
constexpr uint32_t kLoadingBarId = 16;

// Counts the loading-finished messages it receives.
class FinishedCounter : public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != kIID && iid != 1)) {
            return false;
        }
        *out = static_cast<cIVXMessageTarget2*>(this);
        return true;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    bool DoMessage(cIVXMessage2* message) override {
        count += message != nullptr && message->GetType() == kLoadingFinished ? 1 : 0;
        return false;
    }
    int count = 0;
};

// Runs the current test once per case, each in a new test process; there `body` runs the case of the
// handed-over index.
inline void ForEachCaseInNewProcess(const std::vector<std::string>& names,
                                    const std::function<void(size_t)>& body) {
    if (vx::testing::InNewProcessOfCurrentTest()) {
        const char* index = vx::testing::ChildSetting("case");
        ASSERT_NE(index, nullptr);
        body(std::stoul(index));
        return;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess({{"case", std::to_string(i)}}), 0);
    }
}

// Holds the named lock in a child process from construction to destruction.
class LockHolder {
public:
    explicit LockHolder(const char* name)
        : mChild([name](const std::function<void()>& ready) {
              cKJMutex lock{cKJString(name)};
              const bool taken = lock.TryLock();
              ready();
              return taken ? 0 : 1;
          }) {
        mHeld = mChild.WaitReady();
    }
    ~LockHolder() {
        if (mHeld) {
            mChild.Release();
        }
        mChild.Join();
    }
    bool Held() const { return mHeld; }

private:
    vx::testing::ChildProcess mChild;
    bool mHeld = false;
};

inline cIVXWin* MainWindow() {
    return KJ::WM() != nullptr ? KJ::WM()->GetMainWindow() : nullptr;
}

inline int32_t BarWidth() {
    cIVXWin* main = MainWindow();
    cIVXWin* bar = main != nullptr ? main->GetChildWindowFromIDRecursive(kLoadingBarId) : nullptr;
    return bar != nullptr ? bar->GetW() : -1;
}

inline std::string Caption(cIVXWin* window) {
    if (window == nullptr) {
        return "<no window>";
    }
    const cIVXString& caption = window->GetCaption();
    return std::string(caption.Data(), caption.Strlen());
}

// A package with the three texts the refusal shows, each with zero-width spaces in it, as a Thai text
// may have; the strings-only string-set form of the sample's text package.
inline bool WriteSpacedTexts(const std::string& path) {
    struct tSet {
        uint32_t group;
        uint16_t set;
        std::map<uint16_t, std::string> strings;
    };
    const std::string zws = "\xE2\x80\x8B";
    const tSet sets[] = {
        {0x7F8760BB, 7, {{22, "Mor" + zws + "phery" + zws}}},
        {0x7F8760BB, 8, {{16, zws + "The game runs"}, {17, "Another" + zws + " copy runs"}}},
        {0x7F2128D7, 153, {{8, "It" + zws + zws + " crashed"}}},
    };
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    bool written = package->Init() && package->SetPath(cKJString(path.c_str())) && package->Open(true, true);
    for (const tSet& set : sets) {
        std::vector<uint8_t> bytes(64, 0);
        const uint16_t count = set.strings.rbegin()->first;
        for (uint16_t value : {uint16_t(0xFFFF), count}) {
            bytes.push_back(uint8_t(value));
            bytes.push_back(uint8_t(value >> 8));
        }
        for (uint16_t number = 1; number <= count; ++number) {
            const auto found = set.strings.find(number);
            if (found != set.strings.end()) {
                bytes.insert(bytes.end(), found->second.begin(), found->second.end());
            }
            bytes.push_back(0);
        }
        written = written && package->WriteRecord(
                                 cVXPersistResourceKey(nQVSampleGame::kStringTableType, set.group, set.set),
                                 bytes.data(), uint32_t(bytes.size()));
    }
    written = package->Close() && written;
    package->Shutdown();
    return written;
}

inline bool RegisterInFront(const std::string& path) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    return KJ::RM() != nullptr && package->Init() && package->SetPath(cKJString(path.c_str())) &&
           package->Open(true, false) && KJ::RM()->RegisterDBSegmentFront(package);
}

// Starts an X server of the given size on a free display for the object's life.
class OwnDisplay {
public:
    OwnDisplay(int width, int height) {
        for (int number = 90 + int(::getpid() % 200); number < 400 && mPid <= 0; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (std::filesystem::exists(lock)) {
                continue;
            }
            const std::string name = ":" + std::to_string(number);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            mPid = ::fork();
            if (mPid == 0) {
                ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                         static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // Ready once its socket is there.
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            for (int wait = 0; wait < 100 && !std::filesystem::exists(socket); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (std::filesystem::exists(socket)) {
                mName = name;
            }
        }
    }
    ~OwnDisplay() {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    const std::string& Name() const { return mName; }

private:
    pid_t mPid = -1;
    std::string mName;
};

} // namespace nPendra::startuptest
