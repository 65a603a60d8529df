/*
 * Stores projects as records in the "Projects/" folder of the user data directory, where a project
 * may also have a folder of its own that bears its name. Saving, deleting and listing all start
 * with CheckInit, which sets up the store on first use and registers its segment with the resource
 * manager. That segment is kept in mStoreSegments, the state the methods share: saving falls back
 * on it and listing reads from it. Because project names become folder names, they are checked
 * before a path is built from them.
 */
#include "app/projects/JQProjectSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectIds.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/QVServiceAccessors.h"
#include "files/KJDirectory.h"
#include "files/KJPath.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJLanguageManager.h"
#include "text/KJLanguageUtility.h"

namespace nPendra {

namespace {

constexpr uint32_t kDirectorySegmentClass = 0xA079CE1B;

struct tExtension {
    uint32_t type;
    const char* extension;
};

// Pairs each project type with the file extension of its records; CheckInit passes the rows to the
// directory segment.
constexpr tExtension kExtensions[] = {
    {kProjectTypePlain, "prjdata"},      {kProjectTypeSkin, "sknprj"}, {kProjectTypeSkinTone, "sktnprj"},
    {kProjectTypeEyeColor, "eyeclr"},    {kProjectTypeHair, "hair"},   {kProjectTypeTextureOverlay, "txtovr"},
    {kProjectTypeMeshOverlay, "mshovr"},
};

// Passes a null persist system on as a null manager, so callers need to test only the result.
cIVXPersistResourceManager* ResourceManager(cIQVPersistSystem* persist) {
    return persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
}

// Whether anything at all is at the path (a link counts, and is not followed).
bool PathIsTaken(const cKJString& path) {
    // The final slash is removed because lstat on "x/" would follow a link named x. A path of just
    // "/" is left as it is.
    cKJString bare(path);
    if (bare.Strlen() > 1 && bare.Data()[bare.Strlen() - 1] == '/') {
        bare = cKJString(path.Data(), path.Strlen() - 1);
    }
    struct stat status {};
    return ::lstat(bare.Data(), &status) == 0;
}

// A folder that is a folder itself, not a link to one.
bool IsRealFolder(const cKJString& path) {
    // The last character is dropped without a look at it, so the path must end in a slash, as it
    // does in both callers.
    cKJString bare(path.Data(), path.Strlen() > 1 ? path.Strlen() - 1 : path.Strlen());
    struct stat status {};
    return ::lstat(bare.Data(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

// Accepts a name only if it can stand as one path component: not null or empty, not "." or "..",
// at most kMaxProjectNameBytes long, and free of slashes, backslashes and control characters. The
// limit counts bytes, so a name with multi-byte characters reaches it sooner.
bool IsProjectFolderName(const char* name) {
    if (name == nullptr) {
        return false;
    }
    const size_t length = std::strlen(name);
    if (length == 0 || length > kMaxProjectNameBytes || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0) {
        return false;
    }
    for (size_t index = 0; index < length; ++index) {
        // Without the unsigned type, bytes from 0x80 up could be negative, fall below 0x20 and be
        // refused, and with them any UTF-8 name that is not plain ASCII.
        const unsigned char byte = static_cast<unsigned char>(name[index]);
        if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

bool ProjectFolderOf(const char* name, cKJString& folder) {
    cKJString root;
    if (!QV::Dir(nQVDirectoryIds::kUserDataRoot, &root, true, false) || !IsProjectFolderName(name)) {
        return false;
    }
    // The name "Tone1" gives root + "Projects/Tone1/". On failure the caller's folder is left
    // untouched, and the folder itself is not created here.
    folder = cKJString((std::string(root.ToChar()) + "Projects/" + name + "/").c_str());
    return true;
}

bool SortProjectByName::operator()(const cKJAutoRefCount<cIJQProject>& first,
                                   const cKJAutoRefCount<cIJQProject>& second) const {
    const cKJString firstName(first->Name());
    const cKJString secondName(second->Name());
    // The arguments are swapped, so a result above 0 means that the first name sorts before the
    // second. Equal names give false, as std::sort requires.
    return mUtility->CompareStrings(secondName, firstName, true) > 0;
}

bool SortProjectByDate(const cKJAutoRefCount<cIJQProject>& first,
                       const cKJAutoRefCount<cIJQProject>& second) {
    // The later time comes first, so the newest project heads the list.
    return static_cast<int32_t>(first->LastModified().time()) >
           static_cast<int32_t>(second->LastModified().time());
}

cJQProjectSystem::cJQProjectSystem() : cKJSystemService(kServiceID, kServicePriority) {}

bool cJQProjectSystem::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIJQProjectSystem::kIID && out != nullptr) {
        *out = static_cast<cIJQProjectSystem*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cJQProjectSystem::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cJQProjectSystem::Release() {
    return cKJSystemService::Release();
}

// Only the flag is cleared. The segments stay in mStoreSegments, so that the next CheckInit can
// unregister them before it sets up a new store.
bool cJQProjectSystem::Shutdown() {
    mInitialised = false;
    return cKJSystemService::Shutdown();
}

// Gives the path of the store, with its final slash, and creates the folder if needed. The output
// is written only on success.
bool cJQProjectSystem::StoreFolder(cKJString& folder) {
    cKJString root;
    if (!QV::Dir(kUserDataDirectory, &root, true, false)) {
        return false;
    }
    root.Strcat("Projects/");
    // The existence test of the folder functions lists the folder, which grows with the store.
    if (!IsRealFolder(root)) {
        cKJDirectory::EnsureDirectoryExists(root);
    }
    folder = root;
    return true;
}

// Sets up the store at the first call that needs it and returns at once afterwards. It reports
// nothing; callers find out through a null manager or an empty mStoreSegments.
void cJQProjectSystem::CheckInit() {
    if (mInitialised) {
        return;
    }
    // The flag is set before the work, so a nested call returns at once. Each failure below clears
    // it again, and the next call then retries.
    mInitialised = true;
    cIVXPersistResourceManager* manager = ResourceManager(QV::PersistSystem());
    if (manager == nullptr) {
        mInitialised = false;
        return;
    }
    // A store prepared before a Shutdown is replaced, so the store is never listed twice.
    for (const cKJAutoRefCount<cIVXPersistDBSegment>& earlier : mStoreSegments) {
        manager->UnregisterDBSegment(earlier);
    }
    mStoreSegments.clear();
    cKJAutoRefCount<cJQProjectFactory> factory(new cJQProjectFactory());
    for (uint32_t type : kProjectTypes) {
        // One factory object serves all project types; the manager gets it once per type.
        manager->RegisterObjectFactory(cJQProjectFactory::kFactoryID, type, factory);
    }
    cKJString folder;
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> directory;
    if (!StoreFolder(folder) || VXCOM() == nullptr ||
        !VXCOM()->GetClassObject(kDirectorySegmentClass, cIVXPersistDBSegmentDirectoryFiles::kIID,
                                 directory.AsPPVoidParam())) {
        mInitialised = false;
        return;
    }
    directory->EnableLegacyDemotions(true);
    directory->EnableLegacyPromotions(true);
    for (const tExtension& row : kExtensions) {
        // The association is added before the directory is initialised, given its path and opened.
        directory->ExtensionMap()->AddRESIDtoExtensionAssociation(row.type, cKJString(row.extension));
    }
    directory->Init();
    directory->SetDefaultGroupId(kDefaultGroup);
    directory->SetPath(folder);
    directory->AsIDBSegment()->AutoOpen(true, true);
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    // The manager and mStoreSegments work with the general segment interface, so the directory
    // object is asked for that one.
    if (!directory->QueryInterface(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam())) {
        mInitialised = false;
        return;
    }
    mStoreSegments.push_back(segment);
    manager->RegisterDBSegment(segment);
}

// Stores the project under its key and gives it a new key if it was never saved. The segment may
// be null, in which case one is looked up. When the write fails the project gets its old key back.
bool cJQProjectSystem::SaveProject(cIJQProject* project, cIVXPersistDBSegment* segment) {
    CheckInit();
    cIQVPersistSystem* persist = QV::PersistSystem();
    cIVXPersistResourceManager* manager = ResourceManager(persist);
    cKJString folder;
    // The name becomes a folder of the store, so it must be one bare component; the path check alone
    // would let "a/b" and ".." through.
    if (project == nullptr || manager == nullptr || !IsProjectFolderName(project->Name()) ||
        !StoreFolder(folder)) {
        return false;
    }
    folder.Strcat(project->Name());
    folder.Strcat("/");
    if (!cKJPath(folder).IsFullDirectoryPath()) {
        return false;
    }
    const cVXPersistResourceKey oldKey = project->GetKey();
    cVXPersistResourceKey key = oldKey;
    // A new project must not take over a name in use. Anything at the path blocks it, a plain file
    // or a link included. A project saved before skips the test, since the folder may be its own.
    if (key.instance == 0 && PathIsTaken(folder)) {
        return false;
    }
    // Instance 0 marks a project that was never saved, so a fresh id must not be 0.
    for (int attempt = 0; key.instance == 0 && attempt < 4; ++attempt) {
        // Up to four ids are drawn, and the loop stops at the first that is not 0.
        if (!CreateUintGUID(&key.instance)) {
            return false;
        }
    }
    if (key.instance == 0) {
        return false;
    }
    if (key.group == 0) {
        key.group = kDefaultGroup;
    }
    // The target is chosen in order: the caller's segment, then the one the manager finds for the
    // key, then the first segment of the store.
    cKJAutoRefCount<cIVXPersistDBSegment> target(segment);
    if (target == nullptr) {
        manager->FindDBSegment(key, target.AsPPTypeParam());
    }
    if (target == nullptr && !mStoreSegments.empty()) {
        target = mStoreSegments.front();
    }
    if (target == nullptr) {
        return false;
    }
    // The stored record is rewritten in place through a temporary file, so it is not purged first: a
    // failed write then keeps the last good record. Only a cached copy of another object is dropped.
    if (target->TestForRecord(key)) {
        manager->UnregisterResource(key);
    }
    // The key is set before the write so that the record is stored under it. After a failure the
    // old key returns, and a project that was never saved has instance 0 again and still counts as
    // new.
    project->SetKey(key);
    if (!persist->SaveResource(project, target)) {
        project->SetKey(oldKey);
        return false;
    }
    return true;
}

// Removes the project's record and its folder. The result is true if at least one of them went, so
// true does not mean that both are gone.
bool cJQProjectSystem::DeleteProject(cIJQProject* project) {
    CheckInit();
    cIQVPersistSystem* persist = QV::PersistSystem();
    cIVXPersistResourceManager* manager = ResourceManager(persist);
    if (project == nullptr || manager == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = project->GetKey();
    // A project without a complete key was never saved here, so there is nothing to delete.
    if (key.instance == 0 || key.group == 0) {
        return false;
    }
    cKJString folder;
    // A name that is no bare component names no folder of this project (an empty one would name the
    // store itself), so only the record goes.
    if (!IsProjectFolderName(project->Name()) || !StoreFolder(folder)) {
        return persist->PurgeResource(key);
    }
    folder.Strcat(project->Name());
    folder.Strcat("/");
    // Taken before anything is removed. A link under the project's name is not a real folder, so
    // neither it nor its target is touched.
    const bool isFolder = IsRealFolder(folder);
    if (isFolder) {
        // The package segment is shut down and unregistered so that no open file remains in the folder.
        cKJAutoRefCount<cIQVPersistDBSegment> package;
        if (persist->CreateGameDataSegment(cIQVPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                           folder.Data(), project->Name(),
                                           cIQVPersistSystem::kSegmentTypePackage, true)) {
            cIVXPersistDBSegment* packageSegment = package->AsIVXPersistDBSegment();
            packageSegment->Shutdown();
            manager->UnregisterDBSegment(packageSegment);
        }
    }
    const bool purged = persist->PurgeResource(key);
    // Both removals run as statements of their own. Joined in one expression with ||, a successful
    // purge would skip the removal of the folder.
    const bool removed = isFolder && cKJDirectory::RemoveDirectory(folder, true);
    return purged || removed;
}

// Fills the list with the stored projects, by date for kSortProjectsByDate and by name for any
// other flag value.
void cJQProjectSystem::GetSortedProjects(tProjectList& projects, eProjectSortFlags flags) {
    CheckInit();
    // The caller's list is emptied first, so without a manager it comes back empty and not with
    // old content.
    projects.clear();
    cIVXPersistResourceManager* manager = ResourceManager(QV::PersistSystem());
    if (manager == nullptr) {
        return;
    }
    cKJAutoRefCount<cProjectFilter> filter(new cProjectFilter());
    for (const cKJAutoRefCount<cIVXPersistDBSegment>& segment : mStoreSegments) {
        cVXPersistResourceKeyList keys;
        segment->GetResourceKeyList(&keys, filter);
        projects.reserve(projects.size() + keys.size());
        for (const cVXPersistResourceKey& key : keys) {
            cKJAutoRefCount<cIJQProject> project;
            // A record that cannot be loaded as a project is left out, and the rest are still
            // listed.
            if (manager->GetResource(key, cIJQProject::kIID, project.AsPPVoidParam(), 0, nullptr)) {
                projects.push_back(project);
            }
        }
    }
    if (flags == kSortProjectsByDate) {
        std::sort(projects.begin(), projects.end(), SortProjectByDate);
        return;
    }
    cIVXLanguageManager* languages = QV::LanguageManager();
    cIVXLanguageUtility* utility = languages != nullptr ? languages->GetLanguageUtility(0) : nullptr;
    // Without a language utility the projects are still returned, in the order in which they were
    // read.
    if (utility == nullptr) {
        return;
    }
    // The order SortProjectByName gives, with each name made into a string once rather than on every
    // comparison.
    struct tNamed {
        cKJString name;
        // The position in projects, which stays valid because that list is not changed until the
        // final swap.
        size_t index;
    };
    std::vector<tNamed> named;
    named.reserve(projects.size());
    for (size_t index = 0; index < projects.size(); ++index) {
        named.push_back({cKJString(projects[index]->Name()), index});
    }
    std::sort(named.begin(), named.end(), [utility](const tNamed& first, const tNamed& second) {
        return utility->CompareStrings(second.name, first.name, true) > 0;
    });
    tProjectList sorted;
    sorted.reserve(projects.size());
    for (const tNamed& entry : named) {
        // If the names at 0, 1 and 2 are "c", "a" and "b", the sorted entries hold the indexes 1,
        // 2 and 0, and the projects are copied in that order.
        sorted.push_back(projects[entry.index]);
    }
    projects.swap(sorted);
}

} // namespace nPendra

cIVXUnknown* VXCOM_nPendra_CreatecJQProjectSystem() {
    // Returned through the same interface that QueryInterface gives out for cIJQProjectSystem.
    return static_cast<nPendra::cIJQProjectSystem*>(new nPendra::cJQProjectSystem());
}

uint32_t VXCOM_nPendra_cJQProjectSystemCLSID() {
    return nPendra::cJQProjectSystem::kCLSID;
}
