/*
 * Checks which COM classes the Draw2D director offers, that they can be created through the
 * director chain, and which system services its start adds. One test needs nothing but the
 * director itself; two drive a fake framework between RealInit and RealShutdown. The last runs a
 * real start and shutdown, with an application that adds the director while the framework comes
 * up. The director is chained once for the process and the current framework is process-wide too,
 * so the fixture puts the earlier framework back after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "draw/VXDrawSystem.h"
#include "draw/VXFontSys.h"
#include "draw/draw2d/VXCanvas.h"
#include "draw/draw2d/VXDraw2DCOMDirector.h"
#include "draw/draw2d/VXGraphic4Draw2DSystemService.h"
#include "draw/draw2d/VXGraphicSystem.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "draw/fonts/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSystemService.h"
#include "framework/VXApp.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXFrameworkObject.h"
#include "shell/Win32Message.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXGraphic4;
using draw2dtest::kCanvasService;
using draw2dtest::kDraw2DService;
using draw2dtest::kDrawSystemService;
using draw2dtest::kFontSystemService;
using draw2dtest::kGraphicSystemService;

// The function-local static makes AddDirector run on the first call only, whichever test comes
// first; later calls do nothing. The comma expression discards AddDirector's own result.
void ChainOnce() {
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(
                                      static_cast<cKJCOMDllDirector*>(GetVXGraphic4Draw2DCOMDllDirector())),
                                  true);
    (void)sChained;
}

// Gives -1 when the service is not found, so a missing service shows up as a wrong priority and no
// null pointer is followed.
int32_t PriorityOf(cIVXFrameWork& framework, uint32_t serviceId) {
    cKJAutoRefCount<cIVXSystemService> service;
    if (!framework.GetSystemService(serviceId, cIVXSystemService::kIID, service.AsPPVoidParam())) {
        return -1;
    }
    return service->GetServicePriority();
}

// The frameworks of these tests (a fake one, or a started one whose shutdown clears the process's) leave
// the process's framework as they found it: the shared device of the other tests keeps working through it.
class Draw2DCOMDirector : public ::testing::Test {
protected:
    void SetUp() override { mPrevious = KJGetFramework(); }
    void TearDown() override {
        // The body's locals, its framework among them, are gone by now. The pointer goes back
        // first, then the caches are dropped so that no service of the dead framework stays in
        // them.
        KJSetFramework(mPrevious);
        KJ::ResetServiceCaches();
    }

private:
    cIVXFrameWork* mPrevious = nullptr;
};

TEST_F(Draw2DCOMDirector, RegistersItsClassesAfterTheFontAndDrawDirectorsOnes) {
    cKJCOMDllDirector* director = GetVXGraphic4Draw2DCOMDllDirector();
    EXPECT_EQ(director, GetVXGraphic4Draw2DCOMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0x9D309433u);
    std::vector<uint32_t> classes;
    // The capture-free lambda gets the vector through the context pointer. Ids are kept in the
    // order they are enumerated, which is what the checks below compare.
    director->EnumClassObjects(
        [](uint32_t clsid, uint32_t, void* context) {
            static_cast<std::vector<uint32_t>*>(context)->push_back(clsid);
        },
        &classes);
    // Position of the first match, or -1 when the class was not enumerated.
    auto at = [&](uint32_t clsid) {
        for (size_t i = 0; i < classes.size(); ++i) {
            if (classes[i] == clsid) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // The font library's classes, then the draw library's, then this library's own.
    const int fontSystem = at(0x20673960);
    const int drawSystem = at(0xAB2EA3AA);
    // Both must be found before they are compared: a missing font system would give -1 and pass
    // the "less than" check below.
    ASSERT_GE(fontSystem, 0);
    ASSERT_GE(drawSystem, 0);
    EXPECT_LT(fontSystem, drawSystem);
    // This proves presence as well as order, since a missing class gives -1 and drawSystem is at
    // least 0 here.
    for (uint32_t own : {0x20732180u, 0x445FABBBu, 0x4C9282F8u, 0xDC012582u, 0x9C1D3C77u, 0x5C0AC4AFu}) {
        EXPECT_GT(at(own), drawSystem) << std::hex << own;
    }
    EXPECT_EQ(at(0x8B3255F9) >= 0, true) << "the draw font renderer comes in through the draw director";
}

TEST_F(Draw2DCOMDirector, ClassesOfAllThreeLibrariesAreCreatableThroughTheChain) {
    vx::testing::FakeFrameWork framework;
    ChainOnce();
    ASSERT_TRUE(framework.COM().RealInit());
    struct Case {
        const char* name;
        uint32_t clsid;
        uint32_t iid;
    };
    // The canvas class appears twice, because one class id has to answer for two different
    // interfaces.
    const Case cases[] = {
        {"canvas", 0x445FABBB, cIVXCanvas::kIID},
        {"canvas as service", 0x445FABBB, cIVXSystemService::kIID},
        {"graphic system", 0x20732180, cIVXSystemService::kIID},
        {"Draw2D service", 0x4C9282F8, cIDraw2DSystemService::kIID},
        {"colour brush", 0xDC012582, cIVXUnknown::kIID},
        {"outline colour brush", 0x9C1D3C77, cIVXUnknown::kIID},
        {"pattern brush", 0x5C0AC4AF, cIVXUnknown::kIID},
        {"font system", 0x20673960, cIVXFontSys::kIID},
        {"draw system", 0xAB2EA3AA, cIVXDrawSystem::kIID},
        {"draw font renderer", 0x8B3255F9, 0xA8BC2A75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* object = nullptr;
        ASSERT_TRUE(VXCOM()->GetClassObject(c.clsid, c.iid, &object));
        ASSERT_NE(object, nullptr);
        // The raw pointer is cast straight to cIVXUnknown, so every interface asked for above must
        // have its cIVXUnknown part at the address handed out.
        static_cast<cIVXUnknown*>(object)->Release();
    }
    void* object = nullptr;
    // The canvas class was created above, so this failure comes from the interface it does not
    // support and not from an unknown class id.
    EXPECT_FALSE(VXCOM()->GetClassObject(0x445FABBB, cIDraw2DSystemService::kIID, &object));
    framework.COM().RealShutdown();
}

TEST_F(Draw2DCOMDirector, StartingAddsFiveServicesWithTheirPriorities) {
    vx::testing::FakeFrameWork framework;
    ChainOnce();
    ASSERT_TRUE(framework.COM().RealInit());
    EXPECT_TRUE(GetVXGraphic4Draw2DCOMDllDirector()->OnStart(&framework.COM()));
    // Higher numbers start first: the draw system at 1500000 comes before the Draw2D service at
    // 1499999. Canvas and graphic system share 1499998, so their priorities set no order between
    // them.
    EXPECT_EQ(PriorityOf(framework, kDrawSystemService), 1500000);
    EXPECT_EQ(PriorityOf(framework, kDraw2DService), 1499999);
    EXPECT_EQ(PriorityOf(framework, kCanvasService), 1499998);
    EXPECT_EQ(PriorityOf(framework, kGraphicSystemService), 1499998);
    EXPECT_EQ(PriorityOf(framework, kFontSystemService), 900000);
    cKJAutoRefCount<cIDraw2DSystemService> draw2d;
    EXPECT_TRUE(
        framework.GetSystemService(kDraw2DService, cIDraw2DSystemService::kIID, draw2d.AsPPVoidParam()));
    // Lets go of the service before the COM object is shut down below.
    draw2d = nullptr;
    // Starting again adds nothing twice: the framework refuses a second service of an id and OnStart is
    // still true.
    EXPECT_TRUE(GetVXGraphic4Draw2DCOMDllDirector()->OnStart(&framework.COM()));
    EXPECT_TRUE(GetVXGraphic4Draw2DCOMDllDirector()->OnStart(nullptr));
    framework.COM().RealShutdown();
}

// An application that starts the 2D library the way the program's does.
class cDraw2DApp : public cVXApp {
public:
    cDraw2DApp() : cVXApp(0x0D2D0002, "Draw2DTest") {}
    void AddCOMDirectorsHere() override {
        ChainOnce();
        // Takes the COM object from the current framework, so a framework must be set before this
        // runs; the test below does so ahead of sInit.
        GetVXGraphic4Draw2DCOMDllDirector()->OnStart(KJGetFramework()->GetCOMObject());
    }
};

using draw2dtest::cOrderedFramework;
using draw2dtest::ExpectDrawServicesInPriorityOrder;
using draw2dtest::Running;

TEST_F(Draw2DCOMDirector, AFrameworkStartedWithTheDirectorRunsTheDrawSideServices) {
    // The return code and the message queue outlive a single run, so both are cleared before and
    // after; otherwise a quit from one run could reach the next.
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
    {
        // Declared before the framework, so the application is destroyed after it.
        cDraw2DApp app;
        cOrderedFramework framework;
        cVXFramework::sSetFrameWork(&framework);
        // From here on, cached service lookups have to find this framework's services and not
        // those of the one set before.
        KJ::ResetServiceCaches();
        cVXFramework::sSetApplication(&app);
        ASSERT_TRUE(cVXFramework::sInit(cKJCmdLine(), true));
        EXPECT_TRUE(Running(framework, kDrawSystemService));
        EXPECT_TRUE(Running(framework, kDraw2DService));
        EXPECT_TRUE(Running(framework, kFontSystemService));
        // Started by priority, not in the order the director added them.
        ExpectDrawServicesInPriorityOrder(framework);
        // The Draw2D service started after the draw system and gave it the engine of back-buffer contexts.
        cKJAutoRefCount<cIDraw2DSystemService> draw2d;
        ASSERT_TRUE(
            framework.GetSystemService(kDraw2DService, cIDraw2DSystemService::kIID, draw2d.AsPPVoidParam()));
        EXPECT_NE(draw2d->Draw2D(), nullptr);
        draw2d = nullptr;
        cVXFramework::sShutdown();
        // The static pointer would otherwise dangle once app leaves this scope.
        cVXFramework::mpApp = nullptr;
    }
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
}

} // namespace
