/*
 * Writes a package under a temporary name and gives it its final name only at the end. Begin
 * registers the temporary package through CreateWritablePackage and keeps it in mPackage, which
 * marks a package as begun for the other calls. Commit flushes it, lets Close detach it from the
 * resource manager, renames the file and registers it anew, while Discard closes it and deletes
 * the file. The destructor calls Discard, so a writer that goes out of scope early cleans up after
 * itself.
 */
#include "app/projects/support/JQPackageWriter.h"

#include <cstdio>

#include "family/common/QVAppCommon.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJString.h"

namespace nPendra {

namespace {

constexpr int32_t kLocation = 1;
constexpr uint32_t kSavedCharactersFolder = 0xAD58CE39;
// Begin passes the negation, because its temporary name already carries a full suffix; Commit
// passes it as it is, with the bare name.
constexpr bool kAppendExtension = true;

} // namespace

bool CreateWritablePackage(cIQVPersistSystem& persist, int32_t location, const char* folder, const char* name,
                           bool appendExtension, cKJAutoRefCount<cIQVPersistDBSegment>& out) {
    cKJAutoRefCount<cIQVPersistDBSegment> package;
    if (!persist.CreateGameDataSegment(cIQVPersistDBSegment::kIID, package.AsPPVoidParam(), location, folder,
                                       name, cIQVPersistSystem::kSegmentTypePackage, appendExtension) ||
        package == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    if (!persist.IsDataSegmentWritable(*segment)) {
        cKJString path;
        // Only a segment whose path has no file on disk is unregistered. One whose file exists but
        // cannot be written stays registered, and the caller gets false for both.
        if (segment->GetPath(path) && !cKJFile::FileExists(path)) {
            persist.AsIVXPersistResourceManager()->UnregisterDBSegment(segment);
        }
        return false;
    }
    out = package;
    return true;
}

cJQPackageWriter::~cJQPackageWriter() {
    Discard();
}

bool cJQPackageWriter::BeginInSavedCharacters(uint32_t number, const std::string& name) {
    cKJString saved;
    if (!QV::Dir(kSavedCharactersFolder, &saved, true, false)) {
        return false;
    }
    cKJDirectory::EnsureDirectoryExists(saved);
    char prefix[16];
    // Eight hexadecimal digits, the underscore and the terminator need 10 bytes at most, so the
    // buffer cannot truncate. Number 0x1A2B with name "Ann" gives "1a2b_Ann".
    std::snprintf(prefix, sizeof(prefix), "%x_", number);
    return Begin(saved.ToChar(), std::string(prefix) + name);
}

bool cJQPackageWriter::Begin(const std::string& folder, const std::string& name) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (mPackage != nullptr || persist == nullptr || name.empty()) {
        return false;
    }
    // Folder and file name are joined without a separator here and in Commit, so the folder must
    // already end in one.
    mFolder = folder;
    mFinalFile = name + ".package";
    mTemporaryFile = name + kTemporarySuffix;
    // A temporary file left by a packaging that was killed holds nothing worth keeping.
    const cKJString temporaryPath((mFolder + mTemporaryFile).c_str());
    if (cKJFile::FileExists(temporaryPath)) {
        cKJFile::Remove(temporaryPath);
    }
    return CreateWritablePackage(*persist, kLocation, mFolder.c_str(), mTemporaryFile.c_str(),
                                 !kAppendExtension, mPackage);
}

// Needs a begun package, since mPackage is used without a check. A null `persist` still shuts the
// segment down but skips the unregistering.
void cJQPackageWriter::Close(cIQVPersistSystem* persist, bool dropCaches) {
    cIVXPersistDBSegment* segment = mPackage->AsIVXPersistDBSegment();
    cIVXPersistResourceManager* manager = persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
    cVXPersistResourceKeyList keys;
    if (dropCaches) {
        // The keys must be collected while the segment is still open, as they are needed after
        // Shutdown.
        segment->GetResourceKeyList(&keys, nullptr);
    }
    segment->Shutdown();
    if (manager != nullptr) {
        manager->UnregisterDBSegment(segment);
        // The resources written here were registered with this package; what is read later must come from
        // the file that stays.
        for (const cVXPersistResourceKey& key : keys) {
            manager->UnregisterResource(key);
        }
    }
    // Released last, because `segment` is borrowed from mPackage and is used up to here.
    mPackage = nullptr;
}

bool cJQPackageWriter::Commit(cKJAutoRefCount<cIQVPersistDBSegment>& out) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (mPackage == nullptr || persist == nullptr) {
        return false;
    }
    if (!mPackage->AsIVXPersistDBSegment()->Flush()) {
        Discard();
        return false;
    }
    // From here mPackage is null and Discard would do nothing, so the failure paths below remove
    // the file by its path.
    Close(persist, true);
    const cKJString temporaryPath((mFolder + mTemporaryFile).c_str());
    const cKJString finalPath((mFolder + mFinalFile).c_str());
    // The rename refuses an existing target: a package of the same name stays as it is.
    if (!cKJFile::Rename(temporaryPath, finalPath)) {
        cKJFile::Remove(temporaryPath);
        return false;
    }
    // Cuts the 8 characters of ".package", which the call below appends again: "1a2b_Ann.package"
    // becomes "1a2b_Ann".
    const std::string name = mFinalFile.substr(0, mFinalFile.size() - 8);
    cKJAutoRefCount<cIQVPersistDBSegment> package;
    if (!persist->CreateGameDataSegment(cIQVPersistDBSegment::kIID, package.AsPPVoidParam(), kLocation,
                                        mFolder.c_str(), name.c_str(), cIQVPersistSystem::kSegmentTypePackage,
                                        kAppendExtension) ||
        package == nullptr) {
        cKJFile::Remove(finalPath);
        return false;
    }
    out = package;
    return true;
}

void cJQPackageWriter::Discard() {
    if (mPackage == nullptr) {
        return;
    }
    // The path is asked for before Close, which releases the package that knows it.
    cKJString path;
    mPackage->AsIVXPersistDBSegment()->GetPath(path);
    Close(QV::PersistSystem(), true);
    if (path.Strlen() > 0) {
        cKJFile::Remove(path);
    }
}

} // namespace nPendra
