#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVCameraSmoothKivos1ControllerImpl.h"
#include "family/cameras/tests/QVCameraSceneTestSupport.h"
#include "framework/KJMessage2Standard.h"
#include "framework/VXMessageServer.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "text/VXPropertyManager.h"

// The smooth camera driven the way the program drives it: listed in a real manager with a real input device
// map, with both message servers (the modal-window messages arrive on the first, the accelerator messages
// and the position-saved message on the second) and the property manager.
namespace nQVSmoothInputTest {

using nVXNumerics::cVector3f;
using tSmooth = cQVCameraSmoothKivos1Controller;
using vx::testing::Input;

class cSmoothInputFixture : public vx::testing::CameraSceneFixture {
protected:
    void SetUp() override {
        CameraSceneFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(mLogging.Framework().AddSystemService(mFirstServer));
        ASSERT_TRUE(mLogging.Framework().AddSystemService(mProperties));
        KJ::ResetServiceCaches();
        nVXSceneGraph::InstallPartitioningSupport();
    }
    void TearDown() override {
        // The managers let go of their controllers first; then every controller leaves the servers.
        for (auto& manager : mManagers) {
            TearDownManager(*manager);
        }
        mManagers.clear();
        for (auto& controller : mControllers) {
            controller->Shutdown();
        }
        mControllers.clear();
        nVXSceneGraph::SetSpatialUpdate(nullptr);
        mLogging.Framework().RemoveSystemService(mProperties);
        mLogging.Framework().RemoveSystemService(mFirstServer);
        CameraSceneFixture::TearDown();
    }

    // A new controller by its class id through the cameras' director (the test director answers the id
    // through VXCOM with a recording controller), initialised and shut down at the end.
    tSmooth* MakeSmooth(const char* name = "Live") {
        void* out = nullptr;
        EXPECT_TRUE(GetQVCameraCOMDirector()->GetClassObject(tSmooth::kCLSID,
                                                             cIQVCameraSmoothKivos1Controller::kIID, &out));
        auto* made = static_cast<cIQVCameraSmoothKivos1Controller*>(out);
        cKJAutoRefCount<tSmooth> controller(dynamic_cast<tSmooth*>(made));
        made->Release();
        return Adopt(controller, name);
    }
    tSmooth* Adopt(tSmooth* controller, const char* name) {
        EXPECT_NE(controller, nullptr);
        controller->SetName(name);
        EXPECT_TRUE(controller->Init());
        mControllers.emplace_back(controller);
        return controller;
    }
    // The controller current in a manager of its own.
    cQVCameraControllerManager* Drive(tSmooth* controller) { return ManagerWith({controller}); }

    // A second-generation message of the type with the first data word, sent at once.
    void Accelerate(uint32_t type, uint32_t data1 = 0) {
        cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
        message->SetType(type);
        message->SetData1(data1);
        mServer->MessageSend(message);
    }
    void SendFirst(uint32_t type) {
        cVXMessage message;
        message.mType = type;
        mFirstServer->MessageSend(message);
    }

    cKJAutoRefCount<cVXMessageServer> mFirstServer{new cVXMessageServer()};
    cKJAutoRefCount<cVXPropertyManager> mProperties{new cVXPropertyManager()};
    std::vector<cKJAutoRefCount<tSmooth>> mControllers;
};

} // namespace nQVSmoothInputTest
