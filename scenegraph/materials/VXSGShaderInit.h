#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "graphics/device/KJGraphic4StateObjectsArray.h"
#include "graphics/device/VXGraphic4DeviceStateResources.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

// The shader description: what a material script's shader block says, pass by pass, before a shader turns
// it into device objects (VXSGShader.h). A description holds references and settings only; it never touches
// the device and validates nothing. Main thread only: counts are plain.
namespace nVXSceneGraph {

class cITexture;

// The texture of one texture stage: a counted texture-manager handle (null for an empty stage) and which of
// the texture's device textures the stage binds.
struct cTextureInfo {
    nKJSceneGraph::cTextureHandleRef texture;
    uint32_t deviceTextureIndex = 0;
};

// One pass of a description; copied by value (a copy adds references to everything it holds).
struct cPassData {
    static constexpr uint32_t kNumTextureStages = 16;

    cKJAutoRefCount<cIShaderPreRenderStrategy> preRenderStrategy;
    std::vector<cKJAutoRefCount<cIShaderController>> preprocessControllers;
    std::vector<cKJAutoRefCount<cIShaderController>> controllers;
    cKJAutoRefCount<nVXGraphic4::cIShaderProgram> preprocessVertexProgram;
    cKJAutoRefCount<nVXGraphic4::cIVertexFormat> preprocessOutputVertexFormat;
    cKJAutoRefCount<nVXGraphic4::cIShaderProgram> vertexProgram;
    cKJAutoRefCount<nVXGraphic4::cIShaderProgram> pixelProgram;
    nKJGraphic4::cStateObjectsArray states;
    cTextureInfo textures[kNumTextureStages];
    bool useGeomVertexData = false;
    bool modifiedEachFrameHint = false;
    bool renderAlways = false;
    bool clipAlways = false;
};

// The plain data of a description, handed to cIShader::Initialize.
class cShaderInitData {
public:
    static constexpr uint32_t kNumLightCountRanges = 12;
    // A minimum that reads negative as a signed number: exactly the built-for context's count.
    static constexpr uint32_t kExactLightCount = 0xFFFFFFFF;

    struct tLightCountRange {
        uint32_t minimum = kExactLightCount;
        uint32_t maximum = kExactLightCount;
        friend bool operator==(const tLightCountRange&, const tLightCountRange&) = default;
    };

    int32_t layer = 0;
    std::vector<cKJAutoRefCount<cIShaderController>> controllers;
    nKJGraphic4::cStateObjectsArray states;
    std::vector<cPassData> passes;
    // Indexed by light type (the script's words: 1 directional to 11 user light 4); pair 0 is stored, copied
    // and hashed but never tested.
    tLightCountRange lightCountRanges[kNumLightCountRanges];
};

// The description's interface, in slot order. A negative pass is ignored by every per-pass setter (and
// answers false or null in the queries); a pass at or beyond the pass count first grows the pass list.
// Setters that take a reference hold the new object before they release the old one.
class cIShaderInit : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5C17FF18;

    // A new description with a copy of every field, asked for `iid` into `out`; `out` is untouched when the
    // copy does not answer, and the copy then goes.
    virtual bool Clone(uint32_t iid, void** out) const = 0;
    virtual void SetLayer(int32_t layer) = 0;
    virtual void SetPreRenderStrategy(int32_t pass, cIShaderPreRenderStrategy* strategy) = 0;
    virtual void SetPreprocessVertexProgram(int32_t pass, nVXGraphic4::cIShaderProgram* program) = 0;
    virtual void SetPreprocessOutputVertexFormat(int32_t pass, nVXGraphic4::cIVertexFormat* format) = 0;
    virtual void AddPreprocessController(int32_t pass, cIShaderController* controller) = 0;
    // Shader-wide.
    virtual void AddController(cIShaderController* controller) = 0;
    virtual void AddController(int32_t pass, cIShaderController* controller) = 0;
    // Shader-wide.
    virtual void AddState(const nVXGraphic4::cStateHeader& state) = 0;
    virtual void AddState(int32_t pass, const nVXGraphic4::cStateHeader& state) = 0;
    // The texture manager's handle of the name, held by the stage. A stage of 16 or more is ignored.
    virtual void SetTexture(int32_t pass, uint32_t stage, const char* name, uint32_t deviceTextureIndex) = 0;
    virtual void SetVertexProgram(int32_t pass, nVXGraphic4::cIShaderProgram* program) = 0;
    virtual void SetPixelProgram(int32_t pass, nVXGraphic4::cIShaderProgram* program) = 0;
    virtual void SetUseGeomVertexDataFlag(int32_t pass, bool on) = 0;
    virtual void SetModifiedEachFrameHintFlag(int32_t pass, bool on) = 0;
    virtual void SetRenderAlwaysFlag(int32_t pass, bool on) = 0;
    virtual void SetClipAlwaysFlag(int32_t pass, bool on) = 0;
    // Stores the pair at index lightType; a type of 12 or more is ignored.
    virtual void SetAdditionalSupportedLightCounts(uint32_t lightType, uint32_t minimum, uint32_t maximum) = 0;
    virtual const cShaderInitData& ShaderInitData() const = 0;
    // The first controller of the list that answers `iid` (it fills `out`); false when none does or the
    // pass does not exist.
    virtual bool QIPreprocessController(int32_t pass, uint32_t iid, void** out) const = 0;
    virtual bool QIController(uint32_t iid, void** out) const = 0;
    virtual bool QIController(int32_t pass, uint32_t iid, void** out) const = 0;
    // The stage's texture, borrowed; null for an empty stage or a pass that does not exist. Creates no pass.
    virtual cITexture* Texture(int32_t pass, uint32_t stage) const = 0;
    virtual ~cIShaderInit() = default;
};

// The description (class id 0x7C17FF25). Created with count 0; the creator takes the first reference.
class cShaderInit final : public cIShaderInit {
public:
    static constexpr uint32_t kCLSID = 0x7C17FF25;

    cShaderInit() = default;
    explicit cShaderInit(const cShaderInitData& data) : mData(data) {}
    cShaderInit(const cShaderInit&) = delete;
    cShaderInit& operator=(const cShaderInit&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mReferenceCount; }
    uint32_t Release() override;

    bool Clone(uint32_t iid, void** out) const override;
    void SetLayer(int32_t layer) override { mData.layer = layer; }
    void SetPreRenderStrategy(int32_t pass, cIShaderPreRenderStrategy* strategy) override;
    void SetPreprocessVertexProgram(int32_t pass, nVXGraphic4::cIShaderProgram* program) override;
    void SetPreprocessOutputVertexFormat(int32_t pass, nVXGraphic4::cIVertexFormat* format) override;
    void AddPreprocessController(int32_t pass, cIShaderController* controller) override;
    void AddController(cIShaderController* controller) override;
    void AddController(int32_t pass, cIShaderController* controller) override;
    void AddState(const nVXGraphic4::cStateHeader& state) override;
    void AddState(int32_t pass, const nVXGraphic4::cStateHeader& state) override;
    void SetTexture(int32_t pass, uint32_t stage, const char* name, uint32_t deviceTextureIndex) override;
    void SetVertexProgram(int32_t pass, nVXGraphic4::cIShaderProgram* program) override;
    void SetPixelProgram(int32_t pass, nVXGraphic4::cIShaderProgram* program) override;
    void SetUseGeomVertexDataFlag(int32_t pass, bool on) override;
    void SetModifiedEachFrameHintFlag(int32_t pass, bool on) override;
    void SetRenderAlwaysFlag(int32_t pass, bool on) override;
    void SetClipAlwaysFlag(int32_t pass, bool on) override;
    void SetAdditionalSupportedLightCounts(uint32_t lightType, uint32_t minimum, uint32_t maximum) override;
    const cShaderInitData& ShaderInitData() const override { return mData; }
    bool QIPreprocessController(int32_t pass, uint32_t iid, void** out) const override;
    bool QIController(uint32_t iid, void** out) const override;
    bool QIController(int32_t pass, uint32_t iid, void** out) const override;
    cITexture* Texture(int32_t pass, uint32_t stage) const override;

    // The record of `pass` (not negative), first appending default records until the list holds pass + 1.
    // Never shrinks the list.
    cPassData& ReservePerPassData(int32_t pass);

private:
    ~cShaderInit() override = default;

    // The existing record of `pass`, or null.
    const cPassData* ExistingPass(int32_t pass) const;

    uint32_t mReferenceCount = 0;
    cShaderInitData mData;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShaderInit();
uint32_t VXCOM_nVXSceneGraph_cShaderInitCLSID();
