/*
 * Draws one lit and fogged grid twice, first through the device and then with plain GL calls on
 * the same context, and compares the two back buffers byte by byte. Grid supplies the vertices for
 * both passes, and the light and material structures given to the device also feed the GL calls,
 * so the test shows how Direct3D's values translate. The first image has to be read before the
 * second pass clears the buffer.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "d3demu/tests/D3DTestSupport.h"

using d3demu::gGL;
using d3dtest::D3DFixture;
using d3dtest::Image;

namespace {

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

// A grid over the view whose depth grows to the right (through the fog range) and whose normals
// turn across it (through the light).
std::vector<LitVertex> Grid() {
    constexpr int kCells = 6;
    // Depth runs from 0.05 at the left to 0.95 at the right, past both ends of the fog range of
    // 0.2 to 0.9. In the middle, at i = j = 3, both angles are 0 and the normal is (0, 0, -1),
    // towards the viewer. Elsewhere the three terms need not have unit length, hence the division.
    auto vertex = [](int i, int j) {
        const float u = static_cast<float>(i) / kCells;
        const float v = static_cast<float>(j) / kCells;
        const float angle = 2.4f * (u - 0.5f);
        const float tilt = 1.2f * (v - 0.5f);
        float n[3] = {std::sin(angle), std::sin(tilt), -std::cos(angle) * std::cos(tilt)};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        return LitVertex{2 * u - 1, 2 * v - 1, 0.05f + 0.9f * u, n[0] / length, n[1] / length, n[2] / length};
    };
    std::vector<LitVertex> triangles;
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            // Two triangles per cell, sharing the diagonal from (0, 0) to (1, 1); 36 cells give
            // 216 vertices.
            for (auto [a, b] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}})
                triangles.push_back(vertex(i + a, j + b));
        }
    }
    return triangles;
}

// Float render states travel as the float's bit pattern in a DWORD, not as a converted number:
// 1.0f becomes 0x3F800000.
DWORD Word(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

class D3DLitFogScene : public D3DFixture {};

TEST_F(D3DLitFogScene, LightsAndFogEqualTheSameSceneInDirectGL) {
    ASSERT_TRUE(MakeDevice(64, 64));
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
        mDevice->SetTransform(type, &identity);
    mDevice->SetRenderState(D3DRS_ZENABLE, 0);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // A directional light and a point light, a material, the ambient colour, linear fog.
    D3DLIGHT9 sun{};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {0.8f, 0.7f, 0.5f, 1.0f};
    sun.Ambient = {0.1f, 0.1f, 0.2f, 1.0f};
    sun.Direction = {0.3f, -0.4f, 0.866f};
    D3DLIGHT9 lamp{};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = {0.2f, 0.5f, 0.9f, 1.0f};
    lamp.Position = {-0.5f, 0.6f, -0.8f};
    // Far beyond the grid, whose points all lie within 3 units of the lamp, so the range cuts
    // nothing off; the GL pass sets no counterpart for it.
    lamp.Range = 100.0f;
    lamp.Attenuation0 = 0.6f;
    lamp.Attenuation1 = 0.3f;
    D3DMATERIAL9 material{};
    material.Diffuse = {0.9f, 0.8f, 0.7f, 1.0f};
    material.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    material.Emissive = {0.05f, 0.0f, 0.1f, 1.0f};
    ASSERT_EQ(mDevice->SetLight(0, &sun), D3D_OK);
    ASSERT_EQ(mDevice->SetLight(1, &lamp), D3D_OK);
    ASSERT_EQ(mDevice->LightEnable(0, TRUE), D3D_OK);
    ASSERT_EQ(mDevice->LightEnable(1, TRUE), D3D_OK);
    ASSERT_EQ(mDevice->SetMaterial(&material), D3D_OK);
    mDevice->SetRenderState(D3DRS_LIGHTING, 1);
    mDevice->SetRenderState(D3DRS_AMBIENT, 0x30201000);
    mDevice->SetRenderState(D3DRS_FOGENABLE, 1);
    mDevice->SetRenderState(D3DRS_FOGCOLOR, 0x80A0C0FF);
    mDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    mDevice->SetRenderState(D3DRS_FOGSTART, Word(0.2f));
    mDevice->SetRenderState(D3DRS_FOGEND, Word(0.9f));

    const std::vector<LitVertex> grid = Grid();
    const UINT triangles = static_cast<UINT>(grid.size() / 3);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, grid.data(), sizeof(LitVertex)), D3D_OK);
    const Image viaDevice = d3dtest::ReadBackBuffer(mDevice);

    // The same scene set up with GL alone: Direct3D's light and fog values in GL's terms.
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0), D3D_OK);
    // GL transforms a light position by the modelview matrix in force when it is set, so the
    // identity has to be loaded before the positions below.
    gGL.MatrixMode(GL_PROJECTION);
    gGL.LoadIdentity();
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadIdentity();
    gGL.Enable(GL_LIGHTING);
    for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + 8; ++light)
        gGL.Disable(light);
    // Direct3D gives the direction the light travels and GL the direction towards it, so the
    // vector is negated; w = 0 marks it as directional.
    const float sunPosition[4] = {-0.3f, 0.4f, -0.866f, 0.0f};
    gGL.Lightfv(GL_LIGHT0, GL_POSITION, sunPosition);
    gGL.Lightfv(GL_LIGHT0, GL_DIFFUSE, &sun.Diffuse.r);
    gGL.Lightfv(GL_LIGHT0, GL_AMBIENT, &sun.Ambient.r);
    gGL.Lightfv(GL_LIGHT0, GL_SPECULAR, &sun.Specular.r);
    gGL.Lightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f);
    const float lampPosition[4] = {lamp.Position.x, lamp.Position.y, lamp.Position.z, 1.0f};
    gGL.Lightfv(GL_LIGHT1, GL_POSITION, lampPosition);
    gGL.Lightfv(GL_LIGHT1, GL_DIFFUSE, &lamp.Diffuse.r);
    gGL.Lightfv(GL_LIGHT1, GL_AMBIENT, &lamp.Ambient.r);
    gGL.Lightfv(GL_LIGHT1, GL_SPECULAR, &lamp.Specular.r);
    gGL.Lightf(GL_LIGHT1, GL_SPOT_CUTOFF, 180.0f);
    gGL.Lightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, lamp.Attenuation0);
    gGL.Lightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, lamp.Attenuation1);
    gGL.Lightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 0.0f);
    gGL.Enable(GL_LIGHT0);
    gGL.Enable(GL_LIGHT1);
    const float ambient[4] = {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0.0f};
    gGL.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // With colour material on, the current colour would take the place of material values set
    // next.
    gGL.Disable(GL_COLOR_MATERIAL);
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.Diffuse.r);
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material.Ambient.r);
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material.Emissive.r);
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &material.Specular.r);
    gGL.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    gGL.Enable(GL_FOG);
    gGL.Fogi(GL_FOG_MODE, GL_LINEAR);
    gGL.Fogf(GL_FOG_START, 0.2f);
    gGL.Fogf(GL_FOG_END, 0.9f);
    const float fogColour[4] = {0x80 / 255.0f, 0xA0 / 255.0f, 0xC0 / 255.0f, 1.0f};
    gGL.Fogfv(GL_FOG_COLOR, fogColour);
    // With no buffer object bound, the pointers below are read as addresses in client memory.
    gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gGL.EnableClientState(GL_VERTEX_ARRAY);
    gGL.EnableClientState(GL_NORMAL_ARRAY);
    gGL.DisableClientState(GL_COLOR_ARRAY);
    gGL.DisableClientState(GL_SECONDARY_COLOR_ARRAY);
    gGL.VertexPointer(3, GL_FLOAT, sizeof(LitVertex), &grid[0].x);
    gGL.NormalPointer(GL_FLOAT, sizeof(LitVertex), &grid[0].nx);
    gGL.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(grid.size()));
    const Image direct = d3dtest::ReadBackBuffer(mDevice);

    int worst = 0;
    for (size_t i = 0; i < direct.rgba.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(viaDevice.rgba[i]) - static_cast<int>(direct.rgba[i])));
    EXPECT_LE(worst, 2) << d3dtest::KeepDiff("lit-fog-scene", viaDevice, direct);
    // The scene is lit and fogged at all: the left is bright, the right is the fog colour.
    EXPECT_NEAR(viaDevice.At(62, 32)[2], 0xC0, 3);
    EXPECT_GT(viaDevice.At(4, 32)[0], 60);
    EXPECT_NE(std::memcmp(viaDevice.At(4, 32), viaDevice.At(30, 32), 3), 0);
}
