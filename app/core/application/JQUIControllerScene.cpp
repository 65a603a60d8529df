/*
 * Builds the preview scene, points its camera and takes everything down again. SetupScene starts
 * with ShutdownScene, then makes the root, the object root and the camera, loads the stage and
 * collects its shape references. The camera takes its transform either from a tagged node of the
 * stage or from mOrbit, as mOrbitCameraOn decides. The slot that turns the character is looked up
 * in the stage at each use. Missing nodes are tested for and skipped, so without a stage
 * SetLookatTarget and the slot calls have no effect.
 */
#include "app/core/application/JQUIController.h"

#include <fstream>
#include <string>

#include "anim/runtime/VXAnimManager.h"
#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXChoreoQueue.h"
#include "app/core/application/JQToolTipManager.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVAppCommon.h"
#include "family/config/QVConfigurationChangeManager.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"
#include "text/KJString.h"

// The preview scene and its camera: building and tearing down the scene, the stage's shape references, the
// camera's framing and field of view, the orbit camera and the turning of the character's slot.
namespace nPendra {
namespace {

using tResourceManager = cKJSysServPtr<cIVXPersistResourceManager, 0x656B8EFC, 0x056B906E>;
using tAnimSystem = cKJSysServPtr<nVXSceneDBAnim::cISceneDBAnimSystem, 0xFAFEED6C, 0xBAFEED76>;
using tBinCatalog = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                  nQVMKRCore::cQVBinCatalog::kServiceID>;

constexpr uint32_t kSceneNodeCLSID = 0x25232B11;
constexpr uint32_t kTransformNodeCLSID = 0x65246462;
constexpr uint32_t kViewerCLSID = 0xDCA76DBB;
constexpr uint32_t kResourceNodeType = 0xE519C933;
constexpr uint32_t kCompositionTreeIID = 0x4512DD13;
constexpr uint32_t kAnimManagerIID = 0x3AFEEF61;
constexpr uint32_t kGameDataRoot = 0x4BCFCE5E;
constexpr uint32_t kToolTipFont = 0xA85F1A83;
constexpr uint32_t kToolTipFallbackFont = 0x68963C4C;
constexpr uint32_t kClearTarget = 2;
constexpr float kNearClip = 0.5F;
constexpr float kFarClip = 100.0F;
// Shared by ReadCameraFOV and PrepareSceneForDialog, so that both give the view the same
// off-centre framing.
constexpr float kCentreX = -0.34F;
constexpr float kHeadRaise = 0.07F;
// Tag look-ups do not descend into child nodes with this mask bit set.
constexpr uint32_t kTagStopBit = 14;
constexpr const char* kStageName = "vantu_cres";
constexpr const char* kSlotTag = "slot_vantu_0";
constexpr const char* kObjectRootTag = "ObjectRoot";
constexpr const char* kMannequinTone = "b9a94827-7544-450c-a8f4-6f643ae89a71";

// The result is empty when VXCOM gives null or the object cannot be made, so callers test it
// before use. The default iid keeps the interface asked for in step with the pointer type.
template <class I> cKJAutoRefCount<I> Make(uint32_t clsid, uint32_t iid = I::kIID) {
    cKJAutoRefCount<I> object;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, iid, object.AsPPVoidParam());
    }
    return object;
}

nVXSceneDBAnim::cIAnimManagerFull* SceneAnimManager(nVXSceneGraph::cISceneNode* scene) {
    cKJAutoRefCount<nVXSceneDBAnim::cIAnimManagerFull> manager;
    if (scene == nullptr || !scene->QIExtension(kAnimManagerIID, manager.AsPPVoidParam(), nullptr)) {
        return nullptr;
    }
    // The scene's extension chain keeps it.
    return manager;
}

void ShutDownQueue(nVXSceneGraph::cIObjectGraphNode* node) {
    if (nVXSceneDBAnim::cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(node)) {
        queue->Shutdown(true);
    }
}

// Removes every child of the node, each after its choreography queue has been shut down. The children
// are taken from a copy of the list: shutting a queue down may change the tree.
void RemoveChildrenShuttingDown(nVXSceneGraph::cICompositionTreeNode* node) {
    std::vector<cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode>> children;
    for (nVXSceneGraph::cICompositionTreeNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        children.emplace_back(child);
    }
    for (const auto& child : children) {
        ShutDownQueue(child);
        // Shutting the queue down may already have detached or moved the child, so only one still
        // under this node is removed.
        if (child->Parent() == node) {
            node->RemoveChild(child);
        }
    }
}

std::string FirstLine(const std::string& path, bool* exists) {
    std::ifstream file(path);
    *exists = file.is_open();
    std::string line;
    // A file that cannot be opened and one without a line both give 40.0; only the exists flag
    // tells them apart.
    if (!*exists || !std::getline(file, line)) {
        return "40.0";
    }
    return line;
}

} // namespace

cQVLID cJQUIController::InitialMannequinTone() {
    cQVLID tone;
    tone.FromString(kMannequinTone);
    return tone;
}

// Walks the branch depth first and appends a node before its children, so the list follows the
// order of the tree. A node without the shape interface adds nothing, but its children are still
// searched. The list is never cleared here; SetupScene empties it before the walk.
void cJQUIController::FindSceneShapeRefs(nVXSceneGraph::cICompositionTreeNode* node, tStageShapeRefs& list) {
    if (node == nullptr) {
        return;
    }
    cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> shapes;
    if (node->QueryInterface(nVXSceneGraph::cIShapeRefNode::kIID, shapes.AsPPVoidParam()) &&
        shapes != nullptr) {
        tStageShapeRef found;
        found.node = shapes;
        for (auto each = shapes->Shapes(); !each.AtEnd(); each.Next()) {
            found.shapes.emplace_back(each.Current());
        }
        list.push_back(std::move(found));
    }
    for (nVXSceneGraph::cICompositionTreeNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        FindSceneShapeRefs(child, list);
    }
}

void cJQUIController::SetupScene() {
    ShutdownScene();
    LoadImageGenCache();
    tBinCatalog bins;
    if (bins != nullptr) {
        nQVMKRCore::tBinList sorted;
        bins->GetSortedBins(sorted);
        for (const auto& bin : sorted) {
            GetBinFragments(bin->GetKey());
        }
    }
    // Made once and kept: ShutdownScene leaves it alone, so a second set-up reuses it. Init gets a
    // null font when neither the first font nor the fallback is found.
    if (mToolTipManager == nullptr) {
        mToolTipManager = new cJQToolTipManager();
        cIVXFont* font = nullptr;
        if (cIVXWinCtrlMgr* controls = KJ::WCM()) {
            font = controls->SystemFont(kToolTipFont);
            if (font == nullptr) {
                font = controls->SystemFont(kToolTipFallbackFont);
            }
        }
        mToolTipManager->Init(font, 4, 2);
    }
    mSceneRoot = Make<nVXSceneGraph::cISceneNode>(kSceneNodeCLSID);
    mObjectRoot = Make<nVXSceneGraph::cITransformNode>(kTransformNodeCLSID);
    if (mObjectRoot != nullptr) {
        nKJSceneGraph::SetTag(mObjectRoot, kObjectRootTag);
    }
    mCamera = Make<nVXSceneGraph::cIViewerRefNode>(kViewerCLSID);
    if (mCamera != nullptr) {
        mCamera->SetNumberOfViews(1);
        // The present clear values are fetched before the flags are changed, so the other values
        // go back as they were.
        nVXSceneGraph::cIViewerRefNodeBase::cClearValues clear;
        mCamera->ClearValues(&clear);
        clear.flags = kClearTarget;
        mCamera->SetClearValues(clear);
        mCamera->SetNearFarClipPlanes(0, kNearClip, kFarClip);
        if (mSceneRoot != nullptr) {
            mSceneRoot->AddChild(mCamera);
        }
        if (mConfigurationChangeManager != nullptr) {
            mConfigurationChangeManager->SetViewer(mCamera);
        }
    }
    cVXPersistResourceKey key;
    tResourceManager resources;
    // The key must be filled from the stage's name before the resource is asked for, and the order
    // of the conditions ensures it. On failure mStage stays null and the steps below skip the
    // stage.
    if (resources != nullptr &&
        nKJSceneGraph::CreateKeyFromName(&key, kStageName, kResourceNodeType, nullptr)) {
        resources->GetResource(key, kCompositionTreeIID, mStage.AsPPVoidParam(), 0, nullptr);
    }
    if (mStage != nullptr) {
        if (mSceneRoot != nullptr) {
            mSceneRoot->AddChild(mStage);
        }
        mStageShapeRefs.clear();
        FindSceneShapeRefs(mStage, mStageShapeRefs);
    }
    // Has to follow the loading of the stage, because the camera's position is taken from a tagged
    // node inside it.
    SetLookatTarget(8, 2, 8);
    ReadCameraFOV();
    SetLightingState(false);
}

// Can be called with no scene built: the pool and the shape list are emptied and the references
// are simply null again. With a scene, the viewer is withdrawn from the configuration manager
// before the camera is released, and the choreography queues are shut down while the animation
// manager still runs. The manager itself goes last, just before the nodes.
void cJQUIController::ShutdownScene() {
    mRenderTargetPool.ReleaseAll();
    mStageShapeRefs.clear();
    if (mSceneRoot != nullptr) {
        if (mConfigurationChangeManager != nullptr) {
            mConfigurationChangeManager->SetViewer(nullptr);
        }
        tAnimSystem animation;
        // Held across the steps: the manager leaves the scene's extension chain when it shuts down.
        cKJAutoRefCount<nVXSceneDBAnim::cIAnimManagerFull> manager(SceneAnimManager(mSceneRoot));
        if (mObjectRoot != nullptr) {
            RemoveChildrenShuttingDown(mObjectRoot);
            // The root's own queue follows those of its children. It is put on the manager's
            // removal list and the list is processed at once, since the manager is shut down a few
            // lines below.
            if (nVXSceneDBAnim::cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(mObjectRoot)) {
                queue->Shutdown(true);
                if (manager != nullptr) {
                    manager->AddToRemovalList(queue);
                    manager->ProcessRemovalLists();
                }
            }
        }
        if (manager != nullptr) {
            if (animation != nullptr) {
                // A negative index means that the animation system does not list this manager, and
                // then there is nothing to remove.
                const int32_t index = animation->IndexOfAnimManager(manager);
                if (index >= 0) {
                    animation->RemoveAnimManager(index, true);
                }
            }
            manager->Shutdown();
        }
    }
    mPreviewSkeleton = nullptr;
    mStage = nullptr;
    mCamera = nullptr;
    mObjectRoot = nullptr;
    mSceneRoot = nullptr;
}

// Sets the projection of view 0, the single view SetupScene creates. The default angle stands when
// the folder or the file is missing; a file that opens but has no line is read as the text 40.0.
void cJQUIController::ReadCameraFOV() {
    if (mCamera == nullptr) {
        return;
    }
    mCamera->SetCenterOfProjection(0, kCentreX, 0.0F);
    cKJString folder;
    float fieldOfView = nPreview::kDefaultFieldOfView;
    if (QV::Dir(kGameDataRoot, &folder, true, false)) {
        bool exists = false;
        // The file name is appended directly, so the folder text has to end with its separator.
        const std::string line = FirstLine(std::string(folder.ToChar()) + "CamFOV.txt", &exists);
        if (exists) {
            // A value that is no angle between 0 and 180 degrees gives the default: 0 or 180 would break
            // the projection.
            fieldOfView = nPreview::FieldOfViewFromText(line.c_str());
        }
    }
    mCamera->SetFieldOfView(0, fieldOfView);
}

// The node is borrowed from the stage and must not outlive it. Null means no stage or no such tag,
// and callers test for it.
nVXSceneGraph::cITransformNode* cJQUIController::SlotTag() const {
    return mStage != nullptr ? nKJSceneGraph::FindBoneTagInBranch(kSlotTag, mStage, kTagStopBit) : nullptr;
}

// Chooses between two ways of aiming. With the orbit camera off, or without an object root, the
// two flag arguments select a tagged camera node of the stage and its global transform is copied.
// Otherwise the orbit is aimed at the character's head. The middle argument is not used. If the
// tag or the head is not found, the camera stays where it was.
void cJQUIController::SetLookatTarget(uint32_t ageFlags, uint32_t, uint32_t partFlags) {
    if (mStage == nullptr) {
        return;
    }
    if (!mOrbitCameraOn || mObjectRoot == nullptr) {
        const std::string tag = nPreview::CameraTagName(ageFlags, partFlags);
        nVXSceneGraph::cITransformNode* camera =
            nKJSceneGraph::FindBoneTagInBranch(tag.c_str(), mStage, kTagStopBit);
        if (camera != nullptr && mCamera != nullptr) {
            mCamera->SetTransform(camera->GlobalTransform());
        }
        return;
    }
    nVXSceneGraph::cITransformNode* head =
        nKJSceneGraph::FindBoneTagInBranch("head", mObjectRoot, kTagStopBit);
    if (head != nullptr) {
        const nVXNumerics::cVector3f at = head->GlobalTransform().Translation();
        // Only the target moves; the rest of mOrbit keeps its values. A head at height 1.60 gives
        // a target at 1.67.
        mOrbit.target = nVXNumerics::cVector3f(at[0], at[1], at[2] + kHeadRaise);
        PlaceOrbitCamera();
    }
}

void cJQUIController::SetLightingState(bool) {}

// Changes the stored orbit alone. The camera follows at the next PlaceOrbitCamera, reached through
// UpdateOrbitCamera or SetLookatTarget.
void cJQUIController::SetOrbitDefaults() {
    mOrbit = nPreview::DefaultOrbit();
}

// Does not look at mOrbitCameraOn: both callers have tested it already, and a new caller must do
// the same or it would overwrite the stage camera's transform.
void cJQUIController::PlaceOrbitCamera() {
    if (mCamera == nullptr) {
        return;
    }
    const nPreview::tPlacement placement = nPreview::OrbitPlacement(mOrbit);
    mCamera->SetTransform(placement.translation, placement.orientation);
}

void cJQUIController::UpdateOrbitCamera() {
    if (mOrbitCameraOn && mCamera != nullptr) {
        PlaceOrbitCamera();
    }
}

void cJQUIController::PrepareSceneForDialog() {
    mUIVisible = true;
    if (mCamera != nullptr) {
        mCamera->SetCenterOfProjection(0, kCentreX, 0.0F);
    }
}

// The angle is a step added to the slot's present rotation, not a new absolute value. The rotation
// goes through Euler angles so that the third one can be changed alone, then back to a quaternion.
void cJQUIController::SetRotateAmount(float angle) {
    nVXSceneGraph::cITransformNode* slot = SlotTag();
    if (slot == nullptr) {
        return;
    }
    nVXNumerics::cVector3f euler = nVXNumerics::QuaternionToEuler(slot->GlobalTransform().Rotation());
    euler[2] += angle;
    slot->SetOrientation(nVXNumerics::EulerToQuaternion(euler));
}

// Restores the whole saved transform, so the slot's position returns along with its rotation.
// mSavedSlotTransform must hold the slot's starting transform by then.
void cJQUIController::ResetKivoRotation() {
    if (nVXSceneGraph::cITransformNode* slot = SlotTag()) {
        slot->SetTransform(mSavedSlotTransform);
    }
}

// Empties the object root but keeps the node itself, so the scene need not be set up again for the
// next character. The skeleton reference is dropped even when there is no object root.
void cJQUIController::ClearObjectRoot() {
    if (mObjectRoot != nullptr) {
        RemoveChildrenShuttingDown(mObjectRoot);
    }
    mPreviewSkeleton = nullptr;
}

} // namespace nPendra
