/*
 * Checks the animated camera controller against a controller manager, a message server and a real
 * property manager. The fixture installs the property manager as a system service for each test,
 * and the tests read the stored post-processing value back through their own reference to it.
 * Activation should switch that value, while input and accelerator messages should have no effect
 * on the controller. An update should notify listeners once without moving the viewer. A counting
 * subclass makes the absence of requests and messages visible.
 */
#include "family/cameras/QVCameraAnimatedController.h"

#include <gtest/gtest.h>

#include "event/tests/VXEventTestSupport.h"
#include "family/cameras/QVCameraMouseController.h"
#include "family/cameras/tests/QVCameraSceneTestSupport.h"
#include "framework/KJMessage2Standard.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"
#include "testing/VXRefBalance.h"

using namespace nVXEvent;
using vx::testing::EventTrace;
using vx::testing::Input;

namespace {

constexpr const char* kKey = "enablePostProcessing";

// The animated camera, noting the requests and second-generation messages that reach it.
class NotingAnimated : public cQVCameraAnimatedController {
public:
    // Counts first and then forwards, so the controller behaves as it would unobserved.
    bool HandleRequest(uint32_t attribute, uint32_t index, const cIEventHeader& body) override {
        ++requests;
        return cQVCameraAnimatedController::HandleRequest(attribute, index, body);
    }
    bool DoMessage(cIVXMessage2* message) override {
        ++messages;
        return cQVCameraAnimatedController::DoMessage(message);
    }
    int requests = 0;
    int messages = 0;
};

// The camera fixture with the real global property manager as a system service.
class QVCameraAnimatedController : public vx::testing::CameraSceneFixture {
protected:
    void SetUp() override {
        CameraSceneFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be checked
        // here before the framework is used.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(mLogging.Framework().AddSystemService(mProperties));
    }
    // The service is taken out before the base fixture is torn down, the reverse of SetUp.
    void TearDown() override {
        mLogging.Framework().RemoveSystemService(mProperties);
        CameraSceneFixture::TearDown();
    }

    // The stored value of the key: "absent", "true" or "false".
    std::string PostProcessing() {
        AnyBoolean value;
        // Presence is asked first, so that a value never stored can be told from a stored false.
        if (!mProperties->HasValue(tVXPropertyKeyStringTraits::tKey(kKey))) {
            return "absent";
        }
        EXPECT_TRUE(mProperties->Value(tVXPropertyKeyStringTraits::tKey(kKey), &value));
        return value.Get() ? "true" : "false";
    }

    // This reference keeps the property manager alive while it is not registered, which the test
    // without the service relies on.
    cKJAutoRefCount<cVXPropertyManager> mProperties{new cVXPropertyManager()};
};

} // namespace

TEST_F(QVCameraAnimatedController, AnswersItsInterfaceAndKeepsTheGenericAttributes) {
    cKJAutoRefCount<cIQVCameraGenericController> made;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xCD374E0F, cIQVCameraGenericController::kIID, made.AsPPVoidParam()));
    void* animated = nullptr;
    ASSERT_TRUE(made->QueryInterface(0xAD374E09, &animated));
    auto* view = static_cast<cIQVCameraAnimatedController*>(animated);
    // Both pointers are converted to the same base before comparing, since views of one object may
    // have different addresses.
    EXPECT_EQ(static_cast<cIQVCameraGenericController*>(view),
              static_cast<cIQVCameraGenericController*>(made))
        << "one controller behind both views";
    // One reference is held by made and one came from QueryInterface; the latter is not held by a
    // smart pointer and is released by hand below.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIAbstractBehaviorType*>(view)), 2u);
    view->Release();
    EXPECT_EQ(made->NumAttributes(), 14u);
    EXPECT_TRUE(made->Init());
    EXPECT_TRUE(made->Shutdown());
    EXPECT_EQ(made->FOV(), 0.0f);
}

TEST_F(QVCameraAnimatedController, PostProcessingIsOnWhileItIsTheCurrentController) {
    cKJAutoRefCount<cQVCameraMouseController> mouse(new cQVCameraMouseController());
    cKJAutoRefCount<cQVCameraAnimatedController> animated(new cQVCameraAnimatedController());
    mouse->SetName("Mouse");
    animated->SetName("Film");
    // The order given here fixes the indices used below: the mouse camera is 0 and the film camera
    // is 1.
    cQVCameraControllerManager* manager = ManagerWith({mouse, animated});
    EXPECT_EQ(PostProcessing(), "absent") << "the mouse camera leaves it alone";

    ASSERT_TRUE(manager->SetCurrentController("Film"));
    EXPECT_EQ(PostProcessing(), "true");
    // From index 1, the last of two, the next controller wraps round to 0, which deactivates the
    // film camera.
    manager->SetControllerToNext();
    EXPECT_EQ(manager->CurrentControllerIndex(), 0);
    EXPECT_EQ(PostProcessing(), "false");
    manager->SetCurrentController(1);
    EXPECT_EQ(PostProcessing(), "true");
    // Index -1 also takes the film camera out of use: the value is stored as false, not removed.
    manager->SetCurrentController(-1);
    EXPECT_EQ(PostProcessing(), "false");
}

TEST_F(QVCameraAnimatedController, WithoutThePropertyManagerNothingIsStored) {
    mLogging.Framework().RemoveSystemService(mProperties);
    // Pointers cached by earlier lookups could outlast the removal, so the caches are reset as
    // well.
    KJ::ResetServiceCaches();
    cKJAutoRefCount<cQVCameraAnimatedController> animated(new cQVCameraAnimatedController());
    animated->SetActive(true, nullptr);
    animated->SetActive(false, nullptr);
    EXPECT_FALSE(mProperties->HasValue(tVXPropertyKeyStringTraits::tKey(kKey)));
    // Put back so that TearDown finds the service it removes.
    ASSERT_TRUE(mLogging.Framework().AddSystemService(mProperties));
}

TEST_F(QVCameraAnimatedController, InputReachesNoRequestAndNoMessageTypeIsRegistered) {
    cKJAutoRefCount<NotingAnimated> animated(new NotingAnimated());
    constexpr uint32_t kAccelerator = 0x7E570020;
    animated->AddAcceleratorEvent(kAccelerator);
    cQVCameraControllerManager* manager = ManagerWith({animated});
    // The inputs cover a left drag, the wheel with and without Alt, middle-button moves and key
    // events, so that a request mapped to any of them would raise the count.
    EXPECT_EQ(Send(manager,
                   {Input::LeftDown(0, 0), Input::Move(0, 0, Input::kLeft), Input::Move(200, 0, Input::kLeft),
                    Input::LeftUp(200, 0), Input::Wheel(120), Input::Wheel(-120, Input::kAlt),
                    Input::Move(0, 0, Input::kMiddle), Input::Move(9, 9, Input::kMiddle, Input::kAlt),
                    Input::KeyDown(70, 0, 1), Input::KeyDown(70, 0, 2), Input::KeyUp(70, 0)}),
              0);
    EXPECT_EQ(animated->requests, 0);

    // The message bypasses input and goes straight to the server, with the very type given to
    // AddAcceleratorEvent. The controller would count it if activation had registered it for that
    // type.
    cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
    message->SetType(kAccelerator);
    mServer->MessageSend(message);
    EXPECT_EQ(animated->messages, 0) << "the accelerator types are not registered while active";
}

TEST_F(QVCameraAnimatedController, UpdateSendsOneViewerUpdatedAndLeavesTheViewerAlone) {
    cKJAutoRefCount<cQVCameraAnimatedController> animated(new cQVCameraAnimatedController());
    cQVCameraControllerManager* manager = ManagerWith({animated});
    vx::testing::CameraScene scene;
    scene.AddBox(nVXCompGeom::cPoint(-1, -1, 0), nVXCompGeom::cPoint(1, 1, 2));
    scene.viewer->SetNumberOfViews(1);
    // The rotation is a unit quaternion, as 0.36 + 0.64 = 1, and the pose is clearly not the
    // identity, so a controller that reset or recomputed it would be noticed.
    const nVXCompGeom::cOrthogonalTransform placed(
        nVXNumerics::cVector3f(5, 6, 7), nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0, 0.6f, 0, 0.8f)));
    scene.viewer->SetTransform(placed);
    scene.viewer->SetFieldOfView(0, 0.5f);
    manager->SetUpdateTarget(scene.viewer);

    EventTrace heard;
    auto listener = vx::testing::MakeRecorder("L", &heard);
    manager->ConnectTarget(nAttributes::kViewerUpdated.id, listener, 7);
    // Drops whatever connecting may have recorded, leaving only what Update causes.
    heard.clear();
    manager->Update(16);
    // Comparing the whole trace also proves that there was just one notification; the 7 is the id
    // passed to ConnectTarget.
    EXPECT_EQ(heard, EventTrace{"L<-N 7 0 from ?"});
    EXPECT_EQ(scene.viewer->Transform().Translation(), placed.Translation());
    EXPECT_EQ(scene.viewer->Transform().Rotation(), placed.Rotation());
    // Exact equality is intended: the viewer must keep the stored value untouched, not a close
    // one.
    EXPECT_EQ(scene.viewer->ViewDefinition(0).fieldOfView, 0.5f);
    // The connection and the target are undone before the local scene and listener go out of
    // scope.
    manager->DisconnectTarget(nAttributes::kViewerUpdated.id, listener, 7);
    manager->SetUpdateTarget(nullptr);
}
