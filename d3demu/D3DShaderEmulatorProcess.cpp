/*
 * Runs the current vertex shader on the CPU over a range of vertices and writes the results into a
 * vertex buffer. Declaration elements are first matched to the shader's input and output registers
 * and then measured against the buffers, so the per-vertex work repeats no such check. Each vertex
 * passes from at most two source streams through the register file to the destination, either
 * inside one call of a straight-line routine or in a loop around the interpreter. Source streams
 * are locked before the destination and unlocked last.
 */
#include <algorithm>
#include <cstring>

#include "d3demu/D3DBuffers.h"
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DShader.h"
#include "d3demu/D3DShaderEmulator.h"

// ProcessVertices: the current software vertex shader run over the current streams into a
// destination buffer.

namespace {

// Constants written by the shader reach GL as if the application had set them.
void ConstantWritten(void* context, uint32_t index) {
    static_cast<IDirect3DDevice_Mac*>(context)->MacVertexConstantWritten(index);
}

// The element of the declaration each register is bound to (registers from 16 up have none).
void BindElements(const std::vector<D3DVERTEXELEMENT9>& elements, const ShaderAttribBindings& bindings,
                  const D3DVERTEXELEMENT9* (&out)[PVE::kInputRegisters]) {
    // The output array keeps pointers into this vector, so the vector must outlive it unchanged. A
    // register without a matching element keeps its earlier value, which is null in a new
    // FastPathInput; if two elements match one register, the later one wins.
    for (const D3DVERTEXELEMENT9& element : elements) {
        if (element.Stream == 0xFF)
            break;
        const ShaderAttribBinding* binding =
            MacFindShaderBinding(bindings, element.Usage, element.UsageIndex);
        if (binding && binding->attribute < PVE::kInputRegisters)
            out[binding->attribute] = &element;
    }
}

} // namespace

// Returns D3D_OK without writing when there is no shader, no usable destination or layout, or
// nothing to process. Only the direct form reports a range outside a buffer, as
// D3DERR_INVALIDCALL. The flags argument is ignored.
HRESULT IDirect3DDevice_Mac::ProcessVertices(UINT sourceStart, UINT destIndex, UINT vertexCount,
                                             IDirect3DVertexBuffer9* dest,
                                             IDirect3DVertexDeclaration9* declaration, DWORD) {
    if (!mVertexShader || mVertexShader->MacHash() == 0)
        return D3D_OK;
    auto* destination = dynamic_cast<IDirect3DVertexBuffer_Mac*>(dest);
    auto* destinationLayout = dynamic_cast<IDirect3DVertexDeclaration_Mac*>(declaration);
    if (!destination || !destinationLayout || vertexCount == 0)
        return D3D_OK;
    const IDirect3DVertexShader_Mac& shader = *mVertexShader;

    // The installer's form reads and writes the buffers' memory itself, within the bounds a lock checks.
    const bool direct = VertexBuffersInMemoryOnly();
    const UINT stride = destinationLayout->CalculateStride();
    // Widened before multiplying, because a 32-bit product could wrap and then pass the size check
    // below.
    const uint64_t destinationBytes = static_cast<uint64_t>(vertexCount) * stride;
    const uint64_t destinationOffset = static_cast<uint64_t>(destIndex) * stride;
    if (stride == 0)
        return D3D_OK;
    if (destinationOffset + destinationBytes > destination->MacSize())
        return direct ? D3DERR_INVALIDCALL : D3D_OK;

    PVE::FastPathInput in;
    in.count = vertexCount;
    in.destinationStride = stride;
    in.constants = mVertexConstants;
    BindElements(destinationLayout->MacElements(), shader.MacOutputs(), in.outputs);
    // An output element reaching past the destination's vertex would write into the next one.
    for (const D3DVERTEXELEMENT9*& element : in.outputs) {
        if (element && element->Offset + MacDeclTypeSize(element->Type) > stride)
            element = nullptr;
    }
    if (mVertexDeclaration)
        BindElements(mVertexDeclaration->MacElements(), shader.MacInputs(), in.inputs);
    const UINT inputCount =
        std::min<UINT>(static_cast<UINT>(shader.MacInputs().size()), PVE::kInputRegisters);
    const UINT outputCount =
        std::min<UINT>(static_cast<UINT>(shader.MacOutputs().size()), PVE::kOutputRegisters);

    const PVE::FastPath fast = PVE::FindFastPath(shader.MacHash());
    for (UINT k = 0; k < PVE::kInputRegisters; ++k) {
        const D3DVERTEXELEMENT9* element = in.inputs[k];
        // Elements on streams other than 0 and 1 are not read.
        if (element && element->Stream > 1)
            in.inputs[k] = nullptr;
        in.registerStreams[k] = in.inputs[k] ? in.inputs[k]->Stream : 0;
    }
    // This must follow the loop above, which would otherwise overwrite it. Registers 9 and 10 keep
    // their own element offsets; only the stream pointer those offsets are added to changes.
    if (fast && shader.MacHash() == PVE::kBorrowedStreamHash)
        in.registerStreams[9] = in.registerStreams[10] = in.registerStreams[8];
    // A routine loads the registers its shape asks for, however many inputs the shader lists, so
    // all slots are checked for it.
    const UINT readCount = fast ? PVE::kInputRegisters : inputCount;

    // Lock each stream the registers read once (or, in the installer's form, take its memory); an element
    // that would read past the stream's buffer for the last vertex is not read at all.
    bool used[2] = {};
    for (UINT k = 0; k < readCount; ++k) {
        if (in.inputs[k])
            used[in.registerStreams[k]] = true;
    }
    // Both streams are checked before anything is locked or written, so this return leaves nothing
    // to undo. Starting at vertex 10 with 5 vertices and a stride of 32, the buffer must hold (10
    // + 5) * 32 = 480 bytes.
    if (direct) {
        for (UINT s = 0; s < 2; ++s) {
            const Stream& stream = mStreams[s];
            if (used[s] && stream.buffer &&
                (static_cast<uint64_t>(sourceStart) + vertexCount) * stream.stride > stream.buffer->MacSize())
                return D3DERR_INVALIDCALL;
        }
    }
    bool locked[2] = {};
    for (UINT s = 0; s < 2; ++s) {
        const Stream& stream = mStreams[s];
        if (!used[s] || !stream.buffer)
            continue;
        const uint64_t offset = static_cast<uint64_t>(sourceStart) * stream.stride;
        const uint64_t bytes = static_cast<uint64_t>(vertexCount) * stream.stride;
        void* data = nullptr;
        if (direct) {
            data = stream.buffer->MacData() + offset;
        } else {
            // A stream that is too short or cannot be locked keeps a null pointer; its registers
            // then load as zero and the call goes on.
            if (offset + bytes > stream.buffer->MacSize() ||
                stream.buffer->Lock(static_cast<UINT>(offset), static_cast<UINT>(bytes), &data,
                                    D3DLOCK_READONLY) != D3D_OK)
                continue;
            locked[s] = true;
        }
        in.streams[s] = static_cast<const uint8_t*>(data);
        in.strides[s] = stream.stride;
        // With a stride of 32, 3 vertices and 96 bytes available, a 12-byte element at offset 24
        // would end at 2 * 32 + 24 + 12 = 100, so it is dropped for all three vertices and reads
        // zero. The test goes by registerStreams, not the element's own stream, so borrowed
        // registers are measured against the buffer they are read from.
        const uint64_t available = stream.buffer->MacSize() - offset;
        for (UINT k = 0; k < readCount; ++k) {
            const D3DVERTEXELEMENT9* element = in.inputs[k];
            if (element && in.registerStreams[k] == s &&
                static_cast<uint64_t>(vertexCount - 1) * stream.stride + element->Offset +
                        MacDeclTypeSize(element->Type) >
                    available)
                in.inputs[k] = nullptr;
        }
    }
    void* written = direct ? destination->MacData() + destinationOffset : nullptr;
    // If this lock fails the shader does not run, yet the source locks are still released and the
    // result is D3D_OK.
    if (direct || destination->Lock(static_cast<UINT>(destinationOffset), static_cast<UINT>(destinationBytes),
                                    &written, 0) == D3D_OK) {
        in.destination = static_cast<uint8_t*>(written);
        PVE::Registers registers;
        if (fast) {
            fast(in, registers);
        } else {
            const PVE::Constants constants{mVertexConstants, &ConstantWritten, this};
            const DWORD* tokens = shader.MacTokens();
            const size_t tokenCount = shader.MacTokenBytes() / sizeof(DWORD);
            const uint8_t* streams[2] = {in.streams[0], in.streams[1]};
            uint8_t* out = in.destination;
            for (UINT i = 0; i < vertexCount; ++i) {
                for (UINT k = 0; k < inputCount; ++k)
                    PVE::LoadVec4(streams[in.registerStreams[k]], in.inputs[k], registers.v[k]);
                for (UINT s = 0; s < 2; ++s) {
                    // A null pointer is not advanced, since LoadVec4 recognises a missing stream
                    // by null.
                    if (streams[s])
                        streams[s] += in.strides[s];
                }
                PVE::Execute(tokens, tokenCount, registers, constants);
                for (UINT k = 0; k < outputCount; ++k)
                    PVE::StoreVec4(out, in.outputs[k], registers.o[k]);
                out += stride;
            }
        }
        if (!direct)
            destination->Unlock();
    }
    for (UINT s = 0; s < 2; ++s) {
        if (locked[s])
            mStreams[s].buffer->Unlock();
    }
    return D3D_OK;
}
