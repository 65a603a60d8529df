/*
 * Checks the call table gGL, through which the device's GL calls go: GLCallCounter counts them by
 * name or entry and can record them. The first test nests two counters to show that both see a
 * call made while both live. The second records the calls of some state changes, overwrites that
 * state by hand and replays the recording, then reads the state back from GL.
 */
#include "d3demu/tests/D3DTestSupport.h"

using d3demu::GLCallCounter;
using d3demu::gGL;
using d3dtest::D3DFixture;

namespace {

GLint Integer(GLenum name) {
    GLint value = 0;
    gGL.GetIntegerv(name, &value);
    return value;
}

GLint EnvInteger(GLenum name) {
    GLint value = 0;
    gGL.GetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

} // namespace

TEST_F(D3DFixture, CountersNestAndSeeTheCallsMadeThroughTheTable) {
    ASSERT_NE(MakeDevice(32, 32), nullptr);
    EXPECT_EQ(d3demu::GLEntryName(d3demu::kGLTexEnvi), "glTexEnvi");
    GLCallCounter outer;
    mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    {
        GLCallCounter inner;
        mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
        mDevice->SetRenderState(D3DRS_FOGENABLE, 1);
        EXPECT_EQ(inner.Count("glDepthFunc"), 1u);
        EXPECT_EQ(inner.Count("glEnable"), 1u);
        EXPECT_EQ(inner.Total(), 2u);
        EXPECT_EQ(inner.Count("glNoSuchCall"), 0u);
    }
    // One glDepthFunc came before the inner counter and one during it, so the outer count is 1 + 1
    // = 2.
    EXPECT_EQ(outer.Count("glDepthFunc"), 2u);
    EXPECT_EQ(outer.Count(d3demu::kGLEnable), 1u);
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_GREATER) << "the counted calls reached GL";
}

TEST_F(D3DFixture, RecordedCallsReplayTheSameStateDirectly) {
    ASSERT_NE(MakeDevice(32, 32), nullptr);
    std::vector<d3demu::RecordedGLCall> calls;
    {
        GLCallCounter counter;
        counter.SetRecording(true);
        mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_NOTEQUAL);
        mDevice->SetRenderState(D3DRS_FOGCOLOR, 0x80FF0040);
        mDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0x10203040);
        mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADDSIGNED2X);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        mDevice->SyncGLState();
        // Taken after SyncGLState, so the calls it makes are in the recording too.
        calls = counter.TakeRecording();
        EXPECT_GT(calls.size(), 5u);
        EXPECT_EQ(counter.RecordedCalls(), 0u);
    }
    // Undo the state by hand, then replay.
    gGL.DepthFunc(GL_LESS);
    const GLfloat black[4] = {0, 0, 0, 0};
    gGL.Fogfv(GL_FOG_COLOR, black);
    gGL.ActiveTexture(GL_TEXTURE0);
    gGL.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    gGL.TexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    gGL.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, black);
    GLCallCounter::Replay(calls);
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_NOTEQUAL);
    GLfloat fog[4] = {};
    gGL.GetFloatv(GL_FOG_COLOR, fog);
    // The colour's highest byte is red and its lowest alpha: 0x80FF0040 gives 0x80 = 128 and 0x40
    // = 64.
    EXPECT_NEAR(fog[0], 128 / 255.0f, 1e-4f);
    EXPECT_NEAR(fog[3], 64 / 255.0f, 1e-4f);
    gGL.ActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(EnvInteger(GL_COMBINE_RGB), GL_ADD_SIGNED);
    EXPECT_EQ(EnvInteger(GL_SOURCE0_RGB), GL_CONSTANT);
    GLfloat scale = 0;
    // The doubling of D3DTOP_ADDSIGNED2X is held apart from the combine mode, as a scale of 2.
    gGL.GetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE, &scale);
    EXPECT_EQ(scale, 2.0f);
    GLfloat color[4] = {};
    gGL.GetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
    EXPECT_NEAR(color[1], 32 / 255.0f, 1e-4f);
}
