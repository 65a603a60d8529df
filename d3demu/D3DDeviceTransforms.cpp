/*
 * Translates Direct3D texture coordinate settings, lights and a 2D drawing mode into
 * fixed-function GL state. The matrices are loaded without transposing, because Direct3D's
 * row-major, row-vector layout has the same memory order as GL's column-major one. GL applies the
 * current modelview matrix to light positions and eye planes at the moment they are set, so the
 * code loads a suitable matrix around those calls and pops it afterwards. Texture stage values are
 * cached to save repeated GL calls.
 */
#include "d3demu/D3DDevice.h"

#include <algorithm>

using d3demu::gGL;

namespace {

constexpr GLenum kGenCoords[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};

} // namespace

// Afterwards the matrix mode is GL_MODELVIEW if eye-linear generation is on, otherwise GL_TEXTURE.
void IDirect3DDevice_Mac::HandleTextureTransform(UINT stageIndex) {
    MacSelectTextureUnit(stageIndex);
    GLStageState& stage = mGLStages[stageIndex];
    const DWORD index = mStageStates[stageIndex][D3DTSS_TEXCOORDINDEX];
    GLint mode = 0;
    // The high word picks a generation mode and the low word a vertex coordinate set. An index of
    // 2 has no mode and reads set 2.
    switch (index & 0xFFFF0000) {
    case D3DTSS_TCI_CAMERASPACENORMAL:
        mode = GL_NORMAL_MAP;
        break;
    case D3DTSS_TCI_CAMERASPACEPOSITION:
        mode = GL_EYE_LINEAR;
        break;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
        mode = GL_REFLECTION_MAP;
        break;
    default:
        break;
    }
    const UINT set = mode ? stageIndex : (index & 0xFFFF);
    // The vertex arrays feed this stage from the chosen set, so a change marks them for
    // rebuilding.
    if (set != mTexCoordSet[stageIndex]) {
        mTexCoordSet[stageIndex] = set;
        mVertexArraysDirty = true;
    }
    if (mode) {
        for (int c = 0; c < 3; ++c) {
            if (stage.genMode[c] != mode) {
                gGL.TexGeni(GL_S + static_cast<GLenum>(c), GL_TEXTURE_GEN_MODE, mode);
                stage.genMode[c] = mode;
            }
            MacSetEnabled(stage, kGenCoords[c], true);
        }
        // GL accepts normal and reflection maps for S, T and R only, so Q can take a mode just for
        // eye-linear.
        if (mode == GL_EYE_LINEAR && stage.genMode[3] != mode) {
            gGL.TexGeni(GL_Q, GL_TEXTURE_GEN_MODE, mode);
            stage.genMode[3] = mode;
        }
    } else {
        for (int c = 0; c < 3; ++c)
            MacSetEnabled(stage, kGenCoords[c], false);
    }
    MacSetEnabled(stage, GL_TEXTURE_GEN_Q, false);

    gGL.MatrixMode(GL_TEXTURE);
    const DWORD flags = mStageStates[stageIndex][D3DTSS_TEXTURETRANSFORMFLAGS];
    if (flags == 0) {
        gGL.LoadIdentity();
    } else if ((flags & 0xFF) == D3DTTFF_COUNT2) {
        // Direct3D keeps a 2D translation in the third row, but GL extends (s, t) to (s, t, 0, 1)
        // and takes it from the fourth. A 0.25 in m[2][0] moves to m[3][0] and is added to s. The
        // change is made on a copy, so the stored matrix stays as set.
        D3DMATRIX m = mTextureMatrices[stageIndex];
        m.m[3][0] = m.m[2][0];
        m.m[3][1] = m.m[2][1];
        m.m[2][0] = 0.0f;
        m.m[2][1] = 0.0f;
        gGL.LoadMatrixf(&m.m[0][0]);
    } else {
        gGL.LoadMatrixf(&mTextureMatrices[stageIndex].m[0][0]);
    }
    if (mode == GL_EYE_LINEAR) {
        static constexpr float kPlanes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        gGL.MatrixMode(GL_MODELVIEW);
        gGL.PushMatrix();
        // GL multiplies eye planes by the inverse modelview. Under identity they stay the camera
        // axes, so s, t and r are the eye-space x, y and z.
        gGL.LoadIdentity();
        for (int c = 0; c < 4; ++c) {
            gGL.TexGenfv(GL_S + static_cast<GLenum>(c), GL_EYE_PLANE, kPlanes[c]);
            std::copy(kPlanes[c], kPlanes[c] + 4, stage.eyePlane[c]);
        }
        gGL.PopMatrix();
    }
}

void IDirect3DDevice_Mac::MacApplyLightSettings(UINT index) {
    // A negative slot means the light has no GL light to write to.
    const int32_t slot = mLightSlot[index];
    if (slot < 0)
        return;
    const D3DLIGHT9& light = mLights[index];
    const GLenum id = GL_LIGHT0 + static_cast<GLenum>(slot);
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.PushMatrix();
    // Only the view matrix is loaded, so GL turns world-space positions and directions into eye
    // space. The light must be applied again when the view changes.
    gGL.LoadMatrixf(&mView.m[0][0]);
    gGL.Lightfv(id, GL_DIFFUSE, &light.Diffuse.r);
    gGL.Lightfv(id, GL_SPECULAR, &light.Specular.r);
    gGL.Lightfv(id, GL_AMBIENT, &light.Ambient.r);
    if (light.Type == D3DLIGHT_POINT || light.Type == D3DLIGHT_SPOT) {
        const float position[4] = {light.Position.x, light.Position.y, light.Position.z, 1.0f};
        gGL.Lightfv(id, GL_POSITION, position);
        if (light.Type == D3DLIGHT_POINT) {
            const float down[4] = {0, 0, -1, 0};
            gGL.Lightfv(id, GL_SPOT_DIRECTION, down);
            gGL.Lightf(id, GL_SPOT_EXPONENT, 0.0f);
            // A cutoff of 180 means no cone, which also undoes one left by a spot light in the
            // same slot.
            gGL.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
        } else {
            const float direction[4] = {light.Direction.x, light.Direction.y, light.Direction.z, 0};
            gGL.Lightfv(id, GL_SPOT_DIRECTION, direction);
            gGL.Lightf(id, GL_SPOT_EXPONENT, 0.0f);
            gGL.Lightf(id, GL_SPOT_CUTOFF, std::min(light.Theta * 57.2958f, 90.0f));
        }
        gGL.Lightf(id, GL_CONSTANT_ATTENUATION, light.Attenuation0);
        gGL.Lightf(id, GL_LINEAR_ATTENUATION, light.Attenuation1);
        gGL.Lightf(id, GL_QUADRATIC_ATTENUATION, light.Attenuation2);
    } else if (light.Type == D3DLIGHT_DIRECTIONAL) {
        // Direct3D gives the way the light travels, GL the way towards it, and w = 0 marks it as
        // directional. Direction (0, -1, 0) becomes (0, 1, 0, 0).
        const float position[4] = {-light.Direction.x, -light.Direction.y, -light.Direction.z, 0.0f};
        gGL.Lightfv(id, GL_POSITION, position);
    }
    gGL.PopMatrix();
}

// The flag is kept per context because each has its own matrix stacks. A context not yet in the
// map counts as off.
bool IDirect3DDevice_Mac::is2DRendering() const {
    const auto found = m2D.find(mContext.get());
    return found != m2D.end() && found->second;
}

void IDirect3DDevice_Mac::set2DRendering(bool on) { m2D[mContext.get()] = on; }

void IDirect3DDevice_Mac::Setup2DRendering(bool on) {
    // Pushes and pops must pair up, so a repeated request does nothing. Both paths below end in
    // GL_PROJECTION mode.
    if (is2DRendering() == on)
        return;
    set2DRendering(on);
    gGL.MatrixMode(GL_MODELVIEW);
    if (on) {
        gGL.PushMatrix();
        gGL.LoadIdentity();
        gGL.MatrixMode(GL_PROJECTION);
        gGL.PushMatrix();
        gGL.LoadMatrixf(m2DProjection);
    } else {
        gGL.PopMatrix();
        gGL.MatrixMode(GL_PROJECTION);
        gGL.PopMatrix();
    }
}
