/*
 * Brings GL's texture units, combiners and lighting switch into line with the stored Direct3D
 * state. SyncGLState walks through the units, selects each one that needs work, binds its texture,
 * sends filters and wrap modes, and lets SyncOperation translate the colour and alpha operations.
 * The helpers compare with a cached copy of GL's state and call GL on a difference. Unit state is
 * cached per stage and texture parameters with the texture, so the caches hold true only if the
 * right unit is selected and the right texture bound before a helper runs.
 */
#include "d3demu/D3DDevice.h"

#include <algorithm>
#include <bit>
#include <cmath>

using d3demu::gGL;

namespace {

// The position in this list is the index into a stage's enabled and bound arrays, so the order
// must match wherever those are used by number.
constexpr GLenum kTargets[5] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                                GL_TEXTURE_RECTANGLE_ARB};
constexpr GLenum kGenCoords[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
constexpr GLint kModulateAddATI = 0x8744;

int TargetIndex(GLenum target) {
    for (int i = 0; i < 5; ++i) {
        if (kTargets[i] == target)
            return i;
    }
    return -1;
}

// The cached switch of one of the five texture targets of a unit (the unit is selected).
inline void SetTargetEnabled(GLStageState& stage, int index, bool on) {
    if (stage.enabled[index] == static_cast<GLint>(on))
        return;
    stage.enabled[index] = on;
    if (on)
        gGL.Enable(kTargets[index]);
    else
        gGL.Disable(kTargets[index]);
}

GLint ToGLArg(DWORD argument) {
    // The mask removes modifier bits such as D3DTA_COMPLEMENT, which SyncOperation turns into the
    // operand instead.
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
    case D3DTA_SPECULAR:
        return GL_PRIMARY_COLOR;
    case D3DTA_CURRENT:
        return GL_PREVIOUS;
    case D3DTA_TFACTOR:
        return GL_CONSTANT;
    default:
        return GL_TEXTURE;
    }
}

// The flag is raised but not cleared, so one flag can collect the answer for both the
// magnification and the minification filter. Anisotropic filtering itself is linear in GL, with
// the degree set separately.
GLint ToGLTexFilter(DWORD filter, bool& anisotropic) {
    if (filter == D3DTEXF_POINT)
        return GL_NEAREST;
    if (filter == D3DTEXF_ANISOTROPIC)
        anisotropic = true;
    return GL_LINEAR;
}

} // namespace

// The result is nonzero for any input, which matters because MacSetTextureWrap takes 0 to mean
// that there is nothing to send.
GLint IDirect3DDevice_Mac::MacD3DToGLTexWrap(DWORD address) const {
    switch (address) {
    case D3DTADDRESS_MIRROR:
        return mHasMirroredRepeat ? GL_MIRRORED_REPEAT : GL_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

void IDirect3DDevice_Mac::MacBindTexture(GLenum target, GLuint texture, bool force) {
    const int index = TargetIndex(target);
    if (index < 0)
        return;
    // The cache belongs to the selected unit, so MacSelectTextureUnit has to come before. force is
    // for when GL's binding may differ from the cache.
    GLuint& bound = mGLStages[mCurrentUnit].bound[index];
    if (force || bound != texture) {
        gGL.BindTexture(target, texture);
        bound = texture;
    }
}

GLuint IDirect3DDevice_Mac::MacGetTextureBinding(GLenum target) const {
    const int index = TargetIndex(target);
    return index < 0 ? 0 : mGLStages[mCurrentUnit].bound[index];
}

// GL puts a deleted texture's bindings back to 0, and the cache follows. Otherwise a new texture
// that is given the same name would look as if it were already bound, and its bind would be
// skipped.
void IDirect3DDevice_Mac::MacDeleteTexture(GLuint texture) {
    for (GLStageState& stage : mGLStages) {
        for (GLuint& bound : stage.bound) {
            if (bound == texture)
                bound = 0;
        }
    }
    gGL.DeleteTextures(1, &texture);
}

// Takes either a texture target or one of the four coordinate generators and finds its cached
// flag. Any other capability does nothing. The stage passed in has to be that of the selected
// unit.
void IDirect3DDevice_Mac::MacSetEnabled(GLStageState& stage, GLenum capability, bool on) {
    GLint* flag = nullptr;
    if (const int index = TargetIndex(capability); index >= 0)
        flag = &stage.enabled[index];
    for (int i = 0; i < 4 && !flag; ++i) {
        if (kGenCoords[i] == capability)
            flag = &stage.genEnabled[i];
    }
    if (!flag || *flag == static_cast<GLint>(on))
        return;
    *flag = on;
    if (on)
        gGL.Enable(capability);
    else
        gGL.Disable(capability);
}

namespace {

// A value of 0 stands for an argument the operation does not use: GL and the cache both keep the
// old one, which saves calls when a later operation needs it again.
void SendCombine(GLint* cache, GLenum name, GLint value) {
    if (value != 0 && *cache != value) {
        gGL.TexEnvi(GL_TEXTURE_ENV, name, value);
        *cache = value;
    }
}

void SendScale(GLint* cache, GLenum name, GLint value) {
    if (value != 0 && *cache != value) {
        gGL.TexEnvf(GL_TEXTURE_ENV, name, static_cast<GLfloat>(value));
        *cache = value;
    }
}

} // namespace

// Three sources and three operands are passed whatever the function; those it does not read are
// given as 0 and so are not sent.
void IDirect3DDevice_Mac::MacSetColorCombine(GLStageState& stage, GLint function, GLint s0, GLint s1, GLint s2,
                                             GLint o0, GLint o1, GLint o2, GLint scale) {
    SendCombine(&stage.combineRGB, GL_COMBINE_RGB, function);
    SendCombine(&stage.sourceRGB[0], GL_SOURCE0_RGB, s0);
    SendCombine(&stage.sourceRGB[1], GL_SOURCE1_RGB, s1);
    SendCombine(&stage.sourceRGB[2], GL_SOURCE2_RGB, s2);
    SendCombine(&stage.operandRGB[0], GL_OPERAND0_RGB, o0);
    SendCombine(&stage.operandRGB[1], GL_OPERAND1_RGB, o1);
    SendCombine(&stage.operandRGB[2], GL_OPERAND2_RGB, o2);
    SendScale(&stage.rgbScale, GL_RGB_SCALE, scale);
}

void IDirect3DDevice_Mac::MacSetAlphaCombine(GLStageState& stage, GLint function, GLint s0, GLint s1, GLint s2,
                                             GLint o0, GLint o1, GLint o2, GLint scale) {
    SendCombine(&stage.combineAlpha, GL_COMBINE_ALPHA, function);
    SendCombine(&stage.sourceAlpha[0], GL_SOURCE0_ALPHA, s0);
    SendCombine(&stage.sourceAlpha[1], GL_SOURCE1_ALPHA, s1);
    SendCombine(&stage.sourceAlpha[2], GL_SOURCE2_ALPHA, s2);
    SendCombine(&stage.operandAlpha[0], GL_OPERAND0_ALPHA, o0);
    SendCombine(&stage.operandAlpha[1], GL_OPERAND1_ALPHA, o1);
    SendCombine(&stage.operandAlpha[2], GL_OPERAND2_ALPHA, o2);
    SendScale(&stage.alphaScale, GL_ALPHA_SCALE, scale);
}

// unit picks the cache entry, but the colour goes to whichever unit is selected in GL, so the two
// must be the same.
void IDirect3DDevice_Mac::MacSetConstColor(UINT unit, DWORD color) {
    GLStageState& stage = mGLStages[unit];
    if (stage.envColor == color)
        return;
    float channels[4];
    ColorWordToFloats(color, channels);
    gGL.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, channels);
    stage.envColor = color;
}

void IDirect3DDevice_Mac::MacSetTextureFilter(IDirect3DBaseTexture_Mac* texture, GLint mag, GLint min,
                                              float anisotropy) {
    // Filters belong to the texture object and not to the unit, so their cache is kept with the
    // texture. The texture must be bound on the selected unit, as GL changes the one bound there.
    GLTextureState& state = texture->MacGLState();
    const GLenum target = texture->MacTarget();
    if (state.magFilter != mag) {
        gGL.TexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
        state.magFilter = mag;
    }
    if (state.minFilter != min) {
        gGL.TexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
        state.minFilter = min;
    }
    if (mHasAnisotropic && state.maxAnisotropy != anisotropy) {
        gGL.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
        state.maxAnisotropy = anisotropy;
    }
}

void IDirect3DDevice_Mac::MacSetTextureWrap(IDirect3DBaseTexture_Mac* texture, GLint s, GLint t, GLint r) {
    GLTextureState& state = texture->MacGLState();
    const GLenum target = texture->MacTarget();
    const GLenum names[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    GLint* cache[3] = {&state.wrapS, &state.wrapT, &state.wrapR};
    const GLint values[3] = {s, t, r};
    for (int i = 0; i < 3; ++i) {
        // A texture with no third coordinate passes 0 for r, which leaves that wrap mode alone.
        if (values[i] != 0 && *cache[i] != values[i]) {
            gGL.TexParameteri(target, names[i], values[i]);
            *cache[i] = values[i];
        }
    }
}

// Translates one stage operation into GL's combiner, for colour or for alpha. Direct3D's arguments
// become sources, and the complement bit picks the operand that reads one minus the value. The
// caller has to have the unit selected and its environment mode set to GL_COMBINE.
template <bool kAlpha>
void IDirect3DDevice_Mac::SyncOperation(UINT unit, GLStageState& stage, const DWORD* words) {
    const DWORD op = words[kAlpha ? D3DTSS_ALPHAOP : D3DTSS_COLOROP];
    const DWORD arg0 = words[kAlpha ? D3DTSS_ALPHAARG0 : D3DTSS_COLORARG0];
    const DWORD arg1 = words[kAlpha ? D3DTSS_ALPHAARG1 : D3DTSS_COLORARG1];
    const DWORD arg2 = words[kAlpha ? D3DTSS_ALPHAARG2 : D3DTSS_COLORARG2];
    const GLint plain = kAlpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
    const GLint complement = kAlpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE_MINUS_SRC_COLOR;
    const GLint a0 = ToGLArg(arg0);
    const GLint a1 = ToGLArg(arg1);
    const GLint a2 = ToGLArg(arg2);
    const GLint o0 = (arg0 & D3DTA_COMPLEMENT) ? complement : plain;
    const GLint o1 = (arg1 & D3DTA_COMPLEMENT) ? complement : plain;
    const GLint o2 = (arg2 & D3DTA_COMPLEMENT) ? complement : plain;
    const DWORD factor = mShadow.textureFactor;
    // A unit's constant colour carries the texture factor and is sent only where an argument reads
    // it. Argument 0 is left to the multiply-add case, the one operation here that uses it.
    if (a1 == GL_CONSTANT || a2 == GL_CONSTANT)
        MacSetConstColor(unit, factor);
    auto combine = [&](GLint function, GLint s0, GLint s1, GLint s2, GLint p0, GLint p1, GLint p2, GLint scale) {
        if (kAlpha)
            MacSetAlphaCombine(stage, function, s0, s1, s2, p0, p1, p2, scale);
        else
            MacSetColorCombine(stage, function, s0, s1, s2, p0, p1, p2, scale);
    };
    switch (op) {
    case D3DTOP_SELECTARG1:
        combine(GL_REPLACE, a1, 0, 0, o1, 0, 0, 1);
        break;
    case D3DTOP_SELECTARG2:
        combine(GL_REPLACE, a2, 0, 0, o2, 0, 0, 1);
        break;
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
        // The factor becomes the combiner's output scale: MODULATE2X of 0.5 and 0.6 gives 0.3
        // times 2, so 0.6.
        combine(GL_MODULATE, a1, a2, 0, o1, o2, 0, op == D3DTOP_MODULATE ? 1 : op == D3DTOP_MODULATE2X ? 2 : 4);
        break;
    case D3DTOP_ADD:
        combine(GL_ADD, a1, a2, 0, o1, o2, 0, 1);
        break;
    case D3DTOP_ADDSIGNED:
    case D3DTOP_ADDSIGNED2X:
        // GL_ADD_SIGNED subtracts 0.5 from the sum, as Direct3D does: 0.75 and 0.25 give 0.5,
        // which the 2X form doubles to 1.0.
        combine(GL_ADD_SIGNED, a1, a2, 0, o1, o2, 0, op == D3DTOP_ADDSIGNED ? 1 : 2);
        break;
    case D3DTOP_SUBTRACT:
        combine(GL_SUBTRACT, a1, a2, 0, o1, o2, 0, 1);
        break;
    case D3DTOP_BLENDDIFFUSEALPHA:
        // GL computes source 0 times source 2 plus source 1 times one minus source 2. With a
        // diffuse alpha of 0.25, the result is a quarter of argument 1 and three quarters of
        // argument 2.
        combine(GL_INTERPOLATE, a1, a2, GL_PRIMARY_COLOR, o1, o2, GL_SRC_ALPHA, 1);
        break;
    case D3DTOP_BLENDTEXTUREALPHA:
        combine(GL_INTERPOLATE, a1, a2, GL_TEXTURE, o1, o2, GL_SRC_ALPHA, 1);
        break;
    case D3DTOP_BLENDFACTORALPHA:
        combine(GL_INTERPOLATE, a1, a2, GL_CONSTANT, o1, o2, GL_SRC_ALPHA, 1);
        // The blend weight is the constant's alpha, so the factor is needed even if neither
        // argument reads it.
        MacSetConstColor(unit, factor);
        break;
    case D3DTOP_BLENDCURRENTALPHA:
        combine(kModulateAddATI, a2, a1, GL_PREVIOUS, o2, o1, GL_ONE_MINUS_SRC_ALPHA, 1);
        break;
    case D3DTOP_DOTPRODUCT3:
        // GL_DOT3_RGBA writes the dot product to alpha as well, so there is nothing to set on the
        // alpha side.
        if (!kAlpha)
            combine(GL_DOT3_RGBA, a1, a2, 0, o1, o2, 0, 1);
        break;
    case D3DTOP_MULTIPLYADD:
        // This function computes source 0 times source 2 plus source 1. Passing the arguments in
        // the order 1, 0, 2 therefore gives argument 1 times argument 2 plus argument 0, which is
        // Direct3D's multiply-add.
        combine(kModulateAddATI, a1, a0, a2, o1, o0, o2, 1);
        if (a0 == GL_CONSTANT)
            MacSetConstColor(unit, factor);
        break;
    default:
        // The remaining operations keep the combiner as it was.
        break;
    }
}

// A declaration takes precedence over the vertex format. The masked comparison is needed because
// the position types share bits in the format word.
bool IDirect3DDevice_Mac::VerticesPretransformed() const {
    if (mVertexDeclaration)
        return mVertexDeclaration->MacTransformed();
    return (mFVF & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
}

void IDirect3DDevice_Mac::SyncGLState() {
    const UINT units = std::min<UINT>(mUnitCount, kStageCount);
    for (UINT u = 0; u < units; ++u) {
        GLStageState& stage = mGLStages[u];
        const DWORD* words = mStageStates[u];
        const DWORD* sampler = mSamplerStates[u];
        IDirect3DBaseTexture_Mac* texture = mTextures[u];
        const bool colorOn = words[D3DTSS_COLOROP] != D3DTOP_DISABLE;
        const bool alphaOn = words[D3DTSS_ALPHAOP] != D3DTOP_DISABLE;
        // With a pixel shader, a texture is enough to make the unit active even if both stage
        // operations are disabled, because the shader may sample it.
        const bool active = colorOn || alphaOn || (mPixelShader && texture);
        mStageActive[u] = active;
        if (!active) {
            // A unit with nothing to switch off is not selected: a unit switch costs GL more than
            // the draw.
            if (stage.enabled[0] | stage.enabled[1] | stage.enabled[2] | stage.enabled[3] | stage.enabled[4]) {
                MacSelectTextureUnit(u);
                for (int k = 0; k < 5; ++k)
                    SetTargetEnabled(stage, k, false);
            }
            continue;
        }
        MacSelectTextureUnit(u);
        // A stage without a texture still gets one bound, so that an operation reading it has a
        // defined value to work with.
        const GLenum target = texture ? texture->MacTarget() : GL_TEXTURE_2D;
        const GLuint name = texture ? texture->MacTextureName() : mWhiteTexture;
        const int targetIndex = TargetIndex(target);
        // When several targets are on, fixed-function GL picks one by its own priority, so the
        // others have to go off for this texture to be used.
        for (int k = 0; k < 5; ++k)
            SetTargetEnabled(stage, k, k == targetIndex);
        if (targetIndex >= 0) {
            // The forced bind of the stage's texture.
            gGL.BindTexture(target, name);
            stage.bound[targetIndex] = name;
        }

        if (texture) {
            // Direct3D passes the bias as the bits of a float in a DWORD: 0x3F800000 means 1.0. It
            // is a setting of the unit in GL, so it is cached in the stage.
            const float bias = std::bit_cast<float>(sampler[D3DSAMP_MIPMAPLODBIAS]);
            if (mHasLODBias && bias != stage.lodBias) {
                gGL.TexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
                stage.lodBias = bias;
            }
            bool anisotropic = false;
            const GLint mag = ToGLTexFilter(sampler[D3DSAMP_MAGFILTER], anisotropic);
            GLint min = ToGLTexFilter(sampler[D3DSAMP_MINFILTER], anisotropic);
            // An anisotropy of 1.0 is GL's plain filtering, so it also undoes a higher value the
            // texture had before.
            const float anisotropy = anisotropic ? static_cast<float>(sampler[D3DSAMP_MAXANISOTROPY]) : 1.0f;
            // With a single level the filter stays free of mipmaps, since a mipmap filter on a
            // texture lacking its levels makes it incomplete for GL. Otherwise the two settings
            // join: linear with a mip filter of point becomes GL_LINEAR_MIPMAP_NEAREST.
            if (texture->MacLevelCount() > 1) {
                if (sampler[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
                    min = min == GL_NEAREST ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
                else if (sampler[D3DSAMP_MIPFILTER] == D3DTEXF_LINEAR)
                    min = min == GL_NEAREST ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
            }
            MacSetTextureFilter(texture, mag, min, anisotropy);
            // Higher levels are smaller images, so the larger number is the stricter limit: a
            // texture LOD of 1 and a sampler limit of 2 start sampling at level 2.
            gGL.TexParameteri(target, GL_TEXTURE_BASE_LEVEL,
                              static_cast<GLint>(std::max<DWORD>(texture->MacLOD(), sampler[D3DSAMP_MAXMIPLEVEL])));
            const bool hasR = target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP;
            MacSetTextureWrap(texture, MacD3DToGLTexWrap(sampler[D3DSAMP_ADDRESSU]),
                              MacD3DToGLTexWrap(sampler[D3DSAMP_ADDRESSV]),
                              hasR ? MacD3DToGLTexWrap(sampler[D3DSAMP_ADDRESSW]) : 0);
        }

        if (colorOn || alphaOn) {
            SendCombine(&stage.envMode, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            // GL_COMBINE covers colour and alpha together. If one of them is disabled in Direct3D,
            // it has to hand on the previous unit's value, or settings left from an earlier draw
            // would still act on it.
            if (!colorOn)
                MacSetColorCombine(stage, GL_REPLACE, GL_PREVIOUS, 0, 0, GL_SRC_COLOR, 0, 0, 1);
            else if (!alphaOn)
                MacSetAlphaCombine(stage, GL_REPLACE, GL_PREVIOUS, 0, 0, GL_SRC_ALPHA, 0, 0, 1);
        } else {
            SendCombine(&stage.envMode, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        if (colorOn)
            SyncOperation<false>(u, stage, words);
        if (alphaOn)
            SyncOperation<true>(u, stage, words);
    }

    // GL's lighting is meant for untransformed vertices in the fixed-function pipeline, so the
    // render state alone does not decide: a shader of either kind or pretransformed vertices
    // switch it off. mLightingOn remembers what GL was last told.
    const bool lighting = mShadow.lighting && !mVertexShader && !mPixelShader && !VerticesPretransformed();
    if (lighting != mLightingOn) {
        if (lighting)
            gGL.Enable(GL_LIGHTING);
        else
            gGL.Disable(GL_LIGHTING);
        mLightingOn = lighting;
    }
    // Vertex-program constants follow with the shaders.
}
