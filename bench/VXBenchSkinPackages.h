#pragma once

// Shared by the skin benchmarks: packages of skin entries written through the entry factory into a
// temporary folder, then opened again for reading, and the records' bytes as the expat peers parse them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/skins/QVSkinEntryFactory.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "text/KJString.h"

namespace vx::bench {

// The packages live in the temporary folder, outside any user-data folder.
class SkinBenchPersistSystem : public cQVPersistSystem {
public:
    bool IsDataSegmentWritable(cIVXPersistDBSegment&) override { return true; }
};

struct tSkinPackage {
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment;
    std::vector<cVXPersistResourceKey> entries;
    std::vector<cVXPersistResourceKey> keyLists;
    uintmax_t fileSize = 0;
};

inline cKJAutoRefCount<cVXDBSegmentPackedFile> OpenSkinPackage(const std::string& path, bool forWriting) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile());
    cIVXPersistDBSegment* db = segment->AsIVXPersistDBSegment();
    if (!db->Init() || !db->SetPath(cKJString(path.c_str())) || !db->Open(true, forWriting)) {
        return nullptr;
    }
    return segment;
}

// Writes `count` skins made by `make` (instances 0x1000 on, in `group`) through `factory` into the package
// at `path`, in the XML form when `asText`; then forgets the written resources, opens the package again
// for reading and registers it. False when any step failed.
inline bool MakeSkinPackage(cQVPersistSystem& system, nQVMKRCore::cQVSkinEntryFactory& factory, const std::string& path,
                            uint32_t group, bool asText, uint32_t count,
                            const std::function<cKJAutoRefCount<nQVMKRCore::cQVSkinEntry>(uint32_t)>& make,
                            tSkinPackage& package) {
    factory.SetWriteAsText(asText);
    {
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer = OpenSkinPackage(path, true);
        if (writer == nullptr || !system.RegisterDBSegment(writer->AsIVXPersistDBSegment())) {
            factory.SetWriteAsText(false);
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin = make(i);
            const cVXPersistResourceKey key(nQVMKRCore::kSkinResourceType, group, 0x1000 + i);
            skin->SetKey(key);
            if (!system.SaveResource(static_cast<nQVMKRCore::cIQVSkinEntryBase*>(skin.operator nQVMKRCore::cQVSkinEntry*()),
                                     writer->AsIVXPersistDBSegment())) {
                factory.SetWriteAsText(false);
                return false;
            }
            package.entries.push_back(key);
            package.keyLists.push_back(nQVMKRCore::cQVSkinEntryFactory::KeyListKey(key));
        }
        system.UnregisterDBSegment(writer->AsIVXPersistDBSegment());
        writer->AsIVXPersistDBSegment()->Close();
    }
    factory.SetWriteAsText(false);
    for (const cVXPersistResourceKey& key : package.entries) {
        system.UnregisterResource(key);
    }
    for (const cVXPersistResourceKey& key : package.keyLists) {
        system.UnregisterResource(key);
    }
    package.segment = OpenSkinPackage(path, false);
    package.fileSize = std::filesystem::file_size(path);
    return package.segment != nullptr && system.RegisterDBSegment(package.segment->AsIVXPersistDBSegment());
}

// The bytes of the package's entry records, in entry order; false when a record could not be read.
inline bool ReadSkinRecords(const tSkinPackage& package, std::vector<std::string>& records) {
    cIVXPersistDBSegment* db = package.segment->AsIVXPersistDBSegment();
    for (const cVXPersistResourceKey& key : package.entries) {
        std::string bytes(db->GetRecordSize(key), '\0');
        uint32_t size = uint32_t(bytes.size());
        if (!db->ReadRecord(key, bytes.data(), size)) {
            return false;
        }
        bytes.resize(size);
        records.push_back(std::move(bytes));
    }
    return true;
}

} // namespace vx::bench
