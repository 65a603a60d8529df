/*
 * Answers where the installation disc is, falling back to the installed application's own
 * locations. The first disc getter caches the installed directories and starts the search, which
 * walks the host's drive list, stores each candidate drive and lets the validation accept it and
 * fill in the disc directories. The outcome is kept in shared members, so later getters only read
 * them. The search options must therefore be set before the first disc getter, or be followed by
 * another explicit search.
 */
#include "framework/VXFileSystem.h"

#include <vector>

#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "files/KJIniFile.h"
#include "framework/KJContainers.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "shell/Win32File.h"

namespace {

// These match the values GetDriveTypeA returns for removable and CD-ROM drives.
constexpr uint32_t kDriveRemovable = 2;
constexpr uint32_t kDriveCompactDisc = 5;
constexpr char kDiscIniName[] = "Zandu.ini";
constexpr char kAppEntry[] = "App";
constexpr char kDataEntry[] = "Data";
constexpr char kPlugInEntry[] = "PlugIn";

// The application's module name, which names its section of the disc's ini file; empty without one.
cKJString ModuleName() {
    cIVXFrameWork* framework = KJGetFramework();
    cIVXApp* application = framework != nullptr ? framework->Application() : nullptr;
    const char* name = application != nullptr ? application->ModuleName() : nullptr;
    return cKJString(name);
}

// Adds no separator, so the front text must bring its own: "e:\" and "Zandu.ini" give
// "e:\Zandu.ini".
cKJString Joined(const cKJString& front, const cIVXString& back) {
    cKJString joined(front);
    joined.Append(back);
    return joined;
}

} // namespace

uint32_t cVXFileSystem::ReadDriveStrings(uint32_t size, char* buffer) {
    return GetLogicalDriveStringsA(size, buffer);
}

uint32_t cVXFileSystem::ReadDriveType(const char* root) {
    return GetDriveTypeA(root);
}

// Like the other three option setters, this leaves an earlier search result in place; the new
// value counts from the next FindCDDrive.
void cVXFileSystem::UseCDIniFile(bool use) {
    mUseDiscIniFile = use;
}

void cVXFileSystem::AllowRecursiveCDSearch(bool allow) {
    mAllowRecursiveDiscSearch = allow;
}

void cVXFileSystem::SetExpectedCDName(const cIVXString& name) {
    mExpectedDiscName.Copy(name);
}

void cVXFileSystem::SetExpectedCDAppPath(const cIVXString& path) {
    mExpectedDiscAppPath.Copy(path);
}

// The returned texts are ignored; the calls are made so that the answers get computed and kept.
void cVXFileSystem::ResolveDirectories() {
    AppDrive();
    DataDirectory();
    PlugInDirectory();
}

bool cVXFileSystem::FindCDDrive() {
    bool found = false;
    // A zero size with no buffer asks for the length needed; 0 means there are no drives to walk.
    const uint32_t size = ReadDriveStrings(0, nullptr);
    if (size >= 1) {
        // Two spare characters keep the walk inside the buffer even when the host fills it to the end.
        std::vector<char> drives(size + 2, '\0');
        ReadDriveStrings(size, drives.data());
        // The list is a run of terminated texts ended by an empty one. For "C:\" and "D:\" each
        // step is 3 + 1 characters, and the second lands on the final terminator.
        for (char* drive = drives.data(); *drive != '\0' && !found; drive += cKJString(drive).size() + 1) {
            if (*drive >= 'A' && *drive <= 'Z')
                *drive = static_cast<char>(*drive - 'A' + 'a');
            const uint32_t type = ReadDriveType(drive);
            // Removable drives a and b, by custom the floppy drives, are skipped; "E:\" of type 2
            // is tried. The comparison relies on the letter having been lowered above.
            if (type == kDriveCompactDisc || (type == kDriveRemovable && *drive > 'b')) {
                // Stored before validation because ValidateCDPath reads the candidate from this
                // member; a rejected one is overwritten by the next candidate or by the fallback.
                mDiscAppDrive = drive;
                found = ValidateCDPath();
            }
        }
    }
    if (!found) {
        // Taken through the getters, so that a search asked for before any other answer still copies
        // the computed directories rather than empty texts.
        mDiscAppDrive = AppDrive();
        mDiscAppDirectory = AppDirectory();
        mDiscDataDirectory = DataDirectory();
        mDiscPlugInDirectory = PlugInDirectory();
    }
    // Set after a failure too, so the getters don't repeat a fruitless search.
    mDiscSearched = true;
    return found;
}

bool cVXFileSystem::ValidateCDPath() {
    if (mDiscAppDrive.empty())
        return false;
    // The ini file decides alone in this mode: a disc without it is rejected even when the
    // recursive search is allowed.
    if (mUseDiscIniFile) {
        const cKJString iniPath = Joined(mDiscAppDrive, cKJString(kDiscIniName));
        const cKJString section = ModuleName();
        if (!cKJFile::FileExists(iniPath) || section.empty())
            return false;
        cKJIniFile ini(iniPath);
        const struct {
            const char* entry;
            cKJString* directory;
        } kEntries[] = {
            {kAppEntry, &mDiscAppDirectory},
            {kDataEntry, &mDiscDataDirectory},
            {kPlugInEntry, &mDiscPlugInDirectory},
        };
        for (const auto& item : kEntries) {
            cKJString value;
            if (ini.ReadEntry(section, item.entry, value))
                *item.directory = Joined(mDiscAppDrive, value);
        }
        return true;
    }
    if (!mAllowRecursiveDiscSearch)
        return false;

    if (mExpectedDiscName.empty() && mExpectedDiscAppPath.empty()) {
        cKJString fileName(AppName());
        fileName.Strcat(AppExtension());
        // Created without reading at once, so that the file name filter is in place before the
        // recursive read.
        cKJDirectory disc(mDiscAppDrive, !cKJDirectory::kReadNow);
        disc.SetNewDirectoryEntryFilter(fileName, false);
        ilist<cKJString> found;
        disc.ReadDirectoryFileEntriesIntoStringListRecursive(mDiscAppDrive, found, true);
        cKJString directory;
        if (found.empty() || !cKJFile::GetPathDirectory(found.front(), directory))
            return false;
        // Only the application's folder comes from the first match; data and plug-ins stay at the
        // installed directories.
        mDiscAppDirectory = directory;
        mDiscDataDirectory = DataDirectory();
        mDiscPlugInDirectory = PlugInDirectory();
        return true;
    }

    bool result = true;
    if (!mExpectedDiscName.empty()) {
        cKJString volumeName;
        result = cKJFile::GetVolumeName(mDiscAppDrive, volumeName) &&
                 volumeName.IsEqual(mExpectedDiscName, cIVXString::kIgnoreCase);
    }
    // With both expectations set, both must hold; the path is not looked at once the volume name
    // has failed.
    if (result && !mExpectedDiscAppPath.empty()) {
        const cKJString appPath = Joined(mDiscAppDrive, mExpectedDiscAppPath);
        cKJString directory;
        if (!cKJFile::FileExists(appPath) || cKJFile::GetAttribute(appPath, cKJFile::kAttributeDirectory) ||
            !cKJFile::GetPathDirectory(appPath, directory))
            return false;
        mDiscAppDirectory = directory;
        mDiscDataDirectory = directory;
        mDiscPlugInDirectory = directory;
    }
    return result;
}

const char* cVXFileSystem::CDAppDrive() {
    if (!mDiscSearched) {
        ResolveDirectories();
        FindCDDrive();
    }
    return mDiscAppDrive.ToChar();
}

const char* cVXFileSystem::CDAppDirectory() {
    if (!mDiscSearched)
        CDAppDrive();
    return mDiscAppDirectory.ToChar();
}

const char* cVXFileSystem::CDDataDirectory() {
    if (!mDiscSearched)
        CDAppDrive();
    return mDiscDataDirectory.ToChar();
}

const char* cVXFileSystem::CDPlugInDirectory() {
    if (!mDiscSearched)
        CDAppDrive();
    return mDiscPlugInDirectory.ToChar();
}
