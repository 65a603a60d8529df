#pragma once

#include <cstdint>

#include "app/core/JQScene.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "text/KJString.h"

namespace nPendra {

// A thumbnail scene (see cIScene): a scene node made by class id, a private copy of the scene resource
// loaded through the resource manager, and the viewer made by LoadCustomCamera from the resource's camera
// list. Plain reference count; QueryInterface answers cIScene::kIID alone (not even 1). Main thread only.
class cScene : public cIScene {
public:
    // The scene-graph resource type of scene resources.
    static constexpr uint32_t kSceneResourceType = 0xE519C933;

    cScene() = default;
    cScene(const cScene&) = delete;
    cScene& operator=(const cScene&) = delete;

    // Clears `out` first; only cIScene::kIID, with a new reference.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    // Below two references the scene is destroyed and 0 returned.
    uint32_t Release() override;
    bool Init(const char* sceneName, const char* cameraName) override;
    bool InitCamera(const char* cameraName) override;
    nVXSceneGraph::cISceneNode* GetSceneNode() override { return mSceneNode; }
    nVXSceneGraph::cIViewerRefNode* GetViewerRef() override { return mViewer; }

    virtual ~cScene();
    // When initialised: drops the scene node, the resource and the viewer and empties both names. Always
    // true.
    virtual bool Shutdown();

    // The loaded resource, borrowed; null when none loaded.
    nVXSceneGraph::cIResourceNode* GetResourceNode() const { return mResourceNode; }

private:
    uint32_t mRefCount = 0;
    bool mInitialised = false;
    cKJString mSceneName;
    cKJString mCameraName;
    cKJAutoRefCount<nVXSceneGraph::cISceneNode> mSceneNode;
    cKJAutoRefCount<nVXSceneGraph::cIResourceNode> mResourceNode;
    cKJAutoRefCount<nVXSceneGraph::cIViewerRefNode> mViewer;
};

} // namespace nPendra
