/*
 * Checks the event system service, the director that creates the event module's classes, and the
 * moment the service starts. The first tests use the service and the director directly, the next
 * creates the classes by id through a fake framework, and the last runs a real framework with a
 * small application. Creating by id needs the director chained before COM is initialised, and the
 * service becomes available only after the director's OnStart has run.
 */
#include "event/VXEventCOMDirector.h"

#include <gtest/gtest.h>

#include <set>

#include "event/VXEventReflector.h"
#include "event/VXEventSystemService.h"
#include "event/VXInputDeviceMap.h"
#include "framework/VXApp.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameworkObject.h"
#include "shell/Win32Message.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"

using namespace nVXEvent;

namespace {

// The static's initialiser runs once per process, so two tests can call this without adding the
// director twice. The comma expression drops AddDirector's result and yields true for the static
// to hold.
void ChainOnce() {
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetEventCOMDirector()), true);
    (void)sChained;
}

// An application that starts the event module the way the program's does, and looks at the event system
// service when its own Init runs, at the start of the second band.
class cEventApp : public cVXApp {
public:
    cEventApp() : cVXApp(0x0C3F4085, "EventTest") {}

    void AddCOMDirectorsHere() override {
        ChainOnce();
        // OnStart stays outside the once-only guard, so this framework gets its service even when
        // an earlier test has already chained the director.
        GetEventCOMDirector()->OnStart(KJGetFramework()->GetCOMObject());
    }
    // Returns true even when the service is not found. The flag then stays false and the test
    // reports it, instead of the application failing to start.
    bool Init() override {
        cKJAutoRefCount<cIVXSystemService> service;
        if (KJGetFramework()->GetSystemService(cIEventSystemService::kServiceID, cIVXSystemService::kIID,
                                               service.AsPPVoidParam())) {
            serviceRunningAtAppInit = service->IsServiceRunning();
        }
        return true;
    }

    bool serviceRunningAtAppInit = false;
};

} // namespace

TEST(cEventSystemService, AnswersBothViewsOfOneObject) {
    cKJAutoRefCount<cEventSystemService> service(new cEventSystemService());
    EXPECT_EQ(service->GetServiceID(), 0x5B1E896Fu);
    EXPECT_EQ(service->GetServicePriority(), 5000001);
    EXPECT_EQ(service->GetServiceTickPriority(), 5000001);
    // Both interface pointers refer to the same object. Asking the events view for the system
    // service id must return exactly the address that the direct conversion to cIVXSystemService
    // gives.
    cIEventSystemService* events = service;
    vx::testing::ExpectQueryInterface(events, events,
                                      {{"event system", 0x1B1E895A, true, true},
                                       {"null out", 0x1B1E895A, false, false},
                                       {"other", 0xBB254040, true, false}});
    cIVXSystemService* system = service;
    vx::testing::ExpectQueryInterface(events, system, {{"system service", 0x287FB697, true, true}});
    // The manager is the same before Init, after it and after Shutdown.
    cIConnectionManager* manager = service->ConnectionManager();
    EXPECT_EQ(manager, &cConnectionManager::Instance());
    EXPECT_TRUE(service->Init());
    EXPECT_EQ(service->ConnectionManager(), manager);
    EXPECT_TRUE(service->Shutdown());
    EXPECT_EQ(service->ConnectionManager(), manager);
}

TEST(cEventCOMDirector, RegistersTheThreeClasses) {
    cEventCOMDirector* director = GetEventCOMDirector();
    EXPECT_EQ(director, GetEventCOMDirector());
    EXPECT_EQ(director->GetDirectorID(), 0x3B1E8612u);
    std::set<uint32_t> classes;
    director->EnumClassObjects(
        [](uint32_t clsid, uint32_t, void* context) {
            static_cast<std::set<uint32_t>*>(context)->insert(clsid);
        },
        &classes);
    EXPECT_EQ(classes, (std::set<uint32_t>{0x3B1E8967, 0xBC168268, 0xAD6C43E8}));
}

TEST(cEventCOMDirector, ItsClassesAreCreatableThroughVXCOM) {
    vx::testing::FakeFrameWork framework;
    ChainOnce();
    ASSERT_TRUE(framework.COM().RealInit());

    struct Case {
        const char* name;
        uint32_t clsid;
        uint32_t iid;
    };
    const Case cases[] = {
        {"event system service", 0x3B1E8967, 0x1B1E895A},
        {"input device map", 0xBC168268, 0x9C168262},
        {"event reflector", 0xAD6C43E8, 0xAD6C43F1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* object = nullptr;
        ASSERT_TRUE(VXCOM()->GetClassObject(c.clsid, c.iid, &object));
        // A created object arrives with exactly one reference, which belongs to the caller, so the
        // single Release below balances it.
        EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXUnknown*>(object)), 1u);
        static_cast<cIVXUnknown*>(object)->Release();
    }
    void* object = nullptr;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xAD6C43E8, cIAbstractBehaviorType::kIID, &object));
    // A void pointer carries no type, so it must first be cast back to the interface that was
    // asked for. Only then can dynamic_cast tell whether the object is a reflector.
    EXPECT_NE(dynamic_cast<cVXEventReflector*>(static_cast<cIAbstractBehaviorType*>(object)), nullptr);
    static_cast<cIAbstractBehaviorType*>(object)->Release();
    // A refused interface leaves nothing behind.
    EXPECT_FALSE(VXCOM()->GetClassObject(0xBC168268, 1, &object));

    // Starting the module adds the service; a second start finds its id taken.
    EXPECT_TRUE(GetEventCOMDirector()->OnStart(&framework.COM()));
    cKJAutoRefCount<cIEventSystemService> service;
    ASSERT_TRUE(framework.GetSystemService(0x5B1E896F, 0x1B1E895A, service.AsPPVoidParam()));
    EXPECT_EQ(service->ConnectionManager(), &cConnectionManager::Instance());
    // The second start still returns true although no second service can be added under the same
    // id.
    EXPECT_TRUE(GetEventCOMDirector()->OnStart(&framework.COM()));
    EXPECT_EQ(LookUpConnectionManager(), &cConnectionManager::Instance());
    framework.COM().RealShutdown();
}

TEST(cEventCOMDirector, TheServiceStartsInTheFirstBand) {
    // The return code is a static that survives from one test to the next, so it is reset, and the
    // message queue purged, both before the run and after it.
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
    {
        // The program owns its application object, which outlives the framework.
        cEventApp app;
        cVXFramework framework;
        cVXFramework::sSetFrameWork(&framework);
        cVXFramework::sSetApplication(&app);
        ASSERT_TRUE(cVXFramework::sInit(cKJCmdLine(), true));
        // The application's Init has already run inside sInit, so the flag holds what was true at
        // that moment, not what is true now.
        EXPECT_TRUE(app.serviceRunningAtAppInit);
        EXPECT_EQ(LookUpConnectionManager(), &cConnectionManager::Instance());
        cVXFramework::sShutdown();
        // The static pointer is cleared before app leaves this scope, or it would go on pointing
        // at a destroyed object.
        cVXFramework::mpApp = nullptr;
    }
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
}
