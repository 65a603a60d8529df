/*
 * Runs material scripts for two purposes: to collect a definition's attributes and pre-create
 * lists, or to build one shader. Both resolve the definition name through the overrides, open a
 * namespace named after the material, fill it with variables and hand the command parser a "create
 * <name>()" line. The material commands leave their results in the parser's members, from which
 * the public calls fill a record or hand out the shader. Those members are shared by all runs, so
 * a run started inside another would overwrite the outer one's state. The static functions at the
 * end turn script arguments into attribute offsets or constants.
 */
#include "scenegraph/materials/VXSGMaterialParser.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cmdparser/VXCommandParserError.h"
#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGShader.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGMaterialScriptCommands.h"
#include "shell/KRNFirstRun.h"
#include "system/KJStd.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace nVXSceneGraph {

namespace {

using nKJSceneGraph::cStringHandleRef;
using nVXCommandParser::cError;

constexpr const char* kSourceName = "VXSceneGraphMaterialParser";

// Attribute body types of the attribute-or-constant values.
constexpr uint32_t kMaterialFloat1 = 0xBB22DD17;
constexpr uint32_t kMaterialFloat2 = 0x9B5B3300;
constexpr uint32_t kMaterialFloat3 = 0x7B5B330C;
constexpr uint32_t kMaterialFloat4 = 0x5B5B331A;

// The script definitions that show each failed result.
const char* ErrorStateDefinition(cIMaterialParser::tCreateShaderResult result) {
    // kShaderCreated falls to the default as well. The null it gives sends
    // CreateShaderForErrorStateVisualization straight to the empty shader.
    switch (result) {
    case cIMaterialParser::kShaderFailedValidation:
        return "VisualizeValidationFailure";
    case cIMaterialParser::kNoDefinitionName:
        return "VisualizeUnknownMaterialNameError";
    case cIMaterialParser::kScriptError:
        return "VisualizeParseMaterialFailure";
    case cIMaterialParser::kInconsistentSupportedRenderShaderContexts:
        return "VisualizeInconsistentSupportedRenderShaderContexts";
    default:
        return nullptr;
    }
}

// The property is read at each call, so a change takes effect with the next run. Without the
// property service the answer is false.
bool VerboseShaderValidation() {
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID> properties;
    if (properties == nullptr) {
        return false;
    }
    AnyBoolean value(false);
    properties->Value(ibasic_string<char>("verboseShaderValidation"), &value);
    return value.Get();
}

// Joins "no device" and "a device that is not operational" into one null, so callers have a single
// test to make.
nVXGraphic4::cIDevice* OperationalDevice() {
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    return device != nullptr && device->IsOperational() ? device : nullptr;
}

// An initialised shader of an empty description, for runs that cannot build one.
cKJAutoRefCount<cIShader> EmptyShader(const cValidationVertexBuffers& buffers, const cRenderShaderContext& context) {
    // The device is passed on unchecked, because this function also serves the runs for which
    // OperationalDevice() gave null.
    cKJAutoRefCount<cIShaderInit> init(new cShaderInit());
    cKJAutoRefCount<cIShader> shader(new cShader());
    shader->Initialize(nKJGraphic4::CurrentDevice(), init->ShaderInitData(), buffers, context, false);
    return shader;
}

// A name that "create <name>()" runs as written: the macro-name characters only.
bool IsMacroName(const char* name) {
    if (name == nullptr || *name == '\0') {
        return false;
    }
    // One bad character rejects the whole name: "Metal_2" passes, "Metal()" stops at the bracket.
    // The ranges are spelled out so that the locale has no say, and a leading digit is accepted.
    for (const char* c = name; *c != '\0'; ++c) {
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_')) {
            return false;
        }
    }
    return true;
}

const char* Text(const cStringHandleRef& handle) {
    return handle.String();
}

// The namespace a definition runs in, with its separator; empty for a definition without a material name
// (a record can carry one), which is never run.
std::string RunScope(cIMaterialDefinition* definition) {
    // A material named "rust" gives "rust:".
    const char* material = definition->MaterialName();
    return material != nullptr ? std::string(material) + ":" : std::string();
}

void PurgeRunScope(cMaterialParser& parser, const std::string& scope) {
    if (!scope.empty()) {
        parser.PurgeNamespace(scope.c_str());
    }
}

} // namespace

uint32_t SaturatingUint32(float value) {
    // Written as a negated comparison so that NaN, for which every ordering test is false, leaves
    // here together with zero and the negative values.
    if (!(value > 0.0f)) {
        return 0;
    }
    // Under the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // The work is done in double because 4294967295 has no exact float. The limit is tested before
    // the cast, since converting an out-of-range value to an integer is undefined.
    const double rounded = std::nearbyint(static_cast<double>(value));
    return rounded >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rounded);
}

int32_t SaturatingInt32(float value) {
    // NaN needs its own test here: it would fail both range checks below and reach the cast.
    if (std::isnan(value)) {
        return 0;
    }
    // Both limits are exact in double, while the float nearest to 2147483647 is 2147483648. An
    // input of 3e9 therefore ends at INT32_MAX, and -2.5 rounds to -2.
    const double rounded = std::nearbyint(static_cast<double>(value));
    if (rounded >= 2147483647.0) {
        return INT32_MAX;
    }
    if (rounded <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(rounded);
}

cMaterialParser::cMaterialParser() {
    mProgramSource.reserve(4096);
}

// Defined here rather than in the header, which only forward-declares the types that the
// reference-counted members have to release.
cMaterialParser::~cMaterialParser() = default;

bool cMaterialParser::QueryInterface(uint32_t iid, void** out) {
    // The class has several bases, so the pointer must be converted to the requested one before it
    // is stored as void. The caller receives a reference of its own and has to release it. A null
    // `out` is left to the base parser.
    if (out != nullptr && iid == cIMaterialParser::kIID) {
        *out = static_cast<cIMaterialParser*>(this);
        AddRef();
        return true;
    }
    return cBaseParser::QueryInterface(iid, out);
}

bool cMaterialParser::Init(bool caseSensitive) {
    // The base set-up goes first, so a refusal leaves the version range and the commands
    // untouched.
    if (!cBaseParser::Init(caseSensitive)) {
        return false;
    }
    SetMinMaxVersion(1, 4);
    nMaterialScript::RegisterTopLevel(*this);
    return true;
}

// Drops what a broken script may have left half done. The overrides, default states and default
// definition outlive the error, and mCurrentMaterialName stays because the catch blocks log it
// after this call. mParseState is not reset here either: EndParseMaterialDefinition and
// FinishShaderRun do that.
void cMaterialParser::OnErrorClearParserTempState() {
    cBaseParser::OnErrorClearParserTempState();
    mDefinitionUnderConstruction = nullptr;
    mMaterialAttributes = nullptr;
    // With the shader gone, FinishShaderRun has nothing to hand out after a script error.
    mShader = nullptr;
    mShaderInit = nullptr;
    mPixelProgramInputs = nullptr;
    mPreCreateDeformations = false;
    mInShader = mInPass = mInStage = mInSampler = false;
    mFixedFunctionPass = mHasPreprocessVertexProgram = mHasVertexProgram = mHasPixelProgram = false;
    mOptimizeProgram = true;
    mProgramDebugging = false;
    mProgramTarget = mProgramMethod = kNoProgramSetting;
    mPassIndex = mCascadeStage = -1;
    mNumCurrentStages = 0;
    mPreCreateViewerRenderTypes.clear();
    mPreCreateLightCounts.clear();
    mProgramProfile.clear();
    // Emptied, its capacity kept.
    mProgramSource.clear();
    mDumpSourcePath.clear();
    mDisassemblyPath.clear();
    mLinkedFragments.clear();
}

// Overrides.

cMaterialParser::tParameterOverrides& cMaterialParser::OverrideList(const char* material) {
    if (material == nullptr) {
        return mGlobalParameterOverrides;
    }
    // The index operator creates the list on first use. EnterRunNamespace uses find instead, so
    // that running a material adds no entry.
    return mMaterialParameterOverrides[nKJSceneGraph::MaterialNameToHandle(material)];
}

void cMaterialParser::SetMaterialParameterOverride(const char* material, const char* parameter, const char* value) {
    tParameterOverrides& list = OverrideList(material);
    tParameterOverride entry(nKJSceneGraph::ParameterNameToHandle(parameter),
                             nKJSceneGraph::ParameterValueToHandle(value));
    // The list is kept sorted by handle number, not by spelling, with one entry per parameter.
    // With handles 3, 7 and 9 present, setting 7 replaces its value, while setting 5 inserts
    // before 7. An entry added out of order would break the binary searches here and in
    // RemoveMaterialParameterOverride.
    auto at = std::lower_bound(list.begin(), list.end(), entry, cLessMaterialParameterOverride());
    if (at != list.end() && at->first.Handle() == entry.first.Handle()) {
        at->second = entry.second;
    } else {
        list.insert(at, entry);
    }
}

void cMaterialParser::RemoveMaterialParameterOverride(const char* material, const char* parameter) {
    tParameterOverrides& list = OverrideList(material);
    if (parameter == nullptr) {
        list.clear();
        return;
    }
    // The value half of the key can stay empty because the ordering looks at the name alone.
    const tParameterOverride key(nKJSceneGraph::ParameterNameToHandle(parameter), cStringHandleRef());
    auto at = std::lower_bound(list.begin(), list.end(), key, cLessMaterialParameterOverride());
    // lower_bound gives the first entry not below the key, which may be a different parameter.
    // Without the equality test a neighbour would be erased.
    if (at != list.end() && at->first.Handle() == key.first.Handle()) {
        list.erase(at);
    }
}

void cMaterialParser::SetMaterialDefinitionOverride(const char* material, const char* definition) {
    // Definition names keep their case: macros are found by their exact names.
    mDefinitionOverrides[nKJSceneGraph::MaterialNameToHandle(material)] =
        nKJSceneGraph::DefinitionNameToHandle(definition);
}

void cMaterialParser::RemoveMaterialDefinitionOverride(const char* material) {
    // Erasing a material that has no override does nothing. Later runs use the definition's own
    // name again.
    mDefinitionOverrides.erase(nKJSceneGraph::MaterialNameToHandle(material));
}

// Runs.

cStringHandleRef cMaterialParser::DefinitionToRun(cIMaterialDefinition* definition) const {
    const auto found = mDefinitionOverrides.find(nKJSceneGraph::MaterialNameToHandle(definition->MaterialName()));
    // An override that is found is returned as it is, even as a null handle; there is no fall-back
    // to the definition's own name. Callers take a null handle to mean that there is nothing to
    // run.
    if (found != mDefinitionOverrides.end()) {
        return found->second;
    }
    return nKJSceneGraph::DefinitionNameToHandle(definition->Definition());
}

void cMaterialParser::CreateFromDefinition(const char* definitionName) {
    // The name becomes part of a command line: anything but a macro name could change what the line does.
    if (!IsMacroName(definitionName)) {
        nVXCommandParser::ThrowFormatted("Bad material definition name '%s'",
                                         definitionName != nullptr ? definitionName : "");
    }
    // "Metal_2" becomes "create Metal_2()". The line runs in whatever namespace is current, so
    // EnterRunNamespace has to come first, and errors travel to the caller as cError.
    std::string line = "create ";
    line += definitionName;
    line += "()";
    ParseCommand(line.c_str());
}

void cMaterialParser::EnterRunNamespace(cIMaterialDefinition* definition, bool withParameters) {
    const char* material = definition->MaterialName();
    // Checked before the push, so this error leaves no namespace open.
    if (material == nullptr) {
        nVXCommandParser::ThrowFormatted("The material definition has no material name");
    }
    // The push precedes the variables so that they are set in the material's namespace. It stays
    // open on return, and the caller pops it once the definition has run.
    PushNamespace(material);
    SetVariable("currentMaterialName", material);
    if (!withParameters) {
        return;
    }
    // Later settings replace earlier ones: material overrides win over global ones, which win over the
    // material's own parameters.
    for (uint32_t i = 0; i < definition->NumParameters(); ++i) {
        const cIMaterialDefinition::tParameter parameter = definition->Parameter(i);
        SetVariable(parameter.first, parameter.second);
    }
    for (const tParameterOverride& entry : mGlobalParameterOverrides) {
        SetVariable(Text(entry.first), Text(entry.second));
    }
    // If the material sets a parameter to 1, the global list to 2 and this list to 3, the script
    // sees 3. Without an entry here it sees 2.
    const auto own = mMaterialParameterOverrides.find(nKJSceneGraph::MaterialNameToHandle(material));
    if (own != mMaterialParameterOverrides.end()) {
        for (const tParameterOverride& entry : own->second) {
            SetVariable(Text(entry.first), Text(entry.second));
        }
    }
}

tParseMaterialDefinitionResult cMaterialParser::BeginParseMaterialDefinition(cIMaterialDefinition* definition) {
    // Nothing in this function puts the state back, not even after an error, so every call needs
    // its EndParseMaterialDefinition.
    mParseState = kAttributePass;
    mCurrentMaterialName = nKJSceneGraph::MaterialNameToHandle(definition->MaterialName());
    mDefinitionGroup = definition->AsISGResource()->ResourceKey().group;
    mVerboseValidation = VerboseShaderValidation();
    const cStringHandleRef name = DefinitionToRun(definition);
    // The attributes and lists are not cleared before the run. EndParseMaterialDefinition does
    // that for the previous one; if it was skipped, this result may still hold another material's
    // values.
    if (!name.IsNullHandle()) {
        try {
            EnterRunNamespace(definition, true);
            CreateFromDefinition(name.String());
            PopNamespace();
        } catch (const cError& error) {
            // Errors of the lines run have had the error reset already; the others get it here.
            OnErrorClearParserTempState();
            cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__)
                .LogSprintf("MaterialParser", 2, "Parse error whilst parsing attributes for material definition '%s':%s\n",
                            mCurrentMaterialName.String(), error.What());
        }
    }
    // After a script error the members have been emptied, so the record carries null pointers and
    // zero counts, and the log is the only sign of the failure.
    tParseMaterialDefinitionResult result;
    result.materialAttributes = mMaterialAttributes;
    result.numPreCreateViewerRenderTypes = static_cast<uint32_t>(mPreCreateViewerRenderTypes.size());
    // An empty vector's data() need not be null, so null is given explicitly.
    result.preCreateViewerRenderTypes = mPreCreateViewerRenderTypes.empty() ? nullptr : mPreCreateViewerRenderTypes.data();
    // The counts lie flat, twelve to a set: 24 numbers make 2 sets. The division rounds down, so
    // an incomplete last set is not reported.
    result.numPreCreateLightCountSets = static_cast<uint32_t>(mPreCreateLightCounts.size() / kNumLightTypes);
    result.preCreateLightCountSets = mPreCreateLightCounts.empty() ? nullptr : mPreCreateLightCounts.data();
    result.preCreateDeformations = mPreCreateDeformations;
    return result;
}

void cMaterialParser::EndParseMaterialDefinition() {
    mParseState = kTopLevel;
    // Releases the parser's reference. A caller that wants to keep the attributes must have taken
    // its own before this call.
    mMaterialAttributes = nullptr;
    mPreCreateDeformations = false;
    mPreCreateViewerRenderTypes.clear();
    mPreCreateLightCounts.clear();
}

void cMaterialParser::StartShaderRun(cIMaterialDefinition* definition, const cValidationVertexBuffers& buffers,
                                     const cRenderShaderContext& context) {
    mCurrentMaterialName = nKJSceneGraph::MaterialNameToHandle(definition->MaterialName());
    mDefinitionGroup = definition->AsISGResource()->ResourceKey().group;
    // Only the address is kept, so the buffers must outlive the run; FinishShaderRun sets the
    // pointer back to null. The context is copied.
    mValidationVertexBuffers = &buffers;
    mRenderShaderContext = context;
}

// Called before each "create", so a second attempt does not inherit the first one's shader or its
// kShaderFailed state.
void cMaterialParser::BeginShaderCreation() {
    mParseState = kShaderCreation;
    mShader = nullptr;
    mShaderInit = nullptr;
}

void cMaterialParser::FinishShaderRun(cIShader** out) {
    // The caller's reference is added before mShader lets go of its own below; in the other order
    // the shader could be destroyed in between. Without a shader `*out` is not written, which is
    // why the callers set it to null at the start.
    if (mShader != nullptr) {
        *out = mShader;
        (*out)->AddRef();
    }
    mParseState = kTopLevel;
    mMaterialAttributes = nullptr;
    mShader = nullptr;
    mShaderInit = nullptr;
    mValidationVertexBuffers = nullptr;
    mRenderShaderContext = cRenderShaderContext();
}

cIMaterialParser::tCreateShaderResult cMaterialParser::CreateShader(cIShader** out, cIMaterialDefinition* definition,
                                                                     const cValidationVertexBuffers& buffers,
                                                                     const cRenderShaderContext& context) {
    *out = nullptr;
    const cStringHandleRef name = DefinitionToRun(definition);
    // This return and the next one come before StartShaderRun, so there is no run state to clean
    // up.
    if (name.IsNullHandle()) {
        return kNoDefinitionName;
    }
    // Without a usable device the script is not run at all. The caller still gets kShaderCreated
    // and an empty shader, and can carry on as usual.
    if (OperationalDevice() == nullptr) {
        cKJAutoRefCount<cIShader> shader = EmptyShader(buffers, context);
        *out = shader;
        // The local reference ends with this block, so the caller needs one of its own.
        shader->AddRef();
        return kShaderCreated;
    }
    StartShaderRun(definition, buffers, context);
    mVerboseValidation = VerboseShaderValidation();
    const std::string scope = RunScope(definition);
    // Purged before and after the run, so that variables of one run do not reach the next one of
    // the same material.
    PurgeRunScope(*this, scope);
    tCreateShaderResult result = kShaderCreated;
    try {
        EnterRunNamespace(definition, true);
        BeginShaderCreation();
        Kivos2::MacSetMaterialNameHint(name.String());
        CreateFromDefinition(name.String());
        // A definition can finish without an error and still make no shader. The default
        // definition then runs in the same namespace with the same variables, and from here on its
        // outcome alone decides the result. A definition that throws does not get this second try.
        if (mShader == nullptr && !mDefaultMaterialDefinition.IsNullHandle()) {
            BeginShaderCreation();
            CreateFromDefinition(mDefaultMaterialDefinition.String());
        }
        // Read before FinishShaderRun resets the state. Failed validation changes the result but
        // not the delivery: if mShader is set, the caller receives it along with
        // kShaderFailedValidation.
        if (mParseState == kShaderFailed) {
            cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__)
                .LogSprintf("Shader validation", mVerboseValidation ? 4 : 3,
                            "*** Failed to validate a shader for material '%s' using '%s' as definition! ***\n",
                            mCurrentMaterialName.String(), name.String());
            result = kShaderFailedValidation;
        } else if (mVerboseValidation) {
            cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__)
                .LogSprintf("Shader validation", 4, "Validated shader OK\n");
        }
        PopNamespace();
    } catch (const cError& error) {
        // This also drops any shader already made, so kScriptError comes with a null `*out`.
        OnErrorClearParserTempState();
        cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__)
            .LogSprintf("MaterialParser", 2, "Error whilst parsing material definition '%s':%s\n",
                        mCurrentMaterialName.String(), error.What());
        result = kScriptError;
    }
    // Reached after success and after a script error alike, since the catch block does not
    // rethrow.
    PurgeRunScope(*this, scope);
    FinishShaderRun(out);
    return result;
}

void cMaterialParser::CreateShaderForErrorStateVisualization(cIShader** out, cIMaterialDefinition* definition,
                                                             const cValidationVertexBuffers& buffers,
                                                             const cRenderShaderContext& context,
                                                             tCreateShaderResult result) {
    *out = nullptr;
    StartShaderRun(definition, buffers, context);
    // Applies to this run only; CreateShader and BeginParseMaterialDefinition read the property
    // again.
    mVerboseValidation = false;
    const std::string scope = RunScope(definition);
    PurgeRunScope(*this, scope);
    const char* errorDefinition = ErrorStateDefinition(result);
    if (OperationalDevice() != nullptr && errorDefinition != nullptr) {
        try {
            // Parameters and overrides are left out, so the settings of the failed material cannot
            // influence the definition that displays the failure. Only "currentMaterialName" is
            // set.
            EnterRunNamespace(definition, false);
            BeginShaderCreation();
            CreateFromDefinition(errorDefinition);
            PopNamespace();
            if (mShader == nullptr) {
                cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__)
                    .LogSprintf("MaterialParser", 2,
                                "No shader was created for error state visualization material definition '%s'\n",
                                mCurrentMaterialName.String());
            }
        } catch (const cError& error) {
            OnErrorClearParserTempState();
            cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__)
                .LogSprintf("MaterialParser", 2, "Failed to create error state visualization shader -- error:%s\n",
                            error.What());
        }
    }
    PurgeRunScope(*this, scope);
    // Covers every way to arrive without a shader: no operational device, no definition for the
    // result, a script that made none, or a script error. Storing the empty one in mShader lets
    // FinishShaderRun do the hand-out and reference counting in all cases.
    if (mShader == nullptr) {
        mShader = EmptyShader(buffers, context);
    }
    FinishShaderRun(out);
}

// Attribute-or-constant arguments.

namespace {

tMaterialAttributeInfo FindAttribute(const char* text, const cIMaterialAttributes* attributes, uint32_t type) {
    // The empty record has a null name, so a missing attribute set looks the same as a name not
    // found, and the callers raise the same error.
    if (attributes == nullptr) {
        return {};
    }
    // Skips the leading '@', which the caller must have checked for.
    return attributes->MaterialAttributeInfo(text + 1, type);
}

[[noreturn]] void UnknownAttribute() {
    nVXCommandParser::ThrowFormatted("unknown attribute name");
}

// The argument functions are static and have no parser object of their own, so constants are
// evaluated by the shared material parser.
nVXCommandParser::cIBaseParser* ExpressionParser() {
    nVXCommandParser::cIBaseParser* parser = nKJSceneGraph::MaterialParser();
    if (parser == nullptr) {
        nVXCommandParser::ThrowFormatted("no material parser");
    }
    return parser;
}

} // namespace

tAttributeFloat cMaterialParser::ParseAttributeFloat(const char* text, const cIMaterialAttributes* attributes) {
    tAttributeFloat value;
    // The '@' counts only as the very first character; anything else, even a space before it, goes
    // to the expression parser. "0.5" gives offset -1 and value 0.5, while an attribute at offset
    // 16 gives offset 16 and leaves the value at 0.
    if (text[0] == '@') {
        const tMaterialAttributeInfo info = FindAttribute(text, attributes, kMaterialFloat1);
        if (info.name == nullptr) {
            UnknownAttribute();
        }
        value.offset = static_cast<int32_t>(info.offset);
        return value;
    }
    value.value = ExpressionParser()->ParseFloatExpression(text);
    return value;
}

// One offset covers both components, so the vector is either entirely an attribute or entirely
// constant.
tAttributeVector2 cMaterialParser::ParseAttributeVector2(const char* text, const cIMaterialAttributes* attributes) {
    tAttributeVector2 value;
    if (text[0] == '@') {
        const tMaterialAttributeInfo info = FindAttribute(text, attributes, kMaterialFloat2);
        if (info.name == nullptr) {
            UnknownAttribute();
        }
        value.offset = static_cast<int32_t>(info.offset);
        return value;
    }
    const nVXNumerics::cVector2f v = ExpressionParser()->ParseVector2Expression(text, 1);
    value.x = v[0];
    value.y = v[1];
    return value;
}

// Works like the two-component form, but asks for a float3 attribute.
tAttributeVector3 cMaterialParser::ParseAttributeVector3(const char* text, const cIMaterialAttributes* attributes) {
    tAttributeVector3 value;
    if (text[0] == '@') {
        const tMaterialAttributeInfo info = FindAttribute(text, attributes, kMaterialFloat3);
        if (info.name == nullptr) {
            UnknownAttribute();
        }
        value.offset = static_cast<int32_t>(info.offset);
        return value;
    }
    const nVXNumerics::cVector3f v = ExpressionParser()->ParseVector3Expression(text, 1);
    value.x = v[0];
    value.y = v[1];
    value.z = v[2];
    return value;
}

void cMaterialParser::ParseAttributeColor(const char* text, const cIMaterialAttributes* attributes,
                                          tAttributeColorRGB& color, tAttributeFloat& alpha) {
    if (text[0] == '@') {
        // The float4 lookup comes first because it alone supplies an alpha. Its failure is not yet
        // an error, as the name may belong to a float3.
        const tMaterialAttributeInfo four = FindAttribute(text, attributes, kMaterialFloat4);
        if (four.name != nullptr) {
            color.offset = static_cast<int32_t>(four.offset);
            // Alpha follows three floats of four bytes each: a colour at offset 32 has its alpha
            // at 44.
            alpha.offset = static_cast<int32_t>(four.offset) + 12;
            return;
        }
        const tMaterialAttributeInfo three = FindAttribute(text, attributes, kMaterialFloat3);
        if (three.name == nullptr) {
            UnknownAttribute();
        }
        color.offset = static_cast<int32_t>(three.offset);
        // Both outputs belong to the caller and may hold earlier values, so the constant marker
        // and the opaque alpha are written out.
        alpha.offset = -1;
        alpha.value = 1.0f;
        return;
    }
    const nVXNumerics::cVector4f rgba = ExpressionParser()->ParseRGBAExpression(text);
    // The offsets are set to -1 for the same reason: one left from an earlier use would make the
    // constant look like an attribute.
    color = {-1, rgba[0], rgba[1], rgba[2]};
    alpha = {-1, rgba[3]};
}

} // namespace nVXSceneGraph
