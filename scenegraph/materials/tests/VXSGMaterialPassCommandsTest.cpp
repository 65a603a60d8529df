// The pass controller, texture-stage, sampler and shader-program commands of material scripts, run from the
// scripts tests/data/materialpass-*.matscript through the file parser on the 64 x 64 windowed device of the
// emulation under xvfb-run -a. Compiled programs are precompiled files named after the definition in a
// resources folder of the test's own. Each case runs in a child process of its own.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3demu/D3DXShader.h"
#include "d3demu/tests/D3DXShaderTestSupport.h"
#include "event/VXEventHeader.h"
#include "framework/KJCOMDllDirector.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "numerics/VXNumericsCOMDirector.h"
#include "graphics/resources/VXGraphic4ShaderProgram.h"
#include "scenegraph/materials/VXSGAnimationControllers.h"
#include "scenegraph/materials/VXSGAttributeControllers.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGMaterialStageCommands.h"
#include "scenegraph/materials/VXSGShaderDynamicRectStrategy.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGShaderProgramConstants.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/tests/VXSGMaterialScriptTestSupport.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphTextureBuilders.h"
#include "shell/KRNStringFile.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

using namespace nVXSceneGraph;
using namespace nVXSGMaterialScriptTest;

namespace {

// The two script files that the cases below run from. Cases on controllers, stages and samplers'
// errors use the first, cases on program blocks the second; the pictures and the refused fragments
// block name their own script in place.
const char* const kStagesScript = "materialpass-stages.matscript";
const char* const kProgramsScript = "materialpass-programs.matscript";

// The shader descriptions as "keepDescription" found them, in order.
std::vector<cKJAutoRefCount<cIShaderInit>> gKept;

// Takes a counted reference to the description the parser is filling at the point of the script
// where the command stands, so a case can read it after the parser has moved on. In a parse state
// other than kInShader it does nothing, which lets the attribute pass run over the same script.
class cKeepDescriptionCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    void Execute(nVXCommandParser::cIArguments*) override {
        if (mState->mParseState == cMaterialParser::kInShader) {
            gKept.push_back(mState->mShaderInit);
        }
    }
    const char* Name() const override { return "keepDescription"; }
};

// The inputs description "usePixelInputs" gives the pass, as if its pixel program had it.
cKJAutoRefCount<nVXGraphic4::cIShaderProgramInputs> gPixelInputs;

// Stands in for a built pixel program: it hands the pass the inputs description a case put in
// gPixelInputs and sets the flag that goes with it. Sampler commands that follow can then look up
// names without a pixel program having been compiled. The case has to fill gPixelInputs before it
// creates the shader.
class cUsePixelInputsCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    void Execute(nVXCommandParser::cIArguments*) override {
        if (mState->mParseState == cMaterialParser::kInShader) {
            mState->mPixelProgramInputs = gPixelInputs;
            mState->mHasPixelProgram = true;
        }
    }
    const char* Name() const override { return "usePixelInputs"; }
};

// Given to the device helpers as their registration callback, or called from a case's own callback
// when that case also needs a scratch folder or a further command.
void RegisterTestCommands(cMaterialParser& parser) {
    parser.RegisterCommand(new cKeepDescriptionCommand());
    parser.RegisterCommand(new cUsePixelInputsCommand());
}

// The shader device with the scene graph's image and texture classes and the numerics classes (the Perlin
// noise of the noise textures) served.
void WithPassDevice(std::initializer_list<const char*> scripts,
                    const std::function<void(cMaterialParser&)>& registerCommands,
                    const std::function<void(cHost&, cMaterialParser&)>& body) {
    // The initialiser of a function-local static runs once per process, so a case that calls this
    // function repeatedly does not add the directors a second time. The test director is static as
    // well, because its address stays in the director list after the lambda has returned.
    static const bool sChained = [] {
        static nVXSGMaterialsTest::cMaterialsTestDirector sDirector(0x7E5C0D31);
        KJGetCOMDllDirector()->AddDirector(GetKJNumericsCOMDllDirector());
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        return true;
    }();
    (void)sChained;
    WithDevice(scripts, registerCommands, body);
}

// The downcast is unchecked, so the caller must know which kind stands at the index. Cases mostly
// compare KindID with the expected kind before they read the fields, since a shifted order of
// states would otherwise be read as the wrong type.
template <class State> const State& StateAt(const nKJGraphic4::cStateObjectsArray& states, uint32_t index) {
    EXPECT_LT(index, states.NumStateObjects());
    return static_cast<const State&>(states.StateObject(index));
}

// Picks out the controllers that answer to one interface, in the order in which the pass holds
// them. A controller that refuses the interface is skipped, so the size of the result is the
// number of matches. The pointers carry no reference: they are valid while the description that
// owns the controllers is alive.
template <class Interface>
std::vector<Interface*> Controllers(const std::vector<cKJAutoRefCount<cIShaderController>>& controllers) {
    std::vector<Interface*> found;
    for (const auto& controller : controllers) {
        void* out = nullptr;
        if (controller->QueryInterface(Interface::kIID, &out)) {
            // Gives back the reference that the successful query handed out. The list passed in
            // still holds its own, so the pointer stays usable for the caller, and without this
            // line the controller would leak.
            static_cast<cIShaderController*>(out)->Release();
            found.push_back(static_cast<Interface*>(out));
        }
    }
    return found;
}

// Shader runs log their validation (each run takes the flag from the global properties).
void Verbose(cHost& host) {
    // Kept static so that the property manager is made and added as a system service once per
    // process; later calls find it set and do nothing. The reference also keeps the manager alive
    // between shader runs.
    static cKJAutoRefCount<cVXPropertyManager> sProperties;
    if (sProperties == nullptr) {
        sProperties = new cVXPropertyManager();
        EXPECT_TRUE(host.framework.AddSystemService(sProperties));
        sProperties->SetValue(ibasic_string<char>("verboseShaderValidation"), AnyBoolean(true));
    }
}

// Equal configurations: both hashed as a shader's validation hashes them, then compared.
bool Same(cHost& host, cIShaderController* found, cIShaderController* expected) {
    // Both controllers go through validation with the same device and context, so that a
    // difference in the comparison comes from their own settings. The hashing has to happen before
    // IsEqualTo, and to both of them.
    const cRenderShaderContext context = QuadContext({{5, 1}});
    found->InitDeviceResourcesAndValidate(host.Device()->AsIDeviceEnum(), context, true, false);
    expected->InitDeviceResourcesAndValidate(host.Device()->AsIDeviceEnum(), context, true, false);
    return found->IsEqualTo(expected);
}

// The description "keepDescription" kept last, after a shader was made.
const cShaderInitData& Kept(cHost& host, cMaterialParser& parser, cMaterialDefinition* definition,
                            const cRenderShaderContext& context = QuadContext(), bool mustValidate = true) {
    // Emptying the list first ensures that its last entry afterwards comes from this run and not
    // from an earlier one. It also drops the earlier descriptions: a reference returned by a
    // previous call is stale from here on, unless the case holds that description itself.
    gKept.clear();
    Verbose(host);
    // Remembers where the log ends, so that a failure prints what this run logged and not the log
    // of the whole case.
    const size_t before = host.Log().size();
    const tCreated created = Create(parser, definition, context);
    // A case passes false when it examines what the commands wrote into the description and does
    // not depend on the shader being accepted by the device.
    if (mustValidate) {
        EXPECT_EQ(created.result, cIMaterialParser::kShaderCreated) << host.Log().substr(before);
    }
    // If the script never reached "keepDescription" there is nothing to return, so an empty
    // description takes its place. It is static because a reference is returned. The callers
    // assert the number of passes first, and so stop there instead of indexing into an empty list.
    static const cShaderInitData kEmpty;
    return gKept.empty() ? kEmpty : gKept.back()->ShaderInitData();
}

// A definition with parameters.
cKJAutoRefCount<cMaterialDefinition> With(const char* material, const char* definition,
                                          std::initializer_list<std::pair<const char*, const char*>> parameters) {
    // Parameters let one definition of the script serve many cases. The error tables below, for
    // example, pass the command under test as the text of the parameter "line", and the sampler
    // case passes a name or a number as "sampler".
    cKJAutoRefCount<cMaterialDefinition> made = Definition(material, definition);
    for (const auto& [name, value] : parameters) {
        made->SetParameter(name, value);
    }
    return made;
}

// A fresh folder of the child process, removed with it.
struct cScratch {
    cScratch() {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the six X
        // characters in place with the suffix it chose.
        char pattern[] = "/tmp/vx-materialpass-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~cScratch() { std::filesystem::remove_all(path); }
    // A file that does not exist reads as an empty string, so a comparison with the expected text
    // fails without a separate check. Binary mode keeps the line ends exactly as they were
    // written.
    std::string Read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path path;
};

// The tokens of assembled text, without the version and the end token.
std::vector<uint32_t> AssembledCode(const char* text) {
    // The assembler hands over a buffer that the caller must release, which happens below once the
    // tokens are copied out.
    ID3DXBuffer* buffer = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &buffer, nullptr), D3D_OK);
    std::vector<uint32_t> tokens;
    if (buffer != nullptr) {
        const auto* words = static_cast<const uint32_t*>(buffer->GetBufferPointer());
        // Skips the first word, the version, and stops before the last, the end token. A buffer of
        // 40 bytes has 10 words, of which words 1 to 8 are kept. WritePrecompiled takes the
        // version as an argument of its own, so the tokens must not bring one along.
        tokens.assign(words + 1, words + buffer->GetBufferSize() / 4 - 1);
        buffer->Release();
    }
    return tokens;
}

// The assembler takes vertex programs only: pixel programs are given as tokens, ps_1_1 "mov r0, v0".
const std::vector<uint32_t> kPixelCode = {0x00000001, 0x800F0000, 0x90E40000};

// Writes the file the parser looks up for a compiled program, named after the definition with
// ".bin" appended. An existing file is replaced, which a case uses to give one definition a
// different constant table in each round.
void WritePrecompiled(const std::filesystem::path& folder, const std::string& definition, uint32_t version,
                      const std::vector<d3dxshadertest::Entry>& entries, const std::vector<uint32_t>& code) {
    const d3dxshadertest::Bytes file =
        d3dxshadertest::Precompiled(version, d3dxshadertest::ConstantTable(entries, version, "test"), code);
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is therefore complete before a shader run tries to read it.
    std::ofstream(folder / (definition + ".bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// Direct3D version tokens: the upper half tells the program type, 0xFFFE for vertex and 0xFFFF for
// pixel programs, and the lower half holds major and minor version, so 0x0101 is 1.1.
constexpr uint32_t kVS11 = 0xFFFE0101;
constexpr uint32_t kPS11 = 0xFFFF0101;
// The m4x4 instruction reads four registers in a row, c0 to c3, and the colour comes from c4. The
// constant tables that go with this text must agree: a matrix at register 0 and a vector at
// register 4.
const char* const kVertexText = "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\nmov oD0, c4\n";

// A float4x4 matrix (columns class) in registers first..first+3, and float4 vectors.
d3dxshadertest::Entry Matrix(const char* name, uint16_t first, uint16_t columns = 4) {
    return {name, 2, first, 4, 0, {3, 3, 4, columns, 1, 0}, {}, -1};
}
// One row of four floats, so it takes a single register where a matrix takes four.
d3dxshadertest::Entry Vector(const char* name, uint16_t reg) {
    return {name, 2, reg, 1, 0, {1, 3, 1, 4, 1, 0}, {}, -1};
}
// The element count goes in twice, as the number of registers and as the array size of the type,
// and the two must agree. A sampler with first 2 and elements 1 covers stage 2 alone.
d3dxshadertest::Entry Sampler(const char* name, uint16_t first, uint16_t elements) {
    return {name, 3, first, elements, 0, {4, 12, 1, 1, elements, 0}, {}, -1};
}

// ---------------------------------------------------------------------------------------------------------
// Controllers.

TEST(SGMaterialPassCommandsDevice, ControllerCommandsAddTheirConfiguredControllers) {
    WithPassDevice({kStagesScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        // Validation is not required here. The case looks at the controllers the commands left in
        // the description, and many of them are combined in one pass.
        const cShaderInitData& data = Kept(host, parser, Definition("controllers", "PassControllers"), QuadContext({{5, 1}}), false);
        ASSERT_EQ(data.passes.size(), 1u);
        const cPassData& pass = data.passes[0];
        EXPECT_NE(pass.preRenderStrategy, nullptr);

        // The steps repeated below for each kind of controller: collect those with the interface,
        // assert that there is exactly one so that indexing is allowed, configure a second one by
        // hand with the values the script should have given, and compare the two through Same.
        auto offsets = Controllers<cIFFDepthOffset>(pass.controllers);
        ASSERT_EQ(offsets.size(), 1u);
        cFFDepthOffset offset;
        offset.SetDepthOffset(-3);
        EXPECT_TRUE(Same(host, offsets[0], &offset));

        auto lights = Controllers<cIApplyNonStandardLightState>(pass.controllers);
        ASSERT_EQ(lights.size(), 1u);
        cApplyNonStandardLightState light;
        light.SetLightType(5, 0);
        EXPECT_TRUE(Same(host, lights[0], &light));

        // "ffIdentityModelTransform" switched off the pass's own transforms and added none.
        auto transforms = Controllers<cIFFApplyTransforms>(pass.controllers);
        ASSERT_EQ(transforms.size(), 1u);
        cFFApplyTransforms disabled;
        disabled.SetEnabled(false);
        EXPECT_TRUE(Same(host, transforms[0], &disabled));

        auto scales = Controllers<cIAttributeFFScaleModelToViewTransform>(pass.controllers);
        ASSERT_EQ(scales.size(), 1u);
        cAttributeFFScaleModelToViewTransform scale;
        scale.SetScale(cFloatParam(2.5f));
        EXPECT_TRUE(Same(host, scales[0], &scale));

        // "ffLighting -localViewer false": the state and the light controller.
        const auto& lighting = StateAt<nVXGraphic4::cFFLightingState>(pass.states, 0);
        ASSERT_EQ(lighting.KindID(), nVXGraphic4::kFFLightingState);
        EXPECT_TRUE(lighting.lighting);
        EXPECT_FALSE(lighting.localViewer);
        EXPECT_FALSE(lighting.normalizeNormals);
        // Counted but not compared: for this controller and for the stencil one further down there
        // is no hand-made counterpart, so the case proves just that the command added one.
        EXPECT_EQ(Controllers<cIApplyFFLightStates>(pass.controllers).size(), 1u);

        auto materials = Controllers<cIAttributeFFMaterial>(pass.controllers);
        ASSERT_EQ(materials.size(), 1u);
        cAttributeFFMaterial material;
        material.SetAmbient(cVector3Param(tParamVector3(0.25f, 0.5f, 0.75f)), cFloatParam(0.5f));
        material.SetAmbientAlpha(cFloatParam(0.125f));
        material.SetSpecularPower(cFloatParam(8.0f));
        material.SetShapeColorBinding(1);
        EXPECT_TRUE(Same(host, materials[0], &material));

        auto depth = Controllers<cIApplyForceDepthTestFailCondition>(pass.controllers);
        ASSERT_EQ(depth.size(), 1u);
        cApplyForceDepthTestFailCondition force;
        force.SetForceDepthTestFailCondition(1);
        force.SetDepthTestFunction(1);
        EXPECT_TRUE(Same(host, depth[0], &force));
        EXPECT_EQ(Controllers<cIApplyStencilStateForOverlappingReflections>(pass.controllers).size(), 1u);

        // Colour (1, 0.5, 0, 0.25) packs as bytes 255, 128, 0, 64; the waveform's numbers are rate and phase.
        auto animated = Controllers<cIAnimColorScalarAlpha>(pass.controllers);
        ASSERT_EQ(animated.size(), 1u);
        cAnimColorScalarAlpha alpha;
        alpha.SetAnim(2.0f, 0.25f, 0.0f, 1.0f, kSine);
        // 0.5 times 255 is 127.5 and 0.25 times 255 is 63.75, so the expected bytes show that
        // packing rounds to the nearest value; cutting off the fraction would give 127 and 63.
        alpha.SetColor(nVXGraphic4::cColorARGBPacked{255, 128, 0, 64});
        EXPECT_TRUE(Same(host, animated[0], &alpha));

        auto radiance = Controllers<cIApplyColorScalarRadiance>(pass.controllers);
        ASSERT_EQ(radiance.size(), 1u);
        cApplyColorScalarRadiance expectedRadiance;
        expectedRadiance.SetLightAsColorScalarState(2, 1, nVXGraphic4::cColorRGB{1.0f, 0.5f, 0.25f});
        EXPECT_TRUE(Same(host, radiance[0], &expectedRadiance));

        auto scalars = Controllers<cIAttributeColorScalar>(pass.controllers);
        ASSERT_EQ(scalars.size(), 1u);
        cAttributeColorScalar scalar;
        scalar.SetColorAlpha(cVector3Param(tParamVector3(0.5f, 0.25f, 1.0f)), cFloatParam(1.0f));
        scalar.SetAlpha(cFloatParam(0.75f));
        scalar.SetShapeColorBinding(2);
        EXPECT_TRUE(Same(host, scalars[0], &scalar));

        // The texture animations target stage 0 of the cascade; tiles (3.2, 2) become whole numbers.
        auto tiles = Controllers<cIAnimatedTiledTexture>(pass.controllers);
        ASSERT_EQ(tiles.size(), 1u);
        cAnimatedTiledTexture tile;
        tile.SetTargetTypeAndData(kFixedFunction, 0);
        tile.SetFlipSpeed(4.0f);
        tile.SetTiles(3, 2);
        EXPECT_TRUE(Same(host, tiles[0], &tile));
        auto matrices = Controllers<cIAnimatedTextureMatrix>(pass.controllers);
        ASSERT_EQ(matrices.size(), 1u);
        cAnimatedTextureMatrix matrix;
        matrix.SetTargetTypeAndData(kFixedFunction, 0);
        matrix.SetRotation(0.5f, 0.25f, 0.0f, 6.28f, kSawtooth);
        matrix.SetOrigin(tAnimVector2(0.5f, 0.5f));
        EXPECT_TRUE(Same(host, matrices[0], &matrix));
    });
}

TEST(SGMaterialPassCommandsDevice, OutputVertexElementsAreCollectedForThePass) {
    WithPassDevice({kStagesScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        const tCreated created = Create(parser, Definition("output", "OutputFormat"), QuadContext());
        EXPECT_EQ(created.result, cIMaterialParser::kShaderCreated) << host.Log();
        // The elements are read from the parser itself and not from a kept description; it still
        // holds them after the shader was made. The size is asserted first, since both entries are
        // indexed below.
        ASSERT_EQ(parser.mOutputVertexFormat.size(), 2u);
        EXPECT_EQ(parser.mOutputVertexFormat[0].dataType, nVXGraphic4::cVertexElement::kFloat3);
        EXPECT_EQ(parser.mOutputVertexFormat[0].elementID, 0x5B830781u);
        EXPECT_EQ(parser.mOutputVertexFormat[0].elementIndex, 0);
        EXPECT_EQ(parser.mOutputVertexFormat[1].dataType, nVXGraphic4::cVertexElement::kColorARGB);
        EXPECT_EQ(parser.mOutputVertexFormat[1].elementID, 0xDB830795u);
        EXPECT_EQ(parser.mOutputVertexFormat[1].elementIndex, 1);
    });
}

// The commands do their work while a shader is built. When a definition is parsed for its
// attributes alone they must pass over their arguments without a complaint, even with no device
// present.
TEST(SGMaterialPassCommands, TheAttributePassReadsNoneOfTheCommands) {
    WithoutDevice({kStagesScript}, RegisterTestCommands, [](tNoDevice& run) {
        cKJAutoRefCount<cMaterialDefinition> definition = Definition("attributes", "AttributePassReadsNothing");
        const tParseMaterialDefinitionResult result = run.parser.BeginParseMaterialDefinition(definition);
        ASSERT_NE(result.materialAttributes, nullptr) << run.Log();
        // Leaving out the first letter makes the search match both "Error" and "error".
        EXPECT_EQ(run.Log().find("rror"), std::string::npos) << run.Log();
        // Ends the parse that BeginParseMaterialDefinition opened. The two calls belong together,
        // and the result is examined between them.
        run.parser.EndParseMaterialDefinition();
    });
}

// ---------------------------------------------------------------------------------------------------------
// Stages.

TEST(SGMaterialPassCommandsDevice, StagesAddTexturesFiltersCoordinatesMatricesAndBlendsToTheirStage) {
    WithPassDevice({kStagesScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        const cShaderInitData& data = Kept(host, parser, Definition("stages", "Stages"), QuadContext(), false);
        ASSERT_EQ(data.passes.size(), 1u);
        const cPassData& pass = data.passes[0];
        EXPECT_TRUE(cTextureManager::Instance()->HasRegisteredTextureByName("stageRamp"));
        // 0xFFFFFFFF is the handle of a stage without a texture, so these two checks say that both
        // stages received one.
        EXPECT_NE(pass.textures[0].texture.Handle(), 0xFFFFFFFFu);
        EXPECT_NE(pass.textures[1].texture.Handle(), 0xFFFFFFFFu);
        const nKJGraphic4::cStateObjectsArray& states = pass.states;
        // Stage 0: filter, mip filter, the filter command, the blend; stage 1: the same two, the mip filter
        // command, the source, the transform type, the blend.
        std::vector<std::pair<int, uint32_t>> kinds;
        for (uint32_t i = 0; i < states.NumStateObjects(); ++i) {
            kinds.emplace_back(states.StateObject(i).KindID(), 0);
        }
        // Stage 0 contributes four states, at 0 to 3, and stage 1 six, at 4 to 9. That fixes the
        // indices read below: 2 is the filter command, 3 the first blend, 6 the mip filter
        // command, 7 the coordinate source, 8 the transform type and 9 the second blend. A state
        // added or dropped by a command shifts them, which is why the total is asserted first.
        ASSERT_EQ(states.NumStateObjects(), 10u);
        const auto& filter = StateAt<nVXGraphic4::cTextureFilterState>(states, 2);
        ASSERT_EQ(filter.KindID(), nVXGraphic4::kTextureFilterState);
        EXPECT_EQ(filter.sampler, 0u);
        EXPECT_EQ(filter.minification, 0);
        EXPECT_EQ(filter.magnification, 1);
        const auto& blend0 = StateAt<nVXGraphic4::cTextureBlendState>(states, 3);
        ASSERT_EQ(blend0.KindID(), nVXGraphic4::kTextureBlendState);
        // The fields are gathered into a vector so that one comparison covers them and a failure
        // prints the whole set side by side.
        EXPECT_EQ((std::vector<int>{static_cast<int>(blend0.stage), blend0.resultArg, blend0.colorOp, blend0.colorArg1, blend0.alphaOp,
                                    blend0.alphaArg1}),
                  (std::vector<int>{0, 0, 1, 2, 1, 3}));
        // The mip filter of the second stage block lands on stage 1.
        const auto& mip = StateAt<nVXGraphic4::cTextureMipFilterState>(states, 6);
        ASSERT_EQ(mip.KindID(), nVXGraphic4::kTextureMipFilterState);
        EXPECT_EQ(mip.sampler, 1u);
        EXPECT_EQ(mip.filter, 2);
        EXPECT_FLOAT_EQ(mip.lodBias, 0.5f);
        const auto& source = StateAt<nVXGraphic4::cFFTextureCoordsSourceState>(states, 7);
        ASSERT_EQ(source.KindID(), nVXGraphic4::kFFTextureCoordsSourceState);
        EXPECT_EQ(source.stage, 1u);
        EXPECT_EQ(source.source, 256u);
        const auto& transform = StateAt<nVXGraphic4::cFFTextureTransformTypeState>(states, 8);
        EXPECT_EQ((std::vector<int>{static_cast<int>(transform.stage), transform.count, transform.projected}), (std::vector<int>{1, 2, 0}));
        // "texture:invert diffuse" is 18 and 3, "texture:alphaReplicate colorScalar" 34 and 5; the result
        // is the output register.
        const auto& blend1 = StateAt<nVXGraphic4::cTextureBlendState>(states, 9);
        // The modifiers are added on top of the argument: 18 is 2 + 16 and 34 is 2 + 32, so both
        // come from the same texture argument 2, once inverted and once with its alpha replicated.
        EXPECT_EQ((std::vector<int>{static_cast<int>(blend1.stage), blend1.resultArg, blend1.colorOp, blend1.colorArg1, blend1.colorArg2,
                                    blend1.colorArg0, blend1.alphaOp, blend1.alphaArg1, blend1.alphaArg2,
                                    blend1.alphaArg0}),
                  (std::vector<int>{1, 0, 3, 18, 3, 0, 6, 34, 5, 0}));
        // The texture matrix: the first source switch wins, order zyx.
        auto matrices = Controllers<cIAttributeFFTextureMatrix>(pass.controllers);
        ASSERT_EQ(matrices.size(), 1u);
        cAttributeFFTextureMatrix expected;
        expected.SetStage(1);
        expected.SetSourceTransform(3);
        // The order "zyx" names three components, which replace the top three nibbles with 2, 1
        // and 0. The fourth was not named and keeps its 3, which gives 0x2103.
        expected.SetSourceComponentOrder(0x2103);
        expected.SetInverse(true);
        expected.SetRot3(cFloatParam(0.5f), cVector3Param(tParamVector3(0.0f, 0.0f, 1.0f)));
        EXPECT_TRUE(Same(host, matrices[0], &expected));
    });
}

TEST(SGMaterialPassCommandsDevice, ComponentOrdersReplaceTheNibblesInTurn) {
    WithPassDevice({kStagesScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        const cShaderInitData& data = Kept(host, parser, Definition("orders", "Orders"));
        ASSERT_EQ(data.passes.size(), 1u);
        auto matrices = Controllers<cIAttributeFFTextureMatrix>(data.passes[0].controllers);
        ASSERT_EQ(matrices.size(), 3u);
        // One nibble for each component, the first one on top, with x to w written as 0 to 3.
        // 0x0123 is therefore the plain order, 0x2103 has its first three nibbles replaced, and in
        // 0x3123 just the top nibble was replaced by w while the rest kept their places.
        const unsigned short orders[] = {0x0123, 0x2103, 0x3123};
        // The script gives three stages a matrix of their own, and the controllers stand in stage
        // order, so the index serves both as the stage and as the place in the table.
        for (uint32_t i = 0; i < 3; ++i) {
            cAttributeFFTextureMatrix expected;
            expected.SetStage(i);
            expected.SetSourceComponentOrder(orders[i]);
            EXPECT_TRUE(Same(host, matrices[i], &expected)) << i;
        }
    });
}

TEST(SGMaterialPassCommandsDevice, GeneratedTexturesAreMadeAndRegisteredOnce) {
    WithPassDevice({kStagesScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        const char* names[] = {"genNoise", "genRampV", "genNormalCube", "genFalloffCube"};
        const cShaderInitData& data = Kept(host, parser, Definition("generated", "Generated"));
        ASSERT_EQ(data.passes.size(), 1u);
        // The next call of Kept clears gKept. Without this extra reference the first description
        // would go, and the textures it holds with it, and the second run would make them anew
        // instead of finding them.
        cKJAutoRefCount<cIShaderInit> firstDescription = gKept.back();
        cITextureManager* textures = cTextureManager::Instance();
        std::vector<cITexture*> first;
        for (const char* name : names) {
            ASSERT_TRUE(textures->HasRegisteredTextureByName(name)) << name;
            // The plain pointer is kept to identify the object later. It adds no reference, so it
            // does not prolong the life of the texture, which the end of the case depends on.
            first.push_back(textures->TextureFromHandle(textures->HandleForTexture(name)));
        }
        EXPECT_EQ(first[0]->DeviceEnumType(), kEnum2DTexture);
        EXPECT_EQ(first[1]->DeviceEnumType(), kEnum2DTexture);
        EXPECT_EQ(first[2]->DeviceEnumType(), kEnumCubeTexture);
        EXPECT_EQ(first[3]->DeviceEnumType(), kEnumCubeTexture);
        // A second shader of the material finds them registered and makes none.
        Kept(host, parser, Definition("generated2", "Generated"));
        for (uint32_t i = 0; i < 4; ++i) {
            // Comparing the objects and not just the names shows that the second run reused the
            // textures; a replacement registered under the same name would have a different
            // address.
            EXPECT_EQ(textures->TextureFromHandle(textures->HandleForTexture(names[i])), first[i]) << names[i];
        }
        // Registered with flag 1: each goes with the last description that holds it.
        gKept.clear();
        // The second description went with gKept, and this releases the first. Both must be gone
        // before the names can disappear from the texture manager.
        firstDescription = nullptr;
        for (const char* name : names) {
            EXPECT_FALSE(textures->HasRegisteredTextureByName(name)) << name;
        }
    });
}

// "setGroup other|zero|default": the group of the definition being run (exact; expressions are floats).
class cSetGroupCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    // Changes the group while the definition runs, so the script can be tried with different
    // groups without a definition from another package. A word other than "other" and "default"
    // gives group 0, which is how "zero" works. Outside a shader block nothing is changed.
    void Execute(nVXCommandParser::cIArguments* arguments) override {
        if (mState->mParseState == cMaterialParser::kInShader) {
            const std::string word = arguments->NonSwitchArguments(1)[0];
            mState->mDefinitionGroup = word == "other" ? 0x00ABCDEF : word == "default" ? 0x1C0532FA : 0;
        }
    }
    const char* Name() const override { return "setGroup"; }
};

TEST(SGMaterialPassCommandsDevice, ANameOfAnotherGroupIsRelocatedIntoIt) {
    WithPassDevice({kStagesScript}, [](cMaterialParser& parser) {
        RegisterTestCommands(parser);
        parser.RegisterCommand(new cSetGroupCommand());
    }, [](cHost& host, cMaterialParser& parser) {
        // A definition of another group names its texture in that group; group 0 and the default group keep
        // the name.
        const std::pair<const char*, uint32_t> groups[] = {{"other", 0x00ABCDEF}, {"zero", 0}, {"default", 0x1C0532FA}};
        for (const auto& [text, group] : groups) {
            cKJString expected;
            if (group != 0x00ABCDEF) {
                expected = cKJString("relocatedRamp");
            } else {
                // The expected name comes from the same relocation function the scene graph
                // offers, so the case does not repeat its naming scheme. The check that follows
                // makes sure the name really changed; if it did not, the run for the other group
                // would prove nothing.
                nKJSceneGraph::RelocateName(expected, "relocatedRamp", group, nullptr);
                EXPECT_STRNE(expected.ToChar(), "relocatedRamp");
            }
            const cShaderInitData& data = Kept(host, parser, With("relocated", "Relocated", {{"group", text}}));
            ASSERT_EQ(data.passes.size(), 1u) << text;
            EXPECT_TRUE(cTextureManager::Instance()->HasRegisteredTextureByName(expected.ToChar()))
                << expected.ToChar() << " / "
                << cTextureManager::Instance()->TextureInfoFromHandle(data.passes[0].textures[0].texture.Handle()).name;
            // A registered name does not yet show that the pass uses it, so the handle in stage 0
            // is compared with the one the manager gives for the expected name.
            EXPECT_EQ(data.passes[0].textures[0].texture.Handle(),
                      cTextureManager::Instance()->HandleForTexture(expected.ToChar()))
                << text;
        }
    });
}

TEST(SGMaterialPassCommandsDevice, TheDensityViewNamesA2DTextureAfterItsSize) {
    WithPassDevice({kStagesScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        cITexture* made = nullptr;
        // The builder returns the texture with a reference that belongs to the caller. The smart
        // pointer takes one of its own, and the Release below gives up the builder's, leaving
        // source as the owner in this case.
        nKJSceneGraph::BuildMIPMapTestTexture(32, 16, &made);
        ASSERT_NE(made, nullptr);
        cKJAutoRefCount<cITexture> source(made);
        made->Release();
        // Registered under this name before the shader is made, so that the script can refer to a
        // texture whose size the case knows.
        cTextureManager::Instance()->RegisterTexture(source, "densitySource", 0);
        ASSERT_TRUE(source->InitDeviceTextures());
        // The second argument of the context is the viewer, and 15 selects the density view. For
        // the 32 x 16 source the replacement is then called "texDensity_32_16".
        const cShaderInitData& data = Kept(host, parser, Definition("density", "Density"), QuadContext({}, 15));
        ASSERT_EQ(data.passes.size(), 1u);
        ASSERT_TRUE(cTextureManager::Instance()->HasRegisteredTextureByName("texDensity_32_16"));
        const uint32_t handle = cTextureManager::Instance()->HandleForTexture("texDensity_32_16");
        EXPECT_EQ(data.passes[0].textures[0].texture.Handle(), handle);
        // Another viewer binds the texture itself.
        const cShaderInitData& plain = Kept(host, parser, Definition("density2", "Density"));
        ASSERT_EQ(plain.passes.size(), 1u);
        EXPECT_EQ(plain.passes[0].textures[0].texture.Handle(), cTextureManager::Instance()->HandleForTexture("densitySource"));
    });
}

TEST(SGMaterialPassCommandsDevice, ATextureThatCannotBeMadeFailsValidationNotWithAnError) {
    WithPassDevice({kStagesScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        cKJAutoRefCount<cRenderTargetTexture> target(new cRenderTargetTexture());
        // No texture count: the target is unusable.
        target->InitializeWithFixedDimensions(16, 16, 24, 8, 0, 0, {}, 0);
        // The target is registered although it cannot be used, so the script finds the name and
        // the failure arises when the texture is to be made, not when it is looked up.
        cTextureManager::Instance()->RegisterTexture(target, "unmadeTarget", 0);
        const tCreated created = Create(parser, Definition("unmade", "UnmadeTexture"), QuadContext());
        // The two outcomes must stay apart: a device that cannot make a texture rejects this
        // shader, while a script error would mean that the text of the material is wrong. The
        // search of the log confirms that no script error was reported on the way.
        EXPECT_EQ(created.result, cIMaterialParser::kShaderFailedValidation) << host.Log();
        EXPECT_EQ(host.Log().find("Error whilst parsing"), std::string::npos) << host.Log();
    });
}

TEST(SGMaterialPassCommandsDevice, StageAndSamplerErrorsAreScriptErrors) {
    cScratch scratch;
    WithPassDevice({kStagesScript}, [&](cMaterialParser& parser) {
        RegisterTestCommands(parser);
    }, [&](cHost& host, cMaterialParser& parser) {
        // The definition supplies the surroundings of the command, the line is the command itself,
        // passed in as a parameter, and the message is the text that must appear in the log for
        // it.
        struct tCase {
            const char* definition;
            const char* line;
            const char* message;
        };
        // Several rows sit just outside a limit. "sampler 16" is the first number past the stages
        // 0 to 15, "xyzwx" names five components where there are four, 8193 is one more than 8192,
        // and a width or a count of 0 is the low end.
        const tCase cases[] = {
            {"PixelError", "stage", "Cannot use texture stage state cascade with a pixel program"},
            {"PixelError", "sampler 16", "Bad sampler #"},
            {"StageError", "textureFilter point point", "No texture has been set for the current sampler"},
            {"StageError", "ffTextureMatrix -order xq", "Illegal component 'q'"},
            {"StageError", "ffTextureMatrix -order xyzwx", "Too many reordering components"},
            {"StageError", "textureBlend select texture select texture texture", "Bad output register"},
            {"StageError", "textureBlend select \"texture diffuse specular colorScalar\" select texture", "Syntax error"},
            {"StageError", "texture conflicting -mipTest (4, 4) -colorBufferIndex 1", "Conflicting switches"},
            {"StageError", "texture tooWide -mipTest (9000, 4)", "Bad texture size"},
            {"StageError", "texture noWidth -rampH (0, 4) (1, 1, 1) (0, 0, 0)", "Bad texture size"},
            {"StageError", "texture noCount -noise (4, 4) 0 (1, 1)", "Bad texture size"},
            {"StageError", "texture tooBigCube -normalizationCubeMap 8193", "Bad texture size"},
            {"StageError", "textureTileAnimation 2", "Must specify -targetType switch"},
            {"StageError", "textureTileAnimation 2 -targetType vsConstants",
             "Must specify fixed function target in fixed function pass"},
            {"PassError", "textureMatrixAnimation -targetType vsConstants",
             "Must use -targetRegister (reg) switch when destination is a constant register"},
            {"PassError", "colorScalar (1, 1, 1) -lightRadiance point 0 (1, 1, 1)", "Syntax error"},
            {"PassError", "colorScalar -lightRadiance environmentCube 0 (1, 1, 1)", "Requires a standard light type"},
            {"PassError", "ffMatCoef -amb (1, 1, 1)", "Not in a fixed function pass section"},
            {"FFPassError", "textureMatrixAnimation -targetType fixedFunction", "Bad texture stage #"},
            {"PassError", "sampler 0", "No pixel program defined"},
        };
        for (const tCase& c : cases) {
            // The search has to start at this row's part of the log. Four rows expect "Bad texture
            // size", and in the full log a later one would be satisfied by the message of an
            // earlier one.
            const size_t before = host.Log().size();
            const tCreated created = Create(parser, With("errors", c.definition, {{"line", c.line}}), QuadContext());
            EXPECT_EQ(created.result, cIMaterialParser::kScriptError) << c.line;
            EXPECT_TRUE(LoggedScriptError(host.Log().substr(before), "errors", c.message))
                << c.line << "\n" << host.Log().substr(before);
        }
        const size_t before = host.Log().size();
        // This error takes two commands in the same sampler block, so it has a definition of its
        // own and does not fit into the one-line table.
        const tCreated twice = Create(parser, Definition("twice", "TwoTextures"), QuadContext());
        EXPECT_EQ(twice.result, cIMaterialParser::kScriptError);
        EXPECT_TRUE(LoggedScriptError(host.Log().substr(before), "twice", "A texture was already set for this sampler"))
            << host.Log().substr(before);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Shader programs.

// The resources folder of the precompiled files and the log folder of the dumps, both the scratch folder;
// the fragment collection the top-level block gathers.
void UseScratch(const cScratch& scratch, cMaterialParser& parser) {
    KRN::SetResourcesFolder(scratch.path.string());
    parser.mLogFolder = scratch.path.string() + "/";
}

// Writes the collection that the script's top-level block gathers. A case that parses the program
// script without this file finds a build error in the log before its body starts.
void WriteFragments(const cScratch& scratch) {
    d3dxshadertest::FragmentSpec fragment{"gatheredVertex", kVS11, {}, {}};
    fragment.code = {0x0200001F, 0x80000000, 0x900F0000, 0x00000001, 0xC00F0000, 0x90E40000};
    const d3dxshadertest::Bytes bytes = d3dxshadertest::Collection({fragment});
    std::ofstream(scratch.path / "gatherfragments.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Expects the bindings of a pass to be gathered in a single constants controller and returns its
// records in order. With no controller the result is empty, so a caller that asserts the number of
// bindings stops there and does not follow a missing pointer.
std::vector<cIApplyShaderProgramConstants::cRegisterBindingDefinition> Bindings(
    const std::vector<cKJAutoRefCount<cIShaderController>>& controllers) {
    auto found = Controllers<cIApplyShaderProgramConstants>(controllers);
    EXPECT_EQ(found.size(), 1u);
    if (found.empty()) {
        return {};
    }
    // The records are read from the concrete class, so this works for controllers made by
    // cApplyShaderProgramConstants and must change if another class takes over the interface.
    return static_cast<cApplyShaderProgramConstants*>(found[0])->Bindings();
}

// Binding id, file, components, start, base, count, offset.
std::vector<int64_t> Fields(const cIApplyShaderProgramConstants::cRegisterBindingDefinition& b) {
    return {b.bindingID, b.registerFile, b.dataDimension, b.startChannel, b.baseRegister, b.constantCount,
            b.attributeDataOffset};
}
std::vector<float> Data(const cIApplyShaderProgramConstants::cRegisterBindingDefinition& b) {
    return {b.data[0], b.data[1], b.data[2], b.data[3]};
}

TEST(SGMaterialProgramCommandsDevice, SourceLinesAreSubstitutedSkippedOrRunAndDumped) {
    cScratch scratch;
    WithPassDevice({kProgramsScript}, [&](cMaterialParser& parser) {
        RegisterTestCommands(parser);
        UseScratch(scratch, parser);
        WriteFragments(scratch);
    }, [&](cHost& host, cMaterialParser& parser) {
        const cShaderInitData& data = Kept(host, parser, With("sourcelines", "SourceLines", {{"register", "3"}}));
        ASSERT_EQ(data.passes.size(), 1u);
        EXPECT_NE(data.passes[0].vertexProgram, nullptr);
        // The dump shows the text as it went to the assembler: the parameter register = 3 has
        // become c3, and neither skipped lines nor the "__parseCommand" line are left in it. The
        // last instruction reads c3, the same register the binding below fills.
        EXPECT_EQ(scratch.Read("dump_sourcelines.source"),
                  std::string("vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oD0, c3\n"));
        // The "__parseCommand" line ran as a command of the block.
        const auto bindings = Bindings(data.passes[0].controllers);
        ASSERT_EQ(bindings.size(), 1u);
        EXPECT_EQ(Fields(bindings[0]), (std::vector<int64_t>{20, 0, 4, 0, 3, 1, -1}));
        EXPECT_EQ(Data(bindings[0]), (std::vector<float>{1, 0, 0, 1}));
        // The source buffer is emptied and kept at its usual size.
        EXPECT_TRUE(parser.mProgramSource.empty());
        EXPECT_LE(parser.mProgramSource.capacity(), 4096u);
    });
}

TEST(SGMaterialProgramCommandsDevice, BindConstantsFillsItsRecords) {
    cScratch scratch;
    WithPassDevice({kProgramsScript}, [&](cMaterialParser& parser) {
        RegisterTestCommands(parser);
        UseScratch(scratch, parser);
        WriteFragments(scratch);
    }, [&](cHost& host, cMaterialParser& parser) {
        // Validation is not required, because the case is about the records the commands wrote and
        // not about a shader that can be drawn with them.
        const cShaderInitData& data = Kept(host, parser, Definition("bindings", "Bindings"), QuadContext(), false);
        ASSERT_EQ(data.passes.size(), 1u);
        EXPECT_NE(data.passes[0].pixelProgram, nullptr);
        const auto bindings = Bindings(data.passes[0].controllers);
        ASSERT_EQ(bindings.size(), 7u);
        // The offset of "tint" in the data block of the script's two attributes.
        cKJAutoRefCount<cMaterialAttributes> attributes(new cMaterialAttributes());
        // The offset is worked out from a second attribute block and not written down as a number.
        // The attributes have to be added with the same names and types and in the same order as
        // in the script, because the place of "tint" depends on what comes before it.
        attributes->AddMaterialAttribute("amount", nVXEvent::cScalarEventFloat());
        attributes->AddMaterialAttribute("tint", nVXEvent::cVector4fEvent());
        const tMaterialAttributeInfo tint = attributes->MaterialAttributeInfo("tint", nVXEvent::cVector4fEvent::kTypeID);
        ASSERT_NE(tint.name, nullptr);
        // One row for each binding in script order, with the fields as Fields lists them. In the
        // fourth row, two registers starting at 6 in register file 1 are written from channel 2
        // on; in the fifth, binding 9 is a matrix and so takes four registers from 0.
        const std::vector<int64_t> fields[] = {
            {20, 0, 4, 1, 4, 1, -1},
            {21, 0, 4, 0, 4, 1, static_cast<int64_t>(tint.offset)},
            {20, 0, 4, 0, 5, 1, -1},
            {20, 1, 4, 2, 6, 2, -1},
            {9, 0, 4, 0, 0, 4, -1},
            {20, 0, 4, 0, 9, 1, -1},
            {20, 5, 4, 0, 1, 1, -1},
        };
        // Literal values are stored at their start channel, not at the front. The first binding
        // starts at channel 1, so its 1.5 is the second number; the fourth starts at channel 2, so
        // 7 and 8 fill the last two. Bindings without literal data hold zeros.
        const std::vector<float> values[] = {{0, 1.5f, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 7, 8},
                                             {0, 0, 0, 0},    {0, 0, 0, 0}, {0.25f, 0.5f, 0, 0}};
        for (uint32_t i = 0; i < 7; ++i) {
            EXPECT_EQ(Fields(bindings[i]), fields[i]) << i;
            EXPECT_EQ(Data(bindings[i]), values[i]) << i;
        }
    });
}

TEST(SGMaterialProgramCommandsDevice, PreprocessWinsOverThePixelTarget) {
    WithPassDevice({kProgramsScript}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        gKept.clear();
        // Create is called directly and its result is left unchecked, since the case needs the
        // description alone. The assertion on gKept that follows ensures that the block was
        // reached exactly once.
        Create(parser, Definition("preprocess", "Preprocess"), QuadContext());
        ASSERT_EQ(gKept.size(), 1u) << host.Log();
        const cPassData& pass = gKept[0]->ShaderInitData().passes.at(0);
        // The program must land in the preprocess slot and leave the pixel slot empty. Checking
        // both shows that it was moved there and not entered twice; the controllers are checked in
        // the same way below.
        EXPECT_NE(pass.preprocessVertexProgram, nullptr) << host.Log();
        EXPECT_EQ(pass.pixelProgram, nullptr);
        // Its bindings go to the preprocess controllers.
        const auto bindings = Bindings(pass.preprocessControllers);
        ASSERT_EQ(bindings.size(), 1u);
        EXPECT_EQ(Fields(bindings[0]), (std::vector<int64_t>{20, 0, 4, 0, 2, 1, -1}));
        EXPECT_TRUE(Controllers<cIApplyShaderProgramConstants>(pass.controllers).empty());
    });
}

TEST(SGMaterialProgramCommandsDevice, CompiledProgramsBindExportedMatricesAndRefuseUnmatchedOnes) {
    cScratch scratch;
    WithPassDevice({kProgramsScript}, [&](cMaterialParser& parser) {
        RegisterTestCommands(parser);
        UseScratch(scratch, parser);
        WriteFragments(scratch);
        // The table places the matrix at registers 0 to 3 and the colour at 4, as the program text
        // reads them. The two names differ in the "export_" prefix, which decides whether the
        // parser tries to bind a constant by itself.
        WritePrecompiled(scratch.path, "Compiled", kVS11,
                         {Matrix("export_gGeomToClipMatrix", 0), Vector("plainColor", 4)}, AssembledCode(kVertexText));
    }, [&](cHost& host, cMaterialParser& parser) {
        const cShaderInitData& data = Kept(host, parser, Definition("compiled", "Compiled"));
        ASSERT_EQ(data.passes.size(), 1u);
        EXPECT_NE(data.passes[0].vertexProgram, nullptr);
        // The matrix is bound; the name without the prefix stays unbound.
        const auto bindings = Bindings(data.passes[0].controllers);
        ASSERT_EQ(bindings.size(), 1u);
        EXPECT_EQ(Fields(bindings[0]), (std::vector<int64_t>{9, 0, 4, 0, 0, 4, -1}));

        // Two ways to miss a match: a prefixed name that no binding has, and a name that does have
        // one but is declared with three columns where the binding needs four. Both must end in
        // the same error and not leave the register unfilled.
        const std::pair<std::vector<d3dxshadertest::Entry>, const char*> refused[] = {
            {{Matrix("export_gSomethingElse", 0)}, "export_gSomethingElse"},
            {{Matrix("export_gGeomToClipMatrix", 0, 3)}, "export_gGeomToClipMatrix"},
        };
        for (const auto& [entries, name] : refused) {
            // Each round replaces the file of the same definition. The expected message contains
            // the name from the new table, so the second round also shows that the file was read
            // again.
            WritePrecompiled(scratch.path, "CompiledUnmatched", kVS11, entries, AssembledCode(kVertexText));
            const size_t before = host.Log().size();
            const tCreated created = Create(parser, Definition("unmatched", "CompiledUnmatched"), QuadContext());
            EXPECT_EQ(created.result, cIMaterialParser::kScriptError) << name;
            const std::string message =
                std::string("Could not auto-bind variable definition '") + name + "' to a constant register";
            EXPECT_TRUE(LoggedScriptError(host.Log().substr(before), "unmatched", message.c_str()))
                << host.Log().substr(before);
        }
    });
}

// The inputs description of a pixel program whose constant table declares the sampler.
cKJAutoRefCount<nVXGraphic4::cIShaderProgramInputs> PixelInputs(const std::vector<d3dxshadertest::Entry>& entries) {
    const d3dxshadertest::Bytes bytes =
        d3dxshadertest::Precompiled(kPS11, d3dxshadertest::ConstantTable(entries, kPS11, "test"), kPixelCode);
    // The constant table reader takes 32-bit tokens while the helper produces bytes, so the file
    // is copied into a vector of the right type and alignment. The size in bytes divided by 4
    // gives the number of tokens.
    std::vector<DWORD> tokens(bytes.size() / 4);
    std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
    return cKJAutoRefCount<nVXGraphic4::cIShaderProgramInputs>(new nVXGraphic4::cShaderProgramInputsDX(tokens.data()));
}

TEST(SGMaterialProgramCommandsDevice, SamplersSelectTheStagesOfTheirNameOrTheirNumber) {
    WithPassDevice({kProgramsScript}, RegisterTestCommands, [&](cHost& host, cMaterialParser& parser) {
        // The sampler is declared at register 2 with one element, so its name must lead to stage
        // 2. The number 5 in the second round is not in the table at all and is taken as the stage
        // itself.
        gPixelInputs = PixelInputs({Sampler("gDiffuseMap", 2, 1)});
        for (const auto& [sampler, stage] : {std::pair<const char*, uint32_t>{"gDiffuseMap", 2}, {"5", 5}}) {
            const cShaderInitData& data = Kept(host, parser, With("sampler", "SamplerByName", {{"sampler", sampler}}));
            ASSERT_EQ(data.passes.size(), 1u) << sampler;
            // All sixteen stages are looked at, so a texture that was also written to a wrong
            // stage is noticed, not just one that is missing from the right stage.
            for (uint32_t s = 0; s < 16; ++s) {
                EXPECT_EQ(data.passes[0].textures[s].texture.Handle() != 0xFFFFFFFFu, s == stage) << sampler << " " << s;
            }
        }
        // Stage 16 is past the sixteen stages. The emulation's constant tables never list more than sixteen
        // stages for a sampler; an inputs description that does is refused before any stage is written.
        struct cWideInputs final : nVXGraphic4::cIShaderProgramInputs {
            bool QueryInterface(uint32_t, void**) override { return false; }
            uint32_t AddRef() override { return ++references; }
            uint32_t Release() override { return --references; }
            uint32_t NumConstantsInputs() const override { return 0; }
            nVXGraphic4::cConstantsInput ConstantsInput(uint32_t) const override { return {}; }
            nVXGraphic4::cConstantsInput ConstantsInput(const char*) const override { return {}; }
            uint32_t NumSamplerInputs() const override { return 1; }
            nVXGraphic4::cSamplerInput SamplerInput(uint32_t) const override { return {"gDiffuseMap", 20, stages}; }
            // The lookup by name answers for the one sampler and gives an empty input for other
            // names, as nothing else is declared.
            nVXGraphic4::cSamplerInput SamplerInput(const char* name) const override {
                return std::strcmp(name, "gDiffuseMap") == 0 ? SamplerInput(0u) : nVXGraphic4::cSamplerInput{};
            }
            uint32_t references = 1;
            // Twenty entries, but each number in itself is a valid stage from 0 to 15; the last
            // four start again at 0. The refusal can therefore come from the length of the list
            // and not from a stage number that is too high.
            uint32_t stages[20] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3};
        };
        static cWideInputs sWide;
        gPixelInputs = &sWide;
        // The two rounds reach the same message by different ways, first through a number one past
        // the last stage and then through the name whose list is too long.
        for (const char* sampler : {"16", "gDiffuseMap"}) {
            const size_t before = host.Log().size();
            const tCreated created = Create(parser, With("wide", "SamplerByName", {{"sampler", sampler}}), QuadContext());
            EXPECT_EQ(created.result, cIMaterialParser::kScriptError) << sampler;
            EXPECT_TRUE(LoggedScriptError(host.Log().substr(before), "wide", "Bad sampler #")) << host.Log().substr(before);
        }
        // Lets go of the static object, so that the global pointer does not hold on to it after
        // the case is over.
        gPixelInputs = nullptr;
    });
}

TEST(SGMaterialProgramCommandsDevice, TopLevelFragmentsAreAddedAndALinkListsItsFragments) {
    for (const bool collection : {true, false}) {
        // Declared inside the loop so that each round has a folder of its own. The collection
        // written in the first round is gone in the second, which needs it to be missing.
        cScratch scratch;
        WithPassDevice({kProgramsScript}, [&](cMaterialParser& parser) {
            RegisterTestCommands(parser);
            UseScratch(scratch, parser);
            if (collection) {
                WriteFragments(scratch);
            }
        }, [&](cHost& host, cMaterialParser& parser) {
            // The script's top-level block gathered the collection; without one its build failed, which is
            // logged and leaves the top level as it was.
            EXPECT_EQ(host.Log().find("Shader program build error:") != std::string::npos, !collection) << host.Log();
            EXPECT_EQ(parser.mParseState, cMaterialParser::kTopLevel);
            // In the second round the log already contains "Shader program build error:" from the
            // top level. Searching from here on makes sure that the message found below belongs to
            // the link.
            const size_t before = host.Log().size();
            EXPECT_EQ(Create(parser, Definition("linkfails", "LinkFails"), QuadContext()).result,
                      cIMaterialParser::kShaderFailedValidation);
            const std::string log = host.Log().substr(before);
            EXPECT_NE(log.find("Shader program build error:"), std::string::npos) << log;
            // The list names the fragments in the order in which the link asked for them, one to a
            // line. Neither is in the gathered collection, so the link fails in both rounds.
            EXPECT_NE(log.find("Fragments involved: \nnoSuchFragment\nnorThisOne\n"), std::string::npos) << log;
        });
    }
}

TEST(SGMaterialProgramCommandsDevice, ACompiledFragmentsBlockIsRefused) {
    WithPassDevice({}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        (void)parser;
        // The error stands at the top level of its script, where it makes the parse of the whole
        // file fail and not a single shader. The case therefore starts without scripts and runs a
        // file parser and a material parser of its own, whose result it can see.
        cKJAutoRefCount<nVXCommandParser::cIFileParser> files(new nVXCommandParser::cFileParser());
        files->Init();
        cKJAutoRefCount<cMaterialParser> own(new cMaterialParser());
        ASSERT_TRUE(files->SetParser(static_cast<cIMaterialParser*>(own), true));
        files->AddInputFilePath(vx::testing::DataPath("materialpass-fragments-compile.matscript").c_str(),
                                nVXCommandParser::cIFileParser::kMustSucceed);
        EXPECT_FALSE(files->ParseFiles());
        EXPECT_NE(host.Log().find("Illegal compile method for chosen target"), std::string::npos) << host.Log();
        files->Shutdown();
    });
}

TEST(SGMaterialProgramCommandsDevice, ABuildErrorDumpsTheSourceAsErrorAndTheNextShaderBlockIsTried) {
    cScratch scratch;
    WithPassDevice({kProgramsScript}, [&](cMaterialParser& parser) {
        RegisterTestCommands(parser);
        UseScratch(scratch, parser);
        WriteFragments(scratch);
    }, [&](cHost& host, cMaterialParser& parser) {
        // The text "...failed -- error '" searched for at the end is part of the validation log,
        // which has to be switched on before the shader is made.
        Verbose(host);
        const size_t before = host.Log().size();
        const tCreated created = Create(parser, Definition("firstfails", "FirstBuildFails"), QuadContext());
        ASSERT_EQ(created.result, cIMaterialParser::kShaderCreated) << host.Log();
        // The layer tells the two shader blocks of the definition apart: 2 comes from the second,
        // so the parser went on after the first had failed to build.
        EXPECT_EQ(Layer(created), 2);
        // The source is a pixel program given as text, which this assembler does not take, and so
        // the first block fails. The dump of a failed build gets ".error" appended, and the file
        // without that ending must not exist beside it.
        EXPECT_EQ(scratch.Read("failed_firstfails.source.error"), std::string("ps_1_1\nmov r0, v0\n"));
        EXPECT_FALSE(std::filesystem::exists(scratch.path / "failed_firstfails.source"));
        const std::string log = host.Log().substr(before);
        EXPECT_NE(log.find("Shader program build error:"), std::string::npos) << log;
        EXPECT_NE(log.find("...failed -- error '"), std::string::npos) << log;
    });
}

TEST(SGMaterialProgramCommandsDevice, ProgramBlockErrorsAreScriptErrorsAndUnsafeDumpNamesWriteNothing) {
    cScratch scratch;
    WithPassDevice({kProgramsScript}, [&](cMaterialParser& parser) {
        RegisterTestCommands(parser);
        UseScratch(scratch, parser);
        WriteFragments(scratch);
    }, [&](cHost& host, cMaterialParser& parser) {
        // The switches go to the program block itself and the inner text into its body, both as
        // parameters of one definition. The material name is part of the row because it also
        // becomes part of the dump's file name.
        struct tCase {
            const char* material;
            const char* switches;
            const char* inner;
            const char* message;
        };
        // With the material name and ".source.error" past 255 bytes.
        const std::string longSwitch = "-dumpSource " + std::string(250, 'a');
        // The rows with dump switches cover the ways a file name can be refused: a step up to the
        // parent folder, a subfolder, a control character, excessive length, and a backslash that
        // comes from the material name and not from the switch.
        const tCase cases[] = {
            {"e", "-method compile", "", "Missing version for compile"},
            {"e", "", "", "No program text"},
            {"e", "-method compile -version 1_1", "", "No program text"},
            {"e", "-target fragments", "", "No program text"},
            {"e", "-method link", "shaderSource \"text\"", "Cannot mix fragment linking with shader source"},
            {"e", "", "shaderFragment someFragment", "Not in a link block"},
            {"e", "", "bindConstants", "Missing base register argument"},
            {"e", "", "bindConstants 0 -startChannel q",
             "BindConstants: Couldn't parse start channel, must be a number (0-3) or Channel (x, y, z, w)"},
            {"e", "", "bindConstants 0 -data @tint", "No attributes associated with this material, but @ symbol was used"},
            {"e", "-target nowhere", "", "Unknown enum"},
            {"e", "-dumpSource ../", "", "Failed to dump shader program source"},
            {"e", "-dumpSource sub/", "", "Failed to dump shader program source"},
            {"e", "-dumpSource \"tab\tname\"", "", "Failed to dump shader program source"},
            {"e", longSwitch.c_str(), "", "Failed to dump shader program source"},
            {"a\\b", "-dumpSource x", "", "Failed to dump shader program source"},
            {"e", "-disassemble ../", "", "Failed to write out shader program disassembly"},
        };
        for (const tCase& c : cases) {
            const size_t before = host.Log().size();
            const tCreated created =
                Create(parser, With(c.material, "ProgramError", {{"switches", c.switches}, {"inner", c.inner}}), QuadContext());
            EXPECT_EQ(created.result, cIMaterialParser::kScriptError) << c.switches << " / " << c.inner;
            EXPECT_TRUE(LoggedScriptError(host.Log().substr(before), c.material, c.message))
                << c.switches << " / " << c.inner << "\n" << host.Log().substr(before);
        }
        // These errors depend on how blocks are arranged, such as a second vertex program or a
        // program outside a pass, and cannot be produced by switches or inner text. Each has a
        // definition of its own.
        const std::pair<const char*, const char*> blocks[] = {
            {"TwoVertexPrograms", "Multiple vertex programs"},
            {"OutsidePass", "Outside a pass block"},
            {"Disassembled", "Failed to disassemble shader program source"},
        };
        for (const auto& [definition, message] : blocks) {
            const size_t before = host.Log().size();
            EXPECT_EQ(Create(parser, Definition("e", definition), QuadContext()).result, cIMaterialParser::kScriptError);
            EXPECT_TRUE(LoggedScriptError(host.Log().substr(before), "e", message)) << host.Log().substr(before);
        }
        // Nothing was written for the refused names; only the fragment collection is in the folder.
        uint32_t files = 0;
        // The search goes into subfolders too, so that a file written to "sub/" would be counted
        // as well.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path)) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(files, 1u);
        // The prefix "../" joined with the material name "e" and ".source" would give a file
        // beside the scratch folder, where the count above does not look.
        EXPECT_FALSE(std::filesystem::exists(scratch.path.parent_path() / "e.source"));
    });
}

// ---------------------------------------------------------------------------------------------------------
// Pictures.

nVXSGShaderTest::cDevicePicture DrawQuad(cHost& host, const cShader* shader) {
    cKJAutoRefCount<nVXSGShaderTest::cQuadGeometry> geometry(
        new nVXSGShaderTest::cQuadGeometry({{-0.75f, -0.75f, 0.75f, 0.75f, 0.5f}}));
    cRenderContext render = host.Context();
    return host.Frame([&] {
        cGeomPartRenderInfo part;
        part.geometry = geometry;
        part.partIndex = 0;
        // The default context is the one the picture cases created their shaders with, so the
        // shader is drawn under the conditions it was validated for.
        part.renderShaderContext = QuadContext();
        shader->RenderPart(&render, part);
    });
}

TEST(SGMaterialPassCommandsDevice, ACascadeAndAProgramPassModulateTheTextureByTheDiffuseColourAlike) {
    WithPassDevice({"materialpass-pictures.matscript"}, RegisterTestCommands, [](cHost& host, cMaterialParser& parser) {
        const tCreated cascade = Create(parser, Definition("cascadepicture", "CascadePicture"), QuadContext());
        ASSERT_EQ(cascade.result, cIMaterialParser::kShaderCreated) << host.Log();
        // The result is asserted before this line because the shader pointer is used here, and a
        // failed creation offers none to draw with.
        const auto fixed = DrawQuad(host, cascade.shader);
        nVXSGShaderTest::CompareWithReference(fixed, "materialpass-modulated-ramp.png");
        const tCreated program = Create(parser, Definition("programpicture", "ProgramPicture"), QuadContext());
        ASSERT_EQ(program.result, cIMaterialParser::kShaderCreated) << host.Log();
        const auto programmed = DrawQuad(host, program.shader);
        // The same reference picture as for the cascade. Since both are held against one file, the
        // fixed-function pass and the program pass are shown to agree with each other without a
        // direct comparison.
        nVXSGShaderTest::CompareWithReference(programmed, "materialpass-modulated-ramp.png");
    });
}

} // namespace
