// The web upload's thumbnail saves against Pillow 9.4, in one run: the 24 thumbnails of a character with a
// custom skin tone (19 of 168 x 294 and 5 of 210 x 210, a framed picture of smooth shading and fine detail)
// saved as JPEG files at quality 75 through the image factory, as the upload dialog saves them, against
// Pillow's Image.save(o, quality=75) of the same pixels inside its own Python process (the pictures are
// read before its clock starts). Files go to the page cache of the temporary folder.
//
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 so that the peer alternates
// with ours in one run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/VXBenchImageFiles.h"
#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "imagelib/VXPixov.h"

namespace {

using vx::bench::FilePath;

constexpr int kTall = 19;
constexpr int kSquare = 5;
constexpr int kRounds = 5;

struct tSize {
    uint32_t width;
    uint32_t height;
};

tSize SizeOf(int index) {
    return index < kTall ? tSize{168, 294} : tSize{210, 210};
}

// A frame of two pixels around a shaded picture with a fine pattern, different for each thumbnail.
uint32_t Pixel(int index, uint32_t x, uint32_t y, const tSize& size) {
    if (x < 2 || y < 2 || x + 2 >= size.width || y + 2 >= size.height) {
        return 0xFF1A1A50;
    }
    const uint32_t red = (x * 255 / size.width + uint32_t(index) * 7) & 0xFF;
    const uint32_t green = (y * 255 / size.height) & 0xFF;
    const uint32_t blue = ((x ^ y) * 5 + uint32_t(index) * 11) & 0xFF;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

std::vector<cKJAutoRefCount<cIVXBuffer>>& Buffers() {
    static std::vector<cKJAutoRefCount<cIVXBuffer>> buffers;
    return buffers;
}

// The buffers for ours, and the same pixels as raw RGB files for Pillow.
bool MakeFiles() {
    if (!vx::bench::MakeScratchFolder("bench_uploadthumbnails")) {
        return false;
    }
    for (int i = 0; i < kTall + kSquare; ++i) {
        const tSize size = SizeOf(i);
        cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
        if (!buffer->Init(size.width, size.height,
                          cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888))) {
            return false;
        }
        auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
        const int32_t stride = buffer->GetColorSurfaceStride();
        std::string raw;
        for (uint32_t y = 0; y < size.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
            for (uint32_t x = 0; x < size.width; ++x) {
                row[x] = Pixel(i, x, y, size);
                raw += char((row[x] >> 16) & 0xFF);
                raw += char((row[x] >> 8) & 0xFF);
                raw += char(row[x] & 0xFF);
            }
        }
        std::ofstream(FilePath(("raw" + std::to_string(i)).c_str()), std::ios::binary) << raw;
        Buffers().emplace_back(static_cast<cIVXBuffer*>(buffer.operator cVXBuffer*()));
    }
    return true;
}

void BM_ThumbnailJpegs(benchmark::State& state) {
    cKJAutoRefCount<cVXPixovFactory> images(new cVXPixovFactory());
    for (auto _ : state) {
        for (size_t i = 0; i < Buffers().size(); ++i) {
            const std::string path = FilePath(("ours" + std::to_string(i) + ".jpg").c_str());
            if (!images->SaveToFile(path.c_str(), Buffers()[i], 75)) {
                state.SkipWithError("a thumbnail was not saved");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Buffers().size()));
}
BENCHMARK(BM_ThumbnailJpegs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailJpegs_Pillow(benchmark::State& state) {
    std::string sizes;
    for (int i = 0; i < kTall + kSquare; ++i) {
        sizes += "(" + std::to_string(SizeOf(i).width) + "," + std::to_string(SizeOf(i).height) + "),";
    }
    const std::string command =
        "/usr/bin/python3 -c \"import time,sys\nfrom PIL import Image\nd=sys.argv[1]\nsizes=[" + sizes +
        "]\nims=[Image.frombytes('RGB',s,open(d+'/raw%d'%i,'rb').read()) for i,s in enumerate(sizes)]\n"
        "def run():\n    for i,im in enumerate(ims):\n        "
        "im.save(d+'/pillow%d.jpg'%i,quality=75)\nrun()\n"
        "t=time.perf_counter()\nfor r in range(" +
        std::to_string(kRounds) + "):\n    run()\nprint(time.perf_counter()-t)\" '" +
        vx::bench::ScratchFolder() + "'";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) {
            state.SkipWithError("python3 with Pillow is needed");
        }
        if (pipe != nullptr) {
            pclose(pipe);
        }
        state.SetIterationTime(seconds / kRounds);
    }
    state.SetItemsProcessed(state.iterations() * (kTall + kSquare));
}
BENCHMARK(BM_ThumbnailJpegs_Pillow)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    return vx::bench::RunWithFiles(argc, argv, MakeFiles, "python3-pil is needed");
}
