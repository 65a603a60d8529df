#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "draw/draw2d/VXGraphic4Brushes.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"

// Brushes drawn through the Draw2D object onto the device's back buffer and read back.
namespace draw2dtest {
namespace {

constexpr cColorARGBPacked kRed{255, 0, 0, 255};
constexpr cColorARGBPacked kBlue{0, 0, 255, 255};
constexpr cColorARGBPacked kGreen{0, 255, 0, 255};
constexpr cColorARGBPacked kBlack{0, 0, 0, 255};
constexpr cColorARGBPacked kWhite{255, 255, 255, 255};
constexpr cColorARGBPacked kGrey{128, 128, 128, 255};

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class BrushReadBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        draw = new cDraw2D();
        draw->AddRef();
        ASSERT_NE(draw->VertexArray(), nullptr);
        SetDrawsReachDevice(true);
        Background(kGrey);
    }
    void TearDown() override {
        SetDrawsReachDevice(false);
        draw->SelectBrush(nullptr);
        draw->Release();
        DeviceDraws().clear();
    }
    // Fills the whole target with one colour through a colour brush.
    void Background(const cColorARGBPacked& color) {
        cKJAutoRefCount<cColorBrush> brush(new cColorBrush());
        brush->SetNumColors(1);
        brush->SetColor(0, color);
        draw->SelectBrush(brush);
        draw->FillRect(-10, -10, 820, 620);
        draw->SelectBrush(nullptr);
    }
    // The colours met along a row or column, each repeated colour once with its pixel count.
    static std::vector<std::pair<Rgb, int>> Runs(const vx::testing::TestImage& image, int x, int y, int dx, int dy,
                                                 int n) {
        std::vector<std::pair<Rgb, int>> runs;
        for (int i = 0; i < n; ++i, x += dx, y += dy) {
            const Rgb c = At(image, x, y);
            if (runs.empty() || !(runs.back().first == c)) {
                runs.emplace_back(c, 0);
            }
            ++runs.back().second;
        }
        return runs;
    }
    static Rgb At(const vx::testing::TestImage& image, int x, int y) {
        const uint8_t* p = image.At(x, y);
        return Rgb{p[0], p[1], p[2]};
    }

    cDraw2D* draw = nullptr;
};

TEST_F(BrushReadBackTest, ColourBrushesDrawBlackGradientsAndAlternatingCorners) {
    cKJAutoRefCount<cColorBrush> empty(new cColorBrush());
    draw->SelectBrush(empty);
    draw->FillRect(10, 10, 20, 20);

    cKJAutoRefCount<cColorBrush> brush(new cColorBrush());
    brush->SetNumColors(2);
    brush->SetColor(0, kRed);
    brush->SetColor(1, kBlue);
    draw->SelectBrush(brush);
    draw->Line(100, 100, 300, 100, 3);
    draw->FillRect(400, 100, 100, 100);

    const vx::testing::TestImage image = SharedDevice().ReadBack();
    ASSERT_EQ(image.width, 800);
    EXPECT_EQ(At(image, 20, 20), (Rgb{0, 0, 0}));
    // The grey byte 128 comes out as 129 (128 / 255 × 256 = 128.5).
    EXPECT_EQ(At(image, 5, 20), (Rgb{129, 129, 129}));
    // The line runs from red to blue.
    const Rgb start = At(image, 101, 100);
    const Rgb middle = At(image, 200, 100);
    const Rgb end = At(image, 298, 100);
    EXPECT_GT(start.r, 240) << start;
    EXPECT_LT(start.b, 15) << start;
    EXPECT_GT(end.b, 240) << end;
    EXPECT_LT(end.r, 15) << end;
    EXPECT_NEAR(middle.r, 128, 4) << middle;
    EXPECT_NEAR(middle.b, 128, 4) << middle;
    // The rectangle covers exactly its pixels.
    for (const auto& [x, y, inside] : {std::tuple{399, 150, false}, std::tuple{400, 150, true},
                                       std::tuple{499, 150, true}, std::tuple{500, 150, false},
                                       std::tuple{450, 99, false}, std::tuple{450, 100, true},
                                       std::tuple{450, 199, true}, std::tuple{450, 200, false}}) {
        EXPECT_EQ(At(image, x, y) == (Rgb{129, 129, 129}), !inside) << x << ", " << y;
    }
    // Corners in order take colours 0, 1, 0, 1.
    // (One pixel in from each corner: the colour there is within 3 % of the corner's.)
    const Rgb corners[4] = {At(image, 401, 101), At(image, 498, 101), At(image, 498, 198), At(image, 401, 198)};
    for (int i = 0; i < 4; ++i) {
        const bool red = i % 2 == 0;
        EXPECT_GT(red ? corners[i].r : corners[i].b, 235) << i << corners[i];
        EXPECT_LT(red ? corners[i].b : corners[i].r, 20) << i << corners[i];
    }
}

TEST_F(BrushReadBackTest, HalfwayBetweenBlackAndWhiteIs128) {
    cKJAutoRefCount<cColorBrush> brush(new cColorBrush());
    brush->SetNumColors(2);
    brush->SetColor(0, kBlack);
    brush->SetColor(1, kWhite);
    draw->SelectBrush(brush);
    nVXNumerics::cVector2f points[4];
    const float corners[4][2] = {{50, 300}, {90, 300}, {90, 340}, {50, 340}};
    for (int i = 0; i < 4; ++i) {
        points[i][0] = corners[i][0];
        points[i][1] = corners[i][1];
    }
    const float values[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(brush->Draw(draw, cIBrush::kShapeFill, 4, points, values));
    const vx::testing::TestImage image = SharedDevice().ReadBack();
    EXPECT_EQ(At(image, 70, 320), (Rgb{128, 128, 128}));
    EXPECT_EQ(At(image, 50, 300), (Rgb{128, 128, 128}));
}

TEST_F(BrushReadBackTest, TheOutlineBrushDrawsLinesInItsBorderAndRectanglesWithAOneUnitBorder) {
    Background(kBlack);
    cKJAutoRefCount<cOutlineColorBrush> brush(new cOutlineColorBrush());
    brush->SetBorderColor(kRed);
    brush->SetFillColor(kGreen);
    draw->SelectBrush(brush);
    draw->Line(100, 500, 200, 500, 1);
    draw->FillRect(600, 300, 50, 40);
    const vx::testing::TestImage image = SharedDevice().ReadBack();
    const Rgb black{0, 0, 0};
    const Rgb red{255, 0, 0};
    const Rgb green{0, 255, 0};
    // Across the line and across each edge of the rectangle from outside: one pixel of border, then fill,
    // then the opposite border, each run exactly where its edges put it.
    const struct {
        int x, y, dx, dy, n;
        std::vector<std::pair<Rgb, int>> runs;
    } cases[] = {
        {150, 495, 0, 1, 10, {{black, 5}, {red, 1}, {black, 4}}},
        {625, 295, 0, 1, 50, {{black, 5}, {red, 1}, {green, 38}, {red, 1}, {black, 5}}},
        {595, 320, 1, 0, 60, {{black, 5}, {red, 1}, {green, 48}, {red, 1}, {black, 5}}},
        // Along the line: it covers its pixels from 100 to 200, both ends included.
        {95, 500, 1, 0, 110, {{black, 5}, {red, 101}, {black, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(Runs(image, c.x, c.y, c.dx, c.dy, c.n), c.runs);
    }
}

TEST_F(BrushReadBackTest, APatternMovedByOneWholePatternDrawsTheSameAndSurvivesTheLossOfItsTexture) {
    constexpr uint32_t kW = 4;
    constexpr uint32_t kH = 2;
    const uint32_t texels[kW * kH] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                      0xFF000000, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    cIPixelFormat* format = nKJGraphic4::PixelFormatsManager()->PixelFormatARGB(32, 8, 8, 8, 8);
    ASSERT_NE(format, nullptr);
    cKJAutoRefCount<cPatternBrush> brush(new cPatternBrush());
    brush->Init(texels, format, kW, kH, kW * 4);

    // The rectangle's pixels; with `ring`, the background just outside each edge is checked too (the
    // loss made below by hand leaves the Draw2D object's own state behind, so not after it).
    const auto drawn = [&](float x, float y, bool ring = true) {
        Background(kGrey);
        brush->SetOffset(x, y);
        draw->SelectBrush(brush);
        draw->FillRect(200, 200, 40, 30);
        const vx::testing::TestImage image = SharedDevice().ReadBack();
        std::vector<Rgb> pixels;
        for (int py = 199; py <= 230; ++py) {
            for (int px = 199; px <= 240; ++px) {
                const bool inside = px >= 200 && px < 240 && py >= 200 && py < 230;
                if (inside) {
                    pixels.push_back(At(image, px, py));
                } else if (ring) {
                    EXPECT_EQ(At(image, px, py), (Rgb{129, 129, 129})) << px << ", " << py;
                }
            }
        }
        return pixels;
    };
    const std::vector<Rgb> plain = drawn(0, 0);
    ASSERT_NE(brush->Texture(), nullptr);
    EXPECT_EQ(drawn(kW, kH), plain);
    // The pattern is there: not one colour, and not the background.
    int distinct = 0;
    for (const Rgb& c : plain) {
        distinct += c == plain[0] ? 0 : 1;
        EXPECT_NE(c, (Rgb{129, 129, 129}));
    }
    EXPECT_GT(distinct, 0);
    // A device reset drops the texture's device data and the recorded state; the next selection makes
    // both again from the brush's copy.
    brush->Texture()->Shutdown();
    brush->StateBlock()->Shutdown();
    EXPECT_EQ(drawn(0, 0, false), plain);
    EXPECT_TRUE(brush->Texture()->IsInitialized());
}

} // namespace
} // namespace draw2dtest
