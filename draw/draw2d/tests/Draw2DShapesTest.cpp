/*
 * Checks cDraw2D in two ways: through a brush that writes down each shape it is handed, and
 * through the state tracked by the shared device. The fixture gives every test a new cDraw2D with
 * the recording brush already selected, so drawing calls end up as points and values in the
 * brush's list. Coordinate spaces and blit modes are read back as constants, viewport and render
 * states. The device belongs to the whole program and is not reset here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "graphics/device/VXGraphic4DeviceStateDX.h"

namespace draw2dtest {
namespace {

// A brush that keeps what it is handed.
class RecordingBrush final : public cIBrush {
public:
    struct Shape {
        tShapeType type;
        std::vector<std::pair<float, float>> points;
        std::vector<float> values;
    };

    bool QueryInterface(uint32_t iid, void** out) override {
        // Id 1 and the brush's own id are answered; any other id, or a null out, is refused before
        // out is written. Success takes a reference the caller must release.
        if (out == nullptr || (iid != 1 && iid != kIID)) {
            return false;
        }
        *out = static_cast<cIBrush*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++refs; }
    // Does not delete at zero, because the brush is a member of the fixture; the count is only
    // there for the tests to read.
    uint32_t Release() override { return --refs; }
    cIStateBlock* OnBrushSelected(cIDraw2D* draw2D, cIDevice* device) override {
        ++selected;
        selectedWith = draw2D;
        selectedOn = device;
        return nullptr;
    }
    bool Draw(cIDraw2D*, tShapeType type, int32_t count, const nVXNumerics::cVector2f* points,
              const float* values) override {
        Shape s{type, {}, {}};
        for (int32_t i = 0; i < count; ++i) {
            s.points.emplace_back(points[i][0], points[i][1]);
            s.values.push_back(values[i]);
        }
        shapes.push_back(s);
        return true;
    }

    uint32_t refs = 0;
    int selected = 0;
    cIDraw2D* selectedWith = nullptr;
    cIDevice* selectedOn = nullptr;
    std::vector<Shape> shapes;
};

class ShapesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        draw = new cDraw2D();
        draw->AddRef();
        draw->SelectBrush(&brush);
    }
    void TearDown() override {
        draw->Release();
        EXPECT_EQ(brush.refs, 0u);
    }
    // Points into the device's live state, not at a copy, so a pointer fetched once shows the new
    // constants after a later push.
    const float* Constants() { return &SharedDevice().State().Current().vertexFloats[0][0]; }

    RecordingBrush brush;
    cDraw2D* draw = nullptr;
};

using Points = std::vector<std::pair<float, float>>;

TEST_F(ShapesTest, SelectingABrushHoldsItAndAsksItForItsState) {
    EXPECT_EQ(brush.selected, 1);
    EXPECT_EQ(brush.selectedWith, static_cast<cIDraw2D*>(draw));
    EXPECT_EQ(brush.selectedOn, static_cast<cIDevice*>(&SharedDevice()));
    EXPECT_EQ(brush.refs, 1u);
    EXPECT_EQ(draw->SelectedBrush(), &brush);
    draw->SelectBrush(nullptr);
    EXPECT_EQ(brush.refs, 0u);
    EXPECT_EQ(draw->SelectedBrush(), nullptr);
    // Without a brush a shape draws nothing.
    draw->FillRect(0, 0, 5, 5);
    EXPECT_TRUE(brush.shapes.empty());
}

TEST_F(ShapesTest, ShapesReachTheBrushAsPointsWithValues) {
    draw->FillRect(5, 6, 10, 20);
    draw->FillRect(5, 5, 0, 0);
    draw->FillPolygon3(1, 2, 3, 4, 5, 6);
    draw->FillPolygon4(1, 2, 3, 4, 5, 6, 7, 8);
    ASSERT_EQ(brush.shapes.size(), 4u);
    EXPECT_EQ(brush.shapes[0].type, cIBrush::kShapeFill);
    // Width 10 and height 20 from (5, 6) reach (15, 26). The corners run top left, top right,
    // bottom right, bottom left, and each one's value is its index.
    EXPECT_EQ(brush.shapes[0].points, (Points{{5, 6}, {15, 6}, {15, 26}, {5, 26}}));
    EXPECT_EQ(brush.shapes[0].values, (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(brush.shapes[1].points, (Points{{5, 5}, {5, 5}, {5, 5}, {5, 5}}));
    EXPECT_EQ(brush.shapes[2].points, (Points{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(brush.shapes[2].values, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(brush.shapes[3].points, (Points{{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
}

TEST_F(ShapesTest, ALineIsAQuadCentredOnPixelCentres) {
    draw->Line(0, 0, 10, 0, 2);
    ASSERT_EQ(brush.shapes.size(), 1u);
    EXPECT_EQ(brush.shapes[0].type, cIBrush::kShapeLine);
    // Pixel centres lie at .5, so the centre line is y = 0.5 and a width of 2 covers -0.5 to 1.5.
    // Lengthwise the ends go half a pixel past the centres 0.5 and 10.5, giving 0 to 11.
    EXPECT_EQ(brush.shapes[0].points, (Points{{0, -0.5f}, {11, -0.5f}, {11, 1.5f}, {0, 1.5f}}));
    EXPECT_EQ(brush.shapes[0].values, (std::vector<float>{0, 1, 1, 0}));
    // Zero length: a width × width square on the pixel instead of a division by zero.
    draw->Line(4, 7, 4, 7, 1);
    draw->Line(4, 7, 4, 7, 3);
    ASSERT_EQ(brush.shapes.size(), 3u);
    EXPECT_EQ(brush.shapes[1].points, (Points{{4, 7}, {5, 7}, {5, 8}, {4, 8}}));
    EXPECT_EQ(brush.shapes[2].points, (Points{{3, 6}, {6, 6}, {6, 9}, {3, 9}}));
}

TEST_F(ShapesTest, RelativeSpacesMoveAndNestTheirClips) {
    draw->PushCoordSpace(0, 0, cKJRect{0, 0, 12, 12}, false, 0.5f);
    draw->PushCoordSpace(10, 10, cKJRect{0, 0, 5, 5}, true, 0.5f);
    EXPECT_EQ(draw->CoordSpaceTranslation(), (cKJPoint{10, 10}));
    // The relative clip is first moved by the translation to 10..15, then cut by the parent's edge
    // at 12, which leaves 10..12.
    EXPECT_EQ(draw->CoordSpaceClippingRegion(), (cKJRect{10, 10, 12, 12}));
    EXPECT_EQ(draw->CoordSpaceStackDepth(), 3);
    draw->PopCoordSpace();
    draw->PushCoordSpace(10, 10, cKJRect{5, 5, 8, 8}, true, 0.5f);
    // Moved by 10, this clip is 15..18 and misses the parent's 0..12. A disjoint result becomes
    // all zeros, not an inverted rectangle.
    EXPECT_EQ(draw->CoordSpaceClippingRegion(), (cKJRect{0, 0, 0, 0}));
    EXPECT_TRUE(draw->IsClipEmpty());
    draw->FillRect(0, 0, 3, 3);
    EXPECT_TRUE(brush.shapes.empty());
    draw->PopCoordSpace();
    EXPECT_FALSE(draw->IsClipEmpty());
    draw->FillRect(0, 0, 3, 3);
    EXPECT_EQ(brush.shapes.size(), 1u);
    draw->PopCoordSpace();
    // An absolute space is limited to the target; the bottom entry is never popped.
    draw->PushCoordSpace(cKJRect{-10, -10, 5000, 5000}, false, 0.25f);
    EXPECT_EQ(draw->CoordSpaceClippingRegion(), (cKJRect{0, 0, 800, 600}));
    draw->PopCoordSpace();
    draw->PopCoordSpace();
    EXPECT_EQ(draw->CoordSpaceStackDepth(), 1);
    EXPECT_EQ(draw->CoordSpaceClippingRegion(), (cKJRect{0, 0, 800, 600}));
}

TEST_F(ShapesTest, TheCoordinateSpaceBecomesViewportAndConstants) {
    draw->SelectBrush(&brush);
    const float* c = Constants();
    // On the whole 800 × 600 target one pixel is 2/800 = 0.0025 across and 2/600 = 1/300 down,
    // negative because clip space points up. The offsets go half a pixel past the corner: -1 -
    // 1/800 = -1.00125 and 1 + 1/600 = 1.0016667.
    EXPECT_FLOAT_EQ(c[0], 0.0025f);
    EXPECT_FLOAT_EQ(c[1], -1.0f / 300);
    EXPECT_FLOAT_EQ(c[4], -1.00125f);
    EXPECT_NEAR(c[5], 1.0016667f, 1e-6);
    EXPECT_FLOAT_EQ(c[6], 0.5f);
    EXPECT_FLOAT_EQ(c[7], 1.0f);
    const float* viewport = SharedDevice().State().Current().viewport;
    EXPECT_FLOAT_EQ(viewport[0], 0);
    EXPECT_FLOAT_EQ(viewport[1], 0);
    EXPECT_FLOAT_EQ(viewport[2], 1);
    EXPECT_FLOAT_EQ(viewport[3], 1);

    draw->PushCoordSpace(7, 9, cKJRect{93, 41, 293, 141}, false, 0.5f);
    // The rectangle is in the space's own coordinates, so (7, 9) is added even though the space is
    // not relative: 93 + 7 = 100, 41 + 9 = 50.
    EXPECT_EQ(draw->CoordSpaceClippingRegion(), (cKJRect{100, 50, 300, 150}));
    // Left, top, right and bottom are fractions of the target: 100/800, 50/600, 300/800 and
    // 150/600.
    EXPECT_FLOAT_EQ(viewport[0], 0.125f);
    EXPECT_FLOAT_EQ(viewport[1], 50.0f / 600);
    EXPECT_FLOAT_EQ(viewport[2], 0.375f);
    EXPECT_FLOAT_EQ(viewport[3], 0.25f);
    // The space's point (100 - 7, 50 - 9) lands half a pixel before the viewport's corner.
    EXPECT_FLOAT_EQ((100 - 7) * c[0] + c[4], -1.0f - 1.0f / 200);
    EXPECT_FLOAT_EQ((50 - 9) * c[1] + c[5], 1.0f + 1.0f / 100);
    draw->PopCoordSpace();
}

TEST_F(ShapesTest, BlitModesDropTheBrushAndSetTheFactor) {
    const struct {
        float alpha;
        // One byte is repeated in all four channels: 0.5 gives 127.5, rounded up to 128 = 0x80.
        // Alpha outside 0..1 is clamped, so 2.0 acts as 1 and -1.0 as 0.
        uint32_t color;
    } cases[] = {{1.0f, 0xFFFFFFFF}, {0.5f, 0x80808080}, {2.0f, 0xFFFFFFFF}, {-1.0f, 0}, {0.0f, 0}};
    for (const auto& c : cases) {
        draw->SelectBrush(&brush);
        draw->SetBlitMode(cDraw2D::kBlitAlphaBlend, c.alpha);
        EXPECT_EQ(draw->SelectedBrush(), nullptr);
        EXPECT_EQ(SharedDevice().State().Current().renderStates[kRSTextureFactor], c.color) << c.alpha;
    }
}

TEST_F(ShapesTest, EachBlitModeAppliesItsRecordedState) {
    // Direct3D numbers: blend one 2, source alpha 5, inverse source alpha 6; compare greater 5, greater
    // or equal 7.
    const struct {
        cDraw2D::tBlitMode mode;
        // In the same numbering a blend factor of 1 is zero and comparison 8 always passes.
        // Reference 128 with function 7 keeps pixels from alpha 128 up; reference 0 with function
        // 5 drops only alpha 0.
        uint32_t blending, source, destination, test, reference, function;
    } cases[] = {
        {cDraw2D::kBlitAlphaTest, 0, 2, 1, 1, 128, 7},
        {cDraw2D::kBlitAlphaBlend, 1, 5, 6, 1, 0, 5},
        {cDraw2D::kBlitPremultiplied, 1, 2, 6, 1, 0, 5},
        {cDraw2D::kBlitOpaque, 0, 2, 1, 0, 0, 8},
    };
    const uint32_t* rs = SharedDevice().State().Current().renderStates;
    for (const auto& c : cases) {
        draw->SetBlitMode(c.mode, 1.0f);
        SharedDevice().State().CommitState(kCategoryAll);
        EXPECT_EQ(rs[kRSAlphaBlendEnable], c.blending) << c.mode;
        EXPECT_EQ(rs[kRSSrcBlend], c.source) << c.mode;
        EXPECT_EQ(rs[kRSDestBlend], c.destination) << c.mode;
        EXPECT_EQ(rs[kRSAlphaTestEnable], c.test) << c.mode;
        EXPECT_EQ(rs[kRSAlphaRef], c.reference) << c.mode;
        EXPECT_EQ(rs[kRSAlphaFunc], c.function) << c.mode;
        EXPECT_EQ(rs[kRSZEnable], 0u) << c.mode;
        EXPECT_EQ(rs[kRSCullMode], 1u) << c.mode;
    }
}

// The first call asks for too many vertices and the second for too many indices, each with the
// other count small, so either limit has to refuse by itself.
TEST_F(ShapesTest, ReservationsPastTheLimitsAreRefused) {
    float* positions = nullptr;
    cColorARGBPacked* colors = nullptr;
    float* uvs = nullptr;
    uint16_t* indices = nullptr;
    EXPECT_FALSE(draw->ReserveVertexData(3277, 6, &positions, &colors, &uvs, &indices));
    EXPECT_FALSE(draw->ReserveVertexData(4, 32769, &positions, &colors, &uvs, &indices));
    EXPECT_EQ(positions, nullptr);
    EXPECT_EQ(indices, nullptr);
}

} // namespace
} // namespace draw2dtest
