// The emulated GDI against pixman on the same pixels: FillRect with a solid brush over a 1024 x 768
// 32-bit buffer against pixman_fill, and SetDIBits of a 1024 x 768 24-bit picture into a 32-bit
// bitmap against pixman's SRC composite r8g8b8 -> x8r8g8b8. Each pair runs ours, then the peer;
// compare their CPU times (the peer's over ours above 1 means ours is faster), e.g.
//   bench_gdi --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "shell/Win32GDI.h"

namespace {

// Runs each operation twice over equal buffers, once through the GDI functions and once through
// pixman. FillSetup and DIBSetup own the pixels and handles, are built before the timed loop and
// clean up after it, so only the fill or the conversion is measured. Each pair must keep the same
// size, colour and byte count, or its two rates can no longer be compared.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct FillSetup {
    FillSetup() {
        port = KRNPixelPort::Make(kWidth, kHeight, 32);
        hdc = HDC_Mac::Create(port, false);
        // A COLORREF holds blue, green and red from high to low, so 0x336699 is red 0x99, green
        // 0x66 and blue 0x33. That is the 0xFF996633 that the pixman fill writes.
        brush = CreateSolidBrush(0x336699);
    }
    // The port is a member, so it is released only after this body has deleted the device context
    // that draws into it.
    ~FillSetup() {
        DeleteObject(brush);
        DeleteDC(hdc);
    }
    std::shared_ptr<KRNPixelPort> port;
    HDC hdc = nullptr;
    HBRUSH brush = nullptr;
};

void BM_FillRect_Ours(benchmark::State& state) {
    FillSetup setup;
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        FillRect_Win32(setup.hdc, &all, setup.brush);
        benchmark::DoNotOptimize(setup.port->pixels.data());
        // Together with the line above, this makes the compiler treat the pixels as read, so the
        // writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

void BM_FillRect_Pixman(benchmark::State& state) {
    FillSetup setup;
    auto* bits = reinterpret_cast<uint32_t*>(setup.port->pixels.data());
    for (auto _ : state) {
        // The stride of pixman_fill counts 32-bit words, hence the division by 4.
        pixman_fill(bits, setup.port->rowBytes / 4, 32, 0, 0, kWidth, kHeight, 0xFF996633u);
        benchmark::DoNotOptimize(bits);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

struct DIBSetup {
    // A DIB row is padded to a multiple of 4 bytes. Here 1024 * 3 = 3072 already is one, so no
    // padding is added; another width might need it.
    DIBSetup() : source(static_cast<size_t>(kWidth) * 3 * kHeight) {
        // The zeroed fields matter too: a compression of 0 is BI_RGB, for which the image size may
        // stay 0.
        std::memset(&info, 0, sizeof info);
        info.biSize = sizeof info;
        info.biWidth = kWidth;
        info.biHeight = kHeight;
        info.biPlanes = 1;
        info.biBitCount = 24;
        // The shifted term makes rows differ. i * 7 alone repeats every 256 bytes, and a row is
        // exactly 12 such runs. At i = 2048 the product's low byte is 0 and the shift adds 1.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
        bitmap = new HBITMAP_Mac(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
    }
    ~DIBSetup() { DeleteObject(bitmap->Handle()); }
    BITMAPINFOHEADER info;
    std::vector<uint8_t> source;
    HBITMAP_Mac* bitmap = nullptr;
};

void BM_SetDIBits24_Ours(benchmark::State& state) {
    DIBSetup setup;
    // The header alone is enough, because a 24-bit DIB has no colour table.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&setup.info);
    for (auto _ : state) {
        SetDIBits(nullptr, setup.bitmap->BitmapHandle(), 0, kHeight, setup.source.data(), info, DIB_RGB_COLORS);
        benchmark::DoNotOptimize(setup.bitmap->World()->pixels.data());
        benchmark::ClobberMemory();
    }
    // Counts the 4 bytes written per pixel, not the 3 read; the pixman run counts the same way.
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

void BM_SetDIBits24_Pixman(benchmark::State& state) {
    DIBSetup setup;
    KRNPixelPort* world = setup.bitmap->World().get();
    // Both images wrap the existing memory without copying it, so they are released below before
    // the setup frees it. The strides here are in bytes.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r8g8b8, kWidth, kHeight,
                                                   reinterpret_cast<uint32_t*>(setup.source.data()), kWidth * 3);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
                                                   reinterpret_cast<uint32_t*>(world->pixels.data()), world->rowBytes);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(world->pixels.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

BENCHMARK(BM_FillRect_Ours);
BENCHMARK(BM_FillRect_Pixman);
BENCHMARK(BM_SetDIBits24_Ours);
BENCHMARK(BM_SetDIBits24_Pixman);

} // namespace

BENCHMARK_MAIN();
