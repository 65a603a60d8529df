#pragma once

#include <cstdint>

#include "framework/KJSystemService.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"

// Where the application lives and where its data and plug-ins are.
//
// The application's path is split into drive, directory, name and extension. The data and plug-in
// directories come from the application's ini file (the application's directory, name and ".ini"),
// section "Directories", entries "Data" and "PlugIn": a non-empty entry is resolved against the
// application's directory (a full path stays as it is); without one the data directory is the
// application's directory and the plug-in directory the application's directory, the plug-in directory
// name ("Plugins" unless set) and a backslash. The disc answers ("CD") are those of an installation disc
// found among the host's drives, or the installed answers when no disc is found.
//
// Every answer is computed on first use and kept; a successful setter fixes or replaces an answer. The
// getters return text owned by the service, valid until that answer changes. Main thread only; no lock.
class cIVXFileSystem : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE0203660;

    // The drive of the application's path followed by a separator (a single backslash on this host).
    virtual const char* AppDrive() = 0;
    // The folder of the application's path, ending with its separator.
    virtual const char* AppDirectory() = 0;
    virtual const char* AppName() = 0;
    // With its dot; empty when the name has none.
    virtual const char* AppExtension() = 0;
    virtual const char* DataDirectory() = 0;
    virtual const char* PlugInDirectory() = 0;
    // The first call searches for the disc (FindCDDrive).
    virtual const char* CDAppDrive() = 0;
    virtual const char* CDAppDirectory() = 0;
    virtual const char* CDDataDirectory() = 0;
    virtual const char* CDPlugInDirectory() = 0;
    // Looks for a disc drive that holds the application; false when there is none, and then the disc
    // answers become the installed ones. This host reports no drives, so it is always false here.
    virtual bool FindCDDrive() = 0;
    // How a disc is recognised: by the disc's "Zandu.ini" (its section named after the application's
    // module), or else, with the recursive search allowed, by the expected volume name and application
    // path, or by a search of the whole disc for the application's file name.
    virtual void UseCDIniFile(bool use) = 0;
    virtual void AllowRecursiveCDSearch(bool allow) = 0;
    virtual void SetExpectedCDName(const cIVXString& name) = 0;
    // Relative to the disc drive.
    virtual void SetExpectedCDAppPath(const cIVXString& path) = 0;
    // Each stores the text; true when the folder exists, and only then does the text count as the
    // answer (before its first computation or in place of it).
    virtual bool SetAppDirectory(const cIVXString& directory) = 0;
    virtual bool SetDataDirectory(const cIVXString& directory) = 0;
    virtual bool SetPluginDirectory(const cIVXString& directory) = 0;
    virtual void GetPluginDirectoryName(cIVXString& name) = 0;
    // The folder name the default plug-in directory uses; it counts only before the first PlugInDirectory.
    virtual void SetPluginDirectoryName(const cIVXString& name) = 0;

protected:
    ~cIVXFileSystem() = default;
};

// The file-system service. Init and Shutdown do nothing.
class cVXFileSystem : public cKJSystemService, public cIVXFileSystem {
public:
    static constexpr uint32_t kServiceID = 0x2073215D;
    static constexpr int32_t kServicePriority = 2000000;

    cVXFileSystem();
    ~cVXFileSystem() override = default;

    // cIVXFileSystem::kIID gives the file-system interface; other ids go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    const char* AppDrive() override;
    const char* AppDirectory() override;
    const char* AppName() override;
    const char* AppExtension() override;
    const char* DataDirectory() override;
    const char* PlugInDirectory() override;
    const char* CDAppDrive() override;
    const char* CDAppDirectory() override;
    const char* CDDataDirectory() override;
    const char* CDPlugInDirectory() override;
    bool FindCDDrive() override;
    void UseCDIniFile(bool use) override;
    void AllowRecursiveCDSearch(bool allow) override;
    void SetExpectedCDName(const cIVXString& name) override;
    void SetExpectedCDAppPath(const cIVXString& path) override;
    bool SetAppDirectory(const cIVXString& directory) override;
    bool SetDataDirectory(const cIVXString& directory) override;
    bool SetPluginDirectory(const cIVXString& directory) override;
    void GetPluginDirectoryName(cIVXString& name) override;
    void SetPluginDirectoryName(const cIVXString& name) override;

    // Reads and splits the application's path; a path that can't be read splits as an empty one.
    virtual void GetAndSplitApplicationPath();
    // Whether the drive in the disc application drive is the application's disc; on success the disc
    // directories are set from it.
    virtual bool ValidateCDPath();

protected:
    // The running program's full path; false when it can't be read. A seam for tests.
    virtual bool ReadApplicationPath(cKJString& path);
    // The host's drive list as GetLogicalDriveStringsA gives it, and a drive's GetDriveTypeA type.
    virtual uint32_t ReadDriveStrings(uint32_t size, char* buffer);
    virtual uint32_t ReadDriveType(const char* root);

private:
    // The entry of section "Directories" of the application's ini file, resolved against the
    // application's directory; false when the entry is missing or empty.
    bool ReadIniDirectory(const char* entry, cKJString& directory);
    void ResolveDirectories();

    bool mDataResolved = false;
    bool mPlugInResolved = false;
    bool mApplicationPathSplit = false;
    cKJString mAppDrive;
    cKJString mAppDirectory;
    cKJString mAppName;
    cKJString mAppExtension;
    cKJString mDataDirectory;
    cKJString mPlugInDirectory;
    cKJString mPlugInDirectoryName;
    bool mDiscSearched = false;
    cKJString mDiscAppDrive;
    cKJString mDiscAppDirectory;
    cKJString mDiscDataDirectory;
    cKJString mDiscPlugInDirectory;
    cKJString mExpectedDiscName;
    cKJString mExpectedDiscAppPath;
    bool mUseDiscIniFile = false;
    bool mAllowRecursiveDiscSearch = false;
};
