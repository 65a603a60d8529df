#include "framework/KJServiceGetters.h"

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRecordingSoundService.h"
#include "testing/VXRefBalance.h"

namespace {

// Stands for whichever interface a getter asks for.
class cIFakeInterface : public cIVXUnknown {
protected:
    ~cIFakeInterface() = default;
};

// A service that answers one interface id with a sub-object of its own, so that a getter asking for
// another id gets nothing and one asking for this id gets a pointer apart from the service's.
class cFakeService : public cKJSystemService, public cIFakeInterface {
public:
    cFakeService(uint32_t serviceId, uint32_t iid) : cKJSystemService(serviceId, 0), mIid(iid) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == mIid) {
            *out = static_cast<cIFakeInterface*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override {
        const bool fail = mReleaseThrows;
        const uint32_t remaining = cKJSystemService::Release();
        if (fail) {
            throw std::runtime_error("release failed");
        }
        return remaining;
    }

    const void* Interface() { return static_cast<cIFakeInterface*>(this); }

    bool mReleaseThrows = false;

private:
    uint32_t mIid;
};

struct Getter {
    const char* name;
    const void* (*get)();
    uint32_t serviceId;
    uint32_t iid;
};

const Getter kGetters[] = {
    {"MS", [] { return static_cast<const void*>(KJ::MS()); }, 0x64063387, 0xC1085722},
    {"MS2", [] { return static_cast<const void*>(KJ::MS2()); }, 0x04FA845B, 0x652294C7},
    {"QV", [] { return static_cast<const void*>(KJ::QV()); }, 0x8BF5E368, 0x8BF5E36D},
    {"RDD", [] { return static_cast<const void*>(KJ::RDD()); }, 0x8414A2C2, 0x6054A2FB},
    {"GS", [] { return static_cast<const void*>(KJ::GS()); }, 0xC416025C, 0x0073283C},
    {"RM", [] { return static_cast<const void*>(KJ::RM()); }, 0x056B906E, 0x656B8EFC},
    {"WM", [] { return static_cast<const void*>(KJ::WM()); }, 0xA417445E, 0x000005A4},
    {"WCM", [] { return static_cast<const void*>(KJ::WCM()); }, 0xC2C2EB0F, 0x22C2EB1F},
    {"SS", [] { return static_cast<const void*>(KJ::SS()); }, 0x23CECBA0, 0x106077D2},
    {"FO", [] { return static_cast<const void*>(KJ::FO()); }, 0x20673960, 0x00673960},
    {"FS", [] { return static_cast<const void*>(KJ::FS()); }, 0x2073215D, 0xE0203660},
    {"LM", [] { return static_cast<const void*>(KJ::LM()); }, 0x441E5070, 0x0054B7D5},
};

// Every test starts and ends with empty caches, so no getter keeps a service of another test's framework.
class KJServiceGetters : public ::testing::Test {
protected:
    void SetUp() override {
        KJ::ResetServiceCaches();
        mFramework = std::make_unique<vx::testing::FakeFrameWork>();
    }
    void TearDown() override {
        KJ::ResetServiceCaches();
        mFramework.reset();
    }

    cFakeService* AddService(uint32_t serviceId, uint32_t iid) {
        auto* service = new cFakeService(serviceId, iid);
        EXPECT_TRUE(mFramework->AddSystemService(service));
        return service;
    }

    std::unique_ptr<vx::testing::FakeFrameWork> mFramework;
};

TEST_F(KJServiceGetters, LookEachServiceUpOnceWithoutKeepingAReference) {
    for (const Getter& g : kGetters) {
        SCOPED_TRACE(g.name);
        cKJAutoRefCount<cFakeService> service(AddService(g.serviceId, g.iid));
        const void* found = nullptr;
        EXPECT_TRUE(vx::testing::RefsBalanced(service.operator->(), [&] { found = g.get(); }));
        EXPECT_EQ(found, service->Interface());
        EXPECT_TRUE(vx::testing::RefsBalanced(service.operator->(), [&] { EXPECT_EQ(g.get(), found); }));

        // Found once, it is not asked for again: the framework may even have let it go.
        mFramework->RemoveSystemService(service);
        EXPECT_EQ(g.get(), found);
    }
}

TEST_F(KJServiceGetters, LookAgainUntilAServiceAnswers) {
    for (const Getter& g : kGetters) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ(g.get(), nullptr);

        // A service under the id that does not speak the interface, and one that speaks it elsewhere.
        cKJAutoRefCount<cFakeService> refusing(AddService(g.serviceId, g.iid ^ 0x1));
        cKJAutoRefCount<cFakeService> elsewhere(AddService(g.serviceId ^ 0x1, g.iid));
        EXPECT_TRUE(vx::testing::RefsBalanced(refusing.operator->(), [&] { EXPECT_EQ(g.get(), nullptr); }));
        mFramework->RemoveSystemService(refusing);
        mFramework->RemoveSystemService(elsewhere);

        cFakeService* answering = AddService(g.serviceId, g.iid);
        EXPECT_EQ(g.get(), answering->Interface());
    }
}

TEST_F(KJServiceGetters, AThrowingReleaseIsIgnored) {
    cFakeService* service = AddService(0x2073215D, 0xE0203660);
    const uint32_t before = vx::testing::CurrentRefs(service);
    service->mReleaseThrows = true;
    const void* found = nullptr;
    EXPECT_NO_THROW(found = KJ::FS());
    service->mReleaseThrows = false;
    EXPECT_EQ(found, service->Interface());
    EXPECT_EQ(vx::testing::CurrentRefs(service), before);
}

TEST_F(KJServiceGetters, ThreadedFirstCallsAgree) {
    cFakeService* service = AddService(0x04FA845B, 0x652294C7);
    const uint32_t before = vx::testing::CurrentRefs(service);
    constexpr int kThreads = 8;
    std::vector<const void*> found(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&found, i] { found[i] = KJ::MS2(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const void* pointer : found) {
        EXPECT_EQ(pointer, service->Interface());
    }
    EXPECT_EQ(vx::testing::CurrentRefs(service), before);
}

TEST_F(KJServiceGetters, FindTheMessageServers) {
    auto* server = new cVXMessageServer;
    auto* server2 = new cVXMessageServer2;
    ASSERT_TRUE(mFramework->AddSystemService(server));
    ASSERT_TRUE(mFramework->AddSystemService(server2));
    EXPECT_TRUE(vx::testing::RefsBalanced(server, [&] {
        EXPECT_EQ(KJ::MS(), static_cast<cIVXMessageServer*>(server));
        EXPECT_EQ(KJ::MS(), static_cast<cIVXMessageServer*>(server));
    }));
    EXPECT_TRUE(vx::testing::RefsBalanced(server2, [&] {
        EXPECT_EQ(KJ::MS2(), static_cast<cIVXMessageServer2*>(server2));
        EXPECT_EQ(KJ::MS2(), static_cast<cIVXMessageServer2*>(server2));
    }));
    EXPECT_EQ(KJ::MS2()->GetMessageQueueSize(), 0u);
}

// A control's sound: made in its category and played, the event released whatever the service answers.
TEST_F(KJServiceGetters, PlayAControlSoundThroughTheSoundService) {
    using Sounds = vx::testing::RecordingSoundService;
    struct Case {
        const char* name;
        uint32_t soundId;
        bool refuseCreate, eventOnRefusal, refusePlay;
        bool result;
        size_t made, played;
    };
    const Case cases[] = {
        {"plays", 0x51, false, false, false, true, 1, 1},
        {"no sound id", 0, false, false, false, false, 0, 0},
        {"creation refused", 0x51, true, false, false, false, 1, 0},
        {"creation refused with an event", 0x51, true, true, false, false, 1, 0},
        {"playing refused", 0x51, false, false, true, false, 1, 1},
    };
    EXPECT_FALSE(KJ::PlayControlSound(cIVXSoundService::kCategoryButton, 0x51)); // no service at all
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<Sounds> sounds(new Sounds);
        ASSERT_TRUE(mFramework->AddSystemService(sounds));
        KJ::ResetServiceCaches();
        sounds->refuseCreate = c.refuseCreate;
        sounds->eventOnRefusal = c.eventOnRefusal;
        sounds->refusePlay = c.refusePlay;
        EXPECT_EQ(KJ::PlayControlSound(cIVXSoundService::kCategoryText, c.soundId), c.result);
        EXPECT_EQ(sounds->made.size(), c.made);
        EXPECT_EQ(sounds->played.size(), c.played);
        if (c.made > 0) {
            EXPECT_EQ(sounds->made[0], (Sounds::Sound{cIVXSoundService::kCategoryText, c.soundId}));
        }
        EXPECT_FALSE(sounds->badArguments);
        EXPECT_EQ(sounds->liveEvents, 0);
        mFramework->RemoveSystemService(sounds);
        KJ::ResetServiceCaches();
    }
}

TEST(KJServiceGettersWithoutFramework, ReturnNull) {
    KJ::ResetServiceCaches();
    ASSERT_EQ(KJGetFramework(), nullptr);
    for (const Getter& g : kGetters) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ(g.get(), nullptr);
    }
}

} // namespace
