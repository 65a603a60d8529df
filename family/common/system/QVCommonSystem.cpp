/*
 * Starts and stops the common system's managers and answers queries about them. Init registers the
 * texture-recipe class with the scene graph, makes the managers and, when there is an effects
 * manager, feeds it through SetUpEffects and joins the tick list. A tick then copies two
 * properties into the switches that the effect colliders read. Shutdown undoes this, leaving the
 * tick list before it drops the managers. The remaining methods derive texture keys from a scene
 * branch and hand out ids.
 */
#include "family/common/system/QVCommonSystem.h"

#include <string>
#include <vector>

#include "family/cameras/QVTextureRecipeImageData.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVDataImporterExporter.h"
#include "family/common/system/internal/QVEffectsColliders.h"
#include "family/config/QVPropertyCommands.h"
#include "files/KJFile.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistDBSegment.h"
#include "resdb/VXPersistResource.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphTextureHints.h"
#include "system/KJStd.h"
#include "text/KJString.h"
#include "text/VXAny.h"

namespace {

// "Effects/" under the game's "Res/" folder, and "config.pfx" inside it.
constexpr uint32_t kEffectsDir = 0xEC9F78AA;
constexpr uint32_t kEffectsConfigFile = 0xAC9F786B;

// Clears `held` first, so that no earlier manager survives a failed lookup. A manager that was
// made stays held whatever its Init does.
template <typename I> void StartManager(cKJAutoRefCount<I>& held, uint32_t clsid) {
    held = nullptr;
    cIVXCOM* com = VXCOM();
    if (com != nullptr && com->GetClassObject(clsid, I::kIID, held.AsPPVoidParam()) && held != nullptr) {
        held->Init();
    }
}

// Shutdown runs while the reference is still held; the null afterwards makes a second call do
// nothing.
template <typename I> void StopManager(cKJAutoRefCount<I>& held) {
    if (held != nullptr) {
        held->Shutdown();
        held = nullptr;
    }
}

// One id can give several paths. They are not checked for existence here, so SetUpEffects tests
// those it gets.
std::vector<cKJString> Paths(uint32_t id) {
    std::vector<cKJString> paths;
    QV::DirList(id, &paths, true, false);
    return paths;
}

} // namespace

VXCOM_DEFINE_FACTORY_PAIR(cQVCommonSystem, cIVXSystemService, cQVCommonSystem::kCLSID)

cQVCommonSystem::cQVCommonSystem() : cKJSystemService(kServiceID, kPriority) {
    // Without a framework the handle stays null, and OnTick then leaves the collision switches
    // alone.
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cVXPropertyManager::kServiceID, cIVXPropertyManager::kIID,
                                    mPropertyManager.AsPPVoidParam());
    }
}

cQVCommonSystem::~cQVCommonSystem() = default;

bool cQVCommonSystem::QueryInterface(uint32_t iid, void** out) {
    // A null `out` goes on to the base like a foreign id. A match takes a reference that the
    // caller has to release.
    if (out != nullptr && iid == cIQVCommonSystem::kIID) {
        *out = static_cast<cIQVCommonSystem*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cQVCommonSystem::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cQVCommonSystem::Release() {
    return cKJSystemService::Release();
}

bool cQVCommonSystem::Init() {
    if (!cKJSystemService::Init()) {
        return false;
    }
    cIVXFrameWork* framework = KJGetFramework();
    {
        // Texture-recipe images are read and written by the scene graph's factory.
        cKJAutoRefCount<nVXSceneGraph::cISceneGraphSystem> sceneGraph;
        // The local reference to the scene graph ends with this block, once the class is
        // registered with the factory.
        if (framework != nullptr &&
            framework->GetSystemService(nVXSceneGraph::cISceneGraphSystem::kServiceID,
                                        nVXSceneGraph::cISceneGraphSystem::kIID,
                                        sceneGraph.AsPPVoidParam()) &&
            sceneGraph != nullptr) {
            if (nVXSceneGraph::cISceneGraphFactory* factory = sceneGraph->SceneGraphFactory()) {
                factory->RegisterAsObjectFactory(VXCOM_cQVTextureRecipeImageDataCLSID());
            }
        }
    }
    StartManager(mCameraControllerManager, 0x6AFA13BE);
    // StartManager does not fit here: SetUpEffects calls the manager's Init itself, as the first
    // step of a longer sequence.
    mEffectsManager = nullptr;
    cIVXCOM* com = VXCOM();
    if (com != nullptr &&
        com->GetClassObject(cIQVEffectsManager::kCLSID, cIQVEffectsManager::kIID,
                            mEffectsManager.AsPPVoidParam()) &&
        mEffectsManager != nullptr) {
        SetUpEffects();
        // The collision switches are read on every tick, which only matters while colliders exist.
        if (!mTicked && framework != nullptr && framework->AddToTick(this)) {
            // Set only after AddToTick succeeds, so Shutdown removes just what was added and a
            // repeated Init does not join twice.
            mTicked = true;
        }
    }
    StartManager(mRenderTargetTextureManager, 0xED0E4590);
    return true;
}

// Needs a non-null mEffectsManager, which Init checks before the call.
void cQVCommonSystem::SetUpEffects() {
    cIQVEffectsManager* manager = mEffectsManager;
    manager->Init();

    bool binaryLoaded = false;
    // The first folder that holds the package decides. If reading it fails, the break still ends
    // the search and binaryLoaded stays false; folders without the file are passed over.
    for (const cKJString& folder : Paths(kEffectsDir)) {
        cKJString path(folder);
        // The count is the literal's length without its terminator (15 here, 7 for "main.fx"
        // below) and must change with the text.
        path.Append("effects.package", 15);
        if (!cKJFile::FileExists(path)) {
            continue;
        }
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        binaryLoaded = QVCreatePackedSegmentAbsolute(segment.AsPPTypeParam(), path.ToChar());
        if (!binaryLoaded) {
            cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                .LogSprintf("QVCommon", 2, "Could not read binary effects from '%s'!\n", path.ToChar());
        }
        break;
    }
    // Also reached when no folder has a package, so the manager is told false in that case.
    manager->SetBinaryEffects(0, binaryLoaded);

    // Unlike the package search, this does not stop at the first hit: each config file that exists
    // is loaded, in path order.
    for (const cKJString& path : Paths(kEffectsConfigFile)) {
        if (cKJFile::FileExists(path)) {
            manager->LoadEffects(path.ToChar(), nullptr);
        }
    }
    cKJString mainPath;
    KJ::PDir(mainPath);
    mainPath.Append("main.fx", 7);
    manager->LoadEffects(nullptr, mainPath.ToChar());

    nQVEffectsColliders::RegisterAll(manager);
    if (nVXCommandParser::cIBaseParser* parser = manager->CommandParser()) {
        QVRegisterPropertyCommands(parser);
    }
}

bool cQVCommonSystem::Shutdown() {
    // When the base refuses, the managers and the tick entry stay as they are.
    if (!cKJSystemService::Shutdown()) {
        return false;
    }
    if (mTicked) {
        if (cIVXFrameWork* framework = KJGetFramework()) {
            framework->RemoveFromTick(this);
        }
        mTicked = false;
    }
    StopManager(mCameraControllerManager);
    StopManager(mEffectsManager);
    StopManager(mRenderTargetTextureManager);
    mPropertyManager = nullptr;
    return true;
}

bool cQVCommonSystem::OnTick(uint32_t) {
    cIVXPropertySetString* properties =
        mPropertyManager != nullptr ? mPropertyManager->AsPropertySet() : nullptr;
    if (properties == nullptr) {
        return true;
    }
    // A property that is not set leaves its switch as it is.
    AnyBoolean floors(nQVEffectsColliders::FloorCollisions());
    AnyBoolean walls(nQVEffectsColliders::WallCollisions());
    properties->Value(cIVXPropertySetString::tKey("floorCollisions"), &floors);
    properties->Value(cIVXPropertySetString::tKey("wallCollisions"), &walls);
    // Written back even when nothing changed; the colliders see the values at their next test.
    nQVEffectsColliders::SetCollisions(floors.Get(), walls.Get());
    return true;
}

cIQVCameraControllerManager* cQVCommonSystem::CameraControllerManager() {
    return mCameraControllerManager;
}

cIQVEffectsManager* cQVCommonSystem::EffectsManager() {
    return mEffectsManager;
}

cIQVRenderTargetTextureManager* cQVCommonSystem::RenderTargetTextureManager() {
    return mRenderTargetTextureManager;
}

bool cQVCommonSystem::GetDependentResourceKeyList(cIVXPersistResource* resource,
                                                  cVXPersistResourceKeyList& keys) {
    if (resource == nullptr) {
        return false;
    }
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> node;
    if (!resource->QueryInterface(nVXSceneGraph::cICompositionTreeNode::kIID, node.AsPPVoidParam()) ||
        node == nullptr) {
        return false;
    }
    std::vector<nKJSceneGraph::cStringHandleRef> names;
    nKJSceneGraph::TextureResourceNamesHintForShapesInBranch(&names, node);
    if (names.empty()) {
        return false;
    }
    keys.reserve(keys.size() + names.size());
    std::string name;
    for (const nKJSceneGraph::cStringHandleRef& texture : names) {
        // A texture named "brick" gives "brick_txtr". The assign starts the reused string afresh
        // for each texture.
        name.assign(texture.String());
        name.append("_txtr");
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), 0, nullptr);
        keys.push_back(key);
    }
    return true;
}

uint32_t cQVCommonSystem::GetNextID() {
    // The counter starts at 1, so the first call returns 2. After 0xFFFFFFFF the increment wraps
    // to 0, and 0 then sticks, so the sequence never starts over and repeats ids.
    if (mNextID != 0) {
        ++mNextID;
    }
    return mNextID;
}

bool cQVCommonSystem::IsValidID(uint32_t id) {
    return id != 0 && id < mNextID;
}

uint32_t cQVCommonSystem::GetSkuNumber() {
    return 1;
}
