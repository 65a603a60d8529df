#include "framework/VXFileSystem.h"

#include "files/KJDirectory.h"
#include "files/KJIniFile.h"
#include "files/KJPathFunctions.h"
#include "text/KJEnvironment.h"

namespace {

constexpr char kDefaultPlugInDirectoryName[] = "Plugins";
constexpr char kIniExtension[] = ".ini";
constexpr char kDirectoriesSection[] = "Directories";
constexpr char kDataEntry[] = "Data";
constexpr char kPlugInEntry[] = "PlugIn";

bool EndsWithSeparator(const cKJString& text) {
    return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

} // namespace

cVXFileSystem::cVXFileSystem()
    : cKJSystemService(kServiceID, kServicePriority), mPlugInDirectoryName(kDefaultPlugInDirectoryName) {}

bool cVXFileSystem::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXFileSystem::kIID) {
        *out = static_cast<cIVXFileSystem*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXFileSystem::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXFileSystem::Release() {
    return cKJSystemService::Release();
}

bool cVXFileSystem::ReadApplicationPath(cKJString& path) {
    // The string form has no length limit, so a deeply installed program still finds its folder.
    return KJGetCurrentAppPath(path) != 0;
}

void cVXFileSystem::GetAndSplitApplicationPath() {
    cKJString path;
    if (!ReadApplicationPath(path))
        path.clear();
    cKJString drive;
    cKJString directory;
    Splitpath(path, &drive, &directory, &mAppName, &mAppExtension);
    mAppDrive = drive;
    if (!EndsWithSeparator(mAppDrive))
        mAppDrive.push_back('\\');
    mAppDirectory = drive;
    mAppDirectory.Append(directory);
    mApplicationPathSplit = true;
}

const char* cVXFileSystem::AppDrive() {
    if (!mApplicationPathSplit)
        GetAndSplitApplicationPath();
    return mAppDrive.ToChar();
}

const char* cVXFileSystem::AppDirectory() {
    if (!mApplicationPathSplit)
        GetAndSplitApplicationPath();
    return mAppDirectory.ToChar();
}

const char* cVXFileSystem::AppName() {
    if (!mApplicationPathSplit)
        GetAndSplitApplicationPath();
    return mAppName.ToChar();
}

const char* cVXFileSystem::AppExtension() {
    if (!mApplicationPathSplit)
        GetAndSplitApplicationPath();
    return mAppExtension.ToChar();
}

bool cVXFileSystem::ReadIniDirectory(const char* entry, cKJString& directory) {
    const cKJString applicationDirectory(AppDirectory());
    cKJString iniPath(applicationDirectory);
    iniPath.Strcat(AppName());
    iniPath.Strcat(kIniExtension);
    cKJIniFile ini(iniPath);
    cKJString value;
    if (!ini.ReadEntry(kDirectoriesSection, entry, value) || value.empty())
        return false;
    // A text that can't be resolved (a ".." above the root) is kept as the file gives it.
    ResolvePath(value, value, &applicationDirectory);
    directory = value;
    return true;
}

const char* cVXFileSystem::DataDirectory() {
    if (!mDataResolved) {
        if (!ReadIniDirectory(kDataEntry, mDataDirectory))
            mDataDirectory = AppDirectory();
        mDataResolved = true;
    }
    return mDataDirectory.ToChar();
}

const char* cVXFileSystem::PlugInDirectory() {
    if (!mPlugInResolved) {
        if (!ReadIniDirectory(kPlugInEntry, mPlugInDirectory)) {
            mPlugInDirectory = AppDirectory();
            mPlugInDirectory.Append(mPlugInDirectoryName);
            mPlugInDirectory.push_back('\\');
        }
        mPlugInResolved = true;
    }
    return mPlugInDirectory.ToChar();
}

bool cVXFileSystem::SetAppDirectory(const cIVXString& directory) {
    mAppDirectory.Copy(directory);
    if (!cKJDirectory::DoesDirectoryExist(directory))
        return false;
    mApplicationPathSplit = true;
    return true;
}

bool cVXFileSystem::SetDataDirectory(const cIVXString& directory) {
    mDataDirectory.Copy(directory);
    if (!cKJDirectory::DoesDirectoryExist(directory))
        return false;
    mDataResolved = true;
    return true;
}

bool cVXFileSystem::SetPluginDirectory(const cIVXString& directory) {
    mPlugInDirectory.Copy(directory);
    if (!cKJDirectory::DoesDirectoryExist(directory))
        return false;
    mPlugInResolved = true;
    return true;
}

void cVXFileSystem::GetPluginDirectoryName(cIVXString& name) {
    name.Copy(mPlugInDirectoryName);
}

void cVXFileSystem::SetPluginDirectoryName(const cIVXString& name) {
    mPlugInDirectoryName.Copy(name);
}
