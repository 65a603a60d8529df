#pragma once

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJServiceGetters.h"
#include "framework/VXClipboard.h"
#include "framework/VXMessage.h"
#include "framework/VXMessageServer.h"
#include "testing/VXFakeFrameWork.h"

namespace vx::testing {

// Records the clipboard notifications that reach it. Lives on the stack: its count never destroys it.
class ClipboardNotificationRecorder : public cIVXMessageTarget {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID && iid != cIVXMessageTarget::kIID)
            return false;
        *out = static_cast<cIVXMessageTarget*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override { return mRefCount < 2 ? 0 : --mRefCount; }
    bool DoMessage(cVXMessage& message) override {
        mMessages.push_back(message);
        return true;
    }

    std::vector<cVXMessage> mMessages;

private:
    uint32_t mRefCount = 1;
};

// A framework with the first-generation message server, and a recorder registered for clipboard
// notifications. Deliver() runs the server's tick, which hands out the posted notifications.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        KJ::ResetServiceCaches();
        mFramework.emplace();
        mServer = new cVXMessageServer;
        ASSERT_TRUE(mFramework->AddSystemService(mServer));
        ASSERT_TRUE(mServer->AddNotification(&mRecorder, cIVXClipboardManager::kNotificationType));
    }
    void TearDown() override {
        mServer->RemoveNotification(&mRecorder, cIVXClipboardManager::kNotificationType);
        KJ::ResetServiceCaches();
        mFramework.reset();
    }

    void Deliver() { mServer->OnTick(0); }

    // Optional, so that a test can take the framework away and bring a new one.
    std::optional<FakeFrameWork> mFramework;
    cVXMessageServer* mServer = nullptr;
    ClipboardNotificationRecorder mRecorder;
};

} // namespace vx::testing
