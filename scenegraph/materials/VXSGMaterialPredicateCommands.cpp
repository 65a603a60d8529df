/*
 * Records which render-shader contexts a material's shader accepts, as told by script commands. A
 * command first tests the parser's state and returns without reading its words when it is out of
 * place; otherwise it turns names and expressions into numbers through the enum tables and the
 * parser. Predicates then go to one shared validator, which Validator finds or adds on
 * mShaderInit, so separate commands build up a single description. The last command bypasses that
 * validator and gives light-count ranges straight to mShaderInit.
 */
#include <cstdint>

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserExpression.h"
#include "scenegraph/materials/VXSGMaterialStateCommands.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGStateControllers.h"

namespace nVXSceneGraph::nMaterialScript {

namespace {

using nVXCommandParser::cEnumParseInfo;
using nVXCommandParser::cIArguments;
using nVXCommandParser::cParseEnum;
using nVXCommandParser::Verify;
using tPredicate = cIValidateRenderShaderContext::tPredicate;

// The widths of the render-shader context's fields.
constexpr uint32_t kMaxTransforms = 128;
// An exclusive limit, as the check is count < 64: 63 morph targets pass and 64 fail. The transform
// limit works the same way, with 127 as its largest count.
constexpr uint32_t kMaxMorphTargets = 64;
// Inclusive upper end of the range that -allLights sets, so the range runs from 0 to 255.
constexpr uint32_t kAllLightsMaximum = 255;

// The table holds signed values, so an element such as 0x89D92BA0 is stored as -1982256224.
// Callers must cast the result of ParseEnum back to uint32_t, which restores the same 32 bits
// before the validator sees them.
const cParseEnum& VertexElementEnum() {
    static const cEnumParseInfo kTable[] = {{"position", static_cast<int32_t>(0x5B830781)},
                                            {"normal", static_cast<int32_t>(0x3B83078B)},
                                            {"tangent", static_cast<int32_t>(0x89D92BA0)},
                                            {"binormal", static_cast<int32_t>(0x69D92B93)},
                                            {"color", static_cast<int32_t>(0xDB830795)},
                                            {"texcoord", static_cast<int32_t>(0xBB8307AB)},
                                            {"blendindices", static_cast<int32_t>(0xFBD70111)},
                                            {"blendweights", static_cast<int32_t>(0x3BD70105)},
                                            {"targetindices", static_cast<int32_t>(0xDCF2CFDC)},
                                            {"positiondelta", static_cast<int32_t>(0x5CF2CFE1)},
                                            {"normaldelta", static_cast<int32_t>(0xCB6F3A6A)},
                                            {"colordelta", static_cast<int32_t>(0xEB720693)},
                                            {"texcoorddelta", static_cast<int32_t>(0xCB7206A1)},
                                            {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

const cParseEnum& ContextFlagEnum() {
    static const cEnumParseInfo kTable[] = {{"skin", 1}, {"morph", 2}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// These words serve the switch form only. The positional commands take a boolean expression
// instead and map true to kRequired and false to kUnsupported.
const cParseEnum& PredicateEnum() {
    static const cEnumParseInfo kTable[] = {{"required", cIValidateRenderShaderContext::kRequired},
                                            {"unsupported", cIValidateRenderShaderContext::kUnsupported},
                                            {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// False in any other state, including kShaderFailed, which a failed program build sets. The
// commands that test it then return before their arguments are checked, so a bad line in a skipped
// shader raises no error.
bool Acts(const cMaterialParser& parser) {
    return parser.mParseState == cMaterialParser::kInDefaultState ||
           parser.mParseState == cMaterialParser::kInShader;
}

// The description's one validator, made and added shader-wide on first use.
cKJAutoRefCount<cIValidateRenderShaderContext> Validator(cMaterialParser& parser) {
    cKJAutoRefCount<cIValidateRenderShaderContext> validator;
    // The lookup fills the pointer when a validator is already there. Without it each command
    // would add its own, and the predicates would be spread over several controllers.
    if (!parser.mShaderInit->QIController(cIValidateRenderShaderContext::kIID, validator.AsPPVoidParam())) {
        validator = cKJAutoRefCount<cIValidateRenderShaderContext>(new cValidateRenderShaderContext());
        // Added while still empty; the caller fills it afterwards through the returned reference,
        // and later commands find it by its interface ID.
        parser.mShaderInit->AddController(validator);
    }
    return validator;
}

// An element index "x", or "(x, n)" for n elements from x; n of 0 or less names none.
struct tIndexRange {
    uint8_t first = 0;
    uint32_t count = 0;
};

// Traced: "3" gives first 3, count 1; "(2, 3)" gives first 2, count 3, which AddElements expands
// to indexes 2, 3 and 4. Zero values or more than two fail.
tIndexRange ParseIndexRange(cMaterialParser& parser, const char* text) {
    const tExpressionValue value = parser.Expression()->Parse(text);
    Verify(value.mCount <= 2, "Too many elements in expression");
    Verify(value.mCount >= 1, "Too few elements in expression");
    if (value.mCount == 1) {
        return {TruncatingUint8(value.mElements[0]), 1};
    }
    const float count = value.mElements[1];
    // Written as a negated comparison so that a NaN count, which compares false with everything,
    // also ends as the empty range.
    if (!(count > 0.0f)) {
        return {};
    }
    // A count between 0 and 1 is raised to 1, because truncating 0.5 would give 0 and silently
    // name no element.
    return {TruncatingUint8(value.mElements[0]), count > 1.0f ? TruncatingUint8(count) : 1u};
}

void AddElements(cIValidateRenderShaderContext& validator, uint32_t element, const tIndexRange& range,
                 tPredicate predicate) {
    for (uint32_t k = 0; k < range.count; ++k) {
        // Indexes past 255 saturate as the first one did.
        const uint32_t index = range.first + k;
        // The index is summed in 32 bits so that it can pass 255 and be clamped rather than wrap
        // to 0. With first 254 and count 3 the calls use 254, 255 and 255.
        validator.AddVertexFormatElement(element, static_cast<uint8_t>(index > 0xFF ? 0xFF : index),
                                         predicate);
    }
}

// Shared by the -numTransforms switch and the positional command, so both forms accept the same
// counts.
uint32_t ParseTransformCount(cMaterialParser& parser, const char* text) {
    const uint32_t count = parser.ParseUintExpression(text);
    Verify(count < kMaxTransforms, "Too many transforms");
    return count;
}

uint32_t ParseMorphTargetCount(cMaterialParser& parser, const char* text) {
    const uint32_t count = parser.ParseUintExpression(text);
    Verify(count < kMaxMorphTargets, "Too many morph targets");
    return count;
}

} // namespace

// The switches are optional and independent, and one command may carry several. They are applied
// in the order of the code below, not in the order they were written in the script.
void cValidateRenderShaderContextCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    Verify(arguments->NumNonSwitchArguments() == 0, "Wrong number of arguments");
    // Fetched before any switch is read, so a command without switches still leaves a validator on
    // the shader.
    cKJAutoRefCount<cIValidateRenderShaderContext> validator = Validator(parser);
    if (const char* const* values = arguments->SwitchArguments("vertexFormat", 3)) {
        const uint32_t element = static_cast<uint32_t>(VertexElementEnum().ParseEnum(values[0]));
        const tIndexRange range = ParseIndexRange(parser, values[1]);
        const auto predicate = static_cast<tPredicate>(PredicateEnum().ParseEnum(values[2]));
        AddElements(*validator, element, range, predicate);
    }
    if (const char* const* values = arguments->SwitchArguments("flag", 2)) {
        const auto flag = static_cast<uint32_t>(ContextFlagEnum().ParseEnum(values[0]));
        validator->AddFlag(flag, static_cast<tPredicate>(PredicateEnum().ParseEnum(values[1])));
    }
    if (const char* const* values = arguments->SwitchArguments("numLights", 2)) {
        const auto type = static_cast<uint32_t>(LightTypeEnum().ParseEnum(values[0]));
        validator->AddNumLights(type, parser.ParseUintExpression(values[1]));
    }
    if (const char* const* value = arguments->SwitchArguments("numTransforms", 1)) {
        validator->SetNumTransforms(ParseTransformCount(parser, value[0]));
    }
    if (const char* const* value = arguments->SwitchArguments("numMorphTargets", 1)) {
        validator->SetNumMorphTargets(ParseMorphTargetCount(parser, value[0]));
    }
    if (const char* const* value = arguments->SwitchArguments("viewerRenderType", 1)) {
        const uint32_t type = parser.ParseUintExpression(value[0]);
        // Types count from 0, so the largest one accepted is kNumViewerRenderTypes - 1.
        Verify(type < cMaterialParser::kNumViewerRenderTypes, "Viewer render type out of range");
        validator->SetViewerRenderType(type);
    }
    // Must come after the lookups above, since a switch counts as handled once it has been asked
    // for.
    arguments->CheckForUnhandledSwitches();
}

void cVertexFormatPredicateCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    // This command takes no switches, so the check can run before the words are read.
    arguments->CheckForUnhandledSwitches();
    int32_t count = 0;
    // Words past the third are not read.
    const char* const* values = arguments->NonSwitchArguments(count, 3, INT32_MAX);
    // The index is parsed before the element name, so a line with both wrong reports the index
    // first.
    const tIndexRange range = ParseIndexRange(parser, values[1]);
    const uint32_t element = static_cast<uint32_t>(VertexElementEnum().ParseEnum(values[0]));
    const tPredicate predicate = parser.ParseBoolExpression(values[2])
                                     ? cIValidateRenderShaderContext::kRequired
                                     : cIValidateRenderShaderContext::kUnsupported;
    AddElements(*Validator(parser), element, range, predicate);
}

void cFlagPredicateCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    arguments->CheckForUnhandledSwitches();
    const char* const* values = arguments->NonSwitchArguments(2);
    const auto flag = static_cast<uint32_t>(ContextFlagEnum().ParseEnum(values[0]));
    const tPredicate predicate = parser.ParseBoolExpression(values[1])
                                     ? cIValidateRenderShaderContext::kRequired
                                     : cIValidateRenderShaderContext::kUnsupported;
    // The validator is requested once both words have parsed, so a line that fails leaves the
    // shader without a new one. The other positional commands keep the same order.
    Validator(parser)->AddFlag(flag, predicate);
}

void cNumLightsPredicateCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    const char* const* values = arguments->NonSwitchArguments(2);
    const auto type = static_cast<uint32_t>(LightTypeEnum().ParseEnum(values[0]));
    const uint32_t count = parser.ParseUintExpression(values[1]);
    Validator(parser)->AddNumLights(type, count);
    arguments->CheckForUnhandledSwitches();
}

void cNumPoseTransformsPredicateCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    const char* const* value = arguments->NonSwitchArguments(1);
    // Accepted for older scripts; the count is always the exact one.
    arguments->SwitchNoArguments("upperBound");
    const uint32_t count = ParseTransformCount(parser, value[0]);
    Validator(parser)->SetNumTransforms(count);
    arguments->CheckForUnhandledSwitches();
}

void cNumMorphTargetsPredicateCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (!Acts(parser)) {
        return;
    }
    const char* const* value = arguments->NonSwitchArguments(1);
    // The answer is dropped on purpose: asking for the switch marks it as handled, so the check at
    // the end accepts it.
    arguments->SwitchNoArguments("upperBound");
    const uint32_t count = ParseMorphTargetCount(parser, value[0]);
    Validator(parser)->SetNumMorphTargets(count);
    arguments->CheckForUnhandledSwitches();
}

// Unlike the commands above, this one acts only inside a shader and not in the default state. Its
// second word is optional: "2" records type 2, while "2" with a false expression records nothing
// and adds no validator.
void cViewerRenderTypePredicateCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (parser.mParseState != cMaterialParser::kInShader) {
        return;
    }
    int32_t count = 0;
    const char* const* values = arguments->NonSwitchArguments(count, 1, 2);
    const uint32_t type = parser.ParseUintExpression(values[0]);
    // The count is tested first because values[1] is there only when two words were given.
    const bool enabled = count < 2 || parser.ParseBoolExpression(values[1]);
    if (enabled) {
        Validator(parser)->SetViewerRenderType(type);
    }
    arguments->CheckForUnhandledSwitches();
}

void cSupportedRenderShaderContextsCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (parser.mParseState != cMaterialParser::kInShader) {
        return;
    }
    Verify(arguments->NumNonSwitchArguments() == 0, "Wrong number of arguments");
    // Both switches set ranges for light types, so together the later one would overwrite the
    // earlier.
    Verify(!(arguments->HasSwitch("lightCounts") && arguments->HasSwitch("allLights")),
           "Conflicting -lightCounts/-allLights switches");
    int32_t count = 0;
    if (const char* const* values = arguments->SwitchArguments("lightCounts", count, 0, INT32_MAX)) {
        // The words come in pairs of light type and range. An odd count fails before any range is
        // set, and a count of 0 passes and sets none.
        Verify(count % 2 == 0, "Bad -lightCounts switch param count");
        for (int32_t i = 0; i < count; i += 2) {
            const auto type = static_cast<uint32_t>(LightTypeEnum().ParseEnum(values[i]));
            // The range is a pair of least and greatest count: (1, 3) is accepted, (3, 1) fails
            // because 3 > 1, and (-1, 2) fails because it starts below 0.
            const nVXNumerics::cVector2f range = parser.ParseVector2Expression(values[i + 1], 1);
            // NaN fails both comparisons.
            Verify(range[0] >= 0.0f && range[0] <= range[1], "Bad light counts");
            parser.mShaderInit->SetAdditionalSupportedLightCounts(type, TruncatingUint32(range[0]),
                                                                  TruncatingUint32(range[1]));
        }
    }
    if (arguments->SwitchNoArguments("allLights")) {
        // Starts at 1, so light type 0 keeps whatever range it had.
        for (uint32_t type = 1; type < cMaterialParser::kNumLightTypes; ++type) {
            parser.mShaderInit->SetAdditionalSupportedLightCounts(type, 0, kAllLightsMaximum);
        }
    }
    arguments->CheckForUnhandledSwitches();
}

} // namespace nVXSceneGraph::nMaterialScript
