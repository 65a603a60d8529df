// The installer's forms of the shared code against the editor's: ProcessVertices of 100,000 vertices
// (position, normal, one texture coordinate) through the interpreter and through a straight-line routine,
// reading and writing the buffers' memory directly (the installer's form) against locking them (the
// editor's form), with memcpy of the same source bytes as the bound; and IsDatabaseFile's search of a
// 64 MiB file whose package sits at its end against `cat FILE > /dev/null` (coreutils). The vertex-buffer
// form is a set-once process option, so each form's benchmarks run in a copy of this program of their own,
// started at the end with the same arguments; all print into the same output.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchD3DHost.h"
#include "d3demu/D3DBuffers.h"
#include "d3demu/D3DDevice.h"
#include "d3demu/tests/D3DShaderTokenSupport.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXTempHome.h"

namespace {

using namespace d3dtest::tokens;

// One launch becomes three processes. The parent runs the memcpy, package search and cat
// benchmarks, then starts itself once for each vertex-buffer form, waiting for the locked one
// before the memory-only one. A form argument in first place tells a child which pair of
// ProcessVertices benchmarks to register. The device and the search file are function-local
// statics, built when a benchmark first asks for them, so each process pays only for what it runs
// and a child can choose its form before the device exists.
constexpr UINT kVertices = 100000;
// Equals sizeof(Vertex): 12 bytes of position, 12 of normal and 8 of texture coordinate. The
// offsets 0, 12 and 24 in kInputs depend on the same layout, so change all three together.
constexpr UINT kSourceStride = 32;
constexpr const char* kMemoryFormArgument = "--vx-form=memory";
constexpr const char* kLockedFormArgument = "--vx-form=locked";

struct Vertex {
    float position[3];
    float normal[3];
    float tex[2];
};

// The values are those of D3DDECLUSAGE_POSITION, _NORMAL and _TEXCOORD, so that the shader's
// declarations match the usages in kInputs.
enum : uint32_t { kPosition = 0, kNormal = 3, kTexCoord = 5 };

const D3DVERTEXELEMENT9 kInputs[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
// Position grows to four floats because the shader writes a whole register, which moves the normal
// to 16 and the texture coordinate to 28, 36 bytes a vertex in all.
const D3DVERTEXELEMENT9 kOutputs[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 16, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
// The routine's registers: v0 normal, v1 position, v2 bone numbers (none here: bone 0), v3 texture.
const D3DVERTEXELEMENT9 kRoutineOutputs[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 16, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
    {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};

// The interpreter's shader: position times c0, the normal copied, the texture coordinate plus c1.
Tokens InterpretedShader() {
    Tokens tokens = {0xFFFE0300};
    // Register k gets the same usage as input and as output, so the loop's order fixes v0 as
    // position, v1 as normal and v2 as texture coordinate for the instructions below.
    const uint32_t usages[3] = {kPosition, kNormal, kTexCoord};
    for (uint32_t k = 0; k < 3; ++k)
        tokens.insert(tokens.end(), {Op(31, 2), Usage(usages[k]), Dst(kInput, k), Op(31, 2), Usage(usages[k]),
                                     Dst(kOutput, k)});
    // With every constant set to (1, 0.5, 0.25, 1) by Rig, vertex 0 at (0, 1, 0.5) with texture
    // coordinate (0, 0.25) comes out at (0, 0.5, 0.125, 1) with (1, 0.75).
    tokens.insert(tokens.end(),
                  {Op(5, 3), Dst(kOutput, 0), Src(kInput, 0), Src(kConst, 0), Op(1, 2), Dst(kOutput, 1),
                   Src(kInput, 1), Op(2, 3), Dst(kOutput, 2), Src(kInput, 2), Src(kConst, 1)});
    tokens.push_back(0x0000FFFF);
    return tokens;
}

// A shader whose token hash has a straight-line routine (one bone), its inputs declared by usage.
Tokens RoutineShader() {
    Tokens tokens = {0xFFFE0300};
    // Usage 2 has no element in kInputs, so the vertex stream supplies nothing for v2.
    const uint32_t usages[4] = {kNormal, kPosition, 2, kTexCoord};
    for (uint32_t k = 0; k < 4; ++k)
        tokens.insert(tokens.end(), {Op(31, 2), Usage(usages[k]), Dst(kInput, k)});
    for (uint32_t k = 0; k < 3; ++k)
        tokens.insert(tokens.end(), {Op(31, 2), Usage(kTexCoord, k), Dst(kOutput, k)});
    tokens.push_back(0x0001FFFE);
    // The hash must cover all the tokens before the balancing word, so any change to the
    // declarations has to come above this line.
    const uint32_t h = Hash(tokens);
    // Solves h ^ ((h << 5) + (h >> 2) + word) == 0x2DC2358E for word. The unsigned arithmetic
    // wraps modulo 2^32, so a solution exists for whatever h the declarations give.
    tokens.push_back((0x2DC2358Eu ^ h) - (h << 5) - (h >> 2));
    tokens.push_back(0x0000FFFF);
    return tokens;
}

// Holds the device objects shared by both ProcessVertices benchmarks. If the host has no device,
// the constructor leaves the pointers null and Ready reports false, which skips the benchmark
// instead of crashing it.
struct Rig : vxbench::BenchD3DHost {
    IDirect3DVertexBuffer9* source = nullptr;
    IDirect3DVertexBuffer9* destination = nullptr;
    IDirect3DVertexDeclaration9* inputs = nullptr;
    IDirect3DVertexDeclaration9* outputs = nullptr;
    IDirect3DVertexDeclaration9* routineOutputs = nullptr;
    IDirect3DVertexShader9* interpreted = nullptr;
    IDirect3DVertexShader9* routine = nullptr;
    std::vector<Vertex> vertices;

    Rig() : BenchD3DHost("InstallerFormBench", 64, 64, false) {
        if (!device)
            return;
        vertices.resize(kVertices);
        for (UINT i = 0; i < kVertices; ++i) {
            const float f = static_cast<float>(i);
            vertices[i] = {{std::sin(f), std::cos(f), 0.5f}, {0, 0, 1}, {f * 0.001f, 0.25f}};
        }
        device->CreateVertexBuffer(kVertices * kSourceStride, 0, 0, D3DPOOL_MANAGED, &source, nullptr);
        // 36 bytes is the vertex size of both output layouts (16 + 12 + 8), so one destination
        // serves the interpreter and the routine.
        device->CreateVertexBuffer(kVertices * 36, 0, 0, D3DPOOL_MANAGED, &destination, nullptr);
        void* data = nullptr;
        source->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), kVertices * kSourceStride);
        source->Unlock();
        device->CreateVertexDeclaration(kInputs, &inputs);
        device->CreateVertexDeclaration(kOutputs, &outputs);
        device->CreateVertexDeclaration(kRoutineOutputs, &routineOutputs);
        const Tokens interpretedTokens = InterpretedShader();
        const Tokens routineTokens = RoutineShader();
        device->CreateVertexShader(interpretedTokens.data(), &interpreted);
        device->CreateVertexShader(routineTokens.data(), &routine);
        // All the constants hold the same row, so neither shader reads an unset register,
        // whichever of these it uses.
        for (UINT i = 0; i < 128; ++i) {
            const float row[4] = {1.0f, 0.5f, 0.25f, 1.0f};
            device->SetVertexShaderConstantF(i, row, 1);
        }
        // Input layout and stream stay bound for the life of the rig; a benchmark switches only
        // the shader and the output layout.
        device->SetVertexDeclaration(inputs);
        device->SetStreamSource(0, source, 0, kSourceStride);
    }
    bool Ready() const { return device && source && destination && interpreted && routine; }
};

// The first call creates the device. It must not happen before main has chosen the vertex-buffer
// form.
Rig& TheRig() {
    static Rig rig;
    return rig;
}

void ProcessVertices(benchmark::State& state, bool useRoutine) {
    Rig& rig = TheRig();
    if (!rig.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    rig.device->SetVertexShader(useRoutine ? rig.routine : rig.interpreted);
    IDirect3DVertexDeclaration9* layout = useRoutine ? rig.routineOutputs : rig.outputs;
    for (auto _ : state) {
        if (rig.device->ProcessVertices(0, 0, kVertices, rig.destination, layout, 0) != D3D_OK) {
            state.SkipWithError("ProcessVertices failed");
            return;
        }
        // Makes the compiler treat the written vertices as observed, so the work of an iteration
        // cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void MemcpyBound(benchmark::State& state) {
    // Copies the 3,200,000 source bytes, not the 3,600,000 that ProcessVertices writes. The fill
    // with 1 also touches the source pages before timing.
    std::vector<uint8_t> from(kVertices * kSourceStride, 1);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// The 64 MiB file: noise, then the marker and a small package at its end.
struct SearchFile {
    // Declared before path, which is initialised from it.
    vx::testing::TempDir folder;
    std::string path = folder / "Parcelor";
    int32_t expected = -1;

    SearchFile() {
        const std::string packagePath = folder / "small.package";
        {
            // The inner scope closes the package and drops the reference before the file is read
            // back below.
            cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile);
            writer->Init();
            writer->SetPath(cKJString(packagePath.c_str()));
            writer->Open(true, true);
            writer->WriteRecord(cVXPersistResourceKey(1, 2, 3), "inside", 6);
            writer->Close();
            writer->Shutdown();
        }
        std::ifstream in(packagePath, std::ios::binary);
        const std::string package((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        constexpr size_t kSize = 64u << 20;
        // Leaves room for the 16-byte marker and the package, so the file is exactly 64 MiB. A
        // package of 1,000 bytes would give 67,107,848 bytes of noise and an expected offset of
        // 67,107,864.
        std::string bytes(kSize - package.size() - 16, '\0');
        uint32_t seed = 7;
        for (char& byte : bytes) {
            // A fixed seed gives the same noise in every run. The top byte is taken because the
            // low bits of a generator modulo 2^32 repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<char>(seed >> 24);
        }
        expected = static_cast<int32_t>(bytes.size() + 16);
        bytes += "VXDBPF-EMBEDDED>";
        bytes += package;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

SearchFile& TheSearchFile() {
    static SearchFile file;
    return file;
}

void IsDatabaseFileSearch(benchmark::State& state) {
    SearchFile& file = TheSearchFile();
    const cKJString path(file.path.c_str());
    for (auto _ : state) {
        const int32_t offset = cVXDBSegmentPackedFile::IsDatabaseFile(path, true);
        // Checks the exact offset, so a search that stops early at a false match is not timed as a
        // success.
        if (offset != file.expected) {
            state.SkipWithError("the package was not found");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * (int64_t{64} << 20));
}

void CatToDevNull(benchmark::State& state) {
    SearchFile& file = TheSearchFile();
    const std::string command = "cat '" + file.path + "' > /dev/null";
    for (auto _ : state) {
        // Each iteration also pays for starting a shell and cat, which counts in the peer's time.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cat failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * (int64_t{64} << 20));
}

// Runs this program again in one vertex-buffer form with the given arguments; its output joins this one's.
int RunForm(const char* formArgument, int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string form = formArgument;
    // main looks for the form only at argv[1], so it goes right after the program name. The string
    // must outlive the execv call, which takes a pointer into it.
    arguments.insert(arguments.begin() + 1, form.data());
    arguments.push_back(nullptr);
    // Puts the parent's buffered results out before the child writes to the same output, which
    // keeps the order of the reports.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        execv("/proc/self/exe", arguments.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, so it is repeated.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A child killed by a signal has no exit code and counts as failure 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv) {
    const bool memoryForm = argc > 1 && std::strcmp(argv[1], kMemoryFormArgument) == 0;
    const bool lockedForm = argc > 1 && std::strcmp(argv[1], kLockedFormArgument) == 0;
    // benchmark::Initialize removes the flags it recognises from the array it is given. Working on
    // a copy keeps argv whole, so RunForm can pass the same flags to the children.
    std::vector<char*> arguments(argv, argv + argc);
    if (memoryForm || lockedForm)
        arguments.erase(arguments.begin() + 1);
    // Each form runs in a program of its own, started alike, so that only the form differs between them.
    if (memoryForm) {
        // Before the first device, as the installer takes it.
        if (!UseVertexBuffersInMemoryOnly())
            return 1;
        benchmark::RegisterBenchmark("ProcessVertices/Interpreter/MemoryOnly", ProcessVertices, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("ProcessVertices/Routine/MemoryOnly", ProcessVertices, true)
            ->Unit(benchmark::kMillisecond);
    } else if (lockedForm) {
        benchmark::RegisterBenchmark("ProcessVertices/Interpreter/Locked", ProcessVertices, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("ProcessVertices/Routine/Locked", ProcessVertices, true)
            ->Unit(benchmark::kMillisecond);
    } else {
        benchmark::RegisterBenchmark("ProcessVertices/MemcpyBound", MemcpyBound)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("IsDatabaseFile/Search64MiB", IsDatabaseFileSearch)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // Real time is needed because cat works in another process, whose CPU time the library
        // would not count here; the search uses it too so that the two compare.
        benchmark::RegisterBenchmark("IsDatabaseFile/CatPeer64MiB", CatToDevNull)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A child must stop here, or it would start further copies of itself.
    if (memoryForm || lockedForm)
        return 0;
    const int locked = RunForm(kLockedFormArgument, argc, argv);
    const int memory = RunForm(kMemoryFormArgument, argc, argv);
    // Both forms run even if the first fails; the first nonzero code is returned, so locked 0 and
    // memory 1 give 1.
    return locked != 0 ? locked : memory;
}
