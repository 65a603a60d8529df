/*
 * Checks the colour, outline and pattern brushes by the geometry and device state they produce,
 * not by pixels. The plain tests call brush objects directly, while the fixture draws through a
 * cDraw2D: a selected brush turns each shape into vertices, the device logs the indexed draws in
 * DeviceDraws, and Drawn() reads them back as lists of triangles. Drawn() also empties that log,
 * so a test calls it once after each group of shapes it wants to look at separately. Pattern
 * brushes additionally make a texture and a state block on selection, which are inspected
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "draw/draw2d/VXGraphic4Brushes.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceStateDX.h"

namespace draw2dtest {
namespace {

constexpr cColorARGBPacked kRed{255, 0, 0, 255};
constexpr cColorARGBPacked kBlue{0, 0, 255, 255};
constexpr cColorARGBPacked kGreen{0, 255, 0, 255};
constexpr cColorARGBPacked kWhite{255, 255, 255, 255};

// A layout of the test's own, filled piece by piece from the device's vertices. x and y, and
// likewise u and v, must stay next to each other because Drawn() copies each pair as one block of
// 8 bytes.
struct Vertex {
    float x, y;
    cColorARGBPacked color;
    float u, v;
};

// One indexed draw that reached the device, with the vertices of its triangles in index order.
struct DrawnList {
    uint32_t type;
    std::vector<Vertex> vertices;
};

nVXNumerics::cVector2f P(float x, float y) {
    nVXNumerics::cVector2f p;
    p[0] = x;
    p[1] = y;
    return p;
}

class BrushesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        draw = new cDraw2D();
        draw->AddRef();
        ASSERT_NE(draw->VertexArray(), nullptr);
        // Where position, colour and texture coordinates lie in a vertex, from one reserved vertex.
        float* positions = nullptr;
        cColorARGBPacked* colors = nullptr;
        float* uvs = nullptr;
        uint16_t* indices = nullptr;
        ASSERT_TRUE(draw->ReserveVertexData(1, 0, &positions, &colors, &uvs, &indices));
        // The component with the lowest address is taken as the start of the vertex, so the three
        // offsets hold whatever order the components have.
        const auto* base = std::min({reinterpret_cast<uint8_t*>(positions), reinterpret_cast<uint8_t*>(colors),
                                     reinterpret_cast<uint8_t*>(uvs)});
        positionOffset = static_cast<size_t>(reinterpret_cast<uint8_t*>(positions) - base);
        colorOffset = static_cast<size_t>(reinterpret_cast<uint8_t*>(colors) - base);
        uvOffset = static_cast<size_t>(reinterpret_cast<uint8_t*>(uvs) - base);
        // Finishes the reservation made only for measuring; clearing the log afterwards keeps this
        // draw out of the first Drawn() of a test.
        draw->DrawTriangleList();
        DeviceDraws().clear();
    }
    void TearDown() override {
        // The brushes held by the test body have already gone out of scope here, so the selection
        // is ended before the Draw2D object is released.
        draw->SelectBrush(nullptr);
        draw->Release();
        DeviceDraws().clear();
    }

    // The draws since the last call, read from the device's vertex and index buffers.
    std::vector<DrawnList> Drawn() {
        // The buffers are read when this is called, not when the draws happened, so call it before
        // later drawing can write over the same vertices or indices.
        std::vector<DrawnList> lists;
        void* out = nullptr;
        EXPECT_TRUE(draw->VertexArray()->QueryInterface(cIVertexComponentArrayDX::kIID, &out));
        auto* vertexDX = static_cast<cIVertexComponentArrayDX*>(out);
        IDirect3DVertexBuffer9* vb = vertexDX->Direct3DVertexBuffer();
        // Taken from the device's current state, so it is the index buffer bound last; all logged
        // draws are read through this one.
        IDirect3DIndexBuffer9* ib = SharedDevice().State().Current().indices;
        EXPECT_NE(ib, nullptr);
        void* vdata = nullptr;
        void* idata = nullptr;
        // Offset 0 and size 0 lock the whole buffer. If either lock fails the result is an empty
        // list, which the tests notice by their checks on its size.
        if (ib != nullptr && vb->Lock(0, 0, &vdata, D3DLOCK_READONLY) >= 0) {
            if (ib->Lock(0, 0, &idata, D3DLOCK_READONLY) >= 0) {
                const auto* indices = static_cast<const uint16_t*>(idata);
                const auto* bytes = static_cast<const uint8_t*>(vdata);
                for (const IndexedDraw& d : DeviceDraws()) {
                    DrawnList list{d.type, {}};
                    // Three indices per primitive holds for triangle lists only; strips or fans
                    // would need another count.
                    for (uint32_t i = 0; i < 3 * d.primitives; ++i) {
                        // Indices are relative to the draw's base vertex, so with base 100 an
                        // index of 2 means vertex 102.
                        const uint32_t vertex = d.baseVertex + indices[d.startIndex + i];
                        const uint8_t* at = bytes + vertex * cDraw2D::kVertexSize;
                        Vertex v{};
                        std::memcpy(&v.x, at + positionOffset, 8);
                        std::memcpy(&v.color, at + colorOffset, 4);
                        std::memcpy(&v.u, at + uvOffset, 8);
                        list.vertices.push_back(v);
                    }
                    lists.push_back(list);
                }
                ib->Unlock();
            }
            vb->Unlock();
        }
        vertexDX->Release();
        // Forgets the draws just read, so the next call returns only newer ones.
        DeviceDraws().clear();
        return lists;
    }

    cDraw2D* draw = nullptr;
    size_t positionOffset = 0;
    size_t colorOffset = 0;
    size_t uvOffset = 0;
};

// ---------------------------------------------------------------------------------------------------------

TEST(Brushes, FactoriesMakeEachClassAnsweringItsInterfaces) {
    const struct {
        cIVXUnknown* (*create)();
        uint32_t (*clsid)();
        uint32_t classID;
        uint32_t iid;
    } cases[] = {
        {VXCOM_nVXGraphic4_CreatecColorBrush, VXCOM_nVXGraphic4_cColorBrushCLSID, 0xDC012582, 0x9C012573},
        {VXCOM_nVXGraphic4_CreatecOutlineColorBrush, VXCOM_nVXGraphic4_cOutlineColorBrushCLSID, 0x9C1D3C77,
         0xFC1D3C6B},
        {VXCOM_nVXGraphic4_CreatecPatternBrush, VXCOM_nVXGraphic4_cPatternBrushCLSID, 0x5C0AC4AF, 0x3C0AC4A4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classID);
        EXPECT_EQ(c.clsid(), c.classID);
        cIVXUnknown* object = c.create();
        ASSERT_NE(object, nullptr);
        void* own = nullptr;
        ASSERT_TRUE(object->QueryInterface(c.iid, &own));
        // Every id must lead to the same address as the first query. This is also what lets the
        // void pointer be cast to cIVXUnknown below.
        for (const uint32_t iid : {1u, 0xDC004962u, c.iid}) {
            void* out = nullptr;
            ASSERT_TRUE(object->QueryInterface(iid, &out)) << std::hex << iid;
            EXPECT_EQ(out, own);
        }
        void* other = nullptr;
        EXPECT_FALSE(object->QueryInterface(0x12345678, &other));
        EXPECT_EQ(other, nullptr);
        EXPECT_FALSE(object->QueryInterface(c.iid, nullptr));
        // Four answered questions, four references; the last release deletes (the sanitizer sees a leak).
        auto* unknown = static_cast<cIVXUnknown*>(own);
        // The factory hands the object out with a count of zero: one query for own and three in
        // the loop make 4, and this call makes 5. A refused query that left a reference behind
        // would show up here as a higher number.
        EXPECT_EQ(unknown->AddRef(), 5u);
        for (uint32_t left = 4; left > 0; --left) {
            EXPECT_EQ(unknown->Release(), left);
        }
        EXPECT_EQ(unknown->Release(), 0u);
    }
}

TEST(Brushes, TheColourListGrowsWithBlackAndIgnoresIndexesOutsideIt) {
    // This brush lives on the stack, so it must not be given to code that takes and releases
    // references: the last release would delete it.
    cColorBrush brush;
    EXPECT_EQ(brush.NumColors(), 0);
    EXPECT_EQ(brush.Color(0), kPackedBlack255);
    // Setting a colour does not enlarge the list; only SetNumColors does.
    brush.SetColor(0, kRed);
    EXPECT_EQ(brush.NumColors(), 0);
    brush.SetNumColors(3);
    EXPECT_EQ(brush.NumColors(), 3);
    brush.SetColor(1, kRed);
    // With three colours the valid indexes are 0 to 2, so both one past the end and a negative
    // index are dropped.
    brush.SetColor(3, kBlue);
    brush.SetColor(-1, kBlue);
    EXPECT_EQ(brush.Color(0), kPackedBlack255);
    EXPECT_EQ(brush.Color(1), kRed);
    EXPECT_EQ(brush.Color(2), kPackedBlack255);
    EXPECT_EQ(brush.Color(3), kPackedBlack255);
    EXPECT_EQ(brush.Color(-1), kPackedBlack255);
    // Shrinking to two keeps colours 0 and 1, and growing again adds black behind them.
    brush.SetNumColors(2);
    brush.SetNumColors(4);
    EXPECT_EQ(brush.Color(1), kRed);
    EXPECT_EQ(brush.Color(2), kPackedBlack255);
    // A colour brush has no state block of its own to offer and gives this answer without looking
    // at either argument.
    EXPECT_EQ(brush.OnBrushSelected(nullptr, nullptr), nullptr);
    cOutlineColorBrush outline;
    EXPECT_EQ(outline.BorderColor(), kPackedBlack255);
    EXPECT_EQ(outline.FillColor(), kPackedBlack255);
    outline.SetBorderColor(kRed);
    outline.SetFillColor(kBlue);
    EXPECT_EQ(outline.BorderColor(), kRed);
    EXPECT_EQ(outline.FillColor(), kBlue);
}

TEST(Brushes, ValuesInterpolateBetweenNeighboursRoundedAsTimes256) {
    cColorBrush brush;
    brush.SetNumColors(2);
    brush.SetColor(0, cColorARGBPacked{0, 255, 10, 0});
    brush.SetColor(1, cColorARGBPacked{255, 0, 20, 255});
    const struct {
        float value;
        cColorARGBPacked want;
    } cases[] = {
        {0.0f, {0, 255, 10, 0}},
        {1.0f, {255, 0, 20, 255}},
        // 0.5 × 256 = 128; 0.5 × (10 + 20) / 255 × 256 = 15.06 → 15.
        {0.5f, {128, 128, 15, 128}},
        // Taken modulo the list: 2 is colour 0, 3 colour 1, 2.5 halfway from 0 to 1.
        {2.0f, {0, 255, 10, 0}},
        {3.0f, {255, 0, 20, 255}},
        {2.5f, {128, 128, 15, 128}},
        // From colour 1 back to colour 0.
        {1.25f, {192, 64, 18, 192}},
    };
    // The whole part picks a colour and the fraction blends towards the next. For 1.25 that is
    // three quarters of colour 1 and one quarter of colour 0: red 191.25 / 255 × 256 = 192, and
    // blue 17.5 / 255 × 256 = 17.57, rounded to 18.
    for (const auto& c : cases) {
        const cColorARGBPacked got = brush.ColorAt(c.value);
        EXPECT_EQ(got, c.want) << c.value << ": " << int{got.r} << " " << int{got.g} << " " << int{got.b} << " "
                               << int{got.a};
    }
    // Values without a meaning stay inside the list: NaN reads as 0, huge values wrap like any other.
    EXPECT_EQ(brush.ColorAt(std::nanf("")), (cColorARGBPacked{0, 255, 10, 0}));
    EXPECT_EQ(brush.ColorAt(1e30f).a, 255);
    // A channel of 255 stays 255 (255/255 × 256 is clamped), and 1/255 becomes 1.
    brush.SetColor(0, cColorARGBPacked{255, 1, 255, 255});
    EXPECT_EQ(brush.ColorAt(0.0f), (cColorARGBPacked{255, 1, 255, 255}));
}

TEST_F(BrushesTest, AColourBrushWithoutColoursDrawsAFanInOpaqueBlack) {
    cKJAutoRefCount<cColorBrush> brush(new cColorBrush());
    draw->SelectBrush(brush);
    draw->FillRect(10, 20, 30, 40);
    const std::vector<DrawnList> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].type, 3u);
    // The fan (0, 1, 2), (0, 2, 3) of the corners.
    const float want[6][2] = {{10, 20}, {40, 20}, {40, 60}, {10, 20}, {40, 60}, {10, 60}};
    ASSERT_EQ(drawn[0].vertices.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const Vertex& v = drawn[0].vertices[i];
        EXPECT_EQ(v.x, want[i][0]) << i;
        EXPECT_EQ(v.y, want[i][1]) << i;
        EXPECT_EQ(v.color, kPackedBlack255) << i;
        // A colour brush has no use for texture coordinates but still has to write them, as zeros.
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 0.0f);
    }
}

TEST_F(BrushesTest, RedAndBlueRunAlongALineAndAlternateOverARectangle) {
    cKJAutoRefCount<cColorBrush> brush(new cColorBrush());
    brush->SetNumColors(2);
    brush->SetColor(0, kRed);
    brush->SetColor(1, kBlue);
    draw->SelectBrush(brush);
    draw->Line(0, 0, 10, 0, 2);
    draw->FillRect(0, 0, 4, 4);
    const std::vector<DrawnList> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    // Line quad corners carry 0, 1, 1, 0: start red, end blue. Fan order 0 1 2 0 2 3.
    const cColorARGBPacked line[6] = {kRed, kBlue, kBlue, kRed, kBlue, kRed};
    // The rectangle's corners carry 0, 1, 0, 1, so corners 0 and 2 are red, 1 and 3 blue. Reading
    // them in fan order gives this row.
    const cColorARGBPacked rect[6] = {kRed, kBlue, kRed, kRed, kRed, kBlue};
    ASSERT_EQ(drawn[0].vertices.size(), 6u);
    ASSERT_EQ(drawn[1].vertices.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(drawn[0].vertices[i].color, line[i]) << i;
        EXPECT_EQ(drawn[1].vertices[i].color, rect[i]) << i;
    }
    // The line ends at x = 10, and its quad reaches to 11 so that the pixel at the end is covered
    // too.
    EXPECT_EQ(drawn[0].vertices[1].x, 11.0f);
}

TEST_F(BrushesTest, ShapesPastTheReservationLimitAreRefusedWithoutDrawing) {
    cKJAutoRefCount<cColorBrush> colour(new cColorBrush());
    cKJAutoRefCount<cOutlineColorBrush> outline(new cOutlineColorBrush());
    cKJAutoRefCount<cPatternBrush> pattern(new cPatternBrush());
    std::vector<nVXNumerics::cVector2f> points;
    std::vector<float> values;
    // Points on a circle of radius 50, about 0.1 apart. Neighbours must differ, because the
    // outline brush leaves out edges of zero length and would then need fewer vertices than the
    // limits below assume.
    for (int i = 0; i < 3277; ++i) {
        const double a = 2 * std::numbers::pi * i / 3277;
        points.push_back(P(static_cast<float>(100 + 50 * std::cos(a)), static_cast<float>(100 + 50 * std::sin(a))));
        values.push_back(0);
    }
    for (cIBrush* brush : {static_cast<cIBrush*>(colour), static_cast<cIBrush*>(outline),
                           static_cast<cIBrush*>(pattern)}) {
        EXPECT_FALSE(brush->Draw(draw, cIBrush::kShapeFill, 3277, points.data(), values.data()));
        // At the limit the fan fits.
        EXPECT_EQ(brush->Draw(draw, cIBrush::kShapeLine, 3276, points.data(), values.data()), true);
    }
    // One fan from each brush. As a line shape the outline brush adds no border, which would have
    // been a draw of its own.
    EXPECT_EQ(DeviceDraws().size(), 3u);
    // The outline's border of 819 edges (3276 vertices) fits, of 820 does not.
    DeviceDraws().clear();
    EXPECT_TRUE(outline->Draw(draw, cIBrush::kShapeFill, 819, points.data(), values.data()));
    EXPECT_EQ(DeviceDraws().size(), 2u);
    DeviceDraws().clear();
    // A border takes four vertices per edge, and 820 × 4 = 3280 is above the 3276 that still fit.
    // The fill is drawn separately and before the border, so false here does not mean that nothing
    // reached the device.
    EXPECT_FALSE(outline->Draw(draw, cIBrush::kShapeFill, 820, points.data(), values.data()));
    EXPECT_EQ(DeviceDraws().size(), 1u);
}

TEST_F(BrushesTest, TheOutlineBrushDrawsALineAsOneQuadAndARectangleWithFourBorders) {
    cKJAutoRefCount<cOutlineColorBrush> brush(new cOutlineColorBrush());
    brush->SetBorderColor(kRed);
    brush->SetFillColor(kGreen);
    draw->SelectBrush(brush);
    draw->Line(0, 0, 10, 0, 1);
    std::vector<DrawnList> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].vertices.size(), 6u);
    for (const Vertex& v : drawn[0].vertices) {
        EXPECT_EQ(v.color, kRed);
    }

    draw->FillRect(5, 6, 10, 20);
    drawn = Drawn();
    // The fill comes first and the border second, so the border lies on top of the fill's outer
    // pixels.
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[0].vertices.size(), 6u);
    for (const Vertex& v : drawn[0].vertices) {
        EXPECT_EQ(v.color, kGreen);
    }
    // Each edge p → q becomes the triangles (p, q, q + n) and (p, q + n, p + n), n pointing inside.
    ASSERT_EQ(drawn[1].vertices.size(), 24u);
    // The top edge runs from (5, 6) to (15, 6) with n = (0, 1), which gives the inner corners (15,
    // 7) and (5, 7). No vertex leaves the rectangle from (5, 6) to (15, 26), so the border does
    // not enlarge the shape.
    const float want[4][6][2] = {
        {{5, 6}, {15, 6}, {15, 7}, {5, 6}, {15, 7}, {5, 7}},
        {{15, 6}, {15, 26}, {14, 26}, {15, 6}, {14, 26}, {14, 6}},
        {{15, 26}, {5, 26}, {5, 25}, {15, 26}, {5, 25}, {15, 25}},
        {{5, 26}, {5, 6}, {6, 6}, {5, 26}, {6, 6}, {6, 26}},
    };
    for (size_t e = 0; e < 4; ++e) {
        for (size_t i = 0; i < 6; ++i) {
            const Vertex& v = drawn[1].vertices[6 * e + i];
            EXPECT_FLOAT_EQ(v.x, want[e][i][0]) << e << " " << i;
            EXPECT_FLOAT_EQ(v.y, want[e][i][1]) << e << " " << i;
            EXPECT_EQ(v.color, kRed);
        }
    }
}

TEST_F(BrushesTest, TheOutlineBorderSkipsEdgesOfZeroLength) {
    cKJAutoRefCount<cOutlineColorBrush> brush(new cOutlineColorBrush());
    draw->SelectBrush(brush);
    // Four equal points: no edge has a direction, so no border at all.
    draw->FillRect(5, 5, 0, 0);
    std::vector<DrawnList> drawn = Drawn();
    // Only the fill is drawn; with no edges left, the border does not issue an empty draw.
    ASSERT_EQ(drawn.size(), 1u);
    // A triangle with a repeated corner keeps the borders of its two real edges.
    draw->FillPolygon4(0, 0, 10, 0, 10, 0, 0, 10);
    drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    // Six vertices for each edge that has a length: (0, 0) to (10, 0), (10, 0) to (0, 10) and (0,
    // 10) back to (0, 0). The edge between the two equal corners adds nothing.
    ASSERT_EQ(drawn[1].vertices.size(), 18u);
    for (const Vertex& v : drawn[1].vertices) {
        // Scaling an edge of zero length to a unit normal would divide zero by zero and put NaN
        // into the vertices.
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
    }
}

// A 4 × 2 pattern of distinct ARGB8888 texels.
struct Pattern {
    static constexpr uint32_t kW = 4;
    static constexpr uint32_t kH = 2;
    uint32_t texels[kW * kH];
    cIPixelFormat* format;
    Pattern() : format(nKJGraphic4::PixelFormatsManager()->PixelFormatARGB(32, 8, 8, 8, 8)) {
        for (uint32_t i = 0; i < kW * kH; ++i) {
            // Each channel steps by its own amount and stays within a byte up to i = 7, so a
            // swapped channel or a misplaced texel is noticed. Texel 1, for example, is
            // 0xFF1FE111.
            texels[i] = 0xFF000000u | (i * 0x1F) << 16 | (255 - i * 30) << 8 | (i * 17);
        }
    }
};

TEST_F(BrushesTest, APatternIsCopiedAndUploadedOnSelectionWithOneRecordedStateBlock) {
    Pattern pattern;
    ASSERT_NE(pattern.format, nullptr);
    cKJAutoRefCount<cPatternBrush> brush(new cPatternBrush());
    std::vector<uint32_t> caller(pattern.texels, pattern.texels + 8);
    brush->Init(caller.data(), pattern.format, Pattern::kW, Pattern::kH, Pattern::kW * 4);
    // The brush keeps its own copy.
    caller.assign(8, 0);
    // Init touches no device object; the texture and the state block are first made when the brush
    // is selected.
    EXPECT_EQ(brush->Texture(), nullptr);
    draw->SelectBrush(brush);
    ASSERT_NE(brush->Texture(), nullptr);
    ASSERT_TRUE(brush->Texture()->IsInitialized());
    int32_t width = 0;
    EXPECT_EQ(ReadTexture(brush->Texture(), &width), std::vector<uint32_t>(pattern.texels, pattern.texels + 8));
    EXPECT_EQ(width, 4);
    cIStateBlock* block = brush->StateBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->IsInitialized());

    // The block sets linear filtering without mips, the texture in stage 0, and selects the texture.
    draw->SelectBrush(nullptr);
    // Clears what the earlier selection left in the device state, so the values checked below can
    // only come from the block.
    SharedDevice().State().ResetToDefaultState(3);
    // The texture and block are still good, so a second selection must return the same block and
    // not record another.
    EXPECT_EQ(brush->OnBrushSelected(draw, &SharedDevice()), block);
    SharedDevice().State().SetStateBlock(block);
    SharedDevice().State().CommitState(kCategoryAll);
    const auto& current = SharedDevice().State().Current();
    void* out = nullptr;
    ASSERT_TRUE(brush->Texture()->QueryInterface(cITextureBase::kD3DBaseTextureIID, &out));
    EXPECT_EQ(current.textures[0], out);
    EXPECT_EQ(current.samplerStates[0][kSampMinFilter], 2u);
    EXPECT_EQ(current.samplerStates[0][kSampMagFilter], 2u);
    EXPECT_EQ(current.samplerStates[0][kSampMipFilter], 0u);
    // The stage takes colour and alpha from the texture alone. That matters because pattern
    // vertices carry an all-zero colour, which would wipe out the pattern if it were mixed in.
    EXPECT_EQ(current.stageStates[0][kTSSColorOp], 2u);
    EXPECT_EQ(current.stageStates[0][kTSSColorArg1], 2u);
    EXPECT_EQ(current.stageStates[0][kTSSAlphaOp], 2u);
    EXPECT_EQ(current.stageStates[0][kTSSAlphaArg1], 2u);

    // The copied texels have to go too, otherwise the selection below would build the texture
    // again.
    brush->Shutdown();
    EXPECT_EQ(brush->Texture(), nullptr);
    EXPECT_EQ(brush->StateBlock(), nullptr);
    // Empty: nothing to upload, the Draw2D object's own state applies.
    EXPECT_EQ(brush->OnBrushSelected(draw, &SharedDevice()), nullptr);
}

TEST_F(BrushesTest, PatternCoordinatesRepeatEveryPatternAndFollowRotationAndOffset) {
    Pattern pattern;
    cKJAutoRefCount<cPatternBrush> brush(new cPatternBrush());
    brush->Init(pattern.texels, pattern.format, Pattern::kW, Pattern::kH, Pattern::kW * 4);
    // Set before the texture exists: applied when it is made.
    brush->SetRotation(static_cast<float>(std::numbers::pi / 2));
    brush->SetOffset(-5.0f, 3.0f);
    EXPECT_FLOAT_EQ(brush->Rotation(), static_cast<float>(std::numbers::pi / 2));
    // The offset is returned as it was set; it is reduced to less than one pattern only when
    // coordinates are computed.
    EXPECT_EQ(brush->Offset()[0], -5.0f);
    EXPECT_EQ(brush->Offset()[1], 3.0f);
    draw->SelectBrush(brush);
    float u = 0;
    float v = 0;
    // u = (cos x − sin y) / W... : at (2, 4) rotated a quarter turn u = −4/2 + fmod(−5, 4)/4, v = 2/4 + 1/2.
    brush->TexCoords(2, 4, &u, &v);
    // The point is first divided by the pattern size, (2/4, 4/2) = (0.5, 2), then turned to (−2,
    // 0.5), then moved by (−0.25, 0.5), which gives (−2.25, 1). The tolerance is needed because
    // the cosine of a float quarter turn is not exactly zero.
    EXPECT_NEAR(u, -4.0f / 2 - 0.25f, 1e-6);
    EXPECT_NEAR(v, 2.0f / 4 + 0.5f, 1e-6);

    // At rotation 0 an offset of one whole pattern changes nothing.
    brush->SetRotation(0);
    brush->SetOffset(0, 0);
    draw->FillRect(3, 1, 7, 9);
    const std::vector<DrawnList> plain = Drawn();
    // The brush stays selected while its offset changes; the next shape must use the new offset
    // without another selection.
    brush->SetOffset(Pattern::kW, Pattern::kH);
    draw->FillRect(3, 1, 7, 9);
    const std::vector<DrawnList> moved = Drawn();
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(plain[0].vertices.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        // Exact equality is intended: the remainders of 4 by 4 and of 2 by 2 are zero, so both
        // draws compute with the same numbers.
        EXPECT_EQ(plain[0].vertices[i].u, moved[0].vertices[i].u);
        EXPECT_EQ(plain[0].vertices[i].v, moved[0].vertices[i].v);
        EXPECT_EQ(plain[0].vertices[i].color, (cColorARGBPacked{}));
    }
    // Vertex 1 is the corner (10, 1) and vertex 2 is (10, 10). Coordinates follow the position on
    // the target, not the rectangle's own corner, and run past 1 to repeat the pattern: 2.5 times
    // across by x = 10.
    EXPECT_FLOAT_EQ(plain[0].vertices[1].u, 10.0f / 4);
    EXPECT_FLOAT_EQ(plain[0].vertices[2].v, 10.0f / 2);
}

TEST_F(BrushesTest, APatternWhoseTextureWasLostIsMadeAgainOnTheNextSelection) {
    Pattern pattern;
    cKJAutoRefCount<cPatternBrush> brush(new cPatternBrush());
    brush->Init(pattern.texels, pattern.format, Pattern::kW, Pattern::kH, Pattern::kW * 4);
    draw->SelectBrush(brush);
    ASSERT_NE(brush->Texture(), nullptr);
    // What a device reset does to the brush's device resources.
    brush->Texture()->Shutdown();
    brush->StateBlock()->Shutdown();
    // The brush still holds both objects, only emptied, so checking its pointers for null would
    // not reveal the loss.
    ASSERT_FALSE(brush->Texture()->IsInitialized());
    // This brush is already the selected one. Selecting it again must still reach the brush, or
    // the texture would stay empty.
    draw->SelectBrush(brush);
    ASSERT_NE(brush->Texture(), nullptr);
    EXPECT_TRUE(brush->Texture()->IsInitialized());
    // The texels come from the copy the brush made in Init, so the caller need not supply them
    // again.
    EXPECT_EQ(ReadTexture(brush->Texture()), std::vector<uint32_t>(pattern.texels, pattern.texels + 8));
    ASSERT_NE(brush->StateBlock(), nullptr);
    EXPECT_TRUE(brush->StateBlock()->IsInitialized());
}

} // namespace
} // namespace draw2dtest
