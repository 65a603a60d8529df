/*
 * Carries out the inspector's two buttons, each by adding a temporary window to the main window
 * and waiting for it in DoModalWin. The More list answers with the index of the chosen line, which
 * selects the action. The finder leaves its answer in mFound, which Find reads after the loop. It
 * takes the mouse capture in Init, picks a window on each move, and on the left button's release
 * gives up the capture and posts the message that ends the loop.
 */
#include <algorithm>

#include "draw/KJSpanList.h"
#include "draw/VXDrawSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/tools/VXWinProcSpy.h"

// The More menu, Find and the finder window.

namespace {

constexpr uint32_t kListBoxClassID = 0x598;
// The lock the finder's outline is drawn under.
constexpr uint32_t kOutlineLock = 0x8004;

} // namespace

void cVXWinProcSpy::PlaceMenu(int32_t& x, int32_t& y, int32_t width, int32_t height, int32_t rootWidth,
                              int32_t rootHeight) {
    // With a root 1024 wide and a menu 150 wide, x = 1000 would reach 1150 and becomes 850. In a
    // root of 200, x = 100 would become -50 and is held at 0. A menu that ends exactly on the edge
    // stays where it is.
    if (x + width > rootWidth) {
        x = std::max(x - width, 0);
    }
    if (y + height > rootHeight) {
        y = std::max(y - height, 0);
    }
}

void cVXWinProcSpy::ShowMoreMenu() {
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* root = manager != nullptr ? manager->GetMainWindow() : nullptr;
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<cIVXWinListBox> box;
    if (root == nullptr || com == nullptr ||
        !com->GetClassObject(kListBoxClassID, cIVXWinListBox::kIID, box.AsPPVoidParam()) || box == nullptr) {
        return;
    }
    // A drop list takes the mouse capture in its Init, which ChildAdd runs: set it dropping before, or the
    // first click on a line only selects it and a second one is needed to choose.
    box->SetDrop(true);
    if (!root->ChildAdd(box->AsIVXWin())) {
        return;
    }
    cKJString line;
    // The order of these lines fixes the case numbers of the switch below. The two leading spaces
    // line this text up with the lines that begin with a mark and a space.
    box->InsertString(cKJString("  Flush buffer caches"), -2, 0);
    line.Sprintf("%c Profiling mode", mProfiling ? 'x' : ' ');
    box->InsertString(line, -2, 0);
    line.Sprintf("%c Show addresses", mShowAddresses ? 'x' : ' ');
    box->InsertString(line, -2, 0);
    // Must come before PlaceMenu, which works with the width and height of the filled box.
    box->ResizeBoxToFitContentsHorizontal();
    int32_t x = 0;
    int32_t y = 0;
    manager->GetCursorRelativePosition(root, x, y);
    PlaceMenu(x, y, box->AsIVXWin()->GetW(), box->AsIVXWin()->GetH(), root->GetW(), root->GetH());
    box->AsIVXWin()->VXWinMoveTo(x, y);
    manager->VXSetFocus(box->AsIVXWin());
    const int32_t chosen = manager->DoModalWin(box->AsIVXWin());
    root->ChildRemove(box->AsIVXWin());
    switch (chosen) {
    case 0: {
        cIVXFrameWork* framework = KJGetFramework();
        void* out = nullptr;
        if (framework != nullptr &&
            framework->GetSystemService(cIVXDrawSystem::kServiceID, cIVXDrawSystem::kIID, &out)) {
            cKJAutoRefCount<cIVXDrawSystem> system;
            *system.AsPPTypeParam() = static_cast<cIVXDrawSystem*>(out);
            system->FlushBufferCaches();
        }
        break;
    }
    case 1: {
        // The frame keeps its size, so no sized message would follow. Layout is called directly to
        // hide or show the status texts and give their space to the tree or take it back.
        mProfiling = !mProfiling;
        cKJAutoRefCount<cIVXWinGen> framed;
        if (mFrame != nullptr && mFrame->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam())) {
            cKJRect user;
            framed->GetUserArea(user);
            Layout(user, mFrame->GetArea());
        }
        break;
    }
    case 2:
        mShowAddresses = !mShowAddresses;
        break;
    default:
        break;
    }
}

void cVXWinProcSpy::Find() {
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* root = manager != nullptr ? manager->GetMainWindow() : nullptr;
    if (root == nullptr || mFrame == nullptr) {
        return;
    }
    // In interrupt mode the frame may lie in a container of its own. Hiding the frame alone would
    // leave that container on the screen, over the windows to be picked.
    cIVXWin* shown = mInterrupt && mFrame->GetParentWin() != nullptr && mFrame->GetParentWin() != root
                         ? mFrame->GetParentWin()
                         : mFrame;
    // This reference keeps the finder alive after ChildDelete, since the found window is read from
    // it at the end. If the pointer never moved that is null, and JumpToWindow selects nothing.
    cKJAutoRefCount<cVXWinSpyFinder> finder(new cVXWinSpyFinder());
    shown->HideWindow();
    if (root->ChildAdd(finder)) {
        manager->DoModalWin(finder);
        root->ChildDelete(finder);
    }
    shown->ShowWindow();
    JumpToWindow(finder->GetFoundWindow());
}

cVXWinSpyFinder::~cVXWinSpyFinder() = default;

bool cVXWinSpyFinder::Init() {
    const bool initialised = cVXWin::Init();
    SetFlag(kWinFlagPBuff, false);
    cIVXWin* main = GetMainWindow();
    if (main != nullptr) {
        SetArea(0, 0, main->GetW(), main->GetH());
    }
    VXSetCapture();
    return initialised;
}

bool cVXWinSpyFinder::VXPaint() {
    // The held reference keeps the found object alive but does not keep it among the manager's
    // windows, so its validity is asked before its area is used.
    if (mFound == nullptr || !IsWindowValid(mFound)) {
        return true;
    }
    cIVXBuffer* buffer = GetBufferToDrawTo();
    if (buffer != nullptr && buffer->Lock(kOutlineLock)) {
        DrawRectangleOutline(buffer, mFound->GetAreaAbsolute(), buffer->ConvertRGBValueToNative(0, 128, 255),
                             2);
        buffer->Unlock(kOutlineLock);
    }
    return true;
}

bool cVXWinSpyFinder::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    WindowToScreenCoordinates(x, y);
    cIVXWin* main = GetMainWindow();
    if (main == nullptr) {
        return true;
    }
    // The finder covers the whole main window and would itself be found under the pointer, so it
    // is invisible during the search. The null check comes first, so no return leaves it hidden.
    SetFlag(kWinFlagVisible, false);
    cIVXWin* found = main->GetChildWindowFromCursorPoint(x, y);
    mFound = found != nullptr ? found : main;
    SetFlag(kWinFlagVisible, true);
    InvalidateSelf();
    return true;
}

bool cVXWinSpyFinder::VXOnMouseUpL(int32_t, int32_t, uint32_t) {
    VXReleaseCapture();
    if (mWindowManager != nullptr) {
        // The cast to cIVXWin* comes before the conversion to an integer, because the word stands
        // for a window pointer and the address of that base may differ from this.
        mWindowManager->VXWinMsgPost(kWinMsgEndModal,
                                     reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(this)), 0);
    }
    return true;
}
