// The material parser and the material, shader, pass and default-state blocks, running the scripts of
// tests/data/ through the file parser: without a device (attribute passes, overrides, arguments, empty
// shaders) and on the 64 x 64 windowed device of the emulation under xvfb-run -a (shader creation, the
// fall-back chain, error states, a picture). Each case runs in a child process of its own.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "event/VXEventHeader.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGAnimationControllers.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGShader.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceHost.h"
#include "scenegraph/materials/tests/VXSGMaterialScriptTestSupport.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceSupport.h"
#include "shell/KRNFirstRun.h"
#include "testing/VXChildProcess.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestData.h"
#include "testing/VXTestMaterialManager.h"

using namespace nVXSceneGraph;

namespace {

// What the test commands saw.
struct tRecord {
    // A null hint is stored as the empty string, so records compare as plain strings and a null
    // hint cannot be told from an empty one.
    std::string hint;
    // The raw value of the parser's mParseState at the moment the command ran, to be compared with
    // the cMaterialParser enumerators.
    uint32_t parseState = 0;
};
// Cases clear this list just before the run they measure. An empty list afterwards then shows that
// no recordRun command was executed, and a size of 1 shows that it was executed exactly once.
std::vector<tRecord> gRecords;

// Records the name hint and the parse state it runs in.
class cRecordRunCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    // Appends a record instead of overwriting the last one, so a definition that runs twice by
    // mistake shows in the size of gRecords.
    void Execute(nVXCommandParser::cIArguments*) override {
        const char* hint = Kivos2::MacGetMaterialNameHint();
        gRecords.push_back({hint != nullptr ? hint : "", mState->mParseState});
    }
    const char* Name() const override { return "recordRun"; }
};

// Stands for a state command whose state cannot be made: it fails the block it is in.
class cFailValidationCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    // Acts only while a default-state block or a shader block is open and leaves every other parse
    // state as it was. Nothing is thrown: the failure is carried by mParseState alone, so the
    // remaining lines of the block are still handed to the parser and the run ends as a failed
    // validation rather than a script error.
    void Execute(nVXCommandParser::cIArguments*) override {
        if (mState->mParseState == cMaterialParser::kInDefaultState ||
            mState->mParseState == cMaterialParser::kInShader) {
            mState->mParseState = cMaterialParser::kShaderFailed;
        }
    }
    const char* Name() const override { return "failValidation"; }
};

using nVXSGMaterialScriptTest::cHost;
using nVXSGMaterialScriptTest::Definition;
using nVXSGMaterialScriptTest::tNoDevice;

// Serves as the hook that both launchers below pass on. The commands have to be known to the
// parser before a script or an inline definition that names them is run, otherwise the run would
// end with an unknown command instead of the behaviour under test.
void RegisterTestCommands(cMaterialParser& parser) {
    parser.RegisterCommand(new cRecordRunCommand());
    parser.RegisterCommand(new cFailValidationCommand());
}

// Runs `body` in a child process without a device, with the test commands and the scripts parsed.
void WithoutDevice(std::initializer_list<const char*> scripts, const std::function<void(tNoDevice&)>& body) {
    nVXSGMaterialScriptTest::WithoutDevice(scripts, RegisterTestCommands, body);
}

// Runs `body` in a child process on the device, with the test commands and the scripts parsed.
void WithDevice(std::initializer_list<const char*> scripts, const std::function<void(cHost&, cMaterialParser&)>& body) {
    nVXSGMaterialScriptTest::WithDevice(scripts, RegisterTestCommands, body);
}

// Runs one line, failing the test with the parser's message when it throws.
void Parse(cMaterialParser& parser, const char* line) {
    // Turns a thrown cError into a non-fatal failure that names the line. The caller goes on with
    // its next line, so when a sequence of calls builds a definition, the first reported failure
    // is the one to look at and later ones may only follow from it.
    try {
        parser.ParseCommand(line);
    } catch (const nVXCommandParser::cError& error) {
        ADD_FAILURE() << line << ": " << error.What();
    }
}


nVXNumerics::cVector3f DefaultFloat3(const cIMaterialAttributes* attributes, const char* name) {
    // The lookup is limited to three-float attributes, so a name that exists only in another type
    // counts as missing; a null name in the info marks that. The check is non-fatal because a
    // gtest ASSERT cannot be used in a function that returns a value. The attributes pointer is
    // used unchecked, so callers assert it first.
    const tMaterialAttributeInfo info = attributes->MaterialAttributeInfo(name, nVXEvent::cVector3fEvent::kTypeID);
    EXPECT_NE(info.name, nullptr) << name;
    nVXEvent::cVector3fEvent value;
    attributes->DefaultMaterialAttributeValue(value, info.index);
    return value.value;
}

// A context of the quad format, with or without hardware vertex processing and of a viewer render type.
cRenderShaderContext QuadContext(bool hardware = true, uint32_t viewerRenderType = 0) {
    // All light counts are zero, so the context depends on the arguments and the quad format
    // alone. Cases that need another viewer render type or no hardware vertex processing change
    // just that one property.
    uint32_t counts[cRenderShaderContext::kLightTypeCount] = {};
    cRenderShaderContext context;
    EXPECT_TRUE(cRenderShaderContext::FromLightCounts(counts, &context));
    nVXGraphic4::cIVertexFormat* format = nVXSGShaderTest::QuadVertexFormat();
    // The id falls back to 0 when no quad format is returned, so a missing format does not stop
    // the helper.
    context.SetVertexFormatID(format != nullptr ? format->FormatID() : 0);
    context.SetFlag(cRenderShaderContext::kFlagHardwareVertexProcessing, hardware);
    context.SetViewerRenderType(viewerRenderType);
    return context;
}

// Keeps the result code and the delivered shader together, since the tests check them separately:
// a run may report kShaderCreated and still deliver no shader. The counted reference keeps the
// shader alive for as long as the test looks at its passes.
struct tCreated {
    cIMaterialParser::tCreateShaderResult result;
    cKJAutoRefCount<cShader> shader;
};

tCreated Create(cMaterialParser& parser, cIMaterialDefinition* definition, const cRenderShaderContext& context) {
    static const cValidationVertexBuffers kBuffers;
    // Starts as a non-null pointer that is no object, so CreateShader has to write the output on
    // every path, failures included. If it left the value alone, the branch below would treat 0x1
    // as a shader and crash instead of letting the case pass unnoticed.
    cIShader* out = reinterpret_cast<cIShader*>(0x1);
    tCreated created{parser.CreateShader(&out, definition, kBuffers, context), {}};
    if (out != nullptr) {
        // The counted pointer takes its own reference before the one received from CreateShader is
        // given up. In the opposite order the shader could be destroyed between the two steps. The
        // cast relies on the parser making its shaders as cShader.
        created.shader = static_cast<cShader*>(out);
        out->Release();
    }
    return created;
}

// The scripts give their shader blocks different layers, so the layer tells which block or
// definition produced the shader. A missing shader gives -1, which none of the expected layers
// equals, so it shows as a mismatch instead of a null access.
int32_t Layer(const tCreated& created) {
    return created.shader != nullptr ? created.shader->ShaderInfo()->layer : -1;
}

// The text logged for a script error of the material, its message included.
bool LoggedScriptError(const std::string& log, const char* material, const char* message) {
    // The message is searched for only from the heading onwards, so the same words logged earlier
    // do not count. The heading itself is taken at its first occurrence, which is why callers pass
    // just the part of the log written since their own run began.
    const std::string head = std::string("Error whilst parsing material definition '") + material + "':";
    const size_t at = log.find(head);
    return at != std::string::npos && log.find(message, at) != std::string::npos;
}

const char* const kAttributesScript = "materialparser-attributes.matscript";
const char* const kShadersScript = "materialparser-shaders.matscript";

// ---------------------------------------------------------------------------------------------------------
// The parser.

TEST(SGMaterialParser, AnswersItsInterfaceBesideTheCommandParsersAndSetsUpOnce) {
    WithoutDevice({}, [](tNoDevice& run) {
        cMaterialParser& parser = run.parser;
        void* out = nullptr;
        ASSERT_TRUE(parser.QueryInterface(cIMaterialParser::kIID, &out));
        // QueryInterface gives back an untyped pointer, and the parser has more than one interface
        // base, each with its own address inside the object. The pointer must therefore equal the
        // cast to the very interface asked for, and it is cast back to that same type before
        // Release.
        EXPECT_EQ(out, static_cast<cIMaterialParser*>(&parser));
        static_cast<cIMaterialParser*>(out)->Release();
        ASSERT_TRUE(parser.QueryInterface(nVXCommandParser::cIBaseParser::kIID, &out));
        EXPECT_EQ(out, static_cast<nVXCommandParser::cIBaseParser*>(&parser));
        static_cast<nVXCommandParser::cIBaseParser*>(out)->Release();
        // An id the parser does not implement is refused. No reference is handed out then, so
        // there is nothing to release here.
        EXPECT_FALSE(parser.QueryInterface(0x12345678, &out));
        EXPECT_EQ(parser.MinimumVersion(), 1);
        EXPECT_EQ(parser.MaximumVersion(), 4);
        EXPECT_TRUE(parser.CommandExists("material"));
        EXPECT_TRUE(parser.CommandExists("defaultState"));
        // Block sub-commands are found only inside their blocks.
        EXPECT_FALSE(parser.CommandExists("shader"));
        // A second Init is refused and must not register the commands again, so the count taken
        // before it has to be unchanged after it.
        const int32_t commands = parser.NumCommands();
        EXPECT_FALSE(parser.Init(true));
        EXPECT_EQ(parser.NumCommands(), commands);
        // The initial state.
        EXPECT_EQ(parser.mParseState, cMaterialParser::kTopLevel);
        EXPECT_TRUE(parser.mOptimizeProgram);
        EXPECT_EQ(parser.mProgramTarget, cMaterialParser::kNoProgramSetting);
        // The value -1 means that no pass is open. A finished run has to return to it, or the
        // passes of the next run would not be numbered from 0.
        EXPECT_EQ(parser.mPassIndex, -1);
        EXPECT_EQ(parser.mCascadeStage, -1);
        EXPECT_GE(parser.mProgramSource.capacity(), 4096u);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Overrides.

TEST(SGMaterialParser, OverridesWinOverParametersAndMaterialOverridesOverGlobalOnes) {
    WithoutDevice({kAttributesScript}, [](tNoDevice& run) {
        struct tCase {
            bool global;
            bool own;
            nVXNumerics::cVector3f expected;
        };
        // The definition itself asks for red. With no override red stays, the global override
        // turns it green, and the material's own override turns it blue. The last row sets both
        // and still expects blue, which fixes the order of precedence: own override, then global
        // override, then parameter.
        const tCase cases[] = {
            {false, false, {1, 0, 0}},
            {true, false, {0, 1, 0}},
            {false, true, {0, 0, 1}},
            {true, true, {0, 0, 1}},
        };
        auto definition = Definition("Painted", "ColorAttribute", {{"color", "1,0,0"}});
        for (const tCase& c : cases) {
            // A null material name addresses the global list and a null parameter name means the
            // whole list. Both lists are emptied on each turn so that the overrides of one row
            // cannot leak into the next.
            run.parser.RemoveMaterialParameterOverride(nullptr, nullptr);
            run.parser.RemoveMaterialParameterOverride("painted", nullptr);
            if (c.global) {
                run.parser.SetMaterialParameterOverride(nullptr, "color", "0,1,0");
            }
            if (c.own) {
                // The material name is pooled folded, so any case names the material.
                run.parser.SetMaterialParameterOverride("PAINTED", "color", "0,0,1");
            }
            // Overrides are looked up when the definition is run, so those set just above act on
            // this pass although the definition object was made before the loop. Each pass is
            // closed again before the overrides change for the next row.
            const tParseMaterialDefinitionResult result = run.parser.BeginParseMaterialDefinition(definition);
            ASSERT_NE(result.materialAttributes, nullptr);
            EXPECT_EQ(DefaultFloat3(result.materialAttributes, "c"), c.expected) << c.global << c.own;
            run.parser.EndParseMaterialDefinition();
        }
    });
}

TEST(SGMaterialParser, OverrideListsStaySortedReplaceAndEmpty) {
    WithoutDevice({}, [](tNoDevice& run) {
        cMaterialParser& parser = run.parser;
        // The names arrive out of order and "alpha" arrives twice. Four calls must leave three
        // entries, with the second value of "alpha" in place of the first: 4 instead of 2.
        parser.SetMaterialParameterOverride(nullptr, "zeta", "1");
        parser.SetMaterialParameterOverride(nullptr, "alpha", "2");
        parser.SetMaterialParameterOverride(nullptr, "mid", "3");
        parser.SetMaterialParameterOverride(nullptr, "alpha", "4");
        ASSERT_EQ(parser.mGlobalParameterOverrides.size(), 3u);
        // The order is checked with the parser's own comparison, and "alpha" is then found by
        // scanning. The test thus requires that the list is sorted without assuming that the order
        // is alphabetical, which pooled names need not follow.
        EXPECT_TRUE(std::is_sorted(parser.mGlobalParameterOverrides.begin(), parser.mGlobalParameterOverrides.end(),
                                   cMaterialParser::cLessMaterialParameterOverride()));
        for (const auto& [name, value] : parser.mGlobalParameterOverrides) {
            if (std::string(name.String()) == "alpha") {
                EXPECT_STREQ(value.String(), "4");
            }
        }
        // Three entries become two: "mid" goes, and removing a name that is not in the list
        // changes nothing.
        parser.RemoveMaterialParameterOverride(nullptr, "mid");
        parser.RemoveMaterialParameterOverride(nullptr, "absent");
        EXPECT_EQ(parser.mGlobalParameterOverrides.size(), 2u);
        parser.RemoveMaterialParameterOverride(nullptr, nullptr);
        EXPECT_TRUE(parser.mGlobalParameterOverrides.empty());

        parser.SetMaterialParameterOverride("a", "x", "1");
        parser.SetMaterialParameterOverride("a", "y", "2");
        // Removing all overrides of a material empties its list but keeps its entry in the map.
        // Code that walks the map must therefore expect materials with an empty list.
        parser.RemoveMaterialParameterOverride("a", nullptr);
        const auto a = parser.mMaterialParameterOverrides.find(nKJSceneGraph::MaterialNameToHandle("a"));
        ASSERT_NE(a, parser.mMaterialParameterOverrides.end());
        EXPECT_TRUE(a->second.empty());
        // An unknown material gets an empty list.
        parser.RemoveMaterialParameterOverride("unknown", "x");
        const auto unknown = parser.mMaterialParameterOverrides.find(nKJSceneGraph::MaterialNameToHandle("unknown"));
        ASSERT_NE(unknown, parser.mMaterialParameterOverrides.end());
        EXPECT_TRUE(unknown->second.empty());
        // The global list was not touched by the material's.
        EXPECT_TRUE(parser.mGlobalParameterOverrides.empty());
    });
}

TEST(SGMaterialParser, ADefinitionOverrideRunsItsDefinitionForThatMaterialOnly) {
    WithoutDevice({kAttributesScript}, [](tNoDevice& run) {
        auto a = Definition("a", "ColorAttribute", {{"color", "1,1,1"}});
        auto b = Definition("b", "ColorAttribute", {{"color", "1,1,1"}});
        // The second call names the same material in another case, so it replaces the first: one
        // entry remains, holding "PrimedAttribute". "Missing" is not a definition of the script,
        // and if it were still in force the pass for this material would fail and yield no names.
        run.parser.SetMaterialDefinitionOverride("A", "Missing");
        run.parser.SetMaterialDefinitionOverride("a", "PrimedAttribute");
        ASSERT_EQ(run.parser.mDefinitionOverrides.size(), 1u);
        EXPECT_STREQ(run.parser.mDefinitionOverrides.begin()->second.String(), "PrimedAttribute");
        // Runs a whole attribute pass and joins the names of all attributes of all data types. The
        // definitions used here have one attribute each, so the result is simply its name; a
        // failed pass gives the empty string. The pass is closed before returning, so calls can
        // follow one another.
        auto attributeNames = [&](cIMaterialDefinition* definition) {
            std::string names;
            const tParseMaterialDefinitionResult result = run.parser.BeginParseMaterialDefinition(definition);
            if (result.materialAttributes != nullptr) {
                for (uint32_t t = 0; t < result.materialAttributes->NumMaterialAttributeDataTypes(); ++t) {
                    const uint32_t type = result.materialAttributes->MaterialAttributeDataType(t);
                    for (uint32_t i = 0; i < result.materialAttributes->NumMaterialAttributes(type); ++i) {
                        names += result.materialAttributes->MaterialAttributeInfo(i, type).name;
                    }
                }
            }
            run.parser.EndParseMaterialDefinition();
            return names;
        };
        // The passes run in the order a, b, a. The middle one shows that the override does not
        // spill over to another material with the same definition, and the last one that the other
        // material's run did not wear it out.
        EXPECT_EQ(attributeNames(a), "primed");
        EXPECT_EQ(attributeNames(b), "c");
        EXPECT_EQ(attributeNames(a), "primed");
        run.parser.RemoveMaterialDefinitionOverride("a");
        // Removing the override of a material that has none is harmless. Afterwards the first
        // material falls back to its own definition and yields "c" again.
        run.parser.RemoveMaterialDefinitionOverride("never");
        EXPECT_TRUE(run.parser.mDefinitionOverrides.empty());
        EXPECT_EQ(attributeNames(a), "c");
    });
}

// ---------------------------------------------------------------------------------------------------------
// The attribute pass.

TEST(SGMaterialParser, TheAttributePassCollectsAttributesAndPreCreateListsUntilItEnds) {
    WithoutDevice({kAttributesScript}, [](tNoDevice& run) {
        auto definition = Definition("Everything", "Everything");
        EXPECT_FALSE(run.parser.InBeginParseMaterialDefinition());
        // The pass stays open after this call, and its results are read in that state.
        // EndParseMaterialDefinition drops the attributes and empties the pre-create lists, so
        // everything the test wants from the result has to be looked at before it.
        const tParseMaterialDefinitionResult result = run.parser.BeginParseMaterialDefinition(definition);
        EXPECT_TRUE(run.parser.InBeginParseMaterialDefinition());
        ASSERT_NE(result.materialAttributes, nullptr);
        // The material was named "Everything" but its attributes answer with the folded form, so
        // code that compares this name has to use lower case.
        EXPECT_STREQ(result.materialAttributes->Name(), "everything");
        EXPECT_EQ(result.materialAttributes->NumMaterialAttributes(nVXEvent::cScalarEventFloat::kTypeID), 1u);
        EXPECT_EQ(result.materialAttributes->NumMaterialAttributes(nVXEvent::cVector2fEvent::kTypeID), 1u);
        EXPECT_EQ(DefaultFloat3(result.materialAttributes, "tint"), nVXNumerics::cVector3f(0.25f, 0.5f, 0.75f));
        ASSERT_EQ(result.numPreCreateViewerRenderTypes, 2u);
        EXPECT_EQ(result.preCreateViewerRenderTypes[0], 0u);
        EXPECT_EQ(result.preCreateViewerRenderTypes[1], 3u);
        // Two preCreate commands with lights give two sets of twelve.
        ASSERT_EQ(result.numPreCreateLightCountSets, 2u);
        // The sets lie one after the other in a single array, so set i starts at index 12 * i and
        // two sets take 24 values. In the first set the counts at indices 1 and 2 are 2 and 1; in
        // the second those at indices 3 and 4 are 1 and 2, at positions 15 and 16 of the array.
        const std::vector<uint32_t> sets(result.preCreateLightCountSets, result.preCreateLightCountSets + 24);
        EXPECT_EQ(sets, (std::vector<uint32_t>{0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
                                               0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_TRUE(result.preCreateDeformations);
        // Nothing of the shader blocks ran.
        EXPECT_EQ(run.parser.mShader, nullptr);
        // The parse state separates this pass from a shader-creation run. One definition serves
        // both, and the state decides which of its blocks take effect, so here no shader object
        // comes into being.
        EXPECT_EQ(run.parser.mParseState, cMaterialParser::kAttributePass);

        run.parser.EndParseMaterialDefinition();
        EXPECT_FALSE(run.parser.InBeginParseMaterialDefinition());
        EXPECT_EQ(run.parser.mMaterialAttributes, nullptr);
        EXPECT_TRUE(run.parser.mPreCreateViewerRenderTypes.empty());
        EXPECT_TRUE(run.parser.mPreCreateLightCounts.empty());
        EXPECT_FALSE(run.parser.mPreCreateDeformations);
    });
}

TEST(SGMaterialParser, ErrorsOfTheAttributePassAreLoggedAndLeaveNothing) {
    WithoutDevice({kAttributesScript}, [](tNoDevice& run) {
        struct tCase {
            const char* definition;
            const char* message;
        };
        // Each row is a definition of the script with a single mistake and the text that its log
        // entry has to contain. All rows run on one parser, so the test also shows that one failed
        // pass does not disturb the next.
        const tCase cases[] = {
            {"TooManyStandardLights", "Too many lights"},
            {"WrappingLightCounts", "Too many lights"},
            {"TooManyOtherLights", "Too many lights"},
            {"OddLightValues", "Expecting at least 2 arguments for switch 'lights'"},
            {"ViewerTypeOutOfRange", "Viewer render type out of range"},
            {"PreCreateWithArgument", "Wrong number of arguments"},
            {"RepeatedAttribute", "Material attribute already defined"},
            {"UnknownAttributeType", "Unknown material attribute type"},
            {"MaterialWithArgument", "Wrong number of arguments"},
            {"AttributesWithArgument", "Wrong number of arguments"},
            {"NotDefinedAnywhere", "Unknown definition"},
            // Not a macro name: never pasted into the command line.
            {"Everything() \nset x", "Bad material definition name"},
        };
        for (const tCase& c : cases) {
            auto definition = Definition("broken", c.definition);
            // The log grows over the whole case. Remembering its length limits the search to what
            // this row wrote, otherwise a message such as "Too many lights" from an earlier row
            // would satisfy the check.
            const size_t before = run.Log().size();
            const tParseMaterialDefinitionResult result = run.parser.BeginParseMaterialDefinition(definition);
            const std::string log = run.Log().substr(before);
            EXPECT_NE(log.find("Parse error whilst parsing attributes for material definition 'broken':"),
                      std::string::npos)
                << c.definition << log;
            EXPECT_NE(log.find(c.message), std::string::npos) << c.definition << log;
            // The error discards what was collected before it. The caller gets null attributes and
            // zero counts, not the part of the definition that had already been read.
            EXPECT_EQ(result.materialAttributes, nullptr) << c.definition;
            EXPECT_EQ(result.numPreCreateLightCountSets, 0u) << c.definition;
            EXPECT_EQ(result.preCreateLightCountSets, nullptr) << c.definition;
            EXPECT_EQ(result.numPreCreateViewerRenderTypes, 0u) << c.definition;
            // A pass that failed still counts as begun. Every BeginParseMaterialDefinition needs
            // its EndParseMaterialDefinition, whatever the result was.
            EXPECT_TRUE(run.parser.InBeginParseMaterialDefinition());
            // The error reset dropped the material's namespace.
            EXPECT_STREQ(run.parser.CurrentScope(), "") << c.definition;
            run.parser.EndParseMaterialDefinition();
        }
        // One name in two types is two attributes.
        auto definition = Definition("twice", "SameNameOtherType");
        const tParseMaterialDefinitionResult result = run.parser.BeginParseMaterialDefinition(definition);
        ASSERT_NE(result.materialAttributes, nullptr);
        EXPECT_EQ(result.materialAttributes->NumMaterialAttributeDataTypes(), 2u);
        run.parser.EndParseMaterialDefinition();
    });
}

TEST(SGMaterialParser, WithoutADefinitionNameTheAttributePassRunsNothing) {
    WithoutDevice({kAttributesScript}, [](tNoDevice& run) {
        auto definition = Definition("nameless", nullptr);
        // A missing definition name leaves the attributes null, just as a script error does, but
        // the pass is open all the same and has to be ended by the caller.
        const tParseMaterialDefinitionResult result = run.parser.BeginParseMaterialDefinition(definition);
        EXPECT_EQ(result.materialAttributes, nullptr);
        EXPECT_TRUE(run.parser.InBeginParseMaterialDefinition());
        run.parser.EndParseMaterialDefinition();
    });
}

// A definition from a record may carry no material name: nothing runs, and the parser says why.
TEST(SGMaterialParser, ADefinitionWithoutAMaterialNameRunsNothing) {
    WithoutDevice({kAttributesScript}, [](tNoDevice& run) {
        auto definition = Definition(nullptr, "Everything");
        ASSERT_EQ(definition->MaterialName(), nullptr);
        // The search starts at this offset, so the message must come from the pass below and not
        // from parsing the script.
        const size_t before = run.Log().size();
        const tParseMaterialDefinitionResult result = run.parser.BeginParseMaterialDefinition(definition);
        EXPECT_EQ(result.materialAttributes, nullptr);
        EXPECT_NE(run.Log().find("The material definition has no material name", before), std::string::npos)
            << run.Log().substr(before);
        EXPECT_STREQ(run.parser.CurrentScope(), "");
        run.parser.EndParseMaterialDefinition();
    });
}

// ---------------------------------------------------------------------------------------------------------
// Attribute-or-constant arguments.

TEST(SGMaterialParser, AttributeArgumentsGiveOffsetsAndConstantsGiveValues) {
    // The constants are evaluated by the process's material parser.
    WithoutDevice({}, [](tNoDevice&) {
        // Attributes are filled by hand so that their places in the value block are known. Two
        // four-float attributes of 16 bytes each put "shininess" at offset 16, which is asserted
        // before the cases below rely on it.
        cKJAutoRefCount<cMaterialAttributes> attributes(new cMaterialAttributes());
        attributes->AddMaterialAttribute("ambient", nVXEvent::cVector4fEvent());
        attributes->AddMaterialAttribute("shininess", nVXEvent::cVector4fEvent());
        attributes->AddMaterialAttribute("gloss", nVXEvent::cScalarEventFloat());
        attributes->AddMaterialAttribute("tint", nVXEvent::cVector3fEvent());
        attributes->AddMaterialAttribute("uv", nVXEvent::cVector2fEvent());
        ASSERT_EQ(attributes->MaterialAttributeInfo("shininess", nVXEvent::cVector4fEvent::kTypeID).offset, 16u);

        tAttributeColorRGB color;
        tAttributeFloat alpha;
        // An argument starting with "@" names an attribute and gives a byte offset in place of a
        // value. A four-float attribute supplies colour and alpha together: the colour starts at
        // 16, and alpha is the fourth float, at 16 + 3 * 4 = 28.
        cMaterialParser::ParseAttributeColor("@shininess", attributes, color, alpha);
        EXPECT_EQ(color.offset, 16);
        EXPECT_EQ(alpha.offset, 28);
        // The offset is looked up and not written as a number, because it depends on how the
        // values of the different data types are laid out behind one another.
        const int32_t tint =
            static_cast<int32_t>(attributes->MaterialAttributeInfo("tint", nVXEvent::cVector3fEvent::kTypeID).offset);
        // A three-float attribute has no fourth component, so alpha becomes a constant: offset -1
        // and value 1. This also shows that the alpha offset of 28 left by the previous call is
        // overwritten.
        cMaterialParser::ParseAttributeColor("@tint", attributes, color, alpha);
        EXPECT_EQ(color.offset, tint);
        EXPECT_EQ(alpha.offset, -1);
        EXPECT_EQ(alpha.value, 1.0f);
        // A constant needs no attributes, so null is accepted here. The offset -1 is what marks a
        // value as constant, and users of these structures must test it before they read from the
        // attribute block.
        cMaterialParser::ParseAttributeColor("0.5, 0.25, 1", nullptr, color, alpha);
        EXPECT_EQ(color.offset, -1);
        EXPECT_EQ(color.r, 0.5f);
        EXPECT_EQ(color.g, 0.25f);
        EXPECT_EQ(color.b, 1.0f);
        EXPECT_EQ(alpha.offset, -1);
        EXPECT_EQ(alpha.value, 1.0f);

        EXPECT_EQ(cMaterialParser::ParseAttributeFloat("@gloss", attributes).offset,
                  static_cast<int32_t>(attributes->MaterialAttributeInfo("gloss", nVXEvent::cScalarEventFloat::kTypeID).offset));
        // Constants are expressions, not just literals, so "2 * 3" has to arrive as 6 with no
        // offset.
        const tAttributeFloat constant = cMaterialParser::ParseAttributeFloat("2 * 3", attributes);
        EXPECT_EQ(constant.offset, -1);
        EXPECT_EQ(constant.value, 6.0f);
        const tAttributeVector2 uv = cMaterialParser::ParseAttributeVector2("(1, 2)", attributes);
        EXPECT_EQ(uv.offset, -1);
        EXPECT_EQ(uv.y, 2.0f);
        EXPECT_EQ(cMaterialParser::ParseAttributeVector3("@tint", attributes).offset, tint);

        // Unknown names, names of another type and no attributes at all.
        const std::function<void()> unknown[] = {
            [&] { cMaterialParser::ParseAttributeColor("@x", nullptr, color, alpha); },
            [&] { cMaterialParser::ParseAttributeColor("@uv", attributes, color, alpha); },
            [&] { cMaterialParser::ParseAttributeFloat("@tint", attributes); },
            [&] { cMaterialParser::ParseAttributeVector2("@x", attributes); },
            [&] { cMaterialParser::ParseAttributeVector3("@x", nullptr); },
        };
        // Every lambda has to throw. The failure inside the try block is reached only when the
        // call returns normally, and one message covers an unknown name, a name of an unsuitable
        // type and a null attribute object.
        for (const auto& parse : unknown) {
            try {
                parse();
                ADD_FAILURE() << "no error";
            } catch (const nVXCommandParser::cError& error) {
                EXPECT_STREQ(error.What(), "unknown attribute name");
            }
        }
    });
}

TEST(SGMaterialParser, FloatsBecomeCountsWithSaturationAndNaNAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct tCase {
        float value;
        uint32_t asUint;
        int32_t asInt;
    };
    // Values are rounded to the nearest whole number, so 2.4 gives 2 and 2.6 gives 3. Whatever
    // lies outside the target range goes to its nearest end: -3 becomes 0 as unsigned but stays -3
    // as signed. The last row is 2^32 - 256, the largest float below 2^32; it still fits the
    // unsigned type exactly while the signed one is already at its maximum.
    const tCase cases[] = {
        {2.4f, 2, 2},         {2.6f, 3, 3},          {-3.0f, 0, -3},       {nan, 0, 0},
        {inf, 0xFFFFFFFF, INT32_MAX}, {-inf, 0, INT32_MIN}, {1e20f, 0xFFFFFFFF, INT32_MAX}, {-1e20f, 0, INT32_MIN},
        {4294967040.0f, 4294967040u, INT32_MAX},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(SaturatingUint32(c.value), c.asUint) << c.value;
        EXPECT_EQ(SaturatingInt32(c.value), c.asInt) << c.value;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Results without a device.

TEST(SGMaterialParser, WithoutAnOperationalDeviceEveryRequestGetsAnEmptyShader) {
    WithoutDevice({kShadersScript}, [](tNoDevice& run) {
        gRecords.clear();
        auto definition = Definition("plain", "RecordsTheHint");
        // Without a device the request still succeeds, with a shader that has no passes. Callers
        // therefore need no special case for a missing device, and the empty record list confirms
        // that the script was not even started.
        const tCreated created = Create(run.parser, definition, QuadContext());
        EXPECT_EQ(created.result, cIMaterialParser::kShaderCreated);
        ASSERT_NE(created.shader, nullptr);
        EXPECT_TRUE(created.shader->Passes().empty());
        EXPECT_TRUE(gRecords.empty()) << "the definition ran";

        // Without a definition name nothing is made.
        auto nameless = Definition("nameless", nullptr);
        // The missing name is reported although there is no device either, so this condition takes
        // precedence over the empty shader given above.
        const tCreated none = Create(run.parser, nameless, QuadContext());
        EXPECT_EQ(none.result, cIMaterialParser::kNoDefinitionName);
        EXPECT_EQ(none.shader, nullptr);

        // The error-state shader is still delivered.
        static const cValidationVertexBuffers kBuffers;
        cIShader* out = nullptr;
        run.parser.CreateShaderForErrorStateVisualization(&out, nameless, kBuffers, QuadContext(),
                                                          cIMaterialParser::kNoDefinitionName);
        ASSERT_NE(out, nullptr);
        out->Release();
        EXPECT_EQ(run.parser.mParseState, cMaterialParser::kTopLevel);
    });
}

TEST(SGMaterialParser, DefaultStateBlocksAreTopLevelAndOfViewerTypesBelowSixteen) {
    WithoutDevice({"materialparser-defaultstates.matscript"}, [](tNoDevice& run) {
        cMaterialParser& parser = run.parser;
        // The vector is indexed by viewer render type and reaches just far enough for the highest
        // one defined. Type 3 makes it four slots long, and slots without a block hold null.
        ASSERT_EQ(parser.mDefaultStates.size(), 4u);
        EXPECT_EQ(parser.mDefaultStates[0], nullptr);
        ASSERT_NE(parser.mDefaultStates[3], nullptr);
        // The failed command left a validator that no context passes.
        cKJAutoRefCount<cIValidateRenderShaderContext> validator;
        EXPECT_TRUE(parser.mDefaultStates[3]->QIController(cIValidateRenderShaderContext::kIID, validator.AsPPVoidParam()));
        EXPECT_EQ(parser.mParseState, cMaterialParser::kTopLevel);
        EXPECT_EQ(parser.mShaderInit, nullptr);

        // A later block of the same type replaces it, without the validator.
        Parse(parser, "defaultState 3");
        // An open default-state block applies to all sixteen stages, listed as 0 to 15. The list
        // belongs to the block, so "end" has to empty it again or later commands would still find
        // stages selected.
        EXPECT_EQ(parser.mNumCurrentStages, 16u);
        EXPECT_EQ(parser.mCurrentStages[15], 15u);
        Parse(parser, "end");
        cKJAutoRefCount<cIValidateRenderShaderContext> none;
        EXPECT_FALSE(parser.mDefaultStates[3]->QIController(cIValidateRenderShaderContext::kIID, none.AsPPVoidParam()));
        EXPECT_EQ(parser.mNumCurrentStages, 0u);

        // The valid types are 0 to 15, so 16 and -1 are the first values outside on either side.
        // The other two lines have too few and too many arguments, which gives a different
        // message, hence the two accepted texts.
        for (const char* line : {"defaultState 16", "defaultState -1", "defaultState", "defaultState 1 2"}) {
            try {
                parser.ParseCommand(line);
                ADD_FAILURE() << line;
            } catch (const nVXCommandParser::cError& error) {
                const std::string message = error.What();
                EXPECT_TRUE(message.find("Viewer render type out of range") != std::string::npos ||
                            message.find("Expecting at") != std::string::npos)
                    << message;
            }
        }
        // The refused lines must not have enlarged the vector; it still ends at type 3.
        EXPECT_EQ(parser.mDefaultStates.size(), 4u);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Shader creation on the device.

TEST(SGMaterialParserDevice, TheFirstValidatingShaderBlockWinsAndAFailedOneLetsTheNextTry) {
    WithDevice({kShadersScript}, [](cHost&, cMaterialParser& parser) {
        auto layered = Definition("layered", "Layered");
        // Hardware vertex processing is what the fixed-function passes need here. With it the
        // first block validates, and layer 1 shows that the later blocks were not used although
        // they would do as well.
        const tCreated first = Create(parser, layered, QuadContext(true));
        EXPECT_EQ(first.result, cIMaterialParser::kShaderCreated);
        EXPECT_EQ(Layer(first), 1);
        ASSERT_NE(first.shader, nullptr);
        EXPECT_EQ(first.shader->Passes().size(), 1u);

        // Without hardware vertex processing the fixed-function blocks fail on this device: the chain ends
        // in a failure, and the next try's passes are numbered from 0 again.
        const tCreated failed = Create(parser, layered, QuadContext(false));
        EXPECT_EQ(failed.result, cIMaterialParser::kShaderFailedValidation);
        EXPECT_EQ(failed.shader, nullptr);
        EXPECT_EQ(parser.mParseState, cMaterialParser::kTopLevel);
        EXPECT_EQ(parser.mPassIndex, -1);
    });
}

TEST(SGMaterialParserDevice, AFailedBlockIsFollowedByOneThatBuildsItsPassesFromZero) {
    WithDevice({kShadersScript}, [](cHost&, cMaterialParser& parser) {
        // The definition is entered line by line, and its commands take effect only when Create
        // runs it. Its two shader blocks differ in their layer and in the failValidation line, so
        // the resulting layer tells which one survived.
        Parse(parser, "define FailThenPass ()");
        Parse(parser, "material");
        Parse(parser, "shader -layer 1");
        Parse(parser, "pass -fixedFunction");
        Parse(parser, "end");
        // Placed after the end of the pass, where the parser is back in the shader block, one of
        // the two states in which the command acts. The block has a valid pass by then, so only
        // this line makes it fail.
        Parse(parser, "failValidation");
        Parse(parser, "end");
        Parse(parser, "shader -layer 2");
        Parse(parser, "pass -fixedFunction");
        Parse(parser, "end");
        Parse(parser, "end");
        Parse(parser, "end");
        Parse(parser, "enddef");
        auto definition = Definition("second", "FailThenPass");
        const tCreated created = Create(parser, definition, QuadContext(true));
        EXPECT_EQ(created.result, cIMaterialParser::kShaderCreated);
        EXPECT_EQ(Layer(created), 2);
        ASSERT_NE(created.shader, nullptr);
        // Two pass blocks were run in all, but the shader has one pass. The pass of the failed
        // block is neither kept nor counted.
        EXPECT_EQ(created.shader->Passes().size(), 1u);
    });
}

TEST(SGMaterialParserDevice, ResultsOfRunsAndTheirLogs) {
    WithDevice({kShadersScript}, [](cHost& host, cMaterialParser& parser) {
        // A fixed-function pass for a context without hardware vertex processing.
        auto only = Definition("only", "OnlyFixedFunction");
        const tCreated failed = Create(parser, only, QuadContext(false));
        EXPECT_EQ(failed.result, cIMaterialParser::kShaderFailedValidation);
        EXPECT_NE(host.Log().find("*** Failed to validate a shader for material 'only' using 'OnlyFixedFunction' as "
                                  "definition! ***\n"),
                  std::string::npos);

        // A run that makes no shader: with no default material nothing, else the default's shader.
        gRecords.clear();
        auto none = Definition("none", "NoShaderBlock");
        // The result is kShaderCreated even though no shader is delivered, because the script ran
        // without an error. Callers have to test the pointer as well as the result.
        const tCreated nothing = Create(parser, none, QuadContext());
        EXPECT_EQ(nothing.result, cIMaterialParser::kShaderCreated);
        EXPECT_EQ(nothing.shader, nullptr);
        // The same definition now falls back to the default material, and layer 7 identifies the
        // shader as coming from there.
        parser.mDefaultMaterialDefinition = nKJSceneGraph::DefinitionNameToHandle("DefaultLayer7");
        const tCreated fallback = Create(parser, none, QuadContext());
        EXPECT_EQ(fallback.result, cIMaterialParser::kShaderCreated);
        EXPECT_EQ(Layer(fallback), 7);
        // The fallback is taken away again so that the runs further down cannot receive a default
        // shader in place of their own outcome.
        parser.mDefaultMaterialDefinition = nKJSceneGraph::cStringHandleRef();

        // The name hint is the definition's during the run, which is a shader-creation run.
        gRecords.clear();
        auto hinted = Definition("hinted", "RecordsTheHint");
        EXPECT_EQ(Create(parser, hinted, QuadContext()).result, cIMaterialParser::kShaderCreated);
        ASSERT_EQ(gRecords.size(), 1u);
        EXPECT_EQ(gRecords[0].hint, "RecordsTheHint");
        EXPECT_EQ(gRecords[0].parseState, cMaterialParser::kShaderCreation);

        // Script errors: result 3, no shader, top level again, the namespace gone.
        struct tCase {
            const char* definition;
            const char* message;
        };
        const tCase cases[] = {
            {"ScriptError", "Unknown command"},
            {"MissingVertexProgram", "Missing vertex program"},
            {"NestedShader", "Nested shader block"},
            {"NestedPass", "Nested pass block"},
            {"ShaderWithArgument", "Wrong number of arguments"},
            {"PassWithArgument", "Wrong number of arguments"},
            {"UnknownPassSwitch", "Unhandled switches"},
            {"DefaultStateInside", "Must appear as a top level command"},
            {"NotDefinedAnywhere", "Unknown definition"},
            // Not one macro name: the text is not pasted into "create ...()".
            {"Bad() \nrecordRun", "Bad material definition name"},
            {"Bad ()", "Bad material definition name"},
        };
        for (const tCase& c : cases) {
            gRecords.clear();
            auto definition = Definition("broken", c.definition);
            const size_t before = host.Log().size();
            const tCreated created = Create(parser, definition, QuadContext());
            EXPECT_EQ(created.result, cIMaterialParser::kScriptError) << c.definition;
            EXPECT_EQ(created.shader, nullptr) << c.definition;
            // The log entry has to name the material, "broken", and not the definition that
            // contains the mistake, since several materials may share one definition.
            EXPECT_TRUE(LoggedScriptError(host.Log().substr(before), "broken", c.message))
                << c.definition << host.Log().substr(before);
            EXPECT_EQ(parser.mParseState, cMaterialParser::kTopLevel);
            EXPECT_EQ(parser.mShader, nullptr);
            // Variables of a run live in a namespace named after the material. After an error the
            // namespace must be gone, or the next run for this material would start with values
            // left from the broken one.
            EXPECT_EQ(parser.Variable("broken:currentMaterialName"), nullptr) << c.definition;
            EXPECT_STREQ(parser.CurrentScope(), "");
            // This matters most for the row whose name carries a second line with recordRun: had
            // that text been pasted into the command, the record list would not be empty.
            EXPECT_TRUE(gRecords.empty()) << c.definition;
        }
    });
}

TEST(SGMaterialParserDevice, ADefinitionWithoutAMaterialNameIsAScriptErrorAndStillGetsItsErrorShader) {
    WithDevice({kShadersScript}, [](cHost& host, cMaterialParser& parser) {
        gRecords.clear();
        auto nameless = Definition(nullptr, "RecordsTheHint");
        const size_t before = host.Log().size();
        const tCreated created = Create(parser, nameless, QuadContext());
        // A missing material name is a script error, unlike a missing definition name, which has
        // the result kNoDefinitionName. Both stop before the definition runs.
        EXPECT_EQ(created.result, cIMaterialParser::kScriptError);
        EXPECT_EQ(created.shader, nullptr);
        EXPECT_NE(host.Log().find("The material definition has no material name", before), std::string::npos)
            << host.Log().substr(before);
        EXPECT_TRUE(gRecords.empty()) << "the definition ran";
        EXPECT_EQ(parser.mParseState, cMaterialParser::kTopLevel);
        EXPECT_STREQ(parser.CurrentScope(), "");

        static const cValidationVertexBuffers kBuffers;
        cIShader* out = nullptr;
        // The same nameless definition is passed on here, so the visualization cannot depend on a
        // material name. A shader has to come back even so, and the parser must end at top level.
        parser.CreateShaderForErrorStateVisualization(&out, nameless, kBuffers, QuadContext(),
                                                      cIMaterialParser::kScriptError);
        ASSERT_NE(out, nullptr);
        out->Release();
        EXPECT_EQ(parser.mParseState, cMaterialParser::kTopLevel);
    });
}

TEST(SGMaterialParserDevice, VerboseValidationComesFromTheGlobalPropertiesAndLogsTheRun) {
    WithDevice({kShadersScript}, [](cHost& host, cMaterialParser& parser) {
        auto layered = Definition("layered", "Layered");
        ASSERT_EQ(Create(parser, layered, QuadContext()).result, cIMaterialParser::kShaderCreated);
        // With no property service registered the verbose messages stay off. This has to be
        // checked first, because the log is never cleared within the case.
        EXPECT_EQ(host.Log().find("Creating/validating shader"), std::string::npos);
        cKJAutoRefCount<cVXPropertyManager> properties(new cVXPropertyManager());
        ASSERT_TRUE(host.framework.AddSystemService(properties));
        // The parser picks the property up although it was created before the service existed, so
        // the setting can be changed while the program runs.
        properties->SetValue(ibasic_string<char>("verboseShaderValidation"), AnyBoolean(true));
        ASSERT_EQ(Create(parser, layered, QuadContext()).result, cIMaterialParser::kShaderCreated);
        EXPECT_NE(host.Log().find("Creating/validating shader for material 'layered'\n"), std::string::npos);
        EXPECT_NE(host.Log().find("Validated shader OK\n"), std::string::npos);
        // The shader reports its refusals.
        ASSERT_EQ(Create(parser, layered, QuadContext(false)).result, cIMaterialParser::kShaderFailedValidation);
        EXPECT_NE(host.Log().find("...failed due to missing hw vp support at pass 0\n"), std::string::npos);
        // Default-state blocks follow the same property. They are validated when their block is
        // parsed, without any material, and so have a message of their own.
        parser.ParseCommand("defaultState 2");
        parser.ParseCommand("end");
        EXPECT_NE(host.Log().find("Creating/validating default state setup\n"), std::string::npos);
    });
}

TEST(SGMaterialParserDevice, ADefinitionOverrideRunsAlsoAfterAnotherMaterialsRun) {
    WithDevice({kShadersScript}, [](cHost&, cMaterialParser& parser) {
        auto a = Definition("a", "OwnDefinition");
        auto b = Definition("b", "OwnDefinition");
        parser.SetMaterialDefinitionOverride("a", "PrimeDefinition");
        // Layer 11 belongs to the overriding definition and layer 12 to the materials' own.
        // Running a, b and then a again shows that the override is applied afresh on each run and
        // that the run for b neither uses it nor removes it.
        EXPECT_EQ(Layer(Create(parser, a, QuadContext())), 11);
        EXPECT_EQ(Layer(Create(parser, b, QuadContext())), 12);
        EXPECT_EQ(Layer(Create(parser, a, QuadContext())), 11);
        parser.RemoveMaterialDefinitionOverride("a");
        EXPECT_EQ(Layer(Create(parser, a, QuadContext())), 12);
    });
}

TEST(SGMaterialParserDevice, PassSwitchesSetThePassFlags) {
    WithDevice({kShadersScript}, [](cHost&, cMaterialParser& parser) {
        auto flags = Definition("flags", "FlagsOfPasses");
        const tCreated created = Create(parser, flags, QuadContext());
        ASSERT_EQ(created.result, cIMaterialParser::kShaderCreated);
        ASSERT_NE(created.shader, nullptr);
        const auto& passes = created.shader->Passes();
        // The passes differ only in their switches. The last one has none and must have all three
        // flags clear, so a flag set for one pass must not be carried into the next.
        ASSERT_EQ(passes.size(), 4u);
        // "renderEachFrame" and "renderAlways" set one flag.
        EXPECT_TRUE(passes[0].renderAlways);
        EXPECT_TRUE(passes[1].renderAlways);
        EXPECT_FALSE(passes[2].renderAlways);
        EXPECT_TRUE(passes[2].clipAlways);
        EXPECT_TRUE(passes[2].modifiedEachFrameHint);
        EXPECT_FALSE(passes[3].clipAlways || passes[3].modifiedEachFrameHint || passes[3].renderAlways);
    });
}

TEST(SGMaterialParserDevice, NotificationsGoToThePassLastOpened) {
    WithDevice({kShadersScript}, [](cHost& host, cMaterialParser& parser) {
        auto notifies = Definition("notifies", "Notifies");
        const tCreated created = Create(parser, notifies, QuadContext());
        ASSERT_EQ(created.result, cIMaterialParser::kShaderCreated);
        ASSERT_NE(created.shader, nullptr);
        const auto& passes = created.shader->Passes();
        ASSERT_EQ(passes.size(), 2u);
        // Picks out the controllers that answer the notify interface. Each successful query takes
        // a reference, which is released at once; the returned pointers are therefore not counted
        // and stay valid only while the shader that owns the pass is alive.
        auto notifications = [](const cShaderRenderPassInfo& pass) {
            std::vector<cIShaderController*> found;
            for (const auto& controller : pass.controllers) {
                void* out = nullptr;
                if (controller->QueryInterface(cIShaderControllerNotify::kIID, &out)) {
                    found.push_back(controller);
                    static_cast<cIShaderControllerNotify*>(out)->Release();
                }
            }
            return found;
        };
        // Builds a controller with a known text to compare against, because the tests recognise a
        // notification through IsEqualTo rather than by reading its string.
        auto expected = [&](const char* text) {
            cKJAutoRefCount<cShaderControllerNotify> notify(new cShaderControllerNotify());
            notify->SetNotifyString(text);
            // Validated, as the shader's are, so that it has its hash.
            EXPECT_TRUE(notify->InitDeviceResourcesAndValidate(host.Device()->AsIDeviceEnum(), QuadContext(), true, false));
            return notify;
        };
        const auto first = notifications(passes[0]);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_TRUE(first[0]->IsEqualTo(expected("after the first")));
        const auto second = notifications(passes[1]);
        // The second pass has exactly one notification, "inside". The one given before that pass
        // was opened belongs to the first pass or to none, and must not turn up here.
        ASSERT_EQ(second.size(), 1u);
        EXPECT_TRUE(second[0]->IsEqualTo(expected("inside")));
        // Also guards the comparison itself: if IsEqualTo ignored the text, the two expectations
        // above would hold for any notification.
        EXPECT_FALSE(second[0]->IsEqualTo(expected("before")));
    });
}

TEST(SGMaterialParserDevice, ShadersStartFromTheDefaultStateOfTheirViewerTypeUnlessTheyIgnoreIt) {
    WithDevice({kShadersScript, "materialparser-defaultstates.matscript"}, [](cHost&, cMaterialParser& parser) {
        auto from = Definition("from", "FromDefaultState");
        auto ignoring = Definition("ignoring", "IgnoringDefaultState");
        // Viewer type 3's default state failed: every shader started from it fails.
        EXPECT_EQ(Create(parser, from, QuadContext(true, 3)).result, cIMaterialParser::kShaderFailedValidation);
        const tCreated ignored = Create(parser, ignoring, QuadContext(true, 3));
        EXPECT_EQ(ignored.result, cIMaterialParser::kShaderCreated);
        EXPECT_EQ(Layer(ignored), 4);
        // Other viewer types have no default state.
        EXPECT_EQ(Layer(Create(parser, from, QuadContext(true, 2))), 3);

        // A shader-wide controller of a default state reaches the shaders started from it only.
        cKJAutoRefCount<cShaderInit> state(new cShaderInit());
        // Added without a pass index, so it belongs to the whole shader and is handed to each pass
        // made later.
        state->AddController(cKJAutoRefCount<cIShaderController>(new cFFDepthOffset()));
        // Six slots make index 5 valid. The slots added in between stay null and so count as
        // viewer types without a default state.
        parser.mDefaultStates.resize(6);
        parser.mDefaultStates[5] = state;
        const tCreated started = Create(parser, from, QuadContext(true, 5));
        ASSERT_EQ(started.result, cIMaterialParser::kShaderCreated);
        const tCreated empty = Create(parser, ignoring, QuadContext(true, 5));
        ASSERT_EQ(empty.result, cIMaterialParser::kShaderCreated);
        ASSERT_EQ(started.shader->Passes().size(), 1u);
        ASSERT_EQ(empty.shader->Passes().size(), 1u);
        // The counts are compared with each other and not with a fixed number. The two definitions
        // give equal passes, so the one extra controller can only come from the default state.
        EXPECT_EQ(started.shader->Passes()[0].controllers.size(), empty.shader->Passes()[0].controllers.size() + 1);
        // The default state itself is not changed by the shaders made from it.
        EXPECT_EQ(state->ShaderInitData().layer, 0);
    });
}

TEST(SGMaterialParserDevice, ErrorStatesRunTheirDefinitionsAndAlwaysDeliverAShader) {
    WithDevice({kShadersScript}, [](cHost& host, cMaterialParser& parser) {
        static const cValidationVertexBuffers kBuffers;
        auto definition = Definition("failing", "Whatever", {{"color", "1,0,0"}});
        // Each result has its own visualization definition, recognised by its layer.
        // kShaderCreated is not an error and has no such definition, so a shader of layer 0 is
        // expected for it.
        const std::pair<cIMaterialParser::tCreateShaderResult, int32_t> cases[] = {
            {cIMaterialParser::kShaderFailedValidation, 101},
            {cIMaterialParser::kNoDefinitionName, 102},
            {cIMaterialParser::kScriptError, 103},
            {cIMaterialParser::kInconsistentSupportedRenderShaderContexts, 104},
            {cIMaterialParser::kShaderCreated, 0},
        };
        for (const auto& [result, layer] : cases) {
            cIShader* out = nullptr;
            parser.CreateShaderForErrorStateVisualization(&out, definition, kBuffers, QuadContext(), result);
            ASSERT_NE(out, nullptr) << result;
            EXPECT_EQ(out->ShaderInfo()->layer, layer) << result;
            out->Release();
            EXPECT_EQ(parser.mParseState, cMaterialParser::kTopLevel);
            // The error definitions also run under the material's namespace. It has to be removed
            // after a successful run as well, not only after an error.
            EXPECT_EQ(parser.Variable("failing:currentMaterialName"), nullptr);
        }
        // Without the error state's definition: logged, and an empty shader all the same.
        Parse(parser, "undefine VisualizeParseMaterialFailure");
        cIShader* out = nullptr;
        parser.CreateShaderForErrorStateVisualization(&out, definition, kBuffers, QuadContext(),
                                                      cIMaterialParser::kScriptError);
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(static_cast<cShader*>(out)->Passes().empty());
        out->Release();
        EXPECT_NE(host.Log().find("Failed to create error state visualization shader -- error:"), std::string::npos);
        // A definition that makes no shader.
        Parse(parser, "undefine VisualizeValidationFailure");
        // The replacement has no shader block, so it runs without an error and makes nothing. That
        // is a different path from the missing definition above and has its own log message.
        Parse(parser, "define VisualizeValidationFailure ()");
        Parse(parser, "recordRun");
        Parse(parser, "enddef");
        parser.CreateShaderForErrorStateVisualization(&out, definition, kBuffers, QuadContext(),
                                                      cIMaterialParser::kShaderFailedValidation);
        ASSERT_NE(out, nullptr);
        out->Release();
        EXPECT_NE(host.Log().find("No shader was created for error state visualization material definition 'failing'\n"),
                  std::string::npos);
    });
}

TEST(SGMaterialParserDevice, AScriptedFixedFunctionPassDrawsTheQuadAsTheHandBuiltShader) {
    WithDevice({kShadersScript}, [](cHost& host, cMaterialParser& parser) {
        // The states every picture shares, as a default state.
        cKJAutoRefCount<cShaderInit> states(new cShaderInit());
        nVXGraphic4::cCullModeState cull;
        cull.mode = 0;
        states->AddState(cull);
        nVXGraphic4::cFFLightingState lighting;
        lighting.lighting = false;
        states->AddState(lighting);
        nVXGraphic4::cDepthTestState depth;
        depth.test = false;
        depth.write = false;
        states->AddState(depth);
        // Slot 0 is the default state of viewer type 0, which is the type QuadContext gives by
        // default, so the scripted shader starts from it without naming it.
        parser.mDefaultStates.assign(1, cKJAutoRefCount<cIShaderInit>(states));

        auto quad = Definition("quad", "QuadMaterial");
        const cRenderShaderContext context = QuadContext();
        const tCreated scripted = Create(parser, quad, context);
        ASSERT_EQ(scripted.result, cIMaterialParser::kShaderCreated);
        ASSERT_NE(scripted.shader, nullptr);

        cKJAutoRefCount<cIShaderInit> byHand;
        // A clone is used because the object also serves as the parser's default state. Adding the
        // pass to it directly would change the start of every later shader of viewer type 0.
        ASSERT_TRUE(states->Clone(cIShaderInit::kIID, byHand.AsPPVoidParam()));
        // Gives index 0 and so belongs to the first pass, unlike a shader-wide controller. It
        // supplies the transforms of the fixed-function pipeline, and the null vertex program in
        // the next line selects that pipeline.
        byHand->AddController(0, cKJAutoRefCount<cIShaderController>(new cFFApplyTransforms()));
        byHand->SetVertexProgram(0, nullptr);
        cKJAutoRefCount<cShader> handBuilt(new cShader());
        static const cValidationVertexBuffers kBuffers;
        // Goes straight to the shader's own initialization, with the same context and buffers as
        // the scripted one but without the parser. A difference between the pictures would thus
        // point to the parser's side.
        ASSERT_TRUE(handBuilt->Initialize(host.Device(), byHand->ShaderInitData(), kBuffers, context, true));

        cKJAutoRefCount<nVXSGShaderTest::cQuadGeometry> geometry(
            new nVXSGShaderTest::cQuadGeometry({{-0.5f, -0.5f, 0.5f, 0.5f, 0.5f}}));
        // Each call draws one frame of its own with the same geometry, part and context. Only the
        // shader changes, so the two pictures can be compared pixel by pixel.
        auto draw = [&](const cShader* shader) {
            return host.Frame([&] {
                cRenderContext render = host.Context();
                cGeomPartRenderInfo part;
                part.geometry = geometry;
                part.partIndex = 0;
                part.renderShaderContext = context;
                shader->RenderPart(&render, part);
            });
        };
        const nVXSGShaderTest::cDevicePicture fromScript = draw(scripted.shader);
        const nVXSGShaderTest::cDevicePicture fromHand = draw(handBuilt);
        // No tolerance is needed, since both pictures come from the same device with the same
        // states. Equality alone would also hold for two blank pictures, so the stored reference
        // in the next line is needed to show that the quad was really drawn.
        EXPECT_EQ(nVXSGShaderTest::DifferingPixels(fromScript, fromHand), 0u);
        nVXSGShaderTest::CompareWithReference(fromScript, "materialparser-fixed-function-quad.png");
    });
}

} // namespace
