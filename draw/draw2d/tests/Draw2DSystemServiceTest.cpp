/*
 * Tests the service that owns the Draw2D object, first unstarted, answering ids, priorities and
 * interface queries, then through a whole life beside a draw system. Init creates the object and
 * makes it the engine the draw system returns for the back buffer; Shutdown drops it. Init is
 * handed nothing, so the draw system is put in the framework and initialised beforehand.
 */
#include <gtest/gtest.h>

#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"
#include "draw/draw2d/VXGraphic4Draw2DSystemService.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"

namespace draw2dtest {
namespace {

TEST(Draw2DSystemService, AnswersItsIdsAndPriorities) {
    auto* service = static_cast<cIVXSystemService*>(VXCOM_nVXGraphic4_CreatecDraw2DSystemService());
    service->AddRef();
    EXPECT_EQ(VXCOM_nVXGraphic4_cDraw2DSystemServiceCLSID(), 0x4C9282F8u);
    EXPECT_EQ(service->GetServiceID(), 0x89027355u);
    EXPECT_EQ(service->GetServicePriority(), 1499999);
    EXPECT_EQ(service->GetServiceTickPriority(), 1499999);
    void* out = nullptr;
    EXPECT_FALSE(service->QueryInterface(cIDraw2DSystemService::kIID, nullptr));
    ASSERT_TRUE(service->QueryInterface(cIDraw2DSystemService::kIID, &out));
    // The object does not exist until Init, so a service that was not started answers null.
    EXPECT_EQ(static_cast<cIDraw2DSystemService*>(out)->Draw2D(), nullptr);
    static_cast<cIDraw2DSystemService*>(out)->Release();
    EXPECT_FALSE(service->QueryInterface(0x12345678u, &out));
    service->Release();
}

TEST(Draw2DSystemService, InitHandsTheDrawSystemTheBackBufferEngine) {
    ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
    auto* drawSystem = new cVXDrawSystem();
    drawSystem->AddRef();
    ASSERT_TRUE(SharedDevice().Framework().AddSystemService(drawSystem));
    ASSERT_TRUE(drawSystem->Init());
    auto* service = new cDraw2DSystemService();
    service->AddRef();
    ASSERT_TRUE(service->Init());
    ASSERT_NE(service->Draw2D(), nullptr);
    cIDraw2D* first = service->Draw2D();
    // A second Init keeps the object.
    ASSERT_TRUE(service->Init());
    EXPECT_EQ(service->Draw2D(), first);

    auto* view = new cBackbufferAsVXBuffer();
    view->AddRef();
    cIVXDrawContextEngine* engine = nullptr;
    ASSERT_TRUE(drawSystem->CreateEngine(static_cast<cIVXBuffer*>(view), &engine));
    EXPECT_EQ(engine, static_cast<cIVXDrawContextEngine*>(service->Draw2DObject()));
    // Gives back only the reference from CreateEngine; the object itself stays with the service
    // until Shutdown.
    engine->Release();
    view->Release();
    EXPECT_TRUE(service->OnTick(1));

    EXPECT_TRUE(service->Shutdown());
    EXPECT_EQ(service->Draw2D(), nullptr);
    drawSystem->Shutdown();
    // The framework belongs to the shared device and outlives this test, so the draw system must
    // not stay registered in it.
    SharedDevice().Framework().RemoveSystemService(drawSystem);
    drawSystem->Release();
    service->Release();
}

} // namespace
} // namespace draw2dtest
