// The staged loader of the application's tick, the main menu's start, the messages and the shutdown.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/core/application/JQAppFW.h"
#include "app/core/application/JQAppMessages.h"
#include "app/screens/JQTextMessageDialog.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "family/config/QVConfigMaterialSettings.h"
#include "family/config/QVConfigurationChangeManager.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "framework/VXWinMgr.h"
#include "resdb/VXPersistDBSegment.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/KJCursorManager.h"
#include "shell/Win32MessageBox.h"
#include "shell/Win32Window.h"
#include "system/KJCmdLine.h"

namespace nPendra {

// The bar's width at fraction 1.0; SetLoadingBar scales it down for the earlier stages.
extern int32_t mLoadingBarWidth;
// LoadNewDownloads remembers the returned paths as plain strings, so a package must be spelled the
// same way on each call to count as already known.
std::vector<std::string> DownloadPackages(const std::string& folder);

namespace {

constexpr uint32_t kKivos3DDir = 0xCC4368F3;
constexpr uint32_t kDownloadsDir = 0x2C900C4C;
constexpr uint32_t kSegmentIID = 0x656B8F0C;
constexpr uint32_t kLoadingBarId = 16;
constexpr uint32_t kLoadingScreenId = 1;
constexpr uint32_t kBusyCursor = 15;
constexpr uint32_t kArrowCursor = 1;
constexpr uint32_t kCharacterBinType = 1;
constexpr uint32_t kMsgLoadingFinished = 0x8D504495;
constexpr uint32_t kMsgCrashReport = 0x0B627AD3;
constexpr uint32_t kMsgFolderChanged = 0x6AE76406;
constexpr uint32_t kMsgCatalogChanged = 0x0D6C65FB;
constexpr uint32_t kCanvasNoUpdate = 0x8;
constexpr uint32_t kApplicationTextGroup = 0x7F8760BB;
constexpr uint32_t kMessageDialogScript = 0xEECA0020;
constexpr int kWritableTests = 101;
constexpr auto kWritablePause = std::chrono::milliseconds(10);
constexpr uint32_t kFaceAge = 3;
constexpr uint32_t kFaceGender = 1;
constexpr int kShowRestore = 9;
// One entry for each loader stage 0 to 5, read with mLoaderStage as the index. A new stage needs
// an entry here, a case in RunLoaderStage and a higher limit in OnTick.
constexpr double kStageFractions[] = {0.2, 0.3, 0.4, 0.6, 0.8, 1.0};

using tCanvasPtr =
    cKJSysServPtr<nVXGraphic4::cICanvas, nVXGraphic4::cICanvas::kIID, nVXGraphic4::cICanvas::kServiceID>;
using tSkinCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                                   nQVMKRCore::cQVSkinCatalog::kServiceID>;
using tBinCatalog = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                  nQVMKRCore::cQVBinCatalog::kServiceID>;
using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

// Null without a window manager, so callers that use the window directly test it first.
cIVXWin* MainWindow() {
    cIVXWinMgr* windows = KJ::WM();
    return windows != nullptr ? windows->GetMainWindow() : nullptr;
}

void SetCursor(uint32_t id) {
    cIVXWinMgr* windows = KJ::WM();
    if (cIVXCursorManager* cursors = windows != nullptr ? windows->GetCursorManager() : nullptr) {
        cursors->SetCursor(id);
    }
}

// An empty folder stays empty instead of becoming "/", so a path that could not be resolved never
// turns into the root folder.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// Empty when the id cannot be resolved; both callers test for that before using the path.
std::string DirPath(uint32_t id) {
    cKJString path;
    return QV::Dir(id, &path, true, false) ? std::string(path.ToChar()) : std::string();
}

// A file that does not exist fails this test too, just like one that is write-protected.
bool IsWritable(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

// Waits until the file can be written (the copy that makes it has ended): 101 tests 10 ms apart, then one
// more.
bool WaitUntilWritable(const std::string& path) {
    // Each failed test is followed by a pause, the last one included, so the calling thread is
    // blocked for at least 101 x 10 ms = 1010 ms before the closing test looks once more.
    for (int test = 0; test < kWritableTests; ++test) {
        if (IsWritable(path)) {
            return true;
        }
        std::this_thread::sleep_for(kWritablePause);
    }
    return IsWritable(path);
}

} // namespace

// The width is cut to whole units: 0.2 of a bar 333 wide is 66.6 and gives 66. The bar is looked
// up by id on each call, so nothing happens when there is no main window or no bar in it.
void cJQAppFW::SetLoadingBar(double fraction) {
    cIVXWin* main = MainWindow();
    cIVXWin* bar = main != nullptr ? main->GetChildWindowFromIDRecursive(kLoadingBarId) : nullptr;
    if (bar != nullptr) {
        bar->SetW(static_cast<int32_t>(std::trunc(fraction * mLoadingBarWidth)));
    }
}

// Does one stage per call, then moves the bar and the stage on, so that OnTick can update the
// canvas between two pieces of work. A stage whose service is absent still counts as done, and
// loading goes on without it.
void cJQAppFW::RunLoaderStage() {
    switch (mLoaderStage) {
    case 0:
        // This stage loads nothing, so the busy cursor is set a whole tick before the first
        // catalog work.
        SetCursor(kBusyCursor);
        break;
    case 1:
        if (const tSkinCatalog skins; skins) {
            skins->GetClothingDefaultCategory();
        }
        break;
    case 2:
        if (const tBinCatalog bins; bins) {
            nQVMKRCore::tBinList list;
            // The bin list and the fragment lists below are local and dropped at once; the stage
            // matters only for what these calls do inside the catalog.
            bins->GetSortedBins(list);
            for (const auto& bin : list) {
                if (bin != nullptr && bin->BinType() == kCharacterBinType) {
                    nQVMKRCore::tFragmentList fragments;
                    bins->GetSortedFragments(bin, fragments);
                }
            }
        }
        break;
    case 3: {
        const tSkinCatalog skins;
        const tBinCatalog bins;
        cIQVPersistSystem* persist = QV::PersistSystem();
        cIVXPersistResourceManager* manager =
            persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
        // An unresolved folder gives an empty string, which the next test rejects together with
        // the bare root, so no segment is matched against either.
        const std::string wanted = WithSlash(DirPath(kKivos3DDir));
        if (manager != nullptr && !wanted.empty() && wanted != "/") {
            const uint32_t count = manager->GetSegmentCount();
            for (uint32_t i = 0; i < count; ++i) {
                cIVXPersistDBSegment* segment = manager->GetSegmentByIndex(i);
                cKJString path;
                if (segment == nullptr || !segment->GetPath(path)) {
                    continue;
                }
                // Only segments lying directly in the folder match. With "/g/3D/" wanted,
                // "/g/3D/a.package" has the parent "/g/3D" and matches once the slash is added,
                // while "/g/3D/sub/b.package" gives "/g/3D/sub/" and is passed over.
                if (WithSlash(std::filesystem::path(path.ToChar()).parent_path().string()) != wanted) {
                    continue;
                }
                if (skins) {
                    skins->AddSegment(segment);
                }
                if (bins) {
                    bins->AddSegment(segment);
                }
            }
        }
        // Parsing follows the loop so that it covers the segments just added, and it runs even if
        // none matched. The bin catalog got its segments here too but is parsed in the next stage,
        // which spreads the work over two ticks.
        if (skins) {
            skins->ParseCatalog();
        }
        break;
    }
    case 4:
        if (const tBinCatalog bins; bins) {
            bins->ParseCatalog();
        }
        break;
    case 5:
        if (const tFaceSystem faces; faces) {
            faces->UpdateGeometry(kFaceAge, kFaceGender, true);
        }
        break;
    default:
        // Leaves before the table is read, as a stage outside 0 to 5 has no fraction.
        return;
    }
    // The index is the stage just done: stage 0 shows 0.2 and stage 5 shows 1.0. The increment
    // then gives 6, which OnTick takes as the end of loading.
    SetLoadingBar(kStageFractions[mLoaderStage]);
    ++mLoaderStage;
}

// Without a window manager or a controller behind the main window the answer is true, the same as
// OnTick gives while loading.
bool cJQAppFW::TickController(uint32_t frame) {
    cIVXWinMgr* windows = KJ::WM();
    cKJAutoRefCount<cIJQUIController> controller;
    if (windows == nullptr || !windows->GetMainWinAs(cIJQUIController::kIID, controller.AsPPVoidParam()) ||
        controller == nullptr) {
        return true;
    }
    return controller->OnTick(frame);
}

// While stages remain, a tick runs one of them and the controller gets no tick. From a start at
// stage 0, six ticks do the stages; the seventh announces the end, sets up the main UI and already
// ticks the controller in the same call.
bool cJQAppFW::OnTick(uint32_t frame) {
    bool result = true;
    if (mLoading && mLoaderStage >= 0 && mLoaderStage < 6) {
        RunLoaderStage();
    } else {
        if (mLoading) {
            // Stage 6: loading has finished.
            cKJMessage2Standard* message = new cKJMessage2Standard();
            // A reference of our own keeps the message alive for the whole send, whatever the
            // receivers take and release; the Release below gives it back.
            message->AddRef();
            message->SetType(kMsgLoadingFinished);
            if (cIVXMessageServer2* server = KJ::MS2()) {
                server->MessageSend(message);
            }
            message->Release();
            // Runs after the message, so its receivers still find the loading screen in place.
            // mLoading is cleared only afterwards, which keeps WindowProcW32 from opening its
            // dialog during the setup.
            SetupMainUI();
            SetCursor(kArrowCursor);
            mLoading = false;
            mLoaderStage = -1;
        }
        result = TickController(frame);
    }
    // Also runs during loading, which is how the bar's new width gets a canvas update after each
    // stage.
    if (const tCanvasPtr canvas; canvas && (canvas->ConfigFlags() & kCanvasNoUpdate) == 0) {
        canvas->Update();
    }
    return result;
}

void cJQAppFW::SetupMainUI() {
    cIVXWin* main = MainWindow();
    if (main != nullptr) {
        if (cIVXWin* screen = main->GetChildWindowFromID(kLoadingScreenId)) {
            // Holds the screen through its own shutdown and its removal, since the parent may give
            // up its reference in ChildRemove.
            cKJAutoRefCount<cIVXWin> kept(screen);
            screen->Shutdown();
            main->ChildRemove(screen);
        }
    }
    if (mUIController != nullptr) {
        mUIController->SetupScene();
        mUIController->SetUIMode(cIJQUIController::kUIModeMain);
    }
}

// Takes in packages that appeared since the last call and returns true only if at least one was
// added. Segments are registered one by one, but the catalogs are parsed once at the end, and the
// change is announced only when they are ready.
bool cJQAppFW::LoadNewDownloads() {
    const std::string folder = DirPath(kDownloadsDir);
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (folder.empty() || persist == nullptr) {
        return false;
    }
    const tSkinCatalog skins;
    const tBinCatalog bins;
    bool added = false;
    for (const std::string& path : DownloadPackages(folder)) {
        // The path is recorded before anything is tried, so a package whose segment cannot be
        // created is not tried again either.
        if (!mKnownDownloads.insert(path).second) {
            continue;
        }
        // A file still unwritable after about a second stays known and is never retried.
        if (!WaitUntilWritable(path)) {
            continue;
        }
        const std::filesystem::path file(path);
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        // The persistence system adds ".package" itself: handed the whole file name it would make an empty
        // "<name>.package.package" beside the download, which the next notice would take as a new one.
        if (!persist->CreateGameDataSegment(
                kSegmentIID, segment.AsPPVoidParam(), cIQVPersistSystem::kSegmentTypePackage,
                WithSlash(file.parent_path().string()).c_str(), file.stem().string().c_str(), 1, true) ||
            segment == nullptr) {
            continue;
        }
        persist->RebuildGroupMapForSegment(*segment);
        if (bins) {
            bins->AddSegment(segment);
        }
        if (skins) {
            skins->AddSegment(segment);
        }
        added = true;
    }
    if (!added) {
        return false;
    }
    if (bins) {
        bins->ParseCatalog();
    }
    if (skins) {
        skins->ParseCatalog();
    }
    if (bins && mUIController != nullptr) {
        nQVMKRCore::tBinList list;
        bins->GetSortedBins(list);
        for (const auto& bin : list) {
            if (bin != nullptr) {
                // The old entry must go before the fetch; the other way round, the fresh fragments
                // would be thrown away.
                mUIController->ClearBinFragmentCache(bin->GetKey());
                mUIController->GetBinFragments(bin->GetKey());
            }
        }
    }
    cVXMessage changed{kMsgCatalogChanged, 0, 0, 0};
    if (cIVXMessageServer* server = KJ::MS()) {
        server->MessageSend(changed);
    }
    return true;
}

// True is returned for the crash report alone. A folder change answers false even when it brought
// in new packages, and messages without the standard interface are turned away before their type
// is read.
bool cJQAppFW::DoMessage(cIVXMessage2* message) {
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (message == nullptr ||
        !message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()) ||
        standard == nullptr) {
        return false;
    }
    switch (message->GetType()) {
    case kMsgCrashReport: {
        cIVXFrameWork* framework = FrameWork();
        cKJCmdLine* commandLine = framework != nullptr ? framework->CommandLine() : nullptr;
        if (commandLine == nullptr || !commandLine->IsSwitchPresent("quietCrash")) {
            MessageBoxA(nullptr, gErrorDialogTextException.ToChar(), gApplicationName.ToChar(), 0x10);
        }
        return true;
    }
    case kMsgFolderChanged:
        LoadNewDownloads();
        return false;
    default:
        return false;
    }
}

LRESULT cJQAppFW::WindowProcW32(HWND window, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                bool& handled) {
    // Zero means there is no activation message; without that test, a window message numbered 0
    // would match it.
    if (mActivationMessage == 0 || message != mActivationMessage) {
        handled = false;
        return 0;
    }
    SetForegroundWindow(window);
    ShowWindow_Win32(window, kShowRestore);
    // During loading the window is only brought forward; the message still counts as handled.
    if (!mLoading) {
        // Counted: the dialog's windows may hold it while it runs.
        cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(kMessageDialogScript));
        dialog->SetMessageString(8, 17, kApplicationTextGroup);
        dialog->DoDialog(MainWindow(), true);
    }
    handled = true;
    return 0;
}

bool cJQAppFW::Shutdown() {
    // 1.
    if (mUIController != nullptr) {
        // The controller gets one last tick in quit mode, so it can act on the mode before the
        // pointer is dropped. Each pointer is cleared after use, which makes a second call skip
        // these steps.
        mUIController->SetUIMode(cIJQUIController::kUIModeQuit);
        mUIController->OnTick(0);
        mUIController = nullptr;
    }
    // 2.
    if (mConfigurationChangeManager != nullptr) {
        mConfigurationChangeManager->Shutdown();
        mConfigurationChangeManager = nullptr;
    }
    // 3.
    if (mMaterialSettings != nullptr) {
        mMaterialSettings->Shutdown();
        mMaterialSettings = nullptr;
    }
    // 4.
    if (cIVXFrameWork* framework = FrameWork()) {
        framework->RemoveFromTick(AsIVXSystemService());
    }
    mNotifications.RemoveAllNotifications(static_cast<cIVXMessageTarget2*>(this), nullptr);
    // 5.
    ShutdownRegisteredSegments();
    return true;
}

} // namespace nPendra
