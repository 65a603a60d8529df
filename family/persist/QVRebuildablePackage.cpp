/*
 * Makes a game-data package and checks that its file reads whole, replacing a damaged file with a
 * fresh package. Create asks the persistence system for the package through MakePackage and hands
 * its segment to ReadsWhole. On failure it detaches the segment, moves the file away and calls
 * MakePackage a second time with the same folder and name. That order matters, because the second
 * call must no longer find the damaged file at the path.
 */
#include "family/persist/QVRebuildablePackage.h"

#include <string>

#include "files/KJFile.h"
#include "files/KJSetAside.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "system/KJStd.h"
#include "text/KJString.h"

namespace nQVRebuildablePackage {
namespace {

constexpr const char* kLogGroup = "QVPersist";
constexpr int32_t kLogError = 2;
constexpr int32_t kLocation = 1;
constexpr bool kAddExtension = true;

cKJAutoRefCount<cIQVPersistDBSegment> MakePackage(cIQVPersistSystem& persist, const char* folder,
                                                  const char* name) {
    cKJAutoRefCount<cIQVPersistDBSegment> package;
    if (!persist.CreateGameDataSegment(cIQVPersistDBSegment::kIID, package.AsPPVoidParam(), kLocation, folder,
                                       name, cIQVPersistSystem::kSegmentTypePackage, kAddExtension)) {
        return {};
    }
    return package;
}

// What is not a package file has no whole read to fail.
bool ReadsWhole(cIVXPersistDBSegment& segment) {
    // The check depends on the interface the segment answers, so other kinds of segment pass
    // without any file being read.
    cKJAutoRefCount<cIVXDBSegmentPackedFile> file;
    if (!segment.QueryInterface(cIVXDBSegmentPackedFile::kIID, file.AsPPVoidParam()) || file == nullptr) {
        return true;
    }
    return file->VerifyDatabase();
}

} // namespace

bool Create(cIQVPersistSystem& persist, uint32_t iid, void** out, const char* folder, const char* name) {
    cKJAutoRefCount<cIQVPersistDBSegment> package = MakePackage(persist, folder, name);
    if (package == nullptr) {
        return false;
    }
    // This pointer is borrowed from `package`, so it is used only until `package` is cleared
    // below; the path is fetched now because the move and both log messages need it afterwards.
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    cKJString path;
    segment->GetPath(path);
    // A file that could not be made (an unwritable folder) has nothing to set aside.
    if (!ReadsWhole(*segment) && cKJFile::FileExists(path)) {
        // The segment lets go of the file before it moves, so that nothing more is written into the copy.
        if (cIVXPersistResourceManager* manager = persist.AsIVXPersistResourceManager()) {
            manager->UnregisterDBSegment(segment);
        }
        segment->Shutdown();
        package = nullptr;
        std::string aside;
        if (nKJSetAside::SetFileAside(path, aside)) {
            cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                .LogSprintf(kLogGroup, kLogError,
                            "Package \"%s\" does not read whole: it was moved to \"%s\" and is made anew.\n",
                            path.ToChar(), aside.c_str());
        } else {
            cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                .LogSprintf(
                    kLogGroup, kLogError,
                    "Package \"%s\" does not read whole and cannot be moved aside: it is used as it is.\n",
                    path.ToChar());
        }
        package = MakePackage(persist, folder, name);
        // The second package is not verified again, so one call moves at most one file and cannot
        // loop.
        if (package == nullptr) {
            return false;
        }
    }
    return package->QueryInterface(iid, out);
}

} // namespace nQVRebuildablePackage
