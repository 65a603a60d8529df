// The state controllers over a recording device state and a stand-in device, each test in
// a child process whose framework keeps its log and holds the scene-graph service (test material manager,
// a texture manager that hands out fake render-target textures) and a stand-in graphic system (the real
// vertex formats manager).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4VertexHelpers.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/tests/VXSGControllerTestSupport.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSystem.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"

using namespace nVXSceneGraph;
using namespace nVXSGControllerTest;

namespace {

// A render-target texture of `count` surfaces; only the calls the controller makes do anything.
class cFakeRenderTarget final : public cIRenderTargetTexture {
public:
    // Answers three ids with the same pointer. Any other id, or a null out, gives false and leaves
    // *out as it was.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr &&
            (iid == cIVXUnknown::kIID || iid == cITexture::kIID || iid == cIRenderTargetTexture::kIID)) {
            *out = static_cast<cIRenderTargetTexture*>(this);
            // A successful query takes a reference, which the caller must release. The texture
            // test relies on this when it expects the count to be back at zero after shutdown.
            AddRef();
            return true;
        }
        return false;
    }
    uint32_t AddRef() override { return ++references; }
    // Only counts: the tests keep these objects on the stack, so reaching zero must not delete.
    uint32_t Release() override { return --references; }
    bool InitDeviceTextures() override { return true; }
    // Counted so that a test can tell a controller that shuts the texture's device resources down
    // from one that only drops its reference.
    void ShutdownDeviceTextures() override { ++shutdowns; }
    uint32_t DeviceEnumType() const override { return kEnumRenderTargetTexture; }
    bool AreDeviceTexturesInitialized() const override { return initialized; }
    // Taken from the field a test sets, so one class can play a texture within the device's limit
    // and one beyond it.
    uint32_t NumDeviceTextures() const override { return count; }
    nVXGraphic4::cITextureBase* DeviceTexture(uint32_t) const override { return nullptr; }
    bool InitializeWithFixedDimensions(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                       const nVXGraphic4::cColorARGB&, uint32_t) override {
        return true;
    }
    bool InitializeAsBackbufferRatio(float, float, uint32_t, uint32_t, uint32_t, uint32_t,
                                     const nVXGraphic4::cColorARGB&, uint32_t) override {
        return true;
    }
    // Records the index and leaves the device state untouched, so a selection through a texture
    // shows up in this list and not among the recorded states.
    void SelectTarget(nVXGraphic4::cIDeviceState*, int32_t index) override { selected.push_back(index); }
    void ClearRect(const cKJRect*, const nVXGraphic4::cColorARGB&, float, uint32_t) override {}
    void ClearRectColor(const cKJRect*, const nVXGraphic4::cColorARGB&) override {}
    void ClearRectDepthStencil(const cKJRect*, float, uint32_t) override {}
    float PixelAspect() const override { return 1.0f; }
    // No real surface exists behind the fake; what a controller did with it is seen through
    // `selected`, `shutdowns` and `references`.
    nVXGraphic4::cISurface* RenderTargetSurface(uint32_t) const override { return nullptr; }
    nVXGraphic4::cIDepthStencilSurface* DepthStencilSurface() const override { return nullptr; }

    uint32_t references = 0;
    uint32_t count = 1;
    bool initialized = true;
    int shutdowns = 0;
    std::vector<int32_t> selected;
};

// A 2D texture that is no render target.
class cFakePlainTexture final : public cITexture {
public:
    // Refuses the render-target id, and DeviceEnumType below says 2D, so the interface and the
    // type agree that this is no render target.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && (iid == cIVXUnknown::kIID || iid == cITexture::kIID)) {
            *out = static_cast<cITexture*>(this);
            // Takes no reference, because the counting calls below are constants: nothing can be
            // learned about ownership from this fake.
            return true;
        }
        return false;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool InitDeviceTextures() override { return true; }
    void ShutdownDeviceTextures() override {}
    uint32_t DeviceEnumType() const override { return kEnum2DTexture; }
    bool AreDeviceTexturesInitialized() const override { return true; }
    uint32_t NumDeviceTextures() const override { return 1; }
    nVXGraphic4::cITextureBase* DeviceTexture(uint32_t) const override { return nullptr; }
};

// Backs texture handles with a map the test fills. A controller given a texture name ends up at
// the fake that was added under that name.
class cTextureTable final : public nVXSGMaterialsTest::cNamedTextureManager {
public:
    cITexture* TextureFromHandle(uint32_t handle) const override {
        const auto found = textures.find(handle);
        // A handle that was not added gives null, without asking the base class.
        return found != textures.end() ? found->second : nullptr;
    }
    // Names `texture` and returns its handle.
    uint32_t Add(const char* name, cITexture* texture) {
        // The handle comes from the base class's naming, the same source a controller's texture
        // name has to agree with. Adding a name again under the same handle replaces the earlier
        // texture.
        const uint32_t handle = HandleForTexture(name);
        textures[handle] = texture;
        return handle;
    }
    // Plain pointers without references: the test owns the textures and must keep them alive while
    // a controller may look them up.
    std::map<uint32_t, cITexture*> textures;
};

// The scene-graph service that the controllers find in the child process. It has a material
// manager and a texture manager; the other getters return null, apart from Scenes, which ends the
// process.
class cControllerSystem final : public cISceneGraphSystem, public cKJSystemService {
public:
    cControllerSystem() : cKJSystemService(kServiceID, 200000) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        // Ids other than the scene-graph one are left to the service base class, which also holds
        // the reference count.
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both counting calls forward to cKJSystemService, so there is one count however the object
    // was reached.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    // There is no sequence to hand out, so a call aborts the child process instead of returning
    // something invented.
    tSceneSequence Scenes() override { std::abort(); }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return &materials; }
    cITextureManager* TextureManager() override { return &textures; }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return nullptr; }
    cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    cIMaterialParser* MaterialParser() override { return nullptr; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    vx::testing::cTestMaterialManager materials;
    cTextureTable textures;

protected:
    // Being protected, the destructor keeps the object off the stack: it has to be made with new
    // and released through its count, as InChild does.
    ~cControllerSystem() override = default;
};

using cLogFramework = nVXSGMaterialsTest::cLogKeepingFramework<vx::testing::FakeFrameWork>;

// What a test body works with. It is filled by position in InChild, so the order of the members
// matters. The framework and the system are borrowed; the recording device is the world's own and
// starts fresh in each child.
struct tWorld {
    cLogFramework& framework;
    cControllerSystem& system;
    cRecordingDevice device;

    cRecordingDeviceState& State() { return device.state; }
    const nVXGraphic4::cIDeviceEnum* Enum() { return device.AsIDeviceEnum(); }
    // A render context on the recording device.
    cRenderContext Context() {
        // Each call gives a new context whose two pointers lead into this world, so it must not
        // outlive it. Viewer, parent, surfaces and viewport keep their defaults until a test sets
        // them.
        cRenderContext context;
        context.device = &device;
        context.deviceState = &device.state;
        return context;
    }
    // The shader-validation lines of the log, without their file and line.
    std::vector<std::string> Messages() const {
        // Reads the whole log each time, so the result grows through a test. Expectations
        // therefore list every message so far, or compare the size before and after.
        const std::string log = framework.LogText();
        std::vector<std::string> messages;
        size_t at = 0;
        // A message runs from the first \"...\" of a line to the line's end, which drops whatever
        // stands before it. A line without the dots is skipped.
        while ((at = log.find("...", at)) != std::string::npos) {
            const size_t end = log.find('\n', at);
            // The newline is kept, which is why the expected texts end in one: dots at 10 and a
            // newline at 20 give 20 - 10 + 1 = 11 characters. A last line without a newline is
            // taken to the end of the log.
            messages.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at + 1));
            // Going on after the newline keeps a second \"...\" in the same line from counting as
            // another message. At the end of the log the next find returns npos and the loop
            // stops.
            at = end == std::string::npos ? log.size() : end + 1;
        }
        return messages;
    }
};

// Runs a test body in a process of its own, so the services and the log it sets up cannot leak
// into another test. The nested scopes fix the order of teardown: world, materials, framework,
// then graphics.
void InChild(const std::function<void(tWorld&)>& body) {
    const int status = vx::testing::RunInChild([&] {
        // Outlives the framework, which releases its services.
        vx::testing::StandInGraphicSystem graphics;
        // The object lives on the stack, so this extra reference keeps the framework's release
        // from being the last one.
        graphics.AddRef();
        {
            cLogFramework framework;
            // Holds the system by reference count beside the framework's own use of it, so that
            // its material manager can still be reached after the body has run.
            cKJAutoRefCount<cControllerSystem> system(new cControllerSystem());
            framework.AddSystemService(system);
            framework.AddSystemService(&graphics);
            nVXSGBlockTest::UseProcessStringPool();
            {
                // The inner scope ends the world and its recording device before the materials are
                // shut down.
                tWorld world{framework, *system, {}};
                body(world);
            }
            // Comes after the body has returned, when the controllers it held in local variables
            // are gone, and before the framework is torn down.
            system->materials.Shutdown();
        }
        // A failed expectation is recorded in the child's copy of the test state, which the parent
        // cannot see, so it has to travel back as the exit status.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

template <class T> cKJAutoRefCount<T> Make() {
    return cKJAutoRefCount<T>(new T());
}

// Builds a context from pairs of light type and count. {{1, 2}, {3, 1}} gives two lights of type
// 1, one of type 3 and none of the rest.
cRenderShaderContext LightContext(std::initializer_list<std::pair<uint32_t, uint32_t>> lights) {
    uint32_t counts[cRenderShaderContext::kLightTypeCount] = {};
    for (const auto& [type, count] : lights) {
        // The type is used as an index without a check, so it must be below kLightTypeCount. If a
        // type is listed twice, the last count wins.
        counts[type] = count;
    }
    cRenderShaderContext context;
    // Counts that cannot be put into a context are reported as a test failure here, and the
    // context is still returned.
    EXPECT_TRUE(cRenderShaderContext::FromLightCounts(counts, &context));
    return context;
}

std::vector<std::string> One(const char* message) {
    // The text is copied into a std::string at once, so a caller may pass the c_str() of a
    // temporary.
    return {message};
}

// A light-to-camera transform whose basis elements are 1 to 9 and translation (10, 11, 12).
nVXCompGeom::cAffineTransform Numbered(float base) {
    nVXNumerics::cSqMatrix3f basis;
    for (int i = 0; i < 9; ++i) {
        // Element i is base + i and the translation goes on from base + 9. Base 200 gives elements
        // 200 to 208 and translation (209, 210, 211), so any number seen later tells both the
        // light and the element it came from.
        basis.Elements()[i] = base + static_cast<float>(i);
    }
    return nVXCompGeom::cAffineTransform(nVXCompGeom::kAffineGeneral, basis,
                                         nVXNumerics::cVector3f(base + 9.0f, base + 10.0f, base + 11.0f));
}

// ---------------------------------------------------------------------------------------------------------
// Class ids, interfaces and factories.

struct tFactory {
    cIVXUnknown* (*create)();
    uint32_t (*clsid)();
    uint32_t expectedCLSID;
    // The interface id the object must answer. The test also asks for the id one above it.
    uint32_t iid;
    // The row the class must have in the table returned by MaterialsClasses().
    uint32_t row;
};

// One line for each controller class: factory, class id function, expected class id, interface id
// and table row. The ids are written out as numbers, so a changed constant fails the test instead
// of changing the expectation with it.
const tFactory kFactories[] = {
    {VXCOM_nVXSceneGraph_CreatecValidateRenderShaderContext,
     VXCOM_nVXSceneGraph_cValidateRenderShaderContextCLSID, 0x2D2F66AD, 0x2D2F66A8, 54},
    {VXCOM_nVXSceneGraph_CreatecApplyRenderTarget, VXCOM_nVXSceneGraph_cApplyRenderTargetCLSID, 0xEC181829,
     0xEC181823, 56},
    {VXCOM_nVXSceneGraph_CreatecApplyForceDepthTestFailCondition,
     VXCOM_nVXSceneGraph_cApplyForceDepthTestFailConditionCLSID, 0xAD081810, 0x4D0817C1, 57},
    {VXCOM_nVXSceneGraph_CreatecApplyStencilStateForOverlappingReflections,
     VXCOM_nVXSceneGraph_cApplyStencilStateForOverlappingReflectionsCLSID, 0x6DF17B6F, 0x6DF17B79, 58},
    {VXCOM_nVXSceneGraph_CreatecApplyFFLightStates, VXCOM_nVXSceneGraph_cApplyFFLightStatesCLSID, 0xEC0819AE,
     0x4A0B687A, 59},
    {VXCOM_nVXSceneGraph_CreatecApplyColorScalarRadiance, VXCOM_nVXSceneGraph_cApplyColorScalarRadianceCLSID,
     0x0BA655E3, 0x0BA655DE, 60},
    {VXCOM_nVXSceneGraph_CreatecApplyNonStandardLightState,
     VXCOM_nVXSceneGraph_cApplyNonStandardLightStateCLSID, 0x4C168C03, 0x4C168BFE, 61},
    {VXCOM_nVXSceneGraph_CreatecFFApplyTransforms, VXCOM_nVXSceneGraph_cFFApplyTransformsCLSID, 0xCA0CA1D9,
     0xCA0CA1D4, 62},
    {VXCOM_nVXSceneGraph_CreatecFFDepthOffset, VXCOM_nVXSceneGraph_cFFDepthOffsetCLSID, 0xCD30A7C0,
     0xAD30A7B6, 71},
};

TEST(VXSGStateControllers, FactoriesMakeObjectsOfTheTableAnsweringTheirInterfaces) {
    for (const tFactory& factory : kFactories) {
        // Adds the class id to any failure, since the loop runs the same checks for every class.
        SCOPED_TRACE(factory.expectedCLSID);
        EXPECT_EQ(factory.clsid(), factory.expectedCLSID);
        cKJAutoRefCount<cIVXUnknown> made(factory.create());
        ASSERT_NE(made, nullptr);
        cKJAutoRefCount<cIShaderController> controller;
        EXPECT_TRUE(made->QueryInterface(factory.iid, controller.AsPPVoidParam()));
        ASSERT_NE(controller, nullptr);
        void* same = nullptr;
        // The id directly above the interface id must be answered as well: for 0x2D2F66A8 that is
        // 0x2D2F66A9. Only the success is checked, not the pointer.
        EXPECT_TRUE(controller->QueryInterface(factory.iid + 1, &same));
        cKJAutoRefCount<cIShaderController> base;
        EXPECT_TRUE(made->QueryInterface(cIShaderController::kIID, base.AsPPVoidParam()));
        // Starts false, so a class that is missing from the table fails in the same way as one
        // with a wrong row.
        bool inTable = false;
        for (const tClassEntry& entry : MaterialsClasses()) {
            if (entry.clsid == factory.expectedCLSID) {
                // Row, persistence and factory must all agree. The result is assigned and not
                // accumulated, so if two entries had the same class id the later one would decide.
                inTable = entry.row == factory.row && !entry.persisted && entry.create == factory.create;
            }
        }
        EXPECT_TRUE(inTable);
    }
}

TEST(VXSGStateControllers, DynamicStateFlagsFollowTheTable) {
    cApplyRenderTarget target;
    EXPECT_EQ(target.DynamicStateFlags(), 1u);
    target.SetUndoStateRenderTargetSelect(true);
    // Asking for undo adds the bit of value 2 to the bit of value 1 that is set from the start,
    // hence 3.
    EXPECT_EQ(target.DynamicStateFlags(), 3u);
    // This controller only checks a context, so it has no state to apply and reports 0.
    EXPECT_EQ(cValidateRenderShaderContext().DynamicStateFlags(), 0u);
    EXPECT_EQ(cApplyForceDepthTestFailCondition().DynamicStateFlags(), 1u);
    EXPECT_EQ(cApplyStencilStateForOverlappingReflections().DynamicStateFlags(), 1u);
    EXPECT_EQ(cApplyFFLightStates().DynamicStateFlags(), 1u);
    EXPECT_EQ(cApplyNonStandardLightState().DynamicStateFlags(), 1u);
    EXPECT_EQ(cFFApplyTransforms().DynamicStateFlags(), 1u);
    EXPECT_EQ(cFFDepthOffset().DynamicStateFlags(), 3u);
    cApplyColorScalarRadiance radiance;
    // The flags depend on the configuration here: 0 while no light has been chosen, 1 once one
    // has.
    EXPECT_EQ(radiance.DynamicStateFlags(), 0u);
    radiance.SetLightAsColorScalarState(1, 0, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(radiance.DynamicStateFlags(), 1u);
}

// The channel is multiplied by 256, rounded and held within 0 to 255. 0.5 gives 128, 1.0 gives 256
// and is cut to 255, 7.0 gives 1792 and is cut as well, and -1.0 ends at 0.
TEST(VXSGStateControllers, ColourChannelsPackAsRoundedTimes256) {
    EXPECT_EQ(nControllerDetail::PackChannel(1.0f), 255);
    EXPECT_EQ(nControllerDetail::PackChannel(0.5f), 128);
    EXPECT_EQ(nControllerDetail::PackChannel(0.0f), 0);
    EXPECT_EQ(nControllerDetail::PackChannel(-1.0f), 0);
    EXPECT_EQ(nControllerDetail::PackChannel(7.0f), 255);
}

// ---------------------------------------------------------------------------------------------------------
// Validation.

TEST(VXSGStateControllers, ValidationWithoutPredicatesAcceptsEveryContext) {
    InChild([](tWorld& world) {
        // Three contexts far apart: an empty one, one with lights, and one whose third word has
        // all its bits set. A controller without requirements must accept them all.
        for (const cRenderShaderContext& context : {cRenderShaderContext(), LightContext({{1, 2}, {3, 1}}),
                                                    cRenderShaderContext(0, 0, 0xFFFFFFFF)}) {
            cValidateRenderShaderContext validate;
            EXPECT_TRUE(validate.InitDeviceResourcesAndValidate(world.Enum(), context, true, true));
            // Successful validation leaves a hash other than 0; the next test shows that a refused
            // one leaves it at 0.
            EXPECT_NE(validate.Hash(), 0u);
        }
        // Reporting was on in all three runs, so this shows that success writes nothing.
        EXPECT_TRUE(world.Messages().empty());
    });
}

TEST(VXSGStateControllers, ValidationRequiresLightCounts) {
    InChild([](tWorld& world) {
        cValidateRenderShaderContext zero;
        // Zero is a real requirement, unlike having none: two lights of type 1 are refused because
        // exactly 0 are asked for.
        zero.AddNumLights(1, 0);
        EXPECT_FALSE(zero.InitDeviceResourcesAndValidate(world.Enum(), LightContext({{1, 2}}), true, true));
        EXPECT_EQ(world.Messages(), One("...failed -- require 0 lights of type directional, have 2\n"));
        EXPECT_EQ(zero.Hash(), 0u) << "a failed check fixes no hash";
        // No requirement (the default, -1) never fails; without report nothing is written.
        cValidateRenderShaderContext none;
        EXPECT_TRUE(
            none.InitDeviceResourcesAndValidate(world.Enum(), LightContext({{1, 2}, {2, 5}}), true, true));
        EXPECT_FALSE(zero.InitDeviceResourcesAndValidate(world.Enum(), LightContext({{1, 2}}), true, false));
        // Still the one message from the first refusal, since the second ran with reporting off.
        EXPECT_EQ(world.Messages().size(), 1u);
        cValidateRenderShaderContext two;
        // Only type 2 is restricted, so the three lights of type 1 in the context do not matter.
        two.AddNumLights(2, 1);
        EXPECT_TRUE(
            two.InitDeviceResourcesAndValidate(world.Enum(), LightContext({{1, 3}, {2, 1}}), true, true));
    });
}

TEST(VXSGStateControllers, ValidationRefusesElementsFlagsTransformsMorphsAndViewerTypesFirstFailureOnly) {
    InChild([](tWorld& world) {
        using nVXGraphic4::nVertexElementID::kNormal;
        using nVXGraphic4::nVertexElementID::kPosition;
        nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager();
        ASSERT_NE(formats, nullptr);
        cKJAutoRefCount<nVXGraphic4::cIVertexFormat> format;
        // The format is built up inside the manager between the begin and end calls, and the end
        // call hands out the finished format. It has a position and no normal, which the cases
        // below play against each other.
        formats->BeginVertexFormat();
        formats->AddElement(0, nVXGraphic4::cVertexElement::kFloat3, kPosition, 0);
        formats->EndVertexFormat(format.AsPPTypeParam());
        cKJString name;
        format->DisplayName(&name);
        cRenderShaderContext context;
        // The context carries only the format's id. The reference in `format` is held to the end
        // of the body, so the format stays alive while validations look it up.
        context.SetVertexFormatID(format->FormatID());

        cValidateRenderShaderContext required;
        // Both requirements are unmet: the format has no normal and flag 1 is not set. Only the
        // element is reported, so elements are checked before flags and the first failure ends the
        // check.
        required.AddVertexFormatElement(kNormal, 0, cIValidateRenderShaderContext::kRequired);
        required.AddFlag(1, cIValidateRenderShaderContext::kRequired);
        EXPECT_FALSE(required.InitDeviceResourcesAndValidate(world.Enum(), context, true, true));
        cValidateRenderShaderContext unsupported;
        unsupported.AddVertexFormatElement(kPosition, 0, cIValidateRenderShaderContext::kUnsupported);
        EXPECT_FALSE(unsupported.InitDeviceResourcesAndValidate(world.Enum(), context, true, true));
        cValidateRenderShaderContext ignored;
        // kDontCare lets a present element pass, and kUnsupported is content with an absent one,
        // so this controller accepts the format.
        ignored.AddVertexFormatElement(kPosition, 0, cIValidateRenderShaderContext::kDontCare);
        ignored.AddVertexFormatElement(kNormal, 0, cIValidateRenderShaderContext::kUnsupported);
        EXPECT_TRUE(ignored.InitDeviceResourcesAndValidate(world.Enum(), context, true, true));
        // The expected texts are built from the same display functions the message uses, so the
        // test does not depend on how a format or element is spelled.
        const std::string formatName = name.ToChar();
        const std::string normal = nKJGraphic4::VertexElementIDAsDisplayString(kNormal);
        const std::string position = nKJGraphic4::VertexElementIDAsDisplayString(kPosition);
        // Two messages for two refused controllers. The number after the colon is the index given
        // with the element, 0 in both.
        EXPECT_EQ(
            world.Messages(),
            (std::vector<std::string>{"...failed -- vertex format " + formatName +
                                          " does not have required vertex format element " + normal + ":0\n",
                                      "...failed -- vertex format " + formatName +
                                          " has unsupported vertex format element " + position + ":0\n"}));
    });
}

TEST(VXSGStateControllers, ValidationOfAContextWithoutFormatSeesNoElementsAndPrintsNone) {
    InChild([](tWorld& world) {
        cRenderShaderContext context;
        // Id 127 stands for no vertex format here; the message below prints it as (none).
        context.SetVertexFormatID(127);
        cValidateRenderShaderContext unsupported;
        unsupported.AddVertexFormatElement(nVXGraphic4::nVertexElementID::kPosition, 0,
                                           cIValidateRenderShaderContext::kUnsupported);
        // Without a format no element is present, so forbidding one cannot fail.
        EXPECT_TRUE(unsupported.InitDeviceResourcesAndValidate(world.Enum(), context, true, true));
        cValidateRenderShaderContext required;
        required.AddVertexFormatElement(nVXGraphic4::nVertexElementID::kPosition, 2,
                                        cIValidateRenderShaderContext::kRequired);
        // The same lack makes a required element fail. Its index, 2, comes back in the message as
        // \":2\".
        EXPECT_FALSE(required.InitDeviceResourcesAndValidate(world.Enum(), context, true, true));
        EXPECT_EQ(world.Messages(),
                  One(("...failed -- vertex format (none) does not have required vertex format element " +
                       std::string(nKJGraphic4::VertexElementIDAsDisplayString(
                           nVXGraphic4::nVertexElementID::kPosition)) +
                       ":2\n")
                          .c_str()));
    });
}

TEST(VXSGStateControllers, ValidationMessagesOfFlagsTransformsMorphsAndViewerTypes) {
    InChild([](tWorld& world) {
        cRenderShaderContext context;
        // Each property gets a value of its own (flag 2, three transforms, four morph targets,
        // viewer type 5), so a message that printed the wrong one would show it.
        context.SetFlag(2, true);
        context.SetNumTransforms(3);
        context.SetNumMorphTargets(4);
        context.SetViewerRenderType(5);
        // Runs one requirement through a new controller against the shared context and expects
        // exactly one more message. The controller must be new, because requirements stay on it.
        const auto check = [&](const std::function<void(cValidateRenderShaderContext&)>& set,
                               const char* message) {
            world.framework.StdErr();
            cValidateRenderShaderContext validate;
            set(validate);
            // Messages add up over the whole test, so the count before the call is needed to see
            // what this call wrote.
            const size_t before = world.Messages().size();
            EXPECT_FALSE(validate.InitDeviceResourcesAndValidate(world.Enum(), context, true, true))
                << message;
            const std::vector<std::string> messages = world.Messages();
            // A failed ASSERT leaves only this lambda, so the remaining checks still run; it also
            // guards the back() call below against an empty list.
            ASSERT_EQ(messages.size(), before + 1) << message;
            EXPECT_EQ(messages.back(), message);
        };
        check([](auto& v) { v.AddFlag(0, cIValidateRenderShaderContext::kRequired); },
              "...failed -- render shader context does not have required flag 0 set\n");
        check([](auto& v) { v.AddFlag(2, cIValidateRenderShaderContext::kUnsupported); },
              "...failed -- render shader context has unsupported flag 2 set\n");
        check([](auto& v) { v.SetNumTransforms(1); }, "...failed -- require 1 transforms, have 3\n");
        check([](auto& v) { v.SetNumMorphTargets(2); },
              "...failed -- require 2 morph target channels, have 4\n");
        check([](auto& v) { v.SetViewerRenderType(1); },
              "...failed -- require viewer render type 1, have 5\n");
        // Only the first failing check is reported.
        check(
            [](auto& v) {
                // The light requirement is added last and is still the one reported. The order of
                // the checks is therefore fixed in the controller and does not follow the order of
                // the setters.
                v.SetNumTransforms(1);
                v.SetViewerRenderType(1);
                v.AddNumLights(0, 2);
            },
            "...failed -- require 2 lights of type ambient, have 0\n");
        // Every requirement equals the context's value, so the same checks that failed above now
        // pass together.
        cValidateRenderShaderContext matching;
        matching.AddFlag(2, cIValidateRenderShaderContext::kRequired);
        matching.SetNumTransforms(3);
        matching.SetNumMorphTargets(4);
        matching.SetViewerRenderType(5);
        EXPECT_TRUE(matching.InitDeviceResourcesAndValidate(world.Enum(), context, true, true));
    });
}

TEST(VXSGStateControllers, EqualValidationControllersAreSharedAndDifferentOnesAreNot) {
    InChild([](tWorld& world) {
        // Makes a validated controller that differs from its siblings only in the number of
        // transforms. It is validated first because the hash is fixed only by a successful
        // validation.
        const auto make = [&](uint32_t transforms) {
            cKJAutoRefCount<cValidateRenderShaderContext> v(new cValidateRenderShaderContext());
            v->AddVertexFormatElement(nVXGraphic4::nVertexElementID::kNormal, 1,
                                      cIValidateRenderShaderContext::kDontCare);
            v->SetNumTransforms(transforms);
            // The transform count sits in the third word from bit 11 up: 3 << 11 is 6144, which
            // reads back as 3 transforms. The context thus meets the requirement set just above,
            // and validation succeeds.
            EXPECT_TRUE(v->InitDeviceResourcesAndValidate(
                world.Enum(), cRenderShaderContext(0, 0, transforms << 11), true, false));
            return v;
        };
        auto a = make(3);
        auto b = make(3);
        auto c = make(4);
        // `a` and `b` are separate objects with the same requirements, so both the hash and the
        // comparison must agree.
        EXPECT_EQ(a->Hash(), b->Hash());
        EXPECT_TRUE(a->IsEqualTo(b));
        EXPECT_FALSE(a->IsEqualTo(c));
    });
}

// ---------------------------------------------------------------------------------------------------------
// Render targets.

TEST(VXSGStateControllers, ViewerRenderTargetValidatesItsSurfaceIndexAgainstTheDevice) {
    InChild([](tWorld& world) {
        // intCaps[1] is where the controller reads the largest number of render targets, as
        // DeviceMaxRenderTargets confirms below.
        world.device.deviceEnum.intCaps[1] = 4;
        // -1 selects all surfaces. For the viewer's target an index equal to the device's maximum
        // is still accepted: 4 passes with a maximum of 4, and 5 is the first to fail.
        for (int index : {-1, 0, 4}) {
            cApplyRenderTarget target;
            target.SetRenderTargetSelect(cIApplyRenderTarget::kViewerRenderTarget, index);
            EXPECT_TRUE(target.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true)) << index;
            EXPECT_EQ(target.DeviceMaxRenderTargets(), 4u);
        }
        cApplyRenderTarget beyond;
        beyond.SetRenderTargetSelect(cIApplyRenderTarget::kViewerRenderTarget, 5);
        EXPECT_FALSE(beyond.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        cApplyRenderTarget compositing;
        // The compositing target has a single surface, so only index 0 is in range, whatever the
        // device allows.
        compositing.SetRenderTargetSelect(cIApplyRenderTarget::kCompositingTarget, 1);
        EXPECT_FALSE(compositing.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        // The same controller is configured again after its refusal, which shows that a failed
        // validation does not stop a later one from succeeding.
        compositing.SetRenderTargetSelect(cIApplyRenderTarget::kCompositingTarget, 0);
        EXPECT_TRUE(compositing.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        EXPECT_EQ(world.Messages(),
                  (std::vector<std::string>{
                      "...failed -- out of range surface index\n",
                      "...failed -- compositing target only has one render target surface\n"}));
    });
}

TEST(VXSGStateControllers, ViewerRenderTargetSelectsSurfacesOfTheContextUpToFour) {
    InChild([](tWorld& world) {
        nVXGraphic4::cISurface* surfaces[5];
        for (int i = 0; i < 5; ++i) {
            // Made-up pointers that are only compared and must not be dereferenced. Each is
            // different, so the slot a surface lands in can be checked.
            surfaces[i] = reinterpret_cast<nVXGraphic4::cISurface*>(0x1000 + 0x10 * i);
        }
        auto* depth = reinterpret_cast<nVXGraphic4::cISurface*>(0x2000);
        cRenderContext context = world.Context();
        // The context offers four of the five surfaces; the fifth is kept for the compositing
        // target below.
        context.numRenderTargetSurfaces = 4;
        for (int i = 0; i < 4; ++i) {
            context.renderTargetSurfaces[i] = surfaces[i];
        }
        context.renderTargetDepthStencilSurface = depth;

        // The context has four surfaces both times, so the device's limit decides. With a limit of
        // 4 all slots are filled; with 2, slots 0 and 1 are filled and 2 and 3 stay null.
        for (uint32_t deviceMax : {4u, 2u}) {
            world.device.deviceEnum.intCaps[1] = deviceMax;
            // Drops the states recorded in the previous round, so that the counts below belong to
            // this one.
            world.State().Clear();
            cApplyRenderTarget all;
            all.SetRenderTargetSelect(cIApplyRenderTarget::kViewerRenderTarget, -1);
            ASSERT_TRUE(all.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
            all.ApplyDynamicState(context, {});
            const auto targets =
                world.State().All<nVXGraphic4::cRenderTargetsState>(nVXGraphic4::kRenderTargetsState);
            ASSERT_EQ(targets.size(), 1u);
            for (uint32_t i = 0; i < 4; ++i) {
                EXPECT_EQ(targets[0]->targets[i], i < deviceMax ? surfaces[i] : nullptr)
                    << deviceMax << " " << i;
            }
            // The depth-stencil surface is bound in both rounds; the limit on colour targets does
            // not affect it.
            EXPECT_EQ(targets[0]->depthStencil, depth);
            EXPECT_EQ(world.State().Kinds().size(), 1u) << "viewport 3 leaves the viewport";
        }

        world.device.deviceEnum.intCaps[1] = 4;
        world.State().Clear();
        cApplyRenderTarget second;
        // A single chosen surface goes into slot 0: index 1 puts surfaces[1] in targets[0] and
        // leaves targets[1] null.
        second.SetRenderTargetSelect(cIApplyRenderTarget::kViewerRenderTarget, 1);
        ASSERT_TRUE(second.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        second.ApplyDynamicState(context, {});
        auto targets = world.State().All<nVXGraphic4::cRenderTargetsState>(nVXGraphic4::kRenderTargetsState);
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0]->targets[0], surfaces[1]);
        EXPECT_EQ(targets[0]->targets[1], nullptr);

        // At or above the context's count: nothing.
        world.State().Clear();
        // Validation knew only the device's limit of 4. The context's own count is checked when
        // applying: index 1 is not below a count of 1, so no state is set.
        context.numRenderTargetSurfaces = 1;
        second.ApplyDynamicState(context, {});
        EXPECT_TRUE(world.State().Kinds().empty());

        // The compositing target.
        cApplyRenderTarget compositing;
        compositing.SetRenderTargetSelect(cIApplyRenderTarget::kCompositingTarget, 0);
        ASSERT_TRUE(compositing.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        // Taken from surfaces that differ from the viewer's first target and its depth surface, so
        // reading the wrong pair of fields would be noticed.
        context.compositingTargetSurface = surfaces[4];
        context.compositingTargetDepthStencilSurface = surfaces[3];
        compositing.ApplyDynamicState(context, {});
        targets = world.State().All<nVXGraphic4::cRenderTargetsState>(nVXGraphic4::kRenderTargetsState);
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0]->targets[0], surfaces[4]);
        EXPECT_EQ(targets[0]->depthStencil, surfaces[3]);
    });
}

TEST(VXSGStateControllers, TextureRenderTargetValidatesTheTextureAndItsSurfaces) {
    InChild([](tWorld& world) {
        // A limit of 2 lies between the textures below: `two` fits completely, `four` does not.
        world.device.deviceEnum.intCaps[1] = 2;
        cFakeRenderTarget four;
        four.count = 4;
        cFakeRenderTarget two;
        two.count = 2;
        cFakeRenderTarget uninitialized;
        uninitialized.initialized = false;
        cFakePlainTexture plain;
        world.system.textures.Add("four", &four);
        world.system.textures.Add("two", &two);
        world.system.textures.Add("uninitialized", &uninitialized);
        world.system.textures.Add("plain", &plain);
        // Validates a new controller for each case. A null name leaves the default selection, a
        // texture without a valid handle.
        const auto validate = [&](const char* name, int index) {
            cApplyRenderTarget target;
            if (name != nullptr) {
                target.SetRenderTargetSelect(name, index);
            }
            return target.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true);
        };
        EXPECT_FALSE(validate(nullptr, 0));
        EXPECT_FALSE(validate("plain", 0));
        EXPECT_FALSE(validate("uninitialized", 0));
        // -1 asks for all four surfaces, more than the two the device supports.
        EXPECT_FALSE(validate("four", -1));
        EXPECT_TRUE(validate("two", -1));
        // A single surface of the same texture passes, since one target is within the device's
        // limit; the index only has to be below the texture's count.
        EXPECT_TRUE(validate("four", 3));
        // An index equal to the texture count is out of range.
        EXPECT_FALSE(validate("four", 4));
        // One message for each refusal, in the order of the calls; the two accepted cases between
        // them add nothing.
        EXPECT_EQ(
            world.Messages(),
            (std::vector<std::string>{
                "...failed -- render target texture handle is invalid\n",
                "...failed -- texture handle does not identify a render target texture\n",
                "...failed -- render target texture not initialized\n",
                "...failed -- render target texture has more RT surfaces (4) than the device supports (2)\n",
                "...failed -- out of range surface index\n"}));

        cApplyRenderTarget target;
        target.SetRenderTargetSelect("two", 1);
        ASSERT_TRUE(target.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        // For a texture the controller leaves the choice of surface to SelectTarget and passes its
        // index on.
        target.ApplyDynamicState(world.Context(), {});
        EXPECT_EQ(two.selected, std::vector<int32_t>{1});
        target.ShutdownDeviceResources();
        // The count is 1 although two controllers have used `two`: the earlier one, inside the
        // lambda, was destroyed without shutting the texture down.
        EXPECT_EQ(two.shutdowns, 1);
        // Zero covers both controllers, so destruction and shutdown have each given back what they
        // took.
        EXPECT_EQ(two.references, 0u);
    });
}

TEST(VXSGStateControllers, ViewportsAndClears) {
    InChild([](tWorld& world) {
        cRenderContext context = world.Context();
        context.viewportMinimum = nVXNumerics::cVector2f(0.25f, 0.5f);
        context.viewportMaximum = nVXNumerics::cVector2f(0.75f, 1.0f);
        // The parent's viewport differs from the context's in every corner value but one, so the
        // rectangle shows which of the two was used.
        cRenderContext parent;
        parent.viewportMinimum = nVXNumerics::cVector2f(0.125f, 0.0f);
        parent.viewportMaximum = nVXNumerics::cVector2f(0.5f, 0.5f);
        // Applies one viewport selection to a cleared state and returns left, top, width and
        // height, or an empty list if no viewport was set. Only the viewport step is called, so
        // the controller needs no validation first.
        const auto viewport = [&](unsigned select, const cRenderContext& in) {
            world.State().Clear();
            cApplyRenderTarget target;
            target.SetRenderTargetSelect(cIApplyRenderTarget::kViewerRenderTarget, 3);
            target.SetViewportStateSelect(select);
            target.ApplyViewportState(in);
            const auto all = world.State().All<nVXGraphic4::cViewportState>(nVXGraphic4::kViewportState);
            std::vector<float> rect;
            if (!all.empty()) {
                // The expected values below have the maximum corner in width and height, not a
                // difference: a minimum x of 0.25 and a maximum x of 0.75 give a width of 0.75.
                rect = {all[0]->left, all[0]->top, all[0]->width, all[0]->height};
            }
            return rect;
        };
        EXPECT_EQ(viewport(0, context), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
        // Selection 1 means the parent's viewport. The context has no parent yet, so its own is
        // used instead.
        EXPECT_EQ(viewport(1, context), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
        // From here on selection 1 finds a parent and gives the parent's rectangle. The pointer is
        // borrowed, so `parent` has to live as long as the context is used.
        context.parent = &parent;
        EXPECT_EQ(viewport(1, context), (std::vector<float>{0.125f, 0.0f, 0.5f, 0.5f}));
        // Selection 2 is the whole target, whatever the context and its parent hold.
        EXPECT_EQ(viewport(2, context), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
        EXPECT_TRUE(viewport(3, context).empty());
        // 0x103 & 0xFF is 3, the selection that leaves the viewport alone.
        EXPECT_TRUE(viewport(0x103, context).empty()) << "the low 8 bits: 3";

        cApplyRenderTarget depthOnly;
        // Clears are recorded by the device, not by the device state, so clearing the state in the
        // lambda above does not touch them.
        depthOnly.SetDepthStencilClear(true, 0.5f, 7);
        depthOnly.ApplyDynamicState(context, {});
        cApplyRenderTarget both;
        both.SetDepthStencilClear(true, 1.0f, 0);
        both.SetColorClear(true, {1.0f, 0.5f, 0.25f, 0.125f});
        both.ApplyDynamicState(context, {});
        ASSERT_EQ(world.device.clears.size(), 2u);
        // Depth and stencil together give 6. The second controller also clears colour, which adds
        // the bit of value 1 and makes 7.
        EXPECT_EQ(world.device.clears[0].flags, 6u);
        EXPECT_EQ(world.device.clears[0].depth, 0.5f);
        EXPECT_EQ(world.device.clears[0].stencil, 7u);
        EXPECT_EQ(world.device.clears[1].flags, 7u);
        EXPECT_EQ(world.device.clears[1].color, (nVXGraphic4::cColorARGB{1.0f, 0.5f, 0.25f, 0.125f}));
    });
}

TEST(VXSGStateControllers, UndoRestoresTheContextsTargetsAndViewport) {
    InChild([](tWorld& world) {
        world.device.deviceEnum.intCaps[1] = 4;
        cRenderContext context = world.Context();
        auto* surface = reinterpret_cast<nVXGraphic4::cISurface*>(0x1000);
        auto* depth = reinterpret_cast<nVXGraphic4::cISurface*>(0x2000);
        context.numRenderTargetSurfaces = 1;
        context.renderTargetSurfaces[0] = surface;
        context.renderTargetDepthStencilSurface = depth;
        // A surface unlike the context's own target, so that after the undo it is clear which of
        // the two was bound.
        context.compositingTargetSurface = reinterpret_cast<nVXGraphic4::cISurface*>(0x3000);
        context.viewportMinimum = nVXNumerics::cVector2f(0.0f, 0.0f);
        context.viewportMaximum = nVXNumerics::cVector2f(0.5f, 0.5f);
        cApplyRenderTarget target;
        target.SetRenderTargetSelect(cIApplyRenderTarget::kCompositingTarget, 0);
        target.SetViewportStateSelect(2);
        // The undo is something the controller has to be asked for; with it the flags become 3.
        target.SetUndoStateRenderTargetSelect(true);
        ASSERT_TRUE(target.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        EXPECT_EQ(target.DynamicStateFlags(), 3u);
        target.ApplyDynamicState(context, {});
        // Removes what the apply recorded, so that everything found below was set by the undo.
        world.State().Clear();
        target.UndoDynamicState(context);
        // The targets are restored before the viewport.
        EXPECT_EQ(world.State().Kinds(),
                  (std::vector<uint8_t>{nVXGraphic4::kRenderTargetsState, nVXGraphic4::kViewportState}));
        const auto targets =
            world.State().All<nVXGraphic4::cRenderTargetsState>(nVXGraphic4::kRenderTargetsState);
        // The undo takes its values from the context it is given, not from a copy made when
        // applying: the viewer's own surface comes back in place of the compositing one.
        EXPECT_EQ(targets[0]->targets[0], surface);
        EXPECT_EQ(targets[0]->depthStencil, depth);
        const auto viewports = world.State().All<nVXGraphic4::cViewportState>(nVXGraphic4::kViewportState);
        // The viewport goes from the full one of selection 2 back to the context's, whose maximum
        // x is 0.5.
        EXPECT_EQ(viewports[0]->width, 0.5f);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Depth test and stencil.

TEST(VXSGStateControllers, ForcedDepthTestFailureRejectsPartsThatAreNotTheViewersTarget) {
    InChild([](tWorld& world) {
        cKJAutoRefCount<cTestViewer> viewer(new cTestViewer());
        cKJAutoRefCount<cTestViewer> target(new cTestViewer());
        cKJAutoRefCount<cTestViewer> other(new cTestViewer());
        // The controller compares the node of a part with this target. `target` and `other` are of
        // the same class, so only their identity can tell them apart.
        viewer->SetTargetBounded(target);
        cRenderableInfo targetInfo;
        targetInfo.node = target;
        cRenderableInfo otherInfo;
        otherInfo.node = other;
        cGeomPartRenderInfo targetPart;
        // A part leads to its node through the renderable info, which it only points to; the infos
        // must outlive the parts.
        targetPart.renderable = &targetInfo;
        cGeomPartRenderInfo otherPart;
        otherPart.renderable = &otherInfo;
        cRenderContext context = world.Context();

        // The condition is 0 by default, which turns the controller off: it sets no state and does
        // not even ask whether the device state supports one.
        cApplyForceDepthTestFailCondition never;
        ASSERT_TRUE(never.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        context.viewer = viewer;
        never.ApplyDynamicState(context, otherPart);
        EXPECT_TRUE(world.State().Kinds().empty());
        EXPECT_TRUE(world.State().askedKinds.empty()) << "condition 0 checks nothing";

        cApplyForceDepthTestFailCondition condition;
        condition.SetForceDepthTestFailCondition(1);
        ASSERT_TRUE(condition.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        // With the condition on, validation asks about the depth test function, once and about
        // nothing else.
        EXPECT_EQ(world.State().askedKinds, std::vector<uint8_t>{nVXGraphic4::kDepthTestFunction});
        // Without a viewer there is no target to compare with, so the part is left alone.
        context.viewer = nullptr;
        condition.ApplyDynamicState(context, otherPart);
        EXPECT_TRUE(world.State().Kinds().empty()) << "no viewer";
        context.viewer = viewer;
        condition.ApplyDynamicState(context, targetPart);
        EXPECT_TRUE(world.State().Kinds().empty()) << "the target with the function left alone";
        condition.ApplyDynamicState(context, otherPart);
        auto functions = world.State().All<nVXGraphic4::cDepthTestFunction>(nVXGraphic4::kDepthTestFunction);
        ASSERT_EQ(functions.size(), 1u);
        // A part that is not the viewer's target gets comparison 0.
        EXPECT_EQ(functions[0]->comparison, 0);

        world.State().Clear();
        cApplyForceDepthTestFailCondition withFunction;
        // With a function set as well, the target's part is no longer left alone but gets that
        // function, here 4.
        withFunction.SetForceDepthTestFailCondition(1);
        withFunction.SetDepthTestFunction(4);
        ASSERT_TRUE(withFunction.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        withFunction.ApplyDynamicState(context, targetPart);
        functions = world.State().All<nVXGraphic4::cDepthTestFunction>(nVXGraphic4::kDepthTestFunction);
        ASSERT_EQ(functions.size(), 1u);
        EXPECT_EQ(functions[0]->comparison, 4);

        // Makes the device state refuse this kind, so the controller that was accepted a moment
        // ago now fails and says why.
        world.State().refusedKinds = {nVXGraphic4::kDepthTestFunction};
        EXPECT_FALSE(withFunction.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        EXPECT_EQ(world.Messages(), One("...failed -- unsupported depth test function state object\n"));
    });
}

TEST(VXSGStateControllers, ReflectionStencilWritesOneForTheTargetAndZeroOtherwise) {
    InChild([](tWorld& world) {
        cKJAutoRefCount<cTestViewer> viewer(new cTestViewer());
        cKJAutoRefCount<cTestViewer> target(new cTestViewer());
        cKJAutoRefCount<cTestViewer> other(new cTestViewer());
        viewer->SetTargetBounded(target);
        cRenderableInfo targetInfo;
        targetInfo.node = target;
        cRenderableInfo otherInfo;
        otherInfo.node = other;
        cGeomPartRenderInfo targetPart;
        targetPart.renderable = &targetInfo;
        cGeomPartRenderInfo otherPart;
        otherPart.renderable = &otherInfo;
        cRenderContext context = world.Context();
        context.viewer = viewer;

        cApplyStencilStateForOverlappingReflections reflections;
        ASSERT_TRUE(reflections.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        // Validation asks the device state four times, while each apply below sets three states.
        EXPECT_EQ(world.State().askedKinds.size(), 4u);
        reflections.ApplyDynamicState(context, targetPart);
        reflections.ApplyDynamicState(context, otherPart);
        // A part without a renderable has no node to compare, so it sets nothing: three applies
        // leave six states, three for each of the first two parts.
        reflections.ApplyDynamicState(context, cGeomPartRenderInfo());
        EXPECT_EQ(
            world.State().Kinds(),
            (std::vector<uint8_t>{nVXGraphic4::kStencilState, nVXGraphic4::kStencilFunctionState,
                                  nVXGraphic4::kStencilOperationState, nVXGraphic4::kStencilState,
                                  nVXGraphic4::kStencilFunctionState, nVXGraphic4::kStencilOperationState}));
        const auto functions =
            world.State().All<nVXGraphic4::cStencilFunctionState>(nVXGraphic4::kStencilFunctionState);
        // The reference is the only value that depends on the part: 1 for the viewer's target, 0
        // for the other node.
        EXPECT_EQ(functions[0]->reference, 1u);
        EXPECT_EQ(functions[1]->reference, 0u);
        EXPECT_EQ(functions[0]->comparison, 7);
        const auto operations =
            world.State().All<nVXGraphic4::cStencilOperationState>(nVXGraphic4::kStencilOperationState);
        EXPECT_EQ(operations[0]->onPass, 2);
        const auto stencils = world.State().All<nVXGraphic4::cStencilState>(nVXGraphic4::kStencilState);
        EXPECT_TRUE(stencils[0]->enabled);

        // Refusing one of the kinds that were asked about is enough to fail the whole validation.
        world.State().refusedKinds = {nVXGraphic4::kStencilOperationState};
        EXPECT_FALSE(reflections.InitDeviceResourcesAndValidate(world.Enum(), {}, true, true));
        EXPECT_TRUE(world.Messages().empty()) << "a refused stencil state writes no message";
        // A controller that has not been validated has hash 0.
        EXPECT_EQ(cApplyStencilStateForOverlappingReflections().Hash(), 0u);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Lights.

TEST(VXSGStateControllers, FixedFunctionLightsOfTwoDirectionalOnePointAndOneSpotLight) {
    InChild([](tWorld& world) {
        cKJAutoRefCount<cTestDirectionalLight> first(new cTestDirectionalLight());
        cKJAutoRefCount<cTestDirectionalLight> second(new cTestDirectionalLight());
        cKJAutoRefCount<cTestPointLight> point(new cTestPointLight());
        cKJAutoRefCount<cTestSpotLight> spot(new cTestSpotLight());
        // The first three lights each fill a different colour channel, so a colour taken from the
        // wrong light would be seen at once.
        first->info.radiance = {1.0f, 0.0f, 0.0f};
        first->info.relSpecularScale = 0.5f;
        second->info.radiance = {0.0f, 1.0f, 0.0f};
        second->info.relSpecularScale = 1.0f;
        point->info.radiance = {0.0f, 0.0f, 1.0f};
        point->info.falloffRate = 2.0f;
        point->info.range = 30.0f;
        spot->info.radiance = {1.0f, 1.0f, 1.0f};
        spot->info.falloffRate = 3.0f;
        spot->info.range = 40.0f;
        spot->info.coneAngle = 0.5f;
        spot->info.conePenumbra = 0.25f;
        cPartWithLights lights;
        lights.SetAmbient(0.1f, 0.2f, 0.3f);
        // The bases lie 100 apart, so a direction or position shows its light by its hundreds:
        // -102 can only come from the second.
        lights.Add(first, Numbered(0.0f));
        lights.Add(second, Numbered(100.0f));
        lights.Add(point, Numbered(200.0f));
        lights.Add(spot, Numbered(300.0f));
        const cGeomPartRenderInfo& part = lights.Build();

        cApplyFFLightStates controller;
        ASSERT_TRUE(
            controller.InitDeviceResourcesAndValidate(world.Enum(), part.renderShaderContext, true, true));
        controller.ApplyDynamicState(world.Context(), part);
        const auto enabled = world.State().All<nVXGraphic4::cFFEnabledLights>(nVXGraphic4::kFFEnabledLights);
        ASSERT_EQ(enabled.size(), 1u);
        // The ambient light is not counted. It travels as a colour in this same state, next to the
        // number of the four others.
        EXPECT_EQ(enabled[0]->count, 4u);
        EXPECT_EQ(enabled[0]->ambient[2], 0.3f);
        const auto set = world.State().All<nVXGraphic4::cFFLight>(nVXGraphic4::kFFLight);
        ASSERT_EQ(set.size(), 4u);
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(set[i]->index, i);
        }
        // The types here are numbered from 0 (directional, point, spot), while the light counts of
        // a context use 1 and 2 for directional and point.
        EXPECT_EQ(set[0]->type, 0u);
        EXPECT_EQ(set[1]->type, 0u);
        EXPECT_EQ(set[2]->type, 1u);
        EXPECT_EQ(set[3]->type, 2u);
        // Directions (-e2, -e5, -e8).
        EXPECT_EQ(set[0]->direction[0], -2.0f);
        EXPECT_EQ(set[0]->direction[1], -5.0f);
        EXPECT_EQ(set[0]->direction[2], -8.0f);
        // Specular is the radiance times the light's relative specular scale: 1 * 0.5 in the red
        // channel.
        EXPECT_EQ(set[0]->specular[0], 0.5f);
        EXPECT_EQ(set[0]->attenuation[0], 1.0f);
        EXPECT_EQ(set[1]->direction[0], -102.0f);
        // The point light keeps the last directional light's direction.
        EXPECT_EQ(set[2]->direction[0], -102.0f);
        EXPECT_EQ(set[2]->direction[2], -108.0f);
        // The position is the translation of the light's transform: base 200 + 9.
        EXPECT_EQ(set[2]->position[0], 209.0f);
        // The falloff rate goes into the third attenuation value, the one that grows with the
        // square of the distance.
        EXPECT_EQ(set[2]->attenuation[2], 2.0f);
        EXPECT_EQ(set[2]->range, 30.0f);
        EXPECT_EQ(set[2]->diffuse[2], 1.0f);
        EXPECT_EQ(set[3]->direction[1], -305.0f);
        EXPECT_EQ(set[3]->position[2], 311.0f);
        EXPECT_EQ(set[3]->attenuation[2], 3.0f);
        EXPECT_EQ(set[3]->innerCone, 0.5f);
        // The outer cone is the cone angle plus the penumbra: 0.5 + 0.25.
        EXPECT_EQ(set[3]->outerCone, 0.75f);
        EXPECT_EQ(set[3]->range, 40.0f);

        world.State().Clear();
        // This variant is given a context but no part, so it knows how many lights of each type
        // there are but not their values. It sets the same four lights with fixed values, such as
        // range 10.
        controller.ApplyDynamicStateForValidation(&world.State(), part.renderShaderContext);
        const auto neutral = world.State().All<nVXGraphic4::cFFLight>(nVXGraphic4::kFFLight);
        ASSERT_EQ(neutral.size(), 4u);
        EXPECT_EQ(neutral[3]->type, 2u);
        EXPECT_EQ(neutral[3]->range, 10.0f);
        EXPECT_EQ(neutral[3]->attenuation[2], 0.2f);
    });
}

TEST(VXSGStateControllers, FixedFunctionLightsNeedHardwareCapsOnlyForHardwareProcessing) {
    InChild([](tWorld& world) {
        cApplyFFLightStates controller;
        // Three lights of type 1 and two of type 2 make five, one more than the four that the
        // capability below allows.
        const cRenderShaderContext context = LightContext({{1, 3}, {2, 2}});
        world.device.deviceEnum.intCaps[25] = 4;
        EXPECT_FALSE(controller.InitDeviceResourcesAndValidate(world.Enum(), context, true, true));
        // The same five lights pass when vertices are not processed in hardware, because the
        // capabilities are then not consulted.
        EXPECT_TRUE(controller.InitDeviceResourcesAndValidate(world.Enum(), context, false, true));
        // The light limit is still too low, yet the message is now about missing hardware support,
        // so that capability is checked first.
        world.device.deviceEnum.boolCaps[0] = false;
        EXPECT_FALSE(controller.InitDeviceResourcesAndValidate(world.Enum(), context, true, true));
        EXPECT_EQ(world.Messages(),
                  (std::vector<std::string>{"...failed -- hw ff max lights enabled CAP insufficient\n",
                                            "...failed -- no fixed function hw vp support\n"}));
    });
}

TEST(VXSGStateControllers, ColourScalarFromLightRadiance) {
    InChild([](tWorld& world) {
        cKJAutoRefCount<cTestDirectionalLight> light(new cTestDirectionalLight());
        light->info.radiance = {1.0f, 1.0f, 1.0f};
        cPartWithLights lights;
        lights.Add(light, {});
        const cGeomPartRenderInfo& part = lights.Build();
        cApplyColorScalarRadiance controller;
        controller.SetLightAsColorScalarState(1, 0, {1.0f, 0.5f, 0.0f});
        controller.ApplyDynamicState(world.Context(), part);
        const auto scalars =
            world.State().All<nVXGraphic4::cColorScalarState>(nVXGraphic4::kColorScalarState);
        ASSERT_EQ(scalars.size(), 1u);
        // With a radiance of 1 in each channel the scalar comes through unchanged: 1, 0.5 and 0
        // pack to 255, 128 and 0.
        EXPECT_EQ(Bytes(scalars[0]->color), (nVXGraphic4::cColorARGBPacked{255, 128, 0, 0}));

        // Settled: an index at or above the part's count of the type does nothing.
        world.State().Clear();
        cApplyColorScalarRadiance beyond;
        // The part has one directional light, so index 0 is the only valid one and index 1 does
        // nothing.
        beyond.SetLightAsColorScalarState(1, 1, {1.0f, 1.0f, 1.0f});
        beyond.ApplyDynamicState(world.Context(), part);
        cApplyColorScalarRadiance otherType;
        // Index 0 is out of range too when the part has no light of that type.
        otherType.SetLightAsColorScalarState(2, 0, {1.0f, 1.0f, 1.0f});
        otherType.ApplyDynamicState(world.Context(), part);
        EXPECT_TRUE(world.State().Kinds().empty());
    });
}

TEST(VXSGStateControllers, ColourScalarRadianceControllersAFewUnitsApartAreOneSharedController) {
    InChild([](tWorld& world) {
        const auto make = [&](float green) {
            cKJAutoRefCount<cApplyColorScalarRadiance> c(new cApplyColorScalarRadiance());
            c->SetLightAsColorScalarState(1, 0, {1.0f, green, 0.0f});
            EXPECT_TRUE(c->InitDeviceResourcesAndValidate(world.Enum(), {}, true, false));
            return c;
        };
        // Builds neighbours of 0.5 by stepping its bit pattern, since each step of the pattern is
        // the next float. One step here is about 6e-8.
        const float half = 0.5f;
        uint32_t bits;
        std::memcpy(&bits, &half, 4);
        // Five steps from 0.5, close enough to count as the same colour.
        bits += 5;
        float nearby;
        std::memcpy(&nearby, &bits, 4);
        // The steps add up, so `far` lies 105 steps above 0.5, which is too far to be equal.
        bits += 100;
        float far;
        std::memcpy(&far, &bits, 4);
        auto a = make(half);
        auto b = make(nearby);
        auto c = make(far);
        EXPECT_EQ(a->Hash(), b->Hash()) << "mend: the hash leaves the colour out";
        EXPECT_TRUE(a->IsEqualTo(b));
        EXPECT_FALSE(a->IsEqualTo(c));
        cIShaderComponent* shared = nullptr;
        // The first registration makes `a` the known controller. The second, with the equal `b`,
        // must hand back that same object.
        ASSERT_TRUE(world.system.materials.RegisterShaderComponent(a, cIApplyColorScalarRadiance::kIID,
                                                                   reinterpret_cast<void**>(&shared)));
        cIApplyColorScalarRadiance* again = nullptr;
        ASSERT_TRUE(world.system.materials.RegisterShaderComponent(b, cIApplyColorScalarRadiance::kIID,
                                                                   reinterpret_cast<void**>(&again)));
        EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(shared));
        // Each successful registration handed out a pointer of its own to release, even though
        // both lead to the same object.
        reinterpret_cast<cIVXUnknown*>(again)->Release();
        reinterpret_cast<cIVXUnknown*>(shared)->Release();
        // -0 and +0 are the same place.
        auto zero = make(0.0f);
        auto minusZero = make(-0.0f);
        EXPECT_TRUE(zero->IsEqualTo(minusZero));
    });
}

TEST(VXSGStateControllers, NonStandardLightsApplyFogAndDrawStates) {
    InChild([](tWorld& world) {
        cKJAutoRefCount<cTestFogLight> fog(new cTestFogLight());
        fog->SetFogRange(2.0f, 20.0f);
        fog->SetFogColor({0.5f, 0.25f, 1.0f});
        cKJAutoRefCount<cTestDrawLight> draw(new cTestDrawLight());
        draw->SetCullMode(2);
        draw->SetFillMode(0);
        cPartWithLights lights;
        lights.Add(fog, {});
        lights.Add(draw, {});
        const cGeomPartRenderInfo& part = lights.Build();

        cApplyNonStandardLightState fogState;
        // Type 5 is the fog light, and index 0 is the first light of that type in the part.
        fogState.SetLightType(5, 0);
        ASSERT_TRUE(
            fogState.InitDeviceResourcesAndValidate(world.Enum(), part.renderShaderContext, true, true));
        // Validation asks only about the state that this type of light will set.
        EXPECT_EQ(world.State().askedKinds, std::vector<uint8_t>{nVXGraphic4::kFogState});
        fogState.ApplyDynamicState(world.Context(), part);
        const auto fogs = world.State().All<nVXGraphic4::cFogState>(nVXGraphic4::kFogState);
        ASSERT_EQ(fogs.size(), 1u);
        EXPECT_TRUE(fogs[0]->enabled);
        // Range and colour come from the light. The range flag, the mode and the density were not
        // set on it, so these expectations pin what the controller or the light supplies.
        EXPECT_TRUE(fogs[0]->rangeFog);
        EXPECT_FALSE(fogs[0]->pixelFog);
        EXPECT_EQ(fogs[0]->mode, 3);
        EXPECT_EQ(fogs[0]->start, 2.0f);
        EXPECT_EQ(fogs[0]->end, 20.0f);
        EXPECT_EQ(fogs[0]->green, 0.25f);
        EXPECT_EQ(fogs[0]->density, 1.0f);

        world.State().Clear();
        cApplyNonStandardLightState drawState;
        // Type 6 is the draw light; it sets two states, cull mode first and then fill mode.
        drawState.SetLightType(6, 0);
        ASSERT_TRUE(
            drawState.InitDeviceResourcesAndValidate(world.Enum(), part.renderShaderContext, true, true));
        drawState.ApplyDynamicState(world.Context(), part);
        EXPECT_EQ(world.State().Kinds(),
                  (std::vector<uint8_t>{nVXGraphic4::kCullModeState, nVXGraphic4::kFillModeState}));
        EXPECT_EQ(world.State().All<nVXGraphic4::cCullModeState>(nVXGraphic4::kCullModeState)[0]->mode, 2);
        EXPECT_EQ(world.State().All<nVXGraphic4::cFillModeState>(nVXGraphic4::kFillModeState)[0]->mode, 0);

        // An index at or above the part's count of the type applies nothing.
        world.State().Clear();
        cApplyNonStandardLightState second;
        // The part has one draw light, so index 1 is out of range. Applying it is silent, while
        // the validation further down refuses it with a message.
        second.SetLightType(6, 1);
        second.ApplyDynamicState(world.Context(), part);
        EXPECT_TRUE(world.State().Kinds().empty());

        // Validation refusals.
        cApplyNonStandardLightState cube;
        cube.SetLightType(4, 0);
        EXPECT_FALSE(cube.InitDeviceResourcesAndValidate(world.Enum(), part.renderShaderContext, true, true));
        EXPECT_FALSE(
            second.InitDeviceResourcesAndValidate(world.Enum(), part.renderShaderContext, true, true));
        cApplyNonStandardLightState directional;
        directional.SetLightType(1, 0);
        EXPECT_FALSE(
            directional.InitDeviceResourcesAndValidate(world.Enum(), part.renderShaderContext, true, true));
        // Refusing the fog state fails the validation without a message, so the four refusals here
        // leave only three lines in the log.
        world.State().refusedKinds = {nVXGraphic4::kFogState};
        EXPECT_FALSE(
            fogState.InitDeviceResourcesAndValidate(world.Enum(), part.renderShaderContext, true, true));
        EXPECT_EQ(world.Messages(), (std::vector<std::string>{"...failed -- not implemented yet\n",
                                                              "...failed -- out of range light index\n",
                                                              "...failed -- unsupported light type\n"}));
        world.State().Clear();
        fogState.ApplyDynamicStateForValidation(&world.State(), part.renderShaderContext);
        // For validation the draw light sets nothing, so the fog state is the only kind recorded.
        drawState.ApplyDynamicStateForValidation(&world.State(), part.renderShaderContext);
        EXPECT_EQ(world.State().Kinds(), std::vector<uint8_t>{nVXGraphic4::kFogState});
    });
}

// ---------------------------------------------------------------------------------------------------------
// Transforms.

TEST(VXSGStateControllers, TransformsAreThePartsOrTheIdentity) {
    InChild([](tWorld& world) {
        nVXCompGeom::cAffineTransform transform;
        transform.SetTranslation(nVXNumerics::cVector3f(1.0f, 2.0f, 3.0f));
        cGeomPartRenderInfo part;
        // The part only points to the transform, so it has to outlive both applies.
        part.transform = &transform;
        cFFApplyTransforms enabled;
        enabled.ApplyDynamicState(world.Context(), part);
        cFFApplyTransforms disabled;
        // Disabled does not mean idle: the controller still sets a transform, the identity, so one
        // left by an earlier part does not stay in force.
        disabled.SetEnabled(false);
        disabled.ApplyDynamicState(world.Context(), part);
        ASSERT_EQ(world.State().modelTransforms.size(), 2u);
        EXPECT_EQ(world.State().modelTransforms[0].Translation()[1], 2.0f);
        EXPECT_EQ(world.State().modelTransforms[1].Translation()[1], 0.0f);
        EXPECT_EQ(world.State().modelTransforms[1].Basis(), nVXNumerics::cSqMatrixCreate<3>::Identity());
        // The flags are compared as well, since the identity must also be marked as such and not
        // only have the right numbers.
        EXPECT_EQ(world.State().modelTransforms[1].Flags(), 0u);
    });
}

TEST(VXSGStateControllers, DepthOffsetBiasesElementNineAndRestoresIt) {
    InChild([](tWorld& world) {
        cRenderContext context = world.Context();
        context.cameraToClip = nVXNumerics::cSqMatrixCreate<4>::Identity();
        context.cameraToClip.Elements()[9] = 0.5f;
        // A second element with a value of its own, to show that the offset changes element 9 and
        // leaves this one at 2.
        context.cameraToClip.Elements()[13] = 2.0f;
        cFFDepthOffset offset;
        // An offset of 16384 takes 1 off element 9, so 0.5 becomes -0.5.
        offset.SetDepthOffset(16384);
        offset.ApplyDynamicState(context, {});
        // The undo sets the context's projection again, which the apply did not change, so element
        // 9 is back at 0.5.
        offset.UndoDynamicState(context);
        cFFDepthOffset none;
        none.ApplyDynamicState(context, {});
        none.UndoDynamicState(context);
        const auto& projections = world.State().projections;
        // Two controllers with an apply and an undo each. An offset of 0 still sets the projection
        // both times, which agrees with its flags of 3.
        ASSERT_EQ(projections.size(), 4u);
        EXPECT_EQ(projections[0].Elements()[9], -0.5f);
        EXPECT_EQ(projections[0].Elements()[13], 2.0f);
        EXPECT_EQ(projections[1].Elements()[9], 0.5f);
        EXPECT_EQ(projections[2].Elements()[9], 0.5f);
        EXPECT_EQ(projections[3].Elements()[9], 0.5f);
        EXPECT_EQ(none.DynamicStateFlags(), 3u);
    });
}

} // namespace
