/*
 * Tests the canvas service, which listens to events of the device canvas and the graphic system
 * and turns them into messages on the message server. The fixture builds a real window, a real
 * message server and a graphic system that only sends events, then registers a recorder that
 * copies each message it gets. Tests start the service with Init, raise an event or send a window
 * message, and compare the record. Init needs all three services in the framework, and Shutdown
 * cuts the wires again. The last group drives the window with xdotool through the X server,
 * reading messages on the main thread while the tool runs on another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "draw/draw2d/VXCanvas.h"
#include "draw/draw2d/VXCanvasMessages.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXEventSystemService.h"
#include "framework/VXFrameWorkW32.h"
#include "framework/VXMessageServer2.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostKeyboard.h"
#include "host/VXHostWindow.h"
#include "host/VXProcessLock.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32InputState.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXWindowTestHost.h"
#include "text/KJString.h"
#include "text/KJVariant.h"

using namespace nVXGraphic4;

namespace {

using vx::testing::SDLHost;

// The framework of the whole program: the event system service the wires need and the Win32 side that
// takes the main window. The message server is added and removed by each test.
class CanvasFrameWork : public vx::testing::EventFrameWorkW32 {
public:
    // Ticking is stubbed out: a service is told it was added, but no tick is ever run, so whatever
    // a test sees was caused by its own calls.
    bool AddToTick(cIVXSystemService*) override { return true; }
    bool IsTickEnabled() override { return true; }
    void ToggleTick(bool) override {}
    void Quit(int32_t) override {}

};

CanvasFrameWork& Framework() {
    // Allocated once and never deleted, so it outlives the fixtures and is not torn down among the
    // static objects at exit.
    static auto* framework = new CanvasFrameWork();
    return *framework;
}

// The source of the current device's events: a graphic-system service whose wires are real and whose
// device list is empty.
class EventGraphicSystem : public nVXEvent::cAbstractBehaviorTypeT<cIGraphicSystem, nVXEvent::cRefSingleThreaded>,
                           public cIVXSystemService {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<cIGraphicSystem, nVXEvent::cRefSingleThreaded>;

public:
    // Answers the two interfaces this class adds and leaves the rest to the behaviour base. The
    // casts matter: the interfaces are separate base objects at different addresses, and the
    // caller casts the untyped pointer back to the one it asked for.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cIGraphicSystem::kIID) {
            *out = static_cast<cIGraphicSystem*>(this);
            AddRef();
            return true;
        }
        if (out != nullptr && iid == cIVXSystemService::kIID) {
            *out = static_cast<cIVXSystemService*>(this);
            AddRef();
            return true;
        }
        return tBase::QueryInterface(iid, out);
    }
    // Both base classes declare the counting methods, so they are sent to one shared count here;
    // references taken through either interface then balance.
    uint32_t AddRef() override { return tBase::AddRef(); }
    uint32_t Release() override { return tBase::Release(); }

    void SetCurrentDeviceNum(uint32_t) override {}
    cIPixelFormatsManager* PixelFormatsManager() const override { return nullptr; }
    cIVertexFormatsManager* VertexFormatsManager() const override { return nullptr; }
    cIVertexDeclarationsManager* VertexDeclarationsManager() const override { return nullptr; }
    cIShaderProgramsManager* ShaderProgramsManager() const override { return nullptr; }
    cIImageManip* ImageManipulation() const override { return nullptr; }
    // Minus one with an empty device list: the canvas has to work from the events alone, with no
    // device to ask.
    int32_t CurrentDeviceNum() const override { return -1; }
    int32_t DeviceNumFromCanvasClientRect() const override { return -1; }
    int32_t NumDevices() const override { return 0; }
    cIDevice* Device(int32_t) const override { return nullptr; }

    uint32_t GetServiceID() override { return cIGraphicSystem::kServiceID; }
    void SetServiceID(uint32_t) override {}
    int32_t GetServicePriority() override { return 1500000; }
    bool IsServiceRunning() override { return true; }
    void SetServiceRunning(bool) override {}
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool OnTick(uint32_t) override { return true; }
    bool OnIdle(uint32_t) override { return true; }
    int32_t GetServiceTickPriority() override { return 1500000; }
};

// A message as a target received it.
struct Got {
    uint32_t type = 0;
    // Stays at -100 when the message answers none of the three interfaces. Fields that an
    // interface does not have keep their defaults, so a canvas message leaves the key fields at
    // zero.
    int32_t eventType = -100;
    cKJPoint position;
    uint32_t keyFlags = 0;
    int32_t wheelDelta = 0;
    uint32_t key = 0;
    uint32_t repeatCount = 0;
};

// A target registered on the message server for the three message types.
class Recorder : public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXMessageTarget2::kIID)) {
            return false;
        }
        *out = static_cast<cIVXMessageTarget2*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    // Reaching zero deletes nothing, because the recorder is a member of the fixture. The count
    // also stops at zero instead of wrapping round.
    uint32_t Release() override { return mRefCount == 0 ? 0 : --mRefCount; }

    // Copies the fields at once instead of keeping the message, so the record does not depend on
    // how long the message lives. Each query that succeeds adds a reference, which the matching
    // Release gives back; a refused query falls through to the next interface.
    bool DoMessage(cIVXMessage2* message) override {
        Got got;
        got.type = message->GetType();
        void* out = nullptr;
        if (message->QueryInterface(cIVXCanvasMessage::kIID, &out)) {
            got.eventType = static_cast<cIVXCanvasMessage*>(out)->EventType();
            message->Release();
        } else if (message->QueryInterface(cIVXMouseMessage::kIID, &out)) {
            auto* mouse = static_cast<cIVXMouseMessage*>(out);
            got.eventType = mouse->EventType();
            got.position = mouse->Position();
            got.keyFlags = mouse->KeyFlags();
            got.wheelDelta = mouse->WheelDelta();
            message->Release();
        } else if (message->QueryInterface(cIVXKeyMessage::kIID, &out)) {
            auto* key = static_cast<cIVXKeyMessage*>(out);
            got.eventType = key->EventType();
            got.key = key->Key();
            got.keyFlags = key->KeyFlags();
            got.repeatCount = key->RepeatCount();
            message->Release();
        }
        // A message of an unknown kind is recorded too, so tests that compare the total number
        // notice unexpected ones.
        messages.push_back(got);
        return true;
    }

    // Keeps the order of arrival, which the tests rely on when they index the result.
    std::vector<Got> Of(uint32_t type) const {
        std::vector<Got> found;
        for (const Got& got : messages) {
            if (got.type == type) {
                found.push_back(got);
            }
        }
        return found;
    }
    std::vector<int32_t> CanvasEvents() const {
        std::vector<int32_t> events;
        for (const Got& got : Of(cVXCanvasMessage::kType)) {
            events.push_back(got.eventType);
        }
        return events;
    }

    std::vector<Got> messages;

private:
    uint32_t mRefCount = 0;
};

// The lock is named after the display, so test programs on one X server take turns with its
// pointer and focus while those on other displays need not wait. For DISPLAY ":99" the name is
// "XInputTest:99".
std::string XInputLockName() {
    const char* display = std::getenv("DISPLAY");
    return std::string("XInputTest") + (display ? display : "");
}

// Puts a backslash before the four characters that stay special inside double quotes. Thus $w
// becomes \$w, the outer shell passes it on as $w, and the inner shell that runs the script
// expands it.
std::string ShellEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '$' || c == '\\' || c == '`') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

bool Visible(HWND hwnd) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    return window != nullptr && window->HostWindow() != nullptr && window->HostWindow()->IsVisible();
}

void Drain() {
    tagMSG msg;
    // The limit of 1000 keeps a window that goes on producing messages from holding the test here
    // forever.
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageA(&msg);
    }
}

// The canvas service over a real device canvas (a window on the X server under xvfb-run), the real
// message server and a graphic system whose events are real. Without a display these fail.
class Canvas : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before anything touches the display, since windows of another test program could
        // take focus or pointer away.
        ASSERT_TRUE(mXInput.Acquire());
        ASSERT_TRUE(SDLHost().Ready()) << "no display: run the tests under xvfb-run";
        mPrevious = KJGetFramework();
        KJSetFramework(&Framework());
        // The host services are put in place before the device canvas starts, because its window
        // is made through them.
        KRN::SetEventSource(SDLHost().source.get());
        KRN::SetDisplayServices(SDLHost().display.get());
        KRN::SetWindowFactory(SDLHost().windows.get());
        KRN::SetKeyboardLayout(SDLHost().layout.get());
        GameDisplay::ResetForTesting();

        mServer = new cVXMessageServer2();
        mServer->AddRef();
        mDeviceCanvas = new cCanvasW32();
        mDeviceCanvas->AddRef();
        ASSERT_TRUE(mDeviceCanvas->Init());
        mGraphicSystem = new EventGraphicSystem();
        mGraphicSystem->AddRef();
        AddServices(true, true, true);
        // The recorder is registered before the canvas service exists, so nothing the service
        // sends from Init onwards is missed.
        for (uint32_t type : {cVXCanvasMessage::kType, cVXMouseMessage::kType, cVXKeyMessage::kType}) {
            mServer->AddNotification(&mRecorder, type);
        }
        // Only created here. Each test calls Init itself, because some of them check the state
        // before it or make it fail.
        mCanvas = new cVXCanvas();
        mCanvas->AddRef();
    }

    void TearDown() override {
        // The null checks are needed because a failed assertion in SetUp skips its remaining
        // steps, yet TearDown still runs.
        if (mCanvas != nullptr) {
            // The service is shut down first, while the objects it is wired to and holds
            // references of are still there. This also runs after a test that shut it down itself
            // or never started it.
            mCanvas->Shutdown();
            mCanvas->Release();
        }
        for (uint32_t type : {cVXCanvasMessage::kType, cVXMouseMessage::kType, cVXKeyMessage::kType}) {
            if (mServer != nullptr) {
                mServer->RemoveNotification(&mRecorder, type);
            }
        }
        RemoveServices();
        // The handle is read while the device canvas still exists; the window is destroyed by hand
        // once the references are gone.
        HWND window = mDeviceCanvas != nullptr ? mDeviceCanvas->Handle() : nullptr;
        if (mGraphicSystem != nullptr) {
            mGraphicSystem->Release();
        }
        if (mDeviceCanvas != nullptr) {
            mDeviceCanvas->Release();
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
        if (mServer != nullptr) {
            mServer->Release();
        }
        // Destroying the window can leave messages in the queue. They are handled and the rest
        // thrown away, so the next test starts with none.
        Drain();
        PurgeMSGQueue(nullptr);
        KRN::SetEventSource(nullptr);
        KRN::SetDisplayServices(nullptr);
        KRN::SetWindowFactory(nullptr);
        KRN::SetKeyboardLayout(nullptr);
        GameDisplay::ResetForTesting();
        KJSetFramework(mPrevious);
    }

    // Starts by taking all three services out, so the framework afterwards lists exactly the ones
    // asked for, whatever an earlier call had added.
    void AddServices(bool server, bool deviceCanvas, bool graphicSystem) {
        RemoveServices();
        if (server) {
            Framework().AddSystemService(mServer);
        }
        if (deviceCanvas) {
            Framework().AddSystemService(mDeviceCanvas);
        }
        if (graphicSystem) {
            Framework().AddSystemService(mGraphicSystem);
        }
    }
    void RemoveServices() {
        Framework().RemoveSystemService(mServer);
        Framework().RemoveSystemService(mDeviceCanvas);
        Framework().RemoveSystemService(mGraphicSystem);
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
        // SendMessageA returns only after the window procedure has handled the message, so a test
        // can look at the recorder right away without reading the queue.
        return SendMessageA(mDeviceCanvas->Handle(), message, wParam, lParam);
    }

    vx::host::ProcessLock mXInput{XInputLockName()};
    cIVXFrameWork* mPrevious = nullptr;
    cVXMessageServer2* mServer = nullptr;
    cCanvasW32* mDeviceCanvas = nullptr;
    EventGraphicSystem* mGraphicSystem = nullptr;
    cVXCanvas* mCanvas = nullptr;
    Recorder mRecorder;
};

} // namespace

TEST_F(Canvas, InitNeedsTheMessageServerTheDeviceCanvasAndTheGraphicSystem) {
    struct Case {
        const char* name;
        bool server, deviceCanvas, graphicSystem;
    };
    // Each row leaves out a different service, so Init has to cope with failing before and after
    // it has found others.
    const Case cases[] = {
        {"no message server", false, true, true},
        {"no device canvas", true, false, true},
        {"no graphic system", true, true, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The framework holds a reference of each service it lists.
        AddServices(entry.server, entry.deviceCanvas, entry.graphicSystem);
        // Read after the services are listed, because the framework's own references change from
        // case to case.
        const uint32_t serverCount = mServer->GetRefCount();
        const uint32_t canvasCount = mDeviceCanvas->GetRefCount();
        EXPECT_FALSE(mCanvas->Init());
        EXPECT_FALSE(mCanvas->IsInitialized());
        // What it found it let go of again.
        EXPECT_EQ(mServer->GetRefCount(), serverCount);
        EXPECT_EQ(mDeviceCanvas->GetRefCount(), canvasCount);
        EXPECT_EQ(mCanvas->MessageServer(), nullptr);
        // Nothing is wired: the device canvas's events reach no one.
        mRecorder.messages.clear();
        // On a running canvas this event would produce canvas message 3, so an empty record means
        // no wire was left by the failed Init.
        mDeviceCanvas->SendNotification(nEvents::kCanvasEvent.id, 0, cCanvasEvent(cCanvasEvent::kDeactivated));
        EXPECT_TRUE(mRecorder.messages.empty());
        // The operations that need the device canvas answer nothing.
        EXPECT_EQ(mCanvas->Handle(), nullptr);
        EXPECT_EQ(mCanvas->Class(), 0);
        EXPECT_EQ(mCanvas->GetArea(), cKJRect{});
        EXPECT_FALSE(mCanvas->SetArea(0, 0, 10, 10));
        EXPECT_FALSE(mCanvas->AddWinProcFilter(nullptr, true));
        // The returned pointer can be read even without a device canvas; it is the handle stored
        // there that is null.
        EXPECT_EQ(*mCanvas->GetSystemCanvasIdentifier(), nullptr);
        cKJVariant message;
        // Three unsigned elements are what a running canvas accepts, so the refusal is due to the
        // missing device canvas and not to the argument.
        const uint32_t elements[] = {0x400, 1, 2};
        message.RefUint32(elements, 3);
        EXPECT_FALSE(mCanvas->PostSystemMessage(&message));
    }
    AddServices(true, true, true);
    const uint32_t serverCount = mServer->GetRefCount();
    const uint32_t canvasCount = mDeviceCanvas->GetRefCount();
    // The same object that has just failed three times must now start, which shows that a failed
    // Init leaves nothing behind that blocks the next.
    ASSERT_TRUE(mCanvas->Init());
    EXPECT_TRUE(mCanvas->IsInitialized());
    EXPECT_EQ(mCanvas->MessageServer(), static_cast<cIVXMessageServer2*>(mServer));
    // One reference more on each service, and no more than that, is held while the canvas runs.
    EXPECT_EQ(mServer->GetRefCount(), serverCount + 1);
    EXPECT_EQ(mDeviceCanvas->GetRefCount(), canvasCount + 1);
    EXPECT_EQ(mCanvas->Handle(), mDeviceCanvas->Handle());
    EXPECT_EQ(mCanvas->Class(), mDeviceCanvas->Class());
    EXPECT_EQ(*mCanvas->GetSystemCanvasIdentifier(), mDeviceCanvas->Handle());
    // Two calls return the same address, so callers get a place inside the service and not a new
    // allocation to free.
    EXPECT_EQ(mCanvas->GetSystemCanvasIdentifier(), mCanvas->GetSystemCanvasIdentifier());
    EXPECT_EQ(mCanvas->GetServiceID(), 0xA3460DEBu);
    EXPECT_EQ(mCanvas->GetServicePriority(), 1499998);
    EXPECT_EQ(mCanvas->GetServiceTickPriority(), 1499998);
    EXPECT_FALSE(mCanvas->FlushInputMessageQueue());
    // Shutdown lets go of both services.
    EXPECT_TRUE(mCanvas->Shutdown());
    EXPECT_FALSE(mCanvas->IsInitialized());
    EXPECT_EQ(mServer->GetRefCount(), serverCount);
    EXPECT_EQ(mDeviceCanvas->GetRefCount(), canvasCount);
}

TEST_F(Canvas, AnswersItsInterfacesAndListsTheFiveEventsItReceives) {
    struct InterfaceCase {
        uint32_t iid;
        void* expected;
    };
    // The expected pointers come from casts because each interface is a base of its own. Id 1 must
    // give the same address as the behaviour interface, so that objects can be compared through
    // it.
    const InterfaceCase interfaces[] = {
        {0x66B217A1, static_cast<cIVXCanvas*>(mCanvas)},
        {0xE46397DB, static_cast<cIVXCanvasW32*>(mCanvas)},
        {0x3AC7A210, static_cast<cIVXCanvasMessaging*>(mCanvas)},
        {0x287FB697, static_cast<cIVXSystemService*>(mCanvas)},
        {0x3B253DC7, static_cast<nVXEvent::cIAbstractBehaviorType*>(mCanvas)},
        {1, static_cast<nVXEvent::cIAbstractBehaviorType*>(mCanvas)},
    };
    for (const InterfaceCase& entry : interfaces) {
        SCOPED_TRACE(entry.iid);
        void* out = nullptr;
        ASSERT_TRUE(mCanvas->QueryInterface(entry.iid, &out));
        EXPECT_EQ(out, entry.expected);
        EXPECT_EQ(mCanvas->Release(), 1u);
    }
    void* none = nullptr;
    EXPECT_FALSE(mCanvas->QueryInterface(0x5B637209, &none));
    EXPECT_EQ(mCanvas->AsIVXCanvas(), static_cast<cIVXCanvas*>(mCanvas));

    struct AttributeCase {
        uint32_t id;
        const char* name;
        uint32_t bodyType;
        uint32_t flags;
    };
    // Seven attributes are listed though five are received: ConnectionChanged and
    // AttributeInfosUpdated are the other two. The rows are compared by position, so their order
    // is part of what is checked.
    const AttributeCase attributes[] = {
        {0x1B637474, "CanvasEvent", 0x7B637514, 4},
        {0x1B637482, "MouseEvent", 0xFB637610, 4},
        {0x2B5745F8, "CurrentDeviceRenderSceneEvent", 0xCB573DA1, 4},
        {0x5B51E806, "ConnectionChanged", 0xDB27D6D4, 4},
        {0x5B63748B, "KeyEvent", 0x1B6377B0, 4},
        {0xCA7CCBBC, "CurrentDeviceEvent", 0x3B6C3E0A, 4},
        {0xE9DD42CF, "AttributeInfosUpdated", 0x7B256782, 12},
    };
    EXPECT_EQ(mCanvas->NumAttributes(), 7u);
    std::vector<uint32_t> ids;
    for (nVXEvent::tAttributeIDSequence sequence = mCanvas->AttributeIDs(); !sequence.AtEnd(); sequence.Next()) {
        ids.push_back(sequence.Current());
    }
    // Stops here on a different count, because the loop below uses the position to index the
    // table.
    ASSERT_EQ(ids.size(), 7u);
    for (size_t i = 0; i < ids.size(); ++i) {
        const AttributeCase& entry = attributes[i];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(ids[i], entry.id);
        const nVXEvent::cAttributeInfo info = mCanvas->AttributeInfo(entry.id);
        EXPECT_EQ(info.id, entry.id);
        EXPECT_STREQ(info.name, entry.name);
        EXPECT_EQ(info.eventTypeID, entry.bodyType);
        EXPECT_EQ(info.flags, entry.flags);
    }
    // An unknown id is answered with an empty description whose id is 0, not with a failure.
    EXPECT_EQ(mCanvas->AttributeInfo(0x12345678).id, 0u);
}

TEST_F(Canvas, DeviceEventsBecomeMessagesByTheirKind) {
    ASSERT_TRUE(mCanvas->Init());
    // A row names the object that sends, the attribute it sends on, a function that builds the
    // event, and the canvas messages that must follow. An empty list means the event is dropped.
    struct Case {
        const char* name;
        bool fromGraphicSystem;
        uint32_t attribute;
        std::function<void(nVXEvent::cIAbstractBehaviorType*, uint32_t)> send;
        std::vector<int32_t> canvasEvents;
    };
    // Returns a sender for one kind. The kind is captured by value, because the sender runs later,
    // from the table, when this call has long returned.
    const auto Canvas = [](uint32_t kind) {
        return [kind](nVXEvent::cIAbstractBehaviorType* source, uint32_t attribute) {
            source->SendNotification(attribute, 0, cCanvasEvent(kind));
        };
    };
    const auto Device = [](uint32_t kind) {
        return [kind](nVXEvent::cIAbstractBehaviorType* source, uint32_t attribute) {
            source->SendNotification(attribute, 0, cDeviceEvent(kind));
        };
    };
    const auto Scene = [](uint32_t phase) {
        return [phase](nVXEvent::cIAbstractBehaviorType* source, uint32_t attribute) {
            source->SendNotification(attribute, 0, cDeviceRenderSceneEvent(phase));
        };
    };
    const uint32_t canvasEvent = nEvents::kCanvasEvent.id;
    const uint32_t deviceEvent = nEvents::kCurrentDeviceEvent.id;
    const uint32_t sceneEvent = nEvents::kCurrentDeviceRenderSceneEvent.id;
    // Several kinds share a message: 1 and 5 both give 2, and 2 and 6 both give 3, so targets do
    // not learn whether the window or the whole application changed. Of the scene's three phases
    // only phase 1 is passed on.
    const Case cases[] = {
        {"device canvas kind 0", false, canvasEvent, Canvas(0), {1}},
        {"window activated", false, canvasEvent, Canvas(1), {2}},
        {"application activated", false, canvasEvent, Canvas(5), {2}},
        {"window deactivated", false, canvasEvent, Canvas(2), {3}},
        {"application deactivated", false, canvasEvent, Canvas(6), {3}},
        {"paint", false, canvasEvent, Canvas(3), {}},
        {"shown", false, canvasEvent, Canvas(4), {}},
        {"timer", false, canvasEvent, Canvas(7), {}},
        {"display change", false, canvasEvent, Canvas(8), {}},
        {"activated minimised", false, canvasEvent, Canvas(9), {}},
        {"device set up", true, deviceEvent, Device(1), {5}},
        {"device about to be set up", true, deviceEvent, Device(0), {}},
        {"device shutting down", true, deviceEvent, Device(3), {}},
        {"inside the scene", true, sceneEvent, Scene(1), {4}},
        {"before the scene", true, sceneEvent, Scene(0), {}},
        {"after the scene", true, sceneEvent, Scene(2), {}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        mRecorder.messages.clear();
        // The two senders are unrelated classes, so both are brought to their common behaviour
        // interface first.
        nVXEvent::cIAbstractBehaviorType* source =
            entry.fromGraphicSystem ? static_cast<nVXEvent::cIAbstractBehaviorType*>(mGraphicSystem)
                                    : static_cast<nVXEvent::cIAbstractBehaviorType*>(mDeviceCanvas);
        entry.send(source, entry.attribute);
        EXPECT_EQ(mRecorder.CanvasEvents(), entry.canvasEvents);
        // Comparing the total as well catches a mouse or key message sent in addition to the
        // expected canvas message.
        EXPECT_EQ(mRecorder.messages.size(), entry.canvasEvents.size());
    }

    // Key events of the three key kinds, and none of another kind.
    mRecorder.messages.clear();
    // The arguments are kind, key, repeat count and flags, as the checks below show: 1 arrives as
    // the count and 0x2 as the flags.
    mDeviceCanvas->SendNotification(nEvents::kKeyEvent.id, 0, cKeyEvent(5, 65, 1, 0x2));
    mDeviceCanvas->SendNotification(nEvents::kKeyEvent.id, 0, cKeyEvent(7, 66, 1, 0));
    mDeviceCanvas->SendNotification(nEvents::kKeyEvent.id, 0, cKeyEvent(4, 'a', 3, 0));
    const std::vector<Got> keys = mRecorder.Of(cVXKeyMessage::kType);
    // Three events went in and the one of kind 7 is dropped, so the second record is the character
    // event.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(mRecorder.messages.size(), 2u);
    EXPECT_EQ(keys[0].eventType, 5);
    EXPECT_EQ(keys[0].key, 65u);
    EXPECT_EQ(keys[0].repeatCount, 1u);
    EXPECT_EQ(keys[0].keyFlags, 0x2u);
    EXPECT_EQ(keys[1].eventType, 4);
    EXPECT_EQ(keys[1].key, static_cast<uint32_t>('a'));
    EXPECT_EQ(keys[1].repeatCount, 3u);
}

TEST_F(Canvas, WindowMessagesReachTheTargetAndTheLeaveResetsTheCursor) {
    ASSERT_TRUE(mCanvas->Init());
    mRecorder.messages.clear();
    // Window deactivation and activation.
    Send(WM_ACTIVATE, 0, 0);
    Send(WM_ACTIVATE, 1, 0);
    EXPECT_EQ(mRecorder.CanvasEvents(), (std::vector<int32_t>{3, 2}));

    // A first key down of A, repeat count 1.
    mRecorder.messages.clear();
    Send(WM_KEYDOWN, 65, 1);
    const std::vector<Got> keys = mRecorder.Of(cVXKeyMessage::kType);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].eventType, 5);
    EXPECT_EQ(keys[0].key, 65u);
    EXPECT_EQ(keys[0].repeatCount, 1u);
    // Sends WM_KEYUP so that the key does not stay down. The two top bits of the lParam say that
    // the key was down before and is now being released.
    Send(0x0101, 65, static_cast<LPARAM>(0xC0000001u));

    mRecorder.messages.clear();
    // WM_MOUSEMOVE with the left button held. The position is packed with x in the low word and y
    // in the high one: 30 and 40 give 0x0028001E.
    Send(0x0200, 0x0001, static_cast<LPARAM>(30 | (40 << 16)));
    ASSERT_EQ(mRecorder.Of(cVXMouseMessage::kType).size(), 1u);
    const Got move = mRecorder.Of(cVXMouseMessage::kType)[0];
    EXPECT_EQ(move.eventType, 13);
    EXPECT_EQ(move.position, (cKJPoint{30, 40}));
    // The window message's button bit 0x1 arrives as 0x10, so flags in a mouse message must not be
    // tested with the Win32 values.
    EXPECT_EQ(move.keyFlags, 0x10u);
    EXPECT_EQ(mCanvas->LastCursorPositionX(), 30);
    EXPECT_EQ(mCanvas->LastCursorPositionY(), 40);
    // The pointer leaves the window.
    Send(0x02A3, 0, 0);
    const std::vector<Got> mouse = mRecorder.Of(cVXMouseMessage::kType);
    // The record was not cleared after the move, so the leave is the second entry.
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[1].eventType, 20);
    EXPECT_EQ(mouse[1].position, (cKJPoint{0, 0}));
    EXPECT_EQ(mCanvas->LastCursorPositionX(), 0);
    EXPECT_EQ(mCanvas->LastCursorPositionY(), 0);
}

TEST_F(Canvas, WindowOperationsGoToTheDeviceCanvas) {
    ASSERT_TRUE(mCanvas->Init());
    cKJString caption("framework canvas");
    mCanvas->SetCaption(caption);
    cKJString read;
    mDeviceCanvas->Caption(&read);
    EXPECT_EQ(std::string(read.ToChar()), "framework canvas");

    // Init leaves the window hidden; without this check, the visibility seen after ShowWindow
    // would prove nothing.
    EXPECT_FALSE(Visible(mCanvas->Handle()));
    mCanvas->ShowWindow();
    EXPECT_TRUE(Visible(mCanvas->Handle()));
    // The style stays as it was.
    EXPECT_EQ(mDeviceCanvas->Style(), 15u);

    vx::host::ScreenRect screen;
    ASSERT_TRUE(SDLHost().display->Bounds(SDLHost().display->MainDisplay(), screen));
    // Offsets are added to the main display's origin, which need not be 0, 0 when there are
    // several displays.
    const int32_t left = screen.x + 30;
    const int32_t top = screen.y + 40;
    // The last two arguments are the right and bottom edges, not a width and height.
    ASSERT_TRUE(mCanvas->SetArea(left, top, left + 200, top + 120));
    RECT window{};
    GetWindowRect(mCanvas->Handle(), &window);
    EXPECT_EQ(window.left, left);
    EXPECT_EQ(window.top, top);
    EXPECT_EQ(window.right - window.left, 200);
    EXPECT_EQ(window.bottom - window.top, 120);
    const cKJRect area = mCanvas->GetArea();
    EXPECT_EQ(area, mDeviceCanvas->ScreenSpaceClientRect());
    // The client area is as large as the whole window measured above, 200 by 120, so no frame or
    // title bar takes part of the area that was set.
    EXPECT_EQ(area.Width(), 200);
    EXPECT_EQ(area.Height(), 120);
}

TEST_F(Canvas, PostSystemMessageTakesAnArrayOfThreeUnsignedNumbers) {
    ASSERT_TRUE(mCanvas->Init());
    constexpr UINT kMessage = 0x0401;
    // Takes at most one message and only of the test's own number, so the window's other traffic
    // neither counts nor gets lost.
    const auto Pending = [this](tagMSG& msg) {
        return PeekMessageA(&msg, mDeviceCanvas->Handle(), kMessage, kMessage, PM_REMOVE) != FALSE;
    };
    tagMSG msg;
    // Clears leftovers of this number first; otherwise an old message could pass for a posted one.
    while (Pending(msg)) {
    }

    // The third value has its top bit set in order to show, further down, how it is widened.
    const uint32_t three[] = {kMessage, 7, 0x80000001};
    cKJVariant twoElements;
    twoElements.RefUint32(three, 2);
    cKJVariant signedArray;
    const int32_t signedElements[] = {static_cast<int32_t>(kMessage), 7, 9};
    signedArray.RefSint32(signedElements, 3);
    cKJVariant scalar;
    scalar.SetValUint32(kMessage);
    struct Case {
        const char* name;
        cIVXVariant* variant;
    };
    // Each row breaks one condition: the length, the element type, being an array, or being there
    // at all.
    const Case refused[] = {
        {"two elements", &twoElements},
        {"another element type", &signedArray},
        {"a scalar", &scalar},
        {"no variant", nullptr},
    };
    for (const Case& entry : refused) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(mCanvas->PostSystemMessage(entry.variant));
        EXPECT_FALSE(Pending(msg)) << "nothing is posted";
    }

    cKJVariant good;
    // A fourth element is allowed and ignored, so three is the least length and not the only one.
    const uint32_t four[] = {kMessage, 7, 0x80000001, 5};
    good.RefUint32(four, 4);
    ASSERT_TRUE(mCanvas->PostSystemMessage(&good));
    ASSERT_TRUE(Pending(msg));
    EXPECT_EQ(msg.hwnd, mCanvas->Handle());
    EXPECT_EQ(msg.wParam, 7u);
    // The value is widened without its sign: treated as signed it would arrive as
    // 0xFFFFFFFF80000001 in a 64-bit lParam.
    EXPECT_EQ(static_cast<uint64_t>(msg.lParam), 0x80000001u);
    EXPECT_FALSE(Pending(msg)) << "posted once";
}

TEST_F(Canvas, ASecondInitAfterShutdownReconnectsTheFiveEvents) {
    ASSERT_TRUE(mCanvas->Init());
    ASSERT_TRUE(mCanvas->Shutdown());
    // Sends one event on each of the five wires and returns how many messages came out, so the
    // result shows how many wires are connected.
    const auto SendAll = [this] {
        mRecorder.messages.clear();
        mDeviceCanvas->SendNotification(nEvents::kCanvasEvent.id, 0, cCanvasEvent(2));
        mDeviceCanvas->SendNotification(nEvents::kMouseEvent.id, 0, cMouseEvent());
        mDeviceCanvas->SendNotification(nEvents::kKeyEvent.id, 0, cKeyEvent(5, 65, 1, 0));
        mGraphicSystem->SendNotification(nEvents::kCurrentDeviceEvent.id, 0, cDeviceEvent(1));
        mGraphicSystem->SendNotification(nEvents::kCurrentDeviceRenderSceneEvent.id, 0, cDeviceRenderSceneEvent(1));
        return mRecorder.messages.size();
    };
    EXPECT_EQ(SendAll(), 0u) << "shut down";
    ASSERT_TRUE(mCanvas->Init());
    EXPECT_EQ(SendAll(), 5u);
    // Kind 2 from the device canvas gives 3, the device event gives 5 and the scene event gives 4,
    // in the order they were sent.
    EXPECT_EQ(mRecorder.CanvasEvents(), (std::vector<int32_t>{3, 5, 4}));
    // Init on a running canvas wires nothing twice.
    ASSERT_TRUE(mCanvas->Init());
    // Wires connected a second time would deliver each event twice and bring ten messages.
    EXPECT_EQ(SendAll(), 5u);
}

// Input from the X server: xdotool clicks, scrolls and types on the canvas window, which sits in the
// screen's bottom-right corner; input lost on a busy server is made again.
class CanvasXInput : public Canvas {
protected:
    void SetUp() override {
        // SDL keeps the video driver of its first start for the whole process, and the device tests start
        // it on its offscreen driver (naming it in SDL_VIDEODRIVER), whose windows no X server shows. After
        // them, each test runs again in a program of its own, without that setting.
        if (!vx::testing::InNewProcessOfCurrentTest()) {
            const draw2dtest::ScreenForNewPrograms screen;
            if (screen.Taken()) {
                EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
                // Tells both the test body and TearDown that there is nothing to check or take
                // down here.
                mRanApart = true;
                return;
            }
        }
        Canvas::SetUp();
        ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed";
        ResetKeyTablesForTesting();
        KRN::InstallEventTranslation();
        vx::host::ScreenRect screen;
        ASSERT_TRUE(SDLHost().display->Bounds(SDLHost().display->MainDisplay(), screen));
        // The title is how the script in RunUntil finds the window, so the two texts must stay the
        // same.
        mDeviceCanvas->SetCaption("vxtest framework canvas");
        mDeviceCanvas->Show(15);
        // A window of 240 by 160 placed 260 and 180 pixels from the far edges leaves 20 pixels
        // free on both sides. On a 1280 by 1024 screen its corner is at 1020, 844.
        MoveWindow_Win32(mDeviceCanvas->Handle(), screen.x + screen.width - 260, screen.y + screen.height - 180, 240,
                         160, TRUE);
        ASSERT_TRUE(mCanvas->Init());
    }
    void TearDown() override {
        if (mRanApart) {
            return;
        }
        // Takes out the translator that SetUp installed, so tests that follow in this program do
        // not inherit it.
        KRN::SetEventTranslator(nullptr);
        ResetKeyTablesForTesting();
        Canvas::TearDown();
    }

    // The test ran in a program of its own (SetUp), whose result is this one's.
    bool RanApart() const { return mRanApart; }
    bool mRanApart = false;

    // Runs the xdotool actions on the canvas window ($w) while the messages are read, until `done` says
    // the messages received are enough or the attempts run out.
    void RunUntil(const std::string& actions, const std::function<bool()>& done) {
        // Looks for the window by its exact title, up to 50 times with a short wait between. Once
        // found, it is raised and focused, the pointer is moved to 100, 80 inside it, and after
        // 0.3 seconds the actions run. Tests therefore expect that position. The script ends with
        // the tool's own status, or 1 if the window never appeared.
        const std::string script = "for i in $(seq 50); do "
                                   "for w in $(xdotool search --onlyvisible --classname '.*' 2>/dev/null); do "
                                   "if [ \"$(xdotool getwindowname $w 2>/dev/null)\" = 'vxtest framework canvas' ]; "
                                   "then xdotool windowraise $w windowfocus --sync $w mousemove --window $w 100 80 "
                                   "sleep 0.3 " +
                                   actions + "; exit $?; fi; done; sleep 0.1; done; exit 1";
        bool enough = false;
        for (int attempt = 0; attempt < 5 && !enough; ++attempt) {
            Drain();
            // Cleared for each attempt, so a test that asks for exactly one message counts those
            // of the last attempt only.
            mRecorder.messages.clear();
            std::atomic<bool> finished{false};
            int result = -1;
            // The tool needs its own thread: it waits for the window to get focus, and that can
            // only happen while this thread goes on reading messages.
            std::thread actor([&] {
                result = std::system(("sh -c \"" + ShellEscaped(script) + "\" > /dev/null 2>&1").c_str());
                finished = true;
            });
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end && !enough) {
                // Once the script has ended, input still on its way gets at most 1.5 seconds more.
                // The comparison with the time left keeps the deadline from being moved again on
                // later rounds.
                if (finished && end - std::chrono::steady_clock::now() > std::chrono::milliseconds(1500)) {
                    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
                }
                Drain();
                enough = done();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Joined even when enough messages have come. The result is an ordinary variable, so
            // it may be read only after the thread that writes it has ended.
            actor.join();
            EXPECT_EQ(result, 0) << "xdotool did not find the window";
        }
    }

    std::vector<Got> MouseOfKind(int32_t kind) const {
        std::vector<Got> found;
        for (const Got& got : mRecorder.Of(cVXMouseMessage::kType)) {
            if (got.eventType == kind) {
                found.push_back(got);
            }
        }
        return found;
    }
};

TEST_F(CanvasXInput, AClickArrivesAsButtonMessagesAtItsPosition) {
    if (RanApart()) {
        return;
    }
    // Waits for both kinds, so the loop does not stop between the two halves of the click.
    RunUntil("click 1", [this] { return !MouseOfKind(7).empty() && !MouseOfKind(10).empty(); });
    const std::vector<Got> downs = MouseOfKind(7);
    ASSERT_EQ(downs.size(), 1u) << "the click never arrived";
    EXPECT_EQ(downs[0].position, (cKJPoint{100, 80}));
    // Only this bit is compared, so other flags that may be set do not matter.
    EXPECT_EQ(downs[0].keyFlags & 0x10u, 0x10u);
    ASSERT_FALSE(MouseOfKind(10).empty());
    EXPECT_EQ(mCanvas->LastCursorPositionX(), 100);
    EXPECT_EQ(mCanvas->LastCursorPositionY(), 80);
}

TEST_F(CanvasXInput, AWheelNotchArrivesAsAWheelMessageOf120) {
    if (RanApart()) {
        return;
    }
    // Button 4 is how X reports one wheel step upwards, so a click of it must arrive as a wheel
    // message and not as a button.
    RunUntil("click 4", [this] { return !MouseOfKind(14).empty(); });
    const std::vector<Got> wheel = MouseOfKind(14);
    ASSERT_EQ(wheel.size(), 1u) << "the notch never arrived";
    EXPECT_EQ(wheel[0].wheelDelta, 120);
    EXPECT_EQ(wheel[0].position, (cKJPoint{100, 80}));
}

TEST_F(CanvasXInput, AKeyPressArrivesAsKeyDownOf65WithRepeatOne) {
    if (RanApart()) {
        return;
    }
    // Leaves out key messages of other kinds, such as the character message of kind 4, which a
    // typed letter can also cause.
    const auto Downs = [this] {
        std::vector<Got> downs;
        for (const Got& got : mRecorder.Of(cVXKeyMessage::kType)) {
            if (got.eventType == 5) {
                downs.push_back(got);
            }
        }
        return downs;
    };
    RunUntil("key a", [&] { return !Downs().empty(); });
    const std::vector<Got> downs = Downs();
    ASSERT_EQ(downs.size(), 1u) << "the key never arrived";
    // 65 is the key's code and not the character typed; a lower-case a would be 97.
    EXPECT_EQ(downs[0].key, 65u);
    EXPECT_EQ(downs[0].keyFlags, 0u);
}
