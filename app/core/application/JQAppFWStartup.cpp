// The application's start-up: PreFrameWorkInit, Init, the materials and PostFrameWorkInit.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/application/JQAppFW.h"
#include "app/core/application/JQAppMessages.h"
#include "app/core/application/JQPackedResourceParserSource.h"
#include "app/core/application/JQUIController.h"
#include "app/core/setup/JQAppSetup.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/QVString.h"
#include "family/config/QVCheatSystem.h"
#include "family/config/QVConfigMaterialSettings.h"
#include "family/config/QVConfigPropertyHelper.h"
#include "family/config/QVConfigurationChangeManager.h"
#include "family/config/QVPropertyCommands.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXWinMgr.h"
#include "net/web/QVWebService.h"
#include "resdb/VXPersistDBSegment.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "shell/Win32CodePage.h"
#include "shell/Win32MessageBox.h"
#include "system/KJCmdLine.h"
#include "text/KJLanguageManager.h"
#include "ui/core/library/VXWinIMEBinding.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nPendra {

// Full width of the loading bar, measured in Init before the bar is shrunk; it stays 0 if the
// loading screen has no bar.
int32_t mLoadingBarWidth = 0;

namespace {

constexpr uint32_t kGameTextDir = 0xCC9F6E91;
constexpr uint32_t kUserDataDir = 0x2BCFCE83;
constexpr uint32_t kGameResDir = 0xEC432753;
constexpr uint32_t kLocaleDir = 0x6CD89F8D;
constexpr uint32_t kDownloadsDir = 0x2C900C4C;
constexpr uint32_t kUIDataDir = 0x6CBE1CA3;
constexpr uint32_t kMaterialScriptDir = 0x0C9F79C6;
constexpr uint32_t kGroupMapMask = 0xFFFF;
constexpr uint32_t kSegmentIID = 0x656B8F0C;
constexpr uint32_t kApplicationTextGroup = 0x7F8760BB;
constexpr uint32_t kCrashTextGroup = 0x7F2128D7;
constexpr uint32_t kLoginDialogCLSID = 0xCD22FE2F;
constexpr uint32_t kLoadingScreenScript = 0xEECA0022;
constexpr uint32_t kScriptGroup = 0xA99D8A11;
constexpr uint32_t kLoadingScreenId = 1;
constexpr uint32_t kLoadingBarId = 16;
constexpr int32_t kLoadingBarStartWidth = 5;
constexpr int32_t kLoadingScreenWidth = 800;
constexpr int32_t kLoadingScreenHeight = 600;
constexpr uint32_t kThai = 19;
constexpr uint32_t kEnglish = 1;
constexpr uint32_t kCanvasShowStyle = 10;
constexpr uint16_t kMaterialFileFlags = 5;
constexpr const char* kZeroWidthSpace = "\xE2\x80\x8B";

using tCanvasPtr =
    cKJSysServPtr<nVXGraphic4::cICanvas, nVXGraphic4::cICanvas::kIID, nVXGraphic4::cICanvas::kServiceID>;
using tSceneGraphPtr =
    cKJSysServPtr<nVXSceneGraph::cISceneGraphSystem, nVXSceneGraph::cISceneGraphSystem::kIID,
                  nVXSceneGraph::cISceneGraphSystem::kServiceID>;
using tWebServicePtr = cKJSysServPtr<cIQVWebService, cIQVWebService::kIID, cQVWebService::kServiceID>;
using tCheatSystemPtr = cKJSysServPtr<cIQVCheatSystem, cIQVCheatSystem::kIID, cIQVCheatSystem::kServiceID>;
using tUIScriptServicePtr =
    cKJSysServPtr<cIVXUIScriptService, cIVXUIScriptService::kIID, cIVXUIScriptService::kServiceID>;

std::string DirPath(uint32_t id) {
    cKJString path;
    // A folder that cannot be resolved gives an empty string, which PreFrameWorkInit tests before
    // it creates the downloads folder.
    if (!QV::Dir(id, &path, true, false)) {
        return {};
    }
    return std::string(path.ToChar());
}

cKJAutoRefCount<cKJFile> OpenForReading(const std::string& path) {
    std::error_code error;
    // The overload with an error code reports a bad path as false instead of throwing, so a
    // missing file simply gives a null holder.
    if (!std::filesystem::is_regular_file(path, error)) {
        return nullptr;
    }
    cKJAutoRefCount<cKJFile> file(new cKJFile(path.c_str()));
    if (!file->Open(cKJFile::kAccessRead, cKJFile::kOpenExisting, cKJFile::kShareRead)) {
        return nullptr;
    }
    return file;
}

// The localized string, or the default text when the UI texts do not have it.
void LoadText(cKJString& target, int16_t set, int16_t index, uint32_t group) {
    const cQVString text(set, index, group);
    // A missing text leaves the target alone, so a target loaded earlier keeps its earlier
    // content.
    if (text.WasFound()) {
        target = text;
    }
}

void RemoveZeroWidthSpaces(cKJString& text) {
    std::string plain(text.ToChar());
    for (size_t at = plain.find(kZeroWidthSpace); at != std::string::npos;
         at = plain.find(kZeroWidthSpace, at)) {
        // The sequence is three bytes long. The search goes on from the same position because the
        // rest of the text has moved there: "a", two of these spaces and "b" make 8 bytes, both
        // hits are at offset 1, and "ab" remains.
        plain.erase(at, 3);
    }
    text = cKJString(plain.c_str());
}

} // namespace

std::vector<std::string> DownloadPackages(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    // A folder that is missing or cannot be read ends the loop through the error code, and the
    // paths found so far are returned.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // Plain package files of the folder itself: no link is followed and no sub-folder is walked.
        std::error_code statusError;
        // Each entry has its own error code, so one unreadable entry is passed over without ending
        // the walk. The link test is needed because is_regular_file looks at a link's target. The
        // extension must match in lower case.
        if (entry->is_regular_file(statusError) && !entry->is_symlink(statusError) &&
            entry->path().extension() == ".package") {
            paths.push_back(entry->path().string());
        }
    }
    return paths;
}

// Prepares what the framework needs before Init. The steps build on each other: the registrations
// of step 3 and the language of step 4 must both be in place when step 9 creates the segments. A
// missing package file, language manager or persist system only skips its own part, and the result
// is true in every case.
bool cJQAppFW::PreFrameWorkInit() {
    // 1.
    const std::string textFolder = DirPath(kGameTextDir);
    // Both packages are kept open in members; a missing one leaves its member null and start-up
    // continues.
    mUIPackageFile = OpenForReading(textFolder + "eMKR.package");
    mUITextPackageFile = OpenForReading(textFolder + "uitext.package");
    // 2.
    mExceptionHandler.SetReportFileDirectory(DirPath(kUserDataDir).c_str());
    // The cast selects the message target base of this object, through which the exception handler
    // notifies it.
    mExceptionHandler.AddNotification(static_cast<cIVXMessageTarget2*>(this));
    // 3.
    LoadRegistry();
    // 4.
    uint32_t language = kEnglish;
    cIVXLanguageManager* languages = KJ::LM();
    cIVXFrameWork* framework = FrameWork();
    cKJCmdLine* commandLine = framework != nullptr ? framework->CommandLine() : nullptr;
    cKJString name;
    uint32_t named = 0;
    uint32_t gameValue = 0;
    // The "l" switch wins if it names a language the manager knows. A missing switch or an unknown
    // name falls through to the registry value, which uses the game's own numbering and is
    // converted. If that cannot be read either, English (1) stays.
    if (commandLine != nullptr && commandLine->IsSwitchPresent("l", name, true) && languages != nullptr &&
        languages->GetLanguageIDFromLanguageEnglishName(name, named)) {
        language = named;
    } else if (ReadKivosRegKey("Language", gameValue)) {
        language = static_cast<uint32_t>(LanguageFromGameValue(gameValue));
    }
    if (languages != nullptr) {
        languages->SetCurrentLanguage(language);
        // 5.
        cKJString folder;
        // The folder is looked up for the language the manager reports back, not for the one
        // requested. A folder name "X" registers "Locale/X/" below the game's resource folder.
        if (languages->GetLanguageDirectoryName(folder, languages->GetCurrentLanguage())) {
            const std::string relative = "Locale/" + std::string(folder.ToChar()) + "/";
            RegisterDir(kLocaleDir, kGameResDir, relative.c_str(), false);
        }
    }
    // 6.
    const std::string downloads = DirPath(kDownloadsDir);
    if (!downloads.empty()) {
        std::error_code error;
        // A failure to create the folder is not reported; the listing below then finds nothing.
        std::filesystem::create_directories(downloads, error);
        for (const std::string& path : DownloadPackages(downloads)) {
            // Remembers the packages that are already in the folder at start-up.
            mKnownDownloads.insert(path);
        }
    }
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist != nullptr) {
        // 7.
        persist->BuildGroupMap(kGroupMapMask);
        // 8.
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        const std::string uiData = DirPath(kUIDataDir);
        // The local holder gives up its reference at the end of this block.
        persist->CreateGameDataSegment(kSegmentIID, segment.AsPPVoidParam(),
                                       cIQVPersistSystem::kSegmentTypeFolder, uiData.c_str(), "VaNTUUI.data",
                                       1, false);
    }
    // 9.
    CreateRegisteredObjects();
    // 10.
    VXWinAddIMEServices(VXCOM(), framework, commandLine);
    // 11.
    mPropertyHelper = std::make_unique<cQVConfigPropertyHelper>(false);
    // The file names have to be known before the two load calls, and the general properties are
    // loaded before the locale's own.
    mPropertyHelper->EstablishFilenames();
    mPropertyHelper->LoadProperties();
    mPropertyHelper->LoadLocaleSpecificProperties();
    return true;
}

// Brings up the device, the window, the loading screen, the cheats and the materials. It returns
// false when another instance or the game is running, when no graphics device can be set up, or
// when there is no window manager. Registration for notifications and ticks comes last, so a start
// that fails on the way is never ticked.
bool cJQAppFW::Init() {
    // 1.
    LoadText(gApplicationName, 7, 22, kApplicationTextGroup);
    cKJString message;
    if (mOtherInstanceRunning) {
        LoadText(message, 8, 17, kApplicationTextGroup);
    }
    // Tested second, so its text replaces the other one when both flags are set.
    if (mGameRunning) {
        LoadText(message, 8, 16, kApplicationTextGroup);
    }
    LoadText(gErrorDialogTextException, 153, 8, kCrashTextGroup);
    // 2.
    cIVXLanguageManager* languages = KJ::LM();
    // Has to run after the texts are loaded and before the message box and the window caption use
    // them.
    if (languages != nullptr && languages->GetCurrentLanguage() == kThai) {
        RemoveZeroWidthSpaces(gApplicationName);
        RemoveZeroWidthSpaces(message);
        RemoveZeroWidthSpaces(gErrorDialogTextException);
    }
    // 3.
    if (mOtherInstanceRunning || mGameRunning) {
        MessageBoxA(nullptr, message.ToChar(), gApplicationName.ToChar(), 0);
        return false;
    }
    // 4.
    mLoading = true;
    // 5.
    mConfigurationChangeManager = nullptr;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(cIQVConfigurationChangeManager::kManagerCLSID,
                            cIQVConfigurationChangeManager::kIID,
                            mConfigurationChangeManager.AsPPVoidParam());
    }
    if (mConfigurationChangeManager != nullptr) {
        mConfigurationChangeManager->Init();
    }
    mDeviceSettings = new cJQConfigDevice();
    // The null test comes first because the second condition calls through the manager. Past this
    // block the manager is known to exist.
    if (mConfigurationChangeManager == nullptr ||
        !mDeviceSettings->PickStartingDevice(mConfigurationChangeManager->GetConfigurationManager())) {
        std::fprintf(stderr, "Morphery: no graphics device could be set up (is there a display?)\n");
        // Lets the caller tell this failure from the other reasons for which Init returns false.
        mNoGraphicsDevice = true;
        return false;
    }
    mConfigurationChangeManager->RegisterProperties();
    // 6.
    const tCanvasPtr canvas;
    if (canvas) {
        cKJAutoRefCount<nVXGraphic4::cICanvasW32> procedures;
        if (canvas->QueryInterface(nVXGraphic4::cICanvasW32::kIID, procedures.AsPPVoidParam()) &&
            procedures != nullptr) {
            // Added before the canvas is shown, so the application can already filter the messages
            // that showing the window causes.
            procedures->AddWinProcFilter(static_cast<cIVXWinProcFilterW32*>(this), true);
        }
        canvas->SetCaption(gApplicationName.ToChar());
        canvas->Show(kCanvasShowStyle);
    }
    // 7.
    SetupWindowControlManager();
    // 8.
    cIVXWinMgr* windows = KJ::WM();
    if (windows == nullptr) {
        return false;
    }
    // An earlier main window is shut down and detached before the new controller takes its place.
    if (cIVXWin* previous = windows->GetMainWindow()) {
        previous->Shutdown();
        windows->SetMainWin(nullptr);
    }
    cKJAutoRefCount<cJQUIController> controller(new cJQUIController());
    // One object plays both parts: the main window, and the controller reached through
    // mUIController.
    mUIController = static_cast<cIJQUIController*>(controller);
    windows->SetMainWin(controller);
    // 9.
    if (const tUIScriptServicePtr scripts; scripts) {
        const cVXPersistResourceKey key(0, kScriptGroup, kLoadingScreenScript);
        cIVXWin* screen = scripts->CreateWindowFromScript(key, nullptr, kLoadingScreenId);
        if (screen != nullptr && canvas) {
            const cKJRect client = canvas->ScreenSpaceClientRect();
            // Centres the 800 by 600 screen: a client area of 1024 by 768 gives (112, 84). A
            // smaller area gives negative positions, such as -80 for a width of 640, so both sides
            // are cut equally.
            screen->VXWinMoveTo((client.Width() - kLoadingScreenWidth) / 2,
                                (client.Height() - kLoadingScreenHeight) / 2);
        }
        if (screen != nullptr) {
            // Gives back the reference from the creation; the bar is looked up through the
            // controller afterwards, not through this pointer.
            screen->Release();
        }
    }
    // 10.
    if (cIVXWin* bar = controller->GetChildWindowFromIDRecursive(kLoadingBarId)) {
        // The full width must be read before the next line reduces it to 5, or it would be lost.
        mLoadingBarWidth = bar->GetW();
        bar->SetW(kLoadingBarStartWidth);
    }
    // 11.
    if (canvas) {
        // Brings the loading screen up to date now, because the cheat files and materials are read
        // before Init returns.
        canvas->Update();
    }
    // 12.
    if (const tCheatSystemPtr cheats; cheats) {
        // The commands are registered before the cheat files are loaded, so that the files can use
        // them.
        RegisterBasicCommands(cheats->AsParser());
    }
    LoadCheatFiles();
    // 13.
    SetupMaterials();
    if (canvas) {
        canvas->Update();
    }
    // 14.
    mNotifications.AddAllNotifications(static_cast<cIVXMessageTarget2*>(this), nullptr);
    if (cIVXFrameWork* framework = FrameWork()) {
        framework->AddToTick(AsIVXSystemService());
    }
    return true;
}

// Prepares the material parser and then reads the scripts. Commands, paths and settings must all
// be in place before ParseFiles, which is the last step. Without a scene graph system nothing is
// done.
void cJQAppFW::SetupMaterials() {
    const tSceneGraphPtr sceneGraph;
    if (!sceneGraph) {
        return;
    }
    nVXSceneGraph::cIMaterialParser* parser = sceneGraph->MaterialParser();
    nVXCommandParser::cIFileParser* files = sceneGraph->MaterialFileParser();
    // 1.
    if (parser != nullptr) {
        QVRegisterPropertyCommands(parser);
    }
    // 2.
    std::vector<cKJString> paths;
    QV::DirList(kMaterialScriptDir, &paths, true, false);
    for (const cKJString& path : paths) {
        cKJAutoRefCount<cPackedResourceParserSource> source(new cPackedResourceParserSource());
        std::string chosen(path.ToChar());
        // Only the file name is kept, so "a/b/c.txt" is looked for as "packed:/c.txt". A packed
        // copy is preferred to the file on disk.
        const std::string packed = "packed:/" + std::filesystem::path(chosen).filename().string();
        if (source->Exists(packed.c_str())) {
            chosen = packed;
            if (parser != nullptr) {
                // The parser needs this source to read a "packed:/" path; a path without a packed
                // copy leaves the parser's source unchanged.
                parser->SetSource(source);
            }
        }
        if (files != nullptr) {
            files->AddInputFilePath(chosen.c_str(), kMaterialFileFlags);
        }
    }
    // 3.
    mMaterialSettings = new cQVConfigMaterialSettings();
    // The settings are initialised before the scripts are parsed and stay alive in the member
    // afterwards.
    mMaterialSettings->Init();
    // 4.
    if (files != nullptr) {
        files->ParseFiles();
    }
}

bool cJQAppFW::PostFrameWorkInit() {
    // The web service is optional, and its absence does not fail the start.
    if (const tWebServicePtr web; web) {
        web->SetLoginDialogVXCLSID(kLoginDialogCLSID);
    }
    return true;
}

} // namespace nPendra
