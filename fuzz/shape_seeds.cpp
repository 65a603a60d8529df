// Writes the seed shape files of shape_fuzz into the folder given as its argument, through the container's
// own writer: every compression selector, palettes, hot spots, comments, user data, metal bins, merged
// levels, a cube map, the console variants and the chunked form.
//
// Not part of the build; made once by hand against a build folder, for example:
//   c++ -std=c++20 -I. fuzz/shape_seeds.cpp -o /tmp/shape_seeds -Wl,--start-group build/dev/*/libvx_*.a \
//     build/dev/*/*/libvx_*.a -Wl,--end-group -lpng -ljpeg -lexpat -lz -llz4 -lSDL2
//   /tmp/shape_seeds fuzz/seeds/shape_fuzz

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "imagelib/PixovShape.h"

namespace {

std::vector<uint8_t> Picture(int32_t w, int32_t h) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.size(); ++i) {
        p[i] = static_cast<uint8_t>(i % 4 == 0 ? 255 - i / 64 : i * 13 / 7);
    }
    return p;
}

GINFOX Frame(int32_t w, int32_t h, uint32_t selector, const char* name) {
    GINFOX info{};
    info.base.size = kGInfoExtendedSize;
    info.base.signature = kShapeSignature;
    info.base.width = w;
    info.base.height = h;
    info.base.bitsPerPixel = 32;
    info.base.sourceDepth = 32;
    info.base.alphaBits = 8;
    info.base.redBits = info.base.greenBits = info.base.blueBits = 8;
    info.base.compression = selector;
    info.base.quality = 80;
    std::snprintf(info.base.name, sizeof(info.base.name), "%s", name);
    return info;
}

bool Save(const std::string& path, ShapeList* list, int32_t variant, int32_t container) {
    cKJAutoRefCount<cKJFile> file(new cKJFile(path.c_str()));
    if (!file->Open(cIVXFile::kAccessWrite, cIVXFile::kCreateAlways, cIVXFile::kShareRead)) {
        return false;
    }
    const bool ok = SHPWWriteShapeFile(file, list, variant, container, 1, kShapeSignature, 15, 15, 15, 0, 15) == 1;
    file->Close();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shape_seeds folder\n");
        return 2;
    }
    const std::string folder = argv[1];
    int failures = 0;
    // One shape per selector, with hot spots, a comment and user data.
    for (uint32_t selector : {0u, 2u, 3u, 4u, 5u}) {
        ShapeList* list = SHPWNewShapeList(1);
        GINFOX info = Frame(24, 16, selector, "pic");
        info.base.hotSpotCount = 2;
        info.base.hotSpots[1][0] = 5;
        std::snprintf(info.base.comment, sizeof(info.base.comment), "seed");
        info.userDataLength = 30;
        const std::vector<uint8_t> pixels = Picture(24, 16);
        SHPWAddShape(list, &info.base, pixels.data(), 24 * 4, 0, 2, 0);
        failures += Save(folder + "/selector" + std::to_string(selector) + ".fsh", list, 2, 0) ? 0 : 1;
        SHPWFreeShapes(list);
    }
    // Palette, merged levels and a metal bin.
    {
        ShapeList* list = SHPWNewShapeList(3);
        GINFOX info = Frame(16, 16, 0, "tree");
        info.base.bitsPerPixel = 8;
        info.base.sourceDepth = 8;
        info.base.colorCount = 16;
        info.base.formatFlags = 0x200000;
        for (int i = 0; i < 16; ++i) {
            info.base.palette[i][0] = 255;
            info.base.palette[i][1] = static_cast<uint8_t>(i * 16);
        }
        std::vector<uint8_t> indices(256);
        for (size_t i = 0; i < indices.size(); ++i) {
            indices[i] = static_cast<uint8_t>(i % 16);
        }
        SHPWAddShape(list, &info.base, indices.data(), 16, 0, 2, 0);
        info.base.width = info.base.height = 8;
        std::snprintf(info.base.name, sizeof(info.base.name), "tree_mm01");
        SHPWAddShape(list, &info.base, indices.data(), 8, 1, 2, 0);
        info.base.width = info.base.height = 4;
        std::snprintf(info.base.name, sizeof(info.base.name), "tree_mm02");
        SHPWAddShape(list, &info.base, indices.data(), 4, 2, 2, 0);
        failures += Save(folder + "/levels.fsh", list, 2, 0) ? 0 : 1;
        SHPWFreeShapes(list);
    }
    // A cube map of two levels.
    {
        ShapeList* list = SHPWNewShapeList(2);
        GINFOX info = Frame(8, 48, 0, "cube");
        info.base.formatFlags = 0x40000;
        const std::vector<uint8_t> pixels = Picture(8, 48);
        SHPWAddShape(list, &info.base, pixels.data(), 32, 0, 2, 0);
        info.base.width = 4;
        info.base.height = 24;
        std::snprintf(info.base.name, sizeof(info.base.name), "cube_mm01");
        SHPWAddShape(list, &info.base, pixels.data(), 16, 1, 2, 0);
        failures += Save(folder + "/cube.fsh", list, 2, 0) ? 0 : 1;
        SHPWFreeShapes(list);
    }
    // Console variants with their orders, and the chunked form.
    for (int32_t variant : {5, 6, 8}) {
        ShapeList* list = SHPWNewShapeList(1);
        GINFOX info = Frame(64, 64, variant == 5 ? 3 : 0, "console");
        info.base.formatFlags = 0x2000;
        const std::vector<uint8_t> pixels = Picture(64, 64);
        SHPWAddShape(list, &info.base, pixels.data(), 64 * 4, 0, variant, 0);
        failures += Save(folder + "/variant" + std::to_string(variant) + ".fsh", list, variant, 0) ? 0 : 1;
        SHPWFreeShapes(list);
    }
    {
        ShapeList* list = SHPWNewShapeList(2);
        const std::vector<uint8_t> pixels = Picture(8, 8);
        for (int i = 0; i < 2; ++i) {
            GINFOX info = Frame(8, 8, 0, "chunk");
            SHPWAddShape(list, &info.base, pixels.data(), 32, i, 2, 0);
        }
        failures += Save(folder + "/chunked.fsh", list, 2, 1) ? 0 : 1;
        SHPWFreeShapes(list);
    }
    return failures == 0 ? 0 : 1;
}
