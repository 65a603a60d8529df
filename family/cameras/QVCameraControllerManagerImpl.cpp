/*
 * Keeps the list of camera controllers, switches between them and routes time, input and window
 * focus to them. A script parser fills the list through the parser state; SetCurrentController
 * then wires the chosen controller to the manager and builds an input map for it. Update drives
 * that controller and afterwards looks for changes of the script, while DoMessage sends input
 * through the map. Init must come before SetConfigPath, since it makes the parser objects that
 * SetConfigPath needs. References are held across calls into controllers, as these may change the
 * list in return.
 */
#include "family/cameras/QVCameraControllerManagerImpl.h"

#include <algorithm>

#include "cmdparser/VXCommandParserFileParser.h"
#include "cmdparser/VXCommandParserIBaseParser.h"
#include "event/VXEventHeader.h"
#include "event/VXInputDeviceMap.h"
#include "family/cameras/QVCameraParserState.h"
#include "files/VXStream.h"
#include "framework/VXFrameWork.h"
#include "framework/VXCOM.h"
#include "framework/VXMessage.h"
#include "graphics/device/VXGraphic4CanvasEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "text/KJString.h"

namespace {

// The camera script may state a version from 1 to 4.
constexpr int32_t kMinScriptVersion = 1;
constexpr int32_t kMaxScriptVersion = 4;
// Written first by SaveToStream and compared by LoadFromStream, which refuses any other value; a
// new stream layout needs a new number.
constexpr uint8_t kStreamVersion = 1;
// The controller whose state the camera state stream carries.
constexpr const char* kLiveControllerName = "Live";

// Succeeds only when the class object was made and a pointer really arrived. Callers here ignore
// the result and test the pointer instead.
template <class T> bool Create(uint32_t clsid, cKJAutoRefCount<T>& out) {
    cIVXCOM* com = VXCOM();
    return com != nullptr && com->GetClassObject(clsid, T::kIID, out.AsPPVoidParam()) && out != nullptr;
}

nVXEvent::cIAbstractBehaviorType* AsBehavior(cIQVCameraGenericController* controller) {
    return static_cast<nVXEvent::cIAbstractBehaviorType*>(controller);
}

} // namespace

cQVCameraControllerManager::cQVCameraControllerManager() = default;

cQVCameraControllerManager::~cQVCameraControllerManager() {
    // Lets go in a chosen order instead of the reverse order of declaration: the input map first,
    // then the controllers, the parsers and last the viewer node.
    mDeviceMap = nullptr;
    mControllers.clear();
    mLastController = nullptr;
    mParserState = nullptr;
    mFileParser = nullptr;
    mUpdateTarget = nullptr;
}

bool cQVCameraControllerManager::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIQVCameraControllerManager::kIID) {
        *out = static_cast<cIQVCameraControllerManager*>(this);
        AddRef();
        return true;
    }
    return tBase::QueryInterface(iid, out);
}

uint32_t cQVCameraControllerManager::AddRef() {
    return ++mRefCount;
}

uint32_t cQVCameraControllerManager::Release() {
    // A count of 0 also takes the path below, so releasing an object that was never referenced
    // destroys it.
    if (mRefCount > 1) {
        return --mRefCount;
    }
    // The manager still reports one reference while its wires are cut.
    mRefCount = 1;
    // Cutting the connections may take and drop references to the manager. From 1 such a pair goes
    // to 2 and back; from 0 the drop would enter this teardown a second time.
    if (nVXEvent::cIConnectionManager* manager = ConnectionManager()) {
        manager->BreakConnections(static_cast<nVXEvent::cIAbstractBehaviorType*>(this));
    }
    mRefCount = 0;
    delete this;
    return 0;
}

void cQVCameraControllerManager::HandleNotification(uint32_t attribute, uint32_t index,
                                                    const nVXEvent::cIEventHeader& body,
                                                    nVXEvent::cIAbstractBehaviorType* sender) {
    tBase::HandleNotification(attribute, index, body, sender);
    if (attribute == cAttributes::CanvasEvent().id) {
        nVXGraphic4::cCanvasEvent event;
        event.Assign(body);
        // Other canvas events do not concern the focus and end here.
        if (event.kind != nVXGraphic4::cCanvasEvent::kActivated &&
            event.kind != nVXGraphic4::cCanvasEvent::kDeactivated) {
            return;
        }
        const bool focus = event.kind == nVXGraphic4::cCanvasEvent::kActivated;
        // A copy: a controller may change the list while it hears the news.
        const std::vector<cKJAutoRefCount<cIQVCameraGenericController>> controllers = mControllers;
        // The copied list holds references too, so a controller removed during the loop lives
        // until the loop is done.
        for (cIQVCameraGenericController* controller : controllers) {
            controller->SetFocus(focus);
        }
    } else if (attribute == cAttributes::ViewerUpdated().id) {
        // Passed on with the body unchanged but always with index 0, whatever index the controller
        // used.
        SendNotification(cAttributes::ViewerUpdated().id, 0, body);
    }
}

// The parser state has to exist before MakeScriptParser, which registers the state's commands with
// the new parser. A missing canvas is accepted: the controllers then simply hear nothing about
// focus.
bool cQVCameraControllerManager::Init() {
    mParserState = nullptr;
    Create(cQVCameraParserState::kCLSID, mParserState);
    if (mParserState != nullptr) {
        mParserState->Init();
    }
    MakeScriptParser();
    cKJAutoRefCount<nVXGraphic4::cICanvas> canvas;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(nVXGraphic4::cICanvas::kServiceID, nVXGraphic4::cICanvas::kIID,
                                    canvas.AsPPVoidParam());
    }
    if (canvas != nullptr) {
        canvas->ConnectTarget(cAttributes::CanvasEvent().id, this, cAttributes::CanvasEvent().id);
    }
    return true;
}

// Used by Init and again by SetConfigPath for a new path. Only the file parser is kept as a
// member; the command parser is a local reference. Commands and the accepted versions are set up
// before a path is added, so the first parse already finds them.
void cQVCameraControllerManager::MakeScriptParser() {
    cKJAutoRefCount<nVXCommandParser::cIBaseParser> parser;
    Create(0xEAAAD987, parser);
    mFileParser = nullptr;
    Create(nVXCommandParser::cFileParser::kCLSID, mFileParser);
    if (mFileParser != nullptr) {
        mFileParser->Init();
        mFileParser->SetParser(parser, false);
    }
    if (mParserState != nullptr) {
        mParserState->RegisterCommands(parser);
    }
    if (parser != nullptr) {
        parser->SetMinMaxVersion(kMinScriptVersion, kMaxScriptVersion);
    }
}

void cQVCameraControllerManager::StopScriptParser() {
    if (mFileParser != nullptr) {
        // Stops the watcher of the script's folder (its thread) and lets the command parser go.
        mFileParser->Shutdown();
        mFileParser = nullptr;
    }
    // Tells SetConfigPath that no path is loaded, so the next one needs no rebuilding.
    mHasConfigPath = false;
}

// The controllers stay in the list (their owner removes them); only the script's reading stops.
bool cQVCameraControllerManager::Shutdown() {
    // With the file parser gone, SetConfigPath returns at once and Update no longer looks for
    // script changes.
    StopScriptParser();
    return true;
}

void cQVCameraControllerManager::SetConfigPath(const cKJString& path) {
    if (mFileParser == nullptr || mParserState == nullptr) {
        return;
    }
    // The file parser only adds paths: a new path replaces the old one through a new parser, so that the
    // old script is neither read again nor watched.
    if (mHasConfigPath) {
        StopScriptParser();
        MakeScriptParser();
        if (mFileParser == nullptr) {
            return;
        }
    }
    mFileParser->AddInputFilePath(path.ToChar(), nVXCommandParser::cIFileParser::kMustSucceed |
                                                     nVXCommandParser::cIFileParser::kWatchFolder);
    mHasConfigPath = true;
    ReadScript();
    if (!mControllers.empty()) {
        // Has no effect when controller 0 is already the current one.
        SetCurrentController(0);
    }
}

void cQVCameraControllerManager::ReadScript() {
    // Both parser members must be set; the callers check that. Clearing comes first, so that
    // definitions from the previous reading do not mix with the new ones. Parsing fills the state,
    // which then hands its controllers to the manager.
    mParserState->Clear();
    mFileParser->ParseFiles();
    mParserState->AddControllersToManager(this);
}

void cQVCameraControllerManager::SetControllerToNext() {
    if (mControllers.empty()) {
        return;
    }
    // Without a current controller the index is -1, so the next one is 0. In a list of three,
    // index 2 gives 3, which is outside and wraps to 0.
    const int32_t next = mCurrentIndex + 1;
    SetCurrentController(next < static_cast<int32_t>(mControllers.size()) ? next : 0);
}

void cQVCameraControllerManager::SetControllerToPrev() {
    if (mControllers.empty()) {
        return;
    }
    // Both 0 and -1 lead to the last controller, which is index 2 in a list of three.
    SetCurrentController(mCurrentIndex > 0 ? mCurrentIndex - 1
                                           : static_cast<int32_t>(mControllers.size()) - 1);
}

// The central switch, which the other selection methods and RemoveController go through. An index
// that is already current, out of range or asked of an empty list changes nothing, so a controller
// is not activated twice in a row.
void cQVCameraControllerManager::SetCurrentController(int32_t index) {
    if (index == mCurrentIndex || mControllers.empty() || index < -1 ||
        index >= static_cast<int32_t>(mControllers.size())) {
        return;
    }
    const uint32_t viewerUpdated = cAttributes::ViewerUpdated().id;
    if (mCurrentIndex >= 0) {
        // A reference of its own keeps the controller alive should it be removed while it handles
        // the call.
        cKJAutoRefCount<cIQVCameraGenericController> current(CurrentController());
        if (current != nullptr) {
            // Deactivated while still connected and still current, so an update it sends as it
            // stops reaches the manager's listeners.
            current->SetActive(false, mUpdateTarget);
            current->DisconnectTarget(viewerUpdated, this, viewerUpdated);
            mLastController = current;
        }
    }
    // Changed between the two halves: the old controller sees itself as current while it stops,
    // and the new one while it starts.
    mCurrentIndex = index;
    if (index >= 0) {
        cKJAutoRefCount<cIQVCameraGenericController> next(CurrentController());
        if (next != nullptr) {
            // Connected before activation, so that an update sent from within SetActive is passed
            // on as well.
            next->ConnectTarget(viewerUpdated, this, viewerUpdated);
            next->SetActive(true, mUpdateTarget);
        }
    }
    CreateDeviceMap();
}

bool cQVCameraControllerManager::SetCurrentController(const char* name) {
    const int32_t index = IndexOfController(name);
    if (index == -1) {
        return false;
    }
    // Also reports true when that controller was current already, though nothing is switched then.
    SetCurrentController(index);
    return true;
}

void cQVCameraControllerManager::CreateDeviceMap() {
    // With no current controller the previous map stays in place, but DoMessage refuses input by
    // the index before using it.
    if (mControllers.empty() || mCurrentIndex < 0) {
        return;
    }
    // A new map for each switch, so that no binding of the previous controller remains.
    mDeviceMap = nullptr;
    Create(nVXEvent::cInputDeviceMap::kCLSID, mDeviceMap);
    if (mDeviceMap != nullptr) {
        CurrentController()->FillDeviceMap(*mDeviceMap);
    }
}

void cQVCameraControllerManager::AddController(cIQVCameraGenericController* controller) {
    if (controller == nullptr) {
        return;
    }
    // The controller learns its manager before it is in the list, so it cannot find itself there
    // yet. Appending leaves the current index valid.
    controller->SetManager(this);
    mControllers.emplace_back(controller);
}

void cQVCameraControllerManager::RemoveController(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(mControllers.size())) {
        return;
    }
    const bool wasCurrent = index == mCurrentIndex;
    if (wasCurrent) {
        // Deactivation finds the controller by index, so it must happen before the erase. It also
        // sets the current index to -1, which keeps the adjustment below from applying.
        SetCurrentController(-1);
    }
    // Keeps the controller alive across the erase, which drops the list's reference.
    cKJAutoRefCount<cIQVCameraGenericController> removed(Controller(index));
    removed->SetManager(nullptr);
    mControllers.erase(mControllers.begin() + index);
    // The same controller stays current when one before it goes.
    if (index < mCurrentIndex) {
        // With 2 current and 0 removed, the same controller now sits at 1. No switch takes place,
        // so it is not stopped and started again.
        --mCurrentIndex;
    }
    if (wasCurrent && !mControllers.empty()) {
        SetCurrentController(0);
    }
}

void cQVCameraControllerManager::SetUpdateTarget(nVXSceneGraph::cIViewerRefNode* target) {
    // Stored before the controllers are told, so one that asks the manager for its target
    // meanwhile gets the new node. The loop uses a copy of the list because a controller may
    // change it.
    mUpdateTarget = target;
    const std::vector<cKJAutoRefCount<cIQVCameraGenericController>> controllers = mControllers;
    for (cIQVCameraGenericController* controller : controllers) {
        controller->OnUpdateTargetSet(target);
    }
}

void cQVCameraControllerManager::Update(uint32_t elapsedMilliseconds) {
    const uint32_t elapsed =
        elapsedMilliseconds > kMaxElapsedMilliseconds ? kMaxElapsedMilliseconds : elapsedMilliseconds;
    // Suspending stops only the controller. A step of 250 milliseconds reaches it as 100, so a
    // long pause does not make the camera jump by its full length.
    if (mCurrentIndex >= 0 && !IsSuspended()) {
        cKJAutoRefCount<cIQVCameraGenericController> current(CurrentController());
        if (current != nullptr) {
            current->Update(elapsed, mUpdateTarget);
        }
    }
    // Checked even while suspended, and after the controller's step, so a changed script takes
    // effect from the next update on.
    if (mFileParser != nullptr && mParserState != nullptr && mFileParser->ParseFilesModified()) {
        ReadScript();
    }
}

void cQVCameraControllerManager::Suspend() {
    ++mSuspendCount;
}

void cQVCameraControllerManager::Resume() {
    // A surplus Resume is ignored; it neither wraps the count nor cancels a later Suspend.
    if (mSuspendCount > 0) {
        --mSuspendCount;
    }
}

bool cQVCameraControllerManager::DoMessage(const cVXMessage& message) {
    if (mControllers.empty() || mCurrentIndex < 0 || IsSuspended() || mDeviceMap == nullptr) {
        return false;
    }
    // The map turns the message into requests to the current controller, and its answer is the
    // result.
    return mDeviceMap->DoMessage(message, AsBehavior(CurrentController()));
}

void cQVCameraControllerManager::SetFillColor(uint8_t red, uint8_t green, uint8_t blue) {
    if (mUpdateTarget == nullptr) {
        return;
    }
    nVXSceneGraph::cIViewerRefNodeBase::cClearValues values;
    // Reads the present values first, so that writing them back changes the colour and nothing
    // else.
    mUpdateTarget->ClearValues(&values);
    // The first component is the opacity and the colours follow it. Bytes are scaled to the range
    // 0 to 1, so 255 gives 1.0 and 51 gives 0.2.
    values.color[0] = 1.0f;
    values.color[1] = static_cast<float>(red) / 255.0f;
    values.color[2] = static_cast<float>(green) / 255.0f;
    values.color[3] = static_cast<float>(blue) / 255.0f;
    mUpdateTarget->SetClearValues(values);
}

bool cQVCameraControllerManager::SaveToStream(cIVXOStream& stream) {
    // Goes out before the controller is looked up, so a false result for a missing controller
    // still leaves this byte in the stream.
    stream.SetUint8(kStreamVersion);
    const int32_t index = IndexOfController(kLiveControllerName);
    if (index < 0) {
        return false;
    }
    stream.SetKJCharStr(kLiveControllerName);
    return Controller(index)->SaveToStream(stream);
}

// Reads in the order SaveToStream writes: version, name, state. The name from the stream picks the
// controller, and a failure before the last step leaves all controllers untouched.
bool cQVCameraControllerManager::LoadFromStream(cIVXIStream& stream) {
    uint8_t version = 0;
    if (!stream.GetUint8(version) || version != kStreamVersion) {
        return false;
    }
    cKJString name;
    if (!stream.GetVXStr(name)) {
        return false;
    }
    const int32_t index = IndexOfController(name.ToChar());
    if (index < 0) {
        return false;
    }
    return Controller(index)->LoadFromStream(stream);
}

void cQVCameraControllerManager::AddControllerType(const char* typeName, uint32_t classID) {
    // The names live in the parser state, so they can be added only after Init, and before
    // SetConfigPath if that script is to use them.
    if (mParserState != nullptr) {
        mParserState->AddControllerType(typeName, classID);
    }
}

nVXSceneGraph::cIViewerRefNode* cQVCameraControllerManager::UpdateTarget() const {
    return mUpdateTarget;
}

uint32_t cQVCameraControllerManager::NumControllers() const {
    return static_cast<uint32_t>(mControllers.size());
}

int32_t cQVCameraControllerManager::IndexOfController(const char* name) const {
    const cKJString wanted(name);
    for (int32_t i = 0; i < static_cast<int32_t>(mControllers.size()); ++i) {
        const char* own = Controller(i)->Name();
        const cKJString candidate(own);
        // The sizes are compared first because std::equal gets only the start of the second string
        // and would read past a shorter one. Only the letters A to Z are folded, so "LIVE" finds
        // "Live", while other bytes must match exactly.
        if (candidate.size() == wanted.size() &&
            std::equal(candidate.begin(), candidate.end(), wanted.begin(), [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) ==
                       (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
            })) {
            return i;
        }
    }
    return -1;
}

cIQVCameraGenericController* cQVCameraControllerManager::Controller(int32_t index) const {
    // The index -1 ends here too, which is how CurrentController answers null when nothing is
    // selected.
    if (index < 0 || index >= static_cast<int32_t>(mControllers.size())) {
        return nullptr;
    }
    return mControllers[static_cast<size_t>(index)];
}

cIQVCameraGenericController* cQVCameraControllerManager::CurrentController() const {
    return Controller(mCurrentIndex);
}

int32_t cQVCameraControllerManager::CurrentControllerIndex() const {
    return mCurrentIndex;
}

bool cQVCameraControllerManager::IsSuspended() const {
    return mSuspendCount != 0;
}

cIQVCameraGenericController* cQVCameraControllerManager::LastController() const {
    // This reference is separate from the list's, so the pointer stays valid after that controller
    // has been removed.
    return mLastController;
}

cIVXUnknown* VXCOM_CreatecQVCameraControllerManager() {
    // The cast settles which base the unknown pointer is taken from. No reference is added; that
    // is left to the caller.
    return static_cast<nVXEvent::cIAbstractBehaviorType*>(new cQVCameraControllerManager());
}

uint32_t VXCOM_cQVCameraControllerManagerCLSID() {
    return cQVCameraControllerManager::kCLSID;
}
