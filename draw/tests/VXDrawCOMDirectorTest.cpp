/*
 * Checks that the draw library's classes can be listed and created through its COM director, and
 * that starting the director adds the draw system as a service. The first two tests work on the
 * director directly or with a fake framework. The last runs a real framework with a small
 * application, which chains the director, adds a service that ends the loop, and attaches a
 * recording cache to a buffer. The directors and several framework members are static, so tests
 * share them and clean up after themselves.
 */
#include <gtest/gtest.h>

#include <set>

#include "draw/VXDrawSystem.h"
#include "framework/KJSystemService.h"
#include "framework/VXApp.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameworkObject.h"
#include "shell/Win32Message.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRecordingBufferCache.h"
#include "testing/VXRefBalance.h"

namespace {

void ChainOnce() {
    // The static local makes the comma expression run once per process, however many tests need
    // the director in the global chain.
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXDrawCOMDllDirector()), true);
    (void)sChained;
}

// Ends the main loop after a number of ticks; ticked after the draw system.
class QuitAfter : public cKJSystemService {
public:
    // The 10 is the priority, far from the draw system's 1500000; the test relies on the draw
    // system ticking first.
    explicit QuitAfter(uint32_t ticks) : cKJSystemService(0x0B2E0001, 10), mTicks(ticks) {}
    bool Init() override { return KJGetFramework()->AddToTick(this); }
    bool Shutdown() override { return KJGetFramework()->RemoveFromTick(this); }
    bool OnTick(uint32_t) override {
        if (++ticks == mTicks) {
            KJGetFramework()->Quit(0);
        }
        return true;
    }
    uint32_t ticks = 0;

private:
    uint32_t mTicks;
};

// An application that starts the draw module the way the program's does.
class cDrawApp : public cVXApp {
public:
    cDrawApp() : cVXApp(0x0B2E0002, "DrawTest") {}

    void AddCOMDirectorsHere() override {
        ChainOnce();
        // Follows the chaining, so the director is already reachable when the draw system gets
        // added.
        GetVXDrawCOMDllDirector()->OnStart(KJGetFramework()->GetCOMObject());
    }
    void AddApplicationServicesHere() override {
        quitter = new QuitAfter(12);
        KJGetFramework()->AddSystemService(quitter);
    }
    bool Init() override {
        cKJAutoRefCount<cIVXDrawSystem> system;
        if (KJGetFramework()->GetSystemService(cIVXDrawSystem::kServiceID, cIVXDrawSystem::kIID,
                                               system.AsPPVoidParam())) {
            // Keeps a plain pointer while the counted one releases its reference on return, so it
            // is valid just as long as the framework holds the service.
            drawSystem = system;
            cache = new vx::testing::RecordingBufferCache(system);
            buffer = new cVXBuffer();
            buffer->Init(8, 8, {cVXBufferColorType::kColorTypeRGB565, 16});
            buffer->SetHardwareCache(cache);
            // Marks the cache as used at the current clock, which is what its later flush is
            // measured from.
            cache->Refresh(system->GetBufferCacheClock());
        }
        return true;
    }

    cIVXDrawSystem* drawSystem = nullptr;
    QuitAfter* quitter = nullptr;
    vx::testing::RecordingBufferCache* cache = nullptr;
    cKJAutoRefCount<cVXBuffer> buffer;
};

TEST(VXDrawCOMDirector, RegistersTheLibrarysClasses) {
    cVXDrawCOMDirector* director = GetVXDrawCOMDllDirector();
    EXPECT_EQ(director, GetVXDrawCOMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0x0B2EA939u);
    std::set<uint32_t> classes;
    director->EnumClassObjects(
        [](uint32_t clsid, uint32_t, void* context) {
            // The callback captures nothing, so the set travels through the context pointer.
            static_cast<std::set<uint32_t>*>(context)->insert(clsid);
        },
        &classes);
    EXPECT_EQ(classes, (std::set<uint32_t>{0x0AE6320E, 0xAB2EA3AA, 0xAB300B20, 0xC470D325, 0x6CF55D22, 0x8B3255F9}));
}

TEST(VXDrawCOMDirector, ItsClassesAreCreatableAndStartingAddsTheDrawSystem) {
    vx::testing::FakeFrameWork framework;
    ChainOnce();
    ASSERT_TRUE(framework.COM().RealInit());
    struct Case {
        const char* name;
        uint32_t clsid;
        uint32_t iid;
    };
    const Case cases[] = {
        {"draw system", 0xAB2EA3AA, 0x287FB697},
        {"draw system interface", 0xAB2EA3AA, 0x4B2EA3B3},
        {"buffer", 0xC470D325, 0x20732180},
        {"transient buffer", 0x6CF55D22, 0x8CF55D38},
        {"transient buffer as buffer", 0x6CF55D22, 0x20732180},
        {"draw font renderer", 0x8B3255F9, 0xA8BC2A75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* object = nullptr;
        ASSERT_TRUE(VXCOM()->GetClassObject(c.clsid, c.iid, &object));
        // A new object must carry exactly the caller's reference; a higher count would leak after
        // the Release below.
        EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXUnknown*>(object)), 1u);
        static_cast<cIVXUnknown*>(object)->Release();
    }
    void* object = nullptr;
    // The plain buffer class must refuse the transient buffer's interface, though the transient
    // class answers both.
    EXPECT_FALSE(VXCOM()->GetClassObject(0xC470D325, 0x8CF55D38, &object));

    EXPECT_TRUE(GetVXDrawCOMDllDirector()->OnStart(&framework.COM()));
    cKJAutoRefCount<cIVXDrawSystem> system;
    ASSERT_TRUE(framework.GetSystemService(0xEB2EA3CB, 0x4B2EA3B3, system.AsPPVoidParam()));
    cKJAutoRefCount<cIVXSystemService> service;
    ASSERT_TRUE(framework.GetSystemService(0xEB2EA3CB, 0x287FB697, service.AsPPVoidParam()));
    EXPECT_EQ(service->GetServicePriority(), 1500000);
    // Both references are given up before the COM side shuts down.
    system = nullptr;
    service = nullptr;
    framework.COM().RealShutdown();
}

TEST(VXDrawCOMDirector, AFrameworkStartedWithTheDirectorRunsAndTicksTheDrawSystem) {
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
    {
        cDrawApp app;
        cVXFramework framework;
        cVXFramework::sSetFrameWork(&framework);
        cVXFramework::sSetApplication(&app);
        ASSERT_TRUE(cVXFramework::sInit(cKJCmdLine(), true));
        // Stays null if Init could not find the draw system, so the test stops before using the
        // other members.
        ASSERT_NE(app.drawSystem, nullptr);
        cKJAutoRefCount<cIVXSystemService> service;
        ASSERT_TRUE(framework.GetSystemService(0xEB2EA3CB, 0x287FB697, service.AsPPVoidParam()));
        EXPECT_TRUE(service->IsServiceRunning());
        service = nullptr;
        ASSERT_TRUE(cVXFramework::sRun());
        EXPECT_EQ(app.quitter->ticks, 12u);
        // Equal to the tick count, which shows that the draw system also ticked in the round that
        // asked to quit.
        EXPECT_EQ(app.drawSystem->GetBufferCacheClock(), 12u);
        // The cache refreshed at clock 0 was dropped by the flush at clock 5.
        EXPECT_EQ(app.cache->Count("ShutdownCache"), 1);
        // The buffer goes first because it still refers to the cache, which must outlive it and
        // has to be unregistered before it is deleted.
        app.buffer = nullptr;
        EXPECT_FALSE(app.cache->Registered());
        delete app.cache;
        cVXFramework::sShutdown();
        // The application is a local, so the static pointer to it is cleared before it goes out of
        // scope.
        cVXFramework::mpApp = nullptr;
    }
    // The return code and the message queue outlive the framework, and a leftover quit could end a
    // later test's loop early.
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
}

} // namespace
