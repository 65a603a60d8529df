/*
 * Defines which commands each script block accepts and runs the blocks that lead from script text
 * to a validated shader. The parser's mParseState steers it: the same material text can be read in
 * an attribute pass, which gathers attributes and preCreate hints, and for shader creation, where
 * shader and pass blocks fill mShaderInit. Ending a shader block turns that init into a cShader or
 * marks it failed, so a following block may try. A defaultState block fills an init kept per
 * viewer render type, which later shader blocks clone as their starting point. Block starts and
 * ends must pair up, since they set and reset shared parser flags.
 */
#include <cstdint>
#include <cstring>

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "cmdparser/VXCommandParserError.h"
#include "event/VXEventHeader.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/materials/VXSGAnimationControllers.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGMaterialProgramCommands.h"
#include "scenegraph/materials/VXSGMaterialScriptCommands.h"
#include "scenegraph/materials/VXSGMaterialScriptGlobals.h"
#include "scenegraph/materials/VXSGMaterialStageCommands.h"
#include "scenegraph/materials/VXSGMaterialStateCommands.h"
#include "scenegraph/materials/VXSGShader.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "system/KJStd.h"

namespace nVXSceneGraph::nMaterialScript {

namespace {

using nVXCommandParser::cError;
using nVXCommandParser::cIArguments;
using nVXCommandParser::Verify;

constexpr const char* kSourceName = "VXSceneGraphMaterialScriptBlocks";

// The top-level commands, in registration order, then the expression functions.
const tCommandFactory kTopLevelCommands[] = {
    &MakeCommand<cFlushMaterialsCommand>,
    &MakeCommand<cBindMaterialsCommand>,
    &MakeCommand<cEnableSoftwareVertexProgramsCommand>,
    &MakeCommand<cEnableShaderProgramDebuggingCommand>,
    &MakeCommand<cMaterialDefinitionCommand>,
    &MakeCommand<cDefaultStateCommand>,
    &MakeCommand<cDefaultMaterialCommand>,
    &MakeCommand<cShaderProgramCommand>,
    &MakeCommand<cMaterialCommand>,
    nullptr,
};

// Both kinds of factory table end with nullptr in place of a count; the registration loops run
// until they meet it, so new entries go before it.
const tFunctionFactory kFunctions[] = {
    &MakeFunction<cQueryIntegerDeviceCapFunction>,
    &MakeFunction<cQueryBooleanDeviceCapFunction>,
    &MakeFunction<cRSCNumLightsOfTypeFunction>,
    &MakeFunction<cRSCHasVertexFormatElementFunction>,
    &MakeFunction<cRSCMaxBonesPerVertexFunction>,
    &MakeFunction<cRSCVertexFormatElementRangeFunction>,
    &MakeFunction<cRSCHasDeformationsFunction>,
    &MakeFunction<cRSCNumTransformsFunction>,
    &MakeFunction<cRSCNumPoseTransformsFunction>,
    &MakeFunction<cRSCNumMorphTargetsFunction>,
    &MakeFunction<cRSCViewerRenderTypeFunction>,
    &MakeFunction<cRSCIsEnabledFunction>,
    nullptr,
};

// The sub-commands of each block, in registration order.
const tCommandFactory kMaterialBlock[] = {
    &MakeCommand<cMaterialAttributesCommand>,
    &MakeCommand<cPreCreateCommand>,
    &MakeCommand<cShaderCommand>,
    nullptr,
};

const tCommandFactory kAttributesBlock[] = {
    &MakeCommand<cMaterialAttributeCommand>,
    nullptr,
};

// Because lookup goes outward through the open blocks, commands listed here can also be used
// inside a pass. That is how sendNotifyString can attach to a particular pass.
const tCommandFactory kShaderBlock[] = {
    &MakeCommand<cPassCommand>,
    &MakeCommand<cValidateRenderShaderContextCommand>,
    &MakeCommand<cVertexFormatPredicateCommand>,
    &MakeCommand<cNumLightsPredicateCommand>,
    &MakeCommand<cFlagPredicateCommand>,
    &MakeCommand<cNumPoseTransformsPredicateCommand>,
    &MakeCommand<cNumMorphTargetsPredicateCommand>,
    &MakeCommand<cViewerRenderTypePredicateCommand>,
    &MakeCommand<cSupportedRenderShaderContextsCommand>,
    &MakeCommand<cSendNotifyStringCommand>,
    nullptr,
};

// The shaderProgram block is not listed although passes use it; it is registered at top level and
// found by the outward lookup.
const tCommandFactory kPassBlock[] = {
    &MakeCommand<cOutVertexFormatCommand>,
    &MakeCommand<cStageCommand>,
    &MakeCommand<cSamplerCommand>,
    &MakeCommand<cCullModeCommand>,
    &MakeCommand<cFillModeCommand>,
    &MakeCommand<cShadingCommand>,
    &MakeCommand<cColorWriteEnableCommand>,
    &MakeCommand<cFFIdentityModelTransformCommand>,
    &MakeCommand<cFFScaleModelTransformCommand>,
    &MakeCommand<cFFLightingCommand>,
    &MakeCommand<cNonStandardLightCommand>,
    &MakeCommand<cRenderTargetCommand>,
    &MakeCommand<cFFPerVertexColorCommand>,
    &MakeCommand<cAlphaBlendCommand>,
    &MakeCommand<cAlphaTestCommand>,
    &MakeCommand<cAlphaTestFunctionCommand>,
    &MakeCommand<cDepthTestCommand>,
    &MakeCommand<cDepthTestFunctionCommand>,
    &MakeCommand<cForceDepthTestFailConditionCommand>,
    &MakeCommand<cApplyStencilStateForOverlappingReflectionsCommand>,
    &MakeCommand<cStencilCommand>,
    &MakeCommand<cStencilFunctionCommand>,
    &MakeCommand<cStencilOperationCommand>,
    &MakeCommand<cFogCommand>,
    &MakeCommand<cColorScalarCommand>,
    &MakeCommand<cAddSpecularCommand>,
    &MakeCommand<cTexCoordInterpolationCommand>,
    &MakeCommand<cFFMatCoefCommand>,
    &MakeCommand<cRenderClipSpaceRectCommand>,
    &MakeCommand<cTextureMatrixAnimationCommand>,
    &MakeCommand<cTextureTileAnimationCommand>,
    &MakeCommand<cFFDepthOffsetCommand>,
    nullptr,
};

// A smaller set than a pass has, since there are no passes here: programs, stage and sampler
// blocks are left out. The texture commands in it act on the stages that
// cDefaultStateCommand::Execute marks as current.
const tCommandFactory kDefaultStateBlock[] = {
    &MakeCommand<cRenderTargetCommand>,
    &MakeCommand<cFFPerVertexColorCommand>,
    &MakeCommand<cCullModeCommand>,
    &MakeCommand<cFillModeCommand>,
    &MakeCommand<cShadingCommand>,
    &MakeCommand<cColorWriteEnableCommand>,
    &MakeCommand<cAlphaBlendCommand>,
    &MakeCommand<cAlphaTestCommand>,
    &MakeCommand<cAlphaTestFunctionCommand>,
    &MakeCommand<cDepthTestCommand>,
    &MakeCommand<cDepthTestFunctionCommand>,
    &MakeCommand<cStencilCommand>,
    &MakeCommand<cStencilFunctionCommand>,
    &MakeCommand<cStencilOperationCommand>,
    &MakeCommand<cFogCommand>,
    &MakeCommand<cAddSpecularCommand>,
    &MakeCommand<cTextureAddressingCommand>,
    &MakeCommand<cTexCoordInterpolationCommand>,
    &MakeCommand<cValidateRenderShaderContextCommand>,
    nullptr,
};

// A block without sub-commands still needs a table, because OnRegister dereferences the result of
// SubCommands without a null test.
const tCommandFactory kNoCommands[] = {nullptr};

// Logs of the shader blocks, written when verbose validation is on.
void LogValidation(const char* format, const char* value = nullptr) {
    // The verbose flag is not tested here, so callers do it. The format may hold at most one %s,
    // and a caller that uses it must pass a value.
    cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__).LogSprintf("Shader validation", 4, format, value);
}

// Nothing but the command word.
void NoArguments(cIArguments* arguments) {
    // The count includes the command word itself, so 1 means a bare command. Switches are refused
    // too, unlike in NoPositionalArguments.
    Verify(arguments->NumArguments() == 1, "Wrong number of arguments");
}

void NoPositionalArguments(cIArguments* arguments) {
    // Looks only at arguments outside switches; the callers read their switches afterwards and
    // finish with CheckForUnhandledSwitches.
    Verify(arguments->NumNonSwitchArguments() == 0, "Wrong number of arguments");
}

// Clears the block and pass flags a shader block starts and ends with.
void ResetShaderBlock(cMaterialParser& parser) {
    parser.mInPass = parser.mInStage = parser.mInSampler = false;
    // Starting at -1 lets cPassCommand::Execute increment first and use the result, giving the
    // first pass index 0.
    parser.mPassIndex = -1;
    // -1 stands for no texture stage cascade, which is what the pixel program check at the end of
    // a pass tests.
    parser.mCascadeStage = -1;
    parser.mNumCurrentStages = 0;
}

} // namespace

// The values index the light counters in cPreCreateCommand::Execute, so each must stay below
// kNumLightTypes. The order matters as well: values 0 to 3 are counted there against one limit and
// the higher ones against another.
const nVXCommandParser::cParseEnum& LightTypeEnum() {
    static const nVXCommandParser::cEnumParseInfo kTable[] = {
        {"ambient", 0}, {"directional", 1}, {"point", 2}, {"spot", 3}, {"environmentCube", 4},
        {"linearFog", 5}, {"drawState", 6}, {"user0", 7}, {"user1", 8}, {"user2", 9},
        {"user3", 10}, {"user4", 11}, {nullptr, 0},
    };
    static const nVXCommandParser::cParseEnum kEnum(kTable);
    return kEnum;
}

// Creates a fresh object for each table entry and hands it to the parser. Sub-commands are not
// registered here but by their own block in cMaterialBlockCommand::OnRegister.
void RegisterTopLevel(cMaterialParser& parser) {
    for (const tCommandFactory* make = kTopLevelCommands; *make != nullptr; ++make) {
        parser.RegisterCommand((*make)());
    }
    for (const tFunctionFactory* make = kFunctions; *make != nullptr; ++make) {
        parser.RegisterFunction((*make)());
    }
}

// SubCommands is virtual, so a block only has to supply its table to get its commands. The base
// registration runs first, before any sub-command is added to this block.
void cMaterialBlockCommand::OnRegister(nVXCommandParser::cIBaseParser* parser, nVXCommandParser::cState* state) {
    cMaterialBlockBase::OnRegister(parser, state);
    for (const tCommandFactory* make = SubCommands(); *make != nullptr; ++make) {
        RegisterCommand((*make)());
    }
}

// "material"

const tCommandFactory* cMaterialCommand::SubCommands() const {
    return kMaterialBlock;
}

// The block is opened before the checks. It takes no name: the material's name is already in
// mCurrentMaterialName, where the attribute set and the log read it.
void cMaterialCommand::Execute(cIArguments* arguments) {
    mState->StartBlock(this);
    Verify(mState->mParseState == cMaterialParser::kAttributePass || mState->mParseState == cMaterialParser::kShaderCreation,
           "Syntax error -- unexpected command");
    NoArguments(arguments);
}

// "attributes"

const tCommandFactory* cMaterialAttributesCommand::SubCommands() const {
    return kAttributesBlock;
}

void cMaterialAttributesCommand::Execute(cIArguments* arguments) {
    NoArguments(arguments);
    mState->StartBlock(this);
    // The previous set is released before the new one is made, so attributes from an earlier block
    // never carry over. The new set stays in the parser after this command, where the attribute
    // commands add to it.
    mState->mMaterialAttributes = nullptr;
    mState->mMaterialAttributes = cKJAutoRefCount<cIMaterialAttributes>(new cMaterialAttributes());
    mState->mMaterialAttributes->SetName(mState->mCurrentMaterialName.String());
}

// "attribute"

void cMaterialAttributeCommand::Execute(cIArguments* arguments) {
    // These are the two states in which a material's text is read outside a shader block; an
    // attribute inside a running shader block, where the state is kInShader, is an error.
    Verify(mState->mParseState == cMaterialParser::kAttributePass || mState->mParseState == cMaterialParser::kShaderCreation,
           "Syntax error -- unexpected command");
    arguments->CheckForUnhandledSwitches();
    int32_t count = 0;
    // Takes a name, a type and an optional default, which is why count decides whether values[2]
    // may be read at all.
    const char* const* values = arguments->NonSwitchArguments(count, 2, 3);
    const char* name = values[0];
    const char* type = values[1];
    const char* defaultText = count == 3 ? values[2] : nullptr;
    // The attributes command makes the set; an attribute outside one has nowhere to go.
    Verify(mState->mMaterialAttributes, "Material attribute outside an attributes block");
    auto declare = [&](const nVXEvent::cIEventHeader& body, uint32_t typeID) {
        // The lookup takes the type ID along with the name, and a null name in the result means
        // that nothing was found. Testing before adding keeps an existing declaration from being
        // replaced.
        Verify(mState->mMaterialAttributes->MaterialAttributeInfo(name, typeID).name == nullptr,
               "Material attribute already defined");
        mState->mMaterialAttributes->AddMaterialAttribute(name, body);
    };
    // The type word, matched exactly and with case, selects the event body that carries the
    // default. For "attribute glow float1 0.5" count is 3 and a cScalarEventFloat holding 0.5 is
    // declared; without the 0.5 the body keeps the value it was constructed with.
    if (std::strcmp(type, "float1") == 0) {
        nVXEvent::cScalarEventFloat body;
        if (defaultText != nullptr) {
            body.value = mState->ParseFloatExpression(defaultText);
        }
        declare(body, nVXEvent::cScalarEventFloat::kTypeID);
    } else if (std::strcmp(type, "float2") == 0) {
        nVXEvent::cVector2fEvent body;
        if (defaultText != nullptr) {
            body.value = mState->ParseVector2Expression(defaultText, 1);
        }
        declare(body, nVXEvent::cVector2fEvent::kTypeID);
    } else if (std::strcmp(type, "float3") == 0) {
        nVXEvent::cVector3fEvent body;
        if (defaultText != nullptr) {
            body.value = mState->ParseVector3Expression(defaultText, 1);
        }
        declare(body, nVXEvent::cVector3fEvent::kTypeID);
    } else if (std::strcmp(type, "float4") == 0) {
        nVXEvent::cVector4fEvent body;
        if (defaultText != nullptr) {
            body.value = mState->ParseVector4Expression(defaultText, 1);
        }
        declare(body, nVXEvent::cVector4fEvent::kTypeID);
    } else {
        // Reached for any other type word, before anything has been added to the set.
        nVXCommandParser::ThrowFormatted("Unknown material attribute type");
    }
}

// "preCreate"

const tCommandFactory* cPreCreateCommand::SubCommands() const {
    return kNoCommands;
}

void cPreCreateCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    // The hints are gathered in the attribute pass only. When the same text is read for shader
    // creation the command does nothing, so the lists are not filled a second time.
    if (parser.mParseState != cMaterialParser::kAttributePass) {
        return;
    }
    NoPositionalArguments(arguments);
    // The switch may be repeated, each use adding one type. The loop relies on SwitchArguments
    // using up one occurrence per call, as HasSwitch would otherwise stay true.
    while (arguments->HasSwitch("viewerRenderType")) {
        const char* const* value = arguments->SwitchArguments("viewerRenderType", 1);
        const uint32_t type = parser.ParseUintExpression(value[0]);
        Verify(type < cMaterialParser::kNumViewerRenderTypes, "Viewer render type out of range");
        parser.mPreCreateViewerRenderTypes.push_back(type);
    }
    int32_t count = 0;
    // Expects pairs of light type and count, so "-lights point 2 spot 1" arrives as four values.
    // The minimum of two rules out an empty list, and the evenness check rules out a type without
    // its count.
    if (const char* const* values = arguments->SwitchArguments("lights", count, 2, INT32_MAX)) {
        Verify(count % 2 == 0, "Bad -lights switch param count");
        // The vector is flat: each -lights switch that is read appends one record of
        // kNumLightTypes counters, all zero at first. The old size is the start of the new record,
        // and a reader must step through the vector in units of kNumLightTypes.
        const size_t first = parser.mPreCreateLightCounts.size();
        parser.mPreCreateLightCounts.resize(first + cMaterialParser::kNumLightTypes, 0);
        for (int32_t i = 0; i < count; i += 2) {
            const int32_t type = LightTypeEnum().ParseEnum(values[i]);
            // Assigns rather than adds, so if a type is named twice in one switch the last count
            // holds: "point 2 point 3" means 3 point lights.
            parser.mPreCreateLightCounts[first + static_cast<size_t>(type)] = parser.ParseUintExpression(values[i + 1]);
        }
        // Summed wide, so that no count can wrap the sum under the limit.
        uint64_t standard = 0;
        uint64_t others = 0;
        // Ambient, directional, point and spot lights share a limit of 8, the remaining types a
        // limit of 4. "point 6 spot 2 user0 1" gives sums of 8 and 1 and passes; "point 6 spot 3"
        // gives 9 and is refused.
        for (uint32_t type = 0; type < cMaterialParser::kNumLightTypes; ++type) {
            (type <= 3 ? standard : others) += parser.mPreCreateLightCounts[first + type];
        }
        Verify(standard <= 8 && others <= 4, "Too many lights");
    }
    if (arguments->SwitchNoArguments("deformations")) {
        // The flag is only ever set here, so one preCreate command with the switch is enough,
        // whatever the others say.
        parser.mPreCreateDeformations = true;
    }
    arguments->CheckForUnhandledSwitches();
}

// "shader"

const tCommandFactory* cShaderCommand::SubCommands() const {
    return kShaderBlock;
}

void cShaderCommand::Execute(cIArguments* arguments) {
    // Opened before the state test, so that the block is entered and its end is matched even when
    // this shader is not going to be built.
    mState->StartBlock(this);
    cMaterialParser& parser = *mState;
    // Accepting kShaderFailed lets a material list several shader blocks as fallbacks: each is
    // tried after the one before it failed. Once one has validated, the state is kShaderValidated
    // and the rest are passed over.
    if (parser.mParseState != cMaterialParser::kShaderCreation && parser.mParseState != cMaterialParser::kShaderFailed) {
        return;
    }
    NoPositionalArguments(arguments);
    // The state alone cannot show nesting, since a block that failed partway and one that has
    // ended in failure both leave kShaderFailed. mInShader stays true until the block's end and
    // tells them apart.
    Verify(!parser.mInShader, "Nested shader block");
    parser.mParseState = cMaterialParser::kInShader;
    parser.mInShader = true;
    ResetShaderBlock(parser);
    if (parser.mVerboseValidation) {
        LogValidation("Creating/validating shader for material '%s'\n", parser.mCurrentMaterialName.String());
    }
    int32_t layer = 0;
    if (const char* const* value = arguments->SwitchArguments("layer", 1)) {
        layer = parser.ParseIntExpression(value[0]);
    }
    // Cleared first, because the null test further down decides whether a clone was obtained for
    // this block.
    parser.mShaderInit = nullptr;
    if (!arguments->SwitchNoArguments("ignoreDefaultState")) {
        const uint32_t viewer = parser.mRenderShaderContext.ViewerRenderType();
        // The list only reaches up to the highest viewer type given a default state and can have
        // null gaps, so both the size and the entry are tested.
        if (viewer < parser.mDefaultStates.size() && parser.mDefaultStates[viewer] != nullptr) {
            // A clone is needed because this block goes on to add its own controllers; working on
            // the stored init would change the default state for later shaders.
            parser.mDefaultStates[viewer]->Clone(cIShaderInit::kIID, parser.mShaderInit.AsPPVoidParam());
        }
    }
    // Covers -ignoreDefaultState, a viewer type without a default state, and a clone that yielded
    // nothing: the shader then starts from an empty init.
    if (parser.mShaderInit == nullptr) {
        parser.mShaderInit = cKJAutoRefCount<cIShaderInit>(new cShaderInit());
    }
    // Set after cloning so that the shader's own layer, 0 if not given, replaces whatever layer
    // the default state had.
    parser.mShaderInit->SetLayer(layer);
    arguments->CheckForUnhandledSwitches();
}

void cShaderCommand::OnEndBlock() {
    cMaterialParser& parser = *mState;
    // Only a block that is still in kInShader gets built. The other listed states are blocks whose
    // commands were skipped or whose target or program failed, and they need just the cleanup
    // below. In the remaining states the end of the block changes nothing.
    switch (parser.mParseState) {
    case cMaterialParser::kInShader: {
        cKJAutoRefCount<cIShader> shader(new cShader());
        // A shader block runs only while CreateShader has set the buffers.
        const bool validated =
            parser.mValidationVertexBuffers != nullptr &&
            shader->Initialize(nKJGraphic4::CurrentDevice(), parser.mShaderInit->ShaderInitData(),
                               *parser.mValidationVertexBuffers, parser.mRenderShaderContext, parser.mVerboseValidation);
        if (validated) {
            // This keeps the shader alive beyond the block, and the new state makes later shader
            // blocks in the material return early.
            parser.mShader = shader;
            parser.mParseState = cMaterialParser::kShaderValidated;
        } else {
            // mShader is left as it was, and the next shader block, if there is one, is allowed to
            // run.
            parser.mParseState = cMaterialParser::kShaderFailed;
        }
        break;
    }
    case cMaterialParser::kAttributePass:
    case cMaterialParser::kShaderValidated:
    case cMaterialParser::kShaderFailed:
        break;
    default:
        return;
    }
    // The init has to live until Initialize has read its data, so it is let go only here. This
    // also ends mInShader, without which the next shader block would count as nested.
    parser.mShaderInit = nullptr;
    parser.mInShader = false;
    ResetShaderBlock(parser);
}

// "pass"

const tCommandFactory* cPassCommand::SubCommands() const {
    return kPassBlock;
}

void cPassCommand::Execute(cIArguments* arguments) {
    // As in the shader block, opened before the state test so that a pass which is skipped still
    // pairs with its end.
    mState->StartBlock(this);
    cMaterialParser& parser = *mState;
    if (parser.mParseState != cMaterialParser::kInShader) {
        return;
    }
    NoPositionalArguments(arguments);
    Verify(!parser.mInPass, "Nested pass block");
    parser.mPixelProgramInputs = nullptr;
    parser.mInPass = true;
    parser.mInStage = parser.mInSampler = parser.mFixedFunctionPass = false;
    parser.mHasPreprocessVertexProgram = parser.mHasVertexProgram = parser.mHasPixelProgram = false;
    parser.mCascadeStage = -1;
    parser.mNumCurrentStages = 0;
    // Emptied at the start of a pass because the reset at its end leaves the list alone.
    parser.mOutputVertexFormat.clear();
    // Counts only passes that run while the shader is being built. ResetShaderBlock put the index
    // at -1, so passes are numbered from 0 in script order.
    parser.mPassIndex += 1;
    cIShaderInit* init = parser.mShaderInit;
    const int32_t pass = parser.mPassIndex;
    // A fixed-function pass gets the transform controller and an explicit null vertex program.
    // Recording it in mFixedFunctionPass is what excuses the pass from the vertex program check at
    // its end.
    if (arguments->SwitchNoArguments("fixedFunction")) {
        parser.mFixedFunctionPass = true;
        cKJAutoRefCount<cIShaderController> transforms(new cFFApplyTransforms());
        init->AddController(pass, transforms);
        init->SetVertexProgram(pass, nullptr);
    }
    if (arguments->SwitchNoArguments("useGeomVertexDataState")) {
        init->SetUseGeomVertexDataFlag(pass, true);
    }
    if (arguments->SwitchNoArguments("modifiedEachFrameHint")) {
        init->SetModifiedEachFrameHintFlag(pass, true);
    }
    // Two names of one flag.
    if (arguments->SwitchNoArguments("renderEachFrame")) {
        init->SetRenderAlwaysFlag(pass, true);
    }
    if (arguments->SwitchNoArguments("renderAlways")) {
        init->SetRenderAlwaysFlag(pass, true);
    }
    if (arguments->SwitchNoArguments("clipAlways")) {
        init->SetClipAlwaysFlag(pass, true);
    }
    arguments->CheckForUnhandledSwitches();
}

void cPassCommand::OnEndBlock() {
    cMaterialParser& parser = *mState;
    // The pass state is reset whether or not the checks pass.
    struct cReset {
        cMaterialParser& parser;
        // A destructor does this because the function can be left at several points, by the early
        // return or by a failing check. mPassIndex is deliberately not among the values, since the
        // next pass continues from it.
        ~cReset() {
            parser.mPixelProgramInputs = nullptr;
            parser.mInPass = parser.mInStage = parser.mInSampler = parser.mFixedFunctionPass = false;
            parser.mHasPreprocessVertexProgram = parser.mHasVertexProgram = parser.mHasPixelProgram = false;
            parser.mCascadeStage = -1;
            parser.mNumCurrentStages = 0;
        }
    } reset{parser};
    // If a command failed the shader partway through the pass, the commands after it did nothing,
    // so a missing program would be reported as a script error when it is only a result of that
    // failure.
    if (parser.mParseState != cMaterialParser::kInShader) {
        return;
    }
    // The vertex program can come from the script or be replaced by the fixed-function pipeline,
    // but one of the two must be there.
    Verify(parser.mFixedFunctionPass || parser.mHasVertexProgram, "Missing vertex program");
    // Together with the next check this demands both or neither: an output vertex format describes
    // what the preprocess program writes, so each is useless without the other. The two checks are
    // separate only to give the fitting message.
    Verify(parser.mHasPreprocessVertexProgram || parser.mOutputVertexFormat.empty(), "Missing preprocess vertex program");
    Verify(!parser.mOutputVertexFormat.empty() || !parser.mHasPreprocessVertexProgram, "Missing output vertex format");
    // mCascadeStage differs from -1 once stage states have been used in the pass; a pixel program
    // takes the place of that cascade.
    Verify(!parser.mHasPixelProgram || parser.mCascadeStage == -1,
           "Cannot use texture stage state cascade with a pixel program");
    // An empty list means that the pass has no preprocess program, as the checks above made sure,
    // and then no format is set.
    if (!parser.mOutputVertexFormat.empty()) {
        nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager();
        Verify(formats, "No vertex formats manager");
        // The manager builds one format between the Begin and End calls, with the elements added
        // in list order, so nothing else may start a format in between.
        formats->BeginVertexFormat();
        for (const cMaterialParser::cOutputVertexFormatElem& element : parser.mOutputVertexFormat) {
            formats->AddElement(0, element.dataType, element.elementID, element.elementIndex);
        }
        cKJAutoRefCount<nVXGraphic4::cIVertexFormat> format;
        // The finished format comes back through the smart pointer, which holds a reference until
        // the init has been given it on the next line.
        formats->EndVertexFormat(format.AsPPTypeParam());
        parser.mShaderInit->SetPreprocessOutputVertexFormat(parser.mPassIndex, format);
    }
}

// "sendNotifyString"

void cSendNotifyStringCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    // Nothing is attached during the attribute pass, or once the shader has failed or an earlier
    // one has validated.
    if (parser.mParseState != cMaterialParser::kInShader) {
        return;
    }
    const char* const* text = arguments->NonSwitchArguments(1);
    cKJAutoRefCount<cIShaderControllerNotify> notify(new cShaderControllerNotify());
    notify->SetNotifyString(text[0]);
    // Before the first pass the index is -1, which the description ignores.
    parser.mShaderInit->AddController(parser.mPassIndex, notify);
    arguments->CheckForUnhandledSwitches();
}

// "defaultState"

const tCommandFactory* cDefaultStateCommand::SubCommands() const {
    return kDefaultStateBlock;
}

void cDefaultStateCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    // Unlike shader blocks, which pass over states they cannot use, a misplaced defaultState is a
    // script error.
    Verify(parser.mParseState == cMaterialParser::kTopLevel, "Must appear as a top level command");
    arguments->CheckForUnhandledSwitches();
    const char* const* value = arguments->NonSwitchArguments(1);
    const uint32_t viewer = parser.ParseUintExpression(value[0]);
    // Also bounds the resize below, so a wild expression value cannot make the list huge.
    Verify(viewer < cMaterialParser::kNumViewerRenderTypes, "Viewer render type out of range");
    // Opened only after the arguments have been accepted, so a command that is refused leaves no
    // block open.
    parser.StartBlock(this);
    if (parser.mVerboseValidation) {
        LogValidation("Creating/validating default state setup\n");
    }
    parser.mParseState = cMaterialParser::kInDefaultState;
    parser.mShaderInit = nullptr;
    parser.mShaderInit = cKJAutoRefCount<cIShaderInit>(new cShaderInit());
    // Grows the list just far enough: for viewer type 2 and an empty list it becomes three
    // entries, with 0 and 1 null until they get a block of their own.
    if (parser.mDefaultStates.size() < viewer + 1) {
        parser.mDefaultStates.resize(viewer + 1);
    }
    // The list and mShaderInit share one object, so the commands in the block fill the stored
    // state directly and nothing has to be copied at the end. A second block for the same viewer
    // type replaces the first one's state.
    parser.mDefaultStates[viewer] = parser.mShaderInit;
    // No stage block can be opened here, so all texture stages are made current, each mapped to
    // itself, and a texture command in the block applies to every one of them.
    parser.mNumCurrentStages = cMaterialParser::kNumTextureStages;
    for (uint32_t stage = 0; stage < cMaterialParser::kNumTextureStages; ++stage) {
        parser.mCurrentStages[stage] = stage;
    }
}

void cDefaultStateCommand::OnEndBlock() {
    cMaterialParser& parser = *mState;
    // The failure comes from a command in the block, such as a render target that cannot be used.
    // The state stays in the list but is made impossible to satisfy; a shader with
    // -ignoreDefaultState does not clone it and is not affected.
    if (parser.mParseState == cMaterialParser::kShaderFailed && parser.mShaderInit != nullptr) {
        cKJAutoRefCount<cIValidateRenderShaderContext> validator;
        // The block may already have added a validator through its own validation command. That
        // one is changed in place, and a new one is added only if none exists.
        if (!parser.mShaderInit->QIController(cIValidateRenderShaderContext::kIID, validator.AsPPVoidParam())) {
            validator = cKJAutoRefCount<cIValidateRenderShaderContext>(new cValidateRenderShaderContext());
            parser.mShaderInit->AddController(validator);
        }
        // No context has this viewer render type: every shader started from this state fails validation.
        validator->SetViewerRenderType(cMaterialParser::kNumViewerRenderTypes);
    }
    // Restored after success and failure alike, so a failed default state does not stop the
    // commands that follow it at top level.
    parser.mParseState = cMaterialParser::kTopLevel;
    // Drops only the parser's reference; the entry in mDefaultStates keeps the init for later
    // shader blocks to clone.
    parser.mShaderInit = nullptr;
    parser.mNumCurrentStages = 0;
}

} // namespace nVXSceneGraph::nMaterialScript
