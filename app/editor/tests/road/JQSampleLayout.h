#pragma once

// Where the sample UI package puts its controls: each script is built in this process, as the program
// builds it, under an 800 x 600 main window of a windowed device (the frame's screens under the frame's
// window 0x100), and a control's centre is read from the windows it made. The road clicks there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXWindowProgram.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

namespace nPendra::road {

constexpr int32_t kClientWidth = 800;
constexpr int32_t kClientHeight = 600;

struct tPoint {
    int32_t x = -1;
    int32_t y = -1;
    bool Found() const { return x >= 0 && y >= 0; }
};

// An area of the client area, [left, right) x [top, bottom).
struct tRect {
    int32_t left = -1;
    int32_t top = -1;
    int32_t right = -1;
    int32_t bottom = -1;
    bool Found() const { return left >= 0 && top >= 0 && right > left && bottom > top; }
};

class SampleLayout {
public:
    SampleLayout() = default;
    SampleLayout(const SampleLayout&) = delete;
    SampleLayout& operator=(const SampleLayout&) = delete;
    ~SampleLayout() {
        if (!mServicesAdded) {
            return;
        }
        mScreen = nullptr;
        mFrame = nullptr;
        nQVUI::ResetUIScriptLoadResolution();
        mService->Shutdown();
        mResources->Shutdown();
        mControls->Shutdown();
        mProgram->Framework().RemoveSystemService(mService);
        mProgram->Framework().RemoveSystemService(mResources);
        mProgram->Framework().RemoveSystemService(mControls);
        KJ::ResetServiceCaches();
    }

    // Starts the window program once per process (the graphics stack starts once) over the UI package of
    // a sample installation of its own.
    bool Start() {
        nQVSampleGame::AddComponentDirectors();
        nQVSampleGame::AddUIPackageDirectors();
        mProgram = std::make_unique<vx::testing::WindowProgram>(kClientWidth, kClientHeight);
        if (!mProgram->Start()) {
            return false;
        }
        mProgram->Resume();
        mMain = mProgram->Manager()->GetMainWindow();
        if (mMain == nullptr) {
            return false;
        }
        mMain->SetArea(0, 0, kClientWidth, kClientHeight);
        nQVUI::ResetUIScriptLoadResolution();
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        if (!mHome->Ok() || !nQVSampleGame::WriteUIPackage(mHome->Layout())) {
            return false;
        }
        cVXFramework& framework = mProgram->Framework();
        framework.AddSystemService(mControls);
        framework.AddSystemService(mResources);
        framework.AddSystemService(mService);
        mServicesAdded = true;
        KJ::ResetServiceCaches();
        if (!mControls->Init() || KJ::FO() == nullptr) {
            return false;
        }
        for (uint32_t id : {nQVSampleGame::kSystemFontID, nQVSampleGame::kButtonFontID}) {
            cIVXFont* face = KJ::FO()->FontAcquire(cKJString(nQVSampleGame::kFontPath), 11, 0, false);
            if (face == nullptr) {
                return false;
            }
            mControls->SetSystemFont(id, face);
            face->Release();
        }
        if (!mResources->Init() ||
            !mResources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                               nQVSampleGame::kUIPictureType, mImages)) {
            return false;
        }
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString((mHome->Layout().resDir + nQVSampleGame::kUIPackageFile).c_str()));
        return package->Open(true, false) && mResources->RegisterDBSegmentFront(package) &&
               mService->Init() && Load(nQVSampleGame::kFrameScript, mMain, mFrame);
    }

    // The centre of control `id` in the 800 x 600 client area: in the frame itself (`script` 0) or in
    // `script` built under the frame's window 0x100.
    tPoint Centre(uint32_t script, uint32_t id) {
        if (script != 0) {
            cIVXWin* screen = mMain->GetChildWindowFromIDRecursive(nQVSampleGame::kFrameScreenID);
            mScreen = nullptr;
            if (screen == nullptr || !Load(script, screen, mScreen)) {
                return {};
            }
            return Locate(screen, id);
        }
        return Locate(mMain, id);
    }

    // The area of control `id` in the 800 x 600 client area, as Centre finds it.
    tRect Area(uint32_t script, uint32_t id) {
        const tPoint centre = Centre(script, id);
        cIVXWin* within =
            script != 0 ? mMain->GetChildWindowFromIDRecursive(nQVSampleGame::kFrameScreenID) : mMain;
        cIVXWin* control =
            centre.Found() && within != nullptr ? within->GetChildWindowFromIDRecursive(id) : nullptr;
        return control != nullptr ? Around(centre, control->GetW(), control->GetH()) : tRect{};
    }

    // The area of the framed window of dialog `script` in the client area, centred as the program shows it:
    // over the client area, or with `overScreen` over the frame's window 0x100 (the screens that show their
    // dialogs over themselves).
    tRect DialogArea(uint32_t script, bool overScreen = false) {
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        if (!Load(script, mMain, set)) {
            return {};
        }
        cIVXWin* dialog = mMain->GetChildWindowFromIDRecursive(nQVSampleGame::kDialogID);
        if (dialog == nullptr) {
            return {};
        }
        const tRect over = Over(overScreen);
        const int32_t left = over.left + (over.right - over.left - dialog->GetW()) / 2;
        const int32_t top = over.top + (over.bottom - over.top - dialog->GetH()) / 2;
        const tRect area{left, top, left + dialog->GetW(), top + dialog->GetH()};
        dialog->HideWindow();
        return area;
    }

    // The centre of child `child` of cell `index` of grid `grid` (in `script` under the frame's window), the
    // cell built from `cellScript` and placed as the task panels place their cells: row by row from the
    // grid's top-left corner, as many to a row as the grid's width holds.
    tPoint CellCentre(uint32_t script, uint32_t grid, uint32_t cellScript, uint32_t child,
                      uint32_t index = 0) {
        cIVXWin* screen = mMain->GetChildWindowFromIDRecursive(nQVSampleGame::kFrameScreenID);
        mScreen = nullptr;
        if (screen == nullptr || !Load(script, screen, mScreen)) {
            return {};
        }
        cIVXWin* gridWindow = screen->GetChildWindowFromIDRecursive(grid);
        cKJAutoRefCount<cIVXScriptableControlSet> cell;
        if (gridWindow == nullptr || !Load(cellScript, gridWindow, cell)) {
            return {};
        }
        cIVXWin* control = gridWindow->GetChildWindowFromIDRecursive(child);
        cIVXWin* cellWindow = control != nullptr ? control->GetParentWin() : nullptr;
        while (cellWindow != nullptr && cellWindow->GetParentWin() != gridWindow) {
            cellWindow = cellWindow->GetParentWin();
        }
        if (cellWindow == nullptr || cellWindow->GetW() <= 0 || cellWindow->GetH() <= 0) {
            return {};
        }
        cellWindow->VXWinMoveTo(0, 0);
        const int32_t columns = std::max<int32_t>(1, gridWindow->GetW() / cellWindow->GetW());
        const tPoint first = Locate(gridWindow, child);
        return {first.x + int32_t(index) % columns * cellWindow->GetW(),
                first.y + int32_t(index) / columns * cellWindow->GetH()};
    }

    // The centre of control `id` of dialog `script` in the client area, the dialog centred over it as the
    // program shows its dialogs (with `overScreen`, centred over the frame's window 0x100).
    tPoint DialogCentre(uint32_t script, uint32_t id, bool overScreen = false) {
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        if (!Load(script, mMain, set)) {
            return {};
        }
        cIVXWin* dialog = mMain->GetChildWindowFromIDRecursive(nQVSampleGame::kDialogID);
        const tPoint control = dialog != nullptr ? Locate(dialog, id) : tPoint{};
        const tPoint origin = dialog != nullptr ? Origin(dialog) : tPoint{};
        if (!control.Found() || !origin.Found()) {
            return {};
        }
        const tRect over = Over(overScreen);
        const tPoint centre{control.x - origin.x + over.left + (over.right - over.left - dialog->GetW()) / 2,
                            control.y - origin.y + over.top + (over.bottom - over.top - dialog->GetH()) / 2};
        dialog->HideWindow();
        return centre;
    }

private:
    // The client area, or the frame's window 0x100 in it.
    tRect Over(bool overScreen) {
        cIVXWin* screen =
            overScreen ? mMain->GetChildWindowFromIDRecursive(nQVSampleGame::kFrameScreenID) : nullptr;
        if (screen == nullptr) {
            return {0, 0, kClientWidth, kClientHeight};
        }
        const tPoint origin = Origin(screen);
        return {origin.x, origin.y, origin.x + screen->GetW(), origin.y + screen->GetH()};
    }

    static tRect Around(const tPoint& centre, int32_t width, int32_t height) {
        return {centre.x - width / 2, centre.y - height / 2, centre.x - width / 2 + width,
                centre.y - height / 2 + height};
    }

    tPoint Origin(cIVXWin* window) {
        int32_t x = 0;
        int32_t y = 0;
        window->WindowToScreenCoordinates(x, y);
        int32_t originX = 0;
        int32_t originY = 0;
        mMain->WindowToScreenCoordinates(originX, originY);
        return {x - originX, y - originY};
    }

    bool Load(uint32_t script, cIVXWin* parent, cKJAutoRefCount<cIVXScriptableControlSet>& set) {
        cIVXScriptableControlSet* loaded = nullptr;
        if (!nQVUI::LoadUIScript(script, parent, nullptr, &loaded, true)) {
            return false;
        }
        *set.AsPPTypeParam() = loaded;
        return true;
    }

    tPoint Locate(cIVXWin* within, uint32_t id) {
        cIVXWin* control = within->GetChildWindowFromIDRecursive(id);
        if (control == nullptr) {
            return {};
        }
        int32_t x = control->GetW() / 2;
        int32_t y = control->GetH() / 2;
        control->WindowToScreenCoordinates(x, y);
        int32_t originX = 0;
        int32_t originY = 0;
        mMain->WindowToScreenCoordinates(originX, originY);
        return {x - originX, y - originY};
    }

    std::unique_ptr<vx::testing::WindowProgram> mProgram;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    cIVXWin* mMain = nullptr;
    bool mServicesAdded = false;
    cKJAutoRefCount<cIVXScriptableControlSet> mFrame;
    cKJAutoRefCount<cIVXScriptableControlSet> mScreen;
    cKJAutoRefCount<cVXWinCtrlMgr> mControls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXPersistResourceManager> mResources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXUIScriptService> mService{new cVXUIScriptService()};
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mImages{new cVXPersistBufferResourceFactory()};
};

// The layout started once for the test program and stopped after its last test (the graphics stack starts
// once per process); null when it did not start.
inline SampleLayout* StartedLayout() {
    static SampleLayout* sLayout = [] {
        auto* layout = new SampleLayout();
        class Stopper : public ::testing::Environment {
        public:
            explicit Stopper(SampleLayout* owned) : mOwned(owned) {}
            void TearDown() override { delete mOwned; }
            SampleLayout* mOwned;
        };
        ::testing::AddGlobalTestEnvironment(new Stopper(layout));
        return layout->Start() ? layout : nullptr;
    }();
    return sLayout;
}

// Whether a capture of the client area shows the frame's bar across its top (its colour in the sample
// frame script): the loading screen hides it.
inline bool FrameBarShown(const vx::testing::BackBufferPicture& capture) {
    return capture.width == uint32_t(kClientWidth) && capture.height == uint32_t(kClientHeight) &&
           (capture.At(400, 4) & 0xFFFFFF) == (150u << 16 | 164u << 8 | 200u);
}

} // namespace nPendra::road
