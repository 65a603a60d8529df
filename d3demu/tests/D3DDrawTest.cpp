/*
 * Draws small scenes through the Direct3D 9 device under test and checks the pixels read back,
 * either against the same vertices sent by direct GL calls or against colours expected at chosen
 * points. The fixture's Begin has to run first in a test, because it creates the device and puts
 * it in a plain state: no lighting, depth test or culling, and identity transforms. From there a
 * test clears the target, draws, reads the image back and compares. Where pixels can't show the
 * difference, such as refused draws, reused array setup or the exact numbers passed on, a
 * GLCallCounter in scope counts or records the GL calls instead.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "d3demu/D3DBuffers.h"
#include "d3demu/tests/D3DTestSupport.h"

using d3demu::GLCallCounter;
using d3demu::gGL;
using d3dtest::D3DFixture;
using d3dtest::Image;
using d3dtest::TestTexture;

namespace {

// Laid out to match D3DFVF_XYZ | D3DFVF_DIFFUSE: 12 bytes of position, then 4 of colour, 16 in all
// with no padding. Tests pass sizeof(ColorVertex) as the stride, so a field added or moved here
// would break the draws that read it.
struct ColorVertex {
    float x, y, z;
    uint8_t bgra[4];
};

// Pairs a Direct3D primitive type with the GL mode that must give the same picture. Direct3D
// counts primitives and GL counts vertices, so both numbers are kept and have to agree.
struct Scene {
    const char* name;
    D3DPRIMITIVETYPE type;
    GLenum mode;
    UINT primitives;
    UINT vertices;
};

// A fan of points around the centre, in clip space, each with its own colour.
std::vector<ColorVertex> Ring(UINT count) {
    // Vertex 0 is the centre and the rest lie at radius 0.8, inside the clip range of -1 to 1. The
    // angle is divided by the full count, so Ring(8) steps by 45 degrees and has outer points at
    // 45 to 315. None lies at 0 degrees, so a fan over it stays open on the right.
    std::vector<ColorVertex> ring;
    for (UINT i = 0; i < count; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        const float radius = i == 0 ? 0.0f : 0.8f;
        // Blue rises by 40 and green falls by 30 a step, so a vertex fetched from the wrong place
        // changes the picture. At i = 7 blue is 280, which the cast wraps to 24, while green is
        // 45. Red stays 128 throughout, which lets ExpectSame recognise drawn pixels.
        ring.push_back({radius * std::cos(angle), radius * std::sin(angle), 0.5f,
                        {static_cast<uint8_t>(40 * i), static_cast<uint8_t>(255 - 30 * i), 128, 255}});
    }
    return ring;
}

} // namespace

class D3DDraw : public D3DFixture {
protected:
    // The loops over both storage modes end with buffer objects on, and a failed ASSERT can leave
    // a test at any point. Switching them off here covers both cases before the base class cleans
    // up.
    void TearDown() override {
        SetVBOEnabled(false);
        D3DFixture::TearDown();
    }
    void Begin() {
        ASSERT_TRUE(MakeDevice(64, 64));
        // With lighting off the vertex colours are used as they are, and with depth testing off
        // the z of 0.5 can't hide anything. Culling has to go too: the ring winds
        // counter-clockwise, which is the side Direct3D culls by default.
        mDevice->SetRenderState(D3DRS_LIGHTING, 0);
        mDevice->SetRenderState(D3DRS_ZENABLE, 0);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Identity matrices make the positions clip coordinates already, so the direct GL
        // reference can use the same numbers.
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            mDevice->SetTransform(type, &identity);
    }
    // The clear word leaves red and green at zero. ExpectSame depends on that to tell drawn pixels
    // from the background.
    void ClearTarget() { ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0), D3D_OK); }
    // The same vertices drawn by direct GL calls in the state the emulation left.
    Image Direct(GLenum mode, const std::vector<ColorVertex>& vertices, const std::vector<uint16_t>& indices = {}) {
        ClearTarget();
        // While a buffer object is bound, GL reads the pointers below as offsets into it. Binding
        // 0 makes them addresses in the caller's vector, which must hold at least one vertex.
        gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gGL.EnableClientState(GL_VERTEX_ARRAY);
        gGL.EnableClientState(GL_COLOR_ARRAY);
        gGL.VertexPointer(3, GL_FLOAT, sizeof(ColorVertex), &vertices[0].x);
        // A D3DCOLOR is the word 0xAARRGGBB, stored blue first.
        gGL.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(ColorVertex), vertices[0].bgra);
        // An empty index list, the default, means the vertices are drawn in order. Otherwise the
        // indices count from vertices[0].
        if (indices.empty())
            gGL.DrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
        else
            gGL.DrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        gGL.DisableClientState(GL_VERTEX_ARRAY);
        gGL.DisableClientState(GL_COLOR_ARRAY);
        return d3dtest::ReadBackBuffer(mDevice);
    }
    // Creates a vertex buffer filled with size bytes and hands its one reference to the caller,
    // who must Release it. An fvf of 0 ties the buffer to no format, leaving the layout to the FVF
    // or declaration set on the device. The checks are EXPECT because ASSERT can't be used in a
    // function that returns a value.
    IDirect3DVertexBuffer9* Buffer(const void* data, UINT size, D3DPOOL pool, DWORD fvf = 0) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(mDevice->CreateVertexBuffer(size, 0, fvf, pool, &buffer, nullptr), D3D_OK);
        void* locked = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &locked, 0), D3D_OK);
        std::memcpy(locked, data, size);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        return buffer;
    }
    // Compares byte for byte with no tolerance, alpha included. Two blank images would also be
    // equal, so the reference must first show at least one pixel with some red or green in it.
    void ExpectSame(const std::string& name, const Image& actual, const Image& expected) {
        bool drawn = false;
        for (size_t i = 0; i < expected.rgba.size(); i += 4)
            drawn = drawn || expected.rgba[i] != 0 || expected.rgba[i + 1] != 0;
        EXPECT_TRUE(drawn) << name << ": the reference drew nothing";
        if (actual.rgba != expected.rgba)
            ADD_FAILURE() << name << " differs from direct GL; pictures in " << d3dtest::KeepDiff(name, actual, expected);
    }
};

TEST_F(D3DDraw, EachPrimitiveTypeFromMemoryAndBufferObjectsEqualsDirectGL) {
    Begin();
    // The vertex counts follow from the primitive counts: 3 separate lines need 3 * 2 = 6, a strip
    // of 6 lines needs 6 + 1 = 7, and a strip or fan of 5 triangles needs 5 + 2 = 7. None may
    // exceed 7, because the draws start at vertex 1 of an eight-vertex ring.
    const Scene scenes[] = {
        {"points", D3DPT_POINTLIST, GL_POINTS, 7, 7},
        {"lines", D3DPT_LINELIST, GL_LINES, 3, 6},
        {"line strip", D3DPT_LINESTRIP, GL_LINE_STRIP, 6, 7},
        {"triangles", D3DPT_TRIANGLELIST, GL_TRIANGLES, 2, 6},
        {"triangle strip", D3DPT_TRIANGLESTRIP, GL_TRIANGLE_STRIP, 5, 7},
        {"triangle fan", D3DPT_TRIANGLEFAN, GL_TRIANGLE_FAN, 5, 7},
    };
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    const std::vector<ColorVertex> ring = Ring(8);
    // Vertex 0 is skipped by a start vertex of 1, so the ring starts after it.
    std::vector<ColorVertex> shifted(ring.begin() + 1, ring.end());
    for (bool objects : {false, true}) {
        // Set before the buffer is created, since the check further down expects the buffer itself
        // to own a GL object or not according to this switch.
        SetVBOEnabled(objects);
        for (const Scene& scene : scenes) {
            const std::string name = std::string(scene.name) + (objects ? " (buffer object)" : " (memory)");
            SCOPED_TRACE(name);
            ASSERT_EQ(mDevice->SetFVF(fvf), D3D_OK);
            IDirect3DVertexBuffer9* buffer =
                Buffer(ring.data(), static_cast<UINT>(ring.size() * sizeof(ColorVertex)), D3DPOOL_MANAGED, fvf);
            // Proves that the pass uses the storage it is named after. Without this, a buffer that
            // fell back to memory would still draw the right picture and the buffer object path
            // would go untested.
            ASSERT_EQ(dynamic_cast<IDirect3DVertexBuffer_Mac*>(buffer)->MacBufferObject() != 0, objects);
            ASSERT_EQ(mDevice->SetStreamSource(0, buffer, 0, sizeof(ColorVertex)), D3D_OK);
            ClearTarget();
            ASSERT_EQ(mDevice->DrawPrimitive(scene.type, 1, scene.primitives), D3D_OK);
            // Read back before Direct runs, because Direct clears the same target and draws over
            // it.
            const Image drawn = d3dtest::ReadBackBuffer(mDevice);
            // Cut to the exact length, as Direct draws the whole vector. For "triangles" that is
            // ring vertices 1 to 6.
            std::vector<ColorVertex> used(shifted.begin(), shifted.begin() + scene.vertices);
            ExpectSame(name, drawn, Direct(scene.mode, used));

            // The same scene from the caller's memory.
            ClearTarget();
            // DrawPrimitiveUP takes no start vertex, so it gets the array that already begins at
            // ring vertex 1.
            ASSERT_EQ(mDevice->DrawPrimitiveUP(scene.type, scene.primitives, used.data(), sizeof(ColorVertex)), D3D_OK);
            ExpectSame(name + " UP", d3dtest::ReadBackBuffer(mDevice), Direct(scene.mode, used));
            // Unbound first so that the device no longer points at a buffer about to go. Release
            // must then return 0, which shows that no draw kept a reference.
            ASSERT_EQ(mDevice->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
            EXPECT_EQ(buffer->Release(), 0u);
        }
    }
}

TEST_F(D3DDraw, IndexedDrawsWithAMinimumIndexAndTwoStreamsEqualDirectGL) {
    Begin();
    const std::vector<ColorVertex> ring = Ring(8);
    // Splits the interleaved ring into one array per stream. Direct still draws the interleaved
    // original, so the two must meet again vertex by vertex.
    std::vector<float> positions;
    std::vector<uint8_t> colours;
    for (const ColorVertex& v : ring) {
        positions.insert(positions.end(), {v.x, v.y, v.z});
        colours.insert(colours.end(), v.bgra, v.bgra + 4);
    }
    // Positions come from stream 0 and colours from stream 1, both at offset 0 within their
    // vertex. The entry with stream 0xFF ends the list.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    ASSERT_EQ(mDevice->SetVertexDeclaration(declaration), D3D_OK);
    // Three triangles that use vertices 2 to 7 and leave out 0 and 1. That is where the minimum
    // index of 2 and the vertex count of 6 in the draws come from.
    const std::vector<uint16_t> indices = {2, 3, 4, 4, 5, 6, 6, 7, 2};
    for (bool objects : {false, true}) {
        SetVBOEnabled(objects);
        SCOPED_TRACE(objects ? "buffer objects" : "memory");
        IDirect3DVertexBuffer9* stream0 =
            Buffer(positions.data(), static_cast<UINT>(positions.size() * 4), D3DPOOL_MANAGED);
        // The colours start one colour into their buffer: the stream offset skips it.
        std::vector<uint8_t> padded(4, 0xEE);
        padded.insert(padded.end(), colours.begin(), colours.end());
        IDirect3DVertexBuffer9* stream1 = Buffer(padded.data(), static_cast<UINT>(padded.size()), D3DPOOL_MANAGED);
        IDirect3DIndexBuffer9* indexBuffer = nullptr;
        // 32 bytes hold 16 indices of 16 bits. The nine used here go into slots 1 to 9, so a draw
        // that ignored the start index would begin at slot 0, which is never written.
        ASSERT_EQ(mDevice->CreateIndexBuffer(32, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer, nullptr), D3D_OK);
        void* locked = nullptr;
        ASSERT_EQ(indexBuffer->Lock(0, 0, &locked, 0), D3D_OK);
        std::memcpy(static_cast<uint16_t*>(locked) + 1, indices.data(), indices.size() * 2);
        ASSERT_EQ(indexBuffer->Unlock(), D3D_OK);
        ASSERT_EQ(mDevice->SetStreamSource(0, stream0, 0, 12), D3D_OK);
        // Offset 4 steps over the padding colour and stride 4 is one colour per vertex. If the
        // offset were lost, each vertex would take its neighbour's colour.
        ASSERT_EQ(mDevice->SetStreamSource(1, stream1, 4, 4), D3D_OK);
        ASSERT_EQ(mDevice->SetIndices(indexBuffer), D3D_OK);
        ClearTarget();
        // Base vertex 0, lowest index 2, 6 vertices, start index 1, 3 triangles. The indices stay
        // absolute: the minimum describes the range used and is not added to them.
        ASSERT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 6, 1, 3), D3D_OK);
        ExpectSame("indexed two streams", d3dtest::ReadBackBuffer(mDevice), Direct(GL_TRIANGLES, ring, indices));

        // Ranges past the streams or the index buffer are refused before anything is drawn.
        {
            GLCallCounter counter;
            // Each refusal oversteps by a little. Start index 14 plus 3 makes 17 of 16 indices;
            // base vertex 1 turns index 7 into vertex 8, when the last is 7; and vertices 6 to 8
            // also pass the end. Zero primitives is no error but must draw nothing, and 7 lies
            // just past the last primitive type, the triangle fan.
            EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 2, 6, 14, 1), D3DERR_INVALIDCALL);
            EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 2, 6, 1, 3), D3DERR_INVALIDCALL);
            EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 1), D3DERR_INVALIDCALL);
            EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3D_OK);
            EXPECT_EQ(mDevice->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(7), 0, 1), D3DERR_INVALIDCALL);
            EXPECT_EQ(counter.Count("glDrawElements") + counter.Count("glDrawRangeElements") +
                          counter.Count("glDrawArrays") + counter.Count("glBegin"),
                      0u);
        }
        // Indices and both streams are unbound before the releases below, which expect the counts
        // to drop to 0.
        ASSERT_EQ(mDevice->SetIndices(nullptr), D3D_OK);
        ASSERT_EQ(mDevice->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
        ASSERT_EQ(mDevice->SetStreamSource(1, nullptr, 0, 0), D3D_OK);
        EXPECT_EQ(indexBuffer->Release(), 0u);
        EXPECT_EQ(stream0->Release(), 0u);
        EXPECT_EQ(stream1->Release(), 0u);
    }

    // From the caller's memory, through the same declaration.
    const std::vector<ColorVertex> interleaved = ring;
    // The FVF takes the place of the two-stream declaration, since position and colour now sit
    // side by side in one array. It also lets go of the declaration, so its Release at the end can
    // return 0.
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ClearTarget();
    // The data pointer still means vertex 0 even though the minimum index is 2, so the whole ring
    // is passed and the indices need no shifting.
    ASSERT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 6, 3, indices.data(), D3DFMT_INDEX16,
                                              interleaved.data(), sizeof(ColorVertex)),
              D3D_OK);
    ExpectSame("indexed UP", d3dtest::ReadBackBuffer(mDevice), Direct(GL_TRIANGLES, ring, indices));
    // The same call with only the index format changed, so the refusal can come from nothing else.
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 6, 3, indices.data(), D3DFMT_INDEX32,
                                              interleaved.data(), sizeof(ColorVertex)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(declaration->Release(), 0u);
}

TEST_F(D3DDraw, ThirtyTwoBitIndicesAndMissingStreamsAreRefused) {
    Begin();
    IDirect3DIndexBuffer9* indices = nullptr;
    // Creating a buffer of 32-bit indices is allowed; only drawing with it is refused. 24 bytes
    // give six indices, enough for the triangle asked for below.
    ASSERT_EQ(mDevice->CreateIndexBuffer(24, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    const std::vector<ColorVertex> ring = Ring(4);
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    // No stream: nothing to draw from.
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer9* buffer =
        Buffer(ring.data(), static_cast<UINT>(ring.size() * sizeof(ColorVertex)), D3DPOOL_DEFAULT);
    ASSERT_EQ(mDevice->SetStreamSource(0, buffer, 0, sizeof(ColorVertex)), D3D_OK);
    ASSERT_EQ(mDevice->SetIndices(indices), D3D_OK);
    GLCallCounter counter;
    // Vertices 0 to 2 and indices 0 to 2 are all in range, which leaves the index format as the
    // one reason to refuse. The same call is repeated below with no index buffer at all.
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(counter.Count("glDrawElements"), 0u);
    ASSERT_EQ(mDevice->SetIndices(nullptr), D3D_OK);
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
}

TEST_F(D3DDraw, PretransformedTrianglesLandOnTheirPixelsAndRHWScalesTextureCoordinates) {
    Begin();
    // The field order is the one D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 prescribes, 28 bytes
    // a vertex.
    struct Transformed {
        float x, y, z, rhw;
        uint8_t bgra[4];
        float u, v;
    };
    // A right triangle in pixels, origin at the top left.
    // Red diffuse colours: the D3DCOLOR 0xFFFF0000, stored blue first.
    const Transformed triangle[] = {{8, 8, 0.5f, 0.5f, {0, 0, 255, 255}, 0.25f, 0.75f},
                                    {40, 8, 0.5f, 0.5f, {0, 0, 255, 255}, 1.0f, 0.5f},
                                    {8, 40, 0.5f, 0.5f, {0, 0, 255, 255}, 0.0f, 1.0f}};
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    ClearTarget();
    // Has to be in place and recording before the draw, because the checks further down read the
    // arguments the draw passed to GL.
    GLCallCounter counter;
    counter.SetRecording(true);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Transformed)), D3D_OK);
    const Image image = d3dtest::ReadBackBuffer(mDevice);
    // At gives a pixel's red byte first. The hypotenuse runs along x + y = 48, so (30, 12) with a
    // sum of 42 is inside and (35, 35) with 70 is outside.
    EXPECT_EQ(image.At(10, 10)[0], 255);  // inside, near the top left
    EXPECT_EQ(image.At(30, 12)[0], 255);  // near the top edge
    EXPECT_EQ(image.At(10, 50)[0], 0);    // below the triangle
    EXPECT_EQ(image.At(50, 10)[0], 0);    // right of it
    EXPECT_EQ(image.At(35, 35)[0], 0);    // past the hypotenuse

    // Texture coordinates go out multiplied by RHW with q = RHW, and z negated.
    std::vector<std::vector<float>> coordinates;
    std::vector<float> depths;
    for (const auto& call : counter.TakeRecording()) {
        // Calls are told apart by the address of the real GL function they went to. Arguments sit
        // in 8-byte slots; slot 0 here is the texture unit, so the loop reads the four coordinates
        // from slots 1 to 4.
        if (call.real == reinterpret_cast<void*>(counter.mReal.MultiTexCoord4fARB)) {
            std::vector<float> values;
            for (int i = 1; i <= 4; ++i) {
                float f;
                std::memcpy(&f, call.bytes + 8 * i, sizeof f);
                values.push_back(f);
            }
            coordinates.push_back(values);
        }
        if (call.real == reinterpret_cast<void*>(counter.mReal.Vertex3f)) {
            float z;
            // Vertex3f has no leading argument, so x, y and z are slots 0, 1 and 2 and z starts at
            // byte 16.
            std::memcpy(&z, call.bytes + 16, sizeof z);
            depths.push_back(z);
        }
    }
    ASSERT_EQ(coordinates.size(), 3u);
    // With RHW 0.5, u 0.25 becomes 0.125 and v 0.75 becomes 0.375, with q at 0.5. GL divides by q
    // for each pixel, which brings back 0.25 and 0.75 at the vertex and makes the interpolation
    // between vertices perspective correct.
    EXPECT_EQ(coordinates[0], (std::vector<float>{0.125f, 0.375f, 0.0f, 0.5f}));
    EXPECT_EQ(coordinates[1], (std::vector<float>{0.5f, 0.25f, 0.0f, 0.5f}));
    EXPECT_EQ(depths, (std::vector<float>{-0.5f, -0.5f, -0.5f}));

    // Indexed pretransformed draws refuse indices outside the range they lock.
    const uint16_t outside[] = {0, 1, 2};
    // A minimum of 1 and a count of 2 cover vertices 1 and 2 only, so index 0 falls outside
    // although the array has that vertex.
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 2, 1, outside, D3DFMT_INDEX16, triangle,
                                              sizeof(Transformed)),
              D3DERR_INVALIDCALL);
    // The reversed order flips the winding, which doesn't matter with culling off, so the same
    // pixel must turn red.
    const uint16_t inside[] = {2, 1, 0};
    ClearTarget();
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, inside, D3DFMT_INDEX16, triangle,
                                              sizeof(Transformed)),
              D3D_OK);
    EXPECT_EQ(d3dtest::ReadBackBuffer(mDevice).At(10, 10)[0], 255);
}

// Direct3D 9 samples pixels at integer screen coordinates: a quad from 9.5 to 19.5 covers pixels 10
// to 19 (and only those), one whose edges lie on pixel centres takes the top-left ones.
TEST_F(D3DDraw, PixelCentresLieOnIntegerScreenCoordinatesAsInDirect3D) {
    Begin();
    struct Transformed {
        float x, y, z, rhw;
        uint8_t bgra[4];
    };
    // Corners in screen coordinates, then the first and last pixel expected, both inclusive. In
    // the second case the edges run through the centres of pixels 10 and 20: the left edge keeps
    // its pixel and the right edge loses it, giving 10 to 19. The third quad is only 0.8 wide, yet
    // it holds the centre of pixel 10 and so covers exactly that one.
    const struct {
        float left, top, right, bottom;
        int firstX, firstY, lastX, lastY;
    } cases[] = {
        {9.5f, 4.5f, 19.5f, 14.5f, 10, 5, 19, 14},
        {10.0f, 5.0f, 20.0f, 15.0f, 10, 5, 19, 14},
        {9.6f, 4.6f, 10.4f, 5.4f, 10, 5, 10, 5},
    };
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << " - " << c.right << ", " << c.bottom);
        const Transformed quad[] = {{c.left, c.top, 0.5f, 1.0f, {0, 255, 0, 255}},
                                    {c.right, c.top, 0.5f, 1.0f, {0, 255, 0, 255}},
                                    {c.left, c.bottom, 0.5f, 1.0f, {0, 255, 0, 255}},
                                    {c.right, c.bottom, 0.5f, 1.0f, {0, 255, 0, 255}}};
        ClearTarget();
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Transformed)), D3D_OK);
        const Image image = d3dtest::ReadBackBuffer(mDevice);
        int covered = 0;
        // Walks the whole target rather than just the edges, so a stray pixel anywhere fails and
        // is named. The total is checked as well: 10 * 10 = 100 for the first two cases and 1 for
        // the last.
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const bool inside = x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
                const bool green = image.At(x, y)[1] == 255;
                covered += green ? 1 : 0;
                EXPECT_EQ(green, inside) << "pixel " << x << ", " << y;
            }
        }
        EXPECT_EQ(covered, (c.lastX - c.firstX + 1) * (c.lastY - c.firstY + 1));
    }
}

TEST_F(D3DDraw, ArraysAreSetUpAgainOnlyAfterSomethingTheyDependOnChanged) {
    Begin();
    const std::vector<ColorVertex> ring = Ring(8);
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    IDirect3DVertexBuffer9* buffer =
        Buffer(ring.data(), static_cast<UINT>(ring.size() * sizeof(ColorVertex)), D3DPOOL_MANAGED);
    ASSERT_EQ(mDevice->SetStreamSource(0, buffer, 0, sizeof(ColorVertex)), D3D_OK);
    // Sets the arrays up for the first time, so the measurements that follow start from a setup
    // that could be reused.
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 3), D3D_OK);
    // Runs the change first and only then starts counting, so GL calls made by the change itself
    // stay out of the result. What comes back is the number of glVertexPointer calls in one draw:
    // 0 when the earlier setup was reused, 1 when it was done again.
    auto pointers = [&](const std::function<void()>& between) {
        between();
        GLCallCounter counter;
        EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 3), D3D_OK);
        EXPECT_EQ(counter.Count("glDrawArrays"), 1u);
        return counter.Count("glVertexPointer");
    };
    EXPECT_EQ(pointers([] {}), 0u);
    // Moves the stream on by one vertex. The fan of 3 triangles needs 5 vertices and 7 remain, so
    // the draw is still in range. The unchanged draw after it must go back to 0.
    EXPECT_EQ(pointers([&] { mDevice->SetStreamSource(0, buffer, sizeof(ColorVertex), sizeof(ColorVertex)); }), 1u);
    EXPECT_EQ(pointers([] {}), 0u);
    // The constant colour without a diffuse array follows lighting and the material.
    EXPECT_EQ(pointers([&] { mDevice->SetRenderState(D3DRS_LIGHTING, 1); }), 1u);
    EXPECT_EQ(pointers([&] { mDevice->SetRenderState(D3DRS_LIGHTING, 0); }), 1u);
    // A pretransformed draw in between changes GL's current colour: the next draw sets up again.
    const float screen[3][5] = {{0, 0, 0.5f, 1, 0}, {8, 0, 0.5f, 1, 0}, {0, 8, 0.5f, 1, 0}};
    EXPECT_EQ(pointers([&] {
                  mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
                  mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, screen, sizeof screen[0]);
                  mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
                  // The user-pointer draw leaves stream 0 empty, so the buffer must be bound
                  // again, at the same offset as before, for the measured draw to succeed.
                  mDevice->SetStreamSource(0, buffer, sizeof(ColorVertex), sizeof(ColorVertex));
              }),
              1u);
    ASSERT_EQ(mDevice->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(D3DDraw, UserPointerDrawsOfChangingFormatsAndSizesDrawRightBackToBack) {
    Begin();
    struct Coloured {
        float x, y, z, rhw;
        uint8_t bgra[4];
    };
    struct Plain {
        float x, y, z, rhw;
    };
    // Strips of 16-pixel squares at (x, y), origin at the top left.
    auto coloured = [](std::vector<std::pair<float, float>> corners, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<Coloured> strip;
        // Each corner gives four vertices: top left, top right, bottom left, bottom right, the
        // order a two-triangle strip needs. The colour is stored as b, g, r, so callers can name
        // it in the usual order.
        for (auto [x, y] : corners)
            for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {16.0f, 0.0f}, {0.0f, 16.0f}, {16.0f, 16.0f}})
                strip.push_back({x + dx, y + dy, 0.5f, 1.0f, {b, g, r, 255}});
        return strip;
    };
    const std::vector<Coloured> red = coloured({{0, 0}}, 255, 0, 0);
    const Plain white[] = {{24, 0, 0.5f, 1}, {40, 0, 0.5f, 1}, {24, 16, 0.5f, 1}, {40, 16, 0.5f, 1}};
    const Plain blue[] = {{48, 0, 0.5f, 1}, {64, 0, 0.5f, 1}, {48, 16, 0.5f, 1}, {64, 16, 0.5f, 1}};
    // Two squares as one list: more vertices than the draws before.
    const std::vector<Coloured> squares = coloured({{0, 24}, {24, 24}}, 0, 255, 0);
    std::vector<Coloured> green;
    // Turns each square's strip into two separate triangles, 0 1 2 and 1 3 2. Two squares make 12
    // vertices and 4 triangles, against 4 vertices in the draws before.
    for (size_t q = 0; q < 2; ++q)
        for (size_t k : {0, 1, 2, 1, 3, 2})
            green.push_back(squares[q * 4 + k]);

    // Cleared once for the whole run of draws. The squares don't overlap in different colours, so
    // a single read-back at the end shows whether each draw came out right.
    ClearTarget();
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, red.data(), sizeof(Coloured)), D3D_OK);
    // Without a diffuse colour the vertices take the constant white.
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW), D3D_OK);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, white, sizeof(Plain)), D3D_OK);
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 4, green.data(), sizeof(Coloured)), D3D_OK);
    // The same format as two draws before, with the constant colour now from the material.
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW), D3D_OK);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, white, sizeof(Plain)), D3D_OK);
    D3DMATERIAL9 material{};
    material.Diffuse = {0, 0, 1, 1};
    mDevice->SetMaterial(&material);
    mDevice->SetRenderState(D3DRS_LIGHTING, 1);
    mDevice->SetRenderState(D3DRS_COLORVERTEX, 1);
    // Lit colour is asked to come from the vertex, but these vertices carry none, so the
    // material's blue has to be used. The vertex format is the same as in the draw before, so a
    // constant white left over from it would show at (56, 8).
    mDevice->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, blue, sizeof(Plain)), D3D_OK);
    // Back to unlit, because the ring draws further down take their colours straight from the
    // vertices.
    mDevice->SetRenderState(D3DRS_LIGHTING, 0);
    const Image image = d3dtest::ReadBackBuffer(mDevice);
    auto rgb = [&](int x, int y) {
        const uint8_t* p = image.At(x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The points are the centres of the squares, and (56, 56) lies in none of them, so it must
    // still have the cleared colour.
    EXPECT_EQ(rgb(8, 8), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(32, 8), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(rgb(8, 32), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgb(32, 32), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgb(56, 8), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(rgb(56, 56), (std::vector<int>{0, 0, 0}));
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT stride = 0;
    ASSERT_EQ(mDevice->GetStreamSource(0, &stream, nullptr, &stride), D3D_OK);
    EXPECT_EQ(stream, nullptr) << "the user-pointer draws leave stream 0 empty";

    // Untransformed vertices after them, plain and indexed, fewer each time.
    const std::vector<ColorVertex> ring = Ring(8);
    // The highest index is 6, so the indexed draw hands in 7 vertices. The three draws use 8, 7
    // and then 4, each leaving unused vertices from the one before if storage is kept.
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 3, 4, 0, 5, 6};
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    // The direct references come last: their GL calls go round the device's caches.
    ClearTarget();
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 6, ring.data(), sizeof(ColorVertex)), D3D_OK);
    const Image fan = d3dtest::ReadBackBuffer(mDevice);
    ClearTarget();
    ASSERT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 7, 3, indices.data(), D3DFMT_INDEX16,
                                              ring.data(), sizeof(ColorVertex)),
              D3D_OK);
    const Image list = d3dtest::ReadBackBuffer(mDevice);
    const std::vector<ColorVertex> part(ring.begin(), ring.begin() + 4);
    ClearTarget();
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, part.data(), sizeof(ColorVertex)), D3D_OK);
    const Image smaller = d3dtest::ReadBackBuffer(mDevice);
    ExpectSame("UP fan", fan, Direct(GL_TRIANGLE_FAN, ring));
    ExpectSame("indexed UP list", list, Direct(GL_TRIANGLES, ring, indices));
    ExpectSame("smaller UP fan", smaller, Direct(GL_TRIANGLE_FAN, part));
    // Indices past the vertices handed in are still refused, however large the buffer kept from before.
    const uint16_t past[] = {0, 1, 4};
    // The ring does have a vertex 4, but the call declares only 4 vertices, 0 to 3. The declared
    // count decides, not the memory behind the pointer.
    EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, past, D3DFMT_INDEX16, ring.data(),
                                              sizeof(ColorVertex)),
              D3DERR_INVALIDCALL);
}

TEST_F(D3DDraw, StageChangesBetweenDrawsReachGL) {
    Begin();
    struct Coloured {
        float x, y, z, rhw;
        uint8_t bgra[4];
    };
    // Covers the whole 64 by 64 target in white, so the sampled pixel shows what the texture
    // stages produce and not a vertex tint.
    const Coloured square[] = {{0, 0, 0.5f, 1, {255, 255, 255, 255}},
                               {64, 0, 0.5f, 1, {255, 255, 255, 255}},
                               {0, 64, 0.5f, 1, {255, 255, 255, 255}},
                               {64, 64, 0.5f, 1, {255, 255, 255, 255}}};
    auto* red = new TestTexture(mDevice, 0xFF0000FF);
    auto* green = new TestTexture(mDevice, 0x00FF00FF);
    auto* blue = new TestTexture(mDevice, 0x0000FFFF);
    // The test holds a reference of its own, so a texture survives being replaced on a stage and
    // can be set again later.
    for (TestTexture* texture : {red, green, blue})
        texture->AddRef();
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    // Clears before drawing, so a draw that did nothing can't pass on the colour left by the
    // previous one.
    auto draw = [&] {
        ClearTarget();
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, square, sizeof square[0]), D3D_OK);
        const Image image = d3dtest::ReadBackBuffer(mDevice);
        const uint8_t* p = image.At(32, 32);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    mDevice->SetTexture(0, red);
    EXPECT_EQ(draw(), (std::vector<int>{255, 0, 0}));
    mDevice->SetTexture(0, green);
    EXPECT_EQ(draw(), (std::vector<int>{0, 255, 0}));
    // A second stage switched on adds its texture, and switched off again stops.
    mDevice->SetTexture(1, blue);
    // Adds stage 1's texture to the result of stage 0: green plus blue gives (0, 255, 255).
    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    mDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    EXPECT_EQ(draw(), (std::vector<int>{0, 255, 255}));
    // The blue texture stays bound to stage 1, so the operation alone must take it out of the
    // result. The change on stage 0 after this checks that the first stage still follows.
    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    EXPECT_EQ(draw(), (std::vector<int>{0, 255, 0}));
    mDevice->SetTexture(0, red);
    EXPECT_EQ(draw(), (std::vector<int>{255, 0, 0}));
    // Both stages are emptied first. Each Release must then return 0, which shows that the device
    // holds on to none of the textures.
    mDevice->SetTexture(0, nullptr);
    mDevice->SetTexture(1, nullptr);
    for (TestTexture* texture : {red, green, blue})
        EXPECT_EQ(texture->Release(), 0u);
}
