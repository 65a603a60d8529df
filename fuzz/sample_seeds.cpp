// Writes the seeds of the package-record fuzz targets from the records of a sample game installation:
// every record of every package under the folders given, stored under fuzz/seeds/<target>/ by its type
// (with the selector byte a target reads first, where it has one), at most `kPerType` records a type;
// and, since the installation holds no projects, one project record of each kind the project factory
// makes, as it writes them (XML) and in the binary form of a set.
//
// Not part of the build; made once by hand against the fuzz build's libraries (see fuzz/README.md):
//   build/fuzz/family/common/tools/vx_sample_game /tmp/sample/Game --documents /tmp/sample/Documents \
//     --registry-domain SampleSeeds
//   clang++ -std=c++20 -I. -fsanitize=address,undefined fuzz/sample_seeds.cpp -o /tmp/sample_seeds \
//     -Wl,--start-group build/fuzz/resdb/libvx_resdb.a build/fuzz/files/libvx_files.a ... -Wl,--end-group -lz
//   /tmp/sample_seeds fuzz/seeds /tmp/sample/Game /tmp/sample/Documents

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/projects/JQProject.h"
#include "app/projects/JQProjectFactory.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "files/VXStream.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPropertySetResource.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXPropertySetSerializer.h"

namespace {

struct tTarget {
    const char* name;
    // The byte written before the record, or -1 for none.
    int selector;
};

// The record types the targets read, with the selector byte that picks each.
const std::map<uint32_t, tTarget>& Targets() {
    static const std::map<uint32_t, tTarget> kTargets = {
        {0x25232B11, {"sgobjectgraph_fuzz", -1}},
        {0xE519C933, {"sgobjectgraph_fuzz", -1}},
        {0xFC6EB1F7, {"sgobjectgraph_fuzz", -1}},
        {0x7BA3838C, {"sgobjectgraph_fuzz", -1}},
        {0xC9C81B9B, {"sgobjectgraph_fuzz", -1}},
        {0xC9C81BA3, {"sgobjectgraph_fuzz", -1}},
        {0xC9C81BA9, {"sgobjectgraph_fuzz", -1}},
        {0xC9C81BAD, {"sgobjectgraph_fuzz", -1}},
        {0xAC4F8687, {"geometrydata_fuzz", -1}},
        {0x1C4A276C, {"imagedata_fuzz", -1}},
        {0x49596978, {"materialdef_fuzz", -1}},
        // The nine skin entry kinds, in the order of skinentry_fuzz's table.
        {0xEBCF3E27, {"skinentry_fuzz", 0}},
        {0x4C158081, {"skinentry_fuzz", 1}},
        {0x8C1580B5, {"skinentry_fuzz", 2}},
        {0x2C1FD8A1, {"skinentry_fuzz", 3}},
        {0x0C1FE246, {"skinentry_fuzz", 4}},
        {0x6C93B566, {"skinentry_fuzz", 5}},
        {0x8C93BF6C, {"skinentry_fuzz", 6}},
        {0x8C93E35C, {"skinentry_fuzz", 7}},
        {0x0C93E3DE, {"skinentry_fuzz", 8}},
        {0x6C4F359D, {"bininfo_fuzz", 0}},
        {0x0C560F39, {"bininfo_fuzz", 1}},
        {0xAC598EAC, {"outfit_fuzz", -1}},
        {0xCCCEF852, {"facialdata_fuzz", -1}},
        // The seven project kinds, in the order of project_fuzz's table.
        {0xECA3A0A8, {"project_fuzz", 0}},
        {0x6CC631BF, {"project_fuzz", 1}},
        {0x6CC603F8, {"project_fuzz", 2}},
        {0x6D1BA05D, {"project_fuzz", 3}},
        {0xECC6313D, {"project_fuzz", 4}},
        {0x8CC631E2, {"project_fuzz", 5}},
        {0xACC63204, {"project_fuzz", 6}},
    };
    return kTargets;
}

constexpr int kPerType = 6;
// Larger records would slow every run; the fuzzer grows inputs itself.
constexpr uint32_t kMaxSeedBytes = 64 * 1024;

void Dump(const std::string& seeds, const std::filesystem::path& package, std::map<uint32_t, int>& counts) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile());
    segment->Init();
    segment->SetPath(cKJString(package.c_str()));
    if (!segment->Open(true, false)) {
        std::fprintf(stderr, "cannot open %s\n", package.c_str());
        return;
    }
    cVXPersistResourceKeyList keys;
    segment->GetResourceKeyList(&keys, nullptr);
    for (const cVXPersistResourceKey& key : keys) {
        const auto target = Targets().find(key.type);
        if (target == Targets().end() || counts[key.type] >= kPerType) {
            continue;
        }
        uint32_t size = 0;
        const uint32_t total = segment->ReadRecord(key, nullptr, size);
        if (total == 0xFFFFFFFF || total > kMaxSeedBytes) {
            continue;
        }
        std::vector<uint8_t> bytes(total);
        size = total;
        if (total != 0 && segment->ReadRecord(key, bytes.data(), size) != total) {
            continue;
        }
        const std::filesystem::path folder = std::filesystem::path(seeds) / target->second.name;
        std::filesystem::create_directories(folder);
        char name[96];
        std::snprintf(name, sizeof name, "sample_%08X_%08X_%08X", key.type, key.group, key.instance);
        FILE* file = std::fopen((folder / name).c_str(), "wb");
        if (file == nullptr) {
            continue;
        }
        if (target->second.selector >= 0) {
            std::fputc(target->second.selector, file);
        }
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        ++counts[key.type];
    }
    segment->Close();
    segment->Shutdown();
}

// One project of each kind, named, written by the project factory into a package and read back.
void WriteProjects(const std::string& seeds) {
    const std::string path = "/tmp/sample_seeds_projects.package";
    std::remove(path.c_str());
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile());
    segment->Init();
    segment->SetPath(cKJString(path.c_str()));
    if (!segment->Open(true, true)) {
        return;
    }
    cKJAutoRefCount<nPendra::cJQProjectFactory> factory(new nPendra::cJQProjectFactory());
    for (const auto& [type, target] : Targets()) {
        if (std::string(target.name) != "project_fuzz") {
            continue;
        }
        cKJAutoRefCount<nPendra::cIJQProject> project;
        if (!factory->CreateInstance(type, nPendra::cIJQProject::kIID, project.AsPPVoidParam(), 0, nullptr)) {
            continue;
        }
        project->SetName("Sample project");
        project->SetToolTipText("A project of the sample");
        const cVXPersistResourceKey key(type, 0x7E5CF001, 1);
        cIVXPersistDBRecord* record = nullptr;
        if (!segment->CreateNewRecord(key, &record)) {
            continue;
        }
        const bool written = factory->Write(project, record);
        written ? segment->CloseRecord(record) : segment->AbortRecord(record);
        record->Release();
        uint32_t size = 0;
        const uint32_t total = written ? segment->ReadRecord(key, nullptr, size) : 0xFFFFFFFF;
        if (total == 0xFFFFFFFF) {
            continue;
        }
        std::vector<uint8_t> bytes(total);
        size = total;
        segment->ReadRecord(key, bytes.data(), size);
        const std::filesystem::path folder = std::filesystem::path(seeds) / target.name;
        std::filesystem::create_directories(folder);
        char name[64];
        std::snprintf(name, sizeof name, "sample_%08X", type);
        if (FILE* file = std::fopen((folder / name).c_str(), "wb")) {
            std::fputc(target.selector, file);
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        // The same properties in the binary form of a set, which the factory reads as well.
        cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
        cKJAutoRefCount<cIVXPropertySetString> set;
        cKJAutoRefCount<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>> serializer;
        resource->QueryInterface(cIVXPropertySetString::kIID, set.AsPPVoidParam());
        resource->QueryInterface(cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>::kIID,
                                 serializer.AsPPVoidParam());
        project->FillProperties(*set);
        const cVXPersistResourceKey binaryKey(type, 0x7E5CF001, 2);
        cIVXPersistDBRecord* binaryRecord = nullptr;
        if (!segment->CreateNewRecord(binaryKey, &binaryRecord)) {
            continue;
        }
        cKJAutoRefCount<cIVXOStream> stream;
        binaryRecord->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam());
        const bool binaryWritten = stream != nullptr && serializer->Write(*stream, *set, true);
        binaryWritten ? segment->CloseRecord(binaryRecord) : segment->AbortRecord(binaryRecord);
        binaryRecord->Release();
        size = 0;
        const uint32_t binaryTotal =
            binaryWritten ? segment->ReadRecord(binaryKey, nullptr, size) : 0xFFFFFFFF;
        if (binaryTotal == 0xFFFFFFFF) {
            continue;
        }
        std::vector<uint8_t> binary(binaryTotal);
        size = binaryTotal;
        segment->ReadRecord(binaryKey, binary.data(), size);
        std::snprintf(name, sizeof name, "sample_%08X_binary", type);
        if (FILE* file = std::fopen((folder / name).c_str(), "wb")) {
            std::fputc(target.selector, file);
            std::fwrite(binary.data(), 1, binary.size(), file);
            std::fclose(file);
        }
    }
    segment->Close();
    segment->Shutdown();
    std::remove(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sample_seeds SEEDS_FOLDER INSTALLATION_FOLDER...\n");
        return 2;
    }
    std::map<uint32_t, int> counts;
    for (int i = 2; i < argc; ++i) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i])) {
            if (entry.is_regular_file() && entry.path().extension() == ".package") {
                Dump(argv[1], entry.path(), counts);
            }
        }
    }
    // The project factory writes the XML form through the component object's XML writer.
    KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
    KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
    vx::testing::FakeFrameWork framework;
    framework.COM().RealInit();
    WriteProjects(argv[1]);
    for (const auto& [type, count] : counts) {
        std::printf("%08X: %d\n", type, count);
    }
    return 0;
}
