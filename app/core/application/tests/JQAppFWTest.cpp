#include "app/core/application/JQAppFW.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/core/application/tests/JQAppFWTestSupport.h"
#include "framework/VXFrameworkObject.h"
#include "framework/VXMessage.h"
#include "framework/VXMessageServer.h"
#include "system/KJMutex.h"
#include "testing/VXChildProcess.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXTempHome.h"

// The application object on its own: its interfaces, the two named locks probed against other processes,
// and its first-generation messages.
namespace {

using nPendra::cJQAppFW;
using nPendra::testing::TestAppFW;

// Holds the named lock in a child process until released; Held() tells whether the child took it.
class LockHolder {
public:
    explicit LockHolder(const char* name)
        : mChild([name](const std::function<void()>& ready) {
              cKJMutex lock{cKJString(name)};
              const bool taken = lock.TryLock();
              ready();
              return taken ? 0 : 1;
          }) {}
    bool Held() {
        if (!mChild.WaitReady()) {
            return false;
        }
        mReady = true;
        return true;
    }
    // Lets the child end; true when it had taken the lock.
    bool End() {
        if (mReady) {
            mChild.Release();
        }
        mReady = false;
        return mChild.Join() == 0;
    }

private:
    vx::testing::ChildProcess mChild;
    bool mReady = false;
};

// Whether another process can take the named lock now (it gives it back at once).
bool AnotherProcessCanTake(const char* name) {
    return vx::testing::RunInChild([name] {
               cKJMutex lock{cKJString(name)};
               if (!lock.TryLock()) {
                   return 1;
               }
               lock.Unlock();
               return 0;
           }) == 0;
}

class JQAppFW : public ::testing::Test {
protected:
    // Lock files live in the home's runtime folder, so parallel test processes never meet.
    vx::testing::TempHome mHome;
};

TEST_F(JQAppFW, AnswersItsInterfacesWithOneReferenceEach) {
    TestAppFW app;
    app.AddRef();
    void* target2 = static_cast<cIVXMessageTarget2*>(&app);
    void* application = static_cast<nPendra::cIJQAppFW*>(&app);
    void* filter = static_cast<cIVXWinProcFilterW32*>(&app);
    void* directories = static_cast<cIQVAppCommon*>(&app);
    void* vxApp = static_cast<cIVXApp*>(&app);
    void* service = static_cast<cIVXSystemService*>(&app);
    void* unknown = static_cast<cKJUnknownMT*>(&app);
    void* styles = static_cast<nPendra::cIJQFontStyleSink*>(&app);
    using vx::testing::ExpectQueryInterface;
    ExpectQueryInterface(&app, styles, {{"font-style sink", 0x7F5A3301, true, true}});
    ExpectQueryInterface(&app, target2, {{"message target 2", 0x452294AA, true, true}});
    ExpectQueryInterface(&app, application, {{"application", 0x4C8D54AD, true, true}});
    ExpectQueryInterface(&app, filter, {{"window-procedure filter", 0xCAD6CBF0, true, true}});
    ExpectQueryInterface(&app, directories, {{"directory table", 0xEBABD35C, true, true}});
    ExpectQueryInterface(&app, vxApp, {{"cIVXApp", 102, true, true}});
    ExpectQueryInterface(&app, service, {{"system service", 0x287FB697, true, true}});
    ExpectQueryInterface(&app, unknown, {{"unknown", 1, true, true}});
    ExpectQueryInterface(&app, nullptr,
                         {{"other id", 0x12345678, true, false},
                          {"application, no out", 0x4C8D54AD, false, false},
                          {"unknown, no out", 1, false, false}});
    void* out = nullptr;
    EXPECT_FALSE(app.QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(app.RefCount(), 1u);
}

TEST_F(JQAppFW, TakesTheInstanceLockForItsLifeAndProbesTheGamesLock) {
    {
        TestAppFW app;
        EXPECT_FALSE(app.IsOtherInstanceRunning());
        EXPECT_FALSE(app.IsGameRunning());
        EXPECT_FALSE(AnotherProcessCanTake(cJQAppFW::kInstanceMutexName));
        // The game's lock was only probed.
        EXPECT_TRUE(AnotherProcessCanTake(cJQAppFW::kGameMutexName));
    }
    EXPECT_TRUE(AnotherProcessCanTake(cJQAppFW::kInstanceMutexName));
}

TEST_F(JQAppFW, AnotherCopyHoldingTheInstanceLockSetsItsFlagAndKeepsItsLock) {
    LockHolder other(cJQAppFW::kInstanceMutexName);
    ASSERT_TRUE(other.Held());
    {
        TestAppFW app;
        EXPECT_TRUE(app.IsOtherInstanceRunning());
        EXPECT_FALSE(app.IsGameRunning());
    }
    // The object never took the lock, so it gave nothing back: the other copy still holds it.
    EXPECT_FALSE(AnotherProcessCanTake(cJQAppFW::kInstanceMutexName));
    EXPECT_TRUE(other.End());
    EXPECT_TRUE(AnotherProcessCanTake(cJQAppFW::kInstanceMutexName));
}

TEST_F(JQAppFW, TheGameHoldingItsLockSetsTheGameFlag) {
    LockHolder game(cJQAppFW::kGameMutexName);
    ASSERT_TRUE(game.Held());
    TestAppFW app;
    EXPECT_TRUE(app.IsGameRunning());
    EXPECT_FALSE(app.IsOtherInstanceRunning());
    EXPECT_TRUE(game.End());
    // The object does not hold the game's lock afterwards, while it lives.
    EXPECT_TRUE(AnotherProcessCanTake(cJQAppFW::kGameMutexName));
}

TEST_F(JQAppFW, RegistersTheActivationMessageUnderTheDefaultName) {
    TestAppFW first;
    const uint32_t message = first.ActivationMessage();
    EXPECT_NE(message, 0u);
    EXPECT_EQ(RegisterWindowMessageA("The Kivos 2 Morphery"), message);
}

TEST_F(JQAppFW, TheQuitMessageEndsTheRunningLoopWithCodeZero) {
    cVXFramework framework;
    cVXFramework::sSetFrameWork(&framework);
    TestAppFW app;
    cVXMessage other;
    other.mType = 0x12345678;
    EXPECT_FALSE(app.DoMessage(other));

    // The message arrives on a tick of the running loop, as a posted message does.
    cKJAutoRefCount<cVXMessageServer> server(new cVXMessageServer());
    ASSERT_TRUE(framework.AddSystemService(server));
    ASSERT_TRUE(server->Init());
    framework.ToggleTick(true);
    cVXMessage quit;
    quit.mType = cJQAppFW::kMsgQuit;
    server->GeneralMessagePostToTarget(quit, &app);
    cVXFramework::mnReturnCode = 5;
    framework.Run();
    EXPECT_EQ(cVXFramework::mnReturnCode, 0);
    server->Shutdown();
    framework.ToggleTick(false);
}

} // namespace
