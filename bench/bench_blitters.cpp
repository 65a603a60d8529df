// The software blitters against their peers in the same run: same-format copies against memcpy of
// the same rows (aligned and with rows one pixel apart), conversions and blends against pixman's
// composites on the same pixels (SRC for conversions, OVER for the blends; OVER with an a8 mask for
// 32 x 32 sprites drawn with a colour key). Each case runs ours, then its peer; the last lines give
// the peer's CPU time over ours (above 1 means ours is faster), medians when repeated, e.g.
//   bench_blitters --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "draw/blitters/VXBlitter.h"

namespace {

namespace soft = nVXDrawSoftRender;

// Builds a fixed list of cases, each a pair of callables that do comparable work on prepared pixel
// buffers, and times both through Google Benchmark. The case builders allocate and fill the
// buffers, look each blitter up once and capture raw pointers in lambdas, which keeps that setup
// out of the timed loop. One global list owns the buffers until the program exits. main registers
// every pair before running any, and the reporter finds the results again by name, so both places
// must build the names the same way.
constexpr uint32_t kSide = 256;

// Ties one pixel layout to the index that each lookup needs: rectIndex serves both destination and
// source in Rect, sourceIndex picks a row of the span table in OperationsOf, and pixman describes
// the same pixels to the peer. The values of one entry must agree, or the two sides would work on
// different formats.
struct FormatInfo {
    const char* name;
    uint32_t bytes;
    uint32_t rectIndex;
    uint32_t sourceIndex;
    pixman_format_code_t pixman;
};

const FormatInfo kRGB555 = {"555", 2, soft::kRectRGB555, soft::kSourceRGB555, PIXMAN_x1r5g5b5};
const FormatInfo kRGB565 = {"565", 2, soft::kRectRGB565, soft::kSourceRGB565, PIXMAN_r5g6b5};
const FormatInfo kARGB1555 = {"1555", 2, soft::kRectARGB1555, soft::kSourceARGB1555, PIXMAN_a1r5g5b5};
const FormatInfo kARGB4444 = {"4444", 2, soft::kRectARGB4444, soft::kSourceARGB4444, PIXMAN_a4r4g4b4};
const FormatInfo kXRGB8888 = {"x888", 4, soft::kRectXRGB8888, soft::kSourceXRGB8888, PIXMAN_x8r8g8b8};
const FormatInfo kARGB8888 = {"8888", 4, soft::kRectARGB8888, soft::kSourceARGB8888, PIXMAN_a8r8g8b8};

// A buffer of width x height pixels whose rows start `lead` pixels into 16-byte aligned storage.
struct Buffer {
    uint32_t width, height, bytes, lead;
    // Bytes from one row to the next, with 8 spare pixels per row that make room for the lead: 256
    // pixels of 2 bytes give (256 + 8) * 2 = 528. Pixman needs a multiple of 4 here, which holds
    // for the widths in use. Must stay declared before words, whose size is computed from it.
    int32_t stride;
    std::vector<uint32_t> words;
    // Refers to the memory of words without owning it. It stays null when the buffer has a lead,
    // so only buffers with a lead of 0 can take part in a pixman composite.
    pixman_image_t* image = nullptr;

    Buffer(const FormatInfo& f, uint32_t w, uint32_t h, uint32_t leadPixels = 0)
        : width(w), height(h), bytes(f.bytes), lead(leadPixels), stride(int32_t((w + 8) * f.bytes)),
          words(size_t(stride) * h / 4 + 8) {
        if (leadPixels == 0)
            image = pixman_image_create_bits(f.pixman, int(w), int(h), words.data(), stride);
    }
    // The members are destroyed after this body, so the image is released while its pixels still
    // exist.
    ~Buffer() {
        if (image != nullptr)
            pixman_image_unref(image);
    }
    uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(words.data()) + lead * bytes; }
    uint8_t* Row(uint32_t y) { return Pixels() + size_t(y) * stride; }
    // The description is built anew on each call, so a caller can move its pixels pointer, as
    // SpriteCase does, without changing the buffer.
    cVXBufferSurfaceDesc Desc() {
        cVXBufferSurfaceDesc desc;
        desc.pixels = Pixels();
        desc.stride = stride;
        desc.width = width;
        desc.height = height;
        desc.bytesPerPixel = bytes;
        return desc;
    }
    // Random colours. Sprite alpha: runs of opaque, clear and partly clear pixels, as in drawn
    // images with soft edges. Soft alpha: every pixel partly clear, as in shadows and glows.
    void Fill(uint32_t seed, int alphaKind) {
        const bool spriteAlpha = alphaKind != 0;
        // The generator is seeded from the argument alone, so a case gets the same pixels in every
        // run of the program and timings can be compared between runs.
        std::mt19937 rng(seed);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t v = rng();
                if (spriteAlpha && bytes == 4) {
                    // Gives each block of 8 pixels one kind, shifted from row to row. In row 0, x
                    // = 0..7 gives 0 (opaque), x = 8..15 gives 7 (random alpha), and x = 16..23
                    // gives 14 % 8 = 6 (clear).
                    const uint32_t kind = ((x / 8) * 7 + y * 3) % 8;
                    // Soft alpha replaces this choice with 1 + n % 254, which stays within 1..254,
                    // so no pixel is fully clear or fully opaque and a blitter cannot gain from
                    // shortcuts for those two.
                    uint32_t alpha = kind < 5 ? 0xFF : kind < 7 ? 0x00 : (v >> 24);
                    if (alphaKind == 2)
                        alpha = 1 + (v >> 24) % 254;
                    v = (v & 0x00FFFFFF) | (alpha << 24);
                    if (alpha != 0xFF) { // pixman's OVER takes its source pre-multiplied
                        // Scales one channel by alpha and rounds down: 200 at alpha 128 becomes
                        // 25600 / 255 = 100. The lambda reads v by reference, so all three
                        // channels must be taken before v is overwritten, as the single assignment
                        // below does.
                        auto premul = [&](int shift) { return ((((v >> shift) & 255) * alpha) / 255) << shift; };
                        v = (alpha << 24) | premul(16) | premul(8) | premul(0);
                    }
                }
                // On a little-endian machine this keeps the low bytes of v, so a 2-byte format
                // takes the low 16 random bits.
                std::memcpy(Row(y) + size_t(x) * bytes, &v, bytes);
            }
    }
};

// Both callables take no arguments, so everything they need must be captured. The name also keys
// the reporter's results, so two cases with the same name would overwrite each other's times.
// bytesPerRun is used for the throughput of both sides.
struct Case {
    std::string name;
    std::string peer;
    std::function<void()> ours, theirs;
    int64_t bytesPerRun;
};

// Holds the buffers by pointer because the cases keep raw Buffer pointers: growing the vector
// moves only the owners, never the buffers themselves.
std::vector<std::unique_ptr<Buffer>> gBuffers;

Buffer* NewBuffer(const FormatInfo& f, uint32_t w, uint32_t h, uint32_t lead, uint32_t seed, int sprite) {
    gBuffers.push_back(std::make_unique<Buffer>(f, w, h, lead));
    gBuffers.back()->Fill(seed, sprite);
    return gBuffers.back().get();
}

soft::tRectBlitFunction Rect(const FormatInfo& d, const FormatInfo& s, bool keyed) {
    return soft::FindRectBlitter(d.rectIndex, s.rectIndex, keyed ? 1 : 0);
}

// Same-format copies against memcpy of the same rows; `apart` puts the rows one pixel apart.
Case CopyCase(const FormatInfo& f, bool apart) {
    Buffer* src = NewBuffer(f, kSide, kSide, 0, 1, false);
    // Only the destination gets the lead, so source and destination rows differ in alignment by
    // one pixel: 4 bytes for 8888, 2 bytes for 565. The peer here is memcpy, so the missing pixman
    // image does not matter.
    Buffer* dst = NewBuffer(f, kSide, kSide, apart ? 1 : 0, 2, false);
    const soft::tRectBlitFunction copy = Rect(f, f, false);
    Case c;
    c.name = std::string("copy ") + f.name + (apart ? " rows apart" : "");
    c.peer = "memcpy";
    c.bytesPerRun = int64_t(kSide) * kSide * f.bytes;
    c.ours = [=] { copy(kSide, kSide, dst->Desc(), src->Desc(), soft::cBltInfo{}); };
    c.theirs = [=] {
        for (uint32_t y = 0; y < kSide; ++y)
            std::memcpy(dst->Row(y), src->Row(y), size_t(kSide) * f.bytes);
    };
    return c;
}

// Makes one pair of words per row, start then end, with y in the high 16 bits and x in the low 16.
// For width 256, row 3 gives 0x00030000 and 0x00030100; the end is one past the last column. The
// width must stay below 65536 or it would run into y.
std::vector<uint32_t> RowSpans(uint32_t width, uint32_t height) {
    std::vector<uint32_t> spans;
    for (uint32_t y = 0; y < height; ++y) {
        spans.push_back(y << 16);
        spans.push_back((y << 16) | width);
    }
    return spans;
}

// The destination format comes from the template argument and the source from s; the table has two
// rows per source, and this takes the first. Nothing checks that D matches the FormatInfo of the
// destination buffer, so callers must pass a matching pair.
template <class D> const soft::tSpanBlitFunction* OperationsOf(const FormatInfo& s) {
    return soft::cBlitterSet<D>::sRenderVtbl[s.sourceIndex * 2];
}

// A span copy against memcpy of the same rows.
template <class D> Case SpanCopyCase(const FormatInfo& f) {
    Buffer* src = NewBuffer(f, kSide, kSide, 0, 3, false);
    Buffer* dst = NewBuffer(f, kSide, kSide, 0, 4, false);
    // Shared because std::function copies its callable: each copy then holds a pointer to the same
    // list instead of duplicating it, and the list lives as long as any copy does.
    auto spans = std::make_shared<std::vector<uint32_t>>(RowSpans(kSide, kSide));
    const soft::tSpanBlitFunction op = OperationsOf<D>(f)[soft::kBlt];
    Case c;
    c.name = std::string("span copy ") + f.name;
    c.peer = "memcpy";
    c.bytesPerRun = int64_t(kSide) * kSide * f.bytes;
    c.ours = [=] { op(spans->data(), kSide, dst->Desc(), src->Desc(), soft::cBltInfo{}); };
    c.theirs = [=] {
        for (uint32_t y = 0; y < kSide; ++y)
            std::memcpy(dst->Row(y), src->Row(y), size_t(kSide) * f.bytes);
    };
    return c;
}

// Both images must exist, so src and dst need a lead of 0. A null mask composites without one. The
// size is fixed at kSide x kSide from the origin, so smaller buffers do not fit here.
Case PixmanCase(std::string name, Buffer* dst, Buffer* src, pixman_op_t op, std::function<void()> ours,
                pixman_image_t* mask = nullptr) {
    Case c;
    c.name = std::move(name);
    c.peer = "pixman";
    c.bytesPerRun = int64_t(kSide) * kSide * dst->bytes;
    c.ours = std::move(ours);
    c.theirs = [=] {
        pixman_image_composite32(op, src->image, mask, dst->image, 0, 0, 0, 0, 0, 0, int(kSide), int(kSide));
    };
    return c;
}

// A rectangle conversion against pixman's SRC composite.
Case ConvertCase(const FormatInfo& d, const FormatInfo& s) {
    Buffer* src = NewBuffer(s, kSide, kSide, 0, 5, false);
    Buffer* dst = NewBuffer(d, kSide, kSide, 0, 6, false);
    const soft::tRectBlitFunction copy = Rect(d, s, false);
    return PixmanCase(std::string("convert ") + s.name + " to " + d.name, dst, src, PIXMAN_OP_SRC,
                      [=] { copy(kSide, kSide, dst->Desc(), src->Desc(), soft::cBltInfo{}); });
}

// A span operation (a blend, or a span copy) against pixman's composite with `op`.
template <class D>
Case SpanCase(const char* what, const FormatInfo& d, const FormatInfo& s, uint32_t operation, uint32_t color,
              pixman_op_t op, pixman_image_t* mask = nullptr, int alphaKind = 1) {
    Buffer* src = NewBuffer(s, kSide, kSide, 0, 7, alphaKind);
    Buffer* dst = NewBuffer(d, kSide, kSide, 0, 8, false);
    auto spans = std::make_shared<std::vector<uint32_t>>(RowSpans(kSide, kSide));
    const soft::tSpanBlitFunction function = OperationsOf<D>(s)[operation];
    // Filled once here and captured by value, so the timed call does not pay for setting the
    // colour.
    soft::cBltInfo info;
    info.color = color;
    const char* data = alphaKind == 2 ? ", soft alpha" : "";
    return PixmanCase(std::string(what) + " " + s.name + " onto " + d.name + data, dst, src, op,
                      [=] { function(spans->data(), kSide, dst->Desc(), src->Desc(), info); }, mask);
}

// 64 sprites of 32 x 32 pixels with a colour key against pixman's OVER through an a8 mask that is
// 0 where the key is: the usual way to draw a keyed sprite with it.
Case SpriteCase(const FormatInfo& f) {
    constexpr uint32_t kSprite = 32, kCount = 64, kTarget = 512;
    Buffer* sprite = NewBuffer(f, kSprite, kSprite, 0, 9, false);
    // Not filled at random like the others: the loop below writes each of its pixels. The
    // temporary FormatInfo may go away after this line, because Buffer copies what it needs from
    // it.
    Buffer* mask = new Buffer({"a8", 1, 0, 0, PIXMAN_a8}, kSprite, kSprite);
    gBuffers.emplace_back(mask);
    const uint32_t key = f.bytes == 4 ? 0x00FF00FF : 0xF81F;
    for (uint32_t y = 0; y < kSprite; ++y)
        for (uint32_t x = 0; x < kSprite; ++x) {
            // A round sprite on a key-coloured background.
            const int dx = int(x) - 16, dy = int(y) - 16;
            // dx and dy run from -16 to 15. The point (14, 5) gives 221 and is inside; (-15, 0)
            // gives exactly 225 and is outside.
            const bool inside = dx * dx + dy * dy < 15 * 15;
            uint32_t v = 0;
            // Only f.bytes bytes are read, so v starts at 0 to keep the upper half defined for
            // 2-byte formats. Inside the circle, 4-byte pixels are made opaque so that OVER simply
            // replaces the target, and a 16-bit pixel that happens to equal the key has its lowest
            // bit flipped (0xF81F becomes 0xF81E) so it is still drawn.
            std::memcpy(&v, sprite->Row(y) + x * f.bytes, f.bytes);
            if (!inside)
                v = f.bytes == 4 ? (0xFF000000 | key) : key;
            else if (f.bytes == 4)
                v |= 0xFF000000;
            else if ((v & 0xFFFF) == key)
                v ^= 1;
            std::memcpy(sprite->Row(y) + x * f.bytes, &v, f.bytes);
            mask->Row(y)[x] = inside ? 0xFF : 0x00;
        }
    Buffer* target = NewBuffer(f, kTarget, kTarget, 0, 10, false);
    const soft::tRectBlitFunction keyed = Rect(f, f, true);
    Case c;
    c.name = std::string("sprites 32x32 keyed ") + f.name;
    c.peer = "pixman";
    // 32 * 32 * 64 is 65536 pixels, the same as one 256 x 256 case. Pixels skipped by the key are
    // counted too.
    c.bytesPerRun = int64_t(kSprite) * kSprite * kCount * f.bytes;
    c.ours = [=] {
        soft::cBltInfo info;
        info.colorKey = key;
        for (uint32_t i = 0; i < kCount; ++i) {
            // Spreads the sprites over the target and keeps them inside it: the remainder is at
            // most 479, so the last column or row touched is 479 + 31 = 510 of 512. For i = 10
            // this gives x = 370 and y = 530 % 480 = 50. The peer's loop must use the same formula
            // to draw at the same places.
            const uint32_t x = (i * 37) % (kTarget - kSprite), y = (i * 53) % (kTarget - kSprite);
            cVXBufferSurfaceDesc d = target->Desc();
            // Only the start moves; the stride remains that of the target, so each sprite row
            // still steps down one full target row.
            d.pixels = target->Row(y) + x * f.bytes;
            keyed(kSprite, kSprite, d, sprite->Desc(), info);
        }
    };
    c.theirs = [=] {
        for (uint32_t i = 0; i < kCount; ++i) {
            const int x = int((i * 37) % (kTarget - kSprite)), y = int((i * 53) % (kTarget - kSprite));
            pixman_image_composite32(PIXMAN_OP_OVER, sprite->image, mask->image, target->image, 0, 0, 0, 0, x, y,
                                     int(kSprite), int(kSprite));
        }
    };
    return c;
}

std::vector<Case> MakeCases() {
    std::vector<Case> cases;
    // The order of this list is the order of registration and of the final ratio table.
    for (const FormatInfo* f : {&kARGB8888, &kRGB565, &kARGB4444, &kARGB1555, &kRGB555, &kXRGB8888})
        for (bool apart : {false, true})
            cases.push_back(CopyCase(*f, apart));
    cases.push_back(SpanCopyCase<soft::ARGB8888>(kARGB8888));
    cases.push_back(SpanCopyCase<soft::RGB565>(kRGB565));

    cases.push_back(ConvertCase(kRGB565, kARGB8888));
    cases.push_back(ConvertCase(kRGB565, kXRGB8888));
    cases.push_back(ConvertCase(kARGB8888, kRGB565));
    cases.push_back(SpanCase<soft::RGB565>("span copy", kRGB565, kARGB8888, soft::kBlt, 0, PIXMAN_OP_SRC));
    cases.push_back(SpanCase<soft::ARGB8888>("span copy", kARGB8888, kRGB565, soft::kBlt, 0, PIXMAN_OP_SRC));
    cases.push_back(SpanCase<soft::ARGB8888>("premul blend", kARGB8888, kARGB8888, soft::kBltModulatePreMulAlpha,
                                             0xFFFFFFFF, PIXMAN_OP_OVER));
    cases.push_back(SpanCase<soft::ARGB8888>("alpha blend", kARGB8888, kARGB8888, soft::kBltModulateAlpha,
                                             0xFFFFFFFF, PIXMAN_OP_OVER));
    // The 16-bit channels hold the same fraction as an 8-bit 0x80: 0x8080 / 0xFFFF equals 0x80 /
    // 0xFF, about 0.502. As a mask it therefore matches the alpha of 0x80FFFFFF in the constant
    // alpha case.
    pixman_color_t half = {0x8080, 0x8080, 0x8080, 0x8080};
    pixman_image_t* solid = pixman_image_create_solid_fill(&half);
    cases.push_back(SpanCase<soft::ARGB8888>("constant alpha", kARGB8888, kARGB8888, soft::kBltConstantAlpha,
                                             0x80FFFFFF, PIXMAN_OP_OVER, solid));
    cases.push_back(SpanCase<soft::ARGB8888>("premul blend", kARGB8888, kARGB8888, soft::kBltModulatePreMulAlpha,
                                             0xFFFFFFFF, PIXMAN_OP_OVER, nullptr, 2));
    cases.push_back(SpanCase<soft::ARGB8888>("alpha blend", kARGB8888, kARGB8888, soft::kBltModulateAlpha,
                                             0xFFFFFFFF, PIXMAN_OP_OVER, nullptr, 2));
    cases.push_back(SpanCase<soft::ARGB8888>("premul blend tinted", kARGB8888, kARGB8888,
                                             soft::kBltModulatePreMulAlpha, 0xFFC08040, PIXMAN_OP_OVER, solid));
    cases.push_back(SpanCase<soft::RGB565>("premul blend", kRGB565, kARGB8888, soft::kBltModulatePreMulAlpha,
                                           0xFFFFFFFF, PIXMAN_OP_OVER));
    cases.push_back(SpanCase<soft::RGB565>("alpha blend", kRGB565, kARGB8888, soft::kBltModulateAlpha, 0xFFFFFFFF,
                                           PIXMAN_OP_OVER));

    for (const FormatInfo* f : {&kARGB4444, &kARGB1555}) {
        cases.push_back(ConvertCase(*f, kARGB8888));
        cases.push_back(ConvertCase(kARGB8888, *f));
        cases.push_back(ConvertCase(kRGB565, *f));
    }
    cases.push_back(SpanCase<soft::ARGB4444>("premul blend", kARGB4444, kARGB8888, soft::kBltModulatePreMulAlpha,
                                             0xFFFFFFFF, PIXMAN_OP_OVER));
    cases.push_back(SpanCase<soft::ARGB4444>("alpha blend", kARGB4444, kARGB8888, soft::kBltModulateAlpha,
                                             0xFFFFFFFF, PIXMAN_OP_OVER));
    cases.push_back(SpanCase<soft::ARGB1555>("alpha blend", kARGB1555, kARGB8888, soft::kBltModulateAlpha,
                                             0xFFFFFFFF, PIXMAN_OP_OVER));
    cases.push_back(SpanCase<soft::ARGB8888>("premul blend", kARGB8888, kARGB4444, soft::kBltModulatePreMulAlpha,
                                             0xFFFFFFFF, PIXMAN_OP_OVER));
    cases.push_back(SpanCase<soft::RGB565>("alpha blend", kRGB565, kARGB1555, soft::kBltModulateAlpha, 0xFFFFFFFF,
                                           PIXMAN_OP_OVER));

    cases.push_back(SpriteCase(kARGB8888));
    cases.push_back(SpriteCase(kRGB565));
    return cases;
}

// Prints the console table, then the peer's time over ours for every case.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const std::vector<Case>& cases) : mCases(cases) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the single runs are reported before their aggregates, so the median
        // overwrites the last single time; without repetitions the one iteration run is what
        // remains.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                mTimes[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nspeed against the peer (peer time / our time):\n");
        for (const Case& c : mCases) {
            // A name that never ran, for example one left out by a filter, reads as 0 from the
            // map, and the check below then drops the line and avoids dividing by zero. With 2 for
            // ours and 5 for the peer the line shows 2.50x.
            const double ours = mTimes[c.name + "/ours"], theirs = mTimes[c.name + "/" + c.peer];
            if (ours > 0 && theirs > 0)
                std::printf("  %-44s %5.2fx %s\n", c.name.c_str(), theirs / ours, c.peer.c_str());
        }
    }

private:
    // A reference, so the list must outlive the reporter; main declares it first and never changes
    // it.
    const std::vector<Case>& mCases;
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<Case> cases = MakeCases();
    for (const Case& c : cases) {
        // Ours and the peer one after the other, so both see the same machine state.
        for (int which = 0; which < 2; ++which) {
            // Both sides go through a std::function, so the cost of the indirect call falls on
            // each alike. The copy is captured by value below, leaving the registered benchmark
            // independent of the loop variable.
            const std::function<void()> run = which == 0 ? c.ours : c.theirs;
            const int64_t bytes = c.bytesPerRun;
            benchmark::RegisterBenchmark((c.name + "/" + (which == 0 ? "ours" : c.peer)).c_str(),
                                         [run, bytes](benchmark::State& state) {
                                             for (auto _ : state) {
                                                 run();
                                                 // Makes the compiler treat the written pixels as
                                                 // observed, so the stores cannot be optimised away.
                                                 benchmark::ClobberMemory();
                                             }
                                             // Must follow the loop, when the iteration count is
                                             // final.
                                             state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
                                         });
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(cases);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
