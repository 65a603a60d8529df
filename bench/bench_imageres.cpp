// Image buffer resources and the colour converter against their peers, in one run:
// - a 4096 x 4096 24-bit bitmap and a run-length 32-bit Targa image of the same picture, loaded from a
//   loose-file record into a resource of colour type 9 (ARGB8888), against Pillow's
//   Image.open(p).convert("RGBA") of the same files inside its own Python process;
// - the colour converter turning a 2048 x 2048 block RGB565 -> ARGB8888 and ARGB8888 -> ARGB4444,
//   against pixman's SRC composite of the same block.
// The picture is an ImageMagick plasma with a varying alpha, posterised so that the Targa image has runs;
// files are read from the page cache of the temporary folder.
//
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 so that the peers
// alternate with ours in one run.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/VXBenchImageFiles.h"
#include "draw/KJRGBColorConverter.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSDFRecord.h"
#include "restypes/VXPersistBufferResource.h"
#include "text/KJString.h"

namespace {

using vx::bench::FilePath;
using vx::bench::Run;

// Compares image loading and colour conversion with Pillow and pixman. LoadRecord carries both
// file benchmarks from a loose file through a record into a buffer resource, while the peers run
// one Python statement on the same picture. The converter benchmarks need no files: each fills a
// source block from a fixed seed and converts it repeatedly into a destination allocated
// beforehand. MakeFiles still runs first, through main, and writes the source image before Python
// turns it into a bitmap and a Targa file.
bool MakeFiles() {
    if (!vx::bench::MakeScratchFolder("bench_imageres")) {
        return false;
    }
    const std::string source = FilePath("source.png");
    // The bracketed copy, greyed and posterised to 4 levels, becomes the alpha of the picture. The
    // Python step drops it for the bitmap, which makes that one 24-bit, and keeps it for the Targa
    // file. The three paths reach the script as arguments 1 to 3.
    return Run("convert-im6.q16 -seed 7 -size 4096x4096 plasma:fractal -blur 0x1 -posterize 6 \\( +clone "
               "-colorspace gray -posterize 4 \\) -alpha off -compose copy_opacity -composite PNG32:'" +
               source + "'") &&
           Run("/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
               "im.convert('RGB').save(sys.argv[2])\nim.save(sys.argv[3], compression='tga_rle')\" '" +
               source + "' '" + FilePath("picture.bmp") + "' '" + FilePath("picture.tga") + "'");
}

void LoadRecord(benchmark::State& state, const char* name) {
    const std::string path = FilePath(name);
    for (auto _ : state) {
        // Record and resource are made anew on each pass, so no pass can reuse pixels that an
        // earlier one loaded into them.
        cKJAutoRefCount<cVXDBSDFRecord> record(new cVXDBSDFRecord(nullptr));
        cKJAutoRefCount<cVXPersistBufferResource> resource(
            new cVXPersistBufferResource({cVXBufferColorType::kColorTypeARGB8888, 32}));
        // The record must be initialised before the resource reads from it; the short-circuit
        // skips loading when that fails.
        if (!record->Init(cVXPersistResourceKey(), cKJString(path.c_str()), cIVXPersistDBSDFRecord::kModeRead) ||
            !resource->LoadFromRecord(record)) {
            state.SkipWithError("the record did not load");
            break;
        }
        // The record is closed inside the timed pass, after the resource has taken its pixels.
        record->CloseInternal();
        benchmark::DoNotOptimize(resource.operator cVXPersistBufferResource*());
    }
    // Items are pixels, 16,777,216 per pass, so the rate does not depend on the size of the files.
    state.SetItemsProcessed(state.iterations() * 4096 * 4096);
}

void BM_BitmapRecordToARGB8888(benchmark::State& state) {
    LoadRecord(state, "picture.bmp");
}
// Wall time is used because the Pillow peer reports elapsed time of its own through manual time.
BENCHMARK(BM_BitmapRecordToARGB8888)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BitmapToRGBA_Pillow(benchmark::State& state) {
    vx::bench::PillowTimed(state, "picture.bmp", "Image.open(p).convert('RGBA')", 3);
}
// Manual time leaves out what the benchmark does not report, such as starting the Python process.
BENCHMARK(BM_BitmapToRGBA_Pillow)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_TargaRleRecordToARGB8888(benchmark::State& state) {
    LoadRecord(state, "picture.tga");
}
BENCHMARK(BM_TargaRleRecordToARGB8888)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TargaRleToRGBA_Pillow(benchmark::State& state) {
    vx::bench::PillowTimed(state, "picture.tga", "Image.open(p).convert('RGBA')", 3);
}
BENCHMARK(BM_TargaRleToRGBA_Pillow)->Unit(benchmark::kMillisecond)->UseManualTime();

// One side of the square block that all four converter benchmarks use, 4,194,304 pixels in total.
constexpr int kSide = 2048;

std::vector<uint16_t> Pixels16() {
    std::vector<uint16_t> pixels(size_t{kSide} * kSide);
    uint32_t seed = 1;
    for (uint16_t& pixel : pixels) {
        seed = seed * 1664525 + 1013904223;
        // The upper half of the state is used, as the low bits repeat after short periods. From
        // seed 1 the state becomes 0x3C88596C and the first pixel 0x3C88.
        pixel = static_cast<uint16_t>(seed >> 16);
    }
    return pixels;
}

std::vector<uint32_t> Pixels32() {
    std::vector<uint32_t> pixels(size_t{kSide} * kSide);
    uint32_t seed = 3;
    for (uint32_t& pixel : pixels) {
        seed = seed * 1664525 + 1013904223;
        // The whole state is one pixel, so alpha varies along with the colours. From seed 3 the
        // first pixel is 0x3CBB2586.
        pixel = seed;
    }
    return pixels;
}

void BM_Convert565To8888(benchmark::State& state) {
    const std::vector<uint16_t> source = Pixels16();
    std::vector<uint32_t> dest(source.size());
    // The destination format comes first and the source format second, the same order as in
    // Convert. The converter is built once, outside the timed loop.
    const cKJRGBColorConverter converter(
        cKJRGBColorConverter::Format(cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)),
        cKJRGBColorConverter::Format(cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeRGB565)));
    for (auto _ : state) {
        // Pitches are in bytes: 2048 * 4 = 8192 for the destination and 2048 * 2 = 4096 for the
        // source.
        converter.Convert(dest.data(), kSide * 4, source.data(), kSide * 2, kSide, kSide);
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Convert565To8888)->Unit(benchmark::kMillisecond);

void BM_Convert565To8888_Pixman(benchmark::State& state) {
    // Not const, unlike the source of the peer above, because pixman takes a pointer to writable
    // bits.
    std::vector<uint16_t> source = Pixels16();
    std::vector<uint32_t> dest(source.size());
    // Pixman wants the bits as 32-bit words whatever the format, hence the cast, and a stride in
    // bytes that is a multiple of 4; 4096 is.
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_r5g6b5, kSide, kSide,
                                                    reinterpret_cast<uint32_t*>(source.data()), kSide * 2);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, dest.data(), kSide * 4);
    for (auto _ : state) {
        // The source format has no alpha, so pixman treats it as opaque: pure red 0xF800 becomes
        // 0xFFFF0000.
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(dest.data());
    }
    pixman_image_unref(from);
    pixman_image_unref(to);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Convert565To8888_Pixman)->Unit(benchmark::kMillisecond);

void BM_Convert8888To4444(benchmark::State& state) {
    const std::vector<uint32_t> source = Pixels32();
    std::vector<uint16_t> dest(source.size());
    const cKJRGBColorConverter converter(
        cKJRGBColorConverter::Format(cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB4444)),
        cKJRGBColorConverter::Format(cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)));
    for (auto _ : state) {
        // The pitches are the reverse of the widening case, 4096 bytes written and 8192 read per
        // row.
        converter.Convert(dest.data(), kSide * 2, source.data(), kSide * 4, kSide, kSide);
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Convert8888To4444)->Unit(benchmark::kMillisecond);

void BM_Convert8888To4444_Pixman(benchmark::State& state) {
    std::vector<uint32_t> source = Pixels32();
    std::vector<uint16_t> dest(source.size());
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, source.data(), kSide * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a4r4g4b4, kSide, kSide,
                                                  reinterpret_cast<uint32_t*>(dest.data()), kSide * 2);
    for (auto _ : state) {
        // Each channel keeps its top four bits, so the first pixel 0x3CBB2586 becomes 0x3B28.
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(dest.data());
    }
    // The images only refer to the vectors' memory, so releasing them frees no pixels.
    pixman_image_unref(from);
    pixman_image_unref(to);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Convert8888To4444_Pixman)->Unit(benchmark::kMillisecond);

} // namespace

// The pictures are made before any benchmark runs, even when only the converter benchmarks are
// selected on the command line.
int main(int argc, char** argv) {
    return vx::bench::RunWithFiles(argc, argv, MakeFiles, "ImageMagick and python3-pil are needed");
}
