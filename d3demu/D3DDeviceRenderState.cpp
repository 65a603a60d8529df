/*
 * Turns Direct3D render states into fixed-function GL calls as they are set. SetRenderState keeps
 * the raw word in mRenderStates and, for many states, a translated value in mShadow; the shadow
 * matters most where one GL call needs several Direct3D states, as with blending, alpha test and
 * stencil. ApplyColorMaterial works from the raw words, while GetRenderState translates the shadow
 * back and never asks GL. While a state block is being recorded, a new state goes to the block
 * alone.
 */
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DStateBlock.h"

#include <bit>

using d3demu::gGL;

namespace {

bool MapBlend(DWORD value, GLenum& factor) {
    static constexpr GLenum kFactors[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
                                          GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                          GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
    // Direct3D counts blend factors from 1, hence the minus one: 5, D3DBLEND_SRCALPHA, picks
    // kFactors[4], GL_SRC_ALPHA. Outside 1 to 11 the factor isn't written, so the caller's earlier
    // one stays in force.
    if (value < 1 || value > 11)
        return false;
    factor = kFactors[value - 1];
    return true;
}

// The wrapping operations wrap, as the stencil capabilities promise.
bool MapStencilOp(DWORD value, GLenum& op) {
    static constexpr GLenum kOps[] = {GL_KEEP,   GL_ZERO,      GL_REPLACE,   GL_INCR,
                                      GL_DECR,   GL_INVERT,    GL_INCR_WRAP, GL_DECR_WRAP};
    // The same one-based lookup: 4 gives GL_INCR, which stops at the maximum, and 7 gives
    // GL_INCR_WRAP, which goes round to zero. A value outside 1 to 8 leaves op unchanged.
    if (value < 1 || value > 8)
        return false;
    op = kOps[value - 1];
    return true;
}

void SetCap(GLenum cap, bool on) {
    if (on)
        gGL.Enable(cap);
    else
        gGL.Disable(cap);
}

const float kBlack[4] = {0, 0, 0, 0};

} // namespace

// GL tracks the vertex colour with a single mode, so the first match wins: ambient with diffuse,
// then diffuse, ambient, emissive and specular. If both diffuse and specular ask for
// D3DMCS_COLOR1, the mode is GL_DIFFUSE and specular isn't tracked. All five states are read
// afresh on each call, so the order in which they are set doesn't matter. A state never set counts
// as 0.
void IDirect3DDevice_Mac::ApplyColorMaterial() {
    auto state = [this](DWORD type) {
        const auto found = mRenderStates.find(type);
        return found == mRenderStates.end() ? 0u : found->second;
    };
    GLenum mode = 0;
    if (state(D3DRS_COLORVERTEX) != 0) {
        if (state(D3DRS_DIFFUSEMATERIALSOURCE) == D3DMCS_COLOR1 && state(D3DRS_AMBIENTMATERIALSOURCE) == D3DMCS_COLOR1)
            mode = GL_AMBIENT_AND_DIFFUSE;
        else if (state(D3DRS_DIFFUSEMATERIALSOURCE) == D3DMCS_COLOR1)
            mode = GL_DIFFUSE;
        else if (state(D3DRS_AMBIENTMATERIALSOURCE) == D3DMCS_COLOR1)
            mode = GL_AMBIENT;
        else if (state(D3DRS_EMISSIVEMATERIALSOURCE) == D3DMCS_COLOR1)
            mode = GL_EMISSION;
        else if (state(D3DRS_SPECULARMATERIALSOURCE) == D3DMCS_COLOR1)
            mode = GL_SPECULAR;
    }
    // Tracking goes off before the mode changes, because with it on GL would copy the current
    // colour into the newly named material property at once. It also stays off when no source asks
    // for the vertex colour.
    gGL.Disable(GL_COLOR_MATERIAL);
    if (mode) {
        gGL.ColorMaterial(GL_FRONT, mode);
        gGL.Enable(GL_COLOR_MATERIAL);
    }
}

HRESULT IDirect3DDevice_Mac::SetRenderState(D3DRENDERSTATETYPE state, DWORD v) {
    // A recorded state changes neither the map, the shadow nor GL, so GetRenderState goes on
    // giving the value from before the recording.
    if (mRecordingStateBlock) {
        StateBlock_RecordSetRenderState(state, v);
        return D3D_OK;
    }
    // Stored before the switch because ApplyColorMaterial, called from some of its cases, reads
    // the new word from this map.
    mRenderStates[state] = v;
    RenderStateShadow& s = mShadow;
    switch (state) {
    case D3DRS_ZENABLE:
        s.depthTest = v == D3DZB_TRUE;
        SetCap(GL_DEPTH_TEST, s.depthTest);
        break;
    case D3DRS_FILLMODE:
        // The GL polygon modes run in the same order as the Direct3D fill modes, which start at 1:
        // D3DFILL_POINT gives 0x1B00, GL_POINT, and D3DFILL_SOLID, 3, gives 0x1B02, GL_FILL.
        gGL.PolygonMode(GL_FRONT_AND_BACK, 0x1AFF + v);
        break;
    case D3DRS_SHADEMODE:
        gGL.ShadeModel(v == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        break;
    case D3DRS_ZWRITEENABLE:
        s.depthWrite = v != 0;
        gGL.DepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
        break;
    case D3DRS_ALPHATESTENABLE:
        s.alphaTest = v != 0;
        SetCap(GL_ALPHA_TEST, s.alphaTest);
        break;
    case D3DRS_SRCBLEND:
        // GL takes both factors in one call, so the shadow supplies the one not being set. An
        // unknown value sends the old pair again.
        MapBlend(v, s.srcBlend);
        gGL.BlendFunc(s.srcBlend, s.destBlend);
        break;
    case D3DRS_DESTBLEND:
        MapBlend(v, s.destBlend);
        gGL.BlendFunc(s.srcBlend, s.destBlend);
        break;
    case D3DRS_CULLMODE:
        // Direct3D names the winding to remove and GL the winding that faces front, so culling
        // clockwise makes counter-clockwise the front. Zero in frontFace means no culling; an
        // unknown value keeps the earlier choice.
        if (v == D3DCULL_NONE)
            s.frontFace = 0;
        else if (v == D3DCULL_CW)
            s.frontFace = GL_CCW;
        else if (v == D3DCULL_CCW)
            s.frontFace = GL_CW;
        if (s.frontFace) {
            gGL.Enable(GL_CULL_FACE);
            gGL.FrontFace(s.frontFace);
        } else {
            gGL.Disable(GL_CULL_FACE);
        }
        break;
    case D3DRS_ZFUNC:
        // The eight comparisons have the same order in both APIs, from 1 and from 512.
        // D3DCMP_LESSEQUAL, 4, becomes 515, GL_LEQUAL. The alpha and stencil functions below use
        // the same offset.
        s.depthFunc = v + 511;
        gGL.DepthFunc(s.depthFunc);
        break;
    case D3DRS_ALPHAREF:
        // The reference goes from 0 to 255 down to 0 to 1, so 51 becomes 0.2. It is sent with the
        // shadowed function, as AlphaFunc sets the two together.
        s.alphaRef = static_cast<float>(v) / 255.0f;
        gGL.AlphaFunc(s.alphaFunc, s.alphaRef);
        break;
    case D3DRS_ALPHAFUNC:
        s.alphaFunc = v + 511;
        gGL.AlphaFunc(s.alphaFunc, s.alphaRef);
        break;
    case D3DRS_DITHERENABLE:
        SetCap(GL_DITHER, v != 0);
        break;
    case D3DRS_ALPHABLENDENABLE:
        s.blend = v != 0;
        SetCap(GL_BLEND, s.blend);
        break;
    case D3DRS_FOGENABLE:
        s.fog = v != 0;
        SetCap(GL_FOG, s.fog);
        break;
    case D3DRS_SPECULARENABLE:
        s.specular = v != 0;
        // GL_COLOR_SUM adds the secondary colour after texturing. Turning specular off also sends
        // a black specular material, so lighting yields no highlight; turning it on restores the
        // values in mMaterial.
        SetCap(GL_COLOR_SUM, s.specular);
        if (s.specular) {
            gGL.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &mMaterial.Specular.r);
            gGL.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, mMaterial.Power);
        } else {
            gGL.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBlack);
            gGL.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
        }
        break;
    case D3DRS_FOGCOLOR:
        ColorWordToFloats(v, s.fogColor);
        gGL.Fogfv(GL_FOG_COLOR, s.fogColor);
        break;
    case D3DRS_FOGSTART: {
        // The DWORD carries the bits of a float, not a whole number: 0x3F800000 reads as 1.0. An
        // ordinary cast would give a huge distance.
        float start = std::bit_cast<float>(v);
        if (start < 0.0f && !sNegativeFogStartAllowed)
            start = 0.0f;
        gGL.Fogf(GL_FOG_START, start);
        break;
    }
    case D3DRS_FOGEND:
        gGL.Fogf(GL_FOG_END, std::bit_cast<float>(v));
        break;
    case D3DRS_FOGDENSITY:
        gGL.Fogf(GL_FOG_DENSITY, std::bit_cast<float>(v));
        break;
    case D3DRS_RANGEFOGENABLE:
        gGL.Hint(GL_FOG_HINT, v ? GL_NICEST : GL_FASTEST);
        break;
    case D3DRS_STENCILENABLE:
        s.stencil = v != 0;
        // Changes made while stencil was off went to the shadow only, so enabling must send the
        // complete set. Disabling puts neutral operations in GL and leaves the shadow alone, ready
        // for the next enable.
        if (s.stencil) {
            gGL.Enable(GL_STENCIL_TEST);
            gGL.StencilOp(s.stencilFail, s.stencilZFail, s.stencilPass);
            gGL.StencilFunc(s.stencilFunc, s.stencilRef, s.stencilMask);
        } else {
            gGL.Disable(GL_STENCIL_TEST);
            gGL.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            gGL.StencilFunc(GL_ALWAYS, 0, 0);
        }
        break;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
        // The nested conditional picks which shadow field MapStencilOp writes through its
        // reference; an unknown operation leaves that field as it was.
        MapStencilOp(v, state == D3DRS_STENCILFAIL    ? s.stencilFail
                        : state == D3DRS_STENCILZFAIL ? s.stencilZFail
                                                      : s.stencilPass);
        if (s.stencil)
            gGL.StencilOp(s.stencilFail, s.stencilZFail, s.stencilPass);
        break;
    case D3DRS_STENCILFUNC:
        s.stencilFunc = v + 511;
        if (s.stencil)
            gGL.StencilFunc(s.stencilFunc, s.stencilRef, s.stencilMask);
        break;
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
        if (state == D3DRS_STENCILREF)
            s.stencilRef = static_cast<GLint>(v);
        else
            s.stencilMask = v;
        if (s.stencil)
            gGL.StencilFunc(s.stencilFunc, s.stencilRef, s.stencilMask);
        break;
    case D3DRS_STENCILWRITEMASK:
        s.stencilWriteMask = v;
        gGL.StencilMask(v);
        break;
    case D3DRS_TEXTUREFACTOR:
        // Only the shadow is updated here, with no GL call; the same goes for D3DRS_LIGHTING
        // below.
        s.textureFactor = v;
        break;
    case D3DRS_LIGHTING:
        s.lighting = v != 0;
        break;
    case D3DRS_AMBIENT:
        ColorWordToFloats(v, s.ambient);
        s.ambientRaw = v;
        gGL.LightModelfv(GL_LIGHT_MODEL_AMBIENT, s.ambient);
        break;
    case D3DRS_FOGVERTEXMODE:
        // D3DFOG_NONE, 0, falls outside the range and leaves the GL mode alone; fog itself is
        // switched by D3DRS_FOGENABLE.
        if (v >= 1 && v <= 3)
            gGL.Fogi(GL_FOG_MODE, v == 1 ? GL_EXP : v == 2 ? GL_EXP2 : GL_LINEAR);
        break;
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
        ApplyColorMaterial();
        break;
    case D3DRS_LOCALVIEWER:
        gGL.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, v != 0);
        break;
    case D3DRS_NORMALIZENORMALS:
        SetCap(GL_NORMALIZE, v != 0);
        break;
    case D3DRS_COLORWRITEENABLE:
        // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha, so a value of 7 writes colour
        // and keeps the alpha already in the buffer.
        gGL.ColorMask((v & 1) != 0, (v & 2) != 0, (v & 4) != 0, (v & 8) != 0);
        break;
    case D3DRS_BLENDOP:
        gGL.BlendEquation(v == D3DBLENDOP_SUBTRACT      ? GL_FUNC_SUBTRACT
                          : v == D3DBLENDOP_REVSUBTRACT ? GL_FUNC_REVERSE_SUBTRACT
                          : v == D3DBLENDOP_MIN         ? GL_MIN
                          : v == D3DBLENDOP_MAX         ? GL_MAX
                                                        : GL_FUNC_ADD);
        break;
    case D3DRS_SCISSORTESTENABLE:
        s.scissor = v != 0;
        SetCap(GL_SCISSOR_TEST, s.scissor);
        break;
    // Other states still return D3D_OK; their raw word stays in mRenderStates without a GL call.
    default:
        break;
    }
    return D3D_OK;
}

// Answers only for the states listed, and only from the shadow. A state without a case fails even
// if its raw word is in mRenderStates, and a failing call never writes *value.
HRESULT IDirect3DDevice_Mac::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value)
        return D3DERR_INVALIDCALL;
    const RenderStateShadow& s = mShadow;
    DWORD answer = 0;
    switch (state) {
    case D3DRS_ZENABLE:
        answer = s.depthTest ? 1 : 0;
        break;
    case D3DRS_ZWRITEENABLE:
        answer = s.depthWrite;
        break;
    case D3DRS_ALPHATESTENABLE:
        answer = s.alphaTest;
        break;
    case D3DRS_ALPHABLENDENABLE:
        answer = s.blend;
        break;
    case D3DRS_FOGENABLE:
        answer = s.fog;
        break;
    case D3DRS_LIGHTING:
        answer = s.lighting;
        break;
    case D3DRS_SRCBLEND:
        switch (s.srcBlend) {
        case GL_ZERO: answer = 1; break;
        case GL_ONE: answer = 2; break;
        case GL_SRC_ALPHA: answer = 5; break;
        case GL_DST_COLOR: answer = 9; break;
        case GL_ONE_MINUS_DST_COLOR: answer = 10; break;
        default: return D3DERR_INVALIDCALL;
        }
        break;
    case D3DRS_DESTBLEND:
        switch (s.destBlend) {
        case GL_ZERO: answer = 1; break;
        case GL_ONE: answer = 2; break;
        case GL_SRC_COLOR: answer = 3; break;
        case GL_ONE_MINUS_SRC_COLOR: answer = 4; break;
        case GL_ONE_MINUS_SRC_ALPHA: answer = 6; break;
        case GL_DST_ALPHA: answer = 7; break;
        default: return D3DERR_INVALIDCALL;
        }
        break;
    case D3DRS_CULLMODE:
        // Undoes the swap made when culling was set: 0 is D3DCULL_NONE, a GL_CCW front is
        // D3DCULL_CW, and GL_CW is D3DCULL_CCW.
        answer = s.frontFace == 0 ? 1 : s.frontFace == GL_CCW ? 2 : 3;
        break;
    case D3DRS_ZFUNC:
        answer = s.depthFunc - 511;
        break;
    case D3DRS_ALPHAFUNC:
        answer = s.alphaFunc - 511;
        break;
    case D3DRS_ALPHAREF:
        answer = static_cast<DWORD>(255.0f * s.alphaRef);
        break;
    case D3DRS_TEXTUREFACTOR:
        answer = s.textureFactor;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    *value = answer;
    return D3D_OK;
}
