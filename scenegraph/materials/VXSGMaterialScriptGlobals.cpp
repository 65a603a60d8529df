/*
 * Carries out the top-level commands of the material scripts and answers the expression functions
 * that let a script adapt to the device and to the geometry at hand. The commands and functions
 * share one parser object: commands change its state or pass the work on to the material manager,
 * the shader programs manager or the current device. A reload runs from flushMaterials to
 * bindMaterials, with the definitions in between. A materialDefinition block builds one object in
 * mDefinitionUnderConstruction, its sub-commands fill that object, and the block's end hands it to
 * the material manager. Functions with arguments read them from the script text through a cursor,
 * and context functions then look at mRenderShaderContext.
 */
#include "scenegraph/materials/VXSGMaterialScriptGlobals.h"

#include <cmath>
#include <string>

#include "cmdparser/VXCommandParserError.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/materials/VXSGShaderInit.h"

namespace nVXSceneGraph::nMaterialScript {

namespace {

using nVXCommandParser::cEnumParseInfo;
using nVXCommandParser::cExpression;
using nVXCommandParser::cIArguments;
using nVXCommandParser::cParseEnum;
using nVXCommandParser::cSubString;
using nVXCommandParser::Verify;

// Device configuration flags.
constexpr uint32_t kConfigVertexProgramDebugging = 2;
constexpr uint32_t kConfigSoftwareVertexPrograms = 4;
constexpr uint32_t kConfigPixelProgramDebugging = 8;

void TopLevelOnly(const cMaterialParser& parser) {
    Verify(parser.mParseState == cMaterialParser::kTopLevel, "Must appear as a top level command");
}

// The count includes the command word itself, so 1 means that nothing follows it.
void NoArguments(cIArguments* arguments) {
    Verify(arguments->NumArguments() == 1, "Wrong number of arguments");
}

tExpressionValue Scalar(float value) {
    tExpressionValue result;
    result.mElements[0] = value;
    result.mCount = 1;
    return result;
}

// "(" name ")", the name looked up in the table.
int32_t EnumArgument(const char** cursor, const cExpression& expression, const cParseEnum& names) {
    // Leaves the cursor behind the closing parenthesis, where the caller's expression goes on. The
    // token is only a view into the text, so it is copied into a string to give ParseEnum a
    // terminated name.
    cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
    const cSubString token = expression.EvalToken(cursor);
    const int32_t value = names.ParseEnum(std::string(token.View()).c_str());
    cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
    return value;
}

// The vertex format of the context a shader is being made for, or null.
const nVXGraphic4::cIVertexFormat* ContextVertexFormat(const cMaterialParser& parser) {
    // Null both without a formats manager and when FormatFromID gives none, so callers need a
    // single test.
    const nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager();
    return formats != nullptr ? formats->FormatFromID(parser.mRenderShaderContext.VertexFormatID()) : nullptr;
}

// A format answers kNoType for an element it does not have.
bool HasElement(const nVXGraphic4::cIVertexFormat& format, uint32_t id, uint8_t index) {
    return format.ElementByType(id, index).dataType != nVXGraphic4::cVertexElement::kNoType;
}

// A float index truncated toward zero and taken as its low byte; values past the 32-bit range give 0.
uint8_t ElementIndex(float value) {
    // The range test must come before the cast, as converting an out-of-range floating value to an
    // integer is undefined. It is written negated so that NaN, which fails each comparison, also
    // gives 0. Double holds the upper bound exactly, where float would round it up to 2147483648.
    const double truncated = std::trunc(static_cast<double>(value));
    if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) {
        return 0;
    }
    // For example 2.9 gives 2, 257 gives 1, and -1.5 becomes -1 and then 255.
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(truncated)));
}

// The sub-commands allowed inside a materialDefinition block. The null ends the table, so new
// entries go before it.
const tCommandFactory kMaterialDefinitionBlock[] = {
    &MakeCommand<cSetDefinitionCommand>,
    &MakeCommand<cAddParamCommand>,
    nullptr,
};

} // namespace

const cParseEnum& IntegerDeviceCapEnum() {
    // The numbers go to IntCap unchanged, so they must match the device's own numbering; the order
    // of the rows is free. The null name ends the table.
    static const cEnumParseInfo kTable[] = {
        {"maxVertexProgramVersionMajorHW", 4}, {"maxVertexProgramVersionMinorHW", 5},
        {"maxPixelProgramVersionMajor", 8},    {"maxPixelProgramVersionMinor", 9},
        {"numSimultaneousRTs", 1},             {"maxSimultaneousTextures", 3},
        {nullptr, 0},
    };
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// These numbers go to BoolCap and overlap those of the integer table: 4 is hasUByte4VertexType
// here but maxVertexProgramVersionMajorHW there. The two tables cannot be exchanged or merged.
const cParseEnum& BooleanDeviceCapEnum() {
    static const cEnumParseInfo kTable[] = {
        {"hasFixedFunctionVPHW", 0}, {"hasProgrammableVPHW", 2}, {"hasUByte4VertexType", 4},
        {"hasCubeMapSupport", 6},    {nullptr, 0},
    };
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// Element IDs are unsigned 32-bit values, and several, such as 0x89D92BA0 for "tangent", do not
// fit a positive int32_t. The casts keep their bits, and the functions cast back to uint32_t
// before asking the format.
const cParseEnum& VertexElementEnum() {
    static const cEnumParseInfo kTable[] = {
        {"position", static_cast<int32_t>(0x5B830781)},      {"normal", static_cast<int32_t>(0x3B83078B)},
        {"tangent", static_cast<int32_t>(0x89D92BA0)},       {"binormal", static_cast<int32_t>(0x69D92B93)},
        {"color", static_cast<int32_t>(0xDB830795)},         {"texcoord", static_cast<int32_t>(0xBB8307AB)},
        {"blendindices", static_cast<int32_t>(0xFBD70111)},  {"blendweights", static_cast<int32_t>(0x3BD70105)},
        {"targetindices", static_cast<int32_t>(0xDCF2CFDC)}, {"positiondelta", static_cast<int32_t>(0x5CF2CFE1)},
        {"normaldelta", static_cast<int32_t>(0xCB6F3A6A)},   {"colordelta", static_cast<int32_t>(0xEB720693)},
        {"texcoorddelta", static_cast<int32_t>(0xCB7206A1)}, {nullptr, 0},
    };
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

const cParseEnum& ContextFlagEnum() {
    static const cEnumParseInfo kTable[] = {{"skinning", 1}, {"morphing", 2}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// Commands.

void cFlushMaterialsCommand::Execute(cIArguments* arguments) {
    // Both checks come before the first change, so a misplaced or malformed command raises with
    // the old state still whole.
    cMaterialParser& parser = *mState;
    TopLevelOnly(parser);
    NoArguments(arguments);
    parser.mDefaultStates.clear();
    parser.mDefaultMaterialDefinition.Release();
    // The reload opened here stays open until bindMaterials calls EndParseAllMaterialDefinitions,
    // so a script needs both commands, in that order.
    if (cIMaterialManager* manager = nKJSceneGraph::MaterialManager()) {
        manager->BeginParseAllMaterialDefinitions();
    }
    if (nVXGraphic4::cIShaderProgramsManager* programs = nKJGraphic4::ShaderProgramsManager()) {
        programs->FlushFragments();
    }
}

void cBindMaterialsCommand::Execute(cIArguments* arguments) {
    TopLevelOnly(*mState);
    NoArguments(arguments);
    if (cIMaterialManager* manager = nKJSceneGraph::MaterialManager()) {
        manager->EndParseAllMaterialDefinitions();
    }
}

void cEnableSoftwareVertexProgramsCommand::Execute(cIArguments* arguments) {
    TopLevelOnly(*mState);
    NoArguments(arguments);
    nKJGraphic4::CurrentDeviceSetConfigFlags(kConfigSoftwareVertexPrograms, true);
}

void cEnableShaderProgramDebuggingCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    TopLevelOnly(parser);
    // Unlike NumArguments, this count leaves out the command word, so no plain argument means 0.
    Verify(arguments->NumNonSwitchArguments() == 0, "Wrong number of arguments");
    // Both switches are asked for before the check for unhandled ones, which would otherwise
    // object to them.
    const bool vertex = arguments->SwitchNoArguments("vertex");
    const bool pixel = arguments->SwitchNoArguments("pixel");
    arguments->CheckForUnhandledSwitches();
    Verify(vertex || pixel, "Must specify one or more switches");
    // Stays set for the rest of the script as far as these commands go: flushMaterials does not
    // reset it.
    parser.mProgramDebugging = true;
    nKJGraphic4::CurrentDeviceSetConfigFlags(pixel ? kConfigPixelProgramDebugging : kConfigVertexProgramDebugging,
                                             true);
}

const tCommandFactory* cMaterialDefinitionCommand::SubCommands() const {
    return kMaterialDefinitionBlock;
}

void cMaterialDefinitionCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    TopLevelOnly(parser);
    // The arguments are checked before the block and the namespace are opened, so a bad command
    // line leaves neither of them half open.
    arguments->CheckForUnhandledSwitches();
    const char* name = arguments->NonSwitchArguments(1)[0];
    parser.StartBlock(this);
    parser.PushNamespace(name);
    // Drops any earlier definition before the raw pointer is written through AsPPVoidParam, and
    // makes the null test below a reliable sign that no object was delivered.
    parser.mDefinitionUnderConstruction = nullptr;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(cMaterialDefinition::kCLSID, cIMaterialDefinition::kIID,
                            parser.mDefinitionUnderConstruction.AsPPVoidParam());
    }
    // Reached with null when there is no COM object or when GetClassObject delivered nothing; its
    // return value is not consulted. From here until the block ends the pointer is set, which the
    // sub-commands rely on.
    if (parser.mDefinitionUnderConstruction == nullptr) {
        parser.mDefinitionUnderConstruction = cKJAutoRefCount<cIMaterialDefinition>(new cMaterialDefinition());
    }
    parser.mDefinitionUnderConstruction->SetMaterialName(name);
}

void cMaterialDefinitionCommand::OnEndBlock() {
    cMaterialParser& parser = *mState;
    // Undoes the PushNamespace of Execute. It precedes the early return so that the two stay
    // paired even without a definition.
    parser.PopNamespace();
    // Taken from the parser first: registering runs the definition's attribute pass on this parser.
    const cKJAutoRefCount<cIMaterialDefinition> definition = parser.mDefinitionUnderConstruction;
    parser.mDefinitionUnderConstruction = nullptr;
    if (definition == nullptr) {
        return;
    }
    // The local reference keeps the definition alive during the call. Without a manager it is
    // simply dropped at the end of this method.
    if (cIMaterialManager* manager = nKJSceneGraph::MaterialManager()) {
        manager->RegisterMaterialDefinition(definition, cMaterialManager::kScriptFlags);
    }
}

void cSetDefinitionCommand::Execute(cIArguments* arguments) {
    cIMaterialDefinition* definition = mState->mDefinitionUnderConstruction;
    if (definition == nullptr) {
        return;
    }
    // With "setDefinition a" followed by "setDefinition b", the second raises here and "a" stays
    // in place.
    Verify(definition->Definition() == nullptr, "Multiple setShaders encountered");
    arguments->CheckForUnhandledSwitches();
    definition->SetDefinition(arguments->NonSwitchArguments(1)[0]);
}

void cAddParamCommand::Execute(cIArguments* arguments) {
    cIMaterialDefinition* definition = mState->mDefinitionUnderConstruction;
    if (definition == nullptr) {
        return;
    }
    // No test for repeats here, unlike setDefinition: a name given twice is passed to SetParameter
    // twice. Both values are handed over as text.
    arguments->CheckForUnhandledSwitches();
    const char* const* values = arguments->NonSwitchArguments(2);
    definition->SetParameter(values[0], values[1]);
}

void cDefaultMaterialCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    TopLevelOnly(parser);
    arguments->CheckForUnhandledSwitches();
    // Keeps a handle looked up by name. flushMaterials releases it, so a script that reloads must
    // name its default material after the flush.
    parser.mDefaultMaterialDefinition = nKJSceneGraph::DefinitionNameToHandle(arguments->NonSwitchArguments(1)[0]);
}

// Functions.

tExpressionValue cQueryIntegerDeviceCapFunction::operator()(const char** cursor, const cExpression& expression) const {
    // The argument is read before the device is looked at, so the cursor moves past it even when
    // the answer is 0. With a device, "(maxPixelProgramVersionMajor)" asks for IntCap(8).
    const int32_t cap = EnumArgument(cursor, expression, IntegerDeviceCapEnum());
    // Scripts are read before any device exists: no device has no capabilities.
    const nVXGraphic4::cIDeviceEnum* device = nKJGraphic4::CurrentDeviceEnum();
    return Scalar(device != nullptr ? static_cast<float>(device->IntCap(static_cast<uint32_t>(cap))) : 0.0f);
}

tExpressionValue cQueryBooleanDeviceCapFunction::operator()(const char** cursor, const cExpression& expression) const {
    const int32_t cap = EnumArgument(cursor, expression, BooleanDeviceCapEnum());
    const nVXGraphic4::cIDeviceEnum* device = nKJGraphic4::CurrentDeviceEnum();
    // Expression values are floats, so true and false are given as 1 and 0.
    return Scalar(device != nullptr && device->BoolCap(static_cast<uint32_t>(cap)) ? 1.0f : 0.0f);
}

tExpressionValue cRSCNumLightsOfTypeFunction::operator()(const char** cursor, const cExpression& expression) const {
    const int32_t type = EnumArgument(cursor, expression, LightTypeEnum());
    return Scalar(static_cast<float>(mState->mRenderShaderContext.NumLightsOfType(static_cast<uint32_t>(type))));
}

tExpressionValue cRSCHasVertexFormatElementFunction::operator()(const char** cursor,
                                                                const cExpression& expression) const {
    // EnumArgument does not fit here, because a comma and a second argument follow the name.
    // "(texcoord, 1)" looks up 0xBB8307AB, evaluates the index to 1 and asks for that element at
    // index 1.
    cExpression::DiscardWhiteSpaceAndChar(cursor, '(');
    const cSubString token = expression.EvalToken(cursor);
    const uint32_t element = static_cast<uint32_t>(VertexElementEnum().ParseEnum(std::string(token.View()).c_str()));
    cExpression::DiscardWhiteSpaceAndChar(cursor, ',');
    const tExpressionValue index = expression.EvalExpression(cursor);
    // Checked before the first component is used, so an index of several components raises instead
    // of losing the rest.
    Verify(index.mCount == 1, "not a scalar expression");
    cExpression::DiscardWhiteSpaceAndChar(cursor, ')');
    const nVXGraphic4::cIVertexFormat* format = ContextVertexFormat(*mState);
    return Scalar(format != nullptr && HasElement(*format, element, ElementIndex(index.mElements[0])) ? 1.0f : 0.0f);
}

// Takes no argument list, so the cursor is left untouched.
tExpressionValue cRSCMaxBonesPerVertexFunction::operator()(const char**, const cExpression&) const {
    const nVXGraphic4::cIVertexFormat* format = ContextVertexFormat(*mState);
    if (format == nullptr) {
        return Scalar(0.0f);
    }
    switch (format->ElementByType(nVXGraphic4::nVertexElementID::kWeights, 0).dataType) {
    case nVXGraphic4::cVertexElement::kFloat1:
        return Scalar(1.0f);
    case nVXGraphic4::cVertexElement::kFloat2:
        return Scalar(2.0f);
    case nVXGraphic4::cVertexElement::kFloat3:
        // Three weights stored, the fourth implied.
        return Scalar(4.0f);
    // Also taken when the format has no blend weights, as the type is then kNoType.
    default:
        return Scalar(0.0f);
    }
}

tExpressionValue cRSCVertexFormatElementRangeFunction::operator()(const char** cursor,
                                                                  const cExpression& expression) const {
    const uint32_t element = static_cast<uint32_t>(EnumArgument(cursor, expression, VertexElementEnum()));
    const nVXGraphic4::cIVertexFormat* format = ContextVertexFormat(*mState);
    // Missing formats give -1 here, not the 0 of the other vertex format functions, so a script
    // must not test this result for zero alone.
    return Scalar(format != nullptr ? static_cast<float>(format->ElementRangeByType(element)) : -1.0f);
}

tExpressionValue cRSCHasDeformationsFunction::operator()(const char**, const cExpression&) const {
    const nVXGraphic4::cIVertexFormat* format = ContextVertexFormat(*mState);
    // Either element is enough, and only index 0 is looked at.
    const bool deformed = format != nullptr && (HasElement(*format, nVXGraphic4::nVertexElementID::kBlendIndices, 0) ||
                                                HasElement(*format, nVXGraphic4::nVertexElementID::kTargetIndex, 0));
    return Scalar(deformed ? 1.0f : 0.0f);
}

tExpressionValue cRSCNumTransformsFunction::operator()(const char**, const cExpression&) const {
    return Scalar(static_cast<float>(mState->mRenderShaderContext.NumTransforms()));
}

tExpressionValue cRSCNumPoseTransformsFunction::operator()(const char**, const cExpression&) const {
    return Scalar(static_cast<float>(mState->mRenderShaderContext.NumTransforms()));
}

tExpressionValue cRSCNumMorphTargetsFunction::operator()(const char**, const cExpression&) const {
    return Scalar(static_cast<float>(mState->mRenderShaderContext.NumMorphTargets()));
}

tExpressionValue cRSCViewerRenderTypeFunction::operator()(const char**, const cExpression&) const {
    // The type comes back as its plain number, so scripts compare it with numbers, not with names.
    return Scalar(static_cast<float>(mState->mRenderShaderContext.ViewerRenderType()));
}

tExpressionValue cRSCIsEnabledFunction::operator()(const char** cursor, const cExpression& expression) const {
    // "(morphing)" becomes 2, which HasFlag receives as it is.
    const int32_t flag = EnumArgument(cursor, expression, ContextFlagEnum());
    return Scalar(mState->mRenderShaderContext.HasFlag(static_cast<uint32_t>(flag)) ? 1.0f : 0.0f);
}

} // namespace nVXSceneGraph::nMaterialScript
