/*
 * Collects what each view of a scene shows and hands a render strategy one sorted list of parts.
 * BeginView opens a record on a stack, the Add calls note viewers, lights and renderables in it,
 * and EndView does the work: it asks viewers, then lights, then renderables for their elements,
 * sorts the parts, has them drawn and resets the record. The arrays of lights, parts and
 * transforms belong to the list and not to the record, so a nested view must finish before its
 * parent starts on lights. NextFrame advances the frame number and recycles part indices.
 */
#include <algorithm>
#include <cmath>

#include "event/VXEventHeader.h"
#include "files/KJOFStream.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "scenegraph/core/VXSGLight.h"
#include "scenegraph/core/VXSGRenderFrame.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGDynamicGeometryRect.h"
#include "scenegraph/geometry/VXSGLightRefNode.h"
#include "scenegraph/geometry/VXSGRenderStrategy.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphCompositing.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "system/KJStd.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace nVXSceneGraph {

namespace {

using tGraphicSystem = cKJSysServPtr<nVXGraphic4::cIGraphicSystem, nVXGraphic4::cIGraphicSystem::kIID,
                                     nVXGraphic4::cIGraphicSystem::kServiceID>;
using tPropertyManager =
    cKJSysServPtr<cIVXPropertyManager, cIVXPropertyManager::kIID, cVXPropertyManager::kServiceID>;

constexpr uint32_t kCurrentDeviceEventID = 0xCA7CCBBC;
constexpr uint32_t kDynamicVertexArrayCLSID = 0xBBFFFCE5;
constexpr uint32_t kDynamicIndexArrayCLSID = 0x9C043807;
constexpr uint32_t kDefaultStateCategories = 8;
constexpr uint32_t kNoLightRenderIndex = 0xFFFFFFFF;

struct tSwitchKey {
    const char* key;
    uint32_t message;
};
constexpr tSwitchKey kSwitchKeys[] = {
    {"perfAddLights", cDisplayList::kMsgAddLights},
    {"perfRenderParts", cDisplayList::kMsgRenderParts},
    {"perfLightCaching", cDisplayList::kMsgLightCaching},
    {"perfEnableSkinning", cDisplayList::kMsgEnableSkinning},
    {"perfEnableMorphing", cDisplayList::kMsgEnableMorphing},
};

// The display list whose frame number renderable nodes stamp (the last one made).
cDisplayList* gFrameSource = nullptr;

uint32_t DisplayListFrameNumber() {
    return gFrameSource != nullptr ? gFrameSource->FrameNumber() : 0;
}

void LogProtocol(const char* what) {
    cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__).LogSprintf("DisplayList", 4, "%s\n", what);
}

// Grows a reused vector to at least `count` entries, doubling.
template <typename T> void GrowTo(std::vector<T>& vector, size_t count) {
    // The vectors only grow; a separate count says how many entries are in use. With 100 entries a
    // request for 101 gives 200, and an empty vector asked for 5 gets 5. Growth may move the
    // elements, so the caller has to rebase pointers into the vector.
    if (vector.size() < count) {
        vector.resize(std::max(count, vector.size() * 2));
    }
}

} // namespace

cDisplayList::cDisplayList() {
    if (nKJGraphic4::CurrentDevice() != nullptr) {
        CreateDynamicBuffers();
    }
    mCompositingPassGeometry = new cDynamicGeometryRect();
    SetRenderStrategy(nullptr);
    SetMaxRenderViewRecursion(2);
    SetDynamicVertexBufferSizesInKB(600, 100);
    Statistics(true);
    ConnectToGraphicSystem();
    gFrameSource = this;
    SetFrameNumberSource(&DisplayListFrameNumber);
}

cDisplayList::~cDisplayList() {
    DisconnectFromGraphicSystem();
    // A list made later may have taken over as the source, and then its registration has to stay.
    // When the source itself goes, an older list still alive does not step in.
    if (gFrameSource == this) {
        gFrameSource = nullptr;
        SetFrameNumberSource(nullptr);
    }
}

void cDisplayList::CreateDynamicBuffers() {
    cIVXCOM* com = VXCOM();
    if (com == nullptr) {
        return;
    }
    for (auto& buffer : mDynamicVertexBuffers) {
        if (buffer == nullptr) {
            com->GetClassObject(kDynamicVertexArrayCLSID, nVXGraphic4::cIDynamicVertexComponentArray::kIID,
                                buffer.AsPPVoidParam());
        }
    }
    for (auto& buffer : mDynamicIndexBuffers) {
        if (buffer == nullptr) {
            com->GetClassObject(kDynamicIndexArrayCLSID, nVXGraphic4::cIDynamicVertexIndexArray::kIID,
                                buffer.AsPPVoidParam());
        }
    }
}

void cDisplayList::ConnectToGraphicSystem() {
    tGraphicSystem system;
    if (system != nullptr) {
        system->ConnectTarget(kCurrentDeviceEventID, this, kCurrentDeviceEventID);
        mConnectedToGraphicSystem = true;
    }
}

void cDisplayList::DisconnectFromGraphicSystem() {
    if (!mConnectedToGraphicSystem) {
        return;
    }
    mConnectedToGraphicSystem = false;
    tGraphicSystem system;
    if (system != nullptr) {
        system->DisconnectTarget(kCurrentDeviceEventID, this, kCurrentDeviceEventID);
    }
}

bool cDisplayList::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIDisplayList::kIID) {
        *out = static_cast<cIDisplayList*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXMessageTarget2::kIID) {
        *out = static_cast<cIVXMessageTarget2*>(this);
        AddRef();
        return true;
    }
    return tBase::QueryInterface(iid, out);
}

uint32_t cDisplayList::AddRef() {
    return tBase::AddRef();
}

uint32_t cDisplayList::Release() {
    return tBase::Release();
}

void cDisplayList::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                      nVXEvent::cIAbstractBehaviorType* source) {
    // The base class sees every notification first. The list itself acts only on a device that was
    // created or reset, as the vertex and index buffers then have to be set up again for that
    // device.
    tBase::HandleNotification(attribute, index, body, source);
    if (attribute != kCurrentDeviceEventID || body.TypeID() != nVXGraphic4::cDeviceEvent::kTypeID) {
        return;
    }
    if (static_cast<const nVXGraphic4::cDeviceEvent&>(body).kind !=
        nVXGraphic4::cDeviceEvent::kCreatedOrReset) {
        return;
    }
    InitVertexBuffers();
    mCompositingPassGeometry = new cDynamicGeometryRect();
}

bool cDisplayList::DoMessage(cIVXMessage2* message) {
    if (message == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (!message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()) ||
        standard == nullptr) {
        return false;
    }
    bool* target = nullptr;
    switch (standard->GetType()) {
    case kMsgAddLights:
        target = &mAddLights;
        break;
    case kMsgRenderParts:
        target = &mRenderParts;
        break;
    case kMsgLightCaching:
        target = &mLightCaching;
        break;
    case kMsgEnableSkinning:
        target = &mEnableSkinning;
        break;
    case kMsgEnableMorphing:
        target = &mEnableMorphing;
        break;
    default:
        return false;
    }
    // Only a boolean value changes the switch. A message with no value, or with one of another
    // type, leaves it as it was but still counts as handled.
    if (standard->GetHasData2()) {
        const auto* value = static_cast<const cIVXAny*>(standard->GetVoid2());
        if (value != nullptr && value->TypeID() == AnyBoolean::kTypeID) {
            *target = static_cast<const AnyBoolean*>(value)->Get();
        }
    }
    return true;
}

bool cDisplayList::Init() {
    mMaterialManager = nKJSceneGraph::MaterialManager();
    tPropertyManager properties;
    if (properties != nullptr) {
        const AnyBoolean on(true);
        for (const tSwitchKey& entry : kSwitchKeys) {
            properties->AddNotification(this, entry.message, ibasic_string<char>(entry.key), &on);
        }
    }
    return true;
}

void cDisplayList::Shutdown() {
    mMaterialManager = nullptr;
    tPropertyManager properties;
    if (properties != nullptr) {
        properties->RemoveAllNotifications(this);
    }
}

void cDisplayList::NextFrame(float frameValue) {
    ++mFrameNumber;
    mFrameValue = frameValue;
    // Part indices freed in one frame stay pending through the next. An index freed in frame 7
    // sits in the this-frame list; the step to frame 8 moves it to the last-frame list, and the
    // step to frame 9 walks that list and marks it free.
    std::swap(mFreedThisFrame, mFreedLastFrame);
    int32_t entry = mFreedThisFrame;
    while (entry >= 0) {
        // The state field doubles as the link to the next pending entry, so it has to be read
        // before it is overwritten. The walk ends at a negative value, and the marker constants
        // must therefore not look like an index.
        const int32_t next = mPartInfos[static_cast<size_t>(entry)].state;
        mPartInfos[static_cast<size_t>(entry)].state = kPartFree;
        entry = next;
    }
    mFreedThisFrame = kListEnd;
}

// First fit over the whole table: takes the first run of free entries that is long enough, or
// extends the table. Pending entries break a run just like used ones. Returns the first index of a
// consecutive block; a count of 0 reserves nothing and also returns 0, so the caller must keep the
// count to tell the two apart.
uint32_t cDisplayList::AllocPartIndices(uint32_t count) {
    if (count == 0) {
        return 0;
    }
    const auto size = static_cast<uint32_t>(mPartInfos.size());
    uint32_t run = 0;
    uint32_t position = 0;
    for (; position < size; ++position) {
        if (mPartInfos[position].state == kPartFree) {
            if (++run == count) {
                ++position;
                break;
            }
        } else {
            run = 0;
        }
    }
    // A free run at the very end is extended instead of skipped. With 5 entries, only the last one
    // free, and 3 wanted, run is 1: the table grows by 2 to 7, position becomes 7 and the block
    // starts at 4.
    if (run < count) {
        mPartInfos.resize(size + (count - run));
        position = size + (count - run);
    }
    const uint32_t first = position - count;
    for (uint32_t i = first; i < position; ++i) {
        mPartInfos[i].state = kPartInUse;
    }
    return first;
}

// Freed entries are pending, not free, so the new block does not reuse the old one even when it is
// smaller. Callers must switch to the returned index.
uint32_t cDisplayList::ReallocPartIndices(uint32_t first, uint32_t oldCount, uint32_t newCount) {
    if (oldCount > 0) {
        FreePartIndices(first, oldCount);
    }
    return newCount == 0 ? 0 : AllocPartIndices(newCount);
}

void cDisplayList::FreePartIndices(uint32_t first, uint32_t count) {
    const auto size = static_cast<uint32_t>(mPartInfos.size());
    // Compared by subtraction because first + count could wrap around; a range that lies partly
    // outside the table is refused as a whole.
    if (count == 0 || first >= size || size - first < count) {
        return;
    }
    for (uint32_t i = first; i < first + count; ++i) {
        // An entry that is not in use (free or already pending) is skipped; pushing a pending entry
        // again would make its list cycle.
        if (mPartInfos[i].state != kPartInUse) {
            continue;
        }
        mPartInfos[i].state = mFreedThisFrame;
        mFreedThisFrame = static_cast<int32_t>(i);
    }
}

void cDisplayList::BeginRenderScene() {
    if (nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice()) {
        device->BeginRender();
    }
    mInRenderScene = true;
    mViewStack.clear();
    if (mDumpStream != nullptr) {
        DumpSceneHeader();
    }
}

void cDisplayList::EndRenderScene() {
    mViewStack.clear();
    mInRenderScene = false;
    if (nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice()) {
        if (nVXGraphic4::cIDeviceState* state = device->AsIDeviceState()) {
            state->ResetToDefaultState(kDefaultStateCategories);
        }
        device->EndRender();
    }
    if (mDumpScenesRemaining != 0) {
        if (--mDumpScenesRemaining == 0) {
            mDumpStream = nullptr;
        }
    }
}

cRenderContextEx* cDisplayList::TopView() {
    return mViewStack.empty() ? nullptr : mViewStack.back();
}

// Runs when a view opens and again when it closes, so a finished record does not carry its view's
// data into the next one. parent and viewerRenderable are left alone, since
// SetMaxRenderViewRecursion sets them for each record. The defaults stand where BeginView gets no
// viewer to ask, for instance every render group bit set and no surfaces.
void cDisplayList::ResetPerViewData(cRenderContextEx* record) {
    record->displayList = this;
    record->frameNumber = mFrameNumber;
    record->frameValue = mFrameValue;
    record->viewer = nullptr;
    record->renderType = 0;
    record->renderGroupBits = 0xFFFFFFFF;
    record->renderGroupID = 0;
    record->renderGroupIDCompareMode = 2;
    record->visibilityQueryFilter = nullptr;
    record->viewportMinimum = nVXNumerics::cVector2f(0.0f, 0.0f);
    record->viewportMaximum = nVXNumerics::cVector2f(1.0f, 1.0f);
    record->depthRange = nVXNumerics::cVector2f(0.0f, 1.0f);
    record->compositingTargetSurface = nullptr;
    record->compositingTargetDepthStencilSurface = nullptr;
    record->numRenderTargetSurfaces = 0;
    for (auto& surface : record->renderTargetSurfaces) {
        surface = nullptr;
    }
    record->renderTargetDepthStencilSurface = nullptr;
    record->renderTargetTexture = nullptr;
    record->renderTargetDefinition = cRenderTargetDefinition();
    for (auto& value : record->pixelViewport) {
        value = 0;
    }
    record->currentShader = nullptr;
    record->partsRendered = 0;
    record->shaderChanges = 0;
    record->shaderPasses = 0;
    record->device = nKJGraphic4::CurrentDevice();
    record->deviceState = record->device != nullptr ? record->device->AsIDeviceState() : nullptr;
    for (int i = 0; i < 2; ++i) {
        record->dynamicVertexBuffers[i] = mDynamicVertexBuffers[i];
        record->dynamicIndexBuffers[i] = mDynamicIndexBuffers[i];
    }
    record->frameCache = nullptr;
    record->numViewerRefs = 0;
    record->numLightRefs = 0;
    record->numRenderables = 0;
    cRenderableInfo& self = record->viewerRenderableInfo;
    self.node = nullptr;
    self.renderGroupBits = 0xFFFFFFFF;
    self.renderGroupID = 0;
    self.modifiedThisFrame = 1;
    self.clipMask = 0;
    self.objectToCamera = nVXCompGeom::cAffineTransform();
    self.box = nVXCompGeom::cBoundingBox(nVXCompGeom::cPoint(0.0f, 0.0f, 0.0f),
                                         nVXCompGeom::cPoint(0.0f, 0.0f, 0.0f));
    // These counters are shared by all views, unlike the record. Only the counts go back to zero;
    // the arrays keep their storage for the next view.
    mNumLightInfos = 0;
    mNumModifiedLightInfos = 0;
    mNumAmbientLightInfos = 0;
    mNumModifiedAmbientLightInfos = 0;
    mCurrentLightRefIndex = 0;
    mCurrentRenderableIndex = 0;
    mNumPoseToCameraTransforms = 0;
    mGeomPartLightDataBytes = 0;
    mNumGeomPartRenderInfos = 0;
}

// Opens a view on top of the stack and returns its record, or null when the stack is full. viewer
// may be null. Each call, also a refused one, needs its own EndView: refused views are counted,
// and EndView uses up that count before it touches a real view. This works because refused views
// are always the innermost ones.
cRenderContextEx* cDisplayList::BeginView(cIViewerRefNodeBase* viewer,
                                          const nVXNumerics::cVector2f& viewportMin,
                                          const nVXNumerics::cVector2f& viewportMax,
                                          const nVXNumerics::cVector2f& depthRange,
                                          const nVXCompGeom::cAffineTransform& cameraToGlobal,
                                          const nVXNumerics::cSqMatrix4f& cameraToClip,
                                          const nVXNumerics::cSqMatrix4f& clipToViewTarget) {
    if (mViewStack.size() >= mPerViewData.size()) {
        // Beyond the records of the maximum recursion: the view is not opened (its EndView does nothing).
        LogProtocol("BeginView beyond the maximum view recursion is ignored");
        ++mIgnoredViews;
        return nullptr;
    }
    // The stack holds pointers into mPerViewData, so that vector must not be resized while a view
    // is open.
    cRenderContextEx* record = &mPerViewData[mViewStack.size()];
    mViewStack.push_back(record);
    ResetPerViewData(record);

    record->viewer = viewer;
    if (viewer != nullptr) {
        record->renderType = viewer->RenderType();
        const cIRenderableNode::tRenderGroupInfo groups = viewer->RenderGroupInfo();
        record->renderGroupBits = groups.first;
        record->renderGroupID = groups.second;
        record->renderGroupIDCompareMode = viewer->RenderGroupIDCompareMode();
        record->visibilityQueryFilter = viewer->VisibilityQueryFilter();
    }
    record->viewportMinimum = viewportMin;
    record->viewportMaximum = viewportMax;
    record->depthRange = depthRange;
    if (viewer != nullptr) {
        record->compositingTargetSurface = viewer->CompositingTargetSurface();
        record->compositingTargetDepthStencilSurface = viewer->CompositingTargetDepthStencilSurface();
        record->numRenderTargetSurfaces = std::min<uint32_t>(viewer->NumRenderTargetSurfaces(), 4);
        for (uint32_t i = 0; i < record->numRenderTargetSurfaces; ++i) {
            record->renderTargetSurfaces[i] = viewer->RenderTargetSurface(i);
        }
        record->renderTargetDepthStencilSurface = viewer->RenderTargetDepthStencilSurface();
        record->renderTargetTexture = viewer->RenderTargetTexture();
        const cIViewerRefNodeBase::cRenderTargetDef target = viewer->RenderTargetDef();
        record->renderTargetDefinition.width = target.width;
        record->renderTargetDefinition.height = target.height;
        record->renderTargetDefinition.pixelAspect = target.pixelAspect;
    }
    const auto width = static_cast<float>(record->renderTargetDefinition.width);
    const auto height = static_cast<float>(record->renderTargetDefinition.height);
    // Rounds to the nearest pixel edge, with halves going down: an edge at 0.5 of a width of 641
    // gives ceil(320.5 - 0.5) = 320. Two viewports that share an edge compute the same number for
    // it, so they neither overlap nor leave a gap.
    record->pixelViewport[0] = static_cast<int32_t>(std::ceil(width * viewportMin[0] - 0.5f));
    record->pixelViewport[1] = static_cast<int32_t>(std::ceil(height * viewportMin[1] - 0.5f));
    record->pixelViewport[2] = static_cast<int32_t>(std::ceil(width * viewportMax[0] - 0.5f));
    record->pixelViewport[3] = static_cast<int32_t>(std::ceil(height * viewportMax[1] - 0.5f));
    record->cameraToGlobal = cameraToGlobal;
    record->globalToCamera = nVXCompGeom::cAffineTransform::Inverse(cameraToGlobal);
    record->cameraToClip = cameraToClip;
    record->globalToClip = record->globalToCamera.AsMatrix() * cameraToClip;
    record->clipToViewTarget = clipToViewTarget;
    record->cameraToViewTarget = cameraToClip * clipToViewTarget;
    record->globalToViewTarget = record->globalToClip * clipToViewTarget;
    nVXCompGeom::cFrustum frustum;
    // Taken from cameraToClip alone, so the planes are in camera space and fit boxes brought there
    // by an objectToCamera transform.
    frustum.ExtractPlanesFromMatrix(cameraToClip);
    for (int i = 0; i < 6; ++i) {
        const nVXCompGeom::cPlane& plane = frustum.Plane(i);
        record->frustum[i] =
            nVXNumerics::cVector4f(plane.Normal()[0], plane.Normal()[1], plane.Normal()[2], plane.Offset());
    }

    if (viewer != nullptr) {
        cFrameCache* cache = FrameCacheOf(viewer->FrameCache());
        record->frameCache = cache;
        PrepareFrameCacheForView(cache);
        cRenderableInfo& self = record->viewerRenderableInfo;
        self.node = viewer;
        self.renderGroupBits = record->renderGroupBits;
        self.renderGroupID = record->renderGroupID;
        self.objectToCamera = nVXCompGeom::cAffineTransform();
        self.box = viewer->NodeBoundingBox(record->globalToCamera);
    }
    return record;
}

// Turns the references gathered since BeginView into parts and has them drawn. A null
// passMaterials or a passCount of 0 means no compositing passes; otherwise passMaterials holds
// passCount entries, and as many part indices from firstPassPartIndex on belong to the passes.
void cDisplayList::EndView(uint32_t passCount, const uint32_t* passMaterials, uint32_t firstPassPartIndex) {
    if (mIgnoredViews > 0) {
        --mIgnoredViews;
        return;
    }
    cRenderContextEx* record = TopView();
    if (record == nullptr) {
        LogProtocol("EndView without an open view is ignored");
        return;
    }
    // Without working buffers nothing is gathered or drawn, yet the record is still reset and
    // popped so that BeginView and EndView calls stay paired.
    if (!mBuffersReady) {
        ResetPerViewData(record);
        mViewStack.pop_back();
        return;
    }
    // Viewer references go first: a view opened from here uses the shared light and part arrays
    // and leaves their counts at zero when it ends. At the deepest allowed level they are skipped;
    // with a maximum of 2, an outer view visits its viewers and a nested view does not.
    if (mViewStack.size() < mPerViewData.size()) {
        for (uint32_t i = 0; i < record->numViewerRefs; ++i) {
            // A copy, since a call that adds another reference to this same record may move the
            // vector. The loop reads the count anew on each turn and so reaches such additions
            // too.
            const cViewerRefInfo info = record->viewerRefs[i];
            info.node->AddElementsToDisplayList(*record, info.clipMask);
        }
    }
    // AddLight gets no light reference as an argument; it finds the reference through
    // mCurrentLightRefIndex and refuses to work unless this flag is set.
    mAskingLightRefs = true;
    for (uint32_t i = 0; i < record->numLightRefs; ++i) {
        mCurrentLightRefIndex = i;
        const cLightRefInfo info = record->lightRefs[i];
        info.node->AddElementsToDisplayList(*record, info.clipMask);
    }
    mAskingLightRefs = false;
    mAskingRenderables = true;
    for (uint32_t i = 0; i < record->numRenderables; ++i) {
        mCurrentRenderableIndex = i;
        mFirstPartOfRenderable = mNumGeomPartRenderInfos;
        cIRenderableNode* node = record->renderables[i].node;
        node->AddElementsToDisplayList(*record, record->renderables[i].clipMask);
    }
    mAskingRenderables = false;
    UpdateFrameCacheForView(record->frameCache);
    // Render indices count from 0 in each view, so a node must not carry one over into the next
    // view.
    for (uint32_t i = 0; i < mNumLightInfos; ++i) {
        mLightInfos[i].lightRefNode->SetLightRenderIndex(kNoLightRenderIndex);
    }
    // Sorts only the entries in use; those beyond them may be left from earlier views. It has to
    // come before the passes, which are inserted into the sorted range one at a time.
    std::sort(mGeomPartRenderInfos.begin(), mGeomPartRenderInfos.begin() + mNumGeomPartRenderInfos,
              cLessGeomPartInfo());
    if (passCount > 0 && passMaterials != nullptr) {
        if (mCompositingPassGeometry == nullptr) {
            mCompositingPassGeometry = new cDynamicGeometryRect();
        }
        for (uint32_t j = 0; j < passCount; ++j) {
            cGeomPartRenderInfo pass;
            if (nKJSceneGraph::InitializeCompositingPassGeometry(
                    &pass, mCompositingPassGeometry, mMaterialManager, passMaterials[j], record)) {
                // A pass that cannot be set up is left out but keeps its index: with a first index
                // of 40 and three passes of which the second fails, the others get 40 and 42.
                pass.globalPartIndex = firstPassPartIndex + j;
                InsertPartRecordInOrder(pass);
            }
        }
    }
    if (mDumpStream != nullptr) {
        DumpView(*record);
    }
    // With this switch off the view is gathered, sorted and, if asked for, dumped as usual, but
    // nothing is drawn and the statistics do not move.
    if (mRenderParts) {
        cIDisplayListRenderStrategy* strategy =
            record->viewer != nullptr ? record->viewer->RenderStrategy_DEPRECATED() : nullptr;
        if (strategy == nullptr) {
            strategy = mRenderStrategy;
        }
        record->currentShader = nullptr;
        record->partsRendered = 0;
        record->shaderChanges = 0;
        record->shaderPasses = 0;
        if (strategy != nullptr) {
            RenderParts(strategy, record);
        }
        mStatistics.partsRendered += record->partsRendered;
        mStatistics.shaderChanges += record->shaderChanges;
        mStatistics.shaderPasses += record->shaderPasses;
        mStatistics.lightsGathered += mNumLightInfos;
    }
    ResetPerViewData(record);
    mViewStack.pop_back();
}

void cDisplayList::RenderParts(cIDisplayListRenderStrategy* strategy, cRenderContextEx* record) {
    strategy->AddCompositingPassGeometries(*record);
    strategy->RenderParts(*record, mGeomPartRenderInfos.data(),
                          static_cast<int32_t>(mNumGeomPartRenderInfos));
}

void cDisplayList::AddRenderable(cIRenderableNode* node, const nVXCompGeom::cAffineTransform& objectToCamera,
                                 const nVXCompGeom::cBoundingBox& objectBox, uint8_t clipMask) {
    cRenderContextEx* record = TopView();
    if (record == nullptr || node == nullptr) {
        LogProtocol("AddRenderable without an open view is ignored");
        return;
    }
    GrowTo(record->renderables, record->numRenderables + 1);
    cRenderableInfo& info = record->renderables[record->numRenderables++];
    info.node = node;
    const cIRenderableNode::tRenderGroupInfo groups = node->RenderGroupInfo();
    info.renderGroupBits = groups.first;
    info.renderGroupID = groups.second;
    // Nodes stamp the frame number of the registered source, so this test is meaningful when that
    // source is this list.
    info.modifiedThisFrame = node->LastModifiedFrame() == mFrameNumber ? 1 : 0;
    info.clipMask = clipMask;
    info.objectToCamera = objectToCamera;
    info.box = objectBox;
}

void cDisplayList::AddLightRef(cILightRefNode* node, uint8_t clipMask) {
    cRenderContextEx* record = TopView();
    if (record == nullptr || node == nullptr) {
        LogProtocol("AddLightRef without an open view is ignored");
        return;
    }
    if (!mAddLights) {
        return;
    }
    GrowTo(record->lightRefs, record->numLightRefs + 1);
    record->lightRefs[record->numLightRefs++] = cLightRefInfo{node, clipMask};
}

void cDisplayList::AddViewerRef(cIViewerRefNodeBase* viewer, uint8_t clipMask) {
    cRenderContextEx* record = TopView();
    if (record == nullptr || viewer == nullptr) {
        LogProtocol("AddViewerRef without an open view is ignored");
        return;
    }
    GrowTo(record->viewerRefs, record->numViewerRefs + 1);
    record->viewerRefs[record->numViewerRefs++] = cViewerRefInfo{viewer, clipMask};
}

// Called back by a light reference while EndView asks for lights. The light is kept only if the
// render groups of its reference match those of the view. Type 0 goes to the ambient list and the
// other types go to mLightInfos.
void cDisplayList::AddLight(cILight* light, const nVXCompGeom::cAffineTransform& lightToCamera) {
    cRenderContextEx* record = TopView();
    if (record == nullptr || !mAskingLightRefs || light == nullptr ||
        mCurrentLightRefIndex >= record->numLightRefs) {
        LogProtocol("AddLight outside the light references of EndView is ignored");
        return;
    }
    cILightRefNode* node = record->lightRefs[mCurrentLightRefIndex].node;
    const cIRenderableNode::tRenderGroupInfo groups = node->RenderGroupInfo();
    if (!RenderGroupMatch(record->renderGroupBits, record->renderGroupID, record->renderGroupIDCompareMode,
                          groups.first, groups.second)) {
        return;
    }
    const bool modified = node->LastModifiedFrame() == mFrameNumber;
    const uint8_t mode = node->RenderGroupIDCompareMode();
    const uint32_t type = light->Type();
    // Ambient lights get no transforms and no render index, so the reference node is not told
    // about them.
    if (type == 0) {
        GrowTo(mAmbientLightInfos, mNumAmbientLightInfos + 1);
        cAmbientLightInfo& info = mAmbientLightInfos[mNumAmbientLightInfos++];
        info.light = light;
        info.renderGroupBits = groups.first;
        info.renderGroupID = groups.second;
        info.renderGroupIDCompareMode = mode;
        info.modifiedThisFrame = modified ? 1 : 0;
        if (modified) {
            ++mNumModifiedAmbientLightInfos;
        }
        return;
    }
    ResizeLightInfos(mNumLightInfos + 1);
    const uint32_t index = mNumLightInfos++;
    node->SetLightRenderIndex(index);
    cLightInfo& info = mLightInfos[index];
    info.light = light;
    info.lightRefNode = node;
    info.type = type;
    info.renderGroupBits = groups.first;
    info.renderGroupID = groups.second;
    info.renderGroupIDCompareMode = mode;
    info.modifiedThisFrame = modified ? 1 : 0;
    info.lightToCamera = lightToCamera;
    info.cameraToLight = nVXCompGeom::cAffineTransform::Inverse(lightToCamera);
    if (modified) {
        GrowTo(mModifiedLightInfos, mNumModifiedLightInfos + 1);
        mModifiedLightInfos[mNumModifiedLightInfos++] = &info;
    }
}

// depth counts the outermost view too: 2 allows a view and one nested in it, and 0 makes BeginView
// refuse every view. Parent links are set again each time because a resize may move the records.
void cDisplayList::SetMaxRenderViewRecursion(uint32_t depth) {
    if (!mViewStack.empty()) {
        LogProtocol("SetMaxRenderViewRecursion inside a view is ignored");
        return;
    }
    mPerViewData.resize(depth);
    for (uint32_t k = 0; k < depth; ++k) {
        mPerViewData[k].parent = k == 0 ? nullptr : &mPerViewData[k - 1];
        mPerViewData[k].viewerRenderable = &mPerViewData[k].viewerRenderableInfo;
    }
}

void cDisplayList::SetRenderStrategy(cIDisplayListRenderStrategy* strategy) {
    if (strategy == nullptr) {
        mRenderStrategy = new cDefaultDisplayListRenderStrategy();
    } else {
        mRenderStrategy = strategy;
    }
}

void cDisplayList::SetDynamicVertexBufferSizesInKB(uint32_t vertexKB, uint32_t indexKB) {
    // Sizes are kept in bytes, so 600 KB becomes 614400. The change takes effect at once, as the
    // buffers are set up again below.
    mDynamicVertexBufferSize = vertexKB * 1024;
    mDynamicIndexBufferSize = indexKB * 1024;
    InitVertexBuffers();
}

// Runs at construction, on a size change and on a device event. The ready flag goes down first and
// comes up only if all four arrays are initialised, so after an early return EndView gathers and
// draws nothing.
void cDisplayList::InitVertexBuffers() {
    mBuffersReady = false;
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    if (device == nullptr || !device->IsOperational()) {
        return;
    }
    // Buffers missing because the device came after construction are made now.
    CreateDynamicBuffers();
    for (int i = 0; i < 2; ++i) {
        if (mDynamicVertexBuffers[i] == nullptr || mDynamicIndexBuffers[i] == nullptr) {
            return;
        }
    }
    for (int i = 0; i < 2; ++i) {
        mDynamicVertexBuffers[i]->Shutdown();
        mDynamicIndexBuffers[i]->Shutdown();
    }
    // Slot 0 is for hardware and slot 1 for software processing, in both pairs. The chain stops at
    // the first failure and leaves the arrays after it shut down.
    const bool ready =
        mDynamicVertexBuffers[0]->Init(device, mDynamicVertexBufferSize,
                                       nVXGraphic4::kArrayHardwareProcessing) &&
        mDynamicVertexBuffers[1]->Init(device, mDynamicVertexBufferSize,
                                       nVXGraphic4::kArraySoftwareProcessing) &&
        mDynamicIndexBuffers[0]->Init(device, mDynamicIndexBufferSize,
                                      nVXGraphic4::kArrayHardwareProcessing) &&
        mDynamicIndexBuffers[1]->Init(device, mDynamicIndexBufferSize, nVXGraphic4::kArraySoftwareProcessing);
    mBuffersReady = ready;
}

// A new call replaces a dump that is still running, letting go of its stream before the new one is
// opened. A null path ends the dump.
void cDisplayList::DumpNextRenderedScenes(const char* path, uint32_t sceneCount) {
    mDumpStream = nullptr;
    if (path != nullptr) {
        mDumpStream = new cKJOFStream(path, cKJOFStream::kTextMode, cKJOFStream::kBigEndian, false, false);
    }
    mDumpScenesRemaining = sceneCount;
}

// Copies the totals before clearing them, so a call with reset returns what has added up since the
// last reset.
cIDisplayList::tDisplayListStatistics cDisplayList::Statistics(bool reset) {
    const tDisplayListStatistics result = mStatistics;
    if (reset) {
        mStatistics = tDisplayListStatistics();
    }
    return result;
}

bool cDisplayList::InRenderScene() const {
    return mInRenderScene;
}

bool cDisplayList::InView() const {
    return !mViewStack.empty();
}

uint32_t cDisplayList::NumPartIndices() const {
    return static_cast<uint32_t>(mPartInfos.size());
}

cIDisplayListRenderStrategy* cDisplayList::RenderStrategy() const {
    return mRenderStrategy;
}

uint32_t cDisplayList::FrameNumber() const {
    return mFrameNumber;
}

void cDisplayList::DynamicVertexBufferSizesInKB(uint32_t* vertexKB, uint32_t* indexKB) const {
    if (vertexKB != nullptr) {
        *vertexKB = mDynamicVertexBufferSize / 1024;
    }
    if (indexKB != nullptr) {
        *indexKB = mDynamicIndexBufferSize / 1024;
    }
}

// Keeps mModifiedLightInfos valid when mLightInfos moves: each pointer is turned into an offset
// from the old start and applied to the new one. If 8 entries grow to 16, a pointer to old entry 3
// becomes one to new entry 3. Light lists of parts are not corrected here, which works because
// EndView lets lights be added only before it asks the renderables.
void cDisplayList::ResizeLightInfos(uint32_t count) {
    if (mLightInfos.size() >= count) {
        return;
    }
    const cLightInfo* old = mLightInfos.data();
    GrowTo(mLightInfos, count);
    if (old != nullptr && old != mLightInfos.data()) {
        for (uint32_t i = 0; i < mNumModifiedLightInfos; ++i) {
            mModifiedLightInfos[i] = mLightInfos.data() + (mModifiedLightInfos[i] - old);
        }
    }
}

// Part records point into this byte array, so when it moves each lightList has to keep its offset
// from the start. Only lists already stored in a record in use are corrected; a pointer held
// elsewhere goes stale.
void cDisplayList::ResizeGeomPartLightData(uint32_t bytes) {
    if (mGeomPartLightData.size() >= bytes) {
        return;
    }
    const uint8_t* old = mGeomPartLightData.data();
    GrowTo(mGeomPartLightData, bytes);
    const uint8_t* now = mGeomPartLightData.data();
    if (old == nullptr || old == now) {
        return;
    }
    for (uint32_t i = 0; i < mNumGeomPartRenderInfos; ++i) {
        cGeomPartRenderInfo& part = mGeomPartRenderInfos[i];
        if (part.lightList != nullptr) {
            const auto offset = reinterpret_cast<const uint8_t*>(part.lightList) - old;
            part.lightList = reinterpret_cast<const cLightInfo* const*>(now + offset);
        }
    }
}

// Returns room for count light pointers, not yet filled in, with a copy of the ambient colour in
// front of them. The result has to be stored in a part record before the next call, as that call
// may move the array. ambient must point to three floats.
const cLightInfo** cDisplayList::AllocatePartLightList(const float* ambient, uint32_t count) {
    // The three floats go just before the pointers, which stay pointer-aligned.
    constexpr uint32_t kAmbientBytes = 3 * sizeof(float);
    constexpr auto kAlign = static_cast<uint32_t>(alignof(const cLightInfo*));
    uint32_t start = mGeomPartLightDataBytes;
    // With 8-byte pointers and start 0, 0 + 12 is not a multiple of 8, so start moves to 4: floats
    // at 4, pointers at 16. For two lights the block ends at 32. The next block pads from 32 to 36
    // to put its pointers at 48.
    while ((start + kAmbientBytes) % kAlign != 0) {
        ++start;
    }
    const uint32_t end = start + kAmbientBytes + count * static_cast<uint32_t>(sizeof(const cLightInfo*));
    ResizeGeomPartLightData(end);
    mGeomPartLightDataBytes = end;
    uint8_t* base = mGeomPartLightData.data() + start;
    auto* colour = reinterpret_cast<float*>(base);
    colour[0] = ambient[0];
    colour[1] = ambient[1];
    colour[2] = ambient[2];
    return reinterpret_cast<const cLightInfo**>(base + kAmbientBytes);
}

void cDisplayList::ResizePoseToCameraTransforms(uint32_t count) {
    if (mPoseToCameraTransforms.size() >= count) {
        return;
    }
    const nVXCompGeom::cAffineTransform* old = mPoseToCameraTransforms.data();
    const size_t oldSize = mPoseToCameraTransforms.size();
    GrowTo(mPoseToCameraTransforms, count);
    const nVXCompGeom::cAffineTransform* now = mPoseToCameraTransforms.data();
    if (old == nullptr || old == now) {
        return;
    }
    for (uint32_t i = 0; i < mNumGeomPartRenderInfos; ++i) {
        cGeomPartRenderInfo& part = mGeomPartRenderInfos[i];
        // A part's transform may also point outside this array, so only pointers within the old
        // range are moved to the same entry of the new one.
        if (part.transform >= old && part.transform < old + oldSize) {
            part.transform = now + (part.transform - old);
        }
    }
}

// May move the records themselves, so a reference to a part taken before this call cannot be used
// after it.
void cDisplayList::ResizeGeomPartRenderInfos(uint32_t count) {
    GrowTo(mGeomPartRenderInfos, count);
}

} // namespace nVXSceneGraph

// Only constructs the list; the material manager and the property notifications are not set up
// until Init is called.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecDisplayList() {
    return static_cast<nVXSceneGraph::cIDisplayList*>(new nVXSceneGraph::cDisplayList());
}
