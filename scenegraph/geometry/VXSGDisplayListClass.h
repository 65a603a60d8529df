#pragma once

#include <cstdint>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage2.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGRenderContext.h"

class cKJOFStream;

namespace nVXGraphic4 {
class cIDynamicVertexComponentArray;
class cIDynamicVertexIndexArray;
} // namespace nVXGraphic4

namespace nVXSceneGraph {

class cDynamicGeometryRect;
class cFrameCache;
class cIMaterialManager;

// The display list, with the part gathering and order. The lighting step of
// AddGeometry (CalculateIlluminationInfo) and the frame-cache calls of BeginView and EndView
// live in VXSGDisplayListIllumination.cpp, the seam the illumination and frame cache fill; the members
// they read are public below for that reason (nothing outside the display list and its illumination
// writes them).
//
// FreePartIndices skips entries that are not in use; bone counts above 127 and morph
// counts above 63 are clamped in render shader context word 2; view operations without an open view and
// AddLight or AddGeometry outside EndView do nothing (with a debug log).
class cDisplayList : public nVXEvent::cAbstractBehaviorTypeT<cIDisplayList, nVXEvent::cRefSingleThreaded>,
                     public cIVXMessageTarget2 {
public:
    using tBase = nVXEvent::cAbstractBehaviorTypeT<cIDisplayList, nVXEvent::cRefSingleThreaded>;

    static constexpr uint32_t kCLSID = 0x49D02F15;

    // States of the part-index table; any other value links a pending-free list (-1 ends it).
    static constexpr int32_t kPartFree = -2;
    static constexpr int32_t kPartInUse = -3;
    static constexpr int32_t kListEnd = -1;

    // AddGeometry flags.
    static constexpr uint32_t kGeomNoLighting = 0x1;
    static constexpr uint32_t kGeomLightPerPart = 0x2;
    static constexpr uint32_t kGeomSkinning = 0x10;
    static constexpr uint32_t kGeomMorphing = 0x20;
    static constexpr uint32_t kGeomAlphaDepthFromCenter = 0x40;
    static constexpr uint32_t kGeomFrustumCull = 0x80;
    static constexpr uint32_t kGeomRenderAlways = 0x100;

    // Message ids of the five switches.
    static constexpr uint32_t kMsgAddLights = 0xADC5B46B;
    static constexpr uint32_t kMsgRenderParts = 0xCDC5B472;
    static constexpr uint32_t kMsgLightCaching = 0xCDC5B477;
    static constexpr uint32_t kMsgEnableSkinning = 0xCDC5B47B;
    static constexpr uint32_t kMsgEnableMorphing = 0xCDC5B480;

    struct cPartInfo {
        int32_t state = kPartFree;
    };

    // Creates the dynamic buffers when a device exists, installs the default strategy, a view recursion
    // of 2, buffer sizes of 600 and 100 KB, and connects to the graphic system's current-device event.
    cDisplayList();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // cIAbstractBehaviorType.
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* source) override;

    // cIVXMessageTarget2: the five switches.
    bool DoMessage(cIVXMessage2* message) override;

    // cIDisplayList.
    bool Init() override;
    void Shutdown() override;
    void NextFrame(float frameValue) override;
    uint32_t AllocPartIndices(uint32_t count) override;
    uint32_t ReallocPartIndices(uint32_t first, uint32_t oldCount, uint32_t newCount) override;
    void FreePartIndices(uint32_t first, uint32_t count) override;
    void BeginRenderScene() override;
    void EndRenderScene() override;
    cRenderContextEx* BeginView(cIViewerRefNodeBase* viewer, const nVXNumerics::cVector2f& viewportMin,
                                const nVXNumerics::cVector2f& viewportMax,
                                const nVXNumerics::cVector2f& depthRange,
                                const nVXCompGeom::cAffineTransform& cameraToGlobal,
                                const nVXNumerics::cSqMatrix4f& cameraToClip,
                                const nVXNumerics::cSqMatrix4f& clipToViewTarget) override;
    void EndView(uint32_t passCount, const uint32_t* passMaterials, uint32_t firstPassPartIndex) override;
    void AddRenderable(cIRenderableNode* node, const nVXCompGeom::cAffineTransform& objectToCamera,
                       const nVXCompGeom::cBoundingBox& objectBox, uint8_t clipMask) override;
    void AddLightRef(cILightRefNode* node, uint8_t clipMask) override;
    void AddViewerRef(cIViewerRefNodeBase* viewer, uint8_t clipMask) override;
    void AddGeometry(cIGeometryRender* geometry, uint32_t flags, const uint32_t* partMaterials,
                     const void* const** partData, const float** morphWeights,
                     const tRenderGroupPair* partRenderGroups,
                     const nVXCompGeom::cOrthogonalTransform* boneTransforms,
                     uint32_t firstPartIndex) override;
    void AddRenderStrategyCompositingPassGeometry(cIGeometryRender* geometry, uint32_t material,
                                                  const cRenderContext& context, uint32_t partIndex) override;
    void AddLight(cILight* light, const nVXCompGeom::cAffineTransform& lightToCamera) override;
    void SetMaxRenderViewRecursion(uint32_t depth) override;
    void SetRenderStrategy(cIDisplayListRenderStrategy* strategy) override;
    void SetDynamicVertexBufferSizesInKB(uint32_t vertexKB, uint32_t indexKB) override;
    void DumpNextRenderedScenes(const char* path, uint32_t sceneCount) override;
    tDisplayListStatistics Statistics(bool reset) override;
    bool InRenderScene() const override;
    bool InView() const override;
    uint32_t NumPartIndices() const override;
    cIDisplayListRenderStrategy* RenderStrategy() const override;
    uint32_t FrameNumber() const override;
    void DynamicVertexBufferSizesInKB(uint32_t* vertexKB, uint32_t* indexKB) const override;

    // The sorted part records of the top view (valid from the sort in EndView until the view ends) and the
    // material manager in use (borrowed; for tests and the dump).
    const cGeomPartRenderInfo* PartRecords() const { return mGeomPartRenderInfos.data(); }
    uint32_t NumPartRecords() const { return mNumGeomPartRenderInfos; }
    bool BuffersReady() const { return mBuffersReady; }
    // Replaces the material manager Init took (tests; borrowed, may be null).
    void SetMaterialManager(cIMaterialManager* manager) { mMaterialManager = manager; }
    // The compositing-pass geometry; borrowed.
    cDynamicGeometryRect* CompositingPassGeometry() const { return mCompositingPassGeometry; }

    // The record of the view on top of the stack, or null.
    cRenderContextEx* TopView();

    // The lighting step of AddGeometry (VXSGDisplayListIllumination.cpp): fills render
    // shader context words 0, 1 and the light list of the record; returns whether the lighting changed.
    bool CalculateIlluminationInfo(cGeomPartRenderInfo* record, uint32_t material,
                                   const nVXCompGeom::cBoundingBox& box,
                                   const nVXCompGeom::cAffineTransform& objectToCamera,
                                   const tRenderGroupPair& pair);
    // The viewer's frame cache behind its FrameCache answer (interface 0x4BCF4F66), borrowed, or null.
    static cFrameCache* FrameCacheOf(cIVXUnknown* viewerFrameCache);
    // BeginView step 3 and EndView step 5 on the view's frame cache (nothing for null).
    void PrepareFrameCacheForView(cFrameCache* cache);
    void UpdateFrameCacheForView(cFrameCache* cache);

    // Growth of the per-view arrays with pointer rebasing.
    void ResizeLightInfos(uint32_t count);
    void ResizeGeomPartLightData(uint32_t bytes);
    void ResizePoseToCameraTransforms(uint32_t count);
    void ResizeGeomPartRenderInfos(uint32_t count);
    // Reserves a part light list in the part light data: the ambient colour, then room for `count` light
    // info pointers (pointer-aligned), which the caller fills; the result is the record's lightList.
    const cLightInfo** AllocatePartLightList(const float* ambient, uint32_t count);

    // The render-group match of a viewer or light (mask, id, mode) against an item (mask, id).
    static bool RenderGroupMatch(uint32_t bits, uint32_t id, uint8_t mode, uint32_t itemBits,
                                 uint32_t itemID) {
        if ((bits & itemBits) == 0) {
            return false;
        }
        return mode == 2 || (mode == 0 && itemID == id) || (mode == 1 && itemID != id);
    }

    // The state of the current view that the illumination reads; see the member list.
    cIMaterialManager* mMaterialManager = nullptr;
    uint32_t mDynamicVertexBufferSize = 0;
    uint32_t mDynamicIndexBufferSize = 0;
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray> mDynamicVertexBuffers[2];
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexIndexArray> mDynamicIndexBuffers[2];
    cKJAutoRefCount<cDynamicGeometryRect> mCompositingPassGeometry;
    bool mAddLights = true;
    bool mRenderParts = true;
    bool mLightCaching = true;
    bool mEnableSkinning = true;
    bool mEnableMorphing = true;
    bool mBuffersReady = false;
    bool mInRenderScene = false;
    uint32_t mFrameNumber = 0;
    float mFrameValue = 0.0f;
    std::vector<cRenderContextEx> mPerViewData;
    std::vector<cRenderContextEx*> mViewStack;
    uint32_t mNumLightInfos = 0;
    std::vector<cLightInfo> mLightInfos;
    uint32_t mNumModifiedLightInfos = 0;
    std::vector<cLightInfo*> mModifiedLightInfos;
    uint32_t mNumAmbientLightInfos = 0;
    std::vector<cAmbientLightInfo> mAmbientLightInfos;
    uint32_t mNumModifiedAmbientLightInfos = 0;
    uint32_t mCurrentLightRefIndex = 0;
    uint32_t mCurrentRenderableIndex = 0;
    uint32_t mNumPoseToCameraTransforms = 0;
    std::vector<nVXCompGeom::cAffineTransform> mPoseToCameraTransforms;
    uint32_t mGeomPartLightDataBytes = 0;
    std::vector<uint8_t> mGeomPartLightData;
    uint32_t mNumGeomPartRenderInfos = 0;
    std::vector<cGeomPartRenderInfo> mGeomPartRenderInfos;
    std::vector<float> mScratchDepths;
    std::vector<cPartInfo> mPartInfos;
    int32_t mFreedThisFrame = kListEnd;
    int32_t mFreedLastFrame = kListEnd;
    cKJAutoRefCount<cIDisplayListRenderStrategy> mRenderStrategy;
    uint32_t mFirstPartOfRenderable = 0;
    tDisplayListStatistics mStatistics;
    uint32_t mDumpScenesRemaining = 0;
    cKJAutoRefCount<cKJOFStream> mDumpStream;
    // True while EndView asks the light references (AddLight) and renderables (AddGeometry).
    bool mAskingLightRefs = false;
    bool mAskingRenderables = false;
    // Views refused by BeginView beyond the maximum recursion, whose EndView does nothing.
    uint32_t mIgnoredViews = 0;
    bool mConnectedToGraphicSystem = false;

protected:
    ~cDisplayList() override;

private:
    void InitVertexBuffers();
    void CreateDynamicBuffers();
    // The list hears the current device's events through the graphic system's wiring and leaves it the
    // same way, whether or not the framework has an event system service of its own.
    void ConnectToGraphicSystem();
    void DisconnectFromGraphicSystem();
    void ResetPerViewData(cRenderContextEx* record);
    void InsertPartRecordInOrder(const cGeomPartRenderInfo& record);
    void RenderParts(cIDisplayListRenderStrategy* strategy, cRenderContextEx* record);
    void DumpSceneHeader();
    void DumpView(const cRenderContextEx& record);
};

// The two part orders (strict weak orders).
struct cLessGeomPartInfo {
    bool operator()(const cGeomPartRenderInfo& a, const cGeomPartRenderInfo& b) const;
};
struct cLessGeomPartInfoPerGeometry {
    bool operator()(const cGeomPartRenderInfo& a, const cGeomPartRenderInfo& b) const;
};

// Render shader context word 2: the flags (1 hardware-compatible, 2 skinned, 4 morphed),
// the vertex format id (low 7 bits), the render type (4 bits), the bone count (clamped to 127) and the
// morph target count (clamped to 63).
uint32_t RenderShaderContextWord2(uint32_t flags, uint32_t vertexFormatID, uint32_t renderType,
                                  uint32_t boneCount, uint32_t morphCount);

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecDisplayList();
