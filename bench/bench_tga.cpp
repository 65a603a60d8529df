// TGA decoding and run-length encoding of a 4096 x 2048 32-bit picture through the image library's TGA
// codec against Pillow (python3-pil) doing the same inside its own Python process. The picture is an
// ImageMagick plasma with a varying alpha, posterised so that it has runs; files are read from and
// written to the page cache of the temporary folder.
//
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 so that the peers
// alternate with ours in one run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "imagelib/Pixov.h"
#include "bench/VXBenchImageFiles.h"

namespace {

// Compares the codec with Pillow on the same two generated files, one plain and one run-length
// encoded. MakeFiles has to run first, because the benchmarks read from the scratch folder it
// fills. On the codec side Load decodes a whole file into a Frame: the decode benchmarks repeat
// that call, while the encode benchmark makes it once and then times only the writing. The Pillow
// side hands a Python statement to a shared helper. The format is selected with PIXOV_set before
// each open, for reading and writing alike.
constexpr int32_t kTGA = 6;
using vx::bench::FilePath;
using vx::bench::Run;

// Each step runs only if the one before it succeeded. The fixed seed gives the same plasma on each
// run, and PNG32 keeps the alpha in the intermediate file. The script saves one picture twice, so
// both TGA files hold the same pixels.
bool MakeFiles() {
    if (!vx::bench::MakeScratchFolder("bench_tga")) {
        return false;
    }
    const std::string source = FilePath("source.png");
    return Run("convert-im6.q16 -seed 11 -size 4096x2048 plasma:fractal -blur 0x1 -posterize 6 \\( +clone "
               "-colorspace gray -posterize 4 \\) -alpha off -compose copy_opacity -composite PNG32:'" +
               source + "'") &&
           Run("/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
               "im.save(sys.argv[2])\nim.save(sys.argv[3], compression='tga_rle')\" '" +
               source + "' '" + FilePath("plain.tga") + "' '" + FilePath("rle.tga") + "'");
}

void PillowTimed(benchmark::State& state, const char* name, const std::string& body) {
    vx::bench::PillowTimed(state, name, body, 5, "pillow-out.tga");
}

struct Frame {
    GINFO info{};
    std::vector<uint8_t> pixels;
};

bool Load(const std::string& path, Frame& frame) {
    cKJAutoRefCount<cKJFile> file(new cKJFile(path.c_str()));
    if (!file->Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        return false;
    }
    PIXOV_set(kTGA);
    GINSTANCE* instance = nullptr;
    PIXOV_open(&instance, file, nullptr, 1);
    GINFO* info = PIXOV_info(instance, 0);
    bool read = false;
    if (info != nullptr) {
        frame.info = *info;
        gfree(info);
        // Four bytes per pixel: 4096 x 2048 needs 33,554,432 bytes, with a stride of 16,384. The
        // cast makes the whole product size_t. A Frame reused for the same size keeps its
        // allocation, so only the first decode pays for it.
        frame.pixels.resize(static_cast<size_t>(frame.info.width) * frame.info.height * 4);
        read = PIXOV_read(instance, &frame.info, frame.pixels.data(), frame.info.width * 4) == 1;
    }
    // Reached on the failure path too, and before the file that the instance was opened on is
    // closed.
    PIXOV_close(instance);
    file->Close();
    return read;
}

void CodecDecode(benchmark::State& state, const char* name) {
    Frame frame;
    for (auto _ : state) {
        if (!Load(FilePath(name), frame)) {
            state.SkipWithError("the codec cannot read the file");
            // SkipWithError does not leave a range-based loop by itself, so the break is needed.
            break;
        }
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}

void BM_TgaDecode_Pixov(benchmark::State& state) {
    CodecDecode(state, "plain.tga");
}
void BM_TgaDecode_Pillow(benchmark::State& state) {
    PillowTimed(state, "plain.tga", "Image.open(p).load()");
}
void BM_TgaRleDecode_Pixov(benchmark::State& state) {
    CodecDecode(state, "rle.tga");
}
void BM_TgaRleDecode_Pillow(benchmark::State& state) {
    PillowTimed(state, "rle.tga", "Image.open(p).load()");
}

void BM_TgaRleEncode_Pixov(benchmark::State& state) {
    Frame frame;
    if (!Load(FilePath("plain.tga"), frame)) {
        state.SkipWithError("the codec cannot read the file");
        return;
    }
    // Load filled info from the uncompressed file, so compression has to be switched on before the
    // writer sees it.
    frame.info.compression = 1;
    const std::string out = FilePath("pixov-out.tga");
    for (auto _ : state) {
        cKJAutoRefCount<cKJFile> file(new cKJFile(out.c_str()));
        // The file is created anew in each iteration, so opening and closing it are part of the
        // measured time.
        file->Open(cIVXFile::kAccessWrite, cIVXFile::kCreateAlways, cIVXFile::kShareRead);
        PIXOV_set(kTGA);
        GINSTANCE* instance = nullptr;
        PIXOV_wopen(&instance, file, nullptr, 1);
        if (PIXOV_write(instance, &frame.info, frame.pixels.data(), frame.info.width * 4) != 1) {
            state.SkipWithError("the codec failed to write");
        }
        PIXOV_wclose(instance);
        file->Close();
    }
}
void BM_TgaRleEncode_Pillow(benchmark::State& state) {
    PillowTimed(state, "plain.tga", "im.save(o, compression='tga_rle')");
}

BENCHMARK(BM_TgaDecode_Pixov)->Unit(benchmark::kMillisecond);
// Manual time takes the duration handed to the library instead of the length of the call, and the
// count is fixed at three.
BENCHMARK(BM_TgaDecode_Pillow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TgaRleDecode_Pixov)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRleDecode_Pillow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_TgaRleEncode_Pixov)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRleEncode_Pillow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return vx::bench::RunWithFiles(argc, argv, MakeFiles, "ImageMagick and python3-pil are needed");
}
