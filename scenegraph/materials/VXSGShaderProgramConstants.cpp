/*
 * Feeds shader program registers from a list of bindings. Each added binding is stored and also
 * widens one range per register file, so a file's range spans everything bound in it, gaps
 * included. Validation compares those ranges with the device's capabilities and then checks each
 * binding's own shape. At draw time each file's range is requested once from the device state, and
 * the bindings are written into it at their offset from the range's start. Hashing and equality
 * use the binding list alone, since the ranges follow from it.
 */
#include "scenegraph/materials/VXSGShaderProgramConstants.h"

#include <algorithm>
#include <cstring>

#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "numerics/VXNumericsHash.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "system/KJStd.h"

// A validation refusal: logged only when the caller asked for reports.
#define VX_CONSTANTS_REPORT(text)                                                                            \
    do {                                                                                                     \
        if (report) {                                                                                        \
            cKJStd(cKJStd::kLogMessageType, "VXSceneGraphShaderControllers", __LINE__)                       \
                .LogSprintf("Shader validation", 4, "%s", text);                                             \
        }                                                                                                    \
    } while (false)

namespace nVXSceneGraph {

namespace {

using tBinding = cIApplyShaderProgramConstants::cRegisterBindingDefinition;
using tFile = cIApplyShaderProgramConstants::tRegisterFile;

// The order in which the files are asked for their registers per draw.
constexpr tFile kApplyOrder[] = {
    cIApplyShaderProgramConstants::kVertexFloat,   cIApplyShaderProgramConstants::kPixelFloat,
    cIApplyShaderProgramConstants::kVertexInteger, cIApplyShaderProgramConstants::kPixelInteger,
    cIApplyShaderProgramConstants::kVertexBoolean, cIApplyShaderProgramConstants::kPixelBoolean,
};

// The register-count capability of each file with hardware and with software vertex processing, and its
// refusal, in the order the ranges are checked.
struct tFileLimit {
    tFile file;
    // The two caps are indices handed to IntCap, not register counts. Pixel files carry the same
    // index twice, because the vertex processing mode makes no difference to them.
    uint32_t hardwareCap;
    uint32_t softwareCap;
    const char* message;
};
// This order decides which refusal is reported when several files are over their limit; it differs
// from kApplyOrder.
constexpr tFileLimit kLimits[] = {
    {cIApplyShaderProgramConstants::kVertexFloat, 16, 17,
     "...failed -- too many float vertex program constants bound\n"},
    {cIApplyShaderProgramConstants::kVertexInteger, 18, 19,
     "...failed -- too many integer vertex program constants bound\n"},
    {cIApplyShaderProgramConstants::kVertexBoolean, 20, 21,
     "...failed -- too many boolean vertex program constants bound\n"},
    {cIApplyShaderProgramConstants::kPixelFloat, 22, 22, "...failed -- too many float pixel program constants bound\n"},
    {cIApplyShaderProgramConstants::kPixelInteger, 23, 23,
     "...failed -- too many integer pixel program constants bound\n"},
    {cIApplyShaderProgramConstants::kPixelBoolean, 24, 24,
     "...failed -- too many boolean pixel program constants bound\n"},
};

// The refusal of one binding, or null when it fits its kind.
const char* BindingRefusal(const tBinding& b) {
    static constexpr const char* kTooMany = "...failed -- too many constants for source data\n";
    static constexpr const char* kMustBeOne = "...failed -- constant count must be 1\n";
    switch (b.bindingID) {
    case cIApplyShaderProgramConstants::kGeomToCamera:
    case cIApplyShaderProgramConstants::kCameraToGeom:
    case cIApplyShaderProgramConstants::kGlobalToCamera:
    case cIApplyShaderProgramConstants::kCameraToGlobal:
    case cIApplyShaderProgramConstants::kGeomToGlobal:
    case cIApplyShaderProgramConstants::kGlobalToGeom:
        // An upper bound only: a binding may ask for fewer registers, even 0, and the fill stops
        // at its count.
        return b.constantCount <= 3 ? nullptr : kTooMany;
    case cIApplyShaderProgramConstants::kClipToCamera:
    case cIApplyShaderProgramConstants::kCameraToClip:
    case cIApplyShaderProgramConstants::kClipToViewTarget:
    case cIApplyShaderProgramConstants::kGeomToClip:
    case cIApplyShaderProgramConstants::kGeomToClipFromParentView:
    case cIApplyShaderProgramConstants::kClipToGeom:
    case cIApplyShaderProgramConstants::kGlobalToClip:
    case cIApplyShaderProgramConstants::kClipToGlobal:
    case cIApplyShaderProgramConstants::kCameraToClipWithDepthOffset:
        return b.constantCount <= 4 ? nullptr : kTooMany;
    case cIApplyShaderProgramConstants::kFrameInfo:
    case cIApplyShaderProgramConstants::kAmbientLight:
    case cIApplyShaderProgramConstants::kImmediateData:
    case cIApplyShaderProgramConstants::kShapeColorIndex0:
    case cIApplyShaderProgramConstants::kLinearFog:
        return b.constantCount == 1 ? nullptr : kMustBeOne;
    case cIApplyShaderProgramConstants::kMaterialAttribute:
        if (b.constantCount != 1) {
            return kMustBeOne;
        }
        // The header uses -1 for no attribute, so a negative offset means there is nothing to read
        // from.
        if (b.attributeDataOffset < 0) {
            return "...failed -- no attribute data offset\n";
        }
        // The components must fit in one four-value register: start channel 2 with dimension 2
        // gives 4 and passes, channel 3 with dimension 2 gives 5 and is refused.
        return uint32_t{b.startChannel} + b.dataDimension <= 4 ? nullptr
                                                               : "...failed -- channel and data dimension exceed 4\n";
    case cIApplyShaderProgramConstants::kAllStandardLightData:
        // Counts of 4 or 8 pass, 6 is refused, and 0 passes as well.
        return b.constantCount % 4 == 0 ? nullptr : "...failed -- constant count must be multiple of 4\n";
    case cIApplyShaderProgramConstants::kAllStandardLightData2:
        return b.constantCount == 32 ? nullptr : "...kAllStandardLightData2 failed -- constant count must be 32\n";
    case cIApplyShaderProgramConstants::kAllStandardLightExtraData:
        return b.constantCount == 8 ? nullptr : "...AllStandardLightExtraData binding - constant count must be 8\n";
    case cIApplyShaderProgramConstants::kAllStandardLightLoopDataPerPixel:
    case cIApplyShaderProgramConstants::kAllStandardLightLoopDataPerVertex:
        // These always write their six loop registers.
        return b.constantCount >= 6 ? nullptr : "...failed -- constant count must be 6\n";
    case cIApplyShaderProgramConstants::kPerPixelLightColors:
        return b.constantCount == 3 ? nullptr : "...perPixelLightColor binding - constant count must be 3\n";
    // Kinds without a rule above, such as kMorphWeights and ids past the last enumerator, are
    // accepted with whatever count they carry.
    default:
        return nullptr;
    }
}

bool IsFloatFile(uint32_t file) {
    return file == cIApplyShaderProgramConstants::kVertexFloat || file == cIApplyShaderProgramConstants::kPixelFloat;
}

bool IsIntegerFile(uint32_t file) {
    return file == cIApplyShaderProgramConstants::kVertexInteger ||
           file == cIApplyShaderProgramConstants::kPixelInteger;
}

// The file's registers from `first` on, `count` of them, marked as changed; null when refused.
void* LockRegisters(nVXGraphic4::cIDeviceState* state, uint32_t file, uint32_t first, uint32_t count) {
    // The result is untyped because the element differs by file: four floats, four integers, or
    // one 32-bit value for booleans. The caller must cast according to the same file number.
    switch (file) {
    case cIApplyShaderProgramConstants::kVertexFloat:
        return state->SetVertexProgramFloatConstants(first, count);
    case cIApplyShaderProgramConstants::kVertexInteger:
        return state->SetVertexProgramIntConstants(first, count);
    case cIApplyShaderProgramConstants::kVertexBoolean:
        return state->SetVertexProgramBoolConstants(first, count);
    case cIApplyShaderProgramConstants::kPixelFloat:
        return state->SetPixelProgramFloatConstants(first, count);
    case cIApplyShaderProgramConstants::kPixelInteger:
        return state->SetPixelProgramIntConstants(first, count);
    case cIApplyShaderProgramConstants::kPixelBoolean:
        return state->SetPixelProgramBoolConstants(first, count);
    }
    // An unknown file gives null, which callers treat the same way as a refusal by the device
    // state.
    return nullptr;
}

} // namespace

// Every range starts with first at 0x7FFFFFFF and end at 0, so the min and max of the first
// binding replace them for base registers up to that value.
cApplyShaderProgramConstants::cApplyShaderProgramConstants() = default;

void cApplyShaderProgramConstants::AddShaderProgramConstantBinding(const cRegisterBindingDefinition& binding) {
    // Stored before the file is checked: a binding with an unknown file widens no range and is
    // skipped when drawing, yet it still takes part in validation, hashing and comparison.
    mBindings.push_back(binding);
    if (binding.registerFile >= kRegisterFileCount) {
        return;
    }
    tRange& range = mRanges[binding.registerFile];
    // The end is exclusive and summed in 64 bits. Bindings at 10 with count 4 and at 20 with count
    // 2 give the range 10 to 22, which includes the unbound registers 14 to 19. In 32 bits, base
    // 0xFFFFFFFE with count 4 would come out as 2.
    const uint64_t end = uint64_t{binding.baseRegister} + binding.constantCount;
    range.first = std::min(range.first, binding.baseRegister);
    if (end > 0xFFFFFFFFu) {
        // The sum would wrap to a small end that passes the limits and writes far outside the range.
        range.overflowed = true;
        // The largest value survives every later max, and nothing here clears the flag, so one
        // such binding makes validation fail from then on.
        range.end = 0xFFFFFFFFu;
        return;
    }
    range.end = std::max(range.end, static_cast<uint32_t>(end));
}

bool cApplyShaderProgramConstants::InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                                                  const cRenderShaderContext& context,
                                                                  bool hardwareVertexProcessing, bool report) {
    for (const tFileLimit& limit : kLimits) {
        const tRange& range = mRanges[limit.file];
        const uint32_t cap = hardwareVertexProcessing ? limit.hardwareCap : limit.softwareCap;
        // Without a device nothing is available, so a range with a nonzero end fails while empty
        // ranges still pass.
        const uint32_t available = device != nullptr ? device->IntCap(cap) : 0;
        // The end is compared, not the length, because registers are addressed by absolute index:
        // the range 10 to 22 needs 22 registers although it spans 12.
        if (range.overflowed || range.end > available) {
            VX_CONSTANTS_REPORT(limit.message);
            return false;
        }
    }
    for (const cRegisterBindingDefinition& binding : mBindings) {
        if (const char* refusal = BindingRefusal(binding)) {
            VX_CONSTANTS_REPORT(refusal);
            return false;
        }
    }
    // The base class check runs only after the ranges and bindings have passed, and its answer
    // becomes the result.
    return cShaderControllerT::InitDeviceResourcesAndValidate(device, context, hardwareVertexProcessing, report);
}

uint32_t cApplyShaderProgramConstants::DynamicStateFlags() const {
    for (const tRange& range : mRanges) {
        if (range.end != 0) {
            return kDynamicState;
        }
    }
    return 0;
}

void cApplyShaderProgramConstants::ApplyDynamicState(const cRenderContext& context,
                                                     const cGeomPartRenderInfo& part) const {
    nVXGraphic4::cIDeviceState* state = context.deviceState;
    // Starts as all null, so files with an empty range and files whose request was refused are
    // skipped by the same test below.
    void* registers[kRegisterFileCount] = {};
    for (const tFile file : kApplyOrder) {
        const tRange& range = mRanges[file];
        if (range.end != 0 && range.first < range.end) {
            // One request covers the whole span of a file, so the pointer stands for register
            // range.first, not register 0.
            registers[file] = LockRegisters(state, file, range.first, range.end - range.first);
        }
    }
    // Bindings are written in the order added, so where two overlap the later one wins.
    for (const cRegisterBindingDefinition& binding : mBindings) {
        const uint32_t file = binding.registerFile;
        if (file >= kRegisterFileCount || registers[file] == nullptr) {
            continue;
        }
        // Turns the absolute register into an index within the requested span: with a range
        // starting at 10, base register 20 becomes index 10. It cannot go below 0, since first is
        // never above the base of a binding in that file.
        const uint32_t k = binding.baseRegister - mRanges[file].first;
        if (IsFloatFile(file)) {
            ApplyDynamicShaderConstantBinding(static_cast<tFloatRegister*>(registers[file]) + k, binding, context,
                                              part);
        } else if (IsIntegerFile(file)) {
            ApplyDynamicShaderConstantBinding(static_cast<tIntegerRegister*>(registers[file]) + k, binding,
                                              context, part);
        } else if (binding.constantCount != 0) {
            // Boolean files take their value from data[0] whatever the bindingID, and one register
            // is written however large the count.
            static_cast<uint32_t*>(registers[file])[k] = binding.data[0] != 0.0f ? 1u : 0u;
        }
    }
}

void cApplyShaderProgramConstants::ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                                                  const cRenderShaderContext&) const {
    for (const tFile file : kApplyOrder) {
        const tRange& range = mRanges[file];
        // Covers both an untouched range and one holding only empty bindings, where first equals
        // end; requesting zero registers is avoided.
        if (range.end == 0 || range.first >= range.end) {
            continue;
        }
        const uint32_t count = range.end - range.first;
        void* registers = LockRegisters(state, file, range.first, count);
        if (registers != nullptr) {
            // Sizes in bytes per register: four 4-byte values for float and integer files, one for
            // boolean files. A span of 12 is cleared with 192 bytes or 48.
            const size_t width = IsFloatFile(file) || IsIntegerFile(file) ? 16 : 4;
            std::memset(registers, 0, width * count);
        }
    }
}

uint32_t cApplyShaderProgramConstants::HashState() const {
    if (mBindings.empty()) {
        return 0;
    }
    // Hashes the records as raw bytes, 32 for each binding, which works because the record has no
    // padding. The order of bindings affects the result, and so does the sign of a zero in data.
    return nVXNumerics::Hash32(mBindings.data(), static_cast<uint32_t>(mBindings.size() * sizeof(mBindings[0])), 0);
}

bool cApplyShaderProgramConstants::IsEqualToT(const cIApplyShaderProgramConstants* other) const {
    // The cast is unchecked, so other must really be a cApplyShaderProgramConstants.
    const auto& theirs = static_cast<const cApplyShaderProgramConstants*>(other)->mBindings;
    return theirs.size() == mBindings.size() &&
           (mBindings.empty() ||
            std::memcmp(theirs.data(), mBindings.data(), mBindings.size() * sizeof(mBindings[0])) == 0);
}

} // namespace nVXSceneGraph

// A new controller has no bindings, so it reports no dynamic state and its HashState is 0 until
// some are added.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecApplyShaderProgramConstants() {
    return static_cast<nVXSceneGraph::cIShaderController*>(new nVXSceneGraph::cApplyShaderProgramConstants());
}

uint32_t VXCOM_nVXSceneGraph_cApplyShaderProgramConstantsCLSID() {
    return nVXSceneGraph::cApplyShaderProgramConstants::kCLSID;
}
