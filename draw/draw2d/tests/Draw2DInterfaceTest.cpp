#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/draw2d/VXGraphic4Brushes.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXGraphicsStandIns.h"
#include "testing/VXQueryInterfaceCases.h"

namespace draw2dtest {
namespace {

// The members run red, green, blue, alpha.
constexpr cColorARGBPacked kRed{255, 0, 0, 255};
constexpr cColorARGBPacked kBlue{0, 0, 255, 255};

// The Draw2D object as its users hold it: through the interface only.
class Draw2DInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        object = new cDraw2D();
        object->AddRef();
        // Both pointers name one object holding one reference. The concrete one is needed for the
        // casts to facets that cIDraw2D does not offer.
        draw = object;
        // The recorded draws are shared by all tests, and the drawing test counts them from zero.
        DeviceDraws().clear();
    }
    void TearDown() override {
        // The switch is global as well and would otherwise stay on for the next test.
        SetDrawsReachDevice(false);
        // The smart pointers of the test body are gone by now, so the object lets go of its brush
        // before its own last release.
        draw->SelectBrush(nullptr);
        draw->Release();
        DeviceDraws().clear();
    }

    cDraw2D* object = nullptr;
    cIDraw2D* draw = nullptr;
};

TEST_F(Draw2DInterfaceTest, QueryInterfaceGivesEachFacetWithAReferenceOfTheOneCount) {
    // The object and its behaviour type share one pointer; the engine and the factory are facets of
    // their own, counted by the same word.
    void* behavior = static_cast<nVXEvent::cIAbstractBehaviorType*>(object);
    EXPECT_EQ(behavior, static_cast<void*>(draw));
    void* engine = static_cast<cIVXDrawContextEngine*>(object);
    void* factory = static_cast<cIVXDrawContextEngineFactory*>(object);
    EXPECT_NE(engine, static_cast<void*>(draw));
    EXPECT_NE(factory, static_cast<void*>(draw));
    vx::testing::ExpectQueryInterface(draw, draw, {{"draw2D", 0xBA25716F, true, true}});
    vx::testing::ExpectQueryInterface(draw, engine, {{"engine", 0x2AE78A07, true, true}});
    vx::testing::ExpectQueryInterface(draw, factory, {{"factory", 0x6B2EA76C, true, true}});
    vx::testing::ExpectQueryInterface(draw, behavior,
                                      {{"unknown", 1, true, true}, {"behaviour type", 0x3B253DC7, true, true}});
    // Each case gives a label, an id, whether an out pointer is passed and whether the query
    // succeeds. A known id without an out pointer must fail, and so must an unknown id with one.
    vx::testing::ExpectQueryInterface(draw, nullptr,
                                      {{"draw2D, no out", 0xBA25716F, false, false},
                                       {"engine, no out", 0x2AE78A07, false, false},
                                       {"factory, no out", 0x6B2EA76C, false, false},
                                       {"unknown, no out", 1, false, false},
                                       {"other id", 0x12345678, true, false}});
    // A reference taken through a facet is the object's: dropping it there leaves the creator's.
    void* out = nullptr;
    ASSERT_TRUE(draw->QueryInterface(0x2AE78A07, &out));
    // The query raised the count from 1 to 2, and the release through the engine facet brings it
    // back to 1.
    EXPECT_EQ(static_cast<cIVXDrawContextEngine*>(out)->Release(), 1u);
    ASSERT_TRUE(draw->QueryInterface(0x6B2EA76C, &out));
    // The count is 2 after the query and 3 after this AddRef. The release through draw leaves 2
    // and the one through the factory leaves 1, which TearDown drops.
    EXPECT_EQ(static_cast<cIVXDrawContextEngineFactory*>(out)->AddRef(), 3u);
    EXPECT_EQ(draw->Release(), 2u);
    EXPECT_EQ(static_cast<cIVXDrawContextEngineFactory*>(out)->Release(), 1u);
}

TEST_F(Draw2DInterfaceTest, TheAttributeTableIsTheInterfacesWithTheReceivedCurrentDeviceEvent) {
    const struct {
        uint32_t id;
        const char* name;
        uint32_t bodyType;
        uint32_t flags;
    } want[] = {
        {0x5B51E806, "ConnectionChanged", 0xDB27D6D4, 4},
        {0xCA7CCBBC, "CurrentDeviceEvent", 0x3B6C3E0A, 4},
        {0xE9DD42CF, "AttributeInfosUpdated", 0x7B256782, 12},
    };
    EXPECT_EQ(draw->NumAttributes(), 3u);
    // The static map and the object's own answer must agree on the size.
    EXPECT_EQ(cIDraw2D::cAttributes::Map().size(), 3u);
    std::vector<uint32_t> ids;
    for (nVXEvent::tAttributeIDSequence s = draw->AttributeIDs(); !s.AtEnd(); s.Next()) {
        ids.push_back(s.Current());
    }
    // Has to stop the test when it fails, as the loop indexes want by the position in ids.
    ASSERT_EQ(ids.size(), 3u);
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(ids[i], want[i].id);
        const nVXEvent::cAttributeInfo info = draw->AttributeInfo(want[i].id);
        EXPECT_EQ(info.id, want[i].id);
        EXPECT_STREQ(info.name, want[i].name);
        EXPECT_EQ(info.eventTypeID, want[i].bodyType);
        EXPECT_EQ(info.type, nVXEvent::cAttributeInfo::kNotification);
        EXPECT_EQ(info.flags, want[i].flags);
    }
    // The receiver's copy; the shared descriptor keeps the sender's direction.
    EXPECT_EQ(cIDraw2D::cAttributes::CurrentDeviceEvent().flags, 4u);
    EXPECT_EQ(nEvents::kCurrentDeviceEvent.flags, 8u);
    // An unknown id gives an info whose id is 0, so callers can tell it from a real entry.
    EXPECT_EQ(draw->AttributeInfo(0x12345678).id, 0u);
}

TEST_F(Draw2DInterfaceTest, ABrushSelectedThroughTheInterfaceDrawsOnTheDevice) {
    // Without this there would be no pixels to read back, only recorded draws.
    SetDrawsReachDevice(true);
    cKJAutoRefCount<cColorBrush> background(new cColorBrush());
    background->SetNumColors(1);
    background->SetColor(0, kBlue);
    draw->SelectBrush(background);
    // The arguments are left, top, width and height, so this spans -10 to 810 across and -10 to
    // 610 down. Starting and ending outside shows that shapes may overrun the target.
    draw->FillRect(-10, -10, 820, 620);
    cKJAutoRefCount<cColorBrush> brush(new cColorBrush());
    brush->SetNumColors(1);
    brush->SetColor(0, kRed);
    draw->SelectBrush(brush);
    EXPECT_EQ(draw->SelectedBrush(), static_cast<const cIBrush*>(brush));
    draw->PushCoordSpace(20, 30, true, 0.5f);
    // The base space counts as one level, so a single push gives 2 and the pop returns to 1.
    EXPECT_EQ(draw->CoordSpaceStackDepth(), 2);
    EXPECT_EQ(draw->CoordSpaceTranslation(), (cKJPoint{20, 30}));
    // Drawn in the pushed space, so it covers x 20 to 27 and y 30 to 37 on the device. The pixels
    // tested below are its first and last corners and their neighbours just outside.
    draw->FillRect(0, 0, 8, 8);
    draw->PopCoordSpace();
    EXPECT_EQ(draw->CoordSpaceStackDepth(), 1);
    // Each shape is one indexed triangle list of two triangles over its four corners.
    ASSERT_EQ(DeviceDraws().size(), 2u);
    for (const IndexedDraw& d : DeviceDraws()) {
        EXPECT_EQ(d.type, 3u);
        EXPECT_EQ(d.primitives, 2u);
        EXPECT_EQ(d.vertices, 4u);
    }
    const vx::testing::TestImage image = SharedDevice().ReadBack();
    const auto red = [&](int x, int y) {
        const uint8_t* p = image.At(x, y);
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    };
    const auto blue = [&](int x, int y) {
        const uint8_t* p = image.At(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 255;
    };
    EXPECT_TRUE(red(20, 30));
    EXPECT_TRUE(red(27, 37));
    EXPECT_TRUE(blue(19, 30));
    EXPECT_TRUE(blue(28, 37));
    EXPECT_TRUE(blue(27, 38));
    // Blits deselect the brush; shapes then draw nothing.
    draw->SetBlitMode(cIDraw2D::kBlitOpaque, 1.0f);
    EXPECT_EQ(draw->SelectedBrush(), nullptr);
    draw->FillRect(0, 0, 8, 8);
    // Still the two earlier draws: the fill without a brush added none.
    EXPECT_EQ(DeviceDraws().size(), 2u);
}

// A Draw2D object that is not the device's: it hands out vertex memory of its own and keeps what was drawn.
class MemoryDraw2D final : public vx::testing::StandInDraw2D {
public:
    // Lends out one interleaved block: position at byte 0, colour at 8, texture coordinates at 12,
    // with the next vertex kVertexSize bytes on. The pointers hold until the next reservation,
    // which refills the block.
    bool ReserveVertexData(uint32_t vertices, uint32_t indices, float** positions, cColorARGBPacked** colors,
                           float** uvs, uint16_t** index) override {
        // A refusal leaves the out pointers unset, so the caller must check the result before
        // writing.
        if (vertices > kMaxReserveVertices || indices > kMaxReserveIndices) {
            return false;
        }
        // The non-zero filler makes a field the brush forgot visible; zeroed memory would pass the
        // test for texture coordinates of 0.
        vertexBytes.assign(static_cast<size_t>(vertices) * kVertexSize, 0xEE);
        indexData.assign(indices, 0xEEEE);
        uint8_t* base = vertexBytes.data();
        *positions = reinterpret_cast<float*>(base);
        *colors = reinterpret_cast<cColorARGBPacked*>(base + 8);
        *uvs = reinterpret_cast<float*>(base + 12);
        *index = indexData.data();
        return true;
    }
    bool DrawTriangleList() override {
        // Copies both buffers, so a later reservation cannot change a list already kept.
        lists.push_back({vertexBytes, indexData});
        return true;
    }
    struct List {
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    std::vector<List> lists;

private:
    std::vector<uint8_t> vertexBytes;
    std::vector<uint16_t> indexData;
};

TEST(Draw2DInterface, BrushesFillAnyDraw2DThroughItsInterface) {
    MemoryDraw2D target;
    cColorBrush colors;
    colors.SetNumColors(2);
    colors.SetColor(0, kRed);
    colors.SetColor(1, kBlue);
    nVXNumerics::cVector2f points[3];
    const float corners[3][2] = {{1, 2}, {9, 2}, {9, 7}};
    for (int i = 0; i < 3; ++i) {
        points[i][0] = corners[i][0];
        points[i][1] = corners[i][1];
    }
    // Each value picks a point on the brush's colour range: 0 is colour 0 and 1 is colour 1, hence
    // red, blue, red.
    const float values[3] = {0, 1, 0};
    ASSERT_TRUE(colors.Draw(&target, cIBrush::kShapeFill, 3, points, values));
    ASSERT_EQ(target.lists.size(), 1u);
    // Refers into the vector, so it is good only until the next draw appends a list and may move
    // the elements.
    const MemoryDraw2D::List& list = target.lists[0];
    EXPECT_EQ(list.indices, (std::vector<uint16_t>{0, 1, 2}));
    const cColorARGBPacked wantColor[3] = {kRed, kBlue, kRed};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The fields are copied out of the raw bytes with memcpy, which needs no alignment and
        // breaks no aliasing rule.
        const uint8_t* at = list.vertices.data() + i * cIDraw2D::kVertexSize;
        float xy[2];
        float uv[2];
        cColorARGBPacked c{};
        std::memcpy(xy, at, 8);
        std::memcpy(&c, at + 8, 4);
        std::memcpy(uv, at + 12, 8);
        EXPECT_EQ(xy[0], corners[i][0]);
        EXPECT_EQ(xy[1], corners[i][1]);
        EXPECT_EQ(c, wantColor[i]);
        EXPECT_EQ(uv[0], 0.0f);
        EXPECT_EQ(uv[1], 0.0f);
    }
    // The outline brush draws its fill and then one border band per edge, each a list of its own.
    cOutlineColorBrush outline;
    outline.SetFillColor(kBlue);
    outline.SetBorderColor(kRed);
    ASSERT_TRUE(outline.Draw(&target, cIBrush::kShapeFill, 3, points, values));
    // The first list is left from the colour brush. The outline adds two: the fill with 3
    // vertices, and one list holding all three bands, with 3 × 4 = 12 vertices and 3 × 2 triangles
    // × 3 = 18 indices.
    ASSERT_EQ(target.lists.size(), 3u);
    EXPECT_EQ(target.lists[1].vertices.size(), 3 * cIDraw2D::kVertexSize);
    EXPECT_EQ(target.lists[2].vertices.size(), 12 * cIDraw2D::kVertexSize);
    EXPECT_EQ(target.lists[2].indices.size(), 18u);
    // A refused reservation is a refused draw.
    std::vector<nVXNumerics::cVector2f> many(cIDraw2D::kMaxReserveVertices + 1, points[0]);
    std::vector<float> manyValues(many.size(), 0.0f);
    EXPECT_FALSE(colors.Draw(&target, cIBrush::kShapeFill, static_cast<int32_t>(many.size()), many.data(),
                             manyValues.data()));
    EXPECT_EQ(target.lists.size(), 3u);
}

} // namespace
} // namespace draw2dtest
