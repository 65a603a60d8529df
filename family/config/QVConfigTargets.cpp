/*
 * Changes of watched properties are turned into canvas flags, device flags and scene graph work.
 * RegisterProperties subscribes to the keys of one table, DoMessage matches an incoming message
 * against the same table, and React applies the value. The rest depends on the viewer given to
 * SetViewer: it decides when the censor strategy replaces the display list's own, and it carries
 * the post-processing box. EnablePostProcessing also looks up the material's parameter indices,
 * which the SetCamera methods need before they can write anything.
 */
#include "family/config/QVConfigTargets.h"

#include "event/VXEventHeader.h"
#include "event/VXSharedAttributes.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXVector.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphMeshes.h"
#include "scenegraph/util/KJSceneGraphQueries.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

using tKind = cQVConfigTargets::tKind;
using tCanvasPtr =
    cKJSysServPtr<nVXGraphic4::cICanvas, nVXGraphic4::cICanvas::kIID, nVXGraphic4::cICanvas::kServiceID>;

// Message types of the watched keys. The table below and the switch in React share them: a key
// added to the table without a case of its own lands in React's default branch.
constexpr uint32_t kKivoInBackground = 0x8BF4A270;
constexpr uint32_t kSleepInBackground = 0x2D5CB621;
constexpr uint32_t kDeviceVsynch = 0x0D5CB601;
constexpr uint32_t kEnablePostProcessing = 0x2C9E897C;
constexpr uint32_t kAntialiasingSupport = 0x2E11246E;
constexpr uint32_t kAntialiasingQuality = 0x0BD690A9;
constexpr uint32_t kDynamicRenderStrategy = 0x4BF1912A;
constexpr uint32_t kNhoodWaterReflection = 0xED2B6003;
constexpr uint32_t kReflectionWithExtraViewer = 0xCDD2E813;
constexpr uint32_t kUseTurboRect = 0x0DCAEB0A;
constexpr uint32_t kDebugRenderRes = 0x8DD863BC;

// Defaults are floats for all kinds: nonzero means true for a bool, and an unsigned number is
// cast. The array size is kWatchedCount, so a new row needs a higher count, while a count above
// the number of rows would leave zeroed rows with a null key. Row order does not matter, since
// messages are found by searching.
constexpr cQVConfigTargets::tWatched kWatched[cQVConfigTargets::kWatchedCount] = {
    {"kivoInBackground", kKivoInBackground, tKind::kBool, 0.0f},
    {"sleepInBackground", kSleepInBackground, tKind::kBool, 1.0f},
    {"deviceVsynch", kDeviceVsynch, tKind::kBool, 1.0f},
    {"enablePostProcessing", kEnablePostProcessing, tKind::kBool, 0.0f},
    {"antialiasingSupport", kAntialiasingSupport, tKind::kUint32, 1.0f},
    {"antialiasingQuality", kAntialiasingQuality, tKind::kUint32, 0.0f},
    {"dynamicRenderStrategy", kDynamicRenderStrategy, tKind::kUint32, 0.0f},
    {"nhoodWaterReflection", kNhoodWaterReflection, tKind::kBool, 0.0f},
    {"reflectionWithExtraViewer", kReflectionWithExtraViewer, tKind::kBool, 0.0f},
    {"useTurboRect", kUseTurboRect, tKind::kBool, 0.0f},
    {"debugRenderRes", kDebugRenderRes, tKind::kFloat, 1.0f},
};

// The effect's box, drawn around the viewer.
const nVXCompGeom::cPoint kBoxMinimum(-10.0f, -10.0f, -10.0f);
const nVXCompGeom::cPoint kBoxMaximum(10.0f, 10.0f, 10.0f);
constexpr const char* kSubset = "subset0";

constexpr uint32_t kShapeRefNodeCLSID = 0x65245517;
constexpr uint32_t kShapeCLSID = 0xFC6EB1F7;

// Looked up anew on each call and not kept; null when the framework or the service is missing,
// which the callers test.
cKJAutoRefCount<cIVXPropertyManager> PropertyManager() {
    cKJAutoRefCount<cIVXPropertyManager> manager;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cVXPropertyManager::kServiceID, cIVXPropertyManager::kIID,
                                    manager.AsPPVoidParam());
    }
    return manager;
}

// Reads the flags, changes one bit and writes them back, so the other bits survive: flags 0x5 with
// bit 0x4 switched off become 0x1. Without a canvas nothing happens.
void SetCanvasFlag(uint32_t bit, bool on) {
    const tCanvasPtr canvas;
    if (!canvas) {
        return;
    }
    const uint32_t flags = canvas->ConfigFlags();
    canvas->SetConfigFlags(on ? flags | bit : flags & ~bit);
}

// The value of a bool key, or false with `known` cleared when the value is of another type.
bool BoolValue(const cIVXAny* value, bool& known) {
    // The type is compared first because the static_cast below checks nothing. `known` lets the
    // caller tell a stored false from a value it could not read.
    known = value != nullptr && value->TypeID() == AnyBoolean::kTypeID;
    return known && static_cast<const AnyBoolean*>(value)->Get();
}

// Null when the component system is missing or supplies no object; callers have to test the
// result.
template <class Object> cKJAutoRefCount<Object> Create(uint32_t clsid) {
    cKJAutoRefCount<Object> made;
    cIVXCOM* com = VXCOM();
    if (com != nullptr) {
        com->GetClassObject(clsid, Object::kIID, made.AsPPVoidParam());
    }
    return made;
}

} // namespace

cQVConfigTargets::~cQVConfigTargets() {
    mSavedStrategy = nullptr;
    mCensorStrategy = nullptr;
}

// Only the message target interface is answered here and the rest is left to the base. The
// reference added belongs to the caller, who has to release it.
bool cQVConfigTargets::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXMessageTarget2::kIID) {
        *out = static_cast<cIVXMessageTarget2*>(this);
        AddRef();
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

// Both bases are served by the single count in cKJUnknown, so a reference taken through either
// interface keeps the same object alive.
uint32_t cQVConfigTargets::AddRef() {
    return cKJUnknown::AddRef();
}

uint32_t cQVConfigTargets::Release() {
    return cKJUnknown::Release();
}

// Nothing is subscribed here; messages start only with RegisterProperties.
bool cQVConfigTargets::Init() {
    return true;
}

bool cQVConfigTargets::Shutdown() {
    // A message that still arrives before the unsubscribing finds a null strategy, which
    // InitSurfaces tolerates. The display list gets its own strategy back through
    // SetViewer(nullptr), not here.
    mCensorStrategy = nullptr;
    UnregisterProperties();
    return true;
}

void cQVConfigTargets::RegisterProperties() {
    // Keeps a repeated call from subscribing to the same keys again; UnregisterProperties reopens
    // the way.
    if (mRegistered) {
        return;
    }
    mRegistered = true;
    cKJAutoRefCount<cIVXPropertyManager> manager = PropertyManager();
    if (manager == nullptr) {
        return;
    }
    auto* target = static_cast<cIVXMessageTarget2*>(this);
    for (const tWatched& watched : kWatched) {
        const tVXPropertyKeyStringTraits::tKey key(watched.key);
        // The fallback is built in the type that React expects for the key. Since a key keeps the
        // type it was first stored with, a wrong kind in the table would make React ignore the
        // value: "debugRenderRes", for example, is offered as AnyFloat32 with 1.0.
        switch (watched.kind) {
        case tKind::kBool: {
            const AnyBoolean fallback(watched.defaultValue != 0.0f);
            manager->AddNotification(target, watched.messageType, key, &fallback);
            break;
        }
        case tKind::kUint32: {
            const AnyUint32 fallback(static_cast<uint32_t>(watched.defaultValue));
            manager->AddNotification(target, watched.messageType, key, &fallback);
            break;
        }
        case tKind::kFloat: {
            const AnyFloat32 fallback(watched.defaultValue);
            manager->AddNotification(target, watched.messageType, key, &fallback);
            break;
        }
        }
    }
}

void cQVConfigTargets::UnregisterProperties() {
    if (cKJAutoRefCount<cIVXPropertyManager> manager = PropertyManager(); manager != nullptr) {
        // One call drops all subscriptions of this target, so the table need not be walked again.
        manager->RemoveAllNotifications(static_cast<cIVXMessageTarget2*>(this));
    }
    mRegistered = false;
}

// True only for a message whose type is in the table. Null, a message without the standard
// interface and a foreign type all give false and change nothing.
bool cQVConfigTargets::DoMessage(cIVXMessage2* message) {
    if (message == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (!message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()) ||
        standard == nullptr) {
        return false;
    }
    const uint32_t type = standard->GetType();
    for (const tWatched& watched : kWatched) {
        if (watched.messageType == type) {
            // A message may come without data, and React then gets null. The cast assumes that the
            // second data slot of a watched message type holds a cIVXAny.
            const auto* value =
                standard->GetHasData2() ? static_cast<const cIVXAny*>(standard->GetVoid2()) : nullptr;
            React(type, value);
            return true;
        }
    }
    return false;
}

void cQVConfigTargets::React(uint32_t messageType, const cIVXAny* value) {
    // A key first stored with another type keeps it; its value is then not read as the expected type.
    bool known = false;
    switch (messageType) {
    case kKivoInBackground: {
        const bool on = BoolValue(value, known);
        if (known) {
            SetCanvasFlag(kCanvasRunInBackground, on);
        }
        return;
    }
    case kSleepInBackground: {
        const bool on = BoolValue(value, known);
        if (known) {
            SetCanvasFlag(kCanvasSleepInBackground, on);
        }
        return;
    }
    case kDeviceVsynch: {
        const bool on = BoolValue(value, known);
        if (known) {
            nKJGraphic4::CurrentDeviceSetConfigFlags(kDeviceWaitForVSync, on);
        }
        return;
    }
    case kEnablePostProcessing: {
        // Stands before the type check, so the surfaces are set up anew even when the value turns
        // out unreadable and the effect is left as it is.
        InitSurfaces();
        const bool on = BoolValue(value, known);
        if (!known) {
            return;
        }
        if (on) {
            EnablePostProcessing();
        } else {
            DisablePostProcessing();
        }
        return;
    }
    case kDynamicRenderStrategy: {
        if (value != nullptr && value->TypeID() == AnyUint32::kTypeID) {
            // Only strategy 1 sets the flag; 0 and 2 both clear it. A value of another type leaves
            // the flag alone.
            const bool copy = static_cast<const AnyUint32*>(value)->Get() == 1;
            nKJGraphic4::CurrentDeviceSetConfigFlags(kDeviceCopySwapEffect, copy);
        }
        InitSurfaces();
        return;
    }
    case kReflectionWithExtraViewer: {
        const bool on = BoolValue(value, known);
        nVXSceneGraph::cIMaterialParser* parser = nKJSceneGraph::MaterialParser();
        if (known && parser != nullptr) {
            // No material name: the override holds for every material.
            parser->SetMaterialParameterOverride(nullptr, "mirrorReflectionsEnabled", on ? "true" : "false");
        }
        InitSurfaces();
        return;
    }
    default:
        // For the antialiasing keys, "nhoodWaterReflection", "useTurboRect" and "debugRenderRes"
        // the message is only a signal: the value is not read here.
        InitSurfaces();
        return;
    }
}

void cQVConfigTargets::SetViewer(nVXSceneGraph::cIViewerRefNode* viewer) {
    if (viewer == nullptr) {
        // Has to run while mViewer is still set, because RemoveRenderStrategy returns at once
        // without a viewer and the censor strategy would stay installed.
        RemoveRenderStrategy();
        mViewer = nullptr;
        return;
    }
    // The strategy kept is the display list's own only while the censor strategy is not installed:
    // installing it again over itself would keep the censor strategy as the one to give back.
    if (mViewer != nullptr) {
        RemoveRenderStrategy();
    }
    mViewer = viewer;
    AddRenderStrategy();
}

nVXSceneGraph::cIDisplayListRenderStrategy* cQVConfigTargets::GetCensorRenderStrategy() {
    return mCensorStrategy;
}

// Answers false and leaves the three outputs untouched.
bool cQVConfigTargets::GetReflectionTexture(uint32_t*, cKJSize*, cKJRect*) {
    return false;
}

void cQVConfigTargets::InitSurfaces() {
    if (mCensorStrategy != nullptr) {
        mCensorStrategy->InitSurfaces();
    }
}

// The censor strategy is made once and reused for later viewers. Steps 4 and 5 cannot be swapped:
// once SetRenderStrategy has run, the list no longer reports its own strategy, and
// RemoveRenderStrategy would have the censor strategy to give back.
void cQVConfigTargets::AddRenderStrategy() {
    // 1.
    if (mCensorStrategy == nullptr) {
        mCensorStrategy = Create<cIQVCensorRenderStrategy>(cIQVCensorRenderStrategy::kCLSID);
    }
    // 2.
    if (mCensorStrategy == nullptr) {
        return;
    }
    // 3.
    mCensorStrategy->InitSurfaces();
    nVXSceneGraph::cIDisplayList* list = nKJSceneGraph::DisplayList();
    // Without a display list nothing is saved or installed, so a later RemoveRenderStrategy has
    // nothing to undo.
    if (list == nullptr) {
        return;
    }
    // 4.
    mSavedStrategy = list->RenderStrategy();
    // 5.
    list->SetRenderStrategy(mCensorStrategy);
}

void cQVConfigTargets::RemoveRenderStrategy() {
    // A null saved strategy means that nothing is there to give back, so a second call in a row
    // does nothing.
    if (mViewer == nullptr || mSavedStrategy == nullptr) {
        return;
    }
    if (nVXSceneGraph::cIDisplayList* list = nKJSceneGraph::DisplayList()) {
        list->SetRenderStrategy(mSavedStrategy);
    }
    // Cleared even when the display list is gone, so that the next AddRenderStrategy starts from a
    // fresh state.
    mSavedStrategy = nullptr;
}

// The node is searched by its tag below the viewer each time and not remembered, so the scene
// graph itself records whether the effect is on. Null means off, or no viewer.
cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> cQVConfigTargets::FindPostProcessingNode() const {
    cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> node;
    if (mViewer != nullptr) {
        nKJSceneGraph::FindTagInBranch(kPostProcessingTag, mViewer, -1, nVXSceneGraph::cIShapeRefNode::kIID,
                                       node.AsPPVoidParam());
    }
    return node;
}

// A node already present ends the call, so switching on twice does not add a second box. Returning
// after step 3 leaves the box attached with the parameter indices as they were.
void cQVConfigTargets::EnablePostProcessing() {
    // 1. and 2.
    if (mViewer == nullptr || FindPostProcessingNode() != nullptr) {
        return;
    }
    // 3.
    cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> node =
        Create<nVXSceneGraph::cIShapeRefNode>(kShapeRefNodeCLSID);
    cKJAutoRefCount<nVXSceneGraph::cIShape> shape = Create<nVXSceneGraph::cIShape>(kShapeCLSID);
    // Both objects are tested before the tree is touched, so a failed creation leaves the viewer
    // without a half-built child.
    if (node == nullptr || shape == nullptr) {
        return;
    }
    mViewer->AddChild(node);
    // The tag is what DisablePostProcessing and WriteParameter later find the node by.
    nKJSceneGraph::SetTag(node, kPostProcessingTag);
    // 4.
    node->AddShape(shape);
    // 5.
    cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> box =
        nKJSceneGraph::BuildBoxMesh(kBoxMinimum, kBoxMaximum);
    shape->AddGeometry(box, 0);
    // 6.
    shape->SetMaterialBinding(kPostProcessingMaterial, kSubset);
    // 7.
    nVXSceneGraph::cIShape::tSubsetBindingSequence bindings = shape->SubsetBindings(nullptr);
    nVXSceneGraph::cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    // The binding made in step 6 is read back here, because its material handle leads to the
    // attribute information.
    if (bindings.AtEnd() || materials == nullptr) {
        return;
    }
    const nVXSceneGraph::cIMaterialManager::tMaterialInfoRecord info =
        materials->MaterialInfoFromHandle(bindings.Current().materialHandle);
    if (info.attributes == nullptr || info.attributes->Empty()) {
        return;
    }
    // Each parameter is looked up by name and type, and its position goes into the index that the
    // matching setter uses. The byte size is a second check: "cameraVignette" has to occupy three
    // floats, 12 bytes. A parameter that is absent or of another size leaves its index unchanged.
    const struct {
        const char* name;
        uint32_t typeID;
        uint32_t size;
        int32_t* index;
    } parameters[] = {
        {"cameraBloom", nVXEvent::cVector4fEvent::kTypeID, 4 * sizeof(float), &mBloomIndex},
        {"cameraVignette", nVXEvent::cVector3fEvent::kTypeID, 3 * sizeof(float), &mVignetteIndex},
        {"camerafilmgrain", nVXEvent::cScalarEventFloat::kTypeID, sizeof(float), &mFilmGrainIndex},
        {"cameraletterbox", nVXEvent::cScalarEventFloat::kTypeID, sizeof(float), &mLetterBoxIndex},
    };
    for (const auto& parameter : parameters) {
        const nVXSceneGraph::tMaterialAttributeInfo found =
            info.attributes->MaterialAttributeInfo(parameter.name, parameter.typeID);
        if (found.name != nullptr && found.memberDataSize == parameter.size) {
            *parameter.index = static_cast<int32_t>(found.index);
        }
    }
}

void cQVConfigTargets::DisablePostProcessing() {
    // 1.
    if (mViewer == nullptr) {
        return;
    }
    // 2.
    if (cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> node = FindPostProcessingNode(); node != nullptr) {
        // `node` holds its own reference, so the object outlives its removal from the parent until
        // this block ends.
        if (nVXSceneGraph::cICompositionTreeNode* parent = node->Parent()) {
            parent->RemoveChild(node);
        }
    }
    // 3.
    if (nVXSceneGraph::cIMaterialManager* materials = nKJSceneGraph::MaterialManager()) {
        // Runs even when no node was found. The parameter indices are kept, but without a node
        // WriteParameter has nothing to write to.
        materials->DestroyShaders(kPostProcessingMaterial, 0);
    }
}

// The common gate of the four setters: without a viewer, a known index or the tagged node the
// value is dropped, not stored for later. The index is tested before the cast, since -1 would
// become 4294967295.
void cQVConfigTargets::WriteParameter(uint32_t attribute, int32_t index,
                                      const nVXEvent::cIEventHeader& body) {
    if (mViewer == nullptr || index < 0) {
        return;
    }
    if (cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> node = FindPostProcessingNode(); node != nullptr) {
        node->WriteAttribute(attribute, static_cast<uint32_t>(index), body);
    }
}

// The attribute and the event type have to agree with the type looked up in EnablePostProcessing:
// four floats here, three for the vignette, one for each of the last two.
void cQVConfigTargets::SetCameraBloom(float x, float y, float z, float w) {
    WriteParameter(nVXEvent::nAttributes::kMaterialFloat4.id, mBloomIndex,
                   nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(x, y, z, w)));
}

void cQVConfigTargets::SetCameraVignette(float x, float y, float z) {
    WriteParameter(nVXEvent::nAttributes::kMaterialFloat3.id, mVignetteIndex,
                   nVXEvent::cVector3fEvent(nVXNumerics::cVector3f(x, y, z)));
}

void cQVConfigTargets::SetCameraFilmGrain(float grain) {
    WriteParameter(nVXEvent::nAttributes::kMaterialFloat1.id, mFilmGrainIndex,
                   nVXEvent::cScalarEventFloat(grain));
}

void cQVConfigTargets::SetCameraLetterBox(float letterBox) {
    // Film grain uses the same one-float attribute; only the index tells the two parameters apart.
    WriteParameter(nVXEvent::nAttributes::kMaterialFloat1.id, mLetterBoxIndex,
                   nVXEvent::cScalarEventFloat(letterBox));
}

// Points at the constant table itself, which lives as long as the program. It has no end marker,
// so a caller has to stop after kWatchedCount rows.
const cQVConfigTargets::tWatched* cQVConfigTargets::Watched() {
    return kWatched;
}
