/*
 * Prepares everything the installer needs before the framework starts: the instance lock, the
 * user-data path, the directors and services, the archive path from the command line, and the game
 * resources. PreFrameWorkInit runs these steps in a fixed order, since the later ones use what the
 * earlier ones registered. The data folder it finds is kept in mDataFolder and decides whether
 * resources are loaded through Resources.ini or from a package inside the program file.
 * directory_accessor_set_base_dirs then relies on both that folder and sUserDataFolder.
 */
#include "installer/InstallerApp.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "event/VXEventCOMDirector.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVDataImporterExporter.h"
#include "app/core/setup/JQAppSetup.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "files/KJIniFile.h"
#include "files/KJPathFunctions.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFileSystem.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "framework/VXRegistry.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "draw/draw2d/VXDraw2DCOMDirector.h"
#include "imagelib/VXPixovCOMDirector.h"
#include "installer/ParcelorStartup.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "restypes/VXResourceCOMDirectorW32.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32MessageBox.h"
#include "system/KJCmdLine.h"
#include "system/KJVersion.h"
#include "text/KJLanguageManagerService.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"

namespace {

constexpr const char* kGameFolderName = "The Kivos 2/";
constexpr const char* kPreviewFolderName = "The Kivos 2 Morphery Preview/";
constexpr const char* kSettingsFile = "installer.ini";
constexpr const char* kPLDataMissingText = "A required resource (PLData) could not be found.";
constexpr const char* kPLDataFolder = "PLData";
constexpr const char* kResourcesFile = "Sys/Resources.ini";
constexpr const char* kGameExecutable = "Kivos2.exe";
constexpr uint32_t kGamePathBufferSize = 1024;
constexpr uint32_t kImageFactoryClass = 0xA2FFB5D3;
constexpr uint32_t kImageBufferType = 0x856DDBAC;
constexpr uint32_t kReadBuffering = 32768;
constexpr uint32_t kWriteBuffering = 4096;
constexpr size_t kLongestFolderName = 255;

double MonotonicSeconds() {
    // A steady clock does not follow changes of the system time, so setting the clock can neither
    // cut the wait short nor stretch it. Only differences between two readings have a meaning.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

cInstallerApp::tClock sWaitClock = &MonotonicSeconds;
cKJString sModulePathForTesting;

// Every separator '/', ending in '/'.
cKJString Folder(const cKJString& path) {
    // Works on a copy, so the caller's path keeps its form. Callers append names directly to the
    // result and depend on the closing '/'.
    cKJString folder(path);
    CanonicalizeDirectory(folder, '/');
    return folder;
}

// The registry's display name becomes a folder name only when it is one bare component: it comes from
// outside and must not lead out of the publisher's folder.
bool IsOneFolderName(const cKJString& name) {
    // The limit counts bytes: a name of 255 passes and one of 256 does not. "The Kivos 2" is
    // accepted, while "../x" fails at its '/'.
    if (name.empty() || name.size() > kLongestFolderName || name == "." || name == "..") {
        return false;
    }
    for (const char character : name) {
        // Without the cast, bytes of 0x80 and above would be negative where char is signed, fall
        // below 0x20 and make every accented UTF-8 name fail.
        const auto byte = static_cast<unsigned char>(character);
        if (character == '/' || character == '\\' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// The installed game's data folder ("Path" of its application-paths entry + "QVData/") when it exists.
bool InstalledGameData(cKJString& folder) {
    char path[kGamePathBufferSize] = {};
    // The size handed over is one less than the zeroed buffer, which keeps a final null byte
    // outside it, so `path` stays terminated.
    uint32_t size = kGamePathBufferSize - 1;
    if (!QVEPSupport::GetAppInfo(kGameExecutable, nullptr, nullptr, path, &size, nullptr, nullptr, nullptr)) {
        return false;
    }
    cKJString candidate = Folder(cKJString(path)) + "QVData/";
    // An entry with an empty path is turned down as well, since the candidate would then not name
    // the game's folder. `folder` is written only on success.
    if (path[0] == '\0' || !cKJDirectory::DoesDirectoryExist(candidate)) {
        return false;
    }
    folder = candidate;
    return true;
}

// Adds a service made through VXCOM, or directly when no class is registered, through its system-service
// interface; the framework keeps its own reference.
template <typename tService, typename tInterface>
void AddServiceOf(cIVXFrameWork* framework, uint32_t classId) {
    cKJAutoRefCount<tInterface> service;
    // A class registered with VXCOM wins over the built-in one, so the directors have to be
    // chained before this runs.
    if (VXCOM() == nullptr || !VXCOM()->GetClassObject(classId, tInterface::kIID, service.AsPPVoidParam())) {
        service = static_cast<tInterface*>(new tService());
    }
    // The framework takes services only through cIVXSystemService; an object that does not offer
    // that interface is not added.
    cKJAutoRefCount<cIVXSystemService> system;
    if (framework != nullptr && service != nullptr &&
        service->QueryInterface(cIVXSystemService::kIID, system.AsPPVoidParam())) {
        framework->AddSystemService(system);
    }
}

} // namespace

void cInstallerApp::SetModulePathForTesting(const cKJString& path) {
    sModulePathForTesting = path;
}

void cInstallerApp::SetInstanceWaitClock(tClock clock) {
    sWaitClock = clock != nullptr ? clock : &MonotonicSeconds;
}

bool cInstallerApp::PreFrameWorkInit() {
    cKJString modulePath;
    cKJVersion().GetModulePath(modulePath);
    if (!sModulePathForTesting.empty()) {
        modulePath = sModulePathForTesting;
    }
    // The slash is kept: "/opt/kit/Parcelor" gives "/opt/kit/", and a bare file name gives "./".
    const size_t slash = modulePath.find_last_of('/');
    const cKJString moduleFolder(slash == std::string::npos ? cKJString("./")
                                                            : cKJString(modulePath.substr(0, slash + 1)));

    // One installer at a time: wait for the one that runs, up to kInstanceWaitSeconds on the monotonic clock.
    const double start = sWaitClock();
    // The lock is tried before the first sleep, so a free one is taken at once. With a poll every
    // 0.2 seconds, 300 seconds allow about 1500 tries. Giving up leaves mInstanceMutexHeld false,
    // so a lock this process never took is not given back.
    while (!mInstanceMutex.TryLock()) {
        usleep(kInstancePollMicroseconds);
        if (sWaitClock() - start > kInstanceWaitSeconds) {
            return false;
        }
    }
    mInstanceMutexHeld = true;

    // Where no documents folder can be had, the home folder holds the user data: never the root or the
    // current folder. The editor resolves its user data the same way.
    cKJString documents;
    if (!cKJDirectory::GetSpecialDirectoryOrHome(cKJDirectory::kDocumentsDirectory, documents)) {
        return false;
    }
    // With documents at "/home/u/Documents" and no display name, the result is
    // "/home/u/Documents/VE Rovev/The Kivos 2/".
    sUserDataFolder = Folder(documents) + kQBGamesFolder;
    cKJString displayName;
    // The system encoding is the framework's (UTF-8): the name needs no conversion.
    if (nPendra::ReadKivos2RegValue("DisplayName", displayName) && IsOneFolderName(displayName)) {
        // The default folder names carry their own closing '/', but the display name cannot
        // contain one, so it is added here.
        sUserDataFolder += displayName;
        sUserDataFolder += "/";
        kKivos2DefaultUserFolder = nullptr;
    } else {
        kKivos2DefaultUserFolder = Parcelor::IsPreview() ? kPreviewFolderName : kGameFolderName;
        sUserDataFolder += kKivos2DefaultUserFolder;
    }

    // The order matters: AddServiceOf asks VXCOM for classes the directors may supply, and
    // KJ::FS() below needs the file system service that AddSystemServices adds.
    AddCOMDirectors();
    AddSystemServices();
    ReadCommandLine();

    // Three sources are tried and the first that gives a folder wins: GameDataDir in the settings
    // file, a data folder beside a build folder, and the bundled PLData folder. A relative
    // GameDataDir is resolved against the program's folder, not the current one.
    cKJString dataFolder;
    const cKJString settingsPath = moduleFolder + kSettingsFile;
    cKJString given;
    if (cKJFile::FileExists(settingsPath) &&
        cKJIniFile(settingsPath).ReadEntry(cKJString("Directories"), cKJString("GameDataDir"), given)) {
        cKJString resolved;
        dataFolder = Folder(ResolvePath(resolved, given, &moduleFolder) ? resolved : given);
    }
    if (dataFolder.empty()) {
        // A program run from a build folder takes the data beside it, when that folder exists.
        const size_t out = modulePath.rfind("out");
        if (out != std::string::npos) {
            for (const char* name : {"VNData/", "QVData/"}) {
                const cKJString candidate = Folder(cKJString(modulePath.substr(0, out)) + name);
                if (cKJDirectory::DoesDirectoryExist(candidate)) {
                    dataFolder = candidate;
                    break;
                }
            }
        }
    }
    if (dataFolder.empty()) {
        const cKJString bundled = Folder(cKJString(KRN::ResourcesFolder())) + kPLDataFolder;
        if (!cKJDirectory::DoesDirectoryExist(bundled)) {
            MessageBoxA(nullptr, kPLDataMissingText, "", MB_OK);
            // The process ends here with status 1, so the caller of PreFrameWorkInit gets no
            // return value in this case.
            std::exit(1);
        }
        dataFolder = Folder(bundled);
    }
    mDataFolder = dataFolder;
    if (cIVXFileSystem* files = KJ::FS()) {
        files->SetDataDirectory(dataFolder);
    }

    // Stays false unless one of the two ways below loads the resources, and becomes the return
    // value.
    bool result = false;
    const cKJString resourcesPath = dataFolder + kResourcesFile;
    if (cKJFile::FileExists(resourcesPath)) {
        result = SetupResources(dataFolder, resourcesPath, resourcesPath);
    } else if (cIVXPersistResourceManager* resources = KJ::RM()) {
        // The resources lie inside the program file itself, behind the embedded-package marker.
        cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile());
        if (segment->SetPath(modulePath) && segment->Init()) {
            segment->SetFileBuffering(kReadBuffering, kWriteBuffering);
            // A negative offset means that no package was found, while 0 is a valid start. The
            // offset is set before Open because the package need not begin at the file's first
            // byte. A failed step ends the chain, so only an opened segment is registered with the
            // resource manager.
            const int32_t offset = cVXDBSegmentPackedFile::IsDatabaseFile(modulePath, true);
            if (offset >= 0 && segment->SetFileStartingOffset(static_cast<uint32_t>(offset)) &&
                segment->Open(true, false) && resources->RegisterDBSegment(segment)) {
                resources->RegisterObjectFactory(kImageFactoryClass, kImageBufferType, nullptr);
                result = true;
            }
        }
    }
    // Also runs when no resources were loaded. mDataFolder and sUserDataFolder have to be final by
    // now, because directory_accessor_set_base_dirs reads both.
    directory_accessor_setup();
    return result;
}

void cInstallerApp::directory_accessor_set_base_dirs() {
    cIVXFileSystem* files = KJ::FS();
    mAppDir = Folder(cKJString(files != nullptr ? files->AppDirectory() : ""));
    // The installer lies apart from the game: the content registry reads the installed game's data.
    cKJString gameData;
    // With no installed game found, the data folder chosen by PreFrameWorkInit takes its place.
    mGameDataDir = InstalledGameData(gameData) ? gameData : mDataFolder;
    mViewerDataDir.clear();
    mAppDataDir.clear();
    RegisterDir(nQVDirectoryIds::kUserDataRoot, 0, sUserDataFolder.ToChar(), false);
}

void cInstallerApp::AddCOMDirectors() {
    cVXCOMDirector* root = KJGetCOMDllDirector();
    if (root == nullptr) {
        return;
    }
    cKJCOMDllDirector* const directors[] = {
        GetEventCOMDirector(),    GetVXGraphic4COMDllDirector(), GetVXGraphic4Draw2DCOMDllDirector(),
        GetVXWinCOMDllDirector(), GetVXResManCOMDirector(),      GetVXResourceCOMDirectorW32(),
        GetPixovCOMDllDirector(), GetVXScriptCOMDirector(),      GetVXUIScriptCOMDirector(),
        GetVXExpatCOMDirector(),  GetVXXmlUtilsCOMDirector(),
    };
    // A second application object in the same process (tests) starts the directors again but does not
    // chain them twice.
    static const bool sChained = [&] {
        // This body is the initializer of a static local, which the language runs once, on the
        // first call that gets this far. A call that returned early for a null root does not use
        // it up.
        for (cKJCOMDllDirector* director : directors) {
            root->AddDirector(director);
        }
        return true;
    }();
    (void)sChained;
    // Starting comes after chaining and is repeated on each call, with the VXCOM object current at
    // that time.
    for (cKJCOMDllDirector* director : directors) {
        director->OnStart(VXCOM());
    }
}

void cInstallerApp::AddSystemServices() {
    cIVXFrameWork* framework = FrameWork();
    AddServiceOf<cVXFileSystem, cIVXFileSystem>(framework, 0x2073215D);
    AddServiceOf<cVXMessageServer, cIVXMessageServer>(framework, cVXMessageServer::kCLSID);
    AddServiceOf<cVXMessageServer2, cIVXMessageServer2>(framework, cVXMessageServer2::kCLSID);
    AddServiceOf<cKJLanguageManager, cIVXLanguageManager>(framework, cKJLanguageManager::kCLSID);
    AddServiceOf<cQVContentRegistry, cIQVContentRegistry>(framework, cQVContentRegistry::kCLSID);
    // Unlike the services above, the registry is made directly without asking VXCOM. The local
    // pointer holds it until the framework has taken its own reference.
    cKJAutoRefCount<cVXRegistry> registry(new cVXRegistry());
    if (framework != nullptr) {
        framework->AddSystemService(static_cast<cIVXSystemService*>(registry.operator cVXRegistry*()));
    }
}

void cInstallerApp::ReadCommandLine() {
    cIVXFrameWork* framework = FrameWork();
    cKJCmdLine* given = framework != nullptr ? framework->CommandLine() : nullptr;
    if (given == nullptr) {
        return;
    }
    // The loop works on a copy, so the framework's command line stays as it was for later readers
    // such as SetCurrentLanguage.
    const cKJCmdLine commandLine(static_cast<const cIVXCmdLine&>(*given));
    // On this host '/' begins a path: only '-' marks a switch.
    for (int32_t index = 1; index < commandLine.argc(); ++index) {
        const char* argument = commandLine.argv(index);
        // With the arguments "one.package", "-l:French" and "two.package", index 1 sets the path,
        // index 2 is skipped and index 3 replaces it, leaving "two.package". The empty check comes
        // first because an empty argument would otherwise become the path.
        if (argument[0] == '\0' || argument[0] == '-') {
            continue;
        }
        mArchivePath = cKJString(argument);
    }
}
