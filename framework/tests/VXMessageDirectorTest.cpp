#include "framework/KJMessageCOMDirector.h"

#include <gtest/gtest.h>

#include <set>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJMessageAutoNotification.h"
#include "framework/VXMessageQueueManager2.h"
#include "framework/VXMessageServer2.h"
#include "framework/tests/VXMessageTestSupport.h"

using vx::testing::cRecordingTarget2;
using vx::testing::DeliveryLog;

namespace {

class cMessageDirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        vx::testing::AddMessageDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
    }

    cKJAutoRefCount<cIVXMessageServer2> FrameworkServer() {
        cKJAutoRefCount<cIVXMessageServer2> server;
        mFramework.GetSystemService(0x04FA845B, cIVXMessageServer2::kIID, server.AsPPVoidParam());
        return server;
    }

    void Send(cIVXMessageServer2* server, uint32_t type) {
        auto* message = new cKJMessage2Standard();
        message->SetType(type);
        cKJAutoRefCount<cIVXMessage2> held(message);
        server->MessageSend(held);
    }

    vx::testing::FakeFrameWork mFramework;
};

} // namespace

TEST_F(cMessageDirectorTest, RegistersTheMessageClasses) {
    cKJMessageCOMDirector* director = GetKJMessageCOMDirector();
    EXPECT_EQ(director, GetKJMessageCOMDirector());
    EXPECT_EQ(director->GetDirectorID(), 0x252EBA2Eu);
    struct Case {
        const char* name;
        uint32_t clsid;
        uint32_t iid;
    };
    const Case kCases[] = {
        {"second-generation server", 0x252294E9, cIVXMessageServer2::kIID},
        {"queue manager", 0x452294DF, cIVXMessageQueueManager2::kIID},
        {"standard message", 0x46DF45E7, cIVXMessage2Standard::kIID},
        {"network message", 0xFA198BB2, cIVXMessage2NetStandard::kIID},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        void* object = nullptr;
        ASSERT_TRUE(director->GetClassObject(c.clsid, c.iid, &object));
        static_cast<cIVXUnknown*>(object)->Release();
    }
}

TEST_F(cMessageDirectorTest, StartingAddsTheServerAsAService) {
    EXPECT_EQ(FrameworkServer(), nullptr);
    EXPECT_TRUE(GetKJMessageCOMDirector()->OnStart(&mFramework.COM()));
    cKJAutoRefCount<cIVXMessageServer2> server = FrameworkServer();
    ASSERT_NE(server, nullptr);
    // A second start finds the service id taken and still answers true.
    EXPECT_TRUE(GetKJMessageCOMDirector()->OnStart(&mFramework.COM()));
    EXPECT_EQ(FrameworkServer().operator->(), server.operator->());
}

TEST_F(cMessageDirectorTest, AutoNotificationUsesTheFrameworksServerWhenGivenNone) {
    ASSERT_TRUE(GetKJMessageCOMDirector()->OnStart(&mFramework.COM()));
    cKJAutoRefCount<cIVXMessageServer2> server = FrameworkServer();
    ASSERT_NE(server, nullptr);

    cKJAutoMsg2Notification notification;
    notification.AddMessageType(9);
    notification.AddMessageType(3);
    notification.AddMessageType(9);
    EXPECT_EQ(notification.MessageTypes(), (std::set<uint32_t>{3, 9}));

    DeliveryLog log;
    cKJAutoRefCount<cRecordingTarget2> target(new cRecordingTarget2("T", &log));
    notification.AddAllNotifications(target, nullptr);
    Send(server, 3);
    Send(server, 4);
    Send(server, 9);
    EXPECT_EQ(log, (DeliveryLog{"T:3", "T:9"}));

    notification.RemoveAllNotifications(target, nullptr);
    Send(server, 3);
    EXPECT_EQ(log.size(), 2u);
}

TEST(cKJAutoMsg2Notification, DoesNothingWithoutAServer) {
    DeliveryLog log;
    cKJAutoRefCount<cRecordingTarget2> target(new cRecordingTarget2("T", &log));
    cKJAutoMsg2Notification notification;
    notification.AddMessageType(1);
    notification.AddAllNotifications(target, nullptr);
    notification.RemoveAllNotifications(target, nullptr);

    cKJAutoRefCount<cVXMessageServer2> server(new cVXMessageServer2());
    notification.AddAllNotifications(target, server);
    auto* message = new cKJMessage2Standard();
    message->SetType(1);
    cKJAutoRefCount<cIVXMessage2> held(message);
    server->MessageSend(held);
    EXPECT_EQ(log, (DeliveryLog{"T:1"}));
    notification.RemoveAllNotifications(target, server);
}
