/*
 * Creates vertex buffers, index buffers and declarations, keeps the ones in use for drawing, and
 * starts and ends the recording of state blocks. What is set here is held by reference until it is
 * replaced or ReleaseStreams runs. The setters make no GL calls: changes to streams or the
 * declaration raise mVertexArraysDirty, so that the arrays are set up again later.
 */
#include "d3demu/D3DBuffers.h"
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DShader.h"
#include "d3demu/D3DStateBlock.h"

// Buffer creation, the vertex streams, the index buffer and the vertex declaration.

HRESULT IDirect3DDevice_Mac::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                IDirect3DVertexBuffer9** out, HANDLE*) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* buffer = new IDirect3DVertexBuffer_Mac;
    // The reference counts for the caller once Create succeeds. On failure the same reference is
    // released again, so no half-made buffer gets out and the caller's pointer stays null.
    buffer->AddRef();
    if (HRESULT result = buffer->Create(this, length, usage, fvf, pool); result != D3D_OK) {
        buffer->Release();
        return result;
    }
    *out = buffer;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                               IDirect3DIndexBuffer9** out, HANDLE*) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* buffer = new IDirect3DIndexBuffer_Mac;
    buffer->AddRef();
    if (HRESULT result = buffer->Create(this, length, usage, format, pool); result != D3D_OK) {
        buffer->Release();
        return result;
    }
    *out = buffer;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                     IDirect3DVertexDeclaration9** out) {
    if (!elements || !out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* declaration = new IDirect3DVertexDeclaration_Mac;
    // Ownership passes as for the buffers: to the caller on success, back through Release on
    // failure.
    declaration->AddRef();
    if (HRESULT result = declaration->Create(this, elements); result != D3D_OK) {
        declaration->Release();
        return result;
    }
    *out = declaration;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    auto* own = dynamic_cast<IDirect3DVertexDeclaration_Mac*>(declaration);
    if (declaration && !own)
        return D3DERR_INVALIDCALL;
    // Gaining the new reference before dropping the old one lets the current declaration be set
    // again without being destroyed on the way.
    if (own)
        own->AddRef();
    if (mVertexDeclaration)
        mVertexDeclaration->Release();
    mVertexDeclaration = own;
    // The declaration takes over from the vertex format. Setting null keeps mFVF, which SetFVF
    // relies on when it drops the declaration before storing a new format.
    if (own)
        mFVF = 0;
    mVertexArraysDirty = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetVertexDeclaration(IDirect3DVertexDeclaration9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = mVertexDeclaration;
    if (mVertexDeclaration)
        mVertexDeclaration->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    // There are two streams, 0 and 1, which is also as far as MacEnableShaderArrays looks.
    if (stream > 1)
        return D3DERR_INVALIDCALL;
    auto* own = dynamic_cast<IDirect3DVertexBuffer_Mac*>(buffer);
    if (buffer && !own)
        return D3DERR_INVALIDCALL;
    Stream& s = mStreams[stream];
    // Setting the same buffer, offset and stride again leaves the arrays as they are. A new offset
    // alone counts as a change, because it is part of the addresses given to GL.
    if (own != s.buffer || offset != s.offset || stride != s.stride)
        mVertexArraysDirty = true;
    if (own)
        own->AddRef();
    if (s.buffer)
        s.buffer->Release();
    s = Stream{own, offset, stride};
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                                             UINT* stride) {
    if (stream > 1 || !buffer || !stride)
        return D3DERR_INVALIDCALL;
    const Stream& s = mStreams[stream];
    *buffer = s.buffer;
    if (s.buffer)
        s.buffer->AddRef();
    *stride = s.stride;
    // The offset may be left out by passing null; the buffer and stride pointers may not.
    if (offset)
        *offset = s.offset;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetIndices(IDirect3DIndexBuffer9* indices) {
    auto* own = dynamic_cast<IDirect3DIndexBuffer_Mac*>(indices);
    if (own)
        own->AddRef();
    if (mIndices)
        mIndices->Release();
    mIndices = own;
    return indices && !own ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetIndices(IDirect3DIndexBuffer9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = mIndices;
    if (mIndices)
        mIndices->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::BeginStateBlock() {
    // Recordings do not nest: a second begin fails and leaves the open one running.
    if (mRecordingStateBlock)
        return D3DERR_INVALIDCALL;
    StateBlock_StartRecording();
    mRecordingStateBlock = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::EndStateBlock(IDirect3DStateBlock9** out) {
    if (!mRecordingStateBlock || !out)
        return D3DERR_INVALIDCALL;
    // Cleared before the recording is fetched, so that the setters act on the device again even if
    // there turns out to be none.
    mRecordingStateBlock = false;
    std::unique_ptr<std::vector<StateChangeRec>> recording = StateBlock_StopRecording();
    if (!recording)
        return D3DERR_INVALIDCALL;
    auto* block = new IDirect3DStateBlock_Mac;
    block->AddRef();
    // The recorded changes are moved into the block, and recording is empty afterwards.
    block->Create(this, std::move(recording));
    *out = block;
    return D3D_OK;
}

// Lets go of what the device holds for drawing, the shaders included. Pointers are cleared after
// their Release, so a second call finds nothing left to give back.
void IDirect3DDevice_Mac::ReleaseStreams() {
    if (mRecordingStateBlock) {
        mRecordingStateBlock = false;
        // A recording still open has no block to own its changes, so they are freed here.
        if (std::unique_ptr<std::vector<StateChangeRec>> open = StateBlock_StopRecording())
            StateBlock_FreeRecording(*open);
    }
    for (Stream& s : mStreams) {
        if (s.buffer)
            s.buffer->Release();
        s = Stream{};
    }
    if (mIndices)
        mIndices->Release();
    mIndices = nullptr;
    if (mVertexDeclaration)
        mVertexDeclaration->Release();
    mVertexDeclaration = nullptr;
    if (mVertexShader)
        mVertexShader->Release();
    mVertexShader = nullptr;
    if (mPixelShader)
        mPixelShader->Release();
    mPixelShader = nullptr;
}
