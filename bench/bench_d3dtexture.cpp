// Texture uploads and DXTn coding of the Direct3D emulation against their peers, in one run:
// lock, write and unlock of a 1024 x 1024 level against glTexSubImage2D of the same bytes; DXT1 and
// DXT5 decoding against libsquish; DXT5 encoding against Mesa's own compressor (glTexImage2D into an
// S3TC format and glGetCompressedTexImage), with the RMSE of each reported. Runs on SDL's offscreen
// driver (Mesa llvmpipe) unless SDL_VIDEODRIVER names another.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <squish.h>

#include "bench/VXBenchD3DHost.h"
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "d3demu/D3DPixelFormats.h"
#include "d3demu/D3DTexture.h"
#include "host/VXHostGL.h"

namespace {

using d3demu::gGL;
using GetCompressedFn = void(APIENTRY*)(GLenum, GLint, void*);

// The device shared by the upload benchmarks and the Mesa encoder. getCompressed stays null when
// there is no device or the lookup finds nothing, so its one user tests it along with the device.
struct Rig : vxbench::BenchD3DHost {
    GetCompressedFn getCompressed = nullptr;

    Rig() : BenchD3DHost("D3DTextureBench", 64, 64, false) {
        if (!device)
            return;
        getCompressed =
            reinterpret_cast<GetCompressedFn>(device->MacContext()->ProcAddress("glGetCompressedTexImage"));
    }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

// A picture with smooth gradients, edges and noise, as 32-bit ARGB words.
std::vector<uint32_t> Picture(uint32_t size) {
    // The size is widened before multiplying, so the product is computed in size_t rather than 32
    // bits.
    std::vector<uint32_t> pixels(size_t{size} * size);
    uint32_t seed = 1;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            // A linear congruential generator that wraps modulo 2^32. The seed is fixed, so equal
            // sizes give equal pictures and the benchmarks work on the same data; the top four
            // bits give noise from 0 to 15.
            seed = seed * 1664525 + 1013904223;
            const uint32_t noise = seed >> 28;
            // The mask lets the noise wrap near the right edge: at size 1024 and x = 1023 the ramp
            // is 254, and noise of 15 gives 269, stored as 13.
            const uint32_t r = (x * 255 / size + noise) & 255;
            // Diagonal stripes 32 pixels wide with hard edges. The largest value is 200 + 15 =
            // 215, so no mask is needed to keep it out of the red byte.
            const uint32_t g = ((x + y) % 64 < 32 ? 200 : 40) + noise;
            // The sine term stays between 28 and 228, so the conversion to unsigned does not see a
            // negative number.
            const uint32_t b =
                (static_cast<uint32_t>(128 + 100 * std::sin((x + 2 * y) * 0.05)) + noise) & 255;
            const uint32_t a = (y * 255 / size) & 255;
            // This word layout is both D3DFMT_A8R8G8B8 and GL_BGRA with
            // GL_UNSIGNED_INT_8_8_8_8_REV, so the Direct3D and the GL uploads take the same words
            // unchanged.
            pixels[size_t{y} * size + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return pixels;
}

constexpr uint32_t kUploadSize = 1024;

void BM_LockWriteUnlock(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.device) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<uint32_t> pixels = Picture(kUploadSize);
    IDirect3DTexture9* texture = nullptr;
    rig.device->CreateTexture(kUploadSize, kUploadSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                              nullptr);
    for (auto _ : state) {
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD);
        // One copy for the whole level relies on a locked pitch of exactly 1024 * 4 = 4096 bytes,
        // with no padding between rows.
        std::memcpy(locked.pBits, pixels.data(), pixels.size() * 4);
        texture->UnlockRect(0);
        // Waits for GL inside the timed loop, so that the upload itself is counted and not just
        // its queueing.
        gGL.Finish();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kUploadSize} * kUploadSize * 4);
    texture->Release();
}

void BM_GLTexSubImage(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.device) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<uint32_t> pixels = Picture(kUploadSize);
    GLuint name = 0;
    gGL.GenTextures(1, &name);
    gGL.BindTexture(GL_TEXTURE_2D, name);
    // Allocates the storage before timing starts, so the loop measures replacing the contents of
    // an existing level.
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kUploadSize, kUploadSize, 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    for (auto _ : state) {
        gGL.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kUploadSize, kUploadSize, GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        gGL.Finish();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kUploadSize} * kUploadSize * 4);
    gGL.DeleteTextures(1, &name);
    // The texture was bound through gGL and not through the device, so the binding is cleared
    // through the device before other benchmarks use it.
    rig.device->MacBindTexture(GL_TEXTURE_2D, 0, true);
}

// The same upload with the bytes written into the caller's own buffer first, as a GL program that
// produces its pixels does.
void BM_GLWriteTexSubImage(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.device) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<uint32_t> pixels = Picture(kUploadSize);
    // Allocated once outside the loop: the timing includes writing the buffer but not allocating
    // it.
    std::vector<uint32_t> staging(pixels.size());
    GLuint name = 0;
    gGL.GenTextures(1, &name);
    gGL.BindTexture(GL_TEXTURE_2D, name);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kUploadSize, kUploadSize, 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    for (auto _ : state) {
        std::memcpy(staging.data(), pixels.data(), pixels.size() * 4);
        gGL.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kUploadSize, kUploadSize, GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV, staging.data());
        gGL.Finish();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kUploadSize} * kUploadSize * 4);
    gGL.DeleteTextures(1, &name);
    rig.device->MacBindTexture(GL_TEXTURE_2D, 0, true);
}

constexpr uint32_t kCodingSize = 512;

// Encodes the test picture with the emulation's own encoder, so both decoders are timed on
// identical blocks. A block covers 4 x 4 pixels in 8 bytes for DXT1 and 16 otherwise: 128 * 128
// blocks make 131,072 or 262,144 bytes.
std::vector<uint8_t> Blocks(D3DFORMAT format) {
    const std::vector<uint32_t> pixels = Picture(kCodingSize);
    std::vector<uint8_t> blocks((kCodingSize / 4) * (kCodingSize / 4) * (format == D3DFMT_DXT1 ? 8 : 16));
    d3demu::Compress8888ToDXTn(format, pixels.data(), kCodingSize * 4, blocks.data(),
                               (kCodingSize / 4) * (format == D3DFMT_DXT1 ? 8 : 16), kCodingSize, kCodingSize,
                               true);
    return blocks;
}

void BM_DecodeOurs(benchmark::State& state) {
    const auto format = static_cast<D3DFORMAT>(state.range(0));
    const std::vector<uint8_t> blocks = Blocks(format);
    for (auto _ : state) {
        auto image = d3demu::ConvertTo8888(format, nullptr, blocks.data(), 0, kCodingSize, kCodingSize);
        benchmark::DoNotOptimize(image.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kCodingSize} * kCodingSize);
}

void BM_DecodeSquish(benchmark::State& state) {
    const auto format = static_cast<D3DFORMAT>(state.range(0));
    const std::vector<uint8_t> blocks = Blocks(format);
    const int flags = format == D3DFMT_DXT1 ? squish::kDxt1 : squish::kDxt5;
    for (auto _ : state) {
        // Allocated in each iteration because ConvertTo8888 also hands back a new image each time.
        // make_unique clears the 1 MiB as well, and that is part of the measured time.
        auto image = std::make_unique<uint8_t[]>(size_t{kCodingSize} * kCodingSize * 4);
        squish::DecompressImage(image.get(), kCodingSize, kCodingSize, blocks.data(), flags);
        benchmark::DoNotOptimize(image.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kCodingSize} * kCodingSize);
}

// Root mean square error over all four channels, alpha included, hence the division by four values
// per pixel. The blocks must be DXT5 of the full 512 x 512 picture. Both encoders are judged
// through the same decoder, so a difference comes from the encoding.
double Rmse(const std::vector<uint32_t>& pixels, const uint8_t* blocks) {
    auto back = d3demu::DecompressDXT5_8888(blocks, kCodingSize, kCodingSize);
    double sum = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            // Converted to double before subtracting, since an unsigned difference would wrap when
            // the decoded value is the larger one.
            const double d = double(pixels[i] >> shift & 255) - double(back[i] >> shift & 255);
            sum += d * d;
        }
    return std::sqrt(sum / (pixels.size() * 4.0));
}

// The timed encodes cover the upper left 256 x 256 pixels of the 512 x 512 picture; the error is
// measured on the whole of it.
constexpr uint32_t kEncodeSize = 256;

void BM_EncodeDXT5Ours(benchmark::State& state) {
    const std::vector<uint32_t> pixels = Picture(kCodingSize);
    std::vector<uint8_t> blocks((kCodingSize / 4) * (kCodingSize / 4) * 16);
    for (auto _ : state) {
        // Both pitches stay those of the full picture, 512 * 4 and 128 * 16 bytes (2048 each), so
        // the smaller encode reads the right pixels and fills the first 64 blocks of the first 64
        // block rows.
        d3demu::Compress8888ToDXTn(D3DFMT_DXT5, pixels.data(), kCodingSize * 4, blocks.data(),
                                   (kCodingSize / 4) * 16, kEncodeSize, kEncodeSize, true);
        benchmark::DoNotOptimize(blocks.data());
    }
    // An untimed encode of the full picture, because Rmse reads all the blocks and the loop filled
    // only a quarter of them.
    d3demu::Compress8888ToDXTn(D3DFMT_DXT5, pixels.data(), kCodingSize * 4, blocks.data(),
                               (kCodingSize / 4) * 16, kCodingSize, kCodingSize, true);
    state.counters["rmse"] = Rmse(pixels, blocks.data());
    state.SetItemsProcessed(state.iterations() * int64_t{kEncodeSize} * kEncodeSize);
}

void BM_EncodeDXT5Mesa(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.device || !rig.getCompressed) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<uint32_t> pixels = Picture(kCodingSize);
    std::vector<uint8_t> blocks((kCodingSize / 4) * (kCodingSize / 4) * 16);
    GLuint name = 0;
    gGL.GenTextures(1, &name);
    gGL.BindTexture(GL_TEXTURE_2D, name);
    // Source rows are 512 pixels long while the timed image is 256 wide; without this GL would
    // take the second half of a row as the next row.
    gGL.PixelStorei(GL_UNPACK_ROW_LENGTH, kCodingSize);
    for (auto _ : state) {
        gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, kEncodeSize, kEncodeSize, 0,
                       GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        // The driver compresses during the upload, and reading the blocks back is timed with it.
        // The 256 x 256 image comes back tightly packed in 64 * 64 * 16 = 65,536 bytes, well
        // within the buffer.
        rig.getCompressed(GL_TEXTURE_2D, 0, blocks.data());
        benchmark::DoNotOptimize(blocks.data());
    }
    // Back to the default, which suits the tightly packed full picture below and keeps the setting
    // from reaching later uploads in this process.
    gGL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, kCodingSize, kCodingSize, 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    rig.getCompressed(GL_TEXTURE_2D, 0, blocks.data());
    state.counters["rmse"] = Rmse(pixels, blocks.data());
    state.SetItemsProcessed(state.iterations() * int64_t{kEncodeSize} * kEncodeSize);
    gGL.DeleteTextures(1, &name);
    rig.device->MacBindTexture(GL_TEXTURE_2D, 0, true);
}

} // namespace

BENCHMARK(BM_LockWriteUnlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLTexSubImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLWriteTexSubImage)->Unit(benchmark::kMillisecond);
// The argument is the D3DFORMAT value itself, which the benchmark reads back with state.range(0).
BENCHMARK(BM_DecodeOurs)->Arg(D3DFMT_DXT1)->Arg(D3DFMT_DXT5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSquish)->Arg(D3DFMT_DXT1)->Arg(D3DFMT_DXT5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDXT5Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDXT5Mesa)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
