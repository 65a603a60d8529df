/*
 * Loads, imports and exports data objects kept in database segments, opens package files as
 * segments and reads a program's App Paths entry from the registry. Export stores the context's
 * resource under the segment's default group, the group Load uses for its lookup. In Import and
 * Export a failing container does not stop the others; it only turns the result false. Interfaces
 * obtained along the way are held in cKJAutoRefCount, so early returns need no release of their
 * own.
 */
#include "family/common/QVDataImporterExporter.h"

#include <atomic>
#include <cstring>

#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceManager.h"
#include "shell/Win32Registry.h"
#include "text/KJString.h"

namespace {

constexpr uint32_t kPersistServiceID = 0x056B906E;
constexpr const char* kAppPathsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr size_t kMaxKeyPath = 260;
constexpr REGSAM kReadAccess = 0x20019;

// Segment ids of the packages made here, one per segment object.
std::atomic<uint32_t> sNextPackedSegmentID{0xA0000000};

// Gives an empty pointer both for a null object and for one that does not offer the interface, so
// callers need a single null test.
cKJAutoRefCount<cIQVPersistDBSegment> GameSegmentOf(cIVXUnknown* object) {
    cKJAutoRefCount<cIQVPersistDBSegment> segment;
    if (object != nullptr) {
        object->QueryInterface(cIQVPersistDBSegment::kIID, segment.AsPPVoidParam());
    }
    return segment;
}

bool ReadValue(HKEY key, const char* name, char* buffer, uint32_t* size) {
    // A value the caller did not ask for counts as success, so it cannot spoil the combined result
    // in GetAppInfo.
    if (buffer == nullptr || size == nullptr) {
        return true;
    }
    // The size goes through a DWORD because that is the type the registry call takes. It is
    // written back even on failure: when the buffer is too small, the caller finds the needed size
    // there.
    DWORD length = *size;
    const bool read = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &length) == 0;
    *size = length;
    return read;
}

} // namespace

bool cQVDataImporterExporter::QueryInterface(uint32_t iid, void** out) {
    // Interface id 1 gets the same pointer as kIID. On refusal `*out` is left as it was.
    if (out == nullptr || (iid != 1 && iid != cIQVDataImporterExporter::kIID)) {
        return false;
    }
    *out = static_cast<cIQVDataImporterExporter*>(this);
    AddRef();
    return true;
}

uint32_t cQVDataImporterExporter::AddRef() {
    return ++mRefCount;
}

uint32_t cQVDataImporterExporter::Release() {
    // The count starts at 0, so a new object may be released without any AddRef. Both 0 and 1
    // therefore mean that nobody else holds the object, and it is deleted without counting below
    // zero.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cQVDataImporterExporter::Load(cIVXUnknown* segment, uint32_t clsid, uint32_t iid, void** out) {
    cKJAutoRefCount<cIQVPersistDBSegment> game = GameSegmentOf(segment);
    if (game == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key(clsid, game->GetDefaultGroupId(), 1, 0);
    cIVXPersistDBSegment* database = game->AsIVXPersistDBSegment();
    // The record is tested before anything is created, so the fallback below runs only for a
    // record that the segment has but the persistence system did not deliver.
    if (database == nullptr || !database->TestForRecord(key)) {
        return false;
    }
    cKJAutoRefCount<cIQVDataObject> object;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr || !persist->GetResource(key, cIQVDataObject::kIID, object.AsPPVoidParam(), 0, nullptr)) {
        cIVXCOM* com = VXCOM();
        if (com != nullptr) {
            // This object comes from its class alone; nothing here reads the record into it. Key,
            // segment and group are set below for both origins.
            com->GetClassObject(clsid, cIQVDataObject::kIID, object.AsPPVoidParam());
        }
    }
    if (object == nullptr) {
        return false;
    }
    if (cIVXPersistResource* resource = object->AsIVXPersistResource()) {
        resource->SetKey(key);
    }
    object->SetDataSegment(game);
    object->SetDataGroup(game->GetDefaultGroupId());
    // The caller's pointer comes from this query, in the interface it asked for; the local
    // reference ends with the function.
    return object->QueryInterface(iid, out);
}

bool cQVDataImporterExporter::Import(cIQVDataImportExportContext* context) {
    if (context == nullptr) {
        return false;
    }
    std::vector<cIQVDataContainer*> containers;
    context->GetDataContainers(containers);
    bool result = true;
    for (cIQVDataContainer* container : containers) {
        if (container != nullptr) {
            // The call stands left of && so that it runs even after an earlier failure: false
            // followed by true still gives false, but both containers were called.
            result = container->Import(context) && result;
        }
    }
    return result;
}

bool cQVDataImporterExporter::Export(cIQVDataImportExportContext* context) {
    if (context == nullptr) {
        return false;
    }
    std::vector<cIQVDataContainer*> containers;
    context->GetDataContainers(containers);
    // A pass asks every container, including those that answered false before, since one
    // container's preparation may give another more to do. The loop ends only after a whole pass
    // of false answers, so PrepareExport must return false at some point.
    for (bool again = true; again;) {
        again = false;
        for (cIQVDataContainer* container : containers) {
            if (container != nullptr && container->PrepareExport(context)) {
                again = true;
            }
        }
    }
    bool result = true;
    for (cIQVDataContainer* container : containers) {
        if (container != nullptr) {
            result = container->Export(context) && result;
        }
    }
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<cIQVPersistDBSegment> game;
    // Without a persistence system or a game segment nothing is saved, and the result is that of
    // the containers alone.
    if (persist != nullptr && context->GetSegment(cIQVPersistDBSegment::kIID, game.AsPPVoidParam()) &&
        game != nullptr) {
        cIVXPersistResource* resource = context->GetResource();
        if (resource == nullptr) {
            return false;
        }
        // Starting from the resource's present key keeps the fields not set here. The changed key
        // stays on the resource after the save.
        cVXPersistResourceKey key = resource->GetKey();
        key.type = context->GetTypeID();
        key.group = game->GetDefaultGroupId();
        key.instance = 1;
        resource->SetKey(key);
        // The save is attempted even when a container failed; the result then stays false.
        result = persist->SaveResource(resource, game->AsIVXPersistDBSegment()) && result;
    }
    return result;
}

cIVXUnknown* VXCOM_CreatecQVDataImporterExporter() {
    return static_cast<cIQVDataImporterExporter*>(new cQVDataImporterExporter());
}

uint32_t VXCOM_cQVDataImporterExporterCLSID() {
    return cQVDataImporterExporter::kCLSID;
}

bool QVCreatePackedSegmentAbsolute(cIVXPersistDBSegment** out, const char* path) {
    if (out == nullptr || path == nullptr) {
        return false;
    }
    *out = nullptr;
    cIVXCOM* com = VXCOM();
    if (com == nullptr || !com->GetClassObject(cVXDBSegmentPackedFile::kCLSID, cIVXPersistDBSegment::kIID,
                                               reinterpret_cast<void**>(out))) {
        // The resource database's director is not chained in: the class is made directly.
        *out = (new cVXDBSegmentPackedFile())->AsIVXPersistDBSegment();
        (*out)->AddRef();
    }
    cIVXPersistDBSegment* segment = *out;
    // Path and segment id are set before Init and Open. Ids count up from 0xA0000000, so the
    // second segment gets 0xA0000001.
    segment->SetPath(cKJString(path));
    // A counter, not the object's address: addresses are reused and do not fit 32 bits here.
    segment->SetSegmentID(sNextPackedSegmentID.fetch_add(1));
    segment->Init();
    // On failure the segment stays in `*out` and the caller still has to release it. It has not
    // been registered.
    if (!segment->Open(true, false)) {
        return false;
    }
    cKJAutoRefCount<cIVXDBSegmentPackedFile> package;
    if (segment->QueryInterface(cIVXDBSegmentPackedFile::kIID, package.AsPPVoidParam())) {
        package->EnableLegacyPromotions(true);
        package->EnableLegacyDemotions(true);
    }
    cKJAutoRefCount<cIVXPersistResourceManager> manager;
    cIVXFrameWork* framework = KJGetFramework();
    // Registration is optional: without the framework or the service the opened segment is still
    // returned as a success.
    if (framework != nullptr &&
        framework->GetSystemService(kPersistServiceID, cIVXPersistResourceManager::kIID, manager.AsPPVoidParam())) {
        manager->RegisterDBSegment(segment);
    }
    return true;
}

namespace QVEPSupport {

bool GetAppInfo(const char* executableName, char* gameRegistry, uint32_t* gameRegistrySize, char* path,
                uint32_t* pathSize, char* defaultValue, uint32_t* defaultSize, uint32_t* installed) {
    // The prefix has 52 characters and the terminating NUL takes one, so names of up to 207
    // characters fit in the 260-byte buffer. The unchecked strcpy and strcat below rely on this
    // test.
    if (executableName == nullptr || std::strlen(kAppPathsKey) + std::strlen(executableName) + 1 > kMaxKeyPath) {
        return false;
    }
    char keyPath[kMaxKeyPath];
    std::strcpy(keyPath, kAppPathsKey);
    std::strcat(keyPath, executableName);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, kReadAccess, &key) != 0) {
        return false;
    }
    bool result = ReadValue(key, "Game Registry", gameRegistry, gameRegistrySize);
    result = ReadValue(key, "Path", path, pathSize) && result;
    // A null name selects the key's default value. Each read stands left of && so that a missing
    // value does not keep the later ones from being read.
    result = ReadValue(key, nullptr, defaultValue, defaultSize) && result;
    if (installed != nullptr) {
        *installed = 0;
        // The size tells the registry call that the output has room for 4 bytes. The output was
        // set to 0 first, for an entry without this value.
        DWORD size = 4;
        result = RegQueryValueExA(key, "Installed", nullptr, nullptr, reinterpret_cast<LPBYTE>(installed), &size) == 0 &&
                 result;
    }
    RegCloseKey(key);
    return result;
}

} // namespace QVEPSupport
