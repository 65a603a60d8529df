// Writes the seed packages of package_fuzz into the folder given as its argument, through the package
// segment itself, so that the fuzzer starts from what the project really writes: an empty package, the
// static and the compressed index kinds, compressed and stored records, a hole table and keys of key type 2.
// The project never writes a compressed-set entry that is not larger than its record's stored size, so
// the seed marked-not-larger.package is static-index.package with one byte range changed: the entry of
// (0x10, 1, 0), size 200, made an entry of (0x10, 1, 1), a 150-byte record stored as it is, size 100.
//
// Not part of the build; made once by hand against a build folder, for example:
//   c++ -std=c++20 -I. fuzz/package_seeds.cpp -o /tmp/package_seeds \
//     build/dev/resdb/libvx_resdb.a build/dev/files/libvx_files.a build/dev/text/libvx_text.a \
//     build/dev/system/libvx_system.a build/dev/framework/libvx_framework.a build/dev/shell/libvx_shell.a \
//     build/dev/host/libvx_host.a (inside -Wl,--start-group ... -Wl,--end-group) -lexpat -lz -llz4 -lSDL2
//   /tmp/package_seeds fuzz/seeds/package_fuzz

#include <cstdio>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Key = cVXPersistResourceKey;

// Repeating text that compresses well.
Bytes Text(size_t size, uint32_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>('a' + (i / 5 + seed) % 7);
    return bytes;
}

// Bytes that do not compress.
Bytes Noise(size_t size, uint32_t seed) {
    Bytes bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        byte = static_cast<uint8_t>(state);
    }
    return bytes;
}

struct Package {
    explicit Package(const std::string& path) : segment(new cVXDBSegmentPackedFile) {
        std::remove(path.c_str());
        segment->Init();
        segment->SetPath(cKJString(path.c_str()));
        ok = segment->Open(true, true);
    }
    void Write(const Key& key, const Bytes& bytes) {
        ok = ok && segment->WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    bool Close() { return ok && segment->Close(); }

    cKJAutoRefCount<cVXDBSegmentPackedFile> segment;
    bool ok = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    {
        Package empty(folder + "/empty.package");
        ok = empty.Close() && ok;
    }
    {
        // Fewer than 64 entries: the static index kind; text compresses, noise is stored as it is.
        Package small(folder + "/static-index.package");
        for (uint32_t i = 0; i < 6; ++i)
            small.Write(Key(0x10, 1, i), i % 2 == 0 ? Text(200 + i * 50, i) : Noise(120 + i * 30, i));
        ok = small.Close() && ok;
    }
    {
        // 64 entries or more: the compressed index kind, over several types and groups.
        Package large(folder + "/compressed-index.package");
        for (uint32_t i = 0; i < 80; ++i)
            large.Write(Key(0x20 + i % 3, i % 5, i), i % 3 == 0 ? Noise(40 + i, i) : Text(60 + i * 3, i));
        ok = large.Close() && ok;
    }
    {
        // Records rewritten after a flush leave holes, listed in the hole table.
        Package holes(folder + "/holes.package");
        holes.segment->SetHoleUseFlags(cIVXDBSegmentPackedFile::kHoleUseReuseHoles |
                                       cIVXDBSegmentPackedFile::kHoleUseDeferRelease);
        for (uint32_t i = 0; i < 10; ++i)
            holes.Write(Key(0x30, 2, i), Text(300, i));
        holes.ok = holes.ok && holes.segment->Flush();
        for (uint32_t i = 0; i < 10; i += 2)
            holes.Write(Key(0x30, 2, i), Noise(350, i));
        holes.ok = holes.ok && holes.segment->Flush();
        holes.segment->DeleteRecord(Key(0x30, 2, 9));
        ok = holes.Close() && ok;
    }
    {
        // Resource numbers in the keys make the package use key type 2.
        Package typed(folder + "/key-type-2.package");
        for (uint32_t i = 0; i < 5; ++i)
            typed.Write(Key(0x40, 3, i, 0x1000 + i), i % 2 == 0 ? Text(250, i) : Noise(90, i));
        ok = typed.Close() && ok;
    }
    return ok ? 0 : 1;
}
