// The preview edition's user data, as the preview edition of the editor leaves it: two saved projects with
// their exported images, and one saved character. The preview utility merges its "Projects" and
// "SavedKivos" into the game's user data, where the full editor and the game read them.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/internal/QVSampleRecords.h"
#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResource.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertySetSerializer.h"

namespace nQVSampleGame {

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

// The editor's project store: record files named from the key in its default group, with one extension
// per project kind, and a folder per project holding its exported images.
constexpr uint32_t kProjectGroup = 0x6CA3A629;
constexpr uint32_t kClothingProjectType = 0x6CC631BF;
constexpr uint32_t kEyeColorProjectType = 0x6D1BA05D;

struct tProject {
    uint32_t type;
    const char* extension;
    uint32_t instance;
    const char* name;
    const char* toolTip;
    int32_t modified;
    Key templateKey;
    // The kind's own numbers, after the template key.
    std::vector<std::pair<const char*, uint32_t>> numbers;
    // The exported images: file name and side.
    std::vector<std::pair<const char*, int>> images;
};

std::vector<tProject> Projects() {
    return {
        {kClothingProjectType,
         "sknprj",
         kPreviewClothingProject,
         "Preview Tee",
         "A tee made with the preview",
         1136073600,
         Key(kSkinResourceType, kCharacterGroup, 16),
         {{"category", 0x001}, {"outfit", 4}, {"gender", 1}, {"age", 8}},
         {{"top~stdMatBaseTextureName.bmp", 64}, {"top~stdMatBaseTextureName_alpha.bmp", 64}}},
        {kEyeColorProjectType,
         "eyeclr",
         kPreviewEyeColorProject,
         "Preview Eyes",
         "Eyes made with the preview",
         1136160000,
         Key(kTextureOverlayResourceType, kCharacterGroup, 22),
         {},
         {{"stdMatBaseTextureName.bmp", 64}, {"stdMatBaseTextureName_alpha.bmp", 64}, {"swatch.bmp", 32}}},
    };
}

void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A square 24-bit BMP, rows bottom up, as the editor exports a texture: a gradient seeded by `seed`, grey
// for an alpha file.
bool WriteBitmap(const std::string& path, int side, uint32_t seed, bool grey) {
    const uint32_t rowBytes = (static_cast<uint32_t>(side) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(side);
    std::vector<uint8_t> bytes = {'B', 'M'};
    PutLittleEndian(bytes, 54 + pixelBytes, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 54, 4);
    PutLittleEndian(bytes, 40, 4);
    PutLittleEndian(bytes, static_cast<uint32_t>(side), 4);
    PutLittleEndian(bytes, static_cast<uint32_t>(side), 4);
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, 24, 2);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, pixelBytes, 4);
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 0, 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t blue = static_cast<uint8_t>(seed + x * 4);
            bytes.push_back(blue);
            bytes.push_back(grey ? blue : static_cast<uint8_t>(seed * 3 + y * 4));
            bytes.push_back(grey ? blue : static_cast<uint8_t>(seed * 7 + (x + y) * 2));
        }
        bytes.resize(bytes.size() + rowBytes - static_cast<uint32_t>(side) * 3, 0);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// The project's record as the editor's project factory writes it: the XML form of its property set.
bool WriteRecord(cIVXPersistDBSegment* store, const tProject& project) {
    cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
    cKJAutoRefCount<cIVXPropertySetString> set;
    cKJAutoRefCount<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>> serializer;
    resource->QueryInterface(cIVXPropertySetString::kIID, set.AsPPVoidParam());
    resource->QueryInterface(cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>::kIID,
                             serializer.AsPPVoidParam());
    if (set == nullptr || serializer == nullptr) {
        return false;
    }
    using tKey = ibasic_string<char>;
    set->SetValue(tKey("name"), AnyString(project.name));
    set->SetValue(tKey("tooltip"), AnyString(project.toolTip));
    // Signed seconds with their sign word.
    set->SetValue(tKey("timelow"), AnyUint32(static_cast<uint32_t>(project.modified)));
    set->SetValue(tKey("timehigh"), AnyUint32(static_cast<uint32_t>(project.modified >> 31)));
    set->SetValue(tKey("projecttype"), AnyUint32(project.type));
    set->SetValue(tKey("templaterestypeid"), AnyUint32(project.templateKey.type));
    set->SetValue(tKey("templategroupid"), AnyUint32(project.templateKey.group));
    set->SetValue(tKey("templateid"), AnyUint32(project.templateKey.instance));
    for (const auto& [name, value] : project.numbers) {
        set->SetValue(tKey(name), AnyUint32(value));
    }
    cIVXPersistDBRecord* record = nullptr;
    if (!store->CreateNewRecord(Key(project.type, kProjectGroup, project.instance), &record) ||
        record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXOStream> stream;
    const bool written = record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam()) &&
                         serializer->Write(*stream, *set, false);
    stream = nullptr;
    const bool closed = written ? store->CloseRecord(record) : store->AbortRecord(record);
    record->Release();
    return written && closed;
}

} // namespace

bool WritePreviewEdition(const tLayout& layout) {
    std::error_code error;
    std::filesystem::remove_all(layout.previewUserDataDir, error);
    const std::string projects = layout.previewUserDataDir + "Projects/";
    std::filesystem::create_directories(projects, error);
    if (error) {
        return false;
    }
    cKJAutoRefCount<cVXDBSegmentDirectoryFiles> store(new cVXDBSegmentDirectoryFiles());
    for (const tProject& project : Projects()) {
        store->AddExtensionAssociation(project.type, cKJString(project.extension));
    }
    bool written = store->Init();
    store->SetDefaultGroupId(kProjectGroup);
    written = written && store->SetPath(cKJString(projects)) && store->Open(true, true);
    uint32_t seed = 0;
    for (const tProject& project : Projects()) {
        written = written && WriteRecord(store->AsIDBSegment(), project);
        const std::string folder = projects + project.name + "/";
        std::filesystem::create_directories(folder, error);
        written = written && !error;
        for (const auto& [file, side] : project.images) {
            const bool alpha = std::string(file).find("_alpha.") != std::string::npos;
            written = written && WriteBitmap(folder + file, side, seed += 40, alpha);
        }
    }
    store->Shutdown();
    return written && nSampleRecords::WriteSavedKivo(layout.previewUserDataDir + kPreviewKivoPackage,
                                                     kPreviewKivoGroup, true);
}

} // namespace nQVSampleGame
