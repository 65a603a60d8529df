/*
 * Creates shader objects, makes one vertex and one pixel shader current through GL's assembly
 * programs, and keeps the constants and vertex attribute arrays they read in step with GL. A
 * current shader is held by reference. Vertex constants are stored and noted as dirty ranges,
 * which reach GL when MacSyncVertexProgramConstants runs, so it has to run before a draw that
 * needs them; pixel constants go to GL as they are set. MacEnableShaderArrays compares its inputs
 * with those of its last set-up and skips what has not changed, until MacDisableShaderArrays makes
 * it start afresh.
 */
#include <algorithm>
#include <cstring>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DShader.h"

// Shader creation and setting, the shader constants and the vertex-shader attribute arrays.

using d3demu::gGL;

namespace {

// MacAddDirtyRange's merge on the device's list of changed constants, which keeps its room from
// draw to draw: ranges that overlap or touch [first, end) are taken into it, and it goes first.
void AddConstantRange(std::vector<std::pair<uint32_t, uint32_t>>& ranges, uint32_t first, uint32_t end) {
    // A pass that took a range in is followed by another, so the loop ends once nothing touches
    // the grown range. With [0, 4) and [10, 12) in the list, adding [4, 10) takes in [0, 4),
    // giving [0, 10), then [10, 12), and leaves the single range [0, 12).
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = ranges.begin(); it != ranges.end();) {
            if (it->second >= first && it->first <= end) {
                first = std::min(first, it->first);
                end = std::max(end, it->second);
                it = ranges.erase(it);
                merged = true;
            } else {
                ++it;
            }
        }
    }
    ranges.insert(ranges.begin(), {first, end});
}

} // namespace

HRESULT IDirect3DDevice_Mac::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) {
    if (!function || !out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* shader = new IDirect3DVertexShader_Mac;
    // This reference becomes the caller's on success. When Create fails it is given back by
    // Release and the caller's pointer stays null.
    shader->AddRef();
    if (HRESULT result = shader->Create(this, function); result != D3D_OK) {
        shader->Release();
        return result;
    }
    *out = shader;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) {
    if (!function || !out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* shader = new IDirect3DPixelShader_Mac;
    shader->AddRef();
    if (HRESULT result = shader->Create(this, function); result != D3D_OK) {
        shader->Release();
        return result;
    }
    *out = shader;
    return D3D_OK;
}

// Binds again what the current shader pointers say, or program 0 when none is set, for use after
// other code has bound a program of its own to the target.
void IDirect3DDevice_Mac::MacRestoreProgramBinding(GLenum target) {
    if (target == GL_VERTEX_PROGRAM_ARB)
        gGL.BindProgramARB(target, mVertexShader ? mVertexShader->MacProgram() : 0);
    else
        gGL.BindProgramARB(target, mPixelShader ? mPixelShader->MacProgram() : 0);
}

HRESULT IDirect3DDevice_Mac::SetVertexShader(IDirect3DVertexShader9* shader) {
    // The cast gives null both for a null shader, which is allowed and selects fixed-function
    // processing, and for an object of another class, which the next test refuses.
    auto* own = dynamic_cast<IDirect3DVertexShader_Mac*>(shader);
    if (shader && !own)
        return D3DERR_INVALIDCALL;
    if (!own) {
        if (mVertexProgramEnabled) {
            gGL.Disable(GL_VERTEX_PROGRAM_ARB);
            mVertexProgramEnabled = false;
        }
    } else {
        // Another shader may read other inputs through other attributes, so the arrays have to be
        // set up again.
        if (own != mVertexShader)
            mVertexArraysDirty = true;
        // A software shader runs without a GL vertex program, so for it the program switch goes
        // off although mVertexShader is set.
        if (!own->MacSoftware()) {
            if (!mVertexProgramEnabled) {
                gGL.Enable(GL_VERTEX_PROGRAM_ARB);
                mVertexProgramEnabled = true;
            }
            // After a null shader the program is bound even if GL still holds it, because nothing
            // here remembers the binding across that gap.
            if (!mVertexShader || mVertexShader->MacProgram() != own->MacProgram())
                gGL.BindProgramARB(GL_VERTEX_PROGRAM_ARB, own->MacProgram());
        } else if (mVertexProgramEnabled) {
            gGL.Disable(GL_VERTEX_PROGRAM_ARB);
            mVertexProgramEnabled = false;
        }
        // Taken before the old shader is released: setting the current shader again could
        // otherwise drop its last reference.
        own->AddRef();
    }
    if (mVertexShader)
        mVertexShader->Release();
    mVertexShader = own;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetVertexShader(IDirect3DVertexShader9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = mVertexShader;
    // The caller gets a reference of its own and has to release it.
    if (mVertexShader)
        mVertexShader->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetPixelShader(IDirect3DPixelShader9* shader) {
    auto* own = dynamic_cast<IDirect3DPixelShader_Mac*>(shader);
    if (shader && !own)
        return D3DERR_INVALIDCALL;
    if (own) {
        gGL.Enable(GL_FRAGMENT_PROGRAM_ARB);
        if (!mPixelShader || mPixelShader->MacProgram() != own->MacProgram())
            gGL.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, own->MacProgram());
        own->AddRef();
    } else {
        gGL.Disable(GL_FRAGMENT_PROGRAM_ARB);
    }
    if (mPixelShader)
        mPixelShader->Release();
    mPixelShader = own;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetPixelShader(IDirect3DPixelShader9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = mPixelShader;
    if (mPixelShader)
        mPixelShader->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetVertexShaderConstantF(UINT first, const float* data, UINT count) {
    if (!data && count > 0)
        return D3DERR_INVALIDCALL;
    if (first >= kShaderConstantCount)
        return D3D_OK;
    // The test above keeps the subtraction from wrapping. The clamp drops constants past the end
    // of the array and keeps first + count from overflowing below.
    count = std::min(count, kShaderConstantCount - first);
    std::memcpy(mVertexConstants[first], data, static_cast<size_t>(count) * sizeof mVertexConstants[0]);
    // Constants past the ones GL has are kept (the software path reads them) but never sent.
    const UINT end = std::min(first + count, mMaxVertexShaderConstants);
    // If GL had 96 constants and the array more, setting 4 from 94 would store all four and mark
    // [94, 96). From 96 on, end is not above first and nothing is marked.
    if (end > first)
        AddConstantRange(mDirtyConstants, first, end);
    return D3D_OK;
}

// Marks one constant as dirty without copying a value, so the caller has to have stored it in
// mVertexConstants. The test also keeps index + 1 from wrapping.
void IDirect3DDevice_Mac::MacVertexConstantWritten(UINT index) {
    if (index < mMaxVertexShaderConstants)
        AddConstantRange(mDirtyConstants, index, index + 1);
}

// Environment parameters belong to the program target and not to one program, so values sent here
// stay in force when another shader is bound. A constant set several times between two calls is
// sent once, with its last value, since merged ranges do not overlap.
void IDirect3DDevice_Mac::MacSyncVertexProgramConstants() {
    for (const auto& [first, end] : mDirtyConstants) {
        for (uint32_t i = first; i < end; ++i)
            gGL.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, i, mVertexConstants[i]);
    }
    mDirtyConstants.clear();
}

HRESULT IDirect3DDevice_Mac::SetPixelShaderConstantF(UINT first, const float* data, UINT count) {
    if (!data && count > 0)
        return D3DERR_INVALIDCALL;
    // first is tested before the subtraction so that it cannot wrap; constants past the array are
    // dropped without an error.
    for (UINT i = 0; i < count && first < kShaderConstantCount && i < kShaderConstantCount - first; ++i) {
        const float* value = data + 4 * static_cast<size_t>(i);
        float* stored = mPixelConstants[first + i];
        // Bytes are compared, not numbers: a repeated value costs no GL call, while 0.0 and -0.0
        // count as different.
        if (std::memcmp(stored, value, sizeof mPixelConstants[0]) != 0) {
            std::memcpy(stored, value, sizeof mPixelConstants[0]);
            gGL.ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, first + i, stored);
        }
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetPixelShaderConstantF(UINT first, float* data, UINT count) {
    if (!data && count > 0)
        return D3DERR_INVALIDCALL;
    if (first >= kShaderConstantCount)
        return D3D_OK;
    count = std::min(count, kShaderConstantCount - first);
    std::memcpy(data, mPixelConstants[first], static_cast<size_t>(count) * sizeof mPixelConstants[0]);
    return D3D_OK;
}

void IDirect3DDevice_Mac::MacDisableShaderArrays() {
    // The loop stops as soon as the mask is empty. With attributes 0 and 3 on (mask 0x9) it runs
    // for 0 to 3 and makes two GL calls.
    for (GLuint attribute = 0; mEnabledAttributes != 0; ++attribute) {
        if (mEnabledAttributes & (1u << attribute)) {
            gGL.DisableVertexAttribArrayARB(attribute);
            mEnabledAttributes = static_cast<uint16_t>(mEnabledAttributes & ~(1u << attribute));
        }
    }
    // Without this, a later MacEnableShaderArrays with unchanged inputs would return early and
    // leave the attributes off.
    mShaderArraysSet = false;
}

// Points the attribute arrays at the bound streams, starting at vertex v. Setting them up needs a
// current vertex shader and a bound buffer that has a declaration, as both are dereferenced. The
// layout comes from the buffers, not from mVertexDeclaration; if both streams have one, that of
// stream 1 is used.
void IDirect3DDevice_Mac::MacEnableShaderArrays(UINT v) {
    // What the arrays come from; the same inputs leave the arrays GL holds.
    ShaderArrayInputs inputs;
    // The structures are compared with memcmp, so their padding bytes need a known value too.
    std::memset(static_cast<void*>(&inputs), 0, sizeof inputs);
    IDirect3DVertexDeclaration_Mac* layout = nullptr;
    for (UINT i = 0; i < 2; ++i) {
        const Stream& s = mStreams[i];
        inputs.streams[i] = s;
        if (!s.buffer)
            continue;
        inputs.objects[i] = s.buffer->MacBufferObject();
        inputs.data[i] = s.buffer->MacData();
        if (s.buffer->MacDeclaration())
            layout = s.buffer->MacDeclaration();
    }
    inputs.start = v;
    inputs.declaration = layout;
    inputs.shader = mVertexShader;
    if (mShaderArraysSet && std::memcmp(&inputs, &mShaderArrayInputs, sizeof inputs) == 0)
        return;
    // Only the start vertex moved (a dynamic buffer filled draw after draw): the same attributes stay
    // on and only their pointers follow it.
    ShaderArrayInputs moved;
    // These are the last inputs with the start replaced. If they equal the new ones, nothing but
    // the start differs.
    std::memcpy(static_cast<void*>(&moved), &mShaderArrayInputs, sizeof moved);
    moved.start = v;
    const bool pointersOnly = mShaderArraysSet && std::memcmp(&inputs, &moved, sizeof inputs) == 0;
    mShaderArraysSet = true;
    std::memcpy(static_cast<void*>(&mShaderArrayInputs), &inputs, sizeof inputs);
    // The fixed-function arrays are set up afresh after these (the position array may change here).
    mArrayInputsValid = false;

    uint16_t used = 0;
    // The buffer bound on entry is not known here, so the first element binds its own whatever its
    // number, 0 included.
    bool bound = false;
    GLuint boundObject = 0;
    for (const D3DVERTEXELEMENT9& element : layout->MacElements()) {
        // Stream 0xFF marks the end of a Direct3D declaration.
        if (element.Stream == 0xFF)
            break;
        if (element.Stream > 1 || !mStreams[element.Stream].buffer)
            continue;
        GLint size = 0;
        GLenum type = GL_FLOAT;
        GLboolean normalized = GL_FALSE;
        switch (element.Type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_FLOAT3:
        case D3DDECLTYPE_FLOAT4:
            // The four float types have consecutive values starting at FLOAT1, so FLOAT3 gives 2 -
            // 0 + 1 = 3 components.
            size = element.Type - D3DDECLTYPE_FLOAT1 + 1;
            break;
        case D3DDECLTYPE_D3DCOLOR:
            // The word 0xAARRGGBB, stored blue first, reaches the program as (red, green, blue, alpha).
            size = GL_BGRA, type = GL_UNSIGNED_BYTE, normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_UBYTE4N:
            size = 4, type = GL_UNSIGNED_BYTE, normalized = GL_TRUE;
            break;
        // Without normalizing, a byte of 200 reaches the program as 200.0; UBYTE4N makes it 200 /
        // 255, about 0.78.
        case D3DDECLTYPE_UBYTE4:
            size = 4, type = GL_UNSIGNED_BYTE;
            break;
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT4:
            size = element.Type == D3DDECLTYPE_SHORT2 ? 2 : 4, type = GL_SHORT;
            break;
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_SHORT4N:
            size = element.Type == D3DDECLTYPE_SHORT2N ? 2 : 4, type = GL_SHORT, normalized = GL_TRUE;
            break;
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_USHORT4N:
            size = element.Type == D3DDECLTYPE_USHORT2N ? 2 : 4, type = GL_UNSIGNED_SHORT, normalized = GL_TRUE;
            break;
        default:
            continue;
        }
        const ShaderAttribBinding* binding = MacFindShaderBinding(mVertexShader->MacInputs(), element.Usage,
                                                                  element.UsageIndex);
        // An element with no matching shader input takes no attribute.
        if (!binding)
            continue;
        const Stream& s = mStreams[element.Stream];
        // The stream's offset applies to buffer objects as to memory, as in the fixed-function arrays.
        const size_t at = static_cast<size_t>(v) * s.stride + s.offset + element.Offset;
        const GLuint object = s.buffer->MacBufferObject();
        // With a buffer object bound, GL reads the pointer as a byte offset into it; with object 0
        // it is a real address. For start vertex 10, stride 32, stream offset 64 and element
        // offset 12, at is 320 + 64 + 12 = 396.
        const uint8_t* address = object ? reinterpret_cast<const uint8_t*>(at) : s.buffer->MacData() + at;
        // Elements of one buffer share one bind.
        if (mHasBufferObjects && (!bound || object != boundObject))
            gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, object);
        bound = true;
        boundObject = object;
        // GL records the buffer bound at this moment together with the pointer, so the bind has to
        // come first.
        gGL.VertexAttribPointerARB(binding->attribute, size, type, normalized, static_cast<GLsizei>(s.stride),
                                   address);
        if (binding->attribute == 0 && s.buffer->MacAttribute0()) {
            gGL.EnableClientState(GL_VERTEX_ARRAY);
            gGL.VertexPointer(size == GL_BGRA ? 4 : size, type, static_cast<GLsizei>(s.stride), address);
        }
        used = static_cast<uint16_t>(used | (1u << binding->attribute));
    }
    if (pointersOnly && used == mEnabledAttributes)
        return;
    // Unused attributes are switched off as well, since an array left on from an earlier draw
    // would still be read by GL.
    for (GLuint attribute = 0; attribute < kShaderAttributeCount; ++attribute) {
        if (used & (1u << attribute))
            gGL.EnableVertexAttribArrayARB(attribute);
        else
            gGL.DisableVertexAttribArrayARB(attribute);
    }
    mEnabledAttributes = used;
}
