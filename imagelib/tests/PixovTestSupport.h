/*
 * Gives the image tests throwaway folders, whole-file byte access, shell tools and short wrappers
 * round the PIXOV codec calls. A missing tool or a file that cannot be opened throws, while a
 * codec's refusal comes back as nullopt or false, so tests can tell a broken setup from a rejected
 * image. DecodeFile and EncodeFile open the file, select the codec, then open, transfer and close
 * in that order. Pixel buffers have no padding between rows and hold either palette indices or A,
 * R, G, B bytes, which Decoded::RGBA turns into the order ImageMagick writes.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"

// Files, tools and fixtures shared by the image library's tests.
namespace vx::pixovtest {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pixovXXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name only
        // after this call.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        mPath = pattern;
    }
    ~TempFolder() {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    // A copy would delete the folder while the other object still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (mPath / name).string(); }
    const std::filesystem::path& Root() const { return mPath; }

private:
    std::filesystem::path mPath;
};

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// An empty file gives an empty vector; only a file that cannot be opened throws.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A framework file opened on the path for the test's lifetime.
class OpenFile {
public:
    OpenFile(const std::string& path, int32_t access) : mFile(new cKJFile(path.c_str())) {
        // Write access always starts from an empty file, so an earlier file on the path is lost
        // even if the codec then refuses the frame.
        const int32_t creation =
            (access & cIVXFile::kAccessWrite) != 0 ? cIVXFile::kCreateAlways : cIVXFile::kOpenExisting;
        if (!mFile->Open(access, creation, cIVXFile::kShareRead)) {
            throw std::runtime_error("cannot open " + path);
        }
    }
    ~OpenFile() { mFile->Close(); }
    // The pointer is borrowed and must not be used after this object is gone, since the destructor
    // closes the file.
    operator cIVXFile*() const { return mFile; }
    cIVXFile* operator->() const { return mFile; }

private:
    cKJAutoRefCount<cKJFile> mFile;
};

struct CommandResult {
    // Stays -1 when the command could not be started. Otherwise it is the wait status from pclose,
    // not the plain exit code, so only a comparison with zero is meaningful.
    int status = -1;
    std::string output;
};

// Runs a shell command and collects its standard output.
inline CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> chunk;
    size_t got = 0;
    // Reads to the end before pclose, so a command with much output is not cut off. Error text is
    // included only if the command redirects it.
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        result.output.append(chunk.data(), got);
    }
    // Waits for the command to finish, so files it wrote can be read afterwards.
    result.status = pclose(pipe);
    return result;
}

// The tools the tests compare against must be there: a missing one fails the test.
inline std::string Tool(const std::string& name) {
    // The name goes to the shell unquoted and must be a single plain word or path.
    const CommandResult found = RunCommand("command -v " + name);
    if (found.status != 0 || found.output.empty()) {
        throw std::runtime_error("the test needs " + name + " (see scripts/packages.txt)");
    }
    return name;
}

// ImageMagick's decoding of a file as 8-bit R, G, B, A bytes, rows top first.
inline std::vector<uint8_t> MagickRGBA(const std::string& path) {
    // Do not call this on a file whose own .rgba companion is still needed: the companion would be
    // overwritten and then deleted.
    const std::string tmp = path + ".rgba";
    const CommandResult done =
        RunCommand(Tool("convert-im6.q16") + " '" + path + "' -depth 8 rgba:'" + tmp + "' 2>&1");
    if (done.status != 0) {
        throw std::runtime_error("ImageMagick cannot read " + path + ": " + done.output);
    }
    std::vector<uint8_t> bytes = ReadFileBytes(tmp);
    std::remove(tmp.c_str());
    return bytes;
}

// Overwrites bytes that must already exist, as the vector is not grown. Higher bits are dropped:
// 70000 would be stored as 4464.
inline void PutLE16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A bottom-up 24-bit BMP with a 40-byte header whose pixel (x, y) is blue x*40, green y*40, red 200.
inline std::vector<uint8_t> MakeBmp24(int32_t width, int32_t height) {
    // BMP rows are padded to a multiple of four bytes: three pixels take 9 bytes and occupy 12.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> out(54 + rowBytes * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLE32(out, 2, static_cast<uint32_t>(out.size()));
    PutLE32(out, 10, 54);
    PutLE32(out, 14, 40);
    PutLE32(out, 18, static_cast<uint32_t>(width));
    PutLE32(out, 22, static_cast<uint32_t>(height));
    PutLE16(out, 26, 1);
    PutLE16(out, 28, 24);
    for (int32_t y = 0; y < height; ++y) {
        // A positive height means the bottom row is stored first, so y = 0 goes to the end of the
        // file.
        uint8_t* row = out.data() + 54 + rowBytes * (height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            // Wraps from x = 7 on: 280 is stored as 24.
            row[x * 3] = static_cast<uint8_t>(x * 40);
            row[x * 3 + 1] = static_cast<uint8_t>(y * 40);
            row[x * 3 + 2] = 200;
        }
    }
    return out;
}

} // namespace vx::pixovtest

#include <memory>
#include <optional>

#include "imagelib/Pixov.h"

namespace vx::pixovtest {

// A frame decoded through one codec of the table.
struct Decoded {
    GINFO info;
    std::vector<uint8_t> pixels; // as the codec delivered them
    // The pixels as R, G, B, A bytes, palette looked up for 8-bit frames.
    std::vector<uint8_t> RGBA() const {
        std::vector<uint8_t> out;
        const size_t count = static_cast<size_t>(info.width) * info.height;
        out.reserve(count * 4);
        for (size_t i = 0; i < count; ++i) {
            // Palette entries and 32-bit pixels share the order A, R, G, B, so one reordering
            // serves both. Any depth other than 8 is read as four bytes a pixel.
            const uint8_t* p = info.bitsPerPixel == 8 ? info.palette[pixels[i]] : &pixels[i * 4];
            out.insert(out.end(), {p[1], p[2], p[3], p[0]});
        }
        return out;
    }
};

// The pixel buffer starts out holding `fill` in every byte.
inline std::optional<Decoded> DecodeWith(int32_t codec, cIVXFile* file, uint8_t fill = 0) {
    // The codec is chosen by this separate call, so it has to come before the open.
    PIXOV_set(codec);
    GINSTANCE* instance = nullptr;
    if (PIXOV_open(&instance, file, nullptr, 1) == 0) {
        return std::nullopt;
    }
    GINFO* info = PIXOV_info(instance, 0);
    if (info == nullptr) {
        PIXOV_close(instance);
        return std::nullopt;
    }
    Decoded decoded;
    decoded.info = *info;
    // The record belongs to the caller and is freed once its contents have been copied.
    gfree(info);
    const uint32_t bytes = decoded.info.bitsPerPixel / 8;
    // Bytes the codec never writes keep the fill value, so decoding with two different fills can
    // reveal them.
    decoded.pixels.assign(static_cast<size_t>(decoded.info.width) * decoded.info.height * bytes, fill);
    const bool read = PIXOV_read(instance, &decoded.info, decoded.pixels.data(),
                                 decoded.info.width * static_cast<int32_t>(bytes)) == 1;
    // Closes before the result is looked at, so a failed read does not leak the instance.
    PIXOV_close(instance);
    if (!read) {
        return std::nullopt;
    }
    return decoded;
}

inline std::optional<Decoded> DecodeFile(int32_t codec, const std::string& path, uint8_t fill = 0) {
    OpenFile file(path, cIVXFile::kAccessRead);
    return DecodeWith(codec, file, fill);
}

// Writes one frame through a codec; true when every entry succeeded.
inline bool EncodeFile(int32_t codec, const std::string& path, GINFO& info,
                       const std::vector<uint8_t>& pixels) {
    OpenFile file(path, cIVXFile::kAccessWrite);
    PIXOV_set(codec);
    GINSTANCE* instance = nullptr;
    if (PIXOV_wopen(&instance, file, nullptr, 1) == 0) {
        return false;
    }
    const int32_t pitch = info.width * static_cast<int32_t>(info.bitsPerPixel / 8);
    const bool written = PIXOV_write(instance, &info, pixels.data(), pitch) == 1;
    // PIXOV_wclose stands first so that it runs even after a failed write; the other way round, &&
    // would skip it.
    return PIXOV_wclose(instance) == 1 && written;
}

// A zeroed frame record for writing.
inline GINFO MakeRecord(int32_t width, int32_t height, uint32_t bitsPerPixel) {
    GINFO info{};
    info.size = kGInfoSize;
    info.version = kPixovVersion;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = bitsPerPixel;
    // Alpha bits stay zero from the initialisation, so a caller that wants alpha written must set
    // them.
    info.sourceDepth = bitsPerPixel == 32 ? 24 : 8;
    info.redBits = info.greenBits = info.blueBits = 8;
    info.quality = 100;
    return info;
}

// Pixels in alpha, red, green, blue order with a pattern that exercises every channel.
inline std::vector<uint8_t> PatternARGB(int32_t width, int32_t height, bool withAlpha) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            out.push_back(withAlpha ? static_cast<uint8_t>((x * 37 + y * 11) & 0xFF) : 255);
            // Runs from 0 in the first column to 255 in the last; five columns give 0, 63, 127,
            // 191, 255. The max avoids dividing by zero when there is a single column.
            out.push_back(static_cast<uint8_t>(x * 255 / std::max(1, width - 1)));
            out.push_back(static_cast<uint8_t>(y * 255 / std::max(1, height - 1)));
            out.push_back(static_cast<uint8_t>((x + y) * 20));
        }
    }
    return out;
}

inline int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) {
        // Two bytes differ by 255 at most, so 256 exceeds any tolerance a byte comparison could
        // need.
        return 256;
    }
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    }
    return worst;
}

} // namespace vx::pixovtest
