/*
 * Builds up a shader description pass by pass and answers lookups on it, all held in the single
 * record mData. Setters go through ReservePerPassData, which grows the pass list on demand, while
 * the const queries go through ExistingPass and leave the list alone. A finished description is
 * read whole through ShaderInitData or duplicated with Clone. Object lifetime follows the plain
 * reference count, which starts at 0, so a new description needs a holder before anything releases
 * it.
 */
#include "scenegraph/materials/VXSGShaderInit.h"

#include "graphics/device/VXGraphic4DeviceStateResources.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/util/KJSceneGraphTextureInterfaces.h"

namespace nVXSceneGraph {

namespace {

// The first controller of the list that answers `iid`.
bool QIFirst(const std::vector<cKJAutoRefCount<cIShaderController>>& list, uint32_t iid, void** out) {
    for (const auto& controller : list) {
        // The Add methods store the pointer they are given without testing it, so a null entry can
        // be in the list and is stepped over here.
        if (controller != nullptr && controller->QueryInterface(iid, out)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool cShaderInit::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // Both ids yield the same pointer, and the reference added here belongs to the caller. Any
    // other id leaves out as it was.
    if (iid == cIVXUnknown::kIID || iid == cIShaderInit::kIID) {
        *out = static_cast<cIShaderInit*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cShaderInit::Release() {
    if (--mReferenceCount != 0) {
        return mReferenceCount;
    }
    delete this;
    // The count was a member of the object just deleted, so the literal is returned instead of
    // reading it.
    return 0;
}

bool cShaderInit::Clone(uint32_t iid, void** out) const {
    // The local holder takes the copy from count 0 to 1. A successful query makes it 2, and the
    // holder's exit leaves 1 for the caller; after a failed query the same exit drops it to 0 and
    // deletes the copy. Strategies, programs and controllers are shared with the original, not
    // duplicated.
    cKJAutoRefCount<cShaderInit> copy(new cShaderInit(mData));
    return copy->QueryInterface(iid, out);
}

// The reference points into the vector, so it holds only until a later call grows the list; the
// setters here use it at once.
cPassData& cShaderInit::ReservePerPassData(int32_t pass) {
    // Widening before the addition keeps the largest int32_t pass from overflowing. On an empty
    // list pass 2 gives 3, so default records for passes 0 and 1 appear as well.
    const auto wanted = static_cast<size_t>(pass) + 1;
    if (mData.passes.size() < wanted) {
        mData.passes.resize(wanted);
    }
    return mData.passes[static_cast<size_t>(pass)];
}

// The pointer is into the pass vector too, and growing the list invalidates it.
const cPassData* cShaderInit::ExistingPass(int32_t pass) const {
    if (pass < 0 || static_cast<size_t>(pass) >= mData.passes.size()) {
        return nullptr;
    }
    return &mData.passes[static_cast<size_t>(pass)];
}

void cShaderInit::SetPreRenderStrategy(int32_t pass, cIShaderPreRenderStrategy* strategy) {
    if (pass >= 0) {
        ReservePerPassData(pass).preRenderStrategy = strategy;
    }
}

void cShaderInit::SetPreprocessVertexProgram(int32_t pass, nVXGraphic4::cIShaderProgram* program) {
    if (pass >= 0) {
        ReservePerPassData(pass).preprocessVertexProgram = program;
    }
}

void cShaderInit::SetPreprocessOutputVertexFormat(int32_t pass, nVXGraphic4::cIVertexFormat* format) {
    if (pass >= 0) {
        ReservePerPassData(pass).preprocessOutputVertexFormat = format;
    }
}

void cShaderInit::AddPreprocessController(int32_t pass, cIShaderController* controller) {
    if (pass >= 0) {
        ReservePerPassData(pass).preprocessControllers.emplace_back(controller);
    }
}

// Controllers are appended with no check for duplicates. Order matters: when two answer the same
// id, QIController finds the one added first.
void cShaderInit::AddController(cIShaderController* controller) {
    mData.controllers.emplace_back(controller);
}

void cShaderInit::AddController(int32_t pass, cIShaderController* controller) {
    if (pass >= 0) {
        ReservePerPassData(pass).controllers.emplace_back(controller);
    }
}

void cShaderInit::AddState(const nVXGraphic4::cStateHeader& state) {
    mData.states.PushStateObject(state);
}

void cShaderInit::AddState(int32_t pass, const nVXGraphic4::cStateHeader& state) {
    if (pass >= 0) {
        ReservePerPassData(pass).states.PushStateObject(state);
    }
}

void cShaderInit::SetTexture(int32_t pass, uint32_t stage, const char* name, uint32_t deviceTextureIndex) {
    // The stages are a fixed array: a stage past it is ignored rather than written beyond the record.
    if (pass < 0 || stage >= cPassData::kNumTextureStages) {
        return;
    }
    cTextureInfo& info = ReservePerPassData(pass).textures[stage];
    info.texture = nKJSceneGraph::cTextureHandleRef(name);
    info.deviceTextureIndex = deviceTextureIndex;
}

void cShaderInit::SetVertexProgram(int32_t pass, nVXGraphic4::cIShaderProgram* program) {
    if (pass >= 0) {
        ReservePerPassData(pass).vertexProgram = program;
    }
}

void cShaderInit::SetPixelProgram(int32_t pass, nVXGraphic4::cIShaderProgram* program) {
    if (pass >= 0) {
        ReservePerPassData(pass).pixelProgram = program;
    }
}

void cShaderInit::SetUseGeomVertexDataFlag(int32_t pass, bool on) {
    if (pass >= 0) {
        ReservePerPassData(pass).useGeomVertexData = on;
    }
}

void cShaderInit::SetModifiedEachFrameHintFlag(int32_t pass, bool on) {
    if (pass >= 0) {
        ReservePerPassData(pass).modifiedEachFrameHint = on;
    }
}

void cShaderInit::SetRenderAlwaysFlag(int32_t pass, bool on) {
    if (pass >= 0) {
        ReservePerPassData(pass).renderAlways = on;
    }
}

// As with the other flag setters, storing false still creates the pass: clearing the flag of pass
// 3 on an empty description leaves four passes.
void cShaderInit::SetClipAlwaysFlag(int32_t pass, bool on) {
    if (pass >= 0) {
        ReservePerPassData(pass).clipAlways = on;
    }
}

void cShaderInit::SetAdditionalSupportedLightCounts(uint32_t lightType, uint32_t minimum, uint32_t maximum) {
    // The type is unsigned, so one comparison covers both ends; 11 is the last index stored.
    if (lightType < cShaderInitData::kNumLightCountRanges) {
        mData.lightCountRanges[lightType] = {minimum, maximum};
    }
}

bool cShaderInit::QIPreprocessController(int32_t pass, uint32_t iid, void** out) const {
    const cPassData* data = ExistingPass(pass);
    return data != nullptr && QIFirst(data->preprocessControllers, iid, out);
}

bool cShaderInit::QIController(uint32_t iid, void** out) const {
    return QIFirst(mData.controllers, iid, out);
}

bool cShaderInit::QIController(int32_t pass, uint32_t iid, void** out) const {
    const cPassData* data = ExistingPass(pass);
    return data != nullptr && QIFirst(data->controllers, iid, out);
}

cITexture* cShaderInit::Texture(int32_t pass, uint32_t stage) const {
    const cPassData* data = ExistingPass(pass);
    // The pass is looked up first, but both tests must hold before the fixed array of 16 stages is
    // indexed.
    if (data == nullptr || stage >= cPassData::kNumTextureStages) {
        return nullptr;
    }
    return data->textures[stage].texture.Texture();
}

} // namespace nVXSceneGraph

// The object is returned with count 0, so the caller has to take the first reference.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShaderInit() {
    return static_cast<nVXSceneGraph::cIShaderInit*>(new nVXSceneGraph::cShaderInit());
}

uint32_t VXCOM_nVXSceneGraph_cShaderInitCLSID() {
    return nVXSceneGraph::cShaderInit::kCLSID;
}
