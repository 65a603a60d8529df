#include "installer/InstallerApp.h"

#include "family/common/QVArchiveReader.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXFrameWork.h"
#include "framework/VXWinMgr.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "installer/InstallerWindows.h"

// The installer's windows, shown one at a time in the main window's area.

namespace {

// Gives the window the main window's area, empties the main window first when asked, and adds the
// window, which runs its Init; a window whose Init fails is shut down and not added. The local reference
// is released either way.
bool ShowInPlace(cIVXWin* made, bool deleteChildren) {
    cKJAutoRefCount<cIVXWin> window(made);
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* main = manager != nullptr ? manager->GetMainWindow() : nullptr;
    if (main == nullptr) {
        return false;
    }
    window->SetArea(main->GetArea());
    if (deleteChildren) {
        main->ChildDeleteAll();
    }
    if (!main->ChildAdd(window)) {
        return false;
    }
    // The window replaces what the canvas shows: it is painted on the canvas's next paint, asked for now.
    if (cIVXFrameWork* framework = KJGetFramework()) {
        cKJAutoRefCount<nVXGraphic4::cICanvas> canvas;
        if (framework->GetSystemService(nVXGraphic4::cICanvas::kServiceID, nVXGraphic4::cICanvas::kIID,
                                        canvas.AsPPVoidParam()) &&
            canvas != nullptr) {
            canvas->Update();
        }
    }
    return true;
}

} // namespace

bool cInstallerApp::WindowSetup() {
    if (mArchiveReader == nullptr) {
        return ShowInPlace(new cNoPackageWin(nInstallerWindows::kMissingArchiveScript), false);
    }
    uint32_t required = 0;
    if ((mArchiveReader->GetRequiredProductCount(required) && required == 0) ||
        ArchiveIsCompatibleWithGameVersion(mArchiveReader)) {
        return ShowInPlace(new cConfirmInstallWin(mArchiveReader), false);
    }
    return ShowInPlace(new cNoPackageWin(nInstallerWindows::kIncompatibleArchiveScript), false);
}

void cInstallerApp::ShowArchiveWindow(uint32_t window) {
    if (window == kConfirmArchiveWindow && mArchiveReader != nullptr) {
        ShowInPlace(new cConfirmInstallWin(mArchiveReader), true);
    } else {
        ShowInPlace(new cNoPackageWin(window == kConfirmArchiveWindow ? kMissingArchiveText : window), true);
    }
}

bool cInstallerApp::WindowShutdown() {
    return true;
}

bool cInstallerApp::SuccessMessage() {
    return ShowInPlace(new cSuccessWin(mArchiveReader, !mInstallationWroteFiles), true);
}

bool cInstallerApp::ErrorMessage() {
    return ShowInPlace(new cNoPackageWin(nInstallerWindows::kFailedInstallationScript), true);
}
