#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "event/VXEventSystemService.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSystemService.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "text/VXPropertyManager.h"

// What the smooth camera's tests share: a framework with the event system (connections), both message
// servers and the property manager, and the controller made by its class id through the cameras' director.
namespace nQVSmoothCameraTest {

using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using tSmooth = cQVCameraSmoothKivos1Controller;

inline constexpr float kPi = 3.14159265f;

class cSmoothFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mLogging.Framework().COM().RealInit());
        ASSERT_TRUE(mLogging.Framework().AddSystemService(mEvents));
        ASSERT_TRUE(mLogging.Framework().AddSystemService(mServer));
        ASSERT_TRUE(mLogging.Framework().AddSystemService(mFirstServer));
        ASSERT_TRUE(mLogging.Framework().AddSystemService(mProperties));
        KJ::ResetServiceCaches();
        // Global transforms and bounds are kept by the partitioning support.
        nVXSceneGraph::InstallPartitioningSupport();
    }
    void TearDown() override {
        nVXSceneGraph::SetSpatialUpdate(nullptr);
        mServer->OnTick(0);
        mLogging.Framework().RemoveSystemService(mProperties);
        mLogging.Framework().RemoveSystemService(mFirstServer);
        mLogging.Framework().RemoveSystemService(mServer);
        mLogging.Framework().RemoveSystemService(mEvents);
        mLogging.Framework().COM().RealShutdown();
        KJ::ResetServiceCaches();
    }

    // A new controller by its class id through the cameras' director (other tests of the program register a
    // recording controller under the same id), before Init.
    static cKJAutoRefCount<tSmooth> Make() {
        cKJAutoRefCount<tSmooth> made;
        void* out = nullptr;
        if (GetQVCameraCOMDirector()->GetClassObject(tSmooth::kCLSID, cIQVCameraSmoothKivos1Controller::kIID,
                                                     &out) &&
            out != nullptr) {
            auto* controller = static_cast<cIQVCameraSmoothKivos1Controller*>(out);
            made = dynamic_cast<tSmooth*>(controller);
            controller->Release();
        }
        return made;
    }
    static cKJAutoRefCount<tSmooth> MakeInitialised() {
        cKJAutoRefCount<tSmooth> made = Make();
        EXPECT_NE(made, nullptr);
        if (made != nullptr) {
            EXPECT_TRUE(made->Init());
        }
        return made;
    }
    static cKJAutoRefCount<nVXSceneGraph::cViewerRefNode> MakeViewer(uint32_t views = 1) {
        cKJAutoRefCount<nVXSceneGraph::cViewerRefNode> viewer(new nVXSceneGraph::cViewerRefNode());
        viewer->SetNumberOfViews(views);
        return viewer;
    }
    // The controller's targets for the viewer, reached at once: one update aims, the next places.
    static void Settle(tSmooth& controller, nVXSceneGraph::cIViewerRefNode* viewer) {
        controller.Update(0, nullptr);
        controller.StopMotion();
        controller.Update(0, viewer);
    }

    vx::testing::LoggingFrameWork mLogging;
    cKJAutoRefCount<nVXEvent::cEventSystemService> mEvents{new nVXEvent::cEventSystemService()};
    cKJAutoRefCount<cVXMessageServer2> mServer{new cVXMessageServer2()};
    cKJAutoRefCount<cVXMessageServer> mFirstServer{new cVXMessageServer()};
    cKJAutoRefCount<cVXPropertyManager> mProperties{new cVXPropertyManager()};
};

} // namespace nQVSmoothCameraTest
