// A content creator's whole road through the six project kinds (skin tone 51, clothing 50, eye colour 59,
// texture overlay 60, mesh overlay 63, hair family C-13), against Magick++ 6.9.11 writing and reading the
// same files in the same run (goal: at least 0.5x its speed).
//
// The textures: every texture the six templates name is replaced in the resource cache by its sample
// picture brought to 64 x 64 and scaled up to 512 x 512 (bilinear). The export writes each texture at its
// own size (the kinds' 1024 side is handed to the image export, which keeps the texture's size), so the
// road's files are 512 x 512 without any change to the programs; the swatch files keep their own size.
//
// - BM_Road: each kind's project made, exported to 100, imported to 100 (the exported files as they are,
//   unedited) and packaged to 100, in a program on a windowed device of the Direct3D emulation (run under
//   xvfb-run -a). Every iteration is a fresh program on a fresh home, so each road starts from the
//   sample installation as a creator's first one does; the program's start-up and shutdown, the texture
//   replacement and the hair's device textures (made as drawing the preview character makes them) stay
//   outside the timing, which is manual and covers only the six kinds' own work. The counters give each
//   kind's part and each job's part (making, export, import, packaging) in milliseconds.
// - BM_MagickPeer: the road's export files (same count, names, sizes and kinds, listed from a real export
//   in the set-up: colour files and greyscale "_alpha" files, 24-bit BMP) written by Magick++ from 512 x 512
//   pixels made in the set-up, as the road's textures are, and each read back into RGBA pixels: the peer of
//   our export (texture to file) and import (file to texture).
// - BM_MagickPeerScaling: the same, with each file's 64 x 64 picture scaled up by Magick++ inside the
//   timing, which our road does not do (its textures are scaled in the set-up).
// Magick++ runs on one thread, as in the other project benchmarks; the road's block compression of large
// pictures uses its own threads.
// Run in the release preset: xvfb-run -a build/release/bench/bench_projectroad --benchmark_repetitions=3.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/projects/tests/JQProjectRoadProgram.h"
#include "bench/VXBenchProjectTextures.h"
#include "bench/VXBenchRoadDevice.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXTempHome.h"

// Last: ImageMagick defines macros (SetPixelAlpha, ...) that the headers above use as names.
#include <Magick++.h>

namespace {

namespace fs = std::filesystem;
using nJQRoad::RoadProgram;
using nJQRoad::tKind;
using nVXSceneGraph::cIImageData;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSampleSide = 64;
constexpr uint32_t kScaledSide = 512;

using tDevice = vx::bench::RoadDevice;

tDevice& Device() {
    return vx::bench::SharedRoadDevice();
}

// Level 0 of the image as 0xAARRGGBB words, or the raw bytes of a format the image data does not convert
// (normal maps: blue, green, red), `bytes` per pixel.
bool PixelsOf(cIImageData* image, std::vector<uint8_t>& pixels, uint32_t& bytes) {
    cKJAutoRefCount<cIImageData> copy;
    const uint32_t width = image->Width(0);
    const uint32_t height = image->Height(0);
    if (image->Format() == cIImageData::kFormatNormalMap888 || image->Format() == cIImageData::kFormatL8 ||
        image->Format() == cIImageData::kFormatA8) {
        bytes = image->Format() == cIImageData::kFormatNormalMap888 ? 3 : 1;
        copy = image;
    } else {
        bytes = 4;
        if (!image->Clone(copy.AsPPTypeParam()) || !copy->ChangeFormat(cIImageData::kFormatARGB8888)) {
            return false;
        }
    }
    pixels.resize(size_t{width} * height * bytes);
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(pixels.data() + size_t{y} * width * bytes,
                    copy->PixelData(0) + size_t{copy->Pitch(0)} * y, size_t{width} * bytes);
    }
    return true;
}

// `from` (side `fromSide`, `bytes` per pixel) at side `toSide`, each channel sampled bilinearly.
std::vector<uint8_t> Scaled(const std::vector<uint8_t>& from, uint32_t fromWidth, uint32_t fromHeight,
                            uint32_t bytes, uint32_t toSide) {
    std::vector<uint8_t> to(size_t{toSide} * toSide * bytes);
    for (uint32_t y = 0; y < toSide; ++y) {
        const float fy = std::max(0.0F, (float(y) + 0.5F) * float(fromHeight) / float(toSide) - 0.5F);
        const uint32_t y0 = std::min(uint32_t(fy), fromHeight - 1);
        const uint32_t y1 = std::min(y0 + 1, fromHeight - 1);
        const float wy = fy - float(y0);
        for (uint32_t x = 0; x < toSide; ++x) {
            const float fx = std::max(0.0F, (float(x) + 0.5F) * float(fromWidth) / float(toSide) - 0.5F);
            const uint32_t x0 = std::min(uint32_t(fx), fromWidth - 1);
            const uint32_t x1 = std::min(x0 + 1, fromWidth - 1);
            const float wx = fx - float(x0);
            for (uint32_t c = 0; c < bytes; ++c) {
                auto at = [&](uint32_t px, uint32_t py) {
                    return float(from[(size_t{py} * fromWidth + px) * bytes + c]);
                };
                const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * wx;
                const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * wx;
                to[(size_t{y} * toSide + x) * bytes + c] = uint8_t(top + (bottom - top) * wy + 0.5F);
            }
        }
    }
    return to;
}

// The texture `name` + "_txtr" replaced in the resource cache by its sample picture at 64 x 64 scaled up
// to 512 x 512, in the sample's format.
bool ScaleSampleTexture(cQVPersistSystem* persist, const std::string& name) {
    cVXPersistResourceKey key(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&key, (name + "_txtr").c_str(), 0, nullptr);
    cKJAutoRefCount<cIImageData> sample;
    if (!persist->GetResource(key, cIImageData::kIID, sample.AsPPVoidParam(), 0, nullptr) ||
        sample == nullptr) {
        return false;
    }
    std::vector<uint8_t> pixels;
    uint32_t bytes = 0;
    if (!PixelsOf(sample, pixels, bytes)) {
        return false;
    }
    const std::vector<uint8_t> small =
        Scaled(pixels, sample->Width(0), sample->Height(0), bytes, kSampleSide);
    const std::vector<uint8_t> large = Scaled(small, kSampleSide, kSampleSide, bytes, kScaledSide);
    const cIImageData::tFormat format = sample->Format();
    cKJAutoRefCount<cIImageData> image(new nVXSceneGraph::cImageData());
    if (!image->Init(kScaledSide, kScaledSide, 1, bytes == 4 ? cIImageData::kFormatARGB8888 : format, 1.0F,
                     1)) {
        return false;
    }
    for (uint32_t y = 0; y < kScaledSide; ++y) {
        std::memcpy(image->PixelData(0) + size_t{image->Pitch(0)} * y,
                    large.data() + size_t{y} * kScaledSide * bytes, size_t{kScaledSide} * bytes);
    }
    if (bytes == 4 && !image->ChangeFormat(format)) {
        return false;
    }
    return vx::bench::ReplaceCachedTexture(persist, key, image);
}

// A fresh road program on a fresh home, with the device's services and the event system in its
// framework, started.
class Road {
public:
    explicit Road(tDevice& device) : mProgram(device) { ok = mProgram.ok; }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    bool Scale(const std::set<std::string>& textures) {
        for (const std::string& name : textures) {
            if (!ScaleSampleTexture(mRoad.Program().mPersist, name)) {
                return Fail("the texture " + name + " was not replaced");
            }
        }
        return true;
    }

    // The time of each job of the road so far, over all kinds: making, export, import, packaging.
    double phases[4] = {};

    // The kind's project made and exported, then (unless `exportOnly`) imported and packaged; `seconds`
    // is the time of that work, without the hair's device textures.
    bool Run(const tKind& kind, bool exportOnly, double& seconds) {
        const Clock::time_point made = Clock::now();
        if (!mRoad.MakeProject(kind.type, kind.name)) {
            return Fail(mRoad.Failure());
        }
        seconds = std::chrono::duration<double>(Clock::now() - made).count();
        phases[0] += seconds;
        nPendra::cIJQProject* project = mRoad.Made().back();
        if (auto* hair = dynamic_cast<nPendra::cJQProjectHair*>(project)) {
            if (!mRoad.DrawHair(hair)) {
                return Fail(mRoad.Failure());
            }
        }
        const std::function<int32_t()> jobs[] = {[project] { return project->Export(); },
                                                 [project] { return project->Import(); },
                                                 [project] { return project->Package(); }};
        const char* names[] = {"export", "import", "packaging"};
        for (size_t job = 0; job < (exportOnly ? 1 : std::size(jobs)); ++job) {
            const Clock::time_point start = Clock::now();
            if (RoadProgram::RunToEnd(jobs[job]).back() != 100) {
                return Fail(std::string(kind.name) + ": the " + names[job] + " did not end");
            }
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            phases[job + 1] += took;
            seconds += took;
        }
        return true;
    }

    RoadProgram& Program() { return mRoad; }
    bool ok = false;
    std::string failure;

private:
    bool Fail(std::string why) {
        failure = std::move(why);
        return false;
    }

    vx::bench::DeviceRoadProgram mProgram;
    RoadProgram& mRoad = mProgram.Road();
};

// An export file of the road: its name under the project folder ("<project>/<file>"), its size and
// whether it is a greyscale alpha file.
struct tFile {
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    bool alpha = false;
};

// What the set-up found: the textures the templates name, and the files of an export of them at 512.
struct tSetUp {
    std::set<std::string> textures;
    std::vector<tFile> files;
    std::string failure;
    bool ready = false;

    tSetUp() { ready = Find(); }

    bool Find() {
        tDevice& device = Device();
        if (!device.ready) {
            failure = "no display or device: run under xvfb-run -a";
            return false;
        }
        {
            // The templates' own textures, from the export items of each kind.
            Road road(device);
            double seconds = 0;
            for (const tKind& kind : nJQRoad::kKinds) {
                if (!road.ok || !road.Run(kind, true, seconds)) {
                    failure = road.ok ? road.failure : road.Program().Failure();
                    return false;
                }
                for (const nJQRoad::tJobTexture& texture :
                     RoadProgram::JobTextures(road.Program().Made().back())) {
                    std::string name = texture.texture;
                    if (name.size() > 5 && name.compare(name.size() - 5, 5, "_txtr") == 0) {
                        name.resize(name.size() - 5);
                    }
                    textures.insert(name);
                }
            }
        }
        // The files of an export of the scaled textures, as the timed road writes them.
        Road road(device);
        double seconds = 0;
        if (!road.ok || !road.Scale(textures)) {
            failure = road.ok ? road.failure : road.Program().Failure();
            return false;
        }
        for (const tKind& kind : nJQRoad::kKinds) {
            if (!road.Run(kind, true, seconds)) {
                failure = road.failure;
                return false;
            }
            const std::string folder = road.Program().Program().ProjectFolder(kind.name);
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() == ".bmp") {
                    names.push_back(entry.path().filename().string());
                }
            }
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                tFile file{std::string(kind.name) + "/" + name, 0, 0,
                           name.find("_alpha") != std::string::npos};
                if (!ReadSize(folder + name, file)) {
                    failure = "the export wrote a file that is no 24-bit BMP: " + file.name;
                    return false;
                }
                files.push_back(file);
            }
        }
        return !files.empty();
    }

    // The size of a 24-bit BMP file from its header.
    static bool ReadSize(const std::string& path, tFile& file) {
        uint8_t head[54] = {};
        std::ifstream in(path, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(head), sizeof(head)) || head[0] != 'B' || head[1] != 'M') {
            return false;
        }
        auto word = [&head](size_t at) {
            return int32_t(uint32_t{head[at]} | uint32_t{head[at + 1]} << 8 | uint32_t{head[at + 2]} << 16 |
                           uint32_t{head[at + 3]} << 24);
        };
        file.width = uint32_t(std::abs(word(18)));
        file.height = uint32_t(std::abs(word(22)));
        return (uint32_t{head[28]} | uint32_t{head[29]} << 8) == 24 && file.width > 0 && file.height > 0;
    }
};

tSetUp& SetUp() {
    static auto* setUp = new tSetUp();
    return *setUp;
}

void BM_Road(benchmark::State& state) {
    tSetUp& setUp = SetUp();
    if (!setUp.ready) {
        state.SkipWithError(setUp.failure.c_str());
        return;
    }
    std::vector<double> perKind(std::size(nJQRoad::kKinds), 0.0);
    double phases[4] = {};
    for (auto _ : state) {
        auto road = std::make_unique<Road>(Device());
        if (!road->ok || !road->Scale(setUp.textures)) {
            state.SkipWithError("the program did not start");
            break;
        }
        double total = 0;
        bool ran = true;
        for (size_t i = 0; ran && i < std::size(nJQRoad::kKinds); ++i) {
            double seconds = 0;
            ran = road->Run(nJQRoad::kKinds[i], false, seconds);
            perKind[i] += seconds;
            total += seconds;
        }
        if (!ran) {
            state.SkipWithError(road->failure.c_str());
            break;
        }
        state.SetIterationTime(total);
        for (size_t phase = 0; phase < std::size(phases); ++phase) {
            phases[phase] += road->phases[phase];
        }
        road.reset();
    }
    for (size_t i = 0; i < perKind.size(); ++i) {
        state.counters[std::string(nJQRoad::kKinds[i].name) + "_ms"] =
            benchmark::Counter(perKind[i] * 1000.0, benchmark::Counter::kAvgIterations);
    }
    const char* phaseNames[] = {"make_ms", "export_ms", "import_ms", "package_ms"};
    for (size_t phase = 0; phase < std::size(phases); ++phase) {
        state.counters[phaseNames[phase]] =
            benchmark::Counter(phases[phase] * 1000.0, benchmark::Counter::kAvgIterations);
    }
    state.counters["files"] = double(setUp.files.size());
}

// A 64 x 64 picture for each file: smooth gradients with a little noise; grey for an alpha file.
std::vector<uint8_t> SamplePicture(uint32_t seed, bool grey) {
    std::vector<uint32_t> words = vx::bench::ProjectPicture(seed);
    std::vector<uint8_t> pixels(size_t{kSampleSide} * kSampleSide * 4);
    for (uint32_t y = 0; y < kSampleSide; ++y) {
        for (uint32_t x = 0; x < kSampleSide; ++x) {
            // Every 16th pixel of the large picture, so that the small one has its gradients.
            const uint32_t word = words[size_t{y * 16} * vx::bench::kProjectTextureSide + x * 16];
            uint8_t* pixel = pixels.data() + (size_t{y} * kSampleSide + x) * 4;
            pixel[0] = uint8_t(word);
            pixel[1] = grey ? uint8_t(word) : uint8_t(word >> 8);
            pixel[2] = grey ? uint8_t(word) : uint8_t(word >> 16);
            pixel[3] = 0xFF;
        }
    }
    return pixels;
}

void MagickPeer(benchmark::State& state, bool scaling) {
    tSetUp& setUp = SetUp();
    if (!setUp.ready) {
        state.SkipWithError(setUp.failure.c_str());
        return;
    }
    Magick::InitializeMagick(nullptr);
    MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
    vx::testing::TempDir folder;
    // Each file's 64 x 64 picture, and (for the peer without scaling) the picture at the file's size.
    std::vector<std::vector<uint8_t>> small;
    std::vector<std::vector<uint8_t>> large;
    std::set<std::string> projects;
    for (size_t i = 0; i < setUp.files.size(); ++i) {
        const tFile& file = setUp.files[i];
        projects.insert(file.name.substr(0, file.name.find('/')));
        small.push_back(SamplePicture(uint32_t(i + 1), file.alpha));
        large.push_back(Scaled(small.back(), kSampleSide, kSampleSide, 4, file.width));
        if (file.width != file.height) {
            state.SkipWithError("the export wrote a file that is not square");
            return;
        }
    }
    for (const std::string& project : projects) {
        fs::create_directories(folder / project);
    }
    size_t largest = 0;
    for (const tFile& file : setUp.files) {
        largest = std::max(largest, size_t{file.width} * file.height * 4);
    }
    std::vector<uint8_t> read(largest);
    for (auto _ : state) {
        // Each file written as a 24-bit BMP, as the export writes them...
        for (size_t i = 0; i < setUp.files.size(); ++i) {
            const tFile& file = setUp.files[i];
            if (scaling) {
                Magick::Image image(kSampleSide, kSampleSide, "BGRA", Magick::CharPixel, small[i].data());
                Magick::Geometry size(file.width, file.height);
                size.aspect(true);
                image.scale(size);
                image.matte(false);
                image.type(Magick::TrueColorType);
                image.write("BMP3:" + (folder / file.name));
            } else {
                Magick::Image image(file.width, file.height, "BGRA", Magick::CharPixel, large[i].data());
                image.matte(false);
                image.type(Magick::TrueColorType);
                image.write("BMP3:" + (folder / file.name));
            }
        }
        // ...then each read back into RGBA pixels, as the import reads them.
        for (const tFile& file : setUp.files) {
            Magick::Image image(folder / file.name);
            image.write(0, 0, file.width, file.height, "RGBA", Magick::CharPixel, read.data());
            benchmark::DoNotOptimize(read.data());
        }
    }
    state.counters["files"] = double(setUp.files.size());
}

void BM_MagickPeer(benchmark::State& state) {
    MagickPeer(state, false);
}
void BM_MagickPeerScaling(benchmark::State& state) {
    MagickPeer(state, true);
}

BENCHMARK(BM_Road)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_MagickPeer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MagickPeerScaling)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
