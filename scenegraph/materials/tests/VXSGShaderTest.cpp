// The shaders and their passes: without a device (contexts, light ranges, empty shaders), and on a windowed
// 64 x 64 device of the emulation on the X server of xvfb-run -a, started through the graphics director in
// a child process per test (so that the texture tests' 1024 x 768 module of this program is never met),
// drawing a geometry of clip-space quads and comparing pictures read back from the back buffer with the
// reviewed PNG files of tests/data/ (VX_WRITE_REFERENCE=1 writes them instead).

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d3demu/D3D9.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJSystemService.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/device/tests/DeviceStateTestSupport.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGShader.h"
#include "scenegraph/materials/VXSGShaderDynamicRectStrategy.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceHost.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceSupport.h"
#include "scenegraph/materials/tests/VXSGShaderTestSupport.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestData.h"
#include "testing/VXTestMaterialManager.h"
#include "testing/VXWindowTestHost.h"

using namespace nVXSceneGraph;
using nVXSGShaderTest::cCountingDeviceState;
using nVXSGShaderTest::cDepthController;
using nVXSGShaderTest::cDynamicBuffers;
using nVXSGShaderTest::cFakeProgram;
using nVXSGShaderTest::cMatrixController;
using nVXSGShaderTest::cQuadGeometry;

namespace {

constexpr int32_t kPictureSize = 64;
using cPicture = vx::testing::BackBufferPicture;

// ---------------------------------------------------------------------------------------------------------
// The scene-graph system service as shaders reach it: the test material manager (a real component
// registry) and the process's texture manager.

class cShaderTestSystem : public cISceneGraphSystem, public cKJSystemService {
public:
    cShaderTestSystem() : cKJSystemService(kServiceID, 200000) {}

    // The class has two counted bases, the scene-graph interface and cKJSystemService. The
    // scene-graph id is answered here with a counted pointer to the right base; other requests,
    // and a null out pointer, go on to the service base.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both bases declare AddRef and Release; sending them to cKJSystemService leaves one count for
    // the object, whichever interface a caller holds.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    // There is no sequence to hand out, so a test that reaches for the scenes ends at once. The
    // null getters below are milder: the caller gets a null pointer and the process goes on.
    tSceneSequence Scenes() override { std::abort(); }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return &materials; }
    // This is the process-wide instance, the same one RegisterQuadrantTexture registers with, so a
    // texture named in a shader description can be found among those a test has made.
    cITextureManager* TextureManager() override { return cTextureManager::Instance(); }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return nullptr; }
    cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    cIMaterialParser* MaterialParser() override { return nullptr; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    // Held by value and public: the tests register shaders and components here and count them in
    // its registry, and it lives exactly as long as the service object.
    vx::testing::cTestMaterialManager materials;

protected:
    ~cShaderTestSystem() override = default;
};

using cLogFramework = nVXSGMaterialsTest::cLogKeepingFramework<vx::testing::FakeFrameWork>;

// The shader-validation lines of a log, without their file and line.
std::vector<std::string> ValidationMessages(const std::string& log) {
    std::vector<std::string> messages;
    size_t at = 0;
    // Takes the text from the three dots through the newline and resumes behind it. A line "x(7):
    // ...failed at pass 1" gives "...failed at pass 1" plus its newline. Lines without three dots
    // yield nothing.
    while ((at = log.find("...", at)) != std::string::npos) {
        const size_t end = log.find('\n', at);
        messages.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at + 1));
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return messages;
}

// Runs `body` in a child process with a framework that keeps its log and holds the scene-graph service.
void WithoutDevice(const std::function<void(cLogFramework&, cShaderTestSystem&)>& body) {
    const int status = vx::testing::RunInChild([&] {
        {
            // Order matters: the framework has to exist before a service can be added to it, and
            // the service before the body asks for it. At the closing brace the locals go in
            // reverse order, first the service reference and then the framework, so the material
            // manager is shut down before that.
            cLogFramework framework;
            cKJAutoRefCount<cShaderTestSystem> system(new cShaderTestSystem());
            framework.AddSystemService(system);
            nVXSGBlockTest::UseProcessStringPool();
            body(framework, *system);
            system->materials.Shutdown();
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

using cDeviceHost = nVXSGShaderTest::cShaderDeviceHost<cShaderTestSystem>;

// Names the test system once, so a test gives just its body. A pure device is asked for by
// PreprocessingNeedsSoftwareVertexProcessing alone; the other tests need software vertex
// processing or do not care.
void WithDevice(const std::function<void(cDeviceHost&)>& body, bool pureDevice = false) {
    nVXSGShaderTest::WithShaderDevice<cShaderTestSystem>(body, pureDevice);
}

// ---------------------------------------------------------------------------------------------------------
// Descriptions, contexts and parts.

cKJAutoRefCount<cShaderInit> NewInit() {
    return cKJAutoRefCount<cShaderInit>(new cShaderInit());
}

// Goes through the factory function and QueryInterface, then brings the references down to one.
// The returned holder takes its own before the one from QueryInterface is released, and the
// factory's goes at the end of the function. ClassInterfacesAndImplementationIDs relies on the
// count being 1.
cKJAutoRefCount<cShader> NewShader() {
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecShader());
    void* out = nullptr;
    EXPECT_TRUE(made->QueryInterface(cIShader::kIID, &out));
    // The void pointer holds a cIShader pointer, so it must be cast back to exactly that type
    // before going down to cShader. A direct cast to cShader would give a wrong address if that
    // base does not lie at the start of the object.
    cKJAutoRefCount<cShader> shader(static_cast<cShader*>(static_cast<cIShader*>(out)));
    static_cast<cIShader*>(out)->Release();
    return shader;
}

// A context with the light counts by type, the quad format and the hardware flag.
cRenderShaderContext Context(std::initializer_list<std::pair<uint32_t, uint32_t>> lights, uint32_t formatID,
                             bool hardware = true) {
    // Types not listed stay at 0, and a type listed twice keeps its last count. The type is used
    // as an index without a check and has to be below kLightTypeCount. {{1, 2}, {3, 1}} gives
    // counts[1] = 2 and counts[3] = 1, 3 lights in all.
    uint32_t counts[cRenderShaderContext::kLightTypeCount] = {};
    for (const auto& [type, count] : lights) {
        counts[type] = count;
    }
    cRenderShaderContext context;
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(cRenderShaderContext::FromLightCounts(counts, &context));
    context.SetVertexFormatID(formatID);
    context.SetFlag(cRenderShaderContext::kFlagHardwareVertexProcessing, hardware);
    return context;
}

cGeomPartRenderInfo Part(cIGeometryRender* geometry, uint16_t index, const cRenderShaderContext& context) {
    cGeomPartRenderInfo part;
    part.geometry = geometry;
    part.partIndex = index;
    // Differs from partIndex, 40 for part 0 and 41 for part 1, so mixing up the two numbers shows.
    // The strategy test expects the global index to pass through while partIndex becomes 0.
    part.globalPartIndex = 40 + index;
    part.renderShaderContext = context;
    return part;
}

// The states every picture shares: no culling, lighting or depth test, point sampling.
void AddPictureStates(cShaderInit* init) {
    // These calls name no pass, so the states belong to the whole shader. With depth test and
    // write both off, passes and parts cover each other in the order they are drawn, even at the
    // same depth of 0.5; with no culling the winding of the quads does not matter.
    nVXGraphic4::cCullModeState cull;
    cull.mode = 0;
    init->AddState(cull);
    nVXGraphic4::cFFLightingState lighting;
    lighting.lighting = false;
    init->AddState(lighting);
    nVXGraphic4::cDepthTestState depth;
    depth.test = false;
    depth.write = false;
    init->AddState(depth);
    init->AddState(nVXGraphic4::cTextureFilterState(0));
}

// Texture operation and argument codes of the state objects.
constexpr uint8_t kOpSelectArg1 = 1;
constexpr uint8_t kArgTexture = 2;
constexpr uint8_t kArgFactor = 5;
// Blend factors (the Direct3D ones less one).
constexpr uint8_t kBlendOne = 1;
// Direct3D's codes for source alpha and inverse source alpha are 5 and 6, here 4 and 5; its code
// for one is 2, here 1.
constexpr uint8_t kBlendSourceAlpha = 4;
constexpr uint8_t kBlendInverseSourceAlpha = 5;

// A pass drawing stage 0's texture blended by its alpha.
void TexturedAlphaPass(cShaderInit* init, int32_t pass, const char* texture) {
    // Stage 0 passes the texture's colour and alpha through unchanged, since selecting the first
    // argument ignores the second. The target then gets texture * a + background * (1 - a): with
    // alpha 0x80, about 0.5, the green quadrant is mixed half and half with what lies below.
    init->SetTexture(pass, 0, texture, 0);
    init->AddState(pass, nVXGraphic4::cTextureBlendState::TwoArgBlend(0, kOpSelectArg1, kArgTexture, kArgTexture,
                                                                      kOpSelectArg1, kArgTexture, kArgTexture));
    nVXGraphic4::cAlphaBlendState blend;
    blend.enabled = true;
    blend.source = kBlendSourceAlpha;
    blend.destination = kBlendInverseSourceAlpha;
    init->AddState(pass, blend);
}

// A pass adding the texture factor's colour.
void AdditivePass(cShaderInit* init, int32_t pass, uint32_t color) {
    // Colour and alpha both come from the texture factor, so no texture is needed. With blend
    // factors one and one the colour is added in full, whatever its alpha: 0x00404040 has alpha 0
    // and still raises each colour channel by 0x40, up to the limit of 255.
    init->AddState(pass, nVXGraphic4::cTextureBlendState::TwoArgBlend(0, kOpSelectArg1, kArgFactor, kArgFactor,
                                                                      kOpSelectArg1, kArgFactor, kArgFactor));
    nVXGraphic4::cColorScalarState factor;
    factor.color = color;
    init->AddState(pass, factor);
    nVXGraphic4::cAlphaBlendState blend;
    blend.enabled = true;
    blend.source = kBlendOne;
    blend.destination = kBlendOne;
    init->AddState(pass, blend);
}

// A 4 x 4 texture of four quadrants: opaque red, half-transparent green, quarter-opaque blue, opaque
// white, registered with the texture manager under `name`.
cKJAutoRefCount<cTextureImage> RegisterQuadrantTexture(const char* name) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    image->Init(4, 4, 1, cIImageData::kFormatARGB8888, 1.0f, 1);
    auto* pixels = reinterpret_cast<uint32_t*>(image->PixelData(0));
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            static const uint32_t kQuadrants[4] = {0xFFFF0000, 0x8000FF00, 0x400000FF, 0xFFFFFFFF};
            // The index maps each 2 x 2 block to one entry: x = 3, y = 1 gives 0 + 1 = 1, green; x
            // = 0, y = 2 gives 2 + 0 = 2, blue. The alphas 0xFF, 0x80 and 0x40 let one picture
            // cover opaque and partial blending.
            pixels[y * 4 + x] = kQuadrants[(y / 2) * 2 + x / 2];
        }
    }
    cKJAutoRefCount<cTextureImage> texture(new cTextureImage(kEnum2DTexture));
    texture->SetSourceImageData(image, 1);
    // A description refers to the texture by this name, so registering has to come before a shader
    // with that name is initialised. The tests hold the returned reference until they end.
    cTextureManager::Instance()->RegisterTexture(texture, name, 0);
    return texture;
}

// ---------------------------------------------------------------------------------------------------------
// Pictures.

// Compares with the reviewed picture (each channel within 2), or writes it when asked to.
void Compare(const cPicture& picture, const std::string& name) {
    nVXSGShaderTest::CompareWithReference(picture, name);
}

// A vertex program of the emulation that hands position and texture coordinate through.
cKJAutoRefCount<nVXGraphic4::cIShaderProgram> PassThroughProgram(nVXGraphic4::cIDevice* device, uint32_t flags) {
    // No transform is applied: the position goes straight to the clip-space output, so a quad
    // lands where its own coordinates say. With flags 0 the tests get a program for hardware
    // vertex processing, with kShaderSoftware one fit for a preprocess pass.
    static const char kSource[] = "vs_1_1\ndcl_position v0\ndcl_texcoord v1\nmov oPos, v0\nmov oT0, v1\n";
    cKJAutoRefCount<nVXGraphic4::cIShaderProgram> program;
    cKJString errors;
    // 0 means success. sizeof counts the terminating zero, which is not part of the source, hence
    // the - 1. A failure here does not stop the caller, so callers test the returned program for
    // null with ASSERT_NE.
    EXPECT_EQ(nKJGraphic4::ShaderProgramsManager()->AssembleFromSource(device, kSource, sizeof(kSource) - 1,
                                                                        program.AsPPTypeParam(), &errors, flags),
              0)
        << errors.ToChar();
    return program;
}

// ---------------------------------------------------------------------------------------------------------
// Without a device.

TEST(SGShader, ClassInterfacesAndImplementationIDs) {
    EXPECT_EQ(VXCOM_nVXSceneGraph_cShaderCLSID(), 0xEBFB3834u);
    cKJAutoRefCount<cShader> shader = NewShader();
    // Each of these ids hands out a counted pointer that has to be released. The implementation
    // ids below do not count, so they are not released; had they counted, the Release further down
    // would return 3 instead of 1.
    for (uint32_t iid : {1u, cIShaderComponent::kIID, cIShader::kIID}) {
        void* out = nullptr;
        ASSERT_TRUE(shader->QueryInterface(iid, &out)) << std::hex << iid;
        static_cast<cIVXUnknown*>(out)->Release();
    }
    for (uint32_t iid : {cIShader::kShaderImplementationID, cIShader::kRegistryImplementationID}) {
        void* out = nullptr;
        ASSERT_TRUE(shader->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIShader*>(shader.operator->()));
    }
    shader->AddRef();
    EXPECT_EQ(shader->Release(), 1u);
    const tShaderInfo* info = shader->ShaderInfo();
    EXPECT_EQ(info->numPasses, 0);
    EXPECT_EQ(info->firstPass, nullptr);
    EXPECT_EQ(info->hash, 0u);
    // A minimum of 0xFFFFFFFF marks a light type for which no range has been set.
    for (uint32_t t = 0; t < 12; ++t) {
        EXPECT_EQ(shader->LightCountRange(t).minimum, 0xFFFFFFFFu);
    }
}

TEST(SGShader, WithoutADeviceANewShaderSucceedsWithNoPassesAndDrawsNothing) {
    WithoutDevice([](cLogFramework&, cShaderTestSystem&) {
        cKJAutoRefCount<cShaderInit> init = NewInit();
        init->SetUseGeomVertexDataFlag(0, true);
        init->SetAdditionalSupportedLightCounts(0, 3, 3);
        const cRenderShaderContext context = Context({{1, 2}}, 0);
        cKJAutoRefCount<cShader> shader = NewShader();
        // With a null device Initialize still answers true, but builds no pass from a description
        // that names pass 0.
        ASSERT_TRUE(shader->Initialize(nullptr, init->ShaderInitData(), cValidationVertexBuffers(), context, true));
        EXPECT_EQ(shader->ShaderInfo()->numPasses, 0);
        EXPECT_EQ(shader->ShaderInfo()->firstPass, nullptr);
        // Pair 0 is not copied.
        EXPECT_EQ(shader->LightCountRange(0).minimum, 0xFFFFFFFFu);
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-1, -1, 1, 1, 0.5f}}));
        cRenderContext renderContext;
        // RenderPart keeps its records in the context even without passes: the shader becomes
        // current and one change is counted, while the second call finds it current already and
        // counts none.
        shader->RenderPart(&renderContext, Part(quad, 0, context));
        EXPECT_TRUE(quad->calls.empty());
        EXPECT_EQ(renderContext.currentShader, shader.operator->());
        EXPECT_EQ(renderContext.shaderChanges, 1u);
        EXPECT_EQ(renderContext.shaderPasses, 0u);
        shader->RenderPart(&renderContext, Part(quad, 0, context));
        EXPECT_EQ(renderContext.shaderChanges, 1u);
    });
}

TEST(SGShader, LightRangesDecideWhichContextsAShaderServes) {
    WithoutDevice([](cLogFramework& framework, cShaderTestSystem&) {
        // With a log service the lines go to it, not to the framework's streams.
        devstatetest::RecordingLog log;
        ASSERT_TRUE(framework.AddSystemService(&log));
        cKJAutoRefCount<cShaderInit> init = NewInit();
        // Light type 3 may have 2 to 4 lights. The shader is built for 3, inside the range, and
        // then serves 2, 3 and 4 of that type; types without a range of their own must match the
        // built-for count exactly.
        init->SetAdditionalSupportedLightCounts(3, 2, 4);
        const cRenderShaderContext builtFor = Context({{1, 1}, {3, 3}}, 5);
        cKJAutoRefCount<cShader> shader = NewShader();
        ASSERT_TRUE(shader->Initialize(nullptr, init->ShaderInitData(), cValidationVertexBuffers(), builtFor, true));
        const cValidationVertexBuffers buffers;
        for (uint32_t spots = 0; spots <= 6; ++spots) {
            SCOPED_TRACE(spots);
            EXPECT_EQ(shader->SupportsRenderShaderContext(builtFor, Context({{1, 1}, {3, spots}}, 5), buffers, nullptr),
                      spots >= 2 && spots <= 4);
        }
        // The directional lights keep the default range: only the built-for count.
        EXPECT_FALSE(shader->SupportsRenderShaderContext(builtFor, Context({{1, 2}, {3, 3}}, 5), buffers, nullptr));
        // No light of type 1 where 1 was built for is refused like one too many, and so is a
        // single light of type 2 where there was none.
        EXPECT_FALSE(shader->SupportsRenderShaderContext(builtFor, Context({{3, 3}}, 5), buffers, nullptr));
        EXPECT_FALSE(shader->SupportsRenderShaderContext(builtFor, Context({{1, 1}, {2, 1}, {3, 3}}, 5), buffers,
                                                         nullptr));
        // A different word 2 is refused.
        EXPECT_FALSE(shader->SupportsRenderShaderContext(builtFor, Context({{1, 1}, {3, 3}}, 6), buffers, nullptr));
        EXPECT_FALSE(shader->SupportsRenderShaderContext(builtFor, Context({{1, 1}, {3, 3}}, 5, false), buffers,
                                                         nullptr));
        EXPECT_TRUE(log.lines.empty());

        // A range that does not hold the built-for count is inconsistent; reported only when asked.
        cKJAutoRefCount<cShader> inconsistent = NewShader();
        const cRenderShaderContext oneSpot = Context({{3, 1}}, 5);
        // One light lies outside the range 2 to 4, so the shader could not serve the very context
        // it is built for. It fails both times; the last argument decides just whether a line is
        // logged.
        EXPECT_FALSE(inconsistent->Initialize(nullptr, init->ShaderInitData(), buffers, oneSpot, false));
        EXPECT_TRUE(log.lines.empty());
        EXPECT_FALSE(inconsistent->Initialize(nullptr, init->ShaderInitData(), buffers, oneSpot, true));
        // Type 8, group "Shader validation", level 4, from the shader's source.
        EXPECT_EQ(log.lines, std::vector<std::string>{"Shader validation|4|VXSceneGraphShader|...failed due to "
                                                      "inconsistent shader support flags\n"});
        // The log is a local of this body and the framework outlives it, so the service must be
        // taken out before the body ends.
        framework.RemoveSystemService(&log);
    });
}

TEST(SGShader, PassHashesTakePointersAndControllerLists) {
    EXPECT_EQ(cShaderRenderPassInfo::PointerHash(nullptr), 0u);
    // Never dereferenced. The value has bits in both halves, so it shows that the product is
    // formed in 64 bits and then cut to the low 32. Dividing by 4 first drops the two lowest bits,
    // which are 0 in pointers aligned to 4 bytes.
    const auto* p = reinterpret_cast<const void*>(uintptr_t{0x123456789ABCDEF0ull});
    EXPECT_EQ(cShaderRenderPassInfo::PointerHash(p),
              static_cast<uint32_t>((uint64_t{0x123456789ABCDEF0ull} / 4) * 0x9E3779B1ull));
    EXPECT_EQ(cShaderRenderPassInfo::HashShaderRenderPassInfoControllers({}), 0u);
    cKJAutoRefCount<cDepthController> a(new cDepthController(1, 0));
    cKJAutoRefCount<cDepthController> b(new cDepthController(2, 0));
    const cShaderRenderPassInfo::tControllers ab = {cKJAutoRefCount<cIShaderController>(a),
                                                    cKJAutoRefCount<cIShaderController>(b)};
    const cShaderRenderPassInfo::tControllers ba = {cKJAutoRefCount<cIShaderController>(b),
                                                    cKJAutoRefCount<cIShaderController>(a)};
    // The list hash folds from 0: each step joins the hash of the value so far as the high word
    // with the hash of the controller's pointer hash as the low word. The place in the list thus
    // matters, and ba must differ from ab. The cast selects the interface pointer, whose address
    // can differ from the object's own.
    const uint32_t first =
        nVXNumerics::Hash32(uint64_t{nVXNumerics::Hash32(0u)} << 32 |
                            nVXNumerics::Hash32(cShaderRenderPassInfo::PointerHash(static_cast<cIShaderController*>(a))));
    const uint32_t second =
        nVXNumerics::Hash32(uint64_t{nVXNumerics::Hash32(first)} << 32 |
                            nVXNumerics::Hash32(cShaderRenderPassInfo::PointerHash(static_cast<cIShaderController*>(b))));
    EXPECT_EQ(cShaderRenderPassInfo::HashShaderRenderPassInfoControllers(ab), second);
    EXPECT_NE(cShaderRenderPassInfo::HashShaderRenderPassInfoControllers(ba), second);
    // The index has to be found again from the stored render function alone, so the eight
    // functions must all be distinguishable.
    for (uint32_t n = 0; n < 8; ++n) {
        cShaderRenderPassInfo pass;
        pass.renderFunction = cShaderRenderPassInfo::RenderFunctionFor(n);
        EXPECT_EQ(pass.RenderFunctionIndex(), n);
    }
}

// ---------------------------------------------------------------------------------------------------------
// On the device.

TEST(SGShaderDevice, PassZeroBindsTheGeometryAndTheRenderFunctionFollowsTheSumRule) {
    // The render function index is a sum: 1 for a preprocess pass, 2 for binding the geometry's
    // vertex data, 4 for a pre-render strategy. A preprocess pass never gets the 2, so its index
    // is 1, or 5 with a strategy. The strategy tests further down cover the 4.
    WithDevice([](cDeviceHost& host) {
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-1, -1, 1, 1, 0.5f}}));
        const cRenderShaderContext context = Context({}, quad->FormatID());
        nVXGraphic4::cIDevice* device = host.Device();

        // One pass: pass 0 binds (2) and applies its block only when the shader changes.
        cKJAutoRefCount<cShaderInit> one = NewInit();
        AddPictureStates(one);
        one->SetLayer(3);
        // A single pass without render-always needs its state block just when the shader changes.
        // Once several passes exist they replace each other's states within one part, and the loop
        // further down expects all four of them to apply their block for each part.
        one->SetRenderAlwaysFlag(0, false);
        cKJAutoRefCount<cShader> single = NewShader();
        ASSERT_TRUE(single->Initialize(device, one->ShaderInitData(), cValidationVertexBuffers(), context, true))
            << host.Log();
        ASSERT_EQ(single->Passes().size(), 1u);
        const cShaderRenderPassInfo& only = single->Passes()[0];
        EXPECT_EQ(only.RenderFunctionIndex(), 2u);
        EXPECT_TRUE(only.bindsGeomVertexData);
        EXPECT_FALSE(only.applyStateBlockEachPart);
        EXPECT_FALSE(only.keepAllVertexStreams);
        EXPECT_NE(only.stateBlock, nullptr);
        EXPECT_NE(only.vertexDeclaration, nullptr);
        EXPECT_NE(only.drawDeclaration, nullptr);
        const tShaderInfo* info = single->ShaderInfo();
        EXPECT_EQ(info->numPasses, 1);
        EXPECT_EQ(info->firstPass, &only);
        EXPECT_EQ(info->layer, 3);
        EXPECT_EQ(info->anyHardwareVP, only.hardwareVertexProcessing);
        EXPECT_FALSE(info->anyUndoControllers);
        EXPECT_NE(info->hash, 0u);

        // Pass 1 draws from pass 0's vertex data (0) unless it asks to bind (2); a preprocess pass never
        // binds (1), even when it asks to.
        cKJAutoRefCount<nVXGraphic4::cIShaderProgram> software =
            PassThroughProgram(device, nVXGraphic4::kShaderSoftware);
        ASSERT_NE(software, nullptr);
        cKJAutoRefCount<cShaderInit> three = NewInit();
        AddPictureStates(three);
        // The highest pass named decides the count: passes 0 to 3 exist, including pass 1, which
        // this description never mentions. Pass 3 needs its program and its output format
        // together; the refusal test shows either one alone being refused.
        three->SetUseGeomVertexDataFlag(2, true);
        three->SetPreprocessVertexProgram(3, software);
        three->SetPreprocessOutputVertexFormat(3, nVXSGShaderTest::QuadVertexFormat());
        three->SetUseGeomVertexDataFlag(3, true);
        cKJAutoRefCount<cShader> several = NewShader();
        ASSERT_TRUE(several->Initialize(device, three->ShaderInitData(), cValidationVertexBuffers(), context, true))
            << host.Log();
        ASSERT_EQ(several->Passes().size(), 4u);
        const uint32_t expected[4] = {2, 0, 2, 1};
        for (uint32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const cShaderRenderPassInfo& pass = several->Passes()[i];
            EXPECT_EQ(pass.RenderFunctionIndex(), expected[i]);
            EXPECT_TRUE(pass.applyStateBlockEachPart);
        }
        EXPECT_FALSE(several->Passes()[3].bindsGeomVertexData);
        EXPECT_NE(several->Passes()[3].preprocessOutputDeclaration, nullptr);

        // The preprocess pass processes the part and draws what it gives; the others bind or draw the token.
        cCountingDeviceState counting(device->AsIDeviceState());
        // The context gets the counting state in place of the device's own, so programs and state
        // blocks set through the context are counted.
        cRenderContext renderContext = host.Context(&counting);
        // The geometry just records here. 9 is the first vertex it hands out when bound and 21 the
        // one it reports from preprocessing; being different, they show in the D calls which of
        // them a draw used.
        quad->draw = false;
        quad->firstVertex = 9;
        quad->processResult = 21;
        host.Frame([&] { several->RenderPart(&renderContext, Part(quad, 0, context)); });
        // Pass 0 binds and draws (S), pass 1 draws from the vertex 9 that pass 0 was given (D),
        // pass 2 binds again, and pass 3 processes (P) and then draws from 21.
        EXPECT_EQ(quad->calls, (std::vector<cQuadGeometry::tCall>{{'S', 0, 1, false},
                                                                  {'D', 0, 9, false},
                                                                  {'S', 0, 1, false},
                                                                  {'P', 0, 1, false},
                                                                  {'D', 0, 21, false}}));
        EXPECT_EQ(renderContext.shaderPasses, 4u);
        // The preprocess pass set its program, and the state blocks set theirs.
        EXPECT_EQ(counting.vertexPrograms, 1);
        EXPECT_EQ(counting.stateBlocks, 4);
        // A failed preprocess ends that pass.
        quad->calls.clear();
        // With -1 the draw after P is missing, while the three passes before it are unaffected.
        quad->processResult = -1;
        host.Frame([&] { several->RenderPart(&renderContext, Part(quad, 0, context)); });
        EXPECT_EQ(quad->calls, (std::vector<cQuadGeometry::tCall>{{'S', 0, 1, false},
                                                                  {'D', 0, 9, false},
                                                                  {'S', 0, 1, false},
                                                                  {'P', 0, 1, false}}));
    });
}

TEST(SGShaderDevice, StateBlocksAreAppliedOncePerShaderChangeOrOncePerPartAndPass) {
    WithDevice([](cDeviceHost& host) {
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-1, -1, 0, 0, 0.5f}, {0, 0, 1, 1, 0.5f}}));
        const cRenderShaderContext context = Context({}, quad->FormatID());
        nVXGraphic4::cIDevice* device = host.Device();
        cKJAutoRefCount<cShaderInit> one = NewInit();
        AddPictureStates(one);
        one->SetRenderAlwaysFlag(0, false);
        cKJAutoRefCount<cShader> single = NewShader();
        ASSERT_TRUE(single->Initialize(device, one->ShaderInitData(), cValidationVertexBuffers(), context, true));
        cKJAutoRefCount<cShaderInit> two = NewInit();
        AddPictureStates(two);
        // Setting a flag of pass 1 is enough to make that pass exist.
        two->SetRenderAlwaysFlag(1, true);
        cKJAutoRefCount<cShader> twoPasses = NewShader();
        ASSERT_TRUE(twoPasses->Initialize(device, two->ShaderInitData(), cValidationVertexBuffers(), context, true));
        EXPECT_TRUE(twoPasses->ShaderInfo()->anyRenderAlways);

        cCountingDeviceState counting(device->AsIDeviceState());
        // The context lives through all three frames, so its change and pass counts add up, while
        // the state block count is set back by hand before each new step.
        cRenderContext renderContext = host.Context(&counting);
        host.Frame([&] {
            single->RenderPart(&renderContext, Part(quad, 0, context));
            single->RenderPart(&renderContext, Part(quad, 1, context));
        });
        EXPECT_EQ(counting.stateBlocks, 1);
        EXPECT_EQ(renderContext.shaderChanges, 1u);
        EXPECT_EQ(renderContext.shaderPasses, 2u);
        counting.stateBlocks = 0;
        host.Frame([&] {
            twoPasses->RenderPart(&renderContext, Part(quad, 0, context));
            twoPasses->RenderPart(&renderContext, Part(quad, 1, context));
        });
        // 2 parts times 2 passes make 4 blocks. The pass count goes from 2 to 2 + 4 = 6.
        EXPECT_EQ(counting.stateBlocks, 4);
        EXPECT_EQ(renderContext.shaderChanges, 2u);
        EXPECT_EQ(renderContext.shaderPasses, 6u);
        // Back to the single pass: a change applies its block again.
        counting.stateBlocks = 0;
        host.Frame([&] { single->RenderPart(&renderContext, Part(quad, 0, context)); });
        EXPECT_EQ(counting.stateBlocks, 1);
        EXPECT_EQ(renderContext.shaderChanges, 3u);
    });
}

TEST(SGShaderDevice, TheSecondPassDrawsWithTheFirstPassTokenAndNothingAfterNoVertexData) {
    WithDevice([](cDeviceHost& host) {
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-1, -1, 1, 1, 0.5f}}));
        const cRenderShaderContext context = Context({}, quad->FormatID());
        cKJAutoRefCount<cShaderInit> two = NewInit();
        AddPictureStates(two);
        two->SetClipAlwaysFlag(1, true);
        cKJAutoRefCount<cShader> shader = NewShader();
        ASSERT_TRUE(
            shader->Initialize(host.Device(), two->ShaderInitData(), cValidationVertexBuffers(), context, true));
        cRenderContext renderContext = host.Context();
        quad->draw = false;
        // 17 has to turn up in the D call, which proves that the second pass uses the token
        // returned by the S call.
        quad->firstVertex = 17;
        host.Frame([&] { shader->RenderPart(&renderContext, Part(quad, 0, context)); });
        EXPECT_EQ(quad->calls, (std::vector<cQuadGeometry::tCall>{{'S', 0, 1, false}, {'D', 0, 17, false}}));
        quad->calls.clear();
        // When binding fails, pass 0 has no vertex data to pass on, and pass 1 must not fall back
        // on an old token: the 17 of the frame before must not appear.
        quad->failVertexData = true;
        host.Frame([&] { shader->RenderPart(&renderContext, Part(quad, 0, context)); });
        EXPECT_EQ(quad->calls, (std::vector<cQuadGeometry::tCall>{{'S', 0, 1, false}}));
    });
}

TEST(SGShaderDevice, AShaderChangeUndoesTheOldShadersUndoControllers) {
    WithDevice([](cDeviceHost& host) {
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-1, -1, 1, 1, 0.5f}}));
        const cRenderShaderContext context = Context({}, quad->FormatID());
        // The second number holds the dynamic state flags: 1 for dynamic, 3 for dynamic with undo,
        // 0 for neither. The first tells one controller from another, since controllers with equal
        // values count as duplicates.
        cKJAutoRefCount<cDepthController> undo(new cDepthController(7, 3));
        cKJAutoRefCount<cMatrixController> dynamic(new cMatrixController(8, 1));
        cKJAutoRefCount<cMatrixController> still(new cMatrixController(9, 0));
        cKJAutoRefCount<cShaderInit> first = NewInit();
        AddPictureStates(first);
        // Without a pass number the controller goes into every pass, so pass 0 has undo and
        // dynamic, pass 1 undo and still. Of these, still has no dynamic state and is missing from
        // the dynamic list of pass 1.
        first->AddController(undo);
        first->AddController(0, dynamic);
        first->AddController(1, still);
        cKJAutoRefCount<cShader> a = NewShader();
        ASSERT_TRUE(a->Initialize(host.Device(), first->ShaderInitData(), cValidationVertexBuffers(), context, true))
            << host.Log();
        ASSERT_EQ(a->Passes().size(), 2u);
        EXPECT_EQ(a->Passes()[0].dynamicControllers.size(), 2u);
        EXPECT_EQ(a->Passes()[0].undoControllers.size(), 1u);
        EXPECT_EQ(a->Passes()[0].controllers.size(), 2u);
        EXPECT_EQ(a->Passes()[1].dynamicControllers.size(), 1u);
        EXPECT_EQ(a->Passes()[1].controllers.size(), 2u);
        EXPECT_TRUE(a->ShaderInfo()->anyUndoControllers);
        // The controllers met the context they were built for.
        EXPECT_EQ(undo->lastContext, context);

        cKJAutoRefCount<cShaderInit> second = NewInit();
        AddPictureStates(second);
        second->SetRenderAlwaysFlag(0, false);
        cKJAutoRefCount<cShader> b = NewShader();
        ASSERT_TRUE(b->Initialize(host.Device(), second->ShaderInitData(), cValidationVertexBuffers(), context, true));

        cRenderContext renderContext = host.Context();
        host.Frame([&] {
            // There are two shader changes, from none to a and from a to b, and 2 * 2 + 2 * 1 = 6
            // passes. The first draw of b finds a as the old shader and undoes it; the second
            // finds b itself and undoes nothing.
            a->RenderPart(&renderContext, Part(quad, 0, context));
            a->RenderPart(&renderContext, Part(quad, 0, context));
            b->RenderPart(&renderContext, Part(quad, 0, context));
            b->RenderPart(&renderContext, Part(quad, 0, context));
        });
        // Two parts through two passes each, one shader-wide dynamic controller in both passes.
        EXPECT_EQ(undo->applied, 4);
        EXPECT_EQ(dynamic->applied, 2);
        EXPECT_EQ(still->applied, 0);
        // One undo per pass of the old shader at the change.
        EXPECT_EQ(undo->undone, 2);
        EXPECT_EQ(renderContext.shaderChanges, 2u);
        EXPECT_EQ(renderContext.shaderPasses, 6u);
        EXPECT_EQ(renderContext.currentShader, b.operator->());
    });
}

TEST(SGShaderDevice, EveryRefusalGivesItsMessageWithThePassNumber) {
    WithDevice([](cDeviceHost& host) {
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-1, -1, 1, 1, 0.5f}}));
        nVXGraphic4::cIDevice* device = host.Device();
        const cRenderShaderContext context = Context({}, quad->FormatID());
        cKJAutoRefCount<nVXGraphic4::cIShaderProgram> hardware = PassThroughProgram(device, 0);
        cKJAutoRefCount<nVXGraphic4::cIShaderProgram> software =
            PassThroughProgram(device, nVXGraphic4::kShaderSoftware);
        ASSERT_NE(hardware, nullptr);
        ASSERT_NE(software, nullptr);
        ASSERT_NE(hardware->Info().hardwareVertexProcessing, 0);
        // A program on the stack that counts as not initialised. The descriptions get its address,
        // so it is declared before them and outlives them.
        cFakeProgram uninitialised(false, false);
        cKJAutoRefCount<cTextureImage> placeholder = RegisterQuadrantTexture("quadrants");
        // Has no source image, so no device texture can be made from it. The case asks for it in
        // lower case although it is registered with capitals, and the message repeats the
        // lower-case name.
        cKJAutoRefCount<cTextureImage> broken(new cTextureImage(kEnum2DTexture));
        cTextureManager::Instance()->RegisterTexture(broken, "Broken_Texture", 0);

        struct Case {
            const char* name;
            std::function<void(cShaderInit*)> describe;
            cRenderShaderContext context;
            std::string message;
        };
        // Two objects with equal values: the duplicate rule goes by value and not by address, so
        // one added shader-wide and one added to the pass still collide.
        cKJAutoRefCount<cDepthController> dynamicA(new cDepthController(5, 1));
        cKJAutoRefCount<cDepthController> dynamicB(new cDepthController(5, 1));
        cKJAutoRefCount<cDepthController> refusing(new cDepthController(6, 0, false));
        cKJAutoRefCount<cDepthController> undoing(new cDepthController(6, 3));
        cRenderShaderContext unknownFormat = context;
        // The end of the id range serves as an id that belongs to no format.
        unknownFormat.SetVertexFormatID(nKJGraphic4::VertexFormatsManager()->FormatIDRange());
        const Case cases[] = {
            {"a hardware program without hardware vertex data",
             [&](cShaderInit* init) { init->SetVertexProgram(0, hardware); }, Context({}, quad->FormatID(), false),
             "...failed due to missing hw vp support at pass 0\n"},
            {"an unknown vertex format", [&](cShaderInit* init) { init->SetLayer(1); }, unknownFormat,
             "...failed due to unknown vertex format at pass 0\n"},
            {"a preprocess program without its output format",
             [&](cShaderInit* init) { init->SetPreprocessVertexProgram(1, software); }, context,
             "...failed due to missing preprocess vertex program or output vertex format at pass 1\n"},
            {"a preprocess output format without its program",
             [&](cShaderInit* init) { init->SetPreprocessOutputVertexFormat(2, nVXSGShaderTest::QuadVertexFormat()); },
             context, "...failed due to missing preprocess vertex program or output vertex format at pass 2\n"},
            {"preprocess controllers without a program",
             [&](cShaderInit* init) { init->AddPreprocessController(1, dynamicA); }, context,
             "...failed due to missing preprocess vertex program at pass 1\n"},
            {"a preprocess controller without dynamic state",
             [&](cShaderInit* init) {
                 init->SetPreprocessVertexProgram(0, software);
                 init->SetPreprocessOutputVertexFormat(0, nVXSGShaderTest::QuadVertexFormat());
                 init->AddPreprocessController(0, undoing);
             },
             context,
             "...failed due to illegal shader controller dynamic state flags for preprocess vertex program at pass 0\n"},
            {"an uninitialised vertex program", [&](cShaderInit* init) { init->SetVertexProgram(1, &uninitialised); },
             context, "...failed to initialize vertex program at pass 1\n"},
            {"an uninitialised pixel program", [&](cShaderInit* init) { init->SetPixelProgram(0, &uninitialised); },
             context, "...failed to initialize pixel program at pass 0\n"},
            {"an uninitialised preprocess program",
             [&](cShaderInit* init) {
                 init->SetPreprocessVertexProgram(1, &uninitialised);
                 init->SetPreprocessOutputVertexFormat(1, nVXSGShaderTest::QuadVertexFormat());
             },
             context, "...failed to initialize preprocess vertex program at pass 1\n"},
            {"a refused controller", [&](cShaderInit* init) { init->AddController(1, refusing); }, context,
             "...failed on cIShaderController::InitDeviceResourcesAndValidate() at pass 1\n"},
            {"two equal dynamic controllers, shader-wide and in the pass",
             [&](cShaderInit* init) {
                 init->AddController(dynamicA);
                 init->AddController(1, dynamicB);
             },
             context, "...failed due to duplicate dynamic shader controller at pass 1\n"},
            {"a texture whose device textures cannot be made",
             [&](cShaderInit* init) {
                 init->SetTexture(1, 0, "quadrants", 0);
                 init->SetTexture(1, 3, "broken_texture", 0);
             },
             context, "...failed to initialize device resources for texture 'broken_texture'\n"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            cKJAutoRefCount<cShaderInit> init = NewInit();
            AddPictureStates(init);
            // Naming pass 1 gives every case at least two passes, so a message for pass 0 and one
            // for pass 1 can be told apart. The case's own settings come last, on top of the
            // common states.
            init->SetUseGeomVertexDataFlag(1, false);
            c.describe(init);
            // First silent, then reporting, with a new shader each time: the result is false in
            // both runs and just the log differs.
            for (bool report : {false, true}) {
                // The log grows over the whole test, so its length before Initialize marks where
                // this attempt's lines begin.
                const size_t logStart = host.Log().size();
                cKJAutoRefCount<cShader> shader = NewShader();
                EXPECT_FALSE(shader->Initialize(device, init->ShaderInitData(), cValidationVertexBuffers(), c.context,
                                                report));
                const std::vector<std::string> messages = ValidationMessages(host.Log().substr(logStart));
                if (report) {
                    EXPECT_EQ(messages, std::vector<std::string>{c.message});
                } else {
                    EXPECT_TRUE(messages.empty());
                }
            }
            // An attempt may have registered components before it failed; the registry is emptied
            // so that the next case starts without them.
            host.Materials().registry.Clear(true);
        }

        // A refused state: the device state writes its own message.
        cKJAutoRefCount<cShaderInit> init = NewInit();
        nVXGraphic4::cCullModeState cull;
        cull.mode = 3;
        // Mode 3 is not accepted. The text comes from the device state and the expected part has
        // no pass number, so it is looked for in the raw log from logStart on.
        init->AddState(1, cull);
        const size_t logStart = host.Log().size();
        cKJAutoRefCount<cShader> shader = NewShader();
        EXPECT_FALSE(shader->Initialize(device, init->ShaderInitData(), cValidationVertexBuffers(), context, true));
        EXPECT_NE(host.Log().find("cCullModeState failed validation\n", logStart), std::string::npos) << host.Log();
    });
}

TEST(SGShaderDevice, PreprocessingNeedsSoftwareVertexProcessing) {
    WithDevice(
        [](cDeviceHost& host) {
            nVXGraphic4::cIDevice* device = host.Device();
            ASSERT_FALSE(device->AsIDeviceEnum()->BoolCap(3)) << "a pure device offers no software vertex processing";
            cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-1, -1, 1, 1, 0.5f}}));
            // Counts as initialised, unlike the fake in the refusal test, so the missing device
            // support is the reason left for failing.
            cFakeProgram program(true, false);
            cKJAutoRefCount<cShaderInit> init = NewInit();
            AddPictureStates(init);
            init->SetPreprocessVertexProgram(0, &program);
            init->SetPreprocessOutputVertexFormat(0, nVXSGShaderTest::QuadVertexFormat());
            cKJAutoRefCount<cShader> shader = NewShader();
            EXPECT_FALSE(shader->Initialize(device, init->ShaderInitData(), cValidationVertexBuffers(),
                                            Context({}, quad->FormatID()), true));
            EXPECT_EQ(ValidationMessages(host.Log()),
                      std::vector<std::string>{
                          "...failed, preprocess vertex program requires device SW VP support at pass 0\n"});
        },
        true);
}

TEST(SGShaderDevice, ShadersFromEqualDescriptionsAreOneRegistryEntry) {
    WithDevice([](cDeviceHost& host) {
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-1, -1, 1, 1, 0.5f}}));
        const cRenderShaderContext context = Context({}, quad->FormatID());
        cKJAutoRefCount<cDepthController> dynamic(new cDepthController(5, 1));
        cKJAutoRefCount<cDepthController> equal(new cDepthController(5, 1));
        cKJAutoRefCount<cTextureImage> texture = RegisterQuadrantTexture("quadrants");
        // Builds descriptions alike in everything but the controller object. dynamic and equal
        // have the same values, so the shaders made from them should be equal.
        auto describe = [&](cIShaderController* controller) {
            cKJAutoRefCount<cShaderInit> init = NewInit();
            AddPictureStates(init);
            TexturedAlphaPass(init, 0, "quadrants");
            init->AddController(1, controller);
            AdditivePass(init, 1, 0x00404040);
            return init;
        };
        cKJAutoRefCount<cShaderInit> firstInit = describe(dynamic);
        cKJAutoRefCount<cShaderInit> secondInit = describe(equal);
        cKJAutoRefCount<cShader> first = NewShader();
        cKJAutoRefCount<cShader> second = NewShader();
        ASSERT_TRUE(first->Initialize(host.Device(), firstInit->ShaderInitData(), cValidationVertexBuffers(), context,
                                      true))
            << host.Log();
        ASSERT_TRUE(second->Initialize(host.Device(), secondInit->ShaderInitData(), cValidationVertexBuffers(),
                                       context, true));
        // Pass hashes take component pointers, so two shaders can hash alike only if they hold the
        // same objects. The check on dynamicControllers below shows that they do: after Initialize
        // both hold one controller object, although they were described with two.
        EXPECT_EQ(first->Hash(), second->Hash());
        EXPECT_TRUE(first->IsEqualTo(second));
        EXPECT_TRUE(second->IsEqualTo(first));
        EXPECT_EQ(first->Passes()[1].dynamicControllers[0], second->Passes()[1].dynamicControllers[0]);
        void* out = nullptr;
        ASSERT_TRUE(host.Materials().RegisterShaderComponent(first, cIShader::kIID, &out));
        EXPECT_EQ(out, static_cast<cIShader*>(first.operator->()));
        static_cast<cIShader*>(out)->Release();
        // The second registration succeeds but hands back the first shader, with a reference for
        // the caller to release.
        ASSERT_TRUE(host.Materials().RegisterShaderComponent(second, cIShader::kIID, &out));
        EXPECT_EQ(out, static_cast<cIShader*>(first.operator->()));
        static_cast<cIShader*>(out)->Release();
        EXPECT_EQ(host.Materials().registry.NumShaders(), 1u);

        // Another layer is another shader.
        cKJAutoRefCount<cShaderInit> otherInit = describe(dynamic);
        // The layer alone differs, while passes, states and components are the same, so the layer
        // has to enter both the hash and the comparison.
        otherInit->SetLayer(1);
        cKJAutoRefCount<cShader> other = NewShader();
        ASSERT_TRUE(other->Initialize(host.Device(), otherInit->ShaderInitData(), cValidationVertexBuffers(), context,
                                      true));
        EXPECT_FALSE(first->IsEqualTo(other));
        EXPECT_NE(first->Hash(), other->Hash());
        // Emptied while the device still exists, before WithDevice takes the host down.
        host.Materials().registry.Clear(true);
    });
}

TEST(SGShaderDevice, PicturesOfATexturedQuadWithAlphaBlendingAndAnAdditivePass) {
    WithDevice([](cDeviceHost& host) {
        // A clip coordinate c lands at (c + 1) * 32 on the 64-pixel picture, so the quad covers
        // pixels 8 to 56 and each quadrant is 24 pixels wide. The probe at (20, 20) is therefore
        // in the top left quadrant, whose opaque red hides the background completely.
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-0.75f, -0.75f, 0.75f, 0.75f, 0.5f}}));
        const cRenderShaderContext context = Context({}, quad->FormatID());
        cKJAutoRefCount<cTextureImage> texture = RegisterQuadrantTexture("quadrants");
        cKJAutoRefCount<cShaderInit> one = NewInit();
        AddPictureStates(one);
        TexturedAlphaPass(one, 0, "quadrants");
        cKJAutoRefCount<cShader> blended = NewShader();
        ASSERT_TRUE(blended->Initialize(host.Device(), one->ShaderInitData(), cValidationVertexBuffers(), context,
                                        true))
            << host.Log();
        cRenderContext renderContext = host.Context();
        const cPicture alpha = host.Frame([&] { blended->RenderPart(&renderContext, Part(quad, 0, context)); });
        Compare(alpha, "shader-alpha-quad.png");
        // Inside the red quadrant, and a blend of green over the grey clear colour.
        EXPECT_EQ(alpha.At(20, 20) & 0xFFFFFF, 0xFF0000u);

        cKJAutoRefCount<cShaderInit> two = NewInit();
        AddPictureStates(two);
        TexturedAlphaPass(two, 0, "quadrants");
        // Adds 0x40 to the colour channels inside the quad: red 0xFF0000 becomes 0xFF4040, as its
        // red is already at the limit, and white stays white.
        AdditivePass(two, 1, 0x00404040);
        cKJAutoRefCount<cShader> added = NewShader();
        ASSERT_TRUE(added->Initialize(host.Device(), two->ShaderInitData(), cValidationVertexBuffers(), context,
                                      true))
            << host.Log();
        const cPicture additive = host.Frame([&] { added->RenderPart(&renderContext, Part(quad, 0, context)); });
        Compare(additive, "shader-alpha-quad-additive.png");
    });
}

TEST(SGShaderDevice, PrintDebugInfoAndInitialisingAgainAfterShutdown) {
    WithDevice([](cDeviceHost& host) {
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-0.75f, -0.75f, 0.75f, 0.75f, 0.5f}}));
        const cRenderShaderContext context = Context({}, quad->FormatID());
        cKJAutoRefCount<cTextureImage> texture = RegisterQuadrantTexture("quadrants");
        cKJAutoRefCount<nVXGraphic4::cIShaderProgram> program = PassThroughProgram(host.Device(), 0);
        ASSERT_NE(program, nullptr);
        cKJAutoRefCount<cShaderInit> init = NewInit();
        AddPictureStates(init);
        TexturedAlphaPass(init, 0, "quadrants");
        init->SetVertexProgram(0, program);
        cKJAutoRefCount<cShader> shader = NewShader();
        ASSERT_TRUE(
            shader->Initialize(host.Device(), init->ShaderInitData(), cValidationVertexBuffers(), context, true))
            << host.Log();
        // The program was assembled with flags 0, for hardware vertex processing, and pass 0 binds
        // the geometry's data; the second flag below needs both.
        EXPECT_TRUE(shader->Passes()[0].hardwareVertexProcessing);
        EXPECT_TRUE(shader->ShaderInfo()->anyHardwareVPBindingGeomData);

        // The landed manager disassembles nothing (it answers false with an empty text); the shader prints
        // whatever it gives.
        cKJString disassembly;
        // Taken from the manager directly and put into the expected text, so the test holds
        // whether the disassembly is empty or not.
        nKJGraphic4::ShaderProgramsManager()->Disassemble(&disassembly, program);
        cKJAutoRefCount<nVXSGBlockTest::cTextCapture> stream(new nVXSGBlockTest::cTextCapture());
        shader->PrintDebugInfo(stream, 0);
        EXPECT_EQ(stream->mText, std::string("Layer:0 Passes:1\n   Pass 0 vertex program disassembly:\n") +
                                     disassembly.ToChar());
        cKJAutoRefCount<nVXSGBlockTest::cTextCapture> indented(new nVXSGBlockTest::cTextCapture());
        shader->PrintDebugInfo(indented, 2);
        // rfind with position 0 can match at the start alone, so this tests the beginning of the
        // text. The indent of 2 goes before the Layer line and also before the pass line, 3 + 2 =
        // 5 spaces.
        EXPECT_EQ(indented->mText.rfind("  Layer:0 Passes:1\n     Pass 0 vertex", 0), 0u) << indented->mText;

        cRenderContext renderContext = host.Context();
        const cPicture before = host.Frame([&] { shader->RenderPart(&renderContext, Part(quad, 0, context)); });
        Compare(before, "shader-alpha-quad.png");
        // The pass records stay in the list, but the device objects they held are let go. The same
        // shader is then initialised a second time from the same description.
        shader->ShutdownDeviceResources();
        EXPECT_EQ(shader->Passes()[0].stateBlock, nullptr);
        EXPECT_EQ(shader->Passes()[0].vertexProgram, nullptr);
        ASSERT_TRUE(
            shader->Initialize(host.Device(), init->ShaderInitData(), cValidationVertexBuffers(), context, true))
            << host.Log();
        // The context still names this shader as current. Without the reset RenderPart would see
        // no change, and a state block applied just at changes would not be applied again after it
        // was rebuilt.
        renderContext.currentShader = nullptr;
        const cPicture after = host.Frame([&] { shader->RenderPart(&renderContext, Part(quad, 0, context)); });
        EXPECT_EQ(after.pixels, before.pixels);
    });
}

// ---------------------------------------------------------------------------------------------------------
// The dynamic-rectangle strategy.

cKJAutoRefCount<cShaderDynamicRectPreRenderStrategy> NewStrategy() {
    // Follows the steps of NewShader and ends with one reference too; the registry test below
    // checks this with its AddRef and Release.
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecShaderDynamicRectPreRenderStrategy());
    void* out = nullptr;
    EXPECT_TRUE(made->QueryInterface(cIShaderPreRenderStrategy::kIID, &out));
    cKJAutoRefCount<cShaderDynamicRectPreRenderStrategy> strategy(
        static_cast<cShaderDynamicRectPreRenderStrategy*>(static_cast<cIShaderPreRenderStrategy*>(out)));
    static_cast<cIShaderPreRenderStrategy*>(out)->Release();
    return strategy;
}

TEST(SGShaderDevice, TwoStrategiesAreEqualHashAlikeAndAreOneRegistryEntry) {
    WithDevice([](cDeviceHost& host) {
        EXPECT_EQ(VXCOM_nVXSceneGraph_cShaderDynamicRectPreRenderStrategyCLSID(), 0x6CED5005u);
        cKJAutoRefCount<cShaderDynamicRectPreRenderStrategy> a = NewStrategy();
        cKJAutoRefCount<cShaderDynamicRectPreRenderStrategy> b = NewStrategy();
        // The hash comes from one constant and no settings, and any two strategies made here are
        // equal; that lets the registry keep a single instance.
        EXPECT_EQ(a->Hash(), nVXNumerics::Hash32(uint32_t{0x2CED4FC6}));
        EXPECT_EQ(a->Hash(), b->Hash());
        EXPECT_TRUE(a->IsEqualTo(b));
        EXPECT_TRUE(b->IsEqualTo(a));
        EXPECT_TRUE(a->IsEqualTo(a));
        cKJAutoRefCount<cDepthController> controller(new cDepthController(1, 0));
        EXPECT_FALSE(a->IsEqualTo(controller));
        EXPECT_FALSE(a->IsEqualTo(nullptr));
        // The implementation id takes no reference; the interfaces do.
        void* out = nullptr;
        ASSERT_TRUE(a->QueryInterface(0x2CED4FC7, &out));
        EXPECT_EQ(out, static_cast<void*>(a.operator->()));
        a->AddRef();
        EXPECT_EQ(a->Release(), 1u);
        for (uint32_t iid : {1u, cIShaderComponent::kIID, cIShaderPreRenderStrategy::kIID}) {
            ASSERT_TRUE(a->QueryInterface(iid, &out)) << std::hex << iid;
            // The reference from QueryInterface is released through a instead of out; both lead to
            // the same object's count, which must be back at 1.
            EXPECT_EQ(a->Release(), 1u);
        }
        ASSERT_TRUE(host.Materials().RegisterShaderComponent(a, cIShaderPreRenderStrategy::kIID, &out));
        static_cast<cIShaderPreRenderStrategy*>(out)->Release();
        ASSERT_TRUE(host.Materials().RegisterShaderComponent(b, cIShaderPreRenderStrategy::kIID, &out));
        EXPECT_EQ(out, static_cast<cIShaderPreRenderStrategy*>(a.operator->()));
        static_cast<cIShaderPreRenderStrategy*>(out)->Release();
        EXPECT_EQ(host.Materials().registry.NumComponents(), 1u);
        host.Materials().registry.Clear(true);
    });
}

TEST(SGShaderDevice, TheStrategyDrawsTheRectangleAsPartZeroWithoutLightsOrTransform) {
    WithDevice([](cDeviceHost& host) {
        cKJAutoRefCount<cShaderDynamicRectPreRenderStrategy> strategy = NewStrategy();
        cDynamicGeometryRect* rect = strategy->Rect();
        ASSERT_NE(rect, nullptr);
        const cGeomPartInfo* rectPart = rect->PartInfo(0);
        ASSERT_NE(rectPart->vertexFormat, nullptr);

        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-1, -1, 1, 1, 0.5f}, {0, 0, 1, 1, 0.5f}}));
        // The given context is filled with values that the rectangle must not inherit: 3 lights,
        // no hardware flag, 9 transforms and skinning. The viewer type 6 is the one setting that
        // has to come through.
        cRenderShaderContext given = Context({{1, 2}, {3, 1}}, quad->FormatID(), false);
        given.SetViewerRenderType(6);
        given.SetNumTransforms(9);
        given.SetFlag(cRenderShaderContext::kFlagSkinning, true);
        const cLightInfo* lights[3] = {};
        nVXCompGeom::cAffineTransform transform;
        transform.SetTranslation(nVXCompGeom::tVector3(1, 2, 3));
        const float morphs[1] = {0.5f};
        const uint8_t data[4] = {1, 2, 3, 4};
        cGeomPartRenderInfo info = Part(quad, 1, given);
        info.flags = cGeomPartRenderInfo::kFlagRenderAlways;
        info.layer = 5;
        info.alphaPriority = 3;
        info.depth = 0.25f;
        info.partData = data;
        info.morphWeights = morphs;
        info.transform = &transform;
        info.lightList = lights;
        info.materialHandle = 12;
        cRenderContext renderContext = host.Context();

        // The result is a reference to a record inside the strategy, not a copy. It has to be used
        // up before the next call refills it, as the last two checks show.
        const cGeomPartRenderInfo& adjusted = strategy->AdjustGeomPartRenderInfo(info, renderContext);
        EXPECT_EQ(adjusted.geometry, static_cast<cIGeometryRender*>(rect));
        EXPECT_EQ(adjusted.partIndex, 0u);
        EXPECT_EQ(adjusted.flags, cGeomPartRenderInfo::kFlagRenderAlways | cGeomPartRenderInfo::kFlagClippingRequired);
        ASSERT_NE(adjusted.transform, nullptr);
        EXPECT_NE(adjusted.transform, &transform);
        // The given transform was a translation by (1, 2, 3); the rectangle gets an identity of
        // its own, with flags 0, so the part's place in the scene has no effect on it.
        EXPECT_EQ(adjusted.transform->Flags(), 0u);
        EXPECT_EQ(adjusted.transform->Translation()[0], 0.0f);
        EXPECT_EQ(adjusted.transform->Basis()(0, 0), 1.0f);
        EXPECT_EQ(adjusted.transform->Basis()(1, 1), 1.0f);
        EXPECT_EQ(adjusted.transform->Basis()(0, 1), 0.0f);
        EXPECT_EQ(adjusted.lightList, nullptr);
        // The fields the strategy does not change are the given info's, the global part index among them.
        EXPECT_EQ(adjusted.globalPartIndex, info.globalPartIndex);
        EXPECT_EQ(adjusted.layer, 5);
        EXPECT_EQ(adjusted.alphaPriority, 3);
        EXPECT_EQ(adjusted.depth, 0.25f);
        EXPECT_EQ(adjusted.partData, data);
        EXPECT_EQ(adjusted.morphWeights, morphs);
        EXPECT_EQ(adjusted.materialHandle, 12u);
        // Its context: no lights, the rectangle's format and flags, the given viewer type.
        const cRenderShaderContext& context = adjusted.renderShaderContext;
        EXPECT_EQ(context.Word(0), 0u);
        EXPECT_EQ(context.Word(1), 0u);
        EXPECT_EQ(context.TotalLights(), 0u);
        // The format id comes from the rectangle's part, not from the quad, and the hardware flag
        // is set although the given context had it off.
        EXPECT_EQ(context.VertexFormatID(), rectPart->vertexFormat->FormatID());
        EXPECT_TRUE(context.HasFlag(cRenderShaderContext::kFlagHardwareVertexProcessing));
        EXPECT_FALSE(context.HasFlag(cRenderShaderContext::kFlagSkinning));
        EXPECT_FALSE(context.HasFlag(cRenderShaderContext::kFlagMorphing));
        EXPECT_EQ(context.ViewerRenderType(), 6u);
        EXPECT_EQ(context.NumTransforms(), 0u);
        EXPECT_EQ(context.NumMorphTargets(), 0u);
        EXPECT_EQ(strategy->AdjustRenderShaderContext(given), context);
        // The result is the strategy's own record, refilled by every call.
        EXPECT_EQ(&strategy->AdjustGeomPartRenderInfo(Part(quad, 0, given), renderContext), &adjusted);
        // Read through the old reference: the second part carried no render-always flag, so just
        // the clipping flag is left.
        EXPECT_EQ(adjusted.flags, cGeomPartRenderInfo::kFlagClippingRequired);
    });
}

TEST(SGShaderDevice, StrategyPassesBindAndPreprocessedStrategyPassesDoNot) {
    WithDevice([](cDeviceHost& host) {
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-1, -1, 1, 1, 0.5f}}));
        // A context the rectangle's pass does not need: the strategy's context is the one validated.
        const cRenderShaderContext context = Context({{1, 1}}, quad->FormatID(), false);
        cKJAutoRefCount<nVXGraphic4::cIShaderProgram> software =
            PassThroughProgram(host.Device(), nVXGraphic4::kShaderSoftware);
        ASSERT_NE(software, nullptr);
        cKJAutoRefCount<cShaderDynamicRectPreRenderStrategy> strategy = NewStrategy();
        cKJAutoRefCount<cShaderDynamicRectPreRenderStrategy> another = NewStrategy();
        cKJAutoRefCount<cDepthController> controller(new cDepthController(4, 1));
        cKJAutoRefCount<cShaderInit> init = NewInit();
        AddPictureStates(init);
        // Pass 1 draws the rectangle directly, pass 2 by preprocessing. Each gets a strategy
        // object of its own, but equal ones, so the passes can be seen to end up with one
        // instance.
        init->SetPreRenderStrategy(1, strategy);
        init->AddController(1, controller);
        init->SetPreRenderStrategy(2, another);
        init->SetPreprocessVertexProgram(2, software);
        init->SetPreprocessOutputVertexFormat(2, nVXSGShaderTest::QuadVertexFormat());
        init->SetAdditionalSupportedLightCounts(1, 0, 4);
        cKJAutoRefCount<cShader> shader = NewShader();
        // Pass 0 has no strategy and draws the part: it needs the part's hardware vertex data.
        const cRenderShaderContext hardware = Context({{1, 1}}, quad->FormatID(), true);
        ASSERT_TRUE(shader->Initialize(host.Device(), init->ShaderInitData(), cValidationVertexBuffers(), hardware,
                                       true))
            << host.Log();
        ASSERT_EQ(shader->Passes().size(), 3u);
        // 2 is binding alone, 6 = 4 + 2 a strategy pass that binds, 5 = 4 + 1 a preprocessed
        // strategy pass.
        EXPECT_EQ(shader->Passes()[0].RenderFunctionIndex(), 2u);
        EXPECT_EQ(shader->Passes()[1].RenderFunctionIndex(), 6u);
        EXPECT_EQ(shader->Passes()[2].RenderFunctionIndex(), 5u);
        // The passes hold the registry's one instance.
        EXPECT_EQ(shader->Passes()[1].preRenderStrategy, static_cast<cIShaderPreRenderStrategy*>(strategy.operator->()));
        EXPECT_EQ(shader->Passes()[2].preRenderStrategy, shader->Passes()[1].preRenderStrategy);
        // The two are the shared strategy and the depth controller; the second strategy object was
        // not added.
        EXPECT_EQ(host.Materials().registry.NumComponents(), 2u);
        // The controller of the strategy's pass was built for the rectangle's context.
        EXPECT_EQ(controller->lastContext, strategy->AdjustRenderShaderContext(hardware));
        (void)context;

        // The strategy passes draw the rectangle; the preprocessed one asks the rectangle for its vertices.
        cRenderContext renderContext = host.Context();
        quad->draw = false;
        host.Frame([&] { shader->RenderPart(&renderContext, Part(quad, 0, hardware)); });
        // The quad is touched by pass 0 alone; a strategy pass that drew the part instead of the
        // rectangle would show up here as another entry.
        EXPECT_EQ(quad->calls, (std::vector<cQuadGeometry::tCall>{{'S', 0, 1, false}}));
        EXPECT_EQ(controller->applied, 1);
        // The shader is let go first, so the test no longer holds the strategy and the controller
        // through it when the registry is cleared.
        shader = nullptr;
        host.Materials().registry.Clear(true);
    });
}

TEST(SGShaderDevice, PictureOfAClipSpaceRectanglePassOverTheView) {
    WithDevice([](cDeviceHost& host) {
        // The quad itself would cover pixels 24 to 40. The probes at (4, 4) and (60, 60) lie
        // outside it, so their colours have to come from the rectangle over the whole view.
        cKJAutoRefCount<cQuadGeometry> quad(new cQuadGeometry({{-0.25f, -0.25f, 0.25f, 0.25f, 0.5f}}));
        const cRenderShaderContext context = Context({}, quad->FormatID());
        cKJAutoRefCount<cTextureImage> texture = RegisterQuadrantTexture("quadrants");
        cKJAutoRefCount<cShaderDynamicRectPreRenderStrategy> strategy = NewStrategy();
        cKJAutoRefCount<cShaderInit> init = NewInit();
        AddPictureStates(init);
        TexturedAlphaPass(init, 0, "quadrants");
        init->SetPreRenderStrategy(0, strategy);
        cKJAutoRefCount<cShader> shader = NewShader();
        ASSERT_TRUE(
            shader->Initialize(host.Device(), init->ShaderInitData(), cValidationVertexBuffers(), context, true))
            << host.Log();
        EXPECT_EQ(shader->Passes()[0].RenderFunctionIndex(), 6u);
        cRenderContext renderContext = host.Context();
        const cPicture picture = host.Frame([&] { shader->RenderPart(&renderContext, Part(quad, 0, context)); });
        // The part itself is not drawn: the rectangle covers the view.
        EXPECT_TRUE(quad->calls.empty());
        Compare(picture, "shader-clip-space-rectangle.png");
        // The texture's quadrants are 32 pixels wide here: (4, 4) is in the red one at the top
        // left, (60, 60) in the white one at the bottom right. Both are opaque, so no background
        // shows through.
        EXPECT_EQ(picture.At(4, 4) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(picture.At(60, 60) & 0xFFFFFF, 0xFFFFFFu);
        shader = nullptr;
        host.Materials().registry.Clear(true);
    });
}

} // namespace
