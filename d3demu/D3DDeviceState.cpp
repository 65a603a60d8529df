/*
 * Holds the fixed-function state of the device: stage and sampler states, textures, matrices,
 * viewport, scissor, material and lights. The setters keep the Direct3D values, which the getters
 * read back, and then either pass them to GL at once, as for matrices and the viewport, or leave
 * them stored until the state is brought up to date for drawing, as for sampler states. While a
 * state block is being recorded, the texture, stage and sampler setters hand their call to the
 * recorder and change nothing on the device. Rectangles are turned over on the way to GL, which
 * counts rows from the bottom.
 */
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DStateBlock.h"

#include <cstring>

using d3demu::gGL;

namespace {

// Direct3D 9 numbers its samplers in two runs, 0 to 15 and 256 to 260. This test has to come
// before SamplerSlot, which passes numbers from 16 to 255 through unchanged and would give an
// index past the pixel samplers.
bool ValidSampler(DWORD sampler) { return sampler < 16 || (sampler >= 256 && sampler <= 260); }
DWORD SamplerSlot(DWORD sampler) { return sampler >= 256 ? sampler - 256 : sampler; }

const float kBlack[4] = {0, 0, 0, 0};

} // namespace

void ColorWordToFloats(DWORD color, float out[4]) {
    out[0] = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    out[3] = static_cast<float>(color & 0xFF) / 255.0f;
}

// The height that Y coordinates are turned over against: that of the render target if one is set,
// otherwise that of the back buffer.
UINT IDirect3DDevice_Mac::TargetHeight() const {
    return mRenderTarget ? mRenderTarget->MacRenderHeight() : mPresent.BackBufferHeight;
}

HRESULT IDirect3DDevice_Mac::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kStageCount)
        return D3DERR_INVALIDCALL;
    if (mRecordingStateBlock) {
        StateBlock_RecordSetTextureStageState(stage, type, value);
        return D3D_OK;
    }
    // A type past the table is accepted and ignored here, whereas GetTextureStageState refuses it.
    if (type >= kStageStateWords)
        return D3D_OK;
    const bool changed = mStageStates[stage][type] != value;
    mStageStates[stage][type] = value;
    // These two types decide how texture coordinates are made and transformed, so a change is
    // acted on at once. The others wait in mStageStates, from which SyncGLState sets up the
    // combiners.
    if (changed && stage < mUnitCount && (type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS))
        HandleTextureTransform(stage);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (stage >= kStageCount || type >= kStageStateWords || !value)
        return D3DERR_INVALIDCALL;
    *value = mStageStates[stage][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (!ValidSampler(sampler))
        return D3DERR_INVALIDCALL;
    if (mRecordingStateBlock) {
        StateBlock_RecordSetSamplerState(sampler, type, value);
        return D3D_OK;
    }
    // No GL call is needed, as SyncGLState reads these words when it sets up the unit.
    if (type < kSamplerStateWords)
        mSamplerStates[SamplerSlot(sampler)][type] = value;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!ValidSampler(sampler) || type >= kSamplerStateWords || !value)
        return D3DERR_INVALIDCALL;
    *value = mSamplerStates[SamplerSlot(sampler)][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (!ValidSampler(stage))
        return D3DERR_INVALIDCALL;
    if (mRecordingStateBlock) {
        StateBlock_RecordSetTexture(stage, texture);
        return D3D_OK;
    }
    const DWORD slot = SamplerSlot(stage);
    auto* own = dynamic_cast<IDirect3DBaseTexture_Mac*>(texture);
    // The new texture gains its reference before the old one loses its own, so setting the same
    // texture again cannot destroy it in between.
    if (own)
        own->AddRef();
    if (mTextures[slot])
        mTextures[slot]->Release();
    mTextures[slot] = own;
    // The test is on stage and not on slot: sampler 257 has slot 1, yet it must not be bound to
    // texture unit 1.
    if (own && stage < 16 && stage < mUnitCount) {
        MacSelectTextureUnit(stage);
        own->Bind();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
    if (!ValidSampler(stage) || !out)
        return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture_Mac* texture = mTextures[SamplerSlot(stage)];
    *out = texture ? texture->MacInterface() : nullptr;
    return D3D_OK;
}

// Needs GL_MODELVIEW as the current matrix mode. Direct3D's row-vector matrices have the same
// memory layout as GL's column-vector ones, so they load without transposing. Multiplying world
// onto view makes GL apply the world matrix to a vertex first.
void IDirect3DDevice_Mac::LoadModelview() {
    gGL.LoadMatrixf(&mView.m[0][0]);
    gGL.MultMatrixf(&mWorld.m[0][0]);
}

HRESULT IDirect3DDevice_Mac::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    if (!matrix)
        return D3DERR_INVALIDCALL;
    // During 2D rendering the 3D matrix lies one level down on the GL stack, under the 2D one. The
    // 2D matrix is popped, the new one loaded in its place and the 2D matrix pushed again; loading
    // straight onto the top would spoil the 2D drawing and leave the old 3D matrix to come back
    // later.
    const bool twoD = is2DRendering();
    if (type == D3DTS_WORLD || type == D3DTS_VIEW) {
        (type == D3DTS_WORLD ? mWorld : mView) = *matrix;
        gGL.MatrixMode(GL_MODELVIEW);
        if (twoD)
            gGL.PopMatrix();
        LoadModelview();
        if (twoD) {
            gGL.PushMatrix();
            gGL.LoadIdentity();
        }
    } else if (type == D3DTS_PROJECTION) {
        mProjection = *matrix;
        gGL.MatrixMode(GL_PROJECTION);
        if (twoD)
            gGL.PopMatrix();
        gGL.LoadMatrixf(&mProjection.m[0][0]);
        if (twoD) {
            gGL.PushMatrix();
            gGL.LoadMatrixf(m2DProjection);
        }
    } else if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) {
        const UINT stage = type - D3DTS_TEXTURE0;
        // Setting an equal matrix again spares the work of HandleTextureTransform.
        const bool changed = std::memcmp(&mTextureMatrices[stage], matrix, sizeof *matrix) != 0;
        mTextureMatrices[stage] = *matrix;
        if (changed && stage < mUnitCount)
            HandleTextureTransform(stage);
    } else if (type >= D3DTS_WORLD1 && type <= D3DTS_WORLD31) {
        // Stored at its distance from D3DTS_WORLD, so D3DTS_WORLD1 goes to index 1. Matrix 0 is
        // kept in mWorld by the first branch.
        mWorldMatrices[type - D3DTS_WORLD] = *matrix;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
    if (!matrix)
        return D3DERR_INVALIDCALL;
    if (type == D3DTS_WORLD)
        *matrix = mWorld;
    else if (type == D3DTS_VIEW)
        *matrix = mView;
    else if (type == D3DTS_PROJECTION)
        *matrix = mProjection;
    return D3D_OK;
}

// Direct3D 9 puts pixel centres on integer screen coordinates, OpenGL half a pixel further right and
// down (up from OpenGL's bottom edge). The OpenGL viewport moves by a little less than that half pixel,
// so that transformed and pretransformed vertices cover the pixels Direct3D would: a quad from 9.5 to
// 19.5 covers pixels 10 to 19, and an edge exactly on a pixel centre takes the pixel when it is a left
// or top edge, whichever way OpenGL breaks its own ties (it counts rows from the bottom).
constexpr GLfloat kPixelCentreOffset = 63.0f / 128.0f;

// The indexed call is used because it takes fractions, which glViewport does not. With x = 0, a
// left edge at Direct3D x 10 lands at 10.492, just left of GL's pixel centre 10.5, so pixel 10 is
// covered. Y is reduced instead, as it grows upwards in GL.
void IDirect3DDevice_Mac::ApplyGLViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    gGL.ViewportIndexedf(0, static_cast<GLfloat>(x) + kPixelCentreOffset,
                         static_cast<GLfloat>(y) - kPixelCentreOffset,
                         static_cast<GLfloat>(width), static_cast<GLfloat>(height));
}

HRESULT IDirect3DDevice_Mac::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport)
        return D3DERR_INVALIDCALL;
    mViewport = *viewport;
    const GLint height = static_cast<GLint>(TargetHeight());
    // GL wants the bottom edge. On a target 480 high, a viewport with Y 100 and height 200 starts
    // at 480 - 300 = 180. The result holds for the target height at the time of the call.
    ApplyGLViewport(static_cast<GLint>(viewport->X), height - static_cast<GLint>(viewport->Y + viewport->Height),
                    static_cast<GLsizei>(viewport->Width), static_cast<GLsizei>(viewport->Height));
    gGL.DepthRange(viewport->MinZ, viewport->MaxZ);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = mViewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetScissorRect(const RECT* rect) {
    if (!rect)
        return D3DERR_INVALIDCALL;
    mScissor = *rect;
    const GLint height = static_cast<GLint>(TargetHeight());
    // Turned over like the viewport, but without the pixel-centre shift, since a scissor box is
    // made of whole pixels.
    gGL.Scissor(rect->left, height - rect->bottom, rect->right - rect->left, rect->bottom - rect->top);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetScissorRect(RECT* rect) {
    if (!rect)
        return D3DERR_INVALIDCALL;
    *rect = mScissor;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetMaterial(const D3DMATERIAL9* material) {
    if (!material)
        return D3DERR_INVALIDCALL;
    mMaterial = *material;
    gGL.Materialfv(GL_FRONT, GL_DIFFUSE, &mMaterial.Diffuse.r);
    gGL.Materialfv(GL_FRONT, GL_AMBIENT, &mMaterial.Ambient.r);
    gGL.Materialfv(GL_FRONT, GL_EMISSION, &mMaterial.Emissive.r);
    // A shininess of 0 makes GL's specular factor 1 for lit vertices, whatever the angle, so the
    // specular colour must be black when there is no usable power. mMaterial keeps the caller's
    // values, and because mShadow.specular is read here, switching it changes GL's material only
    // when the material is sent again.
    if (mShadow.specular && mMaterial.Power > 0.0f) {
        gGL.Materialfv(GL_FRONT, GL_SPECULAR, &mMaterial.Specular.r);
        gGL.Materialf(GL_FRONT, GL_SHININESS, mMaterial.Power);
    } else {
        gGL.Materialfv(GL_FRONT, GL_SPECULAR, kBlack);
        gGL.Materialf(GL_FRONT, GL_SHININESS, 0.0f);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetMaterial(D3DMATERIAL9* material) {
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = mMaterial;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (index >= kLightCount || !light)
        return D3DERR_INVALIDCALL;
    mLights[index] = *light;
    // A light that is on gets its new settings at once. For one that is off, the remembered GL
    // slot is forgotten, because LightEnable's quick way back into that slot sends no settings and
    // would light the scene with the old ones.
    if (mLightSlot[index] >= 0)
        MacApplyLightSettings(index);
    else
        mLightSlot[index] = kLightNeverPlaced;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetLight(DWORD index, D3DLIGHT9* light) {
    // Type 0 is no Direct3D light type and marks an entry that has not been set.
    if (index >= kLightCount || !light || mLights[index].Type == 0)
        return D3DERR_INVALIDCALL;
    *light = mLights[index];
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::LightEnable(DWORD index, BOOL enable) {
    if (index >= kLightCount)
        return D3DERR_INVALIDCALL;
    // A value of 0 or more is the GL slot the light is on in, and the complement of a slot means
    // it is off but was last there. mGLLights holds the reverse, from slot to light, in the same
    // form. Light 5 on in slot 2 gives mLightSlot[5] = 2 and mGLLights[2] = 5; switched off, they
    // become -3 and -6.
    int32_t& s = mLightSlot[index];
    const int32_t light = static_cast<int32_t>(index);
    if (!enable) {
        if (s >= 0) {
            gGL.Disable(GL_LIGHT0 + static_cast<GLenum>(s));
            mGLLights[s] = ~mGLLights[s];
            s = ~s;
        }
        return D3D_OK;
    }
    if (mLights[index].Type == 0)
        return D3DERR_INVALIDCALL;
    const int32_t slots = static_cast<int32_t>(std::min<UINT>(mMaxLights, kGLLightSlots));
    if (s != kLightNeverPlaced) {
        if (s >= 0 && s < kGLLightSlots && mGLLights[s] == light)
            return D3D_OK;
        // The slot still remembers this light, so GL has its settings and switching it on is
        // enough.
        if (s < 0 && ~s < slots && mGLLights[~s] == ~light) {
            mGLLights[~s] = light;
            s = ~s;
            gGL.Enable(GL_LIGHT0 + static_cast<GLenum>(s));
            return D3D_OK;
        }
    }
    // Takes the first slot that is free or already has this light. A negative entry counts as free
    // even if it remembers a light that is off.
    for (int32_t slot = 0; slot < slots; ++slot) {
        if (mGLLights[slot] == light || mGLLights[slot] < 0) {
            // A light that last held the slot and was disabled loses it now.
            if (mGLLights[slot] < 0 && mGLLights[slot] != kLightNeverPlaced) {
                const int32_t previous = ~mGLLights[slot];
                // The previous light may have moved on since: if it is now in slot 0, an old trace
                // of it in slot 2 must not wipe its current place.
                if (previous >= 0 && previous < kLightCount && mLightSlot[previous] == ~slot)
                    mLightSlot[previous] = kLightNeverPlaced;
            }
            mGLLights[slot] = light;
            // The slot is stored before MacApplyLightSettings, which is given just the light's
            // index.
            s = slot;
            MacApplyLightSettings(index);
            gGL.Enable(GL_LIGHT0 + static_cast<GLenum>(slot));
            return D3D_OK;
        }
    }
    // Each slot GL offers has a light that is on.
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice_Mac::GetLightEnable(DWORD index, BOOL* enable) {
    if (index >= kLightCount || !enable)
        return D3DERR_INVALIDCALL;
    *enable = mLightSlot[index] >= 0 ? 1 : 0;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetClipPlane(DWORD, const float* plane) {
    if (!plane)
        return D3DERR_INVALIDCALL;
    mClipPlane = plane[0];
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetClipPlane(DWORD, float* plane) {
    if (!plane)
        return D3DERR_INVALIDCALL;
    plane[0] = mClipPlane;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetSoftwareVertexProcessing(BOOL software) {
    mSoftwareVertexProcessing = software != 0;
    return D3D_OK;
}
BOOL IDirect3DDevice_Mac::GetSoftwareVertexProcessing() { return mSoftwareVertexProcessing; }
// N-patches are not offered: a segment count of 1.0 or more, which would turn them on, is refused.
HRESULT IDirect3DDevice_Mac::SetNPatchMode(float segments) { return segments >= 1.0f ? D3DERR_INVALIDCALL : D3D_OK; }
float IDirect3DDevice_Mac::GetNPatchMode() { return 0.0f; }

// A vertex format and a declaration exclude each other. A nonzero format drops the declaration, as
// VerticesPretransformed would otherwise go on asking the declaration first; SetVertexDeclaration
// clears the format in turn. A format of 0 leaves the declaration in place.
HRESULT IDirect3DDevice_Mac::SetFVF(DWORD fvf) {
    if (fvf != 0 && mVertexDeclaration)
        SetVertexDeclaration(nullptr);
    mFVF = fvf;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetFVF(DWORD* fvf) {
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = mFVF;
    return D3D_OK;
}
