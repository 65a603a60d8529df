#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4ShaderProgram.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/materials/VXSGRenderShaderContext.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

// The material parser: the command parser extended by the material-script commands. It runs a material's
// definition (a macro of the material scripts) in a namespace named after the material, with the
// material's parameters and the overrides set as variables, either to collect the material's attributes
// and pre-create lists or to build one shader for one render-shader context. Script errors never leave it:
// they are logged and answered by a result. Main thread only; nothing is locked.
namespace nVXSceneGraph {

class cIMaterialAttributes;
class cIMaterialDefinition;
class cIShader;
class cIShaderInit;
class cValidationVertexBuffers;

// What the attribute pass of a definition found. The pointers point into the parser and stay valid until
// EndParseMaterialDefinition; the attributes are not referenced by the record.
struct tParseMaterialDefinitionResult {
    cIMaterialAttributes* materialAttributes = nullptr;
    uint32_t numPreCreateViewerRenderTypes = 0;
    const uint32_t* preCreateViewerRenderTypes = nullptr;
    // Each set is kNumLightTypes counts, indexed by light type.
    uint32_t numPreCreateLightCountSets = 0;
    const uint32_t* preCreateLightCountSets = nullptr;
    bool preCreateDeformations = false;
};

// The parser's interface, after the command parser's operations (a virtual base, shared with the command
// parser that implements them).
class cIMaterialParser : public virtual nVXCommandParser::cIBaseParser {
public:
    static constexpr uint32_t kIID = 0x4959875C;

    enum tCreateShaderResult : int32_t {
        kShaderCreated = 0,
        kShaderFailedValidation = 1,
        kNoDefinitionName = 2,
        kScriptError = 3,
        // Never returned by CreateShader; it selects its own error-state definition.
        kInconsistentSupportedRenderShaderContexts = 4,
    };

    // With a material name the override is that material's, with null every material's. An override of
    // the same parameter is replaced.
    virtual void SetMaterialParameterOverride(const char* material, const char* parameter, const char* value) = 0;
    // A null parameter empties the selected list; a material without a list gets an empty one.
    virtual void RemoveMaterialParameterOverride(const char* material, const char* parameter) = 0;
    virtual void SetMaterialDefinitionOverride(const char* material, const char* definition) = 0;
    virtual void RemoveMaterialDefinitionOverride(const char* material) = 0;
    virtual tParseMaterialDefinitionResult BeginParseMaterialDefinition(cIMaterialDefinition* definition) = 0;
    virtual void EndParseMaterialDefinition() = 0;
    // `*out` is set to null first and receives a referenced shader whenever one was made.
    virtual tCreateShaderResult CreateShader(cIShader** out, cIMaterialDefinition* definition,
                                             const cValidationVertexBuffers& buffers,
                                             const cRenderShaderContext& context) = 0;
    // Always delivers a shader, the one the error state's definition makes or an empty one.
    virtual void CreateShaderForErrorStateVisualization(cIShader** out, cIMaterialDefinition* definition,
                                                        const cValidationVertexBuffers& buffers,
                                                        const cRenderShaderContext& context,
                                                        tCreateShaderResult result) = 0;
    virtual bool InBeginParseMaterialDefinition() const = 0;

protected:
    ~cIMaterialParser() override = default;
};

// Script values that are either a material attribute (its offset in the attribute data block) or a
// constant (offset -1).
struct tAttributeFloat {
    int32_t offset = -1;
    float value = 0.0f;
};
struct tAttributeVector2 {
    int32_t offset = -1;
    float x = 0.0f, y = 0.0f;
};
struct tAttributeVector3 {
    int32_t offset = -1;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct tAttributeColorRGB {
    int32_t offset = -1;
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

// Float script values made into counts, indexes or sizes: rounded to nearest, saturated to the type's range,
// NaN as 0.
uint32_t SaturatingUint32(float value);
int32_t SaturatingInt32(float value);

// The material parser. The material commands read and write the state members below directly.
class cMaterialParser : public nVXCommandParser::cBaseParser, public cIMaterialParser {
public:
    static constexpr uint32_t kNumViewerRenderTypes = 16;
    static constexpr uint32_t kNumLightTypes = 12;
    static constexpr uint32_t kNumTextureStages = 16;
    // Values of mParseState.
    enum tParseState : uint32_t {
        kTopLevel = 0,
        kAttributePass = 1,
        kShaderCreation = 2,
        kInDefaultState = 3,
        kInShader = 4,
        kShaderValidated = 5,
        kShaderFailed = 6,
    };
    // "none" of mProgramTarget and mProgramMethod.
    static constexpr uint32_t kNoProgramSetting = 4;

    // One element of a pass's output vertex format.
    struct cOutputVertexFormatElem {
        nVXGraphic4::cVertexElement::tDataType dataType = nVXGraphic4::cVertexElement::kFloat1;
        uint32_t elementID = 0;
        uint8_t elementIndex = 0;
    };
    using tParameterOverride = std::pair<nKJSceneGraph::cStringHandleRef, nKJSceneGraph::cStringHandleRef>;
    // Orders overrides by the number of the parameter name's handle.
    struct cLessMaterialParameterOverride {
        bool operator()(const tParameterOverride& a, const tParameterOverride& b) const {
            return a.first.Handle() < b.first.Handle();
        }
    };
    using tParameterOverrides = std::vector<tParameterOverride>;
    using tMaterialParameterOverrides =
        std::map<nKJSceneGraph::cStringHandleRef, tParameterOverrides, nKJSceneGraph::cLessStringHandleRef>;
    using tDefinitionOverrides = std::map<nKJSceneGraph::cStringHandleRef, nKJSceneGraph::cStringHandleRef,
                                          nKJSceneGraph::cLessStringHandleRef>;

    cMaterialParser();
    cMaterialParser(const cMaterialParser&) = delete;
    cMaterialParser& operator=(const cMaterialParser&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cBaseParser::AddRef(); }
    uint32_t Release() override { return cBaseParser::Release(); }
    // The command parser's set-up, script versions 1 to 4 and the material commands and functions; false,
    // registering nothing, when the parser was set up before.
    bool Init(bool caseSensitive) override;
    void OnErrorClearParserTempState() override;

    void SetMaterialParameterOverride(const char* material, const char* parameter, const char* value) override;
    void RemoveMaterialParameterOverride(const char* material, const char* parameter) override;
    void SetMaterialDefinitionOverride(const char* material, const char* definition) override;
    void RemoveMaterialDefinitionOverride(const char* material) override;
    tParseMaterialDefinitionResult BeginParseMaterialDefinition(cIMaterialDefinition* definition) override;
    void EndParseMaterialDefinition() override;
    tCreateShaderResult CreateShader(cIShader** out, cIMaterialDefinition* definition,
                                     const cValidationVertexBuffers& buffers,
                                     const cRenderShaderContext& context) override;
    void CreateShaderForErrorStateVisualization(cIShader** out, cIMaterialDefinition* definition,
                                                const cValidationVertexBuffers& buffers,
                                                const cRenderShaderContext& context,
                                                tCreateShaderResult result) override;
    bool InBeginParseMaterialDefinition() const override { return mParseState == kAttributePass; }

    // Script arguments that name an attribute ("@name", looked up in `attributes`, which may be null) or
    // give a constant expression. cError "unknown attribute name" for a name not found.
    static tAttributeFloat ParseAttributeFloat(const char* text, const cIMaterialAttributes* attributes);
    static tAttributeVector2 ParseAttributeVector2(const char* text, const cIMaterialAttributes* attributes);
    static tAttributeVector3 ParseAttributeVector3(const char* text, const cIMaterialAttributes* attributes);
    // A float4 attribute gives its colour and its alpha (12 bytes further); a float3 attribute its colour
    // and a constant alpha of 1.
    static void ParseAttributeColor(const char* text, const cIMaterialAttributes* attributes,
                                    tAttributeColorRGB& color, tAttributeFloat& alpha);

    // The parser state, per run unless noted.
    std::vector<cKJAutoRefCount<cIShaderInit>> mDefaultStates; // kept across runs
    nKJSceneGraph::cStringHandleRef mDefaultMaterialDefinition; // kept across runs
    nKJSceneGraph::cStringHandleRef mCurrentMaterialName;
    const cValidationVertexBuffers* mValidationVertexBuffers = nullptr;
    cRenderShaderContext mRenderShaderContext;
    uint32_t mParseState = kTopLevel;
    uint32_t mDefinitionGroup = 0;
    cKJAutoRefCount<cIMaterialDefinition> mDefinitionUnderConstruction;
    cKJAutoRefCount<cIMaterialAttributes> mMaterialAttributes;
    std::vector<uint32_t> mPreCreateViewerRenderTypes;
    std::vector<uint32_t> mPreCreateLightCounts;
    bool mPreCreateDeformations = false;
    cKJAutoRefCount<cIShaderInit> mShaderInit;
    cKJAutoRefCount<cIShader> mShader;
    cKJAutoRefCount<nVXGraphic4::cIShaderProgramInputs> mPixelProgramInputs;
    std::string mProgramProfile;
    std::vector<char> mProgramSource;
    std::string mDumpSourcePath;
    std::string mDisassemblyPath;
    // Kept across runs: the folder the program source dumps and disassemblies are written into (with a
    // trailing separator; empty, the working folder). The start-up points it at the log folder.
    std::string mLogFolder;
    // The fragments "shaderFragment" named for the open link, one per line, for the build-error log.
    std::string mLinkedFragments;
    std::vector<cOutputVertexFormatElem> mOutputVertexFormat;
    bool mVerboseValidation = false;
    bool mInShader = false;
    bool mInPass = false;
    bool mInStage = false;
    bool mInSampler = false;
    bool mFixedFunctionPass = false;
    bool mHasPreprocessVertexProgram = false;
    bool mHasVertexProgram = false;
    bool mHasPixelProgram = false;
    bool mOptimizeProgram = true;
    bool mProgramDebugging = false;
    uint32_t mProgramTarget = kNoProgramSetting;
    uint32_t mProgramMethod = kNoProgramSetting;
    int32_t mPassIndex = -1;
    int32_t mCascadeStage = -1;
    uint32_t mNumCurrentStages = 0;
    uint32_t mCurrentStages[kNumTextureStages] = {};
    tMaterialParameterOverrides mMaterialParameterOverrides; // kept across runs
    tParameterOverrides mGlobalParameterOverrides;           // kept across runs
    tDefinitionOverrides mDefinitionOverrides;               // kept across runs

protected:
    ~cMaterialParser() override;

private:
    // The definition to run for the material: its override, or the definition's own name.
    nKJSceneGraph::cStringHandleRef DefinitionToRun(cIMaterialDefinition* definition) const;
    // Opens the material's namespace and sets "currentMaterialName" and, with `withParameters`, the
    // material's parameters and the overrides as variables.
    void EnterRunNamespace(cIMaterialDefinition* definition, bool withParameters);
    // Runs "create <definition>()" for the current namespace; cError for a name that is not a macro name.
    void CreateFromDefinition(const char* definitionName);
    // Sets the per-run state CreateShader and the error-state shader start from.
    void StartShaderRun(cIMaterialDefinition* definition, const cValidationVertexBuffers& buffers,
                        const cRenderShaderContext& context);
    // The shader-creation state cleared for a new "create".
    void BeginShaderCreation();
    // Hands out mShader and clears the per-run state.
    void FinishShaderRun(cIShader** out);
    tParameterOverrides& OverrideList(const char* material);
};

} // namespace nVXSceneGraph
