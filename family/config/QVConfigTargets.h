#pragma once

#include <cstdint>

#include "framework/KJUnknown.h"
#include "framework/VXMessage2.h"
#include "scenegraph/geometry/VXSGRenderStrategy.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

class cIVXAny;
struct cKJRect;
struct cKJSize;

namespace nVXEvent {
class cIEventHeader;
} // namespace nVXEvent

namespace nVXSceneGraph {
class cIShapeRefNode;
class cIViewerRefNode;
} // namespace nVXSceneGraph

// A render strategy that replaces the display list's own and keeps surfaces of its own. No module of this
// program provides the class; the targets use it when some module registers it.
class cIQVCensorRenderStrategy : public nVXSceneGraph::cIDisplayListRenderStrategy {
public:
    static constexpr uint32_t kIID = 0x2CA4C07D;
    static constexpr uint32_t kCLSID = 0x0BF07804;

    // (Re)creates the strategy's surfaces for the current device and settings.
    virtual void InitSurfaces() = 0;

protected:
    ~cIQVCensorRenderStrategy() = default;
};

// Applies eleven rendering and window properties of the global property set to the canvas window, the
// current device, the material parser and the post-processing effect, at registration and on every change,
// and keeps the optional replacement render strategy of the display list.
//
// The post-processing effect is a shape-reference node tagged "PostProcessingShapeRef" under the viewer,
// holding a box drawn with the material "postprocessingmaterial"; its four parameters are material
// attributes found by name, type and size when the node is made.
//
// Made with new (count 0) and held by the configuration change manager. The message-target part is what
// the property manager holds while the properties are watched. The viewer is borrowed. Main thread only.
class cQVConfigTargets : public cKJUnknown, public cIVXMessageTarget2 {
public:
    // A watched property: its key, the message type of its notifications, its default (bool, unsigned or
    // float, as `kind` says) and the reaction DoMessage runs.
    enum class tKind : uint8_t { kBool, kUint32, kFloat };
    struct tWatched {
        const char* key;
        uint32_t messageType;
        tKind kind;
        // The default: the bool as 0 or 1, the unsigned value, or the float's value for kFloat.
        float defaultValue;
    };
    static constexpr uint32_t kWatchedCount = 11;

    static constexpr const char* kPostProcessingTag = "PostProcessingShapeRef";
    static constexpr const char* kPostProcessingMaterial = "postprocessingmaterial";

    // Canvas configuration bits the targets drive.
    static constexpr uint32_t kCanvasRunInBackground = 0x10;
    static constexpr uint32_t kCanvasSleepInBackground = 0x04;
    // Device configuration bits the targets drive.
    static constexpr uint32_t kDeviceWaitForVSync = 0x01;
    static constexpr uint32_t kDeviceCopySwapEffect = 0x40;

    cQVConfigTargets() = default;

    // 1 goes to cKJUnknown; cIVXMessageTarget2::kIID gives the message-target part with a reference.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // True.
    bool Init();
    // Drops the censor strategy and every registration. True.
    bool Shutdown();

    // Watches every property in table order (each reaction runs at once with the current value, or with
    // the default, which is stored). Nothing while already registered.
    void RegisterProperties();
    void UnregisterProperties();
    bool Registered() const { return mRegistered; }

    // A notification of the property manager: runs the reaction of a watched message type and answers
    // true; false for a null message and other types. A value of another type than the key's default
    // runs only the part of the reaction that needs no value.
    bool DoMessage(cIVXMessage2* message) override;

    // A viewer is stored and the censor strategy, when there is one, installed; null takes it out first and
    // then empties the viewer. A viewer replacing another first gives the display list its strategy back.
    void SetViewer(nVXSceneGraph::cIViewerRefNode* viewer);
    nVXSceneGraph::cIViewerRefNode* Viewer() const { return mViewer; }
    // Borrowed; null while there is none.
    nVXSceneGraph::cIDisplayListRenderStrategy* GetCensorRenderStrategy();
    // No reflection texture is kept: false, the outputs untouched.
    bool GetReflectionTexture(uint32_t* texture, cKJSize* size, cKJRect* rect);
    // Lets the censor strategy make its surfaces again; nothing without one.
    void InitSurfaces();
    // Creates the censor strategy when its class exists and puts it in the display list's place, keeping
    // the display list's strategy to give back.
    void AddRenderStrategy();
    // With a viewer set, gives the kept strategy back to the display list.
    void RemoveRenderStrategy();

    // With a viewer: creates the effect node when it is missing and finds the parameters' indices.
    void EnablePostProcessing();
    // With a viewer: removes the effect node when there is one, and drops the material's shaders.
    void DisablePostProcessing();
    // Each writes its values to the effect node at the parameter's index; nothing without a viewer, a node
    // or an index.
    void SetCameraBloom(float x, float y, float z, float w);
    void SetCameraVignette(float x, float y, float z);
    void SetCameraFilmGrain(float grain);
    void SetCameraLetterBox(float letterBox);

    // The effect node under the viewer, with a reference; null when there is none.
    cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> FindPostProcessingNode() const;

    int32_t BloomIndex() const { return mBloomIndex; }
    int32_t VignetteIndex() const { return mVignetteIndex; }
    int32_t FilmGrainIndex() const { return mFilmGrainIndex; }
    int32_t LetterBoxIndex() const { return mLetterBoxIndex; }

    // The watched properties in registration order.
    static const tWatched* Watched();

protected:
    ~cQVConfigTargets() override;

private:
    void React(uint32_t messageType, const cIVXAny* value);
    void WriteParameter(uint32_t attribute, int32_t index, const nVXEvent::cIEventHeader& body);

    nVXSceneGraph::cIViewerRefNode* mViewer = nullptr;
    bool mRegistered = false;
    int32_t mBloomIndex = -1;
    int32_t mVignetteIndex = -1;
    int32_t mFilmGrainIndex = -1;
    int32_t mLetterBoxIndex = -1;
    nKJSceneGraph::cMaterialHandleRef mMaterial;
    cKJAutoRefCount<cIQVCensorRenderStrategy> mCensorStrategy;
    cKJAutoRefCount<nVXSceneGraph::cIDisplayListRenderStrategy> mSavedStrategy;
};
