/*
 * Takes the installer from a started framework to its open window, or stops it with a message box
 * while the editor or the game runs. Init selects the language first, because the refusal text and
 * the window caption are both loaded afterwards in the current language. It then gives the script
 * service its text factory, sizes and shows the canvas, subscribes to the two window messages,
 * opens the archive and sets up the windows. The running flags and mArchivePath must have been
 * filled in before Init, which only reads them.
 */
#include "installer/InstallerApp.h"

#include "app/core/setup/JQAppSetup.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "installer/LocalizedStringScriptServiceResourceFactory.h"
#include "resdb/VXPersistResourceKey.h"
#include "shell/Win32MessageBox.h"
#include "system/KJCmdLine.h"
#include "text/KJLanguageManager.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace {

constexpr uint32_t kUITextType = 0x2026960B;
constexpr uint32_t kRefusalText = 0x00990010;
constexpr uint32_t kCaptionText = 0x00090001;
constexpr int32_t kCanvasWidth = 480;
constexpr int32_t kCanvasHeight = 360;
constexpr uint32_t kCanvasConfigFlags = 14;
constexpr uint32_t kShowStyle = 0;
constexpr uint32_t kEnglish = 1;

// A UI text of the current language through `factory`; false when the factory gave only its fallback
// ("0x" and the text's id), that is when the language has no such text.
bool LoadUIText(cIVXUIScriptServiceResourceFactory* factory, uint32_t id, cKJString& text) {
    if (factory == nullptr) {
        return false;
    }
    cKJString loaded;
    if (!factory->VXUIScriptLoadString(cVXPersistResourceKey(kUITextType, 0, id), loaded)) {
        return false;
    }
    // The longest fallback is "0x" plus eight digits and the terminator, 11 bytes, so 16 are
    // enough. For kCaptionText it reads "0x00090001".
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "0x%08x", id);
    if (loaded == fallback) {
        return false;
    }
    text = loaded;
    return true;
}

template <typename tInterface> cKJAutoRefCount<tInterface> Service(uint32_t serviceId) {
    cKJAutoRefCount<tInterface> service;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        void* out = nullptr;
        if (framework->GetSystemService(serviceId, tInterface::kIID, &out)) {
            // The smart pointer takes its own reference first; Release then gives back the one
            // that came with `out`. A missing framework or service yields a null pointer, which
            // callers must test.
            service = static_cast<tInterface*>(out);
            service->Release();
        }
    }
    return service;
}

} // namespace

bool cInstallerApp::Init() {
    SetCurrentLanguage();
    if (mMorpheryRunning || mGameRunning) {
        // This factory is used directly because the script service gets one only further down,
        // after this branch has returned.
        cKJAutoRefCount<cLocalizedStringScriptServiceResourceFactory> factory(
            new cLocalizedStringScriptServiceResourceFactory());
        cKJString text;
        factory->VXUIScriptLoadString(cVXPersistResourceKey(kUITextType, 0, kRefusalText), text);
        DeleteZeroLengthSpaces(text);
        MessageBoxA(nullptr, text.ToChar(), "", MB_OK);
        return false;
    }

    cKJAutoRefCount<cIVXUIScriptService> scripts =
        Service<cIVXUIScriptService>(cIVXUIScriptService::kServiceID);
    if (scripts != nullptr) {
        cKJAutoRefCount<cLocalizedStringScriptServiceResourceFactory> factory(
            new cLocalizedStringScriptServiceResourceFactory());
        scripts->SetResourceFactory(factory);
    }

    cKJAutoRefCount<nVXGraphic4::cICanvas> canvas =
        Service<nVXGraphic4::cICanvas>(nVXGraphic4::cICanvas::kServiceID);
    if (canvas != nullptr) {
        canvas->SetClientAreaSize(kCanvasWidth, kCanvasHeight);
        canvas->SetMinimumClientAreaSize(kCanvasWidth, kCanvasHeight);
        // LoadUIText leaves its argument untouched on failure, so the built-in caption stays when
        // there is no script service or the language lacks the text.
        cKJString caption(kInstallerWindowCaption);
        LoadUIText(scripts != nullptr ? scripts->GetResourceFactory() : nullptr, kCaptionText, caption);
        canvas->SetCaption(caption.ToChar());
        canvas->SetConfigFlags(kCanvasConfigFlags);
        cKJAutoRefCount<nVXGraphic4::cIGraphicSystem> graphics =
            Service<nVXGraphic4::cIGraphicSystem>(nVXGraphic4::cIGraphicSystem::kServiceID);
        // The monitor to centre on comes from device 0, so without a device the window is not
        // centred.
        if (graphics != nullptr && graphics->NumDevices() > 0 && graphics->Device(0) != nullptr) {
            canvas->CenterClientAreaOnMonitor(graphics->Device(0)->DisplayMonitor());
        }
        nKJGraphic4::SetupDeviceAsWindowed(0, nullptr, nullptr, 1, 0, 0, 0);
        canvas->Show(kShowStyle);
    }

    if (cIVXMessageServer* messages = KJ::MS()) {
        // The cast names one of the two message-target bases, the one whose DoMessage handles
        // these ids.
        messages->AddNotification(static_cast<cIVXMessageTarget*>(this), kInstallMessage);
        messages->AddNotification(static_cast<cIVXMessageTarget*>(this), kQuitMessage);
    }
    // InitArchive needs the language chosen above for its reader, and it settles mArchiveReader
    // before WindowSetup runs.
    InitArchive();
    SetupWinCtrlMgr();
    WindowSetup();
    // InstallArchive hands out a pointer to this set, so it must be filled before the first
    // installation starts.
    mPackageTypes.insert(cKJString("kivoskin"));
    mPackageTypes.insert(cKJString("kivo"));
    mPackageTypes.insert(cKJString("part"));
    return true;
}

void cInstallerApp::SetCurrentLanguage() {
    uint32_t language = kEnglish;
    cIVXLanguageManager* languages = KJ::LM();
    cIVXFrameWork* framework = FrameWork();
    cKJCmdLine* commandLine = framework != nullptr ? framework->CommandLine() : nullptr;
    cKJString name;
    uint32_t named = 0;
    // A switch naming a language the manager does not know counts as absent, and the registry is
    // asked instead.
    if (commandLine != nullptr && commandLine->IsSwitchPresent("l", name, cIVXCmdLine::kStripQuotes) &&
        languages != nullptr && languages->GetLanguageIDFromLanguageEnglishName(name, named)) {
        language = named;
    } else {
        uint32_t code = 0;
        // A code that selects no language keeps English: the manager would take -1 as a language of its
        // own and every text would be missing.
        if (ReadKivos2RegValue("Language", code, "\\1.0") && nPendra::LanguageFromGameValue(code) > 0) {
            language = static_cast<uint32_t>(nPendra::LanguageFromGameValue(code));
        }
    }
    if (languages != nullptr) {
        languages->SetCurrentLanguage(language);
    }
}
