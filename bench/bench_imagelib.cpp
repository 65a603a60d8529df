// Image loads through the image library's codecs against the libraries' own read loops on the same
// files: JPEG against libjpeg-turbo decoding with jpeg_stdio_src into RGB rows, PNG against libpng's
// png_read_image into its rows, and BMP against Pillow (python3-pil) opening and loading the file, timed
// inside the Python process. The codec loads are what the image factory does: open, frame record,
// pixels (32-bit alpha, red, green, blue rows), close. Files are made once by ImageMagick in the
// temporary folder (a 1024 x 768 plasma picture) and read from the page cache.
//
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 so that the peers
// alternate with ours in one run.

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "imagelib/Pixov.h"
#include "bench/VXBenchImageFiles.h"

namespace {

using vx::bench::FilePath;
using vx::bench::Run;

// Times complete image loads in pairs, one through the codec table and one through a peer library
// on the same file. MakeFiles is handed to RunWithFiles by main and derives each picture from one
// source image, stopping at the first command that fails. CodecLoad serves all the codec
// benchmarks, which differ only in codec number and file name: 2 for JPEG, 4 for PNG and 5 for
// BMP. The peers have their own loops for JPEG and PNG, while the BMP peers go through
// PillowTimed. Opening and closing the file is part of the measured pass in the C and C++ loops.
bool MakeFiles() {
    if (!vx::bench::MakeScratchFolder("bench_imagelib")) {
        return false;
    }
    const std::string source = FilePath("source.png");
    // The fixed seed makes the plasma repeatable. The alpha picture gets i/w as its alpha, so
    // column 0 is fully transparent and column 512 is half opaque. 200 colours fit a palette of
    // 256, and the last two bitmaps differ only in compression, so their timings show the cost of
    // run-length decoding.
    return Run("convert-im6.q16 -seed 11 -size 1024x768 plasma:fractal -blur 0x1 '" + source + "'") &&
           Run("convert-im6.q16 '" + source + "' -quality 85 '" + FilePath("picture.jpg") + "'") &&
           Run("convert-im6.q16 '" + source + "' PNG24:'" + FilePath("picture.png") + "'") &&
           Run("convert-im6.q16 '" + source + "' -alpha set -channel A -fx 'i/w' +channel PNG32:'" +
               FilePath("alpha.png") + "'") &&
           Run("convert-im6.q16 '" + source + "' -type TrueColor BMP3:'" + FilePath("picture24.bmp") + "'") &&
           Run("convert-im6.q16 '" + source + "' -colors 200 -compress None BMP3:'" +
               FilePath("picture8.bmp") + "'") &&
           Run("convert-im6.q16 '" + source + "' -colors 200 -compress RLE BMP3:'" + FilePath("rle8.bmp") +
               "'");
}

// One load through a codec of the table, as the image factory does it.
void CodecLoad(benchmark::State& state, int32_t codec, const char* name) {
    const std::string path = FilePath(name);
    // Kept outside the loop so that only the first pass has to allocate; later resizes to the same
    // size leave the memory alone.
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        cKJAutoRefCount<cKJFile> file(new cKJFile(path.c_str()));
        file->Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead);
        // The codec is chosen by a separate call that takes no instance, so it has to come before
        // PIXOV_open.
        PIXOV_set(codec);
        GINSTANCE* instance = nullptr;
        PIXOV_open(&instance, file, nullptr, 1);
        GINFO* info = PIXOV_info(instance, 0);
        // The buffer size and stride come from this record, so nothing can be read without it.
        // SkipWithError does not leave a range-based loop by itself, hence the break.
        if (info == nullptr) {
            state.SkipWithError("the codec cannot read the file");
            break;
        }
        const uint32_t bytes = info->bitsPerPixel / 8;
        // The cast makes the product 64-bit on a 64-bit build. A 1024 x 768 picture at 32 bits
        // takes 1024 * 768 * 4 = 3,145,728 bytes, with a stride of 4096.
        pixels.resize(static_cast<size_t>(info->width) * info->height * bytes);
        // Only a result of 1 counts as success. There is no break on failure, so the frame record,
        // the instance and the file are still released below.
        if (PIXOV_read(instance, info, pixels.data(), info->width * static_cast<int32_t>(bytes)) != 1) {
            state.SkipWithError("the codec failed to read");
        }
        gfree(info);
        PIXOV_close(instance);
        file->Close();
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_JpegLoad_Pixov(benchmark::State& state) {
    CodecLoad(state, 2, "picture.jpg");
}

void BM_JpegLoad_LibjpegTurbo(benchmark::State& state) {
    const std::string path = FilePath("picture.jpg");
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct decompressor;
        jpeg_error_mgr error;
        // The error manager must be in place before jpeg_create_decompress, which may already
        // report through it. The standard one ends the process on a fatal error, so no failure
        // path follows.
        decompressor.err = jpeg_std_error(&error);
        jpeg_create_decompress(&decompressor);
        jpeg_stdio_src(&decompressor, file);
        jpeg_read_header(&decompressor, TRUE);
        jpeg_start_decompress(&decompressor);
        // The output sizes are valid only after jpeg_start_decompress. Three components give rows
        // of 1024 * 3 = 3072 bytes.
        const size_t row = size_t{decompressor.output_width} * decompressor.output_components;
        pixels.resize(row * decompressor.output_height);
        // The library advances output_scanline by the rows it delivered, so the loop stays right
        // even if a call returns none. All rows must be read before jpeg_finish_decompress.
        while (decompressor.output_scanline < decompressor.output_height) {
            JSAMPROW rows[1] = {pixels.data() + row * decompressor.output_scanline};
            jpeg_read_scanlines(&decompressor, rows, 1);
        }
        jpeg_finish_decompress(&decompressor);
        jpeg_destroy_decompress(&decompressor);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void LibpngLoad(benchmark::State& state, const char* name) {
    const std::string path = FilePath(name);
    // Both vectors live outside the loop and thus outside the setjmp region, so a longjmp out of
    // libpng skips no destructor.
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // With no error handlers given, libpng's default one jumps back here. The file and both
        // structures are set before setjmp and not changed until the clean-up, so their values are
        // still defined after the jump.
        if (setjmp(png_jmpbuf(png)) != 0) {
            state.SkipWithError("libpng failed");
            png_destroy_read_struct(&png, &info, nullptr);
            std::fclose(file);
            break;
        }
        png_init_io(png, file);
        png_read_info(png, info);
        // No transformations are requested, so rows keep the layout of the file: 3072 bytes for
        // the picture without alpha and 4096 for the one with it.
        png_read_update_info(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        pixels.resize(rowBytes * height);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) {
            // The row pointers are set after the resize, which may move the pixel buffer.
            rows[y] = pixels.data() + rowBytes * y;
        }
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_PngLoad_Pixov(benchmark::State& state) {
    CodecLoad(state, 4, "picture.png");
}
void BM_PngLoad_Libpng(benchmark::State& state) {
    LibpngLoad(state, "picture.png");
}
void BM_PngAlphaLoad_Pixov(benchmark::State& state) {
    CodecLoad(state, 4, "alpha.png");
}
void BM_PngAlphaLoad_Libpng(benchmark::State& state) {
    LibpngLoad(state, "alpha.png");
}

// Pillow opens and loads the file, timed inside its Python process.
void PillowLoad(benchmark::State& state, const char* name) {
    // The statement is Python source, in which p stands for the picture's path.
    vx::bench::PillowTimed(state, name, "Image.open(p).load()", 20);
}

void BM_Bmp24Load_Pixov(benchmark::State& state) {
    CodecLoad(state, 5, "picture24.bmp");
}
void BM_Bmp24Load_Pillow(benchmark::State& state) {
    PillowLoad(state, "picture24.bmp");
}
void BM_Bmp8Load_Pixov(benchmark::State& state) {
    CodecLoad(state, 5, "picture8.bmp");
}
void BM_Bmp8Load_Pillow(benchmark::State& state) {
    PillowLoad(state, "picture8.bmp");
}
void BM_BmpRle8Load_Pixov(benchmark::State& state) {
    CodecLoad(state, 5, "rle8.bmp");
}
void BM_BmpRle8Load_Pillow(benchmark::State& state) {
    PillowLoad(state, "rle8.bmp");
}

BENCHMARK(BM_JpegLoad_Pixov)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoad_LibjpegTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad_Pixov)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngAlphaLoad_Pixov)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngAlphaLoad_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp24Load_Pixov)->Unit(benchmark::kMillisecond);
// Manual time counts only what the benchmark reports, not the whole pass around it. The fixed 8
// iterations keep the library from running it repeatedly to find a count.
BENCHMARK(BM_Bmp24Load_Pillow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_Bmp8Load_Pixov)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp8Load_Pillow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_BmpRle8Load_Pixov)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRle8Load_Pillow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

} // namespace

// A main of its own takes the place of BENCHMARK_MAIN, because the pictures must exist before any
// benchmark runs.
int main(int argc, char** argv) {
    return vx::bench::RunWithFiles(argc, argv, MakeFiles, "ImageMagick's convert-im6.q16 is needed");
}
