#include "app/core/application/JQAppFW.h"

#include <filesystem>
#include <string>

#include "app/core/application/JQUserFolders.h"
#include "app/core/setup/JQAppSetup.h"
#include "family/common/QVIniFile.h"
#include "files/KJDirectory.h"
#include "files/KJPathFunctions.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFileSystem.h"
#include "framework/VXFrameWork.h"
#include "net/web/QVWebService.h"
#include "shell/KRNStringFile.h"
#include "shell/MorpheryStartup.h"
#include "system/KJCmdLine.h"

namespace nPendra {
namespace {

constexpr bool kGeneralRow = false;
constexpr const char* kSettingsFile = "vantu.ini";
constexpr const char* kPreviewData = "MRData";
constexpr const char* kDefaultGameData = "./QVData/";
constexpr const char* kViewerData = "Viewer/Res/";
constexpr const char* kCompanyFolder = "VE Rovev/";
constexpr const char* kGameFolderName = "The Kivos 2";
constexpr const char* kPreviewFolderName = "The Kivos 2 Morphery Preview";
constexpr uint32_t kSharedDataRoot = 0xEBCFCE8E;

struct tRow {
    uint32_t id;
    uint32_t parentId;
    const char* path;
};

// The application's own configuration folder and registration files, in place of the game's.
constexpr tRow kApplicationRows[] = {
    {0xCC9F7591, nQVDirectoryIds::kGameRes, "VNConfig/"},
    {0x4BE75253, nQVDirectoryIds::kGameSys, "VNResources.ini"},
    {0x0BE7523C, nQVDirectoryIds::kGameSys, "VNReleaseResources.ini"},
};

// The default user data and its seven template folders.
constexpr tRow kDefaultUserDataRows[] = {
    {kDefaultUserDataDir, nQVDirectoryIds::kGameRes, "UserData/"},
    {0x8CE453ED, kDefaultUserDataDir, "Neighborhoods/"},
    {0x2D4852CE, kDefaultUserDataDir, "Collections/"},
    {0xAD62B375, kDefaultUserDataDir, "Storytelling/"},
    {0x6D93ABE7, kDefaultUserDataDir, "Thumbnails/"},
    {0x4DBDDA90, kDefaultUserDataDir, "QX4Terrains/"},
    {0x8DD48787, kDefaultUserDataDir, "Cameras/"},
    {0xCDE2E39B, kDefaultUserDataDir, "Config/"},
};

cKJString Folder(const cKJString& path) {
    cKJString folder(path);
    CanonicalizeDirectory(folder, '/');
    return folder;
}

// The full, canonical form of a folder path (a relative one against the current folder); the path as it
// stands when it cannot be made full.
cKJString FullFolder(const cKJString& path) {
    cKJString full;
    return Folder(ResolvePath(full, path) ? full : path);
}

cKJCmdLine* CommandLine() {
    cIVXFrameWork* framework = KJGetFramework();
    return framework != nullptr ? framework->CommandLine() : nullptr;
}

// A value of the settings file; an empty one counts as missing, as it would name the root folder.
bool ReadSetting(cQVIniFile& file, const char* section, const char* key, cKJString& value) {
    cKJString read;
    if (!file.ReadEntry(cKJString(section), cKJString(key), read) || read.empty()) {
        return false;
    }
    value = read;
    return true;
}

// Every piece of `text` between spaces becomes one more argument; empty pieces add nothing.
void AppendArguments(const cKJString& text) {
    cKJCmdLine* commandLine = CommandLine();
    if (commandLine == nullptr) {
        return;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            commandLine->InsertArgument(cKJString(text.substr(start, end - start)), commandLine->argc());
        }
        start = end + 1;
    }
}

// The preview edition's game data: the entry "MRData" of the program's data folder, as IsPreview finds it.
bool PreviewGameData(cKJString& folder) {
    if (!Morphery::IsPreview()) {
        return false;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(KRN::ResourcesFolder(), error)) {
        if (entry.path().stem() == kPreviewData) {
            folder = cKJString(entry.path().string() + "/");
            return true;
        }
    }
    return false;
}

// The name of the user's folder below "VE Rovev/", ending in "/". The game's "DisplayName" is used only
// when it is one folder name: it comes from outside and must not lead elsewhere.
cKJString UserFolderName() {
    cKJString name;
    if (!ReadKivos2RegValue("DisplayName", name) || !IsOneFolderName(name)) {
        name = cKJString(Morphery::IsPreview() ? kPreviewFolderName : kGameFolderName);
    }
    name.append("/");
    return name;
}

// Where the folder cannot be had, the home folder: never the current folder, which is the game's. The
// installer resolves the user data the same way.
cKJString SpecialFolder(cKJDirectory::SpecialDirectoryType type) {
    cKJString folder;
    if (!cKJDirectory::GetSpecialDirectoryOrHome(type, folder)) {
        return {};
    }
    return Folder(folder);
}

} // namespace

void cJQAppFW::directory_accessor_set_base_dirs() {
    cIVXFileSystem* files = KJ::FS();
    cKJString appDir = Folder(cKJString(files != nullptr ? files->AppDirectory() : ""));
    cKJString gameDataDir;
    cKJString viewerDataDir;
    bool gameDataGiven = false;
    bool viewerDataGiven = false;

    const cKJString settingsPath = appDir + kSettingsFile;
    if (cKJFile::FileExists(settingsPath)) {
        cQVIniFile settings(settingsPath);
        cKJString value;
        if (settings.ReadEntry(cKJString("CommandLine"), cKJString("Append"), value)) {
            AppendArguments(value);
        }
        if (ReadSetting(settings, "Directories", "AppDir", value)) {
            appDir = Folder(value);
        }
        if (ReadSetting(settings, "Directories", "GameDataDir", value)) {
            gameDataDir = Folder(value);
            gameDataGiven = true;
        }
        if (ReadSetting(settings, "Directories", "ViewerDataDir", value)) {
            viewerDataDir = Folder(value);
            viewerDataGiven = true;
        }
        // The exchange the web service talks to: where its settings file lies and the host its
        // connection check reaches.
        if (ReadSetting(settings, "WebService", "IniFileURL", value)) {
            nQVWeb::SetIniFileURL(value);
        }
        if (ReadSetting(settings, "WebService", "PingAddress", value)) {
            nQVWeb::SetPingAddress(value);
        }
    }
    // One folder from the file alone is not enough: both come from the defaults then.
    if (!gameDataGiven || !viewerDataGiven) {
        cKJString candidate;
        if (!PreviewGameData(candidate)) {
            candidate = appDir + kDefaultGameData;
        }
        candidate = FullFolder(candidate);
        gameDataDir = cKJDirectory::DoesDirectoryExist(candidate) ? candidate : appDir;
        viewerDataDir = appDir + kViewerData;
    }

    RegisterDir(nQVDirectoryIds::kAppDir, 0, appDir.ToChar(), kGeneralRow);
    if (files != nullptr) {
        files->SetAppDirectory(appDir);
        files->SetDataDirectory(gameDataDir);
    }
    mAppDir = appDir;
    mGameDataDir = gameDataDir;
    mViewerDataDir = viewerDataDir;
    mAppDataDir = gameDataDir;
}

void cJQAppFW::directory_accessor_setup() {
    cQVAppCommonImpl::directory_accessor_setup();
    for (const tRow& row : kApplicationRows) {
        RegisterDir(row.id, row.parentId, row.path, kGeneralRow);
    }

    const cKJString folderName = UserFolderName();
    const cKJString documentsBase =
        SpecialFolder(cKJDirectory::kDocumentsDirectory) + kCompanyFolder + folderName;
    const cKJString sharedBase =
        SpecialFolder(cKJDirectory::kCommonDocumentsDirectory) + kCompanyFolder + folderName;

    for (const tRow& row : kDefaultUserDataRows) {
        RegisterDir(row.id, row.parentId, row.path, kGeneralRow);
    }
    cKJString defaultUserData;
    Dir(kDefaultUserDataDir, &defaultUserData, true, false);

    cKJCmdLine* commandLine = CommandLine();
    cKJString userRoot = documentsBase;
    cKJString value;
    if (commandLine != nullptr && commandLine->IsSwitchPresent("activeUserDataDir", value, true)) {
        const cKJString chosen = FullFolder(value);
        // The game's own default user data is never the user's folder.
        if (chosen != Folder(defaultUserData)) {
            userRoot = chosen;
        }
    }
    cKJDirectory::EnsureDirectoryExists(userRoot);
    RegisterDir(nQVDirectoryIds::kUserDataRoot, 0, userRoot.ToChar(), kGeneralRow);

    cKJString sharedRoot = sharedBase;
    if (commandLine != nullptr && commandLine->IsSwitchPresent("activeAllUsersDataDir", value, true)) {
        sharedRoot = FullFolder(value);
    }
    cKJDirectory::EnsureDirectoryExists(sharedRoot);
    RegisterDir(kSharedDataRoot, 0, sharedRoot.ToChar(), kGeneralRow);

    for (const tUserFolder& row : kUserFolders) {
        cKJString userPath;
        if (!Dir(row.userId, &userPath, true, false)) {
            continue;
        }
        cKJString templatePath;
        if (row.kind == eUserFolderKind::kFile) {
            cKJString name;
            cKJFile::GetPathName(userPath, name, true);
            templatePath = defaultUserData + name;
        } else if (!Dir(row.templateId, &templatePath, true, false)) {
            continue;
        }
        const bool forced = commandLine != nullptr && commandLine->IsSwitchPresent(row.forceSwitch);
        InstallUserFolder(row.kind, templatePath, userPath, forced);
    }

    cKJString logs;
    if (Dir(nQVDirectoryIds::kLogs, &logs, true, false)) {
        cKJDirectory::EnsureDirectoryExists(logs);
    }
}

} // namespace nPendra
