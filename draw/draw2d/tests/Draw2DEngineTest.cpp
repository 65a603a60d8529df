/*
 * Runs the Draw2D object against the shared Direct3D device and checks what reaches it: render
 * states, image tiles and indexed draws. Each test gets a fresh object from the fixture, while the
 * device and its DeviceDraws list are shared. Tests therefore clear that list just before the
 * calls they want to count. Where counts are not enough, DrawnPositions reads the vertices of the
 * listed draws back from the vertex buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "graphics/device/VXGraphic4DeviceStateDX.h"

namespace draw2dtest {
namespace {

// The Draw2D object with its device layer open to the test.
class OpenDraw2D final : public cDraw2D {
public:
    using cDraw2D::HWGetImageFragments;
    using cDraw2D::HWSetImage;
    using cDraw2D::HWUpdateState;
};

// Holds one reference to the Draw2D object and one to each buffer it hands out, and gives them all
// back in TearDown.
class Draw2DEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        draw = new OpenDraw2D();
        draw->AddRef();
    }
    void TearDown() override {
        for (cIVXBuffer* b : buffers) {
            b->Release();
        }
        draw->Release();
    }
    // The fixture keeps the reference, so callers must not release the result. The buffer is
    // 32-bit ARGB.
    cIVXBuffer* Buffer(uint32_t width, uint32_t height) {
        auto* b = static_cast<cIVXBuffer*>(VXCOM_CreatecVXBuffer());
        b->AddRef();
        EXPECT_TRUE(b->Init(width, height, cVXBufferColorType{cVXBufferColorType::kColorTypeARGB8888, 32}));
        buffers.push_back(b);
        return b;
    }
    // Reads the state tracked for the shared device. Changes made on the Draw2D object appear here
    // only after HWUpdateState.
    uint32_t RenderState(uint32_t index) { return SharedDevice().State().Current().renderStates[index]; }

    OpenDraw2D* draw = nullptr;
    std::vector<cIVXBuffer*> buffers;
};

TEST_F(Draw2DEngineTest, OnlyTheBackBufferGetsTheEngine) {
    cIVXDrawContextEngine* engine = nullptr;
    // An ordinary memory buffer is refused and the out pointer stays null.
    EXPECT_FALSE(draw->CreateEngine(Buffer(4, 4), &engine));
    EXPECT_EQ(engine, nullptr);
    auto* view = new cBackbufferAsVXBuffer();
    view->AddRef();
    ASSERT_TRUE(draw->CreateEngine(static_cast<cIVXBuffer*>(view), &engine));
    // The engine is the Draw2D object itself under another interface, so the Release below returns
    // an extra reference and destroys nothing.
    EXPECT_EQ(engine, static_cast<cIVXDrawContextEngine*>(draw));
    engine->Release();
    view->Release();
    void* out = nullptr;
    ASSERT_TRUE(draw->QueryInterface(cIVXDrawContextEngineFactory::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXDrawContextEngineFactory*>(draw));
    // Returns the reference QueryInterface added; out is an untyped pointer to the same object, so
    // it is released through draw.
    draw->Release();
}

TEST_F(Draw2DEngineTest, ABufferBecomesFragmentsOneForEachTile) {
    cIVXBuffer* buffer = Buffer(300, 100);
    ASSERT_TRUE(draw->HWSetImage(buffer));
    ASSERT_NE(buffer->GetHardwareCache(), nullptr);
    std::vector<cVXDrawContextRenderToHardware::cImageTexture> textures;
    std::vector<cVXDrawContextRenderToHardware::cImageFragment> fragments;
    draw->HWGetImageFragments(textures, fragments);
    ASSERT_EQ(textures.size(), 2u);
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_EQ(textures[0].fragmentCount, 1u);
    EXPECT_EQ(textures[0].width, 256);
    EXPECT_EQ(textures[0].height, 256);
    // A 256-wide texture carries 254 image columns here, so 300 columns need two tiles: 0 to 254,
    // and the remaining 46 from 254 to 300. The height of 100 fits in one row of tiles.
    EXPECT_EQ(fragments[0].image, (cKJRect{0, 0, 254, 100}));
    EXPECT_EQ(fragments[1].image, (cKJRect{254, 0, 300, 100}));
    EXPECT_EQ(fragments[0].texture.Width(), 254);
    EXPECT_EQ(fragments[1].texture.Width(), 46);
    EXPECT_EQ(fragments[1].texture.Height(), 100);
    // Drawn again, the buffer keeps its cache and image.
    const cIVXBufferHardwareCache* cache = buffer->GetHardwareCache();
    ASSERT_TRUE(draw->HWSetImage(buffer));
    EXPECT_EQ(buffer->GetHardwareCache(), cache);
    EXPECT_FALSE(draw->HWSetImage(nullptr));
}

TEST_F(Draw2DEngineTest, EngineBlendLevelsBecomeBlendingAndAlphaTest) {
    // Level 1 depends on the alpha mode: premultiplied it blends with source factor one, otherwise
    // it becomes an alpha test against 128, just like level 2. Level 3 blends by source alpha. The
    // last row follows a blending one, so it also shows that blending is switched off and the
    // source factor goes back from 5 to 2.
    const struct {
        int32_t level;
        bool premultiplied;
        uint32_t blending;
        uint32_t reference;
        uint32_t source;
    } cases[] = {
        {2, false, 0, 128, 2}, {0, false, 0, 0, 2}, {1, true, 1, 0, 2}, {3, false, 1, 0, 5}, {1, false, 0, 128, 2},
    };
    for (const auto& c : cases) {
        draw->SetAlphaBlend(c.level);
        draw->SetAlphaMode(c.premultiplied);
        // The two setters are followed by an explicit update, which brings the device state in
        // line before it is read.
        draw->HWUpdateState();
        EXPECT_EQ(RenderState(kRSAlphaBlendEnable), c.blending) << c.level;
        EXPECT_EQ(RenderState(kRSAlphaTestEnable), 1u) << c.level;
        EXPECT_EQ(RenderState(kRSAlphaRef), c.reference) << c.level;
        // Direct3D numbers: one 2, source alpha 5.
        EXPECT_EQ(RenderState(kRSSrcBlend), c.source) << c.level;
    }
}

TEST_F(Draw2DEngineTest, AReservationIsDrawnAsOneIndexedTriangleList) {
    float* positions = nullptr;
    cColorARGBPacked* colors = nullptr;
    float* uvs = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(draw->ReserveVertexData(4, 6, &positions, &colors, &uvs, &indices));
    // The three elements share one 20-byte vertex without overlapping (in the format's own order).
    struct Span {
        uint8_t* at;
        int size;
    };
    std::vector<Span> spans{{reinterpret_cast<uint8_t*>(positions), 8}, {reinterpret_cast<uint8_t*>(colors), 4},
                            {reinterpret_cast<uint8_t*>(uvs), 8}};
    // Sorted by address because the element order belongs to the vertex format. With sizes 8, 4
    // and 8, each gap must equal the size of the element before it, and the whole must span 20
    // bytes.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
    EXPECT_EQ(spans[1].at - spans[0].at, spans[0].size);
    EXPECT_EQ(spans[2].at - spans[1].at, spans[1].size);
    EXPECT_EQ(spans[2].at + spans[2].size - spans[0].at, 20);
    // Two triangles that share the diagonal from vertex 0 to vertex 2, so four vertices are
    // enough.
    const uint16_t six[6] = {0, 1, 2, 0, 2, 3};
    std::copy(six, six + 6, indices);
    DeviceDraws().clear();
    EXPECT_TRUE(draw->DrawTriangleList());
    ASSERT_EQ(DeviceDraws().size(), 1u);
    EXPECT_EQ(DeviceDraws()[0].type, 3u);
    // Six indices at three for each triangle.
    EXPECT_EQ(DeviceDraws()[0].primitives, 2u);
    EXPECT_EQ(DeviceDraws()[0].vertices, 4u);
    EXPECT_EQ(DeviceDraws()[0].minIndex, 0u);
}

TEST_F(Draw2DEngineTest, RectanglesReachTheDeviceAsOneDrawUntilATriangleComesBetween) {
    auto* view = new cBackbufferAsVXBuffer();
    view->AddRef();
    cIVXDrawContextEngine* engine = nullptr;
    ASSERT_TRUE(draw->CreateEngine(static_cast<cIVXBuffer*>(view), &engine));
    ASSERT_TRUE(engine->Init(static_cast<cIVXBuffer*>(view)));
    const uint32_t color = 0xFF102030;
    engine->SetColorTable(0, 1, &color);
    const float a[4] = {0, 0, 10, 10};
    const float b[4] = {20, 20, 30, 30};
    const float t[6] = {0, 0, 5, 0, 0, 5};
    DeviceDraws().clear();
    // The last argument counts points, not floats: two corners for a rectangle, three for a
    // triangle.
    engine->Draw(cIVXDrawContext::kFillRect, a, 2);
    engine->Draw(cIVXDrawContext::kFillRect, b, 2);
    // Rectangles are held back for batching, so the draw list is complete only after a flush.
    engine->Flush();
    ASSERT_EQ(DeviceDraws().size(), 1u);
    // Each rectangle becomes four vertices and two triangles, so the pair gives 8 and 4 in a
    // single draw.
    EXPECT_EQ(DeviceDraws()[0].primitives, 4u);
    EXPECT_EQ(DeviceDraws()[0].vertices, 8u);
    DeviceDraws().clear();
    engine->Draw(cIVXDrawContext::kFillRect, a, 2);
    engine->Draw(cIVXDrawContext::kFillTri, t, 3);
    engine->Draw(cIVXDrawContext::kFillRect, b, 2);
    engine->Flush();
    // The triangle cannot join the rectangles, and the drawing order must hold: the first
    // rectangle goes out before it and the second starts a new draw.
    ASSERT_EQ(DeviceDraws().size(), 3u);
    EXPECT_EQ(DeviceDraws()[1].primitives, 1u);
    EXPECT_EQ(DeviceDraws()[1].vertices, 3u);
    engine->Shutdown();
    engine->Release();
    view->Release();
}

// Positions of the vertices of each indexed draw since the last clear, read back from the vertex array.
std::vector<std::vector<std::pair<float, float>>> DrawnPositions(cDraw2D& draw) {
    // The lowest of the three element pointers is the vertex itself.
    float* positions = nullptr;
    cColorARGBPacked* colors = nullptr;
    float* uvs = nullptr;
    uint16_t* indices = nullptr;
    // Copied first, because the probe below issues a draw call of its own that could change the
    // live list.
    std::vector<IndexedDraw> draws = DeviceDraws();
    std::vector<std::vector<std::pair<float, float>>> out;
    // Reserves one vertex and no indices just to learn the layout: the pointers show where the
    // position lies inside a vertex.
    if (!draw.ReserveVertexData(1, 0, &positions, &colors, &uvs, &indices)) {
        return out;
    }
    auto* base = std::min({reinterpret_cast<uint8_t*>(positions), reinterpret_cast<uint8_t*>(colors),
                           reinterpret_cast<uint8_t*>(uvs)});
    const size_t positionOffset = static_cast<size_t>(reinterpret_cast<uint8_t*>(positions) - base);
    // Ends the probe's reservation before the buffer is locked for reading.
    draw.DrawTriangleList();
    auto* array = dynamic_cast<cDynamicVertexComponentArrayDX*>(draw.VertexArray());
    // Like the other early exits, this returns an empty list, which the callers' size assertions
    // catch.
    if (array == nullptr) {
        return out;
    }
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    if (array->Direct3DVertexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY) != D3D_OK) {
        return out;
    }
    for (const IndexedDraw& d : draws) {
        std::vector<std::pair<float, float>> vertices;
        for (uint32_t i = 0; i < d.vertices; ++i) {
            float xy[2];
            // A vertex takes 20 bytes. With baseVertex 4 and i 1, the position is read at byte 100
            // plus positionOffset.
            std::memcpy(xy, static_cast<uint8_t*>(data) + (d.baseVertex + i) * 20 + positionOffset, sizeof(xy));
            vertices.emplace_back(xy[0], xy[1]);
        }
        out.push_back(vertices);
    }
    array->Direct3DVertexBuffer()->Unlock();
    return out;
}

TEST_F(Draw2DEngineTest, ImageBlitsDrawOneQuadPerTile) {
    const uint32_t image = draw->CreateImage(300, 100, 32, 8);
    // Takes the handle reference that ReleaseImageHandle gives back near the end of the test.
    draw->DuplicateImageHandle(image);
    draw->SetBlitMode(cDraw2D::kBlitOpaque, 1.0f);
    DeviceDraws().clear();
    // The target is twice the image size, so the tile edge at column 254 lands at x 508.
    draw->Blit(cKJRect{0, 0, 600, 200}, image);
    using Quad = std::vector<std::pair<float, float>>;
    // Reading the positions back draws too, so the list is cleared again before the next blit.
    auto quads = DrawnPositions(*draw);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0], (Quad{{0, 0}, {508, 0}, {508, 200}, {0, 200}}));
    EXPECT_EQ(quads[1], (Quad{{508, 0}, {600, 0}, {600, 200}, {508, 200}}));
    // A part across the tile edge, at its own size.
    DeviceDraws().clear();
    // Columns 250 to 260 cross the edge at 254: four come from the first tile and six from the
    // second. Starting at x 5, the quads run from 5 to 9 and from 9 to 15, and y runs from 6 to
    // 16.
    draw->Blit(5, 6, image, cKJRect{250, 0, 260, 10});
    quads = DrawnPositions(*draw);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0], (Quad{{5, 6}, {9, 6}, {9, 16}, {5, 16}}));
    EXPECT_EQ(quads[1], (Quad{{9, 6}, {15, 6}, {15, 16}, {9, 16}}));
    // Null, bad or freed handles draw nothing.
    DeviceDraws().clear();
    draw->Blit(0, 0, cDraw2D::kNullImage);
    draw->Blit(0, 0, 12345u);
    draw->ReleaseImageHandle(image);
    // The same handle value as before, now released, has to be turned away like one that never
    // existed.
    draw->Blit(0, 0, image);
    EXPECT_TRUE(DeviceDraws().empty());
}

} // namespace
} // namespace draw2dtest
