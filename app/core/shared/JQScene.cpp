/*
 * Builds a scene from a named resource and one of the cameras listed in it, and lets the same
 * object be set up again for other names. Init keeps an existing scene node, reloads the resource
 * only for a new scene name and leaves the choice of viewer to InitCamera. The stored names decide
 * what can be kept, so they have to change together with the resource and the viewer.
 */
#include "app/core/shared/JQScene.h"

#include <cstring>
#include <strings.h>

#include "app/projects/support/JQSceneHelpers.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra {
namespace {

// The resource manager is the persistence system's service.
using tResourceManager =
    cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID, 0x056B906E>;

constexpr uint32_t kSceneNodeCLSID = 0x25232B11;
const char* const kCameraExtension = "thumbnailExtension";

// Tries the part at each position of the text: for "Cam_Head" and "head" the match comes at offset
// 4. An empty text never enters the loop, so the last line decides and accepts only an empty part.
bool ContainsIgnoreCase(const char* text, const char* part) {
    const size_t length = std::strlen(part);
    for (const char* at = text; *at != '\0'; ++at) {
        if (strncasecmp(at, part, length) == 0) {
            return true;
        }
    }
    return length == 0;
}

// Whether the resource's camera list names a camera containing the name, as LoadCustomCamera picks one.
// LoadCustomCamera falls back to the first camera for a name no item contains; a scene asked for a camera
// it does not hold must not silently frame another one.
bool HoldsCamera(nVXSceneGraph::cICompositionTreeNode* tree, const char* name) {
    // A node can carry several extensions, so the walk goes on past those that are not data lists
    // or have another name.
    for (nVXSceneGraph::cIExtension* extension = tree->Extensions(); extension != nullptr;
         extension = extension->NextExtension()) {
        cKJAutoRefCount<nVXSceneGraph::cIDataListExtension> list;
        if (!extension->QueryInterface(nVXSceneGraph::cIDataListExtension::kIID, list.AsPPVoidParam()) ||
            list == nullptr) {
            continue;
        }
        const nVXSceneGraph::cIDataListExtension* items = list;
        if (items->Name() == nullptr || std::strcmp(items->Name(), kCameraExtension) != 0) {
            continue;
        }
        for (uint32_t index = 0; index < items->NumDataItems(); ++index) {
            const char* candidate = items->DataName(index);
            if (candidate != nullptr && ContainsIgnoreCase(candidate, name)) {
                return true;
            }
        }
    }
    return false;
}

void RemoveAllChildren(nVXSceneGraph::cICompositionTreeNode* node) {
    // The first child is fetched anew after each removal, so no pointer to a removed child is
    // followed.
    while (nVXSceneGraph::cICompositionTreeNode* child = node->FirstChild()) {
        node->RemoveChild(child);
    }
}

} // namespace

cScene::~cScene() {
    Shutdown();
}

bool cScene::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    *out = nullptr;
    if (iid != cIScene::kIID) {
        return false;
    }
    *out = static_cast<cIScene*>(this);
    AddRef();
    return true;
}

// The count starts at 0 and the first holder raises it to 1. That holder's Release finds 1 and
// deletes the object, while a Release at 3 leaves 2.
uint32_t cScene::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cScene::Shutdown() {
    if (mInitialised) {
        mSceneNode = nullptr;
        mResourceNode = nullptr;
        mViewer = nullptr;
        mSceneName.clear();
        mCameraName.clear();
        mInitialised = false;
    }
    return true;
}

// A null name changes nothing and answers with the current state. Otherwise the result is true
// only when the resource steps and the camera step that were needed succeeded and both a scene
// node and a viewer exist.
bool cScene::Init(const char* sceneName, const char* cameraName) {
    if (sceneName == nullptr || cameraName == nullptr) {
        return mInitialised;
    }
    bool isNew = false;
    if (mSceneNode != nullptr) {
        // A reused scene loses whatever its last borrower attached (characters, shared roots).
        RemoveAllChildren(mSceneNode);
        // The viewer was detached with the other children. It is put back here because InitCamera
        // is skipped when the camera name stays the same.
        if (mViewer != nullptr) {
            mSceneNode->AddChild(mViewer);
        }
    } else {
        Shutdown();
        cIVXCOM* com = VXCOM();
        if (com != nullptr) {
            com->GetClassObject(kSceneNodeCLSID, nVXSceneGraph::cISceneNode::kIID,
                                mSceneNode.AsPPVoidParam());
        }
        isNew = true;
    }
    mInitialised = true;
    if (!mSceneName.IsEqual(sceneName, false)) {
        // The old resource is dropped before loading, so a failed load leaves null and not the
        // previous scene's content.
        mResourceNode = nullptr;
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, sceneName, kSceneResourceType, nullptr);
        tResourceManager manager;
        cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> loaded;
        bool ok = manager != nullptr &&
                  manager->GetPrivateResource(key, nVXSceneGraph::cICompositionTreeNode::kIID,
                                              loaded.AsPPVoidParam(), 0, nullptr) &&
                  loaded != nullptr &&
                  loaded->QueryInterface(nVXSceneGraph::cIResourceNode::kIID, mResourceNode.AsPPVoidParam());
        mInitialised = mInitialised && ok;
        mSceneName = sceneName;
    }
    if (mSceneNode != nullptr && mResourceNode != nullptr) {
        // This also puts back a kept resource, which RemoveAllChildren detached from a reused
        // scene node.
        mSceneNode->AddChild(mResourceNode);
    }
    // InitCamera answers false for a name that is already set, so calling it for an unchanged
    // camera would turn a good reuse into a failure.
    if (mResourceNode != nullptr && (isNew || !mCameraName.IsEqual(cameraName, false))) {
        mInitialised = InitCamera(cameraName) && mInitialised;
    }
    mInitialised = mInitialised && mSceneNode != nullptr && mViewer != nullptr;
    return mInitialised;
}

// Replaces the viewer with the named camera of the loaded resource. False means that there is no
// resource, that the name is null or already current, or that the camera was not found.
bool cScene::InitCamera(const char* cameraName) {
    if (mResourceNode == nullptr || cameraName == nullptr || mCameraName.IsEqual(cameraName, false)) {
        return false;
    }
    cKJAutoRefCount<nVXSceneGraph::cIViewerRefNode> camera;
    const bool found = HoldsCamera(mResourceNode, cameraName) &&
                       LoadCustomCamera(mResourceNode, nVXSceneGraph::cIViewerRefNode::kIID,
                                        camera.AsPPVoidParam(), cameraName) &&
                       camera != nullptr;
    // The old viewer is unhooked from its render target and the scene node even when the new
    // camera was not found, so a failed switch leaves the scene without a viewer.
    if (mViewer != nullptr) {
        mViewer->SetRenderTargetTexture(nullptr, nullptr);
        if (mSceneNode != nullptr) {
            mSceneNode->RemoveChild(mViewer);
        }
    }
    if (found && mSceneNode != nullptr) {
        mSceneNode->AddChild(camera);
    }
    mViewer = found ? camera : nullptr;
    // The name is kept after a failed search too, so asking again for the same camera returns
    // false without another search.
    mCameraName = cameraName;
    return found;
}

} // namespace nPendra
