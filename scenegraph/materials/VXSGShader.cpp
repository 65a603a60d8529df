/*
 * Builds multi-pass shaders from a description and draws geometry parts with them. The shader's
 * Initialize checks its light ranges against the context, then has each pass validate formats,
 * programs, states, controllers and textures, and record the resulting device state in a state
 * block. RenderPart first undoes the previous shader's dynamic state, then runs the passes in
 * order, handing a vertex data token from one to the next. Controllers and strategies go through
 * the material manager's registry, so equality and hashing can work on pointers. After
 * ShutdownDeviceResources a pass has no state block or programs and must be initialised again
 * before it draws.
 */
#include "scenegraph/materials/VXSGShader.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "files/VXStream.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4VertexHelpers.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "numerics/VXNumericsHash.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphTextureInterfaces.h"
#include "system/KJStd.h"
#include "text/KJString.h"

// A validation refusal: logged only when the caller asked for reports.
#define VX_SHADER_REPORT(...)                                                                                   \
    do {                                                                                                        \
        if (report) {                                                                                           \
            cKJStd(cKJStd::kLogMessageType, "VXSceneGraphShader", __LINE__)                                     \
                .LogSprintf("Shader validation", 4, __VA_ARGS__);                                               \
        }                                                                                                       \
    } while (false)

namespace nVXSceneGraph {

namespace {

// The device's bool capabilities the passes ask for.
constexpr uint32_t kCapHardwareTransformAndLight = 0;
constexpr uint32_t kCapSoftwareVertexProcessing = 3;

// The state-block category a pass records and the categories reset around initialisation.
constexpr uint32_t kPassStateCategories = nVXGraphic4::kCategoryMaterial;
// Wider than what a pass records: geometry states are put back to defaults around initialisation
// but are not captured in a pass's state block.
constexpr uint32_t kResetCategories = nVXGraphic4::kCategoryMaterial | nVXGraphic4::kCategoryGeometry;

// Interns `component` in the material manager's registry as interface `iid`: the shared equal instance.
// Without a material manager the component is its own shared instance.
template <typename I> cKJAutoRefCount<I> Register(I* component) {
    cKJAutoRefCount<I> shared;
    if (cIMaterialManager* manager = nKJSceneGraph::MaterialManager()) {
        if (manager->RegisterShaderComponent(component, I::kIID, shared.AsPPVoidParam())) {
            return shared;
        }
    }
    // Also reached when the manager turns the registration down. The component then stands for
    // itself, and an equal component elsewhere keeps a different address, so pointer comparisons
    // treat the two as different.
    shared = component;
    return shared;
}

// A null format counts as 0 components, so TooManyComponents lets it through; callers must test
// for null themselves.
int32_t Components(const nVXGraphic4::cIVertexFormat* format) {
    return format != nullptr ? format->NumComponents() : 0;
}

// Accepts 0 up to and including kMaxVertexComponents. A negative count is refused as well, because
// the upper bound alone would let it pass.
bool TooManyComponents(const nVXGraphic4::cIVertexFormat* format) {
    const int32_t count = Components(format);
    return count > cShaderRenderPassInfo::kMaxVertexComponents || count < 0;
}

// Falls back to an empty string without a manager or a name, so the result can go straight to a %s
// in a log call.
const char* TextureName(uint32_t handle) {
    cITextureManager* manager = nKJSceneGraph::TextureManager();
    const char* name = manager != nullptr ? manager->TextureInfoFromHandle(handle).name : nullptr;
    return name != nullptr ? name : "";
}

// Compares addresses, not contents. That is enough to find equal controllers once both have been
// through Register and share one instance.
bool Contains(const cShaderRenderPassInfo::tControllers& list, const cIShaderController* controller) {
    return std::any_of(list.begin(), list.end(), [controller](const auto& entry) { return entry == controller; });
}

// Order counts: the same controllers in a different sequence make the lists unequal, just as they
// give a different list hash.
bool SamePointers(const cShaderRenderPassInfo::tControllers& a, const cShaderRenderPassInfo::tControllers& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// The eight render functions, by N.
const cShaderRenderPassInfo::tRenderFunction (&RenderFunctions())[8] {
    // The position is the template argument: bit 0 stands for preprocessing, bit 1 for binding
    // geometry vertex data, bit 2 for a pre-render strategy. Entry 5 is therefore preprocessing
    // plus strategy. RenderFunctionIndex returns the position as N, so reordering the entries
    // would break both lookups.
    static const cShaderRenderPassInfo::tRenderFunction functions[8] = {
        &cShaderRenderPassInfo::RenderT<0>, &cShaderRenderPassInfo::RenderT<1>, &cShaderRenderPassInfo::RenderT<2>,
        &cShaderRenderPassInfo::RenderT<3>, &cShaderRenderPassInfo::RenderT<4>, &cShaderRenderPassInfo::RenderT<5>,
        &cShaderRenderPassInfo::RenderT<6>, &cShaderRenderPassInfo::RenderT<7>};
    return functions;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Passes

uint32_t cShaderRenderPassInfo::PointerHash(const void* pointer) {
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
    // Dividing by 4 drops the two low address bits, and the cast keeps the low 32 bits of the
    // product. Address 8 gives 2 * 0x9E3779B1 = 0x13C6EF362, stored as 0x3C6EF362; null gives 0.
    // The value depends on where objects lie in memory, so it means nothing outside the running
    // process.
    return static_cast<uint32_t>((address / 4) * 0x9E3779B1ull);
}

// Folds the list from front to back. The hash so far fills the high half of the key and the next
// controller the low half, which makes the result depend on order. An empty list yields 0.
uint32_t cShaderRenderPassInfo::HashShaderRenderPassInfoControllers(const tControllers& list) {
    uint32_t hash = 0;
    for (const auto& controller : list) {
        const uint64_t key = uint64_t{nVXNumerics::Hash32(hash)} << 32 |
                             nVXNumerics::Hash32(PointerHash(static_cast<cIShaderController*>(controller)));
        hash = nVXNumerics::Hash32(key);
    }
    return hash;
}

// The mask keeps the index inside the table, so 9 selects the same function as 1.
cShaderRenderPassInfo::tRenderFunction cShaderRenderPassInfo::RenderFunctionFor(uint32_t n) {
    return RenderFunctions()[n & 7];
}

// The reverse of RenderFunctionFor, by linear search. A result of 8 means that renderFunction is
// none of the table's entries.
uint32_t cShaderRenderPassInfo::RenderFunctionIndex() const {
    for (uint32_t n = 0; n < 8; ++n) {
        if (RenderFunctions()[n] == renderFunction) {
            return n;
        }
    }
    return 8;
}

// Works through numbered steps and returns false at the first that fails, leaving the members
// filled so far as they are. The steps depend on each other: the flags settled early choose the
// formats, the render function and how controllers are validated, and the state block is captured
// only when everything it records has passed. Setting report adds log lines and does not change
// which checks run here. The device state is overwritten along the way.
bool cShaderRenderPassInfo::Initialize(nVXGraphic4::cIDevice* device, uint32_t passIndex,
                                       const cShaderInitData& init, const cRenderShaderContext& context,
                                       bool report) {
    const int pass = static_cast<int>(passIndex);
    if (device == nullptr || passIndex >= init.passes.size()) {
        return false;
    }
    const cPassData& pd = init.passes[passIndex];
    nVXGraphic4::cIDeviceState* state = device->AsIDeviceState();
    nVXGraphic4::cIDeviceEnum* deviceEnum = device->AsIDeviceEnum();
    nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager();
    nVXGraphic4::cIVertexDeclarationsManager* declarations = nKJGraphic4::VertexDeclarationsManager();
    if (state == nullptr || deviceEnum == nullptr || formats == nullptr || declarations == nullptr) {
        return false;
    }
    // A pass built again (after ShutdownDeviceResources) starts its lists afresh, so that its own earlier
    // controllers are no duplicates.
    preprocessControllers.clear();
    dynamicControllers.clear();
    undoControllers.clear();
    controllers.clear();
    applyStateBlockEachPart = true;

    // 1. The description's flags and programs.
    bindsGeomVertexData = pd.useGeomVertexData;
    modifiedEachFrameHint = pd.modifiedEachFrameHint;
    renderAlways = pd.renderAlways;
    clipAlways = pd.clipAlways;
    preprocessVertexProgram = pd.preprocessVertexProgram;
    vertexProgram = pd.vertexProgram;
    pixelProgram = pd.pixelProgram;
    layer = init.layer;

    // 2. The shared instance of the strategy.
    if (pd.preRenderStrategy != nullptr) {
        preRenderStrategy = nullptr;
        preRenderStrategy = Register<cIShaderPreRenderStrategy>(pd.preRenderStrategy);
    } else {
        preRenderStrategy = nullptr;
    }
    const bool preprocess = preprocessVertexProgram != nullptr;
    const bool strategy = preRenderStrategy != nullptr;

    // 3, 4. State block per part, geometry vertex data.
    if (init.passes.size() == 1 && !preprocess) {
        // A lone pass without preprocessing leaves its block in force from one part to the next,
        // so setting it when the shader changes is enough. With several passes each one replaces
        // the block of the one before, and a preprocess program replaces the vertex program, so
        // those cases set the block again for each part.
        applyStateBlockEachPart = false;
    }
    if (preprocess) {
        // A preprocess pass draws from the vertices it has just processed, reached through the
        // token, and so must not bind the geometry's own data.
        bindsGeomVertexData = false;
    } else if (passIndex == 0 || strategy) {
        // The first pass has no earlier pass whose token it could draw from, and a strategy may
        // switch to another part, so both must bind for themselves. Other passes keep the
        // description's choice: a second pass with useGeomVertexData false reuses the token of the
        // pass before it.
        bindsGeomVertexData = true;
    }

    // 5. The context the pass is validated against.
    const cRenderShaderContext working = strategy ? preRenderStrategy->AdjustRenderShaderContext(context) : context;

    // 6. Where vertices are processed.
    hardwareVertexProcessing = vertexProgram != nullptr ? vertexProgram->Info().hardwareVertexProcessing != 0
                                                        : deviceEnum->BoolCap(kCapHardwareTransformAndLight);
    // The vertex program decides where vertices are processed; without one the device's capability
    // does. Only the hardware case needs the context's consent: a software pass goes on even if
    // the context has the hardware flag.
    if (hardwareVertexProcessing && !working.HasFlag(cRenderShaderContext::kFlagHardwareVertexProcessing)) {
        VX_SHADER_REPORT("...failed due to missing hw vp support at pass %d\n", pass);
        return false;
    }

    // 7, 8.
    keepAllVertexStreams = (working.HasFlag(cRenderShaderContext::kFlagSkinning) ||
                            working.HasFlag(cRenderShaderContext::kFlagMorphing)) &&
                           bindsGeomVertexData;
    // A strategy with bound geometry data gives 0 + 2 + 4 = 6, hence RenderT<6>. Because
    // preprocessing has switched binding off and a strategy without preprocessing has switched it
    // on, the sums reached here are 0, 1, 2, 5 and 6.
    renderFunction = RenderFunctionFor((preprocess ? 1u : 0u) + (bindsGeomVertexData ? 2u : 0u) + (strategy ? 4u : 0u));

    // 9. The context's vertex format. An id that names no format fails the pass instead of asking
    // a missing format for its components.
    const uint32_t formatID = working.VertexFormatID();
    nVXGraphic4::cIVertexFormat* format = formatID < formats->FormatIDRange() ? formats->FormatFromID(formatID) : nullptr;
    if (format == nullptr) {
        VX_SHADER_REPORT("...failed due to unknown vertex format at pass %d\n", pass);
        return false;
    }
    if (TooManyComponents(format)) {
        VX_SHADER_REPORT("...failed due to too many components in vertex format at pass %d\n", pass);
        return false;
    }
    // Cleared first so that the null test below judges the result of this call and not a
    // declaration left from an earlier build of the pass.
    vertexDeclaration = nullptr;
    if (!declarations->CreateDeclaration(device, format, vertexDeclaration.AsPPTypeParam()) ||
        vertexDeclaration == nullptr) {
        VX_SHADER_REPORT("...failed to create vertex declaration for the preprocess vertex program at pass %d\n", pass);
        return false;
    }

    // 10. The format the pass draws with.
    cKJAutoRefCount<nVXGraphic4::cIVertexFormat> drawFormat;
    // True only for a pass that binds geometry data in a skinning or morphing context. It then
    // draws with the context's whole format, and the same flag goes to the geometry at draw time,
    // so the declaration and the bound streams follow one decision.
    if (keepAllVertexStreams) {
        drawFormat = format;
    } else {
        nKJGraphic4::CloneVertexFormatComponent(drawFormat.AsPPTypeParam(), format, 0, 0);
    }
    drawDeclaration = nullptr;
    if (hardwareVertexProcessing) {
        cKJAutoRefCount<nVXGraphic4::cIVertexFormat> hardware;
        if (drawFormat == nullptr ||
            !nKJGraphic4::MakeVertexFormatHWCompatible(hardware.AsPPTypeParam(), device, drawFormat) ||
            hardware == nullptr) {
            VX_SHADER_REPORT("...failed to create hw vertex format for at pass %d\n", pass);
            return false;
        }
        // Counted again because the limit was checked on the context's format, and the conversion
        // for hardware produces a new format object.
        if (TooManyComponents(hardware)) {
            VX_SHADER_REPORT("...failed due to too many components in hw vertex format at pass %d\n", pass);
            return false;
        }
        if (!declarations->CreateDeclaration(device, hardware, drawDeclaration.AsPPTypeParam()) ||
            drawDeclaration == nullptr) {
            VX_SHADER_REPORT("...failed to create hw vertex declaration at pass %d\n", pass);
            return false;
        }
    } else if (drawFormat == nullptr ||
               !declarations->CreateDeclaration(device, drawFormat, drawDeclaration.AsPPTypeParam()) ||
               drawDeclaration == nullptr) {
        VX_SHADER_REPORT("...failed to create vertex declaration at pass %d\n", pass);
        return false;
    }

    // 11, 12. Preprocessing needs its program, its output format and software vertex processing.
    if (preprocess != (pd.preprocessOutputVertexFormat != nullptr)) {
        VX_SHADER_REPORT("...failed due to missing preprocess vertex program or output vertex format at pass %d\n",
                         pass);
        return false;
    }
    // Only the preprocessing branch of RenderT applies these controllers, so without a preprocess
    // program they would silently have no effect.
    if (!pd.preprocessControllers.empty() && !preprocess) {
        VX_SHADER_REPORT("...failed due to missing preprocess vertex program at pass %d\n", pass);
        return false;
    }
    // Required even when the pass itself draws with hardware vertex processing, since the
    // preprocess step is a separate run over the vertices before the draw.
    if (preprocess && !deviceEnum->BoolCap(kCapSoftwareVertexProcessing)) {
        VX_SHADER_REPORT("...failed, preprocess vertex program requires device SW VP support at pass %d\n", pass);
        return false;
    }

    // 13. The programs.
    if (preprocess && !preprocessVertexProgram->IsInitialized()) {
        VX_SHADER_REPORT("...failed to initialize preprocess vertex program at pass %d\n", pass);
        return false;
    }
    // A missing vertex or pixel program is allowed and is later set as null; only a program that
    // is present must be initialised.
    if (vertexProgram != nullptr && !vertexProgram->IsInitialized()) {
        VX_SHADER_REPORT("...failed to initialize vertex program at pass %d\n", pass);
        return false;
    }
    if (pixelProgram != nullptr && !pixelProgram->IsInitialized()) {
        VX_SHADER_REPORT("...failed to initialize pixel program at pass %d\n", pass);
        return false;
    }

    // 14. The states; the device state writes its own refusals.
    for (const nKJGraphic4::cStateObjectsArray* states : {&init.states, &pd.states}) {
        for (uint32_t i = 0; i < states->NumStateObjects(); ++i) {
            // The shader-wide states are checked before the pass's own, against the processing
            // mode settled above. The mode must therefore be known before this loop runs.
            if (!state->ValidStateObject(states->StateObject(i), hardwareVertexProcessing, report)) {
                return false;
            }
        }
    }

    // 15. The preprocess output declaration.
    preprocessOutputDeclaration = nullptr;
    if (pd.preprocessOutputVertexFormat != nullptr) {
        cKJAutoRefCount<nVXGraphic4::cIVertexFormat> output(pd.preprocessOutputVertexFormat);
        if (hardwareVertexProcessing) {
            cKJAutoRefCount<nVXGraphic4::cIVertexFormat> hardware;
            if (!nKJGraphic4::MakeVertexFormatHWCompatible(hardware.AsPPTypeParam(), device, output) ||
                hardware == nullptr) {
                VX_SHADER_REPORT("...failed to create hw vertex format for preprocess vertex program at pass %d\n",
                                 pass);
                return false;
            }
            if (TooManyComponents(hardware)) {
                VX_SHADER_REPORT("...failed due to too many components in preprocess output vertex format at pass %d\n",
                                 pass);
                return false;
            }
            // From here on both modes use the same variable, so the declaration is made from the
            // converted format in hardware mode and from the description's format otherwise.
            output = hardware;
        }
        if (!declarations->CreateDeclaration(device, output, preprocessOutputDeclaration.AsPPTypeParam()) ||
            preprocessOutputDeclaration == nullptr) {
            VX_SHADER_REPORT("...failed to create preprocess output vertex declaration at pass %d\n", pass);
            return false;
        }
    }

    // 16. Preprocess controllers: dynamic state only.
    for (const auto& controller : pd.preprocessControllers) {
        // The hardware argument is false whatever the pass uses for drawing, because these
        // controllers feed the preprocess program, which relies on software vertex processing.
        if (!controller->InitDeviceResourcesAndValidate(deviceEnum, working, false, report)) {
            VX_SHADER_REPORT("...failed on cIShaderController::InitDeviceResourcesAndValidate() at pass %d\n", pass);
            return false;
        }
        // Tested for equality, not as a bit mask: a controller that adds the undo flag is refused
        // too. Preprocess controllers are never put into undoControllers, so their undo would not
        // be run.
        if (controller->DynamicStateFlags() != cIShaderController::kDynamicState) {
            VX_SHADER_REPORT("...failed due to illegal shader controller dynamic state flags for preprocess vertex "
                             "program at pass %d\n",
                             pass);
            return false;
        }
        preprocessControllers.push_back(Register<cIShaderController>(controller));
    }

    // 17. Shader-wide controllers, then the pass's own.
    for (const tControllers* list : {&init.controllers, &pd.controllers}) {
        for (const auto& controller : *list) {
            if (!controller->InitDeviceResourcesAndValidate(deviceEnum, working, hardwareVertexProcessing, report)) {
                VX_SHADER_REPORT("...failed on cIShaderController::InitDeviceResourcesAndValidate() at pass %d\n",
                                 pass);
                return false;
            }
            cKJAutoRefCount<cIShaderController> shared = Register<cIShaderController>(controller);
            const uint32_t flags = shared->DynamicStateFlags();
            if (flags != 0) {
                // The list already holds registered instances, so this also catches two separate
                // but equal controllers that the registry merged, including one given shader-wide
                // and one given by the pass. Controllers without dynamic flags are not checked and
                // may repeat.
                if (Contains(dynamicControllers, shared)) {
                    VX_SHADER_REPORT("...failed due to duplicate dynamic shader controller at pass %d\n", pass);
                    return false;
                }
                dynamicControllers.push_back(shared);
                // The undo list is a subset of the dynamic list, which is a subset of controllers,
                // all three in the order of description. UndoDynamicState can therefore visit only
                // those that asked for it.
                if ((flags & cIShaderController::kUndoDynamicState) != 0) {
                    undoControllers.push_back(shared);
                }
            }
            controllers.push_back(shared);
        }
    }

    // 18. Textures.
    for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
        textures[stage] = pd.textures[stage].texture;
        // An empty stage is valid and is skipped; it is bound as null when the state block is
        // recorded.
        if (cITexture* texture = textures[stage].Texture()) {
            texture->InitDeviceTextures();
            if (!texture->AreDeviceTexturesInitialized()) {
                VX_SHADER_REPORT("...failed to initialize device resources for texture '%s'\n",
                                 TextureName(textures[stage].Handle()));
                return false;
            }
        }
    }

    // 19. The state block.
    state->ResetToDefaultState(kPassStateCategories);
    // The live device state serves as the recording surface: it has just been reset so that
    // nothing from an earlier pass gets into the block, then programs, states, textures and
    // controllers are laid on it before the capture.
    state->SetVertexProgram(vertexProgram);
    state->SetPixelProgram(pixelProgram);
    for (const nKJGraphic4::cStateObjectsArray* states : {&init.states, &pd.states}) {
        for (uint32_t i = 0; i < states->NumStateObjects(); ++i) {
            // The pass's own states follow the shader-wide ones, so where both set the same state
            // the pass has the last word.
            state->SetStateObject(states->StateObject(i));
        }
    }
    for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
        cITexture* texture = textures[stage].Texture();
        state->SetTexture(stage, texture != nullptr ? texture->DeviceTexture(pd.textures[stage].deviceTextureIndex)
                                                    : nullptr);
    }
    // Controllers come after the states and textures so that what they write is not overwritten
    // before the capture. They see the context as adjusted by the strategy, the same one they were
    // validated against.
    for (const auto& controller : controllers) {
        controller->ApplyStateForStateBlock(state, working);
    }
    stateBlock = nullptr;
    state->CaptureState(kPassStateCategories, stateBlock.AsPPTypeParam());
    if (stateBlock == nullptr || !stateBlock->IsInitialized()) {
        VX_SHADER_REPORT("...failed to create state block at pass %d\n", pass);
        return false;
    }

    // 20. The pass's hash.
    const uint32_t flagBits = (applyStateBlockEachPart ? 1u << 6 : 0u) | (bindsGeomVertexData ? 1u << 5 : 0u) |
                              (hardwareVertexProcessing ? 1u << 4 : 0u) | (keepAllVertexStreams ? 1u << 3 : 0u) |
                              (modifiedEachFrameHint ? 1u << 2 : 0u) | (renderAlways ? 1u << 1 : 0u) |
                              (clipAlways ? 1u : 0u);
    // These words cover the same fields that IsEqualTo compares, so equal passes get equal hashes;
    // a field hashed here but not compared there would break that. Flags are packed one bit each:
    // a lone hardware pass that binds geometry data and has no other flag set gives 32 + 16 = 48.
    // The vertex and pixel programs, states and textures enter only through the state block's
    // address.
    const uint32_t words[9] = {nVXNumerics::Hash32(flagBits),
                               PointerHash(static_cast<cIShaderPreRenderStrategy*>(preRenderStrategy)),
                               PointerHash(static_cast<nVXGraphic4::cIShaderProgram*>(preprocessVertexProgram)),
                               PointerHash(static_cast<nVXGraphic4::cIVertexDeclaration*>(preprocessOutputDeclaration)),
                               HashShaderRenderPassInfoControllers(preprocessControllers),
                               PointerHash(static_cast<nVXGraphic4::cIStateBlock*>(stateBlock)),
                               HashShaderRenderPassInfoControllers(dynamicControllers),
                               HashShaderRenderPassInfoControllers(undoControllers),
                               nVXNumerics::Hash32(static_cast<uint32_t>(layer))};
    hash = nVXNumerics::Hash32(words, sizeof(words), 0);
    return true;
}

// Drops the device objects but keeps the controller lists and the strategy, which the next
// Initialize replaces. A dynamic controller is in two of the lists and so gets the call twice; its
// ShutdownDeviceResources must tolerate being repeated.
void cShaderRenderPassInfo::ShutdownDeviceResources() {
    if (preRenderStrategy != nullptr) {
        preRenderStrategy->ShutdownDeviceResources();
    }
    preprocessVertexProgram = nullptr;
    preprocessOutputDeclaration = nullptr;
    for (const auto& controller : preprocessControllers) {
        controller->ShutdownDeviceResources();
    }
    stateBlock = nullptr;
    for (const auto& controller : dynamicControllers) {
        controller->ShutdownDeviceResources();
    }
    vertexDeclaration = nullptr;
    drawDeclaration = nullptr;
    vertexProgram = nullptr;
    pixelProgram = nullptr;
    for (const auto& controller : controllers) {
        controller->ShutdownDeviceResources();
    }
    for (const auto& texture : textures) {
        if (cITexture* device = texture.Texture()) {
            device->ShutdownDeviceTextures();
        }
    }
}

bool cShaderRenderPassInfo::Validate(nVXGraphic4::cIDeviceState*, uint32_t, const cValidationVertexBuffers&,
                                     const cRenderShaderContext&, bool) const {
    return true;
}

// Called by RenderPart of the shader that takes over, not at the end of the pass's own drawing, so
// dynamic states can stay in force across consecutive parts of one shader.
void cShaderRenderPassInfo::UndoDynamicState(const cRenderContext& context) const {
    for (const auto& controller : undoControllers) {
        controller->UndoDynamicState(context);
    }
}

// Compares objects by address. Programs for drawing, states and textures count only through
// stateBlock, so two passes recorded with the same settings but holding different block objects
// are unequal.
bool cShaderRenderPassInfo::IsEqualTo(const cShaderRenderPassInfo& other) const {
    return applyStateBlockEachPart == other.applyStateBlockEachPart &&
           bindsGeomVertexData == other.bindsGeomVertexData &&
           hardwareVertexProcessing == other.hardwareVertexProcessing &&
           keepAllVertexStreams == other.keepAllVertexStreams &&
           modifiedEachFrameHint == other.modifiedEachFrameHint && renderAlways == other.renderAlways &&
           clipAlways == other.clipAlways && preRenderStrategy == other.preRenderStrategy &&
           preprocessVertexProgram == other.preprocessVertexProgram &&
           preprocessOutputDeclaration == other.preprocessOutputDeclaration &&
           SamePointers(preprocessControllers, other.preprocessControllers) &&
           SamePointers(dynamicControllers, other.dynamicControllers) &&
           SamePointers(undoControllers, other.undoControllers) && stateBlock == other.stateBlock &&
           layer == other.layer;
}

// N fixes the three optional steps at compile time, so each variant contains only the branches it
// needs. The token is the link between passes of one part: preprocessing and binding passes write
// it, and a pass with neither draws from what an earlier one left.
template <uint32_t N>
void cShaderRenderPassInfo::RenderT(const cRenderContext& context, const cGeomPartRenderInfo& given,
                                    uint32_t* token, bool shaderChanged) const {
    constexpr bool kPreprocess = (N & 1) != 0;
    constexpr bool kBind = (N & 2) != 0;
    constexpr bool kStrategy = (N & 4) != 0;
    nVXGraphic4::cIDeviceState* state = context.deviceState;

    const cGeomPartRenderInfo* part = &given;
    if constexpr (kStrategy) {
        // Everything below uses this part and not the one given. Only its address is kept, so the
        // object the strategy returns must stay alive until the draw call is done.
        part = &preRenderStrategy->AdjustGeomPartRenderInfo(given, context);
    }
    if constexpr (kPreprocess) {
        // Displaces the pass's own vertex program. The state block below brings that back, which
        // is why a preprocessing pass keeps applyStateBlockEachPart true.
        state->SetVertexProgram(preprocessVertexProgram);
        for (const auto& controller : preprocessControllers) {
            controller->ApplyDynamicState(context, *part);
        }
        *token = static_cast<uint32_t>(part->geometry->ProcessPartVertices(
            part->partIndex, context, preprocessOutputDeclaration, hardwareVertexProcessing));
        // Preprocessing yielded nothing to draw, so the pass ends before the state block, the
        // dynamic controllers and the draw.
        if (*token == kNoVertexData) {
            return;
        }
    } else if (*token == kNoVertexData) {
        // An earlier pass of this part found no vertex data. This holds for binding passes too,
        // while a preprocessing pass takes the other branch and writes a token of its own.
        return;
    }
    if (shaderChanged || applyStateBlockEachPart) {
        state->SetStateBlock(stateBlock);
    }
    nVXGraphic4::cClippingState clipping;
    // Depends on the flags of the part, so it cannot be settled in a block captured at
    // initialisation and is set for each draw. With software processing, clipAlways false and no
    // kFlagClippingRequired on the part, clipping is switched off.
    clipping.enabled = hardwareVertexProcessing || clipAlways ||
                       (part->flags & cGeomPartRenderInfo::kFlagClippingRequired) != 0;
    state->SetStateObject(clipping);
    // Must follow the state block, which would otherwise overwrite the values these controllers
    // set for the part.
    for (const auto& controller : dynamicControllers) {
        controller->ApplyDynamicState(context, *part);
    }
    if constexpr (kBind) {
        *token = part->geometry->SetVertexDataStateAndDrawPart(part->partIndex, context, hardwareVertexProcessing,
                                                               keepAllVertexStreams);
    } else {
        // No streams are set up here: the token tells the geometry which vertex data to use,
        // either the output of the preprocessing above or what an earlier pass left.
        part->geometry->DrawPart(part->partIndex, context, *token);
    }
}

// The template's body is in this source file, so these explicit instantiations make the variants
// available to other translation units. They must match the entries of RenderFunctions one for
// one.
template void cShaderRenderPassInfo::RenderT<0>(const cRenderContext&, const cGeomPartRenderInfo&, uint32_t*,
                                                bool) const;
template void cShaderRenderPassInfo::RenderT<1>(const cRenderContext&, const cGeomPartRenderInfo&, uint32_t*,
                                                bool) const;
template void cShaderRenderPassInfo::RenderT<2>(const cRenderContext&, const cGeomPartRenderInfo&, uint32_t*,
                                                bool) const;
template void cShaderRenderPassInfo::RenderT<3>(const cRenderContext&, const cGeomPartRenderInfo&, uint32_t*,
                                                bool) const;
template void cShaderRenderPassInfo::RenderT<4>(const cRenderContext&, const cGeomPartRenderInfo&, uint32_t*,
                                                bool) const;
template void cShaderRenderPassInfo::RenderT<5>(const cRenderContext&, const cGeomPartRenderInfo&, uint32_t*,
                                                bool) const;
template void cShaderRenderPassInfo::RenderT<6>(const cRenderContext&, const cGeomPartRenderInfo&, uint32_t*,
                                                bool) const;
template void cShaderRenderPassInfo::RenderT<7>(const cRenderContext&, const cGeomPartRenderInfo&, uint32_t*,
                                                bool) const;

// ---------------------------------------------------------------------------------------------------------
// The shader

cShader::cShader() = default;

void* cShader::operator new(size_t size) {
    if (void* memory = std::malloc(size)) {
        return memory;
    }
    // Exceptions do not leave this library, and a new-expression may not yield null.
    std::abort();
}

// Counterpart of the malloc in operator new, so memory from any other allocator must not end up
// here. A null pointer is harmless to free.
void cShader::operator delete(void* pointer) {
    std::free(pointer);
}

bool cShader::QueryInterface(uint32_t iid, void** out) {
    // The pointer is handed out as a cIShader, so a caller must cast the void pointer back to
    // cIShader before going on to cShader, as IsEqualTo does; a direct cast could be off if the
    // bases lie at different offsets. With a null out the request goes to the base class.
    if (out != nullptr && (iid == kShaderImplementationID || iid == kRegistryImplementationID)) {
        *out = static_cast<cIShader*>(this);
        return true;
    }
    return cShaderComponentT::QueryInterface(iid, out);
}

// The pass objects stay in mPasses, so the pointer and count in mShaderInfo remain usable; only
// their device resources go.
void cShader::ShutdownDeviceResources() {
    for (cShaderRenderPassInfo& pass : mPasses) {
        pass.ShutdownDeviceResources();
    }
}

bool cShader::IsEqualTo(const cIShaderComponent* other) const {
    void* answer = nullptr;
    // The implementation id takes no reference, so asking through a const view changes nothing.
    if (other == nullptr || !const_cast<cIShaderComponent*>(other)->QueryInterface(kShaderImplementationID, &answer)) {
        return false;
    }
    const auto* shader = static_cast<const cShader*>(static_cast<const cIShader*>(answer));
    if (shader == this) {
        return true;
    }
    // Includes pair 0, which Initialize does not copy from the description but which is also part
    // of the hash.
    for (uint32_t t = 0; t < cShaderInitData::kNumLightCountRanges; ++t) {
        if (!(mLightCountRanges[t] == shader->mLightCountRanges[t])) {
            return false;
        }
    }
    if (mPasses.size() != shader->mPasses.size()) {
        return false;
    }
    for (size_t i = 0; i < mPasses.size(); ++i) {
        if (!mPasses[i].IsEqualTo(shader->mPasses[i])) {
            return false;
        }
    }
    return true;
}

// The light ranges must be stored first, because the context check reads them. Without an
// operational device no passes are built, yet the call succeeds: a new shader then has 0 passes,
// and RenderPart draws nothing with it.
bool cShader::Initialize(nVXGraphic4::cIDevice* device, const cShaderInitData& init,
                         const cValidationVertexBuffers& buffers, const cRenderShaderContext& context, bool report) {
    // 1. Pairs 1 to 11; pair 0 keeps its value.
    for (uint32_t t = 1; t < cShaderInitData::kNumLightCountRanges; ++t) {
        mLightCountRanges[t] = init.lightCountRanges[t];
    }
    // 2. The shader must serve its own context.
    if (!SupportsRenderShaderContext(context, context, buffers, nullptr)) {
        // With the context on both sides, the comparison of contexts and the exact light counts
        // agree by themselves, so only an explicit range can refuse. A range of 1 to 2 for a light
        // type of which the context has 0 ends here.
        VX_SHADER_REPORT("...failed due to inconsistent shader support flags\n");
        return false;
    }
    // 3. The passes, on an operational device. The buffers are a reference, so they are always given.
    if (device != nullptr && device->IsOperational()) {
        mPasses.resize(init.passes.size());
        for (uint32_t i = 0; i < mPasses.size(); ++i) {
            if (!mPasses[i].Initialize(device, i, init, context, report)) {
                return false;
            }
        }
        nVXGraphic4::cIDeviceState* state = device->AsIDeviceState();
        // Recording left the last pass's states on the device, so the defaults are restored before
        // the passes are validated and for whatever uses the device next.
        state->ResetToDefaultState(kResetCategories);
        for (uint32_t i = 0; i < mPasses.size(); ++i) {
            mPasses[i].Validate(state, i, buffers, context, report);
        }
    }
    // 4. What the display list reads.
    mShaderInfo = tShaderInfo();
    // Points straight into the vector's storage. Resizing mPasses later without refreshing this
    // would leave readers such as RenderPart with a dangling pointer.
    mShaderInfo.firstPass = mPasses.empty() ? nullptr : mPasses.data();
    mShaderInfo.numPasses = static_cast<int32_t>(mPasses.size());
    // Each pass copies its layer from the same description, so the first one speaks for all of
    // them.
    mShaderInfo.layer = mPasses.empty() ? 0 : mPasses[0].layer;
    for (const cShaderRenderPassInfo& pass : mPasses) {
        mShaderInfo.anyHardwareVPBindingGeomData |= pass.hardwareVertexProcessing && pass.bindsGeomVertexData;
        mShaderInfo.anyHardwareVP |= pass.hardwareVertexProcessing;
        mShaderInfo.anyModifiedEachFrame |= pass.modifiedEachFrameHint;
        mShaderInfo.anyRenderAlways |= pass.renderAlways;
        // Lets RenderPart skip the loop over a previous shader's passes when none of them has
        // anything to undo.
        mShaderInfo.anyUndoControllers |= !pass.undoControllers.empty();
    }
    // Hashes the raw bytes of the ranges, so the range type must contain no padding, or equal
    // ranges could hash differently. The pass hashes are then folded in by order, matching the
    // pairwise comparison in IsEqualTo.
    uint32_t hash = nVXNumerics::Hash32(mLightCountRanges, sizeof(mLightCountRanges), 0);
    for (const cShaderRenderPassInfo& pass : mPasses) {
        hash = nVXNumerics::Hash32(uint64_t{nVXNumerics::Hash32(hash)} << 32 | nVXNumerics::Hash32(pass.hash));
    }
    mShaderInfo.hash = hash;
    return true;
}

// Answers whether a shader built for one context can serve another. Initialize also uses it on
// itself, with a null device, before any pass exists, so the decision rests on the contexts and
// the stored ranges alone.
bool cShader::SupportsRenderShaderContext(const cRenderShaderContext& builtFor, const cRenderShaderContext& asked,
                                          const cValidationVertexBuffers& buffers,
                                          nVXGraphic4::cIDevice* device) const {
    if (builtFor.Word(2) != asked.Word(2)) {
        return false;
    }
    for (uint32_t t = 1; t < cShaderInitData::kNumLightCountRanges; ++t) {
        const uint32_t count = asked.NumLightsOfType(t);
        const tLightCountRange& range = mLightCountRanges[t];
        // A minimum that is negative when read as signed means there is no range, and the count
        // must equal that of the original context: built for 2 lights, the shader refuses 3.
        // Otherwise both bounds are inclusive, so a range of 0 to 4 accepts 3. Type 0 is not
        // examined, as the loop starts at 1.
        if (static_cast<int32_t>(range.minimum) < 0) {
            if (count != builtFor.NumLightsOfType(t)) {
                return false;
            }
        } else if (count < range.minimum || count > range.maximum) {
            return false;
        }
    }
    // Has a side effect on the caller's device: material and geometry states go back to their
    // defaults, so states set before this call cannot be relied on afterwards.
    if (device != nullptr && device->IsOperational()) {
        nVXGraphic4::cIDeviceState* state = device->AsIDeviceState();
        state->ResetToDefaultState(kResetCategories);
        for (uint32_t i = 0; i < mPasses.size(); ++i) {
            mPasses[i].Validate(state, i, buffers, asked, false);
        }
    }
    return true;
}

void cShader::RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const {
    bool shaderChanged = false;
    // Compares addresses, so consecutive parts drawn with the same shader object skip the undo
    // step and do not count as a shader change.
    if (context->currentShader != this) {
        if (const cIShader* previous = context->currentShader) {
            // Calls into the previous shader, so a shader must stay alive for as long as
            // currentShader points to it. The undo runs before this shader's passes set their
            // blocks, so it cannot disturb them.
            const tShaderInfo* info = previous->ShaderInfo();
            if (info != nullptr && info->anyUndoControllers) {
                for (int32_t i = 0; i < info->numPasses; ++i) {
                    info->firstPass[i].UndoDynamicState(*context);
                }
            }
        }
        context->currentShader = this;
        ++context->shaderChanges;
        shaderChanged = true;
    }
    // Counts all passes for each part, including those that return early for lack of vertex data.
    context->shaderPasses += static_cast<uint32_t>(mShaderInfo.numPasses);
    // Starts afresh for each part, so vertex data from one part never carries over to the next.
    // All passes of the first part after a change receive shaderChanged as true, and so each of
    // them sets its block.
    uint32_t token = 0;
    for (const cShaderRenderPassInfo& pass : mPasses) {
        pass.Render(*context, part, &token, shaderChanged);
    }
}

void cShader::PrintDebugInfo(cIVXOStream* stream, uint32_t indent) const {
    if (stream == nullptr) {
        return;
    }
    const std::string blanks(indent, ' ');
    stream->SetKJCharStr(blanks.c_str());
    stream->SetKJCharStr("Layer:");
    stream->SetSint32(mShaderInfo.layer);
    stream->SetKJCharStr(" Passes:");
    stream->SetSint32(mShaderInfo.numPasses);
    stream->SetKJCharStr("\n");
    nVXGraphic4::cIShaderProgramsManager* programs = nKJGraphic4::ShaderProgramsManager();
    for (size_t i = 0; i < mPasses.size(); ++i) {
        const cShaderRenderPassInfo& pass = mPasses[i];
        // The order of this table is the order of printing for each pass. Missing programs are
        // skipped, so after ShutdownDeviceResources only the line with layer and pass count is
        // written.
        const struct {
            const nVXGraphic4::cIShaderProgram* program;
            const char* title;
        } listed[] = {{pass.preprocessVertexProgram, " preprocess vertex program disassembly:\n"},
                      {pass.vertexProgram, " vertex program disassembly:\n"},
                      {pass.pixelProgram, " pixel program disassembly:\n"}};
        for (const auto& entry : listed) {
            if (entry.program == nullptr) {
                continue;
            }
            stream->SetKJCharStr(blanks.c_str());
            stream->SetKJCharStr("   Pass ");
            stream->SetSint32(static_cast<int32_t>(i));
            stream->SetKJCharStr(entry.title);
            cKJString text;
            // Without a programs manager the text stays empty, and the title is still written.
            if (programs != nullptr) {
                programs->Disassemble(&text, entry.program);
            }
            stream->SetKJCharStr(text.ToChar());
        }
    }
}

} // namespace nVXSceneGraph

// Goes through cIShader to settle which base the returned pointer refers to. The result is not
// null, as operator new aborts when memory runs out.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShader() {
    return static_cast<nVXSceneGraph::cIShader*>(new nVXSceneGraph::cShader());
}

uint32_t VXCOM_nVXSceneGraph_cShaderCLSID() {
    return nVXSceneGraph::cShader::kCLSID;
}
