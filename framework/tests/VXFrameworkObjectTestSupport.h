#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJUnknown.h"
#include "framework/VXApp.h"
#include "framework/VXFrameworkObject.h"
#include "shell/Win32Message.h"
#include "system/KJCmdLine.h"

namespace vx::testing {

// What happened, in order, as short texts ("init B", "tick A 3", "hook PreAppInit" ...).
using EventLog = std::vector<std::string>;

// A service that writes what the framework does with it into a log. Its results and its reactions to
// ticks and idle calls are set by the test. `alive`, when given, is cleared by the destructor.
class cLoggingService : public cKJSystemService {
public:
    cLoggingService(const char* name, uint32_t serviceId, int32_t priority, EventLog* log,
                    int32_t tickPriority = 0)
        : cKJSystemService(serviceId, priority, tickPriority), mName(name), mLog(log) {}
    ~cLoggingService() override {
        if (mAlive != nullptr) {
            *mAlive = false;
        }
    }

    bool Init() override {
        Note("init");
        if (mOnInit) {
            mOnInit();
        }
        return mInitResult;
    }
    bool Shutdown() override {
        Note("shutdown");
        return mShutdownResult;
    }
    bool OnTick(uint32_t frame) override {
        Note("tick", frame);
        if (mOnTick) {
            mOnTick(frame);
        }
        return true;
    }
    bool OnIdle(uint32_t idleCall) override {
        Note("idle", idleCall);
        return true;
    }

    std::string mName;
    EventLog* mLog;
    bool mInitResult = true;
    bool mShutdownResult = true;
    bool* mAlive = nullptr;
    std::function<void()> mOnInit;
    std::function<void(uint32_t)> mOnTick;
    // Adds the framework's state and tick switch to the "init" and "shutdown" entries.
    bool mNoteStage = false;

private:
    void Note(const char* what, int64_t number = -1) {
        if (mLog == nullptr) {
            return;
        }
        std::string entry = std::string(what) + " " + mName;
        if (number >= 0) {
            entry += " " + std::to_string(number);
        }
        if (mNoteStage && number < 0) {
            cIVXFrameWork* framework = KJGetFramework();
            entry += " state " + std::to_string(framework->GetState()) +
                     (framework->IsTickEnabled() ? " ticking" : "");
        }
        mLog->push_back(entry);
    }
};

// A service made on the heap and handed to its first holder, the way services are made.
template <typename... Args> cLoggingService* NewService(Args&&... args) {
    return new cLoggingService(std::forward<Args>(args)...);
}

// The application object of a test program: logs its hooks and its Init, answers as configured.
class cLoggingApp : public cVXApp {
public:
    static constexpr uint32_t kServiceId = 0x0C3F4084;

    explicit cLoggingApp(EventLog* log) : cVXApp(kServiceId, "Test"), mLog(log) {}

    void AddApplicationServicesHere() override {
        Note("app AddApplicationServicesHere");
        if (mAddServices) {
            mAddServices();
        }
    }
    void AddCOMDirectorsHere() override { Note("app AddCOMDirectorsHere"); }
    void AddDynamicLibrariesHere() override { Note("app AddDynamicLibrariesHere"); }
    bool PreFrameWorkInit() override {
        Note("app PreFrameWorkInit");
        return mPreFrameWorkInitResult;
    }
    bool PostFrameWorkInit() override {
        Note("app PostFrameWorkInit state " + std::to_string(KJGetFramework()->GetState()));
        return true;
    }
    bool PreFrameWorkShutdown() override {
        Note("app PreFrameWorkShutdown");
        return true;
    }
    bool Init() override {
        Note("init App state " + std::to_string(KJGetFramework()->GetState()));
        return mInitResult;
    }
    bool Shutdown() override {
        Note("shutdown App");
        return true;
    }

    bool mPreFrameWorkInitResult = true;
    bool mInitResult = true;
    std::function<void()> mAddServices;

private:
    void Note(const std::string& entry) {
        if (mLog != nullptr) {
            mLog->push_back(entry);
        }
    }
    EventLog* mLog;
};

// A hook that logs every stage it is told of.
class cLoggingHook : public cIVXFrameWorkHooks, public cKJUnknown {
public:
    cLoggingHook(const char* name, EventLog* log) : mName(name), mLog(log) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXFrameWorkHooks::kIID) {
            *out = static_cast<cIVXFrameWorkHooks*>(this);
            AddRef();
            return true;
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    bool PreFrameWorkInit() override { return Note("PreFrameWorkInit"); }
    bool PreAppInit() override { return Note("PreAppInit"); }
    bool PostAppInit() override { return Note("PostAppInit"); }
    bool PreAppShutdown() override { return Note("PreAppShutdown"); }
    bool PostAppShutdown() override { return Note("PostAppShutdown"); }
    bool PostSystemServiceShutdown() override { return Note("PostSystemServiceShutdown"); }
    bool AbortiveQuit() override { return Note("AbortiveQuit"); }
    bool OnInstall() override { return Note("OnInstall"); }

    std::function<void(const char*)> mOnStage;

private:
    bool Note(const char* stage) {
        mLog->push_back(std::string("hook ") + mName + " " + stage);
        if (mOnStage) {
            mOnStage(stage);
        }
        return true;
    }
    std::string mName;
    EventLog* mLog;
};

// A fresh framework per test, with the process-wide state the framework keeps in statics (the return
// code, the installed pointers) and the emulated message queue reset before and after.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override {
        if (cVXFramework::FrameWork() != nullptr) {
            cVXFramework::sShutdown();
        }
        mFramework.reset();
        ResetProcessState();
    }

    // Installs the framework and the application and starts them with an empty command line.
    bool Start(bool consoleMode = false) {
        cVXFramework::sSetFrameWork(mFramework.get());
        cVXFramework::sSetApplication(&mApp);
        cKJCmdLine commandLine;
        return cVXFramework::sInit(commandLine, consoleMode);
    }

    // Ends the current framework and starts over with a new one, for tests that run several cases.
    void Renew() {
        TearDown();
        mFramework = std::make_unique<cVXFramework>();
        mLog.clear();
        SetUp();
    }

    static void ResetProcessState() {
        cVXFramework::mnReturnCode = 0;
        cVXFramework::mpApp = nullptr;
        PurgeMSGQueue(nullptr);
    }

    EventLog mLog;
    std::unique_ptr<cVXFramework> mFramework = std::make_unique<cVXFramework>();
    cLoggingApp mApp{&mLog};
};

} // namespace vx::testing
