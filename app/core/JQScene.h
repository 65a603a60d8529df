#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nVXSceneGraph {
class cISceneNode;
class cIViewerRefNode;
} // namespace nVXSceneGraph

namespace nPendra {

// A thumbnail scene: a scene node holding one loaded scene-graph resource (lights, background and the
// thumbnail cameras) and the one camera picked by name, as a viewer child of the scene node. Scenes are lent
// by the scene factory service (cIJQSceneFactoryService) and given back to it. Names compare without regard
// to case. Main thread only.
class cIScene : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCCBF25A8;

    // Loads the scene resource (only when the name changed) and switches to the camera (when the scene is
    // new or the camera name changed). A scene node that exists is first stripped of every child, then gets
    // its viewer and resource back. True when the resource loaded and a camera was found. Either name null:
    // nothing changes and the last result is returned.
    virtual bool Init(const char* sceneName, const char* cameraName) = 0;
    // Switches to the named camera of the loaded resource. False, changing nothing, without a resource, for
    // a null name or the current camera's name; false, leaving no viewer, when the resource has no camera
    // of that name.
    virtual bool InitCamera(const char* cameraName) = 0;
    // Borrowed; null before a successful Init.
    virtual nVXSceneGraph::cISceneNode* GetSceneNode() = 0;
    virtual nVXSceneGraph::cIViewerRefNode* GetViewerRef() = 0;

protected:
    ~cIScene() = default;
};

} // namespace nPendra
