/*
 * Turns Direct3D draw calls into OpenGL ones. A draw first checks that its vertices lie inside the
 * bound streams, then syncs GL state, and MacEnableArrays points the GL arrays at the streams and
 * reports whether the vertices are already in screen space. Ordinary vertices go out through
 * glDrawArrays or glDrawElements; screen-space ones go through DrawImmediate, which relies on the
 * mStreamIndex table MacEnableArrays filled. The UP calls copy the caller's memory into buffers
 * the device keeps, bind them as stream 0, run the normal draw and unbind them. mVertexArraysDirty
 * and mArrayInputs let repeated draws skip the array set-up.
 */
#include <cstring>
#include <vector>

#include "d3demu/D3DBuffers.h"
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DShader.h"

// Draws: the fixed-function vertex arrays from the streams, glDrawArrays / glDrawElements, and
// immediate mode in the pixel projection for pretransformed vertices.

using d3demu::gGL;

namespace {

// Slots of mStreamIndex. Texture unit u uses kTexCoord0 + u, so kTexCoord0 has to stay last.
enum : int { kPosition, kTransformed, kNormal, kDiffuse, kSpecular, kTexCoord0 };

// Turns a primitive count into a vertex count and GL mode. Ten triangles take 30 vertices as a
// list but 12 as a strip or fan. An unknown type returns false and leaves both outputs unset.
bool VertexCount(D3DPRIMITIVETYPE type, UINT n, UINT* count, GLenum* mode) {
    switch (type) {
    case D3DPT_POINTLIST:
        *count = n, *mode = GL_POINTS;
        return true;
    case D3DPT_LINELIST:
        *count = 2 * n, *mode = GL_LINES;
        return true;
    case D3DPT_LINESTRIP:
        *count = n + 1, *mode = GL_LINE_STRIP;
        return true;
    case D3DPT_TRIANGLELIST:
        *count = 3 * n, *mode = GL_TRIANGLES;
        return true;
    case D3DPT_TRIANGLESTRIP:
        *count = n + 2, *mode = GL_TRIANGLE_STRIP;
        return true;
    case D3DPT_TRIANGLEFAN:
        *count = n + 2, *mode = GL_TRIANGLE_FAN;
        return true;
    default:
        return false;
    }
}

// Copies the bytes because vertex data carries no promise of float alignment.
float ReadFloat(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

// Tells whether vertices first to first + count - 1 fit in each bound stream, counting a full
// stride for the last one. With offset 0, stride 32, first 10 and count 4, the buffer must hold
// 448 bytes. The sum is done in 64 bits so that a product too big for a UINT is still compared
// correctly. With no stream bound it returns true; MacEnableArrays turns that case down.
bool IDirect3DDevice_Mac::StreamsHold(int64_t first, int64_t count) const {
    if (first < 0)
        return false;
    for (const Stream& s : mStreams) {
        if (!s.buffer)
            continue;
        const int64_t end = static_cast<int64_t>(s.offset) + (first + count) * static_cast<int64_t>(s.stride);
        if (end > static_cast<int64_t>(s.buffer->MacSize()))
            return false;
    }
    return true;
}

// Sets the GL arrays for a draw whose first vertex is v. v is built into the array pointers, so
// the draw that follows counts from 0. It fails when no bound stream has a declaration.
HRESULT IDirect3DDevice_Mac::MacEnableArrays(UINT v, bool* pretransformed) {
    bool any = false;
    for (UINT i = 0; i < 2; ++i) {
        Stream& s = mStreams[i];
        if (!s.buffer)
            continue;
        // A true answer forces the arrays to be set up again, even if the inputs compared below
        // look the same.
        if (s.buffer->SetDecl(mFVF, mVertexDeclaration, i))
            mVertexArraysDirty = true;
        if (s.buffer->MacDeclaration())
            any = true;
    }
    if (!any)
        return D3DERR_INVALIDCALL;

    // With a vertex shader the fixed-function arrays are not touched. The dirty mark is handed
    // over as mShaderArraysSet, and the draw never counts as pretransformed.
    if (mVertexShader) {
        if (mVertexArraysDirty) {
            mVertexArraysDirty = false;
            mShaderArraysSet = false;
        }
        MacEnableShaderArrays(v);
        *pretransformed = false;
        return D3D_OK;
    }

    // Looks the state up without adding it, so a state never set reads as 0.
    auto state = [this](DWORD type) {
        const auto found = mRenderStates.find(type);
        return found == mRenderStates.end() ? 0u : found->second;
    };
    // Compared bytewise, so padding is cleared too.
    ArrayInputs inputs;
    std::memset(static_cast<void*>(&inputs), 0, sizeof inputs);
    for (UINT i = 0; i < 2; ++i) {
        inputs.streams[i] = mStreams[i];
        // The buffer's object and memory address are compared as well as its pointer, since the
        // same buffer may have its storage replaced between draws.
        inputs.objects[i] = mStreams[i].buffer ? mStreams[i].buffer->MacBufferObject() : 0;
        inputs.data[i] = mStreams[i].buffer ? mStreams[i].buffer->MacData() : nullptr;
    }
    inputs.start = v;
    inputs.fvf = mFVF;
    inputs.declaration = mVertexDeclaration;
    std::memcpy(inputs.texCoordSets, mTexCoordSet, sizeof inputs.texCoordSets);
    std::memcpy(inputs.stageActive, mStageActive, sizeof inputs.stageActive);
    const DWORD colorStates[5] = {D3DRS_COLORVERTEX, D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                                  D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE};
    for (int i = 0; i < 5; ++i)
        inputs.colorStates[i] = state(colorStates[i]);
    inputs.lighting = mShadow.lighting;
    inputs.material = mMaterial;
    // Nothing the set-up reads has changed: the arrays GL holds are the ones it would make.
    if (!mVertexArraysDirty && mArrayInputsValid) {
        // This field is a result of the set-up, not an input. It is copied from the cache first so
        // that it cannot cause a mismatch.
        inputs.pretransformed = mArrayInputs.pretransformed;
        if (std::memcmp(&inputs, &mArrayInputs, sizeof inputs) == 0) {
            *pretransformed = mArrayInputs.pretransformed;
            // Attribute 0 would stand in for the position: the shader arrays go first.
            if (!*pretransformed)
                MacDisableShaderArrays();
            return D3D_OK;
        }
    }
    mVertexArraysDirty = false;

    // The array base of each stream: the start vertex and the stream's offset, inside the buffer
    // object or the buffer's memory.
    const uint8_t* base[2] = {};
    for (UINT i = 0; i < 2; ++i) {
        const Stream& s = mStreams[i];
        if (!s.buffer)
            continue;
        // With a buffer object GL takes the pointer as a byte offset into it; otherwise it is a
        // real address. For v = 10, stride 32 and offset 64 the start is 384 either way, counted
        // from the beginning of the buffer.
        const size_t at = static_cast<size_t>(v) * s.stride + s.offset;
        base[i] = s.buffer->MacBufferObject() ? reinterpret_cast<const uint8_t*>(at) : s.buffer->MacData() + at;
    }
    // Finds the stream that supplies an attribute, where a negative layout offset means it is
    // absent. If both streams have it, stream 1 wins; if neither does, the result is -1.
    auto pick = [&](auto member) -> int8_t {
        int8_t found = -1;
        for (int8_t i = 0; i < 2; ++i) {
            if (mStreams[i].buffer && member(mStreams[i].buffer->MacLayout()) >= 0)
                found = i;
        }
        return found;
    };
    mStreamIndex[kPosition] = pick([](const VertexLayout& l) { return l.position; });
    mStreamIndex[kTransformed] = pick([](const VertexLayout& l) { return l.transformedPosition; });
    mStreamIndex[kNormal] = pick([](const VertexLayout& l) { return l.normal; });
    mStreamIndex[kDiffuse] = pick([](const VertexLayout& l) { return l.diffuse; });
    mStreamIndex[kSpecular] = pick([](const VertexLayout& l) { return l.specular; });
    const UINT units = std::min<UINT>(mUnitCount, kStageCount);
    // Units past the usable count are set to -1, so no entry from an earlier set-up survives. The
    // mask keeps the set number within the eight entries a layout has.
    for (UINT u = 0; u < 8; ++u) {
        const UINT set = u < units ? mTexCoordSet[u] & 7 : 0;
        mStreamIndex[kTexCoord0 + u] =
            u < units ? pick([set](const VertexLayout& l) { return l.texCoord[set]; }) : int8_t{-1};
    }
    // A screen-space position in either stream makes the whole draw pretransformed. The arrays are
    // then switched off, because DrawImmediate sends the attributes itself.
    const bool transformed = mStreamIndex[kTransformed] >= 0;
    *pretransformed = transformed;
    if (!transformed)
        MacDisableShaderArrays();

    // The gl...Pointer calls capture whichever array buffer is bound at that moment, so this must
    // run before each of them. A buffer kept in memory binds 0, which makes GL read plain
    // addresses.
    auto bind = [&](int stream) {
        if (mHasBufferObjects)
            gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, mStreams[stream].buffer->MacBufferObject());
    };
    auto address = [&](int stream, int32_t offset) { return base[stream] + offset; };
    auto stride = [&](int stream) { return static_cast<GLsizei>(mStreams[stream].stride); };

    if (const int s = mStreamIndex[kPosition]; transformed || s < 0) {
        gGL.DisableClientState(GL_VERTEX_ARRAY);
    } else {
        bind(s);
        gGL.EnableClientState(GL_VERTEX_ARRAY);
        gGL.VertexPointer(3, GL_FLOAT, stride(s), address(s, mStreams[s].buffer->MacLayout().position));
    }
    if (const int s = mStreamIndex[kNormal]; transformed || s < 0) {
        gGL.DisableClientState(GL_NORMAL_ARRAY);
    } else {
        bind(s);
        gGL.EnableClientState(GL_NORMAL_ARRAY);
        gGL.NormalPointer(GL_FLOAT, stride(s), address(s, mStreams[s].buffer->MacLayout().normal));
    }
    if (const int s = mStreamIndex[kDiffuse]; !transformed && s >= 0) {
        bind(s);
        gGL.EnableClientState(GL_COLOR_ARRAY);
        // A D3DCOLOR is the word 0xAARRGGBB, stored blue first.
        gGL.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride(s), address(s, mStreams[s].buffer->MacLayout().diffuse));
    } else {
        gGL.DisableClientState(GL_COLOR_ARRAY);
        // Without a colour array GL uses the current colour. Unlit drawing, or lighting with
        // vertex colours off, gets white. Otherwise the first material source set to COLOR1, tried
        // in the order diffuse, ambient, emissive, specular, provides the material's own value; if
        // none is, the current colour stays as it was.
        if (!mShadow.lighting || state(D3DRS_COLORVERTEX) == 0) {
            gGL.Color4f(1, 1, 1, 1);
        } else {
            const D3DCOLORVALUE* colour = nullptr;
            if (state(D3DRS_DIFFUSEMATERIALSOURCE) == D3DMCS_COLOR1)
                colour = &mMaterial.Diffuse;
            else if (state(D3DRS_AMBIENTMATERIALSOURCE) == D3DMCS_COLOR1)
                colour = &mMaterial.Ambient;
            else if (state(D3DRS_EMISSIVEMATERIALSOURCE) == D3DMCS_COLOR1)
                colour = &mMaterial.Emissive;
            else if (state(D3DRS_SPECULARMATERIALSOURCE) == D3DMCS_COLOR1)
                colour = &mMaterial.Specular;
            if (colour)
                gGL.Color4f(colour->r, colour->g, colour->b, colour->a);
        }
    }
    if (const int s = mStreamIndex[kSpecular]; !transformed && s >= 0) {
        bind(s);
        gGL.EnableClientState(GL_SECONDARY_COLOR_ARRAY);
        gGL.SecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride(s),
                                  address(s, mStreams[s].buffer->MacLayout().specular));
    } else {
        // Black as the current secondary colour, so that nothing is added where the vertices carry
        // no specular.
        gGL.DisableClientState(GL_SECONDARY_COLOR_ARRAY);
        gGL.SecondaryColor3f(0, 0, 0);
    }
    // The loop below changes the selected unit, so the old one is remembered and selected again at
    // the end.
    const UINT unitBefore = mCurrentUnit;
    for (UINT u = 0; u < units; ++u) {
        const int s = mStreamIndex[kTexCoord0 + u];
        if (!transformed && s >= 0) {
            const UINT set = mTexCoordSet[u] & 7;
            const VertexLayout& layout = mStreams[s].buffer->MacLayout();
            MacSelectTextureUnit(u);
            bind(s);
            gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            // GL takes one to four components per coordinate, hence the lower bound of 1.
            gGL.TexCoordPointer(std::max(1, layout.texCoordFloats[set]), GL_FLOAT, stride(s),
                                address(s, layout.texCoord[set]));
        } else if (mStageActive[u]) {
            MacSelectTextureUnit(u);
            gGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
            gGL.TexCoord4f(0, 0, 0, 1);
        }
    }
    MacSelectTextureUnit(unitBefore);
    inputs.pretransformed = transformed;
    // Copied as raw bytes, because the memcmp above also compares padding and an assignment need
    // not preserve it.
    std::memcpy(static_cast<void*>(&mArrayInputs), &inputs, sizeof inputs);
    // Pretransformed draws too: immediate mode sends every attribute the layout has before each
    // vertex, so the current values it leaves behind are never read, and those it does not send
    // stay as set here.
    mArrayInputsValid = true;
    return D3D_OK;
}

// Sends pretransformed vertices one at a time. `first` is the vertex the locked range begins at,
// and for indexed draws the caller passes start + minIndex. The caller must have checked that the
// range lies in the streams and that the indices lie in the range.
void IDirect3DDevice_Mac::DrawImmediate(GLenum mode, UINT first, UINT vertexCount, const uint16_t* indices,
                                        UINT count, UINT minIndex) {
    // The streams' vertices from `first`, read-only.
    const uint8_t* data[2] = {};
    for (UINT i = 0; i < 2; ++i) {
        const Stream& s = mStreams[i];
        bool used = false;
        // Locks a stream only if some attribute is taken from it.
        for (int8_t index : mStreamIndex)
            used = used || index == static_cast<int8_t>(i);
        if (!s.buffer || !used)
            continue;
        void* locked = nullptr;
        if (s.buffer->Lock(s.offset + first * s.stride, vertexCount * s.stride, &locked, D3DLOCK_READONLY) == D3D_OK)
            data[i] = static_cast<const uint8_t*>(locked);
        else
            mArrayInputsValid = false; // its attributes are not sent: the current values are
    }
    const UINT units = std::min<UINT>(mUnitCount, kStageCount);
    gGL.Begin(mode);
    for (UINT k = 0; k < count; ++k) {
        // Indices are rebased to the locked range: with minIndex 100, index 103 reads vertex 3.
        // Without indices the vertices are taken in order.
        const UINT vertex = indices ? static_cast<uint16_t>(indices[k] - minIndex) : k;
        // Gives null for an attribute that is absent or whose stream could not be locked, and the
        // attribute is then skipped.
        auto at = [&](int which, int32_t offset) -> const uint8_t* {
            const int s = mStreamIndex[which];
            if (s < 0 || !data[s])
                return nullptr;
            return data[s] + static_cast<size_t>(vertex) * mStreams[s].stride + offset;
        };
        const int ts = mStreamIndex[kTransformed];
        const uint8_t* position = ts >= 0 ? at(kTransformed, mStreams[ts].buffer->MacLayout().transformedPosition)
                                          : nullptr;
        // The fourth float of the position. It does not go into the vertex itself but scales the
        // texture coordinates below.
        const float w = position ? ReadFloat(position + 12) : 1.0f;
        if (const int s = mStreamIndex[kNormal]; s >= 0) {
            if (const uint8_t* n = at(kNormal, mStreams[s].buffer->MacLayout().normal))
                gGL.Normal3f(ReadFloat(n), ReadFloat(n + 4), ReadFloat(n + 8));
        }
        if (const int s = mStreamIndex[kDiffuse]; s >= 0) {
            if (const uint8_t* c = at(kDiffuse, mStreams[s].buffer->MacLayout().diffuse)) {
                // The bytes lie in memory as blue, green, red, alpha. 0xFF336699 is stored as 99
                // 66 33 FF and sent as 33 66 99 FF.
                const GLubyte rgba[4] = {c[2], c[1], c[0], c[3]};
                gGL.Color4ubv(rgba);
            }
        }
        if (const int s = mStreamIndex[kSpecular]; s >= 0) {
            if (const uint8_t* c = at(kSpecular, mStreams[s].buffer->MacLayout().specular)) {
                const GLubyte rgb[3] = {c[2], c[1], c[0]};
                gGL.SecondaryColor3ubv(rgb);
            }
        }
        for (UINT u = 0; u < units; ++u) {
            const int s = mStreamIndex[kTexCoord0 + u];
            if (s < 0)
                continue;
            const VertexLayout& layout = mStreams[s].buffer->MacLayout();
            const UINT set = mTexCoordSet[u] & 7;
            if (const uint8_t* t = at(kTexCoord0 + u, layout.texCoord[set])) {
                const float tt = layout.texCoordFloats[set] >= 2 ? ReadFloat(t + 4) : 0.0f;
                // GL interpolates the coordinates and then divides by the last one, which gives
                // perspective-correct texturing although the vertex is flat. With w = 0.5, a
                // coordinate of 0.8 is sent as 0.4 and divides back to 0.8.
                gGL.MultiTexCoord4fARB(GL_TEXTURE0 + u, ReadFloat(t) * w, tt * w, 0, w);
            }
        }
        // Sent last because glVertex emits the vertex with the attributes current at that moment.
        // z is negated because the near and far planes of -1 and 1 in Build2DProjection flip its
        // sign: 0.25 goes out as -0.25 and arrives as 0.25.
        if (position)
            gGL.Vertex3f(ReadFloat(position), ReadFloat(position + 4), -ReadFloat(position + 8));
    }
    gGL.End();
    // The locked memory is read up to the last vertex, so unlocking waits until the primitive has
    // ended.
    for (UINT i = 0; i < 2; ++i) {
        if (data[i])
            mStreams[i].buffer->Unlock();
    }
}

// Drawing zero primitives succeeds and changes nothing, even with an unknown type.
HRESULT IDirect3DDevice_Mac::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT n) {
    if (n == 0)
        return D3D_OK;
    UINT count = 0;
    GLenum mode = 0;
    if (!VertexCount(type, n, &count, &mode))
        return D3DERR_INVALIDCALL;
    // Nothing outside the streams' buffers is read.
    if (!StreamsHold(start, count))
        return D3DERR_INVALIDCALL;
    if (start != mLastStartVertex) {
        // The shader arrays compare the start themselves and only move their pointers for it.
        if (!mVertexShader)
            mVertexArraysDirty = true;
        mLastStartVertex = start;
    }
    // State is synced before MacEnableArrays, which reads mShadow.lighting and mStageActive.
    SyncGLState();
    if (mVertexShader)
        MacSyncVertexProgramConstants();
    bool pretransformed = false;
    if (HRESULT result = MacEnableArrays(start, &pretransformed); result != D3D_OK)
        return result;
    // Comes after MacEnableArrays because only then is it known which kind of vertices the streams
    // hold.
    Setup2DRendering(pretransformed);
    if (!pretransformed)
        gGL.DrawArrays(mode, 0, static_cast<GLsizei>(count));
    else
        DrawImmediate(mode, start, count, nullptr, count, 0);
    return D3D_OK;
}

// Takes 16-bit indices. They are read from the index buffer's memory, both to check them and to
// draw. The buffer checks come before the zero test, so a missing index buffer is an error even
// when n is 0.
HRESULT IDirect3DDevice_Mac::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                                  UINT vertexCount, UINT startIndex, UINT n) {
    if (!mIndices || vertexCount == 0 || mIndices->MacFormat() != D3DFMT_INDEX16)
        return D3DERR_INVALIDCALL;
    if (n == 0)
        return D3D_OK;
    UINT count = 0;
    GLenum mode = 0;
    if (!VertexCount(type, n, &count, &mode))
        return D3DERR_INVALIDCALL;
    // The indices lie inside the index buffer, and every vertex they name inside the streams.
    if (static_cast<uint64_t>(startIndex) + count > mIndices->MacSize() / 2)
        return D3DERR_INVALIDCALL;
    const auto* indices = reinterpret_cast<const uint16_t*>(mIndices->MacData()) + startIndex;
    uint16_t lowest = 0xFFFF;
    uint16_t highest = 0;
    // Scans the indices actually used instead of relying on the caller's minIndex and vertexCount.
    // With a highest index of 99, the streams must hold 100 vertices from baseVertex on.
    for (UINT k = 0; k < count; ++k) {
        lowest = std::min(lowest, indices[k]);
        highest = std::max(highest, indices[k]);
    }
    if (baseVertex < 0 || !StreamsHold(baseVertex, static_cast<int64_t>(highest) + 1))
        return D3DERR_INVALIDCALL;
    // The base vertex goes into the array pointers, so the indices can be passed to GL unchanged.
    const UINT start = static_cast<UINT>(baseVertex);
    if (start != mLastStartVertex) {
        // The shader arrays compare the start themselves and only move their pointers for it.
        if (!mVertexShader)
            mVertexArraysDirty = true;
        mLastStartVertex = start;
    }
    SyncGLState();
    if (mVertexShader)
        MacSyncVertexProgramConstants();
    bool pretransformed = false;
    if (HRESULT result = MacEnableArrays(start, &pretransformed); result != D3D_OK)
        return result;
    // DrawImmediate locks just minIndex to minIndex + vertexCount - 1, so an index outside would
    // read beyond the lock. With minIndex 4 and vertexCount 8, indices 4 to 11 pass.
    if (pretransformed) {
        // Immediate mode reads only the vertices the range names.
        if (lowest < minIndex || highest >= static_cast<uint64_t>(minIndex) + vertexCount ||
            !StreamsHold(static_cast<int64_t>(start) + minIndex, vertexCount))
            return D3DERR_INVALIDCALL;
    }
    Setup2DRendering(pretransformed);
    if (!pretransformed) {
        // The indices are passed as an address in memory. With an element buffer still bound, GL
        // would take that address as an offset into it.
        if (mHasBufferObjects)
            gGL.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        if (minIndex == 0)
            gGL.DrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, indices);
        else
            gGL.DrawRangeElements(mode, minIndex, minIndex + vertexCount, static_cast<GLsizei>(count),
                                  GL_UNSIGNED_SHORT, indices);
    } else {
        DrawImmediate(mode, start + minIndex, vertexCount, indices, count, minIndex);
    }
    return D3D_OK;
}

// Provides the vertex buffer the UP draws share, resizing the present one if it can and replacing
// it if not. The old buffer is released only after the new one has been created, so a failure
// leaves it in place. The device keeps the reference; the caller just borrows the pointer.
HRESULT IDirect3DDevice_Mac::UPVertexBuffer(UINT size, IDirect3DVertexBuffer_Mac** out) {
    if (!mUPVertices || !mUPVertices->MacResize(size)) {
        auto* made = new IDirect3DVertexBuffer_Mac;
        made->AddRef();
        if (HRESULT result = made->Create(nullptr, size, 0, 0, D3DPOOL_DEFAULT); result != D3D_OK) {
            made->Release();
            return result;
        }
        if (mUPVertices)
            mUPVertices->Release();
        mUPVertices = made;
    }
    *out = mUPVertices;
    return D3D_OK;
}

// Works like UPVertexBuffer, with `size` in bytes and the format fixed at 16-bit indices.
HRESULT IDirect3DDevice_Mac::UPIndexBuffer(UINT size, IDirect3DIndexBuffer_Mac** out) {
    if (!mUPIndices || !mUPIndices->MacResize(size)) {
        auto* made = new IDirect3DIndexBuffer_Mac;
        made->AddRef();
        const HRESULT result = made->Create(nullptr, size, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
        if (result != D3D_OK) {
            made->Release();
            return result;
        }
        if (mUPIndices)
            mUPIndices->Release();
        mUPIndices = made;
    }
    *out = mUPIndices;
    return D3D_OK;
}

// Puts a buffer on stream 0 at offset 0, or clears the stream when given null. The new reference
// is taken before the old one is dropped, so passing the buffer already bound there does not
// destroy it.
void IDirect3DDevice_Mac::SetUPStream(IDirect3DVertexBuffer_Mac* buffer, UINT stride) {
    Stream& s = mStreams[0];
    if (buffer)
        buffer->AddRef();
    if (s.buffer)
        s.buffer->Release();
    s = Stream{buffer, 0, stride};
}

// Draws from the caller's memory by way of stream 0. Once the arguments are accepted, stream 0
// ends up empty whether or not the draw succeeds, so the program has to set its own stream again.
HRESULT IDirect3DDevice_Mac::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT n, const void* data, UINT stride) {
    UINT count = 0;
    GLenum mode = 0;
    if (!VertexCount(type, n, &count, &mode) || !data)
        return D3DERR_INVALIDCALL;
    IDirect3DVertexBuffer_Mac* buffer = nullptr;
    HRESULT result = UPVertexBuffer(stride * count, &buffer);
    if (result == D3D_OK) {
        void* locked = nullptr;
        result = buffer->Lock(0, 0, &locked, 0);
        if (result == D3D_OK) {
            std::memcpy(locked, data, static_cast<size_t>(stride) * count);
            // Unlocked before the draw, which reads the buffer.
            buffer->Unlock();
            SetUPStream(buffer, stride);
            result = DrawPrimitive(type, 0, n);
        }
    }
    SetUPStream(nullptr, 0);
    return result;
}

// The indexed form. It replaces both stream 0 and the index buffer, and leaves both cleared after
// success or failure once the arguments pass.
HRESULT IDirect3DDevice_Mac::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT n,
                                                    const void* indexData, D3DFORMAT format, const void* vertices,
                                                    UINT stride) {
    UINT count = 0;
    GLenum mode = 0;
    if (format != D3DFMT_INDEX16 || !VertexCount(type, n, &count, &mode) || !indexData || !vertices)
        return D3DERR_INVALIDCALL;
    IDirect3DVertexBuffer_Mac* buffer = nullptr;
    IDirect3DIndexBuffer_Mac* indices = nullptr;
    // Room is made for the vertices below minIndex too, so the copied ones keep their numbers and
    // the indices need no change.
    HRESULT result = UPVertexBuffer(stride * (minIndex + vertexCount), &buffer);
    if (result == D3D_OK)
        result = UPIndexBuffer(2 * count, &indices);
    if (result == D3D_OK) {
        void* locked = nullptr;
        buffer->Lock(0, 0, &locked, 0);
        // Just the named range is copied, to the same place it had in the source. With stride 24,
        // minIndex 10 and vertexCount 4, the buffer is 336 bytes and 96 bytes are copied at offset
        // 240.
        const size_t skip = static_cast<size_t>(stride) * minIndex;
        std::memcpy(static_cast<uint8_t*>(locked) + skip, static_cast<const uint8_t*>(vertices) + skip,
                    static_cast<size_t>(stride) * vertexCount);
        buffer->Unlock();
        indices->Lock(0, 0, &locked, 0);
        std::memcpy(locked, indexData, 2 * static_cast<size_t>(count));
        indices->Unlock();
        // DrawIndexedPrimitive works from mIndices, so the temporary buffer has to be set there
        // before the call.
        result = SetIndices(indices);
        if (result == D3D_OK) {
            SetUPStream(buffer, stride);
            result = DrawIndexedPrimitive(type, 0, minIndex, vertexCount, 0, n);
        }
    }
    SetIndices(nullptr);
    SetUPStream(nullptr, 0);
    return result;
}
