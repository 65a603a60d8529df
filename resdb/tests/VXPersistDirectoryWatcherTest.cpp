/*
 * Runs a directory watcher with its own thread against a real temporary folder and checks the
 * messages it posts. The watch thread puts messages in the server's queue, and they reach a
 * receiver only when the test calls OnTick, so received messages are read on the thread that
 * stores them. The fixture subscribes one receiver to the message type and keeps a second for
 * tests that set a target. The folder must be set before Start, because a running watcher refuses
 * a new one.
 */
#include "resdb/VXPersistDirectoryWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer2.h"
#include "resdb/tests/VXLooseFileTestSupport.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"

namespace {

using vx::testing::WriteHostFile;

// Keeps what it receives: the message's instance id and folder text. Called on the test's thread only,
// by the server's tick; a post from the watch thread takes a reference, so the count is atomic.
class cReceiver : public cIVXMessageTarget2 {
public:
    struct Received {
        uintptr_t instance;
        std::string folder;
    };

    bool QueryInterface(uint32_t, void**) override { return false; }
    // Counting never deletes the receiver, because it is a member of the fixture. The count starts
    // at 1 for that owner, so a value of 2 means that one other holder exists.
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override { return --mCount; }
    bool DoMessage(cIVXMessage2* message) override {
        auto* standard = static_cast<cIVXMessage2Standard*>(message);
        EXPECT_EQ(message->GetType(), cIVXPersistDirectoryWatcher::kMessageType);
        cIVXString* text = nullptr;
        std::string folder;
        // GetString hands out a counted reference, so the text is copied before the Release.
        if (standard->GetString(cIVXString::kIID, reinterpret_cast<void**>(&text))) {
            folder = text->ToChar();
            text->Release();
        }
        mReceived.push_back({standard->GetData1(), folder});
        return true;
    }

    std::vector<Received> mReceived;
    std::atomic<uint32_t> mCount{1};
};

class VXPersistDirectoryWatcherThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        mFramework.AddSystemService(mServer);
        mServer->AddNotification(&mEveryone, cIVXPersistDirectoryWatcher::kMessageType);
        mWatcher->Init();
        mWatcher->SetInstanceID(0x1234);
        ASSERT_TRUE(mWatcher->SetDirectory(cKJString(mDir.Path()), 7, 9));
    }
    // The order matters. The watcher stops posting first, then the subscription goes, and the last
    // tick empties the queue while the receivers still exist. They are declared last and so are
    // destroyed before the watcher and the server. Clearing the service caches keeps the next test
    // from meeting this fixture's services.
    void TearDown() override {
        mWatcher->Shutdown();
        mServer->RemoveNotification(&mEveryone, cIVXPersistDirectoryWatcher::kMessageType);
        mServer->OnTick(0);
        KJ::ResetServiceCaches();
    }

    // Ticks the server until `receiver` has at least `count` messages or two seconds have passed.
    bool WaitFor(const cReceiver& receiver, size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            // Delivery happens inside this call, on the test's thread, so the size can be checked
            // right after it without a lock.
            mServer->OnTick(0);
            if (receiver.mReceived.size() >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Lets pending notifications arrive, then forgets them.
    void Settle() {
        // The pause gives the watch thread time to post, the tick delivers what it posted, and
        // only then are the lists cleared. Clearing first would leave late messages for the next
        // check.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        mServer->OnTick(0);
        mEveryone.mReceived.clear();
        mTarget.mReceived.clear();
    }

    vx::testing::TempDir mDir;
    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cVXMessageServer2> mServer{new cVXMessageServer2()};
    cKJAutoRefCount<cVXPersistDirectoryWatcher> mWatcher{new cVXPersistDirectoryWatcher()};
    cReceiver mEveryone;
    cReceiver mTarget;
};

TEST_F(VXPersistDirectoryWatcherThreaded, CreatingChangingAndDeletingAFilePostsTheNotification) {
    ASSERT_TRUE(mWatcher->Start());
    EXPECT_TRUE(mWatcher->IsStarted());
    const std::string file = mDir / "watched.txt";
    struct Step {
        const char* name;
        void (*act)(const std::string& path);
    };
    const Step steps[] = {
        {"create", [](const std::string& path) { WriteHostFile(path, "one"); }},
        {"change", [](const std::string& path) { WriteHostFile(path, "two"); }},
        {"delete", [](const std::string& path) { std::remove(path.c_str()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // One file action may cause several messages. Without this, a late one from the create
        // step could satisfy the wait of the change step.
        Settle();
        step.act(file);
        ASSERT_TRUE(WaitFor(mEveryone, 1));
        EXPECT_EQ(mEveryone.mReceived[0].instance, 0x1234u);
        EXPECT_EQ(mEveryone.mReceived[0].folder, mDir.Path());
    }
}

TEST_F(VXPersistDirectoryWatcherThreaded, WithATargetOnlyTheTargetHearsIt) {
    mWatcher->SetMessageTarget(&mTarget);
    // One reference is the fixture's own and the other is held by the watcher.
    EXPECT_EQ(mTarget.mCount, 2u);
    ASSERT_TRUE(mWatcher->Start());
    Settle();
    WriteHostFile(mDir / "a.txt", "a");
    ASSERT_TRUE(WaitFor(mTarget, 1));
    Settle();
    EXPECT_TRUE(mEveryone.mReceived.empty());
    // TearDown calls Shutdown again, so a second call has to be harmless.
    mWatcher->Shutdown();
    EXPECT_EQ(mTarget.mCount, 1u) << "Shutdown drops the target";
}

TEST_F(VXPersistDirectoryWatcherThreaded, NothingIsPostedOnceStopHasReturned) {
    ASSERT_TRUE(mWatcher->Start());
    // A burst of new files gives the watch thread work to do while Stop is called.
    for (int i = 0; i < 20; ++i) {
        WriteHostFile(mDir / ("busy" + std::to_string(i)), "x");
    }
    EXPECT_TRUE(mWatcher->Stop());
    EXPECT_FALSE(mWatcher->IsStarted());
    // Messages queued before Stop returned are legitimate, so they are delivered and forgotten.
    // Only what comes after counts.
    mServer->OnTick(0);
    mEveryone.mReceived.clear();
    WriteHostFile(mDir / "after.txt", "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The queue is checked before the tick, since the tick would empty it.
    EXPECT_EQ(mServer->GetMessageQueueSize(), 0u);
    mServer->OnTick(0);
    EXPECT_TRUE(mEveryone.mReceived.empty());
}

TEST_F(VXPersistDirectoryWatcherThreaded, SettingsAndStates) {
    EXPECT_TRUE(mWatcher->Stop()) << "a watcher never started stops at once";
    EXPECT_FALSE(mWatcher->IsStarted());
    ASSERT_TRUE(mWatcher->Start());
    // The refused call must also leave the old settings in place: the folder and the values 7 and
    // 9 from SetUp are read back below.
    EXPECT_FALSE(mWatcher->SetDirectory(cKJString("/elsewhere"), 1, 2));
    cKJString folder;
    mWatcher->Directory(folder);
    EXPECT_EQ(folder, mDir.Path());
    EXPECT_EQ(mWatcher->ChangeTypes(), 7u);
    EXPECT_EQ(mWatcher->Options(), 9u);
    ASSERT_TRUE(mWatcher->Stop());

    // A folder that does not exist is accepted here, and it is Start that fails.
    ASSERT_TRUE(mWatcher->SetDirectory(cKJString(mDir / "missing"), 0, 0));
    EXPECT_FALSE(mWatcher->Start());
    EXPECT_FALSE(mWatcher->IsStarted());

    void* out = nullptr;
    EXPECT_FALSE(mWatcher->QueryInterface(0x1234, &out));
    ASSERT_TRUE(mWatcher->QueryInterface(cIVXPersistDirectoryWatcher::kIID, &out));
    // A successful query adds a reference, which the caller must give back.
    static_cast<cIVXPersistDirectoryWatcher*>(out)->Release();
}

} // namespace
