/*
 * Builds and uses the device-side vertex set-up of a geometry node's parts, for software and for
 * hardware vertex processing. CreatePerPartVertexDeclarationsAndStateBlocks makes the declarations
 * and state blocks; CreateVertexDataForHWVP lays out a second copy of the stream 1 data in a
 * hardware-friendly format and calls it on the way. The draw methods then pick between the two
 * sets: ProcessPartVertices runs a part through the device into a dynamic buffer, while
 * SetVertexDataStateAndDrawPart binds the static arrays directly. A hardware failure is remembered
 * in mHWVPFailed, after which just the software half is kept up.
 */
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4VertexHelpers.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/internal/VXSGDeviceArrays.h"
#include "scenegraph/geometry/internal/VXSGVertexLayout.h"

namespace nVXSceneGraph {

namespace {

using nVXGraphic4::cIDevice;
using nVXGraphic4::cIVertexDeclaration;
using nVXGraphic4::cIVertexFormat;

// Hardware and software vertex processing (fixed function or vertex shaders).
constexpr uint32_t kHWFixedFunctionCap = 0;
constexpr uint32_t kSWFixedFunctionCap = 1;
constexpr uint32_t kHWVertexShaderCap = 2;
constexpr uint32_t kSWVertexShaderCap = 3;
constexpr uint32_t kLockForReading = 0;
constexpr uint32_t kLockForWriting = 1;

// Either kind of software processing is enough. A device that offers no capability list counts as
// having none, and one that reports both software and hardware gets both sets of declarations.
bool SoftwareProcessing(cIDevice* device) {
    const nVXGraphic4::cIDeviceEnum* caps = device->AsIDeviceEnum();
    return caps != nullptr && (caps->BoolCap(kSWFixedFunctionCap) || caps->BoolCap(kSWVertexShaderCap));
}

bool HardwareProcessing(cIDevice* device) {
    const nVXGraphic4::cIDeviceEnum* caps = device->AsIDeviceEnum();
    return caps != nullptr && (caps->BoolCap(kHWFixedFunctionCap) || caps->BoolCap(kHWVertexShaderCap));
}

// A declaration the device can use.
bool Usable(const cIVertexDeclaration* declaration) {
    if (declaration == nullptr) {
        return false;
    }
    // The cast asks whether the declaration has an initialised state at all; one without the DX
    // interface has nothing to ask and passes as usable.
    const auto* dx = dynamic_cast<const nVXGraphic4::cIVertexDeclarationDX*>(declaration);
    return dx == nullptr || dx->IsInitialized();
}

bool Usable(const nVXGraphic4::cIStateBlock* block) {
    return block != nullptr && block->IsInitialized();
}

// Makes the declaration when it is missing or unusable; false when that fails.
bool EnsureDeclaration(cKJAutoRefCount<cIVertexDeclaration>& declaration, cIDevice* device,
                       const cIVertexFormat* format) {
    // A usable declaration is kept as it is, so repeated calls are cheap and a caller that wants a
    // new one has to null it first. After creation the result is tested again, because a
    // declaration can exist without being initialised.
    if (Usable(declaration)) {
        return true;
    }
    nVXGraphic4::cIVertexDeclarationsManager* manager = nKJGraphic4::VertexDeclarationsManager();
    return manager != nullptr && format != nullptr &&
           manager->CreateDeclaration(device, format, declaration.AsPPTypeParam()) && Usable(declaration);
}

// The format cut down to its component 0, for drawing without stream 1. A null format gives null,
// which EnsureDeclaration then refuses.
cKJAutoRefCount<cIVertexFormat> Stream0Format(const cIVertexFormat* format) {
    cKJAutoRefCount<cIVertexFormat> component;
    if (format != nullptr) {
        nKJGraphic4::CloneVertexFormatComponent(component.AsPPTypeParam(), format, 0, 0);
    }
    return component;
}

// Bytes per vertex in one stream; 0 for a null declaration or one without the DX interface.
uint32_t ComponentSize(const cIVertexDeclaration* declaration, uint32_t stream) {
    const auto* dx = dynamic_cast<const nVXGraphic4::cIVertexDeclarationDX*>(declaration);
    return dx != nullptr ? dx->VertexComponentSize(stream) : 0;
}

} // namespace

// Parts take their declarations and state blocks with them, as they hold them by reference count.
// The hardware array and its ready mark stay; ClearHWData drops those.
void cGeometryNode::ClearInternalData() {
    mSubsetMap.clear();
    mGeomInfo = cGeomInfo();
    mParts.clear();
    mVertexFormats.clear();
    mPoseTransforms.clear();
    mInversePoseTransforms.clear();
    mMorphTargetGroupNames.clear();
    mMorphTargetChannelNames.clear();
    mBoundInfo.boneBoxStorage.clear();
    mBoundInfo.boundStorage.clear();
    // The bound info points into the two vectors just emptied, so it has to be refreshed before
    // anyone reads it.
    mBoundInfo.Refresh();
    mIndexArray = nullptr;
    mStream0 = nullptr;
    mStream1 = nullptr;
}

// The state blocks were captured with the hardware array bound, so they go together with it.
// mHWVPFailed is left alone: clearing the data does not by itself allow another attempt.
void cGeometryNode::ClearHWData() {
    mHWVPArray = nullptr;
    mHWVPReady = false;
    for (cGeomPartInfoEx& part : mParts) {
        part.hardwareCompatible = false;
        part.modifiedThisFrame = false;
        part.ReleaseHardwareData();
    }
}

bool cGeometryNode::CreatePerPartVertexDeclarationsAndStateBlocks(bool hardwareDeclarations,
                                                                  bool stateBlocks) {
    cIDevice* device = nKJGraphic4::CurrentDevice();
    if (device == nullptr) {
        return true;
    }
    // Asked anew at each call, so that parts follow the current device: declarations of a kind it
    // cannot process are released below.
    const bool software = SoftwareProcessing(device);
    // After a failure of the hardware data only the software declarations are kept up.
    const bool hardware = !mHWVPFailed && HardwareProcessing(device);
    nVXGraphic4::cIDeviceState* state = device->AsIDeviceState();
    for (cGeomPartInfoEx& part : mParts) {
        if (software) {
            if (!EnsureDeclaration(part.swDeclaration, device, part.vertexFormat)) {
                return false;
            }
            // Tested here as well as in EnsureDeclaration, because the argument would otherwise
            // clone a format for each part at every call.
            if (!Usable(part.swDeclarationStream0) &&
                !EnsureDeclaration(part.swDeclarationStream0, device, Stream0Format(part.vertexFormat))) {
                return false;
            }
        } else {
            part.swDeclaration = nullptr;
            part.swDeclarationStream0 = nullptr;
        }
        if (!hardware) {
            part.ReleaseHardwareData();
            continue;
        }
        // The compatible format is made again for each part and lives just for this pass; the
        // declarations and state blocks below are derived from it, not from the part's own format.
        cKJAutoRefCount<cIVertexFormat> compatible;
        part.hardwareCompatible =
            nKJGraphic4::MakeVertexFormatHWCompatible(compatible.AsPPTypeParam(), device, part.vertexFormat);
        if (hardwareDeclarations) {
            if (!part.hardwareCompatible || !EnsureDeclaration(part.hwDeclaration, device, compatible)) {
                return false;
            }
            if (!Usable(part.hwDeclarationStream0) &&
                !EnsureDeclaration(part.hwDeclarationStream0, device, Stream0Format(compatible))) {
                return false;
            }
        }
        // Two blocks per part: one with both streams and one with stream 0 alone. A block that is
        // still usable is kept with the arrays it was captured with, so replacing an array calls
        // for ReleaseHardwareData first.
        if (stateBlocks && state != nullptr) {
            for (bool withStream1 : {true, false}) {
                cKJAutoRefCount<nVXGraphic4::cIStateBlock>& block =
                    withStream1 ? part.hwStateBlock : part.hwStateBlockStream0;
                if (Usable(block)) {
                    continue;
                }
                cIVertexDeclaration* declaration =
                    withStream1 ? part.hwDeclaration : part.hwDeclarationStream0;
                // State blocks need the hardware declarations, made either just above or by an
                // earlier call.
                if (declaration == nullptr) {
                    return false;
                }
                // Starting from the defaults keeps the previous part's streams out of this block.
                // Without it the stream 0 block, captured second, would follow settings that still
                // had stream 1 bound.
                state->ResetToDefaultState(nVXGraphic4::kCategoryGeometry);
                state->SetVertexDeclaration(declaration);
                state->SetVertexComponentArray(0, mStream0, ComponentSize(declaration, 0), 0);
                if (withStream1 && mHWVPArray != nullptr && compatible != nullptr &&
                    compatible->NumComponents() > 1) {
                    state->SetVertexComponentArray(1, mHWVPArray, ComponentSize(declaration, 1), 0);
                }
                state->SetVertexIndexArray(mIndexArray);
                state->CaptureState(nVXGraphic4::kCategoryGeometry, block.AsPPTypeParam());
                if (!Usable(block)) {
                    return false;
                }
            }
        }
    }
    // With the failure mark set the loop has still made the software half, so the answer is true
    // just for callers that asked for nothing of the hardware.
    return !mHWVPFailed || (!hardwareDeclarations && !stateBlocks);
}

// Makes the hardware-processing data once and remembers the outcome. Not wanting it, or having it
// already, is success; an earlier failure is answered at once without a new attempt. The order is
// layout, array, declarations and state blocks, then the copy of the vertex data.
bool cGeometryNode::CreateVertexDataForHWVP(bool wanted) {
    if (!wanted || mHWVPReady) {
        return true;
    }
    if (mHWVPFailed) {
        return false;
    }
    cIDevice* device = nKJGraphic4::CurrentDevice();
    bool failed = device == nullptr || !device->IsOperational();
    if (!failed) {
        uint32_t offset0 = 0;
        uint32_t offsetHW = 0;
        for (cVertexFormatInfo& info : mVertexFormats) {
            // A null format marks a component that is not drawn; it takes no room in the arrays.
            if (info.vertexFormat == nullptr) {
                continue;
            }
            cKJAutoRefCount<cIVertexFormat> compatible;
            if (!nKJGraphic4::MakeVertexFormatHWCompatible(compatible.AsPPTypeParam(), device,
                                                           info.vertexFormat)) {
                failed = true;
                break;
            }
            // Both offsets run on from component to component. What offsetHW has reached after the
            // loop is the size of the array made below; it stays 0 when no component has stream 1
            // data, and then no array is made.
            info.hwBaseVertex = nVertexLayout::PlaceVertices(nVertexLayout::Stride(compatible, 0),
                                                             nVertexLayout::Stride(compatible, 1),
                                                             info.numVertices, offset0, offsetHW);
        }
        for (cGeomPartInfoEx& part : mParts) {
            part.hwBaseVertex = part.baseVertex;
        }
        mHWVPArray = nullptr;
        if (!failed && offsetHW > 0) {
            mHWVPArray =
                nDeviceArrays::NewVertexArray(device, offsetHW, nVXGraphic4::kArrayHardwareProcessing);
            failed = mHWVPArray == nullptr;
        }
        // The array must exist by now, because the state blocks bind it as their stream 1.
        if (!failed) {
            failed = !CreatePerPartVertexDeclarationsAndStateBlocks(true, true);
        }
        if (!failed && mStream1 != nullptr && mHWVPArray != nullptr) {
            // Both locks are tried before either is tested, and each one obtained is released
            // below even when the other or the copy failed.
            auto* source = static_cast<const uint8_t*>(mStream1->Lock(kLockForReading, 0, 0));
            auto* destination = static_cast<uint8_t*>(mHWVPArray->Lock(kLockForWriting, 0, 0));
            failed = source == nullptr || destination == nullptr;
            for (const cVertexFormatInfo& info : mVertexFormats) {
                if (failed || info.vertexFormat == nullptr) {
                    continue;
                }
                cKJAutoRefCount<cIVertexFormat> compatible;
                if (!nKJGraphic4::MakeVertexFormatHWCompatible(compatible.AsPPTypeParam(), device,
                                                               info.vertexFormat)) {
                    failed = true;
                } else if (info.vertexFormat->NumComponents() == 2 && compatible->NumComponents() == 2) {
                    nKJGraphic4::CopyVertexData(source, info.baseVertex, info.vertexFormat, 1, destination,
                                                info.hwBaseVertex, compatible, 1, info.numVertices);
                }
            }
            if (source != nullptr) {
                mStream1->Unlock();
            }
            if (destination != nullptr) {
                mHWVPArray->Unlock();
            }
        }
    }
    // One failing component or part gives up hardware processing for the whole node, so no mix of
    // ready and unready parts is left behind. The mark also makes later calls return false
    // straight away.
    if (failed) {
        mHWVPFailed = true;
        mHWVPArray = nullptr;
        for (cGeomPartInfoEx& part : mParts) {
            part.ReleaseHardwareData();
        }
    }
    mHWVPReady = !failed;
    return !failed;
}

// Returns the first vertex of the part in the dynamic buffer, or -1 when it cannot be processed.
// The part's own base vertex is used up as the source position, so the result is the base vertex
// to pass to DrawPart.
int32_t cGeometryNode::ProcessPartVertices(uint32_t partIndex, const cRenderContext& context,
                                           nVXGraphic4::cIVertexDeclaration* output, bool firstBuffer) {
    const cGeomPartInfoEx& part = mParts[partIndex];
    const uint32_t stride = ComponentSize(output, 0);
    nVXGraphic4::cIDynamicVertexComponentArray* buffer = context.dynamicVertexBuffers[firstBuffer ? 0 : 1];
    nVXGraphic4::cIDeviceState* state = context.deviceState;
    // Room is checked against the largest possible reservation before any device state is touched:
    // 300 vertices of 32 bytes need 9600.
    if (buffer == nullptr || state == nullptr || context.device == nullptr ||
        buffer->MaxReserve() < stride * part.numVertices) {
        return -1;
    }
    state->SetVertexDeclaration(part.swDeclaration);
    state->SetVertexComponentArray(0, mStream0, part.stride0, 0);
    if (mStream1 != nullptr && part.stride1 != 0) {
        state->SetVertexComponentArray(1, mStream1, part.stride1, 0);
    }
    const uint32_t start = buffer->Reserve(stride, part.numVertices);
    if (start == nVXGraphic4::cIDynamicVertexBuffer::kNoReservation) {
        return -1;
    }
    // The source streams must be bound before this call. Afterwards the output declaration and the
    // dynamic buffer replace them in stream 0, leaving the device ready for DrawPart.
    context.device->ProcessVertices(part.baseVertex, start, part.numVertices, buffer, output);
    state->SetVertexDeclaration(output);
    state->SetVertexComponentArray(0, buffer, stride, 0);
    state->SetVertexIndexArray(mIndexArray);
    return static_cast<int32_t>(start);
}

void cGeometryNode::DrawPart(uint32_t partIndex, const cRenderContext& context, uint32_t baseVertex) {
    const cGeomPartInfoEx& part = mParts[partIndex];
    if (context.device == nullptr) {
        return;
    }
    // The smallest index is passed as 0 because the part's base vertex already includes it;
    // numVertices then spans exactly the part's vertices.
    context.device->DrawPrimitivesIndexed(static_cast<cIDevice::tPrimType>(part.devicePrimitiveType),
                                          part.numPrimitives, baseVertex, 0, part.numVertices,
                                          part.startIndex);
}

// Binds the static arrays and draws in one step, returning the base vertex used. Hardware drawing
// needs the state blocks that CreateVertexDataForHWVP makes, which carry declaration, streams and
// indices together; the software path sets them one by one. Without a device state it draws with
// whatever is bound.
uint32_t cGeometryNode::SetVertexDataStateAndDrawPart(uint32_t partIndex, const cRenderContext& context,
                                                      bool hardware, bool withStream1) {
    const cGeomPartInfoEx& part = mParts[partIndex];
    nVXGraphic4::cIDeviceState* state = context.deviceState;
    uint32_t baseVertex = part.baseVertex;
    if (state != nullptr) {
        if (hardware) {
            state->SetStateBlock(withStream1 ? part.hwStateBlock : part.hwStateBlockStream0);
            baseVertex = part.hwBaseVertex;
        } else {
            if (withStream1) {
                state->SetVertexDeclaration(part.swDeclaration);
                if (mStream1 != nullptr && part.stride1 != 0) {
                    state->SetVertexComponentArray(1, mStream1, part.stride1, 0);
                }
            } else {
                state->SetVertexDeclaration(part.swDeclarationStream0);
            }
            state->SetVertexComponentArray(0, mStream0, part.stride0, 0);
            state->SetVertexIndexArray(mIndexArray);
        }
    }
    DrawPart(partIndex, context, baseVertex);
    return baseVertex;
}

} // namespace nVXSceneGraph
