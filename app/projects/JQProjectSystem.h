#pragma once

#include <cstdint>

#include "app/projects/JQProject.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "framework/KJSystemService.h"
#include "resdb/VXPersistDB.h"

class cIVXLanguageUtility;

namespace nPendra {

enum eProjectSortFlags : uint32_t {
    kSortProjectsByName = 0,
    // Newest first.
    kSortProjectsByDate = 1,
};

using tProjectList = ivector<cKJAutoRefCount<cIJQProject>>;

// The project store: the folder "Projects/" of the user data, one record file per project, named from the
// record's key ("%8.8x" of the instance in the default group 0x6CA3A629, else "%8.8x%8.8x" of instance and
// group, then "." and the kind's extension), and one folder per project, named after the project, with its
// exported images and its own package. Other programs merge this folder, so the layout is fixed. Main
// thread only.
class cIJQProjectSystem : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xECA398A4;
    static constexpr uint32_t kServiceID = 0x0CA398CA;

    // Gives a never-saved project a fresh instance and the default group, then writes its record into
    // `segment`, or the segment that holds the key, or the store. False, writing nothing and leaving the
    // key, when the name cannot be a folder name (see IsProjectFolderName), when a never-saved project's
    // name is taken by a folder of the store, when there is no segment, or when the write fails.
    virtual bool SaveProject(cIJQProject* project, cIVXPersistDBSegment* segment) = 0;
    // Removes the project's record and its folder with everything in it, after shutting down and
    // unregistering the segment of its package. False for a never-saved project. A saved project whose name
    // is not a folder name loses its record only.
    virtual bool DeleteProject(cIJQProject* project) = 0;
    // Replaces the list by every project of the store whose record can be read, sorted by `flags`: by date
    // newest first (kSortProjectsByDate), otherwise by name through the current language's case-sensitive
    // comparison, or in the store's order when there is no language utility. Equal names (or dates) come
    // in any order.
    virtual void GetSortedProjects(tProjectList& projects, eProjectSortFlags flags) = 0;

protected:
    ~cIJQProjectSystem() = default;
};

// A project name is used as a folder name only when it is one bare component: not empty, not "." or "..",
// no '/', '\', NUL or control character, at most kMaxProjectNameBytes bytes.
constexpr uint32_t kMaxProjectNameBytes = 200;
bool IsProjectFolderName(const char* name);
// "Projects/<name>/" under the user-data root, the folder of a project's files; false when there is no
// root or the name is not one bare folder component.
bool ProjectFolderOf(const char* name, cKJString& folder);

// Orders projects by name through a language utility: true when the first name sorts before the second.
class SortProjectByName {
public:
    // Borrowed; it must outlive the comparison.
    explicit SortProjectByName(cIVXLanguageUtility* utility) : mUtility(utility) {}
    bool operator()(const cKJAutoRefCount<cIJQProject>& first,
                    const cKJAutoRefCount<cIJQProject>& second) const;

private:
    cIVXLanguageUtility* mUtility;
};

// True when the first project was modified later than the second (signed 32-bit seconds).
bool SortProjectByDate(const cKJAutoRefCount<cIJQProject>& first, const cKJAutoRefCount<cIJQProject>& second);

// The project system service (class 0xECA398A7, service 0x0CA398CA, priority -3000000). The store is
// prepared on the first operation after start-up or after Shutdown; the factory registrations and the
// store segment then stay with the resource manager.
class cJQProjectSystem : public cIJQProjectSystem, public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0xECA398A7;
    static constexpr int32_t kServicePriority = -3000000;
    static constexpr uint32_t kDefaultGroup = 0x6CA3A629;
    static constexpr uint32_t kUserDataDirectory = 0x2BCFCE83;

    cJQProjectSystem();
    ~cJQProjectSystem() override = default;

    // Answers cIJQProjectSystem::kIID, then what the system-service base answers.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Clears the prepared state, then the base's Shutdown.
    bool Shutdown() override;

    bool SaveProject(cIJQProject* project, cIVXPersistDBSegment* segment) override;
    bool DeleteProject(cIJQProject* project) override;
    void GetSortedProjects(tProjectList& projects, eProjectSortFlags flags) override;

    // Prepares the store once: the project factory for the seven types, the store folder and its
    // directory-backed segment, registered with the resource manager. A segment that cannot be made
    // leaves the store unprepared, to be tried again at the next call.
    void CheckInit();

private:
    // The store folder ("<user data>Projects/"), created when missing; false without a user-data folder.
    static bool StoreFolder(cKJString& folder);

    ivector<cKJAutoRefCount<cIVXPersistDBSegment>> mStoreSegments;
    bool mInitialised = false;
};

} // namespace nPendra

cIVXUnknown* VXCOM_nPendra_CreatecJQProjectSystem();
uint32_t VXCOM_nPendra_cJQProjectSystemCLSID();
