#include <filesystem>
#include <fstream>
#include <system_error>

#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVPersistSystem.h"
#include "files/KJPath.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistDB.h"
#include "text/KJString.h"

namespace nQVSampleGame {

bool WriteFaceConfiguration(cIQVPersistSystem& persist) {
    cKJString packagePath;
    if (!QV::Dir(kFaceInfoDir, &packagePath, true, false) || packagePath.empty()) {
        return false;
    }
    const std::filesystem::path package(packagePath.ToChar());
    std::error_code error;
    std::filesystem::create_directories(package.parent_path(), error);
    std::ofstream(package, std::ios::binary | std::ios::trunc).close();
    std::filesystem::create_directories(package.parent_path() / (package.stem().string() + ".files"), error);
    if (!std::filesystem::exists(package, error)) {
        return false;
    }
    const cKJPath path(packagePath.ToChar());
    cKJAutoRefCount<cIQVPersistDBSegment> segment;
    if (!persist.CreateGameDataSegment(cIQVPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                       path.GetDriveAndDirectory().ToChar(), path.GetFileName().ToChar(),
                                       cIQVPersistSystem::kSegmentTypeFolder, true) ||
        segment == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* folder = segment->AsIVXPersistDBSegment();
    const cVXPersistResourceKey key(kFaceConfigType, segment->GetDefaultGroupId(), 1, 0);
    cIVXPersistDBRecord* record = nullptr;
    // The game's segments are opened for reading; the sample's writer reopens this one for writing.
    if (folder != nullptr && !folder->IsWritable()) {
        folder->Close();
        folder->Open(true, true);
    }
    // The folder names its files by type extension. The persistence system gives a folder it opens the
    // types of the extensions it finds there, an extension of four characters standing for the type of
    // those four characters: the configuration is stored as "FACE", so that a later process reads it.
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> files;
    folder->QueryInterface(cIVXPersistDBSegmentDirectoryFiles::kIID, files.AsPPVoidParam());
    if (files != nullptr) {
        files->AddExtensionAssociation(kFaceConfigType, cKJString(kFaceConfigExtension));
    }
    if (folder == nullptr || !folder->CreateNewRecord(key, &record) || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam());
    bool ok = serial != nullptr;
    const auto text = [&](const char* value) { return serial->SetFieldString(cKJString(value)); };
    if (ok) {
        ok = serial->SetFieldUint32(1) && serial->SetFieldUint32(2);
        const char* const steps[2][4] = {{"eyes", "nose", "nose", "eyes"},
                                         {"mouth", "nose", "mouth", "nose"}};
        for (const auto& step : steps) {
            for (const char* name : step) {
                ok = ok && text(name);
            }
        }
        ok = ok && serial->SetFieldUint32(1) && serial->SetFieldUint32(3) && serial->SetFieldUint32(1) &&
             text("eyes") && text("mouth") && serial->SetFieldFloat32(0.02F) &&
             serial->SetFieldFloat32(0.08F);
    }
    serial = nullptr;
    const bool closed = ok ? folder->CloseRecord(record) : folder->AbortRecord(record);
    record->Release();
    return ok && closed;
}

} // namespace nQVSampleGame
