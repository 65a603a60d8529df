/*
 * Checks the engine by what it sends to its device layer, with no real device involved. A test
 * sets state on the engine and draws through the fixture's helpers, and the overridden device
 * hooks append each call with its data to one ordered list. The engine holds plain rectangles and
 * triangles in a batch, so a test calls Flush before it reads what was drawn. Clearing the list
 * just before a step limits the checks to the calls that step causes. Image layouts run the other
 * way: tests fill in textures and fragments before setting a blit source, and the engine reads
 * them back through a hook.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/draw2d/VXDrawContextRenderToHardware.h"

// The hardware engine over a device layer that records what reaches it.
namespace draw2dtest {
namespace {

using cEngine = cVXDrawContextRenderToHardware;

// One recorded device call. Beside the name, only the field that belongs to that kind of call is
// filled: vertices for draws, rect for a viewport, matrix for a transform, texture for a bind. The
// rest keep their defaults.
struct Call {
    Call(std::string w = {}) : what(std::move(w)) {}
    std::string what;
    std::vector<cEngine::cVertex> vertices;
    cKJRect rect;
    float matrix[16] = {};
    uint32_t texture = 0;
};

class RecordingEngine final : public cEngine {
public:
    std::vector<Call> calls;
    bool acceptImage = true;
    std::vector<cImageTexture> textures;
    std::vector<cImageFragment> fragments;
    int imageUpdates = 0;

    // Returns copies in the order of submission, so a result stays usable after the call list is
    // cleared or grows.
    std::vector<Call> Draws() const {
        std::vector<Call> out;
        for (const Call& c : calls) {
            if (c.what == "quads" || c.what == "triangles") {
                out.push_back(c);
            }
        }
        return out;
    }
    // Searches from the newest call backwards. The pointer leads into the call list, so it is good
    // only until another call is recorded or the list is cleared; null means no such call was
    // made.
    const Call* Last(const std::string& what) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->what == what) {
                return &*it;
            }
        }
        return nullptr;
    }

protected:
    bool HWInit() override { return true; }
    void HWShutdown() override {}
    void HWUpdateState() override { calls.push_back(Call("state")); }
    void HWSetViewport(const cKJRect& rect) override {
        Call c{"viewport"};
        c.rect = rect;
        calls.push_back(c);
    }
    void HWSetTransform(const float* matrix) override {
        Call c{"transform"};
        std::copy(matrix, matrix + 16, c.matrix);
        calls.push_back(c);
    }
    bool HWSetImage(cIVXBuffer* buffer) override {
        calls.push_back(Call(buffer != nullptr ? "image" : "no image"));
        // The comparison adds 1 for a real buffer and 0 for null. An image that is then refused is
        // counted too.
        imageUpdates += buffer != nullptr;
        // Clearing the image succeeds even while acceptImage is false; only a real buffer can be
        // refused.
        return buffer == nullptr || acceptImage;
    }
    void HWGetImageFragments(std::vector<cImageTexture>& t, std::vector<cImageFragment>& f) override {
        t = textures;
        f = fragments;
    }
    void HWSetTexture(uint32_t index, bool, bool) override {
        Call c{"texture"};
        c.texture = index;
        calls.push_back(c);
    }
    void HWDrawTriangleList(const cVertex* v, uint32_t n) override {
        Call c{"triangles"};
        // The vertices are copied because the pointer is only lent for the call, and tests look at
        // them after later draws.
        c.vertices.assign(v, v + n);
        calls.push_back(c);
    }
    void HWDrawQuadList(const cVertex* v, uint32_t n) override {
        Call c{"quads"};
        c.vertices.assign(v, v + n);
        calls.push_back(c);
    }
};

class EngineTest : public ::testing::Test {
protected:
    // Leaves each test with a 100 x 80 target, a clip over all of it, one table colour and no blit
    // source. The target has to be initialised before the engine is set up on it. Each AddRef here
    // is matched by a Release in TearDown.
    void SetUp() override {
        target = static_cast<cIVXBuffer*>(VXCOM_CreatecVXBuffer());
        target->AddRef();
        ASSERT_TRUE(target->Init(100, 80, cVXBufferColorType{cVXBufferColorType::kColorTypeARGB8888, 32}));
        engine = new RecordingEngine();
        engine->AddRef();
        ASSERT_TRUE(engine->Init(target));
        engine->SetClipRect(cKJRect{0, 0, 100, 80});
        const uint32_t color = 0xFF112233;
        // With neither gradient nor image active, this is the colour that vertices are expected to
        // carry.
        engine->SetColorTable(0, 1, &color);
        engine->SetBltSource(nullptr, 0, 0, 1, 1, covered);
    }
    void TearDown() override {
        // The engine was handed the target and the sources, so it is released before them.
        engine->Release();
        target->Release();
        for (cIVXBuffer* b : sources) {
            b->Release();
        }
    }
    // The fixture keeps the reference until TearDown, so a test must not release the buffer
    // itself.
    cIVXBuffer* Source(uint32_t width, uint32_t height) {
        auto* b = static_cast<cIVXBuffer*>(VXCOM_CreatecVXBuffer());
        b->AddRef();
        EXPECT_TRUE(b->Init(width, height, cVXBufferColorType{cVXBufferColorType::kColorTypeARGB8888, 32}));
        sources.push_back(b);
        return b;
    }
    // The rectangle goes in as two opposite corners, and the last argument counts points, not
    // floats. Done means that the engine took the shape, which may still be waiting in a batch.
    void Rect(float l, float t, float r, float b) {
        const float p[4] = {l, t, r, b};
        EXPECT_EQ(engine->Draw(cIVXDrawContext::kFillRect, p, 2), cIVXDrawContextEngine::kDrawDone);
    }
    void Triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
        const float p[6] = {x0, y0, x1, y1, x2, y2};
        EXPECT_EQ(engine->Draw(cIVXDrawContext::kFillTri, p, 3), cIVXDrawContextEngine::kDrawDone);
    }

    cIVXBuffer* target = nullptr;
    RecordingEngine* engine = nullptr;
    std::vector<cIVXBuffer*> sources;
    // Receives the destination rectangle from SetBltSource; tests that do not look at it still
    // have to pass it.
    cKJRect covered;
};

// The tesselate result hands a shape back undrawn. A rectangle call with no points counts as done,
// yet leaves nothing for the flush to send.
TEST_F(EngineTest, OnlyRectanglesAndTrianglesAreDrawnHere) {
    const float p[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    EXPECT_EQ(engine->Draw(cIVXDrawContext::kFillPolygon, p, 4), cIVXDrawContextEngine::kDrawTesselate);
    EXPECT_EQ(engine->Draw(cIVXDrawContext::kDrawLine, p, 2), cIVXDrawContextEngine::kDrawTesselate);
    EXPECT_EQ(engine->Draw(cIVXDrawContext::kFillRect, p, 0), cIVXDrawContextEngine::kDrawDone);
    engine->Flush();
    EXPECT_TRUE(engine->Draws().empty());
    cVXBufferSurfaceDesc desc{};
    EXPECT_FALSE(engine->LockTarget(desc, false));
}

TEST_F(EngineTest, RectanglesShareABatchUntilTrianglesInterrupt) {
    Rect(1, 2, 11, 12);
    Rect(20, 20, 30, 25);
    engine->Flush();
    auto draws = engine->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].what, "quads");
    ASSERT_EQ(draws[0].vertices.size(), 8u);
    // Corners run top left, bottom left, bottom right, top right. Vertices 0 and 2 are therefore
    // opposite corners, and the later tests read a quad's extent from just those two.
    const float corners[4][2] = {{1, 2}, {1, 12}, {11, 12}, {11, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[0].vertices[i].x, corners[i][0]);
        EXPECT_EQ(draws[0].vertices[i].y, corners[i][1]);
        EXPECT_EQ(draws[0].vertices[i].z, 0.5f);
        EXPECT_EQ(draws[0].vertices[i].color, 0xFF112233u);
    }

    // Drawing order has to survive batching: joining the two rectangles again would move one of
    // them past the triangle between them.
    engine->calls.clear();
    Rect(1, 2, 11, 12);
    Triangle(0, 0, 5, 0, 0, 5);
    Rect(20, 20, 30, 25);
    engine->Flush();
    draws = engine->Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].what, "quads");
    EXPECT_EQ(draws[1].what, "triangles");
    EXPECT_EQ(draws[1].vertices.size(), 3u);
    EXPECT_EQ(draws[2].what, "quads");
}

TEST_F(EngineTest, StateAndTransformAreAppliedLazilyAfterAFlush) {
    Rect(0, 0, 1, 1);
    engine->calls.clear();
    engine->SetAlphaBlend(1);
    engine->SetClipRect(cKJRect{10, 20, 50, 60});
    // The setters send nothing, not even the waiting rectangle. The next draw triggers all of it.
    EXPECT_TRUE(engine->calls.empty());
    Rect(0, 0, 5, 5);
    ASSERT_GE(engine->calls.size(), 4u);
    // The earlier rectangle is drawn under the old state, then state, viewport and matrix follow.
    EXPECT_EQ(engine->calls[0].what, "quads");
    EXPECT_EQ(engine->calls[1].what, "state");
    EXPECT_EQ(engine->calls[2].what, "viewport");
    EXPECT_EQ(engine->calls[2].rect, (cKJRect{10, 20, 50, 60}));
    const float* m = engine->calls[3].matrix;
    // The clip is 40 pixels wide, so a pixel is 2/40 = 0.05 of the -1 to 1 range. The offset is -1
    // - 10 * 0.05 = -1.5, which takes x = 10 to -1 and x = 50 to 1.
    EXPECT_FLOAT_EQ(m[0], 2.0f / 40);
    // The y scale is negative because pixel rows grow downwards. With the offset 1 + 20 * 0.05 =
    // 2, y = 20 maps to 1 and y = 60 to -1.
    EXPECT_FLOAT_EQ(m[5], -2.0f / 40);
    EXPECT_FLOAT_EQ(m[12], -1.0f - 10 * (2.0f / 40));
    EXPECT_FLOAT_EQ(m[13], 1.0f + 20 * (2.0f / 40));
    EXPECT_FLOAT_EQ(m[14], 0.5f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
}

TEST_F(EngineTest, AClipOutsideTheTargetCollapsesEverything) {
    engine->SetClipRect(cKJRect{200, 200, 300, 300});
    // An empty intersection is stored as all zeros, not as a rectangle at the requested position.
    EXPECT_EQ(engine->ClipRect(), (cKJRect{0, 0, 0, 0}));
    engine->calls.clear();
    Rect(0, 0, 5, 5);
    const Call* transform = engine->Last("transform");
    ASSERT_NE(transform, nullptr);
    for (int i = 0; i < 16; ++i) {
        // Zero scale and zero offset in x and y send each vertex to the same point, so shapes lose
        // their area. Depth 0.5 and w = 1 stay as in an ordinary matrix.
        EXPECT_EQ(transform->matrix[i], i == 14 ? 0.5f : i == 15 ? 1.0f : 0.0f) << i;
    }
    // An empty clip is expressed through the matrix alone; no empty viewport reaches the device.
    EXPECT_EQ(engine->Last("viewport"), nullptr);
}

TEST_F(EngineTest, GradientsGiveVertexColours) {
    // Constant opaque black.
    const float black[12] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    engine->SetGradientTransform(black, 0, 0);
    EXPECT_EQ(engine->ComputeGradientColor(0, 0), 0xFF000000u);
    EXPECT_EQ(engine->ComputeGradientColor(37.5f, 80), 0xFF000000u);
    // Blue rises by 1/100 per pixel in x from (10, 0); red falls in y.
    const float ramp[12] = {0, 0, 1, 1, 0.01f, 0, 0, 0, 0, 0, -0.01f, 0};
    // The twelve floats are three groups of four: the colour at the origin, the change per pixel
    // in x, and the change per pixel in y. Within a group the order is blue, green, red, alpha.
    engine->SetGradientTransform(ramp, 10, 0);
    for (float x : {10.0f, 35.0f, 60.0f, 110.0f}) {
        for (float y : {0.0f, 50.0f}) {
            const uint32_t c = engine->ComputeGradientColor(x, y);
            // At x = 35 blue is 25 / 100 * 255 = 63.75, and at y = 50 red is 127.5. The tolerance
            // of 1 accepts either way of rounding such values.
            const double blue = (x - 10) / 100 * 255;
            const double red = (1 - y / 100) * 255;
            EXPECT_NEAR(static_cast<double>(c & 0xFF), blue, 1.0) << x << "," << y;
            EXPECT_NEAR(static_cast<double>((c >> 16) & 0xFF), red, 1.0) << x << "," << y;
            EXPECT_EQ(c >> 24, 0xFFu);
        }
    }
    Rect(10, 0, 60, 50);
    engine->Flush();
    const auto draws = engine->Draws();
    ASSERT_EQ(draws.size(), 1u);
    // A rectangle samples the gradient at its corners only, here (10, 0) and (60, 50); the device
    // blends between them.
    EXPECT_EQ(draws[0].vertices[0].color, engine->ComputeGradientColor(10, 0));
    EXPECT_EQ(draws[0].vertices[2].color, engine->ComputeGradientColor(60, 50));
    // Null switches the gradient off, and the table colour returns.
    engine->SetGradientTransform(nullptr, 0, 0);
    Rect(0, 0, 1, 1);
    engine->Flush();
    EXPECT_EQ(engine->Draws().back().vertices[0].color, 0xFF112233u);
}

TEST_F(EngineTest, TheCoveredRectangleScalesRoundsHalvesDownAndMoves) {
    cIVXBuffer* source = Source(10, 10);
    engine->textures = {{0, 1, 16, 16}};
    engine->fragments = {{cKJRect{0, 0, 10, 10}, cKJRect{0, 0, 10, 10}}};
    // False comes back although the image is taken, just as it does for a refused image, so the
    // result does not tell whether a source is set.
    EXPECT_FALSE(engine->SetBltSource(source, 3.7f, -2.2f, 1.5f, 2.0f, covered));
    // The origin is cut towards zero: 3.7 becomes 3 and -2.2 becomes -2. The scaled size is then
    // added: 3 + 10 * 1.5 = 18 and -2 + 10 * 2 = 18.
    EXPECT_EQ(covered, (cKJRect{3, -2, 18, 18}));
    EXPECT_TRUE(engine->IsScaled());
    engine->SetBltSource(source, 0, 0, 1.25f, 1.0f, covered);
    // 10 * 1.25 = 12.5, and the half goes down to 12.
    EXPECT_EQ(covered, (cKJRect{0, 0, 12, 10}));
    engine->SetBltSource(source, 0.9f, 0, 1, 1, covered);
    EXPECT_EQ(covered, (cKJRect{0, 0, 10, 10}));
    EXPECT_FALSE(engine->IsScaled());
    // The same source twice keeps the device copy; after a clear the next source refreshes it.
    EXPECT_EQ(engine->imageUpdates, 1);
    engine->SetBltSource(nullptr, 0, 0, 1, 1, covered);
    engine->SetBltSource(source, 0, 0, 1, 1, covered);
    EXPECT_EQ(engine->imageUpdates, 2);
}

// After a refusal the engine goes on as if no source had been set: the rectangle is still drawn,
// in the table colour and with zero texture coordinates.
TEST_F(EngineTest, ARefusedImageClearsTheBlit) {
    cIVXBuffer* source = Source(10, 10);
    engine->acceptImage = false;
    EXPECT_FALSE(engine->SetBltSource(source, 0, 0, 1, 1, covered));
    EXPECT_FALSE(engine->HasBltSource());
    Rect(0, 0, 4, 4);
    engine->Flush();
    const auto draws = engine->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0].color, 0xFF112233u);
    EXPECT_EQ(draws[0].vertices[2].u, 0.0f);
}

TEST_F(EngineTest, BlittedRectanglesAreCutPerFragmentWithTheTexelBias) {
    // A 20 x 10 image as two 10 x 10 fragments on pages 3 and 5 (64 x 32 texels).
    cIVXBuffer* source = Source(20, 10);
    // The first field is the index later passed to the texture bind, and the last two are the page
    // size that divides the texel positions. In a fragment, the first rectangle is the part of the
    // image and the second its place on the page.
    engine->textures = {{3, 1, 64, 32}, {5, 1, 64, 32}};
    engine->fragments = {{cKJRect{0, 0, 10, 10}, cKJRect{1, 1, 11, 11}}, {cKJRect{10, 0, 20, 10}, cKJRect{33, 1, 43, 11}}};
    engine->SetBltSource(source, 5, 6, 1, 1, covered);
    EXPECT_EQ(covered, (cKJRect{5, 6, 25, 16}));
    engine->calls.clear();
    Rect(5, 6, 25, 16);
    engine->Flush();
    std::vector<uint32_t> bound;
    for (const Call& c : engine->calls) {
        if (c.what == "texture") {
            bound.push_back(c.texture);
        }
    }
    EXPECT_EQ(bound, (std::vector<uint32_t>{3, 5}));
    const auto draws = engine->Draws();
    ASSERT_EQ(draws.size(), 2u);
    // At scale 1 this fraction of a texel is added before dividing by the page size. Image x = 10
    // in the first fragment lies at page x = 11, giving (1/32 + 11) / 64.
    const float bias = 1.0f / 32;
    const auto& a = draws[0].vertices;
    ASSERT_EQ(a.size(), 4u);
    EXPECT_FLOAT_EQ(a[0].x, 5);
    EXPECT_FLOAT_EQ(a[2].x, 15);
    EXPECT_FLOAT_EQ(a[2].y, 16);
    EXPECT_FLOAT_EQ(a[0].u, (bias + 1) / 64);
    EXPECT_FLOAT_EQ(a[0].v, (bias + 1) / 32);
    EXPECT_FLOAT_EQ(a[2].u, (bias + 11) / 64);
    EXPECT_FLOAT_EQ(a[2].v, (bias + 11) / 32);
    const auto& b = draws[1].vertices;
    EXPECT_FLOAT_EQ(b[0].x, 15);
    EXPECT_FLOAT_EQ(b[2].x, 25);
    EXPECT_FLOAT_EQ(b[0].u, (bias + 33) / 64);
    // A part of the image: only the second fragment, no bias when scaled.
    engine->SetBltSource(source, 0, 0, 2, 2, covered);
    engine->calls.clear();
    // At scale 2 the span 24 to 30 shows image columns 12 to 15. The second fragment starts at
    // column 10, so these are 2 and 5 inside it, or 35 and 38 on its page.
    Rect(24, 0, 30, 4);
    engine->Flush();
    const auto scaled = engine->Draws();
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_FLOAT_EQ(scaled[0].vertices[0].u, (33.0f + 2) / 64);
    EXPECT_FLOAT_EQ(scaled[0].vertices[2].u, (33.0f + 5) / 64);
    EXPECT_FLOAT_EQ(scaled[0].vertices[2].v, (1.0f + 2) / 32);
}

TEST_F(EngineTest, TiledRectanglesRepeatTheTile) {
    cIVXBuffer* source = Source(8, 8);
    engine->textures = {{0, 1, 16, 16}};
    engine->fragments = {{cKJRect{0, 0, 8, 8}, cKJRect{0, 0, 8, 8}}};
    engine->SetBltSource(source, 0, 0, 1, 1, covered);
    // The tile is a 4 x 4 part of the image, so texture positions start at 2, not at the image's
    // own edge.
    engine->SetBltTiling(cKJRect{2, 2, 6, 6});
    engine->calls.clear();
    Rect(0, 0, 10, 4);
    engine->Flush();
    const auto draws = engine->Draws();
    // The pieces share one texture page and so fit into one draw of three quads.
    ASSERT_EQ(draws.size(), 1u);
    // 10 pixels of a 4-pixel tile: pieces 4, 4 and 2 wide, each showing the tile from its left edge.
    ASSERT_EQ(draws[0].vertices.size(), 12u);
    const float bias = 1.0f / 32;
    const float xs[3][2] = {{0, 4}, {4, 8}, {8, 10}};
    for (int i = 0; i < 3; ++i) {
        const auto* q = &draws[0].vertices[static_cast<size_t>(i) * 4];
        EXPECT_FLOAT_EQ(q[0].x, xs[i][0]) << i;
        EXPECT_FLOAT_EQ(q[2].x, xs[i][1]) << i;
        EXPECT_FLOAT_EQ(q[0].u, (bias + 2) / 16) << i;
        // The last piece is cut, not squeezed: 2 pixels wide, it ends at texel 2 + 2 = 4, where
        // the full ones end at 6.
        EXPECT_FLOAT_EQ(q[2].u, (bias + 2 + xs[i][1] - xs[i][0]) / 16) << i;
        EXPECT_FLOAT_EQ(q[0].v, (bias + 2) / 16) << i;
        EXPECT_FLOAT_EQ(q[2].v, (bias + 6) / 16) << i;
    }
}

TEST_F(EngineTest, BlittedTrianglesAreDrawnOncePerFragmentInsideIt) {
    cIVXBuffer* source = Source(20, 10);
    engine->textures = {{3, 1, 64, 32}, {5, 1, 64, 32}};
    engine->fragments = {{cKJRect{0, 0, 10, 10}, cKJRect{0, 0, 10, 10}}, {cKJRect{10, 0, 20, 10}, cKJRect{32, 0, 42, 10}}};
    engine->SetBltSource(source, 0, 0, 1, 1, covered);
    engine->calls.clear();
    Triangle(2, 2, 18, 2, 2, 8);
    // Read without a Flush: blitted triangles are sent at once, because each fragment needs its
    // own viewport.
    const auto draws = engine->Draws();
    ASSERT_EQ(draws.size(), 2u);
    std::vector<cKJRect> viewports;
    for (const Call& c : engine->calls) {
        if (c.what == "viewport") {
            viewports.push_back(c.rect);
        }
    }
    // The device still has the second fragment's viewport here, while the engine's own clip is
    // already back to the full target.
    EXPECT_EQ(viewports.back(), (cKJRect{10, 0, 20, 10}));
    const float bias = 1.0f / 32;
    // The whole triangle goes out for each fragment, so this corner lies at texel 18, beyond the
    // first fragment's 10 columns. The viewport cuts off what falls outside.
    EXPECT_FLOAT_EQ(draws[0].vertices[1].u, (bias + 18) / 64);
    EXPECT_FLOAT_EQ(draws[1].vertices[1].u, (bias + 32 + 18 - 10) / 64);
    EXPECT_EQ(draws[0].vertices[0].color, 0xFFFFFFFFu);
    // The clip comes back afterwards.
    EXPECT_EQ(engine->ClipRect(), (cKJRect{0, 0, 100, 80}));
}

} // namespace
} // namespace draw2dtest
