#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "restypes/VXResourceCOMDirectorW32.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXFakeGraphicSystem.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"
#include "testing/VXTestFiles.h"

namespace vx::restypestest {

struct CommandResult {
    int status = -1;
    std::string output;
};

inline CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> chunk;
    size_t got = 0;
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        result.output.append(chunk.data(), got);
    }
    result.status = pclose(pipe);
    return result;
}

// Runs a command that must succeed; a missing tool fails the test (see scripts/packages.txt).
inline std::string MustRun(const std::string& command) {
    const CommandResult done = RunCommand(command + " 2>&1");
    if (done.status != 0) {
        throw std::runtime_error("command failed: " + command + "\n" + done.output);
    }
    return done.output;
}

// The image files of tests/data/make_images.py, written once per test program into a folder of its own.
inline const std::string& GeneratedImages() {
    static vx::testing::TempDir folder;
    static const bool made = [] {
        MustRun("python3 '" + std::string(vx::testing::TestDataDir()) + "/make_images.py' '" + folder.Path() + "'");
        return true;
    }();
    (void)made;
    return folder.Path();
}

// Pillow's reading of a file, converted to RGBA: R, G, B, A bytes, rows top first. Pillow is the system
// Python's (/usr/bin/python3).
inline std::vector<uint8_t> PillowRGBA(const std::string& path) {
    const std::string out = path + ".pil";
    MustRun("/usr/bin/python3 -c \"import sys; from PIL import Image; "
            "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\" '" +
            path + "' '" + out + "'");
    return vx::testing::ReadFileBytes(out);
}

// ImageMagick's reading of a file as 8-bit RGBA bytes, rows top first (ImageMagick keeps a Targa
// image's origin as an orientation unless told to apply it).
inline std::vector<uint8_t> MagickRGBA(const std::string& path) {
    const std::string out = path + ".im";
    MustRun("convert-im6.q16 '" + path + "' -auto-orient -depth 8 rgba:'" + out + "'");
    return vx::testing::ReadFileBytes(out);
}

inline cKJAutoRefCount<cVXMemoryRecord> RecordOf(std::vector<uint8_t> bytes) {
    return cKJAutoRefCount<cVXMemoryRecord>(new cVXMemoryRecord(std::move(bytes)));
}

inline cKJAutoRefCount<cVXMemoryRecord> RecordOfFile(const std::string& path) {
    return RecordOf(vx::testing::ReadFileBytes(path));
}

// A framework with a graphic system of the given screen type, whose registry knows this library's
// classes.
class Environment {
public:
    explicit Environment(cVXBufferColorType screen = {cVXBufferColorType::kColorTypeRGB565, 16})
        : mGraphics(mFramework, screen) {
        static const bool sRegistered = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXResourceCOMDirectorW32());
            return true;
        }();
        (void)sRegistered;
        mFramework.COM().RealInit();
    }

    vx::testing::FakeFrameWork& Framework() { return mFramework; }
    vx::testing::FakeGraphicSystem& Graphics() { return *mGraphics; }

private:
    vx::testing::FakeFrameWork mFramework;
    vx::testing::FakeGraphicSystem::Install mGraphics;
};

// The pixel of a buffer as 8-bit R, G, B, A through its own conversion.
inline std::array<int, 4> Channels(cIVXBuffer* buffer, int32_t x, int32_t y) {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    buffer->ConvertNativeValueToRGBA(buffer->GetPixel(x, y), r, g, b, a);
    return {r, g, b, a};
}

} // namespace vx::restypestest
