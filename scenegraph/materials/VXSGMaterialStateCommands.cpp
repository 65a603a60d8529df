/*
 * Turns the render-state commands of a material script into state objects and hands them to the
 * shader being built. Each Execute first asks Acts whether the parse state allows building, then
 * fills a local state from its arguments, using the keyword tables for words and the parser's
 * expression methods for numbers and booleans, and passes it to AddState. AddState picks the
 * target: the whole shader in a default-state block, the current pass in a shader block. The
 * commands share the parser behind mState, and texture addressing also depends on the stages
 * currently selected there.
 */
#include "scenegraph/materials/VXSGMaterialStateCommands.h"

#include <cstdint>
#include <cstring>

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "cmdparser/VXCommandParserError.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "scenegraph/materials/VXSGShaderInit.h"

namespace nVXSceneGraph::nMaterialScript {

namespace {

using nVXCommandParser::cEnumParseInfo;
using nVXCommandParser::cError;
using nVXCommandParser::cIArguments;
using nVXCommandParser::cParseEnum;
using nVXCommandParser::Verify;

// The enumerations, each built once on first use.
const cParseEnum& CullModeEnum() {
    // Static like kEnum, so the table lives as long as the parser built from it. The entry with
    // the null name closes the list, so new keywords go before it.
    static const cEnumParseInfo kTable[] = {
        {"none", 0}, {"cullClockwise", 1}, {"cullCounterClockwise", 2}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

const cParseEnum& FillModeEnum() {
    static const cEnumParseInfo kTable[] = {{"wireframe", 0}, {"solid", 1}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

const cParseEnum& ShadingModeEnum() {
    static const cEnumParseInfo kTable[] = {{"flat", 0}, {"interpolate", 1}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// Named because cAlphaBlendCommand compares the parsed sides with them to decide which factor
// belongs to which side.
constexpr int32_t kSourceSide = 0;
constexpr int32_t kDestinationSide = 1;

const cParseEnum& BlendSideEnum() {
    static const cEnumParseInfo kTable[] = {
        {"srcFactor", kSourceSide}, {"dstFactor", kDestinationSide}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// One table serves both sides of a blend; nothing here ties a factor to the source or the
// destination.
const cParseEnum& BlendFactorEnum() {
    static const cEnumParseInfo kTable[] = {
        {"zero", 0},      {"one", 1},          {"srcColor", 2},          {"invSrcColor", 3},
        {"srcAlpha", 4},  {"invSrcAlpha", 5},  {"destAlpha", 6},         {"invDestAlpha", 7},
        {"destColor", 8}, {"invDestColor", 9}, {"srcAlphaSaturate", 10}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// The keyword table below skips 2, because reverse subtraction has no word of its own:
// cAlphaBlendCommand selects it when "sub" is written with the destination term first.
constexpr int32_t kBlendSubtract = 1;
constexpr uint8_t kBlendReverseSubtract = 2;

const cParseEnum& BlendOperationEnum() {
    static const cEnumParseInfo kTable[] = {
        {"add", 0}, {"sub", kBlendSubtract}, {"min", 3}, {"max", 4}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// Shared by the alpha test, depth test and stencil functions. The values combine as bits, less 1,
// equal 2 and greater 4, so acceptIfLessOrEqual is 1 + 2 = 3, acceptIfNotEqual is 1 + 4 = 5 and
// accept is 7.
const cParseEnum& ComparisonEnum() {
    static const cEnumParseInfo kTable[] = {{"reject", 0},
                                            {"acceptIfLess", 1},
                                            {"acceptIfEqual", 2},
                                            {"acceptIfLessOrEqual", 3},
                                            {"acceptIfGreater", 4},
                                            {"acceptIfNotEqual", 5},
                                            {"acceptIfGreaterOrEqual", 6},
                                            {"accept", 7},
                                            {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// The value 0, noWrite, is also what cStencilOperationCommand uses for an outcome the script
// leaves out.
const cParseEnum& StencilOperationEnum() {
    static const cEnumParseInfo kTable[] = {
        {"noWrite", 0},           {"writeZero", 1},         {"writeRef", 2},
        {"incrementSaturate", 3}, {"decrementSaturate", 4}, {"invert", 5},
        {"incrementWrap", 6},     {"decrementWrap", 7},     {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

const cParseEnum& FogModeEnum() {
    static const cEnumParseInfo kTable[] = {
        {"none", 0}, {"exponential", 1}, {"exponential2", 2}, {"linear", 3}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// The value 0, tile, is also what cTextureAddressingCommand gives to coordinates the script leaves
// out.
const cParseEnum& TextureAddressingEnum() {
    static const cEnumParseInfo kTable[] = {
        {"tile", 0}, {"mirror", 1}, {"clamp", 2}, {"borderColor", 3}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// Single bits rather than consecutive numbers, since cTexCoordInterpolationCommand ORs several of
// them into one mask.
const cParseEnum& WrapFlagEnum() {
    static const cEnumParseInfo kTable[] = {
        {"wrapCoord0", 1}, {"wrapCoord1", 2}, {"wrapCoord2", 4}, {"wrapCoord3", 8}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// cFFPerVertexColorCommand writes its default sources as these plain numbers, so the two must be
// changed together.
const cParseEnum& ColorSourceEnum() {
    static const cEnumParseInfo kTable[] = {
        {"material", 0}, {"vertexDiffuse", 1}, {"vertexSpecular", 2}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// Narrows a keyword's value to the byte the state objects store. The largest value in the tables
// above is 10, so nothing is lost; an entry above 255 would be cut to its low eight bits.
uint8_t EnumByte(const cParseEnum& table, const char* text) {
    return static_cast<uint8_t>(table.ParseEnum(text));
}

// Step 1 of every command: only a default-state block and a shader block build anything.
bool Acts(const cMaterialParser& parser) {
    return parser.mParseState == cMaterialParser::kInDefaultState ||
           parser.mParseState == cMaterialParser::kInShader;
}

// Shader-wide in a default state, else to the pass last opened.
void AddState(cMaterialParser& parser, const nVXGraphic4::cStateHeader& state) {
    // The state comes in as its cStateHeader base, which lets this one function serve all the
    // state classes used below.
    if (parser.mParseState == cMaterialParser::kInDefaultState) {
        parser.mShaderInit->AddState(state);
    } else {
        parser.mShaderInit->AddState(parser.mPassIndex, state);
    }
}

// The one positional argument of the enumeration commands, after the unhandled-switch check.
uint8_t SingleEnumArgument(cIArguments* arguments, const cParseEnum& table) {
    // This can run before the argument is read because these commands take no switches. Commands
    // that do take switches run the check after fetching them, so that only unknown ones are left
    // to complain about.
    arguments->CheckForUnhandledSwitches();
    return EnumByte(table, arguments->NonSwitchArguments(1)[0]);
}

} // namespace

void cCullModeCommand::Execute(cIArguments* arguments) {
    // Returns before any argument is looked at, so in other parse states even a malformed command
    // passes without an error from here.
    if (!Acts(*mState)) {
        return;
    }
    nVXGraphic4::cCullModeState state;
    state.mode = SingleEnumArgument(arguments, CullModeEnum());
    AddState(*mState, state);
}

void cFillModeCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    nVXGraphic4::cFillModeState state;
    state.mode = SingleEnumArgument(arguments, FillModeEnum());
    AddState(*mState, state);
}

void cShadingCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    nVXGraphic4::cShadingState state;
    // The table gives 0 for flat and 1 for interpolate, so only interpolate sets the flag.
    state.gouraud = SingleEnumArgument(arguments, ShadingModeEnum()) != 0;
    AddState(*mState, state);
}

// Works by clearing bits: the masks start as the state's constructor leaves them, and only a value
// that parses as false changes one. Channels without a switch, and targets beyond the values
// given, keep their starting bits.
void cColorWriteEnableCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    nVXGraphic4::cColorWriteEnableState state;
    static constexpr struct {
        const char* name;
        uint8_t bit;
    } kChannels[] = {{"red", 1}, {"green", 2}, {"blue", 4}, {"alpha", 8}};
    for (const auto& channel : kChannels) {
        int32_t count = 0;
        // One value per render target: a fifth has no mask to go to, so the argument list refuses it.
        const char* const* values = arguments->SwitchArguments(channel.name, count, 0, 4);
        // The position of a value is its render target. For "green" with the values true and
        // false, target 0 is untouched and target 1 loses bit 2, so a mask of 15 would become 13.
        // The null test covers a channel whose switch is absent.
        for (int32_t target = 0; values != nullptr && target < count; ++target) {
            if (!mState->ParseBoolExpression(values[target])) {
                state.masks[target] &= static_cast<uint8_t>(~channel.bit);
            }
        }
    }
    arguments->CheckForUnhandledSwitches();
    AddState(*mState, state);
}

// Takes five words: side, factor, operation, side, factor. The sides may come in either order, and
// the factors are sorted into source and destination afterwards. "srcFactor srcAlpha add dstFactor
// invSrcAlpha" gives source 4, destination 5 and operation 0.
void cAlphaBlendCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    arguments->CheckForUnhandledSwitches();
    const char* const* values = arguments->NonSwitchArguments(5);
    const int32_t sideA = BlendSideEnum().ParseEnum(values[0]);
    const uint8_t factorA = EnumByte(BlendFactorEnum(), values[1]);
    const int32_t operation = BlendOperationEnum().ParseEnum(values[2]);
    const int32_t sideB = BlendSideEnum().ParseEnum(values[3]);
    const uint8_t factorB = EnumByte(BlendFactorEnum(), values[4]);
    // The two selections below rely on exactly one side being the destination. If both were the
    // same, one factor would fill both fields and the other would be dropped.
    Verify(sideA != sideB, "Syntax error");
    nVXGraphic4::cAlphaBlendState state;
    state.enabled = true;
    // With "dstFactor one sub srcFactor srcAlpha", side A is the destination, so source takes
    // factor B, 4, and destination takes factor A, 1.
    state.source = sideA == kDestinationSide ? factorB : factorA;
    state.destination = sideB == kDestinationSide ? factorB : factorA;
    // "dstFactor x sub srcFactor y" writes the destination term first: destination minus source.
    state.operation = operation == kBlendSubtract && sideA == kDestinationSide
                          ? kBlendReverseSubtract
                          : static_cast<uint8_t>(operation);
    AddState(*mState, state);
}

void cAlphaTestCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    arguments->CheckForUnhandledSwitches();
    const char* const* values = arguments->NonSwitchArguments(2);
    nVXGraphic4::cAlphaTestState state;
    state.enabled = mState->ParseBoolExpression(values[0]);
    // Keeps the low eight bits of the value, so 255 stays 255, 256 becomes 0 and -1 becomes 255.
    // Going through uint32_t makes the masking of negative numbers well defined.
    state.reference =
        static_cast<uint8_t>(static_cast<uint32_t>(mState->ParseIntExpression(values[1])) & 0xFF);
    AddState(*mState, state);
}

void cAlphaTestFunctionCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    nVXGraphic4::cAlphaTestFunction state;
    state.comparison = SingleEnumArgument(arguments, ComparisonEnum());
    AddState(*mState, state);
}

void cDepthTestCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    nVXGraphic4::cDepthTestState state;
    state.test = mState->ParseBoolExpression(arguments->NonSwitchArguments(1)[0]);
    // Depth writing is on unless enableDepthWrite says otherwise, even when the test itself is
    // turned off. The comparison is a separate state, set by cDepthTestFunctionCommand.
    state.write = true;
    if (const char* const* value = arguments->SwitchArguments("enableDepthWrite", 1)) {
        state.write = mState->ParseBoolExpression(value[0]);
    }
    arguments->CheckForUnhandledSwitches();
    AddState(*mState, state);
}

void cDepthTestFunctionCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    nVXGraphic4::cDepthTestFunction state;
    state.comparison = SingleEnumArgument(arguments, ComparisonEnum());
    AddState(*mState, state);
}

void cStencilCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    nVXGraphic4::cStencilState state;
    state.enabled = mState->ParseBoolExpression(arguments->NonSwitchArguments(1)[0]);
    // All 32 bits are writable unless the script narrows them.
    state.writeMask = 0xFFFFFFFF;
    if (const char* const* value = arguments->SwitchArguments("writeMask", 1)) {
        state.writeMask = mState->ParseUintExpression(value[0]);
    }
    arguments->CheckForUnhandledSwitches();
    AddState(*mState, state);
}

void cStencilFunctionCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    nVXGraphic4::cStencilFunctionState state;
    state.comparison = EnumByte(ComparisonEnum(), arguments->NonSwitchArguments(1)[0]);
    // Without switches the reference is 0 and the read mask lets all 32 bits take part in the
    // comparison.
    state.reference = 0;
    state.readMask = 0xFFFFFFFF;
    if (const char* const* value = arguments->SwitchArguments("refValue", 1)) {
        state.reference = mState->ParseUintExpression(value[0]);
    }
    if (const char* const* value = arguments->SwitchArguments("mask", 1)) {
        state.readMask = mState->ParseUintExpression(value[0]);
    }
    arguments->CheckForUnhandledSwitches();
    AddState(*mState, state);
}

// Takes switches only, one for each outcome, and refuses positional words. An outcome without a
// switch is explicitly set to noWrite, so the command replaces all three operations and not just
// those named.
void cStencilOperationCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    Verify(arguments->NumNonSwitchArguments() == 0, "Wrong number of arguments");
    nVXGraphic4::cStencilOperationState state;
    state.onFail = state.onDepthFail = state.onPass = 0;
    if (const char* const* value = arguments->SwitchArguments("onFail", 1)) {
        state.onFail = EnumByte(StencilOperationEnum(), value[0]);
    }
    if (const char* const* value = arguments->SwitchArguments("onDepthTestFail", 1)) {
        state.onDepthFail = EnumByte(StencilOperationEnum(), value[0]);
    }
    if (const char* const* value = arguments->SwitchArguments("onPass", 1)) {
        state.onPass = EnumByte(StencilOperationEnum(), value[0]);
    }
    arguments->CheckForUnhandledSwitches();
    AddState(*mState, state);
}

void cFogCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    arguments->CheckForUnhandledSwitches();
    // All eight values are required and read by position, even when the mode is none: three
    // booleans, the mode, the colour, then density, start and end.
    const char* const* values = arguments->NonSwitchArguments(8);
    nVXGraphic4::cFogState state;
    state.enabled = mState->ParseBoolExpression(values[0]);
    state.rangeFog = mState->ParseBoolExpression(values[1]);
    state.pixelFog = mState->ParseBoolExpression(values[2]);
    state.mode = EnumByte(FogModeEnum(), values[3]);
    const nVXNumerics::cVector3f color = mState->ParseVector3Expression(values[4], 1);
    state.red = color[0];
    state.green = color[1];
    state.blue = color[2];
    state.density = mState->ParseFloatExpression(values[5]);
    state.start = mState->ParseFloatExpression(values[6]);
    state.end = mState->ParseFloatExpression(values[7]);
    AddState(*mState, state);
}

void cAddSpecularCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    arguments->CheckForUnhandledSwitches();
    nVXGraphic4::cSpecularAddState state;
    state.enabled = mState->ParseBoolExpression(arguments->NonSwitchArguments(1)[0]);
    AddState(*mState, state);
}

// Applies one set of addressing modes to every currently selected stage, so a sampler that covers
// several stages yields a state for each.
void cTextureAddressingCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    arguments->CheckForUnhandledSwitches();
    // Without a selected stage there is nothing to apply the modes to, so the command is rejected
    // instead of silently adding no state. This holds in a default-state block too.
    Verify(parser.mNumCurrentStages != 0, "Bad sampler reg");
    int32_t count = 0;
    const char* const* values = arguments->NonSwitchArguments(count, 1, 3);
    // One to three words fill u, v and w in that order, and the rest stay 0, tile. A lone "clamp"
    // therefore gives u = 2, v = 0 and w = 0; it is not spread to the other coordinates.
    uint8_t modes[3] = {0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        modes[i] = EnumByte(TextureAddressingEnum(), values[i]);
    }
    // Caps the loop at kNumTextureStages, which bounds the index into mCurrentStages whatever the
    // counter holds.
    const uint32_t stages = parser.mNumCurrentStages < cMaterialParser::kNumTextureStages
                                ? parser.mNumCurrentStages
                                : cMaterialParser::kNumTextureStages;
    for (uint32_t i = 0; i < stages; ++i) {
        nVXGraphic4::cTextureAddressingState state(parser.mCurrentStages[i]);
        state.u = modes[0];
        state.v = modes[1];
        state.w = modes[2];
        AddState(parser, state);
    }
}

// The first value selects the coordinate set the state is built for, and up to four flags follow.
// "2 wrapCoord0 wrapCoord2" builds the state for 2 with wrap = 1 | 4 = 5. Repeating a flag changes
// nothing, and giving none sets wrap to 0.
void cTexCoordInterpolationCommand::Execute(cIArguments* arguments) {
    if (!Acts(*mState)) {
        return;
    }
    arguments->CheckForUnhandledSwitches();
    int32_t count = 0;
    const char* const* values = arguments->NonSwitchArguments(count, 1, 5);
    nVXGraphic4::cTexCoordInterpolationState state(
        static_cast<uint8_t>(mState->ParseUintExpression(values[0])));
    state.wrap = 0;
    for (int32_t i = 1; i < count; ++i) {
        state.wrap |= EnumByte(WrapFlagEnum(), values[i]);
    }
    AddState(*mState, state);
}

void cFFPerVertexColorCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    Verify(arguments->NumNonSwitchArguments() == 0, "Wrong number of arguments");
    // A default-state block has no pass to check, so the fixed-function requirement applies only
    // inside a shader block.
    Verify(parser.mParseState == cMaterialParser::kInDefaultState || parser.mFixedFunctionPass,
           "Not in a fixed function pass section");
    nVXGraphic4::cFFPerVertexColorState state;
    // Defaults for switches left out: enabled, with ambient and emissive from the material,
    // diffuse from the vertex diffuse colour and specular from the vertex specular colour, as
    // numbered in ColorSourceEnum.
    state.enabled = true;
    state.ambientSource = 0;
    state.diffuseSource = 1;
    state.specularSource = 2;
    state.emissiveSource = 0;
    if (const char* const* value = arguments->SwitchArguments("enable", 1)) {
        state.enabled = parser.ParseBoolExpression(value[0]);
    }
    // Pairs each switch with the member it sets, so one loop handles all four sources. Another
    // source needs only a new row here and a default above.
    static constexpr struct {
        const char* name;
        uint8_t nVXGraphic4::cFFPerVertexColorState::*source;
    } kSources[] = {{"amb", &nVXGraphic4::cFFPerVertexColorState::ambientSource},
                    {"diff", &nVXGraphic4::cFFPerVertexColorState::diffuseSource},
                    {"spec", &nVXGraphic4::cFFPerVertexColorState::specularSource},
                    {"emit", &nVXGraphic4::cFFPerVertexColorState::emissiveSource}};
    for (const auto& source : kSources) {
        if (const char* const* value = arguments->SwitchArguments(source.name, 1)) {
            state.*source.source = EnumByte(ColorSourceEnum(), value[0]);
        }
    }
    AddState(parser, state);
    arguments->CheckForUnhandledSwitches();
}

} // namespace nVXSceneGraph::nMaterialScript
