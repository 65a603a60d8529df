/*
 * Stands between the graphics device's window canvas and the message server. Init looks up both
 * services, keeps a reference to each and subscribes to device and window events; Shutdown undoes
 * this. Events arrive in HandleNotification, which checks their type and passes them to one of
 * three senders, each building a message and sending it through the server. Window operations go
 * the other way, to the device canvas or straight to its window handle, and do nothing or report
 * failure until Init has succeeded.
 */
#include "draw/draw2d/VXCanvas.h"

#include "event/VXConnectionManager.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer2.h"
#include "shell/Win32Message.h"
#include "shell/Win32Window.h"
#include "text/KJString.h"
#include "text/KJVariantInterface.h"

namespace nVXGraphic4 {

namespace {

constexpr uint32_t kMessageServerServiceID = 0x04FA845B;
// SWP_NOZORDER | SWP_NOACTIVATE.
constexpr UINT kSetAreaFlags = 0x14;

// The canvas window's handle as GetSystemCanvasIdentifier hands it out: one for the whole program.
HWND sSystemCanvasIdentifier = nullptr;

// The result carries a reference that the caller must release. The cast from void* is sound only
// if iid is the identifier of I, so the two must be changed together. Null when there is no
// framework yet or the service is not found.
template <class I> I* LookUpService(uint32_t serviceId, uint32_t iid) {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr || !framework->GetSystemService(serviceId, iid, &out)) {
        return nullptr;
    }
    return static_cast<I*>(out);
}

} // namespace

// Covers a canvas dropped without Shutdown; after a Shutdown both pointers are null and this does
// nothing.
cVXCanvas::~cVXCanvas() { ReleaseServices(); }

// Each base has its own address inside the object, and the caller casts the void* straight back to
// the interface it asked for. So every case must store the pointer to exactly that base; storing
// plain this would call through the wrong table. Identifiers not listed go to the behaviour base,
// which answers for itself without the AddRef below.
bool cVXCanvas::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    switch (iid) {
    case cIVXCanvas::kIID:
        *out = static_cast<cIVXCanvas*>(this);
        break;
    case cIVXCanvasW32::kIID:
        *out = static_cast<cIVXCanvasW32*>(this);
        break;
    case cIVXCanvasMessaging::kIID:
        *out = static_cast<cIVXCanvasMessaging*>(this);
        break;
    case cIVXSystemService::kIID:
        *out = static_cast<cIVXSystemService*>(this);
        break;
    default:
        return tBehavior::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

uint32_t cVXCanvas::NumAttributes() const { return static_cast<uint32_t>(cAttributes::Map().size()); }

nVXEvent::tAttributeIDSequence cVXCanvas::AttributeIDs() const {
    cKJAutoRefCount<nVXEvent::cAttributeIDIterator::tIDVector> ids(new nVXEvent::cAttributeIDIterator::tIDVector());
    for (const auto& entry : cAttributes::Map()) {
        ids->push_back(entry.first);
    }
    return nVXEvent::AttributeIDSequence(ids);
}

// An unknown identifier gives a default-constructed info and not an error.
nVXEvent::cAttributeInfo cVXCanvas::AttributeInfo(uint32_t attribute) const {
    const nVXEvent::tAttributeMap& map = cAttributes::Map();
    auto found = map.find(attribute);
    return found != map.end() ? found->second : nVXEvent::cAttributeInfo();
}

// Clearing each pointer after its release lets Shutdown and the destructor both call this without
// releasing twice.
void cVXCanvas::ReleaseServices() {
    if (mDeviceCanvas != nullptr) {
        mDeviceCanvas->Release();
        mDeviceCanvas = nullptr;
    }
    if (mMessageServer != nullptr) {
        mMessageServer->Release();
        mMessageServer = nullptr;
    }
}

// All or nothing: if a later lookup fails, Shutdown gives back what the earlier ones took, so a
// failed Init can simply be tried again. A second call after success returns at once and does not
// connect twice.
bool cVXCanvas::Init() {
    if (mInitialized) {
        return true;
    }
    if (mMessageServer == nullptr) {
        mMessageServer = LookUpService<cIVXMessageServer2>(kMessageServerServiceID, cIVXMessageServer2::kIID);
    }
    if (mMessageServer == nullptr) {
        return false;
    }
    if (mDeviceCanvas == nullptr) {
        mDeviceCanvas = LookUpService<cICanvas>(cICanvas::kServiceID, cICanvas::kIID);
    }
    if (mDeviceCanvas == nullptr) {
        Shutdown();
        return false;
    }
    cIGraphicSystem* graphicSystem = LookUpService<cIGraphicSystem>(cIGraphicSystem::kServiceID, cIGraphicSystem::kIID);
    if (graphicSystem == nullptr) {
        Shutdown();
        return false;
    }
    // Set before connecting, so that a notification arriving during ConnectTarget would already
    // find the window operations working.
    mInitialized = true;
    const uint32_t fromGraphicSystem[] = {cAttributes::CurrentDeviceEvent().id,
                                          cAttributes::CurrentDeviceRenderSceneEvent().id};
    for (uint32_t id : fromGraphicSystem) {
        // The same identifier serves as source and target attribute, which is why
        // HandleNotification can compare against the cAttributes identifiers directly.
        graphicSystem->ConnectTarget(id, Self(), id);
    }
    const uint32_t fromCanvas[] = {cAttributes::CanvasEvent().id, cAttributes::MouseEvent().id,
                                   cAttributes::KeyEvent().id};
    for (uint32_t id : fromCanvas) {
        mDeviceCanvas->ConnectTarget(id, Self(), id);
    }
    // Needed only for connecting, so unlike the other two services it is not kept.
    graphicSystem->Release();
    return true;
}

// Connections go first, so that no event is routed here once the services are gone. Also runs on a
// half-finished Init, hence the null checks here and in ReleaseServices.
bool cVXCanvas::Shutdown() {
    mInitialized = false;
    if (nVXEvent::cIConnectionManager* manager = ConnectionManager()) {
        manager->BreakConnections(Self());
    }
    ReleaseServices();
    return true;
}

// Handle, Class and AddWinProcFilter all pass through this check, which is what makes them answer
// null, 0 and false before Init. The pointer must not be kept beyond the call, since Shutdown lets
// go of the object behind it.
cICanvasW32* cVXCanvas::DeviceCanvasW32() const {
    if (!mInitialized || mDeviceCanvas == nullptr) {
        return nullptr;
    }
    void* out = nullptr;
    if (!mDeviceCanvas->QueryInterface(cICanvasW32::kIID, &out)) {
        return nullptr;
    }
    // The canvas holds the device canvas: the answer is used borrowed.
    auto* canvas = static_cast<cICanvasW32*>(out);
    canvas->Release();
    return canvas;
}

bool cVXCanvas::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const HWND window = Handle();
    if (window == nullptr) {
        return false;
    }
    // SetWindowPos takes a size, not a corner: 100, 50, 900, 650 becomes 800 by 600 at (100, 50).
    // It sets the outer window, frame included, while GetArea reports the client area, so the two
    // differ on a framed window.
    return SetWindowPos(window, nullptr, left, top, right - left, bottom - top, kSetAreaFlags) != FALSE;
}

cKJRect cVXCanvas::GetArea() {
    if (!mInitialized || mDeviceCanvas == nullptr) {
        return cKJRect{};
    }
    return mDeviceCanvas->ScreenSpaceClientRect();
}

void cVXCanvas::ShowWindow() {
    if (mInitialized && mDeviceCanvas != nullptr) {
        mDeviceCanvas->Show(cCanvasW32::kStyleKeep);
    }
}

void cVXCanvas::SetCaption(const cIVXString& text) {
    if (mInitialized && mDeviceCanvas != nullptr) {
        mDeviceCanvas->SetCaption(text.ToChar());
    }
}

bool cVXCanvas::PostSystemMessage(cIVXVariant* message) {
    // Type and count are checked before the elements are touched, as three are read below; further
    // ones are ignored.
    if (message == nullptr || message->GetType() != tagKJVariant::ArrayOf(tagKJVariant::kUint32) ||
        message->GetCount() < 3) {
        return false;
    }
    const uint32_t* elements = message->RefUint32();
    const HWND window = Handle();
    if (elements == nullptr || window == nullptr) {
        return false;
    }
    return PostMessageA(window, elements[0], static_cast<WPARAM>(elements[1]), static_cast<LPARAM>(elements[2])) !=
           FALSE;
}

HWND* cVXCanvas::GetSystemCanvasIdentifier() {
    // Refreshed only by this call. The address never changes, but a caller that keeps it sees the
    // handle as of the latest call, by anyone, and null if that came before Init.
    sSystemCanvasIdentifier = Handle();
    return &sSystemCanvasIdentifier;
}

HWND cVXCanvas::Handle() {
    cICanvasW32* canvas = DeviceCanvasW32();
    return canvas != nullptr ? canvas->Handle() : nullptr;
}

ATOM cVXCanvas::Class() {
    cICanvasW32* canvas = DeviceCanvasW32();
    return canvas != nullptr ? canvas->Class() : 0;
}

bool cVXCanvas::AddWinProcFilter(cIVXWinProcFilterW32* filter, bool add) {
    cICanvasW32* canvas = DeviceCanvasW32();
    return canvas != nullptr && canvas->AddWinProcFilter(filter, add);
}

void cVXCanvas::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                   nVXEvent::cIAbstractBehaviorType* sender) {
    tBehavior::HandleNotification(attribute, index, body, sender);
    if (attribute == cAttributes::CanvasEvent().id) {
        // The type check guards the static_cast below; each branch does the same and silently
        // drops a body of another type.
        if (body.TypeID() != cCanvasEvent::kTypeID) {
            return;
        }
        switch (static_cast<const cCanvasEvent&>(body).kind) {
        case 0:
            SendCanvasMessage(cIVXCanvasMessage::kCanvasEventDevice);
            break;
        // Window and application activation become the same message, so targets cannot tell which
        // of them happened; deactivation is merged likewise.
        case cCanvasEvent::kActivated:
        case cCanvasEvent::kAppActivated:
            SendCanvasMessage(cIVXCanvasMessage::kCanvasEventActivated);
            break;
        case cCanvasEvent::kDeactivated:
        case cCanvasEvent::kAppDeactivated:
            SendCanvasMessage(cIVXCanvasMessage::kCanvasEventDeactivated);
            break;
        default:
            break;
        }
    } else if (attribute == cAttributes::MouseEvent().id) {
        if (body.TypeID() == cMouseEvent::kTypeID) {
            SendMouseMessage(static_cast<const cMouseEvent&>(body));
        }
    } else if (attribute == cAttributes::KeyEvent().id) {
        if (body.TypeID() == cKeyEvent::kTypeID) {
            SendKeyMessage(static_cast<const cKeyEvent&>(body));
        }
    } else if (attribute == cAttributes::CurrentDeviceRenderSceneEvent().id) {
        // Other phases of the scene event send nothing, so targets get the draw message only while
        // the scene is open.
        if (body.TypeID() == cDeviceRenderSceneEvent::kTypeID &&
            static_cast<const cDeviceRenderSceneEvent&>(body).phase == cDeviceRenderSceneEvent::kInScene) {
            SendCanvasMessage(cIVXCanvasMessage::kCanvasEventDraw);
        }
    } else if (attribute == cAttributes::CurrentDeviceEvent().id) {
        if (body.TypeID() == cDeviceEvent::kTypeID &&
            static_cast<const cDeviceEvent&>(body).kind == cDeviceEvent::kCreatedOrReset) {
            SendCanvasMessage(cIVXCanvasMessage::kCanvasEventDeviceSetUp);
        }
    }
}

void cVXCanvas::SendCanvasMessage(cIVXCanvasMessage::CanvasEvent eventType) {
    auto* message = new cVXCanvasMessage();
    if (message == nullptr) {
        return;
    }
    // Holding a reference across the send keeps the message alive even if a target adds and
    // releases its own; the final Release frees it unless a target kept it.
    message->AddRef();
    message->Initialize(eventType);
    if (mMessageServer != nullptr) {
        mMessageServer->MessageSend(message);
    }
    message->Release();
}

void cVXCanvas::SendMouseMessage(const cMouseEvent& event) {
    // Stored before the send, so a target that asks for the last cursor position while handling
    // the message gets this event's.
    mLastCursorX = event.x;
    mLastCursorY = event.y;
    auto* message = new cVXMouseMessage();
    if (message == nullptr) {
        return;
    }
    message->AddRef();
    // The kind is converted by number, so the device's mouse event kinds and
    // cIVXMouseMessage::MouseEvent must keep equal values.
    message->Initialize(static_cast<cIVXMouseMessage::MouseEvent>(event.kind), cKJPoint{event.x, event.y},
                        event.modifiers, event.wheelDelta);
    if (mMessageServer != nullptr) {
        mMessageServer->MessageSend(message);
    }
    message->Release();
}

void cVXCanvas::SendKeyMessage(const cKeyEvent& event) {
    // Only these three kinds go on; the cast below converts them by number, so they must match
    // cIVXKeyMessage::KeyEvent.
    if (event.kind != cKeyEvent::kCharacter && event.kind != cKeyEvent::kKeyDown && event.kind != cKeyEvent::kKeyUp) {
        return;
    }
    auto* message = new cVXKeyMessage();
    if (message == nullptr) {
        return;
    }
    message->AddRef();
    message->Initialize(static_cast<cIVXKeyMessage::KeyEvent>(event.kind), event.key, event.modifiers,
                        static_cast<uint32_t>(event.repeatCount));
    if (mMessageServer != nullptr) {
        mMessageServer->MessageSend(message);
    }
    message->Release();
}

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecVXCanvas() {
    // cIVXUnknown is a base several times over, so the conversion has to name one path, here
    // through cIVXCanvas. No reference is added for the caller here.
    return static_cast<cIVXCanvas*>(new nVXGraphic4::cVXCanvas());
}
uint32_t VXCOM_nVXGraphic4_cVXCanvasCLSID() { return nVXGraphic4::cVXCanvas::kCLSID; }
