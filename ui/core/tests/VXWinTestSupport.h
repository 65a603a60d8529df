#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "shell/Win32Cursor.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/VXWin.h"
#include "ui/core/VXWinMgrBase.h"

namespace vx::uitest {

// A synthetic input message the manager put into the host queue.
struct HostPost {
    uint32_t type;
    uintptr_t word1;
    uintptr_t word2;
};

// The window manager with a host queue of its own: VXWinMsgPost appends to it, and ModalMessageLoop runs
// passes that first call the test's script (window, pass number), then take the end requests out of the
// queue: the loop's own ends it with its code, another window's is deferred. After 1000 passes the loop
// gives up with the default result, so a broken test cannot hang.
class TestWinMgr : public cVXWinMgrBase {
public:
    bool SetMainWin(cIVXWin* window) override {
        MainWindowField() = window;
        if (window != nullptr) {
            window->Init();
        }
        return true;
    }
    bool VXWinMsgPost(uint32_t type, uintptr_t word1, uintptr_t word2) override {
        mHostQueue.push_back({type, word1, word2});
        return true;
    }
    bool FlushInputMessageQueue() override { return true; }
    cIVXCanvas* GetCanvas() override { return nullptr; }
    int32_t ModalMessageLoop(cIVXWin* window, cIVXFrameWork*, int32_t defaultResult, int32_t) override {
        for (int pass = 0; pass < 1000; ++pass) {
            if (mScript) {
                mScript(window, pass);
            }
            for (size_t index = 0; index < mHostQueue.size();) {
                const HostPost post = mHostQueue[index];
                if (post.type != cIVXWin::kWinMsgEndModal) {
                    ++index;
                    continue;
                }
                mHostQueue.erase(mHostQueue.begin() + static_cast<ptrdiff_t>(index));
                if (post.word1 == reinterpret_cast<uintptr_t>(window)) {
                    return static_cast<int32_t>(post.word2);
                }
                AddDeferredEndModal(reinterpret_cast<cIVXWin*>(post.word1),
                                    static_cast<uint32_t>(post.word2));
            }
        }
        return defaultResult;
    }

    std::vector<HostPost> mHostQueue;
    std::function<void(cIVXWin*, int)> mScript;
};

// A window that records what reaches it: every message given to DoMessage, the handler arguments of the
// mouse handlers, and how often it was destroyed. A hook may answer a message before the base does.
class RecordingWin : public cVXWin {
public:
    explicit RecordingWin(cIVXWinMgr* manager, uint32_t id = 0) : cVXWin(manager, manager->GetKeyboard()) {
        SetID(id);
    }
    ~RecordingWin() override {
        if (mDestroyed != nullptr) {
            ++*mDestroyed;
        }
    }

    bool DoMessage(cVXMessage& message) override {
        mMessages.push_back(message);
        if (mHook && mHook(this, message)) {
            return true;
        }
        return cVXWin::DoMessage(message);
    }
    bool Init() override { return mRefuseInit ? (cVXWin::Init(), false) : cVXWin::Init(); }
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override {
        mMouse.push_back({x, y, flags, 0});
        return true;
    }
    bool VXOnMouseWheel(int32_t x, int32_t y, uint32_t flags, int32_t delta) override {
        mMouse.push_back({x, y, flags, delta});
        return true;
    }
    bool VXOnKeyDown(uint32_t, uint32_t) override { return mHandleKeys; }

    // The messages of one type that reached the window.
    std::vector<cVXMessage> Of(uint32_t type) const {
        std::vector<cVXMessage> found;
        for (const cVXMessage& message : mMessages) {
            if (message.mType == type) {
                found.push_back(message);
            }
        }
        return found;
    }

    struct Mouse {
        int32_t x;
        int32_t y;
        uint32_t flags;
        int32_t delta;
    };
    std::vector<cVXMessage> mMessages;
    std::vector<Mouse> mMouse;
    std::function<bool(RecordingWin*, cVXMessage&)> mHook;
    int* mDestroyed = nullptr;
    bool mRefuseInit = false;
    bool mHandleKeys = false;
};

// A framework with both message servers and a started TestWinMgr as the window manager service.
class WinTest : public ::testing::Test {
protected:
    void SetUp() override {
        KJ::ResetServiceCaches();
        mFramework.AddSystemService(mServer);
        mFramework.AddSystemService(mServer2);
        mFramework.AddSystemService(mManager);
        ASSERT_TRUE(mManager->Init());
        main = mManager->GetMainWindow();
        main->SetArea(0, 0, 640, 480);
    }
    void TearDown() override {
        mManager->Shutdown();
        mFramework.RemoveSystemService(mManager);
        mFramework.RemoveSystemService(mServer2);
        mFramework.RemoveSystemService(mServer);
        KJ::ResetServiceCaches();
        KRN::ResetCursorsForTesting();
    }

    // A new window (held by the test) with the id and area, added to `parent` when one is given.
    cKJAutoRefCount<RecordingWin> Make(uint32_t id, cKJRect area, cIVXWin* parent = nullptr) {
        cKJAutoRefCount<RecordingWin> window(new RecordingWin(mManager, id));
        window->SetArea(area);
        if (parent != nullptr) {
            EXPECT_TRUE(parent->ChildAdd(window));
        }
        return window;
    }
    // The ids of the window's children, front first.
    static std::vector<uint32_t> Ids(cIVXWin* window) {
        std::vector<uint32_t> ids;
        window->EnumChildren(
            cIVXWin::kIID,
            [](cIVXWin*, uint32_t id, void*, cIVXWin* context) {
                reinterpret_cast<std::vector<uint32_t>*>(context)->push_back(id);
                return true;
            },
            reinterpret_cast<cIVXWin*>(&ids));
        return ids;
    }
    static uintptr_t W(cIVXWin* window) { return reinterpret_cast<uintptr_t>(window); }

    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cVXMessageServer> mServer{new cVXMessageServer()};
    cKJAutoRefCount<cVXMessageServer2> mServer2{new cVXMessageServer2()};
    cKJAutoRefCount<TestWinMgr> mManager{new TestWinMgr()};
    cIVXWin* main = nullptr;
};

} // namespace vx::uitest
