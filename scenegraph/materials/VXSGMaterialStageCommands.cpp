/*
 * Runs the material script commands that fill one pass of a shader: controllers, fixed-function
 * texture stages, samplers, textures, filters and blending. An Execute checks its arguments with
 * Verify and then, typically, hands a state, controller or texture to mShaderInit under
 * mPassIndex. Outside the kInShader parse state the commands change nothing in the shader, though
 * stage and sampler still open their blocks. Those two blocks write the parser's list of current
 * stages, the nested texture and filter commands read it, and OnEndBlock empties it. Within a
 * block the texture has to come before the filter commands, because filters are validated against
 * the device texture.
 */
#include "scenegraph/materials/VXSGMaterialStageCommands.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserError.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "graphics/resources/VXGraphic4TextureBase.h"
#include "scenegraph/materials/VXSGAnimationControllers.h"
#include "scenegraph/materials/VXSGAttributeControllers.h"
#include "scenegraph/materials/VXSGMaterialStateCommands.h"
#include "scenegraph/materials/VXSGShaderDynamicRectStrategy.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphTextureBuilders.h"
#include "system/KJStd.h"
#include "text/KJString.h"

namespace nVXSceneGraph::nMaterialScript {

namespace {

using nVXCommandParser::cEnumParseInfo;
using nVXCommandParser::cError;
using nVXCommandParser::cIArguments;
using nVXCommandParser::cParseEnum;
using nVXCommandParser::Verify;

constexpr const char* kSourceName = "VXSceneGraphMaterialStageCommands";
// A definition group equal to this value, or to zero, leaves texture names as the script wrote
// them. Names under other groups go through RelocateName in the texture command.
constexpr uint32_t kDefaultGroup = 0x1C0532FA;
// Under this viewer render type the texture command replaces a loaded 2D texture with a generated
// one named after its size.
constexpr uint32_t kTextureDensityViewer = 15;
// Textures the commands generate are registered with this flag.
constexpr uint32_t kGeneratedTextureFlags = 1;

// Defines a function that returns the parser for one fixed word list. The table and parser are
// function-local statics, built on the first call and kept until the program ends, so the returned
// reference stays valid. The entry with the null name closes the table and must stay last.
#define VX_ENUM(Function, ...)                                                                                 \
    const cParseEnum& Function() {                                                                             \
        static const cEnumParseInfo kTable[] = {__VA_ARGS__, {nullptr, 0}};                                    \
        static const cParseEnum kEnum(kTable);                                                                 \
        return kEnum;                                                                                          \
    }

// The numbers in these tables are cast straight into state fields, controller enums and vertex
// elements, so changing one changes what is sent on, not only what is parsed. Words may share a
// number: multiply and multiplyScale1 both give 3, addSigned and addSignedScale1 both give 7. The
// source modifiers are multiples of 16 while blend sources stop at 5, which lets BlendOperand add
// the two without overlap.
VX_ENUM(DepthFailConditionEnum, {"renderableIsNotTargetBounded", 1})
VX_ENUM(DepthFunctionEnum, {"reject", 0}, {"acceptIfLess", 1}, {"acceptIfEqual", 2}, {"acceptIfLessOrEqual", 3},
        {"acceptIfGreater", 4}, {"acceptIfNotEqual", 5}, {"acceptIfGreaterOrEqual", 6}, {"accept", 7})
VX_ENUM(ElementTypeEnum, {"float", 0}, {"vector2f", 1}, {"vector3f", 2}, {"vector4f", 3}, {"ubyte4", 4}, {"argb", 5})
VX_ENUM(UsageEnum, {"position", static_cast<int32_t>(0x5B830781)}, {"normal", static_cast<int32_t>(0x3B83078B)},
        {"tangent", static_cast<int32_t>(0x89D92BA0)}, {"binormal", static_cast<int32_t>(0x69D92B93)},
        {"color", static_cast<int32_t>(0xDB830795)}, {"texcoord", static_cast<int32_t>(0xBB8307AB)},
        {"blendindices", static_cast<int32_t>(0xFBD70111)}, {"blendweights", static_cast<int32_t>(0x3BD70105)},
        {"targetindices", static_cast<int32_t>(0xDCF2CFDC)}, {"positiondelta", static_cast<int32_t>(0x5CF2CFE1)},
        {"normaldelta", static_cast<int32_t>(0xCB6F3A6A)}, {"colordelta", static_cast<int32_t>(0xEB720693)},
        {"texcoorddelta", static_cast<int32_t>(0xCB7206A1)})
VX_ENUM(CoordSourceEnum, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"fromNormal", 256}, {"fromPosition", 257},
        {"fromReflectionVector", 258})
VX_ENUM(FilterEnum, {"point", 0}, {"bilinear", 1}, {"anisotropic", 2})
VX_ENUM(MipFilterEnum, {"disabled", 0}, {"point", 1}, {"linear", 2})
VX_ENUM(CoordCountEnum, {"disable", 0}, {"scalar", 1}, {"vector2", 2}, {"vector3", 3}, {"vector4", 4})
VX_ENUM(ProjectionEnum, {"none", 0}, {"homogeneous", 1})
VX_ENUM(TargetTypeEnum, {"fixedFunction", 0}, {"vsConstants", 1}, {"psConstants", 2})
VX_ENUM(WaveformEnum, {"sawtooth", 0}, {"triangular", 1}, {"sine", 2})
VX_ENUM(BlendOperationEnum, {"select", 1}, {"multiply", 3}, {"multiplyScale1", 3}, {"multiplyScale2", 4},
        {"multiplyScale4", 5}, {"add", 6}, {"addSigned", 7}, {"addSignedScale1", 7}, {"addSignedScale2", 8},
        {"addSmooth", 9}, {"subtract", 10}, {"lerpOutRegisterAlpha", 11}, {"lerpDiffuseAlpha", 12},
        {"lerpTextureAlpha", 13}, {"lerpColorScalarAlpha", 14}, {"addAlphaMultiplied", 15},
        {"addInvAlphaMultiplied", 16}, {"multiplyAddAlpha", 17}, {"invMultiplyAddAlpha", 18},
        {"bumpEnvironmentMap", 19}, {"bumpEnvironmentMapLuminance", 20}, {"dotProduct3", 21}, {"multiplyAdd", 22},
        {"lerp", 23})
VX_ENUM(BlendSourceEnum, {"outRegister", 0}, {"tempRegister", 1}, {"texture", 2}, {"diffuse", 3}, {"specular", 4},
        {"colorScalar", 5})
VX_ENUM(SourceModifierEnum, {"invert", 16}, {"alphaReplicate", 32}, {"alphaReplicateAndInvert", 48})

#undef VX_ENUM

bool Acts(const cMaterialParser& parser) {
    // Each Execute here asks this before it touches mShaderInit. ForEachStageTexture can move the
    // state to kShaderFailed, after which this test makes the following commands return early for
    // as long as that state lasts.
    return parser.mParseState == cMaterialParser::kInShader;
}

// For commands whose state or controller has a meaning only in a fixed-function pass. Call it
// after Acts, so that skipped script sections raise no error.
void RequireFixedFunction(const cMaterialParser& parser) {
    Verify(parser.mFixedFunctionPass, "Not in a fixed function pass section");
}

// The value -1 stands for no stage block opened yet. The index survives the end of a block, so a
// command placed after a stage block still passes this check and addresses the stage opened last.
void RequireStage(const cMaterialParser& parser) {
    Verify(parser.mCascadeStage != -1, "Bad texture stage #");
}

// Used by commands that take switches only. Unknown switches are not caught here;
// CheckForUnhandledSwitches does that later.
void NoArguments(cIArguments* arguments) {
    Verify(arguments->NumNonSwitchArguments() == 0, "Wrong number of arguments");
}

// Callers hold the controller in a cKJAutoRefCount that lets go when Execute returns, so from then
// on the controller lives only by a reference taken on the shader's side.
void Add(cMaterialParser& parser, cIShaderController* controller) {
    parser.mShaderInit->AddController(parser.mPassIndex, controller);
}

// The parse consults the material's attributes and returns an offset beside the value, and both go
// into the parameter. ParseFloatExpression, used elsewhere here, yields a bare number with no
// offset, so the two are not interchangeable.
cFloatParam FloatParam(cMaterialParser& parser, const char* text) {
    const tAttributeFloat value = cMaterialParser::ParseAttributeFloat(text, parser.mMaterialAttributes);
    return cFloatParam(value.value, value.offset);
}

cVector2Param Vector2Param(cMaterialParser& parser, const char* text) {
    const tAttributeVector2 value = cMaterialParser::ParseAttributeVector2(text, parser.mMaterialAttributes);
    return cVector2Param(tParamVector2(value.x, value.y), value.offset);
}

cVector3Param Vector3Param(cMaterialParser& parser, const char* text) {
    const tAttributeVector3 value = cMaterialParser::ParseAttributeVector3(text, parser.mMaterialAttributes);
    return cVector3Param(tParamVector3(value.x, value.y, value.z), value.offset);
}

// One text yields both the colour and its alpha, each with its own offset. Callers that also
// accept a separate alpha set it afterwards, so that it replaces the one from this text.
void ColorParams(cMaterialParser& parser, const char* text, cVector3Param& color, cFloatParam& alpha) {
    tAttributeColorRGB rgb;
    tAttributeFloat a;
    cMaterialParser::ParseAttributeColor(text, parser.mMaterialAttributes, rgb, a);
    color = cVector3Param(tParamVector3(rgb.r, rgb.g, rgb.b), rgb.offset);
    alpha = cFloatParam(a.value, a.offset);
}

// A float channel as a byte: round(256 x), limited to 0 to 255.
uint8_t ChannelByte(float value) {
    // For example 0.25 gives 64 and 0.5 gives 128, while 1.0 gives 256 and is limited to 255
    // below. The rounding follows the current floating-point mode, by default to nearest with ties
    // to even.
    const float scaled = std::nearbyint(value * 256.0f);
    // Written as a negated comparison so that NaN, for which any comparison is false, also returns
    // 0. The cast below would be undefined for NaN and for negative values of -1 or less.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// The animation target of the texture animations: a stage of a fixed-function pass, else a constant register.
template <class Controller> void SetAnimationTarget(cMaterialParser& parser, cIArguments* arguments, Controller* controller) {
    // The controller receives a target type and one number: the cascade stage in a fixed-function
    // pass, otherwise the register from -targetRegister. In the fixed-function case
    // -targetRegister is left unread, so callers must run CheckForUnhandledSwitches after this
    // call to have it noticed.
    const char* const* type = arguments->SwitchArguments("targetType", 1);
    Verify(type != nullptr, "Must specify -targetType switch");
    const auto target = static_cast<tAnimatedTextureMatrixTarget>(TargetTypeEnum().ParseEnum(type[0]));
    if (parser.mFixedFunctionPass) {
        Verify(target == kFixedFunction, "Must specify fixed function target in fixed function pass");
        RequireStage(parser);
        controller->SetTargetTypeAndData(kFixedFunction, static_cast<unsigned long>(parser.mCascadeStage));
        return;
    }
    // The target type does not say which constant register to write, so outside a fixed-function
    // pass the register is mandatory. It may be an integer expression.
    const char* const* reg = arguments->SwitchArguments("targetRegister", 1);
    Verify(reg != nullptr, "Must use -targetRegister (reg) switch when destination is a constant register");
    controller->SetTargetTypeAndData(target, static_cast<unsigned long>(parser.ParseIntExpression(reg[0])));
}

// The three leading values shared by the waveform switches: -arot, -atrans, -ascale, -ascalev and
// -animAlpha.
struct tWave {
    tWaveformType waveform;
    float rate;
    float phase;
};

// Reads values[0] to values[2] without a count, so the caller must have asked SwitchArguments for
// at least three; the range or end points start at values[3]. For example "sine", "0.5", "0" gives
// waveform 2, rate 0.5 and phase 0.
tWave ParseWave(cMaterialParser& parser, const char* const* values) {
    return {static_cast<tWaveformType>(WaveformEnum().ParseEnum(values[0])), parser.ParseFloatExpression(values[1]),
            parser.ParseFloatExpression(values[2])};
}

tAnimVector2 AnimVector(const nVXNumerics::cVector2f& v) {
    return tAnimVector2(v[0], v[1]);
}

// A generated texture's size or count, checked before anything is allocated.
uint32_t TextureSize(float value) {
    // The limits are tested on the converted integer, because that is the number the texture
    // builders receive.
    const uint32_t size = TruncatingUint32(value);
    Verify(size >= 1 && size <= kMaxGeneratedTextureSize, "Bad texture size");
    return size;
}

nVXGraphic4::cColorRGB ColorRGB(const nVXNumerics::cVector3f& v) {
    nVXGraphic4::cColorRGB color;
    color.r = v[0];
    color.g = v[1];
    color.b = v[2];
    return color;
}

// Called only when mVerboseValidation is set. The line number in the log is the one in this
// helper, not that of the caller.
void LogValidation(const char* text) {
    cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__).LogSprintf("Shader validation", 4, "%s", text);
}

// Limits the count to the length of the mCurrentStages array, so loops that use it cannot index
// past the end.
uint32_t CurrentStageCount(const cMaterialParser& parser) {
    return parser.mNumCurrentStages < cMaterialParser::kNumTextureStages ? parser.mNumCurrentStages
                                                                         : cMaterialParser::kNumTextureStages;
}

// The filter commands: each current stage's texture made on the device, then `apply` with it.
template <class Apply> void ForEachStageTexture(cMaterialParser& parser, const Apply& apply) {
    // The filter commands make the same test before they parse anything; here it keeps an empty
    // stage list from passing as success with nothing applied.
    Verify(parser.mNumCurrentStages != 0, "Bad sampler reg");
    const uint32_t stages = CurrentStageCount(parser);
    for (uint32_t i = 0; i < stages; ++i) {
        const uint32_t stage = parser.mCurrentStages[i];
        // The texture is the one an earlier texture command stored for this pass and stage, which
        // is why a filter command ahead of its texture is an error.
        cITexture* texture = parser.mShaderInit->Texture(parser.mPassIndex, stage);
        Verify(texture != nullptr, "No texture has been set for the current sampler");
        // The device texture has to exist before apply runs, since ValidateFilters reads
        // DeviceTexture(0).
        texture->InitDeviceTextures();
        if (!texture->AreDeviceTexturesInitialized()) {
            if (parser.mVerboseValidation) {
                LogValidation("...failed -- could not initialize device texture\n");
            }
            // A device texture that cannot be made fails this shader instead of raising a script
            // error. Stages handled earlier in the loop keep the states already added, later ones
            // are not visited, and Acts turns false for the commands that follow.
            parser.mParseState = cMaterialParser::kShaderFailed;
            return;
        }
        apply(stage, texture);
    }
}

// The validators take both filter states together by non-const pointer and so can alter them.
// Callers therefore have to run this before AddState, even though each caller adds only one of the
// two.
void ValidateFilters(nVXGraphic4::cTextureFilterState& filter, nVXGraphic4::cTextureMipFilterState& mip,
                     cITexture* texture) {
    const nVXGraphic4::cITextureBase* device = texture->DeviceTexture(0);
    switch (texture->DeviceEnumType()) {
    case kEnum2DTexture:
    case kEnumRenderTargetTexture:
        nKJGraphic4::ValidateTextureFilterStates(&filter, &mip, device);
        break;
    case kEnumCubeTexture:
        nKJGraphic4::ValidateCubeTextureFilterStates(&filter, &mip, device);
        break;
    // For other texture kinds no validator is called and both states stay as requested.
    default:
        break;
    }
}

// Serves both the filter command and its hint form, which therefore behave alike. Values are
// minification, magnification and an optional anisotropy: "bilinear point" gives 1, 0 and 1, while
// "anisotropic bilinear 8" gives 2, 1 and 8.
void TextureFilter(cMaterialParser& parser, cIArguments* arguments) {
    if (!Acts(parser)) {
        return;
    }
    Verify(parser.mNumCurrentStages != 0, "Bad sampler reg");
    int32_t count = 0;
    const char* const* values = arguments->NonSwitchArguments(count, 2, 3);
    const auto minification = static_cast<uint8_t>(FilterEnum().ParseEnum(values[0]));
    const auto magnification = static_cast<uint8_t>(FilterEnum().ParseEnum(values[1]));
    const uint32_t anisotropy = count == 3 ? static_cast<uint32_t>(parser.ParseIntExpression(values[2])) : 1;
    // Checked before the loop, so an unknown switch is reported before device textures are created
    // or states are added.
    arguments->CheckForUnhandledSwitches();
    ForEachStageTexture(parser, [&](uint32_t stage, cITexture* texture) {
        nVXGraphic4::cTextureFilterState filter(stage);
        filter.minification = minification;
        filter.magnification = magnification;
        filter.maxAnisotropy = anisotropy;
        // This mip state has its default settings and exists only because validation needs the
        // pair. It is not added, so the command puts no mip setting of its own on the stage.
        nVXGraphic4::cTextureMipFilterState mip(stage);
        ValidateFilters(filter, mip, texture);
        parser.mShaderInit->AddState(parser.mPassIndex, filter);
    });
}

// The counterpart of TextureFilter for the mip filter, shared by the plain and hint commands.
// "linear 0.5" gives filter 2 with a level bias of 0.5; without the second value the bias is 0.
void TextureMipFilter(cMaterialParser& parser, cIArguments* arguments) {
    if (!Acts(parser)) {
        return;
    }
    Verify(parser.mNumCurrentStages != 0, "Bad sampler reg");
    int32_t count = 0;
    const char* const* values = arguments->NonSwitchArguments(count, 1, 2);
    const auto filterValue = static_cast<uint8_t>(MipFilterEnum().ParseEnum(values[0]));
    const float bias = count == 2 ? parser.ParseFloatExpression(values[1]) : 0.0f;
    arguments->CheckForUnhandledSwitches();
    ForEachStageTexture(parser, [&](uint32_t stage, cITexture* texture) {
        // Here the roles are reversed: the plain filter state is the default partner for
        // validation, and only the mip state is added.
        nVXGraphic4::cTextureFilterState filter(stage);
        nVXGraphic4::cTextureMipFilterState mip(stage);
        mip.filter = filterValue;
        mip.lodBias = bias;
        ValidateFilters(filter, mip, texture);
        parser.mShaderInit->AddState(parser.mPassIndex, mip);
    });
}

// One "source[:modifier]" operand.
uint8_t BlendOperand(const char* text) {
    // Without a colon the whole text is a source word, so "texture" gives 2. With one, the part
    // before it is looked up by length because it is not null-terminated: "texture:invert" looks
    // up the first 7 characters and returns 2 + 16 = 18.
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr) {
        return static_cast<uint8_t>(BlendSourceEnum().ParseEnum(text));
    }
    const auto source = BlendSourceEnum().ParseEnum(text, static_cast<uint32_t>(colon - text));
    // The addition acts as a bitwise combination, since source numbers stay below 16 and modifiers
    // are multiples of 16. "diffuse:alphaReplicate" gives 3 + 32 = 35. Only one modifier word
    // fits, because everything after the first colon is looked up as a single word.
    return static_cast<uint8_t>(source + SourceModifierEnum().ParseEnum(colon + 1));
}

// Fills as many entries as the text has operands and leaves the rest untouched, so the caller must
// initialise the array. The upper limit of three also keeps the writes inside it.
void BlendOperands(const char* text, uint8_t operands[3]) {
    nVXCommandParser::cArguments split;
    split.SplitIntoArguments(text, false, true);
    const int32_t count = split.NumArguments();
    Verify(count >= 1 && count <= 3, "Syntax error");
    for (int32_t i = 0; i < count; ++i) {
        operands[i] = BlendOperand(split[i]);
    }
}

// The commands accepted inside a stage block. The list is handed out as a bare pointer with no
// length, so the nullptr at the end marks where it stops.
const tCommandFactory kStageBlock[] = {
    &MakeCommand<cTextureCommand>,
    &MakeCommand<cFFTextureCoordsSourceCommand>,
    &MakeCommand<cTextureAddressingCommand>,
    &MakeCommand<cTextureFilterHintCommand>,
    &MakeCommand<cTextureFilterCommand>,
    &MakeCommand<cTextureMIPFilterHintCommand>,
    &MakeCommand<cTextureMIPFilterCommand>,
    &MakeCommand<cFFTextureMatrixCommand>,
    &MakeCommand<cTextureTransformTypeCommand>,
    &MakeCommand<cTextureBlendCommand>,
    nullptr,
};

// Holds the commands that work from the current-stage list. The stage-only ones are absent because
// they need a cascade stage, while a sampler block requires mCascadeStage to be -1. A nullptr ends
// this list too.
const tCommandFactory kSamplerBlock[] = {
    &MakeCommand<cTextureCommand>,
    &MakeCommand<cTextureAddressingCommand>,
    &MakeCommand<cTextureFilterHintCommand>,
    &MakeCommand<cTextureFilterCommand>,
    &MakeCommand<cTextureMIPFilterHintCommand>,
    &MakeCommand<cTextureMIPFilterCommand>,
    nullptr,
};

} // namespace

// Controllers.

void cRenderClipSpaceRectCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    // The one argument counted is the command word itself, so neither values nor switches are
    // accepted.
    Verify(arguments->NumArguments() == 1, "Wrong number of arguments");
    // This goes in as the pass's pre-render strategy and not through AddController, so it does not
    // join the pass's controllers.
    cKJAutoRefCount<cIShaderPreRenderStrategy> strategy(new cShaderDynamicRectPreRenderStrategy());
    parser.mShaderInit->SetPreRenderStrategy(parser.mPassIndex, strategy);
}

void cFFDepthOffsetCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    const char* const* value = arguments->NonSwitchArguments(1);
    arguments->CheckForUnhandledSwitches();
    cKJAutoRefCount<cIFFDepthOffset> controller(new cFFDepthOffset());
    controller->SetDepthOffset(parser.ParseIntExpression(value[0]));
    Add(parser, controller);
}

void cNonStandardLightCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    const char* const* values = arguments->NonSwitchArguments(2);
    arguments->CheckForUnhandledSwitches();
    cKJAutoRefCount<cIApplyNonStandardLightState> controller(new cApplyNonStandardLightState());
    controller->SetLightType(static_cast<unsigned>(LightTypeEnum().ParseEnum(values[0])),
                             parser.ParseUintExpression(values[1]));
    Add(parser, controller);
}

void cTextureTileAnimationCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    const char* const* speed = arguments->NonSwitchArguments(1);
    cKJAutoRefCount<cIAnimatedTiledTexture> controller(new cAnimatedTiledTexture());
    // Reads the target switches first; the flip speed is a plain value and -tiles is optional.
    // When -tiles is missing, SetTiles is not called and the controller keeps what it was
    // constructed with.
    SetAnimationTarget(parser, arguments, controller.operator->());
    controller->SetFlipSpeed(parser.ParseFloatExpression(speed[0]));
    if (const char* const* tiles = arguments->SwitchArguments("tiles", 1)) {
        const nVXNumerics::cVector2f v = parser.ParseVector2Expression(tiles[0], 2);
        controller->SetTiles(SaturatingInt32(v[0]), SaturatingInt32(v[1]));
    }
    // A switch counts as handled once it has been asked for, so this check must follow the last
    // SwitchArguments call. Moved up, it would reject -tiles.
    arguments->CheckForUnhandledSwitches();
    Add(parser, controller);
}

void cTextureMatrixAnimationCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    NoArguments(arguments);
    cKJAutoRefCount<cIAnimatedTextureMatrix> controller(new cAnimatedTextureMatrix());
    SetAnimationTarget(parser, arguments, controller.operator->());
    // Rotation, translation, scale and origin are independent, so one command may animate several
    // at once, each with its own waveform. The fourth value of -arot is a pair holding the two
    // ends of the rotation range.
    if (const char* const* v = arguments->SwitchArguments("arot", 4)) {
        const tWave wave = ParseWave(parser, v);
        const nVXNumerics::cVector2f range = parser.ParseVector2Expression(v[3], 2);
        controller->SetRotation(wave.rate, wave.phase, range[0], range[1], wave.waveform);
    }
    // Takes five values where -arot takes four, because each end of a translation is itself a
    // two-component vector.
    if (const char* const* v = arguments->SwitchArguments("atrans", 5)) {
        const tWave wave = ParseWave(parser, v);
        controller->SetTranslation(wave.rate, wave.phase, AnimVector(parser.ParseVector2Expression(v[3], 2)),
                                   AnimVector(parser.ParseVector2Expression(v[4], 2)), wave.waveform);
    }
    if (const char* const* v = arguments->SwitchArguments("ascale", 4)) {
        const tWave wave = ParseWave(parser, v);
        const nVXNumerics::cVector2f range = parser.ParseVector2Expression(v[3], 2);
        // A uniform scale: each end of the range is used for both axes, so a range of 1 and 2 runs
        // from (1, 1) to (2, 2).
        controller->SetScale(wave.rate, wave.phase, tAnimVector2(range[0], range[0]), tAnimVector2(range[1], range[1]),
                             wave.waveform);
    }
    // Gives each axis its own range but calls the same setter as -ascale. If a script has both
    // switches, this call comes second.
    if (const char* const* v = arguments->SwitchArguments("ascalev", 5)) {
        const tWave wave = ParseWave(parser, v);
        controller->SetScale(wave.rate, wave.phase, AnimVector(parser.ParseVector2Expression(v[3], 2)),
                             AnimVector(parser.ParseVector2Expression(v[4], 2)), wave.waveform);
    }
    if (const char* const* v = arguments->SwitchArguments("aorigin", 1)) {
        controller->SetOrigin(AnimVector(parser.ParseVector2Expression(v[0], 2)));
    }
    arguments->CheckForUnhandledSwitches();
    Add(parser, controller);
}

void cFFIdentityModelTransformCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    Verify(arguments->NumArguments() == 1, "Wrong number of arguments");
    RequireFixedFunction(parser);
    cKJAutoRefCount<cIFFApplyTransforms> transforms;
    // Looks up the transform controller already on the pass and switches it off. None is created,
    // so on a pass without such a controller the command has no effect.
    if (parser.mShaderInit->QIController(parser.mPassIndex, cIFFApplyTransforms::kIID, transforms.AsPPVoidParam())) {
        transforms->SetEnabled(false);
    }
}

void cFFScaleModelTransformCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    const char* const* value = arguments->NonSwitchArguments(1);
    arguments->CheckForUnhandledSwitches();
    RequireFixedFunction(parser);
    cKJAutoRefCount<cIAttributeFFScaleModelToViewTransform> controller(new cAttributeFFScaleModelToViewTransform());
    // The scale goes in with its attribute offset, not as a bare number, so FloatParam is used
    // here instead of ParseFloatExpression.
    controller->SetScale(FloatParam(parser, value[0]));
    Add(parser, controller);
}

void cFFLightingCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    NoArguments(arguments);
    // Switches left out keep the defaults of this state object. The decisions below use the
    // resulting state.lighting, not whether -enable was given.
    nVXGraphic4::cFFLightingState state;
    if (const char* const* v = arguments->SwitchArguments("enable", 1)) {
        state.lighting = parser.ParseBoolExpression(v[0]);
    }
    if (const char* const* v = arguments->SwitchArguments("localViewer", 1)) {
        state.localViewer = parser.ParseBoolExpression(v[0]);
    }
    if (const char* const* v = arguments->SwitchArguments("normalizeNormals", 1)) {
        state.normalizeNormals = parser.ParseBoolExpression(v[0]);
    }
    arguments->CheckForUnhandledSwitches();
    // Only enabled lighting needs a fixed-function pass, so "-enable" with a false value is
    // accepted in any pass. The test comes before AddState, so a rejected command leaves no state
    // behind.
    if (state.lighting) {
        RequireFixedFunction(parser);
    }
    parser.mShaderInit->AddState(parser.mPassIndex, state);
    // The controller that applies the lights is added only when lighting is on; otherwise the pass
    // gets just the state.
    if (state.lighting) {
        cKJAutoRefCount<cIApplyFFLightStates> lights(new cApplyFFLightStates());
        Add(parser, lights);
    }
}

void cFFMatCoefCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    NoArguments(arguments);
    RequireFixedFunction(parser);
    cKJAutoRefCount<cIAttributeFFMaterial> controller(new cAttributeFFMaterial());
    using tColorSetter = void (cIAttributeFFMaterial::*)(const cVector3Param&, const cFloatParam&);
    using tAlphaSetter = void (cIAttributeFFMaterial::*)(const cFloatParam&);
    // One row per material term: its colour switch, its alpha switch and the two setters as member
    // pointers, so that a single loop serves every term. A new term needs only a new row.
    struct tTerm {
        const char* color;
        const char* alpha;
        tColorSetter setColor;
        tAlphaSetter setAlpha;
    };
    const tTerm kTerms[] = {
        {"amb", "ambAlpha", &cIAttributeFFMaterial::SetAmbient, &cIAttributeFFMaterial::SetAmbientAlpha},
        {"diff", "diffAlpha", &cIAttributeFFMaterial::SetDiffuse, &cIAttributeFFMaterial::SetDiffuseAlpha},
        {"spec", "specAlpha", &cIAttributeFFMaterial::SetSpecular, &cIAttributeFFMaterial::SetSpecularAlpha},
        {"emit", "emitAlpha", &cIAttributeFFMaterial::SetEmission, &cIAttributeFFMaterial::SetEmissionAlpha},
    };
    // For each term the colour comes first, because its setter also passes an alpha. A separate
    // alpha switch is applied afterwards and so has the last word: -diff followed by -diffAlpha
    // ends with the alpha from -diffAlpha. Terms not named in the script are not set.
    for (const tTerm& term : kTerms) {
        if (const char* const* v = arguments->SwitchArguments(term.color, 1)) {
            cVector3Param color;
            cFloatParam alpha;
            ColorParams(parser, v[0], color, alpha);
            (controller.operator->()->*term.setColor)(color, alpha);
        }
        if (const char* const* v = arguments->SwitchArguments(term.alpha, 1)) {
            (controller.operator->()->*term.setAlpha)(FloatParam(parser, v[0]));
        }
    }
    if (const char* const* v = arguments->SwitchArguments("specPow", 1)) {
        controller->SetSpecularPower(FloatParam(parser, v[0]));
    }
    if (const char* const* v = arguments->SwitchArguments("applyShapeColor", 1)) {
        controller->SetShapeColorBinding(parser.ParseIntExpression(v[0]));
    }
    arguments->CheckForUnhandledSwitches();
    Add(parser, controller);
}

void cForceDepthTestFailConditionCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    Verify(arguments->NumNonSwitchArguments() == 1, "Wrong number of non-switch arguments");
    // Exactly one switch is required, and the lookup below expects it to be -else.
    Verify(arguments->NumSwitchArguments() == 1, "Wrong number of switch arguments");
    const char* const* condition = arguments->NonSwitchArguments(1);
    const char* const* function = arguments->SwitchArguments("else", 1);
    // Must stay ahead of the use of function[0]. If the single switch is not -else, function is
    // null, and this check reports the unread switch first.
    arguments->CheckForUnhandledSwitches();
    cKJAutoRefCount<cIApplyForceDepthTestFailCondition> controller(new cApplyForceDepthTestFailCondition());
    // For example "renderableIsNotTargetBounded -else acceptIfLessOrEqual" sets condition 1 here
    // and depth function 3 on the next line.
    controller->SetForceDepthTestFailCondition(static_cast<unsigned>(DepthFailConditionEnum().ParseEnum(condition[0])));
    controller->SetDepthTestFunction(static_cast<unsigned>(DepthFunctionEnum().ParseEnum(function[0])));
    Add(parser, controller);
}

void cApplyStencilStateForOverlappingReflectionsCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    Verify(arguments->NumNonSwitchArguments() == 0, "Wrong number of non-switch arguments");
    Verify(arguments->NumSwitchArguments() == 0, "Wrong number of switch arguments");
    cKJAutoRefCount<cIApplyStencilStateForOverlappingReflections> controller(
        new cApplyStencilStateForOverlappingReflections());
    Add(parser, controller);
}

void cColorScalarCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    int32_t count = 0;
    // The command has three forms, tried in order: an animated alpha, the radiance of a light, and
    // a plain colour. The first two add their own controller and return, so a switch belonging to
    // another form stays unread and falls to CheckForUnhandledSwitches.
    if (const char* const* v = arguments->SwitchArguments("animAlpha", 4)) {
        const tWave wave = ParseWave(parser, v);
        const nVXNumerics::cVector2f range = parser.ParseVector2Expression(v[3], 2);
        cKJAutoRefCount<cIAnimColorScalarAlpha> controller(new cAnimColorScalarAlpha());
        controller->SetAnim(wave.rate, wave.phase, range[0], range[1], wave.waveform);
        const char* const* color = arguments->NonSwitchArguments(count, 0, 1);
        // The colour is optional in this form. Without it SetColor is not called and only the
        // alpha animation is configured.
        if (count == 1) {
            // Alpha, red, green, blue.
            const nVXNumerics::cVector4f argb = parser.ParseRGBAExpressionAsARGB(color[0]);
            nVXGraphic4::cColorARGBPacked packed;
            // The parse puts alpha first, so the indices are shifted by one against red, green,
            // blue. Components 1, 0.5, 0.25 and 0 become a = 255, r = 128, g = 64 and b = 0.
            packed.a = ChannelByte(argb[0]);
            packed.r = ChannelByte(argb[1]);
            packed.g = ChannelByte(argb[2]);
            packed.b = ChannelByte(argb[3]);
            controller->SetColor(packed);
        }
        arguments->CheckForUnhandledSwitches();
        Add(parser, controller);
        return;
    }
    if (const char* const* v = arguments->SwitchArguments("lightRadiance", 3)) {
        Verify(arguments->NumNonSwitchArguments() == 0, "Syntax error");
        const int32_t type = LightTypeEnum().ParseEnum(v[0]);
        // Only light types 0 to 3 are accepted in this form. Testing the signed value before the
        // cast keeps a negative number from turning into a large unsigned one.
        Verify(type >= 0 && type <= 3, "Requires a standard light type");
        const nVXNumerics::cVector4f argb = parser.ParseRGBAExpressionAsARGB(v[2]);
        cKJAutoRefCount<cIApplyColorScalarRadiance> controller(new cApplyColorScalarRadiance());
        // Only red, green and blue, at indices 1 to 3, are passed on; the alpha at index 0 is
        // dropped.
        controller->SetLightAsColorScalarState(static_cast<unsigned>(type), parser.ParseUintExpression(v[1]),
                                               ColorRGB(nVXNumerics::cVector3f(argb[1], argb[2], argb[3])));
        arguments->CheckForUnhandledSwitches();
        Add(parser, controller);
        return;
    }
    const char* const* values = arguments->NonSwitchArguments(count, 1, 2);
    cKJAutoRefCount<cIAttributeColorScalar> controller(new cAttributeColorScalar());
    cVector3Param color;
    cFloatParam alpha;
    ColorParams(parser, values[0], color, alpha);
    controller->SetColorAlpha(color, alpha);
    // A second value replaces the alpha that came with the colour, so it has to be set after
    // SetColorAlpha.
    if (count == 2) {
        controller->SetAlpha(FloatParam(parser, values[1]));
    }
    if (const char* const* v = arguments->SwitchArguments("applyShapeColor", 1)) {
        controller->SetShapeColorBinding(parser.ParseIntExpression(v[0]));
    }
    if (const char* const* v = arguments->SwitchArguments("applyTextureLightColor", 2)) {
        controller->SetTextureLightColorBinding(parser.ParseIntExpression(v[0]), parser.ParseIntExpression(v[1]));
    }
    arguments->CheckForUnhandledSwitches();
    Add(parser, controller);
}

void cOutVertexFormatCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    int32_t count = 0;
    const char* const* values = arguments->NonSwitchArguments(count, 2, 3);
    arguments->CheckForUnhandledSwitches();
    // Each command appends one element, so the order of the commands in the script is the order of
    // the format. "vector2f texcoord 1" gives data type 1 and element index 1; without the third
    // value the index is 0.
    cMaterialParser::cOutputVertexFormatElem element;
    element.dataType = static_cast<nVXGraphic4::cVertexElement::tDataType>(ElementTypeEnum().ParseEnum(values[0]));
    // Several usage numbers exceed the signed 32-bit range. The table stores them as int32_t, and
    // this cast restores the same 32 bits.
    element.elementID = static_cast<uint32_t>(UsageEnum().ParseEnum(values[1]));
    element.elementIndex = count == 3 ? static_cast<uint8_t>(parser.ParseIntExpression(values[2])) : 0;
    parser.mOutputVertexFormat.push_back(element);
}

// "stage" and "sampler"

const tCommandFactory* cStageCommand::SubCommands() const {
    return kStageBlock;
}

void cStageCommand::Execute(cIArguments* arguments) {
    // The block is opened before the state test, so that the nested commands and the block's end
    // have a block to belong to even when this command does nothing else.
    mState->StartBlock(this);
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    Verify(arguments->NumArguments() == 1, "Wrong number of arguments");
    Verify(!parser.mInStage, "Nested stage block");
    // A pass uses either the stage cascade or a pixel program. The sampler command holds the other
    // half of this rule by requiring a program and no cascade stage.
    Verify(!parser.mHasPixelProgram, "Cannot use texture stage state cascade with a pixel program");
    parser.mInStage = true;
    // Stages are numbered by their order in the script and carry no number of their own: starting
    // from -1, the first block becomes stage 0 and the second stage 1.
    parser.mCascadeStage += 1;
    parser.mNumCurrentStages = 1;
    // The cascade stage also becomes the only current stage, which lets the texture and filter
    // commands work the same way in stage and sampler blocks.
    parser.mCurrentStages[0] = static_cast<uint32_t>(parser.mCascadeStage);
}

void cStageCommand::OnEndBlock() {
    // mCascadeStage is kept, so the next stage block takes the next number. Clearing the count
    // below makes texture and filter commands outside a block fail with "Bad sampler reg".
    mState->mInStage = false;
    mState->mNumCurrentStages = 0;
}

const tCommandFactory* cSamplerCommand::SubCommands() const {
    return kSamplerBlock;
}

void cSamplerCommand::Execute(cIArguments* arguments) {
    mState->StartBlock(this);
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    const char* const* name = arguments->NonSwitchArguments(1);
    arguments->CheckForUnhandledSwitches();
    Verify(!parser.mInSampler, "Nested sampler block");
    Verify(parser.mHasPixelProgram, "No pixel program defined");
    // Once a stage block has advanced mCascadeStage it no longer equals -1, so a sampler block
    // after it is refused.
    Verify(parser.mCascadeStage == -1, "Cannot mix sampler definitions with texture stage state cascade");
    parser.mInSampler = true;
    // The count stays zero until the stage numbers below have passed their checks, so a failure
    // part way leaves no half-filled list in use.
    parser.mNumCurrentStages = 0;
    nVXGraphic4::cSamplerInput input;
    // The name is first looked up among the pixel program's inputs. Only if that finds nothing is
    // it read as a number.
    if (parser.mPixelProgramInputs != nullptr) {
        input = parser.mPixelProgramInputs->SamplerInput(name[0]);
    }
    if (input.name != nullptr && input.stageCount != 0) {
        // The current-stage list has sixteen places.
        Verify(input.stageCount <= cMaterialParser::kNumTextureStages, "Bad sampler #");
        // One input may cover several stages. If it maps to stages 2 and 5, both become current,
        // and a single texture or filter command in the block applies to both.
        for (uint32_t i = 0; i < input.stageCount; ++i) {
            Verify(input.stages[i] < cMaterialParser::kNumTextureStages, "Bad sampler #");
            parser.mCurrentStages[i] = input.stages[i];
        }
        parser.mNumCurrentStages = input.stageCount;
    } else {
        // The text is taken as an unsigned expression, so "3" selects stage 3 and only the upper
        // bound needs testing.
        const uint32_t stage = parser.ParseUintExpression(name[0]);
        Verify(stage < cMaterialParser::kNumTextureStages, "Bad sampler #");
        parser.mCurrentStages[0] = stage;
        parser.mNumCurrentStages = 1;
    }
}

void cSamplerCommand::OnEndBlock() {
    // Leaves the current-stage list empty, as the end of a stage block does, so the next block
    // starts from nothing.
    mState->mInSampler = false;
    mState->mNumCurrentStages = 0;
}

// "texture"

void cTextureCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    const char* const* given = arguments->NonSwitchArguments(1);
    cKJString name;
    // Only names from a definition group other than zero and the default are relocated. All later
    // lookups and registrations use the resulting name, so this must come first.
    if (parser.mDefinitionGroup != 0 && parser.mDefinitionGroup != kDefaultGroup) {
        nKJSceneGraph::RelocateName(name, given[0], parser.mDefinitionGroup, nullptr);
    } else {
        name = cKJString(given[0]);
    }
    static const char* const kSwitches[] = {"noise", "rampH", "rampV", "mipTest", "normalizationCubeMap",
                                            "alphaFalloffCubeMap", "colorBufferIndex"};
    int32_t present = 0;
    for (const char* s : kSwitches) {
        present += arguments->HasSwitch(s) ? 1 : 0;
    }
    // -colorBufferIndex is in the list as well, so it cannot be combined with a switch that
    // generates a texture.
    Verify(present <= 1, "Conflicting switches");
    Verify(parser.mNumCurrentStages != 0, "Bad sampler reg");
    cITextureManager* textures = nKJSceneGraph::TextureManager();
    Verify(textures != nullptr, "No texture manager");

    bool density = false;
    uint32_t densityWidth = 0;
    uint32_t densityHeight = 0;
    // Density mode applies only to names that are already registered. The texture must also be 2D
    // with its device textures initialised, because the size is read from the device texture;
    // otherwise the original name is kept.
    if (parser.mRenderShaderContext.ViewerRenderType() == kTextureDensityViewer &&
        textures->HasRegisteredTextureByName(name.ToChar())) {
        cITexture* existing = textures->TextureFromHandle(textures->HandleForTexture(name.ToChar()));
        const nVXGraphic4::cITextureBase* device =
            existing != nullptr && existing->DeviceEnumType() == kEnum2DTexture && existing->AreDeviceTexturesInitialized()
                ? existing->DeviceTexture(0)
                : nullptr;
        if (device != nullptr) {
            density = true;
            densityWidth = static_cast<uint32_t>(device->Width(0));
            densityHeight = static_cast<uint32_t>(device->Height(0));
            // The name depends on the size alone: a 512 by 256 texture becomes
            // "texDensity_512_256", and all textures of that size share one generated replacement.
            // The longest result is 11 + 10 + 1 + 10 characters plus the terminator, 33 bytes in
            // all.
            char text[64];
            std::snprintf(text, sizeof text, "texDensity_%u_%u", densityWidth, densityHeight);
            name = cKJString(text);
        }
    }

    // Every switch is read (and so handled) whether or not its texture is made.
    const char* const* noise = arguments->SwitchArguments("noise", 3);
    const char* const* rampH = arguments->SwitchArguments("rampH", 3);
    const char* const* rampV = arguments->SwitchArguments("rampV", 3);
    const char* const* mipTest = arguments->SwitchArguments("mipTest", 1);
    const char* const* normalization = arguments->SwitchArguments("normalizationCubeMap", 1);
    const char* const* falloff = arguments->SwitchArguments("alphaFalloffCubeMap", 4);
    // A name already registered is reused and the generating switches then have no effect. If the
    // name is unknown and no such switch was given, out stays null and the handle lookup further
    // down receives the name as it is.
    if (!textures->HasRegisteredTextureByName(name.ToChar())) {
        cITexture* out = nullptr;
        // Tested ahead of the switches, so in density mode the replacement texture is built even
        // if the script asked for another kind.
        if (density) {
            nKJSceneGraph::BuildMIPMapTestTexture(TextureSize(static_cast<float>(densityWidth)),
                                                  TextureSize(static_cast<float>(densityHeight)), 240.0f, 60.0f, &out);
        } else if (const char* const* v = noise) {
            const nVXNumerics::cVector2f size = parser.ParseVector2Expression(v[0], 2);
            const uint32_t width = TextureSize(size[0]);
            const uint32_t height = TextureSize(size[1]);
            // The seed goes through the same check as the sizes, so it too must lie between 1 and
            // kMaxGeneratedTextureSize.
            const uint32_t seed = TextureSize(parser.ParseFloatExpression(v[1]));
            const nVXNumerics::cVector2f period = parser.ParseVector2Expression(v[2], 2);
            nKJSceneGraph::BuildPerlinNoiseTexture(width, height, seed, period[0], period[1], &out);
        } else if (const char* const* v = rampH != nullptr ? rampH : rampV) {
            // Both ramps take a size, a start colour and an end colour and differ only in the
            // builder called. The conflict check above ensures that at most one of them is
            // present.
            const nVXNumerics::cVector2f size = parser.ParseVector2Expression(v[0], 2);
            const uint32_t width = TextureSize(size[0]);
            const uint32_t height = TextureSize(size[1]);
            const nVXGraphic4::cColorRGB start = ColorRGB(parser.ParseVector3Expression(v[1], 3));
            const nVXGraphic4::cColorRGB end = ColorRGB(parser.ParseVector3Expression(v[2], 3));
            if (rampH != nullptr) {
                nKJSceneGraph::BuildRampRightTexture(width, height, start, end, &out);
            } else {
                nKJSceneGraph::BuildRampUpTexture(width, height, start, end, &out);
            }
        } else if (const char* const* v = mipTest) {
            const nVXNumerics::cVector2f size = parser.ParseVector2Expression(v[0], 2);
            const uint32_t width = TextureSize(size[0]);
            nKJSceneGraph::BuildMIPMapTestTexture(width, TextureSize(size[1]), &out);
        } else if (const char* const* v = normalization) {
            nKJSceneGraph::BuildNormalizationCubeMapTexture(TextureSize(parser.ParseFloatExpression(v[0])), &out);
        } else if (const char* const* v = falloff) {
            const uint32_t size = TextureSize(parser.ParseFloatExpression(v[0]));
            const nVXNumerics::cVector3f direction = parser.ParseVector3Expression(v[1], 3);
            const nVXNumerics::cVector2f range = parser.ParseVector2Expression(v[2], 2);
            const int32_t exponent = SaturatingInt32(parser.ParseFloatExpression(v[3]));
            // The script gives the direction before the range, while the builder takes the range
            // first. Keep the two orders apart when changing either.
            nKJSceneGraph::BuildAlphaFalloffCubeMapTexture(size, range, direction, exponent, &out);
        }
        if (out != nullptr) {
            // The smart pointer takes hold of the texture before the reference received from the
            // builder is released, so the count does not reach zero in between. The texture is
            // still held while it is being registered.
            cKJAutoRefCount<cITexture> made(out);
            out->Release();
            textures->RegisterTexture(made, name.ToChar(), kGeneratedTextureFlags);
        }
    }
    uint32_t colorBuffer = 0;
    if (const char* const* v = arguments->SwitchArguments("colorBufferIndex", 1)) {
        colorBuffer = static_cast<uint32_t>(parser.ParseIntExpression(v[0]));
    }
    arguments->CheckForUnhandledSwitches();

    // Looked up after any registration, so a texture generated above is found by name in the same
    // way as any other.
    cITexture* texture = textures->TextureFromHandle(textures->HandleForTexture(name.ToChar()));
    nVXGraphic4::cTextureFilterState filter;
    nVXGraphic4::cTextureMipFilterState mip;
    // The initial filter states come from the texture manager's information about this texture and
    // are added to every stage below.
    textures->TextureFilterInfo(&filter, &mip, texture);
    const uint32_t stages = CurrentStageCount(parser);
    for (uint32_t i = 0; i < stages; ++i) {
        const uint32_t stage = parser.mCurrentStages[i];
        // A stage accepts one texture per pass. A second texture command in the same block, or
        // another block that reaches the same stage, is an error.
        Verify(parser.mShaderInit->Texture(parser.mPassIndex, stage) == nullptr,
               "A texture was already set for this sampler");
        // The same two state objects serve all the stages; only the sampler number has to change
        // before each AddState.
        filter.sampler = stage;
        mip.sampler = stage;
        parser.mShaderInit->AddState(parser.mPassIndex, filter);
        parser.mShaderInit->AddState(parser.mPassIndex, mip);
        // The shader is given the texture's name and not the pointer looked up above, together
        // with the colour buffer index, which is 0 unless the switch set it.
        parser.mShaderInit->SetTexture(parser.mPassIndex, stage, name.ToChar(), colorBuffer);
    }
}

void cFFTextureCoordsSourceCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    const char* const* value = arguments->NonSwitchArguments(1);
    arguments->CheckForUnhandledSwitches();
    RequireFixedFunction(parser);
    RequireStage(parser);
    // The choices "0" to "3" are words in the table, not expressions, so "4" or "1+1" is not
    // accepted. The generated sources start at 256, apart from those plain numbers: "fromNormal"
    // gives 256.
    const nVXGraphic4::cFFTextureCoordsSourceState state(static_cast<uint32_t>(parser.mCascadeStage),
                                                         static_cast<uint32_t>(CoordSourceEnum().ParseEnum(value[0])));
    parser.mShaderInit->AddState(parser.mPassIndex, state);
}

void cTextureFilterHintCommand::Execute(cIArguments* arguments) {
    TextureFilter(*mState, arguments);
}

void cTextureFilterCommand::Execute(cIArguments* arguments) {
    TextureFilter(*mState, arguments);
}

void cTextureMIPFilterHintCommand::Execute(cIArguments* arguments) {
    TextureMipFilter(*mState, arguments);
}

void cTextureMIPFilterCommand::Execute(cIArguments* arguments) {
    TextureMipFilter(*mState, arguments);
}

void cFFTextureMatrixCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    NoArguments(arguments);
    RequireFixedFunction(parser);
    RequireStage(parser);
    cKJAutoRefCount<cIAttributeFFTextureMatrix> controller(new cAttributeFFTextureMatrix());
    controller->SetStage(static_cast<unsigned long>(parser.mCascadeStage));
    static const char* const kSources[] = {"cameraToGlobal", "orientCameraToGlobal", "orientToCamera", "cameraToClip"};
    unsigned source = 0;
    for (unsigned i = 0; i < 4; ++i) {
        // The switch is queried before source is tested, so every named source counts as handled
        // even after one has been chosen. The first match in table order wins, whatever the
        // script's order; "orientToCamera" gives 3, and no match leaves 0.
        if (arguments->SwitchNoArguments(kSources[i]) && source == 0) {
            source = i + 1;
        }
    }
    controller->SetSourceTransform(source);
    if (const char* const* v = arguments->SwitchArguments("order", 1)) {
        const size_t length = std::strlen(v[0]);
        Verify(length != 0, "Must specify at least one component");
        Verify(length <= 4, "Too many reordering components");
        // One hexadecimal digit per output component, the first in the highest digit, with x, y,
        // z, w as 0 to 3; the start value keeps the usual order. Letters replace digits from the
        // left and missing ones keep their place: "zyx" gives 0x2103, with w still last.
        unsigned short order = 0x0123;
        for (size_t i = 0; i < length; ++i) {
            const char c = v[0][i];
            unsigned component = 0;
            switch (c) {
            case 'x': component = 0; break;
            case 'y': component = 1; break;
            case 'z': component = 2; break;
            case 'w': component = 3; break;
            default: nVXCommandParser::ThrowFormatted("Illegal component '%c'", c);
            }
            // Gives shifts of 12, 8, 4 and 0. The limit of four letters keeps this unsigned
            // subtraction from wrapping.
            const unsigned shift = 12 - 4 * static_cast<unsigned>(i);
            order = static_cast<unsigned short>((order & ~(0xFu << shift)) | (component << shift));
        }
        controller->SetSourceComponentOrder(order);
    }
    if (arguments->SwitchNoArguments("invert")) {
        controller->SetInverse(true);
    }
    if (const char* const* v = arguments->SwitchArguments("origin", 1)) {
        controller->SetOrigin(Vector2Param(parser, v[0]));
    }
    if (const char* const* v = arguments->SwitchArguments("trans", 1)) {
        controller->SetTranslation(Vector2Param(parser, v[0]));
    }
    if (const char* const* v = arguments->SwitchArguments("rot", 1)) {
        // A plain -rot is a rotation about the z axis through the same setter as -rot3. If both
        // are given, -rot3 is applied second.
        controller->SetRot3(FloatParam(parser, v[0]), cVector3Param(tParamVector3(0.0f, 0.0f, 1.0f)));
    }
    if (const char* const* v = arguments->SwitchArguments("rot3", 2)) {
        controller->SetRot3(FloatParam(parser, v[0]), Vector3Param(parser, v[1]));
    }
    if (const char* const* v = arguments->SwitchArguments("scale", 1)) {
        controller->SetScale(FloatParam(parser, v[0]));
    }
    if (const char* const* v = arguments->SwitchArguments("scalev", 1)) {
        controller->SetScalev(Vector2Param(parser, v[0]));
    }
    arguments->CheckForUnhandledSwitches();
    Add(parser, controller);
}

void cTextureTransformTypeCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    int32_t count = 0;
    const char* const* values = arguments->NonSwitchArguments(count, 1, 2);
    arguments->CheckForUnhandledSwitches();
    RequireStage(parser);
    nVXGraphic4::cFFTextureTransformTypeState state(static_cast<uint32_t>(parser.mCascadeStage));
    // The word is parsed in every pass, so a misspelt one is an error even where the count is not
    // used.
    const auto coordinates = static_cast<uint8_t>(CoordCountEnum().ParseEnum(values[0]));
    // Outside a fixed-function pass the count is 0, the same number as "disable", whatever the
    // script says. The projection flag is kept in both cases: "vector3 homogeneous" gives 3 and 1
    // in a fixed-function pass, 0 and 1 elsewhere.
    state.count = parser.mFixedFunctionPass ? coordinates : 0;
    state.projected = count == 2 ? static_cast<uint8_t>(ProjectionEnum().ParseEnum(values[1])) : 0;
    parser.mShaderInit->AddState(parser.mPassIndex, state);
}

void cTextureBlendCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    int32_t count = 0;
    const char* const* values = arguments->NonSwitchArguments(count, 4, 5);
    arguments->CheckForUnhandledSwitches();
    RequireStage(parser);
    nVXGraphic4::cTextureBlendState state(static_cast<uint32_t>(parser.mCascadeStage));
    state.colorOp = static_cast<uint8_t>(BlendOperationEnum().ParseEnum(values[0]));
    // Operands the script leaves out stay 0, the number of outRegister. The alpha operands below
    // start the same way.
    uint8_t color[3] = {0, 0, 0};
    BlendOperands(values[1], color);
    state.alphaOp = static_cast<uint8_t>(BlendOperationEnum().ParseEnum(values[2]));
    uint8_t alpha[3] = {0, 0, 0};
    BlendOperands(values[3], alpha);
    // The third operand goes to argument 0, not to an argument 3. With the operation multiply and
    // the operands texture and diffuse, colorOp is 3, colorArg1 is 2, colorArg2 is 3 and colorArg0
    // stays 0.
    state.colorArg1 = color[0];
    state.colorArg2 = color[1];
    state.colorArg0 = color[2];
    state.alphaArg1 = alpha[0];
    state.alphaArg2 = alpha[1];
    state.alphaArg0 = alpha[2];
    state.resultArg = 0;
    if (count == 5) {
        const uint8_t result = BlendOperand(values[4]);
        // Only outRegister (0) and tempRegister (1) can receive the result. A modifier adds at
        // least 16, so "tempRegister:invert" gives 17 and is refused by the same test.
        Verify(result == 0 || result == 1, "Bad output register");
        state.resultArg = result;
    }
    parser.mShaderInit->AddState(parser.mPassIndex, state);
}

} // namespace nVXSceneGraph::nMaterialScript
