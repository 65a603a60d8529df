/*
 * Runs the installer's closing windows: the one after a success, and the one that shows a script
 * given by its caller. Init runs the script first, since the text control can be looked up only
 * once the script has made it a child. Button commands reach both windows through DoMessage and go
 * to one shared helper, which posts a quit request instead of ending the program inside the
 * handler. The success window needs the archive reader just for its caption.
 */
#include "family/common/QVArchiveReader.h"
#include "files/KJPath.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "installer/InstallerApp.h"
#include "installer/InstallerWindows.h"
#include "installer/internal/InstallerWindowSupport.h"
#include "resdb/VXPersistResourceKey.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

using namespace nInstallerWindows;

namespace {

// Close 0x100 quits; the window's own handling gets every other message; true either way.
bool CloseButtonMessage(cVXWin& window, cVXMessage& message) {
    uint32_t control = 0;
    if (IsControlCommand(message, control)) {
        if (control == kCloseButtonID) {
            PostToApplication(cInstallerApp::kQuitMessage);
        }
        // Commands of other controls end here too: id 0x200, say, is reported handled without
        // reaching the base class.
        return true;
    }
    // The qualified name bypasses virtual dispatch; a plain window.DoMessage would enter the
    // override, which calls this helper again without end.
    window.cVXWin::DoMessage(message);
    return true;
}

// The UI text through the UI-script service's factory; false when there is none.
bool LoadText(uint32_t id, cKJString& text) {
    cIVXFrameWork* framework = KJGetFramework();
    cKJAutoRefCount<cIVXUIScriptService> service;
    if (framework == nullptr ||
        !framework->GetSystemService(cIVXUIScriptService::kServiceID, cIVXUIScriptService::kIID,
                                     service.AsPPVoidParam()) ||
        service == nullptr || service->GetResourceFactory() == nullptr) {
        return false;
    }
    return service->GetResourceFactory()->VXUIScriptLoadString(cVXPersistResourceKey(kUITextType, 0, id),
                                                               text);
}

} // namespace

cSuccessWin::cSuccessWin(cIQVArchiveReader* reader, bool nothingNew)
    : mReader(reader), mNothingNew(nothingNew) {
    if (mReader != nullptr) {
        mReader->AddRef();
    }
}

cSuccessWin::~cSuccessWin() {
    if (mReader != nullptr) {
        mReader->Release();
        mReader = nullptr;
    }
}

bool cSuccessWin::Init() {
    cKJAutoRefCount<cIVXUnknown> controls;
    bool built = mReader != nullptr && cVXWin::Init() && RunWindowScript(this, kSuccessScript, controls);
    if (built) {
        cKJAutoRefCount<cIVXWinText> text;
        // A script without this text control leaves the caption unset, and Init still succeeds.
        if (GetChildAsRecursive(kTextID, cIVXWinText::kIID, text.AsPPVoidParam()) && text != nullptr) {
            cKJString caption(cKJPath(cKJString(mReader->GetArchivePath())).GetFileNameAndExtension());
            cKJString nothingNew;
            // A reinstallation that found every file in place says so; otherwise it reads as a fresh one.
            if (mNothingNew && LoadText(kNothingNewText, nothingNew)) {
                caption.push_back('\n');
                caption.append(nothingNew);
            }
            text->SetCaption(caption);
        }
    }
    // Released after a failed build too; the null pointer keeps the destructor from releasing a
    // second time and makes a repeated Init return false.
    if (mReader != nullptr) {
        mReader->Release();
        mReader = nullptr;
    }
    return built;
}

bool cSuccessWin::Shutdown() {
    cVXWin::Shutdown();
    return true;
}

bool cSuccessWin::DoMessage(cVXMessage& message) {
    return CloseButtonMessage(*this, message);
}

cNoPackageWin::cNoPackageWin(uint32_t scriptInstance) : mScriptInstance(scriptInstance) {}

cNoPackageWin::~cNoPackageWin() = default;

bool cNoPackageWin::Init() {
    cKJAutoRefCount<cIVXUnknown> controls;
    return cVXWin::Init() && RunWindowScript(this, mScriptInstance, controls);
}

bool cNoPackageWin::Shutdown() {
    cVXWin::Shutdown();
    return true;
}

bool cNoPackageWin::DoMessage(cVXMessage& message) {
    return CloseButtonMessage(*this, message);
}
