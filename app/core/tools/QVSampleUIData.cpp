/*
 * Puts the sample game's interface data on disk: a folder of fonts with their style file, then one
 * package of texts and images. Control runs from the function at the end through the font step to
 * the package step, and a failure travels back as false. Contents come from tables in the headers
 * and from ScreenPictures; the helpers build each string-set or BMP record whole in memory before
 * the package gets it. Folder and file names are joined without a separator, so the folder strings
 * must already end in a slash.
 */
#include "app/core/tools/QVSampleUIData.h"
#include "app/core/tools/QVSampleScreenData.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"

namespace nQVSampleGame {
namespace {

using namespace nUIData;
using tBytes = std::vector<uint8_t>;

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // An empty file counts as a failure, so a zero-length font stops the set-up. The assign above
    // replaces what an earlier call left, which lets WriteFonts reuse one buffer.
    return !file.bad() && !bytes.empty();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it also flushes, so
    // a write that fails only then still gives false.
    return std::fclose(file) == 0 && written;
}

bool WriteFonts(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return false;
    }
    std::string bytes;
    for (const char* name : kDejaVuFonts) {
        if (!ReadFile(std::string(kDebianFontFolder) + name, bytes) || !WriteFile(folder + name, bytes)) {
            return false;
        }
    }
    if (!ReadFile(std::string(VX_SAMPLE_UI_DATA_DIR) + kPasswordFontFile, bytes) ||
        !WriteFile(folder + kPasswordFontFile, bytes)) {
        return false;
    }
    std::string styles = "[Font Styles]\r\n";
    for (const tFontStyle& style : kFontStyles) {
        styles += std::string(style.name) + "=" + style.styleLine + "\r\n";
    }
    return WriteFile(folder + kFontStyleFile, styles);
}

void Put16(tBytes& bytes, uint16_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// Low half first, and low byte first within it: 54 becomes 36 00 00 00 in hexadecimal.
void Put32(tBytes& bytes, uint32_t value) {
    Put16(bytes, uint16_t(value));
    Put16(bytes, uint16_t(value >> 16));
}

// One string set in the strings-only form: a 64-byte name field, 0xFFFF, the count, then each string
// ending in a zero byte. String numbers start at 1; a number no one reads holds an empty string.
tBytes StringSetRecord(const std::map<uint16_t, std::string>& strings) {
    tBytes bytes(64, 0);
    // The map is sorted, so its last key is the highest number. A set holding only number 22,
    // "Morphery", gets the count 22, then 21 lone zero bytes and the text: 64 + 4 + 21 + 9 = 98
    // bytes.
    const uint16_t count = strings.empty() ? 0 : strings.rbegin()->first;
    Put16(bytes, 0xFFFF);
    Put16(bytes, count);
    for (uint16_t number = 1; number <= count; ++number) {
        const auto found = strings.find(number);
        if (found != strings.end()) {
            bytes.insert(bytes.end(), found->second.begin(), found->second.end());
        }
        bytes.push_back(0);
    }
    return bytes;
}

// A bottom-up 24-bit BMP: the fill inside a one-pixel border.
tBytes BitmapFile(const tImage& image) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes (15 +
    // 3) & ~3 = 16, while a width of 32 needs 96 and takes no padding.
    const uint32_t rowSize = (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint32_t pixelSize = rowSize * image.height;
    tBytes bytes = {'B', 'M'};
    Put32(bytes, 54 + pixelSize);
    Put32(bytes, 0);
    Put32(bytes, 54);
    Put32(bytes, 40);
    Put32(bytes, image.width);
    Put32(bytes, image.height);
    Put16(bytes, 1);
    Put16(bytes, 24);
    Put32(bytes, 0);
    Put32(bytes, pixelSize);
    Put32(bytes, 2835);
    Put32(bytes, 2835);
    Put32(bytes, 0);
    Put32(bytes, 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const bool edge = x == 0 || y == 0 || x + 1 == image.width || y + 1 == image.height;
            const uint8_t* color = edge ? image.border : image.fill;
            // BMP pixels are stored blue, green, red, the reverse of the tables' order.
            bytes.insert(bytes.end(), {color[2], color[1], color[0]});
        }
        bytes.resize(bytes.size() + rowSize - uint32_t(image.width) * 3, 0);
    }
    return bytes;
}

bool WriteTextPackage(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // A package already there would be added to, not replaced.
    ::unlink(path.c_str());
    // A record holds a whole set, so the texts of both tables are gathered by group and set first.
    // Where both give the same number, the screen text replaces the other.
    std::map<std::pair<uint32_t, uint16_t>, std::map<uint16_t, std::string>> sets;
    for (const tText& text : kTexts) {
        sets[{text.group, text.set}][text.index] = text.text;
    }
    for (const tText& text : kScreenTexts) {
        sets[{text.group, text.set}][text.index] = text.text;
    }
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    bool written =
        !error && package->Init() && package->SetPath(cKJString(path)) && package->Open(true, true);
    for (const auto& [key, strings] : sets) {
        const tBytes bytes = StringSetRecord(strings);
        // After a first failure the && skips the remaining writes, though the loops run on.
        written =
            written && package->WriteRecord(cVXPersistResourceKey(kStringTableType, key.first, key.second),
                                            bytes.data(), uint32_t(bytes.size()));
    }
    for (const tImage& image : kImages) {
        const tBytes bytes = BitmapFile(image);
        written =
            written && package->WriteRecord(cVXPersistResourceKey(kImageType, kImageGroup, image.instance),
                                            bytes.data(), uint32_t(bytes.size()));
    }
    for (const tScreenPicture& picture : ScreenPictures()) {
        written =
            written && package->WriteRecord(cVXPersistResourceKey(kImageType, kImageGroup, picture.instance),
                                            picture.bitmap.data(), uint32_t(picture.bitmap.size()));
    }
    // Close is called before the flag is tested, so it runs after a failed write too, and its own
    // failure counts.
    written = package->Close() && written;
    package->Shutdown();
    return written;
}

} // namespace

bool WriteUIData(const tLayout& layout) {
    return WriteFonts(layout.gameDataDir + kFontFolder) &&
           WriteTextPackage(layout.gameDataDir + kUITextPackage);
}

} // namespace nQVSampleGame
