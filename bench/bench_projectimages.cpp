// The image helpers of the projects against the libraries a port would otherwise use:
// - Resample 1024² → 256² and 256² → 1024² (32-bit ARGB) against pixman 0.42's separable-convolution filter
//   with the cubic kernel (as the sample filter when shrinking, where it widens with the scale as ours does,
//   and as the reconstruction filter when growing; 16 phases like ours) and against Magick++ 6.9.11's
//   resize with the Catrom filter (the same a = -0.5 cubic) on one thread;
// - ExportImage of a 1024² DXT5 texture with its alpha file, and ImportImage of the pair, against Magick++
//   writing and reading the same two 24-bit BMPs;
// - ComputeImageHash over 4 MiB against zlib 1.2.13's crc32.
#include <benchmark/benchmark.h>

#include <pixman.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQImageResample.h"
#include "draw/VXBuffer.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/KJCOMDllDirector.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeFrameWork.h"

// Last: ImageMagick defines macros (SetPixelAlpha, ...) that the headers above use as names.
#include <Magick++.h>

namespace {

using nVXSceneGraph::cIImageData;

// Smooth gradients with noise and a varying alpha, so no filter meets a flat picture.
std::vector<uint32_t> Picture(uint32_t width, uint32_t height) {
    // One operand is widened before the multiplication, so the element count is computed in size_t
    // rather than in 32 bits.
    std::vector<uint32_t> words(size_t{width} * height);
    // The seed is fixed, so two calls with the same size give identical words and each contender
    // works on the same picture.
    std::mt19937 random(7);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t noise = random() & 0x1F;
            // Packs alpha, red, green and blue from the top byte down, each masked to 8 bits so it
            // wraps instead of spilling into its neighbour. At x = 10, y = 20 with noise 0, alpha
            // is 30, red 30, green 100 and blue 10 ^ 20 = 30, giving 0x1E1E641E.
            words[size_t{y} * width + x] = ((x + y) & 0xFF) << 24 | ((x * 3 + noise) & 0xFF) << 16 |
                                           ((y * 5) & 0xFF) << 8 | ((x ^ y) & 0xFF);
        }
    }
    return words;
}

// Puts the same words that Pixman and MagickResize start from into a buffer of our own type, so
// Ours can hand them to Resample.
cKJAutoRefCount<cIVXBuffer> PictureBuffer(uint32_t side) {
    cKJAutoRefCount<cIVXBuffer> buffer(new cVXBuffer());
    buffer->Init(side, side, {cVXBufferColorType::kColorTypeARGB8888, 32});
    const std::vector<uint32_t> words = Picture(side, side);
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    for (uint32_t y = 0; y < side; ++y) {
        // Rows are copied one at a time because the surface's stride need not equal side * 4. The
        // offset is signed and 64 bits wide, so it keeps the stride's sign and does not wrap.
        std::memcpy(bits + int64_t{buffer->GetColorSurfaceStride()} * y, words.data() + size_t{y} * side,
                    side * 4);
    }
    return buffer;
}

// Both buffers are made before the loop, so only Resample is timed. The destination is reused and
// each pass writes over the last result.
void Ours(benchmark::State& state, uint32_t from, uint32_t to) {
    cKJAutoRefCount<cIVXBuffer> source = PictureBuffer(from);
    cKJAutoRefCount<cIVXBuffer> dest(new cVXBuffer());
    dest->Init(to, to, {cVXBufferColorType::kColorTypeARGB8888, 32});
    for (auto _ : state) {
        benchmark::DoNotOptimize(nPendra::Resample(dest, source, false));
    }
}

// The two pixman images wrap the vectors' memory without copying it, so source and dest must stay
// alive and must not be resized until the images are released.
void Pixman(benchmark::State& state, uint32_t from, uint32_t to) {
    std::vector<uint32_t> source = Picture(from, from);
    std::vector<uint32_t> dest(size_t{to} * to);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, int(from), int(from), source.data(), int(from * 4));
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, int(to), int(to), dest.data(), int(to * 4));
    // A pixman transform maps destination coordinates back to the source, so the factor is from /
    // to: 4.0 for 1024 to 256 and 0.25 for 256 to 1024.
    const double scale = double(from) / double(to);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale));
    pixman_image_set_transform(src, &transform);
    const bool shrink = from > to;
    int count = 0;
    // The kernels come in the order reconstruct x, reconstruct y, sample x, sample y, and the
    // impulse kernel switches a role off. The closing 4, 4 are subsample bits per axis, and 2^4
    // gives the 16 phases. The call stores the length of the array in count, which the filter
    // setter needs.
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale),
        shrink ? PIXMAN_KERNEL_IMPULSE : PIXMAN_KERNEL_CUBIC,
        shrink ? PIXMAN_KERNEL_IMPULSE : PIXMAN_KERNEL_CUBIC,
        shrink ? PIXMAN_KERNEL_CUBIC : PIXMAN_KERNEL_IMPULSE,
        shrink ? PIXMAN_KERNEL_CUBIC : PIXMAN_KERNEL_IMPULSE, 4, 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
    // Kernel taps beyond the border read the nearest edge pixel. Without this they would read
    // transparent black and darken the rim.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        // The SRC operator replaces the destination instead of blending with it, so an earlier
        // pass does not affect a later one.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, int(to), int(to));
        benchmark::DoNotOptimize(dest.data());
    }
    // pixman allocates the parameter array with malloc and leaves it to the caller, hence free
    // rather than delete.
    std::free(params);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// The static local makes the set-up run once however many benchmarks call this. Each Magick
// benchmark calls it before building its first image.
void StartMagick() {
    static const bool started = [] {
        Magick::InitializeMagick(nullptr);
        MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
        return true;
    }();
    (void)started;
}

void MagickResize(benchmark::State& state, uint32_t from, uint32_t to) {
    StartMagick();
    std::vector<uint32_t> source = Picture(from, from);
    // "BGRA" names the byte order in memory: on a little-endian machine the word 0xAARRGGBB is
    // stored as blue, green, red, alpha.
    const Magick::Image picture(from, from, "BGRA", Magick::CharPixel, source.data());
    for (auto _ : state) {
        // resize changes the image in place, so each pass must start again from the full picture.
        // Copying a Magick::Image only shares the underlying image, so modifyImage detaches this
        // one while the clock is stopped and that cost stays out of the resize time.
        state.PauseTiming();
        Magick::Image image(picture);
        image.modifyImage();
        image.filterType(Magick::CatromFilter);
        state.ResumeTiming();
        // A plain Geometry keeps the aspect ratio. Source and target are both square here, so the
        // result is exactly to by to.
        image.resize(Magick::Geometry(to, to));
        benchmark::DoNotOptimize(image.columns());
    }
}

void ResampleDownOurs(benchmark::State& state) {
    Ours(state, 1024, 256);
}
void ResampleDownPixman(benchmark::State& state) {
    Pixman(state, 1024, 256);
}
void ResampleDownMagick(benchmark::State& state) {
    MagickResize(state, 1024, 256);
}
void ResampleUpOurs(benchmark::State& state) {
    Ours(state, 256, 1024);
}
void ResampleUpPixman(benchmark::State& state) {
    Pixman(state, 256, 1024);
}
void ResampleUpMagick(benchmark::State& state) {
    MagickResize(state, 256, 1024);
}

BENCHMARK(ResampleDownOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(ResampleDownPixman)->Unit(benchmark::kMillisecond);
BENCHMARK(ResampleDownMagick)->Unit(benchmark::kMillisecond);
BENCHMARK(ResampleUpOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(ResampleUpPixman)->Unit(benchmark::kMillisecond);
BENCHMARK(ResampleUpMagick)->Unit(benchmark::kMillisecond);

// A persistence system over a temporary home holding a 1024² DXT5 texture "bench_txtr".
struct tStore {
    // The environment is redirected first, so that start-up code reading these variables finds the
    // temporary home. The component directors are then added before RealInit, and the persistence
    // system is initialised before the texture is registered with it.
    tStore() {
        // This must be a writable array, since mkdtemp replaces the trailing X characters in
        // place.
        char folder[] = "/tmp/bench_projectimages_XXXXXX";
        root = ::mkdtemp(folder);
        const char* const redirected[][2] = {{"HOME", ""},
                                             {"XDG_CONFIG_HOME", "/.config"},
                                             {"XDG_DATA_HOME", "/.local/share"},
                                             {"XDG_CACHE_HOME", "/.cache"},
                                             {"XDG_RUNTIME_DIR", "/run"},
                                             {"VX_DOCUMENTS_DIR", "/Documents"},
                                             {"VX_DESKTOP_DIR", "/Desktop"}};
        for (const auto& [name, subfolder] : redirected) {
            const std::string path = root + subfolder;
            std::filesystem::create_directories(path);
            ::setenv(name, path.c_str(), 1);
        }
        nQVSampleGame::AddComponentDirectors();
        KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
        framework.COM().RealInit();
        layout = nQVSampleGame::MakeLayout(root + "/Game", root + "/Documents");
        std::filesystem::create_directories(layout.userDataDir);
        app = std::make_unique<cQVSampleGameApp>(layout);
        app->SetUpDirectories();
        framework.SetApplication(app.get());
        persist = new cQVPersistSystem();
        persist->Init();
        framework.AddSystemService(persist);

        texture = new nVXSceneGraph::cImageData();
        texture->Init(1024, 1024, 1, cIImageData::kFormatARGB8888, 1.0f, 1);
        const std::vector<uint32_t> words = Picture(1024, 1024);
        // One copy fills the whole level, which relies on rows being packed at 1024 * 4 = 4096
        // bytes without padding.
        std::memcpy(texture->PixelData(0), words.data(), words.size() * 4);
        // The picture goes in as plain ARGB and is compressed once here, outside any timed loop.
        texture->ChangeFormat(cIImageData::kFormatDXT5);
        nKJSceneGraph::CreateKeyFromName(&key, "bench_txtr", 0, nullptr);
        cIVXPersistResource* resource = texture->AsISGResource()->AsIVXPersistResource();
        // The resource carries the same key it is registered under, and the destructor uses that
        // member again to unregister it.
        resource->SetKey(key);
        persist->RegisterResource(key, resource);
    }
    // Takes things down roughly in reverse: the texture leaves the persistence system while that
    // still runs, the system is shut down before it is removed from the framework, and the folder
    // is deleted last.
    ~tStore() {
        persist->UnregisterResource(key);
        texture = nullptr;
        persist->Shutdown();
        framework.RemoveSystemService(persist);
        persist = nullptr;
        framework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        framework.COM().RealShutdown();
        std::filesystem::remove_all(root);
    }
    // The path without an ending; the files of a pair add ".bmp" and "_alpha.bmp" to it.
    std::string Base() const { return root + "/Documents/bench"; }

    std::string root;
    // Declared before app, persist and texture, so it is destroyed after them.
    vx::testing::FakeFrameWork framework;
    nQVSampleGame::tLayout layout;
    std::unique_ptr<cQVSampleGameApp> app;
    cKJAutoRefCount<cQVPersistSystem> persist;
    cKJAutoRefCount<cIImageData> texture;
    cVXPersistResourceKey key;
};

// The store is built on the first call and then shared until the program exits. Callers fetch it
// before their timed loop, which keeps its set-up out of the results.
tStore& Store() {
    static tStore store;
    return store;
}

void ExportImageOurs(benchmark::State& state) {
    tStore& store = Store();
    bool hasAlpha = false;
    for (auto _ : state) {
        if (!nPendra::ExportImage(store.Base().c_str(), "bench", 0, 0, true, hasAlpha)) {
            // SkipWithError only marks the run as failed and does not leave the loop, so the break
            // is needed.
            state.SkipWithError("export failed");
            break;
        }
    }
}

// The colour and alpha pixels of the texture, as the export writes them.
struct tPair {
    std::vector<uint32_t> color;
    std::vector<uint32_t> alpha;
};

// Works on a clone, because ChangeFormat converts in place and the shared texture must stay DXT5
// for the export benchmarks.
tPair TexturePixels() {
    cKJAutoRefCount<cIImageData> copy;
    Store().texture->Clone(copy.AsPPTypeParam());
    copy->ChangeFormat(cIImageData::kFormatARGB8888);
    tPair pair;
    pair.color.resize(1024 * 1024);
    pair.alpha.resize(1024 * 1024);
    for (size_t i = 0; i < pair.color.size(); ++i) {
        uint32_t word = 0;
        std::memcpy(&word, copy->PixelData(0) + i * 4, 4);
        const uint32_t a = word >> 24;
        // The OR makes the colour pixel opaque, and the alpha value is spread over three channels
        // as grey. The word 0x80402010 gives colour 0xFF402010 and alpha 0xFF808080.
        pair.color[i] = 0xFF000000 | word;
        pair.alpha[i] = 0xFF000000 | a << 16 | a << 8 | a;
    }
    return pair;
}

void ExportImageMagick(benchmark::State& state) {
    StartMagick();
    // The texture is decompressed here, before the loop, so the timing covers building the two
    // images and writing them.
    const tPair pair = TexturePixels();
    // A separate stem keeps these files from overwriting the pair that the import benchmarks read.
    const std::string base = Store().root + "/Documents/magick";
    for (auto _ : state) {
        // From the pixels to two 24-bit BMP files, as the export does.
        Magick::Image color(1024, 1024, "BGRA", Magick::CharPixel, pair.color.data());
        color.matte(false);
        color.type(Magick::TrueColorType);
        color.write("BMP3:" + base + ".bmp");
        Magick::Image alpha(1024, 1024, "BGRA", Magick::CharPixel, pair.alpha.data());
        alpha.matte(false);
        // These pixels are all grey, so true colour is requested explicitly to get a 24-bit file
        // rather than a palette one.
        alpha.type(Magick::TrueColorType);
        alpha.write("BMP3:" + base + "_alpha.bmp");
    }
}

void ImportImageOurs(benchmark::State& state) {
    tStore& store = Store();
    bool hasAlpha = false;
    // Writes the pair itself, so the benchmark also works when a filter leaves the export
    // benchmarks out.
    nPendra::ExportImage(store.Base().c_str(), "bench", 0, 0, true, hasAlpha);
    for (auto _ : state) {
        // Declared inside the loop, so each pass imports into an empty pointer and releases its
        // image at the end.
        cKJAutoRefCount<cIImageData> image;
        if (!nPendra::ImportImage(store.Base().c_str(), image.AsPPTypeParam(), true)) {
            state.SkipWithError("import failed");
            break;
        }
        benchmark::DoNotOptimize(image->PixelData(0));
    }
}

void ImportImageMagick(benchmark::State& state) {
    StartMagick();
    tStore& store = Store();
    bool hasAlpha = false;
    nPendra::ExportImage(store.Base().c_str(), "bench", 0, 0, true, hasAlpha);
    std::vector<uint8_t> pixels(1024 * 1024 * 4);
    for (auto _ : state) {
        // Both files decoded and their pixels taken out, as the import takes them.
        Magick::Image color(store.Base() + ".bmp");
        Magick::Image alpha(store.Base() + "_alpha.bmp");
        color.write(0, 0, 1024, 1024, "BGRA", Magick::CharPixel, pixels.data());
        // The alpha file needs one channel only, so this fills the first 1 MiB of the buffer over
        // the colour pixels. That is harmless, since just the cost of taking the pixels out
        // matters.
        alpha.write(0, 0, 1024, 1024, "B", Magick::CharPixel, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

// Wall-clock time is used so that waiting on the file system counts, which CPU time would leave
// out.
BENCHMARK(ExportImageOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportImageOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

cKJAutoRefCount<cIImageData> HashImage() {
    cKJAutoRefCount<cIImageData> image(new nVXSceneGraph::cImageData());
    image->Init(1024, 1024, 1, cIImageData::kFormatARGB8888, 1.0f, 1); // 4 MiB
    const std::vector<uint32_t> words = Picture(1024, 1024);
    std::memcpy(image->PixelData(0), words.data(), words.size() * 4);
    return image;
}

void ImageHashOurs(benchmark::State& state) {
    cKJAutoRefCount<cIImageData> image = HashImage();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nPendra::ComputeImageHash(image));
    }
    // Each pass counts as the size of level 0, so the report shows a throughput that can be
    // compared directly with the zlib run.
    state.SetBytesProcessed(int64_t(state.iterations()) * image->LevelDataSize(0));
}

void ImageHashZlib(benchmark::State& state) {
    cKJAutoRefCount<cIImageData> image = HashImage();
    for (auto _ : state) {
        // Zero is the starting value of a zlib checksum, so every pass computes a fresh one over
        // the whole level.
        benchmark::DoNotOptimize(crc32(0, image->PixelData(0), image->LevelDataSize(0)));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * image->LevelDataSize(0));
}

BENCHMARK(ImageHashOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(ImageHashZlib)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
