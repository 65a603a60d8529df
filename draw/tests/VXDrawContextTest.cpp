/*
 * Drives the draw context against a fake engine that writes down what it is told, so the tests
 * check which engine calls, points and pixel spans come out of each context call. The fixture
 * registers a factory for that engine with a draw system, offers the system through a fake
 * framework, and gets an engine when a target is set. State calls land in one log, Draw calls in
 * another and span lists in a third. The answer the fake gives to Draw picks the path: done,
 * tessellate into simpler shapes, or rasterize into spans. The last groups wrap the same context
 * as a buffer and check locking, pixel reads and fills, then polygon rows.
 */
#include "draw/VXDrawContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "draw/VXDrawContextAsBuffer.h"
#include "draw/VXDrawSystem.h"
#include "draw/VXTransientBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using Op = cIVXDrawContext::eDrawingOp;

// An engine that records every call it receives, answers Draw from a table and keeps the spans.
class RecordingEngine : public cIVXDrawContextEngine {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // Counting has no effect on lifetime, because the engine is a member of the fixture. The count
    // is there so tests can check that the context gives back every reference it took.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return refs == 0 ? 0 : --refs; }
    // The comma operator logs the call first and then yields initResult, so a refused Init still
    // shows up in the log.
    bool Init(cIVXUnknown*) override { return Log("Init"), initResult; }
    void Shutdown() override { Log("Shutdown"); }
    void GetCanvasArea(cKJRect& area) override {
        Log("GetCanvasArea");
        area = canvas;
    }
    void SetClipRect(const cKJRect& clip) override {
        Log("SetClipRect " + Rect(clip));
        lastClip = clip;
    }
    // The log holds the range and the first colour alone. A change to entry 1, 2 or 3 is therefore
    // visible as a call, but its value is not.
    void SetColorTable(uint32_t first, uint32_t count, const uint32_t* colors) override {
        Log("SetColorTable " + std::to_string(first) + " " + std::to_string(count) + " " +
            std::to_string(colors[0]));
    }
    void SetAlphaBlend(int32_t alpha) override { Log("SetAlphaBlend " + std::to_string(alpha)); }
    void SetAlphaMode(bool mode) override { Log("SetAlphaMode " + std::to_string(mode)); }
    void SetBltModulate(bool modulate) override { Log("SetBltModulate " + std::to_string(modulate)); }
    void SetAntialiasing(bool on) override { Log("SetAntialiasing " + std::to_string(on)); }
    void SetLineThickness(float thickness) override { Log("SetLineThickness " + std::to_string(thickness)); }
    void SetGradientTransform(const float* matrix, float, float) override {
        Log(matrix == nullptr ? "SetGradientTransform null" : "SetGradientTransform");
    }
    // A null source returns false and leaves covered as the caller passed it. Any other source
    // reports bltCovers as the covered area, whatever the offset and scale are, so a test can
    // predict the narrowed clip without working out the mapping.
    bool SetBltSource(cIVXUnknown* source, float x, float y, float sx, float sy, cKJRect& covered) override {
        Log(std::string("SetBltSource ") + (source == nullptr ? "null " : "src ") + std::to_string(x) + " " +
            std::to_string(y) + " " + std::to_string(sx) + " " + std::to_string(sy));
        if (source == nullptr) {
            return false;
        }
        covered = bltCovers;
        return true;
    }
    void ClearBltTiling() override { Log("ClearBltTiling"); }
    void SetBltTiling(const cKJRect& tile) override { Log("SetBltTiling " + Rect(tile)); }
    void Flush() override { Log("Flush"); }
    void Suspend() override { Log("Suspend"); }
    void Resume() override { Log("Resume"); }
    // Describes the surface of lockSource without locking that buffer. With no lockSource it fails
    // and leaves desc unfilled, which is how tests simulate a target that can't be locked.
    bool LockTarget(cVXBufferSurfaceDesc& desc, bool readOnly) override {
        Log(readOnly ? "LockTarget read" : "LockTarget write");
        if (lockSource == nullptr) {
            return false;
        }
        desc.pixels = lockSource->GetColorSurfaceBits();
        desc.stride = lockSource->GetColorSurfaceStride();
        desc.width = lockSource->Width();
        desc.height = lockSource->Height();
        desc.colorType = lockSource->GetColorType().colorType;
        desc.bytesPerPixel = lockSource->GetBytesPerPixel();
        return true;
    }
    void UnlockTarget() override { Log("UnlockTarget"); }
    // Draw is kept out of the calls log, so comparisons of that log see state changes and not
    // shapes. The points are count pairs of x and y, copied because the caller's array need not
    // outlive the call. An operation without an entry in answers counts as done, which ends the
    // work for that shape.
    int32_t Draw(int32_t op, const float* points, uint32_t count) override {
        draws.push_back({op, std::vector<float>(points, points + count * 2)});
        auto found = answers.find(op);
        return found == answers.end() ? kDrawDone : found->second;
    }
    // A span is two words, start and end, with y in the upper 16 bits and x in the lower 16. The
    // end x is exclusive: 0x00030002 and 0x00030005 become {2, 5, 3}, pixels 2 to 4 of row 3.
    // These checks run in every rasterizing test, so an empty, reversed or two-row span fails
    // there too.
    void DrawPreclippedSpanList(const uint32_t* spans, uint32_t count) override {
        ++spanCalls;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t start = spans[i * 2];
            const uint32_t end = spans[i * 2 + 1];
            EXPECT_EQ(start >> 16, end >> 16);
            EXPECT_LT(start, end);
            rows.push_back({static_cast<int>(start & 0xFFFF), static_cast<int>(end & 0xFFFF),
                            static_cast<int>(start >> 16)});
        }
    }

    static std::string Rect(const cKJRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    void Log(const std::string& call) { calls.push_back(call); }
    // Pixels covered, each once per span.
    std::map<std::pair<int, int>, int> Coverage() const {
        // Counting visits rather than just noting pixels lets a test tell a pixel drawn once from
        // one drawn twice where two shapes meet.
        std::map<std::pair<int, int>, int> covered;
        for (const auto& row : rows) {
            for (int x = row.x0; x < row.x1; ++x) {
                ++covered[{x, row.y}];
            }
        }
        return covered;
    }

    struct DrawCall {
        int32_t op;
        std::vector<float> points;
    };
    // One decoded row of pixels, from x0 up to but not including x1. The defaulted comparison is
    // what allows whole vectors of spans in EXPECT_EQ.
    struct Span {
        int x0;
        int x1;
        int y;
        friend bool operator==(const Span&, const Span&) = default;
    };
    uint32_t refs = 0;
    bool initResult = true;
    // Not owned and not counted; the test must keep the buffer alive while it is set here. Null
    // makes LockTarget fail.
    cIVXBuffer* lockSource = nullptr;
    cKJRect canvas{0, 0, 100, 80};
    // Lies strictly inside the canvas, so a clip narrowed by a blit can't be mistaken for the full
    // clip.
    cKJRect bltCovers{20, 20, 60, 60};
    // Stays at its last value when calls is cleared, so it tells which clip the engine has now,
    // even if it was sent before the clearing.
    cKJRect lastClip;
    std::vector<std::string> calls;
    std::map<int32_t, int32_t> answers;
    std::vector<DrawCall> draws;
    std::vector<Span> rows;
    int spanCalls = 0;
};

// Hands out the one engine of the fixture on every request. Its own reference count is a constant,
// since the fixture owns it as a plain member.
class EngineFactory : public cIVXDrawContextEngineFactory {
public:
    explicit EngineFactory(RecordingEngine& engine) : mEngine(engine) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool CreateEngine(cIVXUnknown*, cIVXDrawContextEngine** engine) override {
        // This reference belongs to whoever receives the engine. It brings refs to 1 after a
        // target is set, and the context has to release it on detach or after a failed Init.
        mEngine.AddRef();
        *engine = &mEngine;
        return true;
    }

private:
    RecordingEngine& mEngine;
};

// Members are declared so that the engine outlives the factory, and both outlive the system and
// the context that hold pointers to them; destruction runs in the reverse order.
class DrawContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = cKJAutoRefCount<cVXDrawSystem>(new cVXDrawSystem());
        // The factory goes in before the system is published, so a context that looks the service
        // up finds an engine source there. No engine is created yet; that waits for SetTarget.
        system->AddEngine(&factory);
        ASSERT_TRUE(framework.AddSystemService(system));
        target = cKJAutoRefCount<cVXBuffer>(new cVXBuffer());
        // The size equals the engine's canvas of 100 by 80, so the full clip and the canvas area
        // are the same rectangle in the expectations below.
        ASSERT_TRUE(target->Init(100, 80, {cVXBufferColorType::kColorTypeARGB8888, 32}));
        context = cKJAutoRefCount<cVXDrawContext>(new cVXDrawContext());
    }
    void TearDown() override {
        // The context goes first, so that what it still holds of the engine is given back while
        // the draw system is registered and the engine exists.
        context = cKJAutoRefCount<cVXDrawContext>();
        framework.RemoveSystemService(system);
    }
    // Clears the burst of state calls that a new engine gets, so a test's log begins with its own
    // calls. Clip and state have already been sent at this point and are not repeated until they
    // change.
    void Attach() {
        context->SetTarget(target);
        engine.calls.clear();
    }
    // Everything the engine is asked to break down is tessellated.
    void TessellateAll() {
        // Since the simpler shapes go back through Draw, each stage of the breakdown is recorded.
        // A point, for example, shows up as a quadrilateral and then as two triangles.
        for (int op = 0; op <= 8; ++op) {
            engine.answers[op] = cIVXDrawContextEngine::kDrawTesselate;
        }
    }
    // With this answer the context works out the covered pixels itself and passes them on through
    // DrawPreclippedSpanList, so results are read from rows instead of draws.
    void RasterizeAll() {
        for (int op = 0; op <= 8; ++op) {
            engine.answers[op] = cIVXDrawContextEngine::kDrawRasterize;
        }
    }
    // Returns copies in call order, so a result stays valid after engine.draws is cleared.
    std::vector<RecordingEngine::DrawCall> DrawsOf(int32_t op) const {
        std::vector<RecordingEngine::DrawCall> found;
        for (const auto& call : engine.draws) {
            if (call.op == op) {
                found.push_back(call);
            }
        }
        return found;
    }

    vx::testing::FakeFrameWork framework;
    RecordingEngine engine;
    EngineFactory factory{engine};
    cKJAutoRefCount<cVXDrawSystem> system;
    cKJAutoRefCount<cVXBuffer> target;
    cKJAutoRefCount<cVXDrawContext> context;
};

void ExpectPoints(const std::vector<float>& actual, const std::vector<float>& expected) {
    // A fatal check leaves just this helper, not the calling test. It has to stand before the
    // loop, which would otherwise index past the end of a shorter actual list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << "at " << i;
    }
}

TEST_F(DrawContextTest, SetTargetGivesTheNewEngineTheCurrentStateInOrder) {
    // Set before any engine exists: the new engine must still receive them.
    context->SetBltModulate(true);
    context->SetAlphaBlend(1);
    // Index 2 isn't visible in the log, which prints entry 0. The expected line is therefore
    // "SetColorTable 0 4 0": four entries from 0, the first being 0.
    context->SetColor(2, 7);
    context->SetTarget(target);
    // The blit source shows scales of 0 because no blit has been set yet; after a blit is cleared
    // the scales read 1 instead. The canvas area is asked for last, once all state has been handed
    // over.
    const std::vector<std::string> expected = {
        "Init",           "SetClipRect 0,0,100,80",      "SetColorTable 0 4 0", "SetAlphaBlend 1",
        "SetAlphaMode 0", "SetBltModulate 1",            "SetAntialiasing 0",   "SetLineThickness 1.000000",
        "SetBltSource null 0.000000 0.000000 0.000000 0.000000", "SetGradientTransform null", "GetCanvasArea"};
    EXPECT_EQ(engine.calls, expected);
    EXPECT_EQ(context->GetCanvasArea(), (cKJRect{0, 0, 100, 80}));
    EXPECT_EQ(context->GetEngine(), &engine);
    EXPECT_EQ(engine.refs, 1u);
    engine.calls.clear();
    // A draw is what triggers the comparison of state and committed copy. An empty log here shows
    // that attaching already brought the two into step.
    context->Fill({0, 0, 1, 1});
    EXPECT_TRUE(engine.calls.empty()) << "the committed copy already equals the state";

    context->SetTarget(target);
    EXPECT_TRUE(engine.calls.empty()) << "the same target again does nothing";
    context->SetTarget(nullptr);
    EXPECT_EQ(engine.calls, std::vector<std::string>{"Shutdown"});
    // Shutdown comes before the last release, and the detached context holds no reference any
    // more.
    EXPECT_EQ(engine.refs, 0u);
    EXPECT_FALSE(context->IsTargetAttached());
    EXPECT_EQ(context->GetEngine(), nullptr);
}

TEST_F(DrawContextTest, AnEngineThatCannotInitIsNotKept) {
    // The context drops its reference to the refused engine but still counts as attached to the
    // target. Drawing in that condition is accepted and goes nowhere.
    engine.initResult = false;
    context->SetTarget(target);
    EXPECT_EQ(context->GetEngine(), nullptr);
    EXPECT_EQ(engine.refs, 0u);
    EXPECT_TRUE(context->IsTargetAttached());
    context->Fill({0, 0, 5, 5});
    EXPECT_TRUE(engine.draws.empty());
}

TEST_F(DrawContextTest, OffsetAndClipLimitDrawing) {
    Attach();
    context->Offset({3, 4});
    // The rectangle is relative to the origin: 0..10 moved by (3, 4) gives 3..13 across and 4..14
    // down.
    context->Clip({0, 0, 10, 10});
    EXPECT_EQ(context->GetClipRect(), (cKJRect{3, 4, 13, 14}));
    context->Point(0, 0);
    // The clip is sent with the draw, not by Clip itself, so this can be checked only after Point.
    // Point also adds half a pixel to aim at the centre: 0 + 3 + 0.5 = 3.5.
    EXPECT_EQ(engine.lastClip, (cKJRect{3, 4, 13, 14}));
    ExpectPoints(engine.draws.back().points, {3.5f, 4.5f});

    // ClipAbsolute intersects with the clip in force and ignores the origin. Without this reset
    // the result would be {3, 4, 10, 10} rather than the full square.
    context->ClipReset();
    context->ClipAbsolute({0, 0, 10, 10});
    EXPECT_EQ(context->GetClipRect(), (cKJRect{0, 0, 10, 10}));

    context->ClipAbsolute({50, 50, 60, 60});
    EXPECT_EQ(context->GetClipRect(), (cKJRect{0, 0, 0, 0})) << "no overlap leaves the empty rectangle";
}

TEST_F(DrawContextTest, OriginMovesDrawButNotDrawNoTransformOrClear) {
    Attach();
    context->OffsetAbsolute({-3, 5});
    EXPECT_EQ(context->GetOrigin(), (cKJPoint{-3, 5}));
    const float points[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    context->Draw(Op::kDrawLine, points, 2);
    // The origin (-3, 5) is added to each point: (1, 2) becomes (-2, 7) and (3, 4) becomes (0, 9).
    // DrawNoTransform passes the same array on as given.
    ExpectPoints(engine.draws.back().points, {-2.0f, 7.0f, 0.0f, 9.0f});
    context->DrawNoTransform(Op::kDrawLine, points, 2);
    ExpectPoints(engine.draws.back().points, {1.0f, 2.0f, 3.0f, 4.0f});
    // Clear covers the whole canvas although the origin is still at (-3, 5); a moved fill would
    // leave a strip untouched.
    context->Clear();
    EXPECT_EQ(engine.draws.back().op, Op::kFillRect);
    ExpectPoints(engine.draws.back().points, {0.0f, 0.0f, 100.0f, 80.0f});
}

TEST_F(DrawContextTest, TransformStackRestoresOriginAndClip) {
    Attach();
    context->PopTransform();  // empty: nothing
    context->PushTransform();
    EXPECT_EQ(context->GetTransformStackDepth(), 1u);
    context->Offset({5, 5});
    context->Clip({0, 0, 10, 10});
    // Drawing here commits the narrowed clip, so the engine really holds 5..15 before the pop.
    // Otherwise the final check on lastClip would pass even if the restored clip were never sent.
    context->Point(0, 0);
    EXPECT_EQ(engine.lastClip, (cKJRect{5, 5, 15, 15}));
    context->PopTransform();
    EXPECT_EQ(context->GetTransformStackDepth(), 0u);
    EXPECT_EQ(context->GetOrigin(), (cKJPoint{0, 0}));
    EXPECT_EQ(context->GetClipRect(), (cKJRect{0, 0, 100, 80}));
    context->Point(0, 0);
    EXPECT_EQ(engine.lastClip, (cKJRect{0, 0, 100, 80})) << "the restored clip reaches the engine";
}

TEST_F(DrawContextTest, ThicknessGivesIntegerLineWidths) {
    Attach();
    // The width is the thickness rounded to the nearest whole number, halves going up, and at
    // least 1: 2.4 gives 2, 2.5 gives 3, 0.3 gives 1. Negative and NaN thicknesses are stored as
    // 0. A huge one is stored unchanged while its width stops at 2000000000, which fits in 32
    // bits.
    const struct {
        float thickness;
        int32_t width;
        float stored;
    } cases[] = {{2.4f, 2, 2.4f}, {2.5f, 3, 2.5f}, {0.3f, 1, 0.3f}, {-1.0f, 1, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 1, 0.0f}, {1.0e30f, 2000000000, 1.0e30f}};
    for (const auto& c : cases) {
        // Committing 5 first means each case starts from a different width, so the committed value
        // checked below must come from this case and not from the one before.
        context->SetLineThickness(5.0f);
        context->Point(0, 0);
        context->SetLineThickness(c.thickness);
        context->Point(0, 0);
        EXPECT_EQ(context->GetState().lineWidth, c.width) << c.thickness;
        EXPECT_EQ(context->GetCommittedState().lineWidth, c.width) << c.thickness;
        EXPECT_EQ(context->GetState().lineThickness, c.stored) << c.thickness;
    }
}

TEST_F(DrawContextTest, CommitSendsOnlyChangesInFixedOrder) {
    Attach();
    // The setters run in another order than the engine is expected to see. Thickness is set first
    // here yet arrives fifth, and the clip arrives last.
    context->SetLineThickness(2.0f);
    context->SetAntialiasing(true);
    context->SetBltModulate(true);
    context->SetAlphaMode(true);
    context->SetAlphaBlend(3);
    context->Clip({1, 1, 5, 5});
    context->Point(0, 0);
    const std::vector<std::string> expected = {"SetAlphaBlend 3",    "SetAlphaMode 1",
                                               "SetBltModulate 1",   "SetAntialiasing 1",
                                               "SetLineThickness 2.000000", "SetClipRect 1,1,5,5"};
    EXPECT_EQ(engine.calls, expected);

    engine.calls.clear();
    context->SetAntialiasing(false);
    // The commit compares values and doesn't count setter calls, so switching off and on again
    // cancels out. Likewise, intersecting 0..100 with the current clip 1..5 leaves it as it was.
    context->SetAntialiasing(true);  // back to what the engine has
    context->ClipAbsolute({0, 0, 100, 100});  // the same clip again
    context->Point(0, 0);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(DrawContextTest, PushAndPopStateGoThroughTheSetters) {
    Attach();
    context->PushState();
    context->SetAntialiasing(true);
    context->SetAlphaBlend(9);
    context->SetLineThickness(4.0f);
    // This draw makes the engine take the changed values. Without it the pop would bring the state
    // back to what the engine already has, and nothing would be sent.
    context->Point(0, 0);
    engine.calls.clear();
    context->PopState();
    context->PopState();  // empty: nothing
    context->Point(0, 0);
    // The restored defaults arrive in the usual commit order, and the untouched settings between
    // them are skipped.
    const std::vector<std::string> expected = {"SetAlphaBlend 0", "SetAntialiasing 0", "SetLineThickness 1.000000"};
    EXPECT_EQ(engine.calls, expected);
}

TEST_F(DrawContextTest, ColoursReachTheEngineAtOnce) {
    Attach();
    context->SetColor(0xFF112233u);
    // The table has four entries, 0 to 3, so index 4 is past its end and sends nothing. The
    // accepted call sends the whole table without waiting for a draw.
    context->SetColor(4, 5);  // ignored
    EXPECT_EQ(engine.calls, std::vector<std::string>{"SetColorTable 0 4 " + std::to_string(0xFF112233u)});
}

TEST_F(DrawContextTest, SuspendNestsAndResumeEndsIt) {
    Attach();
    context->Resume();
    EXPECT_TRUE(engine.calls.empty());
    context->Suspend();
    context->Suspend();
    context->Resume();
    EXPECT_TRUE(context->IsSuspended());
    context->Resume();
    EXPECT_FALSE(context->IsSuspended());
    // Both Suspend calls reach the engine, each with a Flush before it, but of the two matching
    // Resume calls only the last one does. The unmatched Resume at the start is dropped.
    const std::vector<std::string> expected = {"Flush", "Suspend", "Flush", "Suspend", "Resume"};
    EXPECT_EQ(engine.calls, expected);
}

TEST_F(DrawContextTest, BltLimitsTheClipAndMapsTheSource) {
    Attach();
    context->Blt(target, {10, 10, 20, 20}, {0, 0, 40, 40});
    ASSERT_FALSE(engine.calls.empty());
    // The source 10..20 is stretched onto the destination 0..40, so the scale is 40 / 10 = 4. The
    // offset is 0 - 10 * 4 = -40, which maps source x 10 to 0 and source x 20 to 40.
    EXPECT_EQ(engine.calls[0], "SetBltSource src -40.000000 -40.000000 4.000000 4.000000");
    // The fill of the destination is clipped to what the source covers.
    EXPECT_EQ(engine.draws.back().op, Op::kFillRect);
    ExpectPoints(engine.draws.back().points, {0.0f, 0.0f, 40.0f, 40.0f});
    const std::vector<std::string> tail(engine.calls.begin() + 1, engine.calls.end());
    // The clip sent for the fill is the full clip cut down to bltCovers. The source is cleared
    // after the fill, so later shapes aren't painted from it.
    const std::vector<std::string> expected = {"ClearBltTiling", "SetClipRect 20,20,60,60",
                                               "SetBltSource null 0.000000 0.000000 1.000000 1.000000"};
    EXPECT_EQ(tail, expected);

    engine.calls.clear();
    engine.draws.clear();
    // The source has no width, so no scale can be computed from it. The blit ends before the
    // engine is touched.
    context->Blt(target, {10, 10, 10, 20}, {0, 0, 40, 40});
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(engine.draws.empty());
}

TEST_F(DrawContextTest, TiledBltKeepsTheClip) {
    Attach();
    // The tile is 16 by 16 at scale 1 and the pattern starts at x = -3, which is passed on as the
    // offset of the source.
    context->BltTiled(target, {0, 0, 16, 16}, {0, 0, 50, 50}, -3, 0);
    const std::vector<std::string> expected = {
        "SetBltSource src -3.000000 0.000000 1.000000 1.000000", "SetBltTiling 0,0,16,16",
        "SetClipRect 0,0,100,80", "ClearBltTiling", "SetBltSource null 0.000000 0.000000 1.000000 1.000000"};
    // The blit alone narrows the clip; tiling makes it the whole clip again, so nothing changes at the fill.
    EXPECT_EQ(engine.calls[0], expected[0]);
    EXPECT_EQ(engine.calls[1], expected[1]);
    // The source is cleared at the end, as after a plain blit. The clip check that follows holds
    // whether or not the clip is sent again, since lastClip still has the value from attaching.
    EXPECT_EQ(engine.calls.back(), expected.back());
    EXPECT_EQ(engine.lastClip, (cKJRect{0, 0, 100, 80}));
}

TEST_F(DrawContextTest, BltWithAScaleNoEngineCanDivideByClearsIt) {
    Attach();
    const float bad[] = {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float scale : bad) {
        // A usable blit is set and committed first, so the clip is narrowed to 20..60. Each bad
        // scale then has something to undo, and the wide clip afterwards shows that it did.
        context->SetBlt(static_cast<cIVXBuffer*>(target), 0.0f, 0.0f, 1.0f, 1.0f);
        context->Point(0, 0);
        EXPECT_EQ(engine.lastClip, (cKJRect{20, 20, 60, 60}));
        engine.calls.clear();
        context->SetBlt(static_cast<cIVXBuffer*>(target), 0.0f, 0.0f, scale, 1.0f);
        // The source goes to null at once, without a draw. The clip follows with the next draw,
        // which is why Point comes before the second lastClip check.
        EXPECT_EQ(engine.calls, std::vector<std::string>{"SetBltSource null 0.000000 0.000000 1.000000 1.000000"});
        context->Point(0, 0);
        EXPECT_EQ(engine.lastClip, (cKJRect{0, 0, 100, 80}));
    }
}

TEST_F(DrawContextTest, ResetToDefaultStateOrder) {
    Attach();
    // No draw follows before the reset, so the value 5 never gets to the engine. After the reset
    // the state equals the committed copy again, and the log has no SetAlphaBlend line.
    context->SetAlphaBlend(5);
    context->ResetToDefaultState();
    context->Point(0, 0);
    const std::vector<std::string> expected = {"SetBltSource null 0.000000 0.000000 1.000000 1.000000",
                                               "ClearBltTiling", "SetGradientTransform null"};
    EXPECT_EQ(engine.calls, expected);
}

TEST_F(DrawContextTest, CreatedByClassIdAnswersItsInterfaces) {
    // The object is returned without a reference held for the caller. The two successful queries
    // bring the count to 2, so the releases below give 1 and then 0, and made must not be used
    // after that.
    cIVXUnknown* made = VXCOM_CreatecVXDrawContext();
    EXPECT_EQ(VXCOM_cVXDrawContextCLSID(), 0x0AE6320Eu);
    cIVXDrawContext* drawContext = nullptr;
    ASSERT_TRUE(made->QueryInterface(0x2AE63219, reinterpret_cast<void**>(&drawContext)));
    cIVXUnknown* unknown = nullptr;
    ASSERT_TRUE(made->QueryInterface(1, reinterpret_cast<void**>(&unknown)));
    void* other = nullptr;
    // The context isn't a buffer; a refused query also leaves the count alone, as the release
    // values below confirm.
    EXPECT_FALSE(made->QueryInterface(cIVXBuffer::kIID, &other));
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(drawContext->Release(), 0u);
}

TEST_F(DrawContextTest, WithoutTargetNothingReachesAnEngine) {
    // Every call here must cope with having no engine. Lock reports the failure through its
    // result, the others just return.
    context->Fill({0, 0, 5, 5});
    context->SetColor(1);
    context->Suspend();
    cVXBufferSurfaceDesc desc{};
    EXPECT_FALSE(context->Lock(desc, false));
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(engine.draws.empty());
}

// Tessellation.

TEST_F(DrawContextTest, PointBecomesItsPixelSquare) {
    Attach();
    TessellateAll();
    context->Point(4, 7);
    const auto quads = DrawsOf(Op::kFillQuad);
    ASSERT_EQ(quads.size(), 1u);
    // The corners run around the pixel from (4, 7). The two triangles both start at that first
    // corner and share the diagonal to (5, 8).
    ExpectPoints(quads[0].points, {4, 7, 5, 7, 5, 8, 4, 8});
    const auto tris = DrawsOf(Op::kFillTri);
    ASSERT_EQ(tris.size(), 1u);
    ExpectPoints(tris[0].points, {4, 7, 5, 7, 5, 8, 4, 7, 5, 8, 4, 8});
}

TEST_F(DrawContextTest, LineQuadrilaterals) {
    Attach();
    TessellateAll();
    const float line[4] = {0.5f, 0.5f, 10.5f, 0.5f};
    context->Draw(Op::kDrawLine, line, 2);
    // Without antialiasing the line grows by half a pixel at both ends, from 0.5..10.5 to 0..11,
    // so the end pixels are covered whole. With antialiasing the ends below stay at 0.5 and 10.5,
    // and only the width of 1 is laid around the line.
    ExpectPoints(DrawsOf(Op::kFillQuad).at(0).points, {0, 0, 0, 1, 11, 1, 11, 0});

    engine.draws.clear();
    context->SetAntialiasing(true);
    context->Draw(Op::kDrawLine, line, 2);
    ExpectPoints(DrawsOf(Op::kFillQuad).at(0).points, {0.5f, 0, 0.5f, 1, 10.5f, 1, 10.5f, 0});

    // A degenerate antialiased segment adds nothing; a trailing lone point is ignored.
    engine.draws.clear();
    const float degenerate[6] = {3, 3, 3, 3, 9, 9};
    context->Draw(Op::kDrawLine, degenerate, 3);
    // The quadrilateral draw is still made, but with an empty point list, so the entry at index 0
    // exists.
    EXPECT_TRUE(DrawsOf(Op::kFillQuad).at(0).points.empty());

    // Without antialiasing, width 3, y-major and going up.
    engine.draws.clear();
    context->SetAntialiasing(false);
    context->SetLineThickness(3.0f);
    const float up[4] = {5, 10, 5, 2};
    context->Draw(Op::kDrawLine, up, 2);
    // Width 3 spreads x from 5 - 1.5 to 5 + 1.5. The ends grow by half a pixel and not by half the
    // width: y runs from 10.5 to 1.5.
    ExpectPoints(DrawsOf(Op::kFillQuad).at(0).points, {3.5f, 10.5f, 6.5f, 10.5f, 6.5f, 1.5f, 3.5f, 1.5f});
}

TEST_F(DrawContextTest, EllipseRingAndPolygonCounts) {
    Attach();
    TessellateAll();
    const struct {
        int32_t size;
        size_t quads;
        size_t polygonPoints;
    } cases[] = {{32, 16 + 4, 16}, {2, 8 + 4, 4}};
    for (const auto& c : cases) {
        engine.draws.clear();
        context->Ellipse(0, 0, c.size, c.size);
        EXPECT_EQ(DrawsOf(Op::kFillQuad).at(0).points.size(), c.quads * 8) << c.size;
        engine.draws.clear();
        context->FillEllipse(0, 0, c.size, c.size);
        const auto polygons = DrawsOf(Op::kFillPolygon);
        ASSERT_EQ(polygons.size(), 1u);
        EXPECT_EQ(polygons[0].points.size(), c.polygonPoints * 2) << c.size;
        EXPECT_EQ(DrawsOf(Op::kFillTri).at(0).points.size(), (c.polygonPoints - 2) * 6) << c.size;
    }
}

TEST_F(DrawContextTest, EllipseRingPointsAndCornerTurns) {
    Attach();
    TessellateAll();
    context->Ellipse(0, 0, 32, 32);  // centre 16, 16; radius 16; U = 2, N = 16
    const std::vector<float> quads = DrawsOf(Op::kFillQuad).at(0).points;
    ASSERT_EQ(quads.size(), 20u * 8);
    // First ring quadrilateral: from θ = 0 to one step, offset (1, 0).
    const float step = static_cast<float>(6.28318 / 16.0);
    const float cx = 16 + 16 * std::cos(step);
    const float cy = 16 + 16 * std::sin(step);
    // The order is outer start, inner start, inner end, outer end. The outer edge is the inner one
    // moved by a fixed offset, not scaled from the centre.
    ExpectPoints(std::vector<float>(quads.begin(), quads.begin() + 8), {33, 16, 32, 16, cx, cy, cx + 1, cy});
    // The offset first turns at j = U = 2, right after the second ring quadrilateral.
    const float qx = 16 + 16 * std::cos(step + step);
    const float qy = 16 + 16 * std::sin(step + step);
    // The offset switches here from (1, 0) to (0, 1) while the point on the ring stays put. The
    // two middle corners coincide, so the shape is a triangle that fills the gap between
    // neighbouring pieces. Index 16 skips two quadrilaterals of 8 floats.
    ExpectPoints(std::vector<float>(quads.begin() + 16, quads.begin() + 24), {qx + 1, qy, qx, qy, qx, qy, qx, qy + 1});
}

TEST_F(DrawContextTest, EllipseOutlineAsCubicArcs) {
    Attach();
    TessellateAll();
    context->SetAntialiasing(true);
    context->Ellipse(0, 0, 20, 10);  // centre 10, 5; radii 10, 5
    const auto curves = DrawsOf(Op::kDrawCubicBezier);
    ASSERT_EQ(curves.size(), 1u);
    // The usual factor for approximating a quarter circle with one cubic. Multiplied by each
    // radius, it gives the distance of the control points from the arc's ends: about 5.52 across
    // and 2.76 down.
    const float k = 0.5522848f;
    ExpectPoints(curves[0].points,
                 {20, 5, 20, 5 + k * 5, 10 + k * 10, 10, 10, 10, 10, 10, 10 - k * 10, 10, 0, 5 + k * 5, 0, 5,
                  0, 5, 0, 5 - k * 5, 10 - k * 10, 0, 10, 0, 10, 0, 10 + k * 10, 0, 20, 5 - k * 5, 20, 5});
    // Sixteen segments per curve, each an antialiased line quadrilateral.
    EXPECT_EQ(DrawsOf(Op::kFillQuad).at(0).points.size(), 4u * 16 * 8);
}

TEST_F(DrawContextTest, RectangleQuadAndPolygonFan) {
    Attach();
    TessellateAll();
    context->Fill({1, 2, 5, 6});
    ExpectPoints(DrawsOf(Op::kFillQuad).at(0).points, {1, 2, 5, 2, 5, 6, 1, 6});
    engine.draws.clear();
    const float polygon[10] = {0, 0, 4, 0, 5, 3, 2, 5, 0, 3};
    context->Draw(Op::kFillPolygon, polygon, 5);
    // The triangles fan out from the first point, so five points give three triangles. That covers
    // a convex outline like this one exactly.
    ExpectPoints(DrawsOf(Op::kFillTri).at(0).points, {0, 0, 4, 0, 5, 3, 0, 0, 5, 3, 2, 5, 0, 0, 2, 5, 0, 3});
    engine.draws.clear();
    context->Draw(Op::kFillPolygon, polygon, 2);
    EXPECT_TRUE(DrawsOf(Op::kFillTri).empty()) << "two points draw nothing";
}

TEST_F(DrawContextTest, HugeEllipseSegmentCountIsCapped) {
    Attach();
    TessellateAll();
    // A radius this large would ask for more segments than an int can hold, hence the cap. NaN
    // falls back to 1, so the count is usable as a divisor in any case.
    EXPECT_EQ(cVXDrawContext::EllipseSegments(1.0e30f, 1.0f), cVXDrawContext::kMaxEllipseSegments);
    EXPECT_EQ(cVXDrawContext::EllipseSegments(std::numeric_limits<float>::quiet_NaN(), 0.0f), 1);
    // The counts match the larger radius divided by 4 and rounded up: 16 / 4 = 4, while 17 / 4 =
    // 4.25 becomes 5.
    EXPECT_EQ(cVXDrawContext::EllipseSegments(16.0f, 3.0f), 4);
    EXPECT_EQ(cVXDrawContext::EllipseSegments(17.0f, 3.0f), 5);
}

// Rasterization.

TEST_F(DrawContextTest, LineEndPointsAreDrawnOnce) {
    Attach();
    RasterizeAll();
    context->Line(0, 0, 3, 0);
    // The end point at x = 3 is left out, so a line from 0 to 3 covers pixels 0, 1 and 2. A
    // following line that starts at 3 then draws that pixel, and the joint is covered once.
    EXPECT_EQ(engine.rows, (std::vector<RecordingEngine::Span>{{0, 1, 0}, {1, 2, 0}, {2, 3, 0}}));
    engine.rows.clear();
    context->Line(3, 0, 6, 0);
    context->Line(0, 0, 3, 0);
    const auto covered = engine.Coverage();
    EXPECT_EQ(covered.size(), 6u);
    for (const auto& [pixel, times] : covered) {
        EXPECT_EQ(times, 1) << pixel.first;
        EXPECT_EQ(pixel.second, 0);
    }
    // Drawn backwards, a chain of segments still shares its points once.
    engine.rows.clear();
    context->Line(6, 2, 3, 2);
    context->Line(3, 2, 0, 2);
    EXPECT_EQ(engine.Coverage().size(), 6u);
}

TEST_F(DrawContextTest, LineOutsideTheClipMakesNoCall) {
    Attach();
    RasterizeAll();
    context->ClipAbsolute({10, 10, 50, 50});
    // The line spans rows 0 to 20 and so overlaps the clip vertically, but its x stays at 5 or
    // less. Rejecting it needs the horizontal test too, and no empty span list may be sent.
    context->Line(0, 0, 5, 20);
    EXPECT_EQ(engine.spanCalls, 0);
    // A diagonal through the clip stays inside it.
    context->Line(0, 0, 79, 79);
    for (const auto& row : engine.rows) {
        EXPECT_GE(row.x0, 10);
        EXPECT_LE(row.x1, 50);
        EXPECT_GE(row.y, 10);
        EXPECT_LT(row.y, 50);
        // On this diagonal x equals y at every pixel, so entering at the clip's edge must not
        // shift the line. The clip keeps pixels 10 to 49, which makes 40 rows.
        EXPECT_EQ(row.x0, row.y);
    }
    EXPECT_EQ(engine.rows.size(), 40u);
}

TEST_F(DrawContextTest, WideLinesAndSteepLines) {
    Attach();
    RasterizeAll();
    context->SetLineThickness(3.0f);
    context->Line(2, 10, 6, 10);  // x-major: three rows per column, the middle on the line
    std::map<std::pair<int, int>, int> expected;
    for (int x = 2; x < 6; ++x) {
        // The extra width goes to both sides of row 10, giving rows 9 to 11. The end column 6 is
        // left out as for thin lines, so 4 * 3 = 12 pixels are expected.
        for (int y = 9; y <= 11; ++y) {
            expected[{x, y}] = 1;
        }
    }
    EXPECT_EQ(engine.Coverage(), expected);
    engine.rows.clear();
    context->Line(10, 2, 10, 6);  // y-major: one span of three per row
    // A steep line widens across instead: x runs from 9 up to 12, one span per row, and the end
    // row 6 is left out.
    EXPECT_EQ(engine.rows, (std::vector<RecordingEngine::Span>{{9, 12, 2}, {9, 12, 3}, {9, 12, 4}, {9, 12, 5}}));
}

TEST_F(DrawContextTest, RectangleSpansFollowPixelCentres) {
    Attach();
    RasterizeAll();
    context->Fill({2, 3, 5, 4});
    EXPECT_EQ(engine.rows, (std::vector<RecordingEngine::Span>{{2, 5, 3}}));
    const struct {
        float x0, y0, x1, y1;
        std::vector<RecordingEngine::Span> spans;
    } cases[] = {{0.6f, 0.6f, 0.9f, 0.9f, {}},
                 {0.4f, 0.4f, 0.6f, 0.6f, {{0, 1, 0}}},
                 {5, 5, 2, 8, {}},
                 {-50, 78, 500, 1e30f, {{0, 100, 78}, {0, 100, 79}}},
                 {std::numeric_limits<float>::quiet_NaN(), 0, 5, 5, {}}};
    for (const auto& c : cases) {
        engine.rows.clear();
        engine.spanCalls = 0;
        const float points[4] = {c.x0, c.y0, c.x1, c.y1};
        context->Draw(Op::kFillRect, points, 2);
        EXPECT_EQ(engine.rows, c.spans) << c.x0 << "," << c.y0;
        // All rows of a rectangle go out in one call, and a rectangle without rows makes none.
        EXPECT_EQ(engine.spanCalls, c.spans.empty() ? 0 : 1);
    }
}

TEST_F(DrawContextTest, FilledEllipseRows) {
    Attach();
    RasterizeAll();
    context->FillEllipse(0, 0, 4, 4);
    // Centre and radius are both 2. Row 0 has its centre 1.5 above the middle, so half its width
    // is sqrt(4 - 2.25), about 1.32. That reaches from 0.68 to 3.32 and takes in the centres 1.5
    // and 2.5, hence {1, 3}. Row 1 reaches from 0.06 to 3.94 and takes all four.
    EXPECT_EQ(engine.rows,
              (std::vector<RecordingEngine::Span>{{1, 3, 0}, {0, 4, 1}, {0, 4, 2}, {1, 3, 3}}));
    engine.rows.clear();
    // The arguments are two corners, not a position and a size, so equal y values of 4 leave no
    // height.
    context->FillEllipse(0, 4, 4, 4);
    EXPECT_TRUE(engine.rows.empty()) << "zero height";
}

TEST_F(DrawContextTest, CurvesFlattenThroughTheLineRasterizer) {
    Attach();
    RasterizeAll();
    // Control points evenly on a line: a single segment, the same pixels as the line.
    const float straight[8] = {0.5f, 0.5f, 3.5f, 0.5f, 6.5f, 0.5f, 9.5f, 0.5f};
    context->Draw(Op::kDrawCubicBezier, straight, 4);
    // From 0.5 to 9.5 the pixels 0 to 8 are covered; the end pixel is left out, as for a line.
    EXPECT_EQ(engine.Coverage().size(), 9u);
    // A curved arc stays connected: every row between its ends is reached.
    engine.rows.clear();
    const float arc[8] = {0.5f, 0.5f, 40.5f, 0.5f, 40.5f, 40.5f, 40.5f, 40.5f};
    context->Draw(Op::kDrawCubicBezier, arc, 4);
    std::map<int, int> rows;
    for (const auto& [pixel, times] : engine.Coverage()) {
        ++rows[pixel.second];
    }
    // The arc goes from row 0 to row 40 and the end row isn't drawn, which leaves 40. A gap
    // between flattened segments would lower this number.
    EXPECT_EQ(rows.size(), 40u);
    // The ellipse outline on the rasterizing path goes through curves and stays in its box.
    engine.rows.clear();
    context->Ellipse(10, 10, 30, 20);
    // Without this check the loop below would pass on an outline that drew nothing. The bounds
    // differ because x1 is exclusive, so 31 means that pixel 30 is the last one, while y is the
    // row itself.
    ASSERT_FALSE(engine.rows.empty());
    for (const auto& row : engine.rows) {
        EXPECT_GE(row.x0, 10);
        EXPECT_LE(row.x1, 31);
        EXPECT_GE(row.y, 10);
        EXPECT_LE(row.y, 20);
    }
}

TEST_F(DrawContextTest, NonFiniteAndHugeCoordinatesAreSafe) {
    Attach();
    RasterizeAll();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three separate segments: one starts at NaN, one crosses the whole canvas along y = 5.5, and
    // one starts at infinity. The middle one alone leaves pixels, the 100 of row 5.
    const float lines[12] = {nan, 0, 5, 5, -1e30f, 5.5f, 1e30f, 5.5f, 0, inf, 3, 3};
    context->Draw(Op::kDrawLine, lines, 6);
    for (const auto& row : engine.rows) {
        EXPECT_EQ(row.y, 5);
    }
    EXPECT_EQ(engine.Coverage().size(), 100u);
    const float curve[8] = {-1e30f, 0, 1e30f, 1e30f, nan, 3, 1e20f, -1e20f};
    // For this curve and the ellipse below no pixels are compared. The calls have to return, and
    // spans they produce still go through the checks in the engine; a coordinate has to be clipped
    // before it can fit the 16 bits of a span word.
    context->Draw(Op::kDrawCubicBezier, curve, 4);
    const float ellipse[4] = {-1e30f, -1e30f, 1e30f, 1e30f};
    context->Draw(Op::kFillEllipse, ellipse, 2);
}

// The context as a buffer.

class DrawContextAsBufferTest : public DrawContextTest {
protected:
    void SetUp() override {
        // The base fixture has to run first, because it creates the context and the target that
        // are wrapped here.
        DrawContextTest::SetUp();
        asBuffer = cKJAutoRefCount<cVXDrawContextAsBuffer>(new cVXDrawContextAsBuffer());
        ASSERT_TRUE(asBuffer->Init(static_cast<cIVXDrawContext*>(context), static_cast<cIVXBuffer*>(target)));
        // The wrapper reads pixels through the context and the engine, so the engine must describe
        // the same buffer that the wrapper was given.
        engine.lockSource = static_cast<cIVXBuffer*>(target);
    }
    void TearDown() override {
        // The wrapper is let go before the context it refers to is torn down by the base.
        asBuffer = cKJAutoRefCount<cVXDrawContextAsBuffer>();
        DrawContextTest::TearDown();
    }
    cKJAutoRefCount<cVXDrawContextAsBuffer> asBuffer;
};

TEST_F(DrawContextAsBufferTest, ThickStraightLinesBecomeFills) {
    EXPECT_FALSE(context->IsTargetAttached()) << "Init detaches the context";
    // GetContext attaches the target again and leaves the context suspended, so the tests that
    // follow call it before they look at the engine.
    ASSERT_NE(asBuffer->GetContext(), nullptr);
    EXPECT_TRUE(context->IsSuspended());
    const struct {
        int32_t x0, y0, x1, y1;
        int32_t op;
        std::vector<float> points;
    } cases[] = {{2, 5, 2, 9, Op::kFillRect, {2, 5, 5, 9}},
                 {2, 5, 9, 5, Op::kFillRect, {2, 5, 9, 8}},
                 {2, 5, 12, 9, Op::kDrawLine, {2, 6, 12, 10}},
                 {2, 5, 4, 15, Op::kDrawLine, {3, 5, 5, 15}}};
    for (const auto& c : cases) {
        engine.draws.clear();
        EXPECT_TRUE(asBuffer->DrawLine(c.x0, c.y0, c.x1, c.y1, 0xFF00FF00u, 3));
        ASSERT_EQ(engine.draws.size(), 1u);
        EXPECT_EQ(engine.draws[0].op, c.op);
        ExpectPoints(engine.draws[0].points, c.points);
    }
    engine.draws.clear();
    asBuffer->DrawLine(1, 1, 4, 4, 0xFF00FF00u, 1);
    // A line of width 1 is aimed at pixel centres, so half a pixel is added to each coordinate.
    // The wide lines above get no such half.
    ExpectPoints(engine.draws.at(0).points, {1.5f, 1.5f, 4.5f, 4.5f});
}

TEST_F(DrawContextAsBufferTest, NestedLocksReachTheContextOnce) {
    // Attaches and suspends before the log is cleared, so what is left are the calls made by
    // locking.
    asBuffer->GetContext();
    engine.calls.clear();
    EXPECT_TRUE(asBuffer->Lock(cIVXBuffer::kLockWrite));
    EXPECT_TRUE(asBuffer->Lock(cIVXBuffer::kLockWrite));
    EXPECT_EQ(asBuffer->LockContext(), static_cast<cIVXDrawContext*>(static_cast<cVXDrawContext*>(context)));
    EXPECT_FALSE(context->IsSuspended()) << "a write lock resumes the context";
    EXPECT_EQ(asBuffer->GetColorSurfaceBits(), target->GetColorSurfaceBits());
    asBuffer->UnlockContext();
    asBuffer->Unlock(cIVXBuffer::kLockWrite);
    // Two Lock calls and one LockContext are held, and two of them have been given back here, so
    // the lock still stands.
    EXPECT_TRUE(asBuffer->IsLocked());
    asBuffer->Unlock(cIVXBuffer::kLockWrite);
    EXPECT_FALSE(asBuffer->IsLocked());
    EXPECT_TRUE(context->IsSuspended()) << "and the last unlock suspends it again";
    // The three nested locks produce one set of engine calls. Resume has to precede LockTarget,
    // and on the way out the target is unlocked before the context flushes and suspends.
    const std::vector<std::string> expected = {"Resume", "LockTarget write", "UnlockTarget", "Flush", "Suspend"};
    EXPECT_EQ(engine.calls, expected);
}

TEST_F(DrawContextAsBufferTest, PixelsReadFromTheTarget) {
    cKJAutoRefCount<cVXBuffer> small(new cVXBuffer());
    ASSERT_TRUE(small->Init(4, 3, {cVXBufferColorType::kColorTypeARGB1555, 16}));
    // This lock is on the small buffer itself and is held while pixels are written and compared;
    // it is given back near the end of the test.
    ASSERT_TRUE(small->Lock(cIVXBuffer::kLockWrite));
    small->SetPixel(1, 2, 0xFFFF);
    small->SetPixel(3, 0, 0x7C00);
    // A second Init swaps the wrapped target and detaches the context, so reads give 0 until
    // GetContext attaches it again. lockSource must be switched as well, or the engine would go on
    // describing the old buffer.
    ASSERT_TRUE(asBuffer->Init(static_cast<cIVXDrawContext*>(context), static_cast<cIVXBuffer*>(small)));
    engine.lockSource = static_cast<cIVXBuffer*>(small);
    EXPECT_EQ(asBuffer->GetPixel(1, 2), 0u) << "a detached context cannot lock";
    asBuffer->GetContext();
    EXPECT_EQ(asBuffer->GetPixel(1, 2), 0xFFFFu);
    EXPECT_EQ(asBuffer->GetPixel(3, 0), 0x7C00u);
    // The coordinates lie just past each edge of the 4 by 3 buffer, plus one far beyond. They read
    // as 0 instead of touching memory outside the surface.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {100000, 5}}) {
        EXPECT_EQ(asBuffer->GetPixel(x, y), 0u) << x << "," << y;
    }
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    EXPECT_TRUE(asBuffer->ConvertNativeValueToRGB(0xFFFF, r, g, b));
    // In this format 5 set bits per channel must widen to 255, not to 31 * 8 = 248.
    EXPECT_EQ(r + g + b, 3 * 255);
    small->SetTransparency(0x7C00);
    EXPECT_TRUE(asBuffer->IsPixelTransparent(3, 0));
    EXPECT_FALSE(asBuffer->IsPixelTransparent(1, 2));
    // A position outside the buffer isn't transparent; it is refused before its value is compared
    // with the key.
    EXPECT_FALSE(asBuffer->IsPixelTransparent(4, 0));
    small->Unlock(cIVXBuffer::kLockWrite);
    engine.lockSource = nullptr;
    EXPECT_EQ(asBuffer->GetPixel(1, 2), 0u) << "a context that cannot lock reads 0";
}

TEST_F(DrawContextAsBufferTest, FillKeepsTheTransformButNotTheColour) {
    asBuffer->GetContext();
    context->Offset({2, 2});
    const cKJRect clip{0, 0, 5, 5};
    engine.calls.clear();
    EXPECT_TRUE(asBuffer->Fill(0x00112233u, cKJRect{1, 1, 3, 3}, &clip));
    // The alpha byte is forced to FF, so 0x00112233 is drawn opaque.
    EXPECT_EQ(engine.calls.front(), "SetColorTable 0 4 " + std::to_string(0xFF112233u));
    EXPECT_EQ(engine.calls.back(), "Flush");
    // The clip given to Fill is relative to the origin: 0..5 moved by 2 gives 2..7. The rectangle
    // moves the same way, 1..3 to 3..5.
    EXPECT_EQ(engine.lastClip, (cKJRect{2, 2, 7, 7}));
    ExpectPoints(engine.draws.back().points, {3, 3, 5, 5});
    EXPECT_EQ(context->GetOrigin(), (cKJPoint{2, 2}));
    // The extra clip lasts for this fill alone; the origin and the full clip are back afterwards.
    // The colour isn't put back.
    EXPECT_EQ(context->GetClipRect(), (cKJRect{0, 0, 100, 80}));
}

TEST_F(DrawContextAsBufferTest, ConversionsAndShade) {
    const struct {
        int32_t type;
        uint32_t native;
        uint32_t argb;
    } cases[] = {{cVXBufferColorType::kColorTypeRGB565, 0xF81F, 0xFFFF00FF},
                 {cVXBufferColorType::kColorTypeRGB555, 0x03E0, 0xFF00FF00},
                 {cVXBufferColorType::kColorTypeARGB4444, 0x0F84, 0xFFFF8844},
                 {cVXBufferColorType::kColorTypeXRGB8888, 0x00123456, 0xFF123456},
                 {cVXBufferColorType::kColorTypeA8, 0x80, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(cVXDrawContextAsBuffer::NativeToARGB32(c.type, c.native), c.argb) << c.type;
    }
    EXPECT_EQ(asBuffer->ConvertRGBValueToNative(1, 2, 3), 0xFF010203u);
    uint8_t r = 9;
    uint8_t g = 9;
    uint8_t b = 9;
    uint8_t a = 9;
    EXPECT_FALSE(asBuffer->ConvertNativeValueToRGBA(0, r, g, b, a));
    // The conversion with alpha reports failure and leaves the caller's value as it was.
    EXPECT_EQ(r, 9);
    EXPECT_TRUE(asBuffer->SetShadeColor(255, 255, 255, 255));
    // Setting opaque white succeeds but counts as having no shade, so the getter returns false.
    EXPECT_FALSE(asBuffer->GetShadeColor(r, g, b, a)) << "opaque white is no shade";
    EXPECT_TRUE(asBuffer->SetShadeColor(10, 20, 30, 40));
    EXPECT_TRUE(asBuffer->GetShadeColor(r, g, b, a));
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(DrawContextAsBufferTest, QueryInterfaceFacesAndPassOn) {
    cIVXBuffer* buffer = nullptr;
    ASSERT_TRUE(asBuffer->QueryInterface(cIVXBuffer::kIID, reinterpret_cast<void**>(&buffer)));
    // The same object is reached through several bases, whose addresses can differ. Comparing with
    // the cast pointer checks that the query returned the right one.
    EXPECT_EQ(buffer, static_cast<cIVXBuffer*>(static_cast<cVXDrawContextAsBuffer*>(asBuffer)));
    // A successful query adds a reference, so each one in this test is matched by a release.
    buffer->Release();
    cIVXDrawContextAsBuffer* face = nullptr;
    ASSERT_TRUE(asBuffer->QueryInterface(0xAB300B2B, reinterpret_cast<void**>(&face)));
    EXPECT_EQ(face->AsIVXBuffer(), static_cast<cIVXBuffer*>(static_cast<cVXDrawContextAsBuffer*>(asBuffer)));
    face->Release();

    cKJAutoRefCount<cVXTransientBuffer> transient(new cVXTransientBuffer());
    ASSERT_TRUE(asBuffer->Init(static_cast<cIVXDrawContext*>(context), static_cast<cIVXBuffer*>(transient)));
    cIVXTransientBuffer* passed = nullptr;
    // The wrapper doesn't answer this id itself and hands the query to its target. The pointer
    // that comes back belongs to the transient buffer, and so does the reference released below.
    ASSERT_TRUE(asBuffer->QueryInterface(cIVXTransientBuffer::kIID, reinterpret_cast<void**>(&passed)));
    EXPECT_EQ(passed, static_cast<cIVXTransientBuffer*>(static_cast<cVXTransientBuffer*>(transient)));
    passed->Release();

    cIVXUnknown* made = VXCOM_CreatecVXDrawContextAsBuffer();
    EXPECT_EQ(VXCOM_cVXDrawContextAsBufferCLSID(), 0xAB300B20u);
    void* none = nullptr;
    EXPECT_FALSE(made->QueryInterface(0x12345678, &none)) << "nothing to pass on to without a target";
    cIVXUnknown* self = nullptr;
    ASSERT_TRUE(made->QueryInterface(1, reinterpret_cast<void**>(&self)));
    // The object came without a reference of its own, so the single successful query is the only
    // one, and this release ends it.
    EXPECT_EQ(self->Release(), 0u);
}

}  // namespace

namespace {

class DrawContextPolygonTest : public DrawContextTest {};

TEST_F(DrawContextPolygonTest, TrianglesQuadsAndPolygonsBecomeClippedRows) {
    Attach();
    RasterizeAll();
    context->ClipAbsolute({0, 0, 6, 6});
    // A square given as a quadrilateral, as two triangles and as a polygon covers the same pixels.
    const float quad[8] = {1, 1, 9, 1, 9, 4, 1, 4};
    context->Draw(Op::kFillQuad, quad, 4);
    std::map<std::pair<int, int>, int> expected;
    for (int y = 1; y < 4; ++y) {
        // The shape reaches to x = 9 but the clip ends at 6, so columns 1 to 5 of rows 1 to 3 are
        // left, 15 pixels.
        for (int x = 1; x < 6; ++x) {
            expected[{x, y}] = 1;
        }
    }
    EXPECT_EQ(engine.Coverage(), expected);
    // The three rows arrive in one list, as for rectangles.
    EXPECT_EQ(engine.spanCalls, 1);
    engine.rows.clear();
    context->Draw(Op::kFillPolygon, quad, 4);
    EXPECT_EQ(engine.Coverage(), expected);
    engine.rows.clear();
    const float tris[12] = {1, 1, 9, 1, 9, 4, 1, 1, 9, 4, 1, 4};
    context->Draw(Op::kFillTri, tris, 6);
    auto covered = engine.Coverage();
    for (auto& [pixel, times] : covered) {
        times = 1;  // the shared diagonal may be met by both triangles
    }
    EXPECT_EQ(covered, expected);
    // Outside the clip and too few points: no call.
    engine.spanCalls = 0;
    const float away[6] = {20, 20, 30, 20, 25, 30};
    // This triangle has enough points but lies wholly outside 0..6. The call after it has two
    // points, too few to enclose an area.
    context->Draw(Op::kFillTri, away, 3);
    context->Draw(Op::kFillPolygon, away, 2);
    EXPECT_EQ(engine.spanCalls, 0);
}

}  // namespace
