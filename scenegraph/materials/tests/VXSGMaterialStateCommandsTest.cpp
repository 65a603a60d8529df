// The render-state, render-target and render-shader-context predicate commands of material scripts, run
// from the scripts tests/data/materialstates-*.matscript through the file parser: the states of default
// states without a device; passes, render targets, predicates, the fall-back chain and pictures on the
// 64 x 64 windowed device of the emulation under xvfb-run -a. Each case runs in a child process of its own.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserError.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "scenegraph/materials/VXSGMaterialStateCommands.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/tests/VXSGMaterialScriptTestSupport.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

using namespace nVXSceneGraph;
using namespace nVXSGMaterialScriptTest;

namespace {

const char* const kDefaultStatesScript = "materialstates-defaultstates.matscript";
const char* const kShadersScript = "materialstates-shaders.matscript";

// ---------------------------------------------------------------------------------------------------------
// Test commands.

// The shader descriptions as "keepDescription" found them, in order.
std::vector<cKJAutoRefCount<cIShaderInit>> gKept;
// The validator "matchValidator" compares with, and what it found.
cKJAutoRefCount<cValidateRenderShaderContext> gExpected;
// Stays at -1 until the command runs in a shader being built; then 1 for a match, and 0 for a
// difference, a missing validator or no expected one.
int gMatches = -1;

// Appends the description itself rather than a copy, so commands that follow in the same shader
// still show in the kept entry. The reference in gKept lets a test read it after Create has
// returned. Shader blocks that are passed over add nothing.
class cKeepDescriptionCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    void Execute(nVXCommandParser::cIArguments*) override {
        if (mState->mParseState == cMaterialParser::kInShader) {
            gKept.push_back(mState->mShaderInit);
        }
    }
    const char* Name() const override { return "keepDescription"; }
};

// Compares before the shader validates anything, so that neither validator has a hash yet.
class cMatchValidatorCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    void Execute(nVXCommandParser::cIArguments*) override {
        if (mState->mParseState != cMaterialParser::kInShader) {
            return;
        }
        cKJAutoRefCount<cIValidateRenderShaderContext> found;
        // The operands run in this order for a reason: `found` is filled by QIController before
        // IsEqualTo reads it, and gExpected is tested for null before it is used. The reference in
        // `found` is dropped when Execute returns.
        gMatches =
            mState->mShaderInit->QIController(cIValidateRenderShaderContext::kIID, found.AsPPVoidParam()) &&
                    gExpected != nullptr && gExpected->IsEqualTo(found)
                ? 1
                : 0;
    }
    const char* Name() const override { return "matchValidator"; }
};

// The null entry ends the list. Offering textureAddressing here lets it run inside a testStages
// block, where the current stages are set.
const nMaterialScript::tCommandFactory kTestStagesCommands[] = {
    &nMaterialScript::MakeCommand<nMaterialScript::cTextureAddressingCommand>, nullptr};

// "testStages stage...": stands for the texture-stage blocks, setting the current stages of the pass.
class cTestStagesCommand : public nMaterialScript::cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override {
        // The block is opened even when no shader is being built, so that its "end" line still has
        // a block to close.
        mState->StartBlock(this);
        if (mState->mParseState != cMaterialParser::kInShader) {
            return;
        }
        int32_t count = 0;
        // Accepts from none to 16 stages and writes their number to `count`. "testStages 3 5", for
        // example, leaves two current stages, 3 and 5, and a textureAddressing inside the block
        // then makes one state for each.
        const char* const* stages = arguments->NonSwitchArguments(count, 0, 16);
        mState->mNumCurrentStages = static_cast<uint32_t>(count);
        for (int32_t i = 0; i < count; ++i) {
            mState->mCurrentStages[i] = mState->ParseUintExpression(stages[i]);
        }
    }
    // Without this reset, commands after the block would still see its stages as current.
    void OnEndBlock() override { mState->mNumCurrentStages = 0; }
    const char* Name() const override { return "testStages"; }

protected:
    const nMaterialScript::tCommandFactory* SubCommands() const override { return kTestStagesCommands; }
};

// "testColor (r, g, b, a)": the pass draws the colour, its alpha included (stage 0 selects the colour
// scalar, argument 5).
class cTestColorCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override {
        if (mState->mParseState != cMaterialParser::kInShader) {
            return;
        }
        // The whole colour has to arrive as one argument, which is why scripts put its components
        // in parentheses; the four values are then packed into the single scalar of the state.
        const nVXNumerics::cVector4f c =
            mState->ParseVector4Expression(arguments->NonSwitchArguments(1)[0], 4);
        nVXGraphic4::cColorScalarState scalar;
        scalar.color = nControllerDetail::PackColorScalar(c[0], c[1], c[2], c[3]);
        // Both states go to the pass being read, and both are needed: the first holds the colour,
        // the second makes the stage select it.
        mState->mShaderInit->AddState(mState->mPassIndex, scalar);
        mState->mShaderInit->AddState(mState->mPassIndex,
                                      nVXGraphic4::cTextureBlendState::TwoArgBlend(0, 1, 5, 5, 1, 5, 5));
    }
    const char* Name() const override { return "testColor"; }
};

// "testTexture name": the pass shows the texture on stage 0 (argument 2).
class cTestTextureCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override {
        if (mState->mParseState != cMaterialParser::kInShader) {
            return;
        }
        // The name is passed on as written and put on stage 0 of the current pass; the blend state
        // that follows selects that stage's texture for colour and alpha alike.
        mState->mShaderInit->SetTexture(mState->mPassIndex, 0, arguments->NonSwitchArguments(1)[0], 0);
        mState->mShaderInit->AddState(mState->mPassIndex,
                                      nVXGraphic4::cTextureBlendState::TwoArgBlend(0, 1, 2, 2, 1, 2, 2));
    }
    const char* Name() const override { return "testTexture"; }
};

// StartParser calls this before it reads any script, so the scripts may name these commands. Each
// case has its own process and parser, so the registration is repeated for each.
void RegisterTestCommands(cMaterialParser& parser) {
    parser.RegisterCommand(new cKeepDescriptionCommand());
    parser.RegisterCommand(new cMatchValidatorCommand());
    parser.RegisterCommand(new cTestStagesCommand());
    parser.RegisterCommand(new cTestColorCommand());
    parser.RegisterCommand(new cTestTextureCommand());
}

// ---------------------------------------------------------------------------------------------------------
// Reading the results.

template <class State> const State& StateAt(const nKJGraphic4::cStateObjectsArray& states, uint32_t index) {
    // A failed EXPECT_LT is recorded but does not stop the function, so callers assert the number
    // of states first. The cast below is unchecked as well: State has to be the type that really
    // sits at this index.
    EXPECT_LT(index, states.NumStateObjects());
    return static_cast<const State&>(states.StateObject(index));
}

// Counts by interface rather than by concrete class. A successful QueryInterface hands out a
// reference, which is given back at once, so counting leaves the controllers' reference counts as
// they were.
uint32_t CountControllers(const std::vector<cKJAutoRefCount<cIShaderController>>& controllers, uint32_t iid) {
    uint32_t count = 0;
    for (const auto& controller : controllers) {
        void* out = nullptr;
        if (controller->QueryInterface(iid, &out)) {
            ++count;
            static_cast<cIShaderController*>(out)->Release();
        }
    }
    return count;
}

// Returns the first controller that answers to the interface, or null. The reference gained by the
// query is released before returning, so the pointer is borrowed and stays valid only while the
// vector, or something else, holds the controller.
cIShaderController* FindController(const std::vector<cKJAutoRefCount<cIShaderController>>& controllers,
                                   uint32_t iid) {
    for (const auto& controller : controllers) {
        void* out = nullptr;
        if (controller->QueryInterface(iid, &out)) {
            static_cast<cIShaderController*>(out)->Release();
            return controller;
        }
    }
    return nullptr;
}

// Runs one line, returning the parser's message ("" when it ran).
std::string RunLine(cMaterialParser& parser, const char* line) {
    // Parser errors arrive as exceptions. Turning them into text lets a test check a failing line
    // and go on with the next one; exceptions of other types pass through.
    try {
        parser.ParseCommand(line);
    } catch (const nVXCommandParser::cError& error) {
        return error.What();
    }
    return "";
}

// ---------------------------------------------------------------------------------------------------------
// Default states: every state command, without a device.

TEST(SGMaterialStateCommands, EveryStateCommandFillsItsStateInADefaultState) {
    // Checks the states of default state 1 by position, in the order the script's commands added
    // them. The count and the kinds are checked first, because StateAt casts without looking at
    // the kind.
    WithoutDevice({kDefaultStatesScript}, RegisterTestCommands, [](tNoDevice& run) {
        ASSERT_GE(run.parser.mDefaultStates.size(), 2u);
        // A slot of the vector may be null even when the size is sufficient, so the entry is
        // tested before it is dereferenced.
        ASSERT_NE(run.parser.mDefaultStates[1], nullptr);
        const cShaderInitData& data = run.parser.mDefaultStates[1]->ShaderInitData();
        const nKJGraphic4::cStateObjectsArray& states = data.states;
        // Nothing reached a pass.
        EXPECT_TRUE(data.passes.empty());
        // 19 states come from the other commands, and 32 from two textureAddressing lines that
        // make 16 states each.
        ASSERT_EQ(states.NumStateObjects(), 19u + 32u);
        // Kinds in script order. The run of three 17s is the alpha blends read at indices 4 to 6,
        // and the pair of 23s is the stencil functions read at 12 and 13.
        const uint8_t kinds[19] = {4, 5, 6, 7, 17, 17, 17, 18, 19, 20, 21, 22, 23, 23, 24, 8, 27, 29, 13};
        for (uint32_t i = 0; i < 19; ++i) {
            EXPECT_EQ(states.StateObject(i).KindID(), kinds[i]) << i;
        }
        EXPECT_EQ((StateAt<nVXGraphic4::cCullModeState>(states, 0).mode), 2);
        EXPECT_EQ((StateAt<nVXGraphic4::cFillModeState>(states, 1).mode), 0);
        EXPECT_FALSE((StateAt<nVXGraphic4::cShadingState>(states, 2).gouraud));
        // "-red false true": bit 0 of mask 0 only.
        const auto& write = StateAt<nVXGraphic4::cColorWriteEnableState>(states, 3);
        // Mask 0 goes from 0xF to 0xE as bit 0 is cleared. The second value, true, leaves mask 1
        // at 0xF, and masks 2 and 3 were given no value and stay full.
        EXPECT_EQ(std::vector<int>(write.masks, write.masks + 4), (std::vector<int>{0xE, 0xF, 0xF, 0xF}));
        // Source factor, destination factor, operation; "dstFactor one sub srcFactor srcAlpha" subtracts the
        // source from the destination.
        const std::vector<int> blends[] = {{4, 5, 0}, {4, 1, 2}, {1, 0, 4}};
        for (uint32_t i = 0; i < 3; ++i) {
            const auto& blend = StateAt<nVXGraphic4::cAlphaBlendState>(states, 4 + i);
            EXPECT_TRUE(blend.enabled) << i;
            EXPECT_EQ((std::vector<int>{blend.source, blend.destination, blend.operation}), blends[i]) << i;
        }
        const auto& alphaTest = StateAt<nVXGraphic4::cAlphaTestState>(states, 7);
        EXPECT_TRUE(alphaTest.enabled);
        // The low 8 bits of 300.
        EXPECT_EQ(alphaTest.reference, 44);
        EXPECT_EQ((StateAt<nVXGraphic4::cAlphaTestFunction>(states, 8).comparison), 4);
        const auto& depth = StateAt<nVXGraphic4::cDepthTestState>(states, 9);
        EXPECT_FALSE(depth.test);
        EXPECT_FALSE(depth.write);
        EXPECT_EQ((StateAt<nVXGraphic4::cDepthTestFunction>(states, 10).comparison), 1);
        const auto& stencil = StateAt<nVXGraphic4::cStencilState>(states, 11);
        EXPECT_TRUE(stencil.enabled);
        EXPECT_EQ(stencil.writeMask, 240u);
        const auto& accept = StateAt<nVXGraphic4::cStencilFunctionState>(states, 12);
        EXPECT_EQ(accept.comparison, 7);
        EXPECT_EQ(accept.reference, 0u);
        EXPECT_EQ(accept.readMask, 0xFFFFFFFFu);
        const auto& equal = StateAt<nVXGraphic4::cStencilFunctionState>(states, 13);
        EXPECT_EQ(equal.comparison, 2);
        EXPECT_EQ(equal.reference, 3u);
        EXPECT_EQ(equal.readMask, 255u);
        const auto& operation = StateAt<nVXGraphic4::cStencilOperationState>(states, 14);
        EXPECT_EQ(operation.onFail, 5);
        EXPECT_EQ(operation.onDepthFail, 0);
        EXPECT_EQ(operation.onPass, 2);
        const auto& fog = StateAt<nVXGraphic4::cFogState>(states, 15);
        EXPECT_TRUE(fog.enabled);
        EXPECT_FALSE(fog.rangeFog);
        EXPECT_TRUE(fog.pixelFog);
        EXPECT_EQ(fog.mode, 3);
        // These values are exactly representable as floats, so comparing them for equality is
        // sound.
        EXPECT_EQ(std::vector<float>({fog.red, fog.green, fog.blue, fog.density, fog.start, fog.end}),
                  (std::vector<float>{0.5f, 0.25f, 1.0f, 0.125f, 10.0f, 100.0f}));
        EXPECT_TRUE((StateAt<nVXGraphic4::cSpecularAddState>(states, 16).enabled));
        const auto& interpolation = StateAt<nVXGraphic4::cTexCoordInterpolationState>(states, 17);
        EXPECT_EQ(interpolation.coordSet, 1);
        EXPECT_EQ(interpolation.wrap, 5);
        const auto& perVertex = StateAt<nVXGraphic4::cFFPerVertexColorState>(states, 18);
        EXPECT_FALSE(perVertex.enabled);
        EXPECT_EQ(perVertex.ambientSource, 0);
        EXPECT_EQ(perVertex.diffuseSource, 0);
        EXPECT_EQ(perVertex.specularSource, 2);
        EXPECT_EQ(perVertex.emissiveSource, 2);
        // "textureAddressing clamp" and then three modes: 16 states each, stages 0 to 15.
        for (uint32_t i = 0; i < 32; ++i) {
            // The addressing states follow the 19 others. At i = 16 the second command begins, and
            // its sampler is 0 again.
            const auto& addressing = StateAt<nVXGraphic4::cTextureAddressingState>(states, 19 + i);
            ASSERT_EQ(addressing.KindID(), nVXGraphic4::kTextureAddressingState);
            EXPECT_EQ(addressing.sampler, i % 16) << i;
            // A single mode sets u and leaves v and w at 0; the line with three modes sets them
            // individually.
            const std::vector<int> expected = i < 16 ? std::vector<int>{2, 0, 0} : std::vector<int>{1, 3, 0};
            EXPECT_EQ((std::vector<int>{addressing.u, addressing.v, addressing.w}), expected) << i;
        }
        // State commands add state objects only; controllers come from commands such as
        // renderTarget, which the next test covers.
        EXPECT_TRUE(data.controllers.empty());
        // The block's end left the top level.
        EXPECT_EQ(run.parser.mParseState, cMaterialParser::kTopLevel);
        EXPECT_EQ(run.parser.mNumCurrentStages, 0u);
    });
}

// With no pass open, the render target and the validator are stored as controllers of the whole
// default state, in script order: the target first, the validator second. No state object is
// added.
TEST(SGMaterialStateCommands, ARenderTargetAndAValidatorOfADefaultStateGoShaderWide) {
    WithoutDevice({kDefaultStatesScript}, RegisterTestCommands, [](tNoDevice& run) {
        ASSERT_GE(run.parser.mDefaultStates.size(), 3u);
        const cShaderInitData& data = run.parser.mDefaultStates[2]->ShaderInitData();
        EXPECT_EQ(data.states.NumStateObjects(), 0u);
        ASSERT_EQ(data.controllers.size(), 2u);
        // Built through the same setters that describe a target by hand, then compared as a whole,
        // so a difference in clears, target, viewport or undo setting fails the one IsEqualTo
        // below.
        cApplyRenderTarget expected;
        expected.SetColorClear(true, {1.0f, 1.0f, 0.5f, 0.0f});
        expected.SetDepthStencilClear(true, 0.5f, 7);
        // The number selects a backbuffer; a texture target is selected by name instead, as with
        // "sceneTarget" in a later test.
        expected.SetRenderTargetSelect(1u, 0);
        expected.SetViewportStateSelect(1);
        expected.SetUndoStateRenderTargetSelect(true);
        EXPECT_TRUE(data.controllers[0]->IsEqualTo(&expected));
        cValidateRenderShaderContext validator;
        validator.SetViewerRenderType(2);
        validator.AddNumLights(2, 1);
        EXPECT_TRUE(data.controllers[1]->IsEqualTo(&validator));
        // "backbuffer" made no texture.
        EXPECT_FALSE(cTextureManager::Instance()->HasRegisteredTextureByName("viewerRenderTarget"));
    });
}

// Feeds lines to the parser one at a time, without any script file. The table runs first inside a
// default state, where each line has to raise its message, and then, apart from two commands,
// inside blocks that build nothing, where the same lines have to pass unnoticed.
TEST(SGMaterialStateCommands, BadStateLinesRaiseTheirMessagesAndOutsideTheBlocksNothingRuns) {
    WithoutDevice({}, RegisterTestCommands, [](tNoDevice& run) {
        struct tCase {
            const char* line;
            const char* message;
        };
        // Each message is looked up as a part of the error text, so the parser may add details
        // around it. Some entries sit just beyond a limit: 128 transforms, 64 morph targets and
        // viewer render type 16 are the first values refused.
        const tCase cases[] = {
            {"alphaBlend srcFactor one add srcFactor zero", "Syntax error"},
            {"alphaBlend dstFactor one add dstFactor zero", "Syntax error"},
            {"alphaBlend srcFactor one add dstFactor", "Expecting at least 5 arguments"},
            {"alphaBlend srcFactor one xor dstFactor zero", "Unknown enum 'xor'"},
            {"stencilOperation x", "Wrong number of arguments"},
            {"stencilOperation -onFail never", "Unknown enum 'never'"},
            {"ffPerVertexColor true", "Wrong number of arguments"},
            {"fog true false false linear (1, 1, 1) 0 1", "Expecting at least 8 arguments"},
            {"fog true false false linear (1, 1, 1) 0 1 2 3", "Expecting at most 8 arguments"},
            {"fog true false false fast (1, 1, 1) 0 1 2", "Unknown enum 'fast'"},
            {"cullmode sideways", "Unknown enum 'sideways'"},
            {"cullmode none -fast", "Unhandled switches:"},
            {"colorWriteEnable -red 1 1 1 1 0", "Expecting at most 4 arguments for switch 'red'"},
            {"textureAddressing clamp clamp clamp clamp", "Expecting at most 3 arguments"},
            {"texCoordInterpolation 0 wrapCoord0 wrapCoord1 wrapCoord2 wrapCoord3 wrapCoord0",
             "Expecting at most 5 arguments"},
            {"texCoordInterpolation 0 wrapCoord4", "Unknown enum 'wrapCoord4'"},
            {"renderTarget unregisteredTarget", "Missing -ratio/-fixed switch"},
            {"renderTarget unregisteredTarget -ratio (1, 1) -fixed (8, 8)",
             "Conflicting -ratio/-fixed switches"},
            {"renderTarget backbuffer -fixed (8, 8)", "Unhandled switches:"},
            {"validateRenderShaderContext 1", "Wrong number of arguments"},
            {"validateRenderShaderContext -viewerRenderType 16", "Viewer render type out of range"},
            {"validateRenderShaderContext -numTransforms 128", "Too many transforms"},
            {"validateRenderShaderContext -numMorphTargets 64", "Too many morph targets"},
            {"validateRenderShaderContext -vertexFormat texcoord (0, 1, 2) required",
             "Too many elements in expression"},
            {"validateRenderShaderContext -vertexFormat texcoord 0 maybe", "Unknown enum 'maybe'"},
            {"validateRenderShaderContext -flag skinned required", "Unknown enum 'skinned'"},
        };
        for (const tCase& c : cases) {
            // Opens a new block for each case, because the error of the previous one closed its
            // block.
            ASSERT_EQ(RunLine(run.parser, "defaultState 4"), "");
            const std::string message = RunLine(run.parser, c.line);
            EXPECT_NE(message.find(c.message), std::string::npos) << c.line << ": " << message;
            // The error closed the block; a run's error handling returns to the top level, here the test
            // does.
            EXPECT_NE(RunLine(run.parser, "end").find("Not inside a block"), std::string::npos) << c.line;
            run.parser.mParseState = cMaterialParser::kTopLevel;
        }
        // The same lines raise nothing where no default state or shader is built: they are not top-level
        // commands, and inside an unbuilt block they read nothing.
        EXPECT_NE(RunLine(run.parser, "cullmode none").find("Unknown command"), std::string::npos);
        // The attribute pass's material block, opened by hand.
        run.parser.mParseState = cMaterialParser::kAttributePass;
        // Opens three nested blocks in the attribute-pass state. No shader is being built there,
        // so the commands inside are recognised but do not read their arguments.
        ASSERT_EQ(RunLine(run.parser, "material"), "");
        ASSERT_EQ(RunLine(run.parser, "shader"), "");
        ASSERT_EQ(RunLine(run.parser, "pass"), "");
        for (const tCase& c : cases) {
            // 17 and 8 are the lengths of the two prefixes, so the textureAddressing and
            // validateRenderShaderContext lines are left out. The others have to return an empty
            // message even though their arguments are malformed.
            if (std::strncmp(c.line, "textureAddressing", 17) != 0 &&
                std::strncmp(c.line, "validate", 8) != 0) {
                EXPECT_EQ(RunLine(run.parser, c.line), "") << c.line;
            }
        }
        // The three lines close the pass, the shader and the material, innermost first.
        ASSERT_EQ(RunLine(run.parser, "end"), "");
        ASSERT_EQ(RunLine(run.parser, "end"), "");
        ASSERT_EQ(RunLine(run.parser, "end"), "");
        run.parser.mParseState = cMaterialParser::kTopLevel;
        // Several renderTarget lines above named this texture; neither the failing ones nor the
        // skipped ones may have registered it.
        EXPECT_FALSE(cTextureManager::Instance()->HasRegisteredTextureByName("unregisteredTarget"));
    });
}

// Runs the definition through the attribute pass alone, without creating a shader. The blocks in
// it that are passed over must not log an error while it does so.
TEST(SGMaterialStateCommands, TheAttributePassReadsNoneOfThePassedOverCommands) {
    WithoutDevice({kShadersScript}, RegisterTestCommands, [](tNoDevice& run) {
        auto definition = Definition("passedOver", "PassedOver");
        // Remembers the length of the log, so that only what the next call adds is searched.
        const size_t before = run.Log().size();
        run.parser.BeginParseMaterialDefinition(definition);
        // "rror" matches both "Error" and "error".
        EXPECT_EQ(run.Log().substr(before).find("rror"), std::string::npos) << run.Log().substr(before);
        run.parser.EndParseMaterialDefinition();
    });
}

// ---------------------------------------------------------------------------------------------------------
// Passes, on the device.

TEST(SGMaterialStateCommandsDevice, APassedOverShaderBlockReadsNothingAndRaisesNothing) {
    // The counterpart of the attribute-pass test, this time creating the shader. Besides the
    // result, the layer tells which shader was chosen: 1.
    WithDevice({kShadersScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        auto definition = Definition("passedOver", "PassedOver");
        const size_t before = host.Log().size();
        const tCreated created = Create(parser, definition, QuadContext());
        EXPECT_EQ(created.result, cIMaterialParser::kShaderCreated) << host.Log().substr(before);
        EXPECT_EQ(Layer(created), 1);
        EXPECT_EQ(host.Log().substr(before).find("rror"), std::string::npos) << host.Log().substr(before);
        // A texture that the skipped block names must not have been registered as a side effect.
        EXPECT_FALSE(cTextureManager::Instance()->HasRegisteredTextureByName("notRegisteredAnywhere"));
    });
}

// Checks that each command's result lands in the pass it was written in: the shader-wide states
// stay empty, the first pass gets four states and a render target, and the second gets one state
// and no target.
TEST(SGMaterialStateCommandsDevice, PassCommandsGoToTheirPassAndTextureAddressingToTheCurrentStages) {
    WithDevice({kShadersScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        gKept.clear();
        auto definition = Definition("passStates", "PassStates");
        const tCreated created = Create(parser, definition, QuadContext());
        ASSERT_EQ(created.result, cIMaterialParser::kShaderCreated) << host.Log();
        // keepDescription has run twice by now, and the second description is the one examined.
        ASSERT_EQ(gKept.size(), 2u);
        const cShaderInitData& data = gKept[1]->ShaderInitData();
        EXPECT_EQ(data.states.NumStateObjects(), 0u);
        ASSERT_EQ(data.passes.size(), 2u);
        const nKJGraphic4::cStateObjectsArray& first = data.passes[0].states;
        ASSERT_EQ(first.NumStateObjects(), 4u);
        EXPECT_EQ((StateAt<nVXGraphic4::cCullModeState>(first, 0).mode), 0);
        const auto& perVertex = StateAt<nVXGraphic4::cFFPerVertexColorState>(first, 1);
        EXPECT_TRUE(perVertex.enabled);
        EXPECT_EQ((std::vector<int>{perVertex.ambientSource, perVertex.diffuseSource,
                                    perVertex.specularSource, perVertex.emissiveSource}),
                  (std::vector<int>{1, 1, 2, 0}));
        // The addressing states sit at indices 2 and 3, one for each current stage: sampler 3,
        // then sampler 5. This differs from a default state, where one line makes states for 16
        // samplers.
        for (uint32_t i = 0; i < 2; ++i) {
            const auto& addressing = StateAt<nVXGraphic4::cTextureAddressingState>(first, 2 + i);
            ASSERT_EQ(addressing.KindID(), nVXGraphic4::kTextureAddressingState);
            EXPECT_EQ(addressing.sampler, i == 0 ? 3u : 5u);
            EXPECT_EQ((std::vector<int>{addressing.u, addressing.v, addressing.w}),
                      (std::vector<int>{2, 1, 0}));
        }
        // "renderTarget backbuffer": target 0, viewport 0, no texture.
        cIShaderController* target = FindController(data.passes[0].controllers, cIApplyRenderTarget::kIID);
        // FindController returns null when the pass has no such controller, so this has to stop
        // the test before the dereference below.
        ASSERT_NE(target, nullptr);
        cApplyRenderTarget expected;
        expected.SetColorClear(false, {});
        expected.SetDepthStencilClear(false, 0.0f, 0);
        expected.SetRenderTargetSelect(0u, 0);
        expected.SetViewportStateSelect(0);
        // The controller in the created shader has been validated against the device, so the
        // expected one goes through the same step before the two are compared.
        EXPECT_TRUE(expected.InitDeviceResourcesAndValidate(host.Device()->AsIDeviceEnum(), QuadContext(),
                                                            true, true));
        EXPECT_TRUE(target->IsEqualTo(&expected));
        EXPECT_FALSE(cTextureManager::Instance()->HasRegisteredTextureByName("backbuffer"));
        const nKJGraphic4::cStateObjectsArray& second = data.passes[1].states;
        // A single state shows that nothing from the first pass was carried over into the second.
        ASSERT_EQ(second.NumStateObjects(), 1u);
        EXPECT_EQ((StateAt<nVXGraphic4::cDepthTestFunction>(second, 0).comparison), 0);
        EXPECT_EQ(CountControllers(data.passes[1].controllers, cIApplyRenderTarget::kIID), 0u);
    });
}

// Each definition contains one mistake that is found while the shader is being created. The result
// has to be kScriptError, as opposed to kShaderFailedValidation, and the log has to name the
// material and the reason.
TEST(SGMaterialStateCommandsDevice, PassOnlyRefusalsAreScriptErrors) {
    WithDevice({kShadersScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        const std::pair<const char*, const char*> cases[] = {
            {"PerVertexColorInProgrammablePass", "Not in a fixed function pass section"},
            {"AddressingWithoutStage", "Bad sampler reg"},
            {"TargetWithoutSize", "Missing -ratio/-fixed switch"},
            {"TargetWithTwoSizes", "Conflicting -ratio/-fixed switches"},
            {"RangeOfThree", "Too many elements in expression"},
            {"ViewerTypeSwitchOutOfRange", "Viewer render type out of range"},
            {"PoseTransforms128", "Too many transforms"},
            {"MorphTargets64", "Too many morph targets"},
            {"SingleValueLightCount", "Bad light counts"},
            {"OddLightCounts", "Bad -lightCounts switch param count"},
            {"ConflictingLightSwitches", "Conflicting -lightCounts/-allLights switches"},
        };
        for (const auto& [name, message] : cases) {
            auto definition = Definition("broken", name);
            // The same material name serves for all cases, so the log is cut at this point to keep
            // the errors of earlier cases out of the search.
            const size_t before = host.Log().size();
            const tCreated created = Create(parser, definition, QuadContext());
            EXPECT_EQ(created.result, cIMaterialParser::kScriptError) << name;
            EXPECT_TRUE(LoggedScriptError(host.Log().substr(before), "broken", message))
                << name << host.Log().substr(before);
        }
        // These two targets were refused over their size switches, and that has to happen before a
        // texture is registered under their names.
        EXPECT_FALSE(cTextureManager::Instance()->HasRegisteredTextureByName("sizelessTarget"));
        EXPECT_FALSE(cTextureManager::Instance()->HasRegisteredTextureByName("doublySizedTarget"));
    });
}

// ---------------------------------------------------------------------------------------------------------
// Render targets.

void SetUpDeviceAgain(cHost& host) {
    // Sets up the existing device a second time, which makes the texture manager create its
    // registered textures again. The function returns void because ASSERT_TRUE needs that; on
    // failure it leaves this function only, and the calling test goes on.
    nVXGraphic4::cDeviceSetupParam param;
    param.backbufferFormat = nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
    param.backbufferCount = 1;
    param.configFlags = static_cast<uint32_t>(nVXGraphic4::kDeviceConfigNoPureDevice);
    ASSERT_TRUE(host.Device()->Setup(param));
}

// Follows one named target through its life: made by the first material, found again by the
// second, and created anew after a device set-up.
TEST(SGMaterialStateCommandsDevice, AFixedTargetIsMadeOnceRegisteredAndRecreatedByADeviceSetUp) {
    WithDevice({kShadersScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        gKept.clear();
        auto named = Definition("named", "NamedTarget");
        ASSERT_EQ(Create(parser, named, QuadContext()).result, cIMaterialParser::kShaderCreated)
            << host.Log();
        ASSERT_TRUE(cTextureManager::Instance()->HasRegisteredTextureByName("sceneTarget"));
        // Looks the texture up by name, just as another material would, instead of taking it from
        // the controller.
        nKJSceneGraph::cTextureHandleRef handle("sceneTarget");
        cKJAutoRefCount<cIRenderTargetTexture> texture;
        ASSERT_NE(handle.Texture(), nullptr);
        ASSERT_TRUE(handle.Texture()->QueryInterface(cIRenderTargetTexture::kIID, texture.AsPPVoidParam()));
        ASSERT_TRUE(texture->AreDeviceTexturesInitialized());
        EXPECT_EQ(texture->NumDeviceTextures(), 1u);
        // LastRequest belongs to the concrete class, hence the cast. The pointer is borrowed and
        // stays valid because `texture` keeps its reference until the end of the test.
        auto* made = static_cast<cRenderTargetTexture*>(texture.operator->());
        EXPECT_EQ(made->LastRequest().width, 128);
        EXPECT_EQ(made->LastRequest().height, 64);
        // A second material names it without switches and selects the same texture.
        auto again = Definition("again", "NamedTargetAgain");
        // An unregistered name without -ratio or -fixed is a script error, so this succeeds only
        // because the first material has already registered the target.
        ASSERT_EQ(Create(parser, again, QuadContext()).result, cIMaterialParser::kShaderCreated)
            << host.Log();
        ASSERT_EQ(gKept.size(), 2u);
        cIShaderController* first =
            FindController(gKept[0]->ShaderInitData().passes[0].controllers, cIApplyRenderTarget::kIID);
        cIShaderController* second =
            FindController(gKept[1]->ShaderInitData().passes[0].controllers, cIApplyRenderTarget::kIID);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        cApplyRenderTarget expected;
        expected.SetColorClear(true, {1.0f, 0.0f, 0.0f, 1.0f});
        expected.SetDepthStencilClear(false, 0.0f, 0);
        expected.SetRenderTargetSelect("sceneTarget", 0);
        expected.SetViewportStateSelect(2);
        EXPECT_TRUE(expected.InitDeviceResourcesAndValidate(host.Device()->AsIDeviceEnum(), QuadContext(),
                                                            true, true));
        EXPECT_TRUE(first->IsEqualTo(&expected));
        // The two materials' targets differ only in the colour clear, so the same object is
        // changed and validated again to serve as the second expectation.
        expected.SetColorClear(false, {0.0f, 0.0f, 0.0f, 0.0f});
        EXPECT_TRUE(expected.InitDeviceResourcesAndValidate(host.Device()->AsIDeviceEnum(), QuadContext(),
                                                            true, true));
        EXPECT_TRUE(second->IsEqualTo(&expected));
        // Registered as a texture the manager re-creates when the device is set up.
        texture->ShutdownDeviceTextures();
        ASSERT_FALSE(texture->AreDeviceTexturesInitialized());
        SetUpDeviceAgain(host);
        EXPECT_TRUE(texture->AreDeviceTexturesInitialized());
        // The size asked for on the first creation, 128, has to be used again for the second.
        EXPECT_EQ(made->LastRequest().width, 128);
    });
}

// Covers targets whose script lines are well formed but whose textures cannot be made. That counts
// as failed validation rather than a script error, and the reason is logged only when the verbose
// property is set.
TEST(SGMaterialStateCommandsDevice, TargetsThatCannotBeMadeFailValidationAndAreLoggedOnlyWhenVerbose) {
    WithDevice({kShadersScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        // The emulation answers false to both non-power-of-two capabilities.
        ASSERT_FALSE(host.Device()->AsIDeviceEnum()->BoolCap(nVXGraphic4::nDeviceEnumCaps::kNonPow2Textures));
        // Both capabilities are asserted because the ratio case depends on them: its expected
        // message is about the device lacking non-power-of-two textures.
        ASSERT_FALSE(
            host.Device()->AsIDeviceEnum()->BoolCap(nVXGraphic4::nDeviceEnumCaps::kNonPow2Conditional));
        struct tCase {
            const char* definition;
            const char* texture;
            const char* log;
        };
        const tCase cases[] = {
            {"RatioTarget", "ratioTarget",
             "...failed -- cannot create ratio render target texture, device does not support non-power-of-2 "
             "textures\n"},
            // The texture refuses five surfaces and sizes below one; nothing holds it afterwards.
            {"FiveSurfaces", "fiveSurfaceTarget", "...failed -- render target texture not initialized\n"},
            {"ZeroWidth", "zeroWidthTarget", "...failed -- render target texture not initialized\n"},
            {"NegativeWidth", "negativeWidthTarget", "...failed -- render target texture not initialized\n"},
        };
        cKJAutoRefCount<cVXPropertyManager> properties;
        // The quiet round has to come first, since the property is set in the second round and is
        // not taken back.
        for (bool verbose : {false, true}) {
            if (verbose) {
                // Each run takes the flag from the global properties.
                properties = new cVXPropertyManager();
                ASSERT_TRUE(host.framework.AddSystemService(properties));
                properties->SetValue(ibasic_string<char>("verboseShaderValidation"), AnyBoolean(true));
            }
            for (const tCase& c : cases) {
                auto definition = Definition("unmade", c.definition);
                const size_t before = host.Log().size();
                const tCreated created = Create(parser, definition, QuadContext());
                // Three things are checked together: the result code, the absence of a shader, and
                // that no half-made texture is left under the name.
                EXPECT_EQ(created.result, cIMaterialParser::kShaderFailedValidation) << c.definition;
                EXPECT_EQ(created.shader, nullptr) << c.definition;
                EXPECT_FALSE(cTextureManager::Instance()->HasRegisteredTextureByName(c.texture))
                    << c.definition;
                const std::string log = host.Log().substr(before);
                EXPECT_EQ(log.find("rror"), std::string::npos) << c.definition << log;
                // Compares two booleans: the reason has to be present in the verbose round and
                // absent in the quiet one.
                EXPECT_EQ(log.find(c.log) != std::string::npos, verbose) << c.definition << log;
            }
        }
    });
}

// ---------------------------------------------------------------------------------------------------------
// Predicates. "matchValidator" compares before the shader validates anything, so neither validator has a
// hash yet.

constexpr uint32_t kTexcoord = 0xBB8307AB;
constexpr uint32_t kNormal = 0x3B83078B;
constexpr uint32_t kColor = 0xDB830795;

// Each definition contains predicates for which the test builds an equal validator by hand; the
// matchValidator command then compares the two while the shader is still being read.
TEST(SGMaterialPredicateCommandsDevice, PredicatesFillTheShadersOneValidator) {
    WithDevice({kShadersScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        struct tCase {
            const char* definition;
            std::function<void(cValidateRenderShaderContext&)> expect;
        };
        // Each function applies to an empty validator the calls the script should amount to. Two
        // entries mark limits: 127 transforms are accepted where 128 are refused, and viewer type
        // 20 is stored here although the -viewerRenderType switch refuses 16.
        const tCase cases[] = {
            {"TexcoordRange",
             [](cValidateRenderShaderContext& v) {
                 // A range includes both of its ends, so the indices 0, 1 and 2 make three
                 // elements.
                 for (uint8_t index = 0; index < 3; ++index) {
                     v.AddVertexFormatElement(kTexcoord, index, cIValidateRenderShaderContext::kRequired);
                 }
             }},
            // The validator is made, and no element added.
            {"EmptyRange", [](cValidateRenderShaderContext&) {}},
            {"FractionalIndex",
             [](cValidateRenderShaderContext& v) {
                 v.AddVertexFormatElement(kNormal, 2, cIValidateRenderShaderContext::kUnsupported);
             }},
            {"ViewerTypeUnchecked", [](cValidateRenderShaderContext& v) { v.SetViewerRenderType(20); }},
            {"PoseTransforms127", [](cValidateRenderShaderContext& v) { v.SetNumTransforms(127); }},
            {"TwoPredicates",
             [](cValidateRenderShaderContext& v) {
                 // Two predicate commands together have to give this one validator, with flags,
                 // light counts, elements and limits combined.
                 v.AddFlag(1, cIValidateRenderShaderContext::kRequired);
                 v.AddNumLights(3, 1);
                 v.AddVertexFormatElement(kColor, 0, cIValidateRenderShaderContext::kUnsupported);
                 v.AddVertexFormatElement(kColor, 1, cIValidateRenderShaderContext::kUnsupported);
                 v.AddFlag(2, cIValidateRenderShaderContext::kUnsupported);
                 v.SetNumTransforms(4);
                 v.SetNumMorphTargets(2);
             }},
        };
        for (const tCase& c : cases) {
            gExpected = new cValidateRenderShaderContext();
            c.expect(*gExpected);
            // Without this reset, a command that did not run would leave the previous case's value
            // behind.
            gMatches = -1;
            gKept.clear();
            auto definition = Definition("predicates", c.definition);
            // The result is ignored: a validator may well refuse this context, but the comparison
            // has already been made by then.
            Create(parser, definition, QuadContext());
            EXPECT_EQ(gMatches, 1) << c.definition << host.Log();
            // A near miss does not match.
            gExpected->SetNumMorphTargets(63);
            Create(parser, definition, QuadContext());
            EXPECT_EQ(gMatches, 0) << c.definition;
        }
        // One validator for both commands (of the last case, run twice).
        ASSERT_EQ(gKept.size(), 2u);
        EXPECT_EQ(
            CountControllers(gKept[0]->ShaderInitData().controllers, cIValidateRenderShaderContext::kIID),
            1u);
        // A disabled viewer type does not even make the validator.
        gKept.clear();
        Create(parser, Definition("predicates", "ViewerTypeDisabled"), QuadContext());
        // The definition still has to reach keepDescription; otherwise an empty list would prove
        // nothing.
        ASSERT_EQ(gKept.size(), 1u);
        EXPECT_TRUE(gKept[0]->ShaderInitData().controllers.empty());
        // Releases the expected validator, which the global would otherwise hold beyond the end of
        // this body.
        gExpected = nullptr;
    });
}

TEST(SGMaterialPredicateCommandsDevice, SupportedContextsWidenTheLightCountRanges) {
    WithDevice({kShadersScript}, RegisterTestCommands, [](cHost&, cMaterialParser& parser) {
        using tRange = cShaderInitData::tLightCountRange;
        // A default-constructed range stands for a light type that the script did not widen.
        constexpr tRange kExact{};
        gKept.clear();
        Create(parser, Definition("counts", "PointLightCounts"), QuadContext());
        Create(parser, Definition("counts", "AllLights"), QuadContext());
        ASSERT_EQ(gKept.size(), 2u);
        for (uint32_t type = 0; type < cShaderInitData::kNumLightCountRanges; ++type) {
            // The first definition widens type 2 alone, to {0, 2}; the other types keep the
            // default range.
            EXPECT_EQ(gKept[0]->ShaderInitData().lightCountRanges[type], type == 2 ? (tRange{0, 2}) : kExact)
                << type;
            // The second widens each type to {0, 255} except type 0, which keeps the default.
            EXPECT_EQ(gKept[1]->ShaderInitData().lightCountRanges[type],
                      type == 0 ? kExact : (tRange{0, 255}))
                << type;
        }
    });
}

// In C++ converting a float that is out of range, or NaN, to an integer type is undefined, so the
// script's bounds go through functions with a defined result for such input.
TEST(SGMaterialPredicateCommands, FloatBoundsConvertWithSaturationAndNaNAsZero) {
    struct tCase {
        float value;
        uint32_t asUint32;
        uint8_t asUint8;
    };
    // 2.7 loses its fraction and becomes 2. 300 fits 32 bits but stops at 255 in 8 bits, and 1e20
    // stops at the maximum of either type. Negative numbers and NaN become 0.
    const tCase cases[] = {
        {2.7f, 2, 2},          {-3.0f, 0, 0},  {300.0f, 300, 255}, {1e20f, 0xFFFFFFFF, 255},
        {std::nanf(""), 0, 0}, {-1e20f, 0, 0},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(nMaterialScript::TruncatingUint32(c.value), c.asUint32) << c.value;
        EXPECT_EQ(nMaterialScript::TruncatingUint8(c.value), c.asUint8) << c.value;
    }
}

TEST(SGMaterialPredicateCommandsDevice, AShaderRefusingTheContextFallsBackAndSupportedCountsReuseAShader) {
    WithDevice({kShadersScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        auto spotOrNot = Definition("spotOrNot", "SpotOrNot");
        // One light of type 3, against a context with no lights at all; this is the only
        // difference between the two.
        const cRenderShaderContext withSpot = QuadContext({{3, 1}});
        const cRenderShaderContext withoutSpot = QuadContext();
        // With the light the shader of layer 1 accepts the context. Without it that shader
        // refuses, and the parser falls back to the next one, layer 2.
        EXPECT_EQ(Layer(Create(parser, spotOrNot, withSpot)), 1) << host.Log();
        EXPECT_EQ(Layer(Create(parser, spotOrNot, withoutSpot)), 2) << host.Log();

        const tCreated reused = Create(parser, Definition("reused", "ServesSpotLights"), withoutSpot);
        // Layer gives -1 for a missing shader, so this assertion also guards the dereference that
        // follows.
        ASSERT_EQ(Layer(reused), 3) << host.Log();
        // The shader was created for no lights, yet it accepts one light of type 3, because the
        // script's supported counts cover it. Two lights lie outside that range and are refused
        // below.
        EXPECT_TRUE(reused.shader->SupportsRenderShaderContext(withoutSpot, withSpot, ValidationBuffers(),
                                                               host.Device()));
        EXPECT_FALSE(reused.shader->SupportsRenderShaderContext(withoutSpot, QuadContext({{3, 2}}),
                                                                ValidationBuffers(), host.Device()));
        const tCreated exact = Create(parser, Definition("exact", "SpotOrNot"), withoutSpot);
        ASSERT_EQ(Layer(exact), 2);
        // This definition widens no light count, so a shader made for no lights does not serve a
        // context with one, and a new shader would have to be created.
        EXPECT_FALSE(exact.shader->SupportsRenderShaderContext(withoutSpot, withSpot, ValidationBuffers(),
                                                               host.Device()));
    });
}

// ---------------------------------------------------------------------------------------------------------
// Pictures.

nVXSGShaderTest::cDevicePicture DrawParts(cHost& host, cRenderContext& render,
                                          const std::vector<nVXSGShaderTest::cQuadGeometry::tQuad>& quads,
                                          const std::vector<const cShader*>& shaders) {
    // One geometry holds all the quads, and each is drawn as a part of its own.
    cKJAutoRefCount<nVXSGShaderTest::cQuadGeometry> geometry(new nVXSGShaderTest::cQuadGeometry(quads));
    return host.Frame([&] {
        // Quad i is drawn with shader i, in list order, so later quads blend over earlier ones.
        // There have to be at least as many quads as shaders, and the caller keeps the shaders
        // alive during the frame.
        for (uint32_t i = 0; i < shaders.size(); ++i) {
            cGeomPartRenderInfo part;
            part.geometry = geometry;
            part.partIndex = i;
            // The same context that Create was given, so the shaders are drawn with the vertex
            // format and light counts they were made for.
            part.renderShaderContext = QuadContext();
            shaders[i]->RenderPart(&render, part);
        }
    });
}

cKJAutoRefCount<cShader> ColoredShader(cMaterialParser& parser, const char* definitionName,
                                       const char* color) {
    cKJAutoRefCount<cMaterialDefinition> definition = Definition("colored", definitionName);
    // The parameter has to be set before Create, which runs the definition that uses it.
    definition->SetParameter("color", color);
    const tCreated created = Create(parser, definition, QuadContext());
    EXPECT_EQ(created.result, cIMaterialParser::kShaderCreated) << definitionName;
    // May be null, as the check above does not stop the function; callers assert on the pointer
    // before they draw.
    return created.shader;
}

uint32_t Pixel(const nVXSGShaderTest::cDevicePicture& picture, uint32_t x, uint32_t y) {
    // Pixels are stored row by row, from which x and y give the index. The mask drops the top 8
    // bits, so alpha plays no part in the comparisons.
    return picture.pixels[y * picture.width + x] & 0xFFFFFF;
}

TEST(SGMaterialStateCommandsDevice, BlendedQuadsOverlapAndCounterClockwiseQuadsAreCulled) {
    WithDevice({kShadersScript, "materialstates-pictures.matscript"}, RegisterTestCommands,
               [](cHost& host, cMaterialParser& parser) {
                   auto red = ColoredShader(parser, "OpaqueQuad", "1, 0, 0, 1");
                   auto green = ColoredShader(parser, "BlendedQuad", "0, 1, 0, 0.5");
                   auto blue = ColoredShader(parser, "OpaqueQuad", "0, 0, 1, 1");
                   // The shaders are dereferenced while drawing, so a failed creation has to end
                   // the body here.
                   ASSERT_TRUE(red != nullptr && green != nullptr && blue != nullptr);
                   cRenderContext render = host.Context();
                   // The third quad runs right to left: counter-clockwise, culled.
                   const auto picture = DrawParts(host, render,
                                                  {{-0.75f, -0.5f, 0.25f, 0.5f, 0.5f},
                                                   {-0.25f, -0.25f, 0.75f, 0.75f, 0.5f},
                                                   {0.75f, -0.9f, -0.75f, -0.6f, 0.5f}},
                                                  {red, green, blue});
                   // Half green over red, half green over the dark grey, and no blue.
                   auto near = [](uint32_t pixel, uint32_t expected) {
                       // Compares the channels one by one and allows a difference of 2 in each,
                       // since blending may round either way; half of 255, for instance, is 127.5.
                       for (int shift : {16, 8, 0}) {
                           if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                        static_cast<int>((expected >> shift) & 0xFF)) > 2) {
                               return false;
                           }
                       }
                       return true;
                   };
                   // On 64 pixels a coordinate c maps to (c + 1) * 32, with y turned round. Red
                   // thus covers x 8 to 40 and y 16 to 48, green x 24 to 56 and y 8 to 40, and
                   // (32, 30) lies in both. Half of each gives about 0x80 red and 0x7F green.
                   EXPECT_TRUE(near(Pixel(picture, 32, 30), 0x807F00)) << std::hex << Pixel(picture, 32, 30);
                   // Inside green but outside red: half of the background's 0x20 is 0x10, and
                   // green adds about 127 to that, giving 0x8F.
                   EXPECT_TRUE(near(Pixel(picture, 50, 12), 0x108F10)) << std::hex << Pixel(picture, 50, 12);
                   // Inside red but left of green, so the opaque colour is unchanged.
                   EXPECT_TRUE(near(Pixel(picture, 12, 44), 0xFF0000)) << std::hex << Pixel(picture, 12, 44);
                   // Inside the area of the third quad, about y 51 to 61. The background colour
                   // shows that the quad was culled rather than drawn blue.
                   EXPECT_TRUE(near(Pixel(picture, 32, 56), 0x202020)) << std::hex << Pixel(picture, 32, 56);
                   // The four pixels explain a failure in numbers; the reference picture then
                   // covers the rest, edges included.
                   nVXSGShaderTest::CompareWithReference(picture, "materialstates-blended-quads.png");
               });
}

TEST(SGMaterialStateCommandsDevice, APassDrawsIntoAFixedTargetThatAnotherMaterialShows) {
    WithDevice({kShadersScript, "materialstates-pictures.matscript"}, RegisterTestCommands,
               [](cHost& host, cMaterialParser& parser) {
                   auto writer = ColoredShader(parser, "IntoPictureTarget", "1, 1, 0, 1");
                   // ColoredShader always passes a colour; the picture this material shows comes
                   // from the target that the writer fills.
                   auto shower = ColoredShader(parser, "ShowsPictureTarget", "0, 0, 0, 1");
                   ASSERT_TRUE(writer != nullptr && shower != nullptr) << host.Log();
                   cRenderContext render = host.Context();
                   // The first pass draws into a target of its own, so the context describes the
                   // frame's regular one: one backbuffer surface, its depth-stencil surface and a
                   // viewport over the whole area.
                   render.numRenderTargetSurfaces = 1;
                   render.renderTargetSurfaces[0] = host.Device()->Backbuffer(0);
                   render.renderTargetDepthStencilSurface = host.Device()->BackbufferDepthStencilSurface();
                   render.viewportMinimum = nVXNumerics::cVector2f(0.0f, 0.0f);
                   render.viewportMaximum = nVXNumerics::cVector2f(1.0f, 1.0f);
                   // The order matters: the writer fills the target before the second quad shows
                   // it. That second quad runs from -0.75 to 0.75, so it covers pixels 8 to 56 in
                   // both directions.
                   const auto picture =
                       DrawParts(host, render,
                                 {{-0.5f, -0.5f, 0.5f, 0.25f, 0.5f}, {-0.75f, -0.75f, 0.75f, 0.75f, 0.5f}},
                                 {writer, shower});
                   nVXSGShaderTest::CompareWithReference(picture, "materialstates-render-target-quad.png");
               });
}

} // namespace
