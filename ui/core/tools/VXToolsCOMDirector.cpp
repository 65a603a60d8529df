/*
 * Ties the tools library into the application's start and opens the window inspector on request.
 * The singleton director registers its class when built, joins the framework's hooks at start, and
 * does its remaining work once the application is up: self-tests first, then the optional hot key.
 * Opening the inspector is independent of the director and needs only the window manager, its main
 * window and the control factory. If one of these is missing, the functions give up quietly
 * instead of failing the start.
 */
#include "ui/core/tools/VXToolsCOMDirector.h"

#include "files/VXExpatCOMDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXWinMgr.h"
#include "system/KJCmdLine.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/tools/VXWinProcSpy.h"
#include "ui/core/tools/VXWinSpyFilters.h"
#include "ui/core/tools/VXWinTestService.h"

namespace {

constexpr uint32_t kFramedWindowPreset = 0x88963E39;

// A framed window made by the control factory, or null.
cKJAutoRefCount<cIVXWinGen> MakeFramedWindow() {
    // The factory hands back an unknown, so a second query is needed for the framed-window
    // interface. Callers must test the result, since each failure ends in the same null reference.
    cKJAutoRefCount<cIVXWinGen> framed;
    cIVXWinCtrlMgr* factory = KJ::WCM();
    cKJAutoRefCount<cIVXUnknown> made;
    if (factory != nullptr && factory->CreateCtrl(kFramedWindowPreset, cIVXWinGen::kIID, made) &&
        made != nullptr) {
        made->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam());
    }
    return framed;
}

} // namespace

cVXToolsCOMDirector::cVXToolsCOMDirector() {
    AddCls(cVXWinTestService::kCLSID, VXCOM_CreatecVXWinTestService);
}

cVXToolsCOMDirector* cVXToolsCOMDirector::Get() {
    static cVXToolsCOMDirector sDirector;
    return &sDirector;
}

// A missing framework only skips the hook; the start still counts as successful.
bool cVXToolsCOMDirector::OnStart(cIVXCOM*) {
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->AddHook(static_cast<cIVXFrameWorkHooks*>(this));
    }
    return true;
}

uint32_t cVXToolsCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cVXToolsCOMDirector::PreFrameWorkInit() {
    return true;
}

bool cVXToolsCOMDirector::PostAppInit() {
    // The self-tests run before the command line is looked at, so they depend on neither the
    // switch nor a framework.
    RunVXMiscTests();
    cIVXFrameWork* framework = KJGetFramework();
    cKJCmdLine* commandLine = framework != nullptr ? framework->CommandLine() : nullptr;
    if (commandLine != nullptr && commandLine->IsSwitchPresent("VXSpy")) {
        VXToolsInstallWinSpyHotKey();
    }
    return true;
}

bool VXToolsInstallWinSpyHotKey() {
    cIVXWinMgr* manager = KJ::WM();
    if (manager == nullptr) {
        return false;
    }
    cKJAutoRefCount<cVXWinSpyHotKeyFilter> filter(new cVXWinSpyHotKeyFilter());
    return manager->VXRegisterKeyFilter(filter);
}

void VXToolsOpenWinSpy(bool interrupt) {
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* root = manager != nullptr ? manager->GetMainWindow() : nullptr;
    if (root == nullptr) {
        return;
    }
    if (cIVXWin* open = root->GetChildWindowFromID(cVXWinProcSpy::kSpyWindowID)) {
        open->PullToFront();
        manager->VXSetFocus(open);
        return;
    }
    cKJAutoRefCount<cIVXWinGen> framed = MakeFramedWindow();
    if (framed == nullptr) {
        return;
    }
    // The mode is settled before the inspector is built, so its constructor receives the effective
    // mode, not just the caller's wish.
    interrupt = interrupt || manager->IsModal();
    cKJAutoRefCount<cVXWinProcSpy> inspector(new cVXWinProcSpy(interrupt));
    framed->SetWinProc(inspector);
    cIVXWin* frame = framed->AsIVXWin();
    frame->SetID(cVXWinProcSpy::kSpyWindowID);
    if (!interrupt) {
        if (root->ChildAdd(frame)) {
            frame->PullToFront();
        }
        return;
    }
    cKJAutoRefCount<cIVXWinGen> container = MakeFramedWindow();
    if (container == nullptr) {
        return;
    }
    // The container only holds the inspector's frame and spans the main window, so it gets neither
    // painting nor a title bar.
    container->SetWinGenFlag(cIVXWinGen::kWinGenNoPaint, true);
    container->SetWinGenFlag(cIVXWinGen::kWinGenNoTitleBar, true);
    cIVXWin* holder = container->AsIVXWin();
    holder->SetArea(root->GetArea());
    holder->SetFlag(cIVXWin::kWinFlagPBuff, false);
    cKJAutoRefCount<cKJVariant> mark(new cKJVariant(true));
    holder->SetParam(cVXWinProcSpy::kSpyOwnWindowParam, mark);
    holder->ChildAdd(frame);
    // The modal loop starts only if the holder joined the tree. DoModalWin blocks until the loop
    // ends, and only then is the holder, with the frame inside it, taken out again.
    if (root->ChildAdd(holder)) {
        manager->DoModalWin(holder);
        root->ChildDelete(holder);
    }
}
